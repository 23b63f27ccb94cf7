// The canonical form of planned expressions: a deterministic rewrite under which differently
// written expressions with the same meaning (b > a and a < b, x IN (2, 1) and x = 1 OR x = 2,
// COALESCE and its CASE) reach one display text. Pure: inputs are never changed.
#pragma once

#include <cstdint>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/planner/plan/expr.hpp"

namespace quorlane::equivalence {

using planner::Expr;
using planner::ExprPtr;
using planner::Operator;

// The display text, cached per node while a canonicalisation or a check is running.
std::string text(const ExprPtr& e);

// Bytes of display text and FROM item names the comparisons have written so far, over every
// thread: the work of a check, which grows with its input as the check does.
std::uint64_t text_bytes();
void count_text_bytes(std::size_t n);

// Keeps the display-text cache alive for its lifetime (nested scopes share one cache).
class TextCacheScope {
 public:
  TextCacheScope();
  ~TextCacheScope();
  TextCacheScope(const TextCacheScope&) = delete;
  TextCacheScope& operator=(const TextCacheScope&) = delete;
};

// A rewrite that repeats an operand (COALESCE, NULLIF, GREATEST and LEAST as their CASE, a
// simple CASE searched, BETWEEN as two bounds) doubles a nested call's tree at every level, and
// every text of it with the tree. Past the bound the expression stays as written, which keeps its
// rows but may leave two spellings of one value apart.
// A rewrite may grow the tree it replaces by at most this many nodes (a shared operand counted
// each time it stands): a repeated operand past it is one that nesting has already doubled.
inline constexpr std::size_t kExpandedNodes = 512;
// The nodes of `e` as a tree (saturating far past any budget).
std::size_t expanded_size(const ExprPtr& e);
// Whether `rewritten` may stand for `original`. Where it may not, the refusal is noted in the
// open ExpansionScope, named after `original`.
bool within_expansion(const ExprPtr& rewritten, const ExprPtr& original);
// Whether a rewrite may stand `operand` `copies` times (NOT IN as its inequalities, BETWEEN as its
// two bounds); where it may not, the refusal is noted as `construct`.
bool repeats_within(const ExprPtr& operand, std::size_t copies, const char* construct);
// Notes, for its lifetime, the first expression a rewrite was refused for (nested scopes share
// one note): a pair that differs with such a rewrite left out is undecided.
class ExpansionScope {
 public:
  ExpansionScope();
  ~ExpansionScope();
  ExpansionScope(const ExpansionScope&) = delete;
  ExpansionScope& operator=(const ExpansionScope&) = delete;
  // The construct whose rewrite was refused ("NULLIF", "CASE"), empty when none was.
  const std::string& refused() const;
};

// Forms derived from a whole expression, by its display text, while a cache scope is open: a
// condition nested in a CASE's condition is read again by every level above it.
struct FormMemo {
  std::unordered_map<std::string, std::string> folded;
  std::unordered_map<std::string, ExprPtr> filters;
  // By node: the node (kept alive, so its address is not reused) and its form.
  std::unordered_map<const Expr*, std::pair<ExprPtr, ExprPtr>> condition_forms;
};
FormMemo* form_memo();  // null when no scope is open

ExprPtr canonicalize_expr(const ExprPtr& e);
ExprPtr canonical_pass(const ExprPtr& e);
struct Simplified {
  ExprPtr expr;
  bool changed = false;
};
Simplified simplify_node(const ExprPtr& e);

ExprPtr make_ordered_binary(ExprPtr l, Operator op, ExprPtr r);
bool is_literal_zero(const Expr& e);
bool is_literal_one(const Expr& e);
void flatten_operator_chain(const ExprPtr& e, Operator op, std::vector<ExprPtr>& out);
std::vector<ExprPtr> flatten_conjunction(const ExprPtr& e);
ExprPtr negate_like(const Expr& e);
ExprPtr negate_between(const Expr& e);
ExprPtr negate_in_list(const Expr& e);
ExprPtr expand_is_not_true(const ExprPtr& x);
ExprPtr expand_is_not_false(const ExprPtr& x);

// = <> < <= > >=.
bool is_comparison(Operator op);

// Whether no row can make both conditions TRUE (each read as its conjuncts).
bool never_both_true(const ExprPtr& a, const ExprPtr& b);

// Connective helpers the conjunct normal form shares.
void intersect_in_lists(std::vector<ExprPtr>& conjuncts);

// A row built by a call (ROW(a, b), a struct of fields, a FROM item's whole row): engines read
// its IS NULL apart, by its fields or as a value never NULL, so NOT keeps such a test as written.
bool row_built(const Expr& e);

// Literal tests.
bool is_untyped_null(const Expr& e);
bool is_non_null_literal(const Expr& e);
bool is_bool_literal(const Expr& e, bool value);

// Filter predicate preparation.
// Where NULL drops the row as FALSE does: COALESCE(x, k) > c, where k > c is false, keeps the rows
// x > c keeps (a NULL x gives FALSE in one, NULL in the other); that comparison, else none.
std::optional<ExprPtr> fallback_that_fails(const ExprPtr& p);
std::vector<ExprPtr> expand_filter_atom(const ExprPtr& p);
ExprPtr prepare_filter_predicate(const ExprPtr& atom);  // null: always true, dropped
ExprPtr strip_truth_test(const ExprPtr& e);
ExprPtr excluded_middle_to_not_null(const ExprPtr& e);
ExprPtr self_equality_to_not_null(const ExprPtr& e);

}  // namespace quorlane::equivalence

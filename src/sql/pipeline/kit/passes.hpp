// The rewrite passes that the transpile schedule and the dialect pass lists run, and their
// registry. Every pass takes one statement by value and returns the rewritten statement or the
// error that ends the call; callers run a pass by id through run_pass, which is where the stack
// check of a walk and the print hooks live.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/walk_watch.hpp"

namespace vernatic {

enum class PassId : std::uint8_t {
#define QL_PASS(id, name, scope, ...) id,
#define QL_PENDING_PASS(id, name, scope) id,
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
};

enum class PassScope : std::uint8_t {
  Walk,       // visits the nodes of the whole tree
  Statement,  // looks at the statement's query structure only
};

class StatementKinds;
struct NodeTestsByKind;

// The dialect pair a pass runs for: the schedule's source and target, or, in a dialect's own
// pass list, that dialect as both. `seen`, when set, is the caller's scan of the statement as the
// pass is given it, which run_pass consults for the passes a pass runs itself.
struct PassArgs {
  DialectType source = DialectType::Generic;
  DialectType target = DialectType::Generic;
  StatementKinds* seen = nullptr;
};

// What a pass tells its runner beside its answer: whether the statement may differ from what it
// was given. A pass that does not say is taken to have changed it.
struct PassNote {
  bool changed = true;
  // The pass's walk was followed by the caller's scan (PassArgs::seen), which still answers for
  // the statement the pass gave back.
  bool followed = false;
};

using PassFn = Result<Expression> (*)(Expression statement, const PassArgs& args, PassNote& note);

struct PassInfo {
  PassId id;
  std::string_view name;
  PassScope scope;
  bool pending;  // the rule is not built: the pass returns its input
  PassFn fn;
};

// Every pass, in id order.
std::span<const PassInfo> pass_registry();
const PassInfo& pass_info(PassId id);
inline std::string_view pass_name(PassId id) { return pass_info(id).name; }
std::optional<PassId> pass_from_name(std::string_view name);

// The kinds a pass acts on (its QL_PASS_NEEDS row); empty for a pass that always runs.
std::span<const Kind> pass_needs(PassId id);
// Whether the tree holds a node of one of `kinds` anywhere in its payloads.
bool has_any_kind(const Expression& root, std::span<const Kind> kinds);

// What a SELECT may hold that a statement pass rebuilds.
enum class QueryTrait : std::uint8_t {
  Qualify,              // a QUALIFY clause
  SemiOrAntiJoin,       // a SEMI or ANTI join
  UnnamedDerivedTable,  // a subquery without an alias as a FROM or join item
  DistinctOn,           // DISTINCT ON
  FullJoin,             // a FULL OUTER join
  LateralSubquery,      // a LATERAL subquery as a FROM or join item
  GroupingExtension,    // ROLLUP, CUBE or GROUPING SETS in GROUP BY
  NamedWindows          // a WINDOW clause
};
inline constexpr std::size_t kQueryTraitCount = 8;
// The traits a pass acts on (its QL_PASS_NEEDS_QUERY row); empty for a pass without the row.
std::span<const QueryTrait> pass_query_needs(PassId id);

// The node tests of the QL_PASS_NEEDS_NODE rows, one bit per row.
using NodeTests = std::uint32_t;
// The bit of the pass's node test; 0 for a pass without the row.
NodeTests pass_node_test(PassId id);
// The node tests a scan watches for the pass run for `args`: its own and those of the passes it
// runs itself for that pair (its QL_PASS_RUNS row).
NodeTests pass_watched_tests(PassId id, const PassArgs& args);
// Whether running the pass may ask the caller's scan anything: it has needs or a node test, or
// runs passes of its own (its QL_PASS_RUNS row).
bool pass_asks_scan(PassId id);

// A dialect's per-node transform walk as a scan can judge it: the kinds the transform may change
// and the test of the nodes it hands back as they are. `types` is set when it also rewrites data
// types, which the walk hands it for the target type of each cast, and `keeps_join` when it is
// handed the joins of each SELECT. A walk that hands the transform other records the scan does
// not meet as nodes (ORDER BY items, FROM) has no gate.
struct NodeWalkGate {
  const std::bitset<std::size_t{kKindCount} + 1>* acts = nullptr;
  bool (*keeps)(const Expression&) noexcept = nullptr;
  bool types = false;
  bool (*keeps_join)(const Join&) noexcept = nullptr;
  // A keep test that reads settings of its own (the normaliser's rules for one dialect pair):
  // asked as keeps_in(context, node) where `keeps` is null.
  bool (*keeps_in)(const void* context, const Expression&) noexcept = nullptr;
  const void* context = nullptr;
  // Kinds the keep test keeps in any statement with no node of the kinds `unless`: the scan judges
  // their nodes by the statement's kinds instead of one by one.
  const std::bitset<std::size_t{kKindCount} + 1>* kept = nullptr;
  const std::bitset<std::size_t{kKindCount} + 1>* unless = nullptr;
  explicit operator bool() const { return acts != nullptr && (keeps != nullptr || keeps_in != nullptr); }
  bool keeps_node(const Expression& e) const { return keeps ? keeps(e) : keeps_in(context, e); }
  bool operator==(const NodeWalkGate&) const = default;
};
// Whether a scan can judge a walk whose rules take the kinds `acts`: the walk hands them no record
// the scan does not meet as a node (ORDER BY items, FROM, time-travel clauses). Joins are judged
// only with a join keep test.
bool walk_records_judged(const std::bitset<std::size_t{kKindCount} + 1>& acts);

// The node kinds of one statement and the traits of its SELECTs, from one scan, and which of the
// watched node tests and node walk gates some node passes. They answer for the statement only
// until a pass changes it: whoever changes the statement calls forget(), or has its walk watched
// by follow() and then calls followed().
class StatementKinds final : private WalkWatch {
 public:
  StatementKinds() { asks_[static_cast<std::size_t>(Kind::Select)] = kAsksTraits; }
  // Whether the statement lacks every kind or every trait a pass with needs acts on, or has no
  // node its node test accepts (asked only of a watched test); the scan is made on the first
  // question after a change.
  bool lacks_needs(PassId id, const Expression& statement);
  void forget() { known_ = false; }
  bool known() const { return known_; }
  NodeTests watched() const { return watched_; }
  // The node tests the scans evaluate from now on: those of the passes that may still run. A
  // test not watched is left to the pass's own search.
  void watch(NodeTests tests);
  // The node walk gates the scans judge from now on (three at most: the schedule's source and
  // target transforms and the normaliser); a gate that is not watched, or false, is never idle.
  void watch(const NodeWalkGate& gate);
  // Whether the scan met no node that the gate's transform would change: its walk would give the
  // statement back as it is.
  bool node_walk_idle(const NodeWalkGate& gate, const Expression& statement);
  // Whether the scans judge the gate (it was watched).
  bool watches(const NodeWalkGate& gate) const;
  // Whether the scan stands and has met a node the pass's node test accepts: the pass's own first
  // search would find one too. A followed scan may still count a node the walk has dropped since,
  // which costs that pass a walk that finds nothing, never a skipped rewrite.
  bool found_node(PassId id) const;

  // The watch for a walk that changes the statement, while the scan is known: what the walk builds
  // and every node above it are judged as the scan judges a node, and added to what the scan
  // found. Nothing is taken away, so a kind or test may stay reported after the walk dropped its
  // last node: that costs a pass or walk that finds nothing to do, never a skipped one.
  WalkWatch* follow();
  // Whether anything may ask the scan after the walk about to run: where nothing will, follow()
  // answers null, as following would cost more than the scan no one then makes.
  void expect_questions(bool later) { questions_later_ = later; }
  // The followed walk is over and `statement` is what it gave. With the scan check on (tests), a
  // fresh scan of the statement is made and every kind, trait, test and gate it finds must have
  // been found by the followed one.
  void followed(const Expression& statement);

 private:
  void built(const Expression& answer) override;
  void above(const Expression& node) override;
  void note(const Expression& node, const NodeTestsByKind& by_kind);
  void scan(const Expression& statement);
  std::bitset<std::size_t{kKindCount} + 1> kinds_;
  std::bitset<kQueryTraitCount> traits_;
  NodeTests watched_ = 0;
  NodeTests passed_ = 0;
  NodeWalkGate gates_[3];
  // The kinds of the nodes each gate's test can accept: the scan asks the test of no other node.
  std::bitset<std::size_t{kKindCount} + 1> gate_kinds_[3];
  bool gate_passed_[3] = {false, false, false};
  // What the scan asks of a node of each kind (bit i: gate i; then the traits of a SELECT, then a
  // watched node test), and which of those questions are still open for the statement: most
  // nodes are asked nothing once one table read says so.
  static constexpr std::uint8_t kAsksTraits = 1u << 3;
  static constexpr std::uint8_t kAsksTests = 1u << 4;
  std::array<std::uint8_t, std::size_t{kKindCount} + 1> asks_{};
  std::uint8_t open_ = 0;
  bool known_ = false;
  bool questions_later_ = true;
  // Nodes the scan has judged, and what a followed walk may still judge before the scan gives
  // up: a rule that rebuilds a node above its rewritten children hands each answer whole, and a
  // deep chain of those would cost the square of its length to follow.
  std::size_t judged_nodes_ = 0;
  std::size_t follow_budget_ = 0;
};

// The gate of the walk a pass runs, where a statement's scan can judge it (the normaliser's);
// false for every other pass.
NodeWalkGate pass_walk_gate(PassId id, const PassArgs& args);

// Runs one pass: a walk is entered with the stack check; the print hooks see it by name. A pass
// with needs is skipped for a statement that has none of its kinds. `note`, when given, is told
// whether the statement may have changed.
Result<Expression> run_pass(PassId id, Expression statement, const PassArgs& args, PassNote* note = nullptr);

// The check of every followed scan against a fresh one: off unless QUORLANE_CHECK_SCANS is set or
// a test turns it on. A followed scan that missed what the fresh one finds is counted as a fault
// and printed on stderr; the answers are not changed by the check.
void set_scan_check(bool on);
struct ScanCheckCounts {
  std::size_t checks = 0;
  std::size_t faults = 0;
};
ScanCheckCounts scan_check_counts();
// Runs the passes in order, the first error ending the run. Passes with needs share one scan of
// the statement while none of them acts: each is skipped as run_pass would skip it, and one with
// query needs where no SELECT has its traits. `seen`, when given, is the caller's scan of the
// statement, kept across runs (the schedule's steps share one); the run forgets it when a pass acts.
Result<Expression> run_passes(std::span<const PassId> ids, Expression statement, const PassArgs& args,
                              StatementKinds* seen = nullptr);

namespace transforms {
// Query restructuring passes (restructure/). Each rebuilds its construct in the top query; the
// construct left in a nested query fails with an error naming it instead of reaching a target that
// cannot read it.
Result<Expression> eliminate_qualify(Expression statement);
Result<Expression> semi_anti_join_to_exists(Expression statement);
Result<Expression> emulate_full_outer_join(Expression statement);
Result<Expression> inline_named_windows(Expression statement);
Result<Expression> eliminate_distinct_on(Expression statement, DialectType target, DialectType source);
}  // namespace transforms

namespace dialects {
// The projection item a key by position names (ORDER BY 2), its alias taken off; null for any
// other key, a place past the list, or a star.
const Expression* positional_item(const Expression& key, std::span<const Expression> projection);
// The same; `unplaced` tells a place that a star at or before it hides from the list.
const Expression* positional_item(const Expression& key, std::span<const Expression> projection, bool& unplaced);
// The output columns of `SELECT *` over one derived table whose first query names every item,
// or none.
std::optional<std::vector<Expression>> star_outputs(const Select& s);
// Null ordering of one ORDER BY list for a dialect's default; true when a key was inserted. The
// projection, when given, is what positional keys refer to; with `aggregate_aliases`, a key that
// names an aggregate or window item by its alias is tested through the item, where the list stays
// in the item's own query.
bool apply_order_flag_to_items(std::vector<Ordered>& items, DialectType dialect,
                               std::span<const Expression> projection = {}, bool aggregate_aliases = false,
                               bool* unplaced = nullptr);
// Runs apply_order_flag_to_items over the ORDER BY lists of the statement's queries.
Result<Expression> walk_apply_order_flag(Expression statement, DialectType dialect);
Result<Expression> walk_apply_order_flag(Expression statement, DialectType dialect, bool& changed);
// Whether an ORDER BY list `node` holds directly states where its NULLs go: the walk above changes
// no node without one (its row in passes.def lists the kinds).
bool states_null_placement_in(const Expression& node);
// A sort or group key the source reads as a constant literal (TRUE, 1.5, 'x', NULL) is written as a
// constant the target reads as one, where it would read the literal as a place or refuse it;
// `has_literal_key` says whether a node holds such a key.
bool has_literal_key(const Expression& node);
Result<Expression> walk_constant_literal_keys(Expression statement, DialectType target, bool& changed);

// The normaliser's walk for the pair as a statement's scan judges it (see NodeWalkGate): idle when
// no node holds anything its rules for the pair would change.
NodeWalkGate normaliser_gate(DialectType source, DialectType target);

// Whether the cross-dialect rewrite places the ORDER BY lists' NULLs for the target itself.
bool rewrite_orders_nulls(const PassArgs& args);
// The statement-level cross-dialect rewrite: the whole-statement steps, then the normaliser walk.
// `note`, when given, is told whether the statement may have changed; `seen`, when given, is the
// caller's scan of the statement as given.
Result<Expression> cross_dialect_rewrite_statement(Expression statement, DialectType source, DialectType target,
                                                   PassNote* note = nullptr, StatementKinds* seen = nullptr);

// Turns the parenthesised row_number-window-minus-one form inside `item` into the column range
// (DuckDB range sources).
Expression range_row_number_to_column(Expression item);
}  // namespace dialects

}  // namespace vernatic

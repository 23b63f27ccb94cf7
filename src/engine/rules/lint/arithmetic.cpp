// The rules about arithmetic and concatenation: L032, L036, L044, L048, L054.
#include <functional>
#include <set>

#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// The expression walk of L032 and L036: binary operations, parentheses, plain call arguments
// and CASE; `subquery` is handed each scalar subquery and decides whether it is entered.
template <class Test, class Subquery>
void walk_arithmetic(const g::Expr& e, const Test& test, const Subquery& subquery) {
  // The recursion is as deep as the expression, so every level runs inside maybe_grow.
  vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) {
      if (x) walk_arithmetic(*x, test, subquery);
    };
    if (const auto* b = e.as<g::BinaryOp>()) {
      // A node is tested before its operands: a / b / c groups as (a / b) / c, so the second slash
      // is tested first.
      test(*b);
      sub(b->left);
      sub(b->right);
    } else if (const auto* n = e.as<g::Nested>()) {
      sub(n->expr);
    } else if (const auto* f = e.as<g::FunctionCall>()) {
      for_each_plain_arg(*f, [&](const g::Expr& a) { walk_arithmetic(a, test, subquery); });
    } else if (const auto* c = e.as<g::Case>()) {
      sub(c->operand);
      for (const g::CaseWhen& w : c->whens) {
        sub(w.condition);
        sub(w.result);
      }
      sub(c->else_result);
    } else if (const auto* s = e.as<g::Subquery>()) {
      // Kinds without a branch end the walk, so what stands inside a cast or under a unary minus
      // is not tested.
      if (s->query) subquery(*s->query);
    }
  });
}

// The last part in lower case, so t.Row_Count gives row_count; empty for anything that is not a
// name. The word lists it is compared with are in lower case too.
std::string column_name(const g::Expr& e) {
  if (const auto* id = e.as<g::Identifier>()) return lower(id->ident.value);
  const auto* c = e.as<g::CompoundIdentifier>();
  return c && !c->parts.empty() ? lower(c->parts.back().value) : std::string();
}

// The last piece of the name split at every character other than an ASCII letter or digit,
// empty pieces kept: rows_ ends in the empty piece.
bool is_ratio_name(std::string_view name) {
  static constexpr std::string_view kWords[] = {"pct",    "pba",   "rate",    "frac",     "coef",
                                                "ratio",  "share", "scale",   "weight",   "factor",
                                                "percent", "fraction", "multiplier", "proportion", "probability"};
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // start ends up just past the last separator. In tax_rate the underscore at 3 sets it to 4 and
    // leaves rate, a listed word; rate_id leaves id, which is not.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) start = i + 1;
  }
  // After a trailing separator start equals the name's size, which substr still accepts and
  // answers with an empty piece.
  return in_list(name.substr(start), kWords);
}

// Unlike is_ratio_name, this takes a fragment anywhere in the name, so bytes_read counts. The
// underscores in _count and count_ keep discount and country from matching.
bool is_count_like_name(std::string_view name) {
  static constexpr std::string_view kFragments[] = {"rows",    "_count", "count_",   "_cnt",  "cnt_",        "cardinal",
                                                    "bytes",   "num_rows", "records", "volume", "_partitions", "scanned"};
  return contains_any(name, kFragments);
}

// Searches the operand of a cast for a division whose quotient the cast would cut, looking through
// parentheses, inner casts, operators, calls and CASE.
bool contains_division(const g::Expr& e) {
  static constexpr std::string_view kRounding[] = {"ceil", "ceiling", "floor", "round", "trunc", "truncate"};
  return vernatic::maybe_grow([&] {
    auto sub = [](const g::Own<g::Expr>& x) { return x && contains_division(*x); };
    if (const auto* x = e.as<g::IsCheck>()) return x->test == g::IsTest::Null && sub(x->expr);
    if (const auto* x = e.as<g::UnaryOp>()) return sub(x->expr);
    if (const auto* x = e.as<g::Nested>()) return sub(x->expr);
    if (const auto* x = e.as<g::Cast>()) return sub(x->expr);
    if (const auto* x = e.as<g::BinaryOp>()) return x->op == g::BinaryOperator::Divide || sub(x->left) || sub(x->right);
    if (const auto* x = e.as<g::FunctionCall>()) {
      // Under a rounding call the rounding is already explicit, so the search stops: round(a / b)
      // gives false, abs(a / b) true. Only that branch is cut off; round(a / b) + c / d is still
      // found through its right side.
      if (in_list(function_name(*x), kRounding)) return false;
      bool found = false;
      // The callback cannot end the iteration, so once found is set the remaining arguments are
      // skipped by the short circuit.
      for_each_plain_arg(*x, [&](const g::Expr& a) { found = found || contains_division(a); });
      return found;
    }
    if (const auto* x = e.as<g::Case>()) {
      if (sub(x->operand) || sub(x->else_result)) return true;
      for (const g::CaseWhen& w : x->whens)
        if (sub(w.condition) || sub(w.result)) return true;
    }
    return false;
  });
}

bool is_integer_type(const g::DataType& type) {
  static constexpr std::string_view kParts[] = {"INTEGER", "BIGINT", "SMALLINT", "TINYINT", "INT2", "INT4", "INT8"};
  const std::string t = upper(g::to_sql(type));
  if (t.find("INTERVAL") != std::string::npos) return false;
  // INT is compared whole because as a fragment it would also fit POINT. The listed fragments
  // admit longer spellings such as BIGINT UNSIGNED.
  return t == "INT" || t == "INT64" || contains_any(t, kParts);
}

// ---- L044

void collect_concatenations(const g::Expr& e, std::vector<const g::Expr*>& out);

// Recurses mutually with collect_concatenations, which comes back here for the subqueries it
// meets. The collected pointers are borrowed from the syntax tree and must not outlive it.
void query_concatenations(const g::Query& q, std::vector<const g::Expr*>& out) {
  std::vector<const g::Select*> selects;
  collect_selects(q, selects);
  std::vector<const g::Expr*> tops;
  for (const g::Select* s : selects) {
    tops.clear();
    select_expressions(*s, tops);
    for (const g::Expr* e : tops) collect_concatenations(*e, out);
  }
}

void collect_concatenations(const g::Expr& e, std::vector<const g::Expr*>& out) {
  vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) {
      if (x) collect_concatenations(*x, out);
    };
    if (const auto* x = e.as<g::BinaryOp>()) {
      // Only the outermost || of a chain is recorded: a || b || c yields one entry, not two. Its
      // operands are not entered, so a chain inside one of them, say in a call's argument, gets no
      // entry of its own.
      if (x->op == g::BinaryOperator::StringConcat) {
        out.push_back(&e);
        return;
      }
      sub(x->left);
      sub(x->right);
    } else if (const auto* x = e.as<g::IsCheck>()) {
      if (x->test == g::IsTest::Null) sub(x->expr);
    } else if (const auto* x = e.as<g::UnaryOp>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::Nested>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::InSubquery>()) {
      sub(x->expr);
      if (x->subquery) query_concatenations(*x->subquery, out);
    } else if (const auto* x = e.as<g::Cast>()) {
      sub(x->expr);
    } else if (const auto* x = e.as<g::FunctionCall>()) {
      for_each_plain_arg(*x, [&](const g::Expr& a) { collect_concatenations(a, out); });
    } else if (const auto* x = e.as<g::Case>()) {
      sub(x->operand);
      for (const g::CaseWhen& w : x->whens) {
        sub(w.condition);
        sub(w.result);
      }
      sub(x->else_result);
    } else if (const auto* x = e.as<g::Exists>()) {
      if (x->subquery) query_concatenations(*x->subquery, out);
    } else if (const auto* x = e.as<g::Subquery>()) {
      if (x->query) query_concatenations(*x->query, out);
    }
  });
}

const g::BinaryOp* as_concat(const g::Expr& e) {
  const auto* b = e.as<g::BinaryOp>();
  return b && b->op == g::BinaryOperator::StringConcat ? b : nullptr;
}

// The chain's operands (what is not itself a concatenation) hold a bare or dotted name.
bool concat_has_column_operand(const g::BinaryOp& chain) {
  // A work list instead of recursion, so a long chain costs no stack. The order of visits does not
  // matter, since one column is enough. An operand such as coalesce(a, '') is a call and not a
  // name, so a chain made only of those gives false.
  std::vector<const g::BinaryOp*> work{&chain};
  while (!work.empty()) {
    const g::BinaryOp* b = work.back();
    work.pop_back();
    for (const g::Own<g::Expr>* side : {&b->left, &b->right}) {
      if (!*side) continue;
      if (const g::BinaryOp* inner = as_concat(**side))
        work.push_back(inner);
      else if (is_column(**side))
        return true;
    }
  }
  return false;
}

// The operator written first in the chain: the leftmost one.
const g::BinaryOp& first_operator(const g::BinaryOp& chain) {
  // a || b || c groups as (a || b) || c, so the root is the second operator and the descent to the
  // left ends at a || b. A parenthesized left operand stops it.
  const g::BinaryOp* b = &chain;
  while (b->left)
    if (const g::BinaryOp* inner = as_concat(*b->left))
      b = inner;
    else
      break;
  return *b;
}

}  // namespace

void check_division_by_column_no_guard(const LintInput& in, Report& out) {
  auto test = [&](const g::BinaryOp& b) {
    // Only a denominator that is itself a column is reported. In a / NULLIF(b, 0) the right side
    // is a call, so the recommended form stays quiet.
    if (b.op == g::BinaryOperator::Divide && b.right && is_column(*b.right))
      out.add("Division by a column can divide by zero (throws or yields NULL/Inf). Wrap the denominator: NULLIF(x, "
              "0) or use SAFE_DIVIDE(x, y).",
              "Wrap the denominator in NULLIF(denominator, 0) or use the warehouse's safe-divide.", "/",
              Near{b.op_span});
  };
  // Scalar subqueries are not entered from this walk, unlike in the multiplication check below.
  auto no_subquery = [](const g::Query&) {};
  for_each_query(in, [&](const g::Query& q) {
    walk_query_expressions(q, [&](const g::Expr& e) { walk_arithmetic(e, test, no_subquery); }, condition_on);
  });
}

void check_integer_multiplication_overflow(const LintInput& in, Report& out) {
  auto test = [&](const g::BinaryOp& b) {
    if (b.op != g::BinaryOperator::Multiply || !b.left || !b.right || !is_column(*b.left) || !is_column(*b.right))
      return;
    const std::string l = column_name(*b.left), r = column_name(*b.right);
    // One count-like name is enough, but a ratio name on either side rules the pair out: row_count
    // * price is reported, row_count * tax_rate is not.
    if (is_ratio_name(l) || is_ratio_name(r) || !(is_count_like_name(l) || is_count_like_name(r))) return;
    out.add("Multiplying two integer columns (`" + l + "` * `" + r +
                "`) can overflow BIGINT (max ≈ 9.2e18) and wrap to a wrong result with no error. Cast an operand to "
                "DECIMAL/NUMERIC first.",
            "Widen before multiplying, e.g. CAST(left AS DECIMAL(38, 0)) * right.", "*", Near{b.op_span});
  };
  // A scalar subquery is walked as a query of its own, WITH clause included.
  std::function<void(const g::Query&)> subquery = [&](const g::Query& sq) {
    // The function passes itself on to walk_arithmetic, so subqueries are followed to any nesting
    // depth. That self-reference is why it is a named std::function captured by reference.
    walk_query_expressions(sq, [&](const g::Expr& e) { walk_arithmetic(e, test, subquery); }, condition_on);
  };
  for_each_query(in, [&](const g::Query& q) { subquery(q); });
}

void check_cast_division_to_int(const LintInput& in, Report& out) {
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* c = e->as<g::Cast>();
      // The division must stand inside the cast: CAST(a / b AS BIGINT) is reported, while CAST(a
      // AS BIGINT) / b is not, because there the cast holds only a.
      if (!c || !c->expr || !is_integer_type(c->type) || !contains_division(*c->expr)) continue;
      out.add_at(
          "Casting a division result to an integer truncates the quotient toward zero (a ratio < 1 becomes 0) — "
          "a silent correctness loss.",
          "Round explicitly (round(a/b)) or keep the result numeric (decimal).", cast_line(in, *c));
      // Leaves only the loop over expressions: a select gives at most one finding, and the next
      // select is still searched.
      break;
    }
}

void check_sum_of_ratio(const LintInput& in, Report& out) {
  // Dividing by a constant only rescales each row, so such a division makes no ratio. Parentheses,
  // casts and signs are peeled off first: CAST(-(100) AS DECIMAL) goes through the cast, the minus
  // and the parentheses to the literal 100. A column or a call such as nullif(b, 0) is no literal
  // and counts.
  auto literal_denominator = [](const g::Expr& d) {
    const g::Expr* x = &d;
    for (;;) {
      if (const auto* n = x->as<g::Nested>(); n && n->expr) {
        x = n->expr.get();
      } else if (const auto* c = x->as<g::Cast>(); c && c->expr) {
        x = c->expr.get();
      } else if (const auto* u = x->as<g::UnaryOp>();
                 u && u->expr && (u->op == g::UnaryOperator::Plus || u->op == g::UnaryOperator::Minus)) {
        x = u->expr.get();
      } else {
        break;
      }
    }
    return x->as<g::Value>() != nullptr;
  };
  // Shared by all selects, so a function is reported once for the whole input, not once per
  // select. A name is inserted only after a ratio was found; otherwise a plain sum(x) would use up
  // the finding of a later sum(a / b).
  std::set<std::string> reported;
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* f = e->as<g::FunctionCall>();
      if (!f) continue;
      const std::string name = function_name(*f);
      if (!text::aggregates_for(text::AggregateReader::Ratio, name)) continue;
      bool ratio = false;
      for_each_plain_arg(*f, [&](const g::Expr& a) {
        if (ratio) return;
        std::vector<const g::Expr*> nodes;
        // The search covers the argument's subexpressions, so a division wrapped in another call,
        // as in sum(coalesce(a / b, 0)), counts as well.
        collect_subexpressions(a, nodes);
        for (const g::Expr* n : nodes)
          if (const auto* b = n->as<g::BinaryOp>();
              b && b->op == g::BinaryOperator::Divide && b->right && !literal_denominator(*b->right))
            ratio = true;
      });
      // Once per function, at its first call.
      if (ratio && reported.insert(name).second)
        out.add(upper(name) + "() of a ratio (a per-row division) is a mean/sum OF ratios, not a ratio of totals — it's "
                              "not a correctly-weighted metric (small denominators dominate).",
                "Aggregate numerator and denominator separately, then divide: sum(num) / nullif(sum(den), 0).", name,
                near(f->name));
    }
}

void check_null_propagating_concat(const LintInput& in, Report& out) {
  // Where || is no concatenation, the NULL it passes on is not this rule's fault.
  if (!vernatic::dialect_semantics(to_dialect_type(in.schema().dialect)).pipes_concatenate) return;
  // Keyed by the chain's SQL text and kept across queries, so a chain that is repeated, or reached
  // more than once, is reported only at its first occurrence.
  std::set<std::string> seen;
  for_each_query(in, [&](const g::Query& q) {
    std::vector<const g::Expr*> chains;
    query_concatenations(q, chains);
    for (const g::Expr* chain : chains) {
      // as_concat cannot return null here, since query_concatenations records nothing but ||
      // nodes. The column test comes before the insertion, so chains without a column never enter
      // the set.
      if (!concat_has_column_operand(*as_concat(*chain))) continue;
      if (!seen.insert(g::to_sql(*chain)).second) continue;
      // The chain's root holds its last operator, so the first is looked up for a chain that spans
      // several lines. A line of 0 is passed on as no line.
      const std::uint32_t line = first_operator(*as_concat(*chain)).op_span.line;
      // The line of this chain's own first "||", wherever other chains stand.
      out.add_at("`||` concatenation propagates NULL: if any operand is NULL the whole result is NULL (a classic NULL "
                 "surrogate-key / row-key bug). Wrap nullable operands in coalesce(.., '').",
                 "Wrap each nullable column in `coalesce(col, '')` before `||`, or build the key with a NULL-safe "
                 "function.",
                 line ? std::optional<std::uint64_t>(line) : std::nullopt);
    }
  });
}

}  // namespace quorlane::rules::lint

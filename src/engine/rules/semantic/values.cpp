// The rules on single nodes: DISTINCT over joined rows, comparisons with the NULL literal, and
// comparisons where a column had to be cast to meet a literal.
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"

namespace quorlane::semantic {
namespace {

bool is_null_literal(const pl::Expr& e) {
  const auto* l = e.as<pl::Literal>();
  return l && l->value.is_null();
}

void scan_null_comparisons(const pl::Expr& e, Findings& out) {
  grow([&] {
    const pl::Expr* x = &e;
    while (const auto* n = x->as<pl::Not>()) x = n->expr.get();
    const auto* b = x->as<pl::BinaryExpr>();
    if (!b) return;
    if ((b->op == pl::Operator::Eq || b->op == pl::Operator::NotEq) &&
        (is_null_literal(*b->left) || is_null_literal(*b->right))) {
      const std::string op = b->op == pl::Operator::Eq ? "=" : "!=";
      const std::string other = pl::display(is_null_literal(*b->left) ? *b->right : *b->left);
      out.report(finding(RuleId::null_unsafe_comparison,
                         "Comparing with NULL using '" + op + "' \u2014 this always evaluates to NULL/UNKNOWN",
                         "In SQL, NULL " + op + " NULL is NULL (not TRUE). The expression '" + other + " " + op +
                             " NULL' will never match any rows. Use IS NULL or IS NOT NULL instead.",
                         other + (op == "=" ? " IS NULL" : " IS NOT NULL")));
    }
    scan_null_comparisons(*b->left, out);
    scan_null_comparisons(*b->right, out);
  });
}

bool is_cast(const pl::Expr& e) { return e.is<pl::Cast>() || e.is<pl::TryCast>(); }

void check_coercion_pair(const pl::Expr& l, const pl::Expr& r, Findings& out) {
  if (!is_cast(l) && !is_cast(r)) return;
  const bool reported = (l.is<pl::Literal>() && column_through_casts(r)) || (r.is<pl::Literal>() && column_through_casts(l));
  if (!reported) return;
  out.report(finding(RuleId::implicit_type_coercion,
                     "Implicit type coercion between " + pl::display(l) + " and " + pl::display(r),
                     "The database will implicitly cast one value to match the other's type. While this usually "
                     "works, it can cause unexpected behavior with edge cases (e.g., string '123abc' cast to "
                     "integer).",
                     "Add an explicit CAST to make the type conversion clear."));
}

void scan_coercion_pairs(const pl::Expr& e, Findings& out) {
  const pl::Expr* x = &e;
  while (const auto* b = x->as<pl::BinaryExpr>()) {
    check_coercion_pair(*b->left, *b->right, out);
    grow([&] { scan_coercion_pairs(*b->left, out); });
    x = b->right.get();
  }
}

}  // namespace

void run_unnecessary_distinct(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* d = n.as<pl::plan::Distinct>();
    if (!d || !d->input || !has_join_node(*d->input)) return;
    out.report(finding(RuleId::unnecessary_distinct, "DISTINCT after JOIN may mask duplicate rows from an incorrect join",
                       "Using DISTINCT to remove duplicates after a JOIN often indicates the JOIN is producing "
                       "unintended duplicate rows. Instead of hiding the problem with DISTINCT, fix the JOIN "
                       "condition or use a more specific join type.",
                       "Review the JOIN condition \u2014 the duplicates likely come from a missing or incorrect ON "
                       "clause."));
  });
}

void run_null_unsafe_comparison(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    if (const auto* f = n.as<pl::plan::Filter>()) scan_null_comparisons(*f->predicate, out);
    // A join's keys are equalities of two columns; only the rest of its condition can hold a NULL.
    if (const auto* j = n.as<pl::plan::Join>(); j && j->filter) scan_null_comparisons(*j->filter, out);
  });
}

void run_implicit_type_coercion(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    if (const auto* j = n.as<pl::plan::Join>())
      for (const auto& [l, r] : j->on) check_coercion_pair(*l, *r, out);
    if (const auto* f = n.as<pl::plan::Filter>()) scan_coercion_pairs(*f->predicate, out);
  });
}

}  // namespace quorlane::semantic

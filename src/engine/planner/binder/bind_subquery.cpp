// Subqueries inside expressions: they see the names of the query around them, which become
// outer references in their plans.
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"

namespace quorlane::planner::bind {

Result<PlanPtr> Binder::subquery(const gsp::Query& q, const ExprEnv& env) { return query(q, env.scope); }

Result<Bound> Binder::in_subquery(const gsp::Expr& left, const gsp::Query& q, bool negated, const ExprEnv& env) {
  QL_BIND_TRY(l, expr(left, env));
  QL_BIND_TRY(plan, subquery(q, env));
  if (plan->schema().size() != 1) return fail(PlanError::make(Msg::scalar_subquery_width, plan->schema().size()));
  const QualifiedField& f = plan->schema().at(0);
  const auto t = comparison_type(l.type, f.field.data_type());
  if (!t) return fail(PlanError::make(Msg::comparison_types, l.type.debug(), "IN", f.field.data_type().debug()));
  if (!(f.field.data_type() == *t)) {
    // The subquery's column takes the common type in a projection of its own.
    QL_BIND_TRY(cast, make_projection(plan, {alias(coerce(column_of(f), f.field.data_type(), *t), f.field.name())}));
    plan = std::move(cast);
  }
  return Bound{planner::in_subquery(coerce_to(std::move(l), *t).expr, std::move(plan), negated), DataType::boolean()};
}

Result<Bound> Binder::any_all(const gsp::AnyAll& a, const ExprEnv& env) {
  const auto* sub = a.right->as<gsp::Subquery>();
  const bool eq_any = a.op == gsp::BinaryOperator::Eq && a.quantifier != gsp::Quantifier::All;
  const bool ne_all = (a.op == gsp::BinaryOperator::NotEq || a.op == gsp::BinaryOperator::BangEq) &&
                      a.quantifier == gsp::Quantifier::All;
  // = ANY (subquery) is IN, <> ALL (subquery) is NOT IN; the other forms have no plan here.
  if (!sub || !(eq_any || ne_all))
    return fail(PlanError::make(Msg::unsupported_expression, "a quantified comparison other than = ANY and <> ALL"));
  return in_subquery(*a.left, *sub->query, ne_all, env);
}

}  // namespace quorlane::planner::bind

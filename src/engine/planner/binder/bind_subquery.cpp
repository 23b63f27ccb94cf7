// Subqueries inside expressions: they see the names of the query around them, which become
// outer references in their plans.
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"

namespace quorlane::planner::bind {

Result<PlanPtr> Binder::subquery(const gsp::Query& q, const ExprEnv& env) { return query(q, env.scope); }

Result<Bound> Binder::in_subquery(const gsp::Expr& left, const gsp::Query& q, bool negated, const ExprEnv& env) {
  if (is_row_value(left)) {
    // A row IN a subquery of as many columns: each side as one struct of its elements, each
    // pair of elements taken to the type they compare in.
    QL_BIND_TRY(row, row_value(left, env));
    QL_BIND_TRY(sub, subquery(q, env));
    QL_BIND_TRY(plan, columns_by_position(std::move(sub)));
    const PlanSchema& s = plan->schema();
    if (s.size() != row.size()) return fail(PlanError::make(Msg::row_width, row.size(), s.size()));
    std::vector<Bound> mine, theirs;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const QualifiedField& f = s.at(i);
      const auto t = comparison_type(row[i].type, f.field.data_type());
      if (!t) return fail(PlanError::make(Msg::comparison_types, row[i].type.debug(), "IN", f.field.data_type().debug()));
      mine.push_back(coerce_to(std::move(row[i]), *t));
      theirs.push_back(Bound{coerce(column_of(f), f.field.data_type(), *t), *t});
    }
    QL_BIND_TRY(packed, scalar_call("struct", std::move(mine)));
    QL_BIND_TRY(their_struct, scalar_call("struct", std::move(theirs)));
    QL_BIND_TRY(projected, make_projection(std::move(plan), {alias(their_struct.expr, "row")}));
    return Bound{planner::in_subquery(packed.expr, std::move(projected), negated), DataType::boolean()};
  }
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

// Subqueries inside expressions: they see the names of the query around them, which become
// outer references in their plans.
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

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
      const Bound pair[] = {row[i], Bound{column_of(f), f.field.data_type()}};
      QL_BIND_CHECK(text_meets(pair, options_.text_meets.quantified, "IN"));
      const auto t = meeting_type(row[i].type, f.field.data_type(), &MeetPlaces::quantified);
      if (!t) return fail(PlanError::make(Msg::comparison_types, shown_type(row[i].type), "IN", shown_type(f.field.data_type())));
      mine.push_back(coerce_to(std::move(row[i]), *t));
      theirs.push_back(Bound{coerce(column_of(f), f.field.data_type(), *t), *t});
    }
    QL_BIND_TRY(packed, scalar_call("struct", std::move(mine)));
    QL_BIND_TRY(their_struct, scalar_call("struct", std::move(theirs)));
    QL_BIND_TRY(projected, make_projection(std::move(plan), {alias(their_struct.expr, "row")}));
    return Bound{planner::in_subquery(packed.expr, std::move(projected), negated), DataType::boolean()};
  }
  QL_BIND_TRY(compared, one_column_compared(left, q, "IN", env));
  auto& [l, plan] = compared;
  return Bound{planner::in_subquery(std::move(l.expr), std::move(plan), negated), DataType::boolean()};
}

Result<std::pair<Bound, PlanPtr>> Binder::one_column_compared(const gsp::Expr& left, const gsp::Query& q,
                                                              std::string_view op, const ExprEnv& env) {
  QL_BIND_TRY(l, expr(left, env));
  QL_BIND_TRY(plan, subquery(q, env));
  if (plan->schema().size() != 1) return fail(PlanError::make(Msg::scalar_subquery_width, plan->schema().size()));
  const QualifiedField& f = plan->schema().at(0);
  const Bound pair[] = {l, Bound{column_of(f), f.field.data_type()}};
  QL_BIND_CHECK(text_meets(pair, options_.text_meets.quantified, op));
  const auto t = meeting_type(l.type, f.field.data_type(), &MeetPlaces::quantified);
  if (!t) return fail(PlanError::make(Msg::comparison_types, shown_type(l.type), op, shown_type(f.field.data_type())));
  if (!(f.field.data_type() == *t)) {
    // The subquery's column takes the common type in a projection of its own.
    QL_BIND_TRY(cast, make_projection(plan, {alias(coerce(column_of(f), f.field.data_type(), *t), f.field.name())}));
    plan = std::move(cast);
  }
  return std::pair{coerce_to(std::move(l), *t), std::move(plan)};
}

Result<Bound> Binder::any_all(const gsp::AnyAll& a, const ExprEnv& env) {
  const auto op = comparison_operator(a.op);
  const bool all = a.quantifier == gsp::Quantifier::All;
  if (!options_.quantified_comparisons)
    return fail(PlanError::make(Msg::unsupported_expression, "a comparison with ANY, SOME or ALL in this dialect"));
  if (!op) return fail(PlanError::make(Msg::unsupported_expression, "a quantified comparison by " +
                                                                        (a.custom_op.empty() ? std::string(gsp::binary_operator_text(a.op)) : a.custom_op)));
  const auto* sub = a.right->as<gsp::Subquery>();
  if (!sub) return any_all_array(a, *op, all, env);
  // = ANY (subquery) is IN and <> ALL (subquery) NOT IN, a row value on the left among them.
  if (*op == Operator::Eq && !all) return in_subquery(*a.left, *sub->query, false, env);
  if (*op == Operator::NotEq && all) return in_subquery(*a.left, *sub->query, true, env);
  if (is_row_value(*a.left))
    return fail(PlanError::make(Msg::unsupported_expression, "a row value compared to ANY or ALL by an ordering"));
  const std::string text = std::string(gsp::binary_operator_text(a.op)) + (all ? " ALL" : " ANY");
  QL_BIND_TRY(compared, one_column_compared(*a.left, *sub->query, text, env));
  auto& [l, plan] = compared;
  return Bound{quantified_subquery(std::move(l.expr), *op, all, std::move(plan)), DataType::boolean()};
}

Result<Bound> Binder::any_all_array(const gsp::AnyAll& a, Operator op, bool all, const ExprEnv& env) {
  // Over an array, = ANY is membership and <> ALL its negation; every other comparison is a
  // call that names its operator and quantifier.
  const bool member = op == Operator::Eq && !all;
  const bool not_member = op == Operator::NotEq && all;
  QL_BIND_TRY(l, expr(*a.left, env));
  QL_BIND_TRY(r, expr(*a.right, env));
  const std::string text = std::string(gsp::binary_operator_text(a.op)) + (all ? " ALL" : " ANY");
  if (r.type.kind() != TypeKind::List && !r.type.is_null())
    return fail(PlanError::make(Msg::needs_list, text, shown_type(r.type)));
  if (r.type.kind() == TypeKind::List) {
    const DataType& item = r.type.list_item().data_type();
    // An array's elements have its element type, whatever literals built it.
    const Bound pair[] = {l, Bound{r.expr, item}};
    QL_BIND_CHECK(text_meets(pair, options_.text_meets.quantified, text));
    if (!meeting_type(l.type, item, op == Operator::Eq || op == Operator::NotEq ? &MeetPlaces::equality
                                                                                : &MeetPlaces::ordering))
      return fail(PlanError::make(Msg::comparison_types, shown_type(l.type), text, shown_type(item)));
  }
  std::vector<Bound> args;
  if (!member && !not_member) {
    args.push_back(Bound{lit_utf8(text), DataType::utf8()});
    args.push_back(std::move(l));
    args.push_back(std::move(r));
    return scalar_call("__quorlane_quantified_array", std::move(args));
  }
  args.push_back(std::move(r));
  args.push_back(std::move(l));
  QL_BIND_TRY(has, scalar_call("array_has", std::move(args)));
  if (member) return has;
  return Bound{not_(has.expr), DataType::boolean()};
}

}  // namespace quorlane::planner::bind

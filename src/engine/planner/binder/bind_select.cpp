// The SELECT frame: its clauses bound in the order errors are reported, then the plan put
// together bottom up (FROM, WHERE, Aggregate, HAVING, Window, QUALIFY, Projection, DISTINCT,
// ORDER BY).
#include "engine/planner/binder/binder_impl.hpp"

namespace quorlane::planner::bind {

namespace {

// Clauses of other dialects that the validator's text passes take out before planning.
Result<void> refuse_unplanned(const gsp::Select& s) {
  const auto refuse = [](std::string_view what) { return fail(PlanError::make(Msg::unsupported_expression, what)); };
  if (s.top) return refuse("TOP");
  if (s.into) return refuse("SELECT INTO");
  if (!s.lateral_views.empty()) return refuse("LATERAL VIEW");
  if (s.prewhere) return refuse("PREWHERE");
  if (!s.cluster_by.empty() || !s.distribute_by.empty() || !s.sort_by.empty())
    return refuse("CLUSTER BY, DISTRIBUTE BY and SORT BY");
  if (s.connect_by) return refuse("CONNECT BY");
  if (!s.value_table_mode.empty()) return refuse("SELECT " + s.value_table_mode);
  return {};
}

}  // namespace

Result<PlanPtr> Binder::select(const gsp::Select& s, const gsp::Query* order_owner, const Scope* outer) {
  QL_BIND_CHECK(refuse_unplanned(s));
  // The ON conditions of this FROM see this SELECT's aliases where the dialect lets them; a
  // derived table in it sets its own.
  const auto* saved_aliases = from_aliases_;
  from_aliases_ = options_.aliases.join_on ? &s.projection : nullptr;
  auto from_res = from_clause(s.from, outer);
  from_aliases_ = saved_aliases;
  if (!from_res) return fail(std::move(from_res).error());
  FromBinding from = std::move(*from_res);
  SelectState st{s};
  st.from = from.plan;
  st.plan = std::move(from.plan);
  st.using_groups = std::move(from.using_groups);
  st.scope = Scope{&st.from->schema(), &st.using_groups, outer};
  // Names first, clause by clause: the first unknown name is the error reported.
  QL_BIND_CHECK(where_clause(st));
  QL_BIND_CHECK(select_list(st));
  QL_BIND_CHECK(distinct_on_clause(st));
  QL_BIND_CHECK(group_by_clause(st));
  QL_BIND_CHECK(having_clause(st));
  QL_BIND_CHECK(qualify_clause(st));
  if (order_owner && !order_owner->order_by.empty()) QL_BIND_CHECK(order_by_clause(st, order_owner->order_by));
  // Then the nodes above the filtered input.
  QL_BIND_CHECK(aggregate(st));
  QL_BIND_CHECK(having_filter(st));
  QL_BIND_CHECK(windows(st));
  QL_BIND_CHECK(qualify_filter(st));
  return finish_select(st);
}

Result<void> Binder::where_clause(SelectState& st) {
  if (!st.select.selection) return {};
  ExprEnv env{&st.scope, ExprContext::Where, nullptr, &st.select.named_windows};
  if (options_.aliases.where) env.unbound_aliases = &st.select.projection;
  QL_BIND_TRY(p, predicate(*st.select.selection, env));
  QL_BIND_TRY(plan, make_filter(st.plan, std::move(p.expr)));
  st.plan = std::move(plan);
  return {};
}

}  // namespace quorlane::planner::bind

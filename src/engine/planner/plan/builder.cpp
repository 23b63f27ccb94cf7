/*
 * Builds a plan node by node by wrapping the make_ functions in a chain. A static factory starts
 * the chain with a Result, and each later call goes through step, which replaces the plan held in
 * plan_ with a node built on top of it. The builder is changed in place and returned by reference,
 * so a chain works on one object.
 */
#include "engine/planner/plan/builder.hpp"

namespace quorlane::planner {

template <typename F>
PlanBuilder& PlanBuilder::step(F&& f) {
  // f runs before step returns, so the callers' lambdas may capture their parameters by reference
  // and move out of them. After an error f is not called at all.
  if (plan_) plan_ = f(*plan_);
  return *this;
}

// Wraps the plan as a success without looking at it; it must not be null, since schema()
// dereferences it.
PlanBuilder PlanBuilder::from(PlanPtr plan) { return PlanBuilder(Result<PlanPtr>(std::move(plan))); }
PlanBuilder PlanBuilder::from(Result<PlanPtr> plan) { return PlanBuilder(std::move(plan)); }

PlanBuilder PlanBuilder::scan(TableReference table_name, TableProviderPtr source) {
  return PlanBuilder(make_table_scan(std::move(table_name), std::move(source)));
}

PlanBuilder PlanBuilder::empty(bool produce_one_row) {
  return PlanBuilder(Result<PlanPtr>(make_empty_relation(produce_one_row)));
}

PlanBuilder PlanBuilder::values(std::vector<std::vector<ExprPtr>> rows) { return PlanBuilder(make_values(std::move(rows))); }

PlanBuilder& PlanBuilder::project(std::vector<ExprPtr> exprs) {
  return step([&](const PlanPtr& p) { return make_projection(p, std::move(exprs)); });
}

PlanBuilder& PlanBuilder::filter(ExprPtr predicate) {
  return step([&](const PlanPtr& p) { return make_filter(p, std::move(predicate)); });
}

PlanBuilder& PlanBuilder::join(const PlanBuilder& right, JoinType type, JoinKeys on, ExprPtr filter) {
  return step([&](const PlanPtr& p) -> Result<PlanPtr> {
    // An error on the left has already kept this lambda from running, so with both sides failed
    // the left one's error is reported. The right builder is only read and can be used again.
    if (!right.plan_) return right.plan_;
    return make_join(p, *right.plan_, type, std::move(on), std::move(filter));
  });
}

PlanBuilder& PlanBuilder::cross_join(const PlanBuilder& right) { return join(right, JoinType::Inner); }

PlanBuilder& PlanBuilder::aggregate(std::vector<ExprPtr> group_exprs, std::vector<ExprPtr> aggr_exprs) {
  return step([&](const PlanPtr& p) { return make_aggregate(p, std::move(group_exprs), std::move(aggr_exprs)); });
}

PlanBuilder& PlanBuilder::window(std::vector<ExprPtr> window_exprs) {
  return step([&](const PlanPtr& p) { return make_window(p, std::move(window_exprs)); });
}

PlanBuilder& PlanBuilder::sort(std::vector<SortExpr> exprs) {
  return step([&](const PlanPtr& p) { return make_sort(p, std::move(exprs)); });
}

PlanBuilder& PlanBuilder::limit(std::optional<std::int64_t> skip, std::optional<std::int64_t> fetch) {
  return step([&](const PlanPtr& p) { return make_limit_rows(p, skip, fetch); });
}

PlanBuilder& PlanBuilder::distinct() {
  return step([&](const PlanPtr& p) -> Result<PlanPtr> { return make_distinct(p); });
}

PlanBuilder& PlanBuilder::distinct_on(std::vector<ExprPtr> on_expr, std::vector<ExprPtr> select_expr,
                                      std::optional<std::vector<SortExpr>> sort_expr) {
  return step([&](const PlanPtr& p) {
    return make_distinct_on(p, std::move(on_expr), std::move(select_expr), std::move(sort_expr));
  });
}

PlanBuilder& PlanBuilder::union_all(const std::vector<PlanBuilder>& others) {
  return step([&](const PlanPtr& p) -> Result<PlanPtr> {
    // This plan comes first, then the others in their order: three others make a union of four
    // inputs. The first failed one among them ends the step with its error.
    std::vector<PlanPtr> inputs{p};
    for (const PlanBuilder& o : others) {
      if (!o.plan_) return o.plan_;
      inputs.push_back(*o.plan_);
    }
    return make_union(std::move(inputs));
  });
}

// One DISTINCT stands over the whole union, so duplicates within a single input go as well. If the
// union fails, distinct() does nothing.
PlanBuilder& PlanBuilder::union_distinct(const std::vector<PlanBuilder>& others) {
  return union_all(others).distinct();
}

PlanBuilder& PlanBuilder::alias(TableReference alias) {
  return step([&](const PlanPtr& p) { return make_subquery_alias(p, std::move(alias)); });
}

// The parameter hides the method of the same name, hence this->.
PlanBuilder& PlanBuilder::alias(std::string alias) { return this->alias(TableReference::bare(std::move(alias))); }

PlanBuilder& PlanBuilder::unnest(std::vector<Column> columns) {
  return step([&](const PlanPtr& p) { return make_unnest(p, std::move(columns)); });
}

}  // namespace quorlane::planner

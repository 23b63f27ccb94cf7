// A fluent way to put plans together, for the binder and for tests that need plans the binder
// would refuse. The first failing step keeps its error; later steps do nothing, and build()
// returns it.
//
//   auto plan = PlanBuilder::scan(TableReference::bare("t"), provider)
//                   .filter(binary(col("a"), Operator::Gt, lit_int64(1)))
//                   .project({col("a")})
//                   .build();
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner {

class PlanBuilder {
 public:
  static PlanBuilder from(PlanPtr plan);
  static PlanBuilder from(Result<PlanPtr> plan);
  static PlanBuilder scan(TableReference table_name, TableProviderPtr source);
  static PlanBuilder empty(bool produce_one_row = true);
  static PlanBuilder values(std::vector<std::vector<ExprPtr>> rows);

  PlanBuilder& project(std::vector<ExprPtr> exprs);
  PlanBuilder& filter(ExprPtr predicate);
  PlanBuilder& join(const PlanBuilder& right, JoinType type, JoinKeys on = {}, ExprPtr filter = nullptr);
  // An inner join with neither keys nor filter, as a comma or CROSS JOIN plans.
  PlanBuilder& cross_join(const PlanBuilder& right);
  PlanBuilder& aggregate(std::vector<ExprPtr> group_exprs, std::vector<ExprPtr> aggr_exprs);
  PlanBuilder& window(std::vector<ExprPtr> window_exprs);
  PlanBuilder& sort(std::vector<SortExpr> exprs);
  PlanBuilder& limit(std::optional<std::int64_t> skip, std::optional<std::int64_t> fetch);
  PlanBuilder& distinct();
  PlanBuilder& distinct_on(std::vector<ExprPtr> on_expr, std::vector<ExprPtr> select_expr,
                           std::optional<std::vector<SortExpr>> sort_expr = std::nullopt);
  // UNION ALL of this plan and the others (one n-ary node).
  PlanBuilder& union_all(const std::vector<PlanBuilder>& others);
  // UNION: DISTINCT over the UNION ALL.
  PlanBuilder& union_distinct(const std::vector<PlanBuilder>& others);
  PlanBuilder& alias(TableReference alias);
  PlanBuilder& alias(std::string alias);
  PlanBuilder& unnest(std::vector<Column> columns);

  // The plan so far, or the first error.
  const Result<PlanPtr>& build() const { return plan_; }
  // The output schema so far; none after an error.
  const PlanSchema* schema() const { return plan_ ? &(*plan_)->schema() : nullptr; }

 private:
  explicit PlanBuilder(Result<PlanPtr> plan) : plan_(std::move(plan)) {}
  template <typename F>
  PlanBuilder& step(F&& f);

  Result<PlanPtr> plan_;
};

}  // namespace quorlane::planner

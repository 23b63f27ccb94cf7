// An aggregate inside a subquery that reads columns of an outer query and none of its own
// query's belongs to that outer query: the engines count it over the outer rows, so the outer
// query aggregates, and no aggregate may stand in its WHERE, ON or GROUP BY. The planner counts
// it per row of the subquery; what reads a plan must know where such an aggregate stands.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/planner/types/error.hpp"

namespace quorlane::validate {

struct OuterAggregate {
  std::vector<planner::ExprPtr> columns;  // the outer query's columns it reads, each once
  // The outer query's clause holding the subquery: "WHERE", "JOIN conditions", "GROUP BY",
  // "HAVING", "ORDER BY" or "SELECT".
  std::string_view clause;
  bool grouped = false;  // the outer query groups or aggregates without it
  // The outer query's select items' own columns outside any aggregate, when it is not grouped.
  std::vector<planner::ExprPtr> ungrouped;
};

// Every such aggregate of the plan and of its subqueries, outermost query first.
std::vector<OuterAggregate> outer_aggregates(const planner::LogicalPlan& plan);

// Whether the dialect's engine takes such an aggregate as its outer query's wherever it stands,
// and so refuses it in that query's WHERE, ON and GROUP BY (where it refuses ungrouped columns,
// the outer query's columns beside it too).
bool outer_aggregates_of_outer_query(SqlDialect dialect);

// The refusal the dialect's engine gives the plan's first such aggregate, if any.
std::optional<planner::PlanError> refused_outer_aggregate(const planner::LogicalPlan& plan, SqlDialect dialect,
                                                          bool bare_columns_anywhere);

}  // namespace quorlane::validate

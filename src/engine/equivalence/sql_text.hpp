// Planned expressions and types as a SQL user reads them, for the texts of differences: 5 for
// Int64(5), 'open' for Utf8("open"), CAST(x AS DECIMAL(21, 2)), x IN (1, 2).
#pragma once

#include <string>

#include "engine/planner/plan/expr.hpp"

namespace quorlane::equivalence {

std::string sql_text(const planner::ExprPtr& e);
std::string sql_type(const planner::DataType& t);
// The tables a plan reads, as a FROM list: "orders, customers".
std::string from_list(const planner::LogicalPlan& plan);

}  // namespace quorlane::equivalence

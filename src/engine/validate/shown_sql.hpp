#pragma once
// How the SQL shown for a dialect's query spells the operators that dialect writes its own way.
#include <span>

#include "engine/planner/plan/sql_spelling.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::validate {

std::span<const planner::OperatorSpelling> shown_operators(SqlDialect dialect);

}  // namespace quorlane::validate

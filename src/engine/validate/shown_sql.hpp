#pragma once
// How the SQL shown for a dialect's query spells what that dialect writes its own way.
#include "engine/planner/plan/sql_spelling.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::validate {

planner::SqlSpellings shown_spellings(SqlDialect dialect);

}  // namespace quorlane::validate

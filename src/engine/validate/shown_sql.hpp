#pragma once
// How the SQL shown for a dialect's query spells what that dialect writes its own way, and how
// its errors name types.
#include <span>

#include "engine/planner/plan/sql_spelling.hpp"
#include "engine/planner/types/shown_type.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::validate {

planner::SqlSpellings shown_spellings(SqlDialect dialect);
// How the dialect's own messages name each type; a kind without a row has its SQL name.
std::span<const planner::TypeSpelling> shown_types(SqlDialect dialect);

}  // namespace quorlane::validate

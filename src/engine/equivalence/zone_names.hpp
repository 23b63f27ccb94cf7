// Zone names a query reads at that no engine knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

// The first zone, written as a quoted text, that a value is read at (x AT TIME ZONE 'Mars/Olympus')
// and that names no zone: an empty name, an Area/Location name the time zone database lacks, or,
// where the dialect's engine is known to refuse them, a name without an area that is neither the
// database's, nor one of that engine's abbreviations, nor an offset it reads. Elsewhere a name
// without an area is left alone (a dialect's own zone names).
std::optional<std::string> unknown_time_zone(const planner::LogicalPlan& plan, SqlDialect dialect);

// One spelling for the zone names that read alike on every engine: the time zone database's
// names in its own letter case, and 'UTC' for each name of the zone never off UTC ('Etc/UTC',
// 'GMT', 'Zulu'); and, where the dialect's engine reads a fixed offset from UTC in a name ('UTC+5',
// '+05:30'), that offset's one name, in that engine's direction of the sign. Empty for a name of
// another kind, left as written.
std::optional<std::string> zone_spelling(std::string_view zone, SqlDialect dialect);

}  // namespace quorlane::equivalence

// Zone names a query reads at that no engine knows.
#pragma once

#include <optional>
#include <string>

#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

// The first zone, written as a quoted text, that a value is read at (x AT TIME ZONE 'Mars/Olympus')
// and that names no zone: an empty name, or an Area/Location name the time zone database lacks.
// Names of other shapes (abbreviations, offsets, a dialect's own zone names) are left alone.
std::optional<std::string> unknown_time_zone(const planner::LogicalPlan& plan);

}  // namespace quorlane::equivalence

// The planner's own function library (builtins.def): built once per process and shared,
// read-only, by every session.
#pragma once

#include <vector>

#include "engine/planner/plan/function.hpp"

namespace quorlane::planner {

const std::vector<ScalarUdfPtr>& builtin_scalar_functions();
const std::vector<AggregateUdfPtr>& builtin_aggregate_functions();
const std::vector<WindowUdfPtr>& builtin_window_functions();

// The built-in lower and upper, for code that builds calls without a session.
const ScalarUdfPtr& builtin_lower();
const ScalarUdfPtr& builtin_upper();

}  // namespace quorlane::planner

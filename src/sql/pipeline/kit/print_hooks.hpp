// Developer hooks that print a statement's compact debug text to stderr before or after a named
// pass or schedule step. QUORLANE_PRINT_BEFORE and QUORLANE_PRINT_AFTER hold a comma-separated
// list of names ("eliminate-qualify,cross-dialect-rewrite") or "all"; they are read once, on
// first use, so that a run without them pays one test of a static flag per pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/print_points.hpp"
#include "sql/ast/ast.hpp"

namespace vernatic::pipeline {

// One side of the hooks: the names to print at, or every name.
using PrintPoints = quorlane::base::PrintPoints;

struct PrintHooks {
  PrintPoints before;
  PrintPoints after;
};

// The hooks of the process, from the environment; a name that is no pass and no step is
// reported on stderr once.
const PrintHooks& print_hooks();

inline bool print_hooks_active() {
  static const bool active = !print_hooks().before.empty() || !print_hooks().after.empty();
  return active;
}

// The test of the names the hooks answer to, which the schedule sets (is_print_point, schedule.hpp);
// a name the test does not know is reported on stderr. Without it every name is taken as known.
void set_print_point_test(bool (*known)(std::string_view name));

// Each prints only when the hooks select `name`.
void print_before(std::string_view name, const Expression& statement);
void print_after(std::string_view name, const Expression& statement);
void print_after(std::string_view name, std::string_view text);

}  // namespace vernatic::pipeline

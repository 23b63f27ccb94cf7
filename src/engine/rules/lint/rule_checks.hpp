// The check of every lint rule, declared from the rule table.
#pragma once

#include "engine/rules/lint/input.hpp"

namespace quorlane::rules::lint {

#define QL_LINT_RULE(code, name, severity, needs, check) void check_##check(const LintInput& in, Report& out);
#include "engine/rules/lint/rules.def"
#undef QL_LINT_RULE

}  // namespace quorlane::rules::lint

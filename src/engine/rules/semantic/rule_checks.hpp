// The function of every semantic rule, declared from the rule table.
#pragma once

#include "engine/rules/semantic/helpers.hpp"

namespace quorlane::rules::semantic {

#define QL_SEMANTIC_RULE(id, severity, confidence, needs) void run_##id(const Context& cx, Findings& out);
#include "engine/rules/semantic/semantic_rules.def"
#undef QL_SEMANTIC_RULE

}  // namespace quorlane::rules::semantic

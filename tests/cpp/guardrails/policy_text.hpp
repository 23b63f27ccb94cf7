// A policy from its JSON text, for tables of cases; a text that does not read fails the test.
#pragma once

#include <stdexcept>
#include <string_view>

#include "engine/guardrails/policy.hpp"

namespace quorlane::guardrails {

inline PolicyConfig policy(std::string_view json) {
  auto p = PolicyConfig::from_json(json);
  if (!p) throw std::runtime_error(p.error());
  return *p;
}

}  // namespace quorlane::guardrails

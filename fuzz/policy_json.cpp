// The policy reader on arbitrary bytes: it gives a policy or one positioned message, never
// crashes, and a policy it read reads the same again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/guardrails/policy.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_policy_json(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = quorlane::guardrails::PolicyConfig::from_json(text);
  const auto again = quorlane::guardrails::PolicyConfig::from_json(text);
  if (first.has_value() != again.has_value()) property_failed("the reader is not deterministic");
  if (!first) {
    if (first.error().find(" at line ") == std::string::npos) property_failed("a message without its position");
    if (!python_text(first.error())) property_failed("a message that is not UTF-8");
  }
  return 0;
}

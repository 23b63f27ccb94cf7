/*
 * Maps each category and severity to its written name by position, so both tables must follow the
 * order of their enums.
 */
#include "engine/guardrails/records.hpp"

#include <array>

namespace quorlane::guardrails {

std::string_view category_name(PolicyCategory c) {
  static constexpr std::array<std::string_view, 5> kNames = {"cost_control", "data_protection", "query_patterns",
                                                             "tag_rules", "custom"};
  // A value past the table, such as 5, throws std::out_of_range.
  return kNames.at(static_cast<std::size_t>(c));
}

std::string_view severity_name(PolicySeverity s) {
  static constexpr std::array<std::string_view, 3> kNames = {"error", "warning", "info"};
  return kNames.at(static_cast<std::size_t>(s));
}

}  // namespace quorlane::guardrails

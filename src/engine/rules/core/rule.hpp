// The frame every rule family is built on. A family is one .def file with a row per rule: its
// code (for the families that number their rules), its name, its severity, what its check reads
// and the check itself. The rows expand into one fixed table of stateless rules in row order; a
// rule is found by its code or its name and runs alone or with the rest of its table, reporting
// what it finds into a Diagnostics sink.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorlane::rules {

enum class Severity : std::uint8_t { Error, Warning, Info };

constexpr std::string_view severity_name(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  return "info";
}

// One row of a family's table. `Needs` is the family's own enumeration of what a check reads.
template <class Needs, class Check>
struct Rule {
  std::string_view code;  // empty in families that do not number their rules
  std::string_view name;
  Severity severity;
  Needs needs;
  Check check;
};

template <class R>
const R* find_by_code(std::span<const R> table, std::string_view code) {
  for (const R& r : table)
    if (r.code == code) return &r;
  return nullptr;
}

template <class R>
const R* find_by_name(std::span<const R> table, std::string_view name) {
  for (const R& r : table)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace quorlane::rules

#include "engine/guardrails/names.hpp"

#include "base/unicode.hpp"

namespace quorlane::guardrails {

bool same_name(std::string_view a, std::string_view b) {
  return a == b || base::to_lower_full(a) == base::to_lower_full(b);
}

bool names_table(std::string_view entry, std::string_view table) {
  while (true) {
    const std::size_t e = entry.rfind('.'), t = table.rfind('.');
    const std::string_view ep = e == std::string_view::npos ? entry : entry.substr(e + 1);
    const std::string_view tp = t == std::string_view::npos ? table : table.substr(t + 1);
    if (!same_name(ep, tp)) return false;
    if (e == std::string_view::npos || t == std::string_view::npos) return true;
    entry = entry.substr(0, e);
    table = table.substr(0, t);
  }
}

bool same_statement_kind(std::string_view entry, std::string_view kind) { return base::to_upper_full(entry) == kind; }

}  // namespace quorlane::guardrails

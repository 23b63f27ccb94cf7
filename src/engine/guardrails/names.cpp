#include "engine/guardrails/names.hpp"

#include <algorithm>

#include "base/unicode.hpp"
#include "engine/front/names.hpp"

namespace quorlane::guardrails {

bool same_name(std::string_view a, std::string_view b) {
  return a == b || base::to_lower_full(a) == base::to_lower_full(b);
}

bool names_table(std::string_view entry, std::string_view table) {
  // Parts are read as names are written, so a quoted part ("Orders", "a.b") is one part without
  // its quotes: compared as raw text, a quoted entry named no table at all.
  const auto e = front::name_parts(entry), t = front::name_parts(table);
  for (std::size_t i = 1; i <= std::min(e.size(), t.size()); ++i)
    if (!same_name(e[e.size() - i].value, t[t.size() - i].value)) return false;
  return !e.empty() && !t.empty();
}

bool same_statement_kind(std::string_view entry, std::string_view kind) { return base::to_upper_full(entry) == kind; }

}  // namespace quorlane::guardrails

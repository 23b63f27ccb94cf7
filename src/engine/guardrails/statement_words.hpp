// Statement text as the guardrails compare words of it.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.hpp"

namespace quorlane::guardrails {

inline bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Lower case, each run of blanks one space.
inline std::string words(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (!space(c)) out += base::ascii_lower(c);
    else if (!out.empty() && out.back() != ' ') out += ' ';
  return out;
}

}  // namespace quorlane::guardrails

// Text helpers the comparison keys share.
#pragma once

#include <string>
#include <string_view>

namespace quorlane::equivalence::key_text {

// render(item) of each item, with `sep` between them.
template <class Items, class Render>
std::string joined(const Items& items, std::string_view sep, Render render) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += sep;
    first = false;
    out += render(item);
  }
  return out;
}

}  // namespace quorlane::equivalence::key_text

// A text written between quotes so that it reads back as itself.
#pragma once

#include <string>
#include <string_view>

namespace vernatic {

// `text` between `quote`s, each quote inside doubled: undoubled, a quote inside would end the
// name or string there and let the rest read as SQL.
inline std::string quoted_text(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

}  // namespace vernatic

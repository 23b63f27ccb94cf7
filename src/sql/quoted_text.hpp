// A text written between quotes so that it reads back as itself.
#pragma once

#include <string>
#include <string_view>

namespace vernatic {

// `text` between its quotes, each closing quote inside doubled: undoubled, a quote inside would
// end the name or string there and let the rest read as SQL. Where the two differ ([name]), only
// the closing one is doubled.
inline std::string quoted_text(std::string_view text, char open, char close) {
  std::string out(1, open);
  for (char c : text) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return out;
}
inline std::string quoted_text(std::string_view text, char quote) { return quoted_text(text, quote, quote); }

}  // namespace vernatic

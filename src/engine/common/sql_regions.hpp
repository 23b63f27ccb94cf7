// The regions of a text that a plain scan must not read as code: string literals and comments.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorlane::common {

// Calls region(from, to) for each string literal ('...', a doubled quote stays inside) and
// comment (-- to the end of the line, /* */ unnested) of text, in order, as byte ranges; one that
// never closes runs to the end. No dialect's other quoting is known here.
template <class Region>
void for_each_literal_or_comment(std::string_view text, Region&& region) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t end = i;
    if (text[i] == '\'') {
      end = i + 1;
      while (end < n) {
        if (text[end] != '\'') {
          ++end;
        } else if (end + 1 < n && text[end + 1] == '\'') {
          end += 2;
        } else {
          ++end;
          break;
        }
      }
    } else if (text.compare(i, 2, "--") == 0) {
      end = text.find('\n', i);
      if (end == std::string_view::npos) end = n;
    } else if (text.compare(i, 2, "/*") == 0) {
      end = text.find("*/", i + 2);
      end = end == std::string_view::npos ? n : end + 2;
    } else {
      ++i;
      continue;
    }
    region(i, end);
    i = end;
  }
}

}  // namespace quorlane::common

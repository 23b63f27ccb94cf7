// Lists of words written as one comma-joined text, as the dialect tables keep them.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorlane {

// Whether `word` is one of the comma-separated words of `list` (compared byte for byte).
inline bool in_word_list(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == word) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace quorlane

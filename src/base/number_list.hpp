// The numbers of a type's arguments, as in VARCHAR(10) or DECIMAL(10, 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorlane::base {

// `text` read as decimal numbers separated by commas, blanks allowed around each; false for any
// other shape (an empty text, an empty item, a sign, a word). A number keeps at most 18 digits.
inline bool read_number_list(std::string_view text, std::vector<std::uint64_t>& out) {
  out.clear();
  while (true) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::uint64_t v = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 18)
      v = v * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
    if (digits == 0) return false;
    out.push_back(v);
    text.remove_prefix(digits);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return true;
    if (text.front() != ',') return false;
    text.remove_prefix(1);
  }
}

}  // namespace quorlane::base

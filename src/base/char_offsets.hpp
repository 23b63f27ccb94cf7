// The byte offset of each character of a text, for the readers that index a decoded text by
// character and slice its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"

namespace quorlane::base {

// About one byte per character instead of eight: the full offset of every 64th character, and
// for each character how far past one byte per character it lies from there (at most 3 x 63,
// since no character takes more than four bytes). Built in order: one offset per character and
// one for the end.
class CharOffsets {
 public:
  static constexpr std::size_t kBlock = 64;

  void reserve(std::size_t n) {
    extra_.reserve(n);
    base_.reserve(n / kBlock + 1);
  }
  // The offset of the next character (or of the end); offsets never decrease.
  void push_back(std::size_t byte) {
    const std::size_t i = extra_.size();
    if (i % kBlock == 0) base_.push_back(byte);
    extra_.push_back(static_cast<std::uint8_t>(byte - base_.back() - i % kBlock));
  }
  std::size_t operator[](std::size_t i) const {
    return static_cast<std::size_t>(base_[i / kBlock]) + i % kBlock + extra_[i];
  }
  std::size_t size() const { return extra_.size(); }
  bool empty() const { return extra_.empty(); }

 private:
  std::vector<std::uint64_t> base_;
  std::vector<std::uint8_t> extra_;
};

// The offsets of the characters decode_utf8 reads in s, and of its end.
inline CharOffsets char_offsets(std::string_view s, Utf8Rules rules = Utf8Rules::Strict) {
  CharOffsets out;
  out.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    out.push_back(i);
    (void)decode_utf8(s, i, rules);
  }
  out.push_back(s.size());
  return out;
}

}  // namespace quorlane::base

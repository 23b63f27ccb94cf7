// Where a token lies in the input, in characters (not bytes); line and column are
// those of the position just past the token. Four 32-bit fields keep tokens and nodes small;
// the tokenizer refuses texts too long for them.
#pragma once

#include <cstdint>

namespace vernatic {

struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const Span&) const = default;
};

// The longest text, in characters, whose positions, lines and columns all fit a Span.
inline constexpr std::uint64_t kMaxSpanChars = 0xFFFFFFFEull;

}  // namespace vernatic

// Where a token lies in the input, in characters (not bytes); line and column are
// those of the position just past the token.
#pragma once

#include <cstdint>

namespace vernatic {

struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool operator==(const Span&) const = default;
};

}  // namespace vernatic

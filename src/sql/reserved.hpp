// Reserved words per dialect: names the generator must quote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "sql/dialect_type.hpp"

namespace vernatic {

struct StringViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using ReservedWordSet = std::unordered_set<std::string, StringViewHash, std::equal_to<>>;

// The dialect's set of lower-case reserved words, or null when nothing is reserved for it.
const ReservedWordSet* reserved_words(std::optional<DialectType> dialect);

// True when name, with A to Z lower-cased, is reserved for the dialect. Names longer than
// 128 bytes are never reserved.
bool is_reserved_word(std::optional<DialectType> dialect, std::string_view name);

}  // namespace vernatic

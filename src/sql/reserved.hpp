// Reserved words per dialect: names the generator must quote.
#pragma once

#include <cstdint>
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

// The words, and which lengths occur after each first byte: most names asked about are no
// reserved word, and the lengths turn nearly all of them away without hashing them.
class ReservedWordSet {
 public:
  void add(std::string_view lower) {
    words_.emplace(lower);
    if (!lower.empty()) lengths_[static_cast<unsigned char>(lower[0])] |= length_bit(lower.size());
  }
  // The lengths stay marked: they only ever let a name through to the lookup.
  void remove(std::string_view lower) { words_.erase(std::string(lower)); }
  bool contains(std::string_view lower) const {
    if (!lower.empty() && !may_hold(static_cast<unsigned char>(lower[0]), lower.size())) return false;
    return words_.find(lower) != words_.end();
  }
  // False when no word of n bytes starts with the lower-case byte `first`: callers test this
  // before folding a whole name.
  bool may_hold(unsigned char first, std::size_t n) const { return (lengths_[first] & length_bit(n)) != 0; }
  std::size_t size() const { return words_.size(); }

 private:
  static std::uint32_t length_bit(std::size_t n) { return std::uint32_t{1} << (n < 31 ? n : 31); }
  std::unordered_set<std::string, StringViewHash, std::equal_to<>> words_;
  std::uint32_t lengths_[256] = {};
};

// The dialect's set of lower-case reserved words, or null when nothing is reserved for it.
const ReservedWordSet* reserved_words(std::optional<DialectType> dialect);

// True when name, with A to Z lower-cased, is reserved for the dialect. Names longer than
// 128 bytes are never reserved.
bool is_reserved_word(std::optional<DialectType> dialect, std::string_view name);

}  // namespace vernatic

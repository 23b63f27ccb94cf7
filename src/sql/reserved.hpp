// Reserved words per dialect: names the generator must quote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sql/dialect_type.hpp"

namespace vernatic {

struct StringViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The words, and which lengths occur after each first byte: most names asked about are no
// reserved word, and the lengths turn nearly all of them away without looking further. The
// rest are found in an open-addressed table keyed on a few bytes, compared with A to Z folded,
// so that a name is neither copied nor hashed whole.
class ReservedWordSet {
 public:
  void add(std::string_view lower) {
    if (!words_.emplace(lower).second) return;
    if (!lower.empty()) lengths_[static_cast<unsigned char>(lower[0])] |= length_bit(lower.size());
    if (words_.size() * 2 > slots_.size()) {
      rebuild();
    } else {
      place(std::string(lower));
    }
  }
  // The lengths stay marked: they only ever let a name through to the lookup.
  void remove(std::string_view lower) {
    if (words_.erase(std::string(lower)) != 0) rebuild();
  }
  bool contains(std::string_view lower) const { return contains_folded(lower); }
  // True when name, with A to Z lower-cased, is one of the words.
  bool contains_folded(std::string_view name) const {
    const std::size_t n = name.size();
    if (n == 0 || !may_hold(static_cast<unsigned char>(fold(name[0])), n)) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(name) & mask;; i = (i + 1) & mask) {
      const std::string& w = slots_[i];
      if (w.empty()) return false;
      if (w.size() == n && equal_folded(w, name)) return true;
    }
  }
  // False when no word of n bytes starts with the lower-case byte `first`: callers test this
  // before folding a whole name.
  bool may_hold(unsigned char first, std::size_t n) const { return (lengths_[first] & length_bit(n)) != 0; }
  std::size_t size() const { return words_.size(); }

 private:
  static constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
  static bool equal_folded(std::string_view lower, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
      if (fold(name[i]) != lower[i]) return false;
    return true;
  }
  // Of the first, middle and last bytes and the length: enough to spread the word lists.
  static std::size_t slot_of(std::string_view name) {
    const std::size_t n = name.size();
    std::uint32_t h = static_cast<unsigned char>(fold(name[0]));
    h = h * 31 + static_cast<unsigned char>(fold(name[n / 2]));
    h = h * 31 + static_cast<unsigned char>(fold(name[n - 1]));
    h = h * 31 + static_cast<std::uint32_t>(n);
    return (h * 0x9E3779B1u) >> 16;
  }
  void place(std::string w) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(w) & mask;
    while (!slots_[i].empty()) i = (i + 1) & mask;
    slots_[i] = std::move(w);
  }
  void rebuild() {
    std::size_t cap = 16;
    while (cap < words_.size() * 2) cap *= 2;
    slots_.assign(cap, std::string());
    for (const std::string& w : words_)
      if (!w.empty()) place(w);
  }
  static std::uint32_t length_bit(std::size_t n) { return std::uint32_t{1} << (n < 31 ? n : 31); }
  std::unordered_set<std::string, StringViewHash, std::equal_to<>> words_;
  std::vector<std::string> slots_ = std::vector<std::string>(16);
  std::uint32_t lengths_[256] = {};
};

// The dialect's set of lower-case reserved words, or null when nothing is reserved for it.
const ReservedWordSet* reserved_words(std::optional<DialectType> dialect);

// True when name, with A to Z lower-cased, is reserved for the dialect. Names longer than
// 128 bytes are never reserved.
bool is_reserved_word(std::optional<DialectType> dialect, std::string_view name);

// True when name, with A to Z lower-cased, is a word some dialect's reader takes as the start of
// a statement when it comes first.
bool opens_statement(std::string_view name);

}  // namespace vernatic

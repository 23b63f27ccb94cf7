// Tokenizer settings: the tables and switches that decide how one dialect's text is cut.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/tokens/token.hpp"

namespace vernatic {

// Upper-case word to token kind. Lookups fold the probe's ASCII letters to upper case while
// hashing, so the tokenizer never copies a word to find its kind.
class KeywordMap {
 public:
  struct Entry {
    std::string word;
    TokenType type;
    std::uint32_t hash;
  };

  KeywordMap() = default;
  explicit KeywordMap(std::size_t capacity) { entries_.reserve(capacity); rehash(capacity); }

  // Adding a word that is present replaces its kind.
  void insert(std::string_view word, TokenType type);
  bool erase(std::string_view word);
  // Exact, case-sensitive lookup.
  std::optional<TokenType> find(std::string_view word) const { return lookup(word, false); }
  // Lookup of a word as written: its ASCII letters are upper-cased first.
  std::optional<TokenType> find_folded(std::string_view word) const { return lookup(word, true); }
  bool contains(std::string_view word) const { return find(word).has_value(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Entries in insertion order.
  const std::vector<Entry>& entries() const { return entries_; }

  static std::uint32_t hash_folded(std::string_view word);

 private:
  std::optional<TokenType> lookup(std::string_view word, bool fold) const;
  void rehash(std::size_t min_entries);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 is empty
  std::size_t max_len_ = 0;
};

// Character to token kind, with a flat table for ASCII.
class CharTokenMap {
 public:
  CharTokenMap() { ascii_.fill(kNone); }
  void insert(char32_t ch, TokenType type);
  bool erase(char32_t ch);
  std::optional<TokenType> find(char32_t ch) const {
    if (ch < 128) {
      auto v = ascii_[ch];
      return v == kNone ? std::nullopt : std::optional<TokenType>(static_cast<TokenType>(v));
    }
    for (const auto& [c, t] : other_)
      if (c == ch) return t;
    return std::nullopt;
  }
  bool contains(char32_t ch) const { return find(ch).has_value(); }
  std::size_t size() const { return count_; }
  // Raw ASCII table for the scanner: kNone where no entry.
  const std::array<std::uint16_t, 128>& ascii_table() const { return ascii_; }
  static constexpr std::uint16_t kNone = 0xFFFF;

 private:
  std::array<std::uint16_t, 128> ascii_{};
  std::vector<std::pair<char32_t, TokenType>> other_;
  std::size_t count_ = 0;
};

struct TokenizerConfig {
  std::vector<char32_t> escape_chars;
  std::vector<char32_t> escape_drop_chars;
  KeywordMap keywords;
  CharTokenMap single_char_tokens;
  std::unordered_map<std::string, std::string> quotes;
  std::unordered_map<char32_t, char32_t> identifiers;
  std::unordered_map<std::string, std::optional<std::string>> comments;
  std::unordered_map<std::string, std::string> number_suffixes;
  bool nest_block_comments = true;
  bool b_prefix_bytes = false;
  bool digit_led_names = false;
  bool hex_literals = false;
  bool hex_literals_are_numbers = false;
  bool raw_quote_escape = true;
  bool hash_comments = false;
  bool dollar_variables = false;
  bool format_raw_data = false;
  bool underscore_digit_separators = false;

  // The generic settings: fresh copies of the once-built default tables.
  TokenizerConfig();
  static TokenizerConfig default_config() { return TokenizerConfig(); }
};

// The once-built default tables, shared read-only by every config built from them.
const KeywordMap& default_keywords();
const CharTokenMap& default_single_char_tokens();

}  // namespace vernatic

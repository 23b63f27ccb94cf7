// Tokenizer settings: the tables and switches that decide how one dialect's text is cut.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/tokens/token.hpp"

namespace vernatic {

namespace keyword_detail {

// The n <= 8 bytes at p, zero-padded, without a call to a variable-length copy.
inline std::uint64_t load(const char* p, std::size_t n) {
  if (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return static_cast<std::uint64_t>(lo) | (static_cast<std::uint64_t>(hi) << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  const auto b = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
  return b(0) | (b(n / 2) << (8 * (n / 2))) | (b(n - 1) << (8 * (n - 1)));
}

// Upper-cases the ASCII letters of eight packed bytes at once; other bytes are kept.
inline std::uint64_t fold_upper8(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
  const std::uint64_t low7 = w & ~high;
  const std::uint64_t ge_a = low7 + ones * (0x80 - 'a');
  const std::uint64_t gt_z = low7 + ones * (0x80 - 'z' - 1);
  const std::uint64_t lower = ge_a & ~gt_z & ~w & high;
  return w - (lower >> 2);
}

inline unsigned char fold_upper(unsigned char b) {
  return static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
}

}  // namespace keyword_detail

// Upper-case word to token kind. Lookups fold the probe's ASCII letters to upper case while
// hashing, so the tokenizer never copies a word to find its kind.
class KeywordMap {
 public:
  struct Entry {
    std::string word;
    TokenType type;
    std::uint32_t hash;
    std::uint64_t head, tail;  // first and last eight bytes as written
  };

  KeywordMap() = default;
  explicit KeywordMap(std::size_t capacity) { entries_.reserve(capacity); rehash(capacity); }

  // Adding a word that is present replaces its kind.
  void insert(std::string_view word, TokenType type);
  bool erase(std::string_view word);
  // Exact, case-sensitive lookup.
  std::optional<TokenType> find(std::string_view word) const { return wrap(lookup(word, false)); }
  // Lookup of a word as written: its ASCII letters are upper-cased first.
  std::optional<TokenType> find_folded(std::string_view word) const { return wrap(lookup(word, true)); }
  // The same, with a kind for a miss (cheaper for the tokenizer than an optional).
  TokenType find_folded_or(std::string_view word, TokenType miss) const {
    const std::uint32_t v = lookup(word, true);
    return v == kMiss ? miss : static_cast<TokenType>(v);
  }
  // The same again, for a word inside a larger text of which readable bytes from the word's
  // start may be read: short words are then loaded whole instead of byte by byte.
  __attribute__((always_inline)) TokenType find_folded_or(std::string_view word, TokenType miss,
                                                          std::size_t readable) const {
    if (word.size() > 8 || readable < 8) return find_folded_or(word, miss);
    if (!may_contain(word)) return miss;
    std::uint64_t w;
    std::memcpy(&w, word.data(), 8);
    const std::uint64_t head = keyword_detail::fold_upper8(w & (~std::uint64_t{0} >> (64 - 8 * word.size())));
    const std::uint32_t v = probe_folded(word, head, 0);
    return v == kMiss ? miss : static_cast<TokenType>(v);
  }
  bool contains(std::string_view word) const { return find(word).has_value(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Entries in insertion order.
  const std::vector<Entry>& entries() const { return entries_; }

  // The ASCII-upper-cased first and last eight bytes of a word (zero-padded when shorter);
  // together they cover every byte of a word of up to 16 bytes.
  static void fold_words(std::string_view word, std::uint64_t& head, std::uint64_t& tail) {
    using namespace keyword_detail;
    const std::size_t n = word.size();
    if (n <= 8) {
      head = fold_upper8(load(word.data(), n));
      tail = 0;
    } else {
      head = fold_upper8(load(word.data(), 8));
      tail = fold_upper8(load(word.data() + n - 8, 8));
    }
  }
  static std::uint32_t hash_folded(std::string_view word) {
    std::uint64_t head, tail;
    fold_words(word, head, tail);
    return hash_words(head, tail, word.size());
  }

 private:
  static std::uint32_t hash_words(std::uint64_t head, std::uint64_t tail, std::size_t len) {
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (len * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

  static constexpr std::uint32_t kMiss = 0xFFFFFFFFu;
  static std::optional<TokenType> wrap(std::uint32_t v) {
    return v == kMiss ? std::nullopt : std::optional<TokenType>(static_cast<TokenType>(v));
  }

  // Which (length, folded first byte) pairs some key has: most names that are not keywords
  // are turned away here without hashing.
  static std::size_t filter_bit(std::string_view word) {
    return static_cast<std::size_t>(keyword_detail::fold_upper(static_cast<unsigned char>(word[0])) & 63u);
  }
  bool may_contain(std::string_view word) const {
    const std::size_t n = word.size();
    if (n == 0) return !slots_.empty();
    return n >= filter_.size() || ((filter_[n] >> filter_bit(word)) & 1u) != 0;
  }

  // Words of up to eight bytes, folded and zero-padded in head.
  __attribute__((always_inline)) std::uint32_t probe_folded(std::string_view word, std::uint64_t head,
                                                            std::uint64_t tail) const {
    const std::uint32_t h = hash_words(head, tail, word.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
      const std::uint32_t idx = slots_[s];
      if (idx == 0) return kMiss;
      const Entry& e = entries_[idx - 1];
      if (e.hash == h && e.head == head && e.tail == tail && e.word.size() == word.size())
        return static_cast<std::uint32_t>(e.type);
    }
  }

  std::uint32_t lookup(std::string_view word, bool fold) const {
    if (word.size() > max_len_ || !may_contain(word)) return kMiss;
    std::uint64_t head, tail;
    fold_words(word, head, tail);
    const std::uint32_t h = hash_words(head, tail, word.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
      const std::uint32_t idx = slots_[s];
      if (idx == 0) return kMiss;
      const Entry& e = entries_[idx - 1];
      if (e.hash != h || e.word.size() != word.size()) continue;
      if (fold ? matches_folded(e, word, head, tail) : e.word == word) return static_cast<std::uint32_t>(e.type);
    }
  }

  static bool matches_folded(const Entry& e, std::string_view word, std::uint64_t head, std::uint64_t tail) {
    if (word.size() <= 16) return e.head == head && e.tail == tail;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (keyword_detail::fold_upper(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(e.word[i]))
        return false;
    return true;
  }
  void rehash(std::size_t min_entries);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 is empty
  std::array<std::uint64_t, 32> filter_{};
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

// Lets the small text-keyed maps be asked with a string_view or a literal, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

struct TokenizerConfig {
  std::vector<char32_t> escape_chars;
  std::vector<char32_t> escape_drop_chars;
  KeywordMap keywords;
  CharTokenMap single_char_tokens;
  TextMap<std::string> quotes;
  std::unordered_map<char32_t, char32_t> identifiers;
  TextMap<std::optional<std::string>> comments;
  TextMap<std::string> number_suffixes;
  bool nest_block_comments = true;
  bool b_prefix_bytes = false;
  bool digit_led_names = false;
  bool hex_literals = false;
  bool hex_literals_are_numbers = false;
  // `0x` with no digit after it is the empty binary string (T-SQL), not 0 followed by a name.
  bool empty_hex_literals = false;
  bool raw_quote_escape = true;
  bool hash_comments = false;
  // `#` starts a line comment, as with hash_comments, while `//` keeps its ordinary meaning.
  bool hash_line_comments = false;
  // A line that starts with `\` is a client command (psql's `\restrict`, `\connect` ...) and
  // reads as a line comment: dumps carry them around their SQL.
  bool client_commands = false;
  // `/*!` opens a comment whose text, after an optional five- or six-digit version, is read as
  // SQL up to its `*/`: the engine runs it.
  bool executable_comments = false;
  // `/*M!` opens such a comment too (the executable comments of MariaDB).
  bool mariadb_executable_comments = false;
  // The release (MMmmpp) a comment's version is compared with: one above it is a comment; 0: all
  // run. An unmarked comment of a version from `foreign_comment_from` to `foreign_comment_to`
  // (another server's releases) is a comment whatever the release; 0: none.
  std::uint32_t executable_comment_version = 0;
  std::uint32_t foreign_comment_from = 0, foreign_comment_to = 0;
  // A block comment left open runs to the end of the input; otherwise it fails, as the engines
  // that reject it do.
  bool unclosed_block_comments = false;
  // A carriage return ends a line comment as a line feed does; otherwise the comment runs over
  // it and swallows what follows on that line.
  bool cr_ends_line_comments = false;
  // `--` starts a comment only before a blank, a control character or the end of the input;
  // otherwise it is two minus signs (5 --1 is 5 - -1).
  bool dash_comments_need_blank = false;
  // A backslash before % or _ stays in the string, so that LIKE still sees an escaped wildcard.
  bool backslash_keeps_wildcards = false;
  // Backslash escapes hold only in the table and schema DDL statements (and DESCRIBE); in
  // queries a backslash is an ordinary character. Matches a writer that escapes only there.
  bool backslash_escapes_ddl_only = false;
  bool dollar_variables = false;
  bool format_raw_data = false;
  bool underscore_digit_separators = false;
  // `//` is the integer division operator (read as the DIV token), not a comment.
  bool double_slash_int_div = false;
  // ~~, ~~*, ~*, !~ and their kin are match operators; where not, each ~ is a prefix of its own
  // (~~x is ~(~x)).
  bool tilde_match_operators = true;
  // A line holding only GO [count] [-- comment] is the client's batch end: it reads as a ';'.
  bool go_batches = false;

  // The generic settings: fresh copies of the once-built default tables.
  TokenizerConfig();
  static TokenizerConfig default_config() { return TokenizerConfig(); }
};

// The once-built default tables, shared read-only by every config built from them.
const KeywordMap& default_keywords();
const CharTokenMap& default_single_char_tokens();

}  // namespace vernatic

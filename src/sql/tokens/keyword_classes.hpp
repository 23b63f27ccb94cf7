// Fixed classes of token kinds that the parser consults: keywords that may stand as names,
// clause words that may not be aliases, functions without parentheses and data-type words.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sql/tokens/token.hpp"

namespace vernatic::parser {

// A set of token kinds as a bit field: membership is one bit test.
class TokenSet {
 public:
  constexpr TokenSet(std::initializer_list<TokenType> types) {
    for (TokenType t : types) {
      const auto v = static_cast<std::size_t>(t);
      bits_[v / 64] |= std::uint64_t{1} << (v % 64);
    }
  }
  constexpr bool contains(TokenType t) const {
    const auto v = static_cast<std::size_t>(t);
    return v < kTokenTypeCount && ((bits_[v / 64] >> (v % 64)) & 1u) != 0;
  }
  constexpr std::size_t size() const {
    std::size_t n = 0;
    for (auto w : bits_)
      for (; w; w &= w - 1) ++n;
    return n;
  }

 private:
  std::array<std::uint64_t, (kTokenTypeCount + 63) / 64> bits_{};
};

extern const TokenSet NO_PAREN_FUNCTION_TOKENS;
extern const TokenSet TYPE_TOKENS;
// A row count after LIMIT or OFFSET begins with one of these.
extern const TokenSet ROW_COUNT_START_TOKENS;

// The keyword class: kinds that may also stand where a name is expected.
bool is_non_reserved_token_type(TokenType type);

// Clause words that may never be an implicit alias. Where join_keywords_as_aliases holds, the
// shorter list applies: CROSS, DELETE, INNER, INSERT, JOIN, QUALIFY and SET may be aliases.
bool is_alias_excluded_clause_word(TokenType type, bool join_keywords_as_aliases);

// What the parser's can_be_alias answers for the current token (null at the end of input).
bool can_be_alias(const Token* current, bool join_keywords_as_aliases);

// The extra implicit-alias words; next is the token after current. FORMAT is one unless it is a
// clause word (format_is_clause); LIMIT and OFFSET are ones where limit_offset_aliases holds and
// no row count follows them.
bool is_extra_alias_keyword(const Token* current, const Token* next, bool format_is_clause,
                            bool limit_offset_aliases);

// Keywords usable as plain names in dotted paths.
bool is_keyword_usable_as_name(TokenType type);

// ASCII case-insensitive equality of two texts of the same length of at least 16 bytes,
// compared in 16-byte blocks (the last block overlaps the one before it).
bool eq_ignore_ascii_case_wide(std::string_view a, std::string_view b);

}  // namespace vernatic::parser

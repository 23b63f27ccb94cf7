// Fixed classes of token kinds that the parser consults: keywords that may stand as names,
// clause words that may not be aliases, functions without parentheses and data-type words.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "sql/dialect_type.hpp"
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

// The keyword class: kinds that may also stand where a name is expected.
bool is_non_reserved_token_type(TokenType type);

// Clause words that may never be an implicit alias (ClickHouse has a shorter list).
bool is_alias_excluded_clause_word(TokenType type, std::optional<DialectType> dialect);

// What the parser's can_be_alias answers for the current token (null at the end of input).
bool can_be_alias(const Token* current, std::optional<DialectType> dialect);

// The extra implicit-alias words of the projection list; next is the token after current.
bool is_extra_alias_keyword(const Token* current, const Token* next, std::optional<DialectType> dialect);

// Keywords usable as plain names in dotted paths.
bool is_keyword_usable_as_name(TokenType type);

// ASCII case-insensitive equality of two texts of the same length of at least 16 bytes,
// compared in 16-byte blocks (the last block overlaps the one before it).
bool eq_ignore_ascii_case_wide(std::string_view a, std::string_view b);

}  // namespace vernatic::parser

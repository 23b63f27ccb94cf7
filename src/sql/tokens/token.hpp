// Tokens: the flat output of the tokenizer that every parser rule reads.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sql/span.hpp"

namespace vernatic {

enum class TokenType : std::uint16_t {
#define QL_TOKEN(name) name,
#include "sql/tokens/token_types.def"
#undef QL_TOKEN
};

inline constexpr std::size_t kTokenTypeCount = static_cast<std::size_t>(TokenType::Eof) + 1;
static_assert(kTokenTypeCount == 532);

// The kind's name exactly as the enumeration spells it ("LParen", "Select", "Eof").
std::string_view token_type_name(TokenType type);
std::ostream& operator<<(std::ostream& os, TokenType type);

// Debug form "Span { start: 0, end: 6, line: 1, column: 7 }".
std::string span_debug(const Span& span);
std::string span_debug(const std::optional<Span>& span);
std::ostream& operator<<(std::ostream& os, const Span& span);

struct Token {
  std::string text;
  std::vector<std::string> leading_comments;
  std::vector<std::string> trailing_comments;
  Span span;
  TokenType token_type = TokenType::Var;

  // User-provided so that building a token stores its fields once instead of clearing the
  // whole record first.
  Token() noexcept {}
  Token(TokenType type, Span span_) noexcept : span(span_), token_type(type) {}
  Token(TokenType type, std::string text_, Span span_)
      : text(std::move(text_)), span(span_), token_type(type) {}
  Token(TokenType type, std::string_view text_, Span span_) : text(text_), span(span_), token_type(type) {}
  Token(TokenType type, const char* text_, Span span_) : text(text_), span(span_), token_type(type) {}

  bool operator==(const Token&) const = default;
};

}  // namespace vernatic

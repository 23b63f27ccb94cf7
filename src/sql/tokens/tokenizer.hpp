// The tokenizer: one pass over SQL text under one dialect's settings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sql/error.hpp"
#include "sql/tokens/config.hpp"
#include "sql/tokens/token.hpp"

namespace vernatic {

// The tokens of a text read as a reader asks for them, so that a long script need not have all
// its tokens at once. A token is final once the next one is read (its trailing comments come
// after it); an error or the bracket past the depth ends the text early.
class TokenStream {
 public:
  virtual ~TokenStream() = default;
  // Reads on into `tokens`, the list the stream was opened on, until more than `index` tokens
  // are final or the text ends; returns how many are final.
  virtual std::size_t read_past(TokenList& tokens, std::size_t index) = 0;
  virtual bool finished() const = 0;
  // Whether the text ended at the bracket past the depth.
  virtual bool cut() const = 0;
  // The Tokenize error that ended the text, if one did.
  virtual const std::optional<Error>& error() const = 0;
};

// Whether a token list holds a copy of the text its tokens view, or they view the caller's text,
// which must then outlive the list, the stream and every token read from them (the list then
// holds no source of its own).
enum class SourceHold : std::uint8_t { Copy, Borrow };

class Tokenizer {
 public:
  // A stream over the text, whose copy `tokens` holds from now on (or which it views, `hold`);
  // `max_depth` as for tokenize_list_to_depth (0: no limit). Only "Input too large" fails here.
  static Result<std::unique_ptr<TokenStream>> open_stream(const TokenizerConfig& config, std::string_view sql,
                                                         TokenList& tokens, std::size_t max_depth = 0,
                                                         SourceHold hold = SourceHold::Copy);
  // The tokens of sql in source order (no end-of-input token), or the first Tokenize error.
  static Result<std::vector<Token>> tokenize(const TokenizerConfig& config, std::string_view sql);
  // The same tokens in chunks, which the parser reads without gathering them first.
  static Result<TokenList> tokenize_list(const TokenizerConfig& config, std::string_view sql);
  // The same, ending after the first bracket ((, [ or {) that opens more than `max_depth`
  // levels deep; `cut` tells whether the list ends there. What follows that bracket, errors
  // included, is not read.
  static Result<TokenList> tokenize_list_to_depth(const TokenizerConfig& config, std::string_view sql,
                                                  std::size_t max_depth, bool& cut);
};

namespace tokens {

struct DollarStringParts {
  std::optional<std::string_view> tag;
  std::string_view body;
};

// Undoes the composition of a tagged dollar-quoted string's text: tag, U+0000, body.
DollarStringParts split_dollar_string(std::string_view text);

// Whether a number written right after the dot that ends `text` would take the dot as its point
// (x > . 5 as x > .5): the tokenizer reads a member access only after a name, a quote or a
// closing bracket (c.1, "c".1, f(x).1).
inline bool dot_joins_number(std::string_view text) {
  if (text.size() < 2 || text.back() != '.') return false;
  const unsigned char before = static_cast<unsigned char>(text[text.size() - 2]);
  constexpr std::string_view kMemberBefore = "\")._]`";
  const bool word = (before >= '0' && before <= '9') || ((before | 0x20) >= 'a' && (before | 0x20) <= 'z') || before >= 0x80;
  return !(word || kMemberBefore.find(static_cast<char>(before)) != std::string_view::npos);
}

}  // namespace tokens

}  // namespace vernatic

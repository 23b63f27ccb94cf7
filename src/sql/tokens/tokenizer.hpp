// The tokenizer: one pass over SQL text under one dialect's settings.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sql/error.hpp"
#include "sql/tokens/config.hpp"
#include "sql/tokens/token.hpp"

namespace vernatic {

class Tokenizer {
 public:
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

}  // namespace tokens

}  // namespace vernatic

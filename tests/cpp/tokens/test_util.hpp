/*
 * Runs SQL through the tokenizer and flattens the resulting tokens into one string, so a test can
 * compare a whole token sequence at once.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql/tokens/tokenizer.hpp"

namespace vernatic::testing {

// "Kind(text)" per token, blank-separated; NUL shows as \0 so tagged dollar strings read.
inline std::string render(const std::vector<Token>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    if (!out.empty()) out += ' ';
    out += token_type_name(t.token_type);
    out += '(';
    for (char c : t.text) {
      if (c == '\0')
        out += "\\0";
      else
        out += c;
    }
    out += ')';
  }
  return out;
}

inline std::vector<Token> lex(const TokenizerConfig& cfg, std::string_view sql) {
  auto r = Tokenizer::tokenize(cfg, sql);
  // EXPECT rather than ASSERT, which cannot be used in a function returning a value; the failure
  // is recorded and the test runs on.
  EXPECT_TRUE(r.has_value()) << "tokenizing \"" << sql << "\" failed: " << (r ? "" : r.error().to_string());
  // A failed run yields no tokens, so lex_render returns an empty string.
  if (!r) return {};
  return std::move(r).value();
}

inline std::string lex_render(const TokenizerConfig& cfg, std::string_view sql) { return render(lex(cfg, sql)); }

}  // namespace vernatic::testing

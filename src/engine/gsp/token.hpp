// Tokens of the general parser and the tokenizer that makes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gsp/dialect.hpp"
#include "engine/gsp/error.hpp"

namespace quorlane::gsp {

enum class Keyword : std::uint16_t {
  None,
#define QL_KW(name, word, t, c) name,
#include "engine/gsp/keywords.def"
#undef QL_KW
};

// The keyword a bare word spells (ASCII letter case ignored), or None.
Keyword keyword_of(std::string_view word);
std::string_view keyword_text(Keyword k);
bool reserved_as_table_alias(Keyword k);
bool reserved_as_column_alias(Keyword k);

enum class TokenKind : std::uint8_t {
  Word,           // bare or quoted name; `quote` tells which
  Number,
  String,         // any string literal; `string_kind` tells which
  Placeholder,    // ?, $1, @v, @@v
  Punct,          // ( ) [ ] { } , ; .
  Operator,       // everything else made of symbol characters
  Whitespace,
  Comment,
  Eof,
};

enum class StringKind : std::uint8_t {
  SingleQuoted,   // 'x'
  DoubleQuoted,   // "x" where double quotes delimit strings
  National,       // N'x'
  Escaped,        // E'x'
  Hex,            // X'1F'
  Bit,            // B'01' (b'' under prefixed raw strings is Bytes)
  Bytes,          // b'x'
  Raw,            // r'x'
  RawBytes,       // rb'x'
  Unicode,        // U&'x'
  DollarQuoted,   // $$x$$, $tag$x$tag$
  TripleSingle,   // '''x'''
  TripleDouble,   // """x"""
};

struct Token {
  TokenKind kind = TokenKind::Eof;
  StringKind string_kind = StringKind::SingleQuoted;
  // The quote character of a quoted word ('"', '`' or '['), 0 for a bare word.
  char quote = 0;
  Keyword keyword = Keyword::None;  // bare words only
  std::string_view text;            // as written, quotes included
  std::uint32_t offset = 0;         // byte offset in the input
  std::uint32_t line = 1;           // 1-based
  std::uint32_t column = 1;         // 1-based, in characters

  bool is(Keyword k) const { return kind == TokenKind::Word && keyword == k; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
  bool is_op(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
};

struct TokenizeOptions {
  bool keep_trivia = false;  // keep white space and comment tokens
};

// Splits the text into tokens ending with one Eof token. Bytes that are not UTF-8 are
// accepted inside strings, quoted names and comments; elsewhere they are a Tokenize error.
Result<std::vector<Token>> tokenize(std::string_view sql, Dialect dialect, TokenizeOptions options = {});
// The same, the tokens written into `buffer` (emptied first), so that its storage serves again.
Result<std::vector<Token>> tokenize(std::string_view sql, Dialect dialect, TokenizeOptions options,
                                    std::vector<Token> buffer);

// The text as the engine runs it: each executable comment (/*! ... */, /*M! ... */, with or
// without a server version) that runs on the dialect's release replaced by what it holds; one
// numbered for a later release stays a comment. Nothing when the dialect has none, the text
// opens none or does not tokenize.
std::optional<std::string> open_executable_comments(std::string_view sql, Dialect dialect);

// The value of a quoted word or string token with its quotes removed and doubled quote
// characters (and backslash escapes where the token had them) resolved.
std::string token_value(const Token& token, Dialect dialect);

}  // namespace quorlane::gsp

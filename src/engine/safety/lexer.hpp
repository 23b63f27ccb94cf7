// The scanner's reading of a text in one dialect: its tokens as that dialect's engine splits
// them (strings, quoted names, comments, executable comments, statements), and the copies of
// the text the rules search. It accepts any bytes and never fails: a string, name or comment
// left open runs to the end of the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/dialect.hpp"

namespace quorlane::safety {

// How one dialect reads a text: the general parser's lexical settings with the engine facts
// of scan_dialects.def.
// What a ^ b computes in a dialect.
enum class Caret : std::uint8_t { Unread, Power, Xor };

struct LexDialect {
  gsp::Dialect parser = gsp::Dialect::Generic;
  bool double_quote_strings = false;
  bool backtick_names = false;
  bool bracket_names = false;
  bool backslash_escapes = false;
  bool escape_prefix = false;
  bool dollar_quotes = false;
  bool dollar_placeholders = false;
  bool at_variables = false;
  bool hash_comments = false;
  bool slash_slash_comments = false;
  bool nested_comments = false;
  bool dash_needs_blank = false;
  bool executable_comments = false;
  bool vertical_tab_blank = false;
  bool carriage_return_ends_comment = false;
  bool pipes_are_or = false;
  bool hex_strings = false;
  bool ci_strings = false;
  bool ci_like = false;
  bool numbers_are_conditions = false;
  bool strings_are_conditions = false;
  bool numeric_prefix_strings = false;
  bool select_into_creates = false;
  bool null_escape = false;
  bool odbc_braces = false;
  Caret caret = Caret::Unread;
  bool string_aliases = false;
  bool dollar_names = false;
  bool runs_in_turn = false;
  bool go_batches = false;  // a line holding only GO [count] ends the client's batch, and its statement
};

const LexDialect& lex_dialect(gsp::Dialect d);
const LexDialect& lex_dialect(SqlDialect d);
// The dialects a text of unknown destination is read in.
std::span<const gsp::Dialect> scan_readings();

enum class Tok : std::uint8_t {
  Word,          // a bare name or keyword
  QuotedName,    // "x", `x`, [x] where they name
  String,        // any string literal; `prefix` and `quote` tell which
  Number,        // 12, 1.5e3, .5; 0x1F and 0b01 with `prefix` 'x' / 'b'
  Operator,      // one operator, longest first (<=> <> != <= >= || && :: ->> -> ...)
  Punct,         // ( ) [ ] { } , ; .
  Param,         // ? $1 @v @@v :name
  Blank,
  LineComment,
  BlockComment,
  ExecOpen,      // /*! /*!50000 /*M!100100: what follows up to ExecClose is code
  ExecClose,     // the */ that closes an executable comment
  Other,         // a byte no rule reads
};

struct Token {
  Tok kind = Tok::Other;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool closed = true;  // a string, name or comment that the text does not end inside
  char quote = 0;      // the quote of a string or name ('\'', '"', '`', '[', '$')
  char prefix = 0;     // a string's prefix letter, lower case (e, n, b, x, u), a number's base (x, b), or
                       // '\\' for the word \N where it spells NULL
  std::uint32_t body = 0;  // where a string's or name's content starts
  bool is_code() const { return kind != Tok::Blank && kind != Tok::LineComment && kind != Tok::BlockComment &&
                                kind != Tok::ExecOpen && kind != Tok::ExecClose; }
  bool is_comment() const { return kind == Tok::LineComment || kind == Tok::BlockComment; }
};

// One statement: the code tokens between two semicolons (or the ends), at least one.
struct StatementSpan {
  std::uint32_t first = 0;  // index into Lexed::code of its first code token
  std::uint32_t last = 0;   // and of its last (the ';' that ends it excluded)
};

struct Lexed {
  std::string_view sql;
  const LexDialect* dialect = nullptr;
  std::vector<Token> tokens;
  std::vector<std::uint32_t> code;  // indices into tokens of the code tokens, in order
  std::vector<StatementSpan> statements;
  std::string code_text;  // strings, comments and executable-comment markers blanked byte for byte
  std::string live_text;  // comments and executable-comment markers blanked, strings kept
  bool open_string = false;  // the text ends inside a string or quoted name it opened

  // Past the last code token, a token of no kind: the rules look ahead of a word (INTO @a, x = 1)
  // wherever it stands, also where the text ends with it.
  const Token& code_token(std::size_t i) const {
    static const Token none;
    return i < code.size() ? tokens[code[i]] : none;
  }
  // A token's spelling: its bytes, but NULL for the \N that stands for it.
  std::string_view text(const Token& t) const {
    return t.kind == Tok::Word && t.prefix == '\\' ? std::string_view("NULL") : sql.substr(t.start, t.end - t.start);
  }
  // The statement's text with its comments blanked, from its first code token to its last.
  std::string_view statement_text(const StatementSpan& s) const;
};

Lexed lex(std::string_view sql, const LexDialect& dialect);

// A string token's value: quotes and prefix removed, doubled quotes and the dialect's escapes
// resolved; a hex string gives its bytes. A name token gives its name.
std::string token_value(const Lexed& lexed, const Token& t);
// Whether a word or name token spells `word` (ASCII letter case ignored for bare words and for
// names alike, as the engines fold them for the names the scanner looks for).
bool spells(const Lexed& lexed, const Token& t, std::string_view word);

}  // namespace quorlane::safety

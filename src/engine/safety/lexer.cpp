/*
 * Cuts SQL text into tokens that cover it end to end, under one dialect's rules for quotes,
 * comments and operators, and groups the code tokens into statements. lex drives the rest: Lexer
 * makes the tokens, comments and strings are blanked in copies as long as the input, statements
 * are parted at separators, and part_as_parsed then joins the pieces the parser holds as one
 * block. Token offsets therefore index the SQL and both copies alike. The dialect rules merge the
 * parser's settings with the rows of scan_dialects.def in a table built once. token_value and
 * spells work later, on demand, decoding a token from its recorded quote, prefix and body.
 */
#include "engine/safety/lexer.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"

namespace quorlane::safety {
namespace {

// Rules the parser's settings are not asked for. Rows are filled by position, so the field order
// here, the macro's parameters and its initializer must agree; two bools swapped in one place
// would still compile.
struct EngineFacts {
  gsp::Dialect d;
  bool vt, pipes, hex, ci, ci_like, numbers, strings, prefix, into, null_escape, odbc;
  Caret caret;
  bool string_aliases, dollar_names, runs_in_turn;
};

// The array takes its length from the rows included, which is what the static_assert below
// measures.
constexpr EngineFacts kFacts[] = {
#define QL_SCAN_DIALECT(d, vt, pipes, hex, ci, ci_like, numbers, strings, prefix, into, null_escape, odbc, caret, \
                        string_aliases, dollar_names, runs_in_turn)                                           \
  {gsp::Dialect::d, vt, pipes, hex, ci, ci_like, numbers, strings, prefix, into, null_escape, odbc, \
   Caret::caret, string_aliases, dollar_names, runs_in_turn},
#include "engine/safety/scan_dialects.def"
};
static_assert(std::size(kFacts) == gsp::kDialectCount, "one row of engine facts per parser dialect");

// Kept in the order of the .def file. scan_readings hands it out as a span, valid for the whole
// run because the array is static.
constexpr gsp::Dialect kReadings[] = {
#define QL_SCAN_READING(d) gsp::Dialect::d,
#include "engine/safety/scan_dialects.def"
};

LexDialect build(gsp::Dialect d) {
  const gsp::DialectSettings& s = gsp::settings(d);
  LexDialect out;
  out.parser = d;
  out.double_quote_strings = s.double_quote_string;
  out.backtick_names = s.backtick_identifier;
  out.bracket_names = s.bracket_identifier;
  out.backslash_escapes = s.backslash_escape;
  out.escape_prefix = s.escape_string_prefix;
  out.dollar_quotes = s.dollar_quoted_string;
  out.dollar_placeholders = s.dollar_placeholder;
  out.at_variables = s.at_variable;
  out.hash_comments = s.hash_comment;
  out.slash_slash_comments = s.slash_slash_comment;
  out.nested_comments = s.nested_comments;
  out.dash_needs_blank = s.dash_comment_needs_blank;
  out.carriage_return_ends_comment = s.carriage_return_ends_comment;
  out.executable_comments = s.executable_comments;
  out.go_batches = s.go_batches;
  // The loop goes on after a match, so the last row naming the dialect decides. Without a row,
  // these fields would keep the defaults of LexDialect.
  for (const auto& f : kFacts) {
    if (f.d != d) continue;
    out.vertical_tab_blank = f.vt;
    out.pipes_are_or = f.pipes;
    out.hex_strings = f.hex;
    out.ci_strings = f.ci;
    out.ci_like = f.ci_like;
    out.numbers_are_conditions = f.numbers;
    out.strings_are_conditions = f.strings;
    out.numeric_prefix_strings = f.prefix;
    out.select_into_creates = f.into;
    out.null_escape = f.null_escape;
    out.odbc_braces = f.odbc;
    out.caret = f.caret;
    out.string_aliases = f.string_aliases;
    out.dollar_names = f.dollar_names;
    out.runs_in_turn = f.runs_in_turn;
  }
  return out;
}

// Built on the first call and not changed afterwards, so references to its entries stay valid for
// the whole run; Lexed::dialect can point into it. A dialect's enum value is its index, which
// needs the values to run from 0 without gaps.
const std::array<LexDialect, gsp::kDialectCount>& all_dialects() {
  static const auto table = [] {
    std::array<LexDialect, gsp::kDialectCount> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = build(static_cast<gsp::Dialect>(i));
    return t;
  }();
  return table;
}

// These tests are spelled out so that the locale has no say. They take unsigned char because a
// signed one would not reach the 0x80 that name_start compares with.
bool ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool hex_digit(unsigned char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes of other scripts belong to names in every engine read here.
bool name_start(unsigned char c) { return ascii_letter(c) || c == '_' || c >= 0x80; }
// '$' may continue a name but not start one: a$b$c is a single word, and no dollar quote opens
// inside it.
bool name_part(unsigned char c) { return name_start(c) || digit(c) || c == '$'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Operators read longest first; a character not listed here and not read otherwise is Other.
constexpr std::string_view kOperators[] = {"<=>", "->>", "#>>", "<>", "!=", "<=", ">=", "||", "&&", "::", "->", "<<",
                                           ">>",  ":=",  "==",  "!~", "~*", "@>", "<@", "#>", "^@", "=>"};
// Tried only after kOperators, where the first match wins. A longer operator must stand there
// before its own prefix: with <= ahead of <=>, the text a<=>b would yield <= and then >.
constexpr std::string_view kOperatorChars = "+-*/%<>=!~^&|#@:?";

// One pass over the text. A call of step pushes one token that starts at i_, and push moves i_ to
// its end, so the tokens neither overlap nor leave gaps.
class Lexer {
 public:
  Lexer(std::string_view sql, const LexDialect& d) : s_(sql), d_(d) {}

  // Moves the tokens out, so a Lexer is good for one run.
  std::vector<Token> run() {
    while (i_ < s_.size()) step();
    return std::move(out_);
  }

 private:
  // Reads 0 past the end, which lets the lookahead tests skip bounds checks. A NUL byte in the
  // text reads the same; has tells the two apart.
  unsigned char at(std::size_t p) const { return p < s_.size() ? static_cast<unsigned char>(s_[p]) : 0; }
  bool has(std::size_t p) const { return p < s_.size(); }

  bool blank(unsigned char c) const {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c == '\v' && d_.vertical_tab_blank);
  }

  // The only place where i_ advances by a token. Offsets are stored in 32 bits, so the text must
  // be shorter than 4 GiB. `body` is the first content byte of a quoted token and 0 for the
  // others.
  void push(Tok kind, std::size_t start, std::size_t end, bool closed = true, char quote = 0, char prefix = 0,
            std::size_t body = 0) {
    out_.push_back({kind, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), closed, quote, prefix,
                    static_cast<std::uint32_t>(body)});
    i_ = end;
  }

  // Past GO [count] where it stands alone on its line (blanks and a line comment beside it), the
  // client's batch end; 0 where the word is not one.
  std::size_t batch_end(std::size_t from) const {
    // Looks back to the start of the line: anything but blanks before the word makes it an
    // ordinary one. The caller has already matched the 'g'.
    for (std::size_t b = from; b > 0 && s_[b - 1] != '\n'; --b)
      if (s_[b - 1] != ' ' && s_[b - 1] != '\t' && s_[b - 1] != '\r') return 0;
    if (lower(static_cast<char>(at(from + 1))) != 'o') return 0;
    std::size_t i = from + 2, end = i;
    const auto blanks = [&] {
      while (at(i) == ' ' || at(i) == '\t') ++i;
    };
    blanks();
    // The count needs a blank before it. GO 5 ends after the 5, while GO5 leaves i at `end`, meets
    // a digit in the last test and is read as a word.
    if (i > end && digit(at(i))) {
      while (digit(at(i))) ++i;
      end = i;
      blanks();
    }
    if (!has(i) || at(i) == '\n' || at(i) == '\r' || (at(i) == '-' && at(i + 1) == '-')) return end;
    return 0;
  }

  // Stops at the line break rather than past it, so the break becomes part of a Blank token and
  // survives the blanking of comments.
  std::size_t line_end(std::size_t from) const {
    std::size_t e = from;
    while (e < s_.size() && s_[e] != '\n' && !(s_[e] == '\r' && d_.carriage_return_ends_comment)) ++e;
    return e;
  }

  // From the content's first byte at `body`: the end of the literal closed by `q`, and whether
  // it closed.
  std::pair<std::size_t, bool> quoted(std::size_t body, char q, bool escapes) const {
    for (std::size_t j = body; j < s_.size(); ++j) {
      const char c = s_[j];
      // The byte after a backslash is passed over whatever it is, so \' does not close the string.
      // A backslash at the very end moves j past the text and the literal counts as unclosed.
      if (escapes && c == '\\') {
        ++j;
        continue;
      }
      if (c == q) {
        // In 'a''b' the quote at 2 is followed by another at 3, so both are skipped and the one at
        // 5 closes, giving {6, true}.
        if (at(j + 1) == static_cast<unsigned char>(q)) {  // a doubled quote stays inside
          ++j;
          continue;
        }
        return {j + 1, true};
      }
    }
    // An unclosed literal takes all the remaining text, which makes it the last token; lex relies
    // on that to set open_string.
    return {s_.size(), false};
  }

  void string(std::size_t start, std::size_t quote_at, char prefix) {
    const char q = s_[quote_at];
    // An E prefix turns escapes on for this one string even where the dialect's plain strings have
    // none. The token starts at the prefix, its body after the quote.
    const bool escapes = d_.backslash_escapes || prefix == 'e';
    const auto [end, closed] = quoted(quote_at + 1, q, escapes);
    push(Tok::String, start, end, closed, q, prefix, quote_at + 1);
  }

  void name(std::size_t start, char open, char close) {
    // Backslashes are plain characters in names, so only the doubled closing character is skipped.
    // `open` is recorded as the quote, which token_value maps back from '[' to ']'.
    const auto [end, closed] = quoted(start + 1, close, false);
    push(Tok::QuotedName, start, end, closed, open, 0, start + 1);
  }

  void block_comment(std::size_t start) {
    std::size_t depth = 1, j = start + 2;
    while (j < s_.size()) {
      if (s_[j] == '*' && at(j + 1) == '/') {
        j += 2;
        if (--depth == 0) return push(Tok::BlockComment, start, j);
        continue;
      }
      if (d_.nested_comments && s_[j] == '/' && at(j + 1) == '*') {
        ++depth;
        j += 2;
        continue;
      }
      ++j;
    }
    push(Tok::BlockComment, start, s_.size(), false);
  }

  // A dollar quote at start, when one opens there: $$ or $tag$, the tag a name without '$'.
  bool dollar_quote(std::size_t start) {
    std::size_t j = start + 1;
    // $1 is a placeholder, not the start of a tag.
    if (has(j) && digit(at(j))) return false;
    while (has(j) && name_start(at(j))) ++j;
    while (has(j) && (name_start(at(j)) || digit(at(j)))) ++j;
    if (at(j) != '$') return false;
    const std::string_view opener = s_.substr(start, j + 1 - start);
    // The closer must repeat the opener byte for byte, and nothing inside is an escape: in $a$ x
    // $b$ y $a$ the $b$ is content.
    const std::size_t close = s_.find(opener, j + 1);
    if (close == std::string_view::npos) {
      push(Tok::String, start, s_.size(), false, '$', 0, j + 1);
    } else {
      push(Tok::String, start, close + opener.size(), true, '$', 0, j + 1);
    }
    return true;
  }

  // A sign is not part of the number but an operator token before it.
  void number(std::size_t start) {
    std::size_t j = start;
    // At least one hex digit is required, so a bare 0x reads as the number 0 and the word x. The
    // prefix 'x' or 'b' on the token records the base.
    if (at(j) == '0' && (at(j + 1) == 'x' || at(j + 1) == 'X') && hex_digit(at(j + 2))) {
      j += 2;
      while (hex_digit(at(j))) ++j;
      return push(Tok::Number, start, j, true, 0, 'x');
    }
    if (at(j) == '0' && (at(j + 1) == 'b' || at(j + 1) == 'B') && (at(j + 2) == '0' || at(j + 2) == '1')) {
      j += 2;
      while (at(j) == '0' || at(j) == '1') ++j;
      return push(Tok::Number, start, j, true, 0, 'b');
    }
    while (digit(at(j))) ++j;
    if (at(j) == '.' && digit(at(j + 1))) {
      ++j;
      while (digit(at(j))) ++j;
    } else if (at(j) == '.' && j > start && !name_start(at(j + 1)) && at(j + 1) != '.') {
      // Not when a name or a second dot follows: 1.a gives 1, a dot and a, and 1..2 gives 1, a dot
      // and .2.
      ++j;  // 1. is a number
    }
    if ((at(j) == 'e' || at(j) == 'E') &&
        (digit(at(j + 1)) || ((at(j + 1) == '+' || at(j + 1) == '-') && digit(at(j + 2))))) {
      // Passes the e and the sign or first digit after it. The test above has made sure a digit is
      // there, so 1e stays the number 1 followed by the word e.
      j += 2;
      while (digit(at(j))) ++j;
    }
    push(Tok::Number, start, j);
  }

  // The order of the tests carries the rules: comments come before the operators that share their
  // characters, prefixed strings before words, and numbers before the dot as punctuation.
  void step() {
    const std::size_t start = i_;
    const unsigned char c = at(i_);
    if (blank(c)) {
      std::size_t j = i_;
      while (has(j) && blank(at(j))) ++j;
      return push(Tok::Blank, start, j);
    }
    if (c == '-' && at(i_ + 1) == '-') {
      const unsigned char n = at(i_ + 2);
      // Where a blank is needed, 5--1 reads as 5, two minus operators and 1; elsewhere the comment
      // starts at the dashes. The end of the text or a control character serves as the blank.
      if (!d_.dash_needs_blank || !has(i_ + 2) || n <= 0x20 || n == 0x7F) return push(Tok::LineComment, start, line_end(i_));
    }
    if (c == '#' && d_.hash_comments) return push(Tok::LineComment, start, line_end(i_));
    if (c == '/' && at(i_ + 1) == '/' && d_.slash_slash_comments) return push(Tok::LineComment, start, line_end(i_));
    if (c == '/' && at(i_ + 1) == '*') {
      // One numbered for a release the engine is not, or for the other server, is a comment.
      if (d_.executable_comments && !in_exec_)
        if (const auto code = gsp::executable_comment_code(gsp::settings(d_.parser), s_.substr(i_))) {
          in_exec_ = true;
          return push(Tok::ExecOpen, start, i_ + *code);
        }
      return block_comment(start);
    }
    if (c == '*' && at(i_ + 1) == '/' && in_exec_) {
      in_exec_ = false;
      return push(Tok::ExecClose, start, i_ + 2);
    }
    if (c == '\'') return string(start, start, 0);
    if (c == '"') {
      if (d_.double_quote_strings) return string(start, start, 0);
      return name(start, '"', '"');
    }
    if (c == '`' && d_.backtick_names) return name(start, '`', '`');
    if (c == '[' && d_.bracket_names) return name(start, '[', ']');
    if (c == '$') {
      // Tried first, so that $tag$ is not cut short as a parameter. dollar_quote pushes nothing
      // when it returns false, and the readings below then get their turn.
      if (d_.dollar_quotes && dollar_quote(start)) return;
      if (d_.dollar_names && name_part(at(i_ + 1))) {
        std::size_t j = i_ + 1;
        while (has(j) && name_part(at(j))) ++j;
        return push(Tok::Param, start, j);
      }
      if (digit(at(i_ + 1)) && d_.dollar_placeholders) {
        std::size_t j = i_ + 1;
        while (digit(at(j))) ++j;
        return push(Tok::Param, start, j);
      }
      if (!d_.dollar_quotes && !d_.dollar_placeholders && name_part(at(i_ + 1))) {
        std::size_t j = i_ + 1;  // MySQL's names may start with '$'
        while (has(j) && name_part(at(j))) ++j;
        return push(Tok::Word, start, j);
      }
      return push(Tok::Other, start, i_ + 1);
    }
    if (digit(c) || (c == '.' && digit(at(i_ + 1)))) return number(start);
    // Must come before words, which would take GO as a name. The result is a Punct longer than one
    // character, the mark by which lex knows a batch end from other punctuation.
    if (d_.go_batches && lower(static_cast<char>(c)) == 'g')
      if (const std::size_t end = batch_end(start)) return push(Tok::Punct, start, end);
    if (name_start(c)) {
      // A one-letter prefix right before a quote makes one string with it: E'..', N'..', X'..', B'..'.
      const char l = lower(static_cast<char>(c));
      // The quote must follow directly: N 'a' is a word and then a string. Without escape_prefix,
      // E'a' is also read as the word E and a plain string.
      if (at(i_ + 1) == '\'' && (l == 'n' || l == 'x' || l == 'b' || (l == 'e' && d_.escape_prefix)))
        return string(start, i_ + 1, l);
      if (l == 'u' && at(i_ + 1) == '&' && at(i_ + 2) == '\'') return string(start, i_ + 2, 'u');
      // U&"..." is a name written with Unicode escapes where '"' quotes names.
      if (l == 'u' && at(i_ + 1) == '&' && at(i_ + 2) == '"' && !d_.double_quote_strings) {
        const auto [end, closed] = quoted(i_ + 3, '"', false);
        return push(Tok::QuotedName, start, end, closed, '"', 'u', i_ + 3);
      }
      std::size_t j = i_ + 1;
      while (has(j) && name_part(at(j))) ++j;
      return push(Tok::Word, start, j);
    }
    // Covers @name and @@name; any other @ goes on to the operators, as in @>.
    if (c == '@' && d_.at_variables && (name_start(at(i_ + 1)) || at(i_ + 1) == '@')) {
      std::size_t j = i_ + 1;
      if (at(j) == '@') ++j;
      while (has(j) && name_part(at(j))) ++j;
      return push(Tok::Param, start, j);
    }
    if (c == '?') return push(Tok::Param, start, i_ + 1);
    // In a::text the first colon fails here because another colon follows, and :: is read as an
    // operator below. An empty out_ means i_ is 0, so the look back happens only when a byte
    // precedes.
    if (c == ':' && name_start(at(i_ + 1)) && (out_.empty() || s_[i_ - 1] != ':')) {
      std::size_t j = i_ + 1;
      while (has(j) && name_part(at(j))) ++j;
      return push(Tok::Param, start, j);
    }
    if (c == '\\' && d_.null_escape && at(i_ + 1) == 'N' && !name_part(at(i_ + 2)))
      return push(Tok::Word, start, i_ + 2, true, 0, '\\');
    // { name expr } is expr where the engine reads the braces as an escape: the braces and the
    // name read as blanks, so what they hold is read as it stands.
    if (c == '{' && d_.odbc_braces) {
      std::size_t j = i_ + 1;
      while (has(j) && blank(at(j))) ++j;
      const bool escape = name_start(at(j));
      // Recorded for ordinary braces too, so that a closing brace is matched with its own opener.
      // In {fn lower(a)} the tokens {fn and } turn blank and lower(a) is left as code.
      braces_.push_back(escape);
      if (escape) {
        while (has(j) && name_part(at(j))) ++j;
        return push(Tok::Blank, start, j);
      }
    }
    if (c == '}' && d_.odbc_braces && !braces_.empty()) {
      const bool escape = braces_.back();
      braces_.pop_back();
      if (escape) return push(Tok::Blank, start, i_ + 1);
    }
    if (std::string_view("()[]{},;.").find(static_cast<char>(c)) != std::string_view::npos)
      return push(Tok::Punct, start, i_ + 1);
    for (std::string_view op : kOperators)
      if (s_.substr(i_, op.size()) == op) return push(Tok::Operator, start, i_ + op.size());
    if (kOperatorChars.find(static_cast<char>(c)) != std::string_view::npos) return push(Tok::Operator, start, i_ + 1);
    // Any byte left over becomes a token by itself, so step still moves forward on unexpected
    // input.
    push(Tok::Other, start, i_ + 1);
  }

  std::string_view s_;
  const LexDialect& d_;
  std::size_t i_ = 0;
  bool in_exec_ = false;
  std::vector<bool> braces_;  // per open brace: whether it opened an escape
  std::vector<Token> out_;
};

// Overwrites in place and keeps line feeds, so the text's length, offsets and line count do not
// change.
void blank_span(std::string& text, const Token& t) {
  for (std::size_t k = t.start; k < t.end; ++k)
    if (text[k] != '\n') text[k] = ' ';
}

// -1 marks a character that is not a hex digit; callers use it to end a run of digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// U+00E9 takes two bytes: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9. A
// value of 0x110000 or more appends nothing.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One backslash escape of an E'..' string at content[i] (the backslash), appended; returns the
// index of its last character.
std::size_t escape_string_escape(std::string_view c, std::size_t i, std::string& out) {
  // A lone backslash at the end adds nothing; returning i lets the caller's loop finish.
  if (i + 1 >= c.size()) return i;
  const char e = c[i + 1];
  switch (e) {
    case 'b': out += '\b'; return i + 1;
    case 'f': out += '\f'; return i + 1;
    case 'n': out += '\n'; return i + 1;
    case 'r': out += '\r'; return i + 1;
    case 't': out += '\t'; return i + 1;
    default: break;
  }
  // Takes up to three octal digits: \101 is 64 + 1 = 65, an A. Only the low byte is kept, so \777
  // (511) becomes 255.
  if (e >= '0' && e <= '7') {
    int v = 0;
    std::size_t j = i + 1;
    for (int k = 0; k < 3 && j < c.size() && c[j] >= '0' && c[j] <= '7'; ++k, ++j) v = v * 8 + (c[j] - '0');
    out += static_cast<char>(v & 0xFF);
    return j - 1;
  }
  // One or two hex digits: \x41 is an A. With none, the x falls through and stands for itself.
  if (e == 'x' && i + 2 < c.size() && hex_value(c[i + 2]) >= 0) {
    int v = hex_value(c[i + 2]);
    std::size_t j = i + 3;
    if (j < c.size() && hex_value(c[j]) >= 0) v = v * 16 + hex_value(c[j++]);
    out += static_cast<char>(v);
    return j - 1;
  }
  if (e == 'u' || e == 'U') {
    const std::size_t n = e == 'u' ? 4 : 8;
    char32_t v = 0;
    std::size_t j = i + 2;
    for (; j < c.size() && j < i + 2 + n && hex_value(c[j]) >= 0; ++j) v = v * 16 + static_cast<char32_t>(hex_value(c[j]));
    // Needs exactly 4 or 8 digits. With fewer, the code below appends just the letter, and the
    // digits follow as ordinary text.
    if (j == i + 2 + n) {
      append_utf8(out, v);
      return j - 1;
    }
  }
  out += e;
  return i + 1;
}

// One backslash escape of a string in a dialect whose strings take them everywhere.
std::size_t plain_escape(std::string_view c, std::size_t i, std::string& out) {
  if (i + 1 >= c.size()) return i;
  const char e = c[i + 1];
  switch (e) {
    // One character only, with no octal reading: \012 gives a NUL and then the text 12.
    case '0': out += '\0'; break;
    case 'b': out += '\b'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'Z': out += '\x1A'; break;
    case '%':
    case '_': out += '\\'; out += e; break;  // kept for LIKE
    default: out += e;
  }
  return i + 1;
}

}  // namespace

// The remainder keeps the index inside the table for an enum value beyond the last dialect.
const LexDialect& lex_dialect(gsp::Dialect d) { return all_dialects()[static_cast<std::size_t>(d) % gsp::kDialectCount]; }
const LexDialect& lex_dialect(SqlDialect d) { return lex_dialect(gsp::dialect_for_queries(d)); }
std::span<const gsp::Dialect> scan_readings() { return kReadings; }

// Runs from the first code token to the last, both included, so the separator that ends a
// statement is left out. Taken from live_text, it shows comments as blanks but keeps strings. The
// span must come from this same Lexed.
std::string_view Lexed::statement_text(const StatementSpan& s) const {
  const std::uint32_t from = code_token(s.first).start, to = code_token(s.last).end;
  return std::string_view(live_text).substr(from, to - from);
}

namespace {

// The statements as the general parser parts them in the reading's dialect: a block it keeps whole
// (BEGIN ... END in a routine or standing alone) is one statement however many ';' it holds. Only
// a ';' both readers read as code is passed over, so a string or comment read otherwise never
// joins two statements the engine runs apart.
void part_as_parsed(Lexed& out) {
  // This step only joins statements and does not split them, so fewer than two leave nothing to
  // do. When the parser gives no bounds or no tokens, the parting made by lex stands.
  if (out.statements.size() < 2) return;
  const auto bounds = gsp::statement_bounds(out.sql, out.dialect->parser);
  if (bounds.empty()) return;
  const auto tokens = gsp::tokenize(out.sql, out.dialect->parser);
  if (!tokens) return;
  std::vector<std::uint32_t> semicolons;
  for (const gsp::Token& t : *tokens)
    if (t.is_punct(';') && out.sql[t.offset] == ';') semicolons.push_back(t.offset);
  // The binary search needs ascending offsets, which the list has as long as the parser's tokens
  // come in text order.
  const auto code_semicolon = [&](std::uint32_t at) { return std::binary_search(semicolons.begin(), semicolons.end(), at); };
  std::vector<StatementSpan> parted;
  std::size_t b = 0;
  std::optional<std::size_t> held;  // the bound the last parted statement stands in
  for (const StatementSpan& s : out.statements) {
    const std::uint32_t at = out.code_token(s.first).start;
    while (b < bounds.size() && bounds[b].to <= at) ++b;
    // b only moves forward, since statements and bounds are both walked in text order. For BEGIN
    // a; b; END the pieces BEGIN a, b and END start inside one bound and can be joined; a
    // statement after it starts past that bound.
    const bool inside = b < bounds.size() && bounds[b].from <= at;
    if (inside && held == b && !parted.empty()) {
      // Every ';' between the two pieces must be one the parser read and passed over.
      bool joined = true;
      for (std::uint32_t k = parted.back().last + 1; k < s.first && joined; ++k)
        joined = code_semicolon(out.code_token(k).start);
      // The piece must also end inside the bound. A GO between two pieces prevents the join too,
      // because its offset is not among the semicolons.
      if (joined && out.code_token(s.last).end <= bounds[b].to) {
        parted.back().last = s.last;
        continue;
      }
    }
    // Outside every bound this is empty, so two such pieces in a row are not joined.
    held = inside ? std::optional<std::size_t>(b) : std::nullopt;
    parted.push_back(s);
  }
  out.statements = std::move(parted);
}

}  // namespace

Lexed lex(std::string_view sql, const LexDialect& dialect) {
  Lexed out;
  out.sql = sql;
  // Kept as a pointer: the dialect must outlive the result, as the entries lex_dialect returns do.
  out.dialect = &dialect;
  out.tokens = Lexer(sql, dialect).run();
  out.code_text.assign(sql);
  out.live_text.assign(sql);
  bool open_statement = false;
  StatementSpan current;
  for (std::uint32_t k = 0; k < out.tokens.size(); ++k) {
    const Token& t = out.tokens[k];
    if (!t.is_code()) {
      // An escape brace is a Blank token with visible text, {fn or }, so it has to be overwritten;
      // real blanks can stay as they are.
      const bool escape_brace = t.kind == Tok::Blank && (sql[t.start] == '{' || sql[t.start] == '}');
      if (t.kind != Tok::Blank || escape_brace) {
        blank_span(out.code_text, t);
        blank_span(out.live_text, t);
      }
      continue;
    }
    // Strings vanish, quotes included, from code_text only; live_text keeps them. Quoted names
    // stay in both.
    if (t.kind == Tok::String) blank_span(out.code_text, t);
    const auto index = static_cast<std::uint32_t>(out.code.size());
    out.code.push_back(k);
    // A semicolon or a batch end closes the statement. It stays in `code` but belongs to no span,
    // and with no statement open it adds none, so a;;b gives two statements.
    if (t.kind == Tok::Punct && (sql[t.start] == ';' || t.end - t.start > 1)) {
      if (open_statement) out.statements.push_back(current);
      open_statement = false;
      continue;
    }
    if (!open_statement) current.first = index;
    current.last = index;
    open_statement = true;
  }
  // The last statement needs no separator after it.
  if (open_statement) out.statements.push_back(current);
  // Runs once `code` and `statements` are complete, since it reads the tokens between neighbouring
  // statements.
  part_as_parsed(out);
  if (!out.tokens.empty()) {
    const Token& last = out.tokens.back();
    // Looking at the last token is enough, because an unclosed literal runs to the end of the
    // text. An unclosed comment does not count.
    out.open_string = (last.kind == Tok::String || last.kind == Tok::QuotedName) && !last.closed;
  }
  return out;
}

// The content of a U&'...' string or U&"..." name: \XXXX and \+XXXXXX are code points, \\ a
// backslash, a doubled quote one quote.
std::string unicode_escaped(std::string_view c, char close) {
  std::string out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == close && i + 1 < c.size() && c[i + 1] == close) {
      out += close;
      ++i;
      continue;
    }
    if (c[i] != '\\') {
      out += c[i];
      continue;
    }
    if (i + 1 < c.size() && c[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    const bool wide = i + 1 < c.size() && c[i + 1] == '+';
    // \0041 reads four digits from i + 1 and \+000041 six from i + 2; both give an A.
    const std::size_t first = i + (wide ? 2 : 1), n = wide ? 6 : 4;
    char32_t v = 0;
    std::size_t j = first;
    for (; j < c.size() && j < first + n && hex_value(c[j]) >= 0; ++j) v = v * 16 + static_cast<char32_t>(hex_value(c[j]));
    // With too few digits the backslash stays as text, and the loop copies what follows it.
    if (j != first + n) {
      out += c[i];
      continue;
    }
    append_utf8(out, v);
    // The loop's own increment then lands on the first character after the digits.
    i = j - 1;
  }
  return out;
}

std::string token_value(const Lexed& lexed, const Token& t) {
  const std::string_view sql = lexed.sql;
  if (t.kind != Tok::String && t.kind != Tok::QuotedName) return std::string(lexed.text(t));
  std::size_t content_end = t.end;
  if (t.quote == '$') {
    // The length of the opener, which the closer repeats. In $a$x$a$ the body is at 3 and the end
    // at 7, so the content ends at 4 and the value is x.
    const std::size_t tag = t.body - t.start;
    if (t.closed) content_end = t.end - tag;
    return std::string(sql.substr(t.body, content_end - t.body));
  }
  // An unclosed token has no quote to drop, so its content runs to the end of the text.
  if (t.closed && content_end > t.body) --content_end;
  const std::string_view c = sql.substr(t.body, content_end - t.body);
  std::string out;
  if (t.kind == Tok::String && t.prefix == 'x') {
    // Two digits make one byte: X'4142' gives AB. Reading stops at the first pair that is not hex.
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
      const int hi = hex_value(c[i]), lo = hex_value(c[i + 1]);
      if (hi < 0 || lo < 0) break;
      out += static_cast<char>(hi * 16 + lo);
    }
    return out;
  }
  const char close = t.quote == '[' ? ']' : t.quote;
  if (t.prefix == 'u') return unicode_escaped(c, close);
  const bool e_string = t.kind == Tok::String && t.prefix == 'e';
  const bool escapes = t.kind == Tok::String && (lexed.dialect->backslash_escapes || e_string);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (escapes && c[i] == '\\') {
      // Both functions return the index of the last character they used, so the loop's increment
      // moves on to the next one.
      i = e_string ? escape_string_escape(c, i, out) : plain_escape(c, i, out);
      continue;
    }
    out += c[i];
    // The closing character was appended once already; skipping its double turns 'it''s' into
    // it's.
    if (c[i] == close && i + 1 < c.size() && c[i + 1] == close) ++i;
  }
  return out;
}

// Unquoted words, backtick names and bracket names match with ASCII case ignored, but a name in
// double quotes must match exactly: "Role" does not spell role, while [Role] does. A string spells
// no word, whatever it holds.
bool spells(const Lexed& lexed, const Token& t, std::string_view word) {
  if (t.kind == Tok::Word) {
    const std::string_view w = lexed.text(t);
    if (w.size() != word.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (lower(w[i]) != lower(word[i])) return false;
    return true;
  }
  if (t.kind != Tok::QuotedName) return false;
  const std::string v = token_value(lexed, t);
  if (t.quote == '"') return v == word;
  if (v.size() != word.size()) return false;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (lower(v[i]) != lower(word[i])) return false;
  return true;
}

}  // namespace quorlane::safety

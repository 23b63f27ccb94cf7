/*
 * Splits SQL text into tokens under one dialect's settings, turns quoted tokens back into the
 * values they spell, and answers word lookups on keywords, alias rules and calls. Tokenizing runs
 * a single-use Lexer: run() repeats step(), which marks the token's start, picks a reader by the
 * first bytes, moves the position and emits. Token text is mostly a view into the input, so the
 * input has to outlive the tokens. Words go through a hash table built at compile time from the
 * same list that makes the Keyword enum. Executable comments are opened by a separate pass that
 * tokenizes with trivia kept and splices their contents into a new string.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "base/unicode.hpp"
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/alias_words.hpp"
#include "engine/gsp/token.hpp"
#include "sql/escape_string.hpp"

namespace quorlane::gsp {
namespace {

// The word has to be listed in upper case, because keyword_of upper-cases its input and then
// compares bytes exactly.
struct KeywordRow {
  std::string_view word;
  bool table_reserved;
  bool column_reserved;
};

// Row i belongs to the Keyword with value i + 1, since None takes 0 and the enum is made from the
// same list in the same order. The lookups below rest on that offset.
constexpr KeywordRow kKeywords[] = {
#define QL_KW(name, word, t, c) {word, t != 0, c != 0},
#include "engine/gsp/keywords.def"
#undef QL_KW
};
constexpr std::size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

constexpr bool keywords_sorted() {
  for (std::size_t i = 1; i < kKeywordCount; ++i)
    if (!(kKeywords[i - 1].word < kKeywords[i].word)) return false;
  // The comparison is strict, so a word listed twice also fails the build; its second row could
  // otherwise never be reached by the hash lookup.
  return true;
}
static_assert(keywords_sorted(), "keywords.def must stay in ASCII order");

// Every word of a text is looked up, so by a hash of its upper-cased bytes (open addressing,
// a quarter full) rather than a binary search of string comparisons.
constexpr std::uint32_t keyword_hash(std::string_view upper) {
  // This is 32-bit FNV-1a, and the multiplication wraps by design. The same function fills the
  // table and searches it, so both sides have to pass upper-case bytes.
  std::uint32_t h = 2166136261u;
  for (char c : upper) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}
// The smallest power of two that is at least four times the keyword count: 300 keywords would give
// 1200, hence 2048 slots. A power of two lets a mask replace the modulo, and the spare slots
// guarantee that a search for an unknown word meets an empty one and ends.
constexpr std::size_t kKeywordSlots = [] {
  std::size_t n = 1;
  while (n < 4 * kKeywordCount) n *= 2;
  return n;
}();
// Each slot holds a keyword's position plus one, 0 when empty.
constexpr auto kKeywordTable = [] {
  std::array<std::uint16_t, kKeywordSlots> slots{};
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    // A collision moves on to the next slot, wrapping at the end of the table. keyword_of has to
    // probe in this same order to find what is placed here.
    std::size_t at = keyword_hash(kKeywords[i].word) & (kKeywordSlots - 1);
    while (slots[at] != 0) at = (at + 1) & (kKeywordSlots - 1);
    slots[at] = static_cast<std::uint16_t>(i + 1);
  }
  return slots;
}();
// Positions are stored plus one in 16 bits with 0 kept for empty, so the largest stored value has
// to fit as well.
static_assert(kKeywordCount < 0xFFFF);

bool is_ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes that may continue a word, so digits and $ are included: a$1 is one word. What may start a
// word is decided in step(), which sends digits and $ elsewhere first.
constexpr auto kWordAscii = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  return t;
}();
bool is_word_ascii(unsigned char c) { return kWordAscii[c]; }

// Symbol sequences made into one operator token, longest first for each start character.
constexpr std::string_view kOperators[] = {
    "!~~*", "!~~", "!~*", "->>", "#>>", "<=>", "<->", "||/", "-|-",
    "::", ":=", "=>", "->", "#>", "#-", "<>", "<=", ">=", "!=", "==", "|/", "||", "<<", ">>",
    "@>", "<@", "@@", "@?", "&&", "~~*", "~~", "!~", "~*", "?|", "?&", "^@", "**", "!!",
};
// The fallback after the table above: a symbol that begins no longer operator there becomes an
// operator of one character.
constexpr std::string_view kSingleOperators = "+-*/%=<>!~^&|:@?#";
// The symbols a run of which is one operator where the dialect's scanner reads runs; ? stays a
// parameter of its own (id=? is = and ?).
bool is_run_symbol(unsigned char c) {
  return std::string_view("+-*/<>=~!@#%^&|").find(static_cast<char>(c)) != std::string_view::npos;
}
// An operator of the table that holds a ?: where runs are read it is taken whole (jsonb @? path).
bool question_operator_at(std::string_view rest) {
  // The caller has already required a run symbol as first character, and ? is not one, so of the
  // table's entries only @? can match there. ?| and ?& reach the plain table search instead.
  for (std::string_view op : kOperators)
    if (op.find('?') != std::string_view::npos && rest.starts_with(op)) return true;
  return false;
}

// Reads one input once. run() moves the token vector out at the end, so an object cannot be run a
// second time.
class Lexer {
 public:
  Lexer(std::string_view src, Dialect d, TokenizeOptions o, std::vector<Token> buffer)
      : s_(src), set_(settings(d)), opt_(o), out_(std::move(buffer)) {
    // Clearing keeps the capacity of the vector handed in, which is how a caller's storage gets
    // reused.
    out_.clear();
  }

  Result<std::vector<Token>> run() {
    // A guess of one token per four bytes, plus room for Eof; a denser text only makes the vector
    // grow.
    out_.reserve(s_.size() / 4 + 2);
    while (pos_ < s_.size()) {
      // Each step has to move pos_ forward or return an error, otherwise this loop would not end.
      // The first error drops the tokens read so far.
      if (auto err = step(); err) return base::unexpected(std::move(*err));
    }
    Token eof;
    eof.kind = TokenKind::Eof;
    eof.offset = static_cast<std::uint32_t>(pos_);
    eof.line = line_;
    eof.column = col_;
    // An empty view placed at the end of the input, so even Eof's text points into the source.
    eof.text = s_.substr(s_.size());
    out_.push_back(eof);
    return std::move(out_);
  }

 private:
  std::string_view s_;
  // Held by reference, so the settings have to outlive the lexer.
  const DialectSettings& set_;
  TokenizeOptions opt_;
  std::vector<Token> out_;
  // pos_ counts bytes while line_ and col_ count from 1 in lines and characters. Code that moves
  // pos_ without advance() has to update the other two itself, as the white space loop and word()
  // do.
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1, col_ = 1;
  // Start of the token being read.
  std::size_t start_ = 0;
  std::uint32_t sline_ = 1, scol_ = 1;

  // Past the end this gives 0, so look-ahead needs no bounds check. A NUL byte in the input looks
  // the same, so loops that must tell the two apart also ask has().
  unsigned char at(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  bool has(std::size_t i) const { return i < s_.size(); }

  // Moves over `n` bytes, keeping line and column.
  void advance(std::size_t n) {
    const std::size_t end = std::min(s_.size(), pos_ + n);
    for (; pos_ < end; ++pos_) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '\n') {
        ++line_;
        col_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++col_;
      }
    }
  }

  // Reports the start of the token, not the current position, so an unterminated string or comment
  // is located at its opening.
  ParseError error(std::string what) const {
    ParseError e;
    e.kind = ParseError::Kind::Tokenize;
    e.line = sline_;
    e.column = scol_;
    e.message = std::move(what) + " at line " + std::to_string(sline_) + ", column " + std::to_string(scol_);
    return e;
  }

  void emit(TokenKind kind) {
    // Trivia still moves the position when it is dropped. After such a call out_.back() is an
    // older token, so only callers emitting a kept kind may patch it.
    if ((kind == TokenKind::Whitespace || kind == TokenKind::Comment) && !opt_.keep_trivia) return;
    Token t;
    t.kind = kind;
    // The text is whatever lies between begin() and the current position, so a reader has to
    // advance past the whole token, closing quote included, before it emits.
    t.text = s_.substr(start_, pos_ - start_);
    t.offset = static_cast<std::uint32_t>(start_);
    t.line = sline_;
    t.column = scol_;
    out_.push_back(t);
  }
  void emit_string(StringKind k) {
    emit(TokenKind::String);
    out_.back().string_kind = k;
  }

  void begin() {
    start_ = pos_;
    sline_ = line_;
    scol_ = col_;
  }

  // The previous significant token, for the few places where a character's meaning depends on it.
  const Token* previous() const {
    // Skips trivia so that the answer is the same whether or not it is kept. The pointer goes into
    // out_ and is good only until the next token is pushed.
    for (auto it = out_.rbegin(); it != out_.rend(); ++it)
      if (it->kind != TokenKind::Whitespace && it->kind != TokenKind::Comment) return &*it;
    return nullptr;
  }

  std::optional<ParseError> step() {
    // Has to come before anything moves, since both emit() and error() use the start saved here.
    begin();
    const unsigned char c = at(pos_);
    // White space, ASCII and Unicode.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      for (; pos_ < s_.size(); ++pos_) {
        const unsigned char w = static_cast<unsigned char>(s_[pos_]);
        if (w == '\n') {
          ++line_;
          col_ = 1;
        } else if (w == ' ' || w == '\t' || w == '\r' || w == '\f' || w == '\v') {
          ++col_;
        } else {
          break;
        }
      }
      emit(TokenKind::Whitespace);
      return std::nullopt;
    }
    if (c >= 0x80) {
      std::size_t i = pos_;
      // The decoder moves i past the character and gives U+FFFD for malformed bytes. The three
      // bytes EF BF BD spell that character properly, so they get past this test and are refused
      // below as an unexpected character instead.
      char32_t cp = quorlane::base::decode_utf8(s_, i);
      if (cp == 0xFFFD && !(i - pos_ == 3 && s_.substr(pos_, 3) == "\xEF\xBF\xBD"))
        return error("Invalid UTF-8 byte");
      if (quorlane::base::is_white_space(cp)) {
        advance(i - pos_);
        emit(TokenKind::Whitespace);
        return std::nullopt;
      }
      if (quorlane::base::unicode::is_alphabetic(cp)) return word();
      return error("Unexpected character '" + std::string(s_.substr(pos_, i - pos_)) + "'");
    }
    // Comments.
    if (c == '-' && at(pos_ + 1) == '-' && (!set_.dash_comment_needs_blank || !has(pos_ + 2) || at(pos_ + 2) <= 0x20 ||
                                            at(pos_ + 2) == 0x7F))
      return line_comment();
    // A backslash that is first on its line makes the whole line a client command, dropped in the
    // way a comment is.
    if (c == '\\' && set_.client_commands && at_line_start()) return line_comment();
    if (c == '#' && set_.hash_comment) return line_comment();
    if (c == '/' && at(pos_ + 1) == '/' && set_.slash_slash_comment) return line_comment();
    if (c == '/' && at(pos_ + 1) == '*') return block_comment();
    // Strings, with their prefixes.
    if (c == '\'') return quoted_string(0, StringKind::SingleQuoted);
    if (c == '"') {
      if (set_.double_quote_string) return quoted_string(0, StringKind::DoubleQuoted);
      return quoted_word('"', '"');
    }
    if (c == '`') {
      if (set_.backtick_identifier) return quoted_word('`', '`');
      return error("Unexpected character '`'");
    }
    if (c == '[' && set_.bracket_identifier) return quoted_word('[', ']');
    if ((c == 'G' || c == 'g') && set_.go_batches && at_line_start()) {
      if (const std::size_t end = batch_separator_end(); end != 0) {
        // The client ends a batch there, and every statement with it: it reads as a ';'.
        advance(end - pos_);
        emit(TokenKind::Punct);
        // The text becomes a literal instead of a view into the input, while offset, line and
        // column still point at the GO. For this token text.size() is therefore not the length it
        // has in the source.
        out_.back().text = ";";
        return std::nullopt;
      }
    }
    if (is_ascii_alpha(c) || c == '_') {
      // Tried before word(), which would take the N of N'x' as a name and leave an unprefixed
      // string behind it.
      if (auto r = prefixed_string(); r) return *r;
      return word();
    }
    // A dot followed by a digit starts a number, as in .5, unless it stands directly after a name
    // or closing bracket; then it is left to be punctuation.
    if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)) && !follows_name())) return number();
    if (c == '$') return dollar();
    if (c == '@' && set_.at_variable) {
      // One or two @ signs and then a name start make a variable. Otherwise nothing has moved yet,
      // and the @ falls through to the operators below.
      std::size_t i = pos_ + 1;
      if (at(i) == '@') ++i;
      if (is_ascii_alpha(at(i)) || at(i) == '_' || at(i) >= 0x80) {
        advance(i - pos_);
        while (has(pos_) && (is_word_ascii(at(pos_)) || at(pos_) >= 0x80)) advance(1);
        emit(TokenKind::Placeholder);
        return std::nullopt;
      }
    }
    // Reads #t and ##t as words with no keyword and no quote character. A dialect whose # opens a
    // comment has already left above, so this applies only where it does not.
    if (c == '#' && set_.hash_identifier) {
      std::size_t i = pos_ + 1;
      if (at(i) == '#') ++i;
      if (is_ascii_alpha(at(i)) || at(i) == '_') {
        advance(i - pos_);
        while (has(pos_) && is_word_ascii(at(pos_))) advance(1);
        emit(TokenKind::Word);
        return std::nullopt;
      }
    }
    // ?| and ?& are operators, so a ? before | or & is left for the table. Any other ? is a
    // parameter, with its digits if it has some: ?12 is one token.
    if (c == '?' && at(pos_ + 1) != '|' && at(pos_ + 1) != '&') {
      advance(1);
      while (has(pos_) && is_digit(at(pos_))) advance(1);
      emit(TokenKind::Placeholder);
      return std::nullopt;
    }
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ';' || c == '.') {
      advance(1);
      emit(TokenKind::Punct);
      return std::nullopt;
    }
    // Neither :> nor !:> is in the operator table, so without this test they would come out as
    // separate symbols.
    if (set_.colon_gt_cast && (c == ':' || c == '!')) {
      const std::string_view op = c == ':' ? ":>" : "!:>";
      if (s_.substr(pos_, op.size()) == op) {
        advance(op.size());
        emit(TokenKind::Operator);
        return std::nullopt;
      }
    }
    // Has to precede the run reader, which stops before a // and would give two single slashes.
    if (set_.slash_slash_division && c == '/' && at(pos_ + 1) == '/') {
      advance(2);
      emit(TokenKind::Operator);
      return std::nullopt;
    }
    if (set_.operator_runs && is_run_symbol(c) && !question_operator_at(s_.substr(pos_))) {
      // The whole run is one operator, up to a comment's opening (and a //, which is integer
      // division only where the dialect says so, above); one that holds none of the symbols
      // below sheds the + and - it ends in (1*-1 is * and -, 1+~1 the operator +~).
      std::size_t end = pos_;
      while (has(end) && is_run_symbol(at(end)) &&
             !((at(end) == '-' && at(end + 1) == '-') || (at(end) == '/' && at(end + 1) == '*') ||
               (at(end) == '/' && at(end + 1) == '/')))
        ++end;
      // The run can be empty when it starts on a pair the loop stops at, such as the -- of --1
      // where a comment needs a blank. Taking at least one character keeps the lexer moving.
      std::size_t size = std::max<std::size_t>(end - pos_, 1);
      if (s_.substr(pos_, size).find_first_of("~!@#%^&|") == std::string_view::npos)
        while (size > 1 && (at(pos_ + size - 1) == '+' || at(pos_ + size - 1) == '-')) --size;
      advance(size);
      emit(TokenKind::Operator);
      return std::nullopt;
    }
    for (std::string_view op : kOperators) {
      // Where these operators are off, the entries holding a ~ are skipped and !~ is read as ! and
      // then ~ by the fallback below.
      if (!set_.tilde_match_operators && op.find('~') != std::string_view::npos) continue;
      if (op[0] == static_cast<char>(c) && s_.substr(pos_, op.size()) == op) {
        advance(op.size());
        emit(TokenKind::Operator);
        return std::nullopt;
      }
    }
    if (kSingleOperators.find(static_cast<char>(c)) != std::string_view::npos) {
      advance(1);
      emit(TokenKind::Operator);
      return std::nullopt;
    }
    if (c < 0x20 || c == 0x7F) return error("Unexpected control character");
    return error("Unexpected character '" + std::string(1, static_cast<char>(c)) + "'");
  }

  // Where a line holding only GO [count] [-- comment] ends its GO and count, the word standing
  // at pos_; 0 where the line holds anything else.
  std::size_t batch_separator_end() const {
    if (!(at(pos_ + 1) == 'O' || at(pos_ + 1) == 'o')) return 0;
    std::size_t i = pos_ + 2, end = i;
    auto blanks = [&] {
      while (at(i) == ' ' || at(i) == '\t') ++i;
    };
    blanks();
    // A count needs a blank before it: GO 5 ends after the 5, while GO5 stops at the digit and
    // gives 0. The end returned leaves out trailing blanks and any comment, which become tokens of
    // their own.
    if (i > end && is_digit(at(i))) {
      while (is_digit(at(i))) ++i;
      end = i;
      blanks();
    }
    if (!has(i) || at(i) == '\n' || at(i) == '\r' || (at(i) == '-' && at(i + 1) == '-')) return end;
    return 0;
  }

  // True when only blanks stand between here and the previous line break or the start of the
  // input.
  bool at_line_start() const {
    for (std::size_t i = pos_; i > 0; --i) {
      const char p = s_[i - 1];
      if (p == '\n') return true;
      if (p != ' ' && p != '\t' && p != '\r') return false;
    }
    return true;
  }

  bool follows_name() const {
    const Token* p = previous();
    if (!p || pos_ == 0) return false;
    // Only a name written directly before the dot makes `t.1` a field access.
    if (p->offset + p->text.size() != pos_) return false;
    return p->kind == TokenKind::Word || p->is_punct(')') || p->is_punct(']');
  }

  std::optional<ParseError> line_comment() {
    while (has(pos_) && at(pos_) != '\n' && !(at(pos_) == '\r' && set_.carriage_return_ends_comment)) advance(1);
    // The line break is not part of the comment; the next step reads it as white space and counts
    // the line.
    emit(TokenKind::Comment);
    return std::nullopt;
  }

  std::optional<ParseError> block_comment() {
    advance(2);
    int depth = 1;
    while (has(pos_)) {
      if (at(pos_) == '*' && at(pos_ + 1) == '/') {
        advance(2);
        if (--depth == 0) {
          emit(TokenKind::Comment);
          return std::nullopt;
        }
      } else if (set_.nested_comments && at(pos_) == '/' && at(pos_ + 1) == '*') {
        advance(2);
        ++depth;
      } else {
        advance(1);
      }
    }
    return error("Unterminated block comment");
  }

  // A string from the quote at pos_ + prefix; doubled quotes stay inside, and so does a
  // quote after a backslash where the dialect (or the E prefix) escapes.
  std::optional<ParseError> quoted_string(std::size_t prefix, StringKind kind) {
    const bool raw = kind == StringKind::Raw || kind == StringKind::RawBytes;
    // A raw string takes backslashes literally even in a dialect that escapes with them, so r'\'
    // is complete.
    const bool backslash = !raw && (set_.backslash_escape || kind == StringKind::Escaped);
    const char q = static_cast<char>(at(pos_ + prefix));
    if (set_.triple_quoted_string && at(pos_ + prefix + 1) == static_cast<unsigned char>(q) &&
        at(pos_ + prefix + 2) == static_cast<unsigned char>(q)) {
      const std::string_view delim = s_.substr(pos_ + prefix, 3);
      std::size_t i = pos_ + prefix + 3;
      for (;;) {
        if (i >= s_.size()) return error("Unterminated string literal");
        if (backslash && s_[i] == '\\') {
          // This may step past the end after a final backslash; the bounds check at the top of the
          // loop then reports the string as unterminated.
          i += 2;
          continue;
        }
        if (s_.substr(i, 3) == delim) break;
        ++i;
      }
      advance(i + 3 - pos_);
      // Only strings without a prefix get a triple kind; a prefixed one keeps the kind its prefix
      // gave it.
      emit_string(kind == StringKind::SingleQuoted   ? StringKind::TripleSingle
                  : kind == StringKind::DoubleQuoted ? StringKind::TripleDouble
                                                     : kind);
      return std::nullopt;
    }
    // Starts behind the opening quote and leaves i on the closing one. For N'ab' at position 0, i
    // starts at 2 and stops at 4, so 5 bytes are consumed.
    std::size_t i = pos_ + prefix + 1;
    for (;;) {
      if (i >= s_.size()) return error("Unterminated string literal");
      const char ch = s_[i];
      if (backslash && ch == '\\') {
        i += 2;
        continue;
      }
      if (ch == q) {
        if (i + 1 < s_.size() && s_[i + 1] == q) {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    advance(i + 1 - pos_);
    emit_string(kind);
    return std::nullopt;
  }

  std::optional<ParseError> quoted_word(char open, char close, std::size_t prefix = 0) {
    // Backslashes have no meaning in a quoted name. Only the doubled closing character stays
    // inside, so [a]]b] is one name.
    std::size_t i = pos_ + prefix + 1;
    for (;;) {
      if (i >= s_.size()) return error("Unterminated quoted identifier");
      if (s_[i] == close) {
        if (i + 1 < s_.size() && s_[i + 1] == close) {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    ++i;
    // U&"..." UESCAPE 'c': the escape character is part of the name's spelling.
    if (prefix) {
      // Looks ahead with j and moves i only once the whole clause has matched. With anything less,
      // such as a missing quote, the token ends at the name and the rest is read as separate
      // tokens.
      std::size_t j = i;
      while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n' || s_[j] == '\r')) ++j;
      if (j + 7 <= s_.size() && std::equal(s_.begin() + static_cast<std::ptrdiff_t>(j), s_.begin() + static_cast<std::ptrdiff_t>(j + 7), "uescape",
                                          [](char a, char b) { return (a | 0x20) == b; })) {
        j += 7;
        while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n' || s_[j] == '\r')) ++j;
        if (j + 2 < s_.size() && s_[j] == '\'' && s_[j + 2] == '\'') i = j + 3;
      }
    }
    advance(i - pos_);
    emit(TokenKind::Word);
    out_.back().quote = open;
    return std::nullopt;
  }

  // N'..', E'..', X'..', B'..', r'..', b'..', rb'..', U&'..'; nullopt when the word is no prefix.
  std::optional<std::optional<ParseError>> prefixed_string() {
    // A double quote follows a prefix as a string only where double quotes delimit strings;
    // elsewhere r"x" is the word r and then a quoted name.
    auto quote_at = [&](std::size_t i) {
      const unsigned char q = at(i);
      return q == '\'' || (q == '"' && set_.double_quote_string);
    };
    const unsigned char c = at(pos_);
    // Clears the bit that tells ASCII lower case from upper case, so n and N test alike.
    const unsigned char u = c & ~0x20;
    // The outer optional says whether a prefix was found, the inner one carries any error.
    // Returning quoted_string's result fills the outer one even when there is no error.
    if (u == 'N' && at(pos_ + 1) == '\'') return quoted_string(1, StringKind::National);
    if (u == 'X' && at(pos_ + 1) == '\'') return quoted_string(1, StringKind::Hex);
    if (u == 'E' && at(pos_ + 1) == '\'' && set_.escape_string_prefix) return quoted_string(1, StringKind::Escaped);
    if (u == 'U' && at(pos_ + 1) == '&' && at(pos_ + 2) == '\'') return quoted_string(2, StringKind::Unicode);
    if (u == 'U' && at(pos_ + 1) == '&' && at(pos_ + 2) == '"' && set_.unicode_escape_names && !set_.double_quote_string)
      return quoted_word('"', '"', 2);
    if (set_.prefixed_raw_string) {
      const unsigned char u2 = at(pos_ + 1) & ~0x20;
      if ((u == 'R' && u2 == 'B') || (u == 'B' && u2 == 'R')) {
        if (quote_at(pos_ + 2)) return quoted_string(2, StringKind::RawBytes);
      }
      if (u == 'R' && quote_at(pos_ + 1)) return quoted_string(1, StringKind::Raw);
      if (u == 'B' && quote_at(pos_ + 1)) return quoted_string(1, StringKind::Bytes);
    } else if (u == 'B' && at(pos_ + 1) == '\'') {
      // The same spelling means two things: b'01' is a bit string here, but a byte string in
      // dialects with prefixed raw strings.
      return quoted_string(1, StringKind::Bit);
    }
    return std::nullopt;
  }

  std::optional<ParseError> word() {
    while (has(pos_)) {
      const unsigned char c = at(pos_);
      if (is_word_ascii(c)) {
        // A run of ASCII word bytes holds no line break and no continuation byte: one column each.
        std::size_t i = pos_ + 1;
        while (i < s_.size() && is_word_ascii(static_cast<unsigned char>(s_[i]))) ++i;
        col_ += static_cast<std::uint32_t>(i - pos_);
        pos_ = i;
      } else if (c >= 0x80) {
        std::size_t i = pos_;
        char32_t cp = quorlane::base::decode_utf8(s_, i);
        // Ends the word without an error. The next step() decodes the same bytes again and decides
        // whether they are white space, another token or an error.
        if (cp == 0xFFFD || !quorlane::base::unicode::is_alphanumeric(cp)) break;
        advance(i - pos_);
      } else {
        break;
      }
    }
    emit(TokenKind::Word);
    out_.back().keyword = keyword_of(out_.back().text);
    return std::nullopt;
  }

  std::optional<ParseError> number() {
    std::size_t i = pos_;
    // At least one hex digit has to follow: 0x1F is one number, while 0x alone is the number 0 and
    // then the word x.
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && std::isxdigit(at(i + 2))) {
      i += 2;
      while (std::isxdigit(at(i))) ++i;
    } else {
      while (is_digit(at(i))) ++i;
      // A dot followed by a second dot is left out, so 1.. does not swallow the first of the two;
      // a single trailing dot, as in 1., belongs to the number.
      if (at(i) == '.' && at(i + 1) != '.') {
        ++i;
        while (is_digit(at(i))) ++i;
      }
      if ((at(i) == 'e' || at(i) == 'E') &&
          (is_digit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && is_digit(at(i + 2))))) {
        // Skips the e together with the sign or first digit that was just checked. An e with no
        // digits after it is not taken: 1e is the number 1 and then a word.
        i += 2;
        while (is_digit(at(i))) ++i;
      }
    }
    advance(i - pos_);
    emit(TokenKind::Number);
    return std::nullopt;
  }

  std::optional<ParseError> dollar() {
    // $$...$$ and $tag$...$tag$.
    if (set_.dollar_quoted_string) {
      // A tag may contain digits but not start with one, so $1 stays available as a placeholder.
      // If no second $ ends the tag, nothing has moved and the placeholder test below gets its
      // turn.
      std::size_t i = pos_ + 1;
      while (is_ascii_alpha(at(i)) || at(i) == '_' || (i > pos_ + 1 && is_digit(at(i)))) ++i;
      if (at(i) == '$') {
        const std::string_view tag = s_.substr(pos_, i + 1 - pos_);
        // The closing tag has to match byte for byte, and everything before it is content: in $a$
        // x $$ y $a$ the inner $$ ends nothing.
        const std::size_t end = s_.find(tag, i + 1);
        if (end == std::string_view::npos) return error("Unterminated dollar-quoted string");
        advance(end + tag.size() - pos_);
        emit_string(StringKind::DollarQuoted);
        return std::nullopt;
      }
    }
    if (set_.dollar_placeholder && (is_digit(at(pos_ + 1)) || is_ascii_alpha(at(pos_ + 1)) || at(pos_ + 1) == '_')) {
      advance(1);
      while (has(pos_) && is_word_ascii(at(pos_)) && at(pos_) != '$') advance(1);
      emit(TokenKind::Placeholder);
      return std::nullopt;
    }
    return error("Unexpected character '$'");
  }
};

}  // namespace

Keyword keyword_of(std::string_view word) {
  // The limit is the size of the buffer below. A keyword longer than 24 bytes could not be found,
  // so the two numbers have to grow together with the list.
  if (word.empty() || word.size() > 24) return Keyword::None;
  char buf[24];
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    buf[i] = c;
  }
  const std::string_view up(buf, word.size());
  for (std::size_t at = keyword_hash(up) & (kKeywordSlots - 1);; at = (at + 1) & (kKeywordSlots - 1)) {
    const std::uint16_t slot = kKeywordTable[at];
    if (slot == 0) return Keyword::None;
    // The slot value is the row's position plus one, which is exactly the enum's value, so it
    // converts without a lookup.
    if (kKeywords[slot - 1].word == up) return static_cast<Keyword>(slot);
  }
}

std::string_view keyword_text(Keyword k) {
  const auto i = static_cast<std::size_t>(k);
  // None and values beyond the list give an empty text instead of reading outside the table.
  return i == 0 || i > kKeywordCount ? std::string_view() : kKeywords[i - 1].word;
}
bool reserved_as_table_alias(Keyword k) {
  const auto i = static_cast<std::size_t>(k);
  return i != 0 && i <= kKeywordCount && kKeywords[i - 1].table_reserved;
}
bool reserved_as_column_alias(Keyword k) {
  const auto i = static_cast<std::size_t>(k);
  return i != 0 && i <= kKeywordCount && kKeywords[i - 1].column_reserved;
}

namespace {
// Each table here defines its own row macro before including a word list, so one .def feeds
// several tables and a row lands only in the table whose macro it uses.
constexpr AliasWordsRow kRefusedAny[] = {
#define QL_RESERVED_ALIASES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedBare[] = {
#define QL_RESERVED_BARE_ALIASES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedTable[] = {
#define QL_RESERVED_TABLE_ALIASES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedBareTable[] = {
#define QL_RESERVED_BARE_TABLE_ALIASES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedExpression[] = {
#define QL_RESERVED_EXPRESSION_NAMES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedQualified[] = {
#define QL_RESERVED_QUALIFIED_NAMES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kRefusedColumns[] = {
#define QL_RESERVED_COLUMN_NAMES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
// Unlike the other refusal tables, this one is filled from the list of bare calls.
constexpr AliasWordsRow kRefusedEmptyParentheses[] = {
#define QL_CALLS_WITHOUT_PARENTHESES(d, words) {SqlDialect::d, words},
#include "sql/bare_calls.def"
};
constexpr AliasWordsRow kExpressionNames[] = {
#define QL_EXPRESSION_NAMES(d, words) {SqlDialect::d, words},
#include "engine/gsp/alias_words.def"
};
constexpr AliasWordsRow kBareCalls[] = {
#define QL_BARE_CALLS(d, words) {SqlDialect::d, words},
#include "sql/bare_calls.def"
};
constexpr AliasWordsRow kColumnFirstCalls[] = {
#define QL_COLUMN_FIRST_CALLS(d, words) {SqlDialect::d, words},
#include "sql/bare_calls.def"
};
struct TypedCallsRow {
  SqlDialect dialect;
  CallFamily family;
  std::string_view words;
};
constexpr TypedCallsRow kTypedCalls[] = {
#define QL_TYPED_CALLS(d, family, words) {SqlDialect::d, CallFamily::family, words},
#include "sql/bare_calls.def"
};
}  // namespace

std::optional<std::string_view> bare_call_words(BareCalls kind, Dialect parsed) {
  const std::span<const AliasWordsRow> rows =
      kind == BareCalls::Always ? std::span<const AliasWordsRow>(kBareCalls) : std::span<const AliasWordsRow>(kColumnFirstCalls);
  for (const AliasWordsRow& row : rows)
    if (dialect_for_queries(row.dialect) == parsed) return row.words;
  return std::nullopt;
}

// Here the word is part of the test, so every row of the dialect gets searched until one holds it.
// No case folding happens here; the caller passes the word in lower case.
std::optional<CallFamily> bare_call_family(Dialect parsed, std::string_view lower_word) {
  for (const TypedCallsRow& row : kTypedCalls)
    if (dialect_for_queries(row.dialect) == parsed && in_word_list(row.words, lower_word)) return row.family;
  return std::nullopt;
}

std::span<const AliasWordsRow> expression_name_rows() { return kExpressionNames; }

std::span<const AliasWordsRow> refused_alias_rows(RefusedAliases kind) {
  switch (kind) {
    case RefusedAliases::Any: return kRefusedAny;
    case RefusedAliases::Bare: return kRefusedBare;
    case RefusedAliases::Table: return kRefusedTable;
    case RefusedAliases::BareTable: return kRefusedBareTable;
    case RefusedAliases::Expression: return kRefusedExpression;
    case RefusedAliases::Qualified: return kRefusedQualified;
    case RefusedAliases::Column: return kRefusedColumns;
    case RefusedAliases::EmptyParentheses: return kRefusedEmptyParentheses;
  }
  // Reached only for a value outside the enumerators, which then refuses nothing.
  return {};
}

Result<std::vector<Token>> tokenize(std::string_view sql, Dialect dialect, TokenizeOptions options) {
  return tokenize(sql, dialect, options, {});
}

std::optional<std::string> open_executable_comments(std::string_view sql, Dialect dialect) {
  const DialectSettings& set = settings(dialect);
  // A cheap way out that spares the tokenizing for dialects without such comments and for texts
  // without a comment opening.
  if (!set.executable_comments || sql.find("/*") == std::string_view::npos) return std::nullopt;
  auto tokens = tokenize(sql, dialect, {.keep_trivia = true});
  if (!tokens) return std::nullopt;
  std::string out;
  bool opened = false;
  std::size_t copied = 0;
  for (const Token& t : *tokens) {
    if (t.kind != TokenKind::Comment) continue;
    if (!t.text.ends_with("*/")) continue;
    const auto code = executable_comment_code(set, t.text);
    if (!code || t.text.size() < *code + 2) continue;
    const std::size_t open = *code;
    out.append(sql.substr(copied, t.offset - copied)).append(" ");
    out.append(t.text.substr(open, t.text.size() - 2 - open)).append(" ");
    copied = t.offset + t.text.size();
    opened = true;
  }
  if (!opened) return std::nullopt;
  out.append(sql.substr(copied));
  return out;
}

Result<std::vector<Token>> tokenize(std::string_view sql, Dialect dialect, TokenizeOptions options,
                                    std::vector<Token> buffer) {
  // Offsets, lines and columns are 32 bits wide. The largest size let through is 0xFFFFFFFE, so
  // even Eof's column, at most that size plus one, still fits.
  if (sql.size() >= 0xFFFFFFFFu) {
    ParseError e{ParseError::Kind::Tokenize, "Input too large at line 1, column 1", 1, 1};
    return base::unexpected(std::move(e));
  }
  return Lexer(sql, dialect, options, std::move(buffer)).run();
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Folds upper-case letters to lower case; digits have already returned.
  c = static_cast<char>(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `raw` with each escape (the escape character and four hex digits, it and + and six, it twice)
// replaced by the character it spells. A malformed escape stays as written.
std::string unicode_escapes(std::string_view raw, char escape) {
  std::string out;
  for (std::size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] != escape) {
      out += raw[k];
      continue;
    }
    if (k + 1 < raw.size() && raw[k + 1] == escape) {
      out += escape;
      ++k;
      continue;
    }
    // \0061 has its digits one place after the escape and four of them; \+000061 has them two
    // places after and six.
    const bool wide = k + 1 < raw.size() && raw[k + 1] == '+';
    const std::size_t first = k + (wide ? 2 : 1), digits = wide ? 6 : 4;
    char32_t cp = 0;
    bool ok = first + digits <= raw.size();
    for (std::size_t d = 0; ok && d < digits; ++d) {
      const int h = hex_digit(raw[first + d]);
      ok = h >= 0;
      cp = cp * 16 + static_cast<char32_t>(h < 0 ? 0 : h);
    }
    if (!ok || cp == 0 || cp > 0x10FFFF) {
      // Only the escape character is copied. The characters after it are read again as ordinary
      // text, so a malformed escape comes out unchanged.
      out += raw[k];
      continue;
    }
    quorlane::base::append_utf8(out, cp);
    // Leaves k on the last digit for the loop to step past: in \0061b, k goes from 0 to 4 and the
    // next round reads b.
    k = first + digits - 1;
  }
  return out;
}

// "d\0061ta" [UESCAPE '!']: the name the server reads.
std::string unicode_name(std::string_view quoted) {
  std::string raw;
  // The text begins at the opening quote, with U& already cut off by the caller.
  std::size_t i = 1;
  for (; i < quoted.size(); ++i) {
    if (quoted[i] == '"') {
      if (i + 1 < quoted.size() && quoted[i + 1] == '"') {
        raw += '"';
        ++i;
        continue;
      }
      break;
    }
    raw += quoted[i];
  }
  char escape = '\\';
  // The search starts at the closing double quote, so an apostrophe inside the name is not
  // mistaken for the one that opens the UESCAPE character.
  if (const std::size_t mark = quoted.find('\'', i); mark != std::string_view::npos && mark + 1 < quoted.size())
    escape = quoted[mark + 1];
  return unicode_escapes(raw, escape);
}

}  // namespace

std::string token_value(const Token& t, Dialect dialect) {
  std::string_view body = t.text;
  bool backslash = false;
  char q = 0;
  if (t.kind == TokenKind::Word) {
    // A bare word comes back as it was written, with no case folding.
    if (!t.quote) return std::string(body);
    if (t.quote == '"' && body.size() > 2 && (body[0] | 0x20) == 'u' && body[1] == '&') return unicode_name(body.substr(2));
    q = t.quote == '[' ? ']' : t.quote;
    body = body.substr(1, body.size() >= 2 ? body.size() - 2 : 0);
  } else if (t.kind == TokenKind::String) {
    switch (t.string_kind) {
      case StringKind::DollarQuoted: {
        // The length of the opening tag with both dollar signs. For $tag$x$tag$ it is 5, and 11 -
        // 2 * 5 leaves the one byte x.
        const std::size_t tag = body.find('$', 1) + 1;
        return std::string(body.substr(tag, body.size() - 2 * tag));
      }
      case StringKind::TripleSingle:
      case StringKind::TripleDouble:
        return std::string(body.substr(3, body.size() - 6));
      default: break;
    }
    std::size_t prefix = body.find_first_of("'\"");
    q = body[prefix];
    // Drops the prefix and both quotes: N'ab' has its quote at 1 and 5 bytes in all, which leaves
    // 2. The contents of X'1F' stay the two characters 1F and are not turned into a byte.
    body = body.substr(prefix + 1, body.size() - prefix - 2);
    if (t.string_kind == StringKind::Escaped || t.string_kind == StringKind::Unicode) {
      // Doubled quotes undoubled, each escape kept whole for the decoding after.
      const bool escaped = t.string_kind == StringKind::Escaped;
      std::string raw;
      for (std::size_t i = 0; i < body.size(); ++i) {
        // Copies a backslash along with the character after it, so the quote in E'it\'s' is not
        // taken for the first half of a doubled quote.
        if (escaped && body[i] == '\\' && i + 1 < body.size()) raw += body[i++];
        else if (body[i] == q && i + 1 < body.size() && body[i + 1] == q) ++i;
        raw += body[i];
      }
      return escaped ? vernatic::decode_escape_string(raw) : unicode_escapes(raw, '\\');
    }
    const bool raw = t.string_kind == StringKind::Raw || t.string_kind == StringKind::RawBytes;
    backslash = !raw && (settings(dialect).backslash_escape || t.string_kind == StringKind::Escaped);
  } else {
    // Numbers, operators and the other kinds carry no quotes to remove, so their text is the
    // value.
    return std::string(body);
  }
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A backslash that is the last character has nothing to escape and is copied as it is.
    if (backslash && c == '\\' && i + 1 < body.size()) {
      const char n = body[++i];
      switch (n) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'b': out += '\b'; break;
        case 'Z': out += '\x1A'; break;
        // A pattern's escaped wildcards keep their backslash: LIKE 'a\_%' reads an underscore.
        case '%':
        case '_': out += '\\', out += n; break;
        default: out += n;
      }
      continue;
    }
    // Skips the first of two quotes so the second is copied: it''s gives it's. For a bracketed
    // name q is ], so a]]b gives a]b.
    if (c == q && i + 1 < body.size() && body[i + 1] == q) ++i;
    out += c;
  }
  return out;
}

}  // namespace quorlane::gsp

#include "sql/tokens/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include <fmt/format.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/unicode.hpp"
#include "base/char_offsets.hpp"
#include "base/utf8.hpp"
#include "base/unicode_classes.hpp"

namespace vernatic {

namespace {

using quorlane::base::append_utf8;
using quorlane::base::CharOffsets;
using quorlane::base::decode_utf8;
using quorlane::base::trim_white_space;

// A position past the end of the input reads as this, which equals no character.
constexpr char32_t kNone = 0x110000;

#define QL_HOT __attribute__((always_inline)) inline

constexpr bool is_digit(char32_t c) { return c - U'0' < 10u; }
constexpr bool is_ascii_alpha(char32_t c) { return c < 128 && ((c | 32) - U'a') < 26u; }
constexpr bool is_ascii_alnum(char32_t c) { return is_digit(c) || is_ascii_alpha(c); }
constexpr bool is_hex(char32_t c) { return is_digit(c) || (c < 128 && ((c | 32) - U'a') < 6u); }
constexpr char32_t ascii_lower(char32_t c) { return c - U'A' < 26u ? c + 32 : c; }
constexpr char32_t ascii_upper(char32_t c) { return c - U'a' < 26u ? c - 32 : c; }

inline bool is_alnum_any(char32_t c) { return c < 128 ? is_ascii_alnum(c) : quorlane::base::unicode::is_alphanumeric(c); }

// Letters, digits, underscores and Unicode letters and numbers: what continues a name.
inline bool is_name_char(char32_t c) { return c == U'_' || is_alnum_any(c); }

inline bool is_extra_space(char32_t c) {
  return c == 0x00A0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0xFEFF;
}

// ASCII characters that continue a word ('#' is decided by what follows it).
constexpr std::array<bool, 128> kWordChar = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 128; ++c)
    t[static_cast<std::size_t>(c)] = is_ascii_alnum(static_cast<char32_t>(c)) || c == '_' || c == '$' || c == '@';
  return t;
}();

bool eq_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(static_cast<unsigned char>(a[i])) != ascii_upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool all_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size(), i = 0;
#ifdef __SSE2__
  for (; i + 64 <= n; i += 64) {
    const auto at = [p, i](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k)); };
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(at(0), at(16)), _mm_or_si128(at(32), at(48)))) != 0)
      return false;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) & 0x80) return false;
  return true;
}

struct Op {
  std::u32string_view text;
  TokenType type;
};

// Three- and four-character operators and the two-character ones that must be tried among
// them, in the order they are tried.
constexpr Op kLongOps[] = {
    {U"-|-", TokenType::Adjacent},     {U"||/", TokenType::DPipeSlash},   {U"#>>", TokenType::DHashArrow},
    {U"->>", TokenType::DArrow},       {U"<=>", TokenType::NullsafeEq},   {U"<->", TokenType::LrArrow},
    {U"<@", TokenType::LtAt},          {U"@>", TokenType::AtGt},          {U"~~~", TokenType::Glob},
    {U"~~*", TokenType::ILike},        {U"!~~*", TokenType::NotILike},    {U"!~~", TokenType::NotLike},
    {U"!~*", TokenType::NotIRLike},    {U"!:>", TokenType::NColonGt},     {U"?::", TokenType::QDColon},
    {U"!~", TokenType::NotRLike},      {U"~~", TokenType::Like},          {U"~*", TokenType::IRLike},
    {U"::$", TokenType::DColonDollar}, {U"::%", TokenType::DColonPercent}, {U"::?", TokenType::DColonQMark},
};

constexpr std::array<bool, 128> char_set(std::string_view chars) {
  std::array<bool, 128> t{};
  for (char c : chars) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr auto kLongOpStart = char_set("-|#<@~!?:");

// What, right after a plain run of word characters, sends the word to the full reading (a byte
// past ASCII, or a character that may continue or qualify it).
constexpr std::array<bool, 256> kWordNeedsFullRead = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("#='\"&")) t[static_cast<unsigned char>(c)] = true;
  for (std::size_t c = 128; c < 256; ++c) t[c] = true;
  return t;
}();

// What an ASCII character means between tokens.
constexpr std::uint8_t kBeginsToken = 0, kBlank = 1, kOther = 2;
// Bytes past ASCII go to the full test, so that a byte needs no range check first.
constexpr std::array<std::uint8_t, 256> kTriviaClass = [] {
  std::array<std::uint8_t, 256> t{};
  t[' '] = t['\t'] = t['\r'] = kBlank;
  t['\n'] = t['#'] = t['-'] = t['/'] = kOther;
  for (std::size_t c = 128; c < 256; ++c) t[c] = kOther;
  return t;
}();
constexpr auto kTwoCharOpStart = char_set("!#&*-.:<=>?@^|");

// What a byte may begin on the tokenizer's fast paths: a plain word, or a one-character token
// (a byte that no quote, number, comment, operator or variable rule reads first).
constexpr std::uint8_t kFastNone = 0, kFastWord = 1, kFastSingle = 2;
constexpr std::array<std::uint8_t, 128> kFastClass = [] {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t c = 0; c < 128; ++c) {
    const auto ch = static_cast<char32_t>(c);
    if (is_ascii_alpha(ch) || ch == U'_')
      t[c] = kFastWord;
    else if (ch != U'"' && ch != U'\'' && !is_digit(ch) && ch != U'.' && ch != U'/' && !kLongOpStart[c] &&
             !kTwoCharOpStart[c] && ch != U'#' && ch != U'@' && ch != U'$')
      t[c] = kFastSingle;
  }
  return t;
}();

constexpr std::optional<TokenType> two_char_op(char32_t c, char32_t c1) {
  using T = TokenType;
  switch (c) {
    case U'!':
      if (c1 == U'=') return T::Neq;
      break;
    case U'#':
      if (c1 == U'-') return T::HashDash;
      if (c1 == U'>') return T::HashArrow;
      break;
    case U'&':
      if (c1 == U'&') return T::DAmp;
      if (c1 == U'<') return T::AmpLt;
      if (c1 == U'>') return T::AmpGt;
      break;
    case U'*':
      if (c1 == U'*') return T::DStar;
      break;
    case U'-':
      if (c1 == U'>') return T::Arrow;
      break;
    case U'.':
      if (c1 == U':') return T::DotColon;
      break;
    case U':':
      if (c1 == U':') return T::DColon;
      if (c1 == U'=') return T::ColonEq;
      if (c1 == U'>') return T::ColonGt;
      break;
    case U'<':
      if (c1 == U'<') return T::LtLt;
      if (c1 == U'=') return T::Lte;
      if (c1 == U'>') return T::Neq;
      break;
    case U'=':
      if (c1 == U'=') return T::Eq;
      if (c1 == U'>') return T::FArrow;
      break;
    case U'>':
      if (c1 == U'=') return T::Gte;
      if (c1 == U'>') return T::GtGt;
      break;
    case U'?':
      if (c1 == U'&') return T::QMarkAmp;
      if (c1 == U'?') return T::DQMark;
      if (c1 == U'|') return T::QMarkPipe;
      break;
    case U'@':
      if (c1 == U'@') return T::AtAt;
      break;
    case U'^':
      if (c1 == U'=') return T::Neq;
      if (c1 == U'@') return T::CaretAt;
      break;
    case U'|':
      if (c1 == U'|') return T::DPipe;
      if (c1 == U'/') return T::PipeSlash;
      if (c1 == U'>') return T::PipeGt;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The characters that stand second in some operator of two or more characters.
constexpr std::array<bool, 128> kOpSecond = [] {
  std::array<bool, 128> t{};
  for (const Op& op : kLongOps) t[op.text[1]] = true;
  // Only the first characters of operators: trying every pair would exceed the constant
  // evaluation budget of some compilers.
  for (char32_t c = 0; c < 128; ++c)
    if (kTwoCharOpStart[c])
      for (char32_t c1 = 0; c1 < 128; ++c1)
        if (two_char_op(c, c1)) t[c1] = true;
  return t;
}();

// The scanner over the input's characters: bytes when the input is all ASCII (a character
// index is then a byte index), decoded code points otherwise.
// List is the token container: a TokenList for the parser, a vector for callers that want one.
template <typename Ch, typename List>
class Scanner {
 public:
  Scanner(const TokenizerConfig& cfg, std::string_view input, const Ch* chars, std::size_t size,
          const CharOffsets* offsets)
      : cfg_(cfg), input_(input), chars_(chars), size_(size), offsets_(offsets) {
    backslash_esc_ = std::find(cfg.escape_chars.begin(), cfg.escape_chars.end(), U'\\') != cfg.escape_chars.end();
    ddl_only_esc_ = backslash_esc_ && cfg.backslash_escapes_ddl_only;
    drop_esc_ = !cfg.escape_drop_chars.empty();
    triple_dq_ = cfg.quotes.find(std::string_view("\"\"\"")) != cfg.quotes.end();
    triple_sq_ = cfg.quotes.find(std::string_view("'''")) != cfg.quotes.end();
    dq_key_ = cfg.quotes.find(std::string_view("\"")) != cfg.quotes.end();
    dq_string_ = dq_key_ && cfg.identifiers.count(U'"') == 0;
    ident_ascii_.fill(kNone);
    for (const auto& [open, close] : cfg.identifiers) {
      if (open < 128)
        ident_ascii_[open] = close;
      else
        ident_other_ = true;
    }
    slash_comments_ = cfg.comments.find(std::string_view("//")) != cfg.comments.end();
    hash_comment_ = cfg.hash_comments || cfg.hash_line_comments;
    // A word's byte stays one where it is no one-character token, a single's where it is one.
    // Runs once per text: without branches, and into a local table, which no other byte written
    // can alias, so that the loop is vectorised.
    std::array<std::uint8_t, 128> fast;
    const std::uint16_t* single = single_.data();
    for (std::size_t c = 0; c < 128; ++c)
      fast[c] = (kFastClass[c] == kFastSingle) == (single[c] != CharTokenMap::kNone) ? kFastClass[c] : kFastNone;
    std::copy(fast.begin(), fast.end(), fast_.begin());
    // A byte that opens a quoted name is never on a fast path.
    for (const auto& [open, close] : cfg.identifiers)
      if (open < 128) fast_[open] = kFastNone;
    // Nor is the G of a GO line where one ends a batch.
    if (cfg.go_batches) fast_['G'] = fast_['g'] = kFastNone;
  }

  // Reads on until the list holds `until` tokens or the text ends (`finished`); false on an error.
  bool run(std::size_t until = std::numeric_limits<std::size_t>::max()) {
    if (!started_) {
      started_ = true;
      if (size_ == 0) {
        finished = true;
        return true;
      }
      // Analytical SQL runs at about five characters a token; a quarter leaves room to spare.
      // Capped, so that one huge literal does not reserve room for millions of tokens.
      tokens.reserve(std::min<std::size_t>(size_ / 4 + 16, TokenList::kFirstChunkMax));
    }
    if (finished) return true;
    // Only a stream stops at a count, and a depth is rarely set: one test per token for both.
    const bool counted = until != std::numeric_limits<std::size_t>::max();
    const bool stops = counted || max_depth != 0;
    if (counted && tokens.size() >= until) return current_ < size_ || finish();
    while (current_ < size_) {
      line_break_ = false;
      skip_trivia();
      if (current_ >= size_) break;
      start_ = current_;
      // Plain words and one-character tokens are settled here, with the tests scan_token
      // would make for them; everything else goes to it.
      const char32_t c = chars_[current_];
      const std::uint8_t fast = sizeof(Ch) == 1 || c < 128 ? fast_[c] : kFastNone;
      if (fast == kFastWord) {
        if (!plain_word()) return false;
      } else if (fast == kFastSingle) {
        skip_flat(current_ + 1);
        emit(static_cast<TokenType>(single_[c]), slice(start_, current_));
      } else if (!scan_token()) {
        return false;
      }
      if (cfg_.format_raw_data) raw_data_rule();
      if (ddl_only_esc_) track_statement();
      if (stops) [[unlikely]] {
        if (max_depth != 0 && too_deep()) {
          finished = true;
          return true;
        }
        if (counted && tokens.size() >= until) break;
      }
    }
    return current_ < size_ || finish();
  }

  List tokens;
  std::optional<Error> error;
  // With a depth set, the scan ends after the bracket that opens past it, and `cut` is set.
  std::size_t max_depth = 0;
  bool cut = false;
  // The whole text is read (or the scan ended at the bracket past the depth).
  bool finished = false;

 private:
  bool started_ = false;
  // The end of the text: its open comment, or its last comments to the last token.
  bool finish() {
    finished = true;
    if (open_comment_) return unterminated_comment();
    if (!pending_.empty() && !tokens.empty()) {
      auto& trailing = last_token().trailing_comments;
      for (auto& c : pending_) trailing.push_back(std::move(c));
      pending_.clear();
    }
    return true;
  }
  // Follows the bracket depth through the token just read.
  bool too_deep() {
    if (current_ != start_ + 1) return false;
    const char32_t c = chars_[start_];
    if (c == '(' || c == '[' || c == '{') {
      if (++depth_ > max_depth) cut = true;
    } else if ((c == ')' || c == ']' || c == '}') && depth_ > 0) {
      --depth_;
    }
    return cut;
  }

  QL_HOT char32_t at(std::size_t i) const { return i < size_ ? static_cast<char32_t>(chars_[i]) : kNone; }
  QL_HOT char32_t peek(std::size_t k = 0) const { return at(current_ + k); }

  QL_HOT void advance() {
    if (chars_[current_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++current_;
  }
  void advance_to(std::size_t i) {
    while (current_ < i) advance();
  }
  // For runs known to hold no line feed.
  QL_HOT void skip_flat(std::size_t i) {
    column_ += i - current_;
    current_ = i;
  }

  QL_HOT std::string_view slice(std::size_t a, std::size_t b) const {
    if (offsets_ == nullptr) return std::string_view(input_.data() + a, b - a);
    const std::size_t from = (*offsets_)[a];
    return std::string_view(input_.data() + from, (*offsets_)[b] - from);
  }

  // The span of the token just read; the text's length was checked to fit it.
  QL_HOT Span here() const {
    return Span{static_cast<std::uint32_t>(start_), static_cast<std::uint32_t>(current_),
                static_cast<std::uint32_t>(line_), static_cast<std::uint32_t>(column_)};
  }

  // A text of the source: a view for the parser's list, whose copy of the source it views; a
  // copy for a vector, which outlives nothing it could view.
  QL_HOT static TokenText source_text(std::string_view text) {
    if constexpr (std::is_same_v<List, TokenList>)
      return TokenText::of_source(text);
    else
      return TokenText(text);
  }

  [[gnu::flatten]] void push(TokenType type, std::string_view text) {
    if constexpr (std::is_same_v<List, TokenList>) {
      emit(type, text);
    } else {
      push_text(type, source_text(text));
    }
  }
  // A text the tokenizer rewrote.
  void push(TokenType type, const std::string& text) { push_text(type, TokenText(text)); }
  void push(TokenType type, const char*) = delete;

  void push_text(TokenType type, TokenText text) {
    Token& tok = tokens.emplace_back(type, std::move(text), here());
    if (!pending_.empty()) {
      tok.leading_comments = std::move(pending_);
      pending_.clear();
    }
  }

  // The push of the fast paths: kept apart so that it is inlined into them alone.
  QL_HOT void emit(TokenType type, std::string_view text) {
    emplace(type, text);
    if (!pending_.empty()) [[unlikely]]
      take_pending();
  }
  // The list's own emplace_back, for a text of the source; the vector's is left out of line
  // by the compiler, which costs a call and a temporary text per token.
  [[gnu::flatten]] void emplace(TokenType type, std::string_view text) {
    if constexpr (std::is_same_v<List, TokenList>)
      tokens.emplace_viewed(type, text, here());
    else
      tokens.emplace_back(type, source_text(text), here());
  }
  [[gnu::noinline]] void take_pending() {
    last_token().leading_comments = std::move(pending_);
    pending_.clear();
  }
  TokenType last_token_type() const { return tokens.back().token_type; }
  // The last token, to attach comments to.
  Token& last_token() {
    if constexpr (std::is_same_v<List, TokenList>)
      return tokens.mutable_back();
    else
      return tokens.back();
  }

  bool fail(std::string message) {
    finished = true;
    error = Error::tokenize(line_, column_, start_, current_, std::move(message));
    return false;
  }
  // Unterminated forms report the end of the input.
  bool fail_at_end(const char* message) {
    advance_to(size_);
    return fail(message);
  }
  bool unterminated_comment() {
    start_ = *open_comment_;
    return fail_at_end("Unterminated comment");
  }

  std::size_t find_line_end(std::size_t from) const {
    for (std::size_t i = from; i < size_; ++i)
      if (chars_[i] == '\n' || chars_[i] == '\r') return i;
    return size_;
  }

  std::size_t find_char(std::size_t from, char32_t c) const {
    for (std::size_t i = from; i < size_; ++i)
      if (static_cast<char32_t>(chars_[i]) == c) return i;
    return size_;
  }

  // ---- white space and comments ----

  void attach_comment(std::string text) {
    if (!line_break_ && !tokens.empty())
      last_token().trailing_comments.push_back(std::move(text));
    else
      pending_.push_back(std::move(text));
  }
  void attach_hash_comment(std::string text) {
    if (!tokens.empty())
      last_token().trailing_comments.push_back(std::move(text));
    else
      pending_.push_back(std::move(text));
  }

  // A comment to the end of the line whose text starts at from.
  void line_comment(std::size_t from, bool hash_style) {
    const std::size_t nl = cfg_.cr_ends_line_comments ? find_line_end(from) : find_char(from, U'\n');
    std::string_view text = slice(from, nl);
    skip_flat(nl);
    if (hash_style) {
      attach_hash_comment(std::string(trim_white_space(text)));
    } else {
      attach_comment(std::string(text));
      line_break_ = true;
    }
  }

  bool slash_comment_allowed() const {
    std::size_t k = current_;
    while (k > 0 && (chars_[k - 1] == ' ' || chars_[k - 1] == '\t')) --k;
    if (k == 0) return true;
    const auto prev = chars_[k - 1];
    return prev != '/' && prev != ':';
  }

  // Returns false when the comment runs to the end of the input: it is then dropped, or an error
  // where comments must be closed.
  bool block_comment() {
    std::size_t i = current_ + 2;
    int depth = 1;
    const bool nest = cfg_.nest_block_comments;
    while (i < size_) {
      const auto ch = chars_[i];
      if (ch == '*' && at(i + 1) == U'/') {
        i += 2;
        if (--depth == 0) {
          std::string text(slice(current_, i));
          advance_to(i);
          attach_comment(std::move(text));
          return true;
        }
      } else if (nest && ch == '/' && at(i + 1) == U'*') {
        ++depth;
        i += 2;
      } else {
        ++i;
      }
    }
    if (!cfg_.unclosed_block_comments) open_comment_ = current_;
    advance_to(size_);
    return false;
  }

  bool executable_comment_opens() const {
    return peek(2) == U'!' || (cfg_.mariadb_executable_comments && peek(2) == U'M' && peek(3) == U'!');
  }

  // What must follow -- for MySQL to read a comment: a blank or a control character (the end of
  // the input counts as one).
  static bool blank_or_control(char32_t c) { return c <= 0x20 || c == 0x7F || c == kNone; }

  // A `/*+` is a hint only where a statement reads one: at its start, or right after the
  // keyword that opens it. Anywhere else the engines take it for a plain comment.
  bool hint_may_follow() const {
    if (tokens.empty()) return true;
    switch (last_token_type()) {
      case TokenType::Semicolon:
      case TokenType::Select:
      case TokenType::Insert:
      case TokenType::Update:
      case TokenType::Delete:
        return true;
      default:
        return false;
    }
  }

  // Whether the engine runs the executable comment at the cursor: a comment of a later release than
  // the engine's, or an unmarked one of another server's releases, is a comment as any other.
  bool executable_comment_runs() const {
    const bool marked = peek(2) == U'M';
    const std::size_t open = current_ + (marked ? 4 : 3);
    std::size_t d = open;
    while (d < size_ && d - open < 7 && is_digit(chars_[d])) ++d;
    if (d - open != 5 && d - open != 6) return true;  // as open_executable_comment reads a version
    std::uint32_t version = 0;
    for (std::size_t i = open; i < d; ++i) version = version * 10 + static_cast<std::uint32_t>(chars_[i] - U'0');
    const bool foreign = !marked && cfg_.foreign_comment_to != 0 && version >= cfg_.foreign_comment_from &&
                         version <= cfg_.foreign_comment_to;
    return !foreign && (cfg_.executable_comment_version == 0 || version <= cfg_.executable_comment_version);
  }

  // `/*!` or `/*M!` and the version after it; what follows is read as tokens up to the closing `*/`.
  void open_executable_comment() {
    std::size_t i = current_ + (peek(2) == U'M' ? 4 : 3);
    std::size_t d = i;
    while (d < size_ && d - i < 7 && is_digit(chars_[d])) ++d;
    if (d - i == 5 || d - i == 6) i = d;
    open_comment_ = current_;
    skip_flat(i);
    executable_open_ = true;
  }

  // Where a line holding only GO [count] [-- comment] ends its GO and count, the word standing at
  // current_; 0 where the line holds anything else.
  std::size_t batch_separator_end() const {
    if (!(peek(1) == U'O' || peek(1) == U'o')) return 0;
    std::size_t i = current_ + 2, end = i;
    const auto blanks = [&] {
      while (i < size_ && (chars_[i] == U' ' || chars_[i] == U'\t')) ++i;
    };
    blanks();
    if (i > end && i < size_ && is_digit(chars_[i])) {
      while (i < size_ && is_digit(chars_[i])) ++i;
      end = i;
      blanks();
    }
    if (i >= size_ || chars_[i] == U'\n' || chars_[i] == U'\r' ||
        (chars_[i] == U'-' && i + 1 < size_ && chars_[i + 1] == U'-'))
      return end;
    return 0;
  }

  // GO n runs its batch n times: read as one end of statement it would run the batch once, so only
  // a GO without a count, or with 1, ends a statement; any other is refused by its words.
  bool runs_once(std::size_t end) const {
    std::size_t i = current_ + 2;
    while (i < end && !is_digit(chars_[i])) ++i;
    if (i == end) return true;
    while (i + 1 < end && chars_[i] == U'0') ++i;
    return end - i == 1 && chars_[i] == U'1';
  }

  // Only blanks stand between the line's start and the current character.
  bool at_line_start() const {
    std::size_t k = current_;
    while (k > 0 && (chars_[k - 1] == ' ' || chars_[k - 1] == '\t' || chars_[k - 1] == '\r')) --k;
    return k == 0 || chars_[k - 1] == '\n';
  }

  void skip_trivia() {
    while (current_ < size_) {
      const char32_t c = chars_[current_];
      if (c == U'\\' && cfg_.client_commands && at_line_start()) {
        line_comment(current_, false);
        continue;
      }
      // Most characters begin a token and most gaps are one blank: settle those without the switch.
      if (sizeof(Ch) == 1 || c < 128) {
        const auto cls = kTriviaClass[c];
        if (cls == kBeginsToken && !(executable_open_ && c == U'*')) return;
        if (cls == kBlank) {
          ++current_;
          ++column_;
          continue;
        }
      }
      switch (c) {
        case U' ':
        case U'\t':
        case U'\r':
          ++current_;
          ++column_;
          continue;
        case U'\n':
          ++current_;
          ++line_;
          column_ = 1;
          line_break_ = true;
          continue;
        case U'#':
          if (hash_comment_) {
            line_comment(current_ + 1, true);
            continue;
          }
          return;
        case U'-':
          if (peek(1) == U'-' && (!cfg_.dash_comments_need_blank || blank_or_control(peek(2)))) {
            line_comment(current_ + 2, false);
            continue;
          }
          return;
        case U'/': {
          const char32_t c1 = peek(1);
          if (c1 == U'/') {
            if (cfg_.hash_comments) {
              line_comment(current_ + 2, true);
              continue;
            }
            if (slash_comments_ && slash_comment_allowed()) {
              line_comment(current_ + 2, false);
              continue;
            }
            return;
          }
          if (c1 == U'*') {
            if (peek(2) == U'+' && hint_may_follow()) return;
            if (cfg_.executable_comments && !executable_open_ && executable_comment_opens() && executable_comment_runs()) {
              open_executable_comment();
              continue;
            }
            if (!block_comment()) return;
            continue;
          }
          return;
        }
        case U'*':
          if (executable_open_ && peek(1) == U'/') {
            executable_open_ = false;
            open_comment_.reset();
            skip_flat(current_ + 2);
            continue;
          }
          return;
        default:
          if (c >= 0x80 && is_extra_space(c)) {
            ++current_;
            ++column_;
            continue;
          }
          return;
      }
    }
  }

  // ---- dispatch ----

  bool scan_token() {
    const char32_t c = chars_[current_];
    if ((c == U'G' || c == U'g') && cfg_.go_batches && at_line_start()) {
      if (const std::size_t end = batch_separator_end(); end != 0) {
        if (!runs_once(end)) {
          std::string go;
          for (std::size_t i = current_; i < end; ++i) go += static_cast<char>(chars_[i]);
          return fail(go + " runs its batch more than once, which no end of statement says");
        }
        skip_flat(end);
        push(TokenType::Semicolon, std::string(";"));
        return true;
      }
    }
    // Letters and '_' start a word unless a table gives them another meaning.
    if ((is_ascii_alpha(c) || c == U'_') && ident_ascii_[c] == kNone && single_[c] == CharTokenMap::kNone)
      return word();
    const char32_t c1 = peek(1);
    const char32_t c2 = peek(2);

    if (c == U'"') {
      if (triple_dq_ && c1 == U'"' && c2 == U'"') return triple_quoted(U'"');
      if (dq_string_) return quoted_string(U'"');
    } else if (c == U'\'') {
      if (triple_sq_ && c1 == U'\'' && c2 == U'\'') return triple_quoted(U'\'');
      return quoted_string(U'\'');
    }
    if (c < 128) {
      if (ident_ascii_[c] != kNone) return quoted_identifier(ident_ascii_[c]);
    } else if (ident_other_) {
      auto it = cfg_.identifiers.find(c);
      if (it != cfg_.identifiers.end()) return quoted_identifier(it->second);
    }
    if (is_digit(c)) {
      if (cfg_.hex_literals && c == U'0' && (c1 == U'x' || c1 == U'X')) return hex_literal();
      return number_from(current_);
    }
    if (c == U'.' && is_digit(c1)) {
      bool starts_number = true;
      if (current_ > 0) {
        const char32_t prev = chars_[current_ - 1];
        if (is_alnum_any(prev) || prev == U'"' || prev == U')' || prev == U'.' || prev == U']' || prev == U'_' ||
            prev == U'`')
          starts_number = false;
      }
      if (starts_number) return number_from_point();
    }
    if (c == U'/' && c1 == U'*' && c2 == U'+') return hint();
    if (c == U'/' && c1 == U'/' && cfg_.double_slash_int_div) {
      skip_flat(current_ + 2);
      push(TokenType::Div, slice(start_, current_));
      return true;
    }

    // No operator of two or more characters has c1 second unless c1 is in kOpSecond: an
    // operator followed by a blank or an operand skips the operator tables.
    if (c < 128 && c1 < 128 && kOpSecond[c1]) {
      if (kLongOpStart[c]) {
          for (const Op& op : kLongOps) {
            if (op.text[0] != c) continue;
            if (!cfg_.tilde_match_operators && op.text.find(U'~') != std::u32string_view::npos) continue;
            bool match = true;
            for (std::size_t k = 1; k < op.text.size(); ++k)
              if (peek(k) != op.text[k]) {
                match = false;
                break;
              }
            if (match) {
              skip_flat(current_ + op.text.size());
              push(op.type, slice(start_, current_));
              return true;
            }
          }
      }
      if (kTwoCharOpStart[c]) {
        if (auto t = two_char_op(c, c1)) {
          skip_flat(current_ + 2);
          push(*t, slice(start_, current_));
          return true;
        }
      }
    }
    if (c < 128) {
      if ((c == U'#' || c == U'@') && (is_alnum_any(c1) || c1 == U'#' || c1 == U'_')) return variable();
      if (c == U'$') return dollar();
      const auto single = cfg_.single_char_tokens.ascii_table()[c];
      if (single != CharTokenMap::kNone) {
        skip_flat(current_ + 1);
        push(static_cast<TokenType>(single), slice(start_, current_));
        return true;
      }
    } else {
      if (auto t = cfg_.single_char_tokens.find(c)) {
        skip_flat(current_ + 1);
        push(*t, slice(start_, current_));
        return true;
      }
      if (c == 0x2044 || c == 0x2212) {
        skip_flat(current_ + 1);
        push(c == 0x2044 ? TokenType::Slash : TokenType::Dash, slice(start_, current_));
        return true;
      }
      if (c == 0x2018 || c == 0x2019) return curly(false);
      if (c == 0x201C || c == 0x201D) return curly(true);
    }
    return word();
  }

  // ---- variables, parameters and dollar forms ----

  bool variable() {
    std::size_t i = current_ + 1;
    if (chars_[current_] == '#' && at(i) == U'#') ++i;
    for (;; ++i) {
      const char32_t d = at(i);
      if (d == kNone) break;
      if (d < 128 ? (kWordChar[d] || d == U'#') : quorlane::base::unicode::is_alphanumeric(d)) continue;
      break;
    }
    skip_flat(i);
    push(TokenType::Var, slice(start_, current_));
    return true;
  }

  bool dollar() {
    const char32_t c1 = peek(1);
    if (c1 != kNone && (is_ascii_alnum(c1) || c1 == U'_' || c1 >= 0x80)) {
      if (tagged_dollar()) return true;
      if (error) return false;
      if (cfg_.dollar_variables) return dollar_variable();
    } else if (c1 == U'$') {
      return untagged_dollar();
    }
    if (is_digit(c1)) {
      std::size_t i = current_ + 1;
      while (is_digit(at(i))) ++i;
      skip_flat(i);
      push(TokenType::Parameter, slice(start_ + 1, current_));
      return true;
    }
    if (cfg_.dollar_variables) return dollar_variable();
    skip_flat(current_ + 1);
    push(TokenType::Dollar, slice(start_, current_));
    return true;
  }

  bool dollar_variable() {
    std::size_t i = current_ + 1;
    for (;; ++i) {
      const char32_t d = at(i);
      if (d == kNone) break;
      if (d < 128 ? (is_ascii_alnum(d) || d == U'_' || d == U'$') : quorlane::base::unicode::is_alphanumeric(d)) continue;
      break;
    }
    skip_flat(i);
    push(TokenType::Var, slice(start_, current_));
    return true;
  }

  static bool is_tag_char(char32_t d) { return d != kNone && (is_ascii_alnum(d) || d == U'_' || d >= 0x80); }

  // Every place where "$tag$" stands, by tag. Built on the first tagged attempt so that a
  // script full of unclosed tags is still read in linear time.
  void build_dollar_index() {
    dollar_index_built_ = true;
    for (std::size_t p = 0; p < size_; ++p) {
      if (chars_[p] != '$') continue;
      std::size_t r = p + 1;
      while (r < size_ && is_tag_char(chars_[r])) ++r;
      if (r > p + 1 && r < size_ && chars_[r] == '$') dollar_index_[slice(p + 1, r)].push_back(p);
    }
  }

  bool tagged_dollar() {
    std::size_t r = current_ + 1;
    while (r < size_ && is_tag_char(chars_[r])) ++r;
    if (r >= size_ || chars_[r] != '$') return false;
    if (!dollar_index_built_) build_dollar_index();
    const std::string_view tag = slice(current_ + 1, r);
    const std::size_t body_start = r + 1;
    // An opening $tag$ without its closing one is no other token: the text is refused, never read
    // as a name and a string. Where $name is a variable, the variable reading is left to run.
    auto unclosed = [this] { return cfg_.dollar_variables ? false : fail_at_end("Unterminated dollar-quoted string"); };
    auto it = dollar_index_.find(tag);
    if (it == dollar_index_.end()) return unclosed();
    const auto& pos = it->second;
    auto close = std::lower_bound(pos.begin(), pos.end(), body_start);
    if (close == pos.end()) return unclosed();
    const std::size_t body_end = *close;
    std::string text;
    text.reserve(tag.size() + 1 + (body_end - body_start));
    text.append(tag);
    text.push_back('\0');
    text.append(slice(body_start, body_end));
    advance_to(body_end + (r - current_) + 1);
    push(TokenType::DollarString, std::move(text));
    return true;
  }

  bool untagged_dollar() {
    const std::size_t body_start = current_ + 2;
    std::size_t p = body_start;
    while (p + 1 < size_ && !(chars_[p] == '$' && chars_[p + 1] == '$')) ++p;
    // Read to the end as a string, it would come back closed: a text that never was.
    if (p + 1 >= size_) return fail_at_end("Unterminated dollar-quoted string");
    const std::string_view text = slice(body_start, p);
    advance_to(p + 2);
    push(TokenType::DollarString, std::move(text));
    return true;
  }

  // ---- hints ----

  bool hint() {
    std::size_t p = current_ + 3;
    while (p + 1 < size_ && !(chars_[p] == '*' && chars_[p + 1] == '/')) ++p;
    if (p + 1 >= size_) return fail_at_end("Unterminated hint comment");
    const std::string_view text = trim_white_space(slice(current_ + 3, p));
    advance_to(p + 2);
    push(TokenType::Hint, std::move(text));
    return true;
  }

  // ---- words ----

  enum class Prefixed { No, Ok, Failed };

  [[gnu::flatten]] bool word() {
    const char32_t c = chars_[current_];
    if (!is_name_char(c)) {
      advance();
      std::string ch;
      // A control character is shown escaped: its raw byte would not show in the message.
      if (c < 0x20 || c == 0x7F) {
        static constexpr std::string_view kNamed[] = {"\\t", "\\n", "\\v", "\\f", "\\r"};
        ch = c >= 0x09 && c <= 0x0D ? std::string(kNamed[c - 0x09]) : fmt::format("\\x{:02X}", static_cast<unsigned>(c));
      } else {
        append_utf8(ch, c);
      }
      return fail(fmt::format("Unexpected character: '{}'", ch));
    }
    std::size_t i = current_ + 1;
    if constexpr (std::is_same_v<Ch, unsigned char>) i = skip_word_bytes(i);
    for (; i < size_; ++i) {
      const char32_t d = chars_[i];
      if (d < 128) {
        if (kWordChar[d]) continue;
        if (d == '#') {
          const char32_t n = at(i + 1);
          if (hash_comment_ || n == U'-' || n == U'>') break;
          continue;
        }
        break;
      }
      if (!quorlane::base::unicode::is_alphanumeric(d)) break;
    }
    skip_flat(i);
    const std::string_view text = slice(start_, current_);
    const std::size_t length = current_ - start_;
    if (length == 3 && peek() == U'=' && eq_ci(text, "NOT")) {
      skip_flat(current_ + 1);
      push(TokenType::Neq, slice(start_, current_));
      return true;
    }
    if (length == 1 && c < 128) {
      const char32_t q = peek();
      if (q == U'\'' || q == U'"' || q == U'&') {
        switch (prefixed(c, q)) {
          case Prefixed::Ok:
            return true;
          case Prefixed::Failed:
            return false;
          case Prefixed::No:
            break;
        }
      }
    }
    const TokenType type = text.size() <= 128 ? cfg_.keywords.find_folded_or(text, TokenType::Var) : TokenType::Var;
    push(type, text);
    return true;
  }

  // A word of ASCII letters, digits, '_', '$' and '@' starting at current, as word() would
  // read it. What word() treats specially after a word (a '#', a non-ASCII character, NOT=,
  // a one-letter string prefix) sends the word to it, which reads it again from the start.
  QL_HOT bool plain_word() {
    std::size_t i = current_ + 1;
    if constexpr (std::is_same_v<Ch, unsigned char>) {
      i = skip_word_bytes(i);
      if (i + 8 > size_)
        while (i < size_ && kWordChar[chars_[i]]) ++i;
    } else {
      while (i < size_ && chars_[i] < 128 && kWordChar[chars_[i]]) ++i;
    }
    if (i < size_) {
      const char32_t d = chars_[i];
      if (sizeof(Ch) == 1 ? kWordNeedsFullRead[d] : d >= 128 || kWordNeedsFullRead[d]) return word();
    }
    skip_flat(i);
    const std::string_view text = slice(start_, current_);
    const std::size_t readable = input_.size() - static_cast<std::size_t>(text.data() - input_.data());
    const TokenType type =
        text.size() <= 128 ? cfg_.keywords.find_folded_or(text, TokenType::Var, readable) : TokenType::Var;
    emit(type, text);
    return true;
  }

  // Eight bytes at a time over letters, digits, '_', '$' and '@' (ASCII input only); stops at
  // the first other byte, which the caller's loop then judges.
  std::size_t skip_word_bytes(std::size_t i) const {
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const auto in_range = [](std::uint64_t w, std::uint64_t lo, std::uint64_t hi) {
      const std::uint64_t ge_lo = w + ones * (0x80 - lo);
      const std::uint64_t gt_hi = w + ones * (0x80 - (hi + 1));
      return ge_lo & ~gt_hi & high;
    };
#ifdef __SSE2__
    // Sixteen at a time while there is room: nearly every word ends within the first block.
    while (i + 16 <= size_) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars_ + i));
      // lo <= b <= hi as one signed compare: b is shifted so that lo lands on -128.
      const auto range = [b](int lo, int hi) {
        const __m128i shifted = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
        return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + (hi - lo + 1))), shifted);
      };
      const __m128i word = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(range('0', '9'), range('@', 'Z')), range('a', 'z')),
          _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')), _mm_cmpeq_epi8(b, _mm_set1_epi8('$'))));
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(word)) & 0xFFFFu;
      if (other != 0) return i + static_cast<std::size_t>(__builtin_ctz(other));
      i += 16;
    }
#endif
    while (i + 8 <= size_) {
      std::uint64_t w;
      std::memcpy(&w, chars_ + i, 8);
      const std::uint64_t word = in_range(w, '0', '9') | in_range(w, '@', 'Z') | in_range(w, 'a', 'z') |
                                 in_range(w, '_', '_') | in_range(w, '$', '$');
      const std::uint64_t other = ~word & high;
      if (other != 0) return i + (static_cast<std::size_t>(__builtin_ctzll(other)) >> 3);
      i += 8;
    }
    return i;
  }

  static Prefixed result(bool ok) { return ok ? Prefixed::Ok : Prefixed::Failed; }

  Prefixed prefixed(char32_t letter, char32_t q) {
    const bool apos = q == U'\'';
    const bool dq = q == U'"' && dq_key_;
    switch (ascii_lower(letter)) {
      case U'r':
        if (apos || q == U'"') return result(raw_string(q));
        break;
      case U'b':
        // A byte string keeps its escapes as written, in either quotes: its writer and the
        // rewrites into other dialects' escape strings read them from the text. Where b'..' is
        // a bit string, so is b"..": read as bytes, it was written b'..' and read back as bits.
        if (dq) return result(dq_prefix_body(cfg_.b_prefix_bytes ? TokenType::ByteString : TokenType::BitString, true));
        if (apos)
          return result(sq_prefix_body(cfg_.b_prefix_bytes ? TokenType::ByteString : TokenType::BitString,
                                       escapes(), {}));
        break;
      case U'e':
        if (apos || dq) return result(sq_prefix_body(TokenType::EscapeString, true, letter == U'E' ? "E:" : "e:"));
        break;
      case U'n':
        // A national string reads its escapes as a plain string does, in either quotes: its
        // writer escapes the characters it holds, so kept as written they doubled on each pass.
        if (dq) return result(dq_prefix_body(TokenType::NationalString));
        if (apos) return result(quoted_string(U'\'', TokenType::NationalString));
        break;
      case U'x':
        if (dq) return result(dq_prefix_body(TokenType::HexString));
        if (apos) return result(sq_prefix_body(TokenType::HexString, escapes(), {}));
        break;
      case U'u':
        if (q == U'&' && peek(1) == U'\'') {
          advance();
          return result(sq_prefix_body(TokenType::UnicodeString, escapes(), {}));
        }
        break;
      default:
        break;
    }
    return Prefixed::No;
  }

  // ---- literal scanners ----

  // The escape decoding of plain quoted strings, for the backslash at current.
  void decode_escape(std::string& out) {
    const char32_t e = chars_[current_ + 1];
    const std::size_t e_at = current_ + 1;
    advance();
    advance();
    switch (e) {
      case U'%':
      case U'_':
        if (cfg_.backslash_keeps_wildcards) out.push_back('\\');
        out.push_back(static_cast<char>(e));
        return;
      case U'"':
      case U'\'':
      case U'\\':
        out.push_back(static_cast<char>(e));
        return;
      case U'0':
        out.push_back('\0');
        return;
      case U'Z':
        out.push_back('\x1A');
        return;
      case U'a':
        out.push_back('\a');
        return;
      case U'b':
        out.push_back('\b');
        return;
      case U'f':
        out.push_back('\f');
        return;
      case U'n':
        out.push_back('\n');
        return;
      case U'r':
        out.push_back('\r');
        return;
      case U't':
        out.push_back('\t');
        return;
      case U'v':
        out.push_back('\v');
        return;
      case U'x': {
        const char32_t h1 = peek(), h2 = peek(1);
        if (is_hex(h1) && is_hex(h2)) {
          const auto v = static_cast<char32_t>(hex_value(h1) * 16 + hex_value(h2));
          append_utf8(out, v);
          advance();
          advance();
        } else {
          out += "\\x";
          if (is_hex(h1)) {
            out.push_back(static_cast<char>(h1));
            advance();
          }
        }
        return;
      }
      default:
        if (!drop_esc_) out.push_back('\\');
        out.append(slice(e_at, e_at + 1));
        return;
    }
  }

  // Whether a backslash escapes in a string that starts here.
  bool escapes() const { return ddl_only_esc_ ? stmt_ddl_ : backslash_esc_; }

  // Reads each new token once, as it is made (read chunks may be released later), to tell
  // whether the statement so far is DDL.
  void track_statement() {
    for (; stmt_seen_ < tokens.size(); ++stmt_seen_) {
      const Token& t = tokens[stmt_seen_];
      if (t.token_type == TokenType::Semicolon) {
        stmt_head_ = 0;
        stmt_ddl_ = stmt_create_ = stmt_external_ = false;
        continue;
      }
      const std::size_t word = ++stmt_head_;
      if (word == 1) {
        stmt_create_ = t.token_type == TokenType::Create;
        stmt_ddl_ = t.token_type == TokenType::Describe || t.token_type == TokenType::Desc;
        stmt_open_ = stmt_create_ || t.token_type == TokenType::Alter || t.token_type == TokenType::Drop;
      } else if (stmt_open_ && word <= 3) {
        if (t.token_type == TokenType::Table || t.token_type == TokenType::Schema ||
            t.token_type == TokenType::Database) {
          stmt_ddl_ = true;
          stmt_open_ = false;
        } else if (stmt_create_ && word == 2 && eq_ci(std::string_view(t.text), "EXTERNAL")) {
          stmt_external_ = true;
        } else {
          stmt_open_ = false;
        }
      } else if (stmt_ddl_ && stmt_create_ && !stmt_external_ && t.token_type == TokenType::Select) {
        // A table made by a query that is not external is query text from its SELECT on.
        stmt_ddl_ = false;
      }
    }
  }

  static int hex_value(char32_t h) { return is_digit(h) ? static_cast<int>(h - U'0') : static_cast<int>((h | 32) - U'a' + 10); }

  bool quoted_string(char32_t q, TokenType type = TokenType::String) {
    const char* unterminated = q == U'\'' ? "Unterminated string" : "Unterminated double-quoted string";
    advance();
    std::string out;
    const bool esc = escapes();
    for (bool first = true;; first = false) {
      std::size_t i = current_;
      while (i < size_ && chars_[i] != q && !(esc && chars_[i] == '\\')) ++i;
      if (first && i < size_ && chars_[i] == q && at(i + 1) != q) {
        // Nothing to rewrite: the text is the source's.
        const std::string_view body = slice(current_, i);
        advance_to(i + 1);
        push(type, body);
        return true;
      }
      out.append(slice(current_, i));
      advance_to(i);
      if (i >= size_) return fail(unterminated);
      if (chars_[i] == q) {
        if (at(i + 1) == q) {
          out.push_back(static_cast<char>(q));
          advance();
          advance();
          continue;
        }
        advance();
        push(type, std::move(out));
        return true;
      }
      // A backslash escape; one at the very end leaves the string open.
      if (i + 1 >= size_) return fail_at_end(unterminated);
      decode_escape(out);
    }
  }

  // Finds three consecutive q at or after from.
  std::size_t find_triple(std::size_t from, char32_t q) const {
    for (std::size_t p = from; p + 2 < size_; ++p)
      if (chars_[p] == q && chars_[p + 1] == q && chars_[p + 2] == q) return p;
    return size_;
  }

  bool triple_quoted(char32_t q) {
    const std::size_t body = current_ + 3;
    const std::size_t p = find_triple(body, q);
    if (p >= size_) return fail_at_end("Unterminated triple-quoted string");
    const std::string_view text = slice(body, p);
    advance_to(p + 3);
    push(q == U'"' ? TokenType::TripleDoubleQuotedString : TokenType::TripleSingleQuotedString, std::move(text));
    return true;
  }

  bool quoted_identifier(char32_t close) {
    advance();
    std::string out;
    for (bool first = true;; first = false) {
      const std::size_t p = find_char(current_, close);
      if (first && p < size_ && at(p + 1) != close) {
        const std::string_view body = slice(current_, p);
        advance_to(p + 1);
        push(TokenType::QuotedIdentifier, body);
        return true;
      }
      out.append(slice(current_, p));
      advance_to(p);
      if (p >= size_) return fail("Unterminated identifier");
      if (at(p + 1) == close) {
        out.append(slice(p, p + 1));
        advance();
        advance();
        continue;
      }
      advance();
      push(TokenType::QuotedIdentifier, std::move(out));
      return true;
    }
  }

  bool curly(bool identifier) {
    advance();
    std::size_t p = current_;
    if (identifier) {
      while (p < size_ && chars_[p] != '"' && chars_[p] != 0x201D) ++p;
    } else {
      while (p < size_ && chars_[p] != 0x2019) ++p;
    }
    const std::string_view text = slice(current_, p);
    advance_to(p < size_ ? p + 1 : p);
    push(identifier ? TokenType::QuotedIdentifier : TokenType::String, std::move(text));
    return true;
  }

  std::size_t digits(std::size_t i) const {
    for (;;) {
      const char32_t d = at(i);
      if (is_digit(d) || (d == U'_' && is_digit(at(i + 1))))
        ++i;
      else
        return i;
    }
  }
  std::size_t exponent(std::size_t i) const {
    if (at(i) == U'e' || at(i) == U'E') {
      ++i;
      if (at(i) == U'+' || at(i) == U'-') ++i;
      i = digits(i);
    }
    return i;
  }

  // A number's text: the source's, unless digit separators are dropped from it.
  void push_number(TokenType type, std::size_t a, std::size_t b) {
    const std::string_view text = slice(a, b);
    if (cfg_.underscore_digit_separators && text.find('_') != std::string_view::npos) {
      std::string out(text);
      out.erase(std::remove(out.begin(), out.end(), '_'), out.end());
      push(type, out);
    } else {
      push(type, text);
    }
  }

  std::string number_text(std::size_t a, std::size_t b) const {
    std::string text(slice(a, b));
    if (cfg_.underscore_digit_separators) text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
  }

  // The suffix key for chars i..i+n, ASCII letters upper-cased.
  std::string suffix_key(std::size_t i, std::size_t n) const {
    std::string key;
    key.reserve(8);
    for (std::size_t k = 0; k < n; ++k) append_utf8(key, ascii_upper(chars_[i + k]));
    return key;
  }

  bool number_from(std::size_t i) {
    i = digits(i);
    if (at(i) == U'.') {
      if (i + 1 == size_) {
        ++i;
      } else if (at(i + 1) != U'.') {
        i = digits(i + 1);
      }
    }
    i = exponent(i);
    skip_flat(i);
    if (!cfg_.number_suffixes.empty()) {
      for (std::size_t n : {std::size_t{2}, std::size_t{1}}) {
        if (i + n > size_) continue;
        auto it = cfg_.number_suffixes.find(suffix_key(i, n));
        if (it == cfg_.number_suffixes.end() || is_name_char(at(i + n))) continue;
        skip_flat(i + n);
        std::string text = number_text(start_, i);
        text += "::";
        text += it->second;
        push(TokenType::Number, text);
        return true;
      }
    }
    if (cfg_.digit_led_names) {
      const char32_t d = at(i);
      if (is_ascii_alpha(d) || d == U'_' || (d >= 0x80 && d != kNone && quorlane::base::unicode::is_alphabetic(d))) {
        std::size_t j = i;
        while (j < size_ && is_name_char(chars_[j])) ++j;
        skip_flat(j);
        push(TokenType::Identifier, slice(start_, current_));
        return true;
      }
    }
    push_number(TokenType::Number, start_, i);
    return true;
  }

  bool number_from_point() {
    std::size_t i = exponent(digits(current_ + 1));
    skip_flat(i);
    push_number(TokenType::Number, start_, i);
    return true;
  }

  bool hex_literal() {
    const std::size_t first = current_ + 2;
    std::size_t i = first;
    for (;;) {
      const char32_t d = at(i);
      if (is_hex(d) || (d == U'_' && i > first && is_hex(at(i + 1))))
        ++i;
      else
        break;
    }
    if (i == first) {
      if (!cfg_.empty_hex_literals || is_name_char(at(i))) return number_from(current_ + 1);
      skip_flat(i);
      push(TokenType::HexString, std::string_view());
      return true;
    }
    bool fraction = false, exponent_part = false;
    if (at(i) == U'.' && is_hex(at(i + 1))) {
      fraction = true;
      ++i;
      while (is_hex(at(i))) ++i;
    }
    if (at(i) == U'p' || at(i) == U'P') {
      exponent_part = true;
      ++i;
      if (at(i) == U'+' || at(i) == U'-') ++i;
      while (is_digit(at(i))) ++i;
    }
    if (!fraction && !exponent_part && cfg_.digit_led_names && at(i) != kNone && is_name_char(at(i))) {
      // 0x1g where names may start with digits is one name, as the engine reads it.
      std::size_t j = i;
      while (j < size_ && is_name_char(chars_[j])) ++j;
      skip_flat(j);
      push(TokenType::Identifier, slice(start_, current_));
      return true;
    }
    skip_flat(i);
    if (fraction || exponent_part) {
      push_number(TokenType::Number, start_, i);
    } else {
      push_number(cfg_.hex_literals_are_numbers ? TokenType::HexNumber : TokenType::HexString, first, i);
    }
    return true;
  }

  bool raw_string(char32_t q) {
    if (peek(1) == q && peek(2) == q) {
      const std::size_t body = current_ + 3;
      const std::size_t p = find_triple(body, q);
      if (p >= size_) return fail_at_end("Unterminated raw triple-quoted string");
      const std::string_view text = slice(body, p);
      advance_to(p + 3);
      push(TokenType::RawString, std::move(text));
      return true;
    }
    advance();
    std::string out;
    const bool quote_escape = cfg_.raw_quote_escape;
    for (bool first = true;; first = false) {
      std::size_t i = current_;
      while (i < size_ && chars_[i] != q && !(quote_escape && chars_[i] == '\\' && at(i + 1) == q)) ++i;
      if (first && i < size_ && chars_[i] == q && at(i + 1) != q) {
        const std::string_view body = slice(current_, i);
        advance_to(i + 1);
        push(TokenType::RawString, body);
        return true;
      }
      out.append(slice(current_, i));
      advance_to(i);
      if (i >= size_) return fail("Unterminated raw string");
      if (chars_[i] == '\\' || at(i + 1) == q) {
        // A backslash before q, or q doubled: one q.
        out.push_back(static_cast<char>(q));
        advance();
        advance();
        continue;
      }
      advance();
      push(TokenType::RawString, std::move(out));
      return true;
    }
  }

  // After the opening quote: '' is one apostrophe; with escapes on, a backslash keeps itself
  // and the next character, which then never ends the body.
  bool sq_prefix_body(TokenType type, bool escapes, std::string_view prefix) {
    advance();
    std::string out(prefix);
    for (;;) {
      std::size_t i = current_;
      while (i < size_ && chars_[i] != '\'' && !(escapes && chars_[i] == '\\')) ++i;
      out.append(slice(current_, i));
      advance_to(i);
      if (i >= size_) return fail("Unterminated string");
      if (chars_[i] == '\\') {
        if (i + 1 >= size_) return fail_at_end("Unterminated string");
        out.append(slice(i, i + 2));
        advance();
        advance();
        continue;
      }
      if (at(i + 1) == U'\'') {
        out.push_back('\'');
        advance();
        advance();
        continue;
      }
      advance();
      push(type, std::move(out));
      return true;
    }
  }

  bool dq_prefix_body(TokenType type, bool keep_escapes = false) {
    advance();
    std::string out;
    const bool esc = escapes();
    for (;;) {
      std::size_t i = current_;
      while (i < size_ && chars_[i] != '"' && !(esc && chars_[i] == '\\')) ++i;
      out.append(slice(current_, i));
      advance_to(i);
      if (i >= size_) return fail("Unterminated double-quoted string");
      if (chars_[i] == '"') {
        if (at(i + 1) == U'"') {
          out.push_back('"');
          advance();
          advance();
          continue;
        }
        advance();
        push(type, std::move(out));
        return true;
      }
      if (i + 1 >= size_) return fail_at_end("Unterminated double-quoted string");
      if (keep_escapes) {
        out.append(slice(i, i + 2));
        advance();
        advance();
        continue;
      }
      const char32_t e = chars_[i + 1];
      advance();
      advance();
      switch (e) {
        case U'"':
        case U'\'':
        case U'\\':
          out.push_back(static_cast<char>(e));
          break;
        case U'0':
          out.push_back('\0');
          break;
        case U'n':
          out.push_back('\n');
          break;
        case U'r':
          out.push_back('\r');
          break;
        case U't':
          out.push_back('\t');
          break;
        case U'x':
          if (is_hex(peek())) {
            int v = hex_value(peek());
            advance();
            if (is_hex(peek())) {
              v = v * 16 + hex_value(peek());
              advance();
            }
            append_utf8(out, static_cast<char32_t>(v));
          } else {
            out += "\\x";
          }
          break;
        default:
          out.push_back('\\');
          out.append(slice(i + 1, i + 2));
          break;
      }
    }
  }

  // ---- raw data after INSERT ... FORMAT name ----

  void raw_data_rule() {
    const std::size_t n = tokens.size();
    if (n <= 2) return;
    const Token& last = tokens[n - 1];
    if (last.token_type != TokenType::Var && last.token_type != TokenType::Identifier) return;
    if (eq_ci(last.text, "VALUES") || !eq_ci(tokens[n - 2].text, "FORMAT")) return;
    bool insert = false;
    for (std::size_t k = 1; k <= 20 && k <= n - 2; ++k)
      if (tokens[n - 2 - k].token_type == TokenType::Insert) {
        insert = true;
        break;
      }
    if (!insert) return;
    std::size_t raw_end = size_, resume = size_;
    for (std::size_t i = current_; i < size_; ++i) {
      if (chars_[i] != '\n') continue;
      std::size_t j = i + 1;
      while (j < size_ && chars_[j] == '\r') ++j;
      if (j < size_ && chars_[j] == '\n') {
        raw_end = i;
        resume = j;
        break;
      }
    }
    const std::string_view raw = trim_white_space(slice(current_, raw_end));
    advance_to(resume);
    if (!raw.empty()) {
      start_ = current_;
      push(TokenType::Var, raw);
    }
  }

  const TokenizerConfig& cfg_;
  std::string_view input_;
  const Ch* chars_;
  std::size_t size_;
  const CharOffsets* offsets_;

  bool ddl_only_esc_ = false, stmt_ddl_ = false, stmt_create_ = false, stmt_external_ = false, stmt_open_ = false;
  std::size_t stmt_seen_ = 0, stmt_head_ = 0;
  bool backslash_esc_ = false, drop_esc_ = false, triple_dq_ = false, triple_sq_ = false, dq_key_ = false,
       dq_string_ = false, ident_other_ = false, slash_comments_ = false, hash_comment_ = false;
  std::array<char32_t, 128> ident_ascii_{};
  const std::array<std::uint16_t, 128>& single_ = cfg_.single_char_tokens.ascii_table();
  // kFastClass under this dialect's quote and one-character tables; bytes past ASCII take the
  // full path.
  std::array<std::uint8_t, 256> fast_{};

  std::vector<std::string> pending_;
  std::size_t start_ = 0, current_ = 0;
  std::uint64_t line_ = 1, column_ = 1;
  bool line_break_ = false;
  // Inside an executable comment: its `*/` is skipped like white space.
  bool executable_open_ = false;
  // Where a comment that must be closed, and is not yet, began.
  std::optional<std::size_t> open_comment_;

  std::size_t depth_ = 0;

  bool dollar_index_built_ = false;
  std::unordered_map<std::string_view, std::vector<std::size_t>> dollar_index_;
};

// How deep brackets may nest before a scan ends early (0: never), and whether it did.
struct DepthLimit {
  std::size_t max_depth = 0;
  bool* cut = nullptr;
};

template <typename List, typename Ch>
Result<List> run_scanner(const TokenizerConfig& config, std::string_view sql, const Ch* chars, std::size_t size,
                         const CharOffsets* offsets, List tokens, DepthLimit limit) {
  Scanner<Ch, List> scanner(config, sql, chars, size, offsets);
  scanner.tokens = std::move(tokens);
  scanner.max_depth = limit.max_depth;
  if (!scanner.run()) return unexpected(std::move(*scanner.error));
  if (limit.cut) *limit.cut = scanner.cut;
  return std::move(scanner.tokens);
}

// Whether the text has more characters than a Span can describe; every character takes at
// least one byte, so a short enough text is not counted.
bool too_long_for_spans(std::string_view sql) {
  if (sql.size() <= kMaxSpanChars) return false;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < sql.size(); ++n) decode_utf8(sql, i);
  return n > kMaxSpanChars;
}

// A text past ASCII as its characters and the byte offset of each (and of the end): five bytes
// a character, where a full offset each would make it twelve.
void decode_text(std::string_view sql, std::vector<char32_t>& chars, CharOffsets& offsets) {
  chars.reserve(sql.size());
  offsets.reserve(sql.size() + 1);
  for (std::size_t i = 0; i < sql.size();) {
    offsets.push_back(i);
    chars.push_back(decode_utf8(sql, i));
  }
  offsets.push_back(sql.size());
}

template <typename List>
Result<List> tokenize_into(const TokenizerConfig& config, std::string_view text, DepthLimit limit = {}) {
  const bool ascii = all_ascii(text);
  if (ascii ? text.size() > kMaxSpanChars : too_long_for_spans(text))
    return unexpected(Error::tokenize(1, 1, 0, 0, "Input too large"));
  // The parser's list reads, and its texts view, a copy of its own, so that it may outlive the
  // caller's text.
  List tokens;
  std::string_view sql = text;
  if constexpr (std::is_same_v<List, TokenList>) sql = tokens.hold_source(text);
  if (ascii)
    return run_scanner<List>(config, sql, reinterpret_cast<const unsigned char*>(sql.data()), sql.size(), nullptr,
                             std::move(tokens), limit);
  std::vector<char32_t> chars;
  CharOffsets offsets;
  decode_text(sql, chars, offsets);
  return run_scanner<List>(config, sql, chars.data(), chars.size(), &offsets, std::move(tokens), limit);
}

// The scanner over a text it holds, stopped and resumed as the reader asks for tokens.
template <typename Ch>
class ScannerStream final : public TokenStream {
 public:
  ScannerStream(const TokenizerConfig& config, std::string_view sql, std::vector<char32_t> chars,
                CharOffsets offsets, std::size_t max_depth)
      : chars_(std::move(chars)), offsets_(std::move(offsets)),
        scanner_(config, sql, text_chars(sql), size_of(sql), offsets_.empty() ? nullptr : &offsets_) {
    scanner_.max_depth = max_depth;
  }

  std::size_t read_past(TokenList& tokens, std::size_t index) override {
    if (!scanner_.finished) {
      // In batches, so that a reader near the end of what is read does not come back per token.
      constexpr std::size_t kBatch = 4096;
      const std::size_t until = index > std::numeric_limits<std::size_t>::max() - kBatch - 2 ? index : index + kBatch + 2;
      scanner_.tokens = std::move(tokens);
      if (!scanner_.run(until)) error_ = std::move(scanner_.error);
      tokens = std::move(scanner_.tokens);
    }
    return scanner_.finished ? tokens.size() : tokens.size() - (tokens.empty() ? 0 : 1);
  }
  bool finished() const override { return scanner_.finished; }
  bool cut() const override { return scanner_.cut; }
  const std::optional<Error>& error() const override { return error_; }

 private:
  const Ch* text_chars(std::string_view sql) const {
    if constexpr (sizeof(Ch) == 1)
      return reinterpret_cast<const Ch*>(sql.data());
    else
      return chars_.data();
  }
  std::size_t size_of(std::string_view sql) const { return sizeof(Ch) == 1 ? sql.size() : chars_.size(); }

  std::vector<char32_t> chars_;
  CharOffsets offsets_;
  Scanner<Ch, TokenList> scanner_;
  std::optional<Error> error_;
};

}  // namespace

Result<std::unique_ptr<TokenStream>> Tokenizer::open_stream(const TokenizerConfig& config, std::string_view text,
                                                            TokenList& tokens, std::size_t max_depth,
                                                            SourceHold hold) {
  const bool ascii = all_ascii(text);
  if (ascii ? text.size() > kMaxSpanChars : too_long_for_spans(text))
    return unexpected(Error::tokenize(1, 1, 0, 0, "Input too large"));
  tokens = TokenList();
  const std::string_view sql = hold == SourceHold::Borrow ? text : tokens.hold_source(text);
  // The first chunk is a whole one from the start: it never moves, so that a token the reader
  // holds stays where it is while more are read.
  tokens.reserve(TokenList::kChunkTokens);
  std::unique_ptr<TokenStream> stream;
  if (ascii) {
    stream = std::make_unique<ScannerStream<unsigned char>>(config, sql, std::vector<char32_t>(), CharOffsets(),
                                                            max_depth);
  } else {
    std::vector<char32_t> chars;
    CharOffsets offsets;
    decode_text(sql, chars, offsets);
    stream = std::make_unique<ScannerStream<char32_t>>(config, sql, std::move(chars), std::move(offsets), max_depth);
  }
  return stream;
}

Result<std::vector<Token>> Tokenizer::tokenize(const TokenizerConfig& config, std::string_view sql) {
  return tokenize_into<std::vector<Token>>(config, sql);
}

Result<TokenList> Tokenizer::tokenize_list(const TokenizerConfig& config, std::string_view sql) {
  return tokenize_into<TokenList>(config, sql);
}

Result<TokenList> Tokenizer::tokenize_list_to_depth(const TokenizerConfig& config, std::string_view sql,
                                                    std::size_t max_depth, bool& cut) {
  cut = false;
  return tokenize_into<TokenList>(config, sql, DepthLimit{max_depth, &cut});
}

namespace tokens {

DollarStringParts split_dollar_string(std::string_view text) {
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) return {std::nullopt, text};
  return {text.substr(0, nul), text.substr(nul + 1)};
}

}  // namespace tokens

}  // namespace vernatic

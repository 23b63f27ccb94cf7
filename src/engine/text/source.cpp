#include "engine/text/source.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "base/ascii.hpp"
#include "engine/text/chars.hpp"

namespace quorlane::text {
namespace {

// Every "$tag$" delimiter of the text, by tag, in text order: the closer of a dollar quote
// is then one lookup, even for a text full of lone '$' signs.
class DollarDelimiters {
 public:
  explicit DollarDelimiters(std::string_view text) : text_(text) {
    for (std::size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i + 1)) {
      if (const auto len = length_at(i)) by_tag_[std::string(text.substr(i + 1, *len - 2))].push_back(i);
    }
  }
  // The delimiter's length ("$" + tag + "$") when one starts at pos.
  std::optional<std::size_t> length_at(std::size_t pos) const {
    std::size_t j = pos + 1;
    if (j < text_.size() && is_ident_start(text_[j])) {
      while (j < text_.size() && is_ident_char(text_[j])) ++j;
    }
    if (j < text_.size() && text_[j] == '$') return j + 1 - pos;
    return std::nullopt;
  }
  // The first delimiter with `tag` that starts at or after pos.
  std::optional<std::size_t> next(std::string_view tag, std::size_t pos) const {
    const auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return std::nullopt;
    const auto p = std::lower_bound(it->second.begin(), it->second.end(), pos);
    if (p == it->second.end()) return std::nullopt;
    return *p;
  }

 private:
  std::string_view text_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_tag_;
};

}  // namespace

namespace {

// What a byte may start: the lexer looks closer only at bytes of these classes.
enum ByteClass : std::uint8_t { kPlain, kWord, kSpecial };
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (is_ident_start(ch)) t[static_cast<std::size_t>(c)] = kWord;
  }
  for (char ch : std::string_view("'\"`-/$()#")) t[static_cast<unsigned char>(ch)] = kSpecial;
  return t;
}();

// The bytes a reading without words steps over: no region, bracket or ';' starts at them.
constexpr std::array<bool, 256> kQuiet = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = kByteClass[static_cast<std::size_t>(c)] != kSpecial && c != ';';
  return t;
}();

// The one reading of a text's opaque regions, words and parentheses, told to a sink: a
// Source keeps all of it; the statement cuts keep only the ';' at depth 0.
template <class Sink>
void lex(std::string_view text, Lexicon lexicon, Sink& sink) {
  const std::size_t n = text.size();
  std::optional<DollarDelimiters> dollars;
  if (text.find('$') != std::string_view::npos) dollars.emplace(text);
  std::size_t i = 0;
  auto region = [&](std::size_t end, RegionKind kind, bool closed) {
    sink.region({i, end, kind, closed});
    i = end;
  };
  while (i < n) {
    if constexpr (!Sink::kWords) {
      while (i < n && kQuiet[static_cast<unsigned char>(text[i])]) ++i;
      if (i == n) break;
    }
    const char c = text[i];
    const std::uint8_t cls = kByteClass[static_cast<unsigned char>(c)];
    // Without words a name is plain bytes: no rule of a region looks at more of one than
    // the byte before a '$'.
    if (cls == kPlain || (!Sink::kWords && cls == kWord)) {
      if constexpr (Sink::kSemicolons)
        if (c == ';') sink.semicolon(i);
      ++i;
      continue;
    }
    if (c == '\'') {
      // E'...' escapes with a backslash where the dialect has the prefix: the E stands alone
      // right before the quote.
      // r'...' (rb'...', br'...') is raw where the dialect has the prefix: a backslash there is
      // itself. The prefix stands alone right before the quote.
      bool raw = false;
      if (lexicon.raw_string_prefix) {
        std::size_t k = i;
        while (k > 0 && i - k < 3 && is_ident_char(text[k - 1])) --k;
        const std::string prefix = base::ascii_lower(text.substr(k, i - k));
        raw = (k == 0 || !is_ident_char(text[k - 1])) && (prefix == "r" || prefix == "rb" || prefix == "br");
      }
      const bool escapes = !raw && (lexicon.backslash_escapes ||
                                    (lexicon.escape_string_prefix && i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                                     (i == 1 || !is_ident_char(text[i - 2]))));
      std::size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (text[j] == '\\' && escapes && j + 1 < n) {
          j += 2;
          continue;
        }
        if (text[j] == '\'') {
          if (j + 1 < n && text[j + 1] == '\'') {
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        ++j;
      }
      region(j, RegionKind::SingleQuoted, closed);
    } else if (c == '"' && lexicon.backslash_escapes) {
      std::size_t j = i + 1;
      while (j < n && text[j] != '"') j += text[j] == '\\' && j + 1 < n ? 2 : 1;
      region(j < n ? j + 1 : n, RegionKind::DoubleQuoted, j < n);
    } else if (c == '"' || c == '`') {
      const std::size_t close = text.find(c, i + 1);
      region(close == std::string_view::npos ? n : close + 1, c == '"' ? RegionKind::DoubleQuoted : RegionKind::Backticked,
             close != std::string_view::npos);
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-' &&
               (!lexicon.dash_comment_needs_blank || i + 2 == n || static_cast<unsigned char>(text[i + 2]) <= 0x20 ||
                text[i + 2] == 0x7F)) {
      const std::size_t eol = text.find_first_of(lexicon.carriage_return_ends_comment ? "\r\n" : "\n", i + 2);
      region(eol == std::string_view::npos ? n : eol, RegionKind::LineComment, true);
    } else if (c == '#' && lexicon.hash_comments) {
      const std::size_t eol = text.find_first_of(lexicon.carriage_return_ends_comment ? "\r\n" : "\n", i + 1);
      region(eol == std::string_view::npos ? n : eol, RegionKind::LineComment, true);
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*' && lexicon.nested_comments) {
      std::size_t j = i + 2;
      std::size_t depth = 1;
      while (j + 1 < n && depth > 0) {
        if (text[j] == '/' && text[j + 1] == '*') {
          ++depth;
          j += 2;
        } else if (text[j] == '*' && text[j + 1] == '/') {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      }
      region(depth == 0 ? j : n, RegionKind::BlockComment, depth == 0);
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      region(close == std::string_view::npos ? n : close + 2, RegionKind::BlockComment, close != std::string_view::npos);
    } else if (c == '$' && dollars && (i == 0 || (!is_ident_char(text[i - 1]) && text[i - 1] != '$'))) {
      const auto len = dollars->length_at(i);
      const auto close = len ? dollars->next(text.substr(i + 1, *len - 2), i + *len) : std::nullopt;
      if (close) {
        region(*close + *len, RegionKind::DollarQuoted, true);
      } else {
        ++i;
      }
    } else if (is_ident_start(c)) {
      std::size_t j = i + 1;
      while (j < n && is_ident_char(text[j])) ++j;
      sink.word(i, j);
      i = j;
    } else if (c == '(') {
      sink.open(i);
      ++i;
    } else if (c == ')') {
      sink.close(i);
      ++i;
    } else {
      ++i;
    }
  }
}

// The positions just after each ';' at depth 0: a ')' with nothing open is ignored, as in a
// Source.
struct CutSink {
  static constexpr bool kSemicolons = true;
  static constexpr bool kWords = false;
  std::vector<std::size_t> ends;
  std::size_t depth = 0;
  void region(const Region&) {}
  void word(std::size_t, std::size_t) {}
  void open(std::size_t) { ++depth; }
  void close(std::size_t) {
    if (depth > 0) --depth;
  }
  void semicolon(std::size_t i) {
    if (depth == 0) ends.push_back(i + 1);
  }
};

}  // namespace

struct Source::Reader {
  static constexpr bool kSemicolons = false;
  static constexpr bool kWords = true;
  Source& src;
  std::vector<std::uint32_t> open_;  // indices of the '(' events still open
  void region(const Region& r) { src.regions_.push_back(r); }
  void word(std::size_t i, std::size_t j) {
    src.words_.push_back({src.lower_.get(), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                          static_cast<std::uint32_t>(open_.size())});
  }
  void open(std::size_t i) {
    const auto index = static_cast<std::uint32_t>(src.parens_.size());
    src.parens_.push_back(
        {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(open_.size() + 1), kNoParen, index, true});
    open_.push_back(index);
  }
  void close(std::size_t i) {
    if (open_.empty()) return;
    const std::uint32_t partner = open_.back();
    open_.pop_back();
    const auto index = static_cast<std::uint32_t>(src.parens_.size());
    src.parens_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(open_.size()), partner,
                           open_.empty() ? kNoParen : open_.back(), false});
    src.parens_[partner].partner = index;
  }
  void semicolon(std::size_t) {}
};

Source::Source(std::string_view text, Lexicon lexicon) : lexicon_(lexicon) { assign(text); }

void Source::assign(std::string_view text) {
  text_ = text;
  regions_.clear();
  words_.clear();
  parens_.clear();
  lowered_ = false;
  const std::size_t n = text.size();
  if (n > kMaxSize) {
    // Word positions are 32-bit; a longer text is read as one opaque region, so that no
    // rewrite touches it.
    regions_.push_back({0, n, RegionKind::BlockComment, false});
    return;
  }
  if (lower_capacity_ < n + 1) {
    lower_.reset(new char[n + 1]);
    lower_capacity_ = n + 1;
  }
  lowered_ = true;
  {
    char* out = lower_.get();
    const char* in = text.data();
    for (std::size_t i = 0; i < n; ++i) out[i] = base::ascii_lower(in[i]);
  }
  // Room for the parentheses of typical SQL up front: growing by doubling copies and faults
  // in more memory than the list ends up using.
  parens_.reserve(n / 16 + 8);
  Reader reader{*this, {}};
  lex(text, lexicon_, reader);
}

std::vector<std::size_t> statement_ends(std::string_view text, Lexicon lexicon) {
  if (text.size() > Source::kMaxSize) return {};
  CutSink sink;
  lex(text, lexicon, sink);
  return std::move(sink.ends);
}

std::size_t Source::first_word_from(std::size_t pos) const {
  return static_cast<std::size_t>(
      std::lower_bound(words_.begin(), words_.end(), pos, [](const WordToken& w, std::size_t p) { return w.start < p; }) -
      words_.begin());
}

std::optional<std::size_t> Source::last_word_before(std::size_t pos) const {
  auto it = std::upper_bound(words_.begin(), words_.end(), pos, [](std::size_t p, const WordToken& w) { return p < w.end; });
  if (it == words_.begin()) return std::nullopt;
  return static_cast<std::size_t>(it - words_.begin()) - 1;
}

std::size_t Source::region_index_after(std::size_t pos) const {
  return static_cast<std::size_t>(
      std::upper_bound(regions_.begin(), regions_.end(), pos, [](std::size_t p, const Region& r) { return p < r.end; }) -
      regions_.begin());
}

const Region* Source::region_starting_at(std::size_t pos) const {
  const std::size_t k = region_index_after(pos);
  return k < regions_.size() && regions_[k].start == pos ? &regions_[k] : nullptr;
}

const Region* Source::region_at(std::size_t pos) const {
  const std::size_t k = region_index_after(pos);
  return k < regions_.size() && regions_[k].start <= pos ? &regions_[k] : nullptr;
}

std::size_t Source::parens_before(std::size_t pos) const {
  return static_cast<std::size_t>(
      std::lower_bound(parens_.begin(), parens_.end(), pos, [](const Paren& p, std::size_t x) { return p.pos < x; }) -
      parens_.begin());
}

const Source::Paren* Source::paren_at(std::size_t pos) const {
  const std::size_t k = parens_before(pos);
  return k < parens_.size() && parens_[k].pos == pos ? &parens_[k] : nullptr;
}

std::size_t Source::depth_at(std::size_t pos) const {
  const std::size_t k = parens_before(pos);
  return k == 0 ? 0 : parens_[k - 1].depth_after;
}

std::optional<std::size_t> Source::matching_paren(std::size_t pos) const {
  const Paren* p = paren_at(pos);
  if (!p || p->partner == kNoParen) return std::nullopt;
  return parens_[p->partner].pos;
}

std::size_t Source::parens_before(std::size_t pos, std::size_t& hint) const {
  // Every event before the hint lies before pos; a bounded walk finds the rest.
  constexpr std::size_t kSteps = 16;
  if (hint > parens_.size() || (hint > 0 && parens_[hint - 1].pos >= pos)) return hint = parens_before(pos);
  for (std::size_t steps = 0; hint < parens_.size() && parens_[hint].pos < pos; ++hint)
    if (++steps > kSteps) return hint = parens_before(pos);
  return hint;
}

std::size_t Source::depth_at(std::size_t pos, std::size_t& hint) const {
  const std::size_t k = parens_before(pos, hint);
  return k == 0 ? 0 : parens_[k - 1].depth_after;
}

std::optional<std::size_t> Source::matching_paren(std::size_t pos, std::size_t& hint) const {
  const std::size_t k = parens_before(pos, hint);
  if (k >= parens_.size() || parens_[k].pos != pos || parens_[k].partner == kNoParen) return std::nullopt;
  return parens_[parens_[k].partner].pos;
}

std::optional<std::size_t> Source::innermost_open_paren(std::size_t pos) const {
  const std::size_t k = parens_before(pos);
  if (k == 0) return std::nullopt;
  const std::uint32_t open = parens_[k - 1].open_after;
  if (open == kNoParen) return std::nullopt;
  return parens_[open].pos;
}

Cursor::Cursor(const Source& src, std::size_t pos) : src_(src), pos_(pos), region_(src.region_index_after(pos)) { settle(); }

void Cursor::settle() {
  const auto regions = src_.regions();
  while (region_ < regions.size() && regions[region_].start <= pos_) {
    if (pos_ < regions[region_].end) pos_ = regions[region_].end;
    ++region_;
  }
}

void Cursor::seek(std::size_t pos) {
  pos_ = pos;
  region_ = src_.region_index_after(pos);
  settle();
}

}  // namespace quorlane::text

/*
 * Pattern text goes through translate, which rewrites it for RE2 and records which group numbers
 * belong to the caller and which mark a word boundary; the constructor compiles the result and
 * keeps both lists. Searches all end in find_from, which lets RE2 propose a match and then tests
 * each marked boundary with is_word_char_before and is_word_char_at. Matches are views into the
 * searched text, so that text must outlive them.
 */
#include "engine/safety/regex.hpp"

#include <re2/re2.h>

#include <stdexcept>

#include "base/utf8.hpp"

namespace quorlane::safety {
namespace {

// Class items without brackets, so they can be added inside a class the pattern has open or be
// wrapped in one of their own.
constexpr std::string_view kSpaceItems =
    "\\t\\n\\x{0B}\\f\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";
constexpr std::string_view kWordItems = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";

// Group numbers count the inserted empty groups too: (a)\b(b) becomes (a)\b()(b), with user_groups
// {1, 3} and boundary_groups {2}.
struct Translation {
  std::string pattern;
  std::vector<int> user_groups;
  std::vector<int> boundary_groups;
};

Translation translate(std::string_view p) {
  Translation t;
  int group = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char e = p[++i];
      switch (e) {
        case 's':
          t.pattern += in_class ? std::string(kSpaceItems) : "[" + std::string(kSpaceItems) + "]";
          break;
        case 'w':
          t.pattern += in_class ? std::string(kWordItems) : "[" + std::string(kWordItems) + "]";
          break;
        case 'd':
          t.pattern += "\\p{Nd}";
          break;
        case 'b':
          if (in_class) {
            t.pattern += "\\b";
            break;
          }
          // The ASCII boundary is a necessary condition here (every \b of the patterns sits
          // next to an ASCII word character); the empty group records where it matched.
          t.pattern += "\\b()";
          t.boundary_groups.push_back(++group);
          break;
        // Both characters are copied together, so an escaped bracket or parenthesis neither opens
        // a class nor takes a group number.
        default:
          t.pattern += c;
          t.pattern += e;
      }
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      t.pattern += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      t.pattern += c;
      if (i + 1 < p.size() && p[i + 1] == '^') t.pattern += p[++i];
      // A ] directly after [ or [^ is a literal member and must not end the class.
      if (i + 1 < p.size() && p[i + 1] == ']') t.pattern += p[++i];
      continue;
    }
    if (c == '(' && (i + 1 >= p.size() || p[i + 1] != '?')) t.user_groups.push_back(++group);
    t.pattern += c;
  }
  return t;
}

const re2::RE2& word_class() {
  static const re2::RE2 re("[" + std::string(kWordItems) + "]");
  return re;
}

// Never 0, even where decoding fails, so a caller stepping by it moves on.
std::size_t char_length_at(std::string_view text, std::size_t pos) {
  char32_t cp;
  const std::size_t n = base::decode_utf8_at(text, pos, cp);
  return n == 0 ? 1 : n;
}

}  // namespace

bool is_word_char_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const std::size_t n = char_length_at(text, pos);
  return re2::RE2::FullMatch(text.substr(pos, n), word_class());
}

bool is_word_char_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  std::size_t start = pos - 1;
  // Back over continuation bytes to the lead byte of a well-formed sequence ending at pos.
  for (std::size_t k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++k) --start;
  // If the sequence found does not end exactly at pos, the single byte before pos is judged alone.
  if (start + char_length_at(text, start) != pos) start = pos - 1;
  return is_word_char_at(text.substr(0, pos), start);
}

UnicodeRegex::UnicodeRegex(std::string_view pattern) {
  Translation t = translate(pattern);
  re2::RE2::Options options;
  options.set_log_errors(false);
  re_ = std::make_unique<re2::RE2>(t.pattern, options);
  if (!re_->ok()) throw std::logic_error("valid regex");
  user_groups_ = std::move(t.user_groups);
  boundary_groups_ = std::move(t.boundary_groups);
}

// Defined here because the header only declares RE2, and unique_ptr needs the complete type to
// delete it.
UnicodeRegex::~UnicodeRegex() = default;

std::optional<RegexMatch> UnicodeRegex::find_from(std::string_view text, std::size_t from) const {
  const int count = re_->NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> subs(static_cast<std::size_t>(count));
  while (from <= text.size()) {
    if (!re_->Match(text, from, text.size(), re2::RE2::UNANCHORED, subs.data(), count)) return std::nullopt;
    const auto start = static_cast<std::size_t>(subs[0].data() - text.data());
    bool boundaries_hold = true;
    for (int g : boundary_groups_) {
      const auto& s = subs[static_cast<std::size_t>(g)];
      // A group in an alternative that was not taken has no position to check.
      if (s.data() == nullptr) continue;
      const auto at = static_cast<std::size_t>(s.data() - text.data());
      // A boundary needs a word character on exactly one side. For \bx on "éx", RE2 accepts offset
      // 2 because é is no ASCII word character; here both sides are word characters, so the match
      // is dropped.
      if (is_word_char_before(text, at) == is_word_char_at(text, at)) {
        boundaries_hold = false;
        break;
      }
    }
    if (!boundaries_hold) {
      // Resumes one character after the rejected start, not after its end, since a valid match may
      // begin inside it. At the end of the text, adding 1 ends the loop.
      from = start + (start < text.size() ? char_length_at(text, start) : 1);
      continue;
    }
    RegexMatch m;
    m.start = start;
    m.length = subs[0].size();
    m.text = text.substr(start, m.length);
    for (int g : user_groups_) {
      const auto& s = subs[static_cast<std::size_t>(g)];
      // A group that took no part becomes nullopt, distinct from one that matched empty text.
      if (s.data() == nullptr)
        m.groups.emplace_back();
      else
        m.groups.emplace_back(std::string_view(s.data(), s.size()));
    }
    return m;
  }
  return std::nullopt;
}

std::optional<RegexMatch> UnicodeRegex::find_first(std::string_view text) const { return find_from(text, 0); }

std::vector<RegexMatch> UnicodeRegex::find_all(std::string_view text) const {
  std::vector<RegexMatch> out;
  std::size_t from = 0;
  while (auto m = find_from(text, from)) {
    const std::size_t end = m->start + m->length;
    // An empty match would be found again at the same place, so the search steps over one whole
    // character: a* on "ba" gives "" at 0, then "a" at 1, then "" at 2.
    from = m->length == 0 ? end + (end < text.size() ? char_length_at(text, end) : 1) : end;
    out.push_back(std::move(*m));
    if (from > text.size()) break;
  }
  return out;
}

}  // namespace quorlane::safety

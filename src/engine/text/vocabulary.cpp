/*
 * Finds clause, join and expression boundaries by looking up the words of a Source in fixed
 * lower-case sets. The walks over the word list never meet quoted text or comments, and an index
 * past its end gives false or nothing. Some functions answer with a word index and some with a
 * text position, which callers must not mix. clause_end_from walks bytes with a Cursor instead,
 * because it has to see brackets and semicolons, which are no words.
 */
#include "engine/text/vocabulary.hpp"

#include <string>

#include "base/ascii.hpp"
#include "engine/text/chars.hpp"

namespace quorlane::text {

namespace {
constexpr auto kClauseStarts =
    word_set("from", "where", "group", "order", "limit", "fetch", "having", "window", "offset", "qualify");
constexpr auto kExpressionBoundaries = word_set("or", "and", "when", "then", "else", "select", "having", "where");
// FROM is absent here, so clause_end_from can be started on the FROM itself; started on a word of
// this set it returns at once.
constexpr auto kClauseEnds = word_set("sort", "where", "group", "order", "limit", "fetch", "union", "having", "offset",
                                      "except", "cluster", "intersect", "distribute");
}  // namespace

bool equals_lower(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (base::ascii_lower(text[i]) != lower_word[i]) return false;
  return true;
}

bool word_is(const Source& src, std::size_t i, std::string_view w) {
  return i < src.words().size() && src.words()[i].word() == w;
}

bool words_are(const Source& src, std::size_t i, std::initializer_list<std::string_view> ws) {
  for (std::string_view w : ws)
    if (!word_is(src, i++, w)) return false;
  return true;
}

// One type word is looked at: in LEFT OUTER JOIN the answer is true at OUTER and at JOIN, but
// false at LEFT.
bool is_join_start(const Source& src, std::size_t i) {
  return word_is(src, i, "join") ||
         (i < src.words().size() && kJoinTypeWords.contains(src.words()[i].word()) && word_is(src, i + 1, "join"));
}

std::optional<std::size_t> find_clause_keyword_token(const Source& src, std::size_t from) {
  const auto& words = src.words();
  // Depth is counted from the start of the text: in "select (select 1 from a) from b" the FROM at
  // 17 has depth 1 and is passed over, and 25 is returned.
  for (std::size_t i = src.first_word_from(from); i < words.size(); ++i)
    if (words[i].depth == 0 && kClauseStarts.contains(words[i].word())) return words[i].start;
  return std::nullopt;
}

// Start after the join's own JOIN, which would otherwise end the walk at once. Depth is not looked
// at, so a clause word inside parentheses ends it too.
WordAnswer is_join_clause_word(const Source& src, std::size_t i) {
  const auto& words = src.words();
  for (; i < words.size(); ++i) {
    const std::string_view w = words[i].word();
    if (w == "on" || w == "using") return {true, i};
    if (w == "join" || kClauseWords.contains(w)) return {false, i};
  }
  return {false, words.size()};
}

bool is_join_or_clause_keyword(const Source& src, std::size_t i) {
  const auto& words = src.words();
  for (; i < words.size(); ++i) {
    const std::string_view w = words[i].word();
    if (w == "on") return true;
    if (w == "join" || kClauseWords.contains(w) || is_join_start(src, i)) return false;
  }
  return false;
}

std::optional<std::size_t> expression_start_before(const Source& src, std::size_t count, std::size_t pos) {
  const auto& words = src.words();
  if (count > words.size()) count = words.size();
  for (std::size_t k = count; k > 0; --k) {
    const WordToken& w = words[k - 1];
    if (w.end > pos || !kExpressionBoundaries.contains(w.word())) continue;
    const auto start = skip_whitespace(src.text(), w.end);
    if (start && *start < pos) return start;
    // The nearest boundary word decides alone. In "where a and b > 1" with pos 14, AND ends at 11
    // and 12 is returned; with pos 12 nothing lies between, and the walk does not fall back to
    // WHERE.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> next_as_token(const Source& src, std::size_t& cursor) {
  const auto& words = src.words();
  while (cursor < words.size()) {
    const std::size_t i = cursor++;
    if (words[i].word() == "as" && words[i].depth == 0) return i;
  }
  return std::nullopt;
}

std::vector<Span> natural_cross_join_spans(const Source& src) {
  std::vector<Span> spans;
  const auto& words = src.words();
  // Written as i + 2 < size because size - 2 would wrap around on a text of fewer than two words.
  for (std::size_t i = 0; i + 2 < words.size(); ++i)
    if (words_are(src, i, {"natural", "cross", "join"})) spans.push_back({words[i].start, words[i].end});
  return spans;
}

std::optional<std::size_t> next_clause_token_with_format(const Source& src, std::size_t i) {
  const auto& words = src.words();
  for (; i < words.size(); ++i)
    if (kClauseWordsWithFormat.contains(words[i].word())) return i;
  return std::nullopt;
}

std::size_t clause_end_from(const Source& src, std::size_t from) {
  std::size_t paren = 0, square = 0;
  Cursor c(src, from);
  while (!c.done()) {
    const std::size_t p = c.pos();
    const char ch = c.ch();
    if (is_ident_start(ch)) {
      // The whole identifier is read and skipped, so order_id does not end the clause at its first
      // five letters.
      const Span id = *read_identifier(src.text(), p);
      if (paren == 0 && square == 0 && kClauseEnds.contains_ignore_case(src.slice(id))) return p;
      c.seek(id.end);
      continue;
    }
    if (ch == '(') {
      ++paren;
    } else if (ch == ')') {
      // Parentheses are counted from `from`, not from the start of the text, so a clause inside a
      // subquery ends at the subquery's own ')'.
      if (paren == 0) return p;
      --paren;
    } else if (ch == '[') {
      ++square;
    } else if (ch == ']') {
      // A stray ']' leaves the count at zero; wrapping around would make it nonzero and hide the
      // clause words and ';' after it.
      square = square > 0 ? square - 1 : 0;
    } else if (ch == ';' && paren == 0 && square == 0) {
      return p;
    }
    c.next();
  }
  return src.size();
}

std::optional<std::string_view> canonical_date_part(std::string_view word) {
  struct Row {
    std::string_view name, plural, unit;
  };
  static constexpr Row kRows[] = {
      {"year", "years", "YEAR"},       {"quarter", "quarters", "QUARTER"},
      {"month", "months", "MONTH"},    {"week", "weeks", "WEEK"},
      {"day", "days", "DAY"},          {"hour", "hours", "HOUR"},
      {"minute", "minutes", "MINUTE"}, {"second", "seconds", "SECOND"},
      {"millisecond", "milliseconds", "MILLISECOND"}, {"microsecond", "microseconds", "MICROSECOND"},
      {"nanosecond", "nanoseconds", "NANOSECOND"},
  };
  // The copy is local, but the views returned point into literals, so they outlive the call.
  const std::string w = base::ascii_lower(word);
  if (w == "yy" || w == "yyyy") return "YEAR";
  for (const Row& r : kRows)
    if (w == r.name || w == r.plural) return r.unit;
  return std::nullopt;
}

bool is_frame_bound_word(std::string_view word) {
  return equals_ignore_case(word, "preceding") || equals_ignore_case(word, "following");
}

bool is_compound_interval_unit(std::string_view word) {
  static constexpr auto kUnits =
      word_set("day", "hour", "week", "year", "month", "second", "minute", "quarter", "microsecond", "day_hour",
               "day_minute", "day_second", "day_microsecond", "hour_minute", "hour_second", "hour_microsecond",
               "minute_second", "minute_microsecond", "second_microsecond", "year_month");
  return kUnits.contains(word);
}

}  // namespace quorlane::text

#include "engine/textnorm/interval.hpp"

#include <cstdlib>

#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm {
namespace {

using namespace text;

// Matching takes the first entry that fits, so a plural comes before its singular.
constexpr std::string_view kUnits[] = {"microsecond", "milliseconds", "millisecond", "seconds", "second",
                                       "minutes",     "minute",       "hours",       "hour",    "days",
                                       "day",         "weeks",        "week",        "months",  "month",
                                       "quarters",    "quarter",      "years",       "year"};

// Words that no interval amount holds at its own level: the amount scan stops there, so
// that a unit-less INTERVAL looks no further than its clause.
constexpr auto kAmountStops = word_set("and", "or", "from", "where", "group", "order", "having", "limit", "union",
                                       "select", "except", "intersect", "qualify", "window", "on", "join");

bool unit_at(std::string_view t, std::size_t pos) {
  for (std::string_view unit : kUnits) {
    if (!starts_with_ignore_case(t.substr(pos), unit)) continue;
    const std::size_t after = pos + unit.size();
    if (after == t.size() || !is_ident_char(t[after])) return true;
  }
  return false;
}

// An optional sign, digits with an optional decimal point, an optional exponent; or inf,
// infinity, nan.
bool is_float_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view rest = s.substr(i);
  if (equals_ignore_case(rest, "inf") || equals_ignore_case(rest, "infinity") || equals_ignore_case(rest, "nan"))
    return true;
  std::size_t digits = 0;
  while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

bool needs_parentheses(std::string_view amount) {
  if (amount.empty() || amount[0] == '\'' || amount[0] == '"' || amount[0] == '(') return false;
  if (is_float_number(amount)) return false;
  return amount.find_first_of("%&*+-/|") != std::string_view::npos;
}

// The white space that ends the amount of the INTERVAL whose amount starts at `start`, with
// a unit after it: the position of that white space. Nothing when no unit follows before
// the amount's clause ends.
std::optional<std::size_t> amount_end(const Source& src, std::size_t start) {
  const std::string_view t = src.text();
  std::size_t depth = 0;
  std::size_t next_word = src.first_word_from(start);
  const auto& words = src.words();
  for (Cursor c(src, start); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    const char ch = c.ch();
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (depth == 0) return std::nullopt;  // closes a group around the INTERVAL
      --depth;
    } else if (depth == 0 && (ch == ';' || ch == ',')) {
      return std::nullopt;
    } else if (depth == 0 && is_ident_start(ch)) {
      while (next_word < words.size() && words[next_word].start < p) ++next_word;
      if (next_word < words.size() && words[next_word].start == p && kAmountStops.contains(words[next_word].word()))
        return std::nullopt;
    } else if (depth == 0 && is_white_space_at(t, p)) {
      const auto unit = skip_whitespace(t, p);
      if (!unit) return std::nullopt;
      if (unit_at(t, *unit)) return p;
    }
  }
  return std::nullopt;
}

std::optional<std::string> parenthesize_amounts(const Source& src) {
  const std::string_view text = src.text();
  std::vector<Replacement> edits;
  std::size_t resume = 0;  // an amount already rewritten holds no INTERVAL of its own
  for (const WordToken& w : src.words()) {
    if (w.word() != "interval" || w.start < resume) continue;
    const auto start = skip_whitespace(text, w.end);
    if (!start) break;
    const auto end = amount_end(src, *start);
    if (!end) continue;
    // The amount ends at its last character outside a comment: a comment between it and its
    // unit stays after the ')', where it cannot hide it.
    std::size_t last = *end;
    while (last > *start) {
      const auto after = end_before_whitespace(text, last);
      const Region* r = after && *after > *start ? src.region_at(*after - 1) : nullptr;
      if (!r || !r->is_comment()) {
        if (after && *after > *start) last = *after;
        break;
      }
      last = r->start;
    }
    const std::string_view amount = trim(text.substr(*start, last - *start));
    if (needs_parentheses(amount)) edits.push_back({*start, last, "(" + std::string(amount) + ")"});
    resume = *skip_whitespace(text, *end);
  }
  if (edits.empty()) return std::nullopt;
  return apply_replacements(text, edits);
}

std::optional<std::string> drop_exclude_trailing_commas(const Source& src) {
  std::vector<Replacement> edits;
  std::size_t resume = 0;
  for (const WordToken& w : src.words()) {
    if (w.word() != "exclude" || w.start < resume) continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const std::string_view body = trim_end(src.slice(g->open + 1, g->close));
    if (!body.empty() && body.back() == ',')
      edits.push_back({g->open + 1, g->close, std::string(trim_end(body.substr(0, body.size() - 1)))});
    resume = g->close + 1;
  }
  if (edits.empty()) return std::nullopt;
  return apply_replacements(src.text(), edits);
}

// Every line comment as a block comment: a rewrite that puts text after a piece it took from
// the text (a ')', a ',') then never puts it inside a comment that runs to the end of the
// line. The body keeps its words; a "*/" or "/*" in it is broken up, so that it neither ends
// the comment early nor opens a nested one.
std::optional<std::string> block_line_comments(const Source& src) {
  const std::string_view text = src.text();
  std::vector<Replacement> edits;
  for (const Region& r : src.regions()) {
    if (r.kind != RegionKind::LineComment) continue;
    std::string body(text.substr(r.start + 2, r.end - r.start - 2));
    for (std::size_t at = body.find_first_of("*/"); at != std::string::npos; at = body.find_first_of("*/", at + 1))
      if (at + 1 < body.size() && ((body[at] == '*' && body[at + 1] == '/') || (body[at] == '/' && body[at + 1] == '*')))
        body.insert(at + 1, " ");
    const bool blank = body.empty() || body[0] == ' ' || body[0] == '\t';
    edits.push_back({r.start, r.end, (blank ? "/*" : "/* ") + body + " */"});
  }
  if (edits.empty()) return std::nullopt;
  return apply_replacements(text, edits);
}

}  // namespace

std::optional<std::string> normalize_interval_text(std::string_view text, text::Lexicon lexicon) {
  // Each step starts at a word or mark of its own; a text holding none is not read at all.
  const bool comments = text.find("--") != std::string_view::npos;
  if (!comments && !contains_ignore_case(text, "interval") && !contains_ignore_case(text, "exclude")) return std::nullopt;
  // Each step reads the one before's reading of the text when that changed nothing.
  std::optional<std::string> out;
  std::optional<Source> current(std::in_place, text, lexicon);
  const auto step = [&](std::optional<std::string> next) {
    if (!next) return;
    out = std::move(next);
    current.emplace(*out, lexicon);
  };
  if (comments) step(block_line_comments(*current));
  step(parenthesize_amounts(*current));
  step(drop_exclude_trailing_commas(*current));
  return out;
}

}  // namespace quorlane::textnorm

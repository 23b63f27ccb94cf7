// MySQL: user-variable assignments, index hints, SELECT ... INTO, locking clauses, interval
// units, SIGNED INTEGER, && and backslash-escaped quotes. Seven run in the generic list too.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// Clause keywords that end the table list of FOR UPDATE OF when one comes before the clause limit.
constexpr auto kLockOfEnds = word_set("intersect", "having", "except", "where", "group", "order", "limit", "union");

}  // namespace

// Drops the variable and its := but keeps the assigned value: in SELECT @n := a + 1 the span runs
// from the @ through the :=, so a + 1 is what is still selected. An @name with no := after it
// stays as it is.
PassResult rewrite_generic_mysql_user_variable_assignments(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '@') continue;
    const auto name = read_identifier(t, c.pos() + 1);
    if (!name) continue;
    const auto op = next_pos(src, name->end);
    if (op && t.substr(*op, 2) == ":=") {
      spans.push_back({c.pos(), *op + 2});
      // Lands on the = so that the loop's own next() goes on with the assigned value, where a
      // nested assignment can still be found.
      c.seek(*op + 1);
    }
  }
  return without(src, t, spans);
}

// Covers USE, FORCE and IGNORE with INDEX or KEY, plus an optional FOR JOIN, FOR ORDER BY or FOR
// GROUP BY. Nothing is removed unless a bracketed list follows the last of these words.
PassResult strip_generic_mysql_index_hints(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!word_in(src, i, {"use", "force", "ignore"}) || !word_in(src, i + 1, {"key", "index"})) continue;
    // Index of the word the list must follow: i + 1 for USE INDEX (a), i + 3 for USE INDEX FOR
    // JOIN (a), i + 4 for USE INDEX FOR ORDER BY (a).
    std::size_t list_after = i + 1;
    if (word_is(src, i + 2, "for")) {
      if (word_is(src, i + 3, "join")) list_after = i + 3;
      else if (word_in(src, i + 3, {"order", "group"}) && word_is(src, i + 4, "by")) list_after = i + 4;
    }
    const auto g = call_after(src, w[list_after]);
    if (!g) continue;
    spans.push_back({w[i].start, g->close + 1});
    i = list_after;
  }
  return without(src, src.text(), spans);
}

// SELECT a INTO OUTFILE 'f' FROM t becomes SELECT a FROM t. An index of w.size() in next_from
// means that no FROM follows, and then the clause stays.
PassResult strip_generic_mysql_select_output_clauses(const Source& src) {
  const auto& w = src.words();
  const auto next_from = next_word_where(src, [](const WordToken& x) { return x.word() == "from"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (w[i].word() != "into" || !word_in(src, i + 1, {"outfile", "dumpfile"})) continue;
    const std::size_t f = next_from[i + 2];
    if (f < w.size()) spans.push_back({w[i].start, w[f].start});
  }
  return without(src, src.text(), spans);
}

// SELECT a INTO @x FROM t becomes SELECT a FROM t. In SELECT a FROM t INTO @x no FROM follows the
// INTO, so the span runs to the clause limit instead.
PassResult strip_generic_mysql_select_variable_into_clauses(const Source& src) {
  const auto& w = src.words();
  const auto next_from = next_word_where(src, [](const WordToken& x) { return x.word() == "from"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "into" || word_in(src, i + 1, {"outfile", "dumpfile"})) continue;
    // The @ tells a variable target from a table, so INSERT INTO t is not touched.
    if (next_char(src, w[i].end) != '@') continue;
    // Up to the FROM, or the end of the statement (never into the next one).
    const std::size_t limit = clause_limit(src, w[i].start);
    const std::size_t f = next_from[i + 1];
    spans.push_back({w[i].start, f < w.size() && w[f].start < limit ? w[f].start : limit});
  }
  return without(src, src.text(), spans);
}

// A FOR UPDATE or FOR SHARE with no NOWAIT, SKIP LOCKED or OF after it loses just those two words;
// whatever follows them stays.
PassResult strip_generic_mysql_lock_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() == "for" && word_in(src, i + 1, {"share", "update"})) {
      std::size_t end = w[i + 1].end;
      if (word_is(src, i + 2, "nowait")) {
        end = w[i + 2].end;
      } else if (words_are(src, i + 2, {"skip", "locked"})) {
        end = w[i + 3].end;
      } else if (word_is(src, i + 2, "of")) {
        const std::size_t limit = clause_limit(src, w[i].start);
        // Starts from the widest span, so OF a, b NOWAIT goes whole; in OF a UNION SELECT 1 the
        // loop pulls the end back to UNION.
        end = limit;
        for (std::size_t k = i + 3; k < w.size() && w[k].start < limit; ++k) {
          if (kLockOfEnds.contains(w[k].word())) {
            end = w[k].start;
            break;
          }
        }
      }
      spans.push_back({w[i].start, end});
    } else if (words_are(src, i, {"lock", "in", "share", "mode"})) {
      spans.push_back({w[i].start, w[i + 3].end});
    }
  }
  return without(src, src.text(), spans);
}

// Drops a compound unit and keeps the value: INTERVAL '1 2' DAY_HOUR becomes INTERVAL '1 2', while
// a simple unit such as DAY stays. rewrite_compound_interval_units keeps the unit's last part
// instead, so it finds nothing to do for a unit dropped here.
PassResult strip_generic_mysql_interval_units(const Source& src) {
  const auto& w = src.words();
  const auto last = last_word_in_group_run(src);
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "interval" || !last[i]) continue;
    const WordToken& unit = w[*last[i]];
    if (is_compound_interval_unit(unit.word())) spans.push_back({unit.start, unit.end});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_mysql_backslash_escaped_strings(const Source& src) {
  // Its own scan: the backslash decides where a string ends, which no Source region knows.
  const std::string_view t = src.text();
  // Each edit swaps one backslash for the quote character, so 'it\'s' becomes 'it''s' and the text
  // keeps its length.
  std::vector<Replacement> edits;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    // An apostrophe inside a comment would otherwise open a string and put every later quote out
    // of step.
    if (const auto end = comment_end_at(t, i)) {
      i = *end;
      continue;
    }
    if (c == '`') {
      const std::size_t close = t.find('`', i + 1);
      i = close == std::string_view::npos ? t.size() : close + 1;
      continue;
    }
    if (c != '\'' && c != '"') {
      ++i;
      continue;
    }
    if (c == '\'') {
      // E'...' is an escape string of another dialect: its quote opens nothing here.
      const auto before = prev_pos(src, i);
      if (before && (t[*before] == 'E' || t[*before] == 'e') &&
          (*before == 0 || !(is_ident_char(t[*before - 1]) || t[*before - 1] == '.'))) {
        ++i;
        continue;
      }
    }
    std::size_t k = i + 1;
    while (k < t.size()) {
      // Tested before the general backslash case, which makes no edit. In 'a\\' the first
      // backslash takes the second with it, so the quote after them still closes the string.
      if (t[k] == '\\' && k + 1 < t.size() && t[k + 1] == c) {
        edits.push_back({k, k + 1, std::string(1, c)});
        k += 2;
      } else if (t[k] == '\\') {
        k += 2;  // the character it escapes, a backslash too, ends nothing
      } else if (c == '\'' && t[k] == '\'' && k + 1 < t.size() && t[k + 1] == '\'') {
        k += 2;
      } else if (t[k] == c) {
        break;
      } else {
        ++k;
      }
    }
    // Steps over the closing quote. For an unclosed string k is already at or past the end, and
    // the outer loop stops.
    i = k + 1;
  }
  return edited(src, t, edits);
}

// Replaces a compound unit by its last part, in capitals: DAY_HOUR becomes HOUR, YEAR_MONTH
// becomes MONTH.
PassResult rewrite_compound_interval_units(const Source& src) {
  static constexpr auto kLastParts = word_set("day", "hour", "month", "second", "minute", "microsecond");
  std::vector<Replacement> edits;
  const auto& words = src.words();
  // A unit ends an INTERVAL's value: before any INTERVAL of its statement the word is a name (an
  // alias DAY_HOUR).
  bool interval = false;
  // Moves forward only, so the search for semicolons reads the text once over the whole loop, not
  // once per word.
  std::size_t from = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const WordToken& w = words[i];
    const std::string_view word = w.word();
    for (; from < w.start; ++from)
      if (src.text()[from] == ';' && !src.is_opaque(from)) interval = false;
    interval = interval || word == "interval";
    const std::size_t u = word.rfind('_');
    if (!interval || u == std::string_view::npos || !is_compound_interval_unit(word)) continue;
    // EXTRACT of a span is a value of both its parts (YEAR_MONTH: 202402), not of its last one.
    if (i > 0 && words[i - 1].word() == "extract") continue;
    const std::string_view last = word.substr(u + 1);
    // These words hold only the letters a to z, which the upper-casing arithmetic below relies on.
    if (!kLastParts.contains(last)) continue;
    std::string upper(last);
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    edits.push_back({w.start, w.end, upper});
  }
  return edited(src, src.text(), edits);
}

// The span starts at the end of SIGNED, so the space before INTEGER goes too: CAST(a AS SIGNED
// INTEGER) becomes CAST(a AS SIGNED).
PassResult strip_integer_after_signed(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if ((w[i].word() == "signed" || w[i].word() == "unsigned") && w[i + 1].word() == "integer")
      spans.push_back({w[i].end, w[i + 1].end});
  return without(src, src.text(), spans);
}

PassResult rewrite_double_ampersand(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '&' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '&') continue;
    // a&&b must not become aANDb.
    const bool pad_before = c.pos() > 0 && !is_white_space_at(t, prev_char_boundary(t, c.pos()));
    const bool pad_after = c.pos() + 2 < t.size() && !is_white_space_at(t, c.pos() + 2);
    edits.push_back({c.pos(), c.pos() + 2, std::string(pad_before ? " " : "") + "AND" + (pad_after ? " " : "")});
    // Moves to the second & so that it is not paired again with a third one.
    c.seek(c.pos() + 1);
  }
  return edited(src, t, edits);
}

}  // namespace quorlane::textnorm::passes

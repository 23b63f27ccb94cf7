// SQLite: a JSON text used as a table, strings used as names, IS between values, GLOB and
// MATCH, and the exclusion clause of window frames.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

// A string literal after FROM or JOIN, its -> and its path together become one placeholder table
// name, so FROM '{"a":1}' -> '$.a' j turns into FROM __quorlane_sqlite_json_source j. A source
// that fails any of the steps stays as written.
PassResult rewrite_json_table_sources(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "from" && w.word() != "join") continue;
    const auto json = next_pos(src, w.end);
    if (!json) continue;
    const auto json_end = skip_string_literal(src, *json);
    if (!json_end) continue;
    const auto arrow = next_pos(src, *json_end);
    // The ->> operator passes this test too, but its path would then start at the second '>',
    // which opens neither a literal nor a bare path, so no edit is made for it.
    if (!arrow || t.substr(*arrow, 2) != "->") continue;
    const auto path = next_pos(src, *arrow + 2);
    if (!path) continue;
    std::optional<std::size_t> path_end = skip_string_literal(src, *path);
    // A bare path is a run of identifier characters, '$' and '.', so $.a.b is taken whole and a
    // space or ')' ends it.
    if (!path_end && (is_ident_char(t[*path]) || t[*path] == '$')) {
      std::size_t e = *path;
      while (e < t.size() && (is_ident_char(t[e]) || t[e] == '$' || t[e] == '.')) ++e;
      path_end = e;
    }
    if (!path_end) continue;
    edits.push_back({*json, *path_end, "__quorlane_sqlite_json_source"});
  }
  return edited(src, t, edits);
}

PassResult requote_identifiers(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  std::size_t before = 0;  // the words that end at or before the region: regions come in order
  for (const Region& r : src.regions()) {
    if (r.kind != RegionKind::SingleQuoted) continue;
    // An unterminated literal has no closing quote to convert, so the scan ends here; the edits
    // collected before it still apply.
    if (!r.closed) break;
    while (before < w.size() && w[before].end <= r.start) ++before;
    // A dot on either side makes the literal part of a qualified name, as in 'main'.'users',
    // whatever word stands before it.
    bool name = prev_char(src, r.start) == '.' || next_char(src, r.end) == '.';
    if (!name && before > 0) {
      const WordToken k = w[before - 1];
      // With anything but white space in between, as in AS ('x'), the literal stays a string.
      name = (k.word() == "as" || k.word() == "from" || k.word() == "join") && is_all_whitespace(src.slice(k.end, r.start));
      // IS [NOT] DISTINCT FROM 'x' compares with a string.
      name = name && !(k.word() == "from" && before > 1 && w[before - 2].word() == "distinct");
    }
    if (!name) continue;
    // The name the literal spells: a doubled quote is one quote, and a double quote is
    // doubled inside the quoted name.
    std::string out = "\"";
    // The bounds leave out both outer quotes. For 'it''s', p runs from 1 to 5: at 3 it steps onto
    // the second quote and writes one, giving "it's". The lookahead at p + 1 reaches the closing
    // quote at most.
    for (std::size_t p = r.start + 1; p + 1 < r.end; ++p) {
      if (t[p] == '\'' && t[p + 1] == '\'') ++p;
      if (t[p] == '"') out += '"';
      out += t[p];
    }
    out += '"';
    edits.push_back({r.start, r.end, out});
  }
  return edited(src, t, edits);
}

// SQLite's IS compares any two values and treats two nulls as equal, which is what IS NOT DISTINCT
// FROM does. The negation therefore flips: a IS b becomes a IS NOT DISTINCT FROM b, and a IS NOT b
// becomes a IS DISTINCT FROM b.
PassResult rewrite_is_predicates(const Source& src) {
  static constexpr auto kNotValues = word_set("not", "null", "true", "false", "unknown", "distinct");
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "is" || named_word(src, i)) continue;
    const bool negated = word_is(src, i + 1, "not");
    const std::size_t op_end = negated ? w[i + 1].end : w[i].end;
    const auto operand = next_pos(src, op_end);
    if (!operand) continue;
    // IS NULL, IS NOT TRUE and an IS [NOT] DISTINCT FROM already in the text are standard
    // predicates and must stay. An operand that is no identifier, such as 1, is compared as a
    // value.
    if (const auto id = read_identifier(t, *operand); id && kNotValues.contains_ignore_case(src.slice(*id))) continue;
    edits.push_back({w[i].start, op_end, negated ? "IS DISTINCT FROM" : "IS NOT DISTINCT FROM"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_glob_match_operators(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t k = 1; k < w.size(); ++k) {
    if (w[k].word() != "glob" && w[k].word() != "match") continue;
    // The operand stands right before the operator, or before its NOT.
    std::size_t op_start = w[k].start;
    bool negated = false;
    if (w[k - 1].word() == "not" && is_all_whitespace(src.slice(w[k - 1].end, w[k].start))) {
      negated = true;
      op_start = w[k - 1].start;
    }
    const auto left = operand_start(src, op_start);
    if (!left) continue;
    std::size_t start = *left;
    // A NOT in front of the operand joins the edit, so NOT x GLOB 'a*' and x NOT GLOB 'a*' both
    // give NOT __quorlane_sqlite_glob(x, 'a*'). When the operator has its own NOT, a leading one
    // stays outside the edit and both negations survive.
    if (!negated) {
      if (const auto n = src.last_word_before(*left); n && w[*n].word() == "not" && is_all_whitespace(src.slice(w[*n].end, *left))) {
        negated = true;
        start = w[*n].start;
      }
    }
    const auto pattern = next_pos(src, w[k].end);
    if (!pattern) continue;
    // A pattern that is not a string literal, such as a parameter or a column, leaves the operator
    // untouched.
    const auto pattern_end = skip_string_literal(src, *pattern);
    if (!pattern_end) continue;
    std::string call = negated ? "NOT " : "";
    call.append("__quorlane_sqlite_").append(w[k].word()).append("(");
    call.append(trim(src.slice(*left, op_start))).append(", ").append(src.slice(*pattern, *pattern_end)).append(")");
    edits.push_back({start, *pattern_end, std::move(call)});
  }
  return edited(src, t, edits);
}

PassResult strip_frame_exclusion(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "exclude") continue;
    // The two-word forms are matched in full before w[i + 2] is read, so an EXCLUDE near the end
    // of the text cannot index past the words.
    if (words_are(src, i + 1, {"no", "others"}) || words_are(src, i + 1, {"current", "row"}))
      spans.push_back({w[i].start, w[i + 2].end});
    else if (word_in(src, i + 1, {"ties", "group"}))
      spans.push_back({w[i].start, w[i + 1].end});
  }
  return without(src, src.text(), spans);
}

}  // namespace quorlane::textnorm::passes

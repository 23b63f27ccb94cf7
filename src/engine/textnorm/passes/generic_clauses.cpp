// Generic list: PIVOT and UNPIVOT, SQL/JSON options, the Vertica, DB2, Exasol and SOQL
// forms that do not change which tables and columns a query reads.
#include <algorithm>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

bool is_upper_or_underscore(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// SQL/JSON options inside the arguments of JSON_ARRAY, JSON_QUERY, JSON_VALUE and
// JSON_ARRAYAGG: FORMAT JSON [ENCODING x] in each item, and the trailing ON NULL,
// RETURNING and WRAPPER clauses.
std::string strip_json_options(std::string_view inner) {
  const Source all(inner);
  std::string joined;
  for (const Span& item : split_top_level(all, {0, inner.size()})) {
    const std::string_view text = all.slice(item);
    const Source is(text);
    const auto& w = is.words();
    std::vector<Span> spans;
    for (std::size_t k = 0; k + 1 < w.size(); ++k) {
      if (w[k].word() != "format" || w[k + 1].word() != "json" || w[k].depth != 0) continue;
      std::size_t end = w[k + 1].end;
      if (k + 3 < w.size() && w[k + 2].word() == "encoding") end = w[k + 3].end;
      spans.push_back({w[k].start, end});
    }
    if (!joined.empty()) joined += ", ";
    joined += trim(remove_spans(text, spans));
  }
  const Source js(joined);
  const auto& w = js.words();
  std::size_t cut = joined.size();
  for (std::size_t k = 0; k < w.size() && w[k].start < cut; ++k) {
    if (w[k].depth != 0) continue;
    const bool on_null = (w[k].word() == "absent" || w[k].word() == "null") && words_are(js, k + 1, {"on", "null"});
    const bool wrapper = (w[k].word() == "without" && words_are(js, k + 1, {"array", "wrapper"})) ||
                         (w[k].word() == "with" && word_in(js, k + 1, {"unconditional", "conditional", "array"}) &&
                          (word_is(js, k + 2, "wrapper") || words_are(js, k + 2, {"array", "wrapper"})));
    if (on_null || wrapper || w[k].word() == "returning") cut = w[k].start;
  }
  std::string_view kept = trim_end(std::string_view(joined).substr(0, cut));
  while (!kept.empty() && kept.back() == ',') kept = trim_end(kept.substr(0, kept.size() - 1));
  return std::string(kept);
}

}  // namespace

PassResult strip_generic_pivot_unpivot_clauses(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < src.words().size(); ++i) {
    const WordToken w = src.words()[i];
    const bool unpivot = w.word() == "unpivot";
    if ((!unpivot && w.word() != "pivot") || named_word(src, i)) continue;
    auto p = next_pos(src, w.end);
    if (!p) continue;
    while (unpivot) {
      const auto id = read_identifier(t, *p);
      if (!id) break;
      const std::string_view word = src.slice(*id);
      if (!equals_ignore_case(word, "include") && !equals_ignore_case(word, "exclude") && !equals_ignore_case(word, "nulls"))
        break;
      const auto next = next_pos(src, id->end);
      if (!next || *next == id->end) break;
      p = next;
    }
    if (t[*p] != '(') continue;
    const auto close = src.matching_paren(*p);
    if (!close) continue;
    std::size_t end = *close + 1;
    if (const auto alias = read_alias(src, end)) end = *alias;
    spans.push_back({w.start, end});
  }
  return without(src, t, spans);
}

PassResult rewrite_sql_json_object_colon_args(const Source& src) {
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    std::vector<Replacement> edits;
    for (const WordToken& w : s.words()) {
      if (w.word() != "json_object" && w.word() != "json_objectagg") continue;
      const auto g = call_after(s, w);
      if (!g) continue;
      std::string joined;
      for (const Span& item : split_top_level(s, {g->open + 1, g->close})) {
        if (!joined.empty()) joined += ", ";
        joined += rewrite_json_colon_arg(s.slice(item));
      }
      if (joined != s.slice(g->open + 1, g->close)) edits.push_back({g->open + 1, g->close, joined});
    }
    if (edits.empty()) return std::nullopt;
    return edited(s, s.text(), edits);
  });
}

PassResult strip_sql_json_function_options(const Source& src) {
  static constexpr auto kFunctions = word_set("json_array", "json_query", "json_value", "json_arrayagg");
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    const auto& w = s.words();
    // Taken from the last call back; a call that holds an edited one waits for the next round.
    std::vector<Replacement> edits;
    std::size_t floor = s.text().size();  // the start of the last edit taken
    for (std::size_t i = w.size(); i > 0; --i) {
      if (!kFunctions.contains(w[i - 1].word())) continue;
      const auto g = call_after(s, w[i - 1]);
      if (!g || g->close > floor) continue;
      const std::string_view inner = s.slice(g->open + 1, g->close);
      std::string stripped = strip_json_options(inner);
      if (stripped == inner) continue;
      edits.push_back({g->open + 1, g->close, std::move(stripped)});
      floor = w[i - 1].start;
    }
    std::reverse(edits.begin(), edits.end());
    return edited(s, s.text(), edits);
  });
}

PassResult strip_generic_using_parameters_args(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "using" || w[i + 1].word() != "parameters") continue;
    const auto open = src.innermost_open_paren(w[i].start);
    if (!open) continue;
    if (const auto close = src.matching_paren(*open)) spans.push_back({w[i].start, *close});
  }
  return without(src, src.text(), spans);
}

PassResult strip_generic_db2_duration_units(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "day" && w.word() != "days") continue;
    const auto p = prev_pos(src, w.start);
    if (p && !src.is_opaque(*p) && (is_ascii_digit(src[*p]) || src[*p] == ')')) spans.push_back({w.start, w.end});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_db2_fetch_expression_counts(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "fetch") continue;
    const std::size_t from = word_in(src, i + 1, {"next", "first"}) ? w[i + 1].end : w[i].end;
    const auto count = next_pos(src, from);
    if (!count) continue;
    // ROW or ROWS of the same FETCH: at its depth, in its group.
    std::optional<std::size_t> rows;
    for (std::size_t k = i + 1; k < w.size() && w[k].depth >= w[i].depth; ++k) {
      if (w[k].depth == w[i].depth && (w[k].word() == "row" || w[k].word() == "rows")) {
        rows = k;
        break;
      }
    }
    if (!rows || *count >= w[*rows].start) continue;
    const std::string_view text = trim(src.slice(*count, w[*rows].start));
    bool digits = true;
    for (char c : text) digits = digits && is_ascii_digit(c);
    if (!digits) edits.push_back({*count, w[*rows].start, "1 "});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_generic_db2_select_suffixes(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::size_t keywords_end = 0;  // index of the last keyword of the suffix
    if (w[i].word() == "for" && word_in(src, i + 1, {"fetch", "read"}) && word_is(src, i + 2, "only")) {
      keywords_end = i + 2;
    } else if (w[i].word() == "with" && word_in(src, i + 1, {"cs", "rr", "rs", "ur"})) {
      // WITH ur AS (...) is a CTE of that name, not an isolation level; so is any WITH that
      // begins a statement, in a script as much as alone.
      if (starts_statement(src, w[i].start) || word_is(src, i + 2, "as") || next_char(src, w[i + 1].end) == '(') continue;
      keywords_end = i + 1;
    } else {
      continue;
    }
    // The suffix ends before a set operator, its statement's end or its group's ')'.
    const std::size_t limit = clause_limit(src, w[i].start);
    std::size_t last = keywords_end;
    for (std::size_t k = keywords_end + 1; k < w.size() && w[k].start < limit; ++k) {
      if (w[k].word() == "union" || w[k].word() == "except" || w[k].word() == "intersect") break;
      last = k;
    }
    spans.push_back({w[i].start, w[last].end});
    i = keywords_end;
  }
  return without(src, src.text(), spans);
}

PassResult strip_generic_exasol_preferring_clauses(const Source& src) {
  const auto preferring = find_keyword(src, 0, "preferring");
  if (!preferring) return unchanged(src);
  std::size_t end = statement_end_from(src, preferring->end);
  for (std::string_view stop : {"order", "limit", "offset", "fetch", "union", "intersect", "except"})
    if (const auto k = find_keyword(src, preferring->end, stop); k && k->start < end) end = k->start;
  const Span span{preferring->start, end};
  return without(src, src.text(), {&span, 1});
}

PassResult rewrite_generic_soql_datetime_literals(const Source& src) {
  const std::string_view t = src.text();
  auto shape = [&](std::size_t p) {
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (p + kShape.size() > t.size()) return false;
    for (std::size_t k = 0; k < kShape.size(); ++k) {
      const char want = kShape[k], got = t[p + k];
      if (want == 'd' ? !is_ascii_digit(got) : got != want) return false;
    }
    return p + kShape.size() == t.size() || !is_ident_char(t[p + kShape.size()]);
  };
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (!is_ascii_digit(t[p]) || (p > 0 && is_ident_char(t[p - 1])) || !shape(p)) continue;
    edits.push_back({p, p + 20, "'" + std::string(t.substr(p, 20)) + "'"});
    c.seek(p + 19);
  }
  return edited(src, t, edits);
}

PassResult rewrite_generic_soql_relative_date_literals(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (!is_upper_or_underscore(t[p]) || (p > 0 && is_ident_char(t[p - 1]))) continue;
    std::size_t q = p;
    while (q < t.size() && is_upper_or_underscore(t[q])) ++q;
    if (q >= t.size() || t[q] != ':' || q + 1 >= t.size() || !is_ascii_digit(t[q + 1])) continue;
    std::size_t end = q + 1;
    while (end < t.size() && is_ascii_digit(t[end])) ++end;
    edits.push_back({p, end, "'" + std::string(t.substr(p, end - p)) + "'"});
    c.seek(end - 1);
  }
  return edited(src, t, edits);
}

// ---------------------------------------------------------------- Vertica

PassResult rewrite_generic_vertica_join_modifiers(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() == "semiall" && word_is(src, i + 1, "join")) edits.push_back({w[i].start, w[i].end, "SEMI"});
    else if (w[i].word() == "nullaware") edits.push_back({w[i].start, w[i].end, ""});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_vertica_null_predicates(const Source& src) {
  return edited(src, src.text(), null_predicate_words(src));
}

PassResult strip_generic_vertica_limit_over_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "limit") continue;
    // The OVER of this LIMIT, in its own query: not past its statement or a later SELECT.
    const std::size_t limit = clause_limit(src, w[i].start);
    for (std::size_t k = i + 1; k < w.size() && w[k].start < limit; ++k) {
      if (w[k].depth != w[i].depth) continue;
      if (w[k].word() == "select") break;
      if (w[k].word() != "over") continue;
      if (const auto g = call_after(src, w[k])) spans.push_back({w[k].start, g->close + 1});
      break;
    }
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_vertica_parenthesized_aliases(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const Span body = trim_span(t, {g->open + 1, g->close});
    const auto id = read_identifier(t, body.start);
    if (!id || id->end != body.end) continue;
    edits.push_back({g->open, g->close + 1, std::string(src.slice(body))});
  }
  return edited(src, t, edits);
}

PassResult strip_generic_vertica_timeseries_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "timeseries") continue;
    const std::size_t depth = w[i].depth;
    std::optional<std::size_t> over;
    for (std::size_t k = i + 1; k < w.size() && w[k].depth >= depth; ++k) {
      if (w[k].depth == depth && w[k].word() == "over") {
        over = k;
        break;
      }
    }
    if (!over || has_top_level_comma(src, {w[i].end, w[*over].start})) continue;
    if (const auto g = call_after(src, w[*over])) spans.push_back({w[i].start, g->close + 1});
  }
  return without(src, src.text(), spans);
}

}  // namespace quorlane::textnorm::passes

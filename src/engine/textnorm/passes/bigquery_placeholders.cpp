// BigQuery text that a template or generator left unfilled: the word placeholder where a
// type, an expression, a list or a body belongs, angle-bracket markers, paste markers and
// a partly rendered date spine.
#include <algorithm>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

bool is_placeholder(const WordToken& w) { return w.word() == "placeholder"; }

std::optional<char> char_before(const Source& src, std::size_t pos) {
  const auto at = skip_whitespace_backward(src.text(), pos);
  return at ? std::optional<char>(src[*at]) : std::nullopt;
}

}  // namespace

PassResult rewrite_bigquery_placeholder_cast_types(const Source& src) {
  std::vector<Replacement> edits;
  for_each_cast_with_as(src, [&](std::size_t, const Group& g, const std::vector<std::size_t>& as) {
    const WordToken& a = src.words()[as.back()];
    if (equals_lower(trim(src.slice(a.end, g.close)), "placeholder")) edits.push_back({a.end, g.close, " STRING"});
  });
  return edited(src, src.text(), edits);
}

PassResult rewrite_bigquery_placeholder_window_partitions(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  std::optional<std::size_t> partition;  // the last PARTITION BY so far
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (words_are(src, i, {"partition", "by"}) && src.slice(w[i].end, w[i + 1].start) == " ") partition = i;
    if (!is_placeholder(w[i]) || w[i + 1].word() != "order" || !is_all_whitespace(src.slice(w[i].end, w[i + 1].start)))
      continue;
    if (!partition) continue;
    // The '(' last before PARTITION BY, with no ')' from it to the placeholder.
    std::optional<std::size_t> open;
    for (std::size_t p = w[*partition].start; p > 0;) {
      --p;
      if (const Region* r = src.region_at(p)) {
        p = r->start;
        continue;
      }
      if (t[p] == '(') {
        open = p;
        break;
      }
    }
    if (!open) continue;
    bool closed = false;
    for (Cursor c(src, *open); !c.done() && c.pos() < w[i].start; c.next())
      if (c.ch() == ')') {
        closed = true;
        break;
      }
    if (!closed) spans.push_back({w[i].start, w[i + 1].start});
  }
  return without(src, t, spans);
}

PassResult rewrite_bigquery_placeholder_cte_markers(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if (is_placeholder(w[i]) && w[i + 2].word() == "as" && char_before(src, w[i].start) == ',')
      spans.push_back({w[i].start, w[i + 1].start});
  return without(src, src.text(), spans);
}

PassResult rewrite_bigquery_placeholder_only_cte_bodies(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (w[i + 1].word() != "as" || !is_placeholder(w[i + 2])) continue;
    const auto open = skip_whitespace_backward(t, w[i + 2].start);
    const auto close = skip_whitespace(t, w[i + 2].end);
    if (open && close && t[*open] == '(' && t[*close] == ')') edits.push_back({*open, *close + 1, "(SELECT 1)"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_bigquery_placeholder_only_derived_tables(const Source& src) {
  constexpr Literal kChain[] = {{"from ( placeholder )", "from (SELECT 1)"}};
  return replace_literals(src, kChain);
}

PassResult rewrite_bigquery_angle_identifier_placeholders(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '<') continue;
    std::size_t e = c.pos() + 1;
    bool underscore = false;
    while (e < t.size() && ((t[e] >= 'a' && t[e] <= 'z') || is_ascii_digit(t[e]) || t[e] == '_')) underscore |= t[e++] == '_';
    if (e == c.pos() + 1 || !underscore || e >= t.size() || t[e] != '>') continue;
    edits.push_back({c.pos(), e + 1, "__quorlane_bq_" + std::string(t.substr(c.pos() + 1, e - c.pos() - 1))});
  }
  return edited(src, t, edits);
}

PassResult rewrite_bigquery_generated_placeholder_identifier_fragments(const Source& src) {
  if (src.text().find("placeholder") == std::string_view::npos) return unchanged(src);
  constexpr Literal kChain[] = {
      {"_ placeholder", "_placeholder"}, {"placeholder _", "placeholder_"}, {". placeholder", ".placeholder"}};
  return repeat_until_stable(src, 8, [&](const Source& s) -> std::optional<std::string> { return replace_literals(s, kChain); });
}

PassResult rewrite_bigquery_generated_placeholder_select_lists(const Source& src) {
  if (src.text().find("placeholder placeholder") == std::string_view::npos) return unchanged(src);
  constexpr Literal kChain[] = {{"select placeholder placeholder , placeholder from", "select * from"},
                                {"select placeholder placeholder from", "select * from"},
                                {"SELECT placeholder placeholder FROM", "SELECT * FROM"}};
  return replace_literals(src, kChain);
}

PassResult strip_bigquery_generated_optional_placeholders(const Source& src) {
  if (src.text().find("placeholder") == std::string_view::npos) return unchanged(src);
  constexpr auto kClauseAfter = word_set("group", "order", "limit", "having", "qualify", "window", "union", "except",
                                         "intersect");
  return repeat_until_stable(src, 8, [&](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    const auto& w = s.words();
    std::vector<Span> spans;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (!is_placeholder(w[i])) continue;
      const std::string_view before = i > 0 ? w[i - 1].word() : std::string_view();
      const std::string_view after = i + 1 < w.size() ? w[i + 1].word() : std::string_view();
      // The characters around it, '\0' where there is none.
      const char b = char_before(s, w[i].start).value_or('\0');
      const auto a_at = skip_whitespace(t, w[i].end);
      const char a = a_at ? t[*a_at] : '\0';
      auto is_cmp = [](char c) { return c == '<' || c == '=' || c == '>'; };
      const Span word{w[i].start, w[i].end};
      // Rule 1: it closes an operand.
      const bool closes = (is_ident_char(b) || b == ')') && a == ')';
      if (closes && before != "as" && before != "by" && before != "and" && before != "cast" && before != "from" &&
          before != "where") {
        spans.push_back(word);
        continue;
      }
      // Rule 2: it stands before a clause.
      if (after == "order" || after == "from" || after == "rows") {
        if (before != "as" && before != "then" && before != "else" && before != "cast") spans.push_back(word);
        continue;
      }
      // Rule 3: nothing was needed in its place; the connector it leans on goes with it, so
      // that no AND or WHERE is left without its operand.
      if ((before == "where" || before == "and" || before == "by") && !is_cmp(b) && !is_cmp(a)) {
        if (before != "by" && (after == "and" || after == "or")) {
          spans.push_back({w[i].start, w[i + 1].end});
        } else if (before == "and") {
          spans.push_back({w[i - 1].start, w[i].end});
        } else if (before == "where" && (after.empty() || kClauseAfter.contains(after) || a == ')' || a == ';')) {
          spans.push_back({w[i - 1].start, w[i].end});
        } else if (before == "by" && a == ',') {
          spans.push_back({w[i].start, *a_at + 1});
        }
        continue;
      }
      if (before.size() >= 12 && before.substr(before.size() - 12) == "_placeholder") spans.push_back(word);
    }
    if (spans.empty()) return std::nullopt;
    return without(src, t, spans);
  });
}

PassResult rewrite_bigquery_generated_readme_placeholders(const Source& src) {
  constexpr Literal kChain[] = {{R"(""" <paste table from README.md here> """)", R"("placeholder")"}};
  StageText stage(src);
  stage.take(replace_literals(src, kChain));
  // The second repair closes a string the text leaves open, so its fragment cannot lie
  // outside the strings: it only has to start outside one.
  const Source& s = stage.source();
  constexpr std::string_view kOpen = R"(line NOT LIKE '% AND line NOT LIKE r'%canonical\_app\_name%')";
  std::vector<Replacement> edits;
  const std::string_view t = s.text();
  for (std::size_t at = t.find(kOpen); at != std::string_view::npos; at = t.find(kOpen, at + kOpen.size()))
    if (!s.is_opaque(at)) edits.push_back({at + 16, at + 16, "'"});
  stage.take(edited(s, t, edits));
  return stage.result();
}

PassResult rewrite_bigquery_generated_dbt_placeholders(const Source& src) {
  if (src.lower_text().find("placeholder") == std::string_view::npos) return unchanged(src);
  constexpr Literal kStepA[] = {
      {"placeholder with", "with"},
      {"select placeholder placeholder from", "select * from"},
      {"as placeholder placeholder from", "as __quorlane_placeholder from"},
      {"AS placeholder placeholder FROM", "AS __quorlane_placeholder FROM"},
      {", placeholder placeholder order by", " order by"},
      {", placeholder order by", " order by"},
      {", placeholder from", " from"},
      {"placeholder order by", "order by"},
      {"as placeholder )", "as STRING)"},
      {"cast( placeholder as STRING)", "cast(placeholder as STRING)"},
      {"cast( placeholder as date)", "cast(placeholder as date)"},
      {", placeholder ,", ", "},
      {"from event_data placeholder )", "from event_data )"},
      {"with spine as ( select cast(placeholder as date) select cast(spine.date_day as date) as date_day from ( "
       "placeholder ) as spine )",
       "with spine as ( select cast(spine.date_day as date) as date_day from ( select current_date() as date_day ) as "
       "spine )"},
  };
  // Runs of placeholder words before FROM.
  auto step_b = [](const Source& s) {
    const auto& w = s.words();
    std::vector<Span> spans;
    for (std::size_t i = 0; i < w.size();) {
      if (!is_placeholder(w[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < w.size() && is_placeholder(w[j + 1])) ++j;
      if (j + 1 >= w.size()) break;
      const std::string_view before = i > 0 ? w[i - 1].word() : std::string_view();
      if (w[j + 1].word() == "from" && before != "then" && before != "else" && before != "cast" && before != "as") {
        const auto comma = skip_whitespace_backward(s.text(), w[i].start);
        if (comma && s[*comma] == ',') spans.push_back({*comma, w[j].end});
        else spans.push_back({w[i].start, w[j + 1].start});
      }
      i = j + 1;
    }
    return remove_spans(s.text(), spans);
  };
  // Empty aliases before FROM.
  auto step_c = [](const Source& s) {
    const auto& w = s.words();
    std::vector<Replacement> edits;
    auto fill = [&](std::size_t as, std::size_t third) {
      edits.push_back({w[as].end, w[as + 1].start, " __quorlane_placeholder "});
      if (third < w.size() && w[third].word() == "select") edits.push_back({w[as + 1].start, w[as + 1].end, ""});
    };
    if (w.size() >= 3 && words_are(s, 0, {"as", "from"}) && w[0].depth == w[1].depth) fill(0, 2);
    for (std::size_t i = 0; i + 3 < w.size(); ++i)
      if (w[i].word() != "cast" && words_are(s, i + 1, {"as", "from"}) && w[i + 1].depth == w[i + 2].depth) fill(i + 1, i + 3);
    return apply_replacements(s.text(), edits);
  };
  // Operands missing after AND or a comparison.
  auto step_d = [](const Source& s) {
    const std::string_view t = s.text();
    const auto& w = s.words();
    std::vector<Replacement> edits;
    // AND TRUE and AND FALSE are whole predicates; only a clause word cannot follow AND.
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
      if (w[i].word() == "and" && (w[i + 1].word() == "group" || w[i + 1].word() == "order") &&
          is_all_whitespace(s.slice(w[i].end, w[i + 1].start)))
        edits.push_back({w[i].end, w[i + 1].start, " placeholder "});
    const auto brackets = type_angle_brackets(s);
    Cursor c(s);
    while (!c.done()) {
      const char ch = c.ch();
      std::size_t end = c.pos() + 1;
      const bool op = ch == '=' || ((ch == '<' || ch == '>') && !is_type_bracket(brackets, c.pos()));
      if (!op) {
        c.next();
        continue;
      }
      if (ch != '=' && end < t.size() && t[end] == '=') ++end;
      if (const auto next = skip_whitespace(t, end); next && (t[*next] == ',' || t[*next] == ')'))
        edits.push_back({end, *next, " placeholder "});
      c.seek(end);
    }
    return apply_replacements(t, edits);
  };
  return repeat_until_stable(src, 8, [&](const Source& s) -> std::optional<std::string> {
    std::string text = text_of(s, replace_literals(s, kStepA));
    text = step_b(Source(text));
    text = step_c(Source(text));
    return step_d(Source(text));
  });
}

PassResult rewrite_bigquery_generated_spine_placeholder_bodies(const Source& src) {
  const std::string_view lower = src.lower_text();
  if (lower.find("with spine as") == std::string_view::npos || lower.find("select cast(") == std::string_view::npos)
    return unchanged(src);
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"spine", "as"}) || w[i + 1].depth != 0) continue;
    const auto g = group_after(src, w[i + 1].end);
    if (!g) continue;
    const std::string_view body = lower.substr(g->open + 1, g->close - g->open - 1);
    const std::size_t first = body.find("select");
    if (first == std::string_view::npos || body.find("select", first + 1) == std::string_view::npos ||
        body.find("placeholder") == std::string_view::npos)
      continue;
    edits.push_back({g->open + 1, g->close, " select cast(placeholder as date) as date_day "});
  }
  return edited(src, src.text(), edits);
}

}  // namespace quorlane::textnorm::passes

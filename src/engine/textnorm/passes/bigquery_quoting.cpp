// BigQuery names the planner would not read as plain identifiers: OFFSET used as a name,
// hyphenated project paths, a relation named TABLE, and names that begin with a digit.
#include <algorithm>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

std::string backticked(std::string_view s) { return "`" + std::string(s) + "`"; }

// FROM inside EXTRACT(part FROM x), SUBSTRING(x FROM 1) and the like: an argument, not a
// relation, so what follows it is an expression.
bool is_argument_from(const Source& src, const WordToken& w) {
  constexpr auto kCalls = word_set("extract", "substring", "substr", "trim", "overlay");
  if (w.word() != "from") return false;
  const auto open = src.innermost_open_paren(w.start);
  if (!open) return false;
  const auto name = word_before(src.text(), *open);
  return name && kCalls.contains_ignore_case(src.slice(*name));
}

// The words FROM and JOIN that introduce a relation.
template <typename F>
void for_each_relation_word(const Source& src, F&& f) {
  for (const WordToken& w : src.words())
    if ((w.word() == "from" || w.word() == "join") && !is_argument_from(src, w)) f(w);
}

// From pos up to white space, ')', ',' or ';', or the end.
Span relation_run(const Source& src, std::size_t pos) {
  const std::string_view t = src.text();
  std::size_t e = pos;
  while (e < t.size() && t[e] != ')' && t[e] != ',' && t[e] != ';' && !is_white_space_at(t, e)) ++e;
  return {pos, e};
}

}  // namespace

PassResult quote_bigquery_generated_offset(const Source& src) {
  if (src.lower_text().find("with offset") == std::string_view::npos) return unchanged(src);
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "offset") continue;
    if (i > 0 && (w[i - 1].word() == "with" || w[i - 1].word() == "limit")) continue;
    edits.push_back({w[i].start, w[i].end, "`offset`"});
  }
  return edited(src, src.text(), edits);
}

PassResult quote_bigquery_hyphenated_table_paths(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for_each_relation_word(src, [&](const WordToken& w) {
    const auto p = skip_whitespace(t, w.end);
    if (!p || t[*p] == '`') return;
    const Span r = relation_run(src, *p);
    const std::string_view run = src.slice(r);
    const bool path = std::all_of(run.begin(), run.end(), [](char c) { return is_ident_char(c) || c == '.' || c == '-'; });
    if (path && run.find('-') != std::string_view::npos) edits.push_back({r.start, r.end, backticked(run)});
  });
  return edited(src, t, edits);
}

PassResult quote_bigquery_reserved_table_relation(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if ((w[i].word() != "from" && w[i].word() != "join") || w[i + 1].word() != "table") continue;
    if (char_after(src, w[i + 1].end, '(')) continue;  // TABLE(...) is a call
    edits.push_back({w[i + 1].start, w[i + 1].end, "`table`"});
  }
  return edited(src, src.text(), edits);
}

PassResult quote_bigquery_digit_leading_cte_names(const Source& src) {
  const std::string_view t = src.text();
  const auto items = leading_with_items(src);
  if (!items) return unchanged(src);
  std::size_t p = *items;
  std::vector<Replacement> edits;
  std::vector<std::string_view> names;
  while (p < t.size()) {
    auto name = read_identifier(t, p);
    if (!name) name = digit_word_at(t, p);
    if (!name || !keyword_after(src, name->end, "as")) break;
    const auto body = alias_paren_group(src, p);
    if (!body) break;
    if (is_ascii_digit(t[name->start])) {
      edits.push_back({name->start, name->end, backticked(src.slice(*name))});
      names.push_back(src.slice(*name));
    }
    const auto comma = char_after(src, *body + 1, ',');
    if (!comma) break;
    const auto next = skip_whitespace(t, *comma + 1);
    if (!next) break;
    p = *next;
  }
  if (names.empty()) return unchanged(src);
  for_each_relation_word(src, [&](const WordToken& x) {
    const auto at = skip_whitespace(t, x.end);
    const auto ref = at ? digit_word_at(t, *at) : std::nullopt;
    if (ref && std::find(names.begin(), names.end(), src.slice(*ref)) != names.end())
      edits.push_back({ref->start, ref->end, backticked(src.slice(*ref))});
  });
  return edited(src, t, edits);
}

PassResult quote_bigquery_digit_leading_field_paths(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '.') continue;
    const auto before = skip_whitespace_backward(t, c.pos());
    if (!before) continue;
    const char b = t[*before];
    // Only a dot after a name or a bracket reads a path; after an operator, a comma or
    // nothing it is the point of a number (x * .5).
    if (!(is_ident_char(b) || b == ')' || b == ']' || b == '`' || b == '"')) continue;
    if (is_ascii_digit(b)) {
      std::size_t run = *before + 1;
      while (run > 0 && is_ident_char(t[run - 1])) --run;
      const std::string_view digits = t.substr(run, *before + 1 - run);
      const bool numeric = std::all_of(digits.begin(), digits.end(), [](char d) { return is_ascii_digit(d) || d == '_'; });
      if (numeric) {
        const auto prev = skip_whitespace_backward(t, run);
        bool number = run == 0 || !prev || t[*prev] != '.';
        if (!number) {
          const auto prev2 = skip_whitespace_backward(t, *prev);
          number = !prev2 || is_ascii_digit(t[*prev2]);
        }
        if (number) continue;
      }
    }
    const auto at = skip_whitespace(t, c.pos() + 1);
    const auto name = at ? digit_word_at(t, *at) : std::nullopt;
    if (name) edits.push_back({name->start, name->end, backticked(src.slice(*name))});
  }
  return edited(src, t, edits);
}

PassResult quote_bigquery_numeric_relation_names(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for_each_relation_word(src, [&](const WordToken& w) {
    const auto p = skip_whitespace(t, w.end);
    if (!p || t[*p] == '`') return;
    const Span r = relation_run(src, *p);
    const std::string_view run = src.slice(r);
    if (run.empty() || !is_ascii_digit(run[0])) return;
    if (std::all_of(run.begin(), run.end(), [](char c) { return is_ident_char(c) || c == '.'; }))
      edits.push_back({r.start, r.end, backticked(run)});
  });
  return edited(src, t, edits);
}

PassResult quote_bigquery_numeric_table_aliases(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for_each_relation_word(src, [&](const WordToken& w) {
    const auto p = skip_whitespace(t, w.end);
    if (!p || t[*p] == '(') return;
    std::size_t end;
    if (t[*p] == '`') {
      const std::size_t close = t.find('`', *p + 1);
      if (close == std::string_view::npos) return;
      end = close + 1;
    } else {
      const Span r = relation_run(src, *p);
      if (r.end == r.start) return;
      end = r.end;
    }
    const auto at = skip_whitespace(t, end);
    const auto alias = at ? digit_word_at(t, *at) : std::nullopt;
    if (alias) edits.push_back({alias->start, alias->end, "AS " + backticked(src.slice(*alias))});
  });
  return edited(src, t, edits);
}

}  // namespace quorlane::textnorm::passes

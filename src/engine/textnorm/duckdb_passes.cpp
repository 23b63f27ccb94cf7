// DuckDB: LAMBDA arguments, MAP literals, the power operator, PIVOT and UNPIVOT, and the
// RENAME modifier of a star (also run for Snowflake).
#include <algorithm>
#include <map>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

PassResult rewrite_duckdb_lambda_args(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "lambda" || w[i].depth == 0) continue;
    const auto colon = skip_whitespace(t, w[i + 1].end);
    if (!colon || t[*colon] != ':') continue;
    edits.push_back({w[i].start, *colon + 1, std::string(src.word_text(i + 1)) + " ->"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_duckdb_map_literals(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "map") continue;
    const auto open = skip_whitespace(t, w.end);
    if (!open || t[*open] != '{') continue;
    const auto close = find_matching_close(src, *open, '{', '}');
    if (!close) continue;
    std::string keys, values;
    bool ok = true, any = false;
    for (const Span& item : split_top_level(src, {*open + 1, *close})) {
      const auto colon = find_top_level_colon(src, item);
      if (!colon) {
        ok = false;
        break;
      }
      if (any) {
        keys += ", ";
        values += ", ";
      }
      keys += trim(src.slice(item.start, *colon));
      values += trim(src.slice(*colon + 1, item.end));
      any = true;
    }
    if (ok && any) edits.push_back({w.start, *close + 1, "map([" + keys + "], [" + values + "])"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_duckdb_power_operator(const Source& src) {
  const std::string_view t = src.text();
  std::vector<NestedEdit> edits;
  std::map<std::size_t, std::size_t> ending_at;  // an edit's end -> the widest edit ending there
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t star = c.pos();
    if (c.ch() != '*' || star + 1 >= t.size() || t[star + 1] != '*') continue;
    c.next();  // the second '*'
    // Each operand is a whole primary: a qualified name, a call, a subscript, a group; an
    // operand that holds a power of its own is rewritten inside this one.
    const auto left_end = end_before_whitespace(t, star);
    auto left = primary_start_before(src, star);
    if (!left_end || !left) continue;
    // a ** b ** c: the left operand of the second power is the first one.
    if (const auto chained = ending_at.find(*left_end); chained != ending_at.end())
      left = std::min(*left, edits[chained->second].span.start);
    auto right = skip_whitespace(t, star + 2);
    if (!right) continue;
    const std::size_t right_start = *right;
    if (t[*right] == '-') right = skip_whitespace(t, *right + 1);
    const auto right_end = right ? primary_end_at(src, *right) : std::nullopt;
    if (!right_end) continue;
    edits.push_back({{*left, *right_end},
                     {Piece::fixed("power("), Piece::from({*left, *left_end}), Piece::fixed(", "),
                      Piece::from({right_start, *right_end}), Piece::fixed(")")}});
    ending_at[*right_end] = edits.size() - 1;
  }
  return nested(src, t, std::move(edits));
}

namespace {

// PIVOT or UNPIVOT as a statement: at the start of the text or right after '('. The end of
// what it replaces: that '(''s ')', or the end of the text.
std::optional<std::size_t> statement_end(const Source& src, const WordToken& w) {
  const auto before = skip_whitespace_backward(src.text(), w.start);
  if (!before) return src.size();
  if (src[*before] != '(') return std::nullopt;
  return find_matching_close(src, *before).value_or(src.size());
}

std::string select_all_from(const Source& src, std::size_t next_word) {
  return "SELECT * FROM " + std::string(src.word_text(next_word));
}

}  // namespace

PassResult strip_duckdb_pivot_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "pivot") continue;
    if (const auto end = statement_end(src, w[i])) edits.push_back({w[i].start, *end, select_all_from(src, i + 1)});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_duckdb_unpivot_clauses(const Source& src) {
  const auto& w = src.words();
  const auto clause = next_word_where(src, [](const WordToken& x) { return kClauseWords.contains(x.word()); });
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "unpivot" || named_word(src, i)) continue;
    if (i + 1 < w.size()) {
      if (const auto end = statement_end(src, w[i])) {
        edits.push_back({w[i].start, *end, select_all_from(src, i + 1)});
        continue;
      }
    }
    const std::size_t k = clause[i + 1];
    const std::size_t end = std::min(k < w.size() ? w[k].start : src.size(), enclosing_group_end(src, w[i].start));
    edits.push_back({w[i].start, end, ""});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_star_rename_modifiers(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  constexpr auto kItemEnds =
      word_set("from", "where", "group", "order", "limit", "fetch", "having", "window", "offset", "qualify");
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "rename" || !item_has_star_before(src, w[i].start)) continue;
    if (next_non_whitespace_char(t, w[i].end) == '(') {
      if (const auto g = group_after(src, w[i].end)) spans.push_back({w[i].start, g->close + 1});
      continue;
    }
    // The list ends at the next comma or clause word of the RENAME's own query: at its
    // depth, and never past the parenthesis that closes a subquery around it.
    const std::size_t depth = w[i].depth;
    std::size_t end = enclosing_group_end(src, w[i].start);
    for (Cursor c(src, w[i].end); !c.done() && c.pos() < end; c.next()) {
      if (c.ch() == ',' && src.depth_at(c.pos()) == depth) {
        end = c.pos();
        break;
      }
    }
    for (std::size_t k = i + 1; k < w.size() && w[k].start < end; ++k) {
      if (w[k].depth == depth && kItemEnds.contains(w[k].word())) {
        end = w[k].start;
        break;
      }
    }
    if (end > w[i].start) spans.push_back({w[i].start, end});
  }
  return without(src, t, spans);
}

}  // namespace quorlane::textnorm::passes

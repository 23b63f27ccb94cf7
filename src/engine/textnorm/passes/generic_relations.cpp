// Generic list: joins, lateral relations and relation references the planner's parser
// does not read.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

constexpr auto kLateralAliasStops = word_set("where", "group", "order", "limit", "fetch", "union", "having", "window",
                                             "offset", "except", "qualify", "lateral", "intersect");

constexpr auto kMatchConditionStops =
    word_set("asof", "join", "where", "group", "order", "limit", "union", "having", "except", "qualify", "intersect");

// The ON or USING of one FROM's level from word i on; a group inside it (a chain already
// bracketed) is passed over, and a JOIN or clause of that level ends the search.
WordAnswer constraint_of_level(const Source& src, std::size_t i, std::uint32_t depth) {
  const auto& words = src.words();
  for (; i < words.size(); ++i) {
    if (words[i].depth > depth) continue;
    if (words[i].depth < depth) break;
    const std::string_view w = words[i].word();
    if (w == "on" || w == "using") return {true, i};
    if (w == "join" || kClauseWords.contains(w)) return {false, i};
  }
  return {false, words.size()};
}

}  // namespace

PassResult rewrite_generic_select_join_without_from(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 5 || w[0].word() != "select" || w[2].word() != "join") return unchanged(src);
  // The relation is the word right after SELECT: in SELECT * FROM 2024 JOIN the second word
  // is FROM, and the number before JOIN is no word.
  if (!only_blank_or_comments(src, {w[0].end, w[1].start}) || !only_blank_or_comments(src, {w[1].end, w[2].start}))
    return unchanged(src);
  const Replacement edit{w[1].start, w[1].start, "* FROM "};
  return edited(src, src.text(), {&edit, 1});
}

PassResult rewrite_generic_natural_join_with_on(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "natural") continue;
    std::size_t j = i + 1;
    if (word_in(src, j, {"left", "full", "right", "inner", "cross"})) {
      ++j;
      if (word_is(src, j, "outer")) ++j;
    }
    if (!word_is(src, j, "join")) continue;
    if (is_join_or_clause_keyword(src, j + 1)) spans.push_back({w[i].start, w[i].end});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_chained_join_constraints(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "join") continue;
    // The chain is of one FROM: the joins of a derived table or a group inside it are their own.
    const std::uint32_t depth = w[i].depth;
    std::optional<std::size_t> second;
    for (std::size_t k = i + 1; k < w.size() && w[k].depth >= depth; ++k) {
      if (w[k].depth > depth) continue;
      if (w[k].word() == "join") {
        second = k;
        break;
      }
      if (kClauseWords.contains(w[k].word())) break;
    }
    if (!second) continue;
    const auto inner = constraint_of_level(src, *second + 1, depth);
    if (!inner.found) continue;
    const auto outer = constraint_of_level(src, inner.index + 1, depth);
    if (!outer.found) continue;
    const auto s = next_pos(src, w[i].end);
    if (!s) return unchanged(src);
    if (t[*s] == '(') {
      if (const auto close = src.matching_paren(*s)) {
        const auto after = next_pos(src, *close + 1);
        // Already grouped: the outer constraint follows the group, or lies inside it.
        if (!after || *after >= w[outer.index].start) return unchanged(src);
      }
    }
    std::string out(t.substr(0, *s));
    out.append("(").append(t.substr(*s, w[outer.index].start - *s)).append(")").append(t.substr(w[outer.index].start));
    return out;
  }
  return unchanged(src);
}

PassResult rewrite_generic_lateral_view_aliases(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "lateral" || w[i + 1].word() != "view") continue;
    std::size_t f = i + 2;
    if (word_is(src, f, "outer")) ++f;
    if (f >= w.size()) break;
    const auto g = call_after(src, w[f]);
    if (!g) continue;
    const auto p = next_pos(src, g->close + 1);
    bool missing = !p || t[*p] == ')';
    if (p && !missing) {
      const auto id = read_identifier(t, *p);
      if (!id) continue;
      missing = kLateralAliasStops.contains_ignore_case(src.slice(*id));
    }
    if (!missing) continue;
    if (p && t[*p] == ')')
      edits.push_back({w[i].start, *p, ""});
    else
      edits.push_back({g->close + 1, g->close + 1, " __quorlane_lv"});
    i = f;
  }
  return edited(src, t, edits);
}

PassResult rewrite_generic_stack_column_aliases(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "stack") continue;
    const auto call = call_after(src, w);
    if (!call) continue;
    const auto as = identifier_after(src, call->close + 1, "as");
    if (!as) continue;
    const auto list = group_after(src, as->end);
    if (!list) continue;
    edits.push_back({as->start, list->close + 1, "AS __quorlane_stack"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_rows_from_relations(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "rows" || w[i + 1].word() != "from") continue;
    const auto g = call_after(src, w[i + 1]);
    if (!g) continue;
    edits.push_back({w[i].start, g->close + 1, "__quorlane_rows_from" + std::string(src.slice(g->open, g->close + 1))});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_asof_match_condition_joins(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() == "asof") {
      if (word_is(src, i + 1, "join")) edits.push_back({w[i].start, w[i].end, ""});
      continue;
    }
    if (w[i].word() != "match_condition") continue;
    const auto g = call_after(src, w[i]);
    if (!g) continue;
    const std::string condition(trim(src.slice(g->open + 1, g->close)));
    if (condition.empty()) continue;
    // The join's own ON stands at the depth of MATCH_CONDITION, in the same group.
    const std::size_t depth = w[i].depth;
    std::optional<std::size_t> on;
    for (std::size_t k = src.first_word_from(g->close + 1); k < w.size() && w[k].depth >= depth; ++k) {
      if (w[k].depth != depth) continue;
      if (w[k].word() == "on") on = k;
      if (on || kMatchConditionStops.contains(w[k].word())) break;
    }
    if (on) {
      edits.push_back({w[i].start, g->close + 1, ""});
      edits.push_back({w[*on].start, w[*on].end, "ON " + condition + " AND"});
    } else {
      edits.push_back({w[i].start, g->close + 1, "ON " + condition});
    }
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_array_join_relations(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if (words_are(src, i, {"left", "array", "join"})) edits.push_back({w[i].start, w[i + 2].end, ","});
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_parenthesized_relation_aliases(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    const auto& w = s.words();
    // Only `x AS x` can be rewritten; without such words no group needs matching.
    bool candidate = false;
    for (std::size_t i = 0; i + 2 < w.size() && !candidate; ++i)
      candidate = w[i + 1].word() == "as" && w[i].word() == w[i + 2].word();
    if (!candidate) return std::nullopt;
    // The bodies start in text order, so their first words are found by walking on.
    std::size_t a = 0, paren = 0;
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: what lies inside it waits for the next round
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.pos() < reach) continue;
      if (c.ch() != '(') continue;
      const auto close = s.matching_paren(c.pos(), paren);
      if (!close) break;
      const Span body = trim_span(t, {c.pos() + 1, *close});
      while (a < w.size() && w[a].start < body.start) ++a;
      // Exactly three words fill the body: the third ends it, so no fourth starts inside.
      if (a + 2 >= w.size() || w[a].start != body.start || w[a + 2].end != body.end) continue;
      if (w[a + 1].word() != "as" || w[a].word() != w[a + 2].word()) continue;
      std::size_t end = *close + 1;
      std::string_view alias = s.slice(w[a + 2].start, w[a + 2].end);
      if (const auto as = skip_as_alias(t, *close + 1)) {
        end = as->end;
        alias = s.slice(*as);
      }
      edits.push_back({c.pos(), end, std::string(s.slice(w[a].start, w[a].end)) + " AS " + std::string(alias)});
      reach = end;
    }
    return edited(s, t, edits);
  });
}

PassResult rewrite_generic_parenthesized_relation_lists(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    const auto& w = s.words();
    std::vector<Span> spans;
    std::size_t reach = 0;  // past the last group taken: a list inside it waits for the next round
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (w[i].start < reach) continue;
      if (w[i].word() != "from" && w[i].word() != "join") continue;
      const auto p = next_pos(s, w[i].end);
      if (!p || t[*p] != '(') continue;
      const auto close = s.matching_paren(*p);
      if (!close) continue;
      const Span body = trim_span(t, {*p + 1, *close});
      if (body.end == body.start) continue;
      if (t[body.start] != '(') {
        const std::size_t k = s.first_word_from(body.start);
        if (k < w.size() && w[k].end <= body.end && (w[k].word() == "with" || w[k].word() == "select" || w[k].word() == "values"))
          continue;
      }
      if (!has_top_level_comma(s, body)) continue;
      if (skip_as_alias(t, *close + 1)) continue;
      spans.push_back({*p, *p + 1});
      spans.push_back({*close, *close + 1});
      reach = *close + 1;
    }
    return without(s, t, spans);
  });
}

PassResult rewrite_generic_empty_catalog_relation_paths(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (w[i].word() != "from" && w[i].word() != "join") continue;
    if (trim(src.slice(w[i + 1].end, w[i + 2].start)) == "..") edits.push_back({w[i + 1].end, w[i + 2].start, "."});
  }
  return edited(src, src.text(), edits);
}

}  // namespace quorlane::textnorm::passes

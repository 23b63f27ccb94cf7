// Hive (with the clause pass Spark and Databricks share) and Teradata: distribution and
// sort clauses, substitution variables, GROUPING SETS after a GROUP BY list, generator
// alias lists, comparison words and NORMALIZE.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

PassResult strip_sort_cluster_distribute_by(const Source& src) {
  const auto& w = src.words();
  constexpr auto kEnds = word_set("intersect", "offset", "except", "order", "limit", "fetch", "union");
  const auto next_end = next_word_where(src, [&](const WordToken& x) { return kEnds.contains(x.word()); });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size();) {
    const std::string_view kw = w[i].word();
    if ((kw != "sort" && kw != "cluster" && kw != "distribute") || w[i + 1].word() != "by") {
      ++i;
      continue;
    }
    // Inside a group the clause ends at its ')'; at the top, at the statement's ';', which
    // stays, and which a clause with nothing after BY reaches too.
    const std::size_t b = w[i + 1].end;
    std::size_t end = src.depth_at(b) > 0 ? enclosing_group_end(src, b) : statement_end(src, b);
    if (i + 2 < w.size() && next_end[i + 2] < w.size()) end = std::min<std::size_t>(end, w[next_end[i + 2]].start);
    spans.push_back({w[i].start, end});
    i += 2;
  }
  return without(src, src.text(), spans);
}

PassResult replace_hive_variables(const Source& src) {
  return replace_dollar_braces(src, [](std::string_view name) -> std::optional<std::string> {
    if (name.size() >= 8 && name.substr(0, 8) == "hivevar:") return "quorlane_hive_" + identifier_from_text(name.substr(8));
    if (equals_lower(name, "list")) return "(NULL)";
    return "0";
  });
}

PassResult strip_hive_grouping_sets(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"grouping", "sets"})) continue;
    const auto g = group_after(src, w[i + 1].end);
    if (!g) continue;
    if (i >= 2 && words_are(src, i - 2, {"group", "by"})) {
      // The standard form has no list before it to fall back on: the sets' columns are it.
      const auto items = grouping_set_items(src, *g, false);
      if (items && !items->empty()) edits.push_back({w[i].start, g->close + 1, join_items(*items)});
      continue;
    }
    edits.push_back({w[i].start, g->close + 1, ""});
  }
  return edited(src, src.text(), edits);
}

PassResult collapse_generator_alias_lists(const Source& src) {
  const std::string_view t = src.text();
  constexpr auto kGenerators = word_set("stack", "inline", "explode", "posexplode");
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (!kGenerators.contains(w.word())) continue;
    const auto args = group_after(src, w.end);
    const auto as = args ? keyword_after(src, args->close + 1, "as") : std::nullopt;
    const auto names = as ? group_after(src, as->end) : std::nullopt;
    if (!names) continue;
    // One output column per name, each under its own name: the call is repeated for every
    // name after the first, so that the select list keeps its width and its names.
    const auto items = split_top_level(src, {names->open + 1, names->close});
    if (items.empty()) continue;
    const std::string call(src.slice(w.start, args->close + 1));
    std::string out = "AS " + std::string(src.slice(items[0]));
    for (std::size_t k = 1; k < items.size(); ++k) out += ", " + call + " AS " + std::string(src.slice(items[k]));
    edits.push_back({as->start, names->close + 1, std::move(out)});
  }
  return edited(src, t, edits);
}

PassResult rewrite_word_operators(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == '^' && c.pos() + 1 < t.size() && t[c.pos() + 1] == '=') edits.push_back({c.pos(), c.pos() + 2, "<>"});
  struct Row {
    std::string_view word, op;
  };
  constexpr Row kOps[] = {{"eq", "="}, {"ne", "<>"}, {"lt", "<"}, {"le", "<="}, {"gt", ">"}, {"ge", ">="}};
  for (const WordToken& w : src.words()) {
    for (const Row& r : kOps)
      if (w.word() == r.word) edits.push_back({w.start, w.end, std::string(r.op)});
    if (w.word() == "not")
      if (const auto eq = char_after(src, w.end, '=')) edits.push_back({w.start, *eq + 1, "<>"});
  }
  return edited(src, t, edits);
}

PassResult strip_teradata_normalize(const Source& src) {
  const auto& w = src.words();
  constexpr auto kPeriodWords = word_set("meets", "overlaps");
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "normalize") continue;
    // Only the option goes, with its ON MEETS OR OVERLAPS: the select list after it is the
    // query's output.
    std::size_t end = w[i].end;
    if (i + 2 < w.size() && w[i + 1].word() == "on" && kPeriodWords.contains(w[i + 2].word())) {
      end = w[i + 2].end;
      if (i + 4 < w.size() && w[i + 3].word() == "or" && kPeriodWords.contains(w[i + 4].word())) end = w[i + 4].end;
    }
    spans.push_back({w[i].start, end});
  }
  return without(src, src.text(), spans);
}

}  // namespace quorlane::textnorm::passes

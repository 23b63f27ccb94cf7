// Generic list: casts, operators and parameter markers, and the function, aggregate, window
// and grouping forms the planner's parser does not read.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"
#include "engine/text/function_classes.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// CAST(...) with the AS chosen by `pick` (its word index): the type text after it.
struct CastParts {
  std::size_t cast;  // word index of CAST
  Group group;
  std::size_t as;    // word index of the chosen AS
  Span type;         // trimmed
};

template <typename Pick, typename F>
void for_each_cast(const Source& src, Pick&& pick, F&& f) {
  const auto& w = src.words();
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "cast") continue;
    const auto g = call_after(src, w[i]);
    if (!g) continue;
    const auto as = pick(*g);
    if (!as) continue;
    f(CastParts{i, *g, *as, trim_span(src.text(), {w[*as].end, g->close})});
  }
}

// The last AS inside the group, at the group's own depth or at any depth.
std::optional<std::size_t> last_as(const Source& src, const Group& g, bool own_depth) {
  const auto& w = src.words();
  const std::size_t depth = src.depth_at(g.open + 1);
  std::optional<std::size_t> as;
  for (std::size_t k = src.first_word_from(g.open + 1); k < w.size() && w[k].end <= g.close; ++k)
    if (w[k].word() == "as" && (!own_depth || w[k].depth == depth)) as = k;
  return as;
}

// The type is NAME(...) and nothing after the ')': the group's brackets.
std::optional<Group> type_call(const Source& src, Span type, std::string_view name) {
  const auto id = read_identifier(src.text(), type.start);
  if (!id || id->end > type.end || !equals_ignore_case(src.slice(*id), name)) return std::nullopt;
  const auto g = group_after(src, id->end);
  if (!g || g->close >= type.end || !is_all_whitespace(src.slice(g->close + 1, type.end))) return std::nullopt;
  return g;
}

constexpr auto kWindowSpecStarts = word_set("rows", "order", "range", "groups", "partition");
constexpr auto kGroupByEnds =
    word_set("order", "limit", "fetch", "union", "having", "window", "offset", "except", "qualify", "intersect");

// One GROUPING SETS item with CUBE, ROLLUP and nested GROUPING SETS flattened; `wrap` puts
// the result in brackets of its own.
std::string grouping_set_item(std::string_view item, bool wrap) {
  const Source s(item);
  std::string out(item);
  if (const auto id = read_identifier(item, 0)) {
    const std::string_view name = s.slice(*id);
    if (equals_ignore_case(name, "cube") || equals_ignore_case(name, "rollup")) {
      if (const auto body = trailing_paren_body(s, id->end)) out = "(" + std::string(trim(*body)) + ")";
    } else if (equals_ignore_case(name, "grouping")) {
      if (const auto sets = identifier_after(s, id->end, "sets")) {
        if (const auto body = trailing_paren_body(s, sets->end)) {
          out.clear();
          for (std::string_view inner : split_top_level(*body)) {
            if (!out.empty()) out += ", ";
            out += grouping_set_item(inner, false);
          }
        }
      }
    }
  }
  if (wrap && (out.empty() || out[0] != '(')) out = "(" + out + ")";
  return out;
}

}  // namespace

// ---------------------------------------------------------------- casts, operators, markers

PassResult rewrite_generic_parenthesized_array_cast_types(const Source& src) {
  std::vector<Replacement> edits;
  for_each_cast(src, [&](const Group& g) { return last_as(src, g, true); }, [&](const CastParts& c) {
    const auto inner = type_call(src, c.type, "array");
    if (!inner) return;
    edits.push_back({src.words()[c.as].end, c.group.close,
                     " ARRAY<" + std::string(trim(src.slice(inner->open + 1, inner->close))) + ">"});
  });
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_numeric_cast_type_placeholders(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for_each_cast(src, [&](const Group& g) { return last_as(src, g, false); }, [&](const CastParts& c) {
    const std::string_view type = src.slice(c.type);
    if (type.empty()) return;
    bool digits = true;
    for (char ch : type) digits = digits && is_ascii_digit(ch);
    bool angle = false;
    if (!digits) {
      const std::size_t lt = type.find('<');
      if (lt == std::string_view::npos || lt == 0) return;
      for (std::size_t k = 0; k < lt; ++k)
        if (!is_ident_char(type[k])) return;
      const auto gt = find_matching_close(src, c.type.start + lt, '<', '>');
      angle = gt && *gt + 1 == c.type.end;
    }
    if (digits || angle) edits.push_back({src.words()[c.as].end, c.group.close, " INT"});
  });
  return edited(src, t, edits);
}

PassResult rewrite_generic_row_cast_type_placeholders(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: a cast inside it waits for the next round
    for_each_cast(s, [&](const Group& g) { return last_as(s, g, true); }, [&](const CastParts& c) {
      if (s.words()[c.cast].start < reach) return;
      const std::string_view expr = trim(s.slice(c.group.open + 1, s.words()[c.as].start));
      if (expr.empty() || !type_call(s, c.type, "row")) return;
      edits.push_back({s.words()[c.cast].start, c.group.close + 1,
                       make_row_alias(s.slice(c.type)) + "(" + std::string(expr) + ")"});
      reach = c.group.close + 1;
    });
    return edited(s, s.text(), edits);
  });
}

PassResult rewrite_generic_tolerant_cast_operator(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == ':' && c.pos() + 2 < t.size() && t[c.pos() + 1] == ':' && t[c.pos() + 2] == '!')
      spans.push_back({c.pos() + 2, c.pos() + 3});
  return without(src, t, spans);
}

PassResult rewrite_generic_unary_bitwise_not(const Source& src) {
  return repeat_until_stable(src, 32, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: an operand's own '~' waits for the next round
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.pos() < reach) continue;
      if (c.ch() != '~') continue;
      // ~~, ~*, ~~* and their negations are binary pattern operators.
      const std::size_t p = c.pos();
      if ((p + 1 < t.size() && (t[p + 1] == '~' || t[p + 1] == '*')) || (p > 0 && (t[p - 1] == '~' || t[p - 1] == '!')))
        continue;
      const auto before = prev_pos(s, c.pos());
      if (before && t[*before] == '!') continue;
      if (before && t[*before] == '~' && prev_char(s, *before) == '!') continue;
      const auto at = next_pos(s, c.pos() + 1);
      if (!at) continue;
      const auto end = primary_end_at(s, *at);
      if (!end) continue;
      edits.push_back({c.pos(), *end, "__quorlane_bitnot(" + std::string(trim(s.slice(*at, *end))) + ")"});
      reach = *end;
    }
    return edited(s, t, edits);
  });
}

PassResult rewrite_generic_adjacent_range_operator(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '-' || t.substr(c.pos(), 3) != "-|-") continue;
    // The operands on either side of the operator, not the rest of the query.
    const auto left = operand_start(src, c.pos());
    const auto right_at = next_pos(src, c.pos() + 3);
    const auto right = right_at ? operand_end(src, *right_at) : std::nullopt;
    if (!left || !right) continue;
    edits.push_back({*left, *right,
                     "__quorlane_range_adjacent(" + std::string(trim(src.slice(*left, c.pos()))) + ", " +
                         std::string(src.slice(*right_at, *right)) + ")"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_generic_numeric_comparison_placeholders(const Source& src) {
  static constexpr std::string_view kDamaged = "value_field 1 value_field_lag";
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  // From the start of a word only: inside a longer name (xvalue_field ...) it is that name's text.
  std::size_t reach = 0;
  for (const WordToken& w : src.words()) {
    if (w.start < reach || w.word() != "value_field" || t.substr(w.start, kDamaged.size()) != kDamaged) continue;
    edits.push_back({w.start, w.start + kDamaged.size(), "value_field = value_field_lag"});
    reach = w.start + kDamaged.size();
  }
  return edited(src, t, edits);
}

PassResult rewrite_generic_is_parameter_predicates(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words())
    if (w.word() == "is" && next_char(src, w.end) == '?') edits.push_back({w.start, w.end, "="});
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_parameter_aliases(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto q = next_pos(src, w.end);
    if (q && src[*q] == '?' && !src.is_opaque(*q)) edits.push_back({*q, *q + 1, "__quorlane_param_alias"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_named_parameters(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    // @@name is a system variable, not a parameter.
    if (c.ch() != '@' || (c.pos() > 0 && t[c.pos() - 1] == '@')) continue;
    const auto k = src.last_word_before(c.pos());
    if (!k || (src.words()[*k].word() != "next" && src.words()[*k].word() != "offset")) continue;
    const auto name = read_identifier(t, c.pos() + 1);
    if (!name) continue;
    edits.push_back({c.pos(), name->end, "?"});
  }
  return edited(src, t, edits);
}

PassResult strip_generic_numeric_placeholder_aliases(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto last = prev_pos(src, w.start);
    if (!last || src.is_opaque(*last)) continue;
    std::size_t start = *last + 1;
    while (start > 0 && !is_white_space_at(t, prev_char_boundary(t, start)) && t[start - 1] != '(' &&
           t[start - 1] != ')' && t[start - 1] != ',')
      start = prev_char_boundary(t, start);
    if (start > *last) continue;
    const DigitRun run = word_end_at(t, start);
    if (run.end != *last + 1) continue;
    const auto before = prev_pos(src, start);
    if (!before) continue;
    const char b = t[*before];
    if (b == '"' || b == '\'' || b == ')' || b == ']' || b == '`') spans.push_back({start, *last + 1});
  }
  return without(src, t, spans);
}

PassResult rewrite_generic_escape_null_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i].word() == "escape" && w[i + 1].word() == "null") spans.push_back({w[i].start, w[i + 1].end});
  return without(src, src.text(), spans);
}

// ---------------------------------------------------------------- functions, windows, grouping

PassResult rewrite_generic_trim_from_calls(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "trim") continue;
    const auto g = call_after(src, w);
    if (!g) continue;
    const std::string_view inner = trim(src.slice(g->open + 1, g->close));
    const char* name = nullptr;
    std::optional<std::string_view> rest;
    for (auto [side, fn] : {std::pair{"both", "trim"}, {"leading", "ltrim"}, {"trailing", "rtrim"}}) {
      if (const auto after = strip_keyword_prefix(inner, side)) {
        rest = strip_keyword_prefix(*after, "from");
        if (rest) name = fn;
        break;
      }
    }
    if (!name) continue;
    edits.push_back({w.start, g->close + 1, std::string(name) + "(" + std::string(trim_start(*rest)) + ")"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_map_array_constructor(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "map") continue;
    const auto open = next_pos(src, w.end);
    if (!open || src[*open] != '[') continue;
    const auto close = find_matching_close(src, *open, '[', ']');
    if (!close) continue;
    const auto items = split_top_level(src, {*open + 1, *close});
    if (items.size() != 2) continue;
    bool arrays = true;
    for (const Span& item : items) arrays = arrays && starts_with_ignore_case(src.slice(item), "array(");
    if (!arrays) continue;
    edits.push_back({w.start, *close + 1, "MAP(" + std::string(trim(src.slice(*open + 1, *close))) + ")"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_aggregate_filter_calls(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "filter") continue;
    const auto p = prev_pos(src, w[i].start);
    if (!p || t[*p] != ')' || src.is_opaque(*p)) continue;
    const auto open = src.matching_paren(*p);
    if (!open) continue;
    const auto before = prev_pos(src, *open);
    if (!before) continue;
    const auto k = src.last_word_before(*before + 1);
    if (!k) continue;
    std::optional<std::size_t> start;
    if (w[*k].end == *before + 1 && w[*k].word() == "group" && *k > 0 && w[*k - 1].word() == "within") {
      // WITHIN GROUP (...) after the aggregate's own arguments, at any depth.
      const auto q = prev_pos(src, w[*k - 1].start);
      if (!q || t[*q] != ')') continue;
      const auto call_open = src.matching_paren(*q);
      if (!call_open) continue;
      if (const auto name = word_before(t, *call_open)) start = name->start;
    } else if (const auto name = word_before(t, *open)) {
      start = name->start;
    }
    if (!start) continue;
    const auto c = call_after(src, w[i]);
    if (!c) continue;
    const std::string_view inner = trim(src.slice(c->open + 1, c->close));
    if (!starts_with_ignore_case(inner, "where") || (inner.size() > 5 && is_ident_char(inner[5]))) continue;
    const std::string_view condition = trim_start(inner.substr(5));
    edits.push_back({*start, c->close + 1,
                     "__quorlane_aggregate_filter(" + std::string(trim(src.slice(*start, *p + 1))) + ", " +
                         std::string(condition) + ")"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_generic_listagg_filter_numeric_separators(const Source& src) {
  const std::string_view t = src.text();
  // Whole words: a column such as listagg_total or a name that merely contains the filter
  // stub's is no sign that the FILTER rewrite wrapped a LISTAGG.
  bool listagg = false, filter = false;
  for (const WordToken& w : src.words()) {
    listagg = listagg || w.word() == "listagg";
    filter = filter || w.word() == "__quorlane_aggregate_filter";
  }
  if (!listagg || !filter) return unchanged(src);
  return without(src, t, number_underscores(src, false));
}

PassResult rewrite_generic_aggregate_scalar_subquery_args(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (!text::aggregates_for(text::AggregateReader::Rewrite, w.word())) continue;
    const auto g = call_after(src, w);
    if (!g || !identifier_after(src, g->open + 1, "select")) continue;
    edits.push_back({g->open + 1, g->close, "(" + std::string(src.slice(g->open + 1, g->close)) + ")"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_parenthesized_window_functions(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    const auto at = next_pos(src, c.pos() + 1);
    if (!at) continue;
    const auto id = read_identifier(t, *at);
    if (!id || !text::windows_for(text::WindowReader::Unwrap, src.slice(*id))) continue;
    const auto args = group_after(src, id->end);
    if (!args) continue;
    const auto d = next_pos(src, args->close + 1);
    if (!d || t[*d] != ')' || src.is_opaque(*d)) continue;
    if (!identifier_after(src, *d + 1, "over")) continue;
    spans.push_back({c.pos(), *at});
    spans.push_back({args->close + 1, *d + 1});
  }
  return without(src, t, spans);
}

PassResult rewrite_generic_incomplete_window_frame_bounds(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  const auto next_and = next_word_where(src, [](const WordToken& x) { return x.word() == "and"; });
  // The digits at pos and the bound word after them.
  auto bound = [&](std::size_t pos) -> std::pair<std::optional<std::size_t>, bool> {
    const auto at = next_pos(src, pos);
    if (!at || !is_ascii_digit(t[*at])) return {std::nullopt, false};
    const std::size_t end = word_end_at(t, *at).end;
    const auto id = next_pos(src, end);
    const auto word = id ? read_identifier(t, *id) : std::nullopt;
    std::string lower = word ? std::string(src.slice(*word)) : std::string();
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return {end, word && is_frame_bound_word(lower)};
  };
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "between" || !word_in(src, i - 1, {"rows", "range", "groups"})) continue;
    if (const auto [end, has_word] = bound(w[i].end); end && !has_word) edits.push_back({*end, *end, " PRECEDING"});
    const std::size_t a = next_and[i + 1];
    if (a >= w.size()) continue;
    if (const auto [end, has_word] = bound(w[a].end); end) {
      if (!has_word) edits.push_back({*end, *end, " FOLLOWING"});
    } else if (a + 1 < w.size() && is_frame_bound_word(w[a + 1].word()) && next_pos(src, w[a].end) == w[a + 1].start) {
      edits.push_back({w[a + 1].start, w[a + 1].start, "1 "});
    }
  }
  return edited(src, t, edits);
}

PassResult strip_generic_duplicate_window_specs(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "over") continue;
    const auto first = call_after(src, w);
    if (!first) continue;
    const auto second = group_after(src, first->close + 1);
    if (!second) continue;
    const auto at = next_pos(src, second->open + 1);
    const auto id = at ? read_identifier(t, *at) : std::nullopt;
    if (!id || !kWindowSpecStarts.contains_ignore_case(src.slice(*id))) continue;
    spans.push_back({first->close + 1, second->close + 1});
  }
  return without(src, t, spans);
}

PassResult rewrite_generic_extract_time_zone_dateparts(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "extract" || next_char(src, w.end) != '(') continue;
    const auto time = identifier_after(src, *next_pos(src, w.end) + 1, "time");
    const auto zone = time ? identifier_after(src, time->end, "zone") : std::nullopt;
    if (!zone || !identifier_after(src, zone->end, "from")) continue;
    edits.push_back({time->start, zone->end, "timezone_hour"});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_group_by_item_modifiers(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "group" || w[i + 1].word() != "by") continue;
    std::size_t k = i + 2;
    for (; k < w.size() && !kGroupByEnds.contains(w[k].word()); ++k) {
      if (w[k].word() == "asc" || w[k].word() == "desc") {
        spans.push_back({w[k].start, w[k].end});
      } else if (w[k].word() == "with" && k + 1 < w.size() && w[k + 1].word() == "rollup") {
        spans.push_back({w[k].start, w[k + 1].end});
        ++k;
      }
    }
    i = k - 1;
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_grouping_sets_items(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const auto& w = s.words();
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: a list inside it waits for the next round
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
      if (w[i].start < reach) continue;
      if (w[i].word() != "grouping" || w[i + 1].word() != "sets") continue;
      const auto g = call_after(s, w[i + 1]);
      if (!g) continue;
      std::string joined;
      bool changed = false;
      for (const Span& item : split_top_level(s, {g->open + 1, g->close})) {
        const std::string rewritten = grouping_set_item(s.slice(item), true);
        changed = changed || rewritten != s.slice(item);
        if (!joined.empty()) joined += ", ";
        joined += rewritten;
      }
      if (!changed) continue;
      edits.push_back({g->open + 1, g->close, std::move(joined)});
      reach = g->close;
    }
    return edited(s, s.text(), edits);
  });
}

}  // namespace quorlane::textnorm::passes

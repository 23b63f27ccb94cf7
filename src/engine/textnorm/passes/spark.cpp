// Databricks and Spark: parameters, literal prefixes and suffixes, inline VALUES tables,
// directory exports, alias lists, time travel, bracketed names, aliased groups, grouping
// modifiers, star exclusions, named arguments, colon paths and INTERVAL expressions.
#include <algorithm>

#include "base/ascii.hpp"

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

PassResult replace_brace_parameters(const Source& src) {
  return replace_dollar_braces(src, [](std::string_view name) -> std::optional<std::string> {
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_ident_char)) return std::nullopt;
    return "__quorlane_dbx_" + std::string(name);
  });
}

PassResult strip_string_literal_prefixes(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    const char ch = c.ch();
    if (ch != 'r' && ch != 'R' && ch != 'x' && ch != 'X') continue;
    const std::size_t p = c.pos();
    if (p > 0 && (is_ident_char(t[p - 1]) || t[p - 1] == '.')) continue;
    if (p + 1 < t.size() && (t[p + 1] == '\'' || t[p + 1] == '"')) spans.push_back({p, p + 1});
  }
  return without(src, t, spans);
}

PassResult strip_numeric_suffixes(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  Cursor c(src);
  while (!c.done()) {
    const std::size_t p = c.pos();
    const bool starts = is_ascii_digit(c.ch()) || (c.ch() == '.' && p + 1 < t.size() && is_ascii_digit(t[p + 1]));
    if (!starts || (p > 0 && (is_ident_char(t[p - 1]) || t[p - 1] == '.'))) {
      c.next();
      continue;
    }
    std::size_t e = p;
    bool dot = false, exponent = false;
    while (e < t.size()) {
      const char d = t[e];
      if (is_ascii_digit(d)) {
        ++e;
      } else if (d == '.' && !dot && !exponent) {
        dot = true;
        ++e;
      } else if ((d == 'e' || d == 'E') && !exponent) {
        std::size_t k = e + 1;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        if (k >= t.size() || !is_ascii_digit(t[k])) break;
        exponent = true;
        e = k;
      } else {
        break;
      }
    }
    std::size_t suffix = 0;
    if (e < t.size()) {
      const char s = static_cast<char>(t[e] | 0x20);
      if (s == 'b' && e + 1 < t.size() && (t[e + 1] | 0x20) == 'd') suffix = 2;
      else if (s == 'd' || s == 'l' || s == 's' || s == 'y') suffix = 1;
    }
    if (suffix && (e + suffix >= t.size() || !is_ident_char(t[e + suffix]))) {
      spans.push_back({e, e + suffix});
      e += suffix;
    }
    c.seek(e);
  }
  return without(src, t, spans);
}

namespace {

constexpr auto kValuesEnds = word_set("join", "left", "right", "full", "inner", "outer", "cross", "natural", "anti",
                                      "semi", "on", "using", "sort", "where", "group", "order", "limit", "fetch", "union",
                                      "having", "window", "offset", "except", "qualify", "cluster", "intersect",
                                      "distribute", "lateral");

// Where the inline table that starts with the word VALUES at index i ends: at the next join
// or clause word of its depth, a ',' or ';' of that depth, or the ')' that holds it.
std::size_t inline_table_end(const Source& src, std::size_t i) {
  const auto& w = src.words();
  const std::size_t depth = w[i].depth;
  std::size_t end = depth > 0 ? enclosing_group_end(src, w[i].start) : statement_end(src, w[i].start);
  for (std::size_t k = i + 1; k < w.size() && w[k].start < end; ++k)
    if (w[k].depth == depth && kValuesEnds.contains(w[k].word())) {
      end = w[k].start;
      break;
    }
  return end;
}

// The rows of an inline table, each as a bracketed row, and where its alias begins.
struct InlineRows {
  std::string rows;
  std::size_t end = 0;  // after the last row
};
std::optional<InlineRows> inline_rows(const Source& src, std::size_t start, std::size_t end) {
  const std::string_view t = src.text();
  InlineRows out;
  std::size_t p = start;
  while (true) {
    const auto at = skip_whitespace(t, p);
    if (!at || *at >= end) return std::nullopt;
    // A signed number is one value.
    const std::size_t value = t[*at] == '-' || t[*at] == '+' ? skip_whitespace(t, *at + 1).value_or(*at) : *at;
    const auto row_end = primary_end_at(src, value);
    if (!row_end || *row_end > end) return std::nullopt;
    std::string row(src.slice(*at, *row_end));
    if (row.front() != '(' || find_matching_close(src, *at) != *row_end - 1) row = "(" + row + ")";
    if (!out.rows.empty()) out.rows += ", ";
    out.rows += row;
    out.end = *row_end;
    const auto comma = char_after(src, *row_end, ',');
    if (!comma || *comma >= end) break;
    p = *comma + 1;
  }
  return out;
}

// Word i stands where a FROM item does: right after FROM, JOIN or LATERAL, or after a
// comma of a FROM list.
bool is_relation_position(const Source& src, std::size_t i) {
  constexpr auto kStops = word_set("sort", "where", "group", "order", "limit", "fetch", "union", "select", "having",
                                   "window", "offset", "except", "qualify", "cluster", "intersect", "distribute");
  const auto& w = src.words();
  auto relation_word = [](std::string_view x) { return x == "from" || x == "join" || x == "lateral"; };
  if (i > 0 && relation_word(w[i - 1].word()) && is_all_whitespace(src.slice(w[i - 1].end, w[i].start))) return true;
  const auto before = skip_whitespace_backward(src.text(), w[i].start);
  if (!before || src[*before] != ',') return false;
  for (std::size_t k = i; k > 0; --k) {
    if (w[k - 1].depth > w[i].depth) continue;
    if (w[k - 1].depth < w[i].depth) return false;
    if (relation_word(w[k - 1].word())) return true;
    if (kStops.contains(w[k - 1].word())) return false;
  }
  return false;
}

}  // namespace

PassResult replace_values_sources(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "values") continue;
    const auto before = skip_whitespace_backward(t, w[i].start);
    if (before && t[*before] == '(') {
      // (VALUES ...) AS (a, b): a column list needs a table name to stand on.
      const auto close = find_matching_close(src, *before);
      if (!close) continue;
      std::size_t p = *close + 1;
      if (const auto as = keyword_after(src, p, "as")) p = as->end;
      else if (identifier_after(src, p)) continue;
      const auto cols = group_after(src, p);
      if (!cols) continue;
      edits.push_back({*close + 1, cols->open, " AS quorlane_values_source"});
      continue;
    }
    // An inline table after FROM, JOIN or a FROM list's comma (VALUES (1, 'a'), (2, 'b') AS
    // t(id, name), or VALUES 1, 2): the standard bracketed VALUES, its alias and column names
    // kept.
    if (!is_relation_position(src, i)) continue;
    const std::size_t end = inline_table_end(src, i);
    const auto rows = inline_rows(src, w[i].end, end);
    if (!rows) continue;
    edits.push_back({w[i].start, rows->end, "(VALUES " + rows->rows + ")"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_insert_overwrite_directory(const Source& src) {
  const auto& w = src.words();
  std::size_t i = 0;
  while (i < w.size() && w[i].word() != "insert") ++i;
  if (i + 3 >= w.size() || !words_are(src, i + 1, {"overwrite", "directory", "using"})) return unchanged(src);
  // The exported query is the first SELECT at the INSERT's own depth; a later one may sit
  // inside it.
  const std::size_t end = statement_end(src, w[i].start);
  for (std::size_t k = i + 4; k < w.size() && w[k].start < end; ++k) {
    if (w[k].word() != "select" || w[k].depth != w[i].depth) continue;
    const Span span{w[i].start, w[k].start};
    return without(src, src.text(), {&span, 1});
  }
  return unchanged(src);
}

PassResult strip_relation_column_alias_lists(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  constexpr auto kStops = word_set("with", "sort", "where", "group", "order", "limit", "fetch", "union", "select", "having",
                                   "window", "offset", "except", "qualify", "cluster", "intersect", "distribute");
  std::vector<Span> spans;
  // The nearest relation word (FROM, JOIN, LATERAL) or stop word before each word.
  std::optional<std::size_t> decider;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    const std::string_view word = w[i].word();
    if (word == "as" && decider) {
      const std::string_view d = w[*decider].word();
      const auto open = char_after(src, w[i].end, '(');
      if ((d == "from" || d == "join" || d == "lateral") && open && w[i + 1].start == *open + 1) {
        if (const auto close = find_matching_close(src, *open)) spans.push_back({w[i].start, *close + 1});
      }
    }
    if (word == "from" || word == "join" || word == "lateral" || kStops.contains(word)) decider = i;
  }
  return without(src, src.text(), spans);
}

PassResult strip_time_travel_suffixes(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (c.ch() != '@' || p == 0 || !(is_ident_char(t[p - 1]) || t[p - 1] == '`')) continue;
    std::size_t e = p + 1;
    while (e < t.size() && (is_ident_char(t[e]) || t[e] == '-')) ++e;
    if (e > p + 1) spans.push_back({p, e});
  }
  StageText stage(src);
  stage.take(without(src, t, spans));
  const Source& s = stage.source();
  const auto& w = s.words();
  spans.clear();
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if ((w[i].word() != "version" && w[i].word() != "timestamp") || !words_are(s, i + 1, {"as", "of"})) continue;
    // The clause ends at the next join, condition or clause word; an alias after the
    // version stays with the relation, which ON and the select list still name.
    const std::size_t end = relation_clause_end(s, w[i + 2].end);
    spans.push_back({w[i].start, trailing_alias_start(s, w[i + 2].end, end)});
    i = std::max(i + 2, s.first_word_from(end)) - 1;
  }
  stage.take(without(s, s.text(), spans));
  return stage.result();
}

PassResult rewrite_from_paren_items(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "from" && w.word() != "join") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const std::string_view body = trim(src.slice(g->open + 1, g->close));
    if (body.empty() || !std::all_of(body.begin(), body.end(), [](char c) { return is_ident_char(c) || c == '.'; }))
      continue;
    edits.push_back({g->open, g->close + 1, std::string(body)});
  }
  return edited(src, src.text(), edits);
}

PassResult unwrap_parenthesised_aliases(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // One pass with a frame per open group: what each group holds at its own level (a comma,
  // its first word, its first AS, a FOR after it) is known when it closes, so nested groups
  // cost nothing more.
  struct Frame {
    std::size_t open;
    bool eligible;
    bool comma = false;
    std::optional<std::size_t> first_word;
    std::optional<std::size_t> as;  // the word index of the first AS of the group's level
    bool for_after_as = false;
  };
  std::vector<Frame> frames;
  std::vector<Replacement> edits;
  std::size_t next_word = 0;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    for (; next_word < w.size() && w[next_word].start < p; ++next_word) {
      if (frames.empty() || w[next_word].depth != frames.size()) continue;
      Frame& f = frames.back();
      if (!f.first_word) f.first_word = next_word;
      if (!f.as && w[next_word].word() == "as") f.as = next_word;
      else if (f.as && w[next_word].word() == "for") f.for_after_as = true;
    }
    const char ch = c.ch();
    if (ch == '(') {
      // A call's argument list (CAST, TRY_CAST, STRUCT, any function) or an IN list is no
      // aliased group, nor is the body after AS (a CTE).
      bool eligible = true;
      if (const auto name = word_before(t, p)) {
        const std::string word = base::ascii_lower(src.slice(*name));
        if (!is_grammar_word(word) || word == "in") eligible = false;
      }
      // The walk has passed every word before the '(': the last of them is the one before it.
      if (next_word > 0 && w[next_word - 1].word() == "as") eligible = false;
      frames.push_back({p, eligible});
    } else if (ch == ',' && !frames.empty()) {
      frames.back().comma = true;
    } else if (ch == ')' && !frames.empty() && src.matching_paren(p) == frames.back().open) {
      const Frame f = frames.back();
      frames.pop_back();
      if (!f.eligible || f.comma || !f.as || f.for_after_as) continue;
      if (f.first_word) {
        const std::string_view head = w[*f.first_word].word();
        if (head == "with" || head == "select" || head == "values" || head == "from") continue;  // a query
      }
      const std::string expr = trimmed(src, f.open + 1, w[*f.as].start);
      if (!expr.empty()) edits.push_back({f.open, p + 1, expr});
    }
  }
  return edited(src, t, edits);
}

PassResult rewrite_with_rollup_cube(const Source& src) {
  const auto& w = src.words();
  constexpr auto kEnds =
      word_set("order", "limit", "fetch", "union", "having", "window", "offset", "except", "qualify", "intersect");
  std::vector<Replacement> edits;
  for (std::size_t i = 2; i < w.size(); ++i) {
    if (!words_are(src, i - 2, {"group", "by"})) continue;
    const std::size_t depth = w[i].depth;
    const std::size_t limit = depth > 0 ? enclosing_group_end(src, w[i].start) : statement_end(src, w[i].start);
    // Every modifier of the list goes: WITH ROLLUP and WITH CUBE group by the list itself,
    // and GROUPING SETS by all the columns of its sets.
    for (std::size_t k = i; k < w.size() && w[k].start < limit; ++k) {
      if (w[k].depth != depth) continue;
      const std::string_view word = w[k].word();
      if (kEnds.contains(word)) break;
      if (word == "with" && k + 1 < w.size() && (w[k + 1].word() == "rollup" || w[k + 1].word() == "cube")) {
        edits.push_back({w[k].start, w[k + 1].end, ""});
        ++k;
        continue;
      }
      if (word != "grouping" || !word_is(src, k + 1, "sets")) continue;
      const auto g = group_after(src, w[k + 1].end);
      if (!g) continue;
      const auto items = grouping_set_items(src, *g, false);
      if (!items) continue;
      const auto comma = skip_whitespace_backward(src.text(), w[k].start);
      const bool listed = k > i && !(comma && src[*comma] == ',');
      if (listed) {
        // Hive's GROUP BY a, b GROUPING SETS (...): the list before the sets holds their columns.
        edits.push_back({w[k].start, g->close + 1, ""});
      } else if (!items->empty()) {
        edits.push_back({w[k].start, g->close + 1, join_items(*items)});
      } else if (k == i) {
        // Only the grand total: no grouping at all.
        edits.push_back({w[i - 2].start, g->close + 1, ""});
      } else {
        edits.push_back({*comma, g->close + 1, ""});
      }
      k = src.first_word_from(g->close + 1) - 1;
    }
  }
  return edited(src, src.text(), edits);
}

PassResult strip_star_except(const Source& src) {
  // The planner reads * EXCEPT (...) and t.* EXCEPT (...) itself. Dropping the list would
  // change the query's output columns (and turn t.* into every relation's columns), so the
  // text is left as it is.
  return unchanged(src);
}

PassResult strip_named_argument_arrows(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '=' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '>') continue;
    const auto name = word_before(t, c.pos());
    if (!name || !is_ident_start(t[name->start])) continue;
    const auto before = skip_whitespace_backward(t, name->start);
    if (!before || (t[*before] != '(' && t[*before] != ',')) continue;
    spans.push_back({name->start, skip_whitespace(t, c.pos() + 2).value_or(c.pos() + 2)});
  }
  return without(src, t, spans);
}

namespace {

// A type after "::": a name, with a bracketed parameter list or an <...> element type.
std::optional<std::size_t> cast_type_end(const Source& src, std::size_t pos) {
  const std::string_view t = src.text();
  const auto id = read_identifier(t, pos);
  if (!id) return std::nullopt;
  std::size_t end = id->end;
  if (end < t.size() && t[end] == '(') {
    const auto close = find_matching_close(src, end);
    if (!close) return std::nullopt;
    end = *close + 1;
  } else if (end < t.size() && t[end] == '<') {
    const auto close = find_matching_close(src, end, '<', '>');
    if (!close) return std::nullopt;
    end = *close + 1;
  }
  return end;
}

}  // namespace

PassResult rewrite_variant_paths(const Source& src) {
  const std::string_view t = src.text();
  std::vector<NestedEdit> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t k = c.pos();
    if (c.ch() != ':') continue;
    // A path after a path (v:a:b) reads the first one's result.
    std::optional<Operand> base;
    if (!edits.empty() && edits.back().span.end == k) base = Operand{edits.back().span.start, {}};
    else base = parse_variant_path(src, k);
    if (!base) continue;
    const auto path = variant_path_segments(src, k + 1);
    if (!path) continue;
    const Span base_span = trim_span(t, {base->start, k});
    std::vector<Piece> call{Piece::fixed("quorlane_spark_variant_path("), Piece::from(base_span),
                            Piece::fixed(", " + path->text + ")")};
    std::size_t end = path->end;
    if (path->end + 1 < t.size() && t[path->end] == ':' && t[path->end + 1] == ':') {
      const auto type_start = skip_whitespace(t, path->end + 2);
      const auto type_end = type_start ? cast_type_end(src, *type_start) : std::nullopt;
      if (!type_end) continue;
      call.insert(call.begin(), Piece::fixed("CAST("));
      call.push_back(Piece::fixed(" AS " + std::string(src.slice(*type_start, *type_end)) + ")"));
      end = *type_end;
    }
    edits.push_back({{base->start, end}, std::move(call)});
  }
  return nested(src, t, std::move(edits));
}

PassResult rewrite_interval_expressions(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  // INTERVAL value [unit [TO unit]] ..., as many value-unit pairs as follow (1 DAY 2 HOURS).
  auto unit_after = [&](std::size_t p) -> std::optional<Span> {
    const auto id = identifier_after(src, p);
    if (!id || !canonical_date_part(base::ascii_lower(src.slice(*id)))) return std::nullopt;
    return id;
  };
  for (const WordToken& w : src.words()) {
    if (w.word() != "interval") continue;
    std::size_t end = w.end;
    for (bool first = true;; first = false) {
      const auto v = skip_whitespace(t, end);
      if (!v) break;
      std::size_t value_end;
      if (t[*v] == '-' || t[*v] == '+') {
        const auto num = skip_whitespace(t, *v + 1);
        const auto e = num && is_ascii_digit(t[*num]) ? primary_end_at(src, *num) : std::nullopt;
        if (!e) break;
        value_end = *e;
      } else if (const Region* r = src.region_starting_at(*v); r && r->kind == RegionKind::SingleQuoted && r->closed) {
        value_end = r->end;
      } else if (first || is_ascii_digit(t[*v])) {
        const auto e = primary_end_at(src, *v);
        if (!e || (read_identifier(t, *v) && is_grammar_word(base::ascii_lower(src.slice(*v, *e))))) break;
        value_end = *e;
      } else {
        break;
      }
      auto unit = unit_after(value_end);
      if (!unit && !first) break;
      end = value_end;
      if (!unit) break;
      end = unit->end;
      if (const auto to = keyword_after(src, end, "to"))
        if (const auto last = unit_after(to->end)) end = last->end;
    }
    if (end > w.end) edits.push_back({w.start, end, "INTERVAL '1' SECOND"});
  }
  return edited(src, t, edits);
}

}  // namespace quorlane::textnorm::passes

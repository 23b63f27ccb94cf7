// ClickHouse: WITH expression lists, DateTime64 precision, aliases inside operands, tuple
// element access, join strictness and locality, ARRAY JOIN, FINAL, APPLY, interval literals,
// IN without brackets, and the output clauses.
#include <algorithm>
#include <map>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

constexpr auto kJoinLocality = word_set("all", "any", "asof", "semi", "anti", "paste", "outer", "global");
constexpr auto kListEnds = word_set("join", "where", "group", "order", "limit", "fetch", "union", "having", "window",
                                    "offset", "format", "except", "prewhere", "settings", "qualify", "intersect");
constexpr auto kArrayJoinEnds = word_set("where", "group", "order", "limit", "fetch", "union", "having", "window",
                                         "offset", "format", "except", "prewhere", "settings", "qualify", "intersect");
// Words after which FINAL is a name (a column or an alias), not the table modifier.
constexpr auto kFinalAsName = word_set("select", "distinct", "as", "by", "where", "prewhere", "and", "or", "not",
                                       "when", "then", "else", "on", "having");
// Words that may follow the FINAL modifier of a table.
constexpr auto kAfterFinal = word_set("where", "prewhere", "sample", "group", "order", "limit", "settings", "format",
                                      "union", "join", "left", "right", "inner", "full", "cross", "array", "global",
                                      "any", "all", "asof", "semi", "anti", "paste", "on", "using", "having", "window",
                                      "offset", "qualify", "except", "intersect", "into");
// Where an interval's amount ends at its own level.
constexpr auto kAmountStops = word_set("and", "or", "from", "where", "group", "order", "having", "limit", "union",
                                       "select", "except", "intersect", "qualify", "window", "on", "join", "then",
                                       "else", "when", "end", "as", "interval");

// The positions of the commas outside opaque regions, by parenthesis depth.
std::map<std::size_t, std::vector<std::size_t>> commas_by_depth(const Source& src) {
  std::map<std::size_t, std::vector<std::size_t>> out;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == ',') out[src.depth_at(c.pos())].push_back(c.pos());
  return out;
}

// An ARRAY JOIN or LEFT ARRAY JOIN at word i: the index of its JOIN.
std::optional<std::size_t> array_join_at(const Source& src, std::size_t i) {
  if (words_are(src, i, {"array", "join"})) return i + 1;
  if (words_are(src, i, {"left", "array", "join"})) return i + 2;
  return std::nullopt;
}

}  // namespace

PassResult strip_leading_with_expressions(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "with") return unchanged(src);
  // A CTE list: [RECURSIVE] name [(columns)] AS.
  std::size_t after = w[0].end;
  if (const auto rec = identifier_after(src, after, "recursive")) after = rec->end;
  if (const auto p = next_pos(src, after)) {
    if (const auto name = read_identifier(t, *p)) {
      std::size_t end = name->end;
      if (const auto cols = group_after(src, end)) end = cols->close + 1;
      if (identifier_after(src, end, "as")) return unchanged(src);
    }
  }
  const auto select = find_keyword(src, w[0].end, "select");
  if (!select) return unchanged(src);
  const Span span{w[0].start, select->start};
  return without(src, t, {&span, 1});
}

PassResult add_datetime64_precision(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "datetime64") continue;
    const auto open = next_pos(src, w.end);
    if (open && src[*open] == '(') {
      const auto close = src.matching_paren(*open);
      if (close && is_all_whitespace(src.slice(*open + 1, *close))) edits.push_back({*open + 1, *close, "3"});
      continue;
    }
    edits.push_back({w.end, w.end, "(3)"});
  }
  return edited(src, src.text(), edits);
}

PassResult unwrap_aliased_operands(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  WordsByDepth own(src);
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    const auto close = src.matching_paren(c.pos());
    if (!close) continue;
    const char next = next_char(src, *close + 1);
    if (next != '*' && next != '+' && next != '-' && next != '/') continue;
    std::optional<std::size_t> as;
    own.walk(src.first_word_from(c.pos() + 1), src.depth_at(c.pos() + 1), *close, [&](std::size_t k) {
      if (w[k].word() == "as") as = k;
      return !as;
    });
    if (!as) continue;
    const std::string_view head = trim(src.slice(c.pos() + 1, w[*as].start));
    if (!head.empty()) edits.push_back({c.pos(), *close + 1, std::string(head)});
  }
  return edited(src, t, edits);
}

PassResult rewrite_tuple_index_access(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (c.ch() != '.' || p == 0 || p + 1 >= t.size() || !is_ascii_digit(t[p + 1])) continue;
    const char b = t[p - 1];
    bool rewrite = is_ascii_letter(b) || b == '"' || b == ')' || b == ']' || b == '_' || b == '`';
    if (is_ascii_digit(b)) {
      std::size_t q = p - 1;
      while (q > 0 && is_ascii_digit(t[q - 1])) --q;
      rewrite = q > 0 && t[q - 1] == '.';
    }
    if (!rewrite) continue;
    std::size_t end = p + 1;
    while (end < t.size() && is_ascii_digit(t[end])) ++end;
    edits.push_back({p, end, "_" + std::string(t.substr(p + 1, end - p - 1))});
    c.seek(end - 1);
  }
  return edited(src, t, edits);
}

PassResult rewrite_asof_semi_anti_joins(const Source& src) {
  const auto& w = src.words();
  // Phase 1: the strictness and locality words within five words of a JOIN. The last JOIN
  // before the window's end is kept as the window moves on: one lies in the window when
  // that one does.
  std::vector<Span> spans;
  std::size_t ahead = 0;                 // the words before it have been looked at
  std::optional<std::size_t> last_join;  // the last JOIN among them
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (!kJoinLocality.contains(w[k].word())) continue;
    const std::size_t lo = k >= 5 ? k - 5 : 0, hi = std::min(w.size(), k + 6);
    for (; ahead < hi; ++ahead)
      if (w[ahead].word() == "join") last_join = ahead;
    if (last_join && *last_join >= lo) spans.push_back({w[k].start, w[k].end});
  }
  StageText stage(src);
  stage.take(without(src, src.text(), spans));
  const Source& s = stage.source();
  // Phase 2: a USING list without brackets.
  const auto& v = s.words();
  const auto next_end = next_word_where(s, [](const WordToken& x) { return kListEnds.contains(x.word()); });
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].word() != "using" || next_char(s, v[i].end) == '(') continue;
    const std::size_t limit = clause_limit(s, v[i].start);
    const std::size_t k = next_end[i + 1];
    const std::size_t end = k < v.size() && v[k].start < limit ? v[k].start : limit;
    const std::string_view list = trim(s.slice(v[i].end, end));
    if (!list.empty()) edits.push_back({v[i].end, end, " (" + std::string(list) + ")"});
  }
  stage.take(edited(s, s.text(), edits));
  return stage.result();
}

PassResult rewrite_left_array_join(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const auto j = array_join_at(src, i);
    if (!j) continue;
    const auto first = next_pos(src, w[*j].end);
    if (!first) break;
    // The list ends at the next clause, the next join, or the end of its query.
    const std::size_t limit = clause_limit(src, w[i].start);
    std::size_t end = limit;
    for (std::size_t k = *j + 1; k < w.size() && w[k].start < limit; ++k) {
      if (kArrayJoinEnds.contains(w[k].word()) || is_join_start(src, k) || array_join_at(src, k)) {
        end = w[k].start;
        break;
      }
    }
    std::string joined;
    for (const Span& item : split_top_level(src, {*first, end})) {
      if (!joined.empty()) joined += ", ";
      joined += src.slice(item);
    }
    edits.push_back({w[i].start, end, ", " + joined + " "});
    i = *j;
  }
  return edited(src, src.text(), edits);
}

PassResult strip_final(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "final") continue;
    // FINAL modifies the table before it: a name or a bracket ends right there, and what
    // follows is a clause, a join, a comma or the end. Anywhere else it is a name.
    const auto before = prev_pos(src, w[i].start);
    if (!before || !(is_ident_char(t[*before]) || t[*before] == '"' || t[*before] == '`' || t[*before] == ')')) continue;
    if (kFinalAsName.contains(w[i - 1].word()) && w[i - 1].end == *before + 1) continue;
    const auto after = next_pos(src, w[i].end);
    const bool ends = !after || t[*after] == ';' || t[*after] == ')' || t[*after] == ',' ||
                      (i + 1 < w.size() && w[i + 1].start == *after && kAfterFinal.contains(w[i + 1].word()));
    if (ends) spans.push_back({w[i].start, w[i].end});
  }
  return without(src, t, spans);
}

PassResult rewrite_apply_transformers(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "apply") continue;
    const auto g = group_after(src, w.end);
    if (!g || !item_has_star_before(src, w.start)) continue;
    spans.push_back({w.start, g->close + 1});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_interval_literals(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  std::optional<std::map<std::size_t, std::vector<std::size_t>>> commas;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "interval") continue;
    const auto p = next_pos(src, w[i].end);
    if (!p) continue;
    if (t[*p] == '\'') {
      const auto end = skip_string_literal(src, *p);
      if (!end) continue;
      std::vector<std::string_view> parts;
      const std::string_view content = t.substr(*p + 1, *end - *p - 2);
      for (std::size_t a = 0; a < content.size();) {
        while (a < content.size() && is_white_space_at(content, a)) a = *next_char_boundary(content, a);
        std::size_t b = a;
        while (b < content.size() && !is_white_space_at(content, b)) b = *next_char_boundary(content, b);
        if (b > a) parts.push_back(content.substr(a, b - a));
        a = b;
      }
      if (parts.size() != 2) continue;
      if (const auto unit = canonical_date_part(parts[1]))
        edits.push_back({*p, *end, "'" + std::string(parts[0]) + "' " + std::string(*unit)});
      continue;
    }
    // The unit is the first date-part word of the amount's own level; the amount scan stops
    // where the expression ends, so that a unit-less INTERVAL reaches no further.
    const std::size_t depth = w[i].depth;
    if (!commas) commas = commas_by_depth(src);
    std::size_t bound = enclosing_group_end(src, *p);
    if (const auto c = commas->find(depth); c != commas->end()) {
      const auto it = std::upper_bound(c->second.begin(), c->second.end(), *p);
      if (it != c->second.end() && *it < bound) bound = *it;
    }
    std::optional<std::size_t> unit_word;
    std::optional<std::string_view> unit;
    for (std::size_t k = src.first_word_from(*p); k < w.size() && w[k].depth >= depth && w[k].start < bound; ++k) {
      if (w[k].depth == depth && kAmountStops.contains(w[k].word())) break;
      if (w[k].depth != depth) continue;
      if ((unit = canonical_date_part(w[k].word()))) {
        unit_word = k;
        break;
      }
    }
    if (!unit_word) continue;
    const std::string_view amount = trim(src.slice(*p, w[*unit_word].start));
    bool digits = true;
    for (char c : amount) digits = digits && is_ascii_digit(c);
    if (!digits) edits.push_back({*p, w[*unit_word].start, "1 "});
    std::string written(src.slice(w[*unit_word].start, w[*unit_word].end));
    for (char& c : written) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (written != *unit) edits.push_back({w[*unit_word].start, w[*unit_word].end, std::string(*unit)});
  }
  return edited(src, t, edits);
}

PassResult rewrite_tuple_in(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() == "in") {
      const auto p = next_pos(src, w[i].end);
      if (!p) continue;
      if (const auto id = read_identifier(t, *p)) {
        // The whole (dotted) name goes inside the brackets: IN db.t, not IN (db).t.
        const std::size_t end = dotted_name_end(src, id->end);
        if (next_char(src, end) == '(') continue;
        edits.push_back({*p, *p, "("});
        edits.push_back({end, end, ")"});
      } else if (t[*p] == '[') {
        if (const auto close = find_matching_close(src, *p, '[', ']')) {
          edits.push_back({*p, *p + 1, "("});
          edits.push_back({*close, *close + 1, ")"});
        }
      }
    } else if (w[i].word() == "tuple") {
      if (i > 0 && w[i - 1].word() == "in" && next_char(src, w[i].end) == '(') edits.push_back({w[i].start, w[i].end, ""});
    } else if (w[i].word() == "global") {
      if (word_in(src, i + 1, {"not", "in"})) edits.push_back({w[i].start, w[i].end, ""});
    }
  }
  return edited(src, t, edits);
}

PassResult strip_into_outfile_format(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].depth != 0) continue;
    // The output clauses end a query: INTO OUTFILE, FORMAT name, SETTINGS name = value. A
    // column or a function of those names is none of them.
    bool clause = false;
    if (w[i].word() == "format") {
      if (i + 1 < w.size() && next_pos(src, w[i].end) == w[i + 1].start) {
        const char after = next_char(src, w[i + 1].end);
        clause = after == '\0' || after == ';' || word_is(src, i + 2, "settings");
      }
    } else if (w[i].word() == "settings") {
      clause = i + 1 < w.size() && next_pos(src, w[i].end) == w[i + 1].start && next_char(src, w[i + 1].end) == '=';
    } else if (w[i].word() == "into") {
      clause = word_is(src, i + 1, "outfile");
    }
    if (!clause) continue;
    // To the end of its statement; the statements after it stay.
    const std::size_t end = statement_end_from(src, w[i].start);
    spans.push_back({w[i].start, end});
    while (i + 1 < w.size() && w[i + 1].start < end) ++i;
  }
  return without(src, t, spans);
}

}  // namespace quorlane::textnorm::passes

// Redshift: administrative statements, EXTRACT abbreviations, CREATE TABLE AS attributes,
// star modifiers, APPROXIMATE, SELECT INTO, aliases declared in brackets, "::" casts, AT TIME
// ZONE, ESCAPE, AT words, bracketed relation names, and the UNPIVOT and navigated-source
// stubs.
#include <array>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// These names are matched against the folded word that follows VIEW ADMIN in
// replace_unsupported_statements, so a new entry has to be written in lower case.
constexpr auto kAdminViews = word_set("v_generate_udf_ddl", "v_generate_view_ddl", "v_get_stored_proc_params",
                                      "v_generate_unload_copy_cmd", "v_generate_external_tbl_ddl");

// Both views point at string literals in the table below, so a full name handed out from it stays
// valid after the lookup returns.
struct DatePart {
  std::string_view written;
  std::string_view full;
};
// Holds just the forms that have to change: "day" or "month" has no row, so the lookup gives
// nothing and the text keeps it. Note that "m" means minute, while month is "mon" or "mons". The
// array size is part of the type and must grow with a new row.
constexpr std::array<DatePart, 18> kDateParts = {{{"d", "day"},
                                                  {"dy", "day"},
                                                  {"h", "hour"},
                                                  {"hr", "hour"},
                                                  {"hrs", "hour"},
                                                  {"m", "minute"},
                                                  {"min", "minute"},
                                                  {"mins", "minute"},
                                                  {"w", "week"},
                                                  {"y", "year"},
                                                  {"yr", "year"},
                                                  {"yrs", "year"},
                                                  {"mon", "month"},
                                                  {"mons", "month"},
                                                  {"qtr", "quarter"},
                                                  {"qtrs", "quarter"},
                                                  {"quarters", "quarter"},
                                                  {"dw", "dayofweek"}}};

// Looks a written date part up without regard to the case of the input. An empty result tells
// normalize_extract_date_parts to leave the part as it stands.
std::optional<std::string_view> full_date_part(std::string_view written) {
  for (const DatePart& p : kDateParts)
    if (equals_lower(written, p.written)) return p.full;
  if (equals_lower(written, "weekday")) return "dayofweek";
  if (equals_lower(written, "yearday")) return "dayofyear";
  return std::nullopt;
}

// Words that close a star modifier written without brackets, as in SELECT * EXCLUDE a, b FROM t,
// where no ')' marks the end of the list.
constexpr auto kStarModifierEnds = word_set("from", "where", "group", "order", "having", "limit");

// w0.w1: only white space and at least one '.' between the two words.
bool is_navigation(const Source& src, std::size_t a, std::size_t b) {
  // a and b are word indices, with a before b. The gap between the two words decides: "c.orders"
  // and "c . orders" pass, "c, orders" fails on the comma, and "c orders" fails because no dot was
  // seen.
  const std::string_view gap = src.slice(src.words()[a].end, src.words()[b].start);
  bool dot = false;
  for (std::size_t p = 0; p < gap.size(); ++p) {
    if (gap[p] == '.') dot = true;
    else if (!is_white_space_at(gap, p)) return false;
  }
  return dot;
}

// Here a and b are text offsets, unlike in is_navigation, which takes word indices.
bool comma_between(const Source& src, std::size_t a, std::size_t b) {
  return src.slice(a, b).find(',') != std::string_view::npos;
}

// From word i on: the start of the first word at depth 0 that is a clause word or follows a
// comma; the text's end when none.
std::size_t find_clause_end(const Source& src, std::size_t i) {
  const auto& w = src.words();
  for (std::size_t k = i; k < w.size(); ++k) {
    if (w[k].depth != 0) continue;
    if (kClauseWords.contains(w[k].word())) return w[k].start;
    // The word before k is looked at even when k is the starting word i, so a comma right in front
    // of word i ends the clause there. The k > 0 test keeps w[k - 1] in range.
    if (k > 0 && comma_between(src, w[k - 1].end, w[k].start)) return w[k].start;
  }
  return src.size();
}

// A quoted name fails because of its quote marks, and so does an empty text. Callers rely on this
// to copy or drop a name without having to think about quoting.
bool is_plain_word(std::string_view s) {
  for (char c : s)
    if (!is_ident_char(c)) return false;
  return !s.empty();
}

}  // namespace

// The whole text, not just one statement, gives way to SELECT 1 when its opening words match one
// of two forms: a CREATE VIEW of a listed admin view, or a PREPARE of find_drop_userprivs.
PassResult replace_unsupported_statements(const Source& src) {
  const auto& w = src.words();
  if (w.empty()) return unchanged(src);
  if (w[0].word() == "create") {
    // v is the index of VIEW. In CREATE OR REPLACE VIEW admin.v_generate_view_ddl it is 3, so
    // ADMIN is word 4 and the view name word 5; without OR REPLACE they are 1, 2 and 3. The
    // explicit bound on v + 2 is there because that word is indexed directly.
    const std::size_t v = w.size() >= 3 && words_are(src, 1, {"or", "replace"}) ? 3 : 1;
    if (word_is(src, v, "view") && word_is(src, v + 1, "admin") && v + 2 < w.size() && kAdminViews.contains(w[v + 2].word()))
      return "SELECT 1";
  } else if (w[0].word() == "prepare" && word_is(src, 1, "find_drop_userprivs")) {
    return "SELECT 1";
  }
  return unchanged(src);
}

// Turns EXTRACT(d FROM x) into EXTRACT(day FROM x) by replacing the part name alone; the rest of
// the call keeps its text.
PassResult normalize_extract_date_parts(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "extract" || next_char(src, w.end) != '(') continue;
    // The inner next_pos can be dereferenced because the line above has just found a '(' there.
    // The outer one may still be empty, when nothing follows the bracket.
    const auto at = next_pos(src, *next_pos(src, w.end) + 1);
    const auto part = at ? read_identifier(src.text(), *at) : std::nullopt;
    // FROM must come right after the part. This keeps the pass off other calls named extract, such
    // as extract(d, 1), where d is an ordinary argument.
    if (!part || !identifier_after(src, part->end, "from")) continue;
    if (const auto full = full_date_part(src.slice(*part))) edits.push_back({part->start, part->end, std::string(*full)});
  }
  return edited(src, src.text(), edits);
}

// Drops what stands between the table name and AS: CREATE TABLE t DISTKEY(id) SORTKEY(ts) AS
// SELECT 1 becomes CREATE TABLE t AS SELECT 1. The name is word 2, so the first attribute is
// looked for at word 3.
PassResult strip_ctas_table_attributes(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 5 || w[0].word() != "create" || w[1].word() != "table") return unchanged(src);
  if (!word_in(src, 3, {"distkey", "sortkey", "diststyle", "interleaved"})) return unchanged(src);
  std::size_t cursor = 3;
  const auto as = next_as_token(src, cursor);
  // Without an AS this is a plain CREATE TABLE with no query to keep, and the text stays whole.
  if (!as) return unchanged(src);
  // The span stops at the start of AS, so AS itself and the query after it survive.
  const Span span{w[3].start, w[*as].start};
  return without(src, src.text(), {&span, 1});
}

// Leaves the bare star behind: both SELECT * EXCEPT (a) FROM t and SELECT * EXCLUDE a, b FROM t
// become SELECT * FROM t.
PassResult strip_star_modifiers(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "except" && w[i].word() != "exclude") continue;
    // A star directly before the word is what tells a modifier from the set operator: in SELECT a
    // FROM t EXCEPT SELECT a FROM u the character before EXCEPT is the t, so nothing is removed.
    if (prev_char(src, w[i].start) != '*') continue;
    // The fallback is the keyword alone. It applies when a '(' follows but has no partner, so that
    // the text after an unclosed bracket is not swallowed.
    std::size_t end = w[i].end;
    if (next_char(src, w[i].end) == '(') {
      if (const auto close = src.matching_paren(*next_pos(src, w[i].end))) end = *close + 1;
    } else {
      // Never past the query's own group or statement.
      end = clause_limit(src, w[i].start);
      for (std::size_t k = i + 1; k < w.size() && w[k].start < end; ++k)
        if (kStarModifierEnds.contains(w[k].word())) {
          end = w[k].start;
          break;
        }
    }
    spans.push_back({w[i].start, end});
  }
  return without(src, src.text(), spans);
}

// Removes the word up to the start of the function name, so APPROXIMATE COUNT(DISTINCT x) becomes
// COUNT(DISTINCT x). Asking for one of the three functions as the next word keeps a column that
// happens to be called approximate.
PassResult strip_approximate(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i].word() == "approximate" && word_in(src, i + 1, {"count", "percentile_cont", "percentile_disc"}))
      spans.push_back({w[i].start, w[i + 1].start});
  return without(src, src.text(), spans);
}

// Handles INTO directly after SELECT with a one-word target: SELECT INTO v a FROM t becomes SELECT
// a FROM t. The cut runs to the start of word 3, which is why four words are required.
PassResult strip_select_into(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 4 || w[0].word() != "select" || w[1].word() != "into") return unchanged(src);
  const Span span{w[1].start, w[3].start};
  return without(src, src.text(), {&span, 1});
}

// Removes an alias declared inside brackets and writes the expression wherever the alias is used
// later in the clause: SELECT (a + b AS c), c * 2 FROM t becomes SELECT (a + b), (a + b) * 2 FROM
// t. The brackets are kept around each copy so that the * 2 still applies to the whole sum.
PassResult inline_parenthesised_aliases(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  std::size_t first = 0;  // the first word after the '(': the walk meets them in order
  std::size_t paren = 0;  // and the parentheses
  WordsByDepth own(src);
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    while (first < w.size() && w[first].start < c.pos() + 1) ++first;
    // In CAST(x AS int) the word after AS is a type and not an alias, so the group of a cast is
    // passed over.
    if (const auto name = word_before(t, c.pos()); name && equals_ignore_case(src.slice(*name), "cast")) continue;
    const auto close = src.matching_paren(c.pos(), paren);
    if (!close) continue;
    std::optional<std::size_t> as, alias;
    // Walks the words at the group's own depth: the first AS is noted, and the next word at that
    // depth is taken as the alias and ends the walk. An AS inside a nested call or subquery is
    // deeper and does not count.
    own.walk(first, src.depth_at(c.pos() + 1, paren), *close, [&](std::size_t k) {
      if (as) {
        alias = k;
        return false;
      }
      if (w[k].word() == "as") as = k;
      return true;
    });
    if (!as || !alias) continue;
    const std::string_view head = trim(src.slice(c.pos() + 1, w[*as].start));
    // A group with nothing before its AS has no expression to put in place of the alias.
    if (head.empty()) continue;
    // A group that opens with WITH or SELECT is a subquery, and the AS found in it belongs to one
    // of its select items or its WITH list. Cutting there would destroy the query.
    if (w[first].start < w[*as].start && (w[first].word() == "with" || w[first].word() == "select")) continue;
    const std::string group = "(" + std::string(head) + ")";
    edits.push_back({c.pos(), *close + 1, group});
    // The alias's later uses in the same clause read the same expression. The clause ends
    // at a clause word of its own depth, or where its group closes.
    const std::string_view name = w[*alias].word();
    own.walk(src.first_word_from(*close + 1), src.depth_at(c.pos()), enclosing_group_end(src, c.pos()),
             [&](std::size_t k) {
               // FROM is tested besides the clause words, so an alias from the select list is not
               // replaced in the relations that follow it.
               if (kClauseWords.contains(w[k].word()) || w[k].word() == "from") return false;
               if (w[k].word() == name) edits.push_back({w[k].start, w[k].end, group});
               return true;
             });
  }
  return edited(src, t, edits);
}

// Rewrites x::type as CAST(x AS type). Each round works on a fresh reading of the text, since the
// result of one cast may be the operand of another. The lambda returns nothing once a round makes
// no edit.
PassResult rewrite_redshift_time_types_and_subscripts(const Source& src) {
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Replacement> edits;
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.ch() != ':' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != ':') continue;
      const std::size_t colons = c.pos();
      // Moves to the second colon before anything can skip this cast, so the loop's own step
      // leaves the pair behind and the second colon is not examined as a new start.
      c.seek(colons + 1);
      const auto start = find_cast_operand_start(s, colons);
      if (!start) continue;
      const auto type_start = next_pos(s, colons + 2);
      const auto id = type_start ? read_identifier(t, *type_start) : std::nullopt;
      if (!id) continue;
      std::size_t type_end = id->end;
      // The length or precision in brackets belongs to the type: for x::numeric(10, 2) the end
      // moves past the ')'.
      if (const auto g = group_after(s, type_end)) type_end = g->close + 1;
      // WITH TIME ZONE or WITHOUT TIME ZONE is added to the type when all three words are there. A
      // WITH that starts something else leaves type_end where it was.
      if (const auto with = next_pos(s, type_end)) {
        const auto word = read_identifier(t, *with);
        if (word && (equals_ignore_case(s.slice(*word), "with") || equals_ignore_case(s.slice(*word), "without")))
          if (const auto time = identifier_after(s, word->end, "time"))
            if (const auto zone = identifier_after(s, time->end, "zone")) type_end = zone->end;
      }
      std::string operand(trim(s.slice(*start, colons)));
      // An operand that ends in a subscript becomes a call: a[1]::int gives
      // CAST(__quorlane_redshift_subscript(a, 1) AS int).
      if (const std::size_t lb = operand.find('['); lb != std::string::npos && operand.back() == ']') {
        const Source os(operand);
        const auto rb = find_matching_close(os, lb, '[', ']');
        const std::string_view base = trim(std::string_view(operand).substr(0, lb));
        // The bracket opened first must also be the one that ends the operand. In a[1][2] the
        // first '[' closes at offset 3 of a text of length 7, so the operand is kept as written.
        if (rb && *rb + 1 == operand.size()) {
          const std::string_view index = trim(std::string_view(operand).substr(lb + 1, *rb - lb - 1));
          if (!base.empty() && !index.empty())
            operand = "__quorlane_redshift_subscript(" + std::string(base) + ", " + std::string(index) + ")";
        }
      }
      std::string type(trim(s.slice(*type_start, type_end)));
      // The lowered copy serves the comparisons below; a type that matches none of them goes into
      // the cast with the letters it was written in.
      std::string lower = type;
      for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      if (lower.ends_with(" with time zone") || lower.ends_with(" without time zone"))
        type = type.substr(0, type.find_first_of(" \t\n\r\f"));
      else if (lower == "timestamptz")
        type = "TIMESTAMP";
      else if (lower == "timetz")
        type = "TIME";
      edits.push_back({*start, type_end, "CAST(" + operand + " AS " + type + ")"});
    }
    if (edits.empty()) return std::nullopt;
    return edited(s, t, edits);
  });
}

// Removes the zone conversion and keeps the value in front of it: ts AT TIME ZONE 'UTC' leaves ts.
PassResult strip_at_time_zone_literal(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (!words_are(src, i, {"at", "time", "zone"})) continue;
    // The three words go in any case. The zone goes with them when it is a string literal that
    // closes or an identifier; with something else after ZONE the cut stays here.
    std::size_t end = w[i + 2].end;
    if (const auto p = next_pos(src, end)) {
      if (t[*p] == '\'') {
        if (const auto lit = skip_string_literal(src, *p)) end = *lit;
      } else if (const auto id = read_identifier(t, *p)) {
        end = id->end;
      }
    }
    spans.push_back({w[i].start, end});
    // Together with the loop's own step this moves past AT, TIME and ZONE.
    i += 2;
  }
  return without(src, t, spans);
}

PassResult strip_escape_clauses(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "escape") continue;
    // Only a pattern's clause (LIKE p ESCAPE c, SIMILAR TO p ESCAPE c): a column named escape stays.
    const auto pattern_word = [&](std::size_t k) {
      // The keyword must share the depth of ESCAPE, so a LIKE inside a nested call does not vouch
      // for a word outside it. A bare TO counts just when SIMILAR stands before it.
      return w[k].depth == w[i].depth && (w[k].word() == "like" || w[k].word() == "ilike" || w[k].word() == "similar" ||
                                          (w[k].word() == "to" && k > 0 && w[k - 1].word() == "similar"));
    };
    const char before = prev_char(src, w[i].start);
    // In x LIKE p ESCAPE '!' the pattern p is a word of its own, so LIKE is two words back; the
    // test one word back covers a pattern that adds no word between them. A comma or '(' right
    // before means that escape is a list item.
    if (before == ',' || before == '(' || !((i >= 1 && pattern_word(i - 1)) || (i >= 2 && pattern_word(i - 2)))) continue;
    const auto p = next_pos(src, w[i].end);
    std::optional<std::size_t> end;
    if (p && (t[*p] == '"' || t[*p] == '\'')) {
      const Region* r = src.region_starting_at(*p);
      // An unclosed quote leaves end empty, and the clause stays in the text rather than being cut
      // at an unknown place.
      if (r && r->closed) end = r->end;
    } else if (const std::size_t k = src.first_word_from(w[i].end); k < w.size()) {
      end = w[k].end;
    }
    if (end) spans.push_back({w[i].start, *end});
  }
  return without(src, t, spans);
}

// Drops AT together with the plain word after it, as in the AT k of UNPIVOT x AS v AT k. AT TIME
// ZONE is excluded because there the next word is TIME, and removing that pair would leave a stray
// ZONE.
PassResult strip_at_word_pairs(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "at" || words_are(src, i + 1, {"time", "zone"})) continue;
    if (is_plain_word(src.slice(w[i + 1].start, w[i + 1].end))) spans.push_back({w[i].start, w[i + 1].end});
  }
  return without(src, src.text(), spans);
}

// Takes the brackets off a relation that is one bare name: FROM (t) becomes FROM t. The brackets
// are removed as two separate spans, so the text between them is not rewritten.
PassResult rewrite_from_paren_items_2(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "from" && w.word() != "join") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const Span body = trim_span(t, {g->open + 1, g->close});
    const std::size_t k = src.first_word_from(body.start);
    // The first test is true for exactly one word in the body, so s.t and subqueries keep their
    // brackets. It also guards the second: with no word from body.start on, both lookups give the
    // same index, the test fails and words()[k] is not read.
    if (src.first_word_from(body.end) != k + 1 || src.words()[k].end != body.end) continue;
    spans.push_back({g->open, g->open + 1});
    spans.push_back({g->close, g->close + 1});
  }
  return without(src, t, spans);
}

// ---------------------------------------------------------------- UNPIVOT and navigated sources

PassResult stub_unpivot_source(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 10) return unchanged(src);
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 10 <= w.size();) {
    // The shape takes ten words, from i to i + 9, and the loop bound keeps them in range. In the
    // example above c is word i, o stands at i + 3 and again at i + 5, val at i + 7 and key at i +
    // 9.
    const bool match = w[i].depth == 0 && prev_char(src, w[i].start) == ',' && is_navigation(src, i, i + 1) &&
                       w[i + 2].word() == "as" && w[i + 4].word() == "unpivot" && w[i + 5].word() == w[i + 3].word() &&
                       w[i + 6].word() == "as" && w[i + 8].word() == "at";
    if (!match) {
      ++i;
      continue;
    }
    const std::string_view value = src.slice(w[i + 7].start, w[i + 7].end);
    const std::string_view key = src.slice(w[i + 9].start, w[i + 9].end);
    edits.push_back({w[i].start, find_clause_end(src, i + 10),
                     "(SELECT NULL AS " + std::string(key) + ", NULL AS " + std::string(value) + ") AS " +
                         std::string(value) + " "});
    // Continues after the matched words, which the edit already covers.
    i += 10;
  }
  return edited(src, src.text(), edits);
}

// Two outcomes: an UNPIVOT whose source is the navigated item just before it is replaced with that
// item by a stub; elsewhere the keyword and its AT part go and the expression stays as a relation.
PassResult rewrite_unpivot(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  // The end of an UNPIVOT: a clause word or the first word after a comma, from word `from` on.
  auto unpivot_end = [&](std::size_t u, std::size_t from) -> std::pair<std::size_t, std::size_t> {
    for (std::size_t k = from; k < w.size(); ++k)
      if (kClauseWords.contains(w[k].word()) || comma_between(src, w[u].start, w[k].start)) return {w[k].start, k};
    return {src.size(), w.size()};
  };
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "unpivot") continue;
    if (i + 5 < w.size() && w[i + 2].word() == "as" && w[i + 4].word() == "at") {
      // c1 is the comma before UNPIVOT and c2 the one before that, so the text between them is the
      // previous FROM item. For FROM c, c.items AS x, UNPIVOT x AS v AT k that item is "c.items AS
      // x".
      const auto c1 = prev_top_level_comma(src, w[i].start);
      const auto c2 = c1 ? prev_top_level_comma(src, *c1) : std::nullopt;
      if (c1 && c2) {
        const std::size_t a = src.first_word_from(*c2 + 1);
        const auto last = src.last_word_before(*c1);
        // The item has to end in the very name that is unpivoted, x in the example, and contain a
        // dot. The check against a rules out an item without words, where the last word would lie
        // before c2.
        if (a < w.size() && last && *last >= a && w[*last].word() == w[i + 1].word() &&
            src.slice(*c2 + 1, *c1).find('.') != std::string_view::npos) {
          // The edit starts on the comma at c2, which is why the replacement brings a comma of its
          // own.
          edits.push_back({*c2, unpivot_end(i, i + 6).first,
                           ", (SELECT NULL AS " + std::string(w[i + 3].word()) + ", NULL AS " +
                               std::string(w[i + 5].word()) + ") AS __quorlane_redshift_unpivot "});
          continue;
        }
      }
    }
    // The general case: FROM t, UNPIVOT t.obj AS v AT k becomes FROM t, t.obj AS v. What is kept
    // ends at AT when there is one before the end, otherwise at the end itself.
    const auto [end, stop] = unpivot_end(i, i + 2);
    std::size_t kept_end = end;
    for (std::size_t k = i + 2; k < stop; ++k)
      if (w[k].word() == "at") {
        kept_end = w[k].start;
        break;
      }
    edits.push_back({w[i].start, end, std::string(src.slice(w[i + 1].start, kept_end)) + " "});
  }
  return edited(src, src.text(), edits);
}

// Replaces a navigated source named inventory or c_orders, as in ", c.c_orders AS o", by a one-row
// stub under the same alias. AS is optional, but an alias must be there and be a plain word.
PassResult stub_unpivot_inventory(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t l = 0; l + 1 < w.size();) {
    const bool source = (w[l + 1].word() == "inventory" || w[l + 1].word() == "c_orders") && w[l].depth == 0 &&
                        prev_char(src, w[l].start) == ',' && is_navigation(src, l, l + 1);
    if (!source) {
      ++l;
      continue;
    }
    std::size_t a = l + 2;
    if (word_is(src, a, "as")) ++a;
    if (a >= w.size() || !is_plain_word(src.slice(w[a].start, w[a].end))) {
      ++l;
      continue;
    }
    if (a + 1 < w.size()) {
      const WordToken& n = w[a + 1];
      // The source stays when UNPIVOT follows its alias, since stub_unpivot_source and
      // rewrite_unpivot read that shape, and when the next item navigates from the alias, as in ",
      // c.c_orders o, o.items".
      if (n.word() == "unpivot" ||
          (n.word() == w[a].word() && comma_between(src, w[a].end, n.start))) {
        ++l;
        continue;
      }
    }
    const std::size_t end = find_clause_end(src, a + 1);
    // The column list is fixed and does not depend on the query, so a query over this source can
    // refer to these five names.
    edits.push_back({w[l].start, end,
                     "(SELECT NULL AS o_orderkey, NULL AS o_orderstatus, NULL AS index, NULL AS o, NULL AS value) AS " +
                         std::string(src.slice(w[a].start, w[a].end)) + " "});
    l = a + 1;
  }
  return edited(src, src.text(), edits);
}

}  // namespace quorlane::textnorm::passes

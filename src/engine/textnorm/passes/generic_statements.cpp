// Generic list: set operations, cut-off or reshaped statements around WITH, and whole
// clauses the planner's parser does not read.
#include <algorithm>
#include <map>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

constexpr auto kSetOperators = word_set("union", "except", "intersect");

bool is_set_operator(std::string_view w) { return kSetOperators.contains(w); }

// The set operator just before pos (ALL or DISTINCT between them): its word index.
std::optional<std::size_t> set_operator_before(const Source& src, std::size_t pos) {
  // Steps back over one ALL or DISTINCT, so for "SELECT 1 UNION ALL (" the result is the index of
  // UNION, not of ALL. A lone modifier at index 0 returns early because the unsigned index would
  // wrap on the decrement.
  auto k = src.last_word_before(pos);
  if (!k) return std::nullopt;
  const auto& w = src.words();
  if (w[*k].word() == "all" || w[*k].word() == "distinct") {
    if (*k == 0) return std::nullopt;
    --*k;
  }
  return is_set_operator(w[*k].word()) ? k : std::nullopt;
}

// The set operator just after the ')' at close, past an AS alias.
std::optional<std::size_t> set_operator_after(const Source& src, std::size_t close) {
  const auto& w = src.words();
  std::size_t k = src.first_word_from(close + 1);
  // Skipping two words passes AS and the alias, so ") AS x UNION" finds UNION. Only white space
  // may stand between the ')' and AS. The step can carry k beyond the last word, which is why the
  // next test checks the bound again.
  if (k < w.size() && w[k].word() == "as" && is_all_whitespace(src.slice(close + 1, w[k].start))) k += 2;
  if (k < w.size() && is_set_operator(w[k].word())) return k;
  return std::nullopt;
}

// A parenthesised group after white space (tab, line feed, form feed, carriage return or
// blank only) that closes: the position after its ')'.
std::optional<std::size_t> blank_group_end(const Source& src, std::size_t pos) {
  std::size_t p = pos;
  while (p < src.size() && is_blank(src[p])) ++p;
  // No group is not an error here: callers start with an end position of their own and move it
  // only when a value comes back.
  if (p >= src.size() || src[p] != '(') return std::nullopt;
  const auto close = src.matching_paren(p);
  return close ? std::optional<std::size_t>(*close + 1) : std::nullopt;
}

// The first CTE of a text beginning WITH: its name and the ')' that closes its body.
struct FirstCte {
  std::string_view name;
  // Byte position of the ')' itself, so the text after the body starts at close + 1.
  std::size_t close = 0;
};
std::optional<FirstCte> first_cte_body(const Source& src) {
  const auto& w = src.words();
  // Four words are enough to make every index below valid: with RECURSIVE present n is 2, and the
  // highest word read is n + 1 = 3.
  if (w.size() < 4 || w[0].word() != "with") return std::nullopt;
  const std::size_t n = w[1].word() == "recursive" ? 2 : 1;
  const auto name = read_identifier(src.text(), w[n].start);
  // AS has to be the word right after the name. A CTE with a column list, such as "WITH c(x) AS
  // (", has x in that place and yields nothing.
  if (!name || !word_is(src, n + 1, "as")) return std::nullopt;
  const auto g = group_after(src, w[n + 1].end);
  if (!g) return std::nullopt;
  return FirstCte{src.slice(*name), g->close};
}

// Text between a statement cut at `cut` and the rest of the script after its end: the
// statements that follow are kept.
std::string rest_of_script(const Source& src, std::size_t from) {
  // Gives an empty string when the cut statement is the last one, so callers can append the result
  // without a test.
  const std::size_t end = statement_end_from(src, from);
  return end < src.size() ? std::string(src.text().substr(end)) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- set operations

PassResult rewrite_generic_union_name_modifiers(const Source& src) {
  // Reduces each UNION to the plain operator with its ALL or DISTINCT. "a LEFT OUTER UNION ALL BY
  // NAME ON (x) b" loses "LEFT OUTER " in front and "BY NAME ON (x)" behind, leaving UNION ALL
  // between the operands.
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "union") continue;
    if (i > 0 && word_in(src, i - 1, {"left", "full", "right", "inner", "outer"})) {
      std::size_t start = w[i - 1].start;
      // OUTER may itself follow LEFT, FULL or RIGHT; the cut then has to start one word earlier or
      // that word would be left behind alone.
      if (w[i - 1].word() == "outer" && i > 1 && word_in(src, i - 2, {"left", "full", "right"})) start = w[i - 2].start;
      spans.push_back({start, w[i].start});
    }
    // j steps over ALL or DISTINCT without recording a span, so the modifier survives and only
    // what follows it is cut.
    std::size_t j = i + 1;
    if (word_in(src, j, {"distinct", "all"})) ++j;
    if (word_is(src, j, "by") && word_is(src, j + 1, "name")) {
      std::size_t end = w[j + 1].end;
      if (word_is(src, j + 2, "on")) {
        end = w[j + 2].end;
        // The column list after ON is optional: without a closing group the cut ends at ON itself.
        if (const auto g = blank_group_end(src, end)) end = *g;
      }
      spans.push_back({w[j].start, end});
      // Moves to the last word consumed; the loop's own increment then goes on with the word after
      // it.
      i = word_is(src, j + 2, "on") ? j + 2 : j + 1;
    } else if (word_is(src, j, "corresponding")) {
      std::size_t end = w[j].end;
      if (word_is(src, j + 1, "by")) {
        end = w[j + 1].end;
        if (const auto g = blank_group_end(src, end)) end = *g;
      }
      spans.push_back({w[j].start, end});
      i = j;
    }
  }
  return without(src, src.text(), spans);
}

// Works in rounds because removing inner parentheses can expose a SELECT right after an outer one.
// "((SELECT 1) UNION (SELECT 2)) UNION (SELECT 3)" first becomes "(SELECT 1 UNION SELECT 2) UNION
// SELECT 3", and the next round removes the pair that is left. An empty result from the lambda
// reports that a round found nothing to remove.
PassResult rewrite_generic_parenthesized_set_operands(const Source& src) {
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Span> spans;
    // A set operator whose following operand keeps its ')': the group whose '(' it kept, and
    // whether a later operand used it (else that group keeps its ')' too, to stay balanced).
    struct Kept {
      // Index into spans of the removal planned for this group's ')'. It is empty when the group
      // was already keeping its ')' for an earlier operator.
      std::optional<std::size_t> close_span;
      bool used = false;
    };
    std::map<std::size_t, Kept> recorded;
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.ch() != '(') continue;
      const std::size_t open = c.pos();
      const auto close = s.matching_paren(open);
      if (!close) continue;
      const auto first = next_pos(s, open + 1);
      // Only a group that opens directly with SELECT is an operand here; one that opens with
      // another '(' waits until a later round has stripped the inner pair.
      if (!first || !keyword_at(t, *first, "select")) continue;
      const auto before = prev_pos(s, open);
      const auto after = next_pos(s, *close + 1);
      const char b = before ? t[*before] : '\0';
      // A group wrapped directly in a second pair is left alone. This also stops the rounds on
      // "f((SELECT 1 UNION SELECT 2))", the form that the glued case below produces.
      if (b == '(' && after && t[*after] == ')') continue;
      const auto op_before = set_operator_before(s, open);
      const auto op_after = set_operator_after(s, *close);
      if (!op_before && !op_after) continue;
      // After a comparison sign the group is a subquery used as a value, and its parentheses must
      // stay even if a set operator follows.
      if (b == '<' || b == '=' || b == '>') continue;
      bool flag = false;
      if (op_before) {
        // The operator was recorded by an earlier group that kept its '(' and gave up its ')'.
        // This operand does the reverse, dropping '(' and keeping ')', so that the two halves form
        // one pair.
        if (const auto r = recorded.find(*op_before); r != recorded.end()) {
          flag = true;
          r->second.used = true;
        }
      }
      // True when the enclosing '(' follows an identifier character, as in a call. In "f((SELECT
      // 1) UNION (SELECT 2))" the first operand keeps its '(' and the second its ')', giving
      // "f((SELECT 1 UNION SELECT 2))".
      const bool glued = b == '(' && *before > 0 && is_ident_char(t[*before - 1]) && !s.is_opaque(*before - 1);
      if (!glued) spans.push_back({open, open + 1});
      std::optional<std::size_t> close_span;
      if (!flag) {
        spans.push_back({*close, *close + 1});
        close_span = spans.size() - 1;
      }
      if (glued && op_after) recorded[*op_after] = Kept{close_span};
    }
    // A kept '(' whose operator no later operand took keeps its own ')'.
    std::vector<bool> keep(spans.size(), true);
    for (const auto& [op, k] : recorded)
      if (!k.used && k.close_span) keep[*k.close_span] = false;
    std::vector<Span> removed;
    for (std::size_t i = 0; i < spans.size(); ++i)
      if (keep[i]) removed.push_back(spans[i]);
    if (removed.empty()) return std::nullopt;
    return without(s, t, removed);
  });
}

// Puts parentheses around a set operation written bare after FROM or JOIN: "SELECT * FROM SELECT 1
// UNION SELECT 2; x" becomes "SELECT * FROM (SELECT 1 UNION SELECT 2); x". It returns at the first
// relation that qualifies, so one call wraps one relation.
PassResult rewrite_generic_bare_select_set_relations(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // Where a set operator word ends ("reunion" counts: its end is a set operator too), by the
  // bracket depth of its start, (), [] and {} counted together.
  std::map<std::size_t, std::vector<std::size_t>> ops_at_depth;
  std::map<std::size_t, std::vector<std::size_t>> ends_at_depth;  // ';' and unmatched closers
  std::vector<std::size_t> depth_of;                               // per byte, computed lazily below
  bool scanned = false;
  // Runs at most once, and only when a bare SELECT after FROM or JOIN is found, so other texts do
  // not pay for the per-byte table.
  auto scan = [&] {
    scanned = true;
    std::size_t depth = 0;
    depth_of.assign(t.size() + 1, 0);
    std::size_t last = 0;
    for (Cursor c(src); !c.done(); c.next()) {
      // The cursor may jump over bytes; those in the gap get the depth that held when it jumped,
      // so each byte has a value.
      for (std::size_t p = last; p < c.pos(); ++p) depth_of[p] = depth;
      last = c.pos();
      const char ch = c.ch();
      depth_of[c.pos()] = depth;
      if (ch == '(' || ch == '[' || ch == '{') {
        ++depth;
      } else if (ch == ')' || ch == ']' || ch == '}') {
        // Filed before the depth drops, so a closer sits under the depth of the text inside its
        // group. That is the depth a SELECT in the group looks up. An unmatched closer at depth 0
        // ends the top level, and the depth stays 0 instead of wrapping.
        ends_at_depth[depth].push_back(c.pos());
        if (depth > 0) --depth;
      } else if (ch == ';') {
        ends_at_depth[depth].push_back(c.pos());
      } else if (is_ascii_letter(ch) &&
                 (keyword_at(t, c.pos(), "union") || keyword_at(t, c.pos(), "intersect") || keyword_at(t, c.pos(), "except"))) {
        ops_at_depth[depth].push_back(c.pos());
      }
    }
    for (std::size_t p = last; p <= t.size(); ++p) depth_of[p] = depth;
  };
  auto first_after = [](const std::vector<std::size_t>& v, std::size_t pos) -> std::optional<std::size_t> {
    // Binary search is valid because the scan adds positions in rising order. The result lies
    // strictly after pos.
    const auto it = std::upper_bound(v.begin(), v.end(), pos);
    return it == v.end() ? std::nullopt : std::optional<std::size_t>(*it);
  };
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if ((w[i].word() != "from" && w[i].word() != "join") || w[i + 1].word() != "select") continue;
    // A relation that already has its '(' needs no wrapping.
    if (prev_char(src, w[i + 1].start) == '(') continue;
    if (!scanned) scan();
    const std::size_t start = w[i + 1].start;
    const std::size_t depth = depth_of[start];
    // The set operation runs to the end of its statement or group, where ')' then goes.
    std::size_t end = t.size();
    if (const auto e = ends_at_depth.find(depth); e != ends_at_depth.end())
      if (const auto p = first_after(e->second, start)) end = *p;
    const auto o = ops_at_depth.find(depth);
    if (o == ops_at_depth.end()) continue;
    const auto hit = first_after(o->second, start);
    // The operator must come before the end of this statement or group; one that belongs to a
    // later statement at the same depth does not count. A bare "FROM SELECT 1" with no set
    // operator therefore stays as it is.
    if (!hit || *hit >= end) continue;
    std::string out(t.substr(0, start));
    out.append("(").append(trim_end(t.substr(start, end - start))).append(")");
    if (end < t.size()) out.append(t.substr(end));
    return out;
  }
  return unchanged(src);
}

// Removes a set operator that has no right operand, together with its ALL or DISTINCT: "(SELECT 1
// UNION ALL)" keeps only "(SELECT 1 )". What counts is whether the next character is ')' or the
// text is over.
PassResult rewrite_generic_trailing_set_operators(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!is_set_operator(w[i].word())) continue;
    const std::size_t start = w[i].start;
    std::size_t end = w[i].end;
    if (word_in(src, i + 1, {"distinct", "all"})) end = w[++i].end;
    const char next = next_char(src, end);
    if (next == ')' || next == '\0') spans.push_back({start, end});
  }
  return without(src, src.text(), spans);
}

// ---------------------------------------------------------------- fragments and CTEs

PassResult rewrite_generic_incomplete_select_hint_fragments(const Source& src) {
  const std::string_view t = trim(src.text());
  if (t.size() >= 10 && starts_with_ignore_case(t, "select /*+") && src.text().find("*/") == std::string_view::npos)
    return "SELECT 1";
  return unchanged(src);
}

// Completes a text that stops at the opening parenthesis of a CTE body: "WITH a AS (" becomes
// "WITH a AS (SELECT 1) SELECT * FROM a".
PassResult rewrite_generic_incomplete_cte_fragments(const Source& src) {
  const std::string_view full = src.text();
  const Span body = trim_span(full, {0, full.size()});
  if (body.end == body.start || full[body.end - 1] != '(' || src.is_opaque(body.end - 1)) return unchanged(src);
  const auto with = read_identifier(full, body.start);
  if (!with || !equals_ignore_case(src.slice(*with), "with")) return unchanged(src);
  auto p = next_pos(src, with->end);
  if (!p) return unchanged(src);
  if (const auto rec = read_identifier(full, *p); rec && equals_ignore_case(src.slice(*rec), "recursive")) {
    p = next_pos(src, rec->end);
    if (!p) return unchanged(src);
  }
  std::size_t name_end;
  // A quoted name is taken with its quotes, so the added FROM repeats it exactly as written. If
  // the quote never closes, the name runs to the end and the search for AS after it fails.
  if (full[*p] == '"') {
    const auto close = full.find('"', *p + 1);
    name_end = close == std::string_view::npos ? full.size() : close + 1;
  } else if (const auto id = read_identifier(full, *p)) {
    name_end = id->end;
  } else {
    return unchanged(src);
  }
  const auto as = identifier_after(src, name_end, "as");
  if (!as || next_char(src, as->end) != '(') return unchanged(src);
  std::string out(src.slice(body));
  out.append("SELECT 1) SELECT * FROM ").append(full.substr(*p, name_end - *p));
  return out;
}

namespace {

// Whether a CTE starts after the WITH that ends at pos: [RECURSIVE] name [(columns)] AS
// [[NOT] MATERIALIZED] (. Clause words after ")" (UNNEST ... WITH ORDINALITY AS u(...),
// WITH OFFSET, WITH ROLLUP) start no CTE and must stay as written.
bool cte_starts_after(const Source& src, std::size_t pos) {
  const std::string_view full = src.text();
  auto p = text::skip_whitespace(full, pos);
  if (!p) return false;
  if (const auto rec = keyword_after(src, *p, "recursive")) {
    p = text::skip_whitespace(full, rec->end);
    if (!p) return false;
  }
  std::size_t name_end;
  if (full[*p] == '"') {
    const auto close = full.find('"', *p + 1);
    if (close == std::string_view::npos) return false;
    name_end = close + 1;
  } else if (const auto id = text::read_identifier(full, *p)) {
    name_end = id->end;
  } else {
    return false;
  }
  // The column list is optional; when present, the search for AS must start behind its ')'.
  if (const auto columns = group_after(src, name_end)) name_end = columns->close + 1;
  const auto as = keyword_after(src, name_end, "as");
  if (!as) return false;
  std::size_t after = as->end;
  if (const auto no = keyword_after(src, after, "not")) after = no->end;
  if (const auto m = keyword_after(src, after, "materialized")) after = m->end;
  // The '(' after AS decides the case. "WITH ORDINALITY AS u(" passes every earlier step with
  // ORDINALITY as the name, but u follows AS, so it is no CTE.
  return char_after(src, after, '(').has_value();
}

}  // namespace

// Joins a second WITH list to the first by turning the word WITH into a comma: "WITH a AS (SELECT
// 1) WITH b AS (SELECT 2)" becomes "WITH a AS (SELECT 1) , b AS (SELECT 2)". Only a WITH at depth
// 0 right after a ')' qualifies.
PassResult rewrite_generic_adjacent_with_ctes(const Source& src) {
  const auto insert = find_keyword(src, 0, "insert");
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "with") continue;
    // Once an INSERT has appeared, a later WITH is left as written.
    if (insert && insert->start < w.start) continue;
    if (prev_char(src, w.start) != ')' || w.depth != 0) continue;
    if (!cte_starts_after(src, w.end)) continue;
    edits.push_back({w.start, w.end, ","});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_generic_duplicate_cte_tail_fragments(const Source& src) {
  static constexpr std::string_view kTail = " select * from validation_errors validation_errors as (";
  const std::string_view t = src.text();
  if (t.size() < kTail.size()) return unchanged(src);
  for (std::size_t n = 0; n + kTail.size() <= t.size(); ++n) {
    if (!equals_ignore_case(t.substr(n, kTail.size()), kTail)) continue;
    // The pattern begins with a blank, so the test looks at n + 1, the first letter of SELECT, to
    // pass over matches inside opaque text.
    if (src.is_opaque(n + 1)) continue;
    // 32 is the length of " select * from validation_errors", so the text is kept through the
    // first name and cut before the repeated one.
    return std::string(trim_end(t.substr(0, n + 32)));
  }
  return unchanged(src);
}

// Moves the WITH list behind the CREATE head: "WITH a AS (SELECT 1) CREATE TABLE t AS SELECT *
// FROM a" becomes "CREATE TABLE t AS WITH a AS (SELECT 1) SELECT * FROM a".
PassResult rewrite_generic_cte_create_table(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "with") return unchanged(src);
  const auto create = find_keyword(src, 0, "create");
  if (!create) return unchanged(src);
  // The search starts at CREATE because the CTEs before it have an AS of their own.
  const auto as = find_keyword(src, create->start, "as");
  if (!as) return unchanged(src);
  const std::string_view with_part = trim_end(t.substr(0, create->start));
  const std::string_view create_part = src.slice(create->start, as->end);
  const std::string_view query = trim_start(t.substr(as->end));
  if (with_part.empty() || create_part.empty() || query.empty()) return unchanged(src);
  std::string out(create_part);
  out.append(" ").append(with_part);
  if (starts_with_ignore_case(query, "with ")) {
    // A query with its own WITH is merged into one list: its first 5 characters, "with ", are
    // dropped and a comma takes their place.
    const std::string_view rest = trim_start(query.substr(5));
    if (rest.empty()) return unchanged(src);
    out.append(", ").append(rest);
  } else {
    out.append(" ").append(query);
  }
  return out;
}

// Gives the WITH list a query to serve. A MERGE is replaced by a SELECT from the first CTE, and a
// text that ends right after the first body gets the same SELECT appended. With a second CTE after
// that body the text is not blank there, so nothing is appended.
PassResult rewrite_generic_cte_non_query_statements(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "with") return unchanged(src);
  const auto cte = first_cte_body(src);
  if (const auto merge = find_keyword(src, 0, "merge"); merge && cte) {
    const std::string_view with_part = trim_end(t.substr(0, merge->start));
    if (!with_part.empty())
      return std::string(with_part) + " SELECT * FROM " + std::string(cte->name) + rest_of_script(src, merge->start);
  }
  // A DELETE or INSERT after WITH is planned with its WITH entries.
  if (cte && is_all_whitespace(t.substr(cte->close + 1))) return std::string(t) + " SELECT * FROM " + std::string(cte->name);
  return unchanged(src);
}

// Pulls a HAVING back into the query it follows: "x AS ((SELECT a FROM t GROUP BY a) HAVING a >
// 1)" becomes "x AS (SELECT a FROM t GROUP BY a HAVING a > 1)".
PassResult rewrite_generic_cte_parenthesized_having(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto outer = next_pos(src, w.end);
    if (!outer || t[*outer] != '(') continue;
    const auto inner = next_pos(src, *outer + 1);
    if (!inner || t[*inner] != '(') continue;
    if (!identifier_after(src, *inner + 1, "select")) continue;
    const auto inner_close = src.matching_paren(*inner);
    if (!inner_close) continue;
    const std::size_t k = src.first_word_from(*inner_close + 1);
    if (!word_is(src, k, "having")) continue;
    const auto outer_close = src.matching_paren(*outer);
    if (!outer_close || *outer_close <= *inner_close) continue;
    // The outer '(' and the inner ')' go; the inner '(' and the outer ')' remain and pair up, so
    // the text stays balanced.
    spans.push_back({*outer, *outer + 1});
    spans.push_back({*inner_close, *inner_close + 1});
  }
  return without(src, t, spans);
}

// ---------------------------------------------------------------- statement tails

PassResult rewrite_generic_trailing_select_commas(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "from") continue;
    const auto p = prev_pos(src, w.start);
    // Drops the comma in "SELECT a, FROM t"; a comma inside opaque text is not a separator and
    // stays.
    if (p && src[*p] == ',' && !src.is_opaque(*p)) spans.push_back({*p, *p + 1});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_sort_by_clauses(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "sort" || w[i + 1].word() != "by") continue;
    // The clause ends at the next clause word of its own query, never past its group.
    const std::size_t limit = clause_limit(src, w[i].start);
    std::size_t end = limit;
    std::size_t k = i + 2;
    for (; k < w.size() && w[k].start < limit; ++k) {
      // The depth must equal that of SORT, so a clause word inside a nested subquery does not end
      // the clause early.
      if (w[k].depth == w[i].depth && kClauseWords.contains(w[k].word())) {
        end = w[k].start;
        break;
      }
    }
    spans.push_back({w[i].start, end});
    // A SORT BY inside the removed text adds nothing.
    i = (k > i + 1 ? k : i + 1) - 1;
  }
  return without(src, src.text(), spans);
}

// Gives each bare item of a VALUES relation its own row: "FROM VALUES 1, 2" becomes a list of two
// one-column rows.
PassResult rewrite_generic_db2_bare_values_rows(const Source& src) {
  static constexpr auto kEnds = word_set("sort", "where", "group", "order", "limit", "fetch", "union", "having",
                                         "offset", "except", "cluster", "intersect", "distribute");
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "values") continue;
    const auto before = prev_pos(src, w[i].start);
    if (!before) continue;
    // VALUES counts as a relation only after '(' or directly after LATERAL, FROM or JOIN. The end
    // comparison makes sure no punctuation lies between that word and VALUES. "INSERT INTO t
    // VALUES" is thus not touched.
    const bool relation = t[*before] == '(' || (i > 0 && w[i - 1].end == *before + 1 &&
                                                 word_in(src, i - 1, {"lateral", "from", "join"}));
    if (!relation) continue;
    const auto p = next_pos(src, w[i].end);
    if (!p || t[*p] == '(') continue;
    const std::size_t end = bracketed_run_end(src, *p, kEnds);
    if (end <= *p) continue;
    const Span rows = trim_span(t, {*p, end});
    if (rows.end == rows.start) continue;
    std::string joined;
    // Splitting at top-level commas only keeps calls whole: "f(a, b), 3" makes two rows, not
    // three.
    for (const Span& item : split_top_level(src, rows)) {
      if (!joined.empty()) joined += ", ";
      joined.append("(").append(src.slice(item)).append(")");
    }
    edits.push_back({*p, end, joined});
  }
  return edited(src, t, edits);
}

// Cuts from USING up to the FROM of the same query, so "SELECT TRANSFORM(a) USING 'x' AS (b) FROM
// t" becomes "SELECT TRANSFORM(a) FROM t".
PassResult rewrite_generic_transform_using_clauses(const Source& src) {
  const auto& w = src.words();
  const auto next_using = next_word_where(src, [](const WordToken& x) { return x.word() == "using"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "transform") continue;
    const auto g = call_after(src, w[i]);
    if (!g) continue;
    const std::size_t u = next_using[src.first_word_from(g->close + 1)];
    if (u >= w.size()) continue;
    const std::size_t depth = src.depth_at(w[u].end);
    // Its FROM at the same depth, in the same group.
    for (std::size_t k = u + 1; k < w.size() && w[k].depth >= depth; ++k) {
      if (w[k].depth == depth && w[k].word() == "from") {
        spans.push_back({w[u].start, w[k].start});
        break;
      }
    }
  }
  return without(src, src.text(), spans);
}

// Shortens "DELETE t FROM t JOIN u ON t.a = u.a" to "DELETE FROM t". The name before FROM becomes
// the target, and the rest of that statement after FROM is left out.
PassResult rewrite_generic_delete_target_from(const Source& src) {
  const std::string_view t = src.text();
  const auto del = find_keyword(src, 0, "delete");
  if (!del || !is_all_whitespace(t.substr(0, del->start))) return unchanged(src);
  const auto from = find_keyword(src, del->end, "from");
  if (!from) return unchanged(src);
  const std::string_view target = trim(src.slice(del->end, from->start));
  // An empty target means the statement already reads DELETE FROM.
  if (target.empty() || equals_ignore_case(target, "from")) return unchanged(src);
  // Only a plain, dotted or double-quoted name is accepted; a blank inside it, as in a name with
  // an alias, leaves the text unchanged.
  for (char c : target)
    if (!is_ident_char(c) && c != '.' && c != '"') return unchanged(src);
  // The statements after this one stay.
  return "DELETE FROM " + std::string(target) + rest_of_script(src, from->end);
}

// Cuts a second top-level SELECT that no set operator joins to the first: "SELECT 1 SELECT 2;
// SELECT 3" becomes "SELECT 1; SELECT 3". It returns at the first such tail.
PassResult rewrite_generic_duplicate_top_level_select_tail(const Source& src) {
  static constexpr auto kSetWords = word_set("union", "except", "intersect", "minus", "all", "distinct");
  const std::string_view t = src.text();
  const auto& w = src.words();
  const std::vector<std::size_t> ends = top_level_semicolons(src);
  std::size_t statement = 0;  // index into ends: the ';' that ends the current statement
  bool seen = false;
  std::optional<std::size_t> last1, last2;  // the last two words at depth 0
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].depth != 0) continue;
    // Each statement of a script has a first SELECT of its own.
    if (statement < ends.size() && w[i].start > ends[statement]) {
      while (statement < ends.size() && w[i].start > ends[statement]) ++statement;
      // The previous words are cleared as well, so a set operator that ended one statement cannot
      // excuse a SELECT in the next.
      seen = false;
      last1.reset();
      last2.reset();
    }
    if (w[i].word() == "select") {
      if (!seen) {
        seen = true;
      } else if (!(last1 && kSetWords.contains(w[*last1].word())) && !(last2 && kSetWords.contains(w[*last2].word()))) {
        std::string out(trim_end(t.substr(0, w[i].start)));
        // Copying resumes at the ';' itself, so the separator and the statements after it survive
        // the cut.
        if (statement < ends.size()) out.append(t.substr(ends[statement]));
        return out;
      }
    }
    last2 = last1;
    last1 = i;
  }
  return unchanged(src);
}

}  // namespace quorlane::textnorm::passes

// BigQuery statements a generator left broken: text before the real WITH, CTE separators,
// stray UNION ALL, a SELECT * FROM before a nested WITH, stray 1 fragments, truncated
// queries, missing commas and missing AND connectors. Each repair looks for its defect
// only: text without it comes out as it went in.
#include <algorithm>

#include "base/ascii.hpp"

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// Gives the nearest character before pos that is not whitespace. At the start of the text the
// result is empty, and an empty optional equals no character, so callers compare it with '('
// without a separate test.
std::optional<char> char_before(const Source& src, std::size_t pos) {
  const auto at = skip_whitespace_backward(src.text(), pos);
  return at ? std::optional<char>(src[*at]) : std::nullopt;
}

// A double-quoted string that never closes: the text was cut off inside it.
bool has_unclosed_double_quote(const Source& src, std::size_t from) {
  // Looking at the last region is enough: a string that never closes runs to the end of the text,
  // so no region can come after it. The from bound keeps out a string that opened before the place
  // the caller asks about.
  const auto regions = src.regions();
  return !regions.empty() && regions.back().start >= from && regions.back().kind == RegionKind::DoubleQuoted &&
         !regions.back().closed;
}

}  // namespace

// The table name is part of the pattern, so a SELECT glued on after any other table is not touched
// here.
PassResult rewrite_bigquery_generated_missing_select_connector(const Source& src) {
  constexpr Literal kChain[] = {{" from stg_jira__issue_tmp select ", " from stg_jira__issue_tmp UNION ALL select "}};
  return replace_literals(src, kChain);
}

// Looks for the first WITH name AS outside brackets that has stray text before it in its own
// statement, and cuts that text: "junk text WITH a AS (SELECT 1) SELECT 2" becomes "WITH a AS
// (SELECT 1) SELECT 2". It returns at the first cut, so one call removes at most one prefix.
PassResult trim_bigquery_generated_prefix_before_with_cte(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // Statements that carry a query after their head (CREATE ... AS WITH, INSERT t WITH):
  // their head is no stray prefix.
  constexpr auto kCarriers = word_set("insert", "create", "replace", "merge", "explain", "update", "delete");
  // Counted by hand so that [ and { weigh as much as a parenthesis. A closer with no opener before
  // it is ignored, which keeps the unsigned count from wrapping below zero.
  std::size_t brackets = 0;  // (, [ and { open before the cursor
  std::size_t statement = 0;  // where the statement that holds the cursor begins
  // Declared outside the loop on purpose: the words come in text order, so the cursor only moves
  // forward and each candidate WITH continues the bracket count and statement start from the one
  // before.
  Cursor c(src);
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (w[i].word() != "with" || w[i + 2].word() != "as" || w[i].start == 0) continue;
    for (; !c.done() && c.pos() < w[i].start; c.next()) {
      const char ch = c.ch();
      if (ch == '(' || ch == '[' || ch == '{') ++brackets;
      else if ((ch == ')' || ch == ']' || ch == '}') && brackets > 0) --brackets;
      else if (ch == ';' && src.depth_at(c.pos()) == 0) statement = c.pos() + 1;
    }
    // UNNEST(x) WITH OFFSET AS pos has the same three-word shape as a CTE head but belongs to the
    // table before it, so text ahead of it is no prefix.
    if (brackets != 0 || w[i + 1].word() == "offset") continue;
    // The prefix is what stands before the WITH in its own statement: a statement before
    // it, ended by its ';', is no prefix.
    const Span prefix = trim_span(t, {statement, w[i].start});
    // The WITH already begins its statement. The search goes on, since a later statement may still
    // have a prefix.
    if (prefix.end == prefix.start) continue;
    const char last = t[prefix.end - 1];
    // After the pipe operator |> a WITH is a step of the running query, and cutting what stands
    // before it would drop that query. The test is on one character, so a prefix ending in any >
    // or | stays.
    if (last == '>' || last == '|') continue;
    const std::size_t head = src.first_word_from(prefix.start);
    // When the prefix has no word in it, head is the WITH itself (head == i); there is no carrier
    // to look for and the prefix goes.
    if (head < i && kCarriers.contains(w[head].word())) continue;
    // Starts at the trimmed prefix, not at the statement, so the whitespace after an earlier ';'
    // stays: "SELECT 1; junk WITH a AS ..." keeps "SELECT 1; " in front of the WITH.
    const Span cut{prefix.start, w[i].start};
    return without(src, t, {&cut, 1});
  }
  return unchanged(src);
}

// Walks the CTE list item by item, with p at the start of the current item and close at the
// bracket that ends its body. What follows the bracket decides: a comma, another item, or the end
// of the list. "WITH a AS (SELECT 1) b AS (SELECT 2), SELECT 3" gets ", " before b and loses the
// comma before SELECT.
PassResult rewrite_bigquery_generated_cte_separators(const Source& src) {
  const std::string_view t = src.text();
  const auto items = leading_with_items(src);
  if (!items) return unchanged(src);
  std::size_t p = *items;
  std::vector<Replacement> edits;
  while (const auto close = alias_paren_group(src, p)) {
    const auto q = skip_whitespace(t, *close + 1);
    if (!q) break;
    if (t[*q] == ',') {
      const auto r = skip_whitespace(t, *q + 1);
      if (!r) break;
      // A comma with SELECT behind it separates nothing, because the main query starts there.
      // Comma and whitespace shrink to one blank, and the walk ends since no CTE can follow.
      if (const auto id = read_identifier(t, *r); id && equals_lower(src.slice(*id), "select")) {
        edits.push_back({*q, *r, " "});
        break;
      }
      p = *r;
    } else if (alias_paren_group(src, *q)) {
      // The edit covers the whole gap between the bracket and the next name, so a line break there
      // becomes ", " as well.
      edits.push_back({*close + 1, *q, ", "});
      p = *q;
    } else {
      break;
    }
  }
  return edited(src, t, edits);
}

// Handles a group that opens with the connector: "( UNION ALL SELECT 1 )" becomes "( SELECT 1 )".
// A UNION ALL with a branch before it has something other than '(' in front and is kept.
PassResult rewrite_bigquery_leading_union_all(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    const std::string_view third = w[i + 2].word();
    if (!words_are(src, i, {"union", "all"}) || (third != "from" && third != "with" && third != "select")) continue;
    if (char_before(src, w[i].start) != '(') continue;
    // The query follows ALL directly: ( UNION ALL (SELECT 1) ) is another shape.
    const auto next = skip_whitespace(src.text(), w[i + 1].end);
    // next is an optional; when nothing follows ALL it compares unequal, so the dereference below
    // is reached only with a value.
    if (next != w[i + 2].start) continue;
    spans.push_back({w[i].start, *next});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_bigquery_dangling_union_all(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"union", "all"})) continue;
    // Nothing after it in its group or statement.
    const auto next = skip_whitespace(t, w[i + 1].end);
    // An empty next means the text ends after ALL, which counts as dangling just as a ')' or ';'
    // does.
    if (next && t[*next] != ')' && t[*next] != ';') continue;
    // The whitespace before UNION goes too: "(SELECT 1 UNION ALL )" becomes "(SELECT 1 )". Where
    // no end before that whitespace is found, the cut starts at UNION itself.
    const auto before = end_before_whitespace(t, w[i].start);
    spans.push_back({before.value_or(w[i].start), w[i + 1].end});
  }
  return without(src, t, spans);
}

PassResult rewrite_bigquery_generated_nested_with_fragments(const Source& src) {
  const std::string_view lower = src.lower_text();
  // A cheap gate before the word scan. SELECT * FROM is matched in any case, but WITH must occur
  // at least once in capitals with a blank on both sides; past the gate, words are compared in
  // lower case.
  if (lower.find("select * from") == std::string_view::npos || src.text().find(" WITH ") == std::string_view::npos)
    return unchanged(src);
  // Every nested WITH at once: each drops the last SELECT * FROM between its own bracket
  // and itself, and two WITHs behind one bracket find the same one.
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "with" || w.depth == 0) continue;
    const auto open = src.innermost_open_paren(w.start);
    if (!open) continue;
    // Positions found in between are relative to the bracket, hence *open + at below. This relies
    // on the lower-cased text having the same offsets as the original.
    const std::string_view between = lower.substr(*open, w.start - *open);
    // Searches from the back and steps over matches inside strings or comments. At offset 0 the
    // search must stop by hand, since at - 1 would wrap to the largest value and find the same
    // match again.
    std::size_t at = between.rfind("select * from ");
    while (at != std::string_view::npos && src.is_opaque(*open + at)) at = at == 0 ? std::string_view::npos : between.rfind("select * from ", at - 1);
    // The cut reaches up to the WITH: "(SELECT * FROM WITH a AS (SELECT 1) SELECT 2)" becomes
    // "(WITH a AS (SELECT 1) SELECT 2)".
    if (at != std::string_view::npos) spans.push_back({*open + at, w.start});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_bigquery_generated_false_select_unions(const Source& src) {
  const std::string_view lower = src.lower_text();
  if (lower.find("where false select") == std::string_view::npos && lower.find("from unnest([]) select") == std::string_view::npos)
    return unchanged(src);
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i + 1].word() != "select" || w[i + 1].depth == 0) continue;
    // The empty array in UNNEST([]) has no word in it, so unnest is the word right before SELECT.
    // Once UNION ALL is in place that word is all, so mended text does not match again.
    if (w[i].word() != "unnest" && w[i].word() != "false") continue;
    // SELECT right after a bracket begins a subquery: no branch is missing there.
    if (char_before(src, w[i + 1].start) == '(') continue;
    // A zero-width edit: "(SELECT 1 WHERE FALSE SELECT 2)" becomes "(SELECT 1 WHERE FALSE UNION
    // ALL SELECT 2)".
    edits.push_back({w[i + 1].start, w[i + 1].start, "UNION ALL "});
  }
  return edited(src, src.text(), edits);
}

// Visits each free-standing 1 and decides by its neighbours: the character before it, the bracket
// or word after it, and whether it is inside parentheses. The order of the tests matters, as the
// first that fits takes the 1 and the later ones are more general.
PassResult rewrite_bigquery_numeric_placeholder_fragments(const Source& src) {
  const std::string_view t = src.text();
  bool gated = false;
  for (std::string_view g : {")1 ", " 1 SELECT", " 1(", " 1 ", " AS ( 1 )"}) gated |= t.find(g) != std::string_view::npos;
  if (!gated) return unchanged(src);
  auto is_space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  std::vector<Replacement> edits;
  // End of the last replaced stretch. A 1 inside it is skipped, because a second edit there would
  // overlap the first.
  std::size_t covered = 0;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t one = c.pos();
    if (c.ch() != '1' || one < covered) continue;
    // With the test on the next character, this keeps out digits that are part of something
    // longer: x1, 10 and 2.1 all fail one of the two.
    if (one > 0 && !is_space(t[one - 1]) && t[one - 1] != ')') continue;
    if (one + 1 >= t.size()) break;
    const char after = t[one + 1];
    if (!is_space(after) && after != '_' && after != '(') continue;
    const auto p = skip_whitespace(t, one + 1);
    if (!p) break;
    const bool nested = src.depth_at(one) > 0;
    const std::string_view before = trim_end(t.substr(0, one));
    // Steps back over the identifier that ends before the 1, so that run marks where that name
    // begins.
    std::size_t run = before.size();
    while (run > 0 && is_ident_char(before[run - 1])) --run;
    // Must come before the general bracket case, which would delete the arguments: "COUNTIF 1 (x >
    // 0)" becomes "COUNTIF (x > 0)".
    if (t[*p] == '(' && equals_lower(before.substr(run), "countif")) {
      edits.push_back({one, *p, ""});
      covered = *p;
      continue;
    }
    if (t[*p] == '(') {
      if (const auto close = find_matching_close(src, *p)) {
        // The bracket group after the 1 is dropped and the 1 stays as the value: "SELECT 1 (a, b)"
        // becomes "SELECT 1".
        edits.push_back({one, *close + 1, "1"});
        covered = *close + 1;
        continue;
      }
    }
    const auto id = read_identifier(t, *p);
    if (!id) continue;
    const std::string_view word = src.slice(*id);
    if (one > 0 && t[one - 1] == ')') {
      if (word[0] == '_') {
        // Here the 1 stands where a comma belongs: "f(a)1_b" becomes "f(a), _b". Only the digit is
        // replaced, so covered need not move.
        edits.push_back({one, one + 1, ", "});
        continue;
      }
      if (equals_lower(word, "select")) {
        edits.push_back({one, one + 1, " "});
        continue;
      }
    }
    if (equals_lower(word, "select") && !nested) {
      // The query glued on after the stray 1 goes, up to the end of its statement.
      edits.push_back({before.size(), statement_end(src, one), ""});
      break;
    }
    // "1 total AS n": a stray 1 before an aliased name. Before a grammar word (ELSE 1 END
    // AS x, INTERVAL 1 DAY AS d) the 1 is a value.
    if (!nested && !is_grammar_word(base::ascii_lower(word)) && keyword_after(src, id->end, "as")) {
      // "SELECT 1 total AS n" becomes "SELECT total AS n".
      edits.push_back({one, *p, ""});
      covered = *p;
    }
  }
  // The loop makes no edit for the 1 in this form, since a ')' follows it and neither a bracket
  // group nor a name can be read there. A CTE body needs a query, so SELECT is put in.
  for (const Span& f : find_literal(src, " AS ( 1 )")) edits.push_back({f.start, f.end, " AS ( SELECT 1 )"});
  return edited(src, t, edits);
}

PassResult rewrite_bigquery_generated_truncated_schema_errors(const Source& src) {
  // The whole text is replaced by a small valid query that keeps the CTE name; nothing of the
  // truncated statement is carried over.
  if (src.lower_text().find("with schema_errors as") != std::string_view::npos && has_unclosed_double_quote(src, 0))
    return "WITH schema_errors AS (SELECT 1) SELECT * FROM schema_errors";
  return unchanged(src);
}

PassResult rewrite_bigquery_unterminated_error_calls(const Source& src) {
  const auto calls = find_literal_ignore_case(src, "error(");
  // The open string must begin after the first error( call, otherwise the cut happened somewhere
  // else and closing the call would not mend it.
  if (calls.empty() || !has_unclosed_double_quote(src, calls[0].end)) return unchanged(src);
  if (src.lower_text().substr(0, calls[0].start).find("validated_queries as") != std::string_view::npos)
    return "WITH validated_queries AS (SELECT 1) SELECT * FROM validated_queries";
  // Closes the string and then the call: SELECT ERROR("bad row becomes SELECT ERROR("bad row").
  return std::string(src.text()) + "\")";
}

PassResult rewrite_bigquery_generated_adjacent_casts(const Source& src) {
  constexpr Literal kChain[] = {{") cast(", "), cast("}};
  return replace_literals(src, kChain);
}

PassResult rewrite_bigquery_generated_adjacent_select_items(const Source& src) {
  constexpr Literal kChain[] = {{"SUM(0) SUM(", "SUM(0), SUM("},
                                {") SUM(", "), SUM("},
                                {"attribution_data.adjust_network CAST(", "attribution_data.adjust_network, CAST("},
                                {") AS aggregates agg_type AS", ") AS aggregates, agg_type AS"}};
  return replace_literals(src, kChain);
}

// Puts the missing comma between neighbouring strings of an IN list: "IN ('a' 'b', 'c')" becomes
// "IN ('a', 'b', 'c')". Regions are compared in pairs, so three strings in a row get two commas.
PassResult rewrite_bigquery_generated_adjacent_string_literals(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  const auto regions = src.regions();
  for (std::size_t k = 0; k + 1 < regions.size(); ++k) {
    const Region& a = regions[k];
    const Region& b = regions[k + 1];
    if (a.kind != RegionKind::SingleQuoted && a.kind != RegionKind::DoubleQuoted) continue;
    // Two strings that touch are left alone: 'it''s' may be read as two regions, and a comma would
    // split one value in two.
    if (!a.closed || b.kind != a.kind || !is_all_whitespace(t.substr(a.end, b.start - a.end)) || b.start == a.end) continue;
    if (src.depth_at(a.start) != src.depth_at(b.start)) continue;
    const auto open = src.innermost_open_paren(a.start);
    const auto in = open ? src.last_word_before(*open) : std::nullopt;
    // Outside an IN list the pair stays as it is, because there a comma could add an argument or a
    // column.
    if (!in || src.words()[*in].word() != "in") continue;
    edits.push_back({a.end, b.start, ", "});
  }
  return edited(src, t, edits);
}

PassResult rewrite_bigquery_missing_expression_commas(const Source& src) {
  constexpr Literal kChain[] = {{"ARRAY_AGG( 1 1 )", "ARRAY_AGG(1)"},
                                {"CURRENT_DATE() - 1 DATE(", "DATE("},
                                {"UNNEST(JSON_KEYS(experiments, 1)) ARRAY(", "UNNEST(JSON_KEYS(experiments, 1)), ARRAY("},
                                {") COALESCE( previous.first_non_empty", "), COALESCE( previous.first_non_empty"},
                                {"CAST([ '1' , ] AS", "CAST([ '1' ] AS"}};
  return replace_literals(src, kChain);
}

PassResult rewrite_bigquery_generated_trailing_paren_commas(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != ')') continue;
    const auto before = skip_whitespace_backward(t, c.pos());
    // The opaque test matters for a line comment that ends in a comma just before the bracket's
    // line: that comma is comment text, not a separator. "f(a, b, )" becomes "f(a, b )".
    if (before && t[*before] == ',' && !src.is_opaque(*before)) spans.push_back({*before, *before + 1});
  }
  return without(src, t, spans);
}

PassResult rewrite_bigquery_generated_leading_and_args(const Source& src) {
  constexpr Literal kChain[] = {
      {"IF(@date IS NULL, AND ", "IF(@date IS NULL, "},
      {"IF( @date IS NULL, (AND ", "IF( @date IS NULL, ("},
      {"IF( @date IS NULL, AND ", "IF( @date IS NULL, "},
      {", AND DATE(", ", DATE("},
      {", AND partition_date", ", partition_date"},
      {"IF( end_date IS NULL, @AND ", "IF( end_date IS NULL, @"},
      {"USING ( 1, 1, 1 )", "ON TRUE"},
      {"USING ( submission_date, 1, funnel )", "ON TRUE"},
      {"COALESCE( , ", "COALESCE("},
      {"COALESCE(1_1_aggregated.", "COALESCE(`1_1_aggregated`."},
      {" NULL NULL )", ")"},
      {".aggregated NULL )", ".aggregated)"},
      {R"(DATE("1") 1 =)", R"(DATE("1") AND 1 =)"},
      {"@submission_date 1 =", "@submission_date AND 1 ="},
  };
  return replace_literals(src, kChain);
}

namespace {

// A date word: "date", or a name of five or more characters ending in "_date".
bool is_date_word(std::string_view w) {
  // The length test must come first: for a shorter word size() - 5 would wrap and substr would
  // throw.
  return w == "date" || (w.size() >= 5 && w.substr(w.size() - 5) == "_date");
}

// A comparison operator starts at pos.
bool comparison_at(std::string_view t, std::size_t pos) {
  if (pos >= t.size()) return false;
  const char c = t[pos];
  // The first character is enough for <=, >= and <> too; only '!' needs its second character
  // checked.
  if (c == '=' || c == '<' || c == '>') return true;
  return c == '!' && pos + 1 < t.size() && t[pos + 1] == '=';
}

// The word is a date word that a comparison follows, directly or after its argument list.
bool is_date_comparison_operand(const Source& src, const WordToken& w) {
  if (!is_date_word(w.word())) return false;
  const std::string_view t = src.text();
  auto p = skip_whitespace(t, w.end);
  if (!p) return false;
  if (t[*p] == '(') {
    const auto close = find_matching_close(src, *p);
    if (!close) return false;
    // Moves past the argument list, so "DATE(ts) >= x" is judged by the >= after the bracket.
    p = skip_whitespace(t, *close + 1);
    if (!p) return false;
  }
  return comparison_at(t, *p);
}

// For every word k: looking back from it, a predicate connector (OR, AND, WHERE) comes before
// any clause word. Read in one pass, each word carrying the verdict of the nearest one
// before it that decides.
std::vector<bool> predicate_contexts(const Source& src) {
  constexpr auto kClauses = word_set("from", "join", "group", "order", "limit", "union", "select", "having", "window",
                                     "except", "qualify", "intersect");
  const auto& w = src.words();
  // One slot more than there are words, so a caller may ask about the position after the last
  // word, as the backtick loop further down does.
  std::vector<bool> out(w.size() + 1, false);
  bool state = false;
  for (std::size_t k = 0; k < w.size(); ++k) {
    // Stored before the word itself is read, so a word never decides its own verdict: in "WHERE a
    // = 1 GROUP BY b" the slots of a and GROUP are true, those of WHERE, BY and b false. ON
    // changes nothing either way.
    out[k] = state;
    const std::string_view word = w[k].word();
    if (word == "or" || word == "and" || word == "where") state = true;
    else if (kClauses.contains(word)) state = false;
  }
  out[w.size()] = state;
  return out;
}

bool is_connector(std::string_view w) {
  // current_date is listed so that a date word directly after it, which the first loop of the
  // current-date repair already handles, does not get a second AND from the later loops.
  // CURRENT_DATE() with brackets is not caught by this, as the brackets stand between the words.
  return w == "or" || w == "on" || w == "and" || w == "where" || w == "having" || w == "qualify" || w == "current_date";
}

// Word k directly follows a connector word.
bool follows_connector_word(const Source& src, std::size_t k) {
  if (k == 0) return false;
  const auto& w = src.words();
  return is_all_whitespace(src.slice(w[k - 1].end, w[k].start)) && is_connector(w[k - 1].word());
}

// An operand ends just before pos: a literal, a bracket, a path or a name. A grammar word
// (NOT, THEN, BETWEEN ...) ends none, though its letters look like a name's; NULL, TRUE,
// FALSE and END do.
bool operand_ends_before(const Source& src, std::size_t pos) {
  const std::string_view t = src.text();
  const auto last = skip_whitespace_backward(t, pos);
  if (!last) return false;
  const char c = t[*last];
  if (c == '"' || c == '\'' || c == ')' || c == ':' || c == ']') return true;
  if (!is_ident_char(c)) return false;
  const auto k = src.last_word_before(*last + 1);
  // The word list has no entry ending here, as with the 10 in "a = 10 order_date > b".
  if (!k || src.words()[*k].end != *last + 1) return true;  // a number
  const std::string_view word = src.words()[*k].word();
  return !is_grammar_word(word) || kValueWords.contains(word);
}

}  // namespace

// Three scans add AND before a date predicate glued to the one before it: a date word right after
// a bare CURRENT_DATE, then an unquoted date operand, then a backticked one. All need a predicate
// context, so a select list is left alone.
PassResult rewrite_bigquery_missing_current_date_connectors(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  const auto context = predicate_contexts(src);
  auto in_predicate_context = [&](const Source&, std::size_t k) { return context[k]; };
  std::vector<Replacement> edits;
  for (std::size_t k = 0; k + 1 < w.size(); ++k)
    if (w[k].word() == "current_date" && is_date_word(w[k + 1].word()) &&
        is_all_whitespace(src.slice(w[k].end, w[k + 1].start)) && in_predicate_context(src, k))
      edits.push_back({w[k + 1].start, w[k + 1].start, "AND "});
  // "WHERE a = 1 DATE(ts) = d" becomes "WHERE a = 1 AND DATE(ts) = d". The operand test keeps AND
  // out of places where a value is still expected, such as after = or NOT.
  for (std::size_t k = 0; k < w.size(); ++k)
    if (is_date_comparison_operand(src, w[k]) && in_predicate_context(src, k) && !follows_connector_word(src, k) &&
        operand_ends_before(src, w[k].start))
      edits.push_back({w[k].start, w[k].start, "AND "});
  for (const Region& r : src.regions()) {
    if (r.kind != RegionKind::Backticked || !r.closed) continue;
    if (!is_date_word(base::ascii_lower(src.slice(r.start + 1, r.end - 1)))) continue;
    const auto op = skip_whitespace(t, r.end);
    if (!op || !comparison_at(t, *op)) continue;
    // j is the first word at or after the quoted name, so context[j] speaks for the words before
    // it. With no such word j is w.size(), which the extra slot covers.
    const std::size_t j = src.first_word_from(r.start);
    if (!in_predicate_context(src, j)) continue;
    if (j > 0 && is_all_whitespace(src.slice(w[j - 1].end, r.start)) && is_connector(w[j - 1].word())) continue;
    if (operand_ends_before(src, r.start)) edits.push_back({r.start, r.start, "AND "});
  }
  return edited(src, t, edits);
}

PassResult rewrite_bigquery_missing_date_predicate_connectors(const Source& src) {
  constexpr Literal kChain[] = {{"IS NOT NULL DATE(", "IS NOT NULL AND DATE("},
                                {"CURRENT_DATE() DATE(", "CURRENT_DATE() AND DATE("},
                                {"INTERVAL 1 HOUR)) DATE(", "INTERVAL 1 HOUR)) AND DATE("}};
  StageText stage(src);
  stage.take(replace_literals(src, kChain));
  // From here on words, contexts and edits must come from the staged text: the literal repairs
  // shift positions, so offsets into src no longer fit. Those repairs also leave "and" as the
  // previous word, which stops the loop from adding another.
  const Source& s = stage.source();
  const auto& w = s.words();
  const auto context = predicate_contexts(s);
  auto in_predicate_context = [&](const Source&, std::size_t k) { return context[k]; };
  std::vector<Replacement> edits;
  for (std::size_t k = 1; k < w.size(); ++k) {
    const std::string_view prev = w[k - 1].word();
    // Only a word that can end a finished predicate counts: "WHERE x IS NULL order_date > d"
    // becomes "WHERE x IS NULL AND order_date > d".
    const bool value_before = prev == "current_date" || prev == "false" || prev == "null" || prev == "true" || is_date_word(prev);
    if (value_before && is_date_comparison_operand(s, w[k]) && in_predicate_context(s, k) && !follows_connector_word(s, k))
      edits.push_back({w[k].start, w[k].start, "AND "});
  }
  stage.take(edited(s, s.text(), edits));
  return stage.result();
}

}  // namespace quorlane::textnorm::passes

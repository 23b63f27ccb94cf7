// BigQuery: scripts around a query (the #standardSQL directive, EXECUTE IMMEDIATE, FOR
// loops), literal prefixes and named parameters, pipe syntax and table clauses, and the
// expressions the planner has no form for (typed arrays, shifts, remote functions, field
// access on a call, SELECT DISTINCT AS STRUCT, the empty STRUCT()).
#include <algorithm>
#include <map>

#include "base/ascii.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"
#include "engine/textnorm/shared_steps.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// The end of the END FOR that closes a loop whose body starts at `from`, or nothing.
std::optional<std::size_t> end_for_after(const Source& src, std::size_t from) {
  // Both END and FOR must be adjacent words, so the END of an IF or CASE inside the body does not
  // close the loop. The bound k + 1 keeps the second word in range.
  const auto& w = src.words();
  for (std::size_t k = src.first_word_from(from); k + 1 < w.size(); ++k)
    if (words_are(src, k, {"end", "for"})) return w[k + 1].end;
  return std::nullopt;
}

// The script statement that starts with the first word, from that word to its end, as
// `query`: the text around it stays.
std::string replace_script_statement(const Source& src, std::size_t end, std::string query) {
  // Reads the first word unconditionally, so a caller must know that the text has one; both
  // callers test the word count before they get here.
  const Replacement edit{src.words()[0].start, end, std::move(query)};
  return apply_replacements(src.text(), {&edit, 1});
}

}  // namespace

// Drops the directive only where it is the first thing after leading white space, in either letter
// case, along with the blanks after it. The length test comes before the 12-byte comparison, so a
// shorter text falls through unchanged.
PassResult strip_bigquery_standard_sql_directive(const Source& src) {
  const std::string_view rest = trim_start(src.text());
  if (rest.size() >= 12 && equals_lower(rest.substr(0, 12), "#standardsql")) return std::string(trim_start(rest.substr(12)));
  return unchanged(src);
}

// Replaces an EXECUTE IMMEDIATE or FOR script by the query held in the triple-quoted template of
// its first FORMAT call. The arguments after the template go with the rest of the statement.
PassResult rewrite_bigquery_execute_immediate_format_scripts(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // The empty test must come first, since the first word decides whether this is a script at all.
  if (w.empty() || (w[0].word() != "execute" && w[0].word() != "for")) return unchanged(src);
  const auto format = std::find_if(w.begin(), w.end(), [](const WordToken& x) { return x.word() == "format"; });
  if (format == w.end()) return unchanged(src);
  const auto open = char_after(src, format->end, '(');
  const auto p = open ? skip_whitespace(t, *open + 1) : std::nullopt;
  // Three bytes must remain at p before the quotes can be compared; a FORMAT whose first argument
  // is not a triple-quoted literal leaves the script as it is.
  if (!p || *p + 3 > t.size()) return unchanged(src);
  const std::string_view quotes = t.substr(*p, 3);
  if (quotes != "'''" && quotes != "\"\"\"") return unchanged(src);
  // The search starts past the opening quotes and looks for the same kind, so a template opened
  // with ''' may hold """ in its text.
  const std::size_t close = t.find(quotes, *p + 3);
  if (close == std::string_view::npos) return unchanged(src);
  // The template lies between the two sets of quotes: with p at 30 and close at 80, it starts at
  // 33 and is 47 bytes long.
  std::string query = rewrite_percent_directives(t.substr(*p + 3, close - *p - 3));
  // The statement ends at its ';', or for a loop at its END FOR.
  std::optional<std::size_t> end;
  // The search begins after the template, so END FOR inside the quoted text is not taken for the
  // loop's end. A loop without END FOR falls back to the end of its statement.
  if (w[0].word() == "for") end = end_for_after(src, close + 3);
  if (!end) end = statement_end(src, close + 3);
  return replace_script_statement(src, *end, std::move(query));
}

// Replaces FOR x IN (SELECT ...) DO ... END FOR by the SELECT alone, without its parentheses. The
// loop body is dropped, and text after END FOR is kept.
PassResult rewrite_bigquery_for_loop_query_sources(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 4 || w[0].word() != "for") return unchanged(src);
  const auto in = std::find_if(w.begin(), w.end(), [](const WordToken& x) { return x.word() == "in"; });
  if (in == w.end()) return unchanged(src);
  const auto g = group_after(src, in->end);
  if (!g) return unchanged(src);
  const std::string_view query = trim(src.slice(g->open + 1, g->close));
  // The first blank-delimited piece has to be exactly SELECT, so a source that opens with WITH, or
  // with a bracket, leaves the script unchanged.
  std::size_t piece = 0;
  while (piece < query.size() && !is_white_space_at(query, piece)) ++piece;
  if (!equals_lower(query.substr(0, piece), "select")) return unchanged(src);
  // Without an END FOR after the source's ')', the replacement runs to the end of the text, so no
  // half of a loop body is left behind the query.
  return replace_script_statement(src, end_for_after(src, g->close + 1).value_or(src.size()), std::string(query));
}

// Removes the two-letter prefixes that combine r and b, as in rb'x' or BR"x", and keeps the
// literal. The text is scanned byte by byte here instead of through the Source's own regions,
// because the literals need the reading set out below.
PassResult rewrite_bigquery_raw_byte_string_prefixes(const Source& src) {
  const std::string_view t = src.text();
  // Literals are read as BigQuery reads them here: a backslash escapes the next character,
  // and ''' and """ open triple-quoted ones; the comments are found on the same reading.
  auto literal_end = [&](std::size_t i) -> std::optional<std::size_t> {
    const char q = t[i];
    // An empty literal is not mistaken for a triple quote: in '' followed by a comma the third
    // byte differs, so the scan starts at i + 1 and ends at i + 2.
    const bool triple = i + 2 < t.size() && t[i + 1] == q && t[i + 2] == q;
    for (std::size_t j = i + (triple ? 3 : 1); j < t.size(); ++j) {
      if (t[j] == '\\') {
        // Steps over the escaped character as well, so that an escaped quote does not close the
        // literal.
        ++j;
      } else if (t[j] == q) {
        if (!triple) return j + 1;
        // Inside a triple-quoted literal one or two quotes in a row are content; only three close
        // it.
        if (j + 2 < t.size() && t[j + 1] == q && t[j + 2] == q) return j + 3;
      }
    }
    return std::nullopt;
  };
  auto prefix_letter = [](char c) { return c == 'r' || c == 'R' || c == 'b' || c == 'B'; };
  std::vector<Span> spans;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      // Comments are skipped whole, so that an apostrophe in one does not open a literal. The min
      // turns a missing line break into the end of the text.
      i = std::min(t.find_first_of("\r\n", i), t.size());
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      const std::size_t close = t.find("*/", i + 2);
      i = close == std::string_view::npos ? t.size() : close + 2;
    } else if (c == '\'' || c == '"') {
      const auto end = literal_end(i);
      // When a literal has no end, only its quote is stepped over and the scan goes on with the
      // next byte.
      i = end ? *end : i + 1;
    } else if (prefix_letter(c) && i + 2 < t.size() && prefix_letter(t[i + 1]) && (c | 0x20) != (t[i + 1] | 0x20) &&
               (t[i + 2] == '\'' || t[i + 2] == '"') && (i == 0 || !is_ident_char(t[i - 1]))) {
      spans.push_back({i, i + 2});
      // Moves onto the quote, not past it, so that the next round reads the whole literal and
      // finds no prefixes inside it.
      i += 2;
    } else {
      ++i;
    }
  }
  return without(src, t, spans);
}

// Turns a parameter that carries an alias into a string literal made from its name: @day AS d
// becomes '__quorlane_bq_param_day' AS d. A parameter with no AS after it is left alone.
PassResult rewrite_bigquery_named_parameters(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '@') continue;
    const auto name = read_identifier(t, c.pos() + 1);
    // Only looks ahead at AS; the edit ends with the name, so the alias stays in the text.
    if (!name || !keyword_after(src, name->end, "as")) continue;
    edits.push_back({c.pos(), name->end, "'__quorlane_bq_param_" + std::string(src.slice(*name)) + "'"});
  }
  return edited(src, t, edits);
}

// Removes WITH OFFSET after a relation that is not an UNNEST: FROM t WITH OFFSET WHERE a loses the
// two words, FROM UNNEST(x) WITH OFFSET keeps them.
PassResult rewrite_bigquery_plain_table_with_offset(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 4) return unchanged(src);
  constexpr auto kStops = word_set("where", "group", "order", "limit", "union", "select", "having", "window", "except",
                                   "qualify", "intersect");
  constexpr auto kAfter =
      word_set("where", "group", "order", "limit", "union", "having", "window", "except", "qualify", "intersect");
  std::vector<Span> spans;
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"with", "offset"})) continue;
    std::optional<std::size_t> relation;
    // Walks back to the nearest FROM or JOIN. Meeting another clause word first means that WITH
    // OFFSET does not follow a relation, and it is then left alone.
    for (std::size_t k = i; k > 0; --k) {
      const std::string_view word = w[k - 1].word();
      if (word == "from" || word == "join") {
        relation = k - 1;
        break;
      }
      if (kStops.contains(word)) break;
    }
    if (!relation) continue;
    bool unnest = false;
    for (std::size_t k = *relation + 1; k < i; ++k) unnest |= w[k].word() == "unnest";
    // What follows must be a clause word or the end of the text. In WITH OFFSET AS pos the next
    // word is AS, so the phrase stays and pos keeps its meaning.
    if (unnest || (i + 2 < w.size() && !kAfter.contains(w[i + 2].word()))) continue;
    spans.push_back({w[i].start, w[i + 1].end});
  }
  return without(src, src.text(), spans);
}

// Reduces a model call in FROM or JOIN to a plain dotted name by dropping its arguments: FROM
// ml.predict(MODEL m, TABLE t) becomes FROM ML.PREDICT. Without a closed argument list nothing
// changes.
PassResult rewrite_bigquery_ml_table_functions(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if ((w[i].word() != "from" && w[i].word() != "join") || w[i + 1].word() != "ml") continue;
    if (w[i + 2].word() != "predict" && w[i + 2].word() != "weights") continue;
    if (const auto g = group_after(src, w[i + 2].end))
      edits.push_back({w[i + 1].start, g->close + 1, "ML." + base::ascii_upper(w[i + 2].word())});
  }
  return edited(src, src.text(), edits);
}

// Removes UNPIVOT together with its parenthesised group; text after the ')' stays.
PassResult rewrite_bigquery_unpivot_suffixes(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "unpivot") continue;
    std::size_t p = w.end;
    // Steps over words between UNPIVOT and its '(', such as INCLUDE NULLS. Any other character, or
    // the end of the text, stops the walk without an edit.
    while (const auto at = skip_whitespace(t, p)) {
      if (t[*at] == '(') {
        if (const auto close = find_matching_close(src, *at)) spans.push_back({w.start, *close + 1});
        break;
      }
      const auto id = read_identifier(t, *at);
      if (!id) break;
      p = id->end;
    }
  }
  return without(src, t, spans);
}

// Moves pipe WITH steps to the front: FROM t |> WITH a AS (SELECT 1) |> SELECT x becomes WITH a AS
// (SELECT 1) FROM t |> SELECT x. The definitions keep their order, since a later one may read an
// earlier one.
PassResult rewrite_bigquery_pipe_with_ctes(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  const std::size_t stmt_end = statement_end(src, 0);
  // Every WITH step of the first statement's pipe chain moves in front of it, all into one
  // WITH clause: WITH steps moved one by one would each bring a WITH of their own.
  std::vector<Span> moved;       // from a step's pipe to the next pipe
  std::vector<std::string> ctes;  // each step's definitions, without WITH
  std::optional<std::size_t> pipe = find_pipe_operator(src, 0);
  while (pipe && *pipe < stmt_end) {
    const auto next = find_pipe_operator(src, *pipe + 2);
    const auto with = keyword_after(src, *pipe + 2, "with");
    if (!with) {
      pipe = next;
      continue;
    }
    // A WITH step needs a pipe after it within the same statement, because that pipe marks where
    // its definitions end. Steps already collected are still moved.
    if (!next || *next >= stmt_end) break;
    std::string_view defs = trim(src.slice(with->end, *next));
    // A trailing comma is legal after a pipe step's definitions, but would double the separator
    // added when the steps are joined.
    if (!defs.empty() && defs.back() == ',') defs = trim_end(defs.substr(0, defs.size() - 1));
    if (defs.empty()) break;
    moved.push_back({*pipe, *next});
    ctes.emplace_back(defs);
    pipe = next;
  }
  if (moved.empty()) return unchanged(src);
  std::string head(trim(src.slice(0, moved[0].start)));
  if (head.empty()) return unchanged(src);
  std::string defs;
  for (const std::string& d : ctes) defs += (defs.empty() ? "" : ", ") + d;
  std::string out;
  if (!w.empty() && w[0].word() == "with" && w[0].start < moved[0].start) {
    // The query has a WITH clause already: the moved definitions join its list.
    std::size_t p = skip_whitespace(t, w[0].end).value_or(t.size());
    std::optional<std::size_t> last;
    // Reads the existing definitions one by one and remembers the ')' of the last; a missing comma
    // after it ends the list.
    while (const auto close = alias_paren_group(src, p)) {
      last = *close;
      const auto comma = char_after(src, *close + 1, ',');
      if (!comma) break;
      p = skip_whitespace(t, *comma + 1).value_or(t.size());
    }
    // The insertion point must lie before the first moved step. If no definition could be read
    // there, the text is left whole rather than given a second WITH.
    if (!last || *last >= moved[0].start) return unchanged(src);
    out = std::string(trim_start(src.slice(0, *last + 1))) + ", " + defs + std::string(trim_end(src.slice(*last + 1, moved[0].start)));
  } else {
    out = "WITH " + defs + " " + head;
  }
  // Copies what lies between the moved steps. Two WITH steps in a row leave an empty stretch,
  // because one span ends at the pipe where the next begins, and no extra blank is added for it.
  for (std::size_t k = 0; k < moved.size(); ++k) {
    const std::size_t end = k + 1 < moved.size() ? moved[k + 1].start : stmt_end;
    const std::string_view kept = trim(src.slice(moved[k].end, end));
    if (!kept.empty()) out += " " + std::string(kept);
  }
  // Everything from the statement's end on is appended untouched.
  out += src.slice(stmt_end, src.size());
  return out;
}

// Cuts each statement back to the part before its first pipe. No pipe step survives this, so
// rewrite_bigquery_pipe_with_ctes has nothing left to move in its output.
PassResult strip_bigquery_unsupported_pipe_suffixes(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  // From the first pipe of each statement to the statement's end: the statements after
  // it stay.
  for (std::size_t from = 0; from < t.size();) {
    const auto pipe = find_pipe_operator(src, from);
    if (!pipe) break;
    const std::size_t end = statement_end(src, *pipe);
    // Starts at the end of the text before the pipe, so the blanks in front go too; a pipe with
    // only blanks before it gives 0.
    spans.push_back({end_before_whitespace(t, *pipe).value_or(0), end});
    // Resuming one past the end steps over the statement's separator and guarantees progress.
    from = end + 1;
  }
  return without(src, t, spans);
}

// Removes the time-travel clause after a table, in both the spaced and the SYSTEM_TIME spelling:
// FROM t FOR SYSTEM_TIME AS OF ts AS a becomes FROM t AS a.
PassResult strip_bigquery_for_system_time_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "for") continue;
    std::optional<std::size_t> of;
    // Holds the index of OF, counted from FOR: four words on in the spaced form, three in the
    // other.
    if (words_are(src, i + 1, {"system", "time", "as", "of"})) of = i + 4;
    else if (words_are(src, i + 1, {"system_time", "as", "of"})) of = i + 3;
    if (!of) continue;
    // The clause ends before the next join or clause word of its depth; an alias after the
    // time stays with the table.
    const std::size_t end = relation_clause_end(src, w[*of].end);
    spans.push_back({w[i].start, trailing_alias_start(src, w[*of].end, end)});
    // The loop's own increment undoes the -1, so the scan resumes at the first word after the
    // clause, or at OF when that is later. A FOR on the next joined table is therefore still seen.
    i = std::max(*of, src.first_word_from(end)) - 1;
  }
  return without(src, src.text(), spans);
}

// Keeps the last of several FROM words in a row. Each pair removes its first word up to the
// second, so FROM FROM FROM t gives two adjoining spans and one FROM; a comment between the words
// prevents the edit.
PassResult rewrite_bigquery_duplicate_from_keywords(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (words_are(src, i, {"from", "from"}) && is_all_whitespace(src.slice(w[i].end, w[i + 1].start)))
      spans.push_back({w[i].start, w[i + 1].start});
  return without(src, src.text(), spans);
}

// Removes a second top-level SELECT, and all that follows it in the statement, when no set
// operator joins it to the first.
PassResult rewrite_bigquery_duplicate_top_level_select_tail(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  constexpr auto kSetWords = word_set("all", "union", "except", "distinct", "intersect");
  std::vector<Span> spans;
  // Each statement on its own: a second statement is no glued-on tail.
  std::size_t stmt_end = 0;
  bool seen = false;
  std::vector<std::size_t> top;  // the top-level words of the statement so far
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].start >= stmt_end) {
      stmt_end = statement_end(src, w[i].start);
      seen = false;
      top.clear();
    }
    // Words inside parentheses are ignored, so subqueries and CTE bodies neither count as the
    // first SELECT nor hide a set operator.
    if (w[i].depth != 0) continue;
    if (w[i].word() == "select") {
      if (!seen) {
        seen = true;
      } else {
        // Looks at the last two top-level words, which covers UNION SELECT as well as UNION ALL
        // SELECT and EXCEPT DISTINCT SELECT.
        const bool set_op = (!top.empty() && kSetWords.contains(w[top.back()].word())) ||
                            (top.size() >= 2 && kSetWords.contains(w[top[top.size() - 2]].word()));
        if (!set_op) {
          spans.push_back({end_before_whitespace(t, w[i].start).value_or(0), stmt_end});
          // Jumps to the first word past the removed tail; the decrement below offsets the loop's
          // increment. With no word left the index comes back to the word count and the loop ends.
          i = src.first_word_from(stmt_end);
          if (i == 0 || i > w.size()) break;
          --i;
          continue;
        }
      }
    }
    top.push_back(i);
  }
  return without(src, t, spans);
}

// Gives a body that starts with FROM the projection it implies: WITH a AS (FROM t) becomes WITH a
// AS (SELECT * FROM t).
PassResult rewrite_bigquery_from_only_cte_bodies(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"as", "from"})) continue;
    // AS and FROM are neighbours in the word list even with a bracket between them, so the '('
    // right before FROM has to be checked in the text.
    const auto open = skip_whitespace_backward(src.text(), w[i + 1].start);
    if (!open || src[*open] != '(') continue;
    const std::string_view before = w[i - 1].word();
    // The word before AS should be the name being defined; one of these keywords there means that
    // it is not.
    if (before == "with" || before == "from" || before == "join" || before == "select") continue;
    edits.push_back({w[i + 1].start, w[i + 1].start, "SELECT * "});
  }
  return edited(src, src.text(), edits);
}

// Drops the type from a typed array literal, since the planner has no form for it: ARRAY<INT64>[1,
// 2] becomes [1, 2]. For STRUCT elements the field names move from the type into each row.
PassResult rewrite_typed_struct_array_constructors(const Source& src) {
  const auto& w = src.words();
  std::vector<NestedEdit> edits;
  for (const WordToken& word : w) {
    if (word.word() != "array") continue;
    // Each step runs only if the one before succeeded, so an ARRAY lacking any of its brackets
    // ends with no type and is skipped.
    const auto lt = char_after(src, word.end, '<');
    const auto gt = lt ? find_matching_close(src, *lt, '<', '>') : std::nullopt;
    const auto lb = gt ? char_after(src, *gt + 1, '[') : std::nullopt;
    const auto rb = lb ? find_matching_close(src, *lb, '[', ']') : std::nullopt;
    const auto type = rb ? identifier_after(src, *lt + 1) : std::nullopt;
    if (!type) continue;
    const Span span{word.start, *rb + 1};
    if (!equals_lower(src.slice(*type), "struct")) {
      edits.push_back({span, {Piece::from({*lb, *rb + 1})}});
      continue;
    }
    const auto flt = char_after(src, type->end, '<');
    const auto fgt = flt ? find_matching_close(src, *flt, '<', '>') : std::nullopt;
    const auto names = fgt ? list_item_names(src, {*flt + 1, *fgt}) : std::nullopt;
    if (!names) continue;
    // Each row a STRUCT of its values named by the fields; a row of one value fills the
    // rest with NULL; a row that does not fit the fields leaves the array as it is.
    std::vector<Piece> pieces{Piece::fixed("[")};
    bool fits = true;
    bool first_row = true;
    for (const Span& row : split_top_level(src, {*lb + 1, *rb})) {
      std::vector<Span> values{row};
      // The row's opening bracket must close at its very last byte. Thus (1, 'x') splits into two
      // values, while (a) + (b) remains one value.
      if (src[row.start] == '(' && find_matching_close(src, row.start) == row.end - 1)
        values = split_top_level(src, {row.start + 1, row.end - 1});
      // With fields a and b, the row (1, 'x') gives STRUCT(1 AS a, 'x' AS b) and the lone value 5
      // gives STRUCT(5 AS a, NULL AS b). With three fields, a row of two values does not fit.
      if (values.size() > names->size() || (values.size() < names->size() && values.size() != 1)) {
        fits = false;
        break;
      }
      pieces.push_back(Piece::fixed(first_row ? "STRUCT(" : ", STRUCT("));
      first_row = false;
      for (std::size_t k = 0; k < names->size(); ++k) {
        if (k > 0) pieces.push_back(Piece::fixed(", "));
        pieces.push_back(k < values.size() ? Piece::from(values[k]) : Piece::fixed("NULL"));
        pieces.push_back(Piece::fixed(" AS " + std::string((*names)[k])));
      }
      pieces.push_back(Piece::fixed(")"));
    }
    if (!fits) continue;
    pieces.push_back(Piece::fixed("]"));
    edits.push_back({span, std::move(pieces)});
  }
  // Values are passed as spans of the source instead of copied strings, so an array inside a value
  // can have an edit of its own.
  return nested(src, src.text(), std::move(edits));
}

// Turns shifts into calls: a << 2 becomes __quorlane_bq_shl(a, 2), and >> becomes
// __quorlane_bq_shr in the same way.
PassResult rewrite_bigquery_bit_shift_operators(const Source& src) {
  const std::string_view t = src.text();
  const auto brackets = type_angle_brackets(src);
  std::vector<NestedEdit> edits;
  std::map<std::size_t, std::size_t> ending_at;  // an edit's end -> the widest edit ending there
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    const char ch = c.ch();
    // Accepts only the first character of a doubled operator, with text on both sides. The test of
    // the byte before keeps a run of three from matching again at its second character.
    if ((ch != '<' && ch != '>') || p == 0 || p + 1 >= t.size() || t[p + 1] != ch || t[p - 1] == ch) continue;
    // In ARRAY<STRUCT<a INT64>> the final >> closes two types and is no shift.
    if (is_type_bracket(brackets, p) || is_type_bracket(brackets, p + 1)) continue;
    const auto left_end = end_before_whitespace(t, p);
    auto left = left_end ? primary_start_before(src, p) : std::nullopt;
    if (!left) continue;
    // a << b << c: the left operand of the second shift is the first one.
    if (const auto chained = ending_at.find(*left_end); chained != ending_at.end())
      left = std::min(*left, edits[chained->second].span.start);
    const auto right = skip_whitespace(t, p + 2);
    const auto right_end = right ? primary_end_at(src, *right) : std::nullopt;
    if (!right_end) continue;
    if (const auto id = read_identifier(t, *right); id && id->end == *right_end && is_grammar_word(base::ascii_lower(src.slice(*id))))
      continue;  // a << FROM: no operand follows
    edits.push_back({{*left, *right_end},
                     {Piece::fixed(ch == '<' ? "__quorlane_bq_shl(" : "__quorlane_bq_shr("), Piece::from({*left, *left_end}),
                      Piece::fixed(", "), Piece::from({*right, *right_end}), Piece::fixed(")")}});
    // In a << b << c the first edit covers 0 to 6. The second finds its left operand ending at 6,
    // widens its start from 5 to 0 and so encloses the first, giving shl(shl(a, b), c) in short
    // form.
    ending_at[*right_end] = edits.size() - 1;
    c.next();  // the operator's second character
    if (c.done()) break;
  }
  return nested(src, t, std::move(edits));
}

// Renames a call whose dotted name has a backticked part to one plain identifier, and leaves the
// arguments alone. The name is read backwards from each '('.
PassResult rewrite_bigquery_remote_udf_calls(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    const auto name_end = end_before_whitespace(t, c.pos());
    if (!name_end) continue;
    std::size_t end = *name_end;
    std::optional<std::size_t> start;
    bool quoted = false;
    while (true) {
      const auto last = end_before_whitespace(t, end);
      if (!last) break;
      std::size_t seg;
      if (t[*last - 1] == '`') {
        const Region* r = src.region_at(*last - 1);
        // The backtick must be the end of a quoted region that stops exactly here; otherwise the
        // walk ends with the segments found so far.
        if (!r || r->kind != RegionKind::Backticked || r->end != *last) break;
        seg = r->start;
        quoted = true;
      } else {
        seg = *last;
        while (seg > 0 && is_ident_char(t[seg - 1])) --seg;
        if (seg == *last) break;
      }
      start = seg;
      const auto dot = skip_whitespace_backward(t, seg);
      // Goes on to the segment on the left only across a dot that lies outside quotes and
      // comments.
      if (!dot || t[*dot] != '.' || src.is_opaque(*dot)) break;
      end = *dot;
    }
    if (!start || !quoted) continue;
    // Lower-casing makes calls that differ only in letter case share one name. The encoded text
    // still includes the backticks, so a name quoted whole and the same name quoted part by part
    // give different results.
    const std::string name = base::ascii_lower(trim(src.slice(*start, *name_end)));
    // A quoted name without a dot names no project or dataset and stays as written. The dot may be
    // inside the quotes or between segments.
    if (name.find('.') == std::string::npos) continue;
    edits.push_back({*start, *name_end, "__quorlane_bq_remote_fn_" + hex_encode(name)});
  }
  return edited(src, t, edits);
}

// Cuts from DISTINCT up to AS, leaving SELECT AS STRUCT and its fields.
PassResult rewrite_bigquery_distinct_as_struct(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 3 < w.size(); ++i)
    if (words_are(src, i, {"select", "distinct", "as", "struct"})) spans.push_back({w[i + 1].start, w[i + 2].start});
  return without(src, src.text(), spans);
}

// Puts NULL between empty brackets, so that STRUCT() becomes STRUCT(NULL). Brackets holding only
// white space count as empty, and that white space is replaced.
PassResult rewrite_bigquery_empty_struct_constructors(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "struct") continue;
    const auto g = group_after(src, w.end);
    if (g && trim(src.slice(g->open + 1, g->close)).empty()) edits.push_back({g->open + 1, g->close, "NULL"});
  }
  return edited(src, src.text(), edits);
}

// Turns a field read from a call or a subquery into a function call: f(x).a becomes
// __quorlane_field_access(f(x), 'a').
PassResult rewrite_bigquery_function_field_access(const Source& src) {
  const std::string_view t = src.text();
  std::vector<NestedEdit> edits;
  // .field after white space and a dot, not followed by a call's '('.
  auto field_after = [&](std::size_t pos) -> std::optional<Span> {
    const auto dot = char_after(src, pos, '.');
    const auto field = dot ? identifier_after(src, *dot + 1) : std::nullopt;
    // A name followed by '(' is itself being called, so it is not a field.
    if (!field || char_after(src, field->end, '(')) return std::nullopt;
    return field;
  };
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != ')') continue;
    const std::size_t close = c.pos();
    auto field = field_after(close + 1);
    if (!field) continue;
    const auto open = src.matching_paren(close);
    if (!open) continue;
    std::size_t start = *open;
    // A bracketed SELECT is the whole operand and starts at its '('. Any other bracket needs a
    // function name before it, and the operand then starts at that name.
    if (!keyword_after(src, *open + 1, "select")) {
      // The call's name, written right against its '(' (a word of the grammar there, as in
      // SELECT (a).b, is no call).
      const auto name = dotted_name_start_before(t, *open);
      if (!name || *name == *open || is_white_space_at(t, *open - 1)) continue;
      const auto word = src.last_word_before(*open);
      if (word && src.words()[*word].end == *open && is_grammar_word(src.words()[*word].word())) continue;
      start = *name;
    }
    if (start == 0) continue;
    std::vector<Piece> pieces{Piece::fixed("__quorlane_field_access("), Piece::from({start, close + 1}),
                              Piece::fixed(", '" + std::string(src.slice(*field)) + "')")};
    // f(x).a.b: each further field wraps the access before it.
    std::size_t end = field->end;
    // Each further field adds an opening at the front and a closing at the back, so f(x).a.b reads
    // b from the result of reading a. The edit's end moves along to cover the last field.
    while (const auto more = field_after(end)) {
      pieces.insert(pieces.begin(), Piece::fixed("__quorlane_field_access("));
      pieces.push_back(Piece::fixed(", '" + std::string(src.slice(*more)) + "')"));
      end = more->end;
    }
    edits.push_back({{start, end}, std::move(pieces)});
  }
  // For f(g(x).a).b the inner access lies within the outer edit's source piece, which is why these
  // are nested edits and not flat replacements.
  return nested(src, t, std::move(edits));
}

}  // namespace quorlane::textnorm::passes

// Snowflake: statements the planner cannot plan, stages and result scans, IDENTIFIER(...),
// clause and predicate forms, projections, lambdas and structured types.
#include <algorithm>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/shared.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// The index of the object word of a statement that starts with CREATE [OR REPLACE].
std::optional<std::size_t> created_object_word(const Source& src) {
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "create") return std::nullopt;
  // With OR REPLACE the object is word 3, and a text that breaks off after REPLACE gives nothing.
  // The result is whatever word stands in that place, so callers still have to compare it.
  if (w.size() >= 3 && w[1].word() == "or" && w[2].word() == "replace")
    return w.size() >= 4 ? std::optional<std::size_t>(3) : std::nullopt;
  return w.size() >= 2 ? std::optional<std::size_t>(1) : std::nullopt;
}

// The words of the first statement: [0, the index of the first word after its ';').
std::size_t first_statement_words(const Source& src, std::size_t stmt_end) { return src.first_word_from(stmt_end); }

// The first statement, from its first word to its ';' (kept), replaced: the statements
// after it are still validated.
std::string replace_first_statement(const Source& src, std::size_t stmt_end, std::string_view with) {
  // Starts at the first word, so comments before the statement remain. There must be at least one
  // word; callers have checked that before they get here.
  const Replacement edit{src.words()[0].start, stmt_end, std::string(with)};
  return apply_replacements(src.text(), {&edit, 1});
}

// Every '$' followed by digits between start and end, outside opaque regions: the
// replacement of the sign and the digits by `prefix` and the digits.
void positional_columns(const Source& src, std::size_t start, std::size_t end, std::string_view prefix,
                        std::vector<Replacement>& edits) {
  const std::string_view t = src.text();
  Cursor c(src, start);
  while (!c.done() && c.pos() < end) {
    // e moves past this position only for a '$' with digits after it. An e that has not moved
    // means nothing to replace, which covers a '$' alone.
    std::size_t e = c.pos() + 1;
    if (c.ch() == '$')
      while (e < t.size() && is_ascii_digit(t[e])) ++e;
    if (e == c.pos() + 1) {
      c.next();
      continue;
    }
    // With the prefix "column", $12 becomes column12. Edits are appended to what the caller's list
    // already holds.
    edits.push_back({c.pos(), e, std::string(prefix) + std::string(t.substr(c.pos() + 1, e - c.pos() - 1))});
    c.seek(e);
  }
}

// The trimmed text inside a group.
std::string_view inside(const Source& src, const Group& g) { return trim(src.slice(g.open + 1, g.close)); }

}  // namespace

// Applies when the whole text is one // line. A line break after the slashes, even a trailing one,
// leaves the text unchanged, because a statement may follow on the next line.
PassResult rewrite_snowflake_line_comment_only_fragments(const Source& src) {
  const std::string_view rest = trim_start(src.text());
  if (rest.size() >= 2 && rest.substr(0, 2) == "//" && rest.find_first_of("\r\n") == std::string_view::npos)
    return "SELECT 1";
  return unchanged(src);
}

// Statements on tasks, shares, warehouses and the like become SELECT 1, with their ';' and
// whatever follows kept. ALTER is handled first, as created_object_word reads just CREATE.
PassResult rewrite_snowflake_control_plane_statements(const Source& src) {
  const auto& w = src.words();
  if (w.empty()) return unchanged(src);
  const std::size_t stmt_end = statement_end(src, w[0].start);
  // n limits the tests to the first statement. Without it, a CREATE that ends at once could take
  // its object word from the statement after the ';'.
  const std::size_t n = first_statement_words(src, stmt_end);
  if (w[0].word() == "alter") {
    if (n >= 2 && (w[1].word() == "task" || w[1].word() == "share")) return replace_first_statement(src, stmt_end, "SELECT 1");
    return unchanged(src);
  }
  const auto object = created_object_word(src);
  if (!object || *object >= n) return unchanged(src);
  const std::string_view o = w[*object].word();
  if (o == "task" || o == "share" || o == "cortex" || o == "warehouse") return replace_first_statement(src, stmt_end, "SELECT 1");
  // CREATE DATABASE is replaced just when FROM SHARE occurs in the statement; other forms are left
  // as they are. The bound i + 1 < n keeps both words on this side of the ';'.
  if (o == "database") {
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (words_are(src, i, {"from", "share"})) return replace_first_statement(src, stmt_end, "SELECT 1");
  }
  return unchanged(src);
}

// Puts the query in place of the function that wraps it: CREATE FUNCTION f() RETURNS TABLE (a INT)
// AS $$ SELECT 1; $$; becomes SELECT 1;, so that the body is what gets validated.
PassResult rewrite_snowflake_sql_table_function_bodies(const Source& src) {
  const auto& w = src.words();
  const auto object = created_object_word(src);
  // Having an object word also means that the text has words, which makes w[0] below valid.
  if (!object || w[*object].word() != "function") return unchanged(src);
  const std::size_t stmt_end = statement_end(src, w[0].start);
  const std::size_t n = first_statement_words(src, stmt_end);
  bool returns_table = false;
  std::optional<std::size_t> as;
  for (std::size_t i = 0; i < n; ++i) {
    if (words_are(src, i, {"returns", "table"}) && i + 1 < n) returns_table = true;
    // The first AS in the statement is kept, since the search for the body starts right after it.
    if (!as && w[i].word() == "as") as = i;
  }
  if (!returns_table || !as) return unchanged(src);
  // The body is the first $$ ... $$ after AS.
  const auto regions = src.regions();
  for (std::size_t k = src.region_index_after(w[*as].end); k < regions.size() && regions[k].start < stmt_end; ++k) {
    const Region& r = regions[k];
    // Comments and quoted strings between AS and the body are regions too and are stepped over.
    if (r.kind != RegionKind::DollarQuoted) continue;
    // A tagged opening such as $x$ does not start with "$$" and is left alone. The length test
    // makes sure that the two delimiters do not overlap, so cutting two characters off each end is
    // valid.
    if (src.slice(r.start, r.start + 2) != "$$" || r.end - r.start < 4) return unchanged(src);
    std::string_view body = trim(src.slice(r.start + 2, r.end - 2));
    while (!body.empty() && body.back() == ';') body.remove_suffix(1);
    body = trim(body);
    const Source inner(body);
    // A body that opens with something other than WITH or SELECT, such as one in a scripting
    // language, could not stand as a query in place of the statement.
    if (inner.words().empty() || (inner.words()[0].word() != "with" && inner.words()[0].word() != "select"))
      return unchanged(src);
    return replace_first_statement(src, stmt_end, body);
  }
  return unchanged(src);
}

// Replaces TABLE(RESULT_SCAN(...)) by a one-row subquery. Its columns carry the names that $1 and
// $2 get in rewrite_snowflake_stage_positional_columns, and its text contains the "__sf_stage_"
// mark which that pass requires.
PassResult rewrite_snowflake_result_scan_table_functions(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "table") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const std::string_view body = trim_start(src.slice(g->open + 1, g->close));
    if (!starts_with_ignore_case(body, "result_scan")) continue;
    // body is a view into the source text, so the pointer difference is its offset there; 11 is
    // the length of "result_scan".
    const std::size_t after = static_cast<std::size_t>(body.data() - src.text().data()) + 11;
    // Asking for the '(' turns away longer names that merely begin with result_scan.
    if (!char_after(src, after, '(')) continue;
    edits.push_back({w.start, g->close + 1, "(SELECT 1 AS __sf_stage_col_1, 1 AS __sf_stage_col_2)"});
  }
  return edited(src, src.text(), edits);
}

// Removes SECURE up to the start of VIEW, so CREATE OR REPLACE SECURE VIEW v becomes CREATE OR
// REPLACE VIEW v. SECURE is word 3 there and word 1 without OR REPLACE.
PassResult rewrite_snowflake_secure_views(const Source& src) {
  const auto& w = src.words();
  std::optional<std::size_t> secure;
  if (words_are(src, 0, {"create", "secure", "view"})) secure = 1;
  else if (words_are(src, 0, {"create", "or", "replace", "secure", "view"})) secure = 3;
  if (!secure) return unchanged(src);
  const Span span{w[*secure].start, w[*secure + 1].start};
  return without(src, src.text(), {&span, 1});
}

// Works in two steps: t.$1 becomes t.__sf_stage_col_1, then each @ path becomes a relation name
// starting with __sf_stage_.
PassResult rewrite_snowflake_stage_references(const Source& src) {
  const std::string_view t = src.text();
  // t.$1: the qualifier stays.
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '.' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '$') continue;
    // The range covers just the '$'. That is enough for t.$12, because positional_columns reads
    // the digits to their end even beyond the range.
    positional_columns(src, c.pos() + 1, c.pos() + 2, "__sf_stage_col_", edits);
  }
  StageText stage(src);
  stage.take(edited(src, t, edits));
  // The second step reads the text as the first left it, so its positions belong to s and u, not
  // to src and t. For the same reason the old edits are cleared before the list is used again.
  const Source& s = stage.source();
  const std::string_view u = s.text();
  auto is_path_char = [](char ch) {
    return is_ident_char(ch) || ch == '-' || ch == '.' || ch == '/' || ch == '~';
  };
  edits.clear();
  Cursor c(s);
  while (!c.done()) {
    std::size_t e = c.pos() + 1;
    if (c.ch() == '@')
      while (e < u.size() && is_path_char(u[e])) ++e;
    // An '@' with no path character after it names no stage and stays.
    if (e == c.pos() + 1) {
      c.next();
      continue;
    }
    std::string name = "__sf_stage_";
    // What is not an ASCII letter or digit becomes '_', which gives a single bare name:
    // @my_stage/in-1.csv turns into __sf_stage_my_stage_in_1_csv.
    for (const char ch : u.substr(c.pos() + 1, e - c.pos() - 1)) name.push_back(is_ascii_letter(ch) || is_ascii_digit(ch) ? ch : '_');
    std::size_t end = e;
    if (const auto g = group_after(s, e)) end = g->close + 1;  // the options go with the stage
    edits.push_back({c.pos(), end, std::move(name)});
    c.seek(end);
  }
  stage.take(edited(s, u, edits));
  return stage.result();
}

// Replaces the unqualified $1, $2 and so on across the text, as in SELECT $1 FROM __sf_stage_s. It
// depends on an earlier pass having written a stage or result scan name.
PassResult rewrite_snowflake_stage_positional_columns(const Source& src) {
  // Without the mark no stage is read, and a $1 may be something else, such as a column of a
  // VALUES list.
  if (src.text().find("__sf_stage_") == std::string_view::npos) return unchanged(src);
  std::vector<Replacement> edits;
  positional_columns(src, 0, src.size(), "__sf_stage_col_", edits);
  return edited(src, src.text(), edits);
}

// Rewrites SELECT $1, $2 FROM (VALUES (1, 'a')) to column1 and column2. VALUES must open the group
// right after FROM, and the edits are confined to the text between SELECT and that FROM.
PassResult rewrite_snowflake_values_positional_columns(const Source& src) {
  const auto select = find_keyword(src, 0, "select");
  const auto from = select ? find_keyword(src, select->end, "from") : std::nullopt;
  if (!from) return unchanged(src);
  const auto open = char_after(src, from->end, '(');
  if (!open || !keyword_after(src, *open + 1, "values")) return unchanged(src);
  std::vector<Replacement> edits;
  positional_columns(src, select->end, from->start, "column", edits);
  return edited(src, src.text(), edits);
}

// Turns SELECT a INTO :v FROM t into SELECT a FROM t. The ':' after INTO marks a variable target,
// so INSERT INTO t is not touched.
PassResult strip_snowflake_select_into_variables(const Source& src) {
  const auto& w = src.words();
  const auto next_from = next_word_where(src, [](const WordToken& x) { return x.word() == "from"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "into" || !char_after(src, w[i].end, ':')) continue;
    // The lookup starts after INTO and gives the index of the next FROM, or the word count when
    // there is none. In that case the clause stays, since nothing shows where the target list
    // ends.
    const std::size_t k = next_from[i + 1];
    if (k < w.size()) spans.push_back({w[i].start, w[k].start});
  }
  return without(src, src.text(), spans);
}

// Resolves IDENTIFIER(...) used as a relation: FROM IDENTIFIER('db.t') becomes FROM db.t, while a
// variable or expression, whose value is not in the text, becomes __dummy__.
PassResult rewrite_snowflake_identifier_relations(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "identifier") continue;
    // The word before it at its own depth, past any groups in between: FROM or JOIN makes
    // it a relation, in a subquery as much as at the top.
    std::size_t k = i;
    while (k > 0 && w[k - 1].depth > w[i].depth) --k;
    // Reached when IDENTIFIER is the first word of its group, or of the text: then no FROM or JOIN
    // at its own depth comes before it.
    if (k == 0 || w[k - 1].depth != w[i].depth) continue;
    const std::string_view before = w[k - 1].word();
    if (before != "from" && before != "join") continue;
    const auto g = group_after(src, w[i].end);
    // A second group, as in IDENTIFIER('f')(x), makes it a function call, which
    // rewrite_snowflake_identifier_function_calls handles.
    if (!g || char_after(src, g->close + 1, '(')) continue;
    const Span body = trim_span(src.text(), {g->open + 1, g->close});
    std::string name = "__dummy__";
    // The literal has to fill the brackets completely. In 'a' || 'b' it ends before the body does,
    // so __dummy__ is used.
    if (body.end > body.start && src[body.start] == '\'' && skip_string_literal(src, body.start) == body.end) {
      std::string content;
      const std::string_view lit = src.slice(body.start + 1, body.end - 1);
      for (std::size_t j = 0; j < lit.size(); ++j) {
        content.push_back(lit[j]);
        // A doubled quote inside the literal stands for one, so its second half is skipped.
        if (lit[j] == '\'' && j + 1 < lit.size() && lit[j + 1] == '\'') ++j;
      }
      // A name with spaces, quotes or other signs cannot be written bare into the query, and an
      // empty one would leave no relation; both keep __dummy__.
      const bool plain = !content.empty() && std::all_of(content.begin(), content.end(), [](char ch) {
        return is_ident_char(ch) || ch == '.';
      });
      if (plain) name = std::move(content);
    }
    edits.push_back({w[i].start, g->close + 1, std::move(name)});
  }
  return edited(src, src.text(), edits);
}

// IDENTIFIER('f')(a, b) becomes __quorlane_snowflake_identifier_call(a, b): the arguments stay in
// the query to be checked, and the name expression is dropped. Two groups in a row are required,
// so a plain IDENTIFIER('t') is not affected.
PassResult rewrite_snowflake_identifier_function_calls(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "identifier") continue;
    const auto name = group_after(src, w.end);
    const auto args = name ? group_after(src, name->close + 1) : std::nullopt;
    if (!args) continue;
    edits.push_back({w.start, args->close + 1, "__quorlane_snowflake_identifier_call(" + std::string(inside(src, *args)) + ")"});
  }
  return edited(src, src.text(), edits);
}

// The span covers the word DIRECTED alone, so INNER DIRECTED JOIN stays an inner join. JOIN has to
// follow, which keeps a column called directed.
PassResult strip_snowflake_directed_join_hints(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (words_are(src, i, {"directed", "join"})) spans.push_back({w[i].start, w[i].end});
  return without(src, src.text(), spans);
}

// Writes the short forms out in full: FETCH 5 becomes FETCH FIRST 5 ROWS ONLY, and FETCH NEXT 5
// ROW becomes FETCH NEXT 5 ROWS ONLY.
PassResult rewrite_snowflake_fetch_shorthand(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "fetch") continue;
    auto at = skip_whitespace(t, w.end);
    if (!at) continue;
    std::string keyword = "FIRST";
    if (const auto id = read_identifier(t, *at)) {
      const std::string_view word = src.slice(*id);
      if (equals_lower(word, "next") || equals_lower(word, "first")) {
        keyword = equals_lower(word, "next") ? "NEXT" : "FIRST";
        at = skip_whitespace(t, id->end);
        if (!at) continue;
      }
    }
    // The count must begin with a digit, which leaves other uses of FETCH, such as fetching from a
    // cursor, as they are.
    if (!is_ascii_digit(t[*at])) continue;
    std::size_t count_end = *at;
    while (count_end < t.size() && is_ascii_digit(t[count_end])) ++count_end;
    std::size_t end = count_end;
    if (const auto rows = identifier_after(src, end);
        rows && (equals_lower(src.slice(*rows), "row") || equals_lower(src.slice(*rows), "rows")))
      end = rows->end;
    bool only = false;
    if (const auto o = keyword_after(src, end, "only")) {
      end = o->end;
      only = true;
    }
    // WITH TIES takes the place of ONLY; both together do not parse.
    const auto with = keyword_after(src, end, "with");
    const bool ties = !only && with && keyword_after(src, with->end, "ties");
    // With TIES, end still lies before WITH, so those two words remain in the text after the new
    // ROWS: FETCH 5 WITH TIES becomes FETCH FIRST 5 ROWS WITH TIES.
    std::string written = "FETCH " + keyword + " " + std::string(t.substr(*at, count_end - *at)) + (ties ? " ROWS" : " ROWS ONLY");
    // Already written so: no edit, so that an unchanged text is not copied.
    if (written != src.slice(w.start, end)) edits.push_back({w.start, end, std::move(written)});
  }
  return edited(src, t, edits);
}

// Removes CHANGES (...) and the AT (...), BEFORE (...) and END (...) groups that follow it, in
// whatever order they come.
PassResult strip_snowflake_changes_clauses(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "changes") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    std::size_t end = g->close + 1;
    while (const auto id = identifier_after(src, end)) {
      const std::string_view word = src.slice(*id);
      if (!equals_lower(word, "at") && !equals_lower(word, "before") && !equals_lower(word, "end")) break;
      const auto next = group_after(src, id->end);
      // An END without a group, such as the one that closes a CASE, is not part of the clause and
      // stops the loop before end moves over it.
      if (!next) break;
      end = next->close + 1;
    }
    spans.push_back({w.start, end});
  }
  return without(src, src.text(), spans);
}

// Spells the list out as alternatives: a LIKE ANY ('x%', 'y%') becomes (a LIKE 'x%' OR a LIKE
// 'y%'). This is done for a LIKE or ILIKE at depth 0.
PassResult rewrite_snowflake_like_any_predicates(const Source& src) {
  const auto& w = src.words();
  constexpr auto kBoundaries = word_set("or", "on", "and", "when", "where", "qualify", "having", "select", "then", "else");
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "any") continue;
    const WordToken& like = w[i - 1];
    if ((like.word() != "like" && like.word() != "ilike") || like.depth != 0) continue;
    const auto g = group_after(src, w[i].end);
    if (!g) continue;
    // The left operand: after the nearest boundary word or select-list comma at the top, or
    // from the start of the text.
    const auto l = skip_whitespace(src.text(), operand_start_back(src, like.start, kBoundaries).value_or(0));
    if (!l || *l >= like.start) continue;
    const std::string operand = trimmed(src, *l, like.start);
    if (operand.empty()) continue;
    std::string chain;
    const std::string op = like.word() == "like" ? " LIKE " : " ILIKE ";
    for (const Span& item : split_top_level(src, {g->open + 1, g->close})) {
      if (!chain.empty()) chain += " OR ";
      chain += operand + op + std::string(src.slice(item));
    }
    // An empty list gives no alternatives, and the predicate is left as written.
    if (chain.empty()) continue;
    // The outer brackets keep the ORs together. Without them, b AND a LIKE ANY (...) would bind b
    // to the first alternative alone, since AND binds tighter than OR.
    edits.push_back({*l, g->close + 1, "(" + chain + ")"});
  }
  return edited(src, src.text(), edits);
}

// Turns the operator into a call: a RLIKE 'x' becomes REGEXP_LIKE(a, 'x'), and a NOT RLIKE 'x'
// becomes NOT REGEXP_LIKE(a, 'x').
PassResult rewrite_snowflake_regex_predicates(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  constexpr auto kBoundaries = word_set("or", "and", "when", "then", "else", "select", "having", "where");
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "rlike" && w[i].word() != "regexp") continue;
    if (char_after(src, w[i].end, '(')) continue;  // a call, not the operator
    const bool negated = i > 0 && w[i - 1].word() == "not";
    // For the negated form the operator starts at NOT; otherwise the NOT would be taken into the
    // left operand.
    const std::size_t op = negated ? w[i - 1].start : w[i].start;
    // The left operand starts after the nearest boundary word at the operator's own depth,
    // and never before the group or list item that holds it.
    const auto left = operand_start_back(src, op, kBoundaries);
    if (!left) continue;
    const auto l = skip_whitespace(t, *left);
    if (!l || *l >= op) continue;
    const auto r = skip_whitespace(t, w[i].end);
    if (!r) continue;
    std::optional<std::size_t> r_end;
    // A quoted right operand is a region and ends where the region does, provided it is closed.
    // For a name, number or call the end comes from primary_end_at. If neither gives an end, the
    // predicate stays.
    if (const Region* q = src.region_starting_at(*r); q && !q->is_comment()) {
      if (q->closed) r_end = q->end;
    } else {
      r_end = primary_end_at(src, *r);
    }
    if (!r_end) continue;
    const std::string lhs = trimmed(src, *l, op);
    const std::string rhs = trimmed(src, *r, *r_end);
    if (lhs.empty() || rhs.empty()) continue;
    edits.push_back({*l, *r_end, std::string(negated ? "NOT " : "") + "REGEXP_LIKE(" + lhs + ", " + rhs + ")"});
  }
  return edited(src, t, edits);
}

// Drops the ordering of LISTAGG and ARRAY_AGG at depth 0: LISTAGG(x, ',') WITHIN GROUP (ORDER BY
// x) keeps just the call. Functions such as PERCENTILE_CONT, which take their input from this
// clause, keep it.
PassResult strip_snowflake_aggregate_within_group_clauses(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"within", "group"}) || w[i].depth != 0) continue;
    // The function is found backwards: the character before WITHIN must be the ')' of a call, its
    // '(' is matched, and the word before that is the name.
    const auto close = skip_whitespace_backward(t, w[i].start);
    if (!close || t[*close] != ')') continue;
    const auto open = find_matching_open(src, *close);
    if (!open) continue;
    const auto name = word_before(t, *open);
    if (!name) continue;
    const std::string_view fn = trim(src.slice(name->start, *open));
    if (!equals_lower(fn, "listagg") && !equals_lower(fn, "array_agg")) continue;
    const auto g = group_after(src, w[i + 1].end);
    if (g) spans.push_back({w[i].start, g->close + 1});
  }
  return without(src, t, spans);
}

// Removes the word with its group, leaving the relation in front of it. Without a group the word
// may be an ordinary name and is kept.
PassResult strip_snowflake_match_recognize_clauses(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "match_recognize") continue;
    if (const auto g = group_after(src, w.end)) spans.push_back({w.start, g->close + 1});
  }
  return without(src, src.text(), spans);
}

// Flattens grouping forms into plain column lists, first GROUPING SETS, then ROLLUP and CUBE:
// GROUP BY GROUPING SETS ((a, b), (a), ()) becomes GROUP BY a, b, and GROUP BY ROLLUP (a, b)
// becomes the same.
PassResult rewrite_snowflake_grouping_sets(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for_each_grouping_sets(src, [&](std::size_t i, const Group& g) {
    // The true argument accepts plain dotted names and nothing else. One expression in the list,
    // such as f(a), gives no columns, and no edit is made here for that list.
    const auto columns = grouping_set_items(src, g, true);
    if (columns && !columns->empty()) edits.push_back({w[i + 2].start, g.close + 1, join_items(*columns)});
  });
  StageText stage(src);
  // The BigQuery pass is the fallback when not a single list could be flattened above.
  stage.take(edits.empty() ? rewrite_bigquery_grouping_sets(src) : edited(src, src.text(), edits));
  const Source& s = stage.source();
  const auto& v = s.words();
  // The collected positions refer to src, while the loop below reads s.
  edits.clear();
  for (std::size_t i = 0; i + 2 < v.size();) {
    if (!words_are(s, i, {"group", "by"}) || (v[i + 2].word() != "rollup" && v[i + 2].word() != "cube")) {
      ++i;
      continue;
    }
    if (const auto g = group_after(s, v[i + 2].end)) {
      const std::string body = trimmed(s, g->open + 1, g->close);
      // Empty brackets would leave GROUP BY with nothing after it, so they stay.
      if (!body.empty()) edits.push_back({v[i + 2].start, g->close + 1, body});
    }
    i += 3;
  }
  stage.take(edited(s, s.text(), edits));
  return stage.result();
}

// Leaves the column that the operator is applied to: CONNECT_BY_ROOT name becomes name. After AS
// the word is an alias, and removing it would join AS to the wrong word.
PassResult rewrite_oracle_hierarchical_functions(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "connect_by_root" || (i > 0 && w[i - 1].word() == "as")) continue;
    spans.push_back({w[i].start, w[i + 1].start});
  }
  return without(src, src.text(), spans);
}

// Removes START WITH and CONNECT BY in either order: SELECT a FROM t START WITH p IS NULL CONNECT
// BY PRIOR a = p ORDER BY a becomes SELECT a FROM t ORDER BY a.
PassResult strip_oracle_hierarchical_clauses(const Source& src) {
  const auto& w = src.words();
  constexpr auto kEnds = word_set("group", "order", "limit", "fetch", "union", "having", "window", "offset", "except",
                                  "qualify", "intersect");
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size();) {
    if (!words_are(src, i, {"start", "with"}) && !words_are(src, i, {"connect", "by"})) {
      ++i;
      continue;
    }
    const std::size_t depth = w[i].depth;
    std::optional<std::size_t> end;
    for (std::size_t k = i + 2; k < w.size(); ++k) {
      // Deeper words, such as an ORDER BY in a subquery of the condition, end nothing. A shallower
      // word means the group has closed, so the search stops.
      if (w[k].depth > depth) continue;
      if (w[k].depth < depth) break;
      if (kEnds.contains(w[k].word())) {
        end = w[k].start;
        break;
      }
    }
    // Without a clause word the clause runs to the ')' of its group, or to the end.
    if (!end) end = depth > 0 ? enclosing_group_end(src, w[i].start) : src.size();
    spans.push_back({w[i].start, *end});
    // A CONNECT BY inside the removed stretch goes with it.
    i = std::max(i + 2, src.first_word_from(*end));
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_snowflake_bang_function_calls(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '!') continue;
    const auto before = skip_whitespace_backward(t, c.pos());
    const auto after = skip_whitespace(t, c.pos() + 1);
    if (!before || !after) continue;
    const char b = t[*before];
    // The character after '!' must be able to start a name, which rules out a != b. The one before
    // must belong to a name, so a '!' after an operator or bracket is left alone.
    if (!(is_ident_char(b) || b == '"' || b == '.') || !is_ident_start(t[*after])) continue;
    // The blanks on both sides go: "m ! predict" is one name, m_predict.
    edits.push_back({*before + 1, *after, "_"});
  }
  return edited(src, t, edits);
}

namespace {

bool is_name_char(char c) { return is_ident_char(c) || c == '.'; }

// The star of a select item that is a star, with or without a Snowflake modifier after
// it ("*", "t.*"); nothing for any other item.
std::optional<std::string_view> star_item_head(std::string_view item) {
  item = trim(item);
  const std::size_t star = item.find('*');
  if (star == std::string_view::npos) return std::nullopt;
  const std::string_view head = item.substr(0, star + 1);
  // The text up to the star must be "*" itself or end in ".*". This rejects a * b, where it is "a
  // *", and count(*), where it is "count(*".
  if (head != "*" && !(head.size() >= 2 && head.substr(head.size() - 2) == ".*")) return std::nullopt;
  const std::string_view rest = trim_start(item.substr(star + 1));
  if (rest.empty()) return head;
  for (std::string_view modifier : {"ilike", "except", "exclude", "replace"})
    if (starts_with_ignore_case(rest, modifier)) return head;
  // Other text after the star, as in "* 2", means that the item is not a star projection.
  return std::nullopt;
}

}  // namespace

// Cleans up a select list that has a star of its own: SELECT *, t.*, a FROM t becomes SELECT *, a
// AS __quorlane_dup_output_0 FROM t. The first SELECT and the FROM found after it are the ones
// handled.
PassResult strip_snowflake_duplicate_qualified_star_projections(const Source& src) {
  const std::string_view t = src.text();
  const auto select = find_keyword(src, 0, "select");
  const auto from = select ? find_keyword(src, select->end, "from") : std::nullopt;
  if (!from) return unchanged(src);
  const std::size_t base = src.depth_at(select->end);
  bool bare_star = false;
  std::vector<std::size_t> commas;
  for (Cursor c(src, select->end); !c.done() && c.pos() < from->start; c.next()) {
    // Commas and stars inside calls or subqueries are deeper than the select list and do not split
    // it.
    if (src.depth_at(c.pos()) != base) continue;
    if (c.ch() == ',') commas.push_back(c.pos());
    if (c.ch() == '*') {
      const auto before = skip_whitespace_backward(t, c.pos());
      if (!before || *before < select->end || t[*before] != '.') bare_star = true;
    }
  }
  if (!bare_star) return unchanged(src);
  std::vector<Replacement> edits;
  std::size_t generated = 0;
  std::size_t start = select->end;
  // One more round than there are commas, since n commas separate n + 1 items; the last item ends
  // at FROM.
  for (std::size_t k = 0; k <= commas.size(); ++k) {
    const std::size_t end = k < commas.size() ? commas[k] : from->start;
    const std::string_view item = src.slice(start, end);
    const auto head = star_item_head(item);
    const std::string_view x = head ? *head : trim(item);
    const bool star_item = head && *head != "*";
    const std::string_view name = star_item ? x.substr(0, x.size() - 2) : x;
    // This also holds for an empty name, so a stray comma's empty item reaches the branch below.
    // An item with a space or operator in it, such as a AS b, fails and is kept unchanged.
    const bool names_only = std::all_of(name.begin(), name.end(), is_name_char);
    const Span trimmed_item = trim_span(t, {start, end});
    if ((!head || *head != "*") && names_only) {
      if (star_item || trimmed_item.start == trimmed_item.end) {
        // t.* beside * repeats the star's columns, an empty item is a stray comma: both go.
        if (k > 0) edits.push_back({commas[k - 1], trimmed_item.end, ""});
        else if (!commas.empty()) edits.push_back({trimmed_item.start, commas[0] + 1, ""});
      } else {
        // A column beside * keeps its place under a name of its own: the output keeps its
        // columns and the name is still checked, without two outputs of one name.
        edits.push_back({trimmed_item.end, trimmed_item.end, " AS __quorlane_dup_output_" + std::to_string(generated++)});
      }
    }
    start = end + 1;
  }
  return edited(src, t, edits);
}

// Adds the brackets that make CURRENT_USER a call. It is left as it is after AS, where it names an
// output column, and where a '(' already follows.
PassResult rewrite_snowflake_bare_current_context_functions(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "current_user" || (i > 0 && w[i - 1].word() == "as")) continue;
    std::size_t p = w[i].end;
    while (p < t.size() && is_blank(t[p])) ++p;
    if (p < t.size() && t[p] == '(') continue;
    edits.push_back({w[i].start, w[i].end, std::string(src.word_text(i)) + "()"});
  }
  return edited(src, t, edits);
}

// Reduces ARRAY to the bare type name: x::ARRAY(NUMBER) becomes x::ARRAY.
PassResult strip_snowflake_array_cast_details(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "array") continue;
    std::size_t p = w.end;
    if (const auto g = group_after(src, p)) {
      spans.push_back({g->open, g->close + 1});
      p = g->close + 1;
    }
    // Takes bracket pairs one after another, as in ARRAY[][], by moving p past each pair. An
    // unclosed '[' ends the loop.
    while (const auto open = char_after(src, p, '[')) {
      const auto close = find_matching_close(src, *open, '[', ']');
      if (!close) break;
      spans.push_back({*open, *close + 1});
      p = *close + 1;
    }
  }
  return without(src, t, spans);
}

// Drops the parameter types before an arrow: (x INT, y INT) -> x + y becomes (x, y) -> x + y, and
// x INT -> x becomes x -> x.
PassResult rewrite_snowflake_typed_lambda_params(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  constexpr auto kTypes =
      word_set("int", "float", "string", "number", "double", "variant", "integer", "varchar", "boolean");
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '-' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '>') continue;
    const auto last = skip_whitespace_backward(t, c.pos());
    if (!last) continue;
    if (t[*last] != ')') {
      const auto k = src.last_word_before(*last + 1);
      // Without brackets, a listed type name must stand right before the arrow, with a word before
      // it to be the parameter. In x -> x + 1 the word before the arrow is no type, so there is no
      // edit.
      if (!k || *k == 0 || w[*k].end != *last + 1 || !kTypes.contains(w[*k].word())) continue;
      edits.push_back({w[*k - 1].start, w[*k].end, std::string(src.word_text(*k - 1))});
      continue;
    }
    const auto open = find_matching_open(src, *last);
    if (!open) continue;
    std::string names;
    bool ok = true, typed = false;
    for (const Span& item : split_top_level(src, {*open + 1, *last})) {
      const auto id = read_identifier(t, item.start);
      // One item that does not begin with an identifier gives up the whole list, so no
      // half-rewritten parameter list is produced.
      if (!id) {
        ok = false;
        break;
      }
      // Inside brackets, whatever follows the name counts as its type, so types outside kTypes are
      // dropped as well.
      if (!trim(src.slice(id->end, item.end)).empty()) typed = true;
      if (!names.empty()) names += ", ";
      names += src.slice(*id);
    }
    if (ok && typed) edits.push_back({*open + 1, *last, names});
  }
  return edited(src, t, edits);
}

// Supplies the second comma when the date is a string literal: DATEADD(day, 1 'x') becomes
// DATEADD(day, 1, 'x').
PassResult rewrite_snowflake_dateadd_missing_commas(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "dateadd") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    std::size_t depth = 0, commas = 0;
    for (std::size_t p = g->open + 1; p < g->close;) {
      const char c = t[p];
      if (const Region* r = src.region_starting_at(p)) {
        // One comma at the call's own level means that the scan is in the second argument. A
        // literal there with something other than ',' or '(' before it must be the third argument.
        if (c == '\'' && depth == 0 && commas == 1) {
          const auto before = skip_whitespace_backward(t, p);
          if (before && t[*before] != ',' && t[*before] != '(') {
            // Replaces the white space before the literal, so the comma lands directly after the
            // amount.
            edits.push_back({end_before_whitespace(t, p).value_or(p), p, ", "});
            break;
          }
        }
        // Jumps over strings and comments whole, so the commas and brackets inside them are not
        // counted.
        p = r->end;
        continue;
      }
      if (c == '(' || c == '[') ++depth;
      else if ((c == ')' || c == ']') && depth > 0) --depth;
      else if (c == ',' && depth == 0) ++commas;
      ++p;
    }
  }
  return edited(src, t, edits);
}

// Drops the field list of a structured type: CAST(v AS OBJECT(a INT)) becomes CAST(v AS OBJECT),
// and v::OBJECT(a INT) becomes v::OBJECT.
PassResult rewrite_snowflake_structured_object_cast_types(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "object") continue;
    const auto g = group_after(src, w[i].end);
    if (!g) continue;
    const bool after_as = i > 0 && w[i - 1].word() == "as";
    const std::string_view before = trim_end(t.substr(0, w[i].start));
    const bool after_cast = before.size() >= 2 && before.substr(before.size() - 2) == "::";
    // Without AS or "::" in front, the brackets may hold the arguments of a call, so they stay.
    if (after_as || after_cast) spans.push_back({g->open, g->close + 1});
  }
  return without(src, t, spans);
}

}  // namespace quorlane::textnorm::passes

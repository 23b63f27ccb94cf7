// PostgreSQL: psql meta-commands, COMMENT ON, digit separators, locking clauses, data-changing
// statements inside WITH, SEARCH and CYCLE, UESCAPE, IS JSON, SQL/JSON RETURNING, XMLTABLE,
// SUBSTRING's keyword forms, VARIADIC, := arguments, ISNULL and NOTNULL, and window frames.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// Verbs that open a data-changing statement; rewrite_postgres_dml_cte_bodies looks for them right
// after a bracket.
constexpr auto kDml = word_set("delete", "insert", "update");
// Words that can follow the table name directly and so must not be taken for an alias: in UPDATE t
// SET a = 1 the SET starts a clause.
constexpr auto kAliasStops = word_set("where", "set", "using", "returning", "values", "select", "default", "on",
                                      "overriding", "from", "as");

// The table a data-changing statement at word i writes, with its alias: "t" or "t AS x".
std::optional<std::string> dml_target(const Source& src, std::size_t i, std::size_t end) {
  const auto& w = src.words();
  const std::string_view t = src.text();
  std::size_t k = i + 1;
  // UPDATE names its table at once, while DELETE needs FROM and INSERT needs INTO first. If that
  // word is missing there is no target.
  if (w[i].word() != "update") {
    if (!word_is(src, k, w[i].word() == "delete" ? "from" : "into")) return std::nullopt;
    ++k;
  }
  if (word_is(src, k, "only")) ++k;
  // k is one past the last keyword read, so w[k - 1] is UPDATE, FROM, INTO or ONLY, and the name
  // starts after it.
  const auto at = next_pos(src, w[k - 1].end);
  if (!at || *at >= end) return std::nullopt;
  std::size_t name_end;
  // The name may be plain or in double quotes, and dotted_name_end extends it over further parts,
  // as in s.t. Anything else, such as a bracket, gives no target.
  if (const auto id = read_identifier(t, *at)) {
    name_end = dotted_name_end(src, id->end);
  } else if (const Region* r = src.region_starting_at(*at); r && r->closed && t[*at] == '"') {
    name_end = dotted_name_end(src, r->end);
  } else {
    return std::nullopt;
  }
  std::string target(src.slice(*at, name_end));
  const std::size_t n = src.first_word_from(name_end);
  // The caller passes the start of RETURNING as end, so no word of the returned list can become an
  // alias. UPDATE t x SET gives t AS x; after INSERT an alias counts only when AS is written.
  if (n < w.size() && w[n].end <= end) {
    const bool as = w[n].word() == "as";
    const std::size_t a = as ? n + 1 : n;
    // An alias is a plain name right after the table, never the next clause's keyword.
    if (a < w.size() && w[a].end <= end && (as || (w[i].word() != "insert" && !kAliasStops.contains(w[a].word()))) &&
        is_all_whitespace(src.slice(name_end, w[n].start)))
      target.append(" AS ").append(src.slice(w[a].start, w[a].end));
  }
  return target;
}

}  // namespace

// ---------------------------------------------------------------- statements, comments, clauses

PassResult strip_postgres_psql_meta_commands(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '\\') continue;
    // A meta-command runs to the end of its line; the white space before it goes with it.
    const std::size_t start = end_before_whitespace(t, c.pos()).value_or(0);
    // The newline itself stays, so the next line remains separate from the text before the
    // command.
    const std::size_t nl = t.find('\n', c.pos());
    const std::size_t end = nl == std::string_view::npos ? t.size() : nl;
    spans.push_back({start, end});
    // The command ran to the end of the text, so there is nothing left to scan.
    if (end == t.size()) break;
    c.seek(end);
  }
  return without(src, t, spans);
}

PassResult strip_postgres_comment_on_statements(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    // COMMENT ON as a statement, not a table named comment joined ON something.
    if (w[i].word() != "comment" || w[i + 1].word() != "on" || !starts_statement(src, w[i].start)) continue;
    const std::size_t end = statement_end_from(src, w[i].end);
    const std::size_t start = end_before_whitespace(src.text(), w[i].start).value_or(0);
    // Takes the closing semicolon along when there is one, so that no empty statement is left
    // behind.
    spans.push_back({start, end < src.size() ? end + 1 : end});
  }
  // Leaves early so that a text without such a statement also keeps its trailing white space,
  // which the next line trims.
  if (spans.empty()) return unchanged(src);
  return std::string(trim_end(remove_spans(src.text(), spans)));
}

// Removes one fixed comment tail whose opening is absent.
PassResult strip_postgres_dangling_block_comment_tails(const Source& src) {
  static constexpr std::string_view kTail = " ho ho */";
  const std::string_view t = src.text();
  if (t.find("*/") == std::string_view::npos || t.find("/*") != std::string_view::npos) return unchanged(src);
  std::vector<Span> spans;
  for (std::size_t p = t.find(kTail); p != std::string_view::npos; p = t.find(kTail, p + kTail.size()))
    if (!src.is_opaque(p)) spans.push_back({p, p + kTail.size()});
  return without(src, t, spans);
}

// Removes the underscores that number_underscores reports, so 1_000 reads 1000.
PassResult rewrite_postgres_numeric_separators(const Source& src) {
  return without(src, src.text(), number_underscores(src, false));
}

// FOR followed by UPDATE, SHARE, NO or KEY covers FOR NO KEY UPDATE and FOR KEY SHARE as well. The
// span runs to the clause limit, which takes OF and NOWAIT tails with it.
PassResult strip_postgres_locking_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "for" || !word_in(src, i + 1, {"update", "share", "no", "key"})) continue;
    spans.push_back({w[i].start, clause_limit(src, w[i].start)});
  }
  // As with COMMENT ON, the trailing white space is trimmed only when a clause was really removed.
  if (spans.empty()) return unchanged(src);
  return std::string(trim_end(remove_spans(src.text(), spans)));
}

// Puts a query in place of a bracketed data-changing statement: (DELETE FROM t RETURNING id)
// becomes ( SELECT id FROM t ). Without RETURNING the body is SELECT 1.
PassResult rewrite_postgres_dml_cte_bodies(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!kDml.contains(w[i].word())) continue;
    // The verb must come right after an opening bracket that is code, not part of a string or
    // comment. A statement at the top level is left alone.
    const auto open = prev_pos(src, w[i].start);
    if (!open || src[*open] != '(' || src.is_opaque(*open)) continue;
    const auto close = src.matching_paren(*open);
    if (!close) continue;
    // What the statement returns stays what the CTE gives: its RETURNING list, read from
    // its table.
    std::string body = "SELECT 1";
    for (std::size_t k = i + 1; k < w.size() && w[k].end <= *close; ++k) {
      // The depth must equal the verb's own, so a RETURNING inside a nested bracket is not taken
      // for this statement's list.
      if (w[k].word() != "returning" || w[k].depth != w[i].depth) continue;
      const std::string_view list = trim(src.slice(w[k].end, *close));
      if (const auto target = dml_target(src, i, w[k].start); target && !list.empty())
        body = "SELECT " + std::string(list) + " FROM " + *target;
      // Only the first RETURNING at this depth counts. With an empty list or an unreadable target
      // the body stays SELECT 1.
      break;
    }
    edits.push_back({*open, *close + 1, "( " + body + " )"});
  }
  return edited(src, src.text(), edits);
}

// Fills a CTE whose whole body is the word placeholder, in either case and with white space around
// it allowed. The text must start with WITH, and AS must stand outside brackets.
PassResult rewrite_postgres_placeholder_cte_bodies(const Source& src) {
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "with") return unchanged(src);
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "as" || w[i].depth != 0) continue;
    const auto g = group_after(src, w[i].end);
    if (g && equals_ignore_case(trim(src.slice(g->open + 1, g->close)), "placeholder"))
      edits.push_back({g->open + 1, g->close, " SELECT 1 AS date_day "});
  }
  return edited(src, src.text(), edits);
}

// WITH RECURSIVE r AS (...) SEARCH DEPTH FIRST BY id SET o SELECT ... keeps everything up to the
// bracket and from the SELECT on.
PassResult strip_postgres_recursive_cte_search_cycle_clauses(const Source& src) {
  const auto& w = src.words();
  // Only a SELECT outside brackets can end the clause; one inside a subquery is passed over.
  const auto next_select = next_word_where(src, [](const WordToken& x) { return x.word() == "select" && x.depth == 0; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].depth != 0) continue;
    // SEARCH { DEPTH | BREADTH } FIRST BY and CYCLE both follow a CTE's closing bracket; a
    // column of either name does not.
    const bool search = w[i].word() == "search" && word_in(src, i + 1, {"depth", "breadth"});
    const bool cycle = w[i].word() == "cycle" && i + 1 < w.size();
    if ((!search && !cycle) || prev_char(src, w[i].start) != ')') continue;
    const std::size_t s = next_select[i + 1];
    // If no such SELECT follows this word, none follows any later word either, so the search can
    // stop.
    if (s >= w.size()) break;
    spans.push_back({w[i].start, w[s].start});
    // Goes on from the SELECT, since the words before it are already in the span.
    i = s;
  }
  return without(src, src.text(), spans);
}

// Removes the clause with the white space before it: U&'d!0061' UESCAPE '!' becomes U&'d!0061'.
PassResult strip_postgres_uescape_clauses(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "uescape") continue;
    const std::size_t start = end_before_whitespace(t, w.start).value_or(w.start);
    // The clause belongs only to a U&'...' string or a U&"..." name; elsewhere the word is a
    // name (an alias).
    const Region* before = start > 0 ? src.region_at(start - 1) : nullptr;
    // The quoted region must end exactly where the clause starts. A region starting before
    // position 2 has no room for U& in front, and this check also keeps the two lookups behind it
    // inside the text.
    if (!before || before->end != start || before->is_comment() || before->start < 2 ||
        (t[before->start - 2] != 'u' && t[before->start - 2] != 'U') || t[before->start - 1] != '&')
      continue;
    // Without a closed quoted character after it, only the word UESCAPE itself is removed.
    std::size_t end = w.end;
    if (const auto q = next_pos(src, w.end); q && (t[*q] == '"' || t[*q] == '\'')) {
      const Region* r = src.region_starting_at(*q);
      if (r && r->closed) end = r->end;
    }
    spans.push_back({start, end});
  }
  return without(src, t, spans);
}

// ---------------------------------------------------------------- expressions and arguments

PassResult rewrite_postgres_is_json_predicates(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "json") continue;
    const bool negated = i >= 2 && w[i - 2].word() == "is" && w[i - 1].word() == "not";
    if (!negated && w[i - 1].word() != "is") continue;
    std::size_t last = i;
    // The optional type word and the key rule belong to the predicate and go with it. For JSON
    // OBJECT WITH UNIQUE KEYS, last moves by one for OBJECT and by three for the rest.
    if (word_in(src, last + 1, {"value", "array", "object", "scalar"})) ++last;
    if (word_in(src, last + 1, {"with", "without"}) && words_are(src, last + 2, {"unique", "keys"})) last += 3;
    edits.push_back({w[i].start, w[last].end, negated ? "NULL" : "NOT NULL"});
  }
  return edited(src, src.text(), edits);
}

// Cuts the arguments of JSON_VALUE and JSON_SERIALIZE at RETURNING: JSON_VALUE(a, '$.b' RETURNING
// int) becomes JSON_VALUE(a, '$.b'). Everything after RETURNING up to the closing bracket goes
// with it.
PassResult strip_postgres_sql_json_returning_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (const WordToken& f : w) {
    if (f.word() != "json_value" && f.word() != "json_serialize") continue;
    const auto g = call_after(src, f);
    if (!g) continue;
    // A RETURNING in a nested call lies deeper and belongs to that call, so the depths are
    // compared.
    const std::size_t depth = src.depth_at(g->open + 1);
    for (std::size_t k = src.first_word_from(g->open + 1); k < w.size() && w[k].end <= g->close; ++k) {
      if (w[k].word() != "returning" || w[k].depth != depth) continue;
      const std::string_view before = trim_end(src.slice(g->open + 1, w[k].start));
      if (before != src.slice(g->open + 1, g->close)) edits.push_back({g->open + 1, g->close, std::string(before)});
      break;
    }
  }
  return edited(src, src.text(), edits);
}

// Reduces the call to its document: XMLTABLE('/r' PASSING d COLUMNS x int) becomes XMLTABLE(d).
PassResult rewrite_postgres_xmltable_calls(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (const WordToken& f : w) {
    if (f.word() != "xmltable") continue;
    const auto g = call_after(src, f);
    if (!g) continue;
    std::string_view document;
    if (const auto passing = find_keyword_in(src, {g->open + 1, g->close}, "passing")) {
      // COLUMNS is looked for after PASSING only; when it is missing, the document runs to the
      // closing bracket.
      const auto columns = find_keyword_in(src, {passing->end, g->close}, "columns");
      document = trim(src.slice(passing->end, columns ? columns->start : g->close));
    }
    // With no PASSING, or nothing after it, the first argument stands in. An empty call gets 1, so
    // the result has an argument in every case.
    if (document.empty()) {
      const auto items = split_top_level(src, {g->open + 1, g->close});
      document = items.empty() ? std::string_view("1") : src.slice(items[0]);
    }
    edits.push_back({f.start, g->close + 1, "XMLTABLE(" + std::string(document) + ")"});
  }
  return edited(src, src.text(), edits);
}

// Turns the keyword forms into a comma list: a FROM 2 FOR 3 becomes a, 2, 3. A call whose parts
// cannot all be read is left as written.
PassResult rewrite_postgres_substring_keyword_args(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& f : src.words()) {
    if (f.word() != "substring") continue;
    const auto g = call_after(src, f);
    if (!g) continue;
    const std::string_view inside = src.slice(g->open + 1, g->close);
    // The arguments get a Source of their own, so depth 0 means the top of this call however deep
    // the call itself is. All positions below count from the start of inside, not of src.
    const Source in(inside);
    // The keywords at the top of the arguments, brackets of both kinds counted.
    struct Keyword {
      std::string_view word;
      std::size_t start, end;
    };
    std::vector<Keyword> keywords;
    // Word depth is tested apart from square brackets, so these are counted here; a keyword inside
    // a subscript then does not split the arguments.
    std::size_t squares = 0;
    std::size_t k = 0;
    for (Cursor c(in); !c.done(); c.next()) {
      if (c.ch() == '[') ++squares;
      else if (c.ch() == ']' && squares > 0) --squares;
      while (k < in.words().size() && in.words()[k].start < c.pos()) ++k;
      // The cursor and the word index k advance together; only a position where a word starts can
      // hold a keyword.
      if (k >= in.words().size() || in.words()[k].start != c.pos()) continue;
      const WordToken& x = in.words()[k];
      if (x.depth == 0 && squares == 0 &&
          (x.word() == "for" || x.word() == "from" || x.word() == "escape" || x.word() == "similar"))
        keywords.push_back({x.word(), x.start, x.end});
    }
    // A call already in comma form has no keyword and needs no edit.
    if (keywords.empty()) continue;
    const std::string_view string = trim(inside.substr(0, keywords[0].start));
    if (string.empty()) continue;
    // Text between keyword i and the next keyword other than SIMILAR, or the end of the arguments.
    // Nothing but white space gives nullopt, so an empty part is never written out.
    auto arg = [&](std::size_t i) -> std::optional<std::string_view> {
      std::size_t end = inside.size();
      for (std::size_t j = i + 1; j < keywords.size(); ++j)
        if (keywords[j].word != "similar") {
          end = keywords[j].start;
          break;
        }
      const std::string_view a = trim(inside.substr(keywords[i].end, end - keywords[i].end));
      return a.empty() ? std::nullopt : std::optional<std::string_view>(a);
    };
    std::string args;
    const std::string_view first = keywords[0].word;
    if (first == "from") {
      const auto start = arg(0);
      if (!start) continue;
      args = std::string(string) + ", " + std::string(*start);
      // Adds the length from the first FOR. A FOR with nothing after it clears args, which makes
      // the check after the loop leave the whole call alone.
      for (std::size_t j = 1; j < keywords.size(); ++j) {
        if (keywords[j].word != "for") continue;
        const auto length = arg(j);
        if (!length) {
          args.clear();
        } else {
          args += ", " + std::string(*length);
        }
        break;
      }
      if (args.empty()) continue;
    } else if (first == "for" || first == "similar") {
      const auto a = arg(0);
      if (!a) continue;
      // FOR alone counts from the first character, so a FOR 3 becomes a, 1, 3. For a SIMILAR p
      // ESCAPE e the pattern ends at ESCAPE, which gives a, p.
      args = std::string(string) + (first == "for" ? ", 1, " : ", ") + std::string(*a);
    } else {
      continue;
    }
    edits.push_back({g->open + 1, g->close, args});
  }
  return edited(src, src.text(), edits);
}

// VARIADIC marks an argument only right after an opening bracket or a comma; elsewhere the word
// may be a name and stays.
PassResult rewrite_postgres_variadic_function_args(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "variadic") continue;
    const char before = prev_char(src, w.start);
    if (before == '(' || before == ',') spans.push_back({w.start, w.end});
  }
  return without(src, src.text(), spans);
}

// f(a := 1) becomes f(a => 1). Every := the cursor meets is changed, not just those in calls, so
// rewrite_generic_mysql_user_variable_assignments finds no := in text that has been through here.
PassResult rewrite_postgres_named_argument_assignments(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == ':' && c.pos() + 1 < t.size() && t[c.pos() + 1] == '=') edits.push_back({c.pos(), c.pos() + 2, "=>"});
  return edited(src, t, edits);
}

// All matching is done by null_predicate_words; this pass only applies the edits it returns.
PassResult rewrite_postgres_nonstandard_null_predicates(const Source& src) {
  return edited(src, src.text(), null_predicate_words(src));
}

// GROUPS becomes ROWS, and an EXCLUDE option is removed from the frame.
PassResult rewrite_postgres_window_frame_clauses(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The word after it shows that GROUPS opens a frame; a column or table called groups is not
    // followed by UNBOUNDED or BETWEEN.
    if (w[i].word() == "groups" && word_in(src, i + 1, {"unbounded", "between"})) {
      edits.push_back({w[i].start, w[i].end, "ROWS"});
    } else if (w[i].word() == "exclude" && i > 0 && word_in(src, i - 1, {"row", "preceding", "following"})) {
      // EXCLUDE counts only after a word that can end a frame bound. NO OTHERS and CURRENT ROW
      // take two more words, GROUP or TIES one; a NO without OTHERS is left in place.
      std::size_t end = w[i].end;
      if (words_are(src, i + 1, {"no", "others"})) end = w[i + 2].end;
      else if (words_are(src, i + 1, {"current", "row"})) end = w[i + 2].end;
      else if (i + 1 < w.size() && w[i + 1].word() != "no") end = w[i + 1].end;
      edits.push_back({w[i].start, end, ""});
    }
  }
  return edited(src, src.text(), edits);
}

}  // namespace quorlane::textnorm::passes

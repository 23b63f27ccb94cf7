// T-SQL: hex literals, join hints, legacy comparison and compound assignment operators,
// ORDER BY before set operations, bracketed names, ISNULL, the rowset functions and DML with
// OUTPUT used as subqueries.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/bracketed_names.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// A bracketed name as a double-quoted one (a double quote inside written twice).
std::string double_quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// After white space, "(" with its match, white space, WITH, white space, "(" with its match:
// the second group's ')'.
std::optional<std::size_t> call_with_group(const Source& src, const WordToken& w) {
  const auto args = call_after(src, w);
  if (!args) return std::nullopt;
  const auto with = identifier_after(src, args->close + 1, "with");
  if (!with) return std::nullopt;
  const auto cols = group_after(src, with->end);
  if (!cols) return std::nullopt;
  // This is the index of the ')' itself, so callers add 1 to cut behind it.
  return cols->close;
}

}  // namespace

// The edit covers the X alone, so 0XFF becomes 0xFF and the digits keep their case.
PassResult rewrite_tsql_uppercase_hex_literals(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == '0' && c.pos() + 1 < t.size() && t[c.pos() + 1] == 'X') edits.push_back({c.pos() + 1, c.pos() + 2, "x"});
  return edited(src, t, edits);
}

// The hint word goes and JOIN stays: INNER HASH JOIN becomes INNER JOIN. Requiring JOIN as the
// next word spares columns or functions named hash, and the MERGE statement.
PassResult strip_tsql_join_algorithm_hints(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (word_in(src, i, {"merge", "hash", "loop"}) && w[i + 1].word() == "join") spans.push_back({w[i].start, w[i].end});
  return without(src, src.text(), spans);
}

// Negated comparisons turn into their opposites, so a !< b becomes a >= b and a !> b becomes a <=
// b. Operators written with a gap, such as > =, are closed up.
PassResult rewrite_tsql_legacy_comparison_operators(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const char op = c.ch();
    if (op != '!' && op != '<' && op != '>') continue;
    const std::size_t p = c.pos();
    const auto next = next_pos(src, p + 1);
    if (!next) continue;
    const char n = t[*next];
    // A gap is required for the operators that start with '<' or '>', since <=, <> and >= without
    // one are already in final form. The '!' forms are rewritten with or without a gap.
    const bool spaced = *next > p + 1;
    if (op == '!') {
      if (n == '<') edits.push_back({p, *next + 1, ">="});
      else if (n == '=') edits.push_back({p, *next + 1, "<>"});
      else if (n == '>') edits.push_back({p, *next + 1, "<="});
    } else if (op == '<' && spaced && (n == '=' || n == '>')) {
      edits.push_back({p, *next + 1, n == '=' ? "<=" : "<>"});
    } else if (op == '>' && spaced && n == '=') {
      edits.push_back({p, *next + 1, ">="});
    }
  }
  return edited(src, t, edits);
}

// An ORDER BY is cut in two cases: when a set operation follows in the same query, and when it
// belongs to a parenthesised SELECT that has a FROM. Depth tells queries apart: words deeper than
// the ORDER BY are read past, and a shallower one means its parentheses have ended.
PassResult strip_tsql_order_by_before_set_ops(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "order" || w[i + 1].word() != "by") continue;
    const std::size_t d = w[i].depth;
    if (d > 0) {
      // ORDER BY of WITHIN GROUP (...) is the aggregate's own.
      const auto open = prev_pos(src, w[i].start);
      if (open && t[*open] == '(' && src.innermost_open_paren(w[i].start) == *open) {
        const auto k = src.last_word_before(*open);
        if (k && *k > 0 && w[*k].word() == "group" && w[*k - 1].word() == "within") continue;
      }
    }
    // Forward: a set operation of the same query follows, before the statement ends (reading on
    // would cost the square of a long script and cut into the next statement).
    const std::size_t stmt_end = statement_end(src, w[i].start);
    std::optional<std::size_t> set_op;
    for (std::size_t k = i + 2; k < w.size() && w[k].depth >= d && w[k].start < stmt_end; ++k) {
      if (w[k].depth != d) continue;
      if (w[k].word() == "union" || w[k].word() == "except" || w[k].word() == "intersect") {
        set_op = k;
        break;
      }
    }
    if (set_op) {
      // The cut ends where the set operator starts, so SELECT a FROM t ORDER BY a UNION SELECT b
      // FROM u keeps its UNION.
      spans.push_back({w[i].start, w[*set_op].start});
      continue;
    }
    // Backward: the SELECT of a subquery with a FROM.
    bool from = false;
    // The nearest SELECT or set operator at this depth decides. In (SELECT a FROM t UNION (SELECT
    // b FROM u) ORDER BY 1) the inner SELECT is deeper, so UNION is met first and the ORDER BY
    // stays. The ORDER BY inside OVER (...) meets neither and stays too.
    std::optional<std::size_t> stop;
    for (std::size_t k = i; k > 0; --k) {
      const WordToken& x = w[k - 1];
      if (x.depth < d) break;
      if (x.depth != d) continue;
      if (x.word() == "from") from = true;
      if (x.word() == "union" || x.word() == "except" || x.word() == "intersect" || x.word() == "select") {
        stop = k - 1;
        break;
      }
    }
    // At depth 0 the ORDER BY sets the order of the final result, so it is kept.
    if (!stop || w[*stop].word() != "select" || !from || d == 0) continue;
    spans.push_back({w[i].start, enclosing_group_end(src, w[i].start)});
  }
  return without(src, t, spans);
}

// One pass splits the text into bracketed names and quoted stretches, both as half-open spans that
// include their delimiters. Comments and quotes are stepped over whole, so a '[' inside them
// starts no name; in the same way [a'b] is one name, and its quote opens no string.
BracketReading read_brackets(std::string_view t) {
  // Its own scan: inside brackets a quote is part of the name, which no Source region knows.
  BracketReading out;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '[') {
      const std::size_t close = t.find(']', i + 1);
      // A '[' that is never closed counts as an ordinary character, and scanning goes on right
      // behind it.
      if (close == std::string_view::npos) {
        ++i;
        continue;
      }
      out.names.push_back({i, close + 1});
      i = close + 1;
      continue;
    }
    if (const auto end = comment_end_at(t, i)) {
      i = *end;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t k = i + 1;
      while (k < t.size()) {
        if (t[k] == c) {
          // Doubling is honoured for single quotes, so 'it''s' is one span. A doubled " or ` ends
          // one span and starts the next, which covers the same characters.
          if (c != '\'' || k + 1 >= t.size() || t[k + 1] != '\'') break;
          ++k;  // a doubled quote stays inside
        }
        ++k;
      }
      // For an unterminated quote k stops at the end of the text, and k + 1 would lie past it; the
      // clamp keeps the span in range, and the next line then ends the outer loop.
      out.quoted.push_back({i, std::min(k + 1, t.size())});
      i = k + 1;
      continue;
    }
    ++i;
  }
  return out;
}

PassResult rewrite_tsql_bracketed_identifiers(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  // The span includes both brackets, hence the offset of 1 and the length less 2: [a"b] passes a"b
  // and comes back as "a""b".
  for (const Span& b : bracketed_names(t)) edits.push_back({b.start, b.end, double_quoted(t.substr(b.start + 1, b.end - b.start - 2))});
  return edited(src, t, edits);
}

// Brackets directly after AS are taken as a name, so x AS [my col] becomes x AS "my col" while a
// subscript such as x[1] stays.
PassResult rewrite_tsql_bracketed_aliases(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto open = next_pos(src, w.end);
    if (!open || t[*open] != '[') continue;
    const std::size_t close = t.find(']', *open + 1);
    if (close == std::string_view::npos) continue;
    edits.push_back({*open, close + 1, double_quoted(t.substr(*open + 1, close - *open - 1))});
  }
  return edited(src, t, edits);
}

// The '=' is dropped and the operator before it stays, so a += 1 becomes a + 1. The two must
// touch: in a + = 1 the character before '=' is a space and nothing changes.
PassResult rewrite_tsql_compound_assignment_operators(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '=' || c.pos() == 0) continue;
    const char b = t[c.pos() - 1];
    if ((b == '+' || b == '-' || b == '*' || b == '/' || b == '%' || b == '&' || b == '^' || b == '|') &&
        !src.is_opaque(c.pos() - 1))
      spans.push_back({c.pos(), c.pos() + 1});
  }
  return without(src, t, spans);
}

// The call is renamed and its arguments are left alone. Without a following '(' the word may be a
// column or the postfix test x ISNULL, so it stays.
PassResult rewrite_tsql_isnull_function_calls(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words())
    if (w.word() == "isnull" && next_char(src, w.end) == '(') edits.push_back({w.start, w.end, "__quorlane_tsql_isnull"});
  return edited(src, src.text(), edits);
}

// This handles text that breaks off inside the call. With no matching ')' everything up to the end
// belongs to the argument list, so it is replaced together with the call. The first OPENROWSET
// decides: if it is complete, the text is returned unchanged.
PassResult rewrite_tsql_incomplete_openrowset(const Source& src) {
  for (const WordToken& w : src.words()) {
    if (w.word() != "openrowset") continue;
    const auto open = next_pos(src, w.end);
    if (!open || src[*open] != '(' || src.matching_paren(*open)) return unchanged(src);
    return std::string(src.text().substr(0, w.start)) + "__quorlane_tsql_openrowset()";
  }
  return unchanged(src);
}

// The call, its arguments and the WITH column list are replaced as one, while an alias behind them
// stays. A call without a WITH group is not touched.
PassResult strip_tsql_openjson_with_clauses(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "openjson") continue;
    if (const auto end = call_with_group(src, w)) edits.push_back({w.start, *end + 1, "__quorlane_tsql_openjson()"});
  }
  return edited(src, src.text(), edits);
}

// Leading dots stand for omitted name parts, so FROM ..[t] becomes FROM [t]. Accepting a double
// quote as well lets this work whether or not the brackets have already been converted.
PassResult rewrite_tsql_dot_prefixed_bracket_tables(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "from" && w.word() != "join") continue;
    const auto p = next_pos(src, w.end);
    if (!p || t[*p] != '.') continue;
    std::size_t e = *p;
    while (e < t.size() && t[e] == '.') ++e;
    if (e < t.size() && (t[e] == '[' || t[e] == '"')) spans.push_back({*p, e});
  }
  return without(src, t, spans);
}

PassResult rewrite_tsql_duplicate_on_tail(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // Each JOIN waits for its ON (chained joins give their constraints later); an ON that no
  // JOIN waits for starts a tail of another statement kind.
  std::size_t waiting = 0;
  // Set once a JOIN has received its ON. Before that, an unclaimed ON is the statement's own, as
  // in CREATE INDEX i ON t, and must not start a cut.
  bool seen_on = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].depth != 0) continue;
    if (w[i].word() == "join") {
      // CROSS and NATURAL joins take no ON, so counting them would let a stray ON pass as theirs.
      // In a JOIN b JOIN c ON p ON q the count goes 2, 1, 0, and a third ON would begin the tail.
      if (!(i > 0 && word_in(src, i - 1, {"cross", "natural"}))) ++waiting;
    } else if (w[i].word() == "on") {
      if (waiting > 0) {
        --waiting;
        seen_on = true;
      } else if (seen_on) {
        // The statement's ';' stays, and so do the statements after it.
        std::string out(trim_end(t.substr(0, w[i].start)));
        out.append(t.substr(statement_end_from(src, w[i].start)));
        return out;
      }
    }
  }
  return unchanged(src);
}

PassResult rewrite_tsql_predict_table_calls(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "predict") continue;
    const auto close = call_with_group(src, w);
    if (!close) continue;
    std::size_t end = *close + 1;
    // The replacement brings its own alias, so one already present is taken into the edit;
    // otherwise two aliases would stand side by side.
    if (const auto alias = skip_as_alias(src.text(), end)) end = alias->end;
    edits.push_back({w.start, end, "__quorlane_tsql_predict() AS predict_result"});
  }
  return edited(src, src.text(), edits);
}

// The parenthesised statement is reduced to the rows it hands back: (DELETE FROM t OUTPUT
// deleted.id WHERE x = 1) becomes ( SELECT deleted.id ). The DML word must stand directly after
// the '(', which leaves top-level statements alone.
PassResult rewrite_tsql_dml_output_subqueries(const Source& src) {
  static constexpr auto kOutputEnds = word_set("values", "where", "from", "into");
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!word_in(src, i, {"delete", "insert", "update"})) continue;
    const auto open = prev_pos(src, w[i].start);
    if (!open || src[*open] != '(' || src.is_opaque(*open)) continue;
    const auto close = src.matching_paren(*open);
    if (!close) continue;
    std::size_t k = i + 1;
    while (k < w.size() && w[k].end <= *close && w[k].word() != "output") ++k;
    if (k >= w.size() || w[k].end > *close) continue;
    // The OUTPUT list runs to the ')' unless one of the clause words comes first, as VALUES does
    // in an INSERT.
    std::size_t end = *close;
    for (std::size_t j = k + 1; j < w.size() && w[j].end <= *close; ++j)
      if (kOutputEnds.contains(w[j].word())) {
        end = w[j].start;
        break;
      }
    const std::string_view list = trim(src.slice(w[k].end, end));
    // An empty list would give a SELECT without columns, so the subquery is left as it was.
    if (!list.empty()) edits.push_back({*open, *close + 1, "( SELECT " + std::string(list) + " )"});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_tsql_openxml_with_clauses(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "openxml") continue;
    const auto args = call_after(src, w);
    if (!args) continue;
    const auto at = next_pos(src, args->close + 1);
    if (!at) continue;
    const auto with = read_identifier(t, *at);
    if (!with || !equals_ignore_case(src.slice(*with), "with")) continue;
    // The cut runs to the end of the text when nothing usable follows WITH or when its '(' is
    // never closed. Otherwise it ends behind the column group or the table name, and the OPENXML
    // call itself stays.
    std::size_t end = t.size();
    if (const auto p = next_pos(src, with->end)) {
      if (t[*p] == '(') {
        const auto close = src.matching_paren(*p);
        end = close ? *close + 1 : t.size();
      } else if (const auto name = read_identifier(t, *p)) {
        end = name->end;
      }
    }
    spans.push_back({*at, end});
  }
  return without(src, t, spans);
}

}  // namespace quorlane::textnorm::passes

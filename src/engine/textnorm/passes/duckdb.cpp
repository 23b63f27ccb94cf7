// DuckDB: list comprehensions, FILTER without WHERE, GROUP BY ALL, EXPORT_STATE, positional
// references, COLUMNS(...), star patterns, prefix and postfix operators, join modifiers and
// IN without brackets.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// A COLUMNS call: the word and its brackets.
template <typename F>
void for_each_columns_call(const Source& src, F&& f) {
  for (const WordToken& w : src.words()) {
    if (w.word() != "columns") continue;
    // A plain column named columns, with no bracket after it, never reaches f.
    if (const auto g = call_after(src, w)) f(w, *g);
  }
}

// The list comprehension of one bracket's inner text, or nothing.
std::optional<std::string> list_comprehension(std::string_view inner) {
  // The inner text becomes a Source of its own, so depth 0 means directly inside this bracket, and
  // a FOR or IF within parentheses is not taken for the comprehension's own.
  const Source s(inner);
  const auto& w = s.words();
  std::optional<std::size_t> f;
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (w[k].word() == "for" && w[k].depth == 0) {
      f = k;
      break;
    }
  }
  // The word after FOR is the variable and the one after that must be IN. Any other shape gives
  // nothing, and the caller leaves the bracket as it is.
  if (!f || *f + 2 >= w.size() || w[*f + 2].word() != "in") return std::nullopt;
  const std::string_view var = s.slice(w[*f + 1].start, w[*f + 1].end);
  std::optional<std::size_t> cond;
  for (std::size_t k = *f + 3; k < w.size(); ++k) {
    if (w[k].word() == "if" && w[k].depth == 0) {
      cond = k;
      break;
    }
  }
  const std::string_view element = trim(inner.substr(0, w[*f].start));
  const std::size_t list_end = cond ? w[*cond].start : inner.size();
  const std::string_view list = trim(s.slice(w[*f + 2].end, list_end));
  if (element.empty() || list.empty()) return std::nullopt;
  const std::string_view condition = cond ? trim(inner.substr(w[*cond].end)) : std::string_view();
  // For "x + 1 for x in l if x > 0" the descriptor is "expr:x + 1|var:x|if:x > 0"; without a
  // condition it ends in "|if:". Hex encoding lets this free text be part of a function name,
  // while the list l stays readable SQL as the call's argument.
  const std::string descriptor =
      "expr:" + std::string(element) + "|var:" + std::string(var) + "|if:" + std::string(condition);
  return "__quorlane_duckdb_listcomp_" + hex_encode(descriptor) + "(" + std::string(list) + ")";
}

}  // namespace

// ---------------------------------------------------------------- comprehensions, aggregates, grouping

PassResult rewrite_duckdb_list_comprehensions(const Source& src) {
  // A comprehension inside another one is rewritten first; the outer one on the next round,
  // so that its list or its element never keeps a bracket the parser cannot read.
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    std::vector<Replacement> edits;
    // The cursor is not moved past a bracket that was handled, so nested comprehensions can yield
    // overlapping edits. apply_innermost is what makes that legal, by keeping the inner one for
    // this round.
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.ch() != '[') continue;
      const auto close = find_matching_close(s, c.pos(), '[', ']');
      if (!close) continue;
      // Only a bracket that holds the word FOR can be one.
      const std::size_t k = s.first_word_from(c.pos() + 1);
      bool has_for = false;
      for (std::size_t j = k; j < s.words().size() && s.words()[j].end <= *close && !has_for; ++j)
        has_for = s.words()[j].word() == "for";
      if (!has_for) continue;
      if (auto call = list_comprehension(s.slice(c.pos() + 1, *close))) edits.push_back({c.pos(), *close + 1, std::move(*call)});
    }
    return apply_innermost(s, std::move(edits));
  });
}

PassResult rewrite_duckdb_aggregate_filter_shorthand(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "filter") continue;
    // The FILTER clause of an aggregate follows its call; filter(list, lambda) is a function.
    if (prev_char(src, w.start) != ')') continue;
    const auto open = next_pos(src, w.end);
    if (!open || t[*open] != '(') continue;
    const std::size_t p = *open + 1;
    const auto q = next_pos(src, p);
    if (!q) continue;
    const auto id = read_identifier(t, *q);
    if (id && equals_ignore_case(src.slice(*id), "where")) continue;
    // Only the white space after the '(' is replaced, so the condition keeps its text: "FILTER ( x
    // > 0)" becomes "FILTER (WHERE x > 0)".
    edits.push_back({p, *q, "WHERE "});
  }
  return edited(src, t, edits);
}

PassResult rewrite_duckdb_group_order_by_all(const Source& src) {
  // Positions are counted in the select list between the first SELECT and the FROM after it. For
  // "SELECT g, sum(x) FROM t" the order list is "1, 2" and the group list is "1", since an
  // aggregate cannot be a grouping key.
  const auto select = find_keyword(src, 0, "select");
  if (!select) return unchanged(src);
  const auto from = find_keyword(src, select->end, "from");
  if (!from || from->start <= select->start) return unchanged(src);
  const auto items = split_top_level(src, {select->end, from->start});
  if (items.empty()) return unchanged(src);
  std::string order_list, group_list;
  // A star stands for columns that positions cannot name: its GROUP BY ALL is left to the
  // rewrite that reads the schema.
  bool star = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view text = src.slice(items[i]);
    star = star || text[0] == '*' || text.find(".*") != std::string_view::npos;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    order_list += (i ? ", " : "") + n;
    const std::string_view item = src.slice(items[i]);
    // The comma depends on group_list and not on i, because earlier items may have been left out:
    // "sum(x), g" must give "2", not ", 2".
    if (!holds_aggregate_call(item) && !star_has_exclude(item)) group_list += (group_list.empty() ? "" : ", ") + n;
  }
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    const bool group = w[i].word() == "group";
    if ((!group && w[i].word() != "order") || w[i + 1].word() != "by" || w[i + 2].word() != "all") continue;
    // The lists describe the outer select list, so an ALL inside a bracketed subquery must not
    // receive its positions.
    if (w[i].depth != 0 || w[i + 1].depth != 0 || w[i + 2].depth != 0) continue;
    // When each item is an aggregate there is no position to group by, and GROUP BY ALL is left
    // standing.
    if (group && (group_list.empty() || star)) continue;
    edits.push_back({w[i].start, w[i + 2].end, (group ? "GROUP BY " : "ORDER BY ") + (group ? group_list : order_list)});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_export_state_aggregates(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "export_state" || w.start == 0) continue;
    const auto close = prev_pos(src, w.start);
    if (!close || t[*close] != ')' || src.is_opaque(*close)) continue;
    const auto open = src.matching_paren(*close);
    if (!open) continue;
    // Walks back over the call's name with its dots, so "s.sum(x) EXPORT_STATE" is wrapped from s
    // onward. A group with no name against its bracket is no call and is skipped.
    std::size_t name = *open;
    while (name > 0 && (is_ident_char(t[name - 1]) || t[name - 1] == '.')) --name;
    if (name == *open) continue;
    edits.push_back({name, w.end, "__quorlane_duckdb_export_state(" + std::string(trim(src.slice(name, w.start))) + ")"});
  }
  return edited(src, t, edits);
}

// ---------------------------------------------------------------- stars, COLUMNS, positions

PassResult rewrite_duckdb_positional_column_refs(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '#') continue;
    std::size_t end = c.pos() + 1;
    while (end < t.size() && is_ascii_digit(t[end])) ++end;
    // A '#' with no digit after it is no positional reference and stays; "#2" becomes
    // __duckdb_column_2.
    if (end == c.pos() + 1) continue;
    edits.push_back({c.pos(), end, "__duckdb_column_" + std::string(t.substr(c.pos() + 1, end - c.pos() - 1))});
  }
  return edited(src, t, edits);
}

PassResult rewrite_duckdb_unpack_columns_calls(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "columns") continue;
    const auto star = prev_pos(src, w.start);
    if (star && src[*star] == '*' && !src.is_opaque(*star)) spans.push_back({*star, *star + 1});
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_duckdb_columns_star_modifiers(const Source& src) {
  std::vector<Span> spans;
  for_each_columns_call(src, [&](const WordToken&, const Group& g) {
    const auto star = next_pos(src, g.open + 1);
    if (!star || src[*star] != '*' || *star >= g.close) return;
    const auto& w = src.words();
    for (std::size_t k = src.first_word_from(*star + 1); k < w.size() && w[k].end <= g.close; ++k) {
      const std::string_view x = w[k].word();
      if (x == "except" || x == "rename" || x == "exclude" || x == "replace") {
        // Cuts everything between the star and the bracket, so "COLUMNS(* EXCLUDE (a))" becomes
        // "COLUMNS(*)", the form that rewrite_duckdb_plain_columns_star matches. The return keeps
        // it to one span per call, since a second modifier lies within the same cut.
        spans.push_back({*star + 1, g.close});
        return;
      }
    }
  });
  return without(src, src.text(), spans);
}

PassResult rewrite_duckdb_columns_lambda_selectors(const Source& src) {
  std::vector<Replacement> edits;
  for_each_columns_call(src, [&](const WordToken& w, const Group& g) {
    if (src.slice(g.open + 1, g.close).find("->") != std::string_view::npos) edits.push_back({w.start, g.close + 1, "0"});
  });
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_plain_columns_star(const Source& src) {
  std::vector<Replacement> edits;
  for_each_columns_call(src, [&](const WordToken& w, const Group& g) {
    // The brackets must hold the star alone: "COLUMNS( * )" becomes 0, but "COLUMNS(t.*)" stays.
    if (trim(src.slice(g.open + 1, g.close)) == "*") edits.push_back({w.start, g.close + 1, "0"});
  });
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_bare_star_replace_modifiers(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    // A REPLACE with a bracket after it is either a function call or a modifier that already has
    // its brackets.
    if (w.word() != "replace" || next_char(src, w.end) == '(') continue;
    if (!item_has_star_before(src, w.start)) continue;
    // The clause keyword of its own statement, not of the next one.
    const auto end = find_clause_keyword_token(src, w.end);
    if (!end || *end >= clause_limit(src, w.start)) continue;
    // "* REPLACE x + 1 AS x FROM t" becomes "* REPLACE (x + 1 AS x) FROM t". The edit swallows the
    // space before FROM, so the replacement ends with one of its own.
    edits.push_back({w.start, *end, "REPLACE (" + std::string(trim(src.slice(w.end, *end))) + ") "});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_star_pattern_projections(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '*') continue;
    const auto op = next_pos(src, c.pos() + 1);
    if (!op) continue;
    std::optional<std::size_t> op_end;
    const std::string_view rest = t.substr(*op);
    // The three-character operators must be tried before "~~": read as "~~", the operator "~~*"
    // would leave a '*' where the pattern literal is expected, and the projection would not be
    // recognised.
    if (rest.size() >= 3 && (rest.substr(0, 3) == "!~~" || rest.substr(0, 3) == "~~*" || rest.substr(0, 3) == "~~~")) {
      op_end = *op + 3;
    } else if (rest.substr(0, 2) == "~~") {
      op_end = *op + 2;
    } else if (const auto id = read_identifier(t, *op)) {
      const std::string_view word = src.slice(*id);
      if (equals_ignore_case(word, "like") || equals_ignore_case(word, "ilike") || equals_ignore_case(word, "glob")) {
        op_end = id->end;
      } else if (equals_ignore_case(word, "not")) {
        if (const auto like = identifier_after(src, id->end, "like")) op_end = like->end;
      } else if (equals_ignore_case(word, "similar")) {
        if (const auto to = identifier_after(src, id->end, "to")) op_end = to->end;
      }
    }
    if (!op_end) continue;
    const auto quote = next_pos(src, *op_end);
    if (!quote) continue;
    const auto lit_end = skip_string_literal(src, *quote);
    // FROM must follow the literal directly, which tells a projection from a multiplication or a
    // later predicate. "* LIKE 'a%' FROM t" becomes "COLUMNS('a%') FROM t", while a pattern with
    // another select item after it is left.
    if (!lit_end || !identifier_after(src, *lit_end, "from")) continue;
    edits.push_back({c.pos(), *lit_end, "COLUMNS(" + std::string(src.slice(*quote, *lit_end)) + ")"});
  }
  return edited(src, t, edits);
}

// ---------------------------------------------------------------- operators, literals, joins

PassResult rewrite_duckdb_extract_string_dateparts(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "extract" || next_char(src, w.end) != '(') continue;
    const auto quote = next_pos(src, *next_pos(src, w.end) + 1);
    if (!quote) continue;
    const auto lit_end = skip_string_literal(src, *quote);
    if (!lit_end) continue;
    // Drops both quotes: 'year' spans six characters, and the four between them are the content.
    const std::string_view content = t.substr(*quote + 1, *lit_end - *quote - 2);
    bool ok = !content.empty();
    for (char c : content) ok = ok && (is_ascii_letter(c) || c == '_');
    // Only letters and underscores can stand unquoted as a single field name, so "extract('year'
    // FROM d)" loses its quotes and a literal with a space or digit keeps them.
    if (!ok || !identifier_after(src, *lit_end, "from")) continue;
    edits.push_back({*quote, *lit_end, std::string(content)});
  }
  return edited(src, t, edits);
}

PassResult rewrite_duckdb_numeric_underscores(const Source& src) {
  // With all set, doubled and trailing underscores go too, not just those between two digits.
  return without(src, src.text(), number_underscores(src, true));
}

PassResult rewrite_duckdb_prefix_abs_operator(const Source& src) {
  const std::string_view t = src.text();
  // An operand holding an @ of its own is rewritten inside this one.
  std::vector<NestedEdit> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (c.ch() != '@') continue;
    // A name character or dot right before the '@' means it is no prefix: "a + @b" is rewritten,
    // "a@b" is not.
    if (p > 0 && (is_ident_char(t[p - 1]) || t[p - 1] == '.')) continue;
    // <@ and @> are containment operators.
    if ((p > 0 && t[p - 1] == '<') || (p + 1 < t.size() && t[p + 1] == '>')) continue;
    const auto at = next_pos(src, p + 1);
    if (!at) continue;
    const auto end = primary_end_at(src, *at);
    if (!end) continue;
    // The operand is passed as a range of the source, not as copied text, so that edits inside it
    // still apply: "@(a + @b)" becomes "abs((a + abs(b)))".
    edits.push_back({{p, *end}, {Piece::fixed("abs("), Piece::from({*at, *end}), Piece::fixed(")")}});
  }
  return nested(src, t, std::move(edits));
}

PassResult rewrite_duckdb_postfix_factorial_operator(const Source& src) {
  const std::string_view t = src.text();
  // An operand holding a ! of its own is rewritten inside this one.
  std::vector<NestedEdit> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    if (c.ch() != '!') continue;
    // Here the '!' opens a longer operator such as != or !~~ and is no factorial.
    if (p + 1 < t.size() && (t[p + 1] == '<' || t[p + 1] == '=' || t[p + 1] == '>' || t[p + 1] == '~')) continue;
    // The whole primary before it: t.n! is the factorial of the column t.n.
    const auto start = primary_start_before(src, p);
    // The operand ends before any white space, so "n !" becomes "factorial(n)", while the replaced
    // span still runs through the '!'.
    const auto end = end_before_whitespace(t, p);
    if (!start || !end) continue;
    edits.push_back({{*start, p + 1}, {Piece::fixed("factorial("), Piece::from({*start, *end}), Piece::fixed(")")}});
  }
  return nested(src, t, std::move(edits));
}

PassResult strip_duckdb_asof_join_modifiers(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (w[k].word() != "asof") continue;
    std::size_t j = k + 1;
    if (word_in(src, k + 1, {"right", "left", "semi", "anti"})) j = k + 2;
    else if (word_is(src, k + 1, "full")) j = word_is(src, k + 2, "outer") ? k + 3 : k + 2;
    // ASOF counts as a modifier only when JOIN follows, directly or after the join type; otherwise
    // it may be an ordinary name. For "ASOF FULL OUTER JOIN" j is k + 3.
    if (!word_is(src, j, "join")) continue;
    edits.push_back({w[k].start, w[k].end, ""});
    // "ASOF SEMI JOIN" becomes "LEFT SEMI JOIN". This pass has to see the text before
    // rewrite_duckdb_bare_semi_anti_join_modifiers does: that one would produce "ASOF LEFT SEMI
    // JOIN", where JOIN no longer follows LEFT and the ASOF would stay.
    if (word_in(src, k + 1, {"semi", "anti"})) edits.push_back({w[k + 1].start, w[k + 1].start, "LEFT "});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_bare_semi_anti_join_modifiers(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if ((w[i].word() != "semi" && w[i].word() != "anti") || w[i + 1].word() != "join") continue;
    // A side that is already there, written in the query or added by the ASOF pass, must not be
    // doubled.
    if (i > 0 && word_in(src, i - 1, {"left", "right"})) continue;
    edits.push_back({w[i].start, w[i].start, "LEFT "});
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_duckdb_in_shorthand_predicates(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The IN of a list comprehension passes this test as well, so comprehensions need rewriting
    // first; otherwise "for x in [1, 2]" would turn into "for x in (1, 2)" and lose its list.
    if (w[i].word() != "in" || named_word(src, i)) continue;
    const auto p = next_pos(src, w[i].end);
    if (!p) continue;
    std::optional<std::size_t> end;
    const char c = t[*p];
    if (c == '(') {
      continue;
    } else if (c == '[') {
      if (const auto close = find_matching_close(src, *p, '[', ']')) {
        // Two one-character edits leave the items between the brackets free for edits of their
        // own, such as another IN inside them.
        edits.push_back({*p, *p + 1, "("});
        edits.push_back({*close, *close + 1, ")"});
      }
      continue;
    } else if (c == '\'') {
      end = skip_string_literal(src, *p);
    } else if (c == '"') {
      const Region* r = src.region_starting_at(*p);
      if (r && r->closed) end = r->end;
    } else if (const auto id = read_identifier(t, *p)) {
      // The operand is the name that stands there, with its dotted parts and its arguments.
      if (kClauseWords.contains_ignore_case(src.slice(*id))) continue;
      end = dotted_name_end(src, id->end);
      if (const auto open = next_pos(src, *end); open && t[*open] == '(')
        if (const auto close = src.matching_paren(*open)) end = *close + 1;
    }
    // Without a recognised operand, as with a number or an unclosed quoted name, the predicate
    // stays as written.
    if (!end) continue;
    // Both edits are empty insertions around the operand, so "x IN t.f(a)" becomes "x IN (t.f(a))"
    // with the operand's own text untouched.
    edits.push_back({*p, *p, "("});
    edits.push_back({*end, *end, ")"});
  }
  return edited(src, t, edits);
}

}  // namespace quorlane::textnorm::passes

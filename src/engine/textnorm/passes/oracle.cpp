// Oracle: BULK COLLECT INTO, substitution variables, JSON_OBJECT entries, LISTAGG overflow,
// ** and MOD, spaced comparison operators, the (+) marker, END word AS, MULTISET predicates
// and set operators, and ORDER SIBLINGS BY.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

// SELECT a BULK COLLECT INTO v FROM t becomes SELECT a FROM t. Without a later FROM there is no
// known end to the target list, so the clause stays.
PassResult strip_bulk_collect_into(const Source& src) {
  const auto& w = src.words();
  const auto next_from = next_word_where(src, [](const WordToken& x) { return x.word() == "from"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (!words_are(src, i, {"bulk", "collect", "into"})) continue;
    // When INTO is the last word, i + 3 equals w.size(), so this lookup needs the table's entry
    // past the last word.
    const std::size_t f = next_from[i + 3];
    if (f < w.size()) spans.push_back({w[i].start, w[f].start});
    i += 2;
  }
  return without(src, src.text(), spans);
}

// Turns &name and &&name into name. The marker must touch the start of an identifier, so the & in
// a & 1 stays.
PassResult strip_ampersand_markers(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '&') continue;
    const std::size_t len = c.pos() + 1 < t.size() && t[c.pos() + 1] == '&' ? 2 : 1;
    const std::size_t after = c.pos() + len;
    if (after < t.size() && is_ident_start(t[after])) spans.push_back({c.pos(), after});
    // Skips to the marker's last character; otherwise the second & of && would be read as a marker
    // of its own.
    c.seek(after - 1);
  }
  return without(src, t, spans);
}

// Rewrites entry by entry through split_json_object_entry and joins the results with a comma and a
// space. Calls can nest, so the work is done in rounds, each on the text the last one produced,
// with 8 as the bound.
PassResult rewrite_json_object_calls(const Source& src) {
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    std::vector<Replacement> edits;
    for (const WordToken& w : s.words()) {
      if (w.word() != "json_object") continue;
      const auto g = call_after(s, w);
      if (!g) continue;
      std::string joined;
      for (const Span& item : split_top_level(s, {g->open + 1, g->close})) {
        if (!joined.empty()) joined += ", ";
        joined += split_json_object_entry(s.slice(item));
      }
      // A list that already reads the same adds no edit. A round without edits returns nullopt,
      // which is how the repetition learns that the text is stable.
      if (joined != s.slice(g->open + 1, g->close)) edits.push_back({g->open + 1, g->close, joined});
    }
    if (edits.empty()) return std::nullopt;
    return edited(s, s.text(), edits);
  });
}

// Cuts the arguments off at ON OVERFLOW: LISTAGG(a, ',' ON OVERFLOW TRUNCATE) keeps a, ',' and its
// closing bracket, and a WITHIN GROUP after the call is not touched.
PassResult strip_listagg_overflow(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (const WordToken& f : w) {
    if (f.word() != "listagg") continue;
    const auto g = call_after(src, f);
    if (!g) continue;
    // Depth of the call's own arguments. An ON OVERFLOW inside a nested call is deeper and must
    // not cut the outer list short.
    const std::size_t depth = src.depth_at(g->open + 1);
    for (std::size_t k = src.first_word_from(g->open + 1); k + 1 < w.size() && w[k + 1].end <= g->close; ++k) {
      if (w[k].word() == "on" && w[k + 1].word() == "overflow" && w[k].depth == depth) {
        edits.push_back({g->open + 1, g->close, std::string(src.slice(g->open + 1, w[k].start))});
        break;
      }
    }
  }
  return edited(src, src.text(), edits);
}

// Works in two steps: first the second star of each ** is removed, then MOD between operands
// becomes %, so a MOD b gives a % b. MOD(a, b) is a function call and stays.
PassResult rewrite_double_star_and_mod(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> stars;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '*' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '*') continue;
    stars.push_back({c.pos() + 1, c.pos() + 2});
    c.seek(c.pos() + 1);
  }
  // Removing stars shifts every later position, so the second step has to take its words from the
  // stage's new text, not from src.
  StageText stage(src);
  stage.take(without(src, t, stars));
  const Source& s = stage.source();
  std::vector<Replacement> edits;
  for (const WordToken& w : s.words())
    if (w.word() == "mod" && next_char(s, w.end) != '(') edits.push_back({w.start, w.end, "%"});
  stage.take(edited(s, s.text(), edits));
  return stage.result();
}

// Joins operators written with a gap: a < = b becomes a <= b, and a ! = b becomes a <> b.
PassResult normalize_comparison_operators(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const char op = c.ch();
    if (op != '!' && op != '<' && op != '>') continue;
    const std::size_t p = c.pos();
    // Operators without a gap, such as <= and <>, are passed over here. A lone < before an operand
    // fails the = test below.
    if (p + 1 >= t.size() || !is_white_space_at(t, p + 1)) continue;
    const auto eq = next_pos(src, p + 1);
    if (!eq || t[*eq] != '=') continue;
    edits.push_back({p, *eq + 1, op == '!' ? "<>" : op == '<' ? "<=" : ">="});
  }
  return edited(src, t, edits);
}

// Accepts white space inside the marker, as in ( + ). The bracket must close right after the plus,
// so (+1) is not a marker.
PassResult strip_outer_join_marker(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    const auto plus = next_pos(src, c.pos() + 1);
    if (!plus || t[*plus] != '+') continue;
    const auto close = next_pos(src, *plus + 1);
    if (close && t[*close] == ')') spans.push_back({c.pos(), *close + 1});
  }
  return without(src, t, spans);
}

// Turns END CASE AS x into END AS x.
PassResult strip_word_between_end_and_as(const Source& src) {
  // Words that carry meaning after END: a second END closes an outer CASE, and the others begin
  // the next clause.
  static constexpr auto kKept = word_set("end", "from", "where", "group", "order", "limit", "having");
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (w[i].word() != "end" || w[i + 2].word() != "as" || kKept.contains(w[i + 1].word())) continue;
    // END CASE AS: only white space around the word, not END || col AS.
    if (!is_all_whitespace(src.slice(w[i].end, w[i + 1].start)) || !is_all_whitespace(src.slice(w[i + 1].end, w[i + 2].start)))
      continue;
    spans.push_back({w[i + 1].start, w[i + 2].start});
  }
  return without(src, src.text(), spans);
}

// Replaces the whole test by a constant: (a MULTISET EXCEPT b) IS EMPTY becomes FALSE, and with IS
// NOT EMPTY it becomes TRUE. The edit runs from the opening bracket through EMPTY.
PassResult rewrite_multiset_predicates(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "multiset") continue;
    const auto open = src.innermost_open_paren(w[i].start);
    if (!open) continue;
    const auto close = src.matching_paren(*open);
    if (!close) continue;
    // IS [NOT] EMPTY of this very group.
    const std::size_t is = src.first_word_from(*close + 1);
    // IS must directly follow the bracket, otherwise it tests a larger expression. The slice reads
    // w[is], so word_is has to come first.
    if (!word_is(src, is, "is") || !is_all_whitespace(src.slice(*close + 1, w[is].start))) continue;
    const bool negated = word_is(src, is + 1, "not");
    const std::size_t empty = negated ? is + 2 : is + 1;
    if (!word_is(src, empty, "empty")) continue;
    edits.push_back({*open, w[empty].end, negated ? "TRUE" : "FALSE"});
  }
  return edited(src, src.text(), edits);
}

// Keeps the left operand only: a MULTISET UNION DISTINCT b AS c becomes a AS c. The AS marks where
// the right operand ends; with none after it nothing is removed.
PassResult strip_multiset_set_ops(const Source& src) {
  const auto& w = src.words();
  const auto next_as = next_word_where(src, [](const WordToken& x) { return x.word() == "as"; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "multiset" || !word_in(src, i + 1, {"union", "except", "intersect"})) continue;
    std::size_t k = i + 2;
    if (word_in(src, k, {"distinct", "all"})) ++k;
    const std::size_t as = next_as[std::min(k, w.size())];
    if (as < w.size()) spans.push_back({w[i].start, w[as].start});
  }
  return without(src, src.text(), spans);
}

// The span runs from SIBLINGS to the start of BY, which leaves ORDER BY with its single space.
PassResult strip_order_siblings_by(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if (words_are(src, i, {"order", "siblings", "by"})) spans.push_back({w[i + 1].start, w[i + 2].start});
  return without(src, src.text(), spans);
}

}  // namespace quorlane::textnorm::passes

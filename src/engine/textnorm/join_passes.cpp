// Join forms the planner rejects, and PostgreSQL's '@' operator.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

PassResult rewrite_cross_join_with_on(const Source& src) {
  const auto& w = src.words();
  if (w.size() <= 3) return unchanged(src);
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"cross", "join"})) continue;
    // The edit runs from the start of CROSS to the end of JOIN, so white space or a comment
    // between the two words goes with them.
    if (is_join_or_clause_keyword(src, i + 2)) edits.push_back({w[i].start, w[i + 1].end, "JOIN"});
    ++i;
  }
  return edited(src, src.text(), edits);
}

// From each NATURAL JOIN the scan goes forward to an ON TRUE and cuts just those two words: `a
// NATURAL JOIN b ON TRUE WHERE c` keeps everything but the ON TRUE.
PassResult rewrite_natural_join_on_true(const Source& src) {
  const auto& w = src.words();
  if (w.size() <= 3) return unchanged(src);
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 3 < w.size(); ++i) {
    if (!words_are(src, i, {"natural", "join"})) continue;
    for (std::size_t k = i + 2; k < w.size(); ++k) {
      if (w[k].word() == "on" && word_is(src, k + 1, "true")) {
        spans.push_back({w[k].start, w[k + 1].end});
        // i lands on TRUE and the loop's own step moves past it, so the next search starts behind
        // the removed words.
        i = k + 1;
        break;
      }
      // An ON with another condition does not end the search. A join start or a clause word does,
      // so that the scan never takes the ON TRUE of a later join.
      if (w[k].word() == "on") continue;
      if (is_join_start(src, k) || kClauseWords.contains(w[k].word())) break;
    }
  }
  return without(src, src.text(), spans);
}

PassResult rewrite_generic_join_modifiers(const Source& src) {
  const auto& w = src.words();
  constexpr auto kSides = word_set("left", "right", "full");
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // With a side right before it, OUTER is complete as written, while INNER is dropped: LEFT
    // INNER JOIN ends as LEFT JOIN.
    const bool after_side = i > 0 && kSides.contains(w[i - 1].word());
    if (w[i].word() == "straight_join") {
      edits.push_back({w[i].start, w[i].end, "JOIN"});
    } else if (w[i].word() == "outer" && word_is(src, i + 1, "join") && !after_side) {
      edits.push_back({w[i].start, w[i].end, "FULL OUTER"});
    } else if (w[i].word() == "inner" && after_side && word_is(src, i + 1, "join")) {
      edits.push_back({w[i].start, w[i].end, ""});
    }
  }
  return edited(src, src.text(), edits);
}

PassResult rewrite_postgres_at_operator(const Source& src) {
  const std::string_view t = src.text();
  auto in_operand = [](char c) { return is_ident_char(c) || c == '.'; };
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '@') continue;
    const auto left_last = skip_whitespace_backward(t, c.pos());
    const auto right_start = skip_whitespace(t, c.pos() + 1);
    // Both neighbours must be operand characters, so `a @> b` and `x = @v` stay as they are: one
    // has '>' on the right, the other '=' on the left.
    if (!left_last || !right_start || !in_operand(t[*left_last]) || !in_operand(t[*right_start])) continue;
    std::size_t left = *left_last;
    while (left > 0 && in_operand(t[left - 1])) --left;
    std::size_t right = *right_start;
    while (right < t.size() && in_operand(t[right])) ++right;
    const Replacement edit{left, right,
                           "quorlane_pg_at(" + std::string(src.slice(left, *left_last + 1)) + ", " +
                               std::string(src.slice(*right_start, right)) + ")"};
    // One call rewrites only the first '@' that fits: `t.a @ b.c` becomes `quorlane_pg_at(t.a,
    // b.c)`, and the text behind it is copied as written.
    return edited(src, t, {&edit, 1});
  }
  return unchanged(src);
}

}  // namespace quorlane::textnorm::passes

// What the pass files of this directory share beyond pass_support.hpp: the character before
// and after a position, word tests by index, the end of the statement or group a removal may
// reach, and the operands that stand directly before or after an operator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/bracketed_names.hpp"

namespace quorlane::textnorm::passes {

// The first non-white-space position at or after pos.
inline std::optional<std::size_t> next_pos(const Source& src, std::size_t pos) {
  return text::skip_whitespace(src.text(), pos);
}
// Its character, or 0 when only white space follows.
inline char next_char(const Source& src, std::size_t pos) {
  const auto p = next_pos(src, pos);
  return p ? src[*p] : '\0';
}
// The last non-white-space position before pos.
inline std::optional<std::size_t> prev_pos(const Source& src, std::size_t pos) {
  return text::skip_whitespace_backward(src.text(), pos);
}
inline char prev_char(const Source& src, std::size_t pos) {
  const auto p = prev_pos(src, pos);
  return p ? src[*p] : '\0';
}

// Word i stands where only a name does: after a qualifier (t.isnull) or after AS (AS in), so no
// pass reads it as the operator or clause it spells.
inline bool named_word(const Source& src, std::size_t i) {
  const auto& w = src.words();
  if (i >= w.size()) return false;
  if (prev_char(src, w[i].start) == '.') return true;
  return i > 0 && w[i - 1].word() == "as" && prev_pos(src, w[i].start) == w[i - 1].end - 1;
}

// Word i exists and is one of the given lower-case words.
inline bool word_in(const Source& src, std::size_t i, std::initializer_list<std::string_view> ws) {
  if (i >= src.words().size()) return false;
  const std::string_view w = src.words()[i].word();
  for (std::string_view x : ws)
    if (w == x) return true;
  return false;
}

// After white space, the identifier at pos equals `word` (ASCII case-insensitive): its span.
inline std::optional<Span> identifier_after(const Source& src, std::size_t pos, std::string_view word) {
  const auto at = next_pos(src, pos);
  if (!at) return std::nullopt;
  const auto id = text::read_identifier(src.text(), *at);
  if (!id || !text::equals_ignore_case(src.slice(*id), word)) return std::nullopt;
  return id;
}

// For a word, "(" after white space whose ")" exists: a call's brackets.
inline std::optional<Group> call_after(const Source& src, const WordToken& w) { return group_after(src, w.end); }

// The ';' at parenthesis depth 0, in text order.
std::vector<std::size_t> top_level_semicolons(const Source& src);
// The first ';' at parenthesis depth 0 at or after pos, or the end of the text.
std::size_t statement_end_from(const Source& src, std::size_t pos);
// How far a clause that starts at pos may reach: the ')' of the group that holds it, or at
// top level the end of its statement. A removal that ran past it would take the enclosing
// query's text, or the next statement, with it.
std::size_t clause_limit(const Source& src, std::size_t pos);

// From pos, where a run of items at its own bracket depth ends: at the ')' that closes the
// group holding it, at a ';', or at a word of `ends` outside brackets; else the text's end.
// Square brackets count, so an array's items never end the run.
template <typename Ends>
std::size_t bracketed_run_end(const Source& src, std::size_t pos, const Ends& ends) {
  const auto& w = src.words();
  std::size_t parens = 0, squares = 0;
  std::optional<std::vector<text::Span>> names;  // read at the first ';' in square brackets
  std::size_t k = src.first_word_from(pos);
  for (text::Cursor c(src, pos); !c.done(); c.next()) {
    const char ch = c.ch();
    while (k < w.size() && w[k].start < c.pos()) ++k;
    if (ch == '(') {
      ++parens;
    } else if (ch == ')') {
      if (parens == 0) return c.pos();
      --parens;
    } else if (ch == '[') {
      ++squares;
    } else if (ch == ']') {
      if (squares > 0) --squares;
    } else if (parens == 0 && squares == 0 &&
               (ch == ';' || (k < w.size() && w[k].start == c.pos() && ends.contains(w[k].word())))) {
      return c.pos();
    } else if (parens == 0 && ch == ';') {
      // A ';' in square brackets that never close ends the statement, as the statement cut
      // ends it: the run never reaches into the next statement.
      if (!names) names = bracketed_names(src.text());
      const auto in = std::upper_bound(names->begin(), names->end(), c.pos(),
                                       [](std::size_t p, const text::Span& n) { return p < n.end; });
      if (in == names->end() || in->start > c.pos()) return c.pos();
    }
  }
  return src.text().size();
}

// For the passes that scan characters themselves: when a -- or /* */ comment starts at i,
// where it ends (its newline, or past its "*/"; the text's end when it does not close).
inline std::optional<std::size_t> comment_end_at(std::string_view t, std::size_t i) {
  if (i + 1 >= t.size()) return std::nullopt;
  if (t[i] == '-' && t[i + 1] == '-') {
    const std::size_t nl = t.find('\n', i);
    return nl == std::string_view::npos ? t.size() : nl;
  }
  if (t[i] == '/' && t[i + 1] == '*') {
    const std::size_t close = t.find("*/", i + 2);
    return close == std::string_view::npos ? t.size() : close + 2;
  }
  return std::nullopt;
}

// pos starts a statement: only white space and comments stand between it and the text's
// start or the ';' before it.
bool starts_statement(const Source& src, std::size_t pos);

// From the end of a name, the end of the ".name" parts that follow it directly (t.c, db.s.t).
std::size_t dotted_name_end(const Source& src, std::size_t end);
// The start of a dotted name that ends at `start`'s name: the "name." parts before it.
std::size_t dotted_name_start(const Source& src, std::size_t start);

// The operand that ends at the last non-white-space character before pos: a closed literal
// or quoted name, a parenthesised group with the (dotted) name of its call, a number, or a
// dotted name.
std::optional<std::size_t> operand_start(const Source& src, std::size_t pos);
// The operand that starts at pos: a closed literal or quoted name, a parenthesised group, a
// number, or a dotted name with the argument list that follows it.
std::optional<std::size_t> operand_end(const Source& src, std::size_t pos);

// For every word, the last later word at its own depth before the depth first drops below it
// (the words after it in its own group); nothing when there is none.
std::vector<std::optional<std::size_t>> last_word_in_group_run(const Source& src);

// The words ISNULL and NOTNULL used as postfix predicates (not as calls).
std::vector<Replacement> null_predicate_words(const Source& src);
// The '_' between two digits of every number, or every '_' of a number when `all`.
std::vector<Span> number_underscores(const Source& src, bool all);

// Applies the edits, dropping any that contains another one: the inner edit goes first and
// the outer one is made again on the next round.
std::optional<std::string> apply_innermost(const Source& src, std::vector<Replacement> edits);

}  // namespace quorlane::textnorm::passes

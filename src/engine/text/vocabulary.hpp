// The SQL vocabulary the rewrites share, as word sets over the words of a Source: clause
// words, join words, expression boundaries, date parts and interval units, so that every
// rewrite agrees on where a clause, a join or an expression ends.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"
#include "engine/text/source.hpp"

namespace quorlane::text {

// A set of lower-case words.
template <std::size_t N>
struct WordSet {
  std::string_view words[N];
  constexpr bool contains(std::string_view w) const {
    for (std::string_view x : words)
      if (x == w) return true;
    return false;
  }
  // For text as written: ASCII case-insensitive.
  bool contains_ignore_case(std::string_view w) const;
};
template <typename... W>
constexpr auto word_set(W... w) {
  return WordSet<sizeof...(W)>{{std::string_view(w)...}};
}
bool equals_lower(std::string_view text, std::string_view lower_word);
template <std::size_t N>
bool WordSet<N>::contains_ignore_case(std::string_view w) const {
  for (std::string_view x : words)
    if (equals_lower(w, x)) return true;
  return false;
}

inline constexpr auto kClauseWords = word_set("where", "group", "order", "limit", "fetch", "union", "having", "window",
                                              "offset", "except", "qualify", "intersect");
// kClauseWords with format and settings.
inline constexpr auto kClauseWordsWithFormat =
    word_set("where", "group", "order", "limit", "fetch", "union", "having", "window", "offset", "format", "except",
             "qualify", "settings", "intersect");
// With a following JOIN these start a join.
inline constexpr auto kJoinTypeWords = word_set("left", "full", "asof", "right", "inner", "outer", "cross", "natural");

// Word i is `w`.
bool word_is(const Source& src, std::size_t i, std::string_view w);
// Words i, i+1, ... are the given words.
bool words_are(const Source& src, std::size_t i, std::initializer_list<std::string_view> ws);
// Word i starts a join: JOIN, or a join-type word followed by JOIN.
bool is_join_start(const Source& src, std::size_t i);

// The start of the first word at or after `from`, at depth 0, that begins a clause (from
// where group order limit fetch having window offset qualify).
std::optional<std::size_t> find_clause_keyword_token(const Source& src, std::size_t from);
// From word i on: the first ON or USING gives true and its index; the first JOIN or
// clause word gives false and its index; running out gives false and the word count.
struct WordAnswer {
  bool found = false;
  std::size_t index = 0;
};
WordAnswer is_join_clause_word(const Source& src, std::size_t i);
// From word i on: an ON comes before the next join start or clause word.
bool is_join_or_clause_keyword(const Source& src, std::size_t i);
// Among the first `count` words, the last that ends at or before pos and is one of or and
// when then else select having where: the first non-white-space position after it, when
// that lies before pos. It is where the expression holding pos begins.
std::optional<std::size_t> expression_start_before(const Source& src, std::size_t count, std::size_t pos);
// The next word from index `*cursor` on that is AS at depth 0; the cursor moves past it.
std::optional<std::size_t> next_as_token(const Source& src, std::size_t& cursor);
// The NATURAL of every NATURAL CROSS JOIN.
std::vector<Span> natural_cross_join_spans(const Source& src);
// From word index i on, the first clause word (with format and settings).
std::optional<std::size_t> next_clause_token_with_format(const Source& src, std::size_t i);
// Where the clause that starts at `from` ends: at a sort/where/group/... word, a ';' or an
// unmatched ')' at depth 0 (parentheses and brackets counted apart), or the end.
std::size_t clause_end_from(const Source& src, std::size_t from);

// "YEAR", "DAY", ... for a date-part word or its plural (yy, yyyy too); nothing otherwise.
std::optional<std::string_view> canonical_date_part(std::string_view word);
bool is_frame_bound_word(std::string_view word);
// MySQL interval units (lower case; DAY_HOUR and the like; not millisecond).
bool is_compound_interval_unit(std::string_view word);

}  // namespace quorlane::text

// What the text passes share: the toolkit, and a few shapes that recur across passes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/chars.hpp"
#include "engine/text/edit.hpp"
#include "engine/text/items.hpp"
#include "engine/text/operands.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"
#include "engine/text/vocabulary.hpp"

namespace quorlane::textnorm {

using text::Replacement;
using text::Source;
using text::Span;
using text::WordToken;

inline std::string unchanged(const Source& src) { return std::string(src.text()); }

// For a word or group found at `pos`: after white space, a '(' whose ')' exists; the
// positions of both.
struct Group {
  std::size_t open = 0;
  std::size_t close = 0;
};
inline std::optional<Group> group_after(const Source& src, std::size_t pos) {
  const auto open = text::skip_whitespace(src.text(), pos);
  if (!open || src[*open] != '(') return std::nullopt;
  const auto close = text::find_matching_close(src, *open);
  if (!close) return std::nullopt;
  return Group{*open, *close};
}

// For each word index in order, the index of the first word at or after it that `stop`
// accepts (words().size() when none), computed in one backward pass.
template <typename Stop>
std::vector<std::size_t> next_word_where(const Source& src, Stop&& stop) {
  const auto& words = src.words();
  std::vector<std::size_t> next(words.size() + 1, words.size());
  for (std::size_t i = words.size(); i > 0; --i) next[i - 1] = stop(words[i - 1]) ? i - 1 : next[i];
  return next;
}

// Where the parenthesised group that holds pos closes (the end of the text at top level). A
// clause removed from pos never reaches past it: that ')' belongs to the enclosing query.
inline std::size_t enclosing_group_end(const Source& src, std::size_t pos) {
  if (const auto open = src.innermost_open_paren(pos))
    if (const auto close = src.matching_paren(*open)) return *close;
  return src.size();
}

// The words `word` of a group at the group's own depth (not inside nested groups), in order.
inline std::vector<std::size_t> words_at_group_depth(const Source& src, const Group& g, std::string_view word) {
  std::vector<std::size_t> out;
  const auto& w = src.words();
  const std::size_t depth = src.depth_at(g.open + 1);
  for (std::size_t k = src.first_word_from(g.open + 1); k < w.size() && w[k].end <= g.close; ++k)
    if (w[k].word() == word && w[k].depth == depth) out.push_back(k);
  return out;
}

// After the count of a TOP at `end`: the end of the WITH, TIES and PERCENT words that follow.
inline std::size_t top_modifiers_end(const Source& src, std::size_t end) {
  const std::string_view t = src.text();
  while (const auto next = text::skip_whitespace(t, end)) {
    const auto id = text::read_identifier(t, *next);
    if (!id) break;
    const std::string_view word = src.slice(*id);
    if (!text::equals_ignore_case(word, "with") && !text::equals_ignore_case(word, "ties") &&
        !text::equals_ignore_case(word, "percent"))
      break;
    end = id->end;
  }
  return end;
}

// Removes every TOP right after SELECT with its count (read by `count_end` from the first
// non-blank position after TOP: the count's end, or nothing) and its modifiers.
template <typename CountEnd>
std::string remove_top_clauses(const Source& src, CountEnd&& count_end) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!text::words_are(src, i, {"select", "top"})) continue;
    const auto at = text::skip_whitespace(src.text(), w[i + 1].end);
    if (!at) continue;
    if (const std::optional<std::size_t> end = count_end(*at)) spans.push_back({w[i + 1].start, top_modifiers_end(src, *end)});
  }
  return text::remove_spans(src.text(), spans);
}

// Calls `f(cast word index, group, AS words at the group's level)` for every CAST(...) whose
// parentheses close and hold an AS of their own.
template <typename F>
void for_each_cast_with_as(const Source& src, F&& f) {
  const auto& w = src.words();
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "cast") continue;
    const auto g = group_after(src, w[i].end);
    if (!g) continue;
    const auto as = words_at_group_depth(src, *g, "as");
    if (!as.empty()) f(i, *g, as);
  }
}

// The positions of the commas at parenthesis depth 0, in text order.
inline std::vector<std::size_t> top_level_commas(const Source& src) {
  std::vector<std::size_t> out;
  for (text::Cursor c(src); !c.done(); c.next())
    if (c.ch() == ',' && src.depth_at(c.pos()) == 0) out.push_back(c.pos());
  return out;
}

// Runs `step` on its own output until nothing changes, at most `cap` times; each round
// reads the current text afresh.
template <typename Step>
std::string repeat_until_stable(const Source& src, int cap, Step&& step) {
  std::optional<std::string> current;
  Source round;
  for (int i = 0; i < cap; ++i) {
    // The first round reads the pass's own Source; later rounds the text the last one gave.
    const Source& s = current ? round : src;
    std::optional<std::string> next = step(s);
    if (!next || *next == s.text()) break;
    current = std::move(next);
    round.assign(*current);
  }
  return current ? std::move(*current) : std::string(src.text());
}

}  // namespace quorlane::textnorm

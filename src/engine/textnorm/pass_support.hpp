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

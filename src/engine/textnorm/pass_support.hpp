// What the text passes share: the toolkit, and a few shapes that recur across passes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/text/chars.hpp"
#include "engine/textnorm/driver.hpp"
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

inline PassResult unchanged(const Source&) { return std::nullopt; }

// The text a pass gave, its input when it gave none.
inline std::string text_of(const Source& src, PassResult result) {
  return result ? std::move(*result) : std::string(src.text());
}

// `base` is the pass's own input: nothing left to copy when the pass has no edits.
inline bool is_input(const Source& src, std::string_view base) {
  return base.data() == src.text().data() && base.size() == src.text().size();
}
// The edits applied to `base`; nothing when there are none and `base` is the pass's input.
inline PassResult edited(const Source& src, std::string_view base, std::span<const Replacement> edits) {
  if (edits.empty() && is_input(src, base)) return std::nullopt;
  return text::apply_replacements(base, edits);
}
// The nested edits applied to `base`; nothing when there are none and `base` is the pass's input.
inline PassResult nested(const Source& src, std::string_view base, std::vector<text::NestedEdit> edits) {
  if (edits.empty() && is_input(src, base)) return std::nullopt;
  return text::apply_nested_edits(base, std::move(edits));
}
// `base` without the spans; nothing when there are none and `base` is the pass's input.
inline PassResult without(const Source& src, std::string_view base, std::span<const Span> spans) {
  if (spans.empty() && is_input(src, base)) return std::nullopt;
  return text::remove_spans(base, spans);
}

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

// The trimmed text between two positions.
inline std::string trimmed(const Source& src, std::size_t start, std::size_t end) {
  return std::string(text::trim(src.slice(start, end)));
}

// After white space from pos: the identifier there, or nothing.
inline std::optional<Span> identifier_after(const Source& src, std::size_t pos) {
  const auto at = text::skip_whitespace(src.text(), pos);
  return at ? text::read_identifier(src.text(), *at) : std::nullopt;
}
// After white space from pos, the identifier `lower_word` (ASCII case-insensitive).
inline std::optional<Span> keyword_after(const Source& src, std::size_t pos, std::string_view lower_word) {
  const auto id = identifier_after(src, pos);
  if (!id || !text::equals_lower(src.slice(*id), lower_word)) return std::nullopt;
  return id;
}
// The first byte after white space from pos is `c`: its position.
inline std::optional<std::size_t> char_after(const Source& src, std::size_t pos, char c) {
  const auto at = text::skip_whitespace(src.text(), pos);
  if (!at || src[*at] != c) return std::nullopt;
  return at;
}

// Where the operand that ends at pos begins, reading back at pos's own depth: just after the
// nearest boundary word, the nearest ',' of that depth or the '(' that holds pos; nothing
// when the start of the text comes first. Groups on the way are stepped over whole, so
// each operand costs the distance to its separator.
template <std::size_t N>
std::optional<std::size_t> operand_start_back(const Source& src, std::size_t pos, const text::WordSet<N>& boundaries) {
  std::size_t p = pos;
  while (p > 0) {
    --p;
    if (const text::Region* r = src.region_at(p)) {
      p = r->start;
      continue;
    }
    const char c = src[p];
    if (c == ')') {
      if (const auto open = src.matching_paren(p)) p = *open;
    } else if (c == '(' || c == ',') {
      return p + 1;
    } else if (text::is_ident_char(c)) {
      std::size_t s = p;
      while (s > 0 && text::is_ident_char(src[s - 1])) --s;
      if (text::is_ident_start(src[s]) && boundaries.contains_ignore_case(src.slice(s, p + 1))) return p + 1;
      p = s;
    }
  }
  return std::nullopt;
}

// A fixed fragment and what it becomes.
struct Literal {
  std::string_view from, to;
};
// Each replacement in turn, on the text the one before left: every occurrence outside
// opaque regions (text::find_literal), left to right.
inline PassResult replace_literals(const Source& src, std::span<const Literal> chain) {
  std::optional<std::string> current;
  Source read;
  for (const Literal& l : chain) {
    const Source& s = current ? read : src;
    const auto found = text::find_literal(s, l.from);
    if (found.empty()) continue;
    std::vector<Replacement> edits;
    edits.reserve(found.size());
    for (const Span& f : found) edits.push_back({f.start, f.end, std::string(l.to)});
    current = text::apply_replacements(s.text(), edits);
    read.assign(*current);
  }
  return current;
}

// The '<' and '>' of type parameter lists (ARRAY<INT64>, STRUCT<a ARRAY<STRING>>), in text
// order: brackets, not comparison or shift operators.
inline std::vector<std::size_t> type_angle_brackets(const Source& src) {
  std::vector<std::size_t> out;
  std::size_t covered = 0;
  for (const WordToken& w : src.words()) {
    if (w.start < covered) continue;
    const std::string_view word = w.word();
    if (word != "array" && word != "struct" && word != "range" && word != "map") continue;
    const auto open = char_after(src, w.end, '<');
    if (!open) continue;
    const auto close = text::find_matching_close(src, *open, '<', '>');
    if (!close) continue;
    for (text::Cursor c(src, *open); !c.done() && c.pos() <= *close; c.next())
      if (c.ch() == '<' || c.ch() == '>') out.push_back(c.pos());
    covered = *close + 1;
  }
  return out;
}
inline bool is_type_bracket(const std::vector<std::size_t>& brackets, std::size_t pos) {
  return std::binary_search(brackets.begin(), brackets.end(), pos);
}

// For each word index in order, the index of the first word at or after it that `stop`
// accepts (words().size() when none), computed in one backward pass. Word indices fit in
// 32 bits (Source::kMaxSize): a long script has millions of words, and the list is half
// the memory at half the width.
template <typename Stop>
std::vector<std::uint32_t> next_word_where(const Source& src, Stop&& stop) {
  const auto& words = src.words();
  const auto none = static_cast<std::uint32_t>(words.size());
  std::vector<std::uint32_t> next(words.size() + 1, none);
  for (std::size_t i = words.size(); i > 0; --i) next[i - 1] = stop(words[i - 1]) ? static_cast<std::uint32_t>(i - 1) : next[i];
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
PassResult remove_top_clauses(const Source& src, CountEnd&& count_end) {
  const auto& w = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!text::words_are(src, i, {"select", "top"})) continue;
    const auto at = text::skip_whitespace(src.text(), w[i + 1].end);
    if (!at) continue;
    if (const std::optional<std::size_t> end = count_end(*at)) spans.push_back({w[i + 1].start, top_modifiers_end(src, *end)});
  }
  return without(src, src.text(), spans);
}

// The words of each parenthesis depth, in text order, read once the walks have cost more
// than a few readings of all the words: a walk over a group's own words then skips the
// groups nested in it, so that asking at every bracket stays linear on deep input, while
// an ordinary text is walked word by word and builds nothing.
class WordsByDepth {
 public:
  explicit WordsByDepth(const Source& src) : src_(src), budget_(8 * src.words().size() + 4096) {}
  // Calls `f(k)` for each word k from `from` on at `depth` that ends at or before `limit`,
  // in order, while `f` returns true.
  template <typename F>
  void walk(std::size_t from, std::size_t depth, std::size_t limit, F&& f) {
    const auto& w = src_.words();
    std::size_t k = from;
    for (; offsets_.empty() && k < w.size() && w[k].end <= limit; ++k) {
      if (++steps_ > budget_) {
        build();
        break;
      }
      if (w[k].depth == depth && !f(k)) return;
    }
    if (offsets_.empty() || depth + 1 >= offsets_.size()) return;
    const auto first = index_.begin() + static_cast<std::ptrdiff_t>(offsets_[depth]);
    const auto last = index_.begin() + static_cast<std::ptrdiff_t>(offsets_[depth + 1]);
    for (auto it = std::lower_bound(first, last, static_cast<std::uint32_t>(k)); it != last && w[*it].end <= limit; ++it)
      if (!f(*it)) return;
  }

 private:
  void build() {
    const auto& w = src_.words();
    std::size_t deepest = 0;
    for (const WordToken& t : w) deepest = std::max<std::size_t>(deepest, t.depth);
    offsets_.assign(deepest + 2, 0);
    for (const WordToken& t : w) ++offsets_[t.depth + 1];
    for (std::size_t d = 1; d < offsets_.size(); ++d) offsets_[d] += offsets_[d - 1];
    index_.resize(w.size());
    std::vector<std::size_t> next(offsets_.begin(), offsets_.end() - 1);
    for (std::size_t k = 0; k < w.size(); ++k) index_[next[w[k].depth]++] = static_cast<std::uint32_t>(k);
  }
  const Source& src_;
  std::vector<std::size_t> offsets_;  // the words of depth d are index_[offsets_[d], offsets_[d + 1])
  std::vector<std::uint32_t> index_;
  std::size_t budget_;     // word steps walked directly before the index is built
  std::size_t steps_ = 0;
};

// Calls `f(cast word index, group, AS words at the group's level)` for every CAST(...) whose
// parentheses close and hold an AS of their own.
template <typename F>
void for_each_cast_with_as(const Source& src, F&& f) {
  const auto& w = src.words();
  // The casts come in text order, so their brackets are met walking on.
  std::size_t paren = 0;
  std::vector<std::size_t> as;
  WordsByDepth own(src);
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "cast") continue;
    // A '(' after a word and blanks is outside every region: the Source knows its partner.
    const auto open = text::skip_whitespace(src.text(), w[i].end);
    if (!open || src[*open] != '(') continue;
    const auto close = src.matching_paren(*open, paren);
    if (!close) continue;
    as.clear();
    own.walk(i + 1, src.depth_at(*open + 1, paren), *close, [&](std::size_t k) {
      if (w[k].word() == "as") as.push_back(k);
      return true;
    });
    if (!as.empty()) f(i, Group{*open, *close}, std::as_const(as));
  }
}

// Calls `f(group word index, group)` for every GROUP BY GROUPING SETS (...) whose brackets
// close; the walk goes on after SETS.
template <typename F>
void for_each_grouping_sets(const Source& src, F&& f) {
  const auto& w = src.words();
  for (std::size_t i = 0; i + 3 < w.size();) {
    if (!text::words_are(src, i, {"group", "by", "grouping"}) || w[i + 3].word() != "sets") {
      ++i;
      continue;
    }
    if (const auto g = group_after(src, w[i + 3].end)) f(i, *g);
    i += 4;
  }
}

// The positions of the commas at parenthesis depth 0, in text order.
inline std::vector<std::size_t> top_level_commas(const Source& src) {
  std::vector<std::size_t> out;
  for (text::Cursor c(src); !c.done(); c.next())
    if (c.ch() == ',' && src.depth_at(c.pos()) == 0) out.push_back(c.pos());
  return out;
}

// The text of a pass made of stages, each reading the text the one before gave (in the default
// lexicon). A stage that changes nothing leaves the last reading in place, so a pass whose
// stages find nothing reads its text once.
class StageText {
 public:
  explicit StageText(const Source& src) : current_(&src) {
    if (!(src.lexicon() == text::Lexicon{})) take_text(std::string(src.text()));
  }
  const Source& source() const { return *current_; }
  void take(PassResult next) {
    if (next && *next != current_->text()) take_text(std::move(*next));
  }
  void take(std::string next) {
    if (next != current_->text()) take_text(std::move(next));
  }
  PassResult result() { return texts_.empty() ? PassResult{} : PassResult{std::move(texts_.back())}; }

 private:
  void take_text(std::string next) {
    texts_.push_back(std::move(next));
    sources_.emplace_back(texts_.back());
    current_ = &sources_.back();
  }
  const Source* current_;
  std::deque<std::string> texts_;  // the Sources view these
  std::deque<Source> sources_;
};

// Runs `step` on its own output until nothing changes, at most `cap` times, or once more
// than the text has groups: a round rewrites the sites whose own sites are done, so a chain
// or a nesting of sites takes a round a link, and every link has a group of its own. Each
// round reads the current text afresh.
template <typename Step>
PassResult repeat_until_stable(const Source& src, int cap, Step&& step) {
  std::optional<std::string> current;
  Source round({}, src.lexicon());
  const std::size_t rounds = std::max<std::size_t>(static_cast<std::size_t>(cap), src.paren_count() / 2 + 2);
  for (std::size_t i = 0; i < rounds; ++i) {
    // The first round reads the pass's own Source; later rounds the text the last one gave.
    const Source& s = current ? round : src;
    std::optional<std::string> next = step(s);
    if (!next || *next == s.text()) break;
    current = std::move(next);
    round.assign(*current);
  }
  return current;
}

}  // namespace quorlane::textnorm

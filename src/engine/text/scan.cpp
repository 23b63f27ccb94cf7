/*
 * Searches a Source for brackets, separators and keywords, and cuts lists into items. Parentheses
 * can be matched by lookup in the pairs the Source has recorded; other bracket kinds are counted
 * while walking. Forward walks use a Cursor and backward ones jump to the start of each region, so
 * both pass over opaque text. Keyword searches go through the word list instead of the characters.
 */
#include "engine/text/scan.hpp"

#include "engine/text/chars.hpp"

namespace quorlane::text {
namespace {

// Three separate counters, none going below zero.
struct Nesting {
  std::size_t paren = 0, square = 0, other = 0;
  char other_open, other_close;
  bool at_top() const { return paren == 0 && square == 0 && other == 0; }
  void step(char c) {
    // Staying at zero lets a stray closer pass: in a > b, c the '>' changes nothing and the comma
    // is still at the top.
    auto down = [](std::size_t& n) { n = n > 0 ? n - 1 : 0; };
    if (c == '(') ++paren;
    else if (c == ')') down(paren);
    else if (c == '[') ++square;
    else if (c == ']') down(square);
    else if (c == other_open) ++other;
    else if (c == other_close) down(other);
  }
};

}  // namespace

std::optional<std::size_t> skip_string_literal(const Source& src, std::size_t pos) {
  if (pos >= src.size() || src[pos] != '\'') return std::nullopt;
  const Region* r = src.region_starting_at(pos);
  if (!r || r->kind != RegionKind::SingleQuoted || !r->closed) return std::nullopt;
  return r->end;
}

std::optional<std::size_t> quoted_run_end(const Source& src, std::size_t pos) {
  if (pos < src.size() && (src[pos] == '\'' || src[pos] == '"' || src[pos] == '`')) {
    const Region* r = src.region_starting_at(pos);
    if (!r || !r->closed) return std::nullopt;
    return r->end;
  }
  const std::size_t w = src.first_word_from(pos);
  if (w == src.words().size()) return std::nullopt;
  return src.words()[w].end;
}

std::optional<std::size_t> find_matching_close(const Source& src, std::size_t pos, char open, char close) {
  // A '(' at pos itself is answered from the recorded pairs; otherwise the walk starts at pos and
  // may meet its first bracket further on.
  if (open == '(' && close == ')' && pos < src.size() && src[pos] == '(' && !src.is_opaque(pos))
    return src.matching_paren(pos);
  std::size_t depth = 0;
  for (Cursor c(src, pos); !c.done(); c.next()) {
    if (c.ch() == open) {
      ++depth;
    } else if (c.ch() == close) {
      if (depth == 0) return std::nullopt;
      if (--depth == 0) return c.pos();
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_matching_open(const Source& src, std::size_t close_pos, char open, char close) {
  if (close_pos >= src.size() || src[close_pos] != close || src.is_opaque(close_pos)) return std::nullopt;
  if (open == '(' && close == ')') return src.matching_paren(close_pos);
  // Backwards to the nearest `open` that balances the stretch in between.
  std::size_t depth = 0;
  // Starting one past the closer makes the first step count it, so depth is at least 1 before any
  // decrement.
  std::size_t pos = close_pos + 1;
  while (pos > 0) {
    --pos;
    if (const Region* r = src.region_at(pos)) {
      pos = r->start;
      continue;
    }
    if (src[pos] == close) {
      ++depth;
    } else if (src[pos] == open) {
      if (--depth == 0) return pos;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> skip_paren_group(const Source& src, std::size_t pos) {
  std::size_t p = pos;
  while (p < src.size() && is_blank(src[p])) ++p;
  if (p >= src.size() || src[p] != '(') return pos;
  const auto close = find_matching_close(src, p);
  if (!close) return std::nullopt;
  return *close + 1;
}

bool has_top_level_comma(const Source& src, Span range) {
  // Angle brackets are not counted here, so map<a, b> has a top-level comma although
  // split_top_level keeps it as one item.
  Nesting n{0, 0, 0, '{', '}'};
  for (Cursor c(src, range.start); !c.done() && c.pos() < range.end; c.next()) {
    const char ch = c.ch();
    if (ch == ',' && n.at_top()) return true;
    // One shared counter for the three bracket kinds.
    if (ch == '(' || ch == '[' || ch == '{') ++n.paren;
    else if ((ch == ')' || ch == ']' || ch == '}') && n.paren > 0) --n.paren;
  }
  return false;
}

std::optional<std::size_t> find_top_level_colon(const Source& src, Span range) {
  Nesting n{0, 0, 0, '<', '>'};
  for (Cursor c(src, range.start); !c.done() && c.pos() < range.end; c.next()) {
    if (c.ch() == ':' && n.at_top()) return c.pos();
    n.step(c.ch());
  }
  return std::nullopt;
}

std::optional<std::size_t> find_pipe_operator(const Source& src, std::size_t from) {
  std::size_t depth = 0;
  for (Cursor c(src, from); !c.done(); c.next()) {
    const char ch = c.ch();
    // A ')' that closes a group opened before from leaves the depth at 0: from the start of a) |>
    // b the result is 3.
    if (ch == '(') ++depth;
    else if (ch == ')') depth = depth > 0 ? depth - 1 : 0;
    else if (ch == '|' && depth == 0 && c.pos() + 1 < src.size() && src[c.pos() + 1] == '>') return c.pos();
  }
  return std::nullopt;
}

std::optional<std::size_t> prev_top_level_comma(const Source& src, std::size_t pos) {
  // Backwards over the commas before pos; each one's depth is a lookup.
  std::size_t p = pos > src.size() ? src.size() : pos;
  while (p > 0) {
    --p;
    if (const Region* r = src.region_at(p)) {
      p = r->start;
      continue;
    }
    // depth_at counts from the start of the text, not from pos. In x, f(a, b) with pos at b the
    // inner comma has depth 1, so the result is 1.
    if (src[p] == ',' && src.depth_at(p) == 0) return p;
  }
  return std::nullopt;
}

std::vector<Span> split_top_level(const Source& src, Span range) {
  std::vector<Span> items;
  Nesting n{0, 0, 0, '<', '>'};
  std::size_t start = range.start;
  auto add = [&](std::size_t end) {
    const Span t = trim_span(src.text(), {start, end});
    // Empty items are dropped, so the number of items does not follow from the commas: a,,b gives
    // two.
    if (t.end > t.start) items.push_back(t);
  };
  for (Cursor c(src, range.start); !c.done() && c.pos() < range.end; c.next()) {
    if (c.ch() == ',' && n.at_top()) {
      add(c.pos());
      start = c.pos() + 1;
    } else {
      n.step(c.ch());
    }
  }
  add(range.end);
  return items;
}

std::vector<std::string_view> split_top_level(std::string_view text) {
  const Source src(text);
  std::vector<std::string_view> out;
  // The views point into the caller's text, so they stay valid after the local Source is gone.
  for (const Span& s : split_top_level(src, {0, text.size()})) out.push_back(text.substr(s.start, s.end - s.start));
  return out;
}

std::optional<std::vector<std::string_view>> list_item_names(const Source& src, Span range) {
  std::vector<std::string_view> names;
  for (const Span& item : split_top_level(src, range)) {
    // Whatever follows the name is ignored, so a int, b text gives a and b; one item like (c)
    // makes the whole result nothing.
    const auto id = read_identifier(src.text(), item.start);
    if (!id) return std::nullopt;
    names.push_back(src.slice(*id));
  }
  if (names.empty()) return std::nullopt;
  return names;
}

namespace {

std::optional<Span> keyword_among_words(const Source& src, std::size_t from, std::size_t end, std::size_t base_depth,
                                        std::string_view keyword) {
  const auto& words = src.words();
  std::size_t i = src.first_word_from(from);
  // A word that holds `from` counts from `from` on.
  if (i > 0 && words[i - 1].end > from && from < end) {
    const WordToken& w = words[i - 1];
    std::size_t s = from;
    while (s < w.end && !is_ident_start(src[s])) ++s;
    // The slice is the text as written, hence the case-insensitive compare; the words below are
    // already lower-cased. For xselect with from at 1, select matches as 1 to 7.
    if (s < w.end && w.depth == base_depth && equals_ignore_case(src.slice(s, w.end), keyword)) return Span{s, w.end};
  }
  for (; i < words.size() && words[i].start < end; ++i) {
    if (words[i].end > end) break;
    // The depth has to be equal, so a keyword in a nested subquery is passed over.
    if (words[i].depth == base_depth && words[i].word() == keyword) return Span{words[i].start, words[i].end};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Span> find_keyword(const Source& src, std::size_t from, std::string_view keyword) {
  return keyword_among_words(src, from, src.size(), 0, keyword);
}

std::optional<Span> find_keyword_in(const Source& src, Span range, std::string_view keyword) {
  // For (select a from t), a range that starts after the '(' has depth 1 and finds FROM; one that
  // starts on it has depth 0 and does not.
  return keyword_among_words(src, range.start, range.end, src.depth_at(range.start), keyword);
}

}  // namespace quorlane::text

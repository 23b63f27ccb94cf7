// Shapes that passes of several dialects read alike: the columns of a GROUPING SETS list,
// where a clause that follows a relation (time travel, FOR SYSTEM_TIME) ends, a leading WITH
// and ${...} parameters.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {

// The expressions a GROUPING SETS (...) list groups by, each once, in order of appearance:
// a set in brackets gives its items, any other set is one item, () gives nothing. With
// `names_only`, nothing unless every item is a plain (dotted) name. Grouping by all of them
// keeps every column of the select list a grouped one, which the first set alone would not.
inline std::optional<std::vector<std::string_view>> grouping_set_items(const Source& src, const Group& g,
                                                                        bool names_only) {
  auto plain = [](std::string_view item) {
    return !item.empty() &&
           std::all_of(item.begin(), item.end(), [](char c) { return text::is_ident_char(c) || c == '.'; });
  };
  std::vector<std::string_view> out;
  auto add = [&](std::string_view item) {
    if (names_only && !plain(item)) return false;
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    return true;
  };
  for (const Span& item : text::split_top_level(src, {g.open + 1, g.close})) {
    if (src[item.start] == '(' && text::find_matching_close(src, item.start) == item.end - 1) {
      for (const Span& inner : text::split_top_level(src, {item.start + 1, item.end - 1}))
        if (!add(src.slice(inner))) return std::nullopt;
    } else if (!add(src.slice(item))) {
      return std::nullopt;
    }
  }
  return out;
}

inline std::string join_items(const std::vector<std::string_view>& items) {
  std::string out;
  for (const std::string_view n : items) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// Where a clause written after a relation (VERSION AS OF ..., FOR SYSTEM_TIME AS OF ...)
// ends, reading from `from` at the relation's depth: at the next join, join condition or
// clause word, at a ',' or ';' of that depth, or at the ')' of the group that holds it.
// A word deeper down (inside the time expression) ends nothing.
inline std::size_t relation_clause_end(const Source& src, std::size_t from) {
  constexpr auto kEnds = text::word_set("join", "left", "right", "full", "inner", "outer", "cross", "natural", "anti",
                                        "semi", "on", "using", "where", "group", "order", "limit", "fetch", "union",
                                        "having", "window", "offset", "except", "qualify", "intersect", "lateral",
                                        "pivot", "unpivot", "sort", "cluster", "distribute");
  const std::size_t depth = src.depth_at(from);
  const std::size_t limit = depth > 0 ? enclosing_group_end(src, from) : text::statement_end(src, from);
  const auto& w = src.words();
  std::size_t end = limit;
  for (std::size_t k = src.first_word_from(from); k < w.size() && w[k].start < limit; ++k) {
    if (w[k].depth == depth && kEnds.contains(w[k].word())) {
      end = w[k].start;
      break;
    }
  }
  for (text::Cursor c(src, from); !c.done() && c.pos() < end; c.next())
    if (c.ch() == ',' && src.depth_at(c.pos()) == depth) return c.pos();
  return end;
}

// In a clause [start, end) that a relation's alias may close ("... AS l", "... l"), where
// that alias begins; `end` when there is none. A bare alias counts only after a value
// that is one primary (a literal, a number, a call), so that the last word of an
// expression is never taken for one.
inline std::size_t trailing_alias_start(const Source& src, std::size_t value_start, std::size_t end) {
  const auto& w = src.words();
  const auto last = src.last_word_before(end);
  if (!last || w[*last].start < value_start || !text::is_all_whitespace(src.slice(w[*last].end, end))) return end;
  const std::size_t depth = src.depth_at(value_start);
  if (w[*last].depth != depth || text::is_grammar_word(w[*last].word())) return end;
  if (*last > 0 && w[*last - 1].word() == "as" && w[*last - 1].start >= value_start && w[*last - 1].depth == depth)
    return w[*last - 1].start;
  const auto v = text::skip_whitespace(src.text(), value_start);
  const auto v_end = v ? text::primary_end_at(src, *v) : std::nullopt;
  if (v_end && *v_end < w[*last].start && text::is_all_whitespace(src.slice(*v_end, w[*last].start)) &&
      text::skip_whitespace(src.text(), *v_end) == w[*last].start)
    return w[*last].start;
  return end;
}

// Where the items of a WITH that opens the text begin (after WITH and RECURSIVE); nothing
// when the text opens otherwise. Only comments may come before the WITH.
inline std::optional<std::size_t> leading_with_items(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::size_t i = 0;
  while (i < w.size() && w[i].word() != "with") ++i;
  if (i == w.size() || !text::only_blank_or_comments(src, {0, w[i].start})) return std::nullopt;
  std::size_t p = text::skip_whitespace(t, w[i].end).value_or(t.size());
  if (const auto rec = text::read_identifier(t, p); rec && text::equals_lower(src.slice(*rec), "recursive"))
    p = text::skip_whitespace(t, rec->end).value_or(t.size());
  return p;
}

// Each ${name} outside strings and comments replaced by what `with` makes of its name, or
// kept when it gives nothing. An opening with no closing brace after it ends the reading:
// none after it can close either.
template <class With>
PassResult replace_dollar_braces(const Source& src, With with) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  text::Cursor c(src);
  while (!c.done()) {
    const std::size_t at = c.pos();
    if (c.ch() != '$' || at + 1 >= t.size() || t[at + 1] != '{') {
      c.next();
      continue;
    }
    const std::size_t close = t.find('}', at + 2);
    if (close == std::string_view::npos) break;
    if (std::optional<std::string> by = with(t.substr(at + 2, close - at - 2))) edits.push_back({at, close + 1, std::move(*by)});
    c.seek(close + 1);
  }
  return edited(src, t, edits);
}

}  // namespace quorlane::textnorm::passes

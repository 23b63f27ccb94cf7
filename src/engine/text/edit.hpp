// Edits against one text: every position refers to the text the edits were collected on,
// so a rewrite never adjusts positions while it collects, and applies all of them in one
// splice at the end.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorlane::text {

// A half-open byte range [start, end).
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Span&) const = default;
};

// The bytes [start, end) replaced by `text`: an empty range inserts, an empty text deletes.
struct Replacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  bool operator==(const Replacement&) const = default;
};

// Applies the edits in position order (equal starts keep their given order). An edit that
// starts before the end of one already applied is dropped whole, so of two overlapping
// edits the one that starts first wins; edits that only touch are both applied.
std::string apply_replacements(std::string_view text, std::span<const Replacement> edits);

// Deletes the spans, sorted by start and then end; a span that starts inside one already
// removed is dropped whole (of two spans with one start the shorter wins).
std::string remove_spans(std::string_view text, std::span<const Span> spans);

}  // namespace quorlane::text

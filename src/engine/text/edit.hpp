// Edits against one text: every position refers to the text the edits were collected on,
// so a rewrite never adjusts positions while it collects, and applies all of them in one
// splice at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An edit whose new text is built from pieces: fixed text, or a stretch of the original
// text with the edits that lie inside that stretch applied to it. A rewrite whose operands
// may hold other rewrites (a << b << c, f(g(x).a).b) collects all of them in one scan and
// lets the splice nest them, instead of rescanning its own output.
struct Piece {
  std::string text;
  std::optional<Span> source;  // when set, the piece is that stretch of the original text
  static Piece fixed(std::string t) { return {std::move(t), std::nullopt}; }
  static Piece from(Span s) { return {{}, s}; }
};
struct NestedEdit {
  Span span;
  std::vector<Piece> pieces;
};

// Applies the edits. An edit that lies inside another is applied within the pieces of the
// outer one that hold it (and dropped when no source piece holds it whole); an edit that
// overlaps another without lying inside it is dropped, the one that starts first winning.
// Nesting costs no stack: the splice keeps its own.
std::string apply_nested_edits(std::string_view text, std::vector<NestedEdit> edits);

}  // namespace quorlane::text

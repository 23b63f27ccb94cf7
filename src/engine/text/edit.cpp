/*
 * Applies a batch of edits or deletions to one text in a single pass. Both functions sort the
 * batch by start and copy the untouched stretches between edits, with a cursor marking how much of
 * the original is already consumed.
 */
#include "engine/text/edit.hpp"

#include <algorithm>
#include <vector>

namespace quorlane::text {
namespace {

// Positions come from scans of the same text; one outside it is a caller's fault, and
// clamping keeps the splice from reading past the end.
std::size_t clamp(std::size_t p, std::size_t n) { return p < n ? p : n; }

}  // namespace

std::string apply_replacements(std::string_view text, std::span<const Replacement> edits) {
  if (edits.empty()) return std::string(text);
  std::vector<const Replacement*> order;
  order.reserve(edits.size());
  // Pointers spare copying the replacement strings; they refer into `edits`, which must stay
  // unchanged during the call.
  for (const Replacement& r : edits) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(),
                   [](const Replacement* a, const Replacement* b) { return a->start < b->start; });
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;
  for (const Replacement* r : order) {
    const std::size_t start = clamp(r->start, text.size());
    // On "abcdef", 1..3 to X, 2..4 to Y and an insertion of Z at 3 give "aXZdef": Y starts before
    // cursor 3 and is dropped. An insertion sharing its start with a non-empty replacement
    // survives only if it was given first.
    if (start < cursor) continue;
    out.append(text.substr(cursor, start - cursor));
    out.append(r->text);
    // An end before its start acts as an insertion, and the cursor never moves back.
    cursor = std::max(start, clamp(r->end, text.size()));
  }
  out.append(text.substr(cursor));
  return out;
}

std::string remove_spans(std::string_view text, std::span<const Span> spans) {
  if (spans.empty()) return std::string(text);
  std::vector<Span> order(spans.begin(), spans.end());
  std::sort(order.begin(), order.end(),
            [](const Span& a, const Span& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;
  for (const Span& s : order) {
    const std::size_t start = clamp(s.start, text.size());
    if (start < cursor) continue;
    out.append(text.substr(cursor, start - cursor));
    cursor = std::max(start, clamp(s.end, text.size()));
  }
  out.append(text.substr(cursor));
  return out;
}

}  // namespace quorlane::text

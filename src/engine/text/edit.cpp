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
  for (const Replacement& r : edits) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(),
                   [](const Replacement* a, const Replacement* b) { return a->start < b->start; });
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;
  for (const Replacement* r : order) {
    const std::size_t start = clamp(r->start, text.size());
    if (start < cursor) continue;
    out.append(text.substr(cursor, start - cursor));
    out.append(r->text);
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

namespace {

// The edits as a forest: each edit's children are the edits that lie inside it, in order.
struct EditTree {
  std::vector<NestedEdit> edits;
  std::vector<std::vector<std::size_t>> children;  // index edits.size() holds the roots
};

EditTree build_tree(std::string_view text, std::vector<NestedEdit> edits) {
  for (NestedEdit& e : edits) {
    e.span.start = clamp(e.span.start, text.size());
    e.span.end = std::max(e.span.start, clamp(e.span.end, text.size()));
  }
  std::stable_sort(edits.begin(), edits.end(), [](const NestedEdit& a, const NestedEdit& b) {
    return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end > b.span.end;
  });
  EditTree t;
  t.edits = std::move(edits);
  const std::size_t root = t.edits.size();
  t.children.resize(root + 1);
  std::vector<std::size_t> open;  // the chain of edits that hold the current position
  std::size_t last_root_end = 0;
  for (std::size_t i = 0; i < t.edits.size(); ++i) {
    const Span s = t.edits[i].span;
    while (!open.empty() && t.edits[open.back()].span.end <= s.start) open.pop_back();
    if (open.empty()) {
      if (s.start < last_root_end) continue;
      t.children[root].push_back(i);
      last_root_end = s.end;
      open.push_back(i);
      continue;
    }
    const Span outer = t.edits[open.back()].span;
    // Inside means strictly smaller; an equal span or one that runs past the outer edit's
    // end overlaps it.
    if (s.end > outer.end || (s.start == outer.start && s.end == outer.end)) continue;
    auto& siblings = t.children[open.back()];
    if (!siblings.empty() && t.edits[siblings.back()].span.end > s.start) continue;
    siblings.push_back(i);
    open.push_back(i);
  }
  return t;
}

}  // namespace

std::string apply_nested_edits(std::string_view text, std::vector<NestedEdit> edits) {
  if (edits.empty()) return std::string(text);
  const EditTree t = build_tree(text, std::move(edits));
  const std::size_t root = t.edits.size();
  std::string out;
  out.reserve(text.size());
  // A frame copies one stretch of the text, splicing in the children of `owner` that lie
  // wholly inside it; a child is itself rendered piece by piece on frames of its own.
  struct Frame {
    std::size_t owner;     // whose children may be spliced in
    std::size_t cursor;    // the next byte of the stretch to copy
    std::size_t end;       // the stretch's end
    std::size_t child;     // the next child of owner to look at
    std::size_t edit;      // when rendering an edit: its index, else root
    std::size_t piece;     // the next piece of that edit
  };
  auto first_child_from = [&](std::size_t owner, std::size_t pos) {
    const auto& kids = t.children[owner];
    return static_cast<std::size_t>(std::lower_bound(kids.begin(), kids.end(), pos,
                                                     [&](std::size_t k, std::size_t p) { return t.edits[k].span.start < p; }) -
                                    kids.begin());
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0, text.size(), 0, root, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.edit != root && f.cursor >= f.end) {
      // Between two pieces of an edit: the next piece, or the edit is done.
      const NestedEdit& e = t.edits[f.edit];
      if (f.piece >= e.pieces.size()) {
        stack.pop_back();
        continue;
      }
      const Piece& p = e.pieces[f.piece++];
      if (!p.source) {
        out.append(p.text);
        continue;
      }
      const std::size_t a = clamp(p.source->start, text.size());
      const std::size_t b = std::max(a, clamp(p.source->end, text.size()));
      f.cursor = a;
      f.end = b;
      f.child = first_child_from(f.edit, a);
      continue;
    }
    const auto& kids = t.children[f.owner];
    while (f.child < kids.size() && t.edits[kids[f.child]].span.start < f.cursor) ++f.child;
    if (f.child < kids.size() && t.edits[kids[f.child]].span.start < f.end) {
      const std::size_t k = kids[f.child++];
      const Span s = t.edits[k].span;
      if (s.end > f.end) continue;  // straddles the stretch's end: not spliced here
      out.append(text.substr(f.cursor, s.start - f.cursor));
      f.cursor = s.end;
      stack.push_back({k, s.end, s.end, 0, k, 0});
      continue;
    }
    out.append(text.substr(f.cursor, f.end - f.cursor));
    f.cursor = f.end;
    if (f.edit == root) stack.pop_back();
  }
  return out;
}

}  // namespace quorlane::text

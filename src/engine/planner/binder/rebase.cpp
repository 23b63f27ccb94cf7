// Rewriting bound expressions onto the output of a node below them: the grouping expressions and
// aggregate calls of an Aggregate, the calls of a Window.
#include "engine/planner/binder/binder_impl.hpp"

namespace quorlane::planner::bind {

namespace {

// Returns `e` itself when no child changed. Callers compare pointers to detect a change, so an
// untouched subtree stays shared and is not rebuilt.
ExprPtr replace_in_children(const ExprPtr& e, const Replacements& r) {
  std::vector<ExprPtr> kids = children(*e);
  bool changed = false;
  for (ExprPtr& k : kids) {
    ExprPtr n = vernatic::maybe_grow([&] { return replace_top_down(k, r); });
    if (n != k) {
      k = std::move(n);
      changed = true;
    }
  }
  return changed ? with_new_children(*e, kids) : e;
}

// An alias directly over an aggregate is taken together with it. The walk meets the alias first,
// so the collected expression keeps its name.
bool is_aggregate_unit(const Expr& e) {
  if (e.is<AggregateFunction>()) return true;
  const auto* a = e.as<Alias>();
  return a && a->expr->is<AggregateFunction>();
}

// The nodes `pick` chooses, outermost only, in pre-order; not inside subqueries.
template <typename Pick>
void collect(const ExprPtr& e, UniqueExprs& out, Pick pick) {
  std::vector<ExprPtr> stack{e};
  while (!stack.empty()) {
    ExprPtr x = std::move(stack.back());
    stack.pop_back();
    if (pick(*x)) {
      out.add(x);
      continue;
    }
    std::vector<ExprPtr> kids = children(*x);
    // Pushed in reverse so that the leftmost child is popped first, which gives the pre-order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(std::move(*it));
  }
}

}  // namespace

// The hash only narrows the search and equal() decides. Items keep the order in which they were
// first seen, and a duplicate returns false.
bool UniqueExprs::add(const ExprPtr& e) {
  auto& bucket = by_hash_[hash_value(*e)];
  for (std::size_t i : bucket)
    if (equal(*items_[i], *e)) return false;
  bucket.push_back(items_.size());
  items_.push_back(e);
  return true;
}

// The low byte is 0 for a node that is not binary and the operator plus one otherwise. Two shapes
// that coincide cost only a wasted lookup, because find still compares the expressions.
std::uint32_t Replacements::shape(const Expr& e) {
  const auto* b = e.as<BinaryExpr>();
  return static_cast<std::uint32_t>(e.kind()) << 8 | (b ? static_cast<std::uint32_t>(b->op) + 1 : 0);
}

void Replacements::add(const ExprPtr& e, ExprPtr replacement) {
  shapes_.insert(shape(*e));
  by_hash_[hash_value(*e)].push_back(entries_.size());
  entries_.push_back({e, std::move(replacement)});
}

// The shape test comes first so that a node of an unregistered shape is never hashed. When equal
// expressions were added twice, the first replacement wins. Null means no match, so a replacement
// must not be null itself.
ExprPtr Replacements::find(const Expr& e) const {
  if (!shapes_.count(shape(e))) return nullptr;
  auto it = by_hash_.find(hash_value(e));
  if (it == by_hash_.end()) return nullptr;
  for (std::size_t i : it->second)
    if (equal(*entries_[i].expr, e)) return entries_[i].replacement;
  return nullptr;
}

ExprPtr replace_top_down(const ExprPtr& e, const Replacements& r) {
  if (r.empty()) return e;
  // Down the left spine of a binary chain in a loop, then back up rebuilding what changed.
  std::vector<ExprPtr> spine;
  ExprPtr cur = e;
  ExprPtr bottom;
  for (;;) {
    // The outermost match wins and its replacement is not searched again: with both a + b and a
    // registered, a + b + c has a + b replaced as a whole.
    if (ExprPtr found = r.find(*cur)) {
      bottom = std::move(found);
      break;
    }
    const auto* b = cur->as<BinaryExpr>();
    if (!b) {
      bottom = replace_in_children(cur, r);
      break;
    }
    spine.push_back(cur);
    cur = b->left;
  }
  ExprPtr acc = std::move(bottom);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const auto* b = (*it)->as<BinaryExpr>();
    ExprPtr right = vernatic::maybe_grow([&] { return replace_top_down(b->right, r); });
    // Reusing the node when both sides are the same pointers lets a caller see that nothing
    // changed.
    if (acc == b->left && right == b->right) {
      acc = *it;
    } else {
      const ExprPtr kids[] = {std::move(acc), std::move(right)};
      acc = with_new_children(**it, kids);
    }
  }
  return acc;
}

void collect_aggregates(const ExprPtr& e, UniqueExprs& out) { collect(e, out, is_aggregate_unit); }

void collect_windows(const ExprPtr& e, UniqueExprs& out) {
  collect(e, out, [](const Expr& x) { return x.is<WindowFunction>(); });
}

// The order of the clauses fixes the order of the collected items. Wildcards and order keys
// without an expression have nothing to search.
void collect_from_clauses(const SelectState& st, bool with_having, void (*collect)(const ExprPtr&, UniqueExprs&),
                          UniqueExprs& out) {
  for (const BoundItem& item : st.items)
    if (!item.wildcard) collect(item.value.expr, out);
  if (with_having && st.having) collect(st.having->expr, out);
  if (st.qualify) collect(st.qualify->expr, out);
  for (const OrderKey& k : st.order)
    if (k.expr) collect(k.expr, out);
  for (const ExprPtr& e : st.distinct_on) collect(e, out);
}

bool contains_aggregate(const Expr& e) {
  // Stop ends the walk at the first aggregate, and visit then returns false, hence the negation.
  return !visit(e, [](const Expr& x) { return x.is<AggregateFunction>() ? Recursion::Stop : Recursion::Continue; });
}

bool contains_window(const Expr& e) {
  return !visit(e, [](const Expr& x) { return x.is<WindowFunction>() ? Recursion::Stop : Recursion::Continue; });
}

ExprPtr column_of(const QualifiedField& field) {
  if (field.qualifier) return col(*field.qualifier, field.field.name());
  return col(field.field.name());
}

}  // namespace quorlane::planner::bind

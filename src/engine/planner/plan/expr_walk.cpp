// Walks over expressions: children, visits, bottom-up rewrites, copies, equality and hashing.
// Equality, hashing and visits keep their own stacks; the rewrite follows left spines in a
// loop and grows the stack for everything else.
#include <algorithm>
#include <functional>
#include <tuple>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/planner/plan/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::planner {

// Pointer identity settles shared functions without calling equals(), and two null functions count
// as equal. With just one side null the result is false, since equals() is reached only when both
// are present.
bool operator==(ScalarUdfKey a, ScalarUdfKey b) {
  return a.udf == b.udf || (a.udf && b.udf && a.udf->equals(*b.udf));
}
bool operator==(AggregateUdfKey a, AggregateUdfKey b) {
  return a.udf == b.udf || (a.udf && b.udf && a.udf->equals(*b.udf));
}
// An aggregate never equals a window function: if either side has an aggregate, the aggregate
// handles are compared, and the side without one contributes null, which gives false.
bool operator==(WindowDefinitionKey a, WindowDefinitionKey b) {
  const WindowFunctionDefinition& x = *a.def;
  const WindowFunctionDefinition& y = *b.def;
  if (x.aggregate || y.aggregate) return AggregateUdfKey{x.aggregate.get()} == AggregateUdfKey{y.aggregate.get()};
  return x.window == y.window || (x.window && y.window && x.window->equals(*y.window));
}
// Two subqueries sharing one plan are equal at once; separate plans are compared by content, and a
// null plan equals only another null plan.
bool operator==(SubqueryKey a, SubqueryKey b) {
  const PlanPtr& x = a.subquery->plan;
  const PlanPtr& y = b.subquery->plan;
  return x == y || (x && y && plan_equal(*x, *y));
}

namespace {

template <typename F>
void for_each_child(const Expr& e, F&& f) {
  e.visit([&](const auto& n) { std::decay_t<decltype(n)>::children(n, f); });
}

// A copy of e's record with its children replaced, in order, by next().
template <typename Next>
ExprPtr rebuilt(const Expr& e, Next&& next) {
  return e.visit([&](const auto& n) -> ExprPtr {
    using T = std::decay_t<decltype(n)>;
    // The record is copied first because e may have other owners. T::children then offers the
    // slots in the same order in which children() lists them, so old and new positions line up.
    T copy = n;
    T::children(copy, [&](ExprPtr& c) { c = next(); });
    return make_expr(std::move(copy));
  });
}

using Rewrite = std::function<Result<ExprPtr>(const ExprPtr&)>;

Result<ExprPtr> transform_node(const ExprPtr& e, const Rewrite& fn);

// Children are rewritten before their parent, so fn sees a node whose operands are already final.
// The first failing child ends the walk, and its error is returned unchanged.
Result<ExprPtr> transform_generic(const ExprPtr& e, const Rewrite& fn) {
  std::vector<ExprPtr> old_children = children(*e);
  std::vector<ExprPtr> new_children;
  new_children.reserve(old_children.size());
  bool changed = false;
  for (const ExprPtr& c : old_children) {
    auto r = transform_node(c, fn);
    if (!r) return r;
    // This compares pointers, not contents. If each child comes back as the same object, fn gets
    // the original node and the tree keeps sharing it.
    changed |= *r != c;
    new_children.push_back(std::move(*r));
  }
  return fn(changed ? with_new_children(*e, new_children) : e);
}

// Down the left spine of a binary chain in a loop; each right operand on its own.
Result<ExprPtr> transform_binary(const ExprPtr& top, const Rewrite& fn) {
  // For ((a AND b) AND c) AND d the spine holds the whole chain, then (a AND b) AND c, then a AND
  // b; a is rewritten first. The entries point into nodes that top keeps alive. The caller must
  // pass a BinaryExpr, as the casts are not checked.
  std::vector<const ExprPtr*> spine{&top};
  while ((*spine.back())->as<BinaryExpr>()->left->is<BinaryExpr>()) spine.push_back(&(*spine.back())->as<BinaryExpr>()->left);
  auto left = transform_node((*spine.back())->as<BinaryExpr>()->left, fn);
  if (!left) return left;
  ExprPtr acc = std::move(*left);
  // From the innermost node outwards, acc is the rewritten left operand of the node at hand. In
  // the chain above fn sees a, b, a AND b, c and so on, the same order as the generic walk.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const ExprPtr& node = **it;
    const BinaryExpr& b = *node->as<BinaryExpr>();
    auto right = transform_node(b.right, fn);
    if (!right) return right;
    ExprPtr candidate = (acc == b.left && *right == b.right) ? node : binary(acc, b.op, std::move(*right));
    auto out = fn(candidate);
    if (!out) return out;
    acc = std::move(*out);
  }
  return acc;
}

Result<ExprPtr> transform_node(const ExprPtr& e, const Rewrite& fn) {
  return vernatic::maybe_grow([&]() -> Result<ExprPtr> {
    if (e->is<BinaryExpr>()) return transform_binary(e, fn);
    return transform_generic(e, fn);
  });
}

}  // namespace

std::vector<ExprPtr> children(const Expr& e) {
  std::vector<ExprPtr> out;
  for_each_child(e, [&](const ExprPtr& c) { out.push_back(c); });
  return out;
}

// The span must hold at least one entry for each child of e, in the order of children(); the index
// is not checked.
ExprPtr with_new_children(const Expr& e, std::span<const ExprPtr> new_children) {
  std::size_t i = 0;
  return rebuilt(e, [&] { return new_children[i++]; });
}

// Parents come before their children. The result is false only when fn asked to stop; skipping
// children still counts as a finished walk.
bool visit(const Expr& e, const std::function<Recursion(const Expr&)>& fn) {
  detail::InlineStack<const Expr*> stack;
  stack.push_back(&e);
  while (!stack.empty()) {
    const Expr* x = stack.back();
    stack.pop_back();
    const Recursion r = fn(*x);
    if (r == Recursion::Stop) return false;
    if (r == Recursion::SkipChildren) continue;
    // The children go on in reverse, so that the first is visited next.
    const std::size_t mark = stack.size();
    // Only the entries above mark are reversed, so siblings waiting further down keep their place.
    // Raw pointers suffice, as e owns the tree for the whole walk.
    for_each_child(*x, [&](const ExprPtr& c) { stack.push_back(c.get()); });
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return true;
}

Result<ExprPtr> transform_up(const ExprPtr& e, const std::function<Result<ExprPtr>(const ExprPtr&)>& fn) {
  return transform_node(e, fn);
}

namespace {

ExprPtr copy_tree(const ExprPtr& e);

// A left-deep chain copied in a loop, each right operand on its own.
ExprPtr copy_chain(const ExprPtr& top) {
  const BinaryExpr& b = *top->as<BinaryExpr>();
  // A node without a binary left operand needs no spine, so the vector is spared for the single
  // comparison or sum.
  if (!b.left->is<BinaryExpr>()) return binary(copy_tree(b.left), b.op, copy_tree(b.right));
  std::vector<const BinaryExpr*> spine{&b};
  while (const auto* b = spine.back()->left->as<BinaryExpr>()) spine.push_back(b);
  ExprPtr acc = copy_tree(spine.back()->left);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) acc = binary(std::move(acc), (*it)->op, copy_tree((*it)->right));
  return acc;
}

ExprPtr copy_tree(const ExprPtr& e) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    if (e->is<BinaryExpr>()) return copy_chain(e);
    return e->visit([&](const auto& x) -> ExprPtr {
      using T = std::decay_t<decltype(x)>;
      T copy = x;
      T::children(copy, [](ExprPtr& c) { c = copy_tree(c); });
      // T::children yields expressions only, so a subquery's plan would still be shared with the
      // original without this separate copy.
      if constexpr (requires { copy.subquery; }) copy.subquery.plan = deep_copy(copy.subquery.plan);
      return make_expr(std::move(copy));
    });
  });
}

}  // namespace

ExprPtr deep_copy(const ExprPtr& e) { return e ? copy_tree(e) : nullptr; }

namespace {

constexpr auto child_nodes = [](const Expr& e, auto& out) {
  for_each_child(e, [&](const ExprPtr& c) { out.push_back(c.get()); });
};

}  // namespace

// The last callback accepts each pair, so it adds no condition of its own to the comparison.
bool equal(const Expr& a, const Expr& b) {
  return detail::tree_equal(a, b, child_nodes, [](const Expr&, const Expr&) { return true; });
}

std::size_t hash_value(const Expr& e) {
  return detail::tree_hash(e, child_nodes, [](const Expr&, std::size_t&) {});
}

// Mixes the kind with the hash of attrs(), and does not walk the children itself.
std::size_t node_hash(const Expr& e) {
  std::size_t h = static_cast<std::size_t>(e.kind());
  hash_mix(h, e.visit([](const auto& n) { return detail::hash_attrs(n.attrs()); }));
  return h;
}

}  // namespace quorlane::planner

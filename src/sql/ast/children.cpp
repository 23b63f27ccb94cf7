/*
 * Wraps the per-kind slot lookups of ast_detail as vectors of borrowed pointers and as a
 * stack-driven pre-order walk.
 */
#include "sql/ast/children.hpp"

namespace vernatic {

std::vector<NamedChild> named_children(const Expression& n) {
  std::vector<NamedChild> out;
  ast_detail::named_children_of(n, out);
  return out;
}

std::vector<ListChild> list_children(const Expression& n) {
  std::vector<ListChild> out;
  ListChild l{};
  if (ast_detail::list_child_of(n, l)) out.push_back(l);
  return out;
}

std::vector<const Expression*> direct_children(const Expression& n) {
  std::vector<const Expression*> out;
  std::vector<NamedChild> named;
  ast_detail::named_children_of(n, named);
  for (const auto& c : named) out.push_back(c.node);
  ListChild l{};
  if (ast_detail::list_child_of(n, l)) {
    // These point into the list's own vector, so growing that list invalidates them.
    for (const auto& c : *l.nodes) out.push_back(&c);
  }
  return out;
}

const Expression* DfsIter::next() {
  if (stack_.empty()) return nullptr;
  const Expression* n = stack_.back();
  stack_.pop_back();
  named_.clear();
  ast_detail::named_children_of(*n, named_);
  for (auto it = named_.rbegin(); it != named_.rend(); ++it) stack_.push_back(it->node);
  ListChild l{};
  if (ast_detail::list_child_of(*n, l)) {
    // Pushed last, so popped first: named a, b with list x, y are visited x, y, a, b, whereas
    // direct_children gives a, b, x, y.
    for (auto it = l.nodes->rbegin(); it != l.nodes->rend(); ++it) stack_.push_back(&*it);
  }
  return n;
}

}  // namespace vernatic

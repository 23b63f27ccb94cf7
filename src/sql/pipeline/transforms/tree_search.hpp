// A read-only search of a whole tree, for passes whose rewrite walk changes nothing on most
// statements: the pass asks first whether any node could change and returns the statement as it
// is when none can, which costs one scan instead of a walk that moves every node.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/for_each_child.hpp"

namespace vernatic::xform {

// Whether `test` accepts any node of the tree, the root included; stops at the first. Every child
// is offered (the complete traversal), so a search reaches at least the nodes a walk reaches. A
// work list, so that a deep tree costs heap, not stack.
template <class Test>
bool any_node_where(const Expression& root, Test&& test) {
  std::vector<const Expression*> todo;
  todo.reserve(64);
  todo.push_back(&root);
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (test(*e)) return true;
    for_each_child(*e, [&](const Expression& child) { todo.push_back(&child); });
  }
  return false;
}

}  // namespace vernatic::xform

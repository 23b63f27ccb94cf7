// The children that analyses walk: each node kind exposes a fixed set of child slots (the
// "children" section of nodes.def), and a kind outside that set counts as a leaf even when
// its payload holds nodes. The entries borrow the tree; it must outlive them.
#pragma once

#include <optional>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

// One child node and the name of the slot it sits in.
struct NamedChild {
  const char* slot;
  const Expression* node;
};

// The one list of nodes that some kinds hold as their main content.
struct ListChild {
  const char* slot;
  const std::vector<Expression>* nodes;
};

// The named children of n, in slot order.
std::vector<NamedChild> named_children(const Expression& n);
// At most one entry: the list child of the kinds that have one (also when it is empty).
std::vector<ListChild> list_children(const Expression& n);
// The direct children as one list: the named children, then the nodes of the list child.
std::vector<const Expression*> direct_children(const Expression& n);

// Pre-order walk: a node, then the subtrees of its list child, then those of its named
// children. Uses its own stack, so any depth is walked.
class DfsIter {
 public:
  explicit DfsIter(const Expression& root) { stack_.push_back(&root); }
  // The next node of the walk, or null when the walk is over.
  const Expression* next();

 private:
  std::vector<const Expression*> stack_;
  std::vector<NamedChild> named_;  // reused between steps
};

namespace ast_detail {
void named_children_of(const Expression& n, std::vector<NamedChild>& out);
bool list_child_of(const Expression& n, ListChild& out);
}  // namespace ast_detail

}  // namespace vernatic

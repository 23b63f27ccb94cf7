// Read-only syntax tree nodes shared between the tables of the tree diff and the column
// lookup. A SharedNode is a node as it stood in a tree: the handle keeps the tree it came
// from alive, so holding a node deep inside a large tree costs one pointer, not a copy of
// its subtree. Code that wants to change a node takes a clone() of it.
#pragma once

#include <memory>

#include "sql/ast/ast.hpp"

namespace vernatic {

using SharedNode = std::shared_ptr<const Expression>;

// A node that nothing else holds.
inline SharedNode share_node(Expression e) { return std::make_shared<const Expression>(std::move(e)); }

// `node`, which lies inside the tree that `owner` keeps alive.
template <typename T>
SharedNode node_within(const std::shared_ptr<T>& owner, const Expression& node) {
  return SharedNode(owner, &node);
}

}  // namespace vernatic

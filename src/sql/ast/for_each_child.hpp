// The complete child traversal: every node held anywhere in a node's payload, directly or
// inside optional, list, tuple, record and enum values, in field declaration order, lists
// in order. Unlike the named children of children.hpp, which expose the slots the analyses
// walk, nothing is left out. One level only: the callback decides whether to go deeper, so
// a walk over a deep tree keeps its own work list.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

// Calls f(Expression&) on every child node of e. f may replace or change a child; it must
// not change the structure of e's payload (a list holding the child, an optional) while the
// traversal runs.
template <typename F>
void for_each_child(Expression& e, F&& f) {
  if (!e.payload_ptr()) return;
  using Fn = std::remove_reference_t<F>;
  ChildVisit visit{const_cast<void*>(static_cast<const void*>(std::addressof(f))),
                   [](void* context, Expression& child) { (*static_cast<Fn*>(context))(child); }};
  ast_detail::payload_children(e.kind(), const_cast<void*>(e.payload_ptr()), visit);
}

// Adds every child node of e to `out`, in the order for_each_child visits them.
inline void gather_children(const Expression& e, std::vector<const Expression*>& out) {
  if (!e.payload_ptr()) return;
  ChildVisit visit{nullptr, nullptr, &out};
  ast_detail::payload_children(e.kind(), const_cast<void*>(e.payload_ptr()), visit);
}

// Calls f(const Expression&) on every child node of e.
template <typename F>
void for_each_child(const Expression& e, F&& f) {
  // The traversal only reads; the children are handed on as const.
  for_each_child(const_cast<Expression&>(e), [&f](Expression& child) { f(static_cast<const Expression&>(child)); });
}

}  // namespace vernatic

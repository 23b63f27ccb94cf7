// The child rows of the rewrite walk: for the node kinds that the walk hands to its child
// matcher, which children are rewritten, in which order and how (the rewrite section of
// nodes.def). A kind without a row goes to the pass with its children untouched.
//
//   rewrite_row(k)             the row as data: one RewriteSlot per child step
//   holds_operands(k)          whether k's payload holds nodes (a data type's aside), which a
//                              row or the walk itself must reach
//   rewrite_children(n, v)     hands each child of n, in row order, to the visitor v:
//       bool v.child(const char* slot, Expression& child)
//           one child, to be rewritten through the walk entry and put back in place
//       bool v.list(ChildRewrite how, const char* slot, std::vector<T>& items)
//           a list handed whole to the list rewrite `how` (T: Expression, Cte, LateralView,
//           Ordered, or a pair holding the expressions)
//       template <Kind K, typename Slot> bool v.wrapped(const char* slot, Slot& record)
//           a present optional record (std::optional or OptBox of K's payload), to be walked
//           as a node of kind K; the walk empties the slot when the pass changes the kind
//     A visitor answers false to stop: rewrite_children then returns false at once and
//     visits nothing more. It returns true when every step of the row has run (at once for
//     a kind without a row).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

enum class ChildRewrite : std::uint8_t {
  Walk,              // each node the path reaches, one at a time
  Wrap,              // an optional record walked as a node of its kind
  Expressions,       // the expression list rewrite
  Ctes,              // the common-table-expression list rewrite: each CTE's `this`
  Assignments,       // the assignment list rewrite: each pair's value
  KeyValues,         // the key/value pair rewrite: key, then value
  ConditionResults,  // the condition/result pair rewrite: condition, then result
  LateralViews,      // the lateral-view rewrite: each view's `this`
  OrderLenient,      // the lenient order-by item rewrite
  OrderStrict,       // the strict order-by item rewrite
};

struct RewriteSlot {
  const char* slot;
  ChildRewrite how;
  Kind wrap;  // the kind of a Wrap slot; Null otherwise
};

}  // namespace vernatic

#include "sql/ast/rewrite_children_gen.inc"

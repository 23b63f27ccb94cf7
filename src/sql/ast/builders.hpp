// Builders of the plainest nodes, shared by the parser and the rewriting passes: every field but
// the operands at its default.
#pragma once

#include <utility>

#include "sql/ast/ast.hpp"

namespace vernatic {

template <Kind K>
Expression binary(Expression left, Expression right) {
  BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make<K>(std::move(op));
}

template <Kind K>
Expression unary(Expression operand) {
  UnaryOp op;
  op.this_ = std::move(operand);
  return Expression::make<K>(std::move(op));
}

}  // namespace vernatic

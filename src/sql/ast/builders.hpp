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

// operand.field: a member access.
inline Expression dot(Expression operand, Identifier field) {
  DotAccess d;
  d.this_ = std::move(operand);
  d.field = std::move(field);
  return Expression::make<Kind::Dot>(std::move(d));
}

// A JSON arrow: `->` (JSON), `->>` (text, `scalar`), `#>` and `#>>` (a path, `hash`), each
// marked so that it is written back as the arrow it was.
inline Expression json_arrow(bool scalar, bool hash, Expression doc, Expression path) {
  if (hash && !scalar) {
    JsonPathFunc p;
    p.this_ = std::move(doc);
    p.paths.push_back(std::move(path));
    return Expression::make<Kind::JsonExtractPath>(std::move(p));
  }
  JsonExtractFunc j;
  j.this_ = std::move(doc);
  j.path = std::move(path);
  (hash ? j.hash_arrow_syntax : j.arrow_syntax) = true;
  return scalar ? Expression::make<Kind::JsonExtractScalar>(std::move(j)) : Expression::make<Kind::JsonExtract>(std::move(j));
}

}  // namespace vernatic

// The two tree shapes the tree benchmarks build: a left-deep chain of additions and a wide
// select list of the plain nodes a query is mostly made of.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sql/ast/ast.hpp"

namespace bench {

// t0 + 1 + 2 + ... : 2n - 1 nodes for n terms.
inline vernatic::Expression left_deep_sum(int terms) {
  vernatic::Expression e = vernatic::Expression::column("t0");
  for (int i = 1; i < terms; ++i) {
    vernatic::BinaryOp op;
    op.left = std::move(e);
    op.right = vernatic::Expression::integer_literal(i);
    e = vernatic::Expression::make<vernatic::Kind::Add>(std::move(op));
  }
  return e;
}

// SELECT (column_0 + 0 AS a), (column_1 + 1 AS a), ...: five nodes per item, 5n + 1 in all.
inline vernatic::Expression wide_select(int items) {
  vernatic::Select s;
  for (int i = 0; i < items; ++i) {
    vernatic::BinaryOp op;
    op.left = vernatic::Expression::column("column_" + std::to_string(i));
    op.right = vernatic::Expression::integer_literal(i);
    vernatic::Alias a;
    a.this_ = vernatic::Expression::make<vernatic::Kind::Add>(std::move(op));
    a.alias = vernatic::make_identifier("a");
    vernatic::Paren p;
    p.this_ = vernatic::Expression::make<vernatic::Kind::Alias>(std::move(a));
    s.expressions.push_back(vernatic::Expression::make<vernatic::Kind::Paren>(std::move(p)));
  }
  return vernatic::Expression::make<vernatic::Kind::Select>(std::move(s));
}

inline std::int64_t tree_node_count(int n, bool wide) { return wide ? 5 * std::int64_t{n} + 1 : 2 * std::int64_t{n} - 1; }

inline vernatic::Expression make_tree(int n, bool wide) { return wide ? wide_select(n) : left_deep_sum(n); }

}  // namespace bench

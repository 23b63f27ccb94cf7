// Named lowerings: one construct a target lacks, expanded into what it has. A dialect transform
// calls the lowering by name instead of writing the expansion again.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::xform {

// COUNT_IF as COUNT(CASE WHEN c THEN 1 END). A SUM of 1s and 0s would give NULL over no rows,
// where a conditional count gives 0.
inline Expression count_if_sum(Expression condition, bool distinct, std::optional<Expression> filter) {
  CountFunc f;
  f.this_ = case_node(std::nullopt, when_of(std::move(condition), int_lit(1)), std::nullopt);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::Count>(std::move(f));
}

// a ILIKE b (the node) as LOWER(a) LIKE LOWER(b), keeping the ESCAPE and the ANY / ALL
// quantifier, for targets without ILIKE.
inline Expression ilike_as_lower_like(Expression node) {
  LikeOp& l = node.get<Kind::ILike>();
  LikeOp out;
  out.left = unary_func<Kind::Lower>(std::move(l.left));
  out.right = unary_func<Kind::Lower>(std::move(l.right));
  out.escape = std::move(l.escape);
  out.quantifier = std::move(l.quantifier);
  return Expression::make<Kind::Like>(std::move(out));
}

// a DIV b (the node) for the Presto family, which has no DIV: the quotient of the DOUBLE cut
// toward zero, since a cast of a DOUBLE to INTEGER rounds (7 DIV 4 would be 2).
inline Expression int_div_by_truncation(Expression node) {
  BinaryFunc& f = node.get<Kind::IntDiv>();
  Expression ratio = binary<Kind::Div>(cast_node(std::move(f.this_), DataType(DataType::Double{})), std::move(f.expression));
  DataType::Int integer;
  integer.integer_spelling = true;
  return cast_node(call("TRUNCATE", args_of(std::move(ratio))), DataType(integer));
}

}  // namespace vernatic::xform

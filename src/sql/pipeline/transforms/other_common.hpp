// Shapes the small dialect transforms share.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"

namespace vernatic::xform {

// SUM(CASE WHEN c THEN 1 ELSE 0 END), keeping the counted aggregate's DISTINCT and FILTER.
inline Expression conditional_sum(Expression c, std::optional<Expression> filter, bool distinct) {
  AggFunc f;
  f.this_ = case_node(std::nullopt, when_of(std::move(c), int_lit(1)), int_lit(0));
  f.filter = std::move(filter);
  f.distinct = distinct;
  return Expression::make<Kind::Sum>(std::move(f));
}

// COUNT_IF as an aggregate call with at least one argument, or nothing.
inline std::optional<Expression> count_if_call(AggregateFunction& a) {
  if (a.args.empty() || upper(a.name) != "COUNT_IF") return std::nullopt;
  return conditional_sum(std::move(a.args[0]), std::move(a.filter), a.distinct);
}

inline Expression count_if_node(AggFunc& f) {
  return conditional_sum(std::move(f.this_), std::move(f.filter), f.distinct);
}

inline Expression coalesce_of_pair(BinaryFunc& f) {
  return varargs<Kind::Coalesce>(args_of(std::move(f.this_), std::move(f.expression)));
}

}  // namespace vernatic::xform

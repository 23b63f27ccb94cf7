// COUNT_IF as SUM(CASE WHEN c THEN 1 ELSE 0 END), for the dialects that lack it.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"

namespace vernatic::xform {

inline Expression count_if_sum(Expression condition, bool distinct, std::optional<Expression> filter) {
  AggFunc f;
  f.this_ = case_node(std::nullopt, when_of(std::move(condition), int_lit(1)), int_lit(0));
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::Sum>(std::move(f));
}

}  // namespace vernatic::xform

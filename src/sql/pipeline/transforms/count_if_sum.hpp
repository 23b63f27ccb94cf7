// COUNT_IF as COUNT(CASE WHEN c THEN 1 END), for the dialects that lack it. A SUM of 1s and 0s
// would give NULL over no rows, where a conditional count gives 0.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"

namespace vernatic::xform {

inline Expression count_if_sum(Expression condition, bool distinct, std::optional<Expression> filter) {
  CountFunc f;
  f.this_ = case_node(std::nullopt, when_of(std::move(condition), int_lit(1)), std::nullopt);
  f.distinct = distinct;
  f.filter = std::move(filter);
  return Expression::make<Kind::Count>(std::move(f));
}

}  // namespace vernatic::xform

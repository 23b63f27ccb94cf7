// Shapes the small dialect transforms share.
#pragma once

#include <optional>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::xform {

// COUNT_IF spelled as a count, keeping the counted aggregate's DISTINCT and FILTER: over no rows it
// gives 0, where a SUM would give NULL.
inline Expression conditional_sum(Expression c, std::optional<Expression> filter, bool distinct) {
  return count_if_sum(std::move(c), distinct, std::move(filter));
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

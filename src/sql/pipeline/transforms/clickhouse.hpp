// The ClickHouse per-node transform: ClickHouse's camel-case function names, its aggregate
// spellings, CASE for IF, and parentheses where its operator precedence reads text otherwise.
// It never fails.
#pragma once

#include <optional>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::clickhouse {

Result<Expression> transform_expr(Expression node);
Expression transform_aggregate(AggregateFunction call);

// Operators and predicates in parentheses, where ClickHouse would bind them differently.
Expression paren_if_operator(Expression e);
Expression paren_if_predicate(Expression e);
// x IN ([1, 2]) read as x IN (1, 2).
std::vector<Expression> flatten_in_array(std::vector<Expression> values, const std::optional<Expression>& query,
                                         const std::optional<Expression>& unnest);

}  // namespace vernatic::clickhouse

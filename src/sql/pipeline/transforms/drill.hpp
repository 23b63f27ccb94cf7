// The per-node transforms of Drill, Doris, CockroachDB, RisingWave and Dremio: other dialects'
// calls under these dialects' names. None of them fails.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::drill {
// Array functions as Drill's repeated-value functions.
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::drill

namespace vernatic::doris {
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::doris

namespace vernatic::cockroachdb {
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::cockroachdb

namespace vernatic::risingwave {
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::risingwave

namespace vernatic::dremio {
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::dremio

namespace vernatic {
// INTERVAL x DAY: the day amount that DATE_ADD and DATE_SUB take in MySQL's relatives.
Expression interval_days(Expression amount);
}  // namespace vernatic

// The per-node transforms of TiDB, Druid and Solr. None of them fails.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::tidb {
// Other dialects' calls under TiDB's MySQL-style names; COUNT_IF as SUM over CASE.
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::tidb

namespace vernatic::druid {
// % as MOD; CURRENT_TIMESTAMP without precision.
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::druid

namespace vernatic::solr {
// || is Solr's logical OR.
Result<Expression> transform_expr(Expression node);
}  // namespace vernatic::solr

// The Presto per-node transform: other dialects' forms in Presto's (DELETE without an alias,
// ILIKE over LOWER, string aggregation over ARRAY_AGG, variant paths as JSONPath, TRY_CAST,
// COALESCE, calls under Presto's names and argument orders). It never fails.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::presto {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
std::string convert_date_format(std::string_view format);
// The table qualifiers of a condition's columns removed, through the kinds a condition is made of.
Expression strip_column_qualifiers(Expression e);

// a / b with a made DOUBLE, for sources whose division is exact: Presto divides integers as
// integers, so its own division must not be touched.
Expression real_division(Expression node);
Result<Expression> walk_real_division(Expression statement);

}  // namespace vernatic::presto

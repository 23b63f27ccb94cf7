// The Spark per-node transform and its helpers: other dialects' calls under Spark's names, the
// list aggregates as COLLECT_LIST, || as CONCAT, SAFE_CAST as TRY_CAST, UNNEST as EXPLODE,
// variant paths as GET_JSON_OBJECT and dollar parameters braced. It never fails.
#pragma once

#include <optional>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::spark {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
// Character types without a length, and TEXT, as STRING, struct fields included.
DataType transform_data_type(DataType type);
// A date-part argument (string, word, unqualified column) as its field; none for anything else.
std::optional<DateTimeField> parse_date_time_field(const Expression& part);

}  // namespace vernatic::spark

// The Hive per-node transform: other dialects' forms as Hive writes them (COLLECT_LIST, CONCAT,
// LIKE over LOWER, COALESCE, CAST for SAFE_CAST, EXPLODE) and the call rules by name.
// It never fails.
#pragma once

#include <optional>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::hive {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
// The date-part names are Spark's.
std::optional<DateTimeField> date_part_field(const Expression& part);

}  // namespace vernatic::hive

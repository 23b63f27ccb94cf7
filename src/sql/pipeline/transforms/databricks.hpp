// The Databricks per-node transform: other dialects' forms as Databricks writes them (COALESCE,
// TRY_CAST, DATE_ADD with a negated amount, CONCAT, EXPLODE, ARRAY_JOIN over COLLECT_LIST, the
// DAY-unit date functions, variant extraction). It never fails.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::databricks {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
// The first argument, when a bare word (identifier, unqualified column, variable), upper-cased.
std::vector<Expression> uppercase_first_arg(std::vector<Expression> args);

}  // namespace vernatic::databricks

// Casts to an integer type of sources whose cast truncates a fraction (T-SQL, the Spark family,
// SQLite), for targets whose cast rounds it.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

Result<Expression> walk_truncating_integer_casts(Expression statement, DialectType target);

}  // namespace vernatic::transforms

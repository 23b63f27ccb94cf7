// Casts to an integer type of sources whose cast truncates a fraction (T-SQL, the Spark family,
// SQLite), for targets whose cast rounds it.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

Result<Expression> walk_truncating_integer_casts(Expression statement, DialectType target);

// Whether the source's CAST to a number answers NULL for a text that is no number and the target's
// fails or reads its leading digits; then each such cast whose operand may be text stands behind a
// test of the text, where the target can write one.
bool failed_number_casts_differ(DialectType source, DialectType target);
Result<Expression> walk_null_on_failure_number_casts(Expression statement, DialectType target);

}  // namespace vernatic::transforms

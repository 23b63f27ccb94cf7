// The Athena per-node transform: other dialects' forms as Athena writes them (LIKE over LOWER,
// COALESCE, TRY_CAST, conditional SUM, UNNEST, ARBITRARY, LISTAGG, STRPOS, DATE_PARSE ...).
// It never fails; the identifier quoting per statement is the generator's.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::athena {

Result<Expression> transform_expr(Expression node);

}  // namespace vernatic::athena

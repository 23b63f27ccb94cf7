// The Athena per-node transform: other dialects' forms as Athena writes them (LIKE over LOWER,
// COALESCE, TRY_CAST, conditional SUM, UNNEST, ARBITRARY, LISTAGG, STRPOS, DATE_PARSE ...).
// It never fails; the identifier quoting per statement is the generator's.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::athena {

Result<Expression> transform_expr(Expression node);

// For targets outside the Trino family: CONTAINS, which in Athena tests an array, as the array
// membership node, and, for DuckDB (`to_subscript`), ELEMENT_AT as the subscript both of its
// lists and of its maps read, from 1 as Athena counts.
Expression array_access_for_other_targets(Expression node, bool to_subscript);
Result<Expression> walk_array_access_for_other_targets(Expression statement, bool to_subscript);

}  // namespace vernatic::athena

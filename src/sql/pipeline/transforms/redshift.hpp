// The Redshift per-node transform: other dialects' calls under Redshift's names (CHARINDEX,
// LEN, GETDATE, DATEADD, LISTAGG, TO_CHAR, JSON_EXTRACT_PATH_TEXT) and TOP as LIMIT. It never
// fails.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::redshift {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);

}  // namespace vernatic::redshift

// The Oracle per-node transform: other dialects' calls under Oracle's names (NVL, INSTR,
// SUBSTR, LISTAGG, TRUNC, DBMS_RANDOM.VALUE, TABLE). It never fails.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::oracle {

Result<Expression> transform_expr(Expression node);
Expression transform_function(Function call);
// A date or time value, which TRUNC rounds to the day.
bool is_datetime_expression(const Expression& e);

}  // namespace vernatic::oracle

// Integer division made explicit where the source's `/` and the target's differ on integers.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// An operand whose integer type the SQL text shows: an integer literal, a cast to an integer
// type, a call whose result is whole (COUNT, LENGTH, a SUM or MAX of such operands), a CASE or
// COALESCE choosing among them, or arithmetic (but `/`) over them.
bool is_known_integer(const Expression& e);
// a / b as the integer division node when both operands are known integers; the target's writer
// spells it (`//`, DIV). Anything else keeps its `/`, which on such a target may not truncate.
Expression truncating_division(Expression node);
Result<Expression> walk_truncating_division(Expression statement);
// a / b with its dividend cast to a double when both operands are known integers, for a target
// whose `/` truncates where the source's keeps the fraction.
Expression exact_division(Expression node);
Result<Expression> walk_exact_division(Expression statement);

}  // namespace vernatic::transforms

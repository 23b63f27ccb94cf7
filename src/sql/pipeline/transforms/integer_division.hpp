// Integer division made explicit where the source's `/` truncates and the target's does not.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// An operand whose integer type the SQL text shows: an integer literal, a cast to an integer
// type, or arithmetic (but `/`) over such operands.
bool is_known_integer(const Expression& e);
// a / b as the integer division node when both operands are known integers; the target's writer
// spells it (`//`, DIV). Anything else keeps its `/`, which on such a target may not truncate.
Expression truncating_division(Expression node);
Result<Expression> walk_truncating_division(Expression statement);

}  // namespace vernatic::transforms

// Conditions that the source reads as numbers, for targets whose conditions are booleans.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// The source's conditions are 1 or 0 to arithmetic and SUM, the target's are booleans those
// refuse, which it casts to an integer.
bool conditions_as_numbers_differ(DialectType source, DialectType target);
// A condition that stands as an operand of arithmetic or as the argument of SUM or AVG is cast to
// an integer.
Result<Expression> walk_conditions_as_numbers(Expression statement);

// The source's conditions made text (cast, or joined by CONCAT or ||) are other texts than the
// target's: 1 and 0, words, or initials.
bool condition_texts_differ(DialectType source, DialectType target);
// A condition cast to a text type or joined to a text as the text the source writes of it.
Expression condition_text_as_source(Expression node, DialectType source, DialectType target);

}  // namespace vernatic::transforms

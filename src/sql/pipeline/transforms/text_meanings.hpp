// What the empty string and the empty array give, read as the source reads them: splitting '',
// the length of an empty array, and where '' is found in a text. Each is a dialect fact; where
// the source's answer differs from the target's, the source's is written out for that input only.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

bool text_meanings_differ(DialectType source, DialectType target);
Result<Expression> walk_text_meanings(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::transforms

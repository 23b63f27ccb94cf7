// A date, a time of day or a timestamp meeting a number: some engines compute it as a number of
// its own (MariaDB's digits, 20270103 and 103000; SQLite's text by the number it begins with,
// 2027), where others keep it a moment that a number steps by days, or that refuses one.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// The source computes a moment as a number the target does not, or the target types a moment word
// of the source in another family.
bool moment_numbers_differ(DialectType source, DialectType target);
// A current date, time or timestamp standing as an operand of arithmetic, compared with or cast to
// a number, or read as a condition, written as the number the source computes of it; a moment word
// the target types otherwise, as the target's word of the source's value.
Result<Expression> walk_moment_numbers(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::transforms

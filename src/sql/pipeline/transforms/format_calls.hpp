// The calls that turn dates and times into text by a pattern, and text into dates (TO_CHAR,
// DATE_FORMAT, STRFTIME, FORMAT, FORMAT_DATE, formatDateTime, CONVERT with a style, TO_DATE,
// STR_TO_DATE, STRPTIME, PARSE_DATE, ...), written for PostgreSQL, MySQL, SQLite and DuckDB
// element by element: each element of the source's pattern as the target spells it, or as an
// expression of the target's where it has no spelling; an element the target can compute in
// neither way is refused by name.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether the walk writes the format calls of `source` for `target` (the schedule's gate).
bool writes_format_calls(DialectType source, DialectType target);

// First of all steps, so that no other reads the calls in either dialect's sense: each call is
// made a form in the target's own SQL whose arguments later steps still rewrite.
Result<Expression> walk_format_calls(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::transforms

// The date columns a WITH query or a derived table gives, shown to the date rules of the query
// that reads them.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// Where the source's date plus a number moves it by days and the target's own sum does not.
bool day_sums_differ(DialectType source, DialectType target);
// Each reference to a column that a WITH query or derived table of the statement computes as a
// date (DATE '2024-01-31' AS d) is typed a date, as the rules read an operand the text shows;
// a name that may come from a table, whose types are not known, stays unknown.
Result<Expression> show_query_date_columns(Expression statement);

// Where the source's date moved by whole days or more, or truncated to a day or longer, stays a
// date and the target's form of it is a timestamp.
bool date_steps_widen(DialectType source, DialectType target);
// Each such step of a date the text shows, cast back to a date (a date's text on SQLite).
Result<Expression> walk_dates_stay_dates(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::normalise

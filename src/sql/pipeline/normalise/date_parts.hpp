// Date parts and interval units between their spellings: T-SQL part names and abbreviations,
// the unit of an INTERVAL or inside its string, and a MySQL truncation built from a unit.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::normalise {

// The unit of a T-SQL date part ("YYYY", "WK", "MCS" ...), compared exactly; DAY when unknown.
IntervalUnit date_part_code(std::string_view text);

// The amount and unit of an interval argument: INTERVAL 3 HOUR, INTERVAL '3 days'. Anything but
// an Interval comes back copied with DAY.
std::pair<Expression, IntervalUnit> normalize_interval_unit(const Expression& e);

// A string such as '1 week' as the interval the target writes: INTERVAL '1 WEEK' for PostgreSQL,
// DuckDB and Redshift, INTERVAL '1' WEEK elsewhere; any other node comes back as it is.
Expression interval_text_to_interval(Expression e, DialectType target);

// x truncated to the unit with MySQL's functions (DATE, STR_TO_DATE over CONCAT); DATE_TRUNC for
// a unit they do not spell.
Expression rewrite_date_trunc_unit(std::string_view unit, const Expression& x);

// SQLite has no DATEDIFF of its own: x - y in Julian days, scaled to the unit (HOUR, MINUTE,
// SECOND, YEAR, MONTH; days for any other), as an INTEGER.
Expression julian_difference(Expression x, Expression y, const std::string& u);

}  // namespace vernatic::normalise

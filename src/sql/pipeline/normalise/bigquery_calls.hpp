// The small conversions the BigQuery function-call rewrite (bigquery_calls.cpp) shares: literal
// casts, format-text spellings, unit names and the type names of ROW fields. Pure functions that
// never fail; an input they do not handle comes back untouched (by value) or as a copy (by
// reference).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::normalise {

// A TIMESTAMP literal as CAST('text' AS TIMESTAMP).
Expression timestamp_literal_to_cast(Expression x);
// A TIMESTAMP literal cast to TIMESTAMP, with the time zone when `upper_name` begins "TIMESTAMP".
Expression timestamp_literal_to_cast_for_function(Expression x, std::string_view upper_name);
// A Number literal (or a minus over one) as a String literal of the same text.
Expression number_literal_to_string_literal(const Expression& x);
// The unit of an upper-case unit name; WEEK(<day>) is a week, anything unknown a day.
IntervalUnit interval_unit_from_name(std::string_view upper_name);
// A strftime text with %H:%M:%S as %T and %x as %D.
Expression compact_strftime_literal(const Expression& x);
// A strftime text in Snowflake's format words.
Expression strftime_literal_to_snowflake_format(const Expression& x);
// A String, TIMESTAMP or DATETIME literal cast to TIMESTAMP WITH TIME ZONE.
Expression literal_to_timestamptz_cast(Expression x);
// The weekday (Sunday 0) a week unit starts on: WEEK and WEEK(SUNDAY) Sunday, ISOWEEK Monday.
std::optional<int> week_start_weekday(std::string_view unit);
// The start of x's week of that unit where the target's week truncation starts on Monday, or on
// SQLite; nothing for other units and targets, x then untouched.
std::optional<Expression> week_start(std::string_view unit, Expression& x, bool date, DialectType t);
// DATE_TRUNC('WEEK', x [+ INTERVAL 'k' DAY]).
Expression week_trunc_with_offset(Expression x, std::optional<std::string_view> offset_days);
// The ROW field type name of a value: INTEGER, DOUBLE, VARCHAR, TIMESTAMP ...
std::string expression_row_type_name(const Expression& x);
// A String literal as CAST('text' AS "TIME") (the custom type name).
Expression cast_string_literal_to_time(Expression x);
// Why PARSE_DATE(format, x) has no form in the target that reads the text as BigQuery does (a
// computed format, a format code the target's reader takes otherwise); none where it has one.
std::optional<std::string> parse_date_refusal(const Expression& format, DialectType target);
// Whether every value is a constant: literals, casts, array and struct constructors, NOW() ...
bool struct_field_values_are_constant(std::span<const std::pair<std::optional<std::string>, Expression>> fields);

}  // namespace vernatic::normalise

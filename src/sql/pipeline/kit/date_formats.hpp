// Date and time format texts between the four notations the dialects use: strftime codes
// ("%Y-%m-%d", "%-d" without padding), MySQL specifiers ("%i" minutes, "%s" seconds), Java
// pattern letters ("yyyy-MM-dd HH:mm:ss") and Oracle template words ("YYYY", "HH24"), plus the
// T-SQL CONVERT styles. Most converters are fixed chains of replace-all steps, each working on the
// text the step before left; the order of the steps is part of each converter. No state, no
// dialect, no failure; a text with nothing to convert comes back equal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"

namespace vernatic::normalise {

std::string strftime_to_mysql_format(std::string_view format);
// strftime codes as PostgreSQL template words (TO_CHAR, TO_TIMESTAMP), letters of literal text
// quoted.
std::string strftime_to_postgres(std::string_view format);
// The first strftime code of `format` that the template words do not have; empty when there is none.
std::string_view code_without_template_word(std::string_view format);
// MySQL specifiers as the strftime codes DuckDB reads, in one pass (so %i and %M do not meet);
// a specifier strftime has no code for is kept.
std::string mysql_format_to_duckdb_strftime(std::string_view format);
// Every MySQL specifier as the DuckDB strftime code that writes the same text (a letter MySQL
// does not name stands for itself); the specifier, e.g. "%D", when DuckDB has no code for it.
struct DuckdbCodes {
  std::string format;
  std::string refused;
};
DuckdbCodes mysql_format_to_duckdb_codes(std::string_view format);
// "%-d" as "%e", the ISO date and time as "%F" and "%T".
std::string strftime_compact_format(std::string_view format);
// Exactly "%F" or "%Y-%m-%d".
bool is_iso_date_format(std::string_view format);
// A String literal with %T, %F, %D, %x, %c, %e and %E6S spelled out; any other node copied.
Expression expand_strftime_shorthands(const Expression& format);
std::string java_format_to_strftime(std::string_view format);
// java_format_to_strftime, then the ISO date and time as %F and %T.
std::string java_format_to_strftime_compact(std::string_view format);
// java_format_to_strftime, then %H:%M:%S as %T.
std::string strftime_time_shorthand(std::string_view format);
// Java letters read as runs of one letter (MMM is a month name, E a weekday, ...).
std::string java_format_tokens_to_strftime(std::string_view format);
// java_format_tokens_to_strftime, then %H:%M:%S as %T.
std::string strftime_time_shorthand_b(std::string_view format);
std::string strftime_to_java_format(std::string_view format);
// strftime_to_java_format without %j, %a and %b.
std::string strftime_to_java_format_norm(std::string_view format);
// A String literal of Oracle template words as strftime; any other node copied.
Expression oracle_format_to_strftime(const Expression& format);
// The same for a parsing function, where the words also read in lower case ("dd.mm.yyyy"); text
// in double quotes keeps its case.
Expression oracle_parse_format_to_strftime(const Expression& format);
// strftime codes as SQLite's STRFTIME reads them, %F and %T spelled out; nothing when a code has
// no SQLite spelling (month and day names, 12-hour clocks, unpadded numbers, microseconds
// other than after the seconds' point, which keep milliseconds).
std::optional<std::string> strftime_for_sqlite(std::string_view format);
// Whether letters stand outside the codes: from a template or pattern notation, a part the
// converter did not know, which would otherwise be written as literal text.
bool strftime_has_plain_letters(std::string_view format);
// A time text that ends in an offset (" +05:30") or one of seven zone abbreviations (" UTC").
bool has_timezone_abbreviation(std::string_view text);

}  // namespace vernatic::normalise

namespace vernatic::dialects {

// The Java pattern of a T-SQL CONVERT style number; nothing for a style without one.
std::optional<std::string_view> tsql_style_to_java_format(std::uint32_t style);
// Exactly "%Y-%m-%d %H:%M:%S" or "%Y-%m-%d".
bool is_default_date_or_timestamp_format(std::optional<std::string_view> format);

}  // namespace vernatic::dialects

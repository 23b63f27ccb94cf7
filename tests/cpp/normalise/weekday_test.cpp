// A day-of-week number keeps its meaning across dialects: 1 = Sunday (MySQL, Spark, BigQuery,
// T-SQL), 0 = Sunday (Snowflake, DuckDB, PostgreSQL's DOW, SQLite's %w) and the ISO 1 = Monday
// (Trino, DAYOFWEEKISO, ISODOW). Each row is a whole transpile.
#include <gtest/gtest.h>

#include "../transforms/transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// These sources count Sunday as 1 and Saturday as 7. A target that starts at 0 needs 1 added:
// Sunday 0 + 1 = 1, Saturday 6 + 1 = 7. Trino's ISO number first goes through % 7, which turns
// only Sunday's 7 into 0: Sunday 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2.
TEST(Weekday, SundayOneSources) {
  // The parentheses around the sum are part of the expected text. Without them the last row would
  // multiply first: for a Monday, 1 + 1 * 2 gives 3, where (1 + 1) * 2 gives 4.
  static constexpr Case kCases[] = {
      {T::MySQL, T::PostgreSQL, "SELECT DAYOFWEEK(d) FROM t", "SELECT (EXTRACT(DOW FROM d) + 1) FROM t"},
      {T::MySQL, T::DuckDB, "SELECT DAYOFWEEK(d) FROM t", "SELECT (DAYOFWEEK(d) + 1) FROM t"},
      {T::MySQL, T::SQLite, "SELECT DAYOFWEEK(d) FROM t", "SELECT (CAST(STRFTIME('%w', DATE(d)) AS INTEGER) + 1) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT DAYOFWEEK(d) FROM t", "SELECT (DAYOFWEEK(d) + 1) FROM t"},
      {T::MySQL, T::Trino, "SELECT DAYOFWEEK(d) FROM t", "SELECT ((DAY_OF_WEEK(d) % 7) + 1) FROM t"},
      // Both count from 1 = Sunday: the call stays.
      {T::MySQL, T::Spark, "SELECT DAYOFWEEK(d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::Spark, T::MySQL, "SELECT DAYOFWEEK(d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::Spark, T::Spark, "SELECT DAYOFWEEK(d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::Spark, T::Databricks, "SELECT DAYOFWEEK(d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::MySQL, T::BigQuery, "SELECT DAYOFWEEK(d) FROM t", "SELECT EXTRACT(DAYOFWEEK FROM d) FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT EXTRACT(DAYOFWEEK FROM d) FROM t", "SELECT (EXTRACT(DOW FROM d) + 1) FROM t"},
      {T::BigQuery, T::MySQL, "SELECT EXTRACT(DAYOFWEEK FROM d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::TSQL, T::DuckDB, "SELECT DATEPART(weekday, d), DATEPART(dw, d) FROM t",
       "SELECT (DAYOFWEEK(d) + 1), (DAYOFWEEK(d) + 1) FROM t"},
      {T::TSQL, T::SQLite, "SELECT DATEPART(weekday, d) FROM t", "SELECT (CAST(STRFTIME('%w', DATE(d)) AS INTEGER) + 1) FROM t"},
      // Inside a larger expression the renumbered day keeps its own parentheses.
      {T::MySQL, T::PostgreSQL, "SELECT DAYOFWEEK(d) * 2 FROM t", "SELECT (EXTRACT(DOW FROM d) + 1) * 2 FROM t"},
  };
  expect_cases(kCases);
}

// These sources count Sunday as 0, so a target that starts at 1 has 1 taken off: Sunday 1 - 1 = 0,
// Saturday 7 - 1 = 6. For Trino the remainder alone is enough: Sunday 7 % 7 = 0, and Monday to
// Saturday keep 1 to 6.
TEST(Weekday, SundayZeroSources) {
  // A shared function name does not mean a shared numbering: DAYOFWEEK is spelled alike in
  // Snowflake and MySQL, yet needs the - 1, while between Snowflake and DuckDB it passes
  // unchanged.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::PostgreSQL, "SELECT DAYOFWEEK(d) FROM t", "SELECT EXTRACT(DOW FROM d) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT DAYOFWEEK(d) FROM t", "SELECT (DAYOFWEEK(d) - 1) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT DAYOFWEEK(d) FROM t", "SELECT DAYOFWEEK(d) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT DATE_PART(dow, d) FROM t", "SELECT (DAYOFWEEK(d) - 1) FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT DATE_PART(dow, d) FROM t", "SELECT EXTRACT(DOW FROM d) FROM t"},
      {T::DuckDB, T::Spark, "SELECT DAYOFWEEK(d) FROM t", "SELECT (DAYOFWEEK(d) - 1) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT EXTRACT(DOW FROM d) FROM t", "SELECT (DAYOFWEEK(d) - 1) FROM t"},
      {T::PostgreSQL, T::TSQL, "SELECT EXTRACT(DOW FROM d) FROM t", "SELECT (DATEPART(WEEKDAY, d) - 1) FROM t"},
      {T::PostgreSQL, T::Trino, "SELECT EXTRACT(DOW FROM d) FROM t", "SELECT (DAY_OF_WEEK(d) % 7) FROM t"},
      // The same numbering and a date part the target reads: nothing to translate.
      {T::PostgreSQL, T::SQLite, "SELECT EXTRACT(DOW FROM d) FROM t", "SELECT CAST(STRFTIME('%w', DATE(d)) AS INTEGER) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT EXTRACT(DOW FROM d) FROM t", "SELECT EXTRACT(DAYOFWEEK FROM d) FROM t"},
  };
  expect_cases(kCases);
}

// ISO puts Sunday last, so a shift by a constant cannot reach it and the number has to wrap. From
// 1 = Sunday, (n + 5) % 7 + 1 gives Sunday 6 % 7 + 1 = 7, Monday 7 % 7 + 1 = 1 and Saturday 12 % 7
// + 1 = 6.
TEST(Weekday, IsoSources) {
  // SQLite's %w starts at 0, so its offset is 6 instead of 5: Sunday (0 + 6) % 7 + 1 = 7, Monday
  // (1 + 6) % 7 + 1 = 1. The + 1 has to follow the remainder, or one day would come out as 0.
  static constexpr Case kCases[] = {
      {T::Trino, T::PostgreSQL, "SELECT DAY_OF_WEEK(d) FROM t", "SELECT EXTRACT(ISODOW FROM d) FROM t"},
      {T::Trino, T::DuckDB, "SELECT DAY_OF_WEEK(d) FROM t", "SELECT ISODOW(d) FROM t"},
      {T::Trino, T::Spark, "SELECT DAY_OF_WEEK(d) FROM t", "SELECT (((DAYOFWEEK(d) + 5) % 7) + 1) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT DAYOFWEEKISO(d) FROM t", "SELECT ISODOW(d) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT DAYOFWEEKISO(d) FROM t", "SELECT (((DAYOFWEEK(d) + 5) % 7) + 1) FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT ISODOW(d) FROM t", "SELECT EXTRACT(ISODOW FROM d) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT ISODOW(d) FROM t", "SELECT DAYOFWEEKISO(d) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT EXTRACT(ISODOW FROM d) FROM t",
       "SELECT (((CAST(STRFTIME('%w', DATE(d)) AS INTEGER) + 6) % 7) + 1) FROM t"},
      {T::Spark, T::PostgreSQL, "SELECT DAYOFWEEK_ISO(d) FROM t", "SELECT EXTRACT(ISODOW FROM d) FROM t"},
  };
  expect_cases(kCases);
}

// The renumbering must leave alone what it cannot translate. An unknown target or a second
// argument ends in an error naming the function as the source wrote it, not in a query with wrong
// day numbers.
TEST(Weekday, UnknownTargetsAndOtherCallsStay) {
  // The YEAR row guards the other side: EXTRACT is rewritten for its day-of-week fields, and a
  // different field passes through with no arithmetic around it.
  static constexpr Case kCases[] = {
      // No day-of-week form is known for Oracle: the node stays as the source wrote it.
      {T::MySQL, T::Oracle, "SELECT DAYOFWEEK(d) FROM t", "error: Unsupported: DAYOFWEEK is not supported in oracle"},
      // Another arity is not the day-of-week call.
      {T::DuckDB, T::PostgreSQL, "SELECT ISODOW(d, 1) FROM t", "error: Unsupported: ISODOW is not supported in postgresql"},
      {T::PostgreSQL, T::DuckDB, "SELECT EXTRACT(YEAR FROM d) FROM t", "SELECT EXTRACT(YEAR FROM d) FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

// Node-kind arms that select builders, each row a whole transpile (source, target, SQL in, SQL out).
#include <gtest/gtest.h>

#include "../transforms/transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(KindArms, ConditionalNumericAndDateNodes) {
  static constexpr Case kCases[] = {
      // MySQL's division by zero is NULL and never truncates; an explicit NULLIF keeps its divisor, whose
      // type is still the column's, so the dividend is cast as well.
      {T::MySQL, T::PostgreSQL, "SELECT a / b, a / NULLIF(b, 0) FROM t",
       "SELECT CAST(a AS DOUBLE PRECISION) / NULLIF(b, 0), CAST(a AS DECIMAL) / NULLIF(b, 0) FROM t"},
      {T::MySQL, T::TSQL, "SELECT a / b FROM t", "SELECT CAST(a AS FLOAT) / NULLIF(b, 0) FROM t"},
      // SQLite's own division step makes it exact; no second cast.
      {T::MySQL, T::SQLite, "SELECT a / b FROM t", "SELECT CAST(a AS REAL) / b FROM t"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT a / b FROM t", "SELECT a / b FROM t"},
      // DuckDB's division by zero is infinite, not NULL.
      {T::MySQL, T::DuckDB, "SELECT a / b FROM t", "SELECT a / NULLIF(b, 0) FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT a / b FROM t", "SELECT a / b FROM t"},
      {T::Snowflake, T::Trino, "SELECT IFF(c, 1, a / b) FROM t", "SELECT IF(c, 1, CAST(a AS DOUBLE) / b) FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT NVL2(a, b, c) FROM t", "SELECT CASE WHEN NOT a IS NULL THEN b ELSE c END FROM t"},
      {T::Snowflake, T::Snowflake, "SELECT NVL2(a, b, c) FROM t", "SELECT NVL2(a, b, c) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT WEEKOFYEAR(d) FROM t", "SELECT WEEKISO(d) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT ts AT TIME ZONE 'UTC' FROM t", "SELECT CONVERT_TIMEZONE('UTC', ts) FROM t"},
      {T::PostgreSQL, T::Spark, "SELECT ts AT TIME ZONE 'UTC' FROM t", "SELECT FROM_UTC_TIMESTAMP(ts, 'UTC') FROM t"},
  };
  expect_cases(kCases);
}

TEST(KindArms, ArrayOperations) {
  static constexpr Case kCases[] = {
      // Snowflake names the element first and counts from 0.
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_POSITION(3, a) FROM t", "SELECT ARRAY_POSITION(a, 3) - 1 FROM t"},
      {T::Snowflake, T::Snowflake, "SELECT ARRAY_POSITION(3, a) FROM t", "SELECT ARRAY_POSITION(3, a) FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT ARRAY_POSITION(3, a) FROM t", "SELECT ARRAY_POSITION(a, 3) - 1 FROM t"},
      // Spark gives 0 for an absent value, NULL for a NULL operand.
      {T::Spark, T::DuckDB, "SELECT ARRAY_POSITION(a, v) FROM t",
       "SELECT CASE WHEN a IS NULL OR v IS NULL THEN NULL ELSE COALESCE(ARRAY_POSITION(a, v), 0) END FROM t"},
      {T::Databricks, T::PostgreSQL, "SELECT ARRAY_POSITION(a, v) FROM t",
       "SELECT CASE WHEN a IS NULL OR v IS NULL THEN NULL ELSE COALESCE(ARRAY_POSITION(a, v), 0) END FROM t"},
      {T::Databricks, T::Spark, "SELECT ARRAY_POSITION(a, v) FROM t", "SELECT ARRAY_POSITION(a, v) FROM t"},
      {T::Trino, T::DuckDB, "SELECT ARRAY_POSITION(a, v) FROM t",
       "SELECT CASE WHEN a IS NULL OR v IS NULL THEN NULL ELSE COALESCE(ARRAY_POSITION(a, v), 0) END FROM t"},
      {T::Spark, T::Trino, "SELECT ARRAY_POSITION(a, v) FROM t", "SELECT ARRAY_POSITION(a, v) FROM t"},
      // Snowflake keeps one NULL among the distinct elements; DuckDB's LIST_DISTINCT drops it.
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_DISTINCT(a) FROM t",
       "SELECT CASE WHEN ARRAY_LENGTH(a) <> LIST_COUNT(a) THEN LIST_APPEND(LIST_DISTINCT(LIST_FILTER(a, _u -> NOT _u IS "
       "NULL)), NULL) ELSE LIST_DISTINCT(a) END FROM t"},
      {T::PostgreSQL, T::ClickHouse, "SELECT ARRAY_REMOVE(a, 3) FROM t", "SELECT arrayFilter(_u -> _u <> 3, a) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT ARRAY_REMOVE(a, 3) FROM t", "error: Unsupported: ARRAY_REMOVE is not supported in mysql"},
      {T::Snowflake, T::PostgreSQL, "SELECT ARRAY_SIZE(a) FROM t", "SELECT CARDINALITY(a) FROM t"},
      {T::Trino, T::Spark, "SELECT CARDINALITY(a) FROM t", "SELECT SIZE(a) FROM t"},
      // Snowflake's ARRAY_AGG skips NULLs; DuckDB's keeps them.
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_AGG(x) FROM t", "SELECT ARRAY_AGG(x) FILTER(WHERE x IS NOT NULL) FROM t"},
      {T::PostgreSQL, T::Spark, "SELECT ARRAY_AGG(x) FROM t", "SELECT COLLECT_LIST(x) FROM t"},
      {T::DuckDB, T::Trino, "SELECT TRY_CAST(x AS JSON) FROM t", "SELECT TRY(JSON_PARSE(x)) FROM t"},
  };
  expect_cases(kCases);
}

TEST(KindArms, GlobPatterns) {
  static constexpr Case kCases[] = {
      // MySQL has no GLOB: an anchored regular expression that keeps case; regex characters of
      // the pattern stand for themselves, a set keeps its members and its negation.
      {T::SQLite, T::MySQL, "SELECT a GLOB 'P*' FROM t", "SELECT a RLIKE '(?s-i)^P.*\\\\z' FROM t"},
      {T::SQLite, T::MySQL, "SELECT a GLOB '?.[^x-z]*(|)' FROM t",
       "SELECT a RLIKE '(?s-i)^.\\\\.[^x-z].*\\\\(\\\\|\\\\)\\\\z' FROM t"},
      // A ] first in a set is a member; a ^ later in it is one too.
      {T::SQLite, T::MySQL, "SELECT a GLOB '[]a^]' FROM t", "SELECT a RLIKE '(?s-i)^[\\\\]a^]\\\\z' FROM t"},
      {T::DuckDB, T::MySQL, "SELECT a GLOB '[!a]?' FROM t", "SELECT a RLIKE '(?s-i)^[^a].\\\\z' FROM t"},
      // A set that is never closed, or a pattern that is not a literal, is left as written.
      {T::SQLite, T::MySQL, "SELECT a GLOB 'x[a' FROM t", "SELECT a GLOB 'x[a' FROM t"},
      {T::SQLite, T::MySQL, "SELECT a GLOB b FROM t", "SELECT a GLOB b FROM t"},
      // SQLite negates a set with ^, DuckDB with !.
      {T::SQLite, T::DuckDB, "SELECT a GLOB '?i[^m]*[]^]' FROM t", "SELECT a GLOB '?i[!m]*[]^]' FROM t"},
      {T::DuckDB, T::SQLite, "SELECT a GLOB '[!m]' FROM t", "SELECT a GLOB '[^m]' FROM t"},
      // A set whose first member is the other dialect's negation takes it last, or alone is that
      // character; a range from it cannot move and is left.
      {T::SQLite, T::DuckDB, "SELECT a GLOB '[!a]x[!]', a GLOB '[!-z]' FROM t", "SELECT a GLOB '[a!]x!', a GLOB '[!-z]' FROM t"},
      {T::DuckDB, T::SQLite, "SELECT a GLOB '[^]a]' FROM t", "SELECT a GLOB '^a]' FROM t"},
      {T::SQLite, T::SQLite, "SELECT a GLOB '[^m]' FROM t", "SELECT a GLOB '[^m]' FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

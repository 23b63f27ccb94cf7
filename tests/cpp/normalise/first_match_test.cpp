// The first function-name match: the name tests made before a name table is chosen and the main
// table's entries that lead to builders, each row a whole transpile (source, target, SQL in, SQL
// out), so that a row also shows that no later rule or the target's transform undoes the answer.
#include <gtest/gtest.h>

#include <span>

#include "../transforms/transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(FirstNameMatch, TestsBeforeTheNameTables) {
  static constexpr Case kCases[] = {
      // MySQL's two-argument DATEDIFF counts days from the second to the first date.
      {T::MySQL, T::Redshift, "SELECT DATEDIFF(e, s) FROM t", "SELECT DATEDIFF(DAY, s, e) FROM t"},
      {T::MySQL, T::DuckDB, "SELECT DATEDIFF(e, s) FROM t", "SELECT DATE_DIFF('DAY', s, e) FROM t"},
      {T::MySQL, T::Trino, "SELECT DATEDIFF(e, s) FROM t", "SELECT DATE_DIFF('DAY', s, e) FROM t"},
      {T::DuckDB, T::Trino, "SELECT JSON(x) FROM t", "SELECT JSON_PARSE(x) FROM t"},
      {T::DuckDB, T::Spark, "SELECT JSON(x) FROM t", "error: Unsupported: JSON is not supported in spark"},
      {T::PostgreSQL, T::Snowflake, "SELECT DATE_PART('DAY', d) FROM t", "SELECT DATE_PART(day, d) FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT GREATEST(a, b) FROM t",
       "SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE GREATEST(a, b) END FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT LEAST(a, b, c) FROM t",
       "SELECT CASE WHEN a IS NULL OR b IS NULL OR c IS NULL THEN NULL ELSE LEAST(a, b, c) END FROM t"},
      // MySQL's GREATEST is NULL on a NULL argument, PostgreSQL's passes over it; a single
      // argument is left alone.
      {T::MySQL, T::PostgreSQL, "SELECT GREATEST(a, b), GREATEST(a) FROM t",
       "SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE GREATEST(a, b) END, GREATEST(a) FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT ARRAY_GENERATE_RANGE(0, n) FROM t", "SELECT GENERATE_ARRAY(0, n - 1) FROM t"},
      {T::Snowflake, T::Snowflake, "SELECT ARRAY_GENERATE_RANGE(0, 5) FROM t",
       "SELECT ARRAY_GENERATE_RANGE(0, 5) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT TO_DATE(c), TO_DATE('2024-01-01') FROM t",
       "SELECT CAST(c AS DATE), CAST('2024-01-01' AS DATE) FROM t"},
      // The fourth argument is the start position: the text before it is kept.
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_REPLACE(s, 'a', 'b', p) FROM t",
       "SELECT SUBSTRING(s, 1, p - 1) || REGEXP_REPLACE(SUBSTRING(s, p), 'a', 'b', 'g') FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_REPLACE(s, 'a', 'b', 1, 0) FROM t",
       "SELECT REGEXP_REPLACE(s, 'a', 'b', 'g') FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_SUBSTR(s, 'a', 1, 2) FROM t",
       "SELECT ARRAY_EXTRACT(REGEXP_EXTRACT_ALL(s, 'a'), 2) FROM t"},
  };
  expect_cases(kCases);
}

TEST(FirstNameMatch, MainTableEntriesThatLeadToBuilders) {
  static constexpr Case kCases[] = {
      {T::ClickHouse, T::DuckDB, "SELECT uniq(a) FROM t", "SELECT APPROX_COUNT_DISTINCT(a) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT DATE_BIN(INTERVAL '15 minutes', ts, o) FROM t",
       "SELECT TIME_BUCKET(INTERVAL 15 MINUTE, ts, o) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT JSONB_EXISTS(j, 'k') FROM t", "SELECT JSON_EXISTS(j, '$.k') FROM t"},
      {T::ClickHouse, T::DuckDB, "SELECT any(a) FROM t", "SELECT ANY_VALUE(a) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_COUNT(s, 'a', 2) FROM t",
       "SELECT CASE WHEN 'a' = '' THEN 0 ELSE LENGTH(REGEXP_EXTRACT_ALL(SUBSTRING(s, 2), 'a')) END FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_SUBSTR_ALL(s, 'a', 1, 2) FROM t",
       "SELECT REGEXP_EXTRACT_ALL(s, 'a')[2:] FROM t"},
      {T::Generic, T::MySQL, "SELECT DATE_TRUNC('month', d) FROM t",
       "SELECT STR_TO_DATE(CONCAT(YEAR(d), ' ', MONTH(d), ' 1'), '%Y %c %e') FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

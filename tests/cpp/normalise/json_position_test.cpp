// JSON extraction, positions searched from a start, BigQuery's NUMERIC and the rules reached under
// member accesses and ARRAY_LENGTH, each row a whole transpile (source, target, SQL in, SQL out).
#include <gtest/gtest.h>

#include <string>

#include "../transforms/transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// A variant path converted to a scalar reads the text extraction: a JSON string without quotes,
// and no cast of PostgreSQL's JSON type to a scalar; unconverted, the path keeps JSON.
TEST(JsonExtraction, SnowflakeVariantPaths) {
  static constexpr Case kCases[] = {
      // Snowflake's integer cast rounds a fraction, which PostgreSQL's cast of the text refuses.
      {T::Snowflake, T::PostgreSQL, "SELECT v:a.b::INT, v:a[0].c::VARCHAR, v:a.b FROM t",
       "SELECT CAST(ROUND(CAST(JSON_EXTRACT_PATH_TEXT(CAST(v AS JSON), 'a', 'b') AS DECIMAL(65, 30))) AS INT), "
       "CAST(JSON_EXTRACT_PATH_TEXT(CAST(v AS JSON), 'a', '0', 'c') AS VARCHAR), JSON_EXTRACT_PATH(v, 'a', "
       "'b') FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT v:a.b::INT, v:a[0].c::VARCHAR, v:a.b FROM t",
       "SELECT CAST(v ->> '$.a.b' AS INT), CAST(v ->> '$.a[0].c' AS TEXT), v -> '$.a.b' FROM t"},
      // SQLite has no GET_PATH; a quoted key keeps its space; Snowflake's integer cast rounds.
      {T::Snowflake, T::SQLite, "SELECT v:a.b::INT, v:a[0].c::VARCHAR, v:a.b, v:[\"x y\"]::STRING FROM t",
       "SELECT CAST(ROUND(CAST(v ->> '$.a.b' AS REAL)) AS BIGINT), CAST(v ->> '$.a[0].c' AS TEXT), v -> '$.a.b', CAST(v ->> '$.\"x y\"' "
       "AS TEXT) FROM t"},
      // SQLite has no VARIANT: a cast to it would take NUMERIC affinity and make text a number.
      {T::Snowflake, T::SQLite, "SELECT v:a::VARIANT FROM t", "error: Unsupported: VARIANT is not supported in sqlite"},
      {T::Snowflake, T::Snowflake, "SELECT v:a.b::INT FROM t", "SELECT CAST(GET_PATH(v, 'a.b') AS INT) FROM t"},
  };
  expect_cases(kCases);
}

// JSON_VALUE and the scalar extractions answer text (SQLite's ->> would answer a number as a
// number); JSON_QUERY and JSON_EXTRACT answer JSON.
TEST(JsonExtraction, ScalarAndJsonCallsOnTheEngines) {
  static constexpr Case kCases[] = {
      {T::BigQuery, T::PostgreSQL,
       "SELECT JSON_EXTRACT_SCALAR(j, '$.a.b'), JSON_VALUE(j, '$.a[0]'), JSON_QUERY(j, '$.a'), JSON_EXTRACT(j, '$.a') "
       "FROM t",
       "SELECT JSON_EXTRACT_PATH_TEXT(CAST(j AS JSON), 'a', 'b'), JSON_EXTRACT_PATH_TEXT(CAST(j AS JSON), "
       "'a', '0'), JSON_EXTRACT_PATH(CAST(j AS JSON), 'a'), JSON_EXTRACT_PATH(CAST(j AS JSON), 'a') FROM t"},
      {T::BigQuery, T::DuckDB,
       "SELECT JSON_EXTRACT_SCALAR(j, '$.a.b'), JSON_VALUE(j, '$.a[0]'), JSON_QUERY(j, '$.a'), JSON_EXTRACT(j, '$.a') "
       "FROM t",
       "SELECT j ->> '$.a.b', j ->> '$.a[0]', j -> '$.a', j -> '$.a' FROM t"},
      {T::BigQuery, T::SQLite,
       "SELECT JSON_EXTRACT_SCALAR(j, '$.a.b'), JSON_VALUE(j, '$.a[0]'), JSON_QUERY(j, '$.a'), JSON_EXTRACT(j, "
       "\"$['x y']\") FROM t",
       "SELECT CASE (j -> '$.a.b') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE CAST(j ->> "
       "'$.a.b' AS TEXT) END, CASE (j -> '$.a[0]') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE "
       "CAST(j ->> '$.a[0]' AS TEXT) END, j -> '$.a', j -> '$.\"x y\"' FROM t"},
      // Lax is what the targets do; a strict path would raise errors they do not, and stays.
      {T::TSQL, T::PostgreSQL, "SELECT JSON_VALUE(j, '$.a.b'), JSON_QUERY(j, 'lax $.a') FROM t",
       "SELECT CASE SUBSTRING(CAST((JSON_EXTRACT_PATH(CAST(j AS JSON), 'a', 'b')) AS TEXT) FROM 1 FOR 1) "
       "WHEN '[' THEN NULL WHEN '{' THEN NULL ELSE JSON_EXTRACT_PATH_TEXT(CAST(j AS JSON), 'a', 'b') END, "
       "JSON_EXTRACT_PATH(CAST(j AS JSON), 'a') FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT JSON_VALUE(j, 'strict $.a') FROM t", "error: Unsupported: JSON_VALUE is not supported in postgresql"},
      {T::TSQL, T::DuckDB, "SELECT JSON_VALUE(j, '$.a.b'), JSON_QUERY(j, 'lax $.a'), JSON_VALUE(j, 'strict $.a') FROM t",
       "SELECT CASE SUBSTRING(CAST((j -> '$.a.b') AS TEXT), 1, 1) WHEN '[' THEN NULL WHEN '{' THEN NULL "
       "ELSE j ->> '$.a.b' END, j -> '$.a', JSON_VALUE(j, 'strict $.a') FROM t"},
      {T::TSQL, T::SQLite, "SELECT JSON_VALUE(j, '$.a.b'), JSON_QUERY(j, '$.a') FROM t",
       "SELECT CASE SUBSTR(CAST((j -> '$.a.b') AS TEXT), 1, 1) WHEN '[' THEN NULL WHEN '{' THEN NULL ELSE "
       "CASE (j -> '$.a.b') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE CAST(j ->> '$.a.b' AS "
       "TEXT) END END, j -> '$.a' FROM t"},
      {T::TSQL, T::SQLite, "SELECT JSON_VALUE(j, p) FROM t", "error: Unsupported: JSON_VALUE is not supported in sqlite"},
      // A computed path cannot be split into PostgreSQL's keys.
      {T::Spark, T::PostgreSQL, "SELECT GET_JSON_OBJECT(j, '$.a[1].b') FROM t",
       "SELECT JSON_EXTRACT_PATH_TEXT(CAST(j AS JSON), 'a', '1', 'b') FROM t"},
      {T::Spark, T::PostgreSQL, "SELECT GET_JSON_OBJECT(j, p) FROM t", "error: Unsupported: GET_JSON_OBJECT is not supported in postgresql"},
      {T::Spark, T::DuckDB, "SELECT GET_JSON_OBJECT(j, '$.a[1].b') FROM t", "SELECT j ->> '$.a[1].b' FROM t"},
      {T::Spark, T::SQLite, "SELECT GET_JSON_OBJECT(j, '$.a[1].b') FROM t", "SELECT CASE (j -> '$.a[1].b') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE CAST(j ->> "
      "'$.a[1].b' AS TEXT) END FROM t"},
      // A JSON type has numeric affinity in SQLite: the cast would make the document 0.
      {T::PostgreSQL, T::SQLite, "SELECT CAST(s AS JSON) -> 'a' ->> 'b', JSON_EXTRACT_PATH_TEXT(j, 'a', 'b') FROM t",
       "SELECT CASE (s -> 'a' -> 'b') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE CAST(s -> 'a' "
       "->> 'b' AS TEXT) END, CASE (j -> '$.a.b') WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' ELSE "
       "CAST(j ->> '$.a.b' AS TEXT) END FROM t"},
      {T::SQLite, T::SQLite, "SELECT j ->> '$.a' FROM t", "SELECT j ->> '$.a' FROM t"},
  };
  expect_cases(kCases);
}

// The rewrite keeps only the document and the path: a call within one dialect, or one whose
// options the targets cannot spell, stays whole; a RETURNING type becomes a cast.
TEST(JsonExtraction, OptionsAreNotLost) {
  static constexpr Case kCases[] = {
      {T::Oracle, T::Oracle, "SELECT JSON_VALUE(j, '$.a' RETURNING NUMBER), JSON_QUERY(j, '$.a' WITH WRAPPER) FROM t",
       "SELECT JSON_VALUE(j, '$.a' RETURNING NUMBER), JSON_QUERY(j, '$.a' WITH WRAPPER) FROM t"},
      {T::Oracle, T::DuckDB, "SELECT JSON_VALUE(j, '$.a' RETURNING NUMBER) FROM t",
       "SELECT CAST(j ->> '$.a' AS NUMBER) FROM t"},
      {T::Oracle, T::DuckDB, "SELECT JSON_QUERY(j, '$.a' WITH WRAPPER) FROM t", "error: Unsupported: JSON_QUERY is not supported in duckdb"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT JSON_VALUE(j, '$.a') FROM t", "SELECT JSON_VALUE(j, '$.a') FROM t"},
  };
  expect_cases(kCases);
}

// The start of a search: the rest of the text from it is searched and a hit moved back; no hit
// stays 0, and so does a start past the end (the rest is empty).
TEST(StringPosition, SearchFromAStart) {
  static constexpr Case kCases[] = {
      {T::BigQuery, T::PostgreSQL, "SELECT INSTR(s, 'a', 2), STRPOS(s, 'a') FROM t",
       "SELECT CASE WHEN POSITION('a' IN SUBSTRING(s FROM 2)) = 0 THEN 0 ELSE POSITION('a' IN SUBSTRING(s FROM 2)) + 2 - 1 "
       "END, POSITION('a' IN s) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT CHARINDEX('a', s, p + 1), CHARINDEX('a', s) FROM t",
       "SELECT CASE WHEN INSTR(SUBSTR(s, MAX(p + 1, 1)), 'a') = 0 THEN 0 ELSE INSTR(SUBSTR(s, MAX(p + 1, 1)), 'a') + "
       "MAX(p + 1, 1) - 1 END, INSTR(s, 'a') FROM t"},
      // BigQuery's start held in a column may be negative, a backward search SQLite cannot reverse.
      {T::BigQuery, T::SQLite, "SELECT INSTR(s, 'a', p + 1), STRPOS(s, 'a') FROM t",
       "error: Unsupported: INSTR (written as REVERSE) is not supported in sqlite"},
      {T::Spark, T::PostgreSQL, "SELECT LOCATE('a', s, 3) FROM t",
       "SELECT CASE WHEN POSITION('a' IN SUBSTRING(s FROM 3)) = 0 THEN 0 ELSE POSITION('a' IN SUBSTRING(s FROM 3)) + 3 - 1 END "
       "FROM t"},
      // MySQL's LOCATE takes CHARINDEX's arguments; its start below 1 finds nothing.
      {T::Snowflake, T::MySQL, "SELECT CHARINDEX('a', s, 2), CHARINDEX('a', s), CHARINDEX('a', s, p) FROM t",
       "SELECT LOCATE('a', s, 2), LOCATE('a', s), LOCATE('a', s, GREATEST(p, 1)) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT POSITION('a', s, 3) FROM t",
       "SELECT CASE WHEN INSTR(SUBSTR(s, MAX(3, 1)), 'a') = 0 THEN 0 ELSE INSTR(SUBSTR(s, MAX(3, 1)), 'a') + MAX(3, 1) "
       "- 1 END FROM t"},
  };
  expect_cases(kCases);
}

// BigQuery's NUMERIC is DECIMAL(38, 9) and BIGNUMERIC DECIMAL(76, 38) where the target's bare
// DECIMAL has another scale (PostgreSQL's keeps every digit); a quotient keeps that scale.
TEST(BigqueryNumeric, PrecisionAndQuotientScale) {
  static constexpr Case kCases[] = {
      {T::BigQuery, T::DuckDB, "SELECT CAST(x AS NUMERIC), NUMERIC '1.123456789', CAST(x AS NUMERIC(10, 2)) FROM t",
       "SELECT CAST(x AS DECIMAL(38, 9)), CAST('1.123456789' AS DECIMAL(38, 9)), CAST(x AS DECIMAL(10, 2)) FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT CAST(x AS NUMERIC), CAST(x AS BIGNUMERIC), CAST(1 AS NUMERIC) / 3 FROM t",
       "SELECT CAST(x AS DECIMAL), CAST(x AS DECIMAL(76, 38)), CAST(CAST(1 AS DECIMAL) / 3 AS DECIMAL(38, 9)) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT CAST(q AS NUMERIC) / 7, q / 7 FROM t",
       "SELECT CAST(CAST(q AS DECIMAL(38, 9)) / 7 AS DECIMAL(38, 9)), q / 7 FROM t"},
      // SQLite keeps every digit through a DECIMAL cast: the scale is kept by rounding.
      {T::BigQuery, T::SQLite, "SELECT CAST(x AS BIGNUMERIC), CAST(q AS NUMERIC) / 7 FROM t",
       "SELECT ROUND(CAST(x AS DECIMAL(76, 38)), 38), ROUND(CAST(ROUND(CAST(q AS DECIMAL(38, 9)), 9) AS REAL) / 7, 9) "
       "FROM t"},
      {T::TSQL, T::SQLite, "SELECT CAST(p AS NUMERIC(10, 1)), CAST(p AS DECIMAL) FROM t",
       "SELECT ROUND(CAST(p AS DECIMAL(10, 1)), 1), ROUND(CAST(p AS DECIMAL(18, 0)), 0) FROM t"},
      {T::SQLite, T::SQLite, "SELECT CAST(p AS DECIMAL(10, 1)) FROM t", "SELECT CAST(p AS DECIMAL(10, 1)) FROM t"},
      {T::BigQuery, T::BigQuery, "SELECT CAST(x AS NUMERIC) / 7 FROM t", "SELECT CAST(x AS NUMERIC) / 7 FROM t"},
  };
  expect_cases(kCases);
}

// The subscript rule (BigQuery counts from 0) applies under a member access and under
// ARRAY_LENGTH.
TEST(NormaliserReach, RulesApplyUnderMemberAccessAndArrayLength) {
  static constexpr Case kCases[] = {
      {T::BigQuery, T::DuckDB, "SELECT arr[OFFSET(0)].x, ARRAY_LENGTH(arr[OFFSET(1)]) FROM t",
       "SELECT arr[1].x, ARRAY_LENGTH(arr[2]) FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT ARRAY_LENGTH(arr[OFFSET(1)]) FROM t", "SELECT CARDINALITY(arr[2]) FROM t"},
  };
  expect_cases(kCases);
}

TEST(NormaliserReach, DeepMemberAccessChain) {
  std::string sql = "SELECT f(x)";
  for (int i = 0; i < 100000; ++i) sql += ".a";
  sql += " FROM t";
  const std::string out = transform_test::transpiled(Case{T::BigQuery, T::DuckDB, sql, ""});
  EXPECT_TRUE(out.ends_with(".a.a FROM t")) << out.substr(0, 200);
}

}  // namespace
}  // namespace vernatic

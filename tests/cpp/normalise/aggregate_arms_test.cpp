// The node-kind rules of the aggregates: typed aggregates, string aggregation and WITHIN GROUP,
// aggregates kept by name, and the JSON array constructors. Each row is a whole transpile.
#include <gtest/gtest.h>

#include "../transforms/transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(AggregateArms, FilterClausesForSnowflake) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Snowflake, "SELECT SUM(x) FILTER (WHERE y > 0), COUNT(*) FILTER (WHERE y > 0) FROM t",
       "SELECT SUM(IFF(y > 0, x, NULL)), COUNT(IFF(y > 0, 1, NULL)) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT MAX(x) FILTER (WHERE c), MEDIAN(x) FILTER (WHERE c) FROM t",
       "SELECT MAX(IFF(c, x, NULL)), MEDIAN(IFF(c, x, NULL)) FROM t"},
      // The aggregates PostgreSQL renames keep their condition too.
      {T::PostgreSQL, T::Snowflake, "SELECT VARIANCE(x) FILTER (WHERE c), BOOL_AND(b) FILTER (WHERE c) FROM t",
       "SELECT VAR_SAMP(IFF(c, x, NULL)), BOOLAND_AGG(IFF(c, b, NULL)) FROM t"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT VARIANCE(x) FILTER (WHERE c) FROM t", "SELECT VAR_SAMP(x) FILTER(WHERE c) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT SUM(x) FILTER (WHERE y > 0) FROM t", "SELECT SUM(x) FILTER(WHERE y > 0) FROM t"},
  };
  expect_cases(kCases);
}

TEST(AggregateArms, TypedAggregatesByTarget) {
  static constexpr Case kCases[] = {
      // A tuple holding a NULL is not counted, as the source counts it.
      {T::PostgreSQL, T::Trino, "SELECT COUNT(DISTINCT (a, b)) FROM t",
       "SELECT COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT COUNT(DISTINCT (a, b)) FROM t", "SELECT COUNT(DISTINCT a, b) FROM t"},
      {T::PostgreSQL, T::ClickHouse, "SELECT STDDEV(x) FROM t", "SELECT stddevSamp(x) FROM t"},
      {T::Snowflake, T::Trino, "SELECT APPROX_COUNT_DISTINCT(x) FROM t", "SELECT APPROX_DISTINCT(x) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT BIT_XOR(x), BIT_AND(x) FROM t", "SELECT BITXORAGG(x), BITANDAGG(x) FROM t"},
      // DuckDB's bitwise aggregates take integers: a fractional cast is made one first.
      {T::DuckDB, T::DuckDB, "SELECT BIT_XOR(CAST(x AS DOUBLE)), BIT_OR(CAST(x AS DECIMAL(10, 2))), BIT_AND(x) FROM t",
       "SELECT BIT_XOR(CAST(ROUND(CAST(x AS DOUBLE)) AS INT)), BIT_OR(CAST(CAST(x AS DECIMAL(10, 2)) AS INT)), BIT_AND(x) "
       "FROM t"},
      {T::Trino, T::Spark, "SELECT ANY_VALUE(x) FROM t", "SELECT ANY_VALUE(x) IGNORE NULLS FROM t"},
      {T::Spark, T::Databricks, "SELECT ANY_VALUE(x) FROM t", "SELECT ANY_VALUE(x) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT ANY_VALUE(x HAVING MAX y), ANY_VALUE(x HAVING MIN y) FROM t",
       "SELECT ARG_MAX_NULL(x, y), ARG_MIN_NULL(x, y) FROM t"},
      {T::Spark, T::DuckDB, "SELECT FIRST(x IGNORE NULLS), FIRST(x) FROM t", "SELECT ANY_VALUE(x), FIRST(x) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT APPROX_QUANTILE(x, 0.5) FROM t", "SELECT APPROX_PERCENTILE(x, 0.5) FROM t"},
  };
  expect_cases(kCases);
}

TEST(AggregateArms, StringAggregation) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::MySQL, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y IS NULL, y SEPARATOR ',') FROM t"},
      {T::PostgreSQL, T::TSQL, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t"},
      {T::PostgreSQL, T::Spark, "SELECT STRING_AGG(x, ',' ORDER BY y) FILTER (WHERE c) FROM t",
       "SELECT LISTAGG(x, ',') WITHIN GROUP (ORDER BY y NULLS LAST) FILTER(WHERE c) FROM t"},
      // SQLite 3.40 reads no ordering inside an aggregate: an ordered one is refused by its name.
      {T::PostgreSQL, T::SQLite, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "error: Unsupported: STRING_AGG (written as GROUP_CONCAT with ORDER BY) is not supported in sqlite"},
      {T::TSQL, T::PostgreSQL, "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y DESC) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ',' ORDER BY y DESC NULLS LAST) FROM t"},
      {T::TSQL, T::SQLite, "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t",
       "error: Unsupported: STRING_AGG (written as GROUP_CONCAT with ORDER BY) is not supported in sqlite"},
      {T::TSQL, T::TSQL, "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t",
       "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT LISTAGG(x, ', ') WITHIN GROUP (ORDER BY y) FROM t",
       "SELECT STRING_AGG(x, ', ' ORDER BY y) FROM t"},
      // A one-argument LISTAGG joins with nothing between the values.
      {T::Snowflake, T::MySQL, "SELECT LISTAGG(x) WITHIN GROUP (ORDER BY y) FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y IS NULL, y SEPARATOR '') FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT LISTAGG(x) WITHIN GROUP (ORDER BY y) FROM t", "error: Unsupported: LISTAGG is not supported in bigquery"},
      // Without a separator the WITHIN GROUP comes back as it was.
      {T::Snowflake, T::PostgreSQL, "SELECT STRING_AGG(x) WITHIN GROUP (ORDER BY y) FROM t", "error: Unsupported: STRING_AGG with 1 argument is not supported in postgresql"},
      {T::MySQL, T::Trino, "SELECT GROUP_CONCAT(DISTINCT a, b SEPARATOR '-') FROM t",
       "SELECT LISTAGG(DISTINCT CONCAT(CAST(a AS VARCHAR), CAST(b AS VARCHAR)), '-') FROM t"},
      {T::MySQL, T::Presto, "SELECT GROUP_CONCAT(x ORDER BY y DESC) FROM t",
       "SELECT ARRAY_JOIN(ARRAY_AGG(x ORDER BY y DESC), ',') FROM t"},
      {T::MySQL, T::TSQL, "SELECT GROUP_CONCAT(a, b) FROM t",
       "SELECT STRING_AGG(CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE CONCAT(a, b) END, ',') FROM t"},
      {T::MySQL, T::DuckDB, "SELECT GROUP_CONCAT(x ORDER BY y DESC) FROM t", "SELECT STRING_AGG(x, ',' ORDER BY y DESC) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT GROUP_CONCAT(a, b) FROM t", "SELECT LISTAGG(a || b, ',') FROM t"},
      {T::MySQL, T::MySQL, "SELECT GROUP_CONCAT(x) FROM t", "SELECT GROUP_CONCAT(x) FROM t"},
      // DuckDB's and SQLite's second argument is the separator, where MySQL's is one more value.
      {T::DuckDB, T::MySQL, "SELECT GROUP_CONCAT(x, '-'), GROUP_CONCAT(x, '-' ORDER BY y) FROM t",
       "SELECT GROUP_CONCAT(x SEPARATOR '-'), GROUP_CONCAT(x ORDER BY y IS NULL, y SEPARATOR '-') FROM t"},
      {T::SQLite, T::PostgreSQL, "SELECT GROUP_CONCAT(x, '; '), GROUP_CONCAT(DISTINCT x) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), '; '), STRING_AGG(DISTINCT CAST(x AS TEXT), ',') FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT GROUP_CONCAT(x, '-') FROM t", "SELECT GROUP_CONCAT(x, '-') FROM t"},
      // T-SQL's STRING_AGG has no DISTINCT: it is written, not silently dropped.
      {T::MySQL, T::TSQL, "SELECT GROUP_CONCAT(DISTINCT x ORDER BY y SEPARATOR ';') FROM t",
       "SELECT STRING_AGG(DISTINCT x, ';') WITHIN GROUP (ORDER BY y) FROM t"},
      // MySQL's GROUP_CONCAT from ARRAY_AGG keeps DISTINCT and the ordering, NULL keys first as
      // PostgreSQL sorts them descending.
      {T::PostgreSQL, T::MySQL, "SELECT ARRAY_AGG(x ORDER BY y DESC), ARRAY_AGG(DISTINCT z) FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y IS NOT NULL, y DESC), GROUP_CONCAT(DISTINCT z) FROM t"},
  };
  expect_cases(kCases);
}

TEST(AggregateArms, WithinGroupPercentilesAndArrays) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Trino, "SELECT PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY x) FROM t",
       "SELECT APPROX_PERCENTILE(x, 0.25) FROM t"},
      {T::PostgreSQL, T::Spark, "SELECT PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x) FROM t",
       "SELECT PERCENTILE_APPROX(x, 0.5) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY x) FROM t",
       "SELECT PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY x) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC NULLS FIRST) FILTER(WHERE x IS NOT NULL) FROM t"},
      // Snowflake sorts NULLs first descending, Trino and Athena last.
      {T::Snowflake, T::Trino, "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC NULLS FIRST) FILTER(WHERE x IS NOT NULL) FROM t"},
      {T::Snowflake, T::Athena, "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC) FROM t",
       "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC NULLS FIRST) FROM t"},
  };
  expect_cases(kCases);
}

// Aggregates a target has under no name, in what it has; where it has nothing the translation is
// refused by name.
TEST(AggregateArms, AggregatesTheTargetLacks) {
  static constexpr Case kCases[] = {
      {T::DuckDB, T::PostgreSQL, "SELECT MEDIAN(x), MEDIAN(x) FILTER (WHERE c) FROM t",
       "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x), "
       "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY CASE WHEN c THEN x END) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT MEDIAN(x) FROM t", "error: Unsupported: MEDIAN is not supported in mysql"},
      // An array takes a value of any type, where MIN and MAX need an ordered one.
      {T::DuckDB, T::PostgreSQL, "SELECT ANY_VALUE(x), ANY_VALUE(x) FILTER (WHERE c) FROM t",
       "SELECT (ARRAY_AGG(x) FILTER(WHERE x IS NOT NULL))[1], "
       "(ARRAY_AGG(CASE WHEN c THEN x END) FILTER(WHERE CASE WHEN c THEN x END IS NOT NULL))[1] FROM t"},
      {T::Snowflake, T::MySQL, "SELECT ANY_VALUE(x) FROM t", "SELECT MAX(x) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT ANY_VALUE(x) FROM t", "SELECT MAX(x) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT ANY_VALUE(x) FROM t", "SELECT ANY_VALUE(x) FROM t"},
      {T::DuckDB, T::MySQL, "SELECT BOOL_AND(b), BOOL_OR(b) FILTER (WHERE c), LOGICAL_AND(b) FROM t",
       "SELECT MIN(b), MAX(CASE WHEN c THEN b END), MIN(CASE WHEN LOWER(TRIM(CAST(b AS CHAR))) IN ('t', 'tru"
       "e', 'y', 'yes', '1') THEN TRUE WHEN LOWER(TRIM(CAST(b AS CHAR))) IN ('f', 'false', 'n', 'no', '0') T"
       "HEN FALSE WHEN b RLIKE '(?-i)^(?:^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)?["
       "[:space:]]*$)$' THEN CAST(CAST(b AS CHAR) AS DOUBLE) <> 0 END) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT BOOL_AND(b), BOOL_OR(b) FROM t", "SELECT MIN(b), MAX(b) FROM t"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT BOOL_AND(b) FROM t", "SELECT BOOL_AND(b) FROM t"},
      // COUNT of a value where the condition holds still counts 0 over no rows.
      {T::Snowflake, T::MySQL, "SELECT COUNT_IF(x > 1) FROM t", "SELECT COUNT(CASE WHEN x > 1 THEN 1 END) FROM t"},
      {T::BigQuery, T::MySQL, "SELECT COUNTIF(x > 1) FROM t", "SELECT COUNT(CASE WHEN x > 1 THEN 1 END) FROM t"},
      // An exact count answers an approximate one.
      {T::Trino, T::PostgreSQL, "SELECT APPROX_DISTINCT(x) FILTER (WHERE c) FROM t",
       "SELECT COUNT(DISTINCT CASE WHEN c THEN x END) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT APPROX_COUNT_DISTINCT(x) FROM t", "SELECT COUNT(DISTINCT x) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT APPROX_COUNT_DISTINCT(x) FROM t", "SELECT APPROX_COUNT_DISTINCT(x) FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT VARIANCE_POP(x) FROM t", "SELECT VAR_POP(x) FROM t"},
      {T::Snowflake, T::Snowflake, "SELECT VARIANCE_POP(x) FROM t", "SELECT VARIANCE_POP(x) FROM t"},
      // The value at the least key skips rows where either is NULL; the list form is left alone.
      {T::DuckDB, T::PostgreSQL, "SELECT ARG_MIN(a, b), ARG_MAX(a, b) FROM t",
       "SELECT (ARRAY_AGG(a ORDER BY b) FILTER(WHERE a IS NOT NULL AND b IS NOT NULL))[1], (ARRAY_AGG(a ORDER BY b DESC) FILTER(WHERE a IS NOT NULL AND b IS NOT NULL))[1] FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT ARG_MIN(a, b, 2) FROM t", "error: Unsupported: ARG_MIN is not supported in postgresql"},
      {T::Spark, T::PostgreSQL, "SELECT PERCENTILE(x, 0.25) FROM t",
       "SELECT PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY x) FROM t"},
      {T::Spark, T::PostgreSQL, "SELECT PERCENTILE(x, ARRAY(0.25, 0.5)) FROM t", "error: Unsupported: PERCENTILE is not supported in postgresql"},
      {T::BigQuery, T::MySQL, "SELECT PERCENTILE_CONT(x, 0.5) OVER (PARTITION BY k) FROM t",
       "error: Unsupported: PERCENTILE_CONT is not supported in mysql"},
      // MySQL has no FILTER: the value is NULL where the condition fails. MySQL has no CORR either: the
      // pairs it is built from lose the row where that first value is NULL.
      {T::PostgreSQL, T::MySQL,
       "SELECT COUNT(*) FILTER (WHERE c), SUM(x) FILTER (WHERE c), STRING_AGG(x, ',') FILTER (WHERE c), "
       "CORR(a, b) FILTER (WHERE c) FROM t",
       "SELECT COUNT(CASE WHEN c THEN 1 END), SUM(CASE WHEN c THEN x END), GROUP_CONCAT(CASE WHEN c THEN x "
       "END SEPARATOR ','), CASE WHEN MIN(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT NULL "
       "THEN CASE WHEN c THEN a END END) < MAX(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT "
       "NULL THEN CASE WHEN c THEN a END END) AND MIN(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS "
       "NOT NULL THEN b END) < MAX(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT NULL THEN b "
       "END) THEN (COUNT(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT NULL THEN b END) * "
       "SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT NULL THEN CAST(b AS DOUBLE) * "
       "CAST(CASE WHEN c THEN a END AS DOUBLE) END) - SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b "
       "IS NOT NULL THEN CAST(b AS DOUBLE) END) * SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS "
       "NOT NULL THEN CAST(CASE WHEN c THEN a END AS DOUBLE) END)) / SQRT((COUNT(CASE WHEN CASE WHEN c THEN "
       "a END IS NOT NULL AND b IS NOT NULL THEN b END) * SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL "
       "AND b IS NOT NULL THEN CAST(CASE WHEN c THEN a END AS DOUBLE) * CAST(CASE WHEN c THEN a END AS "
       "DOUBLE) END) - SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT NULL THEN CAST(CASE "
       "WHEN c THEN a END AS DOUBLE) END) * SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS NOT "
       "NULL THEN CAST(CASE WHEN c THEN a END AS DOUBLE) END)) * (COUNT(CASE WHEN CASE WHEN c THEN a END IS "
       "NOT NULL AND b IS NOT NULL THEN b END) * SUM(CASE WHEN CASE WHEN c THEN a END IS NOT NULL AND b IS "
       "NOT NULL THEN CAST(b AS DOUBLE) * CAST(b AS DOUBLE) END) - SUM(CASE WHEN CASE WHEN c THEN a END IS "
       "NOT NULL AND b IS NOT NULL THEN CAST(b AS DOUBLE) END) * SUM(CASE WHEN CASE WHEN c THEN a END IS NOT "
       "NULL AND b IS NOT NULL THEN CAST(b AS DOUBLE) END))) END FROM t"},
      // MySQL's STDDEV, STD and VARIANCE are the population's, everyone else's the sample's.
      {T::MySQL, T::PostgreSQL, "SELECT STDDEV(x), STD(x), VARIANCE(x) FROM t",
       "SELECT STDDEV_POP(x), STDDEV_POP(x), VAR_POP(x) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT STDDEV(x), VARIANCE(x) FROM t", "SELECT STDDEV_SAMP(x), VAR_SAMP(x) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT VARIANCE(x) FILTER (WHERE c) FROM t", "SELECT VAR_SAMP(CASE WHEN c THEN x END) FROM t"},
      {T::MySQL, T::MySQL, "SELECT STDDEV(x), STD(x), VARIANCE(x) FROM t", "SELECT STDDEV(x), STD(x), VARIANCE(x) FROM t"},
      // MariaDB's LEAD and LAG take no default: it stands where the row at the offset is missing.
      {T::PostgreSQL, T::MySQL, "SELECT LEAD(x, 2, 0) OVER (ORDER BY id), LAG(x) OVER (ORDER BY id) FROM t",
       "SELECT CASE WHEN LEAD(1, 2) OVER (ORDER BY id IS NULL, id) IS NULL THEN 0 ELSE LEAD(x, 2) OVER (ORDER BY id "
       "IS NULL, id) END, LAG(x) OVER (ORDER BY id IS NULL, id) FROM t"},
      {T::DuckDB, T::MySQL, "SELECT ARRAY_TO_STRING(ARRAY_AGG(x ORDER BY y DESC), '-') FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y DESC SEPARATOR '-') FROM t"},
      // Distinct values keep their type, so that numbers sort as numbers, and become text together.
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(DISTINCT n ORDER BY n DESC SEPARATOR '|'), GROUP_CONCAT(DISTINCT s) FROM t",
       "SELECT ARRAY_TO_STRING(ARRAY_AGG(DISTINCT n ORDER BY n DESC), '|'), STRING_AGG(DISTINCT CAST(s AS TEXT), ',') FROM t"},
  };
  expect_cases(kCases);
}

// Ordering keys state the source's NULL placement where the target's differs; MySQL, which has
// no NULLS clause, sorts on the NULL test first. A key that is the aggregated text orders no NULL.
TEST(AggregateArms, NullPlacementOfOrderedKeys) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(x ORDER BY y, z DESC) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ',' ORDER BY y NULLS FIRST, z DESC NULLS LAST) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT STRING_AGG(x, ',' ORDER BY y DESC) FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y IS NOT NULL, y DESC SEPARATOR ',') FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT STRING_AGG(x, ',' ORDER BY x) FROM t", "SELECT GROUP_CONCAT(x ORDER BY x SEPARATOR ',') FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(x ORDER BY x) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ',' ORDER BY x) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT ARRAY_AGG(x ORDER BY y DESC) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC NULLS FIRST) FROM t"},
      // Same placement, or a written one: nothing to state.
      {T::DuckDB, T::PostgreSQL, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ',' ORDER BY y) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "SELECT LISTAGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t"},
      {T::MySQL, T::SQLite, "SELECT GROUP_CONCAT(x ORDER BY y) FROM t",
       "error: Unsupported: GROUP_CONCAT with ORDER BY is not supported in sqlite"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC NULLS LAST, z) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC, z) FILTER(WHERE x IS NOT NULL) FROM t"},
      // Targets without the clause that cannot sort on a test keep the ordering as written.
      {T::PostgreSQL, T::TSQL, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t",
       "SELECT STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) FROM t"},
      {T::PostgreSQL, T::BigQuery, "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t", "SELECT STRING_AGG(x, ',' ORDER BY y) FROM t"},
      // A percentile's ordering picks a value of the set, which holds no NULL.
      {T::MySQL, T::PostgreSQL, "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FROM t",
       "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FROM t"},
  };
  expect_cases(kCases);
}

TEST(AggregateArms, XorByTarget) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::PostgreSQL, "SELECT a XOR b FROM t", "SELECT (a AND (NOT b)) OR ((NOT a) AND b) FROM t"},
      {T::MySQL, T::SQLite, "SELECT a XOR b FROM t", "SELECT (a AND (NOT b)) OR ((NOT a) AND b) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT a XOR b FROM t", "SELECT BOOLXOR(a, b) FROM t"},
      {T::MySQL, T::StarRocks, "SELECT a XOR b FROM t", "SELECT (a AND (NOT b)) OR ((NOT a) AND b) FROM t"},
      {T::MySQL, T::MySQL, "SELECT a XOR b FROM t", "SELECT a XOR b FROM t"},
      // A compound operand stays whole under NOT and AND.
      {T::MySQL, T::DuckDB, "SELECT a AND b XOR c FROM t",
       "SELECT ((a AND b) AND (NOT c)) OR ((NOT (a AND b)) AND c) FROM t"},
      // Further operands, bare or in parentheses, read the chain so far once.
      {T::MySQL, T::DuckDB, "SELECT a XOR b XOR c, (a XOR b) XOR (c OR d) FROM t",
       "SELECT CASE ((a AND (NOT b)) OR ((NOT a) AND b)) WHEN TRUE THEN NOT c WHEN FALSE THEN c END, "
       "CASE ((a AND (NOT b)) OR ((NOT a) AND b)) WHEN TRUE THEN NOT (c OR d) WHEN FALSE THEN (c OR d) END FROM t"},
      {T::MySQL, T::Snowflake, "SELECT a XOR b XOR c FROM t",
       "SELECT CASE ((a AND (NOT b)) OR ((NOT a) AND b)) WHEN TRUE THEN NOT c WHEN FALSE THEN c END FROM t"},
      // The operands are rewritten too, where the XOR stays and where it is spelled out.
      {T::MySQL, T::SingleStore, "SELECT (STD(x) > 1) XOR IFNULL(a, b) FROM t", "SELECT (STDDEV_POP(x) > 1) XOR COALESCE(a, b) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT (STD(x) > 1) XOR (GROUP_CONCAT(s) = 'a') FROM t",
       "SELECT ((STDDEV_POP(x) > 1) AND (NOT (STRING_AGG(CAST(s AS TEXT), ',') = 'a'))) OR "
       "((NOT (STDDEV_POP(x) > 1)) AND (STRING_AGG(CAST(s AS TEXT), ',') = 'a')) FROM t"},
      // Snowflake's BOOLXOR takes a compound operand whole.
      {T::MySQL, T::Snowflake, "SELECT ((a AND b) OR (c AND d)) XOR e FROM t",
       "SELECT BOOLXOR(((a AND b) OR (c AND d)), e) FROM t"},
      // A chain nested on the right reads its spelled-out part once as well.
      {T::MySQL, T::DuckDB, "SELECT a XOR (b XOR c) FROM t",
       "SELECT CASE ((b AND (NOT c)) OR ((NOT b) AND c)) WHEN TRUE THEN NOT a WHEN FALSE THEN a END FROM t"},
      {T::MySQL, T::Snowflake, "SELECT a XOR (b XOR c), (a XOR b) XOR (c XOR d) FROM t",
       "SELECT CASE ((b AND (NOT c)) OR ((NOT b) AND c)) WHEN TRUE THEN NOT a WHEN FALSE THEN a END, "
       "CASE ((a AND (NOT b)) OR ((NOT a) AND b)) WHEN TRUE THEN NOT (BOOLXOR(c, d)) WHEN FALSE THEN (BOOLXOR(c, d)) END FROM t"},
  };
  expect_cases(kCases);
}

// A long chain grows its text by one operand's worth per operand, and a very deep one is written
// without exhausting the stack.
TEST(AggregateArms, LongXorChains) {
  for (const std::size_t n : {std::size_t{20}, std::size_t{100000}}) {
    std::string sql = "SELECT a";
    for (std::size_t i = 1; i < n; ++i) sql += " XOR a";
    sql += " FROM t";
    auto out = lib::transpile(sql, T::MySQL, T::DuckDB);
    ASSERT_TRUE(out) << n;
    ASSERT_EQ(out->size(), 1u);
    EXPECT_LT((*out)[0].size(), n * 60) << n;
  }
  // Nested on the right, each level in parentheses, the operands are rewritten inner first.
  const std::size_t n = 200;
  std::string sql = "SELECT ";
  for (std::size_t i = 1; i < n; ++i) sql += "a XOR (";
  sql += "a";
  sql += std::string(n - 1, ')');
  sql += " FROM t";
  auto out = lib::transpile(sql, T::MySQL, T::PostgreSQL);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 1u);
  EXPECT_LT((*out)[0].size(), n * 60);
}

TEST(AggregateArms, AggregatesKeptByName) {
  static constexpr Case kCases[] = {
      {T::Trino, T::SQLite, "SELECT ARBITRARY(x) FROM t", "SELECT MAX(x) FROM t"},
      {T::Trino, T::ClickHouse, "SELECT ARBITRARY(x) FROM t", "SELECT any(x) FROM t"},
      {T::Trino, T::Hive, "SELECT ARBITRARY(x) FROM t", "error: Unsupported: ARBITRARY (written as FIRST) is not supported in hive"},
      {T::BigQuery, T::DuckDB, "SELECT APPROX_QUANTILES(x, 4) FROM t",
       "SELECT APPROX_QUANTILE(x, [0, 0.25, 0.5, 0.75, 1]) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT PERCENTILE_CONT(x, 0.5) OVER () FROM t", "SELECT QUANTILE_CONT(x, 0.5) OVER () FROM t"},
      {T::Spark, T::DuckDB, "SELECT COLLECT_SET(x), COLLECT_LIST(y), MAX_BY(a, b) FROM t",
       "SELECT COALESCE(ARRAY_AGG(DISTINCT x) FILTER(WHERE x IS NOT NULL), []), "
       "COALESCE(ARRAY_AGG(y) FILTER(WHERE y IS NOT NULL), []), ARG_MAX(a, b) FROM t"},
      {T::Spark, T::Snowflake, "SELECT COLLECT_SET(x) FROM t", "SELECT ARRAY_UNIQUE_AGG(x) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT CORR(a, b) FILTER (WHERE c) FROM t", "SELECT CORR(IFF(c, a, NULL), b) FROM t"},
      // PostgreSQL sorts NULLs last ascending; the source sorted them first.
      {T::MySQL, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k) FROM t", "SELECT JSON_AGG(v ORDER BY k NULLS FIRST) FROM t"},
      {T::Oracle, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k DESC NULLS LAST) FROM t",
       "SELECT JSON_AGG(v ORDER BY k DESC NULLS LAST) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT JSON_ARRAY(1, 2) FROM t", "SELECT TO_VARIANT(ARRAY_CONSTRUCT(1, 2)) FROM t"},
      // A NULL ON NULL clause has no Snowflake spelling: the call stays.
      {T::Oracle, T::Snowflake, "SELECT JSON_ARRAY(1, 2 NULL ON NULL) FROM t", "error: Unsupported: JSON_ARRAY is not supported in snowflake"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

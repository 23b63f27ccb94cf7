// The Presto and Trino transforms through the whole transpile pipeline, and their helpers.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/transforms/presto.hpp"
#include "sql/pipeline/transforms/trino.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(PrestoNodes, DivisionLikeAndAggregation) {
  static constexpr Case kCases[] = {
      // Exact division of the source kept exact; Presto's own integer division untouched.
      {T::MySQL, T::Presto, "SELECT 7 / 2, CAST(a AS DOUBLE) / 2, (a / b) / c, a DIV b FROM t",
       // MySQL's division by zero is NULL, Presto's an error: the divisors are guarded.
       "SELECT CAST(7 AS DOUBLE) / NULLIF(2, 0), CAST(CAST(a AS DOUBLE) AS DOUBLE) / NULLIF(2, 0), "
       "CAST((CAST(a AS DOUBLE) / NULLIF(b, 0)) AS DOUBLE) / NULLIF(c, 0), CAST(TRUNCATE(CAST(a AS DOUBLE) / NULLIF(b, 0)) AS "
       "INTEGER) FROM t"},
      {T::Presto, T::Presto, "SELECT 7 / 2", "SELECT 7 / 2"},
      {T::MySQL, T::Presto, "SELECT a ILIKE 'x%', IFNULL(a, b), GROUP_CONCAT(x SEPARATOR '-'), GROUP_CONCAT(y) FROM t",
       "SELECT LOWER(a) LIKE LOWER('x%'), COALESCE(a, b), ARRAY_JOIN(ARRAY_AGG(x), '-'), ARRAY_JOIN(ARRAY_AGG(y), ',') FROM t"},
      {T::Spark, T::Presto, "SELECT SIZE(a), STRING_AGG(x, '-') FROM t",
       "SELECT CARDINALITY(a), ARRAY_JOIN(ARRAY_AGG(x), '-') FROM t"},
      {T::PostgreSQL, T::Presto, "DELETE FROM t AS a WHERE a.x = 1 AND a.y IN (SELECT c.z FROM c WHERE c.k = a.k)",
       "DELETE FROM t WHERE x = 1 AND y IN (SELECT z FROM c WHERE k = k)"},
      {T::PostgreSQL, T::Presto, "DELETE FROM t WHERE t.x = 1", "DELETE FROM t WHERE t.x = 1"},
      // Kinds the stripping does not enter keep their qualifiers.
      {T::PostgreSQL, T::Presto, "DELETE FROM t AS a WHERE a.x BETWEEN 1 AND 2 AND NOT (a.y > 1) AND f(a.s) = 'X'",
       "DELETE FROM t WHERE a.x BETWEEN 1 AND 2 AND NOT (y > 1) AND F(s) = 'X'"},
  };
  expect_cases(kCases);
}

TEST(PrestoFunctions, NamesOrdersAndFormats) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::Presto,
       "SELECT TO_CHAR(d, 'yyyy-mm-dd hh24:mi:ss'), TO_CHAR(d, 'YYYY-MM-DD'), GET_PATH(v, 'a.b'), GET_PATH(v, '[1]'), "
       "DATE_PART(EPOCH_MILLISECONDS, ts), REGEXP_SUBSTR(s, p, 1, 1), REGEXP_SUBSTR(s, p, 1, 1, 'e', 2), v:a.b FROM t",
       "SELECT DATE_FORMAT(d, '%Y-%m-%d %H:%i:%s'), DATE_FORMAT(d, 'YYYY-MM-DD'), JSON_EXTRACT(v, '$.a.b'), "
       "JSON_EXTRACT(v, '$[1]'), TO_UNIXTIME(CAST(ts AS TIMESTAMP)) * 1000, REGEXP_EXTRACT(s, p), "
       "REGEXP_EXTRACT(s, p, 2), JSON_EXTRACT(v, '$.a.b') FROM t"},
      {T::Snowflake, T::Presto, "SELECT NVL(a, b), nvl(a, b, c), CHARINDEX('b', s), INSTR(s, 'b'), TO_DATE(s), TO_DATE(s, f) FROM t",
       "SELECT COALESCE(a, b), COALESCE(a, b, c), STRPOS(s, 'b'), STRPOS(s, 'b'), CAST(s AS DATE), DATE_PARSE(s, f) FROM t"},
  };
  expect_cases(kCases);
  EXPECT_EQ(presto::convert_date_format("yyyy年mm月"), "%Y年%m月");
  EXPECT_EQ(presto::convert_date_format("yyy"), "%yy");
  EXPECT_EQ(presto::convert_date_format("hh2"), "%H2");
}

TEST(TrinoNodes, IntervalsCallsAndKinds) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Trino, "SELECT INTERVAL '3 days', INTERVAL '2 hours', INTERVAL '1 week', INTERVAL '5', a ILIKE b FROM t",
       "SELECT INTERVAL '3' DAY, INTERVAL '2' HOUR, INTERVAL '1 week', INTERVAL '5', LOWER(a) LIKE LOWER(b) FROM t"},
      {T::MySQL, T::Trino, "SELECT IFNULL(a, b), LOCATE('b', s), NOW() FROM t",
       "SELECT COALESCE(a, b), STRPOS(s, 'b'), CURRENT_TIMESTAMP FROM t"},
      {T::Snowflake, T::Dune, "SELECT NVL(a, b), TO_DATE(x), TO_DATE(x, 'fmt') FROM t",
       "SELECT COALESCE(a, b), CAST(x AS DATE), DATE_PARSE(x, 'fmt') FROM t"},
  };
  expect_cases(kCases);
}

TEST(TrinoIntervals, SplitOfTheText) {
  struct Row {
    std::string_view text;
    std::optional<std::string_view> value;
    IntervalUnit unit;
  };
  static constexpr Row kRows[] = {
      {" 3   days ", "3", IntervalUnit::Day}, {"3 DAY", "3", IntervalUnit::Day},  {"abc hours", "abc", IntervalUnit::Hour},
      {"1.5 seconds", "1.5", IntervalUnit::Second}, {"1 week", std::nullopt, {}}, {"2 quarters", std::nullopt, {}},
      {"5 nanoseconds", std::nullopt, {}}, {"3", std::nullopt, {}}, {"1 2 days", std::nullopt, {}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(r.text));
    auto split = trino::split_interval_literal(r.text);
    ASSERT_EQ(split.has_value(), r.value.has_value());
    if (!split) continue;
    EXPECT_EQ(split->first, *r.value);
    const auto* simple = split->second.get_if<IntervalUnitSpec::Simple>();
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->unit, r.unit);
    EXPECT_FALSE(simple->use_plural);
  }
}

// Integer division of truncating sources where the target's `/` is exact: only known integers.
TEST(TruncatingDivision, KnownIntegerOperands) {
  static constexpr Case kCases[] = {
      {T::Trino, T::DuckDB, "SELECT 7 / 2, -7 / 2, CAST(a AS BIGINT) / 2, a / 2, 7 / 2.5, 7 / (1 + 1) FROM t",
       "SELECT 7 // 2, -7 // 2, CAST(a AS BIGINT) // 2, a / 2, 7 / 2.5, 7 // (1 + 1) FROM t"},
      {T::Presto, T::MySQL, "SELECT 7 / 2 / 2, 1e2 / 2 FROM t", "SELECT 7 DIV 2 DIV 2, 1e2 / 2 FROM t"},
      {T::TSQL, T::DuckDB, "SELECT 7 / 2", "SELECT 7 // 2"},
      // A target whose own `/` truncates needs nothing.
      {T::Trino, T::PostgreSQL, "SELECT 7 / 2", "SELECT 7 / 2"},
  };
  expect_cases(kCases);
  // A long chain of known integers is read without exhausting the stack.
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  auto out = lib::transpile("SELECT (" + chain + ") / 2", T::Trino, T::DuckDB);
  ASSERT_TRUE(out.has_value());
  EXPECT_NE(out->front().find(") // 2"), std::string::npos);
}

// Sources whose `/` keeps the fraction, targets whose `/` truncates: the dividend of known
// integers is cast, and a column's too (to a decimal where the target's bare one keeps any scale);
// a quotient that shows a fraction, or that a rule wrote over a call, keeps the target's reading.
TEST(ExactDivision, KnownIntegerOperands) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::PostgreSQL, "SELECT 7 / 2, COUNT(*) / 2, a / 2, 7 / 2.5 FROM t",
       "SELECT CAST(7 AS DOUBLE PRECISION) / 2, CAST(COUNT(*) AS DOUBLE PRECISION) / 2, CAST(a AS DECIMAL) / 2, 7 / 2.5 FROM t"},
      {T::Oracle, T::PostgreSQL,
       "SELECT SUM(a) / COUNT(*), (SELECT MAX(a) FROM t) / b, COALESCE(a, 0) / -b, a / CAST(b AS FLOAT), a / ABS(b) FROM t",
       "SELECT CAST(SUM(a) AS DECIMAL) / COUNT(*), CAST((SELECT MAX(a) FROM t) AS DECIMAL) / b, "
       "CAST(COALESCE(a, 0) AS DECIMAL) / -b, a / CAST(b AS DECIMAL), CAST(a AS DECIMAL) / ABS(b) FROM t"},
      {T::Snowflake, T::Trino, "SELECT a / b, UPPER(a) / 2 FROM t", "SELECT CAST(a AS DOUBLE) / b, UPPER(a) / 2 FROM t"},
      {T::BigQuery, T::TSQL, "SELECT LENGTH(a) / 2, CASE WHEN b THEN 1 ELSE 2 END / 2 FROM t",
       "SELECT CAST(LEN(a) AS FLOAT) / 2, CAST(CASE WHEN b <> 0 THEN 1 ELSE 2 END AS FLOAT) / 2 FROM t"},
      // A truncating source reads the same kinds of operand.
      {T::PostgreSQL, T::MySQL, "SELECT COUNT(*) / 2, SUM(CAST(a AS INT)) / 2, SUM(CAST(a AS BIGINT)) / 2 FROM t",
       "SELECT COUNT(*) DIV 2, SUM(CAST(a AS SIGNED)) DIV 2, SUM(CAST(a AS SIGNED)) / 2 FROM t"},
  };
  expect_cases(kCases);
}

TEST(PrestoNodes, DeepConditionGivesNoCrash) {
  std::string cond = "a.x = 1";
  for (int i = 0; i < 100000; ++i) cond = "(" + cond + ")";
  auto out = lib::transpile("DELETE FROM t AS a WHERE " + cond, T::PostgreSQL, T::Presto);
  if (!out) {
    EXPECT_FALSE(out.error().to_string().empty());
  }
}

}  // namespace
}  // namespace vernatic

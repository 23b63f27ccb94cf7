// The MySQL transform through the whole transpile pipeline, and its text normalisers.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// A failed TRY_CAST or SAFE_CAST to a number is NULL, where MySQL's CAST reads 'apple' as 0; an integer
// rounds as the sources round it.
TEST(MysqlNodes, TryCastToNumbersIsNullForOtherText) {
  static constexpr Case kCases[] = {
      {T::DuckDB, T::MySQL, "SELECT TRY_CAST(a AS INT), TRY_CAST(a AS VARCHAR), TRY_CAST(12 AS INT) FROM t",
       "SELECT CASE WHEN a RLIKE '^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space"
       ":]]*$' THEN CASE WHEN CAST(a AS DECIMAL(65, 30)) > -2147483648.5 AND CAST(a AS DECIMAL(65, 30)) < "
       "2147483647.5 THEN CAST(CAST(a AS DECIMAL(65, 30)) AS SIGNED) END END, CAST(a AS CHAR), CAST(CAST(12 AS DECIMAL"
       "(65, 30)) AS SIGNED) FROM t"},
      {T::BigQuery, T::MySQL, "SELECT SAFE_CAST(a AS FLOAT64) FROM t",
       "SELECT CASE WHEN a RLIKE '^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space"
       ":]]*$' THEN CAST(a AS DOUBLE) END FROM t"},
  };
  expect_cases(kCases);
}

// Calls of other dialects that MySQL lacks, in MySQL's calls; what they cannot say stays.
TEST(MysqlFunctions, SplitNextDayMakeDateFormatDate) {
  static constexpr Case kCases[] = {
      // SUBSTRING_INDEX alone gives the last piece again past the end: the count comes first.
      {T::Snowflake, T::MySQL, "SELECT SPLIT_PART(a, ',', 3) FROM t",
       "SELECT CASE WHEN 3 > 1 + (CHAR_LENGTH(a) - CHAR_LENGTH(REPLACE(a, ',', ''))) / CHAR_LENGTH(',') THEN '' "
       "ELSE SUBSTRING_INDEX(SUBSTRING_INDEX(a, ',', 3), ',', -1) END FROM t"},
      {T::Spark, T::MySQL, "SELECT SPLIT_PART(a, ',', -1), SPLIT_PART(a, '', 1), SPLIT_PART(UPPER(a), ',', 1) FROM t", "error: Unsupported: SPLIT_PART is not supported in mysql"},
      {T::Snowflake, T::MySQL, "SELECT NEXT_DAY(d, 'Mo') FROM t",
       "SELECT DATE(d + INTERVAL ((2 - DAYOFWEEK(d) + 6) % 7 + 1) DAY) FROM t"},
      {T::Snowflake, T::MySQL, "SELECT NEXT_DAY(d, w) FROM t", "error: Unsupported: NEXT_DAY is not supported in mysql"},
      // Computed parts are checked on the row, as MAKEDATE and the intervals roll a day over; a year
      // that may be below 100 counts from 2000, which MAKEDATE reads as written.
      {T::PostgreSQL, T::MySQL, "SELECT MAKE_DATE(y, m + 1, 1) FROM t",
       "SELECT CASE WHEN y >= 1 AND y <= 9999 AND (m + 1) >= 1 AND (m + 1) <= 12 AND DAY(MAKEDATE(2000, 1) + INTERVAL (y - "
       "2000) YEAR + INTERVAL ((m + 1) - 1) MONTH + INTERVAL (1 - 1) DAY) = 1 THEN MAKEDATE(2000, 1) + INTERVAL (y - 2000) "
       "YEAR + INTERVAL ((m + 1) - 1) MONTH + INTERVAL (1 - 1) DAY WHEN y IS NULL OR (m + 1) IS NULL THEN NULL WHEN "
       "9223372036854775807 + LENGTH('date field value out of range') > 0 THEN NULL END FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT MAKE_DATE(2023, 2, 29), MAKE_DATE(2024, 13, d) FROM t",
       "error: Unsupported: MAKE_DATE of parts that name no day of the years 1 to 9999 is not supported in mysql"},
      {T::PostgreSQL, T::MySQL, "SELECT MAKE_DATE(50, 3, 1) FROM t",
       "SELECT MAKEDATE(2000, 1) + INTERVAL (50 - 2000) YEAR + INTERVAL (3 - 1) MONTH + INTERVAL (1 - 1) DAY FROM t"},
      {T::BigQuery, T::MySQL, "SELECT FORMAT_DATE('%F', d), FORMAT_DATE('%d/%m/%Y', d) FROM t",
       "SELECT DATE_FORMAT(d, '%Y-%m-%d'), DATE_FORMAT(d, '%d/%m/%Y') FROM t"},
      {T::BigQuery, T::MySQL, "SELECT FORMAT_DATE(f, d) FROM t",
       "error: Unsupported: a date format pattern that is not a literal text (FORMAT_DATE) is not supported in mysql"},
      // SQLite's plan hints go; MySQL's own stay.
      {T::SQLite, T::MySQL, "SELECT a FROM t NOT INDEXED JOIN u INDEXED BY i ON t.k = u.k",
       "SELECT a FROM t JOIN u ON t.k = u.k"},
      {T::MySQL, T::MySQL, "SELECT a FROM t IGNORE INDEX (PRIMARY)", "SELECT a FROM t IGNORE INDEX (PRIMARY)"},
  };
  expect_cases(kCases);
}

// MySQL's X'..' and 0x.. are text, or numbers in arithmetic; other targets read them as bytes
// or bits. Bytes that are no printable text stay as they are, as does MySQL's family.
TEST(MysqlHexLiterals, TextOrNumbersForOtherTargets) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::PostgreSQL, "SELECT a FROM t WHERE a = 0x6b697769 OR a = X'6C696D65'",
       "SELECT a FROM t WHERE a = 'kiwi' OR a = 'lime'"},
      {T::MySQL, T::SQLite, "SELECT 0x41 + 1, -0x10, X'0001', x'123', 0xFFFFFFFFFFFFFFFF - 1",
       "SELECT 65 + 1, -16, x'0001', x'123', 18446744073709551615 - 1"},
      {T::MySQL, T::DuckDB, "SELECT X'C3A6'", "SELECT '\xC3\xA6'"},
      // The family keeps the spelling: MariaDB reads X'41' + 1 as text, 0x41 + 1 as 66.
      {T::MySQL, T::TiDB, "SELECT 0x6b697769, X'41' + 1", "SELECT 0x6b697769, x'41' + 1"},
      {T::MySQL, T::SQLite, "SELECT 0x0001, 0x4", "SELECT x'0001', x'4'"},
  };
  expect_cases(kCases);
}

// Other dialects' 0x numbers are decimal for MySQL wherever they stand (a CASE condition, a CTE, an
// IN subquery, a window's partition).
TEST(HexNumbersForMysql, FoundWhereverTheyStand) {
  static constexpr Case kCases[] = {
      {T::SQLite, T::MySQL, "SELECT CASE WHEN a = 0x1F THEN 1 END FROM t", "SELECT CASE WHEN a = 31 THEN 1 END FROM t"},
      {T::BigQuery, T::MySQL, "WITH c AS (SELECT 0xff AS v) SELECT v FROM c WHERE v IN (SELECT 0x10)",
       "WITH c AS (SELECT 255 AS v) SELECT v FROM c WHERE v IN (SELECT 16)"},
      {T::SQLite, T::MySQL, "SELECT SUM(a) OVER (PARTITION BY a + 0x2) FROM t",
       "SELECT SUM(a) OVER (PARTITION BY a + 2) FROM t"},
      {T::SQLite, T::MySQL, "SELECT a FROM t WHERE a = 10", "SELECT a FROM t WHERE a = 10"},
  };
  expect_cases(kCases);
}

// NULL placement for MySQL, which sorts NULLs first: every ORDER BY is placed once, a position key
// tests the item it names, a set operation's keys sit on its last query, and the rows a DISTINCT
// ON keeps follow the source's placement.
TEST(MysqlNullPlacement, EveryOrderByPlacedOnce) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::MySQL, "SELECT a, b FROM t ORDER BY 2 DESC NULLS FIRST, a NULLS LAST",
       "SELECT a, b FROM t ORDER BY b IS NOT NULL, 2 DESC, a IS NULL, a"},
      {T::PostgreSQL, T::MySQL, "SELECT a + 1 FROM t ORDER BY 1 NULLS LAST", "SELECT a + 1 FROM t ORDER BY a + 1 IS NULL, 1"},
      {T::PostgreSQL, T::MySQL, "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY a DESC NULLS FIRST) s",
       "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY a IS NOT NULL, a DESC) AS s"},
      {T::PostgreSQL, T::MySQL, "SELECT DISTINCT ON (a) a, b FROM t ORDER BY a NULLS LAST, b",
       "SELECT a, b FROM (SELECT a AS a, b AS b, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a NULLS LAST, CASE WHEN b IS "
       "NULL THEN 1 ELSE 0 END, b) AS _row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY CASE WHEN a IS NULL THEN 1 "
       "ELSE 0 END, a"},
      {T::PostgreSQL, T::MySQL, "SELECT ROW_NUMBER() OVER (ORDER BY a NULLS LAST), a FROM t UNION SELECT 1, b FROM u",
       "SELECT ROW_NUMBER() OVER (ORDER BY a IS NULL, a), a FROM t UNION SELECT 1, b FROM u"},
      {T::PostgreSQL, T::MySQL, "SELECT a FROM t WINDOW w AS (ORDER BY b DESC NULLS LAST) ORDER BY a NULLS FIRST",
       "SELECT a FROM t WINDOW w AS (ORDER BY b DESC) ORDER BY a"},
      {T::PostgreSQL, T::MySQL, "SELECT x FROM t WHERE x IN (SELECT a FROM u ORDER BY a NULLS LAST LIMIT 2) ORDER BY x",
       "SELECT x FROM t WHERE x IN (SELECT * FROM (SELECT a FROM u ORDER BY a IS NULL, a LIMIT 2) AS limited_rows) "
       "ORDER BY x IS NULL, x"},
  };
  expect_cases(kCases);
}

// A set operation's key by position names the operation's output column, whose name is the
// first query's: the null test reads it (a test of the number would be a constant), and a
// position without a name is refused rather than left unplaced.
TEST(MysqlNullPlacement, SetOperationPositionTestsTheOutputColumn) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::MySQL, "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 NULLS LAST",
       "SELECT a FROM t UNION SELECT b FROM u ORDER BY a IS NULL, 1"},
      {T::PostgreSQL, T::MySQL, "SELECT a AS x, t.c FROM t UNION ALL SELECT b, d FROM u ORDER BY 2 DESC NULLS FIRST, 1 NULLS LAST",
       "SELECT a AS x, t.c FROM t UNION ALL SELECT b, d FROM u ORDER BY c IS NOT NULL, 2 DESC, x IS NULL, 1"},
      {T::PostgreSQL, T::MySQL, "SELECT a FROM t UNION SELECT b FROM u EXCEPT SELECT c FROM v ORDER BY 1 NULLS LAST",
       "SELECT a FROM t UNION SELECT b FROM u EXCEPT SELECT c FROM v ORDER BY a IS NULL, 1"},
      // A SELECT * over one derived table names the derived table's columns.
      {T::DuckDB, T::MySQL, "SELECT * FROM (SELECT * FROM (SELECT id AS k FROM s) AS a) AS b UNION SELECT 9 ORDER BY 1",
       "SELECT * FROM (SELECT * FROM (SELECT id AS k FROM s) AS a) AS b UNION SELECT 9 ORDER BY k IS NULL, 1"},
      // Only a key that needs a test reads a name: the same placement as MySQL's own is dropped.
      {T::PostgreSQL, T::MySQL, "SELECT a + 1 FROM t UNION SELECT b FROM u ORDER BY 1 NULLS FIRST",
       "SELECT a + 1 FROM t UNION SELECT b FROM u ORDER BY 1"},
  };
  expect_cases(kCases);
  for (const char* sql : {"SELECT a + 1 FROM t UNION SELECT b FROM u ORDER BY 1 NULLS LAST",
                          "SELECT * FROM t INTERSECT SELECT * FROM u ORDER BY 1 DESC NULLS FIRST"}) {
    auto out = lib::transpile(sql, T::PostgreSQL, T::MySQL);
    ASSERT_FALSE(out.has_value()) << sql << " -> " << out->front();
    EXPECT_NE(out.error().to_string().find("without a name"), std::string::npos) << out.error().to_string();
  }
}

// The integer division built for an exact target is walked into: the target's rules reach its
// operands (MySQL's integer casts are SIGNED), and a column's division stays as written.
TEST(TruncatingDivision, TargetRulesReachTheOperands) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::MySQL, "SELECT (CAST(a AS BIGINT) + 1) / 2, a / 2 FROM t",
       "SELECT (CAST(a AS SIGNED) + 1) DIV 2, a / 2 FROM t"},
      {T::SQLite, T::MySQL, "SELECT (7 % 3) / 2, CAST(a AS INTEGER) / CAST(UPPER(b) AS INTEGER) FROM t",
       "SELECT (7 % 3) DIV 2, CASE WHEN COLLATION(a) <> 'binary' THEN CAST(a AS SIGNED) ELSE CAST(TRUNCATE(a, 0) AS "
       "SIGNED) END DIV CAST(TRUNCATE(UPPER(b), 0) AS SIGNED) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT 1 / CAST(b AS SMALLINT), CAST(a AS DOUBLE PRECISION) / 2 FROM t",
       "SELECT 1 // CAST(b AS SMALLINT), CAST(a AS DOUBLE) / 2 FROM t"},
  };
  expect_cases(kCases);
  // The walk now goes down a chain of integer divisions: a long one is rewritten without
  // exhausting the stack, and the check of the nested calls it becomes reads each call once.
  std::string chain = "SELECT 1";
  for (int i = 0; i < 100000; ++i) chain += " // 1";
  auto out = lib::transpile(chain, T::DuckDB, T::PostgreSQL);
  ASSERT_TRUE(out.has_value()) << out.error().to_string();
  EXPECT_TRUE(out->front().starts_with("SELECT DIV(DIV("));
}

TEST(MysqlNodes, OperatorsAndAggregates) {
  static constexpr Case kCases[] = {
      // MySQL binds -> looser than a comparison: the extraction keeps its parentheses.
      {T::PostgreSQL, T::MySQL,
       "SELECT a -> '$.x' = 1, NOT (a ->> '$.y'), a -> '$.x' IN (1, 2), JSON_EXTRACT(a, '$.x') = 1 FROM t",
       "SELECT (JSON_EXTRACT(a, '$.\"$.x\"')) = 1, NOT (CASE WHEN JSON_TYPE(JSON_EXTRACT(a, '$.\"$.y\"')) = 'NULL' THEN NULL "
       "ELSE JSON_UNQUOTE(JSON_EXTRACT(a, '$.\"$.y\"')) END), (JSON_EXTRACT(a, '$.\"$.x\"')) IN (1, 2), JSON_EXTRACT(a, '$.x') = 1 "
       "FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT a ILIKE 'X%' ESCAPE '!' FROM t",
       "SELECT LOWER(a) LIKE LOWER('X%') ESCAPE '!' FROM t"},
      {T::MySQL, T::MySQL, "SELECT x MEMBER OF (a -> '$.k'), x MEMBER OF (a ->> '$.k') FROM t",
       "SELECT x MEMBER OF(JSON_EXTRACT(a, '$.k')), x MEMBER OF(JSON_UNQUOTE(JSON_EXTRACT(a, '$.k'))) FROM t"},
      // A separator is MySQL's SEPARATOR clause: a second argument would be concatenated.
      {T::PostgreSQL, T::MySQL, "SELECT STRING_AGG(a, ','), ARRAY_AGG(x) FROM t",
       "SELECT GROUP_CONCAT(a SEPARATOR ','), GROUP_CONCAT(x) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT STRING_AGG(DISTINCT a, ',' ORDER BY a) FROM t",
       "SELECT GROUP_CONCAT(DISTINCT a ORDER BY a SEPARATOR ',') FROM t"},
      {T::Snowflake, T::MySQL, "SELECT LISTAGG(DISTINCT x, '-'), ARRAY_AGG(x) FROM t",
       "SELECT GROUP_CONCAT(DISTINCT x SEPARATOR '-'), GROUP_CONCAT(x) FROM t"},
      {T::PostgreSQL, T::MySQL,
       "SELECT CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NOW() AT TIME ZONE 'UTC', c AT TIME ZONE 'UTC' FROM t",
       "SELECT CURRENT_TIMESTAMP AT TIME ZONE 'UTC', NOW(), c FROM t"},
  };
  expect_cases(kCases);
}

TEST(MysqlNodes, ShowStatements) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::MySQL, "SHOW INDEX FROM db1.t1", "SHOW INDEX FROM t1 FROM db1"},
      {T::MySQL, T::MySQL, "SHOW COLUMNS FROM t1 FROM db1", "SHOW COLUMNS FROM t1 FROM db1"},
      {T::MySQL, T::MySQL, "SHOW COLUMNS FROM t1", "SHOW COLUMNS FROM t1"},
      {T::MySQL, T::MySQL, "SHOW SLAVE STATUS", "SHOW REPLICA STATUS"},
  };
  expect_cases(kCases);
}

TEST(MysqlFunctions, NamesArgumentsAndPaths) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::MySQL, "SELECT ucase(x), Ucase(x), instr('abc', 'b'), POSITION(a, b), MOD(a, 2), DATABASE() FROM t",
       "SELECT UPPER(x), UPPER(x), LOCATE('b', 'abc'), LOCATE(a, b), a % 2, SCHEMA() FROM t"},
      // A day truncation is DATE(d); MySQL has no truncation call, so coarser units go through the
      // text of the unit's start, and a unit without one keeps the call.
      {T::Snowflake, T::MySQL,
       "SELECT CONVERT_TIMEZONE('a', 'b', c), DATE_TRUNC('day', d), DATE_TRUNC('month', d), TRY_CAST(x AS BIGINT) FROM t",
       "SELECT CONVERT_TZ(c, 'a', 'b'), DATE(d), STR_TO_DATE(DATE_FORMAT(d, '%Y-%m-01'), '%Y-%m-%d'), CASE WHEN x RLIKE "
       "'^[[:space:]]*[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space:]]*$' THEN CASE WHEN CAST(x AS DECIMAL(65, 30)) "
       ">= -9223372036854775808 AND CAST(x AS DECIMAL(65, 30)) <= 9223372036854775807 THEN CAST(CAST(x AS DECIMAL(65, "
       "30)) AS SIGNED) END END FROM t"},
      {T::Snowflake, T::MySQL,
       "SELECT CONVERT_TIMEZONE('a', 'b', c), DATE_TRUNC('day', d), DATE_TRUNC('month', d), TRY_CAST(x AS DATE) FROM t",
       "SELECT CONVERT_TZ(c, 'a', 'b'), DATE(d), STR_TO_DATE(DATE_FORMAT(d, '%Y-%m-01'), '%Y-%m-%d'), CASE WHEN "
       "(TRIM(CAST(x AS CHAR)) LIKE '24:%' OR TRIM(CAST(x AS CHAR)) LIKE '% 24:%' OR TRIM(CAST(x AS CHAR)) LIKE '%T24:%' "
       "COLLATE utf8mb4_bin) THEN CAST(NULL AS DATE) ELSE ADDDATE(CAST(x AS DATE), 0) END FROM t"},
      {T::Snowflake, T::MySQL,
       "SELECT DATE_TRUNC('year', d), DATE_TRUNC('hour', d), DATE_TRUNC('minute', d), DATE_TRUNC('week', d) FROM t",
       "SELECT STR_TO_DATE(DATE_FORMAT(d, '%Y-01-01'), '%Y-%m-%d'), STR_TO_DATE(DATE_FORMAT(d, '%Y-%m-%d %H:00:00'), "
       "'%Y-%m-%d %H:%i:%s'), STR_TO_DATE(DATE_FORMAT(d, '%Y-%m-%d %H:%i:00'), '%Y-%m-%d %H:%i:%s'), "
       "CAST(STR_TO_DATE(CONCAT(YEARWEEK(d, 3), ' Monday'), '%x%v %W') AS DATETIME) FROM t"},
      // Template words as the specifiers STR_TO_DATE reads, moved by no days so that a day the
      // month has not got is NULL.
      {T::Oracle, T::MySQL, "SELECT TO_DATE(s, 'YYYY-MM-DD'), TO_DATE(s, 'DD.MM.YYYY HH24:MI') FROM t",
       "SELECT DATE_ADD(STR_TO_DATE(s, '%Y-%m-%d'), INTERVAL 0 DAY), DATE_ADD(STR_TO_DATE(s, '%d.%m.%Y %H:%i'), "
       "INTERVAL 0 DAY) FROM t"},
      // Specifiers Oracle has not got are refused, not taken for MySQL's.
      {T::Oracle, T::MySQL, "SELECT TO_DATE(s, '%Y-%m-%d') FROM t",
       "error: Unsupported: the date format element 'Y' of TO_DATE is not supported in mysql"},
      // Parsing and formatting in strftime codes, in either argument order.
      {T::DuckDB, T::MySQL, "SELECT STRPTIME(a, '%Y-%m-%d %H:%M'), STRFTIME(d, 'Year %Y, day %j') FROM t",
       "SELECT DATE_ADD(STR_TO_DATE(a, '%Y-%m-%d %H:%i'), INTERVAL 0 DAY), DATE_FORMAT(d, 'Year %Y, day %j') FROM t"},
      {T::SQLite, T::MySQL, "SELECT STRFTIME('%Y-%m %H:%M:%S', d) FROM t", "SELECT DATE_FORMAT(d, '%Y-%m %H:%i:%S') FROM t"},
      // EXTRACT has no weekday or day-of-year field in MySQL.
      {T::PostgreSQL, T::MySQL, "SELECT EXTRACT(DOW FROM d), EXTRACT(DOY FROM d), EXTRACT(MONTH FROM d) FROM t",
       "SELECT (DAYOFWEEK(d) - 1), DAYOFYEAR(d), EXTRACT(MONTH FROM d) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT BOOL_AND(b), BOOL_OR(b), 7 / 2, a / 2 FROM t",
       "SELECT MIN(b), MAX(b), 7 DIV 2, a / 2 FROM t"},
      {T::TSQL, T::MySQL, "SELECT ISNULL(a, 0), [name] + '!', a + '1' FROM t",
       "SELECT IFNULL(a, 0), CONCAT(`name`, '!'), a + '1' FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT CAST(x AS SIGNED), CAST(y AS INTEGER) FROM t",
       "SELECT CASE WHEN (CAST(PG_TYPEOF(x) AS TEXT) = 'text' OR CAST(PG_TYPEOF(x) AS TEXT) = 'character varying' OR"
       " CAST(PG_TYPEOF(x) AS TEXT) = 'character') THEN CAST(COALESCE((REGEXP_MATCH(CAST(x AS TEXT), '^\\s*([+-]?[0-"
       "9]+)'))[1], CASE WHEN NOT CAST(x AS TEXT) IS NULL THEN '0' END) AS BIGINT) ELSE CAST(x AS BIGINT) END, CASE "
       "WHEN (CAST(PG_TYPEOF(y) AS TEXT) = 'text' OR CAST(PG_TYPEOF(y) AS TEXT) = 'character varying' OR CAST(PG_TYP"
       "EOF(y) AS TEXT) = 'character') THEN CAST(COALESCE((REGEXP_MATCH(CAST(y AS TEXT), '^\\s*([+-]?[0-9]+)'))[1], "
       "CASE WHEN NOT CAST(y AS TEXT) IS NULL THEN '0' END) AS BIGINT) ELSE CAST(y AS BIGINT) END FROM t"},
      {T::Snowflake, T::MySQL, "SELECT GET_PATH(v, 'a.b'), GET_PATH(v, '[0].a'), v:a.b FROM t",
       "SELECT JSON_EXTRACT(v, '$.a.b'), JSON_EXTRACT(v, '$[0].a'), JSON_EXTRACT(v, '$.a.b') FROM t"},
      {T::MySQL, T::MySQL,
       "SELECT TIME_STR_TO_TIME('2020-01-01 10:00:00.12'), TIME_STR_TO_TIME('2020-01-01 10:00:00.1234'), "
       "TIME_STR_TO_TIME(x), TIME_STR_TO_TIME(x, 'UTC') FROM t",
       "SELECT CAST('2020-01-01 10:00:00.12' AS DATETIME(3)), CAST('2020-01-01 10:00:00.1234' AS DATETIME(6)), "
       "CAST(x AS DATETIME), TIMESTAMP(x) FROM t"},
      {T::MySQL, T::MySQL, "SELECT DATE_FORMAT(d, '%Y %H:%i:%s'), DATE_FORMAT(d, '%H:%i:%S'), DATE_FORMAT(d, '%Y') FROM t",
       "SELECT DATE_FORMAT(d, '%Y %T'), DATE_FORMAT(d, '%T'), DATE_FORMAT(d, '%Y') FROM t"},
  };
  expect_cases(kCases);
}

TEST(MysqlCasts, TargetTypes) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::MySQL, "SELECT CAST(x AS INT), CAST(z AS VARCHAR(10)), CAST(x AS VARCHAR), CAST(x AS TEXT) FROM t",
       "SELECT CAST(x AS SIGNED), CAST(z AS CHAR(10)), CAST(x AS CHAR), CAST(x AS CHAR) FROM t"},
      {T::MySQL, T::MySQL,
       "SELECT CAST(x AS DECIMAL(10, 2)), CAST(x AS uint), CAST(x AS mediumint), CAST(x AS my_type), "
       "CAST(x AS timestamptz), CAST(y AS TIMESTAMP) FROM t",
       "SELECT CAST(x AS DECIMAL(10, 2)), CAST(x AS UNSIGNED), CAST(x AS SIGNED), CAST(x AS my_type), "
       "CAST(x AS DATETIME), CAST(y AS DATETIME) FROM t"},
      // BigQuery's unit comes second; MySQL has no such truncation, so the month's start is read
      // back from its text.
      {T::BigQuery, T::MySQL, "SELECT DATE_TRUNC(d, MONTH), MOD(a + 1, 3) FROM t",
       "SELECT STR_TO_DATE(DATE_FORMAT(d, '%Y-%m-01'), '%Y-%m-%d'), (a + 1) % 3 FROM t"},
      {T::MySQL, T::DuckDB, "SELECT LOCATE('a', name) FROM t", "SELECT STRPOS(name, 'a') FROM t"},
  };
  expect_cases(kCases);
}

TEST(MysqlText, JsonPathsAndTimeFormats) {
  struct Row {
    std::string_view in, out;
  };
  static constexpr Row kPaths[] = {
      {"a.b", "$.a.b"},       {"[0].a", "$[0].a"}, {"$.a", "$.a"},          {"", "$."},
      {"a[\"b c\"]", "$.a.\"b c\""}, {"[\"k\"]", "$.\"k\""}, {"[[1]", "$[[1]"}, {"a[", "$.a["},
      {"[\"unclosed", "$.\"unclosed\""},
  };
  for (const Row& r : kPaths) EXPECT_EQ(mysql::normalize_json_path(r.in), r.out) << r.in;
  EXPECT_EQ(mysql::normalize_time_format("%H:%i:%s %H:%i:%S"), "%T %T");
  EXPECT_EQ(count_leading_ascii_digits("12a3"), 2u);
  EXPECT_EQ(count_leading_ascii_digits(""), 0u);
}

// Nodes the parser does not build from text.
TEST(MysqlNodes, BuiltNodes) {
  auto sql = [](Expression e) {
    auto out = mysql::transform_expr(std::move(e));
    return out ? generate_or_empty(*out, DialectType::MySQL) : std::string("error");
  };
  Stuff s;
  s.this_ = Expression::column("a");
  s.expression = Expression::string_literal("x");
  EXPECT_EQ(sql(Expression::make<Kind::Stuff>(Stuff{s.this_.clone(), std::nullopt, std::nullopt, s.expression.clone()})),
            "INSERT(a, 'x')");
  s.start = Expression::integer_literal(2);
  s.length = 3;
  EXPECT_EQ(sql(Expression::make<Kind::Stuff>(std::move(s))), "INSERT(a, 2, 3, 'x')");
  BinaryOp ne;
  ne.left = Expression::column("a");
  ne.right = Expression::column("b");
  EXPECT_EQ(sql(Expression::make<Kind::NullSafeNeq>(std::move(ne))), "NOT a <=> b");
  auto variant = [](bool marked, std::string_view path) {
    JSONExtract j;
    j.this_ = Expression::column("x");
    j.expression = Expression::string_literal(path);
    if (marked) j.variant_extract = Expression::make<Kind::Boolean>(BooleanLiteral{true});
    return Expression::make<Kind::JSONExtract>(std::move(j));
  };
  EXPECT_EQ(sql(variant(true, "a.b")), "JSON_EXTRACT(x, '$.a.b')");
  EXPECT_EQ(sql(variant(true, "[0].a")), "JSON_EXTRACT(x, '$[0].a')");
  auto plain = mysql::transform_expr(variant(false, "a.b"));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->is(Kind::JSONExtract));
}

}  // namespace
}  // namespace vernatic

// The SQLite transform through the whole transpile pipeline: source, target, SQL in, SQL out.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(SqliteNodes, KindsSqliteLacks) {
  static constexpr Case kCases[] = {
      // A TIMESTAMP cast would read the text as the number 2024: the text is SQLite's timestamp.
      {T::PostgreSQL, T::SQLite, "SELECT DATE '2024-01-31', TIMESTAMP '2024-01-31 10:00:00'",
       "SELECT '2024-01-31', '2024-01-31 10:00:00'"},
      {T::MySQL, T::SQLite, "SELECT 7 / 2, 7 / 2.0, CAST(a AS DOUBLE) / 2, a / CAST(b AS FLOAT) FROM t",
       "SELECT CAST(7 AS REAL) / 2, 7 / 2.0, CAST(a AS REAL) / 2, a / CAST(b AS FLOAT) FROM t"},
      // Sources that divide integers as integers keep SQLite's integer division.
      {T::SQLite, T::SQLite, "SELECT 7 / 2", "SELECT 7 / 2"},
      {T::PostgreSQL, T::SQLite, "SELECT 7 / 2", "SELECT 7 / 2"},
      // SQLite divides by zero to NULL, PostgreSQL fails: the divisor is guarded.
      {T::SQLite, T::PostgreSQL, "SELECT 7 / 2", "SELECT 7 / NULLIF(2, 0)"},
      {T::PostgreSQL, T::SQLite, "SELECT a ILIKE 'X%' ESCAPE '!' FROM t",
       "SELECT LOWER(a) LIKE LOWER('X%') ESCAPE '!' FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT SUBSTRING(s FROM 2 FOR 3), TRIM(LEADING 'x' FROM s), TRIM(s) FROM t",
       "SELECT SUBSTR(s, 2, 3), LTRIM(s, 'x'), TRIM(s) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT GREATEST(a, b), LEAST(a, b), TRY_CAST(a AS INT) FROM t",
       "SELECT MAX(COALESCE(a, b), COALESCE(b, a)), MIN(COALESCE(a, b), COALESCE(b, a)), CASE WHEN TRIM(CAST"
       "(a AS TEXT)) GLOB '*[0-9]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[^0-9.eE+-]*' AND NOT TRIM(CAST(a A"
       "S TEXT)) GLOB '*[^eE][+-]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*.*.*' AND NOT TRIM(CAST(a AS TEXT))"
       " GLOB '*[eE]*[eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE]*.*' AND NOT TRIM(CAST(a AS TEXT)) GLOB"
       " '[eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '[.+-][eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '[+-].[e"
       "E]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE]' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE][+-]' THEN "
       "CASE WHEN CAST(a AS DECIMAL) > -2147483648.5 AND CAST(a AS DECIMAL) < 2147483647.5 THEN "
       "CAST(ROUND(CAST(a AS REAL)) AS INTEGER) END END FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT GREATEST(a, b), LEAST(a, b), TRY_CAST(a AS TEXT) FROM t",
       "SELECT MAX(COALESCE(a, b), COALESCE(b, a)), MIN(COALESCE(a, b), COALESCE(b, a)), CAST(a AS TEXT) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT IFF(a, 1, 2), NVL(a, b), COUNT_IF(x > 1), RAND(42) FROM t",
       "SELECT IIF(a, 1, 2), COALESCE(a, b), COUNT(IIF(x > 1, 1, NULL)), RANDOM() FROM t"},
      {T::SQLite, T::PostgreSQL, "SELECT IIF(a > 1, 'x', 'y') FROM t",
       "SELECT CASE WHEN a > 1 THEN 'x' ELSE 'y' END FROM t"},
  };
  expect_cases(kCases);
}

// A failed TRY_CAST or SAFE_CAST to a number is NULL, where SQLite's CAST reads 'apple' as 0; a number
// literal needs no test.
TEST(SqliteNodes, TryCastToNumbersIsNullForOtherText) {
  static constexpr Case kCases[] = {
      {T::DuckDB, T::SQLite, "SELECT TRY_CAST(a AS INT), TRY_CAST(a AS VARCHAR), TRY_CAST('7' AS DATE) FROM t",
       "SELECT CASE WHEN TRIM(CAST(a AS TEXT)) GLOB '*[0-9]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[^0-9.eE+"
       "-]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[^eE][+-]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*.*.*' AND"
       " NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE]*[eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE]*.*' AND NOT "
       "TRIM(CAST(a AS TEXT)) GLOB '[eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '[.+-][eE]*' AND NOT TRIM(CAST"
       "(a AS TEXT)) GLOB '[+-].[eE]*' AND NOT TRIM(CAST(a AS TEXT)) GLOB '*[eE]' AND NOT TRIM(CAST(a AS TEX"
       "T)) GLOB '*[eE][+-]' THEN CASE WHEN CAST(a AS DECIMAL) > -2147483648.5 AND CAST(a AS DECIMAL) < 2147483647.5 "
       "THEN CAST(ROUND(CAST(a AS REAL)) AS INTEGER) END END, CAST(a AS TEXT), DATE(NULL) FROM t"},
      {T::BigQuery, T::SQLite, "SELECT SAFE_CAST(SUBSTR(a, 2) AS FLOAT64) FROM t",
       "SELECT CASE WHEN TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*[0-9]*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS T"
       "EXT)) GLOB '*[^0-9.eE+-]*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*[^eE][+-]*' AND NOT TRIM("
       "CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*.*.*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*[eE]*[eE]*'"
       " AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*[eE]*.*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) G"
       "LOB '[eE]*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '[.+-][eE]*' AND NOT TRIM(CAST(SUBSTR(a, 2"
       ") AS TEXT)) GLOB '[+-].[eE]*' AND NOT TRIM(CAST(SUBSTR(a, 2) AS TEXT)) GLOB '*[eE]' AND NOT TRIM(CAS"
       "T(SUBSTR(a, 2) AS TEXT)) GLOB '*[eE][+-]' THEN CAST(SUBSTR(a, 2) AS REAL) END FROM t"},
      {T::DuckDB, T::SQLite, "SELECT TRY_CAST(12 AS INT)",
       "SELECT CAST(ROUND(CAST(12 AS REAL)) AS INTEGER)"},
  };
  expect_cases(kCases);
}

// x op ANY / ALL (query) as one aggregate over the query read as a derived table: NULL where no
// row decides and some comparison is unknown, and no name of one side taken for the other's.
TEST(SqliteNodes, QuantifiedComparisonsAsAggregates) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::SQLite, "SELECT x FROM t WHERE x = ANY (SELECT y FROM u WHERE z > 1)",
       "SELECT x FROM t WHERE (SELECT CASE WHEN MAX(x = _ql_q._ql_v) THEN TRUE WHEN MAX((x = _ql_q._ql_v) IS NULL) THEN "
       "NULL ELSE FALSE END FROM (SELECT y AS _ql_v FROM u WHERE z > 1) AS _ql_q)"},
      // The outer x is no column of the derived table, whatever the query reads.
      {T::MySQL, T::SQLite, "SELECT x FROM t WHERE x > ALL (SELECT MAX(x) AS m FROM t GROUP BY g)",
       "SELECT x FROM t WHERE (SELECT CASE WHEN MAX(NOT x > _ql_q._ql_v) THEN FALSE WHEN MAX((x > _ql_q._ql_v) IS NULL) "
       "THEN NULL ELSE TRUE END FROM (SELECT MAX(x) AS _ql_v FROM t GROUP BY g) AS _ql_q)"},
      // A computed left side would be repeated: it stays, for SQLite to refuse.
      {T::PostgreSQL, T::SQLite, "SELECT 1 FROM t WHERE x + 1 = ANY (SELECT y FROM u)",
       "SELECT 1 FROM t WHERE x + 1 = ANY (SELECT y FROM u)"},
  };
  expect_cases(kCases);
}

// Strings and dates SQLite has no call for, and clauses that only steer the engine.
TEST(SqliteFunctions, SplitConcatNextDayAndHints) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::SQLite, "SELECT SPLIT_PART(a, ',', 2) FROM t",
       "SELECT (WITH RECURSIVE _ql_p(rest, part, k) AS (SELECT a || ',', NULL, 0 UNION ALL SELECT SUBSTR(rest, "
       "INSTR(rest, ',') + LENGTH(',')), SUBSTR(rest, 1, INSTR(rest, ',') - 1), k + 1 FROM _ql_p WHERE k < 2 AND "
       "INSTR(rest, ',') > 0) SELECT CASE WHEN MAX(k = 0 AND rest IS NULL) THEN NULL ELSE COALESCE(MAX(CASE WHEN k = 2 "
       "THEN part END), '') END FROM _ql_p) FROM t"},
      // Pieces counted from the end, an empty or computed delimiter: no rewrite.
      {T::Snowflake, T::SQLite, "SELECT SPLIT_PART(a, ',', -1), SPLIT_PART(a, '', 1), SPLIT_PART(a, b, 1) FROM t", "error: Unsupported: SPLIT_PART is not supported in sqlite"},
      {T::PostgreSQL, T::SQLite, "SELECT CONCAT_WS('-', a, b + 1) FROM t",
       "SELECT SUBSTR(COALESCE('-' || a, '') || COALESCE('-' || (b + 1), ''), LENGTH('-') + 1) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT NEXT_DAY(d, 'Friday'), NEXT_DAY(d, 'su') FROM t",
       "SELECT DATE(d, '+1 days', 'weekday 5'), DATE(d, '+1 days', 'weekday 0') FROM t"},
      {T::Snowflake, T::SQLite, "SELECT NEXT_DAY(d, 'x') FROM t", "error: Unsupported: NEXT_DAY is not supported in sqlite"},
      {T::MySQL, T::SQLite, "SELECT a FROM t USE INDEX (i) JOIN u FORCE INDEX (j) ON t.k = u.k",
       "SELECT a FROM t JOIN u ON t.k = u.k"},
      {T::SQLite, T::SQLite, "SELECT a FROM t INDEXED BY i", "SELECT a FROM t INDEXED BY i"},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t FOR UPDATE", "SELECT a FROM t"},
  };
  expect_cases(kCases);
}

TEST(SqliteFunctions, NamesAndArgumentOrders) {
  static constexpr Case kCases[] = {
      {T::SQLite, T::SQLite, "SELECT like('a%', name), like('a!%', name, '!'), glob('*.txt', f) FROM t",
       "SELECT name LIKE 'a%', name LIKE 'a!%' ESCAPE '!', f GLOB '*.txt' FROM t"},
      {T::Snowflake, T::SQLite, "SELECT CHARINDEX('b', s, 5), CHARINDEX('b', s), LEN(s) FROM t",
       "SELECT CASE WHEN INSTR(SUBSTR(s, MAX(5, 1)), 'b') = 0 THEN 0 ELSE INSTR(SUBSTR(s, MAX(5, 1)), 'b') + MAX(5, 1) - 1 END, INSTR(s, 'b'), LENGTH(s) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT LEN(a, b) FROM t", "error: Unsupported: LEN is not supported in sqlite"},
      {T::Snowflake, T::SQLite, "SELECT CONCAT(a, b, c) FROM t",
       "SELECT a || b || c FROM t"},
      {T::Snowflake, T::SQLite, "SELECT CONCAT(a) FROM t", "error: Unsupported: CONCAT is not supported in sqlite"},
      {T::Snowflake, T::SQLite, "SELECT TRUNC(x, 2), TRUNC(x), NOW(), GETDATE() FROM t",
       "SELECT CAST(TRUNC(x * POWER(10.0, 2)) AS REAL) / POWER(10.0, 2), TRUNC(x), CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM t"},
      {T::SQLite, T::SQLite, "SELECT strftime('%Y'), strftime('%Y', d) FROM t",
       "SELECT STRFTIME('%Y', CURRENT_TIMESTAMP), STRFTIME('%Y', d) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT JSON_AGG(x), JSON_BUILD_OBJECT('a', 1) FROM t",
       "SELECT JSON_GROUP_ARRAY(x), JSON_OBJECT('a', 1) FROM t"},
  };
  expect_cases(kCases);
}

TEST(SqliteDates, PartsTruncationAndDifferences) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::SQLite, "SELECT EXTRACT(YEAR FROM d), EXTRACT(SECOND FROM d), EXTRACT(QUARTER FROM d) FROM t",
       "SELECT CAST(STRFTIME('%Y', d) AS INTEGER), CAST(STRFTIME('%f', d) AS REAL), "
       "CAST((CAST(STRFTIME('%m', d) AS INTEGER) + 2) / 3 AS INTEGER) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT DATE_TRUNC('day', d), DATE_TRUNC('hour', d), DATE_TRUNC('month', d) FROM t",
       "SELECT DATE(d), STRFTIME('%Y-%m-%d %H:00:00', d), STRFTIME('%Y-%m-01', d) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT DATE_PART('dow', d), DATE_PART(dow, d), DATE_PART('quarter', d) FROM t",
       "SELECT CAST(STRFTIME('%w', DATE(d)) AS INTEGER), CAST(STRFTIME('%w', DATE(d)) AS INTEGER), "
       "CAST(CAST((CAST(STRFTIME('%m', d) AS INTEGER) + 2) AS REAL) / 3 AS INTEGER) FROM t"},
      {T::Snowflake, T::SQLite, "SELECT DATE_TRUNC('week', d) FROM t",
       "SELECT DATETIME(d, 'start of day', '-6 days', 'weekday 1') FROM t"},
      {T::Snowflake, T::SQLite, "SELECT DATE_PART(t.year, d) FROM t", "error: Unsupported: DATE_PART is not supported in sqlite"},
      {T::SQLite, T::SQLite, "SELECT DATEDIFF(a, b, 'MINUTE'), DATEDIFF(a, b, 'day') FROM t",
       "SELECT CAST((JULIANDAY(a) - JULIANDAY(b)) * 1440.0 AS INTEGER), "
       "CAST((JULIANDAY(a) - JULIANDAY(b)) AS INTEGER) FROM t"},
      // DATEDIFF(unit, start, end) of other dialects: end minus start, in hour boundaries crossed.
      {T::TSQL, T::SQLite, "SELECT DATEDIFF(hour, a, b) FROM t",
       "SELECT CAST((CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d %H:00:00', b)) AS INTEGER) - CAST(STRFTIME('%s', "
       "STRFTIME('%Y-%m-%d %H:00:00', a)) AS INTEGER)) / 3600 AS INTEGER) FROM t"},
      {T::BigQuery, T::SQLite, "SELECT DATE_DIFF(b, a, DAY) FROM t",
       "SELECT CAST((JULIANDAY(DATE(b)) - JULIANDAY(DATE(a))) AS INTEGER) FROM t"},
      // Snowflake's parser reads it as a DateDiff node; its division is a real one.
      {T::Snowflake, T::SQLite, "SELECT DATEDIFF(hour, a, b) FROM t",
       "SELECT CAST(CAST((CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d %H:00:00', b)) AS INTEGER) - CAST(STRFTIME('%s', "
       "STRFTIME('%Y-%m-%d %H:00:00', a)) AS INTEGER)) AS REAL) / 3600 AS INTEGER) FROM t"},
      // A DATE cast is the date function outside SQLite (there the type has numeric affinity);
      // SQLite's own cast keeps its meaning.
      {T::PostgreSQL, T::SQLite, "SELECT CAST(d AS DATE), TRY_CAST(s AS DATE) FROM t",
       "SELECT DATE(d), CASE WHEN DATE(SUBSTR(s, 1, 10), '+0 days') = DATE(SUBSTR(s, 1, 10)) AND s GLOB '*[0-9][-:]"
       "[0-9]*' THEN DATE(s) END FROM t"},
      {T::MySQL, T::SQLite, "SELECT CAST(d AS DATE) FROM t", "SELECT DATE(d) FROM t"},
      {T::SQLite, T::SQLite, "SELECT CAST(d AS DATE) FROM t", "SELECT CAST(d AS DATE) FROM t"},
  };
  expect_cases(kCases);
}

// Statements the parser or the writer does not take yet, as nodes.
TEST(SqliteNodes, PublicSchemaAndPragmaAssignment) {
  auto table_named = [](std::optional<std::string_view> catalog, std::string_view schema) {
    CreateTable t;
    t.name.name = make_identifier("t");
    t.name.schema = make_identifier(schema);
    if (catalog) t.name.catalog = make_identifier(*catalog);
    return Expression::make<Kind::CreateTable>(std::move(t));
  };
  auto out = sqlite::transform_expr(table_named(std::nullopt, "PUBLIC"));
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(out->get<Kind::CreateTable>().name.schema.has_value());
  out = sqlite::transform_expr(table_named("db", "public"));
  EXPECT_TRUE(out->get<Kind::CreateTable>().name.schema.has_value());
  out = sqlite::transform_expr(table_named(std::nullopt, "other"));
  EXPECT_TRUE(out->get<Kind::CreateTable>().name.schema.has_value());

  auto pragma = [](std::size_t args) {
    Pragma p;
    p.name = make_identifier("cache_size");
    for (std::size_t i = 0; i < args; ++i) p.args.push_back(Expression::integer_literal(1));
    return sqlite::transform_expr(Expression::make<Kind::Pragma>(std::move(p)))->get<Kind::Pragma>().use_assignment_syntax;
  };
  EXPECT_FALSE(pragma(0));
  EXPECT_TRUE(pragma(1));
  EXPECT_FALSE(pragma(2));
}

// ORDER BY names of unaliased output columns over joins, and integer division.
TEST(SqliteOrderBy, OutputNamesOverJoins) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::SQLite,
       "SELECT s.rating + 0.5 AS x1, i.name, i.id FROM items i LEFT OUTER JOIN shops s ON i.shop_id = s.id ORDER BY id",
       "SELECT s.rating + 0.5 AS x1, i.name, i.id FROM items AS i LEFT OUTER JOIN shops AS s ON i.shop_id = s.id "
       "ORDER BY i.id NULLS LAST"},
      {T::PostgreSQL, T::SQLite,
       "SELECT s.id, i.name, CASE WHEN i.shop_id NOT IN (1, 4) THEN 'a' ELSE 'miss' END AS x1 FROM items i CROSS "
       "JOIN shops s WHERE s.city < 'Tromsø' ORDER BY id, x1, 2",
       "SELECT s.id, i.name, CASE WHEN i.shop_id NOT IN (1, 4) THEN 'a' ELSE 'miss' END AS x1 FROM items AS i CROSS "
       "JOIN shops AS s WHERE s.city < 'Tromsø' ORDER BY s.id NULLS LAST, 3 NULLS LAST, 2 NULLS LAST"},
      {T::PostgreSQL, T::SQLite,
       "SELECT i.name, s.city AS x1, s.opened, i.id FROM items i INNER JOIN shops s ON i.shop_id = s.id WHERE "
       "s.city NOT LIKE 'li__' AND i.name IN ('apple', 'kiwi', 'pear', 'plum') ORDER BY id DESC LIMIT 3 OFFSET 3",
       "SELECT i.name, s.city AS x1, s.opened, i.id FROM items AS i INNER JOIN shops AS s ON i.shop_id = s.id WHERE "
       "NOT s.city GLOB 'li?\?' AND i.name IN ('apple', 'kiwi', 'pear', 'plum') ORDER BY i.id DESC NULLS FIRST LIMIT 3 OFFSET 3"},
      {T::PostgreSQL, T::SQLite,
       "SELECT i.in_stock, i.id, i.added FROM items i LEFT JOIN shops s ON i.shop_id = s.id WHERE NOT (s.city <> "
       "'Oslo' AND i.qty < 10) ORDER BY id ASC",
       "SELECT i.in_stock, i.id, i.added FROM items AS i LEFT JOIN shops AS s ON i.shop_id = s.id WHERE NOT (s.city "
       "<> 'Oslo' AND i.qty < 10) ORDER BY i.id ASC NULLS LAST"},
      {T::PostgreSQL, T::SQLite,
       "SELECT i.id, REPLACE(i.name, 'a', 'x') AS x1, COALESCE(o.note, 'n/a') AS x2 FROM orders o INNER JOIN items i "
       "ON o.item_id = i.id LEFT JOIN shops s ON i.shop_id = s.id ORDER BY 3, id, x1 LIMIT 5",
       "SELECT i.id, REPLACE(i.name, 'a', 'x') AS x1, COALESCE(o.note, 'n/a') AS x2 FROM orders AS o INNER JOIN "
       "items AS i ON o.item_id = i.id LEFT JOIN shops AS s ON i.shop_id = s.id ORDER BY 3 NULLS LAST, i.id NULLS LAST, 2 NULLS LAST LIMIT 5"},
      // An aliased column names its column; inside a subquery too.
      {T::MySQL, T::SQLite,
       "SELECT * FROM (SELECT o.id AS id, i.name FROM orders o, items i ORDER BY id) AS q",
       "SELECT * FROM (SELECT o.id AS id, i.name FROM orders AS o CROSS JOIN items AS i ORDER BY o.id) AS q"},
      // One source: SQLite finds the column itself.
      {T::PostgreSQL, T::SQLite, "SELECT i.id FROM items i ORDER BY id", "SELECT i.id FROM items AS i ORDER BY id NULLS LAST"},
      // Two projections of that name, a qualified key, an unnamed key: left as written.
      {T::PostgreSQL, T::SQLite, "SELECT i.id, s.id FROM items i JOIN shops s ON TRUE ORDER BY id, s.id, qty",
       "SELECT i.id, s.id FROM items AS i JOIN shops AS s ON TRUE ORDER BY id NULLS LAST, s.id NULLS LAST, qty NULLS LAST"},
      // SQLite's own query keeps its meaning, even where SQLite refuses it.
      {T::SQLite, T::SQLite, "SELECT i.id FROM items AS i JOIN shops AS s ON i.shop_id = s.id ORDER BY id",
       "SELECT i.id FROM items AS i JOIN shops AS s ON i.shop_id = s.id ORDER BY id"},
  };
  expect_cases(kCases);
}

// The ORDER BY and other-dialect rewrites look for their nodes before they walk: a node is found
// wherever it sits (a CTE, a predicate's subquery, INSERT's query, a join condition, a window, a
// CASE branch), in any case of its name, and a statement with none is left as it is.
TEST(SqliteRewrites, FoundWhereverTheyStand) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::SQLite, "WITH c AS (SELECT t.a, u.b FROM t JOIN u ON t.id = u.id ORDER BY a) SELECT * FROM c",
       "WITH c AS (SELECT t.a, u.b FROM t JOIN u ON t.id = u.id ORDER BY t.a NULLS LAST) SELECT * FROM c"},
      {T::PostgreSQL, T::SQLite, "SELECT x FROM t WHERE x IN (SELECT t.a AS a FROM t, u ORDER BY a)",
       "SELECT x FROM t WHERE x IN (SELECT t.a AS a FROM t CROSS JOIN u ORDER BY t.a NULLS LAST)"},
      {T::PostgreSQL, T::SQLite, "INSERT INTO z SELECT SUM(t.a) AS s FROM t, u GROUP BY t.b ORDER BY s",
       "INSERT INTO z SELECT SUM(t.a) AS s FROM t CROSS JOIN u GROUP BY t.b ORDER BY 1 NULLS LAST"},
      {T::PostgreSQL, T::SQLite, "SELECT CASE WHEN EXISTS (SELECT t.a FROM t, u ORDER BY a) THEN 1 END",
       "SELECT CASE WHEN EXISTS(SELECT t.a FROM t CROSS JOIN u ORDER BY t.a NULLS LAST) THEN 1 END"},
      // A later key is rewritten after an earlier one that is not.
      {T::PostgreSQL, T::SQLite, "SELECT t.a AS a, u.a AS b FROM t, u ORDER BY c, b",
       "SELECT t.a AS a, u.a AS b FROM t CROSS JOIN u ORDER BY c NULLS LAST, 2 NULLS LAST"},
      {T::Snowflake, T::SQLite, "SELECT CASE WHEN a > 0 THEN lpad(s, 5, 'x') END FROM t",
       "SELECT CASE WHEN a > 0 THEN CASE WHEN LENGTH(s) >= 5 THEN SUBSTR(s, 1, 5) ELSE SUBSTR(REPLACE(HEX(ZEROBLOB(5)), "
       "'00', 'x'), 1, 5 - LENGTH(s)) || s END END FROM t"},
      {T::Snowflake, T::SQLite, "SELECT SUM(get_path(v, 'a.b')) OVER (PARTITION BY k) FROM t",
       "SELECT SUM(v -> '$.\"a\".\"b\"') OVER (PARTITION BY k) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT * FROM t WHERE a = (SELECT MAX(b) FROM (SELECT b FROM u ORDER BY b LIMIT 3))",
       "SELECT * FROM t WHERE a = (SELECT MAX(b) FROM (SELECT b FROM u ORDER BY b NULLS LAST LIMIT 3) AS _q0)"},
      {T::PostgreSQL, T::SQLite, "SELECT 1 FROM t WHERE FLOOR(a, 2) > CEIL(b, 1)",
       "SELECT 1 FROM t WHERE FLOOR(a * 100) / 100 > CEIL(b * 10) / 10"},
      {T::PostgreSQL, T::SQLite, "SELECT t.a, u.b FROM t, u WHERE t.id = u.id ORDER BY b",
       "SELECT t.a, u.b FROM t CROSS JOIN u WHERE t.id = u.id ORDER BY u.b NULLS LAST"},
  };
  expect_cases(kCases);
}

// Array forms nested in each kind of place, in mixed-case names: each must still be found.
TEST(SqliteArrays, FoundWhereverTheyStand) {
  static constexpr Case kCases[] = {
      {T::Spark, T::SQLite, "SELECT x FROM t WHERE size(arr) IN (SELECT cardinality(b) FROM u)",
       "SELECT x FROM t WHERE JSON_ARRAY_LENGTH(arr) IN (SELECT JSON_ARRAY_LENGTH(b) FROM u)"},
      {T::Spark, T::SQLite, "INSERT INTO z SELECT element_at(arr, 2) FROM t",
       "INSERT INTO z SELECT JSON_EXTRACT(arr, '$[1]') FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.a[1] = 2) THEN 1 END",
       "SELECT CASE WHEN EXISTS(SELECT 1 FROM u WHERE JSON_EXTRACT(u.a, '$[0]') = 2) THEN 1 END"},
      {T::Spark, T::SQLite, "SELECT SUM(Array_Contains(arr, 3)) OVER (PARTITION BY k) FROM t",
       "SELECT SUM(3 IN (SELECT _e.value FROM (SELECT arr AS _j) AS _a CROSS JOIN JSON_EACH(_a._j) AS _e)) OVER "
       "(PARTITION BY k) FROM t"},
      {T::Spark, T::SQLite, "SELECT t.a FROM t JOIN u ON u.m = map('k', t.a)",
       "SELECT t.a FROM t JOIN u ON u.m = JSON_OBJECT('k', t.a)"},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t WHERE b IN (SELECT value FROM UNNEST(ARRAY[1, 2]) AS v(value))",
       "SELECT a FROM t WHERE b IN (SELECT v.value FROM JSON_EACH(JSON_ARRAY(1, 2)) AS v)"},
      {T::Spark, T::SQLite, "SELECT a FROM (SELECT a, c FROM t LATERAL VIEW explode(arr) e AS c) s",
       "SELECT a FROM (SELECT a, e.value FROM t CROSS JOIN JSON_EACH(arr) AS e) AS s"},
      {T::PostgreSQL, T::SQLite, "SELECT * FROM (SELECT * FROM generate_series(1, 3) AS g(n)) s",
       "WITH RECURSIVE _generated_numbers(n) AS (SELECT 1 AS n WHERE 1 <= 3 UNION ALL SELECT n + 1 FROM "
       "_generated_numbers WHERE n + 1 <= 3) SELECT * FROM (SELECT * FROM (SELECT n FROM _generated_numbers) AS g) AS s"},
      {T::PostgreSQL, T::SQLite, "SELECT array_length(a, 1) FROM t", "SELECT NULLIF(JSON_ARRAY_LENGTH(a), 0) FROM t"},
  };
  expect_cases(kCases);
}

TEST(SqliteNodes, IntegerDivisionOfOtherDialects) {
  static constexpr Case kCases[] = {
      {T::DuckDB, T::SQLite, "SELECT qty // 4, (a + 1) // (b * 2) FROM t",
       "SELECT CAST(CAST(qty AS REAL) / 4 AS INTEGER), CAST(CAST((a + 1) AS REAL) / (b * 2) AS INTEGER) FROM t"},
      {T::MySQL, T::SQLite, "SELECT qty DIV 4 FROM t", "SELECT CAST(CAST(qty AS REAL) / 4 AS INTEGER) FROM t"},
  };
  expect_cases(kCases);
}

TEST(SqliteNodes, RoundingCastsExclusiveOrAndTruthAggregates) {
  static constexpr Case kCases[] = {
      // The source rounds to an integer; SQLite truncates.
      {T::PostgreSQL, T::SQLite, "SELECT price::integer, CAST('7' AS INT), CAST(CAST(a AS REAL) AS BIGINT) FROM t",
       "SELECT CAST(ROUND(price) AS INTEGER), CAST('7' AS INTEGER), CAST(ROUND(CASE WHEN CAST(a AS REAL) - "
       "FLOOR(CAST(a AS REAL)) = 0.5 THEN 2 * FLOOR((CAST(a AS REAL) + 0.5) / 2) ELSE CAST(a AS REAL) END) "
       "AS BIGINT) FROM t"},
      {T::TSQL, T::SQLite, "SELECT CAST(price AS INT) FROM t", "SELECT CAST(price AS INTEGER) FROM t"},
      {T::MySQL, T::SQLite, "SELECT a ^ 6, a DIV 2 FROM t",
       "SELECT ((a | 6) - (a & 6)), CAST(CAST(a AS REAL) / 2 AS INTEGER) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT BOOL_AND(b), BOOL_OR(b) FILTER (WHERE c) FROM t",
       "SELECT MIN(b), MAX(CASE WHEN c THEN b END) FROM t"},
  };
  expect_cases(kCases);
}

// Literal dates read by their format become SQLite's date texts; a timestamp text cast is that
// text, since the TIMESTAMP type's numeric affinity would read '2024-03-15 ...' as 2024.
TEST(SqliteDates, TextsReadByTheirFormats) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::SQLite, "SELECT TO_DATE('2024/03/05', 'YYYY/MM/DD'), TRY_TO_DATE('2024-13-45', 'YYYY-MM-DD')",
       "SELECT '2024-03-05', DATE(NULL)"},
      {T::Athena, T::SQLite,
       "SELECT CAST(DATE_PARSE('15/03/2024', '%d/%m/%Y') AS DATE), DATE_PARSE('15/03/2024 10:11', '%d/%m/%Y %H:%i')",
       "SELECT DATE('2024-03-15 00:00:00'), '2024-03-15 10:11:00'"},
      // A value that is no literal is cut into the ISO text: SQLite has no reader of formats.
      {T::Athena, T::SQLite, "SELECT DATE_PARSE(s, '%d/%m/%Y')",
       "SELECT (SELECT CASE WHEN _r0 IS NOT NULL AND _i0 > 0 AND _i1 > 0 AND TRIM(_f0, '0123456789') = '' AN"
       "D LENGTH(_f0) BETWEEN 1 AND 2 AND TRIM(_f1, '0123456789') = '' AND LENGTH(_f1) BETWEEN 1 AND 2 AND T"
       "RIM(_r2, '0123456789') = '' AND LENGTH(_r2) = 4 AND DATETIME(PRINTF('%04d-%02d-%02d %02d:%02d:%02d',"
       " _r2, _f1, _f0, 0, 0, 0), '+0 days') = PRINTF('%04d-%02d-%02d %02d:%02d:%02d', _r2, _f1, _f0, 0, 0, "
       "0) THEN DATETIME(PRINTF('%04d-%02d-%02d %02d:%02d:%02d', _r2, _f1, _f0, 0, 0, 0)) END FROM (SELECT *"
       ", SUBSTR(_r1, 1, _i1 - 1) AS _f1, SUBSTR(_r1, _i1 + 1) AS _r2 FROM (SELECT *, INSTR(_r1, '/') AS _i1"
       " FROM (SELECT *, SUBSTR(_r0, 1, _i0 - 1) AS _f0, SUBSTR(_r0, _i0 + 1) AS _r1 FROM (SELECT *, INSTR(_"
       "r0, '/') AS _i0 FROM (SELECT s AS _r0))))))"},
      // SQLite's own cast keeps its meaning.
      {T::SQLite, T::SQLite, "SELECT CAST('2024-03-15 10:00:00' AS TIMESTAMP)", "SELECT CAST('2024-03-15 10:00:00' AS TIMESTAMP)"},
  };
  expect_cases(kCases);
}

// The forms built for other dialects' calls are for SQLite as the target only: read as SQLite,
// LPAD and STRTOK are functions the application added, and the forms would reach other targets.
TEST(SqliteFunctions, OtherDialectFormsOnlyForSqliteTargets) {
  static constexpr Case kCases[] = {
      {T::SQLite, T::PostgreSQL, "SELECT LPAD(a, 5, 'x'), FLOOR(p, 1) FROM t", "SELECT LPAD(a, 5, 'x'), FLOOR(p * 10) / 10 FROM t"},
      {T::SQLite, T::SQLite, "SELECT LPAD(a, 5, 'x'), STRTOK(a, 'e', 1) FROM t", "SELECT LPAD(a, 5, 'x'), STRTOK(a, 'e', 1) FROM t"},
      {T::SQLite, T::DuckDB, "SELECT LPAD(a, 5, 'x') FROM t", "SELECT LPAD(a, 5, 'x') FROM t"},
  };
  expect_cases(kCases);
}

TEST(SqliteNodes, DeepInputGivesTheEngineError) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "GREATEST(";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += ", 2)";
  EXPECT_FALSE(lib::transpile("SELECT " + nested, T::PostgreSQL, T::SQLite).has_value());
}

// The formats a date can be cut from on SQLite: numeric fields between literal texts, a year,
// month and day among them; names, 12-hour clocks, fractions and literal text at either end have
// no reader.
TEST(SqliteDates, FormatsTheTextReaderTakes) {
  struct Case {
    const char* format;
    bool taken;
  };
  static constexpr Case kCases[] = {
      {"%Y-%m-%d", true},          {"%d/%m/%Y", true},       {"%Y%m%d", true},
      {"%Y-%m-%d %H:%M:%S", true}, {"%-d.%-m.%Y", true},     {"%e %m %Y", true},
      {"%Y%m%d%H%M", true},        {"%d -- %m -- %Y", true},  {"%Y-%m", false},
      {"%m/%d", false},            {"%b %d %Y", false},      {"%Y-%m-%d %I:%M %p", false},
      {"%Y-%m-%d %H:%M:%S.%f", false}, {"%Y-%m-%dT", false}, {"T%Y-%m-%d", false},
      {"%Y-%m-%d-%d", false},      {"%Y-%m-%d %", false},    {"%-Y-%m-%d", false},
      {"%Y'%m'%d", false},         {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(xform::date_text_reader_sql(c.format, false).has_value(), c.taken) << c.format;
}

}  // namespace
}  // namespace vernatic

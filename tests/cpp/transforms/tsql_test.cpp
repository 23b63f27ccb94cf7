// The T-SQL transform through the whole transpile pipeline, and its type map.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/transforms/tsql.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// Each row runs the full pipeline and is compared as exact text, so a change in spacing or keyword
// case fails here too.
TEST(TsqlNodes, ConditionsAndProjections) {
  // T-SQL has no TRUE literal, so a selected TRUE becomes 1 and a truth test becomes a comparison
  // with 1 or 0. ILIKE has no T-SQL form either, hence LOWER on both sides. LN can become LOG
  // because T-SQL's one-argument LOG is the natural logarithm.
  static constexpr Case kCases[] = {
      // The assignment form names a column; a variable assignment and a qualified column do not.
      {T::TSQL, T::TSQL, "SELECT total = a + b, @v = 1, t.c = 1 FROM t", "SELECT a + b AS total, @v = 1, t.c = 1 FROM t"},
      {T::TSQL, T::TSQL, "SELECT x FROM t WHERE x IS NOT TRUE AND y IS FALSE", "SELECT x FROM t WHERE NOT x = 1 AND y = 0"},
      {T::PostgreSQL, T::TSQL, "SELECT TRUE, a || b, x NOT IN (1, 2), LENGTH(s), CURRENT_DATE, COALESCE(a, b) FROM t",
       "SELECT 1, a + b, NOT x IN (1, 2), LEN(s), CAST(GETDATE() AS DATE), COALESCE(a, b) FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT COALESCE(a, b) FROM t", "SELECT COALESCE(a, b) FROM t"},
      {T::PostgreSQL, T::TSQL, "SELECT COALESCE(a, b, c), a ILIKE 'x%' FROM t",
       "SELECT COALESCE(a, b, c), LOWER(a) LIKE LOWER('x%') FROM t"},
      {T::PostgreSQL, T::TSQL, "SELECT x = ANY(ARRAY[1, 2]) FROM t", "SELECT x IN (1, 2) FROM t"},
      {T::PostgreSQL, T::TSQL, "SELECT STDDEV(DISTINCT x), VARIANCE(x), LN(x), d + INTERVAL '1 week' FROM t",
       "SELECT STDEV(DISTINCT x), VAR(x), LOG(x), DATEADD(WEEK, 1, d) FROM t"},
  };
  // A failed transpile comes back as text starting with "error: ", so it shows as a mismatch on
  // its own row and the remaining rows still run.
  expect_cases(kCases);
}

// Argument count matters to the renaming: LENGTH(s, x) keeps its name, while the one-argument
// LENGTH(s) in the test above becomes LEN.
TEST(TsqlFunctions, NamesDatePartsAndJson) {
  // In T-SQL, JSON_QUERY returns objects and arrays and JSON_VALUE returns scalars, so a source
  // function that may return either needs both inside ISNULL. DATE_TRUNC casts a string literal to
  // DATETIME2 but leaves the column d uncast.
  static constexpr Case kCases[] = {
      {T::TSQL, T::TSQL,
       "SELECT DATEADD(day, 1, d), DATE_TRUNC('month', '2024-01-15'), DATE_TRUNC(month, d), LENGTH(s, x) FROM t",
       "SELECT DATEADD(DAY, 1, d), DATETRUNC('month', CAST('2024-01-15' AS DATETIME2)), DATETRUNC(MONTH, d), "
       "LENGTH(s, x) FROM t"},
      // T-SQL's own JSON_QUERY answers no scalar: it stays (other sources' JSON_QUERY does answer one).
      {T::TSQL, T::TSQL, "SELECT JSON_QUERY(x), JSON_QUERY(x, '$.a') FROM t",
       "SELECT JSON_QUERY(x, '$'), JSON_QUERY(x, '$.a') FROM t"},
      {T::BigQuery, T::TSQL, "SELECT JSON_QUERY(x, '$.a') FROM t",
       "SELECT ISNULL(JSON_QUERY(x, '$.a'), JSON_VALUE(x, '$.a')) FROM t"},
      {T::Snowflake, T::TSQL, "SELECT GET_PATH(v, 'a.b'), NVL(a, b), PARSE_JSON(s), DATE_ADD(d, 5) FROM t",
       "SELECT ISNULL(JSON_QUERY(v, '$.a.b'), JSON_VALUE(v, '$.a.b')), COALESCE(a, b), s, DATEADD(DAY, 5, d) FROM t"},
      {T::MySQL, T::TSQL, "SELECT GROUP_CONCAT(DISTINCT x ORDER BY y SEPARATOR ','), INSERT(s, 1, 2, 'x') FROM t",
       "SELECT STRING_AGG(DISTINCT x, ',') WITHIN GROUP (ORDER BY y), STUFF(s, 1, 2, 'x') FROM t"},
  };
  expect_cases(kCases);
}

// ISNULL and text + of a T-SQL source in other targets' forms; T-SQL keeps its own spelling.
TEST(TsqlNodes, NullTestAndTextPlusForOtherTargets) {
  // A plus counts as concatenation once one operand is known to be text. In ('x' + a) + b the
  // literal settles the inner plus, and that result settles the outer one; a + b offers no such
  // evidence and stays.
  static constexpr Case kCases[] = {
      {T::TSQL, T::SQLite, "SELECT ISNULL(a, 0), [name] + '!', ('x' + a) + b FROM t",
       "SELECT IFNULL(a, 0), \"name\" || '!', ('x' || a) || b FROM t"},
      // A string that reads as a number may be added to one: left as written.
      {T::TSQL, T::PostgreSQL, "SELECT ISNULL(a, 0), a + ' 12 ', a + '-1.5', a + b FROM t",
       "SELECT COALESCE(a, 0), a + ' 12 ', a + '-1.5', a + b FROM t"},
      {T::TSQL, T::TSQL, "SELECT ISNULL(a, 0), a + '!' FROM t", "SELECT ISNULL(a, 0), a + '!' FROM t"},
      // The JSON form still finds its ISNULL.
      {T::TSQL, T::PostgreSQL, "SELECT ISNULL(JSON_QUERY(j, '$.a'), JSON_VALUE(j, '$.a')) FROM t",
       "SELECT JSON_EXTRACT_PATH(CAST(j AS JSON), 'a') FROM t"},
  };
  expect_cases(kCases);
}

// T-SQL accepts no database prefix in CREATE VIEW or DROP VIEW, so db.s.v loses its first part.
TEST(TsqlStatements, ViewsAndColumnTypes) {
  // A bare DECIMAL must be given a scale, since T-SQL would default to scale 0 and lose the
  // fraction. DECIMAL(10) already means scale 0 and stays.
  static constexpr Case kCases[] = {
      {T::TSQL, T::TSQL, "CREATE VIEW db.s.v AS SELECT 1", "CREATE VIEW s.v AS SELECT 1"},
      {T::TSQL, T::TSQL, "DROP VIEW db.s.v", "DROP VIEW s.v"},
      {T::PostgreSQL, T::TSQL, "CREATE TABLE t (a BOOLEAN, b DECIMAL(10), c TEXT, d TIMESTAMP(3), e UUID, f DECIMAL)",
       "CREATE TABLE t (a BIT, b DECIMAL(10), c VARCHAR(MAX), d DATETIME2(3), e UNIQUEIDENTIFIER, f DECIMAL(38, 18))"},
  };
  expect_cases(kCases);
}

// Fractional digits are capped at six: TIMESTAMP(9) and DATETIME2(7) both come out with 6, while 3
// is kept. VARCHAR and CHAR without a length become length 1, but TEXT becomes VARCHAR(MAX).
TEST(FabricTransform, TypesAndTimes) {
  // AT TIME ZONE yields a value with an offset in T-SQL, so over a TIMESTAMPTZ cast the outer
  // DATETIME2(6) cast removes it. A plain x gets no such wrapper.
  static constexpr Case kCases[] = {
      // Column types go through the T-SQL map first, whose DATETIME2 keeps the digits a TIMESTAMP(n) names
      // and else takes Fabric's six.
      {T::Fabric, T::Fabric,
       "CREATE TABLE t (a TIMESTAMP(3), b VARCHAR, c CHAR, d VARCHAR(20), e DECIMAL(10, 2), f BOOLEAN, g TEXT, "
       "h TINYINT, i JSON, j NVARCHAR(50), k NVARCHAR(MAX), l MONEY, m DATETIME2(7))",
       "CREATE TABLE t (a DATETIME2(3), b VARCHAR(1), c CHAR(1), d VARCHAR(20), e DECIMAL(10, 2), f BIT, "
       "g VARCHAR(MAX), h SMALLINT, i VARCHAR(MAX), j VARCHAR(50), k VARCHAR(MAX), l DECIMAL(19, 4), m DATETIME2(6))"},
      {T::Fabric, T::Fabric,
       "SELECT CAST(x AS TIMESTAMP(3)), CAST(x AS TIMESTAMP(9)), CAST(x AS TIME(0)), unix_to_time(ts, 3), "
       "x AT TIME ZONE 'UTC' FROM t",
       "SELECT CAST(x AS DATETIME2(3)), CAST(x AS DATETIME2(6)), CAST(x AS TIME(0)), "
       "DATEADD(MICROSECONDS, CAST(ROUND(ts * 1e6, 0) AS BIGINT), CAST('1970-01-01' AS DATETIME2(6))), "
       "x AT TIME ZONE 'UTC' FROM t"},
      {T::PostgreSQL, T::Fabric, "SELECT CAST(x AS TIMESTAMPTZ) AT TIME ZONE 'UTC', TRUE FROM t",
       "SELECT CAST(CAST(x AS DATETIMEOFFSET(6)) AT TIME ZONE 'UTC' AS DATETIME2(6)), 1 FROM t"},
  };
  expect_cases(kCases);
}

// These checks call the tsql helpers directly, without parsing any SQL.
TEST(TsqlTypes, MapAndTypeText) {
  // The map returns an expression rather than a type, so it is generated as T-SQL text to be
  // compared.
  auto mapped = [](DataType t) {
    Expression e = tsql::map_data_type(std::move(t));
    return generate_or_empty(e, DialectType::TSQL);
  };
  EXPECT_EQ(mapped(DataType(DataType::Decimal{10u, 2u})), "DECIMAL(10, 2)");
  // The map alone gives no digits here, whereas the TIMESTAMP(3) column in TsqlStatements ends as
  // DATETIME2(3).
  EXPECT_EQ(mapped(DataType(DataType::Timestamp{3u, true})), "DATETIME2");
  // Custom type text is trimmed and split before lookup, so the length 5 carries over to CHAR.
  EXPECT_EQ(mapped(DataType(DataType::Custom{" bpchar(5) "})), "CHAR(5)");
  EXPECT_EQ(mapped(DataType(DataType::Custom{"bpchar"})), "CHAR");
  // An unknown custom type passes through as written, with its case and argument kept.
  EXPECT_EQ(mapped(DataType(DataType::Custom{"my_type(5)"})), "my_type(5)");

  struct Row {
    std::string_view text, base;
    std::optional<std::uint32_t> first, second;
  };
  // The two numbers are read independently: 4294967296 is one more than a 32-bit unsigned value
  // can hold, so first is empty while second is still 2. A plus sign is accepted and a minus sign
  // is not. Without a closing parenthesis the base is still split off, but no number is read.
  const Row kRows[] = {
      {"VARCHAR(10, x)", "VARCHAR", 10u, std::nullopt}, {"NUM(+7)", "NUM", 7u, std::nullopt},
      {"NUM(-7)", "NUM", std::nullopt, std::nullopt},   {"NUM(5", "NUM", std::nullopt, std::nullopt},
      {"NUM()", "NUM", std::nullopt, std::nullopt},     {"N(4294967296, 2)", "N", std::nullopt, 2u},
      {"PLAIN", "PLAIN", std::nullopt, std::nullopt},
  };
  for (const Row& r : kRows) {
    tsql::TypeTextParts p = tsql::split_type_text(r.text);
    // The row's text is streamed into each check because this loop sets no trace of its own.
    EXPECT_EQ(p.base, r.base) << r.text;
    EXPECT_EQ(p.first, r.first) << r.text;
    EXPECT_EQ(p.second, r.second) << r.text;
  }
  EXPECT_EQ(tsql::normalize_json_path(""), "$.");
  // A path that starts with a bracket gains only the dollar sign, with no dot between them.
  EXPECT_EQ(tsql::normalize_json_path("[0]"), "$[0]");
  // A path already rooted at the dollar sign is returned unchanged.
  EXPECT_EQ(tsql::normalize_json_path("$.a"), "$.a");
}

}  // namespace
}  // namespace vernatic

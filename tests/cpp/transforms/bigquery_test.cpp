// The BigQuery transform through the whole transpile pipeline, and its type and format helpers.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/transforms/bigquery.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// The argument count decides a rewrite along with the name: ifnull(a) has one argument, fits no
// rule and keeps even its lower-case spelling. Arguments may be added, moved or renamed on the
// way. EDITDISTANCE's third argument becomes the named max_distance, and TO_DATE(s, 'yyyy-mm-dd')
// puts its translated format in front, because PARSE_DATE takes the format first.
TEST(BigqueryFunctions, NamesArgumentOrdersAndGuards) {
  // GET_PATH and the v:a.b form both end in JSON_EXTRACT: 'a.b' gains '$.' while '[0]' gains only
  // '$', as an index follows the root without a dot.
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::BigQuery, "SELECT ifnull(a), LEN(s), CHAR_LENGTH(s), sha512(x), md5(x) FROM t",
       "SELECT ifnull(a), LENGTH(s), LENGTH(s), sha512(x), MD5(x) FROM t"},
      {T::Snowflake, T::BigQuery,
       "SELECT SPLIT(s), EDITDISTANCE(a, b, 2), REGEXP_SUBSTR(a, b, 1, 1, 'e', 1), REGEXP_REPLACE(a, b, c, 'i') FROM t",
       "SELECT SPLIT(s, ','), EDIT_DISTANCE(a, b, max_distance => 2), REGEXP_EXTRACT(a, b, 1, 1), REGEXP_REPLACE(a, b, c) "
       "FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT TO_DATE(s, 'yyyy-mm-dd'), TO_DATE(s), CURRENT_DATE(), RANDOM(), CEILING(x) FROM t",
       "SELECT PARSE_DATE('%Y-%m-%d', s), DATE(s), CURRENT_DATE, RAND(), CEIL(x) FROM t"},
      // A string unit is not read: DATEADD('month', ...) adds days.
      {T::Snowflake, T::BigQuery, "SELECT DATEADD(mm, 1, d), GENERATE_SERIES(1, 5) FROM t",
       "SELECT DATE_ADD(d, INTERVAL 1 MONTH), GENERATE_ARRAY(1, 5) FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT GET_PATH(v, 'a.b'), GET_PATH(v, '[0]'), v:a.b FROM t",
       "SELECT JSON_EXTRACT(v, '$.a.b'), JSON_EXTRACT(v, '$[0]'), JSON_EXTRACT(v, '$.a.b') FROM t"},
      // Only a format in first position is shortened.
      {T::BigQuery, T::BigQuery,
       "SELECT SAFE.PARSE_DATE('%Y-%m-%d', s), PARSE_TIMESTAMP('%Y-%m-%d %H:%M:%S', s), PARSE_DATE(s, '%Y-%m-%d') FROM t",
       "SELECT SAFE.PARSE_DATE('%F', s), PARSE_TIMESTAMP('%F %T', s), PARSE_DATE(s, '%Y-%m-%d') FROM t"},
      {T::MySQL, T::BigQuery, "SELECT GROUP_CONCAT(DISTINCT x), UUID() FROM t",
       "SELECT STRING_AGG(DISTINCT x), GENERATE_UUID() FROM t"},
  };
  expect_cases(kCases);
}

// BigQuery has no ILIKE, so both sides are lowered and compared with LIKE. MOD loses parentheses
// around its first operand only, which is why (b) keeps its own. IFF with two arguments gets an
// explicit NULL because BigQuery's IF takes three.
TEST(BigqueryNodes, KindsWrittenAsBigqueryCalls) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::BigQuery, "SELECT a ILIKE 'x%', MOD((a + b), c), MOD(a, (b)) FROM t",
       "SELECT LOWER(a) LIKE LOWER('x%'), MOD(a + b, c), MOD(a, (b)) FROM t"},
      {T::DuckDB, T::BigQuery, "SELECT ARRAY_CONTAINS(arr, 5) FROM t",
       "SELECT EXISTS(SELECT 1 FROM UNNEST(arr) AS _col WHERE _col = 5) FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT COUNT_IF(x > 1), APPROX_DISTINCT(x) FROM t",
       "SELECT COUNTIF(x > 1), APPROX_COUNT_DISTINCT(x) FROM t"},
      {T::Snowflake, T::BigQuery, "SELECT IFF(c, t, 1), IFF(c, t) FROM t", "SELECT IF(c, t, 1), IF(c, t, NULL) FROM t"},
      // On a BigQuery source IF stays a node the other targets write their own way.
      {T::BigQuery, T::PostgreSQL, "SELECT IF(a, 1, 2) FROM t", "SELECT CASE WHEN a THEN 1 ELSE 2 END FROM t"},
  };
  expect_cases(kCases);
}

// BigQuery reads ORDER BY over an alias only when GROUP BY names the alias too.
TEST(BigqueryNodes, GroupByTakesTheAliasUnderOrderBy) {
  // The first and third rows differ only in ORDER BY, which is what triggers the replacement. Just
  // the keys equal to an aliased item change: 'a' becomes k, while the ordinal 2 and the plain
  // column z stay.
  static constexpr Case kCases[] = {
      {T::BigQuery, T::BigQuery, "SELECT 1 + 1 AS two, COUNT(*) FROM t GROUP BY 1 + 1 ORDER BY two",
       "SELECT 1 + 1 AS two, COUNT(*) FROM t GROUP BY two ORDER BY two"},
      {T::BigQuery, T::BigQuery, "SELECT 'a' AS k, COUNT(*) FROM t GROUP BY 'a', 2 ORDER BY k",
       "SELECT 'a' AS k, COUNT(*) FROM t GROUP BY k, 2 ORDER BY k"},
      {T::BigQuery, T::BigQuery, "SELECT 1 + 1 AS two, COUNT(*) FROM t GROUP BY 1 + 1",
       "SELECT 1 + 1 AS two, COUNT(*) FROM t GROUP BY 1 + 1"},
      // Node equality leaves source positions aside, so a repeated column expression matches too.
      {T::BigQuery, T::BigQuery, "SELECT x + 1 AS y FROM t GROUP BY x + 1, z ORDER BY y",
       "SELECT x + 1 AS y FROM t GROUP BY y, z ORDER BY y"},
  };
  expect_cases(kCases);
}

// The boolean cast spells out the texts PostgreSQL accepts, unique prefixes included; 'o' is in
// neither list because it could begin 'on' or 'off'. Other texts are read as numbers and compared
// with 0, so '2.5' gives TRUE and 'abc' gives NULL through SAFE_CAST. In a cast with FORMAT, the
// AT TIME ZONE text becomes the last argument of the parse call.
TEST(BigqueryCasts, TypeNamesJsonAndFormats) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::BigQuery,
       "SELECT CAST(x AS VARCHAR(10)), CAST(x AS TIMESTAMPTZ), CAST(x AS JSON), CAST(x AS JSONB), TRY_CAST(x AS DATE), "
       "CAST(a AS SMALLINT), CAST(d AS BOOLEAN) FROM t",
       "SELECT CAST(x AS STRING), CAST(x AS TIMESTAMP), PARSE_JSON(x), PARSE_JSON(x), SAFE_CAST(x AS DATE), "
       "CAST(a AS INT64), CASE WHEN LOWER(TRIM(CAST(d AS STRING))) IN ('t', 'tr', 'tru', 'true', 'y', 'ye', "
       "'yes', 'on', '1') THEN TRUE WHEN LOWER(TRIM(CAST(d AS STRING))) IN ('f', 'fa', 'fal', 'fals', 'false"
       "', 'n', 'no', 'of', 'off', '0') THEN FALSE ELSE SAFE_CAST(CAST(d AS STRING) AS FLOAT64) <> 0 END FRO"
       "M t"},
      {T::BigQuery, T::BigQuery,
       "SELECT CAST(s AS TIMESTAMP FORMAT 'YYYY-MM-DD HH24:MI:SS' AT TIME ZONE 'UTC'), CAST(s AS TIME FORMAT 'HH24:MI'), "
       "CAST(s AS DATE FORMAT 'yyyy-mm-dd')",
       "SELECT PARSE_TIMESTAMP('%F %T', s, 'UTC'), PARSE_TIMESTAMP('%H:%M', s), PARSE_DATE('yyyy-mm-dd', s)"},
      // On a BigQuery source the types keep names every other target reads.
      {T::BigQuery, T::PostgreSQL, "SELECT CAST(z AS STRING), CAST(y AS INT64), CAST(b AS BOOL)",
       "SELECT CAST(z AS TEXT), CAST(y AS BIGINT), CAST(b AS BOOLEAN)"},
      {T::BigQuery, T::DuckDB, "SELECT CAST(r AS STRUCT<a INT64, b STRING>)", "SELECT CAST(r AS STRUCT(a BIGINT, b TEXT))"},
  };
  expect_cases(kCases);
}

// Names specific to BigQuery travel as DataType::Custom, so the fallback text marks a type the
// mapping left in its structured form.
std::string type_text(DataType t) {
  Expression e = bigquery::map_data_type(std::move(t));
  const auto* c = e.get<Kind::DataType>().get_if<DataType::Custom>();
  return c ? c->name : "(not custom)";
}

// Lengths and precisions are dropped: Decimal 10, 2 becomes plain NUMERIC. Custom names match in
// any letter case, as Record and timestamptz show. Date needs no BigQuery name and comes back as
// it was.
TEST(BigqueryCasts, MapDataTypeGivesBigqueryNames) {
  EXPECT_EQ(type_text(DataType(DataType::Decimal{10u, 2u})), "NUMERIC");
  EXPECT_EQ(type_text(DataType(DataType::VarChar{10u, true})), "STRING");
  EXPECT_EQ(type_text(DataType(DataType::Blob{})), "BYTES");
  DataType::Timestamp tz;
  tz.timezone = true;
  EXPECT_EQ(type_text(DataType(tz)), "TIMESTAMP");
  EXPECT_EQ(type_text(DataType(DataType::Custom{"Record"})), "STRUCT");
  EXPECT_EQ(type_text(DataType(DataType::Custom{"timestamptz"})), "TIMESTAMP");
  EXPECT_EQ(type_text(DataType(DataType::Custom{"STRUCT"})), "STRUCT");
  EXPECT_EQ(type_text(DataType(DataType::Date{})), "(not custom)");
}

// Longer words have to win over their beginnings: MONTH gives %B, which a match on MON would
// spoil. The short forms %F and %T need the full text with its separators, so YYYYMMDD is
// translated piece by piece.
TEST(BigqueryCasts, CastFormatToStrftime) {
  struct Row {
    const char* in;
    const char* out;
  };
  static constexpr Row kRows[] = {
      {"YYYY-MM-DD HH24:MI:SS", "%F %T"},
      {"YYYYMMDD", "%Y%m%d"},
      {"DD MONTH YY", "%d %B %y"},
      {"MON HH12:MI", "%b %I:%M"},
      {"SSTZH", "%S%z"},
      {"yyyy-mm-dd", "yyyy-mm-dd"},
  };
  for (const Row& r : kRows) {
    // The text is dereferenced without a check, so a row is only valid if its result is still a
    // string literal.
    Expression out = bigquery::cast_format_to_strftime(Expression::string_literal(r.in));
    EXPECT_EQ(*normalise::string_text(out), r.out) << r.in;
  }
  Expression column = Expression::column("f");
  EXPECT_TRUE(bigquery::cast_format_to_strftime(column) == column);
}

// The parser does not read CREATE TABLE FUNCTION yet: the node is built here.
TEST(BigqueryNodes, TableFunctionReturnsAndBody) {
  struct Row {
    const char* returns;
    const char* body;
    const char* out_returns;
    bool table_function;
    bool body_parsed;
  };
  // The two flags are separate because a table function may keep an unparsed body, as the third
  // row does. When the return text is not rewritten, the body is not parsed either, even though
  // SELECT 1 is valid SQL.
  static constexpr Row kRows[] = {
      {"TABLE (a INT, b INT)", "SELECT 1, 2", "TABLE <a INT64, b INT64>", true, true},
      {"TABLE (a INTEGER, b FLOAT)", "SELECT 1", "TABLE <a INT64, b FLOAT>", true, true},
      {"TABLE(a TEXT)", "not sql at all (", "TABLE <a STRING>", true, false},
      {"TABLE (a varchar)", "SELECT 1", "TABLE <a varchar>", true, true},
      {"table (a INT)", "SELECT 1", "table (a INT)", false, false},
      {"TABLE <a INT64>", "SELECT 1", "TABLE <a INT64>", false, false},
  };
  for (const Row& r : kRows) {
    CreateFunction f;
    f.name.name = make_identifier("f");
    f.returns_table_body = r.returns;
    f.body = FunctionBody(FunctionBody::StringLiteral{r.body});
    auto out = bigquery::transform_expr(Expression::make<Kind::CreateFunction>(std::move(f)));
    // The next line dereferences the result, so a failure has to end the test here; the later rows
    // are then not run.
    ASSERT_TRUE(out) << r.returns;
    const CreateFunction& got = out->get<Kind::CreateFunction>();
    EXPECT_EQ(*got.returns_table_body, r.out_returns) << r.returns;
    EXPECT_EQ(got.is_table_function, r.table_function) << r.returns;
    // A body that does not parse is no error: the transform succeeds and the body stays something
    // other than an expression.
    EXPECT_EQ(got.body->is<FunctionBody::Expression>(), r.body_parsed) << r.returns;
  }
}

}  // namespace
}  // namespace vernatic

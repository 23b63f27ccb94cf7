// Casts, data types and ALTER TABLE ... RENAME across dialects, each row a whole transpile
// (source, target, SQL in, SQL out).
#include <gtest/gtest.h>

#include "../generator/test_util.hpp"
#include "../transforms/transform_cases.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/statement_helpers.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(NormaliserCasts, JsonTimestampCharAndDecimal) {
  static constexpr Case kCases[] = {
      // A JSON cast of a text literal parses it; of a column only from DuckDB, whose cast parses.
      {T::PostgreSQL, T::Snowflake, "SELECT CAST('{\"a\": 1}' AS JSON)", "SELECT PARSE_JSON('{\"a\": 1}')"},
      {T::PostgreSQL, T::Trino, "SELECT CAST('[1]' AS JSON), CAST(x AS JSON) FROM t",
       "SELECT JSON_PARSE('[1]'), CAST(x AS JSON) FROM t"},
      {T::DuckDB, T::Athena, "SELECT CAST(x AS JSON) FROM t", "SELECT JSON_PARSE(x) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT CAST(x AS JSON) FROM t", "SELECT CAST(x AS VARIANT) FROM t"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT CAST('[1]' AS JSON)", "SELECT CAST('[1]' AS JSON)"},
      // DuckDB's TIMESTAMP has no zone: Spark's zoneless type; a zoned one is untouched by the row.
      {T::DuckDB, T::Spark, "SELECT CAST(x AS TIMESTAMP), CAST(x AS TIMESTAMPTZ) FROM t",
       "SELECT CAST(x AS TIMESTAMP_NTZ), CAST(x AS TIMESTAMP) FROM t"},
      {T::PostgreSQL, T::Databricks, "SELECT CAST(x AS TIMESTAMP) FROM t", "SELECT CAST(x AS TIMESTAMP) FROM t"},
      // MySQL's bare CHAR has no length limit; CHAR(3) keeps its length.
      {T::MySQL, T::PostgreSQL, "SELECT CAST(x AS CHAR), CAST(x AS CHAR(3)) FROM t",
       "SELECT CAST(x AS TEXT), CAST(x AS CHAR(3)) FROM t"},
      {T::SingleStore, T::DuckDB, "SELECT CAST(x AS CHAR) FROM t", "SELECT CAST(x AS TEXT) FROM t"},
      {T::MySQL, T::MySQL, "SELECT CAST(x AS CHAR) FROM t", "SELECT CAST(x AS CHAR) FROM t"},
      // DuckDB's bare DECIMAL is DECIMAL(18, 3).
      {T::DuckDB, T::PostgreSQL, "SELECT CAST(x AS DECIMAL), CAST(x AS DECIMAL(10, 2)) FROM t",
       "SELECT CAST(x AS DECIMAL(18, 3)), CAST(x AS DECIMAL(10, 2)) FROM t"},
  };
  expect_cases(kCases);
}

TEST(NormaliserCasts, SnowflakeTruncationAndPostgresSubscripts) {
  static constexpr Case kCases[] = {
      // DuckDB truncates neither a TIME nor keeps a DATE: a timestamp is truncated and cast back.
      {T::Snowflake, T::DuckDB, "SELECT DATE_TRUNC('HOUR', CAST(t AS TIME)), DATE_TRUNC('DAY', CAST(t AS DATE)) FROM x",
       "SELECT CAST(DATE_TRUNC('HOUR', CAST('1970-01-01' AS DATE) + CAST(t AS TIME)) AS TIME), "
       "CAST(DATE_TRUNC('DAY', CAST(t AS DATE)) AS DATE) FROM x"},
      // A unit word is the source transform's to spell; a plain operand is DuckDB's own.
      {T::Snowflake, T::DuckDB, "SELECT DATE_TRUNC(mm, CAST(d AS DATE)), DATE_TRUNC('MONTH', d) FROM x",
       "SELECT CAST(DATE_TRUNC('MONTH', CAST(d AS DATE)) AS DATE), DATE_TRUNC('MONTH', d) FROM x"},
      {T::Snowflake, T::Snowflake, "SELECT DATE_TRUNC('HOUR', CAST(t AS TIME)) FROM x",
       "SELECT DATE_TRUNC('HOUR', CAST(t AS TIME)) FROM x"},
      {T::PostgreSQL, T::DuckDB, "SELECT DATE_TRUNC('hour', CAST(t AS TIME)) FROM x",
       "SELECT DATE_TRUNC('hour', CAST(t AS TIME)) FROM x"},
      // PostgreSQL subscripts an array constructor only in parentheses.
      {T::BigQuery, T::PostgreSQL, "SELECT [10, 20][SAFE_OFFSET(i)], [1, 2][0] FROM x",
       "SELECT (ARRAY[10, 20])[i + 1], (ARRAY[1, 2])[1] FROM x"},
      {T::DuckDB, T::PostgreSQL, "SELECT [10, 20][1], arr[1] FROM x", "SELECT (ARRAY[10, 20])[1], arr[1] FROM x"},
      {T::BigQuery, T::DuckDB, "SELECT [10, 20][OFFSET(0)] FROM x", "SELECT [10, 20][1] FROM x"},
  };
  expect_cases(kCases);
}

TEST(NormaliserTypes, SourceTypeNames) {
  static constexpr Case kCases[] = {
      {T::BigQuery, T::PostgreSQL, "SELECT CAST(x AS INT64), CAST(x AS NUMERIC), CAST(x AS FLOAT64), CAST(x AS STRING)",
       "SELECT CAST(x AS BIGINT), CAST(x AS DECIMAL), CAST(x AS DOUBLE PRECISION), CAST(x AS TEXT)"},
      {T::BigQuery, T::DuckDB, "SELECT CAST(x AS BYTES), CAST(x AS DATETIME), CAST(x AS BOOL)",
       "SELECT CAST(x AS BLOB), CAST(x AS TIMESTAMP), CAST(x AS BOOLEAN)"},
      {T::TSQL, T::PostgreSQL,
       "SELECT CAST(x AS MONEY), CAST(x AS TINYINT), CAST(x AS FLOAT(53)), CAST(x AS NUMERIC(10,2)), "
       "CAST(x AS UNIQUEIDENTIFIER), CAST(x AS DATETIME2(3))",
       "SELECT CAST(x AS DECIMAL(19, 4)), CAST(TRUNC(CAST(x AS DECIMAL)) AS SMALLINT), CAST(x AS DOUBLE PRECISION), "
       "CAST(x AS DECIMAL(10, 2)), "
       "CAST(x AS VARCHAR(36)), CAST(x AS TIMESTAMP(3))"},
      {T::TSQL, T::DuckDB, "SELECT CAST(x AS TINYINT), CAST(x AS SMALLMONEY), CAST(x AS IMAGE), CAST(x AS TIME(7))",
       "SELECT CAST(TRUNC(CAST(x AS DECIMAL(38, 10))) AS UTINYINT), CAST(x AS DECIMAL(10, 4)), CAST(x AS BLOB), "
       "CAST(x AS TIME)"},
      // T-SQL's FLOAT(30) holds 8 bytes (25 bits and more), which Spark's 32-bit FLOAT does not.
      {T::TSQL, T::Spark,
       "SELECT CAST(x AS INTEGER), CAST(x AS FLOAT(30)), CAST(x AS DATETIMEOFFSET), CAST(x AS UNIQUEIDENTIFIER)",
       "SELECT CAST(x AS INT), CAST(x AS DOUBLE), CAST(x AS TIMESTAMP), CAST(x AS STRING)"},
      // REAL is four bytes in T-SQL and keeps its spelling; a bare FLOAT would be a double here.
      {T::TSQL, T::PostgreSQL, "SELECT CAST(x AS REAL)", "SELECT CAST(x AS REAL)"},
      {T::TSQL, T::DuckDB, "SELECT CAST(x AS REAL)", "SELECT CAST(x AS REAL)"},
      // Between T-SQL dialects the names stay as written; FLOAT(53) is the double FLOAT is.
      {T::TSQL, T::TSQL, "SELECT CAST(x AS MONEY), CAST(x AS REAL), CAST(x AS FLOAT(53)), CAST(x AS TINYINT)",
       "SELECT CAST(x AS MONEY), CAST(x AS REAL), CAST(x AS FLOAT), CAST(x AS TINYINT)"},
      {T::Oracle, T::PostgreSQL,
       "SELECT CAST(x AS VARCHAR2(20 CHAR)), CAST(x AS NVARCHAR2(20)), CAST(x AS VARCHAR2(MAX))",
       "SELECT CAST(x AS VARCHAR(20)), CAST(x AS VARCHAR(20)), CAST(x AS TEXT)"},
      {T::Oracle, T::Oracle, "SELECT CAST(x AS VARCHAR2(20)) FROM DUAL", "SELECT CAST(x AS VARCHAR2(20)) FROM DUAL"},
  };
  expect_cases(kCases);
}

TEST(NormaliserStatements, RenameKeepsANewNameOutsideTheTablesSchema) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::PostgreSQL, "ALTER TABLE s.t RENAME TO s.u", "ALTER TABLE s.t RENAME TO u"},
      {T::Snowflake, T::PostgreSQL, "ALTER TABLE S.t RENAME TO s.u", "ALTER TABLE S.t RENAME TO u"},
      {T::Snowflake, T::DuckDB, "ALTER TABLE c.s.t RENAME TO c.s.u", "ALTER TABLE c.s.t RENAME TO u"},
      {T::Snowflake, T::DuckDB, "ALTER TABLE s.t RENAME TO s.u", "ALTER TABLE s.t RENAME TO u"},
      // Another schema, another catalog, or a schema the table's name does not state: kept whole.
      {T::Snowflake, T::PostgreSQL, "ALTER TABLE s.t RENAME TO x.u", "ALTER TABLE s.t RENAME TO x.u"},
      {T::Snowflake, T::PostgreSQL, "ALTER TABLE t RENAME TO s.u", "ALTER TABLE t RENAME TO s.u"},
      {T::Snowflake, T::DuckDB, "ALTER TABLE c.s.t RENAME TO d.s.u", "ALTER TABLE c.s.t RENAME TO d.s.u"},
      {T::Snowflake, T::DuckDB, "ALTER TABLE s.t RENAME TO c.s.u", "ALTER TABLE s.t RENAME TO c.s.u"},
      {T::Snowflake, T::PostgreSQL, "ALTER TABLE \"s\".t RENAME TO s.u", "ALTER TABLE \"s\".t RENAME TO s.u"},
  };
  expect_cases(kCases);
}

// The parser splits a dotted BigQuery name itself; a tree holding the path as one name is split by
// the normaliser, taking the name's quoting.
TEST(NormaliserStatements, BigqueryTablePathsOfCreateTable) {
  auto create = [](std::string_view name, std::optional<std::string_view> clone) {
    CreateTable c;
    c.name = gentest::table_ref(name);
    c.name.name.quoted = true;
    if (clone) c.clone_source = gentest::table_ref(*clone);
    return Expression::make<Kind::CreateTable>(std::move(c));
  };
  auto run = [](Expression e, T target) {
    auto out = dialects::cross_dialect_rewrite(std::move(e), T::BigQuery, target);
    EXPECT_TRUE(out.has_value());
    return out ? std::move(*out) : Expression::make<Kind::Null>(Null{});
  };
  Expression three = run(create("proj.ds.t", std::nullopt), T::Spark);
  const TableRef& t = three.get<Kind::CreateTable>().name;
  ASSERT_TRUE(t.catalog && t.schema);
  EXPECT_EQ(t.catalog->name, "proj");
  EXPECT_EQ(t.schema->name, "ds");
  EXPECT_EQ(t.name.name, "t");
  EXPECT_TRUE(t.catalog->quoted && t.schema->quoted && t.name.quoted);

  Expression cloned = run(create("t", std::string_view("ds.s")), T::DuckDB);
  const TableRef& src = *cloned.get<Kind::CreateTable>().clone_source;
  ASSERT_TRUE(src.schema);
  EXPECT_EQ(src.schema->name, "ds");
  EXPECT_EQ(src.name.name, "s");
  EXPECT_FALSE(src.name.quoted);

  // Four parts, and BigQuery itself, leave the name whole.
  EXPECT_EQ(run(create("a.b.c.d", std::nullopt), T::Spark), create("a.b.c.d", std::nullopt));
  EXPECT_EQ(run(create("proj.ds.t", std::nullopt), T::BigQuery), create("proj.ds.t", std::nullopt));
}

// A projection of 100,000 additions over an UNNEST is searched and rebuilt on grown stacks.
TEST(NormaliserStatements, SelectListUnnestUnderDeepArithmetic) {
  constexpr int kDepth = 100000;
  Expression e = gentest::call("UNNEST", gentest::items(gentest::col("a")));
  for (int i = 0; i < kDepth; ++i) e = binary<Kind::Add>(std::move(e), gentest::num("1"));
  Select s;
  s.expressions.push_back(std::move(e));
  std::optional<Select> out = normalise::rewrite_select_list_unnest(s, T::Trino);
  ASSERT_TRUE(out.has_value());
  const Expression* x = &out->expressions.front().get<Kind::Alias>().this_;
  for (int i = 0; i < kDepth; ++i) x = &x->get<Kind::Add>().left;
  EXPECT_TRUE(x->is(Kind::Function));
  EXPECT_EQ(x->get<Kind::Function>().name, "IF");
  EXPECT_EQ(normalise::rewrite_select_list_unnest(s, T::DuckDB), std::nullopt);
}

}  // namespace
}  // namespace vernatic

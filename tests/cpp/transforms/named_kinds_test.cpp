// The per-node transforms that name the kinds they act on: the walk hands each only those, so a
// node of any other kind must come back as it is, and statements read the same with the screen
// as with every node handed over.
#include <gtest/gtest.h>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/transforms/bigquery.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"
#include "sql/pipeline/transforms/tsql.hpp"

namespace vernatic {
namespace {

using T = DialectType;

struct Named {
  T dialect;
  Result<Expression> (*transform)(Expression);
  bool (*acts_on)(Kind) noexcept;
};

constexpr Named kNamed[] = {
    {T::PostgreSQL, &postgres::transform_expr, &postgres::transform_acts_on},
    {T::MySQL, &mysql::transform_expr, &mysql::transform_acts_on},
    {T::SQLite, &sqlite::transform_expr, &sqlite::transform_acts_on},
    {T::DuckDB, &duckdb::transform_expr, &duckdb::transform_acts_on},
    {T::TSQL, &tsql::transform_expr, &tsql::transform_acts_on},
    {T::Snowflake, &snowflake::transform_expr, &snowflake::transform_acts_on},
    {T::BigQuery, &bigquery::transform_expr, &bigquery::transform_acts_on},
    {T::Spark, &spark::transform_expr, &spark::transform_acts_on},
};

TEST(NamedKinds, KindsOutsideTheNamedOnesComeBackUnchanged) {
  for (const Named& n : kNamed) {
    for (std::size_t i = 1; i <= kKindCount; ++i) {
      const Kind k = static_cast<Kind>(i);
      if (n.acts_on(k)) continue;
      const Expression node(k);
      auto out = n.transform(node.clone());
      ASSERT_TRUE(out.has_value()) << dialect_name(n.dialect) << " " << kind_name(k);
      EXPECT_EQ(*out, node) << dialect_name(n.dialect) << " " << kind_name(k);
    }
  }
}

TEST(NamedKinds, StatementsReadTheSameScreenedOrNot) {
  struct Statement {
    T source;
    const char* sql;
  };
  static constexpr Statement kStatements[] = {
      {T::PostgreSQL, "SELECT x->'a' = '1', a <@ b, CAST(x AS INT8), COALESCE(a, b) FROM t WHERE NOT y IN (1, 2)"},
      {T::MySQL, "SELECT a XOR b, 7 DIV 2, RAND(3), UUID(), GROUP_CONCAT(x), YEAR(d), IFNULL(a, 1) FROM t"},
      {T::Snowflake, "SELECT v:a.b, DATEADD(day, 1, d), f.value FROM t, LATERAL FLATTEN(input => t.arr) AS f"},
      {T::Spark, "SELECT EXPLODE(a), TRY_CAST(x AS INT), FIRST_VALUE(x) IGNORE NULLS OVER (ORDER BY y) FROM t"},
      {T::TSQL, "SELECT TOP 3 LEN(s), CHARINDEX('b', s, 2), NEWID() FROM t CROSS APPLY f(t.x) AS g ORDER BY 1"},
      {T::DuckDB, "WITH c AS (SELECT 1 AS a) SELECT a * 2, s GLOB 'a*', LIST_CONCAT(l, m)[1] FROM c JOIN u USING (a)"},
      {T::BigQuery, "SELECT ARRAY_AGG(x IGNORE NULLS), DATE_DIFF(a, b, DAY), SAFE_CAST(s AS INT64) FROM t, UNNEST(arr) AS e"},
      {T::Generic, "CREATE TABLE t (a INT, b TEXT); SELECT a ILIKE 'x%', LEAST(a, b), LAST_DAY(d) FROM t"},
  };
  for (const Named& n : kNamed) {
    EngineDialect screened = EngineDialect::build(n.dialect);
    ASSERT_NE(screened.node_transform_acts_on, nullptr) << dialect_name(n.dialect);
    EngineDialect unscreened = screened;
    unscreened.node_transform_acts_on = nullptr;
    for (const Statement& st : kStatements) {
      auto parsed = parse(EngineDialect::build(st.source), st.sql);
      ASSERT_TRUE(parsed.has_value()) << st.sql;
      for (const Expression& statement : *parsed) {
        auto a = transform(screened, statement.clone());
        auto b = transform(unscreened, statement.clone());
        ASSERT_EQ(a.has_value(), b.has_value()) << dialect_name(n.dialect) << ": " << st.sql;
        if (a) {
          EXPECT_EQ(*a, *b) << dialect_name(n.dialect) << ": " << st.sql;
        }
      }
    }
  }
}

// A statement whose handed-over nodes the transform keeps keeps its kind scan too; one node it
// may change makes the scan stale. Either way the result is the one without the keep test.
TEST(NamedKinds, NodesTheTransformKeepsLeaveTheKindScanStanding) {
  struct Case {
    T source;
    const char* sql;
    bool scan_kept;
  };
  static constexpr Case kCases[] = {
      {T::Generic, "SELECT a AS x, b + 1, c - 2 FROM t WHERE s = 'q' AND n > 3", true},
      {T::Generic, "SELECT SUBSTRING(s, 2, 3) FROM t AS u", true},
      {T::Generic, "SELECT 1 FROM t WHERE d >= DATE '2020-01-01'", false},
      {T::Generic, "SELECT d + INTERVAL '1' DAY FROM t", false},
      {T::Generic, "SELECT INTERVAL '1' DAY + d FROM t", false},
      {T::Generic, "SELECT SUBSTRING(s FROM 2 FOR 3) FROM t", false},
      {T::Generic, "SELECT my_fn(s) AS u FROM t", false},
      {T::MySQL, "SELECT a FROM t USE INDEX (i)", false},
      {T::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr) AS f", false},
  };
  const EngineDialect sqlite = EngineDialect::build(T::SQLite);
  ASSERT_NE(sqlite.node_transform_keeps, nullptr);
  EngineDialect every_node = sqlite;
  every_node.node_transform_keeps = nullptr;
  for (const Case& c : kCases) {
    auto parsed = parse(EngineDialect::build(c.source), c.sql);
    ASSERT_TRUE(parsed.has_value()) << c.sql;
    ASSERT_EQ(parsed->size(), 1u) << c.sql;
    const Expression& statement = parsed->front();
    StatementKinds seen;
    // Asked first so that the transform starts with a scan to keep or lose.
    ASSERT_TRUE(seen.lacks_needs(PassId::EliminateQualify, statement)) << c.sql;
    auto kept = transform(sqlite, statement.clone(), &seen);
    auto plain = transform(every_node, statement.clone());
    ASSERT_TRUE(kept.has_value() && plain.has_value()) << c.sql;
    EXPECT_EQ(*kept, *plain) << c.sql;
    EXPECT_EQ(seen.known(), c.scan_kept) << c.sql;
    if (seen.known()) {
      EXPECT_EQ(*kept, statement) << c.sql;
    }
  }
}

}  // namespace
}  // namespace vernatic

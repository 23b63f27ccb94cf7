// The per-node transforms that name the kinds they act on: the walk hands each only those, so a
// node of any other kind must come back as it is, and statements read the same with the screen
// as with every node handed over.
#include <gtest/gtest.h>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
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

// One row of the first two tests. The two function pointers must come from the same transform,
// since acts_on is a claim about what that very transform may change; a row mixing two namespaces
// would test nothing useful.
struct Named {
  T dialect;
  // Takes its node by value and so consumes it, which is why the tests pass a clone and keep the
  // original to compare with.
  Result<Expression> (*transform)(Expression);
  // Decides on the kind alone, without seeing the node. The noexcept is part of the pointer type
  // since C++17, so a function declared without it does not fit the table.
  bool (*acts_on)(Kind) noexcept;
};

// Both tests that loop over this table run once for each row, so a new dialect is covered by
// adding a row here. The dialect field builds the EngineDialect in the second test and labels
// failures in both.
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

// Goes through the kinds by number and calls the transform directly, with no parser and no walk.
// The kinds that acts_on accepts are skipped, because the transform is free to change those; for
// the others the result must equal the input.
TEST(NamedKinds, KindsOutsideTheNamedOnesComeBackUnchanged) {
  for (const Named& n : kNamed) {
    // Kinds are counted from 1 up to and including kKindCount, so the bound is <= and the value 0
    // is not tried. With a plain < the last kind would go untested.
    for (std::size_t i = 1; i <= kKindCount; ++i) {
      const Kind k = static_cast<Kind>(i);
      if (n.acts_on(k)) continue;
      // Built from the kind alone, with no SQL behind it, so the transform has to hand back even a
      // node that no statement has filled in.
      const Expression node(k);
      auto out = n.transform(node.clone());
      // Must be fatal, because the next line dereferences the result. The message names the
      // dialect and the kind, as the loop indices would say little.
      ASSERT_TRUE(out.has_value()) << dialect_name(n.dialect) << " " << kind_name(k);
      EXPECT_EQ(*out, node) << dialect_name(n.dialect) << " " << kind_name(k);
    }
  }
}

// Checks the screen through the whole transform call and not node by node. Each statement is run
// for each target dialect twice, once with the screen and once without, and the two results are
// compared with each other, not with an expected text.
TEST(NamedKinds, StatementsReadTheSameScreenedOrNot) {
  struct Statement {
    T source;
    const char* sql;
  };
  // Each row is parsed in its own source dialect and then sent to all the targets, so 8 rows and 8
  // targets give 64 pairs, most of them across dialects. A row may hold several statements: the
  // last one has a CREATE TABLE and a SELECT, and the loop over the parse result takes each in
  // turn.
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
    // If the dialect had no screen, clearing it below would change nothing and the two runs would
    // be the same run twice, so the comparison would pass without testing anything.
    ASSERT_NE(screened.node_transform_acts_on, nullptr) << dialect_name(n.dialect);
    // A copy, so that the two dialects differ in one pointer only and any difference in the
    // results comes from the screen.
    EngineDialect unscreened = screened;
    // A null pointer here stands for no screen, so the walk hands every node to the transform.
    unscreened.node_transform_acts_on = nullptr;
    for (const Statement& st : kStatements) {
      auto parsed = parse(EngineDialect::build(st.source), st.sql);
      ASSERT_TRUE(parsed.has_value()) << st.sql;
      for (const Expression& statement : *parsed) {
        // Both runs need their own clone of the same parsed statement, since transform takes the
        // tree over.
        auto a = transform(screened, statement.clone());
        auto b = transform(unscreened, statement.clone());
        // A target may refuse a statement, as long as it does so with the screen and without it.
        // Only success or failure is compared; the errors themselves are not.
        ASSERT_EQ(a.has_value(), b.has_value()) << dialect_name(n.dialect) << ": " << st.sql;
        // Past the assertion above, one result having a value means the other has one too, so both
        // can be dereferenced. When both failed there is nothing left to compare.
        if (a) {
          EXPECT_EQ(*a, *b) << dialect_name(n.dialect) << ": " << st.sql;
        }
      }
    }
  }
}

// The transforms that tell the nodes they keep.
struct Keeping {
  T dialect;
  Result<Expression> (*transform)(Expression);
  // Sees the whole node and not just its kind, so it can tell apart nodes of one kind by their
  // content. The cases further down rely on this: for DuckDB, CAST(a AS INT) is kept and CAST(a AS
  // BLOB) is not.
  bool (*keeps)(const Expression&) noexcept;
};

// As in the table above, the two functions in a row must belong to the same transform. A keep test
// that accepts a node its transform would change is what the next test is there to catch.
constexpr Keeping kKeeping[] = {
    {T::SQLite, &sqlite::transform_expr, &sqlite::transform_keeps},
    {T::DuckDB, &duckdb::transform_expr, &duckdb::transform_keeps},
    {T::MySQL, &mysql::transform_expr, &mysql::transform_keeps},
    {T::PostgreSQL, &postgres::transform_expr, &postgres::transform_keeps},
    {T::TSQL, &tsql::transform_expr, &tsql::transform_keeps},
    {T::BigQuery, &bigquery::transform_expr, &bigquery::transform_keeps},
    {T::Spark, &spark::transform_expr, &spark::transform_keeps},
    {T::Snowflake, &snowflake::transform_expr, &snowflake::transform_keeps},
};

// Every node a keep test accepts, anywhere in these statements, comes back from the transform
// exactly as it went in; the statements hold each kept kind beside the forms it is changed in.
TEST(NamedKinds, NodesAKeepTestAcceptsComeBackAsTheyAre) {
  struct Statement {
    T source;
    const char* sql;
  };
  // The keep test is asked about each node in these trees, for each transform in turn, so a single
  // row exercises many nodes and a row written with one dialect in mind also tests the others.
  // Several rows put a kept form next to a changed one, to catch a keep test that goes by kind
  // where the content matters.
  static constexpr Statement kStatements[] = {
      {T::Generic, "SELECT a AS x, b + 1, c - 2, d * 3 / e % 4 FROM t WHERE s = 'q' AND (n > 3 OR n <= 1)"},
      {T::Generic, "SELECT a || b, NOT c, k IN (1, 2), k NOT IN (3), COALESCE(a, b), IFNULL(a, 0) FROM t"},
      {T::Generic, "SELECT CAST(a AS DECIMAL), CAST(a AS DECIMAL(10, 2)), CAST(CAST(a AS INT) AS TEXT) FROM t"},
      {T::Generic, "SELECT CAST(1 / 2 AS DECIMAL), CAST(X'AB' AS BLOB), X'CD', 1.5, 'x', NULL, TRUE FROM t"},
      {T::Generic, "SELECT d + INTERVAL '1' DAY, SUBSTRING(s FROM 2 FOR 3), SUBSTRING(s, 2) FROM t"},
      {T::Generic, "SELECT 1 FROM t WHERE d >= DATE '2020-01-01' AND e < CAST('2021-01-01' AS DATE)"},
      {T::Generic, "SELECT a FROM t, u, UNNEST(arr) AS e JOIN v ON v.k = t.k"},
      {T::Generic, "SELECT f(x) AS y, LATERAL_VIEW AS z FROM (SELECT 1 AS x) AS q, w"},
      {T::PostgreSQL, "SELECT x->'a' = '1', x->>'b' || 'c', NOT x->>'d' = 'e', x->>'f' IN ('g') FROM t"},
      {T::MySQL, "SELECT a FROM t USE INDEX (i) JOIN u IGNORE INDEX (j) ON t.k = u.k"},
      {T::SQLite, "SELECT a FROM t INDEXED BY i, u NOT INDEXED"},
      {T::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr) AS f, TABLE(FLATTEN(input => t.b)) AS g"},
      {T::TSQL, "SELECT @v, t.@w FROM t"},
      {T::Generic, "SELECT 'a' + b, 1 + '2', (x || 'y') + z, a + b FROM t CROSS JOIN LATERAL (SELECT 1) AS l JOIN u ON TRUE"},
      {T::MySQL, "SELECT x->'$.a' = 1, x->>'$.b' > 2, NOT x->'$.c', x->'$.d' IN (1), a < b FROM t"},
      // Calls kept and renamed, in each case; date parts as words, columns and variables.
      {T::TSQL, "SELECT total = a + b, @v = 1, LEN(s), Len(s), my_fn(s), COUNT(*), STRING_AGG(s, ',') FROM t"},
      {T::TSQL, "SELECT DATEADD(DAY, 1, d), DATEADD(day, 1, d), dateadd(DAY, 1, d), DATEDIFF(DAY, a, b) FROM t"},
      {T::Generic, "SELECT DATE_ADD(d, 1), DATE_TRUNC('day', d), TO_DATE(s), NOW(), DATEADD(t.day, 1, d) FROM t"},
      {T::Generic, "SELECT ARRAY_AGG(a), array_agg(b), COUNT(b), MAX(c), a = ANY (ARRAY[1, 2]), a > ANY (ARRAY[1]) FROM t"},
      {T::Generic, "SELECT CAST(a AS BOOLEAN), CAST(a AS TIMESTAMP), CAST(a AS DATE), CAST(a AS VARCHAR(3)) FROM t"},
      {T::Generic, "SELECT a FROM t LATERAL JOIN u LEFT LATERAL JOIN v JOIN w ON w.k = t.k"},
      {T::Generic, "SELECT a FROM t JOIN w ON w.k = t.k"},
      {T::Generic, "CREATE TABLE t (a INT, b DATE)"},
      {T::Generic, "CREATE TABLE t (a INT, b TEXT)"},
      {T::Generic, "CREATE VIEW c.s.v AS SELECT 1"},
      {T::Generic, "CREATE VIEW v AS SELECT 1"},
      // GROUP BY items that repeat an aliased output or not, calls renamed or kept in any case,
      // type names kept or renamed, casts read as parses.
      {T::Generic, "SELECT a + 1 AS x, b AS y, COUNT(*) FROM t GROUP BY a + 1, b, 2 ORDER BY x"},
      {T::Generic, "SELECT a AS x, SUM(b) FROM t GROUP BY c ORDER BY x"},
      {T::Generic, "SELECT a AS x FROM t GROUP BY a"},
      {T::Generic, "SELECT CHAR_LENGTH(s), char_length(s), NVL(a, b), UPPER(s), my_fn(s), SUBSTR(s, 1) FROM t"},
      {T::Generic, "SELECT TO_DATE(s), CURRENT_DATE(), Cardinality(a), GROUP_CONCAT(s), \xc5\xbfubstr(s, 1) FROM t"},
      {T::MySQL, "SELECT GROUP_CONCAT(s), GROUP_CONCAT(DISTINCT s SEPARATOR ';') FROM t"},
      {T::Generic, "SELECT LOGICAL_OR(b) FILTER (WHERE c), my_agg(x) FILTER (WHERE c), LISTAGG(s) FILTER (WHERE c) FROM t"},
      {T::Snowflake, "SELECT LOGICAL_OR(b) FILTER (WHERE c), ARRAY_AGG(x) FILTER (WHERE c), BOOL_OR(b) FILTER (WHERE c) FROM t"},
      {T::Generic, "SELECT GROUP_CONCAT(s) FILTER (WHERE c), STRING_AGG(s, ',') FILTER (WHERE c), COUNT_IF(c) FILTER (WHERE d) FROM t"},
      {T::BigQuery, "SELECT ARRAY_AGG(x IGNORE NULLS), STRING_AGG(s, ','), ANY_VALUE(s) FROM t"},
      {T::Generic, "SELECT CAST(a AS FLOAT), CAST(a AS DOUBLE), CAST(a AS BIGINT), CAST(a AS CHAR(2)), CAST(a AS JSON) FROM t"},
      {T::Generic, "SELECT CAST(a AS RECORD), CAST(a AS BYTEINT), CAST(a AS MY_TYPE), CAST(a AS TIMESTAMP), CAST(a AS UUID) FROM t"},
      {T::BigQuery, "SELECT CAST(s AS DATE FORMAT 'YYYY-MM-DD'), CAST(s AS STRING FORMAT 'x'), CAST(b AS BYTES) FROM t"},
      {T::Generic, "CREATE TABLE t (a DATE, b FLOAT, c DECIMAL(10, 2), d BOOLEAN, e VARBINARY)"},
      // Trims, character types with and without a length, list aggregates, parameters, paths.
      {T::Generic, "SELECT TRIM(s), TRIM(BOTH 'x' FROM s), TRIM(LEADING FROM s), CAST(a AS VARCHAR(5)), CAST(a AS CHAR) FROM t"},
      {T::Snowflake, "SELECT LISTAGG(s, ','), ARRAY_AGG(x), TRY_CAST(s AS VARCHAR), TRY_CAST(s AS INT), TRIM(s, 'x') FROM t"},
      {T::Spark, "SELECT CAST(a AS STRUCT<b: STRING, c: INT>), TRY_CAST(a AS TEXT), SAFE_CAST(a AS INT) FROM t"},
      {T::PostgreSQL, "SELECT $1, a FROM t WHERE b = $2"},
      {T::Snowflake, "SELECT v:a.b, v:c, v['d'] FROM t"},
      // Null orders stated or not, in queries and windows; children handed to a transform again,
      // kept or not; arrays by bracket or call; IN and NOT IN; COALESCE by its other names.
      {T::Generic, "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST"},
      {T::Generic, "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC"},
      {T::Generic, "SELECT SUM(x) OVER (ORDER BY y NULLS LAST), SUM(x) OVER (ORDER BY y), RANK() OVER w FROM t WINDOW w AS (ORDER BY z NULLS FIRST)"},
      {T::Generic, "SELECT SUM(x), SUM(DATE '2020-01-01'), SUM((x)), (1), ((2)), (DATE '2020-01-01'), (a IN (1)), (a NOT IN (1)) FROM t"},
      {T::Snowflake, "SELECT a[0], a[DATE '2020-01-01'], f(x => 1), f(x => DATE '2020-01-01'), g(y => (z)) FROM t"},
      {T::Generic, "SELECT ARRAY[1, 2], ARRAY(1, 2), a IN (1, 2), b NOT IN (SELECT 1), COALESCE(a, b), NVL(a, b), IFNULL(a, b) FROM t"},
      {T::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr), LATERAL g(t.b), LATERAL (SELECT 1) AS h"},
  };
  // Calls no reader builds by these names, built here: aggregates by each name a transform reads,
  // with and without arguments.
  std::vector<Expression> built;
  // Seven names, each with no argument and with one, give 14 nodes. The names vary in case, and
  // the last one begins with two bytes outside ASCII where STRING_AGG has its S, so the two are
  // different names byte for byte. The hex escape ends at the t because t is not a hex digit; a
  // letter from a to f there would be read as part of the escape.
  for (const char* name : {"ARRAY_AGG", "logical_or", "ListAgg", "STRING_AGG", "GROUP_CONCAT", "my_agg", "\xc5\xbftring_agg"})
    for (std::size_t args = 0; args < 2; ++args) {
      AggregateFunction a;
      a.name = name;
      // The counter doubles as the flag: 0 leaves the argument list empty and 1 adds the single
      // column x.
      if (args) {
        Column c;
        c.name.name = "x";
        a.args.push_back(Expression::make<Kind::Column>(std::move(c)));
      }
      built.push_back(Expression::make<Kind::AggregateFunction>(std::move(a)));
    }
  // Tries the hand-built nodes on their own, outside any statement. A transform that keeps none of
  // them simply moves on, since nothing is counted here; the count that must be above zero belongs
  // to the statements below.
  for (const Keeping& k : kKeeping)
    for (const Expression& node : built) {
      if (!k.keeps(node)) continue;
      auto out = k.transform(node.clone());
      // Reading the name with get is sound because built holds nothing but AggregateFunction
      // nodes.
      ASSERT_TRUE(out.has_value()) << dialect_name(k.dialect) << " " << node.get<Kind::AggregateFunction>().name;
      EXPECT_EQ(*out, node) << dialect_name(k.dialect) << " " << node.get<Kind::AggregateFunction>().name;
    }
  for (const Keeping& k : kKeeping) {
    // Starts again for each transform, so one that keeps many nodes cannot hide another that keeps
    // none.
    std::size_t kept = 0;
    for (const Statement& st : kStatements) {
      auto parsed = parse(EngineDialect::build(st.source), st.sql);
      ASSERT_TRUE(parsed.has_value()) << st.sql;
      for (const Expression& statement : *parsed)
        xform::any_node_where(statement, [&](const Expression& node) {
          // Returning false means "not found", which sends the search on to the next node. The
          // lambda returns false on every path, which turns any_node_where into a visit of the
          // whole tree, and its own result is ignored.
          if (!k.keeps(node)) return false;
          ++kept;
          // The node is cloned out of its statement and transformed alone, so the transform cannot
          // lean on the parent: a kept node has to come back unchanged on its own merits.
          auto out = k.transform(node.clone());
          // EXPECT and not ASSERT, because a fatal assertion expands to a bare return, which does
          // not compile in a lambda that returns bool. Hence the separate test of out before it is
          // dereferenced.
          EXPECT_TRUE(out.has_value()) << dialect_name(k.dialect) << " " << kind_name(node.kind()) << ": " << st.sql;
          if (out) {
            EXPECT_EQ(*out, node) << dialect_name(k.dialect) << " " << kind_name(node.kind()) << ": " << st.sql;
          }
          return false;
        });
    }
    // Guards against an empty pass: a keep test that always said no would skip every comparison
    // above and still look correct.
    EXPECT_GT(kept, 0u) << dialect_name(k.dialect);
  }
}

// A statement whose handed-over nodes the transform keeps keeps its kind scan as it was made; one
// node it may change is a change the scan follows (and the check compares with a fresh scan).
// Either way the result is the one without the keep test.
TEST(NamedKinds, NodesTheTransformKeepsLeaveTheKindScanStanding) {
  // Unlike the tables above, each row names its own target, since the same SQL can be kept for one
  // dialect and changed for another. X'AB' is kept for PostgreSQL and not for DuckDB.
  struct Case {
    T target;
    T source;
    const char* sql;
    // True when no node is expected to be changed, so that the count of scan checks stays where it
    // was. True also demands that the whole result equal the input statement; false makes no
    // demand that it differ.
    bool scan_kept;
  };
  // Many rows come in near pairs that differ in one detail, which shows where a keep test draws
  // its line. For SQLite, SUBSTRING(s, 2, 3) is kept and SUBSTRING(s FROM 2 FOR 3) is not; for
  // DuckDB, INTERVAL '1' DAY is kept while INTERVAL b DAY and INTERVAL -1 DAY are not.
  static constexpr Case kCases[] = {
      {T::SQLite, T::Generic, "SELECT a AS x, b + 1, c - 2 FROM t WHERE s = 'q' AND n > 3", true},
      {T::SQLite, T::Generic, "SELECT SUBSTRING(s, 2, 3) FROM t AS u", true},
      {T::SQLite, T::Generic, "SELECT 1 FROM t WHERE d >= DATE '2020-01-01'", false},
      {T::SQLite, T::Generic, "SELECT d + INTERVAL '1' DAY FROM t", false},
      {T::SQLite, T::Generic, "SELECT INTERVAL '1' DAY + d FROM t", false},
      {T::SQLite, T::Generic, "SELECT SUBSTRING(s FROM 2 FOR 3) FROM t", false},
      {T::SQLite, T::Generic, "SELECT my_fn(s) AS u FROM t", false},
      {T::SQLite, T::MySQL, "SELECT a FROM t USE INDEX (i)", false},
      {T::SQLite, T::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr) AS f", false},
      {T::DuckDB, T::Generic, "SELECT a AS x, b + 1, c * 2 FROM t, u WHERE s = 'q' AND n IN (1, 2) OR NOT m", true},
      {T::DuckDB, T::Generic, "SELECT COALESCE(a, b) || 'x' FROM t AS v", true},
      {T::DuckDB, T::Generic, "SELECT a FROM t WHERE k NOT IN (1, 2)", false},
      {T::DuckDB, T::Generic, "SELECT IFNULL(a, 1) FROM t", false},
      {T::DuckDB, T::Generic, "SELECT X'AB' FROM t", false},
      {T::DuckDB, T::Generic, "SELECT CAST(a AS INT), CAST(b AS DATE) FROM t", true},
      {T::DuckDB, T::Generic, "SELECT CAST(a AS BLOB) FROM t", false},
      {T::DuckDB, T::Generic, "SELECT CAST(a AS FLOAT) FROM t", false},
      {T::DuckDB, T::Generic, "SELECT d + INTERVAL '1' DAY, d - INTERVAL 2 DAY FROM t", true},
      {T::DuckDB, T::Generic, "SELECT d + INTERVAL b DAY FROM t", false},
      {T::DuckDB, T::Generic, "SELECT d + INTERVAL -1 DAY FROM t", false},
      {T::DuckDB, T::Generic, "SELECT a FROM t, UNNEST(arr) AS e", false},
      {T::DuckDB, T::MySQL, "SELECT a FROM t USE INDEX (i)", false},
      {T::DuckDB, T::TSQL, "SELECT @v FROM t", false},
      {T::DuckDB, T::Snowflake, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.arr) AS f", false},
      {T::MySQL, T::Generic, "SELECT a FROM t JOIN u ON t.k = u.k WHERE a <> 1 AND NOT b IN (1, 2)", true},
      {T::PostgreSQL, T::Generic, "SELECT a AS x, COALESCE(a, b) FROM t JOIN u ON t.k = u.k WHERE a <> 'x' AND NOT b IN (1, 2)", true},
      {T::PostgreSQL, T::Generic, "SELECT X'AB' FROM t", true},
      {T::PostgreSQL, T::BigQuery, "SELECT b'ab' FROM t", false},
      {T::PostgreSQL, T::TSQL, "SELECT a FROM t CROSS APPLY f(t.x) AS g", false},
      {T::PostgreSQL, T::MySQL, "SELECT a FROM t USE INDEX (i)", false},
      {T::PostgreSQL, T::Generic, "SELECT IFNULL(a, 1) FROM t", false},
      {T::MySQL, T::PostgreSQL, "SELECT a FROM t WHERE x->>'k' = 'v'", false},
      {T::MySQL, T::SQLite, "SELECT a FROM t INDEXED BY i", false},
      {T::BigQuery, T::Generic,
       "SELECT f, SUM(q) AS s, AVG(p) FROM l WHERE d <= DATE '1998-12-01' GROUP BY f ORDER BY f, s", true},
      {T::BigQuery, T::Generic, "SELECT UPPER(s), CAST(a AS DATE), CAST(b AS DECIMAL(10, 2)) FROM t", true},
      {T::BigQuery, T::Generic, "SELECT a + 1 AS x, COUNT(*) FROM t GROUP BY a + 1 ORDER BY x", false},
      {T::BigQuery, T::Generic, "SELECT a FROM t WHERE b IN (SELECT CAST(s AS INT) FROM u)", false},
      {T::BigQuery, T::Generic, "SELECT CAST(a AS INT) FROM t", false},
      {T::BigQuery, T::MySQL, "SELECT GROUP_CONCAT(s) FROM t", false},
      {T::Spark, T::Generic,
       "SELECT f, SUM(q) AS s, COUNT(*) FROM l WHERE d <= DATE '1998-12-01' AND UPPER(f) = 'A' GROUP BY f ORDER BY f", true},
      {T::Spark, T::Generic, "SELECT CAST(a AS VARCHAR(5)), CAST(b AS DATE) FROM t", true},
      {T::Spark, T::Generic, "SELECT a FROM t WHERE b IN (SELECT CAST(s AS TEXT) FROM u)", false},
      {T::Spark, T::Generic, "SELECT CHARINDEX('a', s) FROM t", false},
      {T::Spark, T::Generic, "SELECT a FROM t WHERE b = (SELECT MAX(TRY_CAST(s AS TEXT)) FROM u)", false},
      {T::Spark, T::PostgreSQL, "SELECT a FROM t WHERE b = $1", false},
      {T::Snowflake, T::Generic, "SELECT a AS x, SUM(b + 1), COALESCE(a, c) FROM t WHERE s = 'q' AND n IN (1, 2) GROUP BY a", true},
      {T::Snowflake, T::Generic, "SELECT a FROM t ORDER BY a DESC NULLS FIRST, (b) NULLS LAST", true},
      {T::Snowflake, T::Generic, "SELECT a FROM t ORDER BY a", false},
      {T::Snowflake, T::Generic, "SELECT 1 FROM t WHERE d >= DATE '2020-01-01'", false},
      {T::Snowflake, T::Generic, "SELECT SUM(CAST(a AS INT)) FROM t", false},
      {T::Snowflake, T::Generic, "SELECT a FROM t WHERE k NOT IN (1, 2)", false},
  };
  // Has to be on before the first transform, as the expectations below read its counts. It is set
  // outside the loop and holds for all the cases.
  set_scan_check(true);
  for (const Case& c : kCases) {
    const EngineDialect keeping = EngineDialect::build(c.target);
    // With a null pointer here the two dialects would be identical and the comparison of their
    // results would prove nothing.
    ASSERT_NE(keeping.node_transform_keeps, nullptr) << dialect_name(c.target);
    EngineDialect every_node = keeping;
    every_node.node_transform_keeps = nullptr;
    auto parsed = parse(EngineDialect::build(c.source), c.sql);
    ASSERT_TRUE(parsed.has_value()) << c.sql;
    // Only the first statement is transformed below, so a row with two would leave the second
    // untested without a word.
    ASSERT_EQ(parsed->size(), 1u) << c.sql;
    // A reference into parsed, used until the end of the loop body, so both transforms get clones
    // and the original stays whole for the last comparison.
    const Expression& statement = parsed->front();
    // Made afresh for each case, so no scan carries over from the statement before. The question
    // below must also be answered with true, so a new row must not hold anything that
    // EliminateQualify is needed for.
    StatementKinds seen;
    // Asked first so that the transform starts with a scan to keep or to follow.
    ASSERT_TRUE(seen.lacks_needs(PassId::EliminateQualify, statement)) << c.sql;
    // The check counts the scans that followed a walk that changed the statement.
    const ScanCheckCounts before = scan_check_counts();
    auto kept = transform(keeping, statement.clone(), &seen);
    // Read before the second transform, so that whatever that run does to the counts stays out of
    // the difference.
    const ScanCheckCounts after = scan_check_counts();
    // Runs without the keep test and without a StatementKinds, as it only supplies the tree to
    // compare with.
    auto plain = transform(every_node, statement.clone());
    // Stricter than the screen test: here both runs have to succeed, and failing alike is not
    // enough.
    ASSERT_TRUE(kept.has_value() && plain.has_value()) << dialect_name(c.target) << ": " << c.sql;
    EXPECT_EQ(*kept, *plain) << dialect_name(c.target) << ": " << c.sql;
    // The scan must still be usable after the transform in both kinds of case, whether it was left
    // standing or followed a change. Dropping it would be a failure too.
    EXPECT_TRUE(seen.known()) << dialect_name(c.target) << ": " << c.sql;
    // The left side is itself a bool: if checks read 4 before and 4 after, it is true and matches
    // scan_kept; if it moved to 5, it is false and matches the rows that expect a change.
    EXPECT_EQ(after.checks == before.checks, c.scan_kept) << dialect_name(c.target) << ": " << c.sql;
    EXPECT_EQ(after.faults, before.faults) << dialect_name(c.target) << ": " << c.sql;
    // For kept rows the whole transform, and not just its per-node step, has to leave the
    // statement alone. A new row marked true therefore needs SQL that no pass for its target
    // rewrites.
    if (c.scan_kept) {
      EXPECT_EQ(*kept, statement) << dialect_name(c.target) << ": " << c.sql;
    }
  }
  // Turns the check off again so that it does not stay on for tests that run later in the same
  // process.
  set_scan_check(false);
}

}  // namespace
}  // namespace vernatic

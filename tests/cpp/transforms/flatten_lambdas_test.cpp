// FLATTEN for targets without it and Spark's lambda functions: refusals, the JSON test of the
// input, and deep trees handed to the rules directly (the parser's nesting limit stops deep text).
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// A row's last field is either the expected SQL or the expected error text. The argument name is
// reported in upper case, so colour => 1 is refused as COLOUR. The last two rows must not be
// refused: they guard against the refusals reaching too far.
TEST(FlattenRows, RefusedArgumentsNameWhatIsMissing) {
  const Case cases[] = {
      {T::Snowflake, T::DuckDB, "SELECT * FROM t, LATERAL FLATTEN(input => t.j, mode => 'ARRAY') AS f",
       "error: Unsupported: FLATTEN with MODE is not supported in the transpile pipeline yet"},
      {T::Snowflake, T::PostgreSQL, "SELECT * FROM t, LATERAL FLATTEN(outer => TRUE) AS f",
       "error: Unsupported: FLATTEN without an input is not supported in the transpile pipeline yet"},
      {T::Snowflake, T::DuckDB, "SELECT * FROM t, LATERAL FLATTEN(input => t.j, colour => 1) AS f",
       "error: Unsupported: FLATTEN with COLOUR is not supported in the transpile pipeline yet"},
      {T::Snowflake, T::SQLite, "SELECT * FROM t, LATERAL FLATTEN(input => t.j) AS f(a, b)",
       "error: Unsupported: FLATTEN with a column list is not supported in the transpile pipeline yet"},
      // RECURSIVE => FALSE is the default and reads as no argument.
      {T::Snowflake, T::SQLite, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.j, recursive => FALSE) AS f",
       "SELECT f.value FROM t CROSS JOIN JSON_EACH(t.j) AS f"},
      // A LATERAL over another call or a subquery is no FLATTEN.
      {T::Snowflake, T::PostgreSQL, "SELECT * FROM t, LATERAL (SELECT 1 AS a) AS s",
       "SELECT * FROM t, LATERAL (SELECT 1 AS a) AS s"},
  };
  expect_cases(cases);
}

// The parentheses around PARSE_JSON(t.s) must not hide the call, so that row still gets the JSON[]
// cast. TO_JSONB leads to JSONB_ARRAY_ELEMENTS, while the bare column goes through UNNEST. The
// generated counters start at 1 and FLATTEN's index at 0, hence the - 1: the first element has
// counter 1, index 0 and path [0].
TEST(FlattenRows, InputReadAsJsonByItsOutermostNode) {
  const Case cases[] = {
      {T::Snowflake, T::DuckDB, "SELECT f.value FROM t, LATERAL FLATTEN(input => (PARSE_JSON(t.s))) AS f",
       "SELECT f.value FROM t, LATERAL (SELECT CAST(NULL AS TEXT) AS key, '[' || (_g.i - 1) || ']' AS path, _g.i - 1 "
       "AS \"index\", LIST_EXTRACT(_s.x, _g.i) AS value, _s.x AS this FROM (SELECT CAST((JSON(t.s)) AS JSON[]) AS x) "
       "AS _s, GENERATE_SERIES(1, LENGTH(_s.x)) AS _g(i)) AS f"},
      {T::Snowflake, T::PostgreSQL, "SELECT f.value FROM t, LATERAL FLATTEN(input => TO_JSONB(t.s)) AS f",
       "SELECT f.value FROM t, LATERAL (SELECT CAST(NULL AS TEXT) AS \"key\", '[' || (_u.n - 1) || ']' AS path, "
       "_u.n - 1 AS \"index\", _u.value AS value, _s.x AS this FROM (SELECT CAST(TO_JSONB(t.s) AS JSONB) AS x) "
       "AS _s CROSS JOIN LATERAL JSONB_ARRAY_ELEMENTS(_s.x) WITH ORDINALITY AS _u(value, n)) AS f"},
      // A column's type is unknown here: it is read as an array.
      {T::Snowflake, T::PostgreSQL, "SELECT f.value FROM t, LATERAL FLATTEN(input => t.a) AS f",
       "SELECT f.value FROM t, LATERAL (SELECT CAST(NULL AS TEXT) AS \"key\", '[' || (_u.n - 1) || ']' AS path, "
       "_u.n - 1 AS \"index\", _u.value AS value, _s.x AS this FROM (SELECT t.a AS x) AS _s CROSS JOIN LATERAL "
       "UNNEST(_s.x) WITH ORDINALITY AS _u(value, n)) AS f"},
  };
  expect_cases(cases);
}

// Wraps in a loop, so that building the tree takes no stack per level. Each pass moves the tree
// into its new parent, and a depth of 0 returns e unchanged.
Expression nested_parens(Expression e, int depth) {
  for (int i = 0; i < depth; ++i) e = normalise::paren(std::move(e));
  return e;
}

// A rule that recursed once per parenthesis would need 100000 nested calls here; a small depth
// would let such recursion go unnoticed.
constexpr int kDepth = 100000;

TEST(FlattenRows, DeepInputGivesAResult) {
  NamedArgument input;
  input.name = make_identifier("input");
  // The call sits below all the parentheses, so the JSON test has to get through every level to
  // find it.
  input.value = nested_parens(normalise::call("PARSE_JSON", normalise::args_of(Expression::column("s"))), kDepth);
  input.separator = NamedArgSeparator::DArrow;
  Lateral l;
  l.this_ = normalise::call("FLATTEN", normalise::args_of(Expression::make<Kind::NamedArgument>(std::move(input))));
  l.alias = "f";
  auto out = duckdb::transform_expr(Expression::make<Kind::Lateral>(std::move(l)));
  // Must be an ASSERT, since the next line dereferences out.
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_TRUE(out->is(Kind::Subquery));
}

// Either outcome passes: a rewritten tree, or an error that mentions nesting. Another error fails
// the test, and so does running out of stack.
TEST(HigherOrderCalls, DeepLambdaBodyGivesAResultOrTheEngineError) {
  auto lambda = [](int params) {
    LambdaExpr l;
    l.parameters.push_back(make_identifier("x"));
    if (params == 2) l.parameters.push_back(make_identifier("i"));
    // With two parameters the body reads the second, i, so the rewrite has to handle the index as
    // well as the element.
    l.body = nested_parens(Expression::column(params == 2 ? "i" : "x"), kDepth);
    return Expression::make<Kind::Lambda>(std::move(l));
  };
  const std::string names[] = {"TRANSFORM", "EXISTS"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Only TRANSFORM for DuckDB gets the two-parameter lambda. Each target gets a freshly built
    // call, because transform_expr is handed the tree as a temporary.
    auto to_duckdb = duckdb::transform_expr(normalise::call(name, normalise::args_of(Expression::column("a"), lambda(name == "TRANSFORM" ? 2 : 1))));
    auto to_postgres = postgres::transform_expr(normalise::call(name, normalise::args_of(Expression::column("a"), lambda(1))));
    // Pointers avoid copying the results, so *r is the result and !*r means it failed.
    for (const auto* r : {&to_duckdb, &to_postgres}) {
      if (!*r) {
        EXPECT_NE(r->error().to_string().find("nesting"), std::string::npos) << r->error().to_string();
      }
    }
  }
}

}  // namespace
}  // namespace vernatic

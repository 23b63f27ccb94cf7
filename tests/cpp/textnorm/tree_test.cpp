// The tree helpers of the rewrites: output names, built calls, interval names, window
// inlining, type signatures; and that the rewrites are stable and safe on deep trees.
#include <gtest/gtest.h>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/tree.hpp"

namespace {

namespace g = quorlane::gsp;
namespace tn = quorlane::textnorm;

// A parse error is recorded as a test failure and an empty expression is returned, so the calling
// test goes on to its other cases.
g::Expr expr(std::string_view sql) {
  auto e = g::parse_expression(sql, g::Dialect::Generic);
  EXPECT_TRUE(e) << sql;
  return e ? std::move(*e) : g::Expr();
}

TEST(TreeNames, OutputAndLastNames) {
  // The output name is the whole dotted path and the last name its final part, both lower-cased
  // even when the identifier was quoted.
  EXPECT_EQ(tn::expression_output_name(expr("S.T.Col")), "s.t.col");
  EXPECT_EQ(tn::expression_last_name(expr("S.T.Col")), "col");
  EXPECT_EQ(tn::expression_output_name(expr("\"Col\"")), "col");
  // Lower-casing reaches beyond ASCII, so the quoted Ä is folded too.
  EXPECT_EQ(tn::expression_output_name(expr("\"ÄB\"")), "äb");
  for (const char* e : {"a + b", "f(x)", "1"}) {
    EXPECT_FALSE(tn::expression_output_name(expr(e))) << e;
    EXPECT_FALSE(tn::expression_last_name(expr(e))) << e;
  }
}

TEST(TreeHelpers, BuiltCallsAndIntervalNames) {
  EXPECT_EQ(g::to_sql(tn::make_function_call("name", {})), "name()");
  std::vector<g::Expr> args;
  args.push_back(expr("a"));
  args.push_back(expr("1 + 2"));
  EXPECT_EQ(g::to_sql(tn::make_function_call("f", std::move(args))), "f(a, 1 + 2)");
  // Copies the Interval out of the temporary expression. The text must parse to an interval,
  // because the result of as() is dereferenced unchecked.
  auto interval = [](std::string_view sql) { return *expr(sql).as<g::Interval>(); };
  // The name is built from the operator, the side on which the interval stands, and its unit. A
  // range joins both units with _to_, a missing unit becomes generic, and an operator such as
  // Multiply yields no name.
  EXPECT_EQ(tn::duckdb_interval_function_name(g::BinaryOperator::Minus, interval("INTERVAL '3' HOUR"), "left"),
            "__quorlane_duckdb_interval_minus_left_hour");
  EXPECT_EQ(tn::duckdb_interval_function_name(g::BinaryOperator::Plus, interval("INTERVAL '1' DAY TO SECOND"), "right"),
            "__quorlane_duckdb_interval_plus_right_day_to_second");
  EXPECT_EQ(tn::duckdb_interval_function_name(g::BinaryOperator::Plus, interval("INTERVAL '1'"), "right"),
            "__quorlane_duckdb_interval_plus_right_generic");
  EXPECT_FALSE(tn::duckdb_interval_function_name(g::BinaryOperator::Multiply, interval("INTERVAL '1' DAY"), "right"));
}

TEST(TreeHelpers, NamedWindowsFollowReferences) {
  // Inlines in place on the first projection item and prints that item alone, so the WINDOW clause
  // does not appear in the expected text. For w AS v, v AS w there are two windows and hence two
  // steps, from w to v and back to w, which is why the printed reference is unchanged.
  auto inlined = [](std::string_view sql) {
    auto st = g::parse_statements(sql, g::Dialect::Generic);
    EXPECT_TRUE(st) << sql;
    auto& sel = *(*st)[0].as<g::Query>()->body.as<g::Select>();
    tn::inline_named_window(sel.named_windows, sel.projection[0].expr);
    return g::to_sql(sel.projection[0].expr);
  };
  EXPECT_EQ(inlined("SELECT sum(x) OVER w FROM t WINDOW w AS (PARTITION BY a)"), "sum(x) OVER (PARTITION BY a)");
  EXPECT_EQ(inlined("SELECT sum(x) OVER W FROM t WINDOW w AS (PARTITION BY a)"), "sum(x) OVER (PARTITION BY a)");
  EXPECT_EQ(inlined("SELECT sum(x) OVER w FROM t WINDOW w AS v, v AS (ORDER BY b)"), "sum(x) OVER (ORDER BY b)");
  // A reference to a window that is not defined stays as it was.
  EXPECT_EQ(inlined("SELECT sum(x) OVER w FROM t"), "sum(x) OVER w");
  // A cycle of references ends after as many steps as there are windows.
  EXPECT_EQ(inlined("SELECT sum(x) OVER w FROM t WINDOW w AS v, v AS w"), "sum(x) OVER w");
}

TEST(TreeHelpers, TypeSignatures) {
  auto sig = [](std::string_view type) {
    auto t = g::parse_data_type(type, g::Dialect::ClickHouse);
    EXPECT_TRUE(t) << type;
    return t ? tn::data_type_signature(*t) : "";
  };
  EXPECT_EQ(sig("BINARY(4)"), "binary<4>");
  EXPECT_EQ(sig("VARBINARY(8)"), "varbinary<8>");
  // Without a length the type keeps its printed upper-case form; the lower-case form with angle
  // brackets belongs to the sized one.
  EXPECT_EQ(sig("BINARY"), "BINARY");
  EXPECT_EQ(sig("DateTime64(3)"), "datetime64<3|>");
  EXPECT_EQ(sig("FixedString(16)"), "fixedstring<16>");
  EXPECT_EQ(sig("Nullable(FixedString(2))"), "nullable<fixedstring<2>>");
  // Each field is preceded by its length: "a INT" has 5 characters and "b STRING" has 8. A comma
  // inside a field therefore cannot be mistaken for the end of that field.
  EXPECT_EQ(sig("STRUCT(a INT, b STRING)"), "struct<Parentheses|5:a INT,8:b STRING>");
  EXPECT_EQ(sig("JSON"), "json");
  EXPECT_EQ(sig("INT"), "INT");
}

// The dialect is used twice: dialect_for_queries picks the grammar for parsing, and d itself
// steers the rewrites of each statement.
std::string prepared(std::string_view sql, quorlane::SqlDialect d) {
  auto st = g::parse_statements(sql, g::dialect_for_queries(d));
  EXPECT_TRUE(st) << sql;
  for (auto& s : *st) tn::prepare_parsed_statement(s, d);
  return g::to_sql(*st);
}

// A second run over a prepared tree finds nothing left to change.
TEST(TreeRewrites, StableOnTheirOwnOutput) {
  const char* queries[] = {
      "SELECT DISTINCT a, b AS y FROM t WINDOW w AS (ORDER BY a) QUALIFY ROW_NUMBER() OVER w = 1",
      "SELECT x FROM UNNEST([1, 2]) AS x",
      "SELECT TOP 5 a, a FROM t",
      "SELECT 1, 'a', a + 1 AS k, COUNT(*) FROM t GROUP BY k",
  };
  for (const char* q : queries) {
    // The printed result is parsed again, so the names and clauses added by the first run have to
    // be readable as input and recognised as already done.
    const std::string once = prepared(q, quorlane::SqlDialect::BigQuery);
    EXPECT_EQ(prepared(once, quorlane::SqlDialect::BigQuery), once) << q;
  }
}

// A long set-operation chain is as deep as it is long; the rewrites walk it without
// running out of stack.
TEST(TreeRewrites, LongUnionChain) {
  std::string sql = "SELECT a FROM t QUALIFY RANK() OVER (ORDER BY x) = 1";
  // Each round adds one more level to the tree, 20000 in all. The branches select a twice, which
  // gives the rewrite a duplicate name to resolve in every one of them.
  for (int i = 0; i < 20000; ++i) sql += " UNION ALL SELECT a, a FROM t";
  auto st = g::parse_statements(sql, g::Dialect::Generic);
  ASSERT_TRUE(st) << st.error().message;
  tn::prepare_parsed_statement((*st)[0], quorlane::SqlDialect::Generic);
  const std::string out = g::to_sql(*st);
  EXPECT_NE(out.find("__quorlane_qualify_8f3a__"), std::string::npos);
  // The second a of a branch receives the alias and the first keeps its name. The QUALIFY of the
  // first branch is checked separately by the line above.
  EXPECT_NE(out.find("a AS __quorlane_dup_output_0 FROM t UNION ALL"), std::string::npos);
}

}  // namespace

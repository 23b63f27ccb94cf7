// Inputs that grow: CTE chains that read their predecessor twice, deep nesting, long operator
// chains. Each must finish with the right lineage, within the stack and without blowing up.
#include <gtest/gtest.h>

#include "support.hpp"

namespace {

using namespace lineage_test;

std::string cte_chain(int n, bool wildcard) {
  std::string sql = "WITH c0 AS (SELECT x, y FROM t)";
  for (int i = 1; i < n; ++i) {
    const std::string prev = "c" + std::to_string(i - 1);
    sql += ", c" + std::to_string(i) + " AS (SELECT " + (wildcard ? std::string("a.*") : "a.x AS x, b.y AS y") +
           " FROM " + prev + " a JOIN " + prev + " b ON a.x = b.x)";
  }
  return sql + " SELECT x, y FROM c" + std::to_string(n - 1);
}

TEST(LineageScale, CteChainsReadingTheirPredecessorTwice) {
  for (bool wildcard : {false, true}) {
    const auto r = run(cte_chain(40, wildcard), tables({{"t", "x y"}}));
    EXPECT_EQ(show(plain_dict(r)), "x: [t.x]\ny: [t.y]\n") << wildcard;
  }
}

TEST(LineageScale, DeepNesting) {
  // Derived tables inside derived tables.
  std::string derived = "SELECT a FROM t";
  for (int i = 0; i < 60; ++i) derived = "SELECT a FROM (" + derived + ") d" + std::to_string(i);
  EXPECT_EQ(show(plain_dict(run(derived, tables({{"t", "a"}})))), "a: [t.a]\n");
  // Scalar subqueries up to the parenthesis limit.
  std::string scalar = "a";
  for (int i = 0; i < 99; ++i) scalar = "(SELECT " + scalar + " FROM t)";
  // Only the outermost subquery's projection is read, and that is another subquery: the output
  // stands with no sources.
  EXPECT_LE(lin::nesting_depth(scalar, SqlDialect::Generic), 200u);
  EXPECT_EQ(show(plain_dict(run("SELECT " + scalar + " AS v FROM t", tables({{"t", "a"}})))), "v: []\n");
  EXPECT_EQ(show(plain_dict(run("SELECT (SELECT a FROM t) AS v", tables({{"t", "a"}})))), "v: [t.a]\n");
  // Parentheses alone.
  const std::string parens = "SELECT " + std::string(200, '(') + "a" + std::string(200, ')') + " AS p FROM t";
  EXPECT_EQ(show(plain_dict(run(parens, tables({{"t", "a"}})))), "p: [t.a]\n");
}

TEST(LineageScale, LongChains) {
  std::string sum = "c0";
  for (int i = 1; i < 2000; ++i) sum += " + c" + std::to_string(i % 50);
  std::string cols;
  for (int i = 0; i < 50; ++i) cols += (i ? " c" : "c") + std::to_string(i);
  const auto r = run("SELECT " + sum + " AS s FROM t", tables({{"t", cols}}));
  EXPECT_EQ(plain_dict(r)["s"].size(), 50u);
  std::string wide;
  for (int i = 0; i < 2000; ++i) wide += (i ? ", c" : "c") + std::to_string(i % 50) + " AS o" + std::to_string(i);
  EXPECT_EQ(run("SELECT " + wide + " FROM t", tables({{"t", cols}})).column_dict.size(), 2000u);
}

}  // namespace

// Where the tree says its operators were written: line and column of each infix operator, in
// source order, for symbols and keywords alike; positions never affect equality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/walk.hpp"

namespace g = quorlane::gsp;

namespace {

struct Operators : g::Visitor {
  std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> seen;
  g::WalkControl expression(const g::Expr& e) override {
    if (const auto* b = e.as<g::BinaryOp>())
      seen.push_back({std::string(g::binary_operator_text(b->op)), {b->op_span.line, b->op_span.column}});
    return g::WalkControl::Continue;
  }
};

TEST(Positions, InfixOperatorsKeepWhereTheyWereWritten) {
  struct Case {
    std::string sql;
    std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> operators;  // pre-order
  };
  const std::vector<Case> cases = {
      {"SELECT a || b", {{"||", {1, 10}}}},
      // Left-deep chains: the outer (later) operator comes first in pre-order.
      {"SELECT a ||\n  b || c", {{"||", {2, 5}}, {"||", {1, 10}}}},
      {"SELECT 1 FROM t WHERE x = 1\nAND y > 2", {{"AND", {2, 1}}, {"=", {1, 25}}, {">", {2, 7}}}},
      {"SELECT a OR b, c OPERATOR(pg_catalog.+) d", {{"OR", {1, 10}}, {"", {1, 18}}}},
      {"SELECT 'é' || x", {{"||", {1, 12}}}},
  };
  for (const Case& c : cases) {
    auto parsed = g::parse_statements(c.sql, g::Dialect::Generic);
    ASSERT_TRUE(parsed) << c.sql;
    Operators ops;
    g::walk((*parsed)[0], ops);
    EXPECT_EQ(ops.seen, c.operators) << c.sql;
  }
}

TEST(Positions, DoNotTakePartInEquality) {
  auto a = g::parse_expression("a || b", g::Dialect::Generic);
  auto b = g::parse_expression("a\n||\nb", g::Dialect::Generic);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

}  // namespace

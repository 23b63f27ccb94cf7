// Where the tree says its operators were written: line and column of each infix operator, in
// source order, for symbols and keywords alike; positions never affect equality.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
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

namespace {

// What one parse gives: the statements printed again and the operators' positions, or the error.
std::string parse_outcome(const std::string& sql) {
  auto parsed = g::parse_statements(sql, g::Dialect::Generic);
  if (!parsed) return "error: " + parsed.error().to_string();
  std::string out = g::to_sql(*parsed);
  Operators ops;
  for (const g::Statement& s : *parsed) g::walk(s, ops);
  for (const auto& [op, at] : ops.seen)
    out += " | " + op + "@" + std::to_string(at.first) + ":" + std::to_string(at.second);
  return out;
}

// Parses on one thread reuse the storage of the last token list: each must still read only its
// own text, whether it is longer or shorter than the last, follows a failed one, or has more
// tokens than the storage kept.
TEST(Positions, ParsesOneAfterAnotherReadOnlyTheirOwnText) {
  std::string huge = "SELECT 1";
  for (int i = 0; i < 9000; ++i) huge += " + " + std::to_string(i);
  const std::vector<std::string> texts = {
      "SELECT a + b * c FROM t WHERE x = 1\nAND y > 2 ORDER BY a",
      "SELECT 1",
      "SELECT 'unterminated",
      "SELECT p || q FROM s",
      huge,
      "SELECT z - 1",
      "SELECT f(a, b) AS c, t.d FROM t JOIN u ON t.k = u.k",
      "",
  };
  // The reference: each text parsed first on a thread of its own.
  std::vector<std::string> fresh;
  for (const std::string& t : texts) {
    std::string got;
    std::thread([&] { got = parse_outcome(t); }).join();
    fresh.push_back(got);
  }
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::size_t k = round == 0 ? i : texts.size() - 1 - i;
      EXPECT_EQ(parse_outcome(texts[k]), fresh[k]) << texts[k].substr(0, 60);
    }
}

}  // namespace

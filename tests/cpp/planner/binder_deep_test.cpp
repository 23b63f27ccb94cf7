// Input that is long or deep: long chains bind in a loop whatever their length, nesting past the
// limit is refused, and neither overflows the stack.
#include <gtest/gtest.h>

#include "binder_helpers.hpp"
#include "engine/planner/plan/utils.hpp"

namespace quorlane::planner::testing {
namespace {

std::string repeated(std::string_view first, std::string_view each, std::size_t n) {
  std::string out(first);
  for (std::size_t i = 1; i < n; ++i) {
    out += each;
    out += std::to_string(i);
  }
  return out;
}

const gsp::ParseOptions kDeepParse{1000000};

TEST(BinderDeep, LongOperatorChainsBind) {
  for (const char* op : {" AND id <> ", " OR id = "}) {
    const std::string sql = "SELECT id FROM orders WHERE id = 0" + repeated("", op, 100000);
    const PlanPtr p = ok(plan_sql(fixture_session(), sql, gsp::Dialect::Generic, {}, kDeepParse));
    const auto* f = p->inputs().front()->as<plan::Filter>();
    ASSERT_TRUE(f);
    const auto terms = split_binary(f->predicate, op[1] == 'A' ? Operator::And : Operator::Or);
    EXPECT_EQ(terms.size(), 100000u);
  }
}

TEST(BinderDeep, LongListsBind) {
  std::string whens;
  for (std::size_t i = 0; i < 20000; ++i) whens += " WHEN id = " + std::to_string(i) + " THEN " + std::to_string(i);
  EXPECT_TRUE(plan_sql(fixture_session(), "SELECT CASE" + whens + " END FROM orders", gsp::Dialect::Generic, {}, kDeepParse));
  std::string unions = "SELECT id FROM orders";
  for (int i = 0; i < 3000; ++i) unions += " UNION ALL SELECT id FROM items";
  const PlanPtr u = ok(plan_sql(fixture_session(), unions, gsp::Dialect::Generic, {}, kDeepParse));
  ASSERT_TRUE(u->is<plan::Union>());
  EXPECT_EQ(u->inputs().size(), 3001u);
  std::string joins = "SELECT t0.id FROM orders t0";
  for (int i = 1; i < 300; ++i)
    joins += " JOIN orders t" + std::to_string(i) + " ON t" + std::to_string(i) + ".id = t" + std::to_string(i - 1) + ".id";
  EXPECT_TRUE(plan_sql(fixture_session(), joins, gsp::Dialect::Generic, {}, kDeepParse));
}

TEST(BinderDeep, NestingPastTheLimitIsRefused) {
  const auto nested_subqueries = [](std::size_t n) {
    std::string sql;
    for (std::size_t i = 0; i < n; ++i) sql += "SELECT (";
    sql += "SELECT 1";
    for (std::size_t i = 0; i < n; ++i) sql += ")";
    return sql;
  };
  const auto nested_parentheses = [](std::size_t n) {
    return "SELECT " + std::string(n, '(') + "id" + std::string(n, ')') + " FROM orders";
  };
  // Parentheses are no level of the binder's: it reads through them without recursion.
  EXPECT_TRUE(plan_sql(fixture_session(), nested_parentheses(20000), gsp::Dialect::Generic, {}, kDeepParse));
  for (const auto& make : {std::function<std::string(std::size_t)>(nested_subqueries)}) {
    EXPECT_TRUE(plan_sql(fixture_session(), make(40), gsp::Dialect::Generic, {}, kDeepParse));
    EXPECT_TRUE(plan_sql(fixture_session(), make(1000), gsp::Dialect::Generic, {}, kDeepParse));
    // Far past the limit, and deep enough to overflow a stack that did not grow.
    auto deep = plan_sql(fixture_session(), make(20000), gsp::Dialect::Generic, {}, kDeepParse);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().to_string(), "Error during planning: The statement nests deeper than 1000 levels");
    EXPECT_EQ(classify(deep.error()), ErrorClass::Other);
  }
  // Each subquery is one level with the operand that holds it.
  BindOptions shallow;
  shallow.max_depth = 10;
  EXPECT_TRUE(plan_sql(fixture_session(), nested_subqueries(10), gsp::Dialect::Generic, shallow, kDeepParse));
  auto r = plan_sql(fixture_session(), nested_subqueries(20), gsp::Dialect::Generic, shallow, kDeepParse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Error during planning: The statement nests deeper than 10 levels");
}

}  // namespace
}  // namespace quorlane::planner::testing

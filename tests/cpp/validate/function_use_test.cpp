// Whether a call is used as an aggregate or as a scalar: the judgement of one call, and the
// names a whole statement sorts into the two sets.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gsp/parser.hpp"
#include "engine/validate/function_use.hpp"
#include "engine/validate/validator.hpp"

namespace v = quorlane::validate;
namespace g = quorlane::gsp;

namespace {

struct CallCase {
  const char* expr;
  bool aggregating;
  std::set<std::string> grouping;
  bool aggregate;  // else scalar
};

TEST(FunctionUse, OneCall) {
  const CallCase cases[] = {
      {"my_fn(x)", true, {"y"}, true},
      {"my_fn(y)", true, {"y"}, false},
      {"my_fn(x)", false, {}, false},
      {"my_fn(x) OVER (PARTITION BY y)", false, {}, true},
      {"my_fn(y) OVER (PARTITION BY y)", true, {"y"}, true},
      {"my_fn()", true, {"y"}, true},
      {"my_fn(1)", true, {"y"}, true},
      {"my_fn()", false, {}, false},
      // The last part of a qualified reference, lower-cased, is what the grouping holds.
      {"my_fn(t.Y)", true, {"y"}, false},
      // Columns anywhere inside an argument count, not only a bare column.
      {"my_fn(y + 1, lower(y))", true, {"y"}, false},
      {"my_fn(y, x)", true, {"y"}, true},
      {"my_fn(upper(x))", true, {"y"}, true},
      // Wildcards carry no column.
      {"my_fn(*)", true, {"y"}, true},
  };
  for (const CallCase& c : cases) {
    auto e = g::parse_expression(c.expr, g::Dialect::Generic);
    ASSERT_TRUE(e) << c.expr;
    std::set<std::string> aggregate, scalar;
    v::FunctionUseContext context{c.grouping, c.aggregating, &aggregate, &scalar};
    v::classify_function_use(*e, context);
    EXPECT_EQ(aggregate, c.aggregate ? std::set<std::string>{"my_fn"} : std::set<std::string>{}) << c.expr;
    EXPECT_EQ(scalar, c.aggregate ? std::set<std::string>{} : std::set<std::string>{"my_fn"}) << c.expr;
  }
}

TEST(FunctionUse, OnlyCallsAreJudgedAndNamesLoseTheirQualifier) {
  std::set<std::string> aggregate, scalar;
  v::FunctionUseContext context{{}, false, &aggregate, &scalar};
  for (const char* text : {"x + 1", "t.x", "'my_fn(x)'"}) {
    auto e = g::parse_expression(text, g::Dialect::Generic);
    ASSERT_TRUE(e) << text;
    v::classify_function_use(*e, context);
  }
  EXPECT_TRUE(aggregate.empty());
  EXPECT_TRUE(scalar.empty());
  auto e = g::parse_expression("MySchema.MyFunc(x)", g::Dialect::Generic);
  ASSERT_TRUE(e);
  v::classify_function_use(*e, context);
  EXPECT_EQ(scalar, std::set<std::string>{"myfunc"});

  std::vector<std::string> names;
  for (const char* text : {"A", "s.t.B", "1", "f(c)"}) {
    auto x = g::parse_expression(text, g::Dialect::Generic);
    ASSERT_TRUE(x) << text;
    v::collect_column_name(*x, names);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  auto nested = g::parse_expression("f(c, T.C) + d", g::Dialect::Generic);
  ASSERT_TRUE(nested);
  EXPECT_EQ(v::column_names(*nested), (std::vector<std::string>{"c", "c", "d"}));
}

struct StatementCase {
  const char* sql;
  std::vector<std::string> aggregate;
  std::vector<std::string> scalar;
};

TEST(FunctionUse, EachClauseWithItsSelectsGrouping) {
  const StatementCase cases[] = {
      {"SELECT my_fn(x) FROM t GROUP BY y", {"my_fn"}, {}},
      {"SELECT my_fn(y) FROM t GROUP BY y", {}, {"my_fn"}},
      {"SELECT y, my_fn(y) FROM t GROUP BY 1", {}, {"my_fn"}},
      {"SELECT 1 FROM t HAVING my_fn(x) > 0", {"my_fn"}, {}},
      {"SELECT my_fn(x), my_fn(y) FROM t GROUP BY y", {"my_fn"}, {"my_fn"}},
      // No aggregate may stand in WHERE or GROUP BY.
      {"SELECT y FROM t WHERE my_fn(x) > 1 GROUP BY y", {}, {"my_fn"}},
      {"SELECT count(*) FROM t GROUP BY my_fn(x)", {"count"}, {"my_fn"}},
      // The left operand of IN before a subquery is an expression of this SELECT.
      {"SELECT y FROM t WHERE my_fn(x) IN (SELECT a FROM u) GROUP BY y", {}, {"my_fn"}},
      // A nested query is judged by its own grouping, the outer by its own.
      {"SELECT my_fn(x), (SELECT inner_fn(a) FROM u GROUP BY b) FROM t", {"inner_fn"}, {"my_fn"}},
      {"SELECT y FROM (SELECT inner_fn(a) AS y FROM u GROUP BY a) d GROUP BY y", {}, {"inner_fn"}},
      {"WITH c AS (SELECT my_fn(x) AS v FROM t GROUP BY y) SELECT other_fn(v) FROM c", {"my_fn"}, {"other_fn"}},
      // ORDER BY of a set operation reads the grouping of its first SELECT.
      {"SELECT y FROM t GROUP BY y UNION SELECT a FROM u ORDER BY my_fn(y)", {}, {"my_fn"}},
      {"SELECT y FROM t GROUP BY y UNION SELECT a FROM u ORDER BY my_fn(z)", {"my_fn"}, {}},
  };
  for (const StatementCase& c : cases) {
    auto parsed = g::parse_statements(c.sql, g::Dialect::Generic);
    ASSERT_TRUE(parsed) << c.sql;
    const auto called = v::collect_called_functions(*parsed->front().as<g::Query>());
    EXPECT_EQ(called.aggregate, c.aggregate) << c.sql;
    EXPECT_EQ(called.scalar, c.scalar) << c.sql;
  }
}

}  // namespace

// Typed lambda parameter lists and table functions with named arguments on deep input: each form
// that recurses reports the engine's nesting error, never a crash. Their trees are fixture cases
// (parse/typed-lambdas.test, parse/lateral-flatten.test).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using D = DialectType;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TypedLambdaAndFlattenDepth, DeepInputEndsInTheEngineError) {
  // 100000 levels lie far above the 1004 that the expected message names, so each entry of the
  // list has to run into the limit.
  const std::size_t n = 100000;
  const std::vector<std::pair<D, std::string>> deep = {
      {D::Spark, "SELECT TRANSFORM(arr, (x " + repeat("ARRAY<", n) + "INT" + repeat(">", n) + ") -> x)"},
      {D::Spark, "SELECT " + repeat("(x INT) -> ", n) + "1"},
      {D::Databricks, "SELECT AGGREGATE(arr, 0, (a INT, x INT) -> " + repeat("(", n) + "a" + repeat(")", n) + ")"},
      {D::Snowflake, "SELECT * FROM t, LATERAL FLATTEN(input => " + repeat("f(", n) + "1" + repeat(")", n) + ") f"},
      {D::Snowflake, "SELECT * FROM " + repeat("TABLE(FLATTEN(input => ", n) + "x" + repeat("))", n)},
  };
  for (const auto& entry : deep) {
    const D dialect = entry.first;
    const std::string& sql = entry.second;
    // The result has two layers: the outer one belongs to the worker run, the inner one is the
    // parse. The lambda captures by reference, so sql and dialect must stay alive until the worker
    // is done.
    auto r = run_on_worker(std::size_t{32} << 20, [&] { return Parser::parse_with_dialect(sql, Dialect::get(dialect)); },
                           "typed-lambda-flatten-depth");
    ASSERT_TRUE(r);
    ASSERT_FALSE(r.value()) << sql.substr(0, 60);
    // The limit is part of the expected text, so a change of the engine's limit has to be made
    // here too. The cut to 60 characters keeps a failure from printing a query of several hundred
    // thousand.
    EXPECT_NE(r.value().error().to_string().find("Maximum expression nesting depth (1004) exceeded"), std::string::npos)
        << sql.substr(0, 60) << ": " << r.value().error().to_string();
  }
  // Fifty lambdas in a row parse, which shows that depth and not the form itself is refused.
  EXPECT_TRUE(Parser::parse_with_dialect("SELECT " + repeat("(x INT) -> ", 50) + "1", Dialect::get(D::Spark)))
      << "nesting below the limit reads";
}

}  // namespace
}  // namespace vernatic

// SQLite's JSON forms of arrays and maps through the whole transpile pipeline, on input too deep
// or too long to write by hand; the everyday forms are fixture cases (transpile/arrays-maps.test).
#include <gtest/gtest.h>

#include <string>

#include "transform_cases.hpp"

namespace vernatic {
namespace {

using T = DialectType;

TEST(SqliteArrays, DeepInputGivesTheEngineError) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "ARRAY(";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += ")";
  auto deep = lib::transpile("SELECT " + nested, T::Hive, T::SQLite);
  EXPECT_FALSE(deep.has_value());

  // A long flat chain is not nesting for the parser: every subscript and lookup is rewritten.
  std::string chain = "SELECT ARRAY(a, b)[1] + MAP('k', c)['k']";
  for (int i = 0; i < 20000; ++i) chain += " + ARRAY(a, b)[1] + MAP('k', c)['k']";
  auto flat = lib::transpile(chain, T::Hive, T::SQLite);
  ASSERT_TRUE(flat.has_value()) << flat.error().to_string();
  EXPECT_EQ(flat->front().find("MAP"), std::string::npos);
  EXPECT_EQ(flat->front().find(")["), std::string::npos);
}

// Many row expansions in one query each get their own json_each, and each name its own column.
TEST(SqliteArrays, ManyLateralViewsKeepTheirNames) {
  std::string sql = "SELECT x0";
  std::string want = "SELECT t0.value";
  for (int i = 1; i < 50; ++i) {
    sql += ", x" + std::to_string(i);
    want += ", t" + std::to_string(i) + ".value";
  }
  sql += " FROM items AS i";
  want += " FROM items AS i";
  for (int i = 0; i < 50; ++i) {
    sql += " LATERAL VIEW EXPLODE(i.a" + std::to_string(i) + ") t" + std::to_string(i) + " AS x" + std::to_string(i);
    want += " CROSS JOIN JSON_EACH(i.a" + std::to_string(i) + ") AS t" + std::to_string(i);
  }
  const transform_test::Case c{T::Hive, T::SQLite, sql, want};
  EXPECT_EQ(transform_test::transpiled(c), want);
}

}  // namespace
}  // namespace vernatic

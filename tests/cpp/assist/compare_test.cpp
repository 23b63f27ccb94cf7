#include "engine/sqlbridge/compare.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

namespace bridge = quorlane::sqlbridge;
using quorlane::SqlDialect;

TEST(CompareQueries, IdenticalTextsHaveNoEdits) {
  for (const char* sql : {"SELECT a FROM t WHERE x = 1", "SELECT * FROM t JOIN u ON t.id = u.id ORDER BY 1"}) {
    auto r = bridge::run_comparison_thread(sql, sql, SqlDialect::Generic);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->identical);
    EXPECT_EQ(r->diff_count, 0u);
    EXPECT_TRUE(r->diffs.empty());
  }
}

TEST(CompareQueries, EditsCarryTheirKindAndNodes) {
  auto r = bridge::run_comparison_thread("SELECT a FROM t WHERE x = 1", "SELECT a, b FROM t WHERE x = 2", SqlDialect::Postgres);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->identical);
  EXPECT_EQ(r->diff_count, r->diffs.size());
  bool added_b = false;
  for (const auto& d : r->diffs) {
    EXPECT_NE(d.change_type, "keep");
    if (d.change_type == "insert") {
      EXPECT_EQ(d.description.rfind("Added: ", 0), 0u);
      added_b = added_b || d.description == "Added: b";
    } else if (d.change_type == "remove") {
      EXPECT_EQ(d.description.rfind("Removed: ", 0), 0u);
    } else {
      EXPECT_TRUE(d.change_type == "update" || d.change_type == "move") << d.change_type;
      EXPECT_NE(d.description.find(" -> "), std::string::npos);
    }
  }
  EXPECT_TRUE(added_b);
}

TEST(CompareQueries, ParseFailuresNameTheSide) {
  struct Case {
    const char* left;
    const char* right;
    const char* start;
  };
  for (const Case& c : {Case{"SELECT 1; SELECT 2", "SELECT (", "Left query: Parse error at line 0, column 0: Expected 1 statement, found 2"},
                        Case{"SELECT 1", "", "Right query: Parse error at line 0, column 0: Expected 1 statement, found 0"},
                        Case{"SELECT 1", "SELECT (", "Right query: "}}) {
    auto r = bridge::run_comparison_thread(c.left, c.right, SqlDialect::Generic);
    ASSERT_FALSE(r) << c.left;
    EXPECT_EQ(r.error().rfind(c.start, 0), 0u) << r.error();
  }
}

TEST(CompareQueries, DeepNestingGivesAnErrorOrAResult) {
  std::string deep = "SELECT " + std::string(3000, '(') + "1" + std::string(3000, ')');
  auto r = bridge::run_comparison_thread(deep, "SELECT 1", SqlDialect::Generic);
  if (!r) {
    EXPECT_EQ(r.error().rfind("Left query: ", 0), 0u) << r.error();
  }
}

}  // namespace

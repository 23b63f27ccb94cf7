// The facts a query's text gives: tables, columns, functions, the shape flags, and the
// SQL engine's own error for text that does not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sqlbridge/extract.hpp"

namespace sb = quorlane::sqlbridge;
using quorlane::SqlDialect;
using Names = std::vector<std::string>;

namespace {

sb::MetadataResult metadata(const std::string& sql, SqlDialect d = SqlDialect::Generic) {
  auto r = sb::metadata_on_thread(sql, d);
  EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error());
  return r ? *r : sb::MetadataResult{};
}

struct NamesCase {
  const char* sql;
  Names tables, columns, functions;
};

struct FlagsCase {
  const char* sql;
  bool subqueries, aggregation, windows;
};

}  // namespace

TEST(Metadata, NamesAreSortedWithoutRepeats) {
  const NamesCase cases[] = {
      {"SELECT a FROM t1 JOIN t2 ON t1.id = t2.id", {"t1", "t2"}, {"a", "id"}, {}},
      // A CTE's own name is no table.
      {"WITH c AS (SELECT x FROM t) SELECT * FROM c", {"t"}, {"x"}, {}},
      {"SELECT COUNT(*) FROM t; SELECT count(*) FROM u", {"t", "u"}, {}, {"COUNT"}},
      // Exact comparison: names differing in case both stay, upper case first.
      {"SELECT * FROM orders JOIN Orders ON 1 = 1", {"Orders", "orders"}, {}, {}},
      {"INSERT INTO tgt SELECT b FROM src", {"src", "tgt"}, {"b"}, {}},
      {"UPDATE u1 SET a = 1 WHERE k = 2", {"u1"}, {"k"}, {}},
      {"DELETE FROM d1 WHERE x = 1", {"d1"}, {"x"}, {}},
      // Generic calls are upper-cased; built-in kinds give their canonical names.
      {"SELECT my_func(a), upper(b), SUBSTRING(c, 1, 2), coalesce(a, b), date_trunc('day', d), "
       "ROW_NUMBER() OVER (ORDER BY a), group_concat(a), approx_distinct(b) FROM t",
       {"t"},
       {"a", "b", "c", "d"},
       {"APPROX_DISTINCT", "COALESCE", "DATE_TRUNC", "GROUP_CONCAT", "MY_FUNC", "ROW_NUMBER", "SUBSTRING", "UPPER"}},
  };
  for (const auto& c : cases) {
    auto m = metadata(c.sql);
    EXPECT_EQ(m.tables, c.tables) << c.sql;
    EXPECT_EQ(m.columns, c.columns) << c.sql;
    EXPECT_EQ(m.functions, c.functions) << c.sql;
    // The table extraction alone agrees with the metadata.
    EXPECT_EQ(sb::tables_on_thread(c.sql, SqlDialect::Generic).value(), c.tables) << c.sql;
  }
}

TEST(Metadata, ShapeFlags) {
  const FlagsCase cases[] = {
      {"SELECT a FROM t", false, false, false},
      // An aggregate used only as a window's function is no aggregation.
      {"SELECT SUM(x) OVER (PARTITION BY y) FROM t", false, false, true},
      {"SELECT SUM(x), SUM(x) OVER () FROM t", false, true, true},
      {"SELECT COUNT(*) OVER () FROM t", false, false, true},
      {"SELECT my_agg(a) FILTER (WHERE a > 1) FROM t", false, true, false},
      {"SELECT a FROM t WHERE b IN (SELECT b FROM u)", true, false, false},
      {"SELECT a FROM t WHERE b IN (1, 2)", false, false, false},
      {"SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u)", true, false, false},
      {"SELECT x FROM (SELECT y AS x FROM t) s", true, false, false},
      // Flags only turn on: the second statement does not clear the first one's.
      {"SELECT max(a) FROM t; SELECT a FROM t", false, true, false},
  };
  for (const auto& c : cases) {
    auto m = metadata(c.sql);
    EXPECT_EQ(m.has_subqueries, c.subqueries) << c.sql;
    EXPECT_EQ(m.has_aggregation, c.aggregation) << c.sql;
    EXPECT_EQ(m.has_window_functions, c.windows) << c.sql;
  }
}

TEST(Metadata, NodeCountAddsUpOverStatements) {
  const auto one = metadata("SELECT a, b + 1 FROM t WHERE c > 2").node_count;
  const auto two = metadata("SELECT upper(x) FROM u").node_count;
  EXPECT_GT(one, two);
  EXPECT_GT(two, 0u);
  EXPECT_EQ(metadata("SELECT a, b + 1 FROM t WHERE c > 2; SELECT upper(x) FROM u").node_count, one + two);
}

TEST(Metadata, DialectDecidesTheReading) {
  EXPECT_EQ(metadata("SELECT `a b` FROM `my t`", SqlDialect::MySql).tables, Names{"my t"});
  EXPECT_EQ(metadata("SELECT \"Col\" FROM \"Tab\"", SqlDialect::Postgres).columns, Names{"Col"});
}

TEST(Metadata, UnreadableTextGivesTheEngineError) {
  for (const char* sql : {"SELECT FROM WHERE (", "SELECT (1"}) {
    auto m = sb::metadata_on_thread(sql, SqlDialect::Generic);
    ASSERT_FALSE(m) << sql;
    EXPECT_EQ(m.error().rfind("Parse error at line 1, column ", 0), 0u) << m.error();
    EXPECT_EQ(sb::tables_on_thread(sql, SqlDialect::Generic).error(), m.error());
  }
}

TEST(Metadata, DeepNestingEndsInAResultNotACrash) {
  const std::string deep = "SELECT " + std::string(20000, '(') + "a" + std::string(20000, ')') + " FROM t";
  auto m = sb::metadata_on_thread(deep, SqlDialect::Generic);
  if (m) {
    EXPECT_EQ(m->columns, Names{"a"});
  } else {
    EXPECT_FALSE(m.error().empty());
  }
}

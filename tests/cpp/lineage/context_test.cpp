// The main query of a text and what the builder records about it.
#include <gtest/gtest.h>

#include "engine/gsp/printer.hpp"
#include "engine/lineage/context.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

// Joins every entry into one string in the map's own order, each closed by "] " with its trailing
// blank: a list a of x and y prints as "a=[x y] ". A name with no sources prints as "v=[] ", so it
// can be told from a name that is absent.
std::string lists_text(const lin::SourceLists& m) {
  std::string out;
  for (const auto& [k, v] : m) {
    out += k + "=[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? " " : "") + v[i];
    out += "] ";
  }
  return out;
}

TEST(LineageContext, MainQuery) {
  struct Case {
    const char* sql;
    const char* query;  // printed, or nullptr for none
    const char* targets;
  };
  const Case cases[] = {
      {"CREATE TABLE x (a INT); SELECT b FROM u", "SELECT b FROM u", ""},
      {"SELECT a FROM t; UPDATE t SET a = 1", "SELECT a FROM t", ""},
      {"INSERT INTO t (a, \"B\") SELECT x, y FROM s", "SELECT x, y FROM s", "a B"},
      {"INSERT INTO t VALUES (1)", "VALUES (1)", ""},
      {"INSERT INTO t SET a = 1", nullptr, ""},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE", "SELECT * FROM s", ""},
      {"MERGE INTO t USING (SELECT id FROM z) AS s ON t.id = s.id WHEN MATCHED THEN DELETE", "SELECT id FROM z", ""},
      {"CREATE TABLE x AS SELECT a FROM t", "SELECT a FROM t", ""},
      {"CREATE VIEW v AS SELECT a FROM t", "SELECT a FROM t", ""},
      {"DROP TABLE t", nullptr, ""},
  };
  for (const Case& c : cases) {
    const auto statements = parse(c.sql);
    // Declared before main so that it outlives it: main->query is a pointer, and for MERGE ...
    // USING s the expected query, SELECT * FROM s, stands nowhere in the text.
    std::vector<gsp::Statement> holder;
    auto main = lin::select_main_query(statements, holder);
    if (!c.query) {
      EXPECT_FALSE(main.has_value()) << c.sql;
      continue;
    }
    // Stops the test here, since the lines below dereference main.
    ASSERT_TRUE(main.has_value()) << c.sql;
    EXPECT_EQ(gsp::to_sql(*main->query), c.query) << c.sql;
    std::string targets;
    // Joined by single blanks; the quoted "B" of the INSERT list arrives without its quotes,
    // giving "a B".
    for (const auto& t : main->target_columns) targets += (targets.empty() ? "" : " ") + t;
    EXPECT_EQ(targets, c.targets) << c.sql;
  }
}

TEST(LineageContext, CtesAndWhatTheyRead) {
  const auto s = parse(
      "WITH a AS (SELECT * FROM x), b AS (SELECT * FROM a JOIN y ON TRUE), unused AS (SELECT 1 FROM z), "
      "v AS (VALUES (1, 2), (3, 4)), c AS (SELECT q AS r, t.s, 1 + 2, * FROM b t) SELECT * FROM c");
  const auto ctx = lin::build_query_context(query_of(s), {});
  // Table refs follow CTEs down to tables, direct refs stop at the first name: b reads a and y, so
  // it has [x y] here and [a y] below, and c gets [x y] through b.
  EXPECT_EQ(lists_text(ctx.cte_table_refs), "a=[x] b=[x y] c=[x y] unused=[z] v=[] ");
  EXPECT_EQ(lists_text(ctx.cte_direct_refs), "a=[x] b=[a y] c=[b] unused=[z] v=[] ");
  EXPECT_EQ(ctx.used_ctes, (std::set<std::string>{"a", "b", "c"}));
  // For c, q AS r gives r, t.s gives s, 1 + 2 has no name and is left out, and the star stays as
  // *. VALUES has no names to offer, so its places become column1 and column2.
  EXPECT_EQ(lists_text(ctx.cte_output_columns), "a=[*] b=[*] c=[r s *] unused=[] v=[column1 column2] ");
  ASSERT_NE(ctx.cte_alias_maps.find("c"), nullptr);
  EXPECT_EQ(*ctx.cte_alias_maps.find("c")->find("t"), "b");
  EXPECT_FALSE(ctx.is_set_operation);
}

TEST(LineageContext, ScopeMarkersAndSetOperations) {
  const auto s = parse(
      "SELECT * FROM (SELECT a FROM t) d, (SELECT b FROM u), UNNEST(arr) AS un, LATERAL f(d.a) AS fn "
      "UNION SELECT * FROM w");
  const auto ctx = lin::build_query_context(query_of(s), {});
  std::string aliases;
  for (const auto& [k, v] : ctx.alias_map) aliases += k + "->" + v + " ";
  // A derived table without an alias goes under __derived__. Only the first branch is registered,
  // so w of the second one is missing.
  EXPECT_EQ(aliases, "__derived__->__subquery__ d->__subquery__ fn->__table_function__ t->t un->__table_function__ ");
  EXPECT_EQ(lists_text(ctx.derived_table_refs), "__derived__=[u] d=[t] ");
  EXPECT_TRUE(ctx.is_set_operation);
  EXPECT_EQ(ctx.first_branch_tables, (std::set<std::string>{"t", "u"}));
  EXPECT_FALSE(ctx.first_branch_table.has_value());  // the first FROM item is no table
  ASSERT_EQ(ctx.table_function_refs.size(), 1u);
  EXPECT_EQ(ctx.table_function_refs.begin()->first, "fn");

  const auto u = parse("(SELECT * FROM db.\"T1\") UNION ALL SELECT * FROM t2");
  const auto uctx = lin::build_query_context(query_of(u), {});
  EXPECT_EQ(uctx.first_branch_table, std::optional<std::string>("T1"));
  EXPECT_TRUE(uctx.first_branch_filter());
}

TEST(LineageContext, ValuesBodyProjection) {
  const auto s = parse("VALUES (a, 1), (b, 2)");
  const auto ctx = lin::build_query_context(query_of(s), {});
  // Asserted before the index below; the two places come from the first row, so the first one
  // prints as a and not b.
  ASSERT_EQ(ctx.projection().size(), 2u);
  EXPECT_EQ(gsp::to_sql(ctx.projection()[0].expr), "a");
}

TEST(LineageContext, SubqueryLineage) {
  const auto s = parse(
      "WITH c AS (SELECT a AS x FROM t), r AS (SELECT y FROM (SELECT b AS y FROM t) inner_d) "
      "SELECT * FROM c, (SELECT x FROM c) d, r, UNNEST(t.arr) AS n");
  const auto ctx = lin::build_query_context(query_of(s), {});
  const auto schema = lin::SchemaIndex::from_document(tables({{"t", "a b arr"}}));
  lin::RelationMaps relations;
  lin::Memo memo;
  lin::Env env{schema, relations, {}, false, &memo};
  lin::build_subquery_lineage(ctx, env);
  std::string names;
  for (const auto& [k, v] : relations) names += k + " ";
  // Each relation is entered in upper and lower case, inner_d from inside r included; the plain
  // table t is not entered.
  EXPECT_EQ(names, "C D INNER_D N R c d inner_d n r ");
}

}  // namespace

// The shape questions asked of a query body, the FROM scope, and projection item names.
#include <gtest/gtest.h>

#include "engine/gsp/printer.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/tree.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

// The separator is chosen by whether text has been written yet, so {"a", "b"} gives "a b" and an
// empty list gives "", which is how the tables below spell "no tables".
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The expected lists follow the order of the SQL text and keep duplicates: the first row goes into
// the derived table and both UNION branches, then names a a second time. A table function such as
// my_func counts as a table, UNNEST does not, and quoted names keep their quotes.
TEST(LineageTree, BaseTablesOfABody) {
  struct Case {
    const char* sql;
    const char* tables;
  };
  const Case cases[] = {
      {"SELECT 1 FROM a JOIN (SELECT * FROM b UNION SELECT * FROM c) s ON TRUE, a", "a b c a"},
      {"VALUES (1)", ""},
      {"SELECT 1 FROM UNNEST(x) AS u, my_func(1), \"Db\".\"T\"", "my_func \"Db\".\"T\""},
      {"(SELECT 1 FROM a) EXCEPT (SELECT 1 FROM b)", "a b"},
  };
  for (const Case& c : cases) {
    const auto s = parse(c.sql);
    EXPECT_EQ(joined(lin::base_tables_of_body(query_of(s).body)), c.tables) << c.sql;
  }
}

TEST(LineageTree, SetOperationBranches) {
  const auto s = parse("SELECT 1 FROM a UNION SELECT 2 FROM b UNION SELECT 3 FROM c");
  std::vector<const gsp::Select*> later, all, unions;
  // With false the leftmost branch is left out, so three branches give two selects; with true it
  // is included and all three come back.
  lin::collect_union_branches(query_of(s).body, later, false);
  lin::collect_union_branches(query_of(s).body, all, true);
  EXPECT_EQ(later.size(), 2u);
  EXPECT_EQ(all.size(), 3u);
  const auto plain = parse("SELECT 1 FROM a");
  // Emptied first, so that the check below sees only what the call on the plain body adds.
  later.clear();
  lin::collect_union_branches(query_of(plain).body, later, false);
  EXPECT_TRUE(later.empty());
  const auto mixed = parse("(SELECT a FROM t) UNION (SELECT a FROM u EXCEPT SELECT a FROM v)");
  // The right side of this UNION is an EXCEPT, which adds nothing, so one select is expected
  // rather than three.
  lin::union_branch_selects(query_of(mixed).body, unions);
  EXPECT_EQ(unions.size(), 1u);
  unions.clear();
  // The parsed statement is a temporary that ends with this line, so a pointer collected here must
  // not be followed later; the next line asks only whether there are any.
  lin::union_branch_selects(query_of(parse("(SELECT a FROM t) EXCEPT (SELECT a FROM u)")).body, unions);
  EXPECT_TRUE(unions.empty());
}

// Each body is asked twice. The last argument decides whether a branch may carry a WHERE: the row
// with k > 0 is refused with false and gives "t u" with true. An alias, a qualified star,
// DISTINCT, GROUP BY or parentheses around a branch are refused both ways.
TEST(LineageTree, UnionsOfWholeTables) {
  struct Case {
    const char* sql;
    bool plain;
    bool with_where;
    const char* tables;
  };
  const Case cases[] = {
      {"SELECT * FROM t UNION ALL SELECT * FROM u", true, true, "t u"},
      {"SELECT * FROM t UNION SELECT * FROM u UNION SELECT * FROM \"V\"", true, true, "t u \"V\""},
      {"SELECT * FROM t EXCEPT SELECT * FROM u", false, false, ""},
      {"SELECT * FROM t AS x UNION SELECT * FROM u", false, false, ""},
      {"SELECT t.* FROM t UNION SELECT * FROM u", false, false, ""},
      {"SELECT * FROM t WHERE k > 0 UNION SELECT * FROM u", false, true, "t u"},
      {"(SELECT * FROM t) UNION SELECT * FROM u", false, false, ""},
      {"SELECT DISTINCT * FROM t UNION SELECT * FROM u", false, false, ""},
      {"SELECT * FROM t GROUP BY a UNION SELECT * FROM u", false, false, ""},
      {"SELECT * FROM t", true, true, "t"},
  };
  for (const Case& c : cases) {
    const auto s = parse(c.sql);
    std::vector<std::string> plain, filtered;
    EXPECT_EQ(lin::star_union_tables(query_of(s).body, plain, false), c.plain) << c.sql;
    EXPECT_EQ(lin::star_union_tables(query_of(s).body, filtered, true), c.with_where) << c.sql;
    // Table names are compared just for accepted bodies, so what a refused call leaves in the
    // vector is not fixed by this test.
    if (c.with_where) {
      EXPECT_EQ(joined(filtered), c.tables) << c.sql;
    }
  }
}

// A column passes when it reaches the output unchanged, under its new name if it was renamed. A
// computed b hides the bare b after it, and a star over a CTE is resolved through the CTE's own
// columns, while a star over a base table lets any name through.
TEST(LineageTree, BodyPassesColumn) {
  struct Case {
    const char* sql;
    const char* column;
    bool passes;
  };
  const Case cases[] = {
      {"SELECT a AS b FROM t", "b", true},
      {"SELECT a + 1 AS b, b FROM t", "b", false},
      {"SELECT x.b FROM t x", "B", true},
      {"WITH cte1 AS (SELECT k FROM t) SELECT * FROM cte1", "v", false},
      {"WITH cte1 AS (SELECT k FROM t) SELECT * FROM cte1", "k", true},
      {"SELECT * FROM base_table", "anything", true},
      {"SELECT * FROM (SELECT q FROM t) d", "q", true},
      {"SELECT 1", "a", false},
  };
  for (const Case& c : cases) {
    const auto s = parse(c.sql);
    const auto& q = query_of(s);
    // Serves as the CTE list for queries without a WITH clause, where q.with is null and must not
    // be dereferenced.
    const std::vector<gsp::Cte> none;
    EXPECT_EQ(lin::body_passes_column(q.body, c.column, q.with ? q.with->ctes : none, 0), c.passes) << c.sql;
  }
}

// CTEs that each read the one before twice through a wildcard: 32 levels end the search with
// true, and the memo keeps the walk to one visit per CTE and level.
std::string star_chain(int n) {
  std::string sql = "WITH c0 AS (SELECT k FROM t)";
  // For n = 2 this adds c1 AS (SELECT * FROM c0 x JOIN c0 y ON TRUE), and the final select reads
  // c1. n must be at least 1, since the last line names c(n - 1).
  for (int i = 1; i < n; ++i)
    sql += ", c" + std::to_string(i) + " AS (SELECT * FROM c" + std::to_string(i - 1) + " x JOIN c" +
           std::to_string(i - 1) + " y ON TRUE)";
  return sql + " SELECT * FROM c" + std::to_string(n - 1);
}

// No CTE has a column called missing, so false is the real answer and the one 31 levels still
// reach; true for 33 and 60 comes from the depth limit. Because every level reads the one before
// twice, 31 levels could mean up to 2^30 reads of c0 without the memo.
TEST(LineageTree, BodyPassesColumnDepthLimit) {
  for (auto [n, passes] : {std::pair{31, false}, std::pair{33, true}, std::pair{60, true}}) {
    const auto s = parse(star_chain(n));
    const auto& q = query_of(s);
    lin::PassMemo memo;
    EXPECT_EQ(lin::body_passes_column(q.body, "missing", q.with->ctes, 0, &memo), passes) << n;
  }
}

TEST(LineageTree, DerivedTablesByAlias) {
  const auto s = parse(
      "WITH w AS (SELECT * FROM (SELECT 1 AS v) inw) "
      "SELECT * FROM (SELECT * FROM (SELECT 2) AS S) AS outer_t, (SELECT 3) , (a JOIN (SELECT 4) n ON TRUE)");
  const auto& q = query_of(s);
  // The alias is written S and sits one derived table further down, so this covers both the nested
  // search and matching without regard to case.
  const gsp::Query* nested = lin::find_derived_in_body(q.body, "s");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(gsp::to_sql(*nested), "SELECT 2");
  ASSERT_NE(lin::find_derived_in_body(q.body, "N"), nullptr);
  EXPECT_EQ(lin::find_derived_in_body(q.body, "inw"), nullptr);  // a CTE body is not the body
  // The search over the whole query also enters the CTE bodies, which the search over the body
  // alone leaves out.
  EXPECT_NE(lin::find_in_query(q, "inw"), nullptr);
  EXPECT_EQ(lin::find_in_query(q, "nope"), nullptr);
}

// Each entry ends in a space, so the expected strings do too. Entries come in the containers' own
// order, not that of the FROM clause: in the first row c stands before orders.
std::string scope_text(const lin::AliasMap& aliases, const lin::SourceLists& derived) {
  std::string out;
  for (const auto& [k, v] : aliases) out += k + "->" + v + " ";
  for (const auto& [k, v] : derived) out += k + "=[" + joined(v) + "] ";
  return out;
}

// An aliased table is listed under its alias and its own name. A derived table adds its inner
// tables by name but not their aliases, so x is absent from the third row. Unnamed derived tables
// share the key __derived__, and the last one wins, leaving [b]. Functions in FROM appear in the
// Full style alone.
TEST(LineageTree, FromScopes) {
  struct Case {
    const char* sql;
    lin::ScopeStyle style;
    const char* scope;
  };
  using S = lin::ScopeStyle;
  const Case cases[] = {
      {"SELECT 1 FROM orders o JOIN db.customers c ON TRUE", S::Tables,
       "c->db.customers db.customers->db.customers o->orders orders->orders "},
      {"SELECT 1 FROM \"Sales\".\"Orders\" AS so", S::Tables, "\"Sales\".\"Orders\"->\"Sales\".\"Orders\" so->\"Sales\".\"Orders\" "},
      {"SELECT 1 FROM (SELECT * FROM a x JOIN b ON TRUE) AS s", S::Tables,
       "a->a b->b s->__subquery__ s=[a b] "},
      {"SELECT 1 FROM (SELECT * FROM a) , (SELECT * FROM b)", S::Tables,
       "__derived__->__subquery__ __derived__=[b] "},
      {"SELECT 1 FROM (SELECT x FROM a UNION SELECT x FROM b) AS u", S::Tables, "u->__subquery__ u=[a b] "},
      {"SELECT 1 FROM t, t AS t2, UNNEST(arr) AS x", S::Tables, "t->t t2->t "},
      {"SELECT 1 FROM t, UNNEST(arr) AS x, LATERAL f(t.a) AS g, (u JOIN v ON TRUE)", S::Full,
       "g->__table_function__ t->t u->u v->v x->__table_function__ "},
  };
  for (const Case& c : cases) {
    const auto s = parse(c.sql);
    lin::SourceLists derived;
    const lin::AliasMap aliases = lin::build_body_scope(query_of(s).body, derived, c.style);
    EXPECT_EQ(scope_text(aliases, derived), c.scope) << c.sql;
  }
}

TEST(LineageTree, ProjectionItemNames) {
  const auto s = parse("SELECT total AS Total, t.c, a + b, \"Q\".*, *, x FROM t");
  const auto& items = lin::first_select(query_of(s).body)->projection;
  // The number in _col_2 is the item's zero-based position: a + b is the third item.
  const std::vector<std::optional<std::string>> plain = {"Total", "c", "_col_2", "\"Q\".*", "*", "x"};
  const std::vector<std::optional<std::string>> folded = {"TOTAL", "C", "_col_2", "\"Q\".*", "*", "X"};
  // Unlike the two lists above, an expression without an alias and a qualified star have no output
  // name here, while a bare star keeps "*".
  const std::vector<std::optional<std::string>> output = {"Total", "c", std::nullopt, std::nullopt, "*", "x"};
  // The three lists are indexed by the projection's size, so an item added to the SELECT needs an
  // entry in each of them.
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(lin::select_item_name(items[i], i, false), plain[i]) << i;
    EXPECT_EQ(lin::select_item_name(items[i], i, true), folded[i]) << i;
    EXPECT_EQ(lin::projection_output_name(items[i]), output[i]) << i;
  }
}

}  // namespace

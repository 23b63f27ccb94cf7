// Query scopes: sources, visible CTEs and the nested queries that get scopes of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/analysis/scopes.hpp"
#include "trees.hpp"

namespace vernatic {
namespace {

using namespace difftest;

// name=SQL of each source (a CTE source shows as "cte"), in the map's order.
std::vector<std::string> sources_of(const Scope& s) {
  std::vector<std::string> out;
  for (const auto& [name, source] : s.sources)
    out.push_back(name + "=" + (source.expression->is(Kind::Cte) ? "cte" : sql_of(*source.expression)) +
                  (source.is_query ? " (query)" : ""));
  return out;
}

using Lines = std::vector<std::string>;

TEST(QueryScopes, SourcesOfFromAndJoinItems) {
  const Scope s = scope::build(parsed("SELECT x.a FROM a AS x JOIN a AS y ON x.k = y.k, db.s.t"));
  EXPECT_EQ(sources_of(s), (Lines{"x=a AS x", "y=a AS y", "t=db.s.t"}));
  EXPECT_TRUE(s.subquery_scopes.empty());
  EXPECT_TRUE(s.cte_sources.empty());
}

TEST(QueryScopes, TablesOfOneNameInOtherSchemasAreEachASource) {
  // Each unaliased table is read, so none takes another's place: a star expands them all.
  const struct {
    const char* sql;
    Lines sources;
  } cases[] = {
      {"SELECT * FROM public.o, sales.o", {"o=public.o", "sales.o=sales.o"}},
      {"SELECT * FROM o, sales.o", {"o=o", "sales.o=sales.o"}},
      {"SELECT * FROM sales.o, o", {"sales.o=sales.o", "o=o"}},
      {"SELECT * FROM a.o JOIN b.o USING (k) JOIN o USING (k)", {"a.o=a.o", "b.o=b.o", "o=o"}},
      {"SELECT * FROM db.a.o, db.b.o", {"o=db.a.o", "db.b.o=db.b.o"}},
      {"SELECT * FROM sales.o AS s, o", {"s=sales.o AS s", "o=o"}},
      // One name twice, which the engine refuses, stays one source.
      {"SELECT * FROM p AS o, sales.o", {"o=sales.o"}},
      {"SELECT * FROM o, o", {"o=o"}},
      {"SELECT * FROM sales.o, sales.o", {"o=sales.o"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sources_of(scope::build(parsed(c.sql))), c.sources) << c.sql;
}

TEST(QueryScopes, SetOperationsNestLeftFirst) {
  const Scope s = scope::build(parsed("SELECT 1 UNION SELECT 2 UNION SELECT 3"));
  ASSERT_EQ(s.union_scopes.size(), 2u);
  ASSERT_EQ(s.union_scopes[0].union_scopes.size(), 2u);
  EXPECT_EQ(sql_of(*s.union_scopes[0].union_scopes[0].expression), "SELECT 1");
  EXPECT_EQ(sql_of(*s.union_scopes[0].union_scopes[1].expression), "SELECT 2");
  EXPECT_EQ(sql_of(*s.union_scopes[1].expression), "SELECT 3");
  EXPECT_TRUE(s.union_scopes[1].union_scopes.empty());
}

TEST(QueryScopes, UnaliasedDerivedTablesShareTheEmptyName) {
  const Scope s = scope::build(select()
                                   .project(star())
                                   .from(subquery(select().project(col("a")).from(table("t")).build()))
                                   .from(subquery(select().project(col("b")).from(table("u")).build()))
                                   .build());
  // The second replaces the first under "", in the first one's place; both keep their scopes.
  EXPECT_EQ(sources_of(s), (Lines{"=(SELECT b FROM u) (query)"}));
  ASSERT_EQ(s.derived_table_scopes.size(), 2u);
  EXPECT_EQ(sources_of(s.derived_table_scopes[0]), (Lines{"t=t"}));
  EXPECT_EQ(sources_of(s.derived_table_scopes[1]), (Lines{"u=u"}));
}

TEST(QueryScopes, CtesAreSourcesAndResolveByName) {
  // WITH c AS (SELECT 1 AS x) SELECT * FROM <item>
  auto with_c = [](Expression item) {
    return select().with(cte("c", select().project(alias(num("1"), "x")).build())).project(star()).from(std::move(item)).build();
  };
  // Declared but not read: still a source of its query.
  const Scope unread = scope::build(with_c(table("t")));
  EXPECT_EQ(sources_of(unread), (Lines{"c=cte (query)", "t=t"}));
  // A name differing only in case finds the CTE; a schema makes it a base table.
  const Scope upper = scope::build(with_c(table("C")));
  EXPECT_EQ(sources_of(upper), (Lines{"c=cte (query)", "C=cte (query)"}));
  const Scope qualified = scope::build(with_c(table("c", std::nullopt, "db")));
  // The base table, read with a schema, replaces the CTE under "c", in its place.
  EXPECT_EQ(sources_of(qualified), (Lines{"c=db.c"}));
  EXPECT_FALSE(qualified.sources.find("c")->is_query);
  EXPECT_EQ(sql_of(*qualified.sources.find("c")->expression), "db.c");
  ASSERT_EQ(upper.cte_scopes.size(), 1u);
  EXPECT_EQ(Scope::find_child_scope(upper, "c"), &upper.cte_scopes[0]);
}

TEST(QueryScopes, ACteSeesTheCtesBeforeIt) {
  // WITH a AS (SELECT x FROM b), b AS (SELECT x FROM a), c AS (SELECT x FROM c) SELECT x FROM c
  const Scope s = scope::build(select()
                                   .with(cte("a", select().project(col("x")).from(table("b")).build()))
                                   .with(cte("b", select().project(col("x")).from(table("a")).build()))
                                   .with(cte("c", select().project(col("x")).from(table("c")).build()))
                                   .project(col("x"))
                                   .from(table("c"))
                                   .build());
  ASSERT_EQ(s.cte_scopes.size(), 3u);
  EXPECT_EQ(sources_of(s.cte_scopes[0]), (Lines{"b=b"}));
  EXPECT_EQ(sources_of(s.cte_scopes[1]), (Lines{"a=cte (query)"}));
  // Not itself: a recursive reference is a base table.
  EXPECT_EQ(sources_of(s.cte_scopes[2]), (Lines{"c=c"}));
  EXPECT_EQ(sources_of(s), (Lines{"a=cte (query)", "b=cte (query)", "c=cte (query)"}));
  EXPECT_TRUE(s.cte_scopes[0].cte_sources.empty());
  EXPECT_TRUE(s.cte_scopes[2].cte_sources.contains("b"));
  EXPECT_FALSE(s.cte_scopes[2].cte_sources.contains("c"));
}

TEST(QueryScopes, WhereSubqueriesGetScopes) {
  auto sub = [](const char* t) { return subquery(select().project(col("z")).from(table(t)).build()); };
  Exists ex;
  ex.this_ = sub("e");
  In in;
  in.this_ = col("v");
  in.query = sub("i");
  Cast cast;
  cast.this_ = sub("cast");
  const Expression query = select()
                               .project(alias(sub("p"), "m"))
                               .project(Expression::make<Kind::Cast>(std::move(cast)))
                               .project(call("f", list(col("a"), sub("arg"))))
                               .from(table("t"))
                               .join_on(join(table("u"), bin<Kind::Eq>(col("a"), sub("on"))))
                               .where(bin<Kind::And>(Expression::make<Kind::Exists>(std::move(ex)),
                                                     Expression::make<Kind::In>(std::move(in))))
                               .group_by(sub("group"))
                               .having(bin<Kind::Gt>(sub("having"), num("1")))
                               .order_by(sub("order"))
                               .build();
  const Scope root = scope::build(query);
  // WHERE first, then the projections, then HAVING; nothing from joins, GROUP BY, ORDER BY or casts.
  std::vector<std::string> found;
  for (const Scope& c : root.subquery_scopes) found.push_back(sources_of(c).at(0));
  EXPECT_EQ(found, (Lines{"e=e", "i=i", "p=p", "arg=arg", "having=having"}));
}

// The same from parsed text: the parser's shapes of EXISTS, IN and scalar subqueries.
TEST(QueryScopes, ParsedSubqueriesGetScopes) {
  const Scope root = scope::build(parsed(
      "SELECT (SELECT z FROM p) AS m, CAST((SELECT z FROM c) AS INT) FROM t JOIN u ON a = (SELECT z FROM o) "
      "WHERE EXISTS (SELECT z FROM e) AND v IN (SELECT z FROM i) AND NOT EXISTS (SELECT z FROM n) "
      "GROUP BY (SELECT z FROM g) HAVING (SELECT z FROM h) > 1 ORDER BY (SELECT z FROM s)"));
  std::vector<std::string> found;
  for (const Scope& c : root.subquery_scopes) found.push_back(sources_of(c).at(0));
  EXPECT_EQ(found, (Lines{"e=e", "i=i", "n=n", "p=p", "h=h"}));
}

TEST(QueryScopes, CreateTableAsSelect) {
  CreateTable ct;
  ct.name.name.name = "n";
  ct.with_cte.emplace();
  ct.with_cte->ctes.push_back(cte("c", select().project(col("a")).from(table("t")).build()));
  ct.as_select = select().project(col("a")).from(table("c")).build();
  const Scope s = scope::build(Expression::make<Kind::CreateTable>(std::move(ct)));
  EXPECT_EQ(s.cte_scopes.size(), 1u);
  EXPECT_EQ(sources_of(s), (Lines{"c=cte (query)"}));
}

// A long WITH list, each CTE reading the one before: every CTE sees all earlier ones, and a
// scope copies no map of them.
TEST(QueryScopes, LongWithLists) {
  constexpr int kCtes = 20000;
  SelectBuilder q;
  q.with(cte("c0", select().project(col("x")).from(table("t")).build()));
  for (int i = 1; i < kCtes; ++i)
    q.with(cte("c" + std::to_string(i),
               select().project(col("x")).from(table("C" + std::to_string(i - 1))).build()));
  const Scope s = scope::build(q.project(col("x")).from(table("c" + std::to_string(kCtes - 1))).build());
  ASSERT_EQ(s.cte_scopes.size(), static_cast<std::size_t>(kCtes));
  const Scope& last = s.cte_scopes.back();
  EXPECT_TRUE(last.sources.find("C" + std::to_string(kCtes - 2))->is_query);
  EXPECT_TRUE(last.cte_sources.contains("c0"));
  EXPECT_FALSE(last.cte_sources.contains("c" + std::to_string(kCtes - 1)));
  EXPECT_EQ(s.sources.size(), static_cast<std::size_t>(kCtes));
}

}  // namespace
}  // namespace vernatic

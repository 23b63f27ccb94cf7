// The column lookup: lineage trees of output columns and their edges.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sql/pipeline/text_lookups.hpp"
#include "trees.hpp"

namespace vernatic {
namespace {

using namespace difftest;
using Lines = std::vector<std::string>;

// One line per edge, "target <- table|column c<class> l<leaf kind>: kind(sql) > ...", from
// the source up; then one line per error.
Lines dump(const ColumnLookupResult& r) {
  Lines out;
  for (const LineageEdge& e : r.edges) {
    std::string line = e.target_column + " <- " + e.source_table + "|" + e.source_column + " c" +
                       std::to_string(e.transform_class) + " l" + std::to_string(e.leaf_kind) + ":";
    for (std::size_t i = 0; i < e.steps.size(); ++i)
      line += std::string(i ? " > " : " ") + e.steps[i].step_kind + "(" + e.steps[i].sql + ")";
    EXPECT_EQ(e.lineage_kind, "direct");
    out.push_back(line);
  }
  for (const auto& [name, message] : r.errors) out.push_back("error " + name + ": " + message);
  return out;
}

struct LookupCase {
  const char* name;
  const char* sql;
  // The tree of `sql` built by hand, for forms the parser does not read yet.
  std::function<Expression()> tree;
  Lines expected;
  // Why the text does not give `expected` yet; strict: once it does, the case fails until
  // this is cleared.
  const char* pending = nullptr;
  bool skip_branch_conditions = false;
  // Why the hand-built tree does not give `expected` yet (a writer of the steps' SQL).
  const char* tree_pending = nullptr;
};

// Compares strictly, or, for a case that waits, expects a difference and fails once there
// is none.
void check(const Lines& got, const Lines& expected, const char* pending, const char* road) {
  if (!pending) {
    EXPECT_EQ(got, expected) << road;
  } else if (got == expected) {
    ADD_FAILURE() << road << " no longer pending (" << pending << "): clear the pending reason";
  }
}


const char* kUnion = "SELECT a FROM t UNION ALL SELECT b FROM u";

std::vector<LookupCase> cases() {
  std::vector<LookupCase> c;
  c.push_back({"one column", "SELECT a FROM t", nullptr, {"a <- t|a c0 l0: table(t.a) > passthrough(a)"}});
  c.push_back({"qualified through an alias", "SELECT x.a FROM db.s.t AS x", nullptr,
               {"a <- db.s.t|a c0 l0: table(x.a) > passthrough(x.a)"}});
  // Two sources: an unqualified column stays unresolved.
  c.push_back({"two sources", "SELECT a FROM t JOIN u ON t.id = u.id", nullptr,
               {"a <- |a c0 l3: unknown(a) > passthrough(a)"}});
  c.push_back({"two sources in FROM", "SELECT a FROM t, u", nullptr, {"a <- |a c0 l3: unknown(a) > passthrough(a)"}});
  c.push_back({"a literal has no source", "SELECT 1 AS x, a FROM t", nullptr,
               {"a <- t|a c0 l0: table(t.a) > passthrough(a)"}});
  c.push_back({"renamed", "SELECT a AS b FROM t", nullptr, {"b <- t|a c1 l0: table(t.a) > alias(a AS b)"}});
  c.push_back({"named as it is", "SELECT a AS a FROM t", nullptr, {"a <- t|a c0 l0: table(t.a) > passthrough(a AS a)"}});
  c.push_back({"combined and named", "SELECT a + b AS s FROM t", nullptr,
               {"s <- t|a c2 l0: table(t.a) > transform(a + b AS s)", "s <- t|b c2 l0: table(t.b) > transform(a + b AS s)"}});
  c.push_back({"combined without a name", "SELECT a + b FROM t", nullptr,
               {"_0 <- t|a c2 l0: table(t.a) > transform(a + b)", "_0 <- t|b c2 l0: table(t.b) > transform(a + b)"}});
  c.push_back({"one-operand forms", "SELECT NOT a, -b, (c) FROM t", nullptr,
               {"_0 <- t|a c0 l0: table(t.a) > passthrough(NOT a)", "_1 <- t|b c0 l0: table(t.b) > passthrough(-b)",
                "_2 <- t|c c0 l0: table(t.c) > passthrough((c))"}});
  c.push_back({"placeholder", "SELECT ? FROM t", nullptr, {"_0 <- | c0 l2: placeholder(?)"}});
  c.push_back({"star", "SELECT * FROM t", nullptr, {"* <- t|* c0 l1: star(*) > passthrough(*)"}});
  // The qualifier of the star is not consulted: every source of the query is expanded.
  c.push_back({"qualified star", "SELECT t.* FROM t JOIN u ON t.k = u.k", nullptr,
               {"* <- t|* c2 l1: star(*) > transform(t.*)", "* <- u|* c2 l1: star(*) > transform(t.*)"}});
  c.push_back({"repeated column", "SELECT a, a FROM t", nullptr,
               {"a <- t|a c0 l0: table(t.a) > passthrough(a)", "a <- t|a c0 l0: table(t.a) > passthrough(a)"}});
  c.push_back({"first statement only", "SELECT a, b FROM t; SELECT c FROM u", nullptr,
               {"a <- t|a c0 l0: table(t.a) > passthrough(a)", "b <- t|b c0 l0: table(t.b) > passthrough(b)"}});
  c.push_back({"no statement", "", nullptr, {"error *: No SQL statements found"}});
  c.push_back({"union", kUnion, nullptr,
               {std::string("a <- t|a c2 l0: table(t.a) > passthrough(a) > transform(") + kUnion + ")",
                std::string("a <- u|b c2 l0: table(u.b) > passthrough(b) > transform(") + kUnion + ")"}});
  // By position: the right branch has no second column and is dropped.
  c.push_back({"union of unequal branches", "SELECT a, b FROM t UNION ALL SELECT c FROM u", nullptr,
               {"a <- t|a c2 l0: table(t.a) > passthrough(a) > transform(SELECT a, b FROM t UNION ALL SELECT c FROM u)",
                "a <- u|c c2 l0: table(u.c) > passthrough(c) > transform(SELECT a, b FROM t UNION ALL SELECT c FROM u)",
                "b <- t|b c0 l0: table(t.b) > passthrough(b) > passthrough(SELECT a, b FROM t UNION ALL SELECT c FROM u)"}});
  // A projection without a name is no column of a set operation; a is found by its own position.
  c.push_back({"union with an unnamed column", "SELECT 1, a FROM t UNION ALL SELECT 2, a FROM u", nullptr,
               {"a <- t|a c2 l0: table(t.a) > passthrough(a) > transform(SELECT 1, a FROM t UNION ALL SELECT 2, a FROM u)",
                "a <- u|a c2 l0: table(u.a) > passthrough(a) > transform(SELECT 1, a FROM t UNION ALL SELECT 2, a FROM u)"}});
  c.push_back({"intersect", "SELECT a FROM t INTERSECT SELECT a FROM u", nullptr,
               {"a <- t|a c2 l0: table(t.a) > passthrough(a) > transform(SELECT a FROM t INTERSECT SELECT a FROM u)",
                "a <- u|a c2 l0: table(u.a) > passthrough(a) > transform(SELECT a FROM t INTERSECT SELECT a FROM u)"}});

  c.push_back({"cast and named", "SELECT CAST(a AS INT) AS b FROM t", nullptr,
               {"b <- t|a c2 l0: table(t.a) > transform(CAST(a AS INT) AS b)"}});
  c.push_back({"cast without a name", "SELECT CAST(a AS INT) FROM t", nullptr,
               {"_0 <- t|a c0 l0: table(t.a) > passthrough(CAST(a AS INT))"}});
  // Only a column under the alias is a rename; anything else, parentheses too, is computed.
  c.push_back({"parenthesised and named", "SELECT (a) AS p FROM t", nullptr,
               {"p <- t|a c2 l0: table(t.a) > transform((a) AS p)"}});
  // Predicates are not looked into: their columns feed no output column.
  c.push_back({"predicates", "SELECT a BETWEEN 1 AND 2 AS x, b IS NULL AS y, c IN (1) AS z, d LIKE 'x' AS w FROM t",
               nullptr, {}});
  // Nor are the queries of EXISTS and IN: they are no subqueries of the projection.
  c.push_back({"subquery tests", "SELECT EXISTS (SELECT z FROM w) AS e, a IN (SELECT z FROM w) AS i FROM t", nullptr,
               {}});
  c.push_back({"case with an operand", "SELECT CASE a WHEN 1 THEN b END AS v FROM t", nullptr,
               {"v <- t|a c2 l0: table(t.a) > transform(CASE a WHEN 1 THEN b END AS v)",
                "v <- t|b c2 l0: table(t.b) > transform(CASE a WHEN 1 THEN b END AS v)"}});
  // The subquery's node comes before the columns the expression reads itself.
  c.push_back({"scalar subquery inside an expression", "SELECT 1 + (SELECT z FROM w) + y FROM t", nullptr,
               {"_0 <- w|z c2 l0: table(w.z) > passthrough(z) > transform(1 + (SELECT z FROM w) + y)",
                "_0 <- t|y c2 l0: table(t.y) > transform(1 + (SELECT z FROM w) + y)"}});
  c.push_back({"computed and named", "SELECT UPPER(a) AS u FROM t",
               [] { return select().project(alias(upper(col("a")), "u")).from(table("t")).build(); },
               {"u <- t|a c2 l0: table(t.a) > transform(UPPER(a) AS u)"}, nullptr});
  c.push_back({"computed without a name", "SELECT UPPER(a) FROM t",
               [] { return select().project(upper(col("a"))).from(table("t")).build(); },
               {"_0 <- t|a c0 l0: table(t.a) > passthrough(UPPER(a))"}, nullptr});
  c.push_back({"computed by a generic call", "SELECT f(a) AS u FROM t",
               [] { return select().project(alias(call("f", list(col("a"))), "u")).from(table("t")).build(); },
               // The writer spells a generic call's name in capitals.
               {"u <- t|a c2 l0: table(t.a) > transform(F(a) AS u)"}, nullptr});
  // The targets come from the names of the star's children.
  c.push_back({"star over a derived table", "SELECT * FROM (SELECT a, b FROM t) AS s",
               [] {
                 return select()
                     .project(star())
                     .from(subquery(select().project(col("a")).project(col("b")).from(table("t")).build(), "s"))
                     .build();
               },
               {"a <- t|a c2 l0: table(t.a) > passthrough(a) > transform(*)",
                "b <- t|b c2 l0: table(t.b) > passthrough(b) > transform(*)"}});
  c.push_back({"through a CTE", "WITH c AS (SELECT b AS a FROM t) SELECT c.a FROM c",
               [] {
                 return select()
                     .with(cte("c", select().project(alias(col("b"), "a")).from(table("t")).build()))
                     .project(col("c", "a"))
                     .from(table("c"))
                     .build();
               },
               {"a <- t|b c1 l0: table(t.b) > alias(b AS a) > passthrough(c.a)"}});
  // A star shows the CTEs its FROM clause reads, by the name it reads them under, not every CTE.
  c.push_back({"star over one CTE of two", "WITH c AS (SELECT b FROM t), d AS (SELECT z FROM u) SELECT * FROM d",
               nullptr, {"z <- u|z c0 l0: table(u.z) > passthrough(z) > passthrough(*)"}});
  c.push_back({"star over a CTE under another name",
               "WITH c AS (SELECT b FROM t), d AS (SELECT z FROM u) SELECT * FROM d AS e", nullptr,
               {"z <- u|z c0 l0: table(u.z) > passthrough(z) > passthrough(*)"}});
  // A CTE declared but not read is still a source: two sources, so a stays unresolved.
  c.push_back({"unread CTE", "WITH c AS (SELECT b AS a FROM t) SELECT a FROM t",
               [] {
                 return select()
                     .with(cte("c", select().project(alias(col("b"), "a")).from(table("t")).build()))
                     .project(col("a"))
                     .from(table("t"))
                     .build();
               },
               {"a <- |a c0 l3: unknown(a) > passthrough(a)"}});
  c.push_back({"scalar subquery", "SELECT (SELECT z + 1 FROM w) AS m FROM t",
               [] {
                 return select()
                     .project(alias(subquery(select().project(bin<Kind::Add>(col("z"), num("1"))).from(table("w")).build()),
                                    "m"))
                     .from(table("t"))
                     .build();
               },
               {"m <- w|z c2 l0: table(w.z) > passthrough(z + 1) > transform((SELECT z + 1 FROM w) AS m)"}});
  auto case_tree = [] {
    return select()
        .project(alias(case_when(std::nullopt, col("flag"), col("x"), col("y")), "v"))
        .from(table("t"))
        .build();
  };
  const char* case_sql = "CASE WHEN flag THEN x ELSE y END AS v";
  c.push_back({"case", "SELECT CASE WHEN flag THEN x ELSE y END AS v FROM t", case_tree,
               {std::string("v <- t|flag c2 l0: table(t.flag) > transform(") + case_sql + ")",
                std::string("v <- t|x c2 l0: table(t.x) > transform(") + case_sql + ")",
                std::string("v <- t|y c2 l0: table(t.y) > transform(") + case_sql + ")"}});
  c.push_back({"case without branch conditions", "SELECT CASE WHEN flag THEN x ELSE y END AS v FROM t", case_tree,
               {std::string("v <- t|x c2 l0: table(t.x) > transform(") + case_sql + ")",
                std::string("v <- t|y c2 l0: table(t.y) > transform(") + case_sql + ")"},
               nullptr, true});
  c.push_back({"create table as select", "CREATE TABLE n AS SELECT a FROM t",
               [] {
                 CreateTable ct;
                 ct.name.name.name = "n";
                 ct.as_select = select().project(col("a")).from(table("t")).build();
                 return Expression::make<Kind::CreateTable>(std::move(ct));
               },
               {}, nullptr});
  c.push_back({"insert", "INSERT INTO t SELECT a FROM u", nullptr, {}, nullptr});
  return c;
}

TEST(ColumnLookup, EdgesOfStatements) {
  for (const LookupCase& c : cases()) {
    SCOPED_TRACE(c.name);
    if (c.tree) check(dump(column_lookup_statement(c.tree(), c.skip_branch_conditions)), c.expected, c.tree_pending, "tree");
    check(dump(column_lookup(c.sql, DialectType::Generic, c.skip_branch_conditions)), c.expected, c.pending, "text");
  }
}

TEST(ColumnLookup, ParseFailuresAreReportedForTheWholeText) {
  const auto r = column_lookup("SELECT a FROM", DialectType::Generic, std::nullopt);
  EXPECT_TRUE(r.edges.empty());
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].first, "*");
  EXPECT_EQ(r.errors[0].second.rfind("Parse error: Parse error at line 1, column ", 0), 0u) << r.errors[0].second;
  // The dialect is the one the text is read in.
  EXPECT_TRUE(column_lookup("SELECT `a` FROM t", DialectType::MySQL, false).errors.empty());
  EXPECT_EQ(dump(column_lookup("SELECT [a] FROM t", DialectType::TSQL, false)),
            (Lines{"a <- t|a c0 l0: table(t.a) > passthrough(\"a\")"}));
}

// A derived table nested 60 deep: the levels past the depth limit fail and are dropped, and
// the last level that succeeded keeps its column as a leaf of its own.
TEST(ColumnLookup, DeepNestingStopsAtTheDepthLimit) {
  Expression q = select().project(col("a")).from(table("t")).build();
  for (int i = 0; i < 60; ++i) q = select().project(col("a")).from(subquery(std::move(q), "d")).build();
  const auto r = column_lookup_statement(q, false);
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.edges.size(), 1u);
  const LineageEdge& e = r.edges[0];
  EXPECT_EQ(e.leaf_kind, 3);
  EXPECT_EQ(e.source_table, "d");
  // The output column, then the levels 1 to 50, then the leaf.
  EXPECT_EQ(e.steps.size(), 52u);
  EXPECT_EQ(e.steps.front().sql, "d.a");
}

// Each CTE reads the one before twice: the lineage tree doubles per CTE. The lookup stops at
// its budget and reports the column instead of running out of memory.
TEST(ColumnLookup, DoublingTreesEndInAnError) {
  SelectBuilder q;
  q.with(cte("c0", select().project(col("x")).from(table("t")).build()));
  for (int i = 1; i <= 40; ++i) {
    const std::string prev = "c" + std::to_string(i - 1);
    q.with(cte("c" + std::to_string(i),
               select().project(alias(bin<Kind::Add>(col(prev, "x"), col(prev, "x")), "x")).from(table(prev)).build()));
  }
  const auto r = column_lookup_statement(q.project(col("c40", "x")).project(col("c3", "x")).from(table("c40")).build(), false);
  const std::string message =
      "Parse error at line 0, column 0: Column lineage is too large (more than " +
      std::to_string(LineageBudget::kMaxNodes) + " nodes)";
  EXPECT_EQ(dump(r), (Lines{"error x: " + message, "error x: " + message}));
}

// Lineage trees of to_node, for the names, sources and failures it gives.
std::string tree_of(const LineageNode& n, int level = 0) {
  std::string out(static_cast<std::size_t>(level) * 2, ' ');
  out += n.name + ": " + sql_of(*n.expression) + " @ " + sql_of(*n.source) + "\n";
  for (const LineageNode& c : n.downstream) out += tree_of(c, level + 1);
  return out;
}

std::string lookup_text(const Expression& statement, ColumnSelector column, std::size_t depth = 0) {
  const Scope root = scope::build(statement);
  LineageBudget budget;
  auto node = lookup::to_node(column, root, {}, depth, false, budget);
  return node ? tree_of(*node) : node.error().to_string();
}

TEST(LineageNodes, NodesAndTheirSources) {
  EXPECT_EQ(lookup_text(parsed("SELECT a FROM t"), ColumnSelector::named("a")),
            "a: a @ SELECT a FROM t\n"
            "  t.a: t.a @ t\n");
  EXPECT_EQ(lookup_text(parsed("SELECT x.a FROM db.s.t AS x"), ColumnSelector::at(0)),
            "a: x.a @ SELECT x.a FROM db.s.t AS x\n"
            "  x.a: x.a @ db.s.t AS x\n");
  // Unresolved: the leaf is evaluated where its parent is.
  EXPECT_EQ(lookup_text(parsed("SELECT a FROM t JOIN u ON t.k = u.k"), ColumnSelector::at(0)),
            "a: a @ SELECT a FROM t JOIN u ON t.k = u.k\n"
            "  a: a @ SELECT a FROM t JOIN u ON t.k = u.k\n");
  // A qualifier that names no source gets a table of that name.
  EXPECT_EQ(lookup_text(parsed("SELECT q.a FROM t"), ColumnSelector::at(0)),
            "a: q.a @ SELECT q.a FROM t\n"
            "  q.a: q.a @ q\n");
  EXPECT_EQ(lookup_text(parsed("SELECT * FROM t"), ColumnSelector::at(0)),
            "*: * @ SELECT * FROM t\n"
            "  t.*: * @ t\n");
  // Of two projections with the name, the first.
  EXPECT_EQ(lookup_text(parsed("SELECT b AS a, a FROM t"), ColumnSelector::named("a")),
            "a: b AS a @ SELECT b AS a, a FROM t\n"
            "  t.b: t.b @ t\n");
  // By position a projection without a name is "?".
  EXPECT_EQ(lookup_text(parsed("SELECT 1 FROM t"), ColumnSelector::at(0)), "?: 1 @ SELECT 1 FROM t\n");
  const Expression derived =
      select().project(star()).from(subquery(select().project(col("a")).project(col("b")).from(table("t")).build(), "s")).build();
  EXPECT_EQ(lookup_text(derived, ColumnSelector::at(0)),
            "*: * @ SELECT * FROM (SELECT a, b FROM t) AS s\n"
            "  a: a @ SELECT a, b FROM t\n"
            "    t.a: t.a @ t\n"
            "  b: b @ SELECT a, b FROM t\n"
            "    t.b: t.b @ t\n");
}

TEST(LineageNodes, SetOperations) {
  EXPECT_EQ(lookup_text(parsed(kUnion), ColumnSelector::at(0)),
            std::string("_0: ") + kUnion + " @ " + kUnion + "\n" +
                "  a: a @ SELECT a FROM t\n"
                "    t.a: t.a @ t\n"
                "  b: b @ SELECT b FROM u\n"
                "    u.b: u.b @ u\n");
  // By name the left branch gives the position; branches are then read by position.
  EXPECT_EQ(lookup_text(parsed(kUnion), ColumnSelector::named("a")),
            std::string("a: ") + kUnion + " @ " + kUnion + "\n" +
                "  a: a @ SELECT a FROM t\n"
                "    t.a: t.a @ t\n"
                "  b: b @ SELECT b FROM u\n"
                "    u.b: u.b @ u\n");
  // A CTE whose body is a set operation.
  const Expression with_union = select()
                                    .with(cte("c", union_all(select().project(col("a")).from(table("t")).build(),
                                                             select().project(col("b")).from(table("u")).build())))
                                    .project(col("c", "a"))
                                    .from(table("c"))
                                    .build();
  EXPECT_EQ(lookup_text(with_union, ColumnSelector::at(0)),
            "a: c.a @ WITH c AS (SELECT a FROM t UNION ALL SELECT b FROM u) SELECT c.a FROM c\n"
            "  a: SELECT a FROM t UNION ALL SELECT b FROM u @ SELECT a FROM t UNION ALL SELECT b FROM u\n"
            "    a: a @ SELECT a FROM t\n"
            "      t.a: t.a @ t\n"
            "    b: b @ SELECT b FROM u\n"
            "      u.b: u.b @ u\n");
}

TEST(LineageNodes, Failures) {
  const std::string at = "Parse error at line 0, column 0: ";
  EXPECT_EQ(lookup_text(parsed("SELECT a FROM t"), ColumnSelector::named("zz")), at + "Cannot find column 'zz' in query");
  EXPECT_EQ(lookup_text(parsed("SELECT a FROM t"), ColumnSelector::at(1)), at + "Column index 1 out of range");
  EXPECT_EQ(lookup_text(parsed(kUnion), ColumnSelector::named("b")), at + "Cannot find column 'b' in set operation");
  EXPECT_EQ(lookup_text(union_all(table("t"), select().project(col("a")).build()), ColumnSelector::named("a")),
            at + "Expected SELECT or set operation");
  EXPECT_EQ(lookup_text(table("t"), ColumnSelector::at(0)), at + "Expected SELECT expression for column lookup");
  // Depth 50 is still served, 51 is not.
  EXPECT_EQ(lookup_text(parsed("SELECT 1"), ColumnSelector::at(0), 50), "?: 1 @ SELECT 1\n");
  EXPECT_EQ(lookup_text(parsed("SELECT 1"), ColumnSelector::at(0), 51), at + "Column lineage recursion depth exceeded");
}

std::vector<std::string> refs(const Expression& e, bool skip = false) {
  std::vector<std::string> out;
  for (const ColumnRef& r : lookup::collect_column_refs(e, skip)) out.push_back(r.table ? r.table->name + "." + r.name : r.name);
  return out;
}

TEST(LineageNodes, ColumnsAnExpressionReads) {
  const Expression flag_case = case_when(col("op"), col("flag"), col("x"), col("y"));
  EXPECT_EQ(refs(flag_case), (Lines{"op", "flag", "x", "y"}));
  EXPECT_EQ(refs(flag_case, true), (Lines{"x", "y"}));
  // The unit of a generic date call is no column, whatever its case.
  EXPECT_EQ(refs(call("datediff", list(col("day"), col("a"), col("b")))), (Lines{"a", "b"}));
  EXPECT_EQ(refs(call("Date_Trunc", list(col("month"), col("t", "d")))), (Lines{"t.d"}));
  EXPECT_EQ(refs(call("iff", list(col("c"), col("x"), col("y")))), (Lines{"c", "x", "y"}));
  EXPECT_EQ(refs(call("iff", list(col("c"), col("x"), col("y"))), true), (Lines{"x", "y"}));
  EXPECT_EQ(refs(call("decode", list(col("c"), col("x"))), true), (Lines{"x"}));
  EXPECT_EQ(refs(call("concat", list(col("a"), bin<Kind::Mul>(col("b"), col("c"))))), (Lines{"a", "b", "c"}));
  EXPECT_EQ(refs(upper(call("f", list(col("a"))))), (Lines{"a"}));
  EXPECT_EQ(refs(aggregate("SUM", list(col("a")))), (Lines{"a"}));
  VarArgFunc coalesce;
  coalesce.expressions = list(col("a"), col("b"));
  EXPECT_EQ(refs(Expression::make<Kind::Coalesce>(std::move(coalesce))), (Lines{"a", "b"}));
  // A function kind of its own that is not in the table contributes nothing.
  VarArgFunc greatest;
  greatest.expressions = list(col("a"), col("b"));
  EXPECT_TRUE(refs(Expression::make<Kind::Greatest>(std::move(greatest))).empty());
  JsonExtractFunc json;
  json.this_ = col("doc");
  json.path = col("p");
  EXPECT_EQ(refs(Expression::make<Kind::JsonExtract>(std::move(json))), (Lines{"doc", "p"}));
  // Subqueries, stars, literals and predicates are not looked into.
  EXPECT_TRUE(refs(subquery(select().project(col("a")).build())).empty());
  EXPECT_TRUE(refs(star()).empty());
  In in;
  in.this_ = col("a");
  EXPECT_TRUE(refs(Expression::make<Kind::In>(std::move(in))).empty());
  // A window function is read through its function only.
  WindowFunction w;
  w.this_ = aggregate("SUM", list(col("a")));
  w.over.partition_by = list(col("p"));
  EXPECT_EQ(refs(Expression::make<Kind::WindowFunction>(std::move(w))), (Lines{"a"}));
  // Long chains need no call stack.
  Expression chain = col("c0");
  for (int i = 1; i < 100000; ++i) chain = bin<Kind::Add>(std::move(chain), num("1"));
  EXPECT_EQ(refs(chain), (Lines{"c0"}));
}

TEST(LineageNodes, OutputNames) {
  EXPECT_EQ(lookup::output_name(alias(num("1"), "x")), std::optional<std::string>("x"));
  EXPECT_EQ(lookup::output_name(col("t", "a")), std::optional<std::string>("a"));
  EXPECT_EQ(lookup::output_name(Expression::identifier("i")), std::optional<std::string>("i"));
  EXPECT_EQ(lookup::output_name(star()), std::optional<std::string>("*"));
  EXPECT_EQ(lookup::output_name(num("1")), std::nullopt);
  EXPECT_EQ(lookup::named_selects(list(col("a"), num("1"), alias(col("b"), "c"))), (Lines{"a", "c"}));
}

}  // namespace
}  // namespace vernatic

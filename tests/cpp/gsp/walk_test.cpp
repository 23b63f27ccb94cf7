// The read-only and the mutable walk: what they reach, in which order, and how hooks steer them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"

namespace g = quorlane::gsp;

namespace {

// A parse error is recorded as a test failure and turned into an empty list. EXPECT is used
// because ASSERT works only in functions that return void.
std::vector<g::Statement> parse(const std::string& sql, g::Dialect d = g::Dialect::Generic) {
  auto r = g::parse_statements(sql, d);
  EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  return r ? std::move(r).value() : std::vector<g::Statement>{};
}

// Records every hook call as text.
struct Recorder : g::Visitor {
  // Entries start with enter, leave, table or id, and the tests pick them by that prefix, so a
  // changed prefix needs the same change in their filters.
  std::vector<std::string> events;
  int depth = 0;
  int max_depth = 0;
  g::WalkControl enter_query(const g::Query& q) override {
    events.push_back("enter " + g::to_sql(q.body));
    // The outermost query counts 1 and a subquery directly inside it 2; the peak stays after the
    // queries are left.
    max_depth = std::max(max_depth, ++depth);
    return g::WalkControl::Continue;
  }
  void leave_query(const g::Query&) override {
    --depth;
    events.push_back("leave");
  }
  g::WalkControl table_factor(const g::TableFactor& f) override {
    events.push_back("table " + g::to_sql(f));
    return g::WalkControl::Continue;
  }
  g::WalkControl expression(const g::Expr& e) override {
    // Other expressions leave no entry, but Continue still lets the walk go down to the
    // identifiers inside them.
    if (e.as<g::Identifier>()) events.push_back("id " + g::to_sql(e));
    return g::WalkControl::Continue;
  }
};

TEST(Walk, QueriesAreEnteredAndLeftEverywhere) {
  auto s = parse(
      "WITH c AS (SELECT 1) SELECT (SELECT 2), x FROM (SELECT 3) d JOIN t ON EXISTS (SELECT 4) "
      "WHERE y IN (SELECT 5) UNION (SELECT 6)");
  Recorder r;
  for (const auto& st : s) g::walk(st, r);
  // Zero means that enters and leaves balance.
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(r.max_depth, 2);
  std::vector<std::string> queries;
  for (const auto& e : r.events)
    if (e.rfind("enter", 0) == 0 || e == "leave") queries.push_back(e);
  // The outer query is entered before its WITH part, and its text lacks that part because only the
  // body is printed. The left side of the UNION has no entry of its own, while the parenthesised
  // SELECT 6 is a query in its own right.
  const std::vector<std::string> expected = {
      "enter SELECT (SELECT 2), x FROM (SELECT 3) d JOIN t ON EXISTS (SELECT 4) WHERE y IN (SELECT 5) UNION (SELECT 6)",
      "enter SELECT 1", "leave", "enter SELECT 2", "leave", "enter SELECT 3", "leave", "enter SELECT 4", "leave",
      "enter SELECT 5", "leave", "enter SELECT 6", "leave", "leave"};
  EXPECT_EQ(queries, expected);
}

TEST(Walk, ExplainedStatementsAreWalked) {
  auto s = parse("EXPLAIN ANALYZE SELECT a FROM (SELECT 1 AS a) d");
  ASSERT_EQ(s.size(), 1u);
  const auto* e = s[0].as<g::Explain>();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->analyze);
  EXPECT_FALSE(e->verbose);
  Recorder r;
  g::walk(s[0], r);
  EXPECT_EQ(r.depth, 0);
  // The explained SELECT counts 1 and its derived table 2, so EXPLAIN itself adds no level.
  EXPECT_EQ(r.max_depth, 2);
}

// The statements that run when a text does, as their kinds in the order met.
TEST(Walk, RunStatementsReachWithBodiesAndExplainAnalyze) {
  struct Case {
    std::string sql;
    std::vector<std::string> kinds;
  };
  // A statement with a WITH clause is reported as a Query first, then the data-changing statements
  // in it; a part that only reads, such as x AS (SELECT 1), adds nothing. Plain EXPLAIN gives an
  // empty list, because the DELETE does not run and the EXPLAIN is not reported either.
  const std::vector<Case> cases = {
      {"DELETE FROM t", {"Delete"}},
      {"WITH x AS (SELECT 1) DELETE FROM t", {"Query", "Delete"}},
      {"WITH d AS (DELETE FROM t RETURNING a) SELECT a FROM d", {"Query", "Delete"}},
      {"WITH d AS (UPDATE t SET a = 1 RETURNING a), e AS (DELETE FROM u RETURNING b) SELECT 1",
       {"Query", "Update", "Delete"}},
      {"WITH x AS (SELECT 1) INSERT INTO t SELECT 2", {"Query", "Insert"}},
      {"EXPLAIN ANALYZE DELETE FROM t", {"Explain", "Delete"}},
      {"EXPLAIN DELETE FROM t", {}},
      {"SELECT 1", {"Query"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> kinds;
    for (const auto& st : parse(c.sql, g::Dialect::PostgreSql))
      g::for_each_run_statement(st, [&](const g::Statement& s) {
        kinds.push_back(s.as<g::Delete>()    ? "Delete"
                        : s.as<g::Update>()  ? "Update"
                        : s.as<g::Insert>()  ? "Insert"
                        : s.as<g::Explain>() ? "Explain"
                        : s.as<g::Query>()   ? "Query"
                                             : "other");
      });
    EXPECT_EQ(kinds, c.kinds) << c.sql;
  }
}

TEST(Walk, TableFactorsIncludeJoinedAndNestedOnes) {
  auto s = parse("SELECT 1 FROM a JOIN (b CROSS JOIN c) ON TRUE, d PIVOT(sum(v) FOR k IN (1)) AS p");
  Recorder r;
  g::walk(s[0], r);
  std::vector<std::string> tables;
  for (const auto& e : r.events)
    if (e.rfind("table", 0) == 0) tables.push_back(e);
  // A wrapping factor comes before what it wraps: the parenthesised join before b and c, the PIVOT
  // before d.
  EXPECT_EQ(tables, (std::vector<std::string>{"table a", "table (b CROSS JOIN c)", "table b", "table c",
                                              "table d PIVOT(sum(v) FOR k IN (1)) AS p", "table d"}));
}

TEST(Walk, EveryExpressionOnceInSourceOrder) {
  auto s = parse(
      "SELECT CASE k WHEN a THEN b ELSE c END, f(d ORDER BY e LIMIT g) WITHIN GROUP (ORDER BY h) FILTER (WHERE i) "
      "OVER (PARTITION BY j ORDER BY l ROWS BETWEEN m PRECEDING AND CURRENT ROW), n[o], p:q, CAST(r AS INT) "
      "FROM t WHERE s BETWEEN u AND v GROUP BY w HAVING x QUALIFY y ORDER BY z",
      g::Dialect::Snowflake);
  Recorder r;
  g::walk(s[0], r);
  std::string ids;
  for (const auto& e : r.events)
    if (e.rfind("id ", 0) == 0) ids += e.substr(3);
  // The letters f, q and t are absent because they are a function name, a path key and a table
  // here, not identifier expressions. The k leads as the operand of CASE. A second visit would
  // show as a doubled letter.
  EXPECT_EQ(ids, "kabcdeghijlmnoprsuvwxyz");
}

TEST(Walk, LongChainsKeepPreOrder) {
  auto e = g::parse_expression("a + b * c - d OR e", g::Dialect::Generic);
  ASSERT_TRUE(e);
  struct Order : g::Visitor {
    std::string seen;
    g::WalkControl expression(const g::Expr& x) override {
      if (const auto* b = x.as<g::BinaryOp>()) seen += std::string("[") + std::string(g::binary_operator_text(b->op)) + "]";
      else seen += g::to_sql(x);
      return g::WalkControl::Continue;
    }
  } o;
  g::walk(*e, o);
  // The tree is ((a + (b * c)) - d) OR e, so three operators precede the first operand, and [*]
  // comes only after a.
  EXPECT_EQ(o.seen, "[OR][-][+]a[*]bcde");
}

// Chains shorter and longer than the walk keeps without a list: every operand in pre-order, and
// a stop at any operand ends the walk there.
TEST(Walk, ChainsOfAnyLengthKeepPreOrderAndStop) {
  for (const int n : {2, 8, 9, 10, 20}) {
    std::string sql = "x0", want;
    for (int i = 1; i < n; ++i) sql += " + x" + std::to_string(i);
    // The chain nests to the left, so all n - 1 operators come before the first operand; three
    // operands would give [+][+]x0x1x2.
    for (int i = 1; i < n; ++i) want += "[+]";
    for (int i = 0; i < n; ++i) want += "x" + std::to_string(i);
    auto e = g::parse_expression(sql, g::Dialect::Generic);
    ASSERT_TRUE(e) << sql;
    // Here -1 means no stop. For n = 2 the other positions are 0, 1, 0 and 1, which merely repeats
    // two checks.
    for (const int stop : {-1, 0, n / 2, n - 2, n - 1}) {
      struct Order : g::Visitor {
        std::string seen, stop_at;
        g::WalkControl expression(const g::Expr& x) override {
          if (x.as<g::BinaryOp>()) {
            seen += "[+]";
            return g::WalkControl::Continue;
          }
          seen += g::to_sql(x);
          return g::to_sql(x) == stop_at ? g::WalkControl::Stop : g::WalkControl::Continue;
        }
      } o;
      o.stop_at = stop < 0 ? "" : "x" + std::to_string(stop);
      // Cuts the full order just behind the stopping operand: n = 8 with stop 4 leaves seven [+]
      // and then x0x1x2x3x4.
      const std::string expected = stop < 0 ? want : want.substr(0, want.find(o.stop_at) + o.stop_at.size());
      // The walk returns true when it runs to the end and false when a hook stops it.
      EXPECT_EQ(g::walk(*e, o), stop < 0) << sql << " stop " << stop;
      EXPECT_EQ(o.seen, expected) << sql << " stop " << stop;
    }
  }
}

TEST(Walk, SkipAndStop) {
  auto s = parse("SELECT f(a, g(b)), c FROM t WHERE d");
  struct Skip : g::Visitor {
    std::string seen;
    g::WalkControl expression(const g::Expr& x) override {
      if (x.as<g::FunctionCall>()) return g::WalkControl::SkipChildren;
      seen += g::to_sql(x);
      return x.as<g::Identifier>() && g::to_sql(x) == "c" ? g::WalkControl::Stop : g::WalkControl::Continue;
    }
  } v;
  EXPECT_FALSE(g::walk(s[0], v));
  // Skipping the children of f hides a, g(b) and b but not the sibling c, and the stop at c keeps
  // d from being visited.
  EXPECT_EQ(v.seen, "c");
}

TEST(MutableWalk, VisitsTheChildrenOfAReplacement) {
  auto s = parse("SELECT x, y FROM t");
  struct Replace : g::MutVisitor {
    std::vector<std::string> seen;
    g::WalkControl expression(g::Expr& e) override {
      seen.push_back(g::to_sql(e));
      if (const auto* id = e.as<g::Identifier>(); id && id->ident.value == "x") {
        auto r = g::parse_expression("coalesce(x2, 0)", g::Dialect::Generic);
        // The walk goes on into the children of the new node without calling the hook for that
        // node itself. A replacement containing x would therefore be replaced again at each level
        // without end. The pointer id refers to the old node and must not be used after this
        // assignment.
        e = std::move(*r);
      }
      return g::WalkControl::Continue;
    }
  } v;
  EXPECT_TRUE(g::walk(s[0], v));
  EXPECT_EQ(v.seen, (std::vector<std::string>{"x", "x2", "0", "y"}));
  EXPECT_EQ(g::to_sql(s[0]), "SELECT coalesce(x2, 0), y FROM t");
}

TEST(MutableWalk, QueryHookRunsBeforeChildren) {
  auto s = parse("SELECT a FROM (SELECT b FROM u) d");
  struct Limit : g::MutVisitor {
    int queries = 0;
    g::WalkControl enter_query(g::Query& q) override {
      ++queries;
      // The test for an existing limit leaves a query's own LIMIT as it is.
      if (!q.limit) q.limit = g::Own<g::Expr>(*g::parse_expression("10", g::Dialect::Generic));
      return g::WalkControl::Continue;
    }
  } v;
  g::walk(s[0], v);
  EXPECT_EQ(v.queries, 2);
  EXPECT_EQ(g::to_sql(s[0]), "SELECT a FROM (SELECT b FROM u LIMIT 10) d LIMIT 10");
}

TEST(Tree, CopiesAreDeepAndEqualityIgnoresPositions) {
  auto a = parse("SELECT x FROM t");
  auto b = parse("SELECT\n   x\nFROM   t");
  EXPECT_TRUE(a == b);
  auto c = a;
  // Changes a node deep inside the copy. If the copy shared nodes with a, the change would show in
  // both, and the next two checks would fail.
  c[0].as<g::Query>()->body.as<g::Select>()->projection[0].expr.as<g::Identifier>()->ident.value = "y";
  EXPECT_FALSE(a == c);
  EXPECT_EQ(g::to_sql(a), "SELECT x FROM t");
  EXPECT_FALSE(parse("SELECT \"x\" FROM t") == a);  // quotes count
  // Whether an alias was written with AS is part of the tree, which lets the printer give back
  // either spelling.
  EXPECT_FALSE(parse("SELECT x FROM t AS u") == parse("SELECT x FROM t u"));
}

}  // namespace

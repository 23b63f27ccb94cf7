// The multi-statement tracker and the lineage diff.
#include <gtest/gtest.h>

#include "access_support.hpp"

#include <string>
#include <vector>

#include "engine/lineage/diff.hpp"
#include "engine/lineage/tracker.hpp"

namespace {

namespace lin = quorlane::lineage;
namespace trk = quorlane::lineage::tracker;
namespace sch = quorlane::schema;

using lineage_test::schema_def;

// "source>target:transform" per edge, in order.
std::vector<std::string> edges_of(const trk::QueryLineage& q) {
  std::vector<std::string> out;
  for (const auto& e : q.edges)
    out.push_back(e.source.table + "." + e.source.column + ">" + e.target.table + "." + e.target.column + ":" +
                  e.transform_type);
  return out;
}

// The texts are tracked together, so later ones can build on tables that earlier ones fill. On
// failure the test is marked failed and an empty result comes back, which is why callers check the
// number of queries before they index into them.
trk::TrackedLineage track(const std::vector<std::string>& texts, const sch::SchemaDefinition& s) {
  auto r = trk::track_lineage(texts, s);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? *r : trk::TrackedLineage{};
}

TEST(Tracker, OneStatementPerRecord) {
  // The tables nowhere and w are left out on purpose: the cases show what happens to columns whose
  // table has no known definition.
  const auto s = schema_def({{"t", "a b"}, {"u", "v"}, {"s", "a b"}});
  struct Case {
    const char* sql;
    std::vector<std::string> sources, targets, edges, outputs;
  };
  // A plain query writes to the table _output. Expressions without a name are numbered among
  // themselves from 1, so a, b + 1, 'x' gives a, col1, col2, and a + b in first place is col1 too.
  // A constant has an output but no edge. Column z goes to _unknown although nowhere is joined,
  // since no schema confirms it. Alias case counts: X.a does not find x. A CTE named t that reads
  // t means the table, not itself. In a UNION the first branch names the outputs.
  const std::vector<Case> cases = {
      {"SELECT a, b + 1, 'x' FROM t", {"t"}, {}, {"t.a>_output.a:direct", "t.b>_output.col1:transform"},
       {"a", "col1", "col2"}},
      {"SELECT a FROM nowhere", {"nowhere"}, {}, {"_unknown.a>_output.a:direct"}, {"a"}},
      {"SELECT x.a FROM t AS x", {"t"}, {}, {"t.a>_output.a:direct"}, {"a"}},
      {"SELECT X.a FROM t AS x", {"t"}, {}, {"X.a>_output.a:direct"}, {"a"}},
      {"SELECT Sum(a) AS s, my_sum(b) AS m FROM t", {"t"}, {}, {"t.a>_output.s:aggregate", "t.b>_output.m:transform"},
       {"s", "m"}},
      // An unqualified column comes from the one relation that has it.
      {"SELECT a FROM t JOIN u ON t.a = u.v", {"t", "u"}, {}, {"t.a>_output.a:direct"}, {"a"}},
      {"SELECT a, v, z FROM t JOIN u ON t.a = u.v JOIN nowhere ON 1 = 1", {"t", "u", "nowhere"}, {},
       {"t.a>_output.a:direct", "u.v>_output.v:direct", "_unknown.z>_output.z:direct"}, {"a", "v", "z"}},
      {"WITH c AS (SELECT a AS x FROM t) SELECT x, v FROM c JOIN u ON c.x = u.v", {"u", "t"}, {},
       {"t.a>_output.x:direct", "u.v>_output.v:direct"}, {"x", "v"}},
      {"WITH c AS (SELECT sum(a) AS s FROM t) SELECT s FROM c", {"t"}, {}, {"t.a>_output.s:aggregate"}, {"s"}},
      {"WITH t AS (SELECT * FROM t) SELECT * FROM t", {"t"}, {}, {"t.a>_output.a:direct", "t.b>_output.b:direct"},
       {"a", "b"}},
      {"SELECT (SELECT max(v) FROM u) AS m FROM t", {"t", "u"}, {}, {"u.v>_output.m:transform"}, {"m"}},
      {"SELECT a FROM t UNION SELECT v FROM u", {"t", "u"}, {}, {"t.a>_output.a:direct", "u.v>_output.a:direct"},
       {"a"}},
      {"SELECT * FROM t", {"t"}, {}, {"t.a>_output.a:direct", "t.b>_output.b:direct"}, {"a", "b"}},
      {"SELECT * FROM nowhere", {"nowhere"}, {}, {}, {"*"}},
      {"SELECT q.* FROM nowhere AS q", {"nowhere"}, {}, {}, {"q.*"}},
      {"SELECT d.y FROM (SELECT b AS y FROM t) AS d", {"t"}, {}, {"t.b>_output.y:direct"}, {"y"}},
      // Each listed column takes the output in its position, however many sources it has.
      {"INSERT INTO w (x, y) SELECT a + b, a FROM s", {"s"}, {"w"},
       {"s.a>w.x:transform", "s.b>w.x:transform", "s.a>w.y:direct"}, {"col1", "a"}},
      {"INSERT INTO db.sch.w VALUES (1)", {}, {"w"}, {}, {}},
      {"CREATE TABLE n (id INT)", {}, {"n"}, {}, {}},
      {"CREATE TABLE n AS SELECT a FROM t", {"t"}, {"n"}, {"t.a>n.a:direct"}, {"a"}},
      {"DROP TABLE t", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto r = track({c.sql}, s);
    ASSERT_EQ(r.queries.size(), 1u) << c.sql;
    const auto& q = r.queries[0];
    EXPECT_EQ(q.source_tables, c.sources) << c.sql;
    EXPECT_EQ(q.target_tables, c.targets) << c.sql;
    EXPECT_EQ(edges_of(q), c.edges) << c.sql;
    EXPECT_EQ(q.output_columns, c.outputs) << c.sql;
  }
  // Records follow statements, not texts: one text with two statements gives two.
  EXPECT_EQ(track({"SELECT 1; SELECT 2"}, s).queries.size(), 2u);
}

TEST(Tracker, CteChainsReadingTheirPredecessorTwiceStayCheap) {
  // Without sharing the columns of each CTE, every link would double the work (2^40 here).
  std::string sql = "WITH c0 AS (SELECT a FROM t)";
  for (int i = 1; i <= 40; ++i) {
    const std::string p = "c" + std::to_string(i - 1);
    sql += ", c" + std::to_string(i) + " AS (SELECT x.a FROM " + p + " AS x JOIN " + p + " AS y ON x.a = y.a)";
  }
  sql += " SELECT a FROM c40";
  auto r = track({sql}, schema_def({{"t", "a"}}));
  ASSERT_EQ(r.queries.size(), 1u);
  // However often the chain reads its predecessor, the column arrives as one direct edge from the
  // base table, and no CTE name appears among the sources.
  EXPECT_EQ(edges_of(r.queries[0]), std::vector<std::string>{"t.a>_output.a:direct"});
  EXPECT_EQ(r.queries[0].source_tables, std::vector<std::string>{"t"});
}

// The work of a chain of CTEs grows with the chain: twice the CTEs, about twice the steps. Each
// CTE is read once, where it is defined, and a name is looked up through the WITH clauses
// around it, never by copying them level by level.
TEST(Tracker, CteChainWorkIsLinear) {
  // Each link passes a on unchanged and adds 1 to b. Over the whole chain a must therefore stay
  // direct while b becomes a transform, even though the final SELECT just names it. The flag adds
  // a join that reads the predecessor a second time.
  auto chain = [](int n, bool twice) {
    std::string sql = "WITH c0 AS (SELECT a, b FROM t)";
    for (int i = 1; i < n; ++i) {
      const std::string p = "c" + std::to_string(i - 1);
      sql += ", c" + std::to_string(i) + " AS (SELECT x.a, x.b + 1 AS b FROM " + p + " AS x" +
             (twice ? " JOIN " + p + " AS y ON x.a = y.a" : "") + ")";
    }
    return sql + " SELECT a, b FROM c" + std::to_string(n - 1);
  };
  const auto s = schema_def({{"t", "a b"}});
  for (bool twice : {false, true}) {
    auto units = [&](int n) {
      const std::string sql = chain(n, twice);
      // work_units() is a running total, so the cost of one call is the difference around it.
      // Counting steps instead of time keeps the result independent of the machine.
      const std::uint64_t before = trk::work_units();
      auto r = track({sql}, s);
      EXPECT_EQ(edges_of(r.queries.at(0)), (std::vector<std::string>{"t.a>_output.a:direct", "t.b>_output.b:transform"}));
      EXPECT_EQ(r.queries.at(0).source_tables, std::vector<std::string>{"t"});
      return trk::work_units() - before;
    };
    const std::uint64_t n = units(400), n2 = units(800);
    // The bound is two and a half times, between linear and quadratic growth. If 400 CTEs took
    // 1000 steps, 800 may take up to 2500: linear work needs about 2000 and passes, quadratic work
    // needs about 4000 and fails.
    EXPECT_LE(n2, n * 5 / 2) << (twice ? "reading twice: " : "") << n << " then " << n2;
  }
}

TEST(Tracker, ParseFailureNamesTheText) {
  // Texts are counted from 1, so the second is query 2. One text that does not parse fails the
  // whole call, and the valid ones around it give no partial result.
  auto r = trk::track_lineage({"SELECT 1", "SELEC x FRM", "SELECT 2"}, {});
  ASSERT_FALSE(r);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the parser's own message open.
  EXPECT_EQ(r.error().rfind("Failed to parse query 2: ", 0), 0u) << r.error();
}

TEST(Tracker, DependencyOrderAndImpactClosure) {
  const auto s = schema_def({{"t1", "c"}, {"t2", "c"}, {"a", "x"}, {"b", "x"}});
  auto chain = track({"INSERT INTO t2 SELECT c FROM t1", "SELECT c FROM t2"}, s);
  // A table comes before the tables filled from it, so t1 stands ahead of t2.
  EXPECT_EQ(chain.dependency_order, (std::vector<std::string>{"t1", "t2"}));
  ASSERT_EQ(chain.impact_map.size(), 2u);
  EXPECT_EQ(chain.impact_map[0].source, (trk::ColumnRef{"t1", "c"}));
  // The closure crosses statements: t1.c reaches _output.c only by way of t2.c, which the second
  // text reads.
  EXPECT_EQ(chain.impact_map[0].affected, (std::vector<trk::ColumnRef>{{"_output", "c"}, {"t2", "c"}}));
  // A cycle lists each table once and a source on it among its own affected columns.
  auto cycle = track({"INSERT INTO b SELECT * FROM a", "INSERT INTO a SELECT * FROM b"}, s);
  // On a cycle neither table can rightly come first, so the size is checked and not the order.
  EXPECT_EQ(cycle.dependency_order.size(), 2u);
  ASSERT_FALSE(cycle.impact_map.empty());
  // Starting at a.x the walk reaches b.x and then a.x again. It has to remember the columns it has
  // seen, or it would go round for ever.
  EXPECT_EQ(cycle.impact_map[0].affected, (std::vector<trk::ColumnRef>{{"a", "x"}, {"b", "x"}}));
  // A long chain neither overflows nor loses a table.
  std::vector<std::string> texts;
  // 3000 statements link 3001 tables, t0 to t3000, in one line. A walk that recursed once per
  // table would go 3000 calls deep.
  for (int i = 0; i < 3000; ++i)
    texts.push_back("INSERT INTO t" + std::to_string(i + 1) + " SELECT c FROM t" + std::to_string(i));
  auto longer = track(texts, {});
  ASSERT_EQ(longer.dependency_order.size(), 3001u);
  // No statement fills t0, so it is the one table that can open the order. The schema is empty
  // here, which shows that table order does not depend on known columns.
  EXPECT_EQ(longer.dependency_order.front(), "t0");
}

// Takes pairs of target and source, the reverse of the order in a lineage edge. Each pair goes
// into both the column map and the edge list, so the two views of the result agree. A target given
// twice collects both sources.
lin::ColumnLineageResult result_of(const std::vector<std::pair<std::string, std::string>>& direct) {
  lin::ColumnLineageResult r;
  for (const auto& [target, source] : direct) {
    r.column_dict[target].push_back(source);
    r.column_lineage.push_back({source, target, lin::LineageType::Direct, lin::LensType::Original, {}});
  }
  return r;
}

TEST(Diff, ComparesDirectSourcesPerOutput) {
  // A stand-in builder: each text names its lineage; "fail" fails.
  int calls = 0;
  // The tests run from top to bottom. "SELECT a AS y" stops at the first match and has y alone,
  // "SELECT b AS x" gives x from t.b, and other texts give x from t.a. The last two also carry z
  // from t.c, which serves as the column that does not change.
  lin::LineageBuild build = [&](std::string_view sql) -> quorlane::base::Expected<lin::ColumnLineageResult, std::string> {
    ++calls;
    if (sql == "fail") return quorlane::base::unexpected(std::string("cannot read"));
    if (sql.find("AS y") != std::string_view::npos) return result_of({{"y", "t.a"}});
    if (sql.find("SELECT b") != std::string_view::npos) return result_of({{"x", "t.b"}, {"z", "t.c"}});
    return result_of({{"x", "t.a"}, {"z", "t.c"}});
  };
  auto same = lin::diff_lineage("  SELECT a AS x\n", "SELECT a AS x", lin::LineageDepth::Basic, build);
  ASSERT_TRUE(same);
  // The texts differ only in the blanks around them, so they count as equal and one build serves
  // both sides.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(same->added_columns.empty() && same->removed_columns.empty() && same->modified_columns.empty());
  EXPECT_EQ(same->after.depth, lin::LineageDepth::Basic);

  auto renamed = lin::diff_lineage("SELECT a AS x", "SELECT a AS y", lin::LineageDepth::Full, build);
  ASSERT_TRUE(renamed);
  // Outputs are matched by name, so a rename shows as one column added and another removed, not as
  // a modified one. z is removed as well, because the new text does not produce it.
  EXPECT_EQ(renamed->added_columns, std::vector<std::string>{"y"});
  EXPECT_EQ(renamed->removed_columns, (std::vector<std::string>{"x", "z"}));
  ASSERT_EQ(renamed->affected_downstream.size(), 1u);
  EXPECT_EQ(renamed->affected_downstream[0].target, "y");

  auto changed = lin::diff_lineage("SELECT a AS x", "SELECT b AS x", lin::LineageDepth::Full, build);
  ASSERT_TRUE(changed);
  // x now comes from t.b instead of t.a. z has t.c on both sides and must not be listed.
  EXPECT_EQ(changed->modified_columns, std::vector<std::string>{"x"});
  EXPECT_TRUE(changed->added_columns.empty());

  calls = 0;
  auto failed = lin::diff_lineage("fail", "SELECT a AS x", lin::LineageDepth::Full, build);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot read");
  // The first text fails, so the second is not built, and the builder's message arrives unchanged.
  EXPECT_EQ(calls, 1);
}

}  // namespace

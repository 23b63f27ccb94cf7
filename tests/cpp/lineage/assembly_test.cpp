// The result: edges per source with their lens data, direct and indirect, the tables read,
// the engine's messages, and the failures of the call itself.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/common/json_writer.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;
using D = quorlane::SqlDialect;

// What written_records hands out. The analysis callback receives only a text and a dialect, so a
// test passes its records through this global: assign first, then call run. The value stays until
// the next assignment, so each test that uses the callback has to set its own.
quorlane::ColumnRecords g_records;
// Ignores both arguments, which is why the tests using it can pass SELECT 1 and still get edges
// for t. It returns a copy, so the caller cannot alter the global.
quorlane::ColumnRecords written_records(std::string_view, SqlDialect) { return g_records; }
// Never returns; FailuresOfTheCall uses it to see what becomes of an exception inside the
// analysis.
quorlane::ColumnRecords failing_analysis(std::string_view, SqlDialect) { throw std::runtime_error("boom"); }

// One line per edge: target, source, lineage type, lens type and number of steps. The lines follow
// the order of the result, so comparing this text checks the order of the edges as well, and
// repeats stay visible.
std::string edges_text(const lin::ColumnLineageResult& r) {
  std::string out;
  for (const auto& e : r.column_lineage) {
    out += e.target + " <- " + plain(e.source) + " " + std::string(lin::lineage_type_name(e.lineage_type)) + " " +
           std::string(lin::lens_type_name(e.lens_type)) + " " + std::to_string(e.lens_code.size()) + "\n";
  }
  return out;
}

TEST(LineageAssembly, EdgesWithoutIndirectLineage) {
  // UPPER(a) has no alias and is the third output, so it is named _col_2, counting from zero.
  // CONCAT reads two columns and gives one edge for each.
  const auto r = run("SELECT a, b + 1 AS c, UPPER(a), CONCAT(a, b) AS d FROM t", tables({{"t", "a b"}}));
  EXPECT_EQ(edges_text(r),
            "a <- t.a direct Original 2\n"
            "c <- t.b direct Transformation 2\n"
            "_col_2 <- t.a direct Original 2\n"
            "d <- t.a direct Transformation 2\n"
            "d <- t.b direct Transformation 2\n");
  // Without a table source for the column the engine gives no lens.
  const auto two = run("SELECT a FROM t, u", tables({{"t", "a"}, {"u", "x"}}));
  // The source is still found: of the two tables only t has a column a.
  EXPECT_EQ(edges_text(two), "a <- t.a direct Not sure 0\n");
  EXPECT_EQ(r.tier, "full");
  EXPECT_EQ(r.depth, lin::LineageDepth::Full);
  EXPECT_TRUE(r.errors.empty());
}

TEST(LineageAssembly, LensDataOfTheLastRecordForAPair) {
  // The first two records share table, column and output, so they make one edge, and it carries
  // the two steps of the second. If the first record won, the edge would show a single step.
  quorlane::ColumnRecord first{"t", "a", "x", "direct", {{"t.a", "table"}}, 0, 0};
  quorlane::ColumnRecord second{"t", "a", "x", "direct", {{"t.a", "table"}, {"a AS x", "alias"}}, 1, 0};
  quorlane::ColumnRecord star{"t", "b", "x", "direct", {{"*", "star"}}, 0, 1};  // never in the lens map
  g_records = {{first, second, star}, {}};
  const auto r = run("SELECT 1", nlohmann::json::object(), D::Generic, {.analysis = &written_records});
  EXPECT_EQ(edges_text(r), "x <- t.a direct Alias 2\nx <- t.b direct Not sure 0\n");
}

// Here an indirect source points at the query's output: b, read only by WHERE, gives a <- t.b. The
// edges of the access analysis differ, as there an indirect read points at its own column name.
TEST(LineageAssembly, IndirectEdges) {
  const auto r = run("SELECT a FROM t WHERE b > 0", tables({{"t", "a b"}}), D::Generic, {.include_indirect = true});
  EXPECT_EQ(edges_text(r), "a <- t.a direct Original 2\na <- t.b indirect Non select 0\n");
  // A source both direct and indirect gives two edges.
  const auto both = run("SELECT a FROM t WHERE a > 0", tables({{"t", "a"}}), D::Generic, {.include_indirect = true});
  EXPECT_EQ(edges_text(both), "a <- t.a direct Original 2\na <- t.a indirect Non select 0\n");
}

TEST(LineageAssembly, SourceTablesAndEmptyOutputs) {
  // Four records, two tables in the result: nowhere is not in the schema and is left out, and T is
  // the same table as t.
  g_records = {{{"db.s.t", "a", "x", "direct", {}, 0, 1}, {"t", "b", "y", "direct", {}, 0, 1},
                {"nowhere", "c", "z", "direct", {}, 0, 1}, {"T", "d", "w", "direct", {}, 0, 1}},
               {}};
  const auto r = run("SELECT 1", tables({{"t", "a b d"}, {"db.s.t", "a"}}), D::Generic,
                     {.analysis = &written_records});
  // Each table as the schema names it, whichever spelling its sources have.
  EXPECT_EQ(r.source_tables, (std::vector<std::string>{"db.s.t", "t"}));
  const auto empty = run("SELECT * REPLACE (1 AS k) FROM t", tables({{"t", "a k"}}), D::DuckDb);
  // Must stop the test on failure, since at() on a missing key throws. The constant 1 has no
  // source, so k is expected in the dictionary with an empty set and in no edge.
  ASSERT_TRUE(empty.column_dict.count("k"));
  EXPECT_TRUE(empty.column_dict.at("k").empty());
  for (const auto& e : empty.column_lineage) EXPECT_NE(e.target, "k");
}

TEST(LineageAssembly, TheEnginesMessagesAreTheErrors) {
  const auto r = run("SELECT a FROM", nlohmann::json::object());
  ASSERT_EQ(r.errors.size(), 1u);
  // rfind with position 0 tests only the start of the message, so the parser's own wording after
  // the prefix is free to change.
  EXPECT_EQ(r.errors[0].rfind("Parse error: ", 0), 0u) << r.errors[0];
  // A text the general parser reads twice over (its dialect, then BigQuery's) still has a tree.
  const auto backticks = run("SELECT `a` FROM `p.d.t`", tables({{"t", "a"}}), D::Postgres);
  EXPECT_EQ(show(plain_dict(backticks)), "a: [t.a]\n");
}

// The last query of a script is the one reported: of two SELECTs the second, but a trailing UPDATE
// does not displace the SELECT before it. INSERT names its output after the target column, k
// rather than c, and MERGE yields the columns of its source table.
TEST(LineageAssembly, TheEngineReadsTheMainQuery) {
  const auto schema = tables({{"t", "a"}, {"u", "b"}, {"s", "c"}});
  struct Case {
    const char* sql;
    const char* dict;
  };
  const Case cases[] = {
      {"SELECT a FROM t; SELECT b FROM u", "b: [u.b]\n"},
      {"SELECT a FROM t; UPDATE u SET b = 1", "a: [t.a]\n"},
      {"CREATE TABLE x AS SELECT c FROM s", "c: [s.c]\n"},
      {"INSERT INTO x (k) SELECT c FROM s", "k: [s.c]\n"},
      {"MERGE INTO t USING s ON t.a = s.c WHEN MATCHED THEN DELETE", "c: [s.c]\n"},
  };
  for (const Case& c : cases) {
    const auto r = run(c.sql, schema);
    EXPECT_EQ(show(plain_dict(r)), c.dict) << c.sql;
    EXPECT_TRUE(r.errors.empty()) << c.sql;
  }
  // The engine's steps come with its records: the printed query's own.
  const auto r = run("CREATE TABLE x (k INT); SELECT c FROM s", schema);
  ASSERT_EQ(r.column_lineage.size(), 1u);
  EXPECT_EQ(r.column_lineage[0].lens_type, lin::LensType::Original);
}

TEST(LineageAssembly, FailuresOfTheCall) {
  // Calls column_lineage directly to look at the error it returns. The exception does not leave
  // the call, and its text, boom, is not passed on: the caller gets a fixed message.
  auto panicked = lin::column_lineage("SELECT 1", nlohmann::json::object(), D::Generic,
                                      {.analysis = &failing_analysis});
  ASSERT_FALSE(panicked.has_value());
  EXPECT_EQ(panicked.error(), "lineage thread panicked");
  // The next call is not affected.
  EXPECT_TRUE(lin::column_lineage("SELECT a FROM t", nlohmann::json::object(), D::Generic,
                                  {.analysis = &quorlane::sqlbridge::column_records})
                  .has_value());
}

TEST(LineageAssembly, RecordForm) {
  const auto r = run("SELECT a FROM t", tables({{"t", "a"}}));
  const nlohmann::json j = quorlane::record::to_json(r);
  // Comparing the whole dump is stable because nlohmann::json keeps object keys sorted. Unset
  // defaults are written as null, not dropped, so a reader of the record can count on the keys
  // being there.
  EXPECT_EQ(j.dump(),
            R"({"column_dict":{"a":["\"t\".\"a\""]},"column_lineage":[{"lens_code":[{"expression":"t.a","step_type":"table"},)"
            R"({"expression":"a","step_type":"passthrough"}],"lens_type":"Original","lineage_type":"direct","source":)"
            R"("\"t\".\"a\"","target":"a"}],"default_database":null,"default_schema":null,"depth":"full","errors":[],)"
            R"("source_tables":["t"],"tier":"full"})");
}

TEST(LineageAssembly, DiffColumnSets) {
  lin::ColumnLineageResult r;
  // The repeated t.x collapses in the set, and t.z is left out because its edge is indirect.
  r.column_lineage = {{"t.x", "a", lin::LineageType::Direct, lin::LensType::NotSure, {}},
                      {"t.y", "a", lin::LineageType::Direct, lin::LensType::NotSure, {}},
                      {"t.x", "a", lin::LineageType::Direct, lin::LensType::NotSure, {}},
                      {"t.z", "a", lin::LineageType::Indirect, lin::LensType::NonSelect, {}}};
  EXPECT_EQ(lin::diff_column_sets(r), (std::map<std::string, lin::SourceSet>{{"a", {"t.x", "t.y"}}}));
  lin::ColumnLineageResult indirect_only;
  // With no direct edge to go by, the sets come from column_dict: a gives t.x, not the t.z of the
  // indirect edge.
  indirect_only.column_lineage = {{"t.z", "a", lin::LineageType::Indirect, lin::LensType::NonSelect, {}}};
  indirect_only.column_dict = {{"a", {"t.x"}}};
  EXPECT_EQ(lin::diff_column_sets(indirect_only), (std::map<std::string, lin::SourceSet>{{"a", {"t.x"}}}));
  EXPECT_TRUE(lin::diff_column_sets(lin::ColumnLineageResult{}).empty());
  EXPECT_EQ(lin::diff_lineage_edges(indirect_only), (std::set<std::string>{"a"}));
}

TEST(LineageAssembly, SchemaMapOfADefinition) {
  quorlane::schema::SchemaDefinition s;
  s.tables["orders"].columns = {{"id", "INT"}, {"amount", "DECIMAL(10,2)"}};
  // Columns are written as an array, which keeps their order, and a type such as DECIMAL(10,2)
  // goes through as written.
  EXPECT_EQ(lin::lineage_schema_map(&s).dump(),
            R"j({"orders":{"columns":[{"name":"id","type":"INT"},{"name":"amount","type":"DECIMAL(10,2)"}]}})j");
  // No schema gives an empty object, not a JSON null.
  EXPECT_EQ(lin::lineage_schema_map(nullptr).dump(), "{}");
}

}  // namespace

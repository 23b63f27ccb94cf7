// The scopes lineage reads off the levels of one walk of the reading agree with those it builds
// from each SELECT's tree, on every SELECT of the lineage corpus (the hand-checked fixtures and
// the queries of the lineage tests), in every parser dialect that reads the text, in both styles.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/front/scopes.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/schema/model.hpp"
#include "support.hpp"
#include "../../support/case_runner.hpp"

namespace {

using namespace lineage_test;
namespace front = quorlane::front;

struct Selects final : gsp::Visitor {
  std::vector<const gsp::Select*> all;
  void enter_select(const gsp::Select& s) override { all.push_back(&s); }
};

std::string show(const lin::AliasMap& m) {
  std::string out;
  for (const auto& [k, v] : m) out += k + "=" + v + " ";
  return out;
}

std::string show(const lin::SourceLists& m) {
  std::string out;
  for (const auto& [k, v] : m) {
    out += k + "=[";
    for (const auto& t : v) out += t + ",";
    out += "] ";
  }
  return out;
}

// Every SELECT of the text as read by `d`; how many were compared (none when it does not parse).
std::size_t compare_text(const std::string& sql, gsp::Dialect d, quorlane::SqlDialect schema_dialect) {
  auto parsed = gsp::parse_statements(sql, d, {.recursion_limit = 1000});
  if (!parsed) return 0;
  quorlane::schema::SchemaDefinition schema;
  schema.dialect = schema_dialect;
  const front::Scopes scopes(*parsed, schema, front::ScopeStyle::Full);
  Selects selects;
  for (const auto& s : *parsed) gsp::walk(s, selects);
  for (const gsp::Select* s : selects.all) {
    const front::Frame* frame = scopes.frame(*s);
    EXPECT_NE(frame, nullptr) << sql;
    if (!frame) continue;
    for (const lin::ScopeStyle style : {lin::ScopeStyle::Tables, lin::ScopeStyle::Full}) {
      lin::AliasMap tree_aliases, frame_aliases;
      lin::SourceLists tree_derived, frame_derived;
      lin::register_select_scope(*s, tree_aliases, tree_derived, style);
      lin::register_frame_scope(scopes, *frame, frame_aliases, frame_derived, style);
      const char* name = style == lin::ScopeStyle::Full ? "full" : "tables";
      EXPECT_EQ(show(frame_aliases), show(tree_aliases)) << name << " (" << static_cast<int>(d) << "): " << sql;
      EXPECT_EQ(show(frame_derived), show(tree_derived)) << name << " (" << static_cast<int>(d) << "): " << sql;
    }
  }
  return selects.all.size();
}

// In each parser dialect; how many SELECTs were compared.
std::size_t compare_everywhere(const std::string& sql) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i) {
    const auto sd = static_cast<quorlane::SqlDialect>(i);
    n += compare_text(sql, gsp::dialect_for_queries(sd), sd);
  }
  return n;
}

TEST(LineageFrameScopes, AgreeWithTheTreeOnTheTestQueries) {
  std::istringstream lines(read_file(std::string(QL_TEST_DATA_DIR) + "/fixtures/scope_corpus.sql"));
  std::size_t queries = 0, compared = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.rfind("--", 0) == 0) continue;
    ++queries;
    compared += compare_everywhere(line);
  }
  EXPECT_GE(queries, 400u);
  EXPECT_GE(compared, queries);
}

TEST(LineageFrameScopes, AgreeWithTheTreeOnTheFixtures) {
  const std::string dir = QL_TEST_DATA_DIR;
  std::size_t compared = 0;
  for (int i = 1; i <= 22; ++i) {
    const std::string id = (i < 10 ? "q0" : "q") + std::to_string(i);
    compared += compare_everywhere(read_file(dir + "/../../../bench/corpus/tpch/" + id + ".sql"));
  }
  // The everyday cases: the SQL after the schema line of each input.
  static const cases::Ops ops = [&] {
    std::vector<cases::Op> rows;
    for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i)
      rows.push_back({std::string(quorlane::sql_dialect_name(static_cast<quorlane::SqlDialect>(i))), 0, 2,
                      "the default database and schema", {}, [](const cases::Case&) {}});
    return cases::Ops(std::move(rows));
  }();
  const auto file = cases::read(dir + "/fixtures/feature_lineage.cases", ops.line_check());
  ASSERT_TRUE(file) << file.error();
  for (const cases::Case& c : file->cases) {
    const std::size_t nl = c.input.find('\n');
    if (nl != std::string::npos) compared += compare_everywhere(c.input.substr(nl + 1));
  }
  EXPECT_GE(compared, 100u);
}

// The shapes where the two ways of reading differ most: parenthesised joins with and without an
// alias, derived tables lifting their tables, functions with and without an alias.
TEST(LineageFrameScopes, AgreeOnTheRelationShapes) {
  for (const char* sql : {
           "SELECT * FROM a, (b JOIN c ON b.x = c.x), d",
           "SELECT * FROM a JOIN ((b JOIN c ON b.x = c.x) JOIN d ON d.y = b.y) ON a.x = b.x",
           "SELECT * FROM (b JOIN c ON b.x = c.x) AS j",
           "SELECT * FROM (b JOIN (c JOIN d ON c.x = d.x) AS k ON b.x = k.x) AS j",
           "SELECT * FROM (SELECT * FROM t JOIN u ON t.a = u.a) s, (SELECT 1) AS v, (SELECT * FROM w)",
           "SELECT * FROM (SELECT * FROM (SELECT * FROM t x) y JOIN u ON TRUE) z",
           "SELECT * FROM generate_series(1, 2) AS g(n), unnest(ARRAY[1]) AS e, f(1), t",
           "SELECT (SELECT max(b) FROM u WHERE u.a = t.a) FROM t WHERE EXISTS (SELECT 1 FROM w)",
           "WITH c AS (SELECT a FROM t) SELECT * FROM c JOIN (SELECT * FROM c) d ON TRUE",
           "SELECT * FROM t, LATERAL (SELECT * FROM u WHERE u.a = t.a) l",
       })
    EXPECT_GT(compare_everywhere(sql), 0u) << sql;
}

}  // namespace

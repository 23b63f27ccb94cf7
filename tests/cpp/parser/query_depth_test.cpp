// Deep and long queries: every way a query nests ends in the engine's nesting error, long chains
// parse, and the whole transpile and format road survives both.
#include <functional>
#include <string>

#include "engine/sqlbridge/workers.hpp"
#include "query_test_util.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using namespace query_test;

constexpr std::size_t kWorkerStack = std::size_t{32} << 20;
constexpr const char* kTooDeep = "Maximum expression nesting depth (1004) exceeded";

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The parse of the text on a worker, as its error text or "ok".
std::string outcome(const std::string& sql, std::optional<DialectType> d = std::nullopt) {
  auto r = run_on_worker(kWorkerStack, [&] { return parse_in(sql, d); }, "query-depth-test");
  if (!r) return "worker failed";
  if (!r.value()) return r.value().error().to_string();
  return "ok";
}

TEST(QueryDepth, EveryNestingEndsInTheEngineError) {
  const std::size_t n = 100000;
  struct Case {
    const char* what;
    std::string sql;
    std::optional<DialectType> dialect;
  };
  const std::vector<Case> cases = {
      {"derived tables", "SELECT * FROM " + repeat("(SELECT * FROM ", n) + "t" + repeat(")", n), std::nullopt},
      {"nested joins", "SELECT * FROM " + repeat("(a JOIN ", n) + "b" + repeat(" ON x)", n), std::nullopt},
      {"parenthesised factors", "SELECT * FROM " + repeat("(", n) + "t" + repeat(")", n), std::nullopt},
      {"lateral subqueries", "SELECT * FROM " + repeat("LATERAL (SELECT * FROM ", n) + "t" + repeat(")", n), std::nullopt},
      {"CTE bodies", repeat("WITH a AS (", n) + "SELECT 1" + repeat(") SELECT 1", n), std::nullopt},
      {"set operands", "SELECT 1 UNION " + repeat("(", n) + "SELECT 2" + repeat(")", n), std::nullopt},
      {"grouping sets", "SELECT a FROM t GROUP BY " + repeat("GROUPING SETS (", n) + "a" + repeat(")", n), std::nullopt},
      {"prefix aliases", "SELECT * FROM " + repeat("a: ", n) + "t", DialectType::DuckDB},
      {"queries in PIVOT values", "SELECT * FROM " + repeat("t PIVOT (x FOR y IN (SELECT * FROM ", n) + "u" + repeat("))", n),
       std::nullopt},
      {"view calls", "SELECT * FROM " + repeat("view(SELECT * FROM ", n) + "t" + repeat(")", n), std::nullopt},
      {"TOP queries", repeat("SELECT TOP (", n) + "SELECT 1" + repeat(") a", n), DialectType::TSQL},
  };
  for (const auto& c : cases) {
    const std::string got = outcome(c.sql, c.dialect);
    EXPECT_NE(got.find(kTooDeep), std::string::npos) << c.what << ": " << got.substr(0, 200);
  }
  // The counter is balanced after the error: the parser reads the next statement.
  auto p = Parser::from_sql(cases[0].sql + "; SELECT 2", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(p);
  auto first = run_on_worker(kWorkerStack, [&] { return p->parse_statement().has_value(); }, "query-depth-test");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.value());
  EXPECT_EQ(p->depth(), 0u);
  // Nesting below the limit reads.
  EXPECT_EQ(outcome("SELECT * FROM " + repeat("(SELECT * FROM ", 200) + "t" + repeat(")", 200)), "ok");
}

std::string chained_joins(std::size_t n) {
  std::string sql = "SELECT * FROM t0";
  for (std::size_t i = 1; i < n; ++i)
    sql += " LEFT JOIN t" + std::to_string(i) + " ON t" + std::to_string(i) + ".a = t" + std::to_string(i - 1) + ".a";
  return sql;
}

TEST(QueryDepth, LongChainsParse) {
  const std::string joins = chained_joins(10000);
  auto r = run_on_worker(kWorkerStack, [&] { return Parser::parse(joins); }, "query-depth-test");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r.value()) << r.value().error().to_string();
  EXPECT_EQ((*r.value())[0].get<Kind::Select>().joins.size(), 9999u);

  // Conditions written after the run go to the joins that wait for one, innermost first.
  std::string deferred = "SELECT * FROM t0";
  for (int i = 1; i < 10000; ++i) deferred += " JOIN t" + std::to_string(i);
  for (int i = 9999; i >= 1; --i) deferred += " ON c" + std::to_string(i);
  auto d = run_on_worker(kWorkerStack, [&] { return Parser::parse(deferred); }, "query-depth-test");
  ASSERT_TRUE(d && d.value());
  const auto& dj = (*d.value())[0].get<Kind::Select>().joins;
  EXPECT_EQ(debug(*dj.front().on), "Column(Column { name: Identifier { name: \"c1\", quoted: false, trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, inferred_type: None })");
  EXPECT_TRUE(dj.front().deferred_condition);

  std::string unions = "SELECT 0";
  for (int i = 1; i < 10000; ++i) unions += " UNION ALL SELECT " + std::to_string(i);
  std::string ctes = "WITH c0 AS (SELECT 1)";
  for (int i = 1; i < 10000; ++i) ctes += ", c" + std::to_string(i) + " AS (SELECT 1)";
  ctes += " SELECT * FROM c0";
  for (const std::string* sql : {&unions, &ctes}) EXPECT_EQ(outcome(*sql), "ok") << sql->substr(0, 60);
}

// An IF that does not read as the block form is read again another way; nested ones must not
// double the work at each level (60 levels would never end).
TEST(QueryDepth, FailedIfTrialsAreNotRepeated) {
  for (const char* unit : {"IF [", "A[ IF [", "IF (IF ["}) {
    const std::string sql = "SELECT " + repeat(unit, 60);
    for (DialectType d : {DialectType::DuckDB, DialectType::Snowflake}) {
      const std::string got = outcome(sql, d);
      EXPECT_NE(got, "ok") << unit;
      EXPECT_NE(got, "worker failed") << unit;
    }
  }
}

// The whole road, parse to text, for the deep and the long: a result or the engine's error.
TEST(QueryDepth, TranspileAndFormatSurvive) {
  using quorlane::SqlDialect;
  const std::string deep = "SELECT * FROM " + repeat("(SELECT * FROM ", 100000) + "t" + repeat(")", 100000);
  const std::string joins = chained_joins(10000);
  const auto t = quorlane::sqlbridge::transpile_on_thread(deep, SqlDialect::Generic, SqlDialect::Postgres);
  EXPECT_FALSE(t.success);
  ASSERT_TRUE(t.error);
  EXPECT_NE(t.error->find(kTooDeep), std::string::npos) << *t.error;
  const auto j = quorlane::sqlbridge::transpile_on_thread(joins, SqlDialect::Generic, SqlDialect::Postgres);
  ASSERT_TRUE(j.success) << j.error.value_or("");
  EXPECT_EQ(j.transpiled_sql.size(), 1u);
  const auto f = quorlane::sqlbridge::format_on_thread(joins, SqlDialect::Generic);
  EXPECT_TRUE(f.success) << f.error.value_or("");
  const std::string nested = "SELECT * FROM " + repeat("(SELECT * FROM ", 250) + "t" + repeat(")", 250);
  EXPECT_TRUE(quorlane::sqlbridge::format_on_thread(nested, SqlDialect::Generic).success);
}

}  // namespace
}  // namespace vernatic

// Binding parsed queries into logical plans: the TPC-H queries (bench_report sets them beside
// PostgreSQL's parse of the same texts), and how the cost grows with the joins, select items,
// WITH queries and AND/OR terms of one query. All of it should grow linearly.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "tpch_session.hpp"

namespace {

using namespace quorlane;
using namespace quorlane::planner;

using bench::tpch_session;

// Deep chains need a parse depth above the default; the binder takes them in a loop.
const gsp::ParseOptions kLongParse{1000000};

std::vector<gsp::Statement> parsed(const std::string& sql) {
  auto r = gsp::parse_statements(sql, gsp::Dialect::Generic, kLongParse);
  if (!r || r->empty()) throw std::runtime_error("benchmark query does not parse: " + sql.substr(0, 80));
  return std::move(*r);
}

void BM_BindTpch(benchmark::State& state) {
  std::vector<gsp::Statement> statements;
  for (const auto& q : bench::corpus()) statements.push_back(std::move(parsed(q.sql).front()));
  std::int64_t failed = 0;
  for (auto _ : state)
    for (const auto& s : statements) {
      auto plan = plan_statement(tpch_session(), s);
      if (!plan) ++failed;
      benchmark::DoNotOptimize(plan);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * statements.size()));
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgIterations);
}

// One query with n of one construct.
std::string joins(int n) {
  std::string sql = "SELECT t0.o_orderkey FROM orders t0";
  for (int i = 1; i < n; ++i) {
    const std::string t = "t" + std::to_string(i);
    sql += " JOIN orders " + t + " ON " + t + ".o_orderkey = t" + std::to_string(i - 1) + ".o_orderkey";
  }
  return sql;
}

// The same chain with another join kind or condition between its tables.
std::string chain(int n, const std::string& join, bool on) {
  std::string sql = "SELECT t0.o_orderkey FROM orders t0";
  for (int i = 1; i < n; ++i) {
    const std::string t = "t" + std::to_string(i);
    sql += " " + join + " orders " + t;
    if (on) sql += " ON " + t + ".o_orderkey = t" + std::to_string(i - 1) + ".o_orderkey";
  }
  return sql;
}
std::string right_joins(int n) { return chain(n, "RIGHT JOIN", true); }
std::string full_joins(int n) { return chain(n, "FULL JOIN", true); }
std::string natural_joins(int n) { return chain(n, "NATURAL JOIN", false); }
// Every join USING the key, so that one name gathers a column from each table.
std::string using_joins(int n) {
  std::string sql = "SELECT t0.o_orderkey FROM orders t0";
  for (int i = 1; i < n; ++i) sql += " JOIN orders t" + std::to_string(i) + " USING (o_orderkey)";
  return sql;
}

std::string select_items(int n) {
  std::string sql = "SELECT o_orderkey";
  for (int i = 1; i < n; ++i) sql += ", o_totalprice + " + std::to_string(i) + " AS c" + std::to_string(i);
  return sql + " FROM orders";
}

std::string ctes(int n) {
  std::string sql = "WITH w0 AS (SELECT o_orderkey FROM orders)";
  for (int i = 1; i < n; ++i)
    sql += ", w" + std::to_string(i) + " AS (SELECT o_orderkey FROM w" + std::to_string(i - 1) + ")";
  return sql + " SELECT o_orderkey FROM w" + std::to_string(n - 1);
}

std::string and_or_terms(int n) {
  std::string sql = "SELECT o_orderkey FROM orders WHERE o_orderkey = 0";
  for (int i = 1; i < n; ++i) sql += (i % 2 ? " AND o_custkey <> " : " OR o_orderkey = ") + std::to_string(i);
  return sql;
}

template <std::string (*Make)(int)>
void BM_BindGrowth(benchmark::State& state) {
  const std::vector<gsp::Statement> statements = parsed(Make(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto plan = plan_statement(tpch_session(), statements.front());
    if (!plan) {
      state.SkipWithError(plan.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(plan);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_BindTpch)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_BindGrowth, joins)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, right_joins)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, full_joins)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, natural_joins)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, using_joins)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, select_items)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, ctes)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_TEMPLATE(BM_BindGrowth, and_or_terms)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();

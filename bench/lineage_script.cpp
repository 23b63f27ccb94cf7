// The multi-statement tracker over scripts of 50 to 200 statements that fill tables from ten
// staging tables, and the column access analysis of queries nested 5 and 10 levels deep. Both
// are linear: twice the statements or levels take about twice as long (each subquery is
// analysed once, not once per level above). A script that is one long chain of tables has an
// impact map that grows with the square of its length, and so does its time. The walk with
// the engine's steps adds one lineage build per statement, so it stays linear too. A star over a
// chain of joins gathers each relation's columns once, so twice the joins take about twice as
// long.
//
//   bench_lineage_script [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/lineage/access.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/lineage/tracker.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace {

quorlane::schema::SchemaDefinition chain_schema(int tables) {
  quorlane::schema::SchemaDefinition s;
  for (int i = 0; i <= tables; ++i)
    s.tables["t" + std::to_string(i)].columns = {{.name = "id"}, {.name = "amount"}, {.name = "region"}};
  for (int i = 0; i < 10; ++i)
    s.tables["stg" + std::to_string(i)].columns = {{.name = "id"}, {.name = "amount"}, {.name = "region"}};
  return s;
}

void track_script(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto schema = chain_schema(n);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i)
    texts.push_back("INSERT INTO t" + std::to_string(i + 1) + " (id, amount, region) SELECT s.id, sum(s.amount), " +
                    "s.region FROM stg" + std::to_string(i % 10) + " AS s WHERE s.amount > 0 GROUP BY s.id, s.region");
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::lineage::tracker::track_lineage(texts, schema));
  state.SetComplexityN(n);
}
BENCHMARK(track_script)->Name("track_lineage/statements")->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

std::string nested_query(int levels) {
  std::string q = "SELECT id, amount FROM t0 WHERE region = 'n'";
  for (int i = 0; i < levels; ++i)
    q = "SELECT id, amount FROM (" + q + ") AS d" + std::to_string(i) + " WHERE amount IN (SELECT amount FROM t1)";
  return q;
}

void access_nested(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const auto schema = chain_schema(1);
  const std::string q = nested_query(levels);
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::lineage::access::analyze_access(q, schema));
  state.SetComplexityN(levels);
}
BENCHMARK(access_nested)->Name("analyze_access/nested_levels")->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

void access_nested_steps(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const auto schema = chain_schema(1);
  const std::string q = nested_query(levels);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        quorlane::lineage::access::walk_statement(q, schema, &quorlane::sqlbridge::column_records));
  state.SetComplexityN(levels);
}
BENCHMARK(access_nested_steps)
    ->Name("walk_statement_with_steps/nested_levels")
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);

// SELECT * FROM t0 JOIN t1 ON ... JOIN tn ON ...: every table shows the same three column names.
void star_over_joins(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  nlohmann::json doc = nlohmann::json::object();
  std::string q = "SELECT * FROM t0";
  for (int i = 0; i <= n; ++i) {
    const std::string t = "t" + std::to_string(i);
    doc[t] = {{"id", "INT"}, {"amount", "INT"}, {"region", "TEXT"}};
    if (i > 0) q += " JOIN " + t + " ON " + t + ".id = t0.id";
  }
  const quorlane::lineage::LineageOptions options{.analysis = &quorlane::sqlbridge::column_records};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        quorlane::lineage::column_lineage(q, doc, quorlane::SqlDialect::Postgres, options));
  state.SetComplexityN(n);
}
BENCHMARK(star_over_joins)->Name("column_lineage/star_over_joins")->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

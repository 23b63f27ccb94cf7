// Parsing throughput: a typical reporting query and a wide projection, in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "sql/parser/parser.hpp"

namespace {

const std::string kReport =
    "SELECT o.region AS region, c.name, o.amount * 1.2 - o.discount AS net\n"
    "FROM sales.orders AS o\n"
    "JOIN sales.customers c ON o.customer_id = c.id AND c.active = TRUE\n"
    "LEFT JOIN sales.regions r ON r.code = o.region\n"
    "WHERE o.amount > 100 AND (o.status = 'open' OR o.status = 'late') AND o.year >= 2020\n"
    "GROUP BY o.region, c.name, net\n"
    "HAVING o.region <> 'none'\n"
    "ORDER BY net DESC, c.name\n"
    "LIMIT 100 OFFSET 20";

// With columns = 2 this returns "SELECT c0 + 0 AS a0, c1 + 1 AS a1 FROM t"; only the first item
// goes without a leading comma.
std::string wide_projection(int columns) {
  std::string sql = "SELECT ";
  for (int i = 0; i < columns; ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " + " + std::to_string(i) + " AS a" + std::to_string(i);
  return sql + " FROM t";
}

void run(benchmark::State& state, const std::string& sql) {
  for (auto _ : state) {
    auto r = vernatic::Parser::parse(sql);
    // A failed parse marks the benchmark as errored and ends the loop after this pass, so no
    // throughput is reported for rejected text.
    if (!r) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  // Total bytes are passes times text length, set after the loop once the pass count is final.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sql.size()));
}

void BM_ParseReportQuery(benchmark::State& state) { run(state, kReport); }
// The text is built before run() starts timing, and the temporary lives until run() returns.
void BM_ParseWideProjection(benchmark::State& state) { run(state, wide_projection(static_cast<int>(state.range(0)))); }

}  // namespace

BENCHMARK(BM_ParseReportQuery);
BENCHMARK(BM_ParseWideProjection)->Arg(100)->Arg(1000);
BENCHMARK_MAIN();

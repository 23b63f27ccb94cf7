// Schema context and fingerprint growth with the number of tables (meant to be linear):
// optimize_context with the default options (which steps down to the fingerprint level on a
// large schema, rendering every level above it) and schema_fingerprint.
//
//   bench_context [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "engine/context/context.hpp"
#include "engine/context/fingerprint.hpp"

namespace {

namespace qs = quorlane::schema;

// n tables of eight columns, each with a key to the table before it and a description.
const qs::SchemaDefinition& shop(int n) {
  static std::map<int, qs::SchemaDefinition> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  qs::SchemaDefinition s;
  for (int t = 0; t < n; ++t) {
    qs::TableDef table;
    table.description = "table number " + std::to_string(t);
    for (int c = 0; c < 8; ++c)
      table.columns.push_back({.name = "column_" + std::to_string(c), .type = c ? "VARCHAR(64)" : "BIGINT",
                               .nullable = c != 0, .tags = {"tag"}});
    table.primary_key = std::vector<std::string>{"column_0"};
    if (t) table.foreign_keys.push_back({{"column_1"}, {"table_" + std::to_string(t - 1), {"column_0"}}});
    s.tables.emplace("table_" + std::to_string(t), std::move(table));
  }
  return made.emplace(n, std::move(s)).first->second;
}

void BM_OptimizeContext(benchmark::State& state) {
  const auto& s = shop(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::context::optimize_context(s, {}));
  state.SetComplexityN(state.range(0));
}

void BM_SchemaFingerprint(benchmark::State& state) {
  const auto& s = shop(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::context::compute_fingerprint(s));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_OptimizeContext)->RangeMultiplier(2)->Range(250, 4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SchemaFingerprint)->RangeMultiplier(2)->Range(250, 4000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();

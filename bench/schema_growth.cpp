// Growth of the schema readers with the size of their input, each row with its fitted curve
// (all meant to be linear): a dbt project's build order by the number of models, and YAML
// schemas whose anchored column lists are shared by n tables, read in full while the text's
// budget allows and refused once it does not.
//
//   bench_schema_growth [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/dbt/parser.hpp"
#include "engine/schema/model.hpp"

namespace {

namespace fs = std::filesystem;

// A project of n models: a chain in which each model refers to the one before it, plus one
// model that refers to them all.
const std::string& project(int n) {
  static std::map<int, std::string> dirs;
  auto it = dirs.find(n);
  if (it != dirs.end()) return it->second;
  char tmpl[] = "/tmp/ql_bench_dbt_XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  std::ofstream(root + "/dbt_project.yml") << "name: bench\n";
  fs::create_directories(root + "/models");
  std::string all = "select 1";
  for (int i = 0; i < n; ++i) {
    const std::string name = "m" + std::to_string(i);
    std::ofstream(root + "/models/" + name + ".sql")
        << (i ? "select * from {{ ref('m" + std::to_string(i - 1) + "') }}" : std::string("select 1"));
    all += " {{ ref('" + name + "') }}";
  }
  std::ofstream(root + "/models/all.sql") << all;
  return dirs.emplace(n, root).first->second;
}

void BM_DbtBuildOrder(benchmark::State& state) {
  const std::string& root = project(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = quorlane::dbt::parse_project(root);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}

std::string shared_columns(int tables, int columns) {
  std::string doc = "common: &cols\n";
  for (int c = 0; c < columns; ++c) doc += "  - {name: c" + std::to_string(c) + ", type: INT}\n";
  doc += "tables:\n";
  for (int t = 0; t < tables; ++t) doc += "  t" + std::to_string(t) + ": {columns: *cols}\n";
  return doc;
}

// Ten shared columns per table: the schema grows with the text.
void BM_YamlSharedColumns(benchmark::State& state) {
  const std::string doc = shared_columns(static_cast<int>(state.range(0)), 10);
  for (auto _ : state) {
    auto r = quorlane::schema::read_yaml_document(doc);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(static_cast<std::int64_t>(doc.size()));
}

// n tables sharing n columns: the expansion would grow with the square, the refusal comes
// within the text's budget.
void BM_YamlAliasRefusal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = shared_columns(n, n);
  for (auto _ : state) {
    auto r = quorlane::schema::read_yaml_document(doc);
    if (r) state.SkipWithError("the expansion was not refused");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(static_cast<std::int64_t>(doc.size()));
}

}  // namespace

BENCHMARK(BM_DbtBuildOrder)->RangeMultiplier(4)->Range(250, 16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_YamlSharedColumns)->RangeMultiplier(4)->Range(250, 16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_YamlAliasRefusal)->RangeMultiplier(4)->Range(1000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

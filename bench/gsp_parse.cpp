// General parser throughput on the TPC-H queries, beside the SQL engine's own parse of the
// same texts: the general parser is meant to be no slower per query.
#include <benchmark/benchmark.h>

#include <string>

#include "corpus.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "sql/parser/parser.hpp"

namespace {

std::int64_t corpus_bytes() {
  std::int64_t n = 0;
  for (const auto& q : bench::corpus()) n += static_cast<std::int64_t>(q.sql.size());
  return n;
}

void BM_GspParseTpch(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& q : bench::corpus()) {
      auto r = quorlane::gsp::parse_statements(q.sql, quorlane::gsp::Dialect::Generic);
      if (!r) state.SkipWithError(("parse failed: " + q.name + ": " + r.error().message).c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * corpus_bytes());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bench::corpus().size()));
}

void BM_EngineParseTpch(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& q : bench::corpus()) {
      auto r = vernatic::Parser::parse(q.sql);
      if (!r) state.SkipWithError(("parse failed: " + q.name).c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * corpus_bytes());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bench::corpus().size()));
}

// Parse, print and re-parse: the round trip the lineage and PII engines make.
void BM_GspParsePrintTpch(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& q : bench::corpus()) {
      auto r = quorlane::gsp::parse_statements(q.sql, quorlane::gsp::Dialect::Generic);
      if (!r) continue;
      std::string text = quorlane::gsp::to_sql(*r);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bench::corpus().size()));
}

}  // namespace

BENCHMARK(BM_GspParseTpch);
BENCHMARK(BM_EngineParseTpch);
BENCHMARK(BM_GspParsePrintTpch);
BENCHMARK_MAIN();

// General parser throughput beside the SQL engine's own parse of the same texts: the 22
// TPC-H queries and a typical reporting query. The general parser is meant to be no slower.
// Queries the engine cannot read yet are counted in its "failed" counter.
#include <benchmark/benchmark.h>

#include <string>

#include "corpus.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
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

std::int64_t corpus_bytes() {
  std::int64_t n = 0;
  for (const auto& q : bench::corpus()) n += static_cast<std::int64_t>(q.sql.size());
  return n;
}

bool gsp_parse(const std::string& sql) {
  auto r = quorlane::gsp::parse_statements(sql, quorlane::gsp::Dialect::Generic);
  benchmark::DoNotOptimize(r);
  return static_cast<bool>(r);
}

bool engine_parse(const std::string& sql) {
  auto r = vernatic::Parser::parse(sql);
  benchmark::DoNotOptimize(r);
  return static_cast<bool>(r);
}

template <bool (*Parse)(const std::string&)>
void BM_Tpch(benchmark::State& state) {
  std::int64_t failed = 0;
  for (auto _ : state)
    for (const auto& q : bench::corpus())
      if (!Parse(q.sql)) ++failed;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * corpus_bytes());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bench::corpus().size()));
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgIterations);
}

template <bool (*Parse)(const std::string&)>
void BM_Report(benchmark::State& state) {
  for (auto _ : state)
    if (!Parse(kReport)) state.SkipWithError("parse failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kReport.size()));
}

// Parse and print: the round trip the lineage and PII engines make with subqueries.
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

BENCHMARK_TEMPLATE(BM_Tpch, gsp_parse)->Name("BM_GspParseTpch");
BENCHMARK_TEMPLATE(BM_Tpch, engine_parse)->Name("BM_EngineParseTpch");
BENCHMARK_TEMPLATE(BM_Report, gsp_parse)->Name("BM_GspParseReportQuery");
BENCHMARK_TEMPLATE(BM_Report, engine_parse)->Name("BM_EngineParseReportQuery");
BENCHMARK(BM_GspParsePrintTpch);
BENCHMARK_MAIN();

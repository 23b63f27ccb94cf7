// The TPC-H corpus, side by side in one run: this engine transpiling generic SQL to PostgreSQL
// (parse, rewrite, generate) and PostgreSQL's own parser parsing and deparsing the same text.
// Reports microseconds per query, MB/s and the peak resident set of each.
#include <benchmark/benchmark.h>
#include <pg_query.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

using bench::corpus;
using bench::peak_rss_mib;
using bench::Query;

bool ours(const std::string& sql) {
  auto out = vernatic::lib::transpile(sql, vernatic::DialectType::Generic, vernatic::DialectType::PostgreSQL);
  benchmark::DoNotOptimize(out);
  return out.has_value();
}

bool theirs(const std::string& sql) {
  PgQueryProtobufParseResult parsed = pg_query_parse_protobuf(sql.c_str());
  bool ok = parsed.error == nullptr;
  if (ok) {
    PgQueryDeparseResult text = pg_query_deparse_protobuf(parsed.parse_tree);
    ok = text.error == nullptr;
    benchmark::DoNotOptimize(text.query);
    pg_query_free_deparse_result(text);
  }
  pg_query_free_protobuf_parse_result(parsed);
  return ok;
}

// Parsing alone, without writing the text back.
bool ours_parse(const std::string& sql) {
  static const vernatic::EngineDialect generic = vernatic::EngineDialect::build(vernatic::DialectType::Generic);
  auto out = vernatic::parse(generic, sql);
  benchmark::DoNotOptimize(out);
  return out.has_value();
}

bool theirs_parse(const std::string& sql) {
  PgQueryProtobufParseResult parsed = pg_query_parse_protobuf(sql.c_str());
  const bool ok = parsed.error == nullptr;
  pg_query_free_protobuf_parse_result(parsed);
  return ok;
}

// Both sides run over the queries that both of them handle, so the figures compare the same text.
const std::vector<const Query*>& common_queries() {
  static const std::vector<const Query*> c = [] {
    std::vector<const Query*> out;
    for (const Query& q : corpus())
      if (ours(q.sql) && theirs(q.sql)) out.push_back(&q);
    return out;
  }();
  return c;
}

// The queries one side handles on its own.
std::vector<const Query*> handled_by(bool (*side)(const std::string&)) {
  std::vector<const Query*> out;
  for (const Query& q : corpus())
    if (side(q.sql)) out.push_back(&q);
  return out;
}

void run(benchmark::State& state, bool (*side)(const std::string&), bool common) {
  const std::vector<const Query*> queries = common ? common_queries() : handled_by(side);
  if (queries.empty()) {
    state.SkipWithError("no query of the corpus is handled yet");
    return;
  }
  std::size_t bytes = 0;
  for (const Query* q : queries) bytes += q->sql.size();
  for (auto _ : state)
    for (const Query* q : queries) benchmark::DoNotOptimize(side(q->sql));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["queries"] = static_cast<double>(queries.size());
  state.counters["time_per_query"] = benchmark::Counter(static_cast<double>(state.iterations() * queries.size()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

// "common": the queries both sides handle; "own": every query the side handles by itself.
void BM_Quorlane_TranspileGenericToPostgres_common(benchmark::State& state) { run(state, ours, true); }
void BM_PgQuery_ParseDeparse_common(benchmark::State& state) { run(state, theirs, true); }
void BM_Quorlane_TranspileGenericToPostgres_own(benchmark::State& state) { run(state, ours, false); }
void BM_PgQuery_ParseDeparse_own(benchmark::State& state) { run(state, theirs, false); }

void BM_Quorlane_ParseOnly_common(benchmark::State& state) { run(state, ours_parse, true); }
void BM_PgQuery_ParseOnly_common(benchmark::State& state) { run(state, theirs_parse, true); }

BENCHMARK(BM_Quorlane_ParseOnly_common)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgQuery_ParseOnly_common)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quorlane_TranspileGenericToPostgres_common)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgQuery_ParseDeparse_common)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quorlane_TranspileGenericToPostgres_own)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgQuery_ParseDeparse_own)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

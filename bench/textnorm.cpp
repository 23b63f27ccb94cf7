// The validation text normaliser: each TPC-H query as the transpiler writes it for a
// dialect, through that dialect's text preparation (the INTERVAL rewrite, the re-parse and
// the entry with its passes); and a long script of those queries at 1 MB and 8 MB, whose
// `growth` counter is the time for 8 MB divided by the time for 1 MB (linear is 8; the goal
// is at most 8.5).
//
//   bench_textnorm [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/vernatic/workers.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

using quorlane::SqlDialect;

// The dialects with passes of their own, and one that runs none.
constexpr SqlDialect kDialects[] = {
    SqlDialect::Generic,    SqlDialect::Snowflake, SqlDialect::Postgres, SqlDialect::BigQuery, SqlDialect::DuckDb,
    SqlDialect::TSql,       SqlDialect::Databricks, SqlDialect::Spark,   SqlDialect::Hive,     SqlDialect::ClickHouse,
    SqlDialect::Exasol,     SqlDialect::MySql,     SqlDialect::Oracle,   SqlDialect::Redshift, SqlDialect::Sqlite,
    SqlDialect::Teradata,   SqlDialect::Materialize, SqlDialect::Presto,
};

// The TPC-H queries written for `d`; a query the transpiler cannot write is left out.
const std::vector<std::string>& queries_for(SqlDialect d) {
  static std::vector<std::string> cache[std::size(quorlane::kSqlDialectNames)];
  std::vector<std::string>& out = cache[static_cast<std::size_t>(d)];
  if (out.empty()) {
    for (const auto& q : bench::corpus()) {
      auto r = vernatic::lib::transpile(q.sql, vernatic::DialectType::Generic, quorlane::vernatic::to_dialect_type(d));
      if (!r) continue;
      std::string text;
      for (const std::string& s : *r) text += s + ";\n";
      out.push_back(std::move(text));
    }
  }
  return out;
}

const std::map<std::string, quorlane::schema::TableDef>& no_tables() {
  static const std::map<std::string, quorlane::schema::TableDef> t;
  return t;
}

// What the validator does to a text before parsing it.
std::string prepare(std::string_view sql, SqlDialect d) {
  std::optional<std::string> interval = quorlane::textnorm::normalize_interval_text(sql);
  std::string_view text = interval ? std::string_view(*interval) : sql;
  std::optional<std::string> reparsed = quorlane::textnorm::reparse_and_print(text);
  if (reparsed) text = *reparsed;
  return quorlane::textnorm::normalize_for_validation(text, d, no_tables());
}

void BM_TpchPerDialect(benchmark::State& state) {
  const SqlDialect d = kDialects[static_cast<std::size_t>(state.range(0))];
  const auto& queries = queries_for(d);
  std::int64_t bytes = 0;
  for (const std::string& q : queries) bytes += static_cast<std::int64_t>(q.size());
  for (auto _ : state)
    for (const std::string& q : queries) benchmark::DoNotOptimize(prepare(q, d));
  state.SetLabel(std::string(quorlane::sql_dialect_name(d)));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}

std::string script_of(SqlDialect d, std::size_t bytes) {
  const auto& queries = queries_for(d);
  std::string out;
  if (queries.empty()) return out;
  for (std::size_t i = 0; out.size() < bytes; i = (i + 1) % queries.size()) out += queries[i];
  return out;
}

// The dialect's passes alone over a long script, 1 MB and 8 MB in turns.
void BM_ScriptGrowth(benchmark::State& state) {
  const SqlDialect d = kDialects[static_cast<std::size_t>(state.range(0))];
  const std::string one = script_of(d, 1'000'000), eight = script_of(d, 8'000'000);
  double t1 = 0, t8 = 0;
  auto timed = [](const std::string& s, SqlDialect dialect) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(quorlane::textnorm::normalize_for_validation(s, dialect, no_tables()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    t1 += timed(one, d);
    t8 += timed(eight, d);
  }
  state.SetLabel(std::string(quorlane::sql_dialect_name(d)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(one.size() + eight.size()));
  state.counters["growth"] = t1 > 0 ? t8 / t1 : 0;
  state.counters["ms_1MB"] = benchmark::Counter(t1 * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

}  // namespace

BENCHMARK(BM_TpchPerDialect)->DenseRange(0, std::size(kDialects) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptGrowth)->DenseRange(0, std::size(kDialects) - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

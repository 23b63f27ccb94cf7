// The validation text normaliser: each TPC-H query as the transpiler writes it for a
// dialect, through that dialect's text preparation (the INTERVAL rewrite, the re-parse and
// the entry with its passes); and the dialect's passes over a long script of those queries
// at 1, 2, 4 and 8 MB (linear is 8 times as long at 8 MB as at 1 MB; the goal is at most
// 8.5). On a loaded machine read the script rows pinned and as the best of several rounds,
// with user and system time apart (system time is mostly page faults of fresh memory):
//
//   taskset -c N bench_textnorm --benchmark_filter=BM_Script --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true      (one line; then read the _min rows)
//
// The same rows as instruction counts, which load does not move, and each pass's share:
// bench/textnorm_icount.sh (callgrind).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "corpus.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/normalize.hpp"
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
      auto r = vernatic::lib::transpile(q.sql, vernatic::DialectType::Generic, quorlane::to_dialect_type(d));
      if (!r) continue;
      std::string text;
      for (const std::string& s : *r) text += s + ";\n";
      out.push_back(std::move(text));
    }
  }
  return out;
}

const quorlane::schema::TableMap& no_tables() {
  static const quorlane::schema::TableMap t;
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

double ms_of(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// The dialect's passes alone over a long script of 1 to 8 MB (the second argument); the
// 8 MB row should take at most 8.5 times as long as the 1 MB row. Per iteration: user and
// system milliseconds and minor page faults.
void BM_Script(benchmark::State& state) {
  const SqlDialect d = kDialects[static_cast<std::size_t>(state.range(0))];
  const std::string sql = script_of(d, static_cast<std::size_t>(state.range(1)) * 1'000'000);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::textnorm::normalize_for_validation(sql, d, no_tables()));
  getrusage(RUSAGE_SELF, &after);
  const double n = static_cast<double>(state.iterations());
  state.SetLabel(std::string(quorlane::sql_dialect_name(d)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sql.size()));
  state.counters["user_ms"] = (ms_of(after.ru_utime) - ms_of(before.ru_utime)) / n;
  state.counters["sys_ms"] = (ms_of(after.ru_stime) - ms_of(before.ru_stime)) / n;
  state.counters["minflt"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / n;
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// The first dialect of the list whose sequence runs the pass; generic when none does.
SqlDialect dialect_running(quorlane::textnorm::PassId id) {
  for (const SqlDialect d : kDialects) {
    const auto steps = quorlane::textnorm::sequence_passes(quorlane::textnorm::sequence_for(d));
    if (std::find(steps.begin(), steps.end(), id) != steps.end()) return d;
  }
  return SqlDialect::Generic;
}

// Each built pass alone over the 1 MB script written for a dialect that runs it: what a pass
// costs on the text it is meant for, in which it mostly finds little to do.
void BM_Pass(benchmark::State& state) {
  const auto& pass = quorlane::textnorm::pass_registry()[static_cast<std::size_t>(state.range(0))];
  const SqlDialect d = dialect_running(pass.id);
  static std::map<SqlDialect, std::string> scripts;
  auto [it, fresh] = scripts.try_emplace(d);
  if (fresh) it->second = script_of(d, 1'000'000);
  const std::string& sql = it->second;
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::textnorm::run_pass(pass.id, sql));
  state.SetLabel(std::string(pass.name) + " on " + std::string(quorlane::sql_dialect_name(d)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sql.size()));
}

// Passes that ask at every bracket for the words of the group's own level, over brackets
// nested 1,000 to 8,000 deep (argument 1): linear is 8 times as long at 8,000 as at 1,000.
// Argument 0: 0 bracketed aliases (Redshift), 1 nested casts.
void BM_DeepGroups(benchmark::State& state) {
  const std::size_t depth = static_cast<std::size_t>(state.range(1)) * 1000;
  const bool casts = state.range(0) == 1;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < depth; ++i) sql += casts ? "CAST(" : "a + (";
  sql += "x AS s";
  for (std::size_t i = 0; i < depth; ++i) sql += casts ? " AS placeholder)" : ")";
  if (!casts) sql = "SELECT (" + sql.substr(7) + " AS s), s FROM t";
  const auto id = quorlane::textnorm::pass_from_name(casts ? "rewrite-bigquery-placeholder-cast-types" : "inline-parenthesised-aliases");
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::textnorm::run_pass(*id, sql));
  state.SetLabel(casts ? "nested casts" : "bracketed aliases");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sql.size()));
}

void built_passes(benchmark::internal::Benchmark* b) {
  const auto passes = quorlane::textnorm::pass_registry();
  for (std::size_t i = 0; i < passes.size(); ++i)
    if (!passes[i].pending()) b->Arg(static_cast<std::int64_t>(i));
}

}  // namespace

BENCHMARK(BM_Pass)->Apply(built_passes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepGroups)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TpchPerDialect)->DenseRange(0, std::size(kDialects) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Script)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kDialects) - 1, 1), {1, 2, 4, 8}})
    ->ComputeStatistics("min", minimum)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

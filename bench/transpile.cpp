// Transpile throughput on the 22 TPC-H queries written in the generic dialect (or the .sql files
// of the directory named by QL_BENCH_CORPUS): one benchmark per
// query (engine entry on the calling thread) and the whole corpus through the 32 MiB worker stack,
// as the module front runs it. Reports microseconds per query, MB/s and the peak resident set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

using bench::corpus;
using bench::peak_rss_mib;
using bench::Query;

void finish(benchmark::State& state, std::size_t bytes, std::size_t queries) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["time_per_query"] = benchmark::Counter(static_cast<double>(state.iterations() * queries),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_TranspileQuery(benchmark::State& state, const Query* q, vernatic::DialectType target) {
  auto probe = vernatic::lib::transpile(q->sql, vernatic::DialectType::Generic, target);
  if (!probe) {
    state.SkipWithError(probe.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    auto out = vernatic::lib::transpile(q->sql, vernatic::DialectType::Generic, target);
    benchmark::DoNotOptimize(out);
  }
  finish(state, q->sql.size(), 1);
}

// The whole corpus per iteration through the 32 MiB worker stack; queries that do not
// transpile yet are left out and counted. Real time, so that a worker on another thread would be
// counted too.
void BM_TranspileCorpusOnThread(benchmark::State& state, quorlane::SqlDialect target) {
  std::vector<const Query*> ok;
  std::size_t bytes = 0;
  for (const Query& q : corpus()) {
    if (quorlane::sqlbridge::transpile_on_thread(q.sql, quorlane::SqlDialect::Generic, target).success) {
      ok.push_back(&q);
      bytes += q.sql.size();
    }
  }
  if (ok.empty()) {
    state.SkipWithError("no query of the corpus transpiles yet");
    return;
  }
  for (auto _ : state) {
    for (const Query* q : ok) {
      auto r = quorlane::sqlbridge::transpile_on_thread(q->sql, quorlane::SqlDialect::Generic, target);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["queries"] = static_cast<double>(ok.size());
  finish(state, bytes, ok.size());
}

// A long MySQL statement, where a number may stand as a condition and is then compared with 0 for
// PostgreSQL: `range(0)` select items of arithmetic and calls over columns, with (`range(1)`) or without a
// WHERE of as many comparisons, each a condition already. Neither holds a number to change, so the time
// is what the search for one costs beside the rest of the translation.
std::string long_mysql_statement(std::int64_t items, bool where) {
  std::string sql = "SELECT ";
  for (std::int64_t i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    if (i) sql += ", ";
    sql += "ROUND(a" + n + " * 2 + LENGTH(s" + n + "), 2) - ABS(b" + n + " % 7) AS c" + n;
  }
  sql += " FROM t";
  if (where) {
    sql += " WHERE ";
    for (std::int64_t i = 0; i < items; ++i) {
      const std::string n = std::to_string(i);
      if (i) sql += i % 2 ? " AND " : " OR ";
      sql += "(a" + n + " > " + n + " AND s" + n + " LIKE 'x%')";
    }
  }
  return sql;
}

void BM_TranspileLongMySQL(benchmark::State& state) {
  const std::string sql = long_mysql_statement(state.range(0), state.range(1) != 0);
  auto probe = vernatic::lib::transpile(sql, vernatic::DialectType::MySQL, vernatic::DialectType::PostgreSQL);
  if (!probe) {
    state.SkipWithError(probe.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    auto out = vernatic::lib::transpile(sql, vernatic::DialectType::MySQL, vernatic::DialectType::PostgreSQL);
    benchmark::DoNotOptimize(out);
  }
  finish(state, sql.size(), 1);
}

// Translates a nested text from PostgreSQL into MySQL, counting the share of runs refused and the
// size of the output against the input's.
void transpile_nested_into_mysql(benchmark::State& state, const std::string& sql) {
  std::size_t refused = 0, bytes = 0;
  for (auto _ : state) {
    auto out = vernatic::lib::transpile(sql, vernatic::DialectType::PostgreSQL, vernatic::DialectType::MySQL);
    refused += out ? 0 : 1;
    if (out) bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["refused"] = static_cast<double>(refused) / static_cast<double>(state.iterations());
  state.counters["out_per_in"] = static_cast<double>(bytes) / static_cast<double>(sql.size());
  finish(state, sql.size(), 1);
}

// GREATEST from PostgreSQL, which leaves NULLs out, into MySQL, where a NULL wins, nested `range(0)`
// levels, with `+ 1` between the levels where range(1) is 1: a level whose argument is long picks
// among its arguments as rows, naming each once, so the text grows linearly (each level copied the
// one below into the other's fallback, doubling, until the copy budget refused the nest).
void BM_TranspileNestedGreatest(benchmark::State& state) {
  std::string e = "a";
  for (std::int64_t i = 0; i < state.range(0); ++i) e = "greatest(" + (i && state.range(1) ? e + " + 1" : e) + ", b)";
  transpile_nested_into_mysql(state, "SELECT " + e + " AS x FROM t");
}

// GREATEST of MySQL, where a NULL wins, nested `range(0)` levels into PostgreSQL, which leaves
// NULLs out, with `+ 1` between the levels (range(1) 1), a cast to UNSIGNED (2) or none: the nest is
// guarded once over its leaves and the unsigned reading names its operand once, so the text grows
// linearly each way (it doubled per level through a wrapper, and through the cast).
void BM_TranspileNestedWrappedGreatestIntoPostgres(benchmark::State& state) {
  std::string e = "a";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string wrapped = !i || !state.range(1) ? e : state.range(1) == 1 ? e + " + 1" : "CAST(" + e + " AS UNSIGNED)";
    e = "GREATEST(" + wrapped + ", b)";
  }
  const std::string sql = "SELECT " + e + " AS x FROM t";
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = vernatic::lib::transpile(sql, vernatic::DialectType::MySQL, vernatic::DialectType::PostgreSQL);
    if (!out) {
      state.SkipWithError(out.error().to_string().c_str());
      return;
    }
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["out_per_in"] = static_cast<double>(bytes) / static_cast<double>(sql.size());
  finish(state, sql.size(), 1);
}

// CASE nested `range(0)` levels from PostgreSQL into MySQL: a translation linear in size, whose
// walk keeps one copy of the outermost branch to fall back on, not one per level.
void BM_TranspileNestedCase(benchmark::State& state) {
  std::string sql = "SELECT ";
  for (std::int64_t i = 0; i < state.range(0); ++i) sql += "CASE WHEN a > 0 THEN ";
  sql += "a";
  for (std::int64_t i = 0; i < state.range(0); ++i) sql += " ELSE b END";
  sql += " AS x FROM t";
  transpile_nested_into_mysql(state, sql);
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("BM_TranspileNestedCase/postgres_to_mysql", BM_TranspileNestedCase)
      ->Arg(100)->Arg(250)->Arg(1000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TranspileNestedGreatest/postgres_to_mysql", BM_TranspileNestedGreatest)
      ->ArgsProduct({{4, 8, 12, 16, 30, 100, 400, 1000}, {0, 1}})
      ->ArgNames({"levels", "wrapped"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TranspileNestedWrappedGreatest/mysql_to_postgres",
                               BM_TranspileNestedWrappedGreatestIntoPostgres)
      ->ArgsProduct({{10, 100, 1000}, {0, 1, 2}})
      ->ArgNames({"levels", "wrapped"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_TranspileLongMySQL/mysql_to_postgres", BM_TranspileLongMySQL)
      ->ArgsProduct({{100, 1000}, {0, 1}})
      ->ArgNames({"items", "where"})
      ->Unit(benchmark::kMicrosecond);
  for (const Query& q : corpus()) {
    benchmark::RegisterBenchmark(("BM_Transpile/generic_to_postgres/" + q.name).c_str(), BM_TranspileQuery, &q,
                                 vernatic::DialectType::PostgreSQL)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_TranspileCorpusOnThread/generic_to_postgres", BM_TranspileCorpusOnThread,
                               quorlane::SqlDialect::Postgres)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_TranspileCorpusOnThread/generic_to_tsql", BM_TranspileCorpusOnThread,
                               quorlane::SqlDialect::TSql)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

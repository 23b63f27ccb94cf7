// The tree diff and the column lookup. The diff scores only the leaf pairs that share a
// leading bigram and the inner pairs that share a leaf, but alike leaves (similar literals)
// and operator chains still give it many pairs to score; these runs show how it grows for
// the long shapes real SQL has (long lists of similar literals, of tuples, long operator
// chains) and its peak memory, next to the corpus queries diffed against themselves and
// looked up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus.hpp"
#include "sql/analysis/column_lookup.hpp"
#include "sql/analysis/diff.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/text_lookups.hpp"

namespace {

using bench::corpus;
using bench::peak_rss_mib;
using bench::Query;
using vernatic::Expression;

std::string in_list(int n, int changed_every) {
  std::string sql = "SELECT a FROM t WHERE (a, b) = (";
  for (int i = 0; i < n; ++i) {
    if (i) sql += ", ";
    sql += "'value_" + std::to_string(changed_every && i % changed_every == 0 ? i + 7 : i) + "'";
  }
  return sql + ")";
}

std::string sum_chain(int n, int changed_every) {
  std::string sql = "SELECT ";
  for (int i = 0; i < n; ++i) {
    if (i) sql += " + ";
    sql += "c" + std::to_string(changed_every && i % changed_every == 0 ? i + 1 : i);
  }
  return sql + " FROM t";
}

// A long IN list of pairs of distinct values: every pair is an inner node of one kind.
std::string tuple_list(int n, int changed_every) {
  std::string sql = "SELECT a FROM t WHERE (a, b) IN (";
  for (int i = 0; i < n; ++i) {
    if (i) sql += ", ";
    const int shift = changed_every && i % changed_every == 0 ? 1 : 0;
    sql += "(" + std::to_string(i * 3 + shift) + ", 'v" + std::to_string(i) + "')";
  }
  return sql + ")";
}

Expression parse_one(const std::string& sql) {
  auto r = vernatic::parse(vernatic::EngineDialect::build(vernatic::DialectType::Generic), sql);
  if (!r || r->empty()) return Expression();
  return std::move(r->front());
}

void BM_DiffShape(benchmark::State& state, std::string (*shape)(int, int)) {
  const int n = static_cast<int>(state.range(0));
  const Expression a = parse_one(shape(n, 0));
  const Expression b = parse_one(shape(n, 10));
  if (a.is(vernatic::Kind::Null) || b.is(vernatic::Kind::Null)) {
    state.SkipWithError("the shape does not parse");
    return;
  }
  for (auto _ : state) {
    auto script = vernatic::diff::diff_trees(a, b, true, vernatic::diff::DiffConfig{});
    benchmark::DoNotOptimize(script);
  }
  state.SetComplexityN(n);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_DiffQuery(benchmark::State& state, const Query* q) {
  const Expression a = parse_one(q->sql);
  if (a.is(vernatic::Kind::Null)) {
    state.SkipWithError("the query does not parse yet");
    return;
  }
  for (auto _ : state) {
    auto script = vernatic::diff::diff_trees(a, a, true, vernatic::diff::DiffConfig{});
    benchmark::DoNotOptimize(script);
  }
}

void BM_ColumnLookup(benchmark::State& state, const Query* q) {
  auto probe = vernatic::column_lookup(q->sql, vernatic::DialectType::Generic, true);
  if (!probe.errors.empty() && probe.errors[0].first == "*") {
    state.SkipWithError(probe.errors[0].second.c_str());
    return;
  }
  for (auto _ : state) {
    auto r = vernatic::column_lookup(q->sql, vernatic::DialectType::Generic, true);
    benchmark::DoNotOptimize(r);
  }
}

const int kRegistered = [] {
  benchmark::RegisterBenchmark("BM_Diff/similar_literals", BM_DiffShape, in_list)
      ->RangeMultiplier(4)
      ->Range(64, 4096)
      ->Unit(benchmark::kMillisecond)
      ->Complexity();
  benchmark::RegisterBenchmark("BM_Diff/sum_chain", BM_DiffShape, sum_chain)
      ->RangeMultiplier(4)
      ->Range(64, 4096)
      ->Unit(benchmark::kMillisecond)
      ->Complexity();
  benchmark::RegisterBenchmark("BM_Diff/tuple_list", BM_DiffShape, tuple_list)
      ->RangeMultiplier(4)
      ->Range(64, 4096)
      ->Unit(benchmark::kMillisecond)
      ->Complexity();
  for (const Query& q : corpus()) {
    benchmark::RegisterBenchmark(("BM_Diff/self/" + q.name).c_str(), BM_DiffQuery, &q)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_ColumnLookup/" + q.name).c_str(), BM_ColumnLookup, &q)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

// A long script through each stage alone: tokenize, parse, parse+generate and transpile of the
// corpus statements repeated up to 1 MB (the size the report's script goal names) and 8 MB. One
// benchmark per stage keeps a profile of one stage free of the others.
//
//   bench_script [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace {

using vernatic::DialectType;

// Built once on the first call and then shared by reference, so the tokenize and parse rows all
// read one dialect object.
const vernatic::EngineDialect& generic() {
  static const vernatic::EngineDialect d = vernatic::EngineDialect::build(DialectType::Generic);
  return d;
}

// The statements of both corpora that transpile, each ended by ";\n", repeated up to `bytes`.
std::string script_of(std::size_t bytes) {
  std::vector<std::string> statements;
  for (const char* name : {"tpch", "select"}) {
    for (const auto& q : bench::load_corpus(bench::corpus_dir(name))) {
      // A copy, because the trailing blanks and semicolons are cut off before the separator is
      // added back once.
      std::string sql = q.sql;
      while (!sql.empty() && (sql.back() == '\n' || sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
      // Trying the same dialect pair as BM_Transpile keeps out a statement that would make the
      // whole script fail there.
      if (vernatic::lib::transpile(sql, DialectType::Generic, DialectType::PostgreSQL)) statements.push_back(sql);
    }
  }
  std::string out;
  // Without this, the modulo below would divide by zero.
  if (statements.empty()) return out;
  // Whole statements only, so the text ends on a separator and may pass `bytes` by part of the
  // last one. With 3 statements, i runs 0, 1, 2, 0 and so on.
  for (std::size_t i = 0; out.size() < bytes; i = (i + 1) % statements.size()) {
    out += statements[i];
    out += ";\n";
  }
  return out;
}

// The first call builds both texts, even when only the 1 MB one is asked for. Any argument other
// than 1 gets the 8 MB text.
const std::string& script(std::size_t mb) {
  static const std::string one = script_of(1'000'000);
  static const std::string eight = script_of(8'000'000);
  return mb == 1 ? one : eight;
}

void finish(benchmark::State& state, const std::string& sql) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void BM_Tokenize(benchmark::State& state) {
  const std::string& sql = script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = vernatic::Tokenizer::tokenize_list(*generic().tokenizer_config, sql);
    benchmark::DoNotOptimize(r);
  }
  finish(state, sql);
}

void BM_Parse(benchmark::State& state) {
  const std::string& sql = script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Parsing starts from the text, so this row includes reading it as well as building the tree.
    auto r = vernatic::parse(generic(), sql);
    if (!r) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  finish(state, sql);
}

void BM_ParseGenerate(benchmark::State& state) {
  const std::string& sql = script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto statements = vernatic::parse(generic(), sql);
    if (!statements) state.SkipWithError("parse failed");
    for (const auto& s : *statements) {
      // One statement's text at a time, dropped before the next, so the full output is never held.
      auto text = vernatic::generate(generic(), s);
      benchmark::DoNotOptimize(text);
    }
  }
  finish(state, sql);
}

void BM_Transpile(benchmark::State& state) {
  const std::string& sql = script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = vernatic::lib::transpile(sql, DialectType::Generic, DialectType::PostgreSQL);
    if (!r) state.SkipWithError("transpile failed");
    benchmark::DoNotOptimize(r);
  }
  finish(state, sql);
}

}  // namespace

// The arguments are megabytes for script(); a linear stage takes about 8 times as long on the
// second.
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseGenerate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transpile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

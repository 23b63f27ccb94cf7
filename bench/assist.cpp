// Completion on a 10 KB text against a 500-table schema, in the contexts that scan the schema
// (tables, columns of the referenced tables, every column) and the keyword list; and fix with a
// huge iteration limit, which must cost what a small one costs: a pass that leaves the text
// as it was ends the call; and completion inside thousands of unclosed parentheses.
//
//   bench_assist [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "engine/assist/completer.hpp"
#include "engine/assist/fixer.hpp"

namespace {

using quorlane::schema::SchemaDefinition;

const SchemaDefinition& wide_schema() {
  static const SchemaDefinition schema = [] {
    SchemaDefinition s;
    for (int t = 0; t < 500; ++t) {
      auto& table = s.tables["table_" + std::to_string(t)];
      for (int c = 0; c < 12; ++c) table.columns.push_back({.name = "col_" + std::to_string(c) + "_" + std::to_string(t), .type = "INTEGER"});
    }
    return s;
  }();
  return schema;
}

// A query of about 10 KB: a long select list over a chain of joins, then the prefix to complete.
std::string ten_kb(const std::string& tail) {
  std::string sql = "SELECT ";
  for (int i = 0; sql.size() < 6000; ++i) sql += "t" + std::to_string(i % 40) + ".col_1_" + std::to_string(i % 40) + ", ";
  sql += "1 FROM table_0 t0";
  for (int i = 1; sql.size() < 10000; ++i)
    sql += " JOIN table_" + std::to_string(i) + " t" + std::to_string(i) + " ON t" + std::to_string(i) + ".col_0_" +
           std::to_string(i) + " = t0.col_0_0";
  return sql + tail;
}

void complete_at(benchmark::State& state, const std::string& tail) {
  const std::string sql = ten_kb(tail);
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::assist::completer::complete(sql, sql.size(), wide_schema()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}
BENCHMARK_CAPTURE(complete_at, table, std::string(" JOIN "))->Name("complete/10kb_500_tables/table")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(complete_at, column, std::string(" WHERE col_"))->Name("complete/10kb_500_tables/column")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(complete_at, qualified, std::string(" WHERE t7."))->Name("complete/10kb_500_tables/qualified")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(complete_at, keyword, std::string(" WHERE t1.col_0_1 = 1 LIMIT 5 O"))->Name("complete/10kb_500_tables/keyword")->Unit(benchmark::kMicrosecond);

void complete_without_refs(benchmark::State& state) {
  // No FROM: the column context ranks every column of the schema.
  const std::string sql = "SELECT col_1";
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::assist::completer::complete(sql, sql.size(), wide_schema()));
}
BENCHMARK(complete_without_refs)->Name("complete/every_column_of_500_tables")->Unit(benchmark::kMicrosecond);

// Unclosed parentheses with the cursor among them: each level looks only at the first word after
// its parenthesis, so the time grows with the text, not with its square.
void complete_in_unclosed_parentheses(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  SchemaDefinition schema;
  for (const char* c : {"id", "customer_id", "amount"}) schema.tables["orders"].columns.push_back({.name = c, .type = "INTEGER"});
  const std::string sql = "SELECT id FROM orders WHERE " + std::string(n, '(');
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::assist::completer::complete(sql, 28 + n / 2, schema));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(complete_in_unclosed_parentheses)->Name("complete/unclosed_parentheses")->RangeMultiplier(4)->Range(1024, 65536)
    ->Complexity()->Unit(benchmark::kMillisecond);

void fix_with_limit(benchmark::State& state) {
  SchemaDefinition schema;
  for (const char* t : {"orders", "customers"}) {
    auto& table = schema.tables[t];
    for (const char* c : {"id", "customer_id", "amount", "name"}) table.columns.push_back({.name = c, .type = "INTEGER"});
  }
  // The misspelt table is repaired in one pass; the unknown column then has no fix.
  const std::string sql = "SELECT o.id, o.zzzzzz FROM ordrs o JOIN customers c ON c.id = o.customer_id";
  const quorlane::assist::fixer::FixConfig config{0.8, static_cast<std::uint64_t>(state.range(0)), true};
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::assist::fixer::fix_sql(sql, schema, config));
}
BENCHMARK(fix_with_limit)->Name("fix/max_iterations")->Arg(5)->Arg(1000000000000000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

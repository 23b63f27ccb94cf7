// The injection scanner on hostile texts at 1 MB and 10 MB: "WHERE " repeated then a quote
// (the lazy WHERE patterns), and OR followed by blanks (the tautology openings). Linear is
// ten times as long at 10 MB; a backtracking engine would take minutes on either. UNION branches
// that each read one WITH query over as many tables: four times as many of both is four times as
// long when the query's tables are found once, sixteen when every branch reads them again. And the PII
// classifier over a schema of 10,000 columns, and the PII query check of a 100-column query
// that reads through two CTEs.
//
//   bench_safety [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "engine/pii/query.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/scanner.hpp"

namespace {

std::string where_run(std::size_t bytes) {
  std::string s;
  while (s.size() + 6 < bytes) s += "WHERE ";
  return s + "'";
}

std::string or_blanks(std::size_t bytes) { return "x OR" + std::string(bytes, ' ') + "x"; }

template <std::string (*Make)(std::size_t)>
void scan(benchmark::State& state) {
  const std::string sql = Make(static_cast<std::size_t>(state.range(0)));
  const auto config = quorlane::safety::default_scan_config();
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::safety::scan_sql(sql, config));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}

std::string union_over_with(std::size_t n) {
  std::string sql = "WITH w AS (SELECT 1 AS x FROM t0";
  for (std::size_t i = 1; i < n; ++i) sql += ", t" + std::to_string(i);
  sql += ") SELECT x FROM w WHERE x = 0";
  for (std::size_t i = 1; i < n; ++i) sql += " UNION SELECT x FROM w WHERE x = " + std::to_string(i);
  return sql;
}

BENCHMARK(scan<union_over_with>)->Name("scan_sql/union_branches_over_with")->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(scan<where_run>)->Name("scan_sql/where_then_quote")->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(scan<or_blanks>)->Name("scan_sql/or_then_blanks")->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void classify_pii_columns(benchmark::State& state) {
  static const char* const kNames[] = {"id", "email", "customer_phone", "first_name", "home_zip", "amount", "note",
                                       "credit_card_number", "created_at", "ip_address"};
  quorlane::schema::SchemaDefinition schema;
  schema.dialect = quorlane::SqlDialect::Postgres;
  for (int t = 0; t < 100; ++t)
    for (int c = 0; c < 100; ++c)
      schema.tables["t" + std::to_string(t)].columns.push_back(
          {.name = std::string(kNames[c % 10]) + "_" + std::to_string(c), .tags = {c % 7 ? "x" : "pii"}});
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::safety::classify_pii(schema));
}
BENCHMARK(classify_pii_columns)->Name("classify_pii/10000_columns")->Unit(benchmark::kMillisecond);

void check_query_pii_wide(benchmark::State& state) {
  static const char* const kNames[] = {"id", "email", "phone", "first_name", "zip", "amount", "note", "ssn",
                                       "created_at", "ip_address"};
  quorlane::schema::SchemaDefinition schema;
  schema.dialect = quorlane::SqlDialect::Postgres;
  std::string inner, outer;
  for (int c = 0; c < 100; ++c) {
    const std::string name = std::string(kNames[c % 10]) + "_" + std::to_string(c);
    schema.tables["people"].columns.push_back({.name = name, .type = "TEXT"});
    inner += (c ? ", " : "") + name;
    outer += (c ? ", " : "") + std::string(c % 3 ? "" : "upper(") + "b." + name + (c % 3 ? "" : ")") + " AS o" +
             std::to_string(c);
  }
  const std::string sql = "WITH a AS (SELECT " + inner + " FROM people WHERE ssn_7 <> ''), b AS (SELECT " + inner +
                          " FROM a) SELECT " + outer + " FROM b WHERE b.email_1 LIKE '%x' ORDER BY b.id_0";
  for (auto _ : state) benchmark::DoNotOptimize(quorlane::pii::check_query_pii(sql, schema));
}
BENCHMARK(check_query_pii_wide)->Name("check_query_pii/100_columns_ctes")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The query planner's model: building the schema-only catalog of a large schema document,
// and displaying and hashing large expressions. All of it should grow linearly with size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/expr.hpp"

namespace {

using namespace quorlane;
using namespace quorlane::planner;

// n tables of 12 columns, keys of one, two and three parts, a few type texts of each family.
schema::SchemaDefinition document(int n) {
  static const char* kTypes[] = {"INT", "BIGINT", "VARCHAR(255)", "DECIMAL(12, 2)", "TIMESTAMP", "BOOLEAN",
                                 "DATE", "TEXT", "DOUBLE PRECISION", "TIMESTAMPTZ", "NUMERIC", "JSON"};
  schema::SchemaDefinition doc;
  for (int i = 0; i < n; ++i) {
    std::string key = i % 3 == 0 ? "T" + std::to_string(i) : i % 3 == 1 ? "sales.t" + std::to_string(i) : "wh.s.t" + std::to_string(i);
    schema::TableDef t;
    for (int c = 0; c < 12; ++c)
      t.columns.push_back({"Col_" + std::to_string(c), kTypes[c], c % 2 == 0, {}, {}, {}, {}});
    doc.tables.emplace(std::move(key), std::move(t));
  }
  return doc;
}

void BM_CatalogFromSchema(benchmark::State& state) {
  const schema::SchemaDefinition doc = document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SessionState session;
    SchemaOnlyCatalog::from_schema(session, doc);
    benchmark::DoNotOptimize(session.catalogs().catalog("wh"));
  }
  state.SetComplexityN(state.range(0));
}

// About n nodes: a conjunction of comparisons, calls and CASE terms over qualified columns.
ExprPtr expression(int n) {
  SessionState session;
  const ScalarUdfPtr lower = session.scalar_function("lower");
  const TableReference t = TableReference::bare("t");
  ExprPtr out;
  int nodes = 0;
  for (int i = 0; nodes < n; ++i) {
    ExprPtr term;
    switch (i % 3) {
      case 0: term = binary(col(t, "a"), Operator::Gt, lit_int64(i)); break;  // 3 nodes
      case 1: term = eq(call(lower, {col(t, "b")}), lit_utf8("x" + std::to_string(i))); break;  // 4
      default:
        term = eq(case_(nullptr, {{is_null(col(t, "c")), lit_int64(0)}}, col(t, "c")), lit_int64(i));  // 7
    }
    nodes += i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 7;
    out = out ? and_(std::move(out), std::move(term)) : std::move(term);
    ++nodes;
  }
  return out;
}

void BM_ExprDisplay(benchmark::State& state) {
  const ExprPtr e = expression(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(display(*e));
  state.SetComplexityN(state.range(0));
}

void BM_ExprHash(benchmark::State& state) {
  const ExprPtr e = expression(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(hash_value(*e));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_CatalogFromSchema)->RangeMultiplier(10)->Range(10, 1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ExprDisplay)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ExprHash)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();

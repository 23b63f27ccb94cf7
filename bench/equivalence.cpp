// The equivalence check on SQL: two 20-join queries, an OR chain of n equalities against the IN
// list it means, and an AND chain of n inequalities against its NOT IN list, with the chains'
// length growing; the chains should grow near linearly. Also an IN and an EXISTS nested n levels
// against their one-level form, which should grow no faster than the text they print; and scalar
// calls whose standard form repeats an operand (NULLIF, COALESCE, GREATEST, a simple CASE, a CASE
// in a CASE's condition, NOT IN and BETWEEN in a CASE's condition) nested n levels, against themselves and against one constant apart at the
// innermost level, which should grow near linearly where doubling per level was the fault.
// Last, an IN chain and a CASE in a CASE's condition nested n levels against the same text one
// constant apart innermost, with the heap's peak: each level is read by every level above it, and
// its text must be held once, not again for each of them (the peak grew with the square and more).
// And a CASE whose WHEN compares the CASE below, and a simple CASE of the CASE below, in WHERE.
#define QL_HEAP_METER_DEFINE
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "heap_meter.hpp"
#include "engine/equivalence/check.hpp"
#include "engine/schema/model.hpp"

namespace {

using namespace quorlane;

const schema::SchemaDefinition& schema_doc() {
  static const schema::SchemaDefinition doc = [] {
    std::string yaml = "tables:\n";
    for (int i = 0; i < 21; ++i)
      yaml += "  t" + std::to_string(i) + ":\n    columns:\n      - {name: id, type: INT}\n      - {name: v, type: INT}\n";
    auto d = schema::from_yaml_str(yaml);
    if (!d) throw std::runtime_error("benchmark schema does not load");
    return *d;
  }();
  return doc;
}

std::string joins(int n, bool reversed) {
  std::string sql = "SELECT t0.id FROM t0";
  for (int i = 1; i <= n; ++i) {
    const std::string t = "t" + std::to_string(i), prev = "t" + std::to_string(i - 1);
    sql += " JOIN " + t + " ON " + (reversed ? prev + ".id = " + t + ".id" : t + ".id = " + prev + ".id");
  }
  return sql + " WHERE t0.v > 1";
}

void BM_TwentyJoins(benchmark::State& state) {
  const std::string a = joins(20, false), b = joins(20, true);
  for (auto _ : state) {
    auto r = equivalence::check_equivalence(a, b, schema_doc());
    if (!r.equivalent) state.SkipWithError("the two join orders should be equivalent");
    benchmark::DoNotOptimize(r);
  }
}

// "v <cmp> 0 <joiner> v <cmp> 1 ..." against "v <list> (0, 1, ...)", n terms.
void chain_against_list(benchmark::State& state, const char* cmp, const char* joiner, const char* list) {
  const int n = static_cast<int>(state.range(0));
  std::string a = std::string("SELECT id FROM t0 WHERE v ") + cmp + " 0";
  std::string b = std::string("SELECT id FROM t0 WHERE v ") + list + " (0";
  for (int k = 1; k < n; ++k) a += std::string(" ") + joiner + " v " + cmp + " " + std::to_string(k), b += ", " + std::to_string(k);
  b += ")";
  for (auto _ : state) {
    auto r = equivalence::check_equivalence(a, b, schema_doc());
    if (!r.equivalent) state.SkipWithError("the chain and its list should be equivalent");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(n);
}

void BM_OrChain(benchmark::State& state) { chain_against_list(state, "=", "OR", "IN"); }
void BM_AndChain(benchmark::State& state) { chain_against_list(state, "<>", "AND", "NOT IN"); }

// `open` n times around "v > 0", closed as often, against the one level.
void nested_against_one(benchmark::State& state, const std::string& open) {
  const int n = static_cast<int>(state.range(0));
  const auto nest = [&](int levels) {
    std::string sql = "SELECT id FROM t0 WHERE ";
    for (int k = 0; k < levels; ++k) sql += open;
    sql += "v > 0";
    return sql + std::string(static_cast<std::size_t>(levels), ')');
  };
  const std::string a = nest(n), b = nest(1);
  for (auto _ : state) {
    auto r = equivalence::check_equivalence(a, b, schema_doc());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(n);
}

void BM_NestedIn(benchmark::State& state) { nested_against_one(state, "id IN (SELECT id FROM t0 WHERE "); }
void BM_NestedExists(benchmark::State& state) { nested_against_one(state, "EXISTS (SELECT 1 FROM t0 WHERE "); }

// `open` n times around "v", each closed by `close`, as an output column; against itself, or
// (range 1) against the text whose innermost level is closed by `other` instead.
void nested_call(benchmark::State& state, const std::string& open, const std::string& close, const std::string& other) {
  const int n = static_cast<int>(state.range(0));
  const auto nest = [&](const std::string& innermost) {
    std::string sql = "SELECT ";
    for (int k = 0; k < n; ++k) sql += open;
    sql += "v" + innermost;
    for (int k = 1; k < n; ++k) sql += close;
    return sql + " AS x FROM t0";
  };
  const std::string a = nest(close), b = state.range(1) ? nest(other) : a;
  for (auto _ : state) {
    auto r = equivalence::check_equivalence(a, b, schema_doc());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(n);
}

void BM_NestedNullif(benchmark::State& state) { nested_call(state, "nullif(", ", 1)", ", 2)"); }
void BM_NestedCoalesce(benchmark::State& state) { nested_call(state, "coalesce(", ", 1)", ", 2)"); }
void BM_NestedGreatest(benchmark::State& state) { nested_call(state, "greatest(", ", 1)", ", 2)"); }
void BM_NestedSimpleCase(benchmark::State& state) {
  nested_call(state, "CASE ", " WHEN 1 THEN 2 ELSE 3 END", " WHEN 2 THEN 2 ELSE 3 END");
}
void BM_NestedNotIn(benchmark::State& state) {
  nested_call(state, "CASE WHEN ", " NOT IN (1, 5, 6) THEN 2 ELSE 3 END", " NOT IN (2, 5, 6) THEN 2 ELSE 3 END");
}
void BM_NestedBetween(benchmark::State& state) {
  nested_call(state, "CASE WHEN ", " BETWEEN 1 AND 5 THEN 2 ELSE 3 END", " BETWEEN 2 AND 5 THEN 2 ELSE 3 END");
}

// Times a check of the pair and keeps the heap's peak above what was in use before it.
void pair_with_peak(benchmark::State& state, const std::string& a, const std::string& b, int n) {
  std::int64_t peak = 0;
  for (auto _ : state) {
    const bench::heap::Counting counting;
    const std::int64_t before = bench::heap::in_use();
    bench::heap::reset_peak();
    auto r = equivalence::check_equivalence(a, b, schema_doc());
    benchmark::DoNotOptimize(r);
    peak = bench::heap::peak() - before;
  }
  state.counters["peak_heap_mb"] = static_cast<double>(peak) / (1 << 20);
  state.SetComplexityN(n);
}

// `open` n times around "v > k", closed by `close` (given the level), as a filter; k = 0 against
// k = 1, so that the pair differs only innermost.
void nested_differing_innermost(benchmark::State& state, const std::string& open, std::string (*close)(int)) {
  const int n = static_cast<int>(state.range(0));
  const auto nest = [&](int k) {
    std::string sql = "SELECT id FROM t0 WHERE ";
    for (int i = 0; i < n; ++i) sql += open;
    sql += "v > " + std::to_string(k);
    for (int i = 0; i < n; ++i) sql += close(i);
    return sql;
  };
  const std::string a = nest(0), b = nest(1);
  pair_with_peak(state, a, b, n);
}

// A CASE whose WHEN compares the value of the CASE below, n levels, in WHERE, against the same
// text one constant apart innermost: each level's form is read once (it doubled per level).
void BM_NestedValueCaseInWhereDifferingInnermost(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto nest = [&](int k) {
    std::string e = "v + " + std::to_string(k);
    for (int i = 0; i < n; ++i) {
      const std::string l = std::to_string(i);
      e = "CASE WHEN (" + e + ") > " + std::to_string(i % 4) + " THEN id - " + l + " ELSE v + " + l + " END";
    }
    return "SELECT id FROM t0 WHERE " + e + " > 0";
  };
  const std::string a = nest(1), b = nest(2);
  pair_with_peak(state, a, b, n);
}

// A simple CASE whose value is the CASE below, n levels, in WHERE, against the same text one
// constant apart innermost: each level is respelt as its searched form, and the text of a
// difference reads every level back as written; each node is hashed once for that, where each
// level's whole text was printed (400 levels took 10 s).
void BM_NestedSimpleValueCaseInWhereDifferingInnermost(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto nest = [&](int k) {
    std::string e = "v + " + std::to_string(k);
    for (int i = 0; i < n; ++i) e = "CASE v WHEN " + std::to_string(i % 5) + " THEN " + e + " ELSE id - " + std::to_string(i) + " END";
    return "SELECT id FROM t0 WHERE " + e + " > 0";
  };
  pair_with_peak(state, nest(1), nest(2), n);
}

void BM_NestedInDifferingInnermost(benchmark::State& state) {
  nested_differing_innermost(state, "id IN (SELECT id FROM t0 WHERE ", [](int) { return std::string(")"); });
}
void BM_NestedCaseConditionDifferingInnermost(benchmark::State& state) {
  nested_differing_innermost(state, "(CASE WHEN ", [](int i) {
    return " THEN v > " + std::to_string(i % 5) + " ELSE v < " + std::to_string(i % 3) + " END)";
  });
}

}  // namespace

BENCHMARK(BM_TwentyJoins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrChain)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AndChain)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NestedIn)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NestedExists)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
#define NESTED_CALL_ARGS ArgsProduct({{25, 50, 100, 200, 400}, {0, 1}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_NestedNullif)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedCoalesce)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedGreatest)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedSimpleCase)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedNotIn)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedBetween)->NESTED_CALL_ARGS;
BENCHMARK(BM_NestedInDifferingInnermost)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NestedCaseConditionDifferingInnermost)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NestedValueCaseInWhereDifferingInnermost)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NestedSimpleValueCaseInWhereDifferingInnermost)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();

// Building, cloning and dropping large syntax trees: nodes per second, and heap bytes per
// node (the allocator's bytes in use, its own overhead included).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "sql/ast/ast.hpp"
#include "tree_shapes.hpp"

namespace {

// The figure covers the whole process, so only the difference between two readings says what a
// tree holds.
std::size_t heap_in_use() { return mallinfo2().uordblks; }

using bench::make_tree;
using vernatic::Expression;

std::int64_t node_count(int n, bool wide) { return bench::tree_node_count(n, wide); }

// `bytes` is the size of one tree, not a sum over the iterations, so it is divided by `nodes`
// alone. Benchmarks that measure no heap pass 0 and show 0 bytes per node. `nodes` must not be
// zero.
void report(benchmark::State& state, std::int64_t nodes, std::size_t bytes) {
  state.SetItemsProcessed(state.iterations() * nodes);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes_per_node"] = static_cast<double>(bytes) / static_cast<double>(nodes);
}

void BM_Build(benchmark::State& state, bool wide) {
  int n = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t before = heap_in_use();
    Expression e = make_tree(n, wide);
    // Read while `e` is still alive, so the difference is what the finished tree holds. Each
    // iteration overwrites it and the last one is reported.
    bytes = heap_in_use() - before;
    benchmark::DoNotOptimize(e);
    // Moving the tree into an inner scope frees it while the clock is stopped. Left to the end of
    // the loop body, `e` would be destroyed after ResumeTiming and its teardown would count as
    // build time.
    state.PauseTiming();
    { Expression drop = std::move(e); }
    state.ResumeTiming();
  }
  report(state, node_count(n, wide), bytes);
}

void BM_Clone(benchmark::State& state, bool wide) {
  int n = static_cast<int>(state.range(0));
  Expression tree = make_tree(n, wide);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t before = heap_in_use();
    // The source tree was built before the loop, so the heap difference counts the copy alone.
    Expression c = tree.clone();
    bytes = heap_in_use() - before;
    benchmark::DoNotOptimize(c);
    state.PauseTiming();
    { Expression drop = std::move(c); }
    state.ResumeTiming();
  }
  report(state, node_count(n, wide), bytes);
}

void BM_Drop(benchmark::State& state, bool wide) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The reverse of BM_Build: building is untimed, and the clock runs only for the move into
    // `drop` and its destruction.
    state.PauseTiming();
    Expression e = make_tree(n, wide);
    state.ResumeTiming();
    { Expression drop = std::move(e); }
  }
  report(state, node_count(n, wide), 0);
}

void BM_Compare(benchmark::State& state, bool wide) {
  int n = static_cast<int>(state.range(0));
  Expression a = make_tree(n, wide);
  Expression b = a.clone();
  // A clone holds the same content in separate nodes, so no difference ends the comparison early.
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
  report(state, node_count(n, wide), 0);
}

void BM_DebugText(benchmark::State& state, bool wide) {
  int n = static_cast<int>(state.range(0));
  Expression a = make_tree(n, wide);
  for (auto _ : state) {
    std::string s = vernatic::debug_string(a);
    benchmark::DoNotOptimize(s);
  }
  report(state, node_count(n, wide), 0);
}

// The captured flag is `wide`, and Arg is the size given to make_tree, not a node count. Compare
// the two shapes by the nodes counter or the item rate.
BENCHMARK_CAPTURE(BM_Build, deep, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, wide, true)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Clone, deep, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Clone, wide, true)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Drop, deep, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Drop, wide, true)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compare, deep, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DebugText, deep, false)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

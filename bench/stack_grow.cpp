// Cost of the stack-growth guard. The in-place path runs on every recursive parser, generator and
// walk step, so it has to stay close to a plain call; the segment path is taken only when the
// stack runs low.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sql/stack.hpp"
#include "sql/worker.hpp"

namespace {

__attribute__((noinline)) std::uint64_t step(std::uint64_t x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

void BM_DirectCall(benchmark::State& state) {
  std::uint64_t x = 0;
  for (auto _ : state) {
    x = step(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_DirectCall);

void BM_MaybeGrowInPlace(benchmark::State& state) {
  std::uint64_t x = 0;
  (void)vernatic::remaining_stack();  // the thread's bounds are looked up once, outside the loop
  for (auto _ : state) {
    x = vernatic::maybe_grow([&] { return step(x); });
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_MaybeGrowInPlace);

// One switch onto a segment and back (the thread's spare segment is reused).
void BM_GrowSegmentRoundTrip(benchmark::State& state) {
  std::uint64_t x = 0;
  for (auto _ : state) {
    x = vernatic::grow(vernatic::kStackSegmentSize, [&] { return step(x); });
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_GrowSegmentRoundTrip);

// What the transpile and format workers pay around the engine per call: the calling thread's kept
// 32 MiB stack, against a 32 MiB thread started and joined per call.
void BM_WorkerStackRoundTrip(benchmark::State& state) {
  std::uint64_t x = 0;
  for (auto _ : state) {
    auto r = vernatic::run_on_worker_stack(std::size_t{32} << 20, [&] { return step(x); });
    x = *r;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_WorkerStackRoundTrip);

void BM_WorkerThreadRoundTrip(benchmark::State& state) {
  std::uint64_t x = 0;
  for (auto _ : state) {
    auto r = vernatic::run_on_worker(std::size_t{32} << 20, [&] { return step(x); });
    x = *r;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_WorkerThreadRoundTrip)->UseRealTime();

__attribute__((noinline)) std::uint64_t deep(std::uint64_t n) {
  volatile char pad[256];
  pad[0] = 1;
  if (n == 0) return 0;
  return vernatic::maybe_grow([&] { return deep(n - 1); }) + static_cast<std::uint64_t>(pad[0]);
}

// Deep recursion that spans many segments; reported per level.
void BM_DeepRecursionPerLevel(benchmark::State& state) {
  const auto depth = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(deep(depth));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * depth));
}
BENCHMARK(BM_DeepRecursionPerLevel)->Arg(1'000)->Arg(200'000);

}  // namespace

BENCHMARK_MAIN();

#include "sql/worker.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "sql/error.hpp"
#include "sql/stack.hpp"

namespace {

using vernatic::Error;
using vernatic::Result;
using vernatic::run_on_worker;
using vernatic::WorkerFailure;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(Worker, ReturnsTheResultAndRunsOnAnotherThread) {
  const pthread_t caller = pthread_self();
  auto out = run_on_worker(32 * kMiB, [&] { return pthread_equal(caller, pthread_self()) ? -1 : 7; });
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, 7);

  int side = 0;
  auto done = run_on_worker(16 * kMiB, [&] { side = 3; });
  EXPECT_TRUE(done.has_value());
  EXPECT_EQ(side, 3);
}

TEST(Worker, ErrorResultOfTheWorkIsAValueNotAFailure) {
  auto out = run_on_worker(16 * kMiB, []() -> Result<int> {
    return vernatic::unexpected(Error::internal("inside"));
  });
  ASSERT_TRUE(out.has_value());
  ASSERT_FALSE(out->has_value());
  EXPECT_EQ(out->error(), Error::internal("inside"));
}

TEST(Worker, EscapingExceptionIsReportedAsPanicked) {
  auto shallow = run_on_worker(32 * kMiB, []() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(shallow.has_value());
  EXPECT_EQ(shallow.error().kind, WorkerFailure::Kind::Panicked);
  EXPECT_EQ(shallow.error().message("failed to spawn transpilation thread: {}", "transpilation thread panicked"),
            "transpilation thread panicked");

  // Work that itself returns an error result: the panic must not be mistaken for that result.
  auto wrapped = run_on_worker(16 * kMiB, []() -> Result<int> { throw std::logic_error("x"); });
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().message("Failed to spawn parser thread: {}", "Parser thread panicked"),
            "Parser thread panicked");

  // Thrown many segments deep, it still reaches the thread boundary intact.
  struct Deep {
    static int down(int n) {
      volatile char pad[1024];
      pad[0] = 0;
      if (n == 0) throw 5;
      return vernatic::maybe_grow([&] { return down(n - 1); }) + pad[0];
    }
  };
  auto deep = run_on_worker(16 * kMiB, [] { return Deep::down(50'000); });
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), (WorkerFailure{WorkerFailure::Kind::Panicked, {}}));

  auto ok = run_on_worker(16 * kMiB, [] { return 1; });  // nothing lingers from the panics
  EXPECT_TRUE(ok.has_value());
}

// The C library may hand a thread a cached stack larger than asked for, never a smaller one.
TEST(Worker, ThreadGetsAtLeastTheRequestedStack) {
  for (std::size_t size : {64 * kMiB, 16 * kMiB, 32 * kMiB}) {
    auto left = run_on_worker(size, [] { return vernatic::remaining_stack(); });
    ASSERT_TRUE(left.has_value());
    ASSERT_TRUE(left->has_value());
    EXPECT_GT(**left, size - kMiB / 2) << size;
  }
}

TEST(Worker, DeepRecursionOnASmallWorkerStack) {
  struct Deep {
    static std::uint64_t down(std::uint64_t n) {
      volatile char pad[1024];
      pad[0] = 1;
      if (n == 0) return 0;
      return vernatic::maybe_grow([&] { return down(n - 1); }) + static_cast<std::uint64_t>(pad[0]);
    }
  };
  // Smaller than the red zone: the first guarded step already moves to a segment.
  for (std::size_t size : {std::size_t{256} << 10, 2 * kMiB}) {
    auto out = run_on_worker(size, [] { return Deep::down(50'000); });
    ASSERT_TRUE(out.has_value()) << size;
    EXPECT_EQ(*out, 50'000u);
  }
}

TEST(Worker, ThreadCarriesTheGivenName) {
  auto name = run_on_worker(
      8 * kMiB,
      [] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        return std::string(buf);
      },
      "tag-analysis");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, "tag-analysis");
}

TEST(Worker, ThreadThatCannotStartGivesTheOsReason) {
  bool ran = false;
  auto out = run_on_worker(std::size_t{1} << 62, [&] { ran = true; return 1; });
  EXPECT_FALSE(ran);
  ASSERT_FALSE(out.has_value());
  const WorkerFailure& f = out.error();
  EXPECT_EQ(f.kind, WorkerFailure::Kind::SpawnFailed);
  EXPECT_THAT(f.reason, testing::MatchesRegex(".+ \\(os error [0-9]+\\)"));
  EXPECT_EQ(f.message("failed to spawn transpilation thread: {}", "transpilation thread panicked"),
            "failed to spawn transpilation thread: " + f.reason);
  EXPECT_EQ(f.message("Failed to spawn parser thread: {}", "Parser thread panicked"),
            "Failed to spawn parser thread: " + f.reason);
}

TEST(Worker, OsErrorTextNamesTheCode) {
  EXPECT_EQ(vernatic::os_error_text(EAGAIN), "Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(vernatic::os_error_text(EINVAL), "Invalid argument (os error 22)");
}

// The kept stack: same guarantees as a worker thread, on the calling thread.

std::uintptr_t frame_address() {
  volatile char here = 0;
  // Only the number leaves the frame; the empty asm hides its origin from the dangling-address check.
  auto address = reinterpret_cast<std::uintptr_t>(&here);
  __asm__ volatile("" : "+r"(address));
  return address;
}

TEST(WorkerStack, RunsOnTheCallingThreadWithAtLeastTheRequestedStack) {
  const pthread_t caller = pthread_self();
  const auto outside = vernatic::remaining_stack();
  for (std::size_t size : {32 * kMiB, 16 * kMiB, 64 * kMiB, 32 * kMiB}) {
    auto out = vernatic::run_on_worker_stack(size, [&] {
      return std::pair{pthread_equal(caller, pthread_self()) != 0, vernatic::remaining_stack()};
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->first) << size;
    ASSERT_TRUE(out->second.has_value());
    EXPECT_GT(*out->second, size - kMiB / 2) << size;
  }
  EXPECT_EQ(vernatic::remaining_stack(), outside);

  int side = 0;
  auto done = vernatic::run_on_worker_stack(16 * kMiB, [&] { side = 3; });
  EXPECT_TRUE(done.has_value());
  EXPECT_EQ(side, 3);
}

// The point of the kept stack: a second call does not map a new one.
TEST(WorkerStack, SecondCallRunsOnTheSameStack) {
  auto first = vernatic::run_on_worker_stack(32 * kMiB, frame_address);
  auto second = vernatic::run_on_worker_stack(32 * kMiB, frame_address);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // A call made from inside a call cannot share the stack in use.
  auto nested = vernatic::run_on_worker_stack(32 * kMiB, [] {
    const std::uintptr_t outer = frame_address();
    auto inner = vernatic::run_on_worker_stack(32 * kMiB, [] {
      return std::pair{frame_address(), vernatic::remaining_stack()};
    });
    return std::tuple{outer, inner, vernatic::remaining_stack()};
  });
  ASSERT_TRUE(nested.has_value());
  const auto& [outer, inner, after] = *nested;
  ASSERT_TRUE(inner.has_value());
  const std::uintptr_t distance = outer > inner->first ? outer - inner->first : inner->first - outer;
  EXPECT_GT(distance, 32 * kMiB);
  ASSERT_TRUE(inner->second.has_value());
  EXPECT_GT(*inner->second, 31 * kMiB);
  ASSERT_TRUE(after.has_value());
  EXPECT_GT(*after, 31 * kMiB);
}

TEST(WorkerStack, EscapingExceptionIsReportedAsPanicked) {
  auto shallow = vernatic::run_on_worker_stack(32 * kMiB, []() -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(shallow.has_value());
  EXPECT_EQ(shallow.error(), (WorkerFailure{WorkerFailure::Kind::Panicked, {}}));

  auto wrapped = vernatic::run_on_worker_stack(32 * kMiB, []() -> Result<int> { throw std::logic_error("x"); });
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().kind, WorkerFailure::Kind::Panicked);

  // Past the 32 MiB, on many segments, and thrown from the bottom.
  struct Deep {
    static int down(int n) {
      volatile char pad[1024];
      pad[0] = 0;
      if (n == 0) throw 5;
      return vernatic::maybe_grow([&] { return down(n - 1); }) + pad[0];
    }
  };
  auto deep = vernatic::run_on_worker_stack(32 * kMiB, [] { return Deep::down(60'000); });
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().kind, WorkerFailure::Kind::Panicked);

  auto error_result = vernatic::run_on_worker_stack(32 * kMiB, []() -> Result<int> {
    return vernatic::unexpected(Error::internal("inside"));
  });
  ASSERT_TRUE(error_result.has_value());
  EXPECT_EQ(error_result->error(), Error::internal("inside"));
  auto ok = vernatic::run_on_worker_stack(32 * kMiB, [] { return 1; });
  EXPECT_TRUE(ok.has_value());
}

TEST(WorkerStack, StackThatCannotBeHadGivesTheOsReason) {
  bool ran = false;
  auto out = vernatic::run_on_worker_stack(std::size_t{1} << 62, [&] { ran = true; return 1; });
  EXPECT_FALSE(ran);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind, WorkerFailure::Kind::SpawnFailed);
  EXPECT_THAT(out.error().reason, testing::MatchesRegex(".+ \\(os error [0-9]+\\)"));
  EXPECT_EQ(out.error().message("failed to spawn transpilation thread: {}", ""),
            "failed to spawn transpilation thread: " + out.error().reason);
}

// Recursion as the engine's: every level through maybe_grow.
__attribute__((noinline)) std::uintptr_t touch_down(int n) {
  char pad[1024];
  for (std::size_t i = 0; i < sizeof pad; i += 256) pad[i] = static_cast<char>(n);
  // The buffer escapes, so every level keeps a frame of its own and writes it.
  __asm__ volatile("" : : "r"(pad) : "memory");
  if (n == 0) {
    auto address = reinterpret_cast<std::uintptr_t>(&pad[0]);
    __asm__ volatile("" : "+r"(address));
    return address;
  }
  const std::uintptr_t deepest = vernatic::maybe_grow([n] { return touch_down(n - 1); });
  __asm__ volatile("" : : "r"(pad) : "memory");
  return deepest;
}

bool resident(std::uintptr_t address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char in_core = 0;
  if (mincore(reinterpret_cast<void*>(address & ~(page - 1)), 1, &in_core) != 0) return true;
  return (in_core & 1) != 0;
}

// A deep call must not leave megabytes of the kept stack resident for the life of the thread.
TEST(WorkerStack, DeepCallGivesItsPagesBack) {
  // About 5 MiB of frames: deeper than what is kept warm, well within the 32 MiB.
  auto deepest = vernatic::run_on_worker_stack(32 * kMiB, [] { return touch_down(5'000); });
  ASSERT_TRUE(deepest.has_value());
  EXPECT_FALSE(resident(*deepest));
  auto shallow = vernatic::run_on_worker_stack(32 * kMiB, [] {
    const std::uintptr_t here = frame_address();
    return std::pair{here, resident(here)};
  });
  ASSERT_TRUE(shallow.has_value());
  EXPECT_TRUE(shallow->second);
  EXPECT_GT(shallow->first, *deepest + 4 * kMiB);
  // All of it on the kept stack: noting the depth must not send the recursion onto segments.
  EXPECT_LT(shallow->first - *deepest, 32 * kMiB);
}

}  // namespace

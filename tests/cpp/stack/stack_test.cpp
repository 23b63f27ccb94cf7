/*
 * Exercises the helpers that let recursion go deeper than a thread's own stack. maybe_grow runs a
 * callable in place while enough stack is left and otherwise on a separate segment, grow runs it
 * on a segment of the given size, and remaining_stack reports the bytes left, or nothing when the
 * limit is unknown. The recursive functions here call themselves through maybe_grow at each level,
 * so values, errors and exceptions have to travel back across every switch. Many tests read
 * remaining_stack before and after, since the limit must be restored on the way out.
 */
#include "sql/stack.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "sql/error.hpp"
#include "sql/worker.hpp"

namespace {

using vernatic::Error;
using vernatic::grow;
using vernatic::kStackRedZone;
using vernatic::kStackSegmentSize;
using vernatic::maybe_grow;
using vernatic::remaining_stack;
using vernatic::Result;

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Bounds {
  std::uintptr_t low = 0, high = 0;
  // The range is half-open: high is one past the last byte. Default bounds of 0 and 0 contain no
  // address.
  bool contains(std::uintptr_t a) const { return a >= low && a < high; }
};

Bounds own_thread_stack() {
  pthread_attr_t attr;
  Bounds b;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &low, &size);
    b.low = reinterpret_cast<std::uintptr_t>(low);
    b.high = b.low + size;
    pthread_attr_destroy(&attr);
  }
  return b;
}

// The cast keeps the low 8 bits: level 1 gives 138, and level 2 gives 269 - 256 = 13. Neighbouring
// levels thus get different marks, so a frame overwritten by the next one is noticed.
std::uint8_t level_mark(std::uint64_t n) { return static_cast<std::uint8_t>(n * 131 + 7); }

// What the recursion below returns when every level's buffer survived untouched.
std::uint64_t expected_sum(std::uint64_t depth) {
  std::uint64_t sum = 0;
  for (std::uint64_t n = 1; n <= depth; ++n) sum += level_mark(n);
  return sum;
}

struct Deepest {
  std::uintptr_t frame = 0;
};

// Each level keeps a 1 KiB buffer alive across the nested call, and checks it afterwards: a frame
// clobbered by a stack switch shows up as a wrong sum.
template <std::size_t kBuffer>
std::uint64_t deep_sum(std::uint64_t n, Deepest* deepest) {
  // volatile makes the compiler really write the bytes and read them back after the nested call.
  volatile std::uint8_t buf[kBuffer];
  const std::uint8_t mark = level_mark(n);
  for (std::size_t i = 0; i < kBuffer; i += 64) buf[i] = mark;
  buf[kBuffer - 1] = mark;
  if (n == 0) {
    if (deepest) deepest->frame = reinterpret_cast<std::uintptr_t>(&buf[0]);
    return 0;
  }
  const std::uint64_t below = maybe_grow([&] { return deep_sum<kBuffer>(n - 1, deepest); });
  // A damaged buffer returns a huge number, 2^63 - 1. The levels above still add their marks to
  // it, but the total stays far from the expected sum.
  for (std::size_t i = 0; i < kBuffer; i += 64)
    if (buf[i] != mark) return ~std::uint64_t{0} >> 1;
  if (buf[kBuffer - 1] != mark) return ~std::uint64_t{0} >> 1;
  // Level 0 returns 0 and adds no mark, so a depth of 2 gives 138 + 13 = 151, the same as
  // expected_sum(2).
  return below + mark;
}

TEST(StackGrowth, RunsInPlaceFromOneMebibyteLeft) {
  // The limit is inclusive: exactly 1,048,576 bytes left still fits, one byte less does not. An
  // unknown amount counts as not fitting.
  struct Case {
    std::optional<std::size_t> remaining;
    bool in_place;
  } cases[] = {
      {std::nullopt, false}, {0, false},         {1'048'575, false},
      {1'048'576, true},     {1'048'577, true},  {8 * kMiB, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vernatic::stack_fits(c.remaining), c.in_place) << (c.remaining ? *c.remaining : 0);
  EXPECT_EQ(kStackRedZone, 1'048'576u);
  EXPECT_EQ(kStackSegmentSize, 8'388'608u);
}

// 250,000 levels of 1 KiB frames need well over 250 MiB of stack: thirty-odd segments.
TEST(StackGrowth, RecursionFarDeeperThanTheThreadStackCompletes) {
  constexpr std::uint64_t kDepth = 250'000;
  auto outcome = vernatic::run_on_worker(kStackSegmentSize, [&] {
    Deepest deepest;
    const std::uint64_t sum = deep_sum<1024>(kDepth, &deepest);
    // Asked inside the worker, so the bounds are those of the stack the recursion started on.
    return std::pair{sum, !own_thread_stack().contains(deepest.frame)};
  });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->first, expected_sum(kDepth));
  EXPECT_TRUE(outcome->second) << "the deepest frame should lie on a segment, not on the thread's stack";
}

TEST(StackGrowth, MillionLevelsOnTheMainThread) {
  constexpr std::uint64_t kDepth = 1'000'000;
  const auto before = remaining_stack();
  EXPECT_EQ(deep_sum<64>(kDepth, nullptr), expected_sum(kDepth));
  // Back on the thread's own stack, measured against its own limit again.
  EXPECT_EQ(remaining_stack(), before);
}

TEST(StackGrowth, SegmentHasTheRequestedSizeAndLimitIsRestored) {
  const auto outside = remaining_stack();
  ASSERT_TRUE(outside.has_value());
  // The last size, 64 KiB, is smaller than the red zone; grow must still honour it.
  for (std::size_t size : {2 * kMiB, kStackSegmentSize, std::size_t{64} << 10}) {
    const auto inside = grow(size, [] { return remaining_stack(); });
    ASSERT_TRUE(inside.has_value());
    EXPECT_LE(*inside, size);
    // Less than 16 KiB of the segment may be used up by the time the callable measures it.
    EXPECT_GT(*inside, size - (16u << 10)) << size;
  }
  const auto nested = grow(4 * kMiB, [] {
    const auto first = remaining_stack();
    const auto second = grow(2 * kMiB, [] { return remaining_stack(); });
    const auto again = remaining_stack();
    return std::tuple{first, second, again};
  });
  EXPECT_GT(*std::get<0>(nested), 3 * kMiB);
  EXPECT_LE(*std::get<1>(nested), 2 * kMiB);
  // Once the inner segment is left, the outer one's limit must be back, so both readings in the
  // outer callable agree.
  EXPECT_EQ(std::get<0>(nested), std::get<2>(nested));
  const auto after = remaining_stack();
  ASSERT_TRUE(after.has_value());
  // Same frame, same stack pointer: the figure must be exactly what it was.
  EXPECT_EQ(*after, *outside);
}

struct Destructions {
  std::uint64_t count = 0;
};
// Counts the frames that were really unwound, one guard for each level.
struct CountsDestruction {
  Destructions* d;
  ~CountsDestruction() { ++d->count; }
};

std::uint64_t throw_at_bottom(std::uint64_t n, Destructions* d) {
  CountsDestruction guard{d};
  volatile char pad[1024];
  pad[0] = static_cast<char>(n);
  if (n == 0) throw std::runtime_error("bottom reached");
  // The addition after the call reads pad, so each frame has to stay alive until the nested call
  // ends.
  return maybe_grow([&] { return throw_at_bottom(n - 1, d); }) + static_cast<std::uint64_t>(pad[0]);
}

// On a worker with a known 8 MiB stack, so the throw always crosses segments whatever the
// limits of the test process are.
TEST(StackGrowth, ExceptionFromDeepInsideUnwindsEveryLevel) {
  constexpr std::uint64_t kDepth = 100'000;
  auto ran = vernatic::run_on_worker(kStackSegmentSize, [&] {
    const auto before = remaining_stack();
    for (int round = 0; round < 2; ++round) {  // the second round reuses the thread's spare segment
      Destructions d;
      try {
        (void)throw_at_bottom(kDepth, &d);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "bottom reached");
      }
      // Levels run from kDepth down to 0, which makes kDepth + 1 guards.
      EXPECT_EQ(d.count, kDepth + 1);
      EXPECT_EQ(remaining_stack(), before);
    }
    EXPECT_EQ(deep_sum<1024>(20'000, nullptr), expected_sum(20'000));
  });
  EXPECT_TRUE(ran.has_value());
}

TEST(StackGrowth, ExceptionOfAnyTypeCrossesASegment) {
  try {
    grow(kStackSegmentSize, []() -> int { throw 42; });
    ADD_FAILURE() << "no exception";
  } catch (int v) {
    EXPECT_EQ(v, 42);
  }
  EXPECT_THROW(grow(kStackSegmentSize, [] { grow(kStackSegmentSize, [] { throw std::bad_alloc(); }); }),
               std::bad_alloc);
}

Result<std::uint64_t> checked_depth(std::uint64_t n, std::uint64_t fail_at) {
  volatile char pad[1024];
  // Each level above 0 adds this 1, so a run without failure returns its own depth.
  pad[0] = 1;
  // Tested before the end of the recursion. A fail_at of all ones is never reached, while 7 fails
  // after 59,993 nested calls from 60,000.
  if (n == fail_at) return vernatic::unexpected(Error::parse(3, 4, 10, 12, "failed at " + std::to_string(n)));
  if (n == 0) return std::uint64_t{0};
  Result<std::uint64_t> below = maybe_grow([&] { return checked_depth(n - 1, fail_at); });
  if (!below) return below;
  return *below + static_cast<std::uint64_t>(pad[0]);
}

TEST(StackGrowth, ErrorResultComesBackUnchanged) {
  constexpr std::uint64_t kDepth = 60'000;
  auto ok = checked_depth(kDepth, ~std::uint64_t{0});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, kDepth);
  auto bad = checked_depth(kDepth, 7);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), Error::parse(3, 4, 10, 12, "failed at 7"));
}

TEST(StackGrowth, ResultsOfEveryShapeCrossASegment) {
  // A unique_ptr cannot be copied, so the result has to be moved off the segment.
  auto owned = grow(kStackSegmentSize, [] { return std::make_unique<std::string>("moved out"); });
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(*owned, "moved out");

  int target = 1;
  // The int& return type must be spelled out, or the lambda would return a copy and the address
  // check would fail.
  int& ref = grow(kStackSegmentSize, [&]() -> int& { return target; });
  EXPECT_EQ(&ref, &target);

  int side = 0;
  grow(kStackSegmentSize, [&] { side = 5; });
  EXPECT_EQ(side, 5);

  const auto fn = [] { return std::string(100, 'x'); };  // a const callable
  EXPECT_EQ(maybe_grow(fn), std::string(100, 'x'));
}

TEST(StackGrowth, UnknownLimitRunsEveryStepOnASegment) {
  auto outcome = vernatic::run_on_worker(kStackSegmentSize, [] {
    // Marks the limit as unknown for this thread, so maybe_grow has to take a segment. Inside it
    // the limit is known again, which is what inside shows.
    vernatic::detail::tl_stack = {vernatic::detail::kNoStackLimit, true};
    const bool unknown = !remaining_stack().has_value();
    const auto inside = maybe_grow([] { return remaining_stack(); });
    const std::uint64_t sum = deep_sum<1024>(20'000, nullptr);
    const bool still_unknown = !remaining_stack().has_value();
    return unknown && still_unknown && inside && *inside <= kStackSegmentSize && sum == expected_sum(20'000);
  });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome);
}

}  // namespace

// Cutting key ranges into segments and buckets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/data_parity/segment.hpp"

namespace dp = quorlane::data_parity;

namespace {

// Pins how a key range is cut: boundaries along one column, segments formed from several columns'
// boundaries, the order of bounds, and buckets inside one segment. The tests share no state;
// ints() turns returned keys back into plain numbers for comparison. The central check sends a
// key's offset through bucket_of_offset and the resulting bucket through bucket_segment, and the
// two must agree for both kinds of arithmetic. Random ranges come from a fixed seed, so a failure
// repeats.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::vector<std::int64_t> ints(const std::vector<dp::KeyValue>& v) {
  std::vector<std::int64_t> out;
  for (const auto& k : v) out.push_back(k.as_int());
  return out;
}

using I64s = std::vector<std::int64_t>;

// Splits are rounded down as offsets from the lower bound: -10..0 in 4 parts has offsets 0, 2, 5,
// 7 and 10, hence -8 and -3. More parts than keys gives each integer once, and an empty, reversed
// or zero-part range returns its two bounds as they came.
TEST(ColumnBoundaries, IntegerRanges) {
  struct Case {
    std::int64_t lo, hi;
    std::uint64_t parts;
    I64s expected;
  };
  for (const Case& c : {Case{0, 10, 4, {0, 2, 5, 7, 10}}, Case{0, 3, 32, {0, 1, 2, 3}}, Case{-10, 0, 4, {-10, -8, -5, -3, 0}},
                        Case{5, 5, 4, {5, 5}}, Case{10, 5, 4, {10, 5}}, Case{0, 10, 0, {0, 10}},
                        Case{kMin, kMax, 4, {kMin, kMax}},  // the width overflows: no split
                        Case{0, 5, std::uint64_t{1} << 63, {0, 1, 2, 3, 4, 5}},  // no loop over the part count
                        Case{kMax - 4, kMax, 2, {kMax - 4, kMax - 2, kMax}}}) {
    EXPECT_EQ(ints(dp::column_boundaries(dp::KeyValue::integer(c.lo), dp::KeyValue::integer(c.hi), c.parts)), c.expected)
        << c.lo << ".." << c.hi << " / " << c.parts;
  }
}

TEST(ColumnBoundaries, TextBoundsAreNotSplit) {
  auto b = dp::column_boundaries(dp::KeyValue::text("a"), dp::KeyValue::text("z"), 32);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].as_text(), "a");
  EXPECT_EQ(b[1].as_text(), "z");
  // One text bound is enough to prevent a split, since there is no numeric width to divide.
  auto mixed = dp::column_boundaries(dp::KeyValue::integer(1), dp::KeyValue::text("z"), 32);
  EXPECT_EQ(mixed.size(), 2u);
}

TEST(CartesianSegments, FirstColumnVariesSlowest) {
  auto I = dp::KeyValue::integer;
  // Four boundaries make three intervals and three make two, hence 3 * 2 = 6 segments.
  auto segs = dp::cartesian_segments({{I(0), I(1), I(2), I(3)}, {I(10), I(20), I(30)}});
  ASSERT_EQ(segs.size(), 6u);
  std::vector<std::pair<I64s, I64s>> got;
  for (const auto& s : segs) got.emplace_back(ints(s.lower), ints(s.upper));
  EXPECT_EQ(got, (std::vector<std::pair<I64s, I64s>>{{{0, 10}, {1, 20}},
                                                        {{0, 20}, {1, 30}},
                                                        {{1, 10}, {2, 20}},
                                                        {{1, 20}, {2, 30}},
                                                        {{2, 10}, {3, 20}},
                                                        {{2, 20}, {3, 30}}}));
  EXPECT_TRUE(dp::cartesian_segments({}).empty());
  EXPECT_EQ(dp::cartesian_segments({{I(4), I(9)}}).size(), 1u);
}

TEST(BoundsOrder, PositionThenLength) {
  auto I = dp::KeyValue::integer;
  EXPECT_TRUE(dp::bounds_less({I(1), I(5)}, {I(2), I(0)}));
  EXPECT_TRUE(dp::bounds_less({I(1)}, {I(1), I(0)}));
  EXPECT_FALSE(dp::bounds_less({I(7)}, {I(7)}));
  // An integer sorts before a text even when both show the same digits.
  EXPECT_TRUE(dp::bounds_less({I(7)}, {dp::KeyValue::text("7")}));
}

TEST(BucketSegment, BoundsOfOneBucket) {
  using A = dp::BucketArithmetic;
  auto s0 = dp::bucket_segment(100, 200, 32, 0, A::Double);
  EXPECT_EQ(ints(s0.lower), I64s{100});
  // Bucket 1 starts at offset ceil(1 * 100 / 32) = ceil(3.125) = 4, so bucket 0 ends, exclusively,
  // at 104.
  EXPECT_EQ(ints(s0.upper), I64s{104});
  auto last = dp::bucket_segment(100, 200, 32, 31, A::Double);
  EXPECT_EQ(ints(last.upper), I64s{200});
  // Out-of-range bucket numbers from a host stay inside the range.
  EXPECT_EQ(ints(dp::bucket_segment(100, 200, 32, 99, A::Double).upper), I64s{200});
  EXPECT_EQ(ints(dp::bucket_segment(100, 200, 32, -3, A::Double).lower), I64s{100});
}

// Every key must lie in the segment of the bucket the query puts it in, rounding included:
// otherwise a difference in a bucket can be looked for where its row is not.
TEST(BucketSegment, HoldsExactlyTheKeysTheQueryAssigns) {
  using A = dp::BucketArithmetic;
  struct Range {
    std::int64_t lo;
    std::uint64_t width, buckets;
  };
  std::mt19937_64 rng(7);
  std::vector<Range> ranges = {{0, 711781, 21}, {-5, 10, 3}, {1, 1, 32}, {0, 100, 32}, {kMin, 1000, 7}};
  // Widths reach up to 2^49 and bucket counts up to 64, so offset * buckets can pass 2^53, beyond
  // which a double no longer holds every integer and rounding can move a key across an edge.
  for (int i = 0; i < 200; ++i)
    ranges.push_back({static_cast<std::int64_t>(rng() % 1000000) - 500000, 1 + rng() % (std::uint64_t{1} << (10 + i % 40)),
                      1 + rng() % 64});
  for (A arithmetic : {A::Double, A::Integer}) {
    for (const Range& r : ranges) {
      const std::int64_t hi = r.lo + static_cast<std::int64_t>(r.width);
      std::vector<std::uint64_t> offsets = {0, r.width - 1};
      for (int k = 0; k < 40; ++k) offsets.push_back(rng() % r.width);
      for (std::uint64_t b = 0; b < r.buckets; ++b) {  // the neighbours of every bucket edge
        double edge = std::ceil(static_cast<double>(b) * static_cast<double>(r.width) / static_cast<double>(r.buckets));
        for (int d = -2; d <= 2; ++d) {
          double o = edge + d;
          // Offsets outside the range are dropped before the cast, because converting a negative
          // double such as -2 to an unsigned integer is undefined.
          if (o >= 0 && o < static_cast<double>(r.width)) offsets.push_back(static_cast<std::uint64_t>(o));
        }
      }
      for (std::uint64_t off : offsets) {
        std::int64_t b = dp::bucket_of_offset(off, r.width, r.buckets, arithmetic);
        dp::Segment s = dp::bucket_segment(r.lo, hi, r.buckets, b, arithmetic);
        std::int64_t key = r.lo + static_cast<std::int64_t>(off);
        EXPECT_TRUE(s.lower[0].as_int() <= key && key < s.upper[0].as_int())
            << "key " << key << " bucket " << b << " of " << r.lo << ".." << hi << " / " << r.buckets;
      }
    }
  }
}

TEST(BucketOfOffset, FollowsTheQueryFormula) {
  using A = dp::BucketArithmetic;
  // 3 * 32 / 100 = 0.96 falls in bucket 0, and 4 * 32 / 100 = 1.28 in bucket 1.
  EXPECT_EQ(dp::bucket_of_offset(3, 100, 32, A::Double), 0);
  EXPECT_EQ(dp::bucket_of_offset(4, 100, 32, A::Double), 1);
  EXPECT_EQ(dp::bucket_of_offset(100, 100, 32, A::Double), 31);  // LEAST(..., N - 1)
  EXPECT_EQ(dp::bucket_of_offset(100, 100, 32, A::Integer), 32);  // intDiv has no cap
  // A zero width leaves nothing to divide by, so the answer is bucket 0.
  EXPECT_EQ(dp::bucket_of_offset(0, 0, 32, A::Double), 0);
}

}  // namespace

// The arithmetic of cutting a key space into segments and buckets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/data_parity/diff.hpp"

namespace quorlane::data_parity {

// One box of the key space: per key column a lower bound (inclusive) and an upper bound,
// exclusive for an Int and inclusive for a Text. An Int upper bound at the largest 64-bit
// value is inclusive too, since no key lies above it.
struct Segment {
  std::vector<KeyValue> lower;
  std::vector<KeyValue> upper;
  friend bool operator==(const Segment& a, const Segment& b) { return a.lower == b.lower && a.upper == b.upper; }
};

const KeyValue& key_min(const KeyValue& a, const KeyValue& b);
const KeyValue& key_max(const KeyValue& a, const KeyValue& b);

// Cuts [lower, upper] of one column into up to `parts` intervals; gives at least the two
// bounds, in order, without repeats.
std::vector<KeyValue> column_boundaries(const KeyValue& lower, const KeyValue& upper, std::uint64_t parts);

// The intervals of every column combined, the first column varying slowest.
std::vector<Segment> cartesian_segments(const std::vector<std::vector<KeyValue>>& boundaries);

// Whether bound list a orders before b (position by position, then the shorter first).
bool bounds_less(const std::vector<KeyValue>& a, const std::vector<KeyValue>& b);

// How the bucket query puts a key into a bucket: in doubles, or in exact integers.
enum class BucketArithmetic : std::uint8_t { Double, Integer };

// The bucket the query assigns to the key lo + offset, for `buckets` buckets over [lo, hi].
std::int64_t bucket_of_offset(std::uint64_t offset, std::uint64_t width, std::uint64_t buckets,
                              BucketArithmetic arithmetic);

// The one-column segment of bucket b of [lo, hi] cut into `buckets` buckets: exactly the
// keys the bucket query puts into that bucket, rounding included.
Segment bucket_segment(std::int64_t lo, std::int64_t hi, std::uint64_t buckets, std::int64_t b,
                       BucketArithmetic arithmetic);

}  // namespace quorlane::data_parity

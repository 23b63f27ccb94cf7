/*
 * Splits key ranges into segments and maps bucket numbers back to the key ranges they cover.
 * Column boundaries feed the cartesian product, which yields one segment per combination of
 * neighbouring boundaries. For buckets, one function computes the number of an offset and another
 * searches it for the edges, so both follow the same rounding.
 */
#include "engine/data_parity/segment.hpp"

#include <algorithm>
#include <cmath>

#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity {
namespace {
__extension__ typedef unsigned __int128 U128;  // exact products of two 64-bit values
}  // namespace

// Returns a reference to one of the arguments, a on a tie, so the result must not outlive them.
const KeyValue& key_min(const KeyValue& a, const KeyValue& b) { return b < a ? b : a; }
const KeyValue& key_max(const KeyValue& a, const KeyValue& b) { return a < b ? b : a; }

std::vector<KeyValue> column_boundaries(const KeyValue& lower, const KeyValue& upper, std::uint64_t parts) {
  if (parts == 0 || !lower.is_int() || !upper.is_int()) return {lower, upper};
  const std::int64_t lo = lower.as_int();
  // The unsigned subtraction avoids signed overflow. A distance beyond the int64 maximum turns
  // negative and leaves the range unsplit.
  const auto range = static_cast<std::int64_t>(static_cast<std::uint64_t>(upper.as_int()) - static_cast<std::uint64_t>(lo));
  if (range <= 0) return {lower, upper};
  // More parts than integer steps give one boundary per step, the same as `range` parts.
  if (parts > static_cast<std::uint64_t>(range)) parts = static_cast<std::uint64_t>(range);
  std::vector<KeyValue> out;
  for (std::uint64_t l = 0; l <= parts; ++l) {
    double t = static_cast<double>(l) * static_cast<double>(range) / static_cast<double>(parts);
    // From 0 to 10 in 4 parts, t is 0, 2.5, 5 and 7.5, giving 0, 2, 5, 7 and then 10. The last
    // boundary is taken from upper itself, so rounding in the doubles cannot move it.
    std::int64_t v = l == parts ? upper.as_int() : saturating_add(lo, saturating_i64(t));
    if (out.empty() || out.back().as_int() != v) out.push_back(KeyValue::integer(v));
  }
  return out;
}

// Starts from one empty segment and extends it column by column: 3 and 2 boundaries give 2 * 1 = 2
// segments. A column with fewer than two boundaries empties the whole result.
std::vector<Segment> cartesian_segments(const std::vector<std::vector<KeyValue>>& boundaries) {
  if (boundaries.empty()) return {};
  std::vector<Segment> current(1);
  for (const auto& column : boundaries) {
    std::vector<Segment> next;
    for (const Segment& s : current)
      for (std::size_t k = 0; k + 1 < column.size(); ++k) {
        Segment n = s;
        n.lower.push_back(column[k]);
        n.upper.push_back(column[k + 1]);
        next.push_back(std::move(n));
      }
    current = std::move(next);
  }
  return current;
}

bool bounds_less(const std::vector<KeyValue>& a, const std::vector<KeyValue>& b) {
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (int c = KeyValue::compare(a[k], b[k])) return c < 0;
  return a.size() < b.size();
}

// With width 10 and 4 buckets, offset 5 gives 5 * 4 / 10 = 2. Offset 10 gives 4 in integer
// arithmetic, while the double path caps it at 3.
std::int64_t bucket_of_offset(std::uint64_t offset, std::uint64_t width, std::uint64_t buckets,
                              BucketArithmetic arithmetic) {
  if (width == 0 || buckets == 0) return 0;
  if (arithmetic == BucketArithmetic::Integer) {
    U128 q = static_cast<U128>(offset) * buckets / width;
    return q > static_cast<U128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(q);
  }
  // The query's own order of operations: CAST(k - lo AS DOUBLE) * N / W, floored, at most N - 1.
  double x = std::floor(static_cast<double>(offset) * static_cast<double>(buckets) / static_cast<double>(width));
  const std::uint64_t last = buckets - 1;
  std::int64_t b = saturating_i64(x);
  if (b < 0) b = 0;
  if (static_cast<std::uint64_t>(b) > last) b = static_cast<std::int64_t>(std::min<std::uint64_t>(last, INT64_MAX));
  return b;
}

Segment bucket_segment(std::int64_t lo, std::int64_t hi, std::uint64_t buckets, std::int64_t b,
                       BucketArithmetic arithmetic) {
  if (hi < lo) return Segment{{KeyValue::integer(lo)}, {KeyValue::integer(hi)}};
  if (buckets == 0) buckets = 1;
  const std::uint64_t width = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  const std::int64_t last = buckets - 1 > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                                               : static_cast<std::int64_t>(buckets - 1);
  if (b < 0) b = 0;
  if (b > last) b = last;
  // The smallest offset the query puts into bucket `target` or later; width + 1 when none.
  auto first_offset = [&](std::int64_t target) -> std::uint64_t {
    std::uint64_t a = 0, z = width;  // answer in [a, z + 1]
    // Once this test passes, z is a valid answer. The halving below then relies on bucket numbers
    // never falling as the offset grows.
    if (bucket_of_offset(z, width, buckets, arithmetic) < target) return width + 1;
    while (a < z) {
      std::uint64_t m = a + (z - a) / 2;
      if (bucket_of_offset(m, width, buckets, arithmetic) >= target) z = m;
      else a = m + 1;
    }
    return a;
  };
  auto at = [&](std::uint64_t offset) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + offset); };
  Segment s;
  // For lo 100, hi 110, 4 buckets and b 1, the first offsets of buckets 1 and 2 are 3 and 5, so
  // the segment is 103 to 105. A bucket that no offset falls into gets equal bounds.
  s.lower.push_back(KeyValue::integer(b == 0 ? lo : at(std::min(first_offset(b), width))));
  std::uint64_t next = b == last ? width + 1 : first_offset(b + 1);
  s.upper.push_back(KeyValue::integer(next > width ? hi : at(next)));
  return s;
}

}  // namespace quorlane::data_parity

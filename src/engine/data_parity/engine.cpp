/*
 * Runs table comparisons as state machines: start and step return either SQL tasks for the caller
 * to run or a final outcome. DataParitySession checks the filters, picks one stage and lets it
 * refuse bad responses before it is stepped. HashDiff narrows the key range by checksums, round
 * after round, until the differing parts are small enough to download and compare; JoinDiff probes
 * for repeated keys and then runs a single join. The phase and the pending segments describe the
 * tasks last sent out, so they must be set together with those tasks. Differences from all rounds
 * end in compute_diff_stats.
 */
#include "engine/data_parity/engine.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/data_parity/cascade.hpp"
#include "engine/data_parity/profile.hpp"
#include "engine/data_parity/recon.hpp"
#include "engine/data_parity/responses.hpp"

namespace quorlane::data_parity {
namespace {

// This key has no successor in 64 bits, so an upper bound equal to it is left as it is instead of
// being raised by one, which would overflow.
constexpr std::int64_t kMaxKey = std::numeric_limits<std::int64_t>::max();

// Two empty sides match whatever their hashes, as an aggregate over no rows may be NULL. With rows
// present both hashes must exist and agree, so a missing hash counts as a difference and leads to
// a closer look.
bool checksums_match(std::uint64_t c1, const std::optional<std::string>& h1, std::uint64_t c2,
                     const std::optional<std::string>& h2) {
  return c1 == c2 && (c1 == 0 || (h1 && h2 && *h1 == *h2));
}

// Addition that stops at the largest value. A wrapped sum would look small and send a huge segment
// to the downloads.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A bucket number as the database wrote it; an integral decimal such as "3.0" (a floored
// double as some drivers render it) reads as 3. Read only from rows that passed the check.
std::int64_t bucket_number(const Cell& c) { return c ? parse_whole_signed(*c).value_or(0) : 0; }

// The defaults describe a bucket that a table did not report: no rows and no hash.
struct Bucket {
  std::uint64_t count = 0;
  std::optional<std::string> hash;
};

// Reads rows of bucket number, count and hash. Cells absent from a short row fall back to the
// defaults, and if a number occurs twice the later row wins.
std::map<std::int64_t, Bucket> parse_bucket_rows(const SqlResponse& r) {
  std::map<std::int64_t, Bucket> out;
  for (const Row& row : r.rows) {
    Cell none;
    const Cell& b = row.size() > 0 ? row[0] : none;
    Bucket bucket;
    bucket.count = row.size() > 1 ? cell_count(&row[1]) : 0;
    bucket.hash = row.size() > 2 ? cell_text(&row[2]) : std::nullopt;
    out[bucket_number(b)] = std::move(bucket);
  }
  return out;
}

// The minima and maxima of a key-bounds row; none for a missing row, a NULL cell, or a row
// too short to hold both bounds of every key column.
std::optional<std::pair<std::vector<KeyValue>, std::vector<KeyValue>>> split_key_bounds(const SqlResponse* r,
                                                                                        std::size_t keys) {
  if (!r || r->rows.empty()) return std::nullopt;
  const Row& row = r->rows[0];
  // The row holds a minimum and a maximum for each key column, side by side. For two key columns
  // that is min1, max1, min2, max2, so even positions feed lo and odd ones hi.
  if (row.size() < 2 * keys) return std::nullopt;
  std::vector<KeyValue> lo, hi;
  for (std::size_t i = 0; i < 2 * keys; ++i) {
    if (!row[i]) return std::nullopt;
    (i % 2 == 0 ? lo : hi).push_back(parse_integer_text(*row[i]));
  }
  return std::make_pair(std::move(lo), std::move(hi));
}

// A segment queued twice for download would have its differences reported twice. The search is
// linear and looks only at the list it is given.
void push_unique(std::vector<Segment>& list, Segment s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

}  // namespace

std::optional<std::string> effective_where(const ReladiffConfig& config, TableSide side) {
  const auto& own = side == TableSide::Table1 ? config.where_clause_table1 : config.where_clause_table2;
  // The parentheses keep each filter whole: "a = 1 OR b = 2" joined with "c = 3" would otherwise
  // bind as a = 1 OR (b = 2 AND c = 3).
  if (config.where_clause && own) return "(" + *config.where_clause + ") AND (" + *own + ")";
  if (config.where_clause) return config.where_clause;
  return own;
}

// Key columns come first because diff_sorted_rows takes the leading cells of each row as its key.
// A value column that is already listed is not added again.
std::vector<std::string> fetched_columns(const ReladiffConfig& config) {
  std::vector<std::string> out = config.key_columns;
  auto add = [&](const std::string& name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  if (config.update_column) add(*config.update_column);
  for (const auto& c : config.extra_columns) add(c);
  return out;
}

// ---- HashDiff ----

HashDiff::HashDiff(ReladiffConfig config, TableRef table1, TableRef table2, SqlDialect dialect1, SqlDialect dialect2)
    : config_(std::move(config)),
      table1_(std::move(table1)),
      table2_(std::move(table2)),
      dialect1_(dialect1),
      dialect2_(dialect2),
      columns_(fetched_columns(config_)),
      phase_(config_.fingerprint_first ? Phase::Fingerprint : Phase::KeyRangeAndCount) {}

ParityAction HashDiff::start() {
  // The constructor chose the phase from fingerprint_first; without a fingerprint the first round
  // is the key range.
  if (phase_ != Phase::Fingerprint) return first_range_tasks();
  std::vector<SqlTask> tasks;
  tasks.push_back({task_id("fp1", counter_), TableSide::Table1,
                   fingerprint_query(table1_, dialect1_, columns_, effective_where(config_, TableSide::Table1)),
                   ExpectedShape::SingleRow});
  tasks.push_back({task_id("fp2", counter_), TableSide::Table2,
                   fingerprint_query(table2_, dialect2_, columns_, effective_where(config_, TableSide::Table2)),
                   ExpectedShape::SingleRow});
  return ParityAction::execute(std::move(tasks));
}

ParityAction HashDiff::first_range_tasks() {
  // This round covers whole tables and its answers are found by id prefix, so no segment is
  // pending.
  pending_.clear();
  const auto& keys = config_.key_columns;
  auto w1 = effective_where(config_, TableSide::Table1);
  auto w2 = effective_where(config_, TableSide::Table2);
  std::vector<SqlTask> tasks;
  // Bounds and counts go out together under the same filters, which saves a round: on_key_range
  // needs all four answers at once.
  tasks.push_back({task_id("kr1", counter_), TableSide::Table1, key_bounds_query(table1_, dialect1_, keys, w1),
                   ExpectedShape::SingleRow});
  tasks.push_back({task_id("kr2", counter_), TableSide::Table2, key_bounds_query(table2_, dialect2_, keys, w2),
                   ExpectedShape::SingleRow});
  tasks.push_back({task_id("cnt1", counter_), TableSide::Table1,
                   row_count_query(table1_, dialect1_, keys, nullptr, nullptr, w1), ExpectedShape::SingleRow});
  tasks.push_back({task_id("cnt2", counter_), TableSide::Table2,
                   row_count_query(table2_, dialect2_, keys, nullptr, nullptr, w2), ExpectedShape::SingleRow});
  phase_ = Phase::KeyRangeAndCount;
  return ParityAction::execute(std::move(tasks));
}

// A bucket check needs one key column and an integer range whose width fits in 64 bits.
bool HashDiff::can_batch(const Segment& s) const {
  if (config_.key_columns.size() != 1 || s.lower.size() != 1 || s.upper.size() != 1) return false;
  if (!s.lower[0].is_int() || !s.upper[0].is_int()) return false;
  std::int64_t lo = s.lower[0].as_int(), hi = s.upper[0].as_int(), width;
  // The subtraction itself can overflow: from the smallest 64-bit integer up to 0 the width is one
  // more than a signed 64-bit number can hold.
  return hi >= lo && !__builtin_sub_overflow(hi, lo, &width);
}

// Checksums go before downloads, so the segments to download collect until nothing is left to
// narrow and then go out in one round. Nothing is returned when both queues are empty, which is
// how the comparison ends.
std::optional<ParityAction> HashDiff::next_tasks() {
  if (!checksum_queue_.empty()) {
    std::vector<Segment> segments = std::move(checksum_queue_);
    // A moved-from vector has no guaranteed content, so it is cleared before new segments are
    // queued.
    checksum_queue_.clear();
    // A lone integer segment is narrowed by one bucket query per table. Several segments get a
    // checksum query each per table instead, since one bucket round covers a single range.
    if (segments.size() == 1 && can_batch(segments[0]))
      return batch_tasks(std::move(segments[0]), config_.bisection_factor);
    return segment_tasks(std::move(segments), SegmentRound::Checksums);
  }
  if (!download_queue_.empty()) {
    std::vector<Segment> segments = std::move(download_queue_);
    download_queue_.clear();
    return segment_tasks(std::move(segments), SegmentRound::Downloads);
  }
  return std::nullopt;
}

// Builds one task per table for each segment. Both kinds of round differ only in the query, the
// expected shape, the id prefix and the phase, so they share this code.
ParityAction HashDiff::segment_tasks(std::vector<Segment> segments, SegmentRound round) {
  const bool rows = round == SegmentRound::Downloads;
  const auto query = rows ? segment_rows_query : segment_checksum_query;
  const ExpectedShape shape = rows ? ExpectedShape::RowSet : ExpectedShape::SingleRow;
  pending_.clear();
  std::vector<SqlTask> tasks;
  const auto& keys = config_.key_columns;
  auto w1 = effective_where(config_, TableSide::Table1);
  auto w2 = effective_where(config_, TableSide::Table2);
  for (Segment& s : segments) {
    // The pair of ids travels with the segment, which lets the answers be matched in whatever
    // order they come back.
    PendingSegment p{task_id(rows ? "dl1" : "cs1", counter_), task_id(rows ? "dl2" : "cs2", counter_), std::move(s)};
    tasks.push_back({p.id1, TableSide::Table1,
                     query(table1_, dialect1_, columns_, keys, p.segment.lower, p.segment.upper, w1), shape});
    tasks.push_back({p.id2, TableSide::Table2,
                     query(table2_, dialect2_, columns_, keys, p.segment.lower, p.segment.upper, w2), shape});
    // Moved into the list only after both queries have read the bounds from it.
    pending_.push_back(std::move(p));
  }
  phase_ = rows ? Phase::Downloading : Phase::Checksumming;
  return ParityAction::execute(std::move(tasks));
}

// Callers pass only segments that can_batch accepted, so there is one key column with integer
// bounds.
ParityAction HashDiff::batch_tasks(Segment segment, std::uint64_t buckets) {
  pending_.clear();
  if (buckets == 0) buckets = 1;  // zero buckets would leave no bucket to put a row in
  const std::string& key = config_.key_columns.at(0);
  PendingSegment p{task_id("batch1", counter_), task_id("batch2", counter_), std::move(segment)};
  // These refer into p, so both tasks must be built before p is moved into the pending list.
  const KeyValue& lo = p.segment.lower.at(0);
  const KeyValue& hi = p.segment.upper.at(0);
  std::vector<SqlTask> tasks;
  tasks.push_back({p.id1, TableSide::Table1,
                   bucket_checksum_query(table1_, dialect1_, columns_, key, lo, hi, buckets,
                                         effective_where(config_, TableSide::Table1)),
                   ExpectedShape::RowSet});
  tasks.push_back({p.id2, TableSide::Table2,
                   bucket_checksum_query(table2_, dialect2_, columns_, key, lo, hi, buckets,
                                         effective_where(config_, TableSide::Table2)),
                   ExpectedShape::RowSet});
  // on_batch turns bucket numbers back into key ranges and needs the number actually used in the
  // query, after the correction from 0 to 1.
  bucket_count_ = buckets;
  pending_.push_back(std::move(p));
  phase_ = Phase::Batching;
  return ParityAction::execute(std::move(tasks));
}

// The statistics are computed before the rows are moved into the result. No value columns are
// passed, so a hash comparison reports no match rates per column.
ParityAction HashDiff::finish_outcome() {
  phase_ = Phase::Done;
  pending_.clear();
  ReladiffResult result;
  result.stats = compute_diff_stats(diff_rows_, config_.key_columns.size(), count1_, count2_, {});
  result.diff_rows = std::move(diff_rows_);
  diff_rows_.clear();
  return ParityAction::done(std::move(result));
}

// Every round of answers ends here: either more work is queued or the differences found so far are
// the final ones.
ParityAction HashDiff::next_or_finish() {
  if (auto next = next_tasks()) return std::move(*next);
  return finish_outcome();
}

// A differing segment small enough goes to the downloads, a larger one to the checksums.
void HashDiff::queue(Segment segment, std::uint64_t rows, std::vector<Segment>& checksum,
                     std::vector<Segment>& download) const {
  // The row number is the sum of both tables, and a sum equal to the threshold is already
  // downloaded. With a threshold of 1000, 500 rows on each side are downloaded and 501 on each are
  // checked further.
  push_unique(rows <= config_.bisection_threshold ? download : checksum, std::move(segment));
}

ParityAction HashDiff::step(std::vector<SqlResponse> responses) {
  Phase phase = phase_;
  // Phase and pending segments are taken out first, so a handler that returns an error or an
  // outcome leaves the session ended. Handlers that go on set both again while building their
  // tasks.
  phase_ = Phase::Done;
  std::vector<PendingSegment> pending = std::move(pending_);
  pending_.clear();
  switch (phase) {
    case Phase::Fingerprint: return on_fingerprint(responses);
    case Phase::KeyRangeAndCount: return on_key_range(responses);
    case Phase::Batching:
      if (pending.empty()) return finish_outcome();
      return on_batch(responses, std::move(pending[0]));
    case Phase::Checksumming: return on_checksums(responses, std::move(pending));
    case Phase::Downloading: return on_downloads(responses, std::move(pending));
    case Phase::Done: break;
  }
  return finish_outcome();
}

// Must run before step, which empties the pending list this reads. It changes nothing, so after a
// refusal the same round can be answered again.
std::optional<std::string> HashDiff::refuse(const std::vector<SqlResponse>& responses) const {
  ResponseMap map(responses);
  switch (phase_) {
    case Phase::Fingerprint: return first_count_error({map.with_prefix("fp1"), map.with_prefix("fp2")});
    case Phase::KeyRangeAndCount: return first_count_error({map.with_prefix("cnt1"), map.with_prefix("cnt2")});
    case Phase::Batching:
      for (const PendingSegment& p : pending_)
        for (const SqlResponse* r : {map.exact(p.id1), map.exact(p.id2)}) {
          // A missing bucket answer passes here, because on_batch turns it into an error itself.
          if (!r) continue;
          for (std::size_t i = 0; i < r->rows.size(); ++i) {
            // Bucket number and count are checked in every row, as parse_bucket_rows would quietly
            // read a bad cell as 0.
            if (auto e = count_error(*r, i, 0, true)) return e;
            if (auto e = count_error(*r, i, 1)) return e;
          }
        }
      return std::nullopt;
    case Phase::Checksumming:
    case Phase::Downloading:
      // An unanswered segment would be dropped, and its differences with it.
      for (const PendingSegment& p : pending_)
        for (const std::string* id : {&p.id1, &p.id2}) {
          if (auto e = missing_error(map, *id)) return e;
          // Downloads carry plain rows, so only checksum answers have a count to check.
          if (phase_ == Phase::Checksumming)
            if (auto e = count_error(*map.exact(*id), 0, 0)) return e;
        }
      return std::nullopt;
    case Phase::Done: break;
  }
  return std::nullopt;
}

ParityAction HashDiff::on_fingerprint(const std::vector<SqlResponse>& responses) {
  ResponseMap map(responses);
  const SqlResponse* f1 = map.with_prefix("fp1");
  const SqlResponse* f2 = map.with_prefix("fp2");
  if (!f1 || !f2) return ParityAction::error("Missing fingerprint responses");
  // Stored in the members because the comparison may end right here, and the statistics then need
  // the table sizes.
  count1_ = cell_count(first_row_cell(f1, 0));
  count2_ = cell_count(first_row_cell(f2, 0));
  auto h1 = cell_text(first_row_cell(f1, 1));
  auto h2 = cell_text(first_row_cell(f2, 1));
  // Equal counts and equal hashes over all fetched columns end the comparison with no difference
  // listed. A missing hash proves nothing, so the comparison goes on while either table has rows.
  if (count1_ == count2_ && h1 && h2 && *h1 == *h2) return finish_outcome();
  if (count1_ != 0 || count2_ != 0) return first_range_tasks();
  return finish_outcome();
}

ParityAction HashDiff::on_key_range(const std::vector<SqlResponse>& responses) {
  ResponseMap map(responses);
  const SqlResponse* kr1 = map.with_prefix("kr1");
  const SqlResponse* kr2 = map.with_prefix("kr2");
  const SqlResponse* c1 = map.with_prefix("cnt1");
  const SqlResponse* c2 = map.with_prefix("cnt2");
  if (!kr1 || !kr2 || !c1 || !c2) return ParityAction::error("Missing key range or count responses");
  // These replace any counts taken from the fingerprint round.
  count1_ = cell_count(first_row_cell(c1, 0));
  count2_ = cell_count(first_row_cell(c2, 0));
  if (count1_ == 0 && count2_ == 0) return finish_outcome();
  const std::size_t keys = config_.key_columns.size();
  auto b1 = split_key_bounds(kr1, keys);
  auto b2 = split_key_bounds(kr2, keys);
  std::vector<KeyValue> lo, hi;
  // The range must cover both tables: keys 1 to 100 and 5 to 120 give 1 to 120, and the step below
  // raises the upper bound to 121.
  if (b1 && b2) {
    for (std::size_t i = 0; i < b1->first.size() && i < b2->first.size(); ++i) {
      lo.push_back(key_min(b1->first[i], b2->first[i]));
      hi.push_back(key_max(b1->second[i], b2->second[i]));
    }
  } else if (b1 || b2) {
    // Only one table returned bounds, so its range is used alone and its rows can still be found
    // as differences.
    lo = (b1 ? b1 : b2)->first;
    hi = (b1 ? b1 : b2)->second;
  } else {
    return finish_outcome();
  }
  // Int upper bounds are exclusive: the range must reach one past the largest key, or the
  // row holding it would lie outside every segment.
  for (KeyValue& h : hi)
    if (h.is_int() && h.as_int() < kMaxKey) h = KeyValue::integer(h.as_int() + 1);
  std::vector<std::vector<KeyValue>> boundaries;
  // Each key column is cut on its own, and the segments are the combinations of the pieces of all
  // columns.
  for (std::size_t i = 0; i < lo.size(); ++i) boundaries.push_back(column_boundaries(lo[i], hi[i], config_.bisection_factor));
  std::vector<Segment> segments = cartesian_segments(boundaries);
  if (segments.empty()) return finish_outcome();
  Segment whole{lo, hi};
  // A single integer key takes the bucket query over the whole range, and the segments just built
  // are dropped. They are used for text keys, several key columns or a range too wide.
  if (can_batch(whole)) return batch_tasks(std::move(whole), config_.bisection_factor);
  return segment_tasks(std::move(segments), SegmentRound::Checksums);
}

ParityAction HashDiff::on_batch(const std::vector<SqlResponse>& responses, PendingSegment pending) {
  ResponseMap map(responses);
  const SqlResponse* r1 = map.exact(pending.id1);
  const SqlResponse* r2 = map.exact(pending.id2);
  if (!r1 || !r2) return ParityAction::error("Missing batched checksum responses");
  auto m1 = parse_bucket_rows(*r1);
  auto m2 = parse_bucket_rows(*r2);
  const Segment& parent = pending.segment;
  if (!parent.lower.at(0).is_int() || !parent.upper.at(0).is_int()) return finish_outcome();
  const std::int64_t lo = parent.lower[0].as_int(), hi = parent.upper[0].as_int();
  // The bucket edges computed here must agree with the ones the databases used. One segment is
  // queried on both sides, so exact integer edges are used only if both dialects divide in
  // integers.
  BucketArithmetic arithmetic = family_bucket_arithmetic(dialect_family(dialect1_)) == BucketArithmetic::Integer &&
                                        family_bucket_arithmetic(dialect_family(dialect2_)) == BucketArithmetic::Integer
                                    ? BucketArithmetic::Integer
                                    : BucketArithmetic::Double;
  // A bucket without rows has no row in the answer, so the numbers of both sides are merged: 0 and
  // 1 with 1 and 3 give 0, 1, 3. Leaving out 3 would lose rows found only in table2.
  std::vector<std::int64_t> numbers;
  for (const auto& [b, _] : m1) numbers.push_back(b);
  for (const auto& [b, _] : m2)
    if (!m1.count(b)) numbers.push_back(b);
  std::sort(numbers.begin(), numbers.end());
  std::vector<Segment> checksum, download;
  for (std::int64_t b : numbers) {
    Bucket none;
    auto i1 = m1.find(b);
    auto i2 = m2.find(b);
    // A side that lacks the bucket counts as empty with no hash, so it differs from any bucket
    // that has rows.
    const Bucket& x = i1 == m1.end() ? none : i1->second;
    const Bucket& y = i2 == m2.end() ? none : i2->second;
    if (checksums_match(x.count, x.hash, y.count, y.hash)) continue;
    Segment sub = bucket_segment(lo, hi, bucket_count_, b, arithmetic);
    // A bucket that holds the whole range narrows nothing: checking it again would repeat
    // this round, so its rows are compared instead.
    if (sub == parent) push_unique(download, std::move(sub));
    else queue(std::move(sub), add_sat(x.count, y.count), checksum, download);
  }
  // New segments are appended, so those queued in earlier rounds and still waiting for download
  // are kept.
  checksum_queue_.insert(checksum_queue_.end(), checksum.begin(), checksum.end());
  download_queue_.insert(download_queue_.end(), download.begin(), download.end());
  return next_or_finish();
}

// Sorts each pending segment into one of three outcomes: equal and dropped, small enough to
// download, or split further for another checksum round.
ParityAction HashDiff::on_checksums(const std::vector<SqlResponse>& responses, std::vector<PendingSegment> pending) {
  ResponseMap map(responses);
  std::vector<Segment> checksum, download;
  for (PendingSegment& p : pending) {
    const SqlResponse* r1 = map.exact(p.id1);
    const SqlResponse* r2 = map.exact(p.id2);
    if (!r1 || !r2) continue;
    std::uint64_t c1 = cell_count(first_row_cell(r1, 0)), c2 = cell_count(first_row_cell(r2, 0));
    // The hashes are read as signed numbers and written out again, so they are compared by value.
    // One that cannot be read leaves no text, and the segment then matches only if both counts are
    // 0.
    auto h1 = cell_signed(first_row_cell(r1, 1));
    auto h2 = cell_signed(first_row_cell(r2, 1));
    std::optional<std::string> t1, t2;
    if (h1) t1 = std::to_string(*h1);
    if (h2) t2 = std::to_string(*h2);
    if (checksums_match(c1, t1, c2, t2)) continue;
    // Uses the same rule as queue, with the rows of both tables added together.
    std::uint64_t rows = add_sat(c1, c2);
    if (rows <= config_.bisection_threshold) {
      push_unique(download, std::move(p.segment));
      continue;
    }
    std::vector<std::vector<KeyValue>> boundaries;
    for (std::size_t i = 0; i < p.segment.lower.size() && i < p.segment.upper.size(); ++i)
      boundaries.push_back(column_boundaries(p.segment.lower[i], p.segment.upper[i], config_.bisection_factor));
    std::vector<Segment> kept;
    // Rounding can leave pieces whose lower bound is not below the upper one; they are left out so
    // no query is spent on them.
    for (Segment& s : cartesian_segments(boundaries))
      if (bounds_less(s.lower, s.upper)) kept.push_back(std::move(s));
    // A split that gives back the segment itself (text bounds, a range of one key) would
    // repeat this round for ever: its rows are compared instead.
    if (kept.empty() || (kept.size() == 1 && kept[0] == p.segment)) {
      push_unique(download, std::move(p.segment));
      continue;
    }
    for (Segment& s : kept) push_unique(checksum, std::move(s));
  }
  checksum_queue_.insert(checksum_queue_.end(), checksum.begin(), checksum.end());
  download_queue_.insert(download_queue_.end(), download.begin(), download.end());
  return next_or_finish();
}

// Compares the rows of each segment and adds the differences to those of earlier rounds. The
// numeric tolerance enters only here, so a segment with differing checksums may still yield no
// difference.
ParityAction HashDiff::on_downloads(const std::vector<SqlResponse>& responses, std::vector<PendingSegment> pending) {
  ResponseMap map(responses);
  for (PendingSegment& p : pending) {
    const SqlResponse* r1 = map.exact(p.id1);
    const SqlResponse* r2 = map.exact(p.id2);
    if (!r1 || !r2) continue;
    auto rows = diff_sorted_rows(r1->rows, r2->rows, config_.key_columns.size(), config_.numeric_tolerance);
    // One segment that cannot be compared fails the whole comparison, since the remaining
    // differences would be incomplete.
    if (!rows) return ParityAction::error("HashDiff row comparison failed: " + rows.error());
    for (DiffRow& d : *rows) diff_rows_.push_back(std::move(d));
  }
  return next_or_finish();
}

// ---- JoinDiff ----

JoinDiff::JoinDiff(ReladiffConfig config, TableRef table1, TableRef table2, SqlDialect dialect)
    : config_(std::move(config)), table1_(std::move(table1)), table2_(std::move(table2)), dialect_(dialect) {}

// Sends four probes at once: repeated keys and row counts, each for both tables. The join itself
// waits for their answers.
ParityAction JoinDiff::start() {
  const auto& keys = config_.key_columns;
  auto w1 = effective_where(config_, TableSide::Table1);
  auto w2 = effective_where(config_, TableSide::Table2);
  std::vector<SqlTask> tasks;
  tasks.push_back({task_id("vk1", counter_), TableSide::Table1, duplicate_key_query(table1_, dialect_, keys, w1),
                   ExpectedShape::RowSet});
  tasks.push_back({task_id("vk2", counter_), TableSide::Table2, duplicate_key_query(table2_, dialect_, keys, w2),
                   ExpectedShape::RowSet});
  tasks.push_back({task_id("cnt1", counter_), TableSide::Table1,
                   row_count_query(table1_, dialect_, keys, nullptr, nullptr, w1), ExpectedShape::SingleRow});
  tasks.push_back({task_id("cnt2", counter_), TableSide::Table2,
                   row_count_query(table2_, dialect_, keys, nullptr, nullptr, w2), ExpectedShape::SingleRow});
  phase_ = Phase::Validating;
  // The ids are kept so that refuse can tell which of the four answers is absent.
  probe_ids_.clear();
  for (const SqlTask& t : tasks) probe_ids_.push_back(t.id);
  return ParityAction::execute(std::move(tasks));
}

std::optional<std::string> JoinDiff::refuse(const std::vector<SqlResponse>& responses) const {
  if (phase_ != Phase::Validating) return std::nullopt;
  // Without its probe the join could run over a repeated key; without its count the
  // statistics would start from 0. Answers are found by their prefix, as the step does.
  ResponseMap map(responses);
  for (const std::string& id : probe_ids_) {
    // The part after the last underscore is cut off, and the rest is matched as a prefix.
    const std::string prefix = id.substr(0, id.rfind('_'));
    const SqlResponse* r = map.with_prefix(prefix);
    if (!r) return "no response for task `" + id + "`";
    // rfind with position 0 is a starts-with test. Only count probes have a number to check; a
    // duplicate probe normally returns no rows.
    if (prefix.rfind("cnt", 0) == 0)
      if (auto e = count_error(*r, 0, 0)) return e;
  }
  return std::nullopt;
}

ParityAction JoinDiff::step(std::vector<SqlResponse> responses) {
  Phase phase = phase_;
  // Ended by default: an error below leaves the stage in Done, and only the step that sends the
  // join moves it to Joining.
  phase_ = Phase::Done;
  const auto values = value_columns(config_);
  const std::size_t keys = config_.key_columns.size();
  // A step after the end gives an empty result, not an error.
  if (phase == Phase::Done) {
    ReladiffResult empty;
    empty.stats.diff_percent = 0.0;
    return ParityAction::done(std::move(empty));
  }
  if (phase == Phase::Validating) {
    // Checked before anything else, because a key that occurs twice on both sides would join into
    // four rows. Any row in such an answer names a repeated key and ends the comparison.
    for (const SqlResponse& r : responses)
      if (r.id.rfind("vk", 0) == 0 && !r.rows.empty())
        return ParityAction::error(std::string("Duplicate key found in ") +
                                   (r.id.rfind("vk1", 0) == 0 ? "table1" : "table2") +
                                   ". Key columns must be unique for JoinDiff.");
    ResponseMap map(responses);
    for (const SqlResponse& r : responses) {
      // Kept for the final statistics, as the join returns only rows and no table sizes.
      if (r.id.rfind("cnt1", 0) == 0) count1_ = cell_count(first_row_cell(map.exact(r.id), 0));
      else if (r.id.rfind("cnt2", 0) == 0) count2_ = cell_count(first_row_cell(map.exact(r.id), 0));
    }
    std::vector<SqlTask> tasks;
    // A single task sent to the table1 side reads both tables, so both filters go into the same
    // query.
    tasks.push_back({task_id("jd", counter_), TableSide::Table1,
                     join_diff_query(table1_, table2_, dialect_, config_.key_columns, values,
                                     effective_where(config_, TableSide::Table1),
                                     effective_where(config_, TableSide::Table2), config_.numeric_tolerance,
                                     config_.timestamp_tolerance_ms),
                     ExpectedShape::RowSet});
    phase_ = Phase::Joining;
    return ParityAction::execute(std::move(tasks));
  }
  const SqlResponse* jd = nullptr;
  for (const SqlResponse& r : responses)
    if (r.id.rfind("jd", 0) == 0) {
      jd = &r;
      break;
    }
  if (!jd) return ParityAction::error("Missing join diff response");
  // Each row holds the keys, then a table1 and a table2 cell for every value column, then the
  // marker. With 1 key and 2 values that is 1 + 4 + 1 = 6 cells.
  const std::size_t need = keys + 2 * values.size() + 1;
  std::vector<DiffRow> rows;
  for (const Row& row : jd->rows) {
    if (row.size() < need)
      return ParityAction::error("JoinDiff schema mismatch: row has " + std::to_string(row.size()) +
                                 " columns but expected " + std::to_string(need));
    const Cell& marker = row.back();
    // Rows without one of the three known markers are passed over and do not count as differences.
    if (!marker || marker->size() != 1) continue;
    char m = (*marker)[0];
    if (m != '-' && m != '+' && m != '!') continue;
    // Rebuilds the row of one table. From 7, a1, a2, b1, b2 offset 0 takes 7, a1, b1 and offset 1
    // takes 7, a2, b2.
    auto side_row = [&](std::size_t offset) {
      Row v;
      for (std::size_t k = 0; k < keys; ++k) v.push_back(row[k]);
      for (std::size_t j = 0; j < values.size(); ++j) v.push_back(row[keys + 2 * j + offset]);
      return v;
    };
    // A changed row becomes a minus and a plus row with the same key, which is how
    // compute_diff_stats recognises an update.
    if (m == '-' || m == '!') rows.push_back(DiffRow{Sign::Minus, side_row(0)});
    if (m == '+' || m == '!') rows.push_back(DiffRow{Sign::Plus, side_row(1)});
  }
  ReladiffResult result;
  // The counts of the first round are combined with the joined rows here, before the rows are
  // moved away.
  result.stats = compute_diff_stats(rows, keys, count1_, count2_, values);
  result.diff_rows = std::move(rows);
  return ParityAction::done(std::move(result));
}

// ---- the session ----

Result<std::unique_ptr<DataParitySession>> DataParitySession::create(SessionSpec spec) {
  ReladiffConfig& c = spec.config;
  // Either table's filter may reach the other's database (a join runs in one of them), so
  // each is checked against both dialects.
  const std::vector<SqlDialect> dialects{spec.dialect1, spec.dialect2};
  // Filters that are absent are skipped, and the first one rejected stops the creation before any
  // stage exists.
  for (const auto* w : {&c.where_clause, &c.where_clause_table1, &c.where_clause_table2})
    if (*w)
      if (auto r = validate_where_clause(**w, dialects); !r) return base::unexpected(std::move(r).error());
  std::unique_ptr<ParityStage> stage;
  // Moves the parts out of spec, so it may run once at most; the switch below takes exactly one
  // branch.
  auto hash_or_join = [&]() -> std::unique_ptr<ParityStage> {
    if (spec.dialect1 == spec.dialect2)
      return std::make_unique<JoinDiff>(std::move(spec.config), std::move(spec.table1), std::move(spec.table2),
                                        spec.dialect1);
    return std::make_unique<HashDiff>(std::move(spec.config), std::move(spec.table1), std::move(spec.table2),
                                      spec.dialect1, spec.dialect2);
  };
  switch (c.algorithm) {
    // Auto decides as the cascade does: a join within one dialect, hashes across two.
    case ParityAlgorithm::Auto: stage = hash_or_join(); break;
    case ParityAlgorithm::HashDiff:
      stage = std::make_unique<HashDiff>(std::move(spec.config), std::move(spec.table1), std::move(spec.table2),
                                         spec.dialect1, spec.dialect2);
      break;
    case ParityAlgorithm::JoinDiff:
      stage = std::make_unique<JoinDiff>(std::move(spec.config), std::move(spec.table1), std::move(spec.table2),
                                         spec.dialect1);
      break;
    case ParityAlgorithm::Profile:
      // A missing profile configuration means the defaults; the recon rules and the cascade
      // settings below are treated alike.
      stage = std::make_unique<ProfileSession>(std::move(spec.config), spec.profile_config.value_or(ProfileConfig{}),
                                               std::move(spec.table1), std::move(spec.table2), spec.dialect1,
                                               spec.dialect2);
      break;
    case ParityAlgorithm::Recon:
      stage = std::make_unique<ReconSession>(std::move(spec.config), spec.recon_rules.value_or(std::vector<ReconRule>{}),
                                             std::move(spec.table1), std::move(spec.table2), spec.dialect1,
                                             spec.dialect2);
      break;
    case ParityAlgorithm::Cascade:
      stage = std::make_unique<CascadeSession>(std::move(spec.config), spec.cascade_config.value_or(CascadeConfig{}),
                                               std::move(spec.table1), std::move(spec.table2), spec.dialect1,
                                               spec.dialect2);
      break;
  }
  return std::unique_ptr<DataParitySession>(new DataParitySession(std::move(stage)));
}

// Responses that do not parse or that the stage refuses are returned as errors before the stage is
// stepped. Its phase and pending tasks are then unchanged, so the caller can send a corrected
// answer to the same tasks.
Result<ParityAction> DataParitySession::step(std::string_view responses_json) {
  auto responses = parse_parity_responses(responses_json);
  if (!responses) return base::unexpected(std::move(responses).error());
  if (auto why = stage_->refuse(*responses)) return base::unexpected(std::move(*why));
  return stage_->step(std::move(*responses));
}

}  // namespace quorlane::data_parity

// The session: the stage chosen by the specification, and the two row-diff stages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_parity/action.hpp"
#include "engine/data_parity/segment.hpp"

namespace quorlane::data_parity {

// The filter of one side: the shared filter and the side's own, "(a) AND (b)" when both.
std::optional<std::string> effective_where(const ReladiffConfig& config, TableSide side);
// Key columns, then update_column and extra_columns not already named.
std::vector<std::string> fetched_columns(const ReladiffConfig& config);

// Finds the differing rows of two tables in different databases by comparing checksums of
// key ranges and downloading only the ranges that differ and are small enough.
class HashDiff : public ParityStage {
 public:
  enum class Phase : std::uint8_t { Fingerprint, KeyRangeAndCount, Batching, Checksumming, Downloading, Done };
  struct PendingSegment {
    std::string id1, id2;
    Segment segment;
  };

  HashDiff(ReladiffConfig config, TableRef table1, TableRef table2, SqlDialect dialect1, SqlDialect dialect2);
  ParityAction start() override;
  ParityAction step(std::vector<SqlResponse> responses) override;
  std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const override;

  Phase phase() const { return phase_; }

 private:
  ParityAction first_range_tasks();
  std::optional<ParityAction> next_tasks();
  // A round over segments: a checksum or the rows of each segment, on both sides.
  enum class SegmentRound : std::uint8_t { Checksums, Downloads };
  ParityAction segment_tasks(std::vector<Segment> segments, SegmentRound round);
  ParityAction batch_tasks(Segment segment, std::uint64_t buckets);
  ParityAction finish_outcome();
  ParityAction next_or_finish();
  bool can_batch(const Segment& segment) const;
  void queue(Segment segment, std::uint64_t rows, std::vector<Segment>& checksum, std::vector<Segment>& download) const;

  ParityAction on_fingerprint(const std::vector<SqlResponse>& responses);
  ParityAction on_key_range(const std::vector<SqlResponse>& responses);
  ParityAction on_batch(const std::vector<SqlResponse>& responses, PendingSegment pending);
  ParityAction on_checksums(const std::vector<SqlResponse>& responses, std::vector<PendingSegment> pending);
  ParityAction on_downloads(const std::vector<SqlResponse>& responses, std::vector<PendingSegment> pending);

  ReladiffConfig config_;
  TableRef table1_, table2_;
  SqlDialect dialect1_, dialect2_;
  std::vector<std::string> columns_;
  std::uint64_t counter_ = 0;
  std::uint64_t count1_ = 0, count2_ = 0;
  std::vector<DiffRow> diff_rows_;
  std::vector<Segment> checksum_queue_, download_queue_;
  std::uint64_t bucket_count_ = 0;
  Phase phase_;
  std::vector<PendingSegment> pending_;  // Batching holds one, Checksumming and Downloading a list
};

// Compares two tables of one database with a single join query, after making sure that
// the key columns are unique on both sides.
class JoinDiff : public ParityStage {
 public:
  enum class Phase : std::uint8_t { Validating, Joining, Done };

  JoinDiff(ReladiffConfig config, TableRef table1, TableRef table2, SqlDialect dialect);
  ParityAction start() override;
  ParityAction step(std::vector<SqlResponse> responses) override;
  std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const override;

 private:
  ReladiffConfig config_;
  TableRef table1_, table2_;
  SqlDialect dialect_;
  std::uint64_t counter_ = 0;
  std::uint64_t count1_ = 0, count2_ = 0;
  Phase phase_ = Phase::Validating;
  std::vector<std::string> probe_ids_;  // vk1, vk2, cnt1, cnt2 of the last start
};

class DataParitySession {
 public:
  // Refuses a filter that fails the guard; the message is the guard's.
  static Result<std::unique_ptr<DataParitySession>> create(SessionSpec spec);

  ParityAction start() { return stage_->start(); }
  // Unreadable responses, and responses the stage refuses, leave the session as it was.
  Result<ParityAction> step(std::string_view responses_json);
  ParityStage& stage() { return *stage_; }

 private:
  explicit DataParitySession(std::unique_ptr<ParityStage> stage) : stage_(std::move(stage)) {}
  std::unique_ptr<ParityStage> stage_;
};

}  // namespace quorlane::data_parity

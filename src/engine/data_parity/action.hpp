// What a stage hands back to the host: SQL tasks to run, an outcome, or an error; and the
// interface every stage implements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data_parity/diff.hpp"
#include "engine/data_parity/sql.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity {

enum class ExpectedShape : std::uint8_t { SingleRow, RowSet };

struct SqlTask {
  std::string id;
  TableSide table_side = TableSide::Table1;
  std::string sql;
  ExpectedShape expected_shape = ExpectedShape::SingleRow;
};

enum class ProfileVerdict : std::uint8_t { Match, WithinTolerance, Mismatch };  // worse later

struct ColumnStats {
  std::uint64_t row_count = 0;
  std::uint64_t non_null_count = 0;
  std::uint64_t distinct_count = 0;
  std::optional<std::string> min, max;
  std::optional<double> avg, sum, stddev;
  std::optional<std::uint64_t> min_length, max_length;
  std::optional<double> avg_length;
};

struct MetricDiff {
  std::string metric;
  std::string value1, value2;
  std::optional<double> relative_diff;
};

struct ColumnProfileResult {
  std::string column;
  ColumnKind kind = ColumnKind::Other;
  ColumnStats table1, table2;
  ProfileVerdict verdict = ProfileVerdict::Match;
  std::vector<MetricDiff> diffs;
};

struct ProfileResult {
  std::vector<ColumnProfileResult> columns;
  std::uint64_t row_count_table1 = 0;
  std::uint64_t row_count_table2 = 0;
  ProfileVerdict overall_verdict = ProfileVerdict::Match;
  bool sampled = false;
};

struct ReconRuleResult {
  ReconRule rule;
  std::optional<std::string> value1, value2;
  bool passed = false;
  std::string message;
};

struct ReconResult {
  std::vector<ReconRuleResult> rules;
  bool all_passed = true;
};

struct CountResult {
  std::uint64_t count_table1 = 0;
  std::uint64_t count_table2 = 0;
  bool match = true;
};

enum class StoppedAt : std::uint8_t { Count, Profile, Content };

struct CascadeResult {
  StoppedAt stopped_at = StoppedAt::Count;
  CountResult count_result;
  std::optional<ProfileResult> profile_result;
  std::optional<ReladiffResult> content_result;
};

using ReladiffOutcome = std::variant<ReladiffResult, ProfileResult, ReconResult, CascadeResult>;

struct ParityAction {
  enum class Type : std::uint8_t { ExecuteSql, Done, Error };
  Type type = Type::ExecuteSql;
  std::vector<SqlTask> tasks;
  std::optional<ReladiffOutcome> outcome;
  std::string message;

  static ParityAction execute(std::vector<SqlTask> tasks);
  static ParityAction done(ReladiffOutcome outcome);
  static ParityAction error(std::string message);
};

class ParityStage {
 public:
  virtual ~ParityStage() = default;
  virtual ParityAction start() = 0;
  virtual ParityAction step(std::vector<SqlResponse> responses) = 0;
  // Why these responses cannot answer the tasks handed out last (a task left unanswered
  // where the stage would otherwise lose its rows, a count that does not read), or nothing.
  // Asked before `step`, so a refused list leaves the stage as it was.
  virtual std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const = 0;
};

// Objects of the written form keep their keys in byte order.
nlohmann::json serialize_parity_action(const ParityAction& action);
nlohmann::json serialize_parity_outcome(const ReladiffOutcome& outcome);

// "{prefix}_{n}" with the counter raised first.
std::string task_id(std::string_view prefix, std::uint64_t& counter);

}  // namespace quorlane::data_parity

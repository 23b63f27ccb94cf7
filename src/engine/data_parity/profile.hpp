// Compares two tables by their column statistics.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {

// One metric of one column compared; appends at most one difference.
ProfileVerdict compare_count_metric(std::string_view metric, std::uint64_t a, std::uint64_t b, double tolerance,
                                    std::vector<MetricDiff>& diffs);
ProfileVerdict compare_float_metric(std::string_view metric, std::optional<double> a, std::optional<double> b,
                                    double tolerance, std::vector<MetricDiff>& diffs);
ProfileVerdict compare_text_metric(std::string_view metric, const std::optional<std::string>& a,
                                   const std::optional<std::string>& b, std::vector<MetricDiff>& diffs);

// The statistics of each column from the one row of a profile query.
std::vector<ColumnStats> parse_profile_row(const Row& row, const std::vector<ColumnSpec>& columns);

class ProfileSession : public ParityStage {
 public:
  ProfileSession(ReladiffConfig config, ProfileConfig profile, TableRef table1, TableRef table2, SqlDialect dialect1,
                 SqlDialect dialect2);
  ParityAction start() override;
  ParityAction step(std::vector<SqlResponse> responses) override;
  std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const override;

 private:
  ReladiffConfig config_;
  ProfileConfig profile_;
  TableRef table1_, table2_;
  SqlDialect dialect1_, dialect2_;
  std::vector<ColumnSpec> columns_;
  std::optional<std::pair<std::string, std::string>> pending_;
  std::uint64_t counter_ = 0;
};

}  // namespace quorlane::data_parity

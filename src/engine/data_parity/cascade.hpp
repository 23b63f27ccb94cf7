// Counts both tables, then optionally profiles them, then optionally compares their rows,
// stopping early when told to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {

class CascadeSession : public ParityStage {
 public:
  // Invalid holds before start, during a step and after the end; a step taken in it returns an
  // error.
  enum class Phase : std::uint8_t { Counting, Profiling, Content, Invalid };

  CascadeSession(ReladiffConfig config, CascadeConfig cascade, TableRef table1, TableRef table2, SqlDialect dialect1,
                 SqlDialect dialect2);
  ParityAction start() override;
  ParityAction step(std::vector<SqlResponse> responses) override;
  std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const override;

 private:
  ParityAction start_content();
  ParityAction finish(StoppedAt stopped_at, std::optional<ReladiffResult> content);

  ReladiffConfig config_;
  CascadeConfig cascade_;
  TableRef table1_, table2_;
  SqlDialect dialect1_, dialect2_;
  Phase phase_ = Phase::Invalid;
  // Ids of the table1 and table2 count tasks, in that order.
  std::pair<std::string, std::string> count_ids_;
  // Stays empty when profiling is off or was never reached.
  std::optional<ProfileResult> profile_result_;
  // Set on leaving Counting; finish throws without it.
  std::optional<CountResult> count_result_;
  std::uint64_t counter_ = 0;
  // The profile or row comparison now running; null while counting and after the end.
  std::unique_ptr<ParityStage> inner_;
};

}  // namespace quorlane::data_parity

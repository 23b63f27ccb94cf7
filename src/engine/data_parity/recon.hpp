// Compares a few aggregate figures of two tables, one per reconciliation rule.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {

class ReconSession : public ParityStage {
 public:
  ReconSession(ReladiffConfig config, std::vector<ReconRule> rules, TableRef table1, TableRef table2,
               SqlDialect dialect1, SqlDialect dialect2);
  ParityAction start() override;
  ParityAction step(std::vector<SqlResponse> responses) override;
  std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const override;

 private:
  ReladiffConfig config_;
  std::vector<ReconRule> rules_;
  TableRef table1_, table2_;
  SqlDialect dialect1_, dialect2_;
  std::uint64_t counter_ = 0;
  // Not started or finished: none; waiting: one pair of task ids per rule.
  std::optional<std::vector<std::pair<std::string, std::string>>> pending_;
};

}  // namespace quorlane::data_parity

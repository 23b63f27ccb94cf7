/*
 * Runs one aggregate query per rule on each table and compares the two values of each rule. start
 * builds the tasks and keeps their ids in rule order, refuse reports a task without a response,
 * and step pairs the answers with the rules by position. refuse changes nothing, whereas step uses
 * up the pending ids and has to follow a start.
 */
#include "engine/data_parity/recon.hpp"

#include <cmath>

#include "engine/data_parity/engine.hpp"
#include "engine/data_parity/responses.hpp"

namespace quorlane::data_parity {

ReconSession::ReconSession(ReladiffConfig config, std::vector<ReconRule> rules, TableRef table1, TableRef table2,
                           SqlDialect dialect1, SqlDialect dialect2)
    : config_(std::move(config)),
      rules_(std::move(rules)),
      table1_(std::move(table1)),
      table2_(std::move(table2)),
      dialect1_(dialect1),
      dialect2_(dialect2) {}

ParityAction ReconSession::start() {
  // Without rules there is nothing to wait for, so the session finishes at once as passed and
  // pending_ stays unset.
  if (rules_.empty()) return ParityAction::done(ReconResult{{}, true});
  std::vector<std::pair<std::string, std::string>> ids;
  std::vector<SqlTask> tasks;
  auto w1 = effective_where(config_, TableSide::Table1);
  auto w2 = effective_where(config_, TableSide::Table2);
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    std::string prefix = "recon_r" + std::to_string(i);
    std::string id1 = task_id(prefix + "_t1", counter_);
    std::string id2 = task_id(prefix + "_t2", counter_);
    tasks.push_back({id1, TableSide::Table1, recon_rule_query(table1_, dialect1_, rules_[i], w1, TableSide::Table1),
                     ExpectedShape::SingleRow});
    tasks.push_back({id2, TableSide::Table2, recon_rule_query(table2_, dialect2_, rules_[i], w2, TableSide::Table2),
                     ExpectedShape::SingleRow});
    // The pair at index i belongs to rule i; step depends on this order.
    ids.emplace_back(std::move(id1), std::move(id2));
  }
  pending_ = std::move(ids);
  return ParityAction::execute(std::move(tasks));
}

std::optional<std::string> ReconSession::refuse(const std::vector<SqlResponse>& responses) const {
  if (!pending_) return std::nullopt;
  // Two unanswered rules would compare as two NULLs and pass.
  ResponseMap map(responses);
  for (const auto& [id1, id2] : *pending_)
    for (const std::string* id : {&id1, &id2})
      if (auto e = missing_error(map, *id)) return e;
  return std::nullopt;
}

ParityAction ReconSession::step(std::vector<SqlResponse> responses) {
  if (!pending_) return ParityAction::error("ReconSession in invalid state");
  auto ids = std::move(*pending_);
  pending_.reset();
  // The map points into responses, which must stay alive and unchanged until the loop ends.
  ResponseMap map(responses);
  ReconResult result;
  for (std::size_t i = 0; i < rules_.size() && i < ids.size(); ++i) {
    ReconRuleResult r;
    r.rule = rules_[i];
    // A NULL cell and a missing row or cell all turn into no value here.
    r.value1 = cell_text(first_row_cell(map.exact(ids[i].first), 0));
    r.value2 = cell_text(first_row_cell(map.exact(ids[i].second), 0));
    bool matched;
    if (!r.value1 && !r.value2) {
      matched = true;
    } else if (!r.value1 || !r.value2) {
      matched = false;
    } else {
      auto a = parse_double(*r.value1), b = parse_double(*r.value2);
      // Values that are not both numbers, such as dates, are compared as exact text. Numbers go
      // through doubles, so "10" and "10.0" match even without a tolerance.
      if (!a || !b) {
        matched = *r.value1 == *r.value2;
      } else if (std::isnan(*a) && std::isnan(*b)) {
        matched = true;
      } else if (config_.numeric_tolerance) {
        // The tolerance is an absolute distance: with 0.01, 10 and 10.004 match at any scale of
        // the figures.
        matched = std::fabs(*a - *b) <= *config_.numeric_tolerance;
      } else {
        matched = *a == *b;
      }
    }
    const std::string label = r.rule.label_text();
    if (matched)
      r.message = label + ": matched (" + r.value1.value_or("NULL") + ")";
    else
      r.message = label + ": mismatch (table1=" + r.value1.value_or("NULL") + ", table2=" + r.value2.value_or("NULL") + ")";
    r.passed = matched;
    result.all_passed &= matched;
    result.rules.push_back(std::move(r));
  }
  return ParityAction::done(std::move(result));
}

}  // namespace quorlane::data_parity

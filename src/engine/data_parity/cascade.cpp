/*
 * Runs a comparison of two tables in up to three stages, each of which hands SQL tasks to the
 * caller and takes the responses back through step. The row counts are handled here, while
 * profiling and row comparison are delegated to one inner stage at a time. phase_ says whose
 * responses are due and must be restored whenever more tasks go out, because step clears it on
 * entry. Results gathered along the way stay in the session until finish packs them into one
 * outcome, so the count must be stored before any path can end.
 */
#include "engine/data_parity/cascade.hpp"

#include <stdexcept>

#include "engine/data_parity/engine.hpp"
#include "engine/data_parity/profile.hpp"
#include "engine/data_parity/responses.hpp"

namespace quorlane::data_parity {

CascadeSession::CascadeSession(ReladiffConfig config, CascadeConfig cascade, TableRef table1, TableRef table2,
                               SqlDialect dialect1, SqlDialect dialect2)
    : config_(std::move(config)),
      cascade_(std::move(cascade)),
      table1_(std::move(table1)),
      table2_(std::move(table2)),
      dialect1_(dialect1),
      dialect2_(dialect2) {}

// The ids are stored before the tasks are built, since step and refuse later find the two answers
// by exactly these ids. Both counts apply the same effective filter as the later stages.
ParityAction CascadeSession::start() {
  count_ids_ = {task_id("casc_cnt1", counter_), task_id("casc_cnt2", counter_)};
  const auto& keys = config_.key_columns;
  std::vector<SqlTask> tasks;
  tasks.push_back({count_ids_.first, TableSide::Table1,
                   row_count_query(table1_, dialect1_, keys, nullptr, nullptr, effective_where(config_, TableSide::Table1)),
                   ExpectedShape::SingleRow});
  tasks.push_back({count_ids_.second, TableSide::Table2,
                   row_count_query(table2_, dialect2_, keys, nullptr, nullptr, effective_where(config_, TableSide::Table2)),
                   ExpectedShape::SingleRow});
  phase_ = Phase::Counting;
  return ParityAction::execute(std::move(tasks));
}

// Within one dialect a single join can do the comparison; across two dialects the rows are
// compared by hashes. The phase changes only after the inner stage has started, so an exception
// from its start leaves the session Invalid.
ParityAction CascadeSession::start_content() {
  std::unique_ptr<ParityStage> inner;
  if (dialect1_ == dialect2_)
    inner = std::make_unique<JoinDiff>(config_, table1_, table2_, dialect1_);
  else
    inner = std::make_unique<HashDiff>(config_, table1_, table2_, dialect1_, dialect2_);
  ParityAction first = inner->start();
  inner_ = std::move(inner);
  phase_ = Phase::Content;
  return first;
}

ParityAction CascadeSession::finish(StoppedAt stopped_at, std::optional<ReladiffResult> content) {
  // Guards the dereference below: finish is reachable only after the Counting step has stored its
  // result.
  if (!count_result_) throw std::logic_error("count_result must be set before finish()");
  CascadeResult r;
  r.stopped_at = stopped_at;
  r.count_result = *count_result_;
  r.profile_result = profile_result_;
  r.content_result = std::move(content);
  return ParityAction::done(std::move(r));
}

std::optional<std::string> CascadeSession::refuse(const std::vector<SqlResponse>& responses) const {
  switch (phase_) {
    case Phase::Counting: {
      // Two counts that never came would compare as two zeros and match.
      ResponseMap map(responses);
      // Table1 is checked first, and the first problem found is the one reported.
      for (const std::string* id : {&count_ids_.first, &count_ids_.second}) {
        if (auto e = missing_error(map, *id)) return e;
        if (auto e = count_error(*map.exact(*id), 0, 0)) return e;
      }
      return std::nullopt;
    }
    case Phase::Profiling:
    // Once an inner stage runs, only it knows which task ids it is waiting for, so the question is
    // passed on.
    case Phase::Content: return inner_ ? inner_->refuse(responses) : std::nullopt;
    case Phase::Invalid: break;
  }
  return std::nullopt;
}

ParityAction CascadeSession::step(std::vector<SqlResponse> responses) {
  Phase phase = phase_;
  // Set before any work, so a final result or an exception leaves the session closed; the branches
  // that issue more tasks set a live phase again.
  phase_ = Phase::Invalid;
  switch (phase) {
    case Phase::Invalid: return ParityAction::error("CascadeSession in invalid state");
    case Phase::Counting: {
      auto count_of = [&](const std::string& id) -> std::uint64_t {
        for (const SqlResponse& r : responses)
          if (r.id == id) return cell_count(first_row_cell(&r, 0));
        // An absent answer would count as 0 here, so refuse has to run before step.
        return 0;
      };
      CountResult c{count_of(count_ids_.first), count_of(count_ids_.second), false};
      c.match = c.count_table1 == c.count_table2;
      count_result_ = c;
      // A mismatch ends the cascade only when configured to; otherwise the later stages still run
      // and the result keeps match as false.
      if (!c.match && cascade_.stop_on_count_mismatch) return finish(StoppedAt::Count, std::nullopt);
      if (cascade_.run_profile) {
        auto profile = std::make_unique<ProfileSession>(config_, cascade_.profile_config.value_or(ProfileConfig{}),
                                                        table1_, table2_, dialect1_, dialect2_);
        ParityAction first = profile->start();
        inner_ = std::move(profile);
        phase_ = Phase::Profiling;
        return first;
      }
      if (cascade_.run_content) return start_content();
      // Also reached with equal counts when neither later stage is switched on, so
      // StoppedAt::Count alone does not mean a mismatch.
      return finish(StoppedAt::Count, std::nullopt);
    }
    case Phase::Profiling: {
      if (!inner_) throw std::logic_error("inner session must exist");
      ParityAction a = inner_->step(std::move(responses));
      // Whatever is not Done, an error included, goes to the caller unchanged and leaves the same
      // inner stage in charge.
      if (a.type != ParityAction::Type::Done) {
        phase_ = Phase::Profiling;
        return a;
      }
      if (a.outcome)
        if (auto* p = std::get_if<ProfileResult>(&*a.outcome)) profile_result_ = std::move(*p);
      // The finished profile stage is dropped before start_content puts the row comparison in its
      // place.
      inner_.reset();
      if (cascade_.run_content) return start_content();
      return finish(StoppedAt::Profile, std::nullopt);
    }
    case Phase::Content: {
      if (!inner_) throw std::logic_error("inner session must exist");
      ParityAction a = inner_->step(std::move(responses));
      if (a.type != ParityAction::Type::Done) {
        phase_ = Phase::Content;
        return a;
      }
      std::optional<ReladiffResult> content;
      if (a.outcome)
        if (auto* d = std::get_if<ReladiffResult>(&*a.outcome)) content = std::move(*d);
      inner_.reset();
      return finish(StoppedAt::Content, std::move(content));
    }
  }
  return ParityAction::error("CascadeSession in invalid state");
}

}  // namespace quorlane::data_parity

/*
 * Turns verdicts and stopping points into the words records carry, builds each kind of
 * ParityAction with the one member its type uses, and numbers tasks.
 */
#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {

std::string_view verdict_name(ProfileVerdict v) {
  switch (v) {
    case ProfileVerdict::Match: return "match";
    case ProfileVerdict::WithinTolerance: return "within_tolerance";
    // Leaves the switch for the return below, which so covers every path.
    case ProfileVerdict::Mismatch: break;
  }
  return "mismatch";
}

std::string_view stopped_at_name(StoppedAt s) {
  switch (s) {
    case StoppedAt::Count: return "count";
    case StoppedAt::Profile: return "profile";
    case StoppedAt::Content: break;
  }
  return "content";
}

ParityAction ParityAction::execute(std::vector<SqlTask> tasks) {
  ParityAction a;
  a.type = Type::ExecuteSql;
  a.tasks = std::move(tasks);
  return a;
}

ParityAction ParityAction::done(ReladiffOutcome outcome) {
  ParityAction a;
  a.type = Type::Done;
  a.outcome = std::move(outcome);
  return a;
}

ParityAction ParityAction::error(std::string message) {
  ParityAction a;
  a.type = Type::Error;
  a.message = std::move(message);
  return a;
}

// From a counter at 0, the prefix "count" gives "count_1"; one counter shared between prefixes
// keeps the numbers distinct.
std::string task_id(std::string_view prefix, std::uint64_t& counter) {
  return std::string(prefix) + "_" + std::to_string(++counter);
}

}  // namespace quorlane::data_parity

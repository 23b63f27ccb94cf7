// The transpile driver: parse with the source dialect, run the fixed per-statement schedule of
// rewrite steps, write each statement for the target dialect.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/call_check.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/passes.hpp"

namespace vernatic {

// The steps of the schedule a pair opens, bit i for row i.
__extension__ typedef unsigned __int128 StepMask;

// The row of the lowest step of a mask that has one.
inline int lowest_step(StepMask m) {
  const auto low = static_cast<std::uint64_t>(m);
  return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<std::uint64_t>(m >> 64));
}

struct ScheduleEnv {
  const EngineDialect& source;
  DialectType target_type;
  const EngineDialect& target;
  bool pretty;
  // Worked out once for a whole text, so that each of its statements does not again: the steps
  // whose gates pass (bit i for row i), and the writer's settings when the target has no hook
  // that picks them per statement, and the node tests of the open steps' passes for the
  // statement's scans, and the open steps that may ask a scan. Left empty, each statement works
  // them out itself.
  std::optional<StepMask> open_steps = std::nullopt;
  std::shared_ptr<const GeneratorConfig> generator_config = nullptr;
  std::optional<NodeTests> node_tests = std::nullopt;
  std::optional<StepMask> asking_steps = std::nullopt;
  // The same for the scan each statement starts from, with the open steps' tests and gates
  // watched (it must have been made from these open steps and dialects).
  const StatementKinds* unscanned = nullptr;
  // The source text, in which the calls the user wrote by their own names are looked up; empty,
  // every call that is no builtin of the source counts as the user's.
  std::string_view text = {};
};

// What a schedule step runs: its passes, or one of the two dialect transforms.
enum class StepAction : std::uint8_t { Passes, SourceTransform, TargetTransform };

// The passes of one step, in order (at most three).
struct StepPasses {
  PassId ids[3] = {};
  std::uint8_t count = 0;
  constexpr StepPasses() = default;
  constexpr StepPasses(std::initializer_list<PassId> list) {
    for (PassId id : list) ids[count++] = id;
  }
  std::span<const PassId> span() const { return {ids, count}; }
};

// One side of a step's gate: the dialects of a set, narrowed by up to two facts of the dialect
// (each wanted to hold or not).
struct GateSide {
  using Fact = bool (*)(DialectType);
  struct Test {
    Fact fact = nullptr;
    bool holds = true;
  };
  normalise::DialectSet set = normalise::DialectSet::all();
  Test tests[2] = {};
  bool admits(DialectType d) const {
    if (!set.has(d)) return false;
    for (const Test& test : tests)
      if (test.fact && test.fact(d) != test.holds) return false;
    return true;
  }
};

// When a step runs: its source admits the pair's source, its target the target, and the pair's
// relation holds where one is named (one the sides alone cannot state).
struct StepGate {
  GateSide source;
  GateSide target;
  bool (*pair)(DialectType s, DialectType t) = nullptr;
  bool opens(DialectType s, DialectType t) const {
    return source.admits(s) && target.admits(t) && (!pair || pair(s, t));
  }
};

// One row of the schedule (schedule.def): a name, a gate on the (source, target) pair and what
// the step runs. A step that runs one pass carries that pass's name.
struct ScheduleStep {
  std::string_view name;
  StepGate gate;
  StepAction action;
  StepPasses passes;
};

// A step that stays closed for the pairs another step opens for, though its own gate opens.
struct StepUnless {
  std::size_t step;
  std::size_t other;
};

// The name of the step that writes the statement; it follows the rows of the schedule.
inline constexpr std::string_view kGenerateStep = "generate";

// The rewrite steps in order; generation follows them.
std::span<const ScheduleStep> transpile_schedule();

// The steps that stay closed where another opens, by their rows in the schedule.
std::span<const StepUnless> schedule_exclusions();

// The names of the steps that open for the pair, generation included.
std::vector<std::string_view> scheduled_steps(DialectType s, DialectType t);

Result<std::vector<std::string>> transpile_statements(const EngineDialect& source, std::string_view sql,
                                                      const EngineDialect& target, bool pretty);
Result<std::string> transpile_one_statement(Expression statement, const ScheduleEnv& env);
// `check`, when given, checks the calls the text writes by name (generator/call_check.hpp).
Result<std::string> generate_statement_only(Expression statement, const ScheduleEnv& env,
                                            const generator::CallCheck* check = nullptr);

Result<std::string> generate_for_target(const EngineDialect& target, const Expression& statement, DialectType source);
Result<std::string> generate_pretty_for_target(const EngineDialect& target, const Expression& statement,
                                               DialectType source);

// DuckDB: a SELECT over range(...) reads the counter from the column range.
Expression rewrite_range_in_select(Expression statement);
// `changed` is false when the SELECT reads no range(...).
Expression rewrite_range_in_select_noting(Expression statement, bool& changed);

// PostgreSQL to SQLite: the pgvector distance operators have no SQLite form.
Result<void> reject_pgvector_operators(const EngineDialect& source, std::string_view sql);

namespace pipeline {
// The names the print hooks answer to: every pass, every schedule step, "parse" and "generate".
bool is_print_point(std::string_view name);
}  // namespace pipeline

namespace lib {
// The engine's public entries over plain dialect ids.
Result<std::vector<std::string>> transpile(std::string_view sql, DialectType source, DialectType target);
Result<Expression> parse_one(std::string_view sql, DialectType dialect);
}  // namespace lib

}  // namespace vernatic

// The transpile driver: parse with the source dialect, run the fixed per-statement schedule of
// rewrite steps, write each statement for the target dialect.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/pipeline/dialect_ops.hpp"

namespace vernatic {

struct ScheduleEnv {
  const EngineDialect& source;
  DialectType target_type;
  const EngineDialect& target;
  bool pretty;
};

// One row of the schedule: a gate on the (source, target) pair and the step it guards.
struct ScheduleStep {
  std::uint8_t number;
  const char* name;
  bool (*gate)(DialectType s, DialectType t);
  Result<Expression> (*run)(Expression statement, const ScheduleEnv& env);
};

// Steps 1 to 20 in order; step 21, generation, follows them.
std::span<const ScheduleStep> transpile_schedule();

// The numbers of the steps whose gates pass for the pair, generation (21) included.
std::vector<std::uint8_t> scheduled_steps(DialectType s, DialectType t);

Result<std::vector<std::string>> transpile_statements(const EngineDialect& source, std::string_view sql,
                                                      const EngineDialect& target, bool pretty);
Result<std::string> transpile_one_statement(Expression statement, const ScheduleEnv& env);
Result<std::string> generate_statement_only(Expression statement, const ScheduleEnv& env);

Result<std::string> generate_for_target(const EngineDialect& target, const Expression& statement, DialectType source);
Result<std::string> generate_pretty_for_target(const EngineDialect& target, const Expression& statement,
                                               DialectType source);

// DuckDB: a SELECT over range(...) reads the counter from the column range.
Expression rewrite_range_in_select(Expression statement);

// PostgreSQL to SQLite: the pgvector distance operators have no SQLite form.
Result<void> reject_pgvector_operators(const EngineDialect& source, std::string_view sql);

namespace lib {
// The engine's public entries over plain dialect ids.
Result<std::vector<std::string>> transpile(std::string_view sql, DialectType source, DialectType target);
Result<Expression> parse_one(std::string_view sql, DialectType dialect);
}  // namespace lib

}  // namespace vernatic

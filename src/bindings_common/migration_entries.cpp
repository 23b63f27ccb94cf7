// The entries of test case generation and migration safety: neither engine fails.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

// No name is checked, so the engine call always runs, and the usage event carries no dialect.
BindingResult<testgen::TestGenerationResult> generate_tests(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "generateTests", .report_args = [&] { return telemetry::FailureArgs{{"sql", std::string(sql)}}; }},
                   [&] { return testgen::generate_tests(sql, schema); });
}

// Works like generate_tests: the schema is borrowed for the call, and run_entry times the engine
// and turns its record into the BindingResult callers expect.
BindingResult<migration::MigrationResult> analyze_migration(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "analyzeMigration", .report_args = [&] { return telemetry::FailureArgs{{"sql", std::string(sql)}}; }},
                   [&] { return migration::analyze_migration(sql, schema); });
}

}  // namespace quorlane::bindings

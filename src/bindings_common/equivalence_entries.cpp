// The entry of check_equivalence: the dialect hint is checked first and ends the call at once.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<equivalence::EquivalenceResult> check_equivalence(std::string_view sql_a, std::string_view sql_b,
                                                               SchemaRef schema, OptText dialect) {
  return run_entry(
      {.name = "checkEquivalence",
       .report_args = [&] { return telemetry::FailureArgs{{"sql_a", std::string(sql_a)}, {"sql_b", std::string(sql_b)}}; }},
      [&](std::optional<SqlDialect> d) { return equivalence::check_equivalence(sql_a, sql_b, schema, d); },
      check_optional_dialect(dialect));
}

}  // namespace quorlane::bindings

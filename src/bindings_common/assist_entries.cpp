// The entries of repair and completion: fix, correct and complete.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<fixer::FixResult> fix(std::string_view sql, SchemaRef schema, std::uint64_t max_iterations) {
  return run_entry({.name = "fix"}, [&] {
    return fixer::fix_sql(sql, schema, fixer::FixConfig{.min_confidence = 0.8, .max_iterations = max_iterations, .revalidate = true});
  });
}

BindingResult<correction::CorrectionResult> correct(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "correct"}, [&] { return correction::correct_sql(sql, schema); });
}

BindingResult<completer::CompletionResult> complete(std::string_view sql, std::uint64_t cursor_pos, SchemaRef schema) {
  return run_entry({.name = "complete"}, [&] { return completer::complete(sql, cursor_pos, schema); });
}

}  // namespace quorlane::bindings

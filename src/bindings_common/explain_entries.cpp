// The entries of explain and evaluate.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

// No report arguments are set, so a failure report from this entry would name the operation
// without quoting the query.
BindingResult<explain::ExplainResult> explain(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "explain"}, [&] { return explain::explain(sql, schema); });
}

// Sends its usage under its own name, so it is counted apart from explain.
BindingResult<explain::EvaluateResult> evaluate(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "evaluate"}, [&] { return explain::evaluate(sql, schema); });
}

}  // namespace quorlane::bindings

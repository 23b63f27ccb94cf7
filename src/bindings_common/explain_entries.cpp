// The entries of explain and evaluate.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<explainer::ExplainResult> explain(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "explain"}, [&] { return explainer::explain(sql, schema); });
}

BindingResult<observability::EvaluateResult> evaluate(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "evaluate"}, [&] { return observability::evaluate(sql, schema); });
}

}  // namespace quorlane::bindings

// The entries of the injection scanner, PII classifier and policy guardrails.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/policy.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::bindings {

BindingResult<safety::InjectionScanResult> scan_sql(std::string_view sql) {
  return run_entry({.name = "scanSql"}, [&] { return safety::scan_sql(sql, safety::default_scan_config()); });
}

BindingResult<bool> is_safe(std::string_view sql) {
  return run_entry({.name = "isSafe"}, [&] { return safety::is_safe(sql); });
}

BindingResult<pii::PiiClassificationResult> classify_pii(SchemaRef schema) {
  return run_entry({.name = "classifyPii"}, [&] { return pii::classify_pii(schema); });
}

// The policy is read before the query or the schema is looked at; the guardrails that judge a
// query are not built yet, so a readable policy ends in NotImplementedError.
BindingResult<Json> check_policy(std::string_view, SchemaRef, std::string_view policy_json) {
  return run_entry({.name = "checkPolicy"}, [&]() -> BindingResult<Json> {
    auto policy = guardrails::PolicyConfig::from_json(policy_json);
    if (!policy) return base::unexpected(BindingError::invalid_input("invalid policy JSON: " + policy.error()));
    return base::unexpected(BindingError::not_available("check_policy"));
  });
}

}  // namespace quorlane::bindings

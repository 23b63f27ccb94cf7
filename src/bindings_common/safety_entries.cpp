// The entries of the injection scanner, PII classifier and policy guardrails.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/guardrails/engine.hpp"
#include "engine/guardrails/policy.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::bindings {

BindingResult<safety::InjectionScanResult> scan_sql(std::string_view sql) {
  return run_entry({.name = "scanSql"}, [&] { return safety::scan_sql(sql, safety::default_scan_config()); });
}

BindingResult<bool> is_safe(std::string_view sql) {
  return run_entry({.name = "isSafe"}, [&] { return safety::is_safe(sql); });
}

BindingResult<safety::PiiClassificationResult> classify_pii(SchemaRef schema) {
  return run_entry({.name = "classifyPii"}, [&] { return safety::classify_pii(schema); });
}

BindingResult<pii::PiiQueryResult> check_query_pii(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "checkQueryPii"}, [&] { return pii::check_query_pii(sql, schema); });
}

// The policy is read before the query or the schema is looked at; a policy that does not read
// ends the call with its message, and no guardrail runs.
BindingResult<guardrails::PolicyResult> check_policy(std::string_view sql, SchemaRef schema,
                                                     std::string_view policy_json) {
  auto args = [&] {
    return telemetry::FailureArgs{{"sql", std::string(sql)}, {"policy_json", std::string(policy_json)}};
  };
  return run_entry({.name = "checkPolicy", .report_args = args},
                   [&]() -> BindingResult<guardrails::PolicyResult> {
                     auto policy = guardrails::PolicyConfig::from_json(policy_json);
                     if (!policy)
                       return base::unexpected(BindingError::invalid_input("invalid policy JSON: " + policy.error()));
                     return guardrails::check_policy(sql, schema, *policy);
                   });
}

}  // namespace quorlane::bindings

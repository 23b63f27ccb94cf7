// The entries of the injection scanner, PII classifier and policy guardrails.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/safety/pii.hpp"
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

}  // namespace quorlane::bindings

// The policy check on one text: the first byte selects the schema's dialect, the second one of
// a few policies. Whatever the text, the result's verdict, counts and audit must agree, and the
// audit names the text as given, however it was read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/common/json_writer.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/engine.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_guardrails(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  // The two selector bytes come off first, so an input shorter than two bytes, or one whose
  // remaining text is not UTF-8, ends here unchecked.
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  static constexpr std::array<std::string_view, 4> kPolicies = {
      R"({"tag_rules": [{"tag": "pii", "action": "block"}, {"tag": "money", "action": "warn"}]})",
      R"({"data_protection": {"blocked_tables": [{"table": "sales.t"}], "blocked_columns": [{"table": "customers", "columns": ["name"]}]}})",
      R"({"query_patterns": {"allowed_statements": ["SELECT"], "block_statements": ["DROP"]}})",
      "{}",
  };
  schema::SchemaDefinition s;
  s.dialect = fuzz::dialect_from_byte(in.head[0]);
  s.tables["orders"].columns = {{"id", "INT"}, {"cid", "INT"}, {.name = "amount", .type = "DECIMAL", .tags = {"money"}}};
  // The tag is in capitals here and in lower case in the first policy, so that pair differs in
  // letter case.
  s.tables["customers"].columns = {{"id", "INT"}, {.name = "name", .type = "TEXT", .tags = {"PII"}}};
  s.tables["sales.t"].columns = {{"a", "INT"}, {"b", "INT"}};
  // The byte wraps over the four policies: 6 gives 6 % 4 = 2, the statement rules.
  const auto policy = guardrails::PolicyConfig::from_json(kPolicies[in.head[1] % kPolicies.size()]);
  // property_failed does not return, so the policy is dereferenced below only when it was read.
  if (!policy) fuzz::property_failed("a fixed policy does not read: " + policy.error());
  const auto r = guardrails::check_policy(in.text, s, *policy);
  // Warnings alone must leave the text allowed; a single violation must not.
  if (r.allowed != r.violations.empty()) fuzz::property_failed("allowed disagrees with the violations");
  if (r.audit.allowed != r.allowed || r.audit.violation_count != r.violations.size() ||
      r.audit.warning_count != r.warnings.size() || r.audit.policies_checked != r.policies_evaluated)
    fuzz::property_failed("the audit disagrees with the result");
  // Counts of 0 to 3 and exactly 12 pass; 4 to 11 and anything above 12 fail.
  if (r.policies_evaluated > 3 && r.policies_evaluated != 12) fuzz::property_failed("an impossible rule count");
  // The hash is recomputed from the input bytes, so an audit that hashed a trimmed or rewritten
  // text would fail here.
  if (r.audit.sql_hash != guardrails::sql_hash(in.text)) fuzz::property_failed("the audit hashes another text");
  for (const auto& v : r.violations)
    if (!fuzz::python_text(v.message)) fuzz::property_failed("a message that is not UTF-8");
  quorlane::fuzz::result_is_text(r);
  return 0;
}

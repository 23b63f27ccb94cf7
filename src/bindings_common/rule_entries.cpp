// The entries of the rule engines (lint, analyze_tags and the semantic check) and of validation.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<rules::tags::TagAnalysis> analyze_tags(std::string_view sql, std::string_view dialect,
                                                const std::optional<TextList>& skip_tags) {
  // A named static lets the choice below yield a reference to either list, so the caller's tags
  // aren't copied and no empty list is built per call.
  static const TextList kNoSkip;
  // Operation.dialect stays unset, so the usage event doesn't say which dialect was used.
  return run_entry(
      {.name = "analyzeTags"},
      [&](vernatic::DialectType d) { return rules::tags::run_tag_rules(sql, d, skip_tags ? *skip_tags : kNoSkip); },
      check_tag_dialect(dialect));
}

BindingResult<rules::lint::LintResult> lint(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "lint"}, [&] { return rules::lint::lint(sql, schema); });
}

// The report arguments quote the query only; the schema isn't part of them.
BindingResult<rules::semantic::SemanticResult> check_semantics(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "checkSemantics",
                    .report_args = [&] { return telemetry::FailureArgs{{"sql", std::string(sql)}}; }},
                   [&] { return rules::semantic::check_semantics(sql, schema); });
}

BindingResult<validate::ValidationResult> validate(std::string_view sql, SchemaRef schema, std::uint64_t schema_key) {
  // The third argument is left empty, and callers of this entry have no way to set it.
  return run_entry({.name = "validate"}, [&] { return validate::validate(sql, schema, std::nullopt, schema_key); });
}

}  // namespace quorlane::bindings

// Binding-neutral operation entries: each checks its names, times the engine call, reports
// usage or failure (entry.hpp), and returns the engine's record. The entries whose engines are
// not built yet return structured values until their records land.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings_common/binding_error.hpp"
#include "bindings_common/names.hpp"
#include "bindings_common/schema_ops.hpp"
#include "engine/assist/completer.hpp"
#include "engine/assist/correction.hpp"
#include "engine/assist/fixer.hpp"
#include "engine/assist/rewriter.hpp"
#include "engine/context/context.hpp"
#include "engine/context/prune.hpp"
#include "engine/equivalence/check.hpp"
#include "engine/explain/evaluate.hpp"
#include "engine/explain/explain.hpp"
#include "engine/guardrails/records.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/lineage/diff.hpp"
#include "engine/lineage/tracker.hpp"
#include "engine/migration/migration.hpp"
#include "engine/pii/query.hpp"
#include "engine/rules/linter.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "engine/rules/tags/tagger.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/scanner.hpp"
#include "engine/sqlbridge/compare.hpp"
#include "engine/sqlbridge/results.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/testgen/test_generator.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::bindings {

using Json = nlohmann::json;
using SchemaRef = const schema::SchemaDefinition&;
using SchemaPtr = const schema::SchemaDefinition*;
using OptText = std::optional<std::string_view>;
using TextList = std::vector<std::string>;

// Engine problems come back inside the records (success false and error).
BindingResult<sqlbridge::FormatResult> format_sql(std::string_view sql, std::string_view dialect,
                                                  sqlbridge::InputCopy copy = sqlbridge::InputCopy::Keep);
BindingResult<sqlbridge::TranspileResult> transpile(std::string_view sql, std::string_view source,
                                                   std::string_view target,
                                                   sqlbridge::InputCopy copy = sqlbridge::InputCopy::Keep);
// An unknown dialect and an engine error both come back as a BindingError, but only the engine
// error is also sent as a failure report.
BindingResult<sqlbridge::MetadataResult> extract_metadata(std::string_view sql, std::string_view dialect);
BindingResult<Json> extract_output_columns(std::string_view sql, std::string_view dialect);
BindingResult<sqlbridge::CompareResult> compare_queries(std::string_view left_sql, std::string_view right_sql, std::string_view dialect);
// `dialect` is checked against the narrower tag table, so a name that other entries accept can be
// refused here. Leaving `skip_tags` unset is the same as passing an empty list.
BindingResult<rules::tags::TagAnalysis> analyze_tags(std::string_view sql, std::string_view dialect,
                                                const std::optional<TextList>& skip_tags);
BindingResult<rules::lint::LintResult> lint(std::string_view sql, SchemaRef schema);
BindingResult<safety::PiiClassificationResult> classify_pii(SchemaRef schema);
// No dialect is taken, so there is no name to refuse and the usage event carries none.
BindingResult<pii::PiiQueryResult> check_query_pii(std::string_view sql, SchemaRef schema);
// Runs with the engine's default scan configuration; a caller can't pass another one through this
// entry.
BindingResult<safety::InjectionScanResult> scan_sql(std::string_view sql);
// The answer is a bool inside a BindingResult. Testing the result itself only says whether the
// call succeeded, so read the contained value to get the answer.
BindingResult<bool> is_safe(std::string_view sql);
BindingResult<assist::rewriter::RewriteResult> rewrite(std::string_view sql, SchemaRef schema);
BindingResult<assist::completer::CompletionResult> complete(std::string_view sql, std::uint64_t cursor_pos, SchemaRef schema);
BindingResult<testgen::TestGenerationResult> generate_tests(std::string_view sql, SchemaRef schema);
BindingResult<migration::MigrationResult> analyze_migration(std::string_view sql, SchemaRef schema);
// An engine error ends the call with a BindingError, and no partly pruned schema is returned.
BindingResult<context::PruneResult> prune_schema(std::string_view sql, SchemaRef schema);
BindingResult<context::ContextResult> optimize_context(SchemaRef schema);
// Differs from optimize_context in taking the query as well, which is also what its failure report
// would quote.
BindingResult<context::ContextResult> optimize_for_query(std::string_view sql, SchemaRef schema);
BindingResult<std::string> schema_fingerprint(SchemaRef schema);
// `schema` is a pointer that is used throughout the call, so the object must stay alive until it
// returns. Here `depth` reaches the engine, unlike in track_lineage.
BindingResult<lineage::LineageDiff> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                 std::string_view dialect, std::string_view depth, SchemaPtr schema,
                                                 OptText default_database, OptText default_schema);
// `depth` must still be one of the accepted names, or the call is refused before any query is
// read. `telemetry_initialized` only selects which usage event is sent; the lineage is the same
// either way.
BindingResult<lineage::tracker::TrackedLineage> track_lineage(const TextList& queries, SchemaRef schema,
                                                                std::string_view depth, bool telemetry_initialized);
// Success doesn't mean that lineage was found: an empty record comes back as a normal result, with
// any parse messages in its `errors`. `depth` is written into the record and isn't passed to the
// engine call.
BindingResult<lineage::ColumnLineageResult> column_lineage(std::string_view sql, std::string_view dialect,
                                                          std::string_view depth, SchemaPtr schema,
                                                          OptText default_database, OptText default_schema);

// The analyses that plan queries against a schema.
// `schema_key`: see validate::validate_sql.
BindingResult<validate::ValidationResult> validate(std::string_view sql, SchemaRef schema, std::uint64_t schema_key = 0);
BindingResult<explain::ExplainResult> explain(std::string_view sql, SchemaRef schema);
BindingResult<assist::fixer::FixResult> fix(std::string_view sql, SchemaRef schema, std::uint64_t max_iterations);
// A policy that can't be read is refused inside the body, not by a name check. It therefore comes
// back as invalid input and is also reported as a failure, with the query and the policy text.
BindingResult<guardrails::PolicyResult> check_policy(std::string_view sql, SchemaRef schema,
                                                     std::string_view policy_json);
BindingResult<rules::semantic::SemanticResult> check_semantics(std::string_view sql, SchemaRef schema);
// Without a dialect the engine receives an empty optional, not a default dialect. A dialect that
// is given but unknown ends the call before the two queries are compared.
BindingResult<equivalence::EquivalenceResult> check_equivalence(std::string_view sql_a, std::string_view sql_b,
                                                               SchemaRef schema, OptText dialect);
BindingResult<assist::correction::CorrectionResult> correct(std::string_view sql, SchemaRef schema);
BindingResult<explain::EvaluateResult> evaluate(std::string_view sql, SchemaRef schema);

}  // namespace quorlane::bindings

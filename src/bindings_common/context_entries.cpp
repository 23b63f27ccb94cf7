// The entries of schema context, pruning, the fingerprint and a query's metadata.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/context/fingerprint.hpp"
#include "engine/sqlbridge/extract.hpp"

namespace quorlane::bindings {

namespace {

// Copies the text, but only when called: run_entry asks for report arguments just when a fallible
// body has failed, so a successful call doesn't pay for the copy.
telemetry::FailureArgs sql_arg(std::string_view sql) { return {{"sql", std::string(sql)}}; }

}  // namespace

// The dialect check stands last in the argument list yet runs before the body. An unknown name
// therefore returns at once, and the failure report below covers engine errors alone.
BindingResult<sqlbridge::MetadataResult> extract_metadata(std::string_view sql, std::string_view dialect) {
  return run_entry({.name = "extractMetadata",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          return telemetry::FailureArgs{{"sql", std::string(sql)}, {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) -> BindingResult<sqlbridge::MetadataResult> {
                     auto found = sqlbridge::metadata_on_thread(sql, d);
                     // Wrapping the engine's error gives run_entry a failed BindingResult, which
                     // is what makes it report the failure and skip the usage event.
                     if (!found) return base::unexpected(BindingError::engine(std::move(found.error())));
                     return std::move(*found);
                   },
                   check_dialect(dialect));
}

// There is no name to check here, so the body is the first thing that can fail, and the report
// then quotes the query but not the schema.
BindingResult<context::PruneResult> prune_schema(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "pruneSchema", .report_args = [&] { return sql_arg(sql); }},
                   [&]() -> BindingResult<context::PruneResult> {
                     auto pruned = context::prune_schema_to_query(sql, schema);
                     if (!pruned) return base::unexpected(BindingError::engine(std::move(pruned.error())));
                     return std::move(*pruned);
                   });
}

// Both context entries pass the default options: column names first, 2000 tokens.
BindingResult<context::ContextResult> optimize_context(SchemaRef schema) {
  return run_entry({.name = "optimizeContext"}, [&] { return context::optimize_context(schema, {}); });
}

BindingResult<context::ContextResult> optimize_for_query(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "optimizeForQuery", .report_args = [&] { return sql_arg(sql); }},
                   [&] { return context::optimize_for_query(sql, schema, {}); });
}

BindingResult<std::string> schema_fingerprint(SchemaRef schema) {
  // If the body returns a plain value, run_entry wraps it; a BindingResult is passed through
  // without a second layer.
  return run_entry({.name = "schemaFingerprint"}, [&] { return context::compute_fingerprint(schema); });
}

}  // namespace quorlane::bindings

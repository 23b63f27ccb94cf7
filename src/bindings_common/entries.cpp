// Entries whose engines are not built yet: they run their name checks, then say so.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<Json> extract_metadata(std::string_view, std::string_view dialect) {
  return run_entry({.name = "extractMetadata", .dialect = dialect}, not_built<Json>("extract_metadata"),
                   check_dialect(dialect));
}
BindingResult<Json> compare_queries(std::string_view, std::string_view, std::string_view dialect) {
  return run_entry({.name = "compareQueries", .dialect = dialect}, not_built<Json>("compare_queries"),
                   check_dialect(dialect));
}
BindingResult<Json> check_query_pii(std::string_view, SchemaRef) {
  return run_entry({.name = "checkQueryPii"}, not_built<Json>("check_query_pii"));
}
BindingResult<Json> rewrite(std::string_view, SchemaRef) {
  return run_entry({.name = "rewrite"}, not_built<Json>("rewrite"));
}
BindingResult<Json> complete(std::string_view, std::uint64_t, SchemaRef) {
  return run_entry({.name = "complete"}, not_built<Json>("complete"));
}
BindingResult<Json> prune_schema(std::string_view, SchemaRef) {
  return run_entry({.name = "pruneSchema"}, not_built<Json>("prune_schema"));
}
BindingResult<Json> optimize_context(SchemaRef) {
  return run_entry({.name = "optimizeContext"}, not_built<Json>("optimize_context"));
}
BindingResult<Json> optimize_for_query(std::string_view, SchemaRef) {
  return run_entry({.name = "optimizeForQuery"}, not_built<Json>("optimize_for_query"));
}
BindingResult<std::string> schema_fingerprint(SchemaRef) {
  return run_entry({.name = "schemaFingerprint"}, not_built<std::string>("schema_fingerprint"));
}

BindingResult<Json> explain(std::string_view, SchemaRef) {
  return run_entry({.name = "explain"}, not_built<Json>("explain"));
}
BindingResult<Json> fix(std::string_view, SchemaRef, std::uint64_t) {
  return run_entry({.name = "fix"}, not_built<Json>("fix"));
}
BindingResult<Json> check_semantics(std::string_view, SchemaRef) {
  return run_entry({.name = "checkSemantics"}, not_built<Json>("check_semantics"));
}
BindingResult<Json> check_equivalence(std::string_view, std::string_view, SchemaRef, OptText dialect) {
  return run_entry({.name = "checkEquivalence"}, not_built<Json>("check_equivalence"),
                   check_optional_dialect(dialect));
}
BindingResult<Json> correct(std::string_view, SchemaRef) {
  return run_entry({.name = "correct"}, not_built<Json>("correct"));
}
BindingResult<Json> evaluate(std::string_view, SchemaRef) {
  return run_entry({.name = "evaluate"}, not_built<Json>("evaluate"));
}

}  // namespace quorlane::bindings

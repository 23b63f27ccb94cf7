// Entries whose engines are not built yet: they run their name checks, then say so.
#include "bindings_common/entries.hpp"

namespace quorlane::bindings {
namespace {

BindingError missing(std::string_view function) { return BindingError::not_available(function); }

template <typename T>
BindingResult<T> missing_after(std::string_view function) {
  return vernatic::unexpected(missing(function));
}

#define QL_CHECK(expr)                                              \
  do {                                                              \
    if (auto _r = (expr); !_r) return vernatic::unexpected(std::move(_r).error()); \
  } while (0)

}  // namespace

BindingResult<Json> extract_metadata(std::string_view, std::string_view dialect) {
  QL_CHECK(parse_dialect(dialect));
  return missing_after<Json>("extract_metadata");
}
BindingResult<Json> extract_output_columns(std::string_view, std::string_view dialect) {
  QL_CHECK(parse_dialect(dialect));
  return missing_after<Json>("extract_output_columns");
}
BindingResult<Json> compare_queries(std::string_view, std::string_view, std::string_view dialect) {
  QL_CHECK(parse_dialect(dialect));
  return missing_after<Json>("compare_queries");
}
BindingResult<Json> analyze_tags(std::string_view, std::string_view dialect, const std::optional<TextList>&) {
  QL_CHECK(parse_tag_dialect(dialect));
  return missing_after<Json>("analyze_tags");
}
BindingResult<Json> lint(std::string_view, SchemaRef) { return missing_after<Json>("lint"); }
BindingResult<Json> classify_pii(SchemaRef) { return missing_after<Json>("classify_pii"); }
BindingResult<Json> check_query_pii(std::string_view, SchemaRef) { return missing_after<Json>("check_query_pii"); }
BindingResult<Json> scan_sql(std::string_view) { return missing_after<Json>("scan_sql"); }
BindingResult<bool> is_safe(std::string_view) { return missing_after<bool>("is_safe"); }
BindingResult<Json> rewrite(std::string_view, SchemaRef) { return missing_after<Json>("rewrite"); }
BindingResult<Json> complete(std::string_view, std::uint64_t, SchemaRef) { return missing_after<Json>("complete"); }
BindingResult<Json> generate_tests(std::string_view, SchemaRef) { return missing_after<Json>("generate_tests"); }
BindingResult<Json> analyze_migration(std::string_view, SchemaRef) { return missing_after<Json>("analyze_migration"); }
BindingResult<Json> prune_schema(std::string_view, SchemaRef) { return missing_after<Json>("prune_schema"); }
BindingResult<Json> optimize_context(SchemaRef) { return missing_after<Json>("optimize_context"); }
BindingResult<Json> optimize_for_query(std::string_view, SchemaRef) { return missing_after<Json>("optimize_for_query"); }
BindingResult<std::string> schema_fingerprint(SchemaRef) { return missing_after<std::string>("schema_fingerprint"); }

BindingResult<Json> diff_lineage(std::string_view, std::string_view, std::string_view dialect, std::string_view depth,
                                 SchemaPtr, OptText, OptText) {
  QL_CHECK(parse_dialect(dialect));
  QL_CHECK(parse_lineage_depth(depth));
  return missing_after<Json>("diff_lineage");
}
BindingResult<Json> track_lineage(const TextList&, SchemaRef, std::string_view depth, bool) {
  QL_CHECK(parse_lineage_depth(depth));
  return missing_after<Json>("track_lineage");
}
BindingResult<Json> column_lineage(std::string_view, std::string_view dialect, std::string_view depth, SchemaPtr,
                                   OptText, OptText) {
  QL_CHECK(parse_dialect(dialect));
  QL_CHECK(parse_lineage_depth(depth));
  return missing_after<Json>("column_lineage");
}

BindingResult<Json> validate(std::string_view, SchemaRef) { return missing_after<Json>("validate"); }
BindingResult<Json> explain(std::string_view, SchemaRef) { return missing_after<Json>("explain"); }
BindingResult<Json> fix(std::string_view, SchemaRef, std::uint64_t) { return missing_after<Json>("fix"); }
BindingResult<Json> check_policy(std::string_view, SchemaRef, std::string_view) {
  return missing_after<Json>("check_policy");
}
BindingResult<Json> check_semantics(std::string_view, SchemaRef) { return missing_after<Json>("check_semantics"); }
BindingResult<Json> check_equivalence(std::string_view, std::string_view, SchemaRef, OptText dialect) {
  if (dialect) QL_CHECK(parse_dialect(*dialect));
  return missing_after<Json>("check_equivalence");
}
BindingResult<Json> correct(std::string_view, SchemaRef) { return missing_after<Json>("correct"); }
BindingResult<Json> evaluate(std::string_view, SchemaRef) { return missing_after<Json>("evaluate"); }

}  // namespace quorlane::bindings

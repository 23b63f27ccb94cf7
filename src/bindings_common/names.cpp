/*
 * Turns the names callers pass into enum values, or into an invalid-input error that quotes the
 * name and lists what is accepted. General dialects and database types are resolved by the
 * engine's own lookups, lineage depths by plain comparison, and tag dialects by a table built at
 * compile time from the dialect catalogue. The entries reach these parsers through the checks in
 * entry.hpp, so a refusal here stops a call before its engine runs.
 */
#include "bindings_common/names.hpp"

#include "engine/schema/unicode.hpp"

#include <array>
#include <utility>

namespace quorlane::bindings {
namespace {

// The second pass compares a lowered name with the table as it stands, so table spellings must be
// lower case to match in any case. With "postgres" in the table, "Postgres" misses the first pass
// and is found in the second.
template <typename E, std::size_t N>
BindingResult<E> lookup(std::string_view name, const std::array<std::pair<std::string_view, E>, N>& table,
                        std::string_view refusal_head, std::string_view refusal_tail) {
  // Names are nearly always given as spelled in the table: find those without lowering first.
  for (const auto& [spelling, value] : table)
    if (spelling == name) return value;
  std::string lowered = schema::to_lower_full(name);
  for (const auto& [spelling, value] : table)
    if (spelling == lowered) return value;
  std::string msg;
  // Quotes the name as the caller wrote it, not the lowered copy.
  msg.append(refusal_head).append(name).append(refusal_tail);
  return base::unexpected(BindingError::invalid_input(std::move(msg)));
}

constexpr bool accepted_by_tags(SqlDialect d) {
  constexpr bool kTags[] = {
#define QL_TAGS true
#define QL_NO_TAGS false
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, ddl, m, tags, parity, ...) QL_##tags,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
#undef QL_NO_TAGS
#undef QL_TAGS
  };
  // The flags lie in catalogue row order, so this index is right only while the SqlDialect values
  // count from zero in that same order.
  return kTags[static_cast<std::size_t>(d)];
}

constexpr std::size_t tag_spelling_count() {
  std::size_t n = 0;
  // Adds 1 for an accepted spelling and 0 otherwise. The total must be a constant, as it is the
  // array size below.
  for (const auto& spelling : kSqlDialectSpellings) n += accepted_by_tags(spelling.second);
  return n;
}

// The spellings of the dialects analyze_tags accepts.
constexpr auto kTagSpellings = [] {
  std::array<std::pair<std::string_view, vernatic::DialectType>, tag_spelling_count()> t{};
  std::size_t n = 0;
  // Filters with the same test as the count, so `n` ends exactly at the array's size.
  for (const auto& [spelling, d] : kSqlDialectSpellings)
    if (accepted_by_tags(d)) t[n++] = {spelling, to_dialect_type(d)};
  return t;
}();

}  // namespace

BindingResult<SqlDialect> parse_dialect(std::string_view name) {
  if (auto d = sql_dialect_from_spelling(name)) return *d;
  return base::unexpected(BindingError::invalid_input(
      "unknown dialect '" + std::string(name) +
      "'. Supported: generic, snowflake, postgres, bigquery, databricks, duckdb, mysql, redshift, "
      "athena, clickhouse, spark, trino, tsql, ..."));
}

// The names in the message are written by hand, while the table follows the catalogue: a changed
// TAGS row alters what is accepted but not this text.
BindingResult<vernatic::DialectType> parse_tag_dialect(std::string_view name) {
  return lookup(name, kTagSpellings, "unknown dialect '",
                "' for analyze_tags. Supported: snowflake, postgres, bigquery, databricks, duckdb, mysql, "
                "redshift, hive, spark, sqlite, trino, presto, clickhouse, oracle, tsql, athena, generic");
}

BindingResult<schema::IntrospectionDbType> parse_db_type(std::string_view name) {
  if (auto type = schema::introspection_db_type_from_name(name)) return *type;
  return base::unexpected(BindingError::invalid_input(
      "unsupported db type: '" + std::string(name) + "'. Supported: postgres, snowflake, bigquery, mysql, redshift"));
}

// Compares exactly, with no lowering: "deep" is accepted and "Deep" is refused.
BindingResult<LineageDepth> parse_lineage_depth(std::string_view name) {
  if (name == "basic") return LineageDepth::Basic;
  if (name == "deep") return LineageDepth::Deep;
  if (name == "full") return LineageDepth::Full;
  return base::unexpected(BindingError::invalid_input(
      "invalid lineage depth '" + std::string(name) + "': expected one of 'basic', 'deep', 'full'"));
}

}  // namespace quorlane::bindings

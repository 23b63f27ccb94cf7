/*
 * Parses SQL text for column_lookup_statement, turning a failed or empty parse into a single error
 * entry under "*".
 */
#include "sql/pipeline/text_lookups.hpp"

#include "sql/pipeline/dialect_ops.hpp"

namespace vernatic {

ColumnLookupResult column_lookup(std::string_view sql, DialectType dialect,
                                 std::optional<bool> skip_branch_conditions) {
  ColumnLookupResult out;
  auto statements = parse(EngineDialect::build(dialect), sql);
  if (!statements) {
    out.errors.emplace_back("*", "Parse error: " + statements.error().to_string());
    return out;
  }
  // A parse can succeed with no statement, and front() below needs at least one.
  if (statements->empty()) {
    out.errors.emplace_back("*", "No SQL statements found");
    return out;
  }
  // An unset flag counts as false.
  return column_lookup_statement(statements->front(), skip_branch_conditions.value_or(false));
}

}  // namespace vernatic

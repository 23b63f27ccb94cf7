// The entries of the SQL engine's record operations: transpile and format_sql.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace quorlane::bindings {

BindingResult<sqlbridge::FormatResult> format_sql(std::string_view sql, std::string_view dialect) {
  return run_entry({.name = "formatSql", .dialect = dialect},
                   [&](SqlDialect d) { return sqlbridge::format_on_thread(sql, d); }, check_dialect(dialect));
}

BindingResult<sqlbridge::TranspileResult> transpile(std::string_view sql, std::string_view source,
                                                   std::string_view target) {
  return run_entry({.name = "transpile"},
                   [&](SqlDialect s, SqlDialect t) { return sqlbridge::transpile_on_thread(sql, s, t); },
                   check_dialect(source), check_dialect(target));
}

}  // namespace quorlane::bindings

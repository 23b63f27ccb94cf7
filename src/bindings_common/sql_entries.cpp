// The entries of the SQL engine's operations: transpile, format_sql and the extractions.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace quorlane::bindings {

// Runs the SQL engine's operations through run_entry: each function passes the call's name, a
// lambda that does the work and one check_dialect result per dialect name. The lambdas take
// SqlDialect values, not names, and hand the text to sqlbridge's on_thread functions. Formatting
// and transpiling return the engine's record, while column extraction converts to Json.
BindingResult<sqlbridge::FormatResult> format_sql(std::string_view sql, std::string_view dialect,
                                                  sqlbridge::InputCopy copy) {
  return run_entry({.name = "formatSql", .dialect = dialect},
                   [&](SqlDialect d) { return sqlbridge::format_on_thread(sql, d, copy); }, check_dialect(dialect));
}

BindingResult<sqlbridge::TranspileResult> transpile(std::string_view sql, std::string_view source,
                                                   std::string_view target, sqlbridge::InputCopy copy) {
  // The checks follow the lambda's parameter order, source then target; both are SqlDialect, so
  // swapping them would still compile.
  return run_entry({.name = "transpile"},
                   [&](SqlDialect s, SqlDialect t) { return sqlbridge::transpile_on_thread(sql, s, t, copy); },
                   check_dialect(source), check_dialect(target));
}

BindingResult<Json> extract_output_columns(std::string_view sql, std::string_view dialect) {
  return run_entry({.name = "extractOutputColumns",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          // The SQL is copied only when this lambda is called.
                          return telemetry::FailureArgs{{"sql", std::string(sql)}, {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) -> BindingResult<Json> {
                     auto columns = sqlbridge::output_columns_on_thread(sql, d);
                     // This return and the next differ in type, so the lambda must state its own.
                     if (!columns) return base::unexpected(BindingError::engine(std::move(columns.error())));
                     return Json(std::move(*columns));
                   },
                   check_dialect(dialect));
}

}  // namespace quorlane::bindings

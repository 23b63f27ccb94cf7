// The entries of the writing aids: rewrite suggestions and the structural comparison.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<rewriter::RewriteResult> rewrite(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "rewrite"}, [&] { return rewriter::suggest_rewrites(sql, schema); });
}

BindingResult<equivalence::CompareResult> compare_queries(std::string_view left_sql, std::string_view right_sql,
                                                          std::string_view dialect) {
  return run_entry({.name = "compareQueries",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          return telemetry::FailureArgs{{"left_sql", std::string(left_sql)},
                                                        {"right_sql", std::string(right_sql)},
                                                        {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) -> BindingResult<equivalence::CompareResult> {
                     auto compared = equivalence::run_comparison_thread(left_sql, right_sql, d);
                     if (!compared) return base::unexpected(BindingError::engine(std::move(compared.error())));
                     return std::move(*compared);
                   },
                   check_dialect(dialect));
}

}  // namespace quorlane::bindings

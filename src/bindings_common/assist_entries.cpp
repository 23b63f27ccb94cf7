// The entries of the writing aids: fix, correct, complete, rewrite suggestions and the structural
// comparison.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

BindingResult<fixer::FixResult> fix(std::string_view sql, SchemaRef schema, std::uint64_t max_iterations) {
  return run_entry({.name = "fix"}, [&] {
    return fixer::fix_sql(sql, schema, fixer::FixConfig{.min_confidence = 0.8, .max_iterations = max_iterations, .revalidate = true});
  });
}

BindingResult<correction::CorrectionResult> correct(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "correct"}, [&] { return correction::correct_sql(sql, schema); });
}

BindingResult<completer::CompletionResult> complete(std::string_view sql, std::uint64_t cursor_pos, SchemaRef schema) {
  return run_entry({.name = "complete"}, [&] { return completer::complete(sql, cursor_pos, schema); });
}

BindingResult<rewriter::RewriteResult> rewrite(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "rewrite"}, [&] { return rewriter::suggest_rewrites(sql, schema); });
}

BindingResult<sqlbridge::CompareResult> compare_queries(std::string_view left_sql, std::string_view right_sql,
                                                          std::string_view dialect) {
  return run_entry({.name = "compareQueries",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          return telemetry::FailureArgs{{"left_sql", std::string(left_sql)},
                                                        {"right_sql", std::string(right_sql)},
                                                        {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) -> BindingResult<sqlbridge::CompareResult> {
                     auto compared = sqlbridge::run_comparison_thread(left_sql, right_sql, d);
                     if (!compared) return base::unexpected(BindingError::engine(std::move(compared.error())));
                     return std::move(*compared);
                   },
                   check_dialect(dialect));
}

}  // namespace quorlane::bindings

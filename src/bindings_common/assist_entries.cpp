// The entries of the writing aids: fix, correct, complete, rewrite suggestions and the structural
// comparison.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

// Callers choose only the iteration limit. The 0.8 confidence threshold and revalidation are fixed
// here, so each caller of this entry gets the same policy.
BindingResult<assist::fixer::FixResult> fix(std::string_view sql, SchemaRef schema, std::uint64_t max_iterations) {
  return run_entry({.name = "fix"}, [&] {
    return assist::fixer::fix_sql(sql, schema, assist::fixer::FixConfig{.min_confidence = 0.8, .max_iterations = max_iterations, .revalidate = true});
  });
}

BindingResult<assist::correction::CorrectionResult> correct(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "correct"}, [&] { return assist::correction::correct_sql(sql, schema); });
}

// cursor_pos is handed to the completer as given, with no range check in this entry.
BindingResult<assist::completer::CompletionResult> complete(std::string_view sql, std::uint64_t cursor_pos, SchemaRef schema) {
  return run_entry({.name = "complete"}, [&] { return assist::completer::complete(sql, cursor_pos, schema); });
}

BindingResult<assist::rewriter::RewriteResult> rewrite(std::string_view sql, SchemaRef schema) {
  return run_entry({.name = "rewrite"}, [&] { return assist::rewriter::suggest_rewrites(sql, schema); });
}

// Takes the dialect as text. The result of check_dialect goes to run_entry along with the body,
// which receives a SqlDialect instead of parsing the text itself.
BindingResult<sqlbridge::CompareResult> compare_queries(std::string_view left_sql, std::string_view right_sql,
                                                          std::string_view dialect) {
  return run_entry({.name = "compareQueries",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          // Built inside a callable, so the queries are copied only if it is
                          // invoked. It captures by reference and must not outlive this call.
                          return telemetry::FailureArgs{{"left_sql", std::string(left_sql)},
                                                        {"right_sql", std::string(right_sql)},
                                                        {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) -> BindingResult<sqlbridge::CompareResult> {
                     // The return type is spelled out because the two returns below have different
                     // types, which a lambda cannot deduce.
                     auto compared = sqlbridge::run_comparison_thread(left_sql, right_sql, d);
                     // The engine's error is rewrapped as Kind::Engine, so text() later gives its
                     // message without the serialization prefix.
                     if (!compared) return base::unexpected(BindingError::engine(std::move(compared.error())));
                     return std::move(*compared);
                   },
                   check_dialect(dialect));
}

}  // namespace quorlane::bindings

// The correction loop: proposes one fix iteration at a time, verifies the proposal by
// validating it, keeps the best text seen, backs out of a proposal that made things worse and
// stops as soon as it stops making progress. It scores the text it ends with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assist/fixer.hpp"
#include "engine/rules/lint/lint.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::assist::correction {

struct CorrectionConfig {
  std::uint64_t max_iterations = 5;
  double min_confidence = 0.7;
  bool use_lint = true;
};

struct CandidateScore {
  bool syntax_valid = true;
  double lint_score = 1.0;
  double safety_score = 1.0;
  double complexity_score = 1.0;
  double overall = 1.0;
};
template <class W>
void describe(const CandidateScore& r, W& w) {
  w.field("syntax_valid", r.syntax_valid);
  w.field("lint_score", r.lint_score);
  w.field("safety_score", r.safety_score);
  w.field("complexity_score", r.complexity_score);
  w.field("overall", r.overall);
}

enum class IterationOutcome : std::uint8_t { Fixed, StillInvalid, NewErrors, Skipped };
std::string_view outcome_name(IterationOutcome o);

struct CorrectionIteration {
  std::uint64_t iteration = 0;
  std::string input_sql;
  std::vector<std::string> validation_errors;
  std::optional<std::string> fix_applied;
  std::optional<std::string> fix_description;
  IterationOutcome result = IterationOutcome::Skipped;
};
template <class W>
void describe(const CorrectionIteration& r, W& w) {
  w.field("iteration", r.iteration);
  w.field("input_sql", r.input_sql);
  w.field("validation_errors", r.validation_errors);
  w.field_if_present("fix_applied", r.fix_applied);
  w.field_if_present("fix_description", r.fix_description);
  w.field("result", record::Name{outcome_name(r.result)});
}

enum class CorrectionStatus : std::uint8_t { AlreadyValid, Fixed, PartialFix, Unfixable };
std::string_view status_name(CorrectionStatus s);

struct CorrectionResult {
  CorrectionStatus status = CorrectionStatus::Unfixable;
  std::string original_sql;
  std::optional<std::string> corrected_sql;
  std::vector<CorrectionIteration> iterations;
  std::optional<validate::ValidationResult> final_validation;
  CandidateScore final_score;
  std::uint64_t total_time_ms = 0;
};
template <class W>
void describe(const CorrectionResult& r, W& w) {
  w.field("status", record::Name{status_name(r.status)});
  w.field("original_sql", r.original_sql);
  w.field_if_present("corrected_sql", r.corrected_sql);
  w.field("iterations", r.iterations);
  w.field_if_present("final_validation", r.final_validation);
  w.field("final_score", r.final_score);
  w.field("total_time_ms", r.total_time_ms);
}

// The text heuristic: joins, nested SELECTs, windows, UNION and CROSS JOIN each cost.
double complexity_score(std::string_view sql);
// 1.0 less a share per finding by severity, never below 0.
double lint_score(const std::vector<rules::lint::LintFinding>& findings);
CandidateScore score_from(std::string_view sql, double lint);
CandidateScore score_candidate(std::string_view sql, const schema::SchemaDefinition& schema,
                               const CorrectionConfig& config);

struct CorrectionServices {
  assist::fixer::ValidationMemo* validate;
  // One pass of the auto-fix engine at the loop's confidence, without its own revalidation.
  std::function<assist::fixer::FixResult(std::string_view, const assist::fixer::FixConfig&)> fix;
  std::function<CandidateScore(std::string_view)> score;
};

CorrectionResult correct_sql(std::string_view sql, const CorrectionConfig& config, const CorrectionServices& services);
CorrectionResult correct_sql(std::string_view sql, const schema::SchemaDefinition& schema);

}  // namespace quorlane::assist::correction

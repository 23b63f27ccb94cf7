// Quality scores and a letter grade for one query: validation, lint, a text safety heuristic
// and the explanation's complexity, weighted into one score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/explain/explain.hpp"
#include "engine/rules/linter.hpp"
#include "engine/schema/model.hpp"
#include "engine/text/source.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::explain {

enum class Grade : std::uint8_t { A, B, C, D, F };
std::string_view grade_name(Grade g);
// 0.9 and up A, 0.8 B, 0.7 C, 0.5 D, anything else (NaN too) F.
Grade grade_of(double overall);

struct QualityScores {
  double syntax = 0.0;
  double style = 1.0;
  double safety = 1.0;
  double complexity = 1.0;
  double overall = 0.0;
};
template <class W>
void describe(const QualityScores& r, W& w) {
  w.field("syntax", r.syntax);
  w.field("style", r.style);
  w.field("safety", r.safety);
  w.field("complexity", r.complexity);
  w.field("overall", r.overall);
}

struct SafetyAssessment {
  double score = 1.0;
};
template <class W>
void describe(const SafetyAssessment& r, W& w) {
  w.field("score", r.score);
  w.field("method", record::Name{"heuristic"});
}

struct EvaluateOptions {
  bool validate = true;
  bool lint = true;
  bool explain = true;
};

struct EvaluateResult {
  std::string sql;
  QualityScores scores;
  std::optional<validate::ValidationResult> validation;  // when validation ran
  std::optional<rules::lint::LintResult> lint;                 // when lint ran
  SafetyAssessment safety;
  std::optional<explain::ExplainResult> explain;        // when explain ran
  Grade overall_grade = Grade::F;
  std::uint64_t total_time_ms = 0;
};
template <class W>
void describe(const EvaluateResult& r, W& w) {
  w.field("sql", r.sql);
  w.field("scores", r.scores);
  w.field_if_present("validation", r.validation);
  w.field_if_present("lint", r.lint);
  w.field("safety", r.safety);
  w.field_if_present("explain", r.explain);
  w.field("overall_grade", record::Name{grade_name(r.overall_grade)});
  w.field("total_time_ms", r.total_time_ms);
}

EvaluateResult evaluate(std::string_view sql, const schema::SchemaDefinition& schema, const EvaluateOptions& options = {});

// The parts a score is made of, for the entry and its tests.
double style_score(const rules::lint::LintResult& lint);
// 10 / (10 + size) in (0, 1], a fifth of it for a cartesian product.
double plan_complexity(const explain::CostSignals& signals);
double overall_score(const QualityScores& s);

// 1.0 less penalties for destructive or privilege statements and writes to files, at least 0.
double safety_score(std::string_view sql);
double safety_score(front::Front& input);
// The text heuristic for a query that has no plan: 1.0 less JOINs, extra SELECTs, windows,
// UNION and CROSS JOIN, at least 0.
double complexity_score(std::string_view sql);
// The text with every byte of a single-quoted literal and of a comment made a blank, its strings
// and comments as `lexicon` writes them.
std::string mask_literals_and_comments(std::string_view text, text::Lexicon lexicon = {});

}  // namespace quorlane::explain

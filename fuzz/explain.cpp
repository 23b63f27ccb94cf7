// Explanation and evaluation of any text, in the dialect the first byte selects, against a small
// fixed schema: no crash, no stack overflow; an explanation exactly when valid, steps numbered
// once each from 1, scores within [0, 1] and a grade that follows the overall score.
#include <cstddef>
#include <cstdint>
#include <set>

#include "engine/common/json_writer.hpp"
#include "engine/explain/evaluate.hpp"
#include "engine/explain/explain.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_explain(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  schema::SchemaDefinition schema = fuzz::shop_schema();
  schema.dialect = static_cast<SqlDialect>(in.head[0] % kSqlDialectNames.size());

  const explain::ExplainResult r = explain::explain(in.text, schema);
  if (r.valid != r.explanation.has_value()) fuzz::property_failed("an explanation that disagrees with the verdict");
  if (!r.valid && r.metadata.plan_node_count != 0) fuzz::property_failed("plan nodes counted for an invalid text");
  if (r.validation.error_count != r.validation.errors.size()) fuzz::property_failed("an error count that is not the errors'");
  if (r.explanation) {
    std::set<std::uint64_t> numbers;
    const auto flat = explain::flatten_plan_steps(r.explanation->plan_steps);
    for (const explain::PlanStepEntry* e : flat) numbers.insert(e->step);
    if (numbers.size() != flat.size() || (!flat.empty() && (*numbers.begin() != 1 || *numbers.rbegin() != flat.size())))
      fuzz::property_failed("steps not numbered once each from 1");
  }
  quorlane::fuzz::result_is_text(r);

  const explain::EvaluateResult e = explain::evaluate(in.text, schema);
  for (double s : {e.scores.syntax, e.scores.style, e.scores.safety, e.scores.complexity, e.scores.overall})
    if (!(s >= 0.0 && s <= 1.0 + 1e-12)) fuzz::property_failed("a score outside [0, 1]");
  if (e.overall_grade != explain::grade_of(e.scores.overall)) fuzz::property_failed("a grade not of the overall score");
  if (explain::mask_literals_and_comments(in.text).size() != in.text.size())
    fuzz::property_failed("masking changed the length");
  quorlane::fuzz::result_is_text(e);
  return 0;
}

#include "engine/guardrails/plan_facts.hpp"

#include "engine/validate/validator.hpp"

namespace quorlane::guardrails {

// A query that does not validate never reaches the rules. One that does still needs the
// explanation of its plan, which the explainer gives; until it does, no facts means the policy
// check takes the text-only road, which refuses what it cannot decide.
std::optional<PlanFacts> explain_facts(std::string_view sql, const schema::SchemaDefinition& schema) {
  if (!validator::validate(sql, schema).valid) return std::nullopt;
  return std::nullopt;
}

}  // namespace quorlane::guardrails

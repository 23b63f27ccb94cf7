#include "engine/guardrails/plan_facts.hpp"

namespace quorlane::guardrails {

// The facts come from the explanation of the query's plan. Until the explainer gives one, no
// query has facts, so every query takes the text-only road, which refuses what it cannot decide.
std::optional<PlanFacts> explain_facts(std::string_view, const schema::SchemaDefinition&) { return std::nullopt; }

}  // namespace quorlane::guardrails

// The policy check: a query that plans is judged by every guardrail rule over the facts of its
// plan; one that does not is decided from its text where the policy allows, else refused.
#pragma once

#include <string_view>

#include "engine/guardrails/plan_facts.hpp"
#include "engine/guardrails/policy.hpp"
#include "engine/guardrails/records.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::guardrails {

PolicyResult check_policy(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy,
                          ExplainFacts explain = &explain_facts);

// The result for a query that could not be checked.
PolicyResult validation_failure(std::string_view sql, std::uint64_t evaluation_ms);

}  // namespace quorlane::guardrails

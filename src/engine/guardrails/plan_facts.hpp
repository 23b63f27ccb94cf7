// What the guardrail rules read of a planned query's explanation. The explainer fills it; the
// rules never look at a plan themselves, so they can be judged on facts alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::guardrails {

struct PlanFacts {
  std::uint64_t join_count = 0;
  std::uint64_t table_count = 0;
  std::uint64_t complexity_score = 0;
  bool has_limit = false;
  bool has_cross_join = false;
  bool uses_select_star = false;
  bool has_filter_step = false;      // some plan step filters rows
  std::vector<std::string> tables;   // the tables the plan reads, as the explainer names them
};

// The facts of a query that validated and planned, or nothing: the query did not validate or
// no explanation of its plan is available.
using ExplainFacts = std::optional<PlanFacts> (*)(front::Front& input);

// Whether the text fails to plan only for constructs the planner does not take (MERGE, SELECT
// INTO, a whole-row reference): it is no fault of the text, whose reading still says what it does.
bool unplanned_construct_only(front::Front& input);

// The planner's refusals of a call or operator that no builtin takes with the types the
// text gives it (`upper(1)`, `1 + 'x'::text`), as their texts say them. The engine runs such a
// text only through a routine made before it (a function or operator of those types).
std::vector<std::string> calls_no_builtin_takes(front::Front& input);

// The explainer's facts for the policy check, of the call's text against its schema.
std::optional<PlanFacts> explain_facts(front::Front& input);
std::optional<PlanFacts> explain_facts(std::string_view sql, const schema::SchemaDefinition& schema);

}  // namespace quorlane::guardrails

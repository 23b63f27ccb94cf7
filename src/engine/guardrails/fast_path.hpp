// The text-only road of the policy check, for queries that do not plan: policies that only
// restrict the tables and columns a query touches are decided from the parsed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/ast_fwd.hpp"
#include "engine/guardrails/operand_families.hpp"
#include "engine/guardrails/policy.hpp"
#include "engine/guardrails/records.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::guardrails {

// A complete result, or nothing when the check does not decide this policy or text.
using FallbackCheck = std::optional<PolicyResult> (*)(front::Front& input, const PolicyConfig& policy,
                                                      std::uint64_t evaluation_ms);

std::optional<PolicyResult> quick_check_data_protection(front::Front& input, const PolicyConfig& policy,
                                                        std::uint64_t evaluation_ms);
// Narrower checks tried after it. Every policy they could decide is already decided by the one
// above, so they decline.
std::optional<PolicyResult> quick_check_blocked_columns(front::Front& input, const PolicyConfig& policy,
                                                        std::uint64_t evaluation_ms);
std::optional<PolicyResult> quick_check_blocked_tables(front::Front& input, const PolicyConfig& policy,
                                                       std::uint64_t evaluation_ms);

// The relations the text names that the schema does not list and the text neither makes where it
// shadows any made before, nor renames (a view or table made before it), as written, each once:
// what they read cannot be told.
struct RelationNotDescribed {
  std::string name;
  // The text makes it, but by a CREATE that fails where one of that name was made before, which
  // a runner of statement after statement then reads.
  bool made_where_one_may_stand = false;
  bool operator==(const RelationNotDescribed&) const = default;
};
std::vector<RelationNotDescribed> relations_not_described(front::Front& input);

// Parses in the dialect and holds only statements whose reads the road can see.
bool fast_path_supported(std::string_view sql, SqlDialect dialect);
bool fast_path_supported(front::Front& input, SqlDialect dialect);

}  // namespace quorlane::guardrails

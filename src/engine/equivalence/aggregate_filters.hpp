// The aggregate FILTER clauses validation drops, as CASE arguments a plan keeps: an aggregate
// that skips NULL inputs reads `agg(x) FILTER (WHERE p)` as `agg(CASE WHEN p THEN x END)`, and
// COUNT(*) FILTER (WHERE p) as COUNT(CASE WHEN p THEN 1 END). Calls of other aggregates keep
// their FILTER, and what decides for them stays with the text keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::equivalence {

// The text with every FILTER that reads as a CASE argument so written; none when there is none.
// Read through the call's front, which keeps the reading for the analyses after it.
std::optional<std::string> filters_as_cases(front::Front& input, SqlDialect dialect);

}  // namespace quorlane::equivalence

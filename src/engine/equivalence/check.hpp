// Do two queries return the same rows? Both are planned against the schema and their plans
// compared aspect by aspect; a pair that cannot be decided soundly is refused, not guessed.
#pragma once

#include <optional>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/equivalence/result.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::equivalence {

// In `dialect`, or the schema's own dialect when none is given.
EquivalenceResult check_equivalence(std::string_view sql_a, std::string_view sql_b,
                                    const schema::SchemaDefinition& schema,
                                    std::optional<SqlDialect> dialect = std::nullopt);

PrimaryKeyMap collect_primary_keys(const schema::SchemaDefinition& schema);

// The rewrites the validator makes to a text before planning that may drop what decides its
// rows (stripped clauses, aggregate FILTER), by name; empty when the text plans as written.
std::vector<std::string> stripped_before_planning(std::string_view sql, const schema::SchemaDefinition& schema,
                                                  SqlDialect dialect);
std::vector<std::string> stripped_before_planning(front::Front& input, SqlDialect dialect);

}  // namespace quorlane::equivalence

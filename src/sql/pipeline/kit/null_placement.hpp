// The source's own NULL placement stated on the sort keys that leave it unsaid, where the
// target's default differs.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether a key without NULLS FIRST or LAST puts NULLs first under `placement`.
bool nulls_first_by_default(NullOrdering placement, bool desc);
// Each key without NULLS FIRST or LAST gets the source's placement where the target's differs.
void state_null_placement(std::vector<Ordered>& items, NullOrdering source, NullOrdering target);
// ORDER BY keys (queries, set operations and, with `windows`, windows) that leave the NULL
// placement to the engine get the source's placement stated where the target's default differs.
Result<Expression> walk_source_null_placement(Expression statement, DialectType source, DialectType target,
                                              bool windows);

}  // namespace vernatic::transforms

// The source's own NULL placement written onto the sort keys that leave it unsaid.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Each key without NULLS FIRST or LAST gets the placement `placement` gives it.
void mark_null_placement(std::vector<Ordered>& items, NullOrdering placement);
// The keys of a query's ORDER BY, of its named windows and of a window's ORDER BY.
Expression mark_null_placement(Expression node, NullOrdering placement);
Result<Expression> walk_source_null_placement(Expression statement, DialectType source);

}  // namespace vernatic::transforms

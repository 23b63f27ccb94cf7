// Statistical aggregates for targets that lack them, built from the sums that define them.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether `target` lacks the deviations and variances, or the covariances, the correlation and
// the regression aggregates (the dialect sets kNoDeviationAggregates, kNoCovarianceAggregates).
bool lacks_statistics(DialectType target);

// Whether the node is a call that changes from one reading to the next (random values, UUIDs,
// sequences): an argument that holds one may not be repeated.
bool is_volatile(const Expression& e);

// Each of those aggregates that `target` lacks as arithmetic over COUNT, SUM, MIN and MAX of its
// argument in floating point, with the NULL the aggregate gives for too few rows or no spread;
// under a window each of those aggregates takes the window. DISTINCT is refused, and so is an
// argument or FILTER that holds a query or a nondeterministic call, since they are repeated.
Result<Expression> walk_statistics_from_sums(Expression statement, DialectType source, DialectType target,
                                             bool& changed);

}  // namespace vernatic::transforms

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

// Whether any part of `e` reads differently each time it is read (a random value, a new id, a
// sequence's next value): a rewrite that repeats such an operand would not give one value.
bool has_volatile_part(const Expression& e);

// Whether a rewrite may read `e` twice: a column, literal or clock, or a small operand without
// such a part (a large one, repeated under nested rewrites, would grow the statement without end).
bool may_repeat(const Expression& e);
// The same, for the operand of a safe cast's checks of a text: a larger size.
bool may_repeat_in_checks(const Expression& e);

// Each of those aggregates that `target` lacks as arithmetic over COUNT, SUM, MIN and MAX of its
// argument in floating point, with the NULL the aggregate gives for too few rows or no spread;
// under a window each of those aggregates takes the window. DISTINCT is refused, and so is an
// argument or FILTER that holds a query or a nondeterministic call, since they are repeated.
Result<Expression> walk_statistics_from_sums(Expression statement, DialectType source, DialectType target,
                                             bool& changed);

}  // namespace vernatic::transforms

// Aggregates, window options and regular-expression calls the target has no form for: what is
// left of them after every rewrite of the schedule is refused by name, rather than written as
// text the target's engine then rejects.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether the target lacks any of the features this walk refuses (the schedule's gate).
bool lacks_refused_features(DialectType target);

Result<Expression> walk_refuse_absent_features(Expression statement, DialectType target);
// Whether the walk above could refuse or change `node` for some target: its first search, with
// no false negatives, for the statement's scan; the kinds it accepts are listed with the walk's
// row in passes.def.
bool may_refuse(const Expression& node);

}  // namespace vernatic::transforms

// The cross-dialect normaliser: the per-node pass of the first rewrite walk of a transpilation.
// For one node, whose walked children are already normalised, and one (source, target) pair it
// answers the node the target's transform and generator should see. frame.hpp describes how its
// rules are ordered; the README of the pipeline says how to add one.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/walk_watch.hpp"

namespace vernatic::dialects {

// The node as the target expects it: a rule's replacement, the node itself when no rule fires,
// or the answer of one of the two delegations below (the only way an error can come back).
Result<Expression> cross_dialect_rewrite(Expression node, DialectType source, DialectType target);

// The rewrite of the function calls that the BigQuery name tables hand over whole
// (bigquery_calls.cpp); a call no rule covers comes back as it was written.
Result<Expression> cross_dialect_function_rewrite(Expression call, DialectType source, DialectType target);

// A column's declared type through the same type rules as a cast's target type: a type the
// target reads otherwise (T-SQL's MONEY, IMAGE) means the same in a table as in a cast.
Result<DataType> cross_dialect_type_rewrite(DataType type, DialectType source, DialectType target);

// The normaliser run as a walk over one statement; `changed` is false when no rule acted.
Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target);
Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target,
                                              bool& changed);
// The same, with `watch`, when set, told of each rule's answer other than "unchanged" and of the
// nodes above it.
Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target,
                                              bool& changed, WalkWatch* watch);

}  // namespace vernatic::dialects

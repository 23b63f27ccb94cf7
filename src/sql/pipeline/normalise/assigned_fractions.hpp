// A number with a fraction stored in a whole-number column, where the source and the target
// make another whole number of it (or one keeps the fraction).
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// Whether a fraction stored in an integer column may be another value on the target than on the
// source: the source makes a whole number of it as its casts do, and the two read a quotient, a
// fraction or its cast otherwise.
bool assigned_fractions_differ(DialectType source, DialectType target);
// Each value that the text shows may have a fraction (a fraction written, a cast to a fractional
// type, an AVG, a quotient the source keeps the fraction of), given by an INSERT row, an INSERT's
// query, UPDATE SET, an upsert's SET or a MERGE's action to a column a CREATE TABLE earlier in the text declares
// whole: the whole number the source stores, cast to the column's integer type.
Result<Expression> walk_assigned_fractions(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::normalise

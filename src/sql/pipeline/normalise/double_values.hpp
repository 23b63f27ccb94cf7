// Whether a dialect reads a value as a double by its text alone, for the steps that round one; and
// the step that wraps a whole number into a sized integer type.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"

namespace vernatic::normalise {

// x is a cast to a floating type, a literal that `d` reads as a double, arithmetic with such an
// operand, or a CASE whose results are such; a column's type is not known here.
bool rounds_as_double(const Expression& x, DialectType d);
// Whether x may be a double on d: one the text shows, arithmetic or a CASE over one, a call whose
// value is not an exact number whatever its arguments, a scalar subquery, and (`columns`) a column
// of a type the text does not show. Past a depth no input of sense reaches it answers no.
bool may_be_double(const Expression& x, DialectType d, bool columns);
// Where the target has no remainder or LOG of a double: an operand that may be one (see may_be_double)
// cast to NUMERIC, inside its guard against zero; whether it was.
inline constexpr DialectSet kNoDoubleRemainder = sets::kPostgreSQL;
bool double_operand_as_numeric(Expression& operand, DialectType target, bool columns);

// Where the source's cast of a double to an integer rounds, and the target's takes another whole
// number of a tie or cuts the fraction.
bool double_casts_differ(DialectType source, DialectType target);
// x, the operand of the source's safe cast to an integer type, as the whole number that cast takes
// where the text shows a double and the source's cast of one takes another whole number of a tie
// than the written cast (`written`: how the target's form of the safe cast rounds); else x as it is.
bool safe_cast_ties_differ(const Expression& x, DialectType source, RoundTies written);
Expression double_as_safe_cast_source(Expression x, DialectType source, RoundTies written);
// x as the whole number a cast that breaks ties `from`'s way takes of it, where the target's cast
// takes the nearest whole number of any other x or (`to` TowardZero) cuts the fraction: cut, or a
// tie (x - FLOOR(x) is one half, exactly) given the neighbour `from` gives it.
Expression double_as_cast_source(Expression x, RoundTies from, RoundTies to);
// Each such cast of a double the text shows takes the whole number the source's takes.
Result<Expression> walk_double_integer_casts(Expression statement, DialectType source, DialectType target);
// Each cast to a sized integer type of a whole number the text shows, wrapped into the type's range as
// a source whose casts keep the low bits gives it.
Result<Expression> walk_wrapped_integer_casts(Expression statement, DialectType target);
// Each division by a zero the text shows where no row reaches it (a branch behind a condition the
// text shows false, the items of a query whose WHERE is), with its divisor guarded as NULLIF(0, 0):
// a source whose quotient there is an infinity gives none that reaches a result.
Result<Expression> walk_unreached_zero_divisions(Expression statement, DialectType source, DialectType target);
// Each cast to a text type written without a length given the source's length for one (T-SQL's 30),
// before the type names become the target's, which read no length as any.
Result<Expression> walk_text_cast_default_lengths(Expression statement, DialectType source, DialectType target);

}  // namespace vernatic::normalise

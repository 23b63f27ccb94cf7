// Everyday calls the target lacks (the rows of call_forms.def, CBRT, ELT, FIELD, FIND_IN_SET, SUBSTRING_INDEX,
// TRANSLATE, OVERLAY, ASCII), written as an expression the target computes alike on every input;
// what has no such form here is left for refuse-absent-features to refuse by name.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::transforms {

// Whether the target lacks any of the calls this walk writes out (the schedule's gate).
bool lacks_emulated_calls(DialectType target);

// Before the target's transform, which spells the calls the forms are made of. An argument a
// form repeats must be deterministic and hold no query; otherwise the call is refused.
Result<Expression> walk_emulate_absent_calls(Expression statement, DialectType source, DialectType target);

// The calls whose form is made of remainders alone (PMOD), so written before the remainder rules,
// which spell each remainder for the target, read them as they read the source's own.
Result<Expression> walk_remainder_forms(Expression statement, DialectType source, DialectType target);

// Comparisons of a value the source may give as NaN, which compares false there (true by <>), into
// a target whose NaN equals itself and is above every number; before the math calls take their forms.
Result<Expression> walk_unordered_nan_comparisons(Expression statement, DialectType source, DialectType target);
// From a source whose quotient by zero is an infinity or NaN into one whose is NULL: a comparison,
// IN list or BETWEEN of a quotient by a column against written numbers, with the source's answer
// on the rows whose divisor is zero.
Result<Expression> walk_zero_quotient_tests(Expression statement);

// A source's CAST to a sized integer type whose conversion call has a form for the target, as that
// call (CAST(x AS UInt8) as toUInt8(x)); before the readers' type rules take the type's width away.
Result<Expression> walk_sized_integer_casts(Expression statement, DialectType source, DialectType target);
// The source's bare words nan and inf (a name no query or table gives, unquoted and unqualified):
// the target's not-a-number and infinity, refused by name where its doubles hold no such value.
Result<Expression> walk_float_special_words(Expression statement, DialectType target);

}  // namespace vernatic::transforms

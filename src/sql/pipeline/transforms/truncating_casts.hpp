// Casts to a number or a boolean whose meaning differs between source and target.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"

namespace vernatic::transforms {

// Whether casts to a number differ between the two: the source's cast to an integer type
// truncates a fraction the target's rounds, or the source's answers NULL for a text that is no
// number where the target's fails or reads leading digits, or reads a text as a boolean by words
// the target reads otherwise. Each such cast then truncates first, and stands behind a test of its
// text where the target can write one; a text cast to BOOLEAN is read at once where it is a
// literal, tested against the source's words where it is computed.
// The source's DECIMAL without a size has one (MySQL's 10 digits and no fraction) the target's has not.
bool bare_decimal_sizes_differ(DialectType source, DialectType target);
// Each cast to a DECIMAL without a size, as the source wrote it, given the source's size; before any
// step builds decimals of its own, which are exact.
Result<Expression> walk_bare_decimal_sizes(Expression statement, DialectType source, DialectType target);
bool number_casts_differ(DialectType source, DialectType target);
Result<Expression> walk_number_casts(Expression statement, DialectType source, DialectType target);

using normalise::shows_text;

}  // namespace vernatic::transforms

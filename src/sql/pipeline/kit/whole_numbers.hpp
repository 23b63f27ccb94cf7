// Which operands the text itself shows to be whole numbers (whole_numbers.def), for the rewrites
// that ask: a column's type needs a schema the transpile call does not have.
#pragma once

#include <cstdint>

#include "sql/ast/ast.hpp"

namespace vernatic::normalise {

// The readers of whole_numbers.def, one per column.
enum class WholeReader : std::uint8_t { Division, Days, Casts, TryCasts };

// Whether a node of kind `k` has a whole result for the reader, whatever its arguments.
bool has_whole_result(Kind k, WholeReader reader);
// Whether a cast to `t` gives a whole number for the reader.
bool is_whole_type(const DataType& t, WholeReader reader);
// BIGINT and its other names (and the wider HUGEINT), whose SUM some dialects make an exact number.
bool is_wide_integer_type(const DataType& t);
// A text type, in the spellings the readers give it (T-SQL's VARCHAR(MAX), NVARCHAR(n), NTEXT among them).
bool is_text_type(const DataType& t);
// CONVERT(type, value [, style]) or TRY_CONVERT to a text type: a cast T-SQL's reader leaves a call.
bool is_text_convert(const Expression& e);

}  // namespace vernatic::normalise

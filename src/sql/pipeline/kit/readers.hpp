// Small readers of constants: integer literals (possibly negated), unsigned numbers written as
// text, and the keywords of interval units. An empty answer is ordinary: the caller's rule leaves
// its node alone or takes another branch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::normalise {

// An optional sign, then one or more ASCII digits and nothing else, within the signed 64-bit
// range.
std::optional<std::int64_t> parse_i64(std::string_view text);
// An optional "+", then one or more ASCII digits and nothing else, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// The value of a Number literal, or of a minus over one (negated).
std::optional<std::int64_t> numeric_literal_sign_value(const Expression& e);
// Whether the text shows the value: a literal (possibly negated, in parentheses) or NULL. A count
// it does not show (a column, a computed value) may be negative on some row.
bool shows_constant(const Expression& e);
// The whole number a constant is where an integer is wanted (a count of digits): a number literal
// with its fraction cut toward zero, a text literal holding such a number, a sign, + - * over
// such constants, a cast of one to an integer type, in parentheses. Nothing for anything else, a
// cast to another type, or a value past a trillion.
std::optional<std::int64_t> constant_whole_value(const Expression& e);
// The text trimmed of White_Space, read by parse_u32.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);
// The text of a Number literal, untrimmed, read by parse_u32.
std::optional<std::uint32_t> numeric_literal_u32(const Expression& e);
// The DECIMAL(p, s) a DECIMAL written without a size is in the dialect; nothing where it holds any
// number or the dialect does not say.
std::optional<DataType> sized_bare_decimal(DialectType dialect);

// The number the text shows, through brackets and signs, casts to a number type, ABS, ROUND of a
// whole number and + - * of two such numbers; nothing for any other value.
std::optional<double> shown_number(const Expression& e);
// Whether a divisor is zero on every row that computes it: a number the text shows to be 0, a
// product of such a zero and any value, or a column less itself (NULL where the value is).
bool shown_zero(const Expression& e);
// The argument of a call that gives NULL where its argument fails and the argument's value
// elsewhere (Trino's and DuckDB's TRY); null for any other node.
const Expression* null_on_error_argument(const Expression& e);

}  // namespace vernatic::normalise

// What the SQL text's constants and type names become in the planner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/scalar_value.hpp"

namespace quorlane::planner {

// A number as written (digits, an optional "." and an optional exponent), with a minus sign
// in front when `negative`. Integers are Int64, then UInt64, then Decimal128(38, 0), then
// Float64 as they grow; a "." makes Decimal128(digits written, digits after the point) up to
// 38 digits, and an exponent or a longer fraction makes Float64. Anything else is refused.
Result<ScalarValue> number_literal(std::string_view text, bool negative = false);

// Whether `t` has the shape of a number as written: digits [. digits] [e [+-] digits], with
// digits on at least one side of the point; `fractional` says whether it has a point or an
// exponent.
bool well_formed(std::string_view t, bool& fractional);

// An interval: `value` holds amounts with units ("1 day", "2 hours 30 minutes", "-1.5 days"),
// and `unit` (INTERVAL '5' DAY) applies to an amount written without one. The text is read
// leniently: what cannot be read gives the zero interval.
ScalarValue interval_literal(std::string_view value, std::string_view unit = {});

// The bytes of a hexadecimal text (X'0a1B'), none when it is not one.
std::optional<std::string> bytes_from_hex(std::string_view hex);

// The type of a SQL type name (sql_types.def), the name compared without regard to ASCII case
// and with blanks between words; precision and scale are those of DECIMAL(p, s).
Result<DataType> sql_type(std::string_view name, std::optional<std::uint64_t> precision = std::nullopt,
                          std::optional<std::int64_t> scale = std::nullopt);

}  // namespace quorlane::planner

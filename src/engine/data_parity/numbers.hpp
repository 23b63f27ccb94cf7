// Number texts of the session: what the host's cells read as, and how numbers are written
// into SQL and results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorlane::data_parity {

// The shortest text that reads back as the same double, positional (never an exponent),
// without a fraction when the value is whole: 10, 0.1, 0.0000001.
std::string format_double(double value);

// An optional "+" and decimal digits that fit in 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
// An optional "+" or "-" and decimal digits that fit in a signed 64-bit integer.
std::optional<std::int64_t> parse_signed(std::string_view text);
// A whole number as databases and drivers write counts and bucket numbers: the integer forms
// above, or one followed by a point and zeros only ("1000.0", a number read through a double).
std::optional<std::uint64_t> parse_whole_unsigned(std::string_view text);
std::optional<std::int64_t> parse_whole_signed(std::string_view text);

// Whether two texts are numbers a database may write for the same value: each a numeral as
// engines print them (optional "-", no superfluous leading zero, optional fraction and
// exponent) and both of the same exact decimal value, so "0.50", "0.5" and "5e-1" agree
// while "007" and "7" (no engine writes a leading zero) stay apart.
bool same_numeral_value(std::string_view a, std::string_view b);

// A decimal floating-point number (optional sign, digits, fraction, exponent; also inf,
// infinity and nan in any letter case), the whole text and nothing else.
std::optional<double> parse_double(std::string_view text);

// Truncation toward zero, saturating at both ends; NaN gives 0.
std::int64_t saturating_i64(double value);
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

}  // namespace quorlane::data_parity

// Date/time format conversion from the dialects' word-like tokens to strftime codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vernatic::time {

// "yyyy-mm-DD hh24:mi:ss" -> "%Y-%m-%d %H:%M:%S". Matching is exact and case-sensitive;
// characters that begin no token are copied unchanged.
std::string format_to_strftime(std::string_view format);

// The digits of the fractional seconds in a timestamp text ("10:00:00.0015" has 4), at most `limit`.
std::size_t fraction_digits(std::string_view timestamp, std::size_t limit);

}  // namespace vernatic::time

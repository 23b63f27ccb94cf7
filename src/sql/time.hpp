// Date/time format conversion from the dialects' word-like tokens to strftime codes.
#pragma once

#include <string>
#include <string_view>

namespace vernatic::time {

// "yyyy-mm-DD hh24:mi:ss" -> "%Y-%m-%d %H:%M:%S". Matching is exact and case-sensitive;
// characters that begin no token are copied unchanged.
std::string format_to_strftime(std::string_view format);

}  // namespace vernatic::time

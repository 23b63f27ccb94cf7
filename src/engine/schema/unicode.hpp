// Unicode text helpers the schema tools share: full case mapping and string similarity.
#pragma once

#include <string_view>

#include "base/unicode.hpp"

namespace quorlane::schema {

// Full Unicode case mapping ("ß" upper-cases to "SS", with the final-sigma rule when
// lower-casing), kept under the names the schema tools use.
using base::to_lower_full;
using base::to_upper_full;

// Jaro and Jaro-Winkler similarity over Unicode characters (prefix scale 0.1, at most four
// characters of common prefix, bonus only above a Jaro value of 0.7). `least_window` widens the
// match window to that many characters: under four characters the usual one is none, which sees
// no two letters swapped (tto for tot).
double jaro(std::string_view a, std::string_view b, std::size_t least_window = 0);
double jaro_winkler(std::string_view a, std::string_view b, std::size_t least_window = 0);

}  // namespace quorlane::schema

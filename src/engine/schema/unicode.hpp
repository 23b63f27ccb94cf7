// Unicode text helpers the schema tools share: full case mapping and string similarity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlane::schema {

// Decodes UTF-8; an invalid byte becomes U+FFFD so that callers never lose their place.
std::u32string utf8_decode(std::string_view text);
void utf8_append(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);

// Full Unicode lower-casing, with the final-sigma rule.
std::string to_lower_full(std::string_view text);
// Full Unicode upper-casing (one character may become several: "ß" gives "SS").
std::string to_upper_full(std::string_view text);
std::string ascii_lower(std::string_view text);

// Jaro and Jaro-Winkler similarity over Unicode characters (prefix scale 0.1, at most four
// characters of common prefix, bonus only above a Jaro value of 0.7).
double jaro(std::string_view a, std::string_view b);
double jaro_winkler(std::string_view a, std::string_view b);

}  // namespace quorlane::schema

// Unicode character properties and case mapping shared by the SQL engine, the engines and
// telemetry.
#pragma once

#include <string>
#include <string_view>

namespace quorlane::base {

// The White_Space property.
bool is_white_space(char32_t cp);
// Whether one byte of UTF-8 text is white space by itself: only ASCII bytes can be; a byte from
// 0x80 up is part of a longer character, which is_white_space judges once decoded.
constexpr bool is_white_byte(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// s without White_Space characters at either end; malformed bytes are never trimmed.
std::string_view trim_white_space(std::string_view s);

// Full Unicode lower-casing, with the final-sigma rule. Bytes are read by their pattern
// alone (Utf8Rules::Pattern): a byte that breaks the pattern becomes U+FFFD, while overlong
// and surrogate forms are mapped as the values they spell. Callers pass valid text.
std::string to_lower_full(std::string_view text);
// Full Unicode upper-casing: one character may become several ("ß" gives "SS").
std::string to_upper_full(std::string_view text);

// Upper-cases a name for lookup among plain ASCII words: every character whose full
// upper-case form is ASCII is written in that form (so "ı" gives "I", "ß" gives "SS");
// any other character, and any malformed byte, is kept as it is and so matches no word.
std::string upper_for_ascii_lookup(std::string_view s);

}  // namespace quorlane::base

// Character classes the tokenizer needs beyond ASCII, from the Unicode character database.
#pragma once

#include <string>
#include <string_view>

namespace vernatic::unicode {

bool is_alphabetic(char32_t ch);  // the Alphabetic property
bool is_number(char32_t ch);      // general categories Nd, Nl and No
bool is_white_space(char32_t ch); // the White_Space property

inline bool is_alphanumeric(char32_t ch) {
  if (ch < 128)
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  return is_alphabetic(ch) || is_number(ch);
}

// Appends the UTF-8 form of ch.
void append_utf8(std::string& out, char32_t ch);

// Decodes one UTF-8 sequence at s[i]; invalid bytes decode one at a time as U+FFFD.
char32_t decode_utf8(std::string_view s, std::size_t& i);

// Full Unicode upper-casing, as far as it can turn a name into plain ASCII: ASCII letters,
// and the few other characters whose upper-case form is ASCII (dotless i, long s, the
// Latin ligatures). Other characters are kept as they are.
std::string to_upper_for_ascii_lookup(std::string_view s);

// s with White_Space characters removed at both ends.
std::string_view trim(std::string_view s);

}  // namespace vernatic::unicode

// Character classes the tokenizers need beyond ASCII, from the Unicode character database.
#pragma once

namespace quorlane::base::unicode {

bool is_alphabetic(char32_t ch);  // the Alphabetic property
bool is_number(char32_t ch);      // general categories Nd, Nl and No

inline bool is_alphanumeric(char32_t ch) {
  if (ch < 128)
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  return is_alphabetic(ch) || is_number(ch);
}

}  // namespace quorlane::base::unicode

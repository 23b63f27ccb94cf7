// Reading and writing UTF-8, for every layer. Decoding never throws and never loses its
// place: a malformed sequence is one bad byte, so each bad byte stands for one character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlane::base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

enum class Utf8Rules : std::uint8_t {
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  Strict,
  // Only the byte pattern counts (lead byte, length, continuation bytes); overlong forms,
  // surrogates and values up to U+1FFFFF decode as they are written.
  Pattern,
};

// The length of the sequence at s[i] (i < s.size()) with its value in cp; 0 when the
// sequence is malformed, cp then holds nothing of use.
inline std::size_t decode_utf8_at(std::string_view s, std::size_t i, char32_t& cp,
                                  Utf8Rules rules = Utf8Rules::Strict) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (rules == Utf8Rules::Strict && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  return len;
}

// The character at s[i] (i < s.size()), moving i past it; a malformed sequence gives
// U+FFFD and moves i by one byte.
inline char32_t decode_utf8(std::string_view s, std::size_t& i, Utf8Rules rules = Utf8Rules::Strict) {
  char32_t cp;
  const std::size_t n = decode_utf8_at(s, i, cp, rules);
  if (n == 0) {
    ++i;
    return kReplacementCharacter;
  }
  i += n;
  return cp;
}

// Every character of s, as decode_utf8 reads them.
std::u32string decode_utf8_all(std::string_view s, Utf8Rules rules = Utf8Rules::Strict);

// Appends the UTF-8 form of cp. Values past U+10FFFF are written in the four-byte pattern
// with their high bits cut; a caller that may hold such values replaces them first.
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// True when every sequence of s is well formed under the strict rules.
bool is_valid_utf8(std::string_view s);

// s itself when valid; otherwise a copy with each malformed byte replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

}  // namespace quorlane::base

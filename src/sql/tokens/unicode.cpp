/*
 * Classifies characters by binary search in range tables, converts single characters to and from
 * UTF-8, and builds upper-casing and trimming on top of that. ASCII is answered by plain
 * comparisons, so only characters from 128 up reach the tables. Upper-casing and trimming step
 * through text with decode_utf8, which moves the index by at least one byte on each call, so their
 * loops end on malformed input too. No mutable state is kept between calls.
 */
#include "sql/tokens/unicode.hpp"

#include <algorithm>
#include <iterator>

namespace vernatic::unicode {

namespace {

struct CodeRange {
  char32_t lo, hi;
};
struct UpperToAscii {
  char32_t ch;
  const char* upper;
};

#include "sql/tokens/unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t ch) {
  // The search finds the first range that starts above ch, so only the range before it can hold
  // ch. This needs the table sorted by lo without overlaps. With ranges 10-20 and 30-40, 25 lands
  // on the second, steps back to the first and fails 25 <= 20.
  auto it = std::upper_bound(std::begin(table), std::end(table), ch,
                             [](char32_t c, const CodeRange& r) { return c < r.lo; });
  if (it == std::begin(table)) return false;
  --it;
  return ch <= it->hi;
}

}  // namespace

bool is_alphabetic(char32_t ch) {
  if (ch < 128) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  return in_ranges(kAlphabetic, ch);
}

bool is_number(char32_t ch) {
  if (ch < 128) return ch >= '0' && ch <= '9';
  return in_ranges(kNumber, ch);
}

bool is_white_space(char32_t ch) {
  if (ch < 128) return ch == ' ' || (ch >= 9 && ch <= 13);
  return in_ranges(kWhiteSpace, ch);
}

// Each branch puts the high bits in the lead byte and six bits in each byte after it: U+00E9
// becomes C3 A9.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

// The caller must pass i < s.size(), as the first byte is read unchecked.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  // min is the smallest code point that needs len bytes; it rejects overlong forms such as C0 80,
  // which would decode to 0.
  char32_t cp, min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is given up, so the bytes after it are decoded afresh: E2 41 42 gives
      // U+FFFD, then A and B.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

std::string to_upper_for_ascii_lookup(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b));
      ++i;
      continue;
    }
    // The start is kept so that an unmapped character is copied from the source bytes; a malformed
    // byte thus stays itself instead of turning into U+FFFD.
    const std::size_t at = i;
    const char32_t cp = decode_utf8(s, i);
    const char* mapped = nullptr;
    for (const auto& m : kUpperToAscii)
      if (m.ch == cp) mapped = m.upper;
    if (mapped)
      out += mapped;
    else
      out.append(s.substr(at, i - at));
  }
  return out;
}

std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t j = b;
    if (!is_white_space(decode_utf8(s, j))) break;
    b = j;
  }
  std::size_t e = s.size();
  while (e > b) {
    // Step back to the first byte of the last character.
    std::size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && e - k < 4) --k;
    std::size_t j = k;
    const char32_t cp = decode_utf8(s, j);
    // The decoded character must end exactly at e. A malformed tail fails that test and stops the
    // trimming.
    if (j != e || !is_white_space(cp)) break;
    e = k;
  }
  return s.substr(b, e - b);
}

}  // namespace vernatic::unicode

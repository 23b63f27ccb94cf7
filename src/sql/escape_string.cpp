#include "sql/escape_string.hpp"

#include <cstdint>
#include <optional>

#include "base/utf8.hpp"

namespace vernatic {

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to `most` hexadecimal digits of s from i on (exactly `most` when `exact`), advancing i.
std::optional<std::uint32_t> hex_run(std::string_view s, std::size_t& i, std::size_t most, bool exact) {
  std::uint32_t v = 0;
  std::size_t n = 0;
  while (n < most && i + n < s.size() && hex_digit_value(s[i + n]) >= 0) v = v * 16 + hex_digit_value(s[i + n++]);
  if (n == 0 || (exact && n != most)) return std::nullopt;
  i += n;
  return v;
}

}  // namespace

// The value of an escape string's body, by the rules of the dialects that have them: \b \f \n
// \r \t, one to three octal digits, \x and one or two hexadecimal digits (each a byte), \u and four
// or \U and eight hexadecimal digits (a character; a surrogate pair makes one), and any other
// character after a backslash standing for itself.
std::string decode_escape_string(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      default: break;
    }
    if (e >= '0' && e <= '7') {
      unsigned v = 0;
      std::size_t n = 0;
      for (; n < 3 && i + n < body.size() && body[i + n] >= '0' && body[i + n] <= '7'; ++n) v = v * 8 + (body[i + n] - '0');
      i += n - 1;
      out += static_cast<char>(v & 0xFF);
      continue;
    }
    if (e == 'x' || e == 'u' || e == 'U') {
      std::size_t at = i + 1;
      const auto v = hex_run(body, at, e == 'x' ? 2 : e == 'u' ? 4 : 8, e != 'x');
      if (v) {
        i = at - 1;
        if (e == 'x') {
          out += static_cast<char>(*v);
          continue;
        }
        char32_t cp = *v;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < body.size() && body[i + 1] == '\\' && body[i + 2] == 'u') {
          std::size_t low_at = i + 3;
          const auto low = hex_run(body, low_at, 4, true);
          if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            i = low_at - 1;
          }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        quorlane::base::append_utf8(out, cp);
        continue;
      }
    }
    out += e;
  }
  return out;
}

}  // namespace vernatic

/*
 * Passes over a whole string, built on the one-character decoders: decode, validate or repair.
 * Each moves on by the length the decoder reports.
 */
#include "base/utf8.hpp"

namespace quorlane::base {

std::u32string decode_utf8_all(std::string_view s, Utf8Rules rules) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(decode_utf8(s, i, rules));
  return out;
}

bool is_valid_utf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = decode_utf8_at(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = decode_utf8_at(s, i, cp);
    if (n == 0) {
      append_utf8(out, kReplacementCharacter);
      // Only one byte is skipped, so a text ending in the cut sequence E2 82 gets two replacement
      // characters.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace quorlane::base

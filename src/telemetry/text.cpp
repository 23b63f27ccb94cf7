/*
 * Text helpers for telemetry: lowercasing for ASCII comparisons, shortening that respects UTF-8,
 * and JSON output that tolerates bad bytes.
 */
#include "base/ascii.hpp"
#include "telemetry/internal.hpp"

namespace quorlane::telemetry::detail {

std::string lower_for_ascii_match(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = base::decode_utf8_at(s, i, cp);
    // Zero means nothing decodes here; one byte is copied unchanged so that the loop still
    // advances.
    if (n == 0) {
      out.push_back(s[i++]);
      continue;
    }
    if (cp < 0x80) {
      out.push_back(base::ascii_lower(static_cast<char>(cp)));
    } else if (cp == 0x212A) {  // KELVIN SIGN lowercases to an ASCII k
      out.push_back('k');
    } else if (cp == 0x0130) {  // capital I with dot: i followed by a combining dot
      out += "i\xCC\x87";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string_view cut_at_char_boundary(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  // Steps back over continuation bytes: for 61 E2 82 AC with limit 2, s[2] is 82, so cut becomes
  // 1.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

std::string dump_compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorlane::telemetry::detail

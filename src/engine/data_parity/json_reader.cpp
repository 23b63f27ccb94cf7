/*
 * Matches an enumeration name against a caller's table to get its position, and words the messages
 * for unknown names and for floats.
 */
#include "engine/data_parity/json_reader.hpp"

#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity::json {

std::string unknown_variant_message(std::string_view given, const std::string_view* names, std::size_t count) {
  std::string out = "unknown variant `" + std::string(given) + "`, expected ";
  if (count == 0) return out + "nothing";
  if (count == 1) return out + "`" + std::string(names[0]) + "`";
  // Names a and b give "expected one of `a`, `b`".
  out += "one of ";
  for (std::size_t k = 0; k < count; ++k) {
    if (k) out += ", ";
    out += "`" + std::string(names[k]) + "`";
  }
  return out;
}

std::string float_text(double value) {
  std::string t = format_double(value);
  // The text "3" becomes "3.0", so a float doesn't read as an integer.
  if (t.find('.') == std::string::npos) t += ".0";
  return t;
}

Step Reader::variant_of(std::size_t i, const std::string_view* names, std::size_t count, std::size_t& out) const {
  return unit(i, [&](const std::string& name) -> std::optional<std::string> {
    for (std::size_t k = 0; k < count; ++k)
      if (names[k] == name) {
        // Written only on a match; an unknown name leaves the caller's value untouched.
        out = k;
        return std::nullopt;
      }
    return unknown_variant_message(name, names, count);
  });
}

}  // namespace quorlane::data_parity::json

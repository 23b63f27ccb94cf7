/*
 * Handles template words in two independent ways: one function turns them into strftime codes, the
 * other keeps them as words and settles their letter case. The conversion cuts the text into
 * characters, takes the first table token that matches at each position and copies whatever
 * matches none. The case check respells each name in place while tracking which single case still
 * suits them all.
 */
#include "sql/pipeline/kit/template_formats.hpp"

#include <algorithm>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

namespace vernatic::duckdb {
namespace {

// The characters of a text as byte ranges, so that a window can be measured in characters.
std::vector<std::size_t> char_starts(std::string_view s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size();) {
    starts.push_back(i);
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives a UTF-8 character's length; a byte that leads none counts as one
    // character, so the scan still advances.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += len;
    if (i > s.size()) i = s.size();
  }
  // The closing entry lets the last character's range be read as at[k] to at[k + 1], and gives an
  // empty text a count of 0.
  starts.push_back(s.size());
  return starts;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string format_tokens_to_strftime(std::string_view format) {
  struct Token {
    std::string_view token;
    std::string_view output;
  };
  // The first match wins, so a longer word must stand before its prefix: with HH ahead of HH24,
  // "HH24" would give "%I24" instead of "%H".
  static constexpr Token kTokens[] = {
      {"HH24MISS", "%H%M%S"}, {"MMMM", "%B"}, {"YYYY", "%Y"}, {"YY", "%y"}, {"MON", "%b"},
      {"HH24", "%H"},         {"HH12", "%I"}, {"HH", "%I"},   {"MISS", "%M%S"}, {"MI", "%M"},
      {"MM", "%m"},           {"DD", "%d"},   {"DY", "%a"},   {"SS", "%S"},   {"FF", ""},
      {"PM", "%p"},           {"AM", "%p"},   {"TZH", "%z"},  {"TZM", ""},
  };
  const std::vector<std::size_t> at = char_starts(format);
  const std::size_t count = at.size() - 1;
  std::string out;
  std::size_t pos = 0;
  while (pos < count) {
    const std::size_t end = at[std::min(count, pos + 8)];
    const std::string window = quorlane::base::to_upper_full(format.substr(at[pos], end - at[pos]));
    bool matched = false;
    for (const Token& t : kTokens) {
      if (!starts_with(window, t.token)) continue;
      matched = true;
      if (t.token == "FF") {
        const bool digit = pos + 2 < count && at[pos + 3] - at[pos + 2] == 1 &&
                           format[at[pos + 2]] >= '0' && format[at[pos + 2]] <= '9';
        if (digit) {
          // The digit is consumed with the word: FF3 gives %f, FF9 gives %n.
          out += format[at[pos + 2]] <= '6' ? "%f" : "%n";
          pos += 3;
        } else {
          out += "%f";
          pos += 2;
        }
      } else {
        out += t.output;
        pos += t.token.size();
      }
      break;
    }
    if (!matched) {
      out.append(format.substr(at[pos], at[pos + 1] - at[pos]));
      ++pos;
    }
  }
  return out;
}

std::optional<std::pair<std::string, NameCase>> names_in_strftime_case(std::string_view format) {
  // The name words and how STRFTIME writes their names (%b Jan, %a Fri, %p AM).
  static constexpr std::string_view kNames[] = {"Mon", "Dy", "AM", "PM"};
  bool as_written = true, upper_case = true, lower_case = true;  // the wrappers that keep every name so far
  std::string out(format);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::string_view native : kNames) {
      const std::string_view w = std::string_view(out).substr(i, native.size());
      using quorlane::base::ascii_upper;
      if (ascii_upper(w) != ascii_upper(native)) continue;
      const bool up = w == ascii_upper(w), low = w == quorlane::base::ascii_lower(w);
      if (!up && !low && w != native) return std::nullopt;  // a mixed case the template reads as no name
      as_written = as_written && w == native;
      upper_case = upper_case && up;
      lower_case = lower_case && low;
      // Both spellings have the same length, so i and the positions after it stay valid.
      out.replace(i, native.size(), native);
      i += native.size() - 1;
      break;
    }
  }
  // Tested first because "AM" alone passes as upper case too and needs no wrapper. "MON AM" comes
  // back as "Mon AM" with Upper, while "Mon am" suits no case and gives nothing.
  if (as_written) return std::pair{std::string(format), NameCase::AsWritten};
  if (upper_case) return std::pair{std::move(out), NameCase::Upper};
  if (lower_case) return std::pair{std::move(out), NameCase::Lower};
  return std::nullopt;
}

}  // namespace vernatic::duckdb

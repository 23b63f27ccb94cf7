/*
 * Trims white space, maps case and prepares names for ASCII lookup, on UTF-8 text. The two full
 * mappings share map_case, which decodes the whole text first because sigma depends on its
 * neighbours, then looks each character up by binary search. Trimming and the ASCII lookup form
 * instead walk the bytes with the strict decoder, so they can leave malformed bytes as they are.
 */
#include "base/unicode.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/case_tables.hpp"
#include "base/utf8.hpp"

namespace quorlane::base {

namespace {

using case_detail::CaseMapping;
using case_detail::CodeRange;

// The binary search needs the table in ascending order of from. Null means the table has no entry,
// and map_case then writes the character unchanged.
const CaseMapping* find_mapping(const CaseMapping* table, std::size_t size, char32_t cp) {
  const CaseMapping* end = table + size;
  const CaseMapping* it =
      std::lower_bound(table, end, cp, [](const CaseMapping& m, char32_t c) { return m.from < c; });
  return (it != end && it->from == cp) ? it : nullptr;
}

// Ranges must be sorted and disjoint, with both ends included. The search stops at the first range
// that does not end before cp, so only its start is left to test: with 10-20 and 30-40, 25 stops
// at 30-40 and fails because 30 is above 25.
bool in_ranges(const CodeRange* table, std::size_t size, char32_t cp) {
  const CodeRange* end = table + size;
  const CodeRange* it =
      std::lower_bound(table, end, cp, [](const CodeRange& r, char32_t c) { return r.last < c; });
  return it != end && it->first <= cp;
}

bool is_cased(char32_t cp) { return in_ranges(case_detail::kCasedRanges, case_detail::kCasedRangesSize, cp); }
bool is_case_ignorable(char32_t cp) {
  return in_ranges(case_detail::kCaseIgnorableRanges, case_detail::kCaseIgnorableRangesSize, cp);
}

// Capital sigma becomes final sigma when a cased letter precedes it and none follows it
// (case-ignorable characters in between are looked through).
bool is_final_sigma(const std::u32string& s, std::size_t i) {
  bool before = false;
  // Testing j before the decrement starts the scan at i - 1 and ends it without wrapping, even for
  // i = 0.
  for (std::size_t j = i; j-- > 0;) {
    if (is_case_ignorable(s[j])) continue;
    before = is_cased(s[j]);
    break;
  }
  if (!before) return false;
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (is_case_ignorable(s[j])) continue;
    return !is_cased(s[j]);
  }
  return true;
}

std::string map_case(std::string_view text, const CaseMapping* table, std::size_t size, bool lower) {
  // Pure ASCII needs no table lookups.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return lower ? ascii_lower(text) : ascii_upper(text);
  std::string out;
  out.reserve(text.size());
  const std::u32string cps = decode_utf8_all(text, Utf8Rules::Pattern);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    // Handled before the lookup, since a table entry sees one character and cannot know its
    // context.
    if (lower && cp == 0x3A3) {
      append_utf8(out, is_final_sigma(cps, i) ? 0x3C2 : 0x3C3);
      continue;
    }
    const CaseMapping* m = find_mapping(table, size, cp);
    if (!m) {
      append_utf8(out, cp);
      continue;
    }
    // Zero entries in to are padding after a shorter mapping and write nothing.
    for (char32_t t : m->to)
      if (t) append_utf8(out, t);
  }
  return out;
}

}  // namespace

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t b = 0;
  char32_t cp;
  while (b < s.size()) {
    const std::size_t n = decode_utf8_at(s, b, cp);
    if (n == 0 || !is_white_space(cp)) break;
    b += n;
  }
  std::size_t e = s.size();
  while (e > b) {
    // Step back to the first byte of the last character.
    std::size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && e - k < 4) --k;
    const std::size_t n = decode_utf8_at(s, k, cp);
    // The decoded character must end exactly at e. In "a \x80" the step back passes the stray byte
    // and lands on the blank, whose length 1 ends at 2 and not 3, so both the blank and the bad
    // byte stay.
    if (n == 0 || k + n != e || !is_white_space(cp)) break;
    e = k;
  }
  return s.substr(b, e - b);
}

std::string to_lower_full(std::string_view text) {
  return map_case(text, case_detail::kLowerMap, case_detail::kLowerMapSize, true);
}

std::string to_upper_full(std::string_view text) {
  return map_case(text, case_detail::kUpperMap, case_detail::kUpperMapSize, false);
}

std::string upper_for_ascii_lookup(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(ascii_upper(static_cast<char>(b)));
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t n = decode_utf8_at(s, i, cp);
    // A malformed byte is copied alone. Length 1 also keeps it away from the lookup below, where
    // cp would hold nothing of use.
    if (n == 0) n = 1;
    const CaseMapping* m = n > 1 ? find_mapping(case_detail::kUpperMap, case_detail::kUpperMapSize, cp) : nullptr;
    if (m && std::all_of(std::begin(m->to), std::end(m->to), [](char32_t t) { return t < 0x80; })) {
      for (char32_t t : m->to)
        if (t) out.push_back(static_cast<char>(t));
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace quorlane::base

#include "engine/schema/unicode.hpp"

#include <algorithm>

#include "base/case_tables.hpp"

namespace quorlane::schema {

namespace {

using unicode_detail::CaseMapping;
using unicode_detail::CodeRange;

const CaseMapping* find_mapping(const CaseMapping* table, std::size_t size, char32_t cp) {
  const CaseMapping* end = table + size;
  const CaseMapping* it =
      std::lower_bound(table, end, cp, [](const CaseMapping& m, char32_t c) { return m.from < c; });
  return (it != end && it->from == cp) ? it : nullptr;
}

bool in_ranges(const CodeRange* table, std::size_t size, char32_t cp) {
  const CodeRange* end = table + size;
  const CodeRange* it =
      std::lower_bound(table, end, cp, [](const CodeRange& r, char32_t c) { return r.last < c; });
  return it != end && it->first <= cp;
}

bool is_cased(char32_t cp) {
  return in_ranges(unicode_detail::kCasedRanges, unicode_detail::kCasedRangesSize, cp);
}
bool is_case_ignorable(char32_t cp) {
  return in_ranges(unicode_detail::kCaseIgnorableRanges, unicode_detail::kCaseIgnorableRangesSize, cp);
}

// Capital sigma becomes final sigma when a cased letter precedes it and none follows it
// (case-ignorable characters in between are looked through).
bool is_final_sigma(const std::u32string& s, std::size_t i) {
  bool before = false;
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
  std::string out;
  out.reserve(text.size());
  // Pure ASCII needs no table lookups.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char c : text) {
      if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      out.push_back(c);
    }
    return out;
  }
  std::u32string cps = utf8_decode(text);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (lower && cp == 0x3A3) {
      utf8_append(out, is_final_sigma(cps, i) ? 0x3C2 : 0x3C3);
      continue;
    }
    const CaseMapping* m = find_mapping(table, size, cp);
    if (!m) {
      utf8_append(out, cp);
      continue;
    }
    for (char32_t t : m->to)
      if (t) utf8_append(out, t);
  }
  return out;
}

}  // namespace

std::u32string utf8_decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F, len = 2;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F, len = 3;
    } else if ((c >> 3) == 0x1E) {
      cp = c & 0x07, len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

void utf8_append(std::string& out, char32_t cp) {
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

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp < 0xE000))
      return false;
    i += len;
  }
  return true;
}

std::string to_lower_full(std::string_view text) {
  return map_case(text, unicode_detail::kLowerMap, unicode_detail::kLowerMapSize, true);
}
std::string to_upper_full(std::string_view text) {
  return map_case(text, unicode_detail::kUpperMap, unicode_detail::kUpperMapSize, false);
}
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

double jaro(std::string_view as, std::string_view bs) {
  std::u32string a = utf8_decode(as), b = utf8_decode(bs);
  const std::size_t al = a.size(), bl = b.size();
  if (al == 0 && bl == 0) return 1.0;
  if (al == 0 || bl == 0) return 0.0;
  std::size_t range = std::max(al, bl) / 2;
  range = range > 0 ? range - 1 : 0;
  std::vector<bool> af(al, false), bf(bl, false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < al; ++i) {
    std::size_t lo = i > range ? i - range : 0;
    std::size_t hi = std::min(bl, i + range + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      if (!bf[j] && a[i] == b[j]) {
        af[i] = bf[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;
  std::size_t transpositions = 0, j = 0;
  for (std::size_t i = 0; i < al; ++i) {
    if (!af[i]) continue;
    while (!bf[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  transpositions /= 2;
  double m = static_cast<double>(matches);
  return (m / static_cast<double>(al) + m / static_cast<double>(bl) +
          static_cast<double>(matches - transpositions) / m) /
         3.0;
}

double jaro_winkler(std::string_view as, std::string_view bs) {
  double sim = jaro(as, bs);
  if (sim <= 0.7) return sim;
  std::u32string a = utf8_decode(as), b = utf8_decode(bs);
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  return sim + 0.1 * static_cast<double>(prefix) * (1.0 - sim);
}

}  // namespace quorlane::schema

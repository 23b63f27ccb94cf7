/*
 * Scores how alike two names are by comparing decoded characters rather than bytes; jaro_winkler
 * takes its base score from jaro and raises it for a shared beginning.
 */
#include "engine/schema/unicode.hpp"

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"

namespace quorlane::schema {

namespace {

// Similarity counts characters as the case mapping reads them.
std::u32string characters(std::string_view s) { return base::decode_utf8_all(s, base::Utf8Rules::Pattern); }

}  // namespace

// Two empty texts score 1, one empty text scores 0. With a window of 1, tto against tot pairs all
// three letters, two of them out of order, which makes one transposition: (1 + 1 + 2/3) / 3 =
// 0.889.
double jaro(std::string_view as, std::string_view bs, std::size_t least_window) {
  std::u32string a = characters(as), b = characters(bs);
  const std::size_t al = a.size(), bl = b.size();
  if (al == 0 && bl == 0) return 1.0;
  if (al == 0 || bl == 0) return 0.0;
  std::size_t range = std::max(al, bl) / 2;
  range = std::max(range > 0 ? range - 1 : 0, least_window);
  std::vector<bool> af(al, false), bf(bl, false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < al; ++i) {
    std::size_t lo = i > range ? i - range : 0;
    std::size_t hi = std::min(bl, i + range + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      // A character of b is paired at most once, so a repeated letter cannot count twice.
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

double jaro_winkler(std::string_view as, std::string_view bs, std::size_t least_window) {
  double sim = jaro(as, bs, least_window);
  if (sim <= 0.7) return sim;
  std::u32string a = characters(as), b = characters(bs);
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  // For tto and tot the shared prefix is one character, so 0.889 rises to 0.9.
  return sim + 0.1 * static_cast<double>(prefix) * (1.0 - sim);
}

}  // namespace quorlane::schema

/*
 * Tells letters and numbers apart from other characters, comparing ASCII directly and searching
 * range tables for the rest. The tables must be sorted by lo and must not overlap.
 */
#include "base/unicode_classes.hpp"

#include <algorithm>
#include <iterator>

namespace quorlane::base::unicode {

namespace {

struct CodeRange {
  char32_t lo, hi;
};

#include "base/unicode_class_tables.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t ch) {
  // This finds the first range starting after ch, so only the range before it can hold ch.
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

}  // namespace quorlane::base::unicode

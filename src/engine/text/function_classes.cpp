/*
 * Answers whether a given reader counts a function name as an aggregate, a window function or a
 * grid function. The rows of the .def file are packed at compile time into one bit mask per name.
 * Look-ups search a copy sorted by name, while the listing of names walks the rows in their
 * original order.
 */
#include "engine/text/function_classes.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"

namespace quorlane::text {
namespace {

struct Row {
  std::string_view name;
  // bit n: AggregateReader n; WindowReader n at bit kWindowBit + n; GridReader n at kGridBit + n
  std::uint32_t readers;
};

// Aggregate readers use bits 0 to 14, window readers 16 to 18 and grid readers 20 and 21. The
// groups must not overlap, so an enum that grows has to stay below the next group's first bit.
constexpr unsigned kWindowBit = 16;
constexpr unsigned kGridBit = 20;

template <class... Columns>
constexpr std::uint32_t bits(Columns... columns) {
  // The columns in the table's order: twelve aggregate readers, three window readers, the three
  // further aggregate readers, the two grid readers.
  static_assert(sizeof...(columns) == 20);
  // Column order differs from bit order: the thirteenth column goes to bit 16 (Unwrap) and the
  // sixteenth to bit 12 (Hypothetical). The comma fold below runs left to right, which pairs each
  // column with its entry.
  constexpr unsigned kAt[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, kWindowBit, kWindowBit + 1,
                              kWindowBit + 2, 12, 13, 14, kGridBit, kGridBit + 1};
  std::uint32_t out = 0;
  unsigned i = 0;
  ((out |= static_cast<std::uint32_t>(columns != 0) << kAt[i++]), ...);
  return out;
}

constexpr Row kRows[] = {
#define QL_FUNCTION_CLASS(name, ...) {name, bits(__VA_ARGS__)},
#include "engine/text/function_classes.def"
#undef QL_FUNCTION_CLASS
};

bool less_ignore_case(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Folding to upper case matches the byte order used to sort the upper-case names. Lower case
    // would move the underscore from after the letters to before them and break the binary search.
    return base::ascii_upper(x) < base::ascii_upper(y);
  });
}

// The rows by name, for the look-ups.
const std::array<Row, std::size(kRows)>& sorted() {
  // Built on the first look-up and then shared; C++ runs this initialization once even when
  // threads race.
  static const auto rows = [] {
    std::array<Row, std::size(kRows)> r;
    std::copy(std::begin(kRows), std::end(kRows), r.begin());
    std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    return r;
  }();
  return rows;
}

std::uint32_t bit(AggregateReader reader) { return 1U << static_cast<unsigned>(reader); }
std::uint32_t bit(WindowReader reader) { return 1U << (kWindowBit + static_cast<unsigned>(reader)); }
std::uint32_t bit(GridReader reader) { return 1U << (kGridBit + static_cast<unsigned>(reader)); }

bool has(std::uint32_t column, std::string_view name) {
  const auto& rows = sorted();
  const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                   [](const Row& r, std::string_view n) { return less_ignore_case(r.name, n); });
  // lower_bound yields the first name not less than the one sought, so the reverse comparison is
  // needed to confirm a match.
  return it != rows.end() && !less_ignore_case(name, it->name) && (it->readers & column);
}

}  // namespace

bool aggregates_for(AggregateReader reader, std::string_view name) { return has(bit(reader), name); }

bool windows_for(WindowReader reader, std::string_view name) { return has(bit(reader), name); }

bool grids_for(GridReader reader, std::string_view name) { return has(bit(reader), name); }

std::vector<std::string_view> aggregate_names(AggregateReader reader) {
  std::vector<std::string_view> out;
  for (const Row& r : kRows)
    if (r.readers & bit(reader)) out.push_back(r.name);
  return out;
}

}  // namespace quorlane::text

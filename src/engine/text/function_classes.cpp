#include "engine/text/function_classes.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"

namespace quorlane::text {
namespace {

struct Row {
  std::string_view name;
  std::uint16_t readers;  // bit n: AggregateReader n, then WindowReader n at bit kWindowBit + n
};

constexpr unsigned kWindowBit = 12;

constexpr std::uint16_t bits(int lineage, int transform, int rewrite, int item, int planner, int validator,
                             int facts, int filter, int constant, int inflate, int duplicated, int weighted, int unwrap,
                             int partition, int ranking) {
  return static_cast<std::uint16_t>(lineage | transform << 1 | rewrite << 2 | item << 3 | planner << 4 |
                                    validator << 5 | facts << 6 | filter << 7 | constant << 8 | inflate << 9 |
                                    duplicated << 10 | weighted << 11 | unwrap << kWindowBit | partition << (kWindowBit + 1) |
                                    ranking << (kWindowBit + 2));
}

constexpr Row kRows[] = {
#define QL_FUNCTION_CLASS(name, ...) {name, bits(__VA_ARGS__)},
#include "engine/text/function_classes.def"
#undef QL_FUNCTION_CLASS
};

bool less_ignore_case(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return base::ascii_upper(x) < base::ascii_upper(y);
  });
}

// The rows by name, for the look-ups.
const std::array<Row, std::size(kRows)>& sorted() {
  static const auto rows = [] {
    std::array<Row, std::size(kRows)> r;
    std::copy(std::begin(kRows), std::end(kRows), r.begin());
    std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    return r;
  }();
  return rows;
}

std::uint16_t bit(AggregateReader reader) { return static_cast<std::uint16_t>(1U << static_cast<unsigned>(reader)); }
std::uint16_t bit(WindowReader reader) {
  return static_cast<std::uint16_t>(1U << (kWindowBit + static_cast<unsigned>(reader)));
}

bool has(std::uint16_t column, std::string_view name) {
  const auto& rows = sorted();
  const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                   [](const Row& r, std::string_view n) { return less_ignore_case(r.name, n); });
  return it != rows.end() && !less_ignore_case(name, it->name) && (it->readers & column);
}

}  // namespace

bool aggregates_for(AggregateReader reader, std::string_view name) { return has(bit(reader), name); }

bool windows_for(WindowReader reader, std::string_view name) { return has(bit(reader), name); }

std::vector<std::string_view> aggregate_names(AggregateReader reader) {
  std::vector<std::string_view> out;
  for (const Row& r : kRows)
    if (r.readers & bit(reader)) out.push_back(r.name);
  return out;
}

}  // namespace quorlane::text

/*
 * Finds a dialect's functions by binary search in the table that its enum value selects. The
 * search and the tables must agree on the order compare_folded defines, or entries could be
 * missed. Result types come from a separate table that is scanned row by row and has columns for
 * four dialects.
 */
#include "sql/function_vocabulary.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace vernatic::function_vocabulary {

namespace {

struct Table {
  std::span<const Entry> entries;
  bool open;
  bool exact_counts;
  bool scalar_from;
};

#include "sql/function_vocabulary_gen.inc"

// table() indexes by enumerator value without a bounds check, so a dialect without a row would
// read past the end.
static_assert(std::size(kTables) == kDialectCount, "a vocabulary per dialect");

// Orders names as their upper-case forms compare, the order the tables are sorted in.
int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = quorlane::base::ascii_upper(a[i]);
    const char y = quorlane::base::ascii_upper(b[i]);
    // Compared as unsigned bytes, so that non-ASCII bytes sort after ASCII even where char is
    // signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  // After an equal prefix the shorter name comes first: LOG sorts before LOG10.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

const Table& table(DialectType d) { return kTables[static_cast<std::size_t>(d)]; }

}  // namespace

std::span<const Entry> vocabulary(DialectType d) { return table(d).entries; }

const Entry* find(DialectType d, std::string_view name) {
  const std::span<const Entry> rows = table(d).entries;
  const auto it = std::lower_bound(rows.begin(), rows.end(), name, [](const Entry& e, std::string_view n) {
    return compare_folded(e.name, n) < 0;
  });
  // lower_bound stops at the first entry not below the name, which may be a later name, so
  // equality is checked here.
  return it != rows.end() && compare_folded(it->name, name) == 0 ? &*it : nullptr;
}

bool is_open(DialectType d) { return table(d).open; }

bool counts_are_exact(DialectType d) { return table(d).exact_counts; }

bool scalar_calls_in_from(DialectType d) { return table(d).scalar_from; }

bool volatile_in_any_dialect(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kVolatileNames), std::end(kVolatileNames), name,
                                   [](std::string_view e, std::string_view n) { return compare_folded(e, n) < 0; });
  return it != std::end(kVolatileNames) && compare_folded(*it, name) == 0;
}

namespace {

struct ResultRow {
  std::string_view name;
  ResultType postgres, mysql, sqlite, duckdb;
};

constexpr ResultRow kResultRows[] = {
#define QL_RESULT_TYPE(name, postgres, mysql, sqlite, duckdb) \
  {name, ResultType::postgres, ResultType::mysql, ResultType::sqlite, ResultType::duckdb},
#include "sql/result_types.def"
#undef QL_RESULT_TYPE
};

}  // namespace

// The first row speaks for the whole table: a dialect with a column must have a type other than
// Unstated there.
bool types_results(DialectType d) { return result_type(d, kResultRows[0].name) != ResultType::Unstated; }

ResultType result_type(DialectType d, std::string_view name) {
  // The first row matching the name decides, even when its answer is Unstated.
  for (const ResultRow& row : kResultRows) {
    if (compare_folded(row.name, name) != 0) continue;
    switch (d) {
      case DialectType::PostgreSQL: return row.postgres;
      case DialectType::MySQL: return row.mysql;
      case DialectType::SQLite: return row.sqlite;
      case DialectType::DuckDB: return row.duckdb;
      default: return ResultType::Unstated;
    }
  }
  return ResultType::Unstated;
}

}  // namespace vernatic::function_vocabulary

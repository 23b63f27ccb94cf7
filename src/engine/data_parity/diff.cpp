/*
 * Compares two lists of downloaded rows and turns the differences into statistics. Each row is
 * given a parsed key, both lists are sorted by that key and then by cells, and a merge walk emits
 * a minus row for table1 and a plus row for table2. The sort and the walk must share one key
 * order, or equal keys would pass each other unseen. The statistics start again from the emitted
 * rows, grouping them by key text, and take the table sizes from the caller.
 */
#include "engine/data_parity/diff.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity {
namespace {

int compare_bytes(const std::string& a, const std::string& b) {
  int c = a.compare(b);  // char_traits<char>::compare is memcmp: unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// NULL first, then texts by their bytes.
int compare_cell(const Cell& a, const Cell& b) {
  // A NULL on one side decides at once and two NULLs tie, so neither cell is dereferenced while
  // empty.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  return compare_bytes(*a, *b);
}

// The parsed key sits beside the row, so it can still be compared after the row has been moved
// into the output.
struct KeyedRow {
  std::vector<KeyValue> key;
  Row row;
};

// The first column that differs decides: (1, "b") comes before (2, "a").
int compare_keys(const KeyedRow& a, const KeyedRow& b) {
  for (std::size_t c = 0; c < a.key.size() && c < b.key.size(); ++c)
    if (int r = KeyValue::compare(a.key[c], b.key[c])) return r;
  return 0;
}

// Compares the raw texts, so "0.5" and "0.50" differ here even where cells_equal accepts them. It
// serves for ordering and for cancelling identical rows, not for the final verdict.
int compare_cells(const Row& a, const Row& b) {
  for (std::size_t c = 0; c < a.size() && c < b.size(); ++c)
    if (int r = compare_cell(a[c], b[c])) return r;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Rows with equal keys are ordered by their cells, which lets the walk over a repeated key cancel
// identical rows in one pass.
bool row_order(const KeyedRow& a, const KeyedRow& b) {
  int r = compare_keys(a, b);
  return r != 0 ? r < 0 : compare_cells(a.row, b.row) < 0;
}

bool rows_equal(const Row& a, const Row& b, std::size_t key_count, std::optional<double> tolerance) {
  if (a.size() != b.size()) return false;
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (a[c] == b[c]) continue;
    // Key cells get neither tolerance nor numeric equality. A NULL key and an empty one meet in
    // the merge but are still reported as different here.
    if (c < key_count || !cells_equal(a[c], b[c], tolerance)) return false;
  }
  return true;
}

// Every row must hold at least key_count cells, which diff_sorted_rows checks first; the cells are
// indexed without a check.
std::vector<KeyedRow> keyed(std::vector<Row> rows, std::size_t key_count) {
  std::vector<KeyedRow> out;
  out.reserve(rows.size());
  for (Row& r : rows) {
    KeyedRow k;
    k.key.reserve(key_count);
    // A NULL key (no segment holds one) orders with the empty text; the row keeps its NULL.
    for (std::size_t c = 0; c < key_count; ++c) k.key.push_back(parse_integer_text(r[c] ? *r[c] : std::string()));
    // The row is moved only after its key cells have been read.
    k.row = std::move(r);
    out.push_back(std::move(k));
  }
  // Usually already in order; the check is linear.
  if (!std::is_sorted(out.begin(), out.end(), row_order)) std::sort(out.begin(), out.end(), row_order);
  return out;
}

// Subtraction that stops at 0: 3 minus 5 gives 0, where plain unsigned arithmetic would wrap to a
// huge count.
std::uint64_t sub_sat(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

int KeyValue::compare(const KeyValue& a, const KeyValue& b) {
  // Mixed kinds are settled first, because as_int and as_text throw when the value is of the other
  // kind.
  if (a.is_int() != b.is_int()) return a.is_int() ? -1 : 1;
  if (a.is_int()) return a.as_int() < b.as_int() ? -1 : (a.as_int() > b.as_int() ? 1 : 0);
  return compare_bytes(a.as_text(), b.as_text());
}

// With the Standard escape the text it's becomes 'it''s', while an integer is written bare,
// without quotes.
std::string KeyValue::to_sql_literal(StringEscape escape) const {
  if (is_int()) return std::to_string(as_int());
  std::string out = "'";
  for (char c : as_text()) {
    if (c == '\'') {
      out += escape == StringEscape::BackslashEscapedQuote ? "\\'" : "''";
    } else if (c == '\\' && escape != StringEscape::Standard) {
      // Where the database reads backslash escapes, a single backslash at the end of the text
      // would swallow the closing quote.
      out += "\\\\";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

KeyValue parse_integer_text(std::string_view text) {
  if (auto v = parse_signed(text)) return KeyValue::integer(*v);
  return KeyValue::text(std::string(text));
}

std::string_view mismatch_category_name(MismatchCategory c) {
  switch (c) {
    case MismatchCategory::ExclusiveTable1: return "exclusive_table1";
    case MismatchCategory::ExclusiveTable2: return "exclusive_table2";
    case MismatchCategory::ValueDiffers: return "value_differs";
    case MismatchCategory::NullInSource: return "null_in_source";
    case MismatchCategory::NullInTarget: break;
  }
  return "null_in_target";
}

bool cells_equal(const Cell& a, const Cell& b, std::optional<double> tolerance) {
  if (!a || !b) return !a && !b;
  // Identical texts are equal before any parsing, so two cells that both read NaN match although
  // NaN is refused below.
  if (*a == *b) return true;
  if (!tolerance) return same_numeral_value(*a, *b);
  auto x = parse_double(*a);
  auto y = parse_double(*b);
  // With a tolerance set, differing texts that are not both numbers are unequal. For a tolerance
  // of 0.01, "1.000" and "1.005" match and "1.000" and "1.5" do not.
  if (!x || !y || std::isnan(*x) || std::isnan(*y)) return false;
  return std::fabs(*x - *y) <= *tolerance;
}

Result<std::vector<DiffRow>> diff_sorted_rows(std::vector<Row> rows1, std::vector<Row> rows2,
                                              std::size_t key_count, std::optional<double> tolerance) {
  // Both lists are checked in full before keyed, which would otherwise read past the end of a
  // short row.
  for (const auto* list : {&rows1, &rows2})
    for (const Row& r : *list)
      if (r.size() < key_count)
        return base::unexpected("Schema mismatch: row has " + std::to_string(r.size()) +
                                    " columns but expected at least " + std::to_string(key_count) + " (key_count)");
  std::vector<KeyedRow> a = keyed(std::move(rows1), key_count);
  std::vector<KeyedRow> b = keyed(std::move(rows2), key_count);
  std::vector<DiffRow> out;
  // Moves the row out, so each row may be emitted once and must not be compared by its cells
  // afterwards.
  auto emit = [&](Sign s, KeyedRow& r) { out.push_back(DiffRow{s, std::move(r.row)}); };

  std::size_t i = 0, j = 0;
  // Keys 1, 2, 4 against 2, 3 give minus 1, then the two rows with key 2 are compared, then plus
  // 3; the 4 left over is emitted after the loop.
  while (i < a.size() && j < b.size()) {
    int c = compare_keys(a[i], b[j]);
    if (c < 0) {
      emit(Sign::Minus, a[i++]);
      continue;
    }
    if (c > 0) {
      emit(Sign::Plus, b[j++]);
      continue;
    }
    // i2 and j2 end up one past the run of rows sharing the current key on each side.
    std::size_t i2 = i + 1, j2 = j + 1;
    while (i2 < a.size() && compare_keys(a[i2], a[i]) == 0) ++i2;
    while (j2 < b.size() && compare_keys(b[j2], b[j]) == 0) ++j2;
    if (i2 - i == 1 && j2 - j == 1) {
      if (!rows_equal(a[i].row, b[j].row, key_count, tolerance)) {
        emit(Sign::Minus, a[i]);
        emit(Sign::Plus, b[j]);
      }
    } else {
      // A repeated key: identical rows cancel, the rest pair up in order.
      std::vector<std::size_t> left1, left2;
      std::size_t x = i, y = j;
      // Rows A, B, C against B, D: A goes to left1, B cancels, C goes to left1 and D is left over
      // for left2. A then pairs with D, and C is emitted alone as a minus row.
      while (x < i2 && y < j2) {
        int r = compare_cells(a[x].row, b[y].row);
        if (r == 0) ++x, ++y;
        else if (r < 0) left1.push_back(x++);
        else left2.push_back(y++);
      }
      for (; x < i2; ++x) left1.push_back(x);
      for (; y < j2; ++y) left2.push_back(y);
      std::size_t p = 0;
      for (; p < left1.size() && p < left2.size(); ++p) {
        // Pairs are formed by position, and a pair that agrees within the tolerance is dropped
        // from the output.
        if (rows_equal(a[left1[p]].row, b[left2[p]].row, key_count, tolerance)) continue;
        emit(Sign::Minus, a[left1[p]]);
        emit(Sign::Plus, b[left2[p]]);
      }
      for (std::size_t q = p; q < left1.size(); ++q) emit(Sign::Minus, a[left1[q]]);
      for (std::size_t q = p; q < left2.size(); ++q) emit(Sign::Plus, b[left2[q]]);
    }
    i = i2;
    j = j2;
  }
  for (; i < a.size(); ++i) emit(Sign::Minus, a[i]);
  for (; j < b.size(); ++j) emit(Sign::Plus, b[j]);
  return out;
}

ReladiffStats compute_diff_stats(const std::vector<DiffRow>& rows, std::size_t key_count, std::uint64_t rows_table1,
                                 std::uint64_t rows_table2, const std::vector<std::string>& value_columns) {
  // Points at the first minus and first plus row of one key. Later rows with that key add nothing,
  // so the counts below are of distinct keys, not of rows.
  struct Group {
    const DiffRow* first_minus = nullptr;
    const DiffRow* first_plus = nullptr;
  };
  // Ordered by the key cells as text, which makes the choice of samples repeatable; key "10" comes
  // before "9".
  std::map<Row, Group> groups;
  for (const DiffRow& r : rows) {
    if (r.values.size() < key_count) throw std::logic_error("diff row shorter than its key");
    Row key(r.values.begin(), r.values.begin() + static_cast<std::ptrdiff_t>(key_count));
    Group& g = groups[std::move(key)];
    const DiffRow*& first = r.sign == Sign::Minus ? g.first_minus : g.first_plus;
    if (!first) first = &r;
  }
  ReladiffStats s;
  s.rows_table1 = rows_table1;
  s.rows_table2 = rows_table2;
  std::vector<std::uint64_t> mismatches(value_columns.size(), 0);
  // One cap is shared by all categories; the counters go on after the samples are full.
  auto sample = [&](MismatchSample m) {
    if (s.mismatch_samples.size() < kMaxMismatchSamples) s.mismatch_samples.push_back(std::move(m));
  };
  for (const auto& [key, g] : groups) {
    if (g.first_minus && !g.first_plus) {
      ++s.exclusive_table1;
      sample(MismatchSample{MismatchCategory::ExclusiveTable1, key, std::nullopt, std::nullopt});
    } else if (g.first_plus && !g.first_minus) {
      ++s.exclusive_table2;
      sample(MismatchSample{MismatchCategory::ExclusiveTable2, key, std::nullopt, std::nullopt});
    } else {
      // A group exists only because some row was put in it, so here both pointers are set.
      ++s.updated;
      const auto& v1 = g.first_minus->values;
      const auto& v2 = g.first_plus->values;
      // Bounded by the shortest of the three, so a caller that passes no value columns gets no
      // per-column counts.
      std::size_t n = std::min({v1.size() - key_count, value_columns.size(), v2.size() - key_count});
      for (std::size_t c = 0; c < n; ++c) {
        const Cell& a = v1[key_count + c];
        const Cell& b = v2[key_count + c];
        if (a == b) continue;
        ++mismatches[c];
        // Only an SQL NULL is a null: the empty text and the text "None" are values.
        MismatchCategory cat = !a   ? MismatchCategory::NullInSource
                               : !b ? MismatchCategory::NullInTarget
                                    : MismatchCategory::ValueDiffers;
        sample(MismatchSample{cat, key, a, b});
      }
    }
  }
  // With 100 and 90 rows, 15 and 5 exclusive keys and 3 updated, both sides give 82 unchanged;
  // diff_percent is then 1 - 82/100 = 0.18.
  s.unchanged = std::min(sub_sat(sub_sat(rows_table1, s.exclusive_table1), s.updated),
                         sub_sat(sub_sat(rows_table2, s.exclusive_table2), s.updated));
  std::uint64_t larger = std::max({rows_table1, rows_table2, std::uint64_t{1}});
  s.diff_percent = 1.0 - static_cast<double>(s.unchanged) / static_cast<double>(larger);
  // The rows whose key is on both sides; the updated ones are among them already.
  std::uint64_t compared = std::min(sub_sat(rows_table1, s.exclusive_table1), sub_sat(rows_table2, s.exclusive_table2));
  for (std::size_t c = 0; c < value_columns.size(); ++c) {
    ColumnMatchRate rate;
    rate.column = value_columns[c];
    rate.total = compared;
    // Continuing with 85 compared rows, 2 mismatches in a column leave 83 matched, about 97.6
    // percent.
    rate.matched = sub_sat(compared, mismatches[c]);
    rate.match_percent =
        compared == 0 ? 100.0 : static_cast<double>(rate.matched) / static_cast<double>(compared) * 100.0;
    s.column_match_rates.push_back(std::move(rate));
  }
  return s;
}

std::vector<std::string> value_columns(const ReladiffConfig& config) {
  std::vector<std::string> out;
  if (config.update_column) out.push_back(*config.update_column);
  out.insert(out.end(), config.extra_columns.begin(), config.extra_columns.end());
  return out;
}

}  // namespace quorlane::data_parity

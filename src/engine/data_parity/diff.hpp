// Key values, the comparison of two downloaded row lists, and the statistics of a row diff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity {

// How a text is written as a string literal: quotes doubled, or, where the database reads
// backslash escapes in plain literals, backslashes doubled too (with the quote doubled or
// escaped, whichever the database accepts).
enum class StringEscape : std::uint8_t { Standard, BackslashDoubledQuote, BackslashEscapedQuote };

// One value of a key column. Every Int orders before every Text; Ints by value, Texts by
// their bytes (a prefix first).
class KeyValue {
 public:
  static KeyValue integer(std::int64_t v) { return KeyValue(v); }
  static KeyValue text(std::string v) { return KeyValue(std::move(v)); }

  bool is_int() const { return v_.index() == 0; }
  std::int64_t as_int() const { return std::get<0>(v_); }
  const std::string& as_text() const { return std::get<1>(v_); }

  std::string to_sql_literal(StringEscape escape = StringEscape::Standard) const;

  friend bool operator==(const KeyValue& a, const KeyValue& b) { return a.v_ == b.v_; }
  friend bool operator<(const KeyValue& a, const KeyValue& b) { return compare(a, b) < 0; }
  static int compare(const KeyValue& a, const KeyValue& b);

 private:
  explicit KeyValue(std::int64_t v) : v_(v) {}
  explicit KeyValue(std::string v) : v_(std::move(v)) {}
  std::variant<std::int64_t, std::string> v_;
};

// Int when the whole text is a signed 64-bit decimal number, else Text.
KeyValue parse_integer_text(std::string_view text);

enum class Sign : std::uint8_t { Minus, Plus };  // a table1 row, a table2 row

struct DiffRow {
  Sign sign = Sign::Minus;
  Row values;  // key columns first; an SQL NULL stays NULL
};

template <class W>
void describe(const DiffRow& r, W& w) {
  w.field("sign", record::Name{r.sign == Sign::Minus ? "-" : "+"});
  w.field("values", r.values);
}

enum class MismatchCategory : std::uint8_t { ExclusiveTable1, ExclusiveTable2, ValueDiffers, NullInSource, NullInTarget };
std::string_view mismatch_category_name(MismatchCategory c);

struct MismatchSample {
  MismatchCategory category = MismatchCategory::ValueDiffers;
  std::optional<Row> key_values;
  std::optional<Cell> value_table1;  // present for a value difference, NULL or not
  std::optional<Cell> value_table2;
};

// Written forms of the outcomes leave out empty lists and absent values, except the diff rows.
template <class W>
void describe(const MismatchSample& m, W& w) {
  w.field("category", record::Name{mismatch_category_name(m.category)});
  w.field_if_present("key_values", m.key_values);
  w.field_if_present("value_table1", m.value_table1);
  w.field_if_present("value_table2", m.value_table2);
}

struct ColumnMatchRate {
  std::string column;
  std::uint64_t matched = 0;
  std::uint64_t total = 0;
  double match_percent = 100.0;
  std::vector<MismatchSample> mismatch_samples;
};

template <class W>
void describe(const ColumnMatchRate& c, W& w) {
  w.field("column", c.column);
  w.field("matched", c.matched);
  w.field("total", c.total);
  w.field("match_percent", c.match_percent);
  w.field_if_present("mismatch_samples", c.mismatch_samples);
}

struct ReladiffStats {
  std::uint64_t rows_table1 = 0;
  std::uint64_t rows_table2 = 0;
  std::uint64_t exclusive_table1 = 0;
  std::uint64_t exclusive_table2 = 0;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
  double diff_percent = 0.0;  // a fraction from 0 to 1
  std::vector<ColumnMatchRate> column_match_rates;
  std::vector<MismatchSample> mismatch_samples;
};

template <class W>
void describe(const ReladiffStats& s, W& w) {
  w.field("rows_table1", s.rows_table1);
  w.field("rows_table2", s.rows_table2);
  w.field("exclusive_table1", s.exclusive_table1);
  w.field("exclusive_table2", s.exclusive_table2);
  w.field("updated", s.updated);
  w.field("unchanged", s.unchanged);
  w.field("diff_percent", s.diff_percent);
  w.field_if_present("column_match_rates", s.column_match_rates);
  w.field_if_present("mismatch_samples", s.mismatch_samples);
}

struct ReladiffResult {
  std::vector<DiffRow> diff_rows;
  ReladiffStats stats;
};

template <class W>
void describe(const ReladiffResult& r, W& w) {
  w.field("diff_rows", r.diff_rows);
  w.field("stats", r.stats);
}

inline constexpr std::size_t kMaxMismatchSamples = 5;

// The differing rows of two row lists, keys first in each row. Keys are compared in the
// key value order; rows the database returned in another order (its collation, or integer
// keys of different lengths) are put into that order first, so equal keys always meet.
// Rows sharing a key are matched as a multiset: identical rows cancel before the rest pair.
// A NULL equals only a NULL. Without a tolerance two value cells are equal when their texts
// are, or when they are numbers of the same exact value as different engines print them
// ("0.50" and "0.5"); with one, when both read as numbers no further apart than it.
Result<std::vector<DiffRow>> diff_sorted_rows(std::vector<Row> rows1, std::vector<Row> rows2,
                                              std::size_t key_count, std::optional<double> tolerance);

// Whether two value cells are equal under the rule above.
bool cells_equal(const Cell& a, const Cell& b, std::optional<double> tolerance);

ReladiffStats compute_diff_stats(const std::vector<DiffRow>& rows, std::size_t key_count, std::uint64_t rows_table1,
                                 std::uint64_t rows_table2, const std::vector<std::string>& value_columns);

// The value columns of a join diff: update_column when given, then extra_columns.
std::vector<std::string> value_columns(const ReladiffConfig& config);

}  // namespace quorlane::data_parity

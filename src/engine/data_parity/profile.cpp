/*
 * Profiles two tables with one query each and compares the statistics column by column. start
 * fixes the column list and issues both tasks, refuse checks that the counts in the answers can be
 * read, and step parses the rows and grades the metrics. The column list and the pending task ids
 * link these calls: cell positions follow from the list, so it must stay unchanged between start
 * and step. A step ends the wait whatever its outcome, and another one needs a new start.
 */
#include "engine/data_parity/profile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/data_parity/engine.hpp"
#include "engine/data_parity/responses.hpp"

namespace quorlane::data_parity {
namespace {

// A row that is too short, a NULL cell and an unreadable number all come back as nothing, so a
// caller cannot tell them apart.
std::optional<double> cell_double(const Row& row, std::size_t i) {
  if (i >= row.size() || !row[i]) return std::nullopt;
  return parse_double(*row[i]);
}

std::optional<std::uint64_t> cell_unsigned(const Row& row, std::size_t i) {
  if (i >= row.size() || !row[i]) return std::nullopt;
  return parse_whole_unsigned(*row[i]);
}

std::optional<std::string> cell_at(const Row& row, std::size_t i) {
  if (i >= row.size()) return std::nullopt;
  return row[i];
}

std::optional<double> as_double(std::optional<std::uint64_t> v) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v);
}

}  // namespace

// The difference is relative to the larger count: 100 against 90 gives 10 / 100 = 0.1, which a
// tolerance of 0.1 still accepts. Unequal unsigned counts leave the larger one above zero, so the
// division is defined. A difference within tolerance is recorded in diffs too.
ProfileVerdict compare_count_metric(std::string_view metric, std::uint64_t a, std::uint64_t b, double tolerance,
                                    std::vector<MetricDiff>& diffs) {
  if (a == b) return ProfileVerdict::Match;
  double x = static_cast<double>(a), y = static_cast<double>(b);
  double rel = std::fabs(x - y) / std::max(x, y);
  diffs.push_back(MetricDiff{std::string(metric), std::to_string(a), std::to_string(b), rel});
  return tolerance >= rel ? ProfileVerdict::WithinTolerance : ProfileVerdict::Mismatch;
}

// Two absent values match. One absent value is a mismatch that no tolerance covers, and it is
// recorded without a relative difference.
ProfileVerdict compare_float_metric(std::string_view metric, std::optional<double> a, std::optional<double> b,
                                    double tolerance, std::vector<MetricDiff>& diffs) {
  if (!a && !b) return ProfileVerdict::Match;
  if (a && b) {
    double d = std::fabs(*a - *b);
    // This cut-off is absolute: a smaller difference counts as equal and leaves no diff, even with
    // a tolerance of zero.
    if (d < 1e-15) return ProfileVerdict::Match;
    // The floor of 1e-10 keeps the divisor above zero and dampens noise around zero: 0 against
    // 1e-12 gives 0.01 instead of 1.
    double rel = d / std::max(std::max(std::fabs(*a), std::fabs(*b)), 1e-10);
    diffs.push_back(MetricDiff{std::string(metric), format_double(*a), format_double(*b), rel});
    return tolerance >= rel ? ProfileVerdict::WithinTolerance : ProfileVerdict::Mismatch;
  }
  diffs.push_back(MetricDiff{std::string(metric), a ? format_double(*a) : std::string(), b ? format_double(*b) : std::string(),
                             std::nullopt});
  return ProfileVerdict::Mismatch;
}

ProfileVerdict compare_text_metric(std::string_view metric, const std::optional<std::string>& a,
                                   const std::optional<std::string>& b, std::vector<MetricDiff>& diffs) {
  // NULL equals only NULL. Against an empty string it is a mismatch, although both appear as empty
  // text in the diff.
  if (a == b) return ProfileVerdict::Match;
  diffs.push_back(MetricDiff{std::string(metric), a.value_or(""), b.value_or(""), std::nullopt});
  return ProfileVerdict::Mismatch;
}

// Cell 0 holds the row count, and each column then owns seven cells, so column 1 starts at cell 8.
// The order has to agree with the select list of the profile query. Counts that do not read become
// 0 here, which is why refuse checks them beforehand.
std::vector<ColumnStats> parse_profile_row(const Row& row, const std::vector<ColumnSpec>& columns) {
  const std::uint64_t rows = cell_unsigned(row, 0).value_or(0);
  std::vector<ColumnStats> out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::size_t at = 7 * i + 1;
    ColumnStats s;
    s.row_count = rows;
    s.non_null_count = cell_unsigned(row, at).value_or(0);
    s.distinct_count = cell_unsigned(row, at + 1).value_or(0);
    s.min = cell_at(row, at + 2);
    s.max = cell_at(row, at + 3);
    switch (columns[i].kind) {
      case ColumnKind::Numeric:
        s.avg = cell_double(row, at + 4);
        s.sum = cell_double(row, at + 5);
        s.stddev = cell_double(row, at + 6);
        break;
      case ColumnKind::String:
      case ColumnKind::Other:
        s.min_length = cell_unsigned(row, at + 4);
        s.max_length = cell_unsigned(row, at + 5);
        s.avg_length = cell_double(row, at + 6);
        break;
      // Nothing more is read for these kinds, but their last three cells still count in the stride
      // of seven.
      case ColumnKind::Temporal:
      case ColumnKind::Boolean:
        break;
    }
    out.push_back(std::move(s));
  }
  return out;
}

ProfileSession::ProfileSession(ReladiffConfig config, ProfileConfig profile, TableRef table1, TableRef table2,
                               SqlDialect dialect1, SqlDialect dialect2)
    : config_(std::move(config)),
      profile_(std::move(profile)),
      table1_(std::move(table1)),
      table2_(std::move(table2)),
      dialect1_(dialect1),
      dialect2_(dialect2) {}

ParityAction ProfileSession::start() {
  columns_.clear();
  // An explicit column list replaces the derived one entirely. Derived columns get the kind Other,
  // so they are compared by text length and not by average, sum or deviation.
  if (!profile_.columns.empty()) {
    columns_ = profile_.columns;
  } else {
    for (const auto& k : config_.key_columns) columns_.push_back({k, ColumnKind::Other});
    for (const auto& e : config_.extra_columns) columns_.push_back({e, ColumnKind::Other});
    // The update column may already be there as a key or extra column, and a second entry would
    // profile it twice.
    if (config_.update_column &&
        std::none_of(columns_.begin(), columns_.end(), [&](const ColumnSpec& c) { return c.name == *config_.update_column; }))
      columns_.push_back({*config_.update_column, ColumnKind::Other});
  }
  std::string id1 = task_id("prof_t1", counter_);
  std::string id2 = task_id("prof_t2", counter_);
  std::vector<SqlTask> tasks;
  tasks.push_back({id1, TableSide::Table1,
                   profile_query(table1_, dialect1_, columns_, profile_.sample_percent,
                                 effective_where(config_, TableSide::Table1)),
                   ExpectedShape::SingleRow});
  tasks.push_back({id2, TableSide::Table2,
                   profile_query(table2_, dialect2_, columns_, profile_.sample_percent,
                                 effective_where(config_, TableSide::Table2)),
                   ExpectedShape::SingleRow});
  pending_ = std::make_pair(std::move(id1), std::move(id2));
  return ParityAction::execute(std::move(tasks));
}

// Looks at the first response with each id, the same one that step picks. An absent response is
// not reported here, since step returns the error for it.
std::optional<std::string> ProfileSession::refuse(const std::vector<SqlResponse>& responses) const {
  if (!pending_) return std::nullopt;
  // The counts of a profile (rows, non-null and distinct values per column) must read: a 0
  // in their place would be compared as if the database had counted it.
  for (const std::string* id : {&pending_->first, &pending_->second})
    for (const SqlResponse& r : responses) {
      if (r.id != *id) continue;
      if (auto e = count_error(r, 0, 0)) return e;
      // For column 1 these are cells 8 and 9. The other five cells of a block may be NULL and are
      // not checked.
      for (std::size_t i = 0; i < columns_.size(); ++i)
        for (std::size_t k : {7 * i + 1, 7 * i + 2})
          if (auto e = count_error(r, 0, k)) return e;
      break;
    }
  return std::nullopt;
}

ParityAction ProfileSession::step(std::vector<SqlResponse> responses) {
  if (!pending_) return ParityAction::error("ProfileSession in invalid state");
  auto [id1, id2] = std::move(*pending_);
  // Cleared before the responses are looked at, so the error return below also leaves the session
  // waiting for nothing.
  pending_.reset();
  const SqlResponse *r1 = nullptr, *r2 = nullptr;
  for (const SqlResponse& r : responses) {
    if (!r1 && r.id == id1) r1 = &r;
    if (!r2 && r.id == id2) r2 = &r;
  }
  if (!r1 || !r2) return ParityAction::error("Missing profile responses");
  const Row empty;
  auto s1 = parse_profile_row(r1->rows.empty() ? empty : r1->rows[0], columns_);
  auto s2 = parse_profile_row(r2->rows.empty() ? empty : r2->rows[0], columns_);
  ProfileResult result;
  // The row counts are only reported; the verdicts below come from the column metrics alone.
  result.row_count_table1 = r1->rows.empty() ? 0 : cell_unsigned(r1->rows[0], 0).value_or(0);
  result.row_count_table2 = r2->rows.empty() ? 0 : cell_unsigned(r2->rows[0], 0).value_or(0);
  result.sampled = profile_.sample_percent.has_value();
  bool any_mismatch = false, all_match = true;
  const double nt = profile_.numeric_tolerance, ct = profile_.count_tolerance;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    ColumnProfileResult c;
    c.column = columns_[i].name;
    c.kind = columns_[i].kind;
    c.table1 = s1[i];
    c.table2 = s2[i];
    const ColumnStats &a = c.table1, &b = c.table2;
    std::vector<ProfileVerdict> v;
    v.push_back(compare_count_metric("non_null_count", a.non_null_count, b.non_null_count, ct, c.diffs));
    v.push_back(compare_count_metric("distinct_count", a.distinct_count, b.distinct_count, ct, c.diffs));
    v.push_back(compare_text_metric("min", a.min, b.min, c.diffs));
    v.push_back(compare_text_metric("max", a.max, b.max, c.diffs));
    switch (c.kind) {
      case ColumnKind::Numeric:
        v.push_back(compare_float_metric("avg", a.avg, b.avg, nt, c.diffs));
        v.push_back(compare_float_metric("sum", a.sum, b.sum, nt, c.diffs));
        v.push_back(compare_float_metric("stddev", a.stddev, b.stddev, nt, c.diffs));
        break;
      case ColumnKind::String:
      case ColumnKind::Other:
        v.push_back(compare_float_metric("min_length", as_double(a.min_length), as_double(b.min_length), nt, c.diffs));
        v.push_back(compare_float_metric("max_length", as_double(a.max_length), as_double(b.max_length), nt, c.diffs));
        v.push_back(compare_float_metric("avg_length", a.avg_length, b.avg_length, nt, c.diffs));
        break;
      case ColumnKind::Temporal:
      case ColumnKind::Boolean:
        break;
    }
    // Picks the worst verdict, which relies on the enumerators ascending from Match through
    // WithinTolerance to Mismatch. The four metrics pushed for every kind keep v from being empty.
    c.verdict = *std::max_element(v.begin(), v.end());
    any_mismatch |= c.verdict == ProfileVerdict::Mismatch;
    all_match &= c.verdict == ProfileVerdict::Match;
    result.columns.push_back(std::move(c));
  }
  // With no columns all_match stays true and the result is Match.
  result.overall_verdict = all_match      ? ProfileVerdict::Match
                           : any_mismatch ? ProfileVerdict::Mismatch
                                          : ProfileVerdict::WithinTolerance;
  return ParityAction::done(std::move(result));
}

}  // namespace quorlane::data_parity

// What a stage hands back to the host: SQL tasks to run, an outcome, or an error; and the
// interface every stage implements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/data_parity/diff.hpp"
#include "engine/data_parity/sql.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity {

enum class ExpectedShape : std::uint8_t { SingleRow, RowSet };

// A task left at its defaults goes to Table1 and expects one row, so a Table2 query or one
// returning a row set must say so.
struct SqlTask {
  std::string id;
  TableSide table_side = TableSide::Table1;
  std::string sql;
  ExpectedShape expected_shape = ExpectedShape::SingleRow;
};

template <class W>
void describe(const SqlTask& t, W& w) {
  w.field("id", t.id);
  // Whatever is not Table1 is written as "Table2", so a third side would need a change here;
  // expected_shape below works the same way.
  w.field("table_side", record::Name{t.table_side == TableSide::Table1 ? "Table1" : "Table2"});
  w.field("sql", t.sql);
  w.field("expected_shape", record::Name{t.expected_shape == ExpectedShape::SingleRow ? "SingleRow" : "RowSet"});
}

// The values rise with severity, so the larger of two verdicts is the worse: Mismatch (2) is above
// WithinTolerance (1).
enum class ProfileVerdict : std::uint8_t { Match, WithinTolerance, Mismatch };  // worse later
std::string_view verdict_name(ProfileVerdict v);  // "match" ...

// The counts start at 0, while the measures are optional, so that one never taken stays apart from
// one that came out as 0. min and max are held as text, whatever the column's kind.
struct ColumnStats {
  std::uint64_t row_count = 0;
  std::uint64_t non_null_count = 0;
  std::uint64_t distinct_count = 0;
  std::optional<std::string> min, max;
  std::optional<double> avg, sum, stddev;
  std::optional<std::uint64_t> min_length, max_length;
  std::optional<double> avg_length;
};

template <class W>
void describe(const ColumnStats& s, W& w) {
  w.field("row_count", s.row_count);
  w.field("non_null_count", s.non_null_count);
  w.field("distinct_count", s.distinct_count);
  w.field_if_present("min", s.min);
  w.field_if_present("max", s.max);
  w.field_if_present("avg", s.avg);
  w.field_if_present("sum", s.sum);
  w.field_if_present("stddev", s.stddev);
  w.field_if_present("min_length", s.min_length);
  w.field_if_present("max_length", s.max_length);
  w.field_if_present("avg_length", s.avg_length);
}

// Both values are text so that numbers and texts fit one record; relative_diff stays unset where
// no ratio is given.
struct MetricDiff {
  std::string metric;
  std::string value1, value2;
  std::optional<double> relative_diff;
};

template <class W>
void describe(const MetricDiff& d, W& w) {
  w.field("metric", d.metric);
  w.field("value1", d.value1);
  w.field("value2", d.value2);
  w.field_if_present("relative_diff", d.relative_diff);
}

// table1 and table2 hold the same column's statistics, one from each side. The verdict starts at
// the mildest value, so the code filling this in has to raise it.
struct ColumnProfileResult {
  std::string column;
  ColumnKind kind = ColumnKind::Other;
  ColumnStats table1, table2;
  ProfileVerdict verdict = ProfileVerdict::Match;
  std::vector<MetricDiff> diffs;
};

template <class W>
void describe(const ColumnProfileResult& c, W& w) {
  w.field("column", c.column);
  w.field("kind", record::Name{column_kind_name(c.kind)});
  w.field("table1", c.table1);
  w.field("table2", c.table2);
  w.field("verdict", record::Name{verdict_name(c.verdict)});
  w.field_if_present("diffs", c.diffs);
}

struct ProfileResult {
  std::vector<ColumnProfileResult> columns;
  std::uint64_t row_count_table1 = 0;
  std::uint64_t row_count_table2 = 0;
  ProfileVerdict overall_verdict = ProfileVerdict::Match;
  bool sampled = false;
};

template <class W>
void describe(const ProfileResult& p, W& w) {
  w.field("columns", p.columns);
  w.field("row_count_table1", p.row_count_table1);
  w.field("row_count_table2", p.row_count_table2);
  w.field("overall_verdict", record::Name{verdict_name(p.overall_verdict)});
  w.field("sampled", p.sampled);
}

// Fails until shown otherwise: passed starts false, so a rule whose check never sets it counts as
// failed.
struct ReconRuleResult {
  ReconRule rule;
  std::optional<std::string> value1, value2;
  bool passed = false;
  std::string message;
};

// The rule's own keys by its type.
template <class W>
void describe(const ReconRuleResult& r, W& w) {
  w.field("rule_type", record::Name{recon_rule_type_name(r.rule.type)});
  switch (r.rule.type) {
    case ReconRule::Type::RowCountMatch: break;
    case ReconRule::Type::SumMatch:
    case ReconRule::Type::DistinctCountMatch: w.field("column", r.rule.column); break;
    case ReconRule::Type::CustomSql:
      w.field("sql1", r.rule.sql1);
      w.field("sql2", r.rule.sql2);
      w.field("label", r.rule.label);
      break;
  }
  w.field_if_present("value1", r.value1);
  w.field_if_present("value2", r.value2);
  w.field("passed", r.passed);
  w.field("message", r.message);
}

// all_passed starts true, so an empty rule list passes; the code adding a failed rule has to clear
// it.
struct ReconResult {
  std::vector<ReconRuleResult> rules;
  bool all_passed = true;
};

template <class W>
void describe(const ReconResult& r, W& w) {
  w.field("rules", r.rules);
  w.field("all_passed", r.all_passed);
}

// The defaults agree with each other, as two counts of 0 match; match is a stored flag and must be
// set along with the counts.
struct CountResult {
  std::uint64_t count_table1 = 0;
  std::uint64_t count_table2 = 0;
  bool match = true;
};

template <class W>
void describe(const CountResult& c, W& w) {
  w.field("count_table1", c.count_table1);
  w.field("count_table2", c.count_table2);
  // The key ends in an underscore though the member does not; readers of the record have to look
  // it up as "match_".
  w.field("match_", c.match);
}

enum class StoppedAt : std::uint8_t { Count, Profile, Content };
std::string_view stopped_at_name(StoppedAt s);  // "count" ...

// The count result is a plain member, there in every cascade; the other two are optional, so a run
// that stops early can leave them unset.
struct CascadeResult {
  StoppedAt stopped_at = StoppedAt::Count;
  CountResult count_result;
  std::optional<ProfileResult> profile_result;
  std::optional<ReladiffResult> content_result;
};

template <class W>
void describe(const CascadeResult& c, W& w) {
  w.field("stopped_at", record::Name{stopped_at_name(c.stopped_at)});
  w.field("count_result", c.count_result);
  w.field_if_present("profile_result", c.profile_result);
  w.field_if_present("content_result", c.content_result);
}

using ReladiffOutcome = std::variant<ReladiffResult, ProfileResult, ReconResult, CascadeResult>;

// "mode" names the outcome, beside its own keys.
template <class W>
void describe(const ReladiffOutcome& outcome, W& w) {
  // Indexed by the variant's alternative, so the words must keep the order of ReladiffOutcome: a
  // CascadeResult has index 3 and gives "cascade". An alternative added there needs its word at
  // the same place.
  static constexpr std::string_view kModes[] = {"diff", "profile", "recon", "cascade"};
  w.field("mode", record::Name{kModes[outcome.index()]});
  // Each alternative needs a describe of its own: without one it would convert back to the variant
  // and call this function again.
  std::visit([&](const auto& r) { describe(r, w); }, outcome);
}

// type says which member counts: tasks for ExecuteSql, outcome for Done, message for Error. The
// struct itself does not enforce this, so build actions through the three factories, which set
// both together.
struct ParityAction {
  enum class Type : std::uint8_t { ExecuteSql, Done, Error };
  Type type = Type::ExecuteSql;
  std::vector<SqlTask> tasks;
  std::optional<ReladiffOutcome> outcome;
  std::string message;

  static ParityAction execute(std::vector<SqlTask> tasks);
  static ParityAction done(ReladiffOutcome outcome);
  static ParityAction error(std::string message);
};

template <class W>
void describe(const ParityAction& a, W& w) {
  switch (a.type) {
    case ParityAction::Type::ExecuteSql:
      w.field("type", record::Name{"ExecuteSql"});
      w.field("tasks", a.tasks);
      break;
    case ParityAction::Type::Done:
      w.field("type", record::Name{"Done"});
      w.field("outcome", a.outcome);
      break;
    case ParityAction::Type::Error:
      w.field("type", record::Name{"Error"});
      w.field("message", a.message);
      break;
  }
}

// A run begins with start; the responses to the tasks it returns go to step, and so on for each
// further ExecuteSql, until Done or Error.
class ParityStage {
 public:
  virtual ~ParityStage() = default;
  virtual ParityAction start() = 0;
  // Takes the responses by value, so a stage may move the rows out of them; refuse only reads the
  // list and therefore has to come before.
  virtual ParityAction step(std::vector<SqlResponse> responses) = 0;
  // Why these responses cannot answer the tasks handed out last (a task left unanswered
  // where the stage would otherwise lose its rows, a count that does not read), or nothing.
  // Asked before `step`, so a refused list leaves the stage as it was.
  virtual std::optional<std::string> refuse(const std::vector<SqlResponse>& responses) const = 0;
};

// "{prefix}_{n}" with the counter raised first.
std::string task_id(std::string_view prefix, std::uint64_t& counter);

}  // namespace quorlane::data_parity

// The written form of actions and outcomes. Empty lists and absent values are left out,
// except the diff rows, which are always written.
#include <cmath>

#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {
namespace {

using Json = nlohmann::json;

// JSON has no NaN or infinity, so a ratio such as 0.0 / 0.0 is written as null.
Json measure(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// A database value: its text, or null for SQL NULL.
Json cell(const Cell& c) { return c ? Json(*c) : Json(nullptr); }
// A NULL keeps its place in the array, so values still line up with their columns: the row "7",
// NULL, "x" becomes ["7", null, "x"].
Json cells(const Row& row) {
  Json a = Json::array();
  for (const Cell& c : row) a.push_back(cell(c));
  return a;
}

// An absent value leaves no key at all, which a consumer can tell from a key holding null.
template <typename T>
void put_opt(Json& o, const char* key, const std::optional<T>& v) {
  if (v) o[key] = *v;
}
// Three results are possible: no key when the value is absent, null when it is present but not
// finite, and a number otherwise.
void put_opt_measure(Json& o, const char* key, const std::optional<double>& v) {
  if (v) o[key] = measure(*v);
}

// The last enumerator breaks out to the final return, so every path returns a string. With no
// default case, a compiler that checks switches over enums can point out a newly added verdict.
std::string_view verdict_name(ProfileVerdict v) {
  switch (v) {
    case ProfileVerdict::Match: return "match";
    case ProfileVerdict::WithinTolerance: return "within_tolerance";
    case ProfileVerdict::Mismatch: break;
  }
  return "mismatch";
}

std::string_view stopped_at_name(StoppedAt s) {
  switch (s) {
    case StoppedAt::Count: return "count";
    case StoppedAt::Profile: return "profile";
    case StoppedAt::Content: break;
  }
  return "content";
}

// The category is always present. The other keys appear only when set, and SQL NULL inside a key
// value is still written as null through cell.
Json sample(const MismatchSample& m) {
  Json o = Json::object();
  o["category"] = mismatch_category_name(m.category);
  if (m.key_values) o["key_values"] = cells(*m.key_values);
  if (m.value_table1) o["value_table1"] = cell(*m.value_table1);
  if (m.value_table2) o["value_table2"] = cell(*m.value_table2);
  return o;
}

Json samples(const std::vector<MismatchSample>& list) {
  Json a = Json::array();
  for (const auto& m : list) a.push_back(sample(m));
  return a;
}

// Fills an object the caller owns, so one body serves both the top-level diff outcome and the
// content stage of a cascade. nlohmann::json keeps its keys sorted, so the order of assignments
// does not shape the text.
void write_diff(Json& o, const ReladiffResult& r) {
  Json rows = Json::array();
  // Each inner pair starts with a string, which makes nlohmann::json build an object here and not
  // an array of arrays.
  for (const DiffRow& d : r.diff_rows) rows.push_back(Json{{"sign", d.sign == Sign::Minus ? "-" : "+"}, {"values", cells(d.values)}});
  o["diff_rows"] = std::move(rows);
  const ReladiffStats& s = r.stats;
  Json st = Json::object();
  st["rows_table1"] = s.rows_table1;
  st["rows_table2"] = s.rows_table2;
  st["exclusive_table1"] = s.exclusive_table1;
  st["exclusive_table2"] = s.exclusive_table2;
  st["updated"] = s.updated;
  st["unchanged"] = s.unchanged;
  st["diff_percent"] = measure(s.diff_percent);
  if (!s.column_match_rates.empty()) {
    Json rates = Json::array();
    for (const ColumnMatchRate& c : s.column_match_rates) {
      Json rate = Json::object();
      rate["column"] = c.column;
      rate["matched"] = c.matched;
      rate["total"] = c.total;
      rate["match_percent"] = measure(c.match_percent);
      if (!c.mismatch_samples.empty()) rate["mismatch_samples"] = samples(c.mismatch_samples);
      rates.push_back(std::move(rate));
    }
    st["column_match_rates"] = std::move(rates);
  }
  // Samples can appear at two levels: here for the whole comparison, and above inside each
  // column's rate.
  if (!s.mismatch_samples.empty()) st["mismatch_samples"] = samples(s.mismatch_samples);
  o["stats"] = std::move(st);
}

// The three counts are always written, while the remaining metrics depend on what was measured.
// Floating-point ones go through put_opt_measure so that a non-finite result becomes null.
Json column_stats(const ColumnStats& s) {
  Json o = Json::object();
  o["row_count"] = s.row_count;
  o["non_null_count"] = s.non_null_count;
  o["distinct_count"] = s.distinct_count;
  put_opt(o, "min", s.min);
  put_opt(o, "max", s.max);
  put_opt_measure(o, "avg", s.avg);
  put_opt_measure(o, "sum", s.sum);
  put_opt_measure(o, "stddev", s.stddev);
  put_opt(o, "min_length", s.min_length);
  put_opt(o, "max_length", s.max_length);
  put_opt_measure(o, "avg_length", s.avg_length);
  return o;
}

// The columns array is written even when it holds nothing, unlike each column's diffs, whose key
// disappears when there are none. Like write_diff, it adds no mode key, so a cascade can nest its
// output.
void write_profile(Json& o, const ProfileResult& p) {
  Json cols = Json::array();
  for (const ColumnProfileResult& c : p.columns) {
    Json col = Json::object();
    col["column"] = c.column;
    col["kind"] = column_kind_name(c.kind);
    col["table1"] = column_stats(c.table1);
    col["table2"] = column_stats(c.table2);
    col["verdict"] = verdict_name(c.verdict);
    if (!c.diffs.empty()) {
      Json diffs = Json::array();
      for (const MetricDiff& d : c.diffs) {
        Json m = Json::object();
        m["metric"] = d.metric;
        m["value1"] = d.value1;
        m["value2"] = d.value2;
        put_opt_measure(m, "relative_diff", d.relative_diff);
        diffs.push_back(std::move(m));
      }
      col["diffs"] = std::move(diffs);
    }
    cols.push_back(std::move(col));
  }
  o["columns"] = std::move(cols);
  o["row_count_table1"] = p.row_count_table1;
  o["row_count_table2"] = p.row_count_table2;
  o["overall_verdict"] = verdict_name(p.overall_verdict);
  o["sampled"] = p.sampled;
}

void write_recon(Json& o, const ReconResult& r) {
  Json rules = Json::array();
  for (const ReconRuleResult& res : r.rules) {
    Json x = Json::object();
    x["rule_type"] = recon_rule_type_name(res.rule.type);
    // Only the fields that belong to the rule's type are written, so a row count rule has neither
    // column nor SQL keys. A new rule type needs a case here to get its own fields out.
    switch (res.rule.type) {
      case ReconRule::Type::RowCountMatch: break;
      case ReconRule::Type::SumMatch:
      case ReconRule::Type::DistinctCountMatch: x["column"] = res.rule.column; break;
      case ReconRule::Type::CustomSql:
        x["sql1"] = res.rule.sql1;
        x["sql2"] = res.rule.sql2;
        x["label"] = res.rule.label;
        break;
    }
    // A side without a value loses its key, while passed and message are written for each rule.
    put_opt(x, "value1", res.value1);
    put_opt(x, "value2", res.value2);
    x["passed"] = res.passed;
    x["message"] = res.message;
    rules.push_back(std::move(x));
  }
  o["rules"] = std::move(rules);
  o["all_passed"] = r.all_passed;
}

// The count stage is always written; the profile and content stages appear only when they produced
// a result, so a consumer should test for the keys as well as read stopped_at.
void write_cascade(Json& o, const CascadeResult& c) {
  o["stopped_at"] = stopped_at_name(c.stopped_at);
  // The third key is spelled match_ with a trailing underscore although the member is match;
  // consumers see that spelling.
  o["count_result"] = Json{{"count_table1", c.count_result.count_table1},
                           {"count_table2", c.count_result.count_table2},
                           {"match_", c.count_result.match}};
  if (c.profile_result) {
    Json p = Json::object();
    write_profile(p, *c.profile_result);
    o["profile_result"] = std::move(p);
  }
  if (c.content_result) {
    Json d = Json::object();
    write_diff(d, *c.content_result);
    o["content_result"] = std::move(d);
  }
}

}  // namespace

// The three factories each set the type and the one member that goes with it, leaving the rest at
// their defaults. serialize_parity_action reads members by type, so the two must stay in step.
ParityAction ParityAction::execute(std::vector<SqlTask> tasks) {
  ParityAction a;
  a.type = Type::ExecuteSql;
  a.tasks = std::move(tasks);
  return a;
}

ParityAction ParityAction::done(ReladiffOutcome outcome) {
  ParityAction a;
  a.type = Type::Done;
  a.outcome = std::move(outcome);
  return a;
}

ParityAction ParityAction::error(std::string message) {
  ParityAction a;
  a.type = Type::Error;
  a.message = std::move(message);
  return a;
}

// The counter is raised before use and belongs to the caller: with prefix "count" and a counter at
// 0 the first id is "count_1". Ids stay distinct across prefixes too, as long as all calls share
// one counter.
std::string task_id(std::string_view prefix, std::uint64_t& counter) {
  return std::string(prefix) + "_" + std::to_string(++counter);
}

// The mode key tells a consumer which layout follows. The last branch takes whatever alternative
// the earlier ones do not name, so a type added to the variant needs its own branch before it.
Json serialize_parity_outcome(const ReladiffOutcome& outcome) {
  Json o = Json::object();
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, ReladiffResult>) {
          o["mode"] = "diff";
          write_diff(o, r);
        } else if constexpr (std::is_same_v<T, ProfileResult>) {
          o["mode"] = "profile";
          write_profile(o, r);
        } else if constexpr (std::is_same_v<T, ReconResult>) {
          o["mode"] = "recon";
          write_recon(o, r);
        } else {
          o["mode"] = "cascade";
          write_cascade(o, r);
        }
      },
      outcome);
  return o;
}

// Each action carries only the keys of its type.
Json serialize_parity_action(const ParityAction& action) {
  Json o = Json::object();
  switch (action.type) {
    case ParityAction::Type::ExecuteSql: {
      o["type"] = "ExecuteSql";
      Json tasks = Json::array();
      for (const SqlTask& t : action.tasks)
        tasks.push_back(Json{{"id", t.id},
                             {"table_side", t.table_side == TableSide::Table1 ? "Table1" : "Table2"},
                             {"sql", t.sql},
                             {"expected_shape", t.expected_shape == ExpectedShape::SingleRow ? "SingleRow" : "RowSet"}});
      o["tasks"] = std::move(tasks);
      break;
    }
    case ParityAction::Type::Done:
      o["type"] = "Done";
      // A Done action without an outcome keeps the key with null, so the key's presence does not
      // depend on the value.
      o["outcome"] = action.outcome ? serialize_parity_outcome(*action.outcome) : Json(nullptr);
      break;
    case ParityAction::Type::Error:
      o["type"] = "Error";
      o["message"] = action.message;
      break;
  }
  return o;
}

}  // namespace quorlane::data_parity

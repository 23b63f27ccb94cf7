// The written form of actions and outcomes: keys, omissions, and values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/common/json_writer.hpp"
#include "engine/data_parity/action.hpp"

namespace dp = quorlane::data_parity;
using Json = nlohmann::json;

namespace {

// Json objects iterate in sorted key order, so every expected list passed to this helper is
// alphabetical, whatever order the writer adds the keys in.
std::vector<std::string> keys(const Json& o) {
  std::vector<std::string> out;
  for (const auto& [k, _] : o.items()) out.push_back(k);
  return out;
}

using V = std::vector<std::string>;

// Takes the outcome by value and lets each result type convert implicitly, so a test can go on
// changing its result and write it again.
Json outcome(dp::ReladiffOutcome o) { return quorlane::record::to_json(o); }

TEST(Writer, ExecuteSqlAndError) {
  Json a = quorlane::record::to_json(dp::ParityAction::execute(
      {{"cs1_5", dp::TableSide::Table1, "SELECT 1", dp::ExpectedShape::SingleRow},
       {"dl2_6", dp::TableSide::Table2, "SELECT 2", dp::ExpectedShape::RowSet}}));
  EXPECT_EQ(keys(a), (V{"tasks", "type"}));
  EXPECT_EQ(a["type"], "ExecuteSql");
  // Comparing the whole object also catches a surplus key; index 1 shows that the tasks keep their
  // order.
  EXPECT_EQ(a["tasks"][1], (Json{{"id", "dl2_6"}, {"table_side", "Table2"}, {"sql", "SELECT 2"}, {"expected_shape", "RowSet"}}));
  Json e = quorlane::record::to_json(dp::ParityAction::error("Missing join diff response"));
  EXPECT_EQ(e, (Json{{"type", "Error"}, {"message", "Missing join diff response"}}));
}

TEST(Writer, DiffOutcomeOmitsEmptyLists) {
  dp::ReladiffResult r;
  r.stats.rows_table1 = 2;
  // JSON has no NaN. The writer must store null itself, because a Json number holding NaN would
  // not pass is_null() below.
  r.stats.diff_percent = std::numeric_limits<double>::quiet_NaN();
  Json o = outcome(r);
  EXPECT_EQ(keys(o), (V{"diff_rows", "mode", "stats"}));
  EXPECT_EQ(o["mode"], "diff");
  EXPECT_TRUE(o["diff_rows"].is_array() && o["diff_rows"].empty());
  // This key check has to come before the null check: operator[] on a non-const Json inserts null
  // for a missing key, so is_null() alone would pass for an omitted diff_percent.
  EXPECT_EQ(keys(o["stats"]), (V{"diff_percent", "exclusive_table1", "exclusive_table2", "rows_table1", "rows_table2",
                                 "unchanged", "updated"}));
  EXPECT_TRUE(o["stats"]["diff_percent"].is_null());
  r.diff_rows.push_back({dp::Sign::Plus, {"1", "x", std::nullopt, ""}});
  r.stats.column_match_rates.push_back({"v", 1, 2, 50.0, {}});
  // The outer std::nullopt means there is no table2 value at all, so its key is left out. The next
  // sample's dp::Cell(std::nullopt) is a value that is present and NULL, so its key is written
  // with null.
  r.stats.mismatch_samples.push_back(
      {dp::MismatchCategory::ValueDiffers, dp::Row{"1"}, dp::Cell("a"), std::nullopt});
  r.stats.mismatch_samples.push_back(
      {dp::MismatchCategory::NullInTarget, dp::Row{"2"}, dp::Cell(""), dp::Cell(std::nullopt)});
  o = outcome(r);
  // An SQL NULL is written as null, never as the empty text.
  EXPECT_EQ(o["diff_rows"][0], (Json{{"sign", "+"}, {"values", {"1", "x", nullptr, ""}}}));
  // The empty fifth initialiser of the rate leaves no key.
  EXPECT_EQ(keys(o["stats"]["column_match_rates"][0]), (V{"column", "match_percent", "matched", "total"}));
  EXPECT_EQ(o["stats"]["mismatch_samples"][0],
            (Json{{"category", "value_differs"}, {"key_values", {"1"}}, {"value_table1", "a"}}));
  EXPECT_EQ(o["stats"]["mismatch_samples"][1],
            (Json{{"category", "null_in_target"}, {"key_values", {"2"}}, {"value_table1", ""}, {"value_table2", nullptr}}));
}

TEST(Writer, ProfileReconAndCascade) {
  dp::ProfileResult p;
  dp::ColumnProfileResult c;
  c.column = "s";
  c.kind = dp::ColumnKind::String;
  c.table1.min = "a";
  c.table1.avg_length = 2.5;
  c.verdict = dp::ProfileVerdict::WithinTolerance;
  c.diffs.push_back({"min", "a", "", std::nullopt});
  p.columns.push_back(c);
  p.sampled = true;
  Json o = outcome(p);
  EXPECT_EQ(o["mode"], "profile");
  // Only min and avg_length were set; the three counts are written even when untouched.
  EXPECT_EQ(keys(o["columns"][0]["table1"]), (V{"avg_length", "distinct_count", "min", "non_null_count", "row_count"}));
  EXPECT_EQ(o["columns"][0]["verdict"], "within_tolerance");
  // The empty text in value2 is kept, while the trailing std::nullopt drops its key.
  EXPECT_EQ(o["columns"][0]["diffs"][0], (Json{{"metric", "min"}, {"value1", "a"}, {"value2", ""}}));
  // The overall verdict is its own field and is not derived from the columns: it stays "match"
  // beside a column that is within_tolerance.
  EXPECT_EQ(o["overall_verdict"], "match");

  dp::ReconResult rr;
  dp::ReconRuleResult x;
  x.rule.type = dp::ReconRule::Type::CustomSql;
  x.rule.sql1 = "q1";
  x.rule.sql2 = "q2";
  x.rule.label = "l";
  x.value1 = "5";
  x.message = "l: mismatch (table1=5, table2=NULL)";
  rr.rules.push_back(x);
  rr.all_passed = false;
  o = outcome(rr);
  // value2 was never set, so it has no key; the NULL in the message is just the text given above.
  EXPECT_EQ(o["rules"][0], (Json{{"rule_type", "custom_sql"}, {"sql1", "q1"}, {"sql2", "q2"}, {"label", "l"},
                                 {"value1", "5"}, {"passed", false}, {"message", "l: mismatch (table1=5, table2=NULL)"}}));

  dp::CascadeResult cr;
  cr.count_result = {3, 4, false};
  o = outcome(cr);
  // stopped_at is "count" without being assigned, and stages that hold no result add no key.
  EXPECT_EQ(o, (Json{{"mode", "cascade"}, {"stopped_at", "count"},
                     {"count_result", {{"count_table1", 3}, {"count_table2", 4}, {"match_", false}}}}));
  cr.content_result = dp::ReladiffResult{};
  cr.stopped_at = dp::StoppedAt::Content;
  o = outcome(cr);
  // A diff nested in a cascade drops the "mode" it carries at top level; contains() tests this
  // without inserting the key.
  EXPECT_FALSE(o["content_result"].contains("mode"));
  EXPECT_EQ(o["stopped_at"], "content");
}

}  // namespace

// The stages driven with hand-written responses: task ids, sides, shapes, what each answer
// leads to, and the outcomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data_parity/cascade.hpp"
#include "engine/data_parity/engine.hpp"
#include "engine/data_parity/profile.hpp"
#include "engine/data_parity/recon.hpp"

namespace dp = quorlane::data_parity;
using quorlane::SqlDialect;
using Type = dp::ParityAction::Type;

namespace {

using V = std::vector<std::string>;
using Cells = std::vector<std::optional<std::string>>;

// Builds one answered task. With no second argument the task is answered with zero rows, which the
// tests keep apart from leaving the response out altogether: an empty download means the table
// holds nothing in that range, a missing one is refused by the session.
dp::SqlResponse resp(std::string id, std::vector<Cells> rows = {}) { return dp::SqlResponse{std::move(id), std::move(rows)}; }

// Keeps the tasks in the order the action lists them, so a comparison against a literal list pins
// the prefixes, the running number at the end of each id and the order in which the tasks are
// issued.
V ids(const dp::ParityAction& a) {
  V out;
  for (const auto& t : a.tasks) out.push_back(t.id);
  return out;
}

// Returns a copy, so the result stays usable after a temporary action is gone. A wrong action type
// is recorded as a failure without stopping the test; with no outcome, or an outcome of another
// kind, the caller gets a default result instead of a failed access.
dp::ReladiffResult diff_of(const dp::ParityAction& a) {
  EXPECT_EQ(a.type, Type::Done) << a.message;
  if (!a.outcome) return {};
  const auto* r = std::get_if<dp::ReladiffResult>(&*a.outcome);
  return r ? *r : dp::ReladiffResult{};
}

// Turns each diff row into one text: the sign, then the cells joined by commas, with NULL written
// as \N. A row (30, x) found only in table 1 gives "-30,x", while an empty text adds nothing after
// its comma, so (85, empty) gives "-85," and stays distinct from "-85,\N".
V rendered(const dp::ReladiffResult& r) {
  V out;
  for (const auto& d : r.diff_rows) {
    std::string s = d.sign == dp::Sign::Minus ? "-" : "+";
    for (std::size_t i = 0; i < d.values.size(); ++i) s += (i ? "," : "") + d.values[i].value_or("\\N");
    out.push_back(s);
  }
  return out;
}

// Sets only the key and extra columns. Every other setting keeps its default, so a test that
// depends on a threshold, a bisection factor or a tolerance has to set it itself.
dp::ReladiffConfig config(V keys, V extra = {}) {
  dp::ReladiffConfig c;
  c.key_columns = std::move(keys);
  c.extra_columns = std::move(extra);
  return c;
}

// Leaves the other parts of the reference at their defaults, which is why the expected SQL names
// the tables as plain "a" and "b".
dp::TableRef table(const char* name) {
  dp::TableRef t;
  t.table = name;
  return t;
}

// Fixes Postgres for table 1 and Sqlite for table 2, so the SQL checked through the first task of
// a pair is in the Postgres form.
dp::HashDiff hashdiff(dp::ReladiffConfig c) {
  return dp::HashDiff(std::move(c), table("a"), table("b"), SqlDialect::Postgres, SqlDialect::Sqlite);
}

// ---- HashDiff ----

TEST(HashDiffStage, IdenticalTablesEndAfterTheFingerprints) {
  auto h = hashdiff(config({"id"}, {"v"}));
  auto a = h.start();
  ASSERT_EQ(a.type, Type::ExecuteSql);
  // An id is a prefix that holds the side, then a number that runs on across both sides and all
  // rounds of the stage. The first pair therefore takes 1 and 2, and the next tasks start at 3.
  EXPECT_EQ(ids(a), (V{"fp1_1", "fp2_2"}));
  EXPECT_EQ(a.tasks[0].table_side, dp::TableSide::Table1);
  EXPECT_EQ(a.tasks[1].table_side, dp::TableSide::Table2);
  EXPECT_EQ(a.tasks[0].expected_shape, dp::ExpectedShape::SingleRow);
  // Each fingerprint row is a row count and a hash. Equal counts and equal hashes end the
  // comparison here, and the shared count of 3 is reported as unchanged rows without any row being
  // downloaded.
  auto done = h.step({resp("fp1_1", {{"3", "77"}}), resp("fp2_2", {{"3", "77"}})});
  EXPECT_TRUE(diff_of(done).diff_rows.empty());
  EXPECT_EQ(diff_of(done).stats.rows_table1, 3u);
  EXPECT_EQ(diff_of(done).stats.unchanged, 3u);
}

TEST(HashDiffStage, FingerprintAnswers) {
  {  // Two empty tables finish whatever their hashes.
    auto h = hashdiff(config({"id"}));
    h.start();
    // The hashes NULL and 5 differ, but with both counts at 0 there is no row that could differ,
    // so no key range is asked for.
    EXPECT_EQ(h.step({resp("fp1_1", {{"0", std::nullopt}}), resp("fp2_2", {{"0", "5"}})}).type, Type::Done);
  }
  {  // Hashes compare as texts, and a response answers by its prefix.
    auto h = hashdiff(config({"id"}));
    h.start();
    // The answers come in reverse order and with numbers that were never issued, yet fp1 and fp2
    // are still found. As numbers 010 and 10 would be equal; as texts they differ, so the stage
    // goes on to the key ranges, numbered from 3.
    auto a = h.step({resp("fp2_9", {{"1", "010"}}), resp("fp1_7", {{"1", "10"}})});
    EXPECT_EQ(ids(a), (V{"kr1_3", "kr2_4", "cnt1_5", "cnt2_6"}));
  }
  {  // A missing fingerprint is an error; the stage is then done.
    auto h = hashdiff(config({"id"}));
    h.start();
    // The stage is stepped directly here, so it meets the gap itself and returns an Error action.
    // A further step then gives Done with an empty result, not a second error.
    auto e = h.step({resp("fp1_1", {{"1", "1"}})});
    ASSERT_EQ(e.type, Type::Error);
    EXPECT_EQ(e.message, "Missing fingerprint responses");
    EXPECT_TRUE(diff_of(h.step({})).diff_rows.empty());
  }
}

TEST(HashDiffStage, WithoutFingerprintTheRangeComesFirst) {
  auto c = config({"id"});
  // Skipping the fingerprints also shifts the numbering: the range and count tasks take 1 to 4
  // here, where they take 3 to 6 after a fingerprint round.
  c.fingerprint_first = false;
  auto h = hashdiff(c);
  auto a = h.start();
  EXPECT_EQ(ids(a), (V{"kr1_1", "kr2_2", "cnt1_3", "cnt2_4"}));
  EXPECT_EQ(a.tasks[2].sql, "SELECT COUNT(*) FROM \"a\"");
  EXPECT_EQ(a.tasks[3].sql, "SELECT COUNT(*) FROM \"b\"");
  // One range answer without the other range and the counts is not enough to build segments, so
  // the step reports an error instead of guessing bounds.
  EXPECT_EQ(h.step({resp("kr1_1")}).message, "Missing key range or count responses");
}

// Returns a stage that has already issued kr1_1, kr2_2, cnt1_3 and cnt2_4, so the caller's first
// step must answer those four. The config is taken by value, which leaves the caller's copy with
// its own fingerprint setting.
dp::HashDiff at_key_range(dp::ReladiffConfig c) {
  c.fingerprint_first = false;
  auto h = hashdiff(std::move(c));
  h.start();
  return h;
}

TEST(HashDiffStage, OneIntegerKeyIsCheckedInBucketsUpToItsLargestKey) {
  auto h = at_key_range(config({"id"}, {"v"}));
  // A key range row holds the smallest and the largest key. The combined range takes the smaller
  // minimum, 1 from table 1, and the larger maximum, 12 from table 2, so both tables are cut into
  // the same buckets.
  auto a = h.step({resp("kr1_1", {{"1", "10"}}), resp("kr2_2", {{"3", "12"}}), resp("cnt1_3", {{"10"}}),
                   resp("cnt2_4", {{"11"}})});
  ASSERT_EQ(ids(a), (V{"batch1_5", "batch2_6"}));
  EXPECT_EQ(a.tasks[0].expected_shape, dp::ExpectedShape::RowSet);
  // The combined range is 1 to 12, so the segment reaches 13 (exclusive): key 12 is inside.
  EXPECT_NE(a.tasks[0].sql.find("WHERE \"id\" >= 1 AND \"id\" < 13) _r GROUP BY"), std::string::npos) << a.tasks[0].sql;
  // The width is 13 - 1 = 12 and there are 32 buckets, numbered 0 to 31. Key 12 lands in bucket 11
  // * 32 / 12 = 29, and 31 is the upper limit for a bucket number.
  EXPECT_NE(a.tasks[0].sql.find("* 32 / 12), 31) AS _bucket"), std::string::npos) << a.tasks[0].sql;
}

TEST(HashDiffStage, TextOrCompositeKeysGetSegmentChecksums) {
  {
    auto h = at_key_range(config({"name"}));
    auto a = h.step({resp("kr1_1", {{"a", "m"}}), resp("kr2_2", {{"b", "z"}}), resp("cnt1_3", {{"4"}}), resp("cnt2_4", {{"4"}})});
    ASSERT_EQ(ids(a), (V{"cs1_5", "cs2_6"}));
    // A text has no next value that could serve as an exclusive end, so the upper bound is the
    // largest key itself and the comparison is inclusive. The bounds again combine both tables: a
    // from table 1, z from table 2.
    EXPECT_NE(a.tasks[0].sql.find("WHERE \"name\" >= 'a' AND \"name\" <= 'z'"), std::string::npos) << a.tasks[0].sql;
  }
  {
    auto c = config({"k1", "k2"});
    c.bisection_factor = 2;
    auto h = at_key_range(c);
    // The bounds come as minimum and maximum per key column, in key order: k1 runs from 0 to 4 and
    // k2 from 0 to 10.
    auto a = h.step({resp("kr1_1", {{"0", "4", "0", "10"}}), resp("kr2_2", {{std::nullopt, std::nullopt, "0", "1"}}),
                     resp("cnt1_3", {{"4"}}), resp("cnt2_4", {{"0"}})});
    // Table 2's bounds hold a NULL: table 1's alone make 2 x 2 segments.
    EXPECT_EQ(ids(a), (V{"cs1_5", "cs2_6", "cs1_7", "cs2_8", "cs1_9", "cs2_10", "cs1_11", "cs2_12"}));
    // With exclusive ends 5 and 11 and a factor of 2, k1 splits at 5 / 2 = 2 and k2 at 11 / 2 = 5,
    // rounded down. The first segment takes the lower half of both columns.
    EXPECT_NE(a.tasks[0].sql.find("\"k1\" >= 0 AND \"k2\" >= 0 AND \"k1\" < 2 AND \"k2\" < 5"), std::string::npos)
        << a.tasks[0].sql;
    // Each segment has two tasks, one per table, so index 6 is table 1's task for the fourth
    // segment. The last piece of each column takes the remainder, which keeps keys 4 and 10 inside
    // the exclusive ends 5 and 11.
    EXPECT_NE(a.tasks[6].sql.find("\"k1\" >= 2 AND \"k2\" >= 5 AND \"k1\" < 5 AND \"k2\" < 11"), std::string::npos)
        << a.tasks[6].sql;
  }
  {  // Both counts 0: nothing to compare.
    auto h = at_key_range(config({"id"}));
    // The range answers have no rows at all, which is accepted because the counts decide first.
    // The text 0.0 reads as the count 0.
    EXPECT_EQ(h.step({resp("kr1_1"), resp("kr2_2"), resp("cnt1_3", {{"0"}}), resp("cnt2_4", {{"0.0"}})}).type, Type::Done);
  }
}

TEST(HashDiffStage, BucketsNarrowDownToDownloadsAndRows) {
  auto c = config({"id"}, {"v"});
  // The range 0 to 99 has the exclusive end 100, so a factor of 4 gives buckets of 25 keys. The
  // threshold applies to the rows of both tables together: 2 + 2 is still small enough to
  // download, 25 + 25 is not.
  c.bisection_factor = 4;
  c.bisection_threshold = 4;
  auto h = at_key_range(c);
  auto a = h.step({resp("kr1_1", {{"0", "99"}}), resp("kr2_2", {{"0", "99"}}), resp("cnt1_3", {{"100"}}),
                   resp("cnt2_4", {{"100"}})});
  ASSERT_EQ(ids(a), (V{"batch1_5", "batch2_6"}));
  // Bucket 0 matches, bucket 1 differs and is small, bucket 3 differs and is large, bucket 2
  // exists on one side only.
  a = h.step({resp("batch1_5", {{"0", "25", "1"}, {"1", "2", "5"}, {"3", "25", "9"}}),
              resp("batch2_6", {{"0", "25", "1"}, {"1", "2", "6"}, {"2", "1", "4"}, {"3", "25", "8"}})});
  // The checksum queue holds bucket 3 alone: it is checked in buckets again.
  ASSERT_EQ(ids(a), (V{"batch1_7", "batch2_8"}));
  // Bucket 3 starts at 3 * 25 = 75 and ends at 100. The downloads for buckets 1 and 2 are held
  // back until no checksum work is left, so this round contains only the new bucket pair.
  EXPECT_NE(a.tasks[0].sql.find("\"id\" >= 75 AND \"id\" < 100"), std::string::npos) << a.tasks[0].sql;
  // In this round 2 + 2 rows are again at the threshold, so bucket 1 is queued for download behind
  // the two ranges from the round before.
  a = h.step({resp("batch1_7", {{"1", "2", "1"}}), resp("batch2_8", {{"1", "2", "2"}})});
  // Now every download is issued together: buckets 1 and 2 of the first round, then bucket 1 of the second.
  ASSERT_EQ(ids(a), (V{"dl1_9", "dl2_10", "dl1_11", "dl2_12", "dl1_13", "dl2_14"}));
  EXPECT_NE(a.tasks[0].sql.find("\"id\" >= 25 AND \"id\" < 50 ORDER BY \"a\".\"id\""), std::string::npos) << a.tasks[0].sql;
  EXPECT_NE(a.tasks[2].sql.find("\"id\" >= 50 AND \"id\" < 75"), std::string::npos) << a.tasks[2].sql;
  // The segment 75 to 100 is 25 keys wide and has 4 buckets, so bucket 1 holds the keys where (id
  // - 75) * 4 / 25 rounds down to 1. Key 81 gives 24 / 25 = 0, key 82 gives 28 / 25 = 1, key 87
  // gives 48 / 25 = 1 and key 88 gives 52 / 25 = 2. The bounds have to agree with that rounding,
  // or a key at an edge would be downloaded with the wrong bucket or not at all.
  EXPECT_NE(a.tasks[4].sql.find("\"id\" >= 82 AND \"id\" < 88"), std::string::npos) << a.tasks[4].sql;
  // dl1_11 is answered with no rows, which makes key 60 exclusive to table 2. Keys 30 and 85 exist
  // on both sides with different values.
  a = h.step({resp("dl1_9", {{"30", "x"}}), resp("dl2_10", {{"30", "y"}}), resp("dl1_11"), resp("dl2_12", {{"60", std::nullopt}}),
              resp("dl1_13", {{"85", ""}}), resp("dl2_14", {{"85", std::nullopt}})});
  // The helper returns by value; binding the result to a const reference keeps it alive to the end
  // of the test.
  const auto& r = diff_of(a);
  // A NULL is not the empty text, and stays NULL in the outcome.
  EXPECT_EQ(rendered(r), (V{"-30,x", "+30,y", "+60,\\N", "-85,", "+85,\\N"}));
  // An updated key produces two diff rows but counts once: keys 30 and 85 make 2, key 60 is
  // counted separately.
  EXPECT_EQ(r.stats.updated, 2u);
  EXPECT_EQ(r.stats.exclusive_table2, 1u);
  EXPECT_TRUE(r.stats.column_match_rates.empty());
}

TEST(HashDiffStage, ChecksumAnswers) {
  auto c = config({"name"});
  c.bisection_threshold = 10;
  c.fingerprint_first = false;
  auto h = hashdiff(c);
  h.start();
  h.step({resp("kr1_1", {{"a", "z"}}), resp("kr2_2", {{"a", "z"}}), resp("cnt1_3", {{"5"}}), resp("cnt2_4", {{"5"}})});
  // Equal counts with a NULL hash do not match; the five and five rows are at the threshold.
  auto a = h.step({resp("cs1_5", {{"5", "12"}}), resp("cs2_6", {{"5", std::nullopt}})});
  EXPECT_EQ(ids(a), (V{"dl1_7", "dl2_8"}));

  auto g = hashdiff(c);
  g.start();
  g.step({resp("kr1_1", {{"a", "z"}}), resp("kr2_2", {{"a", "z"}}), resp("cnt1_3", {{"5"}}), resp("cnt2_4", {{"5"}})});
  // A segment whose cs2 is missing would be dropped with its differences: refused.
  EXPECT_EQ(g.refuse({resp("cs1_5", {{"5", "12"}})}).value_or(""), "no response for task `cs2_6`");
}

// Each case starts with far more rows than the threshold of 2. Without a check for segments that
// cannot get narrower, the stage would issue the same checksum again and again.
TEST(HashDiffStage, ASegmentThatCannotBeSplitIsDownloaded) {
  struct Case {
    const char* label;
    V keys;
    // Minimum and maximum for each key column in turn, so the last case reads as id from 5 to 5
    // and name from a to b.
    Cells bounds;
  };
  for (const Case& k : {Case{"text range", {"name"}, {"a", "z"}}, Case{"one text value", {"name"}, {"q", "q"}},
                        Case{"one integer value", {"id"}, {"5", "5"}},
                        Case{"integer and text", {"id", "name"}, {"5", "5", "a", "b"}}}) {
    auto c = config(k.keys);
    c.bisection_threshold = 2;
    c.fingerprint_first = false;
    auto h = hashdiff(c);
    h.start();
    auto a = h.step({resp("kr1_1", {k.bounds}), resp("kr2_2", {k.bounds}), resp("cnt1_3", {{"20"}}), resp("cnt2_4", {{"21"}})});
    ASSERT_EQ(a.type, Type::ExecuteSql) << k.label;
    // The first round may use buckets or plain checksums, depending on the key. A bucket answer
    // carries the bucket number before the count and the hash, so the answers below are shaped by
    // the prefix of the id that was issued.
    std::string id1 = a.tasks[0].id, id2 = a.tasks[1].id;
    // Above the threshold, but no split can narrow it: the next round downloads it.
    Cells answer = id1.rfind("batch", 0) == 0 ? Cells{"0", "20", "1"} : Cells{"20", "1"};
    // The counts 20 and 21 already differ, and so do the hashes, so the segment cannot pass as
    // matching in either form.
    Cells answer2 = id1.rfind("batch", 0) == 0 ? Cells{"0", "21", "2"} : Cells{"21", "2"};
    a = h.step({resp(id1, {answer}), resp(id2, {answer2})});
    ASSERT_EQ(a.type, Type::ExecuteSql) << k.label;
    EXPECT_EQ(a.tasks[0].id.substr(0, 3), "dl1") << k.label;
    // Exactly one pair: the whole segment is downloaded once, not cut into several downloads.
    EXPECT_EQ(a.tasks.size(), 2u) << k.label;
  }
}

TEST(HashDiffStage, DownloadFailureKeepsTheRowsFound) {
  auto c = config({"name"}, {"v"});
  c.fingerprint_first = false;
  auto h = hashdiff(c);
  h.start();
  h.step({resp("kr1_1", {{"a", "z"}}), resp("kr2_2", {{"a", "z"}}), resp("cnt1_3", {{"2"}}), resp("cnt2_4", {{"2"}})});
  auto a = h.step({resp("cs1_5", {{"2", "1"}}), resp("cs2_6", {{"2", "3"}})});
  ASSERT_EQ(ids(a), (V{"dl1_7", "dl2_8"}));
  // Table 2's answer is one row without cells, which cannot even hold the single key column. That
  // differs from an answer without rows, which would be a valid empty download.
  auto e = h.step({resp("dl1_7", {{"a", "1"}}), resp("dl2_8", {{}})});
  ASSERT_EQ(e.type, Type::Error);
  EXPECT_EQ(e.message, "HashDiff row comparison failed: Schema mismatch: row has 0 columns but expected at least 1 (key_count)");
  // The readable row from table 1 is not reported as missing in table 2: the comparison of the
  // pair failed as a whole, and the step after the error ends with no diff rows.
  EXPECT_TRUE(rendered(diff_of(h.step({}))).empty());
}

// ---- JoinDiff ----

TEST(JoinDiffStage, ProbesCountsThenOneJoin) {
  auto c = config({"id"}, {"v"});
  // One dialect serves both tables because a single query joins them.
  dp::JoinDiff j(c, table("a"), table("b"), SqlDialect::Postgres);
  auto a = j.start();
  ASSERT_EQ(ids(a), (V{"vk1_1", "vk2_2", "cnt1_3", "cnt2_4"}));
  // The duplicate-key probe returns a row only when some key occurs more than once, so an empty
  // row set is the good answer. A count query always has its one row.
  EXPECT_EQ(a.tasks[0].expected_shape, dp::ExpectedShape::RowSet);
  EXPECT_EQ(a.tasks[2].expected_shape, dp::ExpectedShape::SingleRow);
  EXPECT_EQ(a.tasks[1].sql, "SELECT \"id\", COUNT(*) AS cnt FROM \"b\" GROUP BY \"id\" HAVING COUNT(*) > 1 LIMIT 1");
  // No rows from either probe means the keys are unique on both sides, which the join relies on: a
  // repeated key would pair up several times. The count +4 is read as 4.
  a = j.step({resp("vk1_1"), resp("vk2_2"), resp("cnt1_3", {{"4"}}), resp("cnt2_4", {{"+4"}})});
  ASSERT_EQ(ids(a), V{"jd_5"});
  // The join reads both tables but is a single task, so it is assigned to the first side.
  EXPECT_EQ(a.tasks[0].table_side, dp::TableSide::Table1);
  // A row holds the key, then v from table 1 and v from table 2, then a marker. Minus gives a row
  // from table 1, plus one from table 2, and an exclamation mark one of each. A NULL marker or any
  // other text, such as ? or !!, yields no diff row, so keys 4, 5 and 6 do not appear.
  auto done = j.step({resp("jd_5", {{"1", "x", std::nullopt, "-"},
                                    {"2", std::nullopt, "y", "+"},
                                    {"3", "p", "q", "!"},
                                    {"4", "p", "q", std::nullopt},
                                    {"5", "p", "q", "?"},
                                    {"6", "p", "q", "!!"}})});
  const auto& r = diff_of(done);
  EXPECT_EQ(rendered(r), (V{"-1,x", "+2,y", "-3,p", "+3,q"}));
  EXPECT_EQ(r.stats.rows_table1, 4u);
  ASSERT_EQ(r.stats.column_match_rates.size(), 1u);
  EXPECT_EQ(r.stats.column_match_rates[0].column, "v");
  // After the outcome, an empty one.
  const auto& again = diff_of(j.step({}));
  EXPECT_TRUE(again.diff_rows.empty());
  EXPECT_EQ(again.stats.rows_table1, 0u);
}

TEST(JoinDiffStage, Errors) {
  auto c = config({"k1", "k2"}, {"v"});
  {
    dp::JoinDiff j(c, table("a"), table("b"), SqlDialect::Postgres);
    j.start();
    // The probe row is k1, k2 and the number of occurrences. The duplicate is reported even though
    // the answers are out of order and cnt2 is absent.
    auto e = j.step({resp("cnt1_3", {{"1"}}), resp("vk2_2", {{"1", "1", "2"}}), resp("vk1_1")});
    EXPECT_EQ(e.message, "Duplicate key found in table2. Key columns must be unique for JoinDiff.");
  }
  {
    dp::JoinDiff j(c, table("a"), table("b"), SqlDialect::Postgres);
    j.start();
    // Stepped directly, the stage takes absent probes and counts and moves on to the join, which
    // makes this a short way to reach the next state.
    j.step({});
    EXPECT_EQ(j.step({resp("other")}).message, "Missing join diff response");
  }
  {
    dp::JoinDiff j(c, table("a"), table("b"), SqlDialect::Postgres);
    j.start();
    j.step({});
    // The expected width is 2 key columns, 2 cells for the one extra column and 1 marker, so 5.
    // The second row has only one value for v and fails the whole answer, although the first row
    // is well formed.
    auto e = j.step({resp("jd_5", {{"1", "1", "a", "b", "!"}, {"1", "2", "a", "-"}})});
    EXPECT_EQ(e.message, "JoinDiff schema mismatch: row has 4 columns but expected 5");
  }
}

// ---- Recon ----

dp::ReconRule rule(dp::ReconRule::Type t, std::string column = "") {
  dp::ReconRule r;
  // The column stays empty for a row count, whose message carries no column name; the sum and
  // distinct count rules put it into both their SQL and their message.
  r.type = t;
  r.column = std::move(column);
  return r;
}

TEST(ReconStage, RulesAndMessages) {
  using T = dp::ReconRule::Type;
  std::vector<dp::ReconRule> rules = {rule(T::RowCountMatch), rule(T::SumMatch, "amt"), rule(T::DistinctCountMatch, "c"),
                                      rule(T::RowCountMatch), rule(T::RowCountMatch)};
  dp::ReconSession s(config({"id"}), rules, table("a"), table("b"), SqlDialect::Postgres, SqlDialect::Postgres);
  auto a = s.start();
  // Five rules with one task per table make 10. An id holds the rule's position from 0, the side
  // and the running number, so three rules of the same type stay distinguishable: index 3 is rule
  // 1, table 2, number 4.
  ASSERT_EQ(a.tasks.size(), 10u);
  EXPECT_EQ(a.tasks[0].id, "recon_r0_t1_1");
  EXPECT_EQ(a.tasks[3].id, "recon_r1_t2_4");
  EXPECT_EQ(a.tasks[3].sql, "SELECT SUM(\"amt\") FROM \"b\"");
  // The answers cover four of the five rules. Rule 0 compares as numbers, so 100 equals 100.0;
  // rule 1 shows that NULL is not 0; rule 2 falls back to texts, where case counts.
  auto done = s.step({resp("recon_r0_t1_1", {{"100"}}), resp("recon_r0_t2_2", {{"100.0"}}),
                      resp("recon_r1_t1_3", {{std::nullopt}}), resp("recon_r1_t2_4", {{"0"}}),
                      resp("recon_r2_t1_5", {{"abc"}}), resp("recon_r2_t2_6", {{"ABC"}}),
                      resp("recon_r3_t1_7", {{"1.000"}}), resp("recon_r3_t2_8", {{"1.005"}})});
  ASSERT_EQ(done.type, Type::Done);
  // This is a reference into the action's outcome, not a copy, so the action has to stay alive and
  // unchanged while it is read.
  const auto& r = std::get<dp::ReconResult>(*done.outcome);
  ASSERT_EQ(r.rules.size(), 5u);
  EXPECT_EQ(r.rules[0].message, "row_count: matched (100)");
  EXPECT_EQ(r.rules[1].message, "sum(amt): mismatch (table1=NULL, table2=0)");
  EXPECT_EQ(r.rules[2].message, "distinct_count(c): mismatch (table1=abc, table2=ABC)");
  EXPECT_FALSE(r.rules[3].passed);  // no tolerance
  // The last rule got no response. Read directly by the stage, both sides count as NULL, and two
  // NULLs match.
  EXPECT_EQ(r.rules[4].message, "row_count: matched (NULL)");
  EXPECT_FALSE(r.all_passed);
  EXPECT_EQ(s.step({}).message, "ReconSession in invalid state");
}

TEST(ReconStage, ToleranceAndNoRules) {
  auto c = config({"id"});
  // The values 1.000 and 1.005 differ by 0.005, which is within 0.01. The same pair fails in the
  // test above, where no tolerance is set.
  c.numeric_tolerance = 0.01;
  dp::ReconSession s(c, {rule(dp::ReconRule::Type::RowCountMatch)}, table("a"), table("b"), SqlDialect::Postgres,
                     SqlDialect::Postgres);
  s.start();
  auto done = s.step({resp("recon_r0_t1_1", {{"1.000"}}), resp("recon_r0_t2_2", {{"1.005"}})});
  EXPECT_TRUE(std::get<dp::ReconResult>(*done.outcome).all_passed);

  // With no rules there is no task to wait for: start itself returns the outcome, and all rules
  // pass because there are none. The session is finished at that point, so a later step is an
  // error.
  dp::ReconSession none(c, {}, table("a"), table("b"), SqlDialect::Postgres, SqlDialect::Postgres);
  auto d = none.start();
  ASSERT_EQ(d.type, Type::Done);
  EXPECT_TRUE(std::get<dp::ReconResult>(*d.outcome).all_passed);
  EXPECT_EQ(none.step({}).message, "ReconSession in invalid state");
}

// ---- Profile ----

TEST(ProfileStage, DefaultColumnsAndVerdicts) {
  auto c = config({"id"}, {"name"});
  // The column is named both as an extra and as the update column, yet it is profiled only once:
  // the result has two columns, id and name.
  c.update_column = "name";
  dp::ProfileSession p(c, dp::ProfileConfig{}, table("a"), table("b"), SqlDialect::Postgres, SqlDialect::Postgres);
  auto a = p.start();
  ASSERT_EQ(ids(a), (V{"prof_t1_1", "prof_t2_2"}));
  // The row count comes first, followed by seven cells per column in a fixed layout. The NULL
  // placeholders keep the positions equal for every column, so id takes cells 2 to 8 and name
  // takes cells 9 to 15.
  EXPECT_EQ(a.tasks[0].sql,
            "SELECT COUNT(*), COUNT(\"id\"), COUNT(DISTINCT \"id\"), MIN(\"id\"::text), MAX(\"id\"::text), NULL, NULL, "
            "NULL, COUNT(\"name\"), COUNT(DISTINCT \"name\"), MIN(\"name\"::text), MAX(\"name\"::text), NULL, NULL, NULL "
            "FROM \"a\"");
  // For name the non-null count is 10 against 9 and the minimum is a against A, while the distinct
  // count and the maximum agree. Empty braces stand for NULL cells.
  auto done = p.step({resp("prof_t1_1", {{"10", "10", "10", "1", "9", {}, {}, {}, "10", "4", "a", "z", {}, {}, {}}}),
                      resp("prof_t2_2", {{"11", "10", "10", "1", "9", {}, {}, {}, "9", "4", "A", "z", {}, {}, {}}})});
  const auto& r = std::get<dp::ProfileResult>(*done.outcome);
  EXPECT_EQ(r.row_count_table1, 10u);
  EXPECT_EQ(r.row_count_table2, 11u);
  ASSERT_EQ(r.columns.size(), 2u);
  EXPECT_EQ(r.columns[0].verdict, dp::ProfileVerdict::Match);  // row counts enter no verdict
  EXPECT_EQ(r.columns[1].verdict, dp::ProfileVerdict::Mismatch);
  // Only metrics that differ are listed, in the order of the cells.
  ASSERT_EQ(r.columns[1].diffs.size(), 2u);
  EXPECT_EQ(r.columns[1].diffs[0].metric, "non_null_count");
  EXPECT_EQ(r.columns[1].diffs[1].metric, "min");
  // One mismatching column is enough to decide the overall verdict, even though id matches.
  EXPECT_EQ(r.overall_verdict, dp::ProfileVerdict::Mismatch);
  EXPECT_EQ(p.step({}).message, "ProfileSession in invalid state");
}

TEST(ProfileStage, MetricComparisons) {
  std::vector<dp::MetricDiff> d;
  // The relative difference is 2 / 100 = 0.02, which is within 0.05. The entry is recorded even
  // when the tolerance accepts it, so the report still shows both values.
  EXPECT_EQ(dp::compare_count_metric("non_null_count", 100, 98, 0.05, d), dp::ProfileVerdict::WithinTolerance);
  EXPECT_EQ(d.back().value1, "100");
  EXPECT_DOUBLE_EQ(*d.back().relative_diff, 0.02);
  EXPECT_EQ(dp::compare_count_metric("x", 100, 98, 0, d), dp::ProfileVerdict::Mismatch);
  EXPECT_EQ(dp::compare_float_metric("avg", 10.0, 10.005, 0.001, d), dp::ProfileVerdict::WithinTolerance);
  // The difference is divided by the larger value: 0.005 / 10.005 is about 0.00049975, whereas
  // dividing by 10 would give 0.0005. The check is made with a margin because of floating point.
  EXPECT_NEAR(*d.back().relative_diff, 0.0004998, 1e-6);
  EXPECT_EQ(d.back().value2, "10.005");
  EXPECT_EQ(dp::compare_float_metric("avg", 10.0, 11.0, 0.001, d), dp::ProfileVerdict::Mismatch);
  // A value against NULL is a mismatch whatever the tolerance. There is no relative difference to
  // compute, and the absent side is recorded as an empty text.
  EXPECT_EQ(dp::compare_float_metric("avg", 3.5, std::nullopt, 0.001, d), dp::ProfileVerdict::Mismatch);
  EXPECT_EQ(d.back().value1, "3.5");
  EXPECT_EQ(d.back().value2, "");
  EXPECT_FALSE(d.back().relative_diff);
  // Two absent values match and must leave the list untouched; the size is taken here to prove
  // that neither call adds an entry.
  std::size_t before = d.size();
  EXPECT_EQ(dp::compare_float_metric("avg", std::nullopt, std::nullopt, 0, d), dp::ProfileVerdict::Match);
  EXPECT_EQ(dp::compare_text_metric("min", std::nullopt, std::nullopt, d), dp::ProfileVerdict::Match);
  EXPECT_EQ(d.size(), before);
  EXPECT_EQ(dp::compare_text_metric("min", std::string("a"), std::string("A"), d), dp::ProfileVerdict::Mismatch);
}

TEST(ProfileStage, MissingResponses) {
  dp::ProfileSession p(config({"id"}), dp::ProfileConfig{}, table("a"), table("b"), SqlDialect::Postgres,
                       SqlDialect::Postgres);
  // A step before start is an error but does not use the session up: start still works afterwards.
  // The failed step below does end it.
  EXPECT_EQ(p.step({}).message, "ProfileSession in invalid state");
  p.start();
  EXPECT_EQ(p.step({resp("prof_t1_1")}).message, "Missing profile responses");
  EXPECT_EQ(p.step({}).message, "ProfileSession in invalid state");
}

// ---- Cascade ----

dp::CascadeSession cascade(dp::CascadeConfig cc, SqlDialect d2 = SqlDialect::Postgres) {
  // Both sides are Postgres unless a test passes another second dialect; that choice decides which
  // kind of content comparison the cascade uses.
  return dp::CascadeSession(config({"id"}, {"v"}), std::move(cc), table("a"), table("b"), SqlDialect::Postgres, d2);
}

// Returns by value because the callers pass the action as a temporary; a reference into its
// outcome would dangle as soon as the statement ended.
dp::CascadeResult cascade_of(const dp::ParityAction& a) {
  EXPECT_EQ(a.type, Type::Done) << a.message;
  if (!a.outcome || !std::holds_alternative<dp::CascadeResult>(*a.outcome)) return {};
  return std::get<dp::CascadeResult>(*a.outcome);
}

TEST(CascadeStage, CountsOnly) {
  // A default config asks for neither the profile nor the content, so the counts are the whole
  // comparison and the outcome is ready after one step.
  auto c = cascade({});
  EXPECT_EQ(c.step({}).message, "CascadeSession in invalid state");
  auto a = c.start();
  ASSERT_EQ(ids(a), (V{"casc_cnt1_1", "casc_cnt2_2"}));
  const auto& r = cascade_of(c.step({resp("casc_cnt1_1", {{"+42"}}), resp("casc_cnt2_2", {{"42"}})}));
  EXPECT_EQ(r.stopped_at, dp::StoppedAt::Count);
  EXPECT_EQ(r.count_result.count_table1, 42u);
  EXPECT_TRUE(r.count_result.match);
  EXPECT_FALSE(r.profile_result || r.content_result);
  EXPECT_EQ(c.step({}).message, "CascadeSession in invalid state");
  // A count read through a double is still a count.
  auto d = cascade({});
  d.start();
  EXPECT_EQ(cascade_of(d.step({resp("casc_cnt1_1", {{"4.0"}}), resp("casc_cnt2_2", {{"4"}})})).count_result.count_table1,
            4u);
}

TEST(CascadeStage, StopsOnAMismatchWhenAsked) {
  dp::CascadeConfig cc;
  // All three flags are set, so the stop has to win over the two later stages: 100 against 98 ends
  // at the counts and no profile task is issued.
  cc.run_profile = cc.run_content = cc.stop_on_count_mismatch = true;
  auto c = cascade(cc);
  c.start();
  const auto& r = cascade_of(c.step({resp("casc_cnt1_1", {{"100"}}), resp("casc_cnt2_2", {{"98"}})}));
  EXPECT_EQ(r.stopped_at, dp::StoppedAt::Count);
  EXPECT_FALSE(r.count_result.match);
}

TEST(CascadeStage, ProfileThenContent) {
  dp::CascadeConfig cc;
  cc.run_profile = cc.run_content = true;
  auto c = cascade(cc, SqlDialect::Snowflake);
  c.start();
  auto a = c.step({resp("casc_cnt1_1", {{"100"}}), resp("casc_cnt2_2", {{"98"}})});
  // Without the stop flag the mismatch of 100 and 98 does not end the run. The profile has its own
  // numbering, so its ids start at 1 again although two tasks were issued before; the same holds
  // for the fingerprints below.
  ASSERT_EQ(ids(a), (V{"prof_t1_1", "prof_t2_2"}));
  a = c.step({resp("prof_t1_1", {{"1"}}), resp("prof_t2_2", {{"1"}})});
  // Different dialects: the content comparison is a HashDiff.
  ASSERT_EQ(ids(a), (V{"fp1_1", "fp2_2"}));
  // The hashes differ, but both fingerprint counts are 0, so the inner comparison finishes at
  // once. The stopping point names the last stage that ran, not a mismatch.
  const auto& r = cascade_of(c.step({resp("fp1_1", {{"0", "1"}}), resp("fp2_2", {{"0", "2"}})}));
  EXPECT_EQ(r.stopped_at, dp::StoppedAt::Content);
  EXPECT_TRUE(r.profile_result);
  EXPECT_TRUE(r.content_result);

  dp::CascadeConfig content_only;
  content_only.run_content = true;
  auto same = cascade(content_only);
  same.start();
  // With equal dialects the content comparison is a join, recognisable by its duplicate-key
  // probes.
  EXPECT_EQ(ids(same.step({resp("casc_cnt1_1", {{"100"}}), resp("casc_cnt2_2", {{"98"}})})),
            (V{"vk1_1", "vk2_2", "cnt1_3", "cnt2_4"}));
}

// ---- the session ----

dp::SessionSpec spec(SqlDialect d1, SqlDialect d2, dp::ParityAlgorithm algo = dp::ParityAlgorithm::Auto) {
  dp::SessionSpec s;
  s.table1 = table("a");
  s.table2 = table("b");
  s.dialect1 = d1;
  s.dialect2 = d2;
  // One key and one extra column, so a join row has 4 cells and a profile row has 15.
  s.config = config({"id"}, {"v"});
  s.config.algorithm = algo;
  return s;
}

TEST(Session, ChoosesTheStage) {
  using A = dp::ParityAlgorithm;
  struct Case {
    SqlDialect d1, d2;
    A algo;
    V first;
  };
  // The stage is recognised by the first tasks it issues. Auto takes the join when both dialects
  // are equal and the hash comparison otherwise; an explicit algorithm overrides that in both
  // directions, as the Sqlite pair with HashDiff and the Sqlite and Trino pair with JoinDiff show.
  for (const Case& c : {Case{SqlDialect::Snowflake, SqlDialect::Snowflake, A::Auto, {"vk1_1", "vk2_2", "cnt1_3", "cnt2_4"}},
                        Case{SqlDialect::Snowflake, SqlDialect::Postgres, A::Auto, {"fp1_1", "fp2_2"}},
                        Case{SqlDialect::Sqlite, SqlDialect::Sqlite, A::HashDiff, {"fp1_1", "fp2_2"}},
                        Case{SqlDialect::Sqlite, SqlDialect::Trino, A::JoinDiff, {"vk1_1", "vk2_2", "cnt1_3", "cnt2_4"}},
                        Case{SqlDialect::Sqlite, SqlDialect::Sqlite, A::Profile, {"prof_t1_1", "prof_t2_2"}},
                        Case{SqlDialect::Sqlite, SqlDialect::Sqlite, A::Cascade, {"casc_cnt1_1", "casc_cnt2_2"}}}) {
    auto s = dp::DataParitySession::create(spec(c.d1, c.d2, c.algo));
    ASSERT_TRUE(s);
    EXPECT_EQ(ids((*s)->start()), c.first);
  }
  auto recon = dp::DataParitySession::create(spec(SqlDialect::Sqlite, SqlDialect::Sqlite, A::Recon));
  ASSERT_TRUE(recon);
  EXPECT_EQ((*recon)->start().type, Type::Done);  // no rules
}

TEST(Session, FiltersAreGuardedInOrder) {
  auto s = spec(SqlDialect::Postgres, SqlDialect::Postgres);
  // The semicolon stands inside a quoted literal and is still rejected: the guard looks at the
  // text and does not parse SQL.
  s.config.where_clause_table2 = "a = ';'";
  auto r = dp::DataParitySession::create(s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "WHERE clause must not contain semicolons");
  // Three clauses are now unacceptable at once, and the reported error belongs to the shared one.
  // It is checked before the clauses of the single tables, so the message is predictable.
  s.config.where_clause = "x UNION y";
  s.config.where_clause_table1 = "(";
  EXPECT_EQ(dp::DataParitySession::create(s).error(), "WHERE clause must not contain UNION");
}

TEST(Session, UnreadableResponsesChangeNothing) {
  auto s = dp::DataParitySession::create(spec(SqlDialect::Postgres, SqlDialect::Postgres));
  ASSERT_TRUE(s);
  (*s)->start();
  auto bad = (*s)->step("[{\"id\": \"vk1_1\"}]");
  ASSERT_FALSE(bad);
  // Column 16 is the brace that closes the object, the point where the missing field becomes
  // certain.
  EXPECT_EQ(bad.error(), "missing field `rows` at line 1 column 16");
  auto good = (*s)->step(R"([{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []},
                            {"id": "cnt1_3", "rows": [["3"]]}, {"id": "cnt2_4", "rows": [["3"]]}])");
  ASSERT_TRUE(good);
  // The number 5 directly follows the first four tasks, so the unreadable text neither advanced
  // the stage nor used up an id.
  EXPECT_EQ(ids(*good), V{"jd_5"});
}

// Responses a stage cannot read are refused before it sees them: the step fails with the
// reason, the stage stays where it was, and the corrected answer is taken.
struct Refusal {
  const char* label;
  dp::ParityAlgorithm algorithm;
  // The first dialect is always Postgres in these cases; this one decides whether both sides share
  // a dialect.
  SqlDialect d2;
  bool fingerprint_first;
  std::vector<const char*> before;  // answers that lead to the step under test
  const char* bad;
  // Compared as the complete error text. Rows and cells are counted from 1 in it, and a missing
  // response is named by the full task id.
  const char* why;
  const char* good;
  V next;  // the task ids the good answer leads to; empty: Done
};

// Each entry pairs an unusable answer with a usable one for the same tasks. When several things
// are wrong, the first one is reported, as with the NULL count ahead of the row without cells. The
// value 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit count can
// hold. The ids must follow the numbering of the accepted steps: a refused answer takes no number,
// so kr1_3 still comes directly after fp2_2.
const Refusal kRefusals[] = {
    {"unreadable fingerprint count", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, true, {},
     R"([{"id": "fp1_1", "rows": [["abc", "7"]]}, {"id": "fp2_2", "rows": [["3", "7"]]}])",
     "response `fp1_1` row 1 cell 1: \"abc\" is not a row count",
     R"([{"id": "fp1_1", "rows": [["3", "7"]]}, {"id": "fp2_2", "rows": [["3", "8"]]}])",
     {"kr1_3", "kr2_4", "cnt1_5", "cnt2_6"}},
    {"empty count", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, true, {},
     R"([{"id": "fp1_1", "rows": [["", "7"]]}, {"id": "fp2_2", "rows": [["3", "7"]]}])",
     "response `fp1_1` row 1 cell 1: \"\" is not a row count",
     R"([{"id": "fp1_1", "rows": [["3", "7"]]}, {"id": "fp2_2", "rows": [["3", "7"]]}])", {}},
    {"NaN count", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, true, {},
     R"([{"id": "fp1_1", "rows": [["3", "7"]]}, {"id": "fp2_2", "rows": [["NaN", "7"]]}])",
     "response `fp2_2` row 1 cell 1: \"NaN\" is not a row count",
     R"([{"id": "fp1_1", "rows": [["1000.0", "7"]]}, {"id": "fp2_2", "rows": [["1000", "7"]]}])", {}},
    {"count beyond 64 bits", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, false, {},
     R"([{"id": "kr1_1", "rows": [["1", "9"]]}, {"id": "kr2_2", "rows": [["1", "9"]]},
         {"id": "cnt1_3", "rows": [["18446744073709551616"]]}, {"id": "cnt2_4", "rows": [["9"]]}])",
     "response `cnt1_3` row 1 cell 1: \"18446744073709551616\" is not a row count",
     R"([{"id": "kr1_1", "rows": [["1", "9"]]}, {"id": "kr2_2", "rows": [["1", "9"]]},
         {"id": "cnt1_3", "rows": [["9"]]}, {"id": "cnt2_4", "rows": [["9"]]}])",
     {"batch1_5", "batch2_6"}},
    {"NULL count and a row without cells", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, false, {},
     R"([{"id": "kr1_1", "rows": [["1", "9"]]}, {"id": "kr2_2", "rows": [["1", "9"]]},
         {"id": "cnt1_3", "rows": [[null]]}, {"id": "cnt2_4", "rows": [[]]}])",
     "response `cnt1_3` row 1 cell 1: null is not a row count",
     R"([{"id": "kr1_1", "rows": [["1", "9"]]}, {"id": "kr2_2", "rows": [["1", "9"]]},
         {"id": "cnt1_3", "rows": [["0"]]}, {"id": "cnt2_4", "rows": [["0"]]}])", {}},
    {"bucket number and bucket count", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, false,
     {R"([{"id": "kr1_1", "rows": [["1", "9"]]}, {"id": "kr2_2", "rows": [["1", "9"]]},
          {"id": "cnt1_3", "rows": [["9"]]}, {"id": "cnt2_4", "rows": [["9"]]}])"},
     R"([{"id": "batch1_5", "rows": [["0", "9", "1"]]}, {"id": "batch2_6", "rows": [["zero", "9", "2"]]}])",
     "response `batch2_6` row 1 cell 1: \"zero\" is not a bucket number",
     R"([{"id": "batch1_5", "rows": [["0.0", "9", "1"]]}, {"id": "batch2_6", "rows": [["0", "9", "1"]]}])", {}},
    {"missing checksum", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, false,
     {R"([{"id": "kr1_1", "rows": [["a", "z"]]}, {"id": "kr2_2", "rows": [["a", "z"]]},
          {"id": "cnt1_3", "rows": [["9"]]}, {"id": "cnt2_4", "rows": [["9"]]}])"},
     R"([{"id": "cs1_5", "rows": [["9", "1"]]}])", "no response for task `cs2_6`",
     R"([{"id": "cs1_5", "rows": [["9", "1"]]}, {"id": "cs2_6", "rows": [["9", "2"]]}])", {"dl1_7", "dl2_8"}},
    {"missing download", dp::ParityAlgorithm::HashDiff, SqlDialect::Sqlite, false,
     {R"([{"id": "kr1_1", "rows": [["a", "z"]]}, {"id": "kr2_2", "rows": [["a", "z"]]},
          {"id": "cnt1_3", "rows": [["1"]]}, {"id": "cnt2_4", "rows": [["1"]]}])",
      R"([{"id": "cs1_5", "rows": [["1", "1"]]}, {"id": "cs2_6", "rows": [["1", "2"]]}])"},
     R"([{"id": "dl2_8", "rows": [["b", "x"]]}])", "no response for task `dl1_7`",
     R"([{"id": "dl1_7", "rows": [["b", "x"]]}, {"id": "dl2_8", "rows": [["b", "y"]]}])", {}},
    {"missing duplicate-key probe", dp::ParityAlgorithm::JoinDiff, SqlDialect::Postgres, true, {},
     R"([{"id": "vk1_1", "rows": []}, {"id": "cnt1_3", "rows": [["1"]]}, {"id": "cnt2_4", "rows": [["1"]]}])",
     "no response for task `vk2_2`",
     R"([{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []}, {"id": "cnt1_3", "rows": [["1"]]},
         {"id": "cnt2_4", "rows": [["1"]]}])",
     {"jd_5"}},
    {"unreadable join count", dp::ParityAlgorithm::JoinDiff, SqlDialect::Postgres, true, {},
     R"([{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []}, {"id": "cnt1_3", "rows": [["1"]]},
         {"id": "cnt2_4", "rows": [["-1"]]}])",
     "response `cnt2_4` row 1 cell 1: \"-1\" is not a row count",
     R"([{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []}, {"id": "cnt1_3", "rows": [["1"]]},
         {"id": "cnt2_4", "rows": [["1"]]}])",
     {"jd_5"}},
    {"missing cascade count", dp::ParityAlgorithm::Cascade, SqlDialect::Postgres, true, {},
     "[]", "no response for task `casc_cnt1_1`",
     R"([{"id": "casc_cnt1_1", "rows": [["5"]]}, {"id": "casc_cnt2_2", "rows": [["5"]]}])", {}},
    {"cascade count without a row", dp::ParityAlgorithm::Cascade, SqlDialect::Postgres, true, {},
     R"([{"id": "casc_cnt1_1", "rows": [["5"]]}, {"id": "casc_cnt2_2", "rows": []}])",
     "response `casc_cnt2_2` has no row 1",
     R"([{"id": "casc_cnt1_1", "rows": [["5"]]}, {"id": "casc_cnt2_2", "rows": [["5"]]}])", {}},
    {"unreadable profile count", dp::ParityAlgorithm::Profile, SqlDialect::Postgres, true, {},
     R"([{"id": "prof_t1_1", "rows": [["3", "3", "x", "1", "3", null, null, null, "3", "2", "a", "b", null, null, null]]},
         {"id": "prof_t2_2", "rows": [["3", "3", "3", "1", "3", null, null, null, "3", "2", "a", "b", null, null, null]]}])",
     "response `prof_t1_1` row 1 cell 3: \"x\" is not a row count",
     R"([{"id": "prof_t1_1", "rows": [["3", "3", "3", "1", "3", null, null, null, "3", "2", "a", "b", null, null, null]]},
         {"id": "prof_t2_2", "rows": [["3", "3", "3", "1", "3", null, null, null, "3", "2", "a", "b", null, null, null]]}])",
     {}},
};

class RefusedResponses : public testing::TestWithParam<Refusal> {};

// The order is the point: the good answer goes to the same session right after the bad one. It can
// lead to the expected tasks only if the refusal left the stage waiting for the same responses.
TEST_P(RefusedResponses, LeaveTheStageAsItWas) {
  const Refusal& c = GetParam();
  auto sp = spec(SqlDialect::Postgres, c.d2, c.algorithm);
  sp.config.fingerprint_first = c.fingerprint_first;
  auto s = dp::DataParitySession::create(sp);
  ASSERT_TRUE(s);
  (*s)->start();
  // These answers must be accepted, otherwise the step under test would never be reached; what
  // they lead to is not checked here.
  for (const char* answer : c.before) ASSERT_TRUE((*s)->step(answer)) << c.label;
  auto bad = (*s)->step(c.bad);
  ASSERT_FALSE(bad) << c.label;
  EXPECT_EQ(bad.error(), c.why) << c.label;
  auto good = (*s)->step(c.good);
  ASSERT_TRUE(good) << c.label << ": " << good.error();
  if (c.next.empty()) {
    EXPECT_EQ(good->type, Type::Done) << c.label << ": " << good->message;
  } else {
    EXPECT_EQ(ids(*good), c.next) << c.label;
  }
}

// Produces one test per entry, named by its index, which is why the assertions print the label.
INSTANTIATE_TEST_SUITE_P(Stages, RefusedResponses, testing::ValuesIn(kRefusals));

TEST(Session, WholeNumberCountsReadAsTheirValue) {
  // "1000.0" (a count read through a double) is 1000, as a bucket number "3.0" is 3.
  auto sp = spec(SqlDialect::Postgres, SqlDialect::Sqlite, dp::ParityAlgorithm::HashDiff);
  auto s = dp::DataParitySession::create(sp);
  ASSERT_TRUE(s);
  (*s)->start();
  auto done = (*s)->step(R"([{"id": "fp1_1", "rows": [["1000.0", "7"]]}, {"id": "fp2_2", "rows": [["1000", "7"]]}])");
  ASSERT_TRUE(done);
  // Both texts have to be read as 1000 for the fingerprints to agree; the comparison then ends
  // here with every row unchanged.
  EXPECT_EQ(diff_of(*done).stats.rows_table1, 1000u);
  EXPECT_EQ(diff_of(*done).stats.unchanged, 1000u);
}

TEST(Session, RefusedReconAnswers) {
  auto sp = spec(SqlDialect::Postgres, SqlDialect::Postgres, dp::ParityAlgorithm::Recon);
  sp.recon_rules = std::vector<dp::ReconRule>{rule(dp::ReconRule::Type::RowCountMatch)};
  auto s = dp::DataParitySession::create(sp);
  ASSERT_TRUE(s);
  (*s)->start();
  // Two unanswered rules would pass as two NULLs.
  auto bad = (*s)->step("[]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "no response for task `recon_r0_t1_1`");
  // An explicit NULL is an answer, unlike a missing response, so the rule is evaluated: NULL on
  // both sides matches and the rule passes.
  auto good = (*s)->step(R"([{"id": "recon_r0_t1_1", "rows": [[null]]}, {"id": "recon_r0_t2_2", "rows": [[null]]}])");
  ASSERT_TRUE(good);
  EXPECT_TRUE(std::get<dp::ReconResult>(*good->outcome).all_passed);
}

}  // namespace

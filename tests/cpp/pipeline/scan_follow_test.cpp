// The statement's kind scan, kept up to date across the dialect node walks that change a statement
// instead of being made again: with the scan check on, every scan that followed a walk is compared
// with a fresh scan of what the walk gave, over the fixture statements and the benchmark queries
// transpiled on every main road. A followed scan may report more than the fresh one (what the walk
// dropped), never less.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "fixture_samples.hpp"
#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using T = DialectType;

// Turns the check on for one test and gives the counts it made.
class ScanCheck {
 public:
  ScanCheck() : before_(scan_check_counts()) { set_scan_check(true); }
  ~ScanCheck() { set_scan_check(false); }
  ScanCheck(const ScanCheck&) = delete;
  ScanCheck& operator=(const ScanCheck&) = delete;
  ScanCheckCounts made() const {
    const ScanCheckCounts now = scan_check_counts();
    return {now.checks - before_.checks, now.faults - before_.faults};
  }

 private:
  ScanCheckCounts before_;
};

TEST(ScanFollowing, AFollowedScanFindsAllAFreshScanFindsOnEveryRoad) {
  const auto all = fixture_samples::samples();
  ASSERT_GT(all.size(), 100u);
  static constexpr T kTargets[] = {T::PostgreSQL, T::MySQL,     T::SQLite,   T::DuckDB, T::TSQL,
                                   T::Snowflake,  T::BigQuery, T::Spark};
  std::set<std::pair<T, T>> roads_checked;
  ScanCheck check;
  for (const fixture_samples::Sample& s : all) {
    std::set<T> targets(std::begin(kTargets), std::end(kTargets));
    targets.insert(s.source);
    targets.insert(s.target);
    for (T target : targets) {
      const ScanCheckCounts before = check.made();
      (void)lib::transpile(s.sql, s.source, target);
      const ScanCheckCounts after = check.made();
      EXPECT_EQ(after.faults, before.faults) << s.where << " to " << dialect_name(target) << ": " << s.sql;
      if (after.checks > before.checks) roads_checked.insert({s.source, target});
    }
  }
  // The check ran, and on roads where a transform with a keep test has steps after it that ask
  // the scan, so that its walk is followed: as the target's transform, or as the source's.
  EXPECT_GT(check.made().checks, 1000u);
  for (T target : {T::SQLite, T::TSQL, T::MySQL, T::PostgreSQL})
    EXPECT_TRUE(roads_checked.count({T::Generic, target})) << dialect_name(target);
  for (T source : {T::DuckDB, T::Snowflake, T::BigQuery, T::Spark})
    EXPECT_TRUE(roads_checked.count({source, T::SQLite})) << dialect_name(source);
}

// A rule that rebuilds a node above its rewritten children hands the walk each answer whole: in a
// long chain the follow gives up past a fresh scan's cost (the next question rescans) instead of
// judging the chain once per link; a short one is still followed.
TEST(ScanFollowing, ALongRebuiltChainIsRescannedNotFollowed) {
  const auto chain = [](int links) {
    std::string sql = "SELECT 1";
    for (int i = 0; i < links; ++i) sql += " // 1";
    return sql;
  };
  ScanCheck check;
  for (int links : {3, 2000}) {
    const ScanCheckCounts before = check.made();
    auto out = lib::transpile(chain(links), T::DuckDB, T::PostgreSQL);
    ASSERT_TRUE(out.has_value()) << out.error().to_string();
    EXPECT_TRUE(out->front().starts_with("SELECT DIV(DIV(")) << links;
    const ScanCheckCounts after = check.made();
    EXPECT_EQ(after.faults, before.faults) << links;
    if (links == 3)
      EXPECT_GT(after.checks, before.checks);
    else
      EXPECT_EQ(after.checks, before.checks);
  }
}

}  // namespace
}  // namespace vernatic

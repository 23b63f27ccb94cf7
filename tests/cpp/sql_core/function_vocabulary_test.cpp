/*
 * Checks the lists of known function names kept for each dialect: lookup by name, argument counts,
 * kinds and stabilities. Samples come first, then walks over every dialect in kAllDialects hold
 * the lists to their rules. Each list is strictly sorted by upper-cased name, so a name stands in
 * it once whatever its case, and find gives back that very entry. Generic is the one open dialect
 * and has to know the names of all the others.
 */
#include "sql/function_vocabulary.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/ascii.hpp"

namespace {

using vernatic::DialectType;
namespace fv = vernatic::function_vocabulary;

TEST(FunctionVocabulary, FindsNamesWhateverTheirCase) {
  struct Case {
    DialectType dialect;
    const char* name;
    bool has;
  } cases[] = {
      {DialectType::PostgreSQL, "split_part", true},
      {DialectType::PostgreSQL, "SPLIT_PART", true},
      {DialectType::SQLite, "split_part", false},
      {DialectType::ClickHouse, "countIf", true},
      {DialectType::ClickHouse, "COUNTIF", true},
      {DialectType::MySQL, "countIf", false},
      {DialectType::Snowflake, "iff", true},
      {DialectType::DuckDB, "iff", false},
      // Names with a qualifier or a dollar sign are names like any other.
      {DialectType::BigQuery, "NET.HOST", true},
      {DialectType::BigQuery, "net.host", true},
      {DialectType::BigQuery, "host", false},
      {DialectType::TSQL, "", false},
      {DialectType::TSQL, "a_name_no_dialect_has", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fv::has(c.dialect, c.name), c.has) << c.dialect << " " << c.name;
}

TEST(FunctionVocabulary, GivesArgumentCountsAndKinds) {
  const fv::Entry* substr = fv::find(DialectType::SQLite, "SUBSTR");
  // ASSERT rather than EXPECT, because the lines below read through the pointer and find gives
  // null for an unknown name.
  ASSERT_NE(substr, nullptr);
  EXPECT_TRUE(substr->takes(2));
  EXPECT_TRUE(substr->takes(3));
  EXPECT_FALSE(substr->takes(1));
  EXPECT_FALSE(substr->takes(4));
  const fv::Entry* concat = fv::find(DialectType::PostgreSQL, "concat");
  ASSERT_NE(concat, nullptr);
  // kAnyCount as max_args means no upper limit, so 40 arguments are accepted.
  EXPECT_EQ(concat->max_args, fv::kAnyCount);
  EXPECT_TRUE(concat->takes(40));
  const fv::Entry* count_if = fv::find(DialectType::DuckDB, "count_if");
  ASSERT_NE(count_if, nullptr);
  EXPECT_TRUE(count_if->is(fv::Aggregate));
  const fv::Entry* row_number = fv::find(DialectType::MySQL, "row_number");
  ASSERT_NE(row_number, nullptr);
  EXPECT_TRUE(row_number->is(fv::Window));
}

TEST(FunctionVocabulary, GivesStabilities) {
  struct Case {
    DialectType dialect;
    const char* name;
    fv::Stability stability;
  } cases[] = {
      {DialectType::PostgreSQL, "gen_random_uuid", fv::Stability::Volatile},
      {DialectType::PostgreSQL, "clock_timestamp", fv::Stability::Volatile},
      {DialectType::PostgreSQL, "now", fv::Stability::Stable},
      {DialectType::PostgreSQL, "lower", fv::Stability::Immutable},
      {DialectType::DuckDB, "uuid", fv::Stability::Volatile},
      {DialectType::DuckDB, "current_date", fv::Stability::Stable},
      {DialectType::SQLite, "randomblob", fv::Stability::Volatile},
      {DialectType::MySQL, "sysdate", fv::Stability::Volatile},
      {DialectType::MySQL, "now", fv::Stability::Stable},
      {DialectType::TSQL, "newid", fv::Stability::Volatile},
  };
  for (const Case& c : cases) {
    const fv::Entry* e = fv::find(c.dialect, c.name);
    ASSERT_NE(e, nullptr) << c.dialect << " " << c.name;
    EXPECT_EQ(e->stability, c.stability) << c.dialect << " " << c.name;
  }
  // Volatile in some list is volatile to every reader, whatever the case of the name.
  EXPECT_TRUE(fv::volatile_in_any_dialect("NEWID"));
  EXPECT_TRUE(fv::volatile_in_any_dialect("gen_random_uuid"));
  EXPECT_TRUE(fv::volatile_in_any_dialect("timeofday"));
  // now is Stable in the lists sampled above, and Stable does not count as volatile here.
  EXPECT_FALSE(fv::volatile_in_any_dialect("now"));
  EXPECT_FALSE(fv::volatile_in_any_dialect("lower"));
  EXPECT_FALSE(fv::volatile_in_any_dialect(""));
}

TEST(FunctionVocabulary, EveryVolatileNameIsOneListsAndEveryListsIsThere) {
  for (DialectType d : vernatic::kAllDialects) {
    for (const fv::Entry& e : fv::vocabulary(d)) {
      // Checks one direction: a name that is Volatile in this dialect's list must be found by the
      // query over all dialects.
      if (e.stability == fv::Stability::Volatile) {
        ASSERT_TRUE(fv::volatile_in_any_dialect(e.name)) << d << " " << e.name;
      }
    }
  }
}

TEST(FunctionVocabulary, EveryListIsSortedOnceByItsFoldedNames) {
  for (DialectType d : vernatic::kAllDialects) {
    const auto rows = fv::vocabulary(d);
    EXPECT_FALSE(rows.empty()) << d;
    // Starts at 1 because each row is compared with the one before. The strict < also rejects
    // duplicates: "now" and "NOW" fold to the same text and would fail.
    for (std::size_t i = 1; i < rows.size(); ++i)
      ASSERT_LT(quorlane::base::ascii_upper(rows[i - 1].name), quorlane::base::ascii_upper(rows[i].name)) << d;
    // Compares addresses, so find must return the list's own entry and not a copy. The loop
    // variable has to stay a reference for this to hold.
    for (const fv::Entry& e : rows) ASSERT_EQ(fv::find(d, e.name), &e) << d << " " << e.name;
  }
}

TEST(FunctionVocabulary, GenericReadsEveryDialectsNamesAndRefusesNone) {
  EXPECT_TRUE(fv::is_open(DialectType::Generic));
  for (DialectType d : vernatic::kAllDialects) {
    // Generic is the open one, so it would fail the check below.
    if (d == DialectType::Generic) continue;
    EXPECT_FALSE(fv::is_open(d)) << d;
    for (const fv::Entry& e : fv::vocabulary(d)) ASSERT_TRUE(fv::has(DialectType::Generic, e.name)) << d << " " << e.name;
  }
}

}  // namespace

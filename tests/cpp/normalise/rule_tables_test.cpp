// The rows the normaliser's kind tables are built from: a leading row that names no kind would
// never be tried, and a kind set must hold exactly the kinds it was made of, at both ends of the
// kind range.
#include <gtest/gtest.h>

#include <cstddef>

#include "../transforms/transform_cases.hpp"
#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {
namespace {

using T = DialectType;

TEST(RuleTables, EveryLeadingRowNamesAKind) {
  for (std::size_t i = 0; i < kLeadingRules.size(); ++i) {
    bool any = false;
    for (std::size_t k = 1; k <= kKindCount && !any; ++k) any = kLeadingRules[i].kinds.has(static_cast<Kind>(k));
    EXPECT_TRUE(any) << "leading row " << i;
  }
}

TEST(RuleTables, KindSetHoldsItsKindsOnly) {
  const Kind last = static_cast<Kind>(kKindCount);
  constexpr KindSet kSet{Kind::Literal, Kind::Union, Kind::Except};
  const KindSet ends{Kind::Literal, last};
  EXPECT_TRUE(kSet.has(Kind::Literal));
  EXPECT_TRUE(kSet.has(Kind::Union));
  EXPECT_TRUE(kSet.has(Kind::Except));
  EXPECT_FALSE(kSet.has(Kind::Intersect));
  EXPECT_FALSE(kSet.has(last));
  EXPECT_TRUE(ends.has(last));
  EXPECT_FALSE(ends.has(static_cast<Kind>(kKindCount - 1)));
  EXPECT_FALSE(KindSet{}.has(Kind::Literal));
}

// Rules sharing a kind keep their list order: the Snowflake form of ARRAY_CONCAT_AGG comes before
// the plain call; both kinds of a row fire (IS TRUE and IS FALSE).
TEST(RuleTables, SharedKindsKeepTheirOrder) {
  static constexpr transform_test::Case kCases[] = {
      {T::BigQuery, T::Snowflake, "SELECT ARRAY_CONCAT_AGG(x) FROM t", "SELECT ARRAY_FLATTEN(ARRAY_AGG(x)) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT ARRAY_CONCAT_AGG(x) FROM t", "SELECT ARRAY_CONCAT_AGG(x) FROM t"},
      {T::PostgreSQL, T::Snowflake, "SELECT TRUE IS TRUE, TRUE IS FALSE", "SELECT TRUE, FALSE"},
  };
  transform_test::expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic::normalise

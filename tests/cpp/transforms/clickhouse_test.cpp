// The ClickHouse transform through the whole transpile pipeline, and its aggregate renames.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/transforms/clickhouse.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// ClickHouse function names are mostly case-sensitive, so JSONEXTRACTSTRING must come out exactly
// as JSONExtractString. A lone array inside IN is unpacked into a plain list, but two arrays are
// left as two values. OR(a) has nothing to join and remains a call. toStartOfDay becomes dateTrunc
// only without a zone argument.
TEST(ClickhouseNodes, PrecedenceAndNames) {
  // In VALUES, each item gets its own parentheses, and (2), which already has them, is not wrapped
  // twice.
  static constexpr Case kCases[] = {
      // NOT binds tighter than a predicate in ClickHouse: the predicate keeps its parentheses.
      {T::ClickHouse, T::ClickHouse,
       "SELECT x NOT IN (1, 2), x IN ([1, 2, 3]), x IN ([1, 2], [3]), a + b IS NULL, x IS NOT NULL, NOT a LIKE b FROM t",
       "SELECT NOT (x IN (1, 2)), x IN (1, 2, 3), x IN ([1, 2], [3]), (a + b) IS NULL, NOT (x IS NULL), NOT (a LIKE b) "
       "FROM t"},
      {T::ClickHouse, T::ClickHouse, "SELECT OR(a AND b, c), OR(x AND y, b, c), and(a, b, c), OR(a), NOTLIKE(a, b) FROM t",
       "SELECT (a AND b) OR c, x AND y OR b OR c, a AND b AND c, OR(a), NOT (a LIKE b) FROM t"},
      {T::ClickHouse, T::ClickHouse,
       "SELECT IF(c, a), RAND(42), {'k1': 1, 'k2': 2}, toStartOfDay(ts), toStartOfDay(ts, 'UTC'), ISNAN(x), "
       "LEVENSHTEIN(a, b), JSONEXTRACTSTRING(j, 'k') FROM t",
       "SELECT CASE WHEN c THEN a END, randCanonical(), map('k1', 1, 'k2', 2), dateTrunc('DAY', ts), "
       "toStartOfDay(ts, 'UTC'), isNaN(x), editDistance(a, b), JSONExtractString(j, 'k') FROM t"},
      {T::ClickHouse, T::ClickHouse, "INSERT INTO t VALUES (1, 'a'), ((2), 'b')",
       "INSERT INTO t VALUES ((1), ('a')), ((2), ('b'))"},
      {T::Snowflake, T::ClickHouse, "SELECT COUNT_IF(x > 1), TRY_CAST(a AS INT), IFF(a, 1, 2), TYPEOF(x) FROM t",
       "SELECT countIf(x > 1), CAST(a AS Nullable(Int32)), CASE WHEN a THEN 1 ELSE 2 END, toTypeName(x) FROM t"},
      {T::DuckDB, T::ClickHouse, "SELECT starts_with(s, 'a') FROM t", "SELECT startsWith(s, 'a') FROM t"},
  };
  expect_cases(kCases);
}

// The parser builds dedicated nodes for most aggregates, so the generic form is built here.
TEST(ClickhouseAggregates, Renames) {
  // Builds a bare aggregate node whose arguments are columns in the given order, so a row can try
  // argument counts and letter cases freely.
  auto agg = [](std::string_view name, std::vector<std::string_view> cols, bool distinct = false) {
    AggregateFunction a;
    a.name = std::string(name);
    for (std::string_view c : cols) a.args.push_back(Expression::column(c));
    a.distinct = distinct;
    return a;
  };
  auto sql = [](Expression e) { return generate_or_empty(e, DialectType::ClickHouse); };
  struct Row {
    AggregateFunction in;
    std::string_view out;
  };
  // The rows own strings and vectors and are moved from below, so they cannot be a constexpr table
  // like the others.
  std::vector<Row> rows;
  rows.push_back({agg("string_agg", {"x", "sep"}), "arrayStringConcat(groupArray(x), sep)"});
  rows.push_back({agg("LISTAGG", {"x"}), "arrayStringConcat(groupArray(x))"});
  rows.push_back({agg("Group_Concat", {"a", "b", "c"}), "arrayStringConcat(groupArray(a), c)"});
  // DISTINCT survives this rename and is written inside the new call.
  rows.push_back({agg("STDDEV", {"x"}, true), "stddevSamp(DISTINCT x)"});
  rows.push_back({agg("SUM_IF", {"x", "c"}, true), "sumIf(x, c)"});
  rows.push_back({agg("MEDIAN", {"x"}), "median(x)"});
  rows.push_back({agg("APPROX_COUNT_DISTINCT", {"x"}), "uniq(x)"});
  rows.push_back({agg("ANY_VALUE", {"x"}), "any(x)"});
  // Without an argument the guard fails, and the name stays as given.
  rows.push_back({agg("COUNT_IF", {}), "COUNT_IF()"});
  for (Row& r : rows) {
    // The name is copied first because the next line moves the whole aggregate away, and the
    // failure message still needs it.
    const std::string name = r.in.name;
    EXPECT_EQ(sql(clickhouse::transform_aggregate(std::move(r.in))), r.out) << name;
  }
}

}  // namespace
}  // namespace vernatic

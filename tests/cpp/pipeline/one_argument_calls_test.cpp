// One-argument calls of every family hand their argument to the rewrite walk: a call nested in
// them is translated like one written on its own, and deep nesting gives an error, not a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using T = DialectType;

// The first projection of a parsed SELECT, so that a case proves it is about the kind it names.
Kind outer_kind(std::string_view sql, T dialect) {
  auto stmt = lib::parse_one(sql, dialect);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().to_string();
  // The EXPECT above does not stop the function, and gtest's fatal assertions cannot be used in
  // one that returns a value, so this line keeps a failed parse from being dereferenced. Null then
  // makes the caller's comparison of kinds fail.
  if (!stmt || !stmt->is(Kind::Select)) return Kind::Null;
  const auto& exprs = stmt->get<Kind::Select>().expressions;
  return exprs.empty() ? Kind::Null : exprs.front().kind();
}

TEST(OneArgumentCalls, NestedCallIsTranslated) {
  struct Case {
    Kind kind;
    T source, target;
    const char* sql;
    const char* want;
  };
  // Each argument holds a call that the target spells differently, such as IFF turning into CASE,
  // so an argument the walk did not enter would show in the text. JSON_ARRAY_LENGTH prints its
  // argument twice, and the nested NVL has to be translated in both copies.
  const Case cases[] = {
      // strings
      {Kind::Initcap, T::Snowflake, T::PostgreSQL, "SELECT INITCAP(IFF(c, a, b))", "SELECT INITCAP(CASE WHEN c THEN a ELSE b END)"},
      // numerics
      {Kind::Sin, T::Snowflake, T::PostgreSQL, "SELECT SIN(IFF(c, 1, 2))", "SELECT SIN(CASE WHEN c THEN 1 ELSE 2 END)"},
      {Kind::Radians, T::Snowflake, T::PostgreSQL, "SELECT RADIANS(NVL(a, 0))", "SELECT RADIANS(COALESCE(a, 0))"},
      {Kind::Cos, T::Snowflake, T::DuckDB, "SELECT COS(NVL(a, 0))", "SELECT COS(COALESCE(a, 0))"},
      {Kind::Degrees, T::Snowflake, T::PostgreSQL, "SELECT DEGREES(IFF(c, 1, 2))", "SELECT DEGREES(CASE WHEN c THEN 1 ELSE 2 END)"},
      {Kind::Atan, T::Snowflake, T::PostgreSQL, "SELECT ATAN(IFF(c, 1, 2))", "SELECT ATAN(CASE WHEN c THEN 1 ELSE 2 END)"},
      // date parts
      {Kind::Year, T::Snowflake, T::PostgreSQL, "SELECT YEAR(DATEADD(day, 1, d))",
       "SELECT CAST(EXTRACT(YEAR FROM d + INTERVAL '1 DAY') AS INT)"},
      {Kind::Month, T::Snowflake, T::DuckDB, "SELECT MONTH(DATEADD(month, 1, d))", "SELECT MONTH(d + INTERVAL 1 MONTH)"},
      {Kind::Day, T::Snowflake, T::MySQL, "SELECT DAY(DATEADD(day, 1, d))", "SELECT DAY(DATE_ADD(d, INTERVAL 1 DAY))"},
      {Kind::Quarter, T::Snowflake, T::DuckDB, "SELECT QUARTER(DATEADD(day, 1, d))", "SELECT QUARTER(d + INTERVAL 1 DAY)"},
      {Kind::DayOfYear, T::Snowflake, T::PostgreSQL, "SELECT DAYOFYEAR(DATEADD(day, 1, d))",
       "SELECT CAST(EXTRACT(DOY FROM d + INTERVAL '1 DAY') AS INT)"},
      {Kind::Hour, T::Snowflake, T::DuckDB, "SELECT HOUR(DATEADD(hour, 1, d))", "SELECT HOUR(d + INTERVAL 1 HOUR)"},
      {Kind::Minute, T::Snowflake, T::DuckDB, "SELECT MINUTE(DATEADD(hour, 1, d))", "SELECT MINUTE(d + INTERVAL 1 HOUR)"},
      {Kind::Epoch, T::Snowflake, T::DuckDB, "SELECT EPOCH(DATEADD(day, 1, d))", "SELECT EPOCH(d + INTERVAL 1 DAY)"},
      // arrays
      {Kind::ArraySize, T::Snowflake, T::PostgreSQL, "SELECT ARRAY_SIZE(SPLIT(a, ','))",
       "SELECT CARDINALITY(CASE WHEN a = '' THEN ARRAY[''] ELSE STRING_TO_ARRAY(a, ',') END)"},
      {Kind::Cardinality, T::DuckDB, T::PostgreSQL, "SELECT CARDINALITY(STRING_SPLIT(a, ','))",
       "SELECT CARDINALITY(CASE WHEN a = '' THEN ARRAY[''] ELSE STRING_TO_ARRAY(a, ',') END)"},
      {Kind::ArrayReverse, T::DuckDB, T::Snowflake, "SELECT ARRAY_REVERSE(STRING_SPLIT(a, ','))",
       "SELECT ARRAY_REVERSE(SPLIT(a, ','))"},
      // maps
      {Kind::MapKeys, T::Snowflake, T::DuckDB, "SELECT MAP_KEYS(OBJECT_CONSTRUCT('a', IFF(c, 1, 2)))",
       "SELECT MAP_KEYS({'a': CASE WHEN c THEN 1 ELSE 2 END})"},
      {Kind::MapValues, T::Spark, T::DuckDB, "SELECT MAP_VALUES(MAP(1, NVL(a, 2)))", "SELECT MAP_VALUES(MAP([1], [COALESCE(a, 2)]))"},
      // JSON and types
      {Kind::JsonArrayLength, T::Snowflake, T::DuckDB, "SELECT JSON_ARRAY_LENGTH(PARSE_JSON(NVL(a, '[]')))",
       "SELECT CASE WHEN JSON_TYPE(JSON(COALESCE(a, '[]'))) = 'ARRAY' THEN JSON_ARRAY_LENGTH(JSON(COALESCE(a, '[]'))) END"},
      {Kind::JsonType, T::Snowflake, T::DuckDB, "SELECT JSON_TYPE(PARSE_JSON(a))", "SELECT JSON_TYPE(JSON(a))"},
      {Kind::Typeof, T::Spark, T::DuckDB, "SELECT TYPEOF(NVL(a, 1))", "SELECT TYPEOF(COALESCE(a, 1))"},
  };
  for (const Case& c : cases) {
    // Without this check a case could go on passing after the parser began to read the call as
    // some other node, since the text alone does not tell the kinds apart. Comparing names rather
    // than enum values makes a failure readable.
    EXPECT_EQ(kind_name(outer_kind(c.sql, c.source)), kind_name(c.kind)) << c.sql;
    auto out = lib::transpile(c.sql, c.source, c.target);
    ASSERT_TRUE(out) << c.sql << ": " << out.error().to_string();
    // An assertion, since front() below needs an element.
    ASSERT_EQ(out->size(), 1u) << c.sql;
    EXPECT_EQ(out->front(), c.want) << c.sql;
  }
}

// Both an error and a result are accepted. What the test really asks is that the process survives,
// as a stack overflow would end the whole test binary.
TEST(OneArgumentCalls, HundredThousandLevelsGiveAnErrorOrTheirText) {
  constexpr int kDepth = 100000;
  // As SQL text: the parser's nesting limit answers first.
  std::string sql = "SELECT ";
  for (int i = 0; i < kDepth; ++i) sql += "YEAR(";
  sql += "d";
  // As many closing parentheses as calls, so the text is balanced and its depth is the only reason
  // to refuse it.
  sql += std::string(kDepth, ')');
  auto text = lib::transpile(sql, T::Snowflake, T::DuckDB);
  if (!text) {
    EXPECT_FALSE(text.error().to_string().empty());
  }

  // As a tree, past the parser: the normaliser's walk enters every level.
  Expression e = gentest::col("d");
  // Builds the tree from the inside out: each turn moves everything made so far into a new node
  // and takes that node as the tree. Nothing is copied, and the building itself needs no recursion
  // however deep the tree gets.
  for (int i = 0; i < kDepth; ++i) {
    UnaryFunc f;
    f.this_ = std::move(e);
    e = Expression::make<Kind::Quarter>(std::move(f));
  }
  // Called as a single pass, so no parser limit stands in front of the walk. The arguments are the
  // source dialect, then the target.
  auto out = run_pass(PassId::CrossDialectNormalise, std::move(e), PassArgs{T::Snowflake, T::PostgreSQL});
  if (!out) {
    EXPECT_FALSE(out.error().to_string().empty());
  }
}

}  // namespace
}  // namespace vernatic

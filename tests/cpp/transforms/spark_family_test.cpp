// The Spark, Databricks, Hive and Athena transforms through the whole transpile pipeline.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/pipeline/kit/null_placement.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// STRPOS takes the text first and LOCATE the search string first, so those arguments swap;
// CHARINDEX already has LOCATE's order and loses only its fourth argument. Spark's REGEXP_EXTRACT
// takes group 1 by default, so group 2 is written and group 1 is not. TO_DATE drops yyyy-MM-dd but
// keeps YYYY-MM-DD, as Spark's pattern letters are case-sensitive.
TEST(SparkFunctions, NamesArgumentOrdersAndGuards) {
  static constexpr Case kCases[] = {
      {T::Spark, T::Spark,
       "SELECT NVL(x, 0), STRPOS('abc', 'b'), CHARINDEX('b', 'abc', 2, 9), REGEXP_SUBSTR(s, p, 1, 1, 'e', 1), "
       "REGEXP_SUBSTR(s, p, 1, 1, 'e', 2), REGEXP_REPLACE(a, b, c, d, e), UNIX_TIMESTAMP(), TO_DATE(s, 'yyyy-MM-dd'), "
       "TO_DATE(s, 'YYYY-MM-DD') FROM t",
       "SELECT COALESCE(x, 0), LOCATE('b', 'abc'), LOCATE('b', 'abc', 2), REGEXP_EXTRACT(s, p), REGEXP_EXTRACT(s, p, 2), "
       "REGEXP_REPLACE(a, b, c, d), UNIX_TIMESTAMP(CURRENT_TIMESTAMP()), TO_DATE(s), TO_DATE(s, 'YYYY-MM-DD') FROM t"},
      {T::Snowflake, T::Spark,
       "SELECT OBJECT_CONSTRUCT('k', 1, c, 2, 3, 4), GET_PATH(v, 'a.b'), GET_PATH(v, '[0].a'), "
       "ARRAY_CONSTRUCT_COMPACT(1, NULL), UUID_STRING(x) FROM t",
       "SELECT STRUCT(1 AS k, 2), GET_JSON_OBJECT(v, '$.a.b'), GET_JSON_OBJECT(v, '$[0].a'), ARRAY_COMPACT(ARRAY(1, NULL)), "
       "UUID() FROM t"},
  };
  expect_cases(kCases);
}

TEST(SparkNodes, OperatorsCastsAndTypes) {
  // The chain a || b || c groups from the left, which puts one CONCAT inside the other.
  // VARCHAR(10) becomes STRING like the rest and so loses its length.
  static constexpr Case kCases[] = {
      {T::BigQuery, T::Spark, "SELECT SAFE_CAST(x AS STRING), a || b || c FROM t",
       "SELECT TRY_CAST(x AS STRING), CONCAT(CONCAT(a, b), c) FROM t"},
      {T::PostgreSQL, T::Spark, "SELECT CAST(x AS VARCHAR), CAST(x AS VARCHAR(10)), CAST(x AS CHAR), CAST(x AS TEXT) FROM t",
       "SELECT CAST(x AS STRING), CAST(x AS STRING), CAST(x AS STRING), CAST(x AS STRING) FROM t"},
  };
  expect_cases(kCases);
}

TEST(SparkNodes, DatePartNames) {
  struct Row {
    const char* text;
    const char* field;  // debug name of the field, or null for none
  };
  // The Custom prefix tells a name carried along as text from a field with its own type, and
  // "other" makes an unlisted field fail visibly. The return type is spelled out because the
  // branches return both literals and strings.
  auto name_of = [](const std::optional<DateTimeField>& f) -> std::string {
    if (!f) return "none";
    if (f->is<DateTimeField::DayOfWeek>()) return "DayOfWeek";
    if (f->is<DateTimeField::TimezoneHour>()) return "TimezoneHour";
    if (f->is<DateTimeField::Day>()) return "Day";
    if (f->is<DateTimeField::Week>()) return "Week";
    if (const auto* c = f->get_if<DateTimeField::Custom>()) return "Custom:" + c->_0;
    return "other";
  };
  static constexpr Row kRows[] = {
      {"dow", "DayOfWeek"}, {"DoW", "DayOfWeek"},      {"dayofweek_iso", "DayOfWeek"}, {"timezone", "TimezoneHour"},
      {"dayofmonth", "Day"}, {"weekofyear", "Week"},   {"m", "Custom:M"},              {"nanosecond", "Custom:NANOSECOND"},
      // A part string that is no word names no field: the call keeps it.
      {"", "none"},          {"a b", "none"},
  };
  for (const Row& r : kRows) EXPECT_EQ(name_of(spark::parse_date_time_field(Expression::string_literal(r.text))), r.field) << r.text;
  // A bare identifier may name a part just as a string does, but a number or a qualified column
  // such as t.part may not.
  EXPECT_EQ(name_of(spark::parse_date_time_field(Expression::identifier("dow"))), "DayOfWeek");
  EXPECT_EQ(name_of(spark::parse_date_time_field(Expression::integer_literal(1))), "none");
  EXPECT_EQ(name_of(spark::parse_date_time_field(Expression::qualified_column("t", "part"))), "none");
}

// Text sits at the top level and Char one struct deeper, so the test passes only if the mapping
// descends into nested structs. The inner struct gets its field before it is moved into the outer
// one.
TEST(SparkNodes, StructTypesMapTheirFields) {
  DataType::Struct inner;
  inner.fields.push_back(StructField{"c", DataType(DataType::Char{}), {}, std::nullopt});
  DataType::Struct outer;
  outer.nested = true;
  outer.fields.push_back(StructField{"a", DataType(DataType::Text{}), {}, std::nullopt});
  outer.fields.push_back(StructField{"b", DataType(std::move(inner)), {}, std::nullopt});
  DataType out = spark::transform_data_type(DataType(std::move(outer)));
  const auto& s = *out.get_if<DataType::Struct>();
  EXPECT_TRUE(s.nested);
  EXPECT_EQ(s.fields[0].data_type.get_if<DataType::Custom>()->name, "STRING");
  EXPECT_EQ(s.fields[1].data_type.get_if<DataType::Struct>()->fields[0].data_type.get_if<DataType::Custom>()->name,
            "STRING");
}

// The two-argument DATEDIFF(e, s) takes the end first and the form with a unit takes the start
// first, so the dates swap only where DAY is added. RANDOM(42) inside UNIFORM is reduced to its
// seed, 42.
TEST(DatabricksTransform, NodesAndCalls) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Databricks, "SELECT NVL(a, b), a || b FROM t", "SELECT COALESCE(a, b), CONCAT(a, b) FROM t"},
      {T::Databricks, T::Databricks,
       "SELECT DATE_ADD(d, 5), DATE_ADD(d, n), DATEDIFF(e, s), DATEDIFF(month, s, e), DATE_DIFF(week, s, e), "
       "FROM_UTC_TIMESTAMP(ts, 'UTC'), UNIFORM(1, 10, RANDOM(42)) FROM t",
       "SELECT DATEADD(DAY, 5, d), DATEADD(DAY, n, d), DATEDIFF(DAY, s, e), DATEDIFF(MONTH, s, e), DATEDIFF(WEEK, s, e), "
       "FROM_UTC_TIMESTAMP(CAST(ts AS TIMESTAMP), 'UTC'), UNIFORM(1, 10, 42) FROM t"},
      {T::Databricks, T::Databricks, "SELECT GET_JSON_OBJECT(j, '$.a') FROM t", "SELECT j:a FROM t"},
      {T::Snowflake, T::Databricks, "SELECT APPROX_DISTINCT(x) FROM t", "SELECT APPROX_COUNT_DISTINCT(x) FROM t"},
  };
  expect_cases(kCases);
}

// Lowering both sides stands in for ILIKE, and the ESCAPE clause must stay behind the new pattern.
// DATE_SUB becomes an addition of the negated count, 7 * -1.
TEST(HiveTransform, NodesAndCalls) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Hive, "SELECT a || b, x ILIKE 'A%' ESCAPE '!', STRPOS('abc', 'b') FROM t",
       "SELECT CONCAT(a, b), LOWER(x) LIKE LOWER('A%') ESCAPE '!', LOCATE('b', 'abc') FROM t"},
      {T::Snowflake, T::Hive,
       "SELECT DATE_SUB(d, 7), DATE_PART('year', d), REGEXP_SUBSTR(s, p, 1, 1, 'c', 2), CHARINDEX('b', s, 2, 9), "
       "TO_TIMESTAMP(x) FROM t",
       "SELECT DATE_ADD(d, 7 * -1), EXTRACT(year FROM d), REGEXP_EXTRACT(s, p, 2), LOCATE('b', s, 2), "
       "CAST(x AS TIMESTAMP) FROM t"},
  };
  expect_cases(kCases);
}

// STRPOS is given no start position, so CHARINDEX searches the text cut at 5 and shifts the result
// back: in 'abcdefx' the x is third in 'efx', and 3 + 5 - 1 = 7. Without the IF, a miss would give
// 0 + 5 - 1 = 4 instead of 0. COUNT_IF relies on a CASE without ELSE giving NULL, which COUNT
// skips.
TEST(AthenaTransform, NodesAndCalls) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Athena, "SELECT a ILIKE b FROM t", "SELECT LOWER(a) LIKE LOWER(b) FROM t"},
      {T::Snowflake, T::Athena, "SELECT COUNT_IF(c), TO_DATE(s), CHARINDEX('x', s, 5), NVL(a, b), GET_JSON_OBJECT(j, '$.a') FROM t",
       "SELECT COUNT(CASE WHEN c THEN 1 END), CAST(s AS DATE), "
       "IF(STRPOS(SUBSTRING(s, 5), 'x') = 0, 0, STRPOS(SUBSTRING(s, 5), 'x') + 5 - 1), COALESCE(a, b), "
       "JSON_EXTRACT_SCALAR(j, '$.a') FROM t"},
      {T::Spark, T::Athena, "SELECT SIZE(a), INSTR(s, 'x'), LOCATE('x', s), EXPLODE(arr), TO_TIMESTAMP(s) FROM t",
       "SELECT CARDINALITY(a), STRPOS(s, 'x'), STRPOS(s, 'x'), UNNEST(arr), CAST(s AS TIMESTAMP) FROM t"},
  };
  expect_cases(kCases);
}

// An unmarked key gets the source's placement where the target's default differs; a marked key,
// or one both place alike, is left alone.
TEST(SourceNullPlacement, StatesOnlyWhereTheTargetDiffers) {
  using N = NullOrdering;
  struct Row {
    N source, target;
    bool desc;
    std::optional<bool> given, nulls_first;
  };
  // NullsSmall places nulls first ascending and last descending, NullsLarge the reverse, and
  // NullsLast ignores the direction. In the first row the source puts them first and the target
  // last, so true is stated; NullsSmall descending against NullsLast agrees, so the key stays
  // unmarked.
  static constexpr Row kRows[] = {
      {N::NullsSmall, N::NullsLast, false, std::nullopt, true},  {N::NullsSmall, N::NullsLarge, true, std::nullopt, false},
      {N::NullsLarge, N::NullsSmall, false, std::nullopt, false}, {N::NullsLarge, N::NullsLast, true, std::nullopt, true},
      {N::NullsLast, N::NullsSmall, false, std::nullopt, false},  {N::NullsLast, N::NullsLarge, true, std::nullopt, false},
      {N::NullsSmall, N::NullsLarge, false, false, false},        {N::NullsLast, N::NullsSmall, true, true, true},
      {N::NullsSmall, N::NullsLast, true, std::nullopt, std::nullopt}, {N::NullsLarge, N::NullsLast, false, std::nullopt, std::nullopt},
  };
  for (const Row& r : kRows) {
    std::vector<Ordered> items(1);
    items[0].this_ = Expression::column("a");
    items[0].desc = r.desc;
    items[0].nulls_first = r.given;
    transforms::state_null_placement(items, r.source, r.target);
    // Comparing the optionals keeps an unmarked key apart from an explicit NULLS LAST, which is
    // false and not empty.
    EXPECT_EQ(items[0].nulls_first, r.nulls_first) << static_cast<int>(r.source) << " desc=" << r.desc;
  }
}

// The Trino family's CONTAINS tests an array whatever gives it, and ELEMENT_AT reads as DuckDB's
// subscript, nested ones too; within the family both stay.
TEST(TrinoArrayAccess, ContainsAndElementAtForOtherTargets) {
  // The inner ELEMENT_AT becomes the base of the outer subscript, which gives m['k'][i + 1]. The
  // Athena to Athena row guards the other side: CONTAINS must not be renamed there.
  static constexpr Case kCases[] = {
      {T::Athena, T::DuckDB, "SELECT CONTAINS(SPLIT(s, ','), 'x') FROM t",
       "SELECT ARRAY_CONTAINS(STR_SPLIT(s, ','), 'x') FROM t"},
      {T::Presto, T::DuckDB, "SELECT ELEMENT_AT(ELEMENT_AT(m, 'k'), i + 1) FROM t", "SELECT m['k'][i + 1] FROM t"},
      {T::Trino, T::Hive, "SELECT CONTAINS(a, x) FROM t", "SELECT ARRAY_CONTAINS(a, x) FROM t"},
      {T::Athena, T::Athena, "SELECT CONTAINS(a, x) FROM t", "SELECT CONTAINS(a, x) FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

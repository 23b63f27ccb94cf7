// The Snowflake transform through the whole transpile pipeline, and its text helpers.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// Date differences swap their operands: BigQuery's DATE_DIFF(a, b, DAY) is a minus b, while
// Snowflake's DATEDIFF takes the start first. TIMESTAMP_DIFF counts whole seconds but DATEDIFF
// counts boundaries crossed, so the rewrite goes through microseconds: from 0.9 s to 1.1 s
// DATEDIFF in seconds gives 1, whereas 200000 / 1000000 truncates to 0.
TEST(SnowflakeNodes, LiteralsOperatorsAndNullOrdering) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::Snowflake,
       "SELECT DATE '2024-01-31', TIME '10:00:00', a & b, ~a, a << 2, x NOT IN (1, 2), x NOT IN (SELECT y FROM u) FROM t",
       "SELECT CAST('2024-01-31' AS DATE), CAST('10:00:00' AS TIME), BITAND(a, b), BITNOT(a), BITSHIFTLEFT(a, 2), "
       "NOT x IN (1, 2), x <> ALL (SELECT y FROM u) FROM t"},
      // Snowflake sorts NULL above every value: spelled out for targets that do not.
      {T::Snowflake, T::DuckDB, "SELECT a FROM t ORDER BY a DESC, b ASC NULLS FIRST, c",
       "SELECT a FROM t ORDER BY a DESC NULLS FIRST, b ASC NULLS FIRST, c"},
      {T::Snowflake, T::SQLite, "SELECT a, ROW_NUMBER() OVER (ORDER BY b DESC) FROM t ORDER BY a DESC",
       "SELECT a, ROW_NUMBER() OVER (ORDER BY b DESC NULLS FIRST) FROM t ORDER BY a DESC NULLS FIRST"},
      {T::BigQuery, T::Snowflake, "SELECT STRUCT(1 AS a), ARRAY_CONCAT(a, b), DATE_DIFF(a, b, DAY), EXTRACT(DAYOFWEEK FROM ts) FROM t",
       "SELECT OBJECT_CONSTRUCT('a', 1), ARRAY_CAT(a, b), DATEDIFF(DAY, b, a), (DAYOFWEEK(ts) + 1) FROM t"},
      {T::BigQuery, T::Snowflake, "SELECT DATE_SUB(d, INTERVAL 3 DAY), TIMESTAMP_DIFF(a, b, SECOND) FROM t",
       "SELECT DATEADD(DAY, 3 * -1, d), TRUNC(DATEDIFF(MICROSECOND, b, a) / 1000000) FROM t"},
      {T::Spark, T::Snowflake, "SELECT EXPLODE(x), SAFE_CAST(x AS TIMESTAMP) FROM t",
       "SELECT FLATTEN(x), TRY_CAST(x AS TIMESTAMP) FROM t"},
      {T::PostgreSQL, T::Snowflake, "CREATE TABLE t (a FLOAT, b TEXT, c DECIMAL, d INT DEFAULT 1)",
       "CREATE TABLE t (a DOUBLE, b VARCHAR, c DECIMAL(38, 18), d INT DEFAULT 1)"},
      {T::Snowflake, T::Snowflake,
       "CREATE EXTERNAL TABLE t (a INT) LOCATION = @s/data/ FILE_FORMAT = (type = csv skip_header=1 null_if = true)",
       "CREATE EXTERNAL TABLE t (a INT) LOCATION=@s/data/ FILE_FORMAT=(type=csv skip_header=1 null_if=TRUE)"},
      {T::Snowflake, T::DuckDB, "SELECT f.value FROM t, LATERAL FLATTEN(t.v) f",
       "SELECT f.value FROM t, LATERAL UNNEST(t.v) AS f(SEQ, KEY, PATH, INDEX, VALUE, THIS)"},
  };
  expect_cases(kCases);
}

// DIV0 and DIV0NULL part ways on a null divisor: b = 0 is then unknown, so DIV0 falls to the
// division and gives NULL, while DIV0NULL's extra IS NULL test gives 0. The dividend a + 1 needs
// its parentheses, as a + 1 / b would divide only the 1.
TEST(SnowflakeFunctions, ConditionalsAndArithmetic) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::Snowflake,
       "SELECT IF(c, x), IFF(c, x), DIV0(a + 1, b), DIV0NULL(x, y), ZEROIFNULL(x), NULLIFZERO(x), SQUARE(x) FROM t",
       "SELECT IFF(c, x, NULL), IFF(c, x, NULL), IFF(b = 0 AND NOT (a + 1) IS NULL, 0, (a + 1) / b), "
       "IFF(y = 0 OR y IS NULL, 0, x / y), IFF(x IS NULL, 0, x), IFF(x = 0, NULL, x), POWER(x, 2) FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT IFF(a > 1, 'x', 'y'), NVL(a, b), ZEROIFNULL(x) FROM t",
       "SELECT CASE WHEN a > 1 THEN 'x' ELSE 'y' END, COALESCE(a, b), CASE WHEN x IS NULL THEN 0 ELSE x END FROM t"},
      // The current time reaches every target as its own keyword, never as a call it refuses.
      {T::Snowflake, T::SQLite, "SELECT CURRENT_TIMESTAMP(), CURRENT_TIMESTAMP, NOW(), GETDATE()",
       "SELECT CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP"},
  };
  expect_cases(kCases);
}

// What a call becomes depends on its arguments. A dashed ISO literal turns TO_DATE or TO_TIMESTAMP
// into a cast, '2024/01/15' keeps the call, and the number 3 after TO_TIMESTAMP's value is not
// read as a format. Omitted arguments are filled in: STRTOK gets ' ' and 1.
TEST(SnowflakeFunctions, DatesFormatsAndStrings) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::Snowflake,
       "SELECT DATEADD(yy, 1, d), DATE_TRUNC(mm, d), LAST_DAY(d, month), TO_DATE('2024-01-15'), TO_DATE('2024/01/15'), "
       "TO_TIMESTAMP('2024-01-15'), TO_TIMESTAMP(x, 3) FROM t",
       "SELECT DATEADD(YEAR, 1, d), DATE_TRUNC('MONTH', d), LAST_DAY(d, MONTH), CAST('2024-01-15' AS DATE), "
       "TO_DATE('2024/01/15'), CAST('2024-01-15' AS TIMESTAMP), TO_TIMESTAMP(x, 3) FROM t"},
      {T::Snowflake, T::Snowflake,
       "SELECT TO_DATE(s, 'YYYY-MM-DD'), TO_TIMESTAMP(x, 'YYYY-MM-DD HH24:MI:SS'), STRTOK(s), SPACE(3), REPLACE(s, 'a'), "
       "GET_PATH(v, 'a:b.c'), ROUND(EXPR => x, SCALE => 2) FROM t",
       "SELECT TO_DATE(s, 'yyyy-mm-DD'), TO_TIMESTAMP(x, 'yyyy-mm-DD hh24:mi:ss'), STRTOK(s, ' ', 1), REPEAT(' ', 3), "
       "REPLACE(s, 'a', ''), GET_PATH(v, 'a.b.c'), ROUND(x, 2) FROM t"},
      {T::Snowflake, T::Snowflake, "SELECT SKEW(x), STRING_AGG(DISTINCT s, ','), APPROX_TOP_K(x), BOOL_AND(x) FROM t",
       "SELECT SKEW(x), LISTAGG(DISTINCT s, ','), APPROX_TOP_K(x, 1), BOOLAND_AGG(x) FROM t"},
      {T::Snowflake, T::Snowflake,
       "SELECT INTERVAL '5 days', INTERVAL '  -1.5   hours ', INTERVAL '3 mons', CAST(x AS NUMBER(10,2)), CAST(x AS FLOAT), "
       "CAST(x AS STRING) FROM t",
       "SELECT INTERVAL '5 DAY', INTERVAL '-1.5 HOUR', INTERVAL '3 mons', CAST(x AS DECIMAL(10, 2)), CAST(x AS DOUBLE), "
       "CAST(x AS VARCHAR) FROM t"},
  };
  expect_cases(kCases);
}

struct TextRow {
  const char* in;
  const char* out;
};

// Elements are matched from left to right and unmatched text is copied. MONTH is therefore MON
// plus a leftover TH, giving monTH, and MISS splits into MI and SS. FF without a digit gets
// precision 9, so FFX gives ff9X, while FF3 keeps its own. Double quotes are dropped and their
// text is kept, even when the quote is never closed.
TEST(SnowflakeText, FormatElements) {
  static constexpr TextRow kRows[] = {
      {"YYYY-MM-DD HH24:MI:SS", "yyyy-mm-DD hh24:mi:ss"},
      {"yyyy-mm-dd", "yyyy-mm-DD"},
      {"MON DD, YYYY", "mon DD, yyyy"},
      {"MONTH", "monTH"},
      {"HH12:MI AM", "hh12:mi pm"},
      {"HH24:MI:SS.FF3", "hh24:mi:ss.ff3"},
      {".FF", ".ff9"},
      {"FFX", "ff9X"},
      {"MISS", "miss"},
      {"YYYY\"T\"HH24", "yyyyThh24"},
      {"YYYY\"\"MM", "yyyymm"},
      {"YY\"abc", "yyabc"},
      {"TZH:TZM", "tzh:tzm"},
      {"Q", "Q"},
      {"", ""},
      {"\xC3\xA9 YYYY", "\xC3\xA9 yyyy"},
  };
  for (const TextRow& r : kRows) EXPECT_EQ(snowflake::normalize_format_elements(r.in), r.out) << r.in;
}

TEST(SnowflakeText, PercentFormatsPathsAndProperties) {
  // Codes with no mapping, such as %j, stay as written, and so do %% and a lone % at the end.
  static constexpr TextRow kPercent[] = {
      {"%Y-%m-%d %H:%i:%s", "yyyy-mm-DD hh24:mi:ss"}, {"%T", "hh24:mi:ss"}, {"%j", "%j"}, {"100%", "100%"}, {"%%", "%%"},
  };
  for (const TextRow& r : kPercent) EXPECT_EQ(snowflake::percent_format_to_snowflake(r.in), r.out) << r.in;
  // Colons become dots and a plain name stays bare. A key with a space has to be bracketed and
  // quoted, and so does the empty key, which would otherwise leave no text at all.
  static constexpr TextRow kPaths[] = {
      {"a:b.c", "a.b.c"}, {"abc", "abc"}, {"my key", "[\"my key\"]"}, {"", "[\"\"]"}, {"_x1", "_x1"},
  };
  for (const TextRow& r : kPaths) EXPECT_EQ(snowflake::convert_json_path(r.in), r.out) << r.in;
  struct Property {
    const char* key;
    const char* value;
    const char* out;
  };
  // Lower-case file_format and mixed-case Location come out in capitals, while auto_refresh keeps
  // its own case and value. A parenthesised FILE_FORMAT list is taken apart: spaces around = go
  // and true becomes TRUE. Incomplete lists still give output, so a lone ( is closed to ().
  static constexpr Property kProperties[] = {
      {"LOCATION", "my_stage/data/", "LOCATION=my_stage/data/"},
      {"Location", "s", "LOCATION=s"},
      {"file_format", "(type = csv skip_header=1 null_if = true)", "FILE_FORMAT=(type=csv skip_header=1 null_if=TRUE)"},
      {"file_format", "(FORMAT_NAME = 'my_fmt')", "FILE_FORMAT=(FORMAT_NAME='my_fmt')"},
      {"file_format", "my_named_format", "FILE_FORMAT=my_named_format"},
      {"file_format", "", "FILE_FORMAT="},
      {"file_format", "(", "FILE_FORMAT=()"},
      {"file_format", "(TYPE =)", "FILE_FORMAT=(TYPE =)"},
      {"auto_refresh", "true", "auto_refresh=true"},
  };
  for (const Property& p : kProperties)
    EXPECT_EQ(snowflake::render_external_table_property(p.key, p.value), p.out) << p.key << " " << p.value;
}

TEST(SnowflakeText, DatePartsAndIntervals) {
  EXPECT_EQ(snowflake::normalize_date_part("yrs").value_or("-"), "YEAR");
  EXPECT_EQ(snowflake::normalize_date_part("day of week").value_or("-"), "DAYOFWEEK");
  EXPECT_EQ(snowflake::normalize_date_part("epoch_seconds").value_or("-"), "EPOCH_SECOND");
  // An empty result covers both a name already in its final form, like YEAR, and text the helper
  // does not take. Nothing is trimmed or completed, so ' YY' and MICROSECON give none. M gives
  // none too, although the interval rows below read 10m as minutes.
  for (const char* none : {"YEAR", "M", "MICROSECON", "NANOSECONDS", "WEEKS", " YY"})
    EXPECT_FALSE(snowflake::normalize_date_part(none)) << none;

  // A null out differs from an out equal to in: 5 DAY counts as rewritten and loses its unit
  // although its text is the same, while a null row must keep both.
  struct Row {
    const char* in;
    const char* out;  // null: unchanged
  };
  static constexpr Row kRows[] = {
      {"5 days", "5 DAY"}, {"10m", "10 MINUTE"}, {".5 s", ".5 SECOND"}, {"5. d", "5. DAY"}, {"5 DAY", "5 DAY"},
      {"2 hrs", nullptr},  {"5", nullptr},       {"-", nullptr},        {"- days", nullptr}, {"days", nullptr},
      {"5 days ago", nullptr},
  };
  for (const Row& r : kRows) {
    Interval iv;
    iv.this_ = Expression::string_literal(r.in);
    // Each row starts with a Day unit, even those in minutes or seconds, so that the last check
    // can see whether the helper cleared it.
    iv.unit.emplace(IntervalUnitSpec::Simple{IntervalUnit::Day, false});
    Expression out = snowflake::normalize_interval_literal(std::move(iv));
    const Interval& got = out.get<Kind::Interval>();
    EXPECT_EQ(*normalise::string_text(*got.this_), r.out ? r.out : r.in) << r.in;
    // A rewritten text drops the unit it carried.
    EXPECT_EQ(got.unit.has_value(), r.out == nullptr) << r.in;
  }
}

TEST(SnowflakeTypes, NumberFormAndSynonyms) {
  // Gives precision and scale with - for an absent part, and a separate text when no decimal came
  // out, so that "10,-" cannot be mistaken for a refusal. Both returns are std::string because a
  // lambda's deduced return type allows only one.
  auto decimal_of = [](std::string_view name) {
    Expression e = snowflake::transform_data_type(DataType(DataType::Custom{std::string(name)}));
    const auto* d = e.get<Kind::DataType>().get_if<DataType::Decimal>();
    if (!d) return std::string("(not decimal)");
    auto n = [](const std::optional<std::uint32_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    return n(d->precision) + "," + n(d->scale);
  };
  EXPECT_EQ(decimal_of("NUMBER(10,2)"), "10,2");
  EXPECT_EQ(decimal_of("NUMBER(10, 2)"), "10,2");
  EXPECT_EQ(decimal_of("NUMBER(10)"), "10,-");
  EXPECT_EQ(decimal_of("NUMBER(x,2)"), "-,2");
  // The bare name gets Snowflake's default of 38 digits and scale 0, whereas NUMBER(10) above
  // leaves its scale open.
  EXPECT_EQ(decimal_of("number"), "38,0");
  EXPECT_EQ(decimal_of("number(10,2)"), "(not decimal)");
  EXPECT_EQ(decimal_of("NUMBER("), "(not decimal)");
}

// The rules that hand a child to the transform again recurse natively: deep input must end in the
// engine's error or a result, never in a crash.
TEST(SnowflakeNodes, DeepInput) {
  constexpr int kDepth = 100000;
  std::string sql = "SELECT ";
  for (int i = 0; i < kDepth; ++i) sql += "NVL(";
  sql += "1";
  for (int i = 0; i < kDepth; ++i) sql += ", 0)";
  auto out = lib::transpile(sql, T::Snowflake, T::DuckDB);
  // This must stop the test before error() is read, since a result that holds a value has no error
  // to give.
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().to_string().find("nesting"), std::string::npos) << out.error().to_string();

  // Building the nodes directly goes round the pipeline and its nesting error, so the transform
  // itself meets all 100000 levels. Moving the tree at each turn avoids copying what is already
  // built.
  Expression e = Expression::column("x");
  for (int i = 0; i < kDepth; ++i) e = normalise::paren(std::move(e));
  auto again = snowflake::transform_expr(std::move(e));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->is(Kind::Paren));
}

}  // namespace
}  // namespace vernatic

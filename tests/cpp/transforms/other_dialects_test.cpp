// The SingleStore, Teradata, StarRocks, Tableau, DataFusion and Materialize transforms through the
// whole transpile pipeline, and the Teradata format conversion.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/transforms/other_dialects.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// HOUR goes through text: '%k' prints the hour without a leading zero and the outer cast makes it
// a number, so 09:05 gives '9' and then 9. WEEKDAY counts from Monday as 0 but DAYOFWEEK from
// Sunday as 1, hence the shift: Monday is (2 + 5) % 7 = 0 and Sunday is (1 + 5) % 7 = 6. STRFTIME
// has its format first and DATE_FORMAT has it last, so the two swap, and the extra third argument
// is dropped.
TEST(SingleStoreTransform, CallsAndTimeParts) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::SingleStore,
       "SELECT NVL(a, b), COUNT_IF(x), LEN(s), CHARINDEX('x', s, 3), HOUR(t), WEEKDAY(d), STRFTIME('%Y', d, 'e') FROM t",
       "SELECT COALESCE(a, b), COUNT(CASE WHEN x THEN 1 END), CHAR_LENGTH(s), LOCATE('x', s, 3), "
       "DATE_FORMAT(t :> TIME(6), '%k') :> INT, (DAYOFWEEK(d) + 5) % 7, DATE_FORMAT(d, '%Y') FROM t"},
      {T::MySQL, T::SingleStore, "SELECT HOUR(t), TIME_FORMAT(t, '%H'), DAYNAME(d), CURTIME(), GETDATE() FROM t",
       "SELECT DATE_FORMAT(t :> TIME(6), '%k') :> INT, DATE_FORMAT(t :> TIME(6), '%H'), DATE_FORMAT(d, '%W'), "
       "CURRENT_TIME(), CURRENT_TIMESTAMP() FROM t"},
  };
  expect_cases(kCases);
}

// Statements and kinds the parsers here do not build, as nodes.
TEST(SingleStoreTransform, ShowWordsAndCollatedCasts) {
  // Wraps the word in a Show node, hands it straight to the transform and returns the word the
  // node holds afterwards, so neither parser nor generator takes part.
  auto show = [](std::string_view word) {
    Show s;
    s.this_ = std::string(word);
    auto out = singlestore::transform_expr(Expression::make<Kind::Show>(std::move(s)));
    return out->get<Kind::Show>().this_;
  };
  EXPECT_EQ(show("KEYS"), "INDEX");
  EXPECT_EQ(show("INDEXES"), "INDEX");
  // The match is on the exact upper-case spelling, so lower-case words pass through unchanged.
  EXPECT_EQ(show("keys"), "keys");
  EXPECT_EQ(show("TABLES"), "TABLES");

  // Equivalent to casting x to TEXT under a collation. The transform must put a second TEXT cast
  // around the first and keep the collation name as it was.
  Cast inner;
  inner.this_ = Expression::column("x");
  inner.to = DataType(DataType::Text{});
  CollationExpr c;
  c.this_ = Expression::make<Kind::Cast>(std::move(inner));
  c.collation = "utf8_bin";
  auto out = singlestore::transform_expr(Expression::make<Kind::Collation>(std::move(c)));
  // Stops the test here on failure, because the lines below read the node inside the result.
  ASSERT_TRUE(out.has_value());
  const Cast& outer = out->get<Kind::Collation>().this_.get<Kind::Cast>();
  EXPECT_TRUE(outer.to.is<DataType::Text>());
  EXPECT_TRUE(outer.this_.is(Kind::Cast));
  EXPECT_EQ(out->get<Kind::Collation>().collation, "utf8_bin");
}

// A DATE cast with a FORMAT has no PostgreSQL spelling and turns into TO_DATE, while Teradata as
// target keeps the FORMAT on the cast. ISNULL(a) with one argument stays, although the pair NVL(a,
// b) becomes COALESCE.
TEST(TeradataTransform, FormatsAndCalls) {
  static constexpr Case kCases[] = {
      {T::Teradata, T::PostgreSQL, "SELECT CAST(x AS DATE FORMAT 'YYYY-MM-DD') FROM t", "SELECT TO_DATE(x, 'YYYY-MM-DD') FROM t"},
      // Only dates and timestamps read a format; the date comes back in Teradata's own form.
      {T::Teradata, T::Teradata, "SELECT CAST(x AS DATE FORMAT 'YYYY-MM-DD'), CAST(y AS INTEGER FORMAT '999') FROM t",
       "SELECT CAST(x AS DATE FORMAT 'YYYY-MM-DD'), CAST(y AS INT FORMAT '999') FROM t"},
      {T::Snowflake, T::Teradata,
       "SELECT NVL(a, b), ISNULL(a), CHARINDEX('x', s, 5), RAND(), SUBSTR(s), COUNT_IF(x), DATE_FORMAT(d, '%Y') FROM t",
       "SELECT COALESCE(a, b), ISNULL(a), INSTR(s, 'x', 5), RANDOM(), SUBSTRING(s), COUNT(CASE WHEN x THEN 1 END), "
       "TO_CHAR(d, 'yyyy') FROM t"},
  };
  expect_cases(kCases);
  struct Row {
    std::string_view in, out;
  };
  // Longer codes win over their shorter parts: DDD is the day of the year, not DD and a stray D,
  // and HH24 uses up its 24. Six S are the fraction, but five fall back to pairs from the left:
  // SS, SS and a leftover S give "%S%SS". Letters outside the codes, such as the B between date
  // and time, are copied, and lower-case codes are not recognised.
  static constexpr Row kFormats[] = {
      {"YYYY-MM-DD HH:MI:SS", "%Y-%m-%d %H:%M:%S"}, {"YYYY-MM-DDBHH:MI:SS", "%Y-%m-%dB%H:%M:%S"},
      {"yyyy-mm-dd", "yyyy-mm-dd"}, {"MMMM DD, YYYY", "%B %d, %Y"}, {"DDD", "%j"},
      {"HH24MISS", "%H%M%S"}, {"SSSSSS", "%f"}, {"SSSSS", "%S%SS"},
  };
  for (const Row& r : kFormats) EXPECT_EQ(teradata::convert_format(r.in), r.out) << r.in;
}

// A bare number in DATE_ADD or ADDDATE counts days and gains INTERVAL 3 DAY, while a written
// interval keeps its own unit, MONTH here. ST_DISTANCE takes two points but its replacement takes
// four coordinates, so p and q are each read twice. The LATERAL UNNEST rows fill in only what is
// lacking: both names, then the column name alone, then nothing.
TEST(StarRocksTransform, CastsLateralsAndCalls) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::StarRocks,
       "SELECT CAST(x AS TIMESTAMP), CAST(y AS DATE), NVL(a, b), CHARINDEX('x', s, 5), DATE_ADD(d, 3), ADDDATE(d, 3), "
       "DATE_ADD(d, INTERVAL 3 MONTH), SUBDATE(d, INTERVAL 1 DAY), ST_DISTANCE(p, q), NOW(3) FROM t",
       "SELECT TIMESTAMP(x), CAST(y AS DATE), IFNULL(a, b), LOCATE('x', s, 5), DATE_ADD(d, INTERVAL 3 DAY), "
       "DATE_ADD(d, INTERVAL 3 DAY), DATE_ADD(d, INTERVAL 3 MONTH), SUBDATE(d, INTERVAL 1 DAY), "
       "ST_DISTANCE_SPHERE(ST_X(p), ST_Y(p), ST_X(q), ST_Y(q)), CURRENT_TIMESTAMP FROM t"},
      {T::Snowflake, T::StarRocks, "SELECT TRY_CAST(x AS INT), COUNT_IF(x), ARRAY_INTERSECTION(a, b) FROM t",
       "SELECT CAST(x AS INT), COUNT(CASE WHEN x THEN 1 END), ARRAY_INTERSECT(a, b) FROM t"},
      {T::Snowflake, T::StarRocks, "SELECT FLATTEN(a, b) FROM t", "error: Unsupported: FLATTEN is not supported in starrocks"},
      {T::StarRocks, T::StarRocks, "SELECT * FROM t, LATERAL UNNEST(arr)", "SELECT * FROM t, LATERAL UNNEST(arr) AS unnest(unnest)"},
      {T::StarRocks, T::StarRocks, "SELECT * FROM t, LATERAL UNNEST(arr) AS u", "SELECT * FROM t, LATERAL UNNEST(arr) AS u(unnest)"},
      {T::StarRocks, T::StarRocks, "SELECT * FROM t, LATERAL UNNEST(arr) AS u(v)", "SELECT * FROM t, LATERAL UNNEST(arr) AS u(v)"},
      {T::StarRocks, T::StarRocks, "SELECT STRFTIME(f, t) FROM t", "SELECT DATE_FORMAT(t, f) FROM t"},
  };
  expect_cases(kCases);
}

// Argument counts matter for Tableau: two arguments give IFNULL, three stay COALESCE, and NVL with
// one is refused. FIND keeps CHARINDEX's argument order, unlike the INSTR form of other targets.
// For DataFusion the call is renamed to to_char but the '%Y' format stays as written.
TEST(TableauDataFusionTransforms, Names) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::Tableau, "SELECT COALESCE(a, b, c), COALESCE(a, b), CHARINDEX(x, s, 5) FROM t",
       "SELECT COALESCE(a, b, c), IFNULL(a, b), FIND(x, s, 5) FROM t"},
      {T::Snowflake, T::Tableau, "SELECT NVL(a) FROM t", "error: Unsupported: NVL is not supported in tableau"},
      {T::Tableau, T::Tableau, "SELECT COUNT(DISTINCT a), COUNT(a), ISNULL(a, b) FROM t",
       "SELECT COUNTD(a), COUNT(a), IFNULL(a, b) FROM t"},
      {T::DataFusion, T::DataFusion, "SELECT SQUARE(x), IFNULL(a, b, c) FROM t", "SELECT power(x, 2), coalesce(a, b, c) FROM t"},
      {T::MySQL, T::DataFusion, "SELECT DATE_FORMAT(d, '%Y') FROM t", "SELECT to_char(d, '%Y') FROM t"},
  };
  expect_cases(kCases);
}

// STRFTIME's arguments swap for TO_CHAR, yet the format text itself is left alone. SUBSTR is
// renamed even with a single argument, whereas LEN with two is refused.
TEST(MaterializeTransform, Calls) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::Materialize, "SELECT NVL(a, b), STRFTIME('%Y', d), COUNT_IF(x > 0), TRY_CAST(x AS INT), getdate(), RAND(7), SUBSTR(s) FROM t",
       "SELECT COALESCE(a, b), TO_CHAR(d, '%Y'), COUNT(CASE WHEN x > 0 THEN 1 END), CAST(x AS INT), CURRENT_TIMESTAMP, RANDOM(), SUBSTRING(s) FROM t"},
      {T::Snowflake, T::Materialize, "SELECT LEN(a, b) FROM t", "error: Unsupported: LEN is not supported in materialize"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

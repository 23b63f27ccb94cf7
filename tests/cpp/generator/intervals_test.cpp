// Intervals, unit words and the strftime format converters.
#include "sql/generator/internal.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds small interval trees and compares the exact SQL text the generator writes for them per
// dialect, then checks the converters that turn strftime patterns into Java, PostgreSQL and
// upper-case formats. The two helpers below build the inputs; gen writes them for a dialect or for
// none, and gen_with for a full configuration. One test drives a Generator directly, where
// successive calls share one output buffer. Expected strings are compared whole, so spacing and
// letter case count.
IntervalUnitSpec simple(IntervalUnit u, bool plural = false) { return IntervalUnitSpec(IntervalUnitSpec::Simple{u, plural}); }

// Either part may be absent, so a test can leave out the amount, the unit or both and see which
// words remain.
Expression interval(std::optional<Expression> value, std::optional<IntervalUnitSpec> unit) {
  Interval i;
  i.this_ = std::move(value);
  i.unit = std::move(unit);
  return Expression::make<Kind::Interval>(std::move(i));
}

TEST(Intervals, OneStringFormAndUnitWords) {
  // The string '1' with DAY takes one of three shapes: amount and unit in one literal (PostgreSQL,
  // Snowflake, Materialize), a bare number (MySQL, BigQuery, DuckDB), or a quoted amount before
  // the unit (Dremio and no dialect). The plural flag gives DAYS on PostgreSQL and MySQL, while
  // BigQuery and Dremio still write DAY.
  const struct {
    bool plural;
    std::optional<D> d;
    const char* out;
  } cases[] = {
      {false, D::PostgreSQL, "INTERVAL '1 DAY'"},
      {false, D::Snowflake, "INTERVAL '1 DAY'"},
      {false, D::Materialize, "INTERVAL '1 DAY'"},
      {false, D::MySQL, "INTERVAL 1 DAY"},
      {false, std::nullopt, "INTERVAL '1' DAY"},
      {true, D::PostgreSQL, "INTERVAL '1 DAYS'"},
      {true, D::MySQL, "INTERVAL 1 DAYS"},
      {true, D::BigQuery, "INTERVAL 1 DAY"},
      {false, D::DuckDB, "INTERVAL 1 DAY"},
      {true, D::Dremio, "INTERVAL '1' DAY"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gen(interval(str("1"), simple(IntervalUnit::Day, c.plural)), c.d), c.out);
  // Lower-casing does not reach a unit inside the string literal; on MySQL the unit stands outside
  // it and becomes day.
  EXPECT_EQ(gen_with(interval(str("1"), simple(IntervalUnit::Day)), lower_keywords(D::PostgreSQL)),
            "interval '1 DAY'");
  EXPECT_EQ(gen_with(interval(str("1"), simple(IntervalUnit::Day)), lower_keywords(D::MySQL)), "interval 1 day");
  // Only a whole number is written bare; any other amount keeps its quotes.
  EXPECT_EQ(gen(interval(str("1.5"), simple(IntervalUnit::Day)), D::MySQL), "INTERVAL '1.5' DAY");
  // The minus sign is enough to keep the quotes, although -2 is an integer.
  EXPECT_EQ(gen(interval(str("-2"), simple(IntervalUnit::Day)), D::Doris), "INTERVAL '-2' DAY");
  // The value inside the one string is escaped as a string.
  EXPECT_EQ(gen(interval(str("it's"), simple(IntervalUnit::Hour)), D::PostgreSQL), "INTERVAL 'it''s HOUR'");
  // The one-string form needs a string amount, so a numeric 5 leaves the unit outside even on
  // PostgreSQL.
  EXPECT_EQ(gen(interval(num("5"), simple(IntervalUnit::Day)), D::PostgreSQL), "INTERVAL 5 DAY");
  EXPECT_EQ(gen(interval(num("5"), simple(IntervalUnit::Nanosecond, true))), "INTERVAL 5 NANOSECONDS");
}

TEST(Intervals, ValueParenthesesAndAbsentParts) {
  // The parentheses make the unit apply to the whole sum and not just to its last operand.
  EXPECT_EQ(gen(interval(bin<Kind::Add>(col("x"), num("1")), simple(IntervalUnit::Day))), "INTERVAL (x + 1) DAY");
  EXPECT_EQ(gen(interval(bin<Kind::BitwiseXor>(col("x"), num("1")), simple(IntervalUnit::Day))),
            "INTERVAL (x ^ 1) DAY");
  // With no unit after it, the same sum needs no parentheses.
  EXPECT_EQ(gen(interval(bin<Kind::Add>(col("x"), num("1")), std::nullopt)), "INTERVAL x + 1");
  EXPECT_EQ(gen(interval(col("x"), simple(IntervalUnit::Day))), "INTERVAL x DAY");
  // An amount that brings its own parentheses gets no second pair.
  EXPECT_EQ(gen(interval(paren(col("x")), simple(IntervalUnit::Day))), "INTERVAL (x) DAY");
  EXPECT_EQ(gen(interval(std::nullopt, simple(IntervalUnit::Day))), "INTERVAL DAY");
  EXPECT_EQ(gen(interval(std::nullopt, std::nullopt)), "INTERVAL");
}

TEST(Intervals, SpansAndTheOracleForm) {
  // A span stays outside the literal on PostgreSQL, where a simple unit would go inside it.
  EXPECT_EQ(gen(interval(str("1 2"), IntervalUnitSpec(IntervalUnitSpec::Span{{IntervalUnit::Day, IntervalUnit::Second}})),
                D::PostgreSQL),
            "INTERVAL '1 2' DAY TO SECOND");
  auto expr_span = [] { return IntervalUnitSpec(IntervalUnitSpec::ExprSpan{{col("x"), col("y")}}); };
  // Oracle drops the INTERVAL keyword for a column before an expression span, but keeps it for the
  // string '5' in the next check.
  EXPECT_EQ(gen(interval(col("c"), expr_span()), D::Oracle), "c x TO y");
  EXPECT_EQ(gen(interval(str("5"), expr_span()), D::Oracle), "INTERVAL '5' x TO y");
  EXPECT_EQ(gen(interval(col("c"), expr_span()), D::PostgreSQL), "INTERVAL c x TO y");
  EXPECT_EQ(gen(interval(num("3"), IntervalUnitSpec(IntervalUnitSpec::Expr{col("unit")}))), "INTERVAL 3 unit");

  auto span_node = [] { return Expression::make<Kind::IntervalSpan>(IntervalSpan{IntervalUnit::Day, IntervalUnit::Second}); };
  EXPECT_EQ(gen(span_node()), "DAY TO SECOND");
  // Only TO follows the keyword case here; the unit names of the span stay upper case.
  EXPECT_EQ(gen_with(span_node(), lower_keywords()), "DAY to SECOND");

  IntervalOp op;
  op.expression = col("n");
  // This unit is free text written as given, so hour stays small beside INTERVAL.
  op.unit = "hour";
  EXPECT_EQ(gen(Expression::make<Kind::IntervalOp>(std::move(op))), "INTERVAL n hour");
  EXPECT_EQ(gen_with(Expression::make<Kind::TimeUnit>(TimeUnit{"WEEK"}), lower_keywords()), "week");
  EXPECT_EQ(gen(Expression::make<Kind::TimeUnit>(TimeUnit{})), "");
}

TEST(Intervals, UnitWriterForOtherWriters) {
  // The unit writers append to one buffer and add no space of their own, which is why the caller
  // writes the separator, and why YEARS later lands directly after MICROSECOND.
  Generator g = Generator::create();
  g.write_interval_unit(IntervalUnit::Quarter, true);
  g.write_text(" ");
  g.write_interval_unit(IntervalUnit::Microsecond, false);
  EXPECT_EQ(g.output_text(), "QUARTERS MICROSECOND");
  ASSERT_TRUE(g.generate_interval_unit_spec(simple(IntervalUnit::Year, true)));
  EXPECT_EQ(g.output_text(), "QUARTERS MICROSECONDYEARS");
}

TEST(TimeFormats, ConvertersAgreeOnTheTable) {
  // Directives a converter does not map, such as %Q, pass through unchanged, as does a lone
  // percent at the end. The row %%Y shows where the converters part: the java and pg ones copy the
  // first percent and convert the remaining %Y, giving %yyyy and %YYYY, while the pg_tm and upper
  // ones keep %%Y whole.
  struct Case {
    const char* in;
    const char* java;
    const char* pg;
    const char* pg_tm;
    const char* upper;
  } cases[] = {
      {"%Y-%m-%d %H:%M:%S", "yyyy-MM-dd HH:mm:ss", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD HH24:MI:SS",
       "YYYY-MM-DD HH:MI:SS"},
      {"%-d/%-m/%Y", "d/M/yyyy", "FMDD/FMMM/YYYY", "FMDD/FMMM/YYYY", "%-d/%-m/YYYY"},
      {"%A, %d %B", "EEEE, dd MMMM", "Day, DD Month", "TMDay, DD TMMonth", "DAY, DD MONTH"},
      {"%Q", "%Q", "%Q", "%Q", "%Q"},
      {"%%Y", "%yyyy", "%YYYY", "%%Y", "%%Y"},
      {"%-Q", "%-Q", "%-Q", "%-Q", "%-Q"},
      {"x%-", "x%-", "x%-", "x%-", "x%-"},
      {"100%", "100%", "100%", "100%", "100%"},
      {"", "", "", "", ""},
      {"%Y年%m月%d日", "yyyy年MM月dd日", "YYYY年MM月DD日", "YYYY年MM月DD日", "YYYY年MM月DD日"},
      {"%I %U %u %z %Z %f %j", "%I %U %u %z %Z SSSSSS DDD", "%I %U %u %z %Z US DDD", "HH12 WW D OF TZ US DDD",
       "H12 UW ID Z %Z %f %j"},
      {"%G-%V %W %a %b %y", "%G-%V %W EEE MMM yy", "%G-%V %W Dy Mon YY", "%G-%V %W TMDy TMMon YY",
       "IYYY-IW UW DY MON YY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generator::strftime_to_java_format(c.in), c.java) << c.in;
    EXPECT_EQ(generator::strftime_to_pg_format(c.in), c.pg) << c.in;
    EXPECT_EQ(generator::strftime_to_pg_tm_format(c.in), c.pg_tm) << c.in;
    EXPECT_EQ(generator::strftime_to_upper_format(c.in), c.upper) << c.in;
  }
}

TEST(TimeFormats, BareHhBecomesHh12) {
  // HH gains 12 unless 12 or 24 already follows, and small hh is left alone. In HHH the first two
  // letters become HH12 and the third is copied, giving HH12H.
  const std::pair<const char*, const char*> cases[] = {
      {"HH:MI", "HH12:MI"}, {"HH24:MI", "HH24:MI"}, {"HH12:MI", "HH12:MI"},
      {"YYYY HH", "YYYY HH12"}, {"hh:mi", "hh:mi"}, {"HHH", "HH12H"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(generator::hh_to_hh12_format(in), out) << in;
}

}  // namespace
}  // namespace vernatic::gentest

// The BigQuery function-call rewrite on single nodes: what its frame gives back for calls no rule
// covers, and its shared conversions, each as a table of inputs and answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/bigquery_calls.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

// The source is fixed to BigQuery, so a test picks only the target. The node is consumed, so a
// caller that still needs it has to clone it or build it afresh.
Expression rewritten(Expression node, T target) {
  auto out = dialects::cross_dialect_function_rewrite(std::move(node), T::BigQuery, target);
  EXPECT_TRUE(out.has_value());
  // EXPECT_TRUE records a failure without returning, and an empty result must not be dereferenced,
  // so a Null node stands in and the caller's own comparison can still run.
  return out ? std::move(*out) : Expression::make<Kind::Null>(Null{});
}

Expression lit_of(Literal l) { return Expression::make<Kind::Literal>(std::move(l)); }

// The MD5 call in the last input sits below an Add, so the node the rewrite is given is the
// operator and not the call.
TEST(BigqueryCalls, NodesOtherThanCallsComeBackIdentical) {
  for (const Expression& c : normalise::args_of(col("a"), num("1"), bin<Kind::Add>(col("a"), call("MD5")))) {
    Expression out = rewritten(c.clone(), T::DuckDB);
    EXPECT_TRUE(out == c) << gen(c);
  }
}

// The last name is written as two adjacent literals because a hex escape takes in each hex digit
// that follows it: without the break, D5 would become part of the escape.
TEST(BigqueryCalls, CallsNoRuleCoversKeepTheirSpelling) {
  struct Case {
    std::string_view name;
    int args;
  };
  // Unknown names, listed names with a count their rule does not take, names only the normaliser
  // lists, and names that differ from a listed one by a byte.
  const Case cases[] = {{"md5", 2}, {"Md5", 0}, {"TO_HEX_MD5", 1}, {"SAFE_CAST", 1}, {"DATE_DIFF(", 3},
                        {"MD5 ", 1}, {"", 1},   {"GENERATE_TIMESTAMP_ARRAYS", 1}, {"M\xc3\x84" "D5", 1}};
  for (const Case& c : cases) {
    Function f = make_function(c.name, {});
    for (int i = 0; i < c.args; ++i) f.args.push_back(col("x"));
    f.distinct = true;
    f.trailing_comments.push_back("kept");
    // The span is the one field set here that is expected to be lost. The name, arguments,
    // DISTINCT flag and comment have to come through.
    f.span = Span{0, 3, 1, 1};
    Expression out = rewritten(Expression::make<Kind::Function>(std::move(f)), T::DuckDB);
    const Function* g = out.get_if<Kind::Function>();
    // A fatal check, since g is dereferenced right below.
    ASSERT_NE(g, nullptr) << c.name;
    // The comparison is byte for byte, so Md5 coming back as MD5 would fail.
    EXPECT_EQ(g->name, c.name);
    EXPECT_EQ(g->args.size(), static_cast<std::size_t>(c.args)) << c.name;
    EXPECT_TRUE(g->distinct) << c.name;
    EXPECT_EQ(g->trailing_comments.size(), 1u) << c.name;
    EXPECT_FALSE(g->span.has_value()) << c.name;
  }
}

// The counterpart of the test above: md5 with one argument does meet a rule, whatever its case, so
// the answer is a new call and not the old one passed on.
TEST(BigqueryCalls, RebuiltCallsTakeTheRuleNameAndDropTheInputFlags) {
  Function f = make_function("md5", normalise::args_of(col("x")));
  f.distinct = true;
  f.trailing_comments.push_back("dropped");
  Expression out = rewritten(Expression::make<Kind::Function>(std::move(f)), T::Trino);
  const Function* g = out.get_if<Kind::Function>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name, "MD5");
  EXPECT_FALSE(g->distinct);
  EXPECT_TRUE(g->trailing_comments.empty());
  // A hash call under TO_HEX is recognised by its name as written, case-sensitively.
  EXPECT_EQ(gen(rewritten(call("TO_HEX", normalise::args_of(call("md5", normalise::args_of(col("s"))))), T::DuckDB),
                T::DuckDB),
            "LOWER(HEX(MD5(s)))");
  // With MD5 in capitals the two calls collapse into one, because DuckDB's MD5 already returns
  // lower-case hex text. The md5 spelling above misses this and gets the general TO_HEX form.
  EXPECT_EQ(gen(rewritten(call("TO_HEX", normalise::args_of(call("MD5", normalise::args_of(col("s"))))), T::DuckDB),
                T::DuckDB),
            "MD5(s)");
}

// The two leading positions become year and month. Named arguments follow under their own names,
// in written order for the INTERVAL texts.
TEST(BigqueryCalls, MakeIntervalByTarget) {
  // Each rewrite consumes its input, so every target gets a newly built call.
  auto make = [] {
    NamedArgument day;
    day.name = ident("day");
    day.value = num("3");
    NamedArgument minute;
    minute.name = ident("minute");
    minute.value = num("5");
    NamedArgument hour;
    hour.name = ident("HOUR");
    hour.value = num("4");
    return call("MAKE_INTERVAL", normalise::args_of(num("1"), num("2"), Expression::make<Kind::NamedArgument>(std::move(minute)),
                                                    num("9"), Expression::make<Kind::NamedArgument>(std::move(day)),
                                                    Expression::make<Kind::NamedArgument>(std::move(hour))));
  };
  EXPECT_EQ(gen(rewritten(make(), T::Snowflake), T::Snowflake), "INTERVAL '1 year, 2 month, 5 minute, 3 day, 4 HOUR'");
  EXPECT_EQ(gen(rewritten(make(), T::DuckDB), T::DuckDB), "INTERVAL '1 year 2 month 5 minute 3 day 4 HOUR'");
  // BigQuery keeps the call but puts positional arguments first and sorts the named ones without
  // regard to case: day, HOUR, minute. A plain byte order would put HOUR first.
  EXPECT_EQ(gen(rewritten(make(), T::BigQuery), T::BigQuery),
            "MAKE_INTERVAL(1, 2, 9, day => 3, HOUR => 4, minute => 5)");
}

// 100,000 nested calls go through the walk's own stacks and the rewrite one node at a time: the
// numerator of SAFE_DIVIDE is moved, not copied, so nesting there costs nothing per level.
TEST(BigqueryCalls, HundredThousandNestedCalls) {
  constexpr int kDepth = 100000;
  Expression hex = col("x");
  Expression quotient = col("x");
  for (int i = 0; i < kDepth; ++i) {
    hex = call("TO_HEX", normalise::args_of(std::move(hex)));
    quotient = call("SAFE_DIVIDE", normalise::args_of(std::move(quotient), num("2")));
  }
  // The loop goes over pointers because an initializer list hands out const elements, and these
  // trees have to be moved into the walk.
  for (Expression* e : {&hex, &quotient}) {
    auto out = dialects::walk_cross_dialect_rewrite(std::move(*e), T::BigQuery, T::DuckDB);
    ASSERT_TRUE(out.has_value());
    // Checking the root is enough to show that the walk reached the outermost call: TO_HEX ends as
    // LOWER around HEX, and SAFE_DIVIDE as a CASE.
    EXPECT_TRUE(out->is(Kind::Lower) || out->is(Kind::Case));
  }
}

// Inputs that a helper does not cover pass through: a plain string is no timestamp literal, and a
// negated column is no number. The function name is compared whole, so TIMESTAM, one letter short,
// gets TIMESTAMP where TIMESTAMP itself gets TIMESTAMPTZ. In the format helpers a code without a
// counterpart, such as %j, stays as it is.
TEST(BigqueryCallHelpers, LiteralsAndCasts) {
  using namespace normalise;
  const struct {
    std::function<Expression()> make;
    std::string_view out;
  } cases[] = {
      {[] { return timestamp_literal_to_cast(lit_of(Literal(Literal::Timestamp{"2020-01-01 00:00:00"}))); },
       "CAST('2020-01-01 00:00:00' AS TIMESTAMP)"},
      {[] { return timestamp_literal_to_cast(str("x")); }, "'x'"},
      {[] { return timestamp_literal_to_cast_for_function(lit_of(Literal(Literal::Timestamp{"t"})), "TIMESTAM"); },
       "CAST('t' AS TIMESTAMP)"},
      {[] { return timestamp_literal_to_cast_for_function(lit_of(Literal(Literal::Timestamp{"t"})), "TIMESTAMP"); },
       "CAST('t' AS TIMESTAMPTZ)"},
      {[] { return timestamp_literal_to_cast_for_function(lit_of(Literal(Literal::Timestamp{"t"})), "DATETIME_ADD"); },
       "CAST('t' AS TIMESTAMP)"},
      {[] { return number_literal_to_string_literal(un<Kind::Neg>(num("5"))); }, "'-5'"},
      {[] { return number_literal_to_string_literal(un<Kind::Neg>(str("a"))); }, "'a'"},
      {[] { return number_literal_to_string_literal(num("2.5")); }, "'2.5'"},
      {[] { return number_literal_to_string_literal(un<Kind::Neg>(col("c"))); }, "-c"},
      {[] { return compact_strftime_literal(str("%x %H:%M:%S")); }, "'%D %T'"},
      {[] { return strftime_literal_to_snowflake_format(str("%Y-%m-%d %H:%M:%S")); }, "'yyyy-mm-DD HH24:MI:SS'"},
      {[] { return strftime_literal_to_snowflake_format(str("%e %B %j")); }, "'FMDD Month %j'"},
      {[] { return literal_to_timestamptz_cast(str("2020-01-01")); }, "CAST('2020-01-01' AS TIMESTAMPTZ)"},
      {[] { return literal_to_timestamptz_cast(col("c")); }, "c"},
      {[] { return cast_string_literal_to_time(str("10:00")); }, "CAST('10:00' AS TIME)"},
      {[] { return week_trunc_with_offset(col("d"), "-2"); }, "DATE_TRUNC('WEEK', d + INTERVAL '-2' DAY)"},
      {[] { return week_trunc_with_offset(col("d"), std::nullopt); }, "DATE_TRUNC('WEEK', d)"},
  };
  // The answers are all printed as DuckDB, whatever target a helper serves, so the expected texts
  // follow DuckDB's spelling.
  for (const auto& c : cases) EXPECT_EQ(gen(c.make(), T::DuckDB), c.out);
}

TEST(BigqueryCallHelpers, UnitsAndRowTypes) {
  using namespace normalise;
  // Names are matched exactly and in capitals; anything else falls back to Day. That is why WEEKS,
  // the empty name and lower-case quarter all give Day, while WEEK(MONDAY) and ISOWEEK both count
  // as Week.
  const std::pair<std::string_view, IntervalUnit> units[] = {
      {"WEEK(MONDAY)", IntervalUnit::Week}, {"ISOWEEK", IntervalUnit::Week}, {"WEEKS", IntervalUnit::Day},
      {"NANOSECOND", IntervalUnit::Day},    {"", IntervalUnit::Day},          {"MICROSECOND", IntervalUnit::Microsecond},
      {"quarter", IntervalUnit::Day},
  };
  for (const auto& [name, unit] : units) EXPECT_EQ(interval_unit_from_name(name), unit) << name;
  // The decimal point decides between DOUBLE and INTEGER. A column has no known type here and is
  // reported as VARCHAR.
  EXPECT_EQ(expression_row_type_name(num("1.5")), "DOUBLE");
  EXPECT_EQ(expression_row_type_name(num("15")), "INTEGER");
  EXPECT_EQ(expression_row_type_name(gentest::call("NOW")), "TIMESTAMP");
  EXPECT_EQ(expression_row_type_name(boolean(true)), "BOOLEAN");
  EXPECT_EQ(expression_row_type_name(col("c")), "VARCHAR");
  std::vector<std::pair<std::optional<std::string>, Expression>> fields;
  fields.emplace_back("a", num("1"));
  // A minus sign around a number still counts as constant.
  fields.emplace_back("b", un<Kind::Neg>(num("2")));
  fields.emplace_back("c", str("a"));
  EXPECT_TRUE(struct_field_values_are_constant(fields));
  // One column among the values is enough to make the whole struct non-constant.
  fields.emplace_back("d", col("x"));
  EXPECT_FALSE(struct_field_values_are_constant(fields));
  // With no fields there is nothing that could fail the test, so the answer is true.
  EXPECT_TRUE(struct_field_values_are_constant({}));
}

}  // namespace
}  // namespace vernatic

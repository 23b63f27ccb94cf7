// Date series in FROM as recursive CTEs (MySQL, Redshift, T-SQL, StarRocks) and as FLATTEN over
// a range (Snowflake).
#include "restructure_util.hpp"

namespace vernatic {
namespace {

using namespace restructure_test;

// Puts the array under an UNNEST node, the shape in which the tests below place a series in FROM.
// In a projection the same node is left alone by expand_generate_date_array.
Expression unnest_of(Expression array) {
  UnnestFunc u;
  u.this_ = std::move(array);
  return Expression::make<Kind::Unnest>(std::move(u));
}
// INTERVAL amount, the unit inside the amount's text or none.
Expression interval(Expression amount) {
  // The unit member stays unset here, so a pass has only the amount's text to find one in.
  Interval iv;
  iv.this_ = std::move(amount);
  return Expression::make<Kind::Interval>(std::move(iv));
}
// INTERVAL amount UNIT
Expression interval(Expression amount, IntervalUnit unit) {
  Interval iv;
  iv.this_ = std::move(amount);
  IntervalUnitSpec::Simple simple;
  simple.unit = unit;
  iv.unit = IntervalUnitSpec(simple);
  return Expression::make<Kind::Interval>(std::move(iv));
}
// Arguments go in as start, end and an optional step. Their number is not checked, which lets a
// test build the call with one argument.
Expression date_array(std::vector<Expression> args) { return call("GENERATE_DATE_ARRAY", std::move(args)); }
Expression date_literal(std::string_view text) { return lit(Literal(Literal::Date{std::string(text)})); }
Expression from_item(Expression item) { return select_node(Select{}.column(star()).from_(std::move(item))); }

TEST(ExpandGenerateDateArray, SeriesBecomeRecursiveCtes) {
  std::vector<TextCase> cases;
  // The step shows up in the recursive projection and again in its WHERE, so a date is tested
  // before it is added: 1, 3, 5, 7 and 9 January come out, and 11 January fails the test against
  // the 10th. The first SELECT has its own WHERE, so a start after the end gives no rows.
  cases.push_back(
      {"aliased with a column: the column names the value, the alias the table",
       select_node(Select{}.column(col("d")).from_(aliased_with_columns(
           unnest_of(date_array(list(str("2024-01-01"), str("2024-01-10"), interval(num("2"), IntervalUnit::Day)))), "t",
           {"d"}))),
       "WITH RECURSIVE _generated_dates(d) AS (SELECT CAST('2024-01-01' AS DATE) AS d WHERE CAST('2024-01-01' AS DATE) "
       "<= CAST('2024-01-10' AS DATE) UNION ALL SELECT "
       "CAST(DATE_ADD(d, INTERVAL 2 DAY) AS DATE) FROM _generated_dates WHERE CAST(DATE_ADD(d, INTERVAL 2 DAY) AS DATE) "
       "<= CAST('2024-01-10' AS DATE)) SELECT d FROM (SELECT d FROM _generated_dates) AS t"});
  // With no step the series moves by one day. The string, the DATE literal and the existing cast
  // all come out as a single CAST to DATE, so the cast on e is not doubled.
  cases.push_back(
      {"aliased without columns: the alias names the table and the value; a DATE literal and a DATE cast",
       from_item(alias(unnest_of(date_array(list(date_literal("2024-01-01"), cast(col("e"), DataType(DataType::Date{}))))),
                       "t")),
       "WITH RECURSIVE _generated_dates(t) AS (SELECT CAST('2024-01-01' AS DATE) AS t WHERE CAST('2024-01-01' AS DATE) "
       "<= CAST(e AS DATE) UNION ALL SELECT "
       "CAST(DATE_ADD(t, INTERVAL 1 DAY) AS DATE) FROM _generated_dates WHERE CAST(DATE_ADD(t, INTERVAL 1 DAY) AS DATE) "
       "<= CAST(e AS DATE)) SELECT * FROM (SELECT t FROM _generated_dates) AS t"});
  cases.push_back({"one argument is no series; a series in the projection or a subquery stays",
                   select_node(Select{}
                                   .column(unnest_of(date_array(list(col("a"), col("b")))))
                                   .from_(unnest_of(date_array(list(col("a")))))),
                   "SELECT UNNEST(GENERATE_DATE_ARRAY(a, b)) FROM UNNEST(GENERATE_DATE_ARRAY(a))"});
  // The pass returns a plain Expression, while expect_texts wants a Result, so the lambda converts
  // it.
  expect_texts(cases, [](Expression e) -> Result<Expression> { return transforms::expand_generate_date_array(std::move(e)); },
               T::MySQL);

  // Each target writes the date step in its own form.
  DateAddFunc add;
  add.this_ = col("d");
  add.interval = num("2");
  add.unit = IntervalUnit::Day;
  EXPECT_EQ(gen(Expression::make<Kind::DateAdd>(std::move(add)), T::MySQL), "DATE_ADD(d, INTERVAL 2 DAY)");
}

TEST(ExpandGenerateDateArray, StepsAsAmountAndUnit) {
  struct Row {
    const char* name;
    // Empty means the call gets two arguments only, which is not the same as a step that cannot be
    // read.
    std::optional<Expression> step;
    std::string want;
  };
  std::vector<Row> rows;
  rows.push_back({"no step", std::nullopt, "DATE_ADD(date_value, INTERVAL 1 DAY)"});
  rows.push_back({"a unit inside the text", interval(str("1 week")), "DATE_ADD(date_value, INTERVAL 1 WEEK)"});
  rows.push_back({"a plural unit word", interval(str("3 MONTHS")), "DATE_ADD(date_value, INTERVAL 3 MONTH)"});
  rows.push_back({"a unit keyword", interval(num("1"), IntervalUnit::Quarter), "DATE_ADD(date_value, INTERVAL 1 QUARTER)"});
  rows.push_back({"a number in the text", interval(str("7")), "DATE_ADD(date_value, INTERVAL 7 DAY)"});
  // A single piece counts only if it is a number: "7" above gives 7 days, while "abc" falls back
  // to the default of 1 day.
  rows.push_back({"text that is no number", interval(str("abc")), "DATE_ADD(date_value, INTERVAL 1 DAY)"});
  rows.push_back({"the amount piece is not tested", interval(str("x hours")), "DATE_ADD(date_value, INTERVAL x HOUR)"});
  // Only the unit falls back to DAY; the amount 2 is kept.
  rows.push_back({"an unknown unit word", interval(str("2 fortnights")), "DATE_ADD(date_value, INTERVAL 2 DAY)"});
  // A step that is not an INTERVAL is dropped whole, so the 5 does not survive and the default of
  // 1 day is used.
  rows.push_back({"a bare number", num("5"), "DATE_ADD(date_value, INTERVAL 1 DAY)"});
  for (Row& r : rows) {
    std::vector<Expression> args = list(col("a"), col("b"));
    if (r.step) args.push_back(std::move(*r.step));
    Expression out = transforms::expand_generate_date_array(from_item(unnest_of(date_array(std::move(args)))));
    // The right side of the CTE's UNION is the recursive member, and its first projection is the
    // next date inside a CAST; this_ takes the step out of that cast. Both references point into
    // out, which has to outlive them.
    const Union& body = out.get<Kind::Select>().with->ctes.at(0).this_.get<Kind::Union>();
    const Expression& next = body.right.get<Kind::Select>().expressions.at(0).get<Kind::Cast>().this_;
    EXPECT_EQ(sql_of(next, T::MySQL), r.want) << r.name;
  }
}

TEST(ExpandGenerateDateArray, NamesCountAcrossTheStatementAndGoFirst) {
  GenerateSeries series;
  series.start = num("1");
  series.end = num("3");
  series.step = num("1");
  // The main query's own series gets the last number, 2, because the CTE bodies p and q are
  // numbered before it.
  Select main = Select{}.column(star()).from_(unnest_of(Expression::make<Kind::GenerateSeries>(std::move(series))));
  Expression body_a = from_item(unnest_of(date_array(list(col("a"), col("b")))));
  // A UNION inside a CTE body is searched, unlike one at the top of the statement: the series on
  // its right side becomes _generated_dates_1.
  Union body_b;
  body_b.left = select_col_from("x", "s");
  body_b.right = from_item(unnest_of(date_array(list(col("c"), col("d")))));
  Expression out = transforms::expand_generate_date_array(
      with(std::move(main), ctes(cte("p", std::move(body_a)), cte("q", Expression::make<Kind::Union>(std::move(body_b))))));
  const With& w = *out.get<Kind::Select>().with;
  // The with helper leaves recursive false by default, so a true value here was set by the pass.
  EXPECT_TRUE(w.recursive);
  std::vector<std::string> names;
  for (const Cte& c : w.ctes) names.push_back(c.alias.name);
  // The generated CTEs stand ahead of p and q, whose bodies read from them. One counter serves
  // dates and numbers alike, and the first name carries no suffix.
  EXPECT_EQ(names, (std::vector<std::string>{"_generated_dates", "_generated_dates_1", "_generated_numbers_2", "p", "q"}));
  // A GENERATE_SERIES of whole numbers counts numbers, from a start within its end.
  EXPECT_EQ(sql_of(w.ctes[2].this_, T::MySQL),
            "SELECT 1 AS value WHERE 1 <= 3 UNION ALL SELECT value + 1 FROM _generated_numbers_2 WHERE value + 1 <= 3");

  // A set operation at the top is left alone.
  Union top;
  top.left = from_item(unnest_of(date_array(list(col("a"), col("b")))));
  top.right = select_col_from("x", "s");
  Expression stmt = Expression::make<Kind::Union>(std::move(top));
  // The clone has to be taken before the move below, since the pass consumes stmt.
  Expression copy = stmt.clone();
  EXPECT_EQ(transforms::expand_generate_date_array(std::move(stmt)), copy);
}

TEST(SnowflakeDateArrays, StepUnits) {
  struct Row {
    std::optional<Expression> step;
    // Empty means that no unit could be read from the step.
    std::optional<std::string> want;
  };
  std::vector<Row> rows;
  rows.push_back({std::nullopt, "DAY"});
  // Only the unit is reported; the amount 7 leaves no trace in the result.
  rows.push_back({interval(num("7"), IntervalUnit::Day), "DAY"});
  rows.push_back({interval(str("1 month")), "MONTH"});
  rows.push_back({interval(str("week")), "WEEK"});
  // After an amount, an unfamiliar word is given back in upper case with its plural kept, where
  // the MySQL expansion above falls back to DAY.
  rows.push_back({interval(str("3 fortnights")), "FORTNIGHTS"});
  // A lone word is not enough by itself: "week" gives a unit, "millisecond" gives none.
  rows.push_back({interval(str("millisecond")), std::nullopt});
  rows.push_back({interval(str("1 2 3 day")), std::nullopt});
  rows.push_back({num("1"), std::nullopt});
  rows.push_back({interval(num("1")), std::nullopt});
  // A null pointer stands for a missing step and yields DAY, whereas a step that is present but
  // unreadable yields no unit.
  for (const Row& r : rows)
    EXPECT_EQ(dialects::generate_date_array_step_unit(r.step ? &*r.step : nullptr), r.want)
        << (r.step ? sql_of(*r.step) : "no step");
}

TEST(SnowflakeDateArrays, ArraySizeAndFromForms) {
  UnaryFunc size;
  size.this_ = date_array(list(col("a"), col("b")));
  Expression sized = select_node(Select{}.column(Expression::make<Kind::ArraySize>(std::move(size))));
  auto out = dialects::walk_rewrite_date_functions_for_snowflake(std::move(sized));
  ASSERT_TRUE(out);
  const Expression& size_of = out->get<Kind::Select>().expressions.at(0);
  ASSERT_TRUE(size_of.is(Kind::ArraySize));
  // The array inside ARRAY_SIZE has become a subquery that gathers the series rows back into an
  // array. These references point into out, so it must stay alive and unmoved until the checks are
  // done.
  const Select& aggregated = size_of.get<Kind::ArraySize>().this_.get<Kind::Subquery>().this_.get<Kind::Select>();
  const AggFunc& agg = aggregated.expressions.at(0).get<Kind::ArrayAgg>();
  EXPECT_TRUE(agg.this_.is(Kind::Star));
  EXPECT_EQ(agg.name, "ARRAY_AGG");
  // ARRAY_GENERATE_RANGE leaves out its upper bound, hence the + 1: from 1 to 3 January DATEDIFF
  // gives 2, the range is 0, 1, 2, and both end dates are included. FLATTEN yields six columns,
  // and value holds the offset that DATEADD adds to a.
  EXPECT_EQ(sql_of(aggregated.from->expressions.at(0), T::Snowflake),
            "(SELECT DATEADD(DAY, CAST(value AS INT), a) AS value FROM TABLE(FLATTEN(INPUT => ARRAY_GENERATE_RANGE(0, "
            "DATEDIFF(DAY, a, b) + 1))) AS _t0(seq, key, path, index, value, this))");
  EXPECT_EQ(gen(*out, T::Snowflake),
                   "SELECT ARRAY_SIZE((SELECT ARRAY_AGG(*) FROM (SELECT DATEADD(DAY, CAST(value AS INT), a) AS value "
                   "FROM TABLE(FLATTEN(INPUT => ARRAY_GENERATE_RANGE(0, DATEDIFF(DAY, a, b) + 1))) AS _t0(seq, key, "
                   "path, index, value, this))))");

  struct Row {
    const char* name;
    Expression input;
    std::string want;
  };
  std::vector<Row> rows;
  // The column name day takes the place of value in FLATTEN's column list and also names the date
  // that comes out. The alias d is used twice, inside with six columns and outside with one. The
  // step's unit goes into both DATEADD and DATEDIFF.
  rows.push_back({"aliased with columns",
                  from_item(aliased_with_columns(
                      unnest_of(date_array(list(col("a"), col("b"), interval(num("1"), IntervalUnit::Week)))), "d", {"day"})),
                  "SELECT * FROM (SELECT DATEADD(WEEK, CAST(day AS INT), a) AS day FROM TABLE(FLATTEN(INPUT => "
                  "ARRAY_GENERATE_RANGE(0, DATEDIFF(WEEK, a, b) + 1))) AS d(seq, key, path, index, day, this)) AS d(day)"});
  {
    Select two = Select{}.column(star()).from_(table("t"));
    // A bare number has no readable unit, so this item stays as written and the search goes on to
    // the next one.
    two.from->expressions.push_back(unnest_of(date_array(list(col("a"), col("b"), num("1")))));
    two.from->expressions.push_back(unnest_of(date_array(list(col("a"), col("b")))));
    rows.push_back({"the first item with a readable step, unaliased", select_node(std::move(two)),
                    "SELECT * FROM t, UNNEST(GENERATE_DATE_ARRAY(a, b, 1)), (SELECT DATEADD(DAY, CAST(value AS INT), a) "
                    "AS value FROM TABLE(FLATTEN(INPUT => ARRAY_GENERATE_RANGE(0, DATEDIFF(DAY, a, b) + 1))) AS _t0(seq, "
                    "key, path, index, value, this))"});
  }
  for (Row& r : rows) {
    auto got = dialects::walk_rewrite_date_functions_for_snowflake(std::move(r.input));
    ASSERT_TRUE(got) << r.name;
    EXPECT_EQ(sql_of(*got, T::Snowflake), r.want) << r.name;
  }
}

}  // namespace
}  // namespace vernatic

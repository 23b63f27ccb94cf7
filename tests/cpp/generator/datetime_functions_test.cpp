// Date and time writers: date parts and unit words, date arithmetic and differences, truncation,
// Unix time, constructors, the current date-time values, series generators and time zones.
#include "function_cases.hpp"
#include "sql/worker.hpp"

namespace vernatic::gentest {
namespace {

using F = DateTimeField;

// 2024-01-02 03:04:05 as the six parts of MAKE_TIMESTAMP.
void ymdhms(MakeTimestampFunc& m) {
  // Every part has a value of its own, so a swapped pair would show in the written call.
  m.year = num("2024");
  m.month = num("1");
  m.day = num("2");
  m.hour = num("3");
  m.minute = num("4");
  m.second = num("5");
}

// The source column is fixed to d, so the cases differ in the field and the target alone.
Expression extract(DateTimeField field) {
  ExtractFunc e;
  e.this_ = col("d");
  e.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(e));
}

// T-SQL and Fabric have no EXTRACT and get DATEPART(unit, d). Spark, Hive and Databricks keep
// EXTRACT but write the unit in lower case, and the other targets write it in upper case. The day
// of week has three spellings: WEEKDAY in T-SQL, DAYOFWEEK in Snowflake and DuckDB, and DOW in
// PostgreSQL, which Spark writes as dow.
TEST(DateParts, ExtractPerTarget) {
  auto year = [] { return extract(F::Year{}); };
  auto dow = [] { return extract(F::DayOfWeek{}); };
  auto doy = [] { return extract(F::DayOfYear{}); };
  // Only the word WEEK follows the letter case of the target or the settings. The day in
  // parentheses stays as given, so Databricks writes week(MONDAY), and so does BigQuery with
  // lower-case keywords.
  auto week_monday = [] { return extract(F::WeekWithModifier{"MONDAY"}); };
  // Custom text is taken as it is: isoyear stays in lower case even in PostgreSQL, where the named
  // fields are written in upper case.
  auto isoyear = [] { return extract(F::Custom{"isoyear"}); };
  // A row holds a label, a function that builds the tree, the target, the expected text and, where
  // needed, a change to the settings such as lower_kw. The label is shared by rows that test one
  // rule on several targets.
  check_cases({
      {"year", year, D::TSQL, "DATEPART(YEAR, d)"},
      {"year", year, D::Fabric, "DATEPART(YEAR, d)"},
      {"year", year, D::Spark, "EXTRACT(year FROM d)"},
      {"year", year, D::Hive, "EXTRACT(year FROM d)"},
      {"year", year, D::Databricks, "EXTRACT(year FROM d)"},
      {"year", year, D::PostgreSQL, "EXTRACT(YEAR FROM d)"},
      {"year", year, D::Snowflake, "EXTRACT(YEAR FROM d)"},
      {"year", year, std::nullopt, "EXTRACT(YEAR FROM d)"},
      {"day of week", dow, D::TSQL, "DATEPART(WEEKDAY, d)"},
      {"day of week", dow, D::Snowflake, "EXTRACT(DAYOFWEEK FROM d)"},
      {"day of week", dow, D::DuckDB, "EXTRACT(DAYOFWEEK FROM d)"},
      {"day of week", dow, D::Spark, "EXTRACT(dow FROM d)"},
      {"day of week", dow, D::PostgreSQL, "EXTRACT(DOW FROM d)"},
      {"day of year", doy, D::TSQL, "DATEPART(DAYOFYEAR, d)"},
      {"day of year", doy, D::DuckDB, "EXTRACT(DAYOFYEAR FROM d)"},
      {"day of year", doy, D::Hive, "EXTRACT(doy FROM d)"},
      {"week modifier", week_monday, D::BigQuery, "EXTRACT(WEEK(MONDAY) FROM d)"},
      {"week modifier", week_monday, D::Databricks, "EXTRACT(week(MONDAY) FROM d)"},
      {"custom", isoyear, D::PostgreSQL, "EXTRACT(isoyear FROM d)"},
      {"custom", isoyear, D::Spark, "EXTRACT(isoyear FROM d)"},
      {"custom", isoyear, D::TSQL, "DATEPART(isoyear, d)"},
      {"timezone minute", [] { return extract(F::TimezoneMinute{}); }, D::PostgreSQL,
       "EXTRACT(TIMEZONE_MINUTE FROM d)"},
      {"timezone minute", [] { return extract(F::TimezoneMinute{}); }, D::Spark, "EXTRACT(timezone_minute FROM d)"},
      {"lower keywords", year, std::nullopt, "extract(year from d)", lower_kw},
      {"lower keywords", year, D::TSQL, "datepart(year, d)", lower_kw},
      {"lower keywords", dow, D::Snowflake, "extract(dayofweek from d)", lower_kw},
      {"lower keywords keep the modifier", week_monday, D::BigQuery, "extract(week(MONDAY) from d)", lower_kw},
  });
}

// An empty unit leaves the second argument out, so LAST_DAY(d) is written and no default unit is
// filled in.
Expression last_day(std::optional<DateTimeField> unit) {
  LastDayFunc l;
  l.this_ = col("d");
  l.unit = std::move(unit);
  return Expression::make<Kind::LastDay>(std::move(l));
}

TEST(DateParts, LastDayWeekAndNames) {
  // BigQuery reduces this unit to WEEK and loses the starting day, while Snowflake keeps
  // WEEK(SUNDAY).
  auto sunday = [] { return last_day(F::WeekWithModifier{"SUNDAY"}); };
  check_cases({
      {"week modifier dropped", sunday, D::BigQuery, "LAST_DAY(d, WEEK)"},
      {"week modifier kept", sunday, D::Snowflake, "LAST_DAY(d, WEEK(SUNDAY))"},
      {"no unit", [] { return last_day(std::nullopt); }, D::MySQL, "LAST_DAY(d)"},
      {"month", [] { return last_day(F::Month{}); }, D::BigQuery, "LAST_DAY(d, MONTH)"},
      {"lower", [] { return last_day(std::nullopt); }, std::nullopt, "last_day(d)", lower_kw},
      {"week", [] { return node_of<Kind::Week>([](Week& w) { w.this_ = col("d"); }); }, D::MySQL, "WEEK(d)"},
      {"week mode", [] { return node_of<Kind::Week>([](Week& w) {
         w.this_ = col("d");
         // The mode becomes the second argument of WEEK; without it the call has the column alone.
         w.mode = num("3");
       }); },
       D::MySQL, "WEEK(d, 3)"},
      {"dayname", [] { return node_of<Kind::Dayname>([](Dayname& n) {
         n.this_ = col("d");
         // The flag is set to show that it leaves no trace: the expected text is DAYNAME(d) with
         // no second argument. The MONTHNAME row does the same.
         n.abbreviated = boolean(true);
       }); },
       D::DuckDB, "DAYNAME(d)"},
      {"monthname", [] { return node_of<Kind::Monthname>([](Monthname& n) {
         n.this_ = col("d");
         n.abbreviated = boolean(true);
       }); },
       D::MySQL, "MONTHNAME(d)"},
  });
}

// Unit words of differences are always singular; the plural belongs to interval values whose
// target reads it.
TEST(DateParts, IntervalUnitWords) {
  auto diff = [](IntervalUnit u) {
    DateDiffFunc d;
    // this_ is the end and expression is the start. The form with a unit writes the start first,
    // so b and a stored here come out as DATEDIFF(unit, a, b).
    d.this_ = col("b");
    d.expression = col("a");
    d.unit = u;
    return Expression::make<Kind::DateDiff>(std::move(d));
  };
  EXPECT_EQ(gen(diff(IntervalUnit::Nanosecond)), "DATEDIFF(NANOSECOND, a, b)");
  EXPECT_EQ(gen_with(diff(IntervalUnit::Quarter), lower_keywords()), "datediff(quarter, a, b)");
  auto plural = [] {
    Interval i;
    i.this_ = str("2");
    // The second field asks for the plural. The target without a dialect honours it and writes
    // quarters, while BigQuery writes QUARTER and also takes the 2 out of its quotes.
    i.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{IntervalUnit::Quarter, true});
    return Expression::make<Kind::Interval>(std::move(i));
  };
  EXPECT_EQ(gen_with(plural(), lower_keywords()), "interval '2' quarters");
  EXPECT_EQ(gen(plural(), D::BigQuery), "INTERVAL 2 QUARTER");
}

// Addition and subtraction share one payload and differ in the kind alone. Any k other than
// DateAdd builds a DateSub, so callers must pass one of these two.
Expression date_add(Kind k, Expression amount, IntervalUnit unit) {
  DateAddFunc f;
  f.this_ = col("x");
  f.interval = std::move(amount);
  f.unit = unit;
  return k == Kind::DateAdd ? Expression::make<Kind::DateAdd>(std::move(f)) : Expression::make<Kind::DateSub>(std::move(f));
}

// Three shapes are covered. Trino and Presto put the quoted unit first and the date last.
// PostgreSQL has no such function and uses an operator with an interval string. MySQL, Snowflake
// and the target without a dialect pass INTERVAL as the second argument. A subtraction keeps its
// amount positive and shows in the name or in the operator.
TEST(DateArithmetic, DateAddPerTarget) {
  auto add5 = [] { return date_add(Kind::DateAdd, num("5"), IntervalUnit::Day); };
  auto sub5 = [] { return date_add(Kind::DateSub, num("5"), IntervalUnit::Month); };
  // A column may hold any type, so Trino gets it cast to BIGINT. PostgreSQL cannot place it inside
  // the interval string, where n would be plain text, and multiplies an interval of one unit by
  // it.
  auto by_column = [] { return date_add(Kind::DateAdd, col("n"), IntervalUnit::Day); };
  // For Trino and Presto the cast is skipped when the amount is visibly an integer: a literal, a
  // sum of integers, a negation or a parenthesised integer. 2.5 is cast. For PostgreSQL a text
  // amount is quoted twice: "5 x" becomes the literal '5 x', and its quotes are doubled inside the
  // interval string, giving '''5 x'' DAY'. The quote in "1'; DROP" is doubled at both steps, which
  // makes four.
  check_cases({
      {"unit first", add5, D::Trino, "DATE_ADD('DAY', 5, x)"},
      {"unit first", add5, D::Presto, "DATE_ADD('DAY', 5, x)"},
      {"interval string", add5, D::PostgreSQL, "x + INTERVAL '5 DAY'"},
      {"interval argument", add5, D::MySQL, "DATE_ADD(x, INTERVAL 5 DAY)"},
      {"interval argument", add5, D::Snowflake, "DATE_ADD(x, INTERVAL 5 DAY)"},
      {"interval argument", add5, std::nullopt, "DATE_ADD(x, INTERVAL 5 DAY)"},
      {"subtraction", sub5, D::PostgreSQL, "x - INTERVAL '5 MONTH'"},
      {"subtraction keeps its name and sign", sub5, D::Trino, "DATE_SUB('MONTH', 5, x)"},
      {"subtraction", sub5, D::MySQL, "DATE_SUB(x, INTERVAL 5 MONTH)"},
      {"column amount cast", by_column, D::Trino, "DATE_ADD('DAY', CAST(n AS BIGINT), x)"},
      {"integer sum kept", [] { return date_add(Kind::DateAdd, bin<Kind::Add>(num("2"), num("3")), IntervalUnit::Day); },
       D::Trino, "DATE_ADD('DAY', 2 + 3, x)"},
      {"negation kept", [] { return date_add(Kind::DateAdd, un<Kind::Neg>(paren(num("5"))), IntervalUnit::Day); },
       D::Presto, "DATE_ADD('DAY', -(5), x)"},
      {"parenthesised kept", [] { return date_add(Kind::DateAdd, paren(num("5")), IntervalUnit::Day); }, D::Trino,
       "DATE_ADD('DAY', (5), x)"},
      {"decimal cast", [] { return date_add(Kind::DateAdd, num("2.5"), IntervalUnit::Day); }, D::Trino,
       "DATE_ADD('DAY', CAST(2.5 AS BIGINT), x)"},
      // A string that holds a number is the quantity itself; any other string stays one literal.
      {"numeric string amount", [] { return date_add(Kind::DateAdd, str("5"), IntervalUnit::Day); },
       D::PostgreSQL, "x + INTERVAL '5 DAY'"},
      {"numeric string amount", [] { return date_add(Kind::DateSub, str("-2.5"), IntervalUnit::Hour); },
       D::PostgreSQL, "x - INTERVAL '-2.5 HOUR'"},
      {"string amount quoted inside", [] { return date_add(Kind::DateAdd, str("5 x"), IntervalUnit::Day); },
       D::PostgreSQL, "x + INTERVAL '''5 x'' DAY'"},
      {"string amount quoted inside", [] { return date_add(Kind::DateAdd, str("1'; DROP"), IntervalUnit::Day); },
       D::PostgreSQL, "x + INTERVAL '''1''''; DROP'' DAY'"},
      {"string amount quoted inside", [] { return date_add(Kind::DateAdd, str("-"), IntervalUnit::Day); },
       D::PostgreSQL, "x + INTERVAL '''-'' DAY'"},
      {"negative amount inside", [] { return date_add(Kind::DateAdd, un<Kind::Neg>(num("5")), IntervalUnit::Day); },
       D::PostgreSQL, "x + INTERVAL '-5 DAY'"},
      // An amount that is not a constant is counted in units: inside the string it would be text.
      {"column amount counted", by_column, D::PostgreSQL, "x + n * INTERVAL '1 DAY'"},
      {"column amount counted", [] { return date_add(Kind::DateSub, col("n"), IntervalUnit::Month); }, D::PostgreSQL,
       "x - n * INTERVAL '1 MONTH'"},
      {"compound amount grouped", [] {
         // The sum needs its parentheses: in x + a + 1 * INTERVAL '1 WEEK' the product would bind
         // first and only the 1 would be counted in weeks.
         return date_add(Kind::DateAdd, bin<Kind::Add>(col("a"), num("1")), IntervalUnit::Week);
       },
       D::PostgreSQL, "x + (a + 1) * INTERVAL '1 WEEK'"},
      {"column amount lower", by_column, D::PostgreSQL, "x + n * interval '1 day'", lower_kw},
      {"lower", add5, std::nullopt, "date_add(x, interval 5 day)", lower_kw},
      {"lower", by_column, D::Trino, "date_add('day', cast(n as bigint), x)", lower_kw},
      {"lower", add5, D::PostgreSQL, "x + interval '5 day'", lower_kw},
  });
}

TEST(DateArithmetic, DifferencesAndOtherForms) {
  // The function returns a maker that runs later, inside check_cases, so u is captured by value; a
  // reference would point to a parameter that is gone by then.
  auto diff = [](std::optional<IntervalUnit> u) {
    return [u] { return node_of<Kind::DateDiff>([&](DateDiffFunc& d) {
      // x is the end and y the start. With a unit the text is DATEDIFF(WEEK, y, x), while MySQL
      // without a unit keeps the stored order and writes DATEDIFF(x, y).
      d.this_ = col("x");
      d.expression = col("y");
      d.unit = u;
    }); };
  };
  // Ties a unit text to one of the builders below, which gives the argument-free maker that the
  // table needs.
  auto unit_text = [](auto make, std::optional<std::string> unit) {
    return [make, unit] { return make(unit); };
  };
  auto time_add = [](std::optional<std::string> unit) {
    return node_of<Kind::TimeAdd>([&](TimeAdd& t) {
      t.this_ = col("x");
      t.expression = num("5");
      // The unit of this node is free text and not an enum value. It is written as given, so
      // "minute" is not raised to upper case, and an empty one drops the third argument.
      t.unit = unit;
    });
  };
  auto time_diff = [](std::optional<std::string> unit) {
    return node_of<Kind::TimeDiff>([&](TimeDiff& t) {
      t.this_ = col("x");
      // No swap happens here: TIME_DIFF writes x and y in the stored order, unlike DATEDIFF with a
      // unit.
      t.expression = col("y");
      t.unit = unit;
    });
  };
  check_cases({
      {"datediff unit first: start, then end", diff(IntervalUnit::Week), D::TSQL, "DATEDIFF(WEEK, y, x)"},
      {"datediff unit first: start, then end", diff(IntervalUnit::Week), D::PostgreSQL, "DATEDIFF(WEEK, y, x)"},
      {"datediff without unit", diff(std::nullopt), D::MySQL, "DATEDIFF(x, y)"},
      {"datediff lower", diff(IntervalUnit::Day), std::nullopt, "datediff(day, y, x)", lower_kw},
      {"date_bin", [] { return node_of<Kind::DateBin>([](DateBin& b) {
         b.this_ = col("i");
         b.expression = col("t");
         // Unit and zone are set and do not appear in the expected DATE_BIN(i, t); the origin, in
         // the next row, is written as the third argument.
         b.unit = "minute";
         b.zone = str("UTC");
       }); },
       D::PostgreSQL, "DATE_BIN(i, t)"},
      {"date_bin origin", [] { return node_of<Kind::DateBin>([](DateBin& b) {
         b.this_ = col("i");
         b.expression = col("t");
         b.origin = col("o");
       }); },
       D::DuckDB, "DATE_BIN(i, t, o)"},
      {"datetime", [] { return node_of<Kind::Datetime>([](Datetime& d) { d.this_ = col("x"); }); }, D::BigQuery,
       "DATETIME(x)"},
      {"datetime two", [] { return node_of<Kind::Datetime>([](Datetime& d) {
         d.this_ = col("x");
         // The optional second argument is a plain string literal here and keeps its quotes in the
         // call.
         d.expression = str("UTC");
       }); },
       D::BigQuery, "DATETIME(x, 'UTC')"},
      {"time_add", unit_text(time_add, "MINUTE"), D::BigQuery, "TIME_ADD(x, 5, MINUTE)"},
      {"time_add unit kept lower", unit_text(time_add, "minute"), D::BigQuery, "TIME_ADD(x, 5, minute)"},
      {"time_add no unit", unit_text(time_add, std::nullopt), std::nullopt, "TIME_ADD(x, 5)"},
      {"time_sub", [] { return node_of<Kind::TimeSub>([](TimeSub& t) {
         t.this_ = col("x");
         t.expression = num("5");
         // TIME_SUB puts the bare amount and the unit in the call, without the word INTERVAL that
         // TIMESTAMP_SUB uses further down.
         t.unit = "HOUR";
       }); },
       D::BigQuery, "TIME_SUB(x, 5, HOUR)"},
      {"time_diff", unit_text(time_diff, "SECOND"), D::BigQuery, "TIME_DIFF(x, y, SECOND)"},
      {"time_diff lower", unit_text(time_diff, "SECOND"), D::BigQuery, "time_diff(x, y, second)", lower_kw},
  });
}

// R is the payload type and K the node kind it belongs to. The two are given separately, so each
// call has to name a matching pair, and R needs the fields this_, expression and unit.
template <typename R, Kind K>
Expression with_unit(std::optional<std::string> unit, Expression amount = num("1")) {
  R r{};
  r.this_ = col("x");
  r.expression = std::move(amount);
  r.unit = std::move(unit);
  return Expression::make<K>(std::move(r));
}

// Within this family TIMESTAMP_SUB alone wraps its amount in INTERVAL; TIMESTAMP_ADD and the
// DATETIME calls list amount and unit as plain arguments. The unit text is lowered with lower-case
// keywords but never raised, so "day" stays as it is under the default settings. The differences
// keep the stored order of their operands.
TEST(DateArithmetic, TimestampAndDatetimeFamily) {
  check_cases({
      {"timestamp_add", [] { return with_unit<TimestampAdd, Kind::TimestampAdd>("DAY"); }, D::BigQuery,
       "TIMESTAMP_ADD(x, 1, DAY)"},
      {"timestamp_add", [] { return with_unit<TimestampAdd, Kind::TimestampAdd>("DAY"); }, D::TSQL,
       "TIMESTAMP_ADD(x, 1, DAY)"},
      {"timestamp_sub interval", [] { return with_unit<TimestampSub, Kind::TimestampSub>("DAY"); }, D::BigQuery,
       "TIMESTAMP_SUB(x, INTERVAL 1 DAY)"},
      {"timestamp_sub no unit", [] { return with_unit<TimestampSub, Kind::TimestampSub>(std::nullopt); }, D::BigQuery,
       "TIMESTAMP_SUB(x, INTERVAL 1)"},
      {"timestamp_sub lower", [] { return with_unit<TimestampSub, Kind::TimestampSub>("DAY"); }, D::BigQuery,
       "timestamp_sub(x, interval 1 day)", lower_kw},
      {"unit never upper-cased", [] { return with_unit<DatetimeAdd, Kind::DatetimeAdd>("day"); }, D::BigQuery,
       "DATETIME_ADD(x, 1, day)"},
      {"datetime_sub sign kept", [] {
         // A negative amount is not folded into the opposite call: DATETIME_SUB(x, -5) keeps both
         // the name and the sign. No unit is given, so the call ends after the amount.
         return with_unit<DatetimeSub, Kind::DatetimeSub>(std::nullopt, un<Kind::Neg>(num("5")));
       },
       D::BigQuery, "DATETIME_SUB(x, -5)"},
      {"timestamp_diff in order", [] { return with_unit<TimestampDiff, Kind::TimestampDiff>("HOUR", col("b")); },
       D::BigQuery, "TIMESTAMP_DIFF(x, b, HOUR)"},
      {"datetime_diff", [] { return with_unit<DatetimeDiff, Kind::DatetimeDiff>(std::nullopt, col("b")); },
       D::BigQuery, "DATETIME_DIFF(x, b)"},
      {"ts_or_ds_diff", [] { return with_unit<TsOrDsDiff, Kind::TsOrDsDiff>("DAY", col("b")); }, std::nullopt,
       "TS_OR_DS_DIFF(x, b, DAY)"},
      {"ts_or_ds_add lower", [] { return node_of<Kind::TsOrDsAdd>([](TsOrDsAdd& t) {
         t.this_ = col("x");
         t.expression = col("e");
         // The unit is a string and is lowered together with the function name when keywords are
         // in lower case.
         t.unit = "DAY";
       }); },
       std::nullopt, "ts_or_ds_add(x, e, day)", lower_kw},
      {"ts_or_ds_add return type", [] { return node_of<Kind::TsOrDsAdd>([](TsOrDsAdd& t) {
         t.this_ = col("x");
         t.expression = col("e");
         // With no unit set, the return type moves up to the third place and is written as a type
         // name, DATE.
         t.return_type = type_node(DataType::Date{});
       }); },
       std::nullopt, "TS_OR_DS_ADD(x, e, DATE)"},
      {"previous_day", [] { return node_of<Kind::PreviousDay>([](PreviousDay& p) {
         p.this_ = col("d");
         // The weekday is an ordinary string argument, so its quotes stay.
         p.expression = str("MO");
       }); },
       D::Snowflake, "PREVIOUS_DAY(d, 'MO')"},
  });
}

// The two kinds carry the same payload, and TimestampTrunc is also written as DATE_TRUNC('MONTH',
// x). Any k other than DateTrunc builds the timestamp form.
Expression trunc(Kind k, DateTimeField unit) {
  DateTruncFunc t;
  t.this_ = col("x");
  t.unit = std::move(unit);
  return k == Kind::DateTrunc ? Expression::make<Kind::DateTrunc>(std::move(t))
                              : Expression::make<Kind::TimestampTrunc>(std::move(t));
}

// DATE_TRUNC has its unit first and in quotes, whatever the target in these rows. DATETIME_TRUNC,
// TIME_TRUNC and TIME_SLICE have it after the value and unquoted, because their unit is stored as
// text.
TEST(Truncation, FixedForms) {
  auto month = [] { return trunc(Kind::DateTrunc, F::Month{}); };
  check_cases({
      {"date_trunc", month, D::BigQuery, "DATE_TRUNC('MONTH', x)"},
      {"date_trunc", month, D::TSQL, "DATE_TRUNC('MONTH', x)"},
      {"date_trunc lower", month, std::nullopt, "date_trunc('month', x)", lower_kw},
      {"timestamp_trunc", [] { return trunc(Kind::TimestampTrunc, F::Month{}); }, D::PostgreSQL,
       "DATE_TRUNC('MONTH', x)"},
      {"date_trunc day of week", [] { return trunc(Kind::DateTrunc, F::DayOfWeek{}); }, D::DuckDB,
       "DATE_TRUNC('DAYOFWEEK', x)"},
      {"datetime_trunc", [] { return node_of<Kind::DatetimeTrunc>([](DatetimeTrunc& t) {
         t.this_ = col("x");
         // The modifier is part of one text here, so lower-case keywords turn the whole of it into
         // week(monday). In EXTRACT, where the modifier is a separate field, MONDAY keeps its
         // case.
         t.unit = "WEEK(MONDAY)";
       }); },
       D::BigQuery, "DATETIME_TRUNC(x, WEEK(MONDAY))"},
      {"datetime_trunc zone", [] { return node_of<Kind::DatetimeTrunc>([](DatetimeTrunc& t) {
         t.this_ = col("x");
         t.unit = "WEEK(MONDAY)";
         // The zone is written after the unit in DATETIME_TRUNC, but the same field is left out of
         // TIME_TRUNC below.
         t.zone = col("z");
       }); },
       D::BigQuery, "DATETIME_TRUNC(x, WEEK(MONDAY), z)"},
      {"datetime_trunc lower", [] { return node_of<Kind::DatetimeTrunc>([](DatetimeTrunc& t) {
         t.this_ = col("x");
         t.unit = "WEEK(MONDAY)";
       }); },
       D::BigQuery, "datetime_trunc(x, week(monday))", lower_kw},
      {"time_trunc zone unwritten", [] { return node_of<Kind::TimeTrunc>([](TimeTrunc& t) {
         t.this_ = col("x");
         t.unit = "HOUR";
         t.zone = col("z");
       }); },
       D::BigQuery, "TIME_TRUNC(x, HOUR)"},
      {"time_slice kind unwritten", [] { return node_of<Kind::TimeSlice>([](TimeSlice& t) {
         t.this_ = col("x");
         t.expression = num("4");
         t.unit = "HOUR";
         // The kind is set and must not show up in the text, which ends with the unit.
         t.kind = "END";
       }); },
       D::Snowflake, "TIME_SLICE(x, 4, HOUR)"},
  });
}

// The scale is the power of ten that separates the value from seconds: 3 means milliseconds, 6
// microseconds, 9 nanoseconds. An empty scale is kept apart from 0, because some targets write the
// two differently.
Expression unix_to_time(std::optional<std::int64_t> scale, Expression value = col("x")) {
  UnixToTime u;
  u.this_ = std::move(value);
  u.scale = scale;
  return Expression::make<Kind::UnixToTime>(std::move(u));
}

TEST(UnixTime, ToTimestampByScale) {
  // Returns a maker for the given scale, captured by value because the table calls it after s has
  // returned.
  auto s = [](std::optional<std::int64_t> scale) { return [scale] { return unix_to_time(scale); }; };
  // Targets with a function for the scale use it, as BigQuery does with TIMESTAMP_MILLIS. Others
  // divide down to seconds: at scale 9 a value of 3000000000 divided by POWER(10, 9) is 3 seconds.
  // Snowflake writes the scale only when it is above zero, while PostgreSQL writes any scale that
  // is set, 0 and -3 included. Fixed pieces such as POWER and the outer CAST of the BigQuery form
  // stay in upper case under lower_kw.
  check_cases({
      {"seconds", s(0), D::BigQuery, "TIMESTAMP_SECONDS(x)"},
      {"millis", s(3), D::BigQuery, "TIMESTAMP_MILLIS(x)"},
      {"micros", s(6), D::BigQuery, "TIMESTAMP_MICROS(x)"},
      {"nanos", s(9), D::BigQuery, "TIMESTAMP_SECONDS(CAST(x / POWER(10, 9) AS INT64))"},
      {"seconds", s(std::nullopt), D::Spark, "CAST(FROM_UNIXTIME(x) AS TIMESTAMP)"},
      {"millis", s(3), D::Spark, "TIMESTAMP_MILLIS(x)"},
      {"micros", s(6), D::Databricks, "TIMESTAMP_MICROS(x)"},
      {"nanos", s(9), D::Spark, "TIMESTAMP_SECONDS(x / POWER(10, 9))"},
      {"seconds", s(0), D::DuckDB, "TO_TIMESTAMP(x)"},
      {"millis", s(3), D::DuckDB, "EPOCH_MS(x)"},
      {"micros", s(6), D::DuckDB, "MAKE_TIMESTAMP(x)"},
      {"nanos", s(9), D::DuckDB, "TO_TIMESTAMP(x / POWER(10, 9)) AT TIME ZONE 'UTC'"},
      {"seconds", s(0), D::Trino, "FROM_UNIXTIME(x)"},
      {"millis", s(3), D::Trino, "FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 3))"},
      {"millis", s(3), D::Presto, "FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 3))"},
      {"seconds", s(std::nullopt), D::Hive, "FROM_UNIXTIME(x)"},
      {"nanos", s(9), D::Hive, "FROM_UNIXTIME(x / POWER(10, 9))"},
      {"seconds", s(0), D::Redshift, "(TIMESTAMP 'epoch' + x * INTERVAL '1 SECOND')"},
      {"millis", s(3), D::Redshift, "(TIMESTAMP 'epoch' + (x / POWER(10, 3)) * INTERVAL '1 SECOND')"},
      {"millis", s(3), D::Snowflake, "TO_TIMESTAMP(x, 3)"},
      {"no scale", s(std::nullopt), D::Snowflake, "TO_TIMESTAMP(x)"},
      {"zero scale", s(0), D::Snowflake, "TO_TIMESTAMP(x)"},
      {"negative scale", s(-3), D::Snowflake, "TO_TIMESTAMP(x)"},
      {"millis", s(3), D::PostgreSQL, "TO_TIMESTAMP(x, 3)"},
      {"no scale", s(std::nullopt), D::PostgreSQL, "TO_TIMESTAMP(x)"},
      {"zero scale", s(0), D::PostgreSQL, "TO_TIMESTAMP(x, 0)"},
      {"negative scale", s(-3), D::PostgreSQL, "TO_TIMESTAMP(x, -3)"},
      {"any scale", s(3), D::Oracle, "TO_DATE('1970-01-01', 'YYYY-MM-DD') + (x / 86400)"},
      {"any scale", s(3), D::Doris, "FROM_UNIXTIME(x)"},
      {"any scale", s(6), D::StarRocks, "FROM_UNIXTIME(x)"},
      {"any scale", s(3), D::Exasol, "FROM_POSIX_TIME(x)"},
      {"fixed parts stay upper", s(9), D::BigQuery, "timestamp_seconds(CAST(x / POWER(10, 9) AS INT64))", lower_kw},
      {"keywords lower", s(0), D::Spark, "cast(from_unixtime(x) as timestamp)", lower_kw},
      {"fixed parts stay upper", s(3), D::Redshift, "(TIMESTAMP 'epoch' + (x / POWER(10, 3)) * INTERVAL '1 SECOND')",
       lower_kw},
      {"keywords lower", s(9), D::DuckDB, "to_timestamp(x / POWER(10, 9)) at time zone 'UTC'", lower_kw},
  });
}

// The writer's own operators keep a compound value grouped.
TEST(UnixTime, CompoundValuesKeepTheirGrouping) {
  // A sum is the telling operand: division and multiplication bind tighter, so a + b / POWER(10,
  // 3) would scale b alone.
  auto sum = [] { return bin<Kind::Add>(col("a"), col("b")); };
  EXPECT_EQ(gen(unix_to_time(3, sum()), D::Redshift),
            "(TIMESTAMP 'epoch' + ((a + b) / POWER(10, 3)) * INTERVAL '1 SECOND')");
  // Scale 0 needs no division, yet the sum still gets parentheses because it is multiplied by the
  // interval.
  EXPECT_EQ(gen(unix_to_time(0, sum()), D::Redshift), "(TIMESTAMP 'epoch' + (a + b) * INTERVAL '1 SECOND')");
  EXPECT_EQ(gen(unix_to_time(9, sum()), D::DuckDB), "TO_TIMESTAMP((a + b) / POWER(10, 9)) AT TIME ZONE 'UTC'");
  EXPECT_EQ(gen(unix_to_time(0, sum()), D::Oracle), "TO_DATE('1970-01-01', 'YYYY-MM-DD') + ((a + b) / 86400)");
  // The value is inside a call here, but the division is in there with it, so the grouping is
  // still needed.
  EXPECT_EQ(gen(unix_to_time(9, sum()), D::Hive), "FROM_UNIXTIME((a + b) / POWER(10, 9))");
  // Inside a call's own parentheses nothing changes.
  EXPECT_EQ(gen(unix_to_time(3, sum()), D::BigQuery), "TIMESTAMP_MILLIS(a + b)");
  // CAST puts its own parentheses around the sum, so the division after it acts on the whole value
  // and no extra pair is written.
  EXPECT_EQ(gen(unix_to_time(3, sum()), D::Trino), "FROM_UNIXTIME(CAST(a + b AS DOUBLE) / POW(10, 3))");
}

TEST(UnixTime, OtherConversions) {
  auto time_to_unix = [] {
    UnaryFunc u;
    u.this_ = col("x");
    // The stored name must not reach the output: the target alone decides between UNIX_TIMESTAMP,
    // TO_UNIXTIME, EPOCH and TIME_TO_UNIX.
    u.original_name = "whatever";
    return Expression::make<Kind::TimeToUnix>(std::move(u));
  };
  // The two flags choose which fields are filled. Without a value the call means the present
  // moment and the format is dropped too: Hive, Spark and Databricks get CURRENT_TIMESTAMP() as an
  // explicit argument, while MySQL gets an empty call.
  auto unix_timestamp = [](bool value, bool format) {
    return [=] { return node_of<Kind::UnixTimestamp>([&](UnixTimestampFunc& u) {
      if (value) u.this_ = col("x");
      if (format) u.format = col("y");
    }); };
  };
  check_cases({
      {"time_to_unix", time_to_unix, D::Drill, "UNIX_TIMESTAMP(x)"},
      {"time_to_unix", time_to_unix, D::Spark, "UNIX_TIMESTAMP(x)"},
      {"time_to_unix", time_to_unix, D::Trino, "TO_UNIXTIME(x)"},
      {"time_to_unix", time_to_unix, D::DuckDB, "EPOCH(x)"},
      {"time_to_unix", time_to_unix, D::MySQL, "TIME_TO_UNIX(x)"},
      {"from_unixtime", [] { return node_of<Kind::FromUnixtime>([](FromUnixtimeFunc& f) { f.this_ = col("x"); }); },
       D::MySQL, "FROM_UNIXTIME(x)"},
      {"from_unixtime format", [] { return node_of<Kind::FromUnixtime>([](FromUnixtimeFunc& f) {
         f.this_ = col("x");
         // The format is passed on as it is, with no translation of %Y for the target.
         f.format = str("%Y");
       }); },
       D::Hive, "FROM_UNIXTIME(x, '%Y')"},
      {"unix_timestamp", unix_timestamp(true, true), D::MySQL, "UNIX_TIMESTAMP(x, y)"},
      {"unix_timestamp", unix_timestamp(true, false), D::MySQL, "UNIX_TIMESTAMP(x)"},
      {"unix_timestamp now", unix_timestamp(false, true), D::Hive, "UNIX_TIMESTAMP(CURRENT_TIMESTAMP())"},
      {"unix_timestamp now", unix_timestamp(false, false), D::Spark, "UNIX_TIMESTAMP(CURRENT_TIMESTAMP())"},
      {"unix_timestamp now", unix_timestamp(false, true), D::MySQL, "UNIX_TIMESTAMP()"},
      {"unix_timestamp now lower", unix_timestamp(false, false), D::Databricks, "unix_timestamp(current_timestamp())",
       lower_kw},
  });
}

// The three kinds share one payload type. The kind is a template argument of make and has to be
// known at compile time, so the run-time value k is mapped by the switch.
Expression unary(Kind k, Expression e) {
  UnaryFunc u;
  u.this_ = std::move(e);
  switch (k) {
    case Kind::Date: return Expression::make<Kind::Date>(std::move(u));
    case Kind::Time: return Expression::make<Kind::Time>(std::move(u));
    default: return Expression::make<Kind::TimeStrToDate>(std::move(u));
  }
}

// The name is the spelling the call came with. T-SQL writes it back, while PostgreSQL replaces
// NEWID by its own GEN_RANDOM_UUID.
Expression uuid(std::optional<std::string> name, bool arg = false) {
  Uuid u;
  u.name = std::move(name);
  if (arg) u.this_ = col("x");
  return Expression::make<Kind::Uuid>(std::move(u));
}

TEST(Constructors, DatesTimesAndUuids) {
  // The date text goes through the string writer of the target, so the quote in it's is doubled
  // for Exasol and escaped with a backslash for BigQuery. The function name changes as well, DATE
  // to TO_DATE in Exasol. UTC_TIME drops its precision even though one is set, whereas LOCALTIME
  // writes it.
  check_cases({
      {"date of text", [] { return unary(Kind::Date, str("2024-01-31")); }, D::Exasol, "TO_DATE('2024-01-31')"},
      {"date of text", [] { return unary(Kind::Date, str("2024-01-31")); }, D::PostgreSQL, "DATE('2024-01-31')"},
      {"date of text", [] { return unary(Kind::Date, str("it's")); }, D::Exasol, "TO_DATE('it''s')"},
      {"date of text", [] { return unary(Kind::Date, str("it's")); }, D::BigQuery, "DATE('it\\'s')"},
      {"date", [] { return unary(Kind::Date, col("x")); }, D::Exasol, "TO_DATE(x)"},
      {"date", [] { return unary(Kind::Date, col("x")); }, D::PostgreSQL, "DATE(x)"},
      {"date lower", [] { return unary(Kind::Date, col("x")); }, D::Exasol, "to_date(x)", lower_kw},
      {"date lower", [] { return unary(Kind::Date, col("x")); }, D::PostgreSQL, "date(x)", lower_kw},
      {"time", [] { return unary(Kind::Time, col("x")); }, D::MySQL, "TIME(x)"},
      {"uuid", [] { return uuid(std::nullopt); }, D::PostgreSQL, "GEN_RANDOM_UUID()"},
      {"uuid", [] { return uuid(std::nullopt); }, D::Redshift, "GEN_RANDOM_UUID()"},
      {"uuid", [] { return uuid(std::nullopt); }, D::BigQuery, "GENERATE_UUID()"},
      {"uuid", [] { return uuid(std::nullopt); }, D::Snowflake, "UUID_STRING()"},
      {"uuid", [] { return uuid(std::nullopt); }, D::DuckDB, "UUID()"},
      {"uuid", [] { return uuid(std::nullopt); }, D::MySQL, "UUID()"},
      {"uuid", [] { return uuid(std::nullopt); }, std::nullopt, "UUID()"},
      {"uuid named", [] { return uuid("NEWID"); }, D::TSQL, "NEWID()"},
      {"uuid named lower", [] { return uuid("NEWID"); }, D::TSQL, "newid()", lower_kw},
      {"uuid named replaced", [] { return uuid("NEWID"); }, D::PostgreSQL, "GEN_RANDOM_UUID()"},
      {"uuid argument", [] { return uuid(std::nullopt, true); }, D::Snowflake, "UUID_STRING(x)"},
      {"utc_time", [] { return node_of<Kind::UtcTime>([](UtcTime& u) { u.this_ = num("3"); }); }, D::MySQL,
       "UTC_TIME"},
      {"localtime", [] { return node_of<Kind::Localtime>([](Localtime&) {}); }, D::PostgreSQL, "LOCALTIME"},
      {"localtime precision", [] { return node_of<Kind::Localtime>([](Localtime& l) { l.this_ = num("3"); }); },
       D::PostgreSQL, "LOCALTIME(3)"},
      {"to_date format", [] { return node_of<Kind::ToDate>([](ToDateFunc& t) {
         t.this_ = col("x");
         t.format = str("YYYY");
       }); },
       D::Oracle, "TO_DATE(x, 'YYYY')"},
      {"to_date", [] { return node_of<Kind::ToDate>([](ToDateFunc& t) { t.this_ = col("x"); }); }, D::Oracle,
       "TO_DATE(x)"},
      {"make_date", [] { return node_of<Kind::MakeDate>([](MakeDateFunc& m) {
         m.year = num("2024");
         m.month = num("1");
         m.day = num("31");
       }); },
       D::DuckDB, "MAKE_DATE(2024, 1, 31)"},
  });
}

// Parts that are not set leave no placeholder: the arguments that exist close up, so a lone day
// gives DATE_FROM_PARTS(d), and a call without parts keeps its empty parentheses.
TEST(Constructors, FromParts) {
  check_cases({
      {"date_from_parts day only", [] { return node_of<Kind::DateFromParts>([](DateFromParts& d) { d.day = col("d"); }); },
       D::Snowflake, "DATE_FROM_PARTS(d)"},
      {"date_from_parts none", [] { return node_of<Kind::DateFromParts>([](DateFromParts&) {}); }, D::Snowflake,
       "DATE_FROM_PARTS()"},
      {"date_from_parts overflow unwritten", [] { return node_of<Kind::DateFromParts>([](DateFromParts& d) {
         d.year = col("y");
         d.month = col("m");
         d.day = col("d");
         // The overflow flag has no place in the written call and is set to prove that it stays
         // out.
         d.allow_overflow = boolean(true);
       }); },
       D::Snowflake, "DATE_FROM_PARTS(y, m, d)"},
      {"time_from_parts", [] { return node_of<Kind::TimeFromParts>([](TimeFromParts& t) {
         t.hour = col("h");
         // The minute is left empty, and the seconds move up behind the hour. The fractions and
         // the precision set below are not written.
         t.sec = col("s");
         t.fractions = col("f");
         t.precision = 3;
       }); },
       D::Snowflake, "TIME_FROM_PARTS(h, s)"},
      {"timestamp_from_parts order", [] { return node_of<Kind::TimestampFromParts>([](TimestampFromParts& t) {
         // The fields are filled in a different order from the one expected, d, t, z, ms, which
         // shows that the order is the writer's and that the zone comes before the milliseconds.
         t.zone = col("z");
         t.milli = col("ms");
         t.this_ = col("d");
         t.expression = col("t");
       }); },
       D::Snowflake, "TIMESTAMP_FROM_PARTS(d, t, z, ms)"},
      {"timestamp_from_parts expression only", [] { return node_of<Kind::TimestampFromParts>([](TimestampFromParts& t) {
         t.expression = col("e");
       }); },
       D::Snowflake, "TIMESTAMP_FROM_PARTS(e)"},
      {"timestamp_tz_from_parts lower", [] { return node_of<Kind::TimestampTzFromParts>([](TimestampTzFromParts&) {}); },
       D::Snowflake, "timestamp_tz_from_parts()", lower_kw},
      {"make_timestamp", [] { return node_of<Kind::MakeTimestamp>([](MakeTimestampFunc& m) {
         ymdhms(m);
       }); },
       D::DuckDB, "MAKE_TIMESTAMP(2024, 1, 2, 3, 4, 5)"},
      {"make_timestamp zone", [] { return node_of<Kind::MakeTimestamp>([](MakeTimestampFunc& m) {
         ymdhms(m);
         // The zone becomes a seventh argument after the six parts.
         m.timezone = str("UTC");
       }); },
       D::PostgreSQL, "MAKE_TIMESTAMP(2024, 1, 2, 3, 4, 5, 'UTC')"},
      {"make_interval labels fixed", [] { return node_of<Kind::MakeInterval>([](MakeInterval& m) {
         // The argument labels are fixed words in lower case. They look the same with upper-case
         // keywords in the next row, where only the function name changes.
         m.day = col("d");
         m.second = col("s");
       }); },
       D::PostgreSQL, "make_interval(days => d, secs => s)", lower_kw},
      {"make_interval all", [] { return node_of<Kind::MakeInterval>([](MakeInterval& m) {
         m.year = num("1");
         m.month = num("2");
         m.week = num("3");
         m.day = num("4");
         m.hour = num("5");
         m.minute = num("6");
         // All seven parts are set, so this row pins the full order and the two shortened labels,
         // mins and secs.
         m.second = num("7");
       }); },
       D::PostgreSQL,
       "MAKE_INTERVAL(years => 1, months => 2, weeks => 3, days => 4, hours => 5, mins => 6, secs => 7)"},
      {"make_interval none", [] { return node_of<Kind::MakeInterval>([](MakeInterval&) {}); }, D::DuckDB,
       "MAKE_INTERVAL()"},
      {"timestamp zone only", [] { return node_of<Kind::Timestamp>([](TimestampFunc& t) { t.zone = col("z"); }); },
       D::BigQuery, "TIMESTAMP(z)"},
      {"timestamp", [] { return node_of<Kind::Timestamp>([](TimestampFunc& t) {
         t.this_ = col("x");
         t.zone = str("UTC");
         // with_tz is set and the written call is still a plain TIMESTAMP with its two arguments.
         t.with_tz = true;
       }); },
       D::BigQuery, "TIMESTAMP(x, 'UTC')"},
      {"timestamp text, zone dropped", [] { return node_of<Kind::Timestamp>([](TimestampFunc& t) {
         t.this_ = str("it's");
         // Exasol gets TO_TIMESTAMP with the text alone; BigQuery, in the rows above, writes the
         // zone as an argument.
         t.zone = col("z");
       }); },
       D::Exasol, "TO_TIMESTAMP('it''s')"},
      {"timestamp column", [] { return node_of<Kind::Timestamp>([](TimestampFunc& t) { t.this_ = col("x"); }); },
       D::Exasol, "TO_TIMESTAMP(x)"},
      {"to_timestamp", [] { return node_of<Kind::ToTimestamp>([](ToTimestampFunc& t) { t.this_ = col("x"); }); },
       D::Exasol, "TO_TIMESTAMP(x)"},
      {"to_timestamp format", [] { return node_of<Kind::ToTimestamp>([](ToTimestampFunc& t) {
         t.this_ = col("x");
         t.format = str("YYYY");
       }); },
       D::PostgreSQL, "TO_TIMESTAMP(x, 'YYYY')"},
  });
}

// The fields are filled by position: the optional precision first, then the sysdate flag.
Expression current_timestamp(std::optional<std::uint32_t> precision, bool sysdate) {
  return Expression::make<Kind::CurrentTimestamp>(CurrentTimestamp{precision, sysdate});
}

// Parentheses depend on the target and on the precision. A precision that is set is written even
// when it is 0, while an empty one leaves CURRENT_TIME() in MySQL and TiDB and the bare word in
// PostgreSQL.
TEST(CurrentValues, ParenthesesAndKeywordsPerTarget) {
  auto now = [] { return current_timestamp(std::nullopt, false); };
  // Flag and precision are set together. Oracle, Redshift and Snowflake write SYSDATE and drop the
  // 6; PostgreSQL ignores the flag and writes CURRENT_TIMESTAMP(6).
  auto sysdate6 = [] { return current_timestamp(6, true); };
  // The argument itself is never written, but in PostgreSQL its presence turns the bare
  // CURRENT_USER into CURRENT_USER(). MySQL and DuckDB write the parentheses without it.
  auto user_with_arg = [] { return node_of<Kind::CurrentUser>([](CurrentUser& u) { u.this_ = col("x"); }); };
  auto user = [] { return node_of<Kind::CurrentUser>([](CurrentUser&) {}); };
  // With the same argument, Snowflake writes an empty call and PostgreSQL passes x on. Without
  // one, PostgreSQL still keeps the parentheses.
  auto schemas = [](bool arg) {
    return [arg] { return node_of<Kind::CurrentSchemas>([&](CurrentSchemas& s) {
      if (arg) s.this_ = col("x");
    }); };
  };
  check_cases({
      {"current_time precision", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{6}); }, D::PostgreSQL,
       "CURRENT_TIME(6)"},
      {"current_time precision", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{0}); }, D::MySQL,
       "CURRENT_TIME(0)"},
      {"current_time", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{}); }, D::MySQL, "CURRENT_TIME()"},
      {"current_time", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{}); }, D::TiDB, "CURRENT_TIME()"},
      {"current_time", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{}); }, D::PostgreSQL,
       "CURRENT_TIME"},
      {"sysdate", sysdate6, D::Oracle, "SYSDATE"},
      {"sysdate", sysdate6, D::Redshift, "SYSDATE"},
      {"sysdate", sysdate6, D::Snowflake, "SYSDATE()"},
      {"sysdate", sysdate6, D::PostgreSQL, "CURRENT_TIMESTAMP(6)"},
      {"sysdate", [] { return current_timestamp(std::nullopt, true); }, D::MySQL, "CURRENT_TIMESTAMP()"},
      {"current_timestamp", now, D::BigQuery, "CURRENT_TIMESTAMP()"},
      {"current_timestamp", now, D::Exasol, "CURRENT_TIMESTAMP()"},
      {"current_timestamp", now, D::Hive, "CURRENT_TIMESTAMP()"},
      {"current_timestamp", now, D::DuckDB, "GET_CURRENT_TIMESTAMP()"},
      {"current_timestamp", now, D::TSQL, "CURRENT_TIMESTAMP"},
      {"current_timestamp", now, D::PostgreSQL, "CURRENT_TIMESTAMP"},
      {"current_timestamp lower", now, D::MySQL, "current_timestamp()", lower_kw},
      {"current_datetime", [] { return node_of<Kind::CurrentDatetime>([](CurrentDatetime&) {}); }, D::BigQuery,
       "CURRENT_DATETIME"},
      {"current_datetime zone", [] { return node_of<Kind::CurrentDatetime>([](CurrentDatetime& c) {
         c.this_ = str("UTC");
       }); },
       D::BigQuery, "CURRENT_DATETIME('UTC')"},
      {"localtimestamp", [] { return node_of<Kind::Localtimestamp>([](Localtimestamp&) {}); }, D::MySQL,
       "LOCALTIMESTAMP"},
      {"systimestamp", [] { return node_of<Kind::Systimestamp>([](Systimestamp& s) { s.this_ = num("3"); }); },
       D::Oracle, "SYSTIMESTAMP"},
      {"utc_timestamp", [] { return node_of<Kind::UtcTimestamp>([](UtcTimestamp&) {}); }, D::MySQL, "UTC_TIMESTAMP"},
      {"utc_timestamp", [] { return node_of<Kind::UtcTimestamp>([](UtcTimestamp&) {}); }, D::ClickHouse,
       "current_timestamp('UTC')", lower_kw},
      {"current_user with argument", user_with_arg, D::PostgreSQL, "CURRENT_USER()"},
      {"current_user", user, D::PostgreSQL, "CURRENT_USER"},
      {"current_user", user, D::MySQL, "CURRENT_USER()"},
      {"current_user", user, D::DuckDB, "CURRENT_USER()"},
      {"current_schema", [] { return node_of<Kind::CurrentSchema>([](CurrentSchema& s) { s.this_ = col("x"); }); },
       D::PostgreSQL, "CURRENT_SCHEMA"},
      {"current_schemas", schemas(true), D::Snowflake, "CURRENT_SCHEMAS()"},
      {"current_schemas", schemas(true), D::PostgreSQL, "CURRENT_SCHEMAS(x)"},
      {"current_schemas", schemas(false), D::PostgreSQL, "CURRENT_SCHEMAS()"},
  });
}

// Without a unit the value is expected to carry its own, as in '2 week'. The two ways of storing a
// week step take different paths in the series writer, so both can be built here.
Expression interval_of(Expression value, std::optional<IntervalUnit> unit, bool plural = false) {
  Interval i;
  i.this_ = std::move(value);
  if (unit) i.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{*unit, plural});
  return Expression::make<Kind::Interval>(std::move(i));
}

Expression series(std::optional<Expression> step, bool with_start = true) {
  GenerateSeries g;
  if (with_start) g.start = col("s");
  g.end = col("e");
  g.step = std::move(step);
  // This flag is set on every tree the function builds and does not appear in the expected texts.
  g.is_end_exclusive = boolean(true);
  return Expression::make<Kind::GenerateSeries>(std::move(g));
}

// Trino, Presto and Athena get a week step rewritten as a count of seven-day intervals, so "2
// week" becomes (2 * INTERVAL '7' DAY). For the text form this needs a numeric count, one
// white-space character and the singular word in any letter case; blanks around the whole are
// ignored. Anything else, such as "2 weeks" or two blanks, is written as an ordinary interval.
// Spark keeps its weeks.
TEST(Series, NamesAndWeekSteps) {
  auto weeks_text = [](std::string text) { return [text] { return series(interval_of(str(text), std::nullopt)); }; };
  auto step_col = [] { return series(col("st")); };
  // Here the week is in the unit field and the count is a number. A string count such as '2' is
  // accepted too, but 'x' is not and keeps its quotes.
  auto week_unit = [] { return series(interval_of(num("1"), IntervalUnit::Week)); };
  check_cases({
      {"generate_series", step_col, D::PostgreSQL, "GENERATE_SERIES(s, e, st)"},
      {"sequence", step_col, D::Spark, "SEQUENCE(s, e, st)"},
      {"week step kept", week_unit, D::Spark, "SEQUENCE(s, e, INTERVAL 1 WEEK)"},
      {"week text as days", weeks_text("2 week"), D::Trino, "SEQUENCE(s, e, (2 * INTERVAL '7' DAY))"},
      {"week text as days", weeks_text("  2 WEEK "), D::Presto, "SEQUENCE(s, e, (2 * INTERVAL '7' DAY))"},
      {"week unit as days", week_unit, D::Athena, "SEQUENCE(s, e, (1 * INTERVAL '7' DAY))"},
      {"plural kept", weeks_text("2 weeks"), D::Trino, "SEQUENCE(s, e, INTERVAL '2 weeks')"},
      {"two blanks kept", weeks_text("2  week"), D::Trino, "SEQUENCE(s, e, INTERVAL '2  week')"},
      {"count alone kept", weeks_text("2"), D::Trino, "SEQUENCE(s, e, INTERVAL '2')"},
      {"decimal count", weeks_text("1.5 week"), D::Trino, "SEQUENCE(s, e, (1.5 * INTERVAL '7' DAY))"},
      // The count leaves its quotes only when it is a number.
      {"text count kept quoted", weeks_text("1);DROP week"), D::Trino, "SEQUENCE(s, e, INTERVAL '1);DROP week')"},
      {"text count kept quoted", [] { return series(interval_of(str("x"), IntervalUnit::Week)); }, D::Trino,
       "SEQUENCE(s, e, INTERVAL 'x' WEEK)"},
      {"string count of a week unit", [] { return series(interval_of(str("2"), IntervalUnit::Week)); }, D::Trino,
       "SEQUENCE(s, e, (2 * INTERVAL '7' DAY))"},
      {"day step kept", [] { return series(interval_of(num("1"), IntervalUnit::Day)); }, D::Presto,
       "SEQUENCE(s, e, INTERVAL 1 DAY)"},
      {"end only", [] { return series(std::nullopt, false); }, D::PostgreSQL, "GENERATE_SERIES(e)"},
      {"nothing", [] { return node_of<Kind::GenerateSeries>([](GenerateSeries&) {}); }, std::nullopt,
       "GENERATE_SERIES()"},
      {"date array", [] { return node_of<Kind::GenerateDateArray>([](GenerateDateArray& g) {
         g.start = col("s");
         g.end = col("e");
       }); },
       D::BigQuery, "GENERATE_DATE_ARRAY(s, e)"},
      {"date array lower", [] { return node_of<Kind::GenerateDateArray>([](GenerateDateArray& g) {
         g.start = col("s");
         g.end = col("e");
       }); },
       D::BigQuery, "generate_date_array(s, e)", lower_kw},
      {"timestamp array no rewrite", [] { return node_of<Kind::GenerateTimestampArray>([](GenerateTimestampArray& g) {
         g.start = col("s");
         g.end = col("e");
         // The rewrite belongs to GenerateSeries: the same kind of week step in a timestamp array
         // is written unchanged for Trino.
         g.step = interval_of(str("1 week"), std::nullopt);
       }); },
       D::Trino, "GENERATE_TIMESTAMP_ARRAY(s, e, INTERVAL '1 week')"},
  });
}

// Nested additions write each amount once: the text does not grow with the depth beyond the
// nodes themselves.
TEST(DateArithmetic, NestedAmountsStayLinear) {
  // The innermost amount is a numeric string, so the first addition gives x + INTERVAL '1 DAY'.
  // From then on the amount is itself an addition, no longer a constant, and takes the multiplied
  // form.
  Expression e = str("1");
  for (int i = 0; i < 40; ++i) {
    DateAddFunc f;
    f.this_ = col("x");
    f.interval = std::move(e);
    f.unit = IntervalUnit::Day;
    e = Expression::make<Kind::DateAdd>(std::move(f));
  }
  const std::string text = gen(e, D::PostgreSQL);
  // The first addition has 20 characters and each of the 39 others adds 25, the "x + (" and the ")
  // * INTERVAL '1 DAY'", which makes 995, below the bound of 1600. If a level wrote its amount
  // twice, the text would double each time and pass the bound after a few levels.
  EXPECT_LT(text.size(), 40u * 40u);
  EXPECT_EQ(text.substr(0, 4), "x + ");
  EXPECT_NE(text.find("x + (x + (x + INTERVAL '1 DAY') * INTERVAL '1 DAY') * INTERVAL '1 DAY'"),
            std::string::npos)
      << text;
}

// A week step whose count is split from its word by a non-ASCII white-space character.
TEST(Series, UnicodeWhiteSpaceSplitsTheWeekStep) {
  // U+00A0, the no-break space, counts as the one separator between the count and the word.
  EXPECT_EQ(gen(series(interval_of(str("3\u00a0week"), std::nullopt)), D::Trino),
            "SEQUENCE(s, e, (3 * INTERVAL '7' DAY))");
  EXPECT_EQ(gen(series(interval_of(str("\u20033 week\u2003"), std::nullopt)), D::Trino),
            "SEQUENCE(s, e, (3 * INTERVAL '7' DAY))");
}

TEST(TimeZones, Forms) {
  // Wraps any expression, so that nesting two calls gives the chained form, which is written from
  // left to right without parentheses.
  auto at = [](Expression e) {
    return node_of<Kind::AtTimeZone>([&](AtTimeZone& a) {
      a.this_ = std::move(e);
      a.zone = col("z");
    });
  };
  auto from_zone = [](bool zone) {
    return [zone] { return node_of<Kind::FromTimeZone>([&](FromTimeZone& f) {
      f.this_ = col("x");
      // With no zone there is nothing to convert from, and the writer gives back the bare value.
      if (zone) f.zone = col("z");
    }); };
  };
  // Exasol writes AT TIME ZONE as CONVERT_TZ with 'UTC' as the fixed source zone. FromTimeZone
  // does not take that path: it stays a pair of AT TIME ZONE operators in Exasol as well, the
  // second one fixed to 'UTC'.
  check_cases({
      {"at time zone", [&] { return at(col("x")); }, D::PostgreSQL, "x AT TIME ZONE z"},
      {"at time zone lower", [&] { return at(col("x")); }, D::PostgreSQL, "x at time zone z", lower_kw},
      {"convert_tz", [&] { return at(col("x")); }, D::Exasol, "CONVERT_TZ(x, 'UTC', z)"},
      {"convert_tz lower", [&] { return at(col("x")); }, D::Exasol, "convert_tz(x, 'UTC', z)", lower_kw},
      {"chained", [&] { return at(at(col("x"))); }, D::DuckDB, "x AT TIME ZONE z AT TIME ZONE z"},
      {"from time zone", from_zone(true), D::Snowflake, "x AT TIME ZONE z AT TIME ZONE 'UTC'"},
      {"from time zone", from_zone(true), D::Exasol, "x AT TIME ZONE z AT TIME ZONE 'UTC'"},
      {"from time zone without zone", from_zone(false), D::PostgreSQL, "x"},
      {"convert_timezone two", [] { return node_of<Kind::ConvertTimezone>([](ConvertTimezone& c) {
         c.target_tz = col("t");
         c.timestamp = col("ts");
         // The options are filled in and do not appear in the text.
         c.options = items(col("o"));
       }); },
       D::Snowflake, "CONVERT_TIMEZONE(t, ts)"},
      {"convert_timezone three", [] { return node_of<Kind::ConvertTimezone>([](ConvertTimezone& c) {
         // The source zone is optional and goes first when present, so the target moves from first
         // to second place.
         c.source_tz = col("s");
         c.target_tz = col("t");
         c.timestamp = col("ts");
       }); },
       D::Redshift, "CONVERT_TIMEZONE(s, t, ts)"},
      {"convert_timezone none", [] { return node_of<Kind::ConvertTimezone>([](ConvertTimezone&) {}); }, std::nullopt,
       "CONVERT_TIMEZONE()"},
  });
}

TEST(DateTimeWriters, ChildErrorsAreReturnedUnchanged) {
  // The failing child sits in a different role each time: an amount, the main value, a series
  // step, a named part, a timestamp. Each role is written by its own code, which must pass the
  // error on without adding to it.
  std::vector<std::pair<std::function<Expression()>, std::optional<D>>> failing = {
      {[] { return date_add(Kind::DateAdd, failing_child(), IntervalUnit::Day); }, D::PostgreSQL},
      {[] { return date_add(Kind::DateAdd, failing_child(), IntervalUnit::Day); }, D::Trino},
      {[] { return node_of<Kind::Extract>([](ExtractFunc& e) { e.this_ = failing_child(); }); }, D::TSQL},
      {[] { return unix_to_time(3, failing_child()); }, D::Redshift},
      {[] { return series(failing_child()); }, D::Trino},
      {[] { return node_of<Kind::MakeInterval>([](MakeInterval& m) { m.week = failing_child(); }); }, D::PostgreSQL},
      {[] { return node_of<Kind::ConvertTimezone>([](ConvertTimezone& c) { c.timestamp = failing_child(); }); },
       std::nullopt},
  };
  for (std::size_t i = 0; i < failing.size(); ++i) {
    // The rows have no labels, so the index is the only way to tell from a failure which of them
    // it was.
    SCOPED_TRACE(i);
    EXPECT_EQ(strict_error(failing[i].first(), failing[i].second), kFailingChildError);
  }
  // The interval text of the PostgreSQL form is written apart; nothing of it stays behind.
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(strict_config(D::PostgreSQL)));
  auto r = g.generate(date_add(Kind::DateAdd, failing_child(), IntervalUnit::Day));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), kFailingChildError);
}

}  // namespace
}  // namespace vernatic::gentest

namespace vernatic::gentest {
namespace {

// Deep nesting of these writers grows the stack rather than overflowing it.
TEST(DateTimeWriters, DeepNestingOnAWorker) {
  constexpr int kDepth = 50000;
  Expression e = col("x");
  for (int i = 0; i < kDepth; ++i) {
    // Even steps wrap the tree in an addition and odd steps in MAX, so each of the two writers is
    // entered 25000 times within the other.
    if (i % 2 == 0) {
      DateAddFunc f;
      f.this_ = std::move(e);
      f.interval = num("1");
      f.unit = IntervalUnit::Day;
      e = Expression::make<Kind::DateAdd>(std::move(f));
    } else {
      AggFunc a;
      a.this_ = std::move(e);
      e = Expression::make<Kind::Max>(std::move(a));
    }
  }
  // The worker call gives a result of its own around the result of generate_statement, which is
  // why two checks follow: first that the work ran, then that the text was written.
  auto r = run_on_worker(std::size_t{32} << 20, [&] { return generate_statement(e, Dialect::get(D::PostgreSQL)); },
                         "gen-test");
  ASSERT_TRUE(r);
  ASSERT_TRUE(*r);
  // The last step, 49999, is odd, so MAX is outermost. The addition inside it starts with its own
  // date, the next MAX, which gives "MAX(MAX(". The text ends with the interval of the outermost
  // addition and the closing parenthesis, 20 characters in all.
  EXPECT_EQ((*r)->substr(0, 8), "MAX(MAX(");
  EXPECT_EQ((*r)->substr((*r)->size() - 20), " + INTERVAL '1 DAY')");
}

}  // namespace
}  // namespace vernatic::gentest

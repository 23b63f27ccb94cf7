// Rows of the later name table for dates and times: the current date and time, month ends,
// epochs, time zones, date arrays and timestamps from parts.
#include <array>
#include <cstdint>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/parser/interval_text.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

Expression as_date(Expression x) { return cast_node(std::move(x), date_type()); }
Expression as_timestamp(Expression x) { return cast_node(std::move(x), timestamp_type()); }
Expression as_nullable_date(Expression x) {
  DT::Nullable n;
  n.inner = Box<DataType>(date_type());
  return cast_node(std::move(x), DataType(std::move(n)));
}
Expression text_interval(std::string_view text) { return interval_node(str_lit(text), std::nullopt); }
Expression at_zone(Expression x, Expression zone) {
  AtTimeZone a;
  a.this_ = std::move(x);
  a.zone = std::move(zone);
  return Expression::make<Kind::AtTimeZone>(std::move(a));
}
// A timestamp text is read as a timestamp before a zone is applied to it.
Expression timestamp_operand(Expression x) { return is_string_literal(x) ? as_timestamp(std::move(x)) : std::move(x); }

Outcome curdate(Expression&, const Pair&) { return Outcome::done(Expression::make<Kind::CurrentDate>()); }
Outcome curtime(Expression&, const Pair&) { return Outcome::done(Expression::make<Kind::CurrentTime>(CurrentTime{})); }

Outcome datetime_from_parts(Expression& node, const Pair& pair) {
  if (argc(node) != 7 || pair.to(DialectSet::of(D::TSQL))) return Outcome::decline();
  std::vector<Expression>& a = fn_of(node).args;
  if (pair.to(kSnowflake)) {
    a[6] = binary<Kind::Mul>(std::move(a[6]), int_lit(1000000));
    return renamed(node, "TIMESTAMP_FROM_PARTS");
  }
  if (pair.to(kDuckDB)) {
    Expression ms = paren(binary<Kind::Div>(std::move(a[6]), num_lit("1000.0")));
    a[5] = binary<Kind::Add>(std::move(a[5]), std::move(ms));
    a.pop_back();
    return renamed(node, "MAKE_TIMESTAMP");
  }
  return same_name(node);
}

// PostgreSQL has no LAST_DAY: the first of the next month, less a day.
Expression postgres_month_end(Expression month_start_arg) {
  Expression start = call("DATE_TRUNC", args_of(str_lit("MONTH"), std::move(month_start_arg)));
  Expression end = binary<Kind::Sub>(binary<Kind::Add>(std::move(start), text_interval("1 MONTH")), text_interval("1 DAY"));
  return as_date(std::move(end));
}

Outcome eomonth_plain(Expression d, const Pair& pair) {
  auto last_day = [](Expression x) { return Outcome::done(call("LAST_DAY", args_of(std::move(x)))); };
  if (pair.to(DialectSet::of(D::BigQuery, D::DuckDB, D::Redshift))) return last_day(as_date(std::move(d)));
  if (pair.to(kSnowflake | kSparkPair)) return last_day(call("TO_DATE", args_of(std::move(d))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("LAST_DAY_OF_MONTH", args_of(as_date(as_timestamp(std::move(d))))));
  if (pair.to(kTsqlFamily)) return Outcome::done(call("EOMONTH", args_of(as_date(std::move(d)))));
  if (pair.to(kMySQL)) return last_day(call("DATE", args_of(std::move(d))));
  if (pair.to(kClickHouse)) return last_day(as_nullable_date(std::move(d)));
  if (pair.to(kPostgreSQL)) return Outcome::done(postgres_month_end(as_date(std::move(d))));
  return last_day(std::move(d));
}

Outcome eomonth_offset(Expression d, Expression m, const Pair& pair) {
  auto last_day = [](Expression x) { return Outcome::done(call("LAST_DAY", args_of(std::move(x)))); };
  auto dateadd = [](const char* name, Expression months, Expression date) {
    return call(name, args_of(ident_node("MONTH"), std::move(months), std::move(date)));
  };
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("LAST_DAY_OF_MONTH", args_of(call("DATE_ADD", args_of(str_lit("MONTH"), std::move(m),
                                                                                      as_date(as_timestamp(std::move(d))))))));
  if (pair.to(kSparkPair)) return last_day(call("ADD_MONTHS", args_of(call("TO_DATE", args_of(std::move(d))), std::move(m))));
  if (pair.to(kHive)) return last_day(call("ADD_MONTHS", args_of(std::move(d), std::move(m))));
  if (pair.to(kTsqlFamily))
    return Outcome::done(call("EOMONTH", args_of(dateadd("DATEADD", std::move(m), as_date(std::move(d))))));
  if (pair.to(kSnowflake)) return last_day(dateadd("DATEADD", std::move(m), call("TO_DATE", args_of(std::move(d)))));
  if (pair.to(kRedshift)) return last_day(dateadd("DATEADD", std::move(m), as_date(std::move(d))));
  if (pair.to(kClickHouse)) return last_day(dateadd("DATE_ADD", std::move(m), as_nullable_date(std::move(d))));
  if (pair.to(kMySQL)) {
    DateAddFunc add;
    add.this_ = std::move(d);
    add.interval = std::move(m);
    add.unit = IntervalUnit::Month;
    return last_day(Expression::make<Kind::DateAdd>(std::move(add)));
  }
  if (pair.to(kBigQuery))
    return last_day(call("DATE_ADD", args_of(as_date(std::move(d)), interval_node(std::move(m), IntervalUnit::Month))));
  if (pair.to(kDuckDB))
    return last_day(binary<Kind::Add>(as_date(std::move(d)), interval_node(std::move(m), IntervalUnit::Month)));
  if (pair.to(kPostgreSQL)) {
    // A literal offset is spelled inside the interval's text, any other multiplies one month.
    const CompactText* text = string_text(m);
    if (!text) text = number_text(m);
    Expression months = text ? text_interval(*text + " MONTH")
                             : binary<Kind::Mul>(paren(std::move(m)), text_interval("1 MONTH"));
    return Outcome::done(postgres_month_end(binary<Kind::Add>(as_date(std::move(d)), std::move(months))));
  }
  return last_day(dateadd("DATEADD", std::move(m), std::move(d)));
}

Outcome eomonth(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (argc(node) == 1) return eomonth_plain(take_arg(node, 0), pair);
  Expression d = take_arg(node, 0);
  return eomonth_offset(std::move(d), take_arg(node, 1), pair);
}

Outcome epoch(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "UNIX_TIMESTAMP");
  if (pair.to(kTrinoPair)) return renamed(node, "TO_UNIXTIME");
  return same_name(node);
}

// SQLite's JULIANDAY of a time value: the days since noon of 24 November 4714 BC, with their
// fraction, counted from the Unix seconds of the value (the epoch is day 2440587.5). No other
// dialect has the call, and only these the emulation. A number is a day count already and a word
// ('now') is read by SQLite alone: such literals, and a value with modifiers, are refused.
Outcome julianday(Expression& node, const Pair& pair) {
  if (!pair.from(kSQLite) || pair.to(kSQLite)) return Outcome::decline();
  const auto refused = [&pair] {
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported("JULIANDAY", dialect_name(pair.target)))));
  };
  if (argc(node) != 1 || !pair.to(DialectSet::of(D::PostgreSQL, D::DuckDB, D::MySQL))) return refused();
  const Expression& x = fn_of(node).args[0];
  if (number_text(x)) return refused();
  if (const CompactText* text = string_text(x); text && (text->empty() || (*text)[0] < '0' || (*text)[0] > '9'))
    return refused();
  Expression value = take_arg(node, 0);
  Expression days;
  if (pair.to(kMySQL)) {
    // Microseconds, as TIMESTAMPDIFF gives no fraction of a coarser unit; a double divisor keeps
    // the division in floating point.
    Expression micros = call("TIMESTAMPDIFF", args_of(ident_node("MICROSECOND"), str_lit("1970-01-01"), std::move(value)));
    days = binary<Kind::Div>(std::move(micros), num_lit("8.64E10"));
  } else {
    Expression seconds = pair.to(kDuckDB)
                             ? call("EPOCH", args_of(cast_node(std::move(value), DataType(DataType::Timestamp{}))))
                             : call("DATE_PART", args_of(str_lit("epoch"), cast_node(std::move(value), DataType(DataType::Timestamp{}))));
    days = binary<Kind::Div>(std::move(seconds), int_lit(86400));
  }
  return Outcome::done(paren(binary<Kind::Add>(std::move(days), num_lit("2440587.5"))));
}

// The Trino family reads DAYOFYEAR(x) as its own DAY_OF_YEAR(x) and writes it so: the call that
// MySQL, Snowflake and DuckDB sources keep is given that name, so that the text reads back as written.
Outcome day_of_year_name(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kTrinoFamily)) return Outcome::decline();
  return renamed(node, "DAY_OF_YEAR");
}

Outcome epoch_ms(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(DialectSet::of(D::Hive, D::Trino, D::Presto)))
    return Outcome::done(call("FROM_UNIXTIME", args_of(binary<Kind::Div>(take_arg(node, 0), int_lit(1000)))));
  if (pair.to(kSparkPair)) return renamed(node, "TIMESTAMP_MILLIS");
  return same_name(node);
}

Outcome from_utc_timestamp(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  Expression ts = timestamp_operand(take_arg(node, 0));
  Expression zone = take_arg(node, 1);
  if (pair.to(kTrinoFamily)) return Outcome::done(call("AT_TIMEZONE", args_of(std::move(ts), std::move(zone))));
  if (pair.to(kSparkPair)) return Outcome::done(call("FROM_UTC_TIMESTAMP", args_of(std::move(ts), std::move(zone))));
  if (pair.to(kSnowflake))
    return Outcome::done(call("CONVERT_TIMEZONE", args_of(str_lit("UTC"), std::move(zone), std::move(ts))));
  return Outcome::done(at_zone(std::move(ts), std::move(zone)));
}

Outcome generate_date_array(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n > 3) return Outcome::decline();
  if (pair.to(DialectSet::of(D::MySQL, D::Redshift) | kTsqlFamily)) return same_name(node);
  if (pair.to(DialectSet::of(D::BigQuery, D::Snowflake))) {
    if (n == 2) fn_of(node).args.push_back(default_interval_one_day(std::nullopt));
    return same_name(node);
  }
  GenerateSeries g;
  if (n >= 1) g.start = take_arg(node, 0);
  if (n >= 2) g.end = take_arg(node, 1);
  g.step = n == 3 ? take_arg(node, 2) : default_interval_one_day(std::nullopt);
  Expression series = Expression::make<Kind::GenerateSeries>(std::move(g));
  if (!pair.to(kDuckDB)) return Outcome::done(std::move(series));
  DT::Array list;
  list.element_type = Box<DataType>(date_type());
  return Outcome::done(cast_node(std::move(series), DataType(std::move(list))));
}

Outcome last_day(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kTrinoFamily)) return renamed_first(node, "LAST_DAY_OF_MONTH", 1);
  if (pair.to(kTsqlFamily)) return renamed_first(node, "EOMONTH", 1);
  return renamed_first(node, "LAST_DAY", 1);
}

Outcome to_utc_timestamp(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kBigQuery)) {
    Expression local = call("TIMESTAMP", args_of(cast_node(take_arg(node, 0), custom_type("DATETIME")), take_arg(node, 1)));
    return Outcome::done(call("DATETIME", args_of(std::move(local), str_lit("UTC"))));
  }
  Expression ts = timestamp_operand(take_arg(node, 0));
  Expression zone = take_arg(node, 1);
  if (pair.to(kSparkPair)) return Outcome::done(call("TO_UTC_TIMESTAMP", args_of(std::move(ts), std::move(zone))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(at_zone(call("WITH_TIMEZONE", args_of(std::move(ts), std::move(zone))), str_lit("UTC")));
  if (pair.to(kSnowflake))
    return Outcome::done(call("CONVERT_TIMEZONE", args_of(std::move(zone), str_lit("UTC"), std::move(ts))));
  return Outcome::done(at_zone(at_zone(std::move(ts), std::move(zone)), str_lit("UTC")));
}

// Doris takes the unit second. The Monday is a date, of a time too, as ClickHouse gives it.
Outcome tomonday(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  if (pair.to(DialectSet::of(D::Doris))) return Outcome::done(call("DATE_TRUNC", args_of(take_arg(node, 0), str_lit("WEEK"))));
  Expression monday = call("DATE_TRUNC", args_of(str_lit("WEEK"), take_arg(node, 0)));
  return Outcome::done(pair.to(kClickHouse) ? std::move(monday) : cast_node(std::move(monday), date_type()));
}

// ---- day of the week

// A target that reads the same node with the same numbering needs no translation.
Outcome weekday_by_target(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  const std::optional<WeekdayNumbering> n = weekday_numbering_of(node, pair.source);
  if (!n) return Outcome::decline();
  const Function* f = node.get_if<Kind::Function>();
  const bool dayofweek_call = node.is(Kind::DayOfWeek) || (f && (iequals(f->name, "DAYOFWEEK") || iequals(f->name, "DAY_OF_WEEK")));
  if (dayofweek_call && has_weekday_call(pair.target) && weekday_call_numbering(pair.target) == *n)
    return Outcome::decline();
  if (const ExtractFunc* e = node.get_if<Kind::Extract>();
      e && e->field.is<DateTimeField::DayOfWeek>() && has_weekday_part(pair.target) &&
      weekday_part_numbering(pair.target) == *n)
    return Outcome::decline();
  return run_action(Action::DayOfWeekByTarget, node, pair);
}

constexpr std::array kWeekday{&weekday_by_target};

// MySQL's and Spark's WEEKDAY count from 0 on Monday, DuckDB's from 0 on Sunday: the ISO weekday
// less one.
Outcome weekday_from_monday_zero(Expression& node, const Pair& pair) {
  static constexpr DialectSet kMondayZero = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Spark, D::Databricks);
  if (argc(node) != 1 || !pair.from(kMondayZero) || pair.to(kMondayZero)) return Outcome::decline();
  std::optional<Expression> iso = weekday_for_target(fn_of(node).args[0], WeekdayNumbering::MondayOne, pair.target);
  if (!iso) return Outcome::decline();
  return Outcome::done(paren(binary<Kind::Sub>(std::move(*iso), int_lit(1))));
}
constexpr std::array kWeekdayFromMondayZero{&weekday_from_monday_zero};

// MySQL reads no EPOCH part: its seconds since 1970 are UNIX_TIMESTAMP. The seconds of a
// difference of two times (an interval) are the microseconds between them, fraction kept.
Outcome epoch_for_mysql(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Epoch>() || !pair.to(kMysqlPair)) return Outcome::decline();
  Expression* v = &x.this_;
  v = &without_parens(*v);
  if (BinaryOp* d = v->get_if<Kind::Sub>(); d && !d->right.is(Kind::Interval)) {
    Expression micros = call("TIMESTAMPDIFF", args_of(ident_node("MICROSECOND"), std::move(d->right), std::move(d->left)));
    return Outcome::done(paren(binary<Kind::Div>(std::move(micros), num_lit("1000000.0"))));
  }
  return Outcome::done(call("UNIX_TIMESTAMP", args_of(std::move(x.this_))));
}
// MySQL's EXTRACT knows no day-of-year part, nor do the targets that take its syntax: they have
// its DAYOFYEAR (MySQL's own transform writes it for MySQL).
Outcome day_of_year_call(Expression& node, const Pair& pair) {
  static constexpr DialectSet kDayOfYearCall = DialectSet::of(D::Doris, D::StarRocks, D::TiDB);
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::DayOfYear>() || !pair.to(kDayOfYearCall)) return Outcome::decline();
  return Outcome::done(call("DAYOFYEAR", args_of(std::move(x.this_))));
}
// Sources whose week of the year is the ISO week (weeks from Monday, week 1 holding the year's
// first Thursday), where MySQL's EXTRACT(WEEK), WEEK(x) and YEARWEEK(x) count weeks from Sunday
// (mode 0): mode 3 is the ISO week there.
constexpr DialectSet kIsoWeekSources = kPostgreSQL | kRedshift | kDuckDB | kTrinoFamily | kHiveFamily |
                                       DialectSet::of(D::Materialize, D::RisingWave, D::CockroachDB);
constexpr DialectSet kWeekModeTargets = kMysqlPair | DialectSet::of(D::TiDB);

Outcome iso_week_for_mysql(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Week>() || !pair.from(kIsoWeekSources) || !pair.to(kWeekModeTargets))
    return Outcome::decline();
  return Outcome::done(call("WEEK", args_of(std::move(x.this_), int_lit(3))));
}
// MySQL's week of the year (EXTRACT(WEEK), WEEK(x), WEEK(x, 0)) counts from Sunday: week 1 starts
// on the year's first Sunday, the days before it are week 0. Where the week part or WEEK call
// means the ISO week, that is (day of year + 6 - weekday from Sunday 0) DIV 7.
constexpr DialectSet kSundayWeekTargets = kPostgreSQL | kDuckDB | kSQLite | kTrinoFamily;

Expression part_of(DateTimeField field, Expression x) {
  ExtractFunc e;
  e.this_ = std::move(x);
  e.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(e));
}

// Sources whose week part counts weeks from Sunday: MySQL's and BigQuery's from the year's first
// Sunday (the days before it are week 0), T-SQL's under its default DATEFIRST from 1 January (week 1
// ends on the first Saturday).
constexpr DialectSet kSundayWeekFromZeroSources = kWeekModeTargets | DialectSet::of(D::BigQuery);
constexpr DialectSet kSundayWeekFromOneSources = kTsqlFamily;

}  // namespace

// `x` is taken only when the week is written.
std::optional<Expression> sunday_week(Expression& x, const Pair& pair) {
  if (!pair.from(kSundayWeekFromZeroSources | kSundayWeekFromOneSources) || !pair.to(kSundayWeekTargets)) return std::nullopt;
  Expression day = part_of(DateTimeField(DateTimeField::DayOfYear{}), deep_copy(x));
  std::optional<Expression> weekday = weekday_for_target(x, WeekdayNumbering::SundayZero, pair.target);
  if (!weekday) return std::nullopt;
  auto int_div = [](Expression a, long long b) {
    BinaryFunc d;
    d.this_ = paren(std::move(a));
    d.expression = int_lit(b);
    return Expression::make<Kind::IntDiv>(std::move(d));
  };
  if (pair.from(kSundayWeekFromOneSources)) {
    // 1 January's weekday from x's, then the days since the Sunday that began its week.
    Expression doy = deep_copy(day);
    Expression back = paren(binary<Kind::Mod>(paren(binary<Kind::Sub>(binary<Kind::Add>(std::move(*weekday), int_lit(1)), std::move(doy))), int_lit(7)));
    Expression jan1 = paren(binary<Kind::Mod>(paren(binary<Kind::Add>(std::move(back), int_lit(7))), int_lit(7)));
    Expression days = binary<Kind::Add>(binary<Kind::Sub>(std::move(day), int_lit(1)), std::move(jan1));
    return cast_node(binary<Kind::Add>(int_div(std::move(days), 7), int_lit(1)), DT(DT::Int{}));
  }
  Expression days = binary<Kind::Sub>(binary<Kind::Add>(std::move(day), int_lit(6)), std::move(*weekday));
  return cast_node(int_div(std::move(days), 7), DT(DT::Int{}));
}

// The part words (EXTRACT's and DATE_PART's) of a millisecond (false) or a microsecond (true).
std::optional<bool> subsecond_word(std::string_view w) {
  for (std::string_view ms : {"MILLISECOND", "MILLISECONDS", "MS", "MSEC", "MSECS", "MSECOND", "MSECONDS", "MILLISECON"})
    if (iequals(w, ms)) return false;
  for (std::string_view us : {"MICROSECOND", "MICROSECONDS", "MCS", "US", "USEC", "USECS", "USECOND", "USECONDS"})
    if (iequals(w, us)) return true;
  return std::nullopt;
}

namespace {

Outcome sunday_week_part(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Week>()) return Outcome::decline();
  std::optional<Expression> week = sunday_week(x.this_, pair);
  if (!week) return Outcome::decline();
  return Outcome::done(std::move(*week));
}

Outcome sunday_week_call(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 0 || n > 2) return Outcome::decline();
  const CompactText* mode = n == 2 ? number_text(arg(node, 1)) : nullptr;
  if (n == 2 && (!mode || (*mode != "0" && *mode != "3"))) {
    // These targets' week calls take no mode: the call kept would be refused or read as another.
    if (!pair.from(kWeekModeTargets) || !pair.to(kSundayWeekTargets)) return Outcome::decline();
    const std::string_view v = mode ? mode->view() : std::string_view{};
    if (v.size() == 1 && v[0] >= '0' && v[0] <= '7') return week_of_mode(node, v[0] - '0', pair);
    const std::string what = mode ? "WEEK with mode " + std::string(*mode) : std::string("WEEK with a mode that is no literal");
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(what, dialect_name(pair.target)))));
  }
  if (mode && *mode == "3") {
    if (!pair.from(kWeekModeTargets) || !pair.to(kSundayWeekTargets)) return Outcome::decline();
    // SQLite's transform counts the ISO week under its own name.
    DateTimeField iso = pair.to(kSQLite) ? DateTimeField(DateTimeField::Custom{"WEEKISO"}) : DateTimeField(DateTimeField::Week{});
    return Outcome::done(part_of(std::move(iso), take_arg(node, 0)));
  }
  std::optional<Expression> week = sunday_week(arg(node, 0), pair);
  if (!week) return Outcome::decline();
  return Outcome::done(std::move(*week));
}

// SQLite has no week part: its transform counts the ISO week from the week's Thursday.
Outcome iso_week_for_sqlite(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Week>() || !pair.from(kIsoWeekSources) || !pair.to(kSQLite)) return Outcome::decline();
  x.field = DateTimeField(DateTimeField::Custom{"WEEKISO"});
  return Outcome::keep();
}
// EXTRACT(SECOND ...) keeps the fraction of the second in these dialects (59.999); the others give
// the whole second (59), cut toward zero as an interval's negative seconds are. Each engine target
// gets the source's reading in its own calls; {0} is the value.
constexpr DialectSet kFractionalSecondParts =
    DialectSet::of(D::PostgreSQL, D::Redshift, D::Oracle, D::CockroachDB, D::Materialize, D::RisingWave);
struct SecondPartForm {
  DialectSet targets;
  bool fraction;  // the form gives the source's fraction, else the whole second
  std::string_view text;
};
constexpr SecondPartForm kSecondPartForms[] = {
    {kPostgresPair | DialectSet::of(D::CockroachDB, D::Materialize, D::RisingWave), false,
     "CAST(TRUNC(EXTRACT(SECOND FROM {0})) AS INT)"},
    {kSQLite, false, "CAST(STRFTIME('%S', {0}) AS INTEGER)"},
    {kMysqlFamily | DialectSet::of(D::TiDB), true, "(SECOND({0}) + MICROSECOND({0}) / 1000000)"},
    {kDuckDB, true, "(EXTRACT(MICROSECOND FROM {0}) / 1000000)"},
};
Outcome second_part(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Second>()) return Outcome::decline();
  std::optional<Expression> form = second_part_form(x.this_, pair);
  if (!form) return Outcome::decline();
  return Outcome::done(std::move(*form));
}

// Snowflake's epoch counts whole seconds; the engine targets' keep the fraction. Each gets the
// whole seconds in its own calls; {0} is the value.
constexpr DialectSet kWholeEpochSources = kSnowflake;
struct EpochForm {
  DialectSet targets;
  std::string_view text;
};
constexpr EpochForm kWholeEpochForms[] = {
    {kPostgreSQL, "CAST(FLOOR(EXTRACT(EPOCH FROM {0})) AS BIGINT)"},
    {kDuckDB, "CAST(FLOOR(EPOCH({0})) AS BIGINT)"},
    {kSQLite, "CAST(STRFTIME('%s', {0}) AS INTEGER)"},
};
Outcome whole_epoch_part(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Epoch>() || !pair.from(kWholeEpochSources)) return Outcome::decline();
  for (const EpochForm& f : kWholeEpochForms) {
    if (!pair.to(f.targets)) continue;
    TargetForm form;
    form.text = std::string(f.text);
    form.args.push_back(std::move(x.this_));
    return Outcome::done(Expression::make<Kind::TargetForm>(std::move(form)));
  }
  return Outcome::decline();
}

// The millisecond and microsecond parts count within the second in some dialects (MySQL's
// MICROSECOND, T-SQL's DATEPART, BigQuery's and Trino's EXTRACT: 999 at 23:59:59.999) and within the minute in
// others, seconds included (PostgreSQL's with the fraction of a millisecond: 59999.999; DuckDB's
// whole: 59999). Each engine target gets the source's count in its own calls; {0} is the value.
// SQLite keeps milliseconds only: it has no microsecond form.
enum class SubsecondCount : std::uint8_t { InSecond, InMinute, InMinuteWithFraction };
struct SubsecondReading {
  DialectSet sources;
  SubsecondCount count;
};
constexpr SubsecondReading kSubsecondReadings[] = {
    {kMysqlFamily | kTsqlFamily | kTrinoFamily | DialectSet::of(D::TiDB, D::BigQuery), SubsecondCount::InSecond},
    {DialectSet::of(D::PostgreSQL, D::CockroachDB), SubsecondCount::InMinuteWithFraction},
    {kDuckDB, SubsecondCount::InMinute},
};
struct SubsecondForm {
  DialectSet targets;
  bool micro;
  SubsecondCount count;
  std::string_view text;
};
constexpr DialectSet kMysqlParts = kMysqlFamily | DialectSet::of(D::TiDB);
constexpr SubsecondForm kSubsecondForms[] = {
    {kPostgreSQL, false, SubsecondCount::InSecond, "(CAST(TRUNC(EXTRACT(MICROSECONDS FROM {0}) / 1000) AS INT) % 1000)"},
    {kPostgreSQL, true, SubsecondCount::InSecond, "(CAST(EXTRACT(MICROSECONDS FROM {0}) AS INT) % 1000000)"},
    {kPostgreSQL, false, SubsecondCount::InMinute, "CAST(TRUNC(EXTRACT(MICROSECONDS FROM {0}) / 1000) AS INT)"},
    {kPostgreSQL, true, SubsecondCount::InMinute, "CAST(EXTRACT(MICROSECONDS FROM {0}) AS INT)"},
    {kDuckDB, false, SubsecondCount::InSecond, "(EXTRACT(MILLISECOND FROM {0}) % 1000)"},
    {kDuckDB, true, SubsecondCount::InSecond, "(EXTRACT(MICROSECOND FROM {0}) % 1000000)"},
    {kDuckDB, false, SubsecondCount::InMinuteWithFraction, "(EXTRACT(MICROSECOND FROM {0}) / 1000)"},
    {kDuckDB, true, SubsecondCount::InMinuteWithFraction, "EXTRACT(MICROSECOND FROM {0})"},
    {kMysqlParts, false, SubsecondCount::InSecond, "FLOOR(MICROSECOND({0}) / 1000)"},
    {kMysqlParts, true, SubsecondCount::InSecond, "MICROSECOND({0})"},
    {kMysqlParts, false, SubsecondCount::InMinute, "(SECOND({0}) * 1000 + FLOOR(MICROSECOND({0}) / 1000))"},
    {kMysqlParts, true, SubsecondCount::InMinute, "(SECOND({0}) * 1000000 + MICROSECOND({0}))"},
    {kMysqlParts, false, SubsecondCount::InMinuteWithFraction, "((SECOND({0}) * 1000000 + MICROSECOND({0})) / 1000)"},
    {kMysqlParts, true, SubsecondCount::InMinuteWithFraction, "(SECOND({0}) * 1000000 + MICROSECOND({0}))"},
    {kSQLite, false, SubsecondCount::InSecond, "CAST(SUBSTR(STRFTIME('%f', {0}), 4) AS INTEGER)"},
    {kSQLite, false, SubsecondCount::InMinute,
     "CAST(SUBSTR(STRFTIME('%f', {0}), 1, 2) || SUBSTR(STRFTIME('%f', {0}), 4) AS INTEGER)"},
    {kSQLite, false, SubsecondCount::InMinuteWithFraction,
     "CAST(SUBSTR(STRFTIME('%f', {0}), 1, 2) || SUBSTR(STRFTIME('%f', {0}), 4) AS INTEGER)"},
};
Outcome subsecond_part(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  std::optional<bool> micro;
  if (x.field.is<DateTimeField::Millisecond>()) micro = false;
  else if (x.field.is<DateTimeField::Microsecond>()) micro = true;
  else if (const auto* c = x.field.get_if<DateTimeField::Custom>()) micro = subsecond_word(c->_0);
  if (!micro) return Outcome::decline();
  std::optional<Expression> form = subsecond_part_form(*micro ? "MICROSECOND" : "MILLISECOND", x.this_, pair);
  if (!form) return Outcome::decline();
  return Outcome::done(std::move(*form));
}
// MySQL's MICROSECOND(x), DuckDB's MICROSECOND(x) and MILLISECOND(x) and the Trino family's
// MILLISECOND(x): the part of that name.
Outcome subsecond_call(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kMysqlParts | kDuckDB | kTrinoFamily)) return Outcome::decline();
  std::optional<Expression> form = subsecond_part_form(fn_of(node).name, arg(node, 0), pair);
  if (!form) return Outcome::decline();
  return Outcome::done(std::move(*form));
}
constexpr std::array kSubsecondCall{&subsecond_call};
// DuckDB's EPOCH(x), its seconds since 1970 with their fraction: PostgreSQL's EXTRACT part.
Outcome epoch_call(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kDuckDB) || !pair.to(kPostgreSQL)) return Outcome::decline();
  ExtractFunc e;
  e.field = DateTimeField(DateTimeField::Epoch{});
  e.this_ = take_arg(node, 0);
  return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
}


// The ISO week (weeks from Monday, week 1 holding the year's first Thursday) and the ISO year (the
// year of the week's Thursday) under each dialect's part name, and the engine targets' forms of
// them; {0} is the value. SQLite counts them from the week's Thursday.
enum class IsoPart : std::uint8_t { Week, Year };
struct IsoPartName {
  std::string_view name;
  IsoPart part;
};
constexpr IsoPartName kIsoPartNames[] = {
    {"WEEKISO", IsoPart::Week}, {"ISOWEEK", IsoPart::Week}, {"ISO_WEEK", IsoPart::Week},
    {"ISOYEAR", IsoPart::Year}, {"ISO_YEAR", IsoPart::Year}, {"YEAROFWEEKISO", IsoPart::Year},
};
struct IsoPartForm {
  DialectSet targets;
  IsoPart part;
  std::string_view text;
};
constexpr IsoPartForm kIsoPartForms[] = {
    {kPostgresPair | kDuckDB | DialectSet::of(D::CockroachDB, D::Materialize, D::RisingWave), IsoPart::Week,
     "EXTRACT(WEEK FROM {0})"},
    {kPostgreSQL | kDuckDB | DialectSet::of(D::Materialize, D::RisingWave), IsoPart::Year, "EXTRACT(ISOYEAR FROM {0})"},
    {kWeekModeTargets, IsoPart::Week, "WEEK({0}, 3)"},
    {kWeekModeTargets, IsoPart::Year, "(YEARWEEK({0}, 3) DIV 100)"},
    {kSQLite, IsoPart::Week, "CAST((STRFTIME('%j', DATE({0}, '-3 days', 'weekday 4')) - 1) / 7 + 1 AS INTEGER)"},
    {kSQLite, IsoPart::Year, "CAST(STRFTIME('%Y', DATE({0}, '-3 days', 'weekday 4')) AS INTEGER)"},
};
Outcome iso_part(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  const auto* custom = x.field.get_if<DateTimeField::Custom>();
  if (!custom) return Outcome::decline();
  std::optional<Expression> form = iso_part_form(custom->_0, x.this_, pair);
  if (!form) return Outcome::decline();
  return Outcome::done(std::move(*form));
}

// Snowflake's WEEKISO(x) and YEAROFWEEKISO(x), DuckDB's ISOYEAR(x): the part of that name.
Outcome iso_part_call(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  std::optional<Expression> form = iso_part_form(fn_of(node).name, arg(node, 0), pair);
  if (!form) return Outcome::decline();
  return Outcome::done(std::move(*form));
}
constexpr std::array kIsoPartCall{&iso_part_call};

// A part of an interval literal, for targets that hold no interval: the value itself. The text
// reads as PostgreSQL and DuckDB read it, months (a year twelve), days and the time of day apart,
// each part taken from its own field; DuckDB's second is whole, PostgreSQL's keeps its fraction,
// and an epoch counts a year as 365.25 days and a month as 30.
constexpr DialectSet kIntervalLessTargets = kMysqlFamily | kSQLite | DialectSet::of(D::TiDB);

}  // namespace

std::optional<IntervalValue> read_interval_text(std::string_view text) {
  IntervalValue v;
  std::size_t i = 0;
  auto space = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  space();
  if (i == text.size()) return std::nullopt;
  while (i < text.size()) {
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    std::int64_t whole = 0, fraction = 0, scale = 1;
    const std::size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (whole > 100000000) return std::nullopt;
      whole = whole * 10 + (text[i] - '0');
    }
    if (i == start) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (scale < 1000000) {
          fraction = fraction * 10 + (text[i] - '0');
          scale *= 10;
        }
    }
    space();
    const std::size_t word = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    const std::optional<IntervalUnit> unit = parser::interval_unit_from_word(upper(text.substr(word, i - word)));
    if (!unit) return std::nullopt;
    space();
    const std::int64_t sign = negative ? -1 : 1;
    // A fraction of a unit longer than a second spreads into the next ones: not read here.
    if (fraction && *unit != IntervalUnit::Second) return std::nullopt;
    switch (*unit) {
      case IntervalUnit::Year: v.months += sign * whole * 12; break;
      case IntervalUnit::Quarter: v.months += sign * whole * 3; break;
      case IntervalUnit::Month: v.months += sign * whole; break;
      case IntervalUnit::Week: v.days += sign * whole * 7; break;
      case IntervalUnit::Day: v.days += sign * whole; break;
      case IntervalUnit::Hour: v.micros += sign * whole * 3600000000LL; break;
      case IntervalUnit::Minute: v.micros += sign * whole * 60000000LL; break;
      case IntervalUnit::Second: v.micros += sign * (whole * 1000000LL + fraction * (1000000 / scale)); break;
      default: return std::nullopt;
    }
  }
  return v;
}

namespace {

Outcome interval_literal_part(Expression& node, const Pair& pair) {
  if (!pair.to(kIntervalLessTargets) || !pair.from(kPostgreSQL | kDuckDB)) return Outcome::decline();
  const auto refused = [&pair](const std::string& what) {
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(what, dialect_name(pair.target)))));
  };
  ExtractFunc& x = node.get<Kind::Extract>();
  const Interval* iv = x.this_.get_if<Kind::Interval>();
  if (!iv || !iv->this_) return Outcome::decline();
  std::string text;
  if (const CompactText* t = string_text(*iv->this_)) text = std::string(t->view());
  else if (const CompactText* n = number_text(*iv->this_)) text = std::string(n->view());
  else return refused("EXTRACT of an interval that is not written out");
  if (iv->unit) {
    const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
    if (!simple) return refused("EXTRACT of an interval with a compound unit");
    text += " " + std::string(variant_keyword(simple->unit));
  }
  const std::optional<IntervalValue> v = read_interval_text(text);
  if (!v) return refused("EXTRACT of the interval '" + text + "'");
  const std::int64_t years = v->months / 12, minute_micros = v->micros % 60000000LL;
  auto whole = [](std::int64_t n) { return Outcome::done(int_lit(n)); };
  if (x.field.is<DateTimeField::Year>()) return whole(years);
  if (x.field.is<DateTimeField::Month>()) return whole(v->months % 12);
  if (x.field.is<DateTimeField::Day>()) return whole(v->days);
  if (x.field.is<DateTimeField::Hour>()) return whole(v->micros / 3600000000LL);
  if (x.field.is<DateTimeField::Minute>()) return whole(v->micros / 60000000LL % 60);
  auto decimal = [](std::int64_t micros) {
    std::string out = micros < 0 ? "-" : "";
    const std::int64_t m = micros < 0 ? -micros : micros;
    out += std::to_string(m / 1000000) + "." + std::to_string(1000000 + m % 1000000).substr(1);
    return Outcome::done(num_lit(out));
  };
  if (x.field.is<DateTimeField::Second>())
    return pair.from(kDuckDB) ? whole(minute_micros / 1000000) : decimal(minute_micros);
  if (x.field.is<DateTimeField::Epoch>()) {
    // 365.25 days a year: a quarter of a day in microseconds is whole.
    const std::int64_t micros = v->micros + (v->days + (v->months % 12) * 30) * 86400000000LL + years * 31557600000000LL;
    return decimal(micros);
  }
  return refused("EXTRACT of this part of an interval");
}

constexpr std::array kExtract{&interval_literal_part, &whole_epoch_part, &weekday_by_target, &interval_part_of_difference, &epoch_of_a_time_of_day, &epoch_for_mysql, &day_of_year_call, &iso_week_for_mysql,
                              &iso_week_for_sqlite, &sunday_week_part, &second_part, &subsecond_part, &iso_part};

// DuckDB's, Trino's and Snowflake's WEEK(x), and DuckDB's YEARWEEK(x), are ISO weeks.
Outcome iso_week_call_for_mysql(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kDuckDB | kTrinoFamily | kSnowflake) || !pair.to(kWeekModeTargets)) return Outcome::decline();
  Function& f = fn_of(node);
  if (iequals(f.name, "YEARWEEK") && !pair.from(kDuckDB)) return Outcome::decline();
  f.args.push_back(int_lit(3));
  return Outcome::keep();
}
// The same sources' WEEK(x) elsewhere: the target's form of the ISO week part.
Outcome iso_week_call(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.from(kDuckDB | kTrinoFamily | kSnowflake)) return Outcome::decline();
  if (std::optional<Expression> iso = iso_part_form("WEEKISO", arg(node, 0), pair)) return Outcome::done(std::move(*iso));
  return Outcome::decline();
}
constexpr std::array kYearWeek{&year_week_by_fields, &iso_week_call_for_mysql};
constexpr std::array kWeekCall{&iso_week_call_for_mysql, &iso_week_call, &sunday_week_call};

// SQLite's DATE(x, modifier, ...) and DATETIME(x, ...) step the value by each modifier text in turn:
// whole days, hours, minutes and seconds, the start of the day, month or year, and the next given
// weekday. A modifier may be computed ('+' || n || ' hours'). A month or year step moves a day the
// new month lacks into the month after (31 January + 1 month is 2 March), which no other
// dialect's step does: the clamped step of the others, moved on by the days it cut (read again, so
// only of a value that reads the same each time). Any other modifier is refused by its text.
namespace {

struct Modifier {
  bool minus = false;
  bool signed_ = false;              // a computed count after a written sign
  std::string lower;                 // the whole text, lower case, of a written modifier
  std::optional<Expression> amount;  // the count of a computed one
  std::string unit;
};

Expression day_of_month(Expression x) {
  ExtractFunc e;
  e.this_ = std::move(x);
  e.field = DateTimeField(DateTimeField::Day{});
  return Expression::make<Kind::Extract>(std::move(e));
}

std::string lowered(std::string_view t) {
  std::string out;
  for (char ch : t) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A written modifier's text, or a computed one: [sign ||] count || ' unit'.
std::optional<Modifier> read_modifier(Expression& e) {
  Modifier m;
  if (const CompactText* t = string_text(e)) {
    m.lower = lowered(t->view());
    return m;
  }
  std::vector<Expression*> parts;
  const auto flatten = [&parts](auto& self, Expression& x) -> void {
    if (DPipe* d = x.get_if<Kind::DPipe>(); d && !d->safe) {
      self(self, d->this_);
      self(self, d->expression);
    } else if (BinaryOp* c = x.get_if<Kind::Concat>()) {
      self(self, c->left);
      self(self, c->right);
    } else {
      parts.push_back(&x);
    }
  };
  flatten(flatten, e);
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const CompactText* unit = string_text(*parts.back());
  if (!unit) return std::nullopt;
  if (parts.size() == 3) {
    const CompactText* sign = string_text(*parts.front());
    if (!sign || (sign->view() != "+" && sign->view() != "-")) return std::nullopt;
    m.minus = sign->view() == "-";
    m.signed_ = true;
  }
  Expression& count = *parts[parts.size() - 2];
  if (string_text(count)) return std::nullopt;
  std::string u = lowered(unit->view());
  while (!u.empty() && u.front() == ' ') u.erase(0, 1);
  if (!u.empty() && u.back() == 's') u.pop_back();
  m.unit = std::move(u);
  m.amount = std::move(count);
  return m;
}

}  // namespace

Outcome sqlite_date_modifiers(Expression& node, const Pair& pair) {
  if (!pair.from(kSQLite) || pair.to(kSQLite) || argc(node) < 2) return Outcome::decline();
  Function& f = fn_of(node);
  const bool with_time = iequals(f.name, "DATETIME");
  std::vector<Modifier> modifiers;
  for (std::size_t i = 1; i < f.args.size(); ++i) {
    std::optional<Modifier> m = read_modifier(f.args[i]);
    if (!m) return Outcome::decline();
    modifiers.push_back(std::move(*m));
  }
  const bool repeatable = repeatable_operand(f.args[0]);
  const std::string name = f.name;
  Expression value = cast_node(take_arg(node, 0), timestamp_type());
  const auto refuse = [&](const std::string& what) {
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("the date modifier '" + what + "' of " + name, dialect_name(pair.target)))));
  };
  bool month_start = false;
  for (Modifier& m : modifiers) {
    const std::string& lower = m.lower;
    if (!m.amount && (lower == "start of day" || lower == "start of month" || lower == "start of year")) {
      // The call, which each target's own rules write (MySQL has no truncation node).
      const char* unit = lower == "start of day" ? "DAY" : lower == "start of month" ? "MONTH" : "YEAR";
      value = cast_node(call("DATE_TRUNC", args_of(str_lit(unit), std::move(value))), timestamp_type());
      month_start = lower != "start of day";
      continue;
    }
    // The next day of that weekday (0 Sunday), the value itself on one: the days to it.
    if (!m.amount && lower.size() == 9 && lower.starts_with("weekday ") && lower[8] >= '0' && lower[8] <= '6') {
      if (!repeatable) return refuse(lower);
      Expression copy = deep_copy(value);
      std::optional<Expression> dow = weekday_for_target(copy, WeekdayNumbering::SundayZero, pair.target);
      if (!dow) return refuse(lower);
      Expression ahead = binary<Kind::Mod>(paren(binary<Kind::Sub>(int_lit(lower[8] - '0' + 7), std::move(*dow))), int_lit(7));
      value = binary<Kind::Add>(std::move(value), interval_node(paren(std::move(ahead)), IntervalUnit::Day));
      month_start = false;
      continue;
    }
    Expression count;
    std::string unit;
    bool minus = m.minus;
    const bool computed = m.amount.has_value();
    if (computed) {
      // After a written sign SQLite reads no second one: a negative count makes no modifier, NULL.
      count = m.signed_ ? case_node(std::nullopt, when_of(binary<Kind::Gte>(deep_copy(*m.amount), int_lit(0)), paren(deep_copy(*m.amount))), std::nullopt)
                        : paren(std::move(*m.amount));
      unit = m.unit;
    } else {
      // [+|-]N unit[s]
      std::size_t at = 0;
      minus = at < lower.size() && lower[at] == '-';
      if (at < lower.size() && (lower[at] == '+' || lower[at] == '-')) ++at;
      const std::size_t digits = at;
      while (at < lower.size() && lower[at] >= '0' && lower[at] <= '9') ++at;
      const std::string n = lower.substr(digits, at - digits);
      while (at < lower.size() && lower[at] == ' ') ++at;
      unit = lower.substr(at);
      if (!unit.empty() && unit.back() == 's') unit.pop_back();
      if (n.empty() || n.size() > 9) return refuse(lower);
      count = str_lit(n);
    }
    static constexpr std::pair<std::string_view, IntervalUnit> kSteps[] = {
        {"day", IntervalUnit::Day},     {"hour", IntervalUnit::Hour},   {"minute", IntervalUnit::Minute},
        {"second", IntervalUnit::Second}, {"month", IntervalUnit::Month}, {"year", IntervalUnit::Year}};
    std::optional<IntervalUnit> step;
    for (const auto& [word, u] : kSteps)
      if (unit == word) step = u;
    const bool calendar = step == IntervalUnit::Month || step == IntervalUnit::Year;
    if (!step || (calendar && !month_start && !repeatable)) return refuse(m.amount ? "... || '" + unit + "'" : lower);
    const auto stepped = [&](Expression from, Expression by) {
      // A computed count times one unit, which each target steps by as its fraction asks.
      Expression interval = computed ? binary<Kind::Mul>(std::move(by), interval_node(str_lit("1"), *step))
                                     : interval_node(std::move(by), *step);
      return minus ? binary<Kind::Sub>(std::move(from), std::move(interval)) : binary<Kind::Add>(std::move(from), std::move(interval));
    };
    if (calendar && !month_start) {
      // The clamped step, and the days it cut off the month it overflows into.
      Expression before = deep_copy(value);
      Expression clamped = stepped(std::move(value), deep_copy(count));
      Expression cut = binary<Kind::Sub>(day_of_month(std::move(before)), day_of_month(deep_copy(clamped)));
      value = binary<Kind::Add>(std::move(clamped), interval_node(paren(std::move(cut)), IntervalUnit::Day));
    } else {
      value = stepped(std::move(value), std::move(count));
    }
    if (!calendar) month_start = false;
  }
  if (iequals(name, "TIME")) return Outcome::done(cast_node(std::move(value), DataType(DataType::Time{})));
  return Outcome::done(with_time ? std::move(value) : cast_node(std::move(value), date_type()));
}

constexpr std::array kSqliteDateModifiers{&sqlite_date_modifiers};
constexpr std::array kCurdate{&curdate};
constexpr std::array kCurtime{&curtime};
constexpr std::array kDatetimeFromParts{&datetime_from_parts};
constexpr std::array kEomonth{&eomonth};
constexpr std::array kEpoch{&epoch_call, &epoch};
constexpr std::array kEpochMs{&epoch_ms};
constexpr std::array kJulianday{&julianday};
constexpr std::array kDayOfYearName{&day_of_year_name};
constexpr std::array kFromUtc{&from_utc_timestamp};
constexpr std::array kGenerateDateArray{&generate_date_array};
constexpr std::array kLastDay{&last_day};
constexpr std::array kToUtc{&to_utc_timestamp};
constexpr std::array kToMonday{&tomonday};

constexpr std::array kRows{
    NameArm{"DATE", kSqliteDateModifiers},
    NameArm{"DATETIME", kSqliteDateModifiers},
    NameArm{"TIME", kSqliteDateModifiers},
    NameArm{"CURDATE", kCurdate},
    NameArm{"CURTIME", kCurtime},
    NameArm{"DATETIMEFROMPARTS", kDatetimeFromParts},
    NameArm{"DAYOFYEAR", kDayOfYearName},
    NameArm{"EOMONTH", kEomonth},
    NameArm{"EPOCH", kEpoch},
    NameArm{"EPOCH_MS", kEpochMs},
    NameArm{"JULIANDAY", kJulianday},
    NameArm{"FROM_UTC_TIMESTAMP", kFromUtc},
    NameArm{"GENERATE_DATE_ARRAY", kGenerateDateArray},
    NameArm{"LAST_DAY", kLastDay},
    NameArm{"TO_UTC_TIMESTAMP", kToUtc},
    NameArm{"TOMONDAY", kToMonday},
    NameArm{"ISODOW", kWeekday},
    NameArm{"DAYOFWEEKISO", kWeekday},
    NameArm{"DAYOFWEEK_ISO", kWeekday},
    NameArm{"DAYOFWEEK", kWeekday},
    NameArm{"DAY_OF_WEEK", kWeekday},
    NameArm{"WEEKDAY", kWeekdayFromMondayZero},
    NameArm{"WEEK", kWeekCall},
    NameArm{"YEARWEEK", kYearWeek},
    NameArm{"WEEKISO", kIsoPartCall},
    NameArm{"YEAROFWEEKISO", kIsoPartCall},
    NameArm{"ISOYEAR", kIsoPartCall},
    NameArm{"MICROSECOND", kSubsecondCall},
    NameArm{"MILLISECOND", kSubsecondCall},
};

}  // namespace

const std::span<const NameArm> kDateNames{kRows.data(), kRows.size()};
const std::span<const Rule> kWeekdayRules{kWeekday.data(), kWeekday.size()};
const std::span<const Rule> kExtractRules{kExtract.data(), kExtract.size()};

namespace {
// The parts the EXTRACT rules begin by testing, as data: most parts (YEAR, MONTH) mean the same
// everywhere.
template <class Field>
bool extracts(const Expression& node) {
  const ExtractFunc* e = node.get_if<Kind::Extract>();
  return e && e->field.is<Field>();
}
bool extracts_a_subsecond(const Expression& node) {
  const ExtractFunc* e = node.get_if<Kind::Extract>();
  return e && (e->field.is<DateTimeField::Millisecond>() || e->field.is<DateTimeField::Microsecond>() ||
               e->field.is<DateTimeField::Custom>());
}
bool extracts_a_clock_part(const Expression& node) {
  return extracts<DateTimeField::Day>(node) || extracts<DateTimeField::Hour>(node) ||
         extracts<DateTimeField::Minute>(node) || extracts<DateTimeField::Second>(node) ||
         extracts<DateTimeField::Millisecond>(node) || extracts<DateTimeField::Microsecond>(node) ||
         (node.is(Kind::Extract) && node.get<Kind::Extract>().field.is<DateTimeField::Custom>());
}
// weekday_by_target also sits in the day-of-the-week calls' arms, which it reads whatever they hold.
bool may_number_weekdays(const Expression& node) {
  const ExtractFunc* e = node.get_if<Kind::Extract>();
  return !e || e->field.is<DateTimeField::DayOfWeek>() || e->field.is<DateTimeField::Custom>();
}
bool extracts_from_an_interval(const Expression& node) {
  const ExtractFunc* e = node.get_if<Kind::Extract>();
  return e && e->this_.is(Kind::Interval);
}
constexpr std::array kScreens{
    RuleScreen{&interval_literal_part, &extracts_from_an_interval},
    RuleScreen{&weekday_by_target, &may_number_weekdays},
    RuleScreen{&interval_part_of_difference, &extracts_a_clock_part},
    RuleScreen{&epoch_for_mysql, &extracts<DateTimeField::Epoch>},
    RuleScreen{&day_of_year_call, &extracts<DateTimeField::DayOfYear>},
    RuleScreen{&iso_week_for_mysql, &extracts<DateTimeField::Week>},
    RuleScreen{&iso_week_for_sqlite, &extracts<DateTimeField::Week>},
    RuleScreen{&sunday_week_part, &extracts<DateTimeField::Week>},
    RuleScreen{&second_part, &extracts<DateTimeField::Second>},
    RuleScreen{&subsecond_part, &extracts_a_subsecond},
    RuleScreen{&iso_part, &extracts<DateTimeField::Custom>},
};
}  // namespace

const std::span<const RuleScreen> kExtractArmScreens{kScreens.data(), kScreens.size()};

std::optional<Expression> iso_part_form(std::string_view part_name, Expression& x, const Pair& pair) {
  if (pair.source == pair.target) return std::nullopt;
  const IsoPartName* name = nullptr;
  for (const IsoPartName& n : kIsoPartNames)
    if (iequals(part_name, n.name)) name = &n;
  if (!name) return std::nullopt;
  for (const IsoPartForm& f : kIsoPartForms) {
    if (!pair.to(f.targets) || f.part != name->part) continue;
    TargetForm form;
    form.text = std::string(f.text);
    form.args.push_back(std::move(x));
    return Expression::make<Kind::TargetForm>(std::move(form));
  }
  return std::nullopt;
}

std::optional<Expression> second_part_form(Expression& x, const Pair& pair) {
  if (pair.from(kSQLite)) return std::nullopt;
  const bool fraction = pair.from(kFractionalSecondParts);
  for (const SecondPartForm& f : kSecondPartForms) {
    if (!pair.to(f.targets) || f.fraction != fraction) continue;
    TargetForm form;
    form.text = std::string(f.text);
    form.args.push_back(std::move(x));
    return Expression::make<Kind::TargetForm>(std::move(form));
  }
  return std::nullopt;
}

namespace {

// SQLite writes a second's fraction as milliseconds rounded (.994999 as .995): a written time with
// finer digits reaches it cut to its milliseconds, whose digits no rounding changes then.
void cut_written_time_for_sqlite(Expression& x, const Pair& pair) {
  if (!pair.to(kSQLite)) return;
  std::string_view t;
  if (const CompactText* s = string_text(x)) t = s->view();
  else if (const Literal* lit = x.get_if<Kind::Literal>()) {
    if (const auto* ts = lit->get_if<Literal::Timestamp>()) t = ts->_0.view();
    else if (const auto* dt = lit->get_if<Literal::Datetime>()) t = dt->_0.view();
  } else if (const Cast* c = x.get_if<Kind::Cast>(); c && string_text(c->this_) && c->to.is<DataType::Timestamp>()) {
    t = string_text(c->this_)->view();
  }
  if (t.size() <= 23 || t.size() > 26 || t[19] != '.') return;
  for (std::size_t i = 20; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return;
  x = str_lit(t.substr(0, 23));
}

}  // namespace

std::optional<Expression> subsecond_part_form(std::string_view part_name, Expression& x, const Pair& pair) {
  const std::optional<bool> micro = subsecond_word(part_name);
  if (!micro || pair.source == pair.target) return std::nullopt;
  const SubsecondReading* reading = nullptr;
  for (const SubsecondReading& r : kSubsecondReadings)
    if (pair.from(r.sources)) reading = &r;
  if (!reading) return std::nullopt;
  for (const SubsecondForm& f : kSubsecondForms) {
    if (!pair.to(f.targets) || f.micro != *micro || f.count != reading->count) continue;
    cut_written_time_for_sqlite(x, pair);
    TargetForm form;
    form.text = std::string(f.text);
    form.args.push_back(std::move(x));
    return Expression::make<Kind::TargetForm>(std::move(form));
  }
  return std::nullopt;
}

}  // namespace vernatic::normalise

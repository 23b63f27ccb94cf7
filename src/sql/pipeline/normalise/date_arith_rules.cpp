// Rows of the later name table that add time to a date (DATEADD, DATE_ADD, ADD_MONTHS, DATE_SUB,
// MONTHS_ADD) and that measure between dates (DATEDIFF, DATE_DIFF, TIMESTAMPDIFF, TO_DAYS).
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

Expression as_timestamp(Expression x) { return cast_node(std::move(x), timestamp_type()); }
Expression as_custom(Expression x, std::string_view type) { return cast_node(std::move(x), custom_type(type)); }
// CAST(CAST(x AS TIMESTAMP) AS DATE)
Expression date_via_ts(Expression x) { return cast_node(as_timestamp(std::move(x)), date_type()); }
template <typename F>
Expression if_literal(Expression x, F&& cast) {
  return is_string_literal(x) ? cast(std::move(x)) : std::move(x);
}

// A construct the target cannot express: refused by name rather than written wrong.
Outcome refused(const std::string& what, const Pair& pair) {
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported(what, dialect_name(pair.target)))));
}

// A literal amount, possibly negated: its text can stand inside an interval's string.
bool is_literal_amount(const Expression& e) {
  const Expression* x = &e;
  while (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
  return string_text(*x) || number_text(*x);
}

// An operator amount is parenthesised: INTERVAL '1 DAY' * n + 1 would add 1 to the interval.
Expression grouped_amount(Expression n) {
  if (n.is(Kind::Column) || n.is(Kind::Literal) || n.is(Kind::Identifier) || n.is(Kind::Function) || n.is(Kind::Paren)) return n;
  return paren(std::move(n));
}

// date + INTERVAL 'N U'; an amount that is not a literal multiplies a one-unit interval, since
// its value cannot be written inside the interval's text.

Expression plus_text_interval(Expression date, Expression n, std::string_view unit) {
  // PostgreSQL's intervals have no quarters: three months each.
  if (unit == "QUARTER") {
    const std::string text = is_literal_amount(n) ? literal_string_value(n) : std::string();
    long long quarters = 0;
    const char* end = text.data() + text.size();
    if (!text.empty() && text.size() < 12) {
      auto [at, ec] = std::from_chars(text.data(), end, quarters);
      if (ec == std::errc() && at == end)
        return binary<Kind::Add>(std::move(date), interval_node(str_lit(std::to_string(quarters * 3) + " MONTH"), std::nullopt));
    }
    return binary<Kind::Add>(std::move(date), binary<Kind::Mul>(interval_node(str_lit("3 MONTH"), std::nullopt), grouped_amount(std::move(n))));
  }
  if (!is_literal_amount(n))
    return binary<Kind::Add>(std::move(date), binary<Kind::Mul>(interval_node(str_lit("1 " + std::string(unit)), std::nullopt),
                                                                grouped_amount(std::move(n))));
  return binary<Kind::Add>(std::move(date), interval_node(str_lit(literal_string_value(n) + " " + std::string(unit)), std::nullopt));
}

// date less the same interval.
Expression minus_text_interval(Expression date, Expression n, std::string_view unit) {
  Expression sum = plus_text_interval(std::move(date), std::move(n), unit);
  BinaryOp& b = sum.get<Kind::Add>();
  return binary<Kind::Sub>(std::move(b.left), std::move(b.right));
}

// T-SQL's abbreviations spelled out; any other text kept.
std::string expand_unit(std::string u) {
  static constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
      {"D", "DAY"},     {"DD", "DAY"},     {"DY", "DAY"},         {"M", "MONTH"},         {"MM", "MONTH"},
      {"N", "MINUTE"},  {"MI", "MINUTE"},  {"Q", "QUARTER"},      {"QQ", "QUARTER"},      {"S", "SECOND"},
      {"SS", "SECOND"}, {"YY", "YEAR"},    {"YYYY", "YEAR"},      {"WK", "WEEK"},         {"WW", "WEEK"},
      {"HH", "HOUR"},   {"MS", "MILLISECOND"}, {"US", "MICROSECOND"}, {"MCS", "MICROSECOND"},
      {"NS", "NANOSECOND"},
  };
  for (const auto& [abbr, full] : kAbbreviations)
    if (u == abbr) return std::string(full);
  return u;
}

Expression dateadd_call(std::string_view name, std::string_view unit, Expression n, Expression date) {
  return call(name, args_of(ident_node(unit), std::move(n), std::move(date)));
}
Expression date_add_node(Expression date, Expression n, IntervalUnit unit) {
  DateAddFunc d;
  d.this_ = std::move(date);
  d.interval = std::move(n);
  d.unit = unit;
  return Expression::make<Kind::DateAdd>(std::move(d));
}

// Whether the interval built for the target would hold the unit: date_part_code reads any other
// name as DAY, which would change the amount's meaning.
bool interval_keeps_unit(const std::string& u) { return u == "DAY" || date_part_code(u) != IntervalUnit::Day; }

// The calendar units of a DATEADD as Spark's and Hive's calls take them; nothing for the others.
std::optional<IntervalUnit> calendar_unit(const std::string& u) {
  static constexpr std::pair<std::string_view, IntervalUnit> kCalendarWords[] = {
      {"DAY", IntervalUnit::Day},         {"WEEK", IntervalUnit::Week}, {"MONTH", IntervalUnit::Month},
      {"QUARTER", IntervalUnit::Quarter}, {"YEAR", IntervalUnit::Year},
  };
  for (const auto& [word, unit] : kCalendarWords)
    if (u == word) return unit;
  return std::nullopt;
}

// T-SQL's DATEADD for Spark.
Expression tsql_dateadd_for_spark(const std::string& u, Expression n, Expression date) {
  if (std::optional<IntervalUnit> unit = calendar_unit(u))
    if (std::optional<Expression> e = calendar_add_call(date, n, *unit, {.years_as_months = true})) return std::move(*e);
  return dateadd_call("DATEADD", u, std::move(n), std::move(date));
}

// Hive has no call that adds a time unit: the count becomes an interval sum, a computed one in
// the parentheses Hive's interval takes an expression in.
Outcome dateadd_for_hive(const std::string& u, Expression n, Expression date, const Pair& pair) {
  if (std::optional<IntervalUnit> unit = calendar_unit(u)) {
    const CalendarAdd how{.years_as_months = true, .month_end_calls = add_months_keeps_month_end(pair.target)};
    if (!calendar_add_writable(date, n, *unit, how)) return refused("DATEADD by " + u + " with a computed date or count", pair);
    if (std::optional<Expression> e = calendar_add_call(date, n, *unit, how)) return Outcome::done(std::move(*e));
  }
  const IntervalUnit code = date_part_code(u);
  if (!interval_keeps_unit(u)) return refused("DATEADD by " + u, pair);
  // The count is written as the string Hive's reader makes of it, and a date string as the
  // timestamp the sum needs.
  date = if_literal(std::move(date), as_timestamp);
  if (!is_literal_amount(n)) return Outcome::done(binary<Kind::Add>(std::move(date), interval_node(std::move(n), code)));
  if (UnaryOp* neg = n.get_if<Kind::Neg>(); neg && !neg->this_.is(Kind::Neg)) {
    Expression back = str_lit(literal_string_value(neg->this_));
    return Outcome::done(binary<Kind::Sub>(std::move(date), interval_node(std::move(back), code)));
  }
  if (n.is(Kind::Neg)) return refused("DATEADD by " + u + " with a computed count", pair);
  return Outcome::done(binary<Kind::Add>(std::move(date), interval_node(str_lit(literal_string_value(n)), code)));
}

// PostgreSQL's date plus an interval's text, which Materialize and RisingWave read as written.
constexpr DialectSet kPostgresSum = DialectSet::of(D::PostgreSQL, D::Materialize, D::RisingWave);
constexpr DialectSet kDrill = DialectSet::of(D::Drill);

// Drill's DATE_ADD takes an interval, whose amount is only a written string, or a number of days.
Outcome dateadd_for_drill(const std::string& u, Expression n, Expression date, const Pair& pair) {
  const IntervalUnit code = date_part_code(u);
  if (std::optional<std::string> count = signed_count_text(n))
    return Outcome::done(call("DATE_ADD", args_of(std::move(date), interval_node(str_lit(*count), code))));
  if (code == IntervalUnit::Day) return Outcome::done(call("DATE_ADD", args_of(std::move(date), std::move(n))));
  return refused("DATEADD by " + u + " with a computed count", pair);
}

// The dialects whose DATEADD takes a unit, a count and a date.
constexpr DialectSet kDateaddCalls = DialectSet::of(D::Snowflake, D::TSQL, D::Fabric, D::Redshift, D::Databricks);

// A count that is itself an interval has no meaning as a number of units: another dialect's form
// would multiply it or nest it in a second interval. A dialect with the call keeps it as written.
std::optional<Outcome> interval_count_refusal(const Expression& count, const Pair& pair, std::string_view name,
                                              DialectSet keeping) {
  const Expression* e = &count;
  e = &without_parens(*e);
  if (!e->is(Kind::Interval)) return std::nullopt;
  if (pair.to(keeping) || pair.source == pair.target) return Outcome::keep();
  return refused(std::string(name) + " with an interval as its count", pair);
}

// Targets whose step of a time of day runs past midnight: MySQL's TIME holds more than a day
// ('24:30:00'), SQLite writes a date before the time.
constexpr DialectSet kTimeStepsRunOn = kMysqlPair | kSQLite;
bool shows_time_of_day(const Expression& e);
bool time_of_day_unit(IntervalUnit u);
Outcome time_of_day_step(Expression& node, const Pair& pair);

Outcome dateadd(Expression& node, const Pair& pair) {
  if (argc(node) != 3 || !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  if (std::optional<Outcome> nested = interval_count_refusal(arg(node, 1), pair, "DATEADD", kDateaddCalls))
    return std::move(*nested);
  std::string u = expand_unit(literal_string_value_upper(arg(node, 0)));
  // A time of day's step, as the sum with an interval writes it where the target's would run on.
  if (pair.to(kTimeStepsRunOn) && !pair.from(kTimeStepsRunOn) && shows_time_of_day(arg(node, 2)) && interval_keeps_unit(u) &&
      time_of_day_unit(date_part_code(u))) {
    Expression sum = binary<Kind::Add>(take_arg(node, 2), interval_node(grouped_amount(take_arg(node, 1)), date_part_code(u)));
    return time_of_day_step(sum, pair);
  }
  // T-SQL's DATEADD steps the day of the year and the weekday by days.
  if (pair.from(kTsqlFamily) && (u == "DAYOFYEAR" || u == "Y" || u == "WEEKDAY" || u == "DW" || u == "W")) u = "DAY";
  const bool nanoseconds_for_duckdb = u == "NANOSECOND" && pair.to(kDuckDB) && pair.from(kSnowflake);
  if ((pair.to(kMySQL | kBigQuery | kDuckDB | kDrill) || has_interval_add_form(pair.target)) && !nanoseconds_for_duckdb &&
      !interval_keeps_unit(u))
    return Outcome::decline();
  Expression n = take_arg(node, 1);
  Expression date = take_arg(node, 2);
  const IntervalUnit code = date_part_code(u);
  if (pair.to(kPostgresSum)) return Outcome::done(plus_text_interval(if_literal(std::move(date), as_timestamp), std::move(n), u));
  if (pair.to(kMySQL)) return Outcome::done(date_add_node(std::move(date), std::move(n), code));
  if (pair.to(kDrill)) return dateadd_for_drill(u, std::move(n), std::move(date), pair);
  if (pair.to(kBigQuery)) {
    if (!pair.from(kTsqlFamily)) date = if_literal(std::move(date), [](Expression x) { return as_custom(std::move(x), "DATETIME"); });
    return Outcome::done(call("DATE_ADD", args_of(std::move(date), interval_node(std::move(n), code))));
  }
  if (pair.to(kSnowflake)) {
    if (!pair.from(kSnowflake)) date = if_literal(std::move(date), as_timestamp);
    return Outcome::done(dateadd_call("DATEADD", u, std::move(n), std::move(date)));
  }
  if (pair.to(kDuckDB)) {
    if (u == "NANOSECOND" && pair.from(kSnowflake)) {
      Expression ns = call("EPOCH_NS", args_of(as_custom(std::move(date), "TIMESTAMP_NS")));
      return Outcome::done(call("MAKE_TIMESTAMP_NS", args_of(binary<Kind::Add>(std::move(ns), std::move(n)))));
    }
    return Outcome::done(binary<Kind::Add>(if_literal(std::move(date), as_timestamp), interval_node(std::move(n), code)));
  }
  if (pair.to(kHive)) return dateadd_for_hive(u, std::move(n), std::move(date), pair);
  if (pair.to(DialectSet::of(D::Spark))) {
    if (pair.from(kTsqlFamily)) return Outcome::done(tsql_dateadd_for_spark(u, std::move(n), std::move(date)));
    return Outcome::done(dateadd_call("DATE_ADD", u, std::move(n), std::move(date)));
  }
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_ADD", args_of(str_lit(u), std::move(n), if_literal(std::move(date), as_timestamp))));
  if (pair.to(DialectSet::of(D::TSQL))) {
    if (!pair.from(kHiveFamily)) date = if_literal(std::move(date), [](Expression x) { return as_custom(std::move(x), "DATETIME2"); });
    return Outcome::done(dateadd_call("DATEADD", u, std::move(n), std::move(date)));
  }
  if (pair.to(DialectSet::of(D::Databricks))) {
    const bool keeps = pair.from(DialectSet::of(D::Snowflake, D::TSQL, D::Databricks, D::Fabric));
    return Outcome::done(dateadd_call(keeps ? "DATEADD" : "DATE_ADD", u, std::move(n), std::move(date)));
  }
  if (has_interval_add_form(pair.target)) {
    if (!interval_add_writable(pair.target, code)) return refused("DATEADD by " + u, pair);
    if (std::optional<Expression> sum = interval_add_by_form(std::move(date), std::move(n), code, pair.target, false))
      return Outcome::done(std::move(*sum));
    return refused("DATEADD by " + u, pair);
  }
  return Outcome::done(dateadd_call("DATEADD", u, std::move(n), std::move(date)));
}

bool is_unit_word(std::string_view u) {
  for (std::string_view w : {"DAY", "YEAR", "HOUR", "WEEK", "MONTH", "MINUTE", "SECOND", "QUARTER", "MILLISECOND", "MICROSECOND"})
    if (u == w) return true;
  return false;
}

Outcome date_add_three(Expression& node, const Pair& pair) {
  const CompactText* last = string_text(arg(node, 2));
  const bool unit_last = last && is_unit_word(upper(*last));
  if (!unit_last && !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  const std::string u = unit_last ? upper(*last) : literal_string_value_upper(arg(node, 0));
  if (pair.to(DialectSet::of(D::MySQL, D::BigQuery, D::Doris, D::StarRocks, D::Drill, D::DuckDB)) &&
      !interval_keeps_unit(u))
    return Outcome::decline();
  Expression n = take_arg(node, 1);
  Expression date = unit_last ? take_arg(node, 0) : take_arg(node, 2);
  const IntervalUnit code = date_part_code(u);
  if (pair.to(DialectSet::of(D::PostgreSQL, D::Materialize, D::RisingWave)))
    return Outcome::done(plus_text_interval(std::move(date), std::move(n), u));
  // MySQL's intervals have microseconds but no milliseconds: a thousand to one.
  if (pair.to(kMysqlFamily) && code == IntervalUnit::Millisecond) {
    Expression micros = binary<Kind::Mul>(paren(std::move(n)), int_lit(1000));
    return Outcome::done(call("DATE_ADD", args_of(std::move(date), interval_node(paren(std::move(micros)), IntervalUnit::Microsecond))));
  }
  if (pair.to(DialectSet::of(D::MySQL, D::BigQuery, D::Doris, D::StarRocks, D::Drill)))
    return Outcome::done(call("DATE_ADD", args_of(std::move(date), interval_node(std::move(n), code))));
  if (pair.to(DialectSet::of(D::Snowflake, D::Redshift, D::TSQL)))
    return Outcome::done(dateadd_call("DATEADD", u, std::move(n), std::move(date)));
  if (pair.to(kDuckDB)) return Outcome::done(binary<Kind::Add>(std::move(date), interval_node(std::move(n), code)));
  // SQLite's transform writes date + INTERVAL as the modifier call that keeps a time of day (DATE
  // drops it) and clamps a month step to a shorter month's end; it has no modifier for weeks or
  // parts of a second, which it counts in days or cannot write.
  if (pair.to(kSQLite)) {
    if (u == "MILLISECOND" || u == "MICROSECOND") return refused("DATE_ADD by " + u, pair);
    return Outcome::done(binary<Kind::Add>(std::move(date), interval_node(std::move(n), code)));
  }
  if (pair.to(kHive)) return dateadd_for_hive(expand_unit(u), std::move(n), std::move(date), pair);
  if (pair.to(DialectSet::of(D::Spark))) {
    if (u == "DAY") return Outcome::done(call("DATE_ADD", args_of(std::move(date), std::move(n))));
    return Outcome::done(dateadd_call("DATEADD", u, std::move(n), std::move(date)));
  }
  if (pair.to(kTrinoFamily)) return Outcome::done(call("DATE_ADD", args_of(str_lit(u), std::move(n), std::move(date))));
  // Dremio's two-argument DATE_ADD counts days: any other unit would be read as days.
  if (pair.to(DialectSet::of(D::Dremio))) {
    if (code != IntervalUnit::Day) return refused("DATE_ADD by " + u, pair);
    return Outcome::done(call("DATE_ADD", args_of(std::move(date), std::move(n))));
  }
  return Outcome::done(dateadd_call("DATE_ADD", u, std::move(n), std::move(date)));
}

bool shows_timestamp(const Expression& e);
bool shows_date(const Expression& e);

// The Hive family's DATE_ADD and DATE_SUB give a date: a timestamp's time of day is dropped (a
// value the text shows no date, a column of either type, too), and a text is read as a timestamp
// or a date, its time of day dropped too (MySQL's and SQLite's calls would keep the time of a text).
Expression hive_day_operand(Expression x, const Pair& pair) {
  if (pair.to(kHiveFamily)) return x;
  if (shows_timestamp(x) || (!shows_date(x) && !is_string_literal(x) && !x.is(Kind::Null)))
    return cast_node(std::move(x), date_type());
  if (is_string_literal(x) && pair.to(kMySQL | kSQLite)) return date_via_ts(std::move(x));
  return x;
}

// The day-count DATE_ADD and DATE_SUB given an interval for their count: the date stepped by that
// interval, which the interval rules then write for the target; kept as a day count, the
// interval would stand where a number goes.
std::optional<Outcome> interval_step_call(Expression& node, const Pair& pair, bool back) {
  if (!pair.from(kGeneric | kHiveFamily) || !arg(node, 1).is(Kind::Interval)) return std::nullopt;
  Expression x = take_arg(node, 0);
  Expression step = take_arg(node, 1);
  return Outcome::done(back ? binary<Kind::Sub>(std::move(x), std::move(step)) : binary<Kind::Add>(std::move(x), std::move(step)));
}

Outcome date_add_days(Expression& node, const Pair& pair) {
  Expression x = take_arg(node, 0);
  Expression n = take_arg(node, 1);
  const bool hive = pair.from(kHiveFamily);
  if (hive) x = hive_day_operand(std::move(x), pair);
  auto wrapped = [](const Expression& e) {
    return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) ? paren(deep_copy(e)) : deep_copy(e);
  };
  auto hive_literal_date = [&](Expression d) { return hive && is_string_literal(d) ? date_via_ts(std::move(d)) : std::move(d); };
  if (pair.to(kPostgreSQL)) return Outcome::done(plus_text_interval(std::move(x), std::move(n), "DAY"));
  if (pair.to(kMySQL)) return Outcome::done(date_add_node(std::move(x), std::move(n), IntervalUnit::Day));
  if (pair.to(kBigQuery)) {
    Expression days = wrapped(n);
    const Cast* to_date = x.get_if<Kind::Cast>();
    const bool cast_to_date = to_date && !to_date->format && to_date->to.is<DT::Date>();
    return Outcome::done(call("DATE_ADD", args_of(hive && !cast_to_date ? cast_via_datetime_to_date(std::move(x)) : std::move(x),
                                                  interval_node(std::move(days), IntervalUnit::Day))));
  }
  if (pair.to(kSnowflake)) return Outcome::done(dateadd_call("DATEADD", "DAY", std::move(n), hive_literal_date(std::move(x))));
  if (pair.to(kDuckDB)) {
    Expression days = wrapped(n);
    return Outcome::done(binary<Kind::Add>(literal_to_date_cast(std::move(x)), interval_node(std::move(days), IntervalUnit::Day)));
  }
  if (pair.to(DialectSet::of(D::Hive, D::Spark))) return Outcome::done(call("DATE_ADD", args_of(std::move(x), std::move(n))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_ADD", args_of(str_lit("DAY"), std::move(n), hive_literal_date(std::move(x)))));
  if (pair.to(DialectSet::of(D::Redshift, D::Databricks))) return Outcome::done(dateadd_call("DATEADD", "DAY", std::move(n), std::move(x)));
  if (pair.to(kTsqlFamily)) {
    if (pair.from(DialectSet::of(D::Hive, D::Spark)) && is_string_literal(x)) x = cast_via_datetime2_to_date(std::move(x));
    return Outcome::done(dateadd_call("DATEADD", "DAY", std::move(n), std::move(x)));
  }
  if (pair.to(DialectSet::of(D::Doris, D::StarRocks, D::Drill)))
    return Outcome::done(call("DATE_ADD", args_of(std::move(x), interval_node(std::move(n), IntervalUnit::Day))));
  return Outcome::done(call("DATE_ADD", args_of(std::move(x), std::move(n))));
}

// Targets with no DATE_ADD(x, INTERVAL n U): their date-add call takes a unit and a count, or
// the date plus an interval, or one function a unit. MySQL's DATE_ADD and DATE_SUB with an
// interval are rewritten as the same calls of BigQuery are.
constexpr DialectSet kIntervalCallRewriteTargets =
    kTrinoFamily | kTsqlFamily | kSnowflake |
    DialectSet::of(D::Redshift, D::Databricks, D::Hive, D::Spark, D::Materialize, D::RisingWave, D::ClickHouse, D::Oracle,
                   D::Exasol, D::Teradata, D::Dremio);

// MySQL's DATE_ADD or DATE_SUB with an interval, for such a target; what has no form there is
// refused first.
std::optional<Outcome> mysql_interval_call(Expression& node, const Pair& pair, std::string_view name) {
  if (!pair.from(kMysqlPair) || !pair.to(kIntervalCallRewriteTargets) || argc(node) != 2 || !arg(node, 1).is(Kind::Interval))
    return std::nullopt;
  if (std::optional<Outcome> refusal = interval_call_refusal(node, pair, name)) return refusal;
  if (pair.to(DialectSet::of(D::Hive, D::Spark))) {
    const CalendarAdd how{.month_end_calls = add_months_keeps_month_end(pair.target)};
    auto [amount, unit] = normalize_interval_unit(arg(node, 1));
    if (!calendar_add_writable(arg(node, 0), amount, unit, how))
      return refused(std::string(name) + " of INTERVAL n " + std::string(variant_keyword(unit)) + " with a computed date or count", pair);
  }
  return Outcome::done(dialects::cross_dialect_function_rewrite(std::move(node), pair.source, pair.target));
}

}  // namespace

// A unit such as DAY TO HOUR has no single count for a call that adds one unit: the call's own
// dialect keeps it as written, any other refuses it (every form of the call read it as days).
std::optional<Outcome> compound_unit_refusal(Expression& node, const Pair& pair, std::string_view name) {
  if (argc(node) != 2) return std::nullopt;
  const Interval* iv = arg(node, 1).get_if<Kind::Interval>();
  if (!iv || !iv->unit || iv->unit->get_if<IntervalUnitSpec::Simple>()) return std::nullopt;
  if (pair.source == pair.target) return Outcome::keep();
  return refused(std::string(name) + " of an interval with a compound unit", pair);
}

// A unit the target's form cannot hold has no form: refused rather than read as days.
std::optional<Outcome> interval_call_refusal(Expression& node, const Pair& pair, std::string_view name) {
  if (std::optional<Outcome> compound = compound_unit_refusal(node, pair, name)) return compound;
  if (!pair.to(kIntervalCallRewriteTargets) || argc(node) != 2) return std::nullopt;
  const Interval* iv = arg(node, 1).get_if<Kind::Interval>();
  if (!iv || (!iv->unit && !(iv->this_ && string_text(*iv->this_)))) return std::nullopt;
  // The unit may stand inside the text ('1.5 SECOND') where the target writes it so.
  auto [amount, unit] = normalize_interval_unit(arg(node, 1));
  const std::string spelled = "INTERVAL n " + std::string(variant_keyword(unit));
  if (!interval_add_writable(pair.target, unit)) return refused(std::string(name) + " of " + spelled, pair);
  // A whole count loses a fraction: seconds go in as milliseconds where that is exact.
  const std::optional<std::string> count = signed_count_text(amount);
  if (pair.to(kWholeCountTargets) && count && is_fractional_count(*count) &&
      (unit != IntervalUnit::Second || !fractional_seconds_as_milliseconds(*count)))
    return refused(std::string(name) + " of a fractional count of " + spelled, pair);
  return std::nullopt;
}

namespace {

Outcome date_add(Expression& node, const Pair& pair) {
  if (argc(node) == 3) return date_add_three(node, pair);
  if (argc(node) != 2) return Outcome::decline();
  if (std::optional<Outcome> step = interval_step_call(node, pair, false)) return std::move(*step);
  if (pair.from(kGeneric | kHiveFamily)) return date_add_days(node, pair);
  if (std::optional<Outcome> counted = mysql_interval_call(node, pair, "DATE_ADD")) return std::move(*counted);
  if (pair.from(kMysqlPair) && arg(node, 1).is(Kind::Interval)) {
    if (!pair.to(kPostgreSQL)) return renamed(node, "DATE_ADD");
    auto [v, unit] = normalize_interval_unit(arg(node, 1));
    return Outcome::done(plus_text_interval(take_arg(node, 0), std::move(v), variant_keyword(unit)));
  }
  return Outcome::decline();
}

Expression last_day_of(Expression x) {
  LastDayFunc f;
  f.this_ = std::move(x);
  return Expression::make<Kind::LastDay>(std::move(f));
}

// These dialects' ADD_MONTHS keeps a month's last day on the last day of the month it lands in;
// the others (and date + INTERVAL everywhere) only clamp to a shorter month's end.
constexpr DialectSet kMonthEndAddMonths = DialectSet::of(D::Snowflake, D::Oracle, D::Hive, D::Redshift);

// A source's ADD_MONTHS that only clamps, for Hive's, which keeps month ends.
std::optional<Outcome> add_months_for_hive(Expression& x, Expression& n, const Pair& pair) {
  if (!pair.to(kHive) || pair.from(kMonthEndAddMonths)) return std::nullopt;
  const CalendarAdd how{.month_end_calls = true};
  if (!calendar_add_writable(x, n, IntervalUnit::Month, how)) return refused("ADD_MONTHS with a computed date or count", pair);
  if (std::optional<Expression> e = calendar_add_call(x, n, IntervalUnit::Month, how)) return Outcome::done(std::move(*e));
  return std::nullopt;
}

// A month-end source's ADD_MONTHS of a computed date, for Spark's that only clamps: the date would
// be repeated, so no form is written.
bool month_end_unwritable_for_spark(const Pair& pair) { return pair.to(kSparkPair) && pair.from(kMonthEndAddMonths); }

Outcome add_months(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (std::optional<Expression> r = add_months_by_interval(arg(node, 0), arg(node, 1), pair))
    return Outcome::done(std::move(*r));
  if (month_end_unwritable_for_spark(pair)) return refused("ADD_MONTHS of a computed date", pair);
  if (std::optional<Outcome> hive = add_months_for_hive(arg(node, 0), arg(node, 1), pair)) return std::move(*hive);
  Expression x = take_arg(node, 0);
  Expression n = take_arg(node, 1);
  if (pair.to(kBigQuery)) return Outcome::done(call("DATE_ADD", args_of(std::move(x), interval_node(std::move(n), IntervalUnit::Month))));
  if (pair.to(kSnowflake) && !pair.from(kSnowflake)) return Outcome::done(dateadd_call("DATEADD", "MONTH", std::move(n), std::move(x)));
  // Only a source that keeps month ends reaches here; DuckDB's transform writes that.
  if (pair.to(kDuckDB)) return Outcome::done(call("ADD_MONTHS", args_of(std::move(x), std::move(n))));
  if (pair.to(kTrinoFamily)) return Outcome::done(call("DATE_ADD", args_of(str_lit("MONTH"), std::move(n), std::move(x))));
  if (pair.to(kRedshift)) return Outcome::done(dateadd_call("DATEADD", "MONTH", std::move(n), std::move(x)));
  if (pair.to(DialectSet::of(D::TSQL)))
    return Outcome::done(dateadd_call("DATEADD", "MONTH", std::move(n), cast_string_literal_to_datetime2(std::move(x))));
  return Outcome::done(call("ADD_MONTHS", args_of(std::move(x), std::move(n))));
}

Outcome date_sub(Expression& node, const Pair& pair) {
  if (std::optional<Outcome> counted = mysql_interval_call(node, pair, "DATE_SUB")) return std::move(*counted);
  // As DATE_ADD: a computed count cannot stand inside PostgreSQL's interval text.
  if (const Interval* iv = argc(node) == 2 ? arg(node, 1).get_if<Kind::Interval>() : nullptr;
      iv && pair.from(kMysqlPair) && pair.to(kPostgreSQL) && (!iv->unit || iv->unit->get_if<IntervalUnitSpec::Simple>())) {
    auto [v, unit] = normalize_interval_unit(arg(node, 1));
    return Outcome::done(minus_text_interval(take_arg(node, 0), std::move(v), variant_keyword(unit)));
  }
  if (argc(node) != 2 || !pair.from(kHiveFamily)) return Outcome::decline();
  if (std::optional<Outcome> step = interval_step_call(node, pair, true)) return std::move(*step);
  Expression x = take_arg(node, 0);
  Expression n = take_arg(node, 1);
  x = hive_day_operand(std::move(x), pair);
  auto back = [&] { return multiply_by_minus_one(std::move(n)); };
  if (pair.to(kBigQuery))
    return Outcome::done(call("DATE_ADD", args_of(if_literal(std::move(x), cast_via_datetime_to_date),
                                                  interval_node(paren(back()), IntervalUnit::Day))));
  if (pair.to(kSnowflake)) return Outcome::done(dateadd_call("DATEADD", "DAY", back(), if_literal(std::move(x), date_via_ts)));
  if (pair.to(kDuckDB))
    return Outcome::done(binary<Kind::Add>(literal_to_date_cast(std::move(x)), interval_node(paren(back()), IntervalUnit::Day)));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_ADD", args_of(str_lit("DAY"), back(), if_literal(std::move(x), date_via_ts))));
  if (pair.to(kRedshift)) return Outcome::done(dateadd_call("DATEADD", "DAY", back(), std::move(x)));
  if (pair.to(kTsqlFamily))
    return Outcome::done(dateadd_call("DATEADD", "DAY", back(), if_literal(std::move(x), cast_via_datetime2_to_date)));
  // PostgreSQL and MySQL have no DATE_SUB(date, days): the days come off as an interval.
  if (pair.to(kPostgreSQL)) {
    Expression days = is_literal_amount(n) ? interval_node(str_lit(literal_string_value(n) + " DAY"), std::nullopt)
                                           : binary<Kind::Mul>(interval_node(str_lit("1 DAY"), std::nullopt), grouped_amount(std::move(n)));
    return Outcome::done(binary<Kind::Sub>(std::move(x), std::move(days)));
  }
  if (pair.to(kMySQL)) {
    DateAddFunc d;
    d.this_ = std::move(x);
    d.interval = std::move(n);
    d.unit = IntervalUnit::Day;
    return Outcome::done(Expression::make<Kind::DateSub>(std::move(d)));
  }
  return Outcome::done(call("DATE_SUB", args_of(std::move(x), std::move(n))));
}

Outcome months_add(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kOracle)) return Outcome::decline();
  return renamed(node, "ADD_MONTHS");
}


// ---- differences

// Sources whose DATEDIFF of a unit counts the whole units elapsed (Databricks' is its TIMESTAMPDIFF).
constexpr DialectSet kHiveSpark = DialectSet::of(D::Hive, D::Spark, D::Databricks);

template <typename F>
std::pair<Expression, Expression> both(Expression a, Expression b, F&& f) {
  Expression x = f(std::move(a));
  Expression y = f(std::move(b));
  return {std::move(x), std::move(y)};
}

// MySQL's and Hive's DATEDIFF(end, start) in whole days.
Outcome datediff_days(Expression& node, const Pair& pair) {
  Expression end = take_arg(node, 0);
  Expression start = take_arg(node, 1);
  if (pair.to(kDuckDB)) {
    auto prepare = [&](Expression x) {
      if (!pair.from(kHiveFamily)) return literal_to_date_cast(std::move(x));
      const bool try_cast = x.is(Kind::TryCast);
      auto [e, unwrapped] = unwrap_to_date(std::move(x));
      if (!unwrapped) return cast_to_date_unless_date(std::move(e));
      return try_cast ? std::move(e) : cast_node<Kind::TryCast>(std::move(e), date_type());
    };
    Expression s = prepare(std::move(start));
    Expression e = prepare(std::move(end));
    return Outcome::done(call("DATE_DIFF", args_of(str_lit("DAY"), std::move(s), std::move(e))));
  }
  if (pair.to(kTrinoFamily)) {
    if (pair.from(kHiveFamily)) {
      auto prepare = [](Expression x) {
        auto [e, unwrapped] = unwrap_to_date(std::move(x));
        return unwrapped ? date_via_ts(date_via_ts(std::move(e))) : date_via_ts(std::move(e));
      };
      Expression s = prepare(std::move(start));
      Expression e = prepare(std::move(end));
      return Outcome::done(call("DATE_DIFF", args_of(str_lit("DAY"), std::move(s), std::move(e))));
    }
    return Outcome::done(call("DATE_DIFF", args_of(str_lit("DAY"), std::move(start), std::move(end))));
  }
  if (pair.to(kRedshift)) return Outcome::done(dateadd_call("DATEDIFF", "DAY", std::move(start), std::move(end)));
  return Outcome::done(call("DATEDIFF", args_of(std::move(end), std::move(start))));
}


// Snowflake's and ClickHouse's DATEDIFF count the boundaries crossed, Monday weeks among them,
// where DuckDB's counts whole weeks elapsed.
Expression boundary_datediff_for_duckdb(const std::string& u, Expression start, Expression end) {
  if (u == "NANOSECOND")
    return binary<Kind::Sub>(call("EPOCH_NS", args_of(cast_to_timestamp_ns(std::move(end)))),
                             call("EPOCH_NS", args_of(cast_to_timestamp_ns(std::move(start)))));
  if (u == "WEEK") {
    Expression s = call("DATE_TRUNC", args_of(str_lit("WEEK"), cast_to_date_unless_date(std::move(start))));
    Expression e = call("DATE_TRUNC", args_of(str_lit("WEEK"), cast_to_date_unless_date(std::move(end))));
    return call("DATE_DIFF", args_of(str_lit("WEEK"), std::move(s), std::move(e)));
  }
  // Hours and finer count on the timestamps: their dates would count only the days' boundaries.
  static constexpr std::string_view kClockUnits[] = {"HOUR", "MINUTE", "SECOND", "MILLISECOND", "MICROSECOND"};
  for (std::string_view clock : kClockUnits)
    if (u == clock)
      return call("DATE_DIFF", args_of(str_lit(u), cast_to_timestamp_unless_timestamp(std::move(start)),
                                       cast_to_timestamp_unless_timestamp(std::move(end))));
  return call("DATE_DIFF", args_of(str_lit(u), cast_to_date_unless_date(std::move(start)), cast_to_date_unless_date(std::move(end))));
}

// T-SQL, Snowflake, Redshift and ClickHouse count the boundaries crossed (31 January to 1 February
// is one month); engines without such a function get the difference of the calendar fields, which a
// whole-interval count would get wrong.
constexpr DialectSet kBoundaryCountSources = DialectSet::of(D::TSQL, D::Fabric, D::Snowflake, D::Redshift, D::ClickHouse);
// Boundary-counting sources whose weeks begin on Monday; the others' begin on Sunday.
constexpr DialectSet kMondayWeekBoundarySources = DialectSet::of(D::Snowflake, D::ClickHouse);
constexpr DialectSet kFieldDifferenceTargets = DialectSet::of(D::PostgreSQL, D::MySQL, D::SQLite);

Expression field_of(const Expression& x, DateTimeField field) {
  ExtractFunc f;
  f.this_ = deep_copy(x);
  f.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(f));
}

// SQLite reads a cast to a date or time type as a number (the year); its date functions read the
// text itself.
Expression sqlite_time_text(Expression x) {
  Cast* c = x.get_if<Kind::Cast>();
  if (!c || c->format || c->default_) return x;
  const auto* custom = c->to.get_if<DT::Custom>();
  const bool clock_type = c->to.is<DT::Timestamp>() || c->to.is<DT::Date>() ||
                          (custom && (iequals(custom->name, "datetime") || iequals(custom->name, "datetime2")));
  if (!clock_type) return x;
  // A date of a value that may hold a time of day is that value's day; a date's own text is itself.
  const CompactText* text = string_text(without_parens(c->this_));
  const bool drops_time = c->to.is<DT::Date>() && !(text && text->view().size() <= 10);
  Expression inner = std::move(c->this_);
  if (drops_time) return call("DATE", args_of(std::move(inner)));
  // A timestamp of a moment is that moment (an instant's text keeps its offset, which SQLite reads).
  if (c->to.is<DT::Timestamp>()) return sqlite_time_text(std::move(inner));
  return inner;
}

// Hours, minutes and seconds: the whole units between the two times cut down to that unit.
Expression clock_boundary_difference(const std::string& u, Expression start, Expression end, const Pair& pair) {
  const std::string_view mysql_cut = u == "HOUR" ? "%Y-%m-%d %H:00:00" : u == "MINUTE" ? "%Y-%m-%d %H:%i:00" : "%Y-%m-%d %H:%i:%s";
  if (pair.to(kMySQL)) {
    auto cut = [&](Expression x) { return call("DATE_FORMAT", args_of(std::move(x), str_lit(mysql_cut))); };
    return call("TIMESTAMPDIFF", args_of(ident_node(u), cut(std::move(start)), cut(std::move(end))));
  }
  if (pair.to(kSQLite)) {
    // Whole Unix seconds of each time cut down to the unit: a difference of Julian days scaled
    // to hours is a real number that truncation can take below a boundary.
    const std::string_view sqlite_cut = u == "HOUR" ? "%Y-%m-%d %H:00:00" : u == "MINUTE" ? "%Y-%m-%d %H:%M:00" : "%Y-%m-%d %H:%M:%S";
    auto seconds_of = [&](Expression x) {
      Expression cut = call("STRFTIME", args_of(str_lit(sqlite_cut), sqlite_time_text(std::move(x))));
      return cast_node(call("STRFTIME", args_of(str_lit("%s"), std::move(cut))), DataType(DT::Int{}));
    };
    Expression seconds = paren(binary<Kind::Sub>(seconds_of(std::move(end)), seconds_of(std::move(start))));
    if (u == "SECOND") return seconds;
    // An exact division; the cast keeps it whole where the source's division is a real one.
    return cast_node(binary<Kind::Div>(std::move(seconds), int_lit(u == "HOUR" ? 3600 : 60)), DataType(DT::Int{}));
  }
  auto cut = [&](Expression x) { return call("DATE_TRUNC", args_of(str_lit(u), cast_to_timestamp_unless_timestamp(std::move(x)))); };
  Expression seconds = call("DATE_PART", args_of(str_lit("EPOCH"), binary<Kind::Sub>(cut(std::move(end)), cut(std::move(start)))));
  if (u == "SECOND") return cast_node(std::move(seconds), DataType(DT::BigInt{}));
  return cast_node(binary<Kind::Div>(std::move(seconds), int_lit(u == "HOUR" ? 3600 : 60)), DataType(DT::BigInt{}));
}

// The first day of x's week as a day count: T-SQL's weeks begin on Sunday, Snowflake's on Monday;
// weeks from another day are the Sunday weeks of the day `shift` days after x.
Expression week_start_day(Expression x, bool sunday, const Pair& pair, int shift = 0) {
  if (pair.to(kMySQL)) {
    // TO_DAYS less the days since the week began (WEEKDAY: Monday 0; DAYOFWEEK: Sunday 1).
    Expression back = sunday ? binary<Kind::Sub>(call("DAYOFWEEK", args_of(deep_copy(x))), int_lit(1)) : call("WEEKDAY", args_of(deep_copy(x)));
    if (shift) back = binary<Kind::Mod>(paren(binary<Kind::Add>(std::move(back), int_lit(shift))), int_lit(7));
    Expression day = call("TO_DAYS", args_of(std::move(x)));
    if (shift) day = binary<Kind::Add>(std::move(day), int_lit(shift));
    return paren(binary<Kind::Sub>(std::move(day), paren(std::move(back))));
  }
  if (pair.to(kSQLite)) {
    std::vector<Expression> args = args_of(sqlite_time_text(std::move(x)));
    if (shift) args.push_back(str_lit("+" + std::to_string(shift) + " days"));
    args.push_back(str_lit("-6 days"));
    args.push_back(str_lit(sunday ? "weekday 0" : "weekday 1"));
    return call("JULIANDAY", args_of(call("DATE", std::move(args))));
  }
  // PostgreSQL's weeks begin on Monday: a day later, Sunday falls in the next week.
  Expression day = cast_to_date_unless_date(std::move(x));
  if (sunday) day = binary<Kind::Add>(std::move(day), int_lit(1 + shift));
  return cast_node(call("DATE_TRUNC", args_of(str_lit("WEEK"), std::move(day))), date_type());
}

// The ISO year of x, the year of its week's Thursday.
Expression iso_year_of(Expression x, const Pair& pair) {
  if (pair.to(kMySQL)) return call("FLOOR", args_of(binary<Kind::Div>(call("YEARWEEK", args_of(std::move(x), int_lit(3))), int_lit(100))));
  if (pair.to(kSQLite))
    return cast_node(call("STRFTIME", args_of(str_lit("%Y"), sqlite_time_text(std::move(x)), str_lit("-3 days"), str_lit("weekday 4"))),
                     DataType(DT::Int{}));
  ExtractFunc f;
  f.this_ = literal_to_timestamp_cast(std::move(x));
  f.field = DateTimeField(DateTimeField::Custom{"ISOYEAR"});
  return cast_node(Expression::make<Kind::Extract>(std::move(f)), DataType(DT::Int{}));
}

// The day a week unit names (WEEK(SATURDAY)), Sunday 0; nothing for another unit.
std::optional<int> named_week_day(std::string_view unit) {
  static constexpr std::string_view kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
  if (!unit.starts_with("WEEK(") || !unit.ends_with(")")) return std::nullopt;
  const std::string_view day = unit.substr(5, unit.size() - 6);
  for (int i = 0; i < 7; ++i)
    if (day == kDays[i]) return i;
  return std::nullopt;
}

// MySQL forms that read each operand once, for operands too costly to repeat: month numbers from
// EXTRACT(YEAR_MONTH), quarters as months counted from year 1000 (the start of MySQL's range), and
// week numbers from TO_DAYS (day 1 of which is a Saturday).
Expression mysql_single_read_boundaries(const std::string& u, Expression start, Expression end, bool monday_weeks) {
  auto field_pair = [&](auto&& of) {
    Expression e = of(std::move(end));
    return binary<Kind::Sub>(std::move(e), of(std::move(start)));
  };
  if (u == "DAY") return call("DATEDIFF", args_of(std::move(end), std::move(start)));
  if (u == "YEAR") return field_pair([](Expression x) { return call("YEAR", args_of(std::move(x))); });
  auto year_month = [](Expression x) {
    ExtractFunc f;
    f.this_ = std::move(x);
    f.field = DateTimeField(DateTimeField::Custom{"YEAR_MONTH"});
    return Expression::make<Kind::Extract>(std::move(f));
  };
  if (u == "MONTH") {
    Expression e = year_month(std::move(end));
    return call("PERIOD_DIFF", args_of(std::move(e), year_month(std::move(start))));
  }
  if (u == "QUARTER")
    return field_pair([&](Expression x) {
      Expression months = call("PERIOD_DIFF", args_of(year_month(std::move(x)), int_lit(100001)));
      return call("FLOOR", args_of(binary<Kind::Div>(std::move(months), int_lit(3))));
    });
  // Day 1 is a Saturday: a Sunday week starts a day after it, a Monday week two.
  const long long shift = monday_weeks ? 2 : 1;
  return field_pair([&](Expression x) {
    Expression days = paren(binary<Kind::Sub>(call("TO_DAYS", args_of(std::move(x))), int_lit(shift)));
    return call("FLOOR", args_of(binary<Kind::Div>(std::move(days), int_lit(7))));
  });
}

// Months counted from 1 January of year 1 to the first of x's month, from one reading of x: the
// days between divided by the mean Gregorian month (146097 days in 4800 months), which stays
// within a tenth of a month of the count, so that rounding gives it exactly.
Expression month_number(Expression x, const Pair& pair) {
  Expression days;
  if (pair.to(kSQLite)) {
    Expression first = call("DATE", args_of(sqlite_time_text(std::move(x)), str_lit("start of month")));
    days = binary<Kind::Sub>(call("JULIANDAY", args_of(std::move(first))), call("JULIANDAY", args_of(str_lit("0001-01-01"))));
  } else {
    Expression first = cast_node(call("DATE_TRUNC", args_of(str_lit("MONTH"), std::move(x))), date_type());
    days = binary<Kind::Sub>(std::move(first), cast_node(str_lit("0001-01-01"), date_type()));
  }
  return call("ROUND", args_of(binary<Kind::Div>(paren(std::move(days)), num_lit("30.436875"))));
}

// PostgreSQL and SQLite: months or quarters crossed between operands read once each.
Expression month_number_difference(bool quarters, Expression start, Expression end, const Pair& pair) {
  auto number = [&](Expression x) {
    Expression m = month_number(std::move(x), pair);
    if (!quarters) return m;
    // Month numbers are never negative: truncation is the floor.
    Expression q = binary<Kind::Div>(std::move(m), int_lit(3));
    return pair.to(kSQLite) ? cast_node(std::move(q), DataType(DT::Int{})) : call("FLOOR", args_of(std::move(q)));
  };
  Expression e = number(std::move(end));
  Expression r = binary<Kind::Sub>(std::move(e), number(std::move(start)));
  return cast_node(std::move(r), pair.to(kSQLite) ? DataType(DT::Int{}) : DataType(DT::BigInt{}));
}

std::optional<Expression> boundary_difference(const std::string& unit, Expression& start, Expression& end, const Pair& pair) {
  std::string u = expand_unit(unit);
  bool monday_weeks = pair.from(kMondayWeekBoundarySources);
  // A bare NULL is a NULL time: the fields' calls take no untyped argument.
  for (Expression* x : {&start, &end})
    if (x->is(Kind::Null)) *x = cast_node(std::move(*x), timestamp_type());
  // Weeks named by their Monday start (BigQuery's ISOWEEK) count Mondays crossed; weeks from another
  // day count the Sundays crossed that many days on.
  int shift = 0;
  if (u == "ISOWEEK" || u == "WEEK(MONDAY)") {
    u = "WEEK";
    monday_weeks = true;
  } else if (std::optional<int> day = named_week_day(u)) {
    u = "WEEK";
    monday_weeks = false;
    shift = (7 - *day) % 7;
  }
  if (u == "ISOYEAR") {
    Expression e = iso_year_of(std::move(end), pair);
    return binary<Kind::Sub>(std::move(e), iso_year_of(std::move(start), pair));
  }
  if (u == "HOUR" || u == "MINUTE" || u == "SECOND") {
    return clock_boundary_difference(u, std::move(start), std::move(end), pair);
  }
  if (u == "MILLISECOND") {
    // SQLite's clock counts whole milliseconds, so the boundaries are the milliseconds between.
    if (pair.to(kSQLite)) return sqlite_elapsed_units(u, std::move(start), std::move(end));
    if (!pair.to(kPostgreSQL)) return std::nullopt;
    auto cut = [&](Expression x) { return call("DATE_TRUNC", args_of(str_lit("MILLISECONDS"), cast_to_timestamp_unless_timestamp(std::move(x)))); };
    Expression seconds = call("DATE_PART", args_of(str_lit("EPOCH"), binary<Kind::Sub>(cut(std::move(end)), cut(std::move(start)))));
    return cast_node(call("ROUND", args_of(binary<Kind::Mul>(std::move(seconds), int_lit(1000)))), DataType(DT::BigInt{}));
  }
  if (u != "YEAR" && u != "QUARTER" && u != "MONTH" && u != "WEEK" && u != "DAY") return std::nullopt;
  // Each operand is read twice: only columns, literals and the clock, so that nested calls
  // cannot grow the statement exponentially.
  auto simple = [](const Expression& e) {
    const Expression* x = &e;
    if (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
    const Function* f = x->get_if<Kind::Function>();
    return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::Null) || x->is(Kind::CurrentTimestamp) ||
           x->is(Kind::CurrentDate) || (f && f->args.empty());
  };
  if (u == "WEEK" && pair.from(kRedshift)) return std::nullopt;
  if (!simple(start) || !simple(end)) {
    if (shift) return std::nullopt;
    if (pair.to(kMySQL)) return mysql_single_read_boundaries(u, std::move(start), std::move(end), monday_weeks);
    // The year, week and day forms below read each operand once already.
    if (u == "MONTH" || u == "QUARTER") return month_number_difference(u == "QUARTER", std::move(start), std::move(end), pair);
  }
  if (u == "WEEK") {
    const bool sunday = !monday_weeks;
    Expression days = paren(binary<Kind::Sub>(week_start_day(std::move(end), sunday, pair, shift),
                                              week_start_day(std::move(start), sunday, pair, shift)));
    Expression weeks = binary<Kind::Div>(std::move(days), int_lit(7));
    // Two week starts are whole weeks apart; SQLite's day numbers are real numbers.
    if (pair.to(kSQLite)) return cast_node(std::move(weeks), DataType(DT::Int{}));
    return weeks;
  }
  const bool postgres = pair.to(kPostgreSQL);
  if (u == "DAY") {
    // SQLite's and MySQL's DATEDIFF(end, start) count calendar days.
    if (!postgres) return call("DATEDIFF", args_of(std::move(end), std::move(start)));
    return binary<Kind::Sub>(cast_to_date_unless_date(std::move(end)), cast_to_date_unless_date(std::move(start)));
  }
  if (postgres) {
    start = literal_to_timestamp_cast(std::move(start));
    end = literal_to_timestamp_cast(std::move(end));
  }
  auto diff = [&](DateTimeField field) { return binary<Kind::Sub>(field_of(end, field), field_of(start, field)); };
  Expression years = diff(DateTimeField::Year{});
  Expression r;
  if (u == "YEAR") r = std::move(years);
  else {
    const bool quarter = u == "QUARTER";
    Expression scaled = binary<Kind::Mul>(paren(std::move(years)), int_lit(quarter ? 4 : 12));
    Expression part = quarter ? diff(DateTimeField::Quarter{}) : diff(DateTimeField::Month{});
    const BinaryOp& d = part.get<Kind::Sub>();
    r = binary<Kind::Sub>(binary<Kind::Add>(std::move(scaled), deep_copy(d.left)), deep_copy(d.right));
  }
  // PostgreSQL's EXTRACT gives a numeric; the source gives an integer.
  if (postgres) r = cast_node(std::move(r), DataType(DT::BigInt{}));
  return r;
}

// Whole units elapsed (Spark's three-argument DATEDIFF) on SQLite. Months: the calendar months
// between, less one when the end's day and time of day have not yet come round again (more one
// going backwards); years and quarters are whole months divided, toward zero.
std::optional<Expression> sqlite_whole_units(const std::string& u, Expression& start, Expression& end) {
  if (u == "DAY" || u == "HOUR" || u == "MINUTE" || u == "SECOND") {
    // Dates read as their midnight: Unix seconds of the text.
    return sqlite_elapsed_units(u, std::move(start), std::move(end));
  }
  if (u == "WEEK") return cast_node(binary<Kind::Div>(sqlite_elapsed_units("DAY", std::move(start), std::move(end)), int_lit(7)), DataType(DT::Int{}));
  if (u != "MONTH" && u != "QUARTER" && u != "YEAR") return std::nullopt;
  // Each operand is read several times: only columns, literals and casts of them.
  auto simple = [](const Expression& e) {
    const Expression* x = &e;
    if (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
    return x->is(Kind::Column) || x->is(Kind::Literal);
  };
  if (!simple(start) || !simple(end)) return std::nullopt;
  auto field = [](const Expression& x, const char* code) {
    return cast_node(call("STRFTIME", args_of(str_lit(code), deep_copy(x))), DataType(DT::Int{}));
  };
  auto rest_of = [](const Expression& x) { return call("STRFTIME", args_of(str_lit("%d %H:%M:%f"), deep_copy(x))); };
  Expression years = paren(binary<Kind::Sub>(field(end, "%Y"), field(start, "%Y")));
  Expression raw = paren(binary<Kind::Sub>(binary<Kind::Add>(binary<Kind::Mul>(std::move(years), int_lit(12)), field(end, "%m")), field(start, "%m")));
  Expression early = binary<Kind::And>(binary<Kind::Gt>(raw.clone(), int_lit(0)), binary<Kind::Lt>(rest_of(end), rest_of(start)));
  Expression late = binary<Kind::And>(binary<Kind::Lt>(raw.clone(), int_lit(0)), binary<Kind::Gt>(rest_of(end), rest_of(start)));
  std::vector<std::pair<Expression, Expression>> whens = when_of(std::move(early), binary<Kind::Sub>(raw.clone(), int_lit(1)));
  whens.emplace_back(std::move(late), binary<Kind::Add>(raw.clone(), int_lit(1)));
  Expression months = case_node(std::nullopt, std::move(whens), std::move(raw));
  if (u == "MONTH") return months;
  return cast_node(binary<Kind::Div>(std::move(months), int_lit(u == "YEAR" ? 12 : 3)), DataType(DT::Int{}));
}

// Whole months elapsed (MySQL's, Spark's) are the calendar months between, less one while the end's day and time
// have not come round again, which is what AGE's months hold; DuckDB's DATE_SUB counts a month
// from 31 January to 29 February, these sources none. AGE is read twice: only cheap operands.
Outcome duckdb_whole_months(const std::string& u, Expression start, Expression end, const Pair& pair) {
  auto cheap = [](const Expression& e) {
    const Expression* x = &e;
    if (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
    const Function* f = x->get_if<Kind::Function>();
    return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::CurrentTimestamp) || x->is(Kind::CurrentDate) ||
           (f && f->args.empty());
  };
  if (!cheap(start) || !cheap(end)) return refused("TIMESTAMPDIFF of " + u + " over computed operands", pair);
  Expression age = call("AGE", args_of(std::move(end), std::move(start)));
  if (u == "YEAR") return Outcome::done(field_of(age, DateTimeField::Year{}));
  Expression months = binary<Kind::Add>(binary<Kind::Mul>(field_of(age, DateTimeField::Year{}), int_lit(12)),
                                        field_of(age, DateTimeField::Month{}));
  if (u == "MONTH") return Outcome::done(std::move(months));
  // Whole quarters, toward zero as MySQL counts them.
  return Outcome::done(call("TRUNC", args_of(binary<Kind::Div>(paren(std::move(months)), int_lit(3)))));
}

// MySQL counts no milliseconds: the microseconds elapsed, a thousand to one, truncated toward
// zero as the whole units the sources count.
Expression mysql_whole_milliseconds(Expression start, Expression end) {
  BinaryFunc d;
  d.this_ = dateadd_call("TIMESTAMPDIFF", "MICROSECOND", std::move(start), std::move(end));
  d.expression = int_lit(1000);
  return Expression::make<Kind::IntDiv>(std::move(d));
}

Outcome datediff_unit(const std::string& u, Expression start, Expression end, const Pair& pair) {
  if (pair.from(kBoundaryCountSources) && pair.to(kFieldDifferenceTargets)) {
    if (std::optional<Expression> r = boundary_difference(u, start, end, pair)) return Outcome::done(std::move(*r));
  }
  const bool hs = pair.from(kHiveSpark);
  if (hs && pair.to(kSQLite)) {
    if (std::optional<Expression> r = sqlite_whole_units(expand_unit(u), start, end)) return Outcome::done(std::move(*r));
  }
  // MySQL's TIMESTAMPDIFF counts whole units elapsed, as Spark does; its DATEDIFF takes no unit.
  if (hs && pair.to(kMySQL) && expand_unit(u) == "MILLISECOND")
    return Outcome::done(mysql_whole_milliseconds(std::move(start), std::move(end)));
  if (hs && pair.to(kMySQL) && interval_keeps_unit(expand_unit(u)))
    return Outcome::done(dateadd_call("TIMESTAMPDIFF", expand_unit(u), literal_to_date_cast(std::move(start)), literal_to_date_cast(std::move(end))));
  // SQLite's transform reads a three-argument DATEDIFF as (x, y, unit), not (unit, start, end).
  if (pair.to(kSQLite)) {
    if (std::optional<Expression> r = julian_difference(std::move(end), std::move(start), u)) return Outcome::done(std::move(*r));
    return refused("DATEDIFF of " + expand_unit(u), pair);
  }
  const DialectSet typed_sources = DialectSet::of(D::Snowflake, D::Redshift, D::TSQL);
  auto unit_call = [&](const char* name, Expression s, Expression e) {
    return Outcome::done(dateadd_call(name, u, std::move(s), std::move(e)));
  };
  if (pair.to(kBigQuery)) {
    auto [s, e] = pair.from(typed_sources) ? both(std::move(start), std::move(end), cast_to_datetime_unless_datetime)
                  : hs                     ? both(std::move(start), std::move(end), literal_to_date_cast)
                                           : both(std::move(start), std::move(end), cast_string_literal_to_datetime);
    return Outcome::done(call("DATE_DIFF", args_of(std::move(e), std::move(s), ident_node(u))));
  }
  if (pair.to(kSnowflake)) {
    if (hs) std::tie(start, end) = both(std::move(start), std::move(end), vernatic_to_date_call);
    return unit_call("DATEDIFF", std::move(start), std::move(end));
  }
  if (pair.to(kDuckDB)) {
    if (pair.from(kTsqlFamily) && expand_unit(u) == "WEEK") {
      // T-SQL counts the Sundays crossed; DuckDB's weeks begin on Monday, so both days move one on.
      auto week_of = [](Expression x) {
        return call("DATE_TRUNC", args_of(str_lit("WEEK"), binary<Kind::Add>(cast_to_date_unless_date(std::move(x)), int_lit(1))));
      };
      Expression s = week_of(std::move(start));
      return Outcome::done(call("DATE_DIFF", args_of(str_lit("WEEK"), std::move(s), week_of(std::move(end)))));
    }
    if (pair.from(DialectSet::of(D::Redshift, D::TSQL))) {
      auto [s, e] = both(std::move(start), std::move(end), cast_to_timestamp_unless_timestamp);
      return Outcome::done(call("DATE_DIFF", args_of(str_lit(u), std::move(s), std::move(e))));
    }
    if (hs) {
      // Spark counts whole units elapsed: DuckDB's DATE_SUB, where its DATE_DIFF counts boundaries.
      auto [s, e] = both(std::move(start), std::move(end), literal_to_date_cast);
      const std::string unit = expand_unit(u);
      if (unit == "YEAR" || unit == "QUARTER" || unit == "MONTH") return duckdb_whole_months(unit, std::move(s), std::move(e), pair);
      return Outcome::done(call("DATE_SUB", args_of(str_lit(u), std::move(s), std::move(e))));
    }
    if (pair.from(kSnowflake | kClickHouse)) return Outcome::done(boundary_datediff_for_duckdb(u, std::move(start), std::move(end)));
    return unit_call("DATEDIFF", std::move(start), std::move(end));
  }
  if (pair.to(kHive)) {
    if (u == "MONTH")
      return Outcome::done(cast_node(call("MONTHS_BETWEEN", args_of(std::move(end), std::move(start))), DataType(DT::Int{})));
    if (u == "WEEK")
      return Outcome::done(cast_node(binary<Kind::Div>(call("DATEDIFF", args_of(std::move(end), std::move(start))), int_lit(7)),
                                     DataType(DT::Int{})));
    return Outcome::done(call("DATEDIFF", args_of(std::move(end), std::move(start))));
  }
  if (pair.to(kSparkPair) || pair.to(DialectSet::of(D::TSQL))) return unit_call("DATEDIFF", std::move(start), std::move(end));
  if (pair.to(kTrinoFamily)) {
    if (pair.from(typed_sources)) std::tie(start, end) = both(std::move(start), std::move(end), cast_to_timestamp_unless_timestamp);
    else if (hs) std::tie(start, end) = both(std::move(start), std::move(end), date_via_ts);
    return Outcome::done(call("DATE_DIFF", args_of(str_lit(u), std::move(start), std::move(end))));
  }
  // MySQL's DATEDIFF takes no unit: a difference no rule above could write is refused.
  if (pair.to(kMySQL))
    return refused("DATEDIFF of " + expand_unit(u), pair);
  if (hs) std::tie(start, end) = both(std::move(start), std::move(end), literal_to_date_cast);
  return unit_call("DATEDIFF", std::move(start), std::move(end));
}

Outcome date_diff(Expression& node, const Pair& pair);

Outcome datediff(Expression& node, const Pair& pair) {
  if (argc(node) == 2) return datediff_days(node, pair);
  if (argc(node) != 3) return Outcome::decline();
  // A unit that is no unit text (LEFT(h, 1), h + x) is kept as written, not read as DAY.
  if (!reads_as_unit_text(arg(node, pair.from(kSQLite) ? 2 : 0))) return Outcome::decline();
  // DuckDB's DATEDIFF is its DATE_DIFF under another name, whose boundary counts those targets
  // get from their own fields.
  if (pair.from(kDuckDB) && pair.to(kFieldDifferenceTargets)) return date_diff(node, pair);
  if (pair.from(kSQLite)) {
    const std::string u = literal_string_value_upper(arg(node, 2));
    Expression x = take_arg(node, 0);
    Expression y = take_arg(node, 1);
    // Its own DATEDIFF of a unit with no fixed length stays as written.
    if (pair.to(kSQLite)) {
      if (std::optional<Expression> r = julian_difference(x.clone(), y.clone(), u)) return Outcome::done(std::move(*r));
      return Outcome::done(call(fn_of(node).name, args_of(std::move(x), std::move(y), take_arg(node, 2))));
    }
    return datediff_unit(u, std::move(x), std::move(y), pair);
  }
  const std::string u = literal_string_value_upper(arg(node, 0));
  Expression start = take_arg(node, 1);
  return datediff_unit(u, std::move(start), take_arg(node, 2), pair);
}

Outcome timestampdiff(Expression& node, const Pair& pair);

Outcome date_diff(Expression& node, const Pair& pair) {
  if (argc(node) != 3 || !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  const std::string u = literal_string_value_upper(arg(node, 0));
  Expression x = take_arg(node, 1);
  Expression y = take_arg(node, 2);
  // Trino's date_diff counts the whole units elapsed (10:59 to 11:01 is no hour), as MySQL's
  // TIMESTAMPDIFF does, where DuckDB's DATE_DIFF counts boundaries and MySQL's DATEDIFF takes no unit.
  if (pair.from(kTrinoFamily) && pair.to(kMysqlFamily | kDuckDB | kSQLite)) {
    Expression whole = call("TIMESTAMPDIFF", args_of(ident_node(u), std::move(x), std::move(y)));
    Outcome o = timestampdiff(whole, pair);
    return o.declined() ? Outcome::done(std::move(whole)) : std::move(o);
  }
  if (pair.to(kDuckDB | kTrinoFamily)) return Outcome::done(call("DATE_DIFF", args_of(str_lit(u), std::move(x), std::move(y))));
  // DuckDB counts the boundaries crossed, weeks as whole seven days of the day count; MySQL's
  // DATEDIFF takes no unit.
  if (pair.from(kDuckDB) && pair.to(kFieldDifferenceTargets)) {
    const std::string unit = expand_unit(u);
    if (unit == "WEEK") {
      if (pair.to(kMySQL)) {
        Expression days = call("DATEDIFF", args_of(std::move(y), std::move(x)));
        return Outcome::done(call("TRUNCATE", args_of(binary<Kind::Div>(std::move(days), int_lit(7)), int_lit(0))));
      }
      // Whole days between the dates, divided toward zero.
      if (pair.to(kSQLite)) {
        auto day_of = [](Expression d) {
          return call("JULIANDAY", args_of(call("DATE", args_of(sqlite_time_text(std::move(d))))));
        };
        Expression days = paren(binary<Kind::Sub>(day_of(std::move(y)), day_of(std::move(x))));
        return Outcome::done(cast_node(binary<Kind::Div>(std::move(days), int_lit(7)), DataType(DT::Int{})));
      }
      Expression days = paren(binary<Kind::Sub>(cast_to_date_unless_date(std::move(y)), cast_to_date_unless_date(std::move(x))));
      return Outcome::done(binary<Kind::Div>(std::move(days), int_lit(7)));
    }
    if (std::optional<Expression> r = boundary_difference(unit, x, y, pair)) return Outcome::done(std::move(*r));
    return refused("DATE_DIFF of " + unit, pair);
  }
  // SQLite's transform reads a three-argument DATEDIFF as (end, start, unit).
  if (pair.to(kSQLite)) {
    if (std::optional<Expression> r = julian_difference(std::move(y), std::move(x), u)) return Outcome::done(std::move(*r));
    return refused("DATE_DIFF of " + expand_unit(u), pair);
  }
  return Outcome::done(dateadd_call(pair.to(kClickHouse) ? "DATE_DIFF" : "DATEDIFF", u, std::move(x), std::move(y)));
}

// Sources whose TO_<unit>(n) builds an interval of n units rather than counting from a calendar's
// start (MySQL's TO_DAYS and TO_SECONDS).
constexpr DialectSet kIntervalBuilderSources = DialectSet::of(D::DuckDB);

// Each interval builder's unit and how many of it one counts.
struct IntervalBuilder {
  std::string_view name;
  IntervalUnit unit;
  int times;
};
constexpr std::array kIntervalBuilders{
    IntervalBuilder{"TO_MILLENNIA", IntervalUnit::Year, 1000}, IntervalBuilder{"TO_CENTURIES", IntervalUnit::Year, 100},
    IntervalBuilder{"TO_DECADES", IntervalUnit::Year, 10},     IntervalBuilder{"TO_YEARS", IntervalUnit::Year, 1},
    IntervalBuilder{"TO_QUARTERS", IntervalUnit::Quarter, 1},  IntervalBuilder{"TO_MONTHS", IntervalUnit::Month, 1},
    IntervalBuilder{"TO_WEEKS", IntervalUnit::Week, 1},        IntervalBuilder{"TO_DAYS", IntervalUnit::Day, 1},
    IntervalBuilder{"TO_HOURS", IntervalUnit::Hour, 1},        IntervalBuilder{"TO_MINUTES", IntervalUnit::Minute, 1},
    IntervalBuilder{"TO_SECONDS", IntervalUnit::Second, 1},    IntervalBuilder{"TO_MILLISECONDS", IntervalUnit::Millisecond, 1},
    IntervalBuilder{"TO_MICROSECONDS", IntervalUnit::Microsecond, 1},
};

// Targets that read an interval only as a date's step (MySQL) or read none (SQLite, whose date
// rules write a step as a modifier): there a step's interval is unbracketed before the rules read
// the sum, which take a bracketed one for a count of days, and a builder standing as a step is made
// the step's interval; one standing anywhere else is refused by its own name, since the interval it
// would make is refused there and MySQL's own TO_DAYS and TO_SECONDS count otherwise.
constexpr DialectSet kIntervalBuildersOnlyAsSteps = DialectSet::of(D::MySQL, D::SQLite);

const IntervalBuilder* interval_builder_of(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f || f->args.size() != 1) return nullptr;
  for (const IntervalBuilder& b : kIntervalBuilders)
    if (normalise::iequals(f->name, b.name)) return &b;
  return nullptr;
}

bool stands_for_interval(const Expression& e) {
  const Expression& x = without_parens(e);
  return x.is(Kind::Interval) || interval_builder_of(x);
}

// The slots of a node where an interval, bracketed or not, is a date's step: either side of a sum
// whose other side is no interval, the right of a difference, the second argument of DATE_ADD.
std::vector<Expression*> step_slots(Expression& node) {
  if (node.is(Kind::Add)) {
    BinaryOp& b = node.get<Kind::Add>();
    if (stands_for_interval(b.left) == stands_for_interval(b.right)) return {};
    return {stands_for_interval(b.left) ? &b.left : &b.right};
  }
  if (node.is(Kind::Sub)) {
    BinaryOp& b = node.get<Kind::Sub>();
    if (stands_for_interval(b.left)) return {};
    return {&b.right};
  }
  if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 2 && normalise::iequals(f->name, "DATE_ADD") &&
                                                   !stands_for_interval(f->args[0]))
    return {&f->args[1]};
  return {};
}

Expression built_interval(const IntervalBuilder& b, Expression call) {
  Expression n = std::move(call.get<Kind::Function>().args[0]);
  if (b.times != 1) n = binary<Kind::Mul>(grouped_amount(std::move(n)), int_lit(b.times));
  return interval_node(paren(std::move(n)), b.unit);
}

// An interval builder becomes the interval node, which each target writes as its own interval of a
// computed count; the source's own dialect keeps the call.
Outcome interval_builder(Expression& node, const Pair& pair) {
  if (!pair.from(kIntervalBuilderSources) || pair.to(kIntervalBuilderSources)) return Outcome::decline();
  const IntervalBuilder* b = interval_builder_of(node);
  if (!b) return Outcome::decline();
  return Outcome::done(built_interval(*b, std::move(node)));
}

}  // namespace

bool interval_steps_read(DialectType source, DialectType target) {
  return source != target && kIntervalBuildersOnlyAsSteps.has(target);
}

Result<Expression> walk_interval_steps(Expression statement, DialectType source, DialectType target) {
  const bool builds = kIntervalBuilderSources.has(source);
  Result<Expression> stepped = rewrite_walk(std::move(statement), acting_on({Kind::Add, Kind::Sub, Kind::Function}, [builds](Expression node) {
                                              for (Expression* slot : step_slots(node)) {
                                                const Expression& inner = without_parens(*slot);
                                                if (inner.is(Kind::Interval)) {
                                                  if (slot->is(Kind::Paren)) *slot = take_without_parens(std::move(*slot));
                                                } else if (const IntervalBuilder* b = builds ? interval_builder_of(inner) : nullptr) {
                                                  *slot = built_interval(*b, take_without_parens(std::move(*slot)));
                                                }
                                              }
                                              return node;
                                            }));
  if (!stepped || !builds) return stepped;
  std::string apart;
  if (xform::any_node_where(*stepped, [&apart](const Expression& e) {
        const IntervalBuilder* b = interval_builder_of(e);
        if (b) apart = b->name;
        return b != nullptr;
      }))
    return unexpected(Error::unsupported(apart, dialect_name(target)));
  return stepped;
}

namespace {

Outcome to_days(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.from(kIntervalBuilderSources)) return Outcome::decline();
  // MySQL counts days from year 0, the first day being day 1, and gives year 0 no leap day, which
  // the other calendars have (PostgreSQL has no year 0 at all): count from 1 January of year 1,
  // MySQL's day 366.
  Expression x = take_arg(node, 0);
  Expression d;
  if (pair.to(kTrinoFamily))
    d = call("DATE_DIFF", args_of(str_lit("DAY"), date_via_ts(str_lit("0001-01-01")), date_via_ts(std::move(x))));
  else if (pair.to(kDuckDB))
    d = call("DATE_DIFF", args_of(str_lit("DAY"), cast_node(str_lit("0001-01-01"), date_type()), cast_node(std::move(x), date_type())));
  else if (pair.to(kPostgreSQL))
    d = binary<Kind::Sub>(cast_to_date_unless_date(std::move(x)), cast_node(str_lit("0001-01-01"), date_type()));
  else
    d = call("DATEDIFF", args_of(std::move(x), str_lit("0001-01-01")));
  return Outcome::done(paren(binary<Kind::Add>(std::move(d), int_lit(366))));
}

// Sources whose TIMESTAMPDIFF counts the whole units elapsed (31 January to 1 February is no
// month), where DuckDB's DATE_DIFF and the boundary-counting sources count boundaries crossed.
constexpr DialectSet kWholeUnitTimestampdiffSources = kMysqlFamily | kSparkPair | kTrinoFamily;

Outcome timestampdiff(Expression& node, const Pair& pair) {
  if (argc(node) != 3 || !pair.from(kWholeUnitTimestampdiffSources) || !reads_as_unit_text(arg(node, 0))) return Outcome::decline();
  const std::string u = expand_unit(literal_string_value_upper(arg(node, 0)));
  if (pair.to(kMySQL) && pair.from(kSparkPair | kTrinoFamily) && u == "MILLISECOND")
    return Outcome::done(mysql_whole_milliseconds(take_arg(node, 1), take_arg(node, 2)));
  if (!pair.to(kDuckDB | kSQLite)) return Outcome::decline();
  if (pair.to(kDuckDB)) {
    if (!interval_keeps_unit(u) && u != "MICROSECOND") return Outcome::decline();
    // The texts are date-times: a cast to DATE would lose the time of day.
    Expression start = if_literal(take_arg(node, 1), as_timestamp);
    Expression end = if_literal(take_arg(node, 2), as_timestamp);
    const bool calendar = u == "YEAR" || u == "QUARTER" || u == "MONTH";
    if (calendar) return duckdb_whole_months(u, std::move(start), std::move(end), pair);
    return Outcome::done(call("DATE_SUB", args_of(str_lit(u), std::move(start), std::move(end))));
  }
  Expression start = take_arg(node, 1);
  Expression end = take_arg(node, 2);
  if (std::optional<Expression> r = sqlite_whole_units(u, start, end)) return Outcome::done(std::move(*r));
  return refused("TIMESTAMPDIFF of " + u + " over computed operands", pair);
}

// T-SQL reads a number where a date stands as that many days after 1900-01-01, as the idiom
// DATEADD(month, DATEDIFF(month, 0, d), 0) does: the number becomes that DATETIME, which every target
// reads, before the call's own rule writes it.
std::optional<Expression> day_number_date(const Expression& e) {
  const CompactText* text = number_text(e);
  if (!text || text->empty() || text->size() > 6) return std::nullopt;
  long long n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::year{1900} / 1 / 1} + std::chrono::days{n}};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u 00:00:00", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return cast_node(str_lit(buf), timestamp_type());
}

template <Outcome (*Rule)(Expression&, const Pair&), std::size_t First>
Outcome tsql_day_numbers(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || pair.to(kTsqlFamily) || argc(node) != 3) return Outcome::decline();
  bool changed = false;
  for (std::size_t i = First; i < 3; ++i)
    if (std::optional<Expression> date = day_number_date(arg(node, i))) {
      fn_of(node).args[i] = std::move(*date);
      changed = true;
    }
  if (!changed) return Outcome::decline();
  Outcome o = Rule(node, pair);
  return o.declined() ? Outcome::done(std::move(node)) : std::move(o);
}

// MySQL's ADDDATE and SUBDATE are its DATE_ADD and DATE_SUB, a plain count a number of days.
template <Outcome (*Rule)(Expression&, const Pair&), const char* Name>
Outcome mysql_day_step(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlPair) || pair.to(kMysqlFamily) || argc(node) != 2) return Outcome::decline();
  Function& f = node.get<Kind::Function>();
  f.name = Name;
  if (!f.args[1].is(Kind::Interval)) f.args[1] = interval_node(std::move(f.args[1]), IntervalUnit::Day);
  Outcome o = Rule(node, pair);
  return o.declined() ? Outcome::done(std::move(node)) : std::move(o);
}

constexpr char kDateAddName[] = "DATE_ADD";
constexpr char kDateSubName[] = "DATE_SUB";
constexpr std::array kAddDate{&mysql_day_step<&date_add, kDateAddName>};
constexpr std::array kSubDate{&mysql_day_step<&date_sub, kDateSubName>};
constexpr std::array kDateadd{&tsql_day_numbers<&dateadd, 2>, &dateadd};
constexpr std::array kTimestampdiff{&timestampdiff};
constexpr std::array kDatediff{&tsql_day_numbers<&datediff, 1>, &datediff};
constexpr std::array kDateDiffRows{&date_diff};
constexpr std::array kToDays{&interval_builder, &to_days};
constexpr std::array kIntervalBuilderRows{&interval_builder};
constexpr std::array kDateAdd{&date_add};
constexpr std::array kAddMonths{&add_months};
constexpr std::array kDateSub{&date_sub};
constexpr std::array kMonthsAdd{&months_add};

constexpr std::array kRows{
    NameArm{"DATEADD", kDateadd},     NameArm{"DATE_ADD", kDateAdd},     NameArm{"ADD_MONTHS", kAddMonths},
    NameArm{"DATE_SUB", kDateSub},    NameArm{"MONTHS_ADD", kMonthsAdd}, NameArm{"DATEDIFF", kDatediff},
    NameArm{"DATE_DIFF", kDateDiffRows}, NameArm{"TO_DAYS", kToDays}, NameArm{"TIMESTAMPDIFF", kTimestampdiff},
    NameArm{"ADDDATE", kAddDate},     NameArm{"SUBDATE", kSubDate},
    NameArm{"TO_MILLENNIA", kIntervalBuilderRows}, NameArm{"TO_CENTURIES", kIntervalBuilderRows},
    NameArm{"TO_DECADES", kIntervalBuilderRows},   NameArm{"TO_YEARS", kIntervalBuilderRows},
    NameArm{"TO_QUARTERS", kIntervalBuilderRows},  NameArm{"TO_MONTHS", kIntervalBuilderRows},
    NameArm{"TO_WEEKS", kIntervalBuilderRows},     NameArm{"TO_HOURS", kIntervalBuilderRows},
    NameArm{"TO_MINUTES", kIntervalBuilderRows},   NameArm{"TO_SECONDS", kIntervalBuilderRows},
    NameArm{"TO_MILLISECONDS", kIntervalBuilderRows}, NameArm{"TO_MICROSECONDS", kIntervalBuilderRows},
};

}  // namespace

std::optional<Expression> boundary_count_difference(const std::string& unit, Expression& start, Expression& end, const Pair& pair) {
  if (!pair.to(kFieldDifferenceTargets)) return std::nullopt;
  return boundary_difference(unit, start, end, pair);
}

Expression sqlite_elapsed_units(const std::string& unit, Expression start, Expression end) {
  // Milliseconds, SQLite's clock, so that a unit not yet whole is not counted: the Julian day's
  // real is exact to well under one, and rounding gives the count.
  auto milliseconds_of = [](Expression x) {
    Expression ms = binary<Kind::Mul>(call("JULIANDAY", args_of(sqlite_time_text(std::move(x)))), num_lit("86400000.0"));
    return cast_node(call("ROUND", args_of(std::move(ms))), DataType(DT::Int{}));
  };
  Expression elapsed = paren(binary<Kind::Sub>(milliseconds_of(std::move(end)), milliseconds_of(std::move(start))));
  const std::string u = expand_unit(unit);
  if (u == "MILLISECOND") return elapsed;
  const int per = u == "DAY" ? 86400 : u == "HOUR" ? 3600 : u == "MINUTE" ? 60 : 1;
  // Truncated toward zero, whatever the source's division gives.
  return cast_node(binary<Kind::Div>(std::move(elapsed), int_lit(per * 1000)), DataType(DT::Int{}));
}

// Two month ends count as whole months; otherwise the day difference adds a fraction of 31 days.
Outcome months_between_two(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kTrinoFamily | kSnowflake | kRedshift)) {
    Expression a = take_arg(node, 0);
    Expression b = take_arg(node, 1);
    if (pair.to(kTrinoFamily)) return Outcome::done(call("DATE_DIFF", args_of(str_lit("MONTH"), std::move(b), std::move(a))));
    return Outcome::done(dateadd_call("DATEDIFF", "MONTH", std::move(b), std::move(a)));
  }
  return months_between_by_fields(arg(node, 0), arg(node, 1), months_between_rounds(pair), pair);
}

const std::span<const NameArm> kDateArithNames{kRows.data(), kRows.size()};

namespace {

// A whole number of calendar days or more: a date stays a date when moved by it.
bool calendar_step(IntervalUnit u) {
  return u == IntervalUnit::Day || u == IntervalUnit::Week || u == IntervalUnit::Month || u == IntervalUnit::Quarter ||
         u == IntervalUnit::Year;
}
// Whole counts of calendar units in one text ('1 MONTH', '-7 days', '1 year 2 months').
bool calendar_interval_text(std::string_view t) {
  bool any = false;
  std::size_t i = 0;
  const auto skip_spaces = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  while (true) {
    skip_spaces();
    if (i == t.size()) return any;
    if (t[i] == '-' || t[i] == '+') ++i;
    const std::size_t digits = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == digits) return false;
    skip_spaces();
    const std::size_t word = i;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    std::string_view w = t.substr(word, i - word);
    if (w.size() > 1 && (w.back() == 's' || w.back() == 'S')) w.remove_suffix(1);
    bool calendar = false;
    for (std::string_view u : {"DAY", "WEEK", "MONTH", "QUARTER", "YEAR"}) calendar = calendar || iequals(w, u);
    if (!calendar) return false;
    any = true;
  }
}
bool calendar_interval(const Expression& e) {
  const Interval* iv = e.get_if<Kind::Interval>();
  if (!iv) return false;
  if (!iv->unit) {
    const CompactText* t = iv->this_ ? string_text(*iv->this_) : nullptr;
    return t && calendar_interval_text(t->view());
  }
  const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
  return simple && calendar_step(simple->unit);
}

// Calls whose value is a date whatever they are handed: the source's own and the target's forms the
// rules below this node have already written. STR_TO_DATE gives a DATETIME for a format with a time
// of day, whose days MySQL's DATEDIFF counts alike; it stands for a source's TO_DATE, a date. The
// ClickHouse calls reach a sum as written, their forms being spelled after it.
bool date_valued_call(const Function& f) {
  static constexpr std::string_view kDateCalls[] = {
      "CURRENT_DATE", "CURDATE",     "DATE",           "MAKEDATE",         "MAKE_DATE", "TO_DATE",
      "LAST_DAY",     "FROM_DAYS",   "STR_TO_DATE",    "toDate",           "toDate32",  "toStartOfMonth",
      "toStartOfYear", "toStartOfQuarter", "toStartOfWeek", "toMonday",   "toLastDayOfMonth"};
  for (std::string_view name : kDateCalls)
    if (iequals(f.name, name)) return true;
  return false;
}

// A unit of a day or longer, as a truncation names it: the truncated value is a midnight, which
// whole days move as they move a date.
bool calendar_unit_text(const Expression& unit) {
  std::string_view word;
  if (const CompactText* t = string_text(unit)) word = t->view();
  else if (const Column* c = unit.get_if<Kind::Column>(); c && !c->table()) word = c->name.name;
  else if (const Identifier* id = unit.get_if<Kind::Identifier>()) word = id->name;
  else if (const Var* v = unit.get_if<Kind::Var>()) word = v->this_;
  else return false;
  for (std::string_view u : {"YEAR", "YEARS", "QUARTER", "QUARTERS", "MONTH", "MONTHS", "WEEK", "WEEKS", "DAY",
                             "DAYS", "DD", "D", "MM", "YY", "YYYY", "QQ", "Q", "WK", "WW"})
    if (iequals(word, u)) return true;
  return false;
}

bool shows_date_or_time_at(const Expression& e, int depth);

// The date a call moves by whole days or more (DATE_ADD(x, INTERVAL n DAY), DATEADD(day, n, x)),
// if it is one.
const Expression* shifted_date(const Function& f) {
  const bool shift = iequals(f.name, "DATE_ADD") || iequals(f.name, "DATE_SUB") || iequals(f.name, "ADDDATE") ||
                     iequals(f.name, "SUBDATE");
  if (shift && f.args.size() == 2 && calendar_interval(f.args[1])) return &f.args[0];
  // (MySQL's ADDDATE and SUBDATE of a number count whole days.)
  if ((iequals(f.name, "ADDDATE") || iequals(f.name, "SUBDATE")) && f.args.size() == 2) {
    const CompactText* n = number_text(f.args[1]);
    if (n && !n->empty() && n->view().find_first_not_of("0123456789") == std::string_view::npos) return &f.args[0];
  }
  if (iequals(f.name, "DATEADD") && f.args.size() == 3 && calendar_unit_text(f.args[0])) return &f.args[2];
  return nullptr;
}

// A truncation to a day or longer of a date or time, as the calls the rules hand on still stand:
// DATE_TRUNC('month', x), and TRUNC(x) or TRUNC(x, 'MM') where TRUNC is a date's.
bool day_truncation(const Function& f, int depth) {
  if ((iequals(f.name, "DATE_TRUNC") || iequals(f.name, "DATETRUNC")) && f.args.size() == 2)
    return calendar_unit_text(f.args[0]) || calendar_unit_text(f.args[1]);
  if (!iequals(f.name, "TRUNC") || f.args.empty() || f.args.size() > 2) return false;
  if (f.args.size() == 1) return shows_date_or_time_at(f.args[0], depth + 1);
  const std::optional<std::string_view> unit = xform::trunc_format_unit(f.args[1]);
  return unit && !xform::trunc_unit_keeps_time(*unit);
}

// A text literal of a date alone, YYYY-MM-DD.
bool date_text(const Expression& e) {
  const CompactText* t = string_text(e);
  if (!t || t->size() != 10) return false;
  const std::string_view v = t->view();
  for (std::size_t i = 0; i < v.size(); ++i)
    if ((i == 4 || i == 7) ? v[i] != '-' : (v[i] < '0' || v[i] > '9')) return false;
  return true;
}

// How deep a date is looked for through the branches of a CASE; a deeper one reads as unknown.
constexpr int kDateDepth = 8;

// An operand whose text shows a date: a date literal, a cast to DATE, the current date, a call
// that gives a date, a truncation to a day or longer, a CASE of dates (the month steps' forms), or
// such a date moved by whole days or months. A bare column's type is not known here. The shifts
// are followed in a loop, however deep they nest.
bool shows_date_at(const Expression& e, int depth) {
  if (depth > kDateDepth) return false;
  const Expression* x = &e;
  while (true) {
    x = &without_parens(*x);
    if (const Literal* lit = x->get_if<Kind::Literal>(); lit && lit->is<Literal::Date>()) return true;
    // A column a WITH query or derived table of the statement gives as a date.
    if (const Column* col = x->get_if<Kind::Column>()) return col->inferred_type() && col->inferred_type()->is<DT::Date>();
    // A text read as a date by its format, as a source's TO_DATE becomes for a target without one.
    if (x->is(Kind::CurrentDate) || x->is(Kind::StrToDate)) return true;
    if (const TargetForm* t = x->get_if<Kind::TargetForm>()) return t->returns && t->returns->is<DT::Date>();
    if (const Function* f = x->get_if<Kind::Function>()) {
      if (date_valued_call(*f) || day_truncation(*f, depth)) return true;
      x = shifted_date(*f);
      if (!x) return false;
      continue;
    }
    if (const Case* c = x->get_if<Kind::Case>()) {
      if (c->whens.empty()) return false;
      for (const auto& [when, then] : c->whens)
        if (!then.is(Kind::Null) && !shows_date_at(then, depth + 1)) return false;
      return !c->else_ || c->else_->is(Kind::Null) || shows_date_at(*c->else_, depth + 1);
    }
    // The first of dates that is not NULL is a date.
    if (x->is(Kind::Coalesce)) {
      bool any = false;
      for (const Expression& arg : x->get_as<VarArgFunc>()->expressions) {
        if (arg.is(Kind::Null)) continue;
        if (!shows_date_at(arg, depth + 1)) return false;
        any = true;
      }
      return any;
    }
    if (x->is(Kind::IfNull) || x->is(Kind::Nvl)) {
      const BinaryFunc* f = x->get_as<BinaryFunc>();
      return (f->this_.is(Kind::Null) || shows_date_at(f->this_, depth + 1)) &&
             (f->expression.is(Kind::Null) || shows_date_at(f->expression, depth + 1)) && !(f->this_.is(Kind::Null) && f->expression.is(Kind::Null));
    }
    // The least or greatest of dates is a date, and so is a scalar subquery of one.
    if (x->is(Kind::Min) || x->is(Kind::Max)) {
      x = &x->get_as<AggFunc>()->this_;
      continue;
    }
    if (const Subquery* q = x->get_if<Kind::Subquery>()) {
      const Select* s = q->this_.get_if<Kind::Select>();
      if (!s || s->expressions.size() != 1) return false;
      x = &s->expressions.front();
      if (const Alias* a = x->get_if<Kind::Alias>()) x = &a->this_;
      return shows_date_at(*x, depth + 1);
    }
    // A month's last day, the next weekday and a month step of a date are dates.
    if (const LastDayFunc* l = x->get_if<Kind::LastDay>()) {
      x = &l->this_;
      continue;
    }
    if (const BinaryFunc* b = x->is(Kind::AddMonths) ? x->get_if<Kind::AddMonths>() : x->get_if<Kind::NextDay>()) {
      x = &b->this_;
      continue;
    }
    const DateAddFunc* d = x->is(Kind::DateAdd) ? x->get_if<Kind::DateAdd>() : x->get_if<Kind::DateSub>();
    if (d) {
      if (!calendar_step(d->unit)) return false;
      x = &d->this_;
      continue;
    }
    // A date moved by whole days or months (MySQL's MAKEDATE so is a date from its parts), or the text
    // of a date so moved, which is what a date's month step is on a target whose dates are texts.
    if (x->is(Kind::Add) || x->is(Kind::Sub)) {
      while (const BinaryOp* b = x->is(Kind::Add) ? x->get_if<Kind::Add>() : x->get_if<Kind::Sub>()) {
        if (!calendar_interval(b->right)) return false;
        x = &b->left;
        x = &without_parens(*x);
      }
      return call_named(*x, "MAKEDATE") != nullptr || date_text(*x) || shows_date_at(*x, depth + 1);
    }
    // (A safe cast gives its type's value or NULL: a date is a date however it was read.)
    const Cast* c = x->is(Kind::Cast) || x->is(Kind::TryCast) || x->is(Kind::SafeCast) ? x->get_as<Cast>() : nullptr;
    if (!c || c->format) return false;
    // A date, or a truncation to a day or longer, made a plain timestamp is a midnight.
    if (c->to.is<DT::Timestamp>()) {
      const Function* f = c->this_.get_if<Kind::Function>();
      return (f && day_truncation(*f, depth)) || shows_date_at(c->this_, depth + 1);
    }
    return c->to.is<DT::Date>();
  }
}

bool shows_date(const Expression& e) { return shows_date_at(e, 0); }

// A shown date that is not a date by its own kind on PostgreSQL or DuckDB (a call or a CASE whose
// form there may be a timestamp) becomes one by a cast; true when it was cast.
bool as_target_date(Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const Literal* lit = x->get_if<Kind::Literal>(); lit && lit->is<Literal::Date>()) return false;
  if (const Cast* c = x->get_if<Kind::Cast>(); c && c->to.is<DT::Date>()) return false;
  if (x->is(Kind::CurrentDate) || x->is(Kind::Null) || x->is(Kind::Column)) return false;
  e = cast_node(std::move(e), date_type());
  return true;
}

// A whole number of days.
std::optional<std::string> day_count_text(const Expression& e) {
  const CompactText* n = number_text(e);
  if (!n || n->empty() || n->size() > 9) return std::nullopt;
  for (char ch : *n)
    if (ch < '0' || ch > '9') return std::nullopt;
  return std::string(*n);
}

}  // namespace

namespace {
bool fractional_count(const Expression& e);
}  // namespace

namespace {

// A whole number by its text: an integer literal, a cast to an integer type, a count or length, a
// difference of two shown dates, arithmetic or a choice of such numbers, a window or scalar subquery
// of one. A date less such a number moves the date; a bare column's type is not known here.
bool shows_whole_number_at(const Expression& e, int depth) {
  if (depth > kDateDepth) return false;
  const Expression* x = &e;
  x = &without_parens(*x);
  const auto whole = [depth](const Expression& y) { return shows_whole_number_at(y, depth + 1); };
  if (day_count_text(*x)) return true;
  if (const UnaryOp* u = x->get_if<Kind::Neg>()) return whole(u->this_);
  if (const Cast* c = x->get_if<Kind::Cast>()) return is_whole_type(c->to, WholeReader::Days);
  if (has_whole_result(x->kind(), WholeReader::Days)) return true;
  // A day count as a rule below already wrote it for the target.
  if (const Function* f = x->get_if<Kind::Function>(); f && (iequals(f->name, "DATEDIFF") || iequals(f->name, "DATE_DIFF")))
    return true;
  if (const WindowFunction* w = x->get_if<Kind::WindowFunction>()) return whole(w->this_);
  if (const Subquery* q = x->get_if<Kind::Subquery>()) {
    const Select* s = q->this_.get_if<Kind::Select>();
    if (!s || s->expressions.size() != 1) return false;
    const Expression* v = &s->expressions.front();
    if (const Alias* a = v->get_if<Kind::Alias>()) v = &a->this_;
    return whole(*v);
  }
  if (const Case* c = x->get_if<Kind::Case>()) {
    if (c->whens.empty()) return false;
    for (const auto& [when, then] : c->whens)
      if (!then.is(Kind::Null) && !whole(then)) return false;
    return !c->else_ || c->else_->is(Kind::Null) || whole(*c->else_);
  }
  if (const BinaryOp* b = x->get_if<Kind::Sub>(); b && shows_date_at(b->left, depth + 1) && shows_date_at(b->right, depth + 1))
    return true;
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!x->is(k)) continue;
    const BinaryOp& b = *x->get_as<BinaryOp>();
    return whole(b.left) && whole(b.right);
  }
  return false;
}

bool shows_whole_number(const Expression& e) { return shows_whole_number_at(e, 0); }

}  // namespace

// A number by its text: a number literal or a cast to a number type, a whole number as above, a
// product, quotient or negation (no date is one), a sum or difference of numbers, and the
// numeric aggregates and calls. A sum or difference of a bare column is not known: it may be a
// date's day step.
bool shows_number(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (number_text(*x) || shows_whole_number(*x)) return true;
  if (const Cast* c = x->get_if<Kind::Cast>()) {
    if (c->to.is<DT::Decimal>() || c->to.is<DT::Double>() || c->to.is<DT::Float>()) return true;
    const auto* custom = c->to.get_if<DT::Custom>();
    return custom && (iequals(custom->name, "number") || iequals(custom->name, "numeric"));
  }
  for (Kind k : {Kind::Mul, Kind::Div, Kind::Mod, Kind::Neg, Kind::Sum, Kind::Avg, Kind::Abs, Kind::Power, Kind::Sqrt,
                 Kind::Ln, Kind::Sign, Kind::Stddev, Kind::StddevPop, Kind::StddevSamp, Kind::Variance})
    if (x->is(k)) return true;
  for (Kind k : {Kind::Add, Kind::Sub}) {
    if (!x->is(k)) continue;
    const BinaryOp& b = *x->get_as<BinaryOp>();
    return shows_number(b.left) && shows_number(b.right);
  }
  const Function* f = x->get_if<Kind::Function>();
  if (!f) return false;
  for (std::string_view name : {"TO_NUMBER", "MONTHS_BETWEEN", "MOD", "ABS", "POWER", "SQRT", "LN", "EXP", "SIGN",
                                "INSTR", "LENGTH"})
    if (iequals(f->name, name)) return true;
  return false;
}

Expression oracle_whole_seconds(Expression x, const Pair& pair);

namespace {

// A cast to DATE of a value that may hold a time of day, which Oracle's DATE keeps.
bool oracle_date_with_time(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  const Cast* c = x->get_if<Kind::Cast>();
  return c && !c->format && c->to.is<DT::Date>() && !shows_date(c->this_) && !date_text(c->this_) &&
         !c->this_.is(Kind::Null);
}

// Oracle's difference of two DATEs is days with a fraction when either holds a time of day: the whole
// seconds between them over a day's.
std::optional<Expression> oracle_fraction_of_days(BinaryOp& b, const Pair& pair) {
  if (!pair.from(kOracle) || pair.to(kOracle) || !shows_date(b.left) || !shows_date(b.right) ||
      (!oracle_date_with_time(b.left) && !oracle_date_with_time(b.right)))
    return std::nullopt;
  const auto moment = [&pair](Expression side) {
    Expression* x = &side;
    x = &without_parens(*x);
    if (oracle_date_with_time(*x)) return oracle_whole_seconds(as_timestamp(std::move(x->get<Kind::Cast>().this_)), pair);
    return pair.to(kSQLite) ? sqlite_time_text(std::move(side)) : as_timestamp(std::move(side));
  };
  Expression later = moment(std::move(b.left)), earlier = moment(std::move(b.right));
  if (pair.to(kMysqlFamily))
    return binary<Kind::Div>(dateadd_call("TIMESTAMPDIFF", "SECOND", std::move(earlier), std::move(later)), num_lit("86400e0"));
  if (pair.to(kSQLite)) {
    const auto seconds = [](Expression x) { return cast_node(call("STRFTIME", args_of(str_lit("%s"), std::move(x))), DataType(DT::BigInt{})); };
    return binary<Kind::Div>(paren(binary<Kind::Sub>(seconds(std::move(later)), seconds(std::move(earlier)))), num_lit("86400.0"));
  }
  ExtractFunc e;
  e.this_ = paren(binary<Kind::Sub>(std::move(later), std::move(earlier)));
  e.field = DateTimeField(DateTimeField::Epoch{});
  return binary<Kind::Div>(Expression::make<Kind::Extract>(std::move(e)), num_lit("86400.0"));
}

}  // namespace

// x - DATE 'text', and DATE 'text' - x for an x the text does not show to be a number of days: the operand known to be
// a date makes the minus a day count.
// Sources where a time less a time is an interval of days and a time of day under a day, both
// of the difference's sign: a timestamp less a date is one too, no count of days.
constexpr DialectSet kIntervalDifferenceSources =
    kPostgreSQL | kDuckDB | DialectSet::of(D::CockroachDB, D::Materialize, D::RisingWave);

// Sources where only a timestamp less a timestamp is such an interval: Oracle's date less a date
// counts days, and the others have no date less a timestamp (Redshift documents only that one).
constexpr DialectSet kTimestampIntervalDifferenceSources = kOracle | kTrinoFamily | kSparkPair | kRedshift;

// Sources whose date less a date counts days but whose value cast to TIMESTAMP is a timestamp, and a
// timestamp less anything an interval: Oracle's.
constexpr DialectSet kTimestampCastDifferenceSources = kOracle;

bool timestamp_cast(const Expression& e) {
  const Cast* c = without_parens(e).get_if<Kind::Cast>();
  const auto* t = c ? c->to.get_if<DT::Timestamp>() : nullptr;
  return t && !c->format;
}

Outcome date_minus_date_literal(Expression& node, const Pair& pair) {
  if (!node.is(Kind::Sub) || !pair.from(kDayCountDateMinusSources) || !pair.to(kDaySumTargets)) return Outcome::decline();
  BinaryOp& b = node.get<Kind::Sub>();
  if (std::optional<Expression> days = oracle_fraction_of_days(b, pair)) return Outcome::done(paren(std::move(*days)));
  if (pair.from(kIntervalDifferenceSources) && (shows_timestamp(b.left) || shows_timestamp(b.right))) return Outcome::decline();
  if (pair.from(kTimestampCastDifferenceSources) && (timestamp_cast(b.left) || timestamp_cast(b.right))) return Outcome::decline();
  const bool right = shows_date(b.right) && !b.left.is(Kind::Interval);
  const bool left = shows_date(b.left) && !b.right.is(Kind::Interval) && !number_text(b.right) &&
                    !b.right.is(Kind::Neg) && !shows_whole_number(b.right) &&
                    !(pair.from(kTimestampDaySumSources) && fractional_count(b.right));
  if (!right && !left) return Outcome::decline();
  if (pair.to(kPostgreSQL | kDuckDB)) {
    // Their own minus counts the days between dates; both sides must be dates there.
    if (!right || !left || pair.source == pair.target) return Outcome::decline();
    const bool cast_left = as_target_date(b.left), cast_right = as_target_date(b.right);
    return cast_left || cast_right ? Outcome::keep() : Outcome::decline();
  }
  return Outcome::done(call("DATEDIFF", args_of(std::move(b.left), std::move(b.right))));
}

namespace {

// Targets whose date plus a number takes an INTEGER only, not a BIGINT.
constexpr DialectSet kIntegerDaySumTargets = DialectSet::of(D::DuckDB);

// A cast to INTEGER already, or a number literal.
bool integer_typed(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (number_text(*x)) return true;
  const Cast* c = x->get_if<Kind::Cast>();
  return c && (c->to.is<DT::Int>() || c->to.is<DT::SmallInt>() || c->to.is<DT::TinyInt>());
}

}  // namespace

// A date plus or less n days: DATE 'text' + n, n + CAST(x AS DATE), CURRENT_DATE - n. A number of
// days that is no literal is any operand but an interval or another date.
Outcome date_literal_plus_days(Expression& node, const Pair& pair) {
  if (!pair.from(kDayCountDateMinusSources) || !pair.to(kDaySumTargets)) return Outcome::decline();
  const bool minus = node.is(Kind::Sub);
  BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  const bool date_left = shows_date(b.left);
  if (!date_left && (minus || !shows_date(b.right))) return Outcome::decline();
  Expression& n = date_left ? b.right : b.left;
  if (n.is(Kind::Interval) || shows_date(n) || string_text(n)) return Outcome::decline();
  // A date less a timestamp is the interval between them there, no step.
  if (pair.from(kIntervalDifferenceSources) && shows_timestamp(n)) return Outcome::decline();
  // A fraction of a day moves the time of day there: the timestamp sum's rule writes it.
  if (pair.from(kTimestampDaySumSources) && fractional_count(n)) return Outcome::decline();
  std::optional<std::string> days = day_count_text(n);
  if (!days && number_text(n)) return Outcome::decline();
  if (pair.to(kPostgreSQL | kDuckDB)) {
    if (pair.source == pair.target) return Outcome::decline();
    bool changed = as_target_date(date_left ? b.left : b.right);
    // DuckDB adds only an INTEGER to a date: a whole number the text shows that may be a BIGINT there
    // (a length, a count, a difference of dates) is cast to one.
    if (pair.to(kIntegerDaySumTargets) && !days && shows_whole_number(n) && !integer_typed(n)) {
      n = cast_node(std::move(n), DataType(DT::Int{}));
      changed = true;
    }
    return changed ? Outcome::keep() : Outcome::decline();
  }
  Expression date = std::move(date_left ? b.left : b.right);
  if (pair.to(kSQLite)) {
    if (days) return Outcome::done(call("DATE", args_of(std::move(date), str_lit((minus ? "-" : "+") + *days + " days"))));
    Expression amount = minus ? neg_node(paren(std::move(n))) : paren(std::move(n));
    return Outcome::done(call("DATE", args_of(std::move(date), binary<Kind::Concat>(std::move(amount), str_lit(" days")))));
  }
  Expression amount = days ? int_lit(std::stoll(*days)) : std::move(n);
  Expression interval = interval_node(std::move(amount), IntervalUnit::Day);
  return Outcome::done(call(minus ? "DATE_SUB" : "DATE_ADD", args_of(std::move(date), std::move(interval))));
}

// MySQL's and BigQuery's interval added to a date, for Oracle, whose interval literal reads no more
// than two digits of count (INTERVAL '122' HOUR is refused): the interval at the sum's level, since
// the one inside a DATE_ADD call is written by that call's rule.
Outcome interval_sum_for_oracle(Expression& node, const Pair& pair) {
  if (!pair.to(kOracle) || !pair.from(kMysqlPair | kBigQuery)) return Outcome::decline();
  const bool minus = node.is(Kind::Sub);
  BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  bool changed = false;
  for (Expression* side : {&b.right, &b.left}) {
    if (!side->is(Kind::Interval) || (minus && side == &b.left)) continue;
    Outcome o = oracle_interval_literal(*side);
    if (o.declined()) {
      // A computed count cannot stand in the literal at all.
      Interval& i = side->get<Kind::Interval>();
      const auto* simple = i.unit ? i.unit->get_if<IntervalUnitSpec::Simple>() : nullptr;
      if (!simple || !i.this_ || signed_count_text(*i.this_)) continue;
      std::optional<Expression> sum = oracle_interval_call(std::move(*i.this_), simple->unit);
      if (!sum) return refused("INTERVAL n " + std::string(variant_keyword(simple->unit)) + " with a computed count", pair);
      *side = std::move(*sum);
      changed = true;
      continue;
    }
    Result<Expression> r = std::move(o).take(*side);
    if (!r) return Outcome::done(std::move(r));
    *side = std::move(*r);
    changed = true;
  }
  return changed ? Outcome::keep() : Outcome::decline();
}

namespace {

// A month, quarter or year added to a date clamps to a shorter month's end in every other
// dialect; Oracle's date + INTERVAL raises an error there, and its ADD_MONTHS moves a month's end
// to the new month's end: ADD_MONTHS with that end taken back to the date's day.
// The count and unit of a month, quarter or year interval: a literal, or the NUMTOYMINTERVAL call
// a long count was written as.
std::optional<std::pair<Expression*, IntervalUnit>> month_step(Expression& e) {
  if (Interval* iv = e.get_if<Kind::Interval>()) {
    const auto* simple = iv->unit ? iv->unit->get_if<IntervalUnitSpec::Simple>() : nullptr;
    if (!simple || !iv->this_) return std::nullopt;
    const IntervalUnit u = simple->unit;
    if (u != IntervalUnit::Month && u != IntervalUnit::Quarter && u != IntervalUnit::Year) return std::nullopt;
    return std::pair{&*iv->this_, u};
  }
  Function* f = e.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "NUMTOYMINTERVAL") || f->args.size() != 2) return std::nullopt;
  const CompactText* unit = string_text(f->args[1]);
  if (!unit || (!iequals(*unit, "MONTH") && !iequals(*unit, "YEAR"))) return std::nullopt;
  return std::pair{&f->args[0], iequals(*unit, "YEAR") ? IntervalUnit::Year : IntervalUnit::Month};
}

// A written date (a text, a cast or TO_DATE of one) whose day every month has: Oracle's sum
// never meets a missing day there, and gives the clamped date itself.
bool written_day_in_every_month(const Expression& date) {
  const Expression* e = &date;
  while (true) {
    if (const Cast* c = e->get_if<Kind::Cast>()) e = &c->this_;
    else if (const Function* f = e->get_if<Kind::Function>(); f && iequals(f->name, "TO_DATE") && !f->args.empty()) e = &f->args[0];
    else break;
  }
  const Literal* lit = e->get_if<Kind::Literal>();
  const CompactText* text = lit && lit->is<Literal::Date>() ? &lit->get_if<Literal::Date>()->_0 : string_text(*e);
  if (!text || text->size() < 10 || (*text)[4] != '-' || (*text)[7] != '-') return false;
  const char d0 = (*text)[8], d1 = (*text)[9];
  if (d0 < '0' || d0 > '9' || d1 < '0' || d1 > '9') return false;
  return (d0 - '0') * 10 + (d1 - '0') <= 28;
}

}  // namespace

Outcome month_sum_for_oracle(Expression& node, const Pair& pair) {
  if (!pair.to(kOracle) || pair.from(kOracle)) return Outcome::decline();
  const bool minus = node.is(Kind::Sub);
  BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  std::optional<std::pair<Expression*, IntervalUnit>> step = month_step(b.right);
  const bool right = step.has_value();
  if (!right && !minus) step = month_step(b.left);
  if (!step || (!right && (b.right.is(Kind::Interval) || month_step(b.right)))) return Outcome::decline();
  const IntervalUnit u = step->second;
  Expression& date = right ? b.left : b.right;
  if (date.is(Kind::Interval) || month_step(date) || written_day_in_every_month(date)) return Outcome::decline();
  Expression& count = *step->first;
  const CalendarAdd how{.subtract = minus, .years_as_months = true, .interval_count = true, .month_end_calls = true,
                        .day_sums = true};
  if (!calendar_add_writable(date, count, u, how))
    return refused("INTERVAL n " + std::string(variant_keyword(u)) + " added to a computed date or count", pair);
  if (std::optional<Expression> sum = calendar_add_call(date, count, u, how)) return Outcome::done(std::move(*sum));
  return Outcome::decline();
}

namespace {

bool shows_timestamp(const Expression& e);

// A number that may be no whole count of days: a fraction written as a literal, or a quotient
// (Oracle's and Exasol's divide exactly: 1/24 is an hour).
bool fractional_count(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (x->is(Kind::Div)) return true;
  const CompactText* n = number_text(*x);
  return n && n->view().find_first_of(".eE") != std::string_view::npos;
}

// Which side of a sum is the timestamp moved by a number of days (0 left, 1 right): a shown
// timestamp, or a shown date moved by a fraction of a day; the other side a number, never an
// interval, a text or another date or time.
std::optional<int> timestamp_day_sum(const Expression& node) {
  const bool minus = node.is(Kind::Sub);
  if (!minus && !node.is(Kind::Add)) return std::nullopt;
  const BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  // A timestamp less a timestamp is an interval there, no count of days; nor is its seconds times
  // an interval, the form the timestamp-differences step gives it.
  const auto count = [](const Expression& n) {
    const Expression& x = without_parens(n);
    const BinaryOp* d = x.get_if<Kind::Sub>();
    const BinaryOp* m = x.get_if<Kind::Mul>();
    if ((d && shows_timestamp(d->left) && shows_timestamp(d->right)) ||
        (m && (stands_for_interval(m->left) || stands_for_interval(m->right))))
      return false;
    return !n.is(Kind::Interval) && !string_text(n) && !shows_date_or_time(n);
  };
  const auto moved = [](const Expression& t, const Expression& n) {
    return shows_timestamp(t) || (shows_date(t) && fractional_count(n));
  };
  if (moved(b.left, b.right) && count(b.right)) return 0;
  if (!minus && moved(b.right, b.left) && count(b.left)) return 1;
  return std::nullopt;
}

}  // namespace

Expression oracle_whole_seconds(Expression x, const Pair& pair);

// n days as an interval, a literal count inside its text.
Expression days_as_interval(Expression n) {
  if (std::optional<std::string> days = day_count_text(n)) return interval_node(str_lit(*days), IntervalUnit::Day);
  if (!n.is(Kind::Literal) && !n.is(Kind::Column)) n = paren(std::move(n));
  return binary<Kind::Mul>(std::move(n), interval_node(str_lit("1"), IntervalUnit::Day));
}

// A timestamp plus or less n days, a fraction of a day kept: the number times a day's interval,
// which every target adds to a timestamp in its own way.
Outcome timestamp_plus_days(Expression& node, const Pair& pair) {
  if (!pair.from(kTimestampDaySumSources) || pair.to(kTimestampDaySumSources)) return Outcome::decline();
  const std::optional<int> side = timestamp_day_sum(node);
  if (!side) return Outcome::decline();
  BinaryOp& b = node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  Expression& n = *side == 0 ? b.right : b.left;
  // Oracle's sum of a timestamp and days is a DATE, whole seconds.
  if (Expression& moved = *side == 0 ? b.left : b.right; pair.from(kOracle) && shows_timestamp(moved))
    moved = oracle_whole_seconds(std::move(moved), pair);
  n = days_as_interval(std::move(n));
  return Outcome::keep();
}

// T-SQL's DATETIME plus or less a number is moved by that many days, a fraction of a day kept. Read
// before the target's forms of the DATETIME hide its type.
Expression datetime_plus_days(Expression node) {
  const std::optional<int> side = timestamp_day_sum(node);
  if (!side) return node;
  BinaryOp& b = node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  Expression& n = *side == 0 ? b.right : b.left;
  n = days_as_interval(std::move(n));
  return node;
}

namespace {

// Sources that read a date in arithmetic with a number as the number its digits write, YYYYMMDD
// (CURDATE() + 0 is 20240229, DATE '2024-02-29' + 1 is 20240230).
constexpr DialectSet kDateDigitSources = DialectSet::of(D::MySQL, D::TiDB);

// A number standing beside a date in a sum: no interval, text or date.
bool plain_number(const Expression& e) {
  const Expression* x = &e;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  while (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
  return number_text(*x) || (shows_whole_number(*x) && !shows_date(*x));
}

// What such a source reads a date, a timestamp and a time of day as, beside a number: the digits
// of its fields, each field times its place (DATE '2024-02-29' is 20240229, TIMESTAMP '2024-02-29
// 13:45:30' is 20240229134530, TIME '23:30:00' is 233000). A written fraction of a second would
// be digits after the point, which the whole second drops: such a literal is refused.
struct DigitPlace {
  DateTimeField field;
  long long place;
};
enum class DigitsOf { Date, Timestamp, Time };
const std::vector<DigitPlace>& digit_places(DigitsOf of) {
  static const std::vector<DigitPlace> kDate{
      {DateTimeField::Year{}, 10000}, {DateTimeField::Month{}, 100}, {DateTimeField::Day{}, 1}};
  static const std::vector<DigitPlace> kTimestamp{
      {DateTimeField::Year{}, 10000000000LL}, {DateTimeField::Month{}, 100000000}, {DateTimeField::Day{}, 1000000},
      {DateTimeField::Hour{}, 10000},         {DateTimeField::Minute{}, 100},      {DateTimeField::Second{}, 1}};
  static const std::vector<DigitPlace> kTime{
      {DateTimeField::Hour{}, 10000}, {DateTimeField::Minute{}, 100}, {DateTimeField::Second{}, 1}};
  return of == DigitsOf::Date ? kDate : of == DigitsOf::Timestamp ? kTimestamp : kTime;
}

std::optional<DigitsOf> digits_of(const Expression& e) {
  if (shows_timestamp(e)) return DigitsOf::Timestamp;
  if (shows_date(e)) return DigitsOf::Date;
  if (shows_time_of_day(e)) return DigitsOf::Time;
  return std::nullopt;
}

// The side of a sum or difference that is a shown date, timestamp or time beside a plain number.
Expression* date_beside_number(BinaryOp& b) {
  if (digits_of(b.left) && plain_number(b.right)) return &b.left;
  if (digits_of(b.right) && plain_number(b.left)) return &b.right;
  return nullptr;
}

bool adds_a_number_to_a_date(const Expression& node) {
  return date_beside_number(const_cast<BinaryOp&>(node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>())) !=
         nullptr;
}

// A date read once per field: a column, a literal, the current date, or a cast of one.
bool repeatable_date(const Expression& e) {
  const Expression* x = &e;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  while (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
  const Function* f = x->get_if<Kind::Function>();
  return repeatable_operand(*x) || x->is(Kind::CurrentDate) || x->is(Kind::CurrentTimestamp) || (f && f->args.empty());
}

// A literal whose text has a fraction of a second.
bool literal_fraction(const Expression& e) {
  const Expression* x = &without_parens(e);
  while (const Cast* c = x->get_if<Kind::Cast>()) x = &without_parens(c->this_);
  const CompactText* text = string_text(*x);
  const Literal* lit = text ? nullptr : x->get_if<Kind::Literal>();
  std::string_view v = text ? text->view() : std::string_view();
  if (lit) {
    if (const auto* t = lit->get_if<Literal::Timestamp>()) v = t->_0.view();
    else if (const auto* t = lit->get_if<Literal::Datetime>()) v = t->_0.view();
    else if (const auto* t = lit->get_if<Literal::Time>()) v = t->_0.view();
  }
  const std::size_t colon = v.rfind(':');
  return colon != std::string_view::npos && v.find('.', colon) != std::string_view::npos;
}

Outcome date_digits_in_arithmetic(Expression& node, const Pair& pair) {
  if (!pair.from(kDateDigitSources) || pair.to(kDateDigitSources)) return Outcome::decline();
  BinaryOp& b = node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  Expression* date = date_beside_number(b);
  if (!date) return Outcome::decline();
  const DigitsOf of = *digits_of(*date);
  if (!repeatable_date(*date)) return refused("arithmetic on a computed date read as its digits", pair);
  if (of != DigitsOf::Date && literal_fraction(*date))
    return refused("arithmetic on a time with a fraction of a second read as its digits", pair);
  std::optional<Expression> digits;
  for (const DigitPlace& p : digit_places(of)) {
    // The whole second as the source's SECOND gives it, which each target writes its own way.
    Expression term = p.field.is<DateTimeField::Second>() ? xform::unary_func<Kind::Second>(deep_copy(*date)) : field_of(*date, p.field);
    if (p.place != 1) term = binary<Kind::Mul>(std::move(term), int_lit(p.place));
    digits = digits ? binary<Kind::Add>(std::move(*digits), std::move(term)) : std::move(term);
  }
  *date = paren(std::move(*digits));
  return Outcome::keep();
}

bool time_of_day_unit(IntervalUnit u) {
  return u == IntervalUnit::Hour || u == IntervalUnit::Minute || u == IntervalUnit::Second || u == IntervalUnit::Millisecond ||
         u == IntervalUnit::Microsecond;
}

// The calls that build a time of day from its fields, under the sources' names.
constexpr std::string_view kTimeBuilders[] = {"MAKE_TIME", "MAKETIME", "TIME_FROM_PARTS", "TIMEFROMPARTS"};

// A time of day the text shows: a TIME literal, a cast to TIME, or a time built from its fields.
bool shows_time_of_day(const Expression& e) {
  const Expression& x = without_parens(e);
  if (const Literal* lit = x.get_if<Kind::Literal>()) return lit->is<Literal::Time>();
  if (const Function* f = x.get_if<Kind::Function>())
    return std::any_of(std::begin(kTimeBuilders), std::end(kTimeBuilders), [f](std::string_view n) { return iequals(f->name, n); });
  const Cast* c = x.get_if<Kind::Cast>();
  return c && !c->format && c->to.is<DT::Time>();
}

// A time of day and the interval it is moved by, either way round for +, the interval after the
// time for -; none where the node is not such a step.
struct TimeStep {
  Expression* time = nullptr;
  const Expression* step = nullptr;
  bool minus = false;
};

TimeStep time_step_of(Expression& node) {
  const bool minus = node.is(Kind::Sub);
  BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  const bool right = b.right.is(Kind::Interval);
  Expression& time = right ? b.left : b.right;
  const Expression& step = right ? b.right : b.left;
  if ((!right && minus) || !step.is(Kind::Interval) || !shows_time_of_day(time)) return {};
  return {&time, &step, minus};
}

// A time of day moved by hours, minutes or seconds wraps past midnight and stays a time of day, as
// every source with a TIME type has it: the step is taken on a day's timestamp and its time kept.
Outcome time_of_day_step(Expression& node, const Pair& pair) {
  if (!pair.to(kTimeStepsRunOn) || pair.from(kTimeStepsRunOn)) return Outcome::decline();
  const TimeStep ts = time_step_of(node);
  if (!ts.time) return Outcome::decline();
  const bool minus = ts.minus;
  Expression& time = *ts.time;
  const Expression& step = *ts.step;
  auto [amount, unit] = normalize_interval_unit(step);
  if (!time_of_day_unit(unit)) return Outcome::decline();
  DateAddFunc d;
  d.this_ = pair.to(kSQLite) ? take_without_parens(std::move(time))
                             : call("TIMESTAMP", args_of(str_lit("2000-01-01"), take_without_parens(std::move(time))));
  d.interval = std::move(amount);
  d.unit = unit;
  Expression moved = minus ? Expression::make<Kind::DateSub>(std::move(d)) : Expression::make<Kind::DateAdd>(std::move(d));
  if (pair.to(kSQLite)) return Outcome::done(call("SUBSTR", args_of(std::move(moved), int_lit(12))));
  return Outcome::done(cast_node(std::move(moved), DataType(DT::Time{})));
}

// MySQL's TIME holds more than a day, so its step runs past midnight ('23:30:00' and 45 minutes are
// '24:15:00'), where PostgreSQL's and DuckDB's TIME wraps: there the time is taken as the interval
// from midnight, which runs on alike. SQLite, whose times are texts of a day, has no such value.
constexpr DialectSet kTimesRunOnFor = kPostgreSQL | kDuckDB | kSQLite;

Outcome time_runs_on(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlPair) || !pair.to(kTimesRunOnFor)) return Outcome::decline();
  const TimeStep ts = time_step_of(node);
  if (!ts.time) return Outcome::decline();
  Expression& time = *ts.time;
  if (pair.to(kSQLite)) return refused("a step of a TIME, which runs past midnight", pair);
  Expression t = take_without_parens(std::move(time));
  time = pair.to(kDuckDB) ? call("TO_MICROSECONDS", args_of(call("EPOCH_US", args_of(std::move(t)))))
                          : cast_node(std::move(t), DataType(DT::Interval{}));
  return Outcome::keep();
}

// Sources whose time of day less another is the interval between them. MySQL's minus would take
// their digits (133000), SQLite's their hours and DuckDB has none: MySQL and DuckDB get the
// interval of the seconds between them (which MySQL reads only as a step), and SQLite, with no
// interval, a refusal.
constexpr DialectSet kTimeDifferenceSources = kPostgreSQL | DialectSet::of(D::CockroachDB, D::Materialize, D::RisingWave);
constexpr DialectSet kTimeDifferenceTargets = kMySQL | kSQLite | kDuckDB;

bool subtracts_times(const Expression& node) {
  const BinaryOp* b = node.is(Kind::Sub) ? &node.get<Kind::Sub>() : nullptr;
  return b && shows_time_of_day(b->left) && shows_time_of_day(b->right);
}

Outcome time_minus_time(Expression& node, const Pair& pair) {
  if (!pair.from(kTimeDifferenceSources) || !pair.to(kTimeDifferenceTargets) || !subtracts_times(node))
    return Outcome::decline();
  if (pair.to(kSQLite)) return refused("a difference of two times of day", pair);
  BinaryOp& b = node.get<Kind::Sub>();
  if (pair.to(kMySQL)) {
    Expression seconds = binary<Kind::Sub>(call("TIME_TO_SEC", args_of(std::move(b.left))), call("TIME_TO_SEC", args_of(std::move(b.right))));
    return Outcome::done(interval_node(paren(std::move(seconds)), IntervalUnit::Second));
  }
  Expression us = binary<Kind::Sub>(call("EPOCH_US", args_of(std::move(b.left))), call("EPOCH_US", args_of(std::move(b.right))));
  return Outcome::done(call("TO_MICROSECONDS", args_of(std::move(us))));
}

// Sources whose date or timestamp plus a time of day is the timestamp that time after it. MySQL's
// plus would sum their digits and SQLite's their years, and DuckDB adds a time to a date only:
// MySQL gets TIMESTAMP(x, time), which adds the time, SQLite the time as a modifier of the text,
// and DuckDB the time's microseconds as an interval. BigQuery and T-SQL write none, but BigQuery's
// DATETIME(date, time) and T-SQL's TIME cast to a DATETIME are read as that sum.
constexpr DialectSet kTimeOnADateSources = kTimeDifferenceSources | kDuckDB | kBigQuery | kTsqlFamily;
constexpr DialectSet kTimeOnADateTargets = kMySQL | kSQLite | kDuckDB;

bool adds_a_time_to_a_date(const Expression& node) {
  if (!node.is(Kind::Add)) return false;
  const BinaryOp& b = node.get<Kind::Add>();
  const auto dated = [](const Expression& x) { return shows_date(x) || shows_timestamp(x); };
  return (shows_time_of_day(b.right) && dated(b.left)) || (shows_time_of_day(b.left) && dated(b.right));
}

// A time of day's own text: a TIME literal's, or what a cast to TIME reads.
Expression time_text(Expression t) {
  Expression x = take_without_parens(std::move(t));
  if (const Literal* lit = x.get_if<Kind::Literal>())
    if (const auto* t = lit->get_if<Literal::Time>()) return str_lit(t->_0.view());
  if (Cast* c = x.get_if<Kind::Cast>(); c && c->to.is<DT::Time>()) return std::move(c->this_);
  return x;
}

Outcome time_of_day_on_a_date(Expression& node, const Pair& pair) {
  if (!pair.from(kTimeOnADateSources) || !pair.to(kTimeOnADateTargets) || pair.source == pair.target ||
      !adds_a_time_to_a_date(node))
    return Outcome::decline();
  BinaryOp& b = node.get<Kind::Add>();
  const bool time_right = shows_time_of_day(b.right);
  Expression day = std::move(time_right ? b.left : b.right);
  Expression time = std::move(time_right ? b.right : b.left);
  if (pair.to(kMySQL)) return Outcome::done(call("TIMESTAMP", args_of(std::move(day), take_without_parens(std::move(time)))));
  if (pair.to(kDuckDB))
    return Outcome::done(binary<Kind::Add>(std::move(day), call("TO_MICROSECONDS", args_of(call("EPOCH_US", args_of(std::move(time)))))));
  std::vector<Expression> args = args_of(str_lit("%Y-%m-%d %H:%M:%f"), sqlite_time_text(std::move(day)));
  time = take_without_parens(std::move(time));
  if (Function* f = time.get_if<Kind::Function>()) {
    // A time built from its hours, minutes and seconds is those steps of the day.
    if (f->args.size() != 3) return refused(upper(f->name) + " of more than three fields", pair);
    constexpr std::string_view kFieldWords[] = {" hours", " minutes", " seconds"};
    for (std::size_t i = 0; i < 3; ++i) {
      DPipe step;
      step.this_ = paren(std::move(f->args[i]));
      step.expression = str_lit(kFieldWords[i]);
      args.push_back(Expression::make<Kind::DPipe>(std::move(step)));
    }
  } else {
    DPipe plus;
    plus.this_ = str_lit("+");
    plus.expression = time_text(std::move(time));
    args.push_back(Expression::make<Kind::DPipe>(std::move(plus)));
  }
  Expression text = call("STRFTIME", std::move(args));
  return Outcome::done(call("RTRIM", args_of(call("RTRIM", args_of(std::move(text), str_lit("0"))), str_lit("."))));
}

constexpr std::array kDateOperators{&time_of_day_on_a_date, &date_digits_in_arithmetic, &date_minus_date_literal, &date_literal_plus_days,
                                    &timestamp_plus_days, &month_sum_for_oracle, &interval_sum_for_oracle,
                                    &time_of_day_step, &time_runs_on, &time_minus_time};

// The node tests the date operators' rules begin with, as data: a sum of numbers, or of a date and
// an interval, is what most scripts add.
const BinaryOp& operands(const Expression& node) {
  return node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>();
}
bool subtracts_a_shown_date(const Expression& node) {
  if (!node.is(Kind::Sub)) return false;
  const BinaryOp& b = node.get<Kind::Sub>();
  return (shows_date(b.right) && !b.left.is(Kind::Interval)) ||
         (shows_date(b.left) && !b.right.is(Kind::Interval) && !number_text(b.right) && !b.right.is(Kind::Neg) &&
          !shows_whole_number(b.right));
}
bool moves_a_date_by_days(const Expression& node) {
  const bool minus = node.is(Kind::Sub);
  const BinaryOp& b = operands(node);
  const bool date_left = shows_date(b.left);
  if (!date_left && (minus || !shows_date(b.right))) return false;
  const Expression& n = date_left ? b.right : b.left;
  if (n.is(Kind::Interval) || shows_date(n) || string_text(n)) return false;
  return day_count_text(n) || !number_text(n);
}
// month_step only reads the node it is handed.
std::optional<std::pair<Expression*, IntervalUnit>> month_step_of(const Expression& e) {
  return month_step(const_cast<Expression&>(e));
}
bool moves_a_date_by_months(const Expression& node) {
  const bool minus = node.is(Kind::Sub);
  const BinaryOp& b = operands(node);
  std::optional<std::pair<Expression*, IntervalUnit>> step = month_step_of(b.right);
  const bool right = step.has_value();
  if (!right && !minus) step = month_step_of(b.left);
  if (!step || (!right && (b.right.is(Kind::Interval) || month_step_of(b.right)))) return false;
  const Expression& date = right ? b.left : b.right;
  return !date.is(Kind::Interval) && !month_step_of(date) && !written_day_in_every_month(date);
}
bool moves_a_timestamp_by_days(const Expression& node) { return timestamp_day_sum(node).has_value(); }
bool adds_an_interval(const Expression& node) {
  const BinaryOp& b = operands(node);
  return b.right.is(Kind::Interval) || (!node.is(Kind::Sub) && b.left.is(Kind::Interval));
}
constexpr std::array kScreens{
    RuleScreen{&time_of_day_on_a_date, &adds_a_time_to_a_date},
    RuleScreen{&date_digits_in_arithmetic, &adds_a_number_to_a_date},
    RuleScreen{&date_minus_date_literal, &subtracts_a_shown_date},
    RuleScreen{&date_literal_plus_days, &moves_a_date_by_days},
    RuleScreen{&timestamp_plus_days, &moves_a_timestamp_by_days},
    RuleScreen{&month_sum_for_oracle, &moves_a_date_by_months},
    RuleScreen{&interval_sum_for_oracle, &adds_an_interval},
    RuleScreen{&time_of_day_step, &adds_an_interval},
    RuleScreen{&time_runs_on, &adds_an_interval},
    RuleScreen{&time_minus_time, &subtracts_times},
};

}  // namespace

const std::span<const Rule> kDateOperatorRules{kDateOperators.data(), kDateOperators.size()};
const std::span<const RuleScreen> kDateArmScreens{kScreens.data(), kScreens.size()};

bool reads_as_unit_text(const Expression& unit) {
  const Expression* e = &unit;
  while (const Function* f = e->get_if<Kind::Function>()) {
    if (f->args.size() > 1) return false;
    if (f->args.empty()) return true;
    e = &f->args[0];
  }
  if (const CompactText* text = string_text(*e)) return unit_string_reads_as_word(*text);
  return e->is(Kind::Identifier) || e->is(Kind::Column) || e->is(Kind::Var);
}

bool add_months_keeps_month_end(DialectType d) { return kMonthEndAddMonths.has(d); }

bool repeatable_operand(const Expression& e) {
  const Expression* x = &e;
  while (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
  while (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
  return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::Null);
}

std::optional<Expression> add_months_by_interval(Expression& x, Expression& n, const Pair& pair) {
  // DuckDB's own transform keeps a month's last day on the last day, as these sources do; the
  // others only clamp, as date + INTERVAL does.
  if (pair.to(kDuckDB)) {
    if (!pair.from(kMonthEndAddMonths)) return binary<Kind::Add>(std::move(x), interval_node(std::move(n), IntervalUnit::Month));
    // That transform keeps a time of day; a timestamp the text shows takes the form below.
    if (!shows_timestamp(x)) return std::nullopt;
  }
  // MySQL has no ADD_MONTHS (MariaDB's is recent); its DATE_ADD clamps as these sources do.
  if (pair.to(kMySQL) && pair.from(kMysqlPair)) return std::nullopt;
  if (pair.to(kMySQL) && !pair.from(kMonthEndAddMonths)) return date_add_node(std::move(x), std::move(n), IntervalUnit::Month);
  // Spark's and Databricks' ADD_MONTHS only clamps: a month-end source's last day is kept by hand.
  if (pair.to(kSparkPair) && !pair.from(kMonthEndAddMonths)) return std::nullopt;
  if (!pair.to(kPostgreSQL | kSQLite | kMySQL | kSparkPair | kDuckDB)) return std::nullopt;
  auto shifted = [&](Expression date, Expression amount) {
    if (pair.to(kSparkPair)) return call("ADD_MONTHS", args_of(std::move(date), std::move(amount)));
    if (pair.to(kPostgreSQL)) return plus_text_interval(std::move(date), std::move(amount), "MONTH");
    if (pair.to(kMySQL)) return date_add_node(std::move(date), std::move(amount), IntervalUnit::Month);
    // A negative count is grouped: INTERVAL -1 MONTH does not read as an interval everywhere.
    const CompactText* digits = number_text(amount);
    if (amount.is(Kind::Neg) || (digits && digits->starts_with("-"))) amount = paren(std::move(amount));
    return binary<Kind::Add>(std::move(date), interval_node(std::move(amount), IntervalUnit::Month));
  };
  if (!pair.from(kMonthEndAddMonths)) return shifted(std::move(x), std::move(n));
  // The date is repeated, so that nested calls cannot grow the statement exponentially.
  if (!repeatable_operand(x)) return std::nullopt;
  // Spark's ADD_MONTHS gives a date whatever it is given.
  if (shows_date(x) || (!shows_date_or_time(x) && pair.to(kSparkPair))) {
    Expression at_end = binary<Kind::Eq>(deep_copy(x), last_day_of(deep_copy(x)));
    Expression to_end = last_day_of(shifted(deep_copy(x), deep_copy(n)));
    return case_node(std::nullopt, when_of(std::move(at_end), std::move(to_end)), shifted(std::move(x), std::move(n)));
  }
  // A timestamp on its month's last day lands on the last day with its time of day: the days the
  // shifted day is short of its month's end are added. A value of a type the text does not show
  // takes this form too, which holds for a date as well.
  const auto day_of = [](Expression v) {
    UnaryFunc f;
    f.this_ = std::move(v);
    return Expression::make<Kind::Day>(std::move(f));
  };
  Expression at_end = binary<Kind::Eq>(day_of(deep_copy(x)), day_of(last_day_of(deep_copy(x))));
  Expression short_of_end = binary<Kind::Sub>(day_of(last_day_of(shifted(deep_copy(x), deep_copy(n)))),
                                              day_of(shifted(deep_copy(x), deep_copy(n))));
  Expression to_end = binary<Kind::Add>(shifted(deep_copy(x), deep_copy(n)),
                                        binary<Kind::Mul>(paren(std::move(short_of_end)), interval_node(str_lit("1"), IntervalUnit::Day)));
  return case_node(std::nullopt, when_of(std::move(at_end), std::move(to_end)), shifted(std::move(x), std::move(n)));
}

// Hive and Spark round MONTHS_BETWEEN to 8 places unless the call's third argument says not to.
constexpr DialectSet kMonthsBetweenRoundingSources = kHiveFamily;

bool months_between_rounds(const Pair& pair) { return pair.from(kMonthsBetweenRoundingSources); }

// Sources whose MONTHS_BETWEEN of two dates the fields give: Snowflake ignores the time of day,
// the rounding sources count it (refused below where an operand shows one). Oracle's DATE holds a
// time of day the fraction counts, whatever the text shows. DuckDB's form is written for every
// source, as it always has been.
constexpr DialectSet kMonthsBetweenDaySources = kSnowflake | kMonthsBetweenRoundingSources;

bool months_between_by_fields_target(const Pair& pair) {
  return pair.to(kDuckDB) || (pair.to(kFieldDifferenceTargets) && pair.from(kMonthsBetweenDaySources));
}

namespace {

// An operand that plainly carries a time of day: a timestamp literal, a cast to a timestamp, the
// current time.
bool shows_timestamp(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const Literal* lit = x->get_if<Kind::Literal>())
    return lit->is<Literal::Timestamp>() || lit->is<Literal::Datetime>();
  if (const Cast* c = x->is(Kind::Cast) || x->is(Kind::TryCast) || x->is(Kind::SafeCast) ? x->get_as<Cast>() : nullptr) {
    const auto* custom = c->to.get_if<DT::Custom>();
    if (!custom) return c->to.is<DT::Timestamp>();
    // A zoneless timestamp under its dialect's name, with or without its digits of a second.
    std::string_view name = custom->name;
    if (const std::size_t open = name.find('('); open != std::string_view::npos) name = name.substr(0, open);
    for (std::string_view t : {"DATETIME", "DATETIME2", "TIMESTAMP_NTZ", "TIMESTAMPNTZ"})
      if (iequals(name, t)) return true;
    return false;
  }
  // A format call's reading of a text, whose form says what it gives.
  if (const TargetForm* t = x->get_if<Kind::TargetForm>()) {
    const auto* ts = t->returns ? t->returns->get_if<DT::Timestamp>() : nullptr;
    return ts && !ts->timezone;
  }
  return x->is(Kind::CurrentTimestamp);
}

}  // namespace

bool shows_date_or_time(const Expression& e) { return shows_date(e) || shows_timestamp(e); }

namespace {
bool shows_date_or_time_at(const Expression& e, int depth) { return shows_date_at(e, depth) || shows_timestamp(e); }
}  // namespace

// A date the text shows holds no time of day: Oracle's and Redshift's MONTHS_BETWEEN of two of
// them counts their fields alone.
bool shown_plain_date(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const Cast* c = x->get_if<Kind::Cast>(); c && c->this_.is(Kind::Null)) return true;
  if (const Literal* lit = x->get_if<Kind::Literal>()) return lit->is<Literal::Date>();
  return x->is(Kind::Null);
}

Outcome months_between_by_fields(Expression& a, Expression& b, bool round_off, const Pair& pair) {
  const bool of_dates = pair.from(DialectSet::of(D::Oracle, D::Redshift)) && pair.to(kFieldDifferenceTargets) &&
                        shown_plain_date(a) && shown_plain_date(b);
  if (!months_between_by_fields_target(pair) && !of_dates) return Outcome::decline();
  // The rounding sources count the seconds between the times of day too; the fields here are days.
  if (pair.from(kMonthsBetweenRoundingSources) && (shows_timestamp(a) || shows_timestamp(b)))
    return refused("MONTHS_BETWEEN of a time of day", pair);
  // Only operands that are cheap to repeat: a date computed from another date would be written
  // four times over at every level (DuckDB's form reads each operand three times, as it always has).
  auto simple = [](const Expression& e) {
    const Expression* x = &e;
    x = &without_parens(*x);
    if (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
    return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::Null) || x->is(Kind::CurrentDate) ||
           x->is(Kind::CurrentTimestamp);
  };
  if (!pair.to(kDuckDB) && (!simple(a) || !simple(b))) return refused("MONTHS_BETWEEN of a computed date", pair);
  // SQLite's date functions read the text itself; a cast would make it a number.
  Expression end = pair.to(kSQLite) ? sqlite_time_text(std::move(a)) : literal_to_date_cast(std::move(a));
  Expression start = pair.to(kSQLite) ? sqlite_time_text(std::move(b)) : literal_to_date_cast(std::move(b));
  auto day = [&](const Expression& x) {
    if (pair.to(kDuckDB)) return call("DAY", args_of(deep_copy(x)));
    return field_of(x, DateTimeField::Day{});
  };
  auto month_end = [&](const Expression& x) { return binary<Kind::Eq>(day(x), day(call("LAST_DAY", args_of(deep_copy(x))))); };
  Expression both_ends = binary<Kind::And>(month_end(end), month_end(start));
  // A real division: MySQL's exact one keeps only four more digits.
  Expression fraction = binary<Kind::Div>(paren(binary<Kind::Sub>(day(end), day(start))),
                                          num_lit(pair.to(kDuckDB) ? "31.0" : "31e0"));
  std::optional<Expression> months;
  if (pair.to(kDuckDB)) months = call("DATE_DIFF", args_of(str_lit("MONTH"), deep_copy(start), deep_copy(end)));
  else {
    Expression s = deep_copy(start), e = deep_copy(end);
    months = boundary_difference("MONTH", s, e, pair);
  }
  if (!months) return Outcome::decline();
  Expression r = binary<Kind::Add>(std::move(*months),
                                   case_node(std::nullopt, when_of(std::move(both_ends), int_lit(0)), std::move(fraction)));
  if (round_off) r = call("ROUND", args_of(std::move(r), int_lit(8)));
  return Outcome::done(std::move(r));
}

std::optional<Expression> julian_difference(Expression x, Expression y, const std::string& unit) {
  // Months and years have no fixed length in days, nor weeks a fixed start: only the clock units scale.
  const std::string u = expand_unit(unit);
  if (u != "DAY" && u != "HOUR" && u != "MINUTE" && u != "SECOND") return std::nullopt;
  Expression p = paren(binary<Kind::Sub>(call("JULIANDAY", args_of(sqlite_time_text(std::move(x)))),
                                         call("JULIANDAY", args_of(sqlite_time_text(std::move(y))))));
  if (u == "HOUR") p = binary<Kind::Mul>(std::move(p), num_lit("24.0"));
  else if (u == "MINUTE") p = binary<Kind::Mul>(std::move(p), num_lit("1440.0"));
  else if (u == "SECOND") p = binary<Kind::Mul>(std::move(p), num_lit("86400.0"));
  DT::Int integer;
  integer.integer_spelling = true;
  return cast_node(std::move(p), DataType(std::move(integer)));
}

// Oracle gives a DATE, whole seconds, where it moves a timestamp by days or months or takes it to its
// month's last day. A written timestamp loses its fraction in its text; any other operand is cut in
// the target, which reads it once.
Expression oracle_whole_seconds(Expression x, const Pair& pair) {
  Expression* at = &x;
  at = &without_parens(*at);
  const auto whole = [](std::string_view t) { return std::string(t.substr(0, t.find('.'))); };
  if (Literal* lit = at->get_if<Kind::Literal>()) {
    if (const auto* t = lit->get_if<Literal::Timestamp>())
      return Expression::make<Kind::Literal>(Literal(Literal::Timestamp{whole(t->_0.view())}));
    if (const auto* t = lit->get_if<Literal::Datetime>())
      return Expression::make<Kind::Literal>(Literal(Literal::Datetime{whole(t->_0.view())}));
  }
  if (Cast* c = at->get_if<Kind::Cast>(); c && string_text(c->this_)) {
    c->this_ = str_lit(whole(string_text(c->this_)->view()));
    return x;
  }
  // A NULL has no fraction to cut, and the cut would hide it from the forms that repeat it.
  if (const Cast* c = at->get_if<Kind::Cast>(); at->is(Kind::Null) || (c && c->this_.is(Kind::Null))) return x;
  if (pair.to(kMysqlFamily))
    return cast_node(call("DATE_FORMAT", args_of(std::move(x), str_lit("%Y-%m-%d %H:%i:%s"))), DataType(DT::Custom{"DATETIME"}));
  if (pair.to(kSQLite)) return call("STRFTIME", args_of(str_lit("%Y-%m-%d %H:%M:%S"), sqlite_time_text(std::move(x))));
  return call("DATE_TRUNC", args_of(str_lit("SECOND"), std::move(x)));
}

// Oracle's ADD_MONTHS of a timestamp gives a DATE: the months move the timestamp's whole seconds.
Outcome oracle_add_months_of_whole_seconds(Expression& node, const Pair& pair) {
  if (!pair.from(kOracle) || pair.to(kOracle)) return Outcome::decline();
  BinaryFunc& f = node.get<Kind::AddMonths>();
  if (!shows_timestamp(f.this_)) return Outcome::decline();
  f.this_ = oracle_whole_seconds(std::move(f.this_), pair);
  Outcome o = add_months_kind(node, pair);
  return o.declined() ? Outcome::keep() : std::move(o);
}

// Spark's and Hive's ADD_MONTHS reads its operand as a date and gives a date: a timestamp's time
// of day goes before the months are added, as the target's own call would keep it.
Outcome add_months_of_the_date(Expression& node, const Pair& pair) {
  if (!pair.from(kHiveFamily) || pair.to(kHiveFamily)) return Outcome::decline();
  BinaryFunc& f = node.get<Kind::AddMonths>();
  if (shows_date(f.this_) || f.this_.is(Kind::Null)) return Outcome::decline();
  f.this_ = cast_node(std::move(f.this_), date_type());
  Outcome o = add_months_kind(node, pair);
  return o.declined() ? Outcome::keep() : std::move(o);
}

// ---- the last day of a week, quarter or year

namespace {

enum class PeriodUnit { Month, Quarter, Year, Week };

struct PeriodWord {
  std::string_view word;
  PeriodUnit unit;
};

// The words LAST_DAY's unit is written with.
constexpr PeriodWord kPeriodWords[] = {
    {"MONTH", PeriodUnit::Month},     {"MM", PeriodUnit::Month},      {"MON", PeriodUnit::Month},
    {"MONS", PeriodUnit::Month},      {"MONTHS", PeriodUnit::Month},  {"QUARTER", PeriodUnit::Quarter},
    {"Q", PeriodUnit::Quarter},       {"QTR", PeriodUnit::Quarter},   {"QTRS", PeriodUnit::Quarter},
    {"QUARTERS", PeriodUnit::Quarter}, {"YEAR", PeriodUnit::Year},    {"YY", PeriodUnit::Year},
    {"YYYY", PeriodUnit::Year},       {"YR", PeriodUnit::Year},       {"YRS", PeriodUnit::Year},
    {"YEARS", PeriodUnit::Year},      {"WEEK", PeriodUnit::Week},     {"W", PeriodUnit::Week},
    {"WK", PeriodUnit::Week},         {"WOY", PeriodUnit::Week},      {"WEEKOFYEAR", PeriodUnit::Week},
    {"ISOWEEK", PeriodUnit::Week},
};

// Day names as a week's first day; 0 is Monday.
constexpr std::string_view kWeekdayNames[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

struct Period {
  PeriodUnit unit;
  int first_day = 0;  // of a week, 0 Monday .. 6 Sunday
};

// The period a source's LAST_DAY closes: Snowflake's weeks begin on Monday (its default week
// start), BigQuery's WEEK on Sunday, WEEK(day) on that day, ISOWEEK on Monday.
std::optional<Period> last_day_period(const DateTimeField& f, const Pair& pair) {
  std::string word;
  if (f.is<DateTimeField::Year>()) word = "YEAR";
  else if (f.is<DateTimeField::Quarter>()) word = "QUARTER";
  else if (f.is<DateTimeField::Month>()) word = "MONTH";
  else if (f.is<DateTimeField::Week>()) word = "WEEK";
  else if (const auto* c = f.get_if<DateTimeField::Custom>()) word = upper(c->_0);
  else if (const auto* w = f.get_if<DateTimeField::WeekWithModifier>()) {
    if (!pair.from(kBigQuery)) return std::nullopt;
    for (int d = 0; d < 7; ++d)
      if (iequals(w->_0, kWeekdayNames[d])) return Period{PeriodUnit::Week, d};
    return std::nullopt;
  }
  for (const PeriodWord& p : kPeriodWords) {
    if (p.word != word) continue;
    if (p.unit != PeriodUnit::Week) return Period{p.unit};
    const bool sunday = pair.from(kBigQuery) && word == "WEEK";
    return Period{PeriodUnit::Week, sunday ? 6 : 0};
  }
  return std::nullopt;
}

Expression days_interval(int n) { return interval_node(str_lit(std::to_string(n)), IntervalUnit::Day); }

// PostgreSQL and DuckDB: the period's start by DATE_TRUNC, one period on, one day back; a week
// from another first day than Monday is truncated that many days back and moved forward again.
Expression truncated_period_end(Period p, Expression d) {
  if (p.unit == PeriodUnit::Week) {
    if (p.first_day) d = binary<Kind::Sub>(std::move(d), days_interval(p.first_day));
    Expression start = call("DATE_TRUNC", args_of(str_lit("WEEK"), std::move(d)));
    return cast_node(binary<Kind::Add>(std::move(start), days_interval(p.first_day + 6)), date_type());
  }
  const bool year = p.unit == PeriodUnit::Year;
  Expression start = call("DATE_TRUNC", args_of(str_lit(year ? "YEAR" : "QUARTER"), std::move(d)));
  Expression step = interval_node(str_lit(year ? "1" : "3"), year ? IntervalUnit::Year : IntervalUnit::Month);
  Expression next = binary<Kind::Add>(std::move(start), std::move(step));
  return cast_node(binary<Kind::Sub>(std::move(next), days_interval(1)), date_type());
}

// MySQL: the last month's LAST_DAY for a quarter or a year; a week's last day as the days to it
// from WEEKDAY (0 Monday).
Expression mysql_period_end(Period p, Expression d) {
  if (p.unit == PeriodUnit::Week) {
    const int last = (p.first_day + 6) % 7;
    Expression weekday = call("WEEKDAY", args_of(deep_copy(d)));
    Expression days = paren(binary<Kind::Mod>(paren(binary<Kind::Sub>(int_lit(last + 7), std::move(weekday))), int_lit(7)));
    return binary<Kind::Add>(call("DATE", args_of(std::move(d))), interval_node(std::move(days), IntervalUnit::Day));
  }
  Expression year_start = call("MAKEDATE", args_of(call("YEAR", args_of(deep_copy(d))), int_lit(1)));
  Expression months = p.unit == PeriodUnit::Year
                          ? int_lit(11)
                          : paren(binary<Kind::Sub>(binary<Kind::Mul>(call("QUARTER", args_of(std::move(d))), int_lit(3)), int_lit(1)));
  return call("LAST_DAY", args_of(binary<Kind::Add>(std::move(year_start), interval_node(std::move(months), IntervalUnit::Month))));
}

// SQLite: its date modifiers; 'weekday N' (0 Sunday) moves on to the next such day, or stays.
Expression sqlite_period_end(Period p, Expression d) {
  d = sqlite_time_text(std::move(d));
  if (p.unit == PeriodUnit::Week) {
    const int last_from_sunday = (p.first_day + 6 + 1) % 7;
    return call("DATE", args_of(std::move(d), str_lit("weekday " + std::to_string(last_from_sunday))));
  }
  if (p.unit == PeriodUnit::Year)
    return call("DATE", args_of(std::move(d), str_lit("start of year"), str_lit("+1 years"), str_lit("-1 days")));
  Expression month = field_of(d, DateTimeField::Month{});
  Expression rest = paren(binary<Kind::Mod>(paren(binary<Kind::Sub>(int_lit(3), binary<Kind::Mod>(std::move(month), int_lit(3)))), int_lit(3)));
  const auto joined = [](Expression a, Expression b) {
    DPipe j;
    j.this_ = std::move(a);
    j.expression = std::move(b);
    return Expression::make<Kind::DPipe>(std::move(j));
  };
  Expression step = joined(joined(str_lit("+"), paren(binary<Kind::Add>(std::move(rest), int_lit(1)))), str_lit(" months"));
  return call("DATE", args_of(std::move(d), str_lit("start of month"), std::move(step), str_lit("-1 days")));
}

}  // namespace

// LAST_DAY of a week, quarter or year: the engines have no such unit (DuckDB's LAST_DAY takes
// none), so each is the period's start moved on; other targets refuse it by name.
Outcome last_day_of_period(Expression& node, const Pair& pair) {
  LastDayFunc& l = node.get<Kind::LastDay>();
  if (!l.unit || !pair.from(kBigQuery | kSnowflake) || pair.target == pair.source) return Outcome::decline();
  std::optional<Period> p = last_day_period(*l.unit, pair);
  if (p && p->unit == PeriodUnit::Month) return Outcome::decline();
  if (!p || !pair.to(kPostgreSQL | kDuckDB | kMySQL | kSQLite)) return refused("LAST_DAY of a week, quarter or year", pair);
  Expression d = std::move(l.this_);
  if (pair.to(kMySQL)) return Outcome::done(mysql_period_end(*p, std::move(d)));
  if (pair.to(kSQLite)) return Outcome::done(sqlite_period_end(*p, std::move(d)));
  return Outcome::done(truncated_period_end(*p, std::move(d)));
}

// ---- the parts of a difference of two times

namespace {

// DuckDB's and Trino's second part of such an interval is whole, PostgreSQL's and Spark's keep the
// fraction.
constexpr DialectSet kWholeSecondPartSources = kDuckDB | kTrinoFamily;

struct IntervalPart {
  std::int64_t within_us;  // the part counts what is left within this span (0: the whole)
  std::int64_t unit_us;
};

// A millisecond (false) or microsecond (true) part, under its own field or a part word.
std::optional<bool> subsecond_field(const DateTimeField& f) {
  if (f.is<DateTimeField::Millisecond>()) return false;
  if (f.is<DateTimeField::Microsecond>()) return true;
  if (const auto* c = f.get_if<DateTimeField::Custom>()) return subsecond_word(c->_0);
  return std::nullopt;
}

std::optional<IntervalPart> interval_part(const DateTimeField& f) {
  if (f.is<DateTimeField::Day>()) return IntervalPart{0, 86400000000};
  if (f.is<DateTimeField::Hour>()) return IntervalPart{86400000000, 3600000000};
  if (f.is<DateTimeField::Minute>()) return IntervalPart{3600000000, 60000000};
  if (f.is<DateTimeField::Second>()) return IntervalPart{60000000, 1000000};
  // The seconds field, as the part under a second is counted of an interval.
  if (const std::optional<bool> micro = subsecond_field(f)) return IntervalPart{60000000, *micro ? 1 : 1000};
  return std::nullopt;
}

// The values a choice may give: a CASE's branches, the arguments of COALESCE, IFNULL or NVL; none
// for anything else.
std::vector<const Expression*> choice_branches(const Expression& x) {
  std::vector<const Expression*> branches;
  if (const Case* c = x.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens) branches.push_back(&then);
    if (c->else_) branches.push_back(&*c->else_);
  } else if (x.is(Kind::Coalesce)) {
    for (const Expression& arg : x.get_as<VarArgFunc>()->expressions) branches.push_back(&arg);
  } else if (x.is(Kind::IfNull) || x.is(Kind::Nvl)) {
    branches = {&x.get_as<BinaryFunc>()->this_, &x.get_as<BinaryFunc>()->expression};
  }
  return branches;
}

// A column, or the first not NULL or a CASE of columns and shown moments: a value of the columns'
// own type.
bool column_valued(const Expression& e, int depth = 0) {
  const Expression& x = without_parens(e);
  if (x.is(Kind::Column)) return true;
  const std::vector<const Expression*> branches = choice_branches(x);
  if (branches.empty() || depth > 32) return false;
  bool any_column = false;
  for (const Expression* b : branches) {
    if (b->is(Kind::Null) || shows_timestamp(*b) || shows_date(*b)) continue;
    if (!column_valued(*b, depth + 1)) return false;
    any_column = true;
  }
  return any_column;
}

// The difference's own operands, when the EXTRACT reads a time less a time: a side shows a
// timestamp, or both are columns or values of columns (the sources read these parts of no number,
// and the targets hold no intervals for a column to be, so only times are left), as the seconds
// between them are read.
BinaryOp* time_difference(Expression& x) {
  Expression* v = &x;
  v = &without_parens(*v);
  BinaryOp* d = v->get_if<Kind::Sub>();
  if (!d || d->right.is(Kind::Interval)) return nullptr;
  if (!(shows_timestamp(d->left) || shows_timestamp(d->right) || (column_valued(d->left) && column_valued(d->right)))) return nullptr;
  return d;
}

}  // namespace

// EXTRACT(DAY | HOUR | MINUTE | SECOND FROM a - b) reads the interval between two times; MySQL
// and SQLite have no interval values, so the part comes from the count of microseconds (SQLite:
// milliseconds, the finest its JULIANDAY keeps) between them, cut toward zero as the interval's
// fields are.
// Sources whose EXTRACT of a day or a time part reads a time less a time as such an interval:
// Oracle's timestamps too (its date less a date is a count of days, which has no such parts).
// Trino's and Spark's timestamp less a timestamp is one too. Only the first read a millisecond or
// microsecond part of it.
constexpr DialectSet kIntervalPartSources = kIntervalDifferenceSources | kTimestampIntervalDifferenceSources;
constexpr DialectSet kSubsecondIntervalPartSources = kIntervalDifferenceSources;
// SQLite's count between two moments rounds to milliseconds, which the parts under a second would show.
constexpr DialectSet kMillisecondCountTargets = kSQLite;

std::optional<Result<Expression>> interval_part_form(const DateTimeField& field, Expression& x, const Pair& pair) {
  if (!pair.from(kIntervalPartSources) || !pair.to(kMysqlPair | kSQLite)) return std::nullopt;
  const std::optional<bool> subsecond = subsecond_field(field);
  if (subsecond && !pair.from(kSubsecondIntervalPartSources)) return std::nullopt;
  std::optional<IntervalPart> part = interval_part(field);
  BinaryOp* d = time_difference(x);
  if (!part || !d) return std::nullopt;
  // The target's own part of a moment would read the difference as one.
  if (subsecond && pair.to(kMillisecondCountTargets))
    return unexpected(Error::unsupported("an interval between two times", dialect_name(pair.target)));
  const bool sqlite = pair.to(kSQLite);
  const std::int64_t per = sqlite ? 1000 : 1;
  Expression count;
  if (sqlite) {
    Expression days = binary<Kind::Sub>(call("JULIANDAY", args_of(sqlite_time_text(std::move(d->left)))),
                                        call("JULIANDAY", args_of(sqlite_time_text(std::move(d->right)))));
    count = cast_node(call("ROUND", args_of(binary<Kind::Mul>(paren(std::move(days)), int_lit(86400000)))), DataType(DT::BigInt{}));
  } else {
    count = dateadd_call("TIMESTAMPDIFF", "MICROSECOND", std::move(d->right), std::move(d->left));
  }
  if (part->within_us) count = paren(binary<Kind::Mod>(std::move(count), int_lit(part->within_us / per)));
  if ((field.is<DateTimeField::Second>() || subsecond == false) && !pair.from(kWholeSecondPartSources))
    return paren(binary<Kind::Div>(std::move(count), num_lit(std::to_string(part->unit_us / per) + ".0")));
  BinaryFunc whole;
  whole.this_ = std::move(count);
  whole.expression = int_lit(part->unit_us / per);
  return paren(Expression::make<Kind::IntDiv>(std::move(whole)));
}

namespace {

// A time less a time whose value is the interval between them: a shown timestamp less a shown
// timestamp or date, or the other way round. With `either`, one shown side is enough, as where the
// difference is compared with an interval (a timestamp less an interval is no interval).
// With `timestamps_only`, both sides must show a timestamp.
bool timestamp_difference(const Expression& e, bool either, bool timestamps_only) {
  const BinaryOp* d = without_parens(e).get_if<Kind::Sub>();
  if (!d || stands_for_interval(d->right) || stands_for_interval(d->left)) return false;
  if (timestamps_only) return shows_timestamp(d->left) && shows_timestamp(d->right);
  const auto shown = [](const Expression& x) { return shows_timestamp(x) || shows_date(x); };
  if (!shows_timestamp(d->left) && !shows_timestamp(d->right)) return false;
  return either ? !shows_number(d->left) && !shows_number(d->right) : shown(d->left) && shown(d->right);
}

// The parts of such an interval the targets' EXTRACT rules compute from the time between its ends.
bool reads_difference_part(const DateTimeField& f, bool subseconds) {
  return f.is<DateTimeField::Epoch>() || f.is<DateTimeField::Day>() || f.is<DateTimeField::Hour>() ||
         f.is<DateTimeField::Minute>() || f.is<DateTimeField::Second>() || (subseconds && subsecond_field(f).has_value());
}

bool reads_a_difference(const Expression& node, bool subseconds = false) {
  if (const ExtractFunc* x = node.get_if<Kind::Extract>()) return reads_difference_part(x->field, subseconds);
  const Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || !normalise::iequals(f->name, "DATE_PART") || !string_text(f->args[0])) return false;
  const std::string part = literal_string_value_upper(f->args[0]);
  return part == "EPOCH" || part == "DAY" || part == "HOUR" || part == "MINUTE" || part == "SECOND" ||
         (subseconds && subsecond_word(part).has_value());
}

// An interval literal whose length compares as its seconds since 1970 count it: days and times of
// day (a year's epoch is 365.25 days, its length in a comparison 360).
bool interval_of_days_and_times(const Expression& e) {
  const Interval* iv = without_parens(e).get_if<Kind::Interval>();
  if (!iv || !iv->this_) return false;
  std::string text;
  if (const CompactText* t = string_text(*iv->this_)) text = std::string(t->view());
  else if (const CompactText* n = number_text(*iv->this_)) text = std::string(n->view());
  else return false;
  if (iv->unit) {
    const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
    if (!simple) return false;
    text += " " + std::string(variant_keyword(simple->unit));
  }
  const std::optional<IntervalValue> v = read_interval_text(text);
  return v && v->months == 0;
}

Expression epoch_of(Expression x) {
  ExtractFunc e;
  e.field = DateTimeField(DateTimeField::Epoch{});
  e.this_ = take_without_parens(std::move(x));
  return Expression::make<Kind::Extract>(std::move(e));
}

constexpr std::array kComparisons{Kind::Eq, Kind::Neq, Kind::Lt, Kind::Lte, Kind::Gt, Kind::Gte};

}  // namespace

bool reads_a_time_difference(const Expression& node) { return reads_a_difference(node); }

bool timestamp_differences_read(DialectType source, DialectType target) {
  return (kIntervalDifferenceSources | kTimestampIntervalDifferenceSources).has(source) && (kMysqlPair | kSQLite).has(target);
}

// A comparison of such a difference with an interval of days and times compares their seconds,
// which the EXTRACT rules compute; a difference no part is read of, nor compared so, is an interval
// value the target has not got.
// A date or time moved by such a difference is moved by its seconds, with their fraction, which the
// EXTRACT rules compute and the interval rules write as the target's step.
Expression stepped_by_seconds(Expression node, bool only) {
  const bool minus = node.is(Kind::Sub);
  BinaryOp& b = minus ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  const bool right = timestamp_difference(b.right, true, only) && !timestamp_difference(b.left, true, only);
  const bool left = !minus && timestamp_difference(b.left, true, only) && !timestamp_difference(b.right, true, only);
  if (!right && !left) return node;
  Expression& step = right ? b.right : b.left;
  Expression& start = right ? b.left : b.right;
  if (!shows_date_or_time(start)) return node;
  // A date so moved is the timestamp it reaches.
  if (!shows_timestamp(start)) {
    Expression day = take_without_parens(std::move(start));
    if (const Literal* lit = day.get_if<Kind::Literal>(); lit && lit->is<Literal::Date>())
      day = str_lit(lit->get_if<Literal::Date>()->_0.view());
    start = cast_node(std::move(day), DataType(DT::Timestamp{}));
  }
  step = binary<Kind::Mul>(epoch_of(std::move(step)), interval_node(str_lit("1 second"), std::nullopt));
  return node;
}

Result<Expression> walk_timestamp_differences(Expression statement, DialectType source, DialectType target) {
  const bool only = !kIntervalDifferenceSources.has(source);
  Result<Expression> stepped = rewrite_walk(std::move(statement), acting_on({Kind::Add, Kind::Sub}, [only](Expression node) {
                                              return stepped_by_seconds(std::move(node), only);
                                            }));
  if (!stepped) return stepped;
  Result<Expression> compared = rewrite_walk(std::move(*stepped), acting_on(kComparisons, [only](Expression node) {
                                               BinaryOp& b = *node.get_as<BinaryOp>();
                                               const bool left = timestamp_difference(b.left, true, only) && interval_of_days_and_times(b.right);
                                               const bool right = timestamp_difference(b.right, true, only) && interval_of_days_and_times(b.left);
                                               if (!left && !right) return node;
                                               b.left = epoch_of(std::move(b.left));
                                               b.right = epoch_of(std::move(b.right));
                                               return node;
                                             }));
  if (!compared) return compared;
  const bool subseconds = !kMillisecondCountTargets.has(target);
  const bool apart = xform::any_node_where(*compared, [only, subseconds](const Expression& e) {
    if (e.is(Kind::Paren) || reads_a_difference(e, subseconds)) return false;
    bool found = false;
    for_each_child(e, [&found, only](const Expression& child) { found = found || timestamp_difference(child, false, only); });
    return found;
  });
  if (apart) return unexpected(Error::unsupported("an interval between two times", dialect_name(target)));
  return compared;
}

// The seconds of a time of day are counted from its midnight. MySQL's UNIX_TIMESTAMP would read
// it on today's date, SQLite's JULIANDAY on 2000-01-01: MySQL has TIME_TO_SEC, with its fraction,
// and SQLite counts from that day's midnight the clock of the text (a timestamp's, for a cast of one).
Outcome epoch_of_a_time_of_day(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (!x.field.is<DateTimeField::Epoch>() || !pair.to(kMysqlPair | kSQLite) || !shows_time_of_day(x.this_))
    return Outcome::decline();
  if (!pair.to(kSQLite)) return Outcome::done(call("TIME_TO_SEC", args_of(std::move(x.this_))));
  Expression clock = call("STRFTIME", args_of(str_lit("%H:%M:%f"), time_text(std::move(x.this_))));
  Expression days = binary<Kind::Sub>(call("JULIANDAY", args_of(std::move(clock))), call("JULIANDAY", args_of(str_lit("00:00:00"))));
  return Outcome::done(call("ROUND", args_of(binary<Kind::Mul>(paren(std::move(days)), num_lit("86400.0")), int_lit(3))));
}

Outcome interval_part_of_difference(Expression& node, const Pair& pair) {
  ExtractFunc& x = node.get<Kind::Extract>();
  if (std::optional<Result<Expression>> form = interval_part_form(x.field, x.this_, pair)) return Outcome::done(std::move(*form));
  return Outcome::decline();
}

// DuckDB's EPOCH_MS of a time (not of a number, which it reads as milliseconds since 1970) counts
// the milliseconds since 1970 of that time, read as UTC, cut toward zero.
Outcome epoch_ms_of_a_time(Expression& node, const Pair& pair) {
  UnaryFunc& e = *node.get_as<UnaryFunc>();
  if (!pair.from(kDuckDB) || pair.to(kDuckDB) || !shows_date_or_time(e.this_)) return Outcome::decline();
  Expression x = std::move(e.this_);
  if (pair.to(kPostgreSQL)) {
    Expression ms = binary<Kind::Mul>(field_of(x, DateTimeField::Epoch{}), int_lit(1000));
    return Outcome::done(cast_node(call("TRUNC", args_of(std::move(ms))), DataType(DT::BigInt{})));
  }
  if (pair.to(kMySQL)) {
    BinaryFunc whole;
    whole.this_ = dateadd_call("TIMESTAMPDIFF", "MICROSECOND", str_lit("1970-01-01 00:00:00"), std::move(x));
    whole.expression = int_lit(1000);
    return Outcome::done(Expression::make<Kind::IntDiv>(std::move(whole)));
  }
  if (pair.to(kSQLite)) {
    Expression days = binary<Kind::Sub>(call("JULIANDAY", args_of(sqlite_time_text(std::move(x)))), num_lit("2440587.5"));
    return Outcome::done(cast_node(call("ROUND", args_of(binary<Kind::Mul>(paren(std::move(days)), int_lit(86400000)))),
                                   DataType(DT::BigInt{})));
  }
  if (pair.to(kBigQuery | kSparkPair)) return Outcome::done(call("UNIX_MILLIS", args_of(std::move(x))));
  return refused("EPOCH_MS of a time", pair);
}

// ---- MySQL's YEARWEEK in every week mode

namespace {

// A week mode's first day, and whether a week belongs to the year holding its fourth day (else
// to the year of its first day); YEARWEEK numbers every mode's weeks from 1, the year moved with
// them. DuckDB's YEARWEEK is mode 3, the ISO year and week.
struct WeekMode {
  bool monday;
  bool fourth_day;
};
constexpr WeekMode kWeekModes[8] = {{false, false}, {true, true},  {false, false}, {true, true},
                                    {false, true},  {true, false}, {false, true},  {true, false}};

bool cheap_operand(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
  return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::Null) || x->is(Kind::CurrentDate) ||
         x->is(Kind::CurrentTimestamp);
}

// The day that names the week and its year: the week's first day, or its fourth.
Expression week_naming_day(WeekMode mode, Expression d, const Pair& pair) {
  if (pair.to(kSQLite)) {
    std::vector<Expression> args = args_of(sqlite_time_text(std::move(d)), str_lit("-6 days"),
                                           str_lit(mode.monday ? "weekday 1" : "weekday 0"));
    if (mode.fourth_day) args.push_back(str_lit("+3 days"));
    return call("DATE", std::move(args));
  }
  Expression iso_day = field_of(d, DateTimeField::Custom{"ISODOW"});
  Expression back = mode.monday ? binary<Kind::Sub>(std::move(iso_day), int_lit(1)) : binary<Kind::Mod>(std::move(iso_day), int_lit(7));
  Expression day = binary<Kind::Sub>(cast_node(std::move(d), date_type()), cast_node(std::move(back), DataType(DT::Int{})));
  if (mode.fourth_day) day = binary<Kind::Add>(std::move(day), int_lit(3));
  return day;
}

// The week's number in the year of the day that names it: weeks from that year's first day.
Expression week_of_naming_day(const Expression& day) {
  BinaryFunc weeks;
  weeks.this_ = paren(binary<Kind::Sub>(cast_node(field_of(day, DateTimeField::DayOfYear{}), DataType(DT::Int{})), int_lit(1)));
  weeks.expression = int_lit(7);
  return binary<Kind::Add>(Expression::make<Kind::IntDiv>(std::move(weeks)), int_lit(1));
}

}  // namespace

// WEEK(d, mode) where the target's week calls take no mode. The modes numbering weeks 1-53 give
// the week of the day that names it, in that day's year: the days before the year's first week
// are in the year before's last, and a last week named by a January day is the next year's
// first. The modes numbering 0-53 count in d's own year: the days before its first week are
// week 0, its last days stay in its last week.
Outcome week_of_mode(Expression& node, int mode, const Pair& pair) {
  const std::string what = "WEEK with mode " + std::to_string(mode);
  if (mode < 0 || mode > 7 || !pair.to(kPostgreSQL | kDuckDB | kSQLite)) return refused(what, pair);
  if (!cheap_operand(arg(node, 0))) return refused(what + " of a computed date", pair);
  const WeekMode m = kWeekModes[mode];
  if (mode & 2) return Outcome::done(paren(week_of_naming_day(week_naming_day(m, take_arg(node, 0), pair))));
  Expression x = take_arg(node, 0);
  Expression doy = cast_node(field_of(x, DateTimeField::DayOfYear{}), DataType(DT::Int{}));
  std::optional<Expression> from_sunday = weekday_for_target(x, WeekdayNumbering::SundayZero, pair.target);
  if (!from_sunday) return refused(what, pair);
  Expression back = cast_node(std::move(*from_sunday), DataType(DT::Int{}));
  if (m.monday) back = paren(binary<Kind::Mod>(paren(binary<Kind::Add>(std::move(back), int_lit(6))), int_lit(7)));
  // The week of d's year that holds its first day, or its fourth, is week 1.
  BinaryFunc weeks;
  weeks.this_ = paren(binary<Kind::Add>(binary<Kind::Sub>(std::move(doy), std::move(back)), int_lit(m.fourth_day ? 9 : 6)));
  weeks.expression = int_lit(7);
  return Outcome::done(Expression::make<Kind::IntDiv>(std::move(weeks)));
}

// YEARWEEK(d[, mode]) where the target has none, or DuckDB's of another mode: the year of the
// day that names d's week, times 100, plus the week's number from that year's first day.
Outcome year_week_by_fields(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n < 1 || n > 2 || pair.target == pair.source || !pair.to(kPostgreSQL | kDuckDB | kSQLite)) return Outcome::decline();
  if (!(pair.from(kMysqlFamily) || (pair.from(kDuckDB) && n == 1))) return Outcome::decline();
  int mode = pair.from(kDuckDB) ? 3 : 0;
  if (n == 2) {
    const CompactText* t = number_text(arg(node, 1));
    const std::string_view v = t ? t->view() : std::string_view{};
    if (v.size() != 1 || v[0] < '0' || v[0] > '7') return refused("YEARWEEK of this week mode", pair);
    mode = v[0] - '0';
  }
  if (!cheap_operand(arg(node, 0))) return refused("YEARWEEK of a computed date", pair);
  Expression day = week_naming_day(kWeekModes[mode], take_arg(node, 0), pair);
  Expression year = binary<Kind::Mul>(cast_node(field_of(day, DateTimeField::Year{}), DataType(DT::Int{})), int_lit(100));
  return Outcome::done(paren(binary<Kind::Add>(std::move(year), week_of_naming_day(day))));
}

// Oracle's LAST_DAY keeps the time of day of what it is given: the day moves on to the month's
// last and the time stays, which on targets whose LAST_DAY gives a date is that many days added.
// A column whose type the text does not show may hold a time of day too (Oracle's DATE does).
// So does a computed value that shows no date (ADD_MONTHS of a timestamp gives a DATE with its time
// of day); it is repeated, so a bounded one only: nested calls must not grow the statement without end.
// SQLite's text forms of the computed value do not survive being repeated in the day count (its
// days come out short), so it is refused there.
constexpr std::size_t kRepeatedNodes = 200;
constexpr DialectSet kComputedMomentRepeats = DialectSet::of(D::PostgreSQL, D::DuckDB, D::MySQL);

bool within_nodes(const Expression& e, std::size_t most) {
  std::vector<const Expression*> todo{&e};
  std::size_t seen = 0;
  while (!todo.empty()) {
    const Expression* x = todo.back();
    todo.pop_back();
    if (++seen > most) return false;
    for_each_child(*x, [&todo](const Expression& child) { todo.push_back(&child); });
  }
  return true;
}

Outcome last_day_keeps_the_time(Expression& node, const Pair& pair) {
  if (!pair.from(kOracle) || pair.to(kOracle)) return Outcome::decline();
  LastDayFunc& l = node.get<Kind::LastDay>();
  if (l.unit || shows_date(l.this_) || l.this_.is(Kind::Null) || is_string_literal(l.this_)) return Outcome::decline();
  const bool unshown = !shows_timestamp(l.this_);
  const bool computed = !without_parens(l.this_).is(Kind::Column);
  if (unshown && computed && (!within_nodes(l.this_, kRepeatedNodes) || !pair.to(kComputedMomentRepeats)))
    return refused("LAST_DAY of a computed date and time", pair);
  const auto day_of = [](Expression x) {
    UnaryFunc f;
    f.this_ = std::move(x);
    return Expression::make<Kind::Day>(std::move(f));
  };
  // Its result is a DATE: whole seconds, of a timestamp (PostgreSQL's truncation of a DATE would carry a
  // time zone).
  // SQLite holds a column's date as a text of ten characters: that text stays a date, which
  // compares equal to the column's own.
  std::optional<Expression> date_text;
  if (unshown && pair.to(kSQLite)) date_text = deep_copy(l.this_);
  Expression moment = oracle_whole_seconds(unshown ? as_timestamp(std::move(l.this_)) : std::move(l.this_), pair);
  LastDayFunc end;
  end.this_ = deep_copy(moment);
  Expression days = binary<Kind::Sub>(day_of(Expression::make<Kind::LastDay>(std::move(end))), day_of(deep_copy(moment)));
  Expression kept = binary<Kind::Add>(std::move(moment), binary<Kind::Mul>(paren(std::move(days)), interval_node(str_lit("1"), IntervalUnit::Day)));
  if (!date_text) return Outcome::done(std::move(kept));
  Expression has_time = binary<Kind::Gt>(call("LENGTH", args_of(deep_copy(*date_text))), int_lit(10));
  LastDayFunc of_date;
  of_date.this_ = std::move(*date_text);
  return Outcome::done(case_node(std::nullopt, when_of(std::move(has_time), std::move(kept)), Expression::make<Kind::LastDay>(std::move(of_date))));
}

Outcome add_months_kind(Expression& node, const Pair& pair) {
  BinaryFunc& f = node.get<Kind::AddMonths>();
  if (std::optional<Outcome> hive = add_months_for_hive(f.this_, f.expression, pair)) return std::move(*hive);
  if (std::optional<Expression> r = add_months_by_interval(f.this_, f.expression, pair)) return Outcome::done(std::move(*r));
  if (month_end_unwritable_for_spark(pair)) return refused("ADD_MONTHS of a computed date", pair);
  // MariaDB's own ADD_MONTHS only clamps: a month-end source's step of a computed date, which is not
  // repeated, has no form there.
  if (pair.to(kMySQL) && pair.from(kMonthEndAddMonths) && !repeatable_operand(f.this_))
    return refused("ADD_MONTHS of a computed date", pair);
  return Outcome::decline();
}

namespace {

// A query's output columns by name (lower-cased), each whether it is a date; none where they are
// not known (a table, a star, a column list that does not fit).
using QueryColumns = std::optional<std::vector<std::pair<std::string, bool>>>;

struct NamedColumns {
  std::string name;
  QueryColumns columns;
};

thread_local const TextCatalogue* active_catalogue = nullptr;

std::string folded_name(std::string_view v) {
  std::string out(v);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// What the sources of one query say of a column: a date, something else or not known, or that
// none of them gives it (a correlated reference, which an enclosing query's sources answer).
enum class Reading : std::uint8_t { Date, Other, Absent };

// The clock of a moment as the text shows it: a date, a timestamp (of a zone or none), or neither
// known. A column is known by the lists given (by payload); the first not NULL of moments, and a
// CASE of them, is a timestamp where one is.
enum class ShownClock : std::uint8_t { None, Date, Stamp };

ShownClock shown_clock(const Expression& e, const std::vector<const void*>* dates, const std::vector<const void*>* stamps,
                       int depth = 0) {
  const Expression& x = without_parens(e);
  if (x.is(Kind::Column)) {
    const auto in = [&x](const std::vector<const void*>* v) { return v && std::find(v->begin(), v->end(), x.payload_ptr()) != v->end(); };
    return in(stamps) ? ShownClock::Stamp : in(dates) ? ShownClock::Date : ShownClock::None;
  }
  if (shows_timestamp(x)) return ShownClock::Stamp;
  if (shows_date(x)) return ShownClock::Date;
  const std::vector<const Expression*> branches = choice_branches(x);
  if (branches.empty() || depth > 32) return ShownClock::None;
  ShownClock out = ShownClock::None;
  for (const Expression* b : branches) {
    if (b->is(Kind::Null)) continue;
    const ShownClock one = shown_clock(*b, dates, stamps, depth + 1);
    if (one == ShownClock::None) return ShownClock::None;
    if (one == ShownClock::Stamp || out == ShownClock::None) out = one;
  }
  return out;
}

struct DateColumnWalk {
  std::vector<std::pair<std::string, QueryColumns>> ctes;  // the visible ones, innermost last
  std::vector<const std::vector<NamedColumns>*> scopes;   // the enclosing queries' sources, innermost last
  // Where set, the columns shown as a date or a time of any kind are gathered here (by their
  // payload) and the tree is left as it is; else those shown as dates are typed dates.
  std::vector<const void*>* timed = nullptr;
  // With `timed`, whether only the columns of one clock are gathered (the tables created earlier,
  // whose columns are known by date or not, then give only their dates).
  std::optional<ShownClock> clock;

  bool shown(const Expression& e) const {
    if (!timed) return shows_date(e);
    const Expression& x = without_parens(e);
    if (x.is(Kind::Column)) return std::find(timed->begin(), timed->end(), x.payload_ptr()) != timed->end();
    if (clock) return shown_clock(x, *clock == ShownClock::Date ? timed : nullptr, *clock == ShownClock::Stamp ? timed : nullptr) == *clock;
    return shows_date_or_time(x);
  }

  static std::string folded(std::string_view v) { return folded_name(v); }

  const QueryColumns* cte(std::string_view name) const {
    const std::string key = folded(name);
    for (auto it = ctes.rbegin(); it != ctes.rend(); ++it)
      if (it->first == key) return &it->second;
    return nullptr;
  }

  static void rename(QueryColumns& columns, const std::vector<Identifier>& names) {
    if (names.empty() || !columns) return;
    if (names.size() != columns->size()) {
      columns.reset();
      return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) (*columns)[i].first = folded(names[i].name.view());
  }

  // The date columns of one FROM or JOIN item; its own queries are walked.
  NamedColumns source(Expression& item) {
    Expression* at = &item;
    const Identifier* outer_alias = nullptr;
    const std::vector<Identifier>* outer_columns = nullptr;
    while (Alias* a = at->get_if<Kind::Alias>()) {
      outer_alias = &a->alias;
      outer_columns = &a->column_aliases;
      at = &a->this_;
    }
    NamedColumns out;
    if (Subquery* q = at->get_if<Kind::Subquery>()) {
      out.columns = outputs(q->this_);
      rename(out.columns, q->column_aliases);
      if (q->alias) out.name = folded(q->alias->name.view());
    } else if (TableRef* t = at->get_if<Kind::Table>()) {
      const QueryColumns* c = t->schema || t->catalog ? nullptr : cte(t->name.name.view());
      if (c) out.columns = *c;
      else if (const auto* created = t->schema || t->catalog || !active_catalogue || clock == ShownClock::Stamp
                                         ? nullptr
                                         : active_catalogue->columns(t->name.name.view(), timed != nullptr && !clock))
        out.columns = *created;
      rename(out.columns, t->column_aliases);
      out.name = folded((t->alias ? *t->alias : t->name).name.view());
    } else {
      walk(*at, nullptr);
    }
    if (outer_alias) out.name = folded(outer_alias->name.view());
    if (outer_columns) rename(out.columns, *outer_columns);
    return out;
  }

  // A column of one query's sources: by its qualifier, or a bare name that only one source gives
  // when every source's columns are known.
  static Reading read(const Column& c, const std::vector<NamedColumns>& from) {
    const std::string name = folded(c.name.name.view());
    bool found = false;
    bool date = false;
    for (const NamedColumns& s : from) {
      if (c.table() && s.name != folded(c.table()->name.view())) continue;
      if (!s.columns) return Reading::Other;
      for (const auto& column : *s.columns) {
        if (column.first != name) continue;
        if (found) return Reading::Other;
        found = true;
        date = column.second;
      }
      if (c.table() && !found) return Reading::Other;
    }
    if (!found) return Reading::Absent;
    return date ? Reading::Date : Reading::Other;
  }

  // The innermost query that gives the column decides; a name none gives stays unknown.
  bool dated(const Column& c, const std::vector<NamedColumns>& from) const {
    Reading r = read(c, from);
    for (auto it = scopes.rbegin(); r == Reading::Absent && it != scopes.rend(); ++it) r = read(c, **it);
    return r == Reading::Date;
  }

  void walk(Expression& e, const std::vector<NamedColumns>* from) {
    maybe_grow([&] {
      if (e.is(Kind::Select) || e.is(Kind::Union) || e.is(Kind::Intersect) || e.is(Kind::Except)) {
        query(e, from);
        return;
      }
      if (Column* c = e.get_if<Kind::Column>()) {
        if (timed && from && dated(*c, *from)) timed->push_back(e.payload_ptr());
        else if (!timed && from && !c->inferred_type() && dated(*c, *from)) c->set_inferred_type(date_type());
        return;
      }
      for_each_child(e, [&](Expression& child) { walk(child, from); });
    });
  }

  QueryColumns outputs(Expression& q) {
    Expression* at = &q;
    at = &without_parens(*at);
    if (at->is(Kind::Select) || at->is(Kind::Union) || at->is(Kind::Intersect) || at->is(Kind::Except))
      return query(*at, nullptr);
    walk(*at, nullptr);
    return std::nullopt;
  }

  // A query nested where `outer` are the enclosing query's sources, which it may name.
  QueryColumns query(Expression& node, const std::vector<NamedColumns>* outer) {
    if (outer) scopes.push_back(outer);
    QueryColumns out = node.is(Kind::Select) ? select(node) : set_operation(node);
    if (outer) scopes.pop_back();
    return out;
  }

  void with(With& w, std::vector<const Expression*>& done) {
    for (Cte& c : w.ctes) {
      QueryColumns columns = outputs(c.this_);
      rename(columns, c.columns);
      ctes.emplace_back(folded(c.alias.name.view()), std::move(columns));
      done.push_back(&c.this_);
    }
  }

  // A set operation's columns are its first query's names, a date where every query gives one.
  QueryColumns set_operation(Expression& node) {
    const std::size_t visible = ctes.size();
    std::vector<const Expression*> done;
    Expression* left = nullptr;
    Expression* right = nullptr;
    const auto sides = [&](auto& op) {
      if (op.with) with(*op.with, done);
      left = &op.left;
      right = &op.right;
    };
    if (Union* u = node.get_if<Kind::Union>()) sides(*u);
    else if (Intersect* i = node.get_if<Kind::Intersect>()) sides(*i);
    else sides(node.get<Kind::Except>());
    QueryColumns out = outputs(*left);
    const QueryColumns more = outputs(*right);
    done.push_back(left);
    done.push_back(right);
    if (!more || (out && out->size() != more->size())) out.reset();
    if (out)
      for (std::size_t i = 0; i < out->size(); ++i) (*out)[i].second = (*out)[i].second && (*more)[i].second;
    for_each_child(node, [&](Expression& child) {
      for (const Expression* d : done)
        if (d == &child) return;
      walk(child, nullptr);
    });
    ctes.resize(visible);
    return out;
  }

  // A chain of member accesses may be as deep as the text: read it with a list, not the stack.
  static bool star(const Expression& item) {
    std::vector<const Expression*> todo{&item};
    while (!todo.empty()) {
      const Expression* e = todo.back();
      todo.pop_back();
      if (e->is(Kind::Star)) return true;
      if (const Column* c = e->get_if<Kind::Column>()) {
        if (c->name.name.view() == "*") return true;
        continue;
      }
      if (e->is(Kind::Dot)) for_each_child(*e, [&](const Expression& child) { todo.push_back(&child); });
    }
    return false;
  }

  QueryColumns select(Expression& node) {
    Select& s = node.get<Kind::Select>();
    const std::size_t visible = ctes.size();
    std::vector<const Expression*> done;
    if (s.with) with(*s.with, done);
    std::vector<NamedColumns> from;
    if (s.from)
      for (Expression& item : s.from->expressions) {
        from.push_back(source(item));
        done.push_back(&item);
      }
    for (Join& j : s.joins) {
      from.push_back(source(j.this_));
      done.push_back(&j.this_);
    }
    // Everything else of the query reads its sources.
    for_each_child(node, [&](Expression& child) {
      for (const Expression* d : done)
        if (d == &child) return;
      walk(child, &from);
    });
    QueryColumns out;
    out.emplace();
    for (const Expression& item : s.expressions) {
      if (star(item)) out.reset();
      if (!out) break;
      if (const Alias* a = item.get_if<Kind::Alias>()) out->emplace_back(folded(a->alias.name.view()), shown(a->this_));
      else if (const Column* c = item.get_if<Kind::Column>()) out->emplace_back(folded(c->name.name.view()), shown(item));
      else out->emplace_back(std::string(), shown(item));  // named by the query's column list, if any
    }
    ctes.resize(visible);
    return out;
  }
};

}  // namespace

bool day_sums_differ(DialectType source, DialectType target) {
  return source != target && kDayCountDateMinusSources.has(source) && kDaySumTargets.has(target);
}

namespace {
// A date or a time of any kind, the spellings kept by name (DATETIME, DATETIMEOFFSET) too.
bool timed_type(const DataType& t) {
  if (t.is<DataType::Date>() || t.is<DataType::Time>() || t.is<DataType::Timestamp>()) return true;
  const auto* c = t.get_if<DataType::Custom>();
  if (!c) return false;
  const std::string_view n = c->name;
  for (std::string_view word : {"DATETIME", "SMALLDATETIME", "TIMESTAMP", "TIME", "DATE"})
    if (n.size() >= word.size() && iequals(n.substr(0, word.size()), word)) return true;
  return false;
}
}  // namespace

namespace {
// The constant DEFAULT gives a column: its default written as one, NULL where it takes NULL and
// declares none; nothing where the table computes or draws the value, or the column takes no NULL.
std::optional<Expression> stored_default(const ColumnDef& col) {
  if (col.auto_increment || col.primary_key) return std::nullopt;
  const Expression* given = col.default_ ? &*col.default_ : nullptr;
  for (const ColumnConstraint& k : col.constraints) {
    if (k.is<ColumnConstraint::GeneratedAsIdentity>() || k.is<ColumnConstraint::ComputedColumn>() ||
        k.is<ColumnConstraint::PrimaryKey>())
      return std::nullopt;
    if (const auto* d = k.get_if<ColumnConstraint::Default>(); d && !given) given = &d->_0;
  }
  if (!given) {
    const bool not_null = col.nullable == false || std::ranges::any_of(col.constraints, [](const ColumnConstraint& k) {
                            return k.is<ColumnConstraint::NotNull>();
                          });
    if (not_null) return std::nullopt;
    return Expression::make<Kind::Null>();
  }
  const Expression* value = given;
  while (const Paren* p = value->get_if<Kind::Paren>()) value = &p->this_;
  const Expression* magnitude = value;
  if (const UnaryOp* n = magnitude->get_if<Kind::Neg>()) magnitude = &n->this_;
  const bool constant = value->is(Kind::Null) || value->is(Kind::Boolean) || string_text(*value) ||
                        number_text(*magnitude);
  if (!constant) return std::nullopt;
  return value->clone();
}
}  // namespace

void TextCatalogue::learn(const Expression& statement) {
  const TableRef* named = nullptr;
  if (const CreateTable* c = statement.get_if<Kind::CreateTable>()) named = &c->name;
  else if (const AlterTable* a = statement.get_if<Kind::AlterTable>()) named = &a->name;
  auto forget = [&](const TableRef& t) {
    const std::string key = folded_name(t.name.name.view());
    std::erase_if(tables_, [&](const Table& table) { return table.name == key; });
  };
  if (const DropTable* d = statement.get_if<Kind::DropTable>())
    for (const TableRef& t : d->names) forget(t);
  // A unique index made later is one more key of its table: of its columns, or of none to name
  // where it indexes an expression or only some rows.
  if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>(); index && index->unique) {
    const std::string key = folded_name(index->table.name.name.view());
    std::vector<std::string> names;
    for (const IndexColumn& c : index->columns) names.push_back(c.expression ? "" : folded_name(c.column.name.view()));
    if (index->where_clause || std::ranges::find(names, "") != names.end()) names.clear();
    for (Table& t : tables_)
      if (t.name == key) t.keys.push_back({names, folded_name(index->name.name.view())});
  }
  // A unique index dropped is a key no more: of the table it names, else of any table it indexes.
  if (const DropIndex* drop = statement.get_if<Kind::DropIndex>()) {
    const std::string index = folded_name(drop->name.name.view());
    const std::string on = drop->table ? folded_name(drop->table->name.name.view()) : std::string();
    for (Table& t : tables_)
      if (on.empty() || t.name == on) std::erase_if(t.keys, [&](const Key& k) { return k.name == index; });
  }
  if (!named) return;
  // A key added later keeps what is known of the table's columns; any other change forgets them.
  if (const AlterTable* a = statement.get_if<Kind::AlterTable>(); a && !a->actions.empty() && !named->schema &&
                                                                     !named->catalog) {
    std::vector<Key> added;
    for (const AlterTableAction& action : a->actions) {
      const auto* add = action.get_if<AlterTableAction::AddConstraint>();
      std::optional<Key> k = add ? key_of(add->_0) : std::nullopt;
      if (!k) {
        added.clear();
        break;
      }
      added.push_back(std::move(*k));
    }
    const std::string key = folded_name(named->name.name.view());
    const auto t = std::ranges::find_if(tables_, [&](const Table& table) { return table.name == key; });
    if (!added.empty() && t != tables_.end()) {
      t->keys.insert(t->keys.end(), added.begin(), added.end());
      return;
    }
  }
  forget(*named);
  const CreateTable* c = statement.get_if<Kind::CreateTable>();
  if (!c || named->schema || named->catalog || c->as_select || c->columns.empty()) return;
  Table table{folded_name(named->name.name.view()), {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, {}};
  // The columns without a default of their own, which a table key makes NOT NULL.
  std::vector<std::string> undeclared;
  for (const ColumnDef& col : c->columns) {
    if (col.no_type) return;
    const DataType* type = &col.data_type;
    while (const auto* n = type->get_if<DataType::Nullable>()) type = &*n->inner;
    table.stored.push_back({folded_name(col.name.name.view()), clone(*type), stored_default(col)});
    if (!col.default_ && std::ranges::none_of(col.constraints, [](const ColumnConstraint& k) {
          return k.is<ColumnConstraint::Default>();
        }))
      undeclared.push_back(table.stored.back().name);
    table.columns.emplace_back(folded_name(col.name.name.view()), type->is<DataType::Date>());
    table.timed.emplace_back(table.columns.back().first, timed_type(*type));
    if (is_whole_type(*type, WholeReader::Division)) table.whole.push_back(table.columns.back().first);
    if (is_wide_integer_type(*type)) table.wide.push_back(table.columns.back().first);
    const std::uint8_t bytes = type->is<DataType::TinyInt>()    ? 1
                               : type->is<DataType::SmallInt>() ? 2
                               : type->is<DataType::Int>()      ? 4
                               : type->is<DataType::BigInt>()   ? 8
                                                                : 0;
    table.widths.emplace_back(table.columns.back().first, bytes);
    const auto* custom = type->get_if<DataType::Custom>();
    // The floating types some dialects keep under their own names (PostgreSQL's FLOAT8).
    const bool named_real = custom && std::ranges::any_of(std::array<std::string_view, 6>{"float8", "float4", "float64", "float32", "binary_double", "binary_float"},
                                                          [custom](std::string_view n) { return iequals(custom->name, n); });
    const bool real = type->is<DataType::Double>() || type->is<DataType::Float>() || named_real;
    if (real || type->is<DataType::Decimal>()) table.fraction.emplace_back(table.columns.back().first, real);
    if (type->is<DataType::Decimal>()) table.decimal.push_back(table.columns.back().first);
    if (const auto* decimal = type->get_if<DataType::Decimal>(); decimal && decimal->scale)
      table.scales.emplace_back(table.columns.back().first, *decimal->scale);
    bool keyed = col.primary_key || col.unique;
    for (const ColumnConstraint& k : col.constraints)
      keyed = keyed || k.is<ColumnConstraint::PrimaryKey>() || k.is<ColumnConstraint::Unique>();
    if (keyed) {
      const bool primary = col.primary_key || std::ranges::any_of(col.constraints, [](const ColumnConstraint& k) {
                             return k.is<ColumnConstraint::PrimaryKey>();
                           });
      const std::optional<CompactText>& name = primary ? col.primary_key_constraint_name : col.unique_constraint_name;
      table.keys.push_back({{table.columns.back().first}, name ? folded_name(name->view()) : std::string(), primary});
    }
  }
  for (const TableConstraint& k : c->constraints) {
    if (const auto* pk = k.get_if<TableConstraint::PrimaryKey>())
      for (const Identifier& column : pk->columns)
        for (Table::Stored& s : table.stored)
          if (s.name == folded_name(column.name.view()) && std::ranges::find(undeclared, s.name) != undeclared.end())
            s.default_value.reset();
    if (std::optional<Key> key = key_of(k)) table.keys.push_back(std::move(*key));
  }
  // A numbered column leads a key where it is the first column of one, or of a plain index.
  for (const ColumnDef& col : c->columns) {
    if (!pipeline::auto_numbered(col) && !pipeline::serial_integer(col.data_type)) continue;
    const std::string name = folded_name(col.name.name.view());
    bool leads = std::ranges::any_of(table.keys, [&](const Key& k) { return !k.columns.empty() && k.columns[0] == name; });
    for (const TableConstraint& k : c->constraints)
      if (const auto* i = k.get_if<TableConstraint::Index>(); i && !i->columns.empty())
        leads = leads || folded_name(i->columns.front().name.view()) == name;
    if (!leads) ++table.unkeyed_numbered;
  }
  tables_.push_back(std::move(table));
}

std::optional<std::size_t> TextCatalogue::unkeyed_numbered_count(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return t.unkeyed_numbered;
  return std::nullopt;
}

std::optional<std::pair<std::vector<std::string>, bool>> TextCatalogue::key_names(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) {
      std::pair<std::vector<std::string>, bool> out{{}, false};
      for (const Key& k : t.keys) {
        out.first.push_back(k.name);
        out.second = out.second || k.primary;
      }
      return out;
    }
  return std::nullopt;
}

std::optional<std::pair<std::vector<std::string>, bool>> created_key_names(std::string_view table) {
  return active_catalogue ? active_catalogue->key_names(table) : std::nullopt;
}

std::optional<std::size_t> created_unkeyed_numbered_count(std::string_view table) {
  return active_catalogue ? active_catalogue->unkeyed_numbered_count(table) : std::nullopt;
}

std::vector<std::vector<std::string>> TextCatalogue::key_columns(std::string_view table) const {
  const std::string key = folded_name(table);
  std::vector<std::vector<std::string>> out;
  for (const Table& t : tables_)
    if (t.name == key)
      for (const Key& k : t.keys)
        if (!k.columns.empty()) out.push_back(k.columns);
  return out;
}

std::vector<std::vector<std::string>> created_key_columns(std::string_view table) {
  return active_catalogue ? active_catalogue->key_columns(table) : std::vector<std::vector<std::string>>{};
}

const DataType* TextCatalogue::column_type(std::string_view table, std::string_view column) const {
  const std::string key = folded_name(table);
  const std::string wanted = folded_name(column);
  for (const Table& t : tables_)
    if (t.name == key)
      for (const Table::Stored& s : t.stored)
        if (s.name == wanted) return &s.type;
  return nullptr;
}

std::optional<Expression> TextCatalogue::column_default(std::string_view table, std::string_view column) const {
  const std::string key = folded_name(table);
  const std::string wanted = folded_name(column);
  for (const Table& t : tables_)
    if (t.name == key)
      for (const Table::Stored& s : t.stored)
        if (s.name == wanted && s.default_value) return s.default_value->clone();
  return std::nullopt;
}

const DataType* created_column_type(std::string_view table, std::string_view column) {
  return active_catalogue ? active_catalogue->column_type(table, column) : nullptr;
}

std::optional<Expression> created_column_default(std::string_view table, std::string_view column) {
  return active_catalogue ? active_catalogue->column_default(table, column) : std::nullopt;
}

std::optional<TextCatalogue::Key> TextCatalogue::key_of(const TableConstraint& k) {
  const std::vector<Identifier>* columns = nullptr;
  const std::optional<Identifier>* name = nullptr;
  if (const auto* pk = k.get_if<TableConstraint::PrimaryKey>()) columns = &pk->columns, name = &pk->name;
  else if (const auto* u = k.get_if<TableConstraint::Unique>()) columns = &u->columns, name = &u->name;
  else if (const auto* i = k.get_if<TableConstraint::Index>(); i && i->kind && iequals(*i->kind, "UNIQUE")) {
    // A key of an expression has no columns to name: it counts, unnamed.
    if (i->expression) return Key{};
    columns = &i->columns, name = &i->name;
  }
  if (!columns) return std::nullopt;
  Key key;
  for (const Identifier& column : *columns) key.columns.push_back(folded_name(column.name.view()));
  if (*name) key.name = folded_name((*name)->name.view());
  key.primary = k.is<TableConstraint::PrimaryKey>();
  return key;
}

const std::vector<std::pair<std::string, bool>>* TextCatalogue::columns(std::string_view table, bool timed) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return timed ? &t.timed : &t.columns;
  return nullptr;
}

const std::vector<std::string>* TextCatalogue::whole_columns(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return &t.whole;
  return nullptr;
}

const std::vector<std::string>* created_whole_columns(std::string_view table) {
  return active_catalogue ? active_catalogue->whole_columns(table) : nullptr;
}

const std::vector<std::pair<std::string, bool>>* created_columns(std::string_view table) {
  return active_catalogue ? active_catalogue->columns(table) : nullptr;
}

const std::vector<std::string>* TextCatalogue::wide_columns(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return &t.wide;
  return nullptr;
}

const std::vector<std::string>* created_wide_columns(std::string_view table) {
  return active_catalogue ? active_catalogue->wide_columns(table) : nullptr;
}

const std::vector<std::string>* TextCatalogue::decimal_columns(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return &t.decimal;
  return nullptr;
}

const std::vector<std::string>* created_decimal_columns(std::string_view table) {
  return active_catalogue ? active_catalogue->decimal_columns(table) : nullptr;
}

const std::vector<std::pair<std::string, std::uint8_t>>* TextCatalogue::integer_widths(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return &t.widths;
  return nullptr;
}

const std::vector<std::pair<std::string, std::uint8_t>>* created_integer_widths(std::string_view table) {
  return active_catalogue ? active_catalogue->integer_widths(table) : nullptr;
}

std::optional<bool> TextCatalogue::fraction_column(std::string_view column) const {
  const std::string key = folded_name(column);
  std::optional<bool> found;
  for (const Table& t : tables_)
    for (const auto& [name, real] : t.fraction)
      if (name == key) found = found.value_or(false) || real;
  return found;
}

const std::vector<std::pair<std::string, unsigned>>* TextCatalogue::decimal_scales(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return &t.scales;
  return nullptr;
}

const std::vector<std::string>* TextCatalogue::sole_key(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return t.keys.size() == 1 && !t.keys[0].columns.empty() ? &t.keys[0].columns : nullptr;
  return nullptr;
}

std::optional<std::size_t> TextCatalogue::key_count(std::string_view table) const {
  const std::string key = folded_name(table);
  for (const Table& t : tables_)
    if (t.name == key) return t.keys.size();
  return std::nullopt;
}

const std::vector<std::string>* TextCatalogue::named_key(std::string_view table, std::string_view name) const {
  const std::string key = folded_name(table);
  const std::string wanted = folded_name(name);
  for (const Table& t : tables_)
    if (t.name == key)
      for (const Key& k : t.keys)
        if (k.name == wanted && !k.columns.empty()) return &k.columns;
  return nullptr;
}

std::optional<std::size_t> created_key_count(std::string_view table) {
  return active_catalogue ? active_catalogue->key_count(table) : std::nullopt;
}

const std::vector<std::string>* created_named_key(std::string_view table, std::string_view name) {
  return active_catalogue ? active_catalogue->named_key(table, name) : nullptr;
}

const std::vector<std::string>* created_sole_key(std::string_view table) {
  return active_catalogue ? active_catalogue->sole_key(table) : nullptr;
}

std::optional<bool> created_fraction_column(std::string_view column) {
  return active_catalogue ? active_catalogue->fraction_column(column) : std::nullopt;
}

const std::vector<std::pair<std::string, unsigned>>* created_decimal_scales(std::string_view table) {
  return active_catalogue ? active_catalogue->decimal_scales(table) : nullptr;
}

TextCatalogueScope::TextCatalogueScope(const TextCatalogue& catalogue) : outer_(active_catalogue) {
  active_catalogue = &catalogue;
}

TextCatalogueScope::~TextCatalogueScope() { active_catalogue = outer_; }

Result<Expression> show_query_date_columns(Expression statement) {
  DateColumnWalk w;
  w.walk(statement, nullptr);
  return statement;
}

std::vector<const void*> shown_timed_columns(Expression& statement) {
  std::vector<const void*> out;
  DateColumnWalk w;
  w.timed = &out;
  w.walk(statement, nullptr);
  return out;
}

// Each operand of a difference of moments is cast to the clock the text shows it of, where only a
// column, a COALESCE or a CASE shows it, or where it is an instant: the difference's rules read
// a shown cast, and would take such an operand for a number or the target's own call of an instant.
Result<Expression> walk_time_difference_operands(Expression statement) {
  std::vector<const void*> dates;
  std::vector<const void*> stamps;
  for (auto [list, clock] : {std::pair{&dates, ShownClock::Date}, std::pair{&stamps, ShownClock::Stamp}}) {
    DateColumnWalk w;
    w.timed = list;
    w.clock = clock;
    w.walk(statement, nullptr);
  }
  const auto instant = [](const Expression& e) {
    const Expression& x = without_parens(e);
    const Cast* c = x.is(Kind::Cast) || x.is(Kind::TryCast) || x.is(Kind::SafeCast) ? x.get_as<Cast>() : nullptr;
    const auto* t = c ? c->to.get_if<DT::Timestamp>() : nullptr;
    return t && t->timezone;
  };
  return rewrite_walk(std::move(statement), acting_on({Kind::Sub}, [&](Expression node) {
                        BinaryOp& d = node.get<Kind::Sub>();
                        if (stands_for_interval(d.left) || stands_for_interval(d.right)) return node;
                        const ShownClock left = shown_clock(d.left, &dates, &stamps);
                        const ShownClock right = shown_clock(d.right, &dates, &stamps);
                        if (left == ShownClock::None || right == ShownClock::None) return node;
                        if (left != ShownClock::Stamp && right != ShownClock::Stamp) return node;
                        for (auto [side, clock] : {std::pair{&d.left, left}, std::pair{&d.right, right}}) {
                          const bool shown = clock == ShownClock::Stamp ? shows_timestamp(*side) && !instant(*side) : shows_date(*side);
                          if (shown) continue;
                          *side = cast_node(std::move(*side), clock == ShownClock::Stamp ? DataType(DT::Timestamp{}) : DataType(DT::Date{}));
                        }
                        return node;
                      }));
}

}  // namespace vernatic::normalise

// ---- dates that stay dates

namespace vernatic::normalise {
namespace {

// Sources whose date moved by whole days or more is still a DATE (MySQL's DATE_ADD, T-SQL's and
// Snowflake's DATEADD, BigQuery's DATE_ADD, Spark's date_add, ClickHouse's addDays and addMonths).
constexpr DialectSet kDateStepKeepsDate =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::BigQuery, D::TSQL, D::Fabric,
                   D::Snowflake, D::Spark, D::Databricks, D::Hive, D::ClickHouse);
// Of those, the sources whose truncation of a date to a day or longer is a DATE too (Spark's
// DATE_TRUNC gives a timestamp, MySQL has none).
constexpr DialectSet kDateTruncKeepsDate = DialectSet::of(D::BigQuery, D::TSQL, D::Fabric, D::Snowflake, D::ClickHouse);
// Targets whose date plus an interval, and whose truncation of a date, is a timestamp.
constexpr DialectSet kDateStepWidens = DialectSet::of(D::PostgreSQL, D::DuckDB);
// SQLite's dates are texts: DATETIME writes a midnight's time of day where DATE writes the date.
constexpr DialectSet kDateTextTargets = DialectSet::of(D::SQLite);

// An interval of whole days or more, or such an interval times a count.
bool calendar_amount(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (calendar_interval(*x)) return true;
  const BinaryOp* m = x->get_if<Kind::Mul>();
  return m && (calendar_interval(m->left) || calendar_interval(m->right) || calendar_amount(m->left));
}

bool date_truncation(const Expression& e);

// A date by its type: a shown date, but a truncation (and a step of one) only of a date, since a
// timestamp's truncation stays a timestamp.
bool typed_date(const Expression& e, int depth = 0) {
  if (depth > kDateDepth) return false;
  const Expression* x = &e;
  x = &without_parens(*x);
  const BinaryOp* b = x->is(Kind::Add) ? x->get_if<Kind::Add>() : x->get_if<Kind::Sub>();
  if (b && calendar_amount(b->right)) return typed_date(b->left, depth + 1);
  if (b && x->is(Kind::Add) && calendar_amount(b->left)) return typed_date(b->right, depth + 1);
  if (const DateTruncFunc* t = x->get_if<Kind::DateTrunc>()) return typed_date(t->this_, depth + 1);
  if (const Function* f = x->get_if<Kind::Function>();
      f && f->args.size() == 2 && (iequals(f->name, "DATE_TRUNC") || iequals(f->name, "DATETRUNC")))
    return typed_date(f->args[1], depth + 1);
  return shows_date(*x);
}

// A date moved by whole days or more as the target writes it: the date plus or less such an
// interval, or the DATE_ADD node the target's writer spells so.
bool date_step(const Expression& e) {
  if (const BinaryOp* b = e.get_if<Kind::Add>())
    return (typed_date(b->left) && calendar_amount(b->right)) || (calendar_amount(b->left) && typed_date(b->right));
  if (const BinaryOp* b = e.get_if<Kind::Sub>()) return typed_date(b->left) && calendar_amount(b->right);
  const DateAddFunc* d = e.is(Kind::DateAdd) ? e.get_if<Kind::DateAdd>() : e.get_if<Kind::DateSub>();
  return d && calendar_step(d->unit) && typed_date(d->this_);
}

bool calendar_field(const DateTimeField& f) {
  return f.is<DateTimeField::Day>() || f.is<DateTimeField::Week>() || f.is<DateTimeField::Month>() ||
         f.is<DateTimeField::Quarter>() || f.is<DateTimeField::Year>();
}

// A date truncated to a day or longer: DATE_TRUNC('week', d) or the truncation node.
bool date_truncation(const Expression& e) {
  if (const DateTruncFunc* t = e.get_if<Kind::DateTrunc>()) return calendar_field(t->unit) && typed_date(t->this_);
  const Function* f = e.get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || (!iequals(f->name, "DATE_TRUNC") && !iequals(f->name, "DATETRUNC"))) return false;
  return calendar_unit_text(f->args[0]) && typed_date(f->args[1]);
}

// The cast back this walk wrote below a node that reads a date as its own form does (a cast to
// DATE, a further step or truncation): that node's own cast, or its parent's, is enough.
void drop_inner_cast(Expression& child) {
  Expression* x = &child;
  x = &without_parens(*x);
  Cast* c = x->get_if<Kind::Cast>();
  if (c && c->to.is<DT::Date>() && !c->format && (date_step(c->this_) || date_truncation(c->this_)))
    *x = std::move(c->this_);
}
void drop_inner_casts(Expression& node) {
  if (BinaryOp* b = node.is(Kind::Add) ? node.get_if<Kind::Add>() : node.get_if<Kind::Sub>()) {
    // Only the date a step moves: a difference of two dates reads them as dates.
    if (calendar_amount(b->right)) drop_inner_cast(b->left);
    else if (node.is(Kind::Add) && calendar_amount(b->left)) drop_inner_cast(b->right);
    return;
  }
  if (DateAddFunc* d = node.is(Kind::DateAdd) ? node.get_if<Kind::DateAdd>() : node.get_if<Kind::DateSub>()) {
    drop_inner_cast(d->this_);
    return;
  }
  const bool reads_dates = (node.is(Kind::Cast) && node.get<Kind::Cast>().to.is<DT::Date>()) || node.is(Kind::DateTrunc) ||
                           call_named(node, "DATE_TRUNC") || call_named(node, "LAST_DAY");
  if (reads_dates) for_each_child(node, [](Expression& child) { drop_inner_cast(child); });
}

// A SQLite modifier that keeps a date at midnight: a start of a day, month or year, a weekday, or
// a count of days, months or years, written or computed (n || ' days').
bool calendar_modifier(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (const DPipe* d = x->get_if<Kind::DPipe>()) x = &d->expression;
  else if (const BinaryOp* c = x->get_if<Kind::Concat>()) x = &c->right;
  const CompactText* t = string_text(*x);
  if (!t) return false;
  std::string_view v = t->view();
  for (std::string_view start : {"start of day", "start of month", "start of year"})
    if (iequals(v, start)) return true;
  if (v.size() > 8 && iequals(v.substr(0, 8), "weekday ")) return true;
  for (std::string_view unit : {" days", " day", " months", " month", " years", " year"})
    if (v.size() >= unit.size() && iequals(v.substr(v.size() - unit.size()), unit)) {
      v.remove_suffix(unit.size());
      if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
      return v.find_first_not_of("0123456789") == std::string_view::npos;
    }
  return false;
}

// SQLite's call of a date and calendar modifiers from its argument `from` on.
bool midnight_steps(const Function& f, std::size_t from) {
  if (f.args.size() < from + 2 || !(shows_date(f.args[from]) || date_text(f.args[from]))) return false;
  for (std::size_t i = from + 1; i < f.args.size(); ++i)
    if (!calendar_modifier(f.args[i])) return false;
  return true;
}

struct DateKeeping {
  bool steps = false, truncations = false, texts = false;

  Expression operator()(Expression node) const {
    if (!texts) drop_inner_casts(node);
    if (node.is(Kind::Cast)) return node;
    if (texts) {
      // DATETIME(d, modifiers) of a date, every modifier a calendar one, is DATE's midnight; so is the
      // timestamp's text STRFTIME writes of one, its fraction's zeros trimmed.
      Function* f = node.get_if<Kind::Function>();
      if (f && iequals(f->name, "RTRIM") && f->args.size() == 2) {
        Function* inner = f->args[0].get_if<Kind::Function>();
        Function* s = inner && iequals(inner->name, "RTRIM") && inner->args.size() == 2 ? inner->args[0].get_if<Kind::Function>() : nullptr;
        const CompactText* format = s && iequals(s->name, "STRFTIME") && s->args.size() >= 3 ? string_text(s->args[0]) : nullptr;
        if (!format || format->view() != "%Y-%m-%d %H:%M:%f" || !midnight_steps(*s, 1)) return node;
        std::vector<Expression> args;
        for (std::size_t i = 1; i < s->args.size(); ++i) args.push_back(std::move(s->args[i]));
        return call("DATE", std::move(args));
      }
      if (!f || !iequals(f->name, "DATETIME") || !midnight_steps(*f, 0)) return node;
      f->name = "DATE";
      return node;
    }
    if ((steps && date_step(node)) || (truncations && date_truncation(node))) return cast_node(std::move(node), date_type());
    return node;
  }
};

}  // namespace

bool date_steps_widen(DialectType source, DialectType target) {
  return source != target && kDateStepKeepsDate.has(source) && (kDateStepWidens | kDateTextTargets).has(target);
}

bool date_operands_read(DialectType source, DialectType target) {
  return day_sums_differ(source, target) || date_steps_widen(source, target);
}

Result<Expression> walk_dates_stay_dates(Expression statement, DialectType source, DialectType target) {
  const DateKeeping keep{.steps = kDateStepWidens.has(target),
                         .truncations = kDateStepWidens.has(target) && kDateTruncKeepsDate.has(source),
                         .texts = kDateTextTargets.has(target)};
  return rewrite_walk(std::move(statement), keep);
}

// Targets that read no time of day as a timestamp: PostgreSQL and DuckDB cast none to one, and
// MySQL's DATE_FORMAT of one reads no date (a difference of its truncations is NULL). There the time
// is taken on a day, 2000-01-01 (the day SQLite reads a time of day alone on): added to a DATE,
// or MySQL's TIMESTAMP(day, time).
constexpr DialectSet kTimeCastsRefused = DialectSet::of(D::PostgreSQL, D::DuckDB);
constexpr DialectSet kTimeFormatsDateless = DialectSet::of(D::MySQL);

bool timestamps_a_time_of_day(DialectType target) { return (kTimeCastsRefused | kTimeFormatsDateless).has(target); }

Result<Expression> walk_times_of_day_on_a_day(Expression statement, DialectType target) {
  if (kTimeFormatsDateless.has(target))
    return rewrite_walk(std::move(statement), acting_on({Kind::Function}, [](Expression node) {
                          Function& f = node.get<Kind::Function>();
                          if (!iequals(f.name, "DATE_FORMAT") || f.args.size() != 2 || !shows_time_of_day(f.args[0])) return node;
                          f.args[0] = call("TIMESTAMP", args_of(str_lit("2000-01-01"), take_without_parens(std::move(f.args[0]))));
                          return node;
                        }));
  return rewrite_walk(std::move(statement), acting_on({Kind::Cast}, [](Expression node) {
                        Cast& c = node.get<Kind::Cast>();
                        if (c.format || !c.to.is<DT::Timestamp>() || !shows_time_of_day(c.this_)) return node;
                        c.this_ = binary<Kind::Add>(cast_node(str_lit("2000-01-01"), date_type()), take_without_parens(std::move(c.this_)));
                        return node;
                      }));
}

// Arithmetic of datetimes that the date rules would read as arithmetic of dates or of a day count,
// read first as what the source computes.

// Oracle's (a - b) DAY TO SECOND is the time between two datetimes as days and a time of day:
// these targets' timestamp less a timestamp, the operands cast so that neither a date less a date
// nor a time less an operand the text does not type is a count of days there. It is read before the
// date rules, which would take such an operand for a count of days. Its YEAR TO MONTH counts months
// as no target's difference does, a second of fewer than six digits rounds the time, and a span
// after any other operand has no value: each is refused by name.
constexpr DialectSet kSpanAfterOperandSources = kOracle;
constexpr DialectSet kTimestampDifferenceIntervals = kPostgreSQL | kDuckDB;

std::string span_unit_word(const Expression& unit, std::optional<std::string>* digits) {
  if (const Var* v = unit.get_if<Kind::Var>()) return upper(v->this_);
  const Anonymous* a = unit.get_if<Kind::Anonymous>();
  if (!a || !a->this_.is(Kind::Identifier)) return {};
  if (a->expressions.size() == 1) *digits = signed_count_text(a->expressions[0]);
  return upper(a->this_.get<Kind::Identifier>().name.view());
}

Result<Expression> datetime_difference_span(Expression node, DialectType target) {
  Interval& i = node.get<Kind::Interval>();
  const auto* span = i.unit ? i.unit->get_if<IntervalUnitSpec::ExprSpan>() : nullptr;
  if (!span || !i.this_ || i.this_->is(Kind::Literal)) return node;
  std::optional<std::string> first_digits, second_digits;
  const std::string from = span_unit_word(span->_0.this_, &first_digits);
  const std::string to = span_unit_word(span->_0.expression, &second_digits);
  auto refuse = [&](const std::string& what) -> Result<Expression> {
    return unexpected(Error::unsupported(what, dialect_name(target)));
  };
  if (!without_parens(*i.this_).is(Kind::Sub) || from != "DAY" || to != "SECOND")
    return refuse("an interval of " + (from.empty() ? std::string("a span") : from + " TO " + to) + " after an operand");
  if (second_digits && (second_digits->size() != 1 || (*second_digits)[0] < '6'))
    return refuse("an interval of DAY TO SECOND(" + *second_digits + ")");
  if (!kTimestampDifferenceIntervals.has(target)) return refuse("an interval of DAY TO SECOND after an operand");
  BinaryOp& d = without_parens(*i.this_).get<Kind::Sub>();
  auto stamp = [](Expression x) {
    const Cast* c = x.get_if<Kind::Cast>();
    const auto* t = c ? c->to.get_if<DT::Timestamp>() : nullptr;
    const Literal* lit = x.get_if<Kind::Literal>();
    return (t && !t->timezone) || (lit && lit->is<Literal::Timestamp>()) ? std::move(x) : cast_node(std::move(x), DataType(DT::Timestamp{}));
  };
  Expression between = binary<Kind::Sub>(stamp(std::move(d.left)), stamp(std::move(d.right)));
  return paren(std::move(between));
}

// T-SQL's DATETIME plus or less a DATETIME counts both from 1900-01-01, the day 0 of its
// arithmetic: the sum is the first moved by the time from that day to the second, the difference
// that day moved by the time between them (a DATETIME, not an interval). Written in its own DATEADD
// and DATEDIFF by milliseconds, the finest its DATETIME keeps, which the date rules then write for
// the target; a target whose timestamps have no plus of that kind is given the calls too.
constexpr DialectSet kDayZeroDatetimeSources = kTsqlFamily;

bool datetime_sum(const Expression& node) {
  if (!node.is(Kind::Add) && !node.is(Kind::Sub)) return false;
  const BinaryOp& b = node.is(Kind::Add) ? node.get<Kind::Add>() : node.get<Kind::Sub>();
  return shows_timestamp(b.left) && shows_timestamp(b.right);
}

Expression day_zero() { return cast_node(str_lit("1900-01-01 00:00:00"), custom_type("DATETIME2(3)")); }

// MySQL's own count of the microseconds between: the source's DATEDIFF of so fine a unit counts
// boundaries, which it does not write there.
constexpr DialectSet kMicrosecondStepTargets = kMysqlPair;

Expression datetime_sum_from_day_zero(Expression node, DialectType target) {
  const bool plus = node.is(Kind::Add);
  BinaryOp& b = plus ? node.get<Kind::Add>() : node.get<Kind::Sub>();
  Expression a = take_without_parens(std::move(b.left)), c = take_without_parens(std::move(b.right));
  Expression from = plus ? day_zero() : std::move(c), to = plus ? std::move(c) : std::move(a);
  Expression start = plus ? std::move(a) : day_zero();
  if (kMicrosecondStepTargets.has(target)) {
    Expression us = dateadd_call("TIMESTAMPDIFF", "MICROSECOND", std::move(from), std::move(to));
    return paren(binary<Kind::Add>(std::move(start), interval_node(paren(std::move(us)), IntervalUnit::Microsecond)));
  }
  Expression ms = call("DATEDIFF", args_of(ident_node("MILLISECOND"), std::move(from), std::move(to)));
  return paren(dateadd_call("DATEADD", "MILLISECOND", std::move(ms), std::move(start)));
}

// A time of day cast to a datetime is that time on day 0 (the targets put it on another day, or
// refuse the cast).
Expression time_on_day_zero(Expression node) {
  Cast& c = node.get<Kind::Cast>();
  if (c.format || !shows_timestamp(node) || !shows_time_of_day(c.this_)) return node;
  c.this_ = paren(binary<Kind::Add>(cast_node(str_lit("1900-01-01"), date_type()), take_without_parens(std::move(c.this_))));
  return node;
}

// SMALLDATETIME holds whole minutes, rounded (29.998 seconds or less down, more up): the minutes
// from day 0 to the value moved 30.001 seconds on, the targets' casts keeping the seconds.
Expression minute_rounded(Expression node) {
  Cast& c = node.get<Kind::Cast>();
  const auto* custom = c.to.get_if<DT::Custom>();
  if (c.format || !custom || !iequals(custom->name, "SMALLDATETIME")) return node;
  Expression moved = dateadd_call("DATEADD", "MILLISECOND", int_lit(30001), cast_node(std::move(c.this_), custom_type("DATETIME2(3)")));
  Expression minutes = call("DATEDIFF", args_of(ident_node("MINUTE"), day_zero(), std::move(moved)));
  return paren(dateadd_call("DATEADD", "MINUTE", std::move(minutes), day_zero()));
}

// BigQuery's DATETIME(date, time) is the date at that time of day, which the date rules write for
// the target as a date plus a time (a sum of digits or of years where MySQL or SQLite read it
// as plain arithmetic). Its DATETIME(x, zone) is another call, read as such where the second
// argument is no time of day the text shows.
constexpr DialectSet kDateAndTimeCallSources = kBigQuery;

bool shows_time_value(const Expression& e) { return shows_time_of_day(e) || call_named(without_parens(e), "TIME"); }

Expression date_at_time_of_day(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "DATETIME") || f->args.size() != 2 || !shows_time_value(f->args[1])) return node;
  return paren(binary<Kind::Add>(cast_node(std::move(f->args[0]), date_type()), std::move(f->args[1])));
}

bool source_datetime_arithmetic_read(DialectType source, DialectType target) {
  return (kSpanAfterOperandSources.has(source) && !kSpanAfterOperandSources.has(target)) ||
         (kDayZeroDatetimeSources.has(source) && !kDayZeroDatetimeSources.has(target)) ||
         (kDateAndTimeCallSources.has(source) && !kDateAndTimeCallSources.has(target));
}

Result<Expression> walk_source_datetime_arithmetic(Expression statement, DialectType source, DialectType target) {
  if (kDateAndTimeCallSources.has(source))
    return rewrite_walk(std::move(statement), acting_on({Kind::Function}, [](Expression node) {
                          return date_at_time_of_day(std::move(node));
                        }));
  if (kDayZeroDatetimeSources.has(source))
    return rewrite_walk(std::move(statement), acting_on({Kind::Cast, Kind::Add, Kind::Sub}, [target](Expression node) {
                          if (node.is(Kind::Cast)) return minute_rounded(time_on_day_zero(std::move(node)));
                          return datetime_sum(node) ? datetime_sum_from_day_zero(std::move(node), target)
                                                    : datetime_plus_days(std::move(node));
                        }));
  return rewrite_walk(std::move(statement), acting_on({Kind::Interval}, [target](Expression node) {
                        return datetime_difference_span(std::move(node), target);
                      }));
}

}  // namespace vernatic::normalise

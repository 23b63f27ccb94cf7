// Shorthands shared by the rows of the later name table: reading a call's arguments, rebuilding a
// call under a new name, and the tables the rule files hand to the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {

inline Function& fn_of(Expression& node) { return node.get<Kind::Function>(); }
inline std::size_t argc(Expression& node) { return fn_of(node).args.size(); }
inline Expression& arg(Expression& node, std::size_t i) { return fn_of(node).args[i]; }
inline Expression take_arg(Expression& node, std::size_t i) { return std::move(fn_of(node).args[i]); }
inline Expression copy_arg(Expression& node, std::size_t i) { return deep_copy(fn_of(node).args[i]); }

// A new call of `name` over all of the call's arguments.
inline Outcome renamed(Expression& node, std::string_view name) {
  return Outcome::done(call(name, std::move(fn_of(node).args)));
}
// A new call of `name` over the first `n` arguments; the rest are dropped.
inline Outcome renamed_first(Expression& node, std::string_view name, std::size_t n) {
  std::vector<Expression>& a = fn_of(node).args;
  a.resize(n);
  return Outcome::done(call(name, std::move(a)));
}
// The call's name upper-cased, over all its arguments.
inline Outcome same_name(Expression& node) {
  const std::string name = upper(fn_of(node).name);
  return renamed(node, name);
}
inline Outcome same_name_first(Expression& node, std::size_t n) {
  const std::string name = upper(fn_of(node).name);
  return renamed_first(node, name, n);
}

// MONTHS_BETWEEN of two dates, a row of the MONTHS_BETWEEN arm.
Outcome months_between_two(Expression& node, const Pair& pair);

// How CONVERT and TRY_CONVERT read their type argument: with default_text_length, a text type
// written without a length takes the source's length for a cast (T-SQL's 30) as a cast's does.
struct ConvertOptions {
  bool default_text_length = false;
};
// A text type written without a length, given the source's length for a cast where the target reads
// none otherwise: true when it had none and the source gives one.
bool text_cast_default_length_given(DataType& t, const Pair& pair);
Outcome convert_call(Expression& node, const Pair& pair, const ConvertOptions& options);

// How ClickHouse's HAS reaches the Hive and Trino families: as a new call (the rows' reading), or
// as the same call renamed, keeping its flags and comments (the array catalogue's reading).
struct HasOptions {
  bool rename_in_place = false;
};
Outcome has_call(Expression& node, const Pair& pair, const HasOptions& options);

// Which DATE_FORMAT patterns DuckDB and Trino targets read as Java patterns: those of the Hive
// family (the rows' reading), or those of every source but Trino's family (the date catalogue's).
struct DateFormatOptions {
  bool java_patterns_from_every_source = false;
};
Outcome date_format_call(Expression& node, const Pair& pair, const DateFormatOptions& options);

// Date arithmetic (the dialect transforms' rows): ADD_MONTHS for PostgreSQL and SQLite, which
// have none, as date + INTERVAL, keeping a month's end where the source's ADD_MONTHS does; the
// operands are taken only when it answers.
std::optional<Expression> add_months_by_interval(Expression& x, Expression& n, const Pair& pair);
// Oracle's ADD_MONTHS of a timestamp, which gives a DATE (whole seconds).
Outcome oracle_add_months_of_whole_seconds(Expression& node, const Pair& pair);
// The ADD_MONTHS node, through add_months_by_interval.
Outcome add_months_of_the_date(Expression& node, const Pair& pair);
Outcome last_day_keeps_the_time(Expression& node, const Pair& pair);
// LAST_DAY(d, WEEK | QUARTER | YEAR), written from the period's start or refused by name.
Outcome last_day_of_period(Expression& node, const Pair& pair);
// EXTRACT of a day, hour, minute or second part of a time less a time, for targets without intervals.
Outcome interval_part_of_difference(Expression& node, const Pair& pair);
// The part words of a millisecond (false) or a microsecond (true).
std::optional<bool> subsecond_word(std::string_view w);
Outcome epoch_of_a_time_of_day(Expression& node, const Pair& pair);
// DuckDB's EPOCH_MS of a time: its milliseconds since 1970.
Outcome epoch_ms_of_a_time(Expression& node, const Pair& pair);
// YEARWEEK in any week mode from the fields of the day that names the week.
Outcome year_week_by_fields(Expression& node, const Pair& pair);
// WEEK(d, mode) of a mode the target's week part does not count, from the same week rules.
Outcome week_of_mode(Expression& node, int mode, const Pair& pair);
// The same part as an expression, or its refusal; x is taken only when one is written.
std::optional<Result<Expression>> interval_part_form(const DateTimeField& field, Expression& x, const Pair& pair);
Outcome add_months_kind(Expression& node, const Pair& pair);
// TRUNC(x[, digits]) in the target's spelling (aggregate_rules.cpp).
Outcome trunc_rule(Expression& node, const Pair& pair);

// A difference in boundaries crossed (31 January to 1 February is one month), as T-SQL's DATEDIFF
// and BigQuery's DATE_DIFF count, from the calendar fields on PostgreSQL, MySQL and SQLite; the
// operands are taken only when it answers (a unit it knows, operands cheap to read twice).
std::optional<Expression> boundary_count_difference(const std::string& unit, Expression& start, Expression& end, const Pair& pair);
// Whole days, hours, minutes or seconds elapsed from start to end on SQLite, from Unix seconds;
// any other unit counts seconds.
Expression sqlite_elapsed_units(const std::string& unit, Expression start, Expression end);

// The rows of the later name table, one span per rule file.
extern const std::span<const NameArm> kArrayNames;
extern const std::span<const NameArm> kStringNames;
extern const std::span<const NameArm> kJsonNames;
extern const std::span<const NameArm> kDateNames;
extern const std::span<const NameArm> kDateFormatNames;
extern const std::span<const NameArm> kDateArithNames;
extern const std::span<const NameArm> kAggregateNames;
extern const std::span<const NameArm> kLaterNameRows;

// ---- aggregates, day of the week and JSON arrays: node-kind rules kept with their name rows
extern const std::span<const Rule> kWeekdayRules;
// The rules of date parts: the weekday's numbering, MySQL's epoch.
extern const std::span<const Rule> kExtractRules;

// ---- date and JSON calls: node-kind rules kept with their name rows
extern const std::span<const Rule> kDateOperatorRules;
// Its rules, named for the pair tests they begin with (kKindRuleArmGates).
// Sources where a date plus or less a number moves it by days, and a date less a date is the count
// of days between them; MySQL's own minus would take both as numbers (20240301 - 20240101), SQLite's
// as years.
inline constexpr DialectSet kDayCountDateMinusSources =
    DialectSet::of(DialectType::PostgreSQL, DialectType::Redshift, DialectType::DuckDB, DialectType::Snowflake,
                   DialectType::Oracle, DialectType::Teradata, DialectType::Exasol, DialectType::CockroachDB,
                   DialectType::ClickHouse);
// Targets where such a sum needs writing: MySQL's and SQLite's own sum is no day step, and some
// date calls' forms on PostgreSQL and DuckDB are timestamps, to which a number does not add.
inline constexpr DialectSet kDaySumTargets = DialectSet::of(DialectType::MySQL, DialectType::SQLite,
                                                            DialectType::PostgreSQL, DialectType::DuckDB);
// Sources whose TRUNC of a date or timestamp alone gives its day.
inline constexpr DialectSet kTruncToDaySources =
    DialectSet::of(DialectType::Oracle, DialectType::Redshift, DialectType::Exasol, DialectType::Teradata);
// An operand whose text shows a date or a timestamp (a literal, a cast, the current date or time, a
// call giving a date); a bare column's type is not known.
bool shows_date_or_time(const Expression& e);
// An interval's text as PostgreSQL and DuckDB read it ('1 day 2 hours', '90 minutes'): months (a
// year twelve), days and the time of day apart; nothing for a text it does not read.
struct IntervalValue {
  std::int64_t months = 0, days = 0, micros = 0;
};
std::optional<IntervalValue> read_interval_text(std::string_view text);
// An operand whose text shows a number; a bare column's type is not known.
bool shows_number(const Expression& e);
// The week of the year of x as a source numbering its weeks from Sunday counts it (MySQL's and
// BigQuery's from the first Sunday, T-SQL's from 1 January), in the target's calls; nothing for other
// pairs. `x` is taken only when the week is written.
std::optional<Expression> sunday_week(Expression& x, const Pair& pair);
// The ISO week or ISO year under one of its part names (WEEKISO, ISOWEEK, ISOYEAR ...) in the
// target's form; nothing for another part or a target without a form here. `x` is taken only
// when the form is written.
std::optional<Expression> iso_part_form(std::string_view part_name, Expression& x, const Pair& pair);
// The second of x's time of day in the target's form, with its fraction where the source's part
// keeps one and whole where it does not; nothing where the target's own part reads as the
// source's. `x` is taken only when the form is written.
std::optional<Expression> second_part_form(Expression& x, const Pair& pair);
// The millisecond or microsecond part (under one of its part names) of x as the source counts it,
// within the second or the minute, in the target's form; nothing for another part, a source whose
// count is not known here or a target without a form. `x` is taken only when the form is written.
std::optional<Expression> subsecond_part_form(std::string_view part_name, Expression& x, const Pair& pair);
Outcome date_minus_date_literal(Expression& node, const Pair& pair);
Outcome date_literal_plus_days(Expression& node, const Pair& pair);
// Sources where a timestamp plus or less a number moves it by that many days, a fraction of a day
// included; a date plus a fraction of a day moves into the day.
inline constexpr DialectSet kTimestampDaySumSources = DialectSet::of(DialectType::Oracle, DialectType::Exasol);
Outcome timestamp_plus_days(Expression& node, const Pair& pair);
Outcome month_sum_for_oracle(Expression& node, const Pair& pair);
Outcome interval_sum_for_oracle(Expression& node, const Pair& pair);
// An interval as Oracle reads it: a literal of at most two digits of count, else NUMTODSINTERVAL or
// NUMTOYMINTERVAL; declines what it cannot read.
Outcome oracle_interval_literal(Expression& node);

}  // namespace vernatic::normalise

// Date parts and interval units between their spellings: T-SQL part names and abbreviations,
// the unit of an INTERVAL or inside its string, and a MySQL truncation built from a unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/rule_frame.hpp"

namespace vernatic::normalise {

// The unit of a T-SQL date part ("YYYY", "WK", "MCS" ...), compared exactly; DAY when unknown.
IntervalUnit date_part_code(std::string_view text);

// The amount and unit of an interval argument: INTERVAL 3 HOUR, INTERVAL '3 days'. Anything but
// an Interval comes back copied with DAY.
std::pair<Expression, IntervalUnit> normalize_interval_unit(const Expression& e);

// A string such as '1 week' as the interval the target writes: INTERVAL '1 WEEK' for PostgreSQL,
// DuckDB and Redshift, INTERVAL '1' WEEK elsewhere; any other node comes back as it is.
Expression interval_text_to_interval(Expression e, DialectType target);

// Whether DATE_ADD or DATE_SUB of an interval of this unit has a form in the target that gives
// the source's rows (bigquery_calls.cpp writes it); false is refused by name.
bool interval_add_writable(DialectType target, IntervalUnit u);
// Whether the target adds an interval by a form of its own (a sum, a day-second call, one call a
// unit) or has none known; such a target has no date-add call of a unit and a count.
bool has_interval_add_form(DialectType target);
// An interval of n units of a day or less (weeks as days) as Oracle's NUMTODSINTERVAL, which takes
// any count: its interval literal holds two digits and no fraction. Nothing for the calendar units.
std::optional<Expression> day_second_interval_call(Expression n, IntervalUnit u);
// Any interval of n units as Oracle's calls, which take any count: NUMTODSINTERVAL as above,
// NUMTOYMINTERVAL for months and years (a quarter as three months). Nothing for finer units.
std::optional<Expression> oracle_interval_call(Expression n, IntervalUnit u);
// x plus (or minus) the count v of unit u in that form; nothing where the form cannot hold it.
std::optional<Expression> interval_add_by_form(Expression x, Expression v, IntervalUnit u, DialectType target,
                                               bool subtract);

// How a caller adds through Spark's and Hive's calendar calls (DATE_ADD counts days, ADD_MONTHS
// months).
struct CalendarAdd {
  bool subtract = false;         // DATE_SUB for days; the other units take the count negated
  bool years_as_months = false;  // a year as twelve months; else years have no call
  bool interval_count = false;   // the count is an interval's text: written as the number it holds
  // The target's ADD_MONTHS keeps a month's last day on the last day of the month it lands in:
  // months are added so that only a day the month has not got moves to its end.
  bool month_end_calls = false;
  // Days are added as x + n and a date's day read as EXTRACT(DAY FROM x), as Oracle reads them.
  bool day_sums = false;
};
// x plus (or minus) the count n of a calendar unit (day, week, month, quarter, year) through those
// calls; nothing for the other units, which leaves x and n untouched.
std::optional<Expression> calendar_add_call(Expression& x, Expression& n, IntervalUnit u, CalendarAdd how);
// Whether calendar_add_call can write that addition: the month form of month_end_calls repeats x
// and n, which must then be a column, a literal or a cast of one (nested calls would grow the
// statement exponentially).
bool calendar_add_writable(const Expression& x, const Expression& n, IntervalUnit u, CalendarAdd how);
// Whether the dialect's ADD_MONTHS keeps a month's last day on the last day of the month it lands
// in (the others only clamp to a shorter month's end, as date + INTERVAL does everywhere).
bool add_months_keeps_month_end(DialectType d);
// Whether the date-part text of a unit argument stands for all of it: a string of one word, a
// name, or calls of at most one such argument (WEEK(MONDAY)). Any other node (h + x, LEFT(h, 1)) would read as a
// unit it is not, so a rule keeps the call.
bool reads_as_unit_text(const Expression& unit);
// Whether a unit string can be written as the bare word the date calls take: one word, or a
// call of one word (WEEK(MONDAY)). Any other text (a blank, an operator) would not read back as
// one unit, so the call keeps the string.
bool unit_string_reads_as_word(std::string_view text);
// An operand cheap and safe to repeat: a column or a literal, possibly negated or cast.
bool repeatable_operand(const Expression& e);

// A fractional count of seconds as a whole count of milliseconds: '1.5' is 1500, '-0.25' is
// -250. Nothing for a whole number, more than three decimals or any other text.
std::optional<std::string> fractional_seconds_as_milliseconds(std::string_view text);
// The text of a literal count, a minus over one written in front ('-0.25' for -0.25); nothing
// for any other expression.
std::optional<std::string> signed_count_text(const Expression& e);
// A fractional count as a whole one: rounded half away from zero ('-2.5' is -3), or cut towards
// zero ('-2.5' is -2). Nothing for text that is no fractional number or too long to count.
std::optional<std::string> whole_count_text(std::string_view text, bool round);
// A fractional count of a unit of a week or less as the same span counted whole in the largest
// unit it fills ('1.5' DAY is 36 HOUR, '0.25' SECOND 250 MILLISECOND); nothing for a calendar
// unit or a span finer than a microsecond.
std::optional<std::pair<std::string, IntervalUnit>> fraction_in_smaller_unit(std::string_view text, IntervalUnit unit);
// Whether the text is a decimal number with a fraction ('1.5', '-0.25').
bool is_fractional_count(std::string_view text);

// The refusal of DATE_ADD or DATE_SUB (`name`) of an interval for a target whose date-add form
// cannot hold its unit (date_arith_rules.cpp); nothing when the call can be written.
std::optional<Outcome> interval_call_refusal(Expression& node, const Pair& pair, std::string_view name);
// A call adding one unit given an interval of a span of units (DAY TO HOUR): kept in its own
// dialect, refused in any other.
std::optional<Outcome> compound_unit_refusal(Expression& node, const Pair& pair, std::string_view name);

// Whether BigQuery's TIMESTAMP_DIFF, DATETIME_DIFF or TIME_DIFF by this unit has a form in the
// target that counts as BigQuery does (bigquery_calls.cpp); false is refused by name.
bool unit_difference_writable(DialectType target, std::string_view unit);

// x truncated to the unit with MySQL's functions (DATE, STR_TO_DATE over CONCAT); DATE_TRUNC for
// a unit they do not spell.
Expression rewrite_date_trunc_unit(std::string_view unit, const Expression& x);

// MONTHS_BETWEEN(a, b) for a target without it: the months between the two months and the days
// between the two days of the month as a fraction of 31, none when both days end their months; a
// rounding source's result rounded to 8 places (`round_off`). The Outcome refuses operands that
// would be read four times over, and a dialect pair with no such form declines.
Outcome months_between_by_fields(Expression& a, Expression& b, bool round_off, const Pair& pair);
// Whether months_between_by_fields writes the count for the pair's target.
bool months_between_by_fields_target(const Pair& pair);
// Whether the source rounds MONTHS_BETWEEN to 8 places when the call does not say.
bool months_between_rounds(const Pair& pair);

// SQLite has no DATEDIFF of its own: x - y in Julian days, scaled to the unit (DAY, HOUR, MINUTE,
// SECOND), as an INTEGER; nothing for a unit of no fixed length or start.
std::optional<Expression> julian_difference(Expression x, Expression y, const std::string& unit);

// ---- day of the week

// The ways dialects number the days of a week: 1 = Sunday .. 7 = Saturday, 0 = Sunday .. 6 =
// Saturday, and the ISO 1 = Monday .. 7 = Sunday.
enum class WeekdayNumbering : std::uint8_t { SundayOne, SundayZero, MondayOne };

// The numbering of a dialect's DAYOFWEEK call (the DayOfWeek node).
WeekdayNumbering weekday_call_numbering(DialectType d);

// The numbering of a dialect's day-of-week date part (EXTRACT(DOW ...), DATEPART(WEEKDAY, ...)).
WeekdayNumbering weekday_part_numbering(DialectType d);

// Whether the dialect writes the DayOfWeek node as a call of its own.
bool has_weekday_call(DialectType d);

// Whether the dialect reads a day-of-week date part (the MySQL family has none).
bool has_weekday_part(DialectType d);

// x's day of the week numbered as `want`, in the target's own functions. Nothing, and x left as it
// is, for a target whose day-of-week function is not known here.
std::optional<Expression> weekday_for_target(Expression& x, WeekdayNumbering want, DialectType target);

// The numbering a day-of-week node means in the source: the DayOfWeek and DayOfWeekIso nodes, a
// date part of the day of the week (DOW, or the ISODOW word), and the ISODOW and DAYOFWEEKISO
// calls. Nothing for any other node.
std::optional<WeekdayNumbering> weekday_numbering_of(const Expression& node, DialectType source);

// The numbering of a date-part word of the day of the week (DOW, WEEKDAY, ISODOW ...).
std::optional<WeekdayNumbering> weekday_word_numbering(std::string_view word, DialectType source);

// The day-of-week node's operand.
Expression* weekday_operand(Expression& node);

// The counts a unit span's text gives its fields, years to seconds (indexes 0 to 5, empty where
// the text gives none), as the span reads it: 'Y-M' for YEAR TO MONTH, 'D H:M:S' from DAY, 'H:M:S'
// from HOUR and 'M:S' from MINUTE, a lone number a count of the span's last field, the fields finer
// than the last dropped; only seconds take a fraction. nullopt for any other text (a sign, other
// separators), which has no reading here.
using SpanCounts = std::array<std::string, 6>;
std::optional<SpanCounts> span_counts(std::string_view text, IntervalUnit from, IntervalUnit to);

// The parts of a date given to a constructor that refuses a day the calendar lacks (PostgreSQL's and
// DuckDB's make_date, T-SQL's DATEFROMPARTS, BigQuery's DATE of three parts): whole-number literals,
// possibly negated; nothing where any part is another node.
struct DateParts {
  std::int64_t year = 0, month = 0, day = 0;
};
std::optional<DateParts> literal_date_parts(const Expression& year, const Expression& month, const Expression& day);
// Whether the parts name a day of the years 1 to 9999, which every target's date holds.
bool names_calendar_day(const DateParts& p);
// Whether a literal part lies past its range (a year of 1 to 9999, a month of 1 to 12, a day of 1 to
// 31): the parts then name no day, whatever the others hold.
bool literal_part_past_range(const Expression& year, const Expression& month, const Expression& day);
// `date`, built of computed parts by a target whose constructor rolls a day the calendar lacks over
// (2023-02-29 is March 1st) or holds no such year, checked on each row: the date where the parts
// name a day of the years 1 to 9999 and `same_day` (the target's own reading of the built date
// against the parts) holds, NULL where a part is NULL, else `failure`, a condition the target
// stops on with an error. Literal parts are taken to be within their ranges and are not tested. The
// parts are read several times: the caller refuses a part that may differ at each reading.
Expression checked_date_of_parts(const Expression& year, const Expression& month, const Expression& day, Expression date,
                                 Expression same_day, Expression failure);
// The year part of a MAKE_DATE for a target whose constructor reads years below 1 as BC
// (kMakeDateBcWithoutYearZero, kMakeDateBcFromYearZero), written so that it names the source's year:
// a year the source has not got becomes one past every target's dates, which the target refuses on
// the row; a BC year moves by one between the numberings. A literal year the source has not got is
// refused by name. The year comes back as it is where the readings agree or are not known.
Result<Expression> make_date_year_for_target(Expression year, const Pair& pair);
// The call, of three parts, as the target's MAKE_DATE with its year so written.
Outcome as_target_make_date(Expression& node, const Pair& pair);

// A moment written as a text: YYYY-MM-DD, optionally followed (after a blank or a T) by HH:MM,
// HH:MM:SS or HH:MM:SS.f of any digits; or the time of day alone. That form every dialect reads
// alike. The forms some read and others do not are taken too and marked, so that a reader of a
// source says whether it holds them: the fields are as written, not checked.
struct WrittenMoment {
  bool has_date = false, has_time = false;
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The digits of the fraction of a second, as written (none: empty).
  std::string fraction;
  // Blanks before or after the moment; of them, blanks after a date of no time of day.
  bool padded = false, blank_after_date = false;
  // Date fields separated by '/' instead of '-', or by one of each.
  bool slashed = false, mixed_separators = false;
  // A year before year 1: a '-' before it or "(BC)" after the moment; `year` is then the year as
  // astronomers count it (1 BC is year 0).
  bool before_common_era = false;
  // A month, day, hour, minute or second of one digit.
  bool short_fields = false;
  // A year of fewer than four digits.
  bool short_year = false;
  // A year and month alone (the day is the first).
  bool partial_date = false;
  // A year alone (1 January).
  bool year_alone = false;
  // YYYYMMDD, without the dashes.
  bool unseparated = false;
  // YYMMDD: `year` holds the two digits as written, the century is the reader's.
  bool six_digits = false;
  // Digits alone of a count no date form has (5, 7, 9 or more): no fields are read.
  bool number = false;
  // No text but blanks.
  bool empty = false;
  // Text with no digit (no fields are read).
  bool no_digit = false;
  // An offset after the time of day (Z, UTC, +HH, +HH:MM, +HHMM), east of UTC in minutes.
  bool has_offset = false, blank_before_offset = false;
  // The offset follows a time of hours and minutes alone ('10:30+05:30').
  bool offset_after_minutes = false;
  std::int64_t offset_minutes = 0;
  bool in_common_form() const {
    return !padded && !slashed && !mixed_separators && !before_common_era && !short_fields && !short_year && !partial_date && !year_alone &&
           !unseparated && !six_digits && !number && !empty && !no_digit && !has_offset && !blank_before_offset;
  }
};
std::optional<WrittenMoment> written_moment(std::string_view text);
// The condition under which SQLite's date calls read the text x as the moment it writes: its first
// ten characters name a calendar day (DATE keeps '2024-02-30' as written and moves it on to 2 March
// only under a modifier; the day alone, since under a modifier 23:59:59.9996 rounds into the next
// one) and it is no number, which they read as a Julian day (a date or time text has a digit, a
// dash or colon and a digit; no number has). x is read three times: the caller repeats only a
// column, a literal or a cast of one.
Expression sqlite_reads_as_moment(const Expression& x);
// Days from 1970-01-01 to a day of the proleptic Gregorian calendar, and back.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);
DateParts civil_from_days(std::int64_t days);

}  // namespace vernatic::normalise

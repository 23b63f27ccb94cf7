// A safe cast (TRY_CAST, SAFE_CAST, TRY_CONVERT) of a literal text to a date or time type, read
// as the source reads it while the query is translated. The targets read such a text otherwise:
// SQLite keeps '2023-02-29' and '24:00:00' as written, DuckDB takes 24:00 for the next midnight,
// and none of them holds T-SQL's DATETIME ticks or SMALLDATETIME minutes, or rounds (or cuts)
// the digits of a second as the source does. So the value is worked out here: NULL where the
// text names no moment the source's type holds, else the moment rounded as the source's cast
// rounds it, written as a cast of that moment's text that every target reads exactly.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialect_type.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/error.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/call_results.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/parser/parser.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

enum class Clock { Date, Timestamp, Time };
// What the source's type holds of a second: a number of digits, T-SQL DATETIME's ticks of 1/300
// second (shown as milliseconds ending in 0, 3 or 7), or SMALLDATETIME's whole minutes.
enum class Held { Digits, Ticks, Minutes };
// How a source's text reads 24:00:00: not at all, or as the next day's midnight.
enum class Hour24 { Refused, NextDay };
// What a source's DATE makes of a text that also has a time of day: the whole text is checked, the
// time is not read (the text is left as written), or the text is no date.
enum class DateOfTimedText { Checked, DateOnly, Refused };
// (Unread: not known here, so the cast is left as written.)
enum class TimeOfDatedText { Taken, Refused, Unread };
// What a source's DATE or TIMESTAMP makes of a time of day alone: no value, or that time on
// 1900-01-01.
// Spark's is that time today, which is no value a translation can write.
enum class DatelessText { Null, DayZero, Today, Unread };
// How a source takes digits of a second past the six every target holds: its type holds them
// (and the translation rounds them to six), or its reading cuts them first.
enum class PastMicroseconds { Round, Cut };
// What a source makes of a text in a form the targets do not all read alike: its value, no value,
// or not known here (the cast is left as written).
enum class Form { Read, Null, Unread };
struct Forms {
  // Blanks around the text, for a DATE, a TIMESTAMP and a TIME (DuckDB's TIMESTAMP reads none).
  std::array<Form, 3> padded;
  Form short_fields, short_year, partial_date, unseparated, empty;
  Form year_alone, six_digits, number, no_digit;
  // An offset after the time of day, where the type holds none (a TIMESTAMP that is an instant
  // applies it).
  Form offset;
  // Blanks after a date of no time of day, per clock, where they are read otherwise than `padded`.
  std::optional<std::array<Form, 3>> blank_after_date = std::nullopt;
  // Date fields between slashes, and a year before 1 ('-0044-03-15', '0044-03-15 (BC)').
  Form slashed = Form::Unread, before_common_era = Form::Unread;
  // Date fields between a dash and a slash ('2024-01/05').
  Form mixed_separators = Form::Unread;
  // A blank between the time of day and its offset ('12:00:00 +05:30'), per clock (a TIME of a
  // dated text reads it as the TIMESTAMP does).
  std::array<Form, 3> blank_before_offset = {Form::Unread, Form::Unread, Form::Unread};
  // A tab, line feed or carriage return before the text (read as a blank is, or not known here), and
  // after it, per clock.
  Form control_before = Form::Unread;
  std::array<Form, 3> control_after = {Form::Unread, Form::Unread, Form::Unread};
  // Such a character after a time of day alone, for a TIME, where it is read otherwise than after a
  // dated text.
  Form control_after_time_alone = Form::Unread;
  // An offset after a time of hours and minutes alone, for a TIMESTAMP or a TIME ('10:30+05:30').
  Form offset_after_minutes = Form::Read;
};

// How each source's safe cast reads a text. A source not listed keeps its cast as written.
struct SafeCastReading {
  DialectSet sources;
  Hour24 hour_24;
  PastMicroseconds past_microseconds;
  // The most digits of a second a text may carry and be read here; a longer one is left as written.
  std::uint32_t most_digits;
  // The digits of TIMESTAMP and TIME written without them.
  std::uint32_t timestamp_digits, time_digits;
  // What its TIME makes of a text with a date: its time of day (midnight where it has none), or
  // no value.
  TimeOfDatedText time_of_dated_text;
  DateOfTimedText date_of_timed_text;
  DatelessText dateless_text;
  // Whether its dates run before 0001-01-01 and past 9999-12-31, which the targets' do not: a
  // value rounded past that day is left to the target's cast where it has such days; a year
  // before 1 is refused by name (the targets number those years otherwise, or hold none).
  bool years_past_9999;
  Forms forms;
  // Whether its TIMESTAMP is an instant kept as its UTC time: an offset moves the time written.
  bool instant_timestamp = false;
  // The last year a YYMMDD text names (its two digits run from the 99 years before it).
  std::int64_t last_two_digit_year = 0;
  // Whether a year of five digits or more names a day (that no target holds): where it does not, and
  // the source's dates end at 9999, a text of one is no value.
  bool long_years = false;
  // Whether its TIME holds 24:00:00, the end of a day, as a value of its own.
  bool time_of_hour_24 = false;
  // Whether the forms it reads as a target's stopping cast does are known (see kCastsStopOnNoValue):
  // where not, its safe cast of a computed text is left for such a target to refuse.
  bool forms_alike_known = false;
  // Whether it reads the words 'infinity', '-infinity' (no TIME) and 'epoch' (of any letter case, blanks
  // around them) as moments.
  bool moment_words = false;
  // Whether a text of digits alone is a count from 1970-01-01 00:00:00 UTC: of seconds below
  // 31536000000, of milliseconds, microseconds and nanoseconds from each thousandfold of that on.
  bool digits_count_from_epoch = false;
  // Whether a text of more digits of a second than it reads at all is no value (else it is not known here).
  bool long_fractions_null = false;
};
constexpr SafeCastReading kReadings[] = {
    // T-SQL as a session of the default language and date format reads it (year, month, day; two-digit years to
    // 2049). A year and month alone, or a year of two or three digits, it reads by that format: left as written.
    // No type of it reads more than seven digits of a second.
    {kTsqlFamily, Hour24::Refused, PastMicroseconds::Round, 7, 7, 7, TimeOfDatedText::Taken, DateOfTimedText::Checked,
     DatelessText::DayZero, false,
     {{Form::Read, Form::Read, Form::Read}, Form::Read, Form::Unread, Form::Unread, Form::Read, Form::Read, Form::Read, Form::Read,
      Form::Null, Form::Null, Form::Unread},
     false, 2049, false, false, false, false, false, true},
    // DuckDB reads no offset after a time of hours and minutes alone.
    // DuckDB reads a tab or a line break before the text as a blank; after it, only its DATE reads one
    // (its TIMESTAMP and TIME read no such character after a time of day, where they read a blank).
    // DuckDB's types of no time zone drop an offset; it has words for moments ('epoch', 'infinity'). Its
    // TIMESTAMP reads blanks before the text and after a time of day, not after a date alone. Its
    // TIMESTAMPTZ is an instant, read as its TIMESTAMP is and moved by an offset (a text of none is
    // taken in UTC, the zone the targets hold its value in).
    {kDuckDB, Hour24::NextDay, PastMicroseconds::Cut, 9, 6, 6, TimeOfDatedText::Taken, DateOfTimedText::DateOnly, DatelessText::Null,
     true,
     {{Form::Read, Form::Read, Form::Read}, Form::Read, Form::Read, Form::Null, Form::Null, Form::Null, Form::Null, Form::Null,
      Form::Null, Form::Unread, Form::Read, std::array{Form::Read, Form::Null, Form::Read}, Form::Read, Form::Read, Form::Null,
      std::array{Form::Read, Form::Null, Form::Read}, Form::Read, std::array{Form::Read, Form::Null, Form::Null}, Form::Read,
      Form::Null},
     true, 0, true, true, true, true},
    {kBigQuery, Hour24::Refused, PastMicroseconds::Round, 6, 6, 6, TimeOfDatedText::Refused, DateOfTimedText::Refused,
     DatelessText::Null, false,
     {{Form::Unread, Form::Unread, Form::Unread}, Form::Read, Form::Unread, Form::Null, Form::Null, Form::Null, Form::Null, Form::Null,
      Form::Null, Form::Null, Form::Null},
     true},
    // Spark's DATE reads the date and no further; its year has four digits or more (to seven, so six
    // digits alone are a year no target holds); an offset moves the time into the session's zone.
    {kSparkPair, Hour24::Refused, PastMicroseconds::Cut, 9, 6, 6, TimeOfDatedText::Taken, DateOfTimedText::DateOnly,
     DatelessText::Today, false,
     {{Form::Read, Form::Read, Form::Read}, Form::Read, Form::Null, Form::Read, Form::Null, Form::Null, Form::Read, Form::Unread,
      Form::Unread, Form::Unread, Form::Unread},
     false, 0, true},
    // Snowflake's types hold nine digits of a second; its times run from 00:00:00 to 23:59:59.999999999, and its DATE
    // takes any timestamp's text and drops the time (a text that is no timestamp is no date); an empty text, or one of no digit, is no value. Digits alone are a
    // count from the epoch, and which other forms, years and offsets it reads depends on its input formats:
    // those are left as written, as is a moment outside the years 1 to 9999.
    {kSnowflake, Hour24::Refused, PastMicroseconds::Round, 9, 9, 9, TimeOfDatedText::Unread, DateOfTimedText::Checked,
     DatelessText::Unread, true,
     {{Form::Unread, Form::Unread, Form::Unread}, Form::Unread, Form::Unread, Form::Unread, Form::Unread, Form::Null,
      Form::Unread, Form::Unread, Form::Unread, Form::Null, Form::Unread},
     false, 0, false, false, false, false, true},
};

// What the source makes of the text's form: nothing where it reads it.
std::optional<Form> form_reading(const WrittenMoment& w, const Forms& f, Clock clock, bool instant) {
  // A TIME of a text with a date reads it as the TIMESTAMP does.
  const Clock read_as = clock == Clock::Time && w.has_date ? Clock::Timestamp : clock;
  const std::size_t at = static_cast<std::size_t>(read_as);
  const bool blank_after_date = w.blank_after_date && f.blank_after_date;
  const std::pair<bool, Form> marks[] = {{w.empty, f.empty},
                                         {w.padded, f.padded[at]},
                                         {blank_after_date, f.blank_after_date ? (*f.blank_after_date)[at] : Form::Read},
                                         {w.slashed, f.slashed},
                                         {w.before_common_era, f.before_common_era},
                                         {w.blank_before_offset, f.blank_before_offset[at]},
                                         {w.mixed_separators, f.mixed_separators},
                                         {w.short_fields, f.short_fields}, {w.short_year, f.short_year},
                                         {w.partial_date, f.partial_date}, {w.unseparated, f.unseparated},
                                         {w.year_alone, f.year_alone},     {w.six_digits, f.six_digits},
                                         {w.has_offset && !instant, f.offset},
                                         {w.offset_after_minutes && clock != Clock::Date, f.offset_after_minutes}};
  // A number, or a text of no digit, has no fields to read: no source's reading of one is a value here.
  if (w.number || w.no_digit) return (w.number ? f.number : f.no_digit) == Form::Null ? Form::Null : Form::Unread;
  std::optional<Form> worst;
  for (const auto& [marked, form] : marks)
    if (marked && form != Form::Read && (!worst || form == Form::Unread)) worst = form;
  return worst;
}

struct Day {
  std::int64_t year, month, day;
};
constexpr Day kFirstDay{1, 1, 1};
constexpr Day kLastDay{9999, 12, 31};

// A source's type by its name, where the name is not the tree's own DATE, TIMESTAMP or TIME.
struct NamedTimeType {
  DialectSet sources;
  std::string_view name;
  std::uint32_t digits;
  Held held;
  // The most digits of a second its texts may carry (T-SQL's DATETIME reads three).
  std::uint32_t most_digits;
  Day first, last;
  // An instant kept as its UTC time, which an offset moves (Snowflake's TIMESTAMP_LTZ).
  bool instant = false;
};
constexpr NamedTimeType kNamedTypes[] = {
    {kTsqlFamily, "DATETIME", 3, Held::Ticks, 3, {1753, 1, 1}, kLastDay},
    {kTsqlFamily, "SMALLDATETIME", 0, Held::Minutes, 3, {1900, 1, 1}, {2079, 6, 6}},
    {kTsqlFamily, "DATETIME2", 7, Held::Digits, 7, kFirstDay, kLastDay},
    {kDuckDB, "TIMESTAMP_S", 0, Held::Digits, 9, kFirstDay, kLastDay},
    {kDuckDB, "TIMESTAMP_MS", 3, Held::Digits, 9, kFirstDay, kLastDay},
    // (DuckDB's DATETIME is its TIMESTAMP.)
    {kDuckDB, "DATETIME", 6, Held::Digits, 9, kFirstDay, kLastDay},
    {kBigQuery, "DATETIME", 6, Held::Digits, 6, kFirstDay, kLastDay},
    {kSnowflake, "TIMESTAMPNTZ", 9, Held::Digits, 9, kFirstDay, kLastDay},
    // (Snowflake's DATETIME is its TIMESTAMP_NTZ.)
    {kSnowflake, "DATETIME", 9, Held::Digits, 9, kFirstDay, kLastDay},
    {kSnowflake, "TIMESTAMPLTZ", 9, Held::Digits, 9, kFirstDay, kLastDay, true},
};
// TRY_CONVERT styles that read the text in the form above (ODBC canonical and ISO 8601 with or without
// its zone, the date alone among them).
constexpr std::int64_t kIsoStyles[] = {20, 21, 23, 120, 121, 126, 127};

struct TimeType {
  Clock clock = Clock::Timestamp;
  std::uint32_t digits = 6;
  Held held = Held::Digits;
  std::uint32_t most_digits = 9;
  Day first = kFirstDay, last = kLastDay;
  // An instant kept as its UTC time (the source's TIMESTAMP), which applies an offset.
  bool instant = false;
};

// A type the parser keeps by name, with the one digit of a second it may name: `DATETIMEOFFSET(3)` is
// the name and 3; nothing where the brackets hold anything else.
struct NamedDigits {
  std::string_view name;
  std::optional<std::uint32_t> digits;
};
std::optional<NamedDigits> named_digits(std::string_view name) {
  const std::size_t open = name.find('(');
  if (open == std::string_view::npos || name.back() != ')') return NamedDigits{name, std::nullopt};
  const std::string_view inside = name.substr(open + 1, name.size() - open - 2);
  if (inside.size() != 1 || inside[0] < '0' || inside[0] > '9') return std::nullopt;
  return NamedDigits{name.substr(0, open), static_cast<std::uint32_t>(inside[0] - '0')};
}

std::optional<TimeType> time_type_of(const DataType& t, const SafeCastReading& r, DialectType source) {
  if (t.is<DT::Date>()) return TimeType{Clock::Date, 0};
  // A type naming fewer digits than the source holds is read here only where the source's cast is
  // known to round to them.
  auto named_digits_read = [&](std::optional<std::uint32_t> named, std::uint32_t held) {
    return !named || *named >= held || kRoundsToNamedDigits.has(source);
  };
  // A source whose TIMESTAMP is an instant names it with a zone; the targets hold it as its UTC time.
  if (const auto* ts = t.get_if<DT::Timestamp>(); ts && (!ts->timezone || r.instant_timestamp)) {
    if (!named_digits_read(ts->precision, r.timestamp_digits)) return std::nullopt;
    return TimeType{Clock::Timestamp, ts->precision.value_or(r.timestamp_digits), Held::Digits, 9, kFirstDay, kLastDay,
                    ts->timezone};
  }
  if (const auto* tm = t.get_if<DT::Time>(); tm && !tm->timezone) {
    if (!named_digits_read(tm->precision, r.time_digits)) return std::nullopt;
    return TimeType{Clock::Time, tm->precision.value_or(r.time_digits)};
  }
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return std::nullopt;
  const std::optional<NamedDigits> named = named_digits(custom->name);
  if (!named) return std::nullopt;
  const auto [name, digits] = *named;
  for (const NamedTimeType& n : kNamedTypes) {
    if (!n.sources.has(source) || !iequals(name, n.name)) continue;
    if (digits && (n.held != Held::Digits || *digits > n.digits || !named_digits_read(digits, n.digits))) return std::nullopt;
    return TimeType{Clock::Timestamp, digits.value_or(n.digits), n.held, n.most_digits, n.first, n.last, n.instant};
  }
  return std::nullopt;
}

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kDay = 86'400 * kSecond;

std::int64_t ten_to(std::uint32_t n) {
  std::int64_t v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

std::int64_t day_number(const Day& d) { return days_from_civil(d.year, d.month, d.day); }

// The moment the source's cast gives, in days and nanoseconds of the day: nothing where it gives
// NULL. `kept` is the digits of a second the written value carries.
struct Moment {
  std::int64_t day = 0, nanos = 0;
  std::uint32_t kept = 0;
};
enum class Reading { Null, Value, Unread, PastLastDay, BeforeFirstDay };

// The moment a text of digits alone counts from 1970-01-01 00:00:00 UTC, by its size (see
// digits_count_from_epoch): nothing for any other text, or a count too large to read.
std::optional<Moment> moment_of_epoch_count(std::string_view text, Clock clock) {
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t count = 0;
  for (char c : text) count = count * 10 + (c - '0');
  std::int64_t per_second = 1;
  for (const std::int64_t edge : {std::int64_t{31'536'000'000}, std::int64_t{31'536'000'000'000}, std::int64_t{31'536'000'000'000'000}})
    if (count >= edge) per_second *= 1000;
  const std::int64_t seconds = count / per_second;
  Moment m;
  m.day = days_from_civil(1970, 1, 1) + seconds / 86400;
  if (m.day > day_number(kLastDay)) return std::nullopt;
  if (clock != Clock::Date) {
    m.nanos = (seconds % 86400) * kSecond + (count % per_second) * (kSecond / per_second);
    m.kept = 9;
  }
  return m;
}

Reading read_moment(const WrittenMoment& w, const TimeType& type, const SafeCastReading& r, Moment& out) {
  if (const std::optional<Form> form = form_reading(w, r.forms, type.clock, type.instant))
    return *form == Form::Null ? Reading::Null : Reading::Unread;
  const bool date_only = type.clock == Clock::Date && w.has_time && r.date_of_timed_text == DateOfTimedText::DateOnly;
  if (type.clock == Clock::Date && w.has_time && w.has_date && r.date_of_timed_text == DateOfTimedText::Refused)
    return Reading::Null;
  if (!w.has_date && type.clock != Clock::Time && r.dateless_text != DatelessText::DayZero)
    return r.dateless_text == DatelessText::Null ? Reading::Null : Reading::Unread;
  // A type of fewer digits than its source reads takes no text of more (T-SQL's DATETIME).
  if (w.fraction.size() > std::min(type.most_digits, r.most_digits) && type.most_digits < r.most_digits && !date_only)
    return Reading::Null;
  if (w.fraction.size() > r.most_digits && !date_only) return r.long_fractions_null ? Reading::Null : Reading::Unread;
  if (type.clock == Clock::Time && w.has_date && r.time_of_dated_text == TimeOfDatedText::Refused) return Reading::Null;
  std::int64_t year = w.year;
  if (w.six_digits) year += r.last_two_digit_year / 100 * 100 - (year > r.last_two_digit_year % 100 ? 100 : 0);
  // Year 0 and the years before it are calendar years where the source's years run before 1: each is
  // checked as its year of 1 to 400 (the calendar repeats every 400 years).
  const std::int64_t in_cycle = (year % 400 + 400) % 400;
  const std::int64_t checked_year = r.years_past_9999 && year <= 0 ? (in_cycle == 0 ? 400 : in_cycle) : year;
  if (w.has_date && !names_calendar_day(DateParts{checked_year, w.month, w.day})) return Reading::Null;
  // A day the calendar lacks is no value whether the TIME reads the date or not.
  if (type.clock == Clock::Time && w.has_date && r.time_of_dated_text == TimeOfDatedText::Unread) return Reading::Unread;
  if (date_only) {
    out.day = days_from_civil(year, w.month, w.day);
    return out.day < day_number(kFirstDay) ? Reading::BeforeFirstDay : Reading::Value;
  }
  std::int64_t fraction = 0;
  for (std::size_t i = 0; i < 9; ++i) fraction = fraction * 10 + (i < w.fraction.size() ? w.fraction[i] - '0' : 0);
  std::int64_t day = w.has_date ? days_from_civil(year, w.month, w.day) : days_from_civil(1900, 1, 1);
  if (w.has_time) {
    if (w.minute > 59 || w.second > 59) return Reading::Null;
    if (w.hour == 24) {
      if (w.minute != 0 || w.second != 0 || fraction != 0 || r.hour_24 == Hour24::Refused) return Reading::Null;
      // A TIME of 24:00:00 is a value of its own where the source reads the hour at all.
      if (type.clock == Clock::Time && !w.has_date) return Reading::Unread;
    } else if (w.hour > 23) {
      return Reading::Null;
    }
  }
  std::int64_t nanos = ((w.hour * 60 + w.minute) * 60 + w.second) * kSecond;
  if (type.instant) nanos -= w.offset_minutes * 60 * kSecond;
  if (r.past_microseconds == PastMicroseconds::Cut) fraction -= fraction % 1000;
  switch (type.held) {
    case Held::Ticks: {
      const std::int64_t micros = fraction / 1000;
      const std::int64_t ticks = (micros * 3 + 5000) / 10000;
      nanos += (ticks * 10 + 1) / 3 * 1'000'000;
      out.kept = 3;
      break;
    }
    case Held::Minutes: {
      const std::int64_t millis = w.second * 1000 + fraction / 1'000'000;
      nanos = ((w.hour * 60 + w.minute) + (millis + 30001) / 60000) * 60 * kSecond;
      out.kept = 0;
      break;
    }
    case Held::Digits: {
      // Nine digits is the value as written, read unrounded.
      const std::uint32_t own = type.clock == Clock::Date || type.digits >= 9 ? 9 : type.digits;
      const std::int64_t step = ten_to(9 - own);
      nanos += (fraction + step / 2) / step * step;
      out.kept = type.clock == Clock::Date ? 0 : std::min<std::uint32_t>(own, 6);
      if (own > 6 && own < 9) {
        // Past six digits no target holds the value: it is rounded to six, as near as they come,
        // but never into the next day, which would move a last moment of the day to midnight.
        const std::int64_t held = (nanos + 500) / 1000 * 1000;
        nanos = held / kDay == nanos / kDay ? held : held - 1000;
      }
      break;
    }
  }
  day += nanos / kDay - (nanos % kDay < 0);
  nanos = (nanos % kDay + kDay) % kDay;
  // A time of day rounded past midnight wraps as the source's does.
  if (type.clock == Clock::Time) day = 0;
  if (type.clock == Clock::Date) nanos = 0, day = w.has_date ? days_from_civil(year, w.month, w.day) : days_from_civil(1900, 1, 1);
  if (r.years_past_9999 && day > day_number(kLastDay)) return Reading::PastLastDay;
  if (r.years_past_9999 && type.clock != Clock::Time && day < day_number(kFirstDay)) return Reading::BeforeFirstDay;
  if (type.clock != Clock::Time && (day < day_number(type.first) || day > day_number(type.last))) return Reading::Null;
  out.day = day;
  out.nanos = nanos;
  return Reading::Value;
}

std::string two(std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string moment_text(const Moment& m, Clock clock) {
  std::string out;
  if (clock != Clock::Time) {
    const DateParts d = civil_from_days(m.day);
    std::string year = std::to_string(d.year);
    out = std::string(4 - std::min<std::size_t>(4, year.size()), '0') + year + "-" + two(d.month) + "-" + two(d.day);
    if (clock == Clock::Date) return out;
    out += " ";
  }
  const std::int64_t seconds = m.nanos / kSecond;
  out += two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  std::string fraction = std::to_string(m.nanos % kSecond + kSecond).substr(1, m.kept);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// The type the worked-out value is cast to: it holds the value's digits, so no target's cast
// rounds or cuts it again.
DataType exact_type(Clock clock) {
  if (clock == Clock::Date) return DataType(DT::Date{});
  if (clock == Clock::Time) return DataType(DT::Time{6u, false});
  return DataType(DT::Timestamp{6u, false});
}

const SafeCastReading* reading_of(DialectType source) {
  for (const SafeCastReading& r : kReadings)
    if (r.sources.has(source)) return &r;
  return nullptr;
}

bool iso_style(const Expression& style) {
  const CompactText* n = number_text(style);
  if (!n) return false;
  for (std::int64_t s : kIsoStyles)
    if (n->view() == std::to_string(s)) return true;
  return false;
}

// Targets whose casts read no blanks before a text, and whose DATE reads a text's time of day too
// (SQLite's DATE moves '2024-01-05 02:00:00+05:30' to the day before, and gives NULL for a last
// moment of 9999 it rounds into the next year): where the source reads blanks the text is read
// without those before it, and where its DATE reads the date alone, its first ten characters.
constexpr DialectSet kCastsReadWholeTexts = DialectSet::of(DialectType::SQLite);

// Targets that hold milliseconds and read a text's further digits only as written: where the
// source's reading cuts a second past six digits, the text is cut there before the target reads it
// (the six are then the value, whatever a seventh would round to).
constexpr DialectSet kCastsKeepSixWrittenDigits = DialectSet::of(DialectType::SQLite);
// Targets that round a text's digits past the sixth: where the source cuts them, the text is cut
// there too, a call's text included.
constexpr DialectSet kCastsRoundPastSixDigits = DialectSet::of(DialectType::PostgreSQL);

// Targets without a safe cast whose cast of a text that is no value of the type stops the query:
// their cast is reached only by a text of a form both readings take alike, a real day of the
// calendar, and any other text is NULL.
constexpr DialectSet kCastsStopOnNoValue = DialectSet::of(DialectType::PostgreSQL);

// The pattern of the texts the source's safe cast reads as a value in the form a stopping cast reads
// alike: a date of four-digit year (a real day: months of 30 and 31 days, February's 29th in leap
// years), then for a clock a time of day within a day and an offset, blanks around where the source
// reads them. The checks before it have taken out what the source reads otherwise.
// Which texts of a TIME the pattern takes: a time alone, a date and its time (which a stopping TIME
// reads through its timestamp: it reads no zone letter after a date), or a date alone (which a
// source's TIME takes as midnight). A DATE's or TIMESTAMP's pattern is one.
enum class TimeText { Alone, Dated, DateAlone };

// An offset of two digits of hours, then minutes and seconds, as the source reads it: of any size.
constexpr std::string_view kAnyOffset = "[+-][0-9]{2}(:?[0-9]{2}(:[0-9]{2})?)?";

// The interval of the numeric offset that ends a text, hours, minutes and seconds each of its sign (the
// minutes and seconds of any size, as the source adds them).
Expression offset_interval(Expression text) {
  return cast_node(call("REGEXP_REPLACE", args_of(std::move(text), str_lit("^.*([+-])([0-9]{2}):?([0-9]{2})?(:([0-9]{2}))?[ \t\n\r]*$"),
                                                  str_lit("\\1\\2 hours \\10\\3 minutes \\10\\5 seconds"))),
                   DataType(DT::Interval{}));
}

// The texts of a year of seven digits past the last of a stopping target's DATE (PostgreSQL's 5874897), whatever
// follows the year (the reading matches a whole text).
constexpr std::string_view kPastLastLongDateYear =
    "^[ \t\n\r]*0*(587489[89]|58749[0-9]{2}|587[5-9][0-9]{3}|58[89][0-9]{4}|59[0-9]{5})[-/].*$";

// A real day of the calendar, of a year of `year` (`leap` its leap years) and months and days between `sep`s, of
// one digit where `f` allows it.
std::string day_pattern(const std::string& year, const std::string& leap, const std::string& sep, const std::string& f) {
  return "(" + year + sep + "((" + f + "[13578]|1[02])" + sep + "(" + f + "[1-9]|[12][0-9]|3[01])|(" + f + "[469]|11)" + sep + "(" + f +
         "[1-9]|[12][0-9]|30)|" + f + "2" + sep + "(" + f + "[1-9]|1[0-9]|2[0-8]))|" + leap + sep + f + "2" + sep + "29)";
}

// A date of a year before 1 as DuckDB writes it, ' (BC)' after it, of a year a stopping DATE holds too (to 4713 BC):
// a year Y BC is leap where Y - 1 is.
std::string before_common_era_pattern(const SafeCastReading& r) {
  const std::string f = r.forms.short_fields == Form::Read ? "0?" : "";
  const std::string year = "(000[1-9]|00[1-9][0-9]|0[1-9][0-9]{2}|[1-3][0-9]{3}|4[0-6][0-9]{2}|470[0-9]|471[0-3])";
  const std::string leap = "([0-9]{2}(0[59]|[13579][37]|[2468][159])|([02468][048]|[13579][26])01)";
  return "^" + day_pattern(year, leap, "-", f) + " [(][Bb][Cc][)]$";
}

std::string alike_form_pattern(const TimeType& type, const SafeCastReading& r, TimeText of = TimeText::Alone) {
  const std::string f = r.forms.short_fields == Form::Read ? "0?" : "";
  // (Zeros before a year of four digits are read as the year by both: '02024-02-29'.)
  // (A source whose years run past 9999 reads one of five digits as both read it: every type of either
  // holds the years to 99999.)
  const std::string zeros = r.years_past_9999 ? "0*" : "";
  // (A DATE of either holds a year of six and seven digits too, the stopping cast's to its last (checked apart by
  // the guard); their timestamps end at other moments of year 294247.)
  const bool six_digit_years = r.years_past_9999 && type.clock == Clock::Date;
  const std::string long_year = r.years_past_9999 ? (six_digit_years ? "|[1-9][0-9]{4,5}|[1-5][0-9]{6}" : "|[1-9][0-9]{4}") : "";
  const std::string six_digit_leap =
      six_digit_years ? "|[1-9][0-9]{3}(0[48]|[2468][048]|[13579][26])|[1-9][0-9]([02468][048]|[13579][26])00"
                        "|[1-5][0-9]{4}(0[48]|[2468][048]|[13579][26])|[1-5][0-9]{2}([02468][048]|[13579][26])00"
                      : "";
  const std::string long_leap =
      r.years_past_9999 ? "|[1-9][0-9]{2}(0[48]|[2468][048]|[13579][26])|[1-9]([02468][048]|[13579][26])00" + six_digit_leap : "";
  const std::string year = zeros + "([1-9][0-9]{3}|0[1-9][0-9]{2}|00[1-9][0-9]|000[1-9]" + long_year + ")";
  const std::string leap = zeros + "([0-9]{2}(0[48]|[2468][048]|[13579][26])|([2468][048]|[13579][26]|0[48])00" + long_leap + ")";
  auto date_by = [&](const std::string& sep) { return day_pattern(year, leap, sep, f); };
  std::string date = date_by("-");
  if (r.forms.slashed == Form::Read) date = "(" + date + "|" + date_by("/") + ")";
  const std::string sixty = r.forms.short_fields == Form::Read ? "[0-5]?[0-9]" : "[0-5][0-9]";
  // An offset follows the seconds: two digits of hours, then minutes and seconds, or a zone letter or
  // name. An instant is moved by it, so its offset is one the stopping cast holds too (hours to 15); a
  // type that drops it reads any (the offset is taken off the text before the cast).
  const std::string numeric = type.instant ? "[+-](0[0-9]|1[0-5])(:?[0-5][0-9](:[0-5][0-9])?)?" : std::string(kAnyOffset);
  const std::string offset = r.forms.offset == Form::Null ? "" : "( ?" + numeric + "|Z| [Uu][Tt][Cc])?";
  const std::string time = "(" + f + "[0-9]|1[0-9]|2[0-3]):" + sixty + "(:" + sixty + "([.][0-9]*)?" + offset + ")?";
  const std::string timed = time;
  // (A tab between the date and the time reads as a blank does.)
  const std::string between = r.forms.control_before == Form::Read ? "[ T\t]" : "[ T]";
  // (The end of a day, where the source's TIME holds it, as a stopping TIME does.)
  const std::string time_alone = type.clock == Clock::Time && r.time_of_hour_24 ? "(" + timed + "|24:00(:00([.]0*)?" + offset + ")?)" : timed;
  std::string body;
  // (A DATE that reads the date alone takes anything after it.)
  if (type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::DateOnly) body = date + "([^0-9].*)?";
  else if (type.clock != Clock::Time) body = date + "(" + between + timed + ")?";
  else if (of == TimeText::Dated) body = date + between + timed;
  else if (of == TimeText::DateAlone) body = date;
  else body = time_alone;
  const std::string blanks = r.forms.padded[static_cast<std::size_t>(type.clock)] == Form::Read
                                 ? (r.forms.control_before == Form::Read ? "[ \t\n\r]*" : " *")
                                 : "";
  return "^" + blanks + body + blanks + "$";
}

// A safe cast as the plain cast of its value, reached only by a text of the pattern above.
Expression guarded_plain_cast(Expression node, const Expression& x, const TimeType& type, const SafeCastReading& r) {
  Expression cast;
  if (Function* f = node.get_if<Kind::Function>()) cast = cast_node(std::move(f->args[1]), std::move(f->args[0].get<Kind::DataType>()));
  else cast = Expression::make<Kind::Cast>(std::move(*node.get_as<Cast>()));
  Expression written = without_parens(x).is(Kind::Column) ? text_of(x.clone()) : x.clone();
  if (r.forms.short_year == Form::Read) {
    // A year of one to three digits is the year of those digits: zeros before it make it one of four (the pattern
    // takes zeros before a year), which the stopping cast reads as such, not as a year of this century.
    auto padded = [](Expression text) {
      return call("REGEXP_REPLACE", args_of(text_of(std::move(text)), str_lit("^([ \t\n\r]*)([0-9]{1,3}[-/])"), str_lit("\\1000\\2")));
    };
    written = padded(std::move(written));
    cast.get<Kind::Cast>().this_ = padded(std::move(cast.get<Kind::Cast>().this_));
  }
  if (type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::DateOnly) {
    // The date alone, up to what follows it: the substring a pattern's group matches.
    SubstringFunc date;
    date.this_ = text_of(written.clone());
    date.start = str_lit("^[ \t\n\r]*([0-9]+[-/][0-9]+[-/][0-9]+)");
    cast.get<Kind::Cast>().this_ = Expression::make<Kind::Substring>(std::move(date));
  }
  Expression guard = regexp_like_of(text_of(written.clone()), str_lit(alike_form_pattern(type, r)), std::nullopt);
  // A DATE's year of seven digits past the stopping cast's last is no text it reads.
  if (type.clock == Clock::Date && r.years_past_9999)
    guard = binary<Kind::And>(std::move(guard), not_node(regexp_like_of(text_of(written.clone()), str_lit(kPastLastLongDateYear), std::nullopt)));
  std::vector<std::pair<Expression, Expression>> whens;
  if (type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::DateOnly && r.forms.before_common_era == Form::Read) {
    // A year before 1, which the stopping cast reads written ' BC'; one it holds no such year for is no value it reads.
    SubstringFunc date;
    date.this_ = text_of(written.clone());
    date.start = str_lit("^([0-9]+-[0-9]+-[0-9]+)");
    DPipe bc;
    bc.this_ = Expression::make<Kind::Substring>(std::move(date));
    bc.expression = str_lit(" BC");
    whens.emplace_back(regexp_like_of(text_of(written.clone()), str_lit(before_common_era_pattern(r)), std::nullopt),
                       cast_node(Expression::make<Kind::DPipe>(std::move(bc)), exact_type(Clock::Date)));
    whens.emplace_back(regexp_like_of(text_of(written.clone()), str_lit("^.* [(][Bb][Cc][)]$"), std::nullopt),
                       cast_node(null_node(), exact_type(Clock::Date)));
  }
  if (type.clock == Clock::Time && r.time_of_dated_text == TimeOfDatedText::Taken) {
    Expression through = cast.clone();
    Expression& operand = through.get<Kind::Cast>().this_;
    operand = cast_node(std::move(operand), exact_type(Clock::Timestamp));
    whens.emplace_back(regexp_like_of(text_of(written.clone()), str_lit(alike_form_pattern(type, r, TimeText::Dated)), std::nullopt),
                       std::move(through));
    whens.emplace_back(regexp_like_of(text_of(written.clone()), str_lit(alike_form_pattern(type, r, TimeText::DateAlone)), std::nullopt),
                       cast_node(str_lit("00:00:00"), exact_type(Clock::Time)));
  }
  // An instant of an offset the stopping cast holds no such offset for: the time read in UTC, moved back by it.
  std::optional<std::pair<Expression, Expression>> wide;
  if (type.instant && r.forms.offset != Form::Null) {
    TimeType any_offset = type;
    any_offset.instant = false;
    Expression in_utc = cast.clone();
    Expression& operand = in_utc.get<Kind::Cast>().this_;
    operand = call("REGEXP_REPLACE", args_of(std::move(operand),
                                             str_lit("(:[0-9]{1,2}([.][0-9]*)?) ?" + std::string(kAnyOffset) + "([ \t\n\r]*)$"),
                                             str_lit("\\1+00\\5")));
    wide.emplace(regexp_like_of(text_of(written.clone()), str_lit(alike_form_pattern(any_offset, r)), std::nullopt),
                 binary<Kind::Sub>(std::move(in_utc), offset_interval(text_of(written.clone()))));
  }
  whens.emplace_back(std::move(guard), std::move(cast));
  if (wide) whens.push_back(std::move(*wide));
  return case_node(std::nullopt, std::move(whens), cast_node(null_node(), exact_type(type.clock)));
}

// Targets that replace by a regular expression: the cut takes the digits after the seconds' point
// wherever it stands (fields of one digit, blanks before the text).
constexpr DialectSet kCastsCutByPattern = DialectSet::of(DialectType::PostgreSQL);

// x with the digits past the sixth of a second cut, where it writes its seconds as a timestamp or,
// for a TIME, as a time alone does; any other text as it is. x is read several times.
Expression cut_past_microseconds(Expression x, Clock clock, DialectType target) {
  if (kCastsCutByPattern.has(target))
    return call("REGEXP_REPLACE", args_of(std::move(x), str_lit("([0-9]:[0-9]{1,2}[.][0-9]{6})[0-9]+"), str_lit("\\1")));
  std::vector<std::pair<Expression, Expression>> whens;
  for (const std::int64_t point : {std::int64_t{20}, std::int64_t{9}}) {
    if (point == 9 && clock != Clock::Time) continue;
    Expression at_point = binary<Kind::Eq>(call("SUBSTR", args_of(x.clone(), int_lit(point), int_lit(1))), str_lit("."));
    DPipe joined;
    joined.this_ = call("SUBSTR", args_of(x.clone(), int_lit(1), int_lit(point + 6)));
    joined.expression = call("LTRIM", args_of(call("SUBSTR", args_of(x.clone(), int_lit(point + 7))), str_lit("0123456789")));
    whens.emplace_back(std::move(at_point), Expression::make<Kind::DPipe>(std::move(joined)));
  }
  return case_node(std::nullopt, std::move(whens), std::move(x));
}

Expression& operand_of(Expression& node) {
  if (Function* f = node.get_if<Kind::Function>()) return f->args[1];
  return node.get_as<Cast>()->this_;
}

// Targets whose cast of a text to TIME reads a duration: a date alone as a count of seconds
// ('2024-01-05' as 00:20:24), digits alone as one ('12' as 00:00:12), hours past 23. A text of no
// time of day reaches their TIME through their timestamp, which reads the date and no count, and a
// time read past a day is none.
constexpr DialectSet kTimeCastsReadDurations = DialectSet::of(DialectType::MySQL);

Expression like_text(const Expression& x, std::string_view pattern) {
  LikeOp op;
  op.left = x.clone();
  op.right = str_lit(pattern);
  return Expression::make<Kind::Like>(std::move(op));
}

// Targets without regular expressions: a run of digits is matched by GLOB's character classes.
constexpr DialectSet kTextPatternsByGlob = DialectSet::of(DialectType::SQLite);

// Whether the text x (of any length: a cast to a text of a few characters would cut the digits off) carries
// more than `most` digits of a second after its seconds (of one digit or two). A LIKE cannot tell a digit
// from an offset's sign or a blank after it, so the digits are matched as digits.
Expression more_digits_of_second(const Expression& x, std::uint32_t most, DialectType target) {
  if (kTextPatternsByGlob.has(target)) {
    std::string run;
    for (std::uint32_t i = 0; i <= most; ++i) run += "[0-9]";
    return paren(binary<Kind::Or>(binary<Kind::Glob>(x.clone(), str_lit("*[0-9]:[0-9]." + run + "*")),
                                  binary<Kind::Glob>(x.clone(), str_lit("*[0-9]:[0-9][0-9]." + run + "*"))));
  }
  return regexp_like_of(x.clone(), str_lit("[0-9]:[0-9]{1,2}[.][0-9]{" + std::to_string(most + 1) + "}"), std::nullopt);
}

Expression any_of(std::vector<Expression> conditions) {
  Expression out = paren(std::move(conditions.front()));
  for (std::size_t i = 1; i < conditions.size(); ++i) out = binary<Kind::Or>(std::move(out), paren(std::move(conditions[i])));
  return out;
}

// The latest time of day a type of so coarse a hold rounds into the next day: a text of the day
// before the first at that time names the first day.
std::optional<std::string_view> last_rounded_up(Held held) {
  if (held == Held::Ticks) return "23:59:59.999";
  if (held == Held::Minutes) return "23:59:29.999";
  return std::nullopt;
}

// The text of the moment where a type's range starts (`past` false) or ends, as a text in the common
// form compares with it: a text before the first, or from the end on, is no value of the type.
std::string range_edge(const TimeType& type, bool past) {
  const std::optional<std::string_view> up = last_rounded_up(type.held);
  const std::int64_t day = day_number(past ? type.last : type.first) + (up ? (past ? 0 : -1) : (past ? 1 : 0));
  Moment m;
  m.day = day;
  std::string out = moment_text(m, Clock::Date);
  return up ? out + " " + std::string(*up) : out;
}

// A safe cast of a computed text, checked on each row by the source's reading where the target's
// cast reads the text otherwise: NULL for a text the source reads as no value (hour 24, a date for
// a source whose TIME takes none, a time alone where its dates need a day, more digits than its type
// reads, a moment outside its type's range), the source's day 0 for an empty text where it reads
// one, and a dated text's time of day taken through the target's timestamp where its TIME reads the
// date as a count. The checks are on the common form the texts are written in; x is read once per
// check, so only a column, a literal or a cast of one is checked.
Expression checked_safe_time_cast(Expression node, const Expression& x, const TimeType& type, const SafeCastReading& r,
                                  DialectType target) {
  if (type.held == Held::Minutes) {
    // Whole minutes are the plain cast's rounding of the text read to milliseconds.
    DataType to = node.is(Kind::Function) ? std::move(node.get<Kind::Function>().args[0].get<Kind::DataType>())
                                          : std::move((node.is(Kind::TryCast) ? node.get<Kind::TryCast>() : node.get<Kind::SafeCast>()).to);
    Cast read;
    read.this_ = x.clone();
    read.to = custom_type("DATETIME2(3)");
    node = cast_node(Expression::make<Kind::TryCast>(std::move(read)), std::move(to));
  }
  // Read as a text, the whole of it (a text type of no length may be cut to a few characters): a column
  // of a date type (unknown here) is no operand of TRIM on DuckDB.
  const Expression trimmed = call("TRIM", args_of(without_parens(x).is(Kind::Column) ? text_of(x.clone()) : x.clone()));
  auto like = [&trimmed](std::string_view pattern) { return like_text(trimmed, pattern); };
  // A check the target's own reading shares is left out.
  const SafeCastReading* own = reading_of(target);
  std::vector<Expression> no_value;
  if (r.hour_24 == Hour24::Refused && (type.clock != Clock::Date || r.date_of_timed_text == DateOfTimedText::Checked) &&
      !(own && own->hour_24 == Hour24::Refused && (type.clock != Clock::Date || own->date_of_timed_text == r.date_of_timed_text)))
    no_value.push_back(binary<Kind::Or>(binary<Kind::Or>(like("24:%"), like("% 24:%")), like("%T24:%")));
  const bool dated_only = type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::Refused;
  if (dated_only && !(own && own->date_of_timed_text == DateOfTimedText::Refused))
    no_value.push_back(binary<Kind::Or>(like("%:%"), not_node(like("%-%"))));
  if (type.clock == Clock::Time && r.time_of_dated_text == TimeOfDatedText::Refused &&
      !(own && own->time_of_dated_text == TimeOfDatedText::Refused))
    no_value.push_back(binary<Kind::Or>(like("%-%"), not_node(like("%:%"))));
  if (type.clock != Clock::Time && r.dateless_text == DatelessText::Null && !dated_only &&
      !(own && own->dateless_text == DatelessText::Null))
    no_value.push_back(binary<Kind::Or>(like("_:%"), like("__:%")));
  if (type.most_digits < r.most_digits) no_value.push_back(like("%:__." + std::string(type.most_digits + 1, '_') + "%"));
  // More digits than any type of the source reads, which the target's cast takes (cut or rounded): no value.
  if (r.long_fractions_null && !(own && own->long_fractions_null) &&
      !(type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::DateOnly))
    no_value.push_back(more_digits_of_second(text_of(x.clone()), r.most_digits, target));
  // Digits alone, where no form of them is a value of the source's (MariaDB reads '20240105' as a
  // date, and as a time through it): every digit taken out leaves nothing.
  auto digits_alone = [](const SafeCastReading& of) {
    return of.forms.unseparated == Form::Null && of.forms.six_digits == Form::Null && of.forms.number == Form::Null;
  };
  if (digits_alone(r) && !(own && digits_alone(*own))) {
    Expression left = trimmed.clone();
    for (char digit = '0'; digit <= '9'; ++digit) left = call("REPLACE", args_of(std::move(left), str_lit(std::string(1, digit)), str_lit("")));
    no_value.push_back(binary<Kind::And>(binary<Kind::Neq>(trimmed.clone(), str_lit("")), binary<Kind::Eq>(std::move(left), str_lit(""))));
  }
  // The text as written, its blanks too.
  const Expression written = without_parens(x).is(Kind::Column) ? text_of(x.clone()) : x.clone();
  // A TIMESTAMP (and a TIME, which reads a dated text as one) of a date alone followed by blanks,
  // where the source reads none.
  const std::size_t as_timestamp = static_cast<std::size_t>(Clock::Timestamp);
  if (type.clock != Clock::Date && r.forms.blank_after_date && (*r.forms.blank_after_date)[as_timestamp] == Form::Null)
    no_value.push_back(binary<Kind::And>(like_text(written, "% "), not_node(like("%:%"))));
  // An offset after a blank, where the source reads none; a TIME reads a dated text as the TIMESTAMP does.
  {
    const Form dated = r.forms.blank_before_offset[static_cast<std::size_t>(type.clock == Clock::Time ? Clock::Timestamp : type.clock)];
    const Form dateless = r.forms.blank_before_offset[static_cast<std::size_t>(type.clock)];
    auto after_blank = [&like] { return paren(binary<Kind::Or>(like("%:% +%"), like("%:% -%"))); };
    auto has_date = [&like] { return paren(binary<Kind::Or>(like("%-%-%:%"), like("%/%/%:%"))); };
    if (dated == Form::Null && dateless == Form::Null) no_value.push_back(after_blank());
    else if (dated == Form::Null) no_value.push_back(binary<Kind::And>(after_blank(), has_date()));
    else if (dateless == Form::Null) no_value.push_back(binary<Kind::And>(after_blank(), not_node(has_date())));
  }
  // A tab or a line break after the text, where the source reads none.
  if (r.forms.control_after[static_cast<std::size_t>(type.clock)] == Form::Null) {
    std::vector<Expression> after;
    for (std::string_view c : {"\t", "\n", "\r"}) after.push_back(like_text(written, "%" + std::string(c)));
    if (type.clock == Clock::Time && r.forms.control_after_time_alone == Form::Read)
      no_value.push_back(binary<Kind::And>(paren(any_of(std::move(after))),
                                           paren(binary<Kind::Or>(like("%-%-%"), like("%/%/%")))));
    else
      no_value.push_back(paren(any_of(std::move(after))));
  }
  // Hour 24 as the next day's midnight: a later moment of that hour is none.
  // Where the target reads a pattern, the hour may carry zero digits of a second and an offset (which an
  // instant is moved by, below).
  // (There the date is any the source reads, zeros before its year and a short year among them, each
  // checked as a DATE's text, which the stopping cast would refuse otherwise.)
  const bool midnight_by_pattern = kCastsStopOnNoValue.has(target) && r.forms.offset != Form::Null;
  Expression midnight_text = text_of(written.clone());
  if (midnight_by_pattern && r.forms.short_year == Form::Read)
    midnight_text = call("REGEXP_REPLACE", args_of(std::move(midnight_text), str_lit("^([ \t\n\r]*)([0-9]{1,3}[-/])"), str_lit("\\1000\\2")));
  TimeType date_type = type;
  date_type.clock = Clock::Date;
  date_type.instant = false;
  const std::string midnight_field = r.forms.short_fields == Form::Read ? "[0-9]{1,2}" : "[0-9]{2}";
  const std::string midnight_year = r.years_past_9999 ? "0*[0-9]{4,5}" : "[0-9]{4}";
  auto midnight_24_of = [&, midnight_by_pattern](std::string_view offset) {
    if (!midnight_by_pattern) return paren(binary<Kind::Or>(like("____-__-__ 24:00:00"), like("____-__-__T24:00:00")));
    return paren(binary<Kind::And>(
        regexp_like_of(midnight_text.clone(),
                       str_lit("^ *" + midnight_year + "-" + midnight_field + "-" + midnight_field + "[ T]24:00:00([.]0*)?" +
                               std::string(offset) + " *$"),
                       std::nullopt),
        regexp_like_of(midnight_text.clone(), str_lit(alike_form_pattern(date_type, r)), std::nullopt)));
  };
  const std::string any_offset = "( ?" + std::string(kAnyOffset) + "|Z| [Uu][Tt][Cc])?";
  auto midnight_24 = [&midnight_24_of, &any_offset] { return midnight_24_of(any_offset); };
  if (r.hour_24 == Hour24::NextDay && type.clock != Clock::Date)
    no_value.push_back(binary<Kind::And>(paren(binary<Kind::Or>(like("% 24:%"), like("%T24:%"))), not_node(midnight_24())));
  // A year the source's calendar lacks: 0000, before its first day, and one of five digits, past its last.
  if (!r.years_past_9999)
    no_value.push_back(r.long_years ? like("0000-%") : binary<Kind::Or>(like("0000-%"), like("_____-%")));
  if (type.clock != Clock::Time && (day_number(type.first) != day_number(kFirstDay) || day_number(type.last) != day_number(kLastDay))) {
    Expression dated = like("____-__-__%");
    no_value.push_back(binary<Kind::And>(
        std::move(dated), paren(binary<Kind::Or>(binary<Kind::Lt>(trimmed.clone(), str_lit(range_edge(type, false))),
                                                 binary<Kind::Gte>(trimmed.clone(), str_lit(range_edge(type, true)))))));
  }
  // The time of day the target's TIME reads the text as, where it reads one within a day.
  // (Without the blanks before it, where the source reads them and the target's TIME reads none.)
  const Expression time_text = kCastsReadWholeTexts.has(target) && r.forms.padded[static_cast<std::size_t>(Clock::Time)] == Form::Read
                                   ? call("LTRIM", args_of(x.clone()))
                                   : x.clone();
  auto time_of = [&time_text] {
    Cast c;
    c.this_ = time_text.clone();
    c.to = DataType(DT::Time{6u, false});
    return Expression::make<Kind::TryCast>(std::move(c));
  };
  auto reads_time_of_day = [&] {
    Expression read = not_node(is_null_node(time_of()));
    if (!kTimeCastsReadDurations.has(target)) return read;
    Expression end = cast_node(str_lit("24:00:00"), exact_type(Clock::Time));
    Expression before_end = type.clock == Clock::Time && r.time_of_hour_24 ? binary<Kind::Lte>(time_of(), std::move(end))
                                                                            : binary<Kind::Lt>(time_of(), std::move(end));
    Expression within = binary<Kind::And>(binary<Kind::Gte>(time_of(), cast_node(str_lit("00:00:00"), exact_type(Clock::Time))),
                                          std::move(before_end));
    return binary<Kind::And>(std::move(read), std::move(within));
  };
  // A time alone that is no time of day is no value of any clock (MariaDB reads '25:00:00' as a
  // duration, and as a date of year 2025).
  if (type.clock == Clock::Time && kTimeCastsReadDurations.has(target))
    no_value.push_back(binary<Kind::And>(binary<Kind::And>(like("%:%"), not_node(like("%-%"))), not_node(paren(reads_time_of_day()))));
  if (type.clock != Clock::Time && r.dateless_text == DatelessText::DayZero)
    no_value.push_back(binary<Kind::And>(paren(binary<Kind::Or>(like("_:%"), like("__:%"))), not_node(paren(reads_time_of_day()))));
  if (kCastsReadWholeTexts.has(target)) {
    Expression& operand = operand_of(node);
    if (r.forms.padded[static_cast<std::size_t>(type.clock)] == Form::Read)
      operand = r.forms.control_before == Form::Read ? call("LTRIM", args_of(std::move(operand), str_lit(" \t\n\r")))
                                                     : call("LTRIM", args_of(std::move(operand)));
    if (type.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::DateOnly)
      operand = call("SUBSTR", args_of(std::move(operand), int_lit(1), int_lit(10)));
  }
  // (A target that rounds rounds to fewer digits as the source does after its cut.)
  if (((kCastsKeepSixWrittenDigits.has(target) && type.digits == 6) || (kCastsRoundPastSixDigits.has(target) && type.digits <= 6)) &&
      type.clock != Clock::Date && r.past_microseconds == PastMicroseconds::Cut) {
    Expression& operand = operand_of(node);
    // (Where the cut text is too large for the target's reading to repeat, it reads the text as it is.)
    // (A call the target writes in its own way is left to be read as it is.)
    const Function* trim = operand.get_if<Kind::Function>();
    const Expression& text = trim && iequals(trim->name, "LTRIM") && !trim->args.empty() ? trim->args[0] : operand;
    Expression cut = cut_past_microseconds(operand.clone(), type.clock, target);
    if ((kCastsRoundPastSixDigits.has(target) || !xform::any_node_where(text, [](const Expression& e) { return e.is(Kind::Function); })) &&
        transforms::may_repeat_in_checks(cut))
      operand = std::move(cut);
  }
  // A type that drops an offset, where the target's cast checks the offset's range all the same.
  if (kCastsStopOnNoValue.has(target) && type.clock != Clock::Date && !type.instant && r.forms.offset != Form::Null) {
    Expression& operand = operand_of(node);
    operand = call("REGEXP_REPLACE", args_of(std::move(operand),
                                             str_lit("(:[0-9]{1,2}([.][0-9]*)?)( ?[+-][0-9]{2}(:?[0-9]{2}(:[0-9]{2})?)?|Z| [Uu][Tt][Cc])([ \t\n\r]*)$"),
                                             str_lit("\\1\\6")));
  }
  if (kCastsReadWholeTexts.has(target) && type.clock == Clock::Time && r.forms.control_after_time_alone == Form::Read) {
    // (A dated text with one is no value above, so only a time alone reaches here with one.)
    Expression& operand = operand_of(node);
    operand = call("RTRIM", args_of(std::move(operand), str_lit(" \t\n\r")));
  }
  std::vector<std::pair<Expression, Expression>> whens;
  if (r.forms.empty == Form::Read && r.dateless_text == DatelessText::DayZero && !(own && own->forms.empty == Form::Read)) {
    Moment zero;
    zero.day = days_from_civil(1900, 1, 1);
    whens.emplace_back(binary<Kind::Eq>(trimmed.clone(), str_lit("")), cast_node(str_lit(moment_text(zero, type.clock)), exact_type(type.clock)));
  }
  if (!no_value.empty()) whens.emplace_back(any_of(std::move(no_value)), cast_node(null_node(), exact_type(type.clock)));
  // (Where the target reads a pattern, a DATE that reads the date alone is its guarded cast's.)
  if (r.hour_24 == Hour24::NextDay && (type.clock != Clock::Date || r.date_of_timed_text == DateOfTimedText::DateOnly) &&
      !(midnight_by_pattern && type.clock == Clock::Date)) {
    // The substring node, not a call by name: each target writes its own spelling, which reads back as itself.
    SubstringFunc first_ten;
    first_ten.this_ = midnight_by_pattern ? midnight_text.clone() : trimmed.clone();
    if (midnight_by_pattern) {
      first_ten.start = str_lit("^[ \t\n\r]*([0-9]+-[0-9]+-[0-9]+)");
    } else {
      first_ten.start = int_lit(1);
      first_ten.length = int_lit(10);
    }
    Expression day = cast_node(Expression::make<Kind::Substring>(std::move(first_ten)), exact_type(Clock::Date));
    Expression next;
    if (type.clock == Clock::Date) next = std::move(day);
    else if (type.clock == Clock::Time) next = cast_node(str_lit("00:00:00"), exact_type(Clock::Time));
    // (A count written as a text: each target's interval reads it, PostgreSQL's among them.)
    else next = cast_node(binary<Kind::Add>(std::move(day), interval_node(str_lit("1"), IntervalUnit::Day)), exact_type(Clock::Timestamp));
    if (type.instant && midnight_by_pattern) {
      // The midnight of an offset is a moment at that offset, built in UTC: a timestamp without a zone
      // would be read in the session's.
      AtTimeZone in_utc;
      in_utc.this_ = next.clone();
      in_utc.zone = str_lit("UTC");
      Expression utc = Expression::make<Kind::AtTimeZone>(std::move(in_utc));
      whens.emplace_back(midnight_24_of(" ?" + std::string(kAnyOffset)),
                         binary<Kind::Sub>(utc.clone(), offset_interval(text_of(written.clone()))));
      whens.emplace_back(midnight_24_of("(Z| [Uu][Tt][Cc])"), std::move(utc));
    }
    // (A DATE that reads the date alone reads it before any time of hour 24.)
    whens.emplace_back(type.clock == Clock::Date ? paren(binary<Kind::Or>(like("____-__-__ 24:%"), like("____-__-__T24:%"))) : midnight_24(),
                       std::move(next));
  }
  if (type.clock != Clock::Time && r.dateless_text == DatelessText::DayZero) {
    // A time of day alone is that time on day 0: the source's plain cast of the time, which its
    // rules put on that day (the text is known to read as a time there).
    Expression on_day_zero = cast_node(str_lit("1900-01-01"), exact_type(Clock::Date));
    if (type.clock != Clock::Date) {
      Expression copy = node.clone();
      DataType to = copy.is(Kind::Function) ? std::move(copy.get<Kind::Function>().args[0].get<Kind::DataType>())
                                            : std::move(copy.get_as<Cast>()->to);
      Expression time = cast_node(time_text.clone(), exact_type(Clock::Time));
      // DATETIME's ticks and SMALLDATETIME's minutes are a cast's rounding of a moment, not of a time.
      if (type.held != Held::Digits) time = cast_node(std::move(time), custom_type(type.held == Held::Minutes ? "DATETIME2(3)" : "DATETIME2"));
      on_day_zero = cast_node(std::move(time), std::move(to));
    }
    whens.emplace_back(binary<Kind::And>(paren(binary<Kind::Or>(like("_:%"), like("__:%"))), reads_time_of_day()),
                       std::move(on_day_zero));
  }
  // (Where the source's reading of such a text is not known, this is still its value where it reads
  // one, and NULL for a day the calendar lacks, where the duration is no reading of any source.)
  if (type.clock == Clock::Time && r.time_of_dated_text != TimeOfDatedText::Refused && kTimeCastsReadDurations.has(target)) {
    auto through = [&x] {
      Cast c;
      c.this_ = x.clone();
      c.to = DataType(DT::Timestamp{6u, false});
      return Expression::make<Kind::TryCast>(std::move(c));
    };
    Expression dated = node.clone();
    Expression& operand = dated.is(Kind::Function) ? dated.get<Kind::Function>().args[1]
                                                   : (dated.is(Kind::TryCast) ? dated.get<Kind::TryCast>() : dated.get<Kind::SafeCast>()).this_;
    operand = through();
    // A cast of a timestamp their cast gave NULL for reads the text once more, as a zero date.
    // A text of no time of day (a date, digits alone) is such a text too.
    auto dated_text = [&like] { return paren(binary<Kind::Or>(like("%-%"), not_node(like("%:%")))); };
    whens.emplace_back(binary<Kind::And>(dated_text(), is_null_node(through())), cast_node(null_node(), exact_type(type.clock)));
    whens.emplace_back(dated_text(), std::move(dated));
  }
  if (kCastsStopOnNoValue.has(target) && r.moment_words) {
    // The words, blanks around them, before any check of blanks: the stopping cast reads them too, but
    // no TIME of 'epoch', and only in its own spelling.
    const Expression written_text = text_of(written.clone());
    auto word = [&written_text](std::string_view w) {
      std::string letters;
      for (char c : w) letters += c == '-' ? std::string("-") : std::string("[") + static_cast<char>(c - 'a' + 'A') + c + "]";
      return regexp_like_of(written_text.clone(), str_lit("^[ \t\n\r]*" + letters + "[ \t\n\r]*$"), std::nullopt);
    };
    const DataType& to = node.is(Kind::Function) ? node.get<Kind::Function>().args[0].get<Kind::DataType>() : node.get_as<Cast>()->to;
    Moment epoch;
    epoch.day = days_from_civil(1970, 1, 1);
    whens.insert(whens.begin(), {word("epoch"), cast_node(str_lit(moment_text(epoch, type.clock) + (type.instant ? "+00" : "")), deep_copy(to))});
    if (type.clock != Clock::Time)
      for (std::string_view w : {"infinity", "-infinity"}) whens.insert(whens.begin(), {word(w), cast_node(str_lit(w), deep_copy(to))});
  }
  if (kCastsStopOnNoValue.has(target)) node = guarded_plain_cast(std::move(node), x, type, r);
  if (whens.empty()) return node;
  return case_node(std::nullopt, std::move(whens), std::move(node));
}

// Targets whose timestamp with a time zone is a moment, read from a text's offset or in the session's zone.
constexpr DialectSet kZonedTimestampsAreMoments = DialectSet::of(DialectType::PostgreSQL, DialectType::DuckDB);

// The targets whose casts of a text are known here, where a computed text is checked by the
// source's reading: another target's cast is left as it is.
constexpr DialectSet kComputedTextChecks =
    DialectSet::of(DialectType::MySQL, DialectType::SQLite, DialectType::DuckDB, DialectType::PostgreSQL);

// Of those, the targets whose own safe casts check a text that is no column as they check a
// column's.
constexpr DialectSet kExpressionTextChecks =
    DialectSet::of(DialectType::MySQL, DialectType::SQLite, DialectType::DuckDB, DialectType::PostgreSQL);

// The sources whose + of two texts joins them (T-SQL's '2024-01-' + '05').
constexpr DialectSet kPlusJoinsTexts = kTsqlFamily;

// The calls whose value is a text whatever they are given.
constexpr Kind kTextCalls[] = {Kind::ConcatWs, Kind::Substring, Kind::Upper, Kind::Lower,    Kind::Trim,
                               Kind::LTrim,    Kind::RTrim,     Kind::Replace, Kind::Reverse, Kind::Left,
                               Kind::Right,    Kind::Repeat,    Kind::Lpad,  Kind::Rpad,     Kind::RegexpReplace,
                               Kind::RegexpExtract, Kind::Overlay};

// A choice written by name: the arguments whose value it gives (NULLIF its first; IFNULL, NVL,
// COALESCE and two-argument ISNULL any of theirs).
void chosen_by_name(const Function& f, std::vector<const Expression*>& values) {
  if (iequals(f.name, "NULLIF") && f.args.size() == 2) {
    values.push_back(&f.args[0]);
    return;
  }
  constexpr std::string_view kChoices[] = {"IFNULL", "NVL", "COALESCE", "ISNULL"};
  const bool choice = std::any_of(std::begin(kChoices), std::end(kChoices), [&f](std::string_view n) { return iequals(f.name, n); });
  if (choice && f.args.size() >= 2)
    for (const Expression& a : f.args) values.push_back(&a);
}

// A cast or a safe cast to a text type.
const Cast* text_cast(const Expression& v) {
  const Cast* c = v.is(Kind::Cast)      ? &v.get<Kind::Cast>()
                  : v.is(Kind::TryCast)  ? &v.get<Kind::TryCast>()
                  : v.is(Kind::SafeCast) ? &v.get<Kind::SafeCast>()
                                         : nullptr;
  return c && !c->format && (c->to.is<DT::VarChar>() || c->to.is<DT::Char>() || c->to.is<DT::Text>() || c->to.is<DT::String>() ||
                             c->to.is<DT::TextWithLength>())
             ? c
             : nullptr;
}

bool is_timed_column(const Expression& v, const std::vector<const void*>& timed) {
  return v.is(Kind::Column) && std::find(timed.begin(), timed.end(), v.payload_ptr()) != timed.end();
}

// A value each row computes as a text: a column of no date or time type the text shows, a call
// whose value is a text, or a choice (CASE, COALESCE, IF) whose every value is one of those or NULL.
// (Past kTextDepth levels it is taken for one: the caller refuses what it cannot check.)
constexpr std::size_t kTextDepth = 64;

bool row_text(const Expression& value, const std::vector<const void*>& timed, DialectType source, std::size_t depth = 0) {
  if (depth > kTextDepth) return true;
  const Expression& v = without_parens(value);
  if (v.is(Kind::Column)) return !is_timed_column(v, timed);
  // Where + of a text joins texts, a sum of texts one of which shows it is a text (two columns
  // may hold numbers).
  if (const BinaryOp* sum = v.get_if<Kind::Add>(); sum && kPlusJoinsTexts.has(source)) {
    auto shown = [&](const Expression& e) { return !without_parens(e).is(Kind::Column) && row_text(e, timed, source, depth + 1); };
    return (shown(sum->left) && row_text(sum->right, timed, source, depth + 1)) ||
           (shown(sum->right) && row_text(sum->left, timed, source, depth + 1));
  }
  if (shows_text(v) || text_cast(v) || std::find(std::begin(kTextCalls), std::end(kTextCalls), v.kind()) != std::end(kTextCalls)) return true;
  const Function* named = v.get_if<Kind::Function>();
  // The same calls where they still stand by name (a source's LEFT, LTRIM, REPLACE, ...), and the
  // calls of its vocabulary whose value is a text whatever they are given.
  if (named && call_results::gives_text(named->name, source)) return true;
  std::vector<const Expression*> values;
  if (named) {
    chosen_by_name(*named, values);
  } else if (const Case* c = v.get_if<Kind::Case>()) {
    for (const auto& when : c->whens) values.push_back(&when.second);
    if (c->else_) values.push_back(&*c->else_);
  } else if (v.is(Kind::Coalesce)) {
    for (const Expression& e : v.get<Kind::Coalesce>().expressions) values.push_back(&e);
  } else if (const IfFunc* f = v.get_if<Kind::IfFunc>()) {
    values.push_back(&f->true_value);
    if (f->false_value) values.push_back(&*f->false_value);
  } else if (v.is(Kind::IfNull) || v.is(Kind::Nvl)) {
    const BinaryFunc& f = v.is(Kind::IfNull) ? v.get<Kind::IfNull>() : v.get<Kind::Nvl>();
    values = {&f.this_, &f.expression};
  } else if (v.is(Kind::NullIf)) {
    values.push_back(&v.get<Kind::NullIf>().this_);
  }
  bool any = false;
  for (const Expression* e : values) {
    if (without_parens(*e).is(Kind::Null)) continue;
    if (!row_text(*e, timed, source, depth + 1)) return false;
    any = true;
  }
  return any;
}

enum class TextCheck { None, Checked, Unrepeatable };

// The safe casts this walk has read, by the node each became, with the type it gives: a nested
// one's value is known to be of its type, however large its checks made it.
struct ReadCasts {
  std::vector<std::pair<const void*, TimeType>> made;
  // What a reading let go of, held to the walk's end: no later node takes the place of one above.
  std::vector<Expression> kept;

  Expression made_of(Expression e, const TimeType& type) {
    made.emplace_back(e.payload_ptr(), type);
    return e;
  }

  const TimeType* type_of(const Expression& e) const {
    for (const auto& [node, type] : made)
      if (node == e.payload_ptr()) return &type;
    return nullptr;
  }
};

// The size of a value as the source wrote it: a safe cast read here counts as one node. The checks
// repeat the value a fixed number of times, so its size as it stands now is bounded too, and nesting
// cannot multiply it without end.
constexpr std::size_t kWrittenNodes = 64;
constexpr std::size_t kStandingNodes = 4096;
// The size a choice's values may stand at, read one at a time.
constexpr std::size_t kChosenNodes = 8192;

// A value's size as written and as it stands, counted no further than past the bounds, and whether
// any part of it differs at each reading.
struct Size {
  std::size_t written = 0, standing = 0;
  bool volatile_part = false;

  bool small_enough_to_check() const { return !volatile_part && written <= kWrittenNodes && standing <= kStandingNodes; }
  // Whether it holds a safe cast read here, whose checks would be repeated.
  bool holds_read_cast() const { return standing > written; }
};

Size size_of(const Expression& value, const ReadCasts& read, std::size_t most_standing = kStandingNodes) {
  Size size;
  std::vector<std::pair<const Expression*, bool>> work{{&value, false}};
  std::vector<const Expression*> children;
  while (!work.empty() && !size.volatile_part && size.written <= kWrittenNodes && size.standing <= most_standing) {
    const auto [e, inside_read] = work.back();
    work.pop_back();
    ++size.standing;
    size.volatile_part = size.volatile_part || transforms::is_volatile(*e);
    const bool read_here = inside_read || read.type_of(*e) != nullptr;
    if (!inside_read) ++size.written;
    children.clear();
    gather_children(*e, children);
    for (const Expression* c : children) work.emplace_back(c, read_here);
  }
  return size;
}

// The type a value is known to hold, where it is a cast or a safe cast to a date or time type (one
// read here included).
// The day's and the time's sum with nothing a safe cast is taken through where the target reads it
// loosely outside a row's value (see kSafeCastsLaxOutsideRows): the same value of the same type.
constexpr std::string_view kDaySum = "ADDDATE", kTimeSum = "ADDTIME";

const Expression* summed_with_nothing(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || !(iequals(f->name, kDaySum) || iequals(f->name, kTimeSum))) return nullptr;
  const CompactText* n = number_text(f->args[1]);
  return n && n->view() == "0" ? &f->args[0] : nullptr;
}

std::optional<TimeType> typed_value(const Expression& value, const ReadCasts& read, const SafeCastReading& r, DialectType source) {
  const Expression* through = &without_parens(value);
  while (const Expression* summed = summed_with_nothing(*through)) through = &without_parens(*summed);
  const Expression& v = *through;
  if (const TimeType* t = read.type_of(v)) return *t;
  if (v.is(Kind::Cast) || v.is(Kind::TryCast) || v.is(Kind::SafeCast)) {
    const Cast& c = v.is(Kind::Cast) ? v.get<Kind::Cast>() : v.is(Kind::TryCast) ? v.get<Kind::TryCast>() : v.get<Kind::SafeCast>();
    if (!c.format) return time_type_of(c.to, r, source);
  }
  return std::nullopt;
}

// A date or a timestamp of whole digits over the calendar's whole range: its text is one form
// wherever it is written, which every reading of a date or such a timestamp takes as it is.
bool plain_moment(const TimeType& t, const SafeCastReading& r) {
  return (t.clock == Clock::Date || (t.clock == Clock::Timestamp && t.held == Held::Digits && t.most_digits >= r.most_digits)) &&
         !t.instant && day_number(t.first) == day_number(kFirstDay) && day_number(t.last) == day_number(kLastDay);
}

// The date or timestamp whose text (a cast of it to a text type) is read as a date or timestamp, with
// its type: each target writes and reads that text as the source does, so the target's own cast is
// right, and one to the same clock of no fewer digits gives the value itself.
const Expression* moment_under_text(const Expression& value, const TimeType& to, const ReadCasts& read, const SafeCastReading& r,
                                    DialectType source, TimeType& from) {
  const Cast* c = text_cast(without_parens(value));
  if (!c || !plain_moment(to, r)) return nullptr;
  const std::optional<TimeType> typed = typed_value(c->this_, read, r, source);
  if (!typed || !plain_moment(*typed, r)) return nullptr;
  // (A source whose DATE takes no time of day reads a timestamp's text as no date.)
  if (typed->clock == Clock::Timestamp && to.clock == Clock::Date && r.date_of_timed_text == DateOfTimedText::Refused) return nullptr;
  from = *typed;
  return &c->this_;
}

// A value checked as a text on each row: a column, a cast of one to a text, or, into a target of
// kExpressionTextChecks, a value each row computes as a text, small enough to repeat (a cast to
// another type is read by the target as that type). A text each row computes that is too large to
// repeat, or differs at each reading, is Unrepeatable: the target's own cast would read it otherwise.
TextCheck computed_text(const Expression& value, DialectType source, DialectType target, const std::vector<const void*>& timed,
                        const TimeType& to, const SafeCastReading& r, const ReadCasts& read) {
  const Expression& v = without_parens(value);
  if (v.is(Kind::Column)) return is_timed_column(v, timed) ? TextCheck::None : TextCheck::Checked;
  if (const Cast* c = text_cast(v); c && without_parens(c->this_).is(Kind::Column)) return TextCheck::Checked;
  TimeType from;
  if (moment_under_text(v, to, read, r, source, from)) return TextCheck::None;
  if (!kExpressionTextChecks.has(target) || !row_text(v, timed, source)) return TextCheck::None;
  return size_of(v, read).small_enough_to_check() ? TextCheck::Checked : TextCheck::Unrepeatable;
}

// A value of a shape the checks do not recognise (a subquery, a call of a name the source does not
// have): neither a literal, a column, a text each row computes, a call of the source's own (its
// vocabulary says what it gives), nor a value shown to be a number, a date or a time. Its text is
// what the cast reads, so it is checked as a computed text is.
bool unknown_shape(const Expression& value, const std::vector<const void*>& timed, const SafeCastReading& r, DialectType source,
                   const ReadCasts& read) {
  const Expression& v = without_parens(value);
  if (v.is(Kind::Column) || v.is(Kind::Null) || string_text(v) || number_text(v)) return false;
  if (row_text(v, timed, source) || shows_date_or_time(v) || shows_number(v) || typed_value(v, read, r, source)) return false;
  const Function* f = v.get_if<Kind::Function>();
  return !(f && (call_results::find(f->name, source) || function_vocabulary::has(source, f->name)));
}

// A difference of two moments one of which is a safe cast read here to a timestamp or a time of day (the
// other such a cast, or a value the text shows is a date or a time): an interval where the source's
// time less a time is one.
bool read_time_difference(const Expression& node, const ReadCasts& read) {
  const BinaryOp* d = without_parens(node).get_if<Kind::Sub>();
  if (!d) return false;
  auto clock = [&read](const Expression& e) -> std::optional<Clock> {
    if (const TimeType* t = read.type_of(without_parens(e))) return t->clock;
    return std::nullopt;
  };
  const std::optional<Clock> left = clock(d->left), right = clock(d->right);
  auto timed = [](std::optional<Clock> c) { return c && *c != Clock::Date; };
  auto moment = [](const Expression& e, std::optional<Clock> c) { return c || shows_date_or_time(e); };
  return (timed(left) || timed(right)) && moment(d->left, left) && moment(d->right, right);
}

// The values a choice gives, each with the condition under which it gives it, where the choice
// repeats nothing but those conditions: COALESCE (and IFNULL, NVL, two-argument ISNULL) and a
// searched CASE. A safe cast of the choice is the choice of the safe casts of its values.
struct Choice {
  std::vector<std::pair<Expression, const Expression*>> whens;
  const Expression* otherwise = nullptr;
  // Whether each condition is its value's being not NULL (a COALESCE), not a condition of its own.
  bool first_not_null = false;
};

std::optional<Choice> choice_of(const Expression& value) {
  const Expression& v = without_parens(value);
  std::vector<const Expression*> firsts;
  if (v.is(Kind::Coalesce)) {
    for (const Expression& e : v.get<Kind::Coalesce>().expressions) firsts.push_back(&e);
  } else if (v.is(Kind::IfNull) || v.is(Kind::Nvl)) {
    const BinaryFunc& f = v.is(Kind::IfNull) ? v.get<Kind::IfNull>() : v.get<Kind::Nvl>();
    firsts = {&f.this_, &f.expression};
  } else if (const Function* f = v.get_if<Kind::Function>()) {
    constexpr std::string_view kFirstOf[] = {"IFNULL", "NVL", "COALESCE", "ISNULL"};
    if (f->args.size() < 2 || std::none_of(std::begin(kFirstOf), std::end(kFirstOf), [f](std::string_view n) { return iequals(f->name, n); }))
      return std::nullopt;
    if (iequals(f->name, "ISNULL") && f->args.size() != 2) return std::nullopt;
    for (const Expression& e : f->args) firsts.push_back(&e);
  } else if (const Case* c = v.get_if<Kind::Case>(); c && !c->operand) {
    Choice choice;
    for (const auto& [when, then] : c->whens) choice.whens.emplace_back(when.clone(), &then);
    choice.otherwise = c->else_ ? &*c->else_ : nullptr;
    return choice;
  }
  if (firsts.size() < 2) return std::nullopt;
  Choice choice;
  for (std::size_t i = 0; i + 1 < firsts.size(); ++i) choice.whens.emplace_back(not_node(is_null_node(firsts[i]->clone())), firsts[i]);
  choice.otherwise = firsts.back();
  choice.first_not_null = true;
  return choice;
}

std::string safe_cast_name(const Expression& node) {
  return node.is(Kind::Function) ? "TRY_CONVERT" : node.is(Kind::SafeCast) ? "SAFE_CAST" : "TRY_CAST";
}

// How deep choices are read through, a safe cast of each value of one in turn.
constexpr std::size_t kChoiceDepth = 16;

// The calls a source writes for a safe cast of a text of one argument to a clock's type, read as that
// safe cast (its type of no digits named, as the source's own cast names it).
struct SafeCastCall {
  DialectSet sources;
  std::string_view name;
  Clock clock;
};
constexpr SafeCastCall kSafeCastCalls[] = {
    {kSnowflake, "TRY_TO_DATE", Clock::Date},
    {kSnowflake, "TRY_TO_TIMESTAMP", Clock::Timestamp},
    {kSnowflake, "TRY_TO_TIMESTAMP_NTZ", Clock::Timestamp},
    {kSnowflake, "TRY_TO_TIME", Clock::Time},
};

std::optional<Expression> safe_cast_of_call(Expression& node, DialectType source) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.size() != 1) return std::nullopt;
  for (const SafeCastCall& c : kSafeCastCalls) {
    if (!c.sources.has(source) || !iequals(f->name, c.name)) continue;
    Cast cast;
    cast.this_ = std::move(f->args[0]);
    cast.to = c.clock == Clock::Date ? DataType(DT::Date{})
              : c.clock == Clock::Time ? DataType(DT::Time{std::nullopt, false})
                                       : DataType(DT::Timestamp{std::nullopt, false});
    return Expression::make<Kind::TryCast>(std::move(cast));
  }
  return std::nullopt;
}

// A source's type of a moment and its offset, by name, with the digits of a second it holds unnamed.
struct ZonedType {
  DialectSet sources;
  std::string_view name;
  std::uint32_t digits;
};
constexpr ZonedType kZonedTypes[] = {{kTsqlFamily, "DATETIMEOFFSET", 7}};

// The digits of a second a source's zoned type holds (named, or its own): nothing for another type.
std::optional<std::uint32_t> zoned_type_digits(const DataType& t, DialectType source) {
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return std::nullopt;
  const std::optional<NamedDigits> named = named_digits(custom->name);
  if (!named) return std::nullopt;
  const auto [name, digits] = *named;
  for (const ZonedType& z : kZonedTypes)
    if (z.sources.has(source) && iequals(name, z.name)) return digits.value_or(z.digits);
  return std::nullopt;
}

// Targets whose zoned cast reads no blank between the time of day and its offset ('10:30:00 +05:30' is
// no value on DuckDB, which reads '10:30:00+05:30'): the blank is taken out of the text before it.
constexpr DialectSet kZonedCastsReadNoBlankBeforeOffset = DialectSet::of(DialectType::DuckDB);
constexpr std::string_view kBlankBeforeOffset = "(:[0-9]{1,2}([.][0-9]*)?) +([+-][0-9])";
// A numeric offset past the source's range (hours and minutes to 14:00 either way) that ends a text: no moment.
constexpr std::string_view kOffsetPastRange =
    "^.*:[0-9]{1,2}([.][0-9]*)? *[+-]((1[5-9]|[2-9][0-9])(:?[0-9]{2})?|14:?(0[1-9]|[1-5][0-9]))[ \t\n\r]*$";

// The literal text with the digits of its second rounded to `digits`, as the source's cast rounds them:
// nothing where the rounding carries into the second (the moment is then not written here).
std::optional<std::string> rounded_fraction(std::string_view text, const std::string& fraction, std::uint32_t digits) {
  const std::size_t at = text.find("." + fraction);
  if (at == std::string_view::npos || fraction.size() <= digits) return std::nullopt;
  std::string kept = fraction.substr(0, digits);
  if (fraction[digits] >= '5') {
    std::size_t i = kept.size();
    for (; i > 0 && kept[i - 1] == '9'; --i) kept[i - 1] = '0';
    if (i == 0) return std::nullopt;
    ++kept[i - 1];
  }
  return std::string(text.substr(0, at)) + (digits > 0 ? "." + kept : std::string()) + std::string(text.substr(at + 1 + fraction.size()));
}

// A source's timestamp with an offset whose value is not worked out here (T-SQL's DATETIMEOFFSET), where a
// text of more digits of a second than the source reads is no value: such a text is NULL, checked on each row
// for a computed one. The targets' zoned casts hold six digits, so one of fewer names digits they do not round
// to: refused by name, but for a literal, whose digits are rounded here.
Result<Expression> zoned_past_digits(Expression node, const Expression& value, const DataType& null_type, std::uint32_t digits,
                                     const SafeCastReading& r, DialectType source, DialectType target,
                                     const std::vector<const void*>& timed, const ReadCasts& read) {
  if (!kComputedTextChecks.has(target)) return node;
  // An ISO style reads the text as the cast of no style does.
  if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 3) f->args.pop_back();
  auto joined = [target, &null_type](Expression cast, bool ranged = true) {
    if (!kZonedCastsReadNoBlankBeforeOffset.has(target)) return cast;
    Expression& operand = operand_of(cast);
    // (An offset past the source's range is no moment, though the target's cast reads it.)
    Expression past_range = regexp_like_of(text_of(operand.clone()), str_lit(kOffsetPastRange), std::nullopt);
    operand = call("REGEXP_REPLACE", args_of(text_of(std::move(operand)), str_lit(kBlankBeforeOffset), str_lit("\\1\\3")));
    if (!ranged) return cast;
    std::vector<std::pair<Expression, Expression>> whens;
    whens.emplace_back(std::move(past_range), cast_node(null_node(), deep_copy(null_type)));
    return case_node(std::nullopt, std::move(whens), std::move(cast));
  };
  if (const CompactText* text = string_text(value)) {
    const std::optional<WrittenMoment> written = written_moment(text->view());
    if (written && (written->fraction.size() > r.most_digits || (written->has_time && written->hour > 23 && r.hour_24 == Hour24::Refused)))
      return cast_node(null_node(), deep_copy(null_type));
    if (digits >= 6 || (written && written->fraction.size() <= digits)) return joined(std::move(node));
    if (written) {
      if (std::optional<std::string> rounded = rounded_fraction(text->view(), written->fraction, digits)) {
        operand_of(node) = str_lit(*rounded);
        return joined(std::move(node));
      }
    }
  } else if (digits >= 6) {
    TimeType type;
    type.instant = true;
    const TextCheck check = computed_text(value, source, target, timed, type, r, read);
    if (check == TextCheck::None) return joined(std::move(node), false);
    if (check == TextCheck::Checked) {
      Expression no_value = more_digits_of_second(text_of(value.clone()), r.most_digits, target);
      // Hour 24, where the source reads none and the target's reading may take it for the next midnight.
      const SafeCastReading* own = reading_of(target);
      if (r.hour_24 == Hour24::Refused && !(own && own->hour_24 == Hour24::Refused)) {
        const Expression trimmed = call("TRIM", args_of(text_of(value.clone())));
        no_value = binary<Kind::Or>(
            std::move(no_value),
            paren(binary<Kind::Or>(binary<Kind::Or>(like_text(trimmed, "24:%"), like_text(trimmed, "% 24:%")), like_text(trimmed, "%T24:%"))));
      }
      std::vector<std::pair<Expression, Expression>> whens;
      whens.emplace_back(std::move(no_value), cast_node(null_node(), deep_copy(null_type)));
      return case_node(std::nullopt, std::move(whens), joined(std::move(node)));
    }
  }
  return unexpected(Error::unsupported(safe_cast_name(node) + " to a timestamp with an offset of " + std::to_string(digits) +
                                           " digits of a second, of a text that may carry more",
                                       dialect_name(target)));
}

// The day a text begins with where its year has five digits or more (blanks and zeros before it aside): year,
// month and day between dashes or slashes. Nothing for another text.
std::optional<DateParts> long_year_day(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n\r");
  if (i == std::string_view::npos) return std::nullopt;
  i = text.find_first_not_of('0', i);
  if (i == std::string_view::npos) return std::nullopt;
  std::int64_t fields[3] = {0, 0, 0};
  for (std::size_t f = 0; f < 3; ++f) {
    const std::size_t end = std::min(text.find_first_not_of("0123456789", i), text.size());
    if (end == i || end - i > 9 || (f == 0 && end - i < 5)) return std::nullopt;
    for (std::size_t k = i; k < end; ++k) fields[f] = fields[f] * 10 + (text[k] - '0');
    if (f < 2 && (end == text.size() || (text[end] != '-' && text[end] != '/'))) return std::nullopt;
    i = end + 1;
  }
  return DateParts{fields[0], fields[1], fields[2]};
}

Result<Expression> read_safe_time_cast(Expression node, DialectType source, DialectType target,
                                       const std::vector<const void*>& timed, ReadCasts& read, std::size_t depth = 0) {
  const SafeCastReading* r = reading_of(source);
  if (!r) return node;
  if (std::optional<Expression> cast = safe_cast_of_call(node, source)) node = std::move(*cast);
  const DataType* to = nullptr;
  const Expression* value = nullptr;
  if (node.is(Kind::TryCast) || node.is(Kind::SafeCast)) {
    const Cast& c = node.is(Kind::TryCast) ? node.get<Kind::TryCast>() : node.get<Kind::SafeCast>();
    if (c.format || c.default_) return node;
    to = &c.to;
    value = &c.this_;
  } else if (const Function* f = node.get_if<Kind::Function>();
             f && iequals(f->name, "TRY_CONVERT") && (f->args.size() == 2 || (f->args.size() == 3 && iso_style(f->args[2])))) {
    to = f->args[0].get_if<Kind::DataType>();
    value = &f->args[1];
  }
  const CompactText* text = value ? string_text(*value) : nullptr;
  if (!to || !value) return node;
  const std::optional<TimeType> type = time_type_of(*to, *r, source);
  const std::optional<std::uint32_t> zoned = type ? std::nullopt : zoned_type_digits(*to, source);
  // (Its text, read whole: the target's cast of it is checked as a column's is.)
  if (!text && (type || (zoned && r->long_fractions_null)) && kComputedTextChecks.has(target) && unknown_shape(*value, timed, *r, source, read))
    operand_of(node) = text_of(std::move(operand_of(node)));
  if (zoned && r->long_fractions_null) return zoned_past_digits(std::move(node), *value, *to, *zoned, *r, source, target, timed, read);
  if (!text) {
    // An ISO style reads the text as the cast of no style does.
    if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 3) f->args.pop_back();
    // A column the text shows holds a date or a time is no text: its own value is cast.
    if (!type || !kComputedTextChecks.has(target) || (kCastsStopOnNoValue.has(target) && !r->forms_alike_known)) return node;
    TimeType from;
    if (const Expression* moment = moment_under_text(*value, *type, read, *r, source, from);
        moment && from.clock == type->clock && (from.clock == Clock::Date || type->digits >= from.digits)) {
      Expression same = std::move(const_cast<Expression&>(*moment));
      read.kept.push_back(std::move(node));
      return same;
    }
    TextCheck check = computed_text(*value, source, target, timed, *type, *r, read);
    if (check == TextCheck::None && kCastsStopOnNoValue.has(target) && !node.is(Kind::Function)) {
      // A value of a clock the text shows, cast to a clock it always converts to (a timestamp to any,
      // a date to a day, a time to a time), is the plain cast of it there.
      const std::optional<TimeType> from = typed_value(*value, read, *r, source);
      if (from && (from->clock == Clock::Timestamp || from->clock == type->clock ||
                   (from->clock == Clock::Date && type->clock == Clock::Timestamp)))
        return read.made_of(Expression::make<Kind::Cast>(std::move(*node.get_as<Cast>())), *type);
    }
    if (check == TextCheck::None) return read.made_of(std::move(node), *type);
    // A choice holding a safe cast read here is the choice of its values' safe casts, each checked
    // alone: only the choice's own conditions are repeated, not the checks of the one inside.
    // (Each value keeps its size: the choice's conditions double it, so past a bound it is refused.)
    // A value of a COALESCE whose safe cast is NULL exactly where the value is (the text of a moment of the
    // cast's own clock) needs no condition: it is taken first as COALESCE takes it, so it is written once
    // and a nest of such fallbacks grows by its own size at each level, not twice over.
    auto null_where_value_is = [&](const Expression* v) {
      TimeType from;
      const Expression* moment = v ? moment_under_text(*v, *type, read, *r, source, from) : nullptr;
      return moment && from.clock == type->clock && (from.clock == Clock::Date || type->digits >= from.digits);
    };
    // Whether a value's condition repeats it past the bound (a COALESCE writes it in its condition too).
    auto repeated_past_bound = [&](const Choice& c) {
      if (!c.first_not_null) return true;
      return std::any_of(c.whens.begin(), c.whens.end(), [&](const auto& when) {
        return !null_where_value_is(when.second) && size_of(*when.second, read, kChosenNodes).standing > kChosenNodes;
      });
    };
    std::optional<Choice> choice;
    if (check != TextCheck::None && depth < kChoiceDepth) {
      const Size size = size_of(*value, read, kChosenNodes);
      if (size.holds_read_cast()) {
        choice = choice_of(*value);
        if (size.standing > kChosenNodes && (!choice || repeated_past_bound(*choice))) {
          check = TextCheck::Unrepeatable;
          choice.reset();
        }
      }
    }
    if (check == TextCheck::Unrepeatable || choice) {
      if (!choice)
        return unexpected(Error::unsupported(safe_cast_name(node) + " of a text each row computes, too large to check or differing at each reading",
                                             dialect_name(target)));
      // (The choice's values stand in the operand, held on while each is read.)
      read.kept.push_back(std::move(operand_of(node)));
      operand_of(node) = null_node();
      // (Each value is taken out of the operand: a safe cast read in it stays known as one.)
      auto cast_of_value = [&](const Expression* v) -> Result<Expression> {
        Expression one = node.clone();
        operand_of(one) = v ? std::move(const_cast<Expression&>(*v)) : null_node();
        return read_safe_time_cast(std::move(one), source, target, timed, read, depth + 1);
      };
      // (A value taken first stands without its condition: nothing where it has one.)
      std::vector<std::pair<std::optional<Expression>, Expression>> values;
      for (auto& [when, then] : choice->whens) {
        const bool first = choice->first_not_null && null_where_value_is(then);
        Result<Expression> cast = cast_of_value(then);
        if (!cast) return cast;
        values.emplace_back(first ? std::nullopt : std::optional<Expression>(std::move(when)), std::move(*cast));
      }
      Result<Expression> otherwise = cast_of_value(choice->otherwise);
      if (!otherwise) return otherwise;
      // Built from the last value back: a run of conditions is one CASE, a value taken first heads a
      // COALESCE (one it is itself is opened, so nests stay flat).
      Expression chosen = std::move(*otherwise);
      std::vector<std::pair<Expression, Expression>> whens;
      auto close_whens = [&]() {
        if (whens.empty()) return;
        std::reverse(whens.begin(), whens.end());
        chosen = case_node(std::nullopt, std::move(whens), std::move(chosen));
        whens.clear();
      };
      for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it->first) {
          whens.emplace_back(std::move(*it->first), std::move(it->second));
          continue;
        }
        close_whens();
        VarArgFunc first;
        if (VarArgFunc* inner = it->second.get_if<Kind::Coalesce>()) {
          first.expressions = std::move(inner->expressions);
          read.kept.push_back(std::move(it->second));
        } else {
          first.expressions.push_back(std::move(it->second));
        }
        if (VarArgFunc* rest = chosen.get_if<Kind::Coalesce>()) {
          for (Expression& e : rest->expressions) first.expressions.push_back(std::move(e));
          read.kept.push_back(std::move(chosen));
        } else {
          first.expressions.push_back(std::move(chosen));
        }
        chosen = Expression::make<Kind::Coalesce>(std::move(first));
      }
      close_whens();
      read.kept.push_back(std::move(node));
      return read.made_of(std::move(chosen), *type);
    }
    const Expression x = value->clone();
    // (The cast to whole minutes is built anew: the value as written is held on.)
    if (type->held == Held::Minutes) {
      read.kept.push_back(std::move(operand_of(node)));
      operand_of(node) = x.clone();
    }
    // A source's own name of a timestamp of six digits or more (BigQuery's DATETIME, Snowflake's
    // TIMESTAMP_NTZ) is the tree's TIMESTAMP(6): the targets write their casts of that with every digit
    // they hold, and check its texts as they check a timestamp's.
    // (An instant's is the tree's zoned TIMESTAMP(6), which the targets hold as its UTC time.)
    if (to->is<DT::Custom>() && type->clock == Clock::Timestamp && type->held == Held::Digits && type->digits >= 6) {
      DataType exact = type->instant ? DataType(DT::Timestamp{6u, true}) : exact_type(Clock::Timestamp);
      if (Function* f = node.get_if<Kind::Function>()) f->args[0].get<Kind::DataType>() = std::move(exact);
      else node.get_as<Cast>()->to = std::move(exact);
    }
    return read.made_of(checked_safe_time_cast(std::move(node), x, *type, *r, target), *type);
  }
  if (type && r->digits_count_from_epoch) {
    if (const std::optional<Moment> counted = moment_of_epoch_count(text->view(), type->clock))
      return cast_node(str_lit(moment_text(*counted, type->clock)), exact_type(type->clock));
  }
  // A text not read here reaches a target whose cast stops on it as a computed text does: checked
  // where the query runs.
  auto left_as_written = [&]() -> Result<Expression> {
    if (!type || !kComputedTextChecks.has(target) || !kCastsStopOnNoValue.has(target) || !r->forms_alike_known) return std::move(node);
    const Expression x = value->clone();
    return read.made_of(checked_safe_time_cast(std::move(node), x, *type, *r, target), *type);
  };
  const std::optional<WrittenMoment> written = type ? written_moment(text->view()) : std::nullopt;
  // A year of more digits than the forms read here, where the source's dates run past 9999 and the target's
  // do not: a value the target cannot hold.
  std::optional<DateParts> long_day;
  if (!written && type && type->clock != Clock::Time && r->years_past_9999 && kDatesEndAt9999.has(target)) long_day = long_year_day(text->view());
  if (long_day) {
    // (Checked as its year of the same place in the calendar's cycle of 400 years.)
    if (!names_calendar_day(DateParts{2000 + long_day->year % 400, long_day->month, long_day->day}))
      return cast_node(null_node(), exact_type(type->clock));
    return unexpected(Error::unsupported(safe_cast_name(node) + " of a text whose moment lies past 9999-12-31", dialect_name(target)));
  }
  if (!written) return left_as_written();
  Moment m;
  const Reading reading = read_moment(*written, *type, *r, m);
  if (reading == Reading::Unread) return left_as_written();
  if (reading == Reading::PastLastDay && !kDatesEndAt9999.has(target)) return node;
  if (reading == Reading::PastLastDay || reading == Reading::BeforeFirstDay)
    return unexpected(Error::unsupported(safe_cast_name(node) +
                                             (reading == Reading::PastLastDay ? " of a text whose moment lies past 9999-12-31"
                                                                              : " of a text whose moment lies before 0001-01-01"),
                                         dialect_name(target)));
  if (reading == Reading::Null) return cast_node(null_node(), exact_type(type->clock));
  // A text the target reads as the source does is left to its cast, unless the target has no safe
  // cast of its own (there a cast of a text known to convert cannot fail).
  const std::string worked_out = moment_text(m, type->clock);
  Moment as_written;
  TimeType unrounded = *type;
  unrounded.digits = 9;
  unrounded.held = Held::Digits;
  const bool moved = read_moment(*written, unrounded, *r, as_written) != Reading::Value || as_written.day != m.day ||
                     as_written.nanos != m.nanos || written->hour == 24 ||
                     !written->has_date || !written->in_common_form() || written->fraction.size() > 6;
  // The targets' casts to fewer digits, to T-SQL's ticks and minutes, and its styles are each
  // written otherwise: the worked-out value is theirs too.
  const bool own_digits = type->held != Held::Digits || type->digits < 6 || node.is(Kind::Function);
  if (!moved && !own_digits && generator_dialect_facts(target).try_cast_form != TryCastForm::Cast) return node;
  // (An instant's value is the moment, where the target's zoned timestamp is one: its UTC time where the
  // text moved it by an offset, else the time as written, which both read in the session's zone.)
  if (type->instant && kZonedTimestampsAreMoments.has(target)) return cast_node(str_lit(worked_out + (written->has_offset ? "+00" : "")), DataType(DT::Timestamp{6u, true}));
  return cast_node(str_lit(worked_out), exact_type(type->clock));
}

// Targets whose CAST of a text that is no value of the type gives NULL in a query but stops a
// statement that changes data (MariaDB's strict mode).
constexpr DialectSet kCastsFailInChanges = DialectSet::of(DialectType::MySQL);

bool changes_data(const Expression& statement) {
  return statement.is(Kind::Insert) || statement.is(Kind::Update) || statement.is(Kind::Delete) ||
         statement.is(Kind::Merge) || statement.is(Kind::CreateTable);
}

// A type whose cast of a text cannot fail (a text), or whose safe cast is written as a guarded
// cast that reads only texts it converts (a number).
bool cast_cannot_fail(const DataType& t) {
  return t.is<DT::VarChar>() || t.is<DT::String>() || t.is<DT::Text>() || t.is<DT::Char>() || t.is<DT::TinyInt>() ||
         t.is<DT::SmallInt>() || t.is<DT::Int>() || t.is<DT::BigInt>() || t.is<DT::Decimal>() || t.is<DT::Float>() ||
         t.is<DT::Double>();
}

// The safe cast of a value that may be no value of its type, by its name: nothing for another node.
std::optional<std::string> failing_safe_cast(const Expression& e) {
  if (e.is(Kind::TryCast) || e.is(Kind::SafeCast)) {
    const Cast& c = e.is(Kind::TryCast) ? e.get<Kind::TryCast>() : e.get<Kind::SafeCast>();
    if (c.this_.is(Kind::Null) || cast_cannot_fail(c.to)) return std::nullopt;
    return std::string(e.is(Kind::TryCast) ? "TRY_CAST" : "SAFE_CAST") + " to " + parser::data_type_to_sql(c.to);
  }
  const Function* f = e.get_if<Kind::Function>();
  if (!f || !iequals(f->name, "TRY_CONVERT") || f->args.size() < 2 || f->args[1].is(Kind::Null)) return std::nullopt;
  const DataType* t = f->args[0].get_if<Kind::DataType>();
  if (t && cast_cannot_fail(*t)) return std::nullopt;
  return std::string("TRY_CONVERT") + (t ? " to " + parser::data_type_to_sql(*t) : std::string());
}

// Targets whose CAST of a text, written for a safe cast, gives NULL for a day the calendar lacks
// only where its value is sent as a row's: compared, sorted, grouped or aggregated it is read as
// that day ('2024-04-31' kept by a WHERE, MIN giving 0000-00-00), and a day of month 0 or year 0
// is a value even there ('2024-00-10'). A day's sum with nothing, their ADDDATE (ADDTIME of a
// time), gives NULL for every such text wherever it stands, and keeps the type.
constexpr DialectSet kSafeCastsLaxOutsideRows = DialectSet::of(DialectType::MySQL);

enum class CastClock { None, Day, Time };

// What a safe cast's type counts: days (a date or a timestamp), a time of day, or neither.
CastClock clock_of_cast_type(const DataType& t) {
  if (t.is<DT::Date>() || t.is<DT::Timestamp>()) return CastClock::Day;
  if (t.is<DT::Time>()) return CastClock::Time;
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return CastClock::None;
  std::string_view name = custom->name;
  if (const std::size_t open = name.find('('); open != std::string_view::npos) name = name.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (iequals(name, "TIME")) return CastClock::Time;
  constexpr std::string_view kDayTypes[] = {"DATE", "DATETIME", "DATETIME2", "SMALLDATETIME", "DATETIMEOFFSET", "TIMESTAMP",
                                            "TIMESTAMPTZ", "TIMESTAMP_NTZ", "TIMESTAMP_LTZ", "TIMESTAMP_TZ", "TIMESTAMP_S",
                                            "TIMESTAMP_MS", "TIMESTAMP_NS"};
  return std::any_of(std::begin(kDayTypes), std::end(kDayTypes), [name](std::string_view n) { return iequals(name, n); })
             ? CastClock::Day
             : CastClock::None;
}

// The clock of a safe cast of a value each row computes (a literal text is worked out, and a
// column the text shows holds a date or a time is of its type already).
CastClock computed_safe_cast(const Expression& e, const std::vector<const void*>& timed) {
  const DataType* to = nullptr;
  const Expression* value = nullptr;
  if (e.is(Kind::TryCast) || e.is(Kind::SafeCast)) {
    const Cast& c = e.is(Kind::TryCast) ? e.get<Kind::TryCast>() : e.get<Kind::SafeCast>();
    to = &c.to;
    value = &c.this_;
  } else if (const Function* f = e.get_if<Kind::Function>(); f && iequals(f->name, "TRY_CONVERT") && f->args.size() >= 2) {
    to = f->args[0].get_if<Kind::DataType>();
    value = &f->args[1];
  }
  if (!to || !value) return CastClock::None;
  const Expression& v = without_parens(*value);
  if (v.is(Kind::Null) || string_text(v) || is_timed_column(v, timed)) return CastClock::None;
  return clock_of_cast_type(*to);
}

// The last year of a date and of a timestamp each target holds. A literal moment the source holds past
// it is refused by name: MariaDB and SQLite give NULL for it, PostgreSQL and DuckDB stop the query.
// How each reads a year before 1 in a literal's text: after ' BC', after ' (BC)' (DuckDB takes a day
// followed by ' BC' as of the common era), or not at all.
struct LastYears {
  DialectSet targets;
  std::int64_t date, timestamp;
  bool bc_plain, bc_in_brackets;
};
constexpr LastYears kLastYears[] = {
    {kDatesEndAt9999, 9999, 9999, false, false},
    {DialectSet::of(DialectType::PostgreSQL), 5'874'897, 294'276, true, true},
    // (DuckDB's last day and last timestamp fall within the year after these.)
    {DialectSet::of(DialectType::DuckDB), 5'881'579, 294'246, false, true},
};
// Sources whose dates and timestamps run past 9999-12-31 (to the years above for their own clock).
constexpr DialectSet kYearsPast9999 = DialectSet::of(DialectType::DuckDB, DialectType::PostgreSQL);

const LastYears* last_years_of(DialectType target) {
  for (const LastYears& y : kLastYears)
    if (y.targets.has(target)) return &y;
  return nullptr;
}

// A typed literal of a day, or a cast of a text literal to a date or timestamp type: its text and whether
// it is a date alone. Nothing for another node.
std::optional<std::pair<std::string_view, bool>> literal_moment(const Expression& e) {
  if (const Literal* lit = e.get_if<Kind::Literal>()) {
    if (const auto* d = lit->get_if<Literal::Date>()) return std::pair{d->_0.view(), true};
    if (const auto* t = lit->get_if<Literal::Timestamp>()) return std::pair{t->_0.view(), false};
    if (const auto* t = lit->get_if<Literal::Datetime>()) return std::pair{t->_0.view(), false};
    return std::nullopt;
  }
  const Cast* c = e.get_if<Kind::Cast>();
  const CompactText* text = c && !c->format ? string_text(c->this_) : nullptr;
  if (!text || clock_of_cast_type(c->to) != CastClock::Day) return std::nullopt;
  return std::pair{text->view(), c->to.is<DT::Date>()};
}

}  // namespace

bool moments_past_target_years_read(DialectType source, DialectType target) {
  return source != target && kYearsPast9999.has(source) && last_years_of(source) != nullptr && last_years_of(target) != nullptr;
}

Result<Expression> refuse_moments_past_target_years(Expression statement, DialectType source, DialectType target) {
  // Where either dialect's years are not in the table there is nothing to compare (the schedule runs
  // the pass only where both are; a direct call may not).
  const LastYears* target_years = last_years_of(target);
  const LastYears* source_years = last_years_of(source);
  if (!target_years || !source_years) return statement;
  const LastYears& last = *target_years;
  const LastYears& own = *source_years;
  std::optional<std::string> found;
  xform::any_node_where(statement, [&](const Expression& e) {
    const auto moment = literal_moment(e);
    if (!moment) return false;
    const auto [text, date_alone] = *moment;
    // A year before 1 is read by its mark: refused where the target reads the mark otherwise.
    std::string_view end = text.substr(0, text.find_last_not_of(" \t\n\r") + 1);
    const bool in_brackets = end.size() >= 5 && iequals(end.substr(end.size() - 4), "(BC)");
    const bool plain = !in_brackets && end.size() >= 3 && iequals(end.substr(end.size() - 2), "BC") && end[end.size() - 3] == ' ';
    if (in_brackets || plain) {
      const bool before = in_brackets ? own.bc_in_brackets : own.bc_plain;
      const bool read_before = in_brackets ? last.bc_in_brackets : last.bc_plain;
      if (before == read_before) return false;
      found = std::string(date_alone ? "a date" : "a timestamp") + (before ? " before the year 1" : " of a text marked BC");
      return true;
    }
    const std::optional<DateParts> day = long_year_day(text);
    if (!day || day->year <= (date_alone ? last.date : last.timestamp)) return false;
    // (Checked as its year of the same place in the calendar's cycle of 400 years.)
    if (!names_calendar_day(DateParts{2000 + day->year % 400, day->month, day->day})) return false;
    found = std::string(date_alone ? "a date" : "a timestamp") + " of the year " + std::to_string(day->year);
    return true;
  });
  if (!found) return statement;
  return unexpected(Error::unsupported(*found, dialect_name(target)));
}

bool safe_casts_lax_outside_rows(DialectType source, DialectType target) {
  return source != target && kSafeCastsLaxOutsideRows.has(target) && generator_dialect_facts(target).try_cast_form == TryCastForm::Cast;
}

Result<Expression> walk_safe_casts_outside_rows(Expression statement) {
  const std::vector<const void*> timed = shown_timed_columns(statement);
  // Top-down on a work list of its own; nothing below a safe cast is taken twice.
  std::vector<Expression*> work{&statement};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (const CastClock clock = computed_safe_cast(*e, timed); clock != CastClock::None) {
      *e = call(clock == CastClock::Time ? kTimeSum : kDaySum, args_of(std::move(*e), int_lit(0)));
      e = &e->get<Kind::Function>().args[0];
    }
    for_each_child(*e, [&work](Expression& child) { work.push_back(&child); });
  }
  return statement;
}

bool safe_casts_fail_in_changes(DialectType, DialectType target) {
  return kCastsFailInChanges.has(target) &&
         generator_dialect_facts(target).try_cast_form == TryCastForm::Cast;
}

Result<Expression> refuse_failing_safe_casts(Expression statement, DialectType target) {
  if (!changes_data(statement)) return statement;
  std::optional<std::string> found;
  xform::any_node_where(statement, [&found](const Expression& e) { return (found = failing_safe_cast(e)).has_value(); });
  if (!found) return statement;
  return unexpected(Error::unsupported(*found + " in a statement that changes data", dialect_name(target)));
}

bool safe_time_casts_read(DialectType source, DialectType target) {
  return reading_of(source) != nullptr && reading_of(source) != reading_of(target);
}

Result<Expression> walk_safe_time_casts(Expression statement, DialectType source, DialectType target) {
  const std::vector<const void*> timed = shown_timed_columns(statement);
  ReadCasts read;
  Result<Expression> done = rewrite_walk(std::move(statement), acting_on({Kind::TryCast, Kind::SafeCast, Kind::Function}, [&](Expression node) {
                                           return read_safe_time_cast(std::move(node), source, target, timed, read);
                                         }));
  if (!done || !timestamp_differences_read(source, target)) return done;
  // A safe cast read here no longer shows its type to the rules of time differences: where the source's
  // time less a time is an interval the target has no value for, such a difference no part is read of is
  // refused by name here, as theirs is.
  const bool apart = xform::any_node_where(*done, [&read](const Expression& e) {
    if (e.is(Kind::Paren) || reads_a_time_difference(e)) return false;
    bool found = false;
    for_each_child(e, [&](const Expression& child) { found = found || read_time_difference(child, read); });
    return found;
  });
  if (apart) return unexpected(Error::unsupported("an interval between two times", dialect_name(target)));
  return done;
}

}  // namespace vernatic::normalise

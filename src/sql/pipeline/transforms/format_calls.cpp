#include "sql/pipeline/transforms/format_calls.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/builders.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/time_formats.hpp"

namespace vernatic::transforms {

namespace {

using D = DialectType;
using normalise::DialectSet;
using time::NameCase;
using time::Notation;
using time::TimePiece;
using time::TimeToken;
namespace sets = normalise::sets;

enum class Direction : std::uint8_t {
  Format,          // a date or time as text
  FormatSeconds,   // seconds since 1970 as text, in the session's time zone
  ParseDate,       // text as a date
  ParseTimestamp,  // text as a timestamp
  ParseByPattern,  // text as a date where the pattern names no time of day, else as a timestamp
};

// The calls of the source dialects that take a pattern, each of exactly two arguments.
struct SourceCall {
  DialectSet sources;
  std::string_view name;
  std::uint8_t value;    // the argument formatted or read
  std::uint8_t pattern;  // the argument holding the pattern
  Notation notation;
  Direction direction;
  bool safe = false;  // NULL for a text the pattern does not read, rather than an error
};

constexpr DialectSet kMysqlSources = sets::kMysqlFamily | DialectSet::of(D::TiDB);
constexpr DialectSet kToCharSources = sets::kPostgresPair;
// Sources whose GREATEST and LEAST compare every argument as the type of the first.
constexpr DialectSet kExtremesOfTheFirstType = DialectSet::of(D::Oracle);

constexpr SourceCall kCalls[] = {
    {kToCharSources, "TO_CHAR", 0, 1, Notation::Postgres, Direction::Format},
    {kToCharSources, "TO_DATE", 0, 1, Notation::Postgres, Direction::ParseDate},
    {kToCharSources, "TO_TIMESTAMP", 0, 1, Notation::Postgres, Direction::ParseTimestamp},
    {DialectSet::of(D::Oracle), "TO_CHAR", 0, 1, Notation::Oracle, Direction::Format},
    {DialectSet::of(D::Oracle), "TO_DATE", 0, 1, Notation::Oracle, Direction::ParseByPattern},
    {DialectSet::of(D::Oracle), "TO_TIMESTAMP", 0, 1, Notation::Oracle, Direction::ParseTimestamp},
    {DialectSet::of(D::Snowflake), "TO_CHAR", 0, 1, Notation::Snowflake, Direction::Format},
    {DialectSet::of(D::Snowflake), "TO_VARCHAR", 0, 1, Notation::Snowflake, Direction::Format},
    {DialectSet::of(D::Snowflake), "TO_DATE", 0, 1, Notation::Snowflake, Direction::ParseDate},
    {DialectSet::of(D::Snowflake), "TO_TIMESTAMP", 0, 1, Notation::Snowflake, Direction::ParseTimestamp},
    {DialectSet::of(D::Snowflake), "TO_TIMESTAMP_NTZ", 0, 1, Notation::Snowflake, Direction::ParseTimestamp},
    {DialectSet::of(D::Snowflake), "TRY_TO_DATE", 0, 1, Notation::Snowflake, Direction::ParseDate, true},
    {DialectSet::of(D::Snowflake), "TRY_TO_TIMESTAMP", 0, 1, Notation::Snowflake, Direction::ParseTimestamp, true},
    {kMysqlSources, "DATE_FORMAT", 0, 1, Notation::Mysql, Direction::Format},
    {kMysqlSources, "TIME_FORMAT", 0, 1, Notation::Mysql, Direction::Format},
    {kMysqlSources, "FROM_UNIXTIME", 0, 1, Notation::Mysql, Direction::FormatSeconds},
    {kMysqlSources, "STR_TO_DATE", 0, 1, Notation::Mysql, Direction::ParseByPattern},
    {sets::kTrinoFamily, "DATE_FORMAT", 0, 1, Notation::Mysql, Direction::Format},
    {sets::kTrinoFamily, "DATE_PARSE", 0, 1, Notation::Mysql, Direction::ParseTimestamp},
    {sets::kTrinoFamily, "FORMAT_DATETIME", 0, 1, Notation::Java, Direction::Format},
    {sets::kTrinoFamily, "PARSE_DATETIME", 0, 1, Notation::Java, Direction::ParseTimestamp},
    {DialectSet::of(D::SQLite), "STRFTIME", 1, 0, Notation::Sqlite, Direction::Format},
    {DialectSet::of(D::DuckDB), "STRFTIME", 0, 1, Notation::Strftime, Direction::Format},
    {DialectSet::of(D::DuckDB), "STRPTIME", 0, 1, Notation::Strftime, Direction::ParseTimestamp},
    {DialectSet::of(D::DuckDB), "TRY_STRPTIME", 0, 1, Notation::Strftime, Direction::ParseTimestamp, true},
    {sets::kHiveFamily, "DATE_FORMAT", 0, 1, Notation::Java, Direction::Format},
    {sets::kHiveFamily, "FROM_UNIXTIME", 0, 1, Notation::Java, Direction::FormatSeconds},
    {sets::kHiveFamily, "TO_DATE", 0, 1, Notation::Java, Direction::ParseDate},
    {sets::kHiveFamily, "TO_TIMESTAMP", 0, 1, Notation::Java, Direction::ParseTimestamp},
    {sets::kTsqlFamily, "FORMAT", 0, 1, Notation::Dotnet, Direction::Format},
    {DialectSet::of(D::BigQuery), "FORMAT_DATE", 1, 0, Notation::BigQuery, Direction::Format},
    {DialectSet::of(D::BigQuery), "FORMAT_DATETIME", 1, 0, Notation::BigQuery, Direction::Format},
    {DialectSet::of(D::BigQuery), "FORMAT_TIMESTAMP", 1, 0, Notation::BigQuery, Direction::Format},
    {DialectSet::of(D::BigQuery), "FORMAT_TIME", 1, 0, Notation::BigQuery, Direction::Format},
    {DialectSet::of(D::BigQuery), "PARSE_DATE", 1, 0, Notation::BigQuery, Direction::ParseDate},
    {DialectSet::of(D::BigQuery), "PARSE_DATETIME", 1, 0, Notation::BigQuery, Direction::ParseTimestamp},
    {DialectSet::of(D::BigQuery), "PARSE_TIMESTAMP", 1, 0, Notation::BigQuery, Direction::ParseTimestamp},
    {DialectSet::of(D::ClickHouse), "FORMATDATETIME", 0, 1, Notation::ClickHouse, Direction::Format},
};

// The calls that name a day or month: the format call of the source's own notation that writes the
// same text, so that each target gets its own spelling of the element. A unit word, where the call
// takes one before its value (T-SQL's DATENAME), names the element.
struct NameCall {
  DialectSet sources;
  std::string_view name;
  std::string_view units;  // "|"-separated unit words of a two-argument call; empty for one argument
  std::string_view format_call;
  std::string_view pattern;
};

constexpr NameCall kNameCalls[] = {
    {DialectSet::of(D::Snowflake), "DAYNAME", "", "TO_CHAR", "DY"},
    {DialectSet::of(D::Snowflake), "MONTHNAME", "", "TO_CHAR", "MON"},
    {sets::kTsqlFamily, "DATENAME", "|WEEKDAY|DW|W|", "FORMAT", "dddd"},
    {sets::kTsqlFamily, "DATENAME", "|MONTH|MM|M|", "FORMAT", "MMMM"},
};

// The name calls whose text of a numbered element is that element's number: the number call of the
// unit, spelt in full, cast to a text.
struct NumberNameCall {
  DialectSet sources;
  std::string_view name;
  std::string_view units;  // "|"-separated unit words
  std::string_view unit;   // the unit in full, as the number call is given it
  std::string_view number_call;
};

constexpr NumberNameCall kNumberNameCalls[] = {
    {sets::kTsqlFamily, "DATENAME", "|YEAR|YY|YYYY|", "year", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|QUARTER|QQ|Q|", "quarter", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|DAYOFYEAR|DY|Y|", "dayofyear", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|DAY|DD|D|", "day", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|WEEK|WK|WW|", "week", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|HOUR|HH|", "hour", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|MINUTE|MI|N|", "minute", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|SECOND|SS|S|", "second", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|MILLISECOND|MS|", "millisecond", "DATEPART"},
    {sets::kTsqlFamily, "DATENAME", "|ISO_WEEK|ISOWK|ISOWW|", "iso_week", "DATEPART"},
};

std::optional<std::string> upper_word(const Expression& e) {
  std::optional<std::string> word = xform::word_text(e);
  if (word)
    for (char& ch : *word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return word;
}

std::optional<Expression> name_as_number_text(Function& f, D source) {
  if (f.distinct || f.args.size() != 2) return std::nullopt;
  for (const NumberNameCall& c : kNumberNameCalls) {
    if (!c.sources.has(source) || !normalise::iequals(f.name, c.name)) continue;
    const std::optional<std::string> unit = upper_word(f.args[0]);
    if (!unit || c.units.find("|" + *unit + "|") == std::string_view::npos) continue;
    Function call;
    call.name = std::string(c.number_call);
    call.args = std::move(f.args);
    if (Var* v = call.args[0].get_if<Kind::Var>()) v->this_ = std::string(c.unit);
    else if (Column* col = call.args[0].get_if<Kind::Column>()) col->name.name = std::string(c.unit);
    // A text is read as the date it writes, as the number call reads one it is given itself.
    if (xform::string_text(call.args[1]))
      call.args[1] = normalise::cast_node(std::move(call.args[1]), xform::custom_type("DATETIME2"));
    return normalise::cast_node(Expression::make<Kind::Function>(std::move(call)), DataType(DataType::VarChar{}));
  }
  return std::nullopt;
}

std::optional<Expression> name_as_format_call(Function& f, D source) {
  if (f.distinct) return std::nullopt;
  for (const NameCall& c : kNameCalls) {
    if (!c.sources.has(source) || !normalise::iequals(f.name, c.name) || f.args.size() != (c.units.empty() ? 1u : 2u))
      continue;
    if (!c.units.empty()) {
      std::optional<std::string> unit = xform::word_text(f.args[0]);
      if (!unit) continue;
      std::string upper;
      for (char ch : *unit) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (c.units.find("|" + upper + "|") == std::string_view::npos) continue;
    }
    Function call;
    call.name = std::string(c.format_call);
    call.args.push_back(std::move(f.args.back()));
    call.args.push_back(xform::str_lit(std::string(c.pattern)));
    return Expression::make<Kind::Function>(std::move(call));
  }
  return std::nullopt;
}

// An element a target's notation cannot spell, as an expression of the target's that gives its
// text; {v} stands for the value.
struct Recipe {
  TimeToken token;
  std::string_view sql;
};

#define QL_SQLITE_INT(code) "CAST(STRFTIME('" code "', {v}) AS INTEGER)"
#define QL_SQLITE_WEEKDAY QL_SQLITE_INT("%w")
// A number below 100 in two places, led by the character; NULL stays NULL (PRINTF writes it as 0).
#define QL_SQLITE_PAD(pad, number) "SUBSTR('" pad "' || (" number "), -2)"
// The Thursday of the value's ISO week, whose year and day of the year give the ISO year and week.
#define QL_SQLITE_THURSDAY "{v}, (-((" QL_SQLITE_WEEKDAY " + 6) % 7)) || ' days', '+3 days'"
#define QL_ORDINAL(day) \
  "CAST(" day " AS TEXT) || CASE WHEN " day " IN (11, 12, 13) THEN 'th' WHEN " day " % 10 = 1 THEN 'st' WHEN " day \
  " % 10 = 2 THEN 'nd' WHEN " day " % 10 = 3 THEN 'rd' ELSE 'th' END"

constexpr Recipe kPostgresRecipes[] = {
    {TimeToken::WeekdaySun0, "CAST(CAST(EXTRACT(DOW FROM {v}) AS INT) AS TEXT)"},
    {TimeToken::DaySpace, "LPAD(TO_CHAR({v}, 'FMDD'), 2, ' ')"},
    {TimeToken::Hour24Space, "LPAD(TO_CHAR({v}, 'FMHH24'), 2, ' ')"},
    {TimeToken::Hour12Space, "LPAD(TO_CHAR({v}, 'FMHH12'), 2, ' ')"},
    {TimeToken::WeekSunday,
     "LPAD(CAST((CAST(EXTRACT(DOY FROM {v}) AS INT) + 6 - CAST(EXTRACT(DOW FROM {v}) AS INT)) / 7 AS TEXT), 2, "
     "'0')"},
    {TimeToken::WeekMonday,
     "LPAD(CAST((CAST(EXTRACT(DOY FROM {v}) AS INT) + 7 - CAST(EXTRACT(ISODOW FROM {v}) AS INT)) / 7 AS TEXT), 2, "
     "'0')"},
    // MySQL's %u numbers the weeks as ISO does, but from 0 for the days of January in the year
    // before's last week, and on to 53 for the days of December in the next year's first.
    {TimeToken::WeekMondayFour,
     "LPAD(CAST(CAST(CASE WHEN EXTRACT(ISOYEAR FROM {v}) < EXTRACT(YEAR FROM {v}) THEN 0 WHEN EXTRACT(ISOYEAR FROM {v}) > "
     "EXTRACT(YEAR FROM {v}) THEN EXTRACT(WEEK FROM {v} - INTERVAL '7 days') + 1 ELSE EXTRACT(WEEK FROM {v}) END AS "
     "INTEGER) AS TEXT), 2, '0')"},
    {TimeToken::EpochSeconds, "CAST(CAST(FLOOR(EXTRACT(EPOCH FROM {v})) AS BIGINT) AS TEXT)"},
    // PostgreSQL holds microseconds: the finer digits are zeros.
    {TimeToken::Fraction7, "(TO_CHAR({v}, 'US') || '0')"},
    {TimeToken::Fraction8, "(TO_CHAR({v}, 'US') || '00')"},
    {TimeToken::Nanosecond, "(TO_CHAR({v}, 'US') || '000')"},
};

// The first digits of a fraction of a second, cut from its microseconds (never rounded: a
// fraction's digits are those of the second it is in), or zeros after them.
constexpr Recipe kMysqlRecipes[] = {
    {TimeToken::Quarter, "CAST(QUARTER({v}) AS CHAR)"},
    {TimeToken::WeekdayIso, "CAST(WEEKDAY({v}) + 1 AS CHAR)"},
    {TimeToken::WeekdaySun1, "CAST(DAYOFWEEK({v}) AS CHAR)"},
    {TimeToken::WeekMonday, "LPAD(WEEK({v}, 5), 2, '0')"},
    {TimeToken::WeekOfYear, "LPAD(FLOOR((DAYOFYEAR({v}) - 1) / 7) + 1, 2, '0')"},
    {TimeToken::DaySpace, "LPAD(DAYOFMONTH({v}), 2, ' ')"},
    {TimeToken::Hour24Space, "LPAD(HOUR({v}), 2, ' ')"},
    {TimeToken::Hour12Space, "LPAD(DATE_FORMAT({v}, '%l'), 2, ' ')"},
    {TimeToken::MinuteNoPad, "CAST(MINUTE({v}) AS CHAR)"},
    {TimeToken::SecondNoPad, "CAST(SECOND({v}) AS CHAR)"},
    {TimeToken::Fraction1, "LEFT(DATE_FORMAT({v}, '%f'), 1)"},
    {TimeToken::Fraction2, "LEFT(DATE_FORMAT({v}, '%f'), 2)"},
    {TimeToken::Millisecond, "LEFT(DATE_FORMAT({v}, '%f'), 3)"},
    {TimeToken::Fraction4, "LEFT(DATE_FORMAT({v}, '%f'), 4)"},
    {TimeToken::Fraction5, "LEFT(DATE_FORMAT({v}, '%f'), 5)"},
    {TimeToken::Fraction7, "DATE_FORMAT({v}, '%f0')"},
    {TimeToken::Fraction8, "DATE_FORMAT({v}, '%f00')"},
    {TimeToken::Nanosecond, "DATE_FORMAT({v}, '%f000')"},
    {TimeToken::EpochSeconds, "CAST(FLOOR(UNIX_TIMESTAMP({v})) AS CHAR)"},
};

// SQLite's STRFTIME writes numbers with their zeros and no names.
constexpr Recipe kSqliteRecipes[] = {
    {TimeToken::Year2, "SUBSTR(STRFTIME('%Y', {v}), 3)"},
    {TimeToken::IsoYear, "STRFTIME('%Y', " QL_SQLITE_THURSDAY ")"},
    {TimeToken::IsoWeek, QL_SQLITE_PAD("0", "(CAST(STRFTIME('%j', " QL_SQLITE_THURSDAY ") AS INTEGER) - 1) / 7 + 1")},
    {TimeToken::Quarter, "CAST((" QL_SQLITE_INT("%m") " + 2) / 3 AS TEXT)"},
    {TimeToken::MonthNoPad, "CAST(" QL_SQLITE_INT("%m") " AS TEXT)"},
    {TimeToken::MonthShort,
     "SUBSTR('JanFebMarAprMayJunJulAugSepOctNovDec', " QL_SQLITE_INT("%m") " * 3 - 2, 3)"},
    {TimeToken::MonthLong,
     "CASE " QL_SQLITE_INT("%m") " WHEN 1 THEN 'January' WHEN 2 THEN 'February' WHEN 3 THEN 'March' WHEN 4 THEN "
     "'April' WHEN 5 THEN 'May' WHEN 6 THEN 'June' WHEN 7 THEN 'July' WHEN 8 THEN 'August' WHEN 9 THEN 'September' "
     "WHEN 10 THEN 'October' WHEN 11 THEN 'November' WHEN 12 THEN 'December' END"},
    {TimeToken::DayNoPad, "CAST(" QL_SQLITE_INT("%d") " AS TEXT)"},
    {TimeToken::DaySpace, QL_SQLITE_PAD(" ", QL_SQLITE_INT("%d"))},
    {TimeToken::DayOrdinal, QL_ORDINAL(QL_SQLITE_INT("%d"))},
    {TimeToken::WeekdayIso, "CAST((" QL_SQLITE_WEEKDAY " + 6) % 7 + 1 AS TEXT)"},
    {TimeToken::WeekdaySun1, "CAST(" QL_SQLITE_WEEKDAY " + 1 AS TEXT)"},
    {TimeToken::WeekdayShort, "SUBSTR('SunMonTueWedThuFriSat', " QL_SQLITE_WEEKDAY " * 3 + 1, 3)"},
    {TimeToken::WeekdayLong,
     "CASE " QL_SQLITE_WEEKDAY " WHEN 0 THEN 'Sunday' WHEN 1 THEN 'Monday' WHEN 2 THEN 'Tuesday' WHEN 3 THEN "
     "'Wednesday' WHEN 4 THEN 'Thursday' WHEN 5 THEN 'Friday' WHEN 6 THEN 'Saturday' END"},
    {TimeToken::WeekSunday, QL_SQLITE_PAD("0", "(" QL_SQLITE_INT("%j") " + 6 - " QL_SQLITE_WEEKDAY ") / 7")},
    {TimeToken::WeekOfYear, QL_SQLITE_PAD("0", "(" QL_SQLITE_INT("%j") " - 1) / 7 + 1")},
    {TimeToken::Hour24NoPad, "CAST(" QL_SQLITE_INT("%H") " AS TEXT)"},
    {TimeToken::Hour24Space, QL_SQLITE_PAD(" ", QL_SQLITE_INT("%H"))},
    {TimeToken::Hour12, QL_SQLITE_PAD("0", "(" QL_SQLITE_INT("%H") " + 11) % 12 + 1")},
    {TimeToken::Hour12NoPad, "CAST((" QL_SQLITE_INT("%H") " + 11) % 12 + 1 AS TEXT)"},
    {TimeToken::Hour12Space, QL_SQLITE_PAD(" ", "(" QL_SQLITE_INT("%H") " + 11) % 12 + 1")},
    {TimeToken::MinuteNoPad, "CAST(" QL_SQLITE_INT("%M") " AS TEXT)"},
    {TimeToken::SecondNoPad, "CAST(" QL_SQLITE_INT("%S") " AS TEXT)"},
    {TimeToken::Millisecond, "SUBSTR(STRFTIME('%f', {v}), 4)"},
    // SQLite's date functions hold milliseconds, and no finer part of a second: the microseconds
    // are read from the ISO text SQLite holds a timestamp as ({t}), after its seconds' point.
    {TimeToken::Microsecond, "SUBSTR(SUBSTR({t}, 21) || '000000', 1, 6)"},
    {TimeToken::Fraction1, "SUBSTR(SUBSTR({t}, 21) || '0', 1, 1)"},
    {TimeToken::Fraction2, "SUBSTR(SUBSTR({t}, 21) || '00', 1, 2)"},
    {TimeToken::Fraction4, "SUBSTR(SUBSTR({t}, 21) || '0000', 1, 4)"},
    {TimeToken::Fraction5, "SUBSTR(SUBSTR({t}, 21) || '00000', 1, 5)"},
    {TimeToken::Fraction7, "SUBSTR(SUBSTR({t}, 21) || '0000000', 1, 7)"},
    {TimeToken::Fraction8, "SUBSTR(SUBSTR({t}, 21) || '00000000', 1, 8)"},
    {TimeToken::Nanosecond, "SUBSTR(SUBSTR({t}, 21) || '000000000', 1, 9)"},
    {TimeToken::AmPm,
     "CASE WHEN " QL_SQLITE_INT("%H") " < 12 THEN 'AM' WHEN " QL_SQLITE_INT("%H") " >= 12 THEN 'PM' END"},
};

constexpr Recipe kDuckdbRecipes[] = {
    {TimeToken::Quarter, "CAST(QUARTER({v}) AS TEXT)"},
    {TimeToken::WeekdaySun1, "CAST(DAYOFWEEK({v}) + 1 AS TEXT)"},
    {TimeToken::WeekOfYear, "LPAD(CAST((DAYOFYEAR({v}) - 1) // 7 + 1 AS TEXT), 2, '0')"},
    {TimeToken::DaySpace, "LPAD(STRFTIME({v}, '%-d'), 2, ' ')"},
    {TimeToken::DayOrdinal, QL_ORDINAL("DAYOFMONTH({v})")},
    {TimeToken::Hour24Space, "LPAD(STRFTIME({v}, '%-H'), 2, ' ')"},
    {TimeToken::Hour12Space, "LPAD(STRFTIME({v}, '%-I'), 2, ' ')"},
    {TimeToken::WeekMondayFour,
     "LPAD(CAST(CASE WHEN ISOYEAR({v}) < YEAR({v}) THEN 0 WHEN ISOYEAR({v}) > YEAR({v}) THEN WEEK({v} - INTERVAL 7 DAY) "
     "+ 1 ELSE WEEK({v}) END AS TEXT), 2, '0')"},
    {TimeToken::EpochSeconds, "CAST(CAST(FLOOR(EPOCH({v})) AS BIGINT) AS TEXT)"},
    {TimeToken::Fraction1, "LEFT(STRFTIME({v}, '%f'), 1)"},
    {TimeToken::Fraction2, "LEFT(STRFTIME({v}, '%f'), 2)"},
    {TimeToken::Fraction4, "LEFT(STRFTIME({v}, '%f'), 4)"},
    {TimeToken::Fraction5, "LEFT(STRFTIME({v}, '%f'), 5)"},
    {TimeToken::Fraction7, "LEFT(STRFTIME({v}, '%n'), 7)"},
    {TimeToken::Fraction8, "LEFT(STRFTIME({v}, '%n'), 8)"},
};

#undef QL_ORDINAL
#undef QL_SQLITE_THURSDAY
#undef QL_SQLITE_PAD
#undef QL_SQLITE_WEEKDAY
#undef QL_SQLITE_INT

// How a target formats and reads dates by a pattern: {v} stands for the value, {p} for the
// pattern, {x} for a text and {n} for a length. An empty form: the target has none.
struct Target {
  DialectSet dialect;
  Notation notation;
  std::string_view format;
  std::string_view text_value;  // a text formatted as the timestamp it reads as
  std::string_view seconds;     // seconds since 1970 as the timestamp of the session's zone
  std::string_view date_text, timestamp_text;  // a literal text as a date, a timestamp without a zone
  std::string_view parse_date, parse_timestamp;
  std::string_view parse_as_read;  // the reader where it gives what the pattern names; empty: none
  std::string_view safe_parse_date, safe_parse_timestamp;  // NULL for a text they do not read
  std::string_view upper, lower, pad_name;
  std::string_view cut, pad;  // a text cut to {n} characters, and padded with blanks to {n}
  bool concat_call;           // CONCAT(a, b) rather than a || b
  std::span<const Recipe> recipes;
  std::string_view time_value;  // a time of day as a timestamp the format call reads; empty: as it is
};

constexpr Target kTargets[] = {
    {.dialect = DialectSet::of(D::PostgreSQL),
     .notation = Notation::Postgres,
     .format = "TO_CHAR({v}, {p})",
     .text_value = "CAST({v} AS TIMESTAMP)",
     .seconds = "TO_TIMESTAMP({v})",
     .date_text = "CAST({v} AS DATE)",
     .timestamp_text = "CAST({v} AS TIMESTAMP)",
     .parse_date = "TO_DATE({v}, {p})",
     .parse_timestamp = "CAST(TO_TIMESTAMP({v}, {p}) AS TIMESTAMP)",
     .parse_as_read = "",
     .safe_parse_date = "",
     .safe_parse_timestamp = "",
     .upper = "UPPER({x})",
     .lower = "LOWER({x})",
     .pad_name = "RPAD({x}, 9, ' ')",
     .cut = "LEFT({x}, {n})",
     .pad = "RPAD({x}, {n}, ' ')",
     .concat_call = false,
     .recipes = kPostgresRecipes},
    // MySQL's STR_TO_DATE gives a date, or a date and time where the pattern names a time of day,
    // and NULL for a text it does not read; it keeps a day the month has not got (30 February),
    // which moving it by no days makes NULL.
    {.dialect = DialectSet::of(D::MySQL),
     .notation = Notation::Mysql,
     .format = "DATE_FORMAT({v}, {p})",
     .text_value = "",
     .seconds = "FROM_UNIXTIME({v})",
     .date_text = "CAST({v} AS DATE)",
     .timestamp_text = "CAST({v} AS DATETIME(6))",
     .parse_date = "CAST(DATE_ADD(STR_TO_DATE({v}, {p}), INTERVAL 0 DAY) AS DATE)",
     .parse_timestamp = "CAST(DATE_ADD(STR_TO_DATE({v}, {p}), INTERVAL 0 DAY) AS DATETIME(6))",
     .parse_as_read = "DATE_ADD(STR_TO_DATE({v}, {p}), INTERVAL 0 DAY)",
     .safe_parse_date = "CAST(DATE_ADD(STR_TO_DATE({v}, {p}), INTERVAL 0 DAY) AS DATE)",
     .safe_parse_timestamp = "CAST(DATE_ADD(STR_TO_DATE({v}, {p}), INTERVAL 0 DAY) AS DATETIME(6))",
     .upper = "UPPER({x})",
     .lower = "LOWER({x})",
     .pad_name = "RPAD({x}, 9, ' ')",
     .cut = "LEFT({x}, {n})",
     .pad = "RPAD({x}, {n}, ' ')",
     .concat_call = true,
     .recipes = kMysqlRecipes},
    // SQLite holds dates as their ISO texts.
    {.dialect = DialectSet::of(D::SQLite),
     .notation = Notation::Sqlite,
     .format = "STRFTIME({p}, {v})",
     .text_value = "",
     .seconds = "DATETIME({v}, 'unixepoch')",
     .date_text = "{v}",
     .timestamp_text = "{v}",
     .parse_date = "",
     .parse_timestamp = "",
     .parse_as_read = "",
     .safe_parse_date = "",
     .safe_parse_timestamp = "",
     .upper = "UPPER({x})",
     .lower = "LOWER({x})",
     .pad_name = "SUBSTR({x} || '         ', 1, 9)",
     .cut = "SUBSTR({x}, 1, {n})",
     .pad = "SUBSTR({x} || PRINTF('%{n}s', ''), 1, {n})",
     .concat_call = false,
     .recipes = kSqliteRecipes},
    {.dialect = DialectSet::of(D::DuckDB),
     .notation = Notation::Strftime,
     .format = "STRFTIME({v}, {p})",
     .text_value = "CAST({v} AS TIMESTAMP)",
     .seconds = "TO_TIMESTAMP({v})",
     .date_text = "CAST({v} AS DATE)",
     .timestamp_text = "CAST({v} AS TIMESTAMP)",
     .parse_date = "CAST(STRPTIME({v}, {p}) AS DATE)",
     .parse_timestamp = "STRPTIME({v}, {p})",
     .parse_as_read = "",
     .safe_parse_date = "CAST(TRY_STRPTIME({v}, {p}) AS DATE)",
     .safe_parse_timestamp = "TRY_STRPTIME({v}, {p})",
     .upper = "UPPER({x})",
     .lower = "LOWER({x})",
     .pad_name = "RPAD({x}, 9, ' ')",
     .cut = "LEFT({x}, {n})",
     .pad = "RPAD({x}, {n}, ' ')",
     .concat_call = false,
     .recipes = kDuckdbRecipes,
     // DuckDB's STRFTIME reads no TIME: the time on a day.
     .time_value = "CAST('2000-01-01' AS DATE) + {v}"},
};

const Target* target_of(D d) {
  for (const Target& t : kTargets)
    if (t.dialect.has(d)) return &t;
  return nullptr;
}

std::string_view recipe_of(const Target& t, TimeToken token) {
  for (const Recipe& r : t.recipes)
    if (r.token == token) return r.sql;
  return {};
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t i = 0;
  while (true) {
    const std::size_t at = text.find(from, i);
    if (at == std::string_view::npos) break;
    out.append(text.substr(i, at - i));
    out.append(to);
    i = at + from.size();
  }
  out.append(text.substr(i));
  return out;
}

std::string hole(std::size_t n) { return "{" + std::to_string(n) + "}"; }

bool names_time_of_day(const std::vector<TimePiece>& pieces) {
  for (const TimePiece& p : pieces) switch (p.token) {
      case TimeToken::Hour24:
      case TimeToken::Hour24NoPad:
      case TimeToken::Hour24Space:
      case TimeToken::Hour12:
      case TimeToken::Hour12NoPad:
      case TimeToken::Hour12Space:
      case TimeToken::Minute:
      case TimeToken::MinuteNoPad:
      case TimeToken::Second:
      case TimeToken::SecondNoPad:
      case TimeToken::Fraction1:
      case TimeToken::Fraction2:
      case TimeToken::Millisecond:
      case TimeToken::Fraction4:
      case TimeToken::Fraction5:
      case TimeToken::Microsecond:
      case TimeToken::Fraction7:
      case TimeToken::Fraction8:
      case TimeToken::Nanosecond:
      case TimeToken::AmPm:
      case TimeToken::EpochSeconds: return true;
      default: break;
    }
  return false;
}

bool has_element(const std::vector<TimePiece>& pieces) {
  for (const TimePiece& p : pieces)
    if (p.token != TimeToken::Literal) return true;
  return false;
}

Error refusal(std::string what, D target) { return Error::unsupported(what, dialect_name(target)); }

std::string element_named(const TimePiece& p, std::string_view call) {
  const std::string_view meaning = time::token_meaning(p.token);
  if (p.text.starts_with("{")) return std::string(meaning.substr(0, meaning.find(", "))) + " of " + std::string(call);
  return "the date format element '" + p.text + "' of " + std::string(call) + " (" +
         std::string(time::token_meaning(p.token)) + ")";
}

// One format call's text in the target's SQL, element by element.
class FormatWriter {
 public:
  FormatWriter(const Target& target, D dialect, std::string_view call) : t_(target), dialect_(dialect), call_(call) {}

  // The form's text; its holes are {0} for the value and one each for the patterns, in `patterns`.
  Result<std::string> write(const std::vector<TimePiece>& pieces) {
    // Text alone is still the value's: NULL where the value is.
    if (!has_element(pieces)) {
      std::string text;
      for (const TimePiece& p : pieces) text += p.text;
      return format_call(time::spell_literal(t_.notation, text));
    }
    std::vector<TimePiece> run;
    for (const TimePiece& p : pieces) {
      if (p.token == TimeToken::Literal || time::spell(t_.notation, p)) {
        run.push_back(p);
        continue;
      }
      Result<std::string> part = computed(p);
      if (!part) return unexpected(std::move(part.error()));
      flush(run);
      parts_.push_back({std::move(*part)});
    }
    flush(run);
    if (parts_.size() == 1) return std::move(parts_.front().text);
    std::string out = t_.concat_call ? "CONCAT(" : "(";
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (i) out += t_.concat_call ? ", " : " || ";
      out += parts_[i].text;
    }
    out += ')';
    return out;
  }

  // Whether the form reads the value more than once.
  bool repeats_value() const {
    std::size_t reads = 0;
    for (const Part& p : parts_) {
      std::size_t at = 0;
      while ((at = p.text.find("{0}", at)) != std::string::npos) {
        ++reads;
        at += 3;
      }
    }
    return reads > 1;
  }

  std::vector<std::string> patterns;

  // The value's whole text for the recipes that read its digits ({t}), where the value the
  // target's date functions read is not that text.
  void keep_text(std::string text) {
    patterns.push_back(std::move(text));
    text_hole_ = hole(patterns.size());
  }

 private:
  struct Part {
    std::string text;
  };

  std::string format_call(std::string pattern) {
    patterns.push_back(std::move(pattern));
    return replace_all(replace_all(t_.format, "{v}", "{0}"), "{p}", hole(patterns.size()));
  }

  void flush(std::vector<TimePiece>& run) {
    if (run.empty()) return;
    if (!has_element(run)) {
      // Literal text between computed parts stands as itself.
      std::string text;
      for (const TimePiece& p : run) text += p.text;
      patterns.push_back(std::move(text));
      parts_.push_back({hole(patterns.size())});
      run.clear();
      return;
    }
    const time::WrittenPattern w = time::write_pattern(t_.notation, run);
    if (!w.refused) {
      parts_.push_back({format_call(w.text)});
    } else {
      // Elements that read as others side by side in the notation are written one call each.
      for (const TimePiece& p : run) {
        if (p.token == TimeToken::Literal) {
          patterns.push_back(p.text);
          parts_.push_back({hole(patterns.size())});
        } else {
          parts_.push_back({format_call(*time::spell(t_.notation, p))});
        }
      }
    }
    run.clear();
  }

  // The text of an element the notation cannot spell, from one it can or a recipe.
  Result<std::string> computed(const TimePiece& p) {
    if (time::is_name(p.token) && p.name_case != NameCase::Natural) {
      TimePiece natural = p;
      natural.name_case = NameCase::Natural;
      Result<std::string> base = single(natural);
      if (!base) return base;
      const bool up = p.name_case == NameCase::Upper || (p.name_case == NameCase::Title && p.token == TimeToken::AmPm);
      if (p.name_case == NameCase::Title) return base;
      return replace_all(up ? t_.upper : t_.lower, "{x}", *base);
    }
    return single(p);
  }

  Result<std::string> single(const TimePiece& p) {
    if (time::spell(t_.notation, p)) return format_call(*time::spell(t_.notation, p));
    if (p.token == TimeToken::MonthLongPadded || p.token == TimeToken::WeekdayLongPadded) {
      TimePiece name = p;
      name.token = p.token == TimeToken::MonthLongPadded ? TimeToken::MonthLong : TimeToken::WeekdayLong;
      Result<std::string> base = single(name);
      if (!base) return base;
      return replace_all(t_.pad_name, "{x}", *base);
    }
    const std::string_view recipe = recipe_of(t_, p.token);
    if (recipe.empty()) return unexpected(refusal(element_named(p, call_), dialect_));
    return replace_all(replace_all(recipe, "{v}", "{0}"), "{t}", text_hole_);
  }

  const Target& t_;
  D dialect_;
  std::string_view call_;
  std::vector<Part> parts_;
  std::string text_hole_ = "{0}";
};

// SQLite's date functions round a time to the millisecond where they count days or seconds (the
// weekday, the day of the year, the seconds since 1970) and cut it where they write its fields,
// so 23:59:59.9999 is a Sunday's time and a Monday's day: a written time with finer digits is
// given to them cut to milliseconds, its digits kept for the elements that read them.
std::optional<std::string> finer_than_milliseconds(const Expression& value) {
  std::string_view text;
  if (const Cast* c = value.get_if<Kind::Cast>(); c && xform::string_text(c->this_) &&
      (c->to.is<DataType::Timestamp>() ||
       (c->to.is<DataType::Custom>() && normalise::iequals(std::string_view(c->to.get_if<DataType::Custom>()->name).substr(0, 8), "DATETIME"))))
    text = xform::string_text(c->this_)->view();
  else if (const CompactText* s = xform::string_text(value)) text = s->view();
  else if (const TargetForm* f = value.get_if<Kind::TargetForm>();
           f && f->text == "{0}" && f->args.size() == 1 && xform::string_text(f->args[0]))
    text = xform::string_text(f->args[0])->view();  // a written DATETIME literal
  else if (const Literal* lit = value.get_if<Kind::Literal>()) {
    if (const auto* t = lit->get_if<Literal::Timestamp>()) text = t->_0.view();
    else if (const auto* t = lit->get_if<Literal::Datetime>()) text = t->_0.view();
  }
  if (text.size() <= 23 || text.size() > 26 || text[19] != '.') return std::nullopt;
  for (std::size_t i = 20; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  return std::string(text);
}

// TO_CHAR and FORMAT write numbers too: a pattern with a 9, 0 or # outside its quoted text and
// its words (FF9) that reads no date element but D (a number's decimal point) is a number's
// (999.99, FM999D99, #,##0.00), which is left to the other steps.
bool formats_numbers(Notation n, std::string_view pattern, const time::ReadPattern& read) {
  for (const TimePiece& p : read.pieces)
    if (p.token != TimeToken::Literal && p.token != TimeToken::WeekdaySun1) return false;
  if (n != Notation::Postgres && n != Notation::Oracle && n != Notation::Snowflake && n != Notation::Dotnet) return false;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || (c == '\'' && n == Notation::Dotnet)) quote = c;
    else if (c == '\\' && n == Notation::Dotnet) ++i;
    else if (c == '#' || ((c == '9' || c == '0') && !(i > 0 && std::isalpha(static_cast<unsigned char>(pattern[i - 1])))))
      return true;
  }
  return false;
}

const SourceCall* source_call(const Function& f, D source) {
  if (f.args.size() != 2 || f.distinct) return nullptr;
  for (const SourceCall& c : kCalls)
    if (c.sources.has(source) && normalise::iequals(f.name, c.name)) return &c;
  return nullptr;
}

Expression form(std::string text, std::vector<Expression> args, std::optional<DataType> returns = std::nullopt) {
  TargetForm f;
  f.text = std::move(text);
  f.args = std::move(args);
  f.returns = std::move(returns);
  return Expression::make<Kind::TargetForm>(std::move(f));
}

DataType time_type(bool with_time) { return with_time ? DataType(DataType::Timestamp{}) : DataType(DataType::Date{}); }

// T-SQL's DATETIME holds ticks of 1/300 s, shown as milliseconds ending in 0, 3 or 7: a value
// becomes the nearest tick, a half tick up (.999 is the next second, .995 is .997, .002 is .003).
// The tick is counted in whole numbers from the microseconds within the second and shown in
// milliseconds, as the source's own calls; a target that keeps milliseconds only counts from those.
constexpr DialectSet kMillisecondClockTargets = sets::kMillisecondTimestamps;

// A text whose fraction of a second already names a tick: none, or at most three digits whose
// last is 0, 3 or 7. Another text, or any value but a number, NULL or a date, may fall between ticks.
bool tick_aligned_text(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return true;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || dot < colon) return false;
  std::size_t end = dot + 1;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  const std::size_t digits = end - dot - 1;
  if (digits > 3) return false;
  const char last = digits == 3 ? text[dot + 3] : '0';
  return last == '0' || last == '3' || last == '7';
}

bool may_fall_between_ticks(const Expression& value) {
  const Expression& v = without_parens(value);
  if (const CompactText* text = xform::string_text(v)) return !tick_aligned_text(text->view());
  // A value that may differ at each reading is left as it is: the rounding reads it three times.
  if (xform::number_text(v) || v.is(Kind::Neg) || v.is(Kind::Null) || xform::any_node_where(v, [](const Expression& x) { return is_volatile(x); })) return false;
  if (const Literal* lit = v.get_if<Kind::Literal>()) return !lit->is<Literal::Date>() && !lit->is<Literal::Time>();
  // A time of day is put on day 0 by the source's own arithmetic, which reads the cast as written.
  const Cast* c = v.get_if<Kind::Cast>();
  return !(c && (c->to.is<DataType::Date>() || c->to.is<DataType::Time>()));
}

// A DATETIME moved from one already rounded holds that rounding three times over: a few such
// steps are written, more would grow the text past reason and are refused by name. SQLite's
// forms of the clock's calls nest deeper still, past what its parser takes, at one step.
bool too_large_to_reread(const Expression& value, D target) {
  const std::size_t most = kMillisecondClockTargets.has(target) ? 60 : 400;
  std::size_t nodes = 0;
  return xform::any_node_where(value, [&nodes, most](const Expression&) { return ++nodes > most; });
}

Expression datetime_ticks(Expression value, D target) {
  using normalise::call;
  const bool millis = kMillisecondClockTargets.has(target);
  const char* step = millis ? "MILLISECOND" : "MICROSECOND";
  // SQLite reads the text itself, and a cast would make a number of it.
  Expression v = take_without_parens(std::move(value));
  if (!millis) v = normalise::cast_node(std::move(v), DataType(DataType::Timestamp{6, false}));
  auto part = [&] { return call("DATEPART", normalise::args_of(normalise::ident_node(step), v.clone())); };
  auto times = [](Expression a, std::int64_t n) { return binary<Kind::Mul>(std::move(a), normalise::int_lit(n)); };
  auto floor_of = [](Expression a, std::int64_t plus, std::string_view by) {
    Expression sum = normalise::paren(binary<Kind::Add>(std::move(a), normalise::int_lit(plus)));
    return call("FLOOR", normalise::args_of(binary<Kind::Div>(std::move(sum), normalise::num_lit(by))));
  };
  Expression micros = millis ? times(part(), 1000) : part();
  Expression ticks = floor_of(times(std::move(micros), 3), 5000, "10000.0");
  Expression ms = floor_of(times(std::move(ticks), 10), 1, "3.0");
  Expression delta = binary<Kind::Sub>(millis ? std::move(ms) : times(std::move(ms), 1000), part());
  Expression moved = call("DATEADD", normalise::args_of(normalise::ident_node(step), std::move(delta), std::move(v)));
  return normalise::cast_node(std::move(moved), DataType(DataType::Timestamp{3, false}));
}

// A value whose text shows it is the source's DATETIME: a cast or CONVERT to it (a step below
// has already been made such a cast).
bool shows_datetime(const Expression& value) {
  const Expression& v = without_parens(value);
  const DataType* to = nullptr;
  if (const Cast* c = v.get_if<Kind::Cast>()) to = &c->to;
  else if (const Function* f = v.get_if<Kind::Function>(); f && f->args.size() == 2 && normalise::iequals(f->name, "CONVERT"))
    to = f->args[0].get_if<Kind::DataType>();
  const auto* t = to ? to->get_if<DataType::Custom>() : nullptr;
  return t && normalise::iequals(t->name, "DATETIME");
}

bool millisecond_unit(const Expression& unit) {
  std::string_view word;
  if (const CompactText* t = xform::string_text(unit)) word = t->view();
  else if (const Column* c = unit.get_if<Kind::Column>(); c && !c->table()) word = c->name.name;
  else if (const Identifier* id = unit.get_if<Kind::Identifier>()) word = id->name;
  else if (const Var* v = unit.get_if<Kind::Var>()) word = v->this_;
  else return false;
  return normalise::iequals(word, "MILLISECOND") || normalise::iequals(word, "MS");
}

// A number literal that is not whole: a fraction of a day.
bool fraction_literal(const Expression& value) {
  const Expression& v = without_parens(value);
  if (const UnaryOp* n = v.get_if<Kind::Neg>()) return fraction_literal(n->this_);
  const CompactText* text = xform::number_text(v);
  return text && text->view().find_first_of(".eE") != std::string_view::npos;
}

// T-SQL's DATETIME moved by milliseconds or by a fraction of a day is a DATETIME again, held to
// its tick (DATEADD(ms, -1, d) is d itself, DATEADD(ms, 2, d) is 3 ms on), and so is one read
// by TRY_CAST, TRY_CONVERT or CONVERT with a style: each is made a cast to DATETIME, which the
// format-calls walk rounds. The value is read at full precision first, as the source reads it.
class DatetimeResults {
 public:
  Result<Expression> operator()(Expression node) {
    if (const Function* f = node.get_if<Kind::Function>()) {
      if (f->args.size() == 3 && normalise::iequals(f->name, "DATEADD") && millisecond_unit(f->args[0]) &&
          shows_datetime(f->args[2]))
        return rounded(std::move(node));
      const bool convert = normalise::iequals(f->name, "TRY_CONVERT") || (f->args.size() == 3 && normalise::iequals(f->name, "CONVERT"));
      if (convert && f->args.size() >= 2)
        if (const DataType* t = f->args[0].get_if<Kind::DataType>(); t && datetime(*t)) return read_precisely(std::move(node));
      return node;
    }
    if (const DateAddFunc* d = node.is(Kind::DateAdd) ? node.get_if<Kind::DateAdd>() : node.get_if<Kind::DateSub>();
        d && d->unit == IntervalUnit::Millisecond && shows_datetime(d->this_))
      return rounded(std::move(node));
    if (const Cast* c = node.get_if<Kind::TryCast>(); c && datetime(c->to)) {
      node.get_if<Kind::TryCast>()->to = precise();
      // A date is a midnight, which no tick moves.
      if (typed_date(c->this_)) return node;
      return rounded(std::move(node));
    }
    if (const BinaryOp* a = node.get_if<Kind::Add>()) {
      if ((shows_datetime(a->left) && fraction_literal(a->right)) || (shows_datetime(a->right) && fraction_literal(a->left)))
        return rounded(std::move(node));
    } else if (const BinaryOp* s = node.get_if<Kind::Sub>(); s && shows_datetime(s->left) && fraction_literal(s->right)) {
      return rounded(std::move(node));
    }
    return node;
  }

 private:
  static bool datetime(const DataType& t) {
    const auto* c = t.get_if<DataType::Custom>();
    return c && normalise::iequals(c->name, "DATETIME");
  }
  static DataType precise() { return DataType(DataType::Timestamp{6, false}); }
  // A date by its text: a DATE literal, or a cast of no format to DATE.
  static bool typed_date(const Expression& value) {
    const Expression& v = without_parens(value);
    if (const Literal* lit = v.get_if<Kind::Literal>()) return lit->is<Literal::Date>();
    const Cast* c = v.is(Kind::Cast) ? v.get_if<Kind::Cast>() : v.get_if<Kind::TryCast>();
    return c && !c->format && c->to.is<DataType::Date>();
  }
  static Expression rounded(Expression node) { return normalise::cast_node(std::move(node), normalise::custom_type("DATETIME")); }
  static Expression read_precisely(Expression node) {
    node.get_if<Kind::Function>()->args[0] = Expression::make<Kind::DataType>(precise());
    return rounded(std::move(node));
  }
};

class FormatCalls {
 public:
  FormatCalls(D source, D target) : source_(source), target_(target), t_(*target_of(target)) {}

  Result<Expression> operator()(Expression node) {
    // A DATETIME literal is a timestamp without a zone, as each target's TIMESTAMP is.
    if (const Literal* lit = node.get_if<Kind::Literal>()) {
      if (const auto* dt = lit->get_if<Literal::Datetime>()) return written_literal(std::string(dt->_0), true);
      return node;
    }
    if (Cast* c = node.get_if<Kind::Cast>()) {
      if (!c->format && ticks_of(c->to, c->this_)) {
        if (too_large_to_reread(c->this_, target_))
          return unexpected(refusal("a DATETIME rounded to its tick from a value built of many such roundings", target_));
        return datetime_ticks(std::move(c->this_), target_);
      }
      if (std::optional<DataType> t = zone_less_timestamp(c->to)) c->to = std::move(*t);
      return node;
    }
    Function* f = node.get_if<Kind::Function>();
    if (!f) return node;
    // CONVERT(DATETIME, x) without a style is its cast.
    if (sets::kTsqlFamily.has(source_) && f->args.size() == 2 && normalise::iequals(f->name, "CONVERT"))
      if (const DataType* t = f->args[0].get_if<Kind::DataType>(); t && datetime_named(*t)) {
        if (may_fall_between_ticks(f->args[1])) return datetime_ticks(std::move(f->args[1]), target_);
        return normalise::cast_node(std::move(f->args[1]), DataType(DataType::Timestamp{3, false}));
      }
    if (sets::kTsqlFamily.has(source_) && f->args.size() == 3 &&
        (normalise::iequals(f->name, "CONVERT") || normalise::iequals(f->name, "TRY_CONVERT")))
      return convert(std::move(node));
    if (std::optional<Expression> number = name_as_number_text(*f, source_)) return std::move(*number);
    if (std::optional<Expression> named = name_as_format_call(*f, source_)) {
      node = std::move(*named);
      f = node.get_if<Kind::Function>();
    }
    const SourceCall* c = source_call(*f, source_);
    if (!c) return node;
    const CompactText* pattern = xform::string_text(f->args[c->pattern]);
    if (f->args[c->pattern].is(Kind::Literal) && !pattern) return node;  // a number: a scale, no pattern
    if (!pattern) {
      if (c->notation == t_.notation) return node;
      return unexpected(refusal("a date format pattern that is not a literal text (" + f->name + ")", target_));
    }
    time::ReadPattern read = time::read_pattern(c->notation, *pattern);
    if (formats_numbers(c->notation, *pattern, read)) return node;
    if (!read.unknown.empty())
      return unexpected(refusal("the date format element '" + read.unknown + "' of " + f->name, target_));
    // .NET reads a pattern without date elements as a number's.
    if (c->notation == Notation::Dotnet && !has_element(read.pieces)) return node;
    Expression value = std::move(f->args[c->value]);
    // SQLite's calls read the text 'now' as the current time, a time of day alone as one on a day.
    if (c->notation == Notation::Sqlite)
      if (std::optional<Expression> read = normalise::sqlite_time_text_value(value)) value = std::move(*read);
    const std::string call = f->name;
    switch (c->direction) {
      case Direction::Format:
      case Direction::FormatSeconds: return format(std::move(value), read.pieces, c->direction, call);
      case Direction::ParseDate: return parse(std::move(value), read.pieces, false, call, c->safe);
      case Direction::ParseTimestamp: return parse(std::move(value), read.pieces, true, call, c->safe);
      case Direction::ParseByPattern:
        return parse(std::move(value), read.pieces, names_time_of_day(read.pieces), call, c->safe);
    }
    return node;
  }

 private:
  Expression prepared(Expression value, Direction d) const {
    if (d == Direction::FormatSeconds) return form(replace_all(t_.seconds, "{v}", "{0}"), xform::args_of(std::move(value)));
    if ((xform::string_text(value) || value.is(Kind::Null)) && !t_.text_value.empty())
      return form(replace_all(t_.text_value, "{v}", "{0}"), xform::args_of(std::move(value)));
    if (!t_.time_value.empty() && time_of_day(value))
      return form(replace_all(t_.time_value, "{v}", "{0}"), xform::args_of(std::move(value)));
    return value;
  }

  static bool time_of_day(const Expression& value) {
    const Expression& x = without_parens(value);
    if (const Literal* lit = x.get_if<Kind::Literal>()) return lit->is<Literal::Time>();
    const Cast* c = x.get_if<Kind::Cast>();
    const auto* t = c && !c->format ? c->to.get_if<DataType::Time>() : nullptr;
    return t && !t->timezone;
  }

  Result<Expression> format(Expression value, const std::vector<TimePiece>& pieces, Direction d,
                            const std::string& call) {
    FormatWriter w(t_, target_, call);
    std::optional<std::string> whole;
    if (t_.notation == Notation::Sqlite && d == Direction::Format) whole = finer_than_milliseconds(value);
    if (whole) {
      w.keep_text(*whole);
      value = xform::str_lit(whole->substr(0, 23));
    }
    Result<std::string> text = w.write(pieces);
    if (!text) return unexpected(std::move(text.error()));
    Expression v = prepared(std::move(value), d);
    if (w.repeats_value() && !may_repeat(v))
      return unexpected(refusal(call + " of a value read more than once (a query or a value that changes)", target_));
    std::vector<Expression> args;
    args.push_back(std::move(v));
    for (std::string& p : w.patterns) args.push_back(xform::str_lit(p));
    return form(std::move(*text), std::move(args));
  }

  Result<Expression> parse(Expression text, const std::vector<TimePiece>& pieces, bool with_time,
                           const std::string& call, bool safe = false) {
    if (std::optional<Expression> folded = literal_read(text, pieces, with_time, safe)) return std::move(*folded);
    std::string_view shape = with_time ? t_.parse_timestamp : t_.parse_date;
    if (safe) {
      shape = with_time ? t_.safe_parse_timestamp : t_.safe_parse_date;
      // Without a reader that gives NULL, a text it cannot read would fail the statement.
      if (shape.empty() && !t_.parse_date.empty())
        return unexpected(refusal(call + " of a text that may not read as a date", target_));
    }
    if (shape.empty()) return sqlite_parse(std::move(text), pieces, with_time, call);
    std::vector<TimePiece> plain;
    for (const TimePiece& p : pieces) {
      plain.push_back(read_alike(p));
      if (!time::spell(t_.notation, plain.back())) return unexpected(refusal("reading " + element_named(p, call), target_));
    }
    const time::WrittenPattern w = time::write_pattern(t_.notation, plain);
    if (w.refused) return unexpected(refusal("reading the date pattern of " + call + ", whose elements run together there", target_));
    const std::string& spelled = w.text;
    std::string sql(shape);
    if (!t_.parse_as_read.empty() && with_time == names_time_of_day(pieces)) sql = t_.parse_as_read;
    return form(replace_all(replace_all(sql, "{v}", "{0}"), "{p}", "{1}"),
                xform::args_of(std::move(text), xform::str_lit(spelled)), time_type(with_time));
  }

  // T-SQL's CONVERT of a date to text by a style, cut to the length of the type; or of text to a
  // date by one. A style without a row is left to the other steps.
  static bool is_binary(const Expression& v) {
    if (const Function* f = v.get_if<Kind::Function>()) return normalise::iequals(f->name, "HASHBYTES");
    if (const Literal* l = v.get_if<Kind::Literal>()) return l->get_if<Literal::HexString>() != nullptr;
    const Cast* c = v.get_if<Kind::Cast>();
    return c && (c->to.is<DataType::Binary>() || c->to.is<DataType::VarBinary>() || c->to.is<DataType::Blob>());
  }

  Result<Expression> convert(Expression node) {
    Function& f = node.get<Kind::Function>();
    const DataType* type = f.args[0].get_if<Kind::DataType>();
    const CompactText* number = xform::number_text(f.args[2]);
    if (!type || !number) return node;
    std::uint32_t style = 0;
    for (char c : number->str()) {
      if (c < '0' || c > '9' || style > 100000) return node;
      style = style * 10 + static_cast<std::uint32_t>(c - '0');
    }
    const std::string call = "CONVERT with style " + number->str();
    // The ISO 8601 styles write a fraction of a second only where it is not zero, which no
    // pattern writes: their rows hold the whole seconds, all a text of 19 characters keeps.
    const bool fraction_when_not_zero = style == 126 || style == 127;
    // TRY_CONVERT gives NULL for a text that is no date and reads every form of one, where a
    // target's reader of the style's one pattern stops the statement or gives NULL for a form it
    // does not spell: only a literal, read here, has a sound translation.
    const auto* custom = type->get_if<DataType::Custom>();
    const bool sized_datetime2 = custom && custom->name.size() > 10 && normalise::iequals(std::string_view(custom->name).substr(0, 10), "DATETIME2(");
    if (normalise::iequals(f.name, "TRY_CONVERT") && !xform::string_text(f.args[1]) && time::tsql_style(style, false) &&
        (type->is<DataType::Date>() || type->is<DataType::Timestamp>() || sized_datetime2 || (custom && is_datetime_name(custom->name))))
      return unexpected(refusal("TRY_CONVERT with style " + number->str() + " of a text that is not a literal", target_));
    if (type->is<DataType::Date>() || type->is<DataType::Timestamp>() ||
        (type->is<DataType::Custom>() && is_datetime_name(type->get_if<DataType::Custom>()->name))) {
      std::optional<std::vector<TimePiece>> pieces = time::tsql_style(style, false);
      if (!pieces || fraction_when_not_zero) return node;
      if (normalise::iequals(f.name, "TRY_CONVERT"))
        return parse(std::move(f.args[1]), *pieces, !type->is<DataType::Date>(), "TRY_CONVERT with style " + number->str(), true);
      return parse(std::move(f.args[1]), *pieces, !type->is<DataType::Date>(), call);
    }
    std::optional<TextType> text = text_type(*type);
    if (!text) return node;
    Expression& value = f.args[1];
    // Of binary data the styles 1 and 2 write hex digits: the normaliser's CONVERT rule takes it.
    if ((style == 1 || style == 2) && is_binary(value)) return node;
    std::optional<std::vector<TimePiece>> pieces = time::tsql_style(style, is_date(value));
    if (!pieces) return node;
    if (fraction_when_not_zero && !is_date(value) && text->length > 19)
      return unexpected(refusal(call + " to more than 19 characters, whose fraction of a second shows only where it is not zero", target_));
    // The styles write a DATETIME's milliseconds; of a DATETIME2 they write its seven digits.
    if (is_datetime2(value))
      for (std::size_t i = 0; i < pieces->size(); ++i)
        if ((*pieces)[i].token == TimeToken::Millisecond) {
          (*pieces)[i].token = TimeToken::Microsecond;
          pieces->insert(pieces->begin() + static_cast<std::ptrdiff_t>(i) + 1, TimePiece{TimeToken::Literal, NameCase::Natural, "0"});
        }
    FormatWriter w(t_, target_, call);
    Result<std::string> written = w.write(*pieces);
    if (!written) return unexpected(std::move(written.error()));
    Expression v = prepared(std::move(value), Direction::Format);
    if (w.repeats_value() && !may_repeat(v))
      return unexpected(refusal(call + " of a value read more than once (a query or a value that changes)", target_));
    // The text is cut to the type's length, and a CHAR padded to it.
    const std::string n = std::to_string(text->length);
    std::string sql = replace_all(replace_all(t_.cut, "{x}", *written), "{n}", n);
    if (text->padded) sql = replace_all(replace_all(t_.pad, "{x}", sql), "{n}", n);
    std::vector<Expression> args;
    args.push_back(std::move(v));
    for (std::string& p : w.patterns) args.push_back(xform::str_lit(p));
    return form(std::move(sql), std::move(args));
  }

  // A type of the source that is a timestamp without a zone under a name other dialects read
  // otherwise or not at all: ClickHouse's DateTime64(p), Snowflake's TIMESTAMP_NTZ(p), T-SQL's
  // DATETIME (which keeps milliseconds) and DATETIME2(p). The targets keep at most microseconds.
  std::optional<DataType> zone_less_timestamp(const DataType& t) const {
    const auto* c = t.get_if<DataType::Custom>();
    if (!c) return std::nullopt;
    struct Name {
      DialectSet sources;
      std::string_view base;
      std::uint32_t digits;  // without a precision
    };
    static constexpr Name kNames[] = {
        {DialectSet::of(D::ClickHouse), "DATETIME64", 3},
        {DialectSet::of(D::Snowflake), "TIMESTAMP_NTZ", 6},
        {DialectSet::of(D::Snowflake), "TIMESTAMPNTZ", 6},
        {sets::kTsqlFamily, "DATETIME2", 6},
        {sets::kTsqlFamily, "DATETIME", 3},
    };
    std::string_view name = c->name;
    for (const Name& n : kNames) {
      if (!n.sources.has(source_) || name.size() < n.base.size() || !normalise::iequals(name.substr(0, n.base.size()), n.base))
        continue;
      std::string_view rest = name.substr(n.base.size());
      DataType::Timestamp ts;
      ts.precision = n.digits;
      if (!rest.empty()) {
        if (rest.size() != 3 || rest.front() != '(' || rest[1] < '0' || rest[1] > '9' || rest.back() != ')')
          return std::nullopt;
        ts.precision = std::min<std::uint32_t>(static_cast<std::uint32_t>(rest[1] - '0'), 6);
      }
      return DataType(std::move(ts));
    }
    return std::nullopt;
  }

  // A cast to the source's DATETIME, of a value that may fall between its ticks.
  bool datetime_named(const DataType& to) const {
    const auto* t = to.get_if<DataType::Custom>();
    return sets::kTsqlFamily.has(source_) && t && normalise::iequals(t->name, "DATETIME");
  }
  bool ticks_of(const DataType& to, const Expression& value) const { return datetime_named(to) && may_fall_between_ticks(value); }

  struct TextType {
    std::uint32_t length;
    bool padded;
  };
  // A character type with its length (30 where none is given, as T-SQL's CONVERT takes it).
  static std::optional<TextType> text_type(const DataType& t) {
    constexpr std::uint32_t kDefault = 30;
    if (const auto* c = t.get_if<DataType::Char>()) return TextType{c->length.value_or(kDefault), true};
    if (const auto* c = t.get_if<DataType::VarChar>()) return TextType{c->length.value_or(kDefault), false};
    const auto* c = t.get_if<DataType::Custom>();
    if (!c) return std::nullopt;
    std::string_view name = c->name;
    bool padded = false;
    if (name.size() >= 8 && normalise::iequals(name.substr(0, 8), "NVARCHAR")) name.remove_prefix(8);
    else if (name.size() >= 5 && normalise::iequals(name.substr(0, 5), "NCHAR")) name.remove_prefix(5), padded = true;
    else return std::nullopt;
    if (name.empty()) return TextType{kDefault, padded};
    if (name.front() != '(' || name.back() != ')') return std::nullopt;
    name = name.substr(1, name.size() - 2);
    std::uint32_t length = 0;
    for (char ch : name) {
      if (ch < '0' || ch > '9' || length > 100000) return std::nullopt;
      length = length * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    if (length == 0) return std::nullopt;
    return TextType{length, padded};
  }
  static bool is_datetime_name(std::string_view name) {
    for (std::string_view n : {"DATETIME", "DATETIME2", "SMALLDATETIME"})
      if (normalise::iequals(name, n)) return true;
    return false;
  }
  // A cast to DATETIME2, which the walk has made a timestamp of more than milliseconds.
  static bool is_datetime2(const Expression& e) {
    const Cast* c = e.get_if<Kind::Cast>();
    const auto* ts = c ? c->to.get_if<DataType::Timestamp>() : nullptr;
    return ts && ts->precision.value_or(6) > 3;
  }
  // Whether the text shows the value is a DATE: a date literal or a cast to DATE.
  static bool is_date(const Expression& e) {
    if (const Literal* l = e.get_if<Kind::Literal>()) return l->is<Literal::Date>();
    if (const Cast* c = e.get_if<Kind::Cast>()) return c->to.is<DataType::Date>();
    return false;
  }

  // The element a reader takes the same text by: a name in any case, a number padded with a
  // blank as one without.
  static TimePiece read_alike(const TimePiece& p) {
    TimePiece plain = p;
    plain.name_case = NameCase::Natural;
    if (p.token == TimeToken::DaySpace) plain.token = TimeToken::DayNoPad;
    if (p.token == TimeToken::Hour24Space) plain.token = TimeToken::Hour24NoPad;
    if (p.token == TimeToken::Hour12Space) plain.token = TimeToken::Hour12NoPad;
    return plain;
  }

  // A literal text of numbers in the pattern's places, read here: its date or timestamp literal, or
  // NULL where a safe reader would give it. Nothing for any other text or pattern.
  std::optional<Expression> literal_read(const Expression& text, const std::vector<TimePiece>& pieces,
                                         bool with_time, bool safe) const {
    if (text.is(Kind::Null)) return cast_null(with_time);
    const CompactText* s = xform::string_text(text);
    if (!s) return std::nullopt;
    std::string codes;
    for (const TimePiece& element : pieces) {
      const TimePiece p = read_alike(element);
      switch (p.token) {
        case TimeToken::Literal:
          if (p.text.find('%') != std::string::npos) return std::nullopt;
          codes += p.text;
          break;
        case TimeToken::Year: codes += "%Y"; break;
        case TimeToken::Month: codes += "%m"; break;
        case TimeToken::MonthNoPad: codes += "%c"; break;
        case TimeToken::Day: codes += "%d"; break;
        case TimeToken::DayNoPad: codes += "%e"; break;
        case TimeToken::Hour24: codes += "%H"; break;
        case TimeToken::Hour24NoPad: codes += "%k"; break;
        case TimeToken::Minute: codes += "%i"; break;
        case TimeToken::Second: codes += "%S"; break;
        default: return std::nullopt;
      }
    }
    const xform::DateText d = xform::read_date_text(*s, codes, true);
    if (d.status == xform::DateText::Status::Invalid && safe) return cast_null(with_time);
    if (d.status != xform::DateText::Status::Valid) return std::nullopt;
    return written_literal(with_time ? d.date + " " + (d.time.empty() ? "00:00:00" : d.time) : d.date, with_time);
  }
  // A date or a timestamp without a zone spelled as a text, in the target's form for it: the
  // source's own reading of a TIMESTAMP literal may be a zoned one.
  Expression written_literal(std::string text, bool with_time) const {
    return form(replace_all(with_time ? t_.timestamp_text : t_.date_text, "{v}", "{0}"),
                xform::args_of(xform::str_lit(text)), time_type(with_time));
  }
  static Expression cast_null(bool with_time) { return xform::cast_node(xform::null_node(), time_type(with_time)); }

  // SQLite has no reader of a date by a pattern: the ISO text is cut from fixed places.
  Result<Expression> sqlite_parse(Expression text, const std::vector<TimePiece>& pieces, bool with_time,
                                  const std::string& call) {
    std::string codes;
    for (const TimePiece& element : pieces) {
      const TimePiece p = read_alike(element);
      // The reader cuts numbers of one or two digits: no names, no 12-hour clock, no fractions.
      switch (p.token) {
        case TimeToken::Literal:
        case TimeToken::Year:
        case TimeToken::Month:
        case TimeToken::MonthNoPad:
        case TimeToken::Day:
        case TimeToken::DayNoPad:
        case TimeToken::Hour24:
        case TimeToken::Hour24NoPad:
        case TimeToken::Minute:
        case TimeToken::MinuteNoPad:
        case TimeToken::Second:
        case TimeToken::SecondNoPad: break;
        default: return unexpected(refusal("reading " + element_named(element, call), target_));
      }
      codes += *time::spell(Notation::Strftime, p);
    }
    std::optional<std::string> sql = xform::date_text_reader_sql(codes, with_time);
    if (!sql) return unexpected(refusal("reading a date by the pattern of " + call, target_));
    return form("(" + replace_all(*sql, "_ql_s", "{0}") + ")", xform::args_of(std::move(text)), time_type(with_time));
  }

  D source_;
  D target_;
  const Target& t_;
};

// A source that reads a text in arithmetic by its leading number ('2024' + 1 is 2025) meets a
// target that refuses text there: a format call's text standing as an operand is cast to the
// number its digits write. Digits alone are a whole number, digits around one point a real one;
// a pattern with other text or names reads as a prefix, which no cast gives, and is refused.
class FormatTextArithmetic {
 public:
  FormatTextArithmetic(D source, D target) : source_(source), target_(target) {}

  // Whether the target refuses text in arithmetic, or reads it as the source does but divides its
  // whole numbers otherwise (a text's kind of number decides the source's division).
  static bool refuses_text(D target) { return dialect_semantics(target).text_arithmetic == TextArithmetic::Refused; }
  static bool divides_otherwise(D source, D target) {
    return dialect_semantics(source).integer_division == IntegerDivision::Truncating &&
           dialect_semantics(target).integer_division != IntegerDivision::Truncating;
  }
  // Whether the target compares a text with a number otherwise than the source ('02' = 2 is true
  // on one, false or refused on another).
  static bool compares_otherwise(D source, D target) {
    const TextComparison s = dialect_semantics(source).text_comparison;
    return s != TextComparison::Unstated && dialect_semantics(target).text_comparison != s;
  }
  static bool leads_with_numbers(D source, D target) {
    return dialect_semantics(source).text_arithmetic == TextArithmetic::LeadingNumber &&
           (refuses_text(target) || divides_otherwise(source, target) || compares_otherwise(source, target));
  }
  static bool needed(D source, D target) { return leads_with_numbers(source, target) || kExtremesOfTheFirstType.has(source); }

  // The walk keeps a CASE branch its pass fails on as it was: the first refusal is kept here too,
  // so that the whole statement is refused.
  Result<Expression> operator()(Expression node) {
    Result<Expression> out = read(std::move(node));
    if (!out && !failed_) failed_ = out.error();
    return out;
  }
  const std::optional<Error>& failed() const { return failed_; }

 private:
  Result<Expression> read(Expression node) {
    if (kExtremesOfTheFirstType.has(source_)) extremes_as_text(node);
    if (!leads_with_numbers(source_, target_)) return node;
    if (compares_otherwise(source_, target_)) {
      if (Result<void> r = comparison(node); !r) return unexpected(std::move(r.error()));
    }
    if (refuses_text(target_)) {
      if (Result<void> r = numeric_arguments(node); !r) return unexpected(std::move(r.error()));
    }
    if (!refuses_text(target_) && !node.is(Kind::Div)) return node;
    if (UnaryOp* neg = node.get_if<Kind::Neg>()) {
      if (Result<void> r = operand(neg->this_); !r) return unexpected(std::move(r.error()));
      return node;
    }
    if (BinaryFunc* div = node.is(Kind::IntDiv) ? node.get_as<BinaryFunc>() : nullptr) {
      for (Expression* side : {&div->this_, &div->expression})
        if (Result<void> r = operand(*side); !r) return unexpected(std::move(r.error()));
      return node;
    }
    if (!node.is(Kind::Add) && !node.is(Kind::Sub) && !node.is(Kind::Mul) && !node.is(Kind::Div) && !node.is(Kind::Mod))
      return node;
    BinaryOp* b = node.get_as<BinaryOp>();
    for (Expression* side : {&b->left, &b->right})
      if (Result<void> r = operand(*side); !r) return unexpected(std::move(r.error()));
    return node;
  }

  // The format call a value is, through brackets, or nothing.
  const Function* format_call(Expression& side) const {
    const Function* f = without_parens(side).get_if<Kind::Function>();
    const SourceCall* c = f ? source_call(*f, source_) : nullptr;
    return c && (c->direction == Direction::Format || c->direction == Direction::FormatSeconds) ? f : nullptr;
  }
  static bool is_number(const Expression& e) {
    const Expression* x = &e;
    while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
    if (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
    const Literal* lit = x->get_if<Kind::Literal>();
    return lit && lit->get_if<Literal::Number>();
  }

  // A format call's text compared with numbers (=, <, BETWEEN, IN, a CASE of it): the number it
  // writes where the source reads it so; a refusal where the source puts any number below any
  // text, which no cast gives.
  Result<void> compared(Expression& side, std::vector<const Expression*> others) {
    const Function* f = format_call(side);
    if (!f || others.empty() || !std::all_of(others.begin(), others.end(), [](const Expression* o) { return is_number(*o); }))
      return {};
    if (dialect_semantics(source_).text_comparison != TextComparison::AsNumbers)
      return unexpected(refusal("a comparison of the text of " + f->name + " with a number", target_));
    return operand(side);
  }
  Result<void> comparison(Expression& node) {
    if (node.is(Kind::Eq) || node.is(Kind::Neq) || node.is(Kind::Lt) || node.is(Kind::Lte) || node.is(Kind::Gt) ||
        node.is(Kind::Gte)) {
      BinaryOp* b = node.get_as<BinaryOp>();
      if (Result<void> r = compared(b->left, {&b->right}); !r) return r;
      return compared(b->right, {&b->left});
    }
    if (Between* b = node.get_if<Kind::Between>()) return compared(b->this_, {&b->low, &b->high});
    if (In* in = node.get_if<Kind::In>(); in && !in->query) {
      std::vector<const Expression*> items;
      for (const Expression& e : in->expressions) items.push_back(&e);
      return compared(in->this_, std::move(items));
    }
    if (Case* c = node.get_if<Kind::Case>(); c && c->operand) {
      std::vector<const Expression*> values;
      for (const auto& w : c->whens) values.push_back(&w.first);
      return compared(*c->operand, std::move(values));
    }
    // GREATEST and LEAST (SQLite's MAX and MIN of several) compare their arguments with each other.
    std::vector<Expression>* extremes = nullptr;
    if (node.is(Kind::Greatest) || node.is(Kind::Least)) extremes = &node.get_as<VarArgFunc>()->expressions;
    if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() >= 2)
      for (std::string_view name : {"GREATEST", "LEAST", "MAX", "MIN"})
        if (normalise::iequals(f->name, name)) extremes = &f->args;
    if (extremes) {
      std::vector<Expression>& args = *extremes;
      for (Expression& a : args) {
        std::vector<const Expression*> others;
        for (const Expression& o : args)
          if (&o != &a) others.push_back(&o);
        if (Result<void> r = compared(a, std::move(others)); !r) return r;
      }
    }
    return {};
  }

  // GREATEST and LEAST of a format call's text first: the numbers after it are compared as the
  // texts they write, so they are written as texts, which every target compares alike.
  void extremes_as_text(Expression& node) const {
    std::vector<Expression>* args = nullptr;
    if (node.is(Kind::Greatest) || node.is(Kind::Least)) args = &node.get_as<VarArgFunc>()->expressions;
    if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() >= 2)
      for (std::string_view name : {"GREATEST", "LEAST"})
        if (normalise::iequals(f->name, name)) args = &f->args;
    if (!args || args->size() < 2 || !format_call(args->front())) return;
    for (Expression& a : *args) {
      Expression* x = &a;
      while (Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
      const Literal* lit = x->get_if<Kind::Literal>();
      const CompactText* digits = lit ? xform::number_text(*x) : nullptr;
      // A whole number's text is its digits (a fraction's would drop trailing zeros, left as it is).
      if (digits && digits->view().find_first_not_of("0123456789") == std::string_view::npos) a = xform::str_lit(digits->view());
    }
  }

  // The value a call that reads numbers takes (SUM, ABS, MOD, ROUND ...), which the source
  // gives a text's leading number.
  Result<void> numeric_arguments(Expression& node) {
    for (Kind k : {Kind::Sum, Kind::Avg, Kind::Stddev, Kind::StddevPop, Kind::StddevSamp, Kind::Variance})
      if (node.is(k)) return operand(node.get_as<AggFunc>()->this_);
    for (Kind k : {Kind::Abs, Kind::Sqrt, Kind::Ln, Kind::Exp, Kind::Sign})
      if (node.is(k)) return operand(node.get_as<UnaryFunc>()->this_);
    if (node.is(Kind::Power) || node.is(Kind::ModFunc)) {
      BinaryFunc* p = node.get_as<BinaryFunc>();
      if (Result<void> r = operand(p->this_); !r) return r;
      return operand(p->expression);
    }
    if (RoundFunc* r = node.get_if<Kind::Round>()) return operand(r->this_);
    if (FloorFunc* f = node.get_if<Kind::Floor>()) return operand(f->this_);
    if (CeilFunc* c = node.get_if<Kind::Ceil>()) return operand(c->this_);
    // The same calls where the source's reader keeps them by name.
    Function* f = node.get_if<Kind::Function>();
    if (!f) return {};
    for (std::string_view name : {"POWER", "POW", "MOD", "ABS", "SQRT", "EXP", "LN", "SIGN", "ROUND", "FLOOR", "CEIL",
                                  "CEILING", "LOG10"}) {
      if (!normalise::iequals(f->name, name)) continue;
      for (Expression& a : f->args)
        if (Result<void> r = operand(a); !r) return r;
      break;
    }
    return {};
  }

  Result<void> operand(Expression& side) {
    Expression& x = without_parens(side);
    const Function* f = x.get_if<Kind::Function>();
    const SourceCall* c = f ? source_call(*f, source_) : nullptr;
    if (!c || (c->direction != Direction::Format && c->direction != Direction::FormatSeconds)) return {};
    const CompactText* pattern = xform::string_text(f->args[c->pattern]);
    if (!pattern) return {};
    const time::ReadPattern read = time::read_pattern(c->notation, *pattern);
    if (!read.unknown.empty()) return {};  // the format step names it
    std::size_t points = 0;
    bool digits = false;
    for (const TimePiece& p : read.pieces) {
      if (p.token == TimeToken::Literal && p.text == "." && digits && points == 0) {
        ++points;
        digits = false;
        continue;
      }
      if (p.token == TimeToken::Literal || time::is_name(p.token) || p.token == TimeToken::TimeZone ||
          p.token == TimeToken::AmPm)
        return unexpected(refusal("arithmetic on the text of " + f->name + " whose pattern writes more than a number",
                                  target_));
      digits = true;
    }
    if (!digits) return unexpected(refusal("arithmetic on the text of " + f->name + " whose pattern writes no number", target_));
    x = xform::cast_node(std::move(x), points ? DataType(DataType::Double{}) : DataType(DataType::BigInt{}));
    return {};
  }

  D source_;
  D target_;
  std::optional<Error> failed_;
};

}  // namespace

bool writes_format_calls(DialectType source, DialectType target) {
  if (source == target || !target_of(target)) return false;
  for (const SourceCall& c : kCalls)
    if (c.sources.has(source)) return true;
  return false;
}

Result<Expression> walk_format_calls(Expression statement, DialectType source, DialectType target) {
  // Only the engine targets have format and parse calls of their own; another is left as it is.
  if (!target_of(target)) return statement;
  if (FormatTextArithmetic::needed(source, target)) {
    FormatTextArithmetic numbers(source, target);
    Result<Expression> read = rewrite_walk(std::move(statement), [&numbers](Expression node) { return numbers(std::move(node)); });
    if (!read) return read;
    if (numbers.failed()) return unexpected(*numbers.failed());
    statement = std::move(*read);
  }
  if (sets::kTsqlFamily.has(source)) {
    DatetimeResults results;
    Result<Expression> read = rewrite_walk(std::move(statement), [&results](Expression node) { return results(std::move(node)); });
    if (!read) return read;
    statement = std::move(*read);
  }
  FormatCalls pass(source, target);
  return rewrite_walk(std::move(statement), [&pass](Expression node) { return pass(std::move(node)); });
}

}  // namespace vernatic::transforms

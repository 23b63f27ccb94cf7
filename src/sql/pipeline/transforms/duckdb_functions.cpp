// DuckDB's rewrite of generic calls: the name table and the rules for dates, times, null
// handling and conditionals. A name not in the table, or a rule whose guard fails, gives the
// call back exactly as it came.
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/duckdb_rules.hpp"

namespace vernatic::duckdb {
namespace {

using namespace xform;
using Args = std::vector<Expression>;
using rules::Row;
using rules::unchanged;
using DTF = DateTimeField;
using U = IntervalUnit;
// Rewrites a generic function call, found by its upper-cased name, into the expression DuckDB uses
// for it. transform_function tries the generator and aggregate rows first, then the table that
// name_table builds once from this file's rows and three other groups. A rule takes over the whole
// call; those with a guard test it before they move an argument, so that the call can be handed
// back intact. Operands that are needed more than once are cloned before the original is moved.
std::size_t argc(const Function& f) { return f.args.size(); }
Expression& arg(Function& f, std::size_t i) { return f.args[i]; }

// The word of a unit or part argument, upper-cased; none for other nodes.
std::optional<std::string> unit_word(const Expression& e) {
  if (const CompactText* s = string_text(e)) return upper(*s);
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return upper(id->name);
  // A bare unit, such as the DAY in DATEADD(DAY, 1, t), may arrive as a column, so a column's own
  // name counts as the word.
  if (const Column* c = e.get_if<Kind::Column>()) return upper(c->name.name);
  if (const Var* v = e.get_if<Kind::Var>()) return upper(v->this_);
  return std::nullopt;
}

// False for a node that is not a cast. The test sees the type written in the query, not one worked
// out from a schema.
bool is_cast_to(const Expression& e, bool (*test)(const DataType&)) {
  const Cast* c = e.get_if<Kind::Cast>();
  return c && test(c->to);
}

// ---------------------------------------------------------------- current date and time

// The word alone keeps the source's reading of it: a column of its name first.
Expression current_date(Function&& f) {
  CurrentDate d;
  d.column_first = f.column_first;
  return Expression::make<Kind::CurrentDate>(std::move(d));
}
Expression current_timestamp(Function&&) { return Expression::make<Kind::CurrentTimestamp>(); }
Expression current_time(Function&&) { return Expression::make<Kind::CurrentTime>(); }
// DuckDB's CURRENT_TIMESTAMP carries a zone; AT TIME ZONE 'UTC' turns it into a plain timestamp of
// UTC wall time.
Expression sysdate(Function&&) { return at_time_zone(Expression::make<Kind::CurrentTimestamp>(), str_lit("UTC")); }
Expression localtimestamp(Function&&) { return Expression::make<Kind::Localtimestamp>(); }

// ---------------------------------------------------------------- constructors

Expression strptime(Expression value, Expression format, std::string_view name = "STRPTIME") {
  // Only the format is converted, not the value. With TRY_STRPTIME as the name, text that does not
  // parse gives null where STRPTIME would fail.
  return call(name, args_of(std::move(value), convert_format_literal(std::move(format))));
}

// The argument count picks the meaning: DATE(x) is a cast, DATE(x, format) parses and then drops
// the time of day, and DATE(2024, 5, 6) becomes MAKE_DATE(2024, 5, 6).
Expression date_fn(Function&& f) {
  switch (argc(f)) {
    case 1: return cast_node(std::move(arg(f, 0)), date_type());
    case 2: return cast_node(strptime(std::move(arg(f, 0)), std::move(arg(f, 1))), date_type());
    case 3: return call("MAKE_DATE", std::move(f.args));
    default: return unchanged(std::move(f));
  }
}

Expression time_fn(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  return call("MAKE_TIME", std::move(f.args));
}

Expression timestamp_fn(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return cast_node(std::move(arg(f, 0)), custom_type("TIMESTAMPTZ"));
}

// Only the form with all six parts, year to second, has a rule; DATETIME(x) stays a call.
Expression datetime_fn(Function&& f) {
  if (argc(f) != 6) return unchanged(std::move(f));
  return call("MAKE_TIMESTAMP", std::move(f.args));
}

// Months and days outside their usual range roll over here, where MAKE_DATE would refuse them:
// each is reduced by one and added to the first of January as an interval. DATE_FROM_PARTS(2023,
// 14, 0) gives 2023-01-01 plus 13 months, 2024-02-01, plus -1 day, 2024-01-31.
Expression date_from_parts(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  Expression months = paren(binary<Kind::Sub>(paren_if_arithmetic(std::move(arg(f, 1))), int_lit(1)));
  Expression days = paren(binary<Kind::Sub>(paren_if_arithmetic(std::move(arg(f, 2))), int_lit(1)));
  Expression base = call("MAKE_DATE", args_of(std::move(arg(f, 0)), int_lit(1), int_lit(1)));
  Expression sum = binary<Kind::Add>(binary<Kind::Add>(std::move(base), interval(std::move(months), U::Month)),
                                     interval(std::move(days), U::Day));
  // A date plus an interval is a timestamp in DuckDB, so the sum is cast back.
  return cast_node(std::move(sum), date_type());
}

// Holds only for a numeric literal, with the limit itself excluded: for a limit of 24, 23 passes
// and 24 does not. A column or computed value gives false, as its range is unknown here.
bool in_range(const Expression& e, double limit) {
  auto v = literal_number_value(e);
  return v && !std::isnan(*v) && *v >= 0 && *v < limit;
}

// Parts that may overflow are counted in seconds and added to midnight: TIME_FROM_PARTS(0, 100, 0)
// gives 0 * 3600 + 100 * 60 + 0 = 6000 seconds, which is 01:40:00. Three literal parts within
// their ranges go straight to MAKE_TIME, which takes no overflow.
Expression time_from_parts(Function&& f) {
  const std::size_t n = argc(f);
  if (n != 3 && n != 4) return unchanged(std::move(f));
  if (n == 3 && in_range(arg(f, 0), 24) && in_range(arg(f, 1), 60) && in_range(arg(f, 2), 60))
    return call("MAKE_TIME", std::move(f.args));
  Expression seconds = binary<Kind::Add>(
      binary<Kind::Add>(paren(binary<Kind::Mul>(std::move(arg(f, 0)), int_lit(3600))),
                        paren(binary<Kind::Mul>(std::move(arg(f, 1)), int_lit(60)))),
      std::move(arg(f, 2)));
  // The fourth part counts nanoseconds: 500000000 / 1000000000.0 adds half a second.
  if (n == 4)
    seconds = binary<Kind::Add>(std::move(seconds),
                                paren(binary<Kind::Div>(std::move(arg(f, 3)), num_lit("1000000000.0"))));
  return binary<Kind::Add>(cast_node(str_lit("00:00:00"), time_type()), interval(paren(std::move(seconds)), U::Second));
}

// Six parts run from year to second; two are a date and a time, which DuckDB adds up to a
// timestamp. Other counts keep the call.
Expression timestamp_from_parts(Function&& f) {
  if (argc(f) == 6) return call("MAKE_TIMESTAMP", std::move(f.args));
  if (argc(f) == 2) return binary<Kind::Add>(std::move(arg(f, 0)), std::move(arg(f, 1)));
  return unchanged(std::move(f));
}

Expression timestamp_ntz_from_parts(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::Add>(std::move(arg(f, 0)), std::move(arg(f, 1)));
}

Expression timestamp_ltz_from_parts(Function&& f) {
  if (argc(f) != 6) return unchanged(std::move(f));
  return cast_node(call("MAKE_TIMESTAMP", std::move(f.args)), timestamp_type(true));
}

Expression timestamp_tz_from_parts(Function&& f) {
  if (argc(f) != 8) return unchanged(std::move(f));
  // The zone sits at index 7 and must be moved out before resize cuts the list to the six parts
  // that MAKE_TIMESTAMP is given.
  Expression zone = std::move(arg(f, 7));
  f.args.resize(6);
  return at_time_zone(call("MAKE_TIMESTAMP", std::move(f.args)), std::move(zone));
}

// ---------------------------------------------------------------- conversions

Expression to_date(Function&& f) {
  if (argc(f) == 1) return cast_node(std::move(arg(f, 0)), date_type());
  if (argc(f) == 2) return cast_node(strptime(std::move(arg(f, 0)), std::move(arg(f, 1))), date_type());
  return unchanged(std::move(f));
}

// Text that does not parse must give null and not an error: one argument uses TRY_CAST, and two
// use TRY_STRPTIME, whose null passes through the plain casts.
Expression try_to_date(Function&& f) {
  if (argc(f) == 1) return cast_node<Kind::TryCast>(std::move(arg(f, 0)), date_type());
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression parsed = strptime(std::move(arg(f, 0)), std::move(arg(f, 1)), "TRY_STRPTIME");
  return cast_node(cast_node(std::move(parsed), timestamp_type()), date_type());
}

Expression to_time(Function&& f) {
  if (argc(f) == 1) return cast_node(std::move(arg(f, 0)), time_type());
  if (argc(f) == 2) return cast_node(strptime(std::move(arg(f, 0)), std::move(arg(f, 1))), time_type());
  return unchanged(std::move(f));
}

Expression try_to_time(Function&& f) {
  if (argc(f) == 1) return cast_node<Kind::TryCast>(std::move(arg(f, 0)), time_type());
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression parsed = strptime(std::move(arg(f, 0)), std::move(arg(f, 1)), "TRY_STRPTIME");
  return cast_node<Kind::TryCast>(std::move(parsed), time_type());
}

// A number literal as the second argument is a scale, and anything else is a format.
// TO_TIMESTAMP(1700000000000, 3) divides by POWER(10, 3) to get seconds. A call with one argument
// is given back.
Expression to_timestamp(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  if (number_text(arg(f, 1))) {
    Expression scale = call("POWER", args_of(int_lit(10), std::move(arg(f, 1))));
    Expression epoch = call("TO_TIMESTAMP", args_of(binary<Kind::Div>(std::move(arg(f, 0)), std::move(scale))));
    // DuckDB's TO_TIMESTAMP returns a timestamp with a zone; this makes it a plain one in UTC,
    // whatever the session's zone is.
    return at_time_zone(std::move(epoch), str_lit("UTC"));
  }
  return strptime(std::move(arg(f, 0)), std::move(arg(f, 1)));
}

Expression try_to_timestamp(Function&& f) {
  if (argc(f) == 1) return cast_node<Kind::TryCast>(std::move(arg(f, 0)), timestamp_type());
  if (argc(f) != 2) return unchanged(std::move(f));
  return cast_node(strptime(std::move(arg(f, 0)), std::move(arg(f, 1)), "TRY_STRPTIME"), timestamp_type());
}

Expression from_iso8601_timestamp(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return cast_node(std::move(arg(f, 0)), timestamp_type(true));
}

Expression from_unixtime(Function&& f) {
  if (argc(f) == 0) return unchanged(std::move(f));
  return call("TO_TIMESTAMP", std::move(f.args));
}

Expression unix_timestamp(Function&& f) { return call("EPOCH", std::move(f.args)); }

// PostgreSQL's MAKE_INTERVAL by named parts, as the sum of DuckDB's intervals of one unit each
// (an interval keeps its months, days and time apart, as PostgreSQL's). Positional parts name
// different units in different dialects: the call stays, and is refused.
Expression make_interval(Function&& f) {
  static constexpr std::pair<std::string_view, std::string_view> kParts[] = {
      {"years", "TO_YEARS"}, {"months", "TO_MONTHS"}, {"weeks", "TO_WEEKS"}, {"days", "TO_DAYS"},
      {"hours", "TO_HOURS"}, {"mins", "TO_MINUTES"},  {"secs", "TO_SECONDS"}};
  std::optional<Expression> sum;
  // This loop checks all the arguments before the next one moves any, so an unnamed or unknown
  // part still finds the call whole.
  for (const Expression& a : f.args) {
    const NamedArgument* named = a.get_if<Kind::NamedArgument>();
    std::string_view to;
    for (const auto& [name, fn] : kParts)
      if (named && normalise::iequals(named->name.name, name)) to = fn;
    if (to.empty()) return unchanged(std::move(f));
  }
  for (Expression& a : f.args) {
    NamedArgument& named = a.get<Kind::NamedArgument>();
    std::string_view to;
    for (const auto& [name, fn] : kParts)
      if (normalise::iequals(named.name.name, name)) to = fn;
    Expression part = call(to, args_of(std::move(named.value)));
    // The sum grows from left to right: days => 2 and hours => 3 become TO_DAYS(2) + TO_HOURS(3).
    sum = sum ? binary<Kind::Add>(std::move(*sum), std::move(part)) : std::move(part);
  }
  // Reached without a sum only when the call has no arguments.
  if (!sum) return unchanged(std::move(f));
  // The parentheses hold the sum together when it follows a minus, as in t - (a + b).
  return paren(std::move(*sum));
}

// Days are counted from the Unix epoch, so 1970-01-02 gives 1 and earlier dates give negative
// numbers.
Expression unix_date(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return call("DATE_DIFF", args_of(str_lit("DAY"), cast_node(str_lit("1970-01-01"), date_type()), std::move(arg(f, 0))));
}

Expression convert_timezone(Function&& f) {
  if (argc(f) == 2)
    return at_time_zone(cast_node(std::move(arg(f, 1)), timestamp_type()), std::move(arg(f, 0)));
  if (argc(f) == 3) {
    // The arguments come as source zone, target zone, timestamp. The first AT TIME ZONE reads the
    // plain timestamp as wall time in the source zone and gives an instant; the second turns that
    // instant into wall time in the target zone.
    Expression from = at_time_zone(cast_node(std::move(arg(f, 2)), timestamp_type()), std::move(arg(f, 0)));
    return at_time_zone(std::move(from), std::move(arg(f, 1)));
  }
  return unchanged(std::move(f));
}

// PARSE_TIMESTAMP takes the format first and STRPTIME the value first, so the two change places.
// In a literal format, '%E6S' becomes '%S.%f'.
Expression parse_timestamp(Function&& f) {
  if (argc(f) < 2) return unchanged(std::move(f));
  return call("STRPTIME", args_of(std::move(arg(f, 1)), convert_fractional_seconds_format(std::move(arg(f, 0)))));
}

// Value and format already stand in STRPTIME's order, so the format is replaced in its slot and
// the list is passed on.
Expression date_parse(Function&& f) {
  if (argc(f) < 2) return unchanged(std::move(f));
  arg(f, 1) = convert_percent_format_literal(arg(f, 1));
  return call("STRPTIME", std::move(f.args));
}

// A format literal without any percent specifier is a word-style model (YYYY-MM-DD): read as a
// percent format it would come out as its own text, so it is converted word by word.
Expression any_format_literal(const Expression& format) {
  const CompactText* s = string_text(format);
  if (s && s->find('%') == std::string::npos) return convert_format_literal(format.clone());
  return convert_percent_format_literal(format);
}

Expression date_format(Function&& f) {
  if (argc(f) < 2) return unchanged(std::move(f));
  // STRFTIME takes value and format in this same order, so only the format's slot changes.
  // format_date relies on that after its swap.
  arg(f, 1) = any_format_literal(arg(f, 1));
  return call("STRFTIME", std::move(f.args));
}

// MySQL's STR_TO_DATE gives a DATE when the format reads no time of day, a DATETIME otherwise.
Expression str_to_date(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  const CompactText* format = string_text(arg(f, 1));
  // With a format known only at run time, neither the conversion nor the result type can be
  // settled, so the call stays.
  if (!format) return unchanged(std::move(f));
  // One time letter after a '%' is enough: '%d.%m.%Y' ends as a date, while '%d.%m.%Y %H' stays a
  // timestamp.
  bool has_time = false;
  for (std::size_t i = 0; i + 1 < format->size(); ++i) {
    if ((*format)[i] != '%') continue;
    has_time = has_time || std::string_view("HhIiklrSsTfp").find((*format)[i + 1]) != std::string_view::npos;
    // Steps over the specifier letter, so the second sign of '%%H' does not start a specifier and
    // the H stays plain text.
    ++i;
  }
  Expression parsed = call("STRPTIME", args_of(std::move(arg(f, 0)), str_lit(normalise::mysql_format_to_duckdb_strftime(*format))));
  return has_time ? std::move(parsed) : cast_node(std::move(parsed), date_type());
}

// FORMAT_DATE takes the format first; STRFTIME takes the value first.
Expression format_date(Function&& f) {
  if (argc(f) < 2) return unchanged(std::move(f));
  std::swap(arg(f, 0), arg(f, 1));
  return date_format(std::move(f));
}

// ---------------------------------------------------------------- date arithmetic and parts

Expression timestamp_ns(Expression t) { return cast_node(std::move(t), custom_type("TIMESTAMP_NS")); }

// The arguments come as unit, amount, timestamp. Call it only after timestamp_add_knows_unit has
// accepted the word, because the last line counts every word left over as days.
Expression rewrite_timestamp_add(Args a) {
  const std::optional<std::string> w = unit_word(a[0]);
  const std::string word = w.value_or("");
  Expression n = std::move(a[1]);
  Expression t = std::move(a[2]);
  // Moves t into the result, so it can run only once per call; each use below is a return.
  auto add = [&](Expression amount, U unit) { return binary<Kind::Add>(std::move(t), interval(std::move(amount), unit)); };
  auto is = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view x : words)
      if (x == word) return true;
    return false;
  };
  if (is({"YEAR", "YYYY", "YY"})) return add(std::move(n), U::Year);
  // A quarter is counted as three months and, below, a week as seven days: DATEADD(QUARTER, 2, t)
  // adds 2 * 3 months.
  if (is({"QUARTER", "QTR"})) return add(binary<Kind::Mul>(std::move(n), int_lit(3)), U::Month);
  if (is({"MONTH", "MON", "MM"})) return add(std::move(n), U::Month);
  if (is({"WEEK", "WK"})) return add(binary<Kind::Mul>(std::move(n), int_lit(7)), U::Day);
  if (is({"HOUR", "HH"})) return add(std::move(n), U::Hour);
  if (is({"MINUTE", "MIN", "MI"})) return add(std::move(n), U::Minute);
  if (is({"SECOND", "SEC", "SS"})) return add(std::move(n), U::Second);
  if (is({"MILLISECOND", "MS"})) return add(std::move(n), U::Millisecond);
  if (is({"MICROSECOND", "US"})) return add(std::move(n), U::Microsecond);
  // A DuckDB interval holds nothing finer than a microsecond, so nanoseconds are added as integers
  // to the epoch count, and a TIMESTAMP_NS is made from the sum.
  if (is({"NANOSECOND", "NS"})) {
    Expression ns = call("EPOCH_NS", args_of(timestamp_ns(std::move(t))));
    return call("MAKE_TIMESTAMP_NS", args_of(binary<Kind::Add>(std::move(ns), std::move(n))));
  }
  return add(std::move(n), U::Day);
}

// The unit words the rewrite above counts in days; any other word it does not know keeps the
// call, as read as days it would add days ('fortnight' became + INTERVAL 1 DAY).
bool timestamp_add_knows_unit(const std::string& word) {
  // Keep this list in step with the branches of rewrite_timestamp_add: a word with a branch there
  // but no entry here is never reached, and an entry here without a branch is counted as days. The
  // comparison is exact, so the word must arrive in upper case.
  static constexpr std::string_view kWords[] = {
      "YEAR", "YYYY", "YY", "QUARTER", "QTR", "MONTH", "MON", "MM", "WEEK", "WK", "HOUR", "HH", "MINUTE", "MIN", "MI",
      "SECOND", "SEC", "SS", "MILLISECOND", "MS", "MICROSECOND", "US", "NANOSECOND", "NS",
      // days, and the T-SQL parts whose DATEADD adds days
      "DAY", "DAYS", "D", "DD", "DAYOFMONTH", "DAYOFYEAR", "DY", "Y", "WEEKDAY", "DW", "W"};
  for (std::string_view w : kWords)
    if (w == word) return true;
  return false;
}

// The difference runs from the second argument to the third, so it is positive when the third is
// later.
Expression rewrite_timestamp_diff(Args a) {
  const std::string word = unit_word(a[0]).value_or("");
  Expression start = std::move(a[1]);
  Expression end = std::move(a[2]);
  if (word == "NANOSECOND" || word == "NS") {
    // Both sides become TIMESTAMP_NS before their epoch counts are taken, and the end comes first
    // in the subtraction.
    auto ns = [](Expression x) { return call("EPOCH_NS", args_of(timestamp_ns(std::move(x)))); };
    return binary<Kind::Sub>(ns(std::move(end)), ns(std::move(start)));
  }
  auto dated = [](Expression x) { return string_text(x) ? cast_node(std::move(x), date_type()) : std::move(x); };
  return call("DATE_DIFF", args_of(str_lit(word), dated(std::move(start)), dated(std::move(end))));
}

Expression rewrite_date_part(Args a) {
  const std::optional<std::string> w = unit_word(a[0]);
  // A part string that is no word stays a call: EXTRACT would write it bare, as no part.
  const CompactText* text = string_text(a[0]);
  // Nothing has been moved out of the arguments yet, so the call can still be rebuilt from them.
  if (!w || (text && !normalise::unit_string_reads_as_word(*text))) return call("DATE_PART", std::move(a));
  const std::string& word = *w;
  Expression v = std::move(a[1]);
  struct FieldRow {
    std::string_view word;
    // A maker instead of a stored value: each match gets a fresh field to hand over to extract.
    DTF (*field)();
  };
  static const FieldRow kFields[] = {
      {"YEAR", [] { return DTF(DTF::Year{}); }},          {"YYYY", [] { return DTF(DTF::Year{}); }},
      {"YY", [] { return DTF(DTF::Year{}); }},            {"MONTH", [] { return DTF(DTF::Month{}); }},
      {"MON", [] { return DTF(DTF::Month{}); }},          {"MM", [] { return DTF(DTF::Month{}); }},
      {"DAY", [] { return DTF(DTF::Day{}); }},            {"DD", [] { return DTF(DTF::Day{}); }},
      {"D", [] { return DTF(DTF::Day{}); }},              {"DAYOFMONTH", [] { return DTF(DTF::Day{}); }},
      {"HOUR", [] { return DTF(DTF::Hour{}); }},          {"HH", [] { return DTF(DTF::Hour{}); }},
      {"MINUTE", [] { return DTF(DTF::Minute{}); }},      {"MIN", [] { return DTF(DTF::Minute{}); }},
      {"MI", [] { return DTF(DTF::Minute{}); }},          {"SECOND", [] { return DTF(DTF::Second{}); }},
      {"SEC", [] { return DTF(DTF::Second{}); }},         {"SS", [] { return DTF(DTF::Second{}); }},
      {"MILLISECOND", [] { return DTF(DTF::Millisecond{}); }}, {"MS", [] { return DTF(DTF::Millisecond{}); }},
      {"MICROSECOND", [] { return DTF(DTF::Microsecond{}); }}, {"US", [] { return DTF(DTF::Microsecond{}); }},
      {"WEEK", [] { return DTF(DTF::Week{}); }},          {"WK", [] { return DTF(DTF::Week{}); }},
      {"QUARTER", [] { return DTF(DTF::Quarter{}); }},    {"QTR", [] { return DTF(DTF::Quarter{}); }},
      {"DAYOFWEEK", [] { return DTF(DTF::DayOfWeek{}); }}, {"DOW", [] { return DTF(DTF::DayOfWeek{}); }},
      {"DAYOFYEAR", [] { return DTF(DTF::DayOfYear{}); }}, {"DOY", [] { return DTF(DTF::DayOfYear{}); }},
      {"TIMEZONE_HOUR", [] { return DTF(DTF::TimezoneHour{}); }},
      {"TIMEZONE_MINUTE", [] { return DTF(DTF::TimezoneMinute{}); }},
      {"DAYOFWEEKISO", [] { return DTF(DTF::Custom{"ISODOW"}); }},
      {"DAYOFWEEK_ISO", [] { return DTF(DTF::Custom{"ISODOW"}); }},
  };
  // The table goes first; only words outside it reach the epoch, nanosecond and ISO week rules
  // below.
  for (const FieldRow& r : kFields)
    if (r.word == word) return extract(r.field(), std::move(v));
  auto is = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view x : words)
      if (x == word) return true;
    return false;
  };
  // The seconds with their fraction, as DuckDB's own part; whole seconds of the part that names
  // them, cut where a cast would round.
  if (is({"EPOCH"})) return call("EPOCH", args_of(std::move(v)));
  // At 1.7 seconds after the epoch, FLOOR gives 1, while the cast alone would give 2.
  if (is({"EPOCH_SECOND"})) return cast_node(call("FLOOR", args_of(call("EPOCH", args_of(std::move(v))))), bigint_type());
  if (is({"EPOCH_MILLISECOND", "EPOCH_MILLISECONDS"})) return call("EPOCH_MS", args_of(std::move(v)));
  if (is({"EPOCH_MICROSECOND", "EPOCH_MICROSECONDS"})) return call("EPOCH_US", args_of(std::move(v)));
  if (is({"EPOCH_NANOSECOND", "EPOCH_NANOSECONDS"})) return call("EPOCH_NS", args_of(std::move(v)));
  // The %n of STRFTIME writes the fraction of the second as a count of nanoseconds; the value is
  // cast to TIMESTAMP_NS first so that it has that precision.
  if (is({"NANOSECOND", "NANOSECONDS", "NS"}))
    return cast_node(call("STRFTIME", args_of(timestamp_ns(std::move(v)), str_lit("%n"))), bigint_type());
  // %V writes the ISO week with a leading zero, and the cast turns '05' into 5.
  if (word == "WEEKISO") return cast_node(call("STRFTIME", args_of(std::move(v), str_lit("%V"))), int_type());
  // %G is the year the ISO week belongs to, which can differ from the calendar year around New
  // Year: 2021-01-01 lies in week 53 of 2020.
  if (is({"YEAROFWEEK", "YEAROFWEEKISO"}))
    return cast_node(call("STRFTIME", args_of(std::move(v), str_lit("%G"))), int_type());
  // A word that none of the rules knows, such as CENTURY, goes into EXTRACT as it is.
  return extract(DTF(DTF::Custom{word}), std::move(v));
}

// The second argument is added as written, so DATE_ADD(d, INTERVAL 3 DAY) becomes d + INTERVAL 3
// DAY. A call with three arguments keeps its form.
Expression date_add_2(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::Add>(std::move(arg(f, 0)), std::move(arg(f, 1)));
}
Expression date_sub_2(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::Sub>(std::move(arg(f, 0)), std::move(arg(f, 1)));
}
Expression timestamp_add(Function&& f) {
  // A first argument that is no word gives an empty string, which is not in the list, so that call
  // is kept too.
  if (argc(f) != 3 || !timestamp_add_knows_unit(unit_word(f.args[0]).value_or(""))) return unchanged(std::move(f));
  return rewrite_timestamp_add(std::move(f.args));
}
Expression timestamp_diff(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  return rewrite_timestamp_diff(std::move(f.args));
}
Expression date_part(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return rewrite_date_part(std::move(f.args));
}
Expression isodow(Function&& f) { return call("ISODOW", std::move(f.args)); }
Expression weekiso(Function&& f) { return call("WEEKOFYEAR", std::move(f.args)); }
Expression year_of_week(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  return extract(DTF(DTF::Custom{"ISOYEAR"}), std::move(arg(f, 0)));
}

// Only a bare unit is read as a word. A quoted one leaves the optional empty, which equals none of
// the names compared, and the call goes to the last line with both arguments.
Expression last_day(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  const Expression& u = arg(f, 1);
  std::optional<std::string> word;
  if (u.is(Kind::Identifier) || u.is(Kind::Column)) word = unit_word(u);
  Expression a = std::move(arg(f, 0));
  if (word == "MONTH") return call("LAST_DAY", args_of(std::move(a)));
  if (word == "YEAR") return call("MAKE_DATE", args_of(extract(DTF(DTF::Year{}), std::move(a)), int_lit(12), int_lit(31)));
  if (word == "QUARTER") {
    // The year is read from a copy because the quarter takes the original. Quarter 2 gives month 2
    // * 3 = 6, and LAST_DAY of the first of June is June 30.
    Expression year = extract(DTF(DTF::Year{}), a.clone());
    Expression month = binary<Kind::Mul>(extract(DTF(DTF::Custom{"QUARTER"}), std::move(a)), int_lit(3));
    return call("LAST_DAY", args_of(call("MAKE_DATE", args_of(std::move(year), std::move(month), int_lit(1)))));
  }
  if (word == "WEEK") {
    // DAYOFWEEK counts Sunday as 0, and the week ends on Sunday: a Wednesday gives (7 - 3) % 7 = 4
    // days to add. For a Sunday the remainder makes 7 into 0, so the date does not move on by a
    // week.
    Expression dow = extract(DTF(DTF::Custom{"DAYOFWEEK"}), a.clone());
    Expression days = paren(binary<Kind::Mod>(paren(binary<Kind::Sub>(int_lit(7), std::move(dow))), int_lit(7)));
    return cast_node(binary<Kind::Add>(std::move(a), interval(std::move(days), U::Day)), date_type());
  }
  return call("LAST_DAY", args_of(std::move(a), std::move(arg(f, 1))));
}

// The ISO weekday a weekday name starts with, as a literal when the name is known now.
Expression target_day(Expression w) {
  static constexpr std::string_view kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  // Two letters decide, so 'monday' and 'Mo' both give 1. A shorter or unknown literal falls
  // through to the CASE, which has no ELSE and so gives null.
  if (const CompactText* s = string_text(w)) {
    const std::string u = upper(*s);
    if (u.size() >= 2)
      for (int i = 0; i < 7; ++i)
        if (u.compare(0, 2, kDays[i]) == 0) return int_lit(i + 1);
  }
  std::vector<std::pair<Expression, Expression>> whens;
  for (int i = 0; i < 7; ++i) {
    // The last round can take w itself, since no later round needs it.
    Expression tested = i < 6 ? w.clone() : std::move(w);
    whens.emplace_back(call("STARTS_WITH", args_of(unary_func<Kind::Upper>(std::move(tested)), str_lit(kDays[i]))),
                       int_lit(i + 1));
  }
  return case_node(std::nullopt, std::move(whens), std::nullopt);
}

// Moves the date by 1 to 7 days and never by 0: when the date already falls on the wanted weekday,
// the result is a full week away.
Expression next_or_previous_day(Function&& f, bool next) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression d = std::move(arg(f, 0));
  Expression t = target_day(std::move(arg(f, 1)));
  Expression dow = call("ISODOW", args_of(d.clone()));
  Expression diff = next ? binary<Kind::Sub>(std::move(t), std::move(dow)) : binary<Kind::Sub>(std::move(dow), std::move(t));
  // The difference is at least -6, so adding 6 keeps the remainder from being taken of a negative
  // number. From a Wednesday (3) to the next Monday (1) it is (1 - 3 + 6) % 7 + 1 = 5 days; from a
  // Monday to the next Monday it is (0 + 6) % 7 + 1 = 7.
  Expression amount = paren(binary<Kind::Add>(
      paren(binary<Kind::Mod>(paren(binary<Kind::Add>(paren(std::move(diff)), int_lit(6))), int_lit(7))), int_lit(1)));
  Expression iv = interval(std::move(amount), U::Day);
  Expression moved = next ? binary<Kind::Add>(std::move(d), std::move(iv)) : binary<Kind::Sub>(std::move(d), std::move(iv));
  return cast_node(std::move(moved), date_type());
}
Expression next_day(Function&& f) { return next_or_previous_day(std::move(f), true); }
Expression previous_day(Function&& f) { return next_or_previous_day(std::move(f), false); }

// Looks for a point in the text, so 2.0 counts as fractional and 2 does not.
bool is_fractional_literal(const Expression& e) {
  const CompactText* n = number_text(e);
  return n && n->find('.') != std::string::npos;
}

// The result is a CASE that tests whether the date is the last of its month: if so, the sum is
// moved to the end of the new month, and if not, the plain sum stands. When the first argument is
// a cast, its type is put back on the result.
Expression add_months(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  Expression d = std::move(arg(f, 0));
  Expression n = std::move(arg(f, 1));
  std::optional<DataType> final_type;
  // Read before a string literal is cast on the next line, so that added cast does not decide the
  // result type. It is a copy because d is moved later.
  if (const Cast* c = d.get_if<Kind::Cast>()) final_type = deep_copy(c->to);
  if (string_text(d)) d = cast_node(std::move(d), timestamp_type());
  const UnaryOp* neg = n.get_if<Kind::Neg>();
  Expression months;
  // A fractional amount is rounded to whole months first, so 1.6 adds 2 months. A signed literal
  // such as -1.6 is looked for under its minus node, and a cast to a decimal type is rounded as
  // well.
  if (is_fractional_literal(n) || (neg && is_fractional_literal(neg->this_)) ||
      is_cast_to(n, [](const DataType& t) { return t.is<DataType::Decimal>(); })) {
    months = call("TO_MONTHS", args_of(cast_node(call("ROUND", args_of(std::move(n))), int_type())));
  } else {
    const CompactText* text = number_text(n);
    // A signed or null amount is put in parentheses, giving INTERVAL (-1) MONTH. neg points into
    // n, so it has to be read before n is moved.
    const bool grouped = (text && !text->empty() && (*text)[0] == '-') || n.is(Kind::Null) || neg;
    months = interval(grouped ? paren(std::move(n)) : std::move(n), U::Month);
  }
  // Copies are taken in statements of their own: the order in which a call's arguments are
  // built is unspecified, and a copy must not see a node already moved away.
  // A month's last day, whatever its time of day, lands on the last day of the month it is moved
  // to with that time of day: the days the sum is short of that month's end are added.
  Expression sum = binary<Kind::Add>(d.clone(), std::move(months));
  Expression last_of_d = call("LAST_DAY", args_of(d.clone()));
  // A first argument that the query text shows to be a date has no time of day to keep and takes
  // the shorter form below.
  const Literal* written = d.get_if<Kind::Literal>();
  if ((final_type && final_type->is<DataType::Date>()) || (written && written->is<Literal::Date>())) {
    // A date lands on the last day itself.
    Expression on_last = binary<Kind::Eq>(std::move(last_of_d), std::move(d));
    Expression last_of_sum = call("LAST_DAY", args_of(sum.clone()));
    Expression result = case_node(std::nullopt, when_of(std::move(on_last), std::move(last_of_sum)), std::move(sum));
    if (final_type) return cast_node(std::move(result), std::move(*final_type));
    return result;
  }
  // The last use of d, which is moved here; the lines after it work on the sum alone.
  Expression on_last = binary<Kind::Eq>(std::move(last_of_d), cast_node(std::move(d), date_type()));
  // For 2024-02-29 10:00 plus one month the sum is 2024-03-29 10:00, two days short of March 31,
  // so the result is 2024-03-31 10:00.
  Expression short_of_end = binary<Kind::Sub>(call("LAST_DAY", args_of(sum.clone())), cast_node(sum.clone(), date_type()));
  Expression to_end = binary<Kind::Add>(sum.clone(), call("TO_DAYS", args_of(cast_node(std::move(short_of_end), int_type()))));
  Expression result = case_node(std::nullopt, when_of(std::move(on_last), std::move(to_end)), std::move(sum));
  if (final_type) return cast_node(std::move(result), std::move(*final_type));
  return result;
}

Expression time_slice(Function&& f) {
  if (argc(f) < 3) return unchanged(std::move(f));
  const Expression& u = arg(f, 2);
  std::string word = "DAY";
  if (string_text(u) || u.is(Kind::Identifier) || u.is(Kind::Column)) word = unit_word(u).value_or("DAY");
  U unit = U::Day;
  if (word == "YEAR") unit = U::Year;
  else if (word == "QUARTER") unit = U::Quarter;
  else if (word == "MONTH") unit = U::Month;
  else if (word == "WEEK") unit = U::Week;
  else if (word == "HOUR") unit = U::Hour;
  else if (word == "MINUTE") unit = U::Minute;
  else if (word == "SECOND") unit = U::Second;
  Expression& t = arg(f, 0);
  Expression& n = arg(f, 1);
  // The bucket gets copies, because n is used again for the end of the slice and t is inspected
  // for its type.
  Expression bucket = call("TIME_BUCKET", args_of(interval(n.clone(), unit), t.clone()));
  const CompactText* k = argc(f) >= 4 ? string_text(arg(f, 3)) : nullptr;
  // Without a literal 'END', in upper or lower case, the start of the slice is the result.
  if (!k || upper(*k) != "END") return bucket;
  // The end is the start plus one slice length. For a date the sum is cast back, as adding the
  // interval gives a timestamp.
  Expression end = binary<Kind::Add>(std::move(bucket), interval(std::move(n), unit));
  if (is_cast_to(t, [](const DataType& d) { return d.is<DataType::Date>(); })) return cast_node(std::move(end), date_type());
  return end;
}

// ---------------------------------------------------------------- null handling and conditionals

Expression coalesce2(Function&& f) {
  // ISNULL with one argument is a null test in MySQL, so it must not become COALESCE(x); only the
  // two-argument form names a fallback value.
  if (argc(f) != 2) return unchanged(std::move(f));
  return varargs<Kind::Coalesce>(std::move(f.args));
}

// NVL2(x, a, b) becomes CASE WHEN NOT x IS NULL THEN a ELSE b END: the second argument is the
// value for an x that is present.
Expression nvl2(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  Expression condition = not_node(is_null(std::move(arg(f, 0))));
  return case_node(std::nullopt, when_of(std::move(condition), std::move(arg(f, 1))), std::move(arg(f, 2)));
}

Expression iff(Function&& f) {
  if (argc(f) != 3) return unchanged(std::move(f));
  return case_node(std::nullopt, when_of(std::move(arg(f, 0)), std::move(arg(f, 1))), std::move(arg(f, 2)));
}

Expression decode(Function&& f) {
  if (argc(f) < 3) return unchanged(std::move(f));
  Expression e = std::move(arg(f, 0));
  std::vector<std::pair<Expression, Expression>> whens;
  std::size_t i = 1;
  // Takes search and result in pairs; a single argument left over is the default. DECODE(x, 1,
  // 'a', NULL, 'b', 'c') has pairs at 1 and 3 and its default at 5. Without a leftover there is no
  // ELSE, and an x that matches nothing gives null.
  for (; i + 1 < argc(f); i += 2) {
    Expression search = std::move(arg(f, i));
    // A comparison with NULL by = never holds, while DECODE matches null with null, so a literal
    // NULL is tested with IS NULL.
    Expression condition = search.is(Kind::Null) ? is_null(e.clone()) : binary<Kind::Eq>(e.clone(), std::move(search));
    whens.emplace_back(std::move(condition), std::move(arg(f, i + 1)));
  }
  std::optional<Expression> else_value;
  if (i < argc(f)) else_value = std::move(arg(f, i));
  return case_node(std::nullopt, std::move(whens), std::move(else_value));
}

// Two nulls count as equal and a null against a value as different, so the result itself is never
// null.
Expression equal_null(Function&& f) {
  if (argc(f) != 2) return unchanged(std::move(f));
  return binary<Kind::NullSafeEq>(std::move(arg(f, 0)), std::move(arg(f, 1)));
}

Expression zero_if_null(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression x = std::move(arg(f, 0));
  // The test gets a copy because x itself is the value of the ELSE branch.
  Expression tested = is_null(x.clone());
  return case_node(std::nullopt, when_of(std::move(tested), int_lit(0)), std::move(x));
}

// A null input does not satisfy x = 0, so it comes back through the ELSE branch as null.
Expression null_if_zero(Function&& f) {
  if (argc(f) != 1) return unchanged(std::move(f));
  Expression x = std::move(arg(f, 0));
  Expression tested = binary<Kind::Eq>(x.clone(), int_lit(0));
  return case_node(std::nullopt, when_of(std::move(tested), null_node()), std::move(x));
}

// TRUNC(date, 'MM') truncates a date; DuckDB's TRUNC only numbers.
Expression trunc_date_format(Function&& f) {
  if (f.args.size() != 2) return rules::unchanged(std::move(f));
  std::optional<std::string_view> unit = trunc_format_unit(f.args[1]);
  // When no unit is found the call is kept, as it may be the TRUNC of a number.
  if (!unit) return rules::unchanged(std::move(f));
  Expression cut = call("DATE_TRUNC", args_of(str_lit(*unit), std::move(f.args[0])));
  // A unit that keeps the time of day leaves the result of DATE_TRUNC as it is; for the others the
  // cast makes it a date.
  return trunc_unit_keeps_time(*unit) ? std::move(cut) : cast_node(std::move(cut), date_type());
}

// Names must be in upper case, as transform_function upper-cases the call's name before the
// lookup. The rows with unchanged hold their names in place: name_table keeps the first entry for
// a name, so a later group cannot put a rewrite on EPOCH or EPOCH_MS.
constexpr Row kDateRows[] = {
      {"TRUNC", trunc_date_format},
      {"NOW", current_timestamp},
      {"GETDATE", current_timestamp},
      {"TODAY", current_date},
      {"CURDATE", current_date},
      {"CURRENT_DATE", current_date},
      {"GET_CURRENT_TIME", current_time},
      {"SYSDATE", sysdate},
      {"CURRENT_LOCALTIMESTAMP", localtimestamp},
      {"DATE", date_fn},
      {"TIME", time_fn},
      {"TIMESTAMP", timestamp_fn},
      {"DATETIME", datetime_fn},
      {"DATEFROMPARTS", date_from_parts},
      {"DATE_FROM_PARTS", date_from_parts},
      {"TIMEFROMPARTS", time_from_parts},
      {"TIME_FROM_PARTS", time_from_parts},
      {"TIMESTAMPFROMPARTS", timestamp_from_parts},
      {"TIMESTAMP_FROM_PARTS", timestamp_from_parts},
      {"TIMESTAMP_NTZ_FROM_PARTS", timestamp_ntz_from_parts},
      {"TIMESTAMP_LTZ_FROM_PARTS", timestamp_ltz_from_parts},
      {"TIMESTAMP_TZ_FROM_PARTS", timestamp_tz_from_parts},
      {"TO_DATE", to_date},
      {"TRY_TO_DATE", try_to_date},
      {"TO_TIME", to_time},
      {"TRY_TO_TIME", try_to_time},
      {"TO_TIMESTAMP", to_timestamp},
      {"TO_TIMESTAMP_NTZ", to_timestamp},
      {"TRY_TO_TIMESTAMP", try_to_timestamp},
      {"FROM_ISO8601_TIMESTAMP", from_iso8601_timestamp},
      {"FROM_UNIXTIME", from_unixtime},
      {"MAKE_INTERVAL", make_interval},
      {"UNIX_TIMESTAMP", unix_timestamp},
      {"TO_UNIXTIME", unix_timestamp},
      {"UNIX_DATE", unix_date},
      {"EPOCH", unchanged},
      {"EPOCH_MS", unchanged},
      {"CONVERT_TIMEZONE", convert_timezone},
      {"PARSE_TIMESTAMP", parse_timestamp},
      {"DATE_PARSE", date_parse},
      {"STR_TO_DATE", str_to_date},
      {"DATE_FORMAT", date_format},
      {"FORMAT_DATE", format_date},
      {"TO_CHAR", date_format},

      {"DATE_ADD", date_add_2},
      {"DATE_SUB", date_sub_2},
      {"DATEADD", timestamp_add},
      {"TIMEADD", timestamp_add},
      {"TIMESTAMPADD", timestamp_add},
      {"DATEDIFF", timestamp_diff},
      {"TIMEDIFF", timestamp_diff},
      {"TIMESTAMPDIFF", timestamp_diff},
      {"DATEPART", date_part},
      {"DATE_PART", date_part},
      {"DAYOFWEEKISO", isodow},
      {"DAYOFWEEK_ISO", isodow},
      {"YEAROFWEEK", year_of_week},
      {"YEAROFWEEKISO", year_of_week},
      {"WEEKISO", weekiso},
      {"LAST_DAY", last_day},
      {"NEXT_DAY", next_day},
      {"PREVIOUS_DAY", previous_day},
      {"ADD_MONTHS", add_months},
      {"TIME_SLICE", time_slice},

      {"NVL", coalesce2},
      {"IFNULL", coalesce2},
      {"ISNULL", coalesce2},
      {"NVL2", nvl2},
      {"IFF", iff},
      {"DECODE", decode},
      {"EQUAL_NULL", equal_null},
      {"ZEROIFNULL", zero_if_null},
      {"NULLIFZERO", null_if_zero},
};

using Table = std::unordered_map<std::string_view, rules::Rule>;

// Built on the first call and shared after that. The keys are views, so the text of the row names
// must outlive the table. emplace ignores a name that is already present, so on a duplicate the
// earlier group wins, with this file's rows ahead of the others.
const Table& name_table() {
  static const Table table = [] {
    Table t;
    for (std::span<const Row> rows : {std::span<const Row>(kDateRows), rules::string_and_number_rows(), rules::json_and_array_rows(),
                                            rules::regex_and_object_rows()})
      for (const Row& r : rows) t.emplace(r.name, r.rule);
    return t;
  }();
  return table;
}

}  // namespace

namespace rules {
std::span<const Row> date_rows() { return kDateRows; }
}  // namespace rules

// The generator and aggregate rows hold rules that can return an error, so they stay apart from
// the table and are searched in order before it; a name found there never reaches name_table. The
// name is copied out first because a rule takes over the record.
Result<Expression> transform_function(Function call_record) {
  const std::string name = upper(call_record.name);
  for (std::span<const rules::FallibleRow> rows : {rules::generator_rows(), rules::aggregate_call_rows()})
    for (const rules::FallibleRow& r : rows)
      if (r.name == name) return r.rule(std::move(call_record));
  const Table& table = name_table();
  auto it = table.find(name);
  if (it == table.end()) return unchanged(std::move(call_record));
  return it->second(std::move(call_record));
}


}  // namespace vernatic::duckdb

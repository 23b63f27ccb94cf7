// Stage 2 and stage 3: the rules of one node kind. Function calls have their own arm, the name
// match of name_rules.cpp.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/ast/aggregate_scope.hpp"
#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/dialects/generator_custom_types.hpp"
#include "sql/dialects/generator_functions.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/parser/interval_text.hpp"
#include "sql/parser/parser.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/typed_calls.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/builder_name_rules.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/normalise/json_documents.hpp"
#include "sql/pipeline/normalise/json_paths.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/predicates.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/pipeline/normalise/statement_helpers.hpp"
#include "sql/pipeline/normalise/statement_rules.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

constexpr DialectSet kMysqlStarrocks = DialectSet::of(D::MySQL, D::StarRocks);

// Between MySQL and StarRocks the timestamp rules do not apply.
bool within_mysql_pair(const Pair& pair) { return pair.from(kMysqlStarrocks) && pair.to(kMysqlStarrocks); }

Cast& cast_of(Expression& node) { return *node.get_as<Cast>(); }

bool is_plain_timestamp(const DataType& t) {
  const auto* ts = t.get_if<DT::Timestamp>();
  return ts && !ts->timezone;
}
bool is_zoned_timestamp(const DataType& t) {
  const auto* ts = t.get_if<DT::Timestamp>();
  return ts && ts->timezone;
}

// ---- casts with a FORMAT clause (BigQuery and Teradata), as parse functions

Outcome format_cast(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (pair.to(kBigQuery) && (c.to.is<DT::VarChar>() || c.to.is<DT::String>() || c.to.is<DT::Text>()))
    return Outcome::keep();
  if (!pair.to(kBigQuery) && !pair.to(kDuckDB)) return Outcome::keep();
  Expression format = std::move(*c.format);
  std::optional<Expression> zone;
  if (AtTimeZone* at = format.get_if<Kind::AtTimeZone>()) {
    zone = std::move(at->zone);
    Expression text = std::move(at->this_);
    format = std::move(text);
  }
  Expression fmt = oracle_format_to_strftime(format);
  if (pair.to(kBigQuery)) {
    std::vector<Expression> args = args_of(std::move(fmt), std::move(c.this_));
    if (zone) args.push_back(std::move(*zone));
    return Outcome::done(call(c.to.is<DT::Date>() ? "PARSE_DATE" : "PARSE_TIMESTAMP", std::move(args)));
  }
  Expression fmt2 = expand_strftime_shorthands(fmt);
  const char* parse = node.is(Kind::SafeCast) ? "TRY_STRPTIME" : "STRPTIME";
  return Outcome::done(cast_node(call(parse, args_of(std::move(c.this_), std::move(fmt2))), deep_copy(c.to)));
}

Outcome cast_with_format(Expression& node, const Pair& pair) {
  if (!pair.from(DialectSet::of(D::BigQuery, D::Teradata)) || !cast_of(node).format) return Outcome::decline();
  return format_cast(node, pair);
}

Outcome safe_cast_with_format(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery) || !cast_of(node).format) return Outcome::decline();
  return format_cast(node, pair);
}

// ---- plain casts

// A timestamp without a zone is a DATETIME in BigQuery and in the MySQL pair of StarRocks.
Outcome timestamp_as_datetime(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!is_plain_timestamp(c.to)) return Outcome::decline();
  const bool to_bigquery = !pair.from(kBigQuery) && pair.to(kBigQuery);
  const bool to_mysql = pair.to(kMysqlStarrocks) && !pair.from(kMysqlStarrocks);
  if (!to_bigquery && !to_mysql) return Outcome::decline();
  const std::optional<std::uint32_t> digits =
      pair.to(kMySQL) ? mysql_fraction_digits(c.to.get_if<DT::Timestamp>()->precision, pair) : std::nullopt;
  c.to = custom_type(digits ? "DATETIME(" + std::to_string(*digits) + ")" : "DATETIME");
  return Outcome::done(std::move(node));
}

// MySQL's bare TIME cast cuts the fraction of a second that the source's TIME keeps.
Outcome time_with_fraction_for_mysql(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  auto* t = c.to.get_if<DT::Time>();
  if (!t || t->timezone || !pair.to(kMySQL) || pair.from(kMysqlStarrocks)) return Outcome::decline();
  const std::optional<std::uint32_t> digits = mysql_fraction_digits(t->precision, pair);
  if (digits == t->precision) return Outcome::decline();
  t->precision = digits;
  return Outcome::done(std::move(node));
}

// Targets whose TIME takes no digits of a second and holds microseconds: a TIME of six digits is
// their TIME. Targets whose TIME of fewer digits is not the rounding sources': MariaDB's cuts the
// fraction, SQLite's time is the text as written. A TIME of fewer digits, which the source rounds
// (past midnight at the day's end), is refused there by name, except where it is rounded by hand
// (below).
constexpr DialectSet kTimeWithoutDigits = DialectSet::of(D::DuckDB);
constexpr DialectSet kTimeDigitsNotRounded = DialectSet::of(D::MySQL, D::SQLite);

// MySQL's TIME(n) rounds and MariaDB's cuts, and both run on past 24:00:00: a rounding source's
// TIME(n) is rounded by hand there as its TIMESTAMP(n) is, on a day so that the hour wraps at
// midnight as the source's does, then cut to its digits and cast.
constexpr DialectSet kTimeRoundedByHand = DialectSet::of(D::MySQL);

std::int64_t microseconds_per_digit(std::uint32_t digits);

Outcome time_digits_rounded_by_hand(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  const auto* t = c.to.get_if<DT::Time>();
  if (!t || !t->precision || *t->precision >= 6 || t->timezone || c.format || c.default_ || pair.source == pair.target ||
      !pair.from(kRoundsToNamedDigits) || pair.from(kCastRoundingVaries) || !pair.to(kTimeRoundedByHand))
    return Outcome::decline();
  const std::uint32_t digits = *t->precision;
  Expression on_a_day = call("TIMESTAMP", args_of(str_lit("2000-01-01"), cast_node(std::move(c.this_), DataType(DT::Time{6, false}))));
  Expression half = interval_node(int_lit(microseconds_per_digit(digits) / 2), IntervalUnit::Microsecond);
  Expression text = call("DATE_FORMAT", args_of(binary<Kind::Add>(std::move(on_a_day), std::move(half)), str_lit("%H:%i:%s.%f")));
  Expression cut = call("LEFT", args_of(std::move(text), int_lit(digits ? 9 + digits : 8)));
  return Outcome::done(cast_node(std::move(cut), DataType(DT::Time{digits, false})));
}

// DuckDB's TIME holds microseconds and takes no digits: a rounding source's TIME(n) is its time on
// a day, half a step on and down to the step, whose time of day wraps at midnight as the source's does.
constexpr DialectSet kTimeBucketedOnADay = DialectSet::of(D::DuckDB);

Outcome time_digits_bucketed_on_a_day(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  const auto* t = c.to.get_if<DT::Time>();
  if (!t || !t->precision || *t->precision >= 6 || t->timezone || c.format || c.default_ || pair.source == pair.target ||
      !pair.from(kRoundsToNamedDigits) || !pair.to(kTimeBucketedOnADay))
    return Outcome::decline();
  const std::int64_t step = microseconds_per_digit(*t->precision);
  auto micros = [](std::int64_t n) { return interval_node(str_lit(std::to_string(n) + " microseconds"), std::nullopt); };
  // A safe cast stays safe: NULL for a text that is no time.
  Expression time = node.is(Kind::Cast) ? cast_node(std::move(c.this_), DataType(DT::Time{}))
                                        : cast_node<Kind::TryCast>(std::move(c.this_), DataType(DT::Time{}));
  Expression on_a_day = binary<Kind::Add>(binary<Kind::Add>(cast_node(str_lit("2000-01-01"), DataType(DT::Date{})), std::move(time)),
                                          micros(step / 2));
  return Outcome::done(cast_node(call("TIME_BUCKET", args_of(micros(step), std::move(on_a_day))), DataType(DT::Time{})));
}

Outcome time_digits_for_bare_time(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  auto* t = c.to.get_if<DT::Time>();
  if (!t || !t->precision || t->timezone || pair.source == pair.target) return Outcome::decline();
  const bool bare = pair.to(kTimeWithoutDigits);
  if (!bare && !(pair.to(kTimeDigitsNotRounded) && pair.from(kRoundsToNamedDigits))) return Outcome::decline();
  if (*t->precision < 6)
    return Outcome::done(unexpected(Error::unsupported("TIME(" + std::to_string(*t->precision) + ")", dialect_name(pair.target))));
  if (!bare) return Outcome::decline();
  t->precision.reset();
  return Outcome::done(std::move(node));
}

// MySQL's bare DATETIME cast rounds to whole seconds; these targets' bare TIMESTAMP keeps the
// fraction, their TIMESTAMP(0) rounds it. SQLite still has the type by MySQL's name here.
Outcome whole_second_timestamp_cast(Expression& node, const Pair& pair) {
  if (!pair.from(kRoundsToWholeSeconds) || !pair.to(kFractionalTimestamps)) return Outcome::decline();
  Cast& c = cast_of(node);
  if (const auto* custom = c.to.get_if<DT::Custom>(); custom && iequals(custom->name, "DATETIME")) {
    c.to = DataType(DT::Timestamp{0, false});
    return Outcome::done(std::move(node));
  }
  auto* t = c.to.get_if<DT::Timestamp>();
  if (!t || t->timezone || t->precision) return Outcome::decline();
  t->precision = 0;
  return Outcome::done(std::move(node));
}

// The digits of a second a zoneless timestamp type names, MySQL's DATETIME(n) among them.
std::optional<std::uint32_t> named_second_digits(const DataType& t) {
  if (const auto* ts = t.get_if<DT::Timestamp>()) return ts->timezone ? std::nullopt : ts->precision;
  const auto* custom = t.get_if<DT::Custom>();
  const std::string_view name = custom ? std::string_view(custom->name) : std::string_view();
  if (name.size() < 11 || !iequals(name.substr(0, 9), "DATETIME(") || name.back() != ')') return std::nullopt;
  return parse_u32(name.substr(9, name.size() - 10));
}

std::int64_t microseconds_per_digit(std::uint32_t digits) {
  std::int64_t step = 1;
  for (std::uint32_t i = digits; i < 6; ++i) step *= 10;
  return step;
}

// SQLite holds milliseconds and rounds to them when it computes with a time (a modifier, even
// '+0 seconds'); as written, the text keeps every digit it has.
Outcome millisecond_cast_for_sqlite(Expression& node, const Pair& pair) {
  if (!pair.from(kRoundsToNamedDigits) || !pair.to(kSQLite)) return Outcome::decline();
  Cast& c = cast_of(node);
  const auto* ts = c.to.get_if<DT::Timestamp>();
  if (c.format || c.default_ || !ts || ts->timezone || ts->precision != 3u) return Outcome::decline();
  // A safe cast gives NULL for a text that is no moment, which STRFTIME would move on or read as a day number.
  std::optional<Expression> valid;
  if ((node.is(Kind::TryCast) || node.is(Kind::SafeCast)) && transforms::may_repeat_in_checks(c.this_)) valid = sqlite_reads_as_moment(c.this_);
  Expression text = call("STRFTIME", args_of(str_lit("%Y-%m-%d %H:%M:%f"), std::move(c.this_), str_lit("+0 seconds")));
  if (valid) text = case_node(std::nullopt, when_of(std::move(*valid), std::move(text)), std::nullopt);
  return Outcome::done(std::move(text));
}

// A rounding source's TIMESTAMP(n) for a target whose cast may round or cut: half a step on, the
// text of the time written with every digit and cut after n of them, then cast (it has no more
// digits, so nothing is left for the cast to round or cut).
Outcome rounded_for_varying_target(Expression& node, const Pair& pair) {
  if (!pair.from(kRoundsToNamedDigits) || pair.from(kCastRoundingVaries) || !pair.to(kCastRoundingVaries))
    return Outcome::decline();
  Cast& c = cast_of(node);
  const auto* ts = c.to.get_if<DT::Timestamp>();
  if (c.format || c.default_ || !ts || ts->timezone || !ts->precision || *ts->precision >= 6) return Outcome::decline();
  const std::uint32_t digits = *ts->precision;
  Expression half = interval_node(int_lit(microseconds_per_digit(digits) / 2), IntervalUnit::Microsecond);
  Expression moved = binary<Kind::Add>(cast_node(std::move(c.this_), custom_type("DATETIME(6)")), std::move(half));
  Expression text = call("DATE_FORMAT", args_of(std::move(moved), str_lit("%Y-%m-%d %H:%i:%s.%f")));
  Expression cut = call("LEFT", args_of(std::move(text), int_lit(digits ? 20 + digits : 19)));
  return Outcome::done(cast_node(std::move(cut), custom_type(digits ? "DATETIME(" + std::to_string(digits) + ")" : "DATETIME")));
}

Outcome millisecond_cast_for_sqlite(Expression& node, const Pair& pair);

// DuckDB's timestamps of whole seconds, milliseconds and nanoseconds are TIMESTAMP(0), (3) and the
// finest other targets keep; its casts to them round, as those of TIMESTAMP(n) do.
Outcome duckdb_unit_timestamp(Expression& node, const Pair& pair) {
  if (!pair.from(kDuckDB) || pair.to(kDuckDB)) return Outcome::decline();
  Cast& c = cast_of(node);
  const auto* custom = c.to.get_if<DT::Custom>();
  if (!custom) return Outcome::decline();
  std::optional<std::uint32_t> digits;
  if (iequals(custom->name, "TIMESTAMP_S")) digits = 0;
  else if (iequals(custom->name, "TIMESTAMP_MS")) digits = 3;
  else if (!iequals(custom->name, "TIMESTAMP_NS")) return Outcome::decline();
  c.to = DataType(DT::Timestamp{digits, false});
  for (Outcome (*rule)(Expression&, const Pair&) :
       {&rounded_for_varying_target, &timestamp_as_datetime, &millisecond_cast_for_sqlite}) {
    Outcome o = rule(node, pair);
    if (!o.declined()) return o;
  }
  return Outcome::done(std::move(node));
}

// MySQL's DATETIME(n) and PostgreSQL's TIMESTAMP(n) casts round to n digits of a second. These
// targets' TIMESTAMP(n) holds whole seconds, milliseconds or microseconds only, so for another n the
// value is rounded by hand: half a step on, then down to the step. (PostgreSQL rounds a tie before
// 2000 down, counting from that year; that one case is not followed.)
Outcome timestamp_digits_rounded(Expression& node, const Pair& pair) {
  if (!pair.from(kRoundsToNamedDigits) || !pair.to(kCoarseTimestampPrecisions)) return Outcome::decline();
  Cast& c = cast_of(node);
  if (c.format || c.default_) return Outcome::decline();
  const std::optional<std::uint32_t> digits = named_second_digits(c.to);
  if (!digits || *digits == 0 || *digits == 3 || *digits >= 6) return Outcome::decline();
  const std::int64_t step = microseconds_per_digit(*digits);
  auto micros = [](std::int64_t n) { return interval_node(str_lit(std::to_string(n) + " microseconds"), std::nullopt); };
  // A safe cast stays safe: NULL for a text that is no timestamp.
  Expression read = node.is(Kind::Cast) ? cast_node(std::move(c.this_), DataType(DT::Timestamp{}))
                                        : cast_node<Kind::TryCast>(std::move(c.this_), DataType(DT::Timestamp{}));
  Expression shifted = binary<Kind::Add>(std::move(read), micros(step / 2));
  return Outcome::done(call("TIME_BUCKET", args_of(micros(step), std::move(shifted))));
}

// These targets hold milliseconds and round a TIMESTAMP(1) or (2) cast to its digits; MySQL's
// DATETIME(n) reaches them by that name, which they would read as any timestamp.
Outcome millisecond_timestamp_digits(Expression& node, const Pair& pair) {
  if (!pair.from(kRoundsToNamedDigits) || !pair.to(kMillisecondTimestamps)) return Outcome::decline();
  Cast& c = cast_of(node);
  if (c.format || c.default_ || !c.to.is<DT::Custom>()) return Outcome::decline();
  const std::optional<std::uint32_t> digits = named_second_digits(c.to);
  if (digits != 1u && digits != 2u) return Outcome::decline();
  c.to = DataType(DT::Timestamp{*digits, false});
  return Outcome::done(std::move(node));
}

// Hive-family casts answer NULL for what does not convert; TRY_CAST keeps that where it exists.
Outcome hive_cast_to_try_cast(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets = DialectSet::of(D::BigQuery, D::Snowflake, D::DuckDB) | kTrinoFamily;
  if (!pair.from(kHiveFamily) || !pair.to(kTargets)) return Outcome::decline();
  Cast c = std::move(cast_of(node));
  if (pair.to(kDuckDB) && pair.from(kSparkPair) && is_plain_timestamp(c.to)) c.to = custom_type("TIMESTAMPTZ");
  return Outcome::done(Expression::make<Kind::TryCast>(std::move(c)));
}

Outcome zoned_timestamp_for_zoneless_targets(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets = DialectSet::of(D::BigQuery) | kHiveFamily;
  Cast& c = cast_of(node);
  if (!is_zoned_timestamp(c.to) || !pair.to(kTargets) || within_mysql_pair(pair)) return Outcome::decline();
  c.to = DataType(DT::Timestamp{});
  return Outcome::done(std::move(node));
}

Outcome zoned_timestamp_for_mysql(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  // TiDB casts as MySQL does: TIMESTAMP is no cast target there, and a plain timestamp is DATETIME.
  if (!is_zoned_timestamp(c.to) || !pair.to(kMysqlStarrocks | DialectSet::of(D::TiDB)) || within_mysql_pair(pair))
    return Outcome::decline();
  return Outcome::done(call("TIMESTAMP", args_of(std::move(c.this_))));
}

Outcome duckdb_json_as_variant(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!c.to.is<DT::Json>() || !pair.from(kDuckDB) || !pair.to(kSnowflake)) return Outcome::decline();
  Cast out;
  out.this_ = std::move(c.this_);
  out.to = custom_type("VARIANT");
  out.trailing_comments = std::move(c.trailing_comments);
  return Outcome::done(Expression::make<Kind::Cast>(std::move(out)));
}

Outcome json_cast_to_to_json(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!(c.to.is<DT::Json>() || c.to.is<DT::JsonB>()) || !pair.to(kSparkPair)) return Outcome::decline();
  // Text cast to JSON is parsed: TO_JSON would make a JSON string of the text, whose paths are
  // all null. Databricks parses with PARSE_JSON, which its colon path also reads back. PostgreSQL
  // casts only text (or JSON) to JSON, so there any operand is text to parse; DuckDB's cast parses
  // a text as well (a number's text reads as the number).
  if (pair.to(DialectSet::of(D::Databricks)) &&
      (is_string_literal(c.this_) || pair.from(DialectSet::of(D::PostgreSQL, D::DuckDB))))
    return Outcome::done(call("PARSE_JSON", args_of(std::move(c.this_))));
  return Outcome::done(call("TO_JSON", args_of(std::move(c.this_))));
}

// A nested type read out of JSON text is FROM_JSON with the type's name in Spark.
Outcome json_text_to_nested_type(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!(c.to.is<DT::Array>() || c.to.is<DT::Struct>() || c.to.is<DT::Map>()) || !pair.to(kSparkPair))
    return Outcome::decline();
  Expression text;
  if (UnaryFunc* parse = c.this_.get_if<Kind::ParseJson>()) {
    text = std::move(parse->this_);
  } else if (call_named(c.this_, "JSON_EXTRACT_SCALAR") || call_named(c.this_, "get_json_object") ||
             call_named(c.this_, "json_extract")) {
    text = std::move(c.this_);
  } else {
    return Outcome::decline();
  }
  return Outcome::done(call("FROM_JSON", args_of(std::move(text), str_lit(data_type_type_name(c.to)))));
}

// ---- casts handed to the cast builders
Outcome action_when(bool holds, Action action, Expression& node, const Pair& pair);

// A JSON cast of text is a parse where the target's cast would make a JSON string of it.
Outcome json_cast_of_text_as_parse(Expression& node, const Pair& pair) {
  const Cast& c = cast_of(node);
  const bool holds = c.to.is<DT::Json>() && is_string_literal(c.this_) && pair.to(kSnowflake | kTrinoFamily);
  return action_when(holds, Action::CastJsonAsParse, node, pair);
}

// DuckDB's JSON cast parses its operand; Trino's JSON_PARSE is what does that there.
Outcome duckdb_json_cast_for_trino(Expression& node, const Pair& pair) {
  const bool holds = cast_of(node).to.is<DT::Json>() && pair.from(kDuckDB) && pair.to(kTrinoFamily);
  return action_when(holds, Action::CastJsonAsParse, node, pair);
}

// DuckDB's JSON cast takes any value (a number's text reads as the number, a text is parsed);
// PostgreSQL's takes text alone, so the operand is cast to text first.
Outcome duckdb_json_cast_for_postgres(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!c.to.is<DT::Json>() || !pair.from(kDuckDB) || !pair.to(kPostgreSQL) || shows_text(c.this_) ||
      c.this_.is(Kind::Null))
    return Outcome::decline();
  c.this_ = cast_node(std::move(c.this_), DataType(DT::Text{}));
  return Outcome::done(std::move(node));
}

// DuckDB's TIMESTAMP has no zone; Spark's does, and TIMESTAMP_NTZ is the zoneless one.
Outcome duckdb_timestamp_for_spark(Expression& node, const Pair& pair) {
  const bool holds = pair.from(kDuckDB) && pair.to(kSparkPair) && is_plain_timestamp(cast_of(node).to);
  return action_when(holds, Action::CastTimestampAsNtz, node, pair);
}

// The whole number a cast to an integer type makes of a text such as ' -3.7 ' (digits with a
// fraction, no exponent), the fraction cut off or rounded away from zero; nothing for another
// text or one with more digits than a 64-bit integer surely holds.
std::optional<std::string> whole_number_of_fraction_text(std::string_view s, bool round) {
  auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  std::size_t i = 0, end = s.size();
  while (i < end && space(s[i])) ++i;
  while (end > i && space(s[end - 1])) --end;
  bool negative = false;
  if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t whole_from = i;
  while (i < end && digit(s[i])) ++i;
  const std::string_view whole = s.substr(whole_from, i - whole_from);
  if (i == end || s[i] != '.') return std::nullopt;
  const std::size_t fraction_from = ++i;
  while (i < end && digit(s[i])) ++i;
  if (i != end || (whole.empty() && i == fraction_from) || whole.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char ch : whole) n = n * 10 + static_cast<std::uint64_t>(ch - '0');
  if (round && i > fraction_from && s[fraction_from] >= '5') ++n;
  return (negative && n != 0 ? "-" : "") + std::to_string(n);
}

// PostgreSQL's JSON_AGG as text puts a blank after each comma of the array; DuckDB's and SQLite's
// arrays have none. The value reads alike, its text does not: that text is refused.
bool is_json_array_aggregate(const Expression& e) {
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>())
    return iequals(a->name, "JSON_AGG") || iequals(a->name, "JSONB_AGG") || iequals(a->name, "JSON_GROUP_ARRAY");
  const Function* f = e.get_if<Kind::Function>();
  return f && iequals(f->name, "TO_JSON") && f->args.size() == 1 && f->args[0].is(Kind::AggregateFunction) &&
         iequals(f->args[0].get<Kind::AggregateFunction>().name, "LIST");
}

Outcome json_array_aggregate_text(Expression& node, const Pair& pair) {
  if (!pair.from(kPostgreSQL) || !pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::decline();
  const Cast& c = cast_of(node);
  if (!(c.to.is<DT::VarChar>() || c.to.is<DT::String>() || c.to.is<DT::Text>()) || !is_json_array_aggregate(c.this_))
    return Outcome::decline();
  return Outcome::done(Result<Expression>(
      unexpected(Error::unsupported("the text of JSON_AGG", dialect_name(pair.target)))));
}

// Each dialect prints an array cast to text its own way ({a,b}, [a, b], ["a","b"]): where the
// target's differs, the text would differ in every row, and the cast is refused.
Outcome array_cast_to_text(Expression& node, const Pair& pair) {
  const ArrayText from = dialect_semantics(pair.source).array_text;
  if (pair.source == pair.target || from == ArrayText::Unstated || dialect_semantics(pair.target).array_text == from)
    return Outcome::decline();
  const Cast& c = cast_of(node);
  if (!(c.to.is<DT::VarChar>() || c.to.is<DT::String>() || c.to.is<DT::Text>() || c.to.is<DT::Char>()) ||
      !(is_visible_array(c.this_) || c.this_.is(Kind::ArrayFunc) || call_named(c.this_, "ARRAY")))
    return Outcome::decline();
  return Outcome::done(Result<Expression>(unexpected(
      Error::unsupported(std::string("an array cast to text, written ") +
                             (from == ArrayText::Braces ? "{a,b}" : from == ArrayText::Brackets ? "[a, b]" : "[\"a\",\"b\"]") +
                             " in " + std::string(dialect_name(pair.source)),
                         dialect_name(pair.target)))));
}

// The float texts of an infinity (a sign before it) and of NaN, in any case and between blanks, which
// the dialects with such floats read. MariaDB has neither, and its cast, like SQLite's, reads them
// as 0: from those two they stay as written. SQLite has the infinities (9e999 overflows to one),
// not NaN.
constexpr DialectSet kTextFloatsReadAsZero = kMysqlPair | DialectSet::of(D::TiDB, D::SQLite);

enum class FloatText : std::uint8_t { None, Infinity, NegativeInfinity, NaN };

FloatText float_text(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (iequals(t, "nan")) return FloatText::NaN;
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (!iequals(t, "inf") && !iequals(t, "infinity")) return FloatText::None;
  return negative ? FloatText::NegativeInfinity : FloatText::Infinity;
}

Outcome infinite_float_text(Expression& node, const Pair& pair) {
  if (pair.from(kTextFloatsReadAsZero) || !pair.to(kTextFloatsReadAsZero)) return Outcome::decline();
  Cast& c = cast_of(node);
  const CompactText* text = string_text(c.this_);
  if (!text || c.format || c.default_ || !(c.to.is<DT::Double>() || c.to.is<DT::Float>())) return Outcome::decline();
  const FloatText f = float_text(*text);
  if (f == FloatText::None) return Outcome::decline();
  if (f == FloatText::NaN || !pair.to(kSQLite))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(
        f == FloatText::NaN ? "a NaN float" : "an infinite float", dialect_name(pair.target)))));
  c.this_ = Expression::make<Kind::Literal>(Literal(Literal::Number{f == FloatText::Infinity ? "9e999" : "-9e999"}));
  return Outcome::done(std::move(node));
}

// CAST('3.7' AS INT) of a source that reads a whole number from the text (the text_integer_cast
// fact: the fraction cut, or rounded away from zero), where the target reads another or refuses
// the text: the constant text is given the source's whole number; the rules after this one take
// the cast so written.
Outcome fraction_text_integer_cast(Expression& node, const Pair& pair) {
  const TextInteger from = dialect_semantics(pair.source).text_integer_cast;
  const bool rounds = from == TextInteger::Rounded;
  if ((from != TextInteger::Truncated && !rounds) || dialect_semantics(pair.target).text_integer_cast == from)
    return Outcome::decline();
  Cast& c = cast_of(node);
  const CompactText* text = string_text(c.this_);
  if (!text || c.format || c.default_) return Outcome::decline();
  const auto* custom = c.to.get_if<DT::Custom>();
  const bool is_unsigned = custom && iequals(custom->name, "UNSIGNED");
  const bool is_signed = custom && iequals(custom->name, "SIGNED");
  if (!is_unsigned && !is_signed && !c.to.is<DT::TinyInt>() && !c.to.is<DT::SmallInt>() && !c.to.is<DT::Int>() &&
      !c.to.is<DT::BigInt>())
    return Outcome::decline();
  // MySQL's UNSIGNED takes a negative number modulo 2 to the 64th: a negative text there stays as
  // written (UNSIGNED keeps its name to this rule).
  if (is_unsigned && text->view().find('-') != std::string_view::npos)
    return Outcome::decline();
  std::optional<std::string> whole = whole_number_of_fraction_text(*text, rounds);
  if (!whole) return Outcome::decline();
  c.this_ = Expression::string_literal_owned(std::move(*whole));
  return Outcome::decline();
}

// MySQL's CAST of a text that begins with a negative whole number to UNSIGNED wraps that number
// modulo 2 to the 64th ('-2.5' gives 18446744073709551614), the number kept within the signed 64-bit
// range first. A literal text is given that value as a DECIMAL(20, 0), which holds it; a target
// with no type for a 64-bit unsigned number refuses it by name.
Outcome mysql_unsigned_of_negative_text(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlPair) || pair.to(kMysqlPair)) return Outcome::decline();
  Cast& c = cast_of(node);
  const auto* custom = c.to.get_if<DT::Custom>();
  const CompactText* text = string_text(c.this_);
  if (!text || c.format || c.default_ || !custom || !iequals(custom->name, "UNSIGNED")) return Outcome::decline();
  std::string_view t = text->view();
  while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
  if (t.size() < 2 || t.front() != '-' || t[1] < '0' || t[1] > '9') return Outcome::decline();
  std::size_t end = 1;
  while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
  std::int64_t whole = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + end, whole);
  if (ec == std::errc::result_out_of_range) whole = std::numeric_limits<std::int64_t>::min();
  else if (ec != std::errc() || ptr != t.data() + end) return Outcome::decline();
  if (whole == 0) return Outcome::decline();
  const std::string_view upper_name = "UINT64";
  if (custom_type_spelling(pair.target, upper_name, upper_name).action == CustomTypeSpelling::Action::Refuse)
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("a negative number cast to UNSIGNED", dialect_name(pair.target)))));
  c.this_ = Expression::string_literal_owned(std::to_string(static_cast<std::uint64_t>(whole)));
  c.to = DataType(DT::Decimal{20, 0});
  return Outcome::done(std::move(node));
}

// MySQL's CAST(x AS CHAR) has no length limit; a bare CHAR elsewhere is one character.
Outcome mysql_char_as_text(Expression& node, const Pair& pair) {
  const auto* ch = cast_of(node).to.get_if<DT::Char>();
  const bool holds = ch && !ch->length && pair.from(kMysqlPair) && !pair.to(kMysqlPair);
  return action_when(holds, Action::CastToText, node, pair);
}

// DuckDB's bare DECIMAL is DECIMAL(18, 3); other engines default to other scales.
Outcome duckdb_decimal_default(Expression& node, const Pair& pair) {
  const auto* d = cast_of(node).to.get_if<DT::Decimal>();
  return action_when(d && !d->precision && pair.from(kDuckDB), Action::CastDecimalDefaultScale, node, pair);
}

Outcome decimal_scale_rounded_for_sqlite(Expression& node, const Pair& pair);

}  // namespace

std::optional<std::uint32_t> mysql_fraction_digits(std::optional<std::uint32_t> precision, const Pair& pair) {
  if (!precision && pair.from(kWholeSecondDateTimes)) return std::nullopt;
  const std::uint32_t digits = std::min<std::uint32_t>(precision.value_or(6), 6);
  return digits ? std::optional<std::uint32_t>(digits) : std::nullopt;
}

std::optional<DataType> any_size_decimal(const Pair& pair) {
  static constexpr DialectSet kMysqlWidth = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);
  static constexpr DialectSet kFixedDefault =
      DialectSet::of(D::DuckDB, D::TSQL, D::Fabric, D::Spark, D::Databricks, D::Hive, D::Snowflake) | kTrinoFamily;
  if (pair.to(kMysqlWidth)) return DataType(DT::Decimal{65, 30});
  if (pair.to(kFixedDefault)) return DataType(DT::Decimal{38, 18});
  return std::nullopt;
}

namespace {

// A DECIMAL whose size the source does not apply (SQLite's affinity keeps 2.5 under DECIMAL(10, 0)):
// the target's decimal of any size, bare where the target's bare DECIMAL is one.
Outcome decimal_of_ignored_size(Expression& node, const Pair& pair) {
  if (!dialect_semantics(pair.source).decimal_size_ignored || dialect_semantics(pair.target).decimal_size_ignored)
    return Outcome::decline();
  Cast& c = cast_of(node);
  if (!c.to.is<DT::Decimal>() || c.format || c.default_) return Outcome::decline();
  std::optional<DataType> widest = any_size_decimal(pair);
  if (widest) c.to = std::move(*widest);
  else if (dialect_semantics(pair.target).bare_decimal_exact) c.to = DataType(DT::Decimal{});
  else return Outcome::decline();
  return Outcome::done(std::move(node));
}

// A bare DECIMAL holds any number in PostgreSQL and is DECIMAL(10, 0) in MySQL; elsewhere it has
// other sizes, so the source's size is stated (for PostgreSQL the target's widest exact one).
Outcome bare_decimal_of_source(Expression& node, const Pair& pair) {
  static constexpr DialectSet kAnySize = DialectSet::of(D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave);
  static constexpr DialectSet kMysqlWidth = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);
  Cast& c = cast_of(node);
  const auto* d = c.to.get_if<DT::Decimal>();
  if (!d || d->precision) return Outcome::decline();
  std::optional<DataType> widest = pair.from(kAnySize) ? any_size_decimal(pair) : std::nullopt;
  if (widest) c.to = std::move(*widest);
  else if (pair.from(kMysqlPair) && !pair.to(kMysqlWidth)) c.to = DataType(DT::Decimal{10, 0});
  else return Outcome::decline();
  if (Outcome rounded = decimal_scale_rounded_for_sqlite(node, pair); !rounded.declined()) return rounded;
  return Outcome::done(std::move(node));
}

// Spark and Databricks cast to CHAR(n) and VARCHAR(n) as to STRING, neither padding nor cutting:
// a cast for them, or from them to Hive, names the type it is. Hive's own casts pad and cut, so
// a cast from Hive to Hive keeps its length.
Outcome hive_string_types(Expression& node, const Pair& pair) {
  static constexpr DialectSet kCastsIgnoreLength = kSparkPair;
  Cast& c = cast_of(node);
  const bool names_string = pair.to(kCastsIgnoreLength) || (pair.from(kCastsIgnoreLength) && pair.to(kHiveFamily));
  if (!names_string || !is_string_data_type(c.to)) return Outcome::decline();
  c.to = string_custom_data_type(std::move(c.to));
  return Outcome::done(std::move(node));
}

// ---- JSON extraction

JsonExtractFunc& json_of(Expression& node) { return *node.get_as<JsonExtractFunc>(); }

// T-SQL reads objects with JSON_QUERY and scalars with JSON_VALUE; ISNULL takes whichever answers.
Outcome json_extract_for_tsql(Expression& node, const Pair& pair) {
  if (!pair.to(kTsqlFamily)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  Expression path = std::move(x.path);
  if (const CompactText* text = string_text(path))
    path = Expression::string_literal_owned(json_path_bracket_keys_to_dotted(simplify_json_path(*text)));
  Expression query = call("JSON_QUERY", args_of(x.this_.clone(), path.clone()));
  Expression value = call("JSON_VALUE", args_of(std::move(x.this_), std::move(path)));
  return Outcome::done(call("ISNULL", args_of(std::move(query), std::move(value))));
}

// The keys and indexes of a literal path as literals, indexes shifted by `index_base` (or kept as
// text when it is absent); nothing for a path that is not a string literal.
std::optional<std::vector<Expression>> path_segments(const Expression& path, std::optional<int> index_base) {
  const CompactText* text = string_text(path);
  if (!text) return std::nullopt;
  std::vector<Expression> out;
  for (const std::string& segment : parse_json_path_segments(*text)) {
    if (segment.empty()) break;
    std::optional<std::uint32_t> n = index_base && segment.front() != '+' ? parse_u32(segment) : std::nullopt;
    if (n)
      out.push_back(int_lit(static_cast<std::int64_t>(*n) + *index_base));
    else
      out.push_back(Expression::string_literal_cloned(segment));
  }
  return out;
}

Expression call_over_segments(const char* name, Expression doc, Expression path, std::optional<int> index_base) {
  std::vector<Expression> args = args_of(std::move(doc));
  if (auto segments = path_segments(path, index_base))
    for (Expression& s : *segments) args.push_back(std::move(s));
  else
    args.push_back(std::move(path));
  return call(name, std::move(args));
}

Outcome json_extract_for_clickhouse(Expression& node, const Pair& pair) {
  if (!pair.to(kClickHouse)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  return Outcome::done(call_over_segments("JSONExtractString", std::move(x.this_), std::move(x.path), 1));
}

Outcome json_scalar_for_hive(Expression& node, const Pair& pair) {
  if (!node.is(Kind::JsonExtractScalar) || !pair.to(kHiveFamily)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(x.this_), std::move(x.path))));
}

// PostgreSQL's #> and #>> take a text array of keys and indexes ('{a,0}'), as a path: $.a[0].
std::optional<std::string> array_path_as_json_path(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::string out = "$";
  std::string_view rest = text.substr(1, text.size() - 2);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view step = quorlane::base::trim_white_space(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (step.empty() || step.find_first_of("\"\\{}") != std::string_view::npos) return std::nullopt;
    bool digits = true, plain = !(step.front() >= '0' && step.front() <= '9');
    for (char ch : step) {
      digits = digits && ch >= '0' && ch <= '9';
      plain = plain && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_');
    }
    if (digits) out += "[" + std::string(step) + "]";
    else if (plain) out += "." + std::string(step);
    else out += ".\"" + std::string(step) + "\"";
  }
  return out;
}

// #> and #>> over a literal path, for targets without them: the path in $ form, which the
// target's own rules then write.
Outcome hash_arrow_path(Expression& node, const Pair& pair) {
  JsonExtractFunc& x = json_of(node);
  if (!x.hash_arrow_syntax || x.arrow_syntax) return Outcome::decline();
  const CompactText* text = string_text(x.path);
  std::optional<std::string> path = text ? array_path_as_json_path(*text) : std::nullopt;
  if (!path) return Outcome::decline();
  if (pair.to(kPostgreSQL)) return Outcome::keep();
  x.path = Expression::string_literal_owned(std::move(*path));
  // Redshift's path text extraction takes the steps one by one, from the path.
  x.hash_arrow_syntax = pair.to(kRedshift);
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(node), pair.source, pair.target));
}

// ---- JSON arrows for the Hive family, whose one extraction is GET_JSON_OBJECT: the text of a path

bool carries_json_options(Expression& node);

Outcome json_refused(std::string what, const Pair& pair) {
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported(what, dialect_name(pair.target)))));
}

// A path read into nodes (DuckDB's key or index after an arrow): the root, then keys and indexes.
std::optional<std::vector<JsonPathStep>> json_path_node_steps(const JSONPath& p) {
  if (p.expressions.empty() || !p.expressions[0].is(Kind::JSONPathRoot)) return std::nullopt;
  std::vector<JsonPathStep> out;
  for (std::size_t i = 1; i < p.expressions.size(); ++i) {
    const Expression& e = p.expressions[i];
    if (const JSONPathKey* k = e.get_if<Kind::JSONPathKey>()) {
      const CompactText* key = string_text(k->this_);
      if (!key) return std::nullopt;
      out.push_back({std::string(*key), std::nullopt});
      continue;
    }
    const JSONPathSubscript* s = e.get_if<Kind::JSONPathSubscript>();
    const CompactText* n = s ? number_text(s->this_) : nullptr;
    const std::optional<std::uint32_t> index = n && n->front() != '+' ? parse_u32(*n) : std::nullopt;
    if (!index) return std::nullopt;
    out.push_back({std::string(), index});
  }
  return out;
}

// The steps of one arrow, as its source reads the right operand: PostgreSQL's is a key or an
// index, MySQL's a path, the others' a path when it starts with "$" and a key otherwise (DuckDB's
// "/" pointer is none of these); #> and #>> take PostgreSQL's text array of steps. Nothing for a
// computed or negative step.
std::optional<std::vector<JsonPathStep>> arrow_steps(const JsonExtractFunc& x, const Pair& pair) {
  if (const JSONPath* p = x.path.get_if<Kind::JSONPath>()) return json_path_node_steps(*p);
  if (const CompactText* n = number_text(x.path)) {
    const std::optional<std::uint32_t> i = parse_u32(*n);
    if (!i || n->front() == '+') return std::nullopt;
    return std::vector<JsonPathStep>{{std::string(), i}};
  }
  const CompactText* text = string_text(x.path);
  if (!text) return std::nullopt;
  if (x.hash_arrow_syntax) {
    const std::optional<std::string> path = array_path_as_json_path(*text);
    return path ? plain_json_path_steps(*path) : std::nullopt;
  }
  if (pair.from(kMysqlPair) || (!pair.from(kPostgresPair) && text->starts_with("$"))) return plain_json_path_steps(*text);
  if (pair.from(kDuckDB) && text->starts_with("/")) return std::nullopt;
  return std::vector<JsonPathStep>{{std::string(*text), std::nullopt}};
}

bool is_json_arrow(Expression& e) {
  if (!e.is(Kind::JsonExtract) && !e.is(Kind::JsonExtractScalar)) return false;
  const JsonExtractFunc& x = json_of(e);
  return (x.arrow_syntax || x.hash_arrow_syntax) && !carries_json_options(e);
}

// `->>` and `#>>` (and a chain of `->` and `#>` under them: each kept JSON for the next step) as one
// GET_JSON_OBJECT path, which answers a string without its quotes and a JSON null as NULL, as they
// do. A `->` left on top keeps JSON, which no call there does: the writer refuses it.
Outcome json_arrow_text_for_hive_family(Expression& node, const Pair& pair) {
  if (!node.is(Kind::JsonExtractScalar) || !pair.to(kHiveFamily) || pair.source == pair.target || !is_json_arrow(node))
    return Outcome::decline();
  const std::string op = json_of(node).hash_arrow_syntax ? "#>>" : "->>";
  // MySQL's ->> unquotes what it finds: a JSON null becomes the text null.
  if (pair.from(kMysqlPair)) return json_refused("MySQL's " + op + " (a JSON null gives the text null)", pair);
  std::vector<JsonPathStep> steps;
  Expression* step = &node;
  for (;;) {
    std::optional<std::vector<JsonPathStep>> taken = arrow_steps(json_of(*step), pair);
    if (!taken) return json_refused(op + " with a computed, negative or unreadable step", pair);
    steps.insert(steps.begin(), taken->begin(), taken->end());
    Expression& doc = json_of(*step).this_;
    if (!doc.is(Kind::JsonExtract) || !is_json_arrow(doc)) break;
    step = &doc;
  }
  std::optional<std::string> path = get_json_object_path(steps, function_forms(pair.target).json_path_key_quote);
  if (!path) return json_refused(op + " of a key that a GET_JSON_OBJECT path cannot name", pair);
  Expression doc = std::move(json_of(*step).this_);
  return Outcome::done(call("GET_JSON_OBJECT", args_of(std::move(doc), str_lit(*path))));
}

// ---- arrows over a computed step: how each dialect's arrow reads its right operand

// PostgreSQL's as a key (or an index), MySQL's as a path, DuckDB's and SQLite's as a path when it
// starts with "$" and a key otherwise; Other: a call of the target's own (a path for most of
// them, a key list or a colon path for some), Unknown: a source whose reading is not set here.
enum class ArrowOperand : std::uint8_t { Unknown, Key, Path, KeyOrPath, Other };

ArrowOperand arrow_operand_reading(DialectType d, bool as_target) {
  if (kPostgresPair.has(d)) return ArrowOperand::Key;
  if (kMysqlPair.has(d)) return ArrowOperand::Path;
  if ((kDuckDB | kSQLite).has(d)) return ArrowOperand::KeyOrPath;
  return as_target ? ArrowOperand::Other : ArrowOperand::Unknown;
}

// A step as written: a key, an index (from the end too), a path.
bool is_literal_arrow_step(const Expression& path) {
  const UnaryOp* neg = path.get_if<Kind::Neg>();
  return path.is(Kind::JSONPath) || string_text(path) || number_text(path) || (neg && number_text(neg->this_));
}

// A computed step is read when the query runs, so it keeps the source's meaning only where the
// target reads it the same way: a key-or-path reader reads a key as a key (unless it starts with
// "$") and a MySQL path, which always does, as a path. #> and #>> take a text array, which
// PostgreSQL alone reads. A MySQL path for a target's own call stays as it was.
Outcome computed_arrow_step(Expression& node, const Pair& pair) {
  JsonExtractFunc& x = json_of(node);
  if ((!x.arrow_syntax && !x.hash_arrow_syntax) || carries_json_options(node) || is_literal_arrow_step(x.path))
    return Outcome::decline();
  const std::string op = x.hash_arrow_syntax ? (node.is(Kind::JsonExtractScalar) ? "#>>" : "#>")
                                             : (node.is(Kind::JsonExtractScalar) ? "->>" : "->");
  if (x.hash_arrow_syntax) {
    if (pair.to(kPostgreSQL)) return Outcome::keep();
    return json_refused(op + " with a computed path", pair);
  }
  if (pair.source == pair.target) return Outcome::decline();
  const ArrowOperand from = arrow_operand_reading(pair.source, false);
  const ArrowOperand to = arrow_operand_reading(pair.target, true);
  if (from == ArrowOperand::Unknown || from == to || to == ArrowOperand::KeyOrPath) return Outcome::decline();
  if (from == ArrowOperand::Path && to == ArrowOperand::Other) return Outcome::decline();
  return json_refused(op + " with a computed " + (from == ArrowOperand::Path ? "path" : "key"), pair);
}

// ---- MySQL's arrows, which take a JSON path, on the engine targets

// The steps as PostgreSQL's text array ('{a,0,"a b"}'); a key with a quote or backslash is none.
std::optional<std::string> steps_as_array_path(const std::vector<JsonPathStep>& steps) {
  std::string out = "{";
  for (const JsonPathStep& s : steps) {
    if (out.size() > 1) out += ',';
    if (s.index) {
      out += std::to_string(*s.index);
    } else if (s.key.find_first_of("\"\\") != std::string::npos) {
      return std::nullopt;
    } else if (plain_json_path_key(s.key)) {
      out += s.key;
    } else {
      out += '"' + s.key + '"';
    }
  }
  return out + "}";
}

// The steps as a path DuckDB and SQLite read: $.a, $[0], $."a b".
std::optional<std::string> steps_as_dotted_path(const std::vector<JsonPathStep>& steps) {
  std::string out = "$";
  for (const JsonPathStep& s : steps) {
    if (s.index) out += "[" + std::to_string(*s.index) + "]";
    else if (s.key.find_first_of("\"\\") != std::string::npos) return std::nullopt;
    else if (plain_json_path_key(s.key)) out += "." + s.key;
    else out += ".\"" + s.key + "\"";
  }
  return out;
}

}  // namespace

// Whether a document is JSON by its own text: a cast to a JSON type, a parse, a JSON built or
// modified, or what an arrow keeping JSON answers.
bool shows_json(const Expression& node) {
  const Expression* x = &node;
  x = &without_parens(*x);
  const Expression& e = *x;
  if (const Cast* c = e.get_as<Cast>()) return c->to.is<DT::Json>() || c->to.is<DT::JsonB>();
  static constexpr std::array kJsonKinds{Kind::JsonExtract,  Kind::ParseJson,   Kind::JsonArray,    Kind::JsonObject,
                                         Kind::JsonQuery,    Kind::JsonSet,     Kind::JsonInsert,   Kind::JsonRemove,
                                         Kind::JsonMergePatch, Kind::JsonArrayAgg, Kind::JsonObjectAgg};
  return std::ranges::find(kJsonKinds, e.kind()) != kJsonKinds.end();
}

// PostgreSQL's JSON_EXTRACT_PATH and JSON_EXTRACT_PATH_TEXT are defined for json and jsonb,
// never for text; the calls the translation writes for other sources' extraction (JSON_VALUE,
// GET_JSON_OBJECT, JSON_EXTRACT_PATH_TEXT of a text) would hand them the source's text document.
Expression document_as_json(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.empty() || !(iequals(f->name, "JSON_EXTRACT_PATH") || iequals(f->name, "JSON_EXTRACT_PATH_TEXT")))
    return node;
  Expression& doc = f->args[0];
  // A text literal is read as json by the call itself.
  if (shows_json(doc) || string_text(doc) || doc.is(Kind::Null)) return node;
  doc = cast_node(std::move(doc), DataType(DT::Json{}));
  return node;
}

bool text_json_documents_differ(DialectType source, DialectType target) {
  // The dialects whose extraction calls take json or jsonb values, as PostgreSQL's do; the
  // generic dialect's texts keep the documents they were read with.
  constexpr DialectSet kJsonValueDocuments =
      DialectSet::of(D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave, D::Generic);
  return target == D::PostgreSQL && !kJsonValueDocuments.has(source);
}

Result<Expression> walk_json_text_documents(Expression statement) {
  return rewrite_walk(std::move(statement), document_as_json);
}

namespace {

// PostgreSQL's arrows and extraction calls are defined for json and jsonb, never for text: a
// document from a source whose JSON arrows and calls read text (MySQL's, DuckDB's, SQLite's) is
// read as json, unless its own text shows it to be JSON already. A text literal is ambiguous
// between json and jsonb under an arrow (a call takes it as json), and json is what the sources
// whose functions take text mean.
Outcome text_document_as_json_for_postgres(Expression& node, const Pair& pair) {
  if (!pair.to(kPostgreSQL) || pair.source == pair.target) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  const bool arrow = x.arrow_syntax || x.hash_arrow_syntax;
  const ArrowOperand reading = arrow_operand_reading(pair.source, false);
  // The other sources' extraction calls (JSON_VALUE, GET_JSON_OBJECT, JSON_EXTRACT_SCALAR) take
  // a text document too, or a JSON value, which the cast keeps as it is.
  const bool text_documents = reading == ArrowOperand::Path || reading == ArrowOperand::KeyOrPath ||
                              (!arrow && reading == ArrowOperand::Unknown);
  if (string_text(x.this_) ? !arrow : !text_documents || shows_json(x.this_)) return Outcome::decline();
  x.this_ = cast_node(std::move(x.this_), DataType(DT::Json{}));
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(node), pair.source, pair.target));
}

// MySQL's ->> unquotes what its path finds, and a JSON null is the text null there; the engine
// targets' ->> give NULL for it. CASE WHEN d -> p IS NULL THEN NULL ELSE COALESCE(d ->> p, 'null') END.
Expression text_with_json_null_as_text(Expression doc, Expression path, bool hash, bool as_text) {
  Expression text = json_arrow(true, hash, doc.clone(), path.clone());
  if (as_text) text = cast_node(std::move(text), DataType(DT::Text{}));
  VarArgFunc c;
  c.expressions.push_back(std::move(text));
  c.expressions.push_back(str_lit("null"));
  // DuckDB reads d -> p IS NULL as d -> (p IS NULL).
  Expression found = paren(json_arrow(false, hash, std::move(doc), std::move(path)));
  return case_node(std::nullopt, when_of(is_null_node(std::move(found)), null_node()),
                   Expression::make<Kind::Coalesce>(std::move(c)));
}

// PostgreSQL gets the path's steps (one as ->, more as #>), DuckDB and SQLite the path in the form
// they read; a path none of them can name (wildcards, ranges, last) is refused.
Outcome mysql_arrow_path_for_engines(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlPair | DialectSet::of(D::TiDB)) || !pair.to(kPostgreSQL | kDuckDB | kSQLite))
    return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (!x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  const bool scalar = node.is(Kind::JsonExtractScalar);
  const std::string op = scalar ? "->>" : "->";
  Expression path;
  bool hash = false;
  if (const CompactText* text = string_text(x.path)) {
    const std::optional<std::vector<JsonPathStep>> steps = plain_json_path_steps(*text);
    if (!steps) return json_refused("MySQL's " + op + " of a path with wildcards, ranges or last", pair);
    if (steps->empty()) return json_refused("MySQL's " + op + " of the whole document", pair);
    std::optional<std::string> written;
    if (pair.to(kPostgreSQL) && steps->size() == 1 && (*steps)[0].index) {
      path = Expression::make<Kind::Literal>(Literal(Literal::Number{std::to_string(*(*steps)[0].index)}));
    } else if (pair.to(kPostgreSQL) && steps->size() == 1) {
      path = str_lit((*steps)[0].key);
    } else {
      written = pair.to(kPostgreSQL) ? steps_as_array_path(*steps) : steps_as_dotted_path(*steps);
      if (!written) return json_refused("MySQL's " + op + " of a key with a quote or backslash", pair);
      hash = pair.to(kPostgreSQL);
      path = Expression::string_literal_owned(std::move(*written));
    }
  } else if (pair.to(kPostgreSQL)) {
    return Outcome::decline();
  } else {
    path = std::move(x.path);
  }
  Expression doc = std::move(x.this_);
  if (!scalar) return Outcome::done(json_arrow(false, hash, std::move(doc), std::move(path)));
  // SQLite's ->> answers a JSON number as a number; MySQL's, text.
  if (!dialect_semantics(pair.source).json_null_unquotes_as_text) {
    Expression text = json_arrow(true, hash, std::move(doc), std::move(path));
    return Outcome::done(pair.to(kSQLite) ? cast_node(std::move(text), DataType(DT::Text{})) : std::move(text));
  }
  return Outcome::done(text_with_json_null_as_text(std::move(doc), std::move(path), hash, pair.to(kSQLite)));
}

// DuckDB's and SQLite's arrows read a text starting with "$" as a path (DuckDB's reader makes a
// key one too), which PostgreSQL's arrow would look up as a key of that name: PostgreSQL gets the
// path's steps, one as -> or ->>, more (or none, the whole document) as #> or #>>.
Outcome key_or_path_arrow_steps_for_postgres(Expression& node, const Pair& pair) {
  if (!pair.to(kPostgreSQL) || arrow_operand_reading(pair.source, false) != ArrowOperand::KeyOrPath)
    return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (!x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  const CompactText* text = string_text(x.path);
  if (!x.path.is(Kind::JSONPath) && !(text && text->starts_with("$"))) return Outcome::decline();
  const bool scalar = node.is(Kind::JsonExtractScalar);
  const std::string op = scalar ? "->>" : "->";
  const std::optional<std::vector<JsonPathStep>> steps = arrow_steps(x, pair);
  if (!steps) return json_refused(op + " of a path with wildcards, ranges or steps from the end", pair);
  Expression path;
  bool hash = false;
  if (steps->size() == 1 && (*steps)[0].index) {
    path = Expression::make<Kind::Literal>(Literal(Literal::Number{std::to_string(*(*steps)[0].index)}));
  } else if (steps->size() == 1) {
    path = str_lit((*steps)[0].key);
  } else {
    std::optional<std::string> written = steps_as_array_path(*steps);
    if (!written) return json_refused(op + " of a key with a quote or backslash", pair);
    hash = true;
    path = Expression::string_literal_owned(std::move(*written));
  }
  return Outcome::done(json_arrow(scalar, hash, std::move(x.this_), std::move(path)));
}

// PostgreSQL's arrow reads its text as a key; DuckDB's and SQLite's read one starting with "$" as
// a path: such a key reaches them as the path that names it ('$."$.x"').
Outcome dollar_key_as_path_for_key_or_path(Expression& node, const Pair& pair) {
  if (arrow_operand_reading(pair.source, false) != ArrowOperand::Key ||
      arrow_operand_reading(pair.target, true) != ArrowOperand::KeyOrPath)
    return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (!x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  const CompactText* text = string_text(x.path);
  if (!text || !text->starts_with("$")) return Outcome::decline();
  std::optional<std::string> path = steps_as_dotted_path({{std::string(*text), std::nullopt}});
  if (!path) return json_refused(std::string(node.is(Kind::JsonExtractScalar) ? "->>" : "->") +
                                     " of a key with a quote or backslash", pair);
  x.path = Expression::string_literal_owned(std::move(*path));
  return Outcome::decline();
}

// MySQL's ->> answers a JSON null as the text null. The other targets' text extractions answer
// NULL (or '') for it and cannot tell it from a missing key, so the arrow is refused there rather
// than giving other rows. MySQL and StarRocks keep the arrow; the engine targets and the Hive
// family have rules of their own.
Outcome mysql_text_arrow_elsewhere(Expression& node, const Pair& pair) {
  static constexpr DialectSet kWrittenElsewhere =
      DialectSet::of(D::Generic, D::MySQL, D::StarRocks) | kPostgreSQL | kDuckDB | kSQLite | kHiveFamily;
  if (!node.is(Kind::JsonExtractScalar) || !pair.from(kMysqlPair) || pair.to(kWrittenElsewhere) ||
      pair.source == pair.target)
    return Outcome::decline();
  const JsonExtractFunc& x = json_of(node);
  if (!x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  return json_refused("MySQL's ->> (a JSON null gives the text null)", pair);
}

// PostgreSQL's j #> '{a,0}' stays an arrow for the Hive family: a text extraction over it takes its
// steps, and the writer refuses the JSON it answers on its own.
Outcome array_path_arrow_for_hive_family(Expression& node, const Pair& pair) {
  JsonPathFunc& p = node.get<Kind::JsonExtractPath>();
  if (!pair.from(kPostgresPair) || !pair.to(kHiveFamily) || p.paths.size() != 1) return Outcome::decline();
  JsonExtractFunc x;
  x.this_ = std::move(p.this_);
  x.path = std::move(p.paths[0]);
  x.hash_arrow_syntax = true;
  return Outcome::done(Expression::make<Kind::JsonExtract>(std::move(x)));
}

// PostgreSQL's j #> '{a,0}', for the other targets' JSON extraction.
Outcome array_path_extraction(Expression& node, const Pair& pair) {
  JsonPathFunc& p = node.get<Kind::JsonExtractPath>();
  if (!pair.from(kPostgresPair) || pair.to(kPostgresPair) || p.paths.size() != 1) return Outcome::decline();
  const CompactText* text = string_text(p.paths[0]);
  std::optional<std::string> path = text ? array_path_as_json_path(*text) : std::nullopt;
  if (!path) return Outcome::decline();
  JsonExtractFunc x;
  x.this_ = std::move(p.this_);
  x.path = Expression::string_literal_owned(std::move(*path));
  return Outcome::done(
      dialects::cross_dialect_rewrite(Expression::make<Kind::JsonExtract>(std::move(x)), pair.source, pair.target));
}

// SQLite's path compares each key with the key as the JSON text spells it ('$."b\\c"' finds the
// key b\c, '$.a\"b' the key a"b): for the other dialects the keys are written with the escapes
// their paths read, and the rules after this one take the path so written.
Outcome sqlite_path_keys_escaped(Expression& node, const Pair& pair) {
  if (!pair.from(kSQLite) || pair.to(kSQLite)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  const CompactText* text = string_text(x.path);
  if (!text || text->find_first_of("\"\\") == std::string::npos || text->substr(0, 1) != "$") return Outcome::decline();
  std::optional<std::string> path = sqlite_path_as_escaped(*text);
  if (!path) return json_refused("the JSON path '" + std::string(*text) + "'", pair);
  x.path = str_lit(*path);
  return Outcome::decline();
}

// SQLite's json_extract answers a JSON string as its text and null as NULL: it is the scalar
// extraction of the other dialects.
Outcome sqlite_json_extract_as_scalar(Expression& node, const Pair& pair) {
  if (!node.is(Kind::JsonExtract) || !pair.from(kSQLite) || pair.to(kSQLite)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (x.arrow_syntax || x.hash_arrow_syntax) return Outcome::decline();
  Expression scalar = Expression::make<Kind::JsonExtractScalar>(std::move(x));
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(scalar), pair.source, pair.target));
}

bool hash_arrow_scalar(Expression& node) {
  if (!node.is(Kind::JsonExtractScalar)) return false;
  const JsonExtractFunc& x = json_of(node);
  return x.hash_arrow_syntax && !x.arrow_syntax;
}

Outcome hash_arrow_scalar_for_postgres(Expression& node, const Pair& pair) {
  if (!hash_arrow_scalar(node) || !pair.to(kPostgresPair)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  return Outcome::done(call_over_segments("JSON_EXTRACT_PATH_TEXT", std::move(x.this_), std::move(x.path), std::nullopt));
}

Outcome hash_arrow_scalar_for_snowflake(Expression& node, const Pair& pair) {
  if (!hash_arrow_scalar(node) || !pair.to(kSnowflake)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  Expression path = std::move(x.path);
  if (const CompactText* text = string_text(path)) path = Expression::string_literal_owned(strip_json_path_root(*text));
  return Outcome::done(call("JSON_EXTRACT_PATH_TEXT", args_of(std::move(x.this_), std::move(path))));
}

Outcome hash_arrow_scalar_as_arrow(Expression& node, const Pair& pair) {
  if (!hash_arrow_scalar(node) || !pair.to(DialectSet::of(D::DuckDB, D::SQLite))) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  JsonExtractFunc out;
  out.this_ = std::move(x.this_);
  out.path = std::move(x.path);
  out.returning = std::move(x.returning);
  out.arrow_syntax = true;
  return Outcome::done(Expression::make<Kind::JsonExtractScalar>(std::move(out)));
}

// ---- regular-expression matches and positions

Outcome regexp_like_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.to(kDuckDB) || pair.from(kDuckDB)) return Outcome::decline();
  RegexpFunc& r = *node.get_as<RegexpFunc>();
  if (pattern_case_differs(r.flags.has_value(), pair)) r.pattern = case_ignoring_pattern(std::move(r.pattern));
  // Snowflake matches the whole text, DuckDB's REGEXP_MATCHES any part of it.
  std::vector<Expression> args = args_of(std::move(r.this_), std::move(r.pattern));
  if (r.flags) args.push_back(std::move(*r.flags));
  return Outcome::done(call(pair.from(kSnowflake) ? "REGEXP_FULL_MATCH" : "REGEXP_MATCHES", std::move(args)));
}

// Exasol's REGEXP_LIKE matches the whole text.
Outcome regexp_like_for_exasol(Expression& node, const Pair& pair) {
  if (!pair.to(kExasol)) return Outcome::decline();
  RegexpFunc& r = *node.get_as<RegexpFunc>();
  if (const CompactText* text = string_text(r.pattern))
    r.pattern = Expression::string_literal_owned(".*" + *text + ".*");
  else
    r.pattern = paren(binary<Kind::Concat>(binary<Kind::Concat>(str_lit(".*"), std::move(r.pattern)), str_lit(".*")));
  return Outcome::done(std::move(node));
}

// A whole-text match from Snowflake or DuckDB, or a match written for MySQL, which ignores case by
// default.
Outcome regexp_like_pattern_for_target(Expression& node, const Pair& pair) {
  const bool whole = pair.from(kWholeTextMatch) && !pair.to(kWholeTextMatch);
  const bool mysql = pair.to(DialectSet::of(D::MySQL)) && !pair.from(kMysqlPair);
  RegexpFunc& r = *node.get_as<RegexpFunc>();
  if (!whole && !mysql && !pattern_case_differs(r.flags.has_value(), pair)) return Outcome::decline();
  r.pattern = match_pattern_for_target(std::move(r.pattern), r.flags.has_value(), pair);
  return Outcome::done(std::move(node));
}

// ---- GLOB for MySQL and DuckDB (string and regular-expression area)

// A GLOB pattern as an anchored regular expression: * any text, ? one character, [..] a set
// (negated by `negate` after the bracket); every other character stands for itself. Empty when a
// set is not closed.
std::optional<std::string> glob_as_regex(std::string_view glob, char negate) {
  std::string out = "^";
  for (std::size_t i = 0; i < glob.size(); ++i) {
    const char c = glob[i];
    if (c == '*') out += ".*";
    else if (c == '?') out += '.';
    else if (c == '[') {
      std::size_t j = i + 1;
      std::string set = "[";
      if (j < glob.size() && glob[j] == negate) set += '^', ++j;
      // A ] right after the opening bracket is a member, not the end.
      if (j < glob.size() && glob[j] == ']') set += "\\]", ++j;
      while (j < glob.size() && glob[j] != ']') {
        if (glob[j] == '\\' || glob[j] == '[' || (glob[j] == '^' && set.size() == 1)) set += '\\';
        set += glob[j++];
      }
      if (j >= glob.size()) return std::nullopt;
      out += set + ']';
      i = j;
    } else {
      if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  out += "\\z";
  return out;
}

// The same pattern with each set's negation written as `to`. A set whose first member is `to`
// takes it last instead ([!a] is [a!]), or is that character alone ([!] is !); empty when a set
// is not closed or begins with a range from `to`.
std::optional<std::string> glob_with_negation(std::string_view glob, char from, char to) {
  std::string out;
  for (std::size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] != '[') {
      out += glob[i];
      continue;
    }
    std::size_t j = i + 1;
    std::string set = "[";
    bool moved = false;
    if (j < glob.size() && glob[j] == from) set += to, ++j;
    else if (j < glob.size() && glob[j] == to) {
      if (j + 1 < glob.size() && glob[j + 1] == '-') return std::nullopt;
      moved = true, ++j;
    }
    const std::size_t first = j;
    // After a moved member the set has begun: a ] closes it.
    if (!moved && j < glob.size() && glob[j] == ']') ++j;
    while (j < glob.size() && glob[j] != ']') ++j;
    if (j >= glob.size()) return std::nullopt;
    if (moved && j == first) {
      out += to;
    } else {
      set.append(glob.substr(first, j - first));
      if (moved) set += to;
      out += set + ']';
    }
    i = j;
  }
  return out;
}

// MySQL has no GLOB: the match is a regular expression that keeps case (GLOB does, MySQL's
// collation does not) and lets . cross line ends as * does. Between SQLite and DuckDB only the
// negation of a set is spelt differently.
Outcome glob_by_target(Expression& node, const Pair& pair) {
  const bool mysql = pair.to(kMySQL);
  const bool respell = pair.from(kSQLite | kDuckDB) && pair.to(kSQLite | kDuckDB) && pair.source != pair.target;
  if (!mysql && !respell) return Outcome::decline();
  BinaryOp& op = node.get<Kind::Glob>();
  const CompactText* pattern = string_text(op.right);
  if (!pattern) return Outcome::decline();
  // SQLite negates a set with [^..], DuckDB with [!..].
  const char negate = pair.from(kDuckDB) ? '!' : '^';
  if (respell) {
    std::optional<std::string> p = glob_with_negation(*pattern, negate, negate == '!' ? '^' : '!');
    if (!p) return Outcome::decline();
    op.right = Expression::string_literal_owned(std::move(*p));
    return Outcome::done(std::move(node));
  }
  std::optional<std::string> regex = glob_as_regex(*pattern, negate);
  if (!regex) return Outcome::decline();
  return Outcome::done(regexp_like_of(std::move(op.left), Expression::string_literal_owned("(?s-i)" + *regex), std::nullopt));
}

// ---- SIMILAR TO: a whole-text regular expression on DuckDB, an SQL pattern elsewhere

// An SQL pattern as a regular expression: % any text, _ one character, the escape character (when
// there is one) takes the next character literally, a bracket set stands as written, the other
// operators of the pattern are the regular expression's own and ., ^ and $ are literal. `.` crosses
// line ends as % does. Empty where the pattern has no plain reading: an escape at the end or before
// a double quote, a set that is not closed or that holds a backslash or a bracket.
std::optional<std::string> similar_pattern_as_regex(std::string_view p, std::optional<char> escape) {
  std::string out = "(?s)";
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (escape && c == *escape) {
      if (++i >= p.size() || p[i] == '"') return std::nullopt;
      const auto n = static_cast<unsigned char>(p[i]);
      // A backslash before a letter or digit would be a class of its own.
      if (!std::isalnum(n) && n < 0x80) out += '\\';
      out += p[i];
    } else if (c == '%') {
      out += ".*";
    } else if (c == '_') {
      out += '.';
    } else if (c == '[') {
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '^') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') {
        if (p[j] == '\\' || p[j] == '[') return std::nullopt;
        ++j;
      }
      if (j >= p.size()) return std::nullopt;
      out.append(p.substr(i, j - i + 1));
      i = j;
    } else {
      if (c == '.' || c == '^' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

// DuckDB's SIMILAR TO is a whole-text regular-expression match: elsewhere a RegexpLike anchored as
// the target needs. Another source's SQL pattern reaches DuckDB as the regular expression it
// stands for; a pattern that is not a literal cannot be read in advance and is refused.
Outcome similar_to_by_target(Expression& node, const Pair& pair) {
  const bool from_regex = pair.from(kSimilarToRegex);
  if (from_regex == pair.to(kSimilarToRegex)) return Outcome::decline();
  SimilarToExpr& x = node.get<Kind::SimilarTo>();
  if (from_regex) {
    if (x.escape) return Outcome::decline();
    Expression match = regexp_like_of(std::move(x.this_), match_pattern_for_target(std::move(x.pattern), false, pair), std::nullopt);
    return Outcome::done(x.not_ ? not_node(std::move(match)) : std::move(match));
  }
  std::optional<char> escape = '\\';
  bool readable = true;
  if (x.escape) {
    const CompactText* e = string_text(*x.escape);
    readable = e && e->size() <= 1;
    if (readable) escape = e->empty() ? std::nullopt : std::optional<char>((*e)[0]);
  }
  const CompactText* pattern = string_text(x.pattern);
  std::optional<std::string> regex = readable && pattern ? similar_pattern_as_regex(*pattern, escape) : std::nullopt;
  if (!regex) return Outcome::done(unexpected(Error::unsupported("SIMILAR TO with this pattern", dialect_name(pair.target))));
  x.pattern = Expression::string_literal_owned(std::move(*regex));
  x.escape.reset();
  return Outcome::done(std::move(node));
}

// ---- bitwise operators for MySQL, whose results are unsigned 64-bit numbers

bool is_bitwise(Kind k) {
  return k == Kind::BitwiseAnd || k == Kind::BitwiseOr || k == Kind::BitwiseXor || k == Kind::BitwiseNot ||
         k == Kind::BitwiseLeftShift || k == Kind::BitwiseRightShift;
}

// The operand inside the parentheses around it, whose innermost pair a bitwise rule wrote.
Expression& inside_parentheses(Expression& e) {
  Expression* at = &e;
  while (Paren* p = at->get_if<Kind::Paren>()) {
    if (!p->this_.is(Kind::Paren)) break;
    at = &p->this_;
  }
  return *at;
}

// The signed cast this rule puts over an operand made by the same rule: the low 64 bits, which
// are all the other operators read, are the same without it.
void drop_signed_cast(Expression& operand) {
  Expression* at = &operand;
  at = &without_parens(*at);
  Expression& e = *at;
  Cast* c = e.get_if<Kind::Cast>();
  if (c && c->to.is<DT::BigInt>() && is_bitwise(c->this_.kind()) && !c->this_.is(Kind::BitwiseRightShift)) {
    Expression inner = std::move(c->this_);
    e = std::move(inner);
  }
}

bool non_negative_literal(const Expression& e) {
  const std::optional<std::int64_t> v = numeric_literal_sign_value(e);
  return v && *v >= 0;
}

// Whether the result is a non-negative number whatever the other operand: x & 7, 5 | 3, 8 >> n.
bool bitwise_result_non_negative(const Expression& node) {
  const BinaryOp* op = node.is(Kind::BitwiseNot) || node.is(Kind::BitwiseLeftShift) ? nullptr : node.get_as<BinaryOp>();
  if (!op) return false;
  const bool left = non_negative_literal(op->left);
  if (node.is(Kind::BitwiseRightShift)) return left;
  const bool right = non_negative_literal(op->right);
  return node.is(Kind::BitwiseAnd) ? left || right : left && right;
}

// A signed source's bitwise result keeps its sign on MySQL through a signed cast; a right shift
// of a negative number fills with ones there as it does in the source: ~(~x >> n).
Outcome bitwise_signed_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.to(kUnsignedBitwise) || pair.from(kMysqlFamily | kGeneric) || bitwise_result_non_negative(node))
    return Outcome::decline();
  if (UnaryOp* u = node.get_if<Kind::BitwiseNot>()) {
    drop_signed_cast(u->this_);
  } else if (node.is(Kind::BitwiseRightShift)) {
    BinaryOp& op = *node.get_as<BinaryOp>();
    const std::optional<std::int64_t> x = numeric_literal_sign_value(op.left);
    if (!x || *x < 0) {
      auto shifted = [&op](Expression v) {
        return binary<Kind::BitwiseRightShift>(std::move(v), op.right.clone());
      };
      auto bit_not = [](Expression v) {
        UnaryOp n;
        n.this_ = std::move(v);
        return Expression::make<Kind::BitwiseNot>(std::move(n));
      };
      Expression negative = bit_not(paren(shifted(bit_not(op.left.clone()))));
      Expression below = binary<Kind::Lt>(op.left.clone(), int_lit(0));
      node = case_node(std::nullopt, when_of(std::move(below), std::move(negative)), shifted(std::move(op.left)));
    }
  } else {
    BinaryOp& op = *node.get_as<BinaryOp>();
    drop_signed_cast(op.left);
    if (!node.is(Kind::BitwiseLeftShift)) drop_signed_cast(op.right);
  }
  return Outcome::done(cast_node(std::move(node), DataType(DT::BigInt{})));
}

// ---- what a bitwise operator reads, where it takes whole numbers only

// MySQL's unsigned reading of a signed result is written ((r + 2^64) % 2^64) (as_unsigned below).
constexpr std::string_view kTwoTo64 = "18446744073709551616";

bool is_two_to_64(const Expression& e) {
  const CompactText* k = number_text(e);
  return k && k->view() == kTwoTo64;
}

// The lift's sum (r + 2^64) when `p` (a Paren, const or not) is as_unsigned's ((r + 2^64) % 2^64).
template <typename P>
auto* unsigned_lift_sum(P& p) {
  auto* mod = p.this_.template get_if<Kind::Mod>();
  auto* sum = mod && is_two_to_64(mod->right) ? mod->left.template get_if<Kind::Paren>() : nullptr;
  auto* add = sum ? sum->this_.template get_if<Kind::Add>() : nullptr;
  return add && is_two_to_64(add->right) ? add : nullptr;
}

// The operand r when `p` is as_unsigned's lift.
const Expression* lifted_operand(const Paren& p) {
  const BinaryOp* add = unsigned_lift_sum(p);
  return add ? &add->left : nullptr;
}

// The innermost of the parentheses around e, where e is one (as_unsigned's form is).
const Paren* without_parens_but_one(const Expression& e) {
  const Paren* p = e.get_if<Kind::Paren>();
  while (p && p->this_.is(Kind::Paren)) p = p->this_.get_if<Kind::Paren>();
  return p;
}


std::pair<Expression*, Expression*> remainder_operands(Expression& node);

// A remainder's operand that the remainder rules cast to DECIMAL for a double it might hold: a
// column read by such an operator was whole, so the cast only makes a NUMERIC the target's bitwise
// operators refuse.
bool drop_remainder_casts(Expression& e, int depth = 0) {
  if (depth > 64) return false;
  if (e.is(Kind::Paren) || e.is(Kind::Neg) || e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) ||
      e.is(Kind::IntDiv) || e.is(Kind::Mod) || e.is(Kind::ModFunc)) {
    bool dropped = false;
    for_each_child(e, [&](Expression& child) { dropped = drop_remainder_casts(child, depth + 1) || dropped; });
    if (!e.is(Kind::Mod) && !e.is(Kind::ModFunc)) return dropped;
    auto [dividend, divisor] = remainder_operands(e);
    for (Expression* side : {dividend, divisor}) {
      Expression* at = side;
      if (Function* guard = at->get_if<Kind::Function>(); guard && iequals(guard->name, "NULLIF") && guard->args.size() == 2)
        at = &guard->args[0];
      Cast* c = at->get_if<Kind::Cast>();
      if (!c || !c->to.is<DT::Decimal>() || !c->this_.is(Kind::Column)) continue;
      Expression column = std::move(c->this_);
      *at = std::move(column);
      dropped = true;
    }
    return dropped;
  }
  return false;
}

bool whole_remainders_under_bitwise(Expression& node, const Pair& pair) {
  if (!dialect_semantics(pair.source).bitwise_operands_whole) return false;
  bool dropped = false;
  for_each_child(node, [&](Expression& child) { dropped = drop_remainder_casts(child) || dropped; });
  return dropped;
}

bool shows_a_fraction(const Expression& e, int depth = 0);

// Where the source rounds the fraction a bitwise operator reads and the target cuts it or refuses
// it, a quotient, remainder or number with a fraction is rounded first, as an exact number (a
// double's ROUND goes to the even neighbour in some targets).
bool rounded_fractions_under_bitwise(Expression& node, const Pair& pair) {
  if (!dialect_semantics(pair.source).bitwise_rounds_fractions || dialect_semantics(pair.target).bitwise_rounds_fractions)
    return false;
  bool rounded = false;
  for_each_child(node, [&](Expression& child) {
    Expression& x = without_parens(child);
    // An unsigned lift's remainder is whole; its own rules read it.
    if (const Paren* p = without_parens_but_one(child); p && lifted_operand(*p)) return;
    if (!x.is(Kind::Div) && !x.is(Kind::Mod) && !x.is(Kind::ModFunc) && !shows_a_fraction(x, 0)) return;
    Expression round = call("ROUND", args_of(cast_node(std::move(x), DataType(DT::Decimal{}))));
    x = cast_node(std::move(round), DataType(DT::BigInt{}));
    rounded = true;
  });
  return rounded;
}

// ---- MySQL's unsigned bitwise results elsewhere

// Targets with an exact number past 64 bits: PostgreSQL's numeric, DuckDB's HUGEINT.
constexpr DialectSet kExactPast64Bits = DialectSet::of(D::PostgreSQL, D::DuckDB);

// ((r + 2^64) % 2^64), in parentheses: MySQL's unsigned reading of a signed 64-bit result, exact
// where a number past 2^63 is (PostgreSQL's numeric, DuckDB's HUGEINT). It names r once, so a nest
// of these stays as long as its source.
Expression as_unsigned(Expression r) {
  Expression lifted = paren(binary<Kind::Add>(paren(std::move(r)), num_lit(kTwoTo64)));
  return paren(binary<Kind::Mod>(std::move(lifted), num_lit(kTwoTo64)));
}

// ---- casts and numerics area: integer casts that wrap

// The bits and signedness of a sized integer type whose cast of a whole number outside its range
// keeps the low bits (64-bit signed types hold every whole number the operand can be).
struct WrappedWidth {
  unsigned bits;
  bool is_unsigned;
};
struct WrappedName {
  std::string_view name;
  WrappedWidth width;
};
constexpr std::array kWrappedNames{
    WrappedName{"INT8", {8, false}},   WrappedName{"INT16", {16, false}},  WrappedName{"INT32", {32, false}},
    WrappedName{"UINT8", {8, true}},   WrappedName{"UINT16", {16, true}},  WrappedName{"UINT32", {32, true}},
    WrappedName{"UINT64", {64, true}},
};

std::optional<WrappedWidth> wrapped_width(const DataType& written) {
  const DataType& t = written.is<DT::Nullable>() ? *written.get_if<DT::Nullable>()->inner : written;
  if (t.is<DT::TinyInt>()) return WrappedWidth{8, false};
  if (t.is<DT::SmallInt>()) return WrappedWidth{16, false};
  if (t.is<DT::Int>()) return WrappedWidth{32, false};
  const auto* named = t.get_if<DT::Custom>();
  if (!named) return std::nullopt;
  for (const WrappedName& w : kWrappedNames)
    if (iequals(named->name, w.name)) return w.width;
  return std::nullopt;
}

// An integer literal, negated or not, as its value; nullopt past the signed 64-bit range.
std::optional<std::int64_t> integer_literal_value(const Expression& e) {
  const Expression& x = without_parens(e);
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) {
    std::optional<std::int64_t> v = integer_literal_value(u->this_);
    if (!v || *v == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -*v;
  }
  const CompactText* text = x.is(Kind::Literal) ? number_text(x) : nullptr;
  if (!text || text->empty()) return std::nullopt;
  std::int64_t v = 0;
  const std::string_view t = text->view();
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// Whether the text shows the operand whole: an integer literal, a cast to an integer type, a
// call whose result is whole, or + - * % over such operands. A column's type is not known here.
bool shows_whole_operand(const Expression& e, int depth = 0) {
  if (depth > 64) return false;
  const Expression& x = without_parens(e);
  if (integer_literal_value(x)) return true;
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) return shows_whole_operand(u->this_, depth + 1);
  if (const Cast* c = x.get_if<Kind::Cast>()) return is_whole_type(c->to, WholeReader::Casts) || wrapped_width(c->to);
  if (has_whole_result(x.kind(), WholeReader::Division)) return true;
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!x.is(k)) continue;
    const BinaryOp& b = *x.get_as<BinaryOp>();
    return shows_whole_operand(b.left, depth + 1) && shows_whole_operand(b.right, depth + 1);
  }
  return false;
}

// A source whose cast to a sized integer type keeps the low bits of a whole number outside the
// type's range (CAST(-1 AS UInt8) is 255, CAST(200 AS Int8) is -56), for a target whose cast
// refuses it or keeps it whole: a literal is given its wrapped value; an operand the text shows
// whole is wrapped by arithmetic, within 64 bits at every step; any other operand (a column of no
// known type, a text, a fraction) stays as written. It runs before the source's type names become
// the target's, which lose the width.
Expression wrapped_integer_cast(Expression node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_) return node;
  const std::optional<WrappedWidth> width = wrapped_width(c->to);
  if (!width) return node;
  const std::optional<std::int64_t> v = integer_literal_value(c->this_);
  if (!v && !shows_whole_operand(c->this_)) return node;
  if (width->bits == 64) {
    // The 64-bit unsigned type: a negative value lifts by 2^64 where the target holds the result.
    if (v && *v >= 0) return node;
    if (custom_type_spelling(target, "UINT64", "UINT64").action == CustomTypeSpelling::Action::Refuse) return node;
    c->this_ = v ? num_lit(std::to_string(static_cast<std::uint64_t>(*v))) : as_unsigned(std::move(c->this_));
    return node;
  }
  const std::int64_t modulus = std::int64_t{1} << width->bits;
  const std::int64_t low = width->is_unsigned ? 0 : -(modulus / 2);
  if (v) {
    if (*v >= low && *v < low + modulus) return node;
    std::int64_t wrapped = *v % modulus;
    if (wrapped < 0) wrapped += modulus;
    if (wrapped >= low + modulus) wrapped -= modulus;
    c->this_ = int_lit(wrapped);
    return node;
  }
  // ((x % m) + m - low) % m + low: never negative before the last step.
  Expression rest = binary<Kind::Mod>(paren(std::move(c->this_)), int_lit(modulus));
  Expression lifted = binary<Kind::Add>(paren(std::move(rest)), int_lit(modulus - low));
  Expression kept = binary<Kind::Mod>(paren(std::move(lifted)), int_lit(modulus));
  c->this_ = low == 0 ? std::move(kept) : binary<Kind::Sub>(std::move(kept), int_lit(-low));
  return node;
}


// An operand the text shows to be an exact number with a fraction or a double: a number literal
// with a point or an exponent, a cast to such a type, MySQL's quotient, arithmetic over one.
bool shows_fractional_number(const Expression& e, int depth = 0) {
  if (depth > 64) return false;
  const Expression* inner = &e;
  while (const Paren* p = inner->get_if<Kind::Paren>()) inner = &p->this_;
  const Expression& x = *inner;
  if (const UnaryOp* n = x.get_if<Kind::Neg>()) return shows_fractional_number(n->this_, depth + 1);
  if (x.is(Kind::Div)) return true;
  if (x.is(Kind::Add) || x.is(Kind::Sub) || x.is(Kind::Mul)) {
    const BinaryOp& op = *x.get_as<BinaryOp>();
    return shows_fractional_number(op.left, depth + 1) || shows_fractional_number(op.right, depth + 1);
  }
  if (const Cast* c = x.get_if<Kind::Cast>())
    return c->to.is<DT::Decimal>() || c->to.is<DT::Double>() || c->to.is<DT::Float>();
  // A choice whose every value is one (a column's cast read by its text or its number).
  if (const Case* c = x.get_if<Kind::Case>()) {
    bool any = false;
    for (const auto& [when, then] : c->whens) {
      if (then.is(Kind::Null)) continue;
      if (!shows_fractional_number(then, depth + 1)) return false;
      any = true;
    }
    if (c->else_ && !c->else_->is(Kind::Null)) {
      if (!shows_fractional_number(*c->else_, depth + 1)) return false;
      any = true;
    }
    return any;
  }
  const CompactText* text = x.is(Kind::Literal) ? number_text(x) : nullptr;
  return text && text->view().find_first_of(".eE") != std::string_view::npos;
}

// Whether an unsigned lift stands among the first nodes of e: the value may be past 2^63 - 1. The
// search stops early, as deep operands are written by no hand and a nest of casts finds its lift
// at once.
bool holds_unsigned_lift(const Expression& e) {
  std::vector<const Expression*> todo{&e};
  for (std::size_t at = 0; at < todo.size() && at < 256; ++at) {
    const Expression& x = *todo[at];
    if (const Paren* p = x.get_if<Kind::Paren>(); p && lifted_operand(*p)) return true;
    for_each_child(x, [&](const Expression& child) { todo.push_back(&child); });
  }
  return false;
}

// The values a choice may give (a CASE's branches, IF's two, COALESCE's and IFNULL's operands), or
// nothing for any other node.
std::vector<Expression*> choice_values(Expression& e) {
  std::vector<Expression*> out;
  if (Case* c = e.get_if<Kind::Case>()) {
    for (auto& [when, then] : c->whens) out.push_back(&then);
    if (c->else_) out.push_back(&*c->else_);
  } else if (IfFunc* f = e.get_if<Kind::IfFunc>()) {
    out.push_back(&f->true_value);
    if (f->false_value) out.push_back(&*f->false_value);
  } else if (VarArgFunc* v = e.get_if<Kind::Coalesce>()) {
    for (Expression& x : v->expressions) out.push_back(&x);
  } else if (BinaryFunc* b = e.get_if<Kind::IfNull>()) {
    out.push_back(&b->this_);
    out.push_back(&b->expression);
  }
  return out;
}

// Whether e is MySQL's unsigned value as written for a target with exact numbers past 64 bits: a
// lift, or a choice whose every value is one or NULL (a column's cast, which tests its type first).
bool is_unsigned_value(Expression& e, int depth = 0) {
  if (depth > 64) return false;
  Expression& x = without_parens(e);
  if (const Paren* p = without_parens_but_one(e); p && lifted_operand(*p)) return true;
  const std::vector<Expression*> values = choice_values(x);
  if (values.empty()) return false;
  bool any = false;
  for (Expression* v : values) {
    if (without_parens(*v).is(Kind::Null)) continue;
    if (!is_unsigned_value(*v, depth + 1)) return false;
    any = true;
  }
  return any;
}

// Nodes of e, counted up to `bound`.
std::size_t node_count_up_to(const Expression& e, std::size_t bound) {
  std::vector<const Expression*> todo{&e};
  for (std::size_t at = 0; at < todo.size(); ++at) {
    if (todo.size() >= bound) return bound;
    for_each_child(*todo[at], [&](const Expression& child) { todo.push_back(&child); });
  }
  return todo.size();
}

// MySQL types a choice of an unsigned and a signed value as an exact number, whose cast to UNSIGNED
// takes a negative value to 0: each value that is no unsigned one is so bounded below, the unsigned
// ones stay. A bound names its value twice, so one past a few nodes is refused, as a nest of them
// would double per level. Nothing when e is no such choice.
std::optional<Outcome> unsigned_of_mixed_choice(Expression& operand, DialectType target) {
  Expression& x = without_parens(operand);
  std::vector<Expression*> values = choice_values(x);
  const auto is_lifted = [](Expression* v) { return is_unsigned_value(*v); };
  if (values.empty() || std::none_of(values.begin(), values.end(), is_lifted)) return std::nullopt;
  constexpr std::size_t kBoundedNodes = 32;
  for (Expression* v : values) {
    if (without_parens(*v).is(Kind::Null) || is_unsigned_value(*v)) continue;
    if (node_count_up_to(*v, kBoundedNodes) >= kBoundedNodes || holds_unsigned_lift(*v))
      return Outcome::done(Result<Expression>(unexpected(Error::unsupported(
          "a choice of an unsigned and a long signed value cast to UNSIGNED", dialect_name(target)))));
    Expression below = binary<Kind::Lt>(paren(v->clone()), int_lit(0));
    *v = case_node(std::nullopt, when_of(std::move(below), int_lit(0)), std::move(*v));
  }
  return Outcome::done(std::move(operand));
}

// MySQL's CAST(x AS UNSIGNED) of a value that is no literal text (those have their own rule) takes a
// negative whole number modulo 2 to the 64th (-7 gives 18446744073709551609): where the target has an
// exact number past 64 bits, the signed cast lifted as MySQL reads it; a target with no type that
// holds the value refuses it by name. A number literal that is not negative needs nothing.
Outcome mysql_unsigned_of_value(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlPair) || pair.to(kMysqlPair)) return Outcome::decline();
  Cast& c = cast_of(node);
  const auto* custom = c.to.get_if<DT::Custom>();
  if (c.format || c.default_ || !custom || !iequals(custom->name, "UNSIGNED") || string_text(c.this_) ||
      (c.this_.is(Kind::Literal) && number_text(c.this_)))
    return Outcome::decline();
  // An exact number or a double below zero is 0 (-2.5 and -3.0 alike); it wraps for integers alone.
  if (shows_fractional_number(c.this_)) {
    Expression below = binary<Kind::Lt>(paren(c.this_.clone()), int_lit(0));
    c.to = DataType(DT::BigInt{});
    return Outcome::done(case_node(std::nullopt, when_of(std::move(below), int_lit(0)), std::move(node)));
  }
  const std::string_view upper_name = "UINT64";
  if (custom_type_spelling(pair.target, upper_name, upper_name).action == CustomTypeSpelling::Action::Refuse)
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("a value that may be negative cast to UNSIGNED", dialect_name(pair.target)))));
  if (!pair.to(kExactPast64Bits)) return Outcome::decline();
  // An operand that is MySQL's unsigned value already (a cast to UNSIGNED below) is its own cast;
  // one that computes with such a value may pass 2^63 - 1, which a BIGINT cannot hold.
  if (is_unsigned_value(c.this_)) return Outcome::done(std::move(c.this_));
  if (std::optional<Outcome> mixed = unsigned_of_mixed_choice(c.this_, pair.target)) return std::move(*mixed);
  // The wider type is a whole number in every such target, so DIV, % and the bitwise operators
  // that read it stay integer ones.
  c.to = holds_unsigned_lift(c.this_) ? custom_type("INT128") : DataType(DT::BigInt{});
  return Outcome::done(as_unsigned(std::move(node)));
}



// The operand back from as_unsigned, inside any parentheses the source wrote: the other operators
// read the same low 64 bits without it.
bool drop_unsigned_lift(Expression& operand) {
  Expression& e = inside_parentheses(operand);
  Paren* p = e.get_if<Kind::Paren>();
  BinaryOp* add = p ? unsigned_lift_sum(*p) : nullptr;
  if (!add) return false;
  Expression inner = std::move(add->left);
  e = std::move(inner);
  return true;
}

// A whole number literal as MySQL's bitwise operators read it: modulo 2 to the 64th. Nothing for
// a fraction, a text or a number past 64 bits, which MySQL reads otherwise.
std::optional<std::uint64_t> bitwise_literal_bits(const Expression& e) {
  bool negative = false;
  const Expression* at = &e;
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) {
    negative = true;
    at = &u->this_;
  }
  const CompactText* text = number_text(*at);
  if (!text) return std::nullopt;
  std::string_view digits = text->view();
  if (!digits.empty() && digits.front() == '-') {
    negative = !negative;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (negative && v > (std::uint64_t{1} << 63)) return std::nullopt;
  return negative ? 0 - v : v;
}

// MySQL's value of a bitwise expression over whole number literals (and over the unsigned forms
// written for its operands before), or nothing. A shift by 64 or more, or by a negative count
// (a huge unsigned one), gives 0 there. `shapes_differ` is set by a shift or a literal past
// 2^63 - 1, which the targets read otherwise; the rest they compute as MySQL does, bit for bit.
// Deeper trees than any written by hand are left alone.
std::optional<std::uint64_t> mysql_bitwise_value(const Expression& e, int depth, bool& shapes_differ) {
  if (depth > 64) return std::nullopt;
  if (const Paren* p = e.get_if<Kind::Paren>()) {
    // The unsigned lift of as_unsigned reads the same bits as its operand.
    if (const Expression* lifted = lifted_operand(*p)) return mysql_bitwise_value(*lifted, depth + 1, shapes_differ);
    return mysql_bitwise_value(p->this_, depth + 1, shapes_differ);
  }
  if (const UnaryOp* u = e.get_if<Kind::BitwiseNot>()) {
    const std::optional<std::uint64_t> v = mysql_bitwise_value(u->this_, depth + 1, shapes_differ);
    return v ? std::optional<std::uint64_t>(~*v) : std::nullopt;
  }
  if (!is_bitwise(e.kind())) {
    const std::optional<std::uint64_t> v = bitwise_literal_bits(e);
    if (v && *v > static_cast<std::uint64_t>(INT64_MAX) && !e.is(Kind::Neg) && !number_text(e)->starts_with("-"))
      shapes_differ = true;
    return v;
  }
  const BinaryOp& op = *e.get_as<BinaryOp>();
  const std::optional<std::uint64_t> l = mysql_bitwise_value(op.left, depth + 1, shapes_differ);
  const std::optional<std::uint64_t> r = l ? mysql_bitwise_value(op.right, depth + 1, shapes_differ) : std::nullopt;
  if (!r) return std::nullopt;
  if (e.is(Kind::BitwiseLeftShift) || e.is(Kind::BitwiseRightShift)) shapes_differ = true;
  switch (e.kind()) {
    case Kind::BitwiseAnd: return *l & *r;
    case Kind::BitwiseOr: return *l | *r;
    case Kind::BitwiseXor: return *l ^ *r;
    case Kind::BitwiseLeftShift: return *r >= 64 ? 0 : *l << *r;
    case Kind::BitwiseRightShift: return *r >= 64 ? 0 : *l >> *r;
    default: return std::nullopt;
  }
}

// MySQL's bitwise operators over constants with a shift or a number past 2^63 - 1, as the number
// MySQL gives: the targets' own shifts fail or wrap on counts MySQL reads as 64 or more (and
// within 32 bits on PostgreSQL's and DuckDB's INTEGER), and their integers are signed. A value past
// 2^63 - 1 keeps the unsigned form on PostgreSQL and DuckDB and is left as written on SQLite,
// whose integers cannot hold it.
Outcome bitwise_constant_from_mysql(Expression& node, const Pair& pair) {
  if (!pair.from(kUnsignedBitwise) || !pair.to(kExactPast64Bits | kSQLite)) return Outcome::decline();
  bool shapes_differ = false;
  const std::optional<std::uint64_t> v = mysql_bitwise_value(node, 0, shapes_differ);
  if (!v || !shapes_differ) return Outcome::decline();
  if (*v <= static_cast<std::uint64_t>(INT64_MAX)) return Outcome::done(int_lit(static_cast<std::int64_t>(*v)));
  if (pair.to(kSQLite)) return Outcome::decline();
  return Outcome::done(as_unsigned(int_lit(static_cast<std::int64_t>(*v))));
}

// MySQL's bitwise results are unsigned 64-bit numbers: ~0 is 18446744073709551615 and a right
// shift of a negative number fills with zeros. PostgreSQL and DuckDB get the unsigned value; a
// right shift by a constant keeps only the bits a zero fill leaves, on SQLite too.
Outcome bitwise_unsigned_from_mysql(Expression& node, const Pair& pair) {
  if (!pair.from(kUnsignedBitwise) || !pair.to(kExactPast64Bits | kSQLite)) return Outcome::decline();
  // A result that is never negative needs no lift of its own, but its operands' lifts are numbers
  // past 64 bits, which the operator does not take (~v & 7): the low bits are the same without them.
  if (bitwise_result_non_negative(node)) {
    BinaryOp& op = *node.get_as<BinaryOp>();
    const bool left = pair.to(kExactPast64Bits) && drop_unsigned_lift(op.left);
    const bool right = pair.to(kExactPast64Bits) && drop_unsigned_lift(op.right);
    return left || right ? Outcome::done(std::move(node)) : Outcome::decline();
  }
  if (node.is(Kind::BitwiseRightShift)) {
    BinaryOp& op = *node.get_as<BinaryOp>();
    const std::optional<std::int64_t> n = numeric_literal_sign_value(op.right);
    if (!n || *n < 1 || *n > 63) return Outcome::decline();
    drop_unsigned_lift(op.left);
    // An INTEGER operand there shifts within 32 bits; MySQL's within 64.
    if (*n >= 32 && pair.to(kExactPast64Bits) && !op.left.is(Kind::Cast))
      op.left = cast_node(std::move(op.left), DataType(DT::BigInt{}));
    const std::int64_t kept = static_cast<std::int64_t>((std::uint64_t{1} << (64 - *n)) - 1);
    return Outcome::done(paren(binary<Kind::BitwiseAnd>(paren(std::move(node)), int_lit(kept))));
  }
  if (!pair.to(kExactPast64Bits)) return Outcome::decline();
  if (UnaryOp* u = node.get_if<Kind::BitwiseNot>()) {
    drop_unsigned_lift(u->this_);
  } else {
    BinaryOp& op = *node.get_as<BinaryOp>();
    drop_unsigned_lift(op.left);
    if (!node.is(Kind::BitwiseLeftShift)) drop_unsigned_lift(op.right);
  }
  return Outcome::done(as_unsigned(std::move(node)));
}


// The operand widened to 64 bits where the source's integers are and the target's literal is a
// 32-bit INTEGER; nothing for one cast already.
bool widen_to_64_bits(Expression& operand, const Pair& pair) {
  if (!pair.from(kIntegersIn64Bits) || !pair.to(kIntegerLiteralsIn32Bits) || operand.is(Kind::Cast)) return false;
  operand = cast_node(std::move(operand), DataType(DT::BigInt{}));
  return true;
}

// A shift in the source's 64 bits: the shifted operand is widened, the rules of the sign after.
Outcome shift_in_64_bits(Expression& node, const Pair& pair) {
  if (!node.is(Kind::BitwiseLeftShift) && !node.is(Kind::BitwiseRightShift)) return Outcome::decline();
  BinaryOp& op = *node.get_as<BinaryOp>();
  // Shifts within 31 bits of a constant, and right shifts by fewer than 32, read alike in 32 bits.
  const std::optional<std::int64_t> n = numeric_literal_sign_value(op.right);
  const std::optional<std::int64_t> x = numeric_literal_sign_value(op.left);
  if (n && *n >= 0 && *n < 32) {
    if (node.is(Kind::BitwiseRightShift)) return Outcome::decline();
    if (x && *x >= 0 && *x < (std::int64_t{1} << (31 - *n))) return Outcome::decline();
  }
  if (is_bitwise(op.left.kind()) || !widen_to_64_bits(op.left, pair)) return Outcome::decline();
  Outcome unsigned_result = bitwise_unsigned_from_mysql(node, pair);
  return unsigned_result.declined() ? Outcome::done(std::move(node)) : std::move(unsigned_result);
}

// ---- TRIM of characters: a set of characters to strip, or a text stripped whole

Outcome trim_characters_rule(Expression& node, const Pair& pair) {
  TrimFunc& t = node.get<Kind::Trim>();
  if (!t.characters) return Outcome::decline();
  if (trim_characters_differ(*t.characters, pair.source, pair.target))
    return Outcome::done(unexpected(trim_characters_refused(pair.source, pair.target)));
  // MySQL reads the characters only after a position word: TRIM(BOTH 'x' FROM s).
  if (!pair.to(kMySQL) || t.sql_standard_syntax) return Outcome::decline();
  t.sql_standard_syntax = true;
  t.position_explicit = true;
  return Outcome::done(std::move(node));
}

// ---- random values: SQLite's RANDOM() is a signed 64-bit integer, the other engines' a fraction
// in [0, 1).

// A SQLite source's RANDOM() reaches the name rules as a call (sqlite_random).
Outcome random_between_integer_and_fraction(Expression& node, const Pair& pair) {
  if (!pair.to(kSQLite) || pair.from(kIntegerRandom)) return Outcome::decline();
  if (const Rand* r = node.get_if<Kind::Rand>(); r && (r->seed || r->lower || r->upper)) return Outcome::decline();
  // The integer over 2 to the 64th lies in [-0.5, 0.5).
  Expression share = binary<Kind::Div>(Expression::make<Kind::Random>(), num_lit("18446744073709551616.0"));
  return Outcome::done(paren(binary<Kind::Add>(std::move(share), num_lit("0.5"))));
}

// ---- SUBSTRING starts before the first character

// How a dialect's SUBSTRING reads a start of zero, and a negative one. Before: the positions
// before the text count and are cut off (SUBSTRING('abc', 0, 2) is 'a'). AsOne: zero is the first
// character. Empty: ''. A negative start FromEnd counts back from the end; where the text is
// shorter than the count back, what falls before it is cut off (Clipped), the result is '' (Cut),
// or the start is the first character (First). The dialects not listed have no reading known
// here: their SUBSTRING passes as written.
enum class StartMeaning : std::uint8_t { Before, AsOne, Empty, FromEndClipped, FromEndCut, FromEndFirst };

struct SubstringStart {
  StartMeaning zero;
  StartMeaning negative;
  constexpr bool operator==(const SubstringStart&) const = default;
};
constexpr SubstringStart kUnknownStart{StartMeaning::Empty, StartMeaning::Empty};

struct SubstringStartRow {
  DialectSet dialects;
  SubstringStart start;
};
// The engines' readings are checked on them; the others are written from what each dialect documents.
constexpr std::array kSubstringStarts{
    SubstringStartRow{DialectSet::of(D::PostgreSQL, D::Redshift, D::TSQL, D::Fabric),
                      {StartMeaning::Before, StartMeaning::Before}},
    SubstringStartRow{DialectSet::of(D::SQLite, D::DuckDB), {StartMeaning::Before, StartMeaning::FromEndClipped}},
    SubstringStartRow{DialectSet::of(D::MySQL, D::Trino, D::Presto, D::Athena),
                      {StartMeaning::Empty, StartMeaning::FromEndCut}},
    SubstringStartRow{DialectSet::of(D::Spark, D::Databricks), {StartMeaning::AsOne, StartMeaning::FromEndClipped}},
    SubstringStartRow{DialectSet::of(D::Hive, D::Oracle, D::Snowflake), {StartMeaning::AsOne, StartMeaning::FromEndCut}},
    SubstringStartRow{DialectSet::of(D::BigQuery), {StartMeaning::AsOne, StartMeaning::FromEndFirst}},
    SubstringStartRow{DialectSet::of(D::ClickHouse), {StartMeaning::Empty, StartMeaning::FromEndClipped}},
};

SubstringStart substring_start_of(DialectType d) {
  for (const SubstringStartRow& row : kSubstringStarts)
    if (row.dialects.has(d)) return row.start;
  return kUnknownStart;
}

StartMeaning start_meaning(SubstringStart reader, std::int64_t y) { return y == 0 ? reader.zero : reader.negative; }

// x + k, with the constant folded into a literal x and no "+ 0".
Expression plus_constant(Expression x, std::int64_t k) {
  if (std::optional<std::int64_t> v = numeric_literal_sign_value(x)) return int_lit(*v + k);
  if (k == 0) return x;
  return k > 0 ? binary<Kind::Add>(std::move(x), int_lit(k)) : binary<Kind::Sub>(std::move(x), int_lit(-k));
}

Expression substring_of(Expression s, Expression start, std::optional<Expression> length) {
  SubstringFunc f;
  f.this_ = std::move(s);
  f.start = std::move(start);
  f.length = std::move(length);
  return Expression::make<Kind::Substring>(std::move(f));
}

// A SUBSTRING with a constant start of zero or less, written so that the target selects the
// characters the source does; every form it writes starts at 1 or later on the rows where the
// readings differ.
Outcome substring_start_rule(Expression& node, const Pair& pair) {
  SubstringFunc& f = node.get<Kind::Substring>();
  const std::optional<std::int64_t> start = numeric_literal_sign_value(f.start);
  const SubstringStart source = substring_start_of(pair.source);
  const SubstringStart target = substring_start_of(pair.target);
  if (!start || *start > 0 || *start < -(std::int64_t{1} << 40) || source == kUnknownStart ||
      target == kUnknownStart || start_meaning(source, *start) == start_meaning(target, *start))
    return Outcome::decline();
  const std::int64_t y = *start;
  Expression s = std::move(f.this_);
  std::optional<Expression> n = std::move(f.length);
  const auto from_end = [&](const Expression& text) { return plus_constant(char_length_of(text), y + 1); };
  const auto shorter = [&](const Expression& text) { return binary<Kind::Lt>(char_length_of(text), int_lit(-y)); };
  switch (start_meaning(source, y)) {
    case StartMeaning::Before: {
      if (!n) return Outcome::done(substring_of(std::move(s), int_lit(1), std::nullopt));
      Expression count = plus_constant(std::move(*n), y - 1);
      if (std::optional<std::int64_t> v = numeric_literal_sign_value(count); v && *v < 0) count = int_lit(0);
      return Outcome::done(substring_of(std::move(s), int_lit(1), std::move(count)));
    }
    case StartMeaning::AsOne:
      return Outcome::done(substring_of(std::move(s), int_lit(1), std::move(n)));
    case StartMeaning::Empty: {
      // A start past the end selects nothing and keeps the NULL of a NULL count.
      Expression past_end = plus_constant(char_length_of(s), 1);
      return Outcome::done(substring_of(std::move(s), std::move(past_end), std::move(n)));
    }
    case StartMeaning::FromEndClipped: {
      Expression tail = substring_of(s.clone(), from_end(s), n ? std::optional<Expression>(n->clone()) : std::nullopt);
      if (target.negative == StartMeaning::Before) return Outcome::done(std::move(tail));
      // Shorter than -y: the count lands before the text, and only its part within the text stays.
      std::optional<Expression> kept;
      if (n) kept = binary<Kind::Add>(plus_constant(char_length_of(s), y), std::move(*n));
      Expression head = substring_of(s.clone(), int_lit(1), std::move(kept));
      Expression test = shorter(s);
      return Outcome::done(case_node(std::nullopt, when_of(std::move(test), std::move(head)), std::move(tail)));
    }
    case StartMeaning::FromEndCut: {
      Expression test = shorter(s);
      Expression none = substring_of(s.clone(), plus_constant(char_length_of(s), 1),
                                     n ? std::optional<Expression>(n->clone()) : std::nullopt);
      Expression tail = substring_of(s.clone(), from_end(s), std::move(n));
      return Outcome::done(case_node(std::nullopt, when_of(std::move(test), std::move(none)), std::move(tail)));
    }
    case StartMeaning::FromEndFirst: {
      Expression test = shorter(s);
      Expression head = substring_of(s.clone(), int_lit(1), n ? std::optional<Expression>(n->clone()) : std::nullopt);
      Expression tail = substring_of(s.clone(), from_end(s), std::move(n));
      return Outcome::done(case_node(std::nullopt, when_of(std::move(test), std::move(head)), std::move(tail)));
    }
  }
  return Outcome::decline();
}

// CASE WHEN n < 0 THEN 0 ELSE n END: a count the text does not show, as a source that selects
// nothing for a negative one reads it.
Expression count_at_least_zero(Expression n) {
  Expression below = binary<Kind::Lt>(n.clone(), int_lit(0));
  return case_node(std::nullopt, when_of(std::move(below), int_lit(0)), std::move(n));
}

// A count the text does not show (a column, a computed value), where the target reads a negative
// one otherwise: guarded so that each reading selects what the source does. Nothing where the
// readings agree or either is not known.
std::optional<Outcome> substring_unshown_count(Expression& node, const Pair& pair, CountMeaning source,
                                               CountMeaning target);

// A negative count read otherwise by the target: the source's selection written out.
Outcome substring_negative_count(Expression& node, const Pair& pair) {
  SubstringFunc& f = node.get<Kind::Substring>();
  std::int64_t count = 0;
  if (f.length)
    if (const std::optional<std::int64_t> v = numeric_literal_sign_value(*f.length)) count = *v;
  const CountMeaning source = sets::negative_count_of(pair.source).substring;
  const CountMeaning target = sets::negative_count_of(pair.target).substring;
  if (f.length && !shows_constant(*f.length))
    if (std::optional<Outcome> guarded = substring_unshown_count(node, pair, source, target)) return std::move(*guarded);
  if (count >= 0 || source == CountMeaning::Unknown || source == CountMeaning::Fails || target == source)
    return Outcome::decline();
  if (source == CountMeaning::Empty) {
    *f.length = int_lit(0);
    return Outcome::done(std::move(node));
  }
  // Before: the start moves back by the count, cut at the first character.
  const std::optional<std::int64_t> start = numeric_literal_sign_value(f.start);
  if (!start || *start < 1 || *start > (std::int64_t{1} << 40) || count < -(std::int64_t{1} << 40))
    return Outcome::done(unexpected(Error::unsupported("SUBSTRING with a negative count from a start not written as a "
                                                       "positive number", dialect_name(pair.target))));
  const std::int64_t from = std::max<std::int64_t>(1, *start + count);
  f.start = int_lit(from);
  *f.length = int_lit(*start - from);
  return Outcome::done(std::move(node));
}

std::optional<Outcome> substring_unshown_count(Expression& node, const Pair& pair, CountMeaning source,
                                               CountMeaning target) {
  if (source == target || source == CountMeaning::Unknown || source == CountMeaning::Fails ||
      target == CountMeaning::Unknown)
    return std::nullopt;
  SubstringFunc& f = node.get<Kind::Substring>();
  auto refused = [&pair](std::string_view what) {
    return Outcome::done(unexpected(Error::unsupported(what, dialect_name(pair.target))));
  };
  if (transforms::unrepeatable(*f.length))
    return refused("SUBSTRING with a negative count held in a value that cannot be repeated");
  if (source == CountMeaning::Empty) {
    *f.length = count_at_least_zero(std::move(*f.length));
    Outcome started = substring_start_rule(node, pair);
    return started.declined() ? Outcome::done(std::move(node)) : std::move(started);
  }
  // Before: the characters just before the start, at most -n of them, cut at the first character.
  // A start below one, written or not, is left to the rules of starts and read as the target reads
  // it: no character stands before it.
  const std::optional<std::int64_t> start = numeric_literal_sign_value(f.start);
  if (start && (*start < 1 || *start > (std::int64_t{1} << 40))) return std::nullopt;
  if (transforms::unrepeatable(f.this_) || (!start && transforms::unrepeatable(f.start)))
    return refused("SUBSTRING with a negative count of a value that cannot be repeated");
  Expression& n = *f.length;
  auto p_plus = [&](std::int64_t k) { return start ? int_lit(*start + k) : plus_constant(grouped_copy(f.start), k); };
  Expression counted = binary<Kind::Gte>(n.clone(), int_lit(0));
  if (!start) counted = binary<Kind::Or>(std::move(counted), binary<Kind::Lt>(f.start.clone(), int_lit(1)));
  Expression before_text = binary<Kind::Lt>(binary<Kind::Add>(n.clone(), p_plus(0)), int_lit(1));
  Expression head = substring_of(f.this_.clone(), int_lit(1), p_plus(-1));
  Expression tail = substring_of(f.this_.clone(), binary<Kind::Add>(n.clone(), p_plus(0)),
                                 binary<Kind::Sub>(int_lit(0), grouped_copy(n)));
  std::vector<std::pair<Expression, Expression>> whens = when_of(std::move(counted), std::move(node));
  whens.emplace_back(std::move(before_text), std::move(head));
  return Outcome::done(case_node(std::nullopt, std::move(whens), std::move(tail)));
}

// PostgreSQL's SUBSTRING(s FROM 'pattern') is a regular-expression search: the first group of the
// first match (the whole match without a group), NULL without a match. A target reading the text
// as a start position would answer something else: DuckDB gets the search, the others refuse it.
Outcome substring_by_pattern(Expression& node, const Pair& pair) {
  constexpr DialectSet kPatternSubstring = DialectSet::of(D::PostgreSQL, D::CockroachDB);
  SubstringFunc& f = node.get<Kind::Substring>();
  const bool pattern = is_string_literal(f.start) || (f.length && is_string_literal(*f.length));
  if (!pattern || !pair.from(kPatternSubstring) || pair.to(kPatternSubstring)) return Outcome::decline();
  if (!pair.to(kDuckDB) || f.length)
    return Outcome::done(unexpected(Error::unsupported("SUBSTRING with a regular expression", dialect_name(pair.target))));
  const CompactText* text = string_text(f.start);
  const bool grouped = text && text->find('(') != std::string::npos;
  Expression matches = call("REGEXP_MATCHES", args_of(f.this_.clone(), f.start.clone()));
  Expression found = call("REGEXP_EXTRACT", args_of(std::move(f.this_), std::move(f.start), int_lit(grouped ? 1 : 0)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(matches), std::move(found)), null_node()));
}

Outcome position_with_start(Expression& node, const Pair& pair);
Outcome below_one_found_nowhere(StrPosition& sp);

Outcome position_start_below_one(Expression& node, const Pair& pair) {
  StrPosition& sp = node.get<Kind::StrPosition>();
  const std::optional<std::int64_t> start = sp.position ? numeric_literal_sign_value(*sp.position) : std::nullopt;
  if (!start || *start >= 1 || !sp.substr || pair.from(kInstrBackwards)) return Outcome::decline();
  const bool nothing = pair.from(kSearchStartBelowOneNothing) && !pair.to(kSearchStartBelowOneNothing);
  const bool as_one = pair.from(kSearchStartBelowOneAsOne) && !pair.to(kSearchStartBelowOneAsOne);
  if (as_one) {
    *sp.position = int_lit(1);
    Outcome searched = position_with_start(node, pair);
    return searched.declined() ? Outcome::done(std::move(node)) : std::move(searched);
  }
  if (!nothing) return Outcome::decline();
  return below_one_found_nowhere(sp);
}

// MySQL's search from past the text's last character finds nothing, even an empty needle, which
// the other targets' forms find at the start.
Outcome position_start_past_end(Expression& node, const Pair& pair) {
  StrPosition& sp = node.get<Kind::StrPosition>();
  std::int64_t start = 0;
  if (sp.position)
    if (const std::optional<std::int64_t> v = numeric_literal_sign_value(*sp.position)) start = *v;
  const CompactText* needle = sp.substr ? string_text(*sp.substr) : nullptr;
  if (start < 1 || !sp.substr || (needle && !needle->view().empty()) ||
      !pair.from(kSearchStartPastEndNothing) || pair.to(kSearchStartPastEndNothing) ||
      !(sp.this_.is(Kind::Column) || sp.this_.is(Kind::Literal)))
    return Outcome::decline();
  Expression past = binary<Kind::Gt>(int_lit(start), char_length_of(sp.this_));
  Expression search = node.clone();
  Outcome searched = position_with_start(search, pair);
  Result<Expression> found = searched.declined() ? Result<Expression>(std::move(search)) : std::move(searched).take(search);
  if (!found) return Outcome::done(std::move(found));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(past), int_lit(0)), std::move(*found)));
}

// A start the text does not show (a column, a computed value) is read as the source reads one below
// the first character, or past the last, wherever it falls: MySQL finds nothing there, T-SQL
// searches from the first character. A backward search from a negative start is left as written.
Outcome position_start_unshown(Expression& node, const Pair& pair) {
  StrPosition& sp = node.get<Kind::StrPosition>();
  if (!sp.position || !sp.substr || numeric_literal_sign_value(*sp.position) || pair.from(kInstrBackwards))
    return Outcome::decline();
  const bool below = pair.from(kSearchStartBelowOneNothing) && !pair.to(kSearchStartBelowOneNothing);
  const bool past = pair.from(kSearchStartPastEndNothing) && !pair.to(kSearchStartPastEndNothing);
  const bool null_start = pair.from(kSearchNullStartNothing) && !pair.to(kSearchNullStartNothing);
  const bool nothing = below || past || null_start;
  const bool as_one = pair.from(kSearchStartBelowOneAsOne) && !pair.to(kSearchStartBelowOneAsOne);
  if (!nothing && !as_one) return Outcome::decline();
  if (transforms::unrepeatable(*sp.position) || (nothing && (transforms::unrepeatable(sp.this_) ||
                                                             transforms::unrepeatable(*sp.substr))))
    return Outcome::done(unexpected(Error::unsupported("a search from a start held in a value that cannot be repeated",
                                                       dialect_name(pair.target))));
  if (as_one) {
    Expression under = binary<Kind::Lt>(sp.position->clone(), int_lit(1));
    *sp.position = case_node(std::nullopt, when_of(std::move(under), int_lit(1)), std::move(*sp.position));
    Outcome searched = position_with_start(node, pair);
    return searched.declined() ? Outcome::done(std::move(node)) : std::move(searched);
  }
  const Expression& p = *sp.position;
  std::optional<Expression> outside;
  if (below) outside = binary<Kind::Lt>(p.clone(), int_lit(1));
  if (past) {
    Expression beyond = binary<Kind::Gt>(p.clone(), char_length_of(sp.this_));
    outside = outside ? binary<Kind::Or>(std::move(*outside), std::move(beyond)) : std::move(beyond);
  }
  Expression unknown_start = is_null_node(p.clone());
  StrPosition copy;
  copy.this_ = sp.this_.clone();
  copy.substr = sp.substr->clone();
  Outcome nowhere = below_one_found_nowhere(copy);
  Result<Expression> none = std::move(nowhere).take(node);
  Expression search = node.clone();
  Outcome searched = position_with_start(search, pair);
  Result<Expression> found = searched.declined() ? Result<Expression>(std::move(search)) : std::move(searched).take(search);
  if (!found) return Outcome::done(std::move(found));
  if (!none) return Outcome::done(std::move(none));
  std::vector<std::pair<Expression, Expression>> arms;
  if (null_start) arms.emplace_back(std::move(unknown_start), int_lit(0));
  if (outside) arms.emplace_back(std::move(*outside), std::move(*none));
  return Outcome::done(case_node(std::nullopt, std::move(arms), std::move(*found)));
}

Outcome below_one_found_nowhere(StrPosition& sp) {
  // Still NULL for a NULL text or needle.
  Expression unknown = binary<Kind::Or>(is_null_node(std::move(sp.this_)), is_null_node(std::move(*sp.substr)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(unknown), null_node()), int_lit(0)));
}

// A backward search from a negative start (INSTR(s, x, -n)): the last occurrence that begins at
// most n - 1 characters before the end, found as the first one in the reversed text from where the
// reversed needle would end there. A start held in a value searches backwards, forwards or (0)
// finds nothing by its sign as the query runs. A later occurrence backwards is refused.
Outcome position_from_end(Expression& node, const Pair& pair) {
  StrPosition& sp = node.get<Kind::StrPosition>();
  if (!sp.position || !sp.substr || !pair.from(kInstrBackwards) || pair.to(kInstrBackwards)) return Outcome::decline();
  const std::optional<std::int64_t> start = numeric_literal_sign_value(*sp.position);
  if (start && *start >= 0) return Outcome::decline();
  const std::optional<std::int64_t> occurrence = sp.occurrence ? numeric_literal_sign_value(*sp.occurrence) : 1;
  if (occurrence != 1)
    return Outcome::done(unexpected(Error::unsupported("INSTR searching backwards for a later occurrence",
                                                       dialect_name(pair.target))));
  if (!start && (transforms::unrepeatable(*sp.position) || transforms::unrepeatable(sp.this_) ||
                 transforms::unrepeatable(*sp.substr)))
    return Outcome::done(unexpected(Error::unsupported("a search from a start held in a value that cannot be repeated",
                                                       dialect_name(pair.target))));
  const auto reversed = [](const Expression& x) {
    UnaryFunc r;
    r.this_ = x.clone();
    return Expression::make<Kind::Reverse>(std::move(r));
  };
  const Expression& s = sp.this_;
  const Expression& x = *sp.substr;
  const Expression& p = *sp.position;
  // Where the reversed needle may begin in the reversed text: 1 - p - LENGTH(x), at least 1; from
  // the last character (-1) that is the first of the reversed text for any needle but ''.
  const auto characters = [](std::string_view t) {
    return static_cast<std::int64_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::optional<std::int64_t> first;
  if (start && *start == -1) first = 1;
  if (const CompactText* needle = string_text(x); start && needle && *start > -(std::int64_t{1} << 40))
    first = std::max<std::int64_t>(1, 1 - *start - characters(needle->view()));
  const auto from = [&] {
    if (first) return int_lit(*first);
    const auto at = [&] { return binary<Kind::Sub>(binary<Kind::Sub>(int_lit(1), paren(p.clone())), char_length_of(x)); };
    return case_node(std::nullopt, when_of(binary<Kind::Lt>(at(), int_lit(1)), int_lit(1)), at());
  };
  const auto position = [](Expression in, Expression of) {
    StrPosition f;
    f.this_ = std::move(in);
    f.substr = std::move(of);
    return Expression::make<Kind::StrPosition>(std::move(f));
  };
  Expression found = first == 1 ? position(reversed(s), reversed(x))
                                : position(call("SUBSTRING", args_of(reversed(s), from())), reversed(x));
  Expression none = binary<Kind::Eq>(found.clone(), int_lit(0));
  // The match begins LENGTH(s) - LENGTH(x) + 3 - from - found characters in.
  Expression back = first == 1
      ? binary<Kind::Add>(binary<Kind::Sub>(binary<Kind::Sub>(char_length_of(s), std::move(found)), char_length_of(x)), int_lit(2))
      : binary<Kind::Sub>(binary<Kind::Sub>(binary<Kind::Add>(binary<Kind::Sub>(char_length_of(s), char_length_of(x)),
                                                              int_lit(3)), from()),
                          std::move(found));
  Expression backwards = case_node(std::nullopt, when_of(std::move(none), int_lit(0)), std::move(back));
  if (start) return Outcome::done(std::move(backwards));
  StrPosition copy;
  copy.this_ = s.clone();
  copy.substr = x.clone();
  Result<Expression> nowhere = below_one_found_nowhere(copy).take(node);
  if (!nowhere) return Outcome::done(std::move(nowhere));
  Expression forward = node.clone();
  forward.get<Kind::StrPosition>().occurrence.reset();
  Outcome searched = position_with_start(forward, pair);
  Result<Expression> ahead = searched.declined() ? Result<Expression>(std::move(forward)) : std::move(searched).take(forward);
  if (!ahead) return Outcome::done(std::move(ahead));
  std::vector<std::pair<Expression, Expression>> arms = when_of(binary<Kind::Lt>(p.clone(), int_lit(0)), std::move(backwards));
  arms.emplace_back(binary<Kind::Gt>(p.clone(), int_lit(0)), std::move(*ahead));
  arms.emplace_back(binary<Kind::Eq>(p.clone(), int_lit(0)), std::move(*nowhere));
  return Outcome::done(case_node(std::nullopt, std::move(arms), std::nullopt));
}

// A search from a start offset, for targets whose STRPOS has no offset: search the rest of the
// text and shift a hit back, keeping 0 for no hit.
Outcome position_with_start(Expression& node, const Pair& pair) {
  StrPosition& sp = node.get<Kind::StrPosition>();
  if (!sp.position || !pair.to(DialectSet::of(D::DuckDB) | kTrinoFamily)) return Outcome::decline();
  // The Trino family's STRPOS counts occurrences in the rest of the text as well; DuckDB's finds
  // only the first, so a later one is refused rather than turned into the first.
  std::optional<Expression> occurrence = std::move(sp.occurrence);
  if (occurrence) {
    const CompactText* text = number_text(*occurrence);
    if (text && *text == "1") occurrence.reset();
    else if (pair.to(kDuckDB))
      return Outcome::done(unexpected(Error::unsupported(
          "a search for a later occurrence (STRPOS or INSTR with an occurrence)", dialect_name(pair.target))));
  }
  Expression h = std::move(sp.this_);
  Expression n = sp.substr ? std::move(*sp.substr) : null_node();
  Expression p = std::move(*sp.position);
  std::vector<Expression> searched = args_of(call("SUBSTRING", args_of(std::move(h), p.clone())), std::move(n));
  if (occurrence) searched.push_back(std::move(*occurrence));
  Expression q = call("STRPOS", std::move(searched));
  Expression adj = binary<Kind::Sub>(binary<Kind::Add>(q.clone(), std::move(p)), int_lit(1));
  Expression zero = binary<Kind::Eq>(std::move(q), int_lit(0));
  if (pair.to(kDuckDB)) return Outcome::done(case_node(std::nullopt, when_of(std::move(zero), int_lit(0)), std::move(adj)));
  return Outcome::done(call("IF", args_of(std::move(zero), int_lit(0), std::move(adj))));
}

// ---- date parts and truncation

Expression date_trunc_node(DateTimeField unit, Expression x) {
  DateTruncFunc d;
  d.unit = unit;
  d.this_ = std::move(x);
  return Expression::make<Kind::DateTrunc>(std::move(d));
}

// DuckDB truncates timestamps, not times: a TIME goes over the date origin and back; the answer
// keeps the type of the operand's cast.
Outcome snowflake_trunc_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || !pair.to(kDuckDB)) return Outcome::decline();
  DateTruncFunc& d = *node.get_as<DateTruncFunc>();
  const Cast* operand = d.this_.get_if<Kind::Cast>();
  if (!operand) return Outcome::done(date_trunc_node(d.unit, std::move(d.this_)));
  DataType type = deep_copy(operand->to);
  if (type.is<DT::Time>()) {
    Expression sum = binary<Kind::Add>(cast_node(str_lit("1970-01-01"), date_type()), std::move(d.this_));
    return Outcome::done(cast_node(date_trunc_node(d.unit, std::move(sum)), std::move(type)));
  }
  return Outcome::done(cast_node(date_trunc_node(d.unit, std::move(d.this_)), std::move(type)));
}

// The Hive family reads a date text given to YEAR, MONTH or DAY; these targets want it cast.
Outcome hive_date_part_of_text(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets =
      DialectSet::of(D::PostgreSQL, D::DuckDB, D::Redshift) | kTrinoFamily;
  if (!pair.from(kHiveFamily) || !pair.to(kTargets)) return Outcome::decline();
  UnaryFunc& f = *node.get_as<UnaryFunc>();
  if (!is_string_literal(f.this_)) return Outcome::decline();
  UnaryFunc out;
  out.this_ = cast_for_presto_family(pair.target, std::move(f.this_));
  if (node.is(Kind::Year)) return Outcome::done(Expression::make<Kind::Year>(std::move(out)));
  if (node.is(Kind::Month)) return Outcome::done(Expression::make<Kind::Month>(std::move(out)));
  return Outcome::done(Expression::make<Kind::Day>(std::move(out)));
}

// Seconds since 1970 in each target's spelling; DuckDB writes EPOCH itself, and PostgreSQL
// reads them, with their fraction, as EXTRACT's part.
Outcome epoch_by_target(Expression& node, const Pair& pair) {
  if (pair.to(kDuckDB)) return Outcome::decline();
  if (pair.to(kPostgreSQL)) {
    ExtractFunc e;
    e.field = DateTimeField(DateTimeField::Epoch{});
    e.this_ = std::move(node.get_as<UnaryFunc>()->this_);
    return Outcome::done(Expression::make<Kind::Extract>(std::move(e)));
  }
  const char* name = pair.to(kBigQuery)                      ? "TIME_TO_UNIX"
                     : pair.to(kHiveFamily)                  ? "UNIX_TIMESTAMP"
                     : pair.to(DialectSet::of(D::Trino, D::Presto)) ? "TO_UNIXTIME"
                                                             : "EPOCH";
  return Outcome::done(call(name, args_of(std::move(node.get_as<UnaryFunc>()->this_))));
}

// ---- JSON, array, string and literal nodes

// Arrays count from 1 in these sources and from 0 in these targets. The rule's own sets, narrower
// than the array base of dialect_semantics.def: the pairs whose subscripts it was written for.
Outcome subscript_from_one_to_zero(Expression& node, const Pair& pair) {
  static constexpr DialectSet kSources =
      DialectSet::of(D::PostgreSQL, D::DuckDB, D::Trino, D::Presto, D::Athena, D::Redshift, D::ClickHouse);
  if (!pair.to(DialectSet::of(D::BigQuery) | kHiveFamily) || !pair.from(kSources)) return Outcome::decline();
  Subscript& s = node.get<Kind::Subscript>();
  const CompactText* text = number_text(s.index);
  std::optional<std::int64_t> n = text ? parse_i64(*text) : std::nullopt;
  if (!n || *n < 1) return Outcome::decline();
  s.index = int_lit(*n - 1);
  return Outcome::done(std::move(node));
}

std::optional<Expression> index_from_end(const Expression& a, Expression i, const Pair& pair);
// Snowflake's brackets on a semi-structured value are steps of its path, as v:a.b and v:a[0] are:
// ['k'] a key, [n] an element from 0. Taken as the path the colon reads, the target's rules for a
// path then reach them, where a bracket would subscript a JSON document the target cannot index.
// A value is known to be semi-structured where it is a parse of JSON or a path already.
bool is_variant_path(const Expression& e);

bool holds_variant(const Expression& e) {
  if (e.is(Kind::ParseJson) || is_variant_path(e)) return true;
  const Function* f = e.get_if<Kind::Function>();
  return f && (iequals(f->name, "PARSE_JSON") || iequals(f->name, "TRY_PARSE_JSON"));
}

Expression arrow_extract(Kind kind, Expression doc, Expression path);
constexpr DialectSet kJsonEngineTargets = DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite);

// A step computed by the row, a key or an element by its value's type, is the JSON arrow these
// targets read either way (-> i an element from 0, -> k a key), never a key of the index's text.
Outcome computed_variant_step(Subscript& s, const Pair& pair) {
  if (!pair.to(kJsonEngineTargets)) return Outcome::decline();
  Expression index = std::move(s.index);
  if (!index.is(Kind::Column) && !index.is(Kind::Paren)) index = paren(std::move(index));
  return Outcome::done(arrow_extract(Kind::JsonExtract, std::move(s.this_), std::move(index)));
}

// An arrow such a step made, which the next step extends.
bool computed_variant_arrow(const Expression& e) {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  return j && j->arrow_syntax && !string_text(j->path) && !number_text(j->path);
}

// Snowflake writes no arrows: one under its brackets is a path a rule before made (SQLite's of
// v:a), and holds JSON.
bool json_arrow_of_path(const Expression& e) {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  return j && j->arrow_syntax && !j->hash_arrow_syntax;
}

// The targets whose every array and object is JSON text, as Snowflake's bracketed values all are
// semi-structured: a parse of JSON their rules have already read as its text is one too.
constexpr DialectSet kSemiStructuredAsJsonText = DialectSet::of(D::SQLite);

Outcome variant_brackets_as_path(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || pair.to(kSnowflake)) return Outcome::decline();
  Subscript& s = node.get<Kind::Subscript>();
  if (!holds_variant(s.this_)) {
    if (string_text(s.index) || number_text(s.index)) return Outcome::decline();
    if (!json_arrow_of_path(s.this_) && !pair.to(kSemiStructuredAsJsonText)) return Outcome::decline();
    return computed_variant_step(s, pair);
  }
  std::string step;
  if (const CompactText* key = string_text(s.index)) {
    const std::string_view k = key->view();
    // A key that is no bare name is a quoted step, as v:"my key" is; one holding a quote or a
    // backslash has no spelling in the path.
    if (k.empty() || k.find_first_of("\"\\") != std::string_view::npos) return Outcome::decline();
    step = k.find_first_of(" .[]'") == std::string_view::npos ? std::string(k) : "\"" + std::string(k) + "\"";
  } else if (const CompactText* n = number_text(s.index)) {
    const std::optional<std::int64_t> i = parse_i64(*n);
    if (!i || *i < 0) return Outcome::decline();
    step = "[" + std::to_string(*i) + "]";
  } else {
    return computed_variant_step(s, pair);
  }
  if (JSONExtract* x = s.this_.get_if<Kind::JSONExtract>()) {
    if (const CompactText* path = string_text(x->expression)) {
      std::string joined(path->view());
      joined += step.front() == '[' ? step : "." + step;
      x->expression = str_lit(joined);
      return Outcome::done(std::move(s.this_));
    }
    return Outcome::decline();
  }
  JSONExtract j;
  j.this_ = std::move(s.this_);
  j.expression = str_lit(step);
  j.variant_extract = bool_node(true);
  return Outcome::done(Expression::make<Kind::JSONExtract>(std::move(j)));
}

Outcome subscripted_array_for_postgres(Expression& node, const Pair& pair);

// Dialects whose subscript counts a negative index back from the end (-1 the last element), and
// those whose subscript past either end is NULL.
constexpr DialectSet kSubscriptFromEnd = DialectSet::of(D::DuckDB, D::ClickHouse);
constexpr DialectSet kSubscriptPastEndNull = DialectSet::of(D::PostgreSQL, D::Redshift);

// A negative index written as a constant, between those two readings.
Outcome subscript_negative_index(Expression& node, const Pair& pair) {
  Subscript& s = node.get<Kind::Subscript>();
  const std::optional<std::int64_t> n = number_text(s.index) || s.index.is(Kind::Neg) ? numeric_literal_sign_value(s.index)
                                                                                       : std::nullopt;
  if (!n || *n >= 0) return Outcome::decline();
  if (pair.from(kSubscriptPastEndNull) && pair.to(kSubscriptFromEnd)) return Outcome::done(null_node());
  if (!pair.from(kSubscriptFromEnd) || pair.to(kSubscriptFromEnd)) return Outcome::decline();
  if (!pair.to(kPostgreSQL))
    return Outcome::done(unexpected(Error::unsupported("a subscript counted from the end of an array", dialect_name(pair.target))));
  std::optional<Expression> index = index_from_end(s.this_, std::move(s.index), pair);
  if (!index)
    return Outcome::done(unexpected(Error::unsupported("a subscript from the end of an array that cannot be repeated",
                                                       dialect_name(pair.target))));
  s.index = std::move(*index);
  Outcome parenthesised = subscripted_array_for_postgres(node, pair);
  return parenthesised.declined() ? Outcome::done(std::move(node)) : std::move(parenthesised);
}

Outcome subscripted_array_for_postgres(Expression& node, const Pair& pair) {
  return parenthesise_subscripted_array(node.get<Kind::Subscript>(), pair.target) ? Outcome::done(std::move(node))
                                                                                 : Outcome::decline();
}

// The calls that make an array whatever their arguments, under the names a source or a rule before
// this one gives them.
constexpr std::string_view kArrayMakers[] = {"array", "split", "sequence", "array_construct", "str_split",
                                             "str_split_regex", "string_to_array", "regexp_split_to_array"};

// Whether a value is surely an array: a call that makes one, or parentheses or a CASE (the guard a
// split of the empty text is given) around such calls.
bool surely_array(const Expression& e) {
  std::vector<const Expression*> stack{&e};
  while (!stack.empty()) {
    const Expression* x = stack.back();
    stack.pop_back();
    if (x->is(Kind::Array) || x->is(Kind::ArrayFunc) || x->is(Kind::Split) || x->is(Kind::StringToArray) ||
        x->is(Kind::RegexpSplit) || x->is(Kind::Null))
      continue;
    if (const Function* f = x->get_if<Kind::Function>()) {
      if (std::none_of(std::begin(kArrayMakers), std::end(kArrayMakers),
                       [f](std::string_view name) { return iequals(f->name, name); }))
        return false;
      continue;
    }
    if (const Paren* p = x->get_if<Kind::Paren>()) {
      stack.push_back(&p->this_);
      continue;
    }
    const Case* c = x->get_if<Kind::Case>();
    if (!c || !c->else_) return false;
    for (const auto& when : c->whens) stack.push_back(&when.second);
    stack.push_back(&*c->else_);
  }
  return true;
}

// Arrays count from 0 in the Hive family and Snowflake and from 1 in these targets (the dialect
// transforms' rule, the mirror of the one above; its sets are as narrow).
Outcome subscript_from_zero_to_one(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets =
      DialectSet::of(D::PostgreSQL, D::DuckDB, D::Trino, D::Presto, D::Athena, D::Redshift, D::ClickHouse);
  if (!pair.from(kHiveFamily | kSnowflake) || !pair.to(kTargets)) return Outcome::decline();
  Subscript& s = node.get<Kind::Subscript>();
  const CompactText* text = number_text(s.index);
  if (!text) {
    // A computed index moves only on what is surely an array: a map's key must stay.
    if (!surely_array(s.this_) || string_text(s.index)) return Outcome::decline();
    const bool simple = s.index.is(Kind::Column) || s.index.is(Kind::Function) || s.index.is(Kind::Paren);
    s.index = binary<Kind::Add>(simple ? std::move(s.index) : paren(std::move(s.index)), int_lit(1));
    return Outcome::done(std::move(node));
  }
  std::optional<std::int64_t> n = parse_i64(*text);
  if (!n || *n < 0 || *n == std::numeric_limits<std::int64_t>::max()) return Outcome::decline();
  s.index = int_lit(*n + 1);
  return Outcome::done(std::move(node));
}

// These targets keep JSON as text: the parse is dropped.
Outcome parse_json_as_text(Expression& node, const Pair& pair) {
  if (!pair.to(kJsonHeldAsText)) return Outcome::decline();
  return Outcome::done(std::move(node.get_as<UnaryFunc>()->this_));
}

Outcome array_contains_within_snowflake(Expression&, const Pair& pair) {
  return pair.from(kSnowflake) && pair.to(kSnowflake) ? Outcome::skip_rest() : Outcome::decline();
}

// Snowflake finds a NULL in an array that holds one; DuckDB's ARRAY_CONTAINS answers NULL.
Outcome snowflake_array_contains_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || !pair.to(kDuckDB)) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  Expression& v = f.this_;
  Expression& a = f.expression;
  Nullif has_null;
  has_null.this_ = binary<Kind::Neq>(call("ARRAY_LENGTH", args_of(a.clone())), call("LIST_COUNT", args_of(a.clone())));
  has_null.expression = bool_node(false);
  IsNull is_null;
  is_null.this_ = v.clone();
  return Outcome::done(case_node(std::nullopt,
                                 when_of(Expression::make<Kind::IsNull>(std::move(is_null)),
                                         Expression::make<Kind::Nullif>(std::move(has_null))),
                                 call("ARRAY_CONTAINS", args_of(std::move(a), std::move(v)))));
}

// CONTAINS(text, text) of the dialects that read it as a substring test, as a position search
// for the others (NULL operands give NULL there too); an array constructor marks the array form.
Outcome text_contains_as_position(Expression& node, const Pair& pair) {
  if (!pair.from(kTextContains) || pair.to(kTextContains)) return Outcome::decline();
  BinaryFunc& f = node.get<Kind::Contains>();
  if (f.this_.is(Kind::ArrayFunc) || f.this_.is(Kind::Array)) return Outcome::decline();
  StrPosition p;
  p.this_ = std::move(f.this_);
  p.substr = std::move(f.expression);
  return Outcome::done(binary<Kind::Gt>(Expression::make<Kind::StrPosition>(std::move(p)), int_lit(0)));
}

Outcome array_contains_for_trino(Expression& node, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::Trino, D::Presto))) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  return Outcome::done(call("CONTAINS", args_of(std::move(f.this_), std::move(f.expression))));
}

Outcome array_contains_for_snowflake(Expression& node, const Pair& pair) {
  if (!pair.to(kSnowflake)) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  return Outcome::done(
      call("ARRAY_CONTAINS", args_of(cast_node(std::move(f.expression), custom_type("VARIANT")), std::move(f.this_))));
}

Outcome array_reverse_for_clickhouse(Expression& node, const Pair& pair) {
  if (!pair.to(kClickHouse)) return Outcome::decline();
  return Outcome::done(call("arrayReverse", args_of(std::move(node.get_as<UnaryFunc>()->this_))));
}

Outcome array_size_for_drill(Expression& node, const Pair& pair) {
  if (!pair.to(kDrill)) return Outcome::decline();
  return Outcome::done(call("REPEATED_COUNT", args_of(std::move(node.get_as<UnaryFunc>()->this_))));
}

// PostgreSQL's || casts its operands to text; Trino's CONCAT wants them as VARCHAR.
Outcome concat_operator_for_trino(Expression& node, const Pair& pair) {
  if (!pair.from(kPostgresPair) || !pair.to(DialectSet::of(D::Trino, D::Presto))) return Outcome::decline();
  BinaryOp& op = *node.get_as<BinaryOp>();
  return Outcome::done(call("CONCAT", args_of(cast_node(std::move(op.left), DataType(DT::VarChar{})),
                                              cast_node(std::move(op.right), DataType(DT::VarChar{})))));
}

// BigQuery's UPPER(LOWER(x)): the pair cancels elsewhere; within BigQuery it is TO_HEX's upper case.
Outcome bigquery_upper_of_lower(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery)) return Outcome::decline();
  UnaryFunc& up = *node.get_as<UnaryFunc>();
  UnaryFunc* low = up.this_.get_if<Kind::Lower>();
  if (!low) return Outcome::decline();
  Expression y = std::move(low->this_);
  if (!pair.to(kBigQuery)) return Outcome::done(std::move(y));
  UnaryFunc out;
  if (Function* f = y.get_if<Kind::Function>())
    out.this_ = call("TO_HEX", std::move(f->args));
  else
    out.this_ = std::move(y);
  return Outcome::done(Expression::make<Kind::Upper>(std::move(out)));
}

// A number with an exponent is a double in the source and an exact number in the target (the
// exponent_literal fact): it is cast to the target's double, so casts, quotients and ties give
// what the source's double gives. A cast to a double of it (the source's own, or one a rule
// wrote) already is one.
Outcome exponent_literal_as_double(Expression& node, const Pair& pair) {
  if (dialect_semantics(pair.source).exponent_literal != ExponentLiteral::Double ||
      dialect_semantics(pair.target).exponent_literal != ExponentLiteral::Exact)
    return Outcome::decline();
  const CompactText* text = number_text(node);
  if (!text || text->find_first_of("eE") == std::string::npos) return Outcome::decline();
  return Outcome::done(cast_node(std::move(node), DataType(DT::Double{})));
}

// The source's own cast of such a literal to a double, which the literal's rule has cast already.
Outcome double_cast_of_exponent_double(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (c.format || c.default_ || !c.to.is<DT::Double>()) return Outcome::decline();
  Cast* inner = c.this_.get_if<Kind::Cast>();
  if (!inner || inner->format || inner->default_ || !inner->to.is<DT::Double>()) return Outcome::decline();
  const CompactText* text = number_text(inner->this_);
  if (!text || text->find_first_of("eE") == std::string::npos) return Outcome::decline();
  if (dialect_semantics(pair.source).exponent_literal != ExponentLiteral::Double) return Outcome::decline();
  return Outcome::done(std::move(c.this_));
}

// Control characters of an escape string written as their escapes.
Outcome escape_string_controls(Expression& node, const Pair& pair) {
  Literal& lit = node.get<Kind::Literal>();
  auto* e = lit.get_if<Literal::EscapeString>();
  if (!e || e->_0.find_first_of("\n\r\t") == std::string::npos) return Outcome::decline();
  return Outcome::done(escape_string_with_escaped_controls(e->_0, pair.to(kBigQuery)));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a byte string's body as its reader keeps it, escapes and all; nullopt for an escape
// that names no byte.
std::optional<std::string> byte_string_bytes(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    if (++i >= body.size()) return std::nullopt;
    const char c = body[i];
    switch (c) {
      case 'a': out += '\a'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'v': out += '\v'; continue;
      case '\\': case '?': case '"': case '\'': case '`': out += c; continue;
      case 'x': case 'X': {
        const int h = i + 1 < body.size() ? hex_digit(body[i + 1]) : -1;
        const int l = i + 2 < body.size() ? hex_digit(body[i + 2]) : -1;
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
      default: break;
    }
    if (c >= '0' && c <= '3' && i + 2 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7' && body[i + 2] >= '0' &&
        body[i + 2] <= '7') {
      out += static_cast<char>((c - '0') * 64 + (body[i + 1] - '0') * 8 + (body[i + 2] - '0'));
      i += 2;
      continue;
    }
    return std::nullopt;
  }
  return out;
}

// Dialects whose X'..' is bytes whatever it stands beside (MySQL's is text or a number by its
// context, which its own rules settle).
constexpr DialectSet kHexStringBytes = DialectSet::of(D::SQLite, D::Spark, D::Databricks, D::Hive, D::Trino, D::Presto,
                                                      D::Athena, D::Snowflake, D::TSQL, D::Fabric);

std::string upper_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  digits.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    digits += kDigits[static_cast<unsigned char>(c) >> 4];
    digits += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return digits;
}

// Bytes given by their hex digits, as the target writes a bytes literal: PostgreSQL's is a
// '\x..' text cast to BYTEA, DuckDB's the bytes UNHEX gives (a MySQL source's own X'..' is read as
// text by a later step), the others' the X'..' their rules spell.
Expression hex_bytes_literal(std::string digits, const Pair& pair) {
  if (pair.to(kPostgreSQL))
    return cast_node(Expression::string_literal_owned("\\x" + digits), DataType(DataType::VarBinary{}));
  if (pair.to(kDuckDB)) return call("UNHEX", args_of(Expression::string_literal_owned(std::move(digits))));
  return Expression::make<Kind::Literal>(Literal(Literal::HexString{std::move(digits)}));
}

// A byte string reaching a dialect without one is its bytes in hex, each target's bytes literal:
// its escapes decoded into raw bytes would make text that need not be UTF-8.
Outcome byte_string_as_hex(Expression& node, const Pair& pair) {
  const Literal& lit = node.get<Kind::Literal>();
  const auto* b = lit.get_if<Literal::ByteString>();
  if (!b || !pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  const std::optional<std::string> bytes = byte_string_bytes(b->_0);
  if (!bytes)
    return Outcome::done(unexpected(Error::unsupported("a bytes literal with an unknown escape", dialect_name(pair.target))));
  return Outcome::done(hex_bytes_literal(upper_hex(*bytes), pair));
}

// PostgreSQL's X'1F' is a bit string, four bits a digit: DuckDB's bit strings are written by their bits.
constexpr DialectSet kHexStringBits = DialectSet::of(D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave);

// X'ABCD' of a dialect whose X'..' is bytes; PostgreSQL's is a bit string.
Outcome hex_string_as_bytes(Expression& node, const Pair& pair) {
  const auto* h = node.get<Kind::Literal>().get_if<Literal::HexString>();
  if (h && pair.from(kHexStringBits) && pair.to(kDuckDB)) {
    std::string bits;
    for (const char c : h->_0.view()) {
      const int v = hex_digit(c);
      if (v < 0) return Outcome::decline();
      for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
    }
    return Outcome::done(cast_node(Expression::string_literal_owned(std::move(bits)), DataType(DT::Bit{})));
  }
  if (!h || !pair.to(kPostgreSQL) || !pair.from(kHexStringBytes | kMysqlFamily)) return Outcome::decline();
  const std::string digits(h->_0.view());
  if (pair.from(kMysqlFamily)) {
    // MySQL's literal of printable UTF-8 text is that text, which its own rules write.
    std::string bytes;
    bool text = digits.size() % 2 == 0;
    for (std::size_t i = 0; text && i < digits.size(); i += 2) {
      const int v = std::stoi(digits.substr(i, 2), nullptr, 16);
      text = v >= 0x20 && v != 0x7F;
      bytes.push_back(static_cast<char>(v));
    }
    if (text && quorlane::base::is_valid_utf8(bytes)) return Outcome::decline();
  }
  return Outcome::done(hex_bytes_literal(digits, pair));
}

// How a dialect reads a text cast to bytes. Plain: the text's own bytes. Escaped: a '\\x' prefix
// makes the rest hex digits, else a backslash starts an octal escape or stands for itself doubled.
// HexEscapes: each '\\xHH' is one byte, the rest the text's bytes.
enum class TextAsBytes : std::uint8_t { Unknown, Plain, Escaped, HexEscapes };
constexpr DialectSet kTextBytesPlain = DialectSet::of(D::MySQL, D::SQLite, D::TSQL, D::Fabric, D::Spark, D::Databricks,
                                                      D::Hive, D::Trino, D::Presto, D::Athena);
constexpr DialectSet kTextBytesEscaped = DialectSet::of(D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave);
constexpr DialectSet kTextBytesHexEscapes = DialectSet::of(D::DuckDB);

TextAsBytes text_as_bytes(DialectType d) {
  if (kTextBytesPlain.has(d)) return TextAsBytes::Plain;
  if (kTextBytesEscaped.has(d)) return TextAsBytes::Escaped;
  if (kTextBytesHexEscapes.has(d)) return TextAsBytes::HexEscapes;
  return TextAsBytes::Unknown;
}

// The bytes `text` cast to bytes stands for under `reading`; nullopt where the reader fails on it.
std::optional<std::string> text_bytes(std::string_view text, TextAsBytes reading) {
  std::string out;
  switch (reading) {
    case TextAsBytes::Unknown: return std::nullopt;
    case TextAsBytes::Plain: return std::string(text);
    case TextAsBytes::Escaped:
      if (text.starts_with("\\x")) {
        for (std::size_t i = 2; i < text.size(); i += 2) {
          while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
          if (i >= text.size()) break;
          const int h = hex_digit(text[i]);
          const int l = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
          if (h < 0 || l < 0) return std::nullopt;
          out += static_cast<char>(h * 16 + l);
        }
        return out;
      }
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
          out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
          out += '\\';
          ++i;
        } else if (i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' &&
                   text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
          out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
          i += 3;
        } else {
          return std::nullopt;
        }
      }
      return out;
    case TextAsBytes::HexEscapes:
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 &&
            hex_digit(text[i + 3]) >= 0) {
          out += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
          i += 3;
        } else if (text[i] == '\\' || static_cast<unsigned char>(text[i]) >= 0x80) {
          return std::nullopt;
        } else {
          out += text[i];
        }
      }
      return out;
  }
  return std::nullopt;
}

bool bytes_type(const DataType& t) { return t.is<DT::Binary>() || t.is<DT::VarBinary>() || t.is<DT::Blob>(); }

// A text literal cast to bytes that the target would read as other bytes, or refuse: the source's
// bytes as the target's bytes literal.
Outcome text_cast_to_bytes(Expression& node, const Pair& pair) {
  const Cast& c = cast_of(node);
  const CompactText* text = string_text(c.this_);
  if (!text || !bytes_type(c.to) || c.format || c.default_ || pair.source == pair.target) return Outcome::decline();
  const TextAsBytes from = text_as_bytes(pair.source);
  if (from == TextAsBytes::Unknown || text_as_bytes(pair.target) == TextAsBytes::Unknown) return Outcome::decline();
  const std::optional<std::string> bytes = text_bytes(std::string_view(*text), from);
  if (!bytes || bytes == text_bytes(std::string_view(*text), text_as_bytes(pair.target))) return Outcome::decline();
  if (const auto* b = c.to.get_if<DT::Binary>(); b && b->length) return Outcome::decline();
  return Outcome::done(hex_bytes_literal(upper_hex(*bytes), pair));
}

// A PostgreSQL bit string cast to an integer is the number its bits spell in the integer's width,
// the top bit its sign; a target reading X'..' as bytes would count something else.
Outcome bit_string_cast_to_integer(Expression& node, const Pair& pair) {
  if (!pair.from(kHexStringBits) || pair.to(kHexStringBits)) return Outcome::decline();
  const Cast& c = cast_of(node);
  const Literal* lit = c.this_.get_if<Kind::Literal>();
  const auto* h = lit ? lit->get_if<Literal::HexString>() : nullptr;
  const int width = c.to.is<DT::Int>() ? 32 : c.to.is<DT::BigInt>() ? 64 : 0;
  if (!h || !width || h->_0.view().empty() || h->_0.view().size() * 4 > static_cast<std::size_t>(width))
    return Outcome::decline();
  std::uint64_t v = 0;
  for (const char ch : h->_0.view()) {
    const int d = hex_digit(ch);
    if (d < 0) return Outcome::decline();
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  std::int64_t n = static_cast<std::int64_t>(v);
  if (width == 32) n = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  if (n < 0) return Outcome::done(paren(int_lit(n)));
  return Outcome::done(int_lit(n));
}

// Bytes cast to text are read as UTF-8 text in these sources; PostgreSQL's cast writes them out in
// hex instead, so a bytes literal there is converted.
constexpr DialectSet kBytesCastAsText = DialectSet::of(D::MySQL, D::SQLite, D::TSQL, D::Fabric, D::Spark, D::Databricks,
                                                       D::Hive, D::DuckDB);
// PostgreSQL writes bytes cast to text as \x and their hex digits in lower case.
constexpr DialectSet kBytesCastAsHexText = DialectSet::of(D::PostgreSQL);

// A value the text shows to be bytes: a bytes literal, a cast to a binary type, or bytes from hex.
bool shown_as_bytes(const Expression& x) {
  if (const Literal* l = x.get_if<Kind::Literal>()) return l->get_if<Literal::HexString>() || l->get_if<Literal::ByteString>();
  if (const Cast* c = x.get_if<Kind::Cast>()) return bytes_type(c->to);
  return call_named(x, "UNHEX") || call_named(x, "FROM_HEX") || call_named(x, "DECODE");
}

Outcome bytes_literal_cast_to_text_for_postgres(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  const bool text_type = c.to.is<DT::VarChar>() || c.to.is<DT::Char>() || c.to.is<DT::Text>() || c.to.is<DT::String>();
  if (!text_type || c.format || c.default_ || !shown_as_bytes(c.this_) || pair.source == pair.target)
    return Outcome::decline();
  if (pair.to(kBytesCastAsHexText) && pair.from(kBytesCastAsText)) {
    c.this_ = call("CONVERT_FROM", args_of(std::move(c.this_), Expression::string_literal_owned("UTF8")));
    // MySQL's CHAR without a length is any text; CONVERT_FROM's is already.
    if (const auto* ch = c.to.get_if<DT::Char>(); ch && !ch->length) {
      Expression text = std::move(c.this_);
      return Outcome::done(std::move(text));
    }
    return Outcome::done(std::move(node));
  }
  if (!pair.from(kBytesCastAsHexText) || !pair.to(kBytesCastAsText)) return Outcome::decline();
  UnaryFunc lower;
  lower.this_ = call("HEX", args_of(std::move(c.this_)));
  DPipe joined;
  joined.this_ = str_lit("\\x");
  joined.expression = Expression::make<Kind::Lower>(std::move(lower));
  return Outcome::done(Expression::make<Kind::DPipe>(std::move(joined)));
}

// INITCAP starts a word after whitespace only in the first set; the other dialects start one after
// any character that is no letter or digit ('a-b' is 'A-B' there, 'A-b' here).
constexpr DialectSet kInitcapWordsByWhitespace = DialectSet::of(D::Spark, D::Databricks, D::Hive);
constexpr DialectSet kInitcapWordsByPunctuation =
    DialectSet::of(D::PostgreSQL, D::Redshift, D::Oracle, D::Snowflake, D::BigQuery, D::CockroachDB, D::Materialize,
                   D::RisingWave);

Outcome initcap_word_breaks(Expression&, const Pair& pair) {
  if (!(pair.from(kInitcapWordsByWhitespace) && pair.to(kInitcapWordsByPunctuation)) &&
      !(pair.from(kInitcapWordsByPunctuation) && pair.to(kInitcapWordsByWhitespace)))
    return Outcome::decline();
  return Outcome::done(unexpected(Error::unsupported("INITCAP with words broken otherwise", dialect_name(pair.target))));
}

// ---- conditional, numeric and date nodes

// The spelling the source used (IFNULL, NVL) is not the target's.
Outcome nvl_spelling_cleared(Expression& node, const Pair&) {
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  if (!f.original_name) return Outcome::decline();
  f.original_name.reset();
  return Outcome::done(std::move(node));
}

Outcome ifnull_spelling_cleared(Expression& node, const Pair& pair) {
  VarArgFunc& f = *node.get_as<VarArgFunc>();
  if (!f.original_name || *f.original_name != "IFNULL" || (pair.from(kBigQuery) && pair.to(kBigQuery)))
    return Outcome::decline();
  f.original_name.reset();
  return Outcome::done(std::move(node));
}

constexpr DialectSet kDecodeKeepers = DialectSet::of(D::Snowflake, D::Oracle);

// DECODE as a CASE in which a NULL search value matches a NULL.
Outcome decode_as_case(Expression& node, const Pair& pair) {
  if (pair.to(kDecodeKeepers)) return Outcome::decline();
  return run_action(Action::DecodeAsCase, node, pair);
}

Outcome try_cast_number_as_guarded_cast(Expression& node, const Pair& pair);
Outcome try_cast_refused_where_untestable(Expression& node, const Pair& pair);

// TRY_TO_NUMBER without a format or size is a TRY_CAST to NUMBER(38, 0), the call's own default (a
// fraction rounds), written as TRY_CAST's rules write it: a text that is no number gives NULL.
Outcome try_to_number_as_try_cast(Expression x, const Pair& pair) {
  Cast c;
  c.this_ = std::move(x);
  c.to = DataType(DT::Decimal{38u, 0u});
  Expression cast = Expression::make<Kind::TryCast>(std::move(c));
  for (Rule rule : {&try_cast_number_as_guarded_cast, &try_cast_refused_where_untestable}) {
    Outcome o = rule(cast, pair);
    if (!o.declined()) return o;
  }
  return Outcome::done(std::move(cast));
}

Outcome to_number_as_double(Expression& node, const Pair& pair) {
  ToNumber& t = node.get<Kind::ToNumber>();
  if (t.format || t.precision || t.scale || pair.to(DialectSet::of(D::Snowflake, D::Oracle, D::Teradata)))
    return Outcome::decline();
  if (t.safe) return try_to_number_as_try_cast(std::move(t.this_), pair);
  return Outcome::done(cast_node(std::move(t.this_), DataType(DT::Double{})));
}

// ---- casts and numerics area: TO_NUMBER with a digits-only format

// The digits of a format such as '999.99' or 'FM0.00' before and after its point; nothing for a
// format with signs, groups, currency or exponents, which only TO_NUMBER itself reads.
std::optional<std::pair<std::uint32_t, std::uint32_t>> plain_number_format(std::string_view f) {
  if (f.size() >= 2 && (f[0] == 'F' || f[0] == 'f') && (f[1] == 'M' || f[1] == 'm')) f.remove_prefix(2);
  std::uint32_t before = 0, after = 0;
  bool point = false;
  for (char ch : f) {
    if (ch == '9' || ch == '0') {
      ++(point ? after : before);
    } else if ((ch == '.' || ch == 'D' || ch == 'd') && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (before + after == 0 || before + after > 38) return std::nullopt;
  return std::make_pair(before + after, after);
}

// Targets without TO_NUMBER read a PostgreSQL digits-only format as the exact decimal it
// describes. Other sources' calls stay as written.
Outcome to_number_with_plain_format(Expression& node, const Pair& pair) {
  ToNumber& t = node.get<Kind::ToNumber>();
  if (!pair.from(kPostgresPair) || !pair.to(kDuckDB | kMysqlPair | kSQLite) || !t.format || t.nlsparam ||
      t.precision || t.scale || t.safe)
    return Outcome::decline();
  const auto* format = string_text(*t.format);
  const auto digits = format ? plain_number_format(*format) : std::nullopt;
  if (!digits) return Outcome::decline();
  Expression value = cast_node(std::move(t.this_), DataType(DT::Decimal{digits->first, digits->second}));
  // SQLite's DECIMAL only gives numeric affinity: the scale is kept by rounding.
  if (pair.to(kSQLite))
    value = call("ROUND", args_of(std::move(value), int_lit(static_cast<std::int64_t>(digits->second))));
  return Outcome::done(std::move(value));
}

// MONTHS_BETWEEN counts whole months and a fraction of 31 days, two month ends being whole.
Outcome months_between(Expression& node, const Pair& pair) {
  if (pair.to(kHiveFamily)) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  if (pair.to(DialectSet::of(D::Snowflake, D::Redshift)))
    return Outcome::done(call("DATEDIFF", args_of(ident_node("MONTH"), std::move(f.expression), std::move(f.this_))));
  if (pair.to(kTrinoFamily))
    return Outcome::done(call("DATE_DIFF", args_of(str_lit("MONTH"), std::move(f.expression), std::move(f.this_))));
  Outcome by_fields = months_between_by_fields(f.this_, f.expression, months_between_rounds(pair), pair);
  return by_fields.declined() ? Outcome::keep() : std::move(by_fields);
}

// INTERVAL '5' DAY as INTERVAL '5 DAY', the unit inside the string.
constexpr DialectSet kUnitInTextTargets = DialectSet::of(D::PostgreSQL, D::Snowflake, D::Redshift);

Outcome interval_unit_into_text(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.to(kUnitInTextTargets) || !i.this_ || !is_string_literal(*i.this_) ||
      !i.unit)
    return Outcome::decline();
  const auto* simple = i.unit->get_if<IntervalUnitSpec::Simple>();
  if (!simple) return Outcome::keep();
  // The generator writes a count of quarters as months where the text has no quarters.
  if (simple->unit == IntervalUnit::Quarter && !generator_dialect_facts(pair.target).interval_quarters) return Outcome::keep();
  Interval out;
  out.this_ = Expression::string_literal_owned(*string_text(*i.this_) + " " + std::string(variant_keyword(simple->unit)));
  return Outcome::done(Expression::make<Kind::Interval>(std::move(out)));
}

// INTERVAL (1) MONTH, a literal count in parentheses, has its count inside the interval's text
// there; a computed count is the date steps' to write.
Outcome interval_parenthesised_count_for_text(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.to(kUnitInTextTargets) || !i.this_ || !i.this_->is(Kind::Paren) || !i.unit) return Outcome::decline();
  const auto* simple = i.unit->get_if<IntervalUnitSpec::Simple>();
  if (!simple || (simple->unit == IntervalUnit::Quarter && !generator_dialect_facts(pair.target).interval_quarters))
    return Outcome::decline();
  const Expression* inner = &*i.this_;
  inner = &without_parens(*inner);
  const std::optional<std::string> count = signed_count_text(*inner);
  if (!count) return Outcome::decline();
  Interval out;
  out.this_ = Expression::string_literal_owned(*count + " " + std::string(variant_keyword(simple->unit)));
  return Outcome::done(Expression::make<Kind::Interval>(std::move(out)));
}

// ---- casts and numerics area: interval texts where the target reads only an amount and a unit

// MySQL reads INTERVAL '2' DAY, not INTERVAL '2 days'.
Outcome interval_text_split_for_mysql(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.to(kMysqlPair) || pair.from(kMysqlPair) || !i.this_ || !is_string_literal(*i.this_) || i.unit)
    return Outcome::decline();
  Expression out = interval_text_to_interval(i.this_->clone(), pair.target);
  if (!out.is(Kind::Interval) || !out.get<Kind::Interval>().unit) return Outcome::decline();
  return Outcome::done(std::move(out));
}

// MySQL has microseconds but no milliseconds among its interval units: a thousand to one.
Outcome milliseconds_as_microseconds(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.to(kMysqlFamily | DialectSet::of(DialectType::TiDB)) || !i.this_ || !i.unit) return Outcome::decline();
  auto* simple = i.unit->get_if<IntervalUnitSpec::Simple>();
  if (!simple || simple->unit != IntervalUnit::Millisecond) return Outcome::decline();
  const std::optional<std::string> count = signed_count_text(*i.this_);
  if (count && count->find_first_of(".eE") == std::string::npos && count->size() < 15) {
    i.this_ = str_lit(*count + "000");
  } else {
    Expression n = std::move(*i.this_);
    i.this_ = paren(binary<Kind::Mul>(paren(std::move(n)), int_lit(1000)));
  }
  simple->unit = IntervalUnit::Microsecond;
  return Outcome::keep();
}

// MySQL rounds a fractional number count of any unit but seconds half away from zero (INTERVAL
// 1.5 DAY adds two days) and cuts the same count written as a string ('1.5' adds one). A target
// whose reader keeps the number as MySQL's does gets it as written; any other the whole count
// MySQL takes. A count of seconds keeps its fraction, as text like any other count.
Outcome mysql_fractional_interval_count(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.from(kMysqlPair) || parser_features(pair.target).interval_fraction_number || !i.this_ || !i.unit)
    return Outcome::decline();
  const auto* simple = i.unit->get_if<IntervalUnitSpec::Simple>();
  const Expression* inner = &*i.this_;
  while (const UnaryOp* neg = inner->get_if<Kind::Neg>()) inner = &neg->this_;
  const bool number = number_text(*inner) != nullptr;
  const std::optional<std::string> text = signed_count_text(*i.this_);
  if (!simple || !text || !is_fractional_count(*text)) return Outcome::decline();
  if (simple->unit == IntervalUnit::Second) {
    if (!number || !i.this_->is(Kind::Literal)) return Outcome::decline();
    i.this_ = str_lit(*text);
    return Outcome::keep();
  }
  std::optional<std::string> whole = whole_count_text(*text, number);
  if (!whole)
    return Outcome::done(unexpected(Error::unsupported(
        "a fractional count of INTERVAL n " + std::string(variant_keyword(simple->unit)), dialect_name(pair.target))));
  i.this_ = str_lit(*whole);
  return Outcome::keep();
}

// The next finer part of a span of units and how many of it the part holds.
struct SpanStep {
  IntervalUnit from;
  IntervalUnit to;
  std::int64_t factor;
};
constexpr SpanStep kSpanSteps[] = {
    {IntervalUnit::Year, IntervalUnit::Month, 12},      {IntervalUnit::Day, IntervalUnit::Hour, 24},
    {IntervalUnit::Hour, IntervalUnit::Minute, 60},     {IntervalUnit::Minute, IntervalUnit::Second, 60},
    {IntervalUnit::Second, IntervalUnit::Microsecond, 1000000},
};

// MySQL's text of a span ('1 2' DAY_HOUR, '-1:30' HOUR_MINUTE) as one count of its last unit. Its
// reader takes any other character between the numbers, a leading minus for the whole and, with
// fewer numbers than parts, the last parts ('1:10' DAY_SECOND is a minute and ten seconds). Nothing
// for more numbers than parts, a microsecond part of other than six digits (MySQL and MariaDB read
// a shorter one differently) or a text not of that shape.
std::optional<std::string> mysql_span_count(std::string_view text, const IntervalSpan& span) {
  std::vector<std::int64_t> factors;  // of each part after the first, in the last unit's terms
  for (IntervalUnit u = span.this_; u != span.expression;) {
    const SpanStep* step = std::ranges::find(kSpanSteps, u, &SpanStep::from);
    if (step == std::end(kSpanSteps)) return std::nullopt;
    factors.push_back(step->factor);
    u = step->to;
  }
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  std::vector<std::string_view> numbers;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start || i - start > 9) return std::nullopt;
    numbers.push_back(text.substr(start, i - start));
    if (i == text.size()) break;
    if (text[i] != ' ' && text[i] != ':' && text[i] != '-' && text[i] != '.') return std::nullopt;
    if (++i == text.size()) return std::nullopt;
  }
  if (numbers.empty() || numbers.size() > factors.size() + 1) return std::nullopt;
  if (span.expression == IntervalUnit::Microsecond && numbers.size() > 1 && numbers.back().size() != 6) return std::nullopt;
  // The numbers are the last parts: each counts in the units of the parts after it.
  std::int64_t total = 0;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    std::int64_t value = 0;
    std::from_chars(numbers[k].data(), numbers[k].data() + numbers[k].size(), value);
    for (std::size_t f = factors.size() + 1 - numbers.size() + k; f < factors.size(); ++f)
      if (__builtin_mul_overflow(value, factors[f], &value)) return std::nullopt;
    if (__builtin_add_overflow(total, value, &total)) return std::nullopt;
  }
  return (negative && total != 0 ? "-" : "") + std::to_string(total);
}

Outcome interval_in_target_form(Expression& node, const Pair& pair);

// A span of units read from MySQL (DAY_HOUR) for a target whose reader has no such unit: the
// same span as one count of its last unit (26 HOUR), refused where the text has no exact count.
Outcome mysql_span_as_one_unit(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  const auto* span = i.unit ? i.unit->get_if<IntervalUnitSpec::Span>() : nullptr;
  if (!span || !pair.from(kMysqlPair) || pair.to(kGeneric) || parser_features(pair.target).underscore_interval_spans)
    return Outcome::decline();
  const CompactText* text = i.this_ ? string_text(*i.this_) : nullptr;
  const std::optional<std::string> count = text ? mysql_span_count(*text, span->_0) : std::nullopt;
  if (!count)
    return Outcome::done(unexpected(Error::unsupported("an interval with a compound unit", dialect_name(pair.target))));
  const IntervalUnit unit = span->_0.expression;
  i.this_ = str_lit(*count);
  i.unit.emplace(IntervalUnitSpec::Simple{unit, false});
  return interval_in_target_form(node, pair);
}

using CountAndUnit = std::pair<std::string, IntervalUnit>;

// The literal count of an interval of one unit and that unit, written apart (INTERVAL '5' DAY) or
// in one string (INTERVAL '5 days'); nothing for a computed count, a span or a text of more parts.
std::optional<CountAndUnit> interval_count_and_unit(const Interval& i) {
  if (!i.this_) return std::nullopt;
  if (i.unit) {
    const auto* simple = i.unit->get_if<IntervalUnitSpec::Simple>();
    std::optional<std::string> text = signed_count_text(*i.this_);
    if (!simple || !text) return std::nullopt;
    return CountAndUnit(std::move(*text), simple->unit);
  }
  const CompactText* whole_text = string_text(*i.this_);
  auto split = whole_text ? parser::split_interval_string(*whole_text) : std::nullopt;
  const auto* simple = split ? split->second.get_if<IntervalUnitSpec::Simple>() : nullptr;
  if (!simple) return std::nullopt;
  return CountAndUnit(std::move(split->first), simple->unit);
}

// PostgreSQL and DuckDB cut a fractional count of a unit written apart ('1.5' DAY is a day; a
// count of seconds keeps its fraction) and take a one-string interval's fraction as its share of
// the unit ('1.5 days' is a day and a half). Another dialect gets that span as a whole count (36
// HOUR); a fraction of a month or a year, which they count in days or whole months, is refused.
constexpr DialectSet kCuttingSources = kPostgreSQL | kDuckDB;

Outcome postgres_fractional_interval_count(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  // The generic dialect keeps the interval as read, runs on no engine.
  if (!pair.from(kCuttingSources) || !i.this_ || pair.to(kGeneric)) return Outcome::decline();
  const bool one_string = !i.unit;
  if (one_string && pair.to(kCuttingSources)) return Outcome::decline();
  const std::optional<CountAndUnit> read = interval_count_and_unit(i);
  if (!read) return Outcome::decline();
  const std::string& text = read->first;
  const IntervalUnit unit = read->second;
  if (!is_fractional_count(text)) return Outcome::decline();
  const bool seconds = unit == IntervalUnit::Second || unit == IntervalUnit::Millisecond || unit == IntervalUnit::Microsecond;
  std::optional<std::pair<std::string, IntervalUnit>> whole;
  if (!one_string && !seconds) {
    // DuckDB keeps the count apart and cuts it alike; PostgreSQL's own writer moves it into the
    // text, where it would count whole.
    if (pair.to(kDuckDB)) return Outcome::decline();
    if (std::optional<std::string> cut = whole_count_text(text, false)) whole.emplace(std::move(*cut), unit);
  } else if (!pair.to(kWholeCountTargets) && unit == IntervalUnit::Second) {
    // A target that counts seconds with their fraction gets them so (not every one has a finer unit).
    if (!one_string) return Outcome::decline();
    whole.emplace(text, unit);
  } else if (!one_string && !pair.to(kWholeCountTargets)) {
    return Outcome::decline();
  } else {
    whole = fraction_in_smaller_unit(text, unit);
  }
  if (!whole)
    return Outcome::done(unexpected(Error::unsupported(
        "a fractional count of INTERVAL n " + std::string(variant_keyword(unit)), dialect_name(pair.target))));
  i.this_ = str_lit(whole->first);
  i.unit.emplace(IntervalUnitSpec::Simple{whole->second, false});
  return interval_in_target_form(node, pair);
}

// A target whose reader takes the unit out of a one-string interval gets the split it would read,
// so that its own text formats to itself.
Outcome interval_text_split_as_read(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!parser_features(pair.target).interval_string_units || !i.this_ || i.unit) return Outcome::decline();
  const CompactText* text = string_text(*i.this_);
  if (!text) return Outcome::decline();
  auto split = parser::split_interval_string(*text);
  if (!split) return Outcome::decline();
  i.this_ = str_lit(split->first);
  i.unit = std::move(split->second);
  return Outcome::keep();
}

// PostgreSQL reads a sign apart from its count ('1 month - 1 day') and a plus before one; DuckDB
// reads neither, and refuses the text: the minus joined to its count, the plus dropped.
Outcome interval_text_signs_for_duckdb(Expression& node, const Pair& pair) {
  Interval& i = node.get<Kind::Interval>();
  if (!pair.from(kPostgreSQL) || !pair.to(kDuckDB) || !i.this_ || i.unit) return Outcome::decline();
  const CompactText* text = string_text(*i.this_);
  if (!text) return Outcome::decline();
  const std::string_view t = text->view();
  std::string out;
  out.reserve(t.size());
  bool changed = false;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char ch = t[k];
    const bool starts_term = (ch == '-' || ch == '+') && (k == 0 || t[k - 1] == ' ');
    std::size_t next = k + 1;
    while (starts_term && next < t.size() && t[next] == ' ') ++next;
    if (!starts_term || next == t.size() || t[next] < '0' || t[next] > '9' || (ch == '-' && next == k + 1)) {
      out += ch;
      continue;
    }
    if (ch == '-') out += '-';
    k = next - 1;
    changed = true;
  }
  if (!changed) return Outcome::decline();
  i.this_ = str_lit(out);
  return Outcome::keep();
}

// Oracle's interval literal holds at most two digits of count and has no weeks or quarters ('100'
// DAY does not read), and it reads no unit inside the text: a one-string interval is split, and a
// longer count, weeks or quarters go in through NUMTODSINTERVAL or NUMTOYMINTERVAL, which take any
// number.
// MySQL's and BigQuery's intervals stand in DATE_ADD calls, whose own rewrite writes the sum, or
// in a sum, whose rule writes them.
Outcome interval_literal_for_oracle(Expression& node, const Pair& pair) {
  if (!pair.to(kOracle) || pair.from(kOracle | kMysqlPair | kBigQuery)) return Outcome::decline();
  return oracle_interval_literal(node);
}

}  // namespace

Outcome oracle_interval_literal(Expression& node) {
  Interval& i = node.get<Kind::Interval>();
  if (!i.this_) return Outcome::decline();
  const std::optional<CountAndUnit> read = interval_count_and_unit(i);
  if (!read) return Outcome::decline();
  std::string text = read->first;
  IntervalUnit unit = read->second;
  const bool negative = text.starts_with('-');
  std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  const bool whole = !digits.empty() && std::ranges::all_of(digits, [](char ch) { return ch >= '0' && ch <= '9'; });
  // Quarters, which Oracle's intervals have not got, as three months each.
  std::string months;
  if (whole && unit == IntervalUnit::Quarter && digits.size() < 16) {
    months = std::to_string(std::stoll(std::string(digits)) * 3);
    digits = months;
    text = (negative ? "-" : "") + months;
    unit = IntervalUnit::Month;
  }
  const bool literal_holds = digits.size() <= 2 && unit != IntervalUnit::Week && unit != IntervalUnit::Quarter;
  if (whole && !literal_holds)
    if (std::optional<Expression> call = oracle_interval_call(negative ? neg_node(num_lit(digits)) : num_lit(digits), unit))
      return Outcome::done(std::move(*call));
  if (i.unit && months.empty()) return Outcome::decline();
  i.this_ = str_lit(text);
  i.unit.emplace(IntervalUnitSpec::Simple{unit, false});
  return Outcome::keep();
}

namespace {

Outcome current_user_call(Expression&, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::Snowflake) | kSparkPair)) return Outcome::decline();
  return Outcome::done(call("CURRENT_USER"));
}

// x op ANY(array) as EXISTS(array, y -> x op y) in the Hive family.
Outcome any_over_array_for_hive(Expression& node, const Pair& pair) {
  QuantifiedExpr& q = node.get<Kind::Any>();
  if (!pair.from(kPostgreSQL) || !pair.to(kHiveFamily) || !q.op || q.subquery.is(Kind::Select) ||
      q.subquery.is(Kind::Subquery))
    return Outcome::decline();
  Expression x = std::move(q.this_);
  const std::string parameter = free_lambda_parameter(x);
  Expression y = ident_node(parameter);
  Expression test;
  switch (*q.op) {
    case QuantifiedOp::Eq: test = binary<Kind::Eq>(std::move(x), std::move(y)); break;
    case QuantifiedOp::Neq: test = binary<Kind::Neq>(std::move(x), std::move(y)); break;
    case QuantifiedOp::Lt: test = binary<Kind::Lt>(std::move(x), std::move(y)); break;
    case QuantifiedOp::Lte: test = binary<Kind::Lte>(std::move(x), std::move(y)); break;
    case QuantifiedOp::Gt: test = binary<Kind::Gt>(std::move(x), std::move(y)); break;
    case QuantifiedOp::Gte: test = binary<Kind::Gte>(std::move(x), std::move(y)); break;
  }
  return Outcome::done(call("EXISTS", args_of(std::move(q.subquery), lambda1(parameter, std::move(test)))));
}

// x op ANY (ARRAY[a, b]) and x op ALL (ARRAY[a, b]) for a target without arrays: the list's
// comparisons joined by OR (ANY) or AND (ALL), which give the quantifier's three values; = ANY
// and <> ALL as IN and NOT IN. Over an empty list ANY is false and ALL true. An operand that a
// chain would repeat must be a column or a literal.
Outcome quantified_array_as_list(Expression& node, const Pair& pair) {
  if (generator_dialect_facts(pair.target).array_values) return Outcome::decline();
  const bool any = node.is(Kind::Any);
  QuantifiedExpr& q = any ? node.get<Kind::Any>() : node.get<Kind::All>();
  std::vector<Expression>* items = nullptr;
  if (Array* a = q.subquery.get_if<Kind::Array>()) items = &a->expressions;
  else if (ArrayConstructor* c = q.subquery.get_if<Kind::ArrayFunc>()) items = &c->expressions;
  if (!q.op || !items) return Outcome::decline();
  if (items->empty()) return Outcome::done(bool_node(!any));
  const QuantifiedOp op = *q.op;
  if ((any && op == QuantifiedOp::Eq) || (!any && op == QuantifiedOp::Neq)) {
    In in;
    in.this_ = std::move(q.this_);
    in.expressions = std::move(*items);
    in.not_ = !any;
    return Outcome::done(Expression::make<Kind::In>(std::move(in)));
  }
  if (!q.this_.is(Kind::Column) && !q.this_.is(Kind::Literal)) return Outcome::decline();
  auto compare = [&](Expression item) {
    Expression x = q.this_.clone();
    switch (op) {
      case QuantifiedOp::Eq: return binary<Kind::Eq>(std::move(x), std::move(item));
      case QuantifiedOp::Neq: return binary<Kind::Neq>(std::move(x), std::move(item));
      case QuantifiedOp::Lt: return binary<Kind::Lt>(std::move(x), std::move(item));
      case QuantifiedOp::Lte: return binary<Kind::Lte>(std::move(x), std::move(item));
      case QuantifiedOp::Gt: return binary<Kind::Gt>(std::move(x), std::move(item));
      case QuantifiedOp::Gte: break;
    }
    return binary<Kind::Gte>(std::move(x), std::move(item));
  };
  Expression chain = compare(std::move((*items)[0]));
  for (std::size_t i = 1; i < items->size(); ++i) {
    Expression next = compare(std::move((*items)[i]));
    chain = any ? binary<Kind::Or>(std::move(chain), std::move(next)) : binary<Kind::And>(std::move(chain), std::move(next));
  }
  return Outcome::done(paren(std::move(chain)));
}

// ---- struct and map constructors

using NamedItems = std::vector<std::pair<std::string, Expression>>;

std::optional<NamedItems> named_items(const Expression& node) {
  NamedItems items;
  if (const Struct* st = node.get_if<Kind::Struct>()) {
    for (const auto& [name, value] : st->fields) {
      if (name)
        items.emplace_back(*name, value.clone());
      else if (const NamedArgument* arg = value.get_if<Kind::NamedArgument>())
        items.emplace_back(arg->name.name, arg->value.clone());
      else
        items.emplace_back(std::string(), value.clone());
    }
    return items;
  }
  const MapConstructor* m = node.get_if<Kind::MapFunc>();
  if (!m || !m->curly_brace_syntax) return std::nullopt;
  for (std::size_t i = 0; i < m->keys.size() && i < m->values.size(); ++i) {
    std::string name;
    if (const CompactText* t = string_text(m->keys[i]))
      name = *t;
    else if (const Identifier* id = m->keys[i].get_if<Kind::Identifier>())
      name = id->name;
    items.emplace_back(std::move(name), m->values[i].clone());
  }
  return items;
}

std::optional<DataType> value_type(const Expression& v) {
  if (v.is(Kind::Boolean)) return DataType(DT::Boolean{});
  if (is_string_literal(v)) return DataType(DT::VarChar{});
  if (const CompactText* n = number_text(v))
    return n->find('.') != std::string::npos ? DataType(DT::Double{}) : DataType(DT::Int{std::nullopt, true});
  return std::nullopt;
}

// DuckDB's structs and {k: v} maps as BigQuery's STRUCT or a typed ROW of the Trino pair.
Outcome duckdb_struct_for_bigquery_and_trino(Expression& node, const Pair& pair) {
  if (!pair.from(kDuckDB) || !pair.to(DialectSet::of(D::BigQuery, D::Trino, D::Presto))) return Outcome::decline();
  std::optional<NamedItems> items = named_items(node);
  if (!items) return Outcome::decline();
  std::vector<Expression> args;
  if (pair.to(kBigQuery)) {
    for (auto& [name, value] : *items) {
      if (name.empty()) {
        args.push_back(std::move(value));
        continue;
      }
      Alias a;
      a.this_ = std::move(value);
      a.alias = make_identifier(name);
      args.push_back(Expression::make<Kind::Alias>(std::move(a)));
    }
    return Outcome::done(call("STRUCT", std::move(args)));
  }
  DT::Struct type;
  type.nested = true;
  bool typed = !items->empty();
  for (auto& [name, value] : *items) {
    if (typed) {
      if (std::optional<DataType> t = value_type(value))
        type.fields.push_back(StructField{name, std::move(*t), {}, {}});
      else
        typed = false;
    }
    args.push_back(std::move(value));
  }
  Expression row = call("ROW", std::move(args));
  if (!typed) return Outcome::done(std::move(row));
  return Outcome::done(cast_node(std::move(row), DataType(std::move(type))));
}

Outcome map_from_arrays(Expression& node, const Pair& pair) {
  if (pair.to(kSparkPair)) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  return Outcome::done(
      call(pair.to(kSnowflake) ? "OBJECT_CONSTRUCT" : "MAP", args_of(std::move(f.this_), std::move(f.expression))));
}

// ---- array constructors, element access, JSON keys and text

Expression array_call(std::vector<Expression> elements) { return call("ARRAY", std::move(elements)); }
Expression array_constructor(std::vector<Expression> elements, bool brackets) {
  ArrayConstructor a;
  a.expressions = std::move(elements);
  a.bracket_notation = brackets;
  return Expression::make<Kind::ArrayFunc>(std::move(a));
}

Outcome array_literal_for_postgres_family(Expression& node, const Pair& pair) {
  std::vector<Expression>& e = node.get<Kind::Array>().expressions;
  if (pair.to(kRedshift)) return Outcome::done(array_call(std::move(e)));
  if (pair.to(kPostgreSQL)) return Outcome::done(array_constructor(std::move(e), false));
  return Outcome::decline();
}

Outcome bigquery_brackets_for_redshift(Expression& node, const Pair& pair) {
  ArrayConstructor& a = node.get<Kind::ArrayFunc>();
  if (!a.bracket_notation || !pair.from(kBigQuery) || !pair.to(kRedshift)) return Outcome::decline();
  return Outcome::done(array_call(std::move(a.expressions)));
}

// These targets write an array constructor in brackets.
Outcome array_constructor_in_brackets(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets = DialectSet::of(D::BigQuery, D::Snowflake, D::DuckDB, D::ClickHouse,
                                                        D::StarRocks) | kHiveFamily | kTrinoFamily;
  ArrayConstructor& a = node.get<Kind::ArrayFunc>();
  if (a.bracket_notation || !pair.to(kTargets)) return Outcome::decline();
  a.bracket_notation = true;
  a.use_list_keyword = false;
  return Outcome::done(std::move(node));
}

// The element count of an array, as the target's subscript counts it.
Expression element_count(Expression a, const Pair& pair) {
  UnaryFunc u;
  u.this_ = std::move(a);
  return pair.to(kPostgreSQL) ? Expression::make<Kind::Cardinality>(std::move(u)) : Expression::make<Kind::ArrayLength>(std::move(u));
}

// The index a subscript from the first element reads for ELEMENT_AT's, which counts a negative
// one back from the end (-1 the last element); nothing where the array or an index the text does
// not show cannot be repeated.
std::optional<Expression> index_from_end(const Expression& a, Expression i, const Pair& pair) {
  // A map's key, a text or under a map built in place, is no index.
  const Function* f = a.get_if<Kind::Function>();
  if (string_text(i) || a.is(Kind::Map) || a.is(Kind::VarMap) || a.is(Kind::MapFunc) || (f && iequals(f->name, "MAP")))
    return i;
  if (const std::optional<std::int64_t> v = numeric_literal_sign_value(i)) {
    if (*v >= 0) return i;
    if (transforms::unrepeatable(a) || *v < -(std::int64_t{1} << 40)) return std::nullopt;
    return plus_constant(element_count(a.clone(), pair), *v + 1);
  }
  if (transforms::unrepeatable(a) || transforms::unrepeatable(i)) return std::nullopt;
  Expression back = binary<Kind::Add>(plus_constant(element_count(a.clone(), pair), 1), grouped_copy(i));
  Expression negative = binary<Kind::Lt>(i.clone(), int_lit(0));
  return case_node(std::nullopt, when_of(std::move(negative), std::move(back)), std::move(i));
}

Outcome element_at(Expression& node, const Pair& pair) {
  if (!pair.to(DialectSet::of(D::PostgreSQL, D::BigQuery, D::DuckDB))) return Outcome::decline();
  BinaryFunc& f = *node.get_as<BinaryFunc>();
  // DuckDB's ELEMENT_AT takes maps only; its subscript reads an array's index as ELEMENT_AT does.
  if (pair.to(kDuckDB)) {
    Subscript s;
    s.this_ = std::move(f.this_);
    s.index = std::move(f.expression);
    return Outcome::done(Expression::make<Kind::Subscript>(std::move(s)));
  }
  std::optional<Expression> index = index_from_end(f.this_, std::move(f.expression), pair);
  if (!index)
    return Outcome::done(unexpected(Error::unsupported("ELEMENT_AT from the end of an array that cannot be repeated",
                                                       dialect_name(pair.target))));
  Subscript s;
  if (pair.to(kPostgreSQL)) {
    s.this_ = paren(std::move(f.this_));
    s.index = std::move(*index);
  } else {
    s.this_ = std::move(f.this_);
    if (ArrayConstructor* a = s.this_.get_if<Kind::ArrayFunc>()) {
      a->bracket_notation = true;
      a->use_list_keyword = false;
    }
    s.index = call("SAFE_ORDINAL", args_of(std::move(*index)));
  }
  return Outcome::done(Expression::make<Kind::Subscript>(std::move(s)));
}

Outcome json_keys(Expression& node, const Pair& pair) {
  Expression& x = node.get_as<UnaryFunc>()->this_;
  if (pair.to(kSnowflake)) return Outcome::done(call("OBJECT_KEYS", args_of(std::move(x))));
  if (pair.to(kSparkPair)) return Outcome::done(call("JSON_OBJECT_KEYS", args_of(std::move(x))));
  return Outcome::decline();
}

Outcome to_json_text(Expression& node, const Pair& pair) {
  Expression& x = node.get_as<UnaryFunc>()->this_;
  if (pair.to(kBigQuery)) return Outcome::done(call("TO_JSON_STRING", args_of(std::move(x))));
  if (pair.to(DialectSet::of(D::Trino, D::Presto)))
    return Outcome::done(call("JSON_FORMAT", args_of(cast_node(std::move(x), custom_type("JSON")))));
  if (!pair.to(kDuckDB)) return Outcome::decline();
  UnaryFunc inner;
  inner.this_ = std::move(x);
  return Outcome::done(cast_node(Expression::make<Kind::ToJson>(std::move(inner)), DataType(DT::Text{})));
}

// ---- JSON extraction on the engine targets area: variant paths, JSON_QUERY and JSON_VALUE


Expression arrow_extract(Kind kind, Expression doc, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(doc);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return kind == Kind::JsonExtractScalar ? Expression::make<Kind::JsonExtractScalar>(std::move(j))
                                         : Expression::make<Kind::JsonExtract>(std::move(j));
}

bool is_variant_path(const Expression& e) {
  const JSONExtract* x = e.get_if<Kind::JSONExtract>();
  return x && x->variant_extract;
}

// Where the source's colon path answers text, it is GET_JSON_OBJECT's path, whose rules write the
// text of a scalar on the engines; elsewhere the path is the variant it is in Snowflake.
Outcome colon_path_as_text(Expression& node, const Pair& pair) {
  if (!is_variant_path(node) || !dialect_semantics(pair.source).colon_path_gives_text ||
      !pair.to(kPostgreSQL | kDuckDB | kSQLite | kMysqlPair))
    return Outcome::decline();
  JSONExtract& x = node.get<Kind::JSONExtract>();
  const CompactText* text = string_text(x.expression);
  if (!text) return Outcome::decline();
  Expression path = str_lit(rooted_variant_path(*text));
  Expression get = call("GET_JSON_OBJECT", args_of(std::move(x.this_), std::move(path)));
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(get), pair.source, pair.target));
}

// SQLite has no GET_PATH: the path is the arrow extraction, which keeps JSON as JSON.
Outcome variant_path_for_sqlite(Expression& node, const Pair& pair) {
  if (!is_variant_path(node) || !pair.to(kSQLite)) return Outcome::decline();
  JSONExtract& x = node.get<Kind::JSONExtract>();
  const CompactText* text = string_text(x.expression);
  if (!text) return Outcome::decline();
  return Outcome::done(arrow_extract(Kind::JsonExtract, std::move(x.this_), str_lit(rooted_variant_path(*text))));
}

// Types a variant converts to from the JSON scalar it holds.
bool is_scalar_target_type(const DataType& t) {
  return t.is<DT::Boolean>() || t.is<DT::TinyInt>() || t.is<DT::SmallInt>() || t.is<DT::Int>() ||
         t.is<DT::BigInt>() || t.is<DT::Float>() || t.is<DT::Double>() || t.is<DT::Decimal>() ||
         t.is<DT::Char>() || t.is<DT::VarChar>() || t.is<DT::String>() || t.is<DT::Text>() ||
         t.is<DT::TextWithLength>() || t.is<DT::Date>() || t.is<DT::Time>() || t.is<DT::Timestamp>();
}

// The targets whose cast of a text with a fraction to an integer type refuses it (PostgreSQL) or cuts
// the fraction off (MariaDB).
constexpr DialectSet kTextToIntegerCastKeepsNoFraction = kPostgreSQL | kMysqlPair;

// A cast of a variant path converts the value the path holds, so a JSON string gives its text
// without quotes: the extraction is the text one. PostgreSQL cannot cast its JSON type to a
// scalar at all.
Outcome variant_path_cast_as_text_extraction(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || !pair.to(kJsonEngineTargets | kMysqlPair)) return Outcome::decline();
  Cast& c = cast_of(node);
  if (!is_scalar_target_type(c.to)) return Outcome::decline();
  Expression doc;
  std::optional<std::string> rooted;
  if (is_variant_path(c.this_)) {
    JSONExtract& x = c.this_.get<Kind::JSONExtract>();
    const CompactText* text = string_text(x.expression);
    if (!text) return Outcome::decline();
    rooted = rooted_variant_path(*text);
    doc = std::move(x.this_);
  } else if (JsonExtractFunc* j = c.this_.get_if<Kind::JsonExtract>(); j && j->arrow_syntax) {
    const CompactText* text = string_text(j->path);
    // A computed step converts the value it finds as the text arrow gives it.
    if (!text && computed_variant_arrow(c.this_) && pair.to(kJsonEngineTargets)) {
      c.this_ = arrow_extract(Kind::JsonExtractScalar, std::move(j->this_), std::move(j->path));
      return Outcome::done(std::move(node));
    }
    if (!text) return Outcome::decline();
    rooted = *text;
    doc = std::move(j->this_);
  } else {
    return Outcome::decline();
  }
  if (pair.to(kPostgreSQL)) {
    std::vector<Expression> args = args_of(std::move(doc));
    for (const std::string& key : parse_json_path_segments(*rooted)) {
      if (key.empty()) break;
      args.push_back(str_lit(key));
    }
    c.this_ = call("JSON_EXTRACT_PATH_TEXT", std::move(args));
  } else if (pair.to(kMysqlPair)) {
    c.this_ = mysql_json_text(std::move(doc), str_lit(*rooted));
  } else {
    c.this_ = arrow_extract(Kind::JsonExtractScalar, std::move(doc), str_lit(*rooted));
  }
  // Snowflake rounds a value with a fraction to the integer type, half away from zero.
  if (pair.to(kTextToIntegerCastKeepsNoFraction) &&
      (c.to.is<DT::TinyInt>() || c.to.is<DT::SmallInt>() || c.to.is<DT::Int>() || c.to.is<DT::BigInt>()))
    c.this_ = call("ROUND", args_of(cast_node(std::move(c.this_), DataType(DT::Decimal{65, 30}))));
  return Outcome::done(std::move(node));
}

// Snowflake compares a variant with a text or a number as the value it holds: a JSON string as its
// text without quotes, a JSON number as a number. Against such a literal the path is converted as
// its cast to that type would be, where the targets would compare their JSON (or its quoted text).
Outcome variant_compared_as_scalar(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) || !pair.to(kJsonEngineTargets | kMysqlPair)) return Outcome::decline();
  BinaryOp* op = node.get_as<BinaryOp>();
  if (!op) return Outcome::decline();
  const auto path_like = [](const Expression& e) {
    const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
    return is_variant_path(e) || (j && j->arrow_syntax && !j->hash_arrow_syntax && string_text(j->path));
  };
  Expression* path = path_like(op->left) ? &op->left : path_like(op->right) ? &op->right : nullptr;
  if (!path) return Outcome::decline();
  const Expression& other = path == &op->left ? op->right : op->left;
  const bool number = number_text(other) || (other.is(Kind::Neg) && numeric_literal_sign_value(other));
  if (!number && !string_text(other)) return Outcome::decline();
  Expression cast = cast_node(std::move(*path), number ? DataType(DT::Double{}) : DataType(DT::Text{}));
  Outcome o = variant_path_cast_as_text_extraction(cast, pair);
  if (o.declined()) {
    *path = std::move(cast_of(cast).this_);
    return Outcome::decline();
  }
  Result<Expression> scalar = std::move(o).take(cast);
  if (!scalar) return Outcome::done(std::move(scalar));
  *path = std::move(*scalar);
  return Outcome::done(std::move(node));
}

// SQLite has no JSON_EXTRACT_SCALAR, and its JSON_EXTRACT answers SQL values: the arrows keep
// the two apart (-> JSON text, ->> the scalar).
Outcome json_extraction_as_arrow_for_sqlite(Expression& node, const Pair& pair) {
  if (!pair.to(kSQLite) || pair.from(kSQLite)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (x.hash_arrow_syntax || (x.arrow_syntax && !node.is(Kind::JsonExtractScalar))) return Outcome::decline();
  x.arrow_syntax = true;
  if (const CompactText* text = string_text(x.path); text && text->starts_with("$"))
    x.path = str_lit(json_path_bracket_keys_to_dotted(*text));
  // ->> answers a JSON number as a number, which compares unequal to its text there.
  if (node.is(Kind::JsonExtractScalar)) return Outcome::done(cast_node(std::move(node), DataType(DT::Text{})));
  return Outcome::done(std::move(node));
}

bool carries_json_options(Expression& node) {
  const JsonExtractFunc& x = json_of(node);
  return x.wrapper_option || x.quotes_option || x.on_error || x.on_scalar_string;
}

// ---- casts and numerics area: JSON arrows for MySQL

// A key or index given to an arrow as MySQL's path: 'a' gives '$.a', 'a b' gives '$."a b"', 2
// gives '$[2]'; nothing for a path MySQL's own arrows read ('$.x'), a key it cannot quote or a
// computed one.
std::optional<std::string> arrow_step_as_path(const Expression& step) {
  if (const auto* n = number_text(step)) {
    if (!parse_u32(*n)) return std::nullopt;
    return "$[" + *n + "]";
  }
  const auto* key = string_text(step);
  if (!key) return std::nullopt;
  if (key->starts_with("$")) return std::nullopt;
  bool plain = !key->empty() && !(key->front() >= '0' && key->front() <= '9');
  for (char ch : *key) {
    if (ch == '"' || ch == '\\') return std::nullopt;
    plain = plain && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_');
  }
  return plain ? "$." + *key : "$.\"" + *key + "\"";
}

// MariaDB has neither the arrows nor a JSON cast; JSON_EXTRACT reads the text as it is, in MySQL
// too, and JSON_UNQUOTE gives the scalar's text as ->> does.
Outcome json_arrow_as_call_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.to(kMysqlPair) || pair.from(kMysqlPair)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (!x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  std::optional<std::string> path = arrow_step_as_path(x.path);
  // A path as the source reads it ('$.a.b' for DuckDB and SQLite, a key for PostgreSQL), in MySQL's form.
  if (!path) {
    const std::optional<std::vector<JsonPathStep>> steps = arrow_steps(x, pair);
    if (steps) path = steps_as_dotted_path(*steps);
  }
  if (!path) return Outcome::decline();
  Expression doc = std::move(x.this_);
  if (const Cast* c = doc.get_if<Kind::Cast>(); c && c->to.is<DT::Json>() && !c->format) {
    Expression text = std::move(doc.get<Kind::Cast>().this_);
    doc = std::move(text);
  }
  Expression at = Expression::string_literal_owned(std::move(*path));
  if (!node.is(Kind::JsonExtractScalar)) return Outcome::done(call("JSON_EXTRACT", args_of(std::move(doc), std::move(at))));
  if (dialect_semantics(pair.source).json_null_unquotes_as_text)
    return Outcome::done(call("JSON_UNQUOTE", args_of(call("JSON_EXTRACT", args_of(std::move(doc), std::move(at))))));
  return Outcome::done(mysql_json_text(std::move(doc), std::move(at)));
}

// MySQL's and SQLite's JSON functions and arrows read their document from text; MariaDB has no
// cast to JSON, and SQLite's makes a number of it: a document cast to JSON reaches them as the text.
Outcome json_cast_document_as_text(Expression& node, const Pair& pair) {
  if (!pair.to(kMysqlPair | kSQLite)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  const Cast* c = x.this_.get_if<Kind::Cast>();
  if (!c || !c->to.is<DT::Json>() || c->format) return Outcome::decline();
  Expression text = std::move(x.this_.get<Kind::Cast>().this_);
  x.this_ = std::move(text);
  return Outcome::done(dialects::cross_dialect_rewrite(std::move(node), pair.source, pair.target));
}

// ---- date and JSON calls area: the text extraction for MySQL, which has no JSON_EXTRACT_SCALAR
Outcome json_extract_scalar_call_for_mysql(Expression& node, const Pair& pair) {
  if (!node.is(Kind::JsonExtractScalar) || !pair.to(kMysqlPair)) return Outcome::decline();
  JsonExtractFunc& x = json_of(node);
  if (x.arrow_syntax || x.hash_arrow_syntax || carries_json_options(node)) return Outcome::decline();
  Expression doc = std::move(x.this_);
  return Outcome::done(mysql_json_text(std::move(doc), std::move(x.path)));
}

// On the engine targets JSON_VALUE is the text extraction (a string without its quotes) and
// JSON_QUERY the JSON one; PostgreSQL's functions take one key per argument, not a path.
Outcome json_query_or_value_for_engines(Expression& node, const Pair& pair) {
  if (!pair.to(kJsonEngineTargets) || pair.source == pair.target || carries_json_options(node))
    return Outcome::decline();
  const bool scalar = node.is(Kind::JsonValue);
  JsonExtractFunc& x = json_of(node);
  const CompactText* text = string_text(x.path);
  if (pair.to(kPostgreSQL) && !text) return Outcome::decline();
  Expression out;
  if (pair.to(kPostgreSQL)) {
    std::vector<Expression> args = args_of(std::move(x.this_));
    for (const std::string& key : parse_json_path_segments(*text)) {
      if (key.empty()) break;
      args.push_back(str_lit(key));
    }
    out = call(scalar ? "JSON_EXTRACT_PATH_TEXT" : "JSON_EXTRACT_PATH", std::move(args));
  } else {
    out = arrow_extract(scalar ? Kind::JsonExtractScalar : Kind::JsonExtract, std::move(x.this_), std::move(x.path));
    // SQLite's ->> answers a JSON number as a number, which compares unequal to its text there.
    if (scalar && pair.to(kSQLite)) out = cast_node(std::move(out), DataType(DT::Text{}));
  }
  // RETURNING names the type of the answer.
  if (x.returning) out = cast_node(std::move(out), std::move(*x.returning));
  return Outcome::done(std::move(out));
}

// SQLite keeps JSON as text, and a JSON type name there has numeric affinity: the cast would
// turn the document into 0.
Outcome json_cast_dropped_for_sqlite(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (!(c.to.is<DT::Json>() || c.to.is<DT::JsonB>()) || !pair.to(kSQLite) || pair.from(kSQLite))
    return Outcome::decline();
  return Outcome::done(std::move(c.this_));
}

// SQLite keeps every digit through a DECIMAL cast (the type only gives numeric affinity); the
// scale the cast names is kept by rounding to it, half away from zero as the sources round.
Outcome decimal_scale_rounded_for_sqlite(Expression& node, const Pair& pair) {
  if (!pair.to(kSQLite) || pair.from(kSQLite)) return Outcome::decline();
  std::optional<std::uint32_t> scale = decimal_scale(cast_of(node).to);
  if (!scale) return Outcome::decline();
  return Outcome::done(call("ROUND", args_of(std::move(node), int_lit(static_cast<std::int64_t>(*scale)))));
}

// ---- casts and numerics area: character lengths the target ignores

// These sources cut a text cast to VARCHAR(n) or CHAR(n) to n characters; DuckDB and SQLite ignore
// the length, so the cut is written out. (A CHAR's padding is not: the sources drop it wherever the
// value is compared or joined to a text.)
static constexpr DialectSet kCuttingTextCasts = kOracle | kPostgresPair | kMysqlPair | kTsqlFamily;
static constexpr DialectSet kUncutTextCasts = kDuckDB | kSQLite;

// The national spellings NCHAR(n) and NVARCHAR(n), which the reader keeps by name, hold n characters too.
constexpr std::array<std::string_view, 2> kNationalTextTypes{"NCHAR(", "NVARCHAR("};

std::optional<std::int64_t> text_cast_length(const DataType& t) {
  if (const auto* v = t.get_if<DT::VarChar>(); v && v->length) return static_cast<std::int64_t>(*v->length);
  if (const auto* c = t.get_if<DT::Char>(); c && c->length) return static_cast<std::int64_t>(*c->length);
  const auto* named = t.get_if<DT::Custom>();
  if (!named) return std::nullopt;
  const std::string_view name = named->name;
  for (std::string_view prefix : kNationalTextTypes) {
    if (name.size() <= prefix.size() + 1 || !iequals(name.substr(0, prefix.size()), prefix) || name.back() != ')') continue;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return std::nullopt;
    return std::stoll(std::string(digits));
  }
  return std::nullopt;
}

// A cast of either kind: a TRY_CAST or SAFE_CAST to a text type cannot fail, and cuts as CAST does.
Cast& any_cast_of(Expression& node) {
  if (node.is(Kind::TryCast)) return node.get<Kind::TryCast>();
  if (node.is(Kind::SafeCast)) return node.get<Kind::SafeCast>();
  return cast_of(node);
}

Outcome varchar_length_as_substring(Expression& node, const Pair& pair) {
  if (!pair.from(kCuttingTextCasts) || !pair.to(kUncutTextCasts)) return Outcome::decline();
  Cast& c = any_cast_of(node);
  const std::optional<std::int64_t> length = text_cast_length(c.to);
  if (!length || c.format || c.default_) return Outcome::decline();
  const std::int64_t n = *length;
  Expression text = cast_node(std::move(c.this_), DataType(DT::VarChar{}));
  return Outcome::done(call("SUBSTRING", args_of(std::move(text), int_lit(1), int_lit(n))));
}

}  // namespace

// A text type written without a length, given the source's length for a cast: true when it had none.
// Only for the targets whose casts to a text of a length are known to cut it, or are cut by the rule
// below, and whose own length differs.
bool text_cast_default_length_given(DataType& t, const Pair& pair) {
  const auto length = static_cast<std::uint32_t>(dialect_semantics(pair.source).text_cast_default_length);
  if (length == 0 || length == dialect_semantics(pair.target).text_cast_default_length ||
      !pair.to(kCuttingTextCasts | kUncutTextCasts))
    return false;
  if (auto* v = t.get_if<DT::VarChar>(); v && !v->length) {
    v->length = length;
    return true;
  }
  if (auto* ch = t.get_if<DT::Char>(); ch && !ch->length) {
    ch->length = length;
    return true;
  }
  // The national types hold as many characters; as a cast's target they are the text types.
  const auto* named = t.get_if<DT::Custom>();
  if (named && iequals(named->name, "NVARCHAR")) {
    t = DataType(DT::VarChar{length});
    return true;
  }
  if (named && iequals(named->name, "NCHAR")) {
    t = DataType(DT::Char{length});
    return true;
  }
  return false;
}

namespace {

// A cast to a text type written without a length keeps as many characters as the source's fact
// says; a target reads no length there as any length (or as one character).
Outcome text_cast_default_length(Expression& node, const Pair& pair) {
  Cast& c = any_cast_of(node);
  if (c.format || c.default_ || !text_cast_default_length_given(c.to, pair)) return Outcome::decline();
  if (Outcome cut = varchar_length_as_substring(node, pair); !cut.declined()) return cut;
  return Outcome::done(std::move(node));
}

// The reverse: a source that ignores the length keeps the whole text, which these targets would cut.
Outcome text_cast_length_dropped(Expression& node, const Pair& pair) {
  if (!pair.from(kUncutTextCasts) || !pair.to(kCuttingTextCasts)) return Outcome::decline();
  Cast& c = any_cast_of(node);
  if (!text_cast_length(c.to) || c.format || c.default_) return Outcome::decline();
  c.to = DataType(DT::VarChar{});
  return Outcome::done(std::move(node));
}

// The builder keeps only the document and the path: within one dialect, or with options that
// change what the call answers, the call stays as written rather than lose them.
Outcome json_query_or_value_by_target(Expression& node, const Pair& pair) {
  if (pair.source == pair.target || carries_json_options(node)) return Outcome::decline();
  return run_action(Action::JsonQueryOrValueByTarget, node, pair);
}

constexpr std::array kVariantPathRules{&colon_path_as_text, &variant_path_for_sqlite};
constexpr std::array kJsonQueryValueRules{&json_query_or_value_for_engines, &json_query_or_value_by_target};

bool narrow_whole_type_of_wide_source(const DataType& t, DialectType source);

// A cast to a narrow whole type of a source whose whole types are all one wide decimal keeps a
// value past the narrow type's bounds (Snowflake's CAST(40000 AS SMALLINT) is 40000): the
// widest whole type the targets share holds it.
Outcome narrow_whole_cast_of_wide_source(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  if (pair.source == pair.target || !narrow_whole_type_of_wide_source(c.to, pair.source)) return Outcome::decline();
  c.to = DataType(DT::BigInt{});
  return Outcome::done(std::move(node));
}

constexpr std::array kCastRules{
    &double_cast_of_exponent_double,
    &text_cast_to_bytes,
    &bytes_literal_cast_to_text_for_postgres,
    &bit_string_cast_to_integer,
    &json_array_aggregate_text,
    &array_cast_to_text,
    &mysql_unsigned_of_negative_text,
    &mysql_unsigned_of_value,
    &fraction_text_integer_cast,
    &infinite_float_text,
    &cast_with_format,
    &duckdb_unit_timestamp,
    &rounded_for_varying_target,
    &timestamp_as_datetime,
    &time_digits_rounded_by_hand,
    &time_digits_bucketed_on_a_day,
    &time_digits_for_bare_time,
    &time_with_fraction_for_mysql,
    &whole_second_timestamp_cast,
    &millisecond_cast_for_sqlite,
    &timestamp_digits_rounded,
    &millisecond_timestamp_digits,
    &hive_cast_to_try_cast,
    &zoned_timestamp_for_zoneless_targets,
    &zoned_timestamp_for_mysql,
    &duckdb_json_as_variant,
    &json_cast_of_text_as_parse,
    &duckdb_json_cast_for_trino,
    &duckdb_json_cast_for_postgres,
    &json_cast_to_to_json,
    &json_text_to_nested_type,
    &duckdb_timestamp_for_spark,
    &mysql_char_as_text,
    &duckdb_decimal_default,
    &decimal_of_ignored_size,
    &bare_decimal_of_source,
    &hive_string_types,
    &variant_path_cast_as_text_extraction,
    &json_cast_dropped_for_sqlite,
    &decimal_scale_rounded_for_sqlite,
    // ---- casts and numerics area
    &text_cast_default_length,
    &varchar_length_as_substring,
    &text_cast_length_dropped,
    // After the rules that read the type as written (a variant path's extraction reads INT).
    &narrow_whole_cast_of_wide_source,
};
Outcome try_cast_number_as_guarded_cast(Expression& node, const Pair& pair);
Outcome try_cast_refused_where_untestable(Expression& node, const Pair& pair);
Outcome safe_cast_digits_of_a_second(Expression& node, const Pair& pair);
constexpr std::array kSafeCastRules{&safe_cast_with_format, &try_cast_number_as_guarded_cast,
                                    &try_cast_refused_where_untestable, &safe_cast_digits_of_a_second};
constexpr std::array kJsonExtractPathRules{&array_path_arrow_for_hive_family, &array_path_extraction};
constexpr std::array kJsonExtractRules{
    &json_cast_document_as_text, &text_document_as_json_for_postgres, &sqlite_path_keys_escaped,       &computed_arrow_step,            &mysql_arrow_path_for_engines,    &json_arrow_text_for_hive_family,
    &key_or_path_arrow_steps_for_postgres, &dollar_key_as_path_for_key_or_path,
    &mysql_text_arrow_elsewhere,
    &hash_arrow_path,                &sqlite_json_extract_as_scalar,
    &json_extract_for_tsql,          &json_extract_for_clickhouse,     &json_scalar_for_hive,
    &hash_arrow_scalar_for_postgres, &hash_arrow_scalar_for_snowflake, &hash_arrow_scalar_as_arrow,
    &json_extraction_as_arrow_for_sqlite,
    // ---- casts and numerics area
    &json_arrow_as_call_for_mysql,
    // ---- date and JSON calls area
    &json_extract_scalar_call_for_mysql,
};
constexpr std::array kRegexpLikeRules{&regexp_like_for_duckdb, &regexp_like_for_exasol, &regexp_like_pattern_for_target};
constexpr std::array kStrPositionRules{&position_start_unshown, &position_start_below_one, &position_start_past_end, &position_from_end,
                                        &position_with_start};
constexpr std::array kSubstringRules{&substring_by_pattern, &substring_negative_count, &substring_start_rule};
constexpr std::array kRandomRules{&random_between_integer_and_fraction};
constexpr std::array kTrimRules{&trim_characters_rule};
constexpr std::array kGlobRules{&glob_by_target};
constexpr std::array kSimilarToRules{&similar_to_by_target};
// The operands as the source's operator reads them, then the operator's own rules.
Outcome bitwise_by_source(Expression& node, const Pair& pair) {
  const bool read = whole_remainders_under_bitwise(node, pair) || rounded_fractions_under_bitwise(node, pair);
  for (Rule rule : {&bitwise_signed_for_mysql, &bitwise_constant_from_mysql, &shift_in_64_bits, &bitwise_unsigned_from_mysql}) {
    Outcome o = rule(node, pair);
    if (!o.declined()) return o;
  }
  return read ? Outcome::done(std::move(node)) : Outcome::decline();
}

constexpr std::array kBitwiseRules{&bitwise_by_source};

// -NULL and ~NULL are NULL everywhere; a target that cannot type the operator's NULL gets the NULL
// itself, untyped as the source's, so the operands around it still decide the type.
Outcome sign_of_untyped_null(Expression& node, const Pair& pair) {
  const UnaryOp* u = node.get_as<UnaryOp>();
  if (!u || !without_parens(u->this_).is(Kind::Null) || !dialect_semantics(pair.target).sign_of_untyped_null_refused)
    return Outcome::decline();
  return Outcome::done(null_node());
}
constexpr std::array kSignRules{&sign_of_untyped_null};
constexpr std::array kBitwiseNotRules{&sign_of_untyped_null, &bitwise_by_source};

constexpr std::array kSubscriptRules{&variant_brackets_as_path, &subscript_negative_index, &subscript_from_one_to_zero, &subscript_from_zero_to_one,
                                      &subscripted_array_for_postgres};
constexpr std::array kParseJsonRules{&parse_json_as_text};
constexpr std::array kComparisonRules{&variant_compared_as_scalar};
// SPLIT read as a split at a plain separator (BigQuery's). PostgreSQL's STRING_TO_ARRAY reads one,
// but keeps the whole text at an empty separator, where SPLIT gives the characters, as
// REGEXP_SPLIT_TO_ARRAY at '' does; and it splits '' into no element where the source may give one.
Outcome split_for_postgres(Expression& node, const Pair& pair) {
  if (!pair.to(kPostgreSQL)) return Outcome::decline();
  SplitFunc& f = node.get<Kind::Split>();
  const CompactText* d = string_text(f.delimiter);
  if (d && d->empty()) return Outcome::done(call("REGEXP_SPLIT_TO_ARRAY", args_of(std::move(f.this_), str_lit(""))));
  const SplitOfEmpty source = dialect_semantics(pair.source).split_of_empty;
  const bool guard_empty = source == SplitOfEmpty::OneEmptyElement && dialect_semantics(pair.target).split_of_empty != source;
  if (transforms::unrepeatable(f.this_) || (!d && transforms::unrepeatable(f.delimiter)))
    return Outcome::done(Result<Expression>(unexpected(
        Error::unsupported("SPLIT of a value that cannot be repeated", dialect_name(pair.target)))));
  std::vector<std::pair<Expression, Expression>> whens;
  if (guard_empty) {
    Array one;
    one.expressions.push_back(str_lit(""));
    whens.emplace_back(binary<Kind::Eq>(f.this_.clone(), str_lit("")), Expression::make<Kind::Array>(std::move(one)));
  }
  if (!d)
    whens.emplace_back(binary<Kind::Eq>(f.delimiter.clone(), str_lit("")),
                       call("REGEXP_SPLIT_TO_ARRAY", args_of(f.this_.clone(), str_lit(""))));
  Expression split = call("STRING_TO_ARRAY", args_of(std::move(f.this_), std::move(f.delimiter)));
  if (whens.empty()) return Outcome::done(std::move(split));
  return Outcome::done(case_node(std::nullopt, std::move(whens), std::move(split)));
}
constexpr std::array kSplitRules{&split_for_postgres};
constexpr std::array kArrayContainsRules{&array_contains_within_snowflake, &snowflake_array_contains_for_duckdb,
                                         &array_contains_for_trino, &array_contains_for_snowflake};
constexpr std::array kContainsRules{&text_contains_as_position};
constexpr std::array kArrayReverseRules{&array_reverse_for_clickhouse};
Outcome array_length_by_target(Expression& node, const Pair& pair);
constexpr std::array kArraySizeRules{&array_size_for_drill, &array_length_by_target};
constexpr std::array kConcatRules{&concat_operator_for_trino};
constexpr std::array kUpperRules{&bigquery_upper_of_lower};
constexpr std::array kLiteralRules{&exponent_literal_as_double, &escape_string_controls, &byte_string_as_hex, &hex_string_as_bytes};
Outcome initcap_word_breaks(Expression& node, const Pair& pair);
constexpr std::array kInitcapRules{&initcap_word_breaks};
// ---- conditional, numeric and date arms that select builders
Outcome action_when(bool holds, Action action, Expression& node, const Pair& pair) {
  return holds ? run_action(action, node, pair) : Outcome::decline();
}

Outcome if_dividing_in_false_branch(Expression& node, const Pair& pair) {
  const IfFunc& f = node.get<Kind::IfFunc>();
  const bool holds = pair.from(kSnowflake) && pair.to(DialectSet::of(D::SQLite, D::Trino, D::Presto, D::PostgreSQL)) &&
                     f.false_value && f.false_value->is(Kind::Div);
  return action_when(holds, Action::DivideFalseBranchAsDouble, node, pair);
}

Outcome nvl2_as_case(Expression& node, const Pair& pair) {
  const bool holds = !pair.to(DialectSet::of(D::Snowflake, D::Spark, D::Redshift, D::Oracle, D::Databricks, D::Teradata));
  return action_when(holds, Action::Nvl2ByTarget, node, pair);
}

Outcome bigquery_safe_divide(Expression& node, const Pair& pair) {
  return action_when(pair.from(kBigQuery) && !pair.to(kBigQuery), Action::SafeDivideByTarget, node, pair);
}

// Where the source's division by zero gives NULL (or an infinity, which no target writes) and
// the target's fails or gives an infinity, the divisor is guarded.
bool division_by_zero_guarded(const Pair& pair) {
  const DivisionByZero from = dialect_semantics(pair.source).division_by_zero;
  const DivisionByZero to = dialect_semantics(pair.target).division_by_zero;
  return from != to && (from == DivisionByZero::Null || from == DivisionByZero::Infinite) &&
         (to == DivisionByZero::Error || to == DivisionByZero::Infinite);
}

bool plain_operand(const Expression& e, int depth = 0);

// Whether the number the text shows is written with a fraction or an exponent (a double's form).
bool shown_with_fraction(const Expression& e) {
  const Expression* at = &e;
  for (int depth = 0; depth < 16; ++depth) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* neg = at->get_if<Kind::Neg>()) at = &neg->this_;
    else break;
  }
  const CompactText* text = number_text(*at);
  return text && std::string_view(*text).find_first_of(".eE") != std::string_view::npos;
}

// Whether the text shows a double: a number written with an exponent, or a cast to a double or a
// float, through brackets and signs.
bool shown_double(const Expression& e) {
  const Expression* at = &e;
  for (int depth = 0; depth < 16; ++depth) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* neg = at->get_if<Kind::Neg>()) at = &neg->this_;
    else if (const Cast* c = at->get_if<Kind::Cast>()) return c->to.is<DT::Double>() || c->to.is<DT::Float>();
    else break;
  }
  const CompactText* text = number_text(*at);
  return text && std::string_view(*text).find_first_of("eE") != std::string_view::npos;
}

// Whether the text shows the value to be NULL: NULL, under brackets and casts, or a scalar
// subquery that selects only that from no table.
bool shown_null(const Expression& e) {
  const Expression* at = &e;
  for (int depth = 0; depth < 16; ++depth) {
    if (at->is(Kind::Null)) return true;
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const Cast* c = at->get_if<Kind::Cast>()) at = &c->this_;
    else if (const Subquery* q = at->get_if<Kind::Subquery>()) at = &q->this_;
    else if (const Alias* a = at->get_if<Kind::Alias>()) at = &a->this_;
    else if (const Select* s = at->get_if<Kind::Select>();
             s && !s->from && s->joins.empty() && !s->where_clause && s->expressions.size() == 1)
      at = &s->expressions[0];
    else return false;
  }
  return false;
}

// From a source whose quotient by zero is an infinity of the dividend's sign (NaN for 0 / 0) into a
// target whose is not: a zero divisor gives the target's infinity or NaN where its doubles hold
// them, and is refused by what it gives where the text shows it and they do not. A divisor the
// text does not show, or operands that cannot be written twice, are left to the NULL guard.
Outcome division_by_zero_as_infinity(Expression& node, const Pair& pair) {
  // The target's NaN would sort above every number and equal itself where the source's compares
  // false with everything: 0 / 0 gives NULL, which no comparison holds either, unless the target's
  // comparisons of a value that may be NaN are written as the source's (a later step).
  const bool nan_kept = !dialect_semantics(pair.source).nan_compares_unordered ||
                        dialect_semantics(pair.target).nan_compares_unordered || pair.to(kNanEqualsItself);
  const BinaryOp& div = node.get<Kind::Div>();
  const Function* right = div.right.get_if<Kind::Function>();
  if (right && upper(right->name) == "NULLIF") return Outcome::decline();
  const std::optional<double> divisor = shown_number(div.right);
  if (divisor && *divisor != 0) return Outcome::decline();
  // A source whose doubles alone divide to an infinity: a zero the text shows under a quotient it
  // shows to be of doubles.
  const bool doubles = dialect_semantics(pair.source).double_quotient_by_zero_infinite && divisor &&
                       (shown_double(div.left) || shown_double(div.right));
  if (dialect_semantics(pair.source).division_by_zero != DivisionByZero::Infinite && !doubles)
    return Outcome::decline();
  // A target whose own quotient is the source's, but for a -0.0 the text shows, which its reader
  // may take as 0.
  const bool negative_zero = divisor && std::signbit(*divisor) && shown_with_fraction(div.right);
  if (dialect_semantics(pair.target).division_by_zero == DivisionByZero::Infinite && nan_kept && !negative_zero)
    return Outcome::decline();
  // NULL divided by anything is NULL in every dialect.
  if (shown_null(div.left)) return Outcome::decline();
  std::optional<Expression> values[] = {float_special(FloatSpecial::NegativeInfinity, pair.target),
                                        float_special(FloatSpecial::NaN, pair.target),
                                        float_special(FloatSpecial::Infinity, pair.target)};
  // A zero written with a fraction under a minus is the double -0.0, whose quotient has the
  // dividend's sign turned.
  if (negative_zero) std::swap(values[0], values[2]);
  const std::optional<double> dividend = shown_number(div.left);
  if (divisor && dividend && *dividend == 0 && !nan_kept && values[1] && division_by_zero_guarded(pair))
    return Outcome::decline();
  if (divisor && dividend && (*dividend != 0 || nan_kept || !values[1])) {
    std::optional<Expression>& value = values[*dividend < 0 ? 0 : *dividend == 0 ? 1 : 2];
    if (value) return Outcome::done(std::move(*value));
    return Outcome::done(unexpected(Error::unsupported(
        *dividend == 0 ? "0 / 0 giving NaN" : "a division by zero giving an infinity", dialect_name(pair.target))));
  }
  const bool held = values[0] && values[1] && values[2];
  if (!held && divisor)
    return Outcome::done(unexpected(
        Error::unsupported("a division by zero giving an infinity or NaN", dialect_name(pair.target))));
  // A dividend too dear to write twice (a call, an aggregate, a CASE) over a zero the text shows: its
  // sign times the infinity is the same value (NaN for zero, as 0 * inf; NULL there where NaN is not
  // kept), reading the dividend once.
  if (held && divisor && !plain_operand(div.left)) {
    Expression sign = call("SIGN", args_of(div.left.clone()));
    if (!nan_kept) sign = call("NULLIF", args_of(std::move(sign), int_lit(0)));
    return Outcome::done(paren(binary<Kind::Mul>(std::move(sign), std::move(*values[2]))));
  }
  if (!held || !plain_operand(div.left) || !plain_operand(div.right)) return Outcome::decline();
  // The dividend's sign picks the value; a NULL dividend gives NULL.
  std::vector<std::pair<Expression, Expression>> signs;
  signs.emplace_back(binary<Kind::Lt>(div.left.clone(), int_lit(0)), std::move(*values[0]));
  if (nan_kept) signs.emplace_back(binary<Kind::Eq>(div.left.clone(), int_lit(0)), std::move(*values[1]));
  signs.emplace_back(binary<Kind::Gt>(div.left.clone(), int_lit(0)), std::move(*values[2]));
  Expression by_zero = case_node(std::nullopt, std::move(signs), std::nullopt);
  if (divisor) return Outcome::done(std::move(by_zero));
  Expression zero = binary<Kind::Eq>(div.right.clone(), int_lit(0));
  Outcome guarded = division_by_zero_guarded(pair) ? run_action(Action::DivisionNullIfZero, node, pair) : Outcome::keep();
  Result<Expression> quotient = std::move(guarded).take(node);
  if (!quotient) return Outcome::done(std::move(quotient));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(zero), std::move(by_zero)), std::move(*quotient)));
}

// From a source whose quotient by zero fails whatever its operands into a target whose gives NULL
// or an infinity: a zero divisor the text shows is refused by what the source does, where a row may
// reach it (an earlier step wrote the unreached ones NULLIF(0, 0), which every target computes alike).
// A remainder or a whole quotient (MOD, %, DIV) fails by zero where the division does, and the
// targets give it NULL alike.
bool fails_by_shown_zero(const Expression& dividend, const Expression& divisor, const Pair& pair) {
  if (!dialect_semantics(pair.source).zero_divisor_raises_always) return false;
  const DivisionByZero to = dialect_semantics(pair.target).division_by_zero;
  if (to != DivisionByZero::Null && to != DivisionByZero::Infinite) return false;
  return shown_zero(divisor) && !shown_null(dividend);
}

Outcome division_by_zero_raised(Expression& node, const Pair& pair) {
  const BinaryOp& div = node.get<Kind::Div>();
  if (!fails_by_shown_zero(div.left, div.right, pair)) return Outcome::decline();
  return Outcome::done(
      unexpected(Error::unsupported("a division by zero that fails in the source", dialect_name(pair.target))));
}

Outcome division_by_zero_as_null(Expression& node, const Pair& pair) {
  if (!division_by_zero_guarded(pair)) return Outcome::decline();
  const Function* right = node.get<Kind::Div>().right.get_if<Kind::Function>();
  if (right && upper(right->name) == "NULLIF") return Outcome::decline();
  return run_action(Action::DivisionNullIfZero, node, pair);
}

// A divisor that needs no guard: one guarded already, or a number written other than zero.
bool needs_no_zero_guard(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  if (f && upper(f->name) == "NULLIF") return true;
  const CompactText* n = number_text(e);
  return n && std::string_view(*n).find_first_of("123456789") < std::string_view(*n).find_first_of("eE");
}

// A remainder or whole quotient by zero fails where a division does, and gives NULL where it
// does (DuckDB's too, which divides to an infinity): its divisor is guarded by the same facts.
Outcome divisor_guarded(Expression& divisor, const Pair& pair) {
  // A source whose remainder by zero fails as the target's does keeps the failure.
  if (dialect_semantics(pair.source).whole_quotient_by_zero_fails) return Outcome::decline();
  if (!division_by_zero_guarded(pair) || needs_no_zero_guard(divisor)) return Outcome::decline();
  divisor = call("NULLIF", args_of(std::move(divisor), int_lit(0)));
  return Outcome::hand_on(true);
}

// Columns and literals under a few operators: an operand that costs little to write twice.
bool plain_operand(const Expression& e, int depth) {
  if (depth > 4) return false;
  if (repeatable_operand(e)) return true;
  if (const Paren* p = e.get_if<Kind::Paren>()) return plain_operand(p->this_, depth + 1);
  if (const Cast* c = e.get_if<Kind::Cast>()) return plain_operand(c->this_, depth + 1);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div, Kind::Mod}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return plain_operand(op.left, depth + 1) && plain_operand(op.right, depth + 1);
  }
  return false;
}

// A remainder's operands, whether written as an operator or as MOD(a, b).
std::pair<Expression*, Expression*> remainder_operands(Expression& node) {
  if (BinaryFunc* f = node.get_if<Kind::ModFunc>()) return {&f->this_, &f->expression};
  BinaryOp& m = node.get<Kind::Mod>();
  return {&m.left, &m.right};
}

// Where a remainder by zero is the dividend and the target's is not, zero is tested for, and the
// remainder's own divisor guarded so that a target folding constants never divides by it.
Outcome remainder_by_zero_as_dividend(Expression& node, const Pair& pair) {
  auto [dividend, divisor] = remainder_operands(node);
  if (needs_no_zero_guard(*divisor)) return Outcome::decline();
  if (!plain_operand(*dividend) || !plain_operand(*divisor))
    return Outcome::done(unexpected(
        Error::unsupported("MOD by a computed divisor that may be zero (it gives the dividend)", dialect_name(pair.target))));
  Expression zero = binary<Kind::Eq>(divisor->clone(), int_lit(0));
  Expression kept = dividend->clone();
  *divisor = call("NULLIF", args_of(std::move(*divisor), int_lit(0)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(zero), std::move(kept)), std::move(node)));
}

Outcome remainder_by_zero_as_null(Expression& node, const Pair& pair) {
  if (auto [dividend, divisor] = remainder_operands(node); fails_by_shown_zero(*dividend, *divisor, pair))
    return Outcome::done(
        unexpected(Error::unsupported("a remainder by zero that fails in the source", dialect_name(pair.target))));
  if (dialect_semantics(pair.source).remainder_by_zero_is_dividend &&
      !dialect_semantics(pair.target).remainder_by_zero_is_dividend)
    return remainder_by_zero_as_dividend(node, pair);
  return divisor_guarded(*remainder_operands(node).second, pair);
}

// A remainder where the target's takes no double: an operand that may be one is cast to NUMERIC. A
// column, whose type is not known, is cast too where the source's remainder takes a double whole
// (a double column's remainder is refused there otherwise); an integer's is then a NUMERIC of the
// same value. The divisor is then guarded against zero as any other.
Outcome double_remainder_as_numeric(Expression& node, const Pair& pair) {
  if (!pair.to(kNoDoubleRemainder) || pair.from(kPostgresPair)) return Outcome::decline();
  const DialectSemantics& from = dialect_semantics(pair.source);
  const bool columns = from.remainder_of_floats && !from.remainder_cuts_operands;
  auto [dividend, divisor] = remainder_operands(node);
  bool cast = double_operand_as_numeric(*dividend, pair.target, columns);
  cast = double_operand_as_numeric(*divisor, pair.target, columns) || cast;
  if (!cast) return Outcome::decline();
  Outcome zero = remainder_by_zero_as_null(node, pair);
  if (zero.tag() == Outcome::Tag::Done) return zero;
  return Outcome::done(std::move(node));
}

// A number written with a point or an exponent, or a cast to a type with a fraction, or a sum,
// difference or product of one (2.5 + 5 is 7.5).
bool shows_a_fraction(const Expression& e, int depth) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (depth > 8) return false;
  if (const UnaryOp* u = x->get_if<Kind::Neg>()) x = &without_parens(u->this_);
  for (const Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!x->is(k)) continue;
    const BinaryOp& op = *x->get_as<BinaryOp>();
    return shows_a_fraction(op.left, depth + 1) || shows_a_fraction(op.right, depth + 1);
  }
  // SQLite's cast to a decimal is rounded to its scale already.
  if (const Function* f = x->get_if<Kind::Function>(); f && f->name == "ROUND" && f->args.size() == 2) x = &f->args[0];
  if (const CompactText* n = number_text(*x)) return std::string_view(*n).find_first_of(".eE") != std::string_view::npos;
  const Cast* c = x->get_if<Kind::Cast>();
  return c && (c->to.is<DT::Decimal>() || c->to.is<DT::Double>() || c->to.is<DT::Float>());
}

// Whether an operand may hold a fraction in `d`, by what the text shows or declares: a number or a
// cast with one, a column the text created of a fractional type, a call the result table types
// with a fraction there (or with its arguments' type, of one), a sign, arithmetic, choice, window
// or aggregate of one. Past a depth no input of sense reaches it answers no.
bool may_hold_fraction(const Expression& e, DialectType d, int depth = 0) {
  if (depth > 64) return false;
  if (shows_a_fraction(e, 0)) return true;
  const Expression& x = without_parens(e);
  const auto held = [d, depth](const Expression* v) { return v && may_hold_fraction(*v, d, depth + 1); };
  if (const Column* c = x.get_if<Kind::Column>()) return created_fraction_column(c->name.name.view()).has_value();
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) return held(&u->this_);
  if (const WindowFunction* w = x.get_if<Kind::WindowFunction>()) return held(&w->this_);
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div}) {
    if (!x.is(k)) continue;
    const BinaryOp& op = *x.get_as<BinaryOp>();
    return held(&op.left) || held(&op.right);
  }
  if (const std::optional<TypedCall> call = typed_call(x)) {
    using function_vocabulary::ResultType;
    switch (function_vocabulary::result_type(d, call->name)) {
      case ResultType::Exact:
      case ResultType::Double: return true;
      case ResultType::Whole: return false;
      case ResultType::First: return held(call->args.front());
      case ResultType::All: return std::ranges::any_of(call->args, held);
      case ResultType::Unstated:
      case ResultType::None: break;
    }
  }
  // Rounded to places, a fraction (SQLite's ROUND answers a double whatever it rounds).
  if (const RoundFunc* r = x.get_if<Kind::Round>()) return r->decimals || held(&r->this_);
  if (x.is(Kind::Avg)) return true;
  for (Kind k : {Kind::Min, Kind::Max, Kind::Sum})
    if (x.is(k)) return held(&x.get_as<AggFunc>()->this_);
  if (const LeadLagFunc* l = x.is(Kind::Lag) ? x.get_if<Kind::Lag>() : x.get_if<Kind::Lead>())
    return held(&l->this_) || (l->default_ && held(&*l->default_));
  if (const ValueFunc* v = x.is(Kind::FirstValue) ? x.get_if<Kind::FirstValue>() : x.get_if<Kind::LastValue>())
    return held(&v->this_);
  if (const Case* c = x.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens)
      if (held(&then)) return true;
    return c->else_ && held(&*c->else_);
  }
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least}) {
    if (!x.is(k)) continue;
    const auto& values = x.get_as<VarArgFunc>()->expressions;
    return std::ranges::any_of(values, [&](const Expression& v) { return held(&v); });
  }
  if (x.is(Kind::Nvl) || x.is(Kind::IfNull)) return held(&x.get_as<BinaryFunc>()->this_) || held(&x.get_as<BinaryFunc>()->expression);
  if (const BinaryFunc* n = x.get_if<Kind::NullIf>()) return held(&n->this_);
  // The choices and picks that stay calls by name give one of their values.
  if (const Function* f = x.get_if<Kind::Function>()) {
    for (std::string_view name : {"coalesce", "ifnull", "nvl", "nullif", "min", "max", "greatest", "least"})
      if (iequals(f->name, name))
        return std::ranges::any_of(f->args, [&](const Expression& v) { return held(&v); });
  }
  return false;
}

// A remainder by % where the target's cuts its operands to whole numbers and the source's takes a
// double whole, of operands whose type the text does not show (a column, a call): the target's own
// remainder where each is a whole number, which keeps an integer's type, and MOD(a, b), which keeps the
// fraction, elsewhere.
Outcome remainder_of_untyped_fractions(Expression& node, const Pair& pair) {
  const DialectSemantics& from = dialect_semantics(pair.source);
  BinaryOp& m = node.get<Kind::Mod>();
  std::optional<Expression> whole;
  for (const Expression* e : {&m.left, &m.right}) {
    if (!may_be_double(*e, pair.source, from.remainder_of_floats)) continue;
    Expression test = binary<Kind::Eq>(e->clone(), cast_node(e->clone(), DataType(DT::BigInt{})));
    whole = whole ? binary<Kind::And>(std::move(*whole), std::move(test)) : std::move(test);
  }
  if (!whole) return remainder_by_zero_as_null(node, pair);
  BinaryFunc f;
  f.this_ = m.left.clone();
  f.expression = m.right.clone();
  Expression fraction = Expression::make<Kind::ModFunc>(std::move(f));
  // An operand not to write twice: MOD alone, an integer's remainder then a real of the same value.
  if (!plain_operand(m.left) || !plain_operand(m.right)) {
    Outcome zero = remainder_by_zero_as_null(fraction, pair);
    if (zero.tag() == Outcome::Tag::Done) return zero;
    return Outcome::done(std::move(fraction));
  }
  Result<Expression> kept = remainder_by_zero_as_null(node, pair).take(node);
  if (!kept) return Outcome::done(std::move(kept));
  Result<Expression> cut = remainder_by_zero_as_null(fraction, pair).take(fraction);
  if (!cut) return Outcome::done(std::move(cut));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(*whole), std::move(*kept)), std::move(*cut)));
}

// A remainder by % of a number with a fraction: of the whole parts where % cuts its operands, of the
// values elsewhere. A source's cut is written as the operand's TRUNC made an integer (a double's
// remainder is no operator everywhere); a target's is avoided by its MOD(a, b), which keeps the fraction. MOD(a, b) itself means the same everywhere.
Outcome remainder_of_fractions(Expression& node, const Pair& pair) {
  const bool from = dialect_semantics(pair.source).remainder_cuts_operands;
  if (from == dialect_semantics(pair.target).remainder_cuts_operands) return remainder_by_zero_as_null(node, pair);
  BinaryOp& m = node.get<Kind::Mod>();
  const auto fraction = [&](const Expression& e) {
    return from ? may_hold_fraction(e, pair.source) : shows_a_fraction(e);
  };
  if (!fraction(m.left) && !fraction(m.right)) {
    if (!from) return remainder_of_untyped_fractions(node, pair);
    return remainder_by_zero_as_null(node, pair);
  }
  Expression left = std::move(m.left), right = std::move(m.right);
  if (from) {
    for (Expression* e : {&left, &right})
      if (fraction(*e)) {
        // The source cuts a double beyond the 64-bit range to the range's end; the target's cast
        // fails there, so such a value is written as the end it reaches.
        const std::optional<double> shown = shown_number(*e);
        const bool in_range = shown && std::abs(*shown) < 9.0e18;
        if (!in_range && transforms::unrepeatable(*e))
          return Outcome::done(Result<Expression>(
              unexpected(Error::unsupported("% of an operand beyond BIGINT that runs once only", dialect_name(pair.target)))));
        std::optional<Expression> value;
        if (!in_range) value = e->clone();
        Expression cut = call("TRUNC", args_of(std::move(*e)));
        auto spelt = trunc_rule(cut, pair).take(cut);
        if (!spelt) return Outcome::done(std::move(spelt));
        *e = cast_node(std::move(*spelt), DataType(DataType::BigInt{}));
        if (value) {
          constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
          std::vector<std::pair<Expression, Expression>> ends;
          ends.emplace_back(binary<Kind::Gte>(value->clone(), int_lit(kTop)), int_lit(kTop));
          ends.emplace_back(binary<Kind::Lte>(std::move(*value), binary<Kind::Sub>(int_lit(-kTop), int_lit(1))),
                            binary<Kind::Sub>(int_lit(-kTop), int_lit(1)));
          *e = paren(case_node(std::nullopt, std::move(ends), std::move(*e)));
        }
      }
    node = binary<Kind::Mod>(std::move(left), std::move(right));
  } else {
    BinaryFunc f;
    f.this_ = std::move(left);
    f.expression = std::move(right);
    node = Expression::make<Kind::ModFunc>(std::move(f));
  }
  Outcome zero = remainder_by_zero_as_null(node, pair);
  if (zero.tag() == Outcome::Tag::Done) return zero;
  return Outcome::done(std::move(node));
}

// Whether the text shows a float or double operand: a cast to one, a number with an exponent (which
// such a target reads as a float), or arithmetic over one.
bool shows_a_float(const Expression& e, int depth = 0) {
  const Expression& x = without_parens(e);
  if (depth > 8) return false;
  if (const UnaryOp* u = x.get_if<Kind::Neg>()) return shows_a_float(u->this_, depth + 1);
  if (const CompactText* n = number_text(x)) return std::string_view(*n).find_first_of("eE") != std::string_view::npos;
  if (const Cast* c = x.get_if<Kind::Cast>()) return c->to.is<DT::Double>() || c->to.is<DT::Float>();
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Div}) {
    if (!x.is(k)) continue;
    const BinaryOp& op = *x.get_as<BinaryOp>();
    return shows_a_float(op.left, depth + 1) || shows_a_float(op.right, depth + 1);
  }
  return false;
}

// A remainder of a float where the target's refuses one: the dividend less the divisor times the
// quotient cut toward zero, which keeps the dividend's sign as the source's remainder does. A divisor
// of zero gives NULL through the quotient's guard.
Outcome remainder_of_floats_where_refused(Expression& node, const Pair& pair) {
  if (dialect_semantics(pair.target).remainder_of_floats || !dialect_semantics(pair.source).remainder_of_floats)
    return Outcome::decline();
  auto [dividend, divisor] = remainder_operands(node);
  if (!shows_a_float(*dividend) && !shows_a_float(*divisor)) return Outcome::decline();
  if (!plain_operand(*dividend) || !plain_operand(*divisor))
    return Outcome::done(unexpected(Error::unsupported("MOD of a computed float", dialect_name(pair.target))));
  Expression over = divisor->clone();
  const bool guarded = needs_no_zero_guard(over);
  if (!guarded) over = call("NULLIF", args_of(std::move(over), int_lit(0)));
  Expression cut = call("TRUNC", args_of(binary<Kind::Div>(paren(dividend->clone()), paren(std::move(over)))));
  auto spelt = trunc_rule(cut, pair).take(cut);
  if (!spelt) return Outcome::done(std::move(spelt));
  Expression out = paren(binary<Kind::Sub>(paren(dividend->clone()), binary<Kind::Mul>(paren(divisor->clone()), std::move(*spelt))));
  // A source whose remainder by zero is the dividend.
  if (!guarded && dialect_semantics(pair.source).remainder_by_zero_is_dividend)
    return Outcome::done(case_node(std::nullopt, when_of(binary<Kind::Eq>(divisor->clone(), int_lit(0)), dividend->clone()),
                                   std::move(out)));
  return Outcome::done(std::move(out));
}

// A whole quotient of a number with a fraction: cut to a whole number in most dialects, divided
// exactly in others. Where the two differ, the target's writes the source's.
Outcome quotient_of_fractions(Expression& node, const Pair& pair) {
  const bool from = dialect_semantics(pair.source).whole_quotient_divides_fractions;
  if (from == dialect_semantics(pair.target).whole_quotient_divides_fractions) return Outcome::decline();
  BinaryFunc& q = node.get<Kind::IntDiv>();
  if (!shows_a_fraction(q.this_) && !shows_a_fraction(q.expression)) return Outcome::decline();
  (void)divisor_guarded(q.expression, pair);
  Expression quotient = binary<Kind::Div>(std::move(q.this_), std::move(q.expression));
  if (from) return Outcome::done(std::move(quotient));
  return Outcome::done(call("TRUNC", args_of(std::move(quotient))));
}

Outcome quotient_by_zero_as_null(Expression& node, const Pair& pair) {
  BinaryFunc& q = node.get<Kind::IntDiv>();
  if (fails_by_shown_zero(q.this_, q.expression, pair))
    return Outcome::done(
        unexpected(Error::unsupported("a whole quotient by zero that fails in the source", dialect_name(pair.target))));
  return divisor_guarded(q.expression, pair);
}

// ---- BigQuery NUMERIC area

// The scale of a BigQuery NUMERIC or BIGNUMERIC operand, read off its cast (its type rewritten
// already: the walk reaches the operands first).
std::optional<std::uint32_t> numeric_operand_scale(const Expression& e) {
  const Expression* x = &e;
  x = &without_parens(*x);
  // SQLite's cast is rounded to its scale already.
  if (const Function* f = x->get_if<Kind::Function>(); f && f->name == "ROUND" && f->args.size() == 2)
    x = &f->args[0];
  const Cast* c = x->get_if<Kind::Cast>();
  if (!c) return std::nullopt;
  if (std::optional<std::uint32_t> s = decimal_scale(c->to)) return *s == 38 ? 38u : 9u;
  // A bare DECIMAL is NUMERIC, left so for PostgreSQL.
  if (c->to.is<DT::Decimal>()) return 9u;
  return std::nullopt;
}

// A BigQuery NUMERIC quotient keeps 9 decimals (BIGNUMERIC 38), rounded; PostgreSQL gives more,
// DuckDB a double, SQLite a real.
Outcome bigquery_numeric_quotient_scale(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || !pair.to(kJsonEngineTargets)) return Outcome::decline();
  BinaryOp& d = node.get<Kind::Div>();
  std::optional<std::uint32_t> scale = numeric_operand_scale(d.left);
  if (std::optional<std::uint32_t> r = numeric_operand_scale(d.right); r && (!scale || *r > *scale)) scale = r;
  if (!scale) return Outcome::decline();
  if (pair.to(kSQLite))
    return Outcome::done(call("ROUND", args_of(std::move(node), int_lit(static_cast<std::int64_t>(*scale)))));
  const std::uint32_t precision = *scale == 38 ? 76u : 38u;
  return Outcome::done(cast_node(std::move(node), DataType(DT::Decimal{precision, *scale})));
}

Outcome epoch_ms_by_target(Expression& node, const Pair& pair) {
  return action_when(!pair.to(kDuckDB), Action::EpochMsByTarget, node, pair);
}

Outcome at_time_zone_by_target(Expression& node, const Pair& pair) {
  const bool holds = pair.to(DialectSet::of(D::BigQuery, D::Snowflake, D::Spark, D::Trino, D::Presto, D::Databricks,
                                            D::Athena));
  return action_when(holds, Action::AtTimeZoneByTarget, node, pair);
}

Outcome week_of_year_for_snowflake(Expression& node, const Pair& pair) {
  return action_when(!pair.from(kSnowflake) && pair.to(kSnowflake), Action::WeekOfYearIso, node, pair);
}

// WEEKOFYEAR(x) is the ISO week, in the target's form of that part where it has no such call.
Outcome week_of_year_as_iso_week(Expression& node, const Pair& pair) {
  UnaryFunc* u = node.get_if<Kind::WeekOfYear>();
  if (!u || pair.from(kSnowflake)) return Outcome::decline();
  if (std::optional<Expression> iso = iso_part_form("WEEKISO", u->this_, pair)) return Outcome::done(std::move(*iso));
  return Outcome::decline();
}

Outcome bigquery_last_day_unit(Expression& node, const Pair& pair) {
  const bool holds = pair.from(kBigQuery) && !pair.to(kBigQuery | kSnowflake) && node.get<Kind::LastDay>().unit;
  return action_when(holds, Action::LastDayByTarget, node, pair);
}

// ---- array operations whose meaning differs between dialects
// The elements of an array built in place, or null.
std::vector<Expression>* built_array_items(Expression& e) {
  if (Function* f = e.get_if<Kind::Function>(); f && (iequals(f->name, "ARRAY_CONSTRUCT") || iequals(f->name, "ARRAY")))
    return &f->args;
  if (e.is(Kind::ArrayFunc)) return &e.get<Kind::ArrayFunc>().expressions;
  if (e.is(Kind::Array)) return &e.get<Kind::Array>().expressions;
  return nullptr;
}

// Snowflake's ARRAY_POSITION(value, array) for MySQL, which has no array to search: a CASE over
// an array built in place, the first equal element's position from 0, NULL when none is equal.
Outcome array_position_as_case(Expression& node, const Pair& pair) {
  BinaryFunc& p = node.get<Kind::ArrayPosition>();
  std::vector<Expression>* items = built_array_items(p.expression);
  if (!items || items->empty()) {
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("ARRAY_POSITION of an array not built in place", dialect_name(pair.target)))));
  }
  for (const Expression& item : *items)
    if (item.is(Kind::Select) || item.is(Kind::Subquery)) {
      return Outcome::done(Result<Expression>(
          unexpected(Error::unsupported("ARRAY_POSITION of an array built from a query", dialect_name(pair.target)))));
    }
  std::vector<std::pair<Expression, Expression>> whens;
  for (std::size_t i = 0; i < items->size(); ++i)
    whens.emplace_back(binary<Kind::Eq>(p.this_.clone(), std::move((*items)[i])), int_lit(static_cast<std::int64_t>(i)));
  return Outcome::done(case_node(std::nullopt, std::move(whens), std::nullopt));
}

// An absent value's 0 where the target answers NULL; a NULL operand still gives NULL, also where
// the target finds a NULL element.
Outcome array_position_absent_zero(Expression& node) {
  BinaryFunc& p = node.get<Kind::ArrayPosition>();
  IsNull no_array, no_value;
  no_array.this_ = p.this_.clone();
  no_value.this_ = p.expression.clone();
  Expression either = binary<Kind::Or>(Expression::make<Kind::IsNull>(std::move(no_array)),
                                       Expression::make<Kind::IsNull>(std::move(no_value)));
  Expression found = call("COALESCE", args_of(std::move(node), int_lit(0)));
  return Outcome::done(case_node(std::nullopt, when_of(std::move(either), null_node()), std::move(found)));
}

Outcome array_position_by_target(Expression& node, const Pair& pair) {
  if (!pair.from(kSnowflake) && pair.to(kSnowflake)) return run_action(Action::ArrayPositionSwapped, node, pair);
  if (pair.from(kSnowflake) && pair.to(kMySQL)) return array_position_as_case(node, pair);
  // SQLite reads the 1-based position from its JSON array (sqlite_arrays.cpp).
  if (pair.from(kSnowflake) && pair.to(kDuckDB | kPostgreSQL | kSQLite)) {
    // Snowflake counts from 0 and names the element first.
    BinaryFunc& p = node.get<Kind::ArrayPosition>();
    std::swap(p.this_, p.expression);
    return run_action(Action::ArrayPositionFromZero, node, pair);
  }
  if (pair.from(kArrayPositionAbsentZero) && !pair.to(kArrayPositionAbsentZero)) return array_position_absent_zero(node);
  return Outcome::decline();
}

Outcome array_distinct_by_target(Expression& node, const Pair& pair) {
  if (pair.to(kDuckDB)) return action_when(pair.from(kSnowflake), Action::ArrayDistinctKeepingNull, node, pair);
  return action_when(pair.to(kClickHouse), Action::ArrayDistinctCall, node, pair);
}

Outcome array_remove_by_target(Expression& node, const Pair& pair) {
  return action_when(pair.to(kBigQuery | kDuckDB | kClickHouse), Action::ArrayRemoveByTarget, node, pair);
}

Outcome array_except_by_target(Expression& node, const Pair& pair) {
  return action_when(pair.to(kSnowflake | kDuckDB | kTrinoFamily), Action::ArrayExceptByTarget, node, pair);
}

// ---- JSON, array, string nodes that select builders
Outcome duckdb_try_cast_json_for_trino(Expression& node, const Pair& pair) {
  const bool holds = pair.from(kDuckDB) && pair.to(kTrinoFamily) && node.get<Kind::TryCast>().to.is<DT::Json>();
  return action_when(holds, Action::TryCastJsonAsTryParse, node, pair);
}

// BigQuery's ARRAY_AGG reads IGNORE NULLS and LIMIT inside its parentheses. Elsewhere IGNORE NULLS
// is a filter of the NULLs, and LIMIT n the first n elements of the array, where the target slices
// arrays; it is refused where it does not.
constexpr DialectSet kArrayAggModifierReaders = DialectSet::of(D::BigQuery);
constexpr DialectSet kArrayAggLimitAsSlice = DialectSet::of(D::PostgreSQL, D::DuckDB);

Outcome array_agg_by_target(Expression& node, const Pair& pair) {
  AggFunc& a = node.get<Kind::ArrayAgg>();
  bool nulls_filtered = false;
  if (!pair.to(kArrayAggModifierReaders)) {
    if (a.ignore_nulls.value_or(false)) {
      nulls_filtered = true;
      a.ignore_nulls.reset();
      IsNull present;
      present.this_ = a.this_.clone();
      present.not_ = true;
      Expression test = Expression::make<Kind::IsNull>(std::move(present));
      a.filter = a.filter ? binary<Kind::And>(std::move(*a.filter), std::move(test)) : std::move(test);
      if (pair.to(kDuckDB) && !a.order_by.empty()) a.order_by.front().nulls_first = true;
    }
    if (a.limit) {
      if (!pair.to(kArrayAggLimitAsSlice))
        return Outcome::done(Result<Expression>(
            unexpected(Error::unsupported("ARRAY_AGG with LIMIT", dialect_name(pair.target)))));
      ArraySlice slice;
      slice.start = int_lit(1);
      slice.end = std::move(*a.limit);
      a.limit.reset();
      slice.this_ = std::move(node);
      return Outcome::done(Expression::make<Kind::ArraySlice>(std::move(slice)));
    }
  }
  if (pair.to(kHiveFamily)) return run_action(Action::ArrayAggAsCollectListAggregate, node, pair);
  if (pair.to(kMysqlPair)) return run_action(Action::ArrayAggAsGroupConcat, node, pair);
  if (pair.from(kHiveFamily) && pair.to(kDuckDB) && a.filter && !nulls_filtered) return run_action(Action::ArrayAggAddNotNullFilter, node, pair);
  if (pair.to(kDuckDB) && a.ignore_nulls.value_or(false) && !a.order_by.empty())
    return run_action(Action::ArrayAggNullsFirst, node, pair);
  // Snowflake's ARRAY_AGG skips NULLs.
  if (pair.from(kSnowflake) && pair.to(DialectSet::of(D::Trino, D::Presto, D::DuckDB)) && !a.filter)
    return run_action(Action::ArrayAggSkipNulls, node, pair);
  return Outcome::decline();
}

Outcome array_length_by_target(Expression& node, const Pair& pair) { return run_action(Action::ArrayLengthByTarget, node, pair); }

Outcome cardinality_by_target(Expression& node, const Pair& pair) {
  return action_when(!(pair.from(kDuckDB) && pair.to(kDuckDB)), Action::ArrayLengthByTarget, node, pair);
}

Outcome bigquery_lower_around_hex(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery)) return Outcome::decline();
  const Expression& x = node.get<Kind::Lower>().this_;
  const Function* f = x.get_if<Kind::Function>();
  const bool holds = x.is(Kind::Lower) || (pair.to(kBigQuery) && f && f->name == "TO_HEX");
  return action_when(holds, Action::LowerAroundHex, node, pair);
}

// ---- casts and numerics area: TRY_CAST to a number where the target has only CAST

bool is_integer_type(const DataType& t) { return is_whole_type(t, WholeReader::TryCasts); }

bool is_number_type(const DataType& t) {
  return is_integer_type(t) || t.is<DT::Decimal>() || t.is<DT::Float>() || t.is<DT::Double>();
}

// The guards' grammar, for a literal text decided here: PostgreSQL folds a constant cast while
// planning, before its CASE could skip it.
bool reads_as_number(std::string_view s, bool exponent) {
  auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
  auto digits = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  std::size_t i = 0;
  while (i < s.size() && space(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool any = digits(i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    any = digits(i) || any;
  }
  if (!any) return false;
  if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits(i)) return false;
  }
  while (i < s.size() && space(s[i])) ++i;
  return i == s.size();
}

bool all_blanks(std::string_view s) {
  for (char ch : s)
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return false;
  return true;
}

bool reads_as_integer(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits) return false;
  while (i < s.size() && s[i] == ' ') ++i;
  return i == s.size();
}

// How the source's TRY_CAST reads a text as an integer: a whole number only (a fraction gives NULL),
// the number it holds rounded, or cut. Unstated sources are read as rounding.
TextInteger try_integer_reading(DialectType source) {
  const DialectSemantics& facts = dialect_semantics(source);
  // A source whose plain cast answers NULL reads a text as that cast does where no safe cast is stated.
  TextInteger r = facts.try_text_integer_cast;
  if (r == TextInteger::Unstated && facts.failed_number_cast == FailedNumberCast::Null) r = facts.text_integer_cast;
  return r == TextInteger::Unstated ? TextInteger::Rounded : r;
}

// The whole number of a text that has passed the test, cut as the source cuts it: SQLite's CAST of a
// text to an integer cuts the fraction itself; MariaDB cuts with TRUNCATE.
Expression cut_to_integer(Expression x, DataType to, const Pair& pair) {
  if (pair.to(kSQLite)) return cast_node(std::move(x), std::move(to));
  DT::Decimal exact;
  if (pair.to(kMySQL)) exact = DT::Decimal{65u, 30u};
  if (pair.to(kDuckDB)) exact = DT::Decimal{38u, 10u};
  Expression d = cast_node(std::move(x), DataType(std::move(exact)));
  Expression cut = pair.to(kMySQL) ? call("TRUNCATE", args_of(std::move(d), int_lit(0))) : call("TRUNC", args_of(std::move(d)));
  return cast_node(std::move(cut), std::move(to));
}

// The whole number nearest a number, a half away from zero, through an exact decimal wide enough
// for a double's fraction (SQLite's ROUND breaks ties so itself).
Expression rounded_to_integer(Expression x, DataType to, const Pair& pair) {
  if (pair.to(kSQLite)) return cast_node(call("ROUND", args_of(cast_node(std::move(x), DataType(DT::Double{})))), std::move(to));
  DT::Decimal exact;
  if (pair.to(kMySQL)) exact = DT::Decimal{65u, 30u};
  if (pair.to(kDuckDB)) exact = DT::Decimal{38u, 10u};
  return cast_node(cast_node(std::move(x), DataType(std::move(exact))), std::move(to));
}

// The bounds a safe cast's number must lie within for the type to hold it once rounded (or cut) to
// the type: outside them the target's CAST fails or overflows, where the source gives NULL. An
// integer by its width (TINYINT signed or not as the source has it), DECIMAL(p, s) below 10^(p-s)
// less half its last place.
struct CastBounds {
  std::string low, high;  // written without a sign; low is negated
  bool inclusive = false;
};

// These sources' whole types are all NUMBER(38, 0): a safe cast to TINYINT keeps 300. The guard
// reads them as the widest whole type the targets share.
constexpr DialectSet kWholeTypesAreWideDecimals = kSnowflake;

bool narrow_whole_type_of_wide_source(const DataType& t, DialectType source) {
  return kWholeTypesAreWideDecimals.has(source) &&
         (t.is<DT::TinyInt>() || t.is<DT::SmallInt>() || t.is<DT::Int>());
}

std::optional<CastBounds> cast_bounds(const DataType& written, bool cut, DialectType source) {
  const DataType widest = DataType(DT::BigInt{});
  const DataType& to = narrow_whole_type_of_wide_source(written, source) ? widest : written;
  struct Width {
    bool (*is)(const DataType&, DialectType);
    std::string_view low, high;  // the least and greatest value, without the least one's sign
    bool exact;  // no number near the bounds has a fraction (a double there is whole)
  };
  auto named = [](const DataType& t, std::string_view name) {
    const auto* c = t.get_if<DT::Custom>();
    return c && iequals(c->name, name);
  };
  static constexpr Width kWidths[] = {
      {[](const DataType& t, DialectType d) {
         return t.is<DT::TinyInt>() && !dialect_semantics(d).tinyint_unsigned;
       },
       "128", "127", false},
      {[](const DataType& t, DialectType d) { return t.is<DT::TinyInt>() && dialect_semantics(d).tinyint_unsigned; },
       "0", "255", false},
      {[](const DataType& t, DialectType) { return t.is<DT::SmallInt>(); }, "32768", "32767", false},
      {[](const DataType& t, DialectType) { return t.is<DT::Int>(); }, "2147483648", "2147483647", false},
      {[](const DataType& t, DialectType) { return t.is<DT::BigInt>(); }, "9223372036854775808", "9223372036854775807",
       true},
  };
  struct Unsigned {
    std::string_view name, high;
  };
  static constexpr Unsigned kUnsigned[] = {
      {"UTINYINT", "255"}, {"USMALLINT", "65535"}, {"UINTEGER", "4294967295"}, {"UBIGINT", "18446744073709551615"}};
  // A cut keeps what lies below one past a bound (its digits counted up); a rounding, what lies
  // below one half past it.
  auto beyond = [cut](std::string_view v) {
    std::string out(v);
    if (!cut) return out + ".5";
    std::size_t i = out.size();
    while (i > 0 && out[i - 1] == '9') out[--i] = '0';
    if (i == 0) out.insert(out.begin(), '1');
    else ++out[i - 1];
    return out;
  };
  for (const Unsigned& u : kUnsigned)
    if (named(to, u.name)) return CastBounds{beyond("0"), beyond(u.high)};
  for (const Width& w : kWidths) {
    if (!w.is(to, source)) continue;
    if (w.exact) return CastBounds{std::string(w.low), std::string(w.high), true};
    return CastBounds{beyond(w.low), beyond(w.high)};
  }
  const auto* d = to.get_if<DT::Decimal>();
  if (!d || !d->precision || *d->precision > 38) return std::nullopt;
  const std::uint32_t scale = d->scale.value_or(0);
  if (scale > *d->precision) return std::nullopt;
  // 9.95 for DECIMAL(2, 1).
  std::string bound = *d->precision == scale ? std::string("0") : std::string(*d->precision - scale, '9');
  bound += "." + std::string(scale, '9') + "5";
  return CastBounds{bound, bound};
}

// The type a guarded cast writes: an unsigned type, whose bounds the guard has tested, as the signed
// type one size up where the target has no unsigned one of that name.
DataType written_cast_type(const DataType& to, const Pair& pair) {
  struct Wider {
    std::string_view name;
    DataType (*signed_type)();
  };
  static constexpr Wider kWider[] = {{"UTINYINT", [] { return DataType(DT::SmallInt{}); }},
                                     {"USMALLINT", [] { return DataType(DT::Int{}); }},
                                     {"UINTEGER", [] { return DataType(DT::BigInt{}); }},
                                     {"UBIGINT", [] { return DataType(DT::Decimal{20u, 0u}); }}};
  if (narrow_whole_type_of_wide_source(to, pair.source)) return DataType(DT::BigInt{});
  const auto* c = to.get_if<DT::Custom>();
  if (c && !pair.to(kDuckDB))
    for (const Wider& w : kWider)
      // A target with no type that holds the values keeps the name, which it refuses.
      if (iequals(c->name, w.name) &&
          custom_type_spelling(pair.target, w.name, w.name).action != CustomTypeSpelling::Action::Refuse)
        return w.signed_type();
  return deep_copy(to);
}

// `x` tested against the type's bounds as the target reads its number exactly: NUMERIC on PostgreSQL
// and SQLite (whose NUMERIC keeps a whole number an integer), MariaDB's widest DECIMAL, DuckDB's
// widest safely (NULL past it, which is past every bound).
std::optional<Expression> within_cast_bounds(const Expression& x, const DataType& to, bool cut, const Pair& pair) {
  const std::optional<CastBounds> bounds = cast_bounds(to, cut, pair.source);
  if (!bounds) return std::nullopt;
  auto number = [&]() {
    if (pair.to(kMySQL)) return cast_node(x.clone(), DataType(DT::Decimal{65u, 30u}));
    if (!pair.to(kDuckDB)) return cast_node(x.clone(), DataType(DT::Decimal{}));
    Cast safe;
    safe.this_ = x.clone();
    safe.to = DataType(DT::Decimal{38u, 10u});
    return Expression::make<Kind::TryCast>(std::move(safe));
  };
  Expression low = neg_node(num_lit(bounds->low));
  Expression high = num_lit(bounds->high);
  // SQLite holds a number past 64 bits as a double, and the least one's neighbours below round to
  // it: its integers all lie within, a double strictly within 2^63 of zero.
  if (bounds->inclusive && pair.to(kSQLite)) {
    Expression whole = binary<Kind::Eq>(call("TYPEOF", args_of(number())), str_lit("integer"));
    const std::string past = bounds->low + ".0";
    Expression inside = binary<Kind::And>(binary<Kind::Gt>(number(), neg_node(num_lit(past))),
                                          binary<Kind::Lt>(number(), num_lit(past)));
    return binary<Kind::Or>(std::move(whole), std::move(inside));
  }
  if (bounds->inclusive)
    return binary<Kind::And>(binary<Kind::Gte>(number(), std::move(low)), binary<Kind::Lte>(number(), std::move(high)));
  return binary<Kind::And>(binary<Kind::Gt>(number(), std::move(low)), binary<Kind::Lt>(number(), std::move(high)));
}

// A literal's number lies strictly within the type's bounds, read as a long double: a rounding that
// keeps the order of numbers cannot put a number past a bound strictly within it. A literal near a
// bound, or one that reads otherwise, keeps its test.
bool literal_within_cast_bounds(const CompactText* literal, const DataType& to, bool cut, const Pair& pair) {
  const std::optional<CastBounds> bounds = cast_bounds(to, cut, pair.source);
  if (!literal || !bounds) return false;
  const std::string written(literal->view());
  auto read = [](const std::string& t, long double& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtold(t.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return errno == 0 && end != t.c_str() && end && *end == '\0' && std::isfinite(v);
  };
  long double v = 0, low = 0, high = 0;
  if (!read(written, v) || !read(bounds->low, low) || !read(bounds->high, high)) return false;
  return v > -low && v < high;
}

// The value, NULL where the number lies outside the type's bounds.
Expression within_bounds_or_null(Expression value, const Expression& x, const DataType& to, bool cut, const Pair& pair) {
  std::optional<Expression> within = within_cast_bounds(x, to, cut, pair);
  if (!within) return value;
  return case_node(std::nullopt, when_of(std::move(*within), std::move(value)), std::nullopt);
}

// The value where the text reads as a number, NULL elsewhere, as TRY_CAST and SAFE_CAST answer. The
// source's grammar decides which texts read as an integer (try_text_integer_cast): a rounding source goes
// through an exact decimal first, so that '3.7' rounds as it does there; a source that takes whole
// numbers alone tests for one. Where the source reads a text of blanks as 0 (blank_text_is_zero), so
// does the translation. DuckDB keeps its own TRY_CAST where it reads the texts as the source does.
Outcome try_cast_number_as_guarded_cast(Expression& node, const Pair& pair);

// A source that takes whole numbers alone from a text still converts a number with a fraction (T-SQL
// cuts 3.7 to 3, BigQuery rounds it to 4). A column may hold either, so where the target can tell a
// text from a number as the query runs, each gets its own reading: the text its test for a whole
// number, the number the source's cast of an exact number.
std::optional<Outcome> try_cast_of_column_by_value(Expression& node, const Pair& pair) {
  Cast& c = node.is(Kind::SafeCast) ? node.get<Kind::SafeCast>() : node.get<Kind::TryCast>();
  if (!is_integer_type(c.to) || try_integer_reading(pair.source) != TextInteger::Refused || string_text(c.this_) ||
      shows_text(c.this_) || (c.this_.is(Kind::Literal) && number_text(c.this_)) || c.this_.is(Kind::Null))
    return std::nullopt;
  std::optional<Expression> is_text = text_value_test(c.this_, pair.target);
  if (!is_text) return std::nullopt;
  Cast as_text;
  as_text.this_ = cast_node(c.this_.clone(), DataType(DT::Text{}));
  as_text.to = deep_copy(c.to);
  Expression text_cast = node.is(Kind::SafeCast) ? Expression::make<Kind::SafeCast>(std::move(as_text))
                                                 : Expression::make<Kind::TryCast>(std::move(as_text));
  Outcome of_text = try_cast_number_as_guarded_cast(text_cast, pair);
  if (of_text.declined()) return std::nullopt;
  Result<Expression> text_value = std::move(of_text).take(text_cast);
  if (!text_value) return Outcome::done(std::move(text_value));
  const bool cut = dialect_semantics(pair.source).decimal_integer_cast == RoundTies::TowardZero;
  Expression x = c.this_.clone();
  Expression number_value = cut ? cut_to_integer(std::move(c.this_), written_cast_type(c.to, pair), pair)
                                : rounded_to_integer(std::move(c.this_), written_cast_type(c.to, pair), pair);
  number_value = within_bounds_or_null(std::move(number_value), x, c.to, cut, pair);
  return Outcome::done(case_node(std::nullopt, when_of(std::move(*is_text), std::move(*text_value)),
                                 std::move(number_value)));
}

Outcome try_cast_number_as_guarded_cast(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets = kPostgreSQL | kMySQL | kSQLite | kDuckDB;
  Cast& c = node.is(Kind::SafeCast) ? node.get<Kind::SafeCast>() : node.get<Kind::TryCast>();
  if (!pair.to(kTargets) || !is_number_type(c.to) || c.format || c.default_) return Outcome::decline();
  if (std::optional<Outcome> by_value = try_cast_of_column_by_value(node, pair)) return std::move(*by_value);
  const bool integer = is_integer_type(c.to);
  const bool blank_zero = dialect_semantics(pair.source).blank_text_is_zero && !c.to.is<DT::Decimal>();
  // A source whose decimals read no exponent gives NULL for '1e3', which the targets read.
  const bool no_exponent = c.to.is<DT::Decimal>() && !dialect_semantics(pair.source).decimal_text_exponent;
  // A number literal is an exact number, whose fraction the source's cast of one cuts where DuckDB's
  // rounds it.
  const UnaryOp* negated = c.this_.get_if<Kind::Neg>();
  const Expression& magnitude = negated ? negated->this_ : c.this_;
  const bool cut_literal = integer && magnitude.is(Kind::Literal) && number_text(magnitude) &&
                           dialect_semantics(pair.source).decimal_integer_cast == RoundTies::TowardZero;
  if (pair.to(kDuckDB) && !blank_zero && !no_exponent && !cut_literal &&
      (!integer || try_integer_reading(pair.source) == try_integer_reading(pair.target) ||
       !(string_text(c.this_) || shows_text(c.this_)))) {
    const RoundTies kept_ties = dialect_semantics(pair.target).double_integer_cast;
    const bool ties_differ = integer && safe_cast_ties_differ(c.this_, pair.source, kept_ties);
    if (!narrow_whole_type_of_wide_source(c.to, pair.source) && !ties_differ) return Outcome::decline();
    // DuckDB's own TRY_CAST, to the type that holds the source's values (of a double, the whole
    // number the source's cast takes).
    Cast wide = std::move(c);
    wide.to = written_cast_type(wide.to, pair);
    if (integer) wide.this_ = double_as_safe_cast_source(std::move(wide.this_), pair.source, kept_ties);
    return Outcome::done(Expression::make<Kind::TryCast>(std::move(wide)));
  }
  const auto* text = string_text(c.this_);
  // A column's type is not in the text: its cast reads it as the number it may be. A source that cuts
  // the fraction of a text cuts a number's too, so its reading holds for a column as well.
  const bool is_text = text || shows_text(c.this_);
  const TextInteger source_reading = try_integer_reading(pair.source);
  const TextInteger reading = integer && (is_text || source_reading == TextInteger::Truncated)
                                  ? source_reading
                                  : cut_literal ? TextInteger::Truncated : TextInteger::Rounded;
  // A source that takes whole numbers alone tests for one; one that cuts reads no exponent.
  const NumberGrammar grammar = reading == TextInteger::Refused                  ? NumberGrammar::Integer
                                : reading == TextInteger::Truncated || no_exponent ? NumberGrammar::Fraction
                                                                                   : NumberGrammar::Number;
  if (text && blank_zero && all_blanks(*text)) return Outcome::done(cast_node(int_lit(0), std::move(c.to)));
  const bool reads = text && (grammar == NumberGrammar::Integer ? reads_as_integer(*text)
                                                                 : reads_as_number(*text, grammar == NumberGrammar::Number));
  if (text && !reads) return Outcome::done(cast_node(null_node(), std::move(c.to)));
  // A number literal casts without a test, and a literal text that reads needs none; both are still
  // held to the type's bounds as a column is.
  const bool number = c.this_.is(Kind::Literal) && number_text(c.this_);
  std::optional<Expression> bounds_of;
  if (!literal_within_cast_bounds(number ? number_text(c.this_) : text, c.to, reading == TextInteger::Truncated, pair))
    bounds_of = c.this_.clone();
  Expression x = std::move(c.this_);
  // PostgreSQL converts a literal text as it reads the query, before a guard could skip it: read
  // as a text, its conversion waits until the guard has passed.
  if (text && bounds_of) x = text_of(std::move(x));
  std::optional<Expression> test;
  if (!number && !text) {
    // DuckDB's own TRY_CAST needs no test where it reads the texts as the source does (declined above).
    test = pair.to(kDuckDB) ? regexp_like_of(text_of(x.clone()),
                                             str_lit(number_text_pattern(grammar)), std::nullopt)
               : number_text_test(x, pair.target, grammar);
  }
  auto to = [&] { return written_cast_type(c.to, pair); };
  std::optional<Expression> blank;
  if (blank_zero && !number && !text)
    blank = binary<Kind::Eq>(call("TRIM", args_of(text_of(x.clone()))), str_lit(""));
  // A double's whole number as the source's cast takes it, where the written cast takes another of a tie.
  auto whole_of_double = [&](Expression v, RoundTies written) -> Expression {
    if (!integer) return v;
    return double_as_safe_cast_source(std::move(v), pair.source, written);
  };
  Expression value;
  if (pair.to(kDuckDB) && reading != TextInteger::Truncated) {
    Cast kept;
    kept.this_ = whole_of_double(std::move(x), dialect_semantics(pair.target).double_integer_cast);
    kept.to = to();
    value = Expression::make<Kind::TryCast>(std::move(kept));
  } else if (!integer || grammar == NumberGrammar::Integer) {
    value = cast_node(std::move(x), to());
    // SQLite's DECIMAL(p, s) applies no scale: the rounding is written out.
    const std::optional<std::uint32_t> scale = decimal_scale(c.to);
    if (pair.to(kSQLite) && !pair.from(kSQLite) && scale)
      value = call("ROUND", args_of(std::move(value), int_lit(static_cast<std::int64_t>(*scale))));
  } else if (reading == TextInteger::Truncated) {
    value = cut_to_integer(whole_of_double(std::move(x), RoundTies::TowardZero), to(), pair);
  } else if (pair.to(kSQLite)) {
    value = cast_node(call("ROUND", args_of(cast_node(whole_of_double(std::move(x), RoundTies::AwayFromZero),
                                                      DataType(DT::Double{})))),
                      to());
  } else {
    DT::Decimal exact;
    if (pair.to(kMySQL)) exact = DT::Decimal{65u, 30u};
    value = cast_node(cast_node(whole_of_double(std::move(x), RoundTies::AwayFromZero), DataType(std::move(exact))), to());
  }
  // DuckDB's own TRY_CAST gives NULL past the type's bounds itself.
  if (!value.is(Kind::TryCast) && bounds_of)
    value = within_bounds_or_null(std::move(value), *bounds_of, c.to, reading == TextInteger::Truncated, pair);
  if (!test) return Outcome::done(std::move(value));
  std::vector<std::pair<Expression, Expression>> whens;
  if (blank) whens.emplace_back(std::move(*blank), cast_node(int_lit(0), to()));
  whens.emplace_back(std::move(*test), std::move(value));
  return Outcome::done(case_node(std::nullopt, std::move(whens), std::nullopt));
}

// A target without TRY_CAST whose CAST fails on a text it cannot read: its CAST with a default
// for a failed conversion where it has one, else the call is refused rather than written as a
// CAST that fails where the source answers NULL. A cast to text, or of NULL, cannot fail.
Outcome try_cast_refused_where_untestable(Expression& node, const Pair& pair) {
  Cast& c = node.is(Kind::SafeCast) ? node.get<Kind::SafeCast>() : node.get<Kind::TryCast>();
  if (generator_dialect_facts(pair.target).try_cast_form != TryCastForm::Cast ||
      dialect_semantics(pair.target).failed_number_cast != FailedNumberCast::Error)
    return Outcome::decline();
  if (c.to.is<DT::VarChar>() || c.to.is<DT::String>() || c.to.is<DT::Text>() || c.to.is<DT::Char>() ||
      c.this_.is(Kind::Null))
    return Outcome::decline();
  if (generator_dialect_facts(pair.target).cast_default_on_conversion_error && !c.format) {
    Cast cast = std::move(c);
    cast.default_ = null_node();
    return Outcome::done(Expression::make<Kind::Cast>(std::move(cast)));
  }
  const std::string what = std::string(node.is(Kind::SafeCast) ? "SAFE_CAST" : "TRY_CAST") + " to " +
                           parser::data_type_to_sql(c.to);
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported(what, dialect_name(pair.target)))));
}

// MariaDB holds no zone, and its safe cast is its CAST, whose bare DATETIME keeps no digit of a
// second: a safe cast to a zoned type is its DATETIME of the digits the type names, six at most, or
// six where it names none (the zoned types hold six or more).
Outcome zoned_safe_cast_digits_for_mysql(Expression& node, const Pair& pair) {
  Cast& c = cast_of(node);
  const auto* ts = c.to.get_if<DT::Timestamp>();
  if (!ts || !ts->timezone || c.format || c.default_ || !pair.to(kMySQL) || pair.from(kMysqlStarrocks)) return Outcome::decline();
  const std::uint32_t digits = std::min<std::uint32_t>(ts->precision.value_or(6), 6);
  c.to = custom_type(digits ? "DATETIME(" + std::to_string(digits) + ")" : "DATETIME");
  return Outcome::done(std::move(node));
}

// A safe cast to a timestamp keeps the digits of a second a cast keeps, rounded as a cast rounds them:
// MySQL's bare DATETIME would cut the whole fraction, MariaDB's DATETIME(n) cuts past n digits, and
// DuckDB's TIMESTAMP_S and TIMESTAMP_MS are its TIMESTAMP(0) and (3); a TIME keeps them as its cast
// does (MariaDB's bare TIME cuts them all). (The targets' casts give NULL for a text that is no
// timestamp, as the safe cast does.)
Outcome safe_cast_digits_of_a_second(Expression& node, const Pair& pair) {
  for (Outcome (*rule)(Expression&, const Pair&) :
       {&duckdb_unit_timestamp, &zoned_safe_cast_digits_for_mysql, &time_digits_rounded_by_hand, &time_digits_bucketed_on_a_day, &time_digits_for_bare_time,
        &time_with_fraction_for_mysql,
        &timestamp_digits_rounded, &rounded_for_varying_target, &timestamp_as_datetime, &millisecond_cast_for_sqlite}) {
    Outcome o = rule(node, pair);
    if (!o.declined()) return o;
  }
  return Outcome::decline();
}
constexpr std::array kTryCastRules{&duckdb_try_cast_json_for_trino, &text_cast_default_length, &varchar_length_as_substring,
                                   &text_cast_length_dropped, &try_cast_number_as_guarded_cast,
                                   &try_cast_refused_where_untestable, &safe_cast_digits_of_a_second};
Outcome array_agg_keeping_nulls_order(Expression& node, const Pair& pair) {
  return with_source_nulls(&array_agg_by_target, node, pair);
}
constexpr std::array kArrayAggRules{&array_agg_keeping_nulls_order};
constexpr std::array kArrayLengthRules{&array_length_by_target};
constexpr std::array kCardinalityRules{&cardinality_by_target};
constexpr std::array kLowerRules{&bigquery_lower_around_hex};

constexpr std::array kArrayPositionRules{&array_position_by_target};
constexpr std::array kArrayDistinctRules{&array_distinct_by_target};
constexpr std::array kArrayRemoveRules{&array_remove_by_target};
constexpr std::array kArrayExceptRules{&array_except_by_target};

constexpr std::array kIfFuncRules{&if_dividing_in_false_branch};
constexpr std::array kNvl2Rules{&nvl2_as_case};
constexpr std::array kSafeDivideRules{&bigquery_safe_divide};
constexpr std::array kDivRules{&division_by_zero_raised, &division_by_zero_as_infinity, &division_by_zero_as_null, &bigquery_numeric_quotient_scale};
constexpr std::array kModRules{&remainder_of_floats_where_refused, &double_remainder_as_numeric, &remainder_by_zero_as_null};
// A source whose % cuts its operands: cut first, so the rules after read whole numbers.
Outcome remainder_cut_in_source(Expression& node, const Pair& pair) {
  if (!dialect_semantics(pair.source).remainder_cuts_operands || dialect_semantics(pair.target).remainder_cuts_operands)
    return Outcome::decline();
  const BinaryOp& m = node.get<Kind::Mod>();
  if (!may_hold_fraction(m.left, pair.source) && !may_hold_fraction(m.right, pair.source)) return Outcome::decline();
  return remainder_of_fractions(node, pair);
}
constexpr std::array kModOperatorRules{&remainder_cut_in_source, &remainder_of_floats_where_refused,
                                       &double_remainder_as_numeric, &remainder_of_fractions};
constexpr std::array kIntDivRules{&quotient_of_fractions, &quotient_by_zero_as_null};
constexpr std::array kEpochMsRules{&epoch_ms_of_a_time, &epoch_ms_by_target};
constexpr std::array kAtTimeZoneRules{&at_time_zone_by_target};
constexpr std::array kWeekOfYearRules{&week_of_year_for_snowflake, &week_of_year_as_iso_week};
constexpr std::array kLastDayRules{&last_day_of_period, &last_day_keeps_the_time, &bigquery_last_day_unit};
constexpr std::array kAddMonthsRules{&oracle_add_months_of_whole_seconds, &add_months_of_the_date, &add_months_kind};

constexpr std::array kNvlRules{&nvl_spelling_cleared};
constexpr std::array kCoalesceRules{&ifnull_spelling_cleared};
constexpr std::array kDecodeRules{&decode_as_case};
constexpr std::array kDecodeCaseRules{&decode_as_case};
constexpr std::array kToNumberRules{&to_number_as_double, &to_number_with_plain_format};
constexpr std::array kMonthsBetweenRules{&months_between};
constexpr std::array kIntervalRules{&mysql_span_as_one_unit, &mysql_fractional_interval_count, &postgres_fractional_interval_count,
                                     &interval_literal_for_oracle,      &interval_unit_into_text,
                                     &interval_text_split_for_mysql,    &interval_text_split_as_read,
                                     &milliseconds_as_microseconds,     &interval_parenthesised_count_for_text,
                                     &interval_text_signs_for_duckdb};
// The rules after the count's: they write a whole count in the target's form.
constexpr std::span<const Rule> kIntervalFormRules = std::span<const Rule>(kIntervalRules).subspan(3);

// An interval whose count a rule has just made whole, through the rules that write it for the
// target; as it now stands when none applies.
Outcome interval_in_target_form(Expression& node, const Pair& pair) {
  for (Rule rule : kIntervalFormRules)
    if (Outcome o = rule(node, pair); !o.declined()) return o;
  return Outcome::keep();
}
constexpr std::array kCurrentUserRules{&current_user_call};
constexpr std::array kAnyRules{&any_over_array_for_hive, &quantified_array_as_list};
constexpr std::array kAllRules{&quantified_array_as_list};
constexpr std::array kStructRules{&duckdb_struct_for_bigquery_and_trino};
constexpr std::array kMapFromArraysRules{&map_from_arrays};
constexpr std::array kArrayRules{&array_literal_for_postgres_family};
constexpr std::array kArrayFuncRules{&bigquery_brackets_for_redshift, &array_constructor_in_brackets};
constexpr std::array kElementAtRules{&element_at};
constexpr std::array kJsonKeysRules{&json_keys};
constexpr std::array kToJsonRules{&to_json_text};
constexpr std::array kTruncRules{&snowflake_trunc_for_duckdb};
constexpr std::array kDatePartRules{&hive_date_part_of_text};
constexpr std::array kEpochRules{&epoch_by_target};

const std::array kArms{
    KindArm{Kind::Parameter, kParameterRules},
    KindArm{Kind::Column, kColumnRules},
    KindArm{Kind::Table, kTableRules},
    KindArm{Kind::TableSample, kTableSampleRules},
    KindArm{Kind::CreateTable, kCreateTableRules},
    KindArm{Kind::DropTable, kDropTableRules},
    KindArm{Kind::AlterTable, kAlterTableRules},
    KindArm{Kind::SetStatement, kSetRules},
    KindArm{Kind::DataType, kDataTypeRules},
    KindArm{Kind::WindowFunction, kWindowRules},
    KindArm{Kind::ParseJson, kParseJsonRules},
    KindArm{Kind::Split, kSplitRules},
    KindArm{Kind::Subscript, kSubscriptRules},
    KindArm{Kind::Eq, kComparisonRules},
    KindArm{Kind::Neq, kComparisonRules},
    KindArm{Kind::Lt, kComparisonRules},
    KindArm{Kind::Lte, kComparisonRules},
    KindArm{Kind::Gt, kComparisonRules},
    KindArm{Kind::Gte, kComparisonRules},
    KindArm{Kind::ArrayContains, kArrayContainsRules},
    KindArm{Kind::Contains, kContainsRules},
    KindArm{Kind::ArrayReverse, kArrayReverseRules},
    KindArm{Kind::ArraySize, kArraySizeRules},
    KindArm{Kind::ArrayLength, kArrayLengthRules},
    KindArm{Kind::Cardinality, kCardinalityRules},
    KindArm{Kind::TryCast, kTryCastRules},
    KindArm{Kind::ArrayAgg, kArrayAggRules},
    KindArm{Kind::Lower, kLowerRules},
    KindArm{Kind::ArrayPosition, kArrayPositionRules},
    KindArm{Kind::ArrayDistinct, kArrayDistinctRules},
    KindArm{Kind::ArrayRemove, kArrayRemoveRules},
    KindArm{Kind::ArrayExcept, kArrayExceptRules},
    KindArm{Kind::Concat, kConcatRules},
    KindArm{Kind::Upper, kUpperRules},
    KindArm{Kind::Literal, kLiteralRules},
    KindArm{Kind::Initcap, kInitcapRules},
    KindArm{Kind::IfFunc, kIfFuncRules},
    KindArm{Kind::Nvl, kNvlRules},
    KindArm{Kind::Nvl2, kNvl2Rules},
    KindArm{Kind::Coalesce, kCoalesceRules},
    KindArm{Kind::SafeDivide, kSafeDivideRules},
    KindArm{Kind::Div, kDivRules},
    KindArm{Kind::Mod, kModOperatorRules},
    KindArm{Kind::ModFunc, kModRules},
    KindArm{Kind::IntDiv, kIntDivRules},
    KindArm{Kind::Decode, kDecodeRules},
    KindArm{Kind::DecodeCase, kDecodeCaseRules},
    KindArm{Kind::ToNumber, kToNumberRules},
    KindArm{Kind::EpochMs, kEpochMsRules},
    KindArm{Kind::AtTimeZone, kAtTimeZoneRules},
    KindArm{Kind::WeekOfYear, kWeekOfYearRules},
    KindArm{Kind::LastDay, kLastDayRules},
    KindArm{Kind::AddMonths, kAddMonthsRules},
    KindArm{Kind::MonthsBetween, kMonthsBetweenRules},
    KindArm{Kind::Interval, kIntervalRules},
    KindArm{Kind::CurrentUser, kCurrentUserRules},
    KindArm{Kind::Any, kAnyRules},
    KindArm{Kind::All, kAllRules},
    KindArm{Kind::Struct, kStructRules},
    KindArm{Kind::MapFunc, kStructRules},
    KindArm{Kind::MapFromArrays, kMapFromArraysRules},
    KindArm{Kind::Array, kArrayRules},
    KindArm{Kind::ArrayFunc, kArrayFuncRules},
    KindArm{Kind::ElementAt, kElementAtRules},
    KindArm{Kind::JsonKeys, kJsonKeysRules},
    KindArm{Kind::ToJson, kToJsonRules},
    KindArm{Kind::Cast, kCastRules},
    KindArm{Kind::SafeCast, kSafeCastRules},
    KindArm{Kind::JsonExtract, kJsonExtractRules},
    KindArm{Kind::JsonExtractScalar, kJsonExtractRules},
    KindArm{Kind::JsonExtractPath, kJsonExtractPathRules},
    KindArm{Kind::RegexpLike, kRegexpLikeRules},
    KindArm{Kind::StrPosition, kStrPositionRules},
    KindArm{Kind::Substring, kSubstringRules},
    KindArm{Kind::Random, kRandomRules},
    KindArm{Kind::Rand, kRandomRules},
    KindArm{Kind::Trim, kTrimRules},
    KindArm{Kind::DateTrunc, kTruncRules},
    KindArm{Kind::TimestampTrunc, kTruncRules},
    KindArm{Kind::Year, kDatePartRules},
    KindArm{Kind::Month, kDatePartRules},
    KindArm{Kind::Day, kDatePartRules},
    KindArm{Kind::Epoch, kEpochRules},
    // ---- builders area
    KindArm{Kind::CombinedParameterizedAgg, kParameterizedAggArm},
    // ---- aggregates, day of the week and JSON arrays area
    KindArm{Kind::DayOfWeek, kWeekdayRules},
    KindArm{Kind::DayOfWeekIso, kWeekdayRules},
    KindArm{Kind::Extract, kExtractRules},
    // ---- JSON extraction on the engine targets area
    KindArm{Kind::JSONExtract, kVariantPathRules},
    KindArm{Kind::JsonQuery, kJsonQueryValueRules},
    KindArm{Kind::JsonValue, kJsonQueryValueRules},
    // ---- aggregate, string and regular-expression area
    KindArm{Kind::Glob, kGlobRules},
    KindArm{Kind::SimilarTo, kSimilarToRules},
    KindArm{Kind::BitwiseAnd, kBitwiseRules},
    KindArm{Kind::BitwiseOr, kBitwiseRules},
    KindArm{Kind::BitwiseXor, kBitwiseRules},
    KindArm{Kind::BitwiseNot, kBitwiseNotRules},
    KindArm{Kind::Neg, kSignRules},
    KindArm{Kind::BitwiseLeftShift, kBitwiseRules},
    KindArm{Kind::BitwiseRightShift, kBitwiseRules},
    // ---- date and JSON calls area
    KindArm{Kind::Sub, kDateOperatorRules},
    KindArm{Kind::Add, kDateOperatorRules},
};

// The later dispatch of kinds other than Function has no rows yet.
constexpr std::array kLater{
    // ---- builders area
    KindArm{Kind::CombinedParameterizedAgg, kParameterizedAggRules},
};

// The pair tests the interval rules begin with, and those of the rules of a date moved by an
// interval or a number of days and of a division, as data: most scripts hold intervals, added to
// dates, and divisions.
constexpr std::array kKindRuleGates{
    RuleGate{&date_minus_date_literal, kDayCountDateMinusSources, kDaySumTargets},
    RuleGate{&date_literal_plus_days, kDayCountDateMinusSources, kDaySumTargets},
    RuleGate{&timestamp_plus_days, kTimestampDaySumSources, ~kTimestampDaySumSources},
    RuleGate{&month_sum_for_oracle, ~kOracle, kOracle},
    // Every statement compares: only a Snowflake source's paths are read otherwise.
    RuleGate{&variant_compared_as_scalar, kSnowflake, kJsonEngineTargets | kMysqlPair},
    RuleGate{&interval_sum_for_oracle, kMysqlPair | kBigQuery, kOracle},
    // The division's own test reads the facts.
    RuleGate{&division_by_zero_raised, sets::kAny, sets::kAny},
    RuleGate{&division_by_zero_as_infinity, sets::kAny, sets::kAny},
    RuleGate{&division_by_zero_as_null, sets::kAny, sets::kAny},
    RuleGate{&remainder_by_zero_as_null, sets::kAny, sets::kAny},
    RuleGate{&remainder_of_fractions, sets::kAny, sets::kAny},
    RuleGate{&remainder_cut_in_source, sets::kAny, sets::kAny},
    RuleGate{&quotient_by_zero_as_null, sets::kAny, sets::kAny},
    RuleGate{&bigquery_numeric_quotient_scale, kBigQuery, kJsonEngineTargets},
    RuleGate{&mysql_span_as_one_unit, kMysqlPair, ~kGeneric},
    RuleGate{&mysql_fractional_interval_count, kMysqlPair, sets::kAny},
    RuleGate{&postgres_fractional_interval_count, kCuttingSources, ~kGeneric},
    RuleGate{&interval_literal_for_oracle, ~(kOracle | kMysqlPair | kBigQuery), kOracle},
    RuleGate{&interval_unit_into_text, sets::kAny, kUnitInTextTargets},
    RuleGate{&interval_text_split_for_mysql, ~kMysqlPair, kMysqlPair},
};

}  // namespace

const std::span<const KindArm> kKindArms{kArms.data(), kArms.size()};
const std::span<const RuleGate> kKindRuleArmGates{kKindRuleGates.data(), kKindRuleGates.size()};

namespace {
// The first tests of arm rules on the node, as data. escape_string_controls's: literals are most of
// a script.
bool is_escape_string(const Expression& node) {
  const Literal* lit = node.get_if<Kind::Literal>();
  return lit && lit->get_if<Literal::EscapeString>();
}
bool is_byte_string(const Expression& node) {
  const Literal* lit = node.get_if<Kind::Literal>();
  return lit && lit->get_if<Literal::ByteString>();
}
bool is_hex_string(const Expression& node) {
  const Literal* lit = node.get_if<Kind::Literal>();
  return lit && lit->get_if<Literal::HexString>();
}

// The node tests the interval rules begin with: most intervals are a whole count of one unit
// written apart from it.
const Interval* interval_of(const Expression& node) { return node.get_if<Kind::Interval>(); }
bool spans_units(const Expression& node) {
  const Interval* i = interval_of(node);
  return i && i->unit && i->unit->get_if<IntervalUnitSpec::Span>();
}
bool counts_a_fraction_of_one_unit(const Expression& node) {
  const Interval* i = interval_of(node);
  if (!i || !i->this_ || !i->unit || !i->unit->get_if<IntervalUnitSpec::Simple>()) return false;
  const std::optional<std::string> text = signed_count_text(*i->this_);
  return text && is_fractional_count(*text);
}
bool reads_a_fractional_count(const Expression& node) {
  const Interval* i = interval_of(node);
  const std::optional<CountAndUnit> read = i ? interval_count_and_unit(*i) : std::nullopt;
  return read && is_fractional_count(read->first);
}
bool reads_a_count_and_unit(const Expression& node) {
  const Interval* i = interval_of(node);
  return i && interval_count_and_unit(*i);
}
bool text_count_apart_from_unit(const Expression& node) {
  const Interval* i = interval_of(node);
  return i && i->this_ && is_string_literal(*i->this_) && i->unit;
}
bool text_of_count_and_unit(const Expression& node) {
  const Interval* i = interval_of(node);
  return i && i->this_ && is_string_literal(*i->this_) && !i->unit;
}

// A division's rules: a NULLIF divisor is guarded already; a quotient of BigQuery's NUMERIC
// shows a cast.
bool divides_without_nullif(const Expression& node) {
  const Function* right = node.get<Kind::Div>().right.get_if<Kind::Function>();
  return !right || upper(right->name) != "NULLIF";
}
bool divides_a_numeric(const Expression& node) {
  const BinaryOp& d = node.get<Kind::Div>();
  return numeric_operand_scale(d.left) || numeric_operand_scale(d.right);
}

// A SUBSTRING starting at a constant below 1 (the start is most often 1 or a column).
bool starts_before_one(const Expression& node) {
  const std::optional<std::int64_t> start = numeric_literal_sign_value(node.get<Kind::Substring>().start);
  return start && *start <= 0 && *start >= -(std::int64_t{1} << 40);
}

constexpr std::array kScreens{
    RuleScreen{&escape_string_controls, &is_escape_string},
    RuleScreen{&mysql_span_as_one_unit, &spans_units},
    RuleScreen{&mysql_fractional_interval_count, &counts_a_fraction_of_one_unit},
    RuleScreen{&postgres_fractional_interval_count, &reads_a_fractional_count},
    RuleScreen{&interval_literal_for_oracle, &reads_a_count_and_unit},
    RuleScreen{&interval_unit_into_text, &text_count_apart_from_unit},
    RuleScreen{&interval_text_split_for_mysql, &text_of_count_and_unit},
    RuleScreen{&interval_text_split_as_read, &text_of_count_and_unit},
    RuleScreen{&division_by_zero_raised, &divides_without_nullif},
    RuleScreen{&division_by_zero_as_infinity, &divides_without_nullif},
    RuleScreen{&division_by_zero_as_null, &divides_without_nullif},
    RuleScreen{&bigquery_numeric_quotient_scale, &divides_a_numeric},
    RuleScreen{&substring_start_rule, &starts_before_one},
    RuleScreen{&byte_string_as_hex, &is_byte_string},
    RuleScreen{&hex_string_as_bytes, &is_hex_string},
};
}  // namespace
const std::span<const RuleScreen> kArmScreens{kScreens.data(), kScreens.size()};
const std::span<const KindArm> kLaterArms{kLater.data(), kLater.size()};

Result<Expression> walk_wrapped_integer_casts(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement), [=](Expression node) { return wrapped_integer_cast(std::move(node), target); });
}

namespace {
// The divisor of a division, a remainder (% or MOD) or a whole quotient: each fails by zero alike.
// The calls by name that divide by their second argument, as the readers leave them: each a
// remainder (Mod) or a whole quotient (IntDiv), where the source's list has the name.
struct DividingCall {
  std::string_view name;
  Kind as;
};
constexpr DividingCall kDividingCalls[] = {
    {"MOD", Kind::Mod}, {"modulo", Kind::Mod}, {"DIV", Kind::IntDiv}, {"intDiv", Kind::IntDiv}};

// What a node divides as (Div, Mod or IntDiv) and its divisor; none for any other node.
std::pair<Kind, const Expression*> division_of(const Expression& node, DialectType source) {
  if (const BinaryOp* d = node.get_if<Kind::Div>()) return {Kind::Div, &d->right};
  if (const BinaryOp* m = node.get_if<Kind::Mod>()) return {Kind::Mod, &m->right};
  if (const BinaryFunc* f = node.get_if<Kind::ModFunc>()) return {Kind::Mod, &f->expression};
  if (const BinaryFunc* q = node.get_if<Kind::IntDiv>()) return {Kind::IntDiv, &q->expression};
  if (const Function* f = node.get_if<Kind::Function>(); f && !f->quoted && f->args.size() == 2)
    for (const DividingCall& c : kDividingCalls)
      if (iequals(f->name, c.name) && function_vocabulary::has(source, c.name)) return {c.as, &f->args[1]};
  return {Kind::Div, nullptr};
}

const Expression* divisor_of(const Expression& node) {
  if (const BinaryOp* d = node.get_if<Kind::Div>()) return &d->right;
  if (const BinaryOp* m = node.get_if<Kind::Mod>()) return &m->right;
  if (const BinaryFunc* f = node.get_if<Kind::ModFunc>()) return &f->expression;
  if (const BinaryFunc* q = node.get_if<Kind::IntDiv>()) return &q->expression;
  if (const Function* f = node.get_if<Kind::Function>(); f && !f->quoted && f->args.size() == 2)
    for (const DividingCall& c : kDividingCalls)
      if (iequals(f->name, c.name)) return &f->args[1];
  return nullptr;
}
Expression* divisor_of(Expression& node) { return const_cast<Expression*>(divisor_of(std::as_const(node))); }

// Whether the text shows a condition to hold for every row (`truth`) or for none: TRUE or FALSE,
// two numbers compared by =, a conjunction with a side that holds for none, a disjunction with a
// side that holds for all.
bool shown_truth(const Expression& e, bool truth, int depth = 0) {
  if (depth > 16) return false;
  if (const Paren* p = e.get_if<Kind::Paren>()) return shown_truth(p->this_, truth, depth + 1);
  if (const BooleanLiteral* b = e.get_if<Kind::Boolean>()) return b->value == truth;
  if (const BinaryOp* eq = e.get_if<Kind::Eq>()) {
    const std::optional<double> l = shown_number(eq->left);
    const std::optional<double> r = shown_number(eq->right);
    return l && r && (*l == *r) == truth;
  }
  if (const BinaryOp* a = e.get_if<Kind::And>()) {
    if (truth) return shown_truth(a->left, true, depth + 1) && shown_truth(a->right, true, depth + 1);
    return shown_truth(a->left, false, depth + 1) || shown_truth(a->right, false, depth + 1);
  }
  if (const BinaryOp* o = e.get_if<Kind::Or>()) {
    if (truth) return shown_truth(o->left, true, depth + 1) || shown_truth(o->right, true, depth + 1);
    return shown_truth(o->left, false, depth + 1) && shown_truth(o->right, false, depth + 1);
  }
  return false;
}

// Each division by a zero the text shows, below e, with its divisor guarded: no row reaches it,
// so the target's quotient stands for the source's, and none is raised where its division fails.
Result<Expression> zero_divisions_unreached(Expression e) {
  return rewrite_walk(std::move(e), [](Expression node) -> Result<Expression> {
    Expression* divisor = divisor_of(node);
    if (!divisor) return node;
    if (shown_zero(*divisor)) *divisor = call("NULLIF", args_of(std::move(*divisor), int_lit(0)));
    return node;
  });
}

// Each aggregate below e with its zero divisions guarded: the rows it reads are none.
std::optional<Error> aggregated_zero_divisions_unreached(Expression& e) {
  if (is_aggregate_node(e)) {
    Result<Expression> r = zero_divisions_unreached(std::move(e));
    if (!r) return std::move(r).error();
    e = std::move(*r);
    return std::nullopt;
  }
  if (is_own_scope(e)) return std::nullopt;
  std::optional<Error> failed;
  for_each_child(e, [&failed](Expression& child) {
    if (!failed) failed = aggregated_zero_divisions_unreached(child);
  });
  return failed;
}

// Whether the query's own items compute an aggregate (its subqueries are their own).
bool aggregates_rows(const Select& s) { return own_items_hold(s, &is_aggregate_node); }

// The places of a node that no row reaches, by what the text shows: a CASE or IF branch behind a
// condition that holds for none (or after one that holds for all), the other side of a conjunction
// that holds for none or of a disjunction that holds for all, the items of a query whose WHERE holds for none and that gives no row.
// The calls that answer for an error of their arguments (BigQuery's): a division by zero under one
// fails in no source, and no target gives it an error to catch.
constexpr std::string_view kErrorCatchingCalls[] = {"IFERROR", "ISERROR", "NULLIFERROR"};

bool divides_by_shown_zero(const Expression& e) {
  return xform::any_node_where(e, [](const Expression& n) {
    const Expression* divisor = divisor_of(n);
    if (!divisor) return false;
    return shown_zero(*divisor);
  });
}

std::optional<Kind> fails_by_zero_in_source(const Expression& n, DialectType source);

Result<Expression> unreached_zero_divisions(Expression node, DialectType source, DialectType target) {
  if (const Function* f = node.get_if<Kind::Function>();
      f && std::any_of(std::begin(kErrorCatchingCalls), std::end(kErrorCatchingCalls),
                       [f](std::string_view n) { return iequals(f->name, n); }) &&
      divides_by_shown_zero(node))
    return unexpected(Error::unsupported(upper(f->name), dialect_name(target)));
  std::optional<Error> failed;
  const auto unreached = [&failed](Expression& e) {
    if (failed) return;
    Result<Expression> r = zero_divisions_unreached(std::move(e));
    if (!r) failed = std::move(r).error();
    else e = std::move(*r);
  };
  // A division the source fails by zero under a call that gives NULL where its argument fails is
  // NULL there, as the NULLIF guard gives it in every target.
  if (null_on_error_argument(node)) {
    return rewrite_walk(std::move(node), [source](Expression n) -> Result<Expression> {
      if (fails_by_zero_in_source(n, source))
        if (Expression* divisor = divisor_of(n)) *divisor = call("NULLIF", args_of(std::move(*divisor), int_lit(0)));
      return n;
    });
  }
  if (Case* c = node.get_if<Kind::Case>(); c && c->operand) {
    // A simple CASE reaches a branch whose value the text shows apart from the operand's by none
    // of its rows, and none after one whose value the text shows equal.
    const std::optional<double> operand = shown_number(*c->operand);
    const bool never = shown_null(*c->operand);
    bool past_equal = false;
    for (auto& [value, result] : c->whens) {
      if (past_equal) unreached(value);
      const std::optional<double> when = shown_number(value);
      if (past_equal || never || (operand && when && *operand != *when) || shown_null(value)) unreached(result);
      else if (operand && when && *operand == *when) past_equal = true;
    }
    if (past_equal && c->else_) unreached(*c->else_);
  } else if (Case* c = node.get_if<Kind::Case>(); c && !c->operand) {
    bool past_true = false;
    for (auto& [condition, value] : c->whens) {
      if (past_true) unreached(condition);
      if (past_true || shown_truth(condition, false)) unreached(value);
      else if (shown_truth(condition, true)) past_true = true;
    }
    if (past_true && c->else_) unreached(*c->else_);
  } else if (IfFunc* f = node.get_if<Kind::IfFunc>()) {
    if (shown_truth(f->condition, false)) unreached(f->true_value);
    else if (shown_truth(f->condition, true) && f->false_value) unreached(*f->false_value);
  } else if (BinaryOp* a = node.get_if<Kind::And>()) {
    if (shown_truth(a->left, false)) unreached(a->right);
    else if (shown_truth(a->right, false)) unreached(a->left);
  } else if (BinaryOp* o = node.get_if<Kind::Or>()) {
    if (shown_truth(o->left, true)) unreached(o->right);
    else if (shown_truth(o->right, true)) unreached(o->left);
  } else if (BinaryOp* d = node.get_if<Kind::Div>(); d && shown_null(d->left)) {
    // NULL divided by anything is NULL in every dialect.
    unreached(node);
  } else if (Select* s = node.get_if<Kind::Select>(); s && s->where_clause && shown_truth(s->where_clause->this_, false)) {
    if (s->group_by || !aggregates_rows(*s)) {
      for (Expression& e : s->expressions) unreached(e);
      if (s->having) unreached(s->having->this_);
      if (s->order_by)
        for (Ordered& o : s->order_by->expressions) unreached(o.this_);
    } else {
      // Without GROUP BY, an aggregate makes one row of no rows, whose items outside the
      // aggregates are computed.
      for (Expression& e : s->expressions)
        if (!failed) failed = aggregated_zero_divisions_unreached(e);
      if (s->having && !failed) failed = aggregated_zero_divisions_unreached(s->having->this_);
    }
  }
  if (failed) return unexpected(std::move(*failed));
  return node;
}

// Whether the source fails a division node by a zero the text shows, and as what (a division, a
// remainder or a whole quotient).
std::optional<Kind> fails_by_zero_in_source(const Expression& n, DialectType source) {
  const DialectSemantics& from = dialect_semantics(source);
  const auto [as, divisor] = division_of(n, source);
  if (!divisor || !shown_zero(*divisor)) return std::nullopt;
  const Expression* dividend = nullptr;
  if (const BinaryOp* b = n.get_as<BinaryOp>()) dividend = &b->left;
  else if (const BinaryFunc* f = n.get_as<BinaryFunc>()) dividend = &f->this_;
  else if (const Function* f = n.get_if<Kind::Function>()) dividend = &f->args[0];
  if (dividend && shown_null(*dividend)) return std::nullopt;
  // Where only the doubles divide by zero to an infinity, a number the text shows to be of none
  // fails; a column of unknown type may be a double.
  const bool fails_unless_doubles = from.double_quotient_by_zero_infinite && dividend && shown_number(*dividend) &&
                                    !shown_double(*dividend) && !shown_double(*divisor);
  if (!fails_unless_doubles) {
    if (as == Kind::Div && !from.zero_divisor_raises_always) return std::nullopt;
    if (as != Kind::Div && !from.zero_divisor_raises_always && !from.whole_quotient_by_zero_fails) return std::nullopt;
  }
  return as;
}

}  // namespace

// A division the source fails by a zero the text shows on a row that reaches it (the unreached
// ones are guarded by now), where the target gives NULL or an infinity: refused by what it is. The
// readers' nodes and the dividing calls alike, before any rule rewrites one into another's form.
std::optional<Error> reached_zero_division(const Expression& statement, DialectType source, DialectType target) {
  const DialectSemantics& from = dialect_semantics(source);
  const DivisionByZero to = dialect_semantics(target).division_by_zero;
  if ((!from.zero_divisor_raises_always && !from.whole_quotient_by_zero_fails &&
       !from.double_quotient_by_zero_infinite) ||
      (to != DivisionByZero::Null && to != DivisionByZero::Infinite))
    return std::nullopt;
  std::optional<Kind> found;
  (void)xform::any_node_where(statement, [&](const Expression& n) {
    found = fails_by_zero_in_source(n, source);
    return found.has_value();
  });
  if (!found) return std::nullopt;
  return Error::unsupported(*found == Kind::Div      ? "a division by zero that fails in the source"
                            : *found == Kind::Mod    ? "a remainder by zero that fails in the source"
                                                     : "a whole quotient by zero that fails in the source",
                            dialect_name(target));
}

Result<Expression> walk_unreached_zero_divisions(Expression statement, DialectType source, DialectType target) {
  Result<Expression> out = rewrite_walk(std::move(statement), [source, target](Expression node) {
    return unreached_zero_divisions(std::move(node), source, target);
  });
  if (!out) return out;
  if (std::optional<Error> e = reached_zero_division(*out, source, target)) return unexpected(std::move(*e));
  return out;
}

Result<Expression> walk_text_cast_default_lengths(Expression statement, DialectType source, DialectType target) {
  return rewrite_walk(std::move(statement), [=](Expression node) {
    if (Cast* c = node.is(Kind::Cast) || node.is(Kind::TryCast) ? &any_cast_of(node) : nullptr;
        c && !c->format && !c->default_)
      (void)text_cast_default_length_given(c->to, Pair{source, target});
    // CONVERT(type, x) and TRY_CONVERT name the type first, read as a type where it is one.
    if (Function* f = node.get_if<Kind::Function>();
        f && f->args.size() >= 2 && (iequals(f->name, "CONVERT") || iequals(f->name, "TRY_CONVERT")))
      if (DataType* t = f->args[0].get_if<Kind::DataType>()) (void)text_cast_default_length_given(*t, Pair{source, target});
    return node;
  });
}

}  // namespace vernatic::normalise

// The rewrite of BigQuery function calls that the first name match hands over whole: one rule per
// upper-cased name, each testing the argument count and then the target. A call no rule covers
// comes back as it was written (its span and inferred type dropped).
#include "sql/pipeline/normalise/bigquery_calls.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic::normalise {

using DT = DataType;
using D = DialectType;

namespace {

// The pointer looks into e's own text and is null when e is no literal or a literal of another
// kind. It holds only while e is neither moved nor changed, so callers copy the text into a new
// node with str_lit before they let go of the old one.
template <typename L>
const CompactText* literal_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const L* v = lit ? lit->get_if<L>() : nullptr;
  return v ? &v->_0 : nullptr;
}

// One pass from left to right: text that was put in is not searched again, so replacing aa by b in
// aaa gives ba. The search moves on by the length of `from`, which therefore must not be empty, or
// the loop would stay on one spot.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// The second field of DT::Timestamp is the time zone flag and the first the precision, left open
// here. It is the type for a BigQuery TIMESTAMP, which is a point in time, where a DATETIME has no
// zone.
DataType zoned_timestamp() { return DataType(DT::Timestamp{std::nullopt, true}); }

}  // namespace

// ---------------------------------------------------------------- shared conversions

Expression timestamp_literal_to_cast(Expression x) {
  if (const CompactText* t = literal_text<Literal::Timestamp>(x)) return cast_node(str_lit(*t), timestamp_type());
  return x;
}

// The function's name decides whether the literal keeps a zone: for TIMESTAMP_TRUNC the cast is to
// a zoned timestamp, for DATETIME_TRUNC to a plain one. The name has to be in upper case already,
// since the prefix is compared letter by letter. Expressions that are no TIMESTAMP literal come
// back as they are.
Expression timestamp_literal_to_cast_for_function(Expression x, std::string_view upper_name) {
  const CompactText* t = literal_text<Literal::Timestamp>(x);
  if (!t) return x;
  const bool zoned = upper_name.substr(0, 9) == "TIMESTAMP" && upper_name.size() >= 9;
  return cast_node(str_lit(*t), DataType(DT::Timestamp{std::nullopt, zoned}));
}

// Gives an interval its count as text: 3 becomes '3', and -3, which the tree holds as a negation
// around 3, becomes the one string '-3' with the sign inside. The argument is only read; the
// result is a new node.
Expression number_literal_to_string_literal(const Expression& x) {
  if (const CompactText* n = number_text(x)) return str_lit(*n);
  if (const UnaryOp* neg = x.get_if<Kind::Neg>()) {
    if (const CompactText* n = number_text(neg->this_)) return Expression::string_literal_owned("-" + *n);
    if (neg->this_.is(Kind::Literal)) return neg->this_.clone();
  }
  return x.clone();
}

namespace {

// The unit an upper-case unit name names, or none for a word that is no unit.
std::optional<IntervalUnit> known_interval_unit(std::string_view name) {
  struct Row {
    std::string_view name;
    IntervalUnit unit;
  };
  // ISOWEEK shares the unit of WEEK, because an interval's length does not depend on the weekday
  // its weeks start on. Where the start matters, in truncations and differences, the unit's text
  // is read by week_offset or week_start_weekday instead.
  static constexpr Row kUnits[] = {
      {"YEAR", IntervalUnit::Year},     {"QUARTER", IntervalUnit::Quarter},         {"MONTH", IntervalUnit::Month},
      {"WEEK", IntervalUnit::Week},     {"ISOWEEK", IntervalUnit::Week},            {"DAY", IntervalUnit::Day},
      {"HOUR", IntervalUnit::Hour},     {"MINUTE", IntervalUnit::Minute},           {"SECOND", IntervalUnit::Second},
      {"MILLISECOND", IntervalUnit::Millisecond}, {"MICROSECOND", IntervalUnit::Microsecond},
  };
  for (const Row& r : kUnits)
    if (r.name == name) return r.unit;
  // A week with a weekday, such as WEEK(MONDAY), is recognised by its first five characters alone;
  // the weekday between the parentheses is not checked here.
  if (name.substr(0, 5) == "WEEK(") return IntervalUnit::Week;
  return std::nullopt;
}

}  // namespace

// An unknown name falls back to DAY, so this cannot be used to test a name. The three-argument
// form of DATE_ADD asks known_interval_unit first for that reason.
IntervalUnit interval_unit_from_name(std::string_view name) { return known_interval_unit(name).value_or(IntervalUnit::Day); }

// Writes the long forms back as shorthands: '%Y %H:%M:%S' becomes '%Y %T'. A format that is no
// string literal cannot be read here and is copied as it stands.
Expression compact_strftime_literal(const Expression& x) {
  const CompactText* s = string_text(x);
  if (!s) return x.clone();
  return Expression::string_literal_owned(replace_all(replace_all(*s, "%H:%M:%S", "%T"), "%x", "%D"));
}

// Translates a strftime format code by code: '%Y-%m-%d %H:%M' comes out as 'yyyy-mm-DD HH24:MI'.
// Codes that are not in the table stay in the text, and a computed format is copied untouched.
Expression strftime_literal_to_snowflake_format(const Expression& x) {
  const CompactText* s = string_text(x);
  if (!s) return x.clone();
  static constexpr std::pair<std::string_view, std::string_view> kSteps[] = {
      {"%Y", "yyyy"}, {"%m", "mm"}, {"%d", "DD"},  {"%H", "HH24"}, {"%M", "MI"},
      {"%S", "SS"},   {"%b", "mon"}, {"%B", "Month"}, {"%e", "FMDD"},
  };
  std::string text = *s;
  // Each step works on the result of the one before it. No replacement holds a percent sign, so a
  // later step cannot take the output of an earlier one for a code; a new row has to keep to that.
  for (const auto& [from, to] : kSteps) text = replace_all(std::move(text), from, to);
  return Expression::string_literal_owned(std::move(text));
}

// Only written values are cast: a string, a TIMESTAMP literal or a DATETIME literal. A column or a
// call comes back unchanged, as its type is not known from the node.
Expression literal_to_timestamptz_cast(Expression x) {
  if (is_string_literal(x)) return cast_node(std::move(x), zoned_timestamp());
  const CompactText* t = literal_text<Literal::Timestamp>(x);
  if (!t) t = literal_text<Literal::Datetime>(x);
  if (t) return cast_node(str_lit(*t), zoned_timestamp());
  return x;
}

// The offset moves the date so that its week start falls on a Monday, and it goes on before the
// cut. With offset 1, Sunday 7 January 2024 becomes Monday the 8th and so opens a new week. The
// result is not moved back, so it serves for differences between two dates shifted alike, not as
// the week's start itself.
Expression week_trunc_with_offset(Expression x, std::optional<std::string_view> offset_days) {
  if (offset_days) x = binary<Kind::Add>(std::move(x), interval_node(str_lit(*offset_days), IntervalUnit::Day));
  return call("DATE_TRUNC", args_of(str_lit("WEEK"), std::move(x)));
}

std::string expression_row_type_name(const Expression& x) {
  if (const Literal* lit = x.get_if<Kind::Literal>()) {
    if (const auto* n = lit->get_if<Literal::Number>()) return n->_0.find('.') != std::string::npos ? "DOUBLE" : "INTEGER";
    if (lit->is<Literal::Date>()) return "DATE";
    if (lit->is<Literal::Timestamp>() || lit->is<Literal::Datetime>()) return "TIMESTAMP";
    return "VARCHAR";
  }
  if (x.is(Kind::Boolean)) return "BOOLEAN";
  if (const Cast* c = x.get_if<Kind::Cast>()) return data_type_row_type_name(c->to);
  if (const Function* f = x.get_if<Kind::Function>()) {
    if (iequals(f->name, "now") || iequals(f->name, "current_timestamp")) return "TIMESTAMP";
    if (iequals(f->name, "current_date")) return "DATE";
    if (iequals(f->name, "row") || iequals(f->name, "struct")) return "ROW";
    return "VARCHAR";
  }
  if (x.is(Kind::Array) || x.is(Kind::ArrayFunc)) return "ARRAY(VARCHAR)";
  if (x.is(Kind::Struct) || x.is(Kind::StructFunc)) return "ROW";
  return "VARCHAR";
}

Expression cast_string_literal_to_time(Expression x) {
  const CompactText* s = string_text(x);
  if (!s) return x;
  return cast_node(str_lit(*s), custom_type("TIME"));
}

// Accepts literals, booleans, casts, arrays, structs and five named functions, each also below
// minus signs; one other value, a column for instance, makes the whole answer false. A cast counts
// whatever it holds, since its type is written out. An empty list answers true, so struct_call
// tests for no fields itself.
bool struct_field_values_are_constant(std::span<const std::pair<std::optional<std::string>, Expression>> fields) {
  for (const auto& field : fields) {
    const Expression* v = &field.second;
    while (const UnaryOp* neg = v->get_if<Kind::Neg>()) v = &neg->this_;
    switch (v->kind()) {
      case Kind::Literal:
      case Kind::Boolean:
      case Kind::Cast:
      case Kind::Array:
      case Kind::Struct:
      case Kind::ArrayFunc:
      case Kind::StructFunc: continue;
      default: break;
    }
    // Reached only when the switch did not already go on to the next field. Function names are
    // compared without regard to case.
    const Function* f = v->get_if<Kind::Function>();
    if (f && (iequals(f->name, "now") || iequals(f->name, "row") || iequals(f->name, "struct") ||
              iequals(f->name, "current_date") || iequals(f->name, "current_timestamp")))
      continue;
    return false;
  }
  return true;
}

namespace {

// How a target with no DATE_ADD(x, INTERVAL n U) of its own adds an interval's count.
enum class IntervalAdd : std::uint8_t {
  Sum,            // x + INTERVAL n U; a shorter month's end clamps, as in the source
  DaySecondCall,  // x + NUMTODSINTERVAL(n, 'U'), units of a day or less (a month past a shorter
                  // month's end is an error there, and an interval literal holds two digits of days)
  UnitCalls,      // ADD_DAYS(x, n), ADD_MONTHS(x, n) and the like, one function a unit
  None,           // no reading of the call is known to give the source's rows
};

struct IntervalAddRow {
  DialectSet targets;
  IntervalAdd form;
};

// Targets without a row here are written by their own branches in date_add and date_sub, or as a
// plain date-add node. A target added here has to agree in two places: interval_add_writable says
// which units its form holds, and interval_add_by_form writes them.
constexpr IntervalAddRow kIntervalAddRows[] = {
    {DialectSet::of(D::ClickHouse), IntervalAdd::Sum},
    {DialectSet::of(D::Oracle), IntervalAdd::DaySecondCall},
    {DialectSet::of(D::Exasol), IntervalAdd::UnitCalls},
    {DialectSet::of(D::Teradata, D::Dremio), IntervalAdd::None},
};

// No value and IntervalAdd::None are different answers: no value means the table does not deal
// with the target, None means it does and that the target has no way to write the call.
std::optional<IntervalAdd> interval_add_form(DialectType t) {
  for (const IntervalAddRow& r : kIntervalAddRows)
    if (r.targets.has(t)) return r.form;
  return std::nullopt;
}

// The unit call of a unit; QUARTER is three months.
struct UnitCall {
  IntervalUnit unit;
  std::string_view name;
  // The count is multiplied by this before it goes into the call, so two quarters become
  // ADD_MONTHS with 2 times 3.
  std::int64_t factor;
};

constexpr UnitCall kUnitCalls[] = {
    {IntervalUnit::Year, "ADD_YEARS", 1},     {IntervalUnit::Quarter, "ADD_MONTHS", 3}, {IntervalUnit::Month, "ADD_MONTHS", 1},
    {IntervalUnit::Week, "ADD_WEEKS", 1},     {IntervalUnit::Day, "ADD_DAYS", 1},       {IntervalUnit::Hour, "ADD_HOURS", 1},
    {IntervalUnit::Minute, "ADD_MINUTES", 1}, {IntervalUnit::Second, "ADD_SECONDS", 1},
};

// Null for a unit with no row, which are the milliseconds and microseconds; interval_add_writable
// turns that null into a refusal.
const UnitCall* unit_call(IntervalUnit u) {
  for (const UnitCall& c : kUnitCalls)
    if (c.unit == u) return &c;
  return nullptr;
}

// Milliseconds and microseconds answer false as well, because the units listed are those that
// NUMTODSINTERVAL can take: days, hours, minutes and seconds, and weeks as seven days each.
bool day_or_less(IntervalUnit u) {
  return u == IntervalUnit::Week || u == IntervalUnit::Day || u == IntervalUnit::Hour || u == IntervalUnit::Minute ||
         u == IntervalUnit::Second;
}

}  // namespace

// To be asked before a call is taken apart: date_add and date_sub leave the call whole on false. A
// target outside the table answers true, as its writing does not go through the forms. For Oracle,
// DAY is accepted and MONTH refused; for Exasol both are accepted.
bool interval_add_writable(DialectType target, IntervalUnit u) {
  const std::optional<IntervalAdd> form = interval_add_form(target);
  if (!form) return true;
  switch (*form) {
    case IntervalAdd::Sum: return true;
    case IntervalAdd::DaySecondCall: return day_or_less(u);
    case IntervalAdd::UnitCalls: return unit_call(u) != nullptr;
    case IntervalAdd::None: return false;
  }
  return false;
}

namespace {

using namespace sets;

constexpr DialectSet kSparkOnly = DialectSet::of(D::Spark);
constexpr DialectSet kHiveOrSpark = DialectSet::of(D::Hive, D::Spark);
constexpr DialectSet kTsql = DialectSet::of(D::TSQL);
constexpr DialectSet kStarRocks = DialectSet::of(D::StarRocks);
constexpr DialectSet kSparkRedshift = DialectSet::of(D::Spark, D::Redshift);
constexpr DialectSet kSqliteDuck = DialectSet::of(D::DuckDB, D::SQLite);
constexpr DialectSet kRedshiftDatabricks = DialectSet::of(D::Redshift, D::Databricks);
// Targets for which the current date and time without arguments become nodes of their own instead
// of function calls; current_value is the one place that asks.
constexpr DialectSet kKeywordTargets = DialectSet::of(D::PostgreSQL, D::DuckDB, D::Trino, D::Presto);
// MySQL and TiDB have no DATE_TRUNC: their transforms write the unit-first call as the unit's start.
constexpr DialectSet kTruncUnitFirst = DialectSet::of(D::PostgreSQL, D::Snowflake, D::DuckDB, D::Spark, D::Trino,
                                                      D::Presto, D::Redshift, D::TSQL, D::ClickHouse, D::Databricks,
                                                      D::SingleStore, D::StarRocks) |
                                       kDateTruncByDateCalls;
// DATE_TRUNC(x, 'unit'): BigQuery's order, with the unit as text.
constexpr DialectSet kTruncUnitAfterAsText = DialectSet::of(D::Doris);
// Targets whose REGEXP_EXTRACT takes the wanted group as a number after the pattern. Snowflake,
// PostgreSQL and MySQL are dealt with before this set is tested, each by another function.
constexpr DialectSet kRegexpGroupTargets = DialectSet::of(D::DuckDB, D::Trino, D::Presto, D::Athena);
// Targets that get a MOD b as the % operator, with arithmetic operands in parentheses; the rest
// keep the MOD call.
constexpr DialectSet kModOperatorTargets =
    DialectSet::of(D::PostgreSQL, D::Snowflake, D::DuckDB, D::Trino, D::Presto, D::Athena, D::Hive, D::Spark,
                   D::Databricks);

// One call being rewritten: its payload (taken out of the node) and the upper-cased name.
struct Call {
  // Rules move arguments out of this payload. When a rule answers nothing, the dispatcher puts the
  // payload back into a node as it then stands, so a rule must decide to decline before its first
  // take, or the call would come back with emptied arguments.
  Function f;
  // Rules shared by several functions tell them apart by this name, as time_add_or_sub does with
  // TIME_ADD and DATETIME_ADD. The spelling in the source stays in f.name.
  std::string name;
  std::size_t n() const { return f.args.size(); }
  // Leaves a moved-from argument in its place and does not shorten the list, so n() stays the same
  // and each index may be taken once only. There is no range check: the rule tests the count
  // first, or goes through arg().
  Expression take(std::size_t i) { return std::move(f.args[i]); }
  std::vector<Expression> take_all() { return std::move(f.args); }
  // The first `count` arguments, the rest dropped.
  std::vector<Expression> take_first(std::size_t count) {
    std::vector<Expression> out;
    for (std::size_t i = 0; i < count && i < f.args.size(); ++i) out.push_back(std::move(f.args[i]));
    return out;
  }
  // Unlike an answer of nothing, this writes the name in upper case and hands over the name and
  // the arguments alone; other fields of the payload, such as distinct, are not carried along.
  Expression rebuilt() { return call(name, take_all()); }
  // The call under the name it was written with, the new arguments in place.
  Expression as_written(std::vector<Expression> args) { return call(f.name, std::move(args)); }
};

using Answer = std::optional<Expression>;  // nothing: the call comes back unchanged
using CallRule = Answer (*)(Call& c, DialectType target);

bool to(DialectSet s, DialectType t) { return s.has(t); }

template <Kind K>
Expression binary_func(Expression a, Expression b) {
  BinaryFunc f;
  f.this_ = std::move(a);
  f.expression = std::move(b);
  return Expression::make<K>(std::move(f));
}

template <Kind K>
Expression unary_func(Expression a) {
  UnaryFunc f;
  f.this_ = std::move(a);
  return Expression::make<K>(std::move(f));
}

// K is DateAdd or DateSub: both use the same payload, so the direction lies in the node's kind
// alone and the amount goes in without a change of sign.
template <Kind K>
Expression date_add_node(Expression date, Expression amount, IntervalUnit unit) {
  DateAddFunc d;
  d.this_ = std::move(date);
  d.interval = std::move(amount);
  d.unit = unit;
  return Expression::make<K>(std::move(d));
}

// K has to be TimestampAdd or TimestampDiff, since every kind but the first picks the payload of
// the second. The first two arguments change their meaning with it: for TimestampAdd they are the
// amount and the value it is added to, for TimestampDiff the earlier time and the later one.
template <Kind K>
Expression timestamp_op(Expression this_, Expression expression, std::string unit) {
  Expression node = Expression::make<K>();
  auto& t = *node.template get_as<std::conditional_t<K == Kind::TimestampAdd, TimestampAdd, TimestampDiff>>();
  t.this_ = std::move(this_);
  t.expression = std::move(expression);
  t.unit = std::move(unit);
  return node;
}

Expression at_zone(Expression x, Expression zone) {
  AtTimeZone a;
  a.this_ = std::move(x);
  a.zone = std::move(zone);
  return Expression::make<Kind::AtTimeZone>(std::move(a));
}

// Number and unit sit together in the one string, as in INTERVAL '3 DAY', and the node's unit
// field stays unset. interval_node is the other form, with the unit kept apart from the count.
Expression text_interval(std::string text) {
  Expression node = Expression::make<Kind::Interval>();
  node.get<Kind::Interval>().this_ = Expression::string_literal_owned(std::move(text));
  return node;
}

// Works for a count of any form without looking into it: the minus goes on the factor 1, so a
// string or a sum needs no sign of its own.
Expression times_minus_one(Expression v) { return binary<Kind::Mul>(std::move(v), neg_node(num_lit("1"))); }

// A bound or step that the call did not give stays unset in the node rather than being filled in
// here; generate_date_array supplies its own default step beforehand.
Expression series(std::optional<Expression> start, std::optional<Expression> end, std::optional<Expression> step) {
  Expression node = Expression::make<Kind::GenerateSeries>();
  GenerateSeries& g = node.get<Kind::GenerateSeries>();
  g.start = std::move(start);
  g.end = std::move(end);
  g.step = std::move(step);
  return node;
}

DataType array_of(DataType element) {
  DT::Array a;
  a.element_type = Box<DataType>(std::move(element));
  return DataType(std::move(a));
}

// The flag asks for the json -> path operator instead of a function call.
Expression arrow_extract(Expression json, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(json);
  j.path = std::move(path);
  j.arrow_syntax = true;
  return Expression::make<Kind::JsonExtract>(std::move(j));
}

// Lets a rule read optional arguments by position without testing the count: an index past the end
// gives nothing, and the series node then leaves that part out.
std::optional<Expression> arg(Call& c, std::size_t i) {
  if (i < c.n()) return c.take(i);
  return std::nullopt;
}

// ---------------------------------------------------------------- date and time arithmetic

// n * INTERVAL '1 DAY': a count that is an expression multiplies one unit.
Expression counted_interval(Expression count, Expression one) {
  // A sum or another compound count needs parentheses, because the multiplication binds tighter: a
  // + b days has to be (a + b) * INTERVAL '1 DAY', not a + b * INTERVAL '1 DAY'. Columns,
  // identifiers, numbers and counts already in parentheses go in bare.
  const bool bare = count.is(Kind::Column) || count.is(Kind::Identifier) || count.is(Kind::Paren) || number_text(count);
  return binary<Kind::Mul>(bare ? std::move(count) : paren(std::move(count)), std::move(one));
}
// An interval's text has no quarters: three months each.
Expression counted_interval(Expression count, IntervalUnit u) {
  if (u == IntervalUnit::Quarter) return counted_interval(std::move(count), text_interval("3 MONTH"));
  return counted_interval(std::move(count), text_interval("1 " + std::string(variant_keyword(u))));
}

// A count taken out of an interval for a call's count argument. The reader keeps an interval's
// number as text (INTERVAL 3 DAY holds '3'); as an argument a whole number is that number again,
// where the text would be a string the target converts, or a CAST of one. Anything else stays.
Expression count_argument(Expression v) {
  if (!is_string_literal(v)) return v;
  const std::string text = literal_string_value(v);
  const std::string_view digits = text.starts_with('-') ? std::string_view(text).substr(1) : std::string_view(text);
  // Eighteen digits are the most for which every number surely fits a signed 64-bit integer;
  // longer ones stay text. '3' becomes 3 and '-3' becomes the negation of 3, while '1.5' and a
  // lone '-' fail the test and stay strings.
  const bool whole = !digits.empty() && digits.size() <= 18 &&
                     std::ranges::all_of(digits, [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!whole) return v;
  return text.starts_with('-') ? neg_node(num_lit(digits)) : num_lit(digits);
}

// A count an interval string can hold: a number or a string, possibly negated.
bool literal_interval_count(const Expression& v) {
  // Minus signs are looked through at any depth, so - 3 counts as written out just as 3 does,
  // while a column or a sum does not. The callers put a literal count into the interval's text and
  // multiply a unit interval by the others.
  const Expression* x = &v;
  while (const UnaryOp* neg = x->get_if<Kind::Neg>()) x = &neg->this_;
  return number_text(*x) || is_string_literal(*x);
}

// Trino's DATE_ADD(unit, count, x); the count is a BIGINT: what is not a whole number is cast to one.
Expression trino_date_add(const std::string& unit, Expression count, Expression x) {
  // The number is looked for below one minus sign as well, since -3 is a negation around 3;
  // without that every subtraction of a plain count would get a needless cast.
  const UnaryOp* neg = count.get_if<Kind::Neg>();
  const bool whole = number_text(neg ? neg->this_ : count) != nullptr;
  return call("DATE_ADD",
              args_of(str_lit(unit), whole ? std::move(count) : cast_node(std::move(count), DataType(DT::BigInt{})), std::move(x)));
}

// The count taken off, for targets whose date-add call takes a signed count: a digit string
// becomes the negative number, so that -'2' is never written.
Expression negated_count(Expression v) {
  // Turning digit strings into numbers comes first, because the branches below then see '3' as 3
  // and can write -3. A string that is not whole, such as '1.5', is left for the multiplication by
  // -1.
  v = count_argument(std::move(v));
  // Taking off -3 days is adding 3: the existing sign is removed instead of a second one being put
  // in front, which would make -(-3), or the start of a comment when the two signs meet.
  if (UnaryOp* neg = v.get_if<Kind::Neg>()) return std::move(neg->this_);
  if (number_text(v)) return neg_node(std::move(v));
  if (is_string_literal(v)) return times_minus_one(std::move(v));
  // The minus must cover the whole count: a + b becomes -(a + b), where -a + b would negate the
  // first part only.
  const bool bare = v.is(Kind::Column) || v.is(Kind::Identifier) || v.is(Kind::Paren);
  return neg_node(bare ? std::move(v) : paren(std::move(v)));
}

}  // namespace

bool has_interval_add_form(DialectType t) { return interval_add_form(t).has_value(); }

// NUMTODSINTERVAL knows no weeks, so they go in as days with the count times 7. Units it cannot
// hold give nothing; months and longer are left to oracle_interval_call.
std::optional<Expression> day_second_interval_call(Expression n, IntervalUnit u) {
  if (!day_or_less(u)) return std::nullopt;
  if (u == IntervalUnit::Week) n = multiply_by_integer(std::move(n), 7);
  const std::string_view unit = u == IntervalUnit::Week ? "DAY" : variant_keyword(u);
  return call("NUMTODSINTERVAL", args_of(std::move(n), str_lit(unit)));
}

// Covers the calendar units too, through NUMTOYMINTERVAL, with a quarter as three months. Adding
// such an interval fails where the day is missing in the new month, which is why DATE_ADD for
// Oracle goes by the day_second form alone and does not come here. Milliseconds and microseconds
// give nothing.
std::optional<Expression> oracle_interval_call(Expression n, IntervalUnit u) {
  if (day_or_less(u)) return day_second_interval_call(std::move(n), u);
  if (u == IntervalUnit::Quarter) return call("NUMTOYMINTERVAL", args_of(multiply_by_integer(std::move(n), 3), str_lit("MONTH")));
  if (u == IntervalUnit::Month || u == IntervalUnit::Year)
    return call("NUMTOYMINTERVAL", args_of(std::move(n), str_lit(variant_keyword(u))));
  return std::nullopt;
}

// DATE_ADD or DATE_SUB of an interval for a target of the table above; nothing for the others.
// interval_add_writable has refused what the form cannot hold before the call gets here.
std::optional<Expression> interval_add_by_form(Expression x, Expression v, IntervalUnit u, DialectType t, bool subtract) {
  const std::optional<IntervalAdd> form = interval_add_form(t);
  if (!form) return std::nullopt;
  switch (*form) {
    case IntervalAdd::Sum: {
      // The count goes into the interval as text, so both 3 and '3' come out as '3' with the unit
      // after it.
      Expression iv = interval_node(number_literal_to_string_literal(v), u);
      return subtract ? binary<Kind::Sub>(std::move(x), std::move(iv)) : binary<Kind::Add>(std::move(x), std::move(iv));
    }
    case IntervalAdd::DaySecondCall: {
      std::optional<Expression> iv = day_second_interval_call(count_argument(std::move(v)), u);
      if (!iv) return std::nullopt;
      return subtract ? binary<Kind::Sub>(std::move(x), std::move(*iv)) : binary<Kind::Add>(std::move(x), std::move(*iv));
    }
    case IntervalAdd::UnitCalls: {
      const UnitCall* c = unit_call(u);
      if (!c) return std::nullopt;
      // There is one function a unit and it adds, so a subtraction has to turn the count's sign.
      // This happens before the factor is applied: taking off 2 quarters gives ADD_MONTHS with -2
      // times 3.
      Expression n = subtract ? negated_count(std::move(v)) : count_argument(std::move(v));
      if (c->factor != 1) n = multiply_by_integer(std::move(n), c->factor);
      return call(c->name, args_of(std::move(x), std::move(n)));
    }
    // interval_add_writable has answered false for such a target, so date_add and date_sub decline
    // before they get here.
    case IntervalAdd::None: return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// The calendar calls a unit: the count times `factor` goes to `add`, or negated to it when
// subtracting unless the unit has a `sub` call of its own.
struct CalendarCall {
  IntervalUnit unit;
  std::string_view add;
  // Empty where the target has no subtracting call for the unit; the count is then negated and
  // goes to `add`.
  std::string_view sub;
  std::int64_t factor;
};

// DATE_ADD counts in days and ADD_MONTHS in months, so every longer unit is a multiple of one of
// the two: a week is 7 days, a quarter 3 months, a year 12. Hours and shorter units have no row,
// and calendar_add_call gives nothing for them.
constexpr CalendarCall kCalendarCalls[] = {
    {IntervalUnit::Day, "DATE_ADD", "DATE_SUB", 1},  {IntervalUnit::Week, "DATE_ADD", {}, 7},
    {IntervalUnit::Month, "ADD_MONTHS", {}, 1},      {IntervalUnit::Quarter, "ADD_MONTHS", {}, 3},
    {IntervalUnit::Year, "ADD_MONTHS", {}, 12},
};

}  // namespace

// x and n are moved from only when a call is returned. On an answer of nothing both are still
// whole, and hive_spark_interval_add relies on that to write the same operands as an interval sum.
std::optional<Expression> calendar_add_call(Expression& x, Expression& n, IntervalUnit u, CalendarAdd how) {
  const CalendarCall* row = nullptr;
  for (const CalendarCall& c : kCalendarCalls)
    if (c.unit == u) row = &c;
  if (!row || (u == IntervalUnit::Year && !how.years_as_months)) return std::nullopt;
  // DATE_SUB exists for days alone, so a subtraction of 5 days keeps the count as it is, whereas
  // one of 2 weeks becomes DATE_ADD with a negative count times 7.
  const bool own_sub = how.subtract && !row->sub.empty();
  Expression count = !how.interval_count ? std::move(n)
                     : how.subtract && !own_sub ? negated_count(std::move(n))
                                                : count_argument(std::move(n));
  if (row->factor != 1) count = multiply_by_integer(std::move(count), row->factor);
  if (how.month_end_calls && row->add == "ADD_MONTHS") {
    // ADD_MONTHS(x, m) lands on the day of x, or on the month's end where that day is missing or
    // x is a month's end; the end is taken back to the day of x when the new month has that day.
    auto day = [&](Expression d) {
      return how.day_sums ? xform::extract(DateTimeField::Day{}, std::move(d)) : call("DAY", args_of(std::move(d)));
    };
    // Traced for a target that sticks to the month's end: 28 February 2023 plus one month gives 31
    // March; 28 - 31 is -3, so three days come off and 28 March is left, as in BigQuery. For 31
    // January the result is 28 February; 31 - 28 is 3, LEAST makes it 0 and nothing moves.
    Expression back = call("LEAST", args_of(binary<Kind::Sub>(day(deep_copy(x)),
                                                              day(call("ADD_MONTHS", args_of(deep_copy(x), deep_copy(count))))),
                                            int_lit(0)));
    // The copies for the correction have been made above, so the originals can be moved now; the
    // other way round the correction would be built from emptied nodes.
    Expression shifted = call("ADD_MONTHS", args_of(std::move(x), std::move(count)));
    if (how.day_sums) return binary<Kind::Add>(std::move(shifted), std::move(back));
    return call("DATE_ADD", args_of(std::move(shifted), std::move(back)));
  }
  return call(own_sub ? row->sub : row->add, args_of(std::move(x), std::move(count)));
}

// The month-end correction writes x three times and the count twice, so both must give the same
// value each time they are evaluated. Without the correction, or for units that are not counted in
// months, each operand is written once and any expression will do.
bool calendar_add_writable(const Expression& x, const Expression& n, IntervalUnit u, CalendarAdd how) {
  const bool months = u == IntervalUnit::Month || u == IntervalUnit::Quarter || (u == IntervalUnit::Year && how.years_as_months);
  return !how.month_end_calls || !months || (repeatable_operand(x) && repeatable_operand(n));
}

namespace {

// Spark's and Hive's DATE_ADD and DATE_SUB count days: weeks and quarters go in as days and
// months, the other units as the timestamp plus the interval.
Expression hive_spark_interval_add(Expression x, Expression v, IntervalUnit u, bool subtract, DialectType t) {
  const CalendarAdd how{.subtract = subtract, .interval_count = true, .month_end_calls = add_months_keeps_month_end(t)};
  if (std::optional<Expression> e = calendar_add_call(x, v, u, how)) return std::move(*e);
  // Spark's interval takes only a written count: another one multiplies a unit.
  Expression iv = to(kSparkOnly, t) && !literal_interval_count(v) ? counted_interval(std::move(v), interval_node(str_lit("1"), u))
                                                                  : interval_node(std::move(v), u);
  return subtract ? binary<Kind::Sub>(std::move(x), std::move(iv)) : binary<Kind::Add>(std::move(x), std::move(iv));
}

// A fractional count of seconds, for a target whose count is whole, as the same milliseconds.
std::pair<Expression, IntervalUnit> whole_count(std::pair<Expression, IntervalUnit> split, DialectType t) {
  // INTERVAL 1.5 SECOND becomes 1500 milliseconds for a target that would not take the fraction. A
  // count that is not written out, a unit other than SECOND, or a fraction that the helper cannot
  // express in milliseconds leaves the pair as it was.
  const std::optional<std::string> text = signed_count_text(split.first);
  if (!to(kWholeCountTargets, t) || split.second != IntervalUnit::Second || !text) return split;
  if (std::optional<std::string> ms = fractional_seconds_as_milliseconds(*text))
    return {str_lit(*ms), IntervalUnit::Millisecond};
  return split;
}

// Two forms come in here: DATE_ADD(x, INTERVAL n unit), told by two arguments, and the unit-first
// DATE_ADD(unit, n, x), told by three. The first is written branch by branch for the targets, and
// the last return leaves a DateAdd node for those without a branch of their own.
Answer date_add(Call& c, DialectType t) {
  if (c.n() == 2) {
    // The interval argument is read before x is taken out of the call, because the test of the
    // unit below may still decline, and the call must then be complete.
    auto split = whole_count(normalize_interval_unit(c.f.args[1]), t);
    Expression v = std::move(split.first);
    const IntervalUnit u = split.second;
    // Refused before the rewrite; the call stays whole if it gets here all the same.
    if (!interval_add_writable(t, u)) return std::nullopt;
    const std::string U(variant_keyword(u));
    Expression a1 = c.take(0);
    // A count that is no literal (a column, say) has no text to put in a string: it stays the
    // expression (literal_string_value would make it 1).
    const bool literal_count = literal_interval_count(v);
    // PostgreSQL's interval text has no quarters: a count of them is three months each.
    if (to(kPostgreSQL, t) && (!literal_count || u == IntervalUnit::Quarter))
      return binary<Kind::Add>(std::move(a1), counted_interval(literal_count ? count_argument(std::move(v)) : std::move(v), u));
    // Only a written count in a unit other than QUARTER is left at this point, so it can stand
    // inside the string: INTERVAL '3 DAY'.
    if (to(kPostgreSQL, t))
      return binary<Kind::Add>(std::move(a1), text_interval(literal_string_value(v) + " " + U));
    if (to(kMySQL | kBigQuery, t))
      return call("DATE_ADD", args_of(std::move(a1), interval_node(number_literal_to_string_literal(v),
                                                                  interval_unit_from_name(U))));
    if (to(kSnowflake, t))
      return call("DATEADD", args_of(ident_node(U), count_argument(std::move(v)), literal_to_date_cast(std::move(a1))));
    if (to(kDuckDB, t))
      return binary<Kind::Add>(literal_to_date_cast(std::move(a1)),
                               interval_node(number_literal_to_string_literal(v), u));
    if (to(kHiveOrSpark, t)) return hive_spark_interval_add(std::move(a1), std::move(v), u, false, t);
    // Trino's DATE_ADD is told the unit as a string first and the date last, the reverse of
    // BigQuery's order.
    if (to(kTrinoFamily, t)) return trino_date_add(U, count_argument(std::move(v)), std::move(a1));
    if (to(kRedshiftDatabricks, t))
      return call("DATEADD", args_of(ident_node(U), count_argument(std::move(v)), std::move(a1)));
    if (to(kTsqlFamily, t))
      return call("DATEADD", args_of(ident_node(U), count_argument(std::move(v)), cast_string_literal_to_datetime2(std::move(a1))));
    if (interval_add_form(t)) return interval_add_by_form(std::move(a1), std::move(v), u, t, false);
    return date_add_node<Kind::DateAdd>(std::move(a1), std::move(v), u);
  }
  if (c.n() == 3) {
    // Both tests on the unit come before the arguments are taken, so that a first argument that is
    // no unit leaves a complete call behind.
    if (!reads_as_unit_text(c.f.args[0])) return std::nullopt;
    const std::string P = literal_string_value_upper(c.f.args[0]);
    // A unit string that names no unit stays the call as written: as a bare word it would not read.
    if (is_string_literal(c.f.args[0]) && !known_interval_unit(P)) return std::nullopt;
    Expression a2 = c.take(1), a3 = c.take(2);
    // These three write the unit as a bare word, DATEADD(DAY, 3, x); a bare string as the date is
    // cast for T-SQL first.
    if (to(kSnowflake | kRedshift | kTsql, t)) {
      if (to(kTsql, t)) a3 = cast_string_literal_to_datetime2(std::move(a3));
      return call("DATEADD", args_of(ident_node(P), std::move(a2), std::move(a3)));
    }
    // An unquoted word that names no unit would count as DAY here, through
    // interval_unit_from_name.
    if (to(kDuckDB, t)) return binary<Kind::Add>(std::move(a3), interval_node(std::move(a2), interval_unit_from_name(P)));
    if (to(kTrinoFamily, t)) return call("DATE_ADD", args_of(str_lit(P), std::move(a2), std::move(a3)));
    return call("DATE_ADD", args_of(ident_node(P), std::move(a2), std::move(a3)));
  }
  return std::nullopt;
}

// The mirror of date_add for the interval form, with the branches in another order. Where the
// target has one signed call for both directions the count is negated; the operators and the
// DateSub nodes carry the direction themselves and take the count as it is.
Answer date_sub(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  auto split = whole_count(normalize_interval_unit(c.f.args[1]), t);
  Expression v = std::move(split.first);
  const IntervalUnit u = split.second;
  // As in date_add, this stands before the first take, so that a declined call comes back with its
  // arguments.
  if (!interval_add_writable(t, u)) return std::nullopt;
  const std::string U(variant_keyword(u));
  Expression a1 = c.take(0);
  // These targets have no DATE_SUB taking an interval: the count goes in negated where DATE_ADD
  // is written as their own call.
  if (to(kHiveOrSpark, t)) return hive_spark_interval_add(std::move(a1), std::move(v), u, true, t);
  if (to(kRedshiftDatabricks, t)) return call("DATEADD", args_of(ident_node(U), negated_count(std::move(v)), std::move(a1)));
  if (to(kTrinoFamily, t)) return trino_date_add(U, negated_count(std::move(v)), std::move(a1));
  if (to(kTsqlFamily, t))
    return call("DATEADD",
                args_of(ident_node(U), negated_count(std::move(v)), cast_string_literal_to_datetime2(std::move(a1))));
  // The same split as for DATE_ADD: a column n of days becomes x - n * INTERVAL '1 DAY', and two
  // quarters x - 2 * INTERVAL '3 MONTH', while a written count in another unit goes into the
  // interval's text below.
  if (to(kPostgreSQL, t) && (!literal_interval_count(v) || u == IntervalUnit::Quarter))
    return binary<Kind::Sub>(std::move(a1),
                             counted_interval(literal_interval_count(v) ? count_argument(std::move(v)) : std::move(v), u));
  if (to(kPostgreSQL, t))
    return binary<Kind::Sub>(std::move(a1),
                             text_interval(literal_string_value(v) + " " + std::string(variant_keyword(u))));
  if (to(kSnowflake, t)) return date_add_node<Kind::DateSub>(literal_to_date_cast(std::move(a1)), count_argument(std::move(v)), u);
  if (to(kDuckDB, t)) return binary<Kind::Sub>(literal_to_date_cast(std::move(a1)), interval_node(std::move(v), u));
  if (interval_add_form(t)) return interval_add_by_form(std::move(a1), std::move(v), u, t, true);
  return date_add_node<Kind::DateSub>(std::move(a1), std::move(v), u);
}

// TIMESTAMP(a1) for MySQL, unless a1 already is one.
Expression mysql_timestamp(Expression a1) {
  if (call_named(a1, "timestamp")) return a1;
  if (const CompactText* s = literal_text<Literal::Timestamp>(a1)) return call("TIMESTAMP", args_of(str_lit(*s)));
  return call("TIMESTAMP", args_of(std::move(a1)));
}

// The ADD and SUB families of TIME, DATETIME and TIMESTAMP.
Answer time_add_or_sub(Call& c, DialectType t, bool subtract) {
  if (c.n() != 2) return std::nullopt;
  auto split = normalize_interval_unit(c.f.args[1]);
  Expression v = std::move(split.first);
  const IntervalUnit u = split.second;
  const std::string U(variant_keyword(u));
  // DATETIME_SUB gives DATETIME. The view looks into c.name, which no branch moves, so it stays
  // usable to the end.
  const std::string_view family = std::string_view(c.name).substr(0, c.name.find('_'));
  Expression a1 = c.take(0);
  const Kind op = subtract ? Kind::DateSub : Kind::DateAdd;
  // Moves the count out of v by reference, so one path may call it once only and must not use v
  // afterwards.
  auto node = [&](Expression date) {
    return op == Kind::DateSub ? date_add_node<Kind::DateSub>(std::move(date), std::move(v), u)
                               : date_add_node<Kind::DateAdd>(std::move(date), std::move(v), u);
  };
  // MySQL's TIME holds more than a day: the step is taken on a day's timestamp and its time kept,
  // so that it wraps past midnight as BigQuery's does.
  if (to(kMySQL, t) && family == "TIME")
    return cast_node(node(call("TIMESTAMP", args_of(str_lit("2000-01-01"), std::move(a1)))), DataType(DataType::Time{}));
  if (to(kMySQL, t)) return node(family == "TIMESTAMP" ? mysql_timestamp(std::move(a1)) : std::move(a1));
  if (to(kSnowflake, t)) {
    // The Snowflake node exists for adding alone, so a subtraction multiplies the count by -1. The
    // count is made a number first, so that '3' is written as 3 * -1.
    Expression amount = subtract ? times_minus_one(count_argument(std::move(v))) : count_argument(std::move(v));
    return timestamp_op<Kind::TimestampAdd>(std::move(amount), timestamp_literal_to_cast_for_function(std::move(a1), c.name),
                                            U);
  }
  if (to(kDuckDB, t)) {
    if (family == "DATETIME") return node(literal_to_timestamp_cast(std::move(a1)));
    if (family == "TIMESTAMP") return node(timestamp_literal_to_cast_for_function(std::move(a1), c.name));
    return node(std::move(a1));
  }
  // SQLite's step of a text keeps its time of day only where the text shows a time; of a time of
  // day it writes a date before it, cut off here (a step past midnight wraps, as BigQuery's does).
  if (to(kSQLite, t) && family == "DATETIME") return node(literal_to_timestamp_cast(std::move(a1)));
  // The step gives a text of the form YYYY-MM-DD HH:MM:SS: ten characters of date and one blank,
  // so the time of day starts at position 12, counted from 1.
  if (to(kSQLite, t) && family == "TIME") return call("SUBSTR", args_of(node(std::move(a1)), int_lit(12)));
  if (to(kSparkPair, t)) {
    // Within the pair, Spark gets operators and intervals for DATETIME, while the other target
    // gets TIMESTAMPADD with the unit as a word.
    const bool spark = to(kSparkOnly, t);
    if (!subtract) {
      if (family == "DATETIME") {
        if (spark) return binary<Kind::Add>(std::move(a1), interval_node(std::move(v), u));
        return call("TIMESTAMPADD", args_of(ident_node(U), count_argument(std::move(v)), std::move(a1)));
      }
      if (family == "TIME") return call("DATE_ADD", args_of(ident_node(U), count_argument(std::move(v)), std::move(a1)));
      return call("DATE_ADD", args_of(ident_node(U), count_argument(std::move(v)), timestamp_literal_to_cast(std::move(a1))));
    }
    if (spark && family != "TIME") {
      Expression x = family == "TIMESTAMP" ? timestamp_literal_to_cast(std::move(a1)) : std::move(a1);
      return binary<Kind::Sub>(std::move(x), interval_node(std::move(v), u));
    }
    // TIMESTAMPADD has no subtracting partner here, so the count is multiplied by -1; TIME values
    // end up here for both targets of the pair.
    return call("TIMESTAMPADD", args_of(ident_node(U), times_minus_one(count_argument(std::move(v))), std::move(a1)));
  }
  // Hive's DATE_ADD counts days: a time unit goes in as an interval sum.
  const bool hive_time_unit =
      u == IntervalUnit::Day || u == IntervalUnit::Hour || u == IntervalUnit::Minute || u == IntervalUnit::Second;
  // Weeks, months and longer units do not pass this test and go to the plain node below, as does
  // every step on a TIME.
  if (to(kHive, t) && family != "TIME" && hive_time_unit) {
    Expression iv = interval_node(number_literal_to_string_literal(std::move(v)), u);
    return subtract ? binary<Kind::Sub>(std::move(a1), std::move(iv)) : binary<Kind::Add>(std::move(a1), std::move(iv));
  }
  return node(std::move(a1));
}
Answer time_add(Call& c, DialectType t) { return time_add_or_sub(c, t, false); }
Answer time_sub(Call& c, DialectType t) { return time_add_or_sub(c, t, true); }

// The day offset that moves a BigQuery week start onto DuckDB's Monday weeks.
std::optional<std::string_view> week_offset(std::string_view unit) {
  if (unit == "WEEK") return "1";
  if (unit == "WEEK(MONDAY)" || unit == "ISOWEEK") return std::nullopt;
  // The offset takes the named weekday back to Monday: Tuesday needs one day less, Saturday five.
  // WEEK(SUNDAY) has no row and falls through to the 1 at the end, the same as plain WEEK, since
  // Sunday plus one day is Monday.
  static constexpr std::pair<std::string_view, std::string_view> kDays[] = {
      {"WEEK(TUESDAY)", "-1"}, {"WEEK(WEDNESDAY)", "-2"}, {"WEEK(THURSDAY)", "-3"},
      {"WEEK(FRIDAY)", "-4"},  {"WEEK(SATURDAY)", "-5"},
  };
  for (const auto& [name, offset] : kDays)
    if (unit == name) return offset;
  return "1";
}

Answer date_diff(Call& c, DialectType t) {
  // The unit has to be readable as a word from the text, because every branch chooses by it; an
  // expression in its place leaves the call as written.
  if (c.n() != 3 || !reads_as_unit_text(c.f.args[2])) return std::nullopt;
  const std::string U = literal_string_value_upper(c.f.args[2]);
  // Dates differ in boundaries crossed (31 January to 1 February is one month), BigQuery's weeks
  // beginning on Sunday.
  Pair pair;
  pair.source = DialectType::BigQuery;
  pair.target = t;
  // BigQuery puts the later date first, the helper takes the earlier one first, hence arguments 1
  // and 0. They are only passed on from the call here, not taken, since the next line may still
  // decline.
  if (std::optional<Expression> r = boundary_count_difference(U, c.f.args[1], c.f.args[0], pair)) return std::move(*r);
  // A unit those targets' fields do not count stays as written, which they refuse by name.
  if (to(kMySQL | kSQLite | kPostgreSQL, t) && U != "DAY") return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  // MySQL's DATEDIFF counts days as first minus second, so BigQuery's order stays. DuckDB's
  // DATE_DIFF below wants the earlier date first, and there the two change places.
  if (to(kMySQL, t)) return call("DATEDIFF", args_of(literal_to_date_cast_b(std::move(a1)), literal_to_date_cast_b(std::move(a2))));
  if (to(kBigQuery, t))
    return c.as_written(args_of(literal_to_date_cast_b(std::move(a1)), literal_to_date_cast_b(std::move(a2)),
                                ident_node(U == "WEEK(SUNDAY)" ? "WEEK" : U)));
  if (to(kDuckDB, t)) {
    const bool week = U == "WEEK" || U == "ISOWEEK" || U.starts_with("WEEK(");
    if (week) {
      const auto k = week_offset(U);
      // Both dates get the same offset and are cut to their Monday, so the count is of week starts
      // crossed. For WEEK, Saturday 6 January 2024 becomes the 7th, in the week of the 1st, and
      // Sunday the 7th becomes the 8th, a new week: the difference is 1, as it should be for weeks
      // beginning on Sunday.
      return call("DATE_DIFF", args_of(str_lit("WEEK"), week_trunc_with_offset(literal_to_date_cast(std::move(a2)), k),
                                       week_trunc_with_offset(literal_to_date_cast(std::move(a1)), k)));
    }
    return call("DATE_DIFF",
                args_of(str_lit(U), literal_to_date_cast(std::move(a2)), literal_to_date_cast(std::move(a1))));
  }
  if (to(kStarRocks, t))
    return call("DATE_DIFF",
                args_of(str_lit(U), literal_to_date_cast_b(std::move(a1)), literal_to_date_cast_b(std::move(a2))));
  if (to(kSQLite, t)) {
    // The helper gets copies because it may give nothing for the unit, and the line after it still
    // needs both dates.
    if (std::optional<Expression> r = julian_difference(a1.clone(), a2.clone(), U)) return r;
    return c.as_written(args_of(std::move(a1), std::move(a2), ident_node(U)));
  }
  // Here the unit comes first and the earlier date before the later one, so that a later first
  // argument in BigQuery's call still gives a positive count.
  return call("DATEDIFF", args_of(ident_node(U), std::move(a2), std::move(a1)));
}

// How a target with no TIMESTAMPDIFF counts the units between two times as BigQuery does: whole
// fixed-length units elapsed (10:59 to 11:01 is no hour) and calendar boundaries crossed.
struct UnitDifference {
  DialectSet targets;
  std::string_view fixed_call;     // its microseconds between, divided whole; the unit first
  std::string_view calendar_call;  // boundaries crossed, the unit first; empty: none
  bool sunday_weeks;               // its WEEK boundaries are Sundays, as BigQuery's
};

constexpr UnitDifference kUnitDifferences[] = {
    // DATEDIFF counts boundaries, always of Sunday weeks; the integer division cuts toward zero.
    {kTsqlFamily, "DATEDIFF_BIG", "DATEDIFF", true},
    {DialectSet::of(D::Redshift), "DATEDIFF", "DATEDIFF", false},
    // date_diff counts whole units of every length, calendar ones too.
    {kTrinoFamily, "DATE_DIFF", "", false},
};

// Null means the target has no row, and then the caller's general TIMESTAMPDIFF or its own
// branches apply.
const UnitDifference* unit_difference(DialectType t) {
  for (const UnitDifference& r : kUnitDifferences)
    if (r.targets.has(t)) return &r;
  return nullptr;
}

// WEEK counts only where the row says the target's weeks begin on Sunday; on Redshift it is
// therefore not writable by the table, and for the Trino family no calendar unit is, as its
// calendar_call is empty.
bool boundary_unit(const UnitDifference& row, std::string_view unit) {
  if (row.calendar_call.empty()) return false;
  return unit == "MONTH" || unit == "QUARTER" || unit == "YEAR" || (unit == "WEEK" && row.sunday_weeks);
}

// The length of a unit of a day or less in microseconds; nothing for the calendar units.
std::optional<std::int64_t> fixed_unit_microseconds(std::string_view unit) {
  // Only units of one fixed length have an entry. Weeks are left out and go by boundary_unit, as
  // months and years do.
  static constexpr std::pair<std::string_view, std::int64_t> kLengths[] = {
      {"MICROSECOND", 1},           {"MILLISECOND", 1000},         {"SECOND", 1000000},
      {"MINUTE", 60000000},         {"HOUR", 3600000000},          {"DAY", 86400000000},
  };
  for (const auto& [name, length] : kLengths)
    if (unit == name) return length;
  return std::nullopt;
}

// TIMESTAMP_DIFF(later, earlier, unit) in the target's own call where the table has one; nothing
// for the others.
Answer whole_units_between(const std::string& unit, Expression& earlier, Expression& later, DialectType t) {
  // The references are moved from only on the paths that return a call. Both answers of nothing
  // come before that, so time_diff can go on using the two times.
  const UnitDifference* row = unit_difference(t);
  if (!row) return std::nullopt;
  auto unit_arg = [&](std::string_view u) { return to(kTrinoFamily, t) ? str_lit(u) : ident_node(u); };
  if (const std::optional<std::int64_t> micros = fixed_unit_microseconds(unit)) {
    // Everything is counted in microseconds and divided back: 10:59 to 11:01 is 120000000, and
    // divided whole by the 3600000000 of an hour it gives 0. T-SQL has DATEDIFF_BIG for this
    // because a 32-bit count of microseconds overflows after some 35 minutes.
    Expression elapsed = call(row->fixed_call, args_of(unit_arg("MICROSECOND"), std::move(earlier), std::move(later)));
    if (*micros == 1) return elapsed;
    return binary<Kind::Div>(std::move(elapsed), int_lit(*micros));
  }
  if (!boundary_unit(*row, unit)) return std::nullopt;
  return call(row->calendar_call, args_of(unit_arg(unit), std::move(earlier), std::move(later)));
}

// Handles TIME_DIFF, DATETIME_DIFF and TIMESTAMP_DIFF, and the UNIX_ functions through
// unix_count_as_difference. In each, the first argument is the later time; most calls below want
// the earlier one first, so a2 goes before a1.
Answer time_diff(Call& c, DialectType t) {
  if (c.n() != 3) return std::nullopt;
  const std::string U = literal_string_value_upper(c.f.args[2]);
  // DATETIME_DIFF counts the day, week, month, quarter and year boundaries crossed, as DATE_DIFF does;
  // finer units are whole units elapsed, as TIMESTAMP_DIFF counts them.
  if (c.name == "DATETIME_DIFF" && reads_as_unit_text(c.f.args[2]) &&
      (U == "DAY" || U == "WEEK" || U == "ISOWEEK" || U.starts_with("WEEK(") || U == "MONTH" || U == "QUARTER" || U == "YEAR" ||
       U == "ISOYEAR"))
    return date_diff(c, t);
  Expression a1 = c.take(0), a2 = c.take(1);
  if (to(kDuckDB, t)) {
    // The function's name fixes the type that written values are read as: a time of day, a plain
    // timestamp, or one with a zone for the remaining names, UNIX_SECONDS among them.
    auto conv = [&](Expression x) {
      if (c.name == "TIME_DIFF") return cast_string_literal_to_time(std::move(x));
      if (c.name == "DATETIME_DIFF") return literal_to_timestamp_cast(std::move(x));
      return literal_to_timestamptz_cast(std::move(x));
    };
    Expression later = conv(std::move(a2));
    Expression earlier = conv(std::move(a1));
    // DuckDB's DATE_DIFF counts the boundaries crossed; its DATE_SUB the whole units elapsed, as
    // BigQuery does (10:59 to 11:01 is no hour).
    return call("DATE_SUB", args_of(str_lit(U), std::move(later), std::move(earlier)));
  }
  if (to(kSnowflake, t)) {
    // Snowflake's DATEDIFF counts the boundaries crossed (10:59 to 11:01 is an hour); the whole
    // units elapsed are the microseconds between, cut toward zero.
    if (const std::optional<std::int64_t> micros = fixed_unit_microseconds(U); micros && *micros > 1) {
      // From 10:59 to 11:01 in hours this is 120000000 / 3600000000, a small fraction that TRUNC
      // makes 0; TRUNC also cuts a negative difference toward zero. MICROSECOND needs no division
      // and passes by, as do the calendar units, whose boundaries DATEDIFF counts rightly.
      Expression elapsed = timestamp_op<Kind::TimestampDiff>(std::move(a2), std::move(a1), "MICROSECOND");
      return call("TRUNC", args_of(binary<Kind::Div>(std::move(elapsed), int_lit(*micros))));
    }
    return timestamp_op<Kind::TimestampDiff>(std::move(a2), std::move(a1), U);
  }
  if (to(kBigQuery, t)) return c.as_written(args_of(std::move(a1), std::move(a2), ident_node(U)));
  // The answer of nothing leaves a1 and a2 whole, so the branches below can still use them.
  if (Answer own = whole_units_between(U, a2, a1, t)) return own;
  // MySQL's TIMESTAMPDIFF has no milliseconds: the microseconds between, cut toward zero.
  if (to(kMySQL, t) && U == "MILLISECOND")
    return call("TRUNCATE", args_of(binary<Kind::Div>(call("TIMESTAMPDIFF", args_of(ident_node("MICROSECOND"), std::move(a2), std::move(a1))),
                                                      int_lit(1000)),
                                    int_lit(0)));
  // SQLite has no TIMESTAMPDIFF: whole units elapsed, from Unix seconds.
  if (to(kSQLite, t) && (U == "DAY" || U == "HOUR" || U == "MINUTE" || U == "SECOND" || U == "MILLISECOND"))
    return sqlite_elapsed_units(U, std::move(a2), std::move(a1));
  return call("TIMESTAMPDIFF", args_of(ident_node(U), std::move(a2), std::move(a1)));
}

// Gives named arguments their place in the written order. A name outside the four gets 4 and so
// sorts behind them.
int interval_name_rank(std::string_view name) {
  const std::string lower = quorlane::base::ascii_lower(name);
  static constexpr std::string_view kOrder[] = {"day", "hour", "minute", "second"};
  for (int i = 0; i < 4; ++i)
    if (lower == kOrder[i]) return i;
  return 4;
}

Answer make_interval(Call& c, DialectType t) {
  // Here the whole call becomes one text: MAKE_INTERVAL(1, 2, hour => 3) is '1 year, 2 month, 3
  // hour' for Snowflake and the same without commas for DuckDB. Positional numbers are a year and
  // then a month; named ones bring their own unit.
  if (to(kSnowflake | kDuckDB, t)) {
    std::vector<std::string> parts;
    static constexpr std::string_view kPositional[] = {"year", "month"};
    std::size_t positional = 0;
    for (const Expression& a : c.f.args) {
      if (const NamedArgument* named = a.get_if<Kind::NamedArgument>()) {
        if (const CompactText* n = number_text(named->value)) parts.push_back(*n + " " + named->name.name);
        continue;
      }
      const std::size_t slot = positional++;
      if (slot >= 2) continue;
      if (const CompactText* n = number_text(a)) parts.push_back(*n + " " + std::string(kPositional[slot]));
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) joined += to(kSnowflake, t) ? ", " : " ";
      joined += parts[i];
    }
    return text_interval(std::move(joined));
  }
  if (to(kBigQuery, t)) {
    std::vector<Expression> plain, named;
    // Positional arguments have to stand before named ones, so the two are parted, the named ones
    // sorted and then put behind.
    for (Expression& a : c.f.args) (a.is(Kind::NamedArgument) ? named : plain).push_back(std::move(a));
    // second => 5, day => 2 comes out as day => 2, second => 5. The sort is stable, so names of
    // equal rank keep the order they were written in.
    std::stable_sort(named.begin(), named.end(), [](const Expression& x, const Expression& y) {
      return interval_name_rank(x.get<Kind::NamedArgument>().name.name) <
             interval_name_rank(y.get<Kind::NamedArgument>().name.name);
    });
    for (Expression& e : named) {
      NamedArgument& na = e.get<Kind::NamedArgument>();
      na.name = make_identifier(na.name.name);
      plain.push_back(std::move(e));
    }
    return call("MAKE_INTERVAL", std::move(plain));
  }
  return c.rebuilt();
}

Answer last_day(Call& c, DialectType) {
  if (c.n() != 2) return std::nullopt;
  return call("LAST_DAY", args_of(c.take(0)));
}

// ---------------------------------------------------------------- date and time values

Answer current_value(Call& c, DialectType t) {
  if (to(kBigQuery, t)) return c.rebuilt();
  if (c.name == "CURRENT_DATE" && c.n() == 1) {
    // CURRENT_DATE with a zone: Snowflake and DuckDB take the current moment into the zone and
    // only then cut it to a date, because the date there can differ from the session's own.
    Expression zone = c.take(0);
    if (to(kSnowflake, t))
      return cast_node(call("CONVERT_TIMEZONE", args_of(std::move(zone), call("CURRENT_TIMESTAMP"))), date_type());
    if (to(kDuckDB, t))
      return cast_node(at_zone(Expression::make<Kind::CurrentTimestamp>(), std::move(zone)), date_type());
    return at_zone(Expression::make<Kind::CurrentDate>(), std::move(zone));
  }
  // CURRENT_DATETIME is left out since it has no node among the three below and would otherwise
  // end as CurrentTimestamp; it stays a call.
  if (c.n() == 0 && c.name != "CURRENT_DATETIME" && to(kKeywordTargets, t)) {
    if (c.name == "CURRENT_DATE") return Expression::make<Kind::CurrentDate>();
    if (c.name == "CURRENT_TIME") return Expression::make<Kind::CurrentTime>();
    return Expression::make<Kind::CurrentTimestamp>();
  }
  return c.rebuilt();
}

Answer datetime(Call& c, DialectType t) {
  // With two arguments, a TIME literal in second place marks the form of a date and a time of day;
  // other second arguments are read as a time zone when the target is not BigQuery. The pointer
  // looks into argument 1, so only argument 0 may be taken while it is in use.
  const CompactText* time_text = c.n() == 2 ? literal_text<Literal::Time>(c.f.args[1]) : nullptr;
  if (to(kBigQuery, t)) {
    if (time_text) {
      Expression time = cast_node(str_lit(*time_text), DataType(DT::Time{}));
      return call("DATETIME", args_of(c.take(0), std::move(time)));
    }
    return c.rebuilt();
  }
  switch (c.n()) {
    case 0: return c.rebuilt();
    case 1: return cast_node(c.take(0), timestamp_type());
    case 2: {
      if (time_text) {
        Expression time = cast_node(str_lit(*time_text), DataType(DT::Time{}));
        // Date plus time of day gives the moment. The first argument is cast to a date so that a
        // string can be added to as well.
        return cast_node(binary<Kind::Add>(cast_node(c.take(0), date_type()), std::move(time)), timestamp_type());
      }
      Expression a1 = c.take(0), a2 = c.take(1);
      // The value is read as a point in time, AT TIME ZONE turns it into the clock reading in that
      // zone, and the outer cast keeps it as a timestamp without a zone, which is what a DATETIME
      // is.
      return cast_node(at_zone(cast_node(std::move(a1), zoned_timestamp()), std::move(a2)), timestamp_type());
    }
    default: return to(kSnowflake, t) ? call("TIMESTAMP_FROM_PARTS", c.take_all()) : c.rebuilt();
  }
}

Answer timestamp(Call& c, DialectType t) {
  if (c.n() == 1) return cast_node(c.take(0), zoned_timestamp());
  if (c.n() == 2) {
    Expression a1 = c.take(0), a2 = c.take(1);
    if (to(kSnowflake, t))
      return call("CONVERT_TIMEZONE", args_of(std::move(a2), cast_node(std::move(a1), timestamp_type())));
    // The cast to a type without a zone has to come first: AT TIME ZONE then reads the value as a
    // clock reading in the zone and gives the point in time. On a zoned value it would convert the
    // other way round.
    return at_zone(cast_node(std::move(a1), timestamp_type()), std::move(a2));
  }
  return c.rebuilt();
}

Answer time(Call& c, DialectType t) {
  // Spark has no type for a time of day, so the value is kept as a timestamp there.
  if (c.n() == 1) return cast_node(c.take(0), to(kSparkOnly, t) ? timestamp_type() : DataType(DT::Time{}));
  if (c.n() == 2) {
    Expression a1 = c.take(0), a2 = c.take(1);
    return cast_node(at_zone(cast_node(std::move(a1), zoned_timestamp()), std::move(a2)), DataType(DT::Time{}));
  }
  if (c.n() == 3) {
    if (to(kPostgreSQL | kDuckDB, t)) return call("MAKE_TIME", c.take_all());
    if (to(kMySQL, t)) return call("MAKETIME", c.take_all());
    if (to(kTsql, t)) {
      std::vector<Expression> args = c.take_all();
      // TIMEFROMPARTS takes five arguments, with the fraction of a second and its precision after
      // the hour, minute and second; both are 0 here.
      args.push_back(int_lit(0));
      args.push_back(int_lit(0));
      return call("TIMEFROMPARTS", std::move(args));
    }
  }
  return c.rebuilt();
}

}  // namespace

// The weekday (Sunday 0) a BigQuery week unit starts on: WEEK is WEEK(SUNDAY), ISOWEEK starts
// on Monday.
std::optional<int> week_start_weekday(std::string_view unit) {
  static constexpr std::pair<std::string_view, int> kStarts[] = {
      {"WEEK", 0},          {"WEEK(SUNDAY)", 0},   {"WEEK(MONDAY)", 1}, {"WEEK(TUESDAY)", 2}, {"WEEK(WEDNESDAY)", 3},
      {"WEEK(THURSDAY)", 4}, {"WEEK(FRIDAY)", 5}, {"WEEK(SATURDAY)", 6}, {"ISOWEEK", 1},
  };
  for (const auto& [name, day] : kStarts)
    if (unit == name) return day;
  return std::nullopt;
}

// The start of x's week for a target whose week truncation starts on Monday: x moved by the days
// from the week's start to Monday, truncated, and moved back; SQLite steps back to the weekday.
// Nothing for other units and targets.
std::optional<Expression> week_start(std::string_view unit, Expression& x, bool date, DialectType t) {
  // x is moved from only when a start is returned. With nothing returned, for a unit that is no
  // week or a target outside both branches, the caller still holds the value and writes it in its
  // own way.
  const std::optional<int> day = week_start_weekday(unit);
  if (!day) return std::nullopt;
  if (to(kSQLite, t)) {
    std::vector<Expression> args = args_of(std::move(x));
    if (!date) args.push_back(str_lit("start of day"));
    // SQLite applies modifiers in order: six days back, then forward to the named weekday unless
    // it is already there. For WEEK, Wednesday 10 January 2024 goes to the 4th and on to Sunday
    // the 7th; Sunday the 7th goes to the 1st and returns to the 7th.
    args.push_back(str_lit("-6 days"));
    args.push_back(str_lit("weekday " + std::to_string(*day)));
    return call(date ? "DATE" : "DATETIME", std::move(args));
  }
  if (!to(kMondayWeekTruncation, t)) return std::nullopt;
  // Sunday gives 1, Monday 0, Tuesday -1 and Saturday -5: the days to add so that the week's first
  // day falls on a Monday. The same shifts stand as text in week_offset.
  const int shift = *day == 0 ? 1 : 1 - *day;
  Expression start = call("DATE_TRUNC", args_of(str_lit("WEEK"), std::move(x)));
  // A whole count of days either way: not every target reads a sign inside the interval's text.
  auto days = [&] { return interval_node(str_lit(std::to_string(shift < 0 ? -shift : shift)), IntervalUnit::Day); };
  // Refers to the value inside the truncation, so the inner move must be finished before `start`
  // itself is wrapped in the outer sum. For WEEK, Wednesday 10 January 2024 plus 1 is the 11th,
  // cut to Monday the 8th, less 1 is Sunday the 7th.
  Expression& moved = start.get<Kind::Function>().args[1];
  if (shift > 0) {
    moved = binary<Kind::Add>(std::move(moved), days());
    start = binary<Kind::Sub>(std::move(start), days());
  } else if (shift < 0) {
    // The other direction, for WEEK(TUESDAY): Monday 8 January 2024 less 1 is the 7th, cut to
    // Monday the 1st, plus 1 is Tuesday the 2nd, the start of the week that the 8th still belongs
    // to.
    moved = binary<Kind::Sub>(std::move(moved), days());
    start = binary<Kind::Add>(std::move(start), days());
  }
  // A date with an interval added or taken off may come out as a timestamp, so DATE_TRUNC's result
  // is cast back to a date.
  return date ? cast_node(std::move(start), date_type()) : std::move(start);
}

namespace {

Answer date_trunc(Call& c, DialectType t) {
  if (c.n() != 2 || !reads_as_unit_text(c.f.args[1])) return std::nullopt;
  {
    // Tried on a cast copy, because week_start gives nothing for months and other units; the
    // branches below then write the original argument without the cast.
    Expression x = literal_to_date_cast(c.f.args[0].clone());
    if (std::optional<Expression> start = week_start(literal_string_value_upper(c.f.args[1]), x, true, t))
      return std::move(*start);
  }
  if (to(kTruncUnitFirst, t)) {
    const std::string U = literal_string_value_upper(c.f.args[1]);
    // The unit changes places: BigQuery's DATE_TRUNC(x, MONTH) is DATE_TRUNC('MONTH', x) for these
    // targets.
    return call("DATE_TRUNC", args_of(str_lit(U), c.take(0)));
  }
  if (to(kTruncUnitAfterAsText, t)) {
    const std::string U = literal_string_value_upper(c.f.args[1]);
    return call("DATE_TRUNC", args_of(c.take(0), str_lit(U)));
  }
  return c.rebuilt();
}

bool zone_truncation_unit(std::string_view u) {
  return u == "DAY" || u == "WEEK" || u == "MONTH" || u == "QUARTER" || u == "YEAR";
}

Answer datetime_trunc(Call& c, DialectType t) {
  // Shared by DATETIME_TRUNC and TIMESTAMP_TRUNC. The third argument, when present, is the zone
  // whose days and weeks are meant.
  if (c.n() < 2 || !reads_as_unit_text(c.f.args[1])) return std::nullopt;
  const std::string U = literal_string_value_upper(c.f.args[1]);
  Expression a1 = c.take(0);
  std::optional<Expression> zone = c.n() >= 3 ? std::optional<Expression>(c.take(2)) : std::nullopt;
  // The week's start in the zone (DuckDB) or as the value stands.
  auto truncated = [&](Expression x) {
    // week_start leaves x alone when it gives nothing, so x can still go into the plain truncation
    // in the next line.
    if (std::optional<Expression> start = week_start(U, x, false, t)) return std::move(*start);
    return call("DATE_TRUNC", args_of(str_lit(U), std::move(x)));
  };
  if (to(kDuckDB, t)) {
    Expression x = c.name == "DATETIME_TRUNC" && is_string_literal(a1)
                       ? cast_node(std::move(a1), timestamp_type())
                       : timestamp_literal_to_cast_for_function(std::move(a1), c.name);
    if (zone && (zone_truncation_unit(U) || week_start_weekday(U))) {
      // A day or a month begins at the zone's midnight: the value becomes the clock reading there,
      // is truncated as such, and the second AT TIME ZONE makes the result a point in time again.
      // The zone is written twice, hence the clone.
      Expression inner = at_zone(std::move(x), zone->clone());
      Expression start = truncated(std::move(inner));
      // The week's start moved back is a difference, which AT TIME ZONE would take the right side of.
      if (!start.is(Kind::Function)) start = paren(std::move(start));
      return at_zone(std::move(start), std::move(*zone));
    }
    return truncated(std::move(x));
  }
  // Only without a zone: the week's start is found on the value as it stands, which would be the
  // wrong day for another zone's weeks.
  if (!zone && week_start_weekday(U) && (to(kSQLite, t) || to(kMondayWeekTruncation, t))) return truncated(std::move(a1));
  // MySQL's transforms write the unit's start in its date calls (a zone was refused before), as
  // SQLite's do; PostgreSQL's DATE_TRUNC cuts a value with no zone the same way.
  if (to(kSparkPair | kDateTruncByDateCalls, t) || (!zone && to(kPostgreSQL | kSQLite, t)))
    return call("DATE_TRUNC", args_of(str_lit(U), std::move(a1)));
  std::vector<Expression> args = args_of(str_lit(U), std::move(a1));
  if (zone) args.push_back(std::move(*zone));
  return call("TIMESTAMP_TRUNC", std::move(args));
}

Expression one_day() { return interval_node(str_lit("1"), IntervalUnit::Day); }

Answer generate_date_array(Call& c, DialectType t) {
  if (to(kBigQuery | kSnowflake, t)) {
    // BigQuery's step is one day when left out; it is written here so that the call has all three
    // arguments.
    if (c.n() == 2) {
      Expression a1 = c.take(0), a2 = c.take(1);
      return call("GENERATE_DATE_ARRAY", args_of(std::move(a1), std::move(a2), one_day()));
    }
    return c.rebuilt();
  }
  const bool has_step = c.n() >= 3;
  std::optional<Expression> a1 = arg(c, 0), a2 = arg(c, 1), a3 = arg(c, 2);
  Expression step = has_step ? std::move(*a3) : one_day();
  if (to(kDuckDB, t)) {
    auto d = [](std::optional<Expression> x) -> std::optional<Expression> {
      if (x && is_string_literal(*x)) return cast_node(std::move(*x), date_type());
      return x;
    };
    // DuckDB's series over dates with an interval as its step gives timestamps, so the array as a
    // whole is cast back to dates. Bounds given as strings are cast first, since a series cannot
    // be built from text.
    return cast_node(series(d(std::move(a1)), d(std::move(a2)), std::move(step)), array_of(date_type()));
  }
  return series(std::move(a1), std::move(a2), std::move(step));
}

// No default step here, unlike for dates: a missing one stays unset in the node. The elements are
// timestamps already, so the DuckDB series needs no cast around it.
Answer generate_timestamp_array(Call& c, DialectType t) {
  std::optional<Expression> a1 = arg(c, 0), a2 = arg(c, 1), a3 = arg(c, 2);
  if (to(kDuckDB, t)) {
    auto ts = [](std::optional<Expression> x) -> std::optional<Expression> {
      if (x && is_string_literal(*x)) return cast_node(std::move(*x), timestamp_type());
      return x;
    };
    return series(ts(std::move(a1)), ts(std::move(a2)), std::move(a3));
  }
  return series(std::move(a1), std::move(a2), std::move(a3));
}

// ---------------------------------------------------------------- formatting, parsing, epochs

Answer format_date(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  if (to(kDuckDB, t)) {
    Expression a1 = c.take(0), a2 = c.take(1);
    // DuckDB's STRFTIME has no %F, %T or %D.
    return call("STRFTIME", args_of(cast_node(std::move(a2), date_type()), expand_strftime_shorthands(a1)));
  }
  return c.rebuilt();
}

Answer format_datetime(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  if (to(kDuckDB, t))
    return call("STRFTIME", args_of(literal_to_timestamp_cast(std::move(a2)), expand_strftime_shorthands(a1)));
  if (to(kBigQuery, t)) {
    // A TIMESTAMP literal is cast to DATETIME because FORMAT_DATETIME takes a value without a
    // zone.
    if (const CompactText* s = literal_text<Literal::Timestamp>(a2)) a2 = cast_node(str_lit(*s), custom_type("DATETIME"));
    return call("FORMAT_DATETIME", args_of(compact_strftime_literal(a1), std::move(a2)));
  }
  return call("FORMAT_DATETIME", args_of(std::move(a1), std::move(a2)));
}

Answer format_timestamp(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  // Two casts for a written value: the inner one reads the text with its zone, the outer one drops
  // the zone so that the format is applied to a plain clock reading. BigQuery's format comes
  // first, TO_CHAR wants it last.
  if (to(kSnowflake, t))
    return call("TO_CHAR", args_of(cast_node(literal_to_timestamptz_cast(std::move(a2)), timestamp_type()),
                                   strftime_literal_to_snowflake_format(a1)));
  if (to(kDuckDB, t))
    return call("STRFTIME", args_of(cast_node(literal_to_timestamptz_cast(std::move(a2)), timestamp_type()),
                                    expand_strftime_shorthands(a1)));
  return call("FORMAT_TIMESTAMP", args_of(std::move(a1), std::move(a2)));
}

// Targets whose parse node reads a strftime format: PostgreSQL's TO_DATE in template words, SQLite's
// transform cutting the ISO text out of the value (or refusing the format).
constexpr DialectSet kStrftimeParseNodeTargets = DialectSet::of(D::PostgreSQL, D::Redshift, D::SQLite);

Answer parse_date(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  if (to(kSnowflake, t)) return call("_VERNATIC_DATE", args_of(std::move(a2), strftime_literal_to_snowflake_format(a1)));
  // STRPTIME answers a timestamp, hence the cast. The value goes first and the format second, the
  // reverse of PARSE_DATE.
  if (to(kDuckDB, t))
    return cast_node(call("STRPTIME", args_of(std::move(a2), expand_strftime_shorthands(a1))), date_type());
  // The format is translated while the query is rewritten, so only a written one can be handled; a
  // computed one stays a PARSE_DATE call. parse_date_refusal uses the same set of targets and has
  // to be kept in step with it.
  if (is_string_literal(a1) && to(kStrftimeParseNodeTargets | kMySQL, t)) {
    const Expression expanded = expand_strftime_shorthands(a1);
    const std::string codes = *string_text(expanded);
    if (to(kMySQL, t)) return call("STR_TO_DATE", args_of(std::move(a2), str_lit(strftime_to_mysql_format(codes))));
    StrToDate d;
    d.this_ = std::move(a2);
    d.format = codes;
    return Expression::make<Kind::StrToDate>(std::move(d));
  }
  return call("PARSE_DATE", args_of(std::move(a1), std::move(a2)));
}

Answer parse_timestamp(Call& c, DialectType t) {
  if (c.n() < 2) return std::nullopt;
  // Takes no more than the format, the text and a zone; more arguments would be dropped, and fewer
  // than three are simply passed on.
  std::vector<Expression> args = c.take_first(3);
  if (to(kDuckDB, t)) return call("STRPTIME", args_of(std::move(args[1]), expand_strftime_shorthands(args[0])));
  return call("PARSE_TIMESTAMP", std::move(args));
}

// Targets without UNIX_DATE: the days since 1970 are the day difference from it, which each counts
// its own way.
constexpr DialectSet kUnixDateAsDayDifference = DialectSet::of(D::PostgreSQL, D::MySQL, D::SQLite);

Answer unix_date(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  if (to(kDuckDB, t))
    return call("DATE_DIFF", args_of(str_lit("DAY"), cast_node(str_lit("1970-01-01"), date_type()),
                                     literal_to_date_cast_b(c.take(0))));
  if (!to(kUnixDateAsDayDifference, t)) return c.rebuilt();
  // The call is turned into the arguments of DATE_DIFF(x, '1970-01-01', DAY) and given to that
  // rule, so both functions count days in the same way for a target. date_diff does not look at
  // the name, which is still UNIX_DATE.
  c.f.args.push_back(str_lit("1970-01-01"));
  c.f.args.push_back(ident_node("DAY"));
  if (Answer days = date_diff(c, t)) return days;
  // When date_diff declines, it has taken nothing; the two added arguments come off again, so that
  // UNIX_DATE is written with its single one.
  c.f.args.erase(c.f.args.begin() + 1, c.f.args.end());
  return c.rebuilt();
}

// Targets without UNIX_SECONDS, UNIX_MILLIS or UNIX_MICROS: the count is the whole units elapsed
// since 1970, as TIMESTAMP_DIFF counts them.
Answer unix_count_as_difference(Call& c, DialectType t, std::string_view unit) {
  // Adds the epoch as the earlier time and the unit behind it, the argument order that time_diff
  // expects. Since the name is not DATETIME_DIFF, the branch that counts calendar boundaries is
  // not entered.
  c.f.args.push_back(Expression::make<Kind::Literal>(Literal(Literal::Timestamp{"1970-01-01 00:00:00"})));
  c.f.args.push_back(ident_node(unit));
  return time_diff(c, t);
}

Answer unix_seconds(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  if (to(kSnowflake, t))
    return timestamp_op<Kind::TimestampDiff>(cast_node(str_lit("1970-01-01 00:00:00+00"), zoned_timestamp()), c.take(0),
                                             "SECONDS");
  // EPOCH gives seconds with a fraction, and the cast makes the whole number that UNIX_SECONDS
  // answers.
  if (to(kDuckDB, t))
    return cast_node(call("EPOCH", args_of(literal_to_timestamptz_cast(c.take(0)))), DataType(DT::BigInt{}));
  if (to(kUnixDateAsDayDifference, t)) return unix_count_as_difference(c, t, "SECOND");
  return c.rebuilt();
}

Answer unix_millis_or_micros(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  const bool millis = c.name == "UNIX_MILLIS";
  if (to(kDuckDB, t))
    return call(millis ? "EPOCH_MS" : "EPOCH_US", args_of(literal_to_timestamptz_cast(c.take(0))));
  // SQLite's clock holds milliseconds: its microseconds would be made up.
  if (to(kUnixDateAsDayDifference, t) && (millis || !to(kSQLite, t)))
    return unix_count_as_difference(c, t, millis ? "MILLISECOND" : "MICROSECOND");
  return c.rebuilt();
}

Answer timestamp_from_epoch(Call& c, DialectType) {
  if (c.n() != 1) return std::nullopt;
  Expression node = Expression::make<Kind::UnixToTime>();
  UnixToTime& u = node.get<Kind::UnixToTime>();
  u.this_ = c.take(0);
  // The scale is the power of ten by which the count is finer than a second: 0 for seconds, 3 for
  // milliseconds, 6 for microseconds, the last being what is left of the three names that lead
  // here.
  u.scale = c.name == "TIMESTAMP_SECONDS" ? 0 : c.name == "TIMESTAMP_MILLIS" ? 3 : 6;
  return node;
}

// ---------------------------------------------------------------- strings, hashes, patterns

Answer concat(Call& c, DialectType t) {
  // Calls of one or two arguments come back unchanged.
  if (c.n() < 3) return std::nullopt;
  if (!to(kDuckDB, t)) return c.rebuilt();
  std::vector<Expression> args = c.take_all();
  // Builds a || b || c from the left as (a || b) || c. In DuckDB || gives NULL as soon as one part
  // is NULL, as BigQuery's CONCAT does, whereas DuckDB's own CONCAT skips NULLs.
  Expression acc = std::move(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    DPipe p;
    p.this_ = std::move(acc);
    p.expression = std::move(args[i]);
    acc = Expression::make<Kind::DPipe>(std::move(p));
  }
  return acc;
}

Answer contains_substr(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  // CONTAINS_SUBSTR ignores case, so both sides are put in lower case before they are compared.
  // Without a CONTAINS for text, the test is whether the position found is above 0, positions
  // being counted from 1.
  Expression a1 = unary_func<Kind::Lower>(c.take(0)), a2 = unary_func<Kind::Lower>(c.take(1));
  if (to(kTextContains, t)) return call("CONTAINS", args_of(std::move(a1), std::move(a2)));
  StrPosition p;
  p.this_ = std::move(a1);
  p.substr = std::move(a2);
  return binary<Kind::Gt>(Expression::make<Kind::StrPosition>(std::move(p)), int_lit(0));
}

Answer edit_distance(Call& c, DialectType t) {
  std::vector<Expression> values;
  for (Expression& a : c.f.args) {
    // The limit may be written max_distance => 3; only its value is kept, as the calls below take
    // it by position.
    if (NamedArgument* na = a.get_if<Kind::NamedArgument>()) values.push_back(std::move(na->value));
    else values.push_back(std::move(a));
  }
  if (values.size() < 2) return call("EDIT_DISTANCE", std::move(values));
  if (values.size() == 2) return binary_func<Kind::Levenshtein>(std::move(values[0]), std::move(values[1]));
  if (to(kDuckDB, t)) {
    Expression distance = binary_func<Kind::Levenshtein>(values[0].clone(), values[1].clone());
    // DuckDB's LEAST skips NULLs, so an unknown distance would come out as the limit; the test for
    // NULL on either side comes first. Otherwise the smaller one is taken: distance 7 with limit 3
    // gives 3.
    Expression test = binary<Kind::Or>(is_null_node(distance.clone()), is_null_node(values[2].clone()));
    VarArgFunc least;
    least.expressions = args_of(std::move(distance), std::move(values[2]));
    return case_node(std::nullopt, when_of(std::move(test), null_node()), Expression::make<Kind::Least>(std::move(least)));
  }
  return call(to(kPostgreSQL, t) ? "LEVENSHTEIN_LESS_EQUAL" : "LEVENSHTEIN", std::move(values));
}

Answer instr(Call& c, DialectType t) {
  if (c.n() < 2) return c.rebuilt();
  Expression a1 = c.take(0), a2 = c.take(1);
  // CHARINDEX takes the text sought first and the text searched second, the reverse of INSTR.
  if (to(kSnowflake, t)) return call("CHARINDEX", args_of(std::move(a2), std::move(a1)));
  return call("INSTR", args_of(std::move(a1), std::move(a2)));
}

Answer regexp_contains(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  // DuckDB's transform reads a RegexpLike node as a whole-text match; REGEXP_CONTAINS matches any part.
  if (to(kDuckDB, t)) {
    Expression a1 = c.take(0), a2 = c.take(1);
    return call("REGEXP_MATCHES", args_of(std::move(a1), std::move(a2)));
  }
  RegexpFunc r;
  r.this_ = c.take(0);
  r.pattern = c.take(1);
  // BigQuery's patterns respect case, while MySQL's matching follows the collation, which often
  // does not.
  if (to(DialectSet::of(D::MySQL), t)) r.pattern = case_sensitive_pattern(std::move(r.pattern));
  return Expression::make<Kind::RegexpLike>(std::move(r));
}

bool is_number_one(const Expression& e) {
  const CompactText* n = number_text(e);
  return n && *n == "1";
}

// For calls that are given no start position: REGEXP_EXTRACT(s, p, 3) searches SUBSTRING(s, 3)
// instead. Positions count from 1 on both sides, so the number goes over unchanged.
Expression subject_from(Expression s, Expression position) {
  return call("NULLIF", args_of(call("SUBSTRING", args_of(std::move(s), std::move(position))), str_lit("")));
}

Answer regexp_extract(Call& c, DialectType t) {
  if (to(kSnowflake, t)) return call("REGEXP_SUBSTR", c.take_all());
  // PostgreSQL's SUBSTRING ... FROM answers the first group, or the whole match, as BigQuery's call
  // does; from a start position it searches the rest of the text, and a later match is its
  // REGEXP_SUBSTR's, which takes the group after the flags.
  if (c.n() >= 2 && c.n() <= 4 && to(DialectSet::of(D::PostgreSQL), t)) {
    // Has to be read before take_all empties the call's argument list.
    const bool whole = pattern_without_groups(c.f.args[1]);
    std::vector<Expression> a = c.take_all();
    // Only a later occurrence needs REGEXP_SUBSTR; an occurrence of 1, or none given, goes to the
    // simpler substring form below, where the start position is dealt with by cutting the text.
    if (a.size() == 4 && !is_number_one(a[3])) {
      std::vector<Expression> args = args_of(std::move(a[0]), std::move(a[1]), std::move(a[2]), std::move(a[3]));
      if (!whole) {
        args.push_back(str_lit(""));
        args.push_back(int_lit(1));
      }
      return call("REGEXP_SUBSTR", std::move(args));
    }
    Expression s = a.size() >= 3 && !is_number_one(a[2]) ? subject_from(std::move(a[0]), std::move(a[2])) : std::move(a[0]);
    return regexp_first_group_substring(std::move(s), std::move(a[1]));
  }
  // MySQL's REGEXP_SUBSTR gives the whole match only. With a group, the first match's group is
  // what a replacement of the whole text by \1 keeps: the lazy prefix finds the leftmost match
  // as a search would, and the second branch makes a text without a match '' (read as NULL, as
  // for DuckDB). A start position searches the rest of the text.
  if ((c.n() == 2 || c.n() == 3) && to(DialectSet::of(D::MySQL), t) && string_text(c.f.args[1])) {
    const bool grouped = !pattern_without_groups(c.f.args[1]);
    std::vector<Expression> a = c.take_all();
    Expression s = a.size() == 3 && !is_number_one(a[2]) ? subject_from(std::move(a[0]), std::move(a[2])) : std::move(a[0]);
    if (!grouped) return null_if_no_match(call("REGEXP_SUBSTR", args_of(std::move(s), case_sensitive_pattern(std::move(a[1])))));
    // The pattern is wrapped in (?:...), which keeps an alternation inside it together and adds no
    // group number, so \1 is still the pattern's own first group. With b(c)d on abcde the prefix
    // takes a, the match bcd and the rest e, and \1 leaves c. The s flag lets the surrounding dots
    // pass line breaks.
    std::string whole = "(?-i)^(?s:.*?)(?:" + std::string(*string_text(a[1])) + ")(?s:.*)$|^(?s:.*)$";
    return null_if_no_match(
        call("REGEXP_REPLACE", args_of(std::move(s), Expression::string_literal_owned(std::move(whole)), str_lit("\\1"))));
  }
  if (!to(kRegexpGroupTargets, t)) return std::nullopt;
  if (c.n() < 2 || c.n() > 4) return std::nullopt;
  std::vector<Expression> a = c.take_all();
  // DuckDB answers a failed match with '', BigQuery with NULL.
  const bool duckdb = to(DialectSet::of(D::DuckDB), t);
  // A pattern without a group answers its whole match, the targets' group 0; group 1 would be ''.
  const bool whole = pattern_without_groups(a[1]);
  auto with_group = [whole](Expression s, Expression p) {
    std::vector<Expression> args = args_of(std::move(s), std::move(p));
    // Group 0 is these targets' default, so the number is written only when the pattern has a
    // group to ask for.
    if (!whole) args.push_back(int_lit(1));
    return args;
  };
  auto group_one = [duckdb, &with_group](Expression s, Expression p) {
    Expression e = call("REGEXP_EXTRACT", with_group(std::move(s), std::move(p)));
    if (duckdb) return null_if_no_match(std::move(e));
    return e;
  };
  if (a.size() == 2) return group_one(std::move(a[0]), std::move(a[1]));
  if (a.size() == 3) {
    if (is_number_one(a[2])) return group_one(std::move(a[0]), std::move(a[1]));
    return group_one(subject_from(std::move(a[0]), std::move(a[2])), std::move(a[1]));
  }
  if (is_number_one(a[2]) && is_number_one(a[3])) return group_one(std::move(a[0]), std::move(a[1]));
  Expression s = is_number_one(a[2]) ? std::move(a[0]) : subject_from(std::move(a[0]), std::move(a[2]));
  // The nth occurrence is the nth item of the list of all matches. It is reached only when the
  // position or the occurrence is not known to be 1; a start position has already been applied to
  // the text.
  return call("ARRAY_EXTRACT", args_of(call("REGEXP_EXTRACT_ALL", with_group(std::move(s), std::move(a[1]))), std::move(a[3])));
}

Answer regexp_extract_all(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  const CompactText* p = string_text(c.f.args[1]);
  // A written pattern counts as having a group when it holds both an opening and a closing
  // parenthesis. The pointer p looks into the argument, so this is settled before the arguments
  // are taken.
  const bool group = p && p->find('(') != std::string::npos && p->find(')') != std::string::npos;
  Expression a1 = c.take(0), a2 = c.take(1);
  std::vector<Expression> args = args_of(std::move(a1), std::move(a2));
  if (to(kSnowflake, t)) {
    // The four fill Snowflake's argument list up to the group: start position 1, first occurrence
    // 1, 'c' for matching by case, and then group 1. The group cannot be given without those
    // before it.
    if (group) {
      args.push_back(int_lit(1));
      args.push_back(int_lit(1));
      args.push_back(str_lit("c"));
      args.push_back(int_lit(1));
    }
  } else if (to(kDuckDB, t)) {
    args.push_back(int_lit(group ? 1 : 0));
  } else if (to(kSparkPair, t)) {
    // The defaults differ: Spark answers group 1 when no number is given, so a pattern without a
    // group needs the 0, while Trino answers the whole match, so there only a group needs its 1.
    if (!group) args.push_back(int_lit(0));
  } else if (to(kTrinoPair, t)) {
    if (group) args.push_back(int_lit(1));
  }
  return call("REGEXP_EXTRACT_ALL", std::move(args));
}

Answer string_call(Call& c, DialectType t) {
  const DataType text = to(kDuckDB, t) ? DataType(DT::Text{}) : DataType(DT::VarChar{});
  if (c.n() == 1) return cast_node(c.take(0), deep_copy(text));
  if (c.n() == 2) {
    Expression a1 = c.take(0), a2 = c.take(1);
    if (to(kSnowflake, t))
      return cast_node(call("CONVERT_TIMEZONE", args_of(str_lit("UTC"), std::move(a2), std::move(a1))),
                       DataType(DT::VarChar{}));
    // Two steps: AT TIME ZONE 'UTC' makes the plain timestamp a point in time, and the second one
    // gives the clock reading in the wanted zone. With only the second, the value would be taken
    // for a reading in that zone.
    return cast_node(at_zone(at_zone(cast_node(std::move(a1), timestamp_type()), str_lit("UTC")), std::move(a2)),
                     deep_copy(text));
  }
  return c.rebuilt();
}

Answer md5(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  // BigQuery's MD5 answers bytes, while the MD5 of these targets answers hex text, which UNHEX
  // turns back into bytes.
  if (to(kHiveFamily, t)) return call("UNHEX", args_of(call("MD5", args_of(c.take(0)))));
  if (to(kSnowflake, t)) return call("MD5_BINARY", args_of(c.take(0)));
  // The bytes of the digest, where the target's MD5 answers their hex text.
  if (to(kPostgreSQL, t)) return call("DECODE", args_of(call("MD5", args_of(c.take(0))), str_lit("hex")));
  if (to(kMysqlFamily | kDuckDB, t)) return call("UNHEX", args_of(call("MD5", args_of(c.take(0)))));
  return c.rebuilt();
}

Answer sha1(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  if (to(kDuckDB, t)) return call("UNHEX", args_of(call("SHA1", args_of(c.take(0)))));
  return c.rebuilt();
}

Answer sha2(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  const bool wide = c.name == "SHA512";
  const std::int64_t bits = wide ? 512 : 256;
  // One function covers both digests and is told the length in bits: SHA256 becomes SHA2_BINARY(x,
  // 256) and SHA512 the same with 512.
  if (to(kSnowflake, t)) return call("SHA2_BINARY", args_of(c.take(0), int_lit(bits)));
  if (!wide && to(kDuckDB, t)) return call("UNHEX", args_of(call("SHA256", args_of(c.take(0)))));
  if (to(kSparkRedshift, t)) return call("SHA2", args_of(c.take(0), int_lit(bits)));
  return c.rebuilt();
}

Answer to_hex(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  if (to(kBigQuery, t)) return c.rebuilt();
  Expression a1 = c.take(0);
  // A hash directly inside TO_HEX is looked for, because the two together often are one call of
  // the target. The pointer looks into a1, so it must not be used once a1 has been moved.
  const Function* hash = a1.get_if<Kind::Function>();
  if (hash && hash->name != "MD5" && hash->name != "SHA1" && hash->name != "SHA256" && hash->name != "SHA512")
    hash = nullptr;
  if (hash && to(kSnowflake, t)) {
    std::vector<Expression> args;
    for (const Expression& a : hash->args) args.push_back(a.clone());
    std::string_view name = "SHA2_BINARY";
    if (hash->name == "MD5") name = "MD5_BINARY";
    else if (hash->name == "SHA1") name = "SHA1_BINARY";
    else args.push_back(int_lit(hash->name == "SHA256" ? 256 : 512));
    return call("TO_CHAR", args_of(call(name, std::move(args))));
  }
  // DuckDB's hash functions answer hex text themselves, so the TO_HEX around them falls away.
  if (hash && to(kDuckDB, t)) return a1;
  // A target whose digest is its hex text already.
  if (hash && (hash->name == "MD5" ? to(kMd5HexText, t) : hash->name == "SHA1" ? to(kSha1HexText, t)
                                                        : hash->name == "SHA256" && to(kSha256HexText, t)))
    return a1;
  // BigQuery writes hex digits in lower case and TO_HEX here in upper case, so LOWER is needed for
  // equal text; the HEX call at the end gets it for the same reason.
  if (to(kTrinoPair, t)) return unary_func<Kind::Lower>(call("TO_HEX", args_of(std::move(a1))));
  // PostgreSQL's TO_HEX takes integers; bytes are encoded.
  if (to(kPostgreSQL, t)) return call("ENCODE", args_of(std::move(a1), str_lit("hex")));
  return unary_func<Kind::Lower>(call("HEX", args_of(std::move(a1))));
}

// ---------------------------------------------------------------- arrays, JSON, structs

Expression nested_to_the_right(std::string_view name, std::vector<Expression> args) {
  // For functions that join two arrays at a time: a, b, c becomes f(a, f(b, c)), with the order of
  // the elements kept. The list must not be empty, as the last argument starts the chain; a single
  // one comes back without a call around it.
  Expression acc = std::move(args.back());
  for (std::size_t i = args.size() - 1; i-- > 0;) acc = call(name, args_of(std::move(args[i]), std::move(acc)));
  return acc;
}

Answer array_concat(Call& c, DialectType t) {
  if (to(kPostgreSQL, t))
    return c.n() >= 2 ? nested_to_the_right("ARRAY_CAT", c.take_all()) : call("ARRAY_CAT", c.take_all());
  if (to(kSnowflake, t)) {
    if (c.n() == 1) {
      // Snowflake's ARRAY_CAT needs two arrays, so a single one is joined with an empty array,
      // which changes nothing in it.
      Expression empty = Expression::make<Kind::ArrayFunc>();
      empty.get<Kind::ArrayFunc>().bracket_notation = true;
      return call("ARRAY_CAT", args_of(c.take(0), std::move(empty)));
    }
    return c.n() >= 2 ? nested_to_the_right("ARRAY_CAT", c.take_all()) : call("ARRAY_CAT");
  }
  if (to(kDuckDB, t)) return call("LIST_CONCAT", c.take_all());
  if (to(kHiveFamily | kTrinoPair, t)) return call("CONCAT", c.take_all());
  // Redshift's ARRAY_CONCAT takes two arrays, so three or more are nested; two or fewer go into
  // the plain call below.
  if (to(kRedshift, t) && c.n() >= 3) return nested_to_the_right("ARRAY_CONCAT", c.take_all());
  return call("ARRAY_CONCAT", c.take_all());
}

Answer array_concat_agg(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  if (to(kSnowflake, t)) {
    AggFunc agg;
    agg.this_ = c.take(0);
    // Collecting the arrays gives an array of arrays, and flattening it by one level gives the
    // joined array.
    return call("ARRAY_FLATTEN", args_of(Expression::make<Kind::ArrayAgg>(std::move(agg))));
  }
  return c.rebuilt();
}

Answer array_to_string(Call& c, DialectType t) {
  if (c.n() != 3) return std::nullopt;
  if (!to(kDuckDB, t)) return c.rebuilt();
  Expression a1 = c.take(0), a2 = c.take(1), a3 = c.take(2);
  // The third argument stands in for NULL elements. It is put in by a lambda over the list, x ->
  // COALESCE(x, a3), before the list is joined with the separator.
  VarArgFunc coalesce;
  coalesce.expressions = args_of(ident_node("x"), std::move(a3));
  Expression lambda = lambda1("x", Expression::make<Kind::Coalesce>(std::move(coalesce)));
  return call("ARRAY_TO_STRING", args_of(call("LIST_TRANSFORM", args_of(std::move(a1), std::move(lambda))), std::move(a2)));
}

Answer generate_array(Call& c, DialectType) {
  std::optional<Expression> a1 = arg(c, 0), a2 = arg(c, 1), a3 = arg(c, 2);
  return series(std::move(a1), std::move(a2), std::move(a3));
}

Answer json_query(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  if (to(kHiveFamily, t)) return call("GET_JSON_OBJECT", args_of(std::move(a1), std::move(a2)));
  if (to(kSqliteDuck, t)) return arrow_extract(std::move(a1), std::move(a2));
  // PostgreSQL and its kin get the function form, SQLite and DuckDB the arrow operator, the Hive
  // family GET_JSON_OBJECT.
  if (to(kPostgresPair, t)) return call("JSON_EXTRACT_PATH", args_of(std::move(a1), std::move(a2)));
  return call("JSON_QUERY", args_of(std::move(a1), std::move(a2)));
}

Answer json_value_array(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  if (to(kSnowflake, t)) {
    if (const CompactText* p = string_text(a2)) {
      // GET_PATH wants the path without its root: '$.a.b' becomes 'a.b'. The view looks into the
      // text of a2, and the new literal is built from it before a2 is replaced.
      std::string_view path = *p;
      while (!path.empty() && path.front() == '$') path.remove_prefix(1);
      while (!path.empty() && path.front() == '.') path.remove_prefix(1);
      a2 = str_lit(path);
    }
    // GET_PATH leaves the elements as JSON values; each is cast to text, since JSON_VALUE_ARRAY
    // answers an array of strings.
    Expression each = lambda1("x", cast_node(ident_node("x"), DataType(DT::VarChar{})));
    return call("TRANSFORM",
                args_of(call("GET_PATH", args_of(call("PARSE_JSON", args_of(std::move(a1))), std::move(a2))), std::move(each)));
  }
  if (to(kDuckDB, t)) return cast_node(arrow_extract(std::move(a1), std::move(a2)), array_of(DataType(DT::Text{})));
  return call("JSON_VALUE_ARRAY", args_of(std::move(a1), std::move(a2)));
}

Answer to_json_string(Call& c, DialectType t) {
  if (to(kSnowflake | kHiveFamily, t)) return call("TO_JSON", c.take_all());
  const bool duck = to(kDuckDB, t);
  if (duck || to(kTrinoPair, t)) {
    // A call without an argument is written as one of NULL, so the cast and the call around it
    // still have an operand.
    Expression a1 = c.n() ? c.take(0) : null_node();
    if (duck) return cast_node(call("TO_JSON", args_of(std::move(a1))), DataType(DT::Text{}));
    // JSON_FORMAT takes a JSON value only, hence the cast inside it.
    return call("JSON_FORMAT", args_of(cast_node(std::move(a1), custom_type("JSON"))));
  }
  return c.rebuilt();
}

// The arguments are first gathered as pairs of an optional name and a value, and each target is
// then written from that list. Only an alias gives a name by itself; Snowflake and DuckDB get
// names for the other fields too.
Answer struct_call(Call& c, DialectType t) {
  std::vector<std::pair<std::optional<std::string>, Expression>> fields;
  for (std::size_t i = 0; i < c.n(); ++i) {
    Expression a = c.take(i);
    if (Alias* al = a.get_if<Kind::Alias>()) {
      std::string name = al->alias.name;
      fields.emplace_back(std::move(name), std::move(al->this_));
      continue;
    }
    std::optional<std::string> name;
    // The number is the field's position among all fields, counted from 0: STRUCT(1 AS a, 2) gives
    // the names a and _1. For DuckDB a bare column gives its own name instead.
    if (to(kSnowflake, t)) name = "_" + std::to_string(i);
    else if (to(kDuckDB, t)) name = a.is(Kind::Column) ? a.get<Kind::Column>().name.name.str() : "_" + std::to_string(i);
    fields.emplace_back(std::move(name), std::move(a));
  }
  auto struct_node = [](std::vector<std::pair<std::optional<std::string>, Expression>> f) {
    Struct s;
    s.fields = std::move(f);
    return Expression::make<Kind::Struct>(std::move(s));
  };
  if (to(kSnowflake, t)) {
    // Snowflake's object is a flat list of keys and values, so each field gives two arguments:
    // 'a', 1, '_1', 2.
    std::vector<Expression> args;
    for (auto& [name, value] : fields) {
      if (name) args.push_back(str_lit(*name));
      args.push_back(std::move(value));
    }
    return call("OBJECT_CONSTRUCT", std::move(args));
  }
  if (to(kDuckDB | kSparkPair, t)) return struct_node(std::move(fields));
  if (to(kHive, t)) {
    for (auto& field : fields) field.first.reset();
    return struct_node(std::move(fields));
  }
  if (to(kTrinoFamily, t)) {
    // A ROW has no field names unless it is cast to a named type, and that type needs each field's
    // name and type: STRUCT(1 AS a, 'x' AS b) becomes CAST(ROW(1, 'x') AS ROW(a INTEGER, b
    // VARCHAR)). With one field unnamed or of a type not to be read off, the plain ROW is written.
    const bool typed = !fields.empty() &&
                       std::all_of(fields.begin(), fields.end(), [](const auto& f) { return f.first.has_value(); }) &&
                       struct_field_values_are_constant(fields);
    DT::Struct type;
    type.nested = true;
    std::vector<Expression> values;
    for (auto& [name, value] : fields) {
      if (typed) {
        StructField sf;
        sf.name = *name;
        // The type is read off the value before the value is moved into the ROW's arguments a few
        // steps on.
        sf.data_type = custom_type(expression_row_type_name(value));
        type.fields.push_back(std::move(sf));
      }
      values.push_back(std::move(value));
    }
    Expression row = call("ROW", std::move(values));
    if (!typed) return row;
    return cast_node(std::move(row), DataType(std::move(type)));
  }
  std::vector<Expression> args;
  for (auto& [name, value] : fields) {
    if (!name) {
      args.push_back(std::move(value));
      continue;
    }
    Alias al;
    al.this_ = std::move(value);
    al.alias = make_identifier(*name);
    args.push_back(Expression::make<Kind::Alias>(std::move(al)));
  }
  return call("STRUCT", std::move(args));
}

// ---------------------------------------------------------------- arithmetic and aggregates

Answer div(Call& c, DialectType) {
  if (c.n() != 2) return std::nullopt;
  Expression a1 = c.take(0), a2 = c.take(1);
  // Gives the integer division node, so that each target can write whole division in its own way.
  return binary_func<Kind::IntDiv>(std::move(a1), std::move(a2));
}

// An operator binds its operands where a call's commas kept them apart: MOD(a + 1, 7) has to
// become (a + 1) % 7, as a + 1 % 7 would divide the 1.
Expression paren_if_arithmetic(Expression e) {
  switch (e.kind()) {
    case Kind::Add:
    case Kind::Sub:
    case Kind::Mul:
    case Kind::Div: return paren(std::move(e));
    default: return e;
  }
}

Answer mod(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  if (!to(kModOperatorTargets, t)) return c.rebuilt();
  Expression a1 = c.take(0), a2 = c.take(1);
  return binary<Kind::Mod>(paren_if_arithmetic(std::move(a1)), paren_if_arithmetic(std::move(a2)));
}

Answer round(Call& c, DialectType t) {
  if (c.n() != 3) return std::nullopt;
  const CompactText* mode = string_text(c.f.args[2]);
  // DuckDB has a function of its own for rounding halves to the even neighbour, so the mode is
  // dropped and the first two arguments remain. Other modes and targets keep the call.
  if (to(kDuckDB, t) && mode && iequals(*mode, "round_half_even")) return call("ROUND_EVEN", c.take_first(2));
  return c.rebuilt();
}

Answer int64(Call& c, DialectType) {
  if (c.n() != 1) return std::nullopt;
  return cast_node(c.take(0), DataType(DT::BigInt{}));
}

template <Kind K, typename R>
Answer safe_binary(Call& c) {
  if (c.n() != 2) return std::nullopt;
  R r;
  r.this_ = c.take(0);
  r.expression = c.take(1);
  return Expression::make<K>(std::move(r));
}
Answer safe_add(Call& c, DialectType) { return safe_binary<Kind::SafeAdd, SafeAdd>(c); }
Answer safe_subtract(Call& c, DialectType) { return safe_binary<Kind::SafeSubtract, SafeSubtract>(c); }
Answer safe_multiply(Call& c, DialectType) { return safe_binary<Kind::SafeMultiply, SafeMultiply>(c); }

// Spares literals, identifiers and columns the parentheses; everything else gets them, since it is
// about to become an operand of a division and a comparison.
Expression paren_unless_simple(Expression e) {
  if (e.is(Kind::Literal) || e.is(Kind::Identifier) || e.is(Kind::Column)) return e;
  return paren(std::move(e));
}

// original_name is the name the target writes the conditional under, IFF for Snowflake; without
// one the node's usual name is used.
Expression if_func(Expression condition, Expression yes, std::optional<Expression> no,
                   std::optional<std::string> original_name) {
  IfFunc f;
  f.condition = std::move(condition);
  f.true_value = std::move(yes);
  f.false_value = std::move(no);
  f.original_name = std::move(original_name);
  return Expression::make<Kind::IfFunc>(std::move(f));
}

Answer safe_divide(Call& c, DialectType t) {
  if (c.n() != 2) return std::nullopt;
  if (to(kSparkPair, t)) return call("TRY_DIVIDE", c.take_all());
  // The numerator is used once and is moved; only the divisor is written twice.
  Expression n = paren_unless_simple(c.take(0));
  Expression d = paren_unless_simple(c.take(1));
  // The divisor is copied for the test before the original moves into the quotient. A divisor of 0
  // makes the result NULL, and so does a NULL divisor, since the comparison is then not true.
  Expression cond = binary<Kind::Neq>(d.clone(), int_lit(0));
  if (to(kPostgreSQL, t))
    return case_node(std::nullopt,
                     when_of(std::move(cond), binary<Kind::Div>(cast_node(std::move(n), custom_type("DOUBLE PRECISION")),
                                                                std::move(d))),
                     null_node());
  if (to(kDuckDB, t))
    return case_node(std::nullopt, when_of(std::move(cond), binary<Kind::Div>(std::move(n), std::move(d))), null_node());
  if (to(kSnowflake, t))
    return if_func(std::move(cond), binary<Kind::Div>(std::move(n), std::move(d)), null_node(), std::string("IFF"));
  if (to(kTrinoPair, t))
    return if_func(std::move(cond), binary<Kind::Div>(cast_node(std::move(n), DataType(DT::Double{})), std::move(d)),
                   null_node(), std::nullopt);
  // SQLite divides integers without a fraction; BigQuery's quotient is a FLOAT64.
  if (to(kSQLite, t)) n = cast_node(std::move(n), DataType(DT::Float{std::nullopt, std::nullopt, true}));
  return if_func(std::move(cond), binary<Kind::Div>(std::move(n), std::move(d)), null_node(), std::nullopt);
}

Answer countif(Call& c, DialectType t) {
  if (c.n() != 1) return std::nullopt;
  // DuckDB's COUNT_IF is NULL for a group without a true or false condition; COUNTIF counts 0.
  // With DISTINCT it counts the distinct true values, which the targets' COUNT_IF forms drop.
  if (to(kDuckDB, t) || c.f.distinct) return xform::count_if_sum(c.take(0), c.f.distinct, std::nullopt);
  AggFunc agg;
  agg.this_ = c.take(0);
  return Expression::make<Kind::CountIf>(std::move(agg));
}

Answer percentile_cont(Call& c, DialectType t) {
  if (c.n() < 2) return std::nullopt;
  // The value and the fraction go over in the same order. They are copied rather than taken, so
  // the call is still whole at this point.
  if (to(kDuckDB, t)) return call("QUANTILE_CONT", args_of(c.f.args[0].clone(), c.f.args[1].clone()));
  return c.rebuilt();
}

Answer generate_uuid(Call&, DialectType t) {
  // BigQuery's GENERATE_UUID answers a string, so targets with a UUID type, or a text type of
  // another name, get a cast around the node.
  Expression uuid = Expression::make<Kind::Uuid>();
  if (to(kDuckDB, t)) return cast_node(std::move(uuid), DataType(DT::Text{}));
  if (to(kHiveFamily, t)) return cast_node(std::move(uuid), DataType(DT::String{}));
  if (to(kTrinoPair, t)) return cast_node(std::move(uuid), DataType(DT::VarChar{}));
  return uuid;
}

struct NameRule {
  std::string_view name;
  CallRule rule;
};

// find_rule compares exact text, so the names must be in upper case, and the order matters only if
// a name stood here twice. Functions that share a rule, such as TIME_ADD and DATETIME_ADD, are
// told apart in it by the call's name.
constexpr NameRule kCallRules[] = {
    {"DIV", &div},
    {"MD5", &md5},
    {"MOD", &mod},
    {"TIME", &time},
    {"SHA1", &sha1},
    {"INT64", &int64},
    {"INSTR", &instr},
    {"ROUND", &round},
    {"TO_HEX", &to_hex},
    {"STRING", &string_call},
    {"SHA256", &sha2},
    {"SHA512", &sha2},
    {"CONCAT", &concat},
    {"STRUCT", &struct_call},
    {"COUNTIF", &countif},
    {"TIME_ADD", &time_add},
    {"TIME_SUB", &time_sub},
    {"DATE_SUB", &date_sub},
    {"DATE_ADD", &date_add},
    {"LAST_DAY", &last_day},
    {"SAFE_ADD", &safe_add},
    {"DATETIME", &datetime},
    {"TIME_DIFF", &time_diff},
    {"DATE_DIFF", &date_diff},
    {"TIMESTAMP", &timestamp},
    {"UNIX_DATE", &unix_date},
    {"DATE_TRUNC", &date_trunc},
    {"PARSE_DATE", &parse_date},
    {"JSON_QUERY", &json_query},
    {"SAFE_DIVIDE", &safe_divide},
    {"UNIX_MILLIS", &unix_millis_or_micros},
    {"UNIX_MICROS", &unix_millis_or_micros},
    {"FORMAT_DATE", &format_date},
    {"DATETIME_ADD", &time_add},
    {"DATETIME_SUB", &time_sub},
    {"UNIX_SECONDS", &unix_seconds},
    {"ARRAY_CONCAT", &array_concat},
    {"CURRENT_DATE", &current_value},
    {"CURRENT_TIME", &current_value},
    {"DATETIME_DIFF", &time_diff},
    {"TIMESTAMP_ADD", &time_add},
    {"TIMESTAMP_SUB", &time_sub},
    {"GENERATE_UUID", &generate_uuid},
    {"EDIT_DISTANCE", &edit_distance},
    {"SAFE_SUBTRACT", &safe_subtract},
    {"SAFE_MULTIPLY", &safe_multiply},
    {"MAKE_INTERVAL", &make_interval},
    {"TIMESTAMP_DIFF", &time_diff},
    {"GENERATE_ARRAY", &generate_array},
    {"TO_JSON_STRING", &to_json_string},
    {"DATETIME_TRUNC", &datetime_trunc},
    {"REGEXP_EXTRACT", &regexp_extract},
    {"REGEXP_CONTAINS", &regexp_contains},
    {"CONTAINS_SUBSTR", &contains_substr},
    {"TIMESTAMP_TRUNC", &datetime_trunc},
    {"PARSE_TIMESTAMP", &parse_timestamp},
    {"FORMAT_DATETIME", &format_datetime},
    {"ARRAY_TO_STRING", &array_to_string},
    {"PERCENTILE_CONT", &percentile_cont},
    {"TIMESTAMP_MILLIS", &timestamp_from_epoch},
    {"TIMESTAMP_MICROS", &timestamp_from_epoch},
    {"ARRAY_CONCAT_AGG", &array_concat_agg},
    {"FORMAT_TIMESTAMP", &format_timestamp},
    {"CURRENT_DATETIME", &current_value},
    {"JSON_VALUE_ARRAY", &json_value_array},
    {"TIMESTAMP_SECONDS", &timestamp_from_epoch},
    {"CURRENT_TIMESTAMP", &current_value},
    {"REGEXP_EXTRACT_ALL", &regexp_extract_all},
    {"GENERATE_DATE_ARRAY", &generate_date_array},
    {"GENERATE_TIMESTAMP_ARRAY", &generate_timestamp_array},
};

// Null means that no rule knows the name, and the call then passes through the rewrite unchanged.
CallRule find_rule(std::string_view upper_name) {
  for (const NameRule& r : kCallRules)
    if (r.name == upper_name) return r.rule;
  return nullptr;
}

}  // namespace

// Answers the reason for a refusal, or nothing when the format can be written or the target is not
// one of those whose format parse_date translates. Meant to be asked ahead of the rewrite, as
// parse_date itself does not look at the single codes.
std::optional<std::string> parse_date_refusal(const Expression& format, DialectType target) {
  if (!to(kStrftimeParseNodeTargets | kMySQL, target)) return std::nullopt;
  if (!is_string_literal(format)) return std::string("PARSE_DATE with a computed format");
  // SQLite's reader refuses by itself what it cannot cut out of the text.
  if (to(kSQLite, target)) return std::nullopt;
  // Numeric year, month and day fields between punctuation read alike in TO_DATE and STR_TO_DATE;
  // names and letters there are pattern words or matched otherwise.
  const std::string codes = *string_text(expand_strftime_shorthands(format));
  // '%d/%m/%Y' passes, and so does a shorthand that expands to these three codes. '%b %Y' is
  // refused for its month name, and a letter or digit outside a code is refused too, because
  // TO_DATE could read it as part of its template.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char ch = codes[i];
    if (ch == '%') {
      const std::string_view rest = std::string_view(codes).substr(i + 1);
      // %-d is one character longer than the other codes, so the index moves once more; the step
      // at the end of the branch then covers the last letter of the code in both cases.
      if (rest.starts_with("-d")) ++i;
      else if (rest.empty() || (rest[0] != 'Y' && rest[0] != 'm' && rest[0] != 'd'))
        return "PARSE_DATE by the format '" + std::string(*string_text(format)) + "'";
      ++i;
    } else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      return "PARSE_DATE by the format '" + std::string(*string_text(format)) + "'";
    }
  }
  return std::nullopt;
}

// True for a target without a row, since the table does not limit it. Redshift refuses WEEK and
// the Trino family MONTH, for example, while units from MICROSECOND to DAY are writable for every
// row.
bool unit_difference_writable(DialectType target, std::string_view unit) {
  const UnitDifference* row = unit_difference(target);
  return !row || fixed_unit_microseconds(unit) || boundary_unit(*row, unit);
}

}  // namespace vernatic::normalise

namespace vernatic::dialects {

// The single entry point: it takes the node's payload out, finds the rule by name and returns its
// answer. Nodes that are no function calls come straight back. The source dialect is not looked
// at, so the caller has to see to it that only BigQuery calls get here.
Result<Expression> cross_dialect_function_rewrite(Expression node, DialectType, DialectType target) {
  using namespace normalise;
  Function* f = node.get_if<Kind::Function>();
  if (!f) return node;
  // The upper-cased name is made before the payload is moved in the next line; afterwards f->name
  // would be empty.
  std::string name = upper_name(f->name);
  Call c{std::move(*f), std::move(name)};
  if (CallRule rule = find_rule(c.name))
    if (Answer a = rule(c, target)) return std::move(*a);
  // Reached when there is no rule or the rule declined without taking an argument, so the payload
  // is still complete and keeps the name as it was written.
  c.f.span.reset();
  c.f.inferred_type = std::nullopt;
  return Expression::make<Kind::Function>(std::move(c.f));
}

}  // namespace vernatic::dialects

// Node shorthands shared by the DuckDB and SQLite transforms. Built nodes carry no comments,
// no span and no inferred type; built calls have every flag false.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "sql/ast/ast.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"

namespace vernatic::xform {

using normalise::args_of;
using normalise::call;
using normalise::case_node;
using normalise::cast_node;
using normalise::deep_copy;
using normalise::int_lit;
using normalise::not_node;
using normalise::null_node;
using normalise::num_lit;
using normalise::number_text;
using normalise::paren;
using normalise::str_lit;
using normalise::string_text;
using normalise::when_of;

inline std::string upper(std::string_view s) { return quorlane::base::to_upper_full(s); }

// Whether upper(name) is the name `name_of` reads from one of `rows` (capitals), as a transform
// that looks its calls up by upper(name) would find it; an ASCII name is compared without
// building its capitals.
template <class Rows, class NameOf>
bool upper_name_in(std::string_view name, const Rows& rows, NameOf name_of) {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (const auto& row : rows)
      if (normalise::iequals(name, name_of(row))) return true;
    return false;
  }
  const std::string capitals = upper(name);
  for (const auto& row : rows)
    if (name_of(row) == capitals) return true;
  return false;
}
inline bool upper_name_in(std::string_view name, std::span<const std::string_view> words) {
  return upper_name_in(name, words, [](std::string_view w) { return w; });
}
// Whether a call table names the call: its renames (pairs of names) or its rules (rows with a
// name), as transform_function looks the call up.
template <class Renames, class Rows>
bool named_by_a_row(std::string_view name, const Renames& renames, const Rows& rows) {
  return upper_name_in(name, renames, [](const auto& r) { return r.first; }) ||
         upper_name_in(name, rows, [](const auto& r) { return r.name; });
}

template <Kind K>
Expression unary_func(Expression x) {
  UnaryFunc f;
  f.this_ = std::move(x);
  return Expression::make<K>(std::move(f));
}

template <Kind K>
Expression varargs(std::vector<Expression> xs) {
  VarArgFunc f;
  f.expressions = std::move(xs);
  return Expression::make<K>(std::move(f));
}

template <Kind K>
Expression binary_func(Expression a, Expression b) {
  BinaryFunc f;
  f.this_ = std::move(a);
  f.expression = std::move(b);
  return Expression::make<K>(std::move(f));
}

inline Expression is_null(Expression x, bool negated = false) {
  IsNull n;
  n.this_ = std::move(x);
  n.not_ = negated;
  return Expression::make<Kind::IsNull>(std::move(n));
}

inline Expression interval(Expression amount, IntervalUnit unit) {
  Expression node = Expression::make<Kind::Interval>();
  Interval& iv = node.get<Kind::Interval>();
  iv.this_ = std::move(amount);
  iv.unit.emplace(IntervalUnitSpec::Simple{unit, false});
  return node;
}

inline Expression extract(DateTimeField field, Expression x) {
  ExtractFunc f;
  f.this_ = std::move(x);
  f.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(f));
}

inline Expression at_time_zone(Expression x, Expression zone) {
  AtTimeZone a;
  a.this_ = std::move(x);
  a.zone = std::move(zone);
  return Expression::make<Kind::AtTimeZone>(std::move(a));
}

inline Expression clone_of(const Expression& e) { return e.clone(); }

// Arithmetic operands keep their grouping when they become an operand themselves.
inline bool is_arithmetic(const Expression& e) {
  return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div);
}
inline Expression paren_if_arithmetic(Expression e) {
  return is_arithmetic(e) ? paren(std::move(e)) : std::move(e);
}

// The divisor of the branch a call takes only where its own divisor is not zero (the call defines
// the zero case): a zero the text shows there is never divided by, and a later rule on quotients by
// zero must not read it as one, so it is written NULLIF(0, 0), which every target computes alike.
inline Expression divisor_past_zero(Expression divisor) {
  if (!normalise::shown_zero(divisor)) return divisor;
  return call("NULLIF", args_of(std::move(divisor), int_lit(0)));
}

inline DataType int_type() { return DataType(DataType::Int{}); }
inline DataType bigint_type() { return DataType(DataType::BigInt{}); }
inline DataType date_type() { return DataType(DataType::Date{}); }
inline DataType time_type() { return DataType(DataType::Time{}); }
inline DataType timestamp_type(bool tz = false) {
  DataType::Timestamp t;
  t.timezone = tz;
  return DataType(t);
}
inline DataType custom_type(std::string_view name) { return DataType(DataType::Custom{std::string(name)}); }

// The text of a word argument; a column counts only without a table.
inline std::optional<std::string> word_text(const Expression& e) {
  if (const CompactText* s = string_text(e)) return std::string(*s);
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return id->name;
  if (const Column* c = e.get_if<Kind::Column>(); c && !c->table()) return c->name.name;
  if (const Var* v = e.get_if<Kind::Var>()) return v->this_;
  return std::nullopt;
}

// The unit of a TRUNC(date, 'MM') format (the Hive family's and Oracle's date truncation), as the
// lower-case word DATE_TRUNC takes; nothing for a format that is no date unit.
inline std::optional<std::string_view> trunc_format_unit(const Expression& format) {
  const CompactText* text = string_text(format);
  if (!text) return std::nullopt;
  // The format words of TRUNC(x, fmt) that name a unit's start as DATE_TRUNC's units do (Oracle's IW is
  // the ISO week, from Monday); WW, W, DAY and the ISO year start elsewhere and are left out.
  static constexpr std::pair<std::string_view, std::string_view> kUnits[] = {
      {"YEAR", "year"},     {"SYEAR", "year"},   {"YYYY", "year"},   {"SYYYY", "year"}, {"YYY", "year"},
      {"YY", "year"},       {"Y", "year"},       {"QUARTER", "quarter"}, {"Q", "quarter"}, {"MONTH", "month"},
      {"MON", "month"},     {"MM", "month"},     {"RM", "month"},    {"WEEK", "week"},  {"IW", "week"},
      {"DD", "day"},        {"DDD", "day"},      {"J", "day"},       {"HH", "hour"},    {"HH12", "hour"},
      {"HH24", "hour"},     {"MI", "minute"}};
  const std::string w = upper(*text);
  for (const auto& [spelling, unit] : kUnits)
    if (w == spelling) return unit;
  return std::nullopt;
}

// A TRUNC unit finer than a day: its result keeps the time of day, so it is no DATE.
inline bool trunc_unit_keeps_time(std::string_view unit) { return unit == "hour" || unit == "minute"; }

// An operand that a rewrite may repeat: a column, a literal, a clock, or a cast of one. Repeating
// anything larger would let nested rewrites grow the statement exponentially.
inline bool is_repeatable_operand(const Expression& e) {
  const Expression* x = &e;
  while (const Cast* c = x->get_if<Kind::Cast>()) x = &c->this_;
  return x->is(Kind::Column) || x->is(Kind::Literal) || x->is(Kind::Null) || x->is(Kind::CurrentDate) ||
         x->is(Kind::CurrentTimestamp);
}

// ---- MySQL and SQLite transforms: calls rebuilt from SQL templates.

// The weekday number of a day name ('Friday', 'fr', at least two letters), Sunday 0.
inline std::optional<int> weekday_number(const Expression& name) {
  const auto* text = string_text(name);
  if (!text) return std::nullopt;
  static constexpr std::string_view kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
  const std::string w = upper(*text);
  if (w.size() < 2) return std::nullopt;
  for (int i = 0; i < 7; ++i)
    if (kDays[i].substr(0, w.size()) == w) return i;
  return std::nullopt;
}

// A placeholder column of a template (unqualified, by name) and the operand that takes its place.
struct TemplateSlot {
  std::string_view name;
  const Expression* value;
};
// The template read with the generic settings, each placeholder replaced by a copy of its operand
// (the copies are not walked again). As a scalar subquery, or the one projection of "SELECT expr".
Result<Expression> fill_template(std::string_view sql, std::span<const TemplateSlot> slots, bool as_subquery);

// ---- PostgreSQL and DuckDB transforms: JSON arrows, which these writers bracket as an operand
inline bool is_json_arrow(const Expression& e) {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  if (!j) j = e.get_if<Kind::JsonExtractScalar>();
  return j && j->arrow_syntax;
}
// The kinds a JSON arrow has: a statement with no node of them has none.
inline bool json_arrow_kind(Kind k) noexcept { return k == Kind::JsonExtract || k == Kind::JsonExtractScalar; }
// The comparisons, NOT and IN: PostgreSQL's keep test reads of them only whether an operand is a
// JSON arrow, so it keeps them wherever none stands (MySQL's, of all but IN).
inline bool comparison_kept_without_json_arrows(Kind k) noexcept {
  switch (k) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: case Kind::Not:
    case Kind::In:
      return true;
    default: return false;
  }
}

// ---- PostgreSQL and DuckDB transforms: index hints
// MySQL's USE / IGNORE / FORCE INDEX and SQLite's INDEXED BY / NOT INDEXED only steer the
// planner: for a target that reads none of them they go, and the rows stay the same.
inline bool is_index_hint(const Expression& h) {
  if (h.is(Kind::IndexTableHint)) return true;
  const Identifier* id = h.get_if<Kind::Identifier>();
  return id && !id->quoted && (id->name == "NOT INDEXED" || id->name.starts_with("INDEXED BY "));
}
inline Expression without_index_hints(Expression node) {
  TableRef* t = node.get_if<Kind::Table>();
  if (!t || t->hints.empty()) return node;
  std::erase_if(t->hints, is_index_hint);
  return node;
}

// ---- SQLite and PostgreSQL transforms: maps for targets without them
// A lookup in a map built in place (its keys and values alternating in `pairs`) as CASE over its
// keys: the values keep their own types, and a missing key gives NULL as the map would.
inline Expression map_lookup_as_case(const std::vector<Expression>& pairs, Expression key) {
  std::vector<std::pair<Expression, Expression>> whens;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) whens.emplace_back(pairs[i].clone(), pairs[i + 1].clone());
  return case_node(std::move(key), std::move(whens), std::nullopt);
}

}  // namespace vernatic::xform

// ---- SQLite and PostgreSQL transforms: a literal date text read by its format
namespace vernatic::xform {

// What a format makes of a literal text: nothing known (a part the reader does not take), a text
// the format rejects, or the date (and time of day) as ISO text.
struct DateText {
  enum class Status { Unknown, Invalid, Valid } status = Status::Unknown;
  std::string date;  // YYYY-MM-DD
  std::string time;  // HH:MM:SS, or empty when the format names no time of day
};

// The format as a list of numeric fields and literal characters; each field reads 1 to its width
// in digits, so '5/3/2024' reads as '05/03/2024' does, as the engines that take these formats
// read it. Template words (YYYY MM DD HH24 MI SS, any case) or percent codes (%Y %m %c %d %e %H %k
// %i %s %S); anything else in the format is unknown.
DateText read_date_text(std::string_view text, std::string_view format, bool percent_codes);

// A query over the placeholder column _ql_s that reads it as a date (with_time: a date and time)
// by a strftime format of numeric fields (%Y %m %d %e %H %M %S, "-" flags allowed) between
// literal texts: the ISO text for SQLite's DATE or DATETIME, NULL where the text does not fit the
// format or names no day of the calendar. Nothing for a format of other codes.
std::optional<std::string> date_text_reader_sql(std::string_view format, bool with_time);

}  // namespace vernatic::xform

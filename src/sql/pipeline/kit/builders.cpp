/*
 * Builds the small expression trees that dialect rewrites put in place of a source construct:
 * casts, typed literals, null tests, string and array calls, arithmetic, and date additions.
 * Functions that take an Expression by value consume it and hand back either the new tree or the
 * same node unchanged, so a caller must go on with the result. Where an operand has to appear
 * twice it is cloned before the original is moved, and that order matters throughout. An empty
 * optional means that no replacement was built. Nothing is shared between calls; the larger
 * rewrites, for DATEADD and for LEFT and RIGHT with a negative count, are assembled from the
 * smaller helpers.
 */
#include "sql/pipeline/kit/builders.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "sql/dialect_semantics.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

using DT = DataType;
using D = DialectType;

// Sees a plain CAST only. A TRY_CAST has a kind of its own and yields null, so the "unless"
// helpers below still wrap it. The pointer goes into x and must not be used once x has been moved.
const DataType* cast_target(const Expression& x) {
  const Cast* c = x.get_if<Kind::Cast>();
  return c ? &c->to : nullptr;
}

// The text of a typed literal of kind L, or null.
template <typename L>
const CompactText* literal_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const L* v = lit ? lit->get_if<L>() : nullptr;
  return v ? &v->_0 : nullptr;
}

bool is_concat_call(const Expression& e) { return call_named(e, "concat") != nullptr; }

bool is_comparison(const Expression& e) {
  switch (e.kind()) {
    case Kind::Eq:
    case Kind::Neq:
    case Kind::Lt:
    case Kind::Lte:
    case Kind::Gt:
    case Kind::Gte: return true;
    default: return false;
  }
}

bool is_constant(const Expression& e) { return e.is(Kind::Literal) || e.is(Kind::Boolean) || e.is(Kind::Neg); }

// Writes the test as the binary operator x IS NULL; is_null_node below makes the separate IsNull
// node instead.
Expression is_null_operator(Expression x) { return binary<Kind::Is>(std::move(x), null_node()); }

// A concat call's arguments folded to the left with `step`; other inputs unchanged.
template <typename Step>
Expression fold_concat(Expression e, Step step) {
  // With fewer than two arguments there is nothing to join, so CONCAT(a) stays a call. Otherwise
  // CONCAT(a, b, c) becomes step(step(a, b), c), which keeps the order of the text.
  if (!is_concat_call(e) || e.get<Kind::Function>().args.size() < 2) return e;
  std::vector<Expression> args = std::move(e.get<Kind::Function>().args);
  Expression acc = std::move(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) acc = step(std::move(acc), std::move(args[i]));
  return acc;
}

// The whole text reads as a 64-bit float: a sign, then digits with an optional point and
// exponent, or inf, infinity or nan in any case; no blanks.
std::optional<double> read_float(std::string_view t) {
  std::string_view body = t;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // The named values are tested before the digit scan, which would reject them for having no
  // digits. The sign has already been cut off, so "-inf" arrives here as "inf".
  if (iequals(body, "inf") || iequals(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together: ".5" and "5." pass, while "." alone or
  // an empty text does not.
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp_start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused, "+1.5e3"
    // reads as 1500.
    if (i == exp_start) return std::nullopt;
  }
  // Whatever the scan has not consumed makes the whole text unreadable, so "5 days" gives nothing
  // rather than 5.
  if (i != body.size()) return std::nullopt;
  double v = 0;
  // from_chars takes a leading "-" but no "+": the sign is applied here.
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (end != body.data() + body.size()) return std::nullopt;
  // An out-of-range exponent reads as the infinity or zero it tends to.
  if (ec == std::errc::result_out_of_range) {
    v = (body.find_first_of("eE") != std::string_view::npos && body[body.find_first_of("eE") + 1] == '-')
            ? 0.0
            : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

// The amount of a DATEADD as a Number literal: whole values as integers (saturating), others in
// their shortest text.
std::string amount_text(double x) {
  if (std::isfinite(x) && x == std::trunc(x)) {
    // The limit is 2^63, one above the largest 64-bit integer, which a double cannot hold exactly;
    // hence >= here but < for the lower limit, which a double does hold. Both tests must come
    // before the cast below, since converting an out-of-range double is undefined. A value of 3.0
    // leaves as "3".
    if (x >= 9223372036854775808.0) return "9223372036854775807";
    if (x < -9223372036854775808.0) return "-9223372036854775808";
    return std::to_string(static_cast<std::int64_t>(x));
  }
  return shortest_decimal_text(x);
}

}  // namespace

Expression interval_node(Expression amount, std::optional<IntervalUnit> unit) {
  // Filled in place: moving a whole Interval record trips a false uninitialised-use warning.
  Expression node = Expression::make<Kind::Interval>();
  Interval& iv = node.get<Kind::Interval>();
  iv.this_ = std::move(amount);
  // Without a unit the field stays unset, and the interval carries its amount alone.
  if (unit) iv.unit.emplace(IntervalUnitSpec::Simple{*unit, false});
  return node;
}

// ---------------------------------------------------------------- casts and typed literals

Expression try_cast_to_date(Expression x) { return cast_node<Kind::TryCast>(std::move(x), date_type()); }
Expression make_date_cast(Expression x) { return cast_node(std::move(x), date_type()); }

Expression cast_to_date_unless_date(Expression x) {
  // The target type is read before x is moved. A cast already aimed at DATE is returned as it is,
  // so applying this twice adds no second cast.
  if (const DataType* t = cast_target(x); t && t->is<DT::Date>()) return x;
  return make_date_cast(std::move(x));
}

Expression cast_to_timestamp_unless_timestamp(Expression x) {
  if (const DataType* t = cast_target(x); t && t->is<DT::Timestamp>()) return x;
  return cast_node(std::move(x), timestamp_type());
}

Expression cast_to_datetime_unless_datetime(Expression x) {
  // DATETIME has no type of its own in the tree: it is a custom type known by its name, which is
  // compared without regard to case.
  if (const DataType* t = cast_target(x))
    if (const auto* c = t->get_if<DT::Custom>(); c && iequals(c->name, "datetime")) return x;
  return cast_node(std::move(x), custom_type("DATETIME"));
}

Expression cast_to_timestamp_ns(Expression x) { return cast_node(std::move(x), custom_type("TIMESTAMP_NS")); }

Expression cast_via_timestamp_to_date(Expression x) {
  // Gives CAST(CAST(x AS TIMESTAMP) AS DATE): the value is read with its time of day first and
  // then cut to the day.
  return make_date_cast(cast_node(std::move(x), timestamp_type()));
}
Expression cast_via_datetime_to_date(Expression x) {
  return make_date_cast(cast_node(std::move(x), custom_type("DATETIME")));
}
Expression cast_via_datetime2_to_date(Expression x) {
  return make_date_cast(cast_node(std::move(x), custom_type("DATETIME2")));
}

Expression literal_to_date_cast(Expression x) {
  if (is_string_literal(x)) return make_date_cast(std::move(x));
  // A typed date literal is taken apart and its text cast, so DATE '...' becomes CAST('...' AS
  // DATE). Columns, calls and other expressions pass through without a cast.
  if (const CompactText* d = literal_text<Literal::Date>(x)) return make_date_cast(str_lit(*d));
  return x;
}

Expression literal_to_date_cast_b(Expression x) {
  // Differs from literal_to_date_cast in leaving a plain string literal alone; only a typed date
  // literal is rewritten.
  if (const CompactText* d = literal_text<Literal::Date>(x)) return make_date_cast(str_lit(*d));
  return x;
}

Expression literal_to_timestamp_cast(Expression x) {
  if (is_string_literal(x)) return cast_node(std::move(x), timestamp_type());
  const CompactText* t = literal_text<Literal::Timestamp>(x);
  // Timestamp and datetime literals end in the same form, a cast of their text to TIMESTAMP.
  if (!t) t = literal_text<Literal::Datetime>(x);
  if (t) return cast_node(str_lit(*t), timestamp_type());
  return x;
}

Expression cast_string_literal_to_datetime(Expression x) {
  if (!is_string_literal(x)) return x;
  return cast_node(std::move(x), custom_type("DATETIME"));
}
Expression cast_string_literal_to_datetime2(Expression x) {
  if (!is_string_literal(x)) return x;
  return cast_node(std::move(x), custom_type("DATETIME2"));
}

Expression cast_current_timestamp(DialectType target, Expression x) {
  // Both conditions must hold: the target belongs to the Hive or Trino family, and x is the
  // CurrentTimestamp node itself rather than an expression that contains one.
  if (!(sets::kHiveFamily | sets::kTrinoFamily).has(target) || !x.is(Kind::CurrentTimestamp)) return x;
  return cast_node(std::move(x), timestamp_type());
}

Expression cast_for_presto_family(DialectType target, Expression x) {
  // The Trino family gets the double cast around any expression, while for other targets only
  // literals are turned into casts.
  if (sets::kTrinoFamily.has(target)) return cast_via_timestamp_to_date(std::move(x));
  return literal_to_date_cast(std::move(x));
}

// Reports whether x already was a conversion to a date. The two forms are treated differently:
// TRY_CAST(v AS DATE) comes back whole, whereas TO_DATE(v) with a single argument comes back as v
// alone. TO_DATE with a format has two arguments and is not recognised.
std::pair<Expression, bool> unwrap_to_date(Expression x) {
  if (const DataType* t = x.is(Kind::TryCast) ? &x.get<Kind::TryCast>().to : nullptr; t && t->is<DT::Date>())
    return {std::move(x), true};
  if (Function* f = x.get_if<Kind::Function>(); f && iequals(f->name, "to_date") && f->args.size() == 1)
    return {std::move(f->args[0]), true};
  return {std::move(x), false};
}

Expression date_via_timestamp(Expression x) {
  auto [value, recognised] = unwrap_to_date(std::move(x));
  Expression once = cast_via_timestamp_to_date(std::move(value));
  // A recognised conversion gets the pair of casts twice. TO_DATE(v) gives CAST(CAST(CAST(CAST(v
  // AS TIMESTAMP) AS DATE) AS TIMESTAMP) AS DATE), while a bare v gets only the inner pair.
  return recognised ? cast_via_timestamp_to_date(std::move(once)) : std::move(once);
}

Expression vernatic_to_date_call(Expression x) {
  if (!is_string_literal(x)) return x;
  return call("_VERNATIC_TO_DATE", args_of(std::move(x)));
}

Expression any_value_call_for_dialect(Expression x, DialectType target) {
  struct Row {
    DialectSet targets;
    std::string_view name;
  };
  // Rows are tried in order and the first whose set holds the target wins; a target in no row
  // keeps ANY_VALUE. The lower-case name in the last row matters, as ClickHouse tells function
  // names apart by case.
  static constexpr Row kNames[] = {
      {DialectSet::of(D::SQLite, D::TSQL), "MAX"},
      {sets::kHive, "FIRST"},
      {sets::kTrinoFamily, "ARBITRARY"},
      {sets::kClickHouse, "any"},
  };
  std::string_view name = "ANY_VALUE";
  for (const Row& row : kNames)
    if (row.targets.has(target)) {
      name = row.name;
      break;
    }
  return call(name, args_of(std::move(x)));
}

// ---------------------------------------------------------------- literal texts and makers

std::string literal_string_value(const Expression& e) {
  std::string prefix;
  const Expression* x = &e;
  // Each enclosing negation adds one "-", so a doubly negated 5 reads "--5". The sign is also kept
  // before the fallback: a negated column gives "-1".
  while (const UnaryOp* neg = x->get_if<Kind::Neg>()) {
    prefix.push_back('-');
    x = &neg->this_;
  }
  if (const CompactText* s = string_text(*x)) return prefix + *s;
  if (const CompactText* n = number_text(*x)) return prefix + *n;
  if (const Identifier* id = x->get_if<Kind::Identifier>()) return prefix + id->name;
  return prefix + "1";
}

std::string literal_string_value_upper(const Expression& e) {
  // Nested calls recurse here, which is why the body runs inside maybe_grow.
  return maybe_grow([&]() -> std::string {
    if (const CompactText* s = string_text(e)) return upper(*s);
    if (const Identifier* id = e.get_if<Kind::Identifier>()) return upper(id->name);
    if (const Column* c = e.get_if<Kind::Column>()) return upper(c->name.name);
    if (const Var* v = e.get_if<Kind::Var>()) return upper(v->this_);
    if (const Function* f = e.get_if<Kind::Function>()) {
      std::string name = upper(f->name);
      if (f->args.empty()) return name;
      // Only the first argument is kept, read by the same rules: week(monday) gives
      // "WEEK(MONDAY)". An argument of a kind not listed here reads as "DAY", as it would on its
      // own.
      return name + "(" + literal_string_value_upper(f->args[0]) + ")";
    }
    return "DAY";
  });
}

std::optional<Expression> float_special(FloatSpecial value, DialectType target) {
  const bool nan = value == FloatSpecial::NaN;
  const bool negative = value == FloatSpecial::NegativeInfinity;
  // The sets are tried in order of preference, and a target in several of them takes the first
  // form: a cast from text, then a named constant, then a literal too large for a double. The last
  // cannot express NaN, so such a target gets nothing for it.
  if (sets::kFloatSpecialsFromText.has(target))
    return cast_node(str_lit(nan ? "NaN" : negative ? "-Infinity" : "Infinity"), DataType(DataType::Double{}));
  if (sets::kFloatSpecialsByName.has(target)) {
    Expression named = column_node(nan ? "BINARY_DOUBLE_NAN" : "BINARY_DOUBLE_INFINITY");
    // Only the positive infinity has a name here; the negative one is its negation.
    return negative ? neg_node(std::move(named)) : std::move(named);
  }
  if (!nan && sets::kInfinitiesByOverflow.has(target)) {
    Expression huge = num_lit("9e999");
    return negative ? neg_node(std::move(huge)) : std::move(huge);
  }
  return std::nullopt;
}

Expression number_literal_one() { return num_lit("1"); }
Expression empty_string_literal() { return str_lit(""); }

Identifier identifier_from_str(bool quoted, std::string_view name) {
  Identifier id = make_identifier(name);
  id.quoted = quoted;
  return id;
}

Expression default_interval_one_day(std::optional<Expression> step) {
  // A given step is moved out and used as it is, whatever its kind; the one-day interval stands in
  // only when no step was written.
  if (step) return std::move(*step);
  return interval_node(str_lit("1"), IntervalUnit::Day);
}

// ---------------------------------------------------------------- calls and arguments

Expression function_call_node(std::string_view name, std::vector<Expression> args) {
  return call(name, std::move(args));
}

Expression convert_literal_text(const Expression& e, const std::function<std::string(std::string_view)>& convert) {
  return maybe_grow([&]() -> Expression {
    if (const CompactText* s = string_text(e)) return Expression::string_literal_owned(convert(*s));
    if (is_concat_call(e)) {
      std::vector<Expression> args;
      // Each piece of a concat is converted by itself, at any depth of nesting, so the callback
      // sees one literal's text at a time and never the joined text. Pieces that are not literals,
      // such as a column, are copied unchanged.
      for (const Expression& a : e.get<Kind::Function>().args) args.push_back(convert_literal_text(a, convert));
      return call("CONCAT", std::move(args));
    }
    return e.clone();
  });
}

Expression concat_to_plus_chain(Expression e) {
  return fold_concat(std::move(e), [](Expression a, Expression b) { return binary<Kind::Add>(std::move(a), std::move(b)); });
}

Expression concat_to_concat_operator_chain(Expression e) {
  return fold_concat(std::move(e),
                     [](Expression a, Expression b) { return binary<Kind::Concat>(std::move(a), std::move(b)); });
}

Expression mysql_json_text(Expression doc, Expression path) {
  // JSON_EXTRACT reads the text as it is; MariaDB has no JSON cast.
  if (const Cast* c = doc.get_if<Kind::Cast>(); c && c->to.is<DT::Json>() && !c->format) {
    // Goes through a local because the operand is owned by the cast inside doc, which the next
    // assignment replaces. A cast with a format is not unwrapped.
    Expression text = std::move(doc.get<Kind::Cast>().this_);
    doc = std::move(text);
  }
  Expression value = call("JSON_EXTRACT", args_of(std::move(doc), std::move(path)));
  // JSON_UNQUOTE would turn a JSON null into the text 'null', so that case is tested by JSON_TYPE
  // and answered with SQL NULL. The extracted value is needed both in the test and in the result,
  // hence the clone before it is moved.
  Expression is_null = binary<Kind::Eq>(call("JSON_TYPE", args_of(value.clone())), str_lit("NULL"));
  return case_node(std::nullopt, when_of(std::move(is_null), null_node()), call("JSON_UNQUOTE", args_of(std::move(value))));
}

Expression empty_if_null(Expression x, bool as_text) {
  // A literal or a boolean is never null, so it needs no COALESCE. The NULL keyword is a kind of
  // its own and does get one.
  if (x.is(Kind::Literal) || x.is(Kind::Boolean)) return x;
  if (as_text) x = cast_node(std::move(x), DataType(DT::VarChar{}));
  VarArgFunc c;
  c.expressions.push_back(std::move(x));
  c.expressions.push_back(str_lit(""));
  return Expression::make<Kind::Coalesce>(std::move(c));
}

Expression concat_with_varchar_casts(Expression e) {
  if (!is_concat_call(e) || e.get<Kind::Function>().args.size() < 2) return e;
  std::vector<Expression> args;
  // Every argument is cast, including those that are already text: CONCAT(a, 1) becomes
  // CONCAT(CAST(a AS VARCHAR), CAST(1 AS VARCHAR)).
  for (Expression& a : e.get<Kind::Function>().args) args.push_back(cast_node(std::move(a), DataType(DT::VarChar{})));
  return call("CONCAT", std::move(args));
}

// Covers the three shapes an array can take in the tree. The result is borrowed from e and lasts
// only as long as e does unchanged. An array without elements gives a pointer to an empty vector;
// null means that e is no array constructor.
const std::vector<Expression>* array_constructor_elements(const Expression& e) {
  if (const Array* a = e.get_if<Kind::Array>()) return &a->expressions;
  if (const ArrayConstructor* a = e.get_if<Kind::ArrayFunc>()) return &a->expressions;
  if (const Function* f = call_named(e, "array")) return &f->args;
  return nullptr;
}

// ---------------------------------------------------------------- arithmetic and logic

Expression subtract_one(const Expression& x) {
  if (const CompactText* n = number_text(x))
    if (auto v = parse_i64(*n); v && *v > std::numeric_limits<std::int64_t>::min()) return int_lit(*v - 1);
  if (const UnaryOp* neg = x.get_if<Kind::Neg>())
    if (const CompactText* n = number_text(neg->this_))
      if (auto v = parse_i64(*n)) return int_lit(~*v);  // -v - 1, which ~v is for every v
  return binary<Kind::Sub>(x.clone(), int_lit(1));
}

// A sum or any other operator goes in parentheses: (n + 1) * -1, not n + 1 * -1.
static Expression factor_operand(Expression x) {
  if (x.is(Kind::Column) || x.is(Kind::Literal) || x.is(Kind::Identifier) || x.is(Kind::Function) || x.is(Kind::Paren) ||
      x.is(Kind::Mul) || x.is(Kind::Cast))
    return x;
  return paren(std::move(x));
}

Expression multiply_by_minus_one(Expression x) { return binary<Kind::Mul>(factor_operand(std::move(x)), num_lit("-1")); }

Expression multiply_by_integer(Expression x, std::int64_t factor) {
  // Constants are multiplied at once: 7 with factor 3 gives the literal 21. If the product does
  // not fit in 64 bits, the multiplication is written out for the target to evaluate.
  if (const CompactText* n = number_text(x))
    if (auto v = parse_i64(*n)) {
      std::int64_t product = 0;
      if (!__builtin_mul_overflow(*v, factor, &product)) return int_lit(product);
    }
  return binary<Kind::Mul>(factor_operand(std::move(x)), int_lit(factor));
}

Expression is_null_node(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  return Expression::make<Kind::IsNull>(std::move(n));
}

Expression logical_xor(Expression a, Expression b) {
  // The negated copies are taken first, since a and b are moved into the result below. That result
  // is (a AND (NOT b)) OR ((NOT a) AND b), so each operand is evaluated up to twice.
  Expression not_b = not_node(b.clone());
  Expression not_a = not_node(a.clone());
  return binary<Kind::Or>(paren(binary<Kind::And>(std::move(a), paren(std::move(not_b)))),
                          paren(binary<Kind::And>(paren(std::move(not_a)), std::move(b))));
}

std::optional<Expression> or_chain(std::vector<Expression> items) {
  // An empty list has no neutral value here, and the caller must handle its absence. Items a, b, c
  // become (a OR b) OR c, in the order given.
  if (items.empty()) return std::nullopt;
  Expression acc = std::move(items[0]);
  for (std::size_t i = 1; i < items.size(); ++i) acc = binary<Kind::Or>(std::move(acc), std::move(items[i]));
  return acc;
}

Expression decode_to_case(Expression x, std::vector<std::pair<Expression, Expression>> pairs,
                          std::optional<Expression> default_value) {
  std::vector<std::pair<Expression, Expression>> whens;
  whens.reserve(pairs.size());
  for (auto& [search, result] : pairs) {
    Expression condition;
    // DECODE counts two nulls as equal, which "=" does not. A NULL search therefore becomes x IS
    // NULL, and it has to be caught before the branches that compare with "=".
    if (search.is(Kind::Null)) {
      condition = is_null_operator(x.clone());
    } else if (is_constant(x) || is_constant(search)) {
      // Against a literal search such as 1 the two sides can never both be null, so plain equality
      // is enough.
      condition = binary<Kind::Eq>(x.clone(), std::move(search));
    } else {
      const Expression& key = search;
      // A comparison used as a search value gets parentheses, so that x = (a < b) is not read as
      // (x = a) < b. The key appears twice in the condition, and x twice as well, so all are
      // cloned.
      auto wrapped = [&key] { return is_comparison(key) ? paren(key.clone()) : key.clone(); };
      Expression both_null = paren(binary<Kind::And>(is_null_operator(x.clone()), is_null_operator(wrapped())));
      condition = binary<Kind::Or>(binary<Kind::Eq>(x.clone(), wrapped()), std::move(both_null));
    }
    whens.emplace_back(std::move(condition), std::move(result));
  }
  return case_node(std::nullopt, std::move(whens), std::move(default_value));
}

Expression empty_or_other_nonempty(const Expression& a, std::string_view name, std::vector<Expression> extra,
                                   Expression b) {
  std::vector<Expression> first = args_of(a.clone());
  // The extra arguments go to both calls: copied for the first, moved into the second. The result
  // is (name(a, extra) = 0 OR name(b, extra) <> 0), with parentheses so that it can stand inside a
  // larger condition.
  for (const Expression& e : extra) first.push_back(e.clone());
  std::vector<Expression> second = args_of(std::move(b));
  for (Expression& e : extra) second.push_back(std::move(e));
  return paren(binary<Kind::Or>(binary<Kind::Eq>(call(name, std::move(first)), int_lit(0)),
                                binary<Kind::Neq>(call(name, std::move(second)), int_lit(0))));
}

Expression position_from_offset(Expression s, Expression needle, Expression p, std::optional<Expression> extra,
                                std::string_view name, std::string_view form) {
  // Searches the text from p onwards, then shifts the hit back to a position in the whole text.
  // For 'c' in 'abcabc' from 4, the search in 'abc' finds 3, and 3 + 4 - 1 gives 6.
  std::vector<Expression> args = args_of(call("SUBSTRING", args_of(std::move(s), p.clone())), std::move(needle));
  if (extra) args.push_back(std::move(*extra));
  Expression found = call(name, std::move(args));
  // No hit must stay 0: the shift alone would turn it into p - 1. The search call is repeated in
  // the test and in the result.
  Expression zero = binary<Kind::Eq>(found.clone(), int_lit(0));
  Expression shifted = binary<Kind::Sub>(binary<Kind::Add>(std::move(found), std::move(p)), int_lit(1));
  if (form == "CASE") return case_node(std::nullopt, when_of(std::move(zero), int_lit(0)), std::move(shifted));
  return call(form == "IIF" ? "IIF" : "IF", args_of(std::move(zero), int_lit(0), std::move(shifted)));
}

Expression round_float_cast_to_type(Expression e, DataType type) {
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) return e;
  if (c->to.is<DT::Decimal>()) return cast_node(std::move(e), std::move(type));
  // Of the remaining types only floating-point and custom ones are rounded. CAST(x AS DOUBLE)
  // becomes CAST(ROUND(CAST(x AS DOUBLE)) AS type), while a cast to DECIMAL is wrapped without
  // ROUND, and other input is returned unchanged.
  if (!c->to.is<DT::Float>() && !c->to.is<DT::Double>() && !c->to.is<DT::Custom>()) return e;
  DataType inner = deep_copy(c->to);
  if (auto* f = inner.get_if<DT::Float>()) f->real_spelling = true;
  Expression rounded = call("ROUND", args_of(cast_node(c->this_.clone(), std::move(inner))));
  return cast_node(std::move(rounded), std::move(type));
}

Expression char_length_of(const Expression& s) {
  UnaryFunc u;
  u.this_ = s.clone();
  return Expression::make<Kind::Length>(std::move(u));
}

namespace {

// LEFT or RIGHT of a count the text does not show, where the target reads a negative one
// otherwise: guarded so that a negative count selects what the source does. A source that selects
// nothing gets a count of at least zero; one that leaves off that many characters gets the rest
// of the text for a negative count (cut at zero where the target's SUBSTRING would fail or look
// back), and its call, spelt as the target's rules spell it, for the others. Either needs
// operands that can be repeated; nothing otherwise, or where a reading is not known.
std::optional<Expression> left_right_unshown_count(Function& f, bool right, DialectType target,
                                                   sets::CountMeaning from, sets::CountMeaning to) {
  using sets::CountMeaning;
  // Both refusals in this function come before anything is moved out of f, so the caller's node is
  // still whole when nothing is returned.
  if (to == CountMeaning::Unknown || transforms::unrepeatable(f.args[1])) return std::nullopt;
  Expression& n = f.args[1];
  if (from == CountMeaning::Empty) {
    Expression below = binary<Kind::Lt>(n.clone(), int_lit(0));
    n = case_node(std::nullopt, when_of(std::move(below), int_lit(0)), std::move(n));
    return call(right ? "RIGHT" : "LEFT", std::move(f.args));
  }
  if (transforms::unrepeatable(f.args[0])) return std::nullopt;
  const Expression& s = f.args[0];
  // The test and the replacement for negative counts are built from copies first, because the
  // ordinary call further down takes the arguments themselves.
  Expression negative = binary<Kind::Lt>(n.clone(), int_lit(0));
  Expression rest;
  if (right) {
    // RIGHT('abcde', -2) leaves off the first two characters: 1 - (-2) is 3, and SUBSTRING from 3
    // gives 'cde'.
    rest = call("SUBSTRING", args_of(s.clone(), binary<Kind::Sub>(int_lit(1), grouped_copy(n))));
  } else {
    // LEFT('abcde', -2) keeps 5 + (-2) = 3 characters, 'abc'. A count beyond the length, such as
    // -7, makes this sum negative.
    Expression kept = binary<Kind::Add>(char_length_of(s), grouped_copy(n));
    if (to != CountMeaning::Empty) {
      Expression none = binary<Kind::Lt>(kept.clone(), int_lit(0));
      kept = case_node(std::nullopt, when_of(std::move(none), int_lit(0)), std::move(kept));
    }
    rest = call("SUBSTRING", args_of(s.clone(), int_lit(1), std::move(kept)));
  }
  // A target without LEFT or RIGHT (SQLite) takes its SUBSTRING, as its rules write them.
  Expression counted;
  if (function_vocabulary::has(target, right ? "RIGHT" : "LEFT")) {
    counted = call(right ? "RIGHT" : "LEFT", std::move(f.args));
  } else if (right) {
    // Starts at the length less (n - 1): for the last 2 of 'abcde' that is 5 - 1 = 4, which gives
    // 'de'. The start is built before the text is moved into the call.
    Expression start = binary<Kind::Sub>(call("LENGTH", args_of(s.clone())), paren(binary<Kind::Sub>(std::move(n), int_lit(1))));
    counted = call("SUBSTRING", args_of(std::move(f.args[0]), std::move(start)));
  } else {
    counted = call("SUBSTRING", args_of(std::move(f.args[0]), int_lit(1), std::move(n)));
  }
  return case_node(std::nullopt, when_of(std::move(negative), std::move(rest)), std::move(counted));
}

}  // namespace

std::optional<Expression> left_right_negative_count(Expression& node, bool right, DialectType source,
                                                    DialectType target) {
  Function* f = node.get_if<Kind::Function>();
  const sets::CountMeaning from = sets::negative_count_of(source).left_right;
  const sets::CountMeaning to = sets::negative_count_of(target).left_right;
  // Only calls with exactly two arguments are handled, and only where the dialects read a negative
  // count differently and the source's reading is one of the two named here.
  if (!f || f->args.size() != 2 || from == to || (from != sets::CountMeaning::Empty && from != sets::CountMeaning::AllBut))
    return std::nullopt;
  if (!shows_constant(f->args[1])) return left_right_unshown_count(*f, right, target, from, to);
  const std::optional<std::int64_t> count = numeric_literal_sign_value(f->args[1]);
  // Zero and positive counts need no rewrite. The lower bound keeps the negation and the 1 - count
  // below far from overflow.
  if (!count || *count >= 0 || *count < -(std::int64_t{1} << 40)) return std::nullopt;
  Expression s = std::move(f->args[0]);
  // A source that selects nothing gets a SUBSTRING of length 0, which still yields null for a null
  // text, as a constant would not.
  if (from == sets::CountMeaning::Empty) return call("SUBSTRING", args_of(std::move(s), int_lit(1), int_lit(0)));
  if (right) return call("SUBSTRING", args_of(std::move(s), int_lit(1 - *count)));
  // A count below zero selects nothing where SUBSTRING's negative count would fail or look back.
  Expression kept = binary<Kind::Sub>(char_length_of(s), int_lit(-*count));
  if (to != sets::CountMeaning::Empty) {
    Expression none = binary<Kind::Lt>(kept.clone(), int_lit(0));
    kept = case_node(std::nullopt, when_of(std::move(none), int_lit(0)), std::move(kept));
  }
  return call("SUBSTRING", args_of(std::move(s), int_lit(1), std::move(kept)));
}

Error trim_characters_refused(DialectType source, DialectType target) {
  return Error::unsupported(dialect_semantics(source).trim_removes == TrimRemoves::AnyOfThem
                                ? "trimming a set of characters"
                                : "trimming a text of several characters",
                            dialect_name(target));
}

// Where TRIM's characters are a set, each trimmed wherever it stands; where they are one text,
// trimmed only whole.
bool trim_characters_differ(const Expression& characters, DialectType source, DialectType target) {
  // The two readings part only for several characters: with 'ab' a set also strips a lone 'b', one
  // text does not. If either dialect's reading is unstated, no difference is reported.
  const TrimRemoves a = dialect_semantics(source).trim_removes;
  const TrimRemoves b = dialect_semantics(target).trim_removes;
  if (a == TrimRemoves::Unstated || b == TrimRemoves::Unstated || a == b) return false;
  const CompactText* text = string_text(characters);
  // Characters that are not a plain string literal cannot be counted here, so they are taken to
  // differ.
  if (!text) return true;
  std::size_t count = 0;
  // Counts UTF-8 characters rather than bytes by skipping continuation bytes, which have the form
  // 10xxxxxx. A single two-byte letter thus counts as 1 and is treated alike by both readings.
  for (char c : text->view()) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count != 1;
}

Expression lambda_length_of_x() {
  UnaryFunc length;
  length.this_ = ident_node("x");
  return lambda1("x", Expression::make<Kind::Length>(std::move(length)));
}

Expression random_bigint_expression() {
  static constexpr std::string_view kLow = "-9.223372036854776E+18";
  static constexpr std::string_view kHigh = "9.223372036854776e+18";
  // The value is low + random * (high - low): a random value of 0 gives the low bound and 0.5
  // gives 0. The span needs its parentheses, or the product would take in the high bound alone.
  Expression span = paren(binary<Kind::Sub>(num_lit(kHigh), num_lit(kLow)));
  Expression value = binary<Kind::Add>(num_lit(kLow), binary<Kind::Mul>(Expression::make<Kind::Random>(), std::move(span)));
  return cast_node(std::move(value), DataType(DT::BigInt{}));
}

// ---------------------------------------------------------------- date arithmetic

std::string shortest_decimal_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Fixed notation of up to 309 integer digits and 1074 fraction digits, plus sign and point.
  char buf[1100];
  // Fixed format without a precision writes the fewest digits that read back as the same double,
  // and never an exponent: 0.1 stays "0.1", and 1e21 is written out in full.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(v);
  return std::string(buf, end);
}

std::optional<Expression> interval_arithmetic_to_dateadd(const Expression& node) {
  if (!node.is(Kind::Add) && !node.is(Kind::Sub)) return std::nullopt;
  const BinaryOp& op = *node.get_as<BinaryOp>();
  // The interval must stand on the right; INTERVAL ... + date is not rewritten. The operands are
  // only copied, so node stays intact whether or not a result is returned.
  if (!op.right.is(Kind::Interval)) return std::nullopt;
  return build_dateadd_from_interval(op.left.clone(), op.right, node.is(Kind::Sub));
}

Expression build_dateadd_from_interval(Expression date, const Expression& interval, bool subtract) {
  auto [amount, unit] = normalize_interval_unit(interval);
  const CompactText* text = string_text(amount);
  if (!text) text = number_text(amount);
  // The amount may be a string or a number literal, so INTERVAL '3' and INTERVAL 3 end alike. The
  // text points into amount and must be read before amount is replaced below.
  std::optional<double> value = text ? read_float(*text) : std::nullopt;
  if (value) {
    // The sign goes into the literal itself: subtracting an interval of '3' days gives -3, one of
    // '1.5' gives -1.5.
    amount = num_lit(amount_text(subtract ? -*value : *value));
  } else if (subtract) {
    // An amount that cannot be read as a number is negated in the tree instead. An existing
    // negation is removed, so date - INTERVAL (-n) adds n rather than - -n; when adding, the
    // amount stays as written.
    if (UnaryOp* neg = amount.get_if<Kind::Neg>())
      amount = std::move(neg->this_);
    else
      amount = neg_node(std::move(amount));
  }
  return call("DATEADD", args_of(ident_node(variant_keyword(unit)), std::move(amount), std::move(date)));
}

}  // namespace vernatic::normalise

// CAST(x AS INT) truncating where the target's cast rounds: the fraction goes first. An operand
// whose text does not show it to be a number is read as an exact decimal before it is truncated,
// so that a text of digits still casts as it did.
#include "sql/pipeline/transforms/truncating_casts.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;
using normalise::DialectSet;
using D = DialectType;

// Targets that spell the truncation TRUNCATE(x, 0).
constexpr DialectSet kTruncateWithDigits = DialectSet::of(D::MySQL);
// The decimal an operand of unknown type is read as: DuckDB's bare DECIMAL keeps three places.
constexpr DialectSet kWideDecimal = DialectSet::of(D::DuckDB);

// A type of the integer family, also as a name a dialect's transform keeps in its own spelling
// (Fabric's INT).
bool is_integer_type(const DataType& t) {
  if (t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() || t.is<DataType::BigInt>())
    return true;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"int", "integer", "smallint", "bigint", "tinyint", "int2", "int4", "int8", "int64"})
    if (normalise::iequals(custom->name, name)) return true;
  return false;
}

bool is_number_type(const DataType& t) {
  return is_integer_type(t) || t.is<DataType::Decimal>() || t.is<DataType::Float>() || t.is<DataType::Double>();
}

bool is_arithmetic_kind(const Expression& e) {
  return e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div) || e.is(Kind::Mod) ||
         e.is(Kind::Neg);
}

// A fraction is possible and the text shows a number.
bool shows_number(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return shows_number(p->this_);
  if (number_text(e)) return true;
  if (const Cast* c = e.get_if<Kind::Cast>()) return is_number_type(c->to);
  return is_arithmetic_kind(e);
}

// Nothing to truncate, or a text the cast parses.
bool leaves_as_is(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return leaves_as_is(p->this_);
  if (const CompactText* n = number_text(e)) return n->view().find_first_of(".eE") == std::string_view::npos;
  if (const Cast* c = e.get_if<Kind::Cast>(); c && is_integer_type(c->to)) return true;
  return e.is(Kind::Literal) || e.is(Kind::Null) || e.is(Kind::Boolean);
}

Expression truncated(Expression x, DialectType target) {
  if (kTruncateWithDigits.has(target)) return call("TRUNCATE", args_of(std::move(x), int_lit(0)));
  if (!shows_number(x)) {
    DataType::Decimal d;
    if (kWideDecimal.has(target)) {
      d.precision = 38;
      d.scale = 10;
    }
    x = cast_node(std::move(x), DataType(std::move(d)));
  }
  return call("TRUNC", args_of(std::move(x)));
}

Expression truncating_cast(Expression node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_integer_type(c->to) || leaves_as_is(c->this_)) return node;
  c->this_ = truncated(std::move(c->this_), target);
  return node;
}

// A number, a boolean or NULL, which every target casts alike.
bool casts_without_text(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return casts_without_text(p->this_);
  return shows_number(e) || e.is(Kind::Null) || e.is(Kind::Boolean);
}

// A literal text a float cast reads as an infinity or NaN ('Infinity', '-inf', 'NaN', any case,
// between blanks): the cast of it does not fail, and the normaliser writes its value for each target.
bool float_word(const Expression& e, const DataType& to) {
  const CompactText* text = normalise::string_text(e);
  if (!text || !(to.is<DataType::Double>() || to.is<DataType::Float>())) return false;
  std::string_view t = text->view();
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (normalise::iequals(t, "nan")) return true;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  return normalise::iequals(t, "inf") || normalise::iequals(t, "infinity");
}

// The test a cast must pass where a text that is no number must give NULL, read off the cast
// as the source wrote it (the truncation then builds casts of its own).
std::optional<Expression> failure_test(const Expression& node, DialectType target) {
  const Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_number_type(c->to) || casts_without_text(c->this_) ||
      float_word(c->this_, c->to))
    return std::nullopt;
  return normalise::number_text_test(c->this_, target);
}

// A target whose CAST takes a default for a failed conversion needs no test.
Expression null_on_conversion_error(Expression node, DialectType target) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_number_type(c->to) || casts_without_text(c->this_) ||
      !generator_dialect_facts(target).cast_default_on_conversion_error)
    return node;
  c->default_ = Expression::make<Kind::Null>();
  return node;
}

// Sources whose casts to an integer type truncate, targets whose casts round.
constexpr DialectSet kTruncatingSources = DialectSet::of(D::TSQL, D::Fabric, D::Spark, D::Databricks, D::Hive, D::SQLite);
constexpr DialectSet kRoundingTargets = DialectSet::of(D::PostgreSQL, D::Redshift, D::MySQL, D::DuckDB);

bool failed_number_casts_differ(DialectType source, DialectType target) {
  const FailedNumberCast to = dialect_semantics(target).failed_number_cast;
  return dialect_semantics(source).failed_number_cast == FailedNumberCast::Null &&
         (to == FailedNumberCast::Error || to == FailedNumberCast::LeadingNumber);
}

}  // namespace

bool number_casts_differ(DialectType source, DialectType target) {
  return (kTruncatingSources.has(source) && kRoundingTargets.has(target)) || failed_number_casts_differ(source, target);
}

Result<Expression> walk_number_casts(Expression statement, DialectType source, DialectType target) {
  const bool truncate = kTruncatingSources.has(source) && kRoundingTargets.has(target);
  const bool guard = failed_number_casts_differ(source, target);
  return rewrite_walk(std::move(statement), [=](Expression node) {
    std::optional<Expression> test;
    if (guard) test = failure_test(node, target);
    if (guard && !test) node = null_on_conversion_error(std::move(node), target);
    if (truncate) node = truncating_cast(std::move(node), target);
    if (!test) return node;
    return case_node(std::nullopt, when_of(std::move(*test), std::move(node)), std::nullopt);
  });
}

}  // namespace vernatic::transforms

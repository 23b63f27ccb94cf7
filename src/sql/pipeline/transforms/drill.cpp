// The Drill and Dremio per-node transforms.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/drill.hpp"

namespace vernatic {

namespace drill {
namespace {

using namespace xform;

// Rewrites syntax nodes into what Drill and Dremio read, one node per call. Drill's transform_expr
// switches on the node kind: generic calls are renamed by transform_function, while intervals and
// date arithmetic go through drill_unit, which changes the count in place and returns the unit to
// store beside it. Count and unit must change together, or the span would get another length. That
// path is the one that can return an error; the Dremio transform renames calls and passes other
// nodes on.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  // No argument count is tested here: the name alone decides, and the arguments keep their order.
  auto renamed = [&](std::string_view to) { return call(to, std::move(f.args)); };
  if (name == "SIZE" || name == "ARRAY_SIZE" || name == "CARDINALITY" || name == "ARRAY_LENGTH")
    return renamed("REPEATED_COUNT");
  if (name == "CONTAINS" || name == "ARRAY_CONTAINS") return renamed("REPEATED_CONTAINS");
  if (name == "POWER") return renamed("POW");
  if (name == "RLIKE" || name == "REGEXP_LIKE") return renamed("REGEXP_MATCHES");
  if (name == "STRFTIME" || name == "DATE_FORMAT") return renamed("TO_CHAR");
  if (name == "POSITION") return renamed("STRPOS");
  if (name == "LEVENSHTEIN") return renamed("LEVENSHTEIN_DISTANCE");
  if (name == "CURRENT_TIMESTAMP") return Expression::make<Kind::CurrentTimestamp>();
  return Expression::make<Kind::Function>(std::move(f));
}

// A whole count as written ('3', 3, -3, '-3'); nothing for a fraction or a computed count.
std::optional<long long> whole_count(const Expression& e) {
  bool negative = false;
  const Expression* x = &e;
  if (const UnaryOp* n = e.get_if<Kind::Neg>()) {
    negative = true;
    x = &n->this_;
  }
  const CompactText* t = number_text(*x);
  if (!t) t = string_text(*x);
  if (!t) return std::nullopt;
  std::string_view digits = *t;
  // The sign is read once, from the minus node or from the text. A minus node over '-3' leaves the
  // '-' in digits, and the digit test below refuses it.
  if (!negative && digits.starts_with('-')) {
    negative = true;
    digits.remove_prefix(1);
  }
  // At most fifteen digits keep std::stoll from throwing and leave room for the multiplication in
  // drill_unit: 999999999999999 * 7 still fits in a long long.
  if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const long long v = std::stoll(std::string(digits));
  return negative ? -v : v;
}

// Drill's interval qualifiers are YEAR, MONTH, DAY, HOUR, MINUTE and SECOND: a week is written as
// seven days and a quarter as three months; a computed count of either has no form. Nothing for
// other units.
std::optional<Result<IntervalUnit>> drill_unit(Expression& count, IntervalUnit unit) {
  // There are three outcomes: an empty optional means the unit can stay, an error means the count
  // cannot be converted, and a unit means that count has already been overwritten to match it.
  if (unit != IntervalUnit::Week && unit != IntervalUnit::Quarter) return std::nullopt;
  const bool week = unit == IntervalUnit::Week;
  const std::optional<long long> n = whole_count(count);
  if (!n)
    return Result<IntervalUnit>(unexpected(Error::unsupported(
        std::string("an interval of a computed or fractional count of ") + (week ? "weeks" : "quarters"),
        dialect_name(DialectType::Drill))));
  // Two weeks become '14' with Day, and minus one quarter becomes '-3' with Month.
  count = str_lit(std::to_string(*n * (week ? 7 : 3)));
  return Result<IntervalUnit>(week ? IntervalUnit::Day : IntervalUnit::Month);
}

// The caller must have checked that the interval has an amount, since i.this_ is dereferenced
// here. A unit that is absent or not of the simple form leaves the node as it is.
Result<Expression> interval_for_drill(Expression node) {
  Interval& i = node.get<Kind::Interval>();
  const IntervalUnitSpec::Simple* simple = i.unit ? i.unit->get_if<IntervalUnitSpec::Simple>() : nullptr;
  if (!simple) return node;
  std::optional<Result<IntervalUnit>> unit = drill_unit(*i.this_, simple->unit);
  if (!unit) return node;
  if (!*unit) return unexpected(std::move(*unit).error());
  // Replaces the object that simple points into, so simple must not be read after this line.
  i.unit.emplace(IntervalUnitSpec::Simple{**unit, false});
  return node;
}

// Serves both DateAdd and DateSub, which share the DateAddFunc fields. drill_unit rewrites
// f.interval through its reference, so just the unit remains to be stored.
Result<Expression> date_add_for_drill(Expression node) {
  DateAddFunc& f = *node.get_as<DateAddFunc>();
  std::optional<Result<IntervalUnit>> unit = drill_unit(f.interval, f.unit);
  if (!unit) return node;
  if (!*unit) return unexpected(std::move(*unit).error());
  f.unit = **unit;
  return node;
}

}  // namespace

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::Power: {
      BinaryFunc& f = node.get<Kind::Power>();
      return xform::call("POW", xform::args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::ArrayContains: {
      BinaryFunc& f = node.get<Kind::ArrayContains>();
      return xform::call("REPEATED_CONTAINS", xform::args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CurrentTimestamp: return Expression::make<Kind::CurrentTimestamp>();
    // Drill reads the amount of an interval only as a string (INTERVAL '3' DAY), as it writes it.
    case Kind::Interval: {
      if (!node.get<Kind::Interval>().this_) return node;
      Result<Expression> out = interval_for_drill(std::move(node));
      if (!out) return out;
      Interval& i = out->get<Kind::Interval>();
      // A converted week or quarter count is already a string by now, so number_text finds
      // nothing. INTERVAL 3 DAY gets '3' here, while a number with a point or a sign keeps its
      // form.
      const CompactText* n = number_text(*i.this_);
      if (n && !n->empty() && n->str().find_first_not_of("0123456789") == std::string::npos) *i.this_ = str_lit(n->str());
      return out;
    }
    case Kind::DateAdd:
    case Kind::DateSub: return date_add_for_drill(std::move(node));
    default: return node;
  }
}

}  // namespace drill

namespace dremio {

// Aggregate nodes are settled in the first branch; a generic call whose name matches none of the
// tests falls through to the last return. Arguments are passed on in their written order.
Result<Expression> transform_expr(Expression node) {
  using xform::call;
  if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) {
    const std::string name = xform::upper(a->name);
    if (name == "BIT_AND_AGG" || name == "BITWISE_AND_AGG") return call("BIT_AND", std::move(a->args));
    if (name == "BIT_OR_AGG" || name == "BITWISE_OR_AGG") return call("BIT_OR", std::move(a->args));
    return node;
  }
  if (Function* f = node.get_if<Kind::Function>()) {
    const std::string name = xform::upper(f->name);
    if (name == "STRFTIME" || name == "DATE_FORMAT" || name == "TIME_TO_STR") return call("TO_CHAR", std::move(f->args));
    if (name == "REPEATSTR") return call("REPEAT", std::move(f->args));
    if (name == "REGEXP_MATCHES") return call("REGEXP_LIKE", std::move(f->args));
    if (name == "GENERATE_SERIES") return call("ARRAY_GENERATE_RANGE", std::move(f->args));
  }
  return node;
}

}  // namespace dremio

}  // namespace vernatic

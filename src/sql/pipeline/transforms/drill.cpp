// The Drill and Dremio per-node transforms.
#include <string>
#include <utility>

#include "sql/pipeline/transforms/builders.hpp"
#include "sql/pipeline/transforms/drill.hpp"

namespace vernatic {

namespace drill {
namespace {

using namespace xform;

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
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
      Interval& i = node.get<Kind::Interval>();
      if (!i.this_) return node;
      const CompactText* n = number_text(*i.this_);
      if (n && !n->empty() && n->str().find_first_not_of("0123456789") == std::string::npos) *i.this_ = str_lit(n->str());
      return node;
    }
    default: return node;
  }
}

}  // namespace drill

namespace dremio {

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

// The Doris per-node transform.
#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/drill.hpp"

namespace vernatic {

// Rewrites one syntax node at a time into Doris's function names and node kinds. transform_expr
// switches on the node kind and hands generic calls to transform_function, which matches the
// upper-cased name, mostly together with the argument count; a call that fits no rule comes back
// as it was. Operands are moved from the old node into the new one, so a branch has to return once
// it has moved them. interval_days sits outside the doris namespace because drill.hpp declares it
// in the enclosing one.
Expression interval_days(Expression amount) { return xform::interval(std::move(amount), IntervalUnit::Day); }

namespace doris {
namespace {

using namespace xform;

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Moves the argument list out of f, so it may run only in a return statement; the last line
  // still needs f whole.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if ((name == "NVL" || name == "ISNULL") && n == 2) return renamed("IFNULL");
  if (name == "LEN" && n == 1) return renamed("LENGTH");
  if (name == "NOW" || name == "GETDATE" || name == "CURRENT_TIMESTAMP") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  if (name == "STRPOS" && n >= 2) return renamed("INSTR");
  if (name == "CHARINDEX" && (n == 2 || n == 3)) return renamed("LOCATE");
  if ((name == "LISTAGG" || name == "STRING_AGG") && n >= 1) return renamed("GROUP_CONCAT");
  if (name == "ARRAY_AGG" && n >= 1) return renamed("COLLECT_LIST");
  if (name == "ADD_MONTHS" && n == 2) return renamed("MONTHS_ADD");
  if (name == "REGEXP_LIKE" && n >= 2) return renamed("REGEXP");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT");
  if (name == "TO_CHAR" && n >= 2) return renamed("DATE_FORMAT");
  // The two arguments change places: STRFTIME('%Y', d) becomes DATE_FORMAT(d, '%Y').
  if (name == "STRFTIME" && n >= 2) return call("DATE_FORMAT", args_of(std::move(a[1]), std::move(a[0])));
  const bool add = name == "DATE_ADD" || name == "ADDDATE";
  // A bare amount is read as days, so ADDDATE(d, 3) becomes DATE_ADD(d, INTERVAL 3 DAY). An amount
  // that is already an interval fails this test and the call keeps its name.
  if ((add || name == "DATE_SUB" || name == "SUBDATE") && n == 2 && !a[1].is(Kind::Interval))
    return call(add ? "DATE_ADD" : "DATE_SUB", args_of(std::move(a[0]), interval_days(std::move(a[1]))));
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Nvl: return Expression::make<Kind::IfNull>(std::move(node.get<Kind::Nvl>()));
    case Kind::TryCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return xform::count_if_sum(std::move(f.this_), f.distinct, std::move(f.filter));
    }
    case Kind::RegexpLike: {
      RegexpFunc& r = node.get<Kind::RegexpLike>();
      std::vector<Expression> args = xform::args_of(std::move(r.this_), std::move(r.pattern));
      if (r.flags) args.push_back(std::move(*r.flags));
      return xform::call("REGEXP", std::move(args));
    }
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      // The COUNT_IF rule below takes args[0], so an empty list has to leave first.
      if (a.args.empty()) return node;
      const std::string name = xform::upper(a.name);
      if (name == "HLL_COUNT_DISTINCT") return xform::call("APPROX_COUNT_DISTINCT", std::move(a.args));
      if (name == "COUNT_IF") return xform::count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
      return node;
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

}  // namespace doris

}  // namespace vernatic

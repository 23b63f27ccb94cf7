// The Tableau and DataFusion per-node transforms: a few names in each dialect's spelling.
#include "sql/pipeline/transforms/other_common.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"

namespace vernatic {

namespace tableau {

using namespace xform;

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Coalesce: {
      VarArgFunc& c = node.get<Kind::Coalesce>();
      // IFNULL takes exactly two arguments, so COALESCE(a, b) is renamed while COALESCE(a, b, c)
      // stays.
      if (c.expressions.size() != 2) return node;
      return call("IFNULL", std::move(c.expressions));
    }
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds hold the same BinaryFunc payload, so one reference serves either, but get must
      // be asked for the kind that the node really has.
      BinaryFunc& f = node.is(Kind::IfNull) ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return call("IFNULL", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::Function: {
      Function& f = node.get<Kind::Function>();
      const std::string name = upper(f.name);
      // The same null rule for calls that arrive as plain functions, again for two arguments only.
      if ((name == "NVL" || name == "ISNULL" || name == "COALESCE") && f.args.size() == 2)
        return call("IFNULL", std::move(f.args));
      if ((name == "INSTR" || name == "STRPOS" || name == "POSITION" || name == "CHARINDEX") && f.args.size() >= 2)
        return call("FIND", std::move(f.args));
      return node;
    }
    // COUNT(DISTINCT x) as the parser reads it: a Count node.
    case Kind::Count: {
      CountFunc& c = node.get<Kind::Count>();
      // COUNT(*) and a count without DISTINCT stay. The test for a missing argument must come
      // before the dereference below.
      if (!c.distinct || c.star || !c.this_) return node;
      return call("COUNTD", args_of(std::move(*c.this_)));
    }
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      // COUNT can also arrive as a generic aggregate, recognised by name. COUNTD itself means
      // distinct, so the flag needs no place in the new call.
      if (a.distinct && upper(a.name) == "COUNT") return call("COUNTD", std::move(a.args));
      return node;
    }
    default: return node;
  }
}

}  // namespace tableau

namespace datafusion {

using namespace xform;

// Matches names in upper case and writes the replacements in lower case. Plain functions and
// aggregates are separate node kinds, so each has its own branch, and a node of another kind
// passes through unchanged.
Result<Expression> transform_expr(Expression node) {
  if (Function* f = node.get_if<Kind::Function>()) {
    const std::string name = upper(f->name);
    if (name == "REGEXP_MATCHES") return call("regexp_match", std::move(f->args));
    if (name == "DATE_FORMAT" || name == "TIME_TO_STR") return call("to_char", std::move(f->args));
    if (name == "IFNULL") return call("coalesce", std::move(f->args));
    // The exponent is appended to the existing arguments, so SQUARE(x) becomes power(x, 2).
    if (name == "SQUARE") {
      f->args.push_back(num_lit("2"));
      return call("power", std::move(f->args));
    }
    return node;
  }
  if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) {
    const std::string name = upper(a->name);
    if (name == "LISTAGG" || name == "GROUP_CONCAT") return call("string_agg", std::move(a->args));
  }
  return node;
}

}  // namespace datafusion

}  // namespace vernatic

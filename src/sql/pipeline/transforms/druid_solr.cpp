// The Druid and Solr per-node transforms.
#include <string>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/tidb.hpp"

namespace vernatic {

namespace druid {

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Mod: {
      BinaryOp& op = node.get<Kind::Mod>();
      return xform::call("MOD", xform::args_of(std::move(op.left), std::move(op.right)));
    }
    case Kind::CurrentTimestamp: return Expression::make<Kind::CurrentTimestamp>();
    case Kind::Function:
      if (xform::upper(node.get<Kind::Function>().name) == "CURRENT_TIMESTAMP")
        return Expression::make<Kind::CurrentTimestamp>();
      return node;
    default: return node;
  }
}

}  // namespace druid

namespace solr {

// The walk hands the operands over first, so they hold no || any more when their parent comes.
Result<Expression> transform_expr(Expression node) {
  if (!node.is(Kind::DPipe)) return node;
  DPipe& d = node.get<Kind::DPipe>();
  return binary<Kind::Or>(std::move(d.this_), std::move(d.expression));
}

}  // namespace solr

}  // namespace vernatic

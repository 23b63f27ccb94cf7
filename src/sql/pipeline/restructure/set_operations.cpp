// A UNION's ORDER BY, LIMIT and OFFSET on an outer SELECT * over the union, for targets that read
// them neither on a set operation nor on its last branch.
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {

using namespace restructure;

Expression wrap_set_operation_modifiers(Expression statement) {
  bool changed = false;
  return wrap_set_operation_modifiers_noting(std::move(statement), changed);
}

// Only the top node is looked at: `SELECT a FROM t UNION SELECT a FROM s LIMIT 5` becomes `SELECT
// * FROM (SELECT a FROM t UNION SELECT a FROM s) AS _l_0 LIMIT 5`.
Expression wrap_set_operation_modifiers_noting(Expression statement, bool& changed) {
  changed = false;
  Union* u = statement.get_if<Kind::Union>();
  if (!u) return statement;
  // One modifier on the union itself is enough to leave the right branch as it is; the two sets
  // are not merged.
  if (!u->order_by && !u->limit && !u->offset) {
    Select* branch = u->right.get_if<Kind::Select>();
    if (!branch || (!branch->order_by && !branch->limit && !branch->offset)) return statement;
    u->order_by = std::move(branch->order_by);
    // A moved-from optional still holds a value, so without the reset the branch would keep an
    // emptied ORDER BY.
    branch->order_by.reset();
    if (branch->limit) u->limit = limit_to_expression(std::move(*branch->limit));
    if (branch->offset) u->offset = std::move(branch->offset->this_);
    branch->limit.reset();
    branch->offset.reset();
  }
  changed = true;
  // The modifiers leave the union before the statement moves into the subquery, since `u` points
  // into that statement.
  std::optional<OrderBy> order_by = std::move(u->order_by);
  std::optional<Expression> limit, offset;
  if (u->limit) limit = std::move(*u->limit);
  if (u->offset) offset = std::move(*u->offset);
  u->order_by.reset();
  u->limit.reset();
  u->offset.reset();

  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>());
  outer.from = from_of(subquery(std::move(statement), make_identifier("_l_0")));
  outer.order_by = std::move(order_by);
  // The union holds a bare expression, the SELECT a Limit node, hence the wrapping.
  if (limit) {
    Limit l;
    l.this_ = std::move(*limit);
    outer.limit = std::move(l);
  }
  if (offset) {
    Offset o;
    o.this_ = std::move(*offset);
    outer.offset = std::move(o);
  }
  return Expression::make<Kind::Select>(std::move(outer));
}

}  // namespace vernatic::transforms

// A comparison with a number reads the number's value only, whatever its spelling: 3, 3.0, 3.00
// and 3e0 against a DECIMAL(10, 2) column are one test, and so are x * 1.0 and x there.
#pragma once

#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

// Per column of a plan node's output, whether its values lie on the steps of their type's last
// digit on every engine: a stored column, a sum, a product, a cast to an exact type. An average,
// a quotient or a double has no such steps (the engines differ in the digits they keep), so a
// bound on it is never moved to one.
using ColumnsOnGrid = std::vector<bool>;
ColumnsOnGrid columns_on_grid(const planner::LogicalPlan& plan);

// The comparison `node` (=, <>, <, <=, >, >=, IS [NOT] DISTINCT FROM, IN, BETWEEN, a CASE of a
// value's WHENs) of a value with numbers as the comparison of the value as it is stored with the
// numbers in the value's own type; none when the node is no such comparison, or a number is not
// exactly of that type.
//
// The value sheds the casts that widen it exactly and the additions of 0 and the products and
// quotients of 1, which keep its value. The number sheds the casts that hold its value exactly;
// a double on the way holds it only for a value and a number of at most 15 significant digits,
// which keep their order as doubles.
planner::ExprPtr compared_by_value(const planner::ExprPtr& node, const planner::PlanSchema& schema,
                                   const ColumnsOnGrid& on_grid);

// x + 0, x - 0, x * 1 (either side) and x / 1 as x where the result is returned as x is: both
// integers, decimals of one scale (3.00 * 1.0 is 3.000), or doubles; none otherwise.
planner::ExprPtr without_neutral_operand(const planner::ExprPtr& node, const planner::PlanSchema& schema);

// Both of the above over the whole of `e`, from its leaves up.
// Whether casting a value of `from` to `to` keeps every value.
bool cast_keeps_values(const planner::DataType& from, const planner::DataType& to);
// Whether the engines return a value of either type with the same text (a decimal's scale shows).
bool returned_with_same_text(const planner::DataType& a, const planner::DataType& b);

planner::ExprPtr numbers_by_value(const planner::ExprPtr& e, const planner::PlanSchema& schema,
                                  const ColumnsOnGrid& on_grid);

// While alive on this thread, a strict bound on an integer also reads as the inclusive one at the
// next integer (x > 4 as x >= 5), as a decimal's does; `stepped()` says whether one did. Texts
// quote an integer's bound as written, so a plan so read decides and is not told.
class IntegerBoundsStep {
 public:
  IntegerBoundsStep();
  ~IntegerBoundsStep();
  IntegerBoundsStep(const IntegerBoundsStep&) = delete;
  IntegerBoundsStep& operator=(const IntegerBoundsStep&) = delete;
  bool stepped() const { return stepped_; }
  void mark_stepped() const { stepped_ = true; }

 private:
  const IntegerBoundsStep* saved_;
  mutable bool stepped_ = false;
};

}  // namespace quorlane::equivalence

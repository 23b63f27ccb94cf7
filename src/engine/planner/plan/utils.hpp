// Small operations over expressions that analyses share.
#pragma once

#include <functional>
#include <vector>

#include "engine/planner/plan/expr.hpp"

namespace quorlane::planner {

// The operands of a chain of `op`, left to right, whatever its bracketing; any other
// expression is its own single operand.
std::vector<ExprPtr> split_binary(const ExprPtr& e, Operator op);
// The conjuncts of a chain of AND.
std::vector<ExprPtr> split_conjunction(const ExprPtr& e);
// The terms joined by AND (OR), left-deep; none for no terms.
ExprPtr conjunction(const std::vector<ExprPtr>& terms);
ExprPtr disjunction(const std::vector<ExprPtr>& terms);
// The column references of an expression, each once, in order of first appearance (not
// those inside subqueries, nor outer references).
std::vector<Column> expr_columns(const Expr& e);
// The query an EXISTS, IN or scalar subquery stands for; none for any other expression.
const Subquery* subquery_of(const Expr& e);

// Whether `predicate` is never TRUE while every column `is_null` picks is NULL: each of its
// conjuncts that could be is a comparison, a pattern, an IN list, a BETWEEN or an IS NOT NULL
// of an expression that is NULL with those columns (a column, a cast of one, arithmetic on
// one, a call of a function `null_passing.def` lists), or an OR whose every branch is. A predicate it cannot read this way is not rejecting:
// the answer errs towards keeping NULL rows. x IN / op ANY (subquery) of such an expression
// rejects too, and so does EXISTS of a subquery whose filter rejects the outer columns' NULLs.
// With `defaults`, a comparison is also read at the constant a COALESCE of the NULL columns
// falls back to (COALESCE(x, 0) > 0 rejects); without, only strict operations count, as a
// planner reducing outer joins reads them.
// A call that is its first argument not NULL (COALESCE and its kin).
bool defaults_nulls(const ScalarFunction& f);

bool rejects_nulls(const Expr& predicate, const std::function<bool(const Column&)>& is_null, bool defaults = true);

}  // namespace quorlane::planner

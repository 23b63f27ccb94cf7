// The plan layer's shared handles. Expressions and plans are immutable once built and shared
// by reference counting; a plan keeps its providers and functions alive.
#pragma once

#include <memory>

namespace quorlane::planner {

class Expr;
using ExprPtr = std::shared_ptr<const Expr>;
class LogicalPlan;
using PlanPtr = std::shared_ptr<const LogicalPlan>;
class ScalarUDF;
using ScalarUdfPtr = std::shared_ptr<const ScalarUDF>;
class AggregateUDF;
using AggregateUdfPtr = std::shared_ptr<const AggregateUDF>;
class WindowUDF;
using WindowUdfPtr = std::shared_ptr<const WindowUDF>;
class TableProvider;
using TableProviderPtr = std::shared_ptr<const TableProvider>;

}  // namespace quorlane::planner

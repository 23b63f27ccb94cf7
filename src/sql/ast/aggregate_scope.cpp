/*
 * Answers three questions about syntax tree nodes: whether a node aggregates, whether it opens a
 * nested query, and whether a Select's own items contain a node that passes a given test. The last
 * one walks with a stack of pointers into the tree and relies on the second to stop at nested
 * queries.
 */
#include "sql/ast/aggregate_scope.hpp"

#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/function_registry.hpp"

namespace vernatic {

bool is_aggregate_node(const Expression& e) {
  if (kind_family(e.kind()) == KindFamily::Aggregate) return true;
  switch (e.kind()) {
    case Kind::Count:
    case Kind::GroupConcat:
    case Kind::StringAgg:
    case Kind::ListAgg:
    case Kind::SumIf:
    case Kind::Percentile:
    case Kind::JsonArrayAgg:
    case Kind::JsonObjectAgg:
    case Kind::ArgMax:
    case Kind::Quantile:
    case Kind::ApproxQuantile:
    case Kind::Corr:
    case Kind::AggregateFunction:
    case Kind::AnonymousAggFunc:
    case Kind::CombinedAggFunc:
    case Kind::WithinGroup: return true;
    // A generic call has no aggregate kind, so its name decides, through the registry.
    case Kind::Function: return function_registry::is_aggregate_function(e.get<Kind::Function>().name);
    default: return false;
  }
}

bool is_own_scope(const Expression& e) {
  switch (e.kind()) {
    case Kind::Subquery:
    case Kind::Select:
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except:
    case Kind::Exists: return true;
    default: return false;
  }
}

bool own_items_hold(const Select& s, bool (*test)(const Expression&)) {
  std::vector<const Expression*> work;
  for (const Expression& e : s.expressions) work.push_back(&e);
  if (s.having) work.push_back(&s.having->this_);
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    // Tested before the scope check: a nested query node is itself offered to the test, though its
    // contents are not.
    if (test(*x)) return true;
    if (is_own_scope(*x)) continue;
    for_each_child(*x, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

}  // namespace vernatic

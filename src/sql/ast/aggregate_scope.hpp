// Which nodes aggregate, and which start a query of their own: what a query's grouping, its
// aggregates and its order belong to. One reading for every part that asks.
#pragma once

#include "sql/ast/ast.hpp"

namespace vernatic {

// An aggregate call of any spelling: an aggregate kind, or a call the registry names one.
bool is_aggregate_node(const Expression& e);
// A nested query: its aggregates, grouping and order belong to it, not to the query around it.
bool is_own_scope(const Expression& e);
// Whether the query's own select list or HAVING holds a node the test takes (its nested queries
// are their own).
bool own_items_hold(const Select& s, bool (*test)(const Expression&));

}  // namespace vernatic

// The two walks over the general parser's tree.
//
// Both visit every node in source order through the field lists of the tree (QL_NODE), so
// they reach subqueries in expressions, derived tables, CTE bodies, set-operation branches
// and every expression of window specifications, FILTER, WITHIN GROUP, CASE and in-list
// clauses. Hooks run before a node's children; a query also gets a hook when it is left.
// Long left-deep operator chains are walked without recursion, and the rest runs on a grown
// stack where the caller's runs short.
#pragma once

#include <functional>

#include "engine/gsp/ast.hpp"

namespace quorlane::gsp {

enum class WalkControl : std::uint8_t {
  Continue,      // go on, into this node's children
  SkipChildren,  // go on, but not into this node's children
  Stop,          // end the walk
};

// Read-only walk.
class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual WalkControl statement(const Statement&) { return WalkControl::Continue; }
  // Called for every statement whose hook went on into its children, after them.
  virtual void leave_statement(const Statement&) {}
  virtual WalkControl enter_query(const Query&) { return WalkControl::Continue; }
  // Called for every query whose enter_query did not stop the walk, after its children.
  virtual void leave_query(const Query&) {}
  virtual WalkControl table_factor(const TableFactor&) { return WalkControl::Continue; }
  virtual WalkControl expression(const Expr&) { return WalkControl::Continue; }
  // Around the children of each SELECT, so that a walk can tell which one a node stands in.
  virtual void enter_select(const Select&) {}
  virtual void leave_select(const Select&) {}
};

// Mutable walk. A hook may replace the node it is given; the walk then visits the children
// of the replacement.
class MutVisitor {
 public:
  virtual ~MutVisitor() = default;
  virtual WalkControl statement(Statement&) { return WalkControl::Continue; }
  virtual void leave_statement(Statement&) {}
  virtual WalkControl enter_query(Query&) { return WalkControl::Continue; }
  virtual void leave_query(Query&) {}
  virtual WalkControl table_factor(TableFactor&) { return WalkControl::Continue; }
  virtual WalkControl expression(Expr&) { return WalkControl::Continue; }
  virtual void enter_select(Select&) {}
  virtual void leave_select(Select&) {}
};

// Each returns false when a hook stopped the walk.
bool walk(const Statement& s, Visitor& v);
bool walk(const Query& q, Visitor& v);
bool walk(const Expr& e, Visitor& v);
bool walk(const TableFactor& f, Visitor& v);
bool walk(Statement& s, MutVisitor& v);
bool walk(Query& q, MutVisitor& v);
bool walk(Expr& e, MutVisitor& v);
bool walk(TableFactor& f, MutVisitor& v);

// Each statement that runs when `s` does: `s` itself and those it holds as a WITH's body or a
// common table expression (WITH d AS (DELETE ...) SELECT ...), in subqueries too, and under
// EXPLAIN ANALYZE, which runs its statement; not under a plain EXPLAIN, which only plans it.
void for_each_run_statement(const Statement& s, const std::function<void(const Statement&)>& f);

}  // namespace quorlane::gsp

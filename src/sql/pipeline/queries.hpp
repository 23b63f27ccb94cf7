// Visits the queries of a statement through its query structure: the statement itself, set
// operation branches, WITH bodies, FROM and JOIN sources, and subqueries standing directly in the
// projection, WHERE or HAVING. Subqueries deeper inside expressions are not reached; the rewrite
// walk over every node replaces this once it exists.
#pragma once

#include "sql/ast/ast.hpp"

namespace vernatic::pipeline {

template <typename F>
void for_each_query(Expression& e, F&& fn);

namespace detail {

template <typename F>
void visit_query(Expression& e, F& fn, int depth) {
  // The structure nests as deep as the text does; the parser's own limit bounds it, and this
  // cap keeps the visitor's stack use small whatever a later parser allows.
  if (depth > 512) return;
  switch (e.kind()) {
    case Kind::Select: {
      Select& s = e.get<Kind::Select>();
      fn(s);
      if (s.with)
        for (Cte& cte : s.with->ctes) visit_query(cte.this_, fn, depth + 1);
      if (s.from)
        for (Expression& src : s.from->expressions) visit_query(src, fn, depth + 1);
      for (Join& j : s.joins) visit_query(j.this_, fn, depth + 1);
      for (Expression& item : s.expressions) visit_query(item, fn, depth + 1);
      if (s.where_clause) visit_query(s.where_clause->this_, fn, depth + 1);
      if (s.having) visit_query(s.having->this_, fn, depth + 1);
      break;
    }
    case Kind::Union: {
      Union& u = e.get<Kind::Union>();
      if (u.with)
        for (Cte& cte : u.with->ctes) visit_query(cte.this_, fn, depth + 1);
      visit_query(u.left, fn, depth + 1);
      visit_query(u.right, fn, depth + 1);
      break;
    }
    case Kind::Intersect:
      visit_query(e.get<Kind::Intersect>().left, fn, depth + 1);
      visit_query(e.get<Kind::Intersect>().right, fn, depth + 1);
      break;
    case Kind::Except:
      visit_query(e.get<Kind::Except>().left, fn, depth + 1);
      visit_query(e.get<Kind::Except>().right, fn, depth + 1);
      break;
    case Kind::Subquery:
      visit_query(e.get<Kind::Subquery>().this_, fn, depth + 1);
      break;
    case Kind::Alias:
      visit_query(e.get<Kind::Alias>().this_, fn, depth + 1);
      break;
    case Kind::Paren:
      visit_query(e.get<Kind::Paren>().this_, fn, depth + 1);
      break;
    default:
      break;
  }
}

}  // namespace detail

template <typename F>
void for_each_query(Expression& e, F&& fn) {
  detail::visit_query(e, fn, 0);
}

}  // namespace vernatic::pipeline

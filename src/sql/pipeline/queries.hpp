// Visits the queries of a statement through its query structure: the statement itself, set
// operation branches, WITH bodies, FROM and JOIN sources, and subqueries standing directly in the
// projection, WHERE or HAVING. Subqueries deeper inside expressions are not reached; the rewrite
// walk over every node replaces this once it exists.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/stack.hpp"

namespace vernatic::pipeline {

template <typename F>
void for_each_query(Expression& e, F&& fn);

namespace detail {

template <typename F>
void visit_query(Expression& e, F& fn);

template <typename F>
void visit_query_here(Expression& e, F& fn) {
  switch (e.kind()) {
    case Kind::Select: {
      Select& s = e.get<Kind::Select>();
      fn(s);
      if (s.with)
        for (Cte& cte : s.with->ctes) visit_query(cte.this_, fn);
      if (s.from)
        for (Expression& src : s.from->expressions) visit_query(src, fn);
      for (Join& j : s.joins) visit_query(j.this_, fn);
      for (Expression& item : s.expressions) visit_query(item, fn);
      if (s.where_clause) visit_query(s.where_clause->this_, fn);
      if (s.having) visit_query(s.having->this_, fn);
      break;
    }
    case Kind::Union: {
      Union& u = e.get<Kind::Union>();
      if (u.with)
        for (Cte& cte : u.with->ctes) visit_query(cte.this_, fn);
      visit_query(u.left, fn);
      visit_query(u.right, fn);
      break;
    }
    case Kind::Intersect:
      visit_query(e.get<Kind::Intersect>().left, fn);
      visit_query(e.get<Kind::Intersect>().right, fn);
      break;
    case Kind::Except:
      visit_query(e.get<Kind::Except>().left, fn);
      visit_query(e.get<Kind::Except>().right, fn);
      break;
    case Kind::Subquery:
      visit_query(e.get<Kind::Subquery>().this_, fn);
      break;
    case Kind::Alias:
      visit_query(e.get<Kind::Alias>().this_, fn);
      break;
    case Kind::Paren:
      visit_query(e.get<Kind::Paren>().this_, fn);
      break;
    default:
      break;
  }
}

// Queries nest as deep as the text does: every level checks the stack like the parser does.
template <typename F>
void visit_query(Expression& e, F& fn) {
  maybe_grow([&] { visit_query_here(e, fn); });
}

}  // namespace detail

template <typename F>
void for_each_query(Expression& e, F&& fn) {
  detail::visit_query(e, fn);
}

}  // namespace vernatic::pipeline

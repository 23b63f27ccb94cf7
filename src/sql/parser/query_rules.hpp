// Helpers shared by the query rules (queries, clauses, table sources and their suffixes).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sql/parser/internal.hpp"

namespace vernatic {

// Queries and table sources nest through statements, parenthesised factors and CTE bodies; each
// level counts against the nesting limit, so that a deep input ends in the engine's error long
// before memory runs out, and runs on a fresh stack segment when the current one runs low.
template <typename F>
auto Parser::nested_query_step(F&& fn) -> decltype(fn()) {
  if (depth_ >= kMaxExpressionDepth) return fail<ParserMessage::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto r = parser_detail::guarded(std::forward<F>(fn));
  --depth_;
  return r;
}

namespace parser_detail {

inline bool is_set_operation(const Expression& e) {
  return e.is(Kind::Union) || e.is(Kind::Intersect) || e.is(Kind::Except);
}

inline Expression boolean_expr(bool value) {
  BooleanLiteral b;
  b.value = value;
  return Expression::make<Kind::Boolean>(b);
}

inline Expression var_expr(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

inline Expression identifier_expr(std::string name, bool quoted = false) {
  return Expression::make<Kind::Identifier>(ident(std::move(name), quoted));
}

inline Expression function_expr(std::string name, std::vector<Expression> args,
                                std::vector<std::string> trailing = {}) {
  Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.trailing_comments = std::move(trailing);
  return Expression::make<Kind::Function>(std::move(f));
}

inline Expression tuple_expr(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return Expression::make<Kind::Tuple>(std::move(t));
}

inline void append_comments(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}
inline void append_comments(Comments& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace parser_detail

}  // namespace vernatic

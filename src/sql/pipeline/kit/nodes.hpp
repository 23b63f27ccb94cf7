// Shorthands for the nodes the normaliser reads and builds. New nodes carry no comments, no span
// and no inferred type; new calls have every flag false; new casts have no format, no default and
// no double-colon spelling; new identifiers are unquoted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "sql/ast/ast.hpp"
#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"

namespace vernatic::normalise {

// ---- reading

// The text of a String literal, a Number literal, of either; null for any other node.
inline const CompactText* string_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  return s ? &s->_0 : nullptr;
}
inline const CompactText* number_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n ? &n->_0 : nullptr;
}
inline bool is_string_literal(const Expression& e) { return string_text(e) != nullptr; }

// ASCII case-insensitive equality of whole texts.
inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (quorlane::base::ascii_lower(a[i]) != quorlane::base::ascii_lower(b[i])) return false;
  return true;
}
inline std::string upper(std::string_view s) { return quorlane::base::ascii_upper(s); }

// The call if e is a Function whose name is `name` in any ASCII case.
inline const Function* call_named(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && iequals(f->name, name) ? f : nullptr;
}

// A deep copy of any tree value (a record, a data type, a list).
template <typename T>
T deep_copy(const T& value) {
  T out{};
  CloneWork work;
  clone_val(value, out, work);
  drain_clone(work);
  return out;
}

// ---- building

inline Expression str_lit(std::string_view text) { return Expression::string_literal(text); }
inline Expression num_lit(std::string_view text) {
  return Expression::make<Kind::Literal>(Literal(Literal::Number{std::string(text)}));
}
inline Expression int_lit(std::int64_t v) { return Expression::integer_literal(v); }
inline Expression null_node() { return Expression::make<Kind::Null>(); }
inline Expression bool_node(bool v) { return Expression::make<Kind::Boolean>(BooleanLiteral{v}); }
inline Expression ident_node(std::string_view name) { return Expression::identifier(name); }
inline Expression column_node(std::string_view name) { return Expression::column(name); }

template <typename... E>
std::vector<Expression> args_of(E&&... e) {
  std::vector<Expression> v;
  v.reserve(sizeof...(e));
  (v.push_back(std::forward<E>(e)), ...);
  return v;
}

inline Expression call(std::string_view name, std::vector<Expression> args = {}) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}

template <Kind K = Kind::Cast>
Expression cast_node(Expression e, DataType to) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  return Expression::make<K>(std::move(c));
}

inline Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make<Kind::Paren>(std::move(p));
}
// A copy of an operand that keeps its grouping under a minus or beside another operator: a
// column, literal, call or parenthesised expression as it is, anything else in parentheses.
inline Expression grouped_copy(const Expression& e) {
  if (e.is(Kind::Column) || e.is(Kind::Literal) || e.is(Kind::Function) || e.is(Kind::Paren) || e.is(Kind::Null))
    return e.clone();
  return paren(e.clone());
}
inline Expression not_node(Expression e) {
  UnaryOp op;
  op.this_ = std::move(e);
  return Expression::make<Kind::Not>(std::move(op));
}
inline Expression neg_node(Expression e) {
  UnaryOp op;
  op.this_ = std::move(e);
  return Expression::make<Kind::Neg>(std::move(op));
}

// A string aggregate: GroupConcat, StringAgg and ListAgg hold the same fields.
template <Kind K>
Expression text_aggregate(Expression x, std::optional<Expression> sep, std::optional<std::vector<Ordered>> order,
                          bool distinct, std::optional<Expression> filter) {
  typename KindPayload<K>::type g;
  g.this_ = std::move(x);
  g.separator = std::move(sep);
  g.order_by = std::move(order);
  g.distinct = distinct;
  g.filter = std::move(filter);
  return Expression::make<K>(std::move(g));
}

// CASE [operand] WHEN c THEN r ... [ELSE e] END
inline Expression case_node(std::optional<Expression> operand, std::vector<std::pair<Expression, Expression>> whens,
                            std::optional<Expression> else_value) {
  Case c;
  c.operand = std::move(operand);
  c.whens = std::move(whens);
  c.else_ = std::move(else_value);
  return Expression::make<Kind::Case>(std::move(c));
}
inline std::vector<std::pair<Expression, Expression>> when_of(Expression condition, Expression result) {
  std::vector<std::pair<Expression, Expression>> w;
  w.emplace_back(std::move(condition), std::move(result));
  return w;
}

// A lambda of one parameter.
inline Expression lambda1(std::string_view parameter, Expression body) {
  LambdaExpr l;
  l.parameters.push_back(make_identifier(parameter));
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

// A lambda parameter named by nothing in `outer` (x, else x_1, x_2, ...): a lambda whose body
// uses `outer` would otherwise capture a column of the same name.
inline std::string free_lambda_parameter(const Expression& outer) {
  std::vector<std::string> used;
  std::vector<const Expression*> todo{&outer};
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (const Identifier* id = e->get_if<Kind::Identifier>()) used.push_back(quorlane::base::ascii_lower(id->name));
    if (const Column* c = e->get_if<Kind::Column>()) used.push_back(quorlane::base::ascii_lower(c->name.name));
    for_each_child(*e, [&](const Expression& child) { todo.push_back(&child); });
  }
  std::string name = "x";
  for (int i = 1; std::find(used.begin(), used.end(), name) != used.end(); ++i) name = "x_" + std::to_string(i);
  return name;
}

// INTERVAL amount [unit], the unit singular.
Expression interval_node(Expression amount, std::optional<IntervalUnit> unit);

inline DataType custom_type(std::string_view name) { return DataType(DataType::Custom{std::string(name)}); }
inline DataType timestamp_type() { return DataType(DataType::Timestamp{}); }
inline DataType date_type() { return DataType(DataType::Date{}); }

}  // namespace vernatic::normalise

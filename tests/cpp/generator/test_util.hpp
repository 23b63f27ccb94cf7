// Hand-built trees and generation shortcuts for the generator tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/generator/generator.hpp"

namespace vernatic::gentest {

using D = DialectType;

inline Identifier ident(std::string_view name, bool quoted = false) {
  Identifier id;
  id.name = std::string(name);
  id.quoted = quoted;
  return id;
}
inline Expression id_node(std::string_view name, bool quoted = false) {
  return Expression::make<Kind::Identifier>(ident(name, quoted));
}
inline Expression col(std::string_view name) { return Expression::column(name); }
inline Expression col(std::string_view table, std::string_view name) {
  return Expression::qualified_column(table, name);
}
inline Expression num(std::string_view text) {
  return Expression::make<Kind::Literal>(Literal(Literal::Number{std::string(text)}));
}
inline Expression str(std::string_view text) { return Expression::string_literal(text); }
inline Expression lit(Literal l) { return Expression::make<Kind::Literal>(std::move(l)); }

template <Kind K>
Expression bin(Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make<K>(std::move(op));
}
template <Kind K>
Expression un(Expression e) {
  UnaryOp op;
  op.this_ = std::move(e);
  return Expression::make<K>(std::move(op));
}
inline Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make<Kind::Paren>(std::move(p));
}
inline Expression alias(Expression e, std::string_view name, bool quoted = false) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = ident(name, quoted);
  return Expression::make<Kind::Alias>(std::move(a));
}
inline Expression star() { return Expression::make<Kind::Star>(Star{}); }
inline TableRef table_ref(std::string_view name) {
  TableRef t;
  t.name = ident(name);
  return t;
}
inline Expression table(std::string_view name) { return Expression::make<Kind::Table>(table_ref(name)); }
inline Expression table(std::string_view name, std::string_view alias_name, bool explicit_as = false) {
  TableRef t = table_ref(name);
  t.alias = ident(alias_name);
  t.alias_explicit_as = explicit_as;
  return Expression::make<Kind::Table>(std::move(t));
}
inline Ordered ordered(Expression e, bool desc = false, std::optional<bool> nulls_first = std::nullopt) {
  Ordered o;
  o.this_ = std::move(e);
  o.desc = desc;
  o.nulls_first = nulls_first;
  return o;
}
inline Expression select_node(Select s) { return Expression::make<Kind::Select>(std::move(s)); }
// SELECT a FROM t
inline Select select_a_from_t() { return Select{}.column(col("a")).from_(table("t")); }

inline GeneratorConfig config_of(std::optional<D> d) {
  if (!d) return GeneratorConfig{};
  return *Dialect::get(*d).generator_config;
}

// Text of one node for a dialect (nothing: no dialect); failures fail the test.
inline std::string gen(const Expression& e, std::optional<D> d = std::nullopt, bool pretty = false) {
  auto r = generate_statement(e, config_of(d), pretty);
  if (!r) {
    ADD_FAILURE() << "generation failed: " << r.error().to_string();
    return {};
  }
  return *r;
}
inline std::string gen_with(const Expression& e, GeneratorConfig cfg) {
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(std::move(cfg)));
  auto r = g.generate(e);
  if (!r) {
    ADD_FAILURE() << "generation failed: " << r.error().to_string();
    return {};
  }
  return *r;
}
// The error text of a generation that must fail.
inline std::string gen_error(const Expression& e, std::optional<D> d = std::nullopt) {
  auto r = generate_statement(e, config_of(d));
  if (r) {
    ADD_FAILURE() << "generation succeeded: " << *r;
    return {};
  }
  return r.error().to_string();
}

}  // namespace vernatic::gentest

namespace vernatic::gentest {

// A generic call NAME(args...).
inline Expression fn(std::string_view name, std::vector<Expression> args = {}) {
  Function f;
  f.name = std::string(name);
  f.args = std::move(args);
  return Expression::make<Kind::Function>(std::move(f));
}
inline std::vector<Expression> exprs() { return {}; }
template <typename... E>
std::vector<Expression> exprs(Expression first, E... rest) {
  std::vector<Expression> v;
  v.push_back(std::move(first));
  (v.push_back(std::move(rest)), ...);
  return v;
}
// A node of kind K over its payload.
template <Kind K>
Expression node(typename KindPayload<K>::type payload) {
  return Expression::make<K>(std::move(payload));
}
template <Kind K>
Expression unary_fn(Expression arg, std::optional<std::string> original_name = std::nullopt) {
  UnaryFunc f;
  f.this_ = std::move(arg);
  f.original_name = std::move(original_name);
  return Expression::make<K>(std::move(f));
}
template <Kind K>
Expression binary_fn(Expression a, Expression b) {
  BinaryFunc f;
  f.this_ = std::move(a);
  f.expression = std::move(b);
  return Expression::make<K>(std::move(f));
}
template <Kind K>
Expression vararg_fn(std::vector<Expression> args, std::optional<std::string> original_name = std::nullopt) {
  VarArgFunc f;
  f.expressions = std::move(args);
  f.original_name = std::move(original_name);
  return Expression::make<K>(std::move(f));
}
// Default settings of a dialect with lower-case keywords.
inline GeneratorConfig lower_keywords(std::optional<D> d) {
  GeneratorConfig c = config_of(d);
  c.uppercase_keywords = false;
  return c;
}

}  // namespace vernatic::gentest

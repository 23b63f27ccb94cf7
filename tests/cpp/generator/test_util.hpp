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
#include "sql/ast/builders.hpp"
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
  return binary<K>(std::move(l), std::move(r));
}
template <Kind K>
Expression un(Expression e) {
  return unary<K>(std::move(e));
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
// Expressions are move-only: a list of them is built by moving each in.
template <typename... T>
std::vector<Expression> items(T&&... e) {
  std::vector<Expression> v;
  v.reserve(sizeof...(e));
  (v.push_back(std::forward<T>(e)), ...);
  return v;
}
inline Expression boolean(bool v) { return Expression::make<Kind::Boolean>(BooleanLiteral{v}); }
inline Expression null_node() { return Expression::make<Kind::Null>(Null{}); }
inline Expression tuple(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  return Expression::make<Kind::Tuple>(std::move(t));
}
// A generic call NAME(args).
inline Expression call(std::string_view name, std::vector<Expression> args = {}) {
  Function f;
  f.name = std::string(name);
  f.args = std::move(args);
  return Expression::make<Kind::Function>(std::move(f));
}
inline Expression subquery(Expression body, std::optional<std::string_view> alias_name = std::nullopt) {
  Subquery q;
  q.this_ = std::move(body);
  if (alias_name) q.alias = ident(*alias_name);
  return Expression::make<Kind::Subquery>(std::move(q));
}
// SELECT <column> FROM <table>
inline Expression select_col_from(std::string_view column, std::string_view table_name) {
  return select_node(Select{}.column(col(column)).from_(table(table_name)));
}

// SELECT a FROM t
inline Select select_a_from_t() { return Select{}.column(col("a")).from_(table("t")); }

inline Expression type_node(DataType t) { return Expression::make<Kind::DataType>(std::move(t)); }
template <Kind K = Kind::Cast>
Expression cast(Expression e, DataType to) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  return Expression::make<K>(std::move(c));
}
inline Expression array(std::vector<Expression> items) {
  Array a;
  a.expressions = std::move(items);
  return Expression::make<Kind::Array>(std::move(a));
}
// A STRUCT value of names and values; an empty name stands for an unnamed field.
inline Expression struct_of(std::vector<std::string> names, std::vector<Expression> values) {
  Struct s;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string name = i < names.size() ? names[i] : std::string();
    s.fields.emplace_back(name.empty() ? std::nullopt : std::optional<std::string>(name), std::move(values[i]));
  }
  return Expression::make<Kind::Struct>(std::move(s));
}
// A list of nodes from move-only values.
template <typename... E>
std::vector<Expression> nodes(E&&... e) {
  std::vector<Expression> v;
  (v.push_back(std::forward<E>(e)), ...);
  return v;
}
inline GeneratorConfig lower_keywords(std::optional<D> d = std::nullopt);

inline GeneratorConfig config_of(std::optional<D> d) {
  if (!d) return GeneratorConfig{};
  return *Dialect::get(*d).generator_config;
}

// A dialect's settings with lower-case keywords.
inline GeneratorConfig lower_keywords(std::optional<D> d) {
  GeneratorConfig cfg = config_of(d);
  cfg.uppercase_keywords = false;
  return cfg;
}
// The same settings under the name the clause and DDL tests use.
inline GeneratorConfig lower_case(std::optional<D> d) { return lower_keywords(d); }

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

// A statement written for d (pretty or not): its text, or the failure shown.
inline void expect_written(const Expression& e, std::optional<D> d, std::string_view want, bool pretty = false) {
  auto r = generate_statement(e, config_of(d), pretty);
  if (!r) {
    ADD_FAILURE() << "not written: " << r.error().to_string();
    return;
  }
  EXPECT_EQ(*r, want);
}

// A node of a kind no dialect can write, and settings under which that fails the run at once:
// together they stand for any child that fails.
inline Expression unwritable() { return Expression(Kind::Stream); }
inline GeneratorConfig strict_config(std::optional<D> d = std::nullopt) {
  GeneratorConfig c = config_of(d);
  c.unsupported_level = UnsupportedLevel::FailImmediately;
  return c;
}
inline std::string strict_error(const Expression& e, std::optional<D> d = std::nullopt) {
  auto r = generate_statement(e, strict_config(d));
  if (r) {
    ADD_FAILURE() << "generation succeeded: " << *r;
    return {};
  }
  return r.error().to_string();
}
inline std::string unwritable_error() { return strict_error(unwritable()); }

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
// A node of a kind no dialect can write: its refusal stands for any child that fails.

}  // namespace vernatic::gentest

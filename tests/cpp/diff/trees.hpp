// Trees for the diff and lookup tests: parsed from SQL where the parser reads the form, built
// by hand where it does not yet.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/builders.hpp"
#include "sql/generator/generator.hpp"
#include "sql/pipeline/dialect_ops.hpp"

namespace vernatic::difftest {

// The one statement of `sql` in the generic dialect, or the parse error's text.
inline Result<Expression> parse_one(std::string_view sql, DialectType d = DialectType::Generic) {
  // parse yields a list of statements, so one text may hold none or several. The checks below
  // narrow that to exactly one.
  auto r = parse(EngineDialect::build(d), sql);
  if (!r) return unexpected(std::move(r).error());
  // This check must come before front(), which has no element to return on an empty list. Text
  // such as "SELECT 1; SELECT 2" ends here with the count 2 in the message.
  if (r->size() != 1) return unexpected(Error::internal("expected one statement, got " + std::to_string(r->size())));
  return std::move(r->front());
}

// The statement of `sql`; a parse failure fails the test.
inline Expression parsed(std::string_view sql) {
  auto r = parse_one(sql);
  if (!r) {
    // ADD_FAILURE records the failure and lets the test run on. The ASSERT macros cannot be used
    // here because they return without a value, so the caller gets a default Expression after the
    // failure is logged.
    ADD_FAILURE() << "cannot parse " << sql << ": " << r.error().to_string();
    return Expression();
  }
  return std::move(*r);
}

// A generator error comes back as text in angle brackets, so a comparison with expected SQL fails
// and shows the reason in its message.
inline std::string sql_of(const Expression& e) {
  auto r = generate_with_defaults(e);
  return r ? *r : "<" + r.error().to_string() + ">";
}

// ---------------------------------------------------------------- builders

template <typename... T>
std::vector<Expression> list(T&&... e) {
  // Elements are pushed one by one, in argument order, because a braced initializer list would
  // copy them; here temporaries are moved in.
  std::vector<Expression> v;
  (v.push_back(std::forward<T>(e)), ...);
  return v;
}

inline Identifier ident(std::string_view name) {
  Identifier id;
  id.name = std::string(name);
  return id;
}
inline Expression col(std::string_view name) { return Expression::column(name); }
inline Expression col(std::string_view table, std::string_view name) { return Expression::qualified_column(table, name); }
// The digits are stored as text and not parsed, so num("1") and num("1.0") are different literals.
inline Expression num(std::string_view text) {
  return Expression::make<Kind::Literal>(Literal(Literal::Number{std::string(text)}));
}
inline Expression alias(Expression e, std::string_view name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = ident(name);
  return Expression::make<Kind::Alias>(std::move(a));
}
inline Expression star() { return Expression::make<Kind::Star>(Star{}); }
// The schema comes last, so a table with a schema but no alias needs a placeholder: table("c",
// std::nullopt, "db") is db.c.
inline Expression table(std::string_view name, std::optional<std::string_view> alias_name = std::nullopt,
                        std::optional<std::string_view> schema = std::nullopt) {
  TableRef t;
  t.name = ident(name);
  if (alias_name) t.alias = ident(*alias_name);
  if (schema) t.schema = ident(*schema);
  return Expression::make<Kind::Table>(std::move(t));
}
template <Kind K>
Expression bin(Expression l, Expression r) {
  return binary<K>(std::move(l), std::move(r));
}
inline Expression call(std::string_view name, std::vector<Expression> args) {
  Function f;
  f.name = std::string(name);
  f.args = std::move(args);
  return Expression::make<Kind::Function>(std::move(f));
}
// This builds another node kind than call() does: call("sum", ...) stays a plain Function whatever
// its name.
inline Expression aggregate(std::string_view name, std::vector<Expression> args) {
  AggregateFunction f;
  f.name = std::string(name);
  f.args = std::move(args);
  return Expression::make<Kind::AggregateFunction>(std::move(f));
}
inline Expression upper(Expression e) {
  UnaryFunc u;
  u.this_ = std::move(e);
  return Expression::make<Kind::Upper>(std::move(u));
}
inline Expression subquery(Expression body, std::optional<std::string_view> alias_name = std::nullopt) {
  Subquery q;
  q.this_ = std::move(body);
  if (alias_name) q.alias = ident(*alias_name);
  return Expression::make<Kind::Subquery>(std::move(q));
}
// CASE [operand] WHEN condition THEN result [ELSE otherwise] END
inline Expression case_when(std::optional<Expression> operand, Expression condition, Expression result,
                            std::optional<Expression> otherwise) {
  // An absent operand gives the searched form, where the condition is a predicate; with an
  // operand, the condition is the value compared to it. There is one WHEN branch in either form.
  Case c;
  c.operand = std::move(operand);
  c.whens.emplace_back(std::move(condition), std::move(result));
  c.else_ = std::move(otherwise);
  return Expression::make<Kind::Case>(std::move(c));
}
inline Cte cte(std::string_view name, Expression body) {
  Cte c;
  c.alias = ident(name);
  c.this_ = std::move(body);
  return c;
}
inline Join join(Expression source, std::optional<Expression> on = std::nullopt, JoinKind kind = JoinKind::Inner) {
  Join j;
  j.this_ = std::move(source);
  j.on = std::move(on);
  j.kind = kind;
  return j;
}

// SELECT <projections> FROM <from...> with optional WITH, joins and WHERE.
struct SelectBuilder {
  // Every method changes this one Select and returns the same builder. Methods for different
  // clauses may be called in any order, while repeated calls to an appending method keep their
  // call order.
  Select s;
  SelectBuilder& project(Expression e) {
    s.expressions.push_back(std::move(e));
    return *this;
  }
  SelectBuilder& from(Expression e) {
    // The clause is created by the first call, so a query that never calls from() has no FROM at
    // all, not an empty one.
    if (!s.from) s.from.emplace();
    s.from->expressions.push_back(std::move(e));
    return *this;
  }
  SelectBuilder& join_on(Join j) {
    s.joins.push_back(std::move(j));
    return *this;
  }
  SelectBuilder& with(Cte c) {
    if (!s.with) s.with.emplace();
    s.with->ctes.push_back(std::move(c));
    return *this;
  }
  SelectBuilder& where(Expression e) {
    // A second call replaces the first condition instead of adding to it. Several conditions have
    // to be joined beforehand, as with bin<Kind::And>. having() works the same way.
    s.where_clause.emplace();
    s.where_clause->this_ = std::move(e);
    return *this;
  }
  SelectBuilder& group_by(Expression e) {
    if (!s.group_by) s.group_by.emplace();
    s.group_by->expressions.push_back(std::move(e));
    return *this;
  }
  SelectBuilder& having(Expression e) {
    s.having.emplace();
    s.having->this_ = std::move(e);
    return *this;
  }
  SelectBuilder& order_by(Expression e) {
    if (!s.order_by) s.order_by.emplace();
    Ordered o;
    o.this_ = std::move(e);
    s.order_by->expressions.push_back(std::move(o));
    return *this;
  }
  // The Select is moved out, so build() must be the last call on a builder.
  Expression build() { return Expression::make<Kind::Select>(std::move(s)); }
};
inline SelectBuilder select() { return SelectBuilder{}; }

// Longer chains nest as the caller writes them: union_all(union_all(x, y), z) has the first pair
// on the left.
inline Expression union_all(Expression l, Expression r) {
  Union u;
  u.left = std::move(l);
  u.right = std::move(r);
  u.all = true;
  return Expression::make<Kind::Union>(std::move(u));
}

}  // namespace vernatic::difftest

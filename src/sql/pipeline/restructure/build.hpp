// Node builders shared by the query restructuring passes. Every node they make is new: no
// comments, no span, no inferred type, every flag false, identifiers unquoted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.hpp"
#include "sql/ast/ast.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/error.hpp"

namespace vernatic::restructure {

// Names compare ASCII case-insensitively and whole.
inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (quorlane::base::ascii_lower(a[i]) != quorlane::base::ascii_lower(b[i])) return false;
  return true;
}

inline const Function* call_named(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && iequals(f->name, name) ? f : nullptr;
}

inline Expression number(std::string text) {
  return Expression::make<Kind::Literal>(Literal(Literal::Number{std::move(text)}));
}

inline Expression column(std::string_view name) { return Expression::column(name); }
inline Expression column(std::string_view table, std::string_view name) {
  return Expression::qualified_column(table, name);
}

inline Expression paren(Expression e) {
  Paren p;
  p.this_ = std::move(e);
  return Expression::make<Kind::Paren>(std::move(p));
}

// An operand that binds more loosely than the operator a pass puts it under, wrapped (the writer
// would bracket it too; the tree then says so itself).
inline Expression and_operand(Expression e) {
  if (e.is(Kind::Or) || e.is(Kind::Xor)) return paren(std::move(e));
  return e;
}
inline Expression comparison_operand(Expression e) {
  switch (e.kind()) {
    case Kind::And: case Kind::Or: case Kind::Xor: case Kind::Not: case Kind::Eq: case Kind::Neq:
    case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte: case Kind::NullSafeEq:
    case Kind::NullSafeNeq: case Kind::Like: case Kind::ILike: case Kind::In: case Kind::Between:
    case Kind::IsNull: case Kind::IsTrue: case Kind::IsFalse: case Kind::Is: case Kind::Glob:
    case Kind::SimilarTo: case Kind::RegexpLike:
      return paren(std::move(e));
    default:
      return e;
  }
}
// left AND right, each operand grouped as it needs.
inline Expression conjoin(Expression left, Expression right) {
  return binary<Kind::And>(and_operand(std::move(left)), and_operand(std::move(right)));
}

inline Expression alias(Expression e, Identifier name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(name);
  return Expression::make<Kind::Alias>(std::move(a));
}
inline Expression alias(Expression e, std::string_view name) { return alias(std::move(e), make_identifier(name)); }

inline Expression call(std::string_view name, std::vector<Expression> args) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}

template <typename... E>
std::vector<Expression> list_of(E&&... e) {
  std::vector<Expression> out;
  out.reserve(sizeof...(e));
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}

inline Expression subquery(Expression body, std::optional<Identifier> name = std::nullopt) {
  Subquery q;
  q.this_ = std::move(body);
  q.alias = std::move(name);
  return Expression::make<Kind::Subquery>(std::move(q));
}

inline From from_of(Expression item) {
  From f;
  f.expressions.push_back(std::move(item));
  return f;
}

inline Where where_of(Expression condition) {
  Where w;
  w.this_ = std::move(condition);
  return w;
}

inline Expression table_named(std::string_view name) {
  TableRef t;
  t.name = make_identifier(name);
  return Expression::make<Kind::Table>(std::move(t));
}

// SELECT 1 FROM source WHERE condition, the body of an EXISTS test.
inline Expression exists_test(Expression source, std::optional<Expression> condition, bool negated) {
  Select s;
  s.expressions.push_back(number("1"));
  s.from = from_of(std::move(source));
  if (condition) s.where_clause = where_of(std::move(*condition));
  // EXISTS holds its query directly, as the parser reads EXISTS (SELECT ...).
  Exists e;
  e.this_ = Expression::make<Kind::Select>(std::move(s));
  e.not_ = negated;
  return Expression::make<Kind::Exists>(std::move(e));
}

// A new cross join over `source`.
inline Join cross_join(Expression source) {
  Join j;
  j.this_ = std::move(source);
  j.kind = JoinKind::Cross;
  return j;
}

// The item with every Alias wrapper looked through.
inline const Expression& strip_aliases(const Expression& e) {
  const Expression* at = &e;
  while (const Alias* a = at->get_if<Kind::Alias>()) at = &a->this_;
  return *at;
}

// The two operands of a UNION, INTERSECT or EXCEPT; nulls for any other node.
inline std::pair<Expression*, Expression*> set_operands(Expression& e) {
  if (Union* u = e.get_if<Kind::Union>()) return {&u->left, &u->right};
  if (Intersect* i = e.get_if<Kind::Intersect>()) return {&i->left, &i->right};
  if (Except* x = e.get_if<Kind::Except>()) return {&x->left, &x->right};
  return {nullptr, nullptr};
}

// The text a literal holds, whatever its kind.
inline const CompactText& literal_text(const Literal& lit) {
  return std::visit([](const auto& v) -> const CompactText& { return v._0; }, lit.v);
}

// The error of a construct left where no pass rebuilds it.
// Whether a generated series counts whole numbers: its step none or a number, its start no text
// or date. A series of dates or times steps by an interval.
// An end that is a number makes a series of numbers, whatever its step is.
inline bool series_of_numbers(const Expression* start, const Expression* end, const Expression* step) {
  const auto number = [](const Expression* e) {
    const Literal* lit = e ? e->get_if<Kind::Literal>() : nullptr;
    return (lit && lit->get_if<Literal::Number>()) || (e && normalise::numeric_literal_sign_value(*e));
  };
  if (number(start) || number(end)) return true;
  if (step && !normalise::numeric_literal_sign_value(*step)) return false;
  if (!start) return true;
  if (const Literal* lit = start->get_if<Kind::Literal>()) return lit->get_if<Literal::Number>() != nullptr;
  return !start->is(Kind::Cast) && !start->is(Kind::TryCast);
}
inline bool series_of_numbers(const GenerateSeries& g) {
  return series_of_numbers(g.start ? &*g.start : nullptr, g.end ? &*g.end : nullptr, g.step ? &*g.step : nullptr);
}

inline Error not_rebuilt(std::string_view construct) {
  return Error::unsupported(construct, "the transpile pipeline yet");
}

// The outer query's column for an item of the projection of _t: an alias by its name, a column by
// its name without its table, any other item as it is.
Expression outer_column(const Expression& item);
// Each computed value of the projection of _t gets a name (_c and its position), which the outer
// query reads it by: its own text would name columns of tables that are not in scope there.
void name_derived_values(std::vector<Expression>& items);

enum class OrderMove : std::uint8_t {
  Moved,    // the order (if any) and the row limits now stand on the outer query
  Kept,     // no row limit, and an order the outer query cannot name: left to the caller
  Refused,  // a row limit under an order the outer query cannot name
};
// ORDER BY, LIMIT, OFFSET, FETCH and TOP of `inner` moved onto `outer`, which reads `inner` as
// _t. Only the first `keys` ORDER BY items are carried, each named by the column of _t that holds
// it; when one cannot be named, nothing moves, and the order stays inside when
// `keep_order_inside`, else is dropped.
OrderMove move_order_outward(Select& inner, Select& outer, std::size_t keys, bool keep_order_inside);

// Whether any SELECT of the tree, however deeply nested, holds what pred looks for.
template <typename Pred>
bool any_query(Expression& root, Pred pred) {
  std::vector<Expression*> work{&root};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (const Select* s = e->get_if<Kind::Select>(); s && pred(*s)) return true;
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
  return false;
}

}  // namespace vernatic::restructure

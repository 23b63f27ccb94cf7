// T-SQL has no boolean values: WHERE, HAVING, ON, the operands of AND, OR and NOT and the
// conditions of a searched CASE must be predicates. Booleans become (1 = 1) and (1 = 0), any other
// value x becomes x <> 0; comparisons and other predicates stay as they are.
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/pipeline/walk.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

bool is_predicate_kind(Kind k) {
  switch (k) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
    case Kind::Like: case Kind::ILike: case Kind::In: case Kind::Between: case Kind::IsNull:
    case Kind::IsTrue: case Kind::IsFalse: case Kind::Is: case Kind::Exists: case Kind::RegexpLike:
    case Kind::Glob: case Kind::SimilarTo: case Kind::Any: case Kind::All: case Kind::EqualNull:
      return true;
    default:
      return false;
  }
}

// The searched CASE's conditions; a simple CASE compares values, which stay values.
void ensure_case_conditions(Case& c) {
  if (c.operand) return;
  for (auto& when : c.whens) std::get<0>(when) = ensure_predicate(std::move(std::get<0>(when)));
}

// The predicate positions one query holds directly.
void ensure_query_conditions(Select& s) {
  if (s.where_clause) s.where_clause->this_ = ensure_predicate(std::move(s.where_clause->this_));
  if (s.having) s.having->this_ = ensure_predicate(std::move(s.having->this_));
  for (Join& j : s.joins)
    if (j.on) *j.on = ensure_predicate(std::move(*j.on));
}

Expression normalize_node(Expression node) {
  if (Select* s = node.get_if<Kind::Select>()) {
    ensure_query_conditions(*s);
  } else if (Case* c = node.get_if<Kind::Case>()) {
    ensure_case_conditions(*c);
  } else if (Delete* d = node.get_if<Kind::Delete>()) {
    if (d->where_clause) d->where_clause->this_ = ensure_predicate(std::move(d->where_clause->this_));
  } else if (Update* u = node.get_if<Kind::Update>()) {
    if (u->where_clause) u->where_clause->this_ = ensure_predicate(std::move(u->where_clause->this_));
  }
  return node;
}

}  // namespace

Expression ensure_predicate(Expression e) {
  return maybe_grow([&]() -> Expression {
    switch (e.kind()) {
      case Kind::Boolean: {
        const bool value = e.get<Kind::Boolean>().value;
        return paren(binary<Kind::Eq>(number("1"), number(value ? "1" : "0")));
      }
      case Kind::And:
      case Kind::Or: {
        BinaryOp& op = *e.get_as<BinaryOp>();
        op.left = ensure_predicate(std::move(op.left));
        op.right = ensure_predicate(std::move(op.right));
        op.inferred_type.reset();
        return std::move(e);
      }
      case Kind::Not: {
        UnaryOp& op = e.get<Kind::Not>();
        op.this_ = ensure_predicate(std::move(op.this_));
        op.inferred_type.reset();
        return std::move(e);
      }
      case Kind::Paren: {
        Paren& p = e.get<Kind::Paren>();
        p.this_ = ensure_predicate(std::move(p.this_));
        return std::move(e);
      }
      default:
        if (is_predicate_kind(e.kind())) return std::move(e);
        return binary<Kind::Neq>(std::move(e), number("0"));
    }
  });
}

Result<Expression> normalize_tsql_predicates(Expression statement) {
  // Every query of the statement, not only the top one: T-SQL reads no boolean value in a
  // subquery's WHERE, a join's ON or a CASE inside a function argument either.
  auto walked =
      rewrite_walk(std::move(statement), acting_on({Kind::Select, Kind::Case, Kind::Delete, Kind::Update}, normalize_node));
  if (!walked) return walked;
  Expression x = std::move(*walked);
  if (x.is(Kind::And) || x.is(Kind::Or) || x.is(Kind::Not)) return ensure_predicate(std::move(x));
  return x;
}

}  // namespace vernatic::transforms

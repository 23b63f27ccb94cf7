// T-SQL has no boolean values: WHERE, HAVING, ON, the operands of AND, OR and NOT and the
// conditions of a searched CASE must be predicates. Booleans become (1 = 1) and (1 = 0), any other
// value x becomes x <> 0; comparisons and other predicates stay as they are.
#include <array>
#include <utility>
#include <vector>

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

// ensure_predicate in the condition's own slots: only a value that is no predicate is replaced,
// and a condition that is one already (nearly every one) is read, not moved. A work list, so that
// a long AND chain costs heap, not stack.
void ensure_predicate_in_place(Expression& condition, std::vector<Expression*>& todo) {
  todo.assign(1, &condition);
  while (!todo.empty()) {
    Expression& e = *todo.back();
    todo.pop_back();
    switch (e.kind()) {
      case Kind::Boolean: {
        const bool value = e.get<Kind::Boolean>().value;
        e = paren(binary<Kind::Eq>(number("1"), number(value ? "1" : "0")));
        break;
      }
      case Kind::And:
      case Kind::Or: {
        BinaryOp& op = *e.get_as<BinaryOp>();
        op.inferred_type.reset();
        todo.push_back(&op.right);
        todo.push_back(&op.left);
        break;
      }
      case Kind::Not: {
        UnaryOp& op = e.get<Kind::Not>();
        op.inferred_type.reset();
        todo.push_back(&op.this_);
        break;
      }
      case Kind::Paren: todo.push_back(&e.get<Kind::Paren>().this_); break;
      default:
        if (!is_predicate_kind(e.kind())) e = binary<Kind::Neq>(std::move(e), number("0"));
        break;
    }
  }
}

// Whether ensure_predicate_in_place would change `condition`: the same steps, read only. The scans
// ask it of every query, so it keeps its work list on the stack; a condition nested past that
// room counts as changing, which leaves it to the walk.
bool condition_changes(const Expression& condition) {
  std::array<const Expression*, 64> todo;
  std::size_t n = 0;
  todo[n++] = &condition;
  while (n > 0) {
    const Expression& e = *todo[--n];
    switch (e.kind()) {
      case Kind::Boolean: return true;
      case Kind::And:
      case Kind::Or: {
        const BinaryOp& op = *e.get_as<BinaryOp>();
        if (op.inferred_type || n + 2 > todo.size()) return true;
        todo[n++] = &op.right;
        todo[n++] = &op.left;
        break;
      }
      case Kind::Not: {
        const UnaryOp& op = e.get<Kind::Not>();
        if (op.inferred_type) return true;
        todo[n++] = &op.this_;
        break;
      }
      case Kind::Paren: todo[n++] = &e.get<Kind::Paren>().this_; break;
      default:
        if (!is_predicate_kind(e.kind())) return true;
        break;
    }
  }
  return false;
}

// The searched CASE's conditions; a simple CASE compares values, which stay values.
void ensure_case_conditions(Case& c, std::vector<Expression*>& todo) {
  if (c.operand) return;
  for (auto& when : c.whens) ensure_predicate_in_place(std::get<0>(when), todo);
}

// The predicate positions one query holds directly.
void ensure_query_conditions(Select& s, std::vector<Expression*>& todo) {
  if (s.where_clause) ensure_predicate_in_place(s.where_clause->this_, todo);
  if (s.having) ensure_predicate_in_place(s.having->this_, todo);
  for (Join& j : s.joins)
    if (j.on) ensure_predicate_in_place(*j.on, todo);
}

Expression normalize_node(Expression node, std::vector<Expression*>& todo) {
  if (Select* s = node.get_if<Kind::Select>()) {
    ensure_query_conditions(*s, todo);
  } else if (Case* c = node.get_if<Kind::Case>()) {
    ensure_case_conditions(*c, todo);
  } else if (Delete* d = node.get_if<Kind::Delete>()) {
    if (d->where_clause) ensure_predicate_in_place(d->where_clause->this_, todo);
  } else if (Update* u = node.get_if<Kind::Update>()) {
    if (u->where_clause) ensure_predicate_in_place(u->where_clause->this_, todo);
  }
  return node;
}

}  // namespace

bool tsql_conditions_change(const Expression& node) {
  const auto changes = [](const std::optional<Where>& where) { return where && condition_changes(where->this_); };
  if (const Select* s = node.get_if<Kind::Select>()) {
    if (changes(s->where_clause)) return true;
    if (s->having && condition_changes(s->having->this_)) return true;
    for (const Join& j : s->joins)
      if (j.on && condition_changes(*j.on)) return true;
    return false;
  }
  if (const Case* c = node.get_if<Kind::Case>()) {
    if (c->operand) return false;
    for (const auto& when : c->whens)
      if (condition_changes(std::get<0>(when))) return true;
    return false;
  }
  if (const Delete* d = node.get_if<Kind::Delete>()) return changes(d->where_clause);
  if (const Update* u = node.get_if<Kind::Update>()) return changes(u->where_clause);
  return false;
}

bool is_tsql_condition_statement(const Expression& statement) {
  return statement.is(Kind::And) || statement.is(Kind::Or) || statement.is(Kind::Not);
}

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
  std::vector<Expression*> todo;
  auto walked = rewrite_walk(std::move(statement), acting_on({Kind::Select, Kind::Case, Kind::Delete, Kind::Update},
                                                             [&todo](Expression node) { return normalize_node(std::move(node), todo); }));
  if (!walked) return walked;
  Expression x = std::move(*walked);
  if (is_tsql_condition_statement(x)) return ensure_predicate(std::move(x));
  return x;
}

}  // namespace vernatic::transforms

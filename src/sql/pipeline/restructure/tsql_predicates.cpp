// T-SQL has no boolean values: WHERE, HAVING, ON, the operands of AND, OR and NOT and the
// conditions of a searched CASE must be predicates. Booleans become (1 = 1) and (1 = 0), any other
// value x becomes x <> 0; comparisons and other predicates stay as they are.
#include <array>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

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

// What making a predicate of one value where a condition is read does with it: a truth value is
// replaced, AND and OR hand on both operands and NOT its one (each dropping a stated type), a
// bracket hands on its content, a predicate stays and any other value x becomes x <> 0.
enum class ConditionStep { Truth, Junction, Negation, Bracket, Predicate, Value };

ConditionStep condition_step(const Expression& e) {
  switch (e.kind()) {
    case Kind::Boolean: return ConditionStep::Truth;
    case Kind::And: case Kind::Or: return ConditionStep::Junction;
    case Kind::Not: return ConditionStep::Negation;
    case Kind::Paren: return ConditionStep::Bracket;
    default: return is_predicate_kind(e.kind()) ? ConditionStep::Predicate : ConditionStep::Value;
  }
}

// The condition slots a node holds directly: a query's WHERE, HAVING and join conditions, a
// searched CASE's WHEN conditions (a simple CASE compares values, which stay values), the WHERE of
// DELETE and UPDATE. `visit` is handed each in turn and answers whether to stop; the answer is
// whether one did. One list for the rewrite and for the test of whether it would act.
template <class Node, class Visit>
bool any_condition_site(Node& node, Visit&& visit) {
  const auto where = [&](auto& clause) { return clause && visit(clause->this_); };
  if (auto* s = node.template get_if<Kind::Select>()) {
    if (where(s->where_clause) || where(s->having)) return true;
    for (auto& j : s->joins)
      if (j.on && visit(*j.on)) return true;
    return false;
  }
  if (auto* c = node.template get_if<Kind::Case>()) {
    if (c->operand) return false;
    for (auto& when : c->whens)
      if (visit(std::get<0>(when))) return true;
    return false;
  }
  if (auto* d = node.template get_if<Kind::Delete>()) return where(d->where_clause);
  if (auto* u = node.template get_if<Kind::Update>()) return where(u->where_clause);
  return false;
}

// Makes a predicate of the condition in its own slots: only a value that is no predicate is
// replaced, and a condition that is one already (nearly every one) is read, not moved. A work
// list, so that a long AND chain costs heap, not stack.
void ensure_predicate_in_place(Expression& condition, std::vector<Expression*>& todo) {
  todo.assign(1, &condition);
  while (!todo.empty()) {
    Expression& e = *todo.back();
    todo.pop_back();
    switch (condition_step(e)) {
      case ConditionStep::Truth: {
        const bool value = e.get<Kind::Boolean>().value;
        e = paren(binary<Kind::Eq>(number("1"), number(value ? "1" : "0")));
        break;
      }
      case ConditionStep::Junction: {
        BinaryOp& op = *e.get_as<BinaryOp>();
        op.inferred_type.reset();
        todo.push_back(&op.right);
        todo.push_back(&op.left);
        break;
      }
      case ConditionStep::Negation: {
        UnaryOp& op = e.get<Kind::Not>();
        op.inferred_type.reset();
        todo.push_back(&op.this_);
        break;
      }
      case ConditionStep::Bracket: todo.push_back(&e.get<Kind::Paren>().this_); break;
      case ConditionStep::Predicate: break;
      case ConditionStep::Value: e = binary<Kind::Neq>(std::move(e), number("0")); break;
    }
  }
}

// Whether ensure_predicate_in_place would change `condition`: its steps, read only. The scans
// ask it of every query, so it keeps its work list on the stack; a condition nested past that
// room counts as changing, which leaves it to the walk.
bool condition_changes(const Expression& condition) {
  std::array<const Expression*, 64> todo;
  std::size_t n = 0;
  todo[n++] = &condition;
  while (n > 0) {
    const Expression& e = *todo[--n];
    switch (condition_step(e)) {
      case ConditionStep::Truth:
      case ConditionStep::Value: return true;
      case ConditionStep::Junction: {
        const BinaryOp& op = *e.get_as<BinaryOp>();
        if (op.inferred_type || n + 2 > todo.size()) return true;
        todo[n++] = &op.right;
        todo[n++] = &op.left;
        break;
      }
      case ConditionStep::Negation: {
        const UnaryOp& op = e.get<Kind::Not>();
        if (op.inferred_type) return true;
        todo[n++] = &op.this_;
        break;
      }
      case ConditionStep::Bracket: todo[n++] = &e.get<Kind::Paren>().this_; break;
      case ConditionStep::Predicate: break;
    }
  }
  return false;
}

Expression normalize_node(Expression node, std::vector<Expression*>& todo) {
  any_condition_site(node, [&todo](Expression& condition) {
    ensure_predicate_in_place(condition, todo);
    return false;
  });
  return node;
}

}  // namespace

bool tsql_conditions_change(const Expression& node) { return any_condition_site(node, condition_changes); }

bool is_tsql_condition_statement(const Expression& statement) {
  return statement.is(Kind::And) || statement.is(Kind::Or) || statement.is(Kind::Not);
}

Expression ensure_predicate(Expression e) {
  std::vector<Expression*> todo;
  ensure_predicate_in_place(e, todo);
  return e;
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

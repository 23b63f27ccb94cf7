// SUM(a > 0), (a > 0) + (b > 0): a condition is the number 1 or 0 in some dialects (NULL where it
// is unknown), a boolean that arithmetic and SUM refuse in others, whose cast of one to an integer
// gives the same number.
#include "sql/pipeline/transforms/condition_numbers.hpp"

#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;

// A node whose value is a condition by its form; a column or a call may be a number.
bool is_condition(const Expression& e) {
  const Expression* x = &e;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  switch (x->kind()) {
    case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
    case Kind::NullSafeEq: case Kind::NullSafeNeq: case Kind::And: case Kind::Or: case Kind::Not:
    case Kind::Like: case Kind::ILike: case Kind::In: case Kind::Between: case Kind::IsNull: case Kind::Is:
    case Kind::IsTrue: case Kind::IsFalse: case Kind::Exists: case Kind::Glob:
      return true;
    default: return false;
  }
}

void as_number(Expression& e) {
  if (is_condition(e)) e = cast_node(std::move(e), int_type());
}

BinaryOp* arithmetic(Expression& e) {
  switch (e.kind()) {
    case Kind::Add: return e.get_if<Kind::Add>();
    case Kind::Sub: return e.get_if<Kind::Sub>();
    case Kind::Mul: return e.get_if<Kind::Mul>();
    case Kind::Div: return e.get_if<Kind::Div>();
    case Kind::Mod: return e.get_if<Kind::Mod>();
    default: return nullptr;
  }
}

Expression conditions_as_numbers(Expression node) {
  if (BinaryOp* b = arithmetic(node)) {
    as_number(b->left);
    as_number(b->right);
  } else if (UnaryOp* neg = node.get_if<Kind::Neg>()) {
    as_number(neg->this_);
  } else if (AggFunc* sum = node.get_if<Kind::Sum>()) {
    as_number(sum->this_);
  } else if (AggFunc* avg = node.get_if<Kind::Avg>()) {
    as_number(avg->this_);
  }
  return node;
}

}  // namespace

bool conditions_as_numbers_differ(DialectType source, DialectType target) {
  return dialect_semantics(source).conditions_are_numbers && !dialect_semantics(target).conditions_are_numbers &&
         !generator_dialect_facts(target).boolean_as_number;
}

Result<Expression> walk_conditions_as_numbers(Expression statement) {
  return rewrite_walk(std::move(statement), conditions_as_numbers);
}

}  // namespace vernatic::transforms

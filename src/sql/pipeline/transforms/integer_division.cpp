// Division of integers for targets whose `/` is exact, from sources whose `/` truncates.
#include "sql/pipeline/transforms/integer_division.hpp"

#include <string_view>
#include <utility>

#include "sql/pipeline/normalise/nodes.hpp"
#include "sql/pipeline/transforms/builders.hpp"
#include "sql/pipeline/walk.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;

bool known_integer_child(const Expression& e) {
  return maybe_grow([&] { return is_known_integer(e); });
}

bool is_integer_type(const DataType& t) {
  if (t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() || t.is<DataType::BigInt>())
    return true;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"int2", "int4", "int8", "int64", "integer", "hugeint", "ubigint", "uinteger"})
    if (normalise::iequals(custom->name, name)) return true;
  return false;
}

}  // namespace

// Only what the text itself types counts: a column's type needs a schema the transpile call
// does not have, so a column operand keeps the division as written.
bool is_known_integer(const Expression& e) {
  if (const CompactText* n = normalise::number_text(e))
    return !n->empty() && n->find_first_of(".eE") == std::string::npos;
  if (const Cast* c = e.get_if<Kind::Cast>()) return is_integer_type(c->to);
  if (const Paren* p = e.get_if<Kind::Paren>()) return known_integer_child(p->this_);
  if (const UnaryOp* u = e.get_if<Kind::Neg>()) return known_integer_child(u->this_);
  if (e.is(Kind::IntDiv)) return true;
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul, Kind::Mod}) {
    if (!e.is(k)) continue;
    const BinaryOp& op = *e.get_as<BinaryOp>();
    return known_integer_child(op.left) && known_integer_child(op.right);
  }
  return false;
}

Expression truncating_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || !is_known_integer(op->left) || !is_known_integer(op->right)) return node;
  return binary_func<Kind::IntDiv>(std::move(op->left), std::move(op->right));
}

Result<Expression> walk_truncating_division(Expression statement) {
  return rewrite_walk(std::move(statement), truncating_division);
}

}  // namespace vernatic::transforms

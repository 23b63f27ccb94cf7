// Division of integers between dialects whose `/` truncates on integers and those whose `/` is exact.
#include "sql/pipeline/transforms/integer_division.hpp"

#include <algorithm>
#include <array>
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

bool known_integer_or_null(const Expression& e) { return e.is(Kind::Null) || known_integer_child(e); }

bool is_integer_type(const DataType& t) {
  if (t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() || t.is<DataType::BigInt>())
    return true;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"int2", "int4", "int8", "int64", "integer", "hugeint", "ubigint", "uinteger"})
    if (normalise::iequals(custom->name, name)) return true;
  return false;
}

// Calls whose result is a whole number in every dialect, whatever their arguments.
constexpr std::array kIntegerResults{Kind::Count,       Kind::CountIf,    Kind::Length,          Kind::ByteLength,
                                     Kind::ArrayLength, Kind::ArraySize,  Kind::Cardinality,     Kind::Ascii,
                                     Kind::IntDiv,      Kind::RegexpCount, Kind::JsonArrayLength};
// Calls whose result has their argument's type; a SUM of a BIGINT is NUMERIC in PostgreSQL.
constexpr std::array kArgumentTyped{Kind::Min, Kind::Max, Kind::Abs, Kind::Sum};

bool is_bigint_cast(const Expression& e) {
  const Expression* x = &e;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  const Cast* c = x->get_if<Kind::Cast>();
  if (!c) return false;
  const auto* custom = c->to.get_if<DataType::Custom>();
  return c->to.is<DataType::BigInt>() ||
         (custom && (normalise::iequals(custom->name, "int8") || normalise::iequals(custom->name, "int64") ||
                     normalise::iequals(custom->name, "hugeint")));
}

const Expression* argument_of(const Expression& e) {
  if (const AggFunc* a = e.get_as<AggFunc>()) return &a->this_;
  if (const UnaryFunc* u = e.get_as<UnaryFunc>()) return &u->this_;
  return nullptr;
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
  if (std::ranges::find(kIntegerResults, e.kind()) != kIntegerResults.end()) return true;
  // A choice among whole numbers (or NULL) is whole: the guards written around a cast or a
  // divisor keep what they guard.
  if (const Case* c = e.get_if<Kind::Case>()) {
    for (const auto& [when, then] : c->whens)
      if (!known_integer_or_null(then)) return false;
    return !c->whens.empty() && (!c->else_ || known_integer_or_null(*c->else_));
  }
  if (const VarArgFunc* v = e.get_if<Kind::Coalesce>())
    return !v->expressions.empty() && std::ranges::all_of(v->expressions, known_integer_or_null);
  if (const BinaryFunc* n = e.get_if<Kind::NullIf>()) return known_integer_child(n->this_);
  if (e.is(Kind::Nvl) || e.is(Kind::IfNull)) {
    const BinaryFunc& n = *e.get_as<BinaryFunc>();
    return known_integer_or_null(n.this_) && known_integer_or_null(n.expression);
  }
  if (const Function* f = e.get_if<Kind::Function>(); f && !f->args.empty()) {
    if (normalise::iequals(f->name, "nullif")) return known_integer_child(f->args.front());
    for (std::string_view name : {"coalesce", "nvl", "ifnull"})
      if (normalise::iequals(f->name, name)) return std::ranges::all_of(f->args, known_integer_or_null);
  }
  if (std::ranges::find(kArgumentTyped, e.kind()) != kArgumentTyped.end()) {
    const Expression* arg = argument_of(e);
    return arg && !(e.is(Kind::Sum) && is_bigint_cast(*arg)) && known_integer_child(*arg);
  }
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

Expression exact_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || !is_known_integer(op->left) || !is_known_integer(op->right)) return node;
  op->left = cast_node(std::move(op->left), DataType(DataType::Double{}));
  return node;
}

Result<Expression> walk_exact_division(Expression statement) {
  return rewrite_walk(std::move(statement), exact_division);
}

}  // namespace vernatic::transforms

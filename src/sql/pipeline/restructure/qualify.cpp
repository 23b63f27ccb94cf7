// QUALIFY for targets without it: the filtered value moves into a derived table as the column
// _w, and the outer query filters on it.
#include <unordered_map>
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

bool is_window(const Expression& e) { return e.is(Kind::WindowFunction) || e.is(Kind::Window); }

bool is_comparison(Kind k) {
  return k == Kind::Eq || k == Kind::Neq || k == Kind::Lt || k == Kind::Lte || k == Kind::Gt || k == Kind::Gte;
}

// The outer projection: each item read back from _t by its name where it has one.
std::vector<Expression> outer_projection(const std::vector<Expression>& items) {
  std::vector<Expression> out;
  out.reserve(items.size());
  for (const Expression& item : items) out.push_back(outer_column(item));
  return out;
}

}  // namespace

Expression expand_alias_references(Expression e, const AliasMap& map) {
  return maybe_grow([&]() -> Expression {
    auto again = [&](Expression& child) { child = expand_alias_references(std::move(child), map); };
    switch (e.kind()) {
      case Kind::Column: {
        const Column& c = e.get<Kind::Column>();
        if (c.table()) return std::move(e);
        auto found = map.find(c.name.name);
        return found == map.end() ? std::move(e) : found->second.clone();
      }
      case Kind::Cast: case Kind::TryCast: case Kind::SafeCast:
        again(e.get_as<Cast>()->this_);
        break;
      case Kind::Paren:
        again(e.get<Kind::Paren>().this_);
        break;
      case Kind::Not: case Kind::Neg: case Kind::BitwiseNot:
        again(e.get_as<UnaryOp>()->this_);
        break;
      case Kind::IsNull:
        again(e.get<Kind::IsNull>().this_);
        break;
      case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div:
      case Kind::Mod: case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt:
      case Kind::Gte: case Kind::NullSafeEq: case Kind::NullSafeNeq: {
        BinaryOp& op = *e.get_as<BinaryOp>();
        again(op.left);
        again(op.right);
        break;
      }
      case Kind::Like: case Kind::ILike: {
        LikeOp& op = *e.get_as<LikeOp>();
        again(op.left);
        again(op.right);
        break;
      }
      case Kind::Case: {
        Case& c = e.get<Kind::Case>();
        if (c.operand) again(*c.operand);
        for (auto& when : c.whens) {
          again(std::get<0>(when));
          again(std::get<1>(when));
        }
        if (c.else_) again(*c.else_);
        break;
      }
      case Kind::In: {
        In& in = e.get<Kind::In>();
        again(in.this_);
        if (!in.query)
          for (Expression& item : in.expressions) again(item);
        break;
      }
      case Kind::Between: {
        Between& b = e.get<Kind::Between>();
        again(b.this_);
        again(b.low);
        again(b.high);
        break;
      }
      case Kind::Function:
        for (Expression& arg : e.get<Kind::Function>().args) again(arg);
        break;
      default:
        break;
    }
    return std::move(e);
  });
}

Result<Expression> eliminate_qualify(Expression statement) {
  Select* select = statement.get_if<Kind::Select>();
  if (select && select->qualify) {
    Expression condition = std::move(select->qualify->this_);
    select->qualify.reset();

    std::optional<Expression> window;  // the window that moves into the projection as it is
    Expression filter = column("_w");
    if (is_window(condition)) {
      window = std::move(condition);
    } else if (is_comparison(condition.kind())) {
      BinaryOp& op = *condition.get_as<BinaryOp>();
      // The left side is tried first: when both are windows, only the left one moves.
      if (is_window(op.left)) {
        window = std::exchange(op.left, column("_w"));
        filter = std::move(condition);
      } else if (is_window(op.right)) {
        window = std::exchange(op.right, column("_w"));
        filter = std::move(condition);
      }
    }

    name_derived_values(select->expressions);
    std::vector<Expression> outer = outer_projection(select->expressions);
    if (window) {
      select->expressions.push_back(alias(std::move(*window), "_w"));
    } else {
      // The condition moves into the projection that defines the aliases it may use.
      AliasMap map;
      for (const Expression& item : select->expressions)
        if (const Alias* a = item.get_if<Kind::Alias>()) map.try_emplace(a->alias.name, a->this_.clone());
      if (!map.empty()) condition = expand_alias_references(std::move(condition), map);
      select->expressions.push_back(alias(std::move(condition), "_w"));
    }

    Select result;
    result.expressions = std::move(outer);
    // DISTINCT applies to the rows QUALIFY keeps: inside, it would also tell apart rows by _w.
    result.distinct = std::exchange(select->distinct, false);
    // The order stays inside when the outer query cannot name its values and nothing limits rows.
    if (move_order_outward(*select, result, select->order_by ? select->order_by->expressions.size() : 0, true) ==
        OrderMove::Refused)
      return unexpected(not_rebuilt("QUALIFY under a row limit ordered by a value it does not select"));
    result.from = from_of(subquery(std::move(statement), make_identifier("_t")));
    result.where_clause = where_of(std::move(filter));
    statement = Expression::make<Kind::Select>(std::move(result));
  }
  // Only the top query is rebuilt; a QUALIFY below it would reach a target that cannot read it.
  if (any_query(statement, [](const Select& s) { return s.qualify.has_value(); }))
    return unexpected(not_rebuilt("QUALIFY"));
  return statement;
}

}  // namespace vernatic::transforms

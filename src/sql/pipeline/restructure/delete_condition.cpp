// StarRocks reads no BETWEEN in a DELETE condition: it becomes two comparisons.
#include <utility>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {

using namespace restructure;

// Rewrites BETWEEN into comparisons by recursing through AND, OR, NOT, parentheses and the
// operands of BETWEEN itself. Each node is taken by value, its children are moved out, rewritten
// and put back, so the caller must store the result where the argument came from.
Expression expand_between(Expression e) {
  return maybe_grow([&]() -> Expression {
    switch (e.kind()) {
      // An expansion standing where the BETWEEN stood is grouped as its new parent needs: an OR
      // under AND, either connective under NOT.
      case Kind::And: {
        BinaryOp& op = e.get<Kind::And>();
        op.left = and_operand(expand_between(std::move(op.left)));
        op.right = and_operand(expand_between(std::move(op.right)));
        return std::move(e);
      }
      case Kind::Or: {
        BinaryOp& op = e.get<Kind::Or>();
        // No grouping is needed here: AND binds tighter than OR, and a nested OR reads the same
        // without it.
        op.left = expand_between(std::move(op.left));
        op.right = expand_between(std::move(op.right));
        return std::move(e);
      }
      case Kind::Not: {
        UnaryOp& op = e.get<Kind::Not>();
        Expression inner = expand_between(std::move(op.this_));
        // NOT binds tighter than AND, so NOT x BETWEEN 1 AND 5 must become NOT (x >= 1 AND x <=
        // 5); bare, it would negate only x >= 1.
        op.this_ = inner.is(Kind::And) || inner.is(Kind::Or) ? paren(std::move(inner)) : std::move(inner);
        return std::move(e);
      }
      case Kind::Paren: {
        Paren& p = e.get<Kind::Paren>();
        p.this_ = expand_between(std::move(p.this_));
        return std::move(e);
      }
      case Kind::Between: {
        Between& b = e.get<Kind::Between>();
        Expression x = comparison_operand(expand_between(std::move(b.this_)));
        Expression low = comparison_operand(expand_between(std::move(b.low)));
        Expression high = comparison_operand(expand_between(std::move(b.high)));
        if (b.not_) {
          // x NOT BETWEEN 1 AND 5 gives x < 1 OR x > 5. The tested expression appears twice, and
          // the copy is taken in its own statement, before the move below empties x.
          Expression below = binary<Kind::Lt>(x.clone(), std::move(low));
          return binary<Kind::Or>(std::move(below), binary<Kind::Gt>(std::move(x), std::move(high)));
        }
        Expression from = binary<Kind::Gte>(x.clone(), std::move(low));
        return binary<Kind::And>(std::move(from), binary<Kind::Lte>(std::move(x), std::move(high)));
      }
      default:
        // The descent ends at any other kind, whose children stay as they were.
        return std::move(e);
    }
  });
}

// A statement that is no DELETE, or a DELETE without WHERE, comes back unchanged.
Expression expand_between_in_delete(Expression statement) {
  Delete* d = statement.get_if<Kind::Delete>();
  if (!d || !d->where_clause) return statement;
  d->where_clause->this_ = expand_between(std::move(d->where_clause->this_));
  return statement;
}

}  // namespace vernatic::transforms

// The walk through an expression's operands that several collectors share: each names the
// kinds it looks through, and a leaf hook takes the nodes it is after (subqueries, lambdas).
#pragma once

#include <cstdint>

#include "engine/gsp/ast.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {

namespace gsp = quorlane::gsp;

enum class Walk : std::uint8_t {
  Filter,      // the subqueries of a filter
  InSubquery,  // x IN (SELECT ...) of an output expression
  Expression,  // the scalar subqueries of an output expression
  Exists,      // the EXISTS tests of an output expression
  Lambda,      // the lambdas of an output expression
};

// Calls leaf(e) at every node reached; a leaf that returns true is not walked into.
template <class OnLeaf>
void walk_operands(const gsp::Expr& e, Walk walk, OnLeaf&& leaf) {
  auto go = [&](const gsp::Own<gsp::Expr>& x) {
    if (x) walk_operands(*x, walk, leaf);
  };
  const bool lambdas = walk == Walk::Lambda;
  vernatic::maybe_grow([&] {
    if (leaf(e)) return;
    if (const auto* is = e.as<gsp::IsCheck>()) {
      if (lambdas != (is->test == gsp::IsTest::Normalized)) return;
      if (is->test == gsp::IsTest::Unknown && walk != Walk::Expression && walk != Walk::Exists) return;
      go(is->expr);
    } else if (const auto* u = e.as<gsp::UnaryOp>()) {
      go(u->expr);
    } else if (const auto* n = e.as<gsp::Nested>()) {
      go(n->expr);
    } else if (const auto* c = e.as<gsp::Cast>()) {
      go(c->expr);
    } else if (const auto* in = e.as<gsp::InList>()) {
      go(in->expr);
      for (const gsp::Expr& x : in->list) walk_operands(x, walk, leaf);
    } else if (const auto* b = e.as<gsp::Between>()) {
      go(b->expr);
      go(b->low);
      go(b->high);
    } else if (const auto* op = e.as<gsp::BinaryOp>()) {
      go(op->left);
      go(op->right);
    } else if (const auto* aa = e.as<gsp::AnyAll>()) {
      if (walk == Walk::InSubquery || walk == Walk::Exists) return;
      go(aa->left);
      go(aa->right);
    } else if (const auto* l = e.as<gsp::Like>()) {
      if (lambdas || (l->kind != gsp::LikeKind::Like && l->kind != gsp::LikeKind::ILike)) return;
      go(l->expr);
      go(l->pattern);
    } else if (const auto* k = e.as<gsp::Case>()) {
      if (lambdas) return;
      go(k->operand);
      for (const gsp::CaseWhen& w : k->whens) {
        go(w.condition);
        go(w.result);
      }
      go(k->else_result);
    } else if (const auto* j = e.as<gsp::JsonAccess>()) {
      if (walk == Walk::Exists || lambdas) go(j->value);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (walk == Walk::Exists || f->args.kind != gsp::FunctionArguments::Kind::List) return;
      // Unnamed and name => value arguments; not those named by an expression, * or t.*.
      for (const gsp::FunctionArg& a : f->args.list.args)
        if (a.kind != gsp::FunctionArg::Kind::ExprNamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
          walk_operands(*a.arg.expr, walk, leaf);
    } else if (!lambdas) {
      return;
    } else if (const auto* p = e.as<gsp::Prior>()) {
      go(p->expr);
    } else if (const auto* co = e.as<gsp::Collate>()) {
      go(co->expr);
    } else if (const auto* d = e.as<gsp::IsDistinctFrom>()) {
      go(d->left);
      go(d->right);
    } else if (const auto* ex = e.as<gsp::Extract>()) {
      go(ex->expr);
    } else if (const auto* cf = e.as<gsp::CeilFloor>()) {
      go(cf->expr);
    } else if (const auto* t = e.as<gsp::Tuple>()) {
      for (const gsp::Expr& x : t->items) walk_operands(x, walk, leaf);
    } else if (const auto* a = e.as<gsp::ArrayLiteral>()) {
      for (const gsp::Expr& x : a->items) walk_operands(x, walk, leaf);
    } else if (const auto* nm = e.as<gsp::Named>()) {
      go(nm->expr);
    } else if (const auto* lm = e.as<gsp::Lambda>()) {
      go(lm->body);
    }
  });
}

}  // namespace quorlane::lineage

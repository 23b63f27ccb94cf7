#include "engine/planner/plan/utils.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "base/ascii.hpp"
#include "engine/planner/plan/function.hpp"
#include "sql/stack.hpp"

namespace quorlane::planner {

std::vector<ExprPtr> split_binary(const ExprPtr& e, Operator op) {
  std::vector<ExprPtr> out;
  std::vector<const ExprPtr*> stack{&e};
  while (!stack.empty()) {
    const ExprPtr& x = *stack.back();
    stack.pop_back();
    if (const auto* b = x->as<BinaryExpr>(); b && b->op == op) {
      stack.push_back(&b->right);
      stack.push_back(&b->left);
    } else {
      out.push_back(x);
    }
  }
  return out;
}

std::vector<ExprPtr> split_conjunction(const ExprPtr& e) { return split_binary(e, Operator::And); }

namespace {

ExprPtr chain(const std::vector<ExprPtr>& terms, Operator op) {
  if (terms.empty()) return nullptr;
  ExprPtr acc = terms.front();
  for (std::size_t i = 1; i < terms.size(); ++i) acc = binary(std::move(acc), op, terms[i]);
  return acc;
}

struct ColumnHash {
  std::size_t operator()(const Column& c) const { return c.hash(); }
};

}  // namespace

ExprPtr conjunction(const std::vector<ExprPtr>& terms) { return chain(terms, Operator::And); }
ExprPtr disjunction(const std::vector<ExprPtr>& terms) { return chain(terms, Operator::Or); }

std::vector<Column> expr_columns(const Expr& e) {
  // A few columns are told apart by a scan of those found; a set takes over past kScanUpTo.
  constexpr std::size_t kScanUpTo = 16;
  std::vector<Column> out;
  std::unordered_set<Column, ColumnHash> seen;
  visit(e, [&](const Expr& x) {
    const auto* c = x.as<Column>();
    if (!c) return Recursion::Continue;
    if (out.size() >= kScanUpTo) {
      if (seen.insert(*c).second) out.push_back(*c);
    } else if (std::find(out.begin(), out.end(), *c) == out.end()) {
      out.push_back(*c);
      if (out.size() == kScanUpTo) seen.insert(out.begin(), out.end());
    }
    return Recursion::Continue;
  });
  return out;
}

namespace {

using IsNull = std::function<bool(const Column&)>;

constexpr std::string_view kNullPassing[] = {
#define QL_NULL_PASSING(name) name,
#include "engine/planner/plan/null_passing.def"
#undef QL_NULL_PASSING
};

bool passes_null(const ScalarFunction& f) {
  if (!f.func) return false;
  const std::string& name = f.func->name();
  return std::any_of(std::begin(kNullPassing), std::end(kNullPassing), [&](std::string_view n) {
    return n.size() == name.size() &&
           std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == base::ascii_lower(b); });
  });
}

// NULL whenever a picked column is: the column, a cast of it, an operation with it as an
// operand that passes NULL on, a call of a function that does.
bool null_with(const Expr& e, const IsNull& is_null) {
  const Expr* x = &e;
  for (;;) {
    if (const auto* f = x->as<ScalarFunction>()) {
      if (!passes_null(*f)) return false;
      return std::any_of(f->args.begin(), f->args.end(), [&](const ExprPtr& a) {
        return vernatic::maybe_grow([&] { return null_with(*a, is_null); });
      });
    }
    if (const auto* c = x->as<Column>()) return is_null(*c);
    if (const auto* c = x->as<Cast>()) {
      x = c->expr.get();
    } else if (const auto* t = x->as<TryCast>()) {
      x = t->expr.get();
    } else if (const auto* n = x->as<Negative>()) {
      x = n->expr.get();
    } else if (const auto* a = x->as<Alias>()) {
      x = a->expr.get();
    } else if (const auto* b = x->as<BinaryExpr>()) {
      const OperatorClass k = operator_class(b->op);
      if (k != OperatorClass::Arithmetic && k != OperatorClass::Concat && k != OperatorClass::Bitwise) return false;
      if (null_with(*b->left, is_null)) return true;
      x = b->right.get();
    } else {
      return false;
    }
  }
}

bool rejecting_term(const Expr& t, const IsNull& is_null) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = t.as<IsNotNull>()) return null_with(*n->expr, is_null);
    if (const auto* b = t.as<BinaryExpr>()) {
      if (b->op == Operator::And) return rejecting_term(*b->left, is_null) || rejecting_term(*b->right, is_null);
      if (b->op == Operator::Or) return rejecting_term(*b->left, is_null) && rejecting_term(*b->right, is_null);
      const OperatorClass k = operator_class(b->op);
      if (b->op == Operator::IsDistinctFrom || b->op == Operator::IsNotDistinctFrom) return false;
      if (k != OperatorClass::Comparison && k != OperatorClass::Regex && k != OperatorClass::Containment) return false;
      return null_with(*b->left, is_null) || null_with(*b->right, is_null);
    }
    // NOT of a comparison is NULL where the comparison is.
    if (const auto* n = t.as<Not>()) {
      const auto* b = n->expr->as<BinaryExpr>();
      return b && operator_class(b->op) == OperatorClass::Comparison && b->op != Operator::IsDistinctFrom &&
             b->op != Operator::IsNotDistinctFrom && rejecting_term(*n->expr, is_null);
    }
    if (const auto* l = t.as<Like>()) return null_with(*l->expr, is_null);
    if (const auto* i = t.as<InList>()) return null_with(*i->expr, is_null);
    if (const auto* b = t.as<Between>()) return null_with(*b->expr, is_null);
    return false;
  });
}

}  // namespace

bool rejects_nulls(const Expr& predicate, const std::function<bool(const Column&)>& is_null) {
  return rejecting_term(predicate, is_null);
}

const Subquery* subquery_of(const Expr& e) {
  if (const auto* a = e.as<Exists>()) return &a->subquery;
  if (const auto* b = e.as<InSubquery>()) return &b->subquery;
  if (const auto* c = e.as<ScalarSubquery>()) return &c->subquery;
  return nullptr;
}

}  // namespace quorlane::planner

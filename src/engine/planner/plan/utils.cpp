#include "engine/planner/plan/utils.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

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

const Subquery* subquery_of(const Expr& e) {
  if (const auto* a = e.as<Exists>()) return &a->subquery;
  if (const auto* b = e.as<InSubquery>()) return &b->subquery;
  if (const auto* c = e.as<ScalarSubquery>()) return &c->subquery;
  return nullptr;
}

}  // namespace quorlane::planner

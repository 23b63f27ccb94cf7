#include "engine/planner/plan/utils.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "base/ascii.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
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

constexpr std::string_view kNullDefaulting[] = {
#define QL_NULL_DEFAULTING(name) name,
#include "engine/planner/plan/null_defaulting.def"
#undef QL_NULL_DEFAULTING
};

template <std::size_t N> bool named_in(const ScalarFunction& f, const std::string_view (&names)[N]) {
  if (!f.func) return false;
  const std::string& name = f.func->name();
  return std::any_of(std::begin(names), std::end(names), [&](std::string_view n) {
    return n.size() == name.size() &&
           std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == base::ascii_lower(b); });
  });
}

// The columns taken as NULL: those picked, or, within a subquery, only the outer query's
// columns it refers to (its own columns keep their values).
struct Nulls {
  const IsNull& is_null;
  bool outer_only = false;
  bool defaults = true;
  bool operator()(const Column& c) const { return !outer_only && is_null(c); }
  bool operator()(const OuterReferenceColumn& o) const { return outer_only && is_null(o.column); }
};

// NULL whenever a picked column is: the column, a cast of it, an operation with it as an
// operand that passes NULL on, a call of a function that does.
bool null_with(const Expr& e, const Nulls& is_null) {
  const Expr* x = &e;
  for (;;) {
    if (const auto* f = x->as<ScalarFunction>()) {
      if (!named_in(*f, kNullPassing)) return false;
      return std::any_of(f->args.begin(), f->args.end(), [&](const ExprPtr& a) {
        return vernatic::maybe_grow([&] { return null_with(*a, is_null); });
      });
    }
    if (const auto* c = x->as<Column>()) return is_null(*c);
    if (const auto* o = x->as<OuterReferenceColumn>()) return is_null(*o);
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

// What an operand is while the picked columns are NULL: NULL, or a constant it falls back to
// (COALESCE(o.x, 0) is 0), or none when it keeps a value of its own.
struct WhenNull {
  const ScalarValue* value = nullptr;  // null: the operand is NULL
  bool defaulted = false;              // a NULL column was passed over to reach the constant
};

std::optional<WhenNull> when_null(const Expr& e, const Nulls& is_null) {
  if (null_with(e, is_null)) return WhenNull{};
  const Expr* x = &e;
  while (const auto* c = x->as<Cast>()) x = c->expr.get();
  if (const auto* l = x->as<Literal>()) {
    if (l->value.is_null()) return WhenNull{};
    return WhenNull{&l->value, false};
  }
  const auto* f = x->as<ScalarFunction>();
  if (!f || !is_null.defaults || !named_in(*f, kNullDefaulting)) return std::nullopt;
  bool passed = false;
  for (const ExprPtr& a : f->args) {
    const std::optional<WhenNull> w = vernatic::maybe_grow([&] { return when_null(*a, is_null); });
    if (!w) return std::nullopt;
    if (w->value) return WhenNull{w->value, passed || w->defaulted};
    passed = true;
  }
  return WhenNull{};
}

std::optional<Ordering> order_of(const ScalarValue& a, const ScalarValue& b) {
  const auto number = [](const ScalarValue& v) -> std::optional<double> {
    if (auto d = v.as_double()) return d;
    if (auto i = v.as_int64()) return static_cast<double>(*i);
    if (auto u = v.as_uint64()) return static_cast<double>(*u);
    return std::nullopt;
  };
  if (auto x = number(a), y = number(b); x && y)
    return *x < *y ? Ordering::Less : *x > *y ? Ordering::Greater : Ordering::Equal;
  return a.partial_cmp(b);
}

enum class Truth { False, True, Unknown };

// A comparison's value on the rows where the picked columns are NULL, when it is one value
// on all of them and a picked column bears on it.
std::optional<Truth> comparison_when_null(const BinaryExpr& b, const Nulls& is_null) {
  const std::optional<WhenNull> l = when_null(*b.left, is_null);
  const std::optional<WhenNull> r = when_null(*b.right, is_null);
  if ((l && !l->value) || (r && !r->value)) {
    // NULL beside an operand that may be anything: unknown, unless the other side is a NULL
    // constant too (then no picked column decides it).
    if (null_with(*b.left, is_null) || null_with(*b.right, is_null)) return Truth::Unknown;
    return std::nullopt;
  }
  if (!l || !r || !(l->defaulted || r->defaulted)) return std::nullopt;
  const std::optional<Ordering> o = order_of(*l->value, *r->value);
  if (!o) return std::nullopt;
  bool v = false;
  switch (b.op) {
    case Operator::Eq: v = *o == Ordering::Equal; break;
    case Operator::NotEq: v = *o != Ordering::Equal; break;
    case Operator::Lt: v = *o == Ordering::Less; break;
    case Operator::LtEq: v = *o != Ordering::Greater; break;
    case Operator::Gt: v = *o == Ordering::Greater; break;
    case Operator::GtEq: v = *o != Ordering::Less; break;
    default: return std::nullopt;
  }
  return v ? Truth::True : Truth::False;
}

bool rejecting_term(const Expr& t, const Nulls& is_null);

// EXISTS over rows the subquery keeps only where an outer column it compares is not NULL:
// with those columns NULL it finds no row.
bool empty_when_null(const LogicalPlan& sub, const Nulls& nulls) {
  const Nulls outer{nulls.is_null, true, nulls.defaults};
  for (const LogicalPlan* p = &sub; p;) {
    if (const auto* f = p->as<plan::Filter>()) {
      if (f->predicate && rejecting_term(*f->predicate, outer)) return true;
    } else if (const auto* j = p->as<plan::Join>()) {
      if (j->join_type == JoinType::Inner && j->filter && rejecting_term(*j->filter, outer)) return true;
      return false;
    } else if (!p->is<plan::Projection>() && !p->is<plan::SubqueryAlias>() && !p->is<plan::Sort>() &&
               !p->is<plan::Distinct>()) {
      // An aggregate gives its row without input; a limit may be an offset past nothing.
      return false;
    }
    const std::vector<PlanPtr> in = p->inputs();
    p = in.size() == 1 ? in.front().get() : nullptr;
  }
  return false;
}

bool rejecting_term(const Expr& t, const Nulls& is_null) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = t.as<IsNotNull>()) return null_with(*n->expr, is_null);
    if (const auto* b = t.as<BinaryExpr>()) {
      if (b->op == Operator::And) return rejecting_term(*b->left, is_null) || rejecting_term(*b->right, is_null);
      if (b->op == Operator::Or) return rejecting_term(*b->left, is_null) && rejecting_term(*b->right, is_null);
      const OperatorClass k = operator_class(b->op);
      if (b->op == Operator::IsDistinctFrom || b->op == Operator::IsNotDistinctFrom) return false;
      if (k == OperatorClass::Comparison) {
        const std::optional<Truth> v = comparison_when_null(*b, is_null);
        return v && *v != Truth::True;
      }
      if (k != OperatorClass::Regex && k != OperatorClass::Containment) return false;
      return null_with(*b->left, is_null) || null_with(*b->right, is_null);
    }
    // NOT of a comparison is NULL where the comparison is, and FALSE where it is TRUE.
    if (const auto* n = t.as<Not>()) {
      const auto* b = n->expr->as<BinaryExpr>();
      if (b && operator_class(b->op) == OperatorClass::Comparison && b->op != Operator::IsDistinctFrom &&
          b->op != Operator::IsNotDistinctFrom) {
        const std::optional<Truth> v = comparison_when_null(*b, is_null);
        return v && *v != Truth::False;
      }
      // NOT (x IN (subquery)) is NULL too where the subquery has rows, and TRUE where it has none.
      return false;
    }
    if (const auto* l = t.as<Like>()) return null_with(*l->expr, is_null);
    if (const auto* i = t.as<InList>()) return null_with(*i->expr, is_null);
    if (const auto* b = t.as<Between>()) return null_with(*b->expr, is_null);
    // x IN (subquery), x op ANY (subquery): FALSE over no rows, NULL over some. ALL and NOT IN
    // are TRUE over no rows.
    if (const auto* i = t.as<InSubquery>()) return !i->negated && !i->all && i->expr && null_with(*i->expr, is_null);
    if (const auto* e = t.as<Exists>()) return !e->negated && e->subquery.plan && !is_null.outer_only &&
                                               empty_when_null(*e->subquery.plan, is_null);
    return false;
  });
}

}  // namespace

bool defaults_nulls(const ScalarFunction& f) { return named_in(f, kNullDefaulting); }

bool rejects_nulls(const Expr& predicate, const std::function<bool(const Column&)>& is_null, bool defaults) {
  return rejecting_term(predicate, Nulls{is_null, false, defaults});
}

const Subquery* subquery_of(const Expr& e) {
  if (const auto* a = e.as<Exists>()) return &a->subquery;
  if (const auto* b = e.as<InSubquery>()) return &b->subquery;
  if (const auto* c = e.as<ScalarSubquery>()) return &c->subquery;
  return nullptr;
}

}  // namespace quorlane::planner

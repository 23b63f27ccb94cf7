// Types and nullability of expressions against the schema of their input.
#include <optional>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"
#include "sql/stack.hpp"

namespace quorlane::planner {

namespace {

// How a unary kind maps its operand to a result. Operand keeps the operand's type, while Boolean
// and Test both yield a boolean; they differ in nullability, where Test is never null and Boolean
// follows its operand. None fills the slots of kinds declared through QL_EXPR.
enum class UnaryResult : std::uint8_t { None, Boolean, Test, Operand };
// Indexed by the numeric value of ExprKind, so the entries must stand in enumerator order. A
// shifted entry would silently give one kind the result of another.
constexpr UnaryResult kUnaryResult[] = {
#define QL_EXPR(kind) UnaryResult::None,
#define QL_UNARY(kind, before, after, result) UnaryResult::result,
#include "engine/planner/plan/exprs.def"
};

// Two separate recursive walks over an expression tree, one for its type and one for its
// nullability, both resolving columns against the same schema. The first error met ends a walk and
// is handed up unchanged. Nothing is cached between calls.
class Typer {
 public:
  explicit Typer(const PlanSchema& schema) : schema_(schema) {}

  // Overloads descend by calling this rather than type_of directly, so every level of recursion
  // passes through maybe_grow and deep trees do not depend on the initial stack.
  Result<DataType> type(const Expr& e) {
    return vernatic::maybe_grow([&] { return e.visit([&](const auto& n) { return type_of(n); }); });
  }

  Result<bool> nullable(const Expr& e) {
    return vernatic::maybe_grow([&] { return e.visit([&](const auto& n) { return nullable_of(n); }); });
  }

  // One type per item in the same order; an empty list gives an empty vector.
  Result<std::vector<DataType>> types(const std::vector<ExprPtr>& items) {
    std::vector<DataType> out;
    out.reserve(items.size());
    for (const ExprPtr& e : items) {
      auto t = type(*e);
      if (!t) return fail(std::move(t).error());
      out.push_back(std::move(*t));
    }
    return out;
  }

 private:
  // Null pointers are skipped and count as not nullable. The loop does not stop at the first
  // nullable item, so an error in a later one is still reported.
  Result<bool> any_nullable(std::initializer_list<const Expr*> items) {
    bool any = false;
    for (const Expr* e : items) {
      if (!e) continue;
      auto n = nullable(*e);
      if (!n) return n;
      any |= *n;
    }
    return any;
  }

  // --- types ---

  Result<DataType> type_of(const Alias& a) { return type(*a.expr); }

  // A column's type is whatever the schema field says; a failed lookup becomes the error of the
  // whole expression.
  Result<DataType> type_of(const Column& c) {
    auto i = schema_.index_of(c.relation, c.name);
    if (!i) return fail(std::move(i).error());
    return schema_.at(*i).field.data_type();
  }

  // An outer column carries its own type and is not looked up in schema_.
  Result<DataType> type_of(const OuterReferenceColumn& o) { return o.type; }
  Result<DataType> type_of(const Literal& l) { return l.value.data_type(); }

  Result<DataType> type_of(const BinaryExpr& top) {
    // With no binary expression on the left there is just one pair to combine, so the spine vector
    // is not needed.
    if (!top.left->is<BinaryExpr>()) {
      auto l = type(*top.left);
      if (!l) return l;
      auto r = type(*top.right);
      if (!r) return r;
      auto t = binary_types(*l, top.op, *r);
      if (!t) return fail(std::move(t).error());
      return std::move(t->result);
    }
    // Fold up the left spine in a loop: the type of a long chain needs no deep recursion.
    std::vector<const BinaryExpr*> spine{&top};
    while (const auto* b = spine.back()->left->as<BinaryExpr>()) spine.push_back(b);
    auto left = type(*spine.back()->left);
    if (!left) return left;
    DataType acc = std::move(*left);
    // The spine was collected from the top down, so it is walked in reverse to apply the innermost
    // operator first. For ((a + b) + c) + d, acc starts as the type of a and then takes in b, c
    // and d. Right operands still recurse through type().
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      auto right = type(*(*it)->right);
      if (!right) return right;
      auto t = binary_types(acc, (*it)->op, *right);
      if (!t) return fail(std::move(t).error());
      acc = std::move(t->result);
    }
    return acc;
  }

  template <ExprKind K>
  Result<DataType> type_of(const UnaryExpr<K>& u) {
    auto t = type(*u.expr);
    if (!t) return t;
    // The operand was typed first even when the answer is a fixed boolean, so its errors still
    // surface.
    if (kUnaryResult[static_cast<std::size_t>(K)] == UnaryResult::Operand) return t;
    return DataType::boolean();
  }

  Result<DataType> type_of(const Between& b) {
    for (const ExprPtr* e : {&b.expr, &b.low, &b.high})
      if (auto t = type(**e); !t) return t;
    return DataType::boolean();
  }

  // The operand and the WHEN expressions are typed only to surface their errors; just the THEN and
  // ELSE types decide the result.
  Result<DataType> type_of(const Case& c) {
    std::vector<DataType> results;
    if (c.operand)
      if (auto t = type(*c.operand); !t) return t;
    for (const WhenThen& wt : c.when_then) {
      if (auto t = type(*wt.when); !t) return t;
      auto t = type(*wt.then);
      if (!t) return t;
      results.push_back(std::move(*t));
    }
    if (c.else_expr) {
      auto t = type(*c.else_expr);
      if (!t) return t;
      results.push_back(std::move(*t));
    }
    auto common = common_type(results);
    if (!common) return fail(PlanError::make(Msg::common_type, shown_type(results.front()), shown_type(results.back()), "CASE"));
    return *common;
  }

  // Both cast kinds share this check and yield the target type; they differ only in nullability.
  template <ExprKind K>
  Result<DataType> type_of(const CastExpr<K>& c) {
    auto from = type(*c.expr);
    if (!from) return from;
    if (!can_cast(*from, c.type)) return fail(PlanError::make(Msg::cast_unsupported, shown_type(*from), shown_type(c.type)));
    return c.type;
  }

  template <ExprKind K>
  Result<DataType> type_of(const PatternMatch<K>& p) {
    auto l = type(*p.expr);
    if (!l) return l;
    auto r = type(*p.pattern);
    if (!r) return r;
    // Every pattern kind is checked as a regex match. Only failure matters here, since the result
    // is boolean in any case.
    auto t = binary_types(*l, Operator::RegexMatch, *r);
    if (!t) return fail(std::move(t).error());
    return DataType::boolean();
  }

  // The function receives the argument expressions and the schema besides the types, so its return
  // type may depend on more than the types.
  Result<DataType> type_of(const ScalarFunction& f) {
    auto args = types(f.args);
    if (!args) return fail(std::move(args).error());
    return f.func->return_type_from_exprs(f.args, schema_, *args);
  }

  Result<DataType> type_of(const AggregateFunction& a) {
    auto args = types(a.args);
    if (!args) return fail(std::move(args).error());
    // The filter has no influence on the return type; it is typed for its errors.
    if (a.filter)
      if (auto t = type(*a.filter); !t) return t;
    return a.func->return_type(*args);
  }

  Result<DataType> type_of(const WindowFunction& w) {
    auto args = types(w.args);
    if (!args) return fail(std::move(args).error());
    if (w.fun.aggregate) return w.fun.aggregate->return_type(*args);
    if (w.fun.window) return w.fun.window->return_type(*args);
    return fail(PlanError::internal("window call without a function"));
  }

  Result<DataType> type_of(const InList& i) {
    if (auto t = type(*i.expr); !t) return t;
    for (const ExprPtr& e : i.list)
      if (auto t = type(*e); !t) return t;
    return DataType::boolean();
  }

  Result<DataType> type_of(const Exists&) { return DataType::boolean(); }

  Result<DataType> type_of(const InSubquery& i) {
    if (auto t = type(*i.expr); !t) return t;
    return DataType::boolean();
  }

  Result<DataType> type_of(const ScalarSubquery& s) {
    // The column is read from the subquery plan's own schema, not from schema_, and there must be
    // exactly one.
    const PlanSchema& sub = s.subquery.plan->schema();
    if (sub.size() != 1) return fail(PlanError::make(Msg::scalar_subquery_width, sub.size()));
    return sub.at(0).field.data_type();
  }

  Result<DataType> type_of(const Wildcard&) { return fail(PlanError::make(Msg::no_type, "Wildcard")); }
  Result<DataType> type_of(const GroupingSet&) { return fail(PlanError::make(Msg::no_type, "GroupingSet")); }
  // A placeholder with no type yet is given the null type instead of an error.
  Result<DataType> type_of(const Placeholder& p) { return p.type ? *p.type : DataType::null(); }
  Result<DataType> type_of(const Lambda&) { return DataType::null(); }
  Result<DataType> type_of(const LambdaVariable&) { return DataType::null(); }

  // A list yields its element type, so a list of integers becomes an integer. Structs and nulls
  // pass through unchanged, and other types are refused.
  Result<DataType> type_of(const Unnest& u) {
    auto t = type(*u.expr);
    if (!t) return t;
    switch (t->kind()) {
      case TypeKind::List: return t->list_item().data_type();
      case TypeKind::Struct:
      case TypeKind::Null: return t;
      default: return fail(PlanError::make(Msg::unnest_non_list));
    }
  }

  // --- nullability ---

  Result<bool> nullable_of(const Alias& a) { return nullable(*a.expr); }

  Result<bool> nullable_of(const Column& c) {
    auto i = schema_.index_of(c.relation, c.name);
    if (!i) return fail(std::move(i).error());
    return schema_.at(*i).field.is_nullable();
  }

  Result<bool> nullable_of(const OuterReferenceColumn&) { return true; }
  Result<bool> nullable_of(const Literal& l) { return l.value.is_null(); }

  // Same spine walk as for types, but the order of operands does not affect the answer: one
  // nullable operand makes the chain nullable, whatever the operators.
  Result<bool> nullable_of(const BinaryExpr& top) {
    std::vector<const BinaryExpr*> spine{&top};
    while (const auto* b = spine.back()->left->as<BinaryExpr>()) spine.push_back(b);
    auto acc = nullable(*spine.back()->left);
    if (!acc) return acc;
    bool any = *acc;
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      auto r = nullable(*(*it)->right);
      if (!r) return r;
      any |= *r;
    }
    return any;
  }

  template <ExprKind K>
  Result<bool> nullable_of(const UnaryExpr<K>& u) {
    // Answered without visiting the operand, so an error inside it does not appear here, only in
    // type().
    if (kUnaryResult[static_cast<std::size_t>(K)] == UnaryResult::Test) return false;
    return nullable(*u.expr);
  }

  Result<bool> nullable_of(const Between& b) { return any_nullable({b.expr.get(), b.low.get(), b.high.get()}); }

  Result<bool> nullable_of(const Case& c) {
    // Without ELSE, a row that matches no branch yields null.
    if (!c.else_expr) return true;
    for (const WhenThen& wt : c.when_then) {
      auto n = nullable(*wt.then);
      // Returns early on either an error or a nullable branch. For CASE WHEN p THEN 1 ELSE NULL
      // END, the 1 is not nullable, so the loop ends and the ELSE literal makes the result
      // nullable.
      if (!n || *n) return n;
    }
    return nullable(*c.else_expr);
  }

  Result<bool> nullable_of(const Cast& c) { return nullable(*c.expr); }
  // Nullable even over a non-null input, because a failed conversion gives null.
  Result<bool> nullable_of(const TryCast&) { return true; }

  template <ExprKind K>
  Result<bool> nullable_of(const PatternMatch<K>& p) {
    return any_nullable({p.expr.get(), p.pattern.get()});
  }

  Result<bool> nullable_of(const ScalarFunction& f) { return f.func->is_nullable(f.args, schema_); }
  Result<bool> nullable_of(const AggregateFunction& a) { return a.func->is_nullable(); }

  Result<bool> nullable_of(const WindowFunction& w) {
    if (w.fun.aggregate) return w.fun.aggregate->is_nullable();
    return w.fun.window ? w.fun.window->is_nullable() : true;
  }

  // A null in the list can make the result null when nothing matches: with a non-null x, x IN (1,
  // NULL) passes x and 1, then returns true at NULL.
  Result<bool> nullable_of(const InList& i) {
    auto n = nullable(*i.expr);
    if (!n || *n) return n;
    for (const ExprPtr& e : i.list) {
      auto m = nullable(*e);
      if (!m || *m) return m;
    }
    return false;
  }

  Result<bool> nullable_of(const Exists&) { return false; }
  Result<bool> nullable_of(const InSubquery& i) { return nullable(*i.expr); }
  // A scalar subquery that returns no row yields null, whatever its column says.
  Result<bool> nullable_of(const ScalarSubquery&) { return true; }
  Result<bool> nullable_of(const Wildcard&) { return true; }
  Result<bool> nullable_of(const GroupingSet&) { return true; }
  Result<bool> nullable_of(const Placeholder&) { return true; }
  Result<bool> nullable_of(const Unnest&) { return true; }
  Result<bool> nullable_of(const Lambda&) { return true; }
  Result<bool> nullable_of(const LambdaVariable&) { return true; }

  // Held by reference, so the schema must outlive the Typer.
  const PlanSchema& schema_;
};

}  // namespace

// Builds a fresh Typer per call, so asking for both type and nullability walks the tree twice.
Result<DataType> data_type(const Expr& e, const PlanSchema& schema) { return Typer(schema).type(e); }

Result<bool> nullable(const Expr& e, const PlanSchema& schema) { return Typer(schema).nullable(e); }

Result<QualifiedField> to_field(const Expr& e, const PlanSchema& schema) {
  // A bare column returns the schema's own field, which keeps its qualifier. An alias over a
  // column does not take this path.
  if (const auto* c = e.as<Column>()) {
    auto i = schema.index_of(c->relation, c->name);
    if (!i) return fail(std::move(i).error());
    return schema.at(*i);
  }
  Typer typer(schema);
  auto t = typer.type(e);
  if (!t) return fail(std::move(t).error());
  auto n = typer.nullable(e);
  if (!n) return fail(std::move(n).error());
  std::string name;
  // An alias supplies its name verbatim; other expressions get theirs from schema_name, which can
  // fail.
  if (const auto* a = e.as<Alias>()) {
    name = a->name;
  } else {
    auto s = schema_name(e);
    if (!s) return fail(std::move(s).error());
    name = std::move(*s);
  }
  // Computed fields have no qualifier: t.a AS b becomes plain b with the type and nullability of
  // t.a.
  return QualifiedField{std::nullopt, Field(std::move(name), std::move(*t), *n)};
}

}  // namespace quorlane::planner

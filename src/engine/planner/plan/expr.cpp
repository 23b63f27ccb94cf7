/*
 * Makes expression nodes and takes them apart again, and writes window frames as text. The
 * constructor functions fill in a record and pass it through make_expr to share_node, which puts
 * it in a shared, constant Expr; they check nothing about types or names. When the last handle
 * goes, the destructor hands the children over to a graveyard instead of letting them be destroyed
 * from inside their parent.
 */
#include "engine/planner/plan/expr.hpp"

#include <array>
#include <functional>

#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/lifetime.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner {

namespace {

// Indexed by ExprKind, which is generated from the same list in the same order. The size is taken
// from LambdaVariable, so that has to stay the last kind: one added after it would give more names
// than the array holds and not compile.
constexpr std::array<std::string_view, static_cast<std::size_t>(ExprKind::LambdaVariable) + 1> kKindNames = {
#define QL_EXPR(kind) #kind,
#define QL_UNARY(kind, before, after, result) #kind,
#include "engine/planner/plan/exprs.def"
};

// Moves a dying node's children into the graveyard and leaves empty handles behind. For (a AND b)
// AND c it hands over a AND b and c; a AND b is not entered here, so a long chain does not nest
// one destructor call per level.
void bury_expr(detail::Graveyard& g, void* node) {
  detail::visit_node(*static_cast<Expr::Node*>(node), [&](auto& n) {
    using T = std::decay_t<decltype(n)>;
    T::children(n, [&](ExprPtr& c) {
      if (c) g.exprs.push_back(std::move(c));
    });
    // children() does not report a subquery's plan, so the records that have one need this extra
    // step.
    if constexpr (requires { n.subquery; }) {
      if (n.subquery.plan) g.plans.push_back(std::move(n.subquery.plan));
    }
  });
}

}  // namespace

std::string_view expr_kind_name(ExprKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// The body runs before node_ itself is destroyed, so the handles must be moved out here for the
// member's destructor to find them empty.
Expr::~Expr() { detail::with_graveyard(bury_expr, &node_); }

ExprPtr share_node(Expr::Node node) { return std::make_shared<const Expr>(std::move(node)); }

std::string Expr::to_string() const { return display(*this); }

// Relation q and name a give q.a. The name is added as it is, without quotes, so an unqualified
// column whose name contains a dot can read like a qualified one; compare columns with ==, not by
// this text.
std::string Column::flat_name() const {
  if (!relation) return name;
  std::string out = relation->to_string();
  out += '.';
  out += name;
  return out;
}

// Covers the same two fields as ==, so equal columns hash alike; a missing relation counts as 0.
std::size_t Column::hash() const {
  std::size_t h = std::hash<std::string>{}(name);
  hash_mix(h, relation ? relation->hash() : 0);
  return h;
}

WindowFrame WindowFrame::default_for(bool has_order_by) {
  WindowFrame f;
  // A default ScalarValue is the untyped NULL, which makes this bound UNBOUNDED.
  f.start = {FrameBound::Kind::Preceding, ScalarValue()};
  if (has_order_by) {
    f.units = FrameUnits::Range;
    f.end = {FrameBound::Kind::CurrentRow, ScalarValue()};
  } else {
    f.units = FrameUnits::Rows;
    f.end = {FrameBound::Kind::Following, ScalarValue()};
  }
  return f;
}

namespace {

// The offset of CURRENT ROW is never read. For the other kinds a null offset gives UNBOUNDED
// PRECEDING or UNBOUNDED FOLLOWING.
void append_bound(std::string& out, const FrameBound& b) {
  if (b.kind == FrameBound::Kind::CurrentRow) {
    out += "CURRENT ROW";
    return;
  }
  out += b.offset.is_null() ? "UNBOUNDED" : b.offset.value_text();
  out += b.kind == FrameBound::Kind::Preceding ? " PRECEDING" : " FOLLOWING";
}

}  // namespace

std::string WindowFrame::display() const {
  std::string out = units == FrameUnits::Rows ? "ROWS" : units == FrameUnits::Range ? "RANGE" : "GROUPS";
  out += " BETWEEN ";
  append_bound(out, start);
  out += " AND ";
  append_bound(out, end);
  return out;
}

// The aggregate goes first if both are set. With neither, the result refers to a static empty
// string, so the reference stays valid.
const std::string& WindowFunctionDefinition::name() const {
  static const std::string kNone;
  if (aggregate) return aggregate->name();
  if (window) return window->name();
  return kNone;
}

// --- constructors ---

ExprPtr col(std::string name) { return make_expr(Column{std::nullopt, std::move(name)}); }
ExprPtr col(TableReference relation, std::string name) {
  return make_expr(Column{std::move(relation), std::move(name)});
}
ExprPtr col(Column column) { return make_expr(std::move(column)); }
ExprPtr lit(ScalarValue value) { return make_expr(Literal{std::move(value)}); }
ExprPtr lit_int64(std::int64_t v) { return lit(ScalarValue::int64(v)); }
ExprPtr lit_utf8(std::string v) { return lit(ScalarValue::utf8(std::move(v))); }
ExprPtr lit_bool(bool v) { return lit(ScalarValue::boolean(v)); }
ExprPtr null_lit() { return lit(ScalarValue()); }
ExprPtr alias(ExprPtr e, std::string name) { return make_expr(Alias{std::move(e), std::move(name)}); }
ExprPtr outer_ref(DataType type, Column column) {
  return make_expr(OuterReferenceColumn{std::move(type), std::move(column)});
}
ExprPtr binary(ExprPtr l, Operator op, ExprPtr r) { return make_expr(BinaryExpr{std::move(l), op, std::move(r)}); }
ExprPtr and_(ExprPtr l, ExprPtr r) { return binary(std::move(l), Operator::And, std::move(r)); }
ExprPtr or_(ExprPtr l, ExprPtr r) { return binary(std::move(l), Operator::Or, std::move(r)); }
ExprPtr eq(ExprPtr l, ExprPtr r) { return binary(std::move(l), Operator::Eq, std::move(r)); }
ExprPtr not_(ExprPtr e) { return unary<ExprKind::Not>(std::move(e)); }
ExprPtr is_null(ExprPtr e) { return unary<ExprKind::IsNull>(std::move(e)); }
ExprPtr is_not_null(ExprPtr e) { return unary<ExprKind::IsNotNull>(std::move(e)); }
ExprPtr negative(ExprPtr e) { return unary<ExprKind::Negative>(std::move(e)); }
ExprPtr between(ExprPtr e, ExprPtr low, ExprPtr high, bool negated) {
  return make_expr(Between{std::move(e), negated, std::move(low), std::move(high)});
}
// A null operand or else_expr means that part is absent. With one WHEN, an operand without ELSE
// and an ELSE without operand both have three children; attrs() records which part is there and
// keeps the two apart.
ExprPtr case_(ExprPtr operand, std::vector<WhenThen> when_then, ExprPtr else_expr) {
  return make_expr(Case{std::move(operand), std::move(when_then), std::move(else_expr)});
}
ExprPtr cast(ExprPtr e, DataType type, bool written) { return make_expr(Cast{std::move(e), std::move(type), written}); }
ExprPtr try_cast(ExprPtr e, DataType type, bool written) {
  return make_expr(TryCast{std::move(e), std::move(type), written});
}

// The caller must pass the type e really has as `from`; it is not checked. Returning the same
// handle when nothing changes lets rewrites see by pointer that the subtree is unchanged.
ExprPtr coerce(ExprPtr e, const DataType& from, const DataType& to) {
  if (from == to) return e;
  if (const auto* l = e->as<Literal>(); l && l->value.data_type().is_null()) return e;
  // Leaves `written` false, which marks the cast as the planner's own.
  return cast(std::move(e), to);
}

ExprPtr like(ExprPtr e, ExprPtr pattern, bool negated, bool case_insensitive, std::optional<std::string> escape) {
  return make_expr(Like{negated, std::move(e), std::move(pattern), std::move(escape), case_insensitive});
}
ExprPtr similar_to(ExprPtr e, ExprPtr pattern, bool negated, std::optional<std::string> escape) {
  return make_expr(SimilarTo{negated, std::move(e), std::move(pattern), std::move(escape), false});
}
// Leaves arg_names empty, so this makes a call by position; names have to be set in the record
// before it becomes a node.
ExprPtr call(ScalarUdfPtr func, std::vector<ExprPtr> args) {
  return make_expr(ScalarFunction{std::move(func), std::move(args)});
}
ExprPtr aggregate(AggregateUdfPtr func, std::vector<ExprPtr> args, bool distinct, ExprPtr filter,
                  std::vector<SortExpr> order_by, std::optional<NullTreatment> null_treatment, bool within_group) {
  return make_expr(AggregateFunction{std::move(func), std::move(args), distinct, std::move(filter),
                                     std::move(order_by), null_treatment, within_group});
}
ExprPtr window(WindowFunctionDefinition fun, std::vector<ExprPtr> args, std::vector<ExprPtr> partition_by,
               std::vector<SortExpr> order_by, std::optional<WindowFrame> frame,
               std::optional<NullTreatment> null_treatment) {
  // Must come before the next statement, which moves order_by away. A call with an ORDER BY and no
  // frame gets RANGE up to CURRENT ROW.
  WindowFrame f = frame ? *frame : WindowFrame::default_for(!order_by.empty());
  return make_expr(WindowFunction{std::move(fun), std::move(args), std::move(partition_by), std::move(order_by),
                                  std::move(f), null_treatment});
}
ExprPtr in_list(ExprPtr e, std::vector<ExprPtr> list, bool negated) {
  return make_expr(InList{std::move(e), std::move(list), negated});
}
ExprPtr exists(PlanPtr subquery, bool negated) { return make_expr(Exists{Subquery{std::move(subquery)}, negated}); }
ExprPtr in_subquery(ExprPtr e, PlanPtr subquery, bool negated) {
  return make_expr(InSubquery{std::move(e), Subquery{std::move(subquery)}, negated});
}
// With Eq and `all` false this builds the same record as in_subquery, so = ANY counts as IN. <>
// ALL keeps its operator and is not turned into a negated IN.
ExprPtr quantified_subquery(ExprPtr e, Operator op, bool all, PlanPtr subquery) {
  return make_expr(InSubquery{std::move(e), Subquery{std::move(subquery)}, false, op, all});
}
ExprPtr scalar_subquery(PlanPtr subquery) { return make_expr(ScalarSubquery{Subquery{std::move(subquery)}}); }
ExprPtr wildcard(std::optional<TableReference> qualifier, WildcardOptions options) {
  return make_expr(Wildcard{std::move(qualifier), std::move(options)});
}
ExprPtr grouping_set(GroupingSet::Kind kind, std::vector<std::vector<ExprPtr>> sets) {
  return make_expr(GroupingSet{kind, std::move(sets)});
}
ExprPtr placeholder(std::string id, std::optional<DataType> type) {
  return make_expr(Placeholder{std::move(id), std::move(type)});
}
ExprPtr unnest(ExprPtr e) { return make_expr(Unnest{std::move(e)}); }
// The body refers to a parameter through a lambda_variable of the same name. The names are part of
// equality, so x -> x and y -> y are different expressions.
ExprPtr lambda(std::vector<std::string> params, ExprPtr body) { return make_expr(Lambda{std::move(params), std::move(body)}); }
ExprPtr lambda_variable(std::string name) { return make_expr(LambdaVariable{std::move(name)}); }

}  // namespace quorlane::planner

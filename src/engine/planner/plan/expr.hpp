// Planned expressions.
//
// An Expr is one of the kinds of exprs.def, each a small record whose children are shared
// expression handles. Expressions never change once built; a rewrite builds new nodes and
// shares the unchanged subtrees. Walks, comparison, hashing, display and destruction do not
// recurse on the caller's stack along the long left-deep operator chains SQL produces
// (a AND b AND c ...), and grow the stack for the other deep shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/planner/plan/fwd.hpp"
#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/operator.hpp"
#include "engine/planner/types/scalar_value.hpp"
#include "engine/planner/types/schema.hpp"
#include "engine/planner/types/table_reference.hpp"

namespace quorlane::planner {

enum class ExprKind : std::uint8_t {
#define QL_EXPR(kind) kind,
#define QL_UNARY(kind, before, after, result) kind,
#include "engine/planner/plan/exprs.def"
};

// "BinaryExpr", "Column" ...: the kind's name in texts such as "Unsupported SQL expression".
std::string_view expr_kind_name(ExprKind kind);

// --- the parts records share ---

struct Column {
  std::optional<TableReference> relation;
  std::string name;

  // q.name, or the name alone.
  std::string flat_name() const;
  friend bool operator==(const Column&, const Column&) = default;
  std::size_t hash() const;
  // As an expression record (see below).
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::tie(relation, name); }
};

// An ORDER BY item; not an expression of its own.
struct SortExpr {
  ExprPtr expr;
  bool asc = true;
  bool nulls_first = false;
  // The query said where NULLs go. SQL text leaves the clause out otherwise: the dialect's own
  // placement is what the planner took, and some dialects refuse the clause.
  bool nulls_written = false;
};

enum class NullTreatment : std::uint8_t { IgnoreNulls, RespectNulls };

enum class FrameUnits : std::uint8_t { Rows, Range, Groups };

struct FrameBound {
  enum class Kind : std::uint8_t { Preceding, CurrentRow, Following };
  Kind kind = Kind::CurrentRow;
  ScalarValue offset;  // the untyped NULL for UNBOUNDED
  friend bool operator==(const FrameBound&, const FrameBound&) = default;
};

struct WindowFrame {
  FrameUnits units = FrameUnits::Rows;
  FrameBound start;
  FrameBound end;
  // What a window without a frame clause gets: RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT
  // ROW with an ORDER BY, ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING without.
  static WindowFrame default_for(bool has_order_by);
  // ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW
  std::string display() const;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// The function of a window call: an aggregate or a window function.
struct WindowFunctionDefinition {
  AggregateUdfPtr aggregate;
  WindowUdfPtr window;
  const std::string& name() const;
};

// A subquery's plan.
struct Subquery {
  PlanPtr plan;
};

struct WhenThen {
  ExprPtr when;
  ExprPtr then;
};

struct ReplaceItem {
  ExprPtr expr;
  std::string name;
};

// The options of a wildcard, shown in this order.
struct WildcardOptions {
  std::optional<std::string> ilike;                        // * ILIKE 'p'
  std::vector<std::string> exclude;                        // * EXCLUDE (a, b)
  std::vector<std::string> except;                         // * EXCEPT (a, b)
  std::vector<ReplaceItem> replace;                        // * REPLACE (e AS a)
  std::vector<std::pair<std::string, std::string>> rename;  // * RENAME (a AS b)
};

// --- the records, one per kind ---
//
// Each gives its children to `children(self, f)` in display order (absent optional children
// are skipped) and the rest of what makes it equal to `attrs()`.

struct Alias {
  ExprPtr expr;
  std::string name;
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.expr); }
  auto attrs() const { return std::tie(name); }
};

struct OuterReferenceColumn {
  DataType type;
  Column column;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::tie(type, column); }
};

struct Literal {
  ScalarValue value;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::tie(value); }
};

struct BinaryExpr {
  ExprPtr left;
  Operator op;
  ExprPtr right;
  template <typename S, typename F> static void children(S& s, F&& f) {
    f(s.left);
    f(s.right);
  }
  auto attrs() const { return std::tie(op); }
};

template <ExprKind K>
struct UnaryExpr {
  ExprPtr expr;
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.expr); }
  auto attrs() const { return std::tuple<>(); }
};
#define QL_UNARY(kind, before, after, result) using kind = UnaryExpr<ExprKind::kind>;
#include "engine/planner/plan/exprs.def"

struct Between {
  ExprPtr expr;
  bool negated = false;
  ExprPtr low;
  ExprPtr high;
  template <typename S, typename F> static void children(S& s, F&& f) {
    f(s.expr);
    f(s.low);
    f(s.high);
  }
  auto attrs() const { return std::tie(negated); }
};

struct Case {
  ExprPtr operand;  // none for a searched CASE
  std::vector<WhenThen> when_then;
  ExprPtr else_expr;  // optional
  template <typename S, typename F> static void children(S& s, F&& f) {
    if (s.operand) f(s.operand);
    for (auto& wt : s.when_then) {
      f(wt.when);
      f(wt.then);
    }
    if (s.else_expr) f(s.else_expr);
  }
  auto attrs() const { return std::make_tuple(operand != nullptr, else_expr != nullptr); }
};

template <ExprKind K>
struct CastExpr {
  ExprPtr expr;
  DataType type;
  // The query wrote it; the planner's own coercions are not shown as SQL. Not part of the
  // expression's identity: a written cast and a coercion to the same type compute the same.
  bool written = false;
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.expr); }
  auto attrs() const { return std::tie(type); }
};
using Cast = CastExpr<ExprKind::Cast>;
using TryCast = CastExpr<ExprKind::TryCast>;

template <ExprKind K>
struct PatternMatch {
  bool negated = false;
  ExprPtr expr;
  ExprPtr pattern;
  std::optional<std::string> escape;  // one character
  bool case_insensitive = false;      // ILIKE
  template <typename S, typename F> static void children(S& s, F&& f) {
    f(s.expr);
    f(s.pattern);
  }
  auto attrs() const { return std::tie(negated, escape, case_insensitive); }
};
using Like = PatternMatch<ExprKind::Like>;
using SimilarTo = PatternMatch<ExprKind::SimilarTo>;

// Functions compare by name and signature (ScalarUDF::equals and its kin).
struct ScalarUdfKey {
  const ScalarUDF* udf;
};
struct AggregateUdfKey {
  const AggregateUDF* udf;
};
struct WindowDefinitionKey {
  const WindowFunctionDefinition* def;
};
struct SubqueryKey {
  const Subquery* subquery;
};
bool operator==(ScalarUdfKey a, ScalarUdfKey b);
bool operator==(AggregateUdfKey a, AggregateUdfKey b);
bool operator==(WindowDefinitionKey a, WindowDefinitionKey b);
bool operator==(SubqueryKey a, SubqueryKey b);

struct ScalarFunction {
  ScalarUdfPtr func;
  std::vector<ExprPtr> args;
  // What stands before each argument as written, where the call names any (`x := `, `x => `,
  // or ` VALUE ` after the key before it): empty for a call by position. A name decides what a
  // value is (a field of the row struct_pack builds, the parameter it binds), so it is kept.
  std::vector<std::string> arg_names;
  template <typename S, typename F> static void children(S& s, F&& f) {
    for (auto& a : s.args) f(a);
  }
  auto attrs() const { return std::make_tuple(ScalarUdfKey{func.get()}, std::cref(arg_names)); }
};

struct AggregateFunction {
  AggregateUdfPtr func;
  std::vector<ExprPtr> args;
  bool distinct = false;
  ExprPtr filter;  // optional
  std::vector<SortExpr> order_by;
  std::optional<NullTreatment> null_treatment;
  // The ordering was written WITHIN GROUP (an ordered-set aggregate reads its values from it).
  bool within_group = false;
  template <typename S, typename F> static void children(S& s, F&& f) {
    for (auto& a : s.args) f(a);
    if (s.filter) f(s.filter);
    for (auto& o : s.order_by) f(o.expr);
  }
  auto attrs() const;
};

struct WindowFunction {
  WindowFunctionDefinition fun;
  std::vector<ExprPtr> args;
  std::vector<ExprPtr> partition_by;
  std::vector<SortExpr> order_by;
  WindowFrame frame;
  std::optional<NullTreatment> null_treatment;
  template <typename S, typename F> static void children(S& s, F&& f) {
    for (auto& a : s.args) f(a);
    for (auto& p : s.partition_by) f(p);
    for (auto& o : s.order_by) f(o.expr);
  }
  auto attrs() const;
};

struct InList {
  ExprPtr expr;
  std::vector<ExprPtr> list;
  bool negated = false;
  template <typename S, typename F> static void children(S& s, F&& f) {
    f(s.expr);
    for (auto& e : s.list) f(e);
  }
  auto attrs() const { return std::tie(negated); }
};

struct Exists {
  Subquery subquery;
  bool negated = false;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::make_tuple(SubqueryKey{&subquery}, negated); }
};

// expr IN (subquery), or with another comparison, expr op ANY|ALL (subquery); negated is NOT IN.
struct InSubquery {
  ExprPtr expr;
  Subquery subquery;
  bool negated = false;
  Operator op = Operator::Eq;
  bool all = false;
  bool is_in() const { return op == Operator::Eq && !all; }
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.expr); }
  auto attrs() const { return std::make_tuple(SubqueryKey{&subquery}, negated, op, all); }
};

struct ScalarSubquery {
  Subquery subquery;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::make_tuple(SubqueryKey{&subquery}); }
};

struct Wildcard {
  std::optional<TableReference> qualifier;
  WildcardOptions options;
  template <typename S, typename F> static void children(S& s, F&& f) {
    for (auto& r : s.options.replace) f(r.expr);
  }
  auto attrs() const;
};

struct GroupingSet {
  enum class Kind : std::uint8_t { Rollup, Cube, GroupingSets };
  Kind kind = Kind::GroupingSets;
  std::vector<std::vector<ExprPtr>> sets;  // one list for ROLLUP and CUBE
  template <typename S, typename F> static void children(S& s, F&& f) {
    for (auto& set : s.sets)
      for (auto& e : set) f(e);
  }
  auto attrs() const;
};

struct Placeholder {
  std::string id;  // $1, ?
  std::optional<DataType> type;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::tie(id, type); }
};

struct Unnest {
  ExprPtr expr;
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.expr); }
  auto attrs() const { return std::tuple<>(); }
};

// x -> body, an argument of a higher-order call. Its parameters are untyped: the call that
// applies it decides what they hold.
struct Lambda {
  std::vector<std::string> params;
  ExprPtr body;
  template <typename S, typename F> static void children(S& s, F&& f) { f(s.body); }
  auto attrs() const { return std::tie(params); }
};

// A lambda's parameter inside its body: no column of any input.
struct LambdaVariable {
  std::string name;
  template <typename S, typename F> static void children(S&, F&&) {}
  auto attrs() const { return std::tie(name); }
};

inline auto AggregateFunction::attrs() const {
  std::vector<std::pair<bool, bool>> order;
  for (const auto& o : order_by) order.emplace_back(o.asc, o.nulls_first);
  return std::make_tuple(AggregateUdfKey{func.get()}, args.size(), distinct, filter != nullptr, std::move(order),
                         null_treatment, within_group);
}

inline auto WindowFunction::attrs() const {
  std::vector<std::pair<bool, bool>> order;
  for (const auto& o : order_by) order.emplace_back(o.asc, o.nulls_first);
  return std::make_tuple(WindowDefinitionKey{&fun}, args.size(), partition_by.size(), std::move(order), frame,
                         null_treatment);
}

inline auto Wildcard::attrs() const {
  std::vector<std::string> replaced;
  for (const auto& r : options.replace) replaced.push_back(r.name);
  return std::make_tuple(qualifier, options.ilike, options.exclude, options.except, std::move(replaced),
                         options.rename);
}

inline auto GroupingSet::attrs() const {
  std::vector<std::size_t> sizes;
  for (const auto& s : sets) sizes.push_back(s.size());
  return std::make_tuple(kind, std::move(sizes));
}

namespace detail {

template <typename First, typename... Rest>
struct VariantOfRest {
  using type = std::variant<Rest...>;
};

// A record kept on the heap so that the common small kinds do not pay for the rare large
// ones in every node; copies are deep.
template <typename T>
class Boxed {
 public:
  Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : p_(std::make_unique<T>(*other.p_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T& get() { return *p_; }
  const T& get() const { return *p_; }

 private:
  std::unique_ptr<T> p_;
};

template <typename T>
struct Storage {
  using type = T;
};
template <>
struct Storage<WindowFunction> {
  using type = Boxed<WindowFunction>;
};
template <>
struct Storage<Wildcard> {
  using type = Boxed<Wildcard>;
};
template <typename T>
using Stored = typename Storage<T>::type;

template <typename T>
T& unbox(T& v) {
  return v;
}
template <typename T>
T& unbox(Boxed<T>& b) {
  return b.get();
}
template <typename T>
const T& unbox(const Boxed<T>& b) {
  return b.get();
}

// std::visit over a node's record, boxes opened.
template <typename Node, typename F>
decltype(auto) visit_node(Node& node, F&& f) {
  return std::visit([&](auto& n) -> decltype(auto) { return f(unbox(n)); }, node);
}

}  // namespace detail

class Expr {
 public:
  // The records in the order of exprs.def, so that a node's index is its kind.
  using Node = detail::VariantOfRest<void
#define QL_EXPR(kind) , detail::Stored<kind>
#define QL_UNARY(kind, before, after, result) , kind
#include "engine/planner/plan/exprs.def"
                                     >::type;

  template <typename T>
  explicit Expr(T payload) : node_(std::in_place_type<detail::Stored<T>>, std::move(payload)) {}
  explicit Expr(Node node) : node_(std::move(node)) {}
  ~Expr();
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  ExprKind kind() const { return static_cast<ExprKind>(node_.index()); }
  const Node& node() const { return node_; }
  template <typename T>
  const T* as() const {
    const auto* stored = std::get_if<detail::Stored<T>>(&node_);
    if constexpr (std::is_same_v<T, detail::Stored<T>>) {
      return stored;
    } else {
      return stored ? &stored->get() : nullptr;
    }
  }
  template <typename T>
  bool is() const {
    return std::holds_alternative<detail::Stored<T>>(node_);
  }
  // f(record) with the record of this node's kind.
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return detail::visit_node(node_, std::forward<F>(f));
  }

  // The display text (see display()).
  std::string to_string() const;

 private:
  Node node_;
};

// Shares one node. Out of line so that the shared pointer's control block is instantiated in one
// file: clang 14 emits its vtable without its members when the first use is inside std::visit.
ExprPtr share_node(Expr::Node node);

template <typename T>
ExprPtr make_expr(T payload) {
  return share_node(Expr::Node(std::in_place_type<detail::Stored<T>>, std::move(payload)));
}

// --- constructors ---

ExprPtr col(std::string name);
ExprPtr col(TableReference relation, std::string name);
ExprPtr col(Column column);
ExprPtr lit(ScalarValue value);
ExprPtr lit_int64(std::int64_t v);
ExprPtr lit_utf8(std::string v);
ExprPtr lit_bool(bool v);
ExprPtr null_lit();  // the untyped NULL
ExprPtr alias(ExprPtr e, std::string name);
ExprPtr outer_ref(DataType type, Column column);
ExprPtr binary(ExprPtr l, Operator op, ExprPtr r);
ExprPtr and_(ExprPtr l, ExprPtr r);
ExprPtr or_(ExprPtr l, ExprPtr r);
ExprPtr eq(ExprPtr l, ExprPtr r);
template <ExprKind K>
ExprPtr unary(ExprPtr e) {
  return make_expr(UnaryExpr<K>{std::move(e)});
}
ExprPtr not_(ExprPtr e);
ExprPtr is_null(ExprPtr e);
ExprPtr is_not_null(ExprPtr e);
ExprPtr negative(ExprPtr e);
ExprPtr between(ExprPtr e, ExprPtr low, ExprPtr high, bool negated = false);
ExprPtr case_(ExprPtr operand, std::vector<WhenThen> when_then, ExprPtr else_expr);
ExprPtr cast(ExprPtr e, DataType type, bool written = false);
ExprPtr try_cast(ExprPtr e, DataType type, bool written = false);
// `e` as `type` where the types differ: a CAST, except that the untyped NULL literal stays
// as it is (it takes any type) and an expression of that type already is returned unchanged.
ExprPtr coerce(ExprPtr e, const DataType& from, const DataType& to);
ExprPtr like(ExprPtr e, ExprPtr pattern, bool negated = false, bool case_insensitive = false,
             std::optional<std::string> escape = std::nullopt);
ExprPtr similar_to(ExprPtr e, ExprPtr pattern, bool negated = false, std::optional<std::string> escape = std::nullopt);
ExprPtr call(ScalarUdfPtr func, std::vector<ExprPtr> args);
ExprPtr aggregate(AggregateUdfPtr func, std::vector<ExprPtr> args, bool distinct = false, ExprPtr filter = nullptr,
                  std::vector<SortExpr> order_by = {}, std::optional<NullTreatment> null_treatment = std::nullopt,
                  bool within_group = false);
ExprPtr window(WindowFunctionDefinition fun, std::vector<ExprPtr> args, std::vector<ExprPtr> partition_by = {},
               std::vector<SortExpr> order_by = {}, std::optional<WindowFrame> frame = std::nullopt,
               std::optional<NullTreatment> null_treatment = std::nullopt);
ExprPtr in_list(ExprPtr e, std::vector<ExprPtr> list, bool negated = false);
ExprPtr exists(PlanPtr subquery, bool negated = false);
ExprPtr in_subquery(ExprPtr e, PlanPtr subquery, bool negated = false);
// e op ANY (subquery), or e op ALL (subquery) when all.
ExprPtr quantified_subquery(ExprPtr e, Operator op, bool all, PlanPtr subquery);
ExprPtr scalar_subquery(PlanPtr subquery);
ExprPtr wildcard(std::optional<TableReference> qualifier = std::nullopt, WildcardOptions options = {});
ExprPtr grouping_set(GroupingSet::Kind kind, std::vector<std::vector<ExprPtr>> sets);
ExprPtr placeholder(std::string id, std::optional<DataType> type = std::nullopt);
ExprPtr unnest(ExprPtr e);
ExprPtr lambda(std::vector<std::string> params, ExprPtr body);
ExprPtr lambda_variable(std::string name);

// --- text ---

// The one-line display text. Column: q.name; literal: Int64(5), Utf8("x"), NULL; binary:
// l OP r with an operand in parentheses where operator precedence would read it otherwise;
// NOT x, x IS NULL ... (- x); CASE ... END; CAST(x AS Int64); f(a, b); count(DISTINCT x);
// agg(x ORDER BY [y ASC NULLS LAST]) FILTER (WHERE p); x IN ([a, b]); e AS n; windows with
// their PARTITION BY, ORDER BY and frame; a subquery as its plan on one line.
std::string display(const Expr& e);
void append_display(std::string& out, const Expr& e);
// While set on this thread, the display text shows a subquery by the name this gives its plan
// instead of the plan's own text: a reader of every level of a deep nest then writes each level
// once, not once for every level above it. The one it replaces is returned.
using SubqueryNamer = std::string (*)(const PlanPtr& plan);
SubqueryNamer set_subquery_namer(SubqueryNamer namer);
std::string display(const SortExpr& s);  // t.a ASC NULLS LAST
// The text a user reads, as SQL: literals as SQL writes them ('paid', 5, DATE '2024-01-31'),
// types by their SQL names, IN (a, b), a window's OVER (...), a subquery elided. What messages
// and explanations show; the display text above stays the planner's own.
std::string sql_display(const Expr& e);
// Reading the fields of `reading`: a column named after an aggregate or window call below it
// reads as that call (count(1), not the planner's name for it).
std::string sql_display(const Expr& e, const LogicalPlan& reading);
std::string sql_display(const SortExpr& s);  // t.a ASC NULLS LAST
// The name an unaliased expression gives its output column: an alias its name, a column its
// q.name, a call as its function names it (arguments joined by ","), the rest its display.
Result<std::string> schema_name(const Expr& e);

// --- types ---

Result<DataType> data_type(const Expr& e, const PlanSchema& schema);
Result<bool> nullable(const Expr& e, const PlanSchema& schema);
// The output field of `e`: a column keeps the qualifier it resolves to, an alias and every
// other expression are unqualified, named by the alias or the schema name.
Result<QualifiedField> to_field(const Expr& e, const PlanSchema& schema);

// --- structure ---

// The children in display order.
std::vector<ExprPtr> children(const Expr& e);
// A node like `e` with `new_children` (in display order, as many as `e` has).
ExprPtr with_new_children(const Expr& e, std::span<const ExprPtr> new_children);
// `e` with each child replaced by `rewrite(child)`; `e` itself, shared, when none changed.
template <class F>
ExprPtr with_children_rewritten(const ExprPtr& e, F&& rewrite) {
  std::vector<ExprPtr> kids = children(*e);
  bool changed = false;
  for (auto& k : kids) {
    ExprPtr n = rewrite(k);
    changed |= n != k;
    k = std::move(n);
  }
  return changed ? with_new_children(*e, kids) : e;
}

enum class Recursion : std::uint8_t { Continue, SkipChildren, Stop };
// Pre-order over `e` and its children (not into subquery plans). False when stopped.
bool visit(const Expr& e, const std::function<Recursion(const Expr&)>& fn);
// Rebuilds bottom-up: children first, left to right, then `fn` on the node with its new
// children. An unchanged subtree keeps its identity. The first error ends the rewrite.
Result<ExprPtr> transform_up(const ExprPtr& e, const std::function<Result<ExprPtr>(const ExprPtr&)>& fn);
// New nodes all the way down, subquery plans included.
ExprPtr deep_copy(const ExprPtr& e);

// Structural equality: kinds, fields and children; functions by name and signature.
bool equal(const Expr& a, const Expr& b);
inline bool operator==(const Expr& a, const Expr& b) { return equal(a, b); }
std::size_t hash_value(const Expr& e);
// The hash of the node's kind and fields alone, not of its children: a tree's hash built from
// these and its children's, each kept, costs one step per node.
std::size_t node_hash(const Expr& e);

struct ExprPtrHash {
  std::size_t operator()(const ExprPtr& e) const { return e ? hash_value(*e) : 0; }
};
struct ExprPtrEqual {
  bool operator()(const ExprPtr& a, const ExprPtr& b) const { return a == b || (a && b && equal(*a, *b)); }
};

}  // namespace quorlane::planner

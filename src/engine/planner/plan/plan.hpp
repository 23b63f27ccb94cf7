// Logical plans.
//
// A plan node is one of the records of plans.def with its output schema, built once by the
// make_* functions below (which compute and check the schema) and shared read-only. The
// planner never optimises: what the binder builds is what the consumers read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/fwd.hpp"
#include "engine/planner/plan/table_provider.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/schema.hpp"

namespace quorlane::planner {

enum class PlanKind : std::uint8_t {
#define QL_PLAN(kind) kind,
#include "engine/planner/plan/plans.def"
};
std::string_view plan_kind_name(PlanKind kind);

enum class JoinType : std::uint8_t {
#define QL_JOIN_TYPE(kind, word) kind,
#include "engine/planner/plan/plans.def"
};
// "Inner", "Left", ..., "LeftMark".
std::string_view join_type_word(JoinType type);

enum class JoinConstraint : std::uint8_t { On, Using };
enum class WriteOp : std::uint8_t { Insert, Update, Delete };
enum class DdlKind : std::uint8_t { CreateView, CreateTableAs };

using JoinKeys = std::vector<std::pair<ExprPtr, ExprPtr>>;

// The node records. Each gives its inputs (`inputs`) and its expressions (`exprs`) in order,
// and the rest of what makes it equal (`attrs`).
namespace plan {

struct Projection {
  std::vector<ExprPtr> exprs;  // wildcards stay as written; the schema holds what they expand to
  PlanPtr input;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.exprs) f(e);
  }
  auto attrs() const { return std::make_tuple(exprs.size()); }
};

struct Filter {
  ExprPtr predicate;
  PlanPtr input;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) { f(s.predicate); }
  auto attrs() const { return std::tuple<>(); }
};

struct Window {
  PlanPtr input;
  std::vector<ExprPtr> window_exprs;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.window_exprs) f(e);
  }
  auto attrs() const { return std::make_tuple(window_exprs.size()); }
};

struct Aggregate {
  PlanPtr input;
  std::vector<ExprPtr> group_exprs;  // may hold one GroupingSet
  std::vector<ExprPtr> aggr_exprs;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.group_exprs) f(e);
    for (auto& e : s.aggr_exprs) f(e);
  }
  auto attrs() const { return std::make_tuple(group_exprs.size(), aggr_exprs.size()); }
};

struct Sort {
  std::vector<SortExpr> exprs;
  PlanPtr input;
  std::optional<std::size_t> fetch;  // stays empty: nothing pushes a limit down
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.exprs) f(e.expr);
  }
  auto attrs() const {
    std::vector<std::pair<bool, bool>> order;
    for (const auto& e : exprs) order.emplace_back(e.asc, e.nulls_first);
    return std::make_tuple(std::move(order), fetch);
  }
};

struct Join {
  PlanPtr left;
  PlanPtr right;
  JoinKeys on;     // equi-join key pairs: left expression, right expression
  ExprPtr filter;  // the rest of the condition, optional
  JoinType join_type = JoinType::Inner;
  JoinConstraint constraint = JoinConstraint::On;
  bool null_equals_null = false;
  // Written as CROSS JOIN: a product the query asked for, where a comma or an ON-less JOIN
  // may have lost its condition. Not part of what the join computes.
  bool written_cross = false;
  template <typename S, typename F> static void inputs(S& s, F&& f) {
    f(s.left);
    f(s.right);
  }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& [l, r] : s.on) {
      f(l);
      f(r);
    }
    if (s.filter) f(s.filter);
  }
  auto attrs() const { return std::make_tuple(on.size(), filter != nullptr, join_type, constraint, null_equals_null); }
};

struct Union {
  std::vector<PlanPtr> branches;
  template <typename S, typename F> static void inputs(S& s, F&& f) {
    for (auto& i : s.branches) f(i);
  }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(branches.size()); }
};

struct TableScan {
  TableReference table_name;  // as written: 1 to 3 parts
  TableProviderPtr source;
  std::vector<ExprPtr> filters;  // stays empty: nothing pushes filters down
  template <typename S, typename F> static void inputs(S&, F&&) {}
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.filters) f(e);
  }
  auto attrs() const { return std::make_tuple(table_name, filters.size()); }
};

struct EmptyRelation {
  bool produce_one_row = false;
  template <typename S, typename F> static void inputs(S&, F&&) {}
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(produce_one_row); }
};

struct SubqueryAlias {
  PlanPtr input;
  TableReference alias;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(alias); }
};

struct Limit {
  ExprPtr skip;   // optional
  ExprPtr fetch;  // optional
  PlanPtr input;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    if (s.skip) f(s.skip);
    if (s.fetch) f(s.fetch);
  }
  auto attrs() const { return std::make_tuple(skip != nullptr, fetch != nullptr); }
};

struct Distinct {
  enum class Form : std::uint8_t { All, On };
  Form form = Form::All;
  PlanPtr input;
  // DISTINCT ON only:
  std::vector<ExprPtr> on_expr;
  std::vector<ExprPtr> select_expr;
  std::optional<std::vector<SortExpr>> sort_expr;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.on_expr) f(e);
    for (auto& e : s.select_expr) f(e);
    if (s.sort_expr)
      for (auto& e : *s.sort_expr) f(e.expr);
  }
  auto attrs() const {
    std::vector<std::pair<bool, bool>> order;
    if (sort_expr)
      for (const auto& e : *sort_expr) order.emplace_back(e.asc, e.nulls_first);
    return std::make_tuple(form, on_expr.size(), select_expr.size(), sort_expr.has_value(), std::move(order));
  }
};

struct Values {
  std::vector<std::vector<ExprPtr>> rows;
  template <typename S, typename F> static void inputs(S&, F&&) {}
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& row : s.rows)
      for (auto& e : row) f(e);
  }
  auto attrs() const {
    std::vector<std::size_t> widths;
    for (const auto& r : rows) widths.push_back(r.size());
    return std::make_tuple(std::move(widths));
  }
};

struct Unnest {
  PlanPtr input;
  std::vector<ExprPtr> columns;  // the unnested columns, as column expressions
  std::optional<std::string> offset;  // WITH OFFSET: an Int64 field of this name, counted from 0, last
  bool ordinality = false;            // the offset field counts from 1 (WITH ORDINALITY)
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S& s, F&& f) {
    for (auto& e : s.columns) f(e);
  }
  auto attrs() const { return std::make_tuple(columns.size(), offset, ordinality); }
};

struct RecursiveQuery {
  std::string name;
  PlanPtr static_term;
  PlanPtr recursive_term;
  bool is_distinct = false;
  template <typename S, typename F> static void inputs(S& s, F&& f) {
    f(s.static_term);
    f(s.recursive_term);
  }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::tie(name, is_distinct); }
};

struct Dml {
  TableReference table_name;
  TableSchemaPtr table_schema;
  WriteOp op = WriteOp::Insert;
  PlanPtr input;
  // What RETURNING lists, as a projection over the rows it reads; null without RETURNING. Not
  // an input: its rows are the write's own, read once by the plan above.
  PlanPtr returning;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(table_name, op); }
};

struct Ddl {
  DdlKind kind = DdlKind::CreateView;
  TableReference name;
  PlanPtr input;
  bool or_replace = false;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.input); }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(kind, name, or_replace); }
};

struct Explain {
  PlanPtr plan;
  bool verbose = false;
  template <typename S, typename F> static void inputs(S& s, F&& f) { f(s.plan); }
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::make_tuple(verbose); }
};

struct Statement {
  std::string description;
  template <typename S, typename F> static void inputs(S&, F&&) {}
  template <typename S, typename F> static void exprs_of(S&, F&&) {}
  auto attrs() const { return std::tie(description); }
};

}  // namespace plan

class LogicalPlan {
 public:
  using Node = detail::VariantOfRest<void
#define QL_PLAN(kind) , plan::kind
#include "engine/planner/plan/plans.def"
                                     >::type;

  LogicalPlan(Node node, PlanSchemaPtr schema) : node_(std::move(node)), schema_(std::move(schema)) {}
  ~LogicalPlan();
  LogicalPlan(const LogicalPlan&) = delete;
  LogicalPlan& operator=(const LogicalPlan&) = delete;

  PlanKind kind() const { return static_cast<PlanKind>(node_.index()); }
  const Node& node() const { return node_; }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&node_);
  }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(node_);
  }
  // f(record) with the record of this node's kind.
  template <typename F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), node_);
  }

  const PlanSchema& schema() const { return *schema_; }
  const PlanSchemaPtr& schema_ptr() const { return schema_; }
  // In order; a join's left input first.
  std::vector<PlanPtr> inputs() const;
  // In order: a join's key pairs (left, right per pair) then its filter; DISTINCT ON's on,
  // select and sort expressions; an aggregate's grouping then aggregate expressions.
  std::vector<ExprPtr> expressions() const;

  // The plan as indented lines, one node per line (for reading, not for parsing).
  std::string display() const;

 private:
  Node node_;
  PlanSchemaPtr schema_;
};

// --- building nodes; each computes and checks the output schema ---

// The output fields are those of the expressions, with wildcards expanded. Two outputs under
// one name are refused.
Result<PlanPtr> make_projection(PlanPtr input, std::vector<ExprPtr> exprs);
// The predicate must be Boolean (or Null).
Result<PlanPtr> make_filter(PlanPtr input, ExprPtr predicate);
// The input's fields, then one field per window expression.
Result<PlanPtr> make_window(PlanPtr input, std::vector<ExprPtr> window_exprs);
// The grouping fields (a grouping set gives each distinct member once, nullable), then the
// aggregate fields.
Result<PlanPtr> make_aggregate(PlanPtr input, std::vector<ExprPtr> group_exprs, std::vector<ExprPtr> aggr_exprs);
Result<PlanPtr> make_sort(PlanPtr input, std::vector<SortExpr> exprs);
// The output fields make_join gives; whether they hold both sides.
Result<PlanSchema> join_schema(const PlanSchema& left, const PlanSchema& right, JoinType type);
bool join_keeps_both_sides(JoinType type);
// Inner, Left, Right and Full joins output both sides (the side an outer join may not match
// made nullable); semi and anti joins one side; LeftMark the left side and a Boolean "mark".
Result<PlanPtr> make_join(PlanPtr left, PlanPtr right, JoinType type, JoinKeys on = {}, ExprPtr filter = nullptr,
                          JoinConstraint constraint = JoinConstraint::On, bool null_equals_null = false,
                          bool written_cross = false);
// Two or more inputs of one width; the fields of the first input, nullable where any is.
Result<PlanPtr> make_union(std::vector<PlanPtr> inputs);
// The provider's fields qualified by the name as written.
Result<PlanPtr> make_table_scan(TableReference table_name, TableProviderPtr source);
PlanPtr make_empty_relation(bool produce_one_row, PlanSchemaPtr schema = nullptr);
// The input's fields under `alias`.
Result<PlanPtr> make_subquery_alias(PlanPtr input, TableReference alias);
// skip and fetch are optional; ints become Int64 literals with make_limit_rows.
Result<PlanPtr> make_limit(PlanPtr input, ExprPtr skip, ExprPtr fetch);
Result<PlanPtr> make_limit_rows(PlanPtr input, std::optional<std::int64_t> skip, std::optional<std::int64_t> fetch);
PlanPtr make_distinct(PlanPtr input);
// The fields of the select expressions.
Result<PlanPtr> make_distinct_on(PlanPtr input, std::vector<ExprPtr> on_expr, std::vector<ExprPtr> select_expr,
                                 std::optional<std::vector<SortExpr>> sort_expr);
// Rows of one width; columns column1, column2 ... of the first non-Null type in each.
Result<PlanPtr> make_values(std::vector<std::vector<ExprPtr>> rows);
// Each named column replaced by its list's elements (or its struct's fields).
Result<PlanPtr> make_unnest(PlanPtr input, std::vector<Column> columns,
                            std::optional<std::string> offset = std::nullopt, bool ordinality = false);
Result<PlanPtr> make_recursive_query(std::string name, PlanPtr static_term, PlanPtr recursive_term, bool is_distinct);
// Outputs one UInt64 "count".
PlanPtr make_dml(TableReference table_name, TableSchemaPtr table_schema, WriteOp op, PlanPtr input,
                 PlanPtr returning = nullptr);
PlanPtr make_ddl(DdlKind kind, TableReference name, PlanPtr input, bool or_replace);
PlanPtr make_explain(PlanPtr plan, bool verbose);
PlanPtr make_statement(std::string description);

// The fields a wildcard stands for over `input`, with its options applied.
Result<std::vector<QualifiedField>> expand_wildcard(const Wildcard& w, const PlanSchema& input);
// The same over a plan: an unqualified wildcard shows a column that USING or NATURAL joins of
// `input` made one only once, as its first member (the projection's output uses this form).
Result<std::vector<QualifiedField>> expand_wildcard(const Wildcard& w, const LogicalPlan& input);
// A projection's expressions one per output field, each wildcard as the columns it stands for.
Result<std::vector<ExprPtr>> projection_field_exprs(const plan::Projection& p);
// The columns the USING and NATURAL joins in `plan` made one name, a group per name.
std::vector<std::vector<Column>> using_columns(const LogicalPlan& plan);

// --- reading plans ---

// Structural equality (kinds, fields, expressions, inputs); scans compare by name and schema.
bool plan_equal(const LogicalPlan& a, const LogicalPlan& b);
std::size_t plan_hash(const LogicalPlan& p);
// New nodes all the way down, subquery plans included; the providers stay shared.
PlanPtr deep_copy(const PlanPtr& p);
// The outer references in the expressions of the node and of every node below it (not those
// inside subquery plans, which refer to their own outer query), each once.
std::vector<ExprPtr> outer_references(const LogicalPlan& p);
// The outer references in an expression (not inside its subqueries).
std::vector<ExprPtr> outer_references(const Expr& e);
// The plans of the subqueries in an expression (EXISTS, IN, scalar), outermost first.
std::vector<PlanPtr> subquery_plans(const Expr& e);
// Every expression node of the plan, its inputs and the plans of its subqueries, each once.
void visit_expressions(const LogicalPlan& p, const std::function<void(const Expr&)>& fn);
// One line: each node's text followed by its inputs in parentheses.
std::string display_one_line(const LogicalPlan& p);

}  // namespace quorlane::planner

// The binder's inside: scopes, the clause state of one SELECT, and the Binder class whose
// declarations are grouped by the file that defines them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/plan.hpp"
#include "sql/stack.hpp"

// Unwraps a Result into `var`, or returns its error.
#define QL_BIND_TRY(var, expr)                                               \
  auto var##_res_ = (expr);                                                  \
  if (!var##_res_) return ::quorlane::planner::fail(std::move(var##_res_).error()); \
  auto var = std::move(var##_res_).value()

// Returns the error of a Result, if any.
#define QL_BIND_CHECK(expr)                                                            \
  do {                                                                                 \
    auto ql_res_ = (expr);                                                             \
    if (!ql_res_) return ::quorlane::planner::fail(std::move(ql_res_).error());        \
  } while (0)

namespace quorlane::planner::bind {

// The clause an expression stands in: it decides what the expression may hold (aggregates,
// windows) and names the clause in messages.
enum class ExprContext : std::uint8_t {
  SelectList, Where, JoinOn, GroupBy, Having, Qualify, OrderBy, DistinctOn, WindowSpec, Limit, Values, Assignment,
  Unnest,
};
std::string_view context_name(ExprContext c);
bool allows_aggregates(ExprContext c);
bool allows_windows(ExprContext c);

// A bound expression and its type, so that long chains are typed once as they are built.
struct Bound {
  ExprPtr expr;
  DataType type;
};

// A text value with a type of its own: anything but a bare string literal or an untyped placeholder.
bool typed_text(const Bound& b);

// Refuses a plan holding a string constant cast to a type it does not read as, and a string
// constant `e` that does not read as `type`.
Result<void> unreadable_literals(const LogicalPlan& plan, const TextForms& forms);
Result<void> literal_reads_as(const Expr& e, const DataType& type, const TextForms& forms);

// What a set operation's branch gives in column c: the expression its own projection computes,
// so that a bare literal there is seen as one.
Bound branch_column(const PlanPtr& b, std::size_t c);

// Columns that a USING or NATURAL join made one name: an unqualified reference to any of them
// means the join's merged value, which is the first member's unless the join set another (a
// RIGHT join's is the right side's, a FULL join's the first of the two that is not NULL).
// Hashed by column, so a chain of n USING joins keeps them in linear time.
class UsingGroups {
 public:
  // Puts the two columns of a key into one group, merging the groups they were in.
  void add(const Column& l, const Column& r);
  void append(const UsingGroups& other);
  // The size of the group holding `c`, 0 when it is in none.
  std::size_t group_size(const Column& c) const;
  bool has_unqualified_member(const Column& c) const;
  bool same_group(const Column& a, const Column& b) const;
  // The value an unqualified reference to `c` means, where the joins made it other than a column
  // of the name; none otherwise.
  const Bound* merged(const Column& c) const;
  void set_merged(const Column& c, Bound value);
  // False once a join may have dropped a member from its output: a group's size then no
  // longer says that it holds every column of its name.
  bool complete() const { return complete_; }
  void mark_incomplete() { complete_ = false; }

 private:
  struct ColumnHash {
    std::size_t operator()(const Column& c) const { return c.hash(); }
  };
  struct Group {
    std::vector<Column> members;
    bool unqualified_member = false;
    std::optional<Bound> merged;
  };
  std::vector<Group> groups_;  // merged groups stay behind, empty
  std::unordered_map<Column, std::size_t, ColumnHash> group_of_;
  bool complete_ = true;
  const Group* group(const Column& c) const;
  void put(std::size_t g, const Column& c);
};
inline void append_using(UsingGroups& to, const UsingGroups& from) { to.append(from); }

// The names of one query level. Expressions of a subquery resolve here through `outer` when
// their own level lacks a name; such references become outer references.
struct Scope {
  const PlanSchema* schema = nullptr;
  const UsingGroups* using_groups = nullptr;
  const Scope* outer = nullptr;
};

// A SELECT item's output name, which GROUP BY, HAVING, QUALIFY and ORDER BY may use when the
// name is not an input column.
struct SelectAlias {
  std::string name;
  Bound value;
};

// The parameters of the lambdas an expression stands inside, innermost first: they hide
// columns of the same name.
struct LambdaScope {
  std::span<const std::string> params;
  const LambdaScope* outer = nullptr;
};

struct ExprEnv {
  const Scope* scope = nullptr;
  ExprContext context = ExprContext::SelectList;
  const std::vector<SelectAlias>* aliases = nullptr;
  const std::vector<gsp::NamedWindow>* windows = nullptr;  // the SELECT's WINDOW clause
  bool in_aggregate = false;                                // inside an aggregate's arguments
  bool in_window = false;                                   // inside a window call
  const LambdaScope* lambdas = nullptr;
  // The aliases a window call's PARTITION BY and ORDER BY see, where they differ.
  const std::vector<SelectAlias>* window_aliases = nullptr;
  // A clause bound before the SELECT list that may use its aliases (WHERE, ON): an alias found
  // here is bound where it is used.
  const std::vector<gsp::SelectItem>* unbound_aliases = nullptr;
  // Off where a USING join takes the columns of its names themselves, to group them.
  bool merged_names = true;
  // An alias of the list before a column of the innermost scope of its name (MariaDB's HAVING),
  // outside an aggregate's arguments.
  bool aliases_first = false;

  ExprEnv with(ExprContext c) const {
    ExprEnv e = *this;
    e.context = c;
    return e;
  }
};

// A FROM clause bound: its plan and the column groups its USING and NATURAL joins made.
struct FromBinding {
  PlanPtr plan;
  UsingGroups using_groups;
};

// A bound SELECT item.
struct BoundItem {
  bool wildcard = false;
  ExprPtr wildcard_expr;               // the Wildcard, as the projection keeps it
  Bound value;                         // otherwise the expression, before aggregation
  std::optional<std::string> alias;
};

// An output column of a SELECT list, wildcards expanded: what a position or an output name in
// GROUP BY and ORDER BY stands for.
struct OutputColumn {
  ExprPtr expr;
  std::string name;
  bool aliased = false;   // named by AS
  bool wildcard = false;  // a column a wildcard gives
};

// An ORDER BY key of a SELECT: an output position, or an expression over the FROM output.
struct OrderKey {
  std::optional<std::size_t> output;
  ExprPtr expr;
  bool asc = true;
  bool nulls_first = false;
  bool nulls_written = false;
};

// The clauses of one SELECT as they are bound, in the order the plan is put together.
struct SelectState {
  const gsp::Select& select;
  PlanPtr from;  // the FROM output, whose names the clauses resolve against
  PlanPtr plan;  // grows clause by clause
  Scope scope;
  UsingGroups using_groups;
  std::vector<BoundItem> items;
  std::vector<SelectAlias> aliases;
  std::vector<ExprPtr> group_exprs;
  std::optional<Bound> having;
  std::optional<Bound> qualify;
  std::vector<OrderKey> order;
  bool has_order = false;
  std::vector<ExprPtr> distinct_on;
  bool aggregated = false;
  bool windowed = false;
};

// A WITH entry in reach of the query being bound.
struct CteBinding {
  std::string name;
  PlanPtr plan;
  bool handed_out = false;  // the first reference takes the plan itself, later ones copies
};

class Binder {
 public:
  Binder(const SessionState& session, const BindOptions& options) : session_(session), options_(options) {}

  // --- bind_statement.cpp: statements
  Result<PlanPtr> statement(const gsp::Statement& s);
  Result<PlanPtr> insert(const gsp::Insert& s);
  Result<PlanPtr> update(const gsp::Update& s);
  Result<PlanPtr> delete_(const gsp::Delete& s);
  Result<PlanPtr> delete_of_items(const gsp::Delete& s);
  Result<PlanPtr> merge(const gsp::Merge& s);
  Result<PlanPtr> truncate(const gsp::Truncate& s);
  // RETURNING's items as a projection over `rows`, the rows the write changes; null for none.
  Result<PlanPtr> returning(const std::vector<gsp::SelectItem>& items, PlanPtr rows, const ExprEnv& env);
  Result<void> ordered_limit(const std::vector<gsp::OrderByItem>& order, const gsp::Expr* limit, const ExprEnv& env,
                             std::string_view statement);
  Result<PlanPtr> create_table(const gsp::CreateTable& s);
  Result<PlanPtr> create_view(const gsp::CreateView& s);

  // --- bind_query.cpp: a query with its WITH, set operations, ORDER BY and LIMIT
  Result<PlanPtr> query(const gsp::Query& q, const Scope* outer);
  Result<PlanPtr> set_expr(const gsp::SetExpr& body, const gsp::Query* order_owner, const Scope* outer);
  Result<PlanPtr> set_operation(const gsp::SetOperation& op, const Scope* outer);
  Result<PlanPtr> values(const gsp::Values& v, const Scope* outer);
  Result<PlanPtr> order_output(PlanPtr plan, std::span<const gsp::OrderByItem> order_by, const Scope* outer);
  Result<PlanPtr> limit(PlanPtr plan, const gsp::Query& q, const Scope* outer);

  // --- bind_cte.cpp: WITH and the names it gives
  Result<void> with_clause(const gsp::With& with, const Scope* outer);
  Result<PlanPtr> recursive_cte(const gsp::Cte& cte, const Scope* outer);
  // The plan a one-part table name stands for when a WITH entry has that name; none otherwise.
  std::optional<PlanPtr> cte_plan(std::string_view name);
  // The key a WITH entry's name and a one-part FROM name meet by (BindOptions::with_names).
  std::string with_key(const gsp::Ident& id) const;
  // A name part as the planner compares it (ident_name), a quoted word in capitals read as the
  // bare word where the dialect stores bare names so (BindOptions::quoted_capitals_are_bare).
  std::string name_of(const gsp::Ident& id) const;
  std::vector<std::string> names_of(std::span<const gsp::Ident> parts) const;

  // --- bind_select.cpp: the SELECT frame and its filters
  Result<PlanPtr> select(const gsp::Select& s, const gsp::Query* order_owner, const Scope* outer);
  Result<void> where_clause(SelectState& st);

  // --- bind_from.cpp: FROM items, table names, aliases, derived tables, UNNEST, VALUES
  Result<FromBinding> from_clause(std::span<const gsp::TableWithJoins> from, const Scope* outer);
  Result<FromBinding> table_with_joins(const gsp::TableWithJoins& t, const Scope* outer, const FromBinding* left);
  // `lateral_left` is what a LATERAL item (or any item after APPLY) sees of the items before it.
  Result<FromBinding> table_factor(const gsp::TableFactor& f, const Scope* outer, const FromBinding* lateral_left,
                                   bool apply = false);
  Result<PlanPtr> named_table(const gsp::NamedTable& t);
  // The catalog's table of a name as written; where the dialect reads case in no table name, a
  // quoted name in another case finds it too, and `name` becomes the catalog's.
  Result<TableProviderPtr> catalog_table(TableReference& name, const gsp::ObjectName& written) const;
  Result<TableProviderPtr> in_catalog(TableReference& name, const gsp::ObjectName& written) const;
  Result<TableProviderPtr> in_any_case(const TableReference& lowered) const;
  TableProviderPtr in_other_schema(const TableReference& bare, const gsp::ObjectName& written) const;
  Result<PlanPtr> unnest_factor(const gsp::UnnestFactor& u, const Scope* outer);
  // --- bind_table_function.cpp: a function as a FROM item
  Result<PlanPtr> table_function(const gsp::ObjectName& name, std::span<const gsp::FunctionArg> args,
                                 const std::optional<gsp::TableAlias>& alias, bool with_ordinality, const Scope* outer);
  // A series function's call as the list of its elements, with the function's name; `env` reads
  // its arguments.
  Result<std::pair<ExprPtr, std::string>> series_list(const gsp::ObjectName& name, std::span<const gsp::FunctionArg> args,
                                                      ExprEnv& env);
  Result<PlanPtr> aliased(PlanPtr plan, const std::optional<gsp::TableAlias>& alias);
  // A query's output under a name (a derived table, a WITH query): its repeated column names
  // as the dialect reads them.
  Result<PlanPtr> derived(PlanPtr plan, TableReference alias);
  // The plan with its outputs named `names`, renamed in the projection that names them and the
  // nodes above it that keep its outputs; none for a plan of another shape.
  Result<std::optional<PlanPtr>> with_output_names(const PlanPtr& plan, const std::vector<std::string>& names);
  // The plan with every output a name of its own where some repeat, so that each can be read
  // by name: what reads a subquery's columns by their place (a row's elements) takes this.
  Result<PlanPtr> columns_by_position(PlanPtr plan);
  // The refusal of a relation that carries a name twice, naming the first repeat.
  static Result<PlanPtr> refuse_repeated_names(const LogicalPlan& plan);
  Result<PlanPtr> rename_columns(PlanPtr plan, std::span<const std::string> names, const std::string& what);

  // --- bind_join.cpp: joins, ON with its equi-keys, USING and NATURAL
  Result<FromBinding> join(FromBinding left, const gsp::Join& j, const Scope* outer);
  Result<FromBinding> join_using(FromBinding left, FromBinding right, JoinType type,
                                 std::span<const std::string> names);
  Result<FromBinding> join_on(FromBinding left, FromBinding right, JoinType type, const gsp::Expr& on,
                              const Scope* outer);

  // --- bind_projection.cpp: the SELECT list and the projection
  Result<void> select_list(SelectState& st);
  Result<ExprPtr> wildcard(const gsp::SelectItem& item, const ExprEnv& env);
  Result<std::vector<OutputColumn>> outputs(const SelectState& st);
  // Wildcard items as the columns they stand for, where the projection's input has more.
  Result<void> expand_wildcards(SelectState& st);

  // --- bind_group.cpp: GROUP BY, aggregates, HAVING, and the check of ungrouped columns
  Result<void> group_by_clause(SelectState& st);
  Result<void> having_clause(SelectState& st);
  Result<void> aggregate(SelectState& st);
  Result<void> having_filter(SelectState& st);
  // The place a GROUP BY, ORDER BY or DISTINCT ON key names, if any; a literal that is no place
  // refused where the engine refuses it in that clause (`grouping` for GROUP BY), and a number
  // too wide to read.
  Result<std::optional<std::int64_t>> key_place(const gsp::Expr& e, std::string_view clause, bool grouping) const;
  Result<ExprPtr> group_item(const gsp::Expr& e, SelectState& st, const ExprEnv& env,
                             std::optional<std::vector<OutputColumn>>& columns);

  // --- bind_window.cpp: OVER, the WINDOW clause, QUALIFY and the window node
  Result<void> qualify_clause(SelectState& st);
  Result<void> windows(SelectState& st);
  Result<void> qualify_filter(SelectState& st);
  Result<gsp::WindowSpec> resolve_window(const gsp::WindowRef& w, const ExprEnv& env);
  // A window call's default converted to its value's type, or refused where they do not meet.
  Result<void> stand_in_types(std::string_view function, std::vector<Bound>& args);
  Result<Bound> window_call(const gsp::FunctionCall& f, WindowFunctionDefinition def, std::vector<Bound> args,
                            const ExprEnv& env);

  // --- bind_order.cpp: ORDER BY, DISTINCT and DISTINCT ON
  Result<void> order_by_clause(SelectState& st, std::span<const gsp::OrderByItem> order_by);
  Result<void> distinct_on_clause(SelectState& st);
  Result<PlanPtr> finish_select(SelectState& st);
  Result<PlanPtr> distinct_hidden_order(SelectState& st, std::vector<ExprPtr> exprs, const std::vector<ExprPtr>& hidden);

  // --- bind_expr.cpp: names, literals, operators, predicates, CASE, casts
  Result<Bound> expr(const gsp::Expr& e, const ExprEnv& env);
  Result<Bound> predicate(const gsp::Expr& e, const ExprEnv& env);
  // A number where a condition stands, as a boolean where the dialect reads it so (not zero).
  Bound condition(Bound b) const;
  Result<Bound> column(std::span<const gsp::Ident> parts, const ExprEnv& env);
  Result<Bound> alias_value(const SelectAlias& a, const ExprEnv& env) const;
  bool same_output_name(const std::string& a, const std::string& b) const;
  Result<void> one_item_named(const TableReference& q, const std::string& name, const ExprEnv& env) const;
  Result<Bound> binary_chain(const gsp::BinaryOp& top, const ExprEnv& env);
  Result<Bound> binary(Bound l, Operator op, Bound r);
  Bound as_arithmetic_number(Bound b);
  Result<Bound> unary(const gsp::UnaryOp& u, const ExprEnv& env);
  Result<Bound> is_check(const gsp::IsCheck& c, const ExprEnv& env);
  Result<Bound> in_list(const gsp::InList& i, const ExprEnv& env);
  // Row values: (a, b) < (x, y) and the other comparisons, element by element as the SQL
  // standard orders rows; a row subquery stands for its one row's columns.
  Result<std::vector<Bound>> row_value(const gsp::Expr& e, const ExprEnv& env);
  Result<Bound> row_comparison(const gsp::Expr& left, Operator op, const gsp::Expr& right, const ExprEnv& env);
  Result<Bound> compare_rows(std::vector<Bound> l, Operator op, std::vector<Bound> r);
  Result<Bound> between(const gsp::Between& b, const ExprEnv& env);
  Result<Bound> like(const gsp::Like& l, const ExprEnv& env);
  Result<Bound> case_(const gsp::Case& c, const ExprEnv& env);
  Result<Bound> cast(const gsp::Cast& c, const ExprEnv& env);
  // An operand of arithmetic that is a written widening of an integer, held apart.
  Result<Bound> widening_kept(Bound b);
  // `b`, cast to `written`, cut to the length the dialect's engine cuts that type to, or marked
  // with the written type where the planner cannot hold its reading.
  Result<Bound> cut(Bound b, const gsp::DataType& written);
  Result<Bound> access(const gsp::CompoundFieldAccess& a, const ExprEnv& env);
  Result<Bound> value(const gsp::Value& v);
  Result<Bound> interval(const gsp::Interval& i);
  Result<Bound> lambda(const gsp::Lambda& l, const ExprEnv& env);

  // --- bind_subquery.cpp: EXISTS, IN, ANY/ALL and scalar subqueries
  Result<PlanPtr> subquery(const gsp::Query& q, const ExprEnv& env);
  Result<Bound> in_subquery(const gsp::Expr& left, const gsp::Query& q, bool negated, const ExprEnv& env);
  Result<Bound> any_all(const gsp::AnyAll& a, const ExprEnv& env);
  Result<Bound> any_all_array(const gsp::AnyAll& a, Operator op, bool all, const ExprEnv& env);
  // The left side and the one column of q, both taken to the type they compare in by op.
  Result<std::pair<Bound, PlanPtr>> one_column_compared(const gsp::Expr& left, const gsp::Query& q,
                                                         std::string_view op, const ExprEnv& env);

  // --- bind_call.cpp: calls, their signatures, and the special forms built on functions
  Result<Bound> call(const gsp::FunctionCall& f, const ExprEnv& env);
  Result<Bound> scalar_call(const std::string& name, std::vector<Bound> args);
  Result<Bound> scalar_call(const ScalarUdfPtr& fn, std::vector<Bound> args);
  // The boolean arguments of an aggregate as the dialect takes them (a sum of them as integers).
  Result<void> boolean_arguments(std::string_view name, std::vector<Bound>& args);
  Result<Bound> aggregate_sort_key(const gsp::Expr& key, const std::vector<Bound>& places, const ExprEnv& env);
  Result<Bound> aggregate_call(const gsp::FunctionCall& f, const AggregateUdfPtr& fn, std::vector<Bound> args,
                               bool count_star, const ExprEnv& env);
  // The argument types `function` takes `args` as, trying the dialect's readings of texts and
  // numbers where the written types match no form; `args` become the reading that matched.
  // Whether a CAST or CONVERT of a value of one type to the other is one the dialect's engine has.
  bool written_cast(const DataType& from, const DataType& to) const;
  // The argument types the dialect's function takes where they are fewer than its signature's.
  Result<void> argument_families(std::string_view function, std::span<const Bound> args) const;
  // `call` as of the type the dialect's engine gives for arguments of these families (a bit each,
  // none for NULL or a bare text, which take the type asked), where it differs from the planner's.
  Bound result_family(std::string_view function, std::span<const std::uint32_t> families, Bound call) const;
  static std::vector<std::uint32_t> family_bits(std::span<const Bound> args);
  Result<std::vector<DataType>> matched_arguments(std::string_view function, const Signature& signature,
                                                  std::vector<Bound>& args);
  // `names`, where the call keeps them, takes what stands before each argument as written (see
  // ScalarFunction::arg_names); without it a named argument is refused, never read by position.
  Result<std::vector<Bound>> call_args(const gsp::FunctionCall& f, const ExprEnv& env, bool& count_star,
                                       std::vector<std::string>* names = nullptr);
  // The call `f` with its named arguments put in their places, as `named_arguments` reads
  // them; none where the call keeps its names.
  Result<std::optional<gsp::FunctionCall>> by_position(const gsp::FunctionCall& f, std::string_view name) const;
  // A call of a sequence function whose first argument names the sequence.
  Result<bool> moment_average(std::string_view name, std::vector<Bound>& args);
  Result<Bound> sequence_call(const gsp::FunctionCall& f, const ScalarUdfPtr& fn, const ExprEnv& env);
  Result<Bound> special_form(const gsp::Expr& e, const ExprEnv& env);

  // --- helpers (bind_expr.cpp)
  // `b` as type `t`, with a cast where the types differ (never around the untyped NULL).
  static Bound coerce_to(Bound b, const DataType& t);
  // The call `b` with what `call_args` read before each argument; a call it cannot find is refused.
  // The whole row of the FROM item in reach named `name`, innermost first; nothing where none is.
  std::optional<Result<Bound>> whole_row(const std::string& name, const ExprEnv& env);
  // ts read at a zone: the wall clock of an instant there, or the instant a wall clock is there.
  Result<Bound> at_time_zone(Bound ts, Bound zone);
  static Result<Bound> with_argument_names(Bound b, std::vector<std::string> names, std::string_view function);
  // The type members that must agree take; the message names `what`.
  static Result<DataType> common_type_of(std::span<const Bound> members, std::string_view what);
  // Whether a value of type t meets a number at the place as the number it reads as (a date, a time).
  bool meets_numbers(const DataType& t, bool MeetPlaces::*place) const;
  // Where the dialect lets a number meet a boolean or a date at `place`, the members' types as
  // they meet: a boolean takes the first number's type, a date and a number both become text.
  // Members take their new type through a cast.
  void meet(std::span<DataType> types, bool MeetPlaces::*place) const;
  void meet(std::span<Bound> members, bool MeetPlaces::*place) const;
  // The type two values compare in at `place`, none when they do not meet.
  std::optional<DataType> meeting_type(const DataType& a, const DataType& b, bool MeetPlaces::*place) const;
  // Refuses members where a typed text meets a value of another type, unless `allowed`.
  static Result<void> text_meets(std::span<const Bound> members, bool allowed, std::string_view what);
  // Refuses a typed text argument converted to another type where the dialect's engine refuses it.
  Result<void> text_arguments(std::string_view function, const Signature& signature, std::span<const Bound> args,
                              std::span<const DataType> targets) const;
  // Runs `f` one nesting level deeper, on a grown stack, refusing past the limit.
  template <typename F>
  auto nested(F&& f) -> decltype(f()) {
    if (depth_ >= options_.max_depth + vernatic::kUnwrittenLevels)
      return fail(PlanError::make(Msg::nesting_too_deep, options_.max_depth));
    ++depth_;
    auto r = vernatic::maybe_grow(std::forward<F>(f));
    --depth_;
    return r;
  }

  const SessionState& session() const { return session_; }
  const BindOptions& options() const { return options_; }

 private:
  // The items of the SELECT whose FROM is being bound, when its ON conditions may use their
  // aliases.
  const std::vector<gsp::SelectItem>* from_aliases_ = nullptr;
  // While an INSERT's VALUES rows are bound: DEFAULT stands for the column's default.
  bool defaults_allowed_ = false;

  const SessionState& session_;
  BindOptions options_;
  std::size_t depth_ = 0;
  // Written casts of an integer to a wider integer, by node, for the arithmetic beside them.
  std::unordered_map<const Expr*, std::string> widened_integers_;  // -> the type as written
  // The WITH entries in reach, innermost last; a name is looked up from the end.
  std::vector<CteBinding> ctes_;
  // The entries beside a WITH entry whose body is planned next (body_siblings_), and those the
  // FROM names of the body being planned look up first (top_siblings_), as ranges of ctes_.
  std::optional<std::pair<std::size_t, std::size_t>> body_siblings_, top_siblings_;
};

// A row value: (a, b), bracketed any number of times.
bool is_row_value(const gsp::Expr& e);
// DEFAULT written as a value.
bool is_default(const gsp::Expr& e);
// The planner comparison of a written operator; none for the other operators.
std::optional<Operator> comparison_operator(gsp::BinaryOperator op);

// The first two columns of a relation that share a name, whatever their qualifiers.
std::optional<std::pair<std::size_t, std::size_t>> repeated_name(const PlanSchema& s);

// --- names.cpp: identifiers and types as the planner compares them

// A name part: an unquoted word folded to lower case, a quoted one as written.
std::string ident_name(const gsp::Ident& id);
std::vector<std::string> ident_names(std::span<const gsp::Ident> parts);
// A table name of one to three parts; more are refused.
Result<TableReference> table_name(const gsp::ObjectName& name);
// The planner's type of a written type, its parameters read as `reading` says and a DECIMAL's
// judged by `decimals`; a length that cuts is not part of the type (the cast adds the cut).
Result<DataType> data_type_of(const gsp::DataType& t, const CastTypes& reading = {},
                              const DecimalLimits& decimals = {});
// The length a written text type keeps of a value cast to it, where `reading` cuts there.
std::optional<std::uint64_t> cut_length(const gsp::DataType& t, const CastTypes& reading);
// Whether the engine gives `t`'s parameters a meaning the planner's types cannot hold (a
// blank-padded CHAR, a zero-padded BINARY(n), a rounded fraction of a second): a cast to it
// then equals a cast to the same written type only.
bool held_apart(const gsp::DataType& t, const CastTypes& reading);
// Whether a place is that of one of `count` select items.
inline bool position_in_range(std::int64_t n, std::size_t count) {
  return n >= 1 && static_cast<std::uint64_t>(n) <= count;
}
// "Lambda", "JsonAccess" ...: how refusals name a kind of expression.
std::string_view expr_kind_text(const gsp::Expr& e);

// --- rebase.cpp: rewriting bound expressions onto the output of a node below

// Distinct expressions in order of first appearance.
class UniqueExprs {
 public:
  // False when an equal expression is there already.
  bool add(const ExprPtr& e);
  const std::vector<ExprPtr>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<ExprPtr> items_;
  std::unordered_map<std::size_t, std::vector<std::size_t>> by_hash_;
};

// Expressions and what stands for them above the node that computes them.
class Replacements {
 public:
  void add(const ExprPtr& e, ExprPtr replacement);
  // What replaces an expression equal to `e`; none when nothing does.
  ExprPtr find(const Expr& e) const;
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    ExprPtr expr;
    ExprPtr replacement;
  };
  // Only nodes of a kind (and operator) some entry has are hashed and compared.
  static std::uint32_t shape(const Expr& e);
  std::vector<Entry> entries_;
  std::unordered_map<std::size_t, std::vector<std::size_t>> by_hash_;
  std::unordered_set<std::uint32_t> shapes_;
};

// `e` with every subtree that `r` has replaced, searched from the top: a replaced subtree is
// not searched further. Long left-deep chains are walked in a loop.
ExprPtr replace_top_down(const ExprPtr& e, const Replacements& r);
// The aggregate calls of `e` (not inside subqueries or other aggregates); an aliased aggregate
// (count(*)) counts as one.
void collect_aggregates(const ExprPtr& e, UniqueExprs& out);
// The window calls of `e`.
void collect_windows(const ExprPtr& e, UniqueExprs& out);
// `collect` over the expressions of the select list, HAVING (when `with_having`), QUALIFY, ORDER BY
// and DISTINCT ON: where aggregate and window calls may stand.
void collect_from_clauses(const SelectState& st, bool with_having, void (*collect)(const ExprPtr&, UniqueExprs&),
                          UniqueExprs& out);
bool contains_aggregate(const Expr& e);
bool contains_window(const Expr& e);
// The column of `field` as an expression.
ExprPtr column_of(const QualifiedField& field);

}  // namespace quorlane::planner::bind

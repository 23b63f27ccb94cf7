// Planned expressions and types as a SQL user reads them, for the texts of differences: 5 for
// Int64(5), 'open' for Utf8("open"), CAST(x AS DECIMAL(21, 2)), x IN (1, 2).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/planner/plan/expr.hpp"

namespace quorlane::equivalence {

std::string sql_text(const planner::ExprPtr& e);

// The names a plan's parts show as SQL: the FROM items the comparison renamed, under the names the
// text gave them, and the columns the planner names after a call (an aggregate, a window, a
// grouping expression) as that call. Registered per plan for the lifetime of the registration.
// An order key shows its NULLS placement only where it is not where the dialect puts NULLs unasked.
struct NullsUnasked {
  bool first_ascending = false;
  bool first_descending = true;
};

class WrittenNames {
 public:
  // `filters_written`: the text wrote an aggregate FILTER that the plan holds as its CASE argument,
  // shown as the FILTER again.
  WrittenNames(const planner::LogicalPlan& plan, std::map<std::string, std::string> items, NullsUnasked nulls,
               bool filters_written = false);
  ~WrittenNames();
  WrittenNames(const WrittenNames&) = delete;
  WrittenNames& operator=(const WrittenNames&) = delete;

 private:
  const planner::LogicalPlan* plan_;
};

// While alive, sql_text shows the names registered for `plan`, if any.
class AsWritten {
 public:
  explicit AsWritten(const planner::LogicalPlan& plan);
  ~AsWritten();
  AsWritten(const AsWritten&) = delete;
  AsWritten& operator=(const AsWritten&) = delete;

 private:
  const void* saved_;
};
// While alive, the conditions the deciding forms respelt (a year as its range of days, a strict
// bound as the inclusive one past it) keep the condition as the query wrote it, per query, so
// that a filter that differs is quoted as written.
class WrittenConditions {
 public:
  WrittenConditions();
  ~WrittenConditions();
  WrittenConditions(const WrittenConditions&) = delete;
  WrittenConditions& operator=(const WrittenConditions&) = delete;
  // The query (0 for A, 1 for B) whose forms are read from now on.
  void reading(int query) { query_ = query; }
  int query() const { return query_; }
  // A tree's hash and number of parts. Each node's is kept, so that a nest is hashed once, not
  // again under every level above it (printing it there made the reading quadratic).
  struct Print {
    std::size_t hash = 0;
    std::size_t parts = 0;
  };
  Print print_of(const planner::ExprPtr& e);
  struct Written {
    planner::ExprPtr form;
    std::size_t parts = 0;
  };

 private:
  const void* saved_;
  int query_ = 0;
  // By the hash of the respelt form.
  std::unordered_map<std::size_t, Written> written_[2];
  // The numbers of parts the respelt forms of each query hold.
  std::set<std::size_t> sizes_[2];
  std::unordered_map<const planner::Expr*, Print> prints_;
  // Every hashed node, held so that no address in prints_ is reused by another.
  std::vector<planner::ExprPtr> held_;
  friend void record_written_condition(const planner::ExprPtr& respelt, const planner::ExprPtr& written);
  friend planner::ExprPtr conditions_as_written(const planner::ExprPtr& e, int query);
};
void record_written_condition(const planner::ExprPtr& respelt, const planner::ExprPtr& written);
// The condition of query `query` with each respelt part as the query wrote it.
planner::ExprPtr conditions_as_written(const planner::ExprPtr& e, int query);
std::string sql_type(const planner::DataType& t);
// Whether the cast is the type the planner gives a call engines return as a decimal (AVG of
// integers), which no text writes: texts show the call alone.
bool result_type_cast(const planner::Cast& c);
// The builtin window or aggregate function of that name, of the kind `of` is (none if it has none).
planner::WindowFunctionDefinition builtin_like(const planner::WindowFunctionDefinition& of, std::string_view name);
// Whether a column's name is one the planner made of its expression, not one the text gave.
bool planner_named(const std::string& name);
// Whether a call of that name (lower case) takes a part's name and a date or instant: date_part and
// the names dialects give it.
bool date_part_function(std::string_view name);
// Whether values of the two types read alike on the engines. The planner's integer widths and
// decimal precisions are its own (a small literal is BIGINT, AVG is DOUBLE, where an engine
// keeps INTEGER and NUMERIC), so numbers differ in kind only as whole against fractional.
bool same_value_class(const planner::DataType& a, const planner::DataType& b);
// The type as that class: "an integer", "a number with a fraction", else its SQL name.
std::string value_class_text(const planner::DataType& t);
// The tables a plan reads, as a FROM list: "orders, customers".
std::string from_list(const planner::LogicalPlan& plan, bool into_subqueries = true);
// A FROM item's name as the text gave it, where the comparison renamed it.
std::string written_item(const std::string& item);
// A query as SELECT, its FROM list and what picks its rows: "SELECT o.id FROM orders o WHERE o.n > 1".
std::string select_sql(const planner::LogicalPlan& plan);

}  // namespace quorlane::equivalence

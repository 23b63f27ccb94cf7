// What the semantic rules share: the context of one statement, the walks over its plan and the
// small readings of plans and expressions the rules build on.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::semantic {

namespace pl = planner;

// A declared foreign-key column: table.column references ref_table.ref_column.
struct ForeignKeyLink {
  std::string table, column, ref_table, ref_column;
};

// Built once per statement and read by every rule.
struct Context {
  const pl::LogicalPlan& plan;
  const schema::SchemaDefinition& schema;
  std::vector<ForeignKeyLink> links;
};

// A finding of `id` with its row's severity and confidence.
SemanticFinding finding(RuleId id, std::string message, std::string explanation,
                        std::optional<std::string> suggestion);

// Two column name texts from one equality between columns, and the columns.
struct ColumnPair {
  std::string left, right;
  pl::Column left_column, right_column;
};
// Alias or table name -> base table name.
using AliasMap = std::map<std::string, std::string>;
using Names = std::set<std::string, std::less<>>;

// The plans of the subqueries in the node's own expressions, in expression order.
std::vector<pl::PlanPtr> subquery_plans(const pl::LogicalPlan& node);

// f(node) on every node below and at `root`: the node, its inputs in order, then the plans of
// its subqueries, each walked whole. Iterative: plan depth costs no stack.
template <class F>
void each_node(const pl::LogicalPlan& root, F&& f) {
  // Every node waiting here is owned by the root, subquery plans by the root's expressions.
  std::vector<const pl::LogicalPlan*> todo{&root};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    f(*n);
    std::vector<pl::PlanPtr> subs = subquery_plans(*n);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) todo.push_back(it->get());
    std::vector<pl::PlanPtr> ins = n->inputs();
    for (auto it = ins.rbegin(); it != ins.rend(); ++it) todo.push_back(it->get());
  }
}

// q.name with the qualifier's parts joined by ".", or the bare name.
std::string column_name_text(const pl::Column& c);
// Bare names and qualified ones of the plan's output fields.
Names output_column_names(const pl::LogicalPlan& plan);
// Whether some output field of the plan is the one a reference to the column names, by the
// schema's hashed lookup: no list of the plan's names is built.
bool outputs_column(const pl::LogicalPlan& plan, const pl::Column& c);
// The expression under any CASTs and TRY_CASTs (and aliases, when asked).
const pl::Expr& strip_casts(const pl::Expr& e, bool aliases = false);
// The column under any CASTs and TRY_CASTs, when it is a plain column reference.
const pl::Column* column_through_casts(const pl::Expr& e);

// The (left, right) texts of every column = column conjunct of an AND chain.
void equality_column_pairs(const pl::ExprPtr& predicate, std::vector<ColumnPair>& out);
// The table part of the first table scanned below, through aliases.
std::optional<std::string> base_table_name(const pl::LogicalPlan& plan);

// The tables and aliases below every node of a plan (its subqueries' plans among them), from one
// walk: each node's subtree is a run of the walk's entries, so a rule asking at every join of a
// chain reads its run instead of walking the subtree again.
class SubtreeTables {
 public:
  explicit SubtreeTables(const pl::LogicalPlan& root);
  // The first table scanned below n, through aliases (base_table_name of n).
  const std::string* first_table(const pl::LogicalPlan& n) const;
  // The base table a table name or alias stands for below n: the alias met last in a walk of
  // inputs in order, an alias entered after what it names.
  const std::string* base_of(const pl::LogicalPlan& n, std::string_view name) const;

 private:
  struct Entry {
    std::size_t at;
    const std::string* table;
  };
  struct Run {
    std::size_t begin, end;
  };
  std::unordered_map<const pl::LogicalPlan*, Run> runs_;
  std::vector<Entry> scans_;
  std::unordered_map<std::string_view, std::vector<Entry>> names_;
};

// The names of a node's subtree as one join's keys read them.
struct JoinTables {
  const SubtreeTables& index;
  const pl::LogicalPlan& node;
  // The base table of a qualifier, or the qualifier where nothing below names it.
  std::string base(const std::string& qualifier) const {
    const std::string* b = index.base_of(node, qualifier);
    return b ? *b : qualifier;
  }
};

// (base table, column) of a qualified column, through casts and aliases.
std::optional<std::pair<std::string, std::string>> resolve_column_key(const pl::Expr& e, const JoinTables& names);
// The name a message gives one side of a join: its alias, or its table.
std::optional<std::string> display_table_name(const pl::LogicalPlan& plan);

std::vector<ForeignKeyLink> foreign_key_links(const schema::SchemaDefinition& schema);

// The plan names a table or column as the query wrote it, folded or not as the dialect binds
// names; the schema as it was declared. The planner has already matched them, so they are
// compared in any ASCII letter case.
bool same_name(std::string_view a, std::string_view b);
// Two tables' names, one of them maybe a foreign key's reference as declared: the same table
// where the dialect's catalogue gives them one key ("Customers" and customers are two tables
// in PostgreSQL), or in any ASCII case where the planner reads names so.
bool same_table(std::string_view a, std::string_view b, SqlDialect d);
// The schema's table of that name, in any letter case.
const schema::TableDef* table_named(const schema::SchemaDefinition& s, std::string_view name);

// An aggregate call, through aliases, casts and the operands of binary operators.
bool contains_aggregate(const pl::Expr& e);
// An aggregation at or below the node, through inputs only.
bool has_aggregate_node(const pl::LogicalPlan& plan);
bool has_join_node(const pl::LogicalPlan& plan);

// Deep operand chains recurse on a grown stack.
template <class F>
decltype(auto) grow(F&& f) {
  return vernatic::maybe_grow(std::forward<F>(f));
}

}  // namespace quorlane::rules::semantic

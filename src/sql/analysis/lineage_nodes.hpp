// Lineage trees of output columns: for one column of one query, its projection at the top
// and below it, recursively, the projections of the CTEs, derived tables, subqueries and
// set-operation branches it reads from, down to leaves naming a base-table column, a star
// over a source, or a column left unresolved. Built over a scope tree (scopes.hpp).
//
// Failures are parse errors at line 0, column 0. Inside a tree a failing child is dropped
// and its siblings stay; only the outermost failure reaches the caller. Every tree of one
// lookup draws on one LineageBudget: a few lines of SQL whose CTEs each read the one before
// twice describe a tree that doubles per CTE, and such a lookup must end with an error
// rather than exhaust memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/analysis/scopes.hpp"
#include "sql/analysis/shared_node.hpp"
#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic {

struct LineageNode {
  std::string name;
  // The projection (or leaf expression) this node stands for.
  SharedNode expression;
  // Where it is evaluated: the scope's query, the set operation, or for a leaf the table or
  // source node.
  SharedNode source;
  std::vector<LineageNode> downstream;
};

// A projection by position (from 0) or by output name.
struct ColumnSelector {
  std::variant<std::size_t, std::string> value;
  static ColumnSelector at(std::size_t position) { return ColumnSelector{position}; }
  static ColumnSelector named(std::string name) { return ColumnSelector{std::move(name)}; }
};

struct ColumnRef {
  std::optional<Identifier> table;
  std::string name;
};

// The CTE scopes visible from the query being looked at, innermost first; they belong to
// the scope tree.
using VisibleCtes = std::vector<const Scope*>;

// The number of lineage nodes one lookup may build.
struct LineageBudget {
  static constexpr std::size_t kMaxNodes = 200'000;
  std::size_t used = 0;
  bool exhausted() const { return used > kMaxNodes; }
};

namespace lookup {

inline constexpr std::size_t kMaxDepth = 50;

// The message of a lookup whose trees outgrew the budget.
std::string budget_message();

// The alias of an Alias, the name of a Column, the text of an Identifier, "*" for a star.
std::optional<std::string> output_name(const Expression& projection);
// The output names of the projections that have one, in order.
std::vector<std::string> named_selects(const std::vector<Expression>& projections);

Result<LineageNode> to_node(const ColumnSelector& column, const Scope& scope, const VisibleCtes& ctes,
                            std::size_t depth, bool skip_branch_conditions, LineageBudget& budget);
Result<LineageNode> set_operation_node(const ColumnSelector& column, const Scope& scope, const VisibleCtes& ctes,
                                       std::size_t depth, bool skip_branch_conditions, LineageBudget& budget);
void expand_star(LineageNode& node, const Scope& scope, const VisibleCtes& ctes, std::size_t depth,
                 bool skip_branch_conditions, LineageBudget& budget);
void resolve_qualified_column(LineageNode& node, const Scope& scope, const std::string& table,
                              const std::string& column, const VisibleCtes& ctes, std::size_t depth,
                              bool skip_branch_conditions, LineageBudget& budget);
void resolve_unqualified_column(LineageNode& node, const Scope& scope, const std::string& column,
                                const VisibleCtes& ctes, std::size_t depth, bool skip_branch_conditions,
                                LineageBudget& budget);
const Scope* find_source_scope(const VisibleCtes& ctes, const Scope& scope, std::string_view name);
// The columns an expression reads, in the order met; subqueries, stars, literals and the
// predicate kinds are not looked into.
std::vector<ColumnRef> collect_column_refs(const Expression& e, bool skip_branch_conditions);

// What a projection reads, appended to its node: the first column of each unaliased
// subquery in it that has a scope here, then each column it names.
void add_reads(LineageNode& node, const Expression& projection, const Scope& scope, const VisibleCtes& ctes,
               std::size_t depth, bool skip_branch_conditions, LineageBudget& budget);

}  // namespace lookup

}  // namespace vernatic

// Column references as written, gathered from expressions, clauses and whole queries, and the
// small shape tests of expressions (aggregates, whole-row calls, lambdas). Nothing here
// resolves a name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/lineage/names.hpp"

namespace quorlane::lineage {

namespace gsp = quorlane::gsp;

struct ColumnRef {
  std::string name;                      // the identifier's value, quotes removed
  std::optional<std::string> qualifier;  // the parts before it, joined with "."
  // The field read of it, (x).f: where the name is a relation's whole row, that column alone.
  std::optional<std::string> field;
  bool operator==(const ColumnRef&) const = default;
};
using ColumnRefs = std::vector<ColumnRef>;

enum class RefMode : std::uint8_t {
  All = 0,         // every reference
  NoWindow = 1,    // without the PARTITION BY and ORDER BY keys of OVER (...)
  ValuesOnly = 2,  // also without CASE conditions and the first argument of DECODE and IFF
};

// Appends the references of `e` in the order they are written.
void collect_column_refs(const gsp::Expr& e, ColumnRefs& out, RefMode mode);
ColumnRefs column_refs(const gsp::Expr& e, RefMode mode);

// Every reference of a query: its CTE bodies, its body, its ORDER BY (all in mode All).
void collect_query_column_refs(const gsp::Query& q, ColumnRefs& out);
void collect_body_column_refs(const gsp::SetExpr& body, ColumnRefs& out);
void collect_relation_column_refs(const gsp::TableFactor& relation, ColumnRefs& out);
// Everything of one SELECT but its projection: WHERE, HAVING, GROUP BY, QUALIFY, the
// relations and the conditions of the joins that filter.
void collect_select_filter_refs(const gsp::Select& s, ColumnRefs& out);

// The references of the projection, WHERE, HAVING, GROUP BY (positions skipped) and the ON
// conditions of outer and inner joins of every SELECT of a body.
void collect_select_clause_refs(const gsp::SetExpr& body, ColumnRefs& out, bool joins = true);
// The references of every projection expression of every SELECT of a body.
void collect_projection_refs(const gsp::SetExpr& body, ColumnRefs& out);
// The PARTITION BY references of the window calls of an expression (through casts, CASE and
// call arguments only).
void collect_window_partition_refs(const gsp::Expr& e, ColumnRefs& out);
// Alias of each LATERAL call in FROM -> the references of its arguments.
void collect_table_function_args(const gsp::SetExpr& body, std::map<std::string, ColumnRefs>& out);

// What each of the `columns` columns of a relation the query makes reads: every argument of a
// function for each column (an element may come from any of them), each list of an UNNEST of
// several at its place, each row of a VALUES list at the column's place.
std::vector<ColumnRefs> made_relation_column_refs(const gsp::TableFactor& f, std::size_t columns);

// Lowered alias -> lowered column -> what the column reads, for each relation the query makes
// (a function in FROM, UNNEST, a VALUES list) in a body's blocks. Its columns are the alias's
// column list, else the alias itself, which names a function's one column.
using MadeColumns = std::map<std::string, std::map<std::string, ColumnRefs>>;
MadeColumns made_columns(const gsp::SetExpr& body);
// What a reference to one of those columns reads (`scratch` holds an unqualified name's union), or
// null where it names none.
const ColumnRefs* made_column_reads(const MadeColumns& made, const ColumnRef& ref, ColumnRefs& scratch);
// What every made relation's column of the name reads, gathered in `scratch`, or null where none
// has the column.
const ColumnRefs* made_column_union(const MadeColumns& made, const std::string& lowered_column, ColumnRefs& scratch);

// Whether an expression may aggregate rows; an unknown function counts as one that does.
bool is_aggregate_like(const gsp::Expr& e);
// Some projection expression of some SELECT of the body is aggregate-like.
bool projects_aggregate(const gsp::SetExpr& body);
// A call such as HASH(*) that reads a whole row, possibly inside other calls.
bool uses_star_function(const gsp::Expr& e);
// Some item is `expr AS name` (ASCII case ignored) over something other than a column.
bool projection_has_computed_alias(const std::vector<gsp::SelectItem>& items, std::string_view name);
// The parameter names of the lambdas in an expression, unquoted and lower-cased.
void collect_lambda_params(const gsp::Expr& e, std::set<std::string>& out);
// The names of an alias's column list, or the default name alone.
std::vector<std::string> alias_column_names(const std::optional<gsp::TableAlias>& alias, const std::string& fallback);

bool is_numeric_literal(const gsp::Expr& e);
// The last name part of a call, upper-cased (ASCII), or "" when it has none.
std::string call_name(const gsp::FunctionCall& f);

}  // namespace quorlane::lineage

// Following an output column by name down through nested queries, CTEs, derived tables and
// set operations to the schema columns behind it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/lineage/env.hpp"
#include "engine/lineage/resolve.hpp"

namespace quorlane::lineage {

// Every one answers with the empty list past 10 levels. A SELECT's scope is read off its level
// in `levels` where the walk read it.
Keys trace_output_column(const gsp::SetExpr& body, std::string_view column, const SchemaIndex& schema, bool fold,
                         unsigned depth, const front::Scopes* levels = nullptr);
Keys resolve_projection_expr(const gsp::Expr& e, const AliasMap& aliases, const gsp::Select& s,
                             const SchemaIndex& schema, bool fold, unsigned depth,
                             const front::Scopes* levels = nullptr);
Keys trace_qualified_column(const gsp::SetExpr& body, std::string_view alias, std::string_view column,
                            const SchemaIndex& schema, bool fold, unsigned depth,
                            const front::Scopes* levels = nullptr);
// Through the CTEs, then the body, of every query of the statements; the first answer. `levels`
// are the statements' own, where there are some.
Keys trace_column_in_statements(const std::vector<gsp::Statement>& statements, std::string_view column,
                                const SchemaIndex& schema, bool fold, const front::Scopes* levels = nullptr);
// The column of the CTE (or relation) named `relation`, from the first statement that has it.
Keys trace_cte_in_statements(const std::vector<gsp::Statement>& statements, std::string_view relation,
                             std::string_view column, const SchemaIndex& schema, bool fold,
                             const front::Scopes* levels = nullptr);

// An output column of a named CTE of `q`: the references of the item that makes it.
Keys trace_cte_column(std::string_view cte, std::string_view column, const gsp::Query& q, const Resolution& r);
// An output column of the derived table with that alias (both names lower-cased).
std::optional<Keys> trace_derived_column(const gsp::TableFactor& relation, std::string_view alias,
                                         std::string_view column, const Resolution& r);
std::optional<Keys> trace_in_from_clause(const gsp::SetExpr& body, std::string_view alias, std::string_view column,
                                         const Resolution& r);
// trace_in_from_clause over each query's body, then its CTE bodies, statement by statement.
Keys trace_in_statements(std::string_view alias, std::string_view column,
                         const std::vector<gsp::Statement>& statements, const Resolution& r);

// The items a projection of a body is read from: the first SELECT's, or a VALUES list's first
// row as unnamed items.
std::vector<gsp::SelectItem> body_projection(const gsp::SetExpr& body);

}  // namespace quorlane::lineage

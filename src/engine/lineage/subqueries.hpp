// The columns that subqueries in expressions and the non-projection clauses of a query read:
// indirect sources, IN and correlated subqueries, and the filter columns of EXISTS.
#pragma once

#include <optional>
#include <set>

#include "engine/lineage/env.hpp"
#include "engine/lineage/refs.hpp"
#include "engine/lineage/resolve.hpp"

namespace quorlane::lineage {

// References resolved into `out`; with an enclosing query, one that resolves to nothing is
// traced through the CTEs in scope.
void resolve_refs_into(const ColumnRefs& refs, const AliasMap& aliases, const Resolution& r, const gsp::Query* enclosing,
                       SourceSet& out);
// The filters, join keys, grouping and ordering of a body and what its subqueries read there.
void collect_indirect_columns(const gsp::SetExpr& body, const AliasMap& aliases, const Resolution& r,
                              const gsp::Query* enclosing, SourceSet& out);
// Whether a scope relation (a table, or a WITH query by what it reads) has a column.
bool relation_has_column(const std::string& table, const std::string& c, const Resolution& r);
// What a join's USING compares: each side's column of each name, in the scope of the block it joins.
void using_columns(const gsp::Join& j, const AliasMap& aliases, const Resolution& r, SourceSet& out);
void collect_filter_subqueries(const gsp::Expr& e, const AliasMap& outer, const Resolution& r, SourceSet& out);
void collect_relation_indirect_columns(const gsp::TableFactor& relation, const AliasMap& aliases, const Resolution& r,
                                       SourceSet& out);
// What x IN (SELECT ...) selects, for every such test of an expression.
void collect_in_subquery_columns(const gsp::Expr& e, const Resolution& r, SourceSet& out);
// What the scalar subqueries of an expression that refer to the outer scope select.
void collect_expression_subqueries(const gsp::Expr& e, const AliasMap& outer, const Resolution& r, SourceSet& out);
void collect_subquery_projection(const gsp::SetExpr& body, const AliasMap& outer, const Resolution& r, SourceSet& out);
// A qualified reference somewhere in the query names an alias or a table of `aliases`.
bool references_outer_scope(const gsp::Query& q, const AliasMap& aliases);

// What the EXISTS subqueries of an expression select and also filter or order on (all they
// select when they have no filter); nothing for one that selects a constant.
void collect_exists_columns(const gsp::Expr& e, const Env& env, SourceSet& out);
// What a body selects, wildcards written out per scope table; a nested query's scope off its
// level in `levels`, where there are some.
void collect_selected_refs(const gsp::SetExpr& body, const AliasMap& aliases, const SchemaIndex& schema,
                           ColumnRefs& out, const front::Scopes* levels = nullptr);
// The references outside the projection: WHERE, HAVING, GROUP BY, QUALIFY, FROM.
void collect_filter_refs(const gsp::SetExpr& body, ColumnRefs& out);

struct NormalizedRef {
  std::optional<std::string> qualifier;
  std::string name;
  auto operator<=>(const NormalizedRef&) const = default;
};
NormalizedRef normalized_ref_key(const ColumnRef& ref);

}  // namespace quorlane::lineage

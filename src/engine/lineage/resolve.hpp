// From a column reference to the source keys it stands for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/lineage/env.hpp"
#include "engine/lineage/refs.hpp"

namespace quorlane::lineage {

using Keys = std::vector<std::string>;

// A relation's column map: exact name first, else Unicode case ignored.
const ColumnMap* find_relation_columns(const RelationMaps& relations, std::string_view name);
// A column of a column map: the name upper-cased exactly, else the first ASCII-case match.
const SourceSet* find_column(const ColumnMap& map, std::string_view column);
// A column's non-empty source set: exact, else the first ASCII-case match.
std::optional<Keys> column_sources_in_map(std::string_view column, const ColumnMap& map);

// One reference in a scope, answered by the virtual tables' column maps, the schema, an output
// column made earlier in the same SELECT (`current`), or a search of every virtual table.
Keys resolve_ref_sources(const ColumnRef& ref, const AliasMap& aliases, const Env& env,
                         const ColumnMap* current = nullptr);
// The references an expression's value reads: its values alone where the environment asks, else
// those outside window clauses, or every one where only a window clause reads any.
ColumnRefs expression_refs(const gsp::Expr& e, const Env& env);
// Every reference of an expression, resolved into `out`.
void expression_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env, SourceSet& out,
                        const ColumnMap* current = nullptr);

// A column looked for in the registered virtual tables that are no schema tables; the table
// named like the column first.
std::optional<Keys> find_column_in_alias_column_maps(const RelationMaps& relations, const SchemaIndex& schema,
                                                     std::string_view column, bool fold);

// A column of a CTE or derived table followed through the relations it reads (at most 11
// levels), ending at a schema table that has it.
Keys resolve_through_source_lists(std::string_view name, std::string_view column, const SourceLists& lists,
                                  const SchemaIndex& schema, bool fold, unsigned depth = 0);
// The same through chains of derived tables only, at most 6 levels, without the last rule.
Keys resolve_through_derived_sources(std::string_view name, std::string_view column, const SourceLists& lists,
                                     const SchemaIndex& schema, bool fold, unsigned depth = 0);

// A reference resolved against a scope and the query's CTEs and derived tables: a qualifier
// naming a CTE or a derived table follows what it reads; an unqualified name goes to the first
// scope table, then the first schema table, that has it.
Keys resolve_column_sources(const ColumnRef& ref, const AliasMap& aliases, const Resolution& r);
// Every key names a table of the schema (its first part, or what stands before a quote).
bool qualifiers_resolve(const Keys& keys, const SchemaIndex& schema);

// A reference from a projection item of a CTE or derived-table body.
Keys resolve_cte_item_ref(const ColumnRef& ref, const AliasMap& aliases, const Resolution& r);

}  // namespace quorlane::lineage

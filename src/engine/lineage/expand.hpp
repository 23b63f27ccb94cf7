// Whole relations into the output-column map: the columns behind a wildcard, a CTE or a
// derived table.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lineage/context.hpp"

namespace quorlane::lineage {

// Every column of a schema table. With `restrict` set, a set operation's main query expands
// only the tables its leftmost branch reads.
void register_table_columns(std::string_view table, OutputMap& out, const QueryContext& ctx, const Env& env,
                            bool restrict);
// Every output column of a CTE: its column map when it has one, else what its projection
// names, through the relations it reads.
void register_cte_columns(std::string_view cte, OutputMap& out, const QueryContext& ctx, const Env& env,
                          unsigned depth);
// The relations a derived table reads.
void add_derived_columns(std::string_view alias, OutputMap& out, const QueryContext& ctx, const Env& env);
// Everything the main FROM clause makes visible, when the projection has a bare *.
void expand_star(OutputMap& out, const QueryContext& ctx, const Env& env);
// The sources a column map records for `name`, copied under `output` when their table part is
// a schema table.
void copy_resolved_sources(const ColumnMap& map, const SchemaIndex& schema, OutputMap& out, std::string_view output,
                           std::string_view name);

// A wildcard's table into the outputs that already exist; a table nobody knows provides every
// wanted column.
void attribute_table_columns(std::string_view table, OutputMap& out, const Env& env,
                             const std::set<std::string>& excluded);
// The output columns a body's projection names, or every column of its relations for a bare
// * (and always at depth 0).
void expand_derived_columns(OutputMap& out, const gsp::SetExpr& body, const QueryContext& ctx, const Env& env,
                            unsigned depth);
void expand_relation_columns(const gsp::TableFactor& relation, OutputMap& out, const QueryContext& ctx,
                             const Env& env, unsigned depth);
// Adds what a named projection item reads under its (folded) output name, which it returns; its
// names through `scope`, else the main query's.
std::optional<std::string> add_item_sources(const gsp::SelectItem& item, OutputMap& out, const QueryContext& ctx,
                                            const Env& env, const AliasMap* scope = nullptr);
// One column a wildcard stands for: its name, the relation that shows it as written (its alias,
// else its name), and what it reads.
struct WildcardColumn {
  std::string name;
  std::string qualifier;
  SourceSet sources;
  // The other relations a USING or NATURAL join merged this column from: each still shows it.
  std::vector<std::string> merged_qualifiers;
  // The relation gives its rows the dialect's system columns (a stored table, not a query's).
  bool has_row_names = false;
  // Under an outer join that keeps one side's rows, what the other side read: the merged column
  // shows the kept side's value, and the other side only picks which rows join.
  SourceSet unshown;
};
// The columns a wildcard of `s` stands for, in their places: each FROM relation's own columns in
// FROM order, a column a USING or NATURAL join merges once, before the others of that join. None
// when a relation's columns or their order are not known.
std::optional<std::vector<WildcardColumn>> wildcard_columns(const gsp::Select& s, const gsp::SelectItem& star,
                                                            const QueryContext& ctx, const Env& env);
// The columns the FROM clause of `s` shows, in the places a plain star gives them.
std::optional<std::vector<WildcardColumn>> from_columns(const gsp::Select& s, const QueryContext& ctx, const Env& env);
// The columns the joins of `s` merge (USING, NATURAL), with what each reads; empty where it has
// none or their columns are not known.
std::vector<WildcardColumn> merged_columns(const gsp::Select& s, const QueryContext& ctx, const Env& env);
// A subquery stands inside the expression (its names are its own).
bool contains_subquery(const gsp::Expr& e);
// The merged columns of `merged` an expression names unqualified.
std::vector<const WildcardColumn*> merged_read(const gsp::Expr& e, const std::vector<WildcardColumn>& merged);
// What an expression's references read, an unqualified name of a merged column what that column reads.
void merged_aware_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env,
                          const std::vector<WildcardColumn>& merged, SourceSet& out);
// The same for an item, in comparable form.
void add_own_sources(const gsp::SelectItem& item, const AliasMap& aliases, const Env& env, std::set<std::string>& own,
                     const std::vector<WildcardColumn>& merged);
// The sources of an output that reads the merged columns `read` unqualified, once its names were
// resolved to one relation each: each merged column's own, never what a side it hides read, nor
// a column of the name that a relation behind a side holds, unless `own` (the item's) holds it.
// What it takes away, in comparable form.
std::set<std::string> narrow_to_merged(SourceSet& sources, const std::vector<const WildcardColumn*>& read,
                                       const std::set<std::string>& own);
// The same for the outputs of a block inside the main query, as its column map or its list of
// outputs holds them: each item (and star) of `s` that reads a merged column unqualified. What it
// takes from a column of the block's `relation` is kept in the memo (merged_hidden).
void merged_block_values(const gsp::Select& s, const AliasMap& aliases, const Env& env, ColumnMap& target,
                         std::string_view relation);
void merged_block_values(const gsp::Select& s, const AliasMap& aliases, const Env& env,
                         std::vector<std::pair<std::string, SourceSet*>> outputs, std::string_view relation = {});
// Calls `f` with each ON condition of the FROM clause of `s` and the columns it sees: those of its
// FROM item's relations up to its own join, and `missing` with a USING column one side lacks
// (true for the left side). False where a relation's columns are not known. Where the dialect's
// ON sees the FROM items before its own, their columns come first.
bool for_each_on_condition(const gsp::Select& s, const QueryContext& ctx, const Env& env,
                           const std::function<void(const gsp::Expr&, const std::vector<WildcardColumn>&)>& f,
                           const std::function<void(const std::string&, bool)>& missing = {});
// What a q.* item names, through the main FROM clause's aliases: a CTE's columns or a table's.
void expand_qualified_wildcard(const gsp::SelectItem& item, OutputMap& out, const QueryContext& ctx, const Env& env);

}  // namespace quorlane::lineage

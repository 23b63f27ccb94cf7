// The column maps of the query's virtual tables (CTEs, derived tables, table functions): what
// each output column of a sub-select is computed from.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/lineage/env.hpp"
#include "engine/lineage/refs.hpp"

namespace quorlane::lineage {

struct OutputColumn {
  std::string name;
  SourceSet sources;
};
using OutputColumns = std::vector<OutputColumn>;

// The names the EXCLUDE and EXCEPT options of the wildcard items leave out (folded).
std::set<std::string> wildcard_excluded_names(std::span<const gsp::SelectItem> items, bool fold);
// A source's columns appended (virtual table first, else schema table), excluded names skipped.
void append_source_columns(std::string_view source, const Env& env, const std::set<std::string>& excluded,
                           OutputColumns& out);
// A source's columns added to a column map.
void add_source_columns(std::string_view source, const Env& env, ColumnMap& target);

// What the subqueries of an item's expression give it, each in its own scope over the item's: a
// scalar one what it selects (aggregating, what it groups and filters on too), and where it reads
// the item's row, its conditions; an EXISTS or IN test what it selects and tests.
void scalar_subquery_sources(const gsp::Expr& e, const AliasMap& outer, const Env& env, SourceSet& out);

// The column map of a body; the branches of a set operation merge by position, or by name
// when some branch has a wildcard.
// Under a `relation` name, the fields of its columns that are records of known fields go into the
// memo's field maps too.
void body_column_map(const gsp::SetExpr& body, Env& env, ColumnMap& target, std::string_view relation = {});
// What the field `field` of the relation's column reads, where the column is a record of known
// fields; none where it is not, or has no such field.
const SourceSet* record_field_sources(const Env& env, std::string_view relation, std::string_view column,
                                      std::string_view field);
// The output columns of one SELECT in projection order, wildcards expanded.
OutputColumns select_output_columns(const gsp::Select& s, Env& env, unsigned depth);
OutputColumns select_output_columns(const gsp::SetExpr& body, Env& env, unsigned depth);
// One projection item of a sub-select into its column map.
// A column of a relation the block makes (`made`) reads what that relation's expressions read.
void trace_projection_item(const gsp::SelectItem& item, const AliasMap& aliases, const Env& env, ColumnMap& target,
                           const MadeColumns& made);

// Derived tables get their column maps before the SELECT that reads them; the first
// registration of a name wins.
void register_derived_table(const gsp::TableFactor& relation, Env& env);
void register_nested_derived_table(const gsp::TableFactor& relation, Env& env);
void register_body_derived_tables(const gsp::SetExpr& body, Env& env);
// Every CTE reachable from the query (nested ones first), then its derived tables.
void register_cte_column_maps(const gsp::Query& q, Env& env);

// Table-valued FROM items (t(a), TABLE(f), LATERAL f(...), UNNEST) as virtual tables whose
// columns come from the columns their arguments read.
void register_table_function(const gsp::TableFactor& relation, const AliasMap& aliases, Env& env);
void register_table_functions_in_query(const gsp::Query& q, Env& env);
void register_table_functions_in_body(const gsp::SetExpr& body, Env& env);

// The column maps of a query's CTEs, each computed with the earlier ones in place, kept under
// the name as written and upper-cased; a CTE that yields nothing keeps an empty map.
void cte_lineage(const gsp::Query& q, Env& env);

// For a derived table over a UNION, every branch adds its sources to the outputs it feeds by
// position.
void propagate_union_lineage(const gsp::TableFactor& relation, OutputMap& out, Env& env);

// Sources whose table part is a table-function alias give way to what its arguments read.
void substitute_table_function_sources(OutputMap& out, const std::map<std::string, ColumnRefs>& args,
                                       const AliasMap& aliases, const Env& env);

// Keys of three or more quoted parts shortened to table and column, unless some schema table
// path holds a dot.
void shorten_quoted_source_keys(OutputMap& out, const SchemaIndex& schema, bool fold);
std::string shorten_quoted_key(const std::string& key, bool fold);

}  // namespace quorlane::lineage

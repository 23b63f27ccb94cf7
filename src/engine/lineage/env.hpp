// What the builder's helpers share during one call: the schema index, the column maps of the
// query's virtual tables, the dialect's settings, and the per-call memos.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/common/sql_dialect.hpp"
#include "engine/lineage/names.hpp"
#include "engine/lineage/schema_index.hpp"
#include "engine/lineage/tree.hpp"

namespace quorlane::front {
class Scopes;
}

namespace quorlane::lineage {

struct QueryContext;

// How a dialect changes the builder. Every difference is one of these.
struct DialectRules {
  bool fold = false;         // names and keys are upper-cased (the dialect folds unquoted names up)
  bool schema_wide = false;  // an unqualified column nobody in scope holds is looked for in every table
  // The names the engine gives every row beside its relations' columns (system columns and
  // pseudocolumns), lower case, comma-separated: no refusal says one does not exist.
  std::string_view row_names;
  // Those of `row_names` the query's rows have, whatever its relations (Oracle's ROWNUM); the
  // others are a stored table's, and a derived table's too where `derived_tables_have_row_names`.
  std::string_view query_row_names;
  bool derived_tables_have_row_names = false;
  // A bare ORDER BY name is an output of that name before it is an input's column: by its alias
  // alone (`order_by_aliases_only`), or also by the name a column item is shown under.
  bool order_by_aliases_only = false;
  // A bare GROUP BY name an output shows is that output, though inputs show it too.
  bool group_by_outputs_first = false;
  // An output's alias is no name WHERE, or HAVING, reads (the engine reads those before the items).
  bool where_hides_aliases = false;
  bool having_hides_aliases = false;
  // A view's column list may name a column twice; it must name every place of its query.
  bool view_list_repeats = false;
  bool view_list_names_every_place = false;
  // The first part of a dotted name always names a relation, never a column whose field it reads.
  bool dots_name_relations = false;
  // What an ON condition sees beyond its own FROM item's relations up to its join: the FROM
  // items before its own, or every relation of the FROM clause.
  bool on_sees_earlier_items = false;
  bool on_sees_whole_from = false;
  // A set operation's ORDER BY may name its first branch's columns by their relations, and the
  // outputs of any branch by the names that branch shows them under.
  bool set_order_by_reads_relations = false;
  bool set_order_by_reads_every_branch = false;
  // The output aliases a subquery reads from the block around it: those of the clause it stands in
  // (an item's subquery too where `item_subqueries_see_aliases`); an ON reads them too.
  bool item_subqueries_see_aliases = false;
  // A HAVING's subquery reads only the aliases the GROUP BY names.
  bool having_subqueries_see_grouped_aliases = false;
  bool on_sees_aliases = false;
  // A qualified name whose relation lacks its column is looked for in the blocks around, where a
  // relation of the same name may have it.
  bool qualified_names_reach_outward = false;
  // A relation's name read alone is its whole row (and `(x).f` a field of it).
  bool relations_are_rows = false;
  // x.f where x's row has no column f calls f on that row: it reads the whole row.
  bool fields_call_on_rows = false;
  // A double-quoted name no relation has is a string.
  bool quoted_unknown_names_are_strings = false;
  // A derived table may read the relations before it in its FROM clause, LATERAL or not.
  bool derived_tables_see_outer = false;
  bool names_row(std::string_view lowered) const;
  bool names_query_row(std::string_view lowered) const;
};
DialectRules dialect_rules(SqlDialect d);

// Memos of one call, so that a chain of CTEs or derived tables is analysed once per relation.
struct Memo {
  // Derived tables whose maps were computed, by the way they were reached.
  std::unordered_set<const void*> registered_derived;
  std::unordered_set<const void*> registered_nested;
  PassMemo passes;                                      // body_passes_column answers
  // Relation -> column -> field -> what the field reads, for the columns of CTEs and derived
  // tables whose values are records of known fields (a relation's whole row, a struct of named
  // fields); lower case.
  std::map<std::string, std::map<std::string, std::map<std::string, SourceSet>>> fields;
  // Relation -> column -> the sources a merged column's reading took from that column of a WITH
  // query or derived table (comparable form): another reading of the column does not bring them back.
  std::map<std::string, std::map<std::string, std::set<std::string>>> merged_hidden;
  // Relation -> column -> the table whose whole row the column is, where the schema does not know
  // that table's columns (lower case): a field of the column is that table's column of the name.
  std::map<std::string, std::map<std::string, std::string>> rows_of_unknown_tables;
};

struct Env {
  const SchemaIndex& schema;
  RelationMaps& relations;  // CTE, derived table and table function -> its column map
  DialectRules rules;
  // Set while the column maps of a refresh are rebuilt: expressions then count only the
  // columns that flow into a value.
  bool values_only = false;
  Memo* memo = nullptr;
  const NameSet* cte_names = nullptr;  // the main query's CTEs, when there is one
  // The main query's context, when there is one: a block inside it reads the relations it names.
  const QueryContext* ctx = nullptr;

  bool fold() const { return rules.fold; }
  std::string key(std::string_view table, std::string_view column) const {
    return qualified_column_key(table, column, rules.fold);
  }
};

// The bundle the query-level resolvers take: the schema, the query's CTE names, what each CTE
// reads (expanded to base relations) and what each derived table reads.
struct Resolution {
  const SchemaIndex& schema;
  const NameSet& cte_names;
  const SourceLists& cte_sources;
  const SourceLists& derived_sources;
  DialectRules rules;
  // The levels of one walk of the query, where there is one: the scopes below are read off them.
  const front::Scopes* levels = nullptr;
};

}  // namespace quorlane::lineage

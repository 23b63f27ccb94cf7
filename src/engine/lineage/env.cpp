/*
 * Maps a SQL dialect to the switches and name lists that steer the lineage builder. The table is
 * constant and is scanned by dialect, and the caller gets its own copy of the row's rules. The two
 * name tests share one search over comma-separated lists.
 */
#include "engine/lineage/env.hpp"

namespace quorlane::lineage {
namespace {

struct RulesRow {
  SqlDialect dialect;
  DialectRules rules;
};
// Dialects the builder treats differently; every other one has the default rules.
// The row names are those each engine documents as its system columns or pseudocolumns; the
// ORDER BY, GROUP BY, WHERE, HAVING, view-list and derived-table readings are those the engines
// here show.
constexpr RulesRow kRulesRows[] = {
    {SqlDialect::Snowflake, {.fold = true, .schema_wide = false}},
    {SqlDialect::TSql, {.fold = false, .schema_wide = true}},
    {SqlDialect::Postgres,
     {.row_names = "ctid,xmin,xmax,cmin,cmax,tableoid", .where_hides_aliases = true, .having_hides_aliases = true,
      .dots_name_relations = true, .relations_are_rows = true, .fields_call_on_rows = true}},
    {SqlDialect::Oracle, {.row_names = "rownum,rowid,level,ora_rowscn,object_id,object_value,connect_by_isleaf"
                                       ",connect_by_iscycle,sysdate,systimestamp,uid,user",
                          .query_row_names = "rownum,level,connect_by_isleaf,connect_by_iscycle,sysdate,systimestamp"
                                             ",uid,user"}},
    {SqlDialect::Sqlite, {.row_names = "rowid,oid,_rowid_", .derived_tables_have_row_names = true,
                          .order_by_aliases_only = true, .view_list_repeats = true,
                          .view_list_names_every_place = true, .dots_name_relations = true,
                          .on_sees_whole_from = true, .set_order_by_reads_relations = true,
                          .set_order_by_reads_every_branch = true, .on_sees_aliases = true,
                          .qualified_names_reach_outward = true, .quoted_unknown_names_are_strings = true}},
    {SqlDialect::MySql, {.row_names = "_rowid", .group_by_outputs_first = true, .where_hides_aliases = true,
                         .view_list_names_every_place = true, .dots_name_relations = true,
                         .item_subqueries_see_aliases = true, .qualified_names_reach_outward = true}},
    {SqlDialect::DuckDb, {.row_names = "rowid", .view_list_repeats = true, .on_sees_earlier_items = true,
                          .set_order_by_reads_relations = true, .set_order_by_reads_every_branch = true,
                          .item_subqueries_see_aliases = true, .having_subqueries_see_grouped_aliases = true,
                          .qualified_names_reach_outward = true, .relations_are_rows = true, .derived_tables_see_outer = true}},
    {SqlDialect::BigQuery, {.row_names = "_partitiontime,_partitiondate,_table_suffix,_file_name"}},
    {SqlDialect::Hive, {.row_names = "input__file__name,block__offset__inside__file,row__offset__inside__block"}},
};

}  // namespace

namespace {

// Compares whole entries, so "row" does not match "rowid". For "rownum,rowid" and the name
// "rowid", the first piece is "rownum"; the rest has no comma, so substr takes it whole and it
// matches. Case and spaces count: the name must come lower-cased, and the lists hold no blanks. An
// empty list matches nothing.
bool listed(std::string_view list, std::string_view lowered) {
  for (std::string_view rest = list; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == lowered) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

}  // namespace

bool DialectRules::names_row(std::string_view lowered) const { return listed(row_names, lowered); }
// A dialect that sets row_names but not query_row_names, such as Postgres, answers false here for
// every name: its row names belong to stored tables.
bool DialectRules::names_query_row(std::string_view lowered) const { return listed(query_row_names, lowered); }

// A dialect without a row gets a default-constructed value: each switch off and both name lists
// empty. The lists in a returned copy are views of string literals, so they stay valid for the
// whole run.
DialectRules dialect_rules(SqlDialect d) {
  for (const RulesRow& row : kRulesRows)
    if (row.dialect == d) return row.rules;
  return {};
}

}  // namespace quorlane::lineage

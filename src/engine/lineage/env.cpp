#include "engine/lineage/env.hpp"

namespace quorlane::lineage {
namespace {

struct RulesRow {
  SqlDialect dialect;
  DialectRules rules;
};
// Dialects the builder treats differently; every other one has the default rules.
// The row names are those each engine documents as its system columns or pseudocolumns; the
// ORDER BY and GROUP BY readings are those the engines here show.
constexpr RulesRow kRulesRows[] = {
    {SqlDialect::Snowflake, {.fold = true, .schema_wide = false}},
    {SqlDialect::TSql, {.fold = false, .schema_wide = true}},
    {SqlDialect::Postgres, {.row_names = "ctid,xmin,xmax,cmin,cmax,tableoid"}},
    {SqlDialect::Oracle, {.row_names = "rownum,rowid,level,ora_rowscn,object_id,object_value,connect_by_isleaf"
                                       ",connect_by_iscycle,sysdate,systimestamp,uid,user"}},
    {SqlDialect::Sqlite, {.row_names = "rowid,oid,_rowid_", .order_by_aliases_only = true}},
    {SqlDialect::MySql, {.group_by_outputs_first = true}},
    {SqlDialect::DuckDb, {.row_names = "rowid"}},
    {SqlDialect::BigQuery, {.row_names = "_partitiontime,_partitiondate,_table_suffix,_file_name"}},
    {SqlDialect::Hive, {.row_names = "input__file__name,block__offset__inside__file,row__offset__inside__block"}},
};

}  // namespace

bool DialectRules::names_row(std::string_view lowered) const {
  for (std::string_view rest = row_names; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == lowered) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

DialectRules dialect_rules(SqlDialect d) {
  for (const RulesRow& row : kRulesRows)
    if (row.dialect == d) return row.rules;
  return {};
}

}  // namespace quorlane::lineage

#include "engine/gsp/dialect.hpp"

namespace quorlane::gsp {
namespace {

// clang-format off
// Columns: dq_string backtick bracket backslash hash // nested $$ $1 @v ''' r'' E'' a:b -> DIV #t \\cmd
constexpr std::array<DialectSettings, kDialectCount> kSettings = {{
    {"generic",    0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1},
    {"snowflake",  0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0},
    {"postgresql", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {"bigquery",   1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
    {"duckdb",     0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0},
    {"mysql",      1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
    {"hive",       1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0},
    {"redshift",   0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {"sqlite",     0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"mssql",      0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0},
    {"clickhouse", 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {"databricks", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0},
}};

using D = Dialect;
// One row per SqlDialect, in its order: queries, equivalence, DDL, migration.
constexpr std::array<std::array<Dialect, 4>, 34> kEngineTables = {{
    /* generic     */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* snowflake   */ {D::Snowflake, D::Snowflake, D::Snowflake, D::Snowflake},
    /* postgres    */ {D::PostgreSql, D::PostgreSql, D::PostgreSql, D::PostgreSql},
    /* bigquery    */ {D::BigQuery, D::BigQuery, D::BigQuery, D::BigQuery},
    /* databricks  */ {D::Generic, D::Generic, D::Databricks, D::Hive},
    /* duckdb      */ {D::DuckDb, D::DuckDb, D::DuckDb, D::DuckDb},
    /* athena      */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* clickhouse  */ {D::Generic, D::Generic, D::ClickHouse, D::ClickHouse},
    /* cockroachdb */ {D::PostgreSql, D::PostgreSql, D::PostgreSql, D::PostgreSql},
    /* datafusion  */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* doris       */ {D::MySql, D::MySql, D::MySql, D::MySql},
    /* dremio      */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* drill       */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* druid       */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* dune        */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* exasol      */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* fabric      */ {D::Generic, D::Generic, D::Generic, D::MsSql},
    /* hive        */ {D::Hive, D::Hive, D::Hive, D::Hive},
    /* materialize */ {D::Generic, D::Generic, D::Generic, D::PostgreSql},
    /* mysql       */ {D::MySql, D::MySql, D::MySql, D::MySql},
    /* oracle      */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* presto      */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* redshift    */ {D::Redshift, D::Redshift, D::Redshift, D::Redshift},
    /* risingwave  */ {D::PostgreSql, D::PostgreSql, D::PostgreSql, D::PostgreSql},
    /* singlestore */ {D::MySql, D::MySql, D::MySql, D::Generic},
    /* solr        */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* spark       */ {D::Hive, D::Hive, D::Hive, D::Hive},
    /* sqlite      */ {D::Sqlite, D::Sqlite, D::Sqlite, D::Sqlite},
    /* starrocks   */ {D::MySql, D::MySql, D::MySql, D::MySql},
    /* tableau     */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* teradata    */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* tidb        */ {D::MySql, D::MySql, D::MySql, D::MySql},
    /* trino       */ {D::Generic, D::Generic, D::Generic, D::Generic},
    /* tsql        */ {D::Generic, D::MsSql, D::MsSql, D::MsSql},
}};
// clang-format on

Dialect pick(SqlDialect d, std::size_t column) {
  const auto i = static_cast<std::size_t>(d);
  return i < kEngineTables.size() ? kEngineTables[i][column] : Dialect::Generic;
}

}  // namespace

const DialectSettings& settings(Dialect d) { return kSettings[static_cast<std::size_t>(d) % kDialectCount]; }
std::string_view dialect_name(Dialect d) { return settings(d).name; }

Dialect dialect_for_queries(SqlDialect d) { return pick(d, 0); }
Dialect dialect_for_equivalence(SqlDialect d) { return pick(d, 1); }
Dialect dialect_for_ddl(SqlDialect d) { return pick(d, 2); }
Dialect dialect_for_migration(SqlDialect d) { return pick(d, 3); }

}  // namespace quorlane::gsp

// The engines' dialect enumeration, in the order the engines number it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quorlane {

enum class SqlDialect : std::uint8_t {
  Generic, Snowflake, Postgres, BigQuery, Databricks, DuckDb, Athena, ClickHouse, CockroachDb,
  DataFusion, Doris, Dremio, Drill, Druid, Dune, Exasol, Fabric, Hive, Materialize, MySql, Oracle,
  Presto, Redshift, RisingWave, SingleStore, Solr, Spark, Sqlite, StarRocks, Tableau, Teradata, TiDb,
  Trino, TSql,
};

inline constexpr std::array<std::string_view, 34> kSqlDialectNames = {
    "generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse",
    "cockroachdb", "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric",
    "hive", "materialize", "mysql", "oracle", "presto", "redshift", "risingwave", "singlestore",
    "solr", "spark", "sqlite", "starrocks", "tableau", "teradata", "tidb", "trino", "tsql",
};

constexpr std::string_view sql_dialect_name(SqlDialect d) {
  return kSqlDialectNames[static_cast<std::size_t>(d)];
}

// The other names callers give a dialect by.
inline constexpr std::array<std::pair<std::string_view, SqlDialect>, 3> kSqlDialectAliases = {{
    {"postgresql", SqlDialect::Postgres}, {"mssql", SqlDialect::TSql}, {"sqlserver", SqlDialect::TSql},
}};

// Exact match on the lower-case name (no aliases; callers decide those).
constexpr std::optional<SqlDialect> sql_dialect_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i)
    if (kSqlDialectNames[i] == name) return static_cast<SqlDialect>(i);
  return std::nullopt;
}

// A dialect as every entry point accepts it: its name or an alias, in any letter case.
std::optional<SqlDialect> sql_dialect_from_spelling(std::string_view name);

}  // namespace quorlane

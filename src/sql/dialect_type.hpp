// The SQL engine's one-byte dialect id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace vernatic {

// Each entry is QL_DIALECT(Enumerator, "display name"), in value order.
#define QL_DIALECTS(X)                                                                                       \
  X(Generic, "generic") X(PostgreSQL, "postgresql") X(MySQL, "mysql") X(BigQuery, "bigquery")                \
  X(Snowflake, "snowflake") X(DuckDB, "duckdb") X(SQLite, "sqlite") X(Hive, "hive") X(Spark, "spark")        \
  X(Trino, "trino") X(Presto, "presto") X(Redshift, "redshift") X(TSQL, "tsql") X(Oracle, "oracle")          \
  X(ClickHouse, "clickhouse") X(Databricks, "databricks") X(Athena, "athena") X(Teradata, "teradata")        \
  X(Doris, "doris") X(StarRocks, "starrocks") X(Materialize, "materialize") X(RisingWave, "risingwave")      \
  X(SingleStore, "singlestore") X(CockroachDB, "cockroachdb") X(TiDB, "tidb") X(Druid, "druid")              \
  X(Solr, "solr") X(Tableau, "tableau") X(Dune, "dune") X(Fabric, "fabric") X(Drill, "drill")                \
  X(Dremio, "dremio") X(Exasol, "exasol") X(DataFusion, "datafusion")

enum class DialectType : std::uint8_t {
#define QL_DIALECT_ENUM(name, display) name,
  QL_DIALECTS(QL_DIALECT_ENUM)
#undef QL_DIALECT_ENUM
};

inline constexpr std::size_t kDialectCount = 34;
// The byte that stands for "no dialect" where a dialect is optional.
inline constexpr std::uint8_t kNoDialect = 34;

inline constexpr std::array<DialectType, kDialectCount> kAllDialects = {
#define QL_DIALECT_VALUE(name, display) DialectType::name,
    QL_DIALECTS(QL_DIALECT_VALUE)
#undef QL_DIALECT_VALUE
};

// The lower-case display name ("tsql", "cockroachdb").
std::string_view dialect_name(DialectType d);
std::ostream& operator<<(std::ostream& os, DialectType d);

// The optional dialect stored in one byte: 34 and above mean none.
inline std::optional<DialectType> dialect_from_byte(std::uint8_t b) {
  if (b >= kNoDialect) return std::nullopt;
  return static_cast<DialectType>(b);
}
inline std::uint8_t dialect_to_byte(std::optional<DialectType> d) {
  return d ? static_cast<std::uint8_t>(*d) : kNoDialect;
}

}  // namespace vernatic

#include <fmt/format.h>

template <>
struct fmt::formatter<vernatic::DialectType> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(vernatic::DialectType d, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(vernatic::dialect_name(d), ctx);
  }
};

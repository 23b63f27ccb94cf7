#include "bindings_common/names.hpp"

#include <array>
#include <utility>

namespace quorlane::bindings {
namespace {

template <typename E, std::size_t N>
BindingResult<E> lookup(std::string_view name, const std::array<std::pair<std::string_view, E>, N>& table,
                        std::string_view refusal_head, std::string_view refusal_tail) {
  std::string lowered = lower_for_match(name);
  for (const auto& [spelling, value] : table)
    if (spelling == lowered) return value;
  std::string msg;
  msg.append(refusal_head).append(name).append(refusal_tail);
  return vernatic::unexpected(BindingError::invalid_input(std::move(msg)));
}

constexpr std::array<std::pair<std::string_view, SqlDialect>, 37> kDialectSpellings = [] {
  std::array<std::pair<std::string_view, SqlDialect>, 37> t{};
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i) t[i] = {kSqlDialectNames[i], static_cast<SqlDialect>(i)};
  t[34] = {"postgresql", SqlDialect::Postgres};
  t[35] = {"mssql", SqlDialect::TSql};
  t[36] = {"sqlserver", SqlDialect::TSql};
  return t;
}();

constexpr std::array<std::pair<std::string_view, TagDialect>, 20> kTagSpellings = {{
    {"generic", TagDialect::Generic}, {"postgres", TagDialect::Postgres}, {"postgresql", TagDialect::Postgres},
    {"mysql", TagDialect::MySql}, {"bigquery", TagDialect::BigQuery}, {"snowflake", TagDialect::Snowflake},
    {"duckdb", TagDialect::DuckDb}, {"sqlite", TagDialect::Sqlite}, {"hive", TagDialect::Hive},
    {"spark", TagDialect::Spark}, {"trino", TagDialect::Trino}, {"presto", TagDialect::Presto},
    {"redshift", TagDialect::Redshift}, {"tsql", TagDialect::TSql}, {"mssql", TagDialect::TSql},
    {"sqlserver", TagDialect::TSql}, {"oracle", TagDialect::Oracle}, {"clickhouse", TagDialect::ClickHouse},
    {"databricks", TagDialect::Databricks}, {"athena", TagDialect::Athena},
}};

constexpr std::array<std::pair<std::string_view, DbType>, 6> kDbTypeSpellings = {{
    {"postgres", DbType::Postgres}, {"postgresql", DbType::Postgres}, {"mysql", DbType::MySql},
    {"snowflake", DbType::Snowflake}, {"bigquery", DbType::BigQuery}, {"redshift", DbType::Redshift},
}};

// Decodes one UTF-8 sequence at s[i]; returns the code point (or U+FFFD) and advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

}  // namespace

std::string_view lineage_depth_name(LineageDepth d) {
  switch (d) {
    case LineageDepth::Basic: return "basic";
    case LineageDepth::Deep: return "deep";
    case LineageDepth::Full: return "full";
  }
  return "full";
}

std::string lower_for_match(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = next_code_point(name, i);
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    } else if (cp == 0x212A) {
      out.push_back('k');  // KELVIN SIGN lower-cases to an ASCII k
    } else {
      // Every other non-ASCII character stays non-ASCII when lower-cased, so it can never
      // match; a NUL byte is the cheapest stand-in that matches nothing.
      out.push_back('\0');
    }
  }
  return out;
}

BindingResult<SqlDialect> parse_dialect(std::string_view name) {
  return lookup(name, kDialectSpellings, "unknown dialect '",
                "'. Supported: generic, snowflake, postgres, bigquery, databricks, duckdb, mysql, redshift, "
                "athena, clickhouse, spark, trino, tsql, ...");
}

BindingResult<TagDialect> parse_tag_dialect(std::string_view name) {
  return lookup(name, kTagSpellings, "unknown dialect '",
                "' for analyze_tags. Supported: snowflake, postgres, bigquery, databricks, duckdb, mysql, "
                "redshift, hive, spark, sqlite, trino, presto, clickhouse, oracle, tsql, athena, generic");
}

BindingResult<DbType> parse_db_type(std::string_view name) {
  return lookup(name, kDbTypeSpellings, "unsupported db type: '",
                "'. Supported: postgres, snowflake, bigquery, mysql, redshift");
}

BindingResult<LineageDepth> parse_lineage_depth(std::string_view name) {
  if (name == "basic") return LineageDepth::Basic;
  if (name == "deep") return LineageDepth::Deep;
  if (name == "full") return LineageDepth::Full;
  return vernatic::unexpected(BindingError::invalid_input(
      "invalid lineage depth '" + std::string(name) + "': expected one of 'basic', 'deep', 'full'"));
}

}  // namespace quorlane::bindings

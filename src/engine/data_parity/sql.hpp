// The SQL texts a session hands to its host, written per dialect family, and the guard on
// the user's filters. Every builder is a pure function and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_parity/segment.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity {

enum class DialectFamily : std::uint8_t {
  Postgres, Snowflake, MySql, BigQuery, Oracle, TSql, Trino, Spark, ClickHouse, DuckDb, Sqlite, Generic,
};

DialectFamily dialect_family(SqlDialect dialect);

// How a family writes key values as literals and assigns keys to buckets.
StringEscape family_string_escape(DialectFamily family);
BucketArithmetic family_bucket_arithmetic(DialectFamily family);

using Names = std::vector<std::string>;
using Bounds = std::vector<KeyValue>;
using Filter = std::optional<std::string>;

std::string quote_identifier(std::string_view name, DialectFamily family);
std::string table_reference_sql(const TableRef& table, DialectFamily family);
std::string cast_to_text_sql(std::string_view expr, DialectFamily family);
// The texts of the values joined so that no value hides a row or runs into the next: each
// value is marked, so a NULL differs from the empty text, and a separator stands between.
std::string concat_text_sql(const std::vector<std::string>& exprs, DialectFamily family);
// The hash aggregate of the rows. The families that share one fingerprint aggregate a
// digest column "_h" of a derived table, which the checksum queries select first.
std::string row_hash_aggregate_sql(const Names& columns, DialectFamily family);
std::string key_range_where_sql(const Names& key_columns, const Bounds* lower, const Bounds* upper,
                                const Filter& filter, DialectFamily family);
std::string value_differs_sql(std::string_view a, std::string_view b, DialectFamily family,
                              std::optional<double> numeric_tolerance, std::optional<std::uint64_t> timestamp_ms);
std::string timestamp_differs_sql(std::string_view a, std::string_view b, DialectFamily family, std::uint64_t ms);

std::string row_count_query(const TableRef& table, SqlDialect dialect, const Names& key_columns, const Bounds* lower,
                            const Bounds* upper, const Filter& filter);
std::string key_bounds_query(const TableRef& table, SqlDialect dialect, const Names& key_columns, const Filter& filter);
std::string fingerprint_query(const TableRef& table, SqlDialect dialect, const Names& columns, const Filter& filter);
std::string segment_checksum_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                                   const Names& key_columns, const Bounds& lower, const Bounds& upper,
                                   const Filter& filter);
std::string bucket_checksum_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                                  std::string_view key_column, const KeyValue& lower, const KeyValue& upper,
                                  std::uint64_t buckets, const Filter& filter);
std::string segment_rows_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                               const Names& key_columns, const Bounds& lower, const Bounds& upper,
                               const Filter& filter);
std::string duplicate_key_query(const TableRef& table, SqlDialect dialect, const Names& key_columns,
                                const Filter& filter);
std::string join_diff_query(const TableRef& table1, const TableRef& table2, SqlDialect dialect,
                            const Names& key_columns, const Names& value_columns, const Filter& filter1,
                            const Filter& filter2, std::optional<double> numeric_tolerance,
                            std::optional<std::uint64_t> timestamp_ms);
std::string profile_query(const TableRef& table, SqlDialect dialect, const std::vector<ColumnSpec>& columns,
                          std::optional<double> sample_percent, const Filter& filter);

enum class TableSide : std::uint8_t { Table1, Table2 };
std::string recon_rule_query(const TableRef& table, SqlDialect dialect, const ReconRule& rule, const Filter& filter,
                             TableSide side);

// The text of a custom reconciliation query that was refused.
extern const std::string_view kRejectedCustomSql;

// The filter guard: the text unchanged, or why it is refused. `dialects` are those whose SQL
// the filter is written into; their own comment forms are refused too.
Result<std::string> validate_where_clause(std::string_view where, const std::vector<SqlDialect>& dialects = {});
// Whether `word` occurs in `text` with no letter, digit or "_" on either side.
bool contains_sql_word(std::string_view text, std::string_view word);

}  // namespace quorlane::data_parity

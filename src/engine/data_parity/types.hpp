// The session specification and the host's responses, as read from their JSON texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::data_parity {

// A failure travels as a plain message in the error side, so both parsers declared below report
// bad input by return value.
template <typename T>
using Result = base::Expected<T, std::string>;

enum class ParityAlgorithm : std::uint8_t { Auto, HashDiff, JoinDiff, Profile, Recon, Cascade };
enum class ColumnKind : std::uint8_t { Numeric, String, Temporal, Boolean, Other };

std::string_view column_kind_name(ColumnKind kind);

// The qualifiers are optional, so an absent schema stays distinct from an empty one.
struct TableRef {
  std::optional<std::string> database;
  std::optional<std::string> schema;
  std::string table;
  bool use_final = false;
};

struct ReladiffConfig {
  ParityAlgorithm algorithm = ParityAlgorithm::Auto;
  std::uint64_t bisection_factor = 32;
  std::uint64_t bisection_threshold = 16384;
  std::vector<std::string> key_columns;
  std::vector<std::string> extra_columns;
  std::optional<std::string> update_column;
  std::optional<std::string> where_clause;
  std::optional<std::string> where_clause_table1;
  std::optional<std::string> where_clause_table2;
  // Unset and 0.0 are different states here: test for presence before reading the value.
  std::optional<double> numeric_tolerance;
  std::optional<std::uint64_t> timestamp_tolerance_ms;
  bool fingerprint_first = true;
};

struct ColumnSpec {
  std::string name;
  ColumnKind kind = ColumnKind::Other;
};

struct ProfileConfig {
  std::vector<ColumnSpec> columns;
  double numeric_tolerance = 0.001;
  double count_tolerance = 0.0;
  std::optional<double> sample_percent;
};

struct CascadeConfig {
  bool run_profile = false;
  bool run_content = false;
  // Held apart from run_profile, so the flag can be true while this is empty; check both.
  std::optional<ProfileConfig> profile_config;
  bool stop_on_count_mismatch = false;
};

// One struct serves every kind of rule, and type decides which strings carry meaning.
// RowCountMatch uses none of them, so a reader must switch on type first, as write_recon does.
struct ReconRule {
  enum class Type : std::uint8_t { RowCountMatch, SumMatch, DistinctCountMatch, CustomSql };
  Type type = Type::RowCountMatch;
  std::string column;  // SumMatch, DistinctCountMatch
  std::string sql1, sql2, label;  // CustomSql
  // "row_count", "sum(c)", "distinct_count(c)" or the custom label.
  std::string label_text() const;
};

std::string_view recon_rule_type_name(ReconRule::Type type);

struct SessionSpec {
  TableRef table1;
  TableRef table2;
  SqlDialect dialect1 = SqlDialect::Generic;
  SqlDialect dialect2 = SqlDialect::Generic;
  ReladiffConfig config;
  // Nothing in this struct ties these three settings to config.algorithm, so code that picks a
  // mode must test the matching one for presence.
  std::optional<ProfileConfig> profile_config;
  std::optional<std::vector<ReconRule>> recon_rules;
  std::optional<CascadeConfig> cascade_config;

  static Result<SessionSpec> from_json(std::string_view text);
};

// A cell of a result row: the value as text, or SQL NULL.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Values arrive as text whatever their SQL type. An empty string and SQL NULL stay distinct, since
// NULL is an empty optional.
struct SqlResponse {
  std::string id;
  std::vector<Row> rows;
};

Result<std::vector<SqlResponse>> parse_parity_responses(std::string_view text);

}  // namespace quorlane::data_parity

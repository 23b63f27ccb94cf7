// Result records of the SQL engine's module functions and their writers. Field order is the
// key order of the written objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"

namespace quorlane::vernatic {

struct TranspileResult {
  std::string original_sql;
  std::string source_dialect;
  std::string target_dialect;
  std::vector<std::string> transpiled_sql;
  bool success = false;
  std::optional<std::string> error;
};

struct FormatResult {
  std::string original_sql;
  std::string formatted_sql;
  std::string dialect;
  bool success = false;
  std::optional<std::string> error;
};

struct DiffEntry {
  std::string change_type;
  std::string description;
};

struct CompareResult {
  bool identical = false;
  std::uint64_t diff_count = 0;
  std::vector<DiffEntry> diffs;
};

struct MetadataResult {
  std::vector<std::string> tables;
  std::vector<std::string> columns;
  std::vector<std::string> functions;
  bool has_subqueries = false;
  bool has_aggregation = false;
  bool has_window_functions = false;
  std::uint64_t node_count = 0;
};

// A writer's failure: the message of what could not be written.
template <typename T>
using Written = ::vernatic::Expected<T, std::string>;

Written<nlohmann::json> serialize_transpile_result(const TranspileResult& r);
Written<nlohmann::json> serialize_format_result(const FormatResult& r);
Written<nlohmann::json> serialize_diff_entry(const DiffEntry& e);
Written<nlohmann::json> serialize_compare_result(const CompareResult& r);
Written<nlohmann::json> serialize_metadata_result(const MetadataResult& r);

}  // namespace quorlane::vernatic

// Reading a dbt project directory without a database or a template engine.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "base/expected.hpp"

namespace quorlane::dbt {

struct DbtSourceRef {
  std::string source_name;
  std::string table_name;
};

struct DbtModel {
  std::string name;
  std::string path;  // relative to the project directory, "/"-separated
  std::string sql;
  std::string raw_sql;
  std::optional<std::string> materialization;
  std::optional<std::string> description;
  std::vector<std::string> refs;
  std::vector<DbtSourceRef> sources;
};

struct DbtProjectResult {
  std::string name;
  std::vector<DbtModel> models;
  std::vector<std::string> build_order;
  std::vector<std::string> warnings;
  nlohmann::json serialize() const;
};

struct ModelMeta {
  std::optional<std::string> materialized;
  std::optional<std::string> description;
};

// The model-reference and source-reference patterns.
const RE2& reference_pattern();
const RE2& source_pattern();

std::vector<std::string> collect_refs(const RE2& pattern, std::string_view sql);
std::vector<std::pair<std::string, std::string>> collect_sources(const RE2& pattern, std::string_view sql);

// Fails only for an unreadable or unparsable dbt_project.yml (or a broken pattern).
// Nothing outside the project directory is read: model paths, files and directories that
// resolve outside it are passed over, and a directory met twice is not entered again.
vernatic::Expected<DbtProjectResult, std::string> parse_project(std::string_view project_dir);

}  // namespace quorlane::dbt

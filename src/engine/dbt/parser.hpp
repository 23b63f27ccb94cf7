// Reading a dbt project directory without a database or a template engine.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "base/expected.hpp"
#include "engine/common/record.hpp"

namespace quorlane::dbt {

struct DbtSourceRef {
  std::string source_name;
  std::string table_name;
};

template <class W>
void describe(const DbtSourceRef& r, W& w) {
  w.field("source_name", r.source_name);
  w.field("table_name", r.table_name);
}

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

template <class W>
void describe(const DbtModel& m, W& w) {
  w.field("name", m.name);
  w.field("path", m.path);
  w.field("sql", m.sql);
  w.field("raw_sql", m.raw_sql);
  w.field_if_present("materialization", m.materialization);
  w.field_if_present("description", m.description);
  w.field("refs", m.refs);
  w.field("sources", m.sources);
}

struct DbtProjectResult {
  std::string name;
  std::vector<DbtModel> models;
  std::vector<std::string> build_order;
  std::vector<std::string> warnings;
};

template <class W>
void describe(const DbtProjectResult& r, W& w) {
  w.field("name", r.name);
  w.field("models", r.models);
  w.field("build_order", r.build_order);
  w.field("warnings", r.warnings);
}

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
base::Expected<DbtProjectResult, std::string> parse_project(std::string_view project_dir);

}  // namespace quorlane::dbt

// Binding-neutral entries of the schema operations: the Schema class's loaders and
// writers, and the module functions export_ddl, diff_schemas, introspection_sql,
// resolve_term and parse_dbt_project.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings_common/binding_error.hpp"
#include "engine/dbt/parser.hpp"
#include "engine/glossary/resolve.hpp"
#include "engine/schema/model.hpp"
#include "engine/schema/tools.hpp"

namespace quorlane::bindings {

using schema::SchemaDefinition;

// --- Schema constructors: failures are InvalidInput carrying the load error's text ---
BindingResult<SchemaDefinition> schema_from_yaml(std::string_view yaml_text);
BindingResult<SchemaDefinition> schema_from_json(std::string_view json_text);
// The extension decides the reader, for both methods alike.
BindingResult<SchemaDefinition> schema_from_file(std::string_view path);
BindingResult<SchemaDefinition> schema_from_yaml_file(std::string_view path);
// True when schema_from_file hands the file to the DDL import (extension "sql" in any case).
bool schema_file_is_ddl(std::string_view path);
// The dialect name is checked first (its refusal as is), then the DDL is imported; no telemetry.
BindingResult<SchemaDefinition> schema_from_ddl(std::string_view ddl, std::string_view dialect);

// --- Schema methods ---
std::vector<std::string> schema_table_names(const SchemaDefinition& def);  // sorted by bytes
// Exact, case-sensitive lookup; nullopt when there is no such table.
std::optional<std::vector<std::string>> schema_column_names(const SchemaDefinition& def, std::string_view table);
std::size_t schema_len(const SchemaDefinition& def);
nlohmann::json schema_to_dict(const SchemaDefinition& def);           // objects sorted by key
BindingResult<std::string> schema_to_json(const SchemaDefinition& def);  // indented, field order
nlohmann::ordered_json schema_to_ordered(const SchemaDefinition& def);  // field order
std::string schema_repr(const SchemaDefinition& def);                  // "Schema(tables=2, dialect=Postgres)"

// --- module functions (entries: each logs its usage event or failure report) ---
// Failures (a refused dialect, DDL that does not import) are InvalidInput.
BindingResult<SchemaDefinition> import_ddl(std::string_view ddl, std::string_view dialect);
BindingResult<std::string> export_ddl(const SchemaDefinition& def);
BindingResult<schema::SchemaDiff> diff_schemas(const SchemaDefinition& old_schema, const SchemaDefinition& new_schema);
// db_type is refused with InvalidInput "unsupported db type: '{}'. Supported: ...".
BindingResult<schema::IntrospectionResult> introspection_sql(std::string_view db_type, std::string_view database,
                                                             const std::optional<std::string>& schema_name);
BindingResult<std::vector<glossary::TermMatch>> resolve_term(std::string_view term, const SchemaDefinition& def);
BindingResult<dbt::DbtProjectResult> parse_dbt_project(std::string_view project_dir);  // Engine error on failure

}  // namespace quorlane::bindings

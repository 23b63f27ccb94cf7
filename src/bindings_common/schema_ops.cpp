/*
 * Loads schemas from YAML, JSON, files or DDL, reads and writes them in several forms, and runs
 * the schema, glossary and dbt operations. The loaders and readers call the engine directly and
 * leave no usage event, while the operations go through run_entry, which times and reports them.
 * Both groups share from_load, so a schema that can't be loaded gives the same kind of error
 * whichever way it came in.
 */
#include "bindings_common/schema_ops.hpp"

#include <exception>

#include "bindings_common/entry.hpp"
#include "bindings_common/names.hpp"

namespace quorlane::bindings {

namespace {

BindingError invalid(std::string message) { return BindingError{BindingError::Kind::InvalidInput, std::move(message)}; }

// Takes the result by value so that the definition can be moved out of it instead of copied. Load
// errors of every sort become InvalidInput with the loader's own text.
BindingResult<SchemaDefinition> from_load(schema::LoadResult<SchemaDefinition> r) {
  if (!r) return base::unexpected(invalid(r.error().to_string()));
  return std::move(r).value();
}

}  // namespace

BindingResult<SchemaDefinition> schema_from_yaml(std::string_view yaml_text) {
  return from_load(schema::from_yaml_str(yaml_text));
}

BindingResult<SchemaDefinition> schema_from_json(std::string_view json_text) {
  return from_load(schema::from_json_str(json_text));
}

BindingResult<SchemaDefinition> schema_from_file(std::string_view path) { return from_load(schema::load_file(path)); }

// Takes the same path as schema_from_file; nothing here requires the file to be YAML.
BindingResult<SchemaDefinition> schema_from_yaml_file(std::string_view path) { return schema_from_file(path); }

// Compares the extension without its dot, in lower case, and doesn't open the file.
bool schema_file_is_ddl(std::string_view path) { return schema::file_extension_lower(path) == "sql"; }

// Does the same work as import_ddl below, but without a usage event or failure report. An unknown
// dialect returns before the DDL is read.
BindingResult<SchemaDefinition> schema_from_ddl(std::string_view ddl, std::string_view dialect) {
  auto d = parse_dialect(dialect);
  if (!d) return base::unexpected(std::move(d).error());
  return from_load(schema::import_ddl(ddl, *d));
}

std::vector<std::string> schema_table_names(const SchemaDefinition& def) {
  std::vector<std::string> names;
  names.reserve(def.tables.size());
  for (const auto& [name, table] : def.tables) names.push_back(name);  // the map is sorted by bytes
  return names;
}

// An empty optional from the engine is passed on, so callers can tell it from an empty list. The
// names are copied into strings of their own and stay valid after `def` is gone.
std::optional<std::vector<std::string>> schema_column_names(const SchemaDefinition& def, std::string_view table) {
  auto views = schema::table_column_names(def, table);
  if (!views) return std::nullopt;
  return std::vector<std::string>(views->begin(), views->end());
}

std::size_t schema_len(const SchemaDefinition& def) { return def.tables.size(); }

// nlohmann::json keeps object keys sorted; use schema_to_ordered where the order of insertion
// matters.
nlohmann::json schema_to_dict(const SchemaDefinition& def) { return schema::serialize_value(def); }

nlohmann::ordered_json schema_to_ordered(const SchemaDefinition& def) { return schema::to_ordered_json(def); }

BindingResult<std::string> schema_to_json(const SchemaDefinition& def) {
  // An exception raised while writing becomes a Serialization error here, so callers handle it
  // like any other failed result.
  try {
    return schema::serialize_json_string(def);
  } catch (const std::exception& e) {
    return base::unexpected(BindingError{BindingError::Kind::Serialization, e.what()});
  }
}

// For a schema of two tables the text starts "Schema(tables=2, dialect=", followed by the
// dialect's variant name and a closing parenthesis.
std::string schema_repr(const SchemaDefinition& def) {
  return "Schema(tables=" + std::to_string(def.tables.size()) + ", dialect=" +
         std::string(schema::sql_dialect_variant_name(def.dialect)) + ")";
}

// Unlike schema_from_ddl, a DDL text that fails to load is reported, with the full text and the
// dialect as written.
BindingResult<SchemaDefinition> import_ddl(std::string_view ddl, std::string_view dialect) {
  return run_entry({.name = "importDdl",
                    .dialect = dialect,
                    .report_args =
                        [&] {
                          return telemetry::FailureArgs{{"ddl", std::string(ddl)}, {"dialect", std::string(dialect)}};
                        }},
                   [&](SqlDialect d) { return from_load(schema::import_ddl(ddl, d)); }, check_dialect(dialect));
}

BindingResult<std::string> export_ddl(const SchemaDefinition& def) {
  // Sets no report arguments, so a failed export is reported by its message alone.
  return run_entry({.name = "exportDdl"}, [&]() -> BindingResult<std::string> {
    auto ddl = schema::export_ddl(def);
    if (!ddl) return base::unexpected(invalid("Cannot export DDL: " + ddl.error()));
    return std::move(ddl).value();
  });
}

BindingResult<schema::SchemaDiff> diff_schemas(const SchemaDefinition& old_schema,
                                               const SchemaDefinition& new_schema) {
  return run_entry({.name = "diffSchemas"}, [&] { return schema::diff_schemas(old_schema, new_schema); });
}

// The database type is checked before any query is built; an absent `schema_name` is handed on as
// absent.
BindingResult<schema::IntrospectionResult> introspection_sql(std::string_view db_type, std::string_view database,
                                                             const std::optional<std::string>& schema_name) {
  return run_entry({.name = "introspectionSql"},
                   [&](schema::IntrospectionDbType type) {
                     return schema::introspection_queries(type, database, schema_name);
                   },
                   check_db_type(db_type));
}

BindingResult<std::vector<glossary::TermMatch>> resolve_term(std::string_view term, const SchemaDefinition& def) {
  return run_entry({.name = "resolveTerm"}, [&] { return glossary::resolve_term(term, def); });
}

BindingResult<dbt::DbtProjectResult> parse_dbt_project(std::string_view project_dir) {
  return run_entry(
      {.name = "parseDbtProject",
       .report_args = [&] { return telemetry::FailureArgs{{"project_dir", std::string(project_dir)}}; }},
      [&]() -> BindingResult<dbt::DbtProjectResult> {
        auto project = dbt::parse_project(project_dir);
        // Marked as an engine error, where a failed schema load counts as invalid input.
        if (!project) return base::unexpected(BindingError::engine(std::move(project).error()));
        return std::move(*project);
      });
}

}  // namespace quorlane::bindings

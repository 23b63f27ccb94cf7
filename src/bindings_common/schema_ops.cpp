#include "bindings_common/schema_ops.hpp"

#include "bindings_common/names.hpp"

#include <exception>

#include "engine/dbt/parser.hpp"
#include "engine/glossary/resolve.hpp"
#include "engine/schema/tools.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::bindings {

namespace {

BindingError invalid(std::string message) { return BindingError{BindingError::Kind::InvalidInput, std::move(message)}; }

BindingResult<SchemaDefinition> from_load(schema::LoadResult<SchemaDefinition> r) {
  if (!r) return vernatic::unexpected(invalid(r.error().to_string()));
  return std::move(r).value();
}

// Shape R: the engine cannot fail; only writing the record can.
template <typename Write>
BindingResult<nlohmann::json> finish_record(std::string_view operation, telemetry::Instant start,
                                            const telemetry::FailureArgs& args, Write write) {
  nlohmann::json value;
  try {
    value = write();
  } catch (const std::exception& e) {
    BindingError err{BindingError::Kind::Serialization, e.what()};
    telemetry::report_failure(operation, args, telemetry::duration_ms_since(start), err.text());
    return vernatic::unexpected(std::move(err));
  }
  telemetry::log_usage(operation, start);
  return value;
}

}  // namespace

BindingResult<SchemaDefinition> schema_from_yaml(std::string_view yaml_text) {
  return from_load(schema::from_yaml_str(yaml_text));
}

BindingResult<SchemaDefinition> schema_from_json(std::string_view json_text) {
  return from_load(schema::from_json_str(json_text));
}

BindingResult<SchemaDefinition> schema_from_file(std::string_view path) { return from_load(schema::load_file(path)); }

BindingResult<SchemaDefinition> schema_from_yaml_file(std::string_view path) { return schema_from_file(path); }

bool schema_file_is_ddl(std::string_view path) { return schema::file_extension_lower(path) == "sql"; }

BindingResult<SchemaDefinition> schema_from_ddl(std::string_view ddl, std::string_view dialect) {
  auto d = parse_dialect(dialect);
  if (!d) return vernatic::unexpected(std::move(d).error());
  return from_load(schema::import_ddl(ddl, *d));
}

std::vector<std::string> schema_table_names(const SchemaDefinition& def) {
  std::vector<std::string> names;
  names.reserve(def.tables.size());
  for (const auto& [name, table] : def.tables) names.push_back(name);  // the map is sorted by bytes
  return names;
}

std::optional<std::vector<std::string>> schema_column_names(const SchemaDefinition& def, std::string_view table) {
  auto views = schema::table_column_names(def, table);
  if (!views) return std::nullopt;
  return std::vector<std::string>(views->begin(), views->end());
}

std::size_t schema_len(const SchemaDefinition& def) { return def.tables.size(); }

nlohmann::json schema_to_dict(const SchemaDefinition& def) { return schema::serialize_value(def); }

nlohmann::ordered_json schema_to_ordered(const SchemaDefinition& def) { return schema::to_ordered_json(def); }

BindingResult<std::string> schema_to_json(const SchemaDefinition& def) {
  try {
    return schema::serialize_json_string(def);
  } catch (const std::exception& e) {
    return vernatic::unexpected(BindingError{BindingError::Kind::Serialization, e.what()});
  }
}

std::string schema_repr(const SchemaDefinition& def) {
  return "Schema(tables=" + std::to_string(def.tables.size()) + ", dialect=" +
         std::string(schema::sql_dialect_variant_name(def.dialect)) + ")";
}

BindingResult<SchemaDefinition> import_ddl(std::string_view ddl, std::string_view dialect) {
  const auto start = telemetry::Clock::now();
  auto d = parse_dialect(dialect);
  if (!d) return vernatic::unexpected(std::move(d).error());
  auto r = schema::import_ddl(ddl, *d);
  if (!r) {
    BindingError err = invalid(r.error().to_string());
    telemetry::FailureArgs args{{"ddl", std::string(ddl)}, {"dialect", std::string(dialect)}};
    telemetry::report_failure("importDdl", args, telemetry::duration_ms_since(start), err.text());
    return vernatic::unexpected(std::move(err));
  }
  telemetry::log_usage_with_dialect("importDdl", dialect, start);
  return std::move(r).value();
}

BindingResult<std::string> export_ddl(const SchemaDefinition& def) {
  const auto start = telemetry::Clock::now();
  auto ddl = schema::export_ddl(def);
  if (!ddl) {
    BindingError err = invalid("Cannot export DDL: " + ddl.error());
    telemetry::report_failure("exportDdl", {}, telemetry::duration_ms_since(start), err.text());
    return vernatic::unexpected(std::move(err));
  }
  telemetry::log_usage("exportDdl", start);
  return std::move(ddl).value();
}

BindingResult<nlohmann::json> diff_schemas(const SchemaDefinition& old_schema, const SchemaDefinition& new_schema) {
  const auto start = telemetry::Clock::now();
  schema::SchemaDiff diff = schema::diff_schemas(old_schema, new_schema);
  return finish_record("diffSchemas", start, {}, [&] { return diff.serialize(); });
}

BindingResult<nlohmann::json> introspection_sql(std::string_view db_type, std::string_view database,
                                                const std::optional<std::string>& schema_name) {
  const auto start = telemetry::Clock::now();
  auto type = parse_db_type(db_type);
  if (!type) return vernatic::unexpected(std::move(type).error());
  schema::IntrospectionResult r = schema::introspection_queries(*type, database, schema_name);
  return finish_record("introspectionSql", start, {}, [&] { return r.serialize(); });
}

BindingResult<nlohmann::json> resolve_term(std::string_view term, const SchemaDefinition& def) {
  const auto start = telemetry::Clock::now();
  std::vector<glossary::TermMatch> matches = glossary::resolve_term(term, def);
  telemetry::FailureArgs args{{"term", std::string(term)}};
  return finish_record("resolveTerm", start, args, [&] {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& m : matches) out.push_back(m.serialize());
    return out;
  });
}

BindingResult<nlohmann::json> parse_dbt_project(std::string_view project_dir) {
  const auto start = telemetry::Clock::now();
  auto result = dbt::parse_project(project_dir);
  if (!result) {
    telemetry::FailureArgs args{{"project_dir", std::string(project_dir)}};
    telemetry::report_failure("parseDbtProject", args, telemetry::duration_ms_since(start), result.error());
    return vernatic::unexpected(BindingError{BindingError::Kind::Engine, std::move(result).error()});
  }
  telemetry::log_usage("parseDbtProject", start);
  try {
    return result->serialize();
  } catch (const std::exception& e) {
    return vernatic::unexpected(BindingError{BindingError::Kind::Serialization, e.what()});
  }
}

}  // namespace quorlane::bindings

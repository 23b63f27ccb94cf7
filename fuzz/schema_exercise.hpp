// What the fuzz targets of the schema readers do with a schema that loaded: every writer and
// the functions that take a schema.
#pragma once

#include "bindings_common/schema_ops.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/planner/catalog/schema_only.hpp"

namespace quorlane::fuzz {

inline void exercise_schema(const schema::SchemaDefinition& def) {
  (void)bindings::schema_table_names(def);
  (void)bindings::schema_to_dict(def);
  (void)bindings::schema_to_json(def);
  (void)bindings::schema_repr(def);
  (void)bindings::export_ddl(def);
  if (auto diff = bindings::diff_schemas(def, schema::SchemaDefinition{})) (void)record::to_json(*diff);
  if (auto terms = bindings::resolve_term("id", def)) (void)record::to_json(*terms);
  planner::SessionState session;
  planner::SchemaOnlyCatalog::from_schema(session, def);
}

}  // namespace quorlane::fuzz

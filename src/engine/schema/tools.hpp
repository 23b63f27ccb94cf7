// Schema tools: DDL export, schema diff, introspection queries and the name helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::schema {

// --- DDL export ---
// CREATE TABLE statements for the schema's dialect: names quoted where that engine needs it,
// types in its spelling. Fails, naming the column, on a type text that is not one type by
// the dialect's grammar, a type the engine does not have, or a missing type it requires.
base::Expected<std::string, std::string> export_ddl(const SchemaDefinition& schema);
// One column's type text as the schema holds it, once it reads as exactly one type of the
// schema's dialect, or the reason it does not.
base::Expected<std::string, std::string> checked_column_type(const SchemaDefinition& schema,
                                                                 std::string_view table, const ColumnDef& column);

// --- schema diff ---
struct SchemaChange {
  enum class Kind : std::uint8_t { TableAdded, TableRemoved, ColumnAdded, ColumnRemoved, ColumnTypeChanged,
                                   NullabilityChanged, PrimaryKeyAdded, PrimaryKeyRemoved, ForeignKeyAdded,
                                   ForeignKeyRemoved };
  Kind kind;
  std::string table;
  std::string column;     // empty for the table kinds; the key's columns joined by ", " for the key kinds
  std::string data_type;  // ColumnAdded
  std::string old_type, new_type;
  bool old_nullable = false, new_nullable = false;
  std::vector<std::string> columns;  // the key kinds
  std::string referenced_table;      // the foreign key kinds
  std::vector<std::string> referenced_columns;
  // Removing a table, a column or a key, narrowing or changing a type, and making a column
  // NOT NULL can break what relies on the old schema; a type that only grows in length or
  // precision cannot.
  bool is_breaking() const;
};

std::string_view schema_change_name(SchemaChange::Kind kind);  // "table_added" ...

// A variant record: "type" names the change, beside the keys of its kind.
template <class W>
void describe(const SchemaChange& c, W& w) {
  using K = SchemaChange::Kind;
  w.field("type", record::Name{schema_change_name(c.kind)});
  w.field("table", c.table);
  switch (c.kind) {
    case K::TableAdded:
    case K::TableRemoved: break;
    case K::ColumnAdded:
      w.field("column", c.column);
      w.field("data_type", c.data_type);
      break;
    case K::ColumnRemoved: w.field("column", c.column); break;
    case K::ColumnTypeChanged:
      w.field("column", c.column);
      w.field("old_type", c.old_type);
      w.field("new_type", c.new_type);
      break;
    case K::NullabilityChanged:
      w.field("column", c.column);
      w.field("old_nullable", c.old_nullable);
      w.field("new_nullable", c.new_nullable);
      break;
    case K::PrimaryKeyAdded:
    case K::PrimaryKeyRemoved: w.field("columns", c.columns); break;
    case K::ForeignKeyAdded:
    case K::ForeignKeyRemoved:
      w.field("columns", c.columns);
      w.field("referenced_table", c.referenced_table);
      w.field("referenced_columns", c.referenced_columns);
      break;
  }
}

struct SchemaDiff {
  std::vector<SchemaChange> changes;
  std::string summary;
  bool has_breaking_changes = false;
};

template <class W>
void describe(const SchemaDiff& d, W& w) {
  w.field("changes", d.changes);
  w.field("summary", d.summary);
  w.field("has_breaking_changes", d.has_breaking_changes);
}

SchemaDiff diff_schemas(const SchemaDefinition& old_schema, const SchemaDefinition& new_schema);

// --- introspection ---
enum class IntrospectionDbType : std::uint8_t { Postgres, MySql, Snowflake, BigQuery, Redshift };

struct IntrospectionResult {
  std::string database_type;
  std::string columns_query;
  std::string primary_keys_query;
  std::string foreign_keys_query;
};

template <class W>
void describe(const IntrospectionResult& r, W& w) {
  w.field("database_type", r.database_type);
  w.field("columns_query", r.columns_query);
  w.field("primary_keys_query", r.primary_keys_query);
  w.field("foreign_keys_query", r.foreign_keys_query);
}

// Lower-cases the name fully; accepts postgres, postgresql, mysql, snowflake, bigquery, redshift.
std::optional<IntrospectionDbType> introspection_db_type_from_name(std::string_view name);
IntrospectionResult introspection_queries(IntrospectionDbType type, std::string_view database,
                                          const std::optional<std::string>& schema_name);

// --- name keys and similarity ---
struct QualifiedColumn {
  std::string relation;
  std::string column;
};
std::string name_key(std::string_view name, bool fold);
std::string qualified_name_key(const QualifiedColumn& column, bool fold);
double name_similarity(std::string_view candidate, std::string_view typed);
// `lowered` must already be lower-case; column names are lower-cased before comparing.
const ColumnDef* find_column(const std::vector<ColumnDef>& columns, std::string_view lowered);

}  // namespace quorlane::schema

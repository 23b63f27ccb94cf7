#include "engine/schema/tools.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/schema/unicode.hpp"

namespace quorlane::schema {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

constexpr std::string_view kChangeNames[] = {"table_added", "table_removed", "column_added", "column_removed",
                                             "column_type_changed", "nullability_changed"};

}  // namespace

std::string export_ddl(const SchemaDefinition& schema) {
  std::string out;
  bool first = true;
  for (const auto& [name, table] : schema.tables) {  // the map is sorted by bytes
    if (!first) out += "\n";
    first = false;
    out += "CREATE TABLE " + name + " (\n";
    std::vector<std::string> lines;
    for (const auto& c : table.columns) lines.push_back("    " + c.name + " " + c.type + (c.nullable ? "" : " NOT NULL"));
    if (table.primary_key) lines.push_back("    PRIMARY KEY (" + join(*table.primary_key, ", ") + ")");
    for (const auto& fk : table.foreign_keys)
      lines.push_back("    FOREIGN KEY (" + join(fk.columns, ", ") + ") REFERENCES " + fk.references.table + "(" +
                      join(fk.references.columns, ", ") + ")");
    out += join(lines, ",\n");
    out += "\n);\n";
  }
  return out;
}

bool SchemaChange::is_breaking() const {
  switch (kind) {
    case Kind::TableRemoved:
    case Kind::ColumnRemoved:
    case Kind::ColumnTypeChanged: return true;
    case Kind::NullabilityChanged: return old_nullable && !new_nullable;
    default: return false;
  }
}

SchemaDiff diff_schemas(const SchemaDefinition& old_schema, const SchemaDefinition& new_schema) {
  using K = SchemaChange::Kind;
  SchemaDiff diff;
  auto add = [&](SchemaChange c) { diff.changes.push_back(std::move(c)); };
  for (const auto& [name, t] : new_schema.tables)
    if (!old_schema.tables.count(name)) add({K::TableAdded, name});
  for (const auto& [name, old_table] : old_schema.tables) {
    auto it = new_schema.tables.find(name);
    if (it == new_schema.tables.end()) {
      add({K::TableRemoved, name});
      continue;
    }
    // With repeated column names the later column is the one compared.
    std::map<std::string, const ColumnDef*> old_cols, new_cols;
    for (const auto& c : old_table.columns) old_cols[c.name] = &c;
    for (const auto& c : it->second.columns) new_cols[c.name] = &c;
    for (const auto& [col, c] : new_cols) {
      auto o = old_cols.find(col);
      if (o == old_cols.end()) {
        SchemaChange ch{K::ColumnAdded, name, col};
        ch.data_type = c->type;
        add(std::move(ch));
        continue;
      }
      if (to_upper_full(o->second->type) != to_upper_full(c->type)) {
        SchemaChange ch{K::ColumnTypeChanged, name, col};
        ch.old_type = o->second->type;
        ch.new_type = c->type;
        add(std::move(ch));
      }
      if (o->second->nullable != c->nullable) {
        SchemaChange ch{K::NullabilityChanged, name, col};
        ch.old_nullable = o->second->nullable;
        ch.new_nullable = c->nullable;
        add(std::move(ch));
      }
    }
    for (const auto& [col, c] : old_cols)
      if (!new_cols.count(col)) add({K::ColumnRemoved, name, col});
  }
  std::stable_sort(diff.changes.begin(), diff.changes.end(), [](const SchemaChange& a, const SchemaChange& b) {
    return std::tie(a.kind, a.table, a.column) < std::tie(b.kind, b.table, b.column);
  });
  std::size_t breaking = static_cast<std::size_t>(
      std::count_if(diff.changes.begin(), diff.changes.end(), [](const SchemaChange& c) { return c.is_breaking(); }));
  diff.summary = std::to_string(diff.changes.size()) + " changes (" + std::to_string(breaking) + " breaking)";
  diff.has_breaking_changes = breaking > 0;
  return diff;
}

nlohmann::json SchemaDiff::serialize() const {
  using K = SchemaChange::Kind;
  nlohmann::json changes_json = nlohmann::json::array();
  for (const auto& c : changes) {
    nlohmann::json o = nlohmann::json::object();
    o["type"] = std::string(kChangeNames[static_cast<std::size_t>(c.kind)]);
    o["table"] = c.table;
    switch (c.kind) {
      case K::TableAdded:
      case K::TableRemoved: break;
      case K::ColumnAdded:
        o["column"] = c.column;
        o["data_type"] = c.data_type;
        break;
      case K::ColumnRemoved: o["column"] = c.column; break;
      case K::ColumnTypeChanged:
        o["column"] = c.column;
        o["old_type"] = c.old_type;
        o["new_type"] = c.new_type;
        break;
      case K::NullabilityChanged:
        o["column"] = c.column;
        o["old_nullable"] = c.old_nullable;
        o["new_nullable"] = c.new_nullable;
        break;
    }
    changes_json.push_back(std::move(o));
  }
  nlohmann::json out = nlohmann::json::object();
  out["changes"] = std::move(changes_json);
  out["has_breaking_changes"] = has_breaking_changes;
  out["summary"] = summary;
  return out;
}

// --- introspection ---

namespace {

std::string literal(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else out.push_back(c);
  }
  return out + "'";
}

std::string backquoted(std::string_view s) {
  std::string out = "`";
  for (char c : s) {
    if (c == '`' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "`";
}

constexpr std::string_view kUpperSelect =
    "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name, DATA_TYPE AS data_type, "
    "CASE WHEN IS_NULLABLE = 'YES' THEN true ELSE false END AS is_nullable, "
    "ORDINAL_POSITION AS ordinal_position, COLUMN_DEFAULT AS column_default, "
    "CHARACTER_MAXIMUM_LENGTH AS character_maximum_length, NUMERIC_PRECISION AS numeric_precision, "
    "NUMERIC_SCALE AS numeric_scale";

}  // namespace

std::optional<IntrospectionDbType> introspection_db_type_from_name(std::string_view name) {
  const std::string n = to_lower_full(name);
  if (n == "postgres" || n == "postgresql") return IntrospectionDbType::Postgres;
  if (n == "mysql") return IntrospectionDbType::MySql;
  if (n == "snowflake") return IntrospectionDbType::Snowflake;
  if (n == "bigquery") return IntrospectionDbType::BigQuery;
  if (n == "redshift") return IntrospectionDbType::Redshift;
  return std::nullopt;
}

IntrospectionResult introspection_queries(IntrospectionDbType type, std::string_view database,
                                          const std::optional<std::string>& schema_name) {
  IntrospectionResult r;
  const std::string db(database);
  switch (type) {
    case IntrospectionDbType::Postgres:
    case IntrospectionDbType::Redshift: {
      r.database_type = type == IntrospectionDbType::Postgres ? "postgres" : "redshift";
      const std::string s = literal(schema_name ? *schema_name : "public");
      r.columns_query =
          "SELECT table_name, column_name, data_type, "
          "CASE WHEN is_nullable = 'YES' THEN true ELSE false END AS is_nullable, ordinal_position, "
          "column_default, character_maximum_length, numeric_precision, numeric_scale "
          "FROM information_schema.columns WHERE table_schema = " + s + " ORDER BY table_name, ordinal_position";
      r.primary_keys_query =
          "SELECT kcu.table_name, kcu.column_name FROM information_schema.table_constraints tc "
          "JOIN information_schema.key_column_usage kcu ON tc.constraint_name = kcu.constraint_name "
          "AND tc.table_schema = kcu.table_schema WHERE tc.constraint_type = 'PRIMARY KEY' AND tc.table_schema = " +
          s + " ORDER BY kcu.table_name, kcu.ordinal_position";
      r.foreign_keys_query =
          "SELECT kcu.table_name, kcu.column_name, ccu.table_name AS referenced_table, "
          "ccu.column_name AS referenced_column FROM information_schema.table_constraints tc "
          "JOIN information_schema.key_column_usage kcu ON tc.constraint_name = kcu.constraint_name "
          "AND tc.table_schema = kcu.table_schema "
          "JOIN information_schema.constraint_column_usage ccu ON tc.constraint_name = ccu.constraint_name "
          "AND tc.table_schema = ccu.table_schema WHERE tc.constraint_type = 'FOREIGN KEY' AND tc.table_schema = " +
          s + " ORDER BY kcu.table_name, kcu.ordinal_position";
      break;
    }
    case IntrospectionDbType::MySql: {
      r.database_type = "mysql";
      const std::string d = literal(db);
      r.columns_query = std::string(kUpperSelect) + " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + d +
                        " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.primary_keys_query =
          "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name FROM information_schema.KEY_COLUMN_USAGE "
          "WHERE CONSTRAINT_NAME = 'PRIMARY' AND TABLE_SCHEMA = " + d + " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.foreign_keys_query =
          "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name, REFERENCED_TABLE_NAME AS referenced_table, "
          "REFERENCED_COLUMN_NAME AS referenced_column FROM information_schema.KEY_COLUMN_USAGE "
          "WHERE REFERENCED_TABLE_NAME IS NOT NULL AND TABLE_SCHEMA = " + d + " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      break;
    }
    case IntrospectionDbType::Snowflake: {
      r.database_type = "snowflake";
      const std::string s = schema_name ? *schema_name : "PUBLIC";
      r.columns_query = std::string(kUpperSelect) + " FROM " + db + ".information_schema.columns WHERE TABLE_SCHEMA = " +
                        literal(s) + " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.primary_keys_query = "SHOW PRIMARY KEYS IN SCHEMA " + db + "." + s;
      r.foreign_keys_query = "SHOW IMPORTED KEYS IN SCHEMA " + db + "." + s;
      break;
    }
    case IntrospectionDbType::BigQuery: {
      r.database_type = "bigquery";
      const std::string x = backquoted(schema_name ? db + "." + *schema_name : db) + ".INFORMATION_SCHEMA.";
      r.columns_query =
          "SELECT table_name, column_name, data_type, "
          "CASE WHEN is_nullable = 'YES' THEN true ELSE false END AS is_nullable, ordinal_position, "
          "CAST(NULL AS STRING) AS column_default, CAST(NULL AS INT64) AS character_maximum_length, "
          "CAST(NULL AS INT64) AS numeric_precision, CAST(NULL AS INT64) AS numeric_scale FROM " + x +
          "COLUMNS ORDER BY table_name, ordinal_position";
      r.primary_keys_query = "SELECT ccu.table_name, ccu.column_name FROM " + x + "TABLE_CONSTRAINTS tc JOIN " + x +
                             "CONSTRAINT_COLUMN_USAGE ccu ON tc.constraint_name = ccu.constraint_name "
                             "WHERE tc.constraint_type = 'PRIMARY KEY' ORDER BY ccu.table_name, ccu.ordinal_position";
      r.foreign_keys_query =
          "SELECT ccu.table_name, ccu.column_name, rc.table_name AS referenced_table, "
          "rc.column_name AS referenced_column FROM " + x + "TABLE_CONSTRAINTS tc JOIN " + x +
          "CONSTRAINT_COLUMN_USAGE ccu ON tc.constraint_name = ccu.constraint_name JOIN " + x +
          "KEY_COLUMN_USAGE rc ON tc.constraint_name = rc.constraint_name "
          "WHERE tc.constraint_type = 'FOREIGN KEY' ORDER BY ccu.table_name";
      break;
    }
  }
  return r;
}

nlohmann::json IntrospectionResult::serialize() const {
  return nlohmann::json{{"database_type", database_type},
                        {"columns_query", columns_query},
                        {"primary_keys_query", primary_keys_query},
                        {"foreign_keys_query", foreign_keys_query}};
}

// --- names ---

std::string name_key(std::string_view name, bool fold) { return fold ? to_upper_full(name) : std::string(name); }

std::string qualified_name_key(const QualifiedColumn& column, bool fold) {
  std::string key;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = column.relation.find('.', start);
    key += "\"" + column.relation.substr(start, dot == std::string::npos ? std::string::npos : dot - start) + "\".";
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  key += "\"" + column.column + "\"";
  return fold ? to_upper_full(key) : key;
}

double name_similarity(std::string_view candidate, std::string_view typed) {
  if (typed.empty()) return 0.8;
  const std::string c = to_lower_full(candidate), t = to_lower_full(typed);
  if (c == t) return 1.0;
  if (c.compare(0, t.size(), t) == 0) return 0.95;
  return jaro_winkler(c, t);
}

const ColumnDef* find_column(const std::vector<ColumnDef>& columns, std::string_view lowered) {
  for (const auto& c : columns)
    if (to_lower_full(c.name) == lowered) return &c;
  return nullptr;
}

}  // namespace quorlane::schema

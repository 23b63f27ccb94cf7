// The catalog a schema document gives the planner: its tables and columns, no data. Every
// provider answers lookups from memory and refuses what would need data (registering,
// scanning, inserting).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/planner/catalog/provider.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/types/data_type.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::planner {

class SchemaOnlyTableProvider final : public TableProvider {
 public:
  SchemaOnlyTableProvider(std::string table_name, TableSchemaPtr schema, std::string declared = {})
      : table_name_(std::move(table_name)), schema_(std::move(schema)), declared_(std::move(declared)) {}

  const std::string& table_name() const { return table_name_; }
  // The name's last part as the schema declares it, in its letter case; the catalogue's key else.
  const std::string& declared_name() const { return declared_.empty() ? table_name_ : declared_; }
  // SchemaOnlyTableProvider { table_name: "orders" }
  std::string debug() const override;
  TableSchemaPtr schema() const override { return schema_; }
  // Refused: "SchemaOnlyTableProvider '{}' does not support execution — it exists only for
  // SQL validation".
  Result<void> scan(std::span<const ExprPtr> filters, std::optional<std::size_t> limit) const override;

 private:
  std::string table_name_;
  TableSchemaPtr schema_;
  std::string declared_;
};

class SchemaOnlySchemaProvider final : public SchemaProvider {
 public:
  using Tables = std::map<std::string, std::shared_ptr<const SchemaOnlyTableProvider>, std::less<>>;
  explicit SchemaOnlySchemaProvider(Tables tables) : tables_(std::move(tables)) {}

  // SchemaOnlySchemaProvider { tables: ["customers", "orders"] }
  std::string debug() const override;
  std::vector<std::string> table_names() const override;
  TableProviderPtr table(std::string_view name) const override;
  bool table_exist(std::string_view name) const override;

 private:
  Tables tables_;
};

class SchemaOnlyCatalog final : public CatalogProvider {
 public:
  using Schemas = std::map<std::string, std::shared_ptr<SchemaOnlySchemaProvider>, std::less<>>;
  explicit SchemaOnlyCatalog(Schemas schemas) : schemas_(std::move(schemas)) {}

  // Registers one catalog per catalog name among the document's tables into the session,
  // replacing a catalog of that name. A table lives in the catalog and schema of its own
  // `database` and `schema` fields, else of its key's parts (t, s.t, c.s.t; more parts make
  // the catalog of all but the last two), else of the document's defaults ("quorlane-core"
  // and "public" without `database` and `schema_name`), those lower-cased; the table, and a
  // schema of its own, under the key its dialect's catalogue gives the stored name (table_name_key). Columns keep their names; of
  // columns the dialect cannot tell apart (equal, or equal after lower-casing where a quoted name
  // does not keep its case) the first stays.
  static void from_schema(SessionState& session, const schema::SchemaDefinition& document);

  // SchemaOnlyCatalog { schemas: ["public", "sales"] }
  std::string debug() const override;
  std::vector<std::string> schema_names() const override;
  SchemaProviderPtr schema(std::string_view name) const override;

 private:
  Schemas schemas_;
};

namespace catalog {

// One part of a table key: white space trimmed, one layer of `...`, [...] or "..." removed
// ("" inside "..." becomes "), then lower-cased.
std::string normalize_name_part(std::string_view part);
// That part before it is lower-cased.
std::string declared_name_part(std::string_view part);

// The column type of a type text (upper-cased, read up to its first "("): INT is Int32,
// DECIMAL(p, s) is Decimal128 with its parameters or (38, 10), TIMESTAMPTZ a timestamp in
// "UTC"; an array spelling (T[], T[N], T ARRAY, ARRAY<T>) a list of its element's type, one
// level for each [] where the dialect's dimensions nest, else one in all; unknown names are Utf8.
DataType map_column_type(std::string_view type_text, bool dimensions_nest = true);

// The parts of a table key, split at dots outside "...", [...] and `...`; quotes stay.
std::vector<std::string> split_qualified_name(std::string_view key);

}  // namespace catalog

}  // namespace quorlane::planner

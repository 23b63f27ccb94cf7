// The lineage schema index: table path -> its column names, read from the caller's schema
// document, with the table and column lookups every phase shares.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/schema/model.hpp"

namespace quorlane::lineage {

// The path a schema's table goes by in lineage: its key, with the schema and database given
// beside a bare key put before it, so that its sources name where it stands.
// `home`: the schema a bare key with no schema beside it is in, where it must be said.
std::string table_path(const std::string& key, const schema::TableDef& table, std::string_view home = {});

class SchemaIndex {
 public:
  using Tables = std::map<std::string, std::vector<std::string>, std::less<>>;

  SchemaIndex() = default;
  // Every top-level member of the document, with its key as the path.
  static SchemaIndex from_document(const nlohmann::json& document);
  // One branch of a document: objects with a "columns" list of records, or mapping column
  // names to type texts, become tables keyed by their dotted path.
  void add_branch(const nlohmann::json& value, std::vector<std::string>& path);
  void set(std::string key, std::vector<std::string> columns);

  const Tables& tables() const { return tables_; }
  bool empty() const { return tables_.empty(); }
  // Some table path holds a dot.
  bool has_dotted_key() const;
  const std::vector<std::string>* columns(std::string_view key) const;
  // The schema the document was made from (lineage_schema_map): its tables are then found as
  // its catalogue finds them, as every other analysis finds them. It must outlive the index.
  // `defaults`: the database and schema a caller says bare names are read from (dotted, may be
  // empty); a bare name is that schema's table where it has one.
  void find_as(const schema::SchemaDefinition* schema, std::string defaults = {}, std::string_view home = {});

  // The stored key a written or printed table name designates. With the schema known, the table
  // its catalogue finds (front::find_named_table). Else quotes ignored, any case; failing that
  // the name's last dotted part.
  const std::string* resolve(std::string_view name) const;
  // The table of a source key ("s"."t"."c"): by every part before the column, so that a table of
  // a schema is not taken for a namesake of another.
  const std::string* resolve_key_table(std::string_view key) const;
  // The path of the table the schema keys so (find_as); none without that schema.
  const std::string* path_of_key(const std::string& key) const {
    const auto it = by_schema_key_.find(key);
    return it == by_schema_key_.end() ? nullptr : it->second;
  }
  // The table resolves and lists the column (Unicode case ignored).
  bool has_column(std::string_view table, std::string_view column) const;
  // The keys of the tables listing the column (Unicode case ignored), in key order.
  const std::vector<std::string>& tables_with_column(std::string_view column) const;

 private:
  void build_indexes() const;
  Tables tables_;
  const schema::SchemaDefinition* schema_ = nullptr;
  std::string defaults_;
  // The schema's key of each table -> its path here.
  std::unordered_map<std::string, const std::string*> by_schema_key_;
  mutable bool indexed_ = false;
  mutable std::unordered_map<std::string, const std::string*> by_unquoted_;  // pass 1 and 3
  mutable std::unordered_map<std::string, const std::string*> by_lower_;     // pass 2
  mutable std::unordered_map<std::string, std::unordered_set<std::string>> lower_columns_;
  mutable std::unordered_map<std::string, std::vector<std::string>> by_column_;
};

}  // namespace quorlane::lineage

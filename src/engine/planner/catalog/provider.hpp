// Catalogs and schemas as the planner reaches tables through them. Lookups are exact byte
// matches: names are normalised once, where the providers are built. The register slots
// refuse unless a provider says otherwise.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/planner/plan/table_provider.hpp"
#include "engine/planner/types/error.hpp"

namespace quorlane::planner {

class SchemaProvider {
 public:
  virtual ~SchemaProvider() = default;
  virtual std::string debug() const = 0;
  virtual std::optional<std::string> owner_name() const { return std::nullopt; }
  virtual std::vector<std::string> table_names() const = 0;
  // The table of exactly this name, or none; never an error.
  virtual TableProviderPtr table(std::string_view name) const = 0;
  // Refused by default: "schema provider does not support registering tables".
  virtual Result<TableProviderPtr> register_table(std::string name, TableProviderPtr table);
  // Refused by default: "schema provider does not support deregistering tables".
  virtual Result<TableProviderPtr> deregister_table(std::string_view name);
  virtual bool table_exist(std::string_view name) const = 0;
};
using SchemaProviderPtr = std::shared_ptr<SchemaProvider>;

class CatalogProvider {
 public:
  virtual ~CatalogProvider() = default;
  virtual std::string debug() const = 0;
  virtual std::vector<std::string> schema_names() const = 0;
  // The schema of exactly this name, or none.
  virtual SchemaProviderPtr schema(std::string_view name) const = 0;
  // Refused by default: "Registering new schemas is not supported".
  virtual Result<SchemaProviderPtr> register_schema(std::string name, SchemaProviderPtr schema);
  // Refused by default: "Deregistering new schemas is not supported".
  virtual Result<SchemaProviderPtr> deregister_schema(std::string_view name, bool cascade);
};
using CatalogProviderPtr = std::shared_ptr<CatalogProvider>;

// The session's catalogs by name.
class CatalogList {
 public:
  // Registers `catalog` under `name`; a catalog registered under it before is replaced and
  // returned (and dropped once nothing else holds it).
  CatalogProviderPtr register_catalog(std::string name, CatalogProviderPtr catalog);
  CatalogProviderPtr catalog(std::string_view name) const;
  std::vector<std::string> catalog_names() const;

 private:
  std::map<std::string, CatalogProviderPtr, std::less<>> catalogs_;
};

}  // namespace quorlane::planner

/*
 * Implements the planner's in-memory list of catalogs and the default answers of the provider
 * interfaces. The four register and deregister defaults ignore their arguments and fail with a
 * planner error, so a provider that accepts changes must override them.
 */
#include "engine/planner/catalog/provider.hpp"

namespace quorlane::planner {

Result<TableProviderPtr> SchemaProvider::register_table(std::string, TableProviderPtr) {
  return fail(PlanError::make(Msg::register_table));
}

Result<TableProviderPtr> SchemaProvider::deregister_table(std::string_view) {
  return fail(PlanError::make(Msg::deregister_table));
}

Result<SchemaProviderPtr> CatalogProvider::register_schema(std::string, SchemaProviderPtr) {
  return fail(PlanError::make(Msg::register_schema));
}

Result<SchemaProviderPtr> CatalogProvider::deregister_schema(std::string_view, bool) {
  return fail(PlanError::make(Msg::deregister_schema));
}

CatalogProviderPtr CatalogList::register_catalog(std::string name, CatalogProviderPtr catalog) {
  auto it = catalogs_.find(name);
  if (it == catalogs_.end()) {
    catalogs_.emplace(std::move(name), std::move(catalog));
    return nullptr;
  }
  // The old pointer is moved out before its slot is overwritten, so the caller receives the
  // displaced catalog; a null result means the name was new.
  CatalogProviderPtr old = std::move(it->second);
  it->second = std::move(catalog);
  return old;
}

CatalogProviderPtr CatalogList::catalog(std::string_view name) const {
  auto it = catalogs_.find(name);
  return it == catalogs_.end() ? nullptr : it->second;
}

// Names come out in the map's byte order, not in order of registration.
std::vector<std::string> CatalogList::catalog_names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : catalogs_) out.push_back(name);
  return out;
}

}  // namespace quorlane::planner

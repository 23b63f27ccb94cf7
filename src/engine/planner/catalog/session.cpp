/*
 * Builds a planning session's state and resolves table and function names against it. Construction
 * fills three function registries from the built-ins and starts with an empty catalog list. Copies
 * share all of this through shared pointers: registering a function first detaches a shared
 * registry, while the catalog list is replaced only by fork and with_config. Table lookup
 * completes a name from the config, then walks catalog, schema and table.
 */
#include "engine/planner/catalog/session.hpp"

#include "engine/planner/functions/builtins.hpp"

namespace quorlane::planner {

namespace {

template <typename Map>
typename Map::mapped_type find_in(const Map& m, std::string_view name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace

SessionState::SessionState(SessionConfig config)
    : config_(std::move(config)),
      catalogs_(std::make_shared<CatalogList>()),
      scalars_(std::make_shared<Registry<ScalarUdfPtr>>()),
      aggregates_(std::make_shared<Registry<AggregateUdfPtr>>()),
      windows_(std::make_shared<Registry<WindowUdfPtr>>()) {
  // Assigning through the subscript means that of two functions with one name, the later entry
  // stays.
  for (const ScalarUdfPtr& f : builtin_scalar_functions()) (*scalars_)[f->name()] = f;
  for (const AggregateUdfPtr& f : builtin_aggregate_functions()) (*aggregates_)[f->name()] = f;
  for (const WindowUdfPtr& f : builtin_window_functions()) (*windows_)[f->name()] = f;
}

SessionState SessionState::fork() const {
  SessionState s = *this;
  // Only the map is copied; the catalog providers in it remain shared with this state.
  s.catalogs_ = std::make_shared<CatalogList>(*catalogs_);
  return s;
}

SessionState SessionState::with_config(SessionConfig config) const {
  SessionState s = *this;
  s.config_ = std::move(config);
  s.catalogs_ = std::make_shared<CatalogList>();
  return s;
}

template <typename Ptr>
Ptr SessionState::put(std::shared_ptr<Registry<Ptr>>& registry, Ptr f) {
  // Another copy of the state still reads this map: write to a copy of our own.
  if (registry.use_count() != 1) registry = std::make_shared<Registry<Ptr>>(*registry);
  // For a new name the subscript creates an empty slot, so the returned pointer is null. The name
  // is read here, before f is moved from.
  Ptr& slot = (*registry)[f->name()];
  Ptr old = std::move(slot);
  slot = std::move(f);
  return old;
}

ScalarUdfPtr SessionState::scalar_function(std::string_view name) const { return find_in(*scalars_, name); }
AggregateUdfPtr SessionState::aggregate_function(std::string_view name) const { return find_in(*aggregates_, name); }
WindowUdfPtr SessionState::window_function(std::string_view name) const { return find_in(*windows_, name); }

ScalarUdfPtr SessionState::register_scalar(ScalarUdfPtr f) { return put(scalars_, std::move(f)); }
AggregateUdfPtr SessionState::register_aggregate(AggregateUdfPtr f) { return put(aggregates_, std::move(f)); }
WindowUdfPtr SessionState::register_window(WindowUdfPtr f) { return put(windows_, std::move(f)); }

// Parts the name already has win over the defaults: with defaults c and s, the name x.t becomes
// c.x.t.
TableReference SessionState::resolve(const TableReference& name) const {
  return TableReference::full(name.catalog().value_or(config_.default_catalog),
                              name.schema().value_or(config_.default_schema), name.table());
}

Result<TableProviderPtr> SessionState::table(const TableReference& name) const {
  const TableReference full = resolve(name);
  // Stays null whichever of the three steps misses, so each miss reports the same error, with the
  // fully resolved name.
  TableProviderPtr found;
  if (CatalogProviderPtr c = catalogs_->catalog(*full.catalog()))
    if (SchemaProviderPtr s = c->schema(*full.schema())) found = s->table(full.table());
  if (!found) return fail(PlanError::table_not_found(full));
  return found;
}

}  // namespace quorlane::planner

// A planning session: its defaults, its catalogs and its function registries.
//
// A snapshot is a copy of the state. The registries are shared between copies until one of
// them registers something (copy on write), so a snapshot costs a few reference counts and
// never sees what is registered after it. The catalog list is shared by all copies.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/planner/catalog/provider.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/table_reference.hpp"

namespace quorlane::planner {

struct SessionConfig {
  std::string default_catalog = "quorlane-core";
  std::string default_schema = "public";
};

class SessionState {
 public:
  // The built-in functions registered, no catalogs.
  explicit SessionState(SessionConfig config = {});

  const SessionConfig& config() const { return config_; }
  CatalogList& catalogs() { return *catalogs_; }
  const CatalogList& catalogs() const { return *catalogs_; }

  SessionState snapshot() const { return *this; }
  // A snapshot with a catalog list of its own (a copy of this one's), so that registering a
  // catalog in it leaves this state alone.
  SessionState fork() const;
  // A snapshot with other defaults and no catalogs.
  SessionState with_config(SessionConfig config) const;

  // Exact byte matches; none when absent.
  ScalarUdfPtr scalar_function(std::string_view name) const;
  AggregateUdfPtr aggregate_function(std::string_view name) const;
  WindowUdfPtr window_function(std::string_view name) const;
  // Registers under the function's name, replacing (and returning) what held it.
  ScalarUdfPtr register_scalar(ScalarUdfPtr f);
  AggregateUdfPtr register_aggregate(AggregateUdfPtr f);
  WindowUdfPtr register_window(WindowUdfPtr f);

  // A table name with the session's defaults: t is default.default.t, s.t is default.s.t.
  TableReference resolve(const TableReference& name) const;
  // The table a name resolves to; "table 'c.s.t' not found" when a part is missing.
  Result<TableProviderPtr> table(const TableReference& name) const;

 private:
  template <typename Ptr>
  using Registry = std::map<std::string, Ptr, std::less<>>;
  template <typename Ptr>
  static Ptr put(std::shared_ptr<Registry<Ptr>>& registry, Ptr f);

  SessionConfig config_;
  std::shared_ptr<CatalogList> catalogs_;
  std::shared_ptr<Registry<ScalarUdfPtr>> scalars_;
  std::shared_ptr<Registry<AggregateUdfPtr>> aggregates_;
  std::shared_ptr<Registry<WindowUdfPtr>> windows_;
};

}  // namespace quorlane::planner

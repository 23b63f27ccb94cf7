// What the planner asks of a table. A scan names its provider, so the interface lives with
// the plans; the catalogs that hand providers out are a layer above.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/planner/plan/fwd.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/schema.hpp"

namespace quorlane::planner {

enum class TableType : std::uint8_t { Base, View, Temporary };

enum class FilterPushdown : std::uint8_t { Unsupported, Inexact, Exact };

struct Constraint {
  enum class Kind : std::uint8_t { PrimaryKey, Unique };
  Kind kind = Kind::PrimaryKey;
  std::vector<std::size_t> columns;  // positions in the table's schema
};

struct TableStatistics {
  std::optional<std::uint64_t> row_count;
};

class TableProvider {
 public:
  virtual ~TableProvider() = default;

  virtual std::string debug() const = 0;
  virtual TableSchemaPtr schema() const = 0;
  virtual std::optional<std::vector<Constraint>> constraints() const { return std::nullopt; }
  virtual TableType table_type() const { return TableType::Base; }
  virtual std::optional<std::string> definition() const { return std::nullopt; }
  virtual PlanPtr logical_plan() const { return nullptr; }
  virtual ExprPtr column_default(std::string_view column) const;
  // Reading the table; there is nothing to read it into here, so success carries no value.
  virtual Result<void> scan(std::span<const ExprPtr> filters, std::optional<std::size_t> limit) const = 0;
  // One answer per filter.
  virtual std::vector<FilterPushdown> supports_filters_pushdown(std::span<const ExprPtr> filters) const;
  virtual std::optional<TableStatistics> statistics() const { return std::nullopt; }
  // Refused unless a provider says otherwise: "Insert into not implemented for this table".
  virtual Result<void> insert_into(const PlanPtr& input) const;

  // What a scan of this table under `qualifier` outputs. Built once for each of the first few
  // qualifiers and shared by every later scan of this provider (a catalog's providers outlive
  // the statements planned against them), and rebuilt when schema() gives another table.
  Result<PlanSchemaPtr> scan_schema(const TableReference& qualifier) const;

 private:
  struct ScanSchemas {
    ScanSchemas() = default;
    // A copied provider starts without the kept schemas: they are no part of its value.
    ScanSchemas(const ScanSchemas&) {}
    ScanSchemas& operator=(const ScanSchemas&) { return *this; }
    std::mutex mutex;
    TableSchemaPtr table;
    std::vector<std::pair<TableReference, PlanSchemaPtr>> kept;
  };
  mutable ScanSchemas scan_schemas_;
};

}  // namespace quorlane::planner

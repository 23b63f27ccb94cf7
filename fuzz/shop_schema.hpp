// The small fixed schema the planner's fuzz targets read against: plain, qualified and
// mixed-case names, and the column types the catalog maps.
#pragma once

#include <utility>
#include <vector>

#include "engine/schema/model.hpp"

namespace quorlane::fuzz {

inline const schema::SchemaDefinition& shop_schema() {
  static const schema::SchemaDefinition doc = [] {
    schema::SchemaDefinition d;
    const auto table = [&](const char* name, std::vector<std::pair<const char*, const char*>> columns) {
      schema::TableDef t;
      for (const auto& [c, type] : columns) t.columns.push_back({c, type, true, {}, {}, {}, {}});
      d.tables.emplace(name, std::move(t));
    };
    table("customers", {{"id", "INT"}, {"name", "VARCHAR"}, {"city", "VARCHAR"}, {"signup_date", "DATE"}});
    table("orders", {{"id", "INT"}, {"customer_id", "INT"}, {"total", "DECIMAL(10, 2)"}, {"placed_at", "TIMESTAMP"}});
    table("items", {{"id", "INT"}, {"order_id", "INT"}, {"product_id", "INT"}, {"qty", "INT"}});
    table("sales.Products", {{"id", "BIGINT"}, {"Name", "TEXT"}, {"price", "DOUBLE"}, {"tags", "JSON"}});
    return d;
  }();
  return doc;
}

}  // namespace quorlane::fuzz

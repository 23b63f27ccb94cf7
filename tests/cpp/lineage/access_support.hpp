// A schema for the access and tracker tests: {"t", "a b c"} makes table t with columns a, b, c.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/schema/model.hpp"

namespace lineage_test {

inline quorlane::schema::SchemaDefinition schema_def(const std::vector<std::pair<std::string, std::string>>& tables) {
  quorlane::schema::SchemaDefinition s;
  for (const auto& [name, columns] : tables) {
    auto& t = s.tables[name];
    std::size_t start = 0;
    while (start < columns.size()) {
      std::size_t end = columns.find(' ', start);
      if (end == std::string::npos) end = columns.size();
      if (end > start) t.columns.push_back(quorlane::schema::ColumnDef{.name = columns.substr(start, end - start)});
      start = end + 1;
    }
  }
  return s;
}

}  // namespace lineage_test

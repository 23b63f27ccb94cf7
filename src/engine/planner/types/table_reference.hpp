// A table name as written: one, two or three parts (table, schema.table, catalog.schema.table).
// The parts are shared and never change, so copies (every qualified column holds one) cost a
// reference count.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::planner {

class TableReference {
 public:
  TableReference() = default;
  static TableReference bare(std::string table);
  static TableReference partial(std::string schema, std::string table);
  static TableReference full(std::string catalog, std::string schema, std::string table);

  const std::optional<std::string>& catalog() const { return parts().catalog; }
  const std::optional<std::string>& schema() const { return parts().schema; }
  const std::string& table() const { return parts().table; }
  std::size_t part_count() const { return catalog() ? 3 : schema() ? 2 : 1; }

  // The parts joined by ".", none quoted.
  std::string to_string() const;
  void append_to(std::string& out) const;

  // Equal in every part that both name: `t` matches `public.t` and `c.public.t`, while
  // `a.t` and `b.t` differ.
  bool resolved_eq(const TableReference& other) const;

  friend bool operator==(const TableReference& a, const TableReference& b);
  std::size_t hash() const;

 private:
  struct Parts {
    std::optional<std::string> catalog;
    std::optional<std::string> schema;
    std::string table;
  };
  explicit TableReference(Parts parts) : parts_(std::make_shared<const Parts>(std::move(parts))) {}
  const Parts& parts() const;

  std::shared_ptr<const Parts> parts_;  // none for the empty name
};

}  // namespace quorlane::planner

/*
 * Builds, prints, compares and hashes table names of one to three parts. A default-constructed
 * name holds no parts at all, so readers go through parts(), which answers with one shared empty
 * value instead of a null pointer.
 */
#include "engine/planner/types/table_reference.hpp"

#include <functional>

#include "engine/planner/types/data_type.hpp"

namespace quorlane::planner {

TableReference TableReference::bare(std::string table) { return TableReference(Parts{{}, {}, std::move(table)}); }

TableReference TableReference::partial(std::string schema, std::string table) {
  return TableReference(Parts{{}, std::move(schema), std::move(table)});
}

TableReference TableReference::full(std::string catalog, std::string schema, std::string table) {
  return TableReference(Parts{std::move(catalog), std::move(schema), std::move(table)});
}

const TableReference::Parts& TableReference::parts() const {
  static const Parts kEmpty;
  return parts_ ? *parts_ : kEmpty;
}

bool operator==(const TableReference& a, const TableReference& b) {
  // Copies share one pointer, which settles them without comparing strings; two empty names, both
  // null, also end here.
  if (a.parts_ == b.parts_) return true;
  const auto& x = a.parts();
  const auto& y = b.parts();
  return x.table == y.table && x.schema == y.schema && x.catalog == y.catalog;
}

void TableReference::append_to(std::string& out) const {
  if (catalog()) {
    out += *catalog();
    out += '.';
  }
  if (schema()) {
    out += *schema();
    out += '.';
  }
  out += table();
}

std::string TableReference::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

// Not transitive: `a.t` matches `t` and `t` matches `b.t`, yet `a.t` and `b.t` differ. It
// therefore cannot serve as a hash table's equality.
bool TableReference::resolved_eq(const TableReference& other) const {
  if (parts_ == other.parts_) return true;
  const auto& x = parts();
  const auto& y = other.parts();
  if (x.table != y.table) return false;
  if (x.schema && y.schema && *x.schema != *y.schema) return false;
  if (x.catalog && y.catalog && *x.catalog != *y.catalog) return false;
  return true;
}

// Agrees with operator==, not with resolved_eq: `t` and `public.t` match there but generally hash
// apart.
std::size_t TableReference::hash() const {
  std::hash<std::string> h;
  std::size_t seed = h(table());
  hash_mix(seed, schema() ? h(*schema()) : 1);
  hash_mix(seed, catalog() ? h(*catalog()) : 2);
  return seed;
}

}  // namespace quorlane::planner

/*
 * Flattens a nested JSON schema document into a sorted map from dotted table path to column names,
 * then answers which stored table a written name means and whether it has a column. Storing a
 * table marks the lookup maps stale, and the next name or column lookup rebuilds them. Names are
 * matched by text until a schema definition is attached; from then on its catalogue decides.
 * Attach it after the tables are stored, because it links only the paths present at that moment.
 */
#include "engine/lineage/schema_index.hpp"

#include <array>

#include "engine/front/names.hpp"
#include "engine/lineage/names.hpp"

namespace quorlane::lineage {
namespace {

// An object with a "columns" array is read as a table record only when all its members are in this
// list.
constexpr std::array<std::string_view, 8> kTableLevelKeys = {
    "schema", "columns", "database", "statistics", "description", "primary_key", "foreign_keys", "clustering_keys"};

bool is_table_level_key(std::string_view k) {
  for (std::string_view t : kTableLevelKeys)
    if (t == k) return true;
  return false;
}

std::string path_key(const std::vector<std::string>& path) { return join(path, "."); }

}  // namespace

// For key orders with schema sales and database db the path is db.sales.orders; a key that already
// has several parts is returned unchanged.
std::string table_path(const std::string& key, const schema::TableDef& table, std::string_view home) {
  if (front::name_parts(key).size() != 1) return key;
  if (!table.schema) return home.empty() ? key : std::string(home) + "." + key;
  std::string path = table.database ? *table.database + "." : std::string();
  return path + *table.schema + "." + key;
}

// The links point at keys inside the map, whose nodes stay put when others are added. `home` must
// be the one the stored paths were built with, or the lookup misses and the table gets no link.
void SchemaIndex::find_as(const schema::SchemaDefinition* schema, std::string defaults, std::string_view home) {
  schema_ = schema;
  defaults_ = std::move(defaults);
  by_schema_key_.clear();
  if (!schema) return;
  for (const auto& [key, table] : schema->tables)
    if (const auto it = tables_.find(table_path(key, table, home)); it != tables_.end()) by_schema_key_.emplace(key, &it->first);
}

SchemaIndex SchemaIndex::from_document(const nlohmann::json& document) {
  SchemaIndex index;
  if (!document.is_object()) return index;
  std::vector<std::string> path;
  for (const auto& [name, value] : document.items()) {
    path.assign(1, name);
    index.add_branch(value, path);
  }
  return index;
}

// With {"sales": {"orders": {"id": "int"}}} the walk descends twice and stores sales.orders with
// the column id. A "columns" list keeps its document order.
void SchemaIndex::add_branch(const nlohmann::json& value, std::vector<std::string>& path) {
  if (!value.is_object()) return;
  auto columns = value.find("columns");
  if (columns != value.end() && columns->is_array()) {
    bool record = true;
    for (const auto& [k, v] : value.items())
      if (!is_table_level_key(k)) record = false;
    if (record) {
      std::vector<std::string> names;
      for (const auto& element : *columns) {
        if (!element.is_object()) continue;
        auto name = element.find("name");
        if (name != element.end() && name->is_string()) names.push_back(name->get<std::string>());
      }
      if (!names.empty()) {
        set(path_key(path), std::move(names));
        return;
      }
    }
  }
  std::vector<std::string> text_members;
  bool nested = false;
  for (const auto& [k, v] : value.items()) {
    if (v.is_string()) text_members.push_back(k);
    if (v.is_object()) nested = true;
  }
  if (!nested) {
    if (!text_members.empty()) set(path_key(path), std::move(text_members));
    return;
  }
  // A level with nested objects is a container: its own text members name no table.
  for (const auto& [k, v] : value.items()) {
    if (!v.is_object()) continue;
    // One path vector serves the whole walk, so each push is undone before the next sibling.
    path.push_back(k);
    add_branch(v, path);
    path.pop_back();
  }
}

void SchemaIndex::set(std::string key, std::vector<std::string> columns) {
  // A repeated path replaces the earlier column list.
  tables_[std::move(key)] = std::move(columns);
  indexed_ = false;
}

bool SchemaIndex::has_dotted_key() const {
  for (const auto& [k, v] : tables_)
    if (k.find('.') != std::string::npos) return true;
  return false;
}

const std::vector<std::string>* SchemaIndex::columns(std::string_view key) const {
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : &it->second;
}

void SchemaIndex::build_indexes() const {
  if (indexed_) return;
  by_unquoted_.clear();
  by_lower_.clear();
  lower_columns_.clear();
  by_column_.clear();
  for (const auto& [key, cols] : tables_) {
    // Keys are visited in ascending order, so the first key of each form is the one kept.
    by_unquoted_.emplace(unquoted_lower(key), &key);
    by_lower_.emplace(lower(key), &key);
    auto& lowered = lower_columns_[key];
    for (const std::string& c : cols) {
      std::string l = lower(c);
      // Columns differing only in case, such as ID and id, count once, so a table is listed once
      // per column.
      if (lowered.insert(l).second) by_column_[l].push_back(key);
    }
  }
  indexed_ = true;
}

const std::string* SchemaIndex::resolve_key_table(std::string_view key) const {
  const std::vector<std::string_view> parts = split_dots(key);
  if (parts.size() < 2) return nullptr;
  return resolve(key.substr(0, key.size() - parts.back().size() - 1));
}

const std::string* SchemaIndex::resolve(std::string_view name) const {
  if (tables_.empty()) return nullptr;
  // Needed on the catalogue route too: has_column reads the lowered columns right after this call.
  build_indexes();
  if (schema_) {
    // A path of this index handed back is itself.
    if (const auto it = tables_.find(name); it != tables_.end()) return &it->first;
    std::optional<front::SchemaTable> found;
    // With defaults db.sales, a bare orders is tried as db.sales.orders before it is tried alone.
    if (!defaults_.empty() && front::name_parts(name).size() == 1)
      found = front::find_named_table(*schema_, defaults_ + "." + std::string(name));
    if (!found) found = front::find_named_table(*schema_, name);
    if (!found) return nullptr;
    const auto it = by_schema_key_.find(*found->key);
    return it == by_schema_key_.end() ? nullptr : it->second;
  }
  if (auto it = by_unquoted_.find(unquoted_lower(name)); it != by_unquoted_.end()) return it->second;
  const std::string lowered = lower(name);
  // Quoted parts joined by dots compare as the dotted name: "db"."t" as db.t.
  auto collapse = [](std::string_view text, char first, char second) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i + 1 < text.size() && text[i] == first && text[i + 1] == second) {
        out.push_back('.');
        ++i;
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  };
  // For "db"."t" the outer quotes go first, leaving db"."t; the first pass gives db."t and the
  // second db.t.
  const std::string normalised = collapse(collapse(trim_double_quotes(lowered), '"', '.'), '.', '"');
  if (normalised != lowered)
    if (auto it = by_lower_.find(normalised); it != by_lower_.end()) return it->second;
  // Only the asked name is shortened: other.orders can find a table stored as orders, but orders
  // does not find sales.orders.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos)
    if (auto it = by_unquoted_.find(unquoted_lower(name.substr(dot + 1))); it != by_unquoted_.end())
      return it->second;
  return nullptr;
}

bool SchemaIndex::has_column(std::string_view table, std::string_view column) const {
  const std::string* key = resolve(table);
  if (!key) return false;
  return lower_columns_.at(*key).count(lower(column)) != 0;
}

// The result refers into the lookup maps, so it must not be kept across a later change to the
// tables.
const std::vector<std::string>& SchemaIndex::tables_with_column(std::string_view column) const {
  static const std::vector<std::string> kNone;
  build_indexes();
  auto it = by_column_.find(lower(column));
  return it == by_column_.end() ? kNone : it->second;
}

}  // namespace quorlane::lineage

#include "engine/planner/catalog/schema_only.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "engine/planner/types/type_names.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane::planner {

namespace {

void append_name_list(std::string& out, const auto& map) {
  out += '[';
  bool first = true;
  for (const auto& [name, _] : map) {
    if (!first) out += ", ";
    first = false;
    append_debug_string(out, name);
  }
  out += ']';
}

template <typename Map>
std::vector<std::string> keys_of(const Map& m) {
  std::vector<std::string> out;
  out.reserve(m.size());
  for (const auto& [k, _] : m) out.push_back(k);
  return out;
}

}  // namespace

// --- providers ---

std::string SchemaOnlyTableProvider::debug() const {
  std::string out = "SchemaOnlyTableProvider { table_name: ";
  append_debug_string(out, table_name_);
  out += " }";
  return out;
}

Result<void> SchemaOnlyTableProvider::scan(std::span<const ExprPtr>, std::optional<std::size_t>) const {
  return fail(PlanError::make(Msg::schema_only_scan, table_name_));
}

std::string SchemaOnlySchemaProvider::debug() const {
  std::string out = "SchemaOnlySchemaProvider { tables: ";
  append_name_list(out, tables_);
  out += " }";
  return out;
}

std::vector<std::string> SchemaOnlySchemaProvider::table_names() const { return keys_of(tables_); }

TableProviderPtr SchemaOnlySchemaProvider::table(std::string_view name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : it->second;
}

bool SchemaOnlySchemaProvider::table_exist(std::string_view name) const { return tables_.find(name) != tables_.end(); }

std::string SchemaOnlyCatalog::debug() const {
  std::string out = "SchemaOnlyCatalog { schemas: ";
  append_name_list(out, schemas_);
  out += " }";
  return out;
}

std::vector<std::string> SchemaOnlyCatalog::schema_names() const { return keys_of(schemas_); }

SchemaProviderPtr SchemaOnlyCatalog::schema(std::string_view name) const {
  auto it = schemas_.find(name);
  return it == schemas_.end() ? nullptr : it->second;
}

void SchemaOnlyCatalog::from_schema(SessionState& session, const schema::SchemaDefinition& document) {
  const std::string default_catalog = base::to_lower_full(document.database.value_or("quorlane-core"));
  const std::string default_schema =
      base::to_lower_full(document.schema_name.value_or(std::string(quorlane::default_schema(document.dialect).value_or("public"))));

  struct Entry {
    std::vector<Field> fields;
    std::unordered_set<std::string> taken;  // the keys of `fields`, as column_key makes them
    std::vector<std::string> key;
    std::string declared;  // the first key's last part, as written there
    bool keyed = false;  // the key of the first table of the name is taken
  };
  // catalog -> schema -> table -> fields
  std::map<std::string, std::map<std::string, std::map<std::string, Entry>>> tree;
  const bool nest = vernatic::dialect_semantics(to_dialect_type(document.dialect)).array_dimensions_nest;
  // Where bare names are stored in capitals, a column named so is the bare word, which the
  // planner reads in lower case.
  const vernatic::NameFold fold = vernatic::name_fold(to_dialect_type(document.dialect));
  const bool upper_fold = fold == vernatic::NameFold::Upper;
  // Where a quoted name keeps its case, "Memo" and memo are two columns; elsewhere one.
  const vernatic::NameFold column_fold = schema_name_fold(document.dialect);
  const bool columns_keep_case = column_fold == vernatic::NameFold::Upper || column_fold == vernatic::NameFold::Lower;
  const auto column_key = [&](const std::string& field_name) {
    return columns_keep_case ? field_name : base::to_lower_full(field_name);
  };
  for (const auto& [key, table] : document.tables) {
    const std::vector<schema::NamePart> parts = schema::table_key_parts(key, table);
    const std::string declared(base::trim_white_space(parts.back().value));  // a key's padding is no part of it
    // A table meets the queries' names by the key its engine's catalogue gives the stored name:
    // "Tally" and tally stay two tables where the engine keeps them apart.
    const std::string name = table_name_key(declared, true, document.dialect);
    std::optional<std::string> schema_part, catalog_part;
    // A schema named by the table meets the queries' names as its table does ("Sales" and sales
    // are two schemas in PostgreSQL).
    const auto schema_key = [&](std::string_view stored) { return table_name_key(stored, true, document.dialect); };
    if (parts.size() >= 2) schema_part = schema_key(parts[parts.size() - 2].value);
    if (parts.size() >= 3) {
      std::string joined;
      for (std::size_t i = 0; i + 2 < parts.size(); ++i) {
        if (i) joined += '.';
        joined += base::to_lower_full(parts[i].value);
      }
      catalog_part = std::move(joined);
    }
    const std::string catalog_name =
        table.database ? base::to_lower_full(*table.database) : catalog_part.value_or(default_catalog);
    const std::string schema_name =
        table.schema ? schema_key(*table.schema) : schema_part.value_or(default_schema);

    // Keys that normalise alike share one entry and so merge their columns.
    Entry& entry = tree[catalog_name][schema_name][name];
    if (entry.declared.empty()) entry.declared = declared;
    for (const schema::ColumnDef& c : table.columns) {
      std::string field_name = upper_fold ? capitals_as_bare(c.name) : c.name;
      if (entry.taken.insert(column_key(field_name)).second)
        entry.fields.emplace_back(std::move(field_name), catalog::map_column_type(c.type, nest), c.nullable);
    }
    // The key names its columns as the fields do, the one of its exact name first; a key naming a
    // column the table lacks is none.
    if (!entry.keyed && table.primary_key) {
      entry.keyed = true;
      for (const std::string& k : *table.primary_key) {
        const std::string lower = base::to_lower_full(k);
        auto f = std::find_if(entry.fields.begin(), entry.fields.end(), [&](const Field& x) {
          return x.name() == (upper_fold ? capitals_as_bare(k) : k);
        });
        if (f == entry.fields.end())
          f = std::find_if(entry.fields.begin(), entry.fields.end(),
                           [&](const Field& x) { return base::to_lower_full(x.name()) == lower; });
        if (f == entry.fields.end()) {
          entry.key.clear();
          break;
        }
        entry.key.push_back(f->name());
      }
    }
  }

  for (auto& [catalog_name, schemas] : tree) {
    Schemas providers;
    for (auto& [schema_name, tables] : schemas) {
      SchemaOnlySchemaProvider::Tables table_providers;
      for (auto& [table_name, entry] : tables) {
        auto table_schema = std::make_shared<const TableSchema>(TableSchema{std::move(entry.fields), std::move(entry.key)});
        table_providers.emplace(table_name, std::make_shared<const SchemaOnlyTableProvider>(table_name, table_schema,
                                                                                  std::move(entry.declared)));
      }
      providers.emplace(schema_name, std::make_shared<SchemaOnlySchemaProvider>(std::move(table_providers)));
    }
    session.catalogs().register_catalog(catalog_name, std::make_shared<SchemaOnlyCatalog>(std::move(providers)));
  }
}

// --- names and types ---

namespace catalog {

std::string normalize_name_part(std::string_view part) { return base::to_lower_full(declared_name_part(part)); }

std::string declared_name_part(std::string_view part) {
  const std::string_view t = base::trim_white_space(part);
  std::string inner;
  const auto wrapped = [&](char open, char close) {
    return t.size() >= 2 && t.front() == open && t.back() == close;
  };
  if (wrapped('`', '`') || wrapped('[', ']')) {
    inner = t.substr(1, t.size() - 2);
  } else if (wrapped('"', '"')) {
    const std::string_view body = t.substr(1, t.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
      inner += body[i];
      if (body[i] == '"' && i + 1 < body.size() && body[i + 1] == '"') ++i;
    }
  } else {
    inner = t;
  }
  return inner;
}

std::vector<std::string> split_qualified_name(std::string_view key) {
  std::vector<std::string> parts;
  std::string current;
  char open = 0;  // the quote that is open, if any
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (!open) {
      if (c == '.') {
        parts.push_back(std::move(current));
        current.clear();
        continue;
      }
      current += c;
      if (c == '"' || c == '[' || c == '`') open = c;
      continue;
    }
    current += c;
    if (open == '"' && c == '"') {
      if (i + 1 < key.size() && key[i + 1] == '"') {
        current += '"';  // a doubled quote stays inside
        ++i;
      } else {
        open = 0;
      }
    } else if ((open == '[' && c == ']') || (open == '`' && c == '`')) {
      open = 0;
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

namespace {

constexpr TypeNameRow kColumnTypes[] = {
#define QL_COLUMN_TYPE(name, rule) {name, TypeRule::rule},
#include "engine/planner/catalog/column_types.def"
#undef QL_COLUMN_TYPE
};

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An optional sign, then decimal digits only, within [lo, hi].
std::optional<int> read_bounded(std::string_view s, bool allow_minus, int lo, int hi) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    if (v > 1000) return std::nullopt;  // beyond any bound; stop before it can overflow
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<int>(v);
}

DataType decimal_of(const std::string& upper) {
  const DataType fallback = DataType::decimal128(38, 10);
  const std::size_t open = upper.find('(');
  const std::size_t close = upper.find(')');
  // A ")" before the first "(" (DECIMAL)( )) reads as no parameters at all.
  if (open == std::string::npos || close == std::string::npos || close < open) return fallback;
  const std::string_view inside = std::string_view(upper).substr(open + 1, close - open - 1);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = inside.find(',', start);
    pieces.push_back(base::trim_white_space(inside.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const auto precision = read_bounded(pieces[0], false, 0, 255);
  if (!precision) return fallback;
  int scale = 0;
  if (pieces.size() >= 2 && !pieces[1].empty()) scale = read_bounded(pieces[1], true, -128, 127).value_or(0);
  return DataType::decimal128(static_cast<std::uint8_t>(*precision), static_cast<std::int8_t>(scale));
}

}  // namespace

namespace {

// The element type text of an array type's spelling, or nothing: T[] and T[N], T ARRAY and
// T ARRAY[N], and ARRAY<T>.
std::optional<std::string_view> array_element(std::string_view upper) {
  upper = base::trim_white_space(upper);
  if (upper.starts_with("ARRAY") && upper.ends_with(">")) {
    const std::string_view rest = base::trim_white_space(upper.substr(5));
    if (rest.starts_with("<")) return rest.substr(1, rest.size() - 2);
  }
  if (upper.ends_with("]")) {
    const std::size_t open = upper.rfind('[');
    if (open == std::string_view::npos || open == 0) return std::nullopt;
    if (open + 2 != upper.size() && !all_digits(upper.substr(open + 1, upper.size() - open - 2))) return std::nullopt;
    upper = base::trim_white_space(upper.substr(0, open));
    if (upper.ends_with(" ARRAY")) upper = upper.substr(0, upper.size() - 6);
    return upper;
  }
  if (upper.ends_with(" ARRAY") && upper.size() > 6) return upper.substr(0, upper.size() - 6);
  return std::nullopt;
}

DataType map_named_type(const std::string& upper) {
  const std::string_view base_name = base::trim_white_space(std::string_view(upper).substr(0, upper.find('(')));
  const TypeNameRow* row = find_type_name(kColumnTypes, base_name);
  if (!row) return DataType::utf8();
  return row->rule == TypeRule::Decimal ? decimal_of(upper) : type_of_rule(row->rule);
}

}  // namespace

DataType map_column_type(std::string_view type_text, bool dimensions_nest) {
  const std::string whole = base::to_upper_full(type_text);
  // Peeled a layer at a time, not by recursion, so no type text runs the stack deep; past any
  // depth an engine declares, the text is unknown.
  constexpr int kMostArrayLayers = 32;
  std::string_view element_text = whole;
  int layers = 0;
  for (auto element = array_element(element_text); element && !base::trim_white_space(*element).empty();
       element = array_element(element_text)) {
    if (++layers > kMostArrayLayers) return DataType::utf8();
    element_text = *element;
  }
  if (!dimensions_nest) layers = std::min(layers, 1);
  DataType type = map_named_type(std::string(base::trim_white_space(element_text)));
  while (layers-- > 0) type = DataType::list_of(std::move(type));
  return type;
}

}  // namespace catalog

}  // namespace quorlane::planner

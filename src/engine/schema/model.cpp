/*
 * Loads a schema document from a path or a text, checks it, and answers lookups by table and
 * column name. load_file picks a reader by extension; YAML and JSON text becomes a
 * SchemaDefinition that must pass validate, while DDL goes straight to its importer. validate
 * resolves keys through key_table and key_column, so they follow the letter-case rules of the
 * document's dialect. A failure comes back as a SchemaLoadError whose kind selects the lead of its
 * text.
 */
#include "engine/schema/model.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "engine/common/with_names.hpp"
#include "engine/schema/file_io.hpp"
#include "engine/schema/type_class.hpp"
#include "engine/schema/unicode.hpp"

namespace quorlane::schema {

// One counter serves all maps of the process, so no two share a number; the first given is 1.
// Relaxed order is enough: the atomic add alone makes each number unique, and no other data is
// published through it.
std::uint64_t TableMap::next_generation() noexcept {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Members that hand out a record to write, such as edit and operator[], call this before the
// caller writes, so finish writing before an index is made of the map.
void TableMap::changed() noexcept { generation_ = next_generation(); }

std::vector<NamePart> name_parts(std::string_view text) {
  // Starts with one empty part, so an empty text gives one empty part and a trailing dot gives an
  // empty last one.
  std::vector<NamePart> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char close = c == '"' ? '"' : c == '`' ? '`' : c == '[' ? ']' : '\0';
    // A quote opens only where the part is still empty; later in a word, as in a"b, it is an
    // ordinary character.
    if (close && parts.back().value.empty()) {
      parts.back().quoted = true;
      for (++i; i < text.size(); ++i) {
        // A doubled quote stands for one: in "a""b" the second quote sees a third beside it, is
        // skipped, and the third is added, giving a"b. A bracketed part ends at its first closing
        // bracket. An unclosed quote runs to the end of the text.
        if (text[i] == close && !(i + 1 < text.size() && text[i + 1] == close && close != ']')) break;
        if (text[i] == close) ++i;
        parts.back().value += text[i];
      }
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().value += c;
    }
  }
  return parts;
}

std::vector<NamePart> table_key_parts(std::string_view key, const TableDef& table) {
  if (key.find('.') == std::string_view::npos) return name_parts(key);
  if (!table.schema) {
    if (table.keeps_quotes) return {{std::string(key), true}};
    return name_parts(key);
  }
  // The leading schema as written, else in any letter case (sales.orders for the schema Sales).
  const auto same = [](std::string_view a, std::string_view b) { return a == b || to_lower_full(a) == to_lower_full(b); };
  // Gives what follows the lead and its dot, or nothing when no character follows. The result
  // views key, not lead, so a lead built as a temporary may go once the call returns.
  const auto after = [&](std::string_view lead) -> std::optional<std::string_view> {
    if (key.size() <= lead.size() + 1 || key[lead.size()] != '.' || !same(key.substr(0, lead.size()), lead))
      return std::nullopt;
    return key.substr(lead.size() + 1);
  };
  // The leading parts as the key spells them.
  if (table.database)
    if (auto rest = after(*table.database + "." + *table.schema))
      return {{std::string(key.substr(0, table.database->size())), false},
              {std::string(key.substr(table.database->size() + 1, table.schema->size())), false}, {std::string(*rest), true}};
  // With the schema sales, the key Sales.eu.Orders gives Sales and then eu.Orders as one quoted
  // part, so its inner dot is not split again. The longer lead with the database has to be tried
  // first.
  if (auto rest = after(*table.schema)) return {{std::string(key.substr(0, table.schema->size())), false}, {std::string(*rest), true}};
  // The path in quotes ("Sales".orders, db.sales.orders).
  std::vector<NamePart> parts = name_parts(key);
  // The part before the last must name the schema; otherwise the dots belong to the table's own
  // name and the whole key is one part.
  if (parts.size() >= 2 && same(parts[parts.size() - 2].value, *table.schema)) return parts;
  return {{std::string(key), true}};
}

std::string SchemaLoadError::to_string() const {
  switch (kind) {
    case Kind::Io: return "Failed to read schema file: " + message;
    case Kind::Yaml: return "Failed to parse YAML schema: " + message;
    case Kind::Json: return "Failed to parse JSON schema: " + message;
    case Kind::UnsupportedFormat:
      return "Unsupported schema file format: " + message + ". Supported: .yaml, .yml, .json, .sql";
    case Kind::Validation: return "Schema validation error: " + message;
    case Kind::Ddl: return "Failed to parse DDL: " + message;
  }
  return message;
}

namespace {

SchemaLoadError load_error(SchemaLoadError::Kind kind, std::string message) {
  return SchemaLoadError{kind, std::move(message)};
}

// Indexed by the dialect's enum value, so the catalogue's order has to stay that of the enum.
constexpr std::array<std::string_view, vernatic::kDialectCount> kVariantNames = {
#define QL_DIALECT(engine, name, shown, ...) shown,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};

}  // namespace

std::string_view sql_dialect_variant_name(SqlDialect dialect) {
  return kVariantNames[static_cast<std::size_t>(dialect)];
}

// The first column to match in either way wins, in declaration order. The pointer goes into
// table.columns and lasts only while that vector is unchanged.
const ColumnDef* key_column(const TableDef& table, std::string_view column, SqlDialect dialect) {
  const vernatic::NameFold fold = schema_name_fold(dialect);
  const bool any_case = fold != vernatic::NameFold::Upper && fold != vernatic::NameFold::Lower;
  for (const ColumnDef& c : table.columns)
    if (c.name == column || (any_case && to_lower_full(c.name) == to_lower_full(column))) return &c;
  return nullptr;
}

const TableDef* key_table(const SchemaDefinition& schema, const std::string& name) {
  // An exact key wins over one that differs in letter case. Failing that, the scan goes in key
  // order, so of several such keys the first sorted one is taken.
  if (const auto it = schema.tables.find(name); it != schema.tables.end()) return &it->second;
  if (table_names_keep_case(schema.dialect)) return nullptr;
  const std::string lower = to_lower_full(name);
  for (const auto& [key, table] : schema.tables)
    if (to_lower_full(key) == lower) return &table;
  return nullptr;
}

namespace {

// Why no engine could number the column as the document says: a step of 0, or a start its integer
// type cannot hold.
std::optional<std::string> numbering_fault(const ColumnDef& c, SqlDialect d) {
  // An unset step compares unequal to 0 and passes. The text returned goes on from "Column 'c' of
  // table 't'", which validate puts before it.
  if (c.auto_increment_increment == 0) return std::string("steps its numbering by 0, which gives every row one number");
  if (!c.auto_increment_start) return std::nullopt;
  const TypeReading t = read_type(c.type, d);
  // Only integer types of a known width below 8 bytes are checked; the shifts below would not fit
  // in 64 signed bits for wider ones.
  if (t.cls != TypeClass::Integer || t.integer_bytes == 0 || t.integer_bytes >= 8) return std::nullopt;
  const std::int64_t start = *c.auto_increment_start, bits = static_cast<std::int64_t>(t.integer_bytes) * 8;
  // For 2 bytes, bits is 16: signed gives -32768 to 32767, unsigned 0 to 65535. A start of 40000
  // is thus refused for the signed type and taken for the unsigned one.
  const std::int64_t low = t.integer_unsigned ? 0 : -(std::int64_t{1} << (bits - 1));
  const std::int64_t high = t.integer_unsigned ? (std::int64_t{1} << bits) - 1 : (std::int64_t{1} << (bits - 1)) - 1;
  if (start >= low && start <= high) return std::nullopt;
  return "starts its numbering at " + std::to_string(start) + ", which its type " + c.type + " cannot hold";
}

}  // namespace

// Stops at the first fault, going through the tables in key order, so a document with several
// faults reports one at a time.
base::Expected<void, SchemaLoadError> validate(const SchemaDefinition& schema) {
  using K = SchemaLoadError::Kind;
  const auto referenced = [&](const std::string& table) { return key_table(schema, table) != nullptr; };
  if (schema.tables.empty())
    return base::unexpected(load_error(K::Validation, "Schema must define at least one table"));
  for (const auto& [name, table] : schema.tables) {
    if (table.columns.empty())
      return base::unexpected(
          load_error(K::Validation, "Table '" + name + "' must have at least one column"));
    // A second column of one name would hide the first from every lookup. The names are held
    // by a hash set, so a table of many columns is checked in time linear in them.
    std::unordered_set<std::string_view> names;
    names.reserve(table.columns.size());
    for (const ColumnDef& c : table.columns)
      if (!names.insert(c.name).second)
        return base::unexpected(
            load_error(K::Validation, "Column '" + c.name + "' is defined twice in table '" + name + "'"));
    for (const ColumnDef& c : table.columns)
      if (auto fault = numbering_fault(c, schema.dialect))
        return base::unexpected(load_error(K::Validation, "Column '" + c.name + "' of table '" + name + "' " + *fault));
    // A key's column is found as the engine finds it; the exact name first, in constant time.
    const TableDef& own = table;  // named: clang 15 cannot capture a structured binding
    auto has_column = [&](const std::string& column) {
      return names.count(column) != 0 || names_column(own, column, schema.dialect);
    };
    if (table.primary_key) {
      for (const auto& key : *table.primary_key)
        if (!has_column(key))
          return base::unexpected(load_error(
              K::Validation, "Primary key column '" + key + "' not found in table '" + name + "'"));
    }
    for (const auto& fk : table.foreign_keys) {
      for (const auto& col : fk.columns)
        if (!has_column(col))
          return base::unexpected(load_error(
              K::Validation, "Foreign key column '" + col + "' not found in table '" + name + "'"));
      // Looked up in the whole schema, so a table may refer to itself or to one that sorts after
      // it.
      if (!referenced(fk.references.table))
        return base::unexpected(load_error(K::Validation, "Foreign key in '" + name +
                                                                  "' references non-existent table '" +
                                                                  fk.references.table + "'"));
    }
  }
  return {};
}

LoadResult<SchemaDefinition> from_yaml_str(std::string_view text) {
  auto read = read_yaml_document(text);
  if (!read) return base::unexpected(load_error(SchemaLoadError::Kind::Yaml, std::move(read).error()));
  // A document that reads well but breaks a rule keeps the kind Validation, so callers can tell it
  // from a syntax fault.
  if (auto ok = validate(*read); !ok) return base::unexpected(std::move(ok).error());
  return std::move(read).value();
}

LoadResult<SchemaDefinition> from_json_str(std::string_view text) {
  auto read = read_json_document(text);
  if (!read) return base::unexpected(load_error(SchemaLoadError::Kind::Json, std::move(read).error()));
  if (auto ok = validate(*read); !ok) return base::unexpected(std::move(ok).error());
  return std::move(read).value();
}

std::string file_extension_lower(std::string_view path) {
  // The last component, ignoring trailing separators and "." components.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "." || path == "/") return "";
    // Cutting may bare another separator, hence the loop: dir/a.YAML/./ loses its slash, then
    // "/.", and ends as dir/a.YAML, which gives yaml. The path "/." becomes empty and gives no
    // extension.
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return "";
  std::size_t dot = name.rfind('.');
  // A leading dot marks a name, not an extension: .json has none, while a.tar.json has json.
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string_view ext = name.substr(dot + 1);
  if (!base::is_valid_utf8(ext)) return "";
  return to_lower_full(ext);
}

LoadResult<SchemaDefinition> load_file(std::string_view path, DdlImporter ddl_importer) {
  using K = SchemaLoadError::Kind;
  const std::string ext = file_extension_lower(path);
  // Decided before the file is opened, so a path with another extension fails the same way whether
  // or not it exists.
  if (ext != "yaml" && ext != "yml" && ext != "json" && ext != "sql")
    return base::unexpected(load_error(K::UnsupportedFormat, ext));
  auto text = read_schema_file(std::string(path));
  if (!text) return base::unexpected(load_error(K::Io, std::move(text).error()));
  if (ext == "json") return from_json_str(*text);
  if (ext == "sql") {
    // A null importer falls back to import_ddl. Its result is returned as it is, without a call to
    // validate.
    return (ddl_importer ? ddl_importer : import_ddl)(*text, SqlDialect::Generic);
  }
  return from_yaml_str(*text);
}

// Matches the key exactly, letter case included. The names view the schema's own strings and must
// not outlive them or a change to the table.
std::optional<std::vector<std::string_view>> table_column_names(const SchemaDefinition& schema,
                                                                std::string_view table) {
  auto it = schema.tables.find(std::string(table));
  if (it == schema.tables.end()) return std::nullopt;
  std::vector<std::string_view> names;
  names.reserve(it->second.columns.size());
  for (const auto& c : it->second.columns) names.emplace_back(c.name);
  return names;
}

std::vector<std::string_view> tables_with_column(const SchemaDefinition& schema, std::string_view column) {
  const std::string want = base::ascii_lower(column);
  std::vector<std::string_view> out;
  for (const auto& [name, table] : schema.tables) {
    for (const auto& c : table.columns) {
      // ASCII lower-casing keeps the byte length, so names of another size are passed over without
      // making a lowered copy.
      if (c.name.size() == want.size() && base::ascii_lower(c.name) == want) {
        out.emplace_back(name);
        // One match is enough; going on could list the table twice where two columns differ only
        // in case.
        break;
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace quorlane::schema

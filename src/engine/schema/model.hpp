// The schema model: the records every engine reads, their loaders, the document check,
// the writers and the two lookups.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::schema {

struct McvEntry {
  std::string value;
  double frequency = 0.0;
};

struct ColumnStatistics {
  std::optional<double> n_distinct;
  std::optional<double> null_fraction;
  std::optional<std::string> min_value;
  std::optional<std::string> max_value;
  std::vector<McvEntry> most_common_values;
  std::optional<std::uint64_t> avg_bytes;
  std::optional<double> compression_ratio;
};

struct TableStatistics {
  std::optional<std::uint64_t> row_count;
  std::optional<std::uint32_t> avg_row_bytes;
  bool partitioned = false;
  std::vector<std::string> partition_columns;
  std::vector<std::vector<std::string>> correlated_columns;
  std::optional<std::uint64_t> partition_count;
  std::optional<std::uint64_t> total_bytes;
  std::optional<std::uint64_t> historical_scan_median;
};

struct ColumnDef {
  std::string name;
  std::string type;
  bool nullable = true;
  std::optional<std::string> description;
  std::vector<std::string> tags;
  std::vector<std::string> synonyms;
  std::optional<ColumnStatistics> statistics;
  // A generated column's expression, as its DDL writes it: a read of the column reads what the
  // expression names.
  std::optional<std::string> generated_as;
  // The DDL quoted the name and its engine would read the bare word as another (Snowflake's
  // "orders"): what writes SQL for the schema quotes it. A document carries it as `quoted`, only
  // where set; a name in one letter case from any other source is its bare word's name.
  bool keeps_quotes = false;
  // The engine numbers the column's rows (an identity, AUTO_INCREMENT, a sequence's default) and
  // its type names no serial that would say so. A document carries it as `auto_increment`, only
  // where set.
  bool auto_increment = false;
  // Where its numbering starts and how it steps, where the DDL says other than 1 (IDENTITY(1000, 1),
  // START WITH, AUTO_INCREMENT=n): a document carries them as `auto_increment_start` and
  // `auto_increment_increment`, only where set.
  std::optional<std::int64_t> auto_increment_start, auto_increment_increment;
};

struct ForeignKeyRef {
  std::string table;
  std::vector<std::string> columns;
};

struct ForeignKeyDef {
  std::vector<std::string> columns;
  ForeignKeyRef references;
};

struct TableDef {
  std::optional<std::string> description;
  std::optional<std::string> database;
  std::optional<std::string> schema;
  std::vector<ColumnDef> columns;
  std::optional<std::vector<std::string>> primary_key;
  std::vector<ForeignKeyDef> foreign_keys;
  std::optional<TableStatistics> statistics;
  std::vector<std::string> clustering_keys;
  bool keeps_quotes = false;  // as ColumnDef's, for the table's own name
};

// One part of a name: its text without quotes, and whether it was quoted. A part whose quoting
// is not known (a name handed over as plain text) is read both ways by the lookups.
struct NamePart {
  std::string value;
  bool quoted = false;
};

// The parts of a dotted name as text: a part in double quotes, backquotes or brackets is one
// part, dots and all, with its doubled closing quotes undone.
std::vector<NamePart> name_parts(std::string_view text);

// The parts of a table's key, the table's own name last. A table that gives its schema is keyed
// by its own name, dots and all, or by that name led by its schema (and database), as two
// schemas' tables of one name are: what follows the schema is the name whole (sales.eu.Orders
// beside the schema sales.eu is its Orders). A key beside no schema is split at its dots, unless
// its DDL quoted it whole ("a.b").
std::vector<NamePart> table_key_parts(std::string_view key, const TableDef& table);

struct ColumnReference {
  std::string table;
  std::string column;
  bool operator==(const ColumnReference&) const = default;
};

// As the analyses' result records hold it.
template <class W>
void describe(const ColumnReference& r, W& w) {
  w.field("table", r.table);
  w.field("column", r.column);
}

struct GlossaryTerm {
  std::string term;
  std::string definition;
  std::optional<ColumnReference> column_ref;
  std::vector<std::string> synonyms;
  std::optional<std::string> description;
};

struct Glossary {
  // Keyed maps keep no document order; a sorted map makes every visit deterministic.
  std::map<std::string, GlossaryTerm> terms;
};

// A schema's tables by key. Every change of which tables it holds, or of a table's record, gives
// it a new generation, never one another map had, so an index made of it can tell that it is
// stale however the tables came and went (one lost and another gained keeps the count). The
// members below are the only roads to change it: reading hands out const records only.
class TableMap : private std::map<std::string, TableDef> {
  using Base = std::map<std::string, TableDef>;

 public:
  using typename Base::const_iterator;
  using typename Base::iterator;
  using typename Base::key_type;
  using typename Base::mapped_type;
  using typename Base::size_type;
  using typename Base::value_type;
  using Base::cbegin;
  using Base::cend;
  using Base::contains;
  using Base::count;
  using Base::empty;
  using Base::size;
  const_iterator begin() const noexcept { return Base::begin(); }
  const_iterator end() const noexcept { return Base::end(); }
  const_iterator find(const std::string& key) const { return Base::find(key); }
  const TableDef& at(const std::string& key) const { return Base::at(key); }
  TableMap() = default;
  TableMap(const TableMap& other) : Base(other) {}
  TableMap(TableMap&& other) noexcept : Base(std::move(other)) { other.changed(); }
  TableMap(std::initializer_list<value_type> init) : Base(init) {}
  TableMap& operator=(const TableMap& other) {
    Base::operator=(other);
    changed();
    return *this;
  }
  TableMap& operator=(TableMap&& other) noexcept {
    Base::operator=(std::move(other));
    changed();
    other.changed();
    return *this;
  }
  std::uint64_t generation() const { return generation_; }

  template <typename... A>
  auto emplace(A&&... a) { return changed(), Base::emplace(std::forward<A>(a)...); }
  template <typename... A>
  auto emplace_hint(A&&... a) { return changed(), Base::emplace_hint(std::forward<A>(a)...); }
  template <typename... A>
  auto try_emplace(A&&... a) { return changed(), Base::try_emplace(std::forward<A>(a)...); }
  template <typename... A>
  auto insert(A&&... a) { return changed(), Base::insert(std::forward<A>(a)...); }
  auto insert(const value_type& v) { return changed(), Base::insert(v); }
  auto insert(value_type&& v) { return changed(), Base::insert(std::move(v)); }
  void insert(std::initializer_list<value_type> init) { changed(), Base::insert(init); }
  template <typename... A>
  auto insert_or_assign(A&&... a) { return changed(), Base::insert_or_assign(std::forward<A>(a)...); }
  template <typename... A>
  auto erase(A&&... a) { return changed(), Base::erase(std::forward<A>(a)...); }
  template <typename... A>
  auto extract(A&&... a) { return changed(), Base::extract(std::forward<A>(a)...); }
  TableDef& operator[](const std::string& key) { return changed(), Base::operator[](key); }
  TableDef& operator[](std::string&& key) { return changed(), Base::operator[](std::move(key)); }
  void clear() noexcept { changed(), Base::clear(); }
  // A table's record to change in place (an index reads the schema and database it gives).
  TableDef& edit(const std::string& key) { return changed(), Base::at(key); }
  // Every table's record to change in place, in key order: f(key, record).
  template <typename F>
  void edit_each(F&& f) {
    changed();
    for (auto& [key, table] : static_cast<Base&>(*this)) f(key, table);
  }
  // Both sides lose or gain tables.
  void merge(TableMap& other) {
    Base::merge(static_cast<Base&>(other));
    changed();
    other.changed();
  }
  void merge(TableMap&& other) { merge(other); }
  void swap(TableMap& other) noexcept {
    Base::swap(other);
    changed();
    other.changed();
  }

 private:
  void changed() noexcept;
  std::uint64_t generation_ = next_generation();
  static std::uint64_t next_generation() noexcept;
};

struct SchemaDefinition {
  std::string version = "1";
  SqlDialect dialect = SqlDialect::Generic;
  std::optional<std::string> database;
  std::optional<std::string> schema_name;
  TableMap tables;
  std::optional<Glossary> glossary;
  // Set on the schema one scope of a text is read against, where the engine searches the scope's
  // schemas alone: a bare name reaches schema_name's tables and no other schema's. Never read from
  // or written to a document.
  bool bare_names_scoped = false;
};

struct SchemaLoadError {
  enum class Kind : std::uint8_t { Io, Yaml, Json, UnsupportedFormat, Validation, Ddl };
  Kind kind;
  std::string message;  // the carried text
  std::string to_string() const;
};

template <typename T>
using LoadResult = base::Expected<T, SchemaLoadError>;

// --- reading (document form only; no meaning is checked) ---
// Each returns the reader's error text on failure.
base::Expected<SchemaDefinition, std::string> read_yaml_document(std::string_view text);
base::Expected<SchemaDefinition, std::string> read_json_document(std::string_view text);

// --- loaders ---
LoadResult<SchemaDefinition> from_yaml_str(std::string_view text);
LoadResult<SchemaDefinition> from_json_str(std::string_view text);
// CREATE TABLE statements of the text (and the keys ALTER TABLE adds to them) as a schema,
// not validated; a parse failure or a text without CREATE TABLE fails with kind Ddl.
LoadResult<SchemaDefinition> import_ddl(std::string_view ddl, SqlDialect dialect);
// Chooses the reader by the lower-cased extension. ".sql" files are read and handed to
// `ddl_importer` with the generic dialect.
using DdlImporter = LoadResult<SchemaDefinition> (*)(std::string_view ddl, SqlDialect dialect);
LoadResult<SchemaDefinition> load_file(std::string_view path, DdlImporter ddl_importer = import_ddl);
// The extension `load_file` decides by: lower-cased, without the dot, empty when none.
std::string file_extension_lower(std::string_view path);
base::Expected<void, SchemaLoadError> validate(const SchemaDefinition& schema);

// The column a key's column name names as the dialect's engine compares column names: in any
// letter case where a quoted name does not keep its case (SQLite, DuckDB, MariaDB), else exactly.
const ColumnDef* key_column(const TableDef& table, std::string_view column, SqlDialect dialect);
inline bool names_column(const TableDef& table, std::string_view column, SqlDialect dialect) {
  return key_column(table, column, dialect) != nullptr;
}
// The table a key refers to, found as the dialect's engine finds a table: in any letter case where
// the engine reads none in table names (REFERENCES CUSTOMERS beside customers in SQLite).
const TableDef* key_table(const SchemaDefinition& schema, const std::string& name);

// --- writers: every key, in declaration order, absent values as null ---
nlohmann::ordered_json to_ordered_json(const SchemaDefinition& schema);
// The structured value (objects sorted by key).
nlohmann::json serialize_value(const SchemaDefinition& schema);
// Indented by two blanks, no trailing line feed.
std::string serialize_json_string(const SchemaDefinition& schema);
// Compact, no white space at all.
std::string serialize_for_context(const SchemaDefinition& schema);
// Block YAML that reads back to the same records; non-finite floats as .nan, .inf, -.inf.
std::string to_yaml_string(const SchemaDefinition& schema);
// JSON text of an ordered value with the float form the documents use; indent < 0: compact.
std::string write_json_text(const nlohmann::ordered_json& value, int indent);
// Shortest round-trip digits: 5.0, 0.00001, 1e16, 1.5e-7.
std::string format_float(double value);

// --- lookups ---
std::optional<std::vector<std::string_view>> table_column_names(const SchemaDefinition& schema,
                                                                std::string_view table);
std::vector<std::string_view> tables_with_column(const SchemaDefinition& schema, std::string_view column);

// "Generic", "Snowflake", ..., "TSQL": the variant names `Schema.__repr__` shows.
std::string_view sql_dialect_variant_name(SqlDialect dialect);

}  // namespace quorlane::schema

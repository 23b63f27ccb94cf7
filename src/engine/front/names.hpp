// Dotted names as text, and the schema's tables found by them. The folded parts of every key
// are made once per schema and catalogue while an entry call reads that schema, so a text naming
// many tables against a large schema costs a lookup per name, not a pass over every key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {

using schema::name_parts;
using NamePart = schema::NamePart;

// One part as text name_parts reads back as that part alone: in double quotes, its own doubled.
std::string quoted_part(std::string_view value);

// Whether a table's key is its own name whole, dots and all, rather than a qualified name.
bool key_is_one_name(std::string_view key, const schema::TableDef& table);

struct SchemaTable {
  const std::string* key = nullptr;  // as the schema writes it
  const schema::TableDef* table = nullptr;
};
// The table a name names, each part compared as the schema's dialect's catalogue folds table
// names (table_name_key: a quoted part keeps its case where the engine folds bare names): the key
// itself; for a bare name, the default schema's table of that name (the document's schema_name,
// else the one its dialect's engine reads bare names from, else public); else the first key whose
// parts end in the name's, or that the name's parts end in. A name as text reads its quoted parts
// as quoted and each bare one both ways, so that a schema key or a policy's table name finds its
// table; `as_sql`: the text is a name as SQL writes it, whose bare parts are bare.
std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, std::string_view name, bool as_sql = false);
// `dialect`: whose catalogue, when not the schema's.
std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name,
                                      std::optional<SqlDialect> dialect = std::nullopt);

// The table a read may reach, for the checks of what a text reads (PII, policies): the one the
// catalogue finds, else one whose name differs only in letter case (full Unicode, quotes aside), so
// that a schema written in another case than its engine stores never hides a read.
std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, std::string_view name);
std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name);

// The table a name as a query writes it means, for an analysis that says which table it reads:
// as find_read_table, but as the engine's catalogue resolves it where the default schema is
// known: a name qualified by another schema never reaches a bare key (the default schema's), nor
// a bare name another schema's table. The checks that must not miss a read (find_read_table and
// find_read_tables) still let either reach it. As text, its quoting is not known (an analysis
// that prints names keeps no quotes), and it is never taken for a schema key as a whole, so a bare
// `orders` is the default schema's table, not a key `orders` of another.
std::optional<SchemaTable> find_named_table(const schema::SchemaDefinition& schema, std::string_view name);
std::optional<SchemaTable> find_named_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name);

// Every table a read of the name may reach, for the checks that must not miss one: the tables
// of the first of find_table's passes that finds any, all of them. A name whose quoting is not
// known meets the tables of either reading (`orders` and `"Orders"` where the engine keeps them
// apart), and a bare name with no default schema known (none given, none the engine fixes) meets
// every schema's table of that name; else, as find_read_table, those differing in letter case.
std::vector<SchemaTable> find_read_tables(const schema::SchemaDefinition& schema, std::string_view name);
std::vector<SchemaTable> find_read_tables(const schema::SchemaDefinition& schema, const gsp::ObjectName& name);

// The names a two-part name also means where its first part is the session's database by its
// catalogue name, as three-part names: `memory.t` is memory.main.t, and the t of the schema bare names
// reach; none for any other name.
std::vector<std::string> catalogue_readings(const schema::SchemaDefinition& schema, std::string_view name);

// While one lives, the schema's key index is kept for every lookup on this thread against that
// schema (the same object, unchanged): an entry call holds one for its schema. Nested holds of one
// schema share the index.
class SchemaHold {
 public:
  explicit SchemaHold(const schema::SchemaDefinition* schema);
  ~SchemaHold();
  SchemaHold(const SchemaHold&) = delete;
  SchemaHold& operator=(const SchemaHold&) = delete;

 private:
  const schema::SchemaDefinition* schema_;
};

}  // namespace quorlane::front

// The keys names meet by, as each engine folds them: a WITH query's name and a one-part FROM
// name; a table's name as written and as the catalogue stores it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane {

// Only ASCII letters fold (the engines keep Ä and ä apart), and a quoted name keeps its case
// where the engine folds the unquoted ones; where the engine matches WITH names ignoring case in
// full Unicode, quoted or not, every name folds so.
std::string with_name_key(std::string_view name, bool quoted, SqlDialect d);

// The key a table's name (one part of it) meets the catalogue by: a written name by its quoting,
// a name as the catalogue stores it (the schema's) as a quoted one. Where the dialect's engine
// is not known, every name folds in full Unicode, so that no table it could mean is missed.
std::string table_name_key(std::string_view name, bool quoted, SqlDialect d);

// Whether the dialect's engine keeps a quoted table name's letter case (PostgreSQL, MariaDB, and
// where bare names are stored in capitals): there a name in another case is another table.
bool table_names_keep_case(SqlDialect d);

// The schema a bare table name is read from where the dialect's engine fixes it whatever the
// session (PostgreSQL's search path starts at public; DuckDB's and SQLite's is main). Where the
// session chooses (MySQL's current database, a user's default schema), none.
std::optional<std::string_view> default_schema(SqlDialect d);

// The catalogue name of the database a session of the dialect's engine reads where a two-part name
// may be a catalogue's table (`memory.t`, read in that catalogue's schemas); none where a two-part
// name is always a schema's table.
std::optional<std::string_view> default_catalogue(SqlDialect d);

// How a schema of the dialect holds a bare word (its DDL reader, export, completion): as its
// engine stores it; the generic dialect has no catalogue of its own, so its names stay as written.
vernatic::NameFold schema_name_fold(SqlDialect d);

// The name the engine stores for a schema's name, which a writer puts in quotes where the name
// cannot stand bare: under an upper fold a name in one letter case that its DDL did not quote
// against the fold (a document's order) is the bare word's, ORDER; any other name as it is.
std::string stored_schema_name(std::string_view name, bool keeps_quotes, SqlDialect d);

// Where the engine stores a bare name in capitals, a name that is a word in capitals (ORDERS, as
// the engine stores `orders` or as `"ORDERS"` is written) is the bare word, taken here in lower
// case; any other name was made quoted and stays as it is.
std::string capitals_as_bare(std::string_view name);

}  // namespace quorlane

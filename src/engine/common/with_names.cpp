#include "engine/common/with_names.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/bare_names.hpp"

namespace quorlane {

namespace {

// Dialects whose engine matches a WITH query's name ignoring letter case in full Unicode, quoted
// or not, though its tables keep their case (MariaDB's are files).
constexpr SqlDialect kWithNamesIgnoreUnicodeCase[] = {SqlDialect::MySql};

enum class Fold : std::uint8_t { AsWritten, Ascii, Capitals, Unicode };
// How each engine's catalogue compares a table's name with the name written, bare and quoted
// (measured): PostgreSQL folds a bare name's ASCII letters and stores the result; MariaDB (on
// Linux) keeps tables as files, byte for byte; SQLite and DuckDB ignore ASCII case, quoted or not.
// Snowflake, Oracle and Exasol store a bare name in capitals (ASCII letters) and a quoted one as
// written; the keys are those names with a word in capitals read as the bare word.
struct TableFold {
  SqlDialect dialect;
  Fold bare;
  Fold quoted;
};
constexpr TableFold kTableFolds[] = {
    {SqlDialect::Postgres, Fold::Ascii, Fold::AsWritten},
    {SqlDialect::MySql, Fold::AsWritten, Fold::AsWritten},
    {SqlDialect::Sqlite, Fold::Ascii, Fold::Ascii},
    {SqlDialect::DuckDb, Fold::Ascii, Fold::Ascii},
    {SqlDialect::Snowflake, Fold::Ascii, Fold::Capitals},
    {SqlDialect::Oracle, Fold::Ascii, Fold::Capitals},
    {SqlDialect::Exasol, Fold::Ascii, Fold::Capitals},
};

// The schema a bare table name is read from, where the engine fixes it (measured on the engines).
struct DefaultSchema {
  SqlDialect dialect;
  std::string_view schema;
};
constexpr DefaultSchema kDefaultSchemas[] = {
    {SqlDialect::Postgres, "public"},
    {SqlDialect::DuckDb, "main"},
    {SqlDialect::Sqlite, "main"},
};

// The database a session reads when the text names none, where a two-part name may be that
// database's table (its catalogue name first, the schema the catalogue reads bare names from
// after): DuckDB's in-memory database is `memory`, and `memory.t` is memory.main.t.
struct DefaultCatalogue {
  SqlDialect dialect;
  std::string_view catalogue;
};
constexpr DefaultCatalogue kDefaultCatalogues[] = {
    {SqlDialect::DuckDb, "memory"},
};

}  // namespace

std::optional<std::string_view> default_catalogue(SqlDialect d) {
  for (const DefaultCatalogue& row : kDefaultCatalogues)
    if (row.dialect == d) return row.catalogue;
  return std::nullopt;
}

std::optional<std::string_view> default_schema(SqlDialect d) {
  for (const DefaultSchema& row : kDefaultSchemas)
    if (row.dialect == d) return row.schema;
  return std::nullopt;
}

std::string with_name_key(std::string_view name, bool quoted, SqlDialect d) {
  if (std::find(std::begin(kWithNamesIgnoreUnicodeCase), std::end(kWithNamesIgnoreUnicodeCase), d) !=
      std::end(kWithNamesIgnoreUnicodeCase))
    return base::to_lower_full(name);
  switch (vernatic::name_fold(to_dialect_type(d))) {
    case vernatic::NameFold::Lower: return quoted ? std::string(name) : base::ascii_lower(name);
    case vernatic::NameFold::Upper: return quoted ? std::string(name) : base::ascii_upper(name);
    case vernatic::NameFold::AsWritten: return std::string(name);
    case vernatic::NameFold::IgnoreCase: break;
  }
  return base::ascii_lower(name);
}

}  // namespace quorlane

namespace quorlane {

std::string table_name_key(std::string_view name, bool quoted, SqlDialect d) {
  Fold fold = Fold::Unicode;
  for (const TableFold& row : kTableFolds)
    if (row.dialect == d) fold = quoted ? row.quoted : row.bare;
  switch (fold) {
    case Fold::AsWritten: return std::string(name);
    case Fold::Ascii: return base::ascii_lower(name);
    case Fold::Capitals: return capitals_as_bare(name);
    case Fold::Unicode: break;
  }
  return base::to_lower_full(name);
}

bool table_names_keep_case(SqlDialect d) {
  for (const TableFold& row : kTableFolds)
    if (row.dialect == d) return row.quoted == Fold::AsWritten || row.quoted == Fold::Capitals;
  return false;
}

}  // namespace quorlane

namespace quorlane {

vernatic::NameFold schema_name_fold(SqlDialect d) {
  return d == SqlDialect::Generic ? vernatic::NameFold::AsWritten : vernatic::name_fold(to_dialect_type(d));
}

std::string stored_schema_name(std::string_view name, bool keeps_quotes, SqlDialect d) {
  const vernatic::NameFold fold = schema_name_fold(d);
  if (fold != vernatic::NameFold::Upper || vernatic::fold_changes(name, fold)) return std::string(name);
  const std::string folded = vernatic::folded_name(name, fold);
  return keeps_quotes && folded != name ? std::string(name) : folded;
}

std::string capitals_as_bare(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return std::string(name);
  const bool word = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
  return word ? base::ascii_lower(name) : std::string(name);
}

}  // namespace quorlane

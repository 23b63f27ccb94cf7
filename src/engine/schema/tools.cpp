#include "engine/schema/tools.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "engine/common/with_names.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "base/number_list.hpp"
#include "engine/schema/ddl_import.hpp"
#include "engine/schema/unicode.hpp"
#include "sql/bare_names.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/dialects/generator_custom_types.hpp"
#include "sql/quoted_text.hpp"
#include "sql/reserved.hpp"

namespace quorlane::schema {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

constexpr std::string_view kChangeNames[] = {"table_added",         "table_removed",       "column_added",
                                             "column_removed",      "column_type_changed", "nullability_changed",
                                             "primary_key_added",   "primary_key_removed", "foreign_key_added",
                                             "foreign_key_removed"};

// --- the targets an export writes for ---
//
// An export writes for the schema's own dialect, so that a schema imported from an engine's
// dump gives that engine back its tables. Each family is a set of named settings; dialects
// without one get the portable form (type texts as written, names in double quotes).
enum class TypeFamily : std::uint8_t { Portable, Postgres, MySql, Sqlite, DuckDb };

struct ExportTarget {
  TypeFamily family = TypeFamily::Portable;
  std::optional<vernatic::DialectType> reserved;  // the engine's reserved words; portable: PostgreSQL's
  char quote_open = '"', quote_close = '"';
  bool empty_type = true;  // a column may be written without a type
  // How the engine folds an unquoted name; the generic dialect keeps names as written.
  vernatic::NameFold fold = vernatic::NameFold::AsWritten;
  // What a varying character type with no length is written as, where the engine refuses the bare
  // type or reads it short (the schema holds a DDL's unbounded text as VARCHAR): the writer's own
  // name for a VARCHAR without a length where it has one apart from the sized type's; empty: as written.
  std::string_view unsized_text;
  std::uint64_t max_decimal_digits = 0;  // the most digits a DECIMAL may have; 0: no bound known
};

std::string_view unbounded_text(SqlDialect d) {
  const vernatic::TypeName& varchar = vernatic::dialect_settings(to_dialect_type(d)).generator->facts().type_varchar;
  return varchar.sized.empty() ? std::string_view{} : varchar.name;
}

ExportTarget family_target(SqlDialect d) {
  using D = vernatic::DialectType;
  using S = SqlDialect;
  switch (d) {
    case S::Postgres: case S::CockroachDb: case S::Materialize: case S::RisingWave:
      return {TypeFamily::Postgres, D::PostgreSQL, '"', '"', false};
    case S::MySql: case S::TiDb: case S::SingleStore: case S::Doris: case S::StarRocks:
      return {TypeFamily::MySql, D::MySQL, '`', '`', false, vernatic::NameFold::AsWritten, {}, 65};
    case S::Sqlite: return {TypeFamily::Sqlite, D::SQLite, '"', '"', true};
    case S::DuckDb: return {TypeFamily::DuckDb, D::DuckDB, '"', '"', false, vernatic::NameFold::AsWritten, {}, 38};
    default: return {TypeFamily::Portable, D::PostgreSQL, '"', '"', true};
  }
}

ExportTarget export_target(SqlDialect d) {
  ExportTarget t = family_target(d);
  t.fold = schema_name_fold(d);
  t.unsized_text = unbounded_text(d);
  // Names go in the dialect's own name quotes, as completion and the fixes write them: some read
  // "x" as a string (BigQuery, Hive) or read it as a name only under a setting (Drill, T-SQL).
  // Where the dialect's DDL does not read its own quotes, double quotes serve.
  const gsp::DialectSettings& ddl = gsp::settings(gsp::dialect_for_ddl(d));
  const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(to_dialect_type(d)));
  const bool read = open == '[' ? ddl.bracket_identifier : open == '`' ? ddl.backtick_identifier : !ddl.double_quote_string;
  if (read || ddl.double_quote_string) std::tie(t.quote_open, t.quote_close) = std::tie(open, close);
  return t;
}

// Whether a name reads as itself without quotes: an ASCII word not led by a digit, reserved
// neither by the target nor by standard SQL (Druid's list is the standard's).
bool is_plain_name(std::string_view n, const ExportTarget& target = {}) {
  using vernatic::DialectType;
  const vernatic::BareNames rules{.reserved = vernatic::reserved_words(target.reserved.value_or(DialectType::PostgreSQL)),
                                  .words_only = true,
                                  .ascii_only = true,
                                  .fold = target.fold};
  return vernatic::reads_bare(n, rules) && !vernatic::is_reserved_word(DialectType::Druid, n);
}

// A name as SQL reads it: quoted, with its closing quotes doubled, unless it is plain.
std::string sql_name(std::string_view n, const ExportTarget& target = {}) {
  return is_plain_name(n, target) ? std::string(n) : vernatic::quoted_text(n, target.quote_open, target.quote_close);
}

// The schema's names as the export writes them: a name its DDL quoted to keep it from the fold
// (Snowflake's "orders") stays quoted wherever the target would fold its bare word.
class ExportNames {
 public:
  ExportNames(const SchemaDefinition& schema, const ExportTarget& target) : schema_(schema), target_(target) {}

  std::string table(std::string_view t) const {
    const TableDef* def = find(t);
    return name(t, def && def->keeps_quotes);
  }
  std::string columns(std::string_view t, const std::vector<std::string>& names) const {
    const TableDef* def = find(t);
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names) {
      const bool keeps = def && std::any_of(def->columns.begin(), def->columns.end(),
                                            [&](const ColumnDef& c) { return c.name == n && c.keeps_quotes; });
      out.push_back(name(n, keeps));
    }
    return join(out, ", ");
  }
  // A reference that names no columns (REFERENCES t) means t's primary key: written as that key
  // where the schema knows it, else with no column list, never as an empty one.
  std::string foreign_key(std::string_view t, const ForeignKeyDef& fk) const {
    const std::vector<std::string>* referred = &fk.references.columns;
    const TableDef* def = find(fk.references.table);
    if (referred->empty() && def && def->primary_key) referred = &*def->primary_key;
    std::string out = "FOREIGN KEY (" + columns(t, fk.columns) + ") REFERENCES " + table(fk.references.table);
    return referred->empty() ? out : out + "(" + columns(fk.references.table, *referred) + ")";
  }

 private:
  const TableDef* find(std::string_view t) const {
    const auto it = schema_.tables.find(std::string(t));
    return it == schema_.tables.end() ? nullptr : &it->second;
  }
  std::string name(std::string_view n, bool keeps_quotes) const {
    if (keeps_quotes && vernatic::folded_name(n, target_.fold) != n)
      return vernatic::quoted_text(n, target_.quote_open, target_.quote_close);
    if (is_plain_name(n, target_)) return std::string(n);
    // In quotes the engine reads the name as written, so it is written as the engine stores it.
    return vernatic::quoted_text(stored_schema_name(n, keeps_quotes, schema_.dialect), target_.quote_open,
                                 target_.quote_close);
  }

  const SchemaDefinition& schema_;
  const ExportTarget& target_;
};

// How a family writes a parsed type kind. `bare` serves when the type has no parameters,
// `sized` (with the parameters) when it has; an empty text keeps the type as written, and
// `refused` names a kind the engine does not have.
enum class Params : std::uint8_t { Keep, Drop };
struct TypeRow {
  TypeFamily family;
  gsp::TypeKind kind;
  std::string_view bare, sized;
  Params params = Params::Keep;
  bool refused = false;
};

#define QL_ROW(fam, kind, bare, sized, params) {TypeFamily::fam, gsp::TypeKind::kind, bare, sized, Params::params, false}
#define QL_REFUSED(fam, kind) {TypeFamily::fam, gsp::TypeKind::kind, "", "", Params::Keep, true}
constexpr TypeRow kTypeRows[] = {
    // PostgreSQL: no display widths, one binary type, no inline enums.
    QL_ROW(Postgres, Double, "DOUBLE PRECISION", "DOUBLE PRECISION", Drop),
    QL_ROW(Postgres, Float8, "DOUBLE PRECISION", "DOUBLE PRECISION", Drop),
    QL_ROW(Postgres, Float, "DOUBLE PRECISION", "FLOAT", Keep),
    QL_ROW(Postgres, Float4, "REAL", "REAL", Drop),
    QL_ROW(Postgres, TinyInt, "SMALLINT", "SMALLINT", Drop),
    QL_ROW(Postgres, SmallInt, "SMALLINT", "SMALLINT", Drop),
    QL_ROW(Postgres, Int2, "SMALLINT", "SMALLINT", Drop),
    QL_ROW(Postgres, MediumInt, "INTEGER", "INTEGER", Drop),
    QL_ROW(Postgres, Int, "INT", "INT", Drop),
    QL_ROW(Postgres, Int4, "INT", "INT", Drop),
    QL_ROW(Postgres, Integer, "INTEGER", "INTEGER", Drop),
    QL_ROW(Postgres, BigInt, "BIGINT", "BIGINT", Drop),
    QL_ROW(Postgres, Int8, "BIGINT", "BIGINT", Drop),
    QL_ROW(Postgres, Datetime, "TIMESTAMP", "TIMESTAMP", Keep),
    QL_ROW(Postgres, Binary, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, Varbinary, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, Blob, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, TinyBlob, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, MediumBlob, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, LongBlob, "BYTEA", "BYTEA", Drop),
    QL_ROW(Postgres, TinyText, "TEXT", "TEXT", Drop),
    QL_ROW(Postgres, MediumText, "TEXT", "TEXT", Drop),
    QL_ROW(Postgres, LongText, "TEXT", "TEXT", Drop),
    QL_ROW(Postgres, Clob, "TEXT", "TEXT", Drop),
    QL_ROW(Postgres, Nvarchar, "VARCHAR", "VARCHAR", Keep),
    QL_ROW(Postgres, Nchar, "CHAR", "CHAR", Keep),
    QL_REFUSED(Postgres, Enum),
    QL_REFUSED(Postgres, Set),
    // MySQL: VARCHAR needs a length, a bare BINARY holds one byte.
    QL_ROW(MySql, Varchar, "TEXT", "", Keep),
    QL_ROW(MySql, CharacterVarying, "TEXT", "VARCHAR", Keep),
    QL_ROW(MySql, CharVarying, "TEXT", "VARCHAR", Keep),
    QL_ROW(MySql, String, "TEXT", "VARCHAR", Keep),
    QL_ROW(MySql, Binary, "LONGBLOB", "", Keep),
    QL_ROW(MySql, Varbinary, "LONGBLOB", "", Keep),
    QL_ROW(MySql, Bytea, "LONGBLOB", "LONGBLOB", Drop),
    // MySQL's TIMESTAMP ends in 2038: a moment of any year is a DATETIME, to the microsecond unless
    // the type says otherwise.
    QL_ROW(MySql, TimestampTz, "DATETIME(6)", "DATETIME", Keep),
    QL_ROW(MySql, Jsonb, "JSON", "JSON", Drop),
    QL_ROW(MySql, DoublePrecision, "DOUBLE", "DOUBLE", Keep),
    QL_REFUSED(MySql, Array),
    QL_REFUSED(MySql, Struct),
    QL_REFUSED(MySql, Map),
    QL_REFUSED(MySql, Interval),
    // SQLite reads any name as a type, but not a list of labels, and an INTEGER key column
    // is the one that numbers its rows.
    QL_ROW(Sqlite, Int, "INTEGER", "", Keep),
    QL_ROW(Sqlite, Int4, "INTEGER", "", Keep),
    QL_REFUSED(Sqlite, Enum),
    QL_REFUSED(Sqlite, Set),
    QL_REFUSED(Sqlite, Array),
    QL_REFUSED(Sqlite, Struct),
    QL_REFUSED(Sqlite, Map),
    // A cast's words (and DuckDB's alias of INTEGER), no column type of these engines.
    QL_REFUSED(Postgres, Signed),
    QL_REFUSED(Postgres, SignedInteger),
    QL_REFUSED(Postgres, Unsigned),
    QL_REFUSED(Postgres, UnsignedInteger),
    QL_REFUSED(MySql, Signed),
    QL_REFUSED(MySql, SignedInteger),
    QL_REFUSED(MySql, Unsigned),
    QL_REFUSED(MySql, UnsignedInteger),
    QL_REFUSED(Postgres, Struct),
    QL_REFUSED(Postgres, Map),
    // DuckDB: no display widths, no sized binary, one unbounded text and one binary type.
    QL_ROW(DuckDb, TinyInt, "TINYINT", "TINYINT", Drop),
    QL_ROW(DuckDb, SmallInt, "SMALLINT", "SMALLINT", Drop),
    QL_ROW(DuckDb, Int, "INT", "INT", Drop),
    QL_ROW(DuckDb, Integer, "INTEGER", "INTEGER", Drop),
    QL_ROW(DuckDb, BigInt, "BIGINT", "BIGINT", Drop),
    QL_ROW(DuckDb, Datetime, "TIMESTAMP", "TIMESTAMP", Keep),
    QL_ROW(DuckDb, MediumInt, "INTEGER", "INTEGER", Drop),
    QL_ROW(DuckDb, TinyText, "TEXT", "TEXT", Drop),
    QL_ROW(DuckDb, MediumText, "TEXT", "TEXT", Drop),
    QL_ROW(DuckDb, LongText, "TEXT", "TEXT", Drop),
    QL_ROW(DuckDb, Clob, "TEXT", "TEXT", Drop),
    QL_ROW(DuckDb, Binary, "BLOB", "BLOB", Drop),
    QL_ROW(DuckDb, Varbinary, "BLOB", "BLOB", Drop),
    QL_ROW(DuckDb, TinyBlob, "BLOB", "BLOB", Drop),
    QL_ROW(DuckDb, MediumBlob, "BLOB", "BLOB", Drop),
    QL_ROW(DuckDb, LongBlob, "BLOB", "BLOB", Drop),
    QL_ROW(DuckDb, Jsonb, "JSON", "JSON", Drop),
    // DuckDB keeps microseconds whatever the precision, and one BIT of any length.
    QL_ROW(DuckDb, Time, "TIME", "TIME", Drop),
    QL_ROW(DuckDb, BitVarying, "BIT", "BIT", Drop),
    QL_REFUSED(MySql, BitVarying),
    QL_ROW(MySql, Clob, "LONGTEXT", "LONGTEXT", Drop),
    QL_ROW(Postgres, String, "TEXT", "VARCHAR", Keep),
    QL_ROW(DuckDb, String, "VARCHAR", "VARCHAR", Drop),
    QL_REFUSED(DuckDb, Set),
};

// A kind another engine's name stands for, where it differs from the family's own type of that
// kind: MySQL's TIMESTAMP ends in 2038, and MySQL has no UUID.
constexpr TypeRow kForeignKindRows[] = {
    QL_ROW(MySql, Timestamp, "DATETIME(6)", "DATETIME", Keep),
    QL_ROW(MySql, Uuid, "CHAR(36)", "CHAR(36)", Drop),
};

// Names another engine gives its types are spelt as the transpiler spells them for the family's
// engine (one table for both); these are the ones a column of a fresh database lacks besides:
// types an extension defines, and the serial types where the engine does not number the column:
// SQLite numbers the rows of a table's one INTEGER key column by itself, MySQL its SERIAL.
struct ColumnOnlyRefusal {
  TypeFamily family;
  std::string_view name;  // upper case
  bool unless_sole_key = false;
};
constexpr ColumnOnlyRefusal kColumnOnlyRefusals[] = {
    {TypeFamily::Postgres, "GEOMETRY"},  {TypeFamily::DuckDb, "POINT"},
    {TypeFamily::Sqlite, "SERIAL", true}, {TypeFamily::Sqlite, "BIGSERIAL", true},
    {TypeFamily::Sqlite, "SMALLSERIAL", true},
};
#undef QL_ROW
#undef QL_REFUSED

bool has_parameters(const gsp::DataType& t) { return t.length || t.length_max || t.precision; }

std::string parameter_text(const gsp::DataType& t) {
  if (t.length_max) return "(MAX)";
  if (t.length) return "(" + std::to_string(*t.length) + ")";
  if (t.precision) return "(" + std::to_string(*t.precision) + (t.scale ? "," + std::to_string(*t.scale) : "") + ")";
  return {};
}

// Whether a text holds a comment outside its quotes. A type that parses may still carry one,
// and in a statement a line comment would swallow the comma after the column.
bool has_comment(std::string_view t, gsp::Dialect d) {
  const bool hash = gsp::settings(d).hash_comment;
  char quote = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') quote = c;
    else if ((c == '-' || c == '/') && i + 1 < t.size() && t[i + 1] == (c == '-' ? '-' : '*')) return true;
    else if (c == '#' && hash) return true;
  }
  return false;
}

bool is_unsized_text(const gsp::DataType& t) {
  using K = gsp::TypeKind;
  return (t.kind == K::Varchar || t.kind == K::CharacterVarying || t.kind == K::CharVarying || t.kind == K::Nvarchar ||
          t.kind == K::Text || t.kind == K::String) &&
         !has_parameters(t);
}

bool is_integer_kind(gsp::TypeKind k) {
  using K = gsp::TypeKind;
  return k == K::TinyInt || k == K::SmallInt || k == K::Int2 || k == K::MediumInt || k == K::Int || k == K::Int4 ||
         k == K::Int8 || k == K::Integer || k == K::BigInt;
}

std::size_t integer_bytes(gsp::TypeKind k) {
  using K = gsp::TypeKind;
  switch (k) {
    case K::TinyInt: return 1;
    case K::SmallInt: case K::Int2: return 2;
    case K::MediumInt: return 3;
    case K::BigInt: case K::Int8: return 8;
    default: return 4;
  }
}

// An unsigned integer (ZEROFILL is unsigned too) where the family has none: the type that holds its
// values, as the transpiler writes it. A numbered one counts from its start as the signed BIGINT
// does, which a DECIMAL could not be numbered as.
struct UnsignedRow {
  TypeFamily family;
  std::size_t bytes;
  std::string_view text, numbered;
};
constexpr UnsignedRow kUnsignedRows[] = {
    {TypeFamily::Postgres, 1, "SMALLINT", ""},  {TypeFamily::Postgres, 2, "INT", ""},
    {TypeFamily::Postgres, 3, "INT", ""},       {TypeFamily::Postgres, 4, "BIGINT", ""},
    {TypeFamily::Postgres, 8, "NUMERIC(20)", "BIGINT"},
    {TypeFamily::DuckDb, 1, "UTINYINT", ""},    {TypeFamily::DuckDb, 2, "USMALLINT", ""},
    {TypeFamily::DuckDb, 3, "UINTEGER", ""},    {TypeFamily::DuckDb, 4, "UINTEGER", ""},
    {TypeFamily::DuckDb, 8, "UBIGINT", ""},
};

// The types some engines name by their bits (Int128, UInt64, Float32), and a bare ARRAY (another
// engine's semi-structured value): other engines' names, spelt from the transpiler's table.
bool is_foreign_named(const gsp::DataType& t) {
  using K = gsp::TypeKind;
  const K k = t.kind;
  return k == K::Int16 || k == K::Int32 || k == K::Int64 || k == K::Int128 || k == K::Int256 || k == K::UInt8 ||
         k == K::UInt16 || k == K::UInt32 || k == K::UInt64 || k == K::UInt128 || k == K::UInt256 ||
         k == K::Float32 || k == K::Float64 || (k == K::Array && t.args.empty());
}

// A type text's name, upper case, without its parameters.
std::string foreign_type_name(std::string_view text) {
  text = text.substr(0, text.find('('));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return schema::to_upper_full(text);
}

bool is_sole_key(const SchemaDefinition& schema, std::string_view table, std::string_view column) {
  const auto it = schema.tables.find(std::string(table));
  return it != schema.tables.end() && it->second.primary_key && it->second.primary_key->size() == 1 &&
         it->second.primary_key->front() == column;
}

bool defines_own_type(const gsp::DataType& t) {
  if (t.kind == gsp::TypeKind::Custom && t.custom_name.parts.size() >= 2 &&
      schema::to_upper_full(t.custom_name.parts[t.custom_name.parts.size() - 2].value) != "PG_CATALOG")
    return true;
  return std::any_of(t.args.begin(), t.args.end(), [](const gsp::DataType& a) { return defines_own_type(a); });
}

// The column's type as the target writes it (as the schema holds it with `as_written`), or
// the reason it cannot be written. The text
// must be exactly one type by the schema dialect's grammar: whatever else it holds would
// run as SQL of its own.
base::Expected<std::string, std::string> column_type(const SchemaDefinition& schema, std::string_view table,
                                                         const ColumnDef& c, const ExportTarget& target,
                                                         bool as_written = false) {
  const std::string where = "column " + std::string(table) + "." + c.name;
  auto trimmed = c.type.find_first_not_of(" \t\r\n") == std::string::npos;
  if (trimmed) {
    if (target.empty_type) return std::string();
    return base::unexpected(where + " has no type, which " +
                                std::string(sql_dialect_name(schema.dialect)) + " requires");
  }
  const gsp::Dialect grammar = gsp::dialect_for_ddl(schema.dialect);
  auto parsed = gsp::parse_data_type(c.type, grammar);
  if (!parsed || has_comment(c.type, grammar)) {
    // A type another engine's grammar reads (MySQL's NATIONAL VARCHAR, an array) is one this
    // dialect cannot write, not text that is no type.
    for (std::size_t i = 0; i < gsp::kDialectCount; ++i) {
      const auto other = static_cast<gsp::Dialect>(i);
      if (gsp::parse_data_type(c.type, other) && !has_comment(c.type, other))
        return base::unexpected(where + ": the type " + c.type + " cannot be written for " +
                                std::string(sql_dialect_name(schema.dialect)));
    }
    return base::unexpected(where + ": the type text '" + c.type + "' is not a type");
  }
  gsp::DataType t = std::move(*parsed);
  // TIMESTAMP WITH TIME ZONE is TIMESTAMPTZ, and WITHOUT the plain type.
  if (t.kind == gsp::TypeKind::Timestamp && t.time_zone == gsp::TimeZoneClause::With) {
    t.kind = gsp::TypeKind::TimestampTz;
    t.time_zone = gsp::TimeZoneClause::None;
  } else if (t.time_zone == gsp::TimeZoneClause::Without) {
    t.time_zone = gsp::TimeZoneClause::None;
  }
  auto refused = [&] {
    return base::unexpected(where + ": the type " + c.type + " cannot be written for " +
                                std::string(sql_dialect_name(schema.dialect)));
  };
  if (as_written) return c.type;
  if (!target.unsized_text.empty() && is_unsized_text(t)) return std::string(target.unsized_text);
  if (target.family == TypeFamily::Portable) return c.type;
  // A schema-qualified type name is one the database defines itself (an enum, a domain, a
  // composite): the schema holds only its name, and a fresh database would refuse the table.
  if ((target.family == TypeFamily::Postgres || target.family == TypeFamily::DuckDb) && defines_own_type(t))
    return base::unexpected(where + ": the type " + c.type +
                                " is one its database defines (CREATE TYPE or an extension), which the schema does not hold");
  using K = gsp::TypeKind;
  const bool decimal = t.kind == K::Decimal || t.kind == K::Numeric || t.kind == K::Dec;
  if (is_integer_kind(t.kind) && (t.is_unsigned || t.zerofill))
    for (const UnsignedRow& r : kUnsignedRows)
      if (r.family == target.family && r.bytes == integer_bytes(t.kind))
        return std::string(c.auto_increment && !r.numbered.empty() ? r.numbered : r.text);
  if ((is_integer_kind(t.kind) || decimal) && (t.is_unsigned || t.zerofill) &&
      (target.family == TypeFamily::Postgres || target.family == TypeFamily::DuckDb ||
       (decimal && target.family == TypeFamily::Sqlite)))
    return refused();
  // MySQL's FLOAT(m, d) and DOUBLE(m, d) round to d places, which no other family's float does.
  if ((t.kind == K::Float || t.kind == K::Double || t.kind == K::Real || t.kind == K::DoublePrecision) && t.scale &&
      (target.family == TypeFamily::Postgres || target.family == TypeFamily::DuckDb))
    return refused();
  if (decimal && t.precision && target.max_decimal_digits && *t.precision > target.max_decimal_digits) return refused();
  if (t.time_zone == gsp::TimeZoneClause::With && target.family == TypeFamily::MySql) return refused();
  // Another engine's name for a type: a quoted name is one the database defines.
  std::string written = c.type;
  bool foreign = false;  // spelt from another engine's name
  if ((t.kind == gsp::TypeKind::Custom && t.custom_name.parts.size() == 1 && !t.custom_name.parts[0].quote) ||
      is_foreign_named(t)) {
    std::string name = foreign_type_name(c.type);
    if (const std::string_view serial = vernatic::serial_of_alias(name); !serial.empty()) name = serial;
    for (const ColumnOnlyRefusal& r : kColumnOnlyRefusals)
      if (r.family == target.family && r.name == name && !(r.unless_sole_key && is_sole_key(schema, table, c.name)))
        return refused();
    using A = vernatic::CustomTypeSpelling::Action;
    const vernatic::CustomTypeSpelling s = vernatic::custom_type_spelling(target.reserved, name, name);
    if (s.action == A::Refuse) return refused();
    if (s.action == A::Replace || s.action == A::ReplaceSized) {
      const bool sized = s.action == A::ReplaceSized && has_parameters(t);
      written = std::string(sized && !s.sized.empty() ? s.sized : s.name) + (sized ? parameter_text(t) : "");
      auto replaced = gsp::parse_data_type(written, grammar);
      if (!replaced) return written;
      t = std::move(*replaced);
      foreign = true;
    }
  }
  // The first row for the family and the kind decides; another engine's name reads the foreign rows first.
  auto row_in = [&](std::span<const TypeRow> table) -> const TypeRow* {
    for (const TypeRow& r : table)
      if (r.family == target.family && r.kind == t.kind) return &r;
    return nullptr;
  };
  const TypeRow* r = foreign ? row_in(kForeignKindRows) : nullptr;
  if (!r) r = row_in(kTypeRows);
  if (r && r->refused) return refused();
  if (r && !t.is_unsigned && !t.zerofill && t.time_zone == gsp::TimeZoneClause::None) {
    const bool sized = has_parameters(t);
    const std::string_view text = sized ? r->sized : r->bare;
    if (!text.empty()) return std::string(text) + (sized && r->params == Params::Keep ? parameter_text(t) : "");
  }
  return written;
}

// How the target numbers the rows of a column the schema marks numbered: the type to write instead
// of its own, the words after the type, and a statement its table needs first; or why it cannot.
struct Numbering {
  std::string type;    // SQLite numbers only a table's one key column, and only when it is INTEGER
  std::string clause;  // after the type
  std::string before;  // DuckDB draws the numbers from a sequence of the table's own
  std::string table_option;  // MySQL starts a table's numbering as a table option
};

// The words a sequence or an identity takes for a start and a step other than 1.
// A sequence is bounded by 1 where it counts up and by -1 where it counts down, unless told
// otherwise: a start beyond that bound is written as the bound, as the source's sequence had it.
std::string start_words(const ColumnDef& c, std::string_view start, std::string_view step) {
  std::string out;
  if (c.auto_increment_start) out += std::string(start) + std::to_string(*c.auto_increment_start);
  if (c.auto_increment_increment)
    out += (out.empty() ? "" : " ") + std::string(step) + std::to_string(*c.auto_increment_increment);
  const std::int64_t from = c.auto_increment_start.value_or(1);
  if (c.auto_increment_increment.value_or(1) < 0 ? from > -1 : from < 1)
    out += std::string(c.auto_increment_increment.value_or(1) < 0 ? " MAXVALUE " : " MINVALUE ") + std::to_string(from);
  return out;
}

bool is_first_key_column(const TableDef& table, std::string_view column) {
  return table.primary_key && !table.primary_key->empty() && table.primary_key->front() == column;
}

base::Expected<Numbering, std::string> numbering(const SchemaDefinition& schema, std::string_view table,
                                                 const ColumnDef& c, const ExportTarget& target) {
  const std::string dialect(sql_dialect_name(schema.dialect));
  const std::string where = "column " + std::string(table) + "." + c.name;
  const auto t = gsp::parse_data_type(c.type, gsp::dialect_for_ddl(schema.dialect));
  if (!t || !(is_integer_kind(t->kind) || is_foreign_named(*t)) || t->kind == gsp::TypeKind::Float32 ||
      t->kind == gsp::TypeKind::Float64 || t->kind == gsp::TypeKind::Array)
    return base::unexpected(where + " is numbered, which " + dialect + " does only for an integer");
  const TableDef& def = schema.tables.at(std::string(table));
  const auto unwritten = [&](std::string_view what) {
    return base::unexpected(where + " is numbered " + std::string(what) + ", which " + dialect + " cannot write");
  };
  switch (target.family) {
    case TypeFamily::Sqlite:
      if (!is_sole_key(schema, table, c.name))
        return base::unexpected(where + " is numbered, which " + dialect +
                                " does only for the one column of a table's primary key");
      // SQLite's row id counts on by 1 from the largest there is.
      if (c.auto_increment_increment) return unwritten("by a step other than 1");
      if (c.auto_increment_start) return unwritten("from a start other than 1");
      return Numbering{"INTEGER", "", "", ""};
    case TypeFamily::DuckDb: {
      const std::string seq = sql_name(std::string(table) + "_" + c.name + "_seq", target);
      const std::string from = start_words(c, "START WITH ", "INCREMENT BY ");
      return Numbering{"", " DEFAULT nextval(" + vernatic::quoted_text(seq, '\'', '\'') + ")",
                       "CREATE SEQUENCE " + seq + (from.empty() ? "" : " " + from) + ";\n", ""};
    }
    default: break;
  }
  using F = vernatic::AutoIncrementForm;
  const vernatic::GeneratorDialectFacts& facts =
      vernatic::dialect_settings(to_dialect_type(schema.dialect)).generator->facts();
  if (facts.recorded_auto_increment != vernatic::RecordedAutoIncrement::Clause)
    return base::unexpected(where + " is numbered, which " + dialect + " cannot write for a column");
  std::string clause, table_option;
  const bool seeded = c.auto_increment_start || c.auto_increment_increment;
  switch (facts.auto_increment_form) {
    case F::AutoIncrement:
      clause = " AUTO_INCREMENT";
      if (c.auto_increment_increment) return unwritten("by a step other than 1");
      // A start is the table's where the engine writes table options (MySQL's AUTO_INCREMENT=n).
      if (c.auto_increment_start && !facts.mysql_table_options) return unwritten("from a start other than 1");
      // The table's next number is a positive one.
      if (c.auto_increment_start && *c.auto_increment_start < 1) return unwritten("from a start below 1");
      if (c.auto_increment_start) table_option = " AUTO_INCREMENT=" + std::to_string(*c.auto_increment_start);
      break;
    case F::Autoincrement:
      clause = " AUTOINCREMENT";
      if (seeded) clause += " START " + std::to_string(c.auto_increment_start.value_or(1)) + " INCREMENT " +
                            std::to_string(c.auto_increment_increment.value_or(1));
      break;
    case F::Identity:
      clause = " IDENTITY(" + std::to_string(c.auto_increment_start.value_or(1)) + ", " +
               std::to_string(c.auto_increment_increment.value_or(1)) + ")";
      break;
    case F::GeneratedByDefault: case F::GeneratedAlwaysIfBare: {
      clause = " GENERATED BY DEFAULT AS IDENTITY";
      if (seeded) clause += " (" + start_words(c, "START WITH ", "INCREMENT BY ") + ")";
      break;
    }
  }
  // MySQL numbers only the first column of a key: a column that leads none gets a key of its own.
  if (target.family == TypeFamily::MySql && !is_first_key_column(def, c.name)) clause += " UNIQUE";
  return Numbering{"", clause, "", table_option};
}

}  // namespace

base::Expected<std::string, std::string> checked_column_type(const SchemaDefinition& schema,
                                                                 std::string_view table, const ColumnDef& column) {
  return column_type(schema, table, column, export_target(schema.dialect), true);
}

// A numbered whole DECIMAL(p, 0) (Oracle's NUMBER(p), T-SQL's NUMERIC(p, 0) IDENTITY) is the smallest
// integer that holds its p digits, as engines number only integers; one of more digits than a
// BIGINT holds is kept, and refused as numbered.
std::string numbered_whole_integer(const std::string& type, SqlDialect d) {
  const auto t = gsp::parse_data_type(type, gsp::dialect_for_ddl(d));
  using K = gsp::TypeKind;
  if (!t || !(t->kind == K::Decimal || t->kind == K::Numeric || t->kind == K::Dec) || !t->precision ||
      t->scale.value_or(0) != 0 || *t->precision > 18)
    return type;
  return *t->precision <= 4 ? "SMALLINT" : *t->precision <= 9 ? "INT" : "BIGINT";
}

// Whether a type text names a serial, which its engine numbers.
bool names_serial(const std::string& type, SqlDialect d) {
  const std::string name = foreign_type_name(type), serial(vernatic::serial_of_alias(name));
  return !ddl::serial_integer_text(serial.empty() ? name : serial, d).empty();
}

base::Expected<std::string, std::string> export_ddl(const SchemaDefinition& schema) {
  const ExportTarget target = export_target(schema.dialect);
  const ExportNames names(schema, target);
  // A table comes after the tables its foreign keys reference, and otherwise in byte order. In a
  // cycle of references the first table by bytes comes first, and its keys that reference a
  // table written later become ALTER TABLE statements at the end.
  std::map<std::string_view, std::size_t> waiting;  // tables not written yet: references to unwritten tables
  std::map<std::string_view, std::vector<std::string_view>> referenced_by;
  for (const auto& [name, table] : schema.tables) {
    std::set<std::string_view> deps;
    for (const auto& fk : table.foreign_keys)
      if (fk.references.table != name && schema.tables.count(fk.references.table)) deps.insert(fk.references.table);
    waiting[name] = deps.size();
    for (std::string_view d : deps) referenced_by[d].push_back(name);
  }
  std::set<std::string_view> ready;
  for (const auto& [name, n] : waiting)
    if (n == 0) ready.insert(name);
  std::vector<std::string_view> order;
  while (!waiting.empty()) {
    const std::string_view next = ready.empty() ? waiting.begin()->first : *ready.begin();
    ready.erase(next);
    waiting.erase(next);
    order.push_back(next);
    for (std::string_view t : referenced_by[next]) {
      auto it = waiting.find(t);
      if (it != waiting.end() && --it->second == 0) ready.insert(t);
    }
  }

  std::string out;
  std::vector<std::string> deferred;
  std::set<std::string_view> created;
  for (std::string_view name : order) {
    const TableDef& table = schema.tables.find(std::string(name))->second;
    created.insert(name);
    if (!out.empty()) out += "\n";
    std::string before, table_options;
    std::vector<std::string> lines;
    // MySQL numbers one column of a table, and refuses a table with a second.
    if (target.family == TypeFamily::MySql) {
      const ColumnDef* first = nullptr;
      for (const ColumnDef& c : table.columns) {
        if (!c.auto_increment && !names_serial(c.type, schema.dialect)) continue;
        if (first)
          return base::unexpected("column " + std::string(name) + "." + c.name + " is numbered after " + first->name +
                                  ", and " + std::string(sql_dialect_name(schema.dialect)) +
                                  " numbers one column of a table");
        first = &c;
      }
    }
    for (const ColumnDef& written : table.columns) {
      // A serial's name the target's family does not write is the integer it stands for, numbered.
      ColumnDef c = written;
      // (SQLite writes its one key column as its row id; MySQL its 64-bit serials as its own SERIAL,
      // a narrower one as its integer, which holds the serial's negative numbers too.)
      if (target.family == TypeFamily::DuckDb || target.family == TypeFamily::MySql) {
        const std::string name = foreign_type_name(c.type), serial(vernatic::serial_of_alias(name));
        if (std::string integer = ddl::serial_integer_text(serial.empty() ? name : serial, schema.dialect);
            !integer.empty() && !(target.family == TypeFamily::MySql && integer.starts_with("BIGINT"))) {
          c.type = std::move(integer);
          c.auto_increment = true;
        }
      }
      if (c.auto_increment) c.type = numbered_whole_integer(c.type, schema.dialect);
      auto type = column_type(schema, name, c, target);
      if (!type) return base::unexpected(std::move(type).error());
      std::string clause;
      if (c.auto_increment) {
        auto n = numbering(schema, name, c, target);
        if (!n) return base::unexpected(std::move(n).error());
        if (!n->type.empty()) *type = n->type;
        clause = std::move(n->clause);
        before += n->before;
        table_options += n->table_option;
      } else if (*type == "INTEGER" && is_sole_key(schema, name, c.name) && !names_serial(c.type, schema.dialect) &&
                 vernatic::dialect_semantics(to_dialect_type(schema.dialect)).integer_key_is_row_id) {
        // Written INTEGER, the one key column would be the row id, which the engine numbers.
        *type = "INT";
      }
      lines.push_back("    " + names.columns(name, {c.name}) + " " + *type + clause + (c.nullable ? "" : " NOT NULL"));
    }
    out += before + "CREATE TABLE " + names.table(name) + " (\n";
    if (table.primary_key) lines.push_back("    PRIMARY KEY (" + names.columns(name, *table.primary_key) + ")");
    for (const auto& fk : table.foreign_keys) {
      const bool later = schema.tables.count(fk.references.table) && !created.count(fk.references.table);
      if (later) {
        deferred.push_back("ALTER TABLE " + names.table(name) + " ADD " + names.foreign_key(name, fk) + ";\n");
      } else {
        lines.push_back("    " + names.foreign_key(name, fk));
      }
    }
    out += join(lines, ",\n");
    out += "\n)" + table_options + ";\n";
  }
  if (!deferred.empty()) {
    out += "\n";
    for (const auto& d : deferred) out += d;
  }
  return out;
}

namespace {

// A type text split into its name and its numeric parameters: VARCHAR(10) gives varchar and 10,
// NUMERIC(10, 2) gives numeric, 10 and 2. False for any other shape.
bool sized_type(std::string_view t, std::string& name, std::vector<std::uint64_t>& sizes) {
  const std::size_t open = t.find('(');
  if (open == std::string_view::npos || t.empty() || t.back() != ')') return false;
  name = to_lower_full(t.substr(0, open));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return false;
  return quorlane::base::read_number_list(t.substr(open + 1, t.size() - open - 2), sizes);
}

// Whether the new type holds every value of the old one: the same type with a larger length, or
// with at least as many digits before and after the point.
bool is_widening(std::string_view old_type, std::string_view new_type) {
  std::string old_name, new_name;
  std::vector<std::uint64_t> o, n;
  if (!sized_type(old_type, old_name, o) || !sized_type(new_type, new_name, n) || old_name != new_name ||
      o.size() != n.size())
    return false;
  if (o.size() == 1) return n[0] >= o[0];
  if (o.size() == 2) return n[1] >= o[1] && n[0] >= o[0] && n[0] - n[1] >= o[0] - o[1];
  return false;
}

}  // namespace

bool SchemaChange::is_breaking() const {
  switch (kind) {
    case Kind::TableRemoved:
    case Kind::ColumnRemoved:
    case Kind::PrimaryKeyRemoved:
    case Kind::ForeignKeyRemoved: return true;
    case Kind::ColumnTypeChanged: return !is_widening(old_type, new_type);
    case Kind::NullabilityChanged: return old_nullable && !new_nullable;
    default: return false;
  }
}

namespace {

SchemaChange key_change(SchemaChange::Kind kind, const std::string& table, const std::vector<std::string>& columns) {
  SchemaChange c{kind, table, join(columns, ", ")};
  c.columns = columns;
  return c;
}

SchemaChange foreign_key_change(SchemaChange::Kind kind, const std::string& table, const ForeignKeyDef& fk) {
  SchemaChange c = key_change(kind, table, fk.columns);
  c.referenced_table = fk.references.table;
  c.referenced_columns = fk.references.columns;
  return c;
}

}  // namespace

namespace {

// The names of one side of a diff as its engine stores them, so that the two sides meet by the
// object they name. Under an upper fold a name in one letter case that its DDL did not quote
// against the fold (a document's orders, the DDL's ORDERS) is the bare word's; one quoted against
// it (Snowflake's "orders") is another object than the bare word's.
class StoredNames {
 public:
  explicit StoredNames(const SchemaDefinition& s) : schema_(s) {}

  std::string table(const std::string& t) const {
    const auto it = schema_.tables.find(t);
    return stored(t, it != schema_.tables.end() && it->second.keeps_quotes);
  }
  std::string column(const TableDef* table, const std::string& c) const {
    const bool keeps = table && std::any_of(table->columns.begin(), table->columns.end(), [&](const ColumnDef& d) {
                         return d.name == c && d.keeps_quotes;
                       });
    return stored(c, keeps);
  }
  std::vector<std::string> columns(const TableDef* table, const std::vector<std::string>& cs) const {
    std::vector<std::string> out;
    out.reserve(cs.size());
    for (const auto& c : cs) out.push_back(column(table, c));
    return out;
  }
  const TableDef* find(const std::string& t) const {
    const auto it = schema_.tables.find(t);
    return it == schema_.tables.end() ? nullptr : &it->second;
  }
  std::string stored(const std::string& n, bool keeps_quotes) const {
    return stored_schema_name(n, keeps_quotes, schema_.dialect);
  }

 private:
  const SchemaDefinition& schema_;
};

// A foreign key by the stored names of its columns, its table and the columns it references.
std::tuple<std::vector<std::string>, std::string, std::vector<std::string>> stored_key(const StoredNames& names,
                                                                                      const TableDef* table,
                                                                                      const ForeignKeyDef& fk) {
  return {names.columns(table, fk.columns), names.table(fk.references.table),
          names.columns(names.find(fk.references.table), fk.references.columns)};
}

}  // namespace

SchemaDiff diff_schemas(const SchemaDefinition& old_schema, const SchemaDefinition& new_schema) {
  using K = SchemaChange::Kind;
  SchemaDiff diff;
  auto add = [&](SchemaChange c) { diff.changes.push_back(std::move(c)); };
  const StoredNames old_names(old_schema), new_names(new_schema);
  std::map<std::string, const std::string*> old_tables, new_tables;  // stored name -> key (the later of a clash)
  for (const auto& entry : old_schema.tables) old_tables[old_names.table(entry.first)] = &entry.first;
  for (const auto& entry : new_schema.tables) new_tables[new_names.table(entry.first)] = &entry.first;
  for (const auto& [stored, key] : new_tables)
    if (!old_tables.count(stored)) add({K::TableAdded, *key});
  for (const auto& [stored, old_key] : old_tables) {
    auto found = new_tables.find(stored);
    if (found == new_tables.end()) {
      add({K::TableRemoved, *old_key});
      continue;
    }
    const std::string& name = *found->second;
    const TableDef& old_table = old_schema.tables.at(*old_key);
    const TableDef& new_table = new_schema.tables.at(name);
    // With repeated column names the later column is the one compared.
    std::map<std::string, const ColumnDef*> old_cols, new_cols;
    for (const auto& c : old_table.columns) old_cols[old_names.stored(c.name, c.keeps_quotes)] = &c;
    for (const auto& c : new_table.columns) new_cols[new_names.stored(c.name, c.keeps_quotes)] = &c;
    for (const auto& [col, c] : new_cols) {
      auto o = old_cols.find(col);
      if (o == old_cols.end()) {
        SchemaChange ch{K::ColumnAdded, name, c->name};
        ch.data_type = c->type;
        add(std::move(ch));
        continue;
      }
      // A type is compared by what its dialect reads it as, not by how it is spelt: a document's
      // INTEGER is the DDL's INT, MariaDB's bigint(20) a BIGINT.
      if (ddl::type_meaning(o->second->type, old_schema.dialect) != ddl::type_meaning(c->type, new_schema.dialect)) {
        SchemaChange ch{K::ColumnTypeChanged, name, c->name};
        ch.old_type = o->second->type;
        ch.new_type = c->type;
        add(std::move(ch));
      }
      if (o->second->nullable != c->nullable) {
        SchemaChange ch{K::NullabilityChanged, name, c->name};
        ch.old_nullable = o->second->nullable;
        ch.new_nullable = c->nullable;
        add(std::move(ch));
      }
    }
    for (const auto& [col, c] : old_cols)
      if (!new_cols.count(col)) add({K::ColumnRemoved, name, c->name});
    // Keys: a primary key that changes its columns is one removed and one added.
    const auto& old_pk = old_table.primary_key;
    const auto& new_pk = new_table.primary_key;
    const bool same_pk = old_pk && new_pk ? old_names.columns(&old_table, *old_pk) == new_names.columns(&new_table, *new_pk)
                                          : old_pk.has_value() == new_pk.has_value();
    if (!same_pk) {
      if (old_pk) add(key_change(K::PrimaryKeyRemoved, name, *old_pk));
      if (new_pk) add(key_change(K::PrimaryKeyAdded, name, *new_pk));
    }
    auto holds = [&](const StoredNames& in_names, const TableDef& in, const StoredNames& of_names, const TableDef& of,
                     const ForeignKeyDef& fk) {
      const auto key = stored_key(of_names, &of, fk);
      return std::any_of(in.foreign_keys.begin(), in.foreign_keys.end(),
                         [&](const ForeignKeyDef& k) { return stored_key(in_names, &in, k) == key; });
    };
    for (const auto& fk : old_table.foreign_keys)
      if (!holds(new_names, new_table, old_names, old_table, fk)) add(foreign_key_change(K::ForeignKeyRemoved, name, fk));
    for (const auto& fk : new_table.foreign_keys)
      if (!holds(old_names, old_table, new_names, new_table, fk)) add(foreign_key_change(K::ForeignKeyAdded, name, fk));
  }
  std::stable_sort(diff.changes.begin(), diff.changes.end(), [](const SchemaChange& a, const SchemaChange& b) {
    return std::tie(a.kind, a.table, a.column) < std::tie(b.kind, b.table, b.column);
  });
  std::size_t breaking = static_cast<std::size_t>(
      std::count_if(diff.changes.begin(), diff.changes.end(), [](const SchemaChange& c) { return c.is_breaking(); }));
  diff.summary = std::to_string(diff.changes.size()) + " changes (" + std::to_string(breaking) + " breaking)";
  diff.has_breaking_changes = breaking > 0;
  return diff;
}

std::string_view schema_change_name(SchemaChange::Kind kind) { return kChangeNames[static_cast<std::size_t>(kind)]; }

// --- introspection ---

namespace {

// A string literal; `backslashes` for the engines that read a backslash in a literal as an
// escape (MySQL, Snowflake), where a name ending in one would otherwise end the literal.
std::string literal(std::string_view s, bool backslashes = false) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else if (c == '\\' && backslashes) out += "\\\\";
    else out.push_back(c);
  }
  return out + "'";
}

std::string backquoted(std::string_view s) {
  std::string out = "`";
  for (char c : s) {
    if (c == '`' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "`";
}

constexpr std::string_view kUpperSelect =
    "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name, DATA_TYPE AS data_type, "
    "CASE WHEN IS_NULLABLE = 'YES' THEN true ELSE false END AS is_nullable, "
    "ORDINAL_POSITION AS ordinal_position, COLUMN_DEFAULT AS column_default, "
    "CHARACTER_MAXIMUM_LENGTH AS character_maximum_length, NUMERIC_PRECISION AS numeric_precision, "
    "NUMERIC_SCALE AS numeric_scale";

}  // namespace

std::optional<IntrospectionDbType> introspection_db_type_from_name(std::string_view name) {
  const std::string n = to_lower_full(name);
  if (n == "postgres" || n == "postgresql") return IntrospectionDbType::Postgres;
  if (n == "mysql") return IntrospectionDbType::MySql;
  if (n == "snowflake") return IntrospectionDbType::Snowflake;
  if (n == "bigquery") return IntrospectionDbType::BigQuery;
  if (n == "redshift") return IntrospectionDbType::Redshift;
  return std::nullopt;
}

IntrospectionResult introspection_queries(IntrospectionDbType type, std::string_view database,
                                          const std::optional<std::string>& schema_name) {
  IntrospectionResult r;
  const std::string db(database);
  switch (type) {
    case IntrospectionDbType::Postgres:
    case IntrospectionDbType::Redshift: {
      r.database_type = type == IntrospectionDbType::Postgres ? "postgres" : "redshift";
      const std::string s = literal(schema_name ? *schema_name : "public");
      r.columns_query =
          "SELECT table_name, column_name, data_type, "
          "CASE WHEN is_nullable = 'YES' THEN true ELSE false END AS is_nullable, ordinal_position, "
          "column_default, character_maximum_length, numeric_precision, numeric_scale "
          "FROM information_schema.columns WHERE table_schema = " + s + " ORDER BY table_name, ordinal_position";
      r.primary_keys_query =
          "SELECT kcu.table_name, kcu.column_name FROM information_schema.table_constraints tc "
          "JOIN information_schema.key_column_usage kcu ON tc.constraint_name = kcu.constraint_name "
          "AND tc.table_schema = kcu.table_schema WHERE tc.constraint_type = 'PRIMARY KEY' AND tc.table_schema = " +
          s + " ORDER BY kcu.table_name, kcu.ordinal_position";
      r.foreign_keys_query =
          "SELECT kcu.table_name, kcu.column_name, ccu.table_name AS referenced_table, "
          "ccu.column_name AS referenced_column FROM information_schema.table_constraints tc "
          "JOIN information_schema.key_column_usage kcu ON tc.constraint_name = kcu.constraint_name "
          "AND tc.table_schema = kcu.table_schema "
          "JOIN information_schema.constraint_column_usage ccu ON tc.constraint_name = ccu.constraint_name "
          "AND tc.table_schema = ccu.table_schema WHERE tc.constraint_type = 'FOREIGN KEY' AND tc.table_schema = " +
          s + " ORDER BY kcu.table_name, kcu.ordinal_position";
      break;
    }
    case IntrospectionDbType::MySql: {
      r.database_type = "mysql";
      const std::string d = literal(db, true);
      r.columns_query = std::string(kUpperSelect) + " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + d +
                        " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.primary_keys_query =
          "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name FROM information_schema.KEY_COLUMN_USAGE "
          "WHERE CONSTRAINT_NAME = 'PRIMARY' AND TABLE_SCHEMA = " + d + " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.foreign_keys_query =
          "SELECT TABLE_NAME AS table_name, COLUMN_NAME AS column_name, REFERENCED_TABLE_NAME AS referenced_table, "
          "REFERENCED_COLUMN_NAME AS referenced_column FROM information_schema.KEY_COLUMN_USAGE "
          "WHERE REFERENCED_TABLE_NAME IS NOT NULL AND TABLE_SCHEMA = " + d + " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      break;
    }
    case IntrospectionDbType::Snowflake: {
      r.database_type = "snowflake";
      const std::string s = schema_name ? *schema_name : "PUBLIC";
      // Names that read as themselves unquoted stay so (Snowflake upper-cases them, as the
      // caller expects); any other name becomes a quoted identifier.
      const std::string qualified = sql_name(db) + "." + sql_name(s);
      r.columns_query = std::string(kUpperSelect) + " FROM " + sql_name(db) +
                        ".information_schema.columns WHERE TABLE_SCHEMA = " + literal(s, true) +
                        " ORDER BY TABLE_NAME, ORDINAL_POSITION";
      r.primary_keys_query = "SHOW PRIMARY KEYS IN SCHEMA " + qualified;
      r.foreign_keys_query = "SHOW IMPORTED KEYS IN SCHEMA " + qualified;
      break;
    }
    case IntrospectionDbType::BigQuery: {
      r.database_type = "bigquery";
      const std::string x = backquoted(schema_name ? db + "." + *schema_name : db) + ".INFORMATION_SCHEMA.";
      r.columns_query =
          "SELECT table_name, column_name, data_type, "
          "CASE WHEN is_nullable = 'YES' THEN true ELSE false END AS is_nullable, ordinal_position, "
          "CAST(NULL AS STRING) AS column_default, CAST(NULL AS INT64) AS character_maximum_length, "
          "CAST(NULL AS INT64) AS numeric_precision, CAST(NULL AS INT64) AS numeric_scale FROM " + x +
          "COLUMNS ORDER BY table_name, ordinal_position";
      r.primary_keys_query = "SELECT ccu.table_name, ccu.column_name FROM " + x + "TABLE_CONSTRAINTS tc JOIN " + x +
                             "CONSTRAINT_COLUMN_USAGE ccu ON tc.constraint_name = ccu.constraint_name "
                             "WHERE tc.constraint_type = 'PRIMARY KEY' ORDER BY ccu.table_name, ccu.ordinal_position";
      r.foreign_keys_query =
          "SELECT ccu.table_name, ccu.column_name, rc.table_name AS referenced_table, "
          "rc.column_name AS referenced_column FROM " + x + "TABLE_CONSTRAINTS tc JOIN " + x +
          "CONSTRAINT_COLUMN_USAGE ccu ON tc.constraint_name = ccu.constraint_name JOIN " + x +
          "KEY_COLUMN_USAGE rc ON tc.constraint_name = rc.constraint_name "
          "WHERE tc.constraint_type = 'FOREIGN KEY' ORDER BY ccu.table_name";
      break;
    }
  }
  return r;
}

// --- names ---

std::string name_key(std::string_view name, bool fold) { return fold ? to_upper_full(name) : std::string(name); }

std::string qualified_name_key(const QualifiedColumn& column, bool fold) {
  std::string key;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = column.relation.find('.', start);
    key += "\"" + column.relation.substr(start, dot == std::string::npos ? std::string::npos : dot - start) + "\".";
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  key += "\"" + column.column + "\"";
  return fold ? to_upper_full(key) : key;
}

double name_similarity(std::string_view candidate, std::string_view typed) {
  if (typed.empty()) return 0.8;
  const std::string c = to_lower_full(candidate), t = to_lower_full(typed);
  if (c == t) return 1.0;
  if (c.compare(0, t.size(), t) == 0) return 0.95;
  return jaro_winkler(c, t);
}

const ColumnDef* find_column(const std::vector<ColumnDef>& columns, std::string_view lowered) {
  for (const auto& c : columns)
    if (to_lower_full(c.name) == lowered) return &c;
  return nullptr;
}

}  // namespace quorlane::schema

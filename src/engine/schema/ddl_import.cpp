#include "engine/schema/ddl_import.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "engine/common/with_names.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/schema/type_class.hpp"
#include "engine/schema/unicode.hpp"
#include "sql/bare_names.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane {
namespace schema::ddl {
namespace {

using gsp::TypeKind;

// Type kinds with a fixed text. The parameters the source wrote (lengths, precision and
// scale, fractional seconds) follow the text, so a narrowing shows in a diff and an export
// gives the engine the same column back.
struct KindText {
  TypeKind kind;
  std::string_view text;
};
constexpr KindText kKindTexts[] = {
    {TypeKind::Character, "CHAR"},      {TypeKind::Char, "CHAR"},
    {TypeKind::CharacterVarying, "VARCHAR"}, {TypeKind::CharVarying, "VARCHAR"},
    {TypeKind::Varchar, "VARCHAR"},     {TypeKind::Text, "VARCHAR"},
    {TypeKind::String, "VARCHAR"},      {TypeKind::Binary, "BINARY"},
    {TypeKind::Varbinary, "BINARY"},    {TypeKind::Blob, "BINARY"},
    {TypeKind::Bytea, "BINARY"},        {TypeKind::Numeric, "DECIMAL"},
    {TypeKind::Decimal, "DECIMAL"},     {TypeKind::Dec, "DECIMAL"},
    {TypeKind::Float, "FLOAT"},         {TypeKind::Float4, "FLOAT"},
    {TypeKind::Real, "FLOAT"},          {TypeKind::TinyInt, "TINYINT"},
    {TypeKind::Int2, "SMALLINT"},       {TypeKind::SmallInt, "SMALLINT"},
    {TypeKind::Int, "INT"},             {TypeKind::Int4, "INT"},
    {TypeKind::Integer, "INT"},         {TypeKind::Int8, "BIGINT"},
    {TypeKind::BigInt, "BIGINT"},       {TypeKind::Float8, "DOUBLE"},
    {TypeKind::Double, "DOUBLE"},       {TypeKind::DoublePrecision, "DOUBLE"},
    {TypeKind::Bool, "BOOLEAN"},        {TypeKind::Boolean, "BOOLEAN"},
    {TypeKind::Date, "DATE"},           {TypeKind::Time, "TIME"},
    {TypeKind::Datetime, "DATETIME"},   {TypeKind::Timestamp, "TIMESTAMP"},
    {TypeKind::TimestampTz, "TIMESTAMPTZ"}, {TypeKind::Json, "JSON"},
    {TypeKind::Jsonb, "JSONB"},
};

// Unknown type names the vocabulary still knows, matched without regard to case.
struct NameText {
  std::string_view name;
  std::string_view text;
};
constexpr NameText kNameTexts[] = {
    {"ARRAY", "JSON"}, {"OBJECT", "JSON"}, {"VARIANT", "JSON"}, {"NUMBER", "DECIMAL"},
};

// Names of one type the parser reads apart: the meaning writes the first as the second.
constexpr NameText kNameMeanings[] = {
    {"VARBIT", "BIT VARYING"}, {"INT1", "TINYINT"}, {"INT3", "MEDIUMINT"}, {"MIDDLEINT", "MEDIUMINT"},
    {"FIXED", "DECIMAL"}, {"VARINT", "BIGNUM"},
};

// Names one dialect gives a type of its own under another name: the meaning writes them as that type.
using DT = vernatic::DialectType;
struct DialectAlias {
  std::string_view name, text;
  std::array<DT, 3> dialects;
};
constexpr std::array<DT, 3> kDuck{DT::DuckDB, DT::DuckDB, DT::DuckDB};
constexpr std::array<DT, 3> kMy{DT::MySQL, DT::TiDB, DT::SingleStore};
constexpr std::array<DT, 3> kPg{DT::PostgreSQL, DT::Redshift, DT::CockroachDB};
constexpr DialectAlias kDialectAliases[] = {
    {"BPCHAR", "VARCHAR", kDuck},     {"INT128", "HUGEINT", kDuck},  {"UINT64", "UBIGINT", kDuck},
    {"LONG", "BIGINT", kDuck},        {"SHORT", "SMALLINT", kDuck},  {"SIGNED", "INT", kDuck},
    {"UINT8", "UTINYINT", kDuck},     {"UINT16", "USMALLINT", kDuck}, {"UINT32", "UINTEGER", kDuck},
    // MySQL's LONG is a MEDIUMTEXT; its national types are its own.
    {"LONG", "MEDIUMTEXT", kMy}, {"NCHAR", "CHAR", kMy},
    {"NVARCHAR", "VARCHAR", kMy},     {"YEAR(4)", "YEAR", kMy},     {"NCHAR", "CHAR", kPg},        {"NVARCHAR", "VARCHAR", kPg},
};
// Names a comparison reads as another type while the import keeps them: the serials are integers
// numbered by the engine, kept for the numbering, and the integer the catalogue records (MySQL's
// SERIAL is an unsigned BIGINT).
constexpr DialectAlias kDialectMeanings[] = {
    {"SERIAL", "INT", kPg}, {"BIGSERIAL", "BIGINT", kPg}, {"SMALLSERIAL", "SMALLINT", kPg},
    {"SERIAL", "BIGINT UNSIGNED", kMy},
};

}  // namespace

namespace {

// Whether the dialect reads the serial's name as the integer a document of any other dialect reads it as
// (PostgreSQL's widths): MySQL's SERIAL is 64 bits and unsigned, so a document that named it would
// narrow it to 32 bits once read for another engine.
bool serial_reads_alike(std::string_view name, SqlDialect d) {
  const auto own = [&](const DialectAlias& a) {
    return std::find(a.dialects.begin(), a.dialects.end(), to_dialect_type(d)) != a.dialects.end();
  };
  const DialectAlias *mine = nullptr, *shared = nullptr;
  for (const DialectAlias& a : kDialectMeanings) {
    if (a.name != name) continue;
    if (own(a)) mine = &a;
    if (a.dialects == kPg) shared = &a;
  }
  return !mine || !shared || mine->text == shared->text;
}

}  // namespace

std::string numbered_type_text(const std::string& type, SqlDialect d) {
  for (const DialectAlias& a : kDialectMeanings)
    if (a.text == type && std::find(a.dialects.begin(), a.dialects.end(), to_dialect_type(d)) != a.dialects.end())
      return serial_reads_alike(a.name, d) ? std::string(a.name) : type;
  return type;
}

std::string ambiguous_serial_integer(const std::string& type, SqlDialect d) {
  const std::string name = base::ascii_upper(type);
  if (serial_reads_alike(name, d)) return {};
  for (const DialectAlias& a : kDialectMeanings)
    if (a.name == name && std::find(a.dialects.begin(), a.dialects.end(), to_dialect_type(d)) != a.dialects.end())
      return std::string(a.text);
  return {};
}

std::string serial_integer_text(std::string_view serial, SqlDialect d) {
  const auto own = [&](std::array<DT, 3> dialects) {
    return std::find(dialects.begin(), dialects.end(), to_dialect_type(d)) != dialects.end();
  };
  const DialectAlias* fallback = nullptr;
  for (const DialectAlias& a : kDialectMeanings) {
    if (!base::ascii_iequals(a.name, serial)) continue;
    if (own(a.dialects)) return std::string(a.text);
    if (!fallback && a.dialects == kPg) fallback = &a;
  }
  return fallback ? std::string(fallback->text) : std::string();
}

namespace {

// The type a dialect's own alias names, where the parser reads the alias as a name alone.
std::optional<gsp::DataType> aliased(const gsp::DataType& t, SqlDialect d) {
  // A type name in brackets ([int], [nvarchar](50), as T-SQL's scripts write them) is the built-in type.
  if (t.kind == TypeKind::Custom && t.custom_name.parts.size() == 1 && t.custom_name.parts[0].quote == '[') {
    std::string text = t.custom_name.parts[0].value;
    for (std::size_t i = 0; i < t.modifiers.size(); ++i) text += (i ? "," : "(") + t.modifiers[i];
    if (!t.modifiers.empty()) text += ")";
    auto parsed = gsp::parse_data_type(text, gsp::dialect_for_ddl(d));
    if (parsed && parsed->kind != TypeKind::Custom) return std::move(*parsed);
    if (parsed) return aliased(*parsed, d);
  }
  if (t.kind != TypeKind::Custom || t.custom_name.parts.size() != 1 || t.custom_name.parts[0].quote) return std::nullopt;
  const std::string name = base::ascii_upper(t.custom_name.parts[0].value);
  for (const DialectAlias& a : kDialectAliases) {
    if (a.name != name || std::find(a.dialects.begin(), a.dialects.end(), to_dialect_type(d)) == a.dialects.end()) continue;
    std::string text(a.text);
    for (std::size_t i = 0; i < t.modifiers.size(); ++i) text += (i ? "," : "(") + t.modifiers[i];
    if (!t.modifiers.empty()) text += ")";
    auto parsed = gsp::parse_data_type(text, gsp::dialect_for_ddl(d));
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  }
  return std::nullopt;
}

bool integer_kind(TypeKind k) {
  switch (k) {
    case TypeKind::TinyInt: case TypeKind::SmallInt: case TypeKind::Int2: case TypeKind::Int:
    case TypeKind::Int4: case TypeKind::Int8: case TypeKind::Integer: case TypeKind::BigInt:
    case TypeKind::MediumInt:
      return true;
    default: return false;
  }
}

// A fixed-length and a varying binary type of the same length hold different values.
bool keeps_binary_spelling(TypeKind k) { return k == TypeKind::Varbinary || k == TypeKind::Blob; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string parameters(const gsp::DataType& t) {
  if (t.length_max) return "(MAX)";
  if (t.length) return "(" + std::to_string(*t.length) + ")";
  if (t.precision) {
    std::string out = "(" + std::to_string(*t.precision);
    if (t.scale) out += "," + std::to_string(*t.scale);
    return out + ")";
  }
  return {};
}

// A type's affinity where the engine takes it from the declared text: INT anywhere is INTEGER,
// then CHAR, CLOB or TEXT is TEXT, then BLOB or no type is BLOB, then REAL, FLOA or DOUB is REAL,
// else NUMERIC.
enum class Affinity : std::uint8_t { Integer, Text, Blob, Real, Numeric };
Affinity affinity_of(std::string_view type) {
  const std::string t = base::ascii_upper(type);
  const auto has = [&](std::string_view w) { return t.find(w) != std::string::npos; };
  if (has("INT")) return Affinity::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
  if (has("BLOB") || t.find_first_not_of(" \t\r\n") == std::string::npos) return Affinity::Blob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
  return Affinity::Numeric;
}

}  // namespace

std::optional<bool> float_is_double(const gsp::DataType& t, SqlDialect d) {
  const vernatic::DialectSemantics& sem = vernatic::dialect_semantics(to_dialect_type(d));
  // MySQL's FLOAT(m, d) and DOUBLE(m, d) round to their places: a number of their own.
  if (t.scale) return std::nullopt;
  switch (t.kind) {
    case TypeKind::Float4: case TypeKind::Float32: return false;
    case TypeKind::Float8: case TypeKind::Float64: case TypeKind::Double: case TypeKind::DoublePrecision: return true;
    case TypeKind::Real: return sem.floats_are_doubles || sem.real_is_double;
    case TypeKind::Float:
      if (sem.float_is_decimal_number) return std::nullopt;
      if (sem.floats_are_doubles) return true;
      if (t.precision && sem.float_precision_in_bits) return *t.precision > 24;
      if (t.length && sem.float_precision_in_bits) return *t.length > 24;
      return sem.bare_float_is_double && !t.precision && !t.length;
    default: return std::nullopt;
  }
}

std::string declared_type_text(const gsp::DataType& written, SqlDialect d) {
  const std::optional<gsp::DataType> alias = aliased(written, d);
  const gsp::DataType& t = alias ? *alias : written;
  std::string out = type_text(t);
  // The shared text of a floating type is read again in the dialect, where FLOAT may be a
  // double (PostgreSQL) and REAL one too (MySQL): it must hold what the column held.
  if (const std::optional<bool> source = float_is_double(t, d)) {
    const auto shared = gsp::parse_data_type(out, gsp::dialect_for_ddl(d));
    if (!shared || float_is_double(*shared, d) != source)
      out = *source ? "DOUBLE" : vernatic::dialect_semantics(to_dialect_type(d)).bare_float_is_double ? "REAL" : "FLOAT";
  }
  // Where the declared text decides what a column stores, a shared text that would decide
  // otherwise (BLOB's BINARY stores '12' as 12, STRING's VARCHAR keeps it text) gives way to
  // the type as written.
  if (vernatic::parser_features(to_dialect_type(d)).declared_column_type_text) {
    std::string as_written = gsp::to_sql(written);
    if (affinity_of(out) != affinity_of(as_written)) return as_written;
  }
  return out;
}

std::string type_text(const gsp::DataType& t) {
  if (t.kind == TypeKind::Custom) {
    std::string name;
    for (std::size_t i = 0; i < t.custom_name.parts.size(); ++i) {
      if (i) name += '.';
      name += t.custom_name.parts[i].value;
    }
    const std::string upper = schema::to_upper_full(name);
    for (const NameText& n : kNameTexts) {
      if (n.name != upper) continue;
      std::string out(n.text);
      // NUMBER(10,2) is DECIMAL(10,2); the other known names take no parameters.
      const bool numeric = t.modifiers.size() <= 2 &&
                           std::all_of(t.modifiers.begin(), t.modifiers.end(), [](const std::string& m) { return all_digits(m); });
      if (out == "DECIMAL" && !t.modifiers.empty() && numeric) {
        out += "(" + t.modifiers[0];
        if (t.modifiers.size() == 2) out += "," + t.modifiers[1];
        out += ")";
      }
      return out;
    }
    // A type of the database's own (an enum, a domain) keeps its name as written.
    return gsp::to_sql(t);
  }
  // A bare ARRAY (no element type) is the semi-structured array of the unknown-name rule.
  if (t.kind == TypeKind::Array && t.args.empty()) return "JSON";
  // Unsigned integers and decimals are kinds of their own, written as the printer writes them.
  const bool decimal = t.kind == TypeKind::Decimal || t.kind == TypeKind::Numeric || t.kind == TypeKind::Dec;
  if (!((integer_kind(t.kind) || decimal) && (t.is_unsigned || t.zerofill))) {
    for (const KindText& k : kKindTexts) {
      if (k.kind != t.kind) continue;
      const bool with_zone = t.kind == TypeKind::Timestamp && t.time_zone == gsp::TimeZoneClause::With;
      std::string out(with_zone ? "TIMESTAMPTZ" : k.text);
      if (keeps_binary_spelling(t.kind) && (t.length || t.length_max)) out = gsp::type_spelling(t.kind);
      if (t.kind == TypeKind::Time && t.time_zone == gsp::TimeZoneClause::With) out = "TIMETZ";
      return out + parameters(t);
    }
  }
  // The printer spells keywords in capitals and keeps names and enum labels as written.
  return gsp::to_sql(t);
}

std::string type_meaning(std::string_view text, SqlDialect d) {
  auto parsed = gsp::parse_data_type(text, gsp::dialect_for_ddl(d));
  if (!parsed) return schema::to_upper_full(text);
  gsp::DataType t = std::move(*parsed);
  if (std::optional<gsp::DataType> alias = aliased(t, d)) t = std::move(*alias);
  if (const std::optional<bool> dbl = float_is_double(t, d)) return *dbl ? "DOUBLE" : "FLOAT";
  const vernatic::DialectSemantics& sem = vernatic::dialect_semantics(to_dialect_type(d));
  // An integer's width in parentheses is for display alone, unless ZEROFILL pads to it.
  if (integer_kind(t.kind) && !t.zerofill) t.length.reset(), t.precision.reset();
  if ((t.kind == TypeKind::Bool || t.kind == TypeKind::Boolean) && sem.boolean_is_tinyint) return "TINYINT";
  const bool fixed = t.kind == TypeKind::Character || t.kind == TypeKind::Char || t.kind == TypeKind::Nchar;
  if (sem.varchar_length_ignored && (fixed || t.kind == TypeKind::Varchar || t.kind == TypeKind::CharacterVarying ||
                                     t.kind == TypeKind::CharVarying || t.kind == TypeKind::Nvarchar))
    return "VARCHAR";
  // A CHAR written without a length holds one character.
  if (fixed && !t.length && !t.length_max) t.length = 1;
  // The types inside an array, a map or a struct mean what they mean alone.
  const gsp::Dialect grammar = gsp::dialect_for_ddl(d);
  const auto inner = [&](gsp::DataType& a) {
    if (auto m = gsp::parse_data_type(type_meaning(gsp::to_sql(a), d), grammar)) a = std::move(*m);
  };
  for (gsp::DataType& a : t.args) inner(a);
  for (gsp::StructField& f : t.fields_)
    if (f.type) inner(*f.type);
  std::string out = type_text(t);
  // A bare name in any letter case is the one name.
  if (t.members.empty() && std::none_of(t.custom_name.parts.begin(), t.custom_name.parts.end(),
                                        [](const gsp::Ident& p) { return p.quote; })) {
    out = schema::to_upper_full(out);
    for (std::size_t at; (at = out.find(", ")) != std::string::npos;) out.erase(at + 1, 1);
  }
  // A name the dialect knows under two spellings.
  const auto alias = [&](std::string_view name, std::string_view text) {
    if (out.rfind(name, 0) == 0 && (out.size() == name.size() || out[name.size()] == '(' || out[name.size()] == ' '))
      out = std::string(text) + out.substr(name.size());
  };
  for (const NameText& n : kNameMeanings) alias(n.name, n.text);
  for (const auto& table : {std::span<const DialectAlias>(kDialectAliases), std::span<const DialectAlias>(kDialectMeanings)})
    for (const DialectAlias& a : table)
      if (std::find(a.dialects.begin(), a.dialects.end(), to_dialect_type(d)) != a.dialects.end()) alias(a.name, a.text);
  if (out.rfind("DECIMAL", 0) == 0) {
    if (sem.decimal_size_ignored) return "DECIMAL";
    if (out == "DECIMAL" && !sem.bare_decimal_size.empty()) out += "(" + std::string(sem.bare_decimal_size) + ")";
    else if (out.find(',') == std::string::npos && out.back() == ')') out.insert(out.size() - 1, ",0");
  }
  return out;
}

}  // namespace schema::ddl

namespace schema {
namespace {

using K = SchemaLoadError::Kind;

// A name as the dialect's engine stores it: an unquoted one folded where the engine folds
// (PostgreSQL's `CREATE TABLE Users (Id int)` makes users and id, Snowflake's USERS and ID), a
// quoted one as written. The engines fold ASCII letters only. The generic dialect has no
// catalogue of its own, so its names stay as written.
class Names {
 public:
  explicit Names(SqlDialect d)
      : fold_(schema_name_fold(d)), dialect_(d) {}

  SqlDialect dialect() const { return dialect_; }

  std::string of(const gsp::Ident& id) const {
    return id.quote ? id.value : vernatic::folded_name(id.value, fold_);
  }
  // A quoted name that the bare word would not give back (a small-letter name where the engine
  // stores bare words in capitals); one the fold keeps, or one that mixes letter cases, is
  // already written as it reads.
  // A name that holds a dot is kept too: read bare from its key, it would be a qualified name.
  bool keeps_quotes(const gsp::Ident& id) const {
    if (id.quote && id.value.find('.') != std::string::npos) return true;
    return id.quote && vernatic::folded_name(id.value, fold_) != id.value && !vernatic::fold_changes(id.value, fold_);
  }
  std::string last(const gsp::ObjectName& n) const { return n.parts.empty() ? std::string() : of(n.parts.back()); }
  std::string dotted(const gsp::ObjectName& n) const {
    std::string out;
    for (const auto& p : n.parts) out += (out.empty() ? "" : ".") + of(p);
    return out;
  }
  std::vector<std::string> of(const std::vector<gsp::Ident>& ids) const {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const auto& id : ids) out.push_back(of(id));
    return out;
  }
  std::vector<std::string> of(const std::vector<gsp::IndexColumn>& cols) const {
    std::vector<std::string> out;
    out.reserve(cols.size());
    for (const auto& c : cols) out.push_back(of(c.name));
    return out;
  }

  // The words a CREATE SEQUENCE gave the sequence a default draws from (nextval('s'), its name
  // as written or qualified), empty for one the text does not make.
  void add_sequence(std::string_view name, std::string words) { sequences_[sequence_key(name)] = std::move(words); }
  std::string sequence_words(std::string_view drawn) const {
    const std::size_t open = drawn.find('\''), close = open == std::string_view::npos ? open : drawn.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    const auto it = sequences_.find(sequence_key(drawn.substr(open + 1, close - open - 1)));
    return it != sequences_.end() ? it->second : std::string();
  }

 private:
  // A sequence by its own name, without its schema and quotes, in one letter case.
  static std::string sequence_key(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
    std::string out;
    for (const char c : name)
      if (c != '"' && c != '`' && c != '[' && c != ']') out += c;
    return base::ascii_upper(out);
  }

  vernatic::NameFold fold_;
  SqlDialect dialect_;
  std::map<std::string, std::string> sequences_;
};

// A PRIMARY KEY or FOREIGN KEY table constraint applied to a table being built.
void apply_constraint(const gsp::TableConstraint& c, std::vector<std::string>& key, TableDef& table,
                      const Names& names) {
  using CK = gsp::TableConstraint::Kind;
  if (c.kind == CK::PrimaryKey) {
    key = names.of(c.columns);
  } else if (c.kind == CK::ForeignKey) {
    ForeignKeyDef fk;
    fk.columns = names.of(c.columns);
    fk.references.table = names.last(c.foreign_table);
    fk.references.columns = names.of(c.referred_columns);
    table.foreign_keys.push_back(std::move(fk));
  }
}

// A key column holds no NULL, whether or not the statement also says NOT NULL.
void set_key(TableDef& table, std::vector<std::string> key) {
  if (key.empty()) {
    table.primary_key.reset();
    return;
  }
  for (ColumnDef& c : table.columns)
    if (std::find(key.begin(), key.end(), c.name) != key.end()) c.nullable = false;
  table.primary_key = std::move(key);
}

bool draws_from_sequence(const gsp::Expr& e) { return base::ascii_upper(gsp::to_sql(e)).rfind("NEXTVAL(", 0) == 0; }

// Whether a column option numbers the rows: an identity, AUTO_INCREMENT, or a default drawn from a sequence.
bool auto_numbers(const gsp::ColumnOption& o) {
  using OK = gsp::ColumnOption::Kind;
  if (o.kind == OK::Identity || o.kind == OK::AutoIncrement) return true;
  if (o.kind == OK::Generated && !o.expr) return base::ascii_upper(o.text).find("IDENTITY") != std::string::npos;
  return o.kind == OK::Default && o.expr && draws_from_sequence(*o.expr);
}

// Where a numbering's words start it and how they step it: IDENTITY(s, i) or AUTOINCREMENT(s, i),
// START [WITH] s, INCREMENT [BY] i, AUTO_INCREMENT=s; a number that is no 64-bit integer is not read.
// Without a start, a sequence starts at its MINVALUE, and one that counts down at its MAXVALUE or -1.
struct StartStep {
  std::optional<std::int64_t> start, step;
};

StartStep start_and_step(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '(' || c == ')' || c == ',' || c == '=') {
      words.push_back(text.substr(at++, 1));
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \t\r\n(),=", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  const auto number = [&](std::size_t i) -> std::optional<std::int64_t> {
    if (i >= words.size()) return std::nullopt;
    std::string_view w = words[i];
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
    if (ec != std::errc{} || end != w.data() + w.size()) return std::nullopt;
    return n;
  };
  const auto is = [&](std::size_t i, std::string_view w) { return i < words.size() && base::ascii_iequals(words[i], w); };
  StartStep out;
  std::optional<std::int64_t> low, high;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if ((is(i, "IDENTITY") || is(i, "AUTOINCREMENT")) && is(i + 1, "(") && is(i + 3, ",") && is(i + 5, ")")) {
      out.start = number(i + 2);
      out.step = number(i + 4);
    } else if (is(i, "START") || is(i, "INCREMENT")) {
      const std::size_t at = i + ((is(i + 1, "WITH") || is(i + 1, "BY")) ? 2 : 1);
      (is(i, "START") ? out.start : out.step) = number(at);
    } else if (is(i, "AUTO_INCREMENT") && is(i + 1, "=")) {
      out.start = number(i + 2);
    } else if ((is(i, "MINVALUE") || is(i, "MAXVALUE")) && !(i > 0 && is(i - 1, "NO"))) {
      (is(i, "MINVALUE") ? low : high) = number(i + 1);
    }
  }
  if (!out.start && out.step && *out.step < 0) out.start = high.value_or(-1);
  else if (!out.start) out.start = low;
  return out;
}

// A column numbered where the text says so: kept under its serial's name where the dialect has
// one of its width and the numbering starts and steps by 1, else marked numbered, with its start
// and step where they are other than 1. A numbered column is never NULL, whether or not its text says so.
void number_column(ColumnDef& col, SqlDialect d, const StartStep& from = {}) {
  const auto other = [](const std::optional<std::int64_t>& n) { return n && *n != 1 ? n : std::nullopt; };
  col.auto_increment_start = other(from.start);
  col.auto_increment_increment = other(from.step);
  const bool from_one = !col.auto_increment_start && !col.auto_increment_increment;
  const std::string serial = from_one ? ddl::numbered_type_text(col.type, d) : col.type;
  col.auto_increment = serial == col.type;
  col.type = serial;
  col.nullable = false;
}

// A column as its definition gives it, into `table`; an inline PRIMARY KEY or REFERENCES joins the
// table's key or its foreign keys.
ColumnDef column_from(const gsp::ColumnDef& c, const Names& names, std::vector<std::string>& key, TableDef& table) {
  using OK = gsp::ColumnOption::Kind;
  ColumnDef col;
  col.name = names.of(c.name);
  col.keeps_quotes = names.keeps_quotes(c.name);
  // A column written without a type (SQLite allows it) has the empty type text.
  if (c.type) col.type = ddl::declared_type_text(*c.type, names.dialect());
  col.nullable = true;
  for (const gsp::ColumnOption& o : c.options) {
    if (o.kind == OK::Null) col.nullable = true;
    else if (o.kind == OK::NotNull) col.nullable = false;
    else if (o.kind == OK::PrimaryKey) {
      key.push_back(col.name);
      col.nullable = false;
    } else if (o.kind == OK::References) {
      // A column-level REFERENCES (as SQLite keeps the table's text) is a foreign key too.
      ForeignKeyDef fk;
      fk.columns = {col.name};
      fk.references.table = names.last(o.name);
      fk.references.columns = names.of(o.columns);
      table.foreign_keys.push_back(std::move(fk));
    } else if (o.kind == OK::Generated && o.expr) {
      col.generated_as = gsp::to_sql(*o.expr);
    }
  }
  // A serial whose name other engines read as another integer is imported as its own integer, numbered.
  if (std::string integer = ddl::ambiguous_serial_integer(col.type, names.dialect()); !integer.empty()) {
    col.type = std::move(integer);
    number_column(col, names.dialect());
  }
  if (const auto o = std::find_if(c.options.begin(), c.options.end(), auto_numbers); o != c.options.end())
    number_column(col, names.dialect(),
                  start_and_step(o->kind == OK::Default ? names.sequence_words(gsp::to_sql(*o->expr)) : o->text));
  return col;
}

// Where one key column declared INTEGER is the row's 64-bit id (SQLite), the engine numbers it: the
// column is a numbered BIGINT. Not in a table WITHOUT ROWID, nor where the column's own key is DESC.
void number_row_id(const gsp::CreateTable& ct, TableDef& table, SqlDialect d) {
  if (!dialect_semantics(to_dialect_type(d)).integer_key_is_row_id || !table.primary_key ||
      table.primary_key->size() != 1)
    return;
  for (const gsp::SqlOption& o : ct.options)
    if (base::ascii_upper(o.text).find("WITHOUT ROWID") != std::string::npos) return;
  for (std::size_t i = 0; i < ct.columns.size() && i < table.columns.size(); ++i) {
    const gsp::ColumnDef& c = ct.columns[i];
    ColumnDef& col = table.columns[i];
    if (col.name != table.primary_key->front() || !c.type || c.type->kind != gsp::TypeKind::Integer) continue;
    const bool descending = std::any_of(c.options.begin(), c.options.end(), [](const gsp::ColumnOption& o) {
      return o.kind == gsp::ColumnOption::Kind::PrimaryKey && o.asc == false;
    });
    if (descending) return;
    col.type = "BIGINT";
    col.auto_increment = true;
    col.nullable = false;
    return;
  }
}

// `lookup` gives the table a LIKE names, null where the text made none of that name before.
template <class Lookup>
TableDef table_from(const gsp::CreateTable& ct, gsp::Dialect d, const Names& names, Lookup&& lookup) {
  TableDef table;
  std::vector<std::string> key;
  const auto own = [&](const gsp::ColumnDef& c) { table.columns.push_back(column_from(c, names, key, table)); };
  // A table made in another's shape has its columns, their types and NOT NULL; their expressions
  // and its key only where the options copy them. Foreign keys are never copied.
  const auto like = [&](const gsp::ObjectName& name, std::string_view options) {
    const TableDef* from = lookup(name);
    if (!from) return;
    const bool generated = ddl::like_includes(options, "GENERATED"), indexes = ddl::like_includes(options, "INDEXES");
    const bool numbered = ddl::like_includes(options, "IDENTITY") || ddl::like_includes(options, "DEFAULTS");
    for (ColumnDef col : from->columns) {
      if (!generated) col.generated_as.reset();
      if (!numbered) {
        col.auto_increment = false;
        col.auto_increment_start.reset();
        col.auto_increment_increment.reset();
      }
      table.columns.push_back(std::move(col));
    }
    if (indexes && from->primary_key && key.empty()) key = *from->primary_key;
  };
  ddl::for_each_column_source(ct, gsp::settings(d).lone_like_copies_all, own, like);
  for (const gsp::TableConstraint& c : ct.constraints) apply_constraint(c, key, table, names);
  set_key(table, std::move(key));
  // Only a table's own columns can be its row id, not those a LIKE copied.
  if (ct.like_elements.empty() && !ct.like) number_row_id(ct, table, names.dialect());
  // MySQL's AUTO_INCREMENT=n starts the table's one numbered column.
  for (const gsp::SqlOption& o : ct.options) {
    const std::optional<std::int64_t> start = start_and_step(o.text).start;
    const auto numbered = std::find_if(table.columns.begin(), table.columns.end(), [](const ColumnDef& c) { return c.auto_increment; });
    if (start && *start != 1 && numbered != table.columns.end() && !numbered->auto_increment_start)
      numbered->auto_increment_start = start;
  }
  return table;
}

}  // namespace

bool ddl::like_includes(std::string_view options, std::string_view what) {
  bool copied = false;
  std::string_view verb;
  for (std::size_t at = 0; at < options.size();) {
    const std::size_t start = options.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(options.find_first_of(" \t\r\n", start), options.size());
    const std::string_view word = options.substr(start, end - start);
    if (base::ascii_iequals(word, "INCLUDING") || base::ascii_iequals(word, "EXCLUDING")) verb = word;
    else if (!verb.empty() && (base::ascii_iequals(word, "ALL") || base::ascii_iequals(word, what)))
      copied = base::ascii_iequals(verb, "INCLUDING");
    at = end;
  }
  return copied;
}

namespace {

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The unique keys and the other indexes a DDL gives each table besides its primary key, by the
// table's key in the schema; a table indexed by CREATE INDEX may have keys of expressions too, and
// is taken on trust where such an index can stand for a key.
struct UniqueKeys {
  std::map<std::string, std::vector<std::vector<std::string>>> keys, indexes;
  std::set<std::string> indexed, unique_indexed;
};

// Whether the engine compares the two columns' types for a key as it does: of one class (numbers of
// any kind where the types need only be comparable), and where they must be the same, integers of one width.
bool key_types_match(const ColumnDef& a, const ColumnDef& b, SqlDialect d, bool same) {
  const TypeReading x = read_type(a.type, d), y = read_type(b.type, d);
  if (x.cls == TypeClass::Other || y.cls == TypeClass::Other) return true;
  if (!same) return x.cls == y.cls || (is_number_class(x.cls) && is_number_class(y.cls));
  if (x.cls != y.cls) return false;
  return x.cls != TypeClass::Integer || (x.integer_bytes == y.integer_bytes && x.integer_unsigned == y.integer_unsigned);
}

// Why an engine would refuse a foreign key: a column its table lacks, or a reference to a table
// of this DDL that does not match it (a column it lacks, another number of columns, no primary key
// to stand for an empty list), a table the DDL lacks, which a document cannot refer to; and, as the
// dialect's CREATE checks them, a column named twice, types the key cannot compare, or referred
// columns that make no unique key.
std::optional<std::string> foreign_key_fault(const SchemaDefinition& schema, std::string_view name,
                                             const TableDef& table, const ForeignKeyDef& fk, const UniqueKeys& unique) {
  const std::string key = "table " + std::string(name) + ": the foreign key (" + listed(fk.columns) + ") REFERENCES " +
                          fk.references.table +
                          (fk.references.columns.empty() ? "" : "(" + listed(fk.references.columns) + ")");
  for (const auto& c : fk.columns)
    if (!names_column(table, c, schema.dialect)) return key + " names " + c + ", which is no column of " + std::string(name);
  if (!fk.references.columns.empty() && fk.references.columns.size() != fk.columns.size())
    return key + " names " + std::to_string(fk.columns.size()) + " columns and refers to " +
           std::to_string(fk.references.columns.size());
  const TableDef* found = key_table(schema, fk.references.table);
  if (!found) return key + " refers to " + fk.references.table + ", which is no table of the DDL";
  const TableDef& referred = *found;
  for (const auto& c : fk.references.columns)
    if (!names_column(referred, c, schema.dialect)) return key + " refers to " + c + ", which is no column of " + fk.references.table;
  if (fk.references.columns.empty() && (!referred.primary_key || referred.primary_key->size() != fk.columns.size()))
    return key + " refers to the primary key of " + fk.references.table + ", which " +
           (referred.primary_key ? "has " + std::to_string(referred.primary_key->size()) + " columns" : "has none");
  using FC = vernatic::ForeignKeyCheck;
  const FC check = vernatic::dialect_semantics(to_dialect_type(schema.dialect)).foreign_key_check;
  if (check == FC::Unchecked) return std::nullopt;
  const std::vector<std::string>& to = fk.references.columns.empty() ? *referred.primary_key : fk.references.columns;
  if (check != FC::KeyAsSet)
    for (std::size_t i = 0; i < fk.columns.size(); ++i)
      if (std::count(fk.columns.begin(), fk.columns.end(), fk.columns[i]) > 1)
        return key + " names " + fk.columns[i] + " twice";
  for (std::size_t i = 0; i < fk.columns.size() && i < to.size(); ++i) {
    const ColumnDef* from = key_column(table, fk.columns[i], schema.dialect);
    const ColumnDef* at = key_column(referred, to[i], schema.dialect);
    if (from && at && !key_types_match(*from, *at, schema.dialect, check != FC::KeyAsSet))
      return key + " compares " + from->name + " " + from->type + " with " + at->name + " " + at->type;
  }
  // PostgreSQL's key may be a unique index; MySQL's referred columns need only lead an index.
  if ((check == FC::KeyAsSet && unique.unique_indexed.count(fk.references.table)) ||
      (check == FC::SameTypes && unique.indexed.count(fk.references.table)))
    return std::nullopt;
  std::vector<std::vector<std::string>> keys;
  if (referred.primary_key) keys.push_back(*referred.primary_key);
  for (const auto* m : {&unique.keys, check == FC::SameTypes ? &unique.indexes : nullptr})
    if (const auto it = m ? m->find(fk.references.table) : unique.keys.end(); m && it != m->end())
      keys.insert(keys.end(), it->second.begin(), it->second.end());
  // Names compared as the engine compares column names.
  const auto as_compared = [&](std::vector<std::string> names) {
    for (std::string& n : names)
      if (const ColumnDef* c = key_column(referred, n, schema.dialect)) n = c->name;
    return names;
  };
  const auto matches = [&](std::vector<std::string> k) {
    k = as_compared(std::move(k));
    const std::vector<std::string> cols = as_compared(to);
    if (check == FC::KeyInOrder) return k == cols;
    if (check == FC::SameTypes) return k.size() >= cols.size() && std::equal(cols.begin(), cols.end(), k.begin());
    return std::is_permutation(k.begin(), k.end(), cols.begin(), cols.end());
  };
  if (std::none_of(keys.begin(), keys.end(), matches))
    return key + " refers to columns that are no primary key or unique key of " + fk.references.table;
  return std::nullopt;
}

// The table's column of a name, as the engine finds it; null where it has none.
ColumnDef* column_named(TableDef& t, const std::string& name) {
  for (ColumnDef& c : t.columns)
    if (c.name == name) return &c;
  return nullptr;
}

// One action of an ALTER TABLE on a table the DDL made.
void alter(const gsp::AlterTableAction& a, std::vector<std::string>& key, TableDef& table, const Names& names) {
  using AK = gsp::AlterTableAction::Kind;
  using O = gsp::AlterColumnOperation::Kind;
  switch (a.kind) {
    case AK::AddConstraint:
      apply_constraint(a.constraint, key, table, names);
      return;
    case AK::AddColumn: {
      ColumnDef col = column_from(a.column, names, key, table);
      if (!column_named(table, col.name)) table.columns.push_back(std::move(col));
      return;
    }
    case AK::ModifyColumn:
    case AK::ChangeColumn: {
      // The new definition replaces the column whole, in its place.
      ColumnDef* old = column_named(table, names.of(a.kind == AK::ChangeColumn ? a.name : a.column.name));
      if (!old) return;
      ColumnDef col = column_from(a.column, names, key, table);
      col.description = std::move(old->description);
      *old = std::move(col);
      return;
    }
    case AK::AlterColumn: {
      ColumnDef* col = column_named(table, names.of(a.name));
      if (!col) return;
      const gsp::AlterColumnOperation& op = a.alter;
      if (op.kind == O::SetNotNull) col->nullable = false;
      else if (op.kind == O::DropNotNull && std::find(key.begin(), key.end(), col->name) == key.end()) col->nullable = true;
      else if (op.kind == O::SetDefault && op.expr && draws_from_sequence(*op.expr))
        number_column(*col, names.dialect(), start_and_step(names.sequence_words(gsp::to_sql(*op.expr))));
      else if (op.kind == O::Other) {
        const std::string words = base::ascii_upper(op.text);
        if (words.rfind("ADD GENERATED", 0) == 0 && words.find("IDENTITY") != std::string::npos)
          number_column(*col, names.dialect(), start_and_step(op.text));
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

LoadResult<SchemaDefinition> import_ddl(std::string_view ddl, SqlDialect dialect) {
  auto parsed = gsp::parse_statements(ddl, gsp::dialect_for_ddl(dialect));
  if (!parsed) return base::unexpected(SchemaLoadError{K::Ddl, parsed.error().to_string()});
  SchemaDefinition schema;
  schema.version = "1";
  schema.dialect = dialect;
  Names names(dialect);
  // A default drawn from a sequence numbers as the sequence does, wherever the text makes it.
  for (const gsp::Statement& st : *parsed)
    if (const auto* o = st.as<gsp::OtherStatement>(); o && o->keyword == "CREATE") {
      std::string_view rest = o->rest;
      const auto word = [&] {
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n"), rest.size()));
        const std::size_t end = std::min(rest.find_first_of(" \t\r\n;("), rest.size());
        const std::string_view w = rest.substr(0, end);
        rest.remove_prefix(end);
        return w;
      };
      std::string_view w = word();
      while (base::ascii_iequals(w, "TEMP") || base::ascii_iequals(w, "TEMPORARY") || base::ascii_iequals(w, "OR") ||
             base::ascii_iequals(w, "REPLACE"))
        w = word();
      if (!base::ascii_iequals(w, "SEQUENCE")) continue;
      std::string_view name = word();
      if (base::ascii_iequals(name, "IF")) {
        word(), word();
        name = word();
      }
      names.add_sequence(name, std::string(rest));
    }
  // A table is keyed by its own name, unless tables of other schemas share it: then each is keyed
  // by its name as qualified (hr.salaries beside salaries), so that they stay apart.
  std::map<std::string, std::set<std::string>> qualified_as;
  for (const gsp::Statement& st : *parsed)
    if (const auto* ct = st.as<gsp::CreateTable>()) qualified_as[names.last(ct->name)].insert(names.dotted(ct->name));
  const auto key_of = [&](const gsp::ObjectName& name) {
    const std::string last = names.last(name);
    const auto it = qualified_as.find(last);
    return it != qualified_as.end() && it->second.size() > 1 ? names.dotted(name) : last;
  };
  UniqueKeys unique;
  using CK = gsp::TableConstraint::Kind;
  for (const gsp::Statement& st : *parsed) {
    if (const auto* ci = st.as<gsp::CreateIndex>()) {
      unique.indexed.insert(key_of(ci->table));
      if (ci->unique) unique.unique_indexed.insert(key_of(ci->table));
      continue;
    }
    if (const auto* ct = st.as<gsp::CreateTable>()) {
      std::vector<std::vector<std::string>>& keys = unique.keys[key_of(ct->name)];
      for (const gsp::ColumnDef& c : ct->columns)
        for (const gsp::ColumnOption& o : c.options)
          if (o.kind == gsp::ColumnOption::Kind::Unique) keys.push_back({names.of(c.name)});
      for (const gsp::TableConstraint& c : ct->constraints)
        if (c.kind == CK::Unique) keys.push_back(names.of(c.columns));
        else if (c.kind == CK::Index) unique.indexes[key_of(ct->name)].push_back(names.of(c.columns));
      TableDef table = table_from(*ct, gsp::dialect_for_ddl(dialect), names, [&](const gsp::ObjectName& like) -> const TableDef* {
        const auto it = schema.tables.find(key_of(like));
        return it != schema.tables.end() ? &it->second : nullptr;
      });
      const std::string key = key_of(ct->name);
      // A table says which schema (and database) its DDL put it in, keyed by its own name or not:
      // sales.events is no table of the default schema.
      if (const auto& parts = ct->name.parts; !parts.empty()) {
        if (parts.size() >= 2) table.schema = names.of(parts[parts.size() - 2]);
        if (parts.size() >= 3) table.database = names.of(parts[parts.size() - 3]);
        table.keeps_quotes = names.keeps_quotes(parts.back());
      }
      schema.tables[key] = std::move(table);
    } else if (const auto* at = st.as<gsp::AlterTable>()) {
      // Dumps add keys, columns and numbering after the table (pg_dump's sequence default and
      // identity, mysqldump's MODIFY ... AUTO_INCREMENT): they count as the table's own, in text order.
      auto it = schema.tables.find(key_of(at->name));
      if (it == schema.tables.end()) continue;
      TableDef& table = schema.tables.edit(it->first);
      std::vector<std::string> key = table.primary_key.value_or(std::vector<std::string>{});
      for (const gsp::AlterTableAction& a : at->actions) {
        alter(a, key, table, names);
        if (a.kind == gsp::AlterTableAction::Kind::AddConstraint && a.constraint.kind == CK::Unique)
          unique.keys[it->first].push_back(names.of(a.constraint.columns));
        else if (a.kind == gsp::AlterTableAction::Kind::AddConstraint && a.constraint.kind == CK::Index)
          unique.indexes[it->first].push_back(names.of(a.constraint.columns));
        else if (a.kind == gsp::AlterTableAction::Kind::AddColumn)
          for (const gsp::ColumnOption& o : a.column.options)
            if (o.kind == gsp::ColumnOption::Kind::Unique) unique.keys[it->first].push_back({names.of(a.column.name)});
      }
      set_key(table, std::move(key));
    }
  }
  if (schema.tables.empty())
    return base::unexpected(SchemaLoadError{K::Ddl, "No CREATE TABLE statements found in DDL"});
  for (const auto& [name, table] : schema.tables)
    for (const ForeignKeyDef& fk : table.foreign_keys)
      if (auto fault = foreign_key_fault(schema, name, table, fk, unique)) return base::unexpected(SchemaLoadError{K::Ddl, *fault});
  return schema;
}

}  // namespace schema
}  // namespace quorlane

// Stage 2 arms of parameters, columns, tables, DDL statements, SET, windows and data types.
#include <algorithm>
#include <array>
#include <string>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/unicode.hpp"
#include "sql/ast/aggregate_scope.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_custom_types.hpp"
#include "sql/generator/generator.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/statement_rules.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

// ---- parameters and columns

// The families of server variables @@name (@@version, @@session.sql_mode, @@ROWCOUNT,
// @@project_id): within one the names read the same variables.
constexpr std::array kServerVariableFamilies{kMysqlFamily | DialectSet::of(D::TiDB), kTsqlFamily, kBigQuery};

std::size_t server_variable_family(DialectType d) {
  std::size_t i = 0;
  while (i < kServerVariableFamilies.size() && !kServerVariableFamilies[i].has(d)) ++i;
  return i;
}

// A server variable is read only where the target is of the source's family: elsewhere the text
// fails, or reads another server's variable of the name. Refused by name.
Outcome server_variable_elsewhere(Expression& node, const Pair& pair) {
  const Parameter& p = node.get<Kind::Parameter>();
  if (p.style != PlaceholderStyle::DoubleAt || server_variable_family(pair.source) == server_variable_family(pair.target))
    return Outcome::decline();
  const std::string name = "@@" + (p.name ? std::string(std::string_view(*p.name)) : std::string());
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported(name, dialect_name(pair.target)))));
}

// A named DuckDB parameter is BigQuery's @name. A numbered one stays: BigQuery has no numbered
// @ form, and a bare "@" would lose the number.
Outcome duckdb_parameter_for_bigquery(Expression& node, const Pair& pair) {
  Parameter& p = node.get<Kind::Parameter>();
  if (!pair.from(kDuckDB) || !pair.to(kBigQuery) || !p.name ||
      (p.style != PlaceholderStyle::Dollar && p.style != PlaceholderStyle::DoubleDollar))
    return Outcome::decline();
  p.style = PlaceholderStyle::At;
  return Outcome::done(std::move(node));
}

// DuckDB reads STRAIGHT_JOIN as a column; MySQL only as a quoted one.
Outcome straight_join_column(Expression& node, const Pair& pair) {
  Column& c = node.get<Kind::Column>();
  if (!pair.from(kDuckDB) || c.table() || c.name.name != "STRAIGHT_JOIN" || !pair.to(DialectSet::of(D::DuckDB, D::MySQL)))
    return Outcome::decline();
  c.name.name = "straight_join";
  if (pair.to(kMySQL)) c.name.quoted = true;
  return Outcome::done(std::move(node));
}

// ---- Oracle's named constants of its binary floats, which other dialects would read as columns

struct FloatConstant {
  std::string_view name;
  std::optional<FloatSpecial> special;  // else the number
  std::string_view number;
  bool single;  // a BINARY_FLOAT
};

constexpr FloatConstant kOracleFloatConstants[] = {
    {"BINARY_DOUBLE_NAN", FloatSpecial::NaN, "", false},
    {"BINARY_DOUBLE_INFINITY", FloatSpecial::Infinity, "", false},
    {"BINARY_DOUBLE_MAX_NORMAL", std::nullopt, "1.7976931348623157E308", false},
    {"BINARY_DOUBLE_MIN_NORMAL", std::nullopt, "2.2250738585072014E-308", false},
    {"BINARY_DOUBLE_MAX_SUBNORMAL", std::nullopt, "2.2250738585072009E-308", false},
    {"BINARY_DOUBLE_MIN_SUBNORMAL", std::nullopt, "4.9406564584124654E-324", false},
    {"BINARY_FLOAT_NAN", FloatSpecial::NaN, "", true},
    {"BINARY_FLOAT_INFINITY", FloatSpecial::Infinity, "", true},
    {"BINARY_FLOAT_MAX_NORMAL", std::nullopt, "3.40282347E38", true},
    {"BINARY_FLOAT_MIN_NORMAL", std::nullopt, "1.17549435E-38", true},
    {"BINARY_FLOAT_MAX_SUBNORMAL", std::nullopt, "1.17549421E-38", true},
    {"BINARY_FLOAT_MIN_SUBNORMAL", std::nullopt, "1.40129846E-45", true},
};

// A bare name of one, as the value; refused where the target's doubles hold no such value.
Outcome oracle_float_constant(Expression& node, const Pair& pair) {
  const Column& c = node.get<Kind::Column>();
  if (!pair.from(kOracle) || pair.to(kOracle) || c.table() || c.name.quoted) return Outcome::decline();
  const auto* row = std::find_if(std::begin(kOracleFloatConstants), std::end(kOracleFloatConstants),
                                 [&c](const FloatConstant& k) { return iequals(k.name, c.name.name); });
  if (row == std::end(kOracleFloatConstants)) return Outcome::decline();
  if (!row->special) {
    // The cast is the target's as any other written in the source.
    return Outcome::done(
        rewrite_again(cast_node(num_lit(row->number), row->single ? DataType(DT::Float{24}) : DataType(DT::Double{})), pair));
  }
  std::optional<Expression> value = float_special(*row->special, pair.target);
  if (!value)
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(row->name, dialect_name(pair.target)))));
  return Outcome::done(std::move(*value));
}

// ---- T-SQL temporary tables (#t, ##t) are plain names elsewhere

bool leaves_tsql(const Pair& pair) { return pair.from(kTsqlFamily) && !pair.to(kTsqlFamily); }
bool is_temporary_name(const TableRef& t) { return !t.name.name.empty() && t.name.name.front() == '#'; }
void strip_hashes(TableRef& t) {
  const std::size_t n = t.name.name.find_first_not_of("#");
  t.name.name.erase(0, n == std::string::npos ? t.name.name.size() : n);
}

Outcome tsql_temporary_table(Expression& node, const Pair& pair) {
  TableRef& t = node.get<Kind::Table>();
  if (!leaves_tsql(pair) || !is_temporary_name(t)) return Outcome::decline();
  strip_hashes(t);
  return Outcome::done(std::move(node));
}

Outcome tsql_drop_temporary_tables(Expression& node, const Pair& pair) {
  DropTable& d = node.get<Kind::DropTable>();
  if (!leaves_tsql(pair)) return Outcome::decline();
  bool any = false;
  for (TableRef& t : d.names)
    if (is_temporary_name(t)) {
      strip_hashes(t);
      any = true;
    }
  return any ? Outcome::done(std::move(node)) : Outcome::decline();
}

Outcome tsql_create_temporary_table(Expression& node, const Pair& pair) {
  CreateTable& c = node.get<Kind::CreateTable>();
  if (!leaves_tsql(pair) || !is_temporary_name(c.name)) return Outcome::decline();
  strip_hashes(c.name);
  c.temporary = true;
  return Outcome::done(std::move(node));
}

// The source of a CREATE TABLE t (LIKE s) without column definitions.
TableConstraint::Like* like_source(CreateTable& c) {
  if (!c.columns.empty()) return nullptr;
  for (TableConstraint& k : c.constraints)
    if (auto* like = k.get_if<TableConstraint::Like>()) return like;
  return nullptr;
}

// CREATE TABLE t (LIKE s) as CREATE TABLE t AS SELECT * FROM s LIMIT 0.
Outcome create_like_as_query(Expression& node, const Pair& pair) {
  CreateTable& c = node.get<Kind::CreateTable>();
  if (!pair.to(DialectSet::of(D::DuckDB, D::SQLite, D::Drill))) return Outcome::decline();
  TableConstraint::Like* like = like_source(c);
  if (!like) return Outcome::decline();
  std::optional<TableRef> source = std::move(like->source);
  Select select;
  select.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  From from;
  from.expressions.push_back(Expression::make<Kind::Table>(std::move(*source)));
  select.from = std::move(from);
  Limit limit;
  limit.this_ = int_lit(0);
  select.limit = std::move(limit);
  c.constraints.clear();
  c.as_select = Expression::make<Kind::Select>(std::move(select));
  return Outcome::done(std::move(node));
}

// ---- CREATE TABLE ... LIKE and column comments (statement area)

// T-SQL copies a table's shape with SELECT TOP 0 * INTO t FROM s.
Outcome create_like_for_tsql(Expression& node, const Pair& pair) {
  CreateTable& c = node.get<Kind::CreateTable>();
  if (!pair.to(kTsqlFamily)) return Outcome::decline();
  TableConstraint::Like* like = like_source(c);
  if (!like) return Outcome::decline();
  TableRef source = std::move(like->source);
  source.alias = make_identifier("temp");
  Select select;
  select.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  From from;
  from.expressions.push_back(Expression::make<Kind::Table>(std::move(source)));
  select.from = std::move(from);
  SelectInto into;
  into.this_ = Expression::make<Kind::Table>(std::move(c.name));
  select.into = std::move(into);
  Top top;
  top.this_ = int_lit(0);
  select.top = std::move(top);
  return Outcome::done(Expression::make<Kind::Select>(std::move(select)));
}

// ClickHouse copies a table's structure with CREATE TABLE t AS s.
Outcome create_like_for_clickhouse(Expression& node, const Pair& pair) {
  CreateTable& c = node.get<Kind::CreateTable>();
  if (!pair.to(kClickHouse)) return Outcome::decline();
  TableConstraint::Like* like = like_source(c);
  if (!like) return Outcome::decline();
  Expression source = Expression::make<Kind::Table>(std::move(like->source));
  c.constraints.clear();
  c.as_select = std::move(source);
  return Outcome::done(std::move(node));
}

bool has_comment(const ColumnDef& col) {
  if (col.comment) return true;
  for (const ColumnConstraint& k : col.constraints)
    if (k.is<ColumnConstraint::Comment>()) return true;
  return false;
}

// DuckDB's CREATE TABLE takes no comments or table properties (COMMENT ON sets them).
Outcome comments_dropped_for_duckdb(Expression& node, const Pair& pair) {
  static constexpr DialectSet kSources = DialectSet::of(D::DuckDB) | kHiveFamily;
  CreateTable& c = node.get<Kind::CreateTable>();
  if (!pair.to(kDuckDB) || !pair.from(kSources)) return Outcome::decline();
  bool any = !c.properties.empty();
  for (const ColumnDef& col : c.columns) any = any || has_comment(col);
  if (!any) return Outcome::decline();
  for (ColumnDef& col : c.columns) {
    col.comment.reset();
    std::erase_if(col.constraints, [](const ColumnConstraint& k) { return k.is<ColumnConstraint::Comment>(); });
    std::erase(col.constraint_order, ColumnConstraintKind::Comment);
  }
  c.properties.clear();
  return Outcome::done(std::move(node));
}

// ---- a column's character set and collation

// The readers whose column takes a CHARACTER SET of its own; elsewhere a text holds every character
// in the table's one encoding, so the set says nothing a value keeps.
constexpr DialectSet kColumnCharacterSets = kMysqlFamily | DialectSet::of(D::TiDB, D::Teradata);

// Collation names, per family of dialects that reads them alike: how a binary collation (each
// character by its code) is named there, and how the family spells one (empty: its texts compare
// so unless told otherwise, and the clause is dropped). A collation of another kind (by letter
// case, accents, a language) has no named counterpart in another family and is refused there.
struct CollationFamily {
  DialectSet dialects;
  std::string_view binary_suffix;  // a name ending so (in any case) is binary
  std::string_view binary_name;    // or named so
  std::string_view written;        // the family's binary collation
  bool quoted;
};
constexpr CollationFamily kCollationFamilies[] = {
    {kMysqlFamily | DialectSet::of(D::TiDB), "_bin", "binary", "utf8mb4_bin", false},
    {DialectSet::of(D::PostgreSQL), "", "C", "C", true},
    {DialectSet::of(D::SQLite), "", "BINARY", "BINARY", false},
    {DialectSet::of(D::DuckDB), "", "BINARY", "", false},
    {kTsqlFamily, "_BIN2", "", "Latin1_General_BIN2", false},
};

const CollationFamily* collation_family(DialectType d) {
  for (const CollationFamily& f : kCollationFamilies)
    if (f.dialects.has(d)) return &f;
  return nullptr;
}

bool binary_collation(const CollationFamily& f, std::string_view name) {
  const bool suffix = !f.binary_suffix.empty() && name.size() >= f.binary_suffix.size() &&
                      iequals(name.substr(name.size() - f.binary_suffix.size()), f.binary_suffix);
  // T-SQL's older _BIN compares the first character by its code and the rest by bytes: binary too.
  const bool older = f.dialects.has(D::TSQL) && name.size() >= 4 && iequals(name.substr(name.size() - 4), "_BIN");
  return suffix || older || (!f.binary_name.empty() && iequals(name, f.binary_name));
}

Outcome column_character_sets_and_collations(Expression& node, const Pair& pair) {
  const CollationFamily* from = collation_family(pair.source);
  const CollationFamily* to = collation_family(pair.target);
  // Teradata's sets (LATIN, UNICODE) are named otherwise than MySQL's.
  static constexpr DialectSet kTeradataSets = DialectSet::of(D::Teradata);
  const bool sets_kept = pair.to(kColumnCharacterSets) && pair.from(kTeradataSets) == pair.to(kTeradataSets);
  CreateTable& c = node.get<Kind::CreateTable>();
  bool changed = false;
  for (ColumnDef& col : c.columns) {
    if (col.character_set && !sets_kept) {
      // Bytes are no text: the set that makes them so has no clause to drop into.
      if (iequals(*col.character_set, "binary"))
        return Outcome::done(unexpected(Error::unsupported("CHARACTER SET binary", dialect_name(pair.target))));
      col.character_set.reset();
      changed = true;
    }
    if (!from || !to || from == to) continue;
    for (auto k = col.constraints.begin(); k != col.constraints.end();) {
      const auto* collate = k->get_if<ColumnConstraint::Collate>();
      if (!collate) {
        ++k;
        continue;
      }
      const std::string name = collate->_0.name.str();
      // The collation a key's text column takes on the target is written for the target already.
      if (const std::string_view key = dialect_semantics(pair.target).key_text_collation; !key.empty() && name == key) {
        ++k;
        continue;
      }
      if (!binary_collation(*from, name))
        return Outcome::done(unexpected(Error::unsupported("COLLATE " + name, dialect_name(pair.target))));
      changed = true;
      if (to->written.empty()) {
        k = col.constraints.erase(k);
        std::erase(col.constraint_order, ColumnConstraintKind::Collate);
        continue;
      }
      *k = ColumnConstraint::Collate{Identifier{CompactText(to->written), to->quoted}};
      ++k;
    }
  }
  return changed ? Outcome::done(std::move(node)) : Outcome::decline();
}

// ---- ALTER TABLE ... RENAME

// Unquoted names fold case; a quoted one must match as written.
bool same_name(const Identifier& a, const Identifier& b) {
  if (a.quoted || b.quoted) return a.quoted == b.quoted && a.name == b.name;
  return iequals(a.name, b.name);
}
bool same_part(const std::optional<Identifier>& a, const std::optional<Identifier>& b) {
  return a ? b && same_name(*a, *b) : !b;
}

// sp_rename takes both names as string literals and reads brackets in the first: a quote or a
// closing bracket inside a name is doubled, or the name's text would end the literal and run.
std::string doubled(std::string_view text, char quote) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  return out;
}
std::string bracketed(const Identifier& id, bool brackets) {
  return brackets ? "[" + doubled(id.name.str(), ']') + "]" : id.name.str();
}

// sp_rename renames a table where it stands and cannot move it to another schema (nor take a
// schema in the new name): a new name in another schema, or one qualified for a table whose
// schema is not written, is refused rather than renamed in the wrong place.
Outcome rename_for_tsql(Expression& node, const Pair& pair) {
  AlterTable& a = node.get<Kind::AlterTable>();
  if (a.actions.empty() || !pair.to(kTsqlFamily)) return Outcome::decline();
  const auto* rename = a.actions.front().get_if<AlterTableAction::RenameTable>();
  if (!rename) return Outcome::decline();
  const TableRef& to = rename->_0;
  if ((to.schema && !same_part(to.schema, a.name.schema)) || (to.catalog && !same_part(to.catalog, a.name.catalog)))
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("RENAME TO a table in another schema", dialect_name(pair.target)))));
  std::string old;
  if (a.name.schema) {
    const bool brackets = a.name.schema->quoted || a.name.name.quoted;
    old = bracketed(*a.name.schema, brackets) + "." + bracketed(a.name.name, brackets);
  } else {
    old = bracketed(a.name.name, a.name.name.quoted);
  }
  Raw raw;
  raw.sql = "EXEC sp_rename '" + doubled(old, '\'') + "', '" + doubled(to.name.name.str(), '\'') + "'";
  return Outcome::done(Expression::make<Kind::Raw>(std::move(raw)));
}

// These targets rename within the table's own schema and take the new name unqualified. Only a
// new name in that same schema loses its qualifier: one naming another schema (or a table whose
// schema is not written) stays whole, so the engine refuses the move instead of renaming the
// table where it stands.
Outcome rename_unqualified(Expression& node, const Pair& pair) {
  static constexpr DialectSet kTargets =
      DialectSet::of(D::PostgreSQL, D::BigQuery, D::DuckDB, D::Redshift, D::Doris, D::StarRocks);
  AlterTable& a = node.get<Kind::AlterTable>();
  if (a.actions.empty() || !pair.to(kTargets)) return Outcome::decline();
  auto* rename = a.actions.front().get_if<AlterTableAction::RenameTable>();
  if (!rename || !rename->_0.schema) return Outcome::decline();
  if (!same_part(rename->_0.schema, a.name.schema) ||
      (rename->_0.catalog && !same_part(rename->_0.catalog, a.name.catalog)))
    return Outcome::decline();
  rename->_0.schema.reset();
  rename->_0.catalog.reset();
  return Outcome::done(std::move(node));
}

// ---- SET for DuckDB: SET VARIABLE

Outcome set_variable_for_duckdb(Expression& node, const Pair& pair) {
  SetStatement& s = node.get<Kind::SetStatement>();
  if (!pair.to(kDuckDB) || pair.from(kTsqlFamily)) return Outcome::decline();
  bool any = false;
  for (SetItem& item : s.items) {
    if (item.kind) continue;
    any = true;
    if (Identifier* id = item.name.get_if<Kind::Identifier>(); id && id->name.starts_with("VARIABLE "))
      id->name.erase(0, 9);
    item.kind = "VARIABLE";
  }
  return any ? Outcome::done(std::move(node)) : Outcome::decline();
}

Outcome setting_refused(const SetItem& item, const Pair& pair) {
  const Identifier* name = item.name.get_if<Kind::Identifier>();
  std::string feature = "SET";
  if (name) feature += " " + name->name;
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported(feature, dialect_name(pair.target)))));
}

// A PostgreSQL setting (statement_timeout, search_path, ...) is no MySQL variable: written under
// its own name it fails there, so it is refused by name. SET NAMES, CHARACTER SET, COLLATE and
// TRANSACTION mean the same in both.
Outcome postgres_setting_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.from(kPostgresPair) || !pair.to(kMySQL)) return Outcome::decline();
  for (const SetItem& item : node.get<Kind::SetStatement>().items) {
    const Identifier* name = item.name.get_if<Kind::Identifier>();
    if (name && (name->name == "NAMES" || name->name == "CHARACTER SET" || name->name == "COLLATE" ||
                 name->name == "TRANSACTION"))
      continue;
    return setting_refused(item, pair);
  }
  return Outcome::decline();
}

// MySQL's SET of a bare name sets a server setting (time_zone, sql_mode, ...), never a user
// variable, and a user variable (@x, as a dump saves @@time_zone before it changes it) is no name
// PostgreSQL or DuckDB has. DuckDB would keep the bare name as a variable of its own and leave its
// own setting as it was, so the rows after it differ: every item is refused by name.
Outcome mysql_setting_elsewhere(Expression& node, const Pair& pair) {
  if (!pair.from(kMysqlFamily) || !(pair.to(kPostgresPair) || pair.to(kDuckDB))) return Outcome::decline();
  const std::vector<SetItem>& items = node.get<Kind::SetStatement>().items;
  if (items.empty()) return Outcome::decline();
  return setting_refused(items.front(), pair);
}

// The settings DuckDB has under PostgreSQL's name and meaning.
constexpr std::array<std::string_view, 2> kSettingsDuckdbShares = {"search_path", "TimeZone"};

// PostgreSQL's SET names a setting, never a user variable: as SET VARIABLE it would set a variable
// and leave the setting as it was. A shared setting stays a setting; any other is one DuckDB lacks
// (it refuses unknown names, SET LOCAL, a list of values, NAMES and TRANSACTION), refused by name.
Outcome postgres_setting_for_duckdb(Expression& node, const Pair& pair) {
  if (!pair.from(kPostgresPair) || !pair.to(kDuckDB)) return Outcome::decline();
  const std::vector<SetItem>& items = node.get<Kind::SetStatement>().items;
  if (items.empty()) return Outcome::decline();
  const SetItem& item = items.front();
  const Identifier* name = item.name.get_if<Kind::Identifier>();
  // PostgreSQL writes one setting a statement: further items are the rest of its list of values.
  const bool shared = items.size() == 1 && name && (!item.kind || *item.kind == "SESSION") &&
                      std::ranges::any_of(kSettingsDuckdbShares, [&](std::string_view n) { return iequals(name->name, n); });
  return shared ? Outcome::done(std::move(node)) : setting_refused(item, pair);
}

// ---- data types

const std::string* custom_name(const Expression& node) {
  const auto* c = node.get<Kind::DataType>().get_if<DT::Custom>();
  return c ? &c->name : nullptr;
}

bool named_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (iequals(name, n)) return true;
  return false;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

// BigQuery's own type names, read as custom names, become the shared types.
Outcome bigquery_type_names(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  const std::string* name = custom_name(node);
  if (!name || !named_one_of(*name, {"bool", "int64", "bytes", "string", "float64", "numeric", "datetime"}))
    return Outcome::decline();
  return run_action(Action::BigqueryTypeNames, node, pair);
}

// A source's double where the target's FLOAT or REAL is single precision: every floating type of
// some sources, a bare FLOAT (FLOAT(53)) of others.
Outcome floats_as_doubles(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  const auto* f = node.get<Kind::DataType>().get_if<DT::Float>();
  if (!f) return Outcome::decline();
  const bool bare = !f->real_spelling && !f->precision;
  const DialectSemantics& from = dialect_semantics(pair.source);
  if (!from.floats_are_doubles && !(bare && from.bare_float_is_double)) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Double{})));
}

// The readers of FLOAT(M, D) and DOUBLE(M, D), a float of M digits, D of them after the point.
constexpr DialectSet kFloatDigits = kMysqlFamily | DialectSet::of(D::TiDB);

// FLOAT(p) counted in bits is a single float up to 24 and a double above: the width is written
// as a type, for a target that reads the precision otherwise or refuses it (REAL(10) is no type,
// and MariaDB's CAST takes no FLOAT(p)), in the dialect's own text as well.
Outcome float_precision_as_width(Expression& node, const Pair& pair) {
  const auto* f = node.get<Kind::DataType>().get_if<DT::Float>();
  const auto* d = node.get<Kind::DataType>().get_if<DT::Double>();
  // FLOAT(M, D) and DOUBLE(M, D) count digits, not bits: each value is rounded to D places as it is
  // stored, at most M digits, which only the readers of that form keep. Elsewhere the decimal of
  // that size stores the same values (a float of no size would keep every digit given it).
  if ((f && f->scale) || (d && d->scale)) {
    if (pair.to(kFloatDigits)) return Outcome::decline();
    return Outcome::done(Expression::make<Kind::DataType>(
        DataType(DT::Decimal{f ? f->precision : d->precision, f ? f->scale : d->scale})));
  }
  if (f && pair.source != pair.target && dialect_semantics(pair.source).float_is_decimal_number) {
    const std::uint32_t bits = f->precision ? *f->precision : f->real_spelling ? 63 : 126;
    // Past a double's 53 bits only a decimal of any size keeps every digit; elsewhere the double
    // keeps the range and the first 15 digits.
    if (bits > 53 && dialect_semantics(pair.target).bare_decimal_exact)
      return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Decimal{})));
    if (bits > 24) return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Double{})));
    // A single float's bits (a binary float's): the target's single float, which no CAST needs sized.
    DT::Float single;
    single.real_spelling = true;
    return Outcome::done(Expression::make<Kind::DataType>(DataType(std::move(single))));
  }
  if (!f || !f->precision || !dialect_semantics(pair.source).float_precision_in_bits)
    return Outcome::decline();
  if (*f->precision > 24) return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Double{})));
  DT::Float single;
  single.real_spelling = true;
  return Outcome::done(Expression::make<Kind::DataType>(DataType(std::move(single))));
}

// The targets whose exact decimals hold at most so many digits: a wider one would be refused there,
// or cut to a narrower size that drops digits, so it is refused by its size.
struct DecimalDigitLimit {
  DialectSet targets;
  std::uint32_t digits;
};
constexpr DecimalDigitLimit kDecimalDigitLimits[] = {
    {DialectSet::of(D::DuckDB, D::TSQL, D::Fabric, D::Snowflake, D::Oracle, D::Redshift, D::Spark, D::Databricks,
                    D::Hive, D::Trino, D::Presto, D::Athena),
     38},
    {kMysqlFamily, 65},
};

Outcome decimal_past_target_digits(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  const auto* d = node.get<Kind::DataType>().get_if<DT::Decimal>();
  if (!d || !d->precision) return Outcome::decline();
  for (const DecimalDigitLimit& limit : kDecimalDigitLimits) {
    if (!pair.to(limit.targets) || *d->precision <= limit.digits) continue;
    std::string size = "DECIMAL(" + std::to_string(*d->precision);
    if (d->scale) size += ", " + std::to_string(*d->scale);
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported(size + ")", dialect_name(pair.target)))));
  }
  return Outcome::decline();
}

// BigQuery's NUMERIC has 9 decimals and BIGNUMERIC 38; a bare DECIMAL elsewhere takes the
// target's own scale (DuckDB's 3, say) and drops digits. PostgreSQL's bare NUMERIC keeps every
// digit and stays.
Outcome bigquery_numeric_precision(Expression& node, const Pair& pair) {
  if (!pair.from(kBigQuery) || pair.to(kBigQuery)) return Outcome::decline();
  const DataType& type = node.get<Kind::DataType>();
  if (pair.to(kPostgreSQL) && type.is<DataType::Decimal>()) return Outcome::decline();
  const bool wide = pair.to(DialectSet::of(D::PostgreSQL, D::SQLite));
  std::optional<DataType> t = bigquery_decimal_with_precision(type, wide);
  // A target whose decimals hold fewer digits than BIGNUMERIC's 76 (38 after the point) has no type for it.
  if (!t && !wide && bigquery_decimal_with_precision(type, true))
    return Outcome::done(Result<Expression>(unexpected(Error::unsupported("BIGNUMERIC", dialect_name(pair.target)))));
  if (!t) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::DataType>(std::move(*t)));
}

bool is_tsql_type_name(std::string_view name) {
  return named_one_of(name, {"bit", "real", "money", "smallmoney", "numeric", "image", "rowversion", "datetime2",
                             "datetimeoffset", "uniqueidentifier"}) ||
         (starts_with_ci(name, "numeric(") && name.ends_with(")")) || starts_with_ci(name, "datetime2(") ||
         (name.size() >= 5 && starts_with_ci(name, "time("));
}

// T-SQL's type names and spellings for other engines. Between T-SQL dialects they stay: REAL
// spelled FLOAT there would be a double, MONEY a narrower decimal. REAL keeps its spelling
// everywhere. A bare FLOAT is FLOAT(53), a double.
Outcome tsql_type_names(Expression& node, const Pair& pair) {
  if (!pair.from(DialectSet::of(D::TSQL)) || pair.to(kTsqlFamily)) return Outcome::decline();
  const DataType& t = node.get<Kind::DataType>();
  bool holds = t.is<DT::TinyInt>();
  if (const auto* i = t.get_if<DT::Int>()) holds = i->integer_spelling && pair.to(kSparkPair);
  if (const auto* f = t.get_if<DT::Float>()) holds = !f->real_spelling;
  if (const auto* c = t.get_if<DT::Custom>()) holds = is_tsql_type_name(c->name);
  return holds ? run_action(Action::TsqlTypeNames, node, pair) : Outcome::decline();
}

// T-SQL's BIT is a number, 0 or 1, where these targets' BIT is a string of bits (MySQL's reads back
// as bytes, PostgreSQL's takes no integer): the small integer holds and reads back its values.
constexpr DialectSet kBitIsBitString = DialectSet::of(D::PostgreSQL, D::Redshift, D::DuckDB) | kMysqlFamily;

Outcome tsql_bit_as_number(Expression& node, const Pair& pair) {
  if (!pair.from(kTsqlFamily) || !pair.to(kBitIsBitString)) return Outcome::decline();
  const auto* b = node.get<Kind::DataType>().get_if<DT::Bit>();
  if (!b || b->length) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::SmallInt{})));
}

// CHAR CHARACTER SET binary (CONVERT ... USING binary) is a byte string, as a cast to BINARY is:
// the target's byte type, where the words do not read.
Outcome binary_character_set(Expression& node, const Pair& pair) {
  const auto* c = node.get<Kind::DataType>().get_if<DT::CharacterSet>();
  if (!c || pair.to(kCastCharacterSets) || !iequals(c->name, "binary")) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Binary{})));
}

// ClickHouse's integer types by their width in bits, which other readers take otherwise (INT8 is
// PostgreSQL's BIGINT) or not at all: each the standard type of its width, an unsigned one the
// next wider type that holds all its values.
struct ClickHouseInteger {
  std::string_view name;
  DataType (*type)();
};
constexpr ClickHouseInteger kClickHouseIntegers[] = {
    {"Int8", [] { return DataType(DT::TinyInt{}); }},
    {"Int16", [] { return DataType(DT::SmallInt{}); }},
    {"Int32", [] { return DataType(DT::Int{}); }},
    {"Int64", [] { return DataType(DT::BigInt{}); }},
    {"UInt8", [] { return DataType(DT::SmallInt{}); }},
    {"UInt16", [] { return DataType(DT::Int{}); }},
    {"UInt32", [] { return DataType(DT::BigInt{}); }},
    {"UInt64", [] { return DataType(DT::Decimal{20u, 0u}); }},
};

// ClickHouse's DecimalNN(s): the decimal of as many digits as NN bits hold, s of them after the point.
struct ClickHouseDecimal {
  std::string_view name;
  std::uint32_t precision;
};
constexpr ClickHouseDecimal kClickHouseDecimals[] = {
    {"Decimal32", 9}, {"Decimal64", 18}, {"Decimal128", 38}, {"Decimal256", 76}};

std::optional<DataType> clickhouse_decimal(std::string_view name) {
  for (const ClickHouseDecimal& d : kClickHouseDecimals) {
    if (name.size() < d.name.size() + 2 || !starts_with_ci(name, d.name) || name[d.name.size()] != '(' ||
        !name.ends_with(")"))
      continue;
    const std::optional<std::uint32_t> scale =
        parse_u32(quorlane::base::trim_white_space(name.substr(d.name.size() + 1, name.size() - d.name.size() - 2)));
    if (!scale || *scale > d.precision) return std::nullopt;
    return DataType(DT::Decimal{d.precision, *scale});
  }
  return std::nullopt;
}

Outcome clickhouse_integer_types(Expression& node, const Pair& pair) {
  if (!pair.from(kClickHouse) || pair.to(kClickHouse)) return Outcome::decline();
  DataType& t = node.get<Kind::DataType>();
  DataType* named = &t;
  if (auto* n = t.get_if<DT::Nullable>()) named = &*n->inner;
  const auto* c = named->get_if<DT::Custom>();
  if (!c) return Outcome::decline();
  if (std::optional<DataType> decimal = clickhouse_decimal(c->name)) {
    *named = std::move(*decimal);
    // The rules after this one do not see the type it answers: a size past the target's is refused here.
    if (Outcome o = decimal_past_target_digits(node, pair); o.tag() != Outcome::Tag::Decline) return o;
    return Outcome::done(std::move(node));
  }
  for (const ClickHouseInteger& i : kClickHouseIntegers) {
    if (!iequals(c->name, i.name)) continue;
    *named = i.type();
    return Outcome::done(std::move(node));
  }
  return Outcome::decline();
}

// Type words some readers keep as names that mean another type in their own dialect: the Hive
// family's LONG is a 64-bit integer, Spark's BYTE and SHORT its 8- and 16-bit ones, Oracle's LONG a
// text of up to 2 GB (its large text's kind) and LONG RAW as many bytes, and DuckDB's 128-bit
// integers the names the other targets' tables know them by.
struct SourceTypeWord {
  DialectSet sources;
  std::string_view name;
  DataType (*type)();
};
const SourceTypeWord kSourceTypeWords[] = {
    {kHiveFamily, "LONG", [] { return DataType(DT::BigInt{}); }},
    {kSparkPair, "BYTE", [] { return DataType(DT::TinyInt{}); }},
    {kSparkPair, "SHORT", [] { return DataType(DT::SmallInt{}); }},
    {kOracle, "LONG", [] { return custom_type("CLOB"); }},
    {kOracle, "LONG RAW", [] { return DataType(DT::VarBinary{}); }},
    {kDuckDB, "HUGEINT", [] { return custom_type("INT128"); }},
    {kDuckDB, "UHUGEINT", [] { return custom_type("UINT128"); }},
};

Outcome source_type_words(Expression& node, const Pair& pair) {
  if (pair.source == pair.target) return Outcome::decline();
  const auto* c = node.get<Kind::DataType>().get_if<DT::Custom>();
  if (!c) return Outcome::decline();
  for (const SourceTypeWord& w : kSourceTypeWords) {
    if (!pair.from(w.sources) || !iequals(c->name, w.name)) continue;
    DataType meant = w.type();
    // A refusal names the type as the source wrote it.
    if (const auto* other = meant.get_if<DT::Custom>()) {
      const std::string other_name = upper(other->name);
      if (custom_type_spelling(pair.target, other_name, other_name).action == CustomTypeSpelling::Action::Refuse)
        return Outcome::done(Result<Expression>(unexpected(Error::unsupported(upper(c->name), dialect_name(pair.target)))));
    }
    return Outcome::done(Expression::make<Kind::DataType>(std::move(meant)));
  }
  return Outcome::decline();
}

// Oracle's VARCHAR2 and NVARCHAR2, also met in the generic dialect.
Outcome oracle_character_types(Expression& node, const Pair& pair) {
  if (!pair.from(DialectSet::of(D::Oracle, D::Generic)) || pair.to(kOracle)) return Outcome::decline();
  const std::string* name = custom_name(node);
  if (!name) return Outcome::decline();
  const std::string_view n = *name;
  const bool holds = iequals(n, "varchar2") || iequals(n, "nvarchar2") || starts_with_ci(n, "varchar2(") ||
                     starts_with_ci(n, "nvarchar2(");
  return holds ? run_action(Action::OracleCharacterTypes, node, pair) : Outcome::decline();
}

// Oracle's NUMBER, also met in the generic dialect, is a decimal elsewhere: NUMBER(p[, s]) that
// DECIMAL (a * precision the widest, 38), a bare NUMBER, which holds any number, the target's
// widest. No other reader takes NUMBER for the same type.
Outcome oracle_number_type(Expression& node, const Pair& pair) {
  static constexpr DialectSet kNumberReaders = DialectSet::of(D::Oracle, D::Generic);
  if (!pair.from(kNumberReaders) || pair.to(kNumberReaders)) return Outcome::decline();
  const std::string* name = custom_name(node);
  if (!name) return Outcome::decline();
  if (iequals(*name, "number")) {
    std::optional<DataType> widest = any_size_decimal(pair);
    return Outcome::done(Expression::make<Kind::DataType>(widest ? std::move(*widest) : DataType(DT::Decimal{})));
  }
  const std::string_view n = *name;
  if (!starts_with_ci(n, "number(") || !n.ends_with(")")) return Outcome::decline();
  const std::string_view inner = n.substr(7, n.size() - 8);
  const std::size_t comma = inner.find(',');
  auto argument = [](std::string_view text) -> std::optional<std::uint32_t> {
    text = quorlane::base::trim_white_space(text);
    if (text == "*") return 38u;
    return parse_u32(text);
  };
  const std::optional<std::uint32_t> precision = argument(inner.substr(0, comma));
  const std::optional<std::uint32_t> scale =
      comma == std::string_view::npos ? std::optional<std::uint32_t>(0u) : argument(inner.substr(comma + 1));
  if (!precision || !scale) return Outcome::decline();
  return Outcome::done(Expression::make<Kind::DataType>(DataType(DT::Decimal{*precision, *scale})));
}

// A custom type whose row for the target spells a built-in type is that type from here on: the
// rules after this one (cast targets, zoned timestamps) then see the kind it will be written as,
// and the written text reads back as the same tree.
Outcome custom_rows_as_builtin(Expression& node, const Pair& pair) {
  const auto* c = node.get<Kind::DataType>().get_if<DT::Custom>();
  if (!c) return Outcome::decline();
  // A STRING that is no text type in the source is none in a target that reads it alike.
  if (pair.from(kNumericAffinityString) && pair.to(kNumericAffinityString) &&
      (iequals(c->name, "string") || starts_with_ci(c->name, "string(")))
    return Outcome::decline();
  // MySQL's UNSIGNED is written as BIGINT but does not hold BIGINT's values (a negative wraps): it
  // keeps its name for the cast rules that tell the two apart.
  if (pair.from(kMysqlPair) && iequals(c->name, "unsigned")) return Outcome::decline();
  // So too the unsigned types whose bounds a safe cast's guard knows: it tests them by their name.
  if (is_whole_type(node.get<Kind::DataType>(), WholeReader::TryCasts)) return Outcome::decline();
  auto kind = generator::custom_type_as_builtin(pair.target, c->name, true);
  return kind ? Outcome::done(Expression::make<Kind::DataType>(std::move(*kind))) : Outcome::decline();
}

// ---- function calls tested before the name match

// DuckDB's JSON_VALID(x) is the IS JSON test of the Trino family.
Outcome json_valid_for_trino(Expression& node, const Pair& pair) {
  Function& f = node.get<Kind::Function>();
  if (f.args.size() != 1 || !pair.from(kDuckDB) || !pair.to(kTrinoFamily) || upper_name(f.name) != "JSON_VALID")
    return Outcome::decline();
  IsJson test;
  test.this_ = std::move(f.args[0]);
  return Outcome::done(Expression::make<Kind::IsJson>(std::move(test)));
}

// ---- windows

Over& over_of(Expression& node) { return node.get<Kind::WindowFunction>().over; }

// BigQuery refuses NULLS FIRST / LAST in the windows of most functions.
Outcome window_nulls_for_bigquery(Expression& node, const Pair& pair) {
  WindowFunction& w = node.get<Kind::WindowFunction>();
  if (!pair.to(kBigQuery) || w.this_.is(Kind::RowNumber)) return Outcome::decline();
  bool any = false;
  for (const Ordered& o : w.over.order_by) any = any || o.nulls_first.has_value();
  if (!any) return Outcome::decline();
  for (Ordered& o : w.over.order_by) o.nulls_first.reset();
  return Outcome::done(std::move(node));
}

// A rule that gave an aggregate a default (COALESCE(agg, d)) wrote it inside the window it stands
// under, which no dialect reads: the default goes around the window.
Outcome default_outside_window(Expression& node, const Pair&) {
  WindowFunction& w = node.get<Kind::WindowFunction>();
  VarArgFunc* c = w.this_.get_if<Kind::Coalesce>();
  if (!c || c->expressions.empty() || !is_aggregate_node(c->expressions.front())) return Outcome::decline();
  Expression call = std::move(c->expressions.front());
  Expression defaulted = std::move(w.this_);
  w.this_ = std::move(call);
  defaulted.get<Kind::Coalesce>().expressions.front() = std::move(node);
  return Outcome::done(std::move(defaulted));
}

// MySQL sorts NULL first in ascending order, DuckDB last: a key in front puts NULL last.
Outcome window_null_order_for_mysql(Expression& node, const Pair& pair) {
  if (!pair.from(kDuckDB) || !pair.to(kMySQL)) return Outcome::decline();
  Over& over = over_of(node);
  if (over.frame && over.frame->kind != WindowFrameKind::Rows) return Outcome::decline();
  bool any = false;
  for (const Ordered& o : over.order_by) any = any || !o.desc;
  if (!any) return Outcome::decline();
  std::vector<Ordered> keys;
  for (Ordered& o : over.order_by) {
    if (!o.desc) {
      IsNull test;
      test.this_ = o.this_.clone();
      Ordered key;
      key.this_ = case_node(std::nullopt, when_of(Expression::make<Kind::IsNull>(std::move(test)), num_lit("1")),
                            num_lit("0"));
      keys.push_back(std::move(key));
    }
    o.nulls_first.reset();
    keys.push_back(std::move(o));
  }
  over.order_by = std::move(keys);
  return Outcome::done(std::move(node));
}

std::optional<bool>* ignore_nulls_of(Expression& f) {
  if (ValueFunc* v = f.get_if<Kind::FirstValue>()) return &v->ignore_nulls;
  if (ValueFunc* v = f.get_if<Kind::LastValue>()) return &v->ignore_nulls;
  return nullptr;
}

bool is_whole_partition(const WindowFrame& f) {
  return f.kind == WindowFrameKind::Rows && f.start.is<WindowFrameBound::UnboundedPreceding>() && f.end &&
         f.end->is<WindowFrameBound::UnboundedFollowing>() && !f.exclude;
}

// RESPECT NULLS is the default these targets cannot spell.
bool drop_respect_nulls(Expression& node, DialectSet targets, const Pair& pair) {
  std::optional<bool>* ignore = ignore_nulls_of(node.get<Kind::WindowFunction>().this_);
  if (!ignore || !*ignore || **ignore || !pair.to(targets)) return false;
  ignore->reset();
  return true;
}

// Snowflake's value functions see the whole partition without a frame; elsewhere that frame is
// written out.
Outcome snowflake_value_function_frame(Expression& node, const Pair& pair) {
  WindowFunction& w = node.get<Kind::WindowFunction>();
  if (!pair.from(kSnowflake) ||
      !(w.this_.is(Kind::FirstValue) || w.this_.is(Kind::LastValue) || w.this_.is(Kind::NthValue)))
    return Outcome::decline();
  if (w.over.frame && is_whole_partition(*w.over.frame) && pair.to(kSnowflake)) {
    w.over.frame.reset();
    return Outcome::done(std::move(node));
  }
  if (!w.over.frame && !pair.to(kSnowflake)) {
    WindowFrame f;
    f.kind = WindowFrameKind::Rows;
    f.start = WindowFrameBound(WindowFrameBound::UnboundedPreceding{});
    f.end = WindowFrameBound(WindowFrameBound::UnboundedFollowing{});
    w.over.frame = std::move(f);
    return Outcome::done(std::move(node));
  }
  if (drop_respect_nulls(node, kSQLite, pair)) return Outcome::done(std::move(node));
  return Outcome::skip_rest();
}

Outcome respect_nulls_dropped(Expression& node, const Pair& pair) {
  return drop_respect_nulls(node, DialectSet::of(D::PostgreSQL, D::SQLite), pair) ? Outcome::done(std::move(node))
                                                                                   : Outcome::decline();
}

// An aggregate's KEEP (DENSE_RANK FIRST | LAST ORDER BY ...) takes the rows of the first or last rank
// alone; a target without the clause would aggregate every row, so it is refused by name.

Outcome keep_refused_elsewhere(Expression& node, const Pair& pair) {
  if (!node.get<Kind::WindowFunction>().keep || dialect_semantics(pair.target).keep_dense_rank) return Outcome::decline();
  return Outcome::done(Result<Expression>(unexpected(Error::unsupported("KEEP (DENSE_RANK ...)", dialect_name(pair.target)))));
}

// ---- table samples without a method

// Snowflake prints a sample without a method keyword and without percent or unit markers.
bool quiet_sample_for_snowflake(OptBox<Sample>& sample, const Pair& pair) {
  if (pair.from(kSnowflake) || !pair.to(kSnowflake) || !sample || sample->explicit_method) return false;
  sample->suppress_method_output = true;
  sample->unit_after_size = false;
  sample->is_percent = false;
  return true;
}

Outcome table_sample_for_snowflake(Expression& node, const Pair& pair) {
  return quiet_sample_for_snowflake(node.get<Kind::TableSample>().sample, pair) ? Outcome::done(std::move(node))
                                                                               : Outcome::decline();
}

// DuckDB's default method differs by the size's unit; the method is written out.
Outcome table_sample_for_duckdb(Expression& node, const Pair& pair) {
  OptBox<Sample>& sample = node.get<Kind::TableSample>().sample;
  if (!pair.to(kDuckDB) || !sample || sample->explicit_method) return Outcome::decline();
  sample->method = SampleMethod::Reservoir;
  sample->explicit_method = true;
  return Outcome::done(std::move(node));
}

Outcome table_sample_of_table_for_snowflake(Expression& node, const Pair& pair) {
  return quiet_sample_for_snowflake(node.get<Kind::Table>().table_sample, pair) ? Outcome::done(std::move(node))
                                                                               : Outcome::decline();
}

constexpr std::array kFunctionRules{&json_valid_for_trino};

}  // namespace

std::optional<std::pair<std::string, bool>> collation_on_target(std::string_view name, DialectType source,
                                                                DialectType target) {
  const CollationFamily* from = collation_family(source);
  const CollationFamily* to = collation_family(target);
  if (from == to) return std::pair<std::string, bool>{std::string(name), false};
  if (!from || !to || !binary_collation(*from, name)) return std::nullopt;
  return std::pair<std::string, bool>{std::string(to->written), to->quoted};
}

bool collation_compares_otherwise(std::string_view name, DialectType source, DialectType target) {
  const CollationFamily* from = collation_family(source);
  const CollationFamily* to = collation_family(target);
  return from && to && from != to && !binary_collation(*from, name);
}

#define QL_RULE_LIST(name, ...)                                  \
  namespace {                                                    \
  constexpr std::array name##_rows{__VA_ARGS__};                 \
  }                                                              \
  const std::span<const Rule> name{name##_rows.data(), name##_rows.size()};

QL_RULE_LIST(kParameterRules, &server_variable_elsewhere, &duckdb_parameter_for_bigquery)
QL_RULE_LIST(kColumnRules, &straight_join_column, &oracle_float_constant)
QL_RULE_LIST(kTableRules, &tsql_temporary_table, &table_sample_of_table_for_snowflake)
QL_RULE_LIST(kTableSampleRules, &table_sample_for_snowflake, &table_sample_for_duckdb)
QL_RULE_LIST(kDropTableRules, &tsql_drop_temporary_tables)
QL_RULE_LIST(kCreateTableRules, &tsql_create_temporary_table, &create_like_as_query, &create_like_for_tsql,
             &create_like_for_clickhouse, &comments_dropped_for_duckdb,
             &column_character_sets_and_collations)
QL_RULE_LIST(kAlterTableRules, &rename_for_tsql, &rename_unqualified)
QL_RULE_LIST(kSetRules, &mysql_setting_elsewhere, &postgres_setting_for_duckdb, &set_variable_for_duckdb, &postgres_setting_for_mysql)
QL_RULE_LIST(kDataTypeRules, &floats_as_doubles, &float_precision_as_width, &bigquery_type_names, &bigquery_numeric_precision, &tsql_type_names, &tsql_bit_as_number, &oracle_character_types,
             &oracle_number_type, &clickhouse_integer_types, &source_type_words, &decimal_past_target_digits, &binary_character_set, &custom_rows_as_builtin)
QL_RULE_LIST(kWindowRules, &keep_refused_elsewhere, &default_outside_window, &window_nulls_for_bigquery, &window_null_order_for_mysql, &snowflake_value_function_frame,
             &respect_nulls_dropped)
#undef QL_RULE_LIST

const std::span<const Rule> kFunctionArmRules{kFunctionRules.data(), kFunctionRules.size()};

namespace {
// The first test of each of these rules, as data: Columns and Tables are most of a script.
constexpr std::array kGates{
    RuleGate{&straight_join_column, kDuckDB, DialectSet::of(D::DuckDB, D::MySQL)},
    RuleGate{&oracle_float_constant, kOracle, ~kOracle},
    RuleGate{&tsql_temporary_table, kTsqlFamily, ~kTsqlFamily},
    RuleGate{&table_sample_of_table_for_snowflake, ~kSnowflake, kSnowflake},
};
}  // namespace

const std::span<const RuleGate> kArmGates{kGates.data(), kGates.size()};

namespace {
// The node tests of the table and type rules, as data: every statement names tables, and every
// cast a type, that none of them rewrites.
bool names_temporary_table(const Expression& node) {
  const TableRef* t = node.get_if<Kind::Table>();
  return t && is_temporary_name(*t);
}
bool samples_without_method(const Expression& node) {
  const TableRef* t = node.get_if<Kind::Table>();
  return t && t->table_sample && !t->table_sample->explicit_method;
}
const DataType* type_of(const Expression& node) { return node.get_if<Kind::DataType>(); }
bool names_bigquery_type(const Expression& node) {
  const std::string* name = custom_name(node);
  return name && named_one_of(*name, {"bool", "int64", "bytes", "string", "float64", "numeric", "datetime"});
}
bool bare_decimal_or_custom(const Expression& node) {
  const DataType* t = type_of(node);
  if (!t) return false;
  if (const auto* d = t->get_if<DT::Decimal>()) return !d->precision && !d->scale;
  return t->is<DT::Custom>();
}
bool spells_tsql_type(const Expression& node) {
  const DataType* t = type_of(node);
  if (!t) return false;
  if (const auto* i = t->get_if<DT::Int>()) return i->integer_spelling;
  if (const auto* f = t->get_if<DT::Float>()) return !f->real_spelling;
  if (const auto* c = t->get_if<DT::Custom>()) return is_tsql_type_name(c->name);
  return t->is<DT::TinyInt>();
}
bool names_oracle_character_type(const Expression& node) {
  const std::string* name = custom_name(node);
  if (!name) return false;
  const std::string_view n = *name;
  return iequals(n, "varchar2") || iequals(n, "nvarchar2") || starts_with_ci(n, "varchar2(") ||
         starts_with_ci(n, "nvarchar2(");
}
bool names_oracle_number(const Expression& node) {
  const std::string* name = custom_name(node);
  return name && (iequals(*name, "number") || (starts_with_ci(*name, "number(") && name->ends_with(")")));
}
bool binary_character_set_type(const Expression& node) {
  const DataType* t = type_of(node);
  const auto* c = t ? t->get_if<DT::CharacterSet>() : nullptr;
  return c && iequals(c->name, "binary");
}
bool names_oracle_float_constant(const Expression& node) {
  const Column& c = node.get<Kind::Column>();
  return !c.table() && !c.name.quoted && starts_with_ci(c.name.name, "BINARY_");
}
bool is_custom_type(const Expression& node) {
  const DataType* t = type_of(node);
  return t && t->is<DT::Custom>();
}
constexpr std::array kScreens{
    RuleScreen{&tsql_temporary_table, &names_temporary_table},
    RuleScreen{&table_sample_of_table_for_snowflake, &samples_without_method},
    RuleScreen{&bigquery_type_names, &names_bigquery_type},
    RuleScreen{&bigquery_numeric_precision, &bare_decimal_or_custom},
    RuleScreen{&tsql_type_names, &spells_tsql_type},
    RuleScreen{&oracle_character_types, &names_oracle_character_type},
    RuleScreen{&oracle_number_type, &names_oracle_number},
    RuleScreen{&binary_character_set, &binary_character_set_type},
    RuleScreen{&custom_rows_as_builtin, &is_custom_type},
    RuleScreen{&oracle_float_constant, &names_oracle_float_constant},
};
}  // namespace

const std::span<const RuleScreen> kStatementArmScreens{kScreens.data(), kScreens.size()};

}  // namespace vernatic::normalise

/*
 * Builds the SQL lines that reverse schema changes, in the form each dialect accepts, while
 * tracking how the script alters the tables. A Writer copies the schema and takes one row of the
 * dialect table; its const methods look up a table or column in that copy and turn what they find
 * into text. The apply methods then carry the change into the copy, so they have to run after the
 * undo lines of the same change are built, or those lines would describe the state after it. What
 * the catalogue can't supply ends up as a placeholder, a "--" line or an empty optional.
 */
#include "engine/migration/undo.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/schema/tools.hpp"
#include "sql/reserved.hpp"

namespace quorlane::migration::undo {

namespace {

// Each row of dialects.def expands to one Forms initializer. The values are matched by position,
// so the macro's parameters, the rows and the fields of Forms have to keep the same order.
constexpr std::array<Forms, gsp::kDialectCount> kForms = {{
#define QL_UNDO_FORMS(d, open, close, column_change, null_change, default_change, rename_column, rename_table,  \
                      keeps_schema, drop_index, index_in_table_schema, add_column, place_column, create_table,   \
                      drop_constraint, constraint_names)                                                         \
  {gsp::Dialect::d,         open,                                                                                \
   close,                   ColumnChange::column_change,                                                         \
   NullChange::null_change, DefaultChange::default_change,                                                       \
   RenameColumn::rename_column, RenameTable::rename_table,                                                       \
   keeps_schema,            DropIndex::drop_index,                                                               \
   index_in_table_schema,   add_column,                                                                          \
   place_column,            CreateTable::create_table,                                                           \
   DropConstraint::drop_constraint, ConstraintNames::constraint_names},
#include "engine/migration/dialects.def"
#undef QL_UNDO_FORMS
}};

// forms() indexes the table by the enum's value, so row i has to describe dialect i. A row left
// out leaves a zero-filled entry at the end, whose dialect reads as value 0 and fails this check
// at compile time.
constexpr bool rows_in_dialect_order() {
  for (std::size_t i = 0; i < kForms.size(); ++i)
    if (static_cast<std::size_t>(kForms[i].dialect) != i) return false;
  return true;
}
static_assert(rows_in_dialect_order(), "dialects.def lists every dialect of the general parser, in its order");

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : "") + parts[i];
  return out;
}

// The qualifier of a dotted name with another last part, as SQL.
std::string with_last(const gsp::ObjectName& qualified, const gsp::Ident& last) {
  // With app.users and idx the loop copies "app." and the result is app.idx. A name of one part
  // has no qualifier, so the last part stands alone.
  std::string out;
  for (std::size_t i = 0; i + 1 < qualified.parts.size(); ++i) out += gsp::to_sql(qualified.parts[i]) + ".";
  return out + gsp::to_sql(last);
}

// add_column_back() recognises lines made here by their leading "--", so the prefix has to stay at
// the very start.
std::string comment(std::string_view text) { return "-- " + std::string(text); }

bool has_option(const gsp::ColumnDef& c, gsp::ColumnOption::Kind k) {
  return std::any_of(c.options.begin(), c.options.end(), [&](const gsp::ColumnOption& o) { return o.kind == k; });
}

// Takes the bare values and not the SQL text, because the catalogue holds names without quotes;
// Writer::name() adds quotes again where a name needs them.
std::vector<std::string> ident_values(const std::vector<gsp::IndexColumn>& cols) {
  std::vector<std::string> out;
  for (const auto& c : cols) out.push_back(c.name.value);
  return out;
}
std::vector<std::string> ident_values(const std::vector<gsp::Ident>& ids) {
  std::vector<std::string> out;
  for (const auto& i : ids) out.push_back(i.value);
  return out;
}

// Ignores case for ASCII letters, so ID matches id; other letters have to match exactly.
bool names_column(const std::vector<std::string>& names, std::string_view column) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return base::ascii_iequals(n, column); });
}

// A column written without a type gets an empty type text, which definition() leaves out. PRIMARY
// KEY on the column counts as NOT NULL, so "id INT PRIMARY KEY" is stored as not nullable.
schema::ColumnDef column_of(const gsp::ColumnDef& c) {
  using O = gsp::ColumnOption::Kind;
  schema::ColumnDef out;
  out.name = c.name.value;
  out.type = c.type ? gsp::to_sql(*c.type) : std::string();
  out.nullable = !has_option(c, O::NotNull) && !has_option(c, O::PrimaryKey);
  return out;
}

// The keys a column definition declares on itself.
void column_keys(const gsp::ColumnDef& c, schema::TableDef& t) {
  using O = gsp::ColumnOption::Kind;
  for (const gsp::ColumnOption& o : c.options) {
    if (o.kind == O::PrimaryKey) t.primary_key = std::vector<std::string>{c.name.value};
    if (o.kind == O::References && o.name.last())
      t.foreign_keys.push_back({{c.name.value}, {o.name.last()->value, ident_values(o.columns)}});
  }
}

// Table-level keys. A primary key also marks its columns not nullable, which works on columns
// already in t.columns; apply() therefore adds the columns of a new table before it passes its
// constraints here.
void constraint_keys(const gsp::TableConstraint& c, schema::TableDef& t) {
  using C = gsp::TableConstraint::Kind;
  if (c.kind == C::PrimaryKey) {
    t.primary_key = ident_values(c.columns);
    for (schema::ColumnDef& col : t.columns)
      if (names_column(*t.primary_key, col.name)) col.nullable = false;
  }
  if (c.kind == C::ForeignKey && c.foreign_table.last())
    t.foreign_keys.push_back({ident_values(c.columns), {c.foreign_table.last()->value, ident_values(c.referred_columns)}});
}

}  // namespace

// Reads the text from its end: "INT NOT NULL" loses NULL, then NOT, which sets not_null, and INT
// goes to the parser. "INT NULL" loses NULL alone and not_null stays false. Text with nothing left
// before these words, or whose rest does not parse as a type, gives nothing.
std::optional<WrittenType> written_type(std::string_view text, gsp::Dialect d) {
  std::string_view rest = base::trim_white_space(text);
  WrittenType out;
  auto drop_word = [&](std::string_view word) {
    if (rest.size() < word.size() || !base::ascii_iequals(rest.substr(rest.size() - word.size()), word)) return false;
    const std::string_view before = rest.substr(0, rest.size() - word.size());
    // The word has to stand alone: in "MYNULL" the byte before NULL is not white space, so nothing
    // is cut off.
    if (!before.empty() && !base::is_white_byte(static_cast<unsigned char>(before.back()))) return false;
    rest = base::trim_white_space(before);
    return true;
  };
  if (drop_word("NULL")) out.not_null = drop_word("NOT");
  if (rest.empty()) return std::nullopt;
  auto t = gsp::parse_data_type(rest, d);
  if (!t) return std::nullopt;
  out.type = std::move(*t);
  return out;
}

// The remainder keeps the index inside the table for an enum value out of range; for listed
// dialects it changes nothing.
const Forms& forms(gsp::Dialect d) { return kForms[static_cast<std::size_t>(d) % kForms.size()]; }

std::string shown_name(const gsp::ObjectName& n) { return object_name_text(n); }
std::string sql_name(const gsp::ObjectName& n) { return gsp::to_sql(n); }

std::string string_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

// state_ is the Writer's own copy, so applying a script leaves the caller's schema as it was.
// forms_ refers to a row of the constant table, which outlives every Writer.
Writer::Writer(const schema::SchemaDefinition& schema)
    : state_(schema), forms_(undo::forms(gsp::dialect_for_migration(schema.dialect))) {}

// Finds the catalogue key a written name means, or an empty string when there is none. The full
// name goes first, so a key app.users wins over a key users. For App.Users with the single key
// users, the exact and lower-cased full names fail, then Users fails, and the lower-cased last
// part matches.
std::string Writer::key_of(std::string_view shown) const {
  const auto& tables = state_.tables;
  auto find = [&](std::string_view n) -> std::string {
    if (tables.count(std::string(n))) return std::string(n);
    const std::string lower = base::to_lower_full(n);
    if (tables.count(lower)) return lower;
    return {};
  };
  if (auto k = find(shown); !k.empty()) return k;
  const auto dot = shown.rfind('.');
  const std::string_view last = dot == shown.npos ? shown : shown.substr(dot + 1);
  if (auto k = find(last); !k.empty()) return k;
  // Reached when the key itself has capitals: users finds a table stored as Users. With several
  // keys that differ only in case, the first in the container's order is taken.
  for (const auto& [key, table] : tables)
    if (base::ascii_iequals(key, last)) return key;
  return {};
}

// The pointer leads into the working catalogue, so it must not be kept across apply() or
// apply_action(), which can erase or move the table.
const schema::TableDef* Writer::table(std::string_view shown) const {
  const std::string key = key_of(shown);
  if (key.empty()) return nullptr;
  return &state_.tables.at(key);
}

schema::TableDef* Writer::table_mut(std::string_view shown) {
  const std::string key = key_of(shown);
  if (key.empty()) return nullptr;
  return &state_.tables.edit(key);
}

// Returns the element inside the table's own column list, not a copy; add_column_back() works out
// the column's position from that address.
const schema::ColumnDef* Writer::column(std::string_view table_name, std::string_view column_name) const {
  const schema::TableDef* t = table(table_name);
  if (!t) return nullptr;
  for (const schema::ColumnDef& c : t->columns)
    if (base::ascii_iequals(c.name, column_name)) return &c;
  return nullptr;
}

// A name stays bare when it is made of ASCII letters, digits and underscores, does not start with
// a digit and is not reserved in the schema's dialect. Otherwise it is quoted with the closing
// character doubled: between [ and ], a]b becomes [a]]b]. An empty name is quoted too.
std::string Writer::name(std::string_view n) const {
  bool plain = !n.empty() && !(n[0] >= '0' && n[0] <= '9');
  for (char c : n) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    plain = plain && (letter || (c >= '0' && c <= '9') || c == '_');
  }
  if (plain && !vernatic::is_reserved_word(to_dialect_type(state_.dialect), n)) return std::string(n);
  std::string out(1, forms_.open);
  for (char c : n) {
    out += c;
    if (c == forms_.close) out += c;
  }
  return out + forms_.close;
}

// The type goes into the SQL as text, so it passes through the schema's check first. On an empty
// result create_table() and add_column_back() give up, while type_back() writes a placeholder.
std::optional<std::string> Writer::type_of(std::string_view table_name, const schema::ColumnDef& c) const {
  auto t = schema::checked_column_type(state_, table_name, c);
  if (!t) return std::nullopt;
  return std::move(*t);
}

std::optional<std::string> Writer::definition(std::string_view table_name, const schema::ColumnDef& c,
                                              std::string_view c_sql, bool with_not_null) const {
  auto t = type_of(table_name, c);
  if (!t) return std::nullopt;
  std::string out(c_sql);
  if (!t->empty()) out += " " + *t;
  if (with_not_null && !c.nullable) out += " NOT NULL";
  return out;
}

// `before` is the column as it stood before the change, or null when the catalogue does not know
// it. Without a readable type the line carries <original_type>, and the rollback script then keeps
// it as a comment.
std::string Writer::type_back(const NameText& t, const NameText& c, const schema::ColumnDef* before) const {
  std::optional<std::string> type;
  if (before) type = type_of(t.shown, *before);
  const std::string text = type ? *type : "<original_type>";
  const std::string alter = "ALTER TABLE " + t.sql;
  switch (forms_.column_change) {
    case ColumnChange::SetDataType: return alter + " ALTER COLUMN " + c.sql + " SET DATA TYPE " + text + ";";
    case ColumnChange::Type: return alter + " ALTER COLUMN " + c.sql + " TYPE " + text + ";";
    // MODIFY restates the whole column, so NOT NULL has to be written again; left out, the column
    // would come back nullable.
    case ColumnChange::Modify:
      return alter + " MODIFY COLUMN " + c.sql + " " + text + (before && !before->nullable ? " NOT NULL" : "") + ";";
    // This form writes the nullability beside the type, so both cases are spelled out. For an
    // unknown column neither is written, since either would be a guess.
    case ColumnChange::AlterColumn:
      return alter + " ALTER COLUMN " + c.sql + " " + text +
             (before ? (before->nullable ? " NULL" : " NOT NULL") : "") + ";";
    // CHANGE takes the old and the new name; giving the same one twice changes the type and keeps
    // the name.
    case ColumnChange::Change: return alter + " CHANGE COLUMN " + c.sql + " " + c.sql + " " + text + ";";
    case ColumnChange::None: break;
  }
  return comment("Restore the type of column " + c.sql + " of " + t.sql + " (" + text +
                 "): this dialect cannot change a column's type");
}

// `nullable` is the state to return to, not the one the script set. A dialect that can only drop
// NOT NULL gets a real statement when that state is nullable, and a comment otherwise.
std::string Writer::nullability_back(const NameText& t, const NameText& c, const schema::ColumnDef* before,
                                     bool nullable) const {
  const std::string alter = "ALTER TABLE " + t.sql + " ALTER COLUMN " + c.sql;
  switch (forms_.null_change) {
    case NullChange::SetDropNotNull: return alter + (nullable ? " DROP NOT NULL;" : " SET NOT NULL;");
    case NullChange::DropOnly:
      if (nullable) return alter + " DROP NOT NULL;";
      break;
    case NullChange::Definition: {
      // These dialects change nullability by restating the column, so a copy of it with the wanted
      // flag goes through type_back(). An unknown column is passed on as null, which yields the
      // type placeholder instead of an empty type.
      schema::ColumnDef def = before ? *before : schema::ColumnDef{};
      def.nullable = nullable;
      return type_back(t, c, before ? &def : nullptr);
    }
    case NullChange::None: break;
  }
  return comment("Make column " + c.sql + " of " + t.sql + (nullable ? " nullable" : " NOT NULL") +
                 " again: this dialect cannot change it");
}

// Undoing a newly set default means dropping it. Undoing a dropped or replaced one needs the old
// expression, which is not passed in, so that line holds a placeholder.
std::string Writer::default_back(const NameText& t, const NameText& c, bool undo_set) const {
  const std::string alter = "ALTER TABLE " + t.sql + " ALTER COLUMN " + c.sql;
  if (forms_.default_change == DefaultChange::AlterColumn)
    return alter + (undo_set ? " DROP DEFAULT;" : " SET DEFAULT <original_default>;");
  return comment((undo_set ? "Drop the default of column " : "Restore the default of column ") + c.sql + " of " +
                 t.sql + ": this dialect changes defaults through its constraints");
}

// `from` is the name before the script's rename and `to` the name after it, so the undo finds the
// column as `to` and gives it `from`.
std::string Writer::rename_column_back(const NameText& t, const NameText& from, const NameText& to,
                                       const schema::ColumnDef* before) const {
  switch (forms_.rename_column) {
    case RenameColumn::RenameColumn:
      return "ALTER TABLE " + t.sql + " RENAME COLUMN " + to.sql + " TO " + from.sql + ";";
    case RenameColumn::SpRename:
      // sp_rename takes the new name literally, so it gets the unquoted text; brackets would
      // become part of the name. The first argument is a path and keeps its quoting.
      return "EXEC sp_rename " + string_literal(t.sql + "." + to.sql) + ", " + string_literal(from.shown) +
             ", 'COLUMN';";
    // CHANGE needs the column's type even for a rename, so the type and NOT NULL are restated from
    // the catalogue.
    case RenameColumn::Change: {
      std::optional<std::string> type;
      if (before) type = type_of(t.shown, *before);
      return "ALTER TABLE " + t.sql + " CHANGE COLUMN " + to.sql + " " + from.sql + " " +
             (type ? *type : "<original_type>") + (before && !before->nullable ? " NOT NULL" : "") + ";";
    }
    case RenameColumn::None: break;
  }
  return comment("Rename column " + to.sql + " of " + t.sql + " back to " + from.sql +
                 ": this dialect has no statement for it");
}

std::string Writer::rename_table_back(const gsp::ObjectName& from, const gsp::ObjectName& to) const {
  std::string renamed = gsp::to_sql(to), target = gsp::to_sql(from);
  // Renamed in place, the table keeps its schema: it is found under the old qualifier, and a
  // name that RENAME TO takes bare.
  if (forms_.rename_keeps_schema && to.parts.size() == 1 && from.last()) {
    // For app.a renamed to b, the table is now app.b, and the undo reads ALTER TABLE app.b RENAME
    // TO a.
    renamed = with_last(from, to.parts[0]);
    target = gsp::to_sql(*from.last());
  }
  if (forms_.rename_table == RenameTable::SpRename)
    return "EXEC sp_rename " + string_literal(renamed) + ", " + string_literal(from.last() ? from.last()->value : "") +
           ";";
  return "ALTER TABLE " + renamed + " RENAME TO " + target + ";";
}

std::string Writer::drop_index(const std::optional<gsp::ObjectName>& index, const gsp::ObjectName& table) const {
  std::string idx = index ? gsp::to_sql(*index) : "<unnamed>";
  // Where an index lives in its table's schema, a bare index name may not resolve: idx on
  // app.users is dropped as app.idx. A name written with its own qualifier is left alone.
  if (index && forms_.index_in_table_schema && index->parts.size() == 1 && table.parts.size() > 1)
    idx = with_last(table, index->parts[0]);
  switch (forms_.drop_index) {
    case DropIndex::IfExists: return "DROP INDEX IF EXISTS " + idx + ";";
    case DropIndex::OnTable: return "DROP INDEX " + idx + " ON " + gsp::to_sql(table) + ";";
    case DropIndex::None: break;
  }
  return comment("Drop index " + idx + " of " + gsp::to_sql(table) + ": this dialect has no statement for it");
}

// Rebuilds a dropped table from the catalogue, so it has to be called before apply() erases it.
// One column without a readable type makes the whole result empty, as a table restored without
// that column would not be the old one.
std::optional<std::string> Writer::create_table(const NameText& t) const {
  const schema::TableDef* def = table(t.shown);
  if (!def || def->columns.empty() || forms_.create_table == CreateTable::None) return std::nullopt;
  const std::string key = key_of(t.shown);
  std::vector<std::string> parts;
  for (const schema::ColumnDef& c : def->columns) {
    auto d = definition(key, c, name(c.name), true);
    if (!d) return std::nullopt;
    parts.push_back(std::move(*d));
  }
  auto names = [&](const std::vector<std::string>& ns) {
    std::vector<std::string> out;
    for (const auto& n : ns) out.push_back(name(n));
    return join(out, ", ");
  };
  // Only the full form writes keys. A table users with a not nullable id INT as its key becomes
  // CREATE TABLE users (id INT NOT NULL, PRIMARY KEY (id)); the columns-only form ends after NOT
  // NULL.
  if (forms_.create_table == CreateTable::Full) {
    if (def->primary_key && !def->primary_key->empty()) parts.push_back("PRIMARY KEY (" + names(*def->primary_key) + ")");
    for (const schema::ForeignKeyDef& fk : def->foreign_keys)
      parts.push_back("FOREIGN KEY (" + names(fk.columns) + ") REFERENCES " + name(fk.references.table) + " (" +
                      names(fk.references.columns) + ")");
  }
  return "CREATE TABLE " + t.sql + " (" + join(parts, ", ") + ");";
}

// The lines come in the order they have to run, since a key needs its column first. The rollback
// list is replayed in reverse, so they belong on it last line first. The catalogue must still hold
// the column when this is called.
std::optional<std::vector<std::string>> Writer::add_column_back(const NameText& t, const NameText& c) const {
  const schema::TableDef* def = table(t.shown);
  const schema::ColumnDef* col = column(t.shown, c.shown);
  if (!def || !col) return std::nullopt;
  // Added back nullable: the rows it comes back to have no values for it.
  auto d = definition(key_of(t.shown), *col, c.sql, false);
  if (!d) return std::nullopt;
  std::string place;
  if (forms_.place_column) {
    // column() returned an element of this same list, so the difference of the pointers is its
    // index. Index 0 gives FIRST; index 2 gives AFTER and the name of column 1.
    const auto at = static_cast<std::size_t>(col - def->columns.data());
    place = at == 0 ? " FIRST" : " AFTER " + name(def->columns[at - 1].name);
  }
  // add_column is a format pattern from the dialect table with the definition as its argument. It
  // is known only at run time, hence fmt::runtime, and a malformed pattern throws here instead of
  // failing the build.
  std::vector<std::string> lines{"ALTER TABLE " + t.sql + " " + fmt::format(fmt::runtime(forms_.add_column), *d) +
                                 place + ";"};
  const std::string once = " (once the column's values are restored)";
  if (!col->nullable) {
    const std::string line = nullability_back(t, c, col, false);
    // Setting NOT NULL would fail while the restored column holds NULLs, so the statement is
    // written as a comment to run later. A line that is already a comment is not wrapped a second
    // time.
    lines.push_back(line.rfind("--", 0) == 0 ? line : comment(line + once));
  }
  if (def->primary_key && names_column(*def->primary_key, col->name)) {
    std::vector<std::string> pk;
    for (const auto& n : *def->primary_key) pk.push_back(name(n));
    // A primary key can't hold NULLs either, so it waits for the values in the same way.
    lines.push_back(comment("ALTER TABLE " + t.sql + " ADD PRIMARY KEY (" + join(pk, ", ") + ");" + once));
  }
  // A key the column was part of went with it; with the column's values NULL it holds again.
  if (forms_.drop_constraint != DropConstraint::None)
    for (const schema::ForeignKeyDef& fk : def->foreign_keys) {
      if (!names_column(fk.columns, col->name)) continue;
      std::vector<std::string> cols, refs;
      for (const auto& n : fk.columns) cols.push_back(name(n));
      for (const auto& n : fk.references.columns) refs.push_back(name(n));
      lines.push_back("ALTER TABLE " + t.sql + " ADD FOREIGN KEY (" + join(cols, ", ") + ") REFERENCES " +
                      name(fk.references.table) + " (" + join(refs, ", ") + ");");
    }
  return lines;
}

// Reads the key from the catalogue, so it has to run before apply_action() clears it. With no key
// known, or in a dialect that can't drop constraints, the line is a comment with a placeholder for
// the columns.
std::string Writer::add_primary_key_back(const NameText& t) const {
  const schema::TableDef* def = table(t.shown);
  if (def && def->primary_key && !def->primary_key->empty() && forms_.drop_constraint != DropConstraint::None) {
    std::vector<std::string> pk;
    for (const auto& n : *def->primary_key) pk.push_back(name(n));
    return "ALTER TABLE " + t.sql + " ADD PRIMARY KEY (" + join(pk, ", ") + ");";
  }
  return "-- Recreate primary key: ALTER TABLE " + t.sql + " ADD PRIMARY KEY (<columns>);";
}

// The name is taken from the constraint, then from its index, then from the engine's naming rule,
// and is a placeholder if none applies. Call this before apply_action() adds the constraint: that
// marks the key's columns not nullable, and the lines that make them nullable again would be lost.
std::vector<std::string> Writer::drop_constraint(const NameText& t, const gsp::TableConstraint& c) const {
  using C = gsp::TableConstraint::Kind;
  const std::string alter = "ALTER TABLE " + t.sql;
  std::optional<std::string> named;
  if (c.name) named = gsp::to_sql(*c.name);
  else if (c.index_name) named = gsp::to_sql(*c.index_name);
  else if (forms_.constraint_names == ConstraintNames::TableColumns && t.shown.find('.') == std::string::npos) {
    // The engine's own name: the table, the key's columns and the kind, within its name length.
    std::string own = t.shown.substr(t.shown.rfind('.') + 1);
    // UNIQUE (email) on users gives users_email_key, and a foreign key on orders (user_id) gives
    // orders_user_id_fkey. A primary key leaves out its columns: users_pkey.
    if (c.kind != C::PrimaryKey)
      for (const gsp::IndexColumn& col : c.columns) own += "_" + col.name.value;
    own += c.kind == C::PrimaryKey ? "_pkey" : c.kind == C::Unique ? "_key" : c.kind == C::ForeignKey ? "_fkey" : "";
    const bool named_so = c.kind == C::PrimaryKey || c.kind == C::Unique || c.kind == C::ForeignKey;
    // The length is counted in bytes. A longer name would be shortened by the engine, so this text
    // would not match it and the placeholder is used instead.
    if (named_so && own.size() <= 63) named = name(own);
  }
  const bool index = c.kind == C::Index || c.kind == C::FullText || c.kind == C::Spatial;
  const std::string n = named ? *named : "<constraint>";
  std::vector<std::string> lines;
  switch (forms_.drop_constraint) {
    case DropConstraint::DropConstraint:
      lines.push_back(alter + (index ? " DROP INDEX " : " DROP CONSTRAINT ") + n + ";");
      break;
    case DropConstraint::ByKind:
      // A table has one primary key, so no name is needed and no placeholder can appear. The last
      // branch also takes UNIQUE, which these dialects drop as an index.
      if (c.kind == C::PrimaryKey) lines.push_back(alter + " DROP PRIMARY KEY;");
      else if (c.kind == C::ForeignKey) lines.push_back(alter + " DROP FOREIGN KEY " + n + ";");
      else if (c.kind == C::Check) lines.push_back(alter + " DROP CONSTRAINT " + n + ";");
      else lines.push_back(alter + " DROP INDEX " + n + ";");
      break;
    case DropConstraint::None:
      // Returns at once: while the key can't be dropped, its columns can't be made nullable
      // either.
      return {comment("Drop the constraint added to " + t.sql + ": this dialect has no statement for it")};
  }
  // A primary key made its columns NOT NULL, and they stay so without it.
  if (c.kind == C::PrimaryKey)
    for (const gsp::IndexColumn& col : c.columns)
      if (const schema::ColumnDef* before = column(t.shown, col.name.value); before && before->nullable)
        lines.push_back(nullability_back(t, NameText{col.name.value, gsp::to_sql(col.name)}, before, true));
  return lines;
}

// Statements other than creating, dropping or renaming tables leave the catalogue unchanged.
void Writer::apply(const gsp::Statement& st) {
  if (const auto* c = st.as<gsp::CreateTable>()) {
    const gsp::Ident* last = c->name.last();
    if (!last) return;
    // The old entry may be spelled differently, such as Users for users, and would otherwise
    // remain beside the new one. It also goes when the new table's columns are unknown, so that
    // later lookups find nothing rather than outdated columns.
    if (const std::string old = key_of(shown_name(c->name)); !old.empty()) state_.tables.erase(old);
    // A table made from a query or another table has columns the script does not show.
    if (c->query || c->like || !c->like_elements.empty()) return;
    schema::TableDef t;
    for (const gsp::ColumnDef& col : c->columns) {
      t.columns.push_back(column_of(col));
      column_keys(col, t);
    }
    for (const gsp::TableConstraint& k : c->constraints) constraint_keys(k, t);
    // Stored under the last part of the name; key_of() still finds it from a qualified name
    // through its last-part lookup.
    state_.tables[last->value] = std::move(t);
  } else if (const auto* d = st.as<gsp::Drop>()) {
    if (d->object != gsp::ObjectKind::Table) return;
    for (const gsp::ObjectName& n : d->names)
      if (const std::string k = key_of(shown_name(n)); !k.empty()) state_.tables.erase(k);
  } else if (const auto* r = st.as<gsp::RenameTable>()) {
    // Pairs are applied one after another, so a swap works: a to tmp, b to a, tmp to b ends with
    // the two tables exchanged.
    for (const auto& [from, to] : r->pairs) {
      const std::string k = key_of(shown_name(from));
      if (k.empty() || !to.last()) continue;
      schema::TableDef moved = std::move(state_.tables.at(k));
      // The old key goes before the new one is written. For app.users renamed to other.users both
      // can be users, and erasing last would delete the moved table.
      state_.tables.erase(k);
      state_.tables[to.last()->value] = std::move(moved);
    }
  }
}

// Unknown tables and columns are skipped without a message, as there is nothing to keep up to date
// for them.
void Writer::apply_action(std::string_view table_name, const gsp::AlterTableAction& a) {
  using K = gsp::AlterTableAction::Kind;
  schema::TableDef* t = table_mut(table_name);
  if (!t) return;
  auto find = [&](std::string_view n) {
    return std::find_if(t->columns.begin(), t->columns.end(),
                        [&](const schema::ColumnDef& c) { return base::ascii_iequals(c.name, n); });
  };
  switch (a.kind) {
    case K::AddColumn:
      t->columns.push_back(column_of(a.column));
      column_keys(a.column, *t);
      return;
    case K::DropColumn: {
      auto it = find(a.name.value);
      if (it == t->columns.end()) return;
      // Copied because erase() destroys the element, and the key checks below still need its name.
      const std::string dropped = it->name;
      t->columns.erase(it);
      // A key loses its meaning without one of its columns, so dropping a from a key on (a, b)
      // clears the whole key; foreign keys are treated the same way.
      if (t->primary_key && names_column(*t->primary_key, dropped)) t->primary_key.reset();
      std::erase_if(t->foreign_keys, [&](const schema::ForeignKeyDef& fk) { return names_column(fk.columns, dropped); });
      return;
    }
    case K::RenameColumn: {
      auto it = find(a.name.value);
      if (it == t->columns.end()) return;
      // Copied before the name is overwritten, because the keys below are still listed under the
      // old one.
      const std::string old = it->name;
      it->name = a.new_name.value;
      auto rename = [&](std::vector<std::string>& names) {
        for (auto& n : names)
          if (base::ascii_iequals(n, old)) n = a.new_name.value;
      };
      if (t->primary_key) rename(*t->primary_key);
      // Only the table's own side is renamed; the referenced columns belong to the other table.
      for (auto& fk : t->foreign_keys) rename(fk.columns);
      return;
    }
    case K::ChangeColumn:
    case K::ModifyColumn: {
      // CHANGE names the existing column separately from its new definition, while MODIFY has just
      // the name inside the definition.
      auto it = find(a.kind == K::ChangeColumn ? a.name.value : a.column.name.value);
      if (it == t->columns.end()) return;
      *it = column_of(a.column);
      return;
    }
    case K::AlterColumn: {
      using O = gsp::AlterColumnOperation::Kind;
      auto it = find(a.name.value);
      if (it == t->columns.end()) return;
      if (a.alter.kind == O::SetDataType && a.alter.type) it->type = gsp::to_sql(*a.alter.type);
      if (a.alter.kind == O::Other)
        if (auto w = written_type(a.alter.text, forms_.dialect)) {
          it->type = gsp::to_sql(w->type);
          // This form restates the nullability along with the type: after "BIGINT" alone the
          // column is nullable, after "BIGINT NOT NULL" it is not. Text that is not a type leaves
          // the column as it was.
          it->nullable = !w->not_null;
        }
      if (a.alter.kind == O::SetNotNull) it->nullable = false;
      if (a.alter.kind == O::DropNotNull) it->nullable = true;
      return;
    }
    case K::AddConstraint: constraint_keys(a.constraint, *t); return;
    case K::DropPrimaryKey: t->primary_key.reset(); return;
    case K::RenameTable: {
      const gsp::Ident* last = a.table_name.last();
      // The key is looked up while the table still stands under its old name. After the erase
      // below `t` points to nothing, so this case must return without touching it again.
      const std::string k = key_of(table_name);
      if (!last || k.empty()) return;
      schema::TableDef moved = std::move(*t);
      state_.tables.erase(k);
      state_.tables[last->value] = std::move(moved);
      return;
    }
    default: return;
  }
}

}  // namespace quorlane::migration::undo

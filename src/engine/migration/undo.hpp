// The statements that undo a change, written in the dialect the script is read in (the rows of
// dialects.def), and the catalogue the script changes as it runs: the schema's tables with each
// statement's changes applied, so that an undo line restores what stood before its statement.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/migration/migration.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::migration::undo {

enum class ColumnChange : std::uint8_t { SetDataType, Type, Modify, AlterColumn, Change, None };
enum class NullChange : std::uint8_t { SetDropNotNull, DropOnly, Definition, None };
enum class DefaultChange : std::uint8_t { AlterColumn, None };
enum class RenameColumn : std::uint8_t { RenameColumn, SpRename, Change, None };
enum class RenameTable : std::uint8_t { AlterRenameTo, SpRename };
enum class DropIndex : std::uint8_t { IfExists, OnTable, None };
enum class CreateTable : std::uint8_t { Full, Columns, None };
enum class DropConstraint : std::uint8_t { DropConstraint, ByKind, None };
enum class ConstraintNames : std::uint8_t { TableColumns, None };

struct Forms {
  gsp::Dialect dialect;
  char open, close;
  ColumnChange column_change;
  NullChange null_change;
  DefaultChange default_change;
  RenameColumn rename_column;
  RenameTable rename_table;
  bool rename_keeps_schema;
  DropIndex drop_index;
  bool index_in_table_schema;
  std::string_view add_column;
  bool place_column;
  CreateTable create_table;
  DropConstraint drop_constraint;
  ConstraintNames constraint_names;
};

const Forms& forms(gsp::Dialect d);

// The working catalogue and the dialect's forms of one analysis.
class Writer {
 public:
  explicit Writer(const schema::SchemaDefinition& schema);

  const Forms& forms() const { return forms_; }
  gsp::Dialect dialect() const { return forms_.dialect; }

  // The table a written name means: its key as spelled, lower-cased, or by its last part.
  const schema::TableDef* table(std::string_view shown) const;
  const schema::ColumnDef* column(std::string_view table, std::string_view column) const;

  // A name from the schema as SQL reads it: bare when it reads as itself, else quoted.
  std::string name(std::string_view n) const;
  // The column's type as the schema holds it; nothing when its text is not one type.
  std::optional<std::string> type_of(std::string_view table, const schema::ColumnDef& c) const;
  // "c TYPE" with " NOT NULL" when asked and the column is not nullable; `c_sql` names it.
  std::optional<std::string> definition(std::string_view table, const schema::ColumnDef& c, std::string_view c_sql,
                                        bool with_not_null) const;

  // Each returns one undo line; a line holding a placeholder or starting with "--" is kept
  // as a comment by the script.
  std::string type_back(const NameText& t, const NameText& c, const schema::ColumnDef* before) const;
  std::string nullability_back(const NameText& t, const NameText& c, const schema::ColumnDef* before,
                               bool nullable) const;
  std::string default_back(const NameText& t, const NameText& c, bool had_default) const;
  std::string rename_column_back(const NameText& t, const NameText& from, const NameText& to,
                                 const schema::ColumnDef* before) const;
  std::string rename_table_back(const gsp::ObjectName& from, const gsp::ObjectName& to) const;
  std::string drop_index(const std::optional<gsp::ObjectName>& index, const gsp::ObjectName& table) const;
  std::optional<std::string> create_table(const NameText& t) const;
  // The ADD COLUMN line, then the lines for what it cannot restore while the data is gone.
  std::optional<std::vector<std::string>> add_column_back(const NameText& t, const NameText& c) const;
  std::string add_primary_key_back(const NameText& t) const;
  // The line dropping an added constraint, then those making nullable again the columns a
  // primary key made NOT NULL.
  std::vector<std::string> drop_constraint(const NameText& t, const gsp::TableConstraint& c) const;

  // The changes to the working catalogue: of a statement other than ALTER TABLE, and of one
  // ALTER TABLE action, each once its findings are written.
  void apply(const gsp::Statement& st);
  void apply_action(std::string_view table, const gsp::AlterTableAction& a);

 private:
  schema::TableDef* table_mut(std::string_view shown);
  std::string key_of(std::string_view shown) const;

  schema::SchemaDefinition state_;
  const Forms& forms_;
};

// ALTER COLUMN c TYPE [NULL | NOT NULL], the form a type change takes in some dialects, which
// the parser keeps as the action's text: the type and whether NOT NULL is written.
struct WrittenType {
  gsp::DataType type;
  bool not_null = false;
};
std::optional<WrittenType> written_type(std::string_view text, gsp::Dialect d);

std::string shown_name(const gsp::ObjectName& n);
std::string sql_name(const gsp::ObjectName& n);
// "'text'" with its quotes doubled.
std::string string_literal(std::string_view text);

}  // namespace quorlane::migration::undo

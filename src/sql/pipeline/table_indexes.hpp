// A table's own indexes for targets whose tables hold none among their columns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::pipeline {

// Where the target's tables hold no index elements (`table_index_elements` false), takes each
// KEY, INDEX and UNIQUE KEY element off a CREATE TABLE, or off the actions of an ALTER TABLE, and
// gives the CREATE [UNIQUE] INDEX statements that make them once the statement has run. A key on
// a column's first n characters indexes SUBSTR(column, 1, n), so a unique one stays as strict. An
// ALTER TABLE left with no action becomes the first of those statements. A CREATE INDEX key on a
// column's first n characters indexes SUBSTR too where keys take no length (`key_prefix_lengths`),
// and what the target's CREATE INDEX has no place for is dropped or refused (`index_methods` ...).
// What the text shows of the table an ALTER TABLE alters, before it runs: whether it holds no
// row, and, where the text made it, its columns (lower-cased), the names it gives its keys and whether it has a primary key.
struct AlteredTable {
  bool rowless = false;
  std::optional<std::vector<std::string>> columns;
  std::vector<std::string> key_names;
  bool primary_key = false;
  // The text columns (lower-cased) a key the statement puts on them finds already collated for the
  // target: restated with the key's collation before it, or holding a collation of their own.
  std::vector<std::string> collated_keys;
  // The text made the table (under any schema): false where its columns' types cannot be known.
  bool table_made = true;
  // The names of its keys and checks are followed by `MadeUpKeyNames`, which judges their drops.
  bool names_followed = false;
  // Where it did not: the columns (lower-cased) earlier statements gave a text type, which show that
  // a key on them holds text.
  std::vector<std::string> text_columns;
  // It was made from a query or from another table (AS SELECT, LIKE, CLONE): its columns' types are
  // the text's only where a key's column is collated or the catalogue follows them.
  bool derived = false;
  // Of such a table, the one it was made LIKE (its bare name: its columns' types tell its own), and the columns
  // (lower-cased) its query shows hold no text: a number, a cast to another type, or a column of a
  // table the text declared with one.
  std::optional<std::string> copied_from;
  std::vector<std::string> not_text;
  // The text columns (lower-cased) the text made with a collation that tells letter case and
  // trailing spaces apart (its own or the table's): a key on them compares as written on both sides.
  std::vector<std::string> binary_columns;
};

// The text columns of a CREATE TABLE whose collation, their own or the table's, compares text as
// written (lower-cased names).
std::vector<std::string> binary_text_columns(const CreateTable& table);

// Reads an ALTER TABLE over what is known of its table, leaving it as the ALTER does: true where an
// action can be refused by the table's columns and keys, or is not followed, and the table is
// then no longer known.
bool follow_alter(AlteredTable& table, const AlterTable& alter);

// The forms of adding columns and of naming and dropping indexes the target has: a list of added
// columns is an ADD each where the target has no list; DROP INDEX inside an ALTER TABLE is the
// statement DROP INDEX where the target's ALTER has no such action (refused beside other actions);
// an index the source's engine would name itself gets that name where the target needs one.
Result<void> index_and_column_forms_for_target(Expression& statement, DialectType source, DialectType target);

// Where the target keeps INSERT ... OVERRIDING SYSTEM | USER VALUE (`insert_overriding`): the clause
// applies to identity columns only, and a serial column is written as the target's identity. An
// INSERT with the clause into a table the text made with a serial column and no identity column is
// read again without it (the source's clause changes nothing there); one whose table holds both is
// refused by name, since the clause would then reach the serial column too.
class OverridingClauses {
 public:
  OverridingClauses(DialectType source, DialectType target);
  Result<void> follow(Expression& statement);

 private:
  DialectType source_;
  DialectType target_;
  bool active_ = false;
  struct Kinds {
    bool serial = false;
    bool identity = false;
  };
  std::map<std::string, Kinds> tables_;
};

// An ALTER TABLE made several statements is refused by name where a later one can be refused: by
// the rows a table that may hold rows has, or by the table's columns and keys (a name missing or
// taken, a second primary key), which hold whether it has rows or not. The statements after it
// marked in `*in_source_form` hold what the source's ALTER wrote, still in the source's form, which
// the statement's own rewrites must meet as its first action does (types, defaults).
Result<std::vector<Expression>> table_indexes_for_target(Expression& statement, DialectType source,
                                                        DialectType target, const AlteredTable& altered = {},
                                                        std::vector<bool>* in_source_form = nullptr);

// Into a target whose text keys ignore case from a source whose keys keep it, the collation a
// CREATE TABLE's key or reference gives each of its text columns (lower-cased names), and the one a
// column takes where a key or a reference is later put on it (none where it is not text or names
// its own). A later restatement of the column writes it again.
std::vector<std::string> key_collated_columns(const CreateTable& table, DialectType source, DialectType target);
std::optional<std::string> key_collation_for(const ColumnDef& col, DialectType source, DialectType target);
bool key_text_column_type(const DataType& type);
// A CHAR type as the target holds the source's: VARCHAR where the source keeps CHAR's text as
// written (`char_is_variable_text`) and the target pads it.
void char_type_as_written(DataType& type, DialectType source, DialectType target);
// The column a key part names, without its leading-characters length or its order.
Identifier key_part_column(const Identifier& written);
// The columns a unique or primary key names as written, or none for another constraint.
const std::vector<Identifier>* unique_key_columns(const TableConstraint& c);
// The text columns a CREATE TABLE's unique or primary keys cover (lower-cased names), and whether a
// collation, or the table's own, compares text as written (binary).
std::vector<std::string> keyed_text_columns(const CreateTable& table);
bool binary_text_collation(std::string_view collation);
bool table_text_binary(const CreateTable& table);

// The names a text's indexes take on the target, where the source names an index within its table
// (`index_names_per_table`) and the target within the schema, beside its tables: an index whose
// name one made before in the text holds, or a table's name, becomes <table>_<name>, and a later
// DROP INDEX name ON table names it so. A DROP INDEX whose name the text gave another table's index
// (a table renamed since, say) is refused: on the target it would drop that other index.
class IndexNames {
 public:
  IndexNames(DialectType source, DialectType target);
  // Where the source names an index within the schema and the target within its table, a DROP
  // INDEX without its table names the table the text made the index on, else it is refused.
  Result<void> name(Expression& statement);
  // A key the translation made as a unique index (`table_indexes_for_target`'s statements after a
  // table's), whose later DROP CONSTRAINT drops that index; an ALTER TABLE that drops one beside
  // other actions is refused by name. Where one side's drops reach any key by its name and the
  // other's only the kind they name (`drops_reach_any_key`), DROP INDEX of a key the target holds
  // as a constraint is its DROP CONSTRAINT, and DROP CONSTRAINT of an index CREATE INDEX made the
  // source finds nothing by (IF EXISTS: nothing is done). True where nothing is left to write.
  void made_from_key(const Expression& index);
  Result<bool> drop_keys_made_as_indexes(Expression& statement);

 private:
  Result<void> drop_made_indexes(Expression& statement);
  Result<bool> drops_by_kind(Expression& statement);
  Result<void> name_tables(Expression& statement);

  DialectType target_;
  bool apart_ = false;
  bool tables_named_ = false;
  std::map<std::string, TableRef> made_on_;
  std::set<std::pair<std::string, std::string>> keys_as_indexes_;  // (table, index), folded
  bool source_drops_any_ = false;
  bool target_drops_any_ = false;
  std::set<std::pair<std::string, std::string>> keys_as_constraints_;  // (table, key) named by the text
  std::set<std::pair<std::string, std::string>> made_indexes_;         // by CREATE INDEX
  std::set<std::string> taken_;
  std::map<std::string, std::string> owner_;  // an index name as the target has it -> its table
  std::map<std::pair<std::string, std::string>, std::string> renamed_;
};

// The names the source's engine gives the keys and checks the text leaves unnamed on the tables it
// makes (`key_naming`), beside the names the text gives. Where the target's engine names them
// otherwise, a later DROP INDEX, DROP KEY, DROP CONSTRAINT or DROP FOREIGN KEY by such a name would
// find nothing there (or another key): it names the target's key where the target's rule gives it
// one (MariaDB's from PostgreSQL's), else it is refused by name. A name the text gave is kept.
class MadeUpKeyNames {
 public:
  MadeUpKeyNames(DialectType source, DialectType target);
  // Each statement in the source's form, before it is put in the target's.
  Result<void> follow(Expression& statement);
  bool knows(const TableRef& table) const;

 private:
  enum class Made : std::uint8_t { Primary, Unique, Index, Reference, Check };
  struct Names {
    std::vector<std::string> columns;
    std::set<std::string> given;
    std::set<std::string> given_primary;  // a primary key's own name
    std::set<std::string> made;
    // A made name and the one the target's engine gives the same key, where it is known.
    std::map<std::string, std::string> reached;
    // Every key and index name the table holds on the target, given or made up there.
    std::set<std::string> target_taken;
    std::set<std::string> target_made;  // of those, the ones the target's engine made up
    std::set<std::string> reached_keys;  // of those, the unique keys and indexes
    // A name the text gives that the target's engine has already given a key of the table.
    std::optional<std::string> clash;
    int references = 0;
    int checks = 0;
    int target_references = 0;
    int target_checks = 0;
  };
  std::optional<std::string> target_name(Names& names, Made kind, const std::vector<std::string>& columns,
                                         bool column_level, const std::string& table) const;
  void key(Names& names, const std::string& table, Made kind, const std::vector<std::string>& columns,
           const std::optional<std::string>& given, bool column_level = false) const;
  void column(Names& names, const std::string& table, const ColumnDef& col) const;
  void reach(Names& names, const std::string& made, Made kind, const std::vector<std::string>& columns,
             bool column_level, const std::string& table) const;
  void constraint(Names& names, const std::string& table, const TableConstraint& k) const;
  Result<void> dropped(Names& names, Identifier& name) const;
  void named(Names& names, const std::string& given) const;
  Result<void> clashed(const Names& names) const;

  KeyNaming source_;
  KeyNaming target_naming_;
  DialectType target_;
  std::map<std::string, Names> tables_;
};

}  // namespace vernatic::pipeline

// What a text's columns hold beside their types, for a target whose change of a column's type
// restates the whole column.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::pipeline {

// Where the source changes a column's type and keeps the rest of it (ALTER COLUMN c TYPE t) and
// the target's form restates the column whole (MODIFY COLUMN c t, `alter_column_type_as_modify`),
// the NOT NULL, default and numbering the text gave the column go with the new type; a column
// whose definition the text does not give (a table it did not create, or one altered past what
// is followed) is refused, since the target would drop what it held, and so is one holding what
// the restatement does not write (COLLATE, CHECK, GENERATED, COMMENT, ON UPDATE). A SET or DROP
// NOT NULL, which such a target writes only by restating the column, restates it with the type it
// has. The other way, a source's restating change of type is followed on a target whose change
// keeps the rest by the DROP NOT NULL / DROP DEFAULT the source's form implies.
class ColumnDefinitions {
 public:
  ColumnDefinitions(DialectType source, DialectType target);
  // Fills each such change of type of the statement, then learns what the statement defines.
  // Gives the statements that must follow it on the target.
  Result<std::vector<Expression>> carry(Expression& statement);
  // Into a target whose text keys ignore case (`key_text_collation`), a unique or primary key put
  // later on a text column the text declared whole takes the collation a CREATE TABLE's key gives
  // it: the column is restated with it first, in the same ALTER TABLE, or by the ALTER TABLE given
  // back to run before a CREATE UNIQUE INDEX. `collated` gets the key's columns that are then
  // collated (restated, or holding a collation of their own). Read before `carry`.
  Result<std::vector<Expression>> collate_keys(Expression& statement, std::vector<std::string>& collated);

 private:
  struct Column {
    std::string name;
    bool not_null = false;
    std::optional<Expression> default_;
    bool numbered = false;
    std::optional<DataType> type;
    bool key = false;
    // The collation a key or a reference gave the column on the target, written again with it.
    std::optional<std::string> collation;
    // A unique or primary key covers the column, which holds text.
    bool text_key = false;
    // What the column holds that a restated column would lose and is not written again.
    std::vector<std::string> unrestated;
  };
  using Columns = std::vector<Column>;
  Result<void> alter(AlterTable& alter, std::vector<Expression>& then);
  static Column column_of(const ColumnDef& col);

  DialectType source_;
  DialectType target_;
  bool active_ = false;
  bool keeps_nullability_ = true;
  // The source's change of type resets the column (MODIFY COLUMN c t; or, where
  // `type_change_sets_nullability`, its NOT NULL) and the target's keeps it: the reset follows.
  bool resets_ = false;
  bool source_resets_nullability_ = false;
  std::map<std::string, Columns> tables_;
  // The names, as written, the tables were made with unquoted.
  std::map<std::string, std::string> made_names_;
  // The tables whose own collation compares text as written.
  std::vector<std::string> binary_tables_;
  // The source's text keys ignore letter case and trailing spaces, the target's keep them.
  bool source_keys_blind_ = false;
  // The other way: the collation a text key takes on the target, empty where none is needed.
  std::string key_collation_;
};

// Where the source's numbered column goes on from the largest value a row gave it
// (`numbering_follows_given_values`) and the target's from its own count, a row the text gives
// such a value (a dump's rows with their ids, an UPDATE of the id) would leave a later row numbered
// with a value already taken. After each such statement, the target's count is moved on past the
// column's largest value, never back from where it stands, where it can be
// (`numbering_moved_by_setval`); elsewhere the statement is refused by name.
// A row id the source numbers from the largest id the table holds (a key that is the row id,
// without AUTOINCREMENT) gives a deleted largest id again: after a DELETE or an UPDATE of it, the
// target's count is set to one past the largest value (setval, or the table option where
// `numbering_rewound_by_table_option`), else a later numbered row in the text is refused.
// The other way, a source that counts on its own past ids given into a target that follows them:
// a later numbered row in the text is refused. A 0 given where one side numbers it and the other
// stores it (`numbering_takes_zero`) is refused, judged as the column stores the value; where the
// target numbers a 0, an id the text cannot tell (a column, a call, a SELECT) is refused too.
// Read after the target's numbering is marked on a CREATE TABLE, before it is written.
class GivenNumbers {
 public:
  GivenNumbers(DialectType source, DialectType target);
  // The statement that moves the count on after this one, or none where it needs none.
  // `row_id_numbered`: the CREATE TABLE's row id is numbered from the largest id it holds.
  Result<std::optional<std::string>> follow(const Expression& statement, bool row_id_numbered = false);
  // A TRUNCATE written so the target's count goes on or starts again as the source's does: the
  // target's clause for it (`truncate_identity_clause`), none where its plain TRUNCATE already does,
  // else refused by name for a numbered table the text made. Where the target has no TRUNCATE, a
  // DELETE FROM of its one table, and the statement that starts the count again where the source's
  // does for a numbered table the text made.
  Result<std::optional<std::string>> truncate(Expression& statement);
  // The table an INSERT, UPDATE or DELETE writes, named by a schema where the text made it
  // unqualified (and made no table of that name in the schema): named as made, since the
  // target's schemas are not the source's (SQLite's main, PostgreSQL's public).
  void name_as_made(Expression& statement) const;
  // Where the source numbers a 0 or a NULL given it and the target does not (it stores the 0,
  // refuses the NULL), an INSERT's id is written so the target numbers it too: a NULL of the
  // VALUES as DEFAULT; an id only the run tells (a column, a call, a SELECT's) with its 0 as NULL
  // where the target numbers a NULL, its NULL as the column's sequence's next value. A sequence
  // numbers from its own count, not past ids given before in the statement: a SELECT, or a row after
  // a given one, is refused there for a 0, and so is a SELECT whose rows would change (DISTINCT, a set
  // operation, a star), or a target that numbers neither.
  Result<void> number_zeros(Expression& statement);
  // Where the target numbers a row only where the INSERT leaves the column out
  // (`numbering_left_out`), an INSERT whose every row numbers the id (DEFAULT, or NULL the source
  // numbers) leaves it out of its column list; a row given its id beside a numbered one, or an
  // INSERT without a column list, is refused by name.
  Result<void> leave_out_numbered(Expression& statement) const;
  // The other way, from a source whose INSERT without a column list leaves the numbered column out
  // (its values go to the other columns, `numbering_left_out`): the list is written without it, or
  // the INSERT refused by name where the text does not tell the table's columns.
  Result<void> name_columns_left_out(Expression& statement) const;
  // Where source and target differ on what a transaction holds: its ROLLBACK is refused where a
  // definition or TRUNCATE came inside it (one side committed it at once, the other undoes it), and a
  // later row numbered in a table it numbered rows in is refused where one side's ROLLBACK takes the
  // numbers back and the other's count keeps them.
  Result<void> transaction(const Expression& statement);
  // A SET of the source's SQL_MODE: with NO_AUTO_VALUE_ON_ZERO the source stores a 0 given its
  // numbered column as 0 until the mode is set again.
  void follow_mode(const Expression& statement);

 private:
  struct Numbered {
    std::string column;  // as written
    bool quoted = false;
    std::size_t position = 0;
    bool from_largest = false;
    // Why a later row the target numbers would not get the source's id, once the text gives cause.
    std::optional<std::string> diverged;
    // Of a row id numbered from the largest id: an id below 1 was given, and one of 1 or more may be held.
    bool below_one = false;
    bool one_up = false;
    // The id the count gives next, where the text tells it. MariaDB's count moves on from 2 to 3 when
    // given a negative id (one row numbered, none given above it), and stays elsewhere.
    double next = 1;
    bool next_known = true;
    // The divergence is that negative id's, which a later given id of 2 or more ends (both count on
    // from past it).
    bool negative_diverged = false;
    // The table's columns in order, as the text made them; none once an ALTER changed them.
    std::vector<Identifier> columns;
  };
  Result<std::optional<std::string>> ids_changed(const TableRef& table, Numbered& numbered, bool given,
                                                 std::string_view what);
  Result<std::optional<std::string>> zero_unknown(const Numbered& numbered) const;
  std::optional<std::size_t> position_of(const Insert& insert, const Numbered& numbered) const;
  DialectType target_;
  bool catch_up_ = false;
  bool own_count_ = false;
  bool moved_ = false;
  // The INSERT being followed numbers a row after one it gives an id.
  bool numbers_after_given_ = false;
  bool rewound_ = false;
  bool zero_differs_ = false;
  bool from_largest_ = false;
  bool source_numbers_zero_ = false;
  bool source_takes_zero_ = false;
  bool target_takes_zero_ = false;
  bool target_numbers_null_ = false;
  bool null_differs_ = false;
  // The source stores or refuses a NULL given its numbered column, where the target numbers it.
  bool null_numbered_ = false;
  // The source's SET of its SQL_MODE is kept, so the target's numbering follows it as the source's does.
  bool target_follows_mode_ = false;
  bool target_follows_ = false;
  bool source_restarts_ = false;
  bool update_differs_ = false;
  bool target_restarts_ = false;
  bool target_says_ = false;
  bool target_truncates_ = true;
  bool target_truncates_one_ = false;
  bool left_out_ = false;
  bool source_left_out_ = false;
  // The target's identity refuses a value given it, which the source stores.
  bool given_refused_ = false;
  bool negative_differs_ = false;
  bool source_numbers_null_ = false;
  std::map<std::string, Numbered> tables_;
  // Every table the text made, numbered or not, by the name it made it with.
  std::vector<std::string> made_;
  bool commit_differs_ = false;
  bool rollback_differs_ = false;
  bool source_rolls_back_numbers_ = false;
  bool source_commits_ = false;
  bool source_follows_ = false;
  bool open_ = false;
  std::optional<std::string> defined_;
  std::vector<std::string> inserted_;
};

}  // namespace vernatic::pipeline

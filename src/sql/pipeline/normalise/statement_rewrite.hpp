// The statement-level steps of the cross-dialect rewrite that look at a whole statement before
// the normaliser's walk: T-SQL temporary table names in INSERT, the columns, constraints and
// options of CREATE TABLE, view column lists and index null ordering, for the target.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// INSERT INTO #t ... loses its '#'s outside T-SQL.
void rewrite_insert_temporary_table(Insert& insert, DialectType source, DialectType target);

// A WITH whose named query reads its own name is recursive in a source where such a query recurses
// without the RECURSIVE word; it is marked so for a target that needs the word, anywhere in the statement.
void mark_self_reading_withs(Expression& statement, DialectType source, DialectType target);

// INSERT OR REPLACE with a column list, from a source whose REPLACE updates the listed columns of
// the row in the way, for a target whose REPLACE writes a whole new row (the unlisted columns
// lost): ON DUPLICATE KEY UPDATE of each listed column to its inserted value, which each target
// with an upsert writes its own way.
void rewrite_insert_replace_columns(Insert& insert, DialectType source, DialectType target);
// For a target whose conflict clause names its key: an ON DUPLICATE KEY UPDATE into a table the
// text creates with one unique key only, whose conflicts are all on that key, names it; so does an
// ON CONFLICT DO UPDATE without its key, refused where the table has not one key. ON CONFLICT ON
// CONSTRAINT, for a target that reads none, names the columns of the constraint the text made.
// A clause without its key, for a target that refuses one on a table of several keys, is refused
// where the text gives the table several.
// An upsert into a table the text shows with no unique key, which meets no conflict, is a plain
// INSERT on another dialect.
Result<void> name_conflict_key(Insert& insert, DialectType source, DialectType target);
// Rows of one upsert that give one key the same constants, where the source updates the row they
// meet in turn and the target does not (it fails, or updates the row once): refused by name.
Result<void> refuse_rows_meeting_twice(const Insert& insert, DialectType source, DialectType target);

// Hive-family partition columns written as definitions move to the column list for the target.
// It runs before the table properties are rewritten, which may drop the partition property and
// with it the columns.
void rewrite_partition_columns(CreateTable& table, DialectType source, DialectType target);

// The name on the target of the source's collation, and whether it is written quoted: as it is
// within one family of dialects that read names alike, the target's binary collation for a binary
// one (an empty name where its texts compare so unless told otherwise); none for a collation by
// case, accents or a language, which has no counterpart in another family.
std::optional<std::pair<std::string, bool>> collation_on_target(std::string_view name, DialectType source,
                                                                DialectType target);

// Whether the source's collation compares text otherwise than the target's family does (by case,
// accents or a language where the target compares by code), as a column's COLLATE is refused for;
// false where either dialect has no known family of names.
bool collation_compares_otherwise(std::string_view name, DialectType source, DialectType target);

// A PRIMARY KEY or UNIQUE constraint, of a CREATE TABLE or an ALTER TABLE's ADD, as the target's
// keys are written: without the words of an index the target does not build, and without ASC or
// DESC where its keys list bare columns (they order the key's index, never the rows).
void rewrite_key_constraint_for_target(TableConstraint& c, DialectType source, DialectType target);
// Table constraints, column options and the array type of a CREATE TABLE (the steps after its
// table properties have been rewritten).
void rewrite_create_table_for_target(CreateTable& table, DialectType source, DialectType target);
// The one key column declared INTEGER, where the source reads it as the row id (a 64-bit number the
// engine gives a row that leaves it out) and the target does not: a numbered BIGINT key. Before the
// target's numbering is written, which reads the mark. True where it marks one the text left
// unnumbered (no AUTOINCREMENT): the source numbers it one past the largest id the table holds.
bool number_row_id_key(CreateTable& table, DialectType source, DialectType target);

// A numbered whole DECIMAL(p, 0) as the integer that holds it, where the target numbers only
// integers; refused where no integer holds it. After the column types are the target's.
Result<void> numbered_decimals_as_integers(CreateTable& table, DialectType target);

// The numbered columns of a CREATE TABLE as the target numbers them: ON NULL only where the target
// numbers a row given NULL; the table's start (MySQL's AUTO_INCREMENT=n) on its numbered column where the
// target writes a seed, a column's seed as the table's start where the target writes that instead.
// Refused where the target would number otherwise (a step other than 1, a start it has no place for).
Result<void> numbering_for_target(CreateTable& table, DialectType target);

// A column's declared type, after the type rules a cast's type meets, where a column differs: a
// zoneless timestamp becomes MySQL's DATETIME, never its TIMESTAMP.
DataType column_type_for_target(DataType type, DialectType source, DialectType target);

// The largest value the source's unsigned integer column of this type holds; none for another type.
// Read before the column's type is rewritten, which may widen it.
std::optional<std::string_view> unsigned_maximum(const ColumnDef& column);

// A column's UNSIGNED and ZEROFILL, for a target that reads neither after a type: the next wider
// integer holds the unsigned range, checked to the source's `maximum`, and the zeros were only ever
// shown. T-SQL's TINYINT (0 to 255) is an unsigned one.
void column_modifiers_for_target(ColumnDef& column, DialectType source, DialectType target,
                                 std::optional<std::string_view> maximum);

// The Trino pair names a view's columns from its query.
void rewrite_create_view_for_target(CreateView& view, DialectType target);

}  // namespace vernatic::normalise

// The date columns a WITH query or a derived table gives, shown to the date rules of the query
// that reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// Where the source's date plus a number moves it by days and the target's own sum does not.
bool day_sums_differ(DialectType source, DialectType target);
// Where a rule reads whether an operand is a date: the day sums above, or the steps of a date
// that stay dates below.
bool date_operands_read(DialectType source, DialectType target);
// Each reference to a column that a WITH query or derived table of the statement computes as a
// date (DATE '2024-01-31' AS d) is typed a date, as the rules read an operand the text shows;
// a name that may come from a table, whose types are not known, stays unknown.
Result<Expression> show_query_date_columns(Expression statement);
// The references (by payload) to columns that a WITH query, a derived table or a table created
// earlier in the text shows as a date or a time of any kind; the tree is left as it is.
std::vector<const void*> shown_timed_columns(Expression& statement);

// The date columns of the tables that earlier statements of one text create: a later query that
// reads such a table knows them as it knows a WITH query's. A table altered or dropped is
// forgotten, since its columns are then no longer those it was created with.
class TextCatalogue {
 public:
  void learn(const Expression& statement);
  // Each column by its lower-cased name, whether it is a date (or, with `timed`, a date or a time
  // of any kind); nothing for a table not known.
  const std::vector<std::pair<std::string, bool>>* columns(std::string_view table, bool timed = false) const;
  // The lower-cased names of the columns of an integer type; nothing for a table not known.
  const std::vector<std::string>* whole_columns(std::string_view table) const;
  // Those of them of 64 bits or more.
  const std::vector<std::string>* wide_columns(std::string_view table) const;
  const std::vector<std::string>* decimal_columns(std::string_view table) const;
  // Each column in its order with the bytes of its integer type (TINYINT 1 to BIGINT 8; 0 for any
  // other type); nothing for a table not known.
  const std::vector<std::pair<std::string, std::uint8_t>>* integer_widths(std::string_view table) const;
  // Whether a column of this name, in any table known, is of a type with a fraction: true where
  // one such is a double, false where all are exact; nothing where none is.
  std::optional<bool> fraction_column(std::string_view column) const;
  // The DECIMAL columns of a table with the digits after the point their type keeps.
  const std::vector<std::pair<std::string, unsigned>>* decimal_scales(std::string_view table) const;
  // The table's one unique key (its primary key or its one UNIQUE), lower-cased; nothing where
  // the table is not known or has none or more than one (a conflict on any of them is not one
  // on a key that can be named).
  const std::vector<std::string>* sole_key(std::string_view table) const;
  // How many unique keys the table has; nothing for a table not known.
  std::optional<std::size_t> key_count(std::string_view table) const;
  // The columns of the table's key of this name (a constraint's or a unique index's), lower-cased.
  const std::vector<std::string>* named_key(std::string_view table, std::string_view name) const;
  // The columns of each unique key of the table that names them, lower-cased.
  std::vector<std::vector<std::string>> key_columns(std::string_view table) const;
  // How many numbered columns (an identity, a serial) lead no key of the table: a target that
  // numbers only a column leading a key gives each one a key of its own. Nothing for a table not known.
  std::optional<std::size_t> unkeyed_numbered_count(std::string_view table) const;
  // The names the text gives the table's keys, lower-cased (empty for one it leaves unnamed), and
  // whether one is its primary key; nothing for a table not known.
  std::optional<std::pair<std::vector<std::string>, bool>> key_names(std::string_view table) const;
  // The type the table's column is declared with; nothing for a column not known.
  const DataType* column_type(std::string_view table, std::string_view column) const;
  // The value DEFAULT gives the column: its default where that is a constant, NULL where a column
  // that takes NULL declares none; nothing for a column not known, a default computed (a call, a
  // number the table draws) or a column that takes no NULL and declares none.
  std::optional<Expression> column_default(std::string_view table, std::string_view column) const;

 private:
  // A unique key: its columns (none where it has none to name) and its name, lower-cased.
  struct Key {
    std::vector<std::string> columns;
    std::string name;
    bool primary = false;
  };
  static std::optional<Key> key_of(const TableConstraint& k);
  struct Table {
    std::string name;
    std::vector<std::pair<std::string, bool>> columns;
    std::vector<std::pair<std::string, bool>> timed;
    std::vector<std::string> whole;
    std::vector<std::string> wide;
    // The columns of an exact DECIMAL type, whose whole values SQLite stores as integers.
    std::vector<std::string> decimal;
    std::vector<std::pair<std::string, std::uint8_t>> widths;
    std::vector<std::pair<std::string, bool>> fraction;
    std::vector<std::pair<std::string, unsigned>> scales;
    std::vector<Key> keys;
    std::size_t unkeyed_numbered = 0;
    // Each column's declared type and the constant DEFAULT gives it, where it is one.
    struct Stored {
      std::string name;
      DataType type;
      std::optional<Expression> default_value;
    };
    std::vector<Stored> stored;
  };
  std::vector<Table> tables_;
};

// The whole-number columns of a table an earlier statement of the text in work created, from the
// catalogue in scope; nothing for a table not known or where no catalogue is.
const std::vector<std::string>* created_whole_columns(std::string_view table);
// Each column of such a table in its order, with whether it is a date.
const std::vector<std::pair<std::string, bool>>* created_columns(std::string_view table);
const std::vector<std::string>* created_wide_columns(std::string_view table);
const std::vector<std::string>* created_decimal_columns(std::string_view table);
const std::vector<std::pair<std::string, std::uint8_t>>* created_integer_widths(std::string_view table);
std::optional<bool> created_fraction_column(std::string_view column);
const std::vector<std::pair<std::string, unsigned>>* created_decimal_scales(std::string_view table);
const std::vector<std::string>* created_sole_key(std::string_view table);
std::optional<std::size_t> created_key_count(std::string_view table);
const std::vector<std::string>* created_named_key(std::string_view table, std::string_view name);
std::vector<std::vector<std::string>> created_key_columns(std::string_view table);
std::optional<std::size_t> created_unkeyed_numbered_count(std::string_view table);
std::optional<std::pair<std::vector<std::string>, bool>> created_key_names(std::string_view table);
const DataType* created_column_type(std::string_view table, std::string_view column);
std::optional<Expression> created_column_default(std::string_view table, std::string_view column);

// While alive, the query-date-columns step of this thread reads `catalogue` for a table that no
// query of the statement gives.
class TextCatalogueScope {
 public:
  explicit TextCatalogueScope(const TextCatalogue& catalogue);
  ~TextCatalogueScope();
  TextCatalogueScope(const TextCatalogueScope&) = delete;
  TextCatalogueScope& operator=(const TextCatalogueScope&) = delete;

 private:
  const TextCatalogue* outer_;
};

// Where the source's date moved by whole days or more, or truncated to a day or longer, stays a
// date and the target's form of it is a timestamp.
bool date_steps_widen(DialectType source, DialectType target);
// Each such step of a date the text shows, cast back to a date (a date's text on SQLite).
Result<Expression> walk_dates_stay_dates(Expression statement, DialectType source, DialectType target);
// Where the target reads no time of day as a timestamp; each such cast of a time of day the text
// shows (MySQL: its DATE_FORMAT of one), as that time on a day.
bool timestamps_a_time_of_day(DialectType target);

// Where the target reads an interval only as a date's step: each step's interval is unbracketed,
// and where the source's TO_DAYS, TO_HOURS and the like build one, each that is a step becomes its
// interval and one standing elsewhere is refused by its name.
bool interval_steps_read(DialectType source, DialectType target);
Result<Expression> walk_interval_steps(Expression statement, DialectType source, DialectType target);

// Where the source's time less a time is an interval and the target has no interval values: each
// such difference compared with an interval of days and times compares their seconds; one whose
// part no EXTRACT reads is refused by name.
bool timestamp_differences_read(DialectType source, DialectType target);
Result<Expression> walk_timestamp_differences(Expression statement, DialectType source, DialectType target);
// Operands of differences of moments whose clock only a column, a COALESCE or a CASE shows, and
// instants, cast to that clock, for the rules above and the safe casts' reading, which see casts.
Result<Expression> walk_time_difference_operands(Expression statement);
// Whether a node reads a part of such a difference that the EXTRACT rules compute (its seconds, days ...).
bool reads_a_time_difference(const Expression& node);
Result<Expression> walk_times_of_day_on_a_day(Expression statement, DialectType target);

// Where the source's arithmetic of datetimes is not the target's: an interval span after an
// operand ((a - b) DAY TO SECOND) as the difference of two timestamps, or refused by name; a sum or
// difference of two DATETIMEs counted from their day 0 as the source's date calls.
bool source_datetime_arithmetic_read(DialectType source, DialectType target);
Result<Expression> walk_source_datetime_arithmetic(Expression statement, DialectType source, DialectType target);

// Where the source's safe casts to a date or time type are read here: each such cast of a literal
// text is NULL where the source's gives NULL, else the moment it gives, as a cast of that moment's
// text to a type that holds it.
bool safe_time_casts_read(DialectType source, DialectType target);
Result<Expression> walk_safe_time_casts(Expression statement, DialectType source, DialectType target);
// Where the source's dates run past the target's last year: a literal day or timestamp past it, or of a
// year before 1 that the target reads otherwise, is refused by name (the target gives NULL for it, stops
// the query, or reads another year).
bool moments_past_target_years_read(DialectType source, DialectType target);
Result<Expression> refuse_moments_past_target_years(Expression statement, DialectType source, DialectType target);
// Where the target's CAST written for a safe cast reads a day the calendar lacks as a day once it
// is compared, sorted, grouped or aggregated, or a day of month 0 as a value: each safe cast of a
// value each row computes to a date or time type (the checks of the source's reading too) is taken
// through the target's sum of it and nothing.
bool safe_casts_lax_outside_rows(DialectType source, DialectType target);
Result<Expression> walk_safe_casts_outside_rows(Expression statement);
// A safe cast the target writes as its CAST, inside a statement that changes data where that CAST
// stops the statement on a text it cannot read: refused by name.
bool safe_casts_fail_in_changes(DialectType source, DialectType target);
Result<Expression> refuse_failing_safe_casts(Expression statement, DialectType target);

}  // namespace vernatic::normalise

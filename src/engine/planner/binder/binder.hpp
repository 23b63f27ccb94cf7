// Binding: the general parser's statements as logical plans, against a session's catalogs and
// functions.
//
// Names resolve through the scopes of the query (FROM items, enclosing queries, WITH), types are
// checked and converted with explicit casts, aggregates and windows get their own plan nodes, and
// the first error in clause order is the one reported: WITH, FROM (each ON as its join is built),
// WHERE, the SELECT list, GROUP BY, HAVING, QUALIFY, ORDER BY, aggregation, windows, LIMIT. Nothing
// is optimised or folded: the plan says what the SQL says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/plan.hpp"
#include "sql/nesting.hpp"

namespace quorlane::planner {

// The name a column takes from its place (the first is __column_1) where the columns of a query
// repeat a name and are read by place; no text writes it.
inline constexpr std::string_view kPlacedColumnPrefix = "__column_";

// Where a SELECT's output names (its aliases) stand for their expressions, when no input
// column has the name: each clause's rule. A bare name in GROUP BY and ORDER BY always may.
struct AliasReach {
  bool where = false;        // WHERE
  bool join_on = false;      // the ON conditions of the SELECT's FROM
  bool select_list = false;  // the items after the alias's own (a lateral alias)
  bool window = false;       // the PARTITION BY and ORDER BY of a window call in the list
  bool group_by_expression = true;
  bool having = true;
  bool having_first = false;  // HAVING takes an alias before an input column of its name
  bool order_by_expression = true;
  bool qualify = true;
};

// What ORDER BY name finds among the select items: any item of the name, two different ones
// being ambiguous (PostgreSQL, MariaDB); the first alias of the name, else any item as before
// (DuckDB); the first alias (or column of a wildcard) of the name, else the input's columns,
// never another item's own column name (SQLite).
enum class OrderNames : std::uint8_t { Ambiguous, FirstAlias, AliasesOnly };

// What a set operation's ORDER BY may sort by besides an output column's name or place: any
// expression over the outputs; one that names no table (MariaDB); nothing else, not even a
// collation of an output (PostgreSQL); an expression written as one of a branch's select items
// (DuckDB, SQLite).
enum class SetOrderTerms : std::uint8_t { AnyExpression, AnyUnqualified, OutputsOnly, OutputsOrTheirExpressions };

// What a whole number too wide to be a place is as a GROUP BY or ORDER BY key: a constant like
// any other (SQLite); refused (PostgreSQL's non-integer constant, DuckDB's failed cast); a place
// still, its low 32 bits read as a signed number, where it fits 64 bits unsigned (MariaDB).
enum class WidePositions : std::uint8_t { Constant, Refused, Wrapped };

// How many names a WITH entry's column list may give its query's columns.
enum class WithColumnNames : std::uint8_t { AtMost, Any, Exact };

// What the columns of a derived table or WITH query that share a name mean.
enum class RepeatedNames : std::uint8_t {
  Ambiguous,  // each is there; a reference to the name is ambiguous
  Numbered,   // the second and later get the name and a number (id, id_1 or id:1): the first wins
  Refused,    // the derived table itself is refused
};

// The places where two values must agree on a type: a rule that lets two types meet names
// the places it holds in.
struct MeetPlaces {
  bool equality = true;       // = <> IS [NOT] DISTINCT FROM, IN lists, a simple CASE, NULLIF, USING
  bool ordering = true;       // < <= > >=, BETWEEN
  bool quantified = true;     // IN (subquery), op ANY | SOME | ALL
  bool common = true;         // CASE results, COALESCE, GREATEST, LEAST, VALUES rows, function arguments
  bool set_operation = true;  // the columns of UNION, INTERSECT, EXCEPT branches
  bool arithmetic = true;     // + - * / %: the other side takes the number's type
};

// Where a text value that is not a bare string literal may meet a value of another type (a
// number, a date, a boolean, ...) and be converted to it. An engine that resolves a bare literal
// from its context but refuses a typed text there sets the place false.
using TextMeets = MeetPlaces;

inline constexpr MeetPlaces kNowhere{false, false, false, false, false, false};

// The named moments a date or time constant may be instead of digits.
enum class NamedMoments : std::uint8_t {
  None,
  Bounds,  // epoch, infinity, -infinity
  All,     // those, now, today, tomorrow, yesterday and allballs
};

// How an engine reads a string constant as another type: beyond the plain forms (a signed
// integer in range, a decimal, a float, true or false, an ISO date with a time of day), the
// forms it also takes or refuses.
struct TextForms {
  bool integer_as_number = false;  // '1.5', '1e2', '1_000', '0x10' read as an integer, rounded
  bool decimal_specials = true;    // 'NaN' and 'Infinity' read as a decimal
  bool boolean_prefixes = true;    // a unique prefix of a boolean word, on and off; else whole words
  bool compact_dates = true;       // 20240105 and 240105
  bool other_dates = true;         // digits in another shape ('01/02/2024', 'Jan 1 2024') taken as read
  bool hour_only = false;          // a time of day without its minutes ('2024-01-05 10', TIME '10')
  bool shapes_mix = true;          // a DATE with a time of day, a TIMESTAMP without, a TIME after a date
  bool c_floats = true;            // hexadecimal floats read, overflow refused; else overflow is infinity
  bool end_of_day = true;          // 24:00:00 as a date's time of day
  NamedMoments moments = NamedMoments::All;
  int max_hours = 24;  // a TIME's hours: an engine whose TIME is a duration takes more
  std::string_view date_separators = "-";  // between year, month and day (the same one twice)
};

// Where the constants an engine reads are held to the type they are given.
struct LiteralReading {
  bool typed = false;     // DATE '...', TIME '...', TIMESTAMP '...'
  bool inserted = false;  // a constant in the VALUES of an INSERT, as its column's type
  TextForms forms;
};

struct LimitCounts {
  bool expressions = false;
  bool negative = false;
  // A count with a fraction is cast to an integer, half away from zero (LIMIT 2.5 keeps 3 rows).
  bool rounds_fractions = false;
};

// What `/` of two integers gives: the integer quotient toward zero (PostgreSQL, SQLite), a
// double (DuckDB, whose `//` is the integer one) or a decimal (MariaDB, whose DIV is).
enum class IntegerQuotient : std::uint8_t { Truncated, Double, Decimal };

// x GLOB pattern: none, text operands only (DuckDB), or any operands read as text (SQLite).
enum class GlobOperands : std::uint8_t { None, Text, Any };

// The precision and scale a DECIMAL or NUMERIC type may be written with. The planner holds at
// most 38 digits: a wider type the dialect takes is planned as the widest it holds.
struct DecimalLimits {
  std::uint64_t max_precision = 38;
  bool zero_precision = false;
  std::int64_t min_scale = -128;
  std::int64_t max_scale = 38;
  bool scale_within_precision = true;
};

// What AVG of dates and timestamps gives: refused (the planner's own rule), a timestamp
// (DuckDB), or a number (SQLite, MariaDB).
enum class TimeAverages : std::uint8_t { None, Moment, Number };

struct BooleanAggregates {
  bool sum = false;
  bool avg = false;
  bool min_max = true;
};

// How a dialect's engine reads the parameters of a type written in a CAST: what a float's
// spelling holds, and whether a length cuts the text. The planner's own rules are the first
// values.
enum class CharCast : std::uint8_t {
  Kept,     // CHAR(n) is text of any length
  Cut,      // CHAR(n) keeps the first n characters
  Apart,    // CHAR(n) pads with blanks that comparisons ignore: the planner has no such text, so
            // the cast stays apart from every other reading
};
struct CastTypes {
  std::uint8_t float_bits = 32;   // FLOAT without a precision
  std::uint8_t real_bits = 32;    // REAL
  bool float_precision = true;    // FLOAT(p): single precision up to 24 binary digits, double beyond
  bool varchar_cuts = false;      // VARCHAR(n) keeps the first n characters
  CharCast char_length = CharCast::Kept;
  bool binary_lengths = false;    // BINARY(n) cuts and pads with zero bytes: held apart
  // DECIMAL without a precision; none takes the catalog's (38, 10).
  std::uint8_t decimal_precision = 0;
  std::int8_t decimal_scale = 0;
  // DECIMAL without a precision keeps every digit it is given, which no precision the planner
  // holds does: held apart.
  bool decimal_any_scale = false;
  // TIME(p) and TIMESTAMP(p) round or cut the fraction of a second: held apart.
  bool time_precision = true;
  // Integer arithmetic overflows at its operands' width, so a written cast of an integer to a
  // wider one beside an arithmetic operator changes where it fails: held apart there.
  bool integer_widening_apart = false;
};

// A conversion of the planner's cast table the dialect's engine has none of: a CAST from a value
// of family `from` to a type of family `to` is refused. `bits`, when not 0, is the one width of
// the integer side the engine does convert (PostgreSQL casts a boolean to INTEGER only, and only
// an INTEGER to a boolean).
struct RefusedCast {
  TypeFamily from;
  TypeFamily to;
  int bits = 0;
};

// An argument a dialect's function takes in fewer types than the planner's signature admits:
// argument `position` of a call of `function` with `count` arguments has one of `families` (a
// bit per TypeFamily). NULL and a bare string constant, which take the type asked, always fit.
struct ArgumentFamilies {
  std::string_view function;
  std::size_t count;
  std::size_t position;
  std::uint32_t families;
};

// A function whose result the dialect's engine gives in another family than the planner's
// signature does: for a call of `count` arguments (0: any number) each of whose families is among
// `every` (a bit per TypeFamily) and one among `one`, the result is of `result` (PostgreSQL
// averages an integer as a numeric, and takes the ceiling of one as a double).
struct ResultFamily {
  std::string_view function;
  std::size_t count;
  std::uint32_t every;
  std::uint32_t one;
  TypeFamily result;
  // For a date part function: the parts ('|' between them) whose call keeps the signature's type.
  // A call whose first argument is a text constant naming another part is of `result` itself, so
  // that what reads the call still finds it.
  std::string_view kept_parts = {};
};

struct BindOptions {
  CastTypes cast_types;
  std::span<const RefusedCast> refused_casts;
  std::span<const ArgumentFamilies> argument_families;
  std::span<const ResultFamily> result_families;
  // MAX and MIN of two or more values are the greatest and the least of them, each row's own (SQLite).
  bool scalar_min_max = false;
  // MAX(x, n) and MIN(x, n) are the aggregates of the n greatest and least values, a list; n a
  // whole number (DuckDB).
  bool min_max_lists = false;
  // How deep queries and expressions may nest. Operands chained at one level (a AND b AND c,
  // UNION ALL branches, joins of one FROM item) do not add up; a deeper statement is refused.
  std::size_t max_depth = vernatic::kNestingLimit;
  AliasReach aliases;
  RepeatedNames repeated_names = RepeatedNames::Ambiguous;
  // Between the name and the number of a Numbered repeat.
  std::string_view repeat_separator = "_";
  // A column outside GROUP BY beside exactly one MIN or MAX takes that row's value.
  bool bare_columns_beside_min_max = false;
  // A column outside the grouping anywhere in the select list, HAVING or ORDER BY: the value of
  // some row of the group (SQLite; MariaDB without ONLY_FULL_GROUP_BY).
  bool bare_columns_anywhere = false;
  // Where bare columns stand anywhere, HAVING reads only the grouping, aggregates and the
  // columns of the select list (MariaDB): another column is not found there.
  bool having_reads_selected_columns = false;
  // GROUP_CONCAT's separator is only its SEPARATOR clause: more arguments are values joined in
  // each row (MariaDB), not a separator as SQLite's second argument is.
  bool separator_clause_only = false;
  // HAVING only in a query that groups or aggregates (SQLite).
  bool having_needs_aggregation = false;
  // SELECT DISTINCT ordered by a value outside its select list, taken from some row of each
  // distinct row (DuckDB, SQLite, MariaDB); elsewhere refused.
  bool distinct_order_hidden = false;
  // DISTINCT ON's keys lead its ORDER BY: the first sort keys are ON keys until every one of
  // them is sorted on (PostgreSQL); elsewhere any order picks the row kept.
  bool distinct_on_leads_order = false;
  // A text constant given as LAG's or LEAD's default is read as the value's type when the query
  // is planned, and refused when it does not read (PostgreSQL, DuckDB).
  bool defaults_read = false;
  // LAG's and LEAD's default is cast to the value's type, whatever it is (DuckDB): a text value
  // takes any default as its text. Elsewhere both widen to the type they meet in.
  bool defaults_take_value_type = false;
  // The units beyond the parser's own that EXTRACT reads, lower case, comma-joined: MariaDB's
  // spans (DAY_HOUR, YEAR_MONTH, a whole number of the parts' digits), DuckDB's other spellings
  // (dayofweek, ms, yearweek). Any other unit the parser does not know is refused.
  std::string_view extra_extract_units;
  // The output names a derived table or a WITH entry does not keep, lower case,
  // comma-joined: such a column is named column1, column2... by its place (SQLite's TRUE, FALSE).
  std::string_view positional_column_names;
  // A bare name in GROUP BY names a select item of that name before an input column (MariaDB).
  bool group_names_output_first = false;
  // A place in GROUP BY, ORDER BY or DISTINCT ON may be written with a plus (MariaDB's and
  // SQLite's ORDER BY +2 is the second item), and TRUE and FALSE are the places 1 and 0 (MariaDB).
  bool position_plus_dropped = false;
  bool boolean_positions = false;
  // Signs stacked on a place fold into it at any depth (-(-1) is the first item), not once only.
  bool position_signs_nest = false;
  // The widest whole number a place is read from, in bits (0: any of up to 18 digits), and what
  // a wider one is.
  std::uint8_t position_bits = 0;
  WidePositions wide_positions = WidePositions::Constant;
  // A literal that is no place is refused as a sort key (it sorts nothing), as a grouping key,
  // and TRUE and FALSE are such literals (where not, they are expressions).
  bool literal_order_keys_refused = false;
  bool literal_group_keys_refused = false;
  bool boolean_literal_keys = true;
  // A time of day negated is an interval (PostgreSQL's -TIME '10:00' is -10:00:00).
  bool negated_times_are_intervals = false;
  // What a bare name in ORDER BY finds among the select list's names.
  OrderNames order_names = OrderNames::Ambiguous;
  SetOrderTerms set_order_terms = SetOrderTerms::AnyExpression;
  // x op ANY | SOME | ALL (...): a dialect without them refuses every one.
  bool quantified_comparisons = true;
  // Names that differ from a column's, or a table's, only in letter case, quoted or not, still
  // name it (DuckDB and SQLite; MariaDB for columns): the exact name is tried first. A table is
  // found in any case where its engine reads no case in table names (`table_names_ignore_case`).
  bool names_ignore_case = false;
  bool table_names_ignore_case = false;
  // A two-part name is database.table, and a database the catalog lacks is the current one,
  // whose tables are the catalog's own (MariaDB).
  bool database_qualifier_is_current = false;
  // The current database's name, lower-cased, where the schema names it: then only that name is it.
  std::string current_database;
  // The names the engine gives the schema and database a table lands in unless told otherwise
  // (SQLite's and DuckDB's main, DuckDB's memory): a name qualified by them, where the catalog
  // has no schema so called, is the catalog's table of that name without them.
  std::string_view home_schema;
  std::string_view home_catalog;
  // A bare name the home schema lacks is the table of that name in the first other schema that
  // has one (SQLite reads it so in its attached databases).
  bool bare_names_in_every_schema = false;
  // A NATURAL join whose sides share no column name is refused (DuckDB), not a cross join.
  bool natural_join_needs_shared_names = false;
  // What a bare qualifier names that tables of its name from two schemas both carry: the one
  // that has the column (SQLite, MariaDB); that one, but no item whole, t.* or t, being ambiguous
  // (DuckDB); nothing, t.c being ambiguous too (PostgreSQL).
  enum class SharedQualifier : std::uint8_t { ByColumn, ColumnsOnly, Ambiguous };
  SharedQualifier shared_qualifier = SharedQualifier::ByColumn;
  // The wildcard of an item is named by the item's bare name alone (SQLite and DuckDB refuse s.t.*).
  bool wildcard_qualifier_bare = false;
  // A bare name that is no column but the name of a FROM item in reach is that item's whole
  // row, a struct of its columns (PostgreSQL, DuckDB).
  bool whole_row_names = false;
  // A routine made by a user may take a builtin's name (a function, an operator, a cast) with
  // argument types the builtin lacks, and the engine calls it there (PostgreSQL): a call the
  // builtins cannot type may run one. The planner itself does not read it.
  bool routines_overload_builtins = false;
  // What t.* as a call's argument is: refused; the whole row of item t (PostgreSQL: COUNT(t.*) is
  // COUNT(t)); or, in a plain COUNT alone, the rows counted as by COUNT(*) (DuckDB).
  enum class ItemStarArgument : std::uint8_t { Refused, WholeRow, CountsRows };
  ItemStarArgument item_star_argument = ItemStarArgument::Refused;
  // What the name of a call's argument means: kept with the call as written; the parameter it
  // binds to among the function's declared ones, a function with none refusing names
  // (PostgreSQL); or nothing, the value taken by its position (DuckDB). A function whose
  // argument names are its result's field names (struct_pack) keeps them in every case.
  enum class NamedArguments : std::uint8_t { Kept, Declared, Positional };
  NamedArguments named_arguments = NamedArguments::Kept;
  // The key columns of each table, where grouping by all of them lets the other columns of
  // that table stand ungrouped, since each group is one row of it (PostgreSQL).
  bool grouped_keys_determine = false;
  TextMeets text_meets;
  // Where an integer, and where a fraction (a decimal or a float), meets a boolean (the boolean
  // taking the number's type), and where a number meets a date or timestamp (both compared as
  // texts). The planner's own rules have none of them; a dialect that converts names the places.
  MeetPlaces integers_meet_booleans = kNowhere;
  MeetPlaces fractions_meet_booleans = kNowhere;
  MeetPlaces numbers_meet_dates = kNowhere;
  // Where a number meets a time of day, as it meets a date (MariaDB computes 10:30:00 as 103000).
  MeetPlaces numbers_meet_times = kNowhere;
  GlobOperands glob = GlobOperands::None;
  // LIKE of operands that are not text, each read as its text (SQLite, MariaDB); else refused.
  bool like_any_operands = false;
  // A date read AT TIME ZONE as the wall clock its day starts at (DuckDB), which gives an
  // instant; else as the instant it starts at in the session's zone, which gives a wall clock.
  bool dates_at_zone_as_wall_clock = false;
  // timezone(zone, ts) is ts AT TIME ZONE zone (PostgreSQL, DuckDB); elsewhere a call like any other.
  bool timezone_call_at_zone = false;
  // {'k': v, ...} builds a struct of those fields, whose names must differ in any letter case.
  bool brace_struct_literals = false;
  // (a, b) standing as a value, not compared, is the row ROW(a, b) builds (PostgreSQL, DuckDB);
  // elsewhere it is refused.
  bool parenthesised_rows_as_values = false;
  // a % b and MOD(a, b) of a float (not PostgreSQL).
  bool float_modulo = true;
  // ^ is the power, not the XOR (PostgreSQL, DuckDB); # is the XOR (PostgreSQL).
  bool caret_is_power = false;
  bool hash_is_xor = false;
  // ^ is no operator at all (SQLite).
  bool caret_operator = true;
  // Text in arithmetic is the number it reads as, 0 when it reads as none (SQLite, MariaDB).
  bool text_arithmetic = false;
  // A date plus or minus an integer is the date that many days on.
  bool days_arithmetic = false;
  // A string constant given another type (by what it meets, a CAST or a typed literal) must
  // read as that type: a number, a boolean word, a date that exists.
  bool literals_read = false;
  LiteralReading reading;
  DecimalLimits decimals;
  // DATE '...' and its kin: a dialect without typed literals refuses them.
  bool typed_literals = true;
  // A number where a condition stands (WHERE qty, NOT qty, qty AND flag, CASE WHEN qty): true
  // when it is not zero, as SQLite, MariaDB and DuckDB read it.
  bool numbers_as_conditions = false;
  // Which aggregates take a boolean: SUM and AVG count it as 0 or 1 where the dialect does.
  BooleanAggregates boolean_aggregates;
  TimeAverages time_averages = TimeAverages::None;
  // Whether an INSERT or UPDATE assigns a boolean to a number column and a number to a boolean
  // column without a CAST (not PostgreSQL).
  bool booleans_assign_numbers = true;
  // Whether an INSERT or UPDATE assigns a number to a date, time or timestamp column without a
  // CAST (not PostgreSQL; DuckDB not for a VALUES constant, which it converts when it plans).
  bool numbers_assign_moments = true;
  // Whether an INSERT or UPDATE assigns text of a type of its own (a column, a call; not a bare
  // literal) to a column of another kind (not PostgreSQL), and any value to any column, read as
  // the column's type when it is stored (SQLite, MariaDB).
  bool text_assigns_others = true;
  bool assignments_convert_any = false;
  // Any value but an INSERT's VALUES constants to any column, converted when a row is stored; a
  // VALUES constant is converted when the statement plans (DuckDB).
  bool computed_assignments_convert_any = false;
  // LIMIT and OFFSET counts: where the engine computes them (an integer expression, a text of
  // digits) and reads a negative count as no limit.
  LimitCounts limit_counts;
  IntegerQuotient integer_quotient = IntegerQuotient::Truncated;
  // nextval(s), lastval(s), setval(s, n): the first argument, written as a name, names the
  // sequence rather than a column.
  bool sequence_names = false;
  // x BETWEEN SYMMETRIC a AND b: a dialect without it refuses it.
  bool between_symmetric = false;
  // Unary + takes any value and returns it; else only numbers.
  bool plus_on_any_type = false;
  // ! is NOT, bound as tightly as the other prefix operators; else no operator of the dialect.
  bool bang_is_not = false;
  // The aggregates whose own ORDER BY reads a whole number (TRUE and FALSE where they are places) as
  // the place of one of the call's values, refusing one outside them; comma-separated lower-case names.
  std::string_view aggregate_sort_places;
  // A literal that is no whole number as a key of an aggregate's own ORDER BY is refused.
  bool literal_aggregate_keys_refused = false;
  // A DISTINCT aggregate sorts only by its own arguments: another sort key is refused.
  bool distinct_aggregate_order_in_arguments = false;
  // IS [NOT] DISTINCT FROM: a dialect without the predicate refuses it.
  bool distinct_from = true;
  // ARRAY[...] and [...]: a dialect without an array constructor refuses them.
  bool array_literals = true;
  // Whether an INSERT may name a target column twice, and an UPDATE assign one twice (the later
  // value wins); an engine that refuses a repeat names the column.
  // SET (a, b) = (SELECT x) and SET (a, b) = (x): one value sets every column of the list, and
  // a subquery there gives one column only (DuckDB); elsewhere the row's width is the list's.
  bool row_set_of_one_value = false;
  bool repeated_insert_targets = true;
  bool repeated_update_targets = true;
  // An INSERT's VALUES row that gives NULL to a column the schema declares NOT NULL is refused:
  // the engine fails it on any data; so is an UPDATE's SET of NULL there, on any row it changes. SQLite keeps a NULL in a key column that is not declared
  // NOT NULL, which the schema cannot tell from one that is.
  bool not_null_enforced = true;
  // An INSERT without a column list whose source gives fewer columns than the table fills the
  // table's first columns, the rest taking their defaults (PostgreSQL); elsewhere a count that
  // differs is refused.
  bool insert_fills_leading_columns = false;
  // UPDATE and DELETE with ORDER BY and LIMIT: the rows changed are the first the order gives.
  bool dml_limits = false;
  // DELETE naming its targets among the joined tables it reads, DELETE t FROM t JOIN u ... and
  // DELETE FROM t USING t JOIN u ... (MariaDB); elsewhere USING lists the other tables only.
  bool multi_table_delete = false;
  // Whose engine's rule matches a WITH entry's name with a one-part name in FROM (gsp::with_key);
  // none: the planner's own fold of a name.
  std::optional<SqlDialect> with_names;
  // The engine stores a bare name in capitals: a quoted word in capitals is that bare name.
  bool quoted_capitals_are_bare = false;
  // A WITH entry that reads its own name is recursive without the word RECURSIVE (SQLite).
  bool recursion_without_keyword = false;
  // A WITH entry sees every entry of its WITH, later ones too (SQLite); elsewhere those before it.
  bool with_entries_see_later = false;
  // How many names a WITH entry's column list gives: at most its query's columns (PostgreSQL),
  // any number, those past the columns left unused (DuckDB), or exactly the columns (SQLite,
  // MariaDB).
  WithColumnNames with_column_names = WithColumnNames::AtMost;
  // TRUNCATE of tables of the catalog: how many one statement may name (none: no TRUNCATE).
  std::size_t truncate_tables = 0;
  // Where NULL sorts when a sort key says nothing: the planner's own rule is last ascending,
  // first descending.
  bool nulls_first_ascending = false;
  bool nulls_first_descending = true;
  bool default_nulls_first(bool asc) const { return asc ? nulls_first_ascending : nulls_first_descending; }
};

// The plan of one statement: queries fully; INSERT, UPDATE, DELETE, MERGE, CREATE TABLE ... AS,
// CREATE VIEW and EXPLAIN over their queries and target tables; any other statement is refused.
Result<PlanPtr> plan_statement(const SessionState& session, const gsp::Statement& statement,
                               const BindOptions& options = {});
Result<PlanPtr> plan_query(const SessionState& session, const gsp::Query& query, const BindOptions& options = {});

// How the engine reads a GROUP BY, ORDER BY or DISTINCT ON key written as a constant: the place
// of a select item (GROUP BY 1, ORDER BY (2), ORDER BY -(-1) where signs nest), a literal that is
// no place (2.0, 'a', NULL; a whole number too wide where that is a constant), one too wide to be
// read at all, or any other expression.
struct KeyReading {
  enum class Kind : std::uint8_t { Expression, Place, Literal, TooWide } kind = Kind::Expression;
  std::int64_t place = 0;
};
KeyReading read_key(const gsp::Expr& e, const BindOptions& options);

// How many statements plan_statement was given in this process, on any thread; tests read it
// to see that an analysis plans a text once.
std::uint64_t statements_planned();

}  // namespace quorlane::planner

#include "engine/validate/binding.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/with_names.hpp"
#include "engine/validate/shown_sql.hpp"
#include "sql/dialect_semantics.hpp"

namespace quorlane::validate {
namespace {

using D = SqlDialect;
using planner::AliasReach;
using planner::BindOptions;
using planner::RepeatedNames;

template <typename V>
struct Row {
  V value;
  std::initializer_list<SqlDialect> dialects;
};

template <typename V, typename Set>
void apply(BindOptions& o, SqlDialect d, Set set, std::initializer_list<Row<V>> rows) {
  for (const Row<V>& row : rows)
    for (SqlDialect x : row.dialects)
      if (x == d) set(o, row.value);
}

struct CastRow {
  SqlDialect dialect;
  planner::RefusedCast cast;
};

constexpr CastRow kRefusedCasts[] = {
#define QL_REFUSED_CAST(d, from, to, bits) {D::d, {planner::TypeFamily::from, planner::TypeFamily::to, bits}},
#include "engine/validate/conversions.def"
};

struct ArgumentRow {
  SqlDialect dialect;
  std::string_view function;
  std::size_t count, position;
  std::string_view families;
};

constexpr ArgumentRow kArgumentRows[] = {
#define QL_ARGUMENT_FAMILIES(d, function, count, position, families) {D::d, function, count, position, families},
#include "engine/validate/conversions.def"
};

struct ResultRow {
  SqlDialect dialect;
  std::string_view function;
  std::size_t count;
  std::string_view every, one;
  planner::TypeFamily result;
  std::string_view kept_parts = {};
};

constexpr ResultRow kResultRows[] = {
#define QL_RESULT_FAMILY(d, function, count, every, one, result) \
  {D::d, function, count, every, one, planner::TypeFamily::result},
#define QL_PART_RESULT_FAMILY(d, function, count, every, one, result, kept) \
  {D::d, function, count, every, one, planner::TypeFamily::result, kept},
#include "engine/validate/conversions.def"
};

// The bits of "Family|Family".
std::uint32_t family_bits(std::string_view names) {
  using F = planner::TypeFamily;
  static constexpr std::pair<std::string_view, F> kNames[] = {
      {"Boolean", F::Boolean}, {"Integer", F::Integer}, {"Float", F::Float}, {"Decimal", F::Decimal},
      {"String", F::String}, {"Binary", F::Binary}, {"Date", F::Date}, {"Time", F::Time},
      {"Timestamp", F::Timestamp}, {"Interval", F::Interval}, {"List", F::List}, {"Struct", F::Struct}};
  std::uint32_t out = 0;
  while (!names.empty()) {
    const std::size_t bar = names.find('|');
    const std::string_view name = names.substr(0, bar);
    for (const auto& [n, f] : kNames)
      if (n == name) out |= std::uint32_t{1} << static_cast<unsigned>(f);
    if (bar == std::string_view::npos) break;
    names.remove_prefix(bar + 1);
  }
  return out;
}

// Each dialect's rows of conversions.def, kept for the process.
struct Conversions {
  std::vector<planner::RefusedCast> casts;
  std::vector<planner::ArgumentFamilies> arguments;
  std::vector<planner::ResultFamily> results;
};

const Conversions& conversions(SqlDialect d) {
  static const auto all = [] {
    std::array<Conversions, vernatic::kDialectCount> out{};
    for (const CastRow& r : kRefusedCasts) out[static_cast<std::size_t>(r.dialect)].casts.push_back(r.cast);
    for (const ArgumentRow& r : kArgumentRows)
      out[static_cast<std::size_t>(r.dialect)].arguments.push_back(
          {r.function, r.count, r.position, family_bits(r.families)});
    for (const ResultRow& r : kResultRows)
      out[static_cast<std::size_t>(r.dialect)].results.push_back(
          {r.function, r.count, family_bits(r.every), family_bits(r.one), r.result, r.kept_parts});
    return out;
  }();
  return all[static_cast<std::size_t>(d)];
}

BindOptions build(SqlDialect d) {
  BindOptions o;
  o.with_names = d;
  o.quoted_capitals_are_bare = vernatic::name_fold(to_dialect_type(d)) == vernatic::NameFold::Upper;
  o.refused_casts = conversions(d).casts;
  o.argument_families = conversions(d).arguments;
  o.result_families = conversions(d).results;
  // SQLite's MAX and MIN of two or more values are those of one row.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.scalar_min_max = v; }, {{true, {D::Sqlite}}});
  // DuckDB's MAX and MIN of a value and a count are the lists of the greatest and least values.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.min_max_lists = v; }, {{true, {D::DuckDb}}});
  // Where select aliases reach. PostgreSQL, DuckDB, SQLite and MariaDB (for mysql) as their
  // engines read them; Snowflake, Databricks and Spark as they document lateral aliases (and
  // Snowflake aliases in WHERE). Whether HAVING takes an alias before a column of its name is a
  // fact of the dialect's semantics, read below.
  AliasReach postgres;
  postgres.group_by_expression = postgres.having = postgres.order_by_expression = false;
  AliasReach duckdb;
  duckdb.where = duckdb.select_list = duckdb.window = true;
  duckdb.group_by_expression = false;
  AliasReach sqlite;
  sqlite.where = sqlite.join_on = true;
  AliasReach mysql;
  mysql.window = true;
  AliasReach snowflake;
  snowflake.where = snowflake.select_list = snowflake.window = true;
  AliasReach lateral;
  lateral.select_list = true;
  apply<AliasReach>(o, d, [](BindOptions& b, const AliasReach& v) { b.aliases = v; },
                    {{postgres, {D::Postgres}},
                     {duckdb, {D::DuckDb}},
                     {sqlite, {D::Sqlite}},
                     {mysql, {D::MySql}},
                     {snowflake, {D::Snowflake}},
                     {lateral, {D::Databricks, D::Spark}}});
  o.aliases.having_first = vernatic::dialect_semantics(to_dialect_type(d)).having_outputs_first;
  // A derived table's repeated names: DuckDB and SQLite number the later ones (id_1, id:1),
  // MySQL refuses the table; everywhere else a reference to the name is ambiguous.
  apply<RepeatedNames>(o, d, [](BindOptions& b, RepeatedNames v) { b.repeated_names = v; },
                       {{RepeatedNames::Numbered, {D::DuckDb, D::Sqlite}},
                        {RepeatedNames::Refused, {D::MySql, D::Doris, D::SingleStore, D::StarRocks, D::TiDb}}});
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.repeat_separator = v; },
                          {{":", {D::Sqlite}}});
  // SQLite takes a bare column's value from the row its one MIN or MAX picks.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.bare_columns_beside_min_max = v; }, {{true, {D::Sqlite}}});
  // SQLite and MariaDB (whose default mode has no ONLY_FULL_GROUP_BY) take any bare column in a
  // grouped query.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.bare_columns_anywhere = v; }, {{true, {D::Sqlite, D::MySql}}});
  // MariaDB's HAVING finds a column outside the grouping only among the select list's items.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.having_reads_selected_columns = v; }, {{true, {D::MySql}}});
  // MariaDB's GROUP_CONCAT(a, b) joins a and b in each row; TiDB's likewise.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.separator_clause_only = v; }, {{true, {D::MySql, D::TiDb}}});
  // SQLite refuses HAVING in a query that neither groups nor aggregates.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.having_needs_aggregation = v; }, {{true, {D::Sqlite}}});
  // DuckDB, SQLite and MariaDB order SELECT DISTINCT by values outside its select list.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.distinct_order_hidden = v; },
              {{true, {D::DuckDb, D::Sqlite, D::MySql}}});
  // PostgreSQL sorts DISTINCT ON's groups by the ORDER BY it is given, so that must begin with them.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.distinct_on_leads_order = v; }, {{true, {D::Postgres}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.defaults_read = v; }, {{true, {D::Postgres, D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.defaults_take_value_type = v; }, {{true, {D::DuckDb}}});
  // SQLite names a derived table's column TRUE or FALSE, however written, by its place.
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.positional_column_names = v; },
                          {{"true,false", {D::Sqlite}}});
  // MariaDB's EXTRACT takes every span of two units its INTERVAL takes; DuckDB's the other
  // spellings of its parts, as its engine reads them.
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.extra_extract_units = v; },
                          {{"year_month,day_hour,day_minute,day_second,day_microsecond,hour_minute,hour_second,"
                            "hour_microsecond,minute_second,minute_microsecond,second_microsecond",
                            {D::MySql}},
                           {"c,cent,centuries,d,days,dayofmonth,decades,decs,h,hr,hrs,hours,microseconds,us,usec,"
                            "usecs,usecond,useconds,mil,millenniums,millennia,mils,millenium,milliseconds,ms,msec,"
                            "msecs,msecond,mseconds,m,min,mins,minutes,mon,mons,months,quarters,s,sec,secs,seconds,"
                            "y,yr,yrs,years,w,weeks,weekofyear,dayofweek,weekday,dayofyear,yearweek,era",
                            {D::DuckDb}}});
  // MariaDB's GROUP BY finds a name among the select items before the input's columns.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.group_names_output_first = v; }, {{true, {D::MySql}}});
  // ORDER BY +2 names the second select item in MariaDB and SQLite, an expression elsewhere;
  // MariaDB's TRUE and FALSE are the numbers 1 and 0 there too.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.position_plus_dropped = v; }, {{true, {D::MySql, D::Sqlite}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.boolean_positions = v; }, {{true, {D::MySql}}});
  // All four fold stacked signs into a place: -(-1) is the first item. PostgreSQL and SQLite read
  // a place from 32 bits, a wider number a constant (which PostgreSQL then refuses); DuckDB from
  // 64, refusing a wider one; MariaDB any number of 64 bits unsigned by its low 32.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.position_signs_nest = v; },
              {{true, {D::Postgres, D::DuckDb, D::Sqlite, D::MySql}}});
  apply<std::uint8_t>(o, d, [](BindOptions& b, std::uint8_t v) { b.position_bits = v; },
                      {{32, {D::Postgres, D::Sqlite, D::MySql}}, {64, {D::DuckDb}}});
  apply<planner::WidePositions>(o, d, [](BindOptions& b, planner::WidePositions v) { b.wide_positions = v; },
                                {{planner::WidePositions::Refused, {D::DuckDb}},
                                 {planner::WidePositions::Wrapped, {D::MySql}}});
  // A literal that is no place: PostgreSQL refuses it in ORDER BY and GROUP BY, DuckDB in ORDER
  // BY, where its TRUE and FALSE are expressions; SQLite and MariaDB sort and group by it.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.literal_order_keys_refused = v; },
              {{true, {D::Postgres, D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.literal_group_keys_refused = v; }, {{true, {D::Postgres}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.boolean_literal_keys = v; }, {{false, {D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.negated_times_are_intervals = v; }, {{true, {D::Postgres}}});
  // ORDER BY a name: PostgreSQL and MariaDB refuse one two different select items carry; DuckDB
  // takes the first alias of it, SQLite only an alias (or a wildcard's column) before the input.
  apply<planner::OrderNames>(o, d, [](BindOptions& b, planner::OrderNames v) { b.order_names = v; },
                             {{planner::OrderNames::FirstAlias, {D::DuckDb}},
                              {planner::OrderNames::AliasesOnly, {D::Sqlite}}});
  // ORDER BY over UNION, INTERSECT or EXCEPT: PostgreSQL sorts by an output's name or place
  // only, uncollated; DuckDB and SQLite also by an expression a branch selects as written;
  // MariaDB by any that names no table.
  apply<planner::SetOrderTerms>(o, d, [](BindOptions& b, planner::SetOrderTerms v) { b.set_order_terms = v; },
                                {{planner::SetOrderTerms::OutputsOnly, {D::Postgres}},
                                 {planner::SetOrderTerms::AnyUnqualified, {D::MySql}},
                                 {planner::SetOrderTerms::OutputsOrTheirExpressions, {D::DuckDb, D::Sqlite}}});
  // DuckDB and SQLite read no letter case in names, quoted or not; MariaDB none in column names.
  // The catalogue keys a table as its engine compares names; where the engine keeps a quoted
  // name's case, a table is found by that key alone, as the engine finds it, and elsewhere in any
  // case too.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.names_ignore_case = v; }, {{true, {D::DuckDb, D::Sqlite, D::MySql}}});
  o.table_names_ignore_case = !table_names_keep_case(d);
  // MariaDB's db.t is the table t of database db; the schema's unqualified tables are the current
  // database's, whatever it is called.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.database_qualifier_is_current = v; },
              {{true, {D::MySql, D::TiDb, D::SingleStore, D::Doris, D::StarRocks}}});
  // T-SQL reads a bare name in the user's default schema, dbo unless the server was told otherwise.
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.home_schema = v; },
                          {{"main", {D::Sqlite, D::DuckDb}}, {"dbo", {D::TSql}}});
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.home_catalog = v; }, {{"memory", {D::DuckDb}}});
  // SQLite reads a bare name in every attached database, after main.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.bare_names_in_every_schema = v; }, {{true, {D::Sqlite}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.natural_join_needs_shared_names = v; }, {{true, {D::DuckDb}}});
  apply<BindOptions::SharedQualifier>(o, d, [](BindOptions& b, BindOptions::SharedQualifier v) { b.shared_qualifier = v; },
                                      {{BindOptions::SharedQualifier::Ambiguous, {D::Postgres}},
                                       {BindOptions::SharedQualifier::ColumnsOnly, {D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.wildcard_qualifier_bare = v; }, {{true, {D::Sqlite, D::DuckDb}}});
  // PostgreSQL takes a column of a table whose primary key is grouped whole.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.grouped_keys_determine = v; }, {{true, {D::Postgres}}});
  // PostgreSQL and DuckDB read a FROM item's bare name as its whole row.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.whole_row_names = v; }, {{true, {D::Postgres, D::DuckDb}}});
  // PostgreSQL picks among functions, operators and casts of one name by argument types, a user's
  // beside the builtin; DuckDB's macros replace a name whole, MariaDB's stored functions never
  // take a builtin's.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.routines_overload_builtins = v; }, {{true, {D::Postgres}}});
  // As the engines run COUNT(o.*) over a LEFT JOIN: PostgreSQL skips the missing side's NULL row,
  // DuckDB counts it (and refuses o.* in any other call, or under DISTINCT).
  apply<BindOptions::ItemStarArgument>(o, d, [](BindOptions& b, BindOptions::ItemStarArgument v) { b.item_star_argument = v; },
                                       {{BindOptions::ItemStarArgument::WholeRow, {D::Postgres}},
                                        {BindOptions::ItemStarArgument::CountsRows, {D::DuckDb}}});
  // As the engines read f(p => v): PostgreSQL by the parameter names a function declares,
  // DuckDB by position (the name unread).
  apply<BindOptions::NamedArguments>(o, d, [](BindOptions& b, BindOptions::NamedArguments v) { b.named_arguments = v; },
                                     {{BindOptions::NamedArguments::Declared, {D::Postgres}},
                                      {BindOptions::NamedArguments::Positional, {D::DuckDb}}});
  // SQLite has no ANY, SOME or ALL comparisons.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.quantified_comparisons = v; }, {{false, {D::Sqlite}}});
  // Where a typed text may meet another type: PostgreSQL nowhere (only a bare literal takes the
  // type it meets); DuckDB in equalities, IN lists and set operations but not in orderings,
  // subquery comparisons, CASE results or function arguments. SQLite and MariaDB convert everywhere.
  planner::TextMeets nowhere{false, false, false, false, false};
  planner::TextMeets duckdb_meets{true, false, false, false, true};
  apply<planner::TextMeets>(o, d, [](BindOptions& b, const planner::TextMeets& v) { b.text_meets = v; },
                            {{nowhere, {D::Postgres}}, {duckdb_meets, {D::DuckDb}}});
  // Where a number meets a boolean or a date. SQLite and MariaDB convert both everywhere (a
  // boolean is a number there, a date compares as its text or number, and both compute as
  // numbers); DuckDB converts an integer and a boolean everywhere but in arithmetic, and a
  // fraction and a boolean, or a number and a date, in equalities and set operations only.
  // PostgreSQL, and the planner's own rules, refuse them.
  const planner::MeetPlaces everywhere{};
  const planner::MeetPlaces duckdb_booleans{true, true, true, true, true, false};
  const planner::MeetPlaces duckdb_equal{true, false, false, false, true, false};
  const auto booleans = [](BindOptions& b, const planner::MeetPlaces& v) { b.integers_meet_booleans = v; };
  const auto fractions = [](BindOptions& b, const planner::MeetPlaces& v) { b.fractions_meet_booleans = v; };
  const auto dates = [](BindOptions& b, const planner::MeetPlaces& v) { b.numbers_meet_dates = v; };
  apply<planner::MeetPlaces>(o, d, booleans, {{everywhere, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}},
                                              {duckdb_booleans, {D::DuckDb}}});
  apply<planner::MeetPlaces>(o, d, fractions, {{everywhere, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}},
                                               {duckdb_equal, {D::DuckDb}}});
  apply<planner::MeetPlaces>(o, d, dates, {{everywhere, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}},
                                           {duckdb_equal, {D::DuckDb}}});
  // MariaDB reads a time of day in a number's place as its digits (10:30:00 is 103000), SQLite as
  // the number its text reads as.
  apply<planner::MeetPlaces>(o, d, [](BindOptions& b, const planner::MeetPlaces& v) { b.numbers_meet_times = v; },
                             {{everywhere, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}}});
  // DuckDB matches GLOB patterns on text only; SQLite reads any operand as text.
  apply<planner::GlobOperands>(o, d, [](BindOptions& b, planner::GlobOperands v) { b.glob = v; },
                               {{planner::GlobOperands::Text, {D::DuckDb}}, {planner::GlobOperands::Any, {D::Sqlite}}});
  // SQLite and MariaDB match LIKE on any operand as its text; PostgreSQL and DuckDB on text only.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.like_any_operands = v; },
              {{true, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}}});
  // DuckDB reads a date AT TIME ZONE as a local timestamp, PostgreSQL as one with a zone.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.dates_at_zone_as_wall_clock = v; }, {{true, {D::DuckDb}}});
  // Both document timezone(zone, ts) as AT TIME ZONE, and run it so.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.timezone_call_at_zone = v; }, {{true, {D::Postgres, D::DuckDb}}});
  // DuckDB writes a struct value as {'k': v}.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.brace_struct_literals = v; }, {{true, {D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.parenthesised_rows_as_values = v; },
              {{true, {D::Postgres, D::DuckDb}}});
  // PostgreSQL has no remainder of a float.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.float_modulo = v; }, {{false, {D::Postgres}}});
  // 2 ^ 0.5 is the square root there; PostgreSQL's XOR is #.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.caret_is_power = v; }, {{true, {D::Postgres, D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.hash_is_xor = v; }, {{true, {D::Postgres}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.caret_operator = v; }, {{false, {D::Sqlite}}});
  // SQLite and MariaDB compute on text as on the number it reads as ('1' + 1 is 2).
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.text_arithmetic = v; },
              {{true, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}}});
  // PostgreSQL and DuckDB add days to a date with + and -.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.days_arithmetic = v; }, {{true, {D::Postgres, D::DuckDb}}});
  // PostgreSQL reads a bare literal as the type it meets when it plans, and refuses a text that
  // does not read; DuckDB compares it as text instead, SQLite and MariaDB convert what they can.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.literals_read = v; }, {{true, {D::Postgres}}});
  // Which constants the engine reads when it plans (or, for DuckDB's typed literals, on any
  // data), and the forms it reads. DuckDB reads ISO dates only and any number as an integer;
  // MariaDB reads its typed literals strictly, with a TIME of up to 838 hours.
  planner::LiteralReading duckdb_reading{true, true, {}};
  duckdb_reading.forms = {true, false, false, false, false, false, true, false, true, planner::NamedMoments::Bounds,
                          24, "-/ "};
  planner::LiteralReading mysql_reading{true, false, {}};
  mysql_reading.forms = {false, true, true, true, true, true, false, true, false, planner::NamedMoments::None,
                         838, "-/."};
  apply<planner::LiteralReading>(o, d, [](BindOptions& b, const planner::LiteralReading& v) { b.reading = v; },
                                 {{duckdb_reading, {D::DuckDb}}, {mysql_reading, {D::MySql}}});
  // SQLite, MariaDB (and its kin) and DuckDB read a number as a condition: true when not zero.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.numbers_as_conditions = v; },
              {{true, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore, D::DuckDb}}});
  // SQLite and MariaDB sum and average booleans as numbers, DuckDB sums them; PostgreSQL has no
  // MIN or MAX of a boolean (bool_and and bool_or are its forms).
  apply<planner::BooleanAggregates>(o, d, [](BindOptions& b, planner::BooleanAggregates v) { b.boolean_aggregates = v; },
                                    {{{true, true, true}, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}},
                                     {{true, false, true}, {D::DuckDb}},
                                     {{false, false, false}, {D::Postgres}}});
  // PostgreSQL has no average of dates or timestamps; DuckDB's is a timestamp, SQLite's and
  // MariaDB's a number.
  apply<planner::TimeAverages>(o, d, [](BindOptions& b, planner::TimeAverages v) { b.time_averages = v; },
                               {{planner::TimeAverages::Moment, {D::DuckDb}},
                                {planner::TimeAverages::Number, {D::Sqlite, D::MySql}}});
  // PostgreSQL assigns text only to text columns (a bare literal takes the column's type);
  // SQLite and MariaDB store any value in any column, converted as the column reads it.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.text_assigns_others = v; }, {{false, {D::Postgres}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.assignments_convert_any = v; },
              {{true, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}}});
  // DuckDB plans any assignment and fails one no cast reads on a row; the constants of an
  // INSERT's VALUES it converts when it plans.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.computed_assignments_convert_any = v; }, {{true, {D::DuckDb}}});
  // PostgreSQL has no assignment cast between booleans and numbers.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.booleans_assign_numbers = v; }, {{false, {D::Postgres}}});
  // Nor one from a number to a date, time or timestamp; neither has DuckDB a cast between them.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.numbers_assign_moments = v; }, {{false, {D::Postgres, D::DuckDb}}});
  // PostgreSQL, DuckDB and SQLite compute a LIMIT or OFFSET count (LIMIT 1 + 1, LIMIT '2');
  // SQLite reads a negative one as no limit. MariaDB takes a literal or a parameter only.
  // PostgreSQL and DuckDB round a count with a fraction (LIMIT 3.5 keeps 4 rows).
  apply<planner::LimitCounts>(o, d, [](BindOptions& b, planner::LimitCounts v) { b.limit_counts = v; },
                              {{{true, false, true}, {D::Postgres, D::DuckDb}}, {{true, true, false}, {D::Sqlite}}});
  // DuckDB's `/` of two integers is a double and MariaDB's a decimal; PostgreSQL and SQLite truncate.
  apply<planner::IntegerQuotient>(o, d, [](BindOptions& b, planner::IntegerQuotient v) { b.integer_quotient = v; },
                                  {{planner::IntegerQuotient::Double, {D::DuckDb}},
                                   {planner::IntegerQuotient::Decimal, {D::MySql, D::TiDb, D::SingleStore}}});
  // DECIMAL(p, s): PostgreSQL takes 1 to 1000 digits and a scale from -1000 to 1000, beyond the
  // precision too; MariaDB 65 digits (0 for its default) and a scale up to 38 and the precision;
  // DuckDB 38 digits;
  // SQLite reads no parameters at all.
  planner::DecimalLimits postgres_decimals{1000, false, -1000, 1000, false};
  planner::DecimalLimits mysql_decimals{65, true, 0, 38, true};
  planner::DecimalLimits duckdb_decimals{38, false, 0, 38, true};
  planner::DecimalLimits sqlite_decimals{UINT64_MAX, true, INT64_MIN, INT64_MAX, false};
  apply<planner::DecimalLimits>(o, d, [](BindOptions& b, const planner::DecimalLimits& v) { b.decimals = v; },
                                {{postgres_decimals, {D::Postgres}},
                                 {mysql_decimals, {D::MySql}},
                                 {duckdb_decimals, {D::DuckDb}},
                                 {sqlite_decimals, {D::Sqlite}}});
  // SQLite has no DATE '...' literals: it reads the type's name as a column.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.typed_literals = v; }, {{false, {D::Sqlite}}});
  // PostgreSQL alone takes BETWEEN SYMMETRIC.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.between_symmetric = v; }, {{true, {D::Postgres}}});
  // SQLite and MariaDB read unary + as no operator at all: +'a' is 'a'. PostgreSQL and DuckDB
  // have it for numbers only.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.plus_on_any_type = v; },
              {{true, {D::Sqlite, D::MySql, D::TiDb, D::SingleStore}}});
  // MariaDB's ! is NOT.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.bang_is_not = v; }, {{true, {D::MySql, D::TiDb, D::SingleStore}}});
  // MariaDB's GROUP_CONCAT and JSON_ARRAYAGG sort by the value a place names (ORDER BY 2 with one
  // value: "Unknown column '2'"); DuckDB refuses a text, fraction or NULL as an aggregate's sort key.
  apply<std::string_view>(o, d, [](BindOptions& b, std::string_view v) { b.aggregate_sort_places = v; },
                          {{"group_concat,json_arrayagg", {D::MySql}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.literal_aggregate_keys_refused = v; }, {{true, {D::DuckDb}}});
  // PostgreSQL sorts a DISTINCT aggregate's values by its arguments only.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.distinct_aggregate_order_in_arguments = v; },
              {{true, {D::Postgres}}});
  // MySQL (MariaDB) and TiDB spell IS NOT DISTINCT FROM as <=> and have no IS DISTINCT FROM.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.distinct_from = v; }, {{false, {D::MySql, D::TiDb}}});
  // MariaDB's sequence functions take the sequence's name, not a text.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.sequence_names = v; }, {{true, {D::MySql}}});
  // MySQL (MariaDB), TiDB and SingleStore have no array values to build.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.array_literals = v; }, {{false, {D::MySql, D::TiDb, D::SingleStore}}});
  // PostgreSQL, MariaDB and DuckDB refuse an INSERT that names a column twice; PostgreSQL and
  // DuckDB an UPDATE that assigns one twice.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.repeated_insert_targets = v; },
              {{false, {D::Postgres, D::MySql, D::DuckDb}}});
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.repeated_update_targets = v; }, {{false, {D::Postgres, D::DuckDb}}});
  // DuckDB sets every column of SET (a, b) = (x) to the one value.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.row_set_of_one_value = v; }, {{true, {D::DuckDb}}});
  // SQLite lets a primary key column that is not declared NOT NULL hold NULL.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.not_null_enforced = v; }, {{false, {D::Sqlite}}});
  // PostgreSQL's INSERT without a column list may give fewer values than the table has columns.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.insert_fills_leading_columns = v; }, {{true, {D::Postgres}}});
  // MariaDB and SQLite (as built here and by the distributions) take ORDER BY and LIMIT on
  // UPDATE and DELETE.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.dml_limits = v; }, {{true, {D::MySql, D::Sqlite}}});
  // MariaDB deletes from targets it names among the joined tables it reads.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.multi_table_delete = v; }, {{true, {D::MySql}}});
  // SQLite reads a WITH entry that names itself as recursive, RECURSIVE written or not.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.recursion_without_keyword = v; }, {{true, {D::Sqlite}}});
  // SQLite lets a WITH entry read a later one.
  apply<bool>(o, d, [](BindOptions& b, bool v) { b.with_entries_see_later = v; }, {{true, {D::Sqlite}}});
  // A WITH entry's column list: DuckDB lets it run past the query's columns, SQLite and MariaDB
  // want one name for each; PostgreSQL (the default) takes fewer.
  apply<planner::WithColumnNames>(o, d, [](BindOptions& b, planner::WithColumnNames v) { b.with_column_names = v; },
                                  {{planner::WithColumnNames::Any, {D::DuckDb}},
                                   {planner::WithColumnNames::Exact, {D::Sqlite, D::MySql}}});
  // TRUNCATE: PostgreSQL of several tables, MariaDB and DuckDB of one; SQLite has none.
  apply<std::size_t>(o, d, [](BindOptions& b, std::size_t v) { b.truncate_tables = v; },
                     {{SIZE_MAX, {D::Postgres}}, {1, {D::MySql, D::DuckDb}}});
  // What a written type's parameters mean in a CAST. PostgreSQL's FLOAT is double precision, its
  // VARCHAR(n) keeps n characters, its CHAR pads with blanks (one character without a length) and
  // its bare NUMERIC keeps every digit;
  // DuckDB's FLOAT is single precision and its lengths are ignored, with DECIMAL (18, 3) when
  // bare; MariaDB's FLOAT is single, REAL double, CHAR(n) and VARCHAR(n) cut, BINARY(n) pads with
  // zero bytes and a bare DECIMAL is (10, 0); SQLite reads every float as a double and ignores
  // lengths. Each honours FLOAT(p) but SQLite. What the planner cannot hold is held apart.
  planner::CastTypes postgres_casts;
  postgres_casts.float_bits = 64;
  postgres_casts.varchar_cuts = true;
  postgres_casts.char_length = planner::CharCast::Apart;
  postgres_casts.decimal_any_scale = true;
  postgres_casts.integer_widening_apart = true;
  planner::CastTypes duckdb_casts;
  duckdb_casts.decimal_precision = 18, duckdb_casts.decimal_scale = 3;
  duckdb_casts.integer_widening_apart = true;
  planner::CastTypes mysql_casts;
  mysql_casts.real_bits = 64;
  mysql_casts.varchar_cuts = true;
  mysql_casts.char_length = planner::CharCast::Cut;
  mysql_casts.binary_lengths = true;
  mysql_casts.decimal_precision = 10, mysql_casts.decimal_scale = 0;
  planner::CastTypes sqlite_casts;
  sqlite_casts.float_bits = sqlite_casts.real_bits = 64;
  sqlite_casts.float_precision = false;
  apply<planner::CastTypes>(o, d, [](BindOptions& b, const planner::CastTypes& v) { b.cast_types = v; },
                            {{postgres_casts, {D::Postgres}}, {duckdb_casts, {D::DuckDb}}, {mysql_casts, {D::MySql}},
                             {sqlite_casts, {D::Sqlite}}});
  // Where NULL sorts without NULLS FIRST or LAST is the engine's fact, as the transpiler reads it.
  switch (vernatic::dialect_semantics(to_dialect_type(d)).null_ordering) {
    case vernatic::NullOrdering::NullsSmall: o.nulls_first_ascending = true, o.nulls_first_descending = false; break;
    case vernatic::NullOrdering::NullsLast: o.nulls_first_ascending = false, o.nulls_first_descending = false; break;
    case vernatic::NullOrdering::NullsLarge: o.nulls_first_ascending = false, o.nulls_first_descending = true; break;
  }
  return o;
}

}  // namespace

const planner::BindOptions& binding_options(SqlDialect dialect) {
  static const auto all = [] {
    std::array<BindOptions, vernatic::kDialectCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = build(static_cast<SqlDialect>(i));
    return out;
  }();
  return all[static_cast<std::size_t>(dialect)];
}

TableNameCase table_name_case(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::MySql: return TableNameCase::AsWritten;
    case SqlDialect::Postgres: return TableNameCase::FoldedLower;
    default: return TableNameCase::Any;
  }
}

planner::SqlSpellings shown_spellings(SqlDialect dialect) {
  using planner::CallForm;
  using planner::Operator;
  using planner::TypeKind;
  // MySQL (MariaDB) and TiDB write null-safe equality as <=> and a match as REGEXP: they read
  // neither IS NOT DISTINCT FROM nor ~. Integer division is their DIV operator, the separator
  // of GROUP_CONCAT its SEPARATOR clause (a second argument is a second value), and CAST takes
  // only their own type names.
  static constexpr planner::OperatorSpelling kMySqlOperators[] = {
      {Operator::IsNotDistinctFrom, "<=>"}, {Operator::RegexMatch, "REGEXP"}, {Operator::RegexNotMatch, "NOT REGEXP"}};
  // Their TIMESTAMPDIFF and TIMESTAMPADD take the unit as a word; they have no date_part,
  // strpos or btrim, and their ltrim and rtrim take no characters.
  static constexpr planner::CallSpelling kMySqlCalls[] = {
      {"div", CallForm::Infix, "DIV"},
      {"group_concat", CallForm::SeparatorLast, "SEPARATOR"},
      {"timestampdiff", CallForm::UnitFirst, "TIMESTAMPDIFF"},
      {"timestampadd", CallForm::UnitFirst, "TIMESTAMPADD"},
      {"date_part", CallForm::UnitFrom, "EXTRACT"},
      {"strpos", CallForm::InReversed, "POSITION"},
      {"btrim", CallForm::Named, "TRIM", 1},
      {"btrim", CallForm::TrimFrom, "BOTH"},
      {"ltrim", CallForm::TrimFrom, "LEADING"},
      {"rtrim", CallForm::TrimFrom, "TRAILING"},
      // Their ordered-set aggregates are window calls only, ordered WITHIN GROUP, never by the window.
      {"percentile_cont", CallForm::WithinGroup, "WITHIN GROUP"},
      {"percentile_disc", CallForm::WithinGroup, "WITHIN GROUP"}};
  static constexpr planner::CastSpelling kMySqlCasts[] = {
      {TypeKind::Int8, "SIGNED"},    {TypeKind::Int16, "SIGNED"},    {TypeKind::Int32, "SIGNED"},
      {TypeKind::Int64, "SIGNED"},   {TypeKind::UInt8, "UNSIGNED"},  {TypeKind::UInt16, "UNSIGNED"},
      {TypeKind::UInt32, "UNSIGNED"}, {TypeKind::UInt64, "UNSIGNED"}, {TypeKind::Float32, "FLOAT"},
      {TypeKind::Float64, "DOUBLE"}, {TypeKind::Utf8, "CHAR"},       {TypeKind::Binary, "BINARY"},
      {TypeKind::Timestamp, "DATETIME"}};
  // PostgreSQL names its byte strings BYTEA.
  static constexpr planner::CastSpelling kPostgresCasts[] = {{TypeKind::Binary, "BYTEA"}};
  // DuckDB divides integers with //, and has no div().
  // Neither DuckDB nor SQLite has btrim: their trim takes the characters.
  static constexpr planner::CallSpelling kDuckDbCalls[] = {{"div", CallForm::Infix, "//"},
                                                           {"btrim", CallForm::Named, "trim"}};
  static constexpr planner::CallSpelling kSqliteCalls[] = {{"btrim", CallForm::Named, "trim"}};
  // SQLite reads a match as REGEXP (a function the application supplies); a ~ b is no SQL of its.
  static constexpr planner::OperatorSpelling kSqliteOperators[] = {{Operator::RegexMatch, "REGEXP"},
                                                                   {Operator::RegexNotMatch, "NOT REGEXP"}};
  switch (dialect) {
    case D::MySql:
    case D::TiDb: return {kMySqlOperators, kMySqlCalls, kMySqlCasts, true};
    case D::Postgres: return {{}, {}, kPostgresCasts};
    case D::DuckDb: return {{}, kDuckDbCalls, {}};
    case D::Sqlite: return {kSqliteOperators, kSqliteCalls, {}};
    default: return {};
  }
}

std::span<const planner::TypeSpelling> shown_types(SqlDialect dialect) {
  using K = planner::TypeKind;
  static constexpr planner::TypeSpelling kPostgres[] = {
      {K::Null, "unknown"}, {K::Boolean, "boolean"}, {K::Int8, "smallint"}, {K::Int16, "smallint"},
      {K::Int32, "integer"}, {K::Int64, "bigint"}, {K::Float32, "real"}, {K::Float64, "double precision"},
      {K::Decimal128, "numeric"}, {K::Utf8, "text"}, {K::Binary, "bytea"}, {K::Date32, "date"},
      {K::Time64, "time without time zone"}, {K::Interval, "interval"},
      {K::Timestamp, "timestamp without time zone", "timestamp with time zone"}};
  static constexpr planner::TypeSpelling kDuckDb[] = {
      {K::Null, "NULL"}, {K::Int32, "INTEGER"}, {K::UInt8, "UTINYINT"}, {K::UInt16, "USMALLINT"},
      {K::UInt32, "UINTEGER"}, {K::UInt64, "UBIGINT"}, {K::Float32, "FLOAT"}, {K::Float64, "DOUBLE"},
      {K::Utf8, "VARCHAR"}, {K::Timestamp, "TIMESTAMP", "TIMESTAMP WITH TIME ZONE"}};
  static constexpr planner::TypeSpelling kMySql[] = {
      {K::Int32, "INT"}, {K::Float32, "FLOAT"}, {K::Float64, "DOUBLE"}, {K::Utf8, "VARCHAR"},
      {K::Timestamp, "DATETIME", "TIMESTAMP"}};
  static constexpr planner::TypeSpelling kSqlite[] = {
      {K::Int8, "INTEGER"}, {K::Int16, "INTEGER"}, {K::Int32, "INTEGER"}, {K::Int64, "INTEGER"},
      {K::Float32, "REAL"}, {K::Float64, "REAL"}, {K::Decimal128, "NUMERIC"}};
  switch (dialect) {
    case D::Postgres: return kPostgres;
    case D::DuckDb: return kDuckDb;
    case D::MySql: return kMySql;
    case D::Sqlite: return kSqlite;
    default: return {};
  }
}

}  // namespace quorlane::validate

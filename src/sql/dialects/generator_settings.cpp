// The generator's per-dialect settings and dialect facts, as rows: one setting, the value it takes
// and the dialects that take it. Every dialect not named in a row keeps the default.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/dialects/parser_features.hpp"

namespace vernatic {

namespace {

using D = DialectType;
using G = GeneratorConfig;
using F = GeneratorDialectFacts;

// One setting of a record: the field, the value it takes and the dialects that take it. The field
// is held as a pointer to member, so a renamed or retyped field stops the build instead of leaving
// a stale row behind. V has to be the field's exact type, since a pointer to member does not
// convert between value types; that is why the tables below are split by value type as well as by
// subject.
template <typename Record, typename V>
struct Row {
  V Record::*field;
  // In the std::string_view tables this is a view and owns nothing. The rows give it string
  // literals, which live as long as the program; a text built at run time would be gone by the
  // time a writer reads the field.
  V value;
  // The order inside the list has no effect, and a dialect named twice simply receives the same
  // value twice.
  std::vector<DialectType> dialects;
};

// Every named dialect except `kept` (the generic dialect takes the defaults).
std::vector<DialectType> all_but(std::initializer_list<DialectType> kept) {
  // An empty `kept` gives every named dialect. The list follows kAllDialects, so a dialect added
  // there joins each all_but row by itself, while a row with a written-out list has to be edited.
  // Someone adding a dialect should therefore read the all_but rows first: they already decide
  // values for it.
  std::vector<DialectType> out;
  // Generic is skipped whether or not `kept` names it, so all_but({D::Generic}) and all_but({})
  // give the same list, and naming it there only tells the reader that it is meant to stay out.
  for (DialectType d : kAllDialects)
    if (d != D::Generic && std::find(kept.begin(), kept.end(), d) == kept.end()) out.push_back(d);
  return out;
}

// Writes into `r` the value of each row that lists `d`. The assignments run in table order, so
// when two rows give the same field to the same dialect the lower one wins; type_name_rows and
// sysdate_rows depend on this and must not be sorted. Fields without a matching row are not
// touched, so `r` has to hold its defaults before the first call. Record is deduced from both
// arguments, so a table of settings cannot be applied to the facts by mistake.
template <typename Record, typename V>
void apply_rows(Record& r, const std::vector<Row<Record, V>>& rows, DialectType d) {
  // For example, applying text_rows for StarRocks sets insert_overwrite to " OVERWRITE" and
  // properties_keyword to "PROPERTIES"; no other row of that table lists it, so its remaining text
  // settings stay as they were.
  for (const auto& row : rows)
    for (DialectType x : row.dialects)
      if (x == d) r.*row.field = row.value;
}

// ---------------------------------------------------------------- settings

const std::vector<Row<G, char32_t>>& char_rows() {
  // The rows are made by a lambda called on the spot, because their dialect lists have to be
  // computed before the table can be written down. As a function-local static this happens once,
  // at the first call, and later calls return the same table.
  static const std::vector<Row<G, char32_t>> rows = [] {
    // The catalogue's quote column: the same quotes completion and every other writer of names use.
    const auto quoted_with = [](NameQuote q) {
      std::vector<DialectType> out;
      // A dialect joins the list through its entry in the catalogue, so changing its quote there
      // changes what the generator writes with no edit here. A dialect whose quote is neither a
      // backtick nor a bracket lands in neither list and keeps the default quote settings.
      for (DialectType d : kAllDialects)
        if (name_quote(d) == q) out.push_back(d);
      return out;
    };
    const std::vector<DialectType> backtick = quoted_with(NameQuote::Backtick);
    const std::vector<DialectType> brackets = quoted_with(NameQuote::Bracket);
    // Each quote style needs its three rows together. With a start but no end, a name would open
    // with one character and close with the default one. For brackets the two ends differ, and
    // identifier_quote_char takes the opening one.
    return std::vector<Row<G, char32_t>>{
        {&G::identifier_quote_start, U'`', backtick},
        {&G::identifier_quote_end, U'`', backtick},
        {&G::identifier_quote_char, U'`', backtick},
        {&G::identifier_quote_start, U'[', brackets},
        {&G::identifier_quote_end, U']', brackets},
        {&G::identifier_quote_char, U'[', brackets},
    };
  }();
  return rows;
}

// Keywords and separators that are plain text. Blanks are part of the value: insert_overwrite
// begins with one, and struct_field_separator ends with one (": "), so trimming a value here
// changes the text that the writers receive.
const std::vector<Row<G, std::string_view>>& text_rows() {
  // Rows that share a field, such as the two of properties_keyword, list different dialects, so
  // their order does not matter now. A dialect added to both would take the value of the lower row
  // without any warning.
  static const std::vector<Row<G, std::string_view>> rows = {
      {&G::tablesample_seed_keyword, "REPEATABLE", {D::DuckDB, D::Spark, D::Databricks, D::TSQL, D::PostgreSQL}},
      {&G::tablesample_keyword, "SAMPLE", {D::Teradata, D::ClickHouse, D::Oracle}},
      {&G::json_key_value_separator, ",", {D::DuckDB, D::SQLite, D::Snowflake, D::BigQuery}},
      {&G::insert_overwrite, " OVERWRITE INTO", {D::Snowflake}},
      {&G::insert_overwrite, " OVERWRITE", {D::StarRocks}},
      {&G::properties_keyword, "PROPERTIES", {D::Doris, D::StarRocks}},
      {&G::properties_keyword, "OPTIONS", {D::BigQuery}},
      {&G::struct_field_separator, ": ", {D::Spark, D::Databricks, D::Hive}},
  };
  return rows;
}

// Switches of the settings, given as true or false whichever departs from the default. No dialect
// inherits from a relative: tablesample_before_alias lists Spark and Hive, and Databricks stays at
// the default because it is not named. A change meant for a family has to be made for each member.
const std::vector<Row<G, bool>>& bool_rows() {
  // The row-lock settings work as a group. The four dialects of the lock_clauses row appear in
  // none of the next three rows, while MySQL is absent from lock_clauses and takes those three:
  // share locks as LOCK IN SHARE MODE, no key strengths and no OF list. Moving a dialect between
  // the two groups means looking at all four rows.
  static const std::vector<Row<G, bool>> rows = {
      {&G::identifiers_can_start_with_digit, true, {D::MySQL, D::Spark, D::ClickHouse, D::Databricks, D::Hive}},
      {&G::nulls_ordering_supported, false, {D::MySQL, D::StarRocks, D::TSQL, D::Fabric, D::BigQuery}},
      {&G::null_treatment_inside_call, true, {D::DuckDB, D::BigQuery}},
      {&G::limit_fold_constants, true, {D::Trino, D::Presto, D::Dremio, D::MySQL, D::Snowflake, D::StarRocks, D::BigQuery}},
      {&G::single_string_interval, true, {D::Snowflake, D::Materialize, D::PostgreSQL}},
      {&G::interval_plural_units, false, {D::Dremio, D::BigQuery}},
      {&G::interval_span_underscore, true, {D::MySQL, D::SingleStore}},
      {&G::cte_recursive_keyword, false, {D::TSQL, D::Fabric, D::Oracle}},
      {&G::tablesample_size_parens, false, {D::Teradata, D::MySQL, D::ClickHouse, D::StarRocks}},
      {&G::tablesample_before_alias, true, {D::Spark, D::Oracle, D::Hive}},
      {&G::multi_arg_distinct, false, {D::DuckDB, D::Dremio, D::TSQL, D::DataFusion, D::PostgreSQL}},
      // SQLite has no row locks (a writer holds the whole database) and DuckDB refuses the
      // clause; the rows read are the same without it.
      {&G::lock_clauses, false, {D::Redshift, D::TSQL, D::SQLite, D::DuckDB}},
      // MariaDB has no FOR SHARE, no key-strength locks and no OF list: LOCK IN SHARE MODE and
      // the stronger lock of every table read the same rows (MySQL reads these forms too).
      {&G::share_lock_in_share_mode, true, {D::MySQL}},
      {&G::lock_key_strength, false, {D::MySQL}},
      {&G::lock_of_tables, false, {D::MySQL}},
      {&G::table_alias_columns, false, {D::SQLite, D::MySQL, D::StarRocks, D::BigQuery}},
      {&G::join_hints, false, {D::DuckDB, D::Snowflake, D::Spark, D::Hive, D::BigQuery, D::DataFusion, D::PostgreSQL}},
      {&G::aggregate_distinct_flag, false,
       {D::DuckDB, D::MySQL, D::Snowflake, D::StarRocks, D::BigQuery, D::DataFusion, D::PostgreSQL}},
      {&G::outer_join_marker, true, {D::Redshift, D::Oracle, D::Exasol}},
      {&G::table_constraint_flag, true, {D::PostgreSQL}},
      {&G::alter_add_column_keyword, false, {D::Oracle, D::TSQL}},
      {&G::table_copy_keyword, false, {D::Snowflake}},
      {&G::timestamp_tz_long_form, true, {D::Trino, D::Presto, D::Redshift, D::Teradata, D::Oracle}},
      {&G::unnest_with_ordinality, false, {D::Snowflake, D::BigQuery}},
      {&G::window_frame_lowercase, true, {D::Exasol}},
      {&G::frame_bound_alternate_form, true, {D::PostgreSQL}},
      {&G::merge_matched_by_qualifier, false, {D::Snowflake}},
      {&G::function_body_as, false, {D::Spark, D::Databricks}},
      {&G::parameter_default_equals, true, {D::TSQL}},
      {&G::computed_column_keeps_type, false, {D::TSQL}},
      {&G::pivot_alias_literal_as_identifier, false, {D::BigQuery}},
      {&G::struct_curly_braces, true, {D::DuckDB}},
      {&G::array_bracket_only, true, {D::DuckDB, D::Snowflake, D::ClickHouse}},
      {&G::comment_property_equals, false, {D::Doris, D::Spark, D::Athena, D::StarRocks, D::Databricks, D::Hive}},
  };
  return rows;
}

// The letter case of function names, for the dialects that do not take the default. Case can
// matter to the engine and not just to the eye: many of ClickHouse's own functions are
// case-sensitive, such as the argMin that function_text_rows gives it, and a folded name would not
// be found.
const std::vector<Row<G, FunctionNameCase>>& case_rows() {
  static const std::vector<Row<G, FunctionNameCase>> rows = {
      {&G::function_name_case, FunctionNameCase::AsWritten, {D::ClickHouse, D::Drill, D::BigQuery}},
      {&G::function_name_case, FunctionNameCase::Lower, {D::DataFusion}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts

const std::vector<Row<F, bool>>& fact_bool_rows() {
  // A row that pairs false with all_but reads backwards: the names in its braces are the dialects
  // left at the default. connect_by is thus false everywhere but for Snowflake, Oracle and the
  // generic dialect, and predicate_not_prefix, with empty braces, is false for every named
  // dialect. Some facts depend on settings in bool_rows: outer_join_marks lists Snowflake, which
  // outer_join_marker does not, so the two must not be treated as one list. ClickHouse is missing
  // from fetch_modifiers but has limit_with_ties.
  static const std::vector<Row<F, bool>> rows = {
      // strings and numbers
      {&F::ddl_hive_quoting, true, {D::Athena}},
      {&F::national_string_prefix, false, all_but({D::MySQL, D::TSQL, D::Oracle})},
      // Only the generic dialect reads triple-quoted strings back as strings.
      {&F::triple_quoted_as_plain_string, true, all_but({})},
      // No E'...' strings, or not all of their escapes (DuckDB lacks \u): the value is written plain.
      {&F::escape_string_decoded, true, {D::MySQL, D::TiDB, D::SQLite, D::DuckDB}},
      {&F::number_keeps_underscores, true, {D::PostgreSQL, D::DuckDB, D::Hive, D::Spark, D::ClickHouse, D::Databricks}},
      {&F::hex_number_as_identifier, true, {D::MySQL}},
      // MySQL's family reads 0x41 as a number in arithmetic, X'41' as text: the spelling stays.
      // expression and query writers: SQLite has no grouping extensions; MariaDB, the MySQL engine
      // here, refuses ROLLUP beside ORDER BY
      {&F::grouping_extensions, false, {D::SQLite}},
      {&F::rollup_with_order_by, false, {D::MySQL}},
      {&F::cube_and_grouping_sets, false, {D::MySQL}},
      {&F::hex_number_keeps_0x, true, {D::BigQuery, D::TSQL, D::Fabric, D::SQLite, D::MySQL, D::TiDB, D::SingleStore}},
      {&F::boolean_as_number, true, {D::TSQL, D::Oracle}},
      {&F::timestamp_epoch_keyword, true, {D::Redshift}},
      // names
      {&F::quote_0x_prefixed_names, true, {D::MySQL}},
      {&F::quoted_table_paths, true, {D::BigQuery}},
      {&F::reserved_identifiers_upper, true, {D::Exasol}},
      {&F::local_qualifier_upper, true, {D::Exasol}},
      {&F::relation_alias_as, false, {D::Oracle}},
      {&F::table_alias_as_always, false,
       all_but({D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::Trino,
                D::Presto, D::Redshift, D::TSQL, D::Fabric, D::Drill})},
      {&F::system_time_after_alias, true, {D::BigQuery}},
      {&F::index_hints_after_alias, true, {D::SQLite}},
      {&F::table_final_keyword, true, {D::ClickHouse}},
      {&F::cast_member_colon, true, {D::Snowflake}},
      {&F::alias_column_list, false, {D::BigQuery}},
      // operators
      {&F::pretty_logical_breaks, true, {D::Snowflake}},
      // FROM, joins and sort items
      {&F::comma_join_as_cross_join, true, {D::BigQuery, D::SQLite, D::Hive, D::Spark, D::ClickHouse, D::Databricks}},
      {&F::from_values_parens, true, {D::Snowflake}},
      {&F::join_strictness_words, true, {D::ClickHouse}},
      {&F::apply_join_keywords, false, all_but({D::TSQL})},
      {&F::nulls_clause_needs_support, true, {D::TSQL, D::Fabric}},
      {&F::order_by_drops_nulls_last, true, {D::Dremio}},
      {&F::nulls_order_as_sort_key, true, {D::MySQL}},
      {&F::order_by_tuple_forms, true, {D::ClickHouse}},
      // SELECT clauses and row limits
      {&F::select_exclude, true, {D::Redshift}},
      // DuckDB reads neither PERCENT nor WITH TIES after FETCH (its engine refuses them); SQL Server has
      // them on TOP alone.
      {&F::fetch_modifiers, false,
       {D::TSQL, D::Fabric, D::MySQL, D::DuckDB, D::BigQuery, D::Snowflake, D::SQLite, D::Hive, D::Spark, D::Redshift, D::Databricks, D::Athena,
        D::Doris, D::StarRocks, D::SingleStore, D::TiDB}},
      {&F::limit_by_settings_format, true, {D::ClickHouse}},
      {&F::limit_with_ties, true, {D::ClickHouse}},
      {&F::option_clause, true, {D::TSQL, D::Fabric}},
      // intervals
      {&F::interval_span_without_keyword, true, {D::Oracle}},
      {&F::interval_integer_amount_bare, true, {D::MySQL, D::Doris, D::StarRocks, D::BigQuery, D::DuckDB}},
      {&F::interval_quarters, false, {D::PostgreSQL, D::Materialize, D::RisingWave}},
      {&F::interval_expression_parens, true, {D::Hive, D::DuckDB}},
      {&F::interval_literal_amount_only, true, {D::PostgreSQL}},
      // data types
      {&F::mixed_case_type_constructors, true, {D::ClickHouse}},
      {&F::nullable_type_wrapper, true, {D::ClickHouse}},
      {&F::vector_element_codes, true, {D::SingleStore}},
      {&F::custom_types_common_table, false, {D::Exasol, D::Dremio, D::ClickHouse}},
      // casts and conversions
      {&F::cast_operator, true, {D::SingleStore}},
      {&F::cast_array_typed_literal, true, {D::BigQuery}},
      {&F::cast_struct_as_row, true, {D::DuckDB, D::Trino, D::Presto}},
      {&F::cast_format_only, true, {D::Teradata}},
      {&F::cast_format_date_functions, true, {D::Oracle}},
      {&F::cast_format_comma, true, {D::Oracle}},
      {&F::cast_default_on_conversion_error, false, all_but({D::Oracle})},
      {&F::cast_char_targets, true, {D::MySQL, D::TiDB}},
      {&F::cast_string_as_varchar, true, {D::Snowflake}},
      {&F::convert_as_cast, true, {D::Redshift}},
      {&F::cast_to_str_type_comma, true, {D::ClickHouse}},
      {&F::to_number_implied_precision, true, {D::Snowflake}},
      // predicates
      {&F::predicate_not_prefix, false, all_but({})},
      {&F::in_single_element_bare, true, {D::ClickHouse}},
      {&F::in_single_name_bare, true, {D::DuckDB}},
      {&F::ilike_backticks, true, {D::Drill}},
      {&F::null_safe_eq_operator, true, {D::MySQL}},
      {&F::bitwise_calls, true, {D::Trino, D::Presto}},
      {&F::shift_calls, true, {D::Spark, D::Databricks}},
      // SQLite leaves even the match to the application (REGEXP); no call of its own searches.
      {&F::regexp_calls, false, {D::SQLite}},
      {&F::regexp_match_flags, false, {D::SQLite}},
      // arrays and structs
      {&F::array_literal_parens, false, all_but({D::Spark, D::Databricks, D::Hive})},
      // MySQL and its kin have JSON arrays only, built by JSON_ARRAY.
      {&F::array_values, false,
       {D::TSQL, D::Fabric, D::Exasol, D::Tableau, D::SQLite, D::MySQL, D::TiDB, D::SingleStore}},
      {&F::map_values, false, {D::TSQL, D::Fabric, D::MySQL, D::Exasol, D::Tableau}},
      {&F::array_struct_names_propagate, true,
       {D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks}},
      {&F::struct_literal_object_construct, true, {D::Snowflake}},
      {&F::negative_limit_unlimited, true, {D::SQLite}},
      {&F::limits_as_fetch, true, {D::Oracle}},
      // WITH and set operations
      {&F::cte_column_list, false, {D::BigQuery}},
      {&F::cte_expression_form, true, {D::ClickHouse}},
      {&F::cte_values_as_select, true, {D::Spark, D::Databricks}},
      {&F::cte_values_body, true, {D::Trino, D::Presto, D::Athena}},
      // lateral views, sampling and the other query clauses
      {&F::inline_as_unnest_max_depth, true, {D::DuckDB}},
      {&F::table_sample, false, {D::MySQL, D::StarRocks}},
      {&F::sample_method_word, false, {D::Spark, D::Databricks}},
      {&F::sample_size_fraction, true, {D::ClickHouse, D::Teradata}},
      {&F::sample_offset, true, {D::ClickHouse}},
      {&F::sample_seed_keyword_kept, false, {D::Spark, D::Databricks}},
      {&F::connect_by, false, all_but({D::Snowflake, D::Oracle})},
      {&F::match_recognize, true, {D::Snowflake, D::Trino, D::Presto, D::Oracle}},
      {&F::rownum_pseudocolumn, true, {D::Oracle, D::Exasol}},
      // (+) marks an outer join; the writer keeps it where outer_join_marker says.
      {&F::outer_join_marks, true, {D::Oracle, D::Redshift, D::Exasol, D::Snowflake}},
      // The generic dialect writes what it read: its texts run on no engine of their own.
      {&F::foreign_forms_refused, true, all_but({D::Generic})},
      // FROM DUAL reads the one row of no table.
      {&F::dual_table, true, {D::Oracle, D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::Exasol}},
      // ONLY t reads, changes or empties t without the tables that inherit from it; where tables inherit
      // nothing, t alone is what it names, and the word is a syntax error.
      {&F::table_only, true, {D::PostgreSQL, D::Generic}},
      // A SELECT with no FROM is refused: its one row is read from DUAL.
      {&F::select_needs_from, true, {D::Oracle}},
      {&F::version_for_keyword, false, {D::Hive, D::Spark, D::Databricks}},
      {&F::offset_node_rows, true, {D::TSQL, D::Oracle}},
  };
  return rows;
}

// The single row gives every named dialect a zero character, which stands for no character and
// which the dump prints as none. The generic dialect is left with the fact's own default, in line
// with it being the one that reads triple-quoted strings back as strings.
const std::vector<Row<F, char32_t>>& fact_char_rows() {
  // Where three double quotes read as a name (or the quote is another), the usual quote is used.
  static const std::vector<Row<F, char32_t>> rows = {
      {&F::leading_quote_name_quote, U'\0', all_but({})},
  };
  return rows;
}

// Names, type spellings and operators that the writers insert as text. offset_only_limit is text
// too, so no integer type has to hold it: 18446744073709551615 is 2^64 - 1 and would not fit a
// signed 64-bit number, while 9223372036854775807 is 2^63 - 1 and just does. SQLite's -1 works
// because SQLite reads a negative LIMIT as no limit, which negative_limit_unlimited records as
// well.
const std::vector<Row<F, std::string_view>>& fact_text_rows() {
  // Several of these texts are one half of a pair. array_type_replacement has a row for exactly
  // the dialects that array_type_rows marks Replaced, so a dialect added to one list needs the
  // other. struct_type_paren_name gives the word for the Parens form of struct_type_rows; DuckDB
  // uses that form without a row here and so keeps the default word. The backticks around Drill's
  // IF belong to the value: IF is reserved there and is read as a function name only when quoted.
  static const std::vector<Row<F, std::string_view>> rows = {
      {&F::escape_string_prefix, "e'", {D::PostgreSQL, D::DuckDB, D::Materialize, D::RisingWave, D::SingleStore, D::CockroachDB}},
      {&F::timestamp_cast_type, "DATETIME", {D::MySQL, D::Doris, D::StarRocks}},
      {&F::timestamp_cast_type, "DATETIME2", {D::TSQL}},
      {&F::timestamp_cast_type, "TIMESTAMP_NTZ", {D::Databricks}},
      {&F::timestamp_cast_type, "Nullable(DateTime)", {D::ClickHouse}},
      {&F::timestamp_zone_cast_type, "TIMESTAMP WITH TIME ZONE", {D::Trino, D::Presto}},
      {&F::datetime_cast_type, "TIMESTAMP", {D::DuckDB, D::PostgreSQL, D::Redshift, D::CockroachDB}},
      {&F::star_except_keyword, "EXCLUDE", {D::Snowflake, D::DuckDB}},
      {&F::bitwise_xor_call, "XOR", {D::DuckDB}},
      {&F::bitwise_xor_operator, "#", {D::PostgreSQL, D::Redshift}},
      {&F::modulo_call, "MOD", {D::Teradata}},
      // The largest row count: these targets read an OFFSET only after a LIMIT.
      {&F::offset_only_limit, "18446744073709551615", {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::offset_only_limit, "9223372036854775807", {D::BigQuery}},
      {&F::offset_only_limit, "-1", {D::SQLite}},
      {&F::array_type_replacement, "JSON", {D::MySQL, D::Oracle}},
      {&F::array_type_replacement, "NVARCHAR(MAX)", {D::TSQL}},
      // SQLite's arrays are the JSON texts its JSON calls build and read.
      {&F::array_type_replacement, "TEXT", {D::SQLite}},
      {&F::struct_type_paren_name, "ROW", {D::Trino, D::Presto}},
      {&F::struct_type_paren_name, "Tuple", {D::ClickHouse}},
      {&F::struct_type_paren_name, "OBJECT", {D::Snowflake}},
      {&F::struct_type_paren_name, "RECORD", {D::SingleStore}},
      {&F::geometry_type_name, "GEOGRAPHY", {D::BigQuery}},
      {&F::geometry_type_name, "ST_GEOMETRY", {D::Teradata}},
      {&F::if_function_name, "IIF", {D::SQLite, D::TSQL, D::Fabric}},
      {&F::if_function_name, "IFF", {D::Snowflake}},
      {&F::if_function_name, "`IF`", {D::Drill}},
      {&F::nvl_function, "COALESCE",
       {D::PostgreSQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto, D::ClickHouse,
        D::Databricks, D::Athena}},
      {&F::nvl_function, "IFNULL", {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB}},
  };
  return rows;
}

// Another spelling of std::vector<Row<F, V>>, not a new type, so tables declared either way go
// through the same apply_rows.
template <typename V>
using FactRows = std::vector<Row<F, V>>;

const FactRows<std::size_t>& fact_size_rows() {
  // DATETIME keeps no fraction unless given its digits, up to microseconds.
  static const FactRows<std::size_t> rows = {
      {&F::timestamp_cast_fraction_limit, 6, {D::MySQL, D::Doris, D::TiDB}},
  };
  return rows;
}

// ---- column definitions, column constraints and table properties

const FactRows<bool>& column_bool_rows() {
  // Facts about columns and table options. transient_keyword here and transient_tables in
  // ddl_fact_bool_rows are two separate fields with the same dialect list, everything but
  // Snowflake; a dialect that gains such tables has to be taken out of both. SQLite needs the
  // declared type text because INTEGER PRIMARY KEY makes a rowid alias and INT PRIMARY KEY does
  // not, although both name an integer.
  static const FactRows<bool> rows = {
      {&F::unsigned_integer_type_names, true, {D::DuckDB}},
      // SQLite takes the rowid alias and a column's affinity from the declared text itself.
      {&F::declared_column_type_text, true, {D::SQLite}},
      {&F::column_not_for_replication, true, {D::TSQL, D::Fabric}},
      {&F::recorded_column_primary_key, false, {D::Materialize}},
      {&F::identity_as_seed_step, true, {D::Redshift}},
      {&F::identity_node_autoincrement, true, {D::Snowflake}},
      // Only Snowflake knows TRANSIENT tables; no dialect keeps the word.
      {&F::transient_keyword, false, all_but({D::Snowflake})},
      {&F::engine_equals_tight, true, {D::ClickHouse}},
      {&F::pretty_ttl_lines, true, {D::ClickHouse}},
      {&F::collate_property_blank, true, {D::BigQuery}},
      {&F::sample_property_by, true, {D::ClickHouse}},
      {&F::partitioned_by_as_partition_by, true, {D::ClickHouse, D::Teradata}},
  };
  return rows;
}

// How an auto-increment column is spelled. The dump's labels contain both AutoIncrement and
// Autoincrement, which differ in the case of one letter, so a wrong pick still compiles and is
// easy to miss. MySQL has no row and keeps the default form.
const FactRows<AutoIncrementForm>& auto_increment_rows() {
  static const FactRows<AutoIncrementForm> rows = {
      {&F::auto_increment_form, AutoIncrementForm::Autoincrement, {D::Snowflake, D::SQLite}},
      {&F::auto_increment_form, AutoIncrementForm::Identity, {D::TSQL, D::Fabric, D::Redshift}},
      {&F::auto_increment_form, AutoIncrementForm::GeneratedByDefault, {D::PostgreSQL}},
      {&F::auto_increment_form, AutoIncrementForm::GeneratedAlwaysIfBare, {D::Databricks}},
  };
  return rows;
}

const FactRows<FileFormatForm>& file_format_rows() {
  static const FactRows<FileFormatForm> rows = {
      // Every reader takes USING format after a table's columns, so it is written as read;
      // Snowflake's FILE_FORMAT = also holds the options of an external table.
      {&F::file_format_form, FileFormatForm::StoredAs, {D::Hive}},
      {&F::file_format_form, FileFormatForm::FileFormatEquals, {D::Snowflake}},
  };
  return rows;
}

// What a serial column turns into. Materialize is given NotNull here and in
// recorded_auto_increment_rows, and column_bool_rows sets its recorded_column_primary_key to
// false; the three together decide how such a column comes out for it, so a change to one calls
// for a look at the others.
const FactRows<SerialColumnForm>& serial_column_rows() {
  static const FactRows<SerialColumnForm> rows = {
      {&F::serial_column_form, SerialColumnForm::IdentityNotNull, {D::PostgreSQL}},
      {&F::serial_column_form, SerialColumnForm::NotNull, {D::Materialize}},
  };
  return rows;
}

// How a recorded auto-increment is carried over. DuckDB has no auto-increment clause on a column,
// its counters being sequences, so there the clause is omitted; Materialize retains the part of
// the meaning that it can state, that the column holds no NULL.
const FactRows<RecordedAutoIncrement>& recorded_auto_increment_rows() {
  static const FactRows<RecordedAutoIncrement> rows = {
      {&F::recorded_auto_increment, RecordedAutoIncrement::Omitted, {D::DuckDB}},
      {&F::recorded_auto_increment, RecordedAutoIncrement::NotNull, {D::Materialize}},
  };
  return rows;
}

// expression and query writers
// PostgreSQL reads only STORED, DuckDB refuses STORED; the values read back are the same however the
// column is kept.
const FactRows<GeneratedStorage>& generated_storage_rows() {
  // Either means that both words are read, so the storage stated in the source can stand. The
  // neighbouring facts on generated columns are generated_column_refused below and
  // generated_column_needs_type in ddl_fact_bool_rows; a dialect that gains generated columns
  // should be checked against all three.
  static const FactRows<GeneratedStorage> rows = {
      {&F::generated_column_storage, GeneratedStorage::StoredOnly, {D::PostgreSQL}},
      {&F::generated_column_storage, GeneratedStorage::Either, {D::MySQL, D::SQLite}},
      {&F::generated_column_storage, GeneratedStorage::VirtualOnly, {D::DuckDB}},
  };
  return rows;
}

// Constraints that a generated column may not carry, as a set of flags joined with |. A row holds
// the complete set, because apply_rows assigns and does not merge: a second row for DuckDB with
// one more flag would drop the four given here. The sets really differ, for example DuckDB's
// leaves out kGenNull and MySQL's leaves out kGenCheck and kGenUnique. The union has to fit in a
// std::uint8_t.
const FactRows<std::uint8_t>& generated_refused_rows() {
  static const FactRows<std::uint8_t> rows = {
      {&F::generated_column_refused, kGenNotNull | kGenNull | kGenPrimaryKey, {D::MySQL}},
      {&F::generated_column_refused, kGenPrimaryKey, {D::SQLite}},
      {&F::generated_column_refused, kGenNotNull | kGenCheck | kGenUnique | kGenPrimaryKey, {D::DuckDB}},
  };
  return rows;
}

// Whether grouping totals are asked for as GROUP BY a, b WITH ROLLUP or as GROUP BY ROLLUP(a, b).
// A dialect in neither row keeps the default; SQLite is one of them, since grouping_extensions
// already says that it has no such grouping. MySQL's row works together with rollup_with_order_by
// and cube_and_grouping_sets, which take away what its modifier cannot be combined with or cannot
// express.
const FactRows<RollupForm>& rollup_form_rows() {
  static const FactRows<RollupForm> rows = {
      {&F::rollup_form, RollupForm::WithModifier, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}},
      {&F::rollup_form,
       RollupForm::Call,
       {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB, D::DuckDB, D::Oracle, D::Snowflake,
        D::BigQuery, D::Trino, D::Presto, D::Athena}},
  };
  return rows;
}

// The clause that follows the name of a computed column. T-SQL writes the name, AS and the
// expression, and the column takes its type from the expression; computed_column_keeps_type in
// bool_rows is false for TSQL for the same reason.
const FactRows<ComputedColumnForm>& computed_column_rows() {
  static const FactRows<ComputedColumnForm> rows = {
      {&F::computed_column_form, ComputedColumnForm::GeneratedAlways, {D::Hive, D::Spark, D::Databricks}},
      {&F::computed_column_form, ComputedColumnForm::AsYearCast, {D::TSQL, D::Fabric}},
  };
  return rows;
}

const FactRows<StringEscapes>& escape_rows() {
  static const FactRows<StringEscapes> rows = {
      {&F::string_escapes, StringEscapes::Redshift, {D::Redshift}},
      {&F::string_escapes, StringEscapes::MySQL, {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::string_escapes, StringEscapes::Hive, {D::Hive, D::Spark, D::Databricks}},
      {&F::string_escapes, StringEscapes::Snowflake, {D::Snowflake}},
      {&F::string_escapes, StringEscapes::BigQuery, {D::BigQuery}},
      {&F::string_escapes, StringEscapes::ClickHouse, {D::ClickHouse}},
  };
  return rows;
}

// How the four kinds of date and time literal are written, each kind being a field with rows of
// its own. A dialect can therefore mix forms: MySQL gets Cast for dates, timestamps and datetimes
// and keeps the default for times. SQLite takes Text in all four and is in none of the Cast or
// Function rows, so the rows for it can stand at the end without overriding anything.
const FactRows<LiteralForm>& literal_form_rows() {
  static const FactRows<LiteralForm> rows = {
      {&F::date_literal, LiteralForm::Cast,
       {D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto,
        D::Redshift, D::TSQL, D::Databricks, D::Athena, D::SingleStore, D::TiDB, D::Fabric, D::Exasol}},
      {&F::date_literal, LiteralForm::Function, {D::Oracle}},
      {&F::time_literal, LiteralForm::Cast, {D::TSQL}},
      {&F::timestamp_literal, LiteralForm::Cast,
       {D::PostgreSQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Athena, D::Teradata,
        D::Drill, D::Dremio, D::Exasol, D::MySQL, D::Doris, D::StarRocks, D::Trino, D::Presto, D::TSQL,
        D::Databricks, D::Redshift, D::ClickHouse}},
      {&F::timestamp_literal, LiteralForm::Function, {D::Oracle}},
      // PostgreSQL's family has no DATETIME type, and MariaDB no DATETIME literal: a cast of the text.
      {&F::datetime_literal, LiteralForm::Cast, {D::BigQuery, D::DuckDB, D::PostgreSQL, D::Redshift, D::CockroachDB, D::MySQL}},
      // SQLite keeps dates and times as their text, and reads DATE '...' as an error and a cast to
      // TIMESTAMP as a number.
      {&F::date_literal, LiteralForm::Text, {D::SQLite}},
      {&F::time_literal, LiteralForm::Text, {D::SQLite}},
      {&F::timestamp_literal, LiteralForm::Text, {D::SQLite}},
      {&F::datetime_literal, LiteralForm::Text, {D::SQLite}},
  };
  return rows;
}

// What || is written as where it does not join texts. a || b becomes CONCAT(a, b) for MySQL's
// family, where a bare || would quietly answer a truth value instead of failing. In T-SQL it
// becomes a + b, which binds as an addition does, so the change of operator is also a change of
// precedence.
const FactRows<ConcatForm>& concat_rows() {
  static const FactRows<ConcatForm> rows = {
      // Their || is OR unless the session asks for PIPES_AS_CONCAT.
      {&F::dpipe_form, ConcatForm::ConcatCall, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::dpipe_form, ConcatForm::OrKeyword, {D::Solr}},
      {&F::dpipe_form, ConcatForm::PlusOperator, {D::TSQL, D::Fabric}},
  };
  return rows;
}

// Integer division, where 7 by 2 gives 3. The first row reaches the named dialects outside its
// braces. Of those inside, DuckDB, TSQL and Fabric get a form from the two rows below, and MySQL,
// SingleStore, TiDB, Hive, Spark and Databricks keep the default. A dialect just added to the
// braces therefore falls back to the default until it has a row of its own.
const FactRows<IntDivForm>& int_div_rows() {
  static const FactRows<IntDivForm> rows = {
      {&F::int_div_form, IntDivForm::DivCall,
       all_but({D::MySQL, D::SingleStore, D::TiDB, D::Hive, D::Spark, D::Databricks, D::DuckDB, D::TSQL, D::Fabric})},
      {&F::int_div_form, IntDivForm::DoubleSlash, {D::DuckDB}},
      {&F::int_div_form, IntDivForm::TruncatedQuotient, {D::TSQL, D::Fabric}},
  };
  return rows;
}

// The spelling of a binary literal: the byte 41 is X'41' in the UpperX dialects and 0x41 in T-SQL,
// which does not read the quoted form. hex_number_keeps_0x in fact_bool_rows is a different
// matter, the spelling of a number that was read as 0x41.
const FactRows<HexStringForm>& hex_string_rows() {
  static const FactRows<HexStringForm> rows = {
      {&F::hex_string_form, HexStringForm::UpperX, {D::Spark, D::Databricks, D::Teradata}},
      {&F::hex_string_form, HexStringForm::ZeroX, {D::TSQL, D::Fabric}},
  };
  return rows;
}

// The two rows together cover every named dialect, which leaves the default form to the generic
// one. To move a dialect to Kept, name it in both lists; taking it from the second list alone
// would leave it with neither value, because the first row still excepts it.
const FactRows<TopClause>& top_rows() {
  static const FactRows<TopClause> rows = {
      {&F::top_clause, TopClause::AsLimit, all_but({D::TSQL, D::Teradata, D::Fabric})},
      {&F::top_clause, TopClause::Kept, {D::TSQL, D::Teradata, D::Fabric}},
  };
  return rows;
}

// The order and wording of the row limit. Trino and Presto read OFFSET before LIMIT and refuse the
// reverse. T-SQL writes OFFSET n ROWS FETCH NEXT m ROWS ONLY and accepts it only after an ORDER
// BY. Oracle, which also uses FETCH, is handled by limits_as_fetch in fact_bool_rows and has no
// row here.
const FactRows<RowLimitForm>& row_limit_rows() {
  static const FactRows<RowLimitForm> rows = {
      {&F::row_limit_form, RowLimitForm::OffsetLimit, {D::Trino, D::Presto}},
      {&F::row_limit_form, RowLimitForm::OffsetFetch, {D::TSQL, D::Fabric}},
  };
  return rows;
}

// LIMIT has no place for the PERCENT or WITH TIES that a FETCH may carry, so this table has to
// agree with fetch_modifiers. The dialects listed here have that fact set to false, with the
// exception of ClickHouse, whose LIMIT does read WITH TIES.
const FactRows<FetchAsLimit>& fetch_rows() {
  // Redshift takes LIMIT only inside a SELECT: a FETCH node of its own keeps the FETCH form.
  static const FactRows<FetchAsLimit> rows = {
      {&F::fetch_as_limit, FetchAsLimit::Always,
       {D::MySQL, D::BigQuery, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::ClickHouse, D::Databricks, D::Athena,
        D::Doris, D::StarRocks}},
      {&F::fetch_as_limit, FetchAsLimit::InSelect, {D::Redshift}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts of data types

constexpr TypeArgs kSize = TypeArgs::Size;
constexpr TypeArgs kPs = TypeArgs::PrecisionScale;
constexpr TypeNameForm kAsIs = TypeNameForm::AsIs;
constexpr TypeNameForm kNullable = TypeNameForm::Nullable;

// A type whose name is a keyword. With the default for `args` nothing is passed on in parentheses,
// so the name alone decides whether a size survives: kw_name("SMALLINT") loses the 1 of
// TINYINT(1), while kw_name("SMALLINT", kSize) would keep it.
TypeName kw_name(std::string_view name, TypeArgs args = TypeArgs::None) { return TypeName{name, args}; }
// The name without a size, and `sized` followed by the size when there is one.
TypeName sized_name(std::string_view bare, std::string_view sized, TypeArgs args = TypeArgs::Size) {
  // The form is spelled out only to reach the fourth member, the sized name. With "LONGBLOB" and
  // "VARBINARY", as in MySQL's type_varbinary row, a bare VARBINARY becomes LONGBLOB and
  // VARBINARY(16) stays VARBINARY(16). Swapping the two names compiles and gives each case the
  // other's name.
  return TypeName{bare, args, TypeNameForm::Keyword, sized};
}
// A name whose letters are to stay as given, which ClickHouse's mixed-case types such as DateTime
// need. The wrapper in as_is("Nullable(String)") is part of the name, so unlike a name made by
// nullable() it does not depend on whether wrapping is on.
TypeName as_is(std::string_view name, TypeArgs args = TypeArgs::None) { return TypeName{name, args, kAsIs}; }
// ClickHouse's names, wrapped in Nullable(...) while the wrapping is on.
TypeName nullable(std::string_view name, TypeArgs args = TypeArgs::None) { return TypeName{name, args, kNullable}; }

// The spelling of each data type, one field per type. The order of the rows carries meaning: the
// block on display widths repeats fields set above it so that the later value replaces the
// earlier. For Redshift, type_double is first DOUBLE PRECISION with precision and scale and then
// the same name without arguments, and the second stands. Teradata is only in the first of the two
// and keeps its arguments. Moving that block up would bring the refused arguments back.
const FactRows<TypeName>& type_name_rows() {
  // The rows copy this list when the table is built, so nothing in the static table refers to this
  // local after the function returns.
  const std::vector<DialectType> hive_family = {D::Hive, D::Spark, D::Databricks};
  // A fixed argument is part of the name, as in VARCHAR(MAX), NUMBER(1) or CHAR(36); such rows
  // pass no TypeArgs, otherwise a second pair of parentheses could follow. Text is split into two
  // fields for the same reason: for T-SQL a plain TEXT is VARCHAR(MAX) by type_text, and TEXT(20)
  // is VARCHAR(20) by type_text_with_length. A dialect that renames one of them usually needs a
  // row for the other.
  static const FactRows<TypeName> rows = {
      {&F::type_boolean, kw_name("BIT"), {D::TSQL}},
      {&F::type_boolean, kw_name("NUMBER(1)"), {D::Oracle}},
      {&F::type_boolean, as_is("Bool"), {D::ClickHouse}},
      {&F::type_boolean, kw_name("BOOL"), {D::BigQuery}},

      {&F::type_tinyint, kw_name("SMALLINT", kSize), {D::PostgreSQL, D::Redshift, D::Oracle, D::Exasol}},
      {&F::type_tinyint, kw_name("BYTEINT", kSize), {D::Teradata}},
      {&F::type_tinyint, kw_name("INT"), {D::Dremio}},
      {&F::type_tinyint, nullable("Int8"), {D::ClickHouse}},
      {&F::type_smallint, kw_name("INTEGER"), {D::SQLite}},
      // Drill reads INTEGER as its INT, which it writes INT.
      {&F::type_smallint, kw_name("INT"), {D::Dremio, D::Drill}},
      {&F::type_smallint, kw_name("INT64"), {D::BigQuery}},
      {&F::type_smallint, nullable("Int16"), {D::ClickHouse}},
      {&F::type_int, kw_name("INTEGER", kSize), {D::SQLite, D::Trino, D::Presto, D::Redshift, D::TSQL}},
      {&F::type_int, kw_name("INT64"), {D::BigQuery}},
      {&F::type_int, nullable("Int32"), {D::ClickHouse}},
      {&F::type_bigint, kw_name("INT"), {D::Oracle}},
      {&F::type_bigint, nullable("Int64"), {D::ClickHouse}},

      {&F::type_float, kw_name("REAL", kPs), {D::PostgreSQL}},
      {&F::type_float, kw_name("FLOAT64", kPs), {D::BigQuery}},
      {&F::type_float, kw_name("FLOAT"), {D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks}},
      {&F::type_float, nullable("Float32", kPs), {D::ClickHouse}},
      {&F::type_real, kw_name("FLOAT", kPs), {D::MySQL, D::TiDB, D::SingleStore, D::Snowflake}},
      {&F::type_real, kw_name("FLOAT"), hive_family},
      {&F::type_real, kw_name("FLOAT64", kPs), {D::BigQuery}},
      {&F::type_real, kw_name("REAL"), {D::Trino, D::Presto}},
      {&F::type_real, nullable("Float32", kPs), {D::ClickHouse}},
      {&F::type_double, kw_name("DOUBLE PRECISION", kPs), {D::PostgreSQL, D::Redshift, D::Teradata, D::Materialize}},
      // Oracle's DOUBLE PRECISION is a decimal (FLOAT(126)); its binary double has a name of its own.
      {&F::type_double, kw_name("BINARY_DOUBLE"), {D::Oracle}},
      {&F::type_double, kw_name("FLOAT", kPs), {D::TSQL, D::Fabric}},
      {&F::type_double, kw_name("REAL", kPs), {D::SQLite}},
      {&F::type_double, kw_name("FLOAT64", kPs), {D::BigQuery}},
      {&F::type_double, nullable("Float64", kPs), {D::ClickHouse}},
      // A display width (INT(11), TINYINT(1)) or the digits of a double (DOUBLE(10, 2)) are MySQL's
      // and SQLite's to read: these targets refuse any argument to those types, and the width never
      // changed a value, so it is dropped.
      {&F::type_tinyint, kw_name("SMALLINT"), {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave}},
      {&F::type_tinyint, kw_name("TINYINT"), {D::DuckDB}},
      {&F::type_smallint, kw_name("SMALLINT"), {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::DuckDB}},
      {&F::type_int, kw_name("INT"), {D::PostgreSQL, D::Materialize, D::RisingWave, D::DuckDB}},
      {&F::type_int, kw_name("INTEGER"), {D::Redshift}},
      {&F::type_bigint, kw_name("BIGINT"), {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::DuckDB}},
      {&F::type_double, kw_name("DOUBLE PRECISION"), {D::PostgreSQL, D::Redshift, D::Materialize}},
      {&F::type_double, kw_name("DOUBLE"), {D::DuckDB, D::RisingWave}},
      {&F::type_real, kw_name("REAL"), {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::DuckDB}},
      {&F::type_float, kw_name("REAL"), {D::PostgreSQL}},
      {&F::type_decimal, kw_name("NUMERIC", kPs), {D::BigQuery}},
      {&F::type_decimal, kw_name("NUMBER", kPs), {D::Oracle}},
      {&F::type_decimal, as_is("Decimal", kPs), {D::ClickHouse}},
      // A bit is a boolean where the dialect has no bit type, spelled as the dialect's boolean.
      {&F::type_bit, kw_name("BOOLEAN"),
       {D::Snowflake, D::Hive, D::Spark, D::Trino, D::Presto, D::Redshift, D::Databricks, D::Dremio}},
      {&F::type_bit, kw_name("BOOL"), {D::BigQuery}},
      {&F::type_bit, as_is("Bool"), {D::ClickHouse}},

      // Hive's CHAR(n) pads and cuts as the source's does; only a CHAR without a length is STRING.
      {&F::type_char, sized_name("STRING", "CHAR"), {D::Hive, D::Spark, D::Databricks}},
      {&F::type_char, kw_name("TEXT"), {D::DuckDB, D::SQLite}},
      {&F::type_char, kw_name("VARCHAR", kSize), {D::Dremio}},
      {&F::type_char, nullable("String"), {D::ClickHouse}},
      {&F::type_varchar, sized_name("STRING", "VARCHAR", TypeArgs::VarCharLength), hive_family},
      // A VARCHAR without a length is unbounded text; these refuse it bare, or read it as VARCHAR(1).
      {&F::type_varchar, sized_name("TEXT", "VARCHAR", TypeArgs::VarCharLength), {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::type_varchar, kw_name("TEXT", kSize), {D::DuckDB, D::SQLite}},
      {&F::type_varchar, sized_name("CLOB", "VARCHAR2"), {D::Oracle}},
      {&F::type_varchar, sized_name("CLOB", "VARCHAR", TypeArgs::VarCharLength), {D::Teradata}},
      {&F::type_varchar, sized_name("VARCHAR(2000000)", "VARCHAR", TypeArgs::VarCharLength), {D::Exasol}},
      {&F::type_varchar, nullable("String"), {D::ClickHouse}},
      {&F::type_string, kw_name("VARCHAR", kSize), {D::Trino, D::Presto, D::Drill, D::Dremio}},
      {&F::type_string, kw_name("CLOB"), {D::Oracle}},
      {&F::type_string, kw_name("TEXT", kSize), {D::DuckDB, D::Materialize, D::SQLite}},
      {&F::type_string, sized_name("TEXT", "VARCHAR"), {D::PostgreSQL, D::MySQL, D::SingleStore}},
      {&F::type_string, sized_name("VARCHAR(MAX)", "VARCHAR"), {D::TSQL, D::Fabric, D::Redshift}},
      {&F::type_string, as_is("String", kSize), {D::ClickHouse}},
      {&F::type_text, kw_name("VARCHAR"), {D::Snowflake, D::Trino, D::Presto, D::Athena, D::Drill, D::Dremio}},
      {&F::type_text, kw_name("STRING"), {D::BigQuery, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks}},
      {&F::type_text, kw_name("CLOB"), {D::Oracle}},
      {&F::type_text, kw_name("LONG VARCHAR"), {D::Exasol}},
      {&F::type_text, kw_name("VARCHAR(MAX)"), {D::Redshift, D::TSQL, D::Fabric}},
      {&F::type_text, nullable("String"), {D::ClickHouse}},
      {&F::type_text_with_length, as_is("VARCHAR", kSize),
       {D::Snowflake, D::Trino, D::Presto, D::Athena, D::Drill, D::Dremio, D::Hive, D::Spark, D::Databricks, D::TSQL,
        D::Fabric, D::Redshift}},
      {&F::type_text_with_length, as_is("STRING", kSize), {D::BigQuery, D::Doris, D::StarRocks}},
      {&F::type_text_with_length, as_is("CLOB", kSize), {D::Oracle}},
      // MySQL's TEXT(n) is the smallest TEXT type holding n bytes; PostgreSQL's TEXT takes no length.
      {&F::type_text_with_length, kw_name("TEXT"), {D::PostgreSQL, D::Materialize}},
      {&F::type_text_with_length, nullable("String"), {D::ClickHouse}},
      {&F::type_binary, kw_name("VARBINARY", kSize), {D::Trino, D::Presto, D::Athena, D::Drill, D::Dremio}},
      // PostgreSQL's BYTEA and DuckDB's BLOB take no length (both refuse one) and hold any number of bytes.
      {&F::type_binary, kw_name("BLOB"), {D::DuckDB}},
      {&F::type_binary, kw_name("BLOB", kSize), {D::SQLite, D::Oracle}},
      {&F::type_binary, kw_name("BYTEA"), {D::PostgreSQL, D::Materialize}},
      {&F::type_binary, kw_name("VARBYTE", kSize), {D::Redshift}},
      {&F::type_binary, TypeName{"BINARY", kSize, TypeNameForm::NullableWithArgs}, {D::ClickHouse}},
      {&F::type_varbinary, kw_name("BLOB"), {D::DuckDB}},
      {&F::type_varbinary, kw_name("BLOB", kSize), {D::SQLite, D::Oracle}},
      {&F::type_varbinary, kw_name("BINARY", kSize), hive_family},
      // MySQL's VARBINARY needs a length; an unbounded one (PostgreSQL's BYTEA) is a LONGBLOB.
      {&F::type_varbinary, sized_name("LONGBLOB", "VARBINARY"), {D::MySQL}},
      {&F::type_varbinary, kw_name("BYTEA"), {D::PostgreSQL, D::Materialize}},
      {&F::type_varbinary, kw_name("VARBYTE", kSize), {D::Redshift}},
      {&F::type_varbinary, kw_name("VARCHAR(2000000)"), {D::Exasol}},
      {&F::type_varbinary, nullable("String"), {D::ClickHouse}},
      // DuckDB keeps BLOB: it reads VARBINARY back as the sized kind, which it writes BLOB, so
      // VARBINARY here would make its own formatter swap the two words on every pass.
      {&F::type_blob, kw_name("VARBINARY"), {D::Trino, D::Presto, D::TSQL, D::Athena, D::Fabric}},
      {&F::type_blob, kw_name("BINARY"), hive_family},
      {&F::type_blob, kw_name("BYTES"), {D::BigQuery}},
      {&F::type_blob, kw_name("BYTEA"), {D::PostgreSQL}},
      {&F::type_blob, kw_name("VARBYTE"), {D::Redshift}},
      {&F::type_blob, kw_name("VARCHAR(2000000)"), {D::Exasol}},
      {&F::type_blob, as_is("Nullable(String)"), {D::ClickHouse}},

      {&F::type_time, kw_name("TIMESTAMP"), hive_family},
      {&F::type_time_tz, kw_name("TIMETZ", kSize), {D::PostgreSQL}},
      {&F::type_time_tz, kw_name("TIMETZ"), {D::DuckDB}},
      {&F::type_timestamp, kw_name("DATETIME", kSize), {D::Doris, D::StarRocks}},
      {&F::type_timestamp, kw_name("DATETIME"), {D::BigQuery}},
      {&F::type_timestamp, kw_name("DATETIME2", kSize), {D::TSQL}},
      {&F::type_timestamp, as_is("DateTime", kSize), {D::ClickHouse}},
      {&F::type_timestamp_tz, kw_name("DATETIME", kSize), {D::Doris, D::StarRocks}},
      {&F::type_timestamp_tz, kw_name("TIMESTAMP"), {D::BigQuery}},
      // Their TIMESTAMP is the instant (stored as UTC): the zoned kind; none of them reads TIMESTAMPTZ.
      {&F::type_timestamp_tz, kw_name("TIMESTAMP", kSize),
       {D::MySQL, D::TiDB, D::SingleStore, D::Hive, D::Spark, D::Databricks}},
      {&F::type_timestamp_tz, kw_name("TIMESTAMPTZ"), {D::DuckDB}},
      {&F::type_timestamp_tz, kw_name("DATETIMEOFFSET", kSize), {D::TSQL}},
      {&F::type_timestamp_tz, as_is("DateTime", kSize), {D::ClickHouse}},
      {&F::type_json, kw_name("VARIANT"), {D::Snowflake}},
      {&F::type_json, kw_name("NVARCHAR(MAX)"), {D::TSQL}},
      {&F::type_jsonb, kw_name("JSONB"), {D::PostgreSQL, D::Doris}},
      {&F::type_jsonb, kw_name("VARIANT"), {D::Snowflake}},
      {&F::type_jsonb, kw_name("NVARCHAR(MAX)"), {D::TSQL}},
      {&F::type_uuid, kw_name("STRING"), {D::BigQuery, D::Spark, D::Databricks}},
      {&F::type_uuid, kw_name("RAW(16)"), {D::Oracle}},
      {&F::type_uuid, kw_name("CHAR(36)"), {D::MySQL}},
      {&F::type_uuid, kw_name("UNIQUEIDENTIFIER"), {D::TSQL}},
  };
  return rows;
}

// How an array type is built from its element type: ARRAY(INT) for Parens, INT[] for Postfix.
// Replaced drops the element type and uses the text of array_type_replacement, so these four
// dialects must keep their rows in fact_text_rows; the element type cannot be read back from the
// result.
const FactRows<ArrayTypeForm>& array_type_rows() {
  static const FactRows<ArrayTypeForm> rows = {
      {&F::array_type_form, ArrayTypeForm::Parens, {D::Snowflake, D::Trino, D::Presto, D::ClickHouse}},
      {&F::array_type_form, ArrayTypeForm::Postfix, {D::PostgreSQL, D::DuckDB, D::Redshift}},
      {&F::array_type_form, ArrayTypeForm::Replaced, {D::MySQL, D::Oracle, D::TSQL, D::SQLite}},
  };
  return rows;
}

// How a map type holds its key and value: MAP(VARCHAR, INT) for Parens, and an arrow between the
// two for Materialize. This concerns the type's spelling alone; whether a dialect has map values
// at all is the separate fact map_values.
const FactRows<MapTypeForm>& map_type_rows() {
  static const FactRows<MapTypeForm> rows = {
      {&F::map_type_form, MapTypeForm::Parens,
       {D::Snowflake, D::DuckDB, D::Trino, D::Presto, D::Athena, D::RisingWave, D::ClickHouse}},
      {&F::map_type_form, MapTypeForm::Arrow, {D::Materialize}},
  };
  return rows;
}

// How the fields of a struct type are enclosed. The word before the parentheses comes from
// struct_type_paren_name, so Trino gets ROW(a INT) and ClickHouse Tuple(a ...). The Angle form is
// for the Hive family, which writes STRUCT<a: INT>, with the colon taken from
// struct_field_separator in text_rows.
const FactRows<StructTypeForm>& struct_type_rows() {
  static const FactRows<StructTypeForm> rows = {
      {&F::struct_type_form, StructTypeForm::Angle, {D::Hive, D::Spark, D::Databricks}},
      {&F::struct_type_form, StructTypeForm::Parens,
       {D::Trino, D::Presto, D::ClickHouse, D::Snowflake, D::DuckDB, D::SingleStore}},
  };
  return rows;
}

// Where the reference system of a spatial type goes. Geometry and geography are separate fields,
// and Snowflake appears only under geography, so its geometry type keeps the default form. MySQL
// states the system after the type, as in GEOMETRY SRID 4326. BigQuery takes the bare name, which
// geometry_type_name makes GEOGRAPHY for both kinds.
const FactRows<SpatialTypeForm>& spatial_type_rows() {
  static const FactRows<SpatialTypeForm> rows = {
      {&F::geometry_type_form, SpatialTypeForm::SridKeyword, {D::MySQL}},
      {&F::geometry_type_form, SpatialTypeForm::Bare, {D::BigQuery}},
      {&F::geography_type_form, SpatialTypeForm::SridKeyword, {D::MySQL}},
      {&F::geography_type_form, SpatialTypeForm::Bare, {D::BigQuery, D::Snowflake}},
  };
  return rows;
}

// What stands in for TRY_CAST. The Cast dialects get a plain cast, which gives up the promise of
// NULL for a value that does not convert: in PostgreSQL, CAST('x' AS INT) is an error. Teradata
// has the function but spells it as one word, TRYCAST.
const FactRows<TryCastForm>& try_cast_rows() {
  static const FactRows<TryCastForm> rows = {
      {&F::try_cast_form, TryCastForm::Cast,
       {D::PostgreSQL, D::MySQL, D::SQLite, D::Hive, D::Redshift, D::Oracle, D::ClickHouse, D::Doris, D::StarRocks}},
      {&F::try_cast_form, TryCastForm::TryCastWord, {D::Teradata}},
  };
  return rows;
}

// The shape of a conditional; its name, where it is a call, comes from if_function_name, and the
// five dialects with a name there (SQLite, TSQL, Fabric, Snowflake and Drill) all fall under Call
// here. Exasol is excepted from the first row and set by the second, to IF c THEN a ELSE b ENDIF.
// Excepting a dialect without adding a row gives it the default.
const FactRows<IfForm>& if_form_rows() {
  static const FactRows<IfForm> rows = {
      // The targets that call no IF (nor IIF) write the searched CASE it means.
      {&F::if_form, IfForm::Call,
       all_but({D::PostgreSQL, D::Exasol, D::CockroachDB, D::DataFusion, D::Dremio, D::Druid, D::Materialize, D::Oracle,
                D::Redshift, D::RisingWave, D::Solr, D::Tableau, D::Teradata})},
      {&F::if_form, IfForm::ThenEndif, {D::Exasol}},
  };
  return rows;
}

// How EXCEPT is written. BigQuery refuses the bare word and wants DISTINCT or ALL stated, so the
// default has to be spelled out. Oracle's word is MINUS. Whether ALL is there changes the answer:
// the rows 1, 1 without one 1 leave a single 1 under EXCEPT ALL and nothing under EXCEPT DISTINCT.
const FactRows<ExceptForm>& except_rows() {
  static const FactRows<ExceptForm> rows = {
      {&F::except_form, ExceptForm::DistinctDefault, {D::BigQuery}},
      {&F::except_form, ExceptForm::Minus, {D::Oracle}},
      {&F::except_form, ExceptForm::NoAll, {D::ClickHouse}},
  };
  return rows;
}

// What a LATERAL VIEW becomes in a dialect that does not read one: a join with the row-producing
// call, or a join with UNNEST. Hive, Spark and Databricks have no row and keep the default, since
// the clause is theirs.
const FactRows<LateralViewForm>& lateral_view_rows() {
  static const FactRows<LateralViewForm> rows = {
      {&F::lateral_view_form, LateralViewForm::Join, {D::PostgreSQL, D::Snowflake, D::TSQL}},
      {&F::lateral_view_form, LateralViewForm::Unnest, {D::DuckDB, D::Trino, D::Presto, D::Athena}},
  };
  return rows;
}

// The sampling method to name when the source gave none. It matters because the methods pick rows
// differently: BERNOULLI decides row by row, SYSTEM by whole blocks, so leaving the choice to the
// target may change how the sample is spread, though not its expected size.
const FactRows<SampleDefaultMethod>& sample_method_rows() {
  static const FactRows<SampleDefaultMethod> rows = {
      {&F::sample_default_method, SampleDefaultMethod::Bernoulli, {D::Snowflake}},
      {&F::sample_default_method, SampleDefaultMethod::BernoulliIfBernoulli, {D::PostgreSQL, D::Redshift}},
  };
  return rows;
}

// Where the unit of a sample size is written. Spark tells (10 PERCENT) from (10 ROWS) by the word,
// so it has to be there. PostgreSQL takes the number in TABLESAMPLE BERNOULLI (10) as a percentage
// with no word at all. ClickHouse and Teradata take a share instead, by sample_size_fraction in
// fact_bool_rows: 10 percent is 0.1.
const FactRows<SampleUnit>& sample_unit_rows() {
  static const FactRows<SampleUnit> rows = {
      {&F::sample_unit, SampleUnit::AfterSize,
       {D::PostgreSQL, D::Snowflake, D::Redshift, D::Trino, D::Presto, D::Athena}},
      {&F::sample_unit, SampleUnit::Always, {D::Spark, D::Databricks}},
  };
  return rows;
}

// The first row already includes MySQL, Hive, Spark, ClickHouse and Databricks; the second then
// replaces their value, so MySQL goes from CurrentTimestamp to CurrentTimestampCall. With the rows
// swapped, the call form would be lost. Redshift and Oracle keep the default, and they are the
// same two that write CURRENT_TIMESTAMP as the SYSDATE keyword in sysdate_current_timestamp_rows.
const FactRows<SysdateForm>& sysdate_rows() {
  // A later row wins: the call form is a narrower group of the CURRENT_TIMESTAMP dialects.
  static const FactRows<SysdateForm> rows = {
      {&F::sysdate_form, SysdateForm::CurrentTimestamp, all_but({D::Redshift, D::Oracle})},
      {&F::sysdate_form, SysdateForm::CurrentTimestampCall,
       {D::MySQL, D::Hive, D::Spark, D::ClickHouse, D::Databricks}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts of the function writers
// The date-time, aggregate and window function writers, kept together.

const FactRows<bool>& function_bool_rows() {
  // Which calls a target has and how their arguments are shaped. Facts that look alike differ by
  // dialect: PostgreSQL has percentiles as aggregates but not over a window, so it is in
  // windowed_percentiles and not in percentile_aggregates. ascii_first_byte guards a difference in
  // value, not in spelling: for é in UTF-8, MySQL's ASCII answers 195, the first of its two bytes,
  // and PostgreSQL's answers 233, the code point. Before setting a _call or _calls fact to false,
  // look for a form table that rewrites the call.
  static const FactRows<bool> rows = {
      {&F::approx_distinct_approximate_count, true, {D::Redshift}},
      {&F::aggregate_null_treatment, false, {D::DuckDB}},
      // MySQL has no percentile at all; MariaDB only over a window, PostgreSQL only as an aggregate.
      {&F::percentile_aggregates, false, {D::MySQL, D::SQLite}},
      {&F::windowed_percentiles, false, {D::MySQL, D::SQLite, D::PostgreSQL}},
      {&F::arg_min_max_aggregates, false, {D::MySQL, D::SQLite}},
      // Everyday date and JSON calls a target has under no name: its rules write them otherwise
      // where they can, and what is left is refused.
      {&F::date_trunc_calls, false, {D::MySQL, D::TiDB, D::SQLite}},
      {&F::from_unixtime_calls, false, {D::SQLite, D::PostgreSQL, D::DuckDB}},
      {&F::make_interval_calls, false, {D::MySQL, D::SQLite, D::DuckDB}},
      {&F::carried_date_from_parts, true, {D::Snowflake, D::DuckDB}},
      {&F::json_length_calls, false, {D::PostgreSQL, D::DuckDB, D::SQLite}},
      {&F::jsonb_build_object_calls, false, {D::MySQL, D::SQLite, D::DuckDB}},
      {&F::group_concat_comma_separator, true, {D::SQLite, D::DuckDB}},
      {&F::distinct_aggregate_one_argument, true, {D::SQLite}},
      {&F::string_agg_within_group, true, {D::TSQL}},
      {&F::nth_value_from_first, true, {D::Snowflake, D::Oracle}},
      {&F::ignore_nulls_as_argument, true, {D::Hive}},
      {&F::window_ignore_nulls, false, {D::MySQL, D::SQLite, D::PostgreSQL}},
      {&F::extract_as_datepart, true, {D::TSQL, D::Fabric}},
      {&F::extract_parts_lower, true, {D::Hive, D::Spark, D::Databricks}},
      {&F::last_day_week_without_modifier, true, {D::BigQuery}},
      {&F::date_as_to_date, true, {D::Exasol}},
      {&F::timestamp_as_to_timestamp, true, {D::Exasol}},
      {&F::at_time_zone_as_convert_tz, true, {D::Exasol}},
      {&F::current_time_parens, true, {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::current_timestamp_parens, true,
       {D::MySQL, D::BigQuery, D::Snowflake, D::Hive, D::Spark, D::ClickHouse, D::Databricks, D::SingleStore, D::TiDB,
        D::Exasol}},
      {&F::utc_timestamp_as_current_timestamp, true, {D::ClickHouse}},
      {&F::current_user_parens, true, {D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Databricks}},
      {&F::current_schemas_without_argument, true, {D::Snowflake}},
      {&F::sequence_week_step_as_days, true, {D::Trino, D::Presto, D::Athena}},
      {&F::unix_timestamp_defaults_to_now, true, {D::Hive, D::Spark, D::Databricks}},
      {&F::time_str_to_date_as_to_date, true, {D::Hive}},
      // Everyday text and number calls, as the engines here lack them.
      {&F::cbrt_call, false, {D::MySQL, D::SQLite}},
      {&F::gcd_factorial_calls, false, {D::MySQL, D::SQLite}},
      {&F::elt_field_calls, false, {D::PostgreSQL, D::DuckDB, D::SQLite}},
      {&F::find_in_set_call, false, {D::PostgreSQL, D::DuckDB, D::SQLite}},
      {&F::substring_index_call, false, {D::PostgreSQL, D::DuckDB, D::SQLite}},
      {&F::translate_call, false, {D::MySQL, D::SQLite}},
      {&F::reverse_call, false, {D::SQLite}},
      {&F::initcap_call, false, {D::DuckDB, D::MySQL}},
      {&F::overlay_call, false, {D::DuckDB, D::MySQL, D::SQLite}},
      {&F::ascii_call, false, {D::SQLite}},
      {&F::printf_call, false, {D::MySQL, D::PostgreSQL}},
      {&F::ascii_first_byte, true, {D::MySQL}},
  };
  return rows;
}

// The two dialects differ in the container that a split text is held in while it is sliced,
// PostgreSQL's arrays or DuckDB's lists. Both also have substring_index_call set to false above.
// The other dialects keep the default.
const FactRows<SplitSliceForm>& split_slice_rows() {
  static const FactRows<SplitSliceForm> rows = {
      {&F::split_slice_form, SplitSliceForm::Arrays, {D::PostgreSQL}},
      {&F::split_slice_form, SplitSliceForm::Lists, {D::DuckDB}},
  };
  return rows;
}

// Function names that differ between dialects. MIN and MAX can stand for the logical aggregates
// because truth values there are 1 and 0: over 1, 0, 1 the minimum is 0, so not all hold, and the
// maximum is 1, so at least one does. Where a dialect has a boolean aggregate of its own, as
// Snowflake does, that name is used.
const FactRows<std::string_view>& function_text_rows() {
  // listagg_default_separator holds SQL text, not the bare character: the single quotes inside the
  // C++ string are part of the literal that is written. The min_by and max_by names come in pairs,
  // so a dialect that renames one should be given the other as well.
  static const FactRows<std::string_view> rows = {
      {&F::var_pop_function, "VARIANCE_POP", {D::Snowflake}},
      {&F::stddev_samp_function, "STDDEV", {D::Snowflake}},
      {&F::skewness_function, "SKEW", {D::Snowflake}},
      {&F::logical_and_function, "MIN", {D::MySQL, D::SQLite, D::Oracle}},
      {&F::logical_and_function, "BOOLAND_AGG", {D::Snowflake}},
      {&F::logical_or_function, "MAX", {D::MySQL, D::SQLite, D::Oracle}},
      {&F::logical_or_function, "BOOLOR_AGG", {D::Snowflake}},
      {&F::approx_distinct_function, "APPROX_COUNT_DISTINCT", {D::BigQuery, D::Hive, D::Spark, D::Databricks}},
      {&F::min_by_function, "argMin", {D::ClickHouse}},
      {&F::max_by_function, "argMax", {D::ClickHouse}},
      {&F::min_by_function, "ARG_MIN", {D::DuckDB}},
      {&F::max_by_function, "ARG_MAX", {D::DuckDB}},
      {&F::listagg_default_separator, "','", {D::Trino, D::Presto}},
      {&F::day_of_week_part, "DAYOFWEEK", {D::Snowflake, D::DuckDB, D::BigQuery}},
      {&F::day_of_week_part, "WEEKDAY", {D::TSQL, D::Fabric}},
      {&F::day_of_year_part, "DAYOFYEAR", {D::Snowflake, D::DuckDB, D::BigQuery, D::TSQL, D::Fabric}},
      {&F::uuid_function, "GEN_RANDOM_UUID", {D::PostgreSQL, D::Redshift}},
      {&F::uuid_function, "GENERATE_UUID", {D::BigQuery}},
      {&F::uuid_function, "UUID_STRING", {D::Snowflake}},
      {&F::generate_series_function, "SEQUENCE", {D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks, D::Athena}},
      {&F::time_to_unix_function, "UNIX_TIMESTAMP", {D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks, D::Drill}},
      {&F::time_to_unix_function, "TO_UNIXTIME", {D::Trino, D::Presto}},
      {&F::time_to_unix_function, "EPOCH", {D::DuckDB}},
  };
  return rows;
}

// The order of arguments when a span is added to a date. UnitFirst gives DATE_ADD('day', 1, x), as
// Trino and Presto want it. IntervalString gives a sum with an interval literal, x + INTERVAL '1
// day', for PostgreSQL and the two dialects that follow it.
const FactRows<DateAddForm>& date_add_rows() {
  static const FactRows<DateAddForm> rows = {
      {&F::date_add_form, DateAddForm::UnitFirst, {D::Trino, D::Presto}},
      // Materialize and RisingWave have no DATE_ADD: the PostgreSQL sum, which they read back as written.
      {&F::date_add_form, DateAddForm::IntervalString, {D::PostgreSQL, D::Materialize, D::RisingWave}},
  };
  return rows;
}

// The reverse of sysdate_rows: what CURRENT_TIMESTAMP is written as where SYSDATE is used in its
// place. For Oracle and Redshift it is a keyword and takes no parentheses, while Snowflake knows
// it only as the call SYSDATE().
const FactRows<SysdateCurrentTimestamp>& sysdate_current_timestamp_rows() {
  static const FactRows<SysdateCurrentTimestamp> rows = {
      {&F::current_timestamp_sysdate, SysdateCurrentTimestamp::Keyword, {D::Oracle, D::Redshift}},
      {&F::current_timestamp_sysdate, SysdateCurrentTimestamp::Call, {D::Snowflake}},
  };
  return rows;
}

// How a text is parsed into a date. The form also settles the format alphabet, which is where
// mistakes hide: the same pattern is %Y-%m-%d for MySQL, yyyy-MM-dd for the Java forms and
// YYYY-MM-DD for PostgreSQL. Case counts in the Java one, where MM is the month and mm the minute,
// so a dialect put under the wrong form may still run and give wrong dates.
const FactRows<StrToDateForm>& str_to_date_rows() {
  static const FactRows<StrToDateForm> rows = {
      {&F::str_to_date_form, StrToDateForm::ToDateJava, {D::Hive, D::Spark, D::Databricks}},
      {&F::str_to_date_form, StrToDateForm::ToDatePg, {D::PostgreSQL, D::Redshift}},
      {&F::str_to_date_form, StrToDateForm::StrptimeCast, {D::DuckDB}},
      {&F::str_to_date_form, StrToDateForm::ParseDate, {D::BigQuery}},
      {&F::str_to_date_form, StrToDateForm::CastFormat, {D::Teradata}},
  };
  return rows;
}

// How a text is parsed into a timestamp. This stays apart from str_to_date_rows because the same
// dialect may need a different shape: DuckDB's strptime already answers a timestamp and is used as
// it is here, while the date version needs a cast around it. Spark and Databricks share a form,
// whereas Hive goes through its Unix-time functions and has one of its own.
const FactRows<StrToTimeForm>& str_to_time_rows() {
  static const FactRows<StrToTimeForm> rows = {
      {&F::str_to_time_form, StrToTimeForm::ToTimestampPg, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}},
      {&F::str_to_time_form, StrToTimeForm::StrToDate, {D::MySQL}},
      {&F::str_to_time_form, StrToTimeForm::DateParse, {D::Trino, D::Presto, D::Athena}},
      {&F::str_to_time_form, StrToTimeForm::ParseTimestamp, {D::BigQuery}},
      {&F::str_to_time_form, StrToTimeForm::ToTimestamp, {D::Snowflake}},
      {&F::str_to_time_form, StrToTimeForm::Strptime, {D::DuckDB}},
      {&F::str_to_time_form, StrToTimeForm::CastFromUnixtime, {D::Hive}},
      {&F::str_to_time_form, StrToTimeForm::ToTimestampJava, {D::Spark, D::Databricks}},
      {&F::str_to_time_form, StrToTimeForm::ToTimestampQuotedT, {D::Drill}},
      {&F::str_to_time_form, StrToTimeForm::ToDateUpper, {D::Exasol}},
  };
  return rows;
}

// How a text is parsed into Unix seconds. Hive is set apart from Spark and Databricks here and in
// unix_to_str_rows, by a form whose name ends in Optional, although the three share one row in
// str_to_date_rows; merging them here would change one side's output.
const FactRows<StrToUnixForm>& str_to_unix_rows() {
  static const FactRows<StrToUnixForm> rows = {
      {&F::str_to_unix_form, StrToUnixForm::EpochStrptime, {D::DuckDB}},
      {&F::str_to_unix_form, StrToUnixForm::UnixTimestampJavaOptional, {D::Hive}},
      {&F::str_to_unix_form, StrToUnixForm::UnixTimestampJava, {D::Spark, D::Databricks}},
      {&F::str_to_unix_form, StrToUnixForm::ToUnixtimeParsed, {D::Trino, D::Presto}},
      {&F::str_to_unix_form, StrToUnixForm::UnixTimestamp, {D::Doris, D::StarRocks}},
  };
  return rows;
}

// How a timestamp is formatted as text, the counterpart of str_to_time_rows. The families match on
// both sides: PostgreSQL, Redshift, Materialize and Oracle use the Pg alphabet in both tables, and
// Trino, Presto and Athena pair DATE_FORMAT with DATE_PARSE. A dialect moved in one table but not
// in the other would write a pattern that it cannot parse back.
const FactRows<TimeToStrForm>& time_to_str_rows() {
  static const FactRows<TimeToStrForm> rows = {
      {&F::time_to_str_form, TimeToStrForm::ToCharPg, {D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}},
      {&F::time_to_str_form, TimeToStrForm::DateFormatJava, {D::Hive, D::Spark, D::Databricks}},
      {&F::time_to_str_form, TimeToStrForm::ToCharJava, {D::Drill}},
      {&F::time_to_str_form, TimeToStrForm::ToCharUpper, {D::Exasol}},
      {&F::time_to_str_form, TimeToStrForm::DateFormat, {D::Trino, D::Presto, D::Athena, D::Doris, D::StarRocks}},
      {&F::time_to_str_form, TimeToStrForm::Strftime, {D::DuckDB}},
      {&F::time_to_str_form, TimeToStrForm::FormatDate, {D::BigQuery}},
      {&F::time_to_str_form, TimeToStrForm::FormatDotnet, {D::TSQL, D::Fabric}},
  };
  return rows;
}

// How Unix seconds become text. DuckDB and Trino need two steps, first a timestamp and then its
// formatting, while Hive's FROM_UNIXTIME takes the pattern itself and answers text. Dialects
// without a row keep the default.
const FactRows<UnixToStrForm>& unix_to_str_rows() {
  static const FactRows<UnixToStrForm> rows = {
      {&F::unix_to_str_form, UnixToStrForm::StrftimeToTimestamp, {D::DuckDB}},
      {&F::unix_to_str_form, UnixToStrForm::DateFormatFromUnixtime, {D::Trino, D::Presto}},
      {&F::unix_to_str_form, UnixToStrForm::FromUnixtimeOptional, {D::Hive}},
      {&F::unix_to_str_form, UnixToStrForm::FromUnixtime, {D::Spark, D::Databricks}},
  };
  return rows;
}

// How a Unix count becomes a timestamp. The forms differ mostly in how they treat units: a count
// in milliseconds has to be scaled before a function that takes seconds can use it, so 1500
// milliseconds is 1.5 seconds. Oracle adds numbers to a date as days, so seconds are divided by
// 86400: 129600 seconds are 1.5 days, which is noon on 2 January 1970.
const FactRows<UnixToTimeForm>& unix_to_time_rows() {
  static const FactRows<UnixToTimeForm> rows = {
      {&F::unix_to_time_form, UnixToTimeForm::TimestampUnits, {D::BigQuery}},
      {&F::unix_to_time_form, UnixToTimeForm::TimestampUnitsCast, {D::Spark, D::Databricks}},
      {&F::unix_to_time_form, UnixToTimeForm::EpochFunctions, {D::DuckDB}},
      {&F::unix_to_time_form, UnixToTimeForm::FromUnixtimePow, {D::Trino, D::Presto}},
      {&F::unix_to_time_form, UnixToTimeForm::FromUnixtimeDivided, {D::Hive}},
      {&F::unix_to_time_form, UnixToTimeForm::EpochPlusInterval, {D::Redshift}},
      {&F::unix_to_time_form, UnixToTimeForm::ToTimestampFraction, {D::Snowflake}},
      {&F::unix_to_time_form, UnixToTimeForm::DaysSinceEpoch, {D::Oracle}},
      {&F::unix_to_time_form, UnixToTimeForm::FromUnixtime, {D::Doris, D::StarRocks}},
      {&F::unix_to_time_form, UnixToTimeForm::FromPosixTime, {D::Exasol}},
  };
  return rows;
}

// Turning a value that may be a timestamp or a date text into a date, when no format is given;
// ts_or_ds_format_rows covers the case with a format. ClickHouse needs the nullable type in its
// cast because a plain Date there cannot hold NULL. Trino, Presto and Athena cast to a timestamp
// first, so that a text with a time of day is accepted too.
const FactRows<TsOrDsDateForm>& ts_or_ds_date_rows() {
  static const FactRows<TsOrDsDateForm> rows = {
      {&F::ts_or_ds_to_date_plain, TsOrDsDateForm::DateCall, {D::MySQL, D::SQLite, D::StarRocks}},
      {&F::ts_or_ds_to_date_plain, TsOrDsDateForm::ToDateCall, {D::Snowflake, D::Hive, D::Spark, D::Databricks, D::Doris}},
      {&F::ts_or_ds_to_date_plain, TsOrDsDateForm::CastTimestampDate, {D::Trino, D::Presto, D::Athena}},
      {&F::ts_or_ds_to_date_plain, TsOrDsDateForm::CastNullableDate, {D::ClickHouse}},
  };
  return rows;
}

// The same conversion with a format. The lists are not those of ts_or_ds_date_rows: Trino, Presto,
// Athena, ClickHouse and SQLite appear there and not here, so they keep the default for this case.
// Doris writes TO_DATE in both cases, and its form here leaves the format out.
const FactRows<TsOrDsFormatForm>& ts_or_ds_format_rows() {
  static const FactRows<TsOrDsFormatForm> rows = {
      {&F::ts_or_ds_to_date_format, TsOrDsFormatForm::Parsed, {D::MySQL, D::StarRocks}},
      {&F::ts_or_ds_to_date_format, TsOrDsFormatForm::ToDateTokens, {D::Snowflake}},
      {&F::ts_or_ds_to_date_format, TsOrDsFormatForm::ToDateJava, {D::Hive, D::Spark, D::Databricks}},
      {&F::ts_or_ds_to_date_format, TsOrDsFormatForm::ToDateNoFormat, {D::Doris}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts of the statement writers

const std::vector<Row<F, bool>>& statement_bool_rows() {
  // The first two rows settle where a WITH goes: WITH c AS (...) INSERT INTO t SELECT ..., or
  // INSERT INTO t WITH c AS (...) SELECT .... The three RETURNING rows pair false with all_but, so
  // their braces name the dialects that keep the default; MySQL is in two of them and not in
  // update_returning. The upsert facts are independent limits that add up: DuckDB has five of them
  // here, on DEFAULT, queries in SET, repeated updates and conflict keys, so an upsert for it has
  // to satisfy them together.
  static const std::vector<Row<F, bool>> rows = {
      {&F::insert_with_in_front, true, {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric}},
      // MariaDB refuses WITH before INSERT (the engine runs); its query may begin with one.
      {&F::insert_with_in_query, true, {D::MySQL}},
      // An INSERT's clause for a row that breaks a unique key (ON CONFLICT, ON DUPLICATE KEY UPDATE):
      // these dialects document none; their upserts are MERGE statements.
      {&F::upsert_clause, false,
       {D::Materialize, D::TSQL, D::Fabric, D::Oracle, D::Snowflake, D::BigQuery, D::Redshift, D::Trino, D::Presto,
        D::Athena, D::Dune, D::Hive, D::Spark, D::Databricks, D::ClickHouse, D::Teradata}},
      {&F::update_or_conflict_words, false, all_but({D::Generic, D::SQLite})},
      {&F::update_ignore, true, {D::MySQL, D::TiDB}},
      {&F::insert_or_replace_columns, false, {D::DuckDB}},
      // DEFAULT in a VALUES row or as an UPDATE's value: SQLite reads none.
      {&F::values_take_default, false, {D::SQLite}},
      // DuckDB binds no DEFAULT in DO UPDATE SET (its UPDATE takes one); SQLite reads none.
      {&F::upsert_set_takes_default, false, {D::SQLite, D::DuckDB}},
      // A statement's RETURNING: MariaDB's (which the MySQL dialect writes for) follows INSERT,
      // REPLACE and DELETE but not UPDATE; Oracle's needs INTO variables; T-SQL says OUTPUT.
      {&F::insert_returning, false, all_but({D::PostgreSQL, D::CockroachDB, D::SQLite, D::DuckDB, D::RisingWave,
                                             D::Materialize, D::MySQL})},
      {&F::delete_returning, false, all_but({D::PostgreSQL, D::CockroachDB, D::SQLite, D::DuckDB, D::RisingWave,
                                             D::Materialize, D::MySQL})},
      {&F::update_returning, false, all_but({D::PostgreSQL, D::CockroachDB, D::SQLite, D::DuckDB, D::RisingWave,
                                             D::Materialize})},
      {&F::dml_output_clause, true, {D::TSQL, D::Fabric}},
      // MySQL's INSERT takes a row of defaults as an empty column list and an empty row.
      {&F::default_values_clause, false, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::delete_returning_one_table, true, {D::MySQL}},
      {&F::returning_reads_own_table, true, {D::SQLite}},
      {&F::returning_reads_changed_table, true, {D::DuckDB}},
      {&F::upsert_updates_once, true, {D::DuckDB}},
      {&F::upsert_query_needs_where, true, {D::SQLite}},
      {&F::upsert_set_refuses_queries, true, {D::DuckDB}},
      {&F::upsert_clauses_follow, true, {D::SQLite}},
      // DuckDB reads the form and refuses it when it binds the query.
      {&F::update_row_query, true, {D::PostgreSQL, D::SQLite, D::Oracle}},
      // As the engines run: SQLite reads no ON CONSTRAINT, DuckDB refuses it.
      {&F::conflict_on_constraint, false, {D::SQLite, D::DuckDB}},
      {&F::conflict_key_among_several, true, {D::DuckDB}},
      // Their grammars take a bare column as a SET target; PostgreSQL reads t.c as a field of c.
      {&F::update_set_qualified, false, {D::PostgreSQL, D::Redshift, D::DuckDB, D::SQLite}},
      {&F::update_joins_as_from, true, {D::PostgreSQL, D::DuckDB, D::SQLite}},
      {&F::merge_statement, false, {D::MySQL, D::SQLite}},
      {&F::optimizer_hints, false,
       all_but({D::PostgreSQL, D::MySQL, D::Hive, D::Spark, D::Oracle, D::Databricks})},
      {&F::delete_from_optional, true, {D::BigQuery}},
      {&F::delete_alias_as, true, {D::BigQuery}},
      // MariaDB (which the MySQL dialect writes for) reads an alias only in a DELETE of joined tables, T-SQL
      // only in DELETE alias FROM table AS alias.
      {&F::delete_table_alias, false, {D::MySQL, D::TSQL, D::Fabric}},
      // T-SQL names an aliased table it updates by its alias: UPDATE alias ... FROM table AS alias.
      {&F::update_table_alias, false, {D::TSQL, D::Fabric}},
      {&F::merge_target_alias_bare, true, {D::Oracle}},
      {&F::merge_unqualified_targets, true, {D::PostgreSQL, D::Trino, D::Presto, D::Redshift, D::Athena, D::DuckDB}},
      {&F::merge_not_matched_by_source, false,
       all_but({D::Generic, D::TSQL, D::Fabric, D::BigQuery, D::Spark, D::Databricks, D::DuckDB})},
      {&F::merge_action_where, false, all_but({D::Generic, D::Oracle})},
      {&F::start_transaction_form, true, {D::Trino, D::Presto, D::Athena}},
      {&F::start_transaction_written, false, {D::SQLite, D::TSQL, D::Fabric}},
      {&F::begin_transaction_word, false,
       {D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Redshift, D::Oracle,
        D::ClickHouse, D::Databricks, D::Doris, D::StarRocks, D::Materialize}},
      {&F::transaction_word_always, true, {D::TSQL, D::Fabric}},
      {&F::truncate_table_stars, false, {D::PostgreSQL, D::Redshift}},
      {&F::use_as_database, true, {D::Teradata}},
      {&F::set_variable_keyword, true, {D::DuckDB, D::Spark, D::Databricks}},
      {&F::set_option_without_equals, true, {D::TSQL}},
      {&F::query_band_set, true, {D::Teradata}},
      {&F::show_from_after_limit, true, {D::Snowflake}},
      {&F::grant_routine_names_upper, true, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB}},
      {&F::heredoc_as_string, true, {D::DuckDB}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts of the DDL writers

const std::vector<Row<F, bool>>& ddl_fact_bool_rows() {
  // Many rows work in groups. identity_as_auto_increment and auto_increment_seed_step have the
  // same dialect list: IDENTITY(100, 5) becomes an auto-increment that can state neither the 100
  // nor the 5. A change of a column's type is MODIFY for MySQL and CHANGE for Hive, by two
  // separate switches, and a dialect should have at most one of them. modify_column_keyword and
  // change_column_keyword overlap but differ: Oracle, Snowflake and ClickHouse are only in the
  // second, because they do read MODIFY.
  static const std::vector<Row<F, bool>> rows = {
      {&F::teradata_table_options, true, {D::Teradata}},
      {&F::transient_tables, false, all_but({D::Snowflake})},
      {&F::ctas_as_select_into, true, {D::TSQL}},
      {&F::hash_names_temporary, true, {D::TSQL, D::Fabric}},
      {&F::select_into_temporary, true, {D::PostgreSQL, D::Redshift}},
      // SELECT INTO becomes CREATE TABLE ... AS there, whose record is not modelled yet.
      {&F::select_into_table, false, {D::Snowflake, D::DuckDB}},
      {&F::inline_single_primary_key, true, {D::SQLite}},
      {&F::table_like_in_parens, true,
       {D::PostgreSQL, D::Trino, D::Presto, D::Redshift, D::Athena, D::Materialize, D::RisingWave, D::CockroachDB}},
      {&F::comment_property_after_query, true, {D::ClickHouse}},
      {&F::bare_iceberg_with_properties, true, {D::Snowflake}},
      {&F::rollup_clause, true, {D::StarRocks}},
      {&F::mysql_table_options, false, all_but({D::MySQL, D::Doris, D::StarRocks, D::SingleStore})},
      {&F::mysql_view_options, false, all_but({D::MySQL, D::TiDB, D::SingleStore})},
      {&F::comment_table_option, true, {D::Hive, D::Spark, D::Databricks, D::Athena}},
      {&F::table_options_on_new_lines, true, {D::MySQL}},
      {&F::rowid_table_options, true, {D::SQLite}},
      {&F::key_include_columns, false,
       {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks, D::SQLite, D::DuckDB, D::Oracle, D::TSQL, D::Fabric,
        D::BigQuery, D::Snowflake}},
      // USING INDEX TABLESPACE of a table-level key (CREATE TABLE leftovers).
      {&F::key_index_tablespace, false,
       {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks, D::SQLite, D::DuckDB, D::TSQL, D::Fabric,
        D::BigQuery, D::Snowflake}},
      {&F::temporary_table_using_parquet, true, {D::Spark, D::Databricks}},
      {&F::create_index_on_table, true, {D::Hive}},
      // A bare call among the keys reads as a column prefix length there (a(10)).
      {&F::index_call_keys_parenthesised, true, {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks}},
      {&F::alter_table_modifier, false, {D::DuckDB}},
      {&F::add_column_shares_add, true, {D::TSQL, D::Fabric, D::Snowflake}},
      // ADD b INT, CONSTRAINT k UNIQUE (b), c INT: columns and constraints in one ADD's list.
      {&F::added_items_share_add, true, {D::TSQL, D::Fabric}},
      // ADD CONSTRAINT a ..., ADD CONSTRAINT b ...: a run of added constraints repeats ADD there.
      {&F::add_constraint_own_add, true, {D::PostgreSQL, D::MySQL, D::SQLite, D::DuckDB, D::Redshift}},
      {&F::add_column_bare_add, true, {D::Snowflake}},
      {&F::add_column_parenthesized, true, {D::Athena}},
      {&F::added_column_list, true, {D::Hive, D::Spark, D::Databricks, D::Athena, D::Oracle}},
      // As the engines run (DuckDB, SQLite) and as the others document their DROP TABLE.
      {&F::drop_several_tables, false,
       {D::DuckDB, D::SQLite, D::BigQuery, D::Snowflake, D::Spark, D::Databricks, D::Hive, D::Trino, D::Presto,
        D::Athena, D::Oracle}},
      {&F::drop_table_cascade_constraints, true, {D::Oracle, D::Exasol}},
      {&F::database_is_schema, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}},
      {&F::drop_constraint_cascade, true,
       {D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave, D::Oracle, D::Snowflake}},
      {&F::alter_column_type_as_modify, true, {D::MySQL}},
      {&F::alter_column_type_as_change, true, {D::Hive}},
      {&F::change_column_as_rename, true, {D::Spark, D::Databricks}},
      {&F::rename_table_to, false, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}},
      {&F::rename_table_unqualified, true, {D::PostgreSQL, D::BigQuery, D::DuckDB, D::Doris}},
      {&F::set_properties_keyword, true, {D::Trino, D::Presto}},
      {&F::key_index_as_index, true, {D::MySQL}},
      {&F::drop_table_object_id_guard, true, {D::TSQL, D::Fabric}},
      {&F::routine_parameters_on_own_line, true, {D::TSQL, D::Fabric}},
      {&F::routine_clauses_on_new_lines, true, {D::BigQuery, D::TSQL, D::Fabric}},
      {&F::routine_language_on_new_line, true, {D::BigQuery}},
      {&F::routine_return_on_new_line, true, {D::TSQL, D::Fabric}},
      {&F::function_return_body_as, true, {D::TSQL, D::Fabric}},
      {&F::function_returns_table_only, true, {D::DuckDB}},
      {&F::determinism_keywords, true, {D::BigQuery, D::MySQL, D::SingleStore, D::TiDB, D::Databricks}},
      {&F::routine_sql_security, true, {D::MySQL}},
      {&F::options_before_function_body, true, {D::BigQuery}},
      {&F::block_body_dollar_quoted, true, {D::PostgreSQL}},
      {&F::block_body_begin_end, true, {D::TSQL, D::Oracle}},
      {&F::dollar_quoted_bodies, true, {D::PostgreSQL, D::DuckDB, D::Redshift, D::Databricks}},
      {&F::body_escape_doubles_backslash, true, {D::Snowflake}},
      // DDL writers met by their parsers
      {&F::clone_as_source_table, true, {D::ClickHouse}},
      {&F::identity_as_auto_increment, true, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, D::SQLite}},
      {&F::auto_increment_after_primary_key, true, {D::SQLite}},
      {&F::auto_increment_seed_step, false, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, D::SQLite}},
      {&F::modify_column_keyword, false,
       {D::PostgreSQL, D::DuckDB, D::SQLite, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB, D::Trino,
        D::Presto, D::Athena, D::BigQuery, D::TSQL, D::Fabric}},
      {&F::change_column_keyword, false,
       {D::PostgreSQL, D::DuckDB, D::SQLite, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB, D::Trino,
        D::Presto, D::Athena, D::BigQuery, D::TSQL, D::Fabric, D::Oracle, D::Snowflake, D::ClickHouse}},
      {&F::alter_owner_to, false,
       all_but({D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB})},
      {&F::alter_column_add_identity, false, all_but({D::PostgreSQL})},
      {&F::comment_on, false, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, D::SQLite}},
      {&F::create_type, false, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, D::SQLite}},
      {&F::set_statement, false, {D::SQLite}},
      {&F::describe_statement_plan, true, {D::MySQL, D::TiDB}},
      {&F::explain_settings_first, true, {D::ClickHouse}},
      {&F::create_schema, false, {D::SQLite}},
      {&F::drop_index_on_table, false,
       {D::PostgreSQL, D::DuckDB, D::SQLite, D::Redshift, D::Materialize, D::RisingWave, D::Oracle}},
      // expression and query writers
      {&F::subquery_column_list_unaliased, true, {D::ClickHouse}},
      {&F::cte_materialized_hint, false, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse}},
      {&F::set_operands_bare, true, {D::SQLite}},
      // SQLite reads only a literal bare after DEFAULT; MySQL and MariaDB read an operator only
      // in parentheses
      {&F::default_expression_parens, true, {D::SQLite, D::MySQL}},
      // SQLite 3.40 reads no ORDER BY inside an aggregate call
      {&F::aggregate_order_by, false, {D::SQLite}},
      {&F::lambda_expressions, false,
       {D::PostgreSQL, D::MySQL, D::TiDB, D::SQLite, D::TSQL, D::Fabric, D::Oracle, D::Redshift}},
      {&F::intersect_except_all, false, {D::SQLite}},
      {&F::window_frame_exclude, false, {D::MySQL}},
      {&F::subscript_after_name_only, true, {D::PostgreSQL}},
      {&F::lambdas_only_in_queries, true, {D::DuckDB}},
      {&F::strpos_occurrence, true, {D::Trino, D::Presto, D::Athena}},
      // PostgreSQL and MySQL need a generated column's type; SQLite and DuckDB infer it
      {&F::generated_column_needs_type, true, {D::PostgreSQL, D::MySQL}},
  };
  return rows;
}

// Words of the statement writers. OUTPUT replaces RETURNING for the same two dialects that
// dml_output_clause names. The word alone would not do: T-SQL puts the clause before WHERE, as in
// DELETE FROM t OUTPUT deleted.id WHERE ..., so the keyword and the position have to change
// together.
const std::vector<Row<F, std::string_view>>& statement_text_rows() {
  static const std::vector<Row<F, std::string_view>> rows = {
      {&F::hint_separator, ", ", {D::Spark, D::Databricks}},
      {&F::returning_keyword, "OUTPUT", {D::TSQL, D::Fabric}},
      {&F::function_returns_keyword, "RETURN", {D::Oracle}},
  };
  return rows;
}

// What happens to the kind word of a DESCRIBE. Hive's family describes a table by its bare name,
// so the word is dropped; Snowflake expects one, and TABLE is filled in when the source had none.
const FactRows<DescribeKind>& describe_kind_rows() {
  static const FactRows<DescribeKind> rows = {
      {&F::describe_kind, DescribeKind::Dropped, {D::Hive, D::Spark, D::Databricks}},
      {&F::describe_kind, DescribeKind::TableByDefault, {D::Snowflake}},
  };
  return rows;
}

// How a variable's declaration gives its first value: DECLARE x INT64 DEFAULT 1 in BigQuery, and
// an equals sign in T-SQL, whose form also treats integer types specially.
const FactRows<DeclareForm>& declare_form_rows() {
  static const FactRows<DeclareForm> rows = {
      {&F::declare_form, DeclareForm::DefaultKeyword, {D::BigQuery}},
      {&F::declare_form, DeclareForm::IntegerTypes, {D::TSQL}},
  };
  return rows;
}

// Where the other tables of an UPDATE stand. Teradata puts FROM ahead of SET, and MySQL and
// SingleStore have no FROM in an UPDATE and join the tables before SET. update_joins_as_from in
// statement_bool_rows handles the opposite direction, joins that have to turn into a FROM, and
// names none of these three dialects.
const FactRows<UpdateFromForm>& update_from_rows() {
  static const FactRows<UpdateFromForm> rows = {
      {&F::update_from_form, UpdateFromForm::BeforeSet, {D::Teradata}},
      {&F::update_from_form, UpdateFromForm::Joins, {D::MySQL, D::SingleStore}},
  };
  return rows;
}

// What SQLite's INSERT OR IGNORE and its kin become elsewhere. PostgreSQL takes ON CONFLICT DO
// NOTHING. MySQL's family takes an update on the duplicate key that changes nothing; that skips
// the clashing row alone, whereas INSERT IGNORE would also turn other errors, such as a value that
// does not fit, into warnings.
const FactRows<InsertOrIgnoreForm>& insert_or_ignore_rows() {
  static const FactRows<InsertOrIgnoreForm> rows = {
      {&F::insert_or_ignore_form, InsertOrIgnoreForm::OnConflictDoNothing, {D::PostgreSQL}},
      {&F::insert_or_ignore_form, InsertOrIgnoreForm::DuplicateKeyNoop, {D::MySQL, D::TiDB, D::SingleStore}},
      // DuckDB reads only these two of SQLite's words.
      {&F::insert_or_ignore_form, InsertOrIgnoreForm::OrIgnoreOrReplace, {D::DuckDB}},
  };
  return rows;
}

// What MySQL's INSERT IGNORE becomes. insert_or_ignore_rows covers SQLite's wording, and a dialect
// can differ between the two: SQLite has a row here and none there, since INSERT OR IGNORE is its
// own syntax.
const FactRows<InsertIgnoreForm>& insert_ignore_rows() {
  static const FactRows<InsertIgnoreForm> rows = {
      {&F::insert_ignore_form, InsertIgnoreForm::OnConflictDoNothing, {D::PostgreSQL, D::DuckDB, D::SQLite}},
  };
  return rows;
}

// As the engines run (MariaDB, DuckDB, SQLite) and as the others document their DROP statements.
const FactRows<DropEffect>& drop_effect_rows() {
  // What a DROP does to things that depend on the dropped object, by statement and by word. The
  // RESTRICT and CASCADE rows for tables use the same two dialect lists and should stay in step.
  // For MySQL, a DROP TABLE leaves views behind with or without either word, a plain DROP SCHEMA
  // takes the tables with it, and CASCADE on a schema is not read. PostgreSQL has no row in this
  // table and keeps all five defaults.
  static const FactRows<DropEffect> rows = {
      // Views over a dropped table stay there, broken; a foreign key may still refuse the drop.
      {&F::drop_table_plain, DropEffect::Leaves,
       {D::MySQL, D::TiDB, D::DuckDB, D::SQLite, D::TSQL, D::Fabric, D::BigQuery, D::Spark, D::Databricks, D::Hive,
        D::Trino, D::Presto, D::Athena, D::ClickHouse, D::Oracle, D::Snowflake, D::Doris, D::StarRocks,
        D::Teradata, D::Exasol, D::Dremio}},
      // Read and without effect on views; Snowflake's only lets referencing keys pass.
      {&F::drop_table_restrict, DropEffect::Leaves, {D::MySQL, D::TiDB, D::DuckDB, D::Snowflake}},
      {&F::drop_table_cascade, DropEffect::Leaves, {D::MySQL, D::TiDB, D::DuckDB, D::Snowflake}},
      // Oracle's and Exasol's is CASCADE CONSTRAINTS, which drops the keys that name the table, not its views.
      {&F::drop_table_restrict, DropEffect::NotRead,
       {D::SQLite, D::TSQL, D::Fabric, D::BigQuery, D::Spark, D::Databricks, D::Hive, D::Trino, D::Presto, D::Athena,
        D::ClickHouse, D::Oracle, D::Doris, D::StarRocks, D::Teradata, D::Exasol, D::Dremio}},
      {&F::drop_table_cascade, DropEffect::NotRead,
       {D::SQLite, D::TSQL, D::Fabric, D::BigQuery, D::Spark, D::Databricks, D::Hive, D::Trino, D::Presto, D::Athena,
        D::ClickHouse, D::Oracle, D::Doris, D::StarRocks, D::Teradata, D::Exasol, D::Dremio}},
      // A schema there is a database (or defaults to CASCADE): dropping it drops every table in it.
      {&F::drop_schema_plain, DropEffect::TakesContents,
       {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::Snowflake, D::ClickHouse}},
      // A schema is a user there: there is no DROP SCHEMA.
      {&F::drop_schema_plain, DropEffect::NotRead, {D::Oracle}},
      // DuckDB drops what the schema holds and keeps the views over it elsewhere.
      {&F::drop_schema_cascade, DropEffect::TakesContents, {D::DuckDB, D::Snowflake}},
      {&F::drop_schema_cascade, DropEffect::NotRead,
       {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse, D::Oracle, D::TSQL, D::Fabric,
        D::SQLite}},
  };
  return rows;
}

// What ON DUPLICATE KEY UPDATE becomes. MySQL's clause names no key, and PostgreSQL's ON CONFLICT
// DO UPDATE requires one, so there is nothing to write and the form is refused. DuckDB and SQLite
// accept a DO UPDATE without a conflict target.
const FactRows<DuplicateKeyUpdateForm>& duplicate_key_update_rows() {
  static const FactRows<DuplicateKeyUpdateForm> rows = {
      {&F::duplicate_key_update_form, DuplicateKeyUpdateForm::OnConflictUpdate, {D::DuckDB, D::SQLite}},
      {&F::duplicate_key_update_form, DuplicateKeyUpdateForm::Refused, {D::PostgreSQL}},
  };
  return rows;
}

// The opposite direction: ON CONFLICT for the dialects that read ON DUPLICATE KEY UPDATE. That
// clause cannot say which key is meant, so ON CONFLICT (id) loses its target and a clash on
// another unique key would trigger the update as well.
const FactRows<OnConflictForm>& on_conflict_rows() {
  static const FactRows<OnConflictForm> rows = {
      {&F::on_conflict_form, OnConflictForm::DuplicateKeyUpdate, {D::MySQL, D::TiDB, D::SingleStore}},
  };
  return rows;
}

// What DELETE ... USING becomes. TargetsFrom names the table to empty and then the joined tables,
// as in DELETE t FROM t JOIN u ON .... SQLite's DELETE takes neither USING nor a join, so the
// other tables move into an EXISTS subquery in WHERE.
const FactRows<DeleteUsingForm>& delete_using_rows() {
  static const FactRows<DeleteUsingForm> rows = {
      {&F::delete_using_form, DeleteUsingForm::TargetsFrom, {D::MySQL, D::TiDB, D::SingleStore, D::TSQL, D::Fabric}},
      {&F::delete_using_form, DeleteUsingForm::Exists, {D::SQLite}},
  };
  return rows;
}

// Words of the DDL writers. The blank at the end of "TYPE " separates it from the type that
// follows and belongs to the value. table_properties_keyword is a fact of its own beside the
// setting properties_keyword in text_rows; Doris and StarRocks have PROPERTIES in both, and a
// change for them has to be made twice.
const std::vector<Row<F, std::string_view>>& ddl_fact_text_rows() {
  static const std::vector<Row<F, std::string_view>> rows = {
      {&F::temporary_table_keyword, "GLOBAL TEMPORARY", {D::Oracle}},
      {&F::table_properties_keyword, "TBLPROPERTIES", {D::Hive, D::Spark, D::Databricks, D::Athena}},
      {&F::table_properties_keyword, "PROPERTIES", {D::Doris, D::StarRocks}},
      {&F::add_columns_keyword, "ADD", {D::Oracle}},
      {&F::alter_column_type_prefix, "TYPE ", {D::Spark, D::Redshift, D::Databricks}},
      {&F::alter_column_type_prefix, "", {D::Hive, D::TSQL, D::Fabric}},
  };
  return rows;
}

// Makes the facts of one dialect: the defaults first, then the tables laid over them, then two
// values taken from the parser. A table has an effect only if it is applied here, so a new one
// needs a line of its own. The order of the calls would matter only for a field that sat in two
// tables; the bool facts are spread over five, so look through the others before adding a row for
// an existing field.
GeneratorDialectFacts build_facts(DialectType d) {
  GeneratorDialectFacts f;
  // Returning before the tables means that no row can change the generic dialect, even one that
  // names it. The two parser values at the end are not copied for it either.
  if (d == D::Generic) return f;
  apply_rows(f, fact_bool_rows(), d);
  apply_rows(f, fact_text_rows(), d);
  apply_rows(f, fact_size_rows(), d);
  apply_rows(f, escape_rows(), d);
  apply_rows(f, literal_form_rows(), d);
  apply_rows(f, fact_char_rows(), d);
  apply_rows(f, concat_rows(), d);
  apply_rows(f, int_div_rows(), d);
  apply_rows(f, hex_string_rows(), d);
  apply_rows(f, top_rows(), d);
  apply_rows(f, row_limit_rows(), d);
  apply_rows(f, fetch_rows(), d);
  // This table has to be applied in one pass from top to bottom, because its lower rows correct
  // some of its upper ones.
  apply_rows(f, type_name_rows(), d);
  apply_rows(f, array_type_rows(), d);
  apply_rows(f, map_type_rows(), d);
  apply_rows(f, struct_type_rows(), d);
  apply_rows(f, spatial_type_rows(), d);
  apply_rows(f, try_cast_rows(), d);
  apply_rows(f, if_form_rows(), d);
  apply_rows(f, except_rows(), d);
  apply_rows(f, lateral_view_rows(), d);
  apply_rows(f, sample_method_rows(), d);
  apply_rows(f, sample_unit_rows(), d);
  apply_rows(f, sysdate_rows(), d);
  apply_rows(f, function_bool_rows(), d);
  apply_rows(f, split_slice_rows(), d);
  apply_rows(f, function_text_rows(), d);
  apply_rows(f, date_add_rows(), d);
  apply_rows(f, sysdate_current_timestamp_rows(), d);
  apply_rows(f, str_to_date_rows(), d);
  apply_rows(f, str_to_time_rows(), d);
  apply_rows(f, str_to_unix_rows(), d);
  apply_rows(f, time_to_str_rows(), d);
  apply_rows(f, unix_to_str_rows(), d);
  apply_rows(f, unix_to_time_rows(), d);
  apply_rows(f, ts_or_ds_date_rows(), d);
  apply_rows(f, ts_or_ds_format_rows(), d);
  apply_rows(f, statement_bool_rows(), d);
  apply_rows(f, statement_text_rows(), d);
  apply_rows(f, update_from_rows(), d);
  apply_rows(f, insert_or_ignore_rows(), d);
  apply_rows(f, insert_ignore_rows(), d);
  apply_rows(f, duplicate_key_update_rows(), d);
  apply_rows(f, drop_effect_rows(), d);
  apply_rows(f, on_conflict_rows(), d);
  apply_rows(f, delete_using_rows(), d);
  apply_rows(f, describe_kind_rows(), d);
  apply_rows(f, declare_form_rows(), d);
  apply_rows(f, ddl_fact_bool_rows(), d);
  apply_rows(f, ddl_fact_text_rows(), d);
  apply_rows(f, rollup_form_rows(), d);
  apply_rows(f, generated_storage_rows(), d);
  apply_rows(f, generated_refused_rows(), d);
  apply_rows(f, column_bool_rows(), d);
  apply_rows(f, auto_increment_rows(), d);
  apply_rows(f, serial_column_rows(), d);
  apply_rows(f, recorded_auto_increment_rows(), d);
  apply_rows(f, computed_column_rows(), d);
  apply_rows(f, file_format_rows(), d);
  // Both come from the parser's own feature record and not from rows, so the writer cannot
  // disagree with the parser about how || binds. Below addition, a || b + c means a || (b + c);
  // above multiplication, a || b * c means (a || b) * c. Kept as a separate list here, the two
  // could drift apart, and a missing bracket would change the value of an expression.
  f.dpipe_below_additive = parser_features(d).double_pipe_below_additive;
  f.dpipe_above_multiplicative = parser_features(d).double_pipe_above_multiplicative;
  return f;
}


// ---------------------------------------------------------------- dump

std::string show(bool v) { return v ? "true" : "false"; }
std::string show(std::size_t v) { return std::to_string(v); }
// A std::uint8_t is usually an unsigned char, but std::to_string gets it as an int and writes
// digits, so a set of flags is dumped as the number of their union. Without this overload a call
// with that type would be ambiguous between the bool, size and character versions.
std::string show(std::uint8_t v) { return std::to_string(v); }
// The quotes make blanks and empty texts visible in the dump, as in " OVERWRITE". Quotes inside
// the value are not escaped. The argument has to be a std::string_view already: a plain C string
// would choose the bool overload, because a pointer converts to bool by a built-in conversion, and
// would print true.
std::string show(std::string_view v) { return fmt::format("\"{}\"", v); }
// U'[' is shown as '[', U+00E9 as U+00E9 and zero as none. The cast to char is sound only because
// of the 0x80 test before it; a larger character would be cut to its low bits.
std::string show(char32_t c) {
  // The settings' characters are ASCII; a fact may hold none.
  if (c == 0) return "none";
  return c < 0x80 ? fmt::format("'{}'", static_cast<char>(c)) : fmt::format("U+{:04X}", static_cast<unsigned>(c));
}
// Wraps the name in a std::string so that both branches of the conditional have the same type. The
// optional is dereferenced only after the test.
std::string show(std::optional<DialectType> d) { return d ? std::string(dialect_name(*d)) : std::string("none"); }

// Turns an enumerator into its label by using its value as an index, so the labels must stand in
// the order of the enum, counted from 0, with no gaps. The compiler does not check this: a value
// inserted in the middle of an enum shifts the later labels by one. An array declared too long for
// its labels ends in empty ones, which would print as nothing.
template <typename E, std::size_t N>
std::string show_enum(E v, const std::array<std::string_view, N>& names) {
  const auto i = static_cast<std::size_t>(v);
  // A value past the end is printed as its number, so an enumerator added at the end of an enum
  // without a label shows up as 3 after the labels 0 to 2 instead of reading outside the array.
  return i < N ? std::string(names[i]) : std::to_string(i);
}
std::string show(FunctionNameCase v) {
  return show_enum(v, std::array<std::string_view, 3>{"Upper", "Lower", "AsWritten"});
}
// Written as a switch without a default, so a compiler that warns about unhandled enumerators can
// point here when the enum grows. The line after it is reached only for a value that has no case,
// which is then printed as its number.
std::string show(UnsupportedLevel v) {
  switch (v) {
    case UnsupportedLevel::Warn: return "Warn";
    case UnsupportedLevel::FailAtEnd: return "FailAtEnd";
    case UnsupportedLevel::FailImmediately: return "FailImmediately";
  }
  return std::to_string(static_cast<int>(v));
}
std::string show(StringEscapes v) {
  return show_enum(v, std::array<std::string_view, 7>{"Doubling", "Redshift", "MySQL", "Hive", "Snowflake", "BigQuery",
                                                      "ClickHouse"});
}
std::string show(LiteralForm v) { return show_enum(v, std::array<std::string_view, 4>{"Keyword", "Cast", "Function", "Text"}); }
std::string show(NullOrdering v) {
  return show_enum(v, std::array<std::string_view, 3>{"NullsSmall", "NullsLast", "NullsLarge"});
}
std::string show(IntegerDivision v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Exact", "Truncating"});
}
std::string show(CommaBinding v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "LeftToRight", "LooserThanJoin"});
}
std::string show(ConcatWsNulls v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Skipped", "Propagated"});
}
std::string show(ExtremeNulls v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Skipped", "Propagated"});
}
std::string show(SplitOfEmpty v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "OneEmptyElement", "NoElement"});
}
std::string show(PositionOfEmpty v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "First", "NotFound"});
}
std::string show(ArrayText v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "Braces", "Brackets", "Json"});
}
std::string show(TrimRemoves v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "AnyOfThem", "TheWhole"});
}
std::string show(LikeCase v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "AsEquality", "FoldsAscii"});
}
std::string show(RoundTies v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "ToEven", "AwayFromZero", "TowardZero"});
}
std::string show(ExponentLiteral v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Double", "Exact"});
}
std::string show(MathResults v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Double", "ExactOfExact"});
}
std::string show(KeyNaming v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "TableColumns", "FirstColumn"});
}
std::string show(ForeignKeyCheck v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unchecked", "KeyAsSet", "KeyInOrder", "SameTypes"});
}
std::string show(PercentRows v) {
  return show_enum(v, std::array<std::string_view, 3>{"Absent", "Ceiling", "Floor"});
}
std::string show(TextInteger v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "Refused", "Truncated", "Rounded"});
}
std::string show(TextBoolean v) {
  return show_enum(v, std::array<std::string_view, 6>{"Unstated", "Prefixes", "Letters", "LettersOnOff", "Number", "Words"});
}
std::string show(NumberTruth v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "Boolean", "Bit", "Kept"});
}
std::string show(NamedParameter v) {
  return show_enum(v, std::array<std::string_view, 6>{"Unstated", "At", "SessionVariable", "Colon", "Dollar",
                                                      "DollarBrace"});
}
std::string show(DivisionByZero v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "Null", "Error", "Infinite"});
}
std::string show(FailedNumberCast v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "Null", "Error", "LeadingNumber"});
}
std::string show(MomentNumbers v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "Digits", "LeadingNumber"});
}
std::string show(TextArithmetic v) {
  return show_enum(v, std::array<std::string_view, 3>{"Unstated", "LeadingNumber", "Refused"});
}
std::string show(TextComparison v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unstated", "AsNumbers", "NumberLess", "Refused"});
}
std::string show(FetchAsLimit v) { return show_enum(v, std::array<std::string_view, 3>{"Never", "InSelect", "Always"}); }
std::string show(TopClause v) {
  return show_enum(v, std::array<std::string_view, 3>{"ModifiedOnly", "Kept", "AsLimit"});
}
std::string show(RowLimitForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"LimitOffset", "OffsetLimit", "OffsetFetch"});
}
// This overload and the next have to stay above the one for TypeName, which calls both. A scoped
// enum converts to nothing else, so moving them below it would stop the build.
std::string show(TypeArgs v) {
  return show_enum(v, std::array<std::string_view, 4>{"None", "Size", "VarCharLength", "PrecisionScale"});
}
std::string show(TypeNameForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"Keyword", "AsIs", "Nullable", "NullableWithArgs"});
}
// Describes a type's spelling in one line and mentions only what departs from a plain keyword.
// Oracle's type_varchar prints as "CLOB", sized "VARCHAR2" Size, ClickHouse's type_decimal as
// "Decimal" PrecisionScale AsIs, and BigQuery's type_boolean as just "BOOL". An empty name means
// that no row spells the type, so the other members have nothing to describe and are skipped.
std::string show(const TypeName& t) {
  if (t.name.empty()) return "by the writer";
  std::string out = fmt::format("\"{}\"", t.name);
  if (!t.sized.empty()) out += fmt::format(", sized \"{}\"", t.sized);
  if (t.args != TypeArgs::None) out += " " + show(t.args);
  if (t.form != TypeNameForm::Keyword) out += " " + show(t.form);
  if (!t.suffix.empty()) out += fmt::format(", then \"{}\"", t.suffix);
  return out;
}
std::string show(ArrayTypeForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"AngleBrackets", "Parens", "Postfix", "Replaced"});
}
std::string show(MapTypeForm v) { return show_enum(v, std::array<std::string_view, 3>{"AngleBrackets", "Parens", "Arrow"}); }
std::string show(StructTypeForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"AngleUnlessNested", "Angle", "Parens"});
}
std::string show(SpatialTypeForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Suffix", "Bare", "SridKeyword"});
}
std::string show(NumberTextTest v) {
  return show_enum(v, std::array<std::string_view, 4>{"None", "Regexp", "RegexpOfText", "Glob"});
}
std::string show(TextValueTest v) {
  return show_enum(v, std::array<std::string_view, 5>{"None", "TypeNameOfType", "TypeofText", "TypeofVarchar",
                                                      "CollationNotBinary"});
}
std::string show(TryCastForm v) { return show_enum(v, std::array<std::string_view, 3>{"TryCast", "Cast", "TryCastWord"}); }
std::string show(IfForm v) { return show_enum(v, std::array<std::string_view, 3>{"CaseWhen", "Call", "ThenEndif"}); }
std::string show(ConcatForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"Pipes", "ConcatCall", "OrKeyword", "PlusOperator"});
}
std::string show(IntDivForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"DivOperator", "DoubleSlash", "DivCall", "TruncatedQuotient"});
}
std::string show(HexStringForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"LowerX", "UpperX", "ZeroX"});
}
std::string show(ExceptForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"Plain", "DistinctDefault", "Minus", "NoAll"});
}
std::string show(LateralViewForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"View", "Join", "Unnest"});
}
std::string show(SampleDefaultMethod v) {
  return show_enum(v, std::array<std::string_view, 3>{"None", "Bernoulli", "BernoulliIfBernoulli"});
}
std::string show(SampleUnit v) {
  return show_enum(v, std::array<std::string_view, 3>{"WhenStated", "AfterSize", "Always"});
}
std::string show(SysdateForm v) {
  return show_enum(v,
                   std::array<std::string_view, 3>{"Sysdate", "CurrentTimestamp", "CurrentTimestampCall"});
}
std::string show(DateAddForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Call", "UnitFirst", "IntervalString"});
}
std::string show(SysdateCurrentTimestamp v) {
  return show_enum(v, std::array<std::string_view, 3>{"CurrentTimestamp", "Keyword", "Call"});
}
std::string show(StrToDateForm v) {
  return show_enum(v, std::array<std::string_view, 6>{"StrToDate", "ToDateJava", "ToDatePg", "StrptimeCast",
                                                      "ParseDate", "CastFormat"});
}
std::string show(StrToTimeForm v) {
  return show_enum(v, std::array<std::string_view, 11>{"StrToTime", "ToTimestampPg", "StrToDate", "DateParse",
                                                       "ParseTimestamp", "ToTimestamp", "Strptime", "CastFromUnixtime",
                                                       "ToTimestampJava", "ToTimestampQuotedT", "ToDateUpper"});
}
std::string show(StrToUnixForm v) {
  return show_enum(v, std::array<std::string_view, 6>{"StrToUnix", "EpochStrptime", "UnixTimestampJava",
                                                      "UnixTimestampJavaOptional", "UnixTimestamp",
                                                      "ToUnixtimeParsed"});
}
std::string show(TimeToStrForm v) {
  return show_enum(v, std::array<std::string_view, 9>{"TimeToStr", "ToCharPg", "DateFormatJava", "ToCharJava",
                                                      "ToCharUpper", "DateFormat", "Strftime", "FormatDate",
                                                      "FormatDotnet"});
}
std::string show(UnixToStrForm v) {
  return show_enum(v, std::array<std::string_view, 5>{"UnixToStr", "StrftimeToTimestamp", "DateFormatFromUnixtime",
                                                      "FromUnixtimeOptional", "FromUnixtime"});
}
std::string show(UnixToTimeForm v) {
  return show_enum(v, std::array<std::string_view, 11>{"ToTimestamp", "ToTimestampFraction", "TimestampUnits",
                                                       "TimestampUnitsCast", "EpochFunctions", "FromUnixtimePow",
                                                       "FromUnixtimeDivided", "EpochPlusInterval", "DaysSinceEpoch",
                                                       "FromUnixtime", "FromPosixTime"});
}
std::string show(TsOrDsDateForm v) {
  return show_enum(v, std::array<std::string_view, 5>{"CastDate", "DateCall", "ToDateCall", "CastTimestampDate",
                                                      "CastNullableDate"});
}
std::string show(DeclareForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Plain", "DefaultKeyword", "IntegerTypes"});
}
std::string show(DescribeKind v) {
  return show_enum(v, std::array<std::string_view, 3>{"AsStored", "Dropped", "TableByDefault"});
}
std::string show(UpdateFromForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"AfterSet", "BeforeSet", "Joins"});
}
std::string show(InsertOrIgnoreForm v) {
  return show_enum(v, std::array<std::string_view, 4>{"OrWords", "OnConflictDoNothing", "DuplicateKeyNoop", "OrIgnoreOrReplace"});
}
std::string show(InsertIgnoreForm v) {
  return show_enum(v, std::array<std::string_view, 2>{"Kept", "OnConflictDoNothing"});
}
std::string show(DuplicateKeyUpdateForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Kept", "OnConflictUpdate", "Refused"});
}
std::string show(OnConflictForm v) {
  return show_enum(v, std::array<std::string_view, 2>{"Kept", "DuplicateKeyUpdate"});
}
// drop_effect_rows hands out NotRead, Leaves and TakesContents. Protects and TakesAll are given by
// none of its rows, so a drop fact shown with one of these two still holds its default.
std::string show(DropEffect v) {
  return show_enum(v, std::array<std::string_view, 5>{"NotRead", "Protects", "Leaves", "TakesContents", "TakesAll"});
}
std::string show(DeleteUsingForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Kept", "TargetsFrom", "Exists"});
}
std::string show(TsOrDsFormatForm v) {
  return show_enum(v, std::array<std::string_view, 5>{"CastParsed", "Parsed", "ToDateTokens", "ToDateJava",
                                                      "ToDateNoFormat"});
}
std::string show(AutoIncrementForm v) {
  return show_enum(v, std::array<std::string_view, 5>{"AutoIncrement", "Autoincrement", "Identity",
                                                      "GeneratedByDefault", "GeneratedAlwaysIfBare"});
}
std::string show(SerialColumnForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Kept", "IdentityNotNull", "NotNull"});
}
std::string show(RecordedAutoIncrement v) {
  return show_enum(v, std::array<std::string_view, 3>{"Clause", "Omitted", "NotNull"});
}
// The rows in file_format_rows give StoredAs and FileFormatEquals; a file_format_form shown as
// Using therefore comes from the field's default.
std::string show(FileFormatForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"FileFormatEquals", "StoredAs", "Using"});
}
std::string show(GeneratedStorage v) {
  return show_enum(v, std::array<std::string_view, 4>{"Unknown", "StoredOnly", "VirtualOnly", "Either"});
}
std::string show(RollupForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"AsWritten", "WithModifier", "Call"});
}
std::string show(ComputedColumnForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"As", "GeneratedAlways", "AsYearCast"});
}
std::string show(SplitSliceForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"None", "Arrays", "Lists"});
}

}  // namespace

// Makes a fresh configuration on each call and returns it by value, so a caller may change its
// copy without touching another's. The tables behind it are built once and shared. As with
// build_facts, a new table of settings takes effect only when it is applied here. The facts are
// not copied into it by this function.
GeneratorConfig build_generator_config(DialectType d) {
  GeneratorConfig cfg;
  // The generic dialect gets the plain defaults, and cfg.dialect is left unset by this function as
  // well, since the assignment comes after the return.
  if (d == D::Generic) return cfg;
  cfg.dialect = d;
  apply_rows(cfg, char_rows(), d);
  apply_rows(cfg, text_rows(), d);
  apply_rows(cfg, bool_rows(), d);
  apply_rows(cfg, case_rows(), d);
  return cfg;
}

// Gives the shared, read-only facts of a dialect. The reference stays valid until the program
// ends, and the language makes the first-use building safe when several threads arrive together.
// No dialect gets the extra slot at the end, which holds the defaults, as the slot of the generic
// dialect does.
const GeneratorDialectFacts& generator_dialect_facts(std::optional<DialectType> d) {
  // Built together on first use; index kDialectCount is no dialect.
  static const std::array<GeneratorDialectFacts, kDialectCount + 1> all = [] {
    // The braces give every slot its default values, and the last one keeps them because the loop
    // writes only the slots of dialects.
    std::array<GeneratorDialectFacts, kDialectCount + 1> a{};
    // This runs while the static is still being initialised, so nothing reached from build_facts,
    // such as parser_features, may call generator_dialect_facts: entering the same initialisation
    // again is undefined and may hang. A dialect's enum value is its index, so the values have to
    // stay below kDialectCount.
    for (DialectType x : kAllDialects) a[static_cast<std::size_t>(x)] = build_facts(x);
    return a;
  }();
  // The index is not checked at run time, so a value cast to DialectType that is no real dialect
  // would read outside the array. An empty optional selects slot kDialectCount, the last.
  return all[d ? static_cast<std::size_t>(*d) : kDialectCount];
}

// Lists, as lines of the form name = value, what the generator works with for one dialect, in
// three sections: settings, facts and engine semantics. The names come from the lists that declare
// the fields, so a new field appears without an edit here, provided its type has a show overload.
// A Snowflake dump holds the line insert_overwrite = " OVERWRITE INTO", for example.
std::string generator_settings_dump(DialectType d) {
  const GeneratorConfig cfg = build_generator_config(d);
  const GeneratorDialectFacts& facts = cfg.facts();
  std::string out = fmt::format("# generator settings of {}\n", dialect_name(d));
// The entry's type and default are ignored; #name gives the field's name as text and cfg.name its
// present value. The type still matters indirectly, because it picks the show overload, and the
// overloads have to be declared above this function.
#define QL_DUMP_SETTING(type, name, value) out += fmt::format("{} = {}\n", #name, show(cfg.name));
  QL_GENERATOR_SETTINGS(QL_DUMP_SETTING)
#undef QL_DUMP_SETTING
  out += "# dialect facts\n";
// Facts are read through the reference obtained above, so this section shows the values that the
// writers use and not a second build of them.
#define QL_DUMP_FACT(type, name, value) out += fmt::format("{} = {}\n", #name, show(facts.name));
  QL_GENERATOR_FACTS(QL_DUMP_FACT)
#undef QL_DUMP_FACT
  out += "# engine semantics\n";
  // The semantics live in a record of their own and are fetched here because the statements
  // produced by the include below refer to this local by name.
  const DialectSemantics& semantics = dialect_semantics(d);
// The definition file is included in the middle of the function, and each of its entries becomes
// one statement that appends a line. Its entries put the name first and the type second, unlike
// the two macros above, and carry a fourth part, the meaning, which is not printed.
#define QL_SEMANTIC(name, type, value, meaning) out += fmt::format("{} = {}\n", #name, show(semantics.name));
#include "sql/dialect_semantics.def"
#undef QL_SEMANTIC
  return out;
}

}  // namespace vernatic

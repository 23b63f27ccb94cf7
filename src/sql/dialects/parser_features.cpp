/*
 * Works out, once for each dialect and once for a parser built without one, the set of grammar
 * switches the parser asks about. A switch starts at its default from parser_features.def; the
 * rows below then override it for the dialects they name, and facts shared with the engine's
 * semantics are copied over the result last. parser_features sets this off on its first call,
 * keeps the finished sets in one static array and from then on only indexes it.
 * parser_feature_table does not depend on those sets: it lists the switches with their defaults,
 * from the same .def file that declares them as members.
 */
#include "sql/dialects/parser_features.hpp"

#include <array>
#include <vector>

#include "sql/dialect_semantics.hpp"

namespace vernatic {

namespace {

using D = DialectType;
using F = ParserFeatures;

// Stands in a row's dialect list for the parser that was built without a dialect.
constexpr std::optional<DialectType> kWithoutDialect = std::nullopt;

// Each row: one feature, the value it takes, and who takes it.
struct Row {
  // A pointer to member, so one loop can set whichever switch a row names, and a misspelt feature
  // fails to compile. It reaches only the bool members; bare_calls is a pointer and has to be
  // filled in by build itself.
  bool F::*field;
  // The value for the listed dialects. The others keep the default, which need not be the opposite
  // of this value, so a row that repeats the default in parser_features.def changes nothing, and a
  // false row has an effect only where the default is true.
  bool value;
  // The elements are optional so that the parser without a dialect can be listed beside real ones.
  // An empty element is not D::Generic: typed_literal_casts names only kWithoutDialect, so Generic
  // keeps the default there, while type_shorthand_literals names both. Relatives are not implied
  // either; Databricks gets nothing from a row that lists only Spark. The order within a list has
  // no effect.
  std::vector<std::optional<DialectType>> dialects;
};

// The grouping by area of grammar is for readers, since build looks through all the rows. Their
// order would matter only if two rows gave the same field to the same dialect: the later one would
// win. A feature that build assigns from DialectSemantics does not belong here, because that
// assignment comes afterwards and overwrites the row's value.
const std::vector<Row>& rows() {
  // A function-local static is made on the first call, so the table is ready even when features
  // are asked for while another source file's globals are being initialised. The rows own vectors
  // on the heap, which is why this cannot be constexpr as kTable is.
  static const std::vector<Row> r = {
      // fuzz findings: what the writers spell
      {&F::backticked_ilike, true, {D::Drill}},
      // dialect transforms: query samples, hexadecimal spellings
      {&F::using_sample_before_order_by, true, {D::DuckDB}},
      {&F::zero_x_hex_numbers, true, {D::MySQL, D::TiDB, D::SingleStore}},
      // LENGTH counts bytes in MySQL's family and ClickHouse; CHAR_LENGTH counts characters
      {&F::length_counts_bytes, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse}},
      // table DDL
      {&F::dotted_column_names, true, {D::ClickHouse}},
      {&F::typeless_column_expressions, true, {D::ClickHouse}},
      {&F::full_column_defaults, true, {D::ClickHouse}},
      {&F::default_names_are_text, true, {D::SQLite}},
      {&F::unparenthesised_checks, true, {D::ClickHouse}},
      {&F::column_format_attribute, false, {D::ClickHouse}},
      {&F::dictionary_column_attributes, true, {D::ClickHouse}},
      {&F::expression_index_elements, true, {D::ClickHouse}},
      {&F::expression_key_constraints, true, {D::ClickHouse}},
      {&F::string_index_names, true, {D::MySQL}},
      {&F::engine_table_options, true, {D::ClickHouse}},
      {&F::volatile_table_kinds, true, {D::Teradata}},
      {&F::expression_partition_properties, true, {D::BigQuery}},
      {&F::properties_clause, true, {D::Doris, D::StarRocks}},
      {&F::structured_partitions, true, {D::Doris, D::StarRocks, D::MySQL, D::SingleStore, D::TiDB}},
      {&F::partition_kind_lists, true, {D::Doris, D::StarRocks}},
      {&F::row_access_policies, true, {D::Snowflake}},
      {&F::table_parameters, true, {D::Snowflake}},
      {&F::key_model_clauses, true, {D::Doris, D::StarRocks}},
      {&F::rowid_table_options, true, {D::SQLite}},
      // Snowflake writes a table's format FILE_FORMAT = f, which it reads as a parameter of its own.
      {&F::table_using_format, false, {D::Snowflake}},
      // statements
      {&F::settings_and_format_clauses, true, {D::ClickHouse}},
      {&F::parallel_with, true, {D::ClickHouse}},
      // SELECT head and projection list
      {&F::unique_as_distinct, true, {D::Oracle}},
      {&F::select_modifiers, true, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB}},
      {&F::select_exclude, true, {D::Redshift}},
      {&F::projection_keywords_as_names, true, {D::ClickHouse}},
      {&F::apply_transformers, true, {D::ClickHouse}},
      {&F::star_operators, true, {D::ClickHouse}},
      {&F::limit_offset_as_column_alias, true, {D::Hive, D::Spark}},
      // clauses
      {&F::with_totals, true, {D::ClickHouse}},
      {&F::limit_by_clause, true, {D::ClickHouse}},
      {&F::expression_ctes, true, {D::ClickHouse}},
      {&F::group_by_aliases, true, {D::ClickHouse}},
      // FROM, table names and joins
      {&F::unpivot_in_from_list, true, {D::Redshift}},
      {&F::parenthesised_source_tuples, true, {D::ClickHouse}},
      {&F::subquery_column_lists, true, {D::ClickHouse}},
      {&F::values_as_table_name, true, {D::ClickHouse}},
      {&F::set_operation_words_as_names, true, {D::ClickHouse}},
      {&F::digit_leading_table_parts, true, {D::BigQuery}},
      {&F::dashed_table_names, true, {D::BigQuery}},
      {&F::wildcard_tables, true, {D::BigQuery}},
      {&F::information_schema_views, true, {D::BigQuery}},
      {&F::prefix_table_aliases, true, {D::DuckDB}},
      {&F::partition_selection, true, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}},
      {&F::final_modifier, true, {D::ClickHouse}},
      {&F::generate_series_alias_column, true, {D::ClickHouse}},
      {&F::unnest_offset_alias, true, {D::BigQuery}},
      {&F::system_time_before_alias, false, {D::BigQuery}},
      {&F::sample_ratio_clause, true, {D::ClickHouse}},
      {&F::sample_size_lists, true, {D::Teradata}},
      {&F::limit_offset_as_table_alias, true, {D::Hive, D::Spark, D::Databricks}},
      {&F::join_strictness_prefixes, true, {D::ClickHouse}},
      // names and aliases
      {&F::keywords_as_names, true, {D::ClickHouse}},
      {&F::join_keywords_as_aliases, true, {D::ClickHouse}},
      {&F::string_aliases, true, {D::DuckDB, D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks, D::SQLite, D::TSQL, D::Fabric}},
      {&F::adjacent_strings_apart, true, {D::SQLite}},
      {&F::implicit_string_aliases, true, {D::SQLite}},
      {&F::adjacent_strings_across_lines, true, {D::PostgreSQL, D::DuckDB}},
      {&F::digit_leading_names, true, {D::MySQL}},
      {&F::brace_query_parameters, true, {D::ClickHouse}},
      {&F::pseudocolumns, true, {kWithoutDialect, D::Oracle, D::Exasol}},
      {&F::extended_dot_access, true, {D::ClickHouse}},
      {&F::exists_as_name, true, {D::ClickHouse}},
      {&F::bare_current_timestamp, false, {D::ClickHouse}},
      {&F::bare_user_call, true, {D::Oracle}},
      // operators
      {&F::double_pipe_below_additive, true, {D::PostgreSQL, D::DuckDB, D::Redshift, D::CockroachDB}},
      {&F::double_pipe_above_multiplicative, true, {D::SQLite}},
      {&F::is_compares_values, true, {D::SQLite}},
      {&F::ternary_operator, true, {D::ClickHouse}},
      {&F::global_in, true, {D::ClickHouse}},
      {&F::regexp_like_operator, true, {D::Exasol}},
      {&F::hash_is_bitwise_xor, true, {D::PostgreSQL, D::Redshift}},
      {&F::at_sign_is_abs, true, {D::DuckDB}},
      {&F::real_is_double, true, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::serial_is_bigint, true, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::exclamation_is_not, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}},
      {&F::arrow_is_lambda, true, {D::ClickHouse}},
      // No lambdas there: x -> 0 takes an array's element. DuckDB's lambdas are a call's
      // arguments, which read name -> body on their own; elsewhere -> is its JSON arrow.
      {&F::name_arrow_lambda, false, {D::PostgreSQL, D::SQLite, D::MySQL, D::DuckDB}},
      {&F::if_function_call, false, {D::TSQL, D::Fabric}},
      // operand suffixes
      {&F::colon_json_path, false, {D::ClickHouse, D::DuckDB}},
      {&F::double_colon_json_path, true, {D::SingleStore}},
      {&F::empty_brackets_json_cast, true, {D::ClickHouse}},
      {&F::format_phrase, true, {D::Teradata}},
      {&F::interval_unit_after_call, true, {D::Oracle}},
      {&F::null_treatment_after_call, true, {D::ClickHouse}},
      {&F::variadic_arguments, true, {D::PostgreSQL, D::Redshift}},
      // literals
      {&F::typed_literal_casts, true, {kWithoutDialect}},
      {&F::type_shorthand_literals, true, {kWithoutDialect, D::Generic, D::Trino, D::Presto, D::Athena}},
      {&F::charset_introducers, true, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}},
      {&F::bad_hex_as_identifier, true, {D::MySQL}},
      {&F::split_hex_literals, true, {D::Teradata}},
      {&F::underscore_number_suffix, true, {D::ClickHouse}},
      // data-changing, session and procedural statements
      {&F::pipeline_statements_as_text, true, {D::Databricks}},
      {&F::declare_blocks_as_text, true, {D::Snowflake}},
      // END IF may start a statement where IF ... END IF is no statement (IF x BEGIN ... END IF y ...).
      {&F::compound_end_words, false, {D::TSQL, D::Fabric}},
      {&F::table_statement, true, {D::MySQL, D::PostgreSQL}},
      {&F::describe_statement_plan, true, {D::MySQL, D::TiDB}},
      {&F::declare_sections, true, {D::Snowflake, D::Oracle}},
      {&F::end_commits, true, {D::PostgreSQL}},
      {&F::server_commands_as_text, true, {D::ClickHouse}},
      {&F::rename_statements_as_text, true, {D::ClickHouse, D::Teradata}},
      {&F::rename_table_statement, true, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::locking_modifiers, true, {D::Teradata}},
      {&F::database_statement_as_use, true, {D::Teradata}},
      {&F::optimize_statements_as_text,
       true,
       {kWithoutDialect, D::MySQL, D::Spark, D::ClickHouse, D::Databricks, D::Doris, D::StarRocks, D::SingleStore}},
      {&F::dbcc_statements_as_text, true, {D::TSQL, D::Fabric}},
      {&F::undrop_statements, true, {D::ClickHouse, D::Snowflake}},
      {&F::drop_temporary_objects, true, {D::ClickHouse}},
      {&F::drop_access_objects_as_text, true, {D::ClickHouse}},
      {&F::drop_account_objects_as_text, true, {D::Snowflake}},
      {&F::replace_table_statements, true, {D::ClickHouse}},
      {&F::replace_view_statements, true, {D::Teradata}},
      {&F::insert_column_transformers, true, {D::ClickHouse}},
      {&F::delete_in_partition, true, {D::ClickHouse}},
      {&F::insert_inline_data, true, {D::ClickHouse}},
      {&F::loose_values_rows, true, {D::ClickHouse}},
      {&F::insert_set_assignments, true, {D::MySQL, D::TiDB, D::SingleStore}},
      // As the engines run (MariaDB refuses the row form; DuckDB reads the values form and refuses the
      // query when it binds it) and as MySQL documents its SET.
      {&F::set_column_rows, false, {D::MySQL, D::TiDB}},
      {&F::set_row_of_a_query, false, {D::MySQL, D::TiDB, D::DuckDB}},
      {&F::dml_top, true, {D::TSQL, D::Fabric}},
      {&F::truncate_all_tables_as_text, true, {D::ClickHouse}},
      {&F::show_access_objects, true, {D::ClickHouse}},
      {&F::explain_kinds, true, {D::ClickHouse}},
      {&F::set_default_role_as_text, true, {D::ClickHouse}},
      {&F::set_query_band, true, {D::Teradata}},
      {&F::grant_access_forms_as_text, true, {D::ClickHouse}},
      {&F::backtick_quoted_names_in_text, true, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore}},
      // predicates, operands and core helpers
      {&F::keyword_column_names, true, {D::ClickHouse}},
      {&F::is_null_cast_suffix, true, {D::ClickHouse}},
      {&F::array_element_aliases, true, {D::ClickHouse}},
      {&F::current_time_is_localtime, true, {D::Snowflake}},
      {&F::unparenthesised_star_modifiers, true, {D::ClickHouse}},
      {&F::dotted_identifier_list_items, true, {D::ClickHouse}},
      {&F::on_cluster_clause, true, {D::ClickHouse}},
      {&F::numeric_member_access, true, {D::ClickHouse}},
      {&F::values_list_ends_at_comma, true, {D::ClickHouse}},
      // data types, casts and primaries
      {&F::raw_type_arguments, true, {D::ClickHouse}},
      {&F::single_string_type, true, {D::ClickHouse}},
      {&F::string_type_numeric, true, {D::SQLite}},
      {&F::declared_column_type_text, true, {D::SQLite}},
      {&F::type_name_words, true, {D::SQLite}},
      {&F::own_point_polygon_types, true, {D::PostgreSQL, D::ClickHouse}},
      {&F::own_shape_types, true, {D::ClickHouse}},
      {&F::list_type_suffix, true, {D::Materialize}},
      {&F::array_suffix_after_cast_type, true, {D::PostgreSQL, D::DuckDB, D::Redshift}},
      // SingleStore writes every cast as a :> T, which must read back with the name CAST keeps.
      {&F::cast_type_names_as_written, true, {kWithoutDialect, D::SingleStore}},
      {&F::cast_to_type_expression, true, {D::ClickHouse}},
      {&F::implicit_argument_aliases, true, {D::ClickHouse}},
      {&F::cast_format_without_type, true, {D::Teradata}},
      {&F::quoted_subcolumn_types, true, {D::ClickHouse}},
      {&F::map_bracket_constructor, false, {D::ClickHouse}},
      {&F::map_arrow_entries, true, {D::Materialize}},
      {&F::bare_quoted_json_path_keys, true, {D::Snowflake}},
      {&F::interval_string_units, true, {kWithoutDialect, D::Generic}},
      {&F::interval_fraction_number, true, {D::MySQL, D::SingleStore}},
      {&F::underscore_interval_spans, true, {D::MySQL, D::SingleStore}},
      {&F::case_result_aliases, true, {D::ClickHouse}},
      {&F::lambda_keyword, false, {D::ClickHouse}},
      {&F::if_statement_forms, true, {D::TSQL, D::Fabric}},
      // The generic reader reads what the generic writer writes of ClickHouse's calls.
      {&F::parametric_aggregates, true, {D::ClickHouse, kWithoutDialect, D::Generic}},
      {&F::engine_clauses_after_engine_option, true, {kWithoutDialect, D::Generic}},
      {&F::bitwise_call_chains, true, {D::ClickHouse}},
      // function calls
      {&F::settings_in_calls, true, {D::ClickHouse}},
      {&F::aliased_arguments, true, {D::ClickHouse}},
      {&F::query_arguments, true, {D::ClickHouse}},
      {&F::trailing_comma_in_lists, true, {D::ClickHouse}},
      {&F::tuple_trailing_comma, true, {kWithoutDialect, D::Generic, D::ClickHouse}},
      {&F::zero_argument_aggregates, true, {D::ClickHouse}},
      {&F::count_if_combinator, true, {D::ClickHouse}},
      {&F::ntile_extra_arguments, true, {D::ClickHouse}},
      {&F::with_fill_in_windows, true, {D::ClickHouse}},
      {&F::regex_extract_calls, true, {D::ClickHouse}},
      {&F::overlay_plain_call, true, {D::ClickHouse}},
      {&F::position_haystack_first, true, {D::ClickHouse}},
      {&F::match_table_columns, false, {D::ClickHouse}},
      {&F::translate_using, true, {D::Teradata}},
      {&F::emits_after_call, true, {D::Exasol}},
      {&F::log_value_first, true, {D::BigQuery, D::TSQL, D::Tableau, D::Fabric}},
      {&F::log_one_argument_is_ln,
       true,
       {D::MySQL, D::BigQuery, D::Hive, D::Spark, D::TSQL, D::Fabric, D::ClickHouse, D::Databricks, D::Drill,
        D::Dremio, D::SingleStore, D::TiDB, D::StarRocks}},
      {&F::trim_characters_first, true, {D::Spark}},
      {&F::convert_type_first, true, {D::TSQL, D::Fabric}},
      {&F::convert_value_then_type, true, {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::date_unit_words_in_calls, true, {D::Snowflake}},
      {&F::date_part_abbreviations, true, {D::TSQL, D::Fabric}},
      {&F::subquery_list_and_map, true, {D::Materialize}},
      {&F::group_concat_separator_argument, true, {D::SQLite, D::DuckDB}},
      {&F::date_part_words_after_values, true, {D::BigQuery}},
      {&F::date_part_words_in_trunc, true, {D::Snowflake}},
      {&F::date_part_words_first, true, {D::Redshift}},
      {&F::date_part_words_in_datepart, true, {D::TSQL, D::Fabric}},
      // schema-object DDL
      {&F::drop_if_empty_and_sync, true, {D::ClickHouse}},
      {&F::alter_table_actions_as_text, true, {D::ClickHouse}},
      {&F::nested_column_names_in_alter, true, {D::ClickHouse}},
      {&F::partition_expressions_in_alter, true, {D::ClickHouse}},
      {&F::alter_table_settings, true, {D::ClickHouse}},
      {&F::create_index_as_text, true, {D::ClickHouse}},
      {&F::key_prefix_lengths, true, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::column_unique_key_words, true, {D::MySQL, D::TiDB, D::SingleStore}},
      {&F::constraint_checking_actions, true, {D::TSQL, D::Fabric}},
      {&F::alter_table_options, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}},
      {&F::insert_overriding, true, {D::PostgreSQL}},
      {&F::view_engine_forms, true, {D::ClickHouse}},
      // routines
      {&F::typed_bare_return_names, true, {D::MySQL}},
      {&F::bare_procedure_blocks, true, {D::MySQL, D::BigQuery}},
      {&F::compound_procedure_blocks, true, {D::Oracle}},
      {&F::routine_is_and_return_type, true, {D::Oracle}},
      // expression and query writers' reader side
      {&F::timestamp_is_instant, true, {D::BigQuery}},
  };
  // Returned by reference, so the rows and their vectors are not copied again for each dialect
  // that is built.
  return r;
}

// Makes the whole feature set in three layers, each overriding the one before: defaults, rows,
// semantics. For D::Exasol the rows set pseudocolumns, regexp_like_operator and emits_after_call
// to true and leave the other row features at their defaults. The full scan of the rows costs
// little, as parser_features calls this only while it fills its array.
ParserFeatures build(std::optional<DialectType> d) {
  // The member initialisers expanded from parser_features.def give each switch its starting value
  // and bare_calls starts null, so nothing is left unset for a dialect that no row names.
  ParserFeatures f;
  // Both sides of the comparison are optionals. Two empty ones compare equal, which is how a
  // kWithoutDialect entry matches the build for no dialect, and an empty one never equals a real
  // dialect, so neither side has to be unwrapped first.
  for (const Row& row : rows())
    for (const auto& x : row.dialects)
      if (x == d) f.*row.field = row.value;
  // Facts of the language both parsers read, kept once with the engine's semantics.
  const DialectSemantics& s = dialect_semantics(d);
  // Stored in the opposite sense: where || joins strings it is not a logical OR, so
  // pipes_concatenate true gives false here. dialect_semantics takes the optional as it is, so
  // this line and the ones down to equals_column_alias apply to the parser without a dialect too.
  f.double_pipe_is_or = !s.pipes_concatenate;
  // From here to equals_column_alias both sides carry the same name and the value is copied
  // unchanged. A new fact of this kind needs a switch in parser_features.def and a line here;
  // without the line the switch would stay at its default, whatever the semantics say.
  f.tilde_takes_sums = s.tilde_takes_sums;
  f.unary_plus_is_operator = s.unary_plus_is_operator;
  f.bitwise_one_level = s.bitwise_one_level;
  f.xor_binds_tightest = s.xor_binds_tightest;
  f.caret_is_power = s.caret_is_power;
  f.bitwise_with_sums = s.bitwise_with_sums;
  f.boolean_literals_are_numbers = s.boolean_literals_are_numbers;
  f.aggregate_sort_places = s.aggregate_sort_places;
  f.relational_above_equality = s.relational_above_equality;
  f.predicates_above_comparisons = s.predicates_above_comparisons;
  f.between_bound_takes_predicates = s.between_bound_takes_predicates;
  f.is_distinct_takes_comparisons = s.is_distinct_takes_comparisons;
  f.equals_column_alias = s.equals_column_alias;
  // bare_call_words needs a real dialect, so without one the pointer stays null. Only the pointer
  // is stored: the word list has to live as long as the static array in parser_features, and the
  // defaulted operator== of ParserFeatures compares the address of the list, not its words.
  if (d) f.bare_calls = bare_call_words(*d);
  return f;
}

}  // namespace

// Turns each entry of parser_features.def into one row. The header expands the same file into the
// members of ParserFeatures, so a feature added there appears in both places, in the same order
// and with the same default. The default_value of a row is what holds before a dialect is
// considered; for a dialect's own value apply the row's pointer to its set, as in
// parser_features(d).*info.field.
std::span<const ParserFeatureInfo> parser_feature_table() {
  // Static, because the span returned below holds only a pointer and a length and would dangle
  // over an ordinary local array. Being constexpr, it asks that each default and description in
  // the .def file be a compile-time constant. The # operator makes the listed name from the
  // member's own identifier, so the two cannot differ.
  static constexpr ParserFeatureInfo kTable[] = {
#define QL_PARSER_FEATURE(name, default_value, what) {#name, &ParserFeatures::name, default_value, what},
#include "sql/dialects/parser_features.def"
#undef QL_PARSER_FEATURE
  };
  // The span takes its length from the array type, so no count has to be kept in step with the
  // .def file.
  return kTable;
}

// The first call builds the sets of all dialects, not just the one asked for; later calls are a
// plain array lookup. The language makes other threads wait while the static is being initialised,
// so no lock is needed here. Callers may hold on to the reference, as the array is neither rebuilt
// nor changed.
const ParserFeatures& parser_features(std::optional<DialectType> dialect) {
  // Slot kDialectCount holds the parser without a dialect.
  static const std::array<ParserFeatures, kDialectCount + 1> kAll = [] {
    // The elements begin with the default features. A dialect absent from kAllDialects would
    // therefore read as the default grammar, without its rows or its semantics, and nothing would
    // report it.
    std::array<ParserFeatures, kDialectCount + 1> all;
    // The enum value is the index both here and in the lookup below, so dialect values have to run
    // from 0 to kDialectCount - 1. A value equal to kDialectCount would land in the slot of the
    // parser without a dialect.
    for (DialectType d : kAllDialects) all[static_cast<std::size_t>(d)] = build(d);
    // Built apart from the loop, since no DialectType value stands for the absent dialect;
    // D::Generic has a slot of its own.
    all[kDialectCount] = build(std::nullopt);
    return all;
  }();
  // The optional is tested before it is read. An empty one leads to the last slot, where for
  // example pseudocolumns is true by its row, which does not list Generic.
  return kAll[dialect ? static_cast<std::size_t>(*dialect) : kDialectCount];
}

}  // namespace vernatic

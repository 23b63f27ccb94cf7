#include <initializer_list>
#include <string_view>
#include <vector>

#include "sql/dialects/generator_config.hpp"

namespace vernatic {

namespace {

using D = DialectType;

// Each row: one setting, the value it takes, and the dialects that take it.
template <typename V>
struct Row {
  V GeneratorConfig::*field;
  V value;
  std::vector<DialectType> dialects;
};

const std::vector<Row<char32_t>>& char_rows() {
  static const std::vector<Row<char32_t>> rows = [] {
    const std::vector<DialectType> backtick = {D::MySQL, D::BigQuery,  D::Hive, D::Spark, D::Databricks, D::Doris,
                                               D::StarRocks, D::SingleStore, D::TiDB, D::Solr, D::Drill};
    const std::vector<DialectType> brackets = {D::TSQL, D::Tableau, D::Fabric};
    return std::vector<Row<char32_t>>{
        {&GeneratorConfig::identifier_quote_start, U'`', backtick},
        {&GeneratorConfig::identifier_quote_end, U'`', backtick},
        {&GeneratorConfig::identifier_quote_char, U'`', backtick},
        {&GeneratorConfig::identifier_quote_start, U'[', brackets},
        {&GeneratorConfig::identifier_quote_end, U']', brackets},
        {&GeneratorConfig::identifier_quote_char, U'[', brackets},
    };
  }();
  return rows;
}

const std::vector<Row<std::string_view>>& text_rows() {
  static const std::vector<Row<std::string_view>> rows = {
      {&GeneratorConfig::tablesample_seed_keyword, "REPEATABLE", {D::DuckDB, D::Spark, D::Databricks, D::TSQL, D::PostgreSQL}},
      {&GeneratorConfig::tablesample_keyword, "SAMPLE", {D::Teradata, D::ClickHouse, D::Oracle}},
      {&GeneratorConfig::json_key_value_separator, ",", {D::DuckDB, D::SQLite, D::Snowflake, D::BigQuery}},
      {&GeneratorConfig::insert_overwrite, " OVERWRITE INTO", {D::Snowflake}},
      {&GeneratorConfig::insert_overwrite, " OVERWRITE", {D::StarRocks}},
      {&GeneratorConfig::properties_keyword, "PROPERTIES", {D::Doris, D::StarRocks}},
      {&GeneratorConfig::properties_keyword, "OPTIONS", {D::BigQuery}},
      {&GeneratorConfig::struct_field_separator, ": ", {D::Spark, D::Databricks, D::Hive}},
  };
  return rows;
}

const std::vector<Row<bool>>& bool_rows() {
  using G = GeneratorConfig;
  static const std::vector<Row<bool>> rows = {
      {&G::identifiers_can_start_with_digit, true, {D::MySQL, D::Spark, D::ClickHouse, D::Databricks, D::Hive}},
      {&G::nulls_ordering_supported, false, {D::MySQL, D::StarRocks, D::TSQL, D::Fabric, D::BigQuery}},
      {&G::null_treatment_inside_call, true, {D::DuckDB, D::BigQuery}},
      {&G::limit_fold_constants, true, {D::Trino, D::Presto, D::Dremio, D::MySQL, D::Snowflake, D::StarRocks, D::BigQuery}},
      {&G::single_string_interval, true, {D::Snowflake, D::Materialize, D::PostgreSQL}},
      {&G::interval_plural_units, false, {D::Dremio, D::BigQuery}},
      {&G::cte_recursive_keyword, false, {D::TSQL}},
      {&G::tablesample_size_parens, false, {D::Teradata, D::MySQL, D::ClickHouse, D::StarRocks}},
      {&G::tablesample_before_alias, true, {D::Spark, D::Oracle, D::Hive}},
      {&G::multi_arg_distinct, false, {D::DuckDB, D::Dremio, D::TSQL, D::DataFusion, D::PostgreSQL}},
      {&G::lock_clauses, false, {D::Redshift, D::TSQL}},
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

const std::vector<Row<FunctionNameCase>>& case_rows() {
  static const std::vector<Row<FunctionNameCase>> rows = {
      {&GeneratorConfig::function_name_case, FunctionNameCase::AsWritten, {D::ClickHouse, D::Drill, D::BigQuery}},
      {&GeneratorConfig::function_name_case, FunctionNameCase::Lower, {D::DataFusion}},
  };
  return rows;
}

template <typename V>
void apply_rows(GeneratorConfig& cfg, const std::vector<Row<V>>& rows, DialectType d) {
  for (const auto& row : rows)
    for (DialectType x : row.dialects)
      if (x == d) cfg.*row.field = row.value;
}

}  // namespace

GeneratorConfig build_generator_config(DialectType d) {
  GeneratorConfig cfg;
  if (d == D::Generic) return cfg;
  cfg.dialect = d;
  apply_rows(cfg, char_rows(), d);
  apply_rows(cfg, text_rows(), d);
  apply_rows(cfg, bool_rows(), d);
  apply_rows(cfg, case_rows(), d);
  return cfg;
}

}  // namespace vernatic

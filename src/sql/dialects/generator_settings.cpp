// The generator's per-dialect settings and dialect facts, as rows: one setting, the value it takes
// and the dialects that take it. Every dialect not named in a row keeps the default.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sql/dialects/generator_config.hpp"

namespace vernatic {

namespace {

using D = DialectType;
using G = GeneratorConfig;
using F = GeneratorDialectFacts;

template <typename Record, typename V>
struct Row {
  V Record::*field;
  V value;
  std::vector<DialectType> dialects;
};

// Every named dialect except `kept` (the generic dialect takes the defaults).
std::vector<DialectType> all_but(std::initializer_list<DialectType> kept) {
  std::vector<DialectType> out;
  for (DialectType d : kAllDialects)
    if (d != D::Generic && std::find(kept.begin(), kept.end(), d) == kept.end()) out.push_back(d);
  return out;
}

template <typename Record, typename V>
void apply_rows(Record& r, const std::vector<Row<Record, V>>& rows, DialectType d) {
  for (const auto& row : rows)
    for (DialectType x : row.dialects)
      if (x == d) r.*row.field = row.value;
}

// ---------------------------------------------------------------- settings

const std::vector<Row<G, char32_t>>& char_rows() {
  static const std::vector<Row<G, char32_t>> rows = [] {
    const std::vector<DialectType> backtick = {D::MySQL, D::BigQuery,  D::Hive, D::Spark, D::Databricks, D::Doris,
                                               D::StarRocks, D::SingleStore, D::TiDB, D::Solr, D::Drill};
    const std::vector<DialectType> brackets = {D::TSQL, D::Tableau, D::Fabric};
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

const std::vector<Row<G, std::string_view>>& text_rows() {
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

const std::vector<Row<G, bool>>& bool_rows() {
  static const std::vector<Row<G, bool>> rows = {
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

const std::vector<Row<G, FunctionNameCase>>& case_rows() {
  static const std::vector<Row<G, FunctionNameCase>> rows = {
      {&G::function_name_case, FunctionNameCase::AsWritten, {D::ClickHouse, D::Drill, D::BigQuery}},
      {&G::function_name_case, FunctionNameCase::Lower, {D::DataFusion}},
  };
  return rows;
}

// ---------------------------------------------------------------- facts

const std::vector<Row<F, bool>>& fact_bool_rows() {
  static const std::vector<Row<F, bool>> rows = {
      // strings and numbers
      {&F::ddl_hive_quoting, true, {D::Athena}},
      {&F::national_string_prefix, false, all_but({D::MySQL, D::TSQL, D::Oracle})},
      {&F::triple_quoted_as_plain_string, true,
       {D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::Trino,
        D::Presto, D::Redshift, D::TSQL, D::Oracle, D::ClickHouse, D::Databricks}},
      {&F::escape_string_backslash_quote, true, {D::MySQL, D::TiDB}},
      {&F::dollar_string_backslash_escapes, true, {D::Snowflake}},
      {&F::raw_string_backslash_escapes, true,
       {D::MySQL, D::BigQuery, D::Snowflake, D::Hive, D::Spark, D::Redshift, D::ClickHouse, D::Databricks,
        D::SingleStore, D::TiDB, D::Drill}},
      {&F::raw_string_backslash_quote, true,
       {D::BigQuery, D::Snowflake, D::Hive, D::Spark, D::Redshift, D::Databricks, D::Drill}},
      {&F::number_keeps_underscores, true, {D::PostgreSQL, D::DuckDB, D::Hive, D::Spark, D::ClickHouse, D::Databricks}},
      {&F::hex_number_as_identifier, true, {D::MySQL}},
      {&F::hex_number_keeps_0x, true, {D::BigQuery, D::TSQL, D::Fabric}},
      {&F::hex_string_upper_x, true, {D::Spark, D::Databricks, D::Teradata}},
      {&F::boolean_as_number, true, {D::TSQL, D::Oracle}},
      {&F::timestamp_epoch_keyword, true, {D::Redshift}},
      // names
      {&F::quote_0x_prefixed_names, true, {D::MySQL}},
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
      {&F::nulls_clause_needs_support, true, {D::Fabric}},
      {&F::order_by_drops_nulls_last, true, {D::Dremio}},
      {&F::order_by_tuple_forms, true, {D::ClickHouse}},
      // SELECT clauses and row limits
      {&F::select_exclude, true, {D::Redshift}},
      {&F::fetch_modifiers, false,
       {D::MySQL, D::BigQuery, D::Snowflake, D::SQLite, D::Hive, D::Spark, D::Redshift, D::Databricks, D::Athena,
        D::Doris, D::StarRocks, D::SingleStore, D::TiDB}},
      {&F::limit_by_settings_format, true, {D::ClickHouse}},
      {&F::option_clause, true, {D::TSQL, D::Fabric}},
      // WITH and set operations
      {&F::cte_column_list, false, {D::BigQuery}},
      {&F::cte_expression_form, true, {D::ClickHouse}},
      {&F::cte_values_as_select, true, {D::Spark, D::Databricks}},
      // lateral views, sampling and the other query clauses
      {&F::inline_as_unnest_max_depth, true, {D::DuckDB}},
      {&F::sample_method_word, false, {D::Spark, D::Databricks}},
      {&F::sample_offset, true, {D::ClickHouse}},
      {&F::sample_seed_keyword_kept, false, {D::Spark, D::Databricks}},
      {&F::connect_by, false, all_but({D::Snowflake, D::Oracle})},
      {&F::match_recognize, true, {D::Snowflake, D::Trino, D::Presto, D::Oracle}},
      {&F::version_for_keyword, false, {D::Hive, D::Spark, D::Databricks}},
      {&F::offset_node_rows, true, {D::TSQL, D::Oracle}},
  };
  return rows;
}

const std::vector<Row<F, std::string_view>>& fact_text_rows() {
  static const std::vector<Row<F, std::string_view>> rows = {
      {&F::escape_string_prefix, "e'", {D::PostgreSQL, D::DuckDB, D::Materialize, D::RisingWave, D::SingleStore, D::CockroachDB}},
      {&F::escape_string_prefix, "'", {D::MySQL, D::TiDB}},
      {&F::timestamp_cast_type, "DATETIME", {D::MySQL, D::Doris, D::StarRocks}},
      {&F::timestamp_cast_type, "DATETIME2", {D::TSQL}},
      {&F::timestamp_cast_type, "TIMESTAMP_NTZ", {D::Databricks}},
      {&F::timestamp_cast_type, "Nullable(DateTime)", {D::ClickHouse}},
      {&F::timestamp_zone_cast_type, "TIMESTAMP WITH TIME ZONE", {D::Trino, D::Presto}},
      {&F::datetime_cast_type, "TIMESTAMP", {D::DuckDB}},
      {&F::star_except_keyword, "EXCLUDE", {D::Snowflake, D::DuckDB}},
  };
  return rows;
}

template <typename V>
using FactRows = std::vector<Row<F, V>>;

const FactRows<StringEscapes>& escape_rows() {
  static const FactRows<StringEscapes> rows = {
      {&F::string_escapes, StringEscapes::Redshift, {D::Redshift}},
      {&F::string_escapes, StringEscapes::MySQL, {D::MySQL, D::SingleStore, D::TiDB}},
      {&F::string_escapes, StringEscapes::Hive, {D::Hive, D::Spark, D::Databricks}},
      {&F::string_escapes, StringEscapes::Snowflake, {D::Snowflake}},
      {&F::string_escapes, StringEscapes::BigQuery, {D::BigQuery}},
      {&F::string_escapes, StringEscapes::ClickHouse, {D::ClickHouse}},
      {&F::string_escapes, StringEscapes::Drill, {D::Drill}},
  };
  return rows;
}

const FactRows<LiteralForm>& literal_form_rows() {
  static const FactRows<LiteralForm> rows = {
      {&F::date_literal, LiteralForm::Cast,
       {D::PostgreSQL, D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto,
        D::Redshift, D::TSQL, D::Databricks, D::Athena, D::SingleStore, D::TiDB, D::Fabric, D::Exasol}},
      {&F::date_literal, LiteralForm::Function, {D::Oracle}},
      {&F::time_literal, LiteralForm::Cast, {D::TSQL}},
      {&F::timestamp_literal, LiteralForm::Cast,
       {D::PostgreSQL, D::BigQuery, D::Snowflake, D::DuckDB, D::SQLite, D::Hive, D::Spark, D::Athena, D::Teradata,
        D::Drill, D::Dremio, D::Exasol, D::MySQL, D::Doris, D::StarRocks, D::Trino, D::Presto, D::TSQL,
        D::Databricks, D::Redshift, D::ClickHouse}},
      {&F::timestamp_literal, LiteralForm::Function, {D::Oracle}},
      {&F::datetime_literal, LiteralForm::Cast, {D::BigQuery, D::DuckDB}},
  };
  return rows;
}

const FactRows<NullOrdering>& null_ordering_rows() {
  static const FactRows<NullOrdering> rows = {
      {&F::null_ordering, NullOrdering::NullsLast,
       {D::DuckDB, D::Trino, D::Presto, D::ClickHouse, D::Athena, D::Drill, D::Dremio, D::Exasol}},
      {&F::null_ordering, NullOrdering::NullsLarge, {D::PostgreSQL, D::Snowflake, D::Redshift, D::Oracle}},
  };
  return rows;
}

const FactRows<ConcatForm>& concat_rows() {
  static const FactRows<ConcatForm> rows = {
      {&F::dpipe_form, ConcatForm::ConcatCall, {D::MySQL}},
      {&F::dpipe_form, ConcatForm::OrKeyword, {D::Solr}},
  };
  return rows;
}

const FactRows<TopClause>& top_rows() {
  static const FactRows<TopClause> rows = {
      {&F::top_clause, TopClause::AsLimit, all_but({D::TSQL, D::Teradata, D::Fabric})},
      {&F::top_clause, TopClause::Kept, {D::TSQL, D::Teradata, D::Fabric}},
  };
  return rows;
}

const FactRows<RowLimitForm>& row_limit_rows() {
  static const FactRows<RowLimitForm> rows = {
      {&F::row_limit_form, RowLimitForm::OffsetLimit, {D::Trino, D::Presto}},
      {&F::row_limit_form, RowLimitForm::OffsetFetch, {D::TSQL, D::Fabric}},
  };
  return rows;
}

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

const FactRows<ExceptForm>& except_rows() {
  static const FactRows<ExceptForm> rows = {
      {&F::except_form, ExceptForm::DistinctDefault, {D::BigQuery}},
      {&F::except_form, ExceptForm::Minus, {D::Oracle}},
      {&F::except_form, ExceptForm::NoAll, {D::ClickHouse}},
  };
  return rows;
}

const FactRows<LateralViewForm>& lateral_view_rows() {
  static const FactRows<LateralViewForm> rows = {
      {&F::lateral_view_form, LateralViewForm::Join, {D::PostgreSQL, D::Snowflake, D::TSQL}},
      {&F::lateral_view_form, LateralViewForm::Unnest, {D::DuckDB, D::Trino, D::Presto, D::Athena}},
  };
  return rows;
}

const FactRows<SampleDefaultMethod>& sample_method_rows() {
  static const FactRows<SampleDefaultMethod> rows = {
      {&F::sample_default_method, SampleDefaultMethod::Bernoulli, {D::Snowflake}},
      {&F::sample_default_method, SampleDefaultMethod::BernoulliIfBernoulli, {D::PostgreSQL, D::Redshift}},
  };
  return rows;
}

const FactRows<SampleUnit>& sample_unit_rows() {
  static const FactRows<SampleUnit> rows = {
      {&F::sample_unit, SampleUnit::AfterSize,
       {D::PostgreSQL, D::Snowflake, D::Redshift, D::Trino, D::Presto, D::Athena}},
      {&F::sample_unit, SampleUnit::Always, {D::Spark, D::Databricks}},
  };
  return rows;
}

const FactRows<SysdateForm>& sysdate_rows() {
  // A later row wins: the call form is a narrower group of the CURRENT_TIMESTAMP dialects.
  static const FactRows<SysdateForm> rows = {
      {&F::sysdate_form, SysdateForm::CurrentTimestamp, all_but({D::Redshift, D::Oracle})},
      {&F::sysdate_form, SysdateForm::CurrentTimestampCall,
       {D::MySQL, D::Hive, D::Spark, D::ClickHouse, D::Databricks}},
  };
  return rows;
}

GeneratorDialectFacts build_facts(DialectType d) {
  GeneratorDialectFacts f;
  if (d == D::Generic) return f;
  apply_rows(f, fact_bool_rows(), d);
  apply_rows(f, fact_text_rows(), d);
  apply_rows(f, escape_rows(), d);
  apply_rows(f, literal_form_rows(), d);
  apply_rows(f, null_ordering_rows(), d);
  apply_rows(f, concat_rows(), d);
  apply_rows(f, top_rows(), d);
  apply_rows(f, row_limit_rows(), d);
  apply_rows(f, fetch_rows(), d);
  apply_rows(f, except_rows(), d);
  apply_rows(f, lateral_view_rows(), d);
  apply_rows(f, sample_method_rows(), d);
  apply_rows(f, sample_unit_rows(), d);
  apply_rows(f, sysdate_rows(), d);
  return f;
}

// ---------------------------------------------------------------- dump

std::string show(bool v) { return v ? "true" : "false"; }
std::string show(std::size_t v) { return std::to_string(v); }
std::string show(std::string_view v) { return fmt::format("\"{}\"", v); }
std::string show(char32_t c) {
  // The settings' characters are ASCII.
  return c < 0x80 ? fmt::format("'{}'", static_cast<char>(c)) : fmt::format("U+{:04X}", static_cast<unsigned>(c));
}
std::string show(std::optional<DialectType> d) { return d ? std::string(dialect_name(*d)) : std::string("none"); }

template <typename E, std::size_t N>
std::string show_enum(E v, const std::array<std::string_view, N>& names) {
  const auto i = static_cast<std::size_t>(v);
  return i < N ? std::string(names[i]) : std::to_string(i);
}
std::string show(FunctionNameCase v) {
  return show_enum(v, std::array<std::string_view, 3>{"Upper", "Lower", "AsWritten"});
}
std::string show(UnsupportedLevel v) {
  switch (v) {
    case UnsupportedLevel::Warn: return "Warn";
    case UnsupportedLevel::FailAtEnd: return "FailAtEnd";
    case UnsupportedLevel::FailImmediately: return "FailImmediately";
  }
  return std::to_string(static_cast<int>(v));
}
std::string show(StringEscapes v) {
  return show_enum(v, std::array<std::string_view, 8>{"Doubling", "Redshift", "MySQL", "Hive", "Snowflake", "BigQuery",
                                                      "ClickHouse", "Drill"});
}
std::string show(LiteralForm v) { return show_enum(v, std::array<std::string_view, 3>{"Keyword", "Cast", "Function"}); }
std::string show(NullOrdering v) {
  return show_enum(v, std::array<std::string_view, 3>{"NullsSmall", "NullsLast", "NullsLarge"});
}
std::string show(FetchAsLimit v) { return show_enum(v, std::array<std::string_view, 3>{"Never", "InSelect", "Always"}); }
std::string show(TopClause v) {
  return show_enum(v, std::array<std::string_view, 3>{"ModifiedOnly", "Kept", "AsLimit"});
}
std::string show(RowLimitForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"LimitOffset", "OffsetLimit", "OffsetFetch"});
}
std::string show(ConcatForm v) {
  return show_enum(v, std::array<std::string_view, 3>{"Pipes", "ConcatCall", "OrKeyword"});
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

const GeneratorDialectFacts& generator_dialect_facts(std::optional<DialectType> d) {
  // Built together on first use; index kDialectCount is no dialect.
  static const std::array<GeneratorDialectFacts, kDialectCount + 1> all = [] {
    std::array<GeneratorDialectFacts, kDialectCount + 1> a{};
    for (DialectType x : kAllDialects) a[static_cast<std::size_t>(x)] = build_facts(x);
    return a;
  }();
  return all[d ? static_cast<std::size_t>(*d) : kDialectCount];
}

std::string generator_settings_dump(DialectType d) {
  const GeneratorConfig cfg = build_generator_config(d);
  const GeneratorDialectFacts& facts = cfg.facts();
  std::string out = fmt::format("# generator settings of {}\n", dialect_name(d));
#define QL_DUMP_SETTING(type, name, value) out += fmt::format("{} = {}\n", #name, show(cfg.name));
  QL_GENERATOR_SETTINGS(QL_DUMP_SETTING)
#undef QL_DUMP_SETTING
  out += "# dialect facts\n";
#define QL_DUMP_FACT(type, name, value) out += fmt::format("{} = {}\n", #name, show(facts.name));
  QL_GENERATOR_FACTS(QL_DUMP_FACT)
#undef QL_DUMP_FACT
  return out;
}

}  // namespace vernatic

// The function-call forms of each dialect, as rows: one form, the value it takes and the
// dialects that take it. A dialect named in no row keeps the form of no dialect.
#include "sql/dialects/generator_functions.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vernatic {

namespace {

using D = DialectType;
using FF = FunctionForms;

class Rows {
 public:
  explicit Rows(DialectType d) : d_(d) {}
  template <typename V, typename U>
  Rows& row(V FF::*field, U value, std::initializer_list<DialectType> dialects) {
    if (std::find(dialects.begin(), dialects.end(), d_) != dialects.end()) forms.*field = V(value);
    return *this;
  }
  // Every dialect but `kept`; the generic dialect counts as one here, since a form that
  // names "every dialect" also holds where generic is asked for explicitly.
  template <typename V, typename U>
  Rows& row_all_but(V FF::*field, U value, std::initializer_list<DialectType> kept) {
    if (std::find(kept.begin(), kept.end(), d_) == kept.end()) forms.*field = V(value);
    return *this;
  }
  FunctionForms forms;

 private:
  DialectType d_;
};

FunctionForms build_forms(DialectType d) {
  Rows r(d);
  // names
  // DuckDB's DAYOFWEEK counts from 0 on Sunday, as the node does there; ISODOW counts otherwise.
  r.row(&FF::day_of_week, "DAY_OF_WEEK", {D::Trino, D::Presto, D::Athena})
      .row(&FF::day_of_month, "DAY_OF_MONTH", {D::Trino, D::Presto, D::Athena})
      .row(&FF::day_of_year, "DAY_OF_YEAR", {D::Trino, D::Presto, D::Athena})
      .row(&FF::week_of_year, "WEEKOFYEAR", {D::MySQL, D::DuckDB, D::Hive, D::Spark, D::Databricks})
      .row(&FF::if_null, "COALESCE", {D::Snowflake})
      // Snowflake's own name; its transform writes it too.
      .row(&FF::starts_with, "STARTSWITH", {D::Spark, D::Databricks, D::Snowflake})
      .row(&FF::ends_with, "ENDSWITH", {D::Snowflake, D::Spark, D::Databricks})
      .row(&FF::ends_with, "endsWith", {D::ClickHouse})
      .row(&FF::starts_with, "startsWith", {D::ClickHouse})
      .row(&FF::type_of, "toTypeName", {D::ClickHouse})
      // ClickHouse reads its window functions in their own case only.
      .row(&FF::row_number, "row_number", {D::ClickHouse})
      .row(&FF::char_length, "CHAR_LENGTH", {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks})
      // T-SQL has no LENGTH: a LEN read back is written as itself.
      .row(&FF::char_length, "LEN", {D::TSQL, D::Fabric})
      .row(&FF::byte_length, "LENGTH",
           {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse, D::SQLite, D::Trino, D::Presto,
            D::Athena})
      .row(&FF::byte_length, "BYTE_LENGTH", {D::BigQuery})
      .row(&FF::byte_length, "STRLEN", {D::DuckDB})
      .row(&FF::byte_length, "LENGTHB", {D::Oracle})
      .row(&FF::byte_length, "DATALENGTH", {D::TSQL, D::Fabric})
      .row(&FF::substring, "SUBSTR", {D::Oracle, D::SQLite})
      .row(&FF::substring, "MID", {D::Tableau})
      .row(&FF::ceil, "CEILING", {D::TSQL, D::Fabric})
      // No LN there: LOG(x) is the natural logarithm.
      .row(&FF::ln, "LOG", {D::TSQL, D::Fabric})
      // Drill's own name, which its translations use too.
      .row(&FF::power, "POW", {D::Drill})
      .row(&FF::safe_add, "TRY_ADD", {D::Spark, D::Databricks})
      .row(&FF::safe_multiply, "TRY_MULTIPLY", {D::Spark, D::Databricks})
      .row(&FF::safe_subtract, "TRY_SUBTRACT", {D::Spark, D::Databricks})
      .row(&FF::parse_json, "JSON_PARSE", {D::Trino, D::Presto, D::Athena})
      .row(&FF::parse_json, "JSON", {D::DuckDB})
      .row(&FF::array_sum, "arraySum", {D::ClickHouse})
      .row(&FF::array_sum_as_written, true, {D::ClickHouse})
      .row_all_but(&FF::uuid_string, "UUID", {D::Snowflake})
      .row(&FF::uuid_string, "GEN_RANDOM_UUID", {D::PostgreSQL, D::Redshift})
      .row(&FF::uuid_string, "GENERATE_UUID", {D::BigQuery});
  // shapes
  r.row(&FF::byte_length_form, ByteLengthForm::CallOfBlob, {D::SQLite})
      .row(&FF::byte_length_form, ByteLengthForm::CallOfUtf8, {D::Trino, D::Presto, D::Athena});
  r.row(&FF::parse_json_form, ParseJsonForm::CastToJson, {D::PostgreSQL, D::Redshift})
      .row(&FF::parse_json_form, ParseJsonForm::ArgumentOnly,
           {D::MySQL, D::Hive, D::Spark, D::TSQL, D::SingleStore, D::TiDB})
      .row(&FF::initcap_as_regexp, true, {D::Trino, D::Presto, D::Athena})
      .row(&FF::array_compact_as_filter, true, {D::DuckDB})
      .row(&FF::trim_characters_standard, true, {D::Hive, D::Spark, D::ClickHouse, D::Databricks})
      .row(&FF::substring_form, SubstringForm::Comma,
           {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric, D::Oracle, D::BigQuery, D::Snowflake, D::Tableau})
      .row(&FF::substring_form, SubstringForm::FromFor, {D::PostgreSQL})
      .row(&FF::position_string_first, true, {D::ClickHouse})
      .row(&FF::log_form, LogForm::ShortNames, {D::Trino, D::Presto, D::ClickHouse, D::Athena})
      .row(&FF::log_form, LogForm::ValueFirst, {D::BigQuery, D::TSQL, D::Tableau, D::Fabric})
      .row(&FF::power_operator, true, {D::Teradata})
      .row(&FF::mod_operator, true,
           {D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto,
            D::Databricks, D::Athena, D::Teradata, D::TSQL, D::Fabric, D::DataFusion, D::Dune})
      // MOD is a keyword there, never a call.
      .row(&FF::mod_operator_symbol, std::string_view("MOD"), {D::Teradata})
      .row(&FF::rand_form, RandForm::Random, {D::Snowflake})
      .row(&FF::rand_form, RandForm::RandomUnseeded, {D::DuckDB})
      .row(&FF::to_map_braces, true, {D::DuckDB})
      .row(&FF::list_brackets, true, {D::Materialize})
      .row_all_but(&FF::array_bracket_form, ArrayBracketForm::Bare, {D::Generic, D::Hive, D::Spark, D::Databricks})
      .row(&FF::array_bracket_form, ArrayBracketForm::KeywordBrackets,
           {D::PostgreSQL, D::Trino, D::Presto, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB})
      .row(&FF::array_keyword_parens, true, {D::Hive, D::Spark, D::Databricks})
      .row(&FF::array_of_query_parens, true, {D::BigQuery})
      .row(&FF::array_struct_names_filled, true,
           {D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Trino, D::Presto, D::Databricks})
      .row(&FF::str_to_map_default_delimiters, true, {D::Hive, D::Spark, D::Databricks})
      .row(&FF::struct_extract_call, true, {D::DuckDB})
      .row(&FF::euclidean_distance_operator, true, {D::PostgreSQL, D::Redshift})
      .row(&FF::json_extract_path_operator, true, {D::PostgreSQL, D::Redshift})
      .row(&FF::json_arrow_operators, true,
           {D::PostgreSQL, D::MySQL, D::DuckDB, D::SQLite, D::StarRocks, D::CockroachDB})
      // MySQL's arrow belongs to its column, binding before any operator.
      .row(&FF::json_arrow_below_prefix_operators, true, {D::PostgreSQL, D::DuckDB, D::SQLite})
      .row(&FF::json_hash_arrow_operator, true, {D::PostgreSQL, D::Redshift})
      // DuckDB's -> is also its lambda arrow, looser than every operator; its ->> is not.
      .row(&FF::json_arrow_binds_loosest, true, {D::DuckDB})
      .row(&FF::json_extract_names, JsonExtractNames::PathAndPathText, {D::PostgreSQL})
      .row(&FF::json_extract_names, JsonExtractNames::PathText, {D::Redshift})
      .row(&FF::json_extract_unwraps_json_cast, true, {D::Redshift})
      .row(&FF::json_value_extraction_absent, true, {D::Hive, D::Spark, D::Databricks})
      // Databricks writes the path after a colon, where its reader keeps double-quoted keys.
      .row(&FF::json_path_key_quote, '\'', {D::Spark})
      .row(&FF::json_path_key_quote, '"', {D::Databricks})
      .row(&FF::variant_extract_colon, true, {D::Databricks})
      .row(&FF::json_object_pairs_comma, true, {D::MySQL, D::BigQuery, D::SQLite})
      .row(&FF::json_object_as_build_object, true, {D::PostgreSQL})
      .row(&FF::str_position_form, StrPositionForm::PositionIn,
           {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave})
      .row(&FF::str_position_form, StrPositionForm::Instr, {D::BigQuery, D::SQLite, D::Oracle, D::Teradata, D::Exasol})
      .row(&FF::str_position_form, StrPositionForm::Charindex, {D::Snowflake, D::TSQL})
      .row(&FF::str_position_form, StrPositionForm::PositionCall, {D::ClickHouse})
      .row(&FF::str_position_form, StrPositionForm::Locate,
           {D::MySQL, D::TiDB, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks, D::SingleStore})
      .row(&FF::match_against_operator, true, {D::PostgreSQL, D::Redshift})
      .row(&FF::regexp_like_form, RegexpLikeForm::Tilde, {D::PostgreSQL})
      .row(&FF::regexp_like_form, RegexpLikeForm::RegexpLikeOperator, {D::Exasol})
      .row(&FF::regexp_like_form, RegexpLikeForm::Rlike, {D::Hive, D::Spark, D::Databricks, D::SingleStore, D::MySQL, D::TiDB})
      .row(&FF::regexp_like_form, RegexpLikeForm::RegexpCall, {D::StarRocks})
      // SQLite reads x REGEXP p as regexp(p, x), a function the application defines.
      .row(&FF::regexp_like_form, RegexpLikeForm::RegexpOperator, {D::SQLite})
      .row(&FF::regexp_ilike_form, RegexpILikeForm::TildeStar, {D::PostgreSQL, D::Redshift})
      .row(&FF::regexp_ilike_form, RegexpILikeForm::LikeCallWithFlag, {D::Snowflake});
  // fuzz findings: the infix REGEXP_ILIKE elsewhere is text neither the target's reader nor its
  // engine reads, so it is reported as unsupported there; DuckDB reads neither, but takes the
  // flag in its match call
  r.row(&FF::regexp_ilike_infix_read, true, {D::PostgreSQL, D::Redshift})
      .row(&FF::regexp_ilike_form, RegexpILikeForm::MatchesCallWithFlag, {D::DuckDB})
      .row(&FF::regexp_ilike_form, RegexpILikeForm::RlikeInlineFlag, {D::MySQL, D::SingleStore, D::TiDB})
      // the inline flag as the regular expressions applications give SQLite (Python's, PCRE) read it
      .row(&FF::regexp_ilike_form, RegexpILikeForm::RegexpInlineFlag, {D::SQLite});
  // calls by name
  r.row(&FF::session_names_with_parens, true, {D::Snowflake, D::Hive, D::Spark, D::Databricks})
      .row(&FF::session_user_only_called, true, {D::MySQL})
      .row(&FF::table_flatten_one_line, true, {D::Snowflake})
      .row(&FF::array_construct_compact_as_filter, true, {D::DuckDB})
      .row(&FF::to_variant_array_construct, true, {D::Snowflake})
      .row(&FF::generator_named_arguments, true, {D::Snowflake})
      .row(&FF::concat_as_pipes, true, {D::Redshift})
      .row(&FF::date_calls_with_unit_keyword, true, {D::Redshift})
      .row(&FF::date_part_form, DatePartForm::ExtractLowerPart, {D::PostgreSQL, D::Redshift, D::Doris})
      .row(&FF::date_part_form, DatePartForm::DatePartCall, {D::TSQL, D::Fabric})
      .row(&FF::date_part_form, DatePartForm::ExtractDateCast, {D::Dremio})
      .row(&FF::date_add_interval_operator, true, {D::PostgreSQL})
      .row(&FF::dremio_date_calls, true, {D::Dremio})
      .row(&FF::date_add_bigint_amount, true, {D::Trino, D::Presto})
      .row(&FF::try_argument_only, true, {D::Hive, D::Spark, D::Databricks})
      .row(&FF::start_of_day_as_date_trunc, true, {D::ClickHouse})
      // STR_TO_DATE's %x%v %W: TiDB's reads no week codes and gives NULL for them.
      .row(&FF::str_to_date_week_codes, true, {D::MySQL})
      .row_all_but(&FF::struct_call_form, StructCallForm::Row, {D::BigQuery, D::Hive, D::Spark, D::Databricks})
      .row(&FF::struct_call_form, StructCallForm::ObjectConstruct, {D::Snowflake})
      .row(&FF::struct_call_form, StructCallForm::Braces, {D::DuckDB})
      .row(&FF::struct_call_form, StructCallForm::TypedRow, {D::Trino, D::Presto});
  return r.forms;
}

}  // namespace

const FunctionForms& function_forms(std::optional<DialectType> d) {
  // Built together on first use; index kDialectCount is no dialect.
  static const std::array<FunctionForms, kDialectCount + 1> all = [] {
    std::array<FunctionForms, kDialectCount + 1> a{};
    for (DialectType x : kAllDialects) a[static_cast<std::size_t>(x)] = build_forms(x);
    return a;
  }();
  return all[d ? static_cast<std::size_t>(*d) : kDialectCount];
}

}  // namespace vernatic

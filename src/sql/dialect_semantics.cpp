#include "sql/dialect_semantics.hpp"

#include <array>
#include <initializer_list>

namespace vernatic {
namespace {

using D = DialectType;
using S = DialectSemantics;

template <typename V>
struct Row {
  V S::*field;
  V value;
  std::initializer_list<DialectType> dialects;
};

template <typename V>
void apply(S& s, DialectType d, std::initializer_list<Row<V>> rows) {
  for (const Row<V>& row : rows)
    for (DialectType x : row.dialects)
      if (x == d) s.*row.field = row.value;
}

S build(DialectType d) {
  S s;
  apply<NullOrdering>(s, d,
                      {
                          {&S::null_ordering, NullOrdering::NullsLast,
                           {D::DuckDB, D::Trino, D::Presto, D::Dune, D::ClickHouse, D::Athena, D::Drill, D::Dremio,
                            D::Exasol}},
                          {&S::null_ordering, NullOrdering::NullsLarge,
                           {D::PostgreSQL, D::Snowflake, D::Redshift, D::Oracle, D::Materialize, D::RisingWave,
                            D::DataFusion}},
                      });
  apply<std::uint8_t>(s, d, {{&S::array_base, 0, {D::Hive, D::Spark, D::Databricks, D::BigQuery, D::Snowflake}}});
  apply<IntegerDivision>(
      s, d,
      {
          {&S::integer_division, IntegerDivision::Exact,
           {D::Generic, D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::DuckDB, D::BigQuery, D::Snowflake,
            D::Oracle, D::Spark, D::Hive, D::Databricks, D::ClickHouse}},
          {&S::integer_division, IntegerDivision::Truncating,
           {D::PostgreSQL, D::Redshift, D::Trino, D::Presto, D::Athena, D::TSQL, D::Fabric, D::SQLite, D::Teradata}},
      });
  // Elsewhere a bare DECIMAL has a fixed scale (none in T-SQL, Trino and Redshift), which would cut the fraction.
  apply<bool>(s, d, {{&S::bare_decimal_exact, true, {D::PostgreSQL, D::Materialize, D::RisingWave}}});
  // The size a bare DECIMAL (NUMERIC) has where it has one, as each dialect documents it.
  apply<std::string_view>(s, d,
                          {
                              {&S::bare_decimal_size, "18,0", {D::TSQL, D::Redshift, D::Exasol}},
                              {&S::bare_decimal_size, "10,0", {D::MySQL, D::TiDB, D::Spark, D::Databricks, D::Hive}},
                              {&S::bare_decimal_size, "38,0", {D::Snowflake}},
                              {&S::bare_decimal_size, "18,3", {D::DuckDB}},
                          });
  // SUM of a BIGINT may pass its range, so these sum into NUMERIC (the others keep BIGINT, or a
  // wider integer, as DuckDB's HUGEINT).
  apply<bool>(s, d, {{&S::wide_sum_exact, true, {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave}}});
  // PostgreSQL finds a bare name of DO UPDATE SET in the row and in excluded, and refuses it.
  apply<bool>(s, d, {{&S::upsert_bare_column_reads_row, true, {D::SQLite, D::DuckDB}}});
  // SQLite's INTEGER column is an affinity, which keeps a REAL that is no whole number.
  apply<bool>(s, d, {{&S::integer_store_keeps_fraction, true, {D::SQLite}}});
  // DuckDB's quotient is a DOUBLE (the engine runs); these others' by their documentation.
  apply<bool>(s, d,
              {{&S::exact_quotient_is_double, true,
                {D::DuckDB, D::Spark, D::Databricks, D::Hive, D::BigQuery, D::ClickHouse}}});
  // DuckDB divides a DECIMAL as a DOUBLE too (the engine runs: 5 / 2.0 is 2.5 of type DOUBLE, whose cast
  // to INTEGER is 2, where an exact 2.5 gives 3).
  apply<bool>(s, d, {{&S::quotient_is_double, true, {D::DuckDB}}});
  // DuckDB's AVG of a DECIMAL is a DOUBLE (the engine runs); ClickHouse's avg is a Float64 by its
  // documentation.
  apply<bool>(s, d, {{&S::average_is_double, true, {D::DuckDB, D::ClickHouse}}});
  // DuckDB's excluded row holds the values as given, before their cast to the columns' types (the
  // engine runs: 1.5 given to an INTEGER column is 1.5 there, 2 in the row stored).
  apply<bool>(s, d, {{&S::upsert_reads_value_before_cast, true, {D::DuckDB}}});
  // SQLite's DECIMAL is an affinity, which keeps a whole number whole.
  apply<bool>(s, d, {{&S::decimal_cast_keeps_integers, true, {D::SQLite}}});
  // SQLite types values, not columns: COALESCE(FLOOR(a), 0.5) is an integer where a is one (the engine runs).
  apply<bool>(s, d, {{&S::choice_keeps_chosen_type, true, {D::SQLite}}});
  apply<bool>(s, d, {{&S::decimal_size_ignored, true, {D::SQLite}}});
  // A number with an exponent (the engine dialects run: PostgreSQL reads 2.5e0 as numeric, MariaDB,
  // SQLite and DuckDB as a double; the others as documented: SQL Server's is a float).
  apply<ExponentLiteral>(s, d,
                         {
                             {&S::exponent_literal, ExponentLiteral::Double,
                              {D::MySQL, D::TiDB, D::SingleStore, D::SQLite, D::DuckDB, D::TSQL, D::Fabric}},
                             {&S::exponent_literal, ExponentLiteral::Exact,
                              {D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave, D::Oracle}},
                         });
  // SQLite's REAL, FLOAT and DOUBLE hold 8 bytes, as Snowflake's floating types do; the FLOAT of
  // these others is FLOAT(53) where it has no precision, and FLOAT(p) a REAL up to p = 24.
  apply<bool>(s, d, {{&S::floats_are_doubles, true, {D::SQLite, D::Snowflake}}});
  apply<bool>(s, d,
              {{&S::bare_float_is_double, true,
                {D::SQLite, D::Snowflake, D::TSQL, D::Fabric, D::PostgreSQL, D::Redshift, D::CockroachDB,
                 D::Materialize, D::RisingWave}}});
  // MySQL's REAL is DOUBLE (unless the REAL_AS_FLOAT mode is set), though its FLOAT is 4 bytes.
  apply<bool>(s, d, {{&S::real_is_double, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::boolean_is_tinyint, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // DuckDB drops a VARCHAR's length and SQLite's text affinity keeps any length.
  apply<bool>(s, d, {{&S::varchar_length_ignored, true, {D::DuckDB, D::SQLite}}});
  apply<bool>(s, d,
              {{&S::float_precision_in_bits, true,
                {D::TSQL, D::Fabric, D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave,
                 D::MySQL, D::TiDB, D::SingleStore, D::DuckDB}}});
  // Oracle's FLOAT is a NUMBER counted in bits: FLOAT(126), its bare FLOAT, keeps 38 digits.
  apply<bool>(s, d, {{&S::float_is_decimal_number, true, {D::Oracle}}});
  // The math functions' results (the engine dialects run).
  apply<MathResults>(s, d,
                     {
                         {&S::math_results, MathResults::Double, {D::MySQL, D::SQLite, D::DuckDB}},
                         {&S::math_results, MathResults::ExactOfExact, {D::PostgreSQL}},
                     });
  // A double's ties as each engine breaks them (the engine dialects run), or as the dialect's
  // documentation has it; an exact number's ROUND breaks them away from zero everywhere.
  apply<RoundTies>(s, d,
                   {
                       {&S::double_round_ties, RoundTies::ToEven, {D::PostgreSQL, D::MySQL, D::ClickHouse, D::CockroachDB, D::Oracle}},
                       {&S::double_round_ties, RoundTies::AwayFromZero,
                        {D::SQLite, D::DuckDB, D::Spark, D::Databricks, D::Hive, D::BigQuery, D::Snowflake, D::Trino,
                         D::Presto, D::Athena, D::TSQL, D::Fabric}},
                       {&S::double_integer_cast, RoundTies::ToEven, {D::PostgreSQL, D::MySQL, D::DuckDB}},
                       {&S::double_integer_cast, RoundTies::AwayFromZero,
                        {D::BigQuery, D::Trino, D::Presto, D::Athena, D::Snowflake, D::Oracle}},
                       {&S::double_integer_cast, RoundTies::TowardZero,
                        {D::SQLite, D::Spark, D::Databricks, D::Hive, D::TSQL, D::Fabric, D::ClickHouse}},
                       // An exact number's fraction: rounded half away from zero, or cut.
                       {&S::decimal_integer_cast, RoundTies::AwayFromZero,
                        {D::PostgreSQL, D::Redshift, D::MySQL, D::DuckDB, D::Snowflake, D::BigQuery, D::Oracle,
                         D::Trino, D::Presto, D::Athena}},
                       {&S::decimal_integer_cast, RoundTies::TowardZero,
                        {D::TSQL, D::Fabric, D::Spark, D::Databricks, D::Hive, D::SQLite, D::ClickHouse}},
                   });
  // A text of a number with a fraction cast to an integer type (the engine dialects run; the others
  // as documented).
  apply<TextInteger>(s, d,
                     {
                         {&S::text_integer_cast, TextInteger::Truncated,
                          {D::Spark, D::Databricks, D::Hive, D::SQLite, D::MySQL}},
                         {&S::text_integer_cast, TextInteger::Rounded, {D::DuckDB, D::Snowflake, D::Oracle}},
                         {&S::text_integer_cast, TextInteger::Refused,
                          {D::PostgreSQL, D::Redshift, D::TSQL, D::Fabric, D::BigQuery, D::Trino, D::Presto,
                           D::Athena}},
                     });
  // The same text given to a cast that answers NULL where it fails (DuckDB runs; the others as documented):
  // Spark's TRY_CAST cuts a text's fraction ('3.7' is 3) and reads no exponent.
  apply<TextInteger>(s, d,
                     {
                         {&S::try_text_integer_cast, TextInteger::Rounded, {D::DuckDB, D::Snowflake}},
                         {&S::try_text_integer_cast, TextInteger::Refused,
                          {D::TSQL, D::Fabric, D::BigQuery, D::Trino, D::Presto, D::Athena}},
                         {&S::try_text_integer_cast, TextInteger::Truncated, {D::Spark, D::Databricks}},
                     });
  // SQL Server reads a text of blanks as 0 for its integer and float types (not for DECIMAL).
  apply<bool>(s, d, {{&S::blank_text_is_zero, true, {D::TSQL, D::Fabric}}});
  // SQL Server's TINYINT is a byte without a sign (Fabric has none), and its text-to-decimal conversion reads digits
  // and a point alone: '1e3' reaches a decimal through a float only.
  apply<bool>(s, d, {{&S::tinyint_unsigned, true, {D::TSQL}}});
  apply<bool>(s, d, {{&S::nan_compares_unordered, true, {D::ClickHouse}}});
  apply<bool>(s, d, {{&S::nan_sorts_last_descending, true, {D::ClickHouse}}});
  apply<bool>(s, d, {{&S::unsigned_column_modifier, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::unsigned_integer_types, true, {D::DuckDB}}});
  apply<bool>(s, d, {{&S::decimal_text_exponent, false, {D::TSQL, D::Fabric}}});
  // The words a cast to BOOLEAN reads (the engine dialects run; the others as documented). MariaDB
  // has no cast to BOOLEAN: the number cast it is written as reads no words.
  apply<TextBoolean>(s, d,
                     {
                         {&S::text_boolean_cast, TextBoolean::Prefixes,
                          {D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave}},
                         {&S::text_boolean_cast, TextBoolean::Letters, {D::DuckDB, D::Spark, D::Databricks, D::Hive}},
                         {&S::text_boolean_cast, TextBoolean::LettersOnOff, {D::Snowflake}},
                         {&S::text_boolean_cast, TextBoolean::Number, {D::MySQL, D::SQLite}},
                         {&S::text_boolean_cast, TextBoolean::Words, {D::BigQuery}},
                     });
  // A number cast to a truth value (the engine dialects run; the others as documented). MariaDB's cast
  // to BOOLEAN is written as its number cast, and SQLite's BOOLEAN is a number's column type.
  apply<NumberTruth>(s, d,
                     {
                         {&S::number_truth_cast, NumberTruth::Boolean,
                          {D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave, D::DuckDB,
                           D::Snowflake, D::BigQuery, D::Trino, D::Presto, D::Athena, D::Spark, D::Databricks,
                           D::Hive}},
                         {&S::number_truth_cast, NumberTruth::Bit, {D::TSQL, D::Fabric}},
                         {&S::number_truth_cast, NumberTruth::Kept, {D::MySQL, D::SQLite}},
                     });
  // Spark as its defaults have it, with ANSI mode off; Databricks SQL has it on.
  apply<DivisionByZero>(
      s, d,
      {
          {&S::division_by_zero, DivisionByZero::Null,
           {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::SQLite, D::Hive, D::Spark}},
          {&S::division_by_zero, DivisionByZero::Infinite, {D::DuckDB, D::ClickHouse}},
          {&S::division_by_zero, DivisionByZero::Error,
           {D::PostgreSQL, D::Redshift, D::Oracle, D::TSQL, D::Fabric, D::Snowflake, D::BigQuery, D::Trino, D::Presto,
            D::Athena, D::Teradata, D::Materialize, D::RisingWave, D::Drill, D::Databricks}},
      });
  // BigQuery's and SQLite's @n is a parameter bound by name; MySQL's is a user variable, which no
  // LIMIT takes; Spark's ${n} is substituted. PostgreSQL reads @n as an absolute value, DuckDB too,
  // Snowflake as a stage.
  apply<NamedParameter>(
      s, d,
      {
          {&S::named_parameter, NamedParameter::At, {D::TSQL, D::Fabric, D::BigQuery, D::SQLite, D::Generic}},
          {&S::named_parameter, NamedParameter::SessionVariable,
           {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}},
          {&S::named_parameter, NamedParameter::Colon, {D::Oracle}},
          {&S::named_parameter, NamedParameter::Dollar, {D::DuckDB}},
          {&S::named_parameter, NamedParameter::DollarBrace, {D::Hive, D::Spark, D::Databricks}},
      });
  apply<bool>(s, d, {{&S::remainder_by_zero_is_dividend, true, {D::Oracle}}});
  // Trino's and Oracle's doubles divide by zero to an infinity, where their integers and decimals fail.
  apply<bool>(s, d, {{&S::zero_divisor_raises_always, true,
                      {D::PostgreSQL, D::TSQL, D::Fabric, D::Snowflake, D::BigQuery}}});
  // ClickHouse's intDiv and modulo of integers by zero fail, where its / gives an infinity.
  apply<bool>(s, d, {{&S::whole_quotient_by_zero_fails, true, {D::ClickHouse}}});
  apply<bool>(s, d, {{&S::double_quotient_by_zero_infinite, true, {D::Trino, D::Presto, D::Athena}}});
  apply<bool>(s, d, {{&S::double_overflow_fails, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::whole_quotient_divides_fractions, true, {D::DuckDB}}});
  // T-SQL's % takes integers, money and exact decimals, never a float; BigQuery's MOD integers and
  // NUMERICs, never a FLOAT64.
  apply<bool>(s, d, {{&S::remainder_of_floats, false, {D::TSQL, D::Fabric, D::BigQuery}}});
  // SQLite's % works on integers, its MOD() on the values as they are.
  apply<bool>(s, d, {{&S::remainder_cuts_operands, true, {D::SQLite}}});
  // PostgreSQL's CONCAT writes a boolean by its output form, t or f (its || and casts write the word).
  apply<bool>(s, d,
              {{&S::concat_condition_initial, true, {D::PostgreSQL}}});
  apply<CommaBinding>(s, d,
                      {
                          {&S::comma_binding, CommaBinding::LeftToRight, {D::SQLite}},
                          {&S::comma_binding, CommaBinding::LooserThanJoin, {D::PostgreSQL, D::DuckDB, D::MySQL}},
                      });
  // Overloaded on every numeric type, with no text overload for an unknown argument to fall to.
  apply<bool>(s, d, {{&S::numeric_aggregate_typed_null, true, {D::PostgreSQL}}});
  // The prefix operators are overloaded on numbers and on other kinds alike (an interval, a network
  // address), so an unknown operand matches none first.
  apply<bool>(s, d, {{&S::sign_of_untyped_null_refused, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::empty_text_is_null, true, {D::Oracle}}});
  apply<bool>(s, d,
              {{&S::conditions_are_numbers, true,
                {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::SQLite, D::ClickHouse}}});
  apply<MomentNumbers>(s, d,
                       {
                           {&S::moment_numbers, MomentNumbers::Digits, {D::MySQL, D::TiDB, D::SingleStore}},
                           {&S::moment_numbers, MomentNumbers::LeadingNumber, {D::SQLite}},
                       });
  apply<TextArithmetic>(s, d,
                        {
                            {&S::text_arithmetic, TextArithmetic::LeadingNumber, {D::SQLite, D::MySQL}},
                            {&S::text_arithmetic, TextArithmetic::Refused, {D::PostgreSQL, D::DuckDB}},
                        });
  apply<TextComparison>(s, d,
                        {
                            {&S::text_comparison, TextComparison::AsNumbers, {D::MySQL}},
                            {&S::text_comparison, TextComparison::NumberLess, {D::SQLite}},
                            {&S::text_comparison, TextComparison::Refused, {D::PostgreSQL, D::DuckDB}},
                        });
  apply<ConcatWsNulls>(s, d,
                       {
                           {&S::concat_ws_nulls, ConcatWsNulls::Skipped,
                            {D::PostgreSQL, D::Redshift, D::MySQL, D::SingleStore, D::Doris, D::StarRocks, D::TiDB,
                             D::Hive, D::Spark, D::Databricks, D::Trino, D::Presto, D::Athena, D::DuckDB, D::TSQL,
                             D::Fabric, D::SQLite}},
                           {&S::concat_ws_nulls, ConcatWsNulls::Propagated, {D::Snowflake, D::ClickHouse}},
                       });
  apply<ExtremeNulls>(s, d,
                      {
                          {&S::extreme_nulls, ExtremeNulls::Skipped,
                           {D::PostgreSQL, D::Redshift, D::DuckDB, D::Spark, D::Databricks, D::TSQL, D::Fabric}},
                          {&S::extreme_nulls, ExtremeNulls::Propagated,
                           {D::MySQL, D::Oracle, D::BigQuery, D::Snowflake, D::Trino, D::Presto, D::Athena,
                            D::SQLite}},
                      });
  apply<LikeCase>(s, d,
                  {
                      {&S::like_case, LikeCase::AsEquality, {D::PostgreSQL, D::Redshift, D::DuckDB, D::MySQL}},
                      {&S::like_case, LikeCase::FoldsAscii, {D::SQLite}},
                  });
  apply<FailedNumberCast>(s, d,
                          {
                              {&S::failed_number_cast, FailedNumberCast::Null, {D::Hive, D::Spark, D::Databricks}},
                              {&S::failed_number_cast, FailedNumberCast::LeadingNumber, {D::MySQL, D::SQLite}},
                              {&S::failed_number_cast, FailedNumberCast::Error,
                               {D::PostgreSQL, D::DuckDB, D::Snowflake, D::BigQuery, D::TSQL, D::Fabric, D::Trino,
                                D::Presto, D::Athena, D::Oracle, D::Redshift}},
                          });
  apply<NumberTextTest>(s, d,
                        {
                            {&S::number_text_test, NumberTextTest::RegexpOfText, {D::PostgreSQL}},
                            {&S::number_text_test, NumberTextTest::Regexp, {D::MySQL}},
                            {&S::number_text_test, NumberTextTest::Glob, {D::SQLite}},
                        });
  // The engines run: a text column's value is told from a number column's by its type.
  apply<TextValueTest>(s, d,
                       {
                           {&S::text_value_test, TextValueTest::TypeNameOfType, {D::PostgreSQL}},
                           {&S::text_value_test, TextValueTest::TypeofText, {D::SQLite}},
                           {&S::text_value_test, TextValueTest::TypeofVarchar, {D::DuckDB}},
                           {&S::text_value_test, TextValueTest::CollationNotBinary, {D::MySQL}},
                       });
  // The statement forms as each dialect documents them. Without the schema no target could know
  // the columns a star modifier leaves out, so a target that lacks one refuses it.
  apply<bool>(s, d,
              {
                  {&S::star_except, true, {D::BigQuery, D::Snowflake, D::DuckDB, D::ClickHouse, D::Databricks, D::DataFusion}},
                  {&S::star_replace, true, {D::BigQuery, D::Snowflake, D::DuckDB, D::ClickHouse, D::DataFusion}},
                  {&S::star_rename, true, {D::Snowflake, D::DuckDB}},
                  {&S::pivot, true,
                   {D::Oracle, D::TSQL, D::Fabric, D::Snowflake, D::BigQuery, D::DuckDB, D::Spark, D::Databricks,
                    D::Redshift, D::Teradata}},
                  // Elsewhere the words are read as an alias and a plain join, or refused.
                  {&S::asof_joins, true, {D::DuckDB, D::ClickHouse}},
                  {&S::positional_joins, true, {D::DuckDB}},
                  {&S::paste_joins, true, {D::ClickHouse}},
                  {&S::array_joins, true, {D::ClickHouse}},
                  {&S::replace_into, true, {D::MySQL, D::TiDB, D::SingleStore, D::SQLite}},
                  {&S::dml_limit, true, {D::MySQL, D::TiDB, D::SingleStore}},
                  {&S::dml_top, true, {D::TSQL, D::Fabric}},
                  {&S::delete_joins, true, {D::MySQL, D::TiDB, D::SingleStore, D::TSQL, D::Fabric}},
                  // As documented, and as the SQLite engine runs (PostgreSQL, MariaDB and DuckDB refuse it).
                  {&S::with_recurses_unmarked, true, {D::TSQL, D::Fabric, D::Oracle, D::Snowflake, D::SQLite}},
              });
  // A percentage of the rows: DuckDB's LIMIT n% run, rounding down; the TOP and FETCH of the others
  // as documented, rounding up. The engines run for a count given by a query.
  apply<PercentRows>(s, d,
                     {
                         {&S::percent_rows, PercentRows::Ceiling, {D::Oracle, D::TSQL, D::Fabric, D::Teradata}},
                         {&S::percent_rows, PercentRows::Floor, {D::DuckDB}},
                     });
  // As documented; no engine here runs it.
  apply<bool>(s, d, {{&S::integer_casts_wrap, true, {D::ClickHouse}}});
  // As SQLite runs.
  apply<bool>(s, d, {{&S::integer_key_is_row_id, true, {D::SQLite}}});
  // As the engines run; SQLite checks keys only as rows change.
  apply<ForeignKeyCheck>(s, d,
                         {
                             {&S::foreign_key_check, ForeignKeyCheck::KeyAsSet, {D::PostgreSQL}},
                             {&S::foreign_key_check, ForeignKeyCheck::KeyInOrder, {D::DuckDB}},
                             {&S::foreign_key_check, ForeignKeyCheck::SameTypes, {D::MySQL}},
                         });
  // As documented; the engines run MySQL's (MariaDB).
  apply<bool>(s, d, {{&S::row_reads_earlier_columns, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // As the engine runs: SQLite changes each row as it reaches it, and a later row's query reads it.
  apply<bool>(s, d, {{&S::set_queries_read_changed_rows, true, {D::SQLite}}});
  // As documented for one table's UPDATE and for ON DUPLICATE KEY UPDATE (assigned left to right);
  // MariaDB runs MySQL's. An UPDATE of several tables has no stated order.
  apply<bool>(s, d, {{&S::set_reads_earlier_assignments, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // As SQLite runs: UPDATE t SET a = 1, a = 2 sets 2 (PostgreSQL and DuckDB refuse a column set twice).
  apply<bool>(s, d, {{&S::set_keeps_last_of_a_column, true, {D::SQLite}}});
  // As the engines run INSERT ... VALUES (1, 'a'), (1, 'b') ON CONFLICT (id) DO UPDATE: PostgreSQL
  // fails, DuckDB updates the row for the first only; MySQL (MariaDB) and SQLite for each in turn.
  apply<bool>(s, d, {{&S::upsert_refuses_a_row_met_twice, true, {D::PostgreSQL, D::DuckDB}}});
  // As documented; no engine here runs them.
  apply<std::size_t>(s, d, {{&S::text_cast_default_length, 30, {D::TSQL, D::Fabric}}});
  // DuckDB's max_expression_depth as it runs: a sum of 994 terms binds, one of 995 is refused.
  apply<std::size_t>(s, d, {{&S::expression_depth_limit, 1000, {D::DuckDB}}});
  // As SQLite 3.40 runs: 93 parentheses round a column are read and 94 overflow its parser's stack,
  // as do 19 levels of CASE WHEN p THEN <below>, of (SELECT <below>) or of max(b, <below>).
  apply<std::size_t>(s, d, {{&S::parser_stack_entries, 100, {D::SQLite}}});
  apply<bool>(s, d, {{&S::keep_dense_rank, true, {D::Oracle}}});
  apply<bool>(s, d, {{&S::limit_takes_query, true, {D::PostgreSQL, D::SQLite, D::DuckDB}}});
  // MariaDB's and Oracle's FOR UPDATE WAIT n (MariaDB runs); PostgreSQL has NOWAIT and no timed wait.
  apply<bool>(s, d, {{&S::lock_wait_seconds, true, {D::MySQL, D::Oracle}}});
  // Case-insensitive default collations; SQLite folds ASCII letters only. TiDB's default collation
  // is binary, and Fabric's warehouse collation is case-sensitive.
  apply<bool>(s, d, {{&S::like_ignores_case, true, {D::MySQL, D::SingleStore, D::SQLite, D::TSQL}}});
  // Binary collations compare the characters as written; SQLite has none for LIKE (GLOB tells cases apart).
  apply<std::string_view>(s, d,
                          {{&S::case_sensitive_collation, "utf8mb4_bin", {D::MySQL, D::SingleStore}},
                           {&S::case_sensitive_collation, "Latin1_General_CS_AS", {D::TSQL}}});
  // PAD SPACE collations (MariaDB's defaults, run here; SQL Server's and Redshift's from their documentation).
  apply<bool>(s, d, {{&S::equality_ignores_trailing_blanks, true,
                      {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::TSQL, D::Fabric, D::Redshift}}});
  // The engines run here widen the day to its first instant; SQLite has no date type and compares the texts.
  apply<bool>(s, d, {{&S::date_meets_timestamp_at_midnight, true, {D::PostgreSQL, D::MySQL, D::DuckDB}}});
  // Splitting at a plain separator: PostgreSQL's string_to_array of '' is the empty array.
  apply<SplitOfEmpty>(s, d,
                      {
                          {&S::split_of_empty, SplitOfEmpty::NoElement, {D::PostgreSQL}},
                          {&S::split_of_empty, SplitOfEmpty::OneEmptyElement,
                           {D::DuckDB, D::Spark, D::Hive, D::Databricks, D::Snowflake, D::BigQuery, D::Trino, D::Presto,
                            D::Athena}},
                      });
  apply<bool>(s, d, {{&S::split_takes_pattern, true, {D::Spark, D::Hive, D::Databricks}}});
  apply<bool>(s, d, {{&S::array_dimensions_nest, false, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::array_length_empty_is_null, true, {D::PostgreSQL}}});
  apply<PositionOfEmpty>(s, d,
                         {
                             {&S::position_of_empty, PositionOfEmpty::First,
                              {D::PostgreSQL, D::Redshift, D::MySQL, D::TiDB, D::SingleStore, D::SQLite, D::DuckDB,
                               D::Spark, D::Hive, D::Databricks, D::Trino, D::Presto, D::Athena}},
                             {&S::position_of_empty, PositionOfEmpty::NotFound, {D::TSQL, D::Fabric}},
                         });
  apply<TrimRemoves>(s, d,
                     {
                         {&S::trim_removes, TrimRemoves::TheWhole, {D::MySQL, D::TiDB, D::SingleStore}},
                         {&S::trim_removes, TrimRemoves::AnyOfThem,
                          {D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave, D::DuckDB,
                           D::SQLite, D::Oracle, D::Snowflake, D::BigQuery, D::Spark, D::Databricks, D::Trino,
                           D::Presto, D::Athena, D::TSQL, D::Fabric, D::ClickHouse, D::Exasol}},
                     });
  // Their scanner makes one operator of a run of symbols (measured: ~-, -~, +~, &~, ^-, !=- and
  // @- are operators no one defines); elsewhere ~~ is ~ twice and ! ~ NOT and ~ (measured).
  apply<bool>(s, d, {{&S::operator_runs, true, {D::PostgreSQL, D::DuckDB}}});
  apply<bool>(s, d, {{&S::tilde_match_operators, false, {D::MySQL, D::SQLite}}});
  // Their ~ is one of the generic prefix operators, which bind below + - * / ^ (measured); both
  // parsers read it from here.
  apply<bool>(s, d, {{&S::tilde_takes_sums, true, {D::PostgreSQL, D::DuckDB}}});
  // ORDER BY +1 and ORDER BY -(+1) keep the rows' order there, where MariaDB and SQLite sort by the
  // first column (measured).
  apply<bool>(s, d, {{&S::unary_plus_is_operator, true, {D::PostgreSQL, D::DuckDB}}});
  // 5 | 6 & 3 is 3 there and 7 in MariaDB, 1 << 2 | 1 & 0 is 0 there (measured).
  apply<bool>(s, d, {{&S::bitwise_one_level, true, {D::PostgreSQL, D::DuckDB, D::SQLite}}});
  // MariaDB's ^ binds next to the signs: 5 ^ 2 + 1 is 8 there (measured).
  apply<bool>(s, d, {{&S::xor_binds_tightest, true, {D::MySQL}}});
  // 2 * 3 ^ 2 is 18, 2 ^ 3 ^ 2 is 64 and -2 ^ 2 is 4 in PostgreSQL and DuckDB (measured).
  apply<bool>(s, d, {{&S::caret_is_power, true, {D::PostgreSQL, D::DuckDB, D::Redshift}}});
  // Their documented operator levels put the bitwise & ^ | beside the binary + and -.
  apply<bool>(s, d, {{&S::bitwise_with_sums, true, {D::TSQL, D::Fabric}}});
  // ORDER BY TRUE sorts by the first column in MariaDB, GROUP BY TRUE groups by it (measured); in
  // SQLite TRUE is a constant key.
  apply<bool>(s, d, {{&S::boolean_literals_are_numbers, true, {D::MySQL}}});
  // ORDER BY 'x', 1.0 or NULL: "non-integer constant" in PostgreSQL (TRUE too) and DuckDB (TRUE is read
  // there); GROUP BY them only in PostgreSQL (measured).
  apply<bool>(s, d, {{&S::literal_sort_keys_refused, true, {D::PostgreSQL, D::DuckDB}}});
  apply<bool>(s, d, {{&S::literal_group_keys_refused, true, {D::PostgreSQL}}});
  // GROUP_CONCAT(w ORDER BY 1, id DESC) sorts by w in MariaDB, ORDER BY TRUE too (measured).
  apply<bool>(s, d, {{&S::aggregate_sort_places, true, {D::MySQL}}});
  // ... UNION ... ORDER BY 1 + 1: "invalid UNION/INTERSECT/EXCEPT ORDER BY clause", "does not match any column",
  // "Could not ORDER BY column" (measured); MariaDB takes it.
  apply<bool>(s, d, {{&S::set_operation_sort_keys_name_columns, true, {D::PostgreSQL, D::DuckDB, D::SQLite}}});
  // SELECT DISTINCT v ... ORDER BY 1 + 1, v: "ORDER BY expressions must appear in select list" (measured).
  apply<bool>(s, d, {{&S::distinct_sort_keys_selected, true, {D::PostgreSQL}}});
  // 0 = 2 > 1 is 1 in SQLite, 0 in MariaDB (measured); SQLite's = takes BETWEEN, IN and LIKE on its
  // level, left to right.
  apply<bool>(s, d, {{&S::relational_above_equality, true, {D::SQLite}}});
  // TRUE = 1 BETWEEN 0 AND 2 is TRUE there, 1 = 'a' LIKE 'b' compares 1 with the match (measured).
  apply<bool>(s, d, {{&S::predicates_above_comparisons, true, {D::PostgreSQL, D::DuckDB, D::MySQL}}});
  // TRUE = TRUE = TRUE and 1 < 2 = TRUE are syntax errors there (measured).
  apply<bool>(s, d, {{&S::comparisons_do_not_chain, true, {D::PostgreSQL, D::DuckDB}}});
  // id BETWEEN 1 AND 5 BETWEEN 0 AND 1 and id BETWEEN 0 AND 1 IN (0, 1) bound the first range by the second test
  // in MariaDB (measured).
  apply<bool>(s, d, {{&S::between_bound_takes_predicates, true, {D::MySQL}}});
  // id IS DISTINCT FROM 2 < 5 is id IS DISTINCT FROM TRUE there (measured).
  apply<bool>(s, d, {{&S::is_distinct_takes_comparisons, true, {D::PostgreSQL, D::DuckDB}}});
  // ~(5.0), 5.0 & 3 are refused there (measured); MariaDB and SQLite read a fraction as a number.
  apply<bool>(s, d, {{&S::bitwise_operands_whole, true, {D::PostgreSQL, D::DuckDB}}});
  // SQLite's ~(2.5) is ~2 and ~(-2.5) is ~(-2); MariaDB rounds instead (~(2.5) is ~3), measured.
  apply<bool>(s, d, {{&S::bitwise_cuts_fractions, true, {D::SQLite}}});
  apply<bool>(s, d, {{&S::bitwise_rounds_fractions, true, {D::MySQL}}});
  // || is OR in the default SQL mode of these; both parsers read it from here.
  apply<bool>(s, d, {{&S::pipes_concatenate, false, {D::MySQL, D::TiDB, D::Solr}}});
  // SELECT total = price * qty names the column total; both parsers read it from here.
  apply<bool>(s, d, {{&S::equals_column_alias, true, {D::TSQL, D::Fabric}}});
  // As MariaDB (for mysql) and DuckDB read it.
  apply<bool>(s, d, {{&S::having_outputs_first, true, {D::MySQL, D::DuckDB}}});
  // As MariaDB resolves it (shown on the engine).
  apply<bool>(s, d, {{&S::with_body_sees_siblings_first, true, {D::MySQL}}});
  // As DuckDB and SQLite resolve a name written before its entry (shown on the engines).
  apply<bool>(s, d, {{&S::recursive_with_sees_later_entries, false, {D::DuckDB}}});
  apply<bool>(s, d, {{&S::with_sees_later_entries, true, {D::SQLite}}});
  // InnoDB (MySQL's and MariaDB's) and TiDB.
  apply<bool>(s, d, {{&S::foreign_keys_make_indexes, true, {D::MySQL, D::TiDB}}});
  apply<bool>(s, d, {{&S::index_schema_on_name, true, {D::SQLite}}});
  // As each documents its identifiers' length (PostgreSQL's NAMEDATALEN - 1, MariaDB's 64).
  apply<std::uint8_t>(s, d,
                      {{&S::name_bytes_max, 63, {D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave}},
                       {&S::name_bytes_max, 64, {D::MySQL, D::TiDB, D::SingleStore}},
                       {&S::name_bytes_max, 127, {D::Redshift}},
                       {&S::name_bytes_max, 128, {D::TSQL, D::Fabric, D::Oracle, D::Exasol, D::Teradata}}});
  // DuckDB's planner scans the table for every shape an index serves (its own primary key's too);
  // the others have no plain CREATE INDEX (ClickHouse's asks for a skipping index's TYPE).
  apply<bool>(s, d,
              {{&S::plans_use_indexes, false,
                {D::DuckDB, D::BigQuery, D::Snowflake, D::Redshift, D::Athena, D::Presto, D::Trino, D::Spark,
                 D::Databricks, D::Hive, D::Druid, D::Dremio, D::Drill, D::Solr, D::Tableau, D::Dune, D::Exasol,
                 D::DataFusion, D::Fabric, D::ClickHouse}}});
  // As each documents it; Drill's is a function spelled in backticks, not the infix operator.
  apply<bool>(s, d,
              {{&S::ilike_operator, true,
                {D::Generic, D::PostgreSQL, D::Redshift, D::CockroachDB, D::Materialize, D::RisingWave, D::DuckDB,
                 D::Snowflake, D::ClickHouse, D::Spark, D::Databricks, D::DataFusion, D::Dremio}}});
  // JSON_UNQUOTE reads the JSON text null as any other scalar.
  apply<bool>(s, d, {{&S::json_null_unquotes_as_text, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // Snowflake's colon path answers a variant; Databricks' a STRING, as GET_JSON_OBJECT does.
  apply<bool>(s, d, {{&S::colon_path_gives_text, true, {D::Databricks}}});
  apply<ArrayText>(s, d,
                   {
                       {&S::array_text, ArrayText::Braces,
                        {D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave}},
                       {&S::array_text, ArrayText::Brackets, {D::DuckDB, D::Spark, D::Databricks}},
                       {&S::array_text, ArrayText::Json, {D::Snowflake}},
                   });
  apply<bool>(s, d, {{&S::identity_columns, false, {D::DuckDB}}});
  apply<bool>(s, d, {{&S::identity_integers_only, true,
                      {D::PostgreSQL, D::CockroachDB, D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks,
                       D::SQLite}}});
  apply<bool>(s, d, {{&S::identity_on_null, true, {D::Oracle}}});
  // Each has CREATE INDEX and refuses an index among a table's columns.
  apply<bool>(s, d, {{&S::table_index_elements, false, {D::PostgreSQL, D::SQLite, D::DuckDB, D::Oracle}}});
  apply<bool>(s, d, {{&S::key_prefix_lengths, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // MariaDB indexes no expression (MySQL's dialect is run on it).
  apply<bool>(s, d, {{&S::index_expression_keys, false, {D::MySQL}}});
  // What CREATE INDEX says beyond its key: where a target lacks one, the ones that only store or
  // find rows are dropped, and those that change which rows a unique index holds are refused.
  apply<bool>(s, d, {{&S::index_storage_words, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::duplicate_keys_ignored, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::type_change_sets_nullability, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::numbering_follows_given_values, true,
                      {D::MySQL, D::TiDB, D::SingleStore, D::SQLite, D::TSQL, D::Fabric}}});
  // MariaDB as it runs: after a numbered 1, a given -3 leaves the next row numbered 3 (after 1 and 2 numbered in one
  // statement, 3 as elsewhere).
  apply<bool>(s, d, {{&S::negative_id_moves_count, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::numbering_moved_by_setval, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::numbering_rewound_by_table_option, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::count_table_option, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::numbering_takes_zero, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::numbering_takes_null, true, {D::MySQL, D::TiDB, D::SingleStore, D::SQLite}}});
  // SQL Server's IDENTITY, as documented (no engine here runs it): an explicit value, DEFAULT and NULL
  // included, needs IDENTITY_INSERT.
  apply<bool>(s, d, {{&S::numbering_left_out, true, {D::TSQL, D::Fabric}}});
  // Redshift's IDENTITY(seed, step), as documented (no engine here runs it), takes no value either.
  apply<bool>(s, d, {{&S::numbering_refuses_given, true, {D::TSQL, D::Fabric, D::Redshift}}});
  apply<bool>(s, d, {{&S::truncate_restarts_numbering, true, {D::MySQL, D::TiDB, D::SingleStore, D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::truncate_identity_clause, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::truncate_statement, false, {D::SQLite}}});
  apply<bool>(s, d, {{&S::truncate_one_table, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::definitions_commit, true, {D::MySQL, D::TiDB, D::SingleStore, D::Oracle}}});
  apply<bool>(s, d, {{&S::rollback_takes_back_numbers, true, {D::SQLite}}});
  apply<bool>(s, d, {{&S::update_leaves_numbering, true, {D::SQLite}}});
  apply<bool>(s, d, {{&S::index_concurrently, true, {D::PostgreSQL, D::CockroachDB}}});
  apply<bool>(s, d, {{&S::column_on_update, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::referential_actions, false, {D::DuckDB}}});
  apply<bool>(s, d, {{&S::fulltext_indexes, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::spatial_indexes, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::alter_table_renames_index, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::index_names_per_table, true,
                      {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::default_constraints, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::session_options, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::storage_engines, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::client_variables, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}}});
  apply<bool>(s, d, {{&S::dbcc_statements, true, {D::TSQL, D::Fabric}}});
  // PostgreSQL 15's (the engine runs); MariaDB, SQLite and DuckDB refuse the words.
  apply<bool>(s, d, {{&S::nulls_not_distinct_keys, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::keys_of_indexes, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::insert_overriding, true, {D::PostgreSQL}}});
  // SQLite's ALTER TABLE renames and adds or drops columns only; DuckDB's adds no constraint but a
  // primary key.
  apply<bool>(s, d, {{&S::alter_adds_constraints, false, {D::SQLite, D::DuckDB}}});
  apply<bool>(s, d, {{&S::alter_adds_keys, false, {D::SQLite}}});
  // SQLite adds no column of a UNIQUE or PRIMARY KEY, DuckDB none with any constraint (the engines run).
  apply<bool>(s, d, {{&S::added_column_keys, false, {D::SQLite, D::DuckDB}}});
  apply<bool>(s, d, {{&S::added_column_rules, false, {D::DuckDB}}});
  apply<bool>(s, d, {{&S::alter_one_action, true, {D::SQLite, D::DuckDB}}});
  apply<bool>(s, d, {{&S::added_default_constant_only, true, {D::SQLite}}});
  apply<bool>(s, d, {{&S::added_default_fills_rows, false, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::added_column_if_not_exists, false, {D::SQLite, D::TSQL, D::Fabric, D::Oracle}}});
  // MariaDB's (the engine runs).
  apply<bool>(s, d, {{&S::skipped_column_keeps_keys, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::alter_renames_alone, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::alter_drops_primary_key, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::alter_drops_index, true, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}}});
  apply<bool>(s, d, {{&S::alter_drops_foreign_key, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // MariaDB's (the engine runs): its DROP CONSTRAINT drops a unique index CREATE INDEX made.
  apply<bool>(s, d, {{&S::drops_reach_any_key, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::constraint_names_made_up, true, {D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave, D::Redshift}}});
  apply<bool>(s, d, {{&S::index_names_made_up, true, {D::PostgreSQL, D::CockroachDB, D::Materialize}}});
  // The names the engines give (PostgreSQL's and MariaDB's run here); SQLite's and DuckDB's keys made
  // with the table are not dropped by name at all.
  apply<KeyNaming>(s, d, {{&S::key_naming, KeyNaming::TableColumns, {D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave, D::Redshift}},
                          {&S::key_naming, KeyNaming::FirstColumn, {D::MySQL, D::TiDB}}});
  // MariaDB's error 1170 (the engine runs); the other two keep MySQL's rule.
  apply<bool>(s, d, {{&S::long_text_keys_refused, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  // MariaDB's default collations (the engine runs): a unique key refuses 'ABC' beside 'abc', and, PAD SPACE,
  // 'abc ' too; only its NO PAD binary collation keeps them apart. SingleStore's default collation is
  // case-blind as documented, and it has no NO PAD one.
  apply<bool>(s, d, {{&S::text_keys_ignore_case, true, {D::MySQL, D::SingleStore}}});
  apply<std::string_view>(s, d, {{&S::key_text_collation, "utf8mb4_nopad_bin", {D::MySQL}}});
  apply<bool>(s, d, {{&S::char_is_variable_text, true, {D::DuckDB, D::SQLite}}});
  apply<bool>(s, d, {{&S::table_locks_statement, true, {D::MySQL}}});
  apply<bool>(s, d, {{&S::index_upkeep_switch, true, {D::MySQL}}});
  // MariaDB refuses CONSTRAINT n before a column's PRIMARY KEY, UNIQUE, NOT NULL and CHECK alike (the engine
  // runs); the other two read a column as MySQL does.
  apply<bool>(s, d, {{&S::column_constraints_unnamed, true, {D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::alter_column_actions, false, {D::SQLite}}});
  apply<bool>(s, d, {{&S::constraints_switch_off, true, {D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::index_include_columns, true, {D::PostgreSQL, D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::partial_indexes, true, {D::PostgreSQL, D::CockroachDB, D::SQLite, D::TSQL, D::Fabric}}});
  apply<bool>(s, d, {{&S::index_methods, false, {D::SQLite, D::DuckDB, D::MySQL, D::TiDB, D::SingleStore}}});
  apply<bool>(s, d, {{&S::index_nulls_order, true,
                      {D::PostgreSQL, D::CockroachDB, D::Oracle, D::DuckDB}}});
  apply<bool>(s, d, {{&S::index_opclasses, true, {D::PostgreSQL, D::CockroachDB}}});
  // Their key constraints list bare columns; the order belongs to an index.
  apply<bool>(s, d, {{&S::key_parts_take_order, false,
                      {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::DuckDB}}});
  apply<bool>(s, d, {{&S::vector_distance_operators, true, {D::PostgreSQL}}});
  apply<bool>(s, d, {{&S::jsonb_key_operators, true,
                      {D::Generic, D::PostgreSQL, D::CockroachDB, D::Materialize, D::RisingWave}}});
  // MariaDB and MySQL refuse it ("LIMIT & IN/ALL/ANY/SOME subquery").
  apply<bool>(s, d, {{&S::limit_in_quantified_subquery, false, {D::MySQL}}});
  return s;
}

}  // namespace

const DialectSemantics& dialect_semantics(std::optional<DialectType> d) {
  static const DialectSemantics kNone{};
  static const std::array<DialectSemantics, kDialectCount> kAll = [] {
    std::array<DialectSemantics, kDialectCount> all{};
    for (DialectType x : kAllDialects) all[static_cast<std::size_t>(x)] = build(x);
    return all;
  }();
  if (!d || static_cast<std::size_t>(*d) >= kDialectCount) return kNone;
  return kAll[static_cast<std::size_t>(*d)];
}

}  // namespace vernatic

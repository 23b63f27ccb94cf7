// The per-dialect generator settings, shared read-only by every generator of one dialect, and the
// dialect facts of the generator: the spellings and forms that follow from the target dialect
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/dialects/dialect_type.hpp"

namespace vernatic {

// What happens to forms the target dialect cannot express; any other value acts as Warn.
enum class UnsupportedLevel : std::uint8_t { Warn = 1, FailAtEnd = 2, FailImmediately = 3 };

// Case of function names: 0 upper, 1 lower, 2 as written.
enum class FunctionNameCase : std::uint8_t { Upper = 0, Lower = 1, AsWritten = 2 };

// Each entry is X(type, field, default), in the record's order. The defaults are the settings of
// no dialect; the generic dialect's settings equal them.
#define QL_GENERATOR_SETTINGS(X)                                        \
  X(char32_t, identifier_quote_start, U'"')                             \
  X(char32_t, identifier_quote_end, U'"')                               \
  X(std::string_view, indent, "  ")                                     \
  X(std::string_view, tablesample_seed_keyword, "SEED")                 \
  X(std::string_view, tablesample_keyword, "TABLESAMPLE")               \
  X(std::string_view, json_key_value_separator, ":")                    \
  X(std::string_view, insert_overwrite, " OVERWRITE TABLE")             \
  X(std::string_view, properties_keyword, "WITH")                       \
  X(std::string_view, struct_field_separator, " ")                      \
  X(std::size_t, max_text_width, 80)                                    \
  X(std::size_t, max_unsupported, 3)                                    \
  X(char32_t, identifier_quote_char, U'"')                              \
  X(bool, pretty, false)                                                \
  X(bool, uppercase_keywords, true)                                     \
  X(bool, lowercase_identifiers, false)                                 \
  X(bool, identifiers_can_start_with_digit, false)                      \
  X(bool, always_quote_identifiers, false)                              \
  X(bool, postfix_not, false)                                           \
  X(bool, nulls_ordering_supported, true)                               \
  X(bool, null_treatment_inside_call, false)                            \
  X(bool, limit_fold_constants, false)                                  \
  X(bool, single_string_interval, false)                                \
  X(bool, interval_plural_units, true)                                  \
  X(bool, cte_recursive_keyword, true)                                  \
  X(bool, lateral_left_join, true)                                      \
  X(bool, tablesample_size_parens, true)                                \
  X(bool, tablesample_before_alias, false)                              \
  X(bool, multi_arg_distinct, true)                                     \
  X(bool, lock_clauses, true)                                           \
  X(bool, table_alias_columns, true)                                    \
  X(bool, join_hints, true)                                             \
  X(bool, aggregate_distinct_flag, true)                                \
  X(bool, outer_join_marker, false)                                     \
  X(bool, table_constraint_flag, false)                                 \
  X(bool, alter_add_column_keyword, true)                               \
  X(bool, table_copy_keyword, true)                                     \
  X(bool, timestamp_tz_long_form, false)                                \
  X(bool, unnest_with_ordinality, true)                                 \
  X(bool, window_frame_lowercase, false)                                \
  X(bool, frame_bound_alternate_form, false)                            \
  X(bool, merge_matched_by_qualifier, true)                             \
  X(bool, function_body_as, true)                                       \
  X(bool, parameter_default_equals, false)                              \
  X(bool, computed_column_keeps_type, true)                             \
  X(bool, pivot_alias_literal_as_identifier, true)                      \
  X(bool, struct_curly_braces, false)                                   \
  X(bool, array_bracket_only, false)                                    \
  X(bool, comment_property_equals, true)                                \
  X(FunctionNameCase, function_name_case, FunctionNameCase::Upper)      \
  X(UnsupportedLevel, unsupported_level, UnsupportedLevel::Warn)        \
  X(std::optional<DialectType>, dialect, std::nullopt)                  \
  X(std::optional<DialectType>, source_dialect, std::nullopt)

// ---------------------------------------------------------------- dialect facts

// How the characters of a quoted string are escaped.
enum class StringEscapes : std::uint8_t { Doubling, Redshift, MySQL, Hive, Snowflake, BigQuery, ClickHouse, Drill };

// How a typed literal is written: DATE '...', CAST('...' AS type), or a conversion function.
enum class LiteralForm : std::uint8_t { Keyword, Cast, Function };

// Where NULLs sort when an ORDER BY item does not say.
enum class NullOrdering : std::uint8_t {
  NullsSmall,  // first ascending, last descending
  NullsLast,   // last in both directions
  NullsLarge,  // last ascending, first descending
};

// Where a FETCH FIRST n is written as LIMIT n: nowhere, only as a clause of a SELECT, or also as a
// node of its own.
enum class FetchAsLimit : std::uint8_t { Never, InSelect, Always };

// What a SELECT's TOP becomes.
enum class TopClause : std::uint8_t {
  ModifiedOnly,  // kept only when it has PERCENT or WITH TIES and there is no LIMIT; else LIMIT
  Kept,          // kept as TOP
  AsLimit,       // written as LIMIT; PERCENT and WITH TIES are refused
};

// The order and spelling of LIMIT and OFFSET.
enum class RowLimitForm : std::uint8_t {
  LimitOffset,  // LIMIT n OFFSET m
  OffsetLimit,  // OFFSET m LIMIT n
  OffsetFetch,  // TOP n, or OFFSET m ROWS FETCH NEXT n ROWS ONLY; a FETCH needs an ORDER BY
};

// How the || operator node is written.
enum class ConcatForm : std::uint8_t { Pipes, ConcatCall, OrKeyword };

// How EXCEPT and its quantifier are spelled.
enum class ExceptForm : std::uint8_t {
  Plain,            // EXCEPT [ALL | DISTINCT], as the tree holds it
  DistinctDefault,  // EXCEPT ALL, else EXCEPT DISTINCT: the quantifier is never left out
  Minus,            // MINUS, except that EXCEPT ALL stays
  NoAll,            // EXCEPT [DISTINCT]: ALL is dropped
};

// How a LATERAL VIEW over a generator call is written.
enum class LateralViewForm : std::uint8_t {
  View,    // LATERAL VIEW [OUTER] call alias AS columns
  Join,    // CROSS JOIN LATERAL call, or LEFT JOIN LATERAL call ... ON TRUE
  Unnest,  // as Join, with the exploding calls written as UNNEST
};

// The method word of a sample whose source named none.
enum class SampleDefaultMethod : std::uint8_t {
  None,                  // none
  Bernoulli,             // BERNOULLI, whatever the method
  BernoulliIfBernoulli,  // BERNOULLI when the method is Bernoulli
};

// When a sample writes the unit (PERCENT or ROWS) after its size.
enum class SampleUnit : std::uint8_t {
  WhenStated,  // when the source put a unit after the size or named the method
  AfterSize,   // only when the source put a unit after the size
  Always,
};

// How the SYSDATE pseudocolumn is written.
enum class SysdateForm : std::uint8_t { Sysdate, CurrentTimestamp, CurrentTimestampCall };

// Each entry is X(type, fact, value of no dialect), grouped by the writers that read them. The
// generic dialect takes the values of no dialect.
#define QL_GENERATOR_FACTS(X)                                                \
  /* strings and numbers */                                                  \
  X(StringEscapes, string_escapes, StringEscapes::Doubling)                  \
  X(bool, ddl_hive_quoting, false)                                           \
  X(bool, national_string_prefix, true)                                      \
  X(bool, triple_quoted_as_plain_string, false)                              \
  X(std::string_view, escape_string_prefix, "E'")                            \
  X(bool, escape_string_backslash_quote, false)                              \
  X(bool, dollar_string_backslash_escapes, false)                            \
  X(bool, raw_string_backslash_escapes, false)                               \
  X(bool, raw_string_backslash_quote, false)                                 \
  X(bool, number_keeps_underscores, false)                                   \
  X(bool, hex_number_as_identifier, false)                                   \
  X(bool, hex_number_keeps_0x, false)                                        \
  X(bool, hex_string_upper_x, false)                                         \
  X(bool, boolean_as_number, false)                                          \
  /* date and time literals */                                               \
  X(LiteralForm, date_literal, LiteralForm::Keyword)                         \
  X(LiteralForm, time_literal, LiteralForm::Keyword)                         \
  X(LiteralForm, timestamp_literal, LiteralForm::Keyword)                    \
  X(std::string_view, timestamp_cast_type, "TIMESTAMP")                      \
  X(std::string_view, timestamp_zone_cast_type, "")                          \
  X(bool, timestamp_epoch_keyword, false)                                    \
  X(LiteralForm, datetime_literal, LiteralForm::Keyword)                     \
  X(std::string_view, datetime_cast_type, "DATETIME")                        \
  /* names */                                                                \
  X(bool, quote_0x_prefixed_names, false)                                    \
  X(bool, reserved_identifiers_upper, false)                                 \
  X(bool, local_qualifier_upper, false)                                      \
  X(bool, relation_alias_as, true)                                           \
  X(bool, table_alias_as_always, true)                                       \
  X(bool, system_time_after_alias, false)                                    \
  X(bool, index_hints_after_alias, false)                                    \
  X(bool, table_final_keyword, false)                                        \
  X(bool, cast_member_colon, false)                                          \
  X(bool, alias_column_list, true)                                           \
  X(std::string_view, star_except_keyword, "EXCEPT")                         \
  /* operators */                                                            \
  X(ConcatForm, dpipe_form, ConcatForm::Pipes)                               \
  X(bool, pretty_logical_breaks, false)                                      \
  /* FROM, joins and sort items */                                           \
  X(bool, comma_join_as_cross_join, false)                                   \
  X(bool, from_values_parens, false)                                         \
  X(bool, join_strictness_words, false)                                      \
  X(bool, apply_join_keywords, true)                                         \
  X(NullOrdering, null_ordering, NullOrdering::NullsSmall)                   \
  X(bool, nulls_clause_needs_support, false)                                 \
  X(bool, order_by_drops_nulls_last, false)                                  \
  X(bool, order_by_tuple_forms, false)                                       \
  /* SELECT clauses and row limits */                                        \
  X(bool, select_exclude, false)                                             \
  X(TopClause, top_clause, TopClause::ModifiedOnly)                          \
  X(RowLimitForm, row_limit_form, RowLimitForm::LimitOffset)                 \
  X(FetchAsLimit, fetch_as_limit, FetchAsLimit::Never)                       \
  X(bool, fetch_modifiers, true)                                             \
  X(bool, limit_by_settings_format, false)                                   \
  X(bool, option_clause, false)                                              \
  /* WITH and set operations */                                              \
  X(bool, cte_column_list, true)                                             \
  X(bool, cte_expression_form, false)                                        \
  X(bool, cte_values_as_select, false)                                       \
  X(ExceptForm, except_form, ExceptForm::Plain)                              \
  /* lateral views, sampling and the other query clauses */                  \
  X(LateralViewForm, lateral_view_form, LateralViewForm::View)               \
  X(bool, inline_as_unnest_max_depth, false)                                 \
  X(bool, sample_method_word, true)                                          \
  X(SampleDefaultMethod, sample_default_method, SampleDefaultMethod::None)   \
  X(SampleUnit, sample_unit, SampleUnit::WhenStated)                         \
  X(bool, sample_offset, false)                                              \
  X(bool, sample_seed_keyword_kept, true)                                    \
  X(bool, connect_by, true)                                                  \
  X(bool, match_recognize, false)                                            \
  X(bool, version_for_keyword, true)                                         \
  X(bool, offset_node_rows, false)                                           \
  X(SysdateForm, sysdate_form, SysdateForm::Sysdate)

// The generator's dialect facts of one dialect. One read-only value per dialect, built once.
struct GeneratorDialectFacts {
#define QL_GENERATOR_FACT_FIELD(type, name, value) type name = value;
  QL_GENERATOR_FACTS(QL_GENERATOR_FACT_FIELD)
#undef QL_GENERATOR_FACT_FIELD

  bool operator==(const GeneratorDialectFacts&) const = default;
};

// The facts of a dialect; no dialect and the generic dialect share the default value.
const GeneratorDialectFacts& generator_dialect_facts(std::optional<DialectType> d);

// ---------------------------------------------------------------- settings record

struct GeneratorConfig {
#define QL_GENERATOR_SETTING_FIELD(type, name, value) type name = value;
  QL_GENERATOR_SETTINGS(QL_GENERATOR_SETTING_FIELD)
#undef QL_GENERATOR_SETTING_FIELD

  // The facts of `dialect`. They are not fields: settings built for a dialect, or defaults that
  // carry only its id, always agree with the dialect.
  const GeneratorDialectFacts& facts() const { return generator_dialect_facts(dialect); }

  bool operator==(const GeneratorConfig&) const = default;
};

// The settings a dialect's builder makes (the generic one leaves `dialect` empty).
GeneratorConfig build_generator_config(DialectType d);

// Every setting and every fact of one dialect, one "name = value" line each, in record order.
std::string generator_settings_dump(DialectType d);

}  // namespace vernatic

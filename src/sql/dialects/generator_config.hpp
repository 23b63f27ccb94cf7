// The per-dialect generator settings, shared read-only by every generator of one dialect.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/dialect_type.hpp"

namespace vernatic {

// What happens to forms the target dialect cannot express; any other value acts as Warn.
enum class UnsupportedLevel : std::uint8_t { Warn = 1, FailAtEnd = 2, FailImmediately = 3 };

// Case of function names: 0 upper, 1 lower, 2 as written.
enum class FunctionNameCase : std::uint8_t { Upper = 0, Lower = 1, AsWritten = 2 };

// The defaults are the settings of no dialect; the generic dialect's settings equal them.
struct GeneratorConfig {
  char32_t identifier_quote_start = U'"';
  char32_t identifier_quote_end = U'"';
  std::string_view indent = "  ";
  std::string_view tablesample_seed_keyword = "SEED";
  std::string_view tablesample_keyword = "TABLESAMPLE";
  std::string_view json_key_value_separator = ":";
  std::string_view insert_overwrite = " OVERWRITE TABLE";
  std::string_view properties_keyword = "WITH";
  std::string_view struct_field_separator = " ";
  std::size_t max_text_width = 80;
  std::size_t max_unsupported = 3;
  char32_t identifier_quote_char = U'"';
  bool pretty = false;
  bool uppercase_keywords = true;
  bool lowercase_identifiers = false;
  bool identifiers_can_start_with_digit = false;
  bool always_quote_identifiers = false;
  bool postfix_not = false;
  bool nulls_ordering_supported = true;
  bool null_treatment_inside_call = false;
  bool limit_fold_constants = false;
  bool single_string_interval = false;
  bool interval_plural_units = true;
  bool cte_recursive_keyword = true;
  bool lateral_left_join = true;
  bool tablesample_size_parens = true;
  bool tablesample_before_alias = false;
  bool multi_arg_distinct = true;
  bool lock_clauses = true;
  bool table_alias_columns = true;
  bool join_hints = true;
  bool aggregate_distinct_flag = true;
  bool outer_join_marker = false;
  bool table_constraint_flag = false;
  bool alter_add_column_keyword = true;
  bool table_copy_keyword = true;
  bool timestamp_tz_long_form = false;
  bool unnest_with_ordinality = true;
  bool window_frame_lowercase = false;
  bool frame_bound_alternate_form = false;
  bool merge_matched_by_qualifier = true;
  bool function_body_as = true;
  bool parameter_default_equals = false;
  bool computed_column_keeps_type = true;
  bool pivot_alias_literal_as_identifier = true;
  bool struct_curly_braces = false;
  bool array_bracket_only = false;
  bool comment_property_equals = true;
  FunctionNameCase function_name_case = FunctionNameCase::Upper;
  UnsupportedLevel unsupported_level = UnsupportedLevel::Warn;
  std::optional<DialectType> dialect;
  std::optional<DialectType> source_dialect;

  bool operator==(const GeneratorConfig&) const = default;
};

// The settings a dialect's builder makes (the generic one leaves `dialect` empty).
GeneratorConfig build_generator_config(DialectType d);

}  // namespace vernatic

// How each dialect spells and shapes the function calls whose form differs between dialects:
// the names that change, and the argument layouts that change. One read-only record per
// dialect, built once from the rows of generator_functions.cpp; the function writers read it
// and never test which dialect they write for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/dialect_type.hpp"

namespace vernatic {

// The three spellings of a JSON parse call.
enum class ParseJsonForm : std::uint8_t { Call, CastToJson, ArgumentOnly };
// Where SUBSTRING takes FROM ... FOR: when the source had it, never, or always.
enum class SubstringForm : std::uint8_t { AsParsed, Comma, FromFor };
// LOG with a base: the base first, the value first, or the base first with LOG10 and LOG2
// for the literal bases 10 and 2.
enum class LogForm : std::uint8_t { BaseFirst, ValueFirst, ShortNames };
// A random value without bounds: RAND(seed), RANDOM(seed), or RANDOM() that drops the seed.
enum class RandForm : std::uint8_t { Rand, Random, RandomUnseeded };
// DATE_PART(part, x): a call as written, EXTRACT with the part's text lowered, DATEPART, or
// EXTRACT with a date literal cast.
enum class DatePartForm : std::uint8_t { Call, ExtractLowerPart, DatePartCall, ExtractDateCast };
// STRUCT(...) calls: kept as a call, OBJECT_CONSTRUCT pairs, a {'k': v} literal, a typed ROW
// cast when every field is named, or a plain ROW of the values.
enum class StructCallForm : std::uint8_t { Call, ObjectConstruct, Braces, TypedRow, Row };

// A regular-expression match without flags: REGEXP_LIKE(...), or the ~, REGEXP_LIKE, RLIKE or
// REGEXP operator; or REGEXP(...) with or without flags.
enum class RegexpLikeForm : std::uint8_t { Call, Tilde, RegexpLikeOperator, Rlike, RegexpCall, RegexpOperator };
// A case-insensitive match: the REGEXP_ILIKE operator, ~* without a flag, REGEXP_LIKE or
// REGEXP_MATCHES with the flag (i by default), or RLIKE or REGEXP with the pattern led by (?i).
enum class RegexpILikeForm : std::uint8_t {
  IlikeOperator,
  TildeStar,
  LikeCallWithFlag,
  MatchesCallWithFlag,
  RlikeInlineFlag,
  RegexpInlineFlag
};

// Where a substring occurs: STRPOS(s, sub), POSITION(sub IN s), INSTR(s, sub), CHARINDEX(sub, s),
// POSITION(s, sub) or LOCATE(sub, s), each with its own optional arguments.
enum class StrPositionForm : std::uint8_t { Strpos, PositionIn, Instr, Charindex, PositionCall, Locate };

// An array written in bracket notation: ARRAY[...], ARRAY(...) or bare [...].
enum class ArrayBracketForm : std::uint8_t { KeywordParens, KeywordBrackets, Bare };

// The names of JSON_EXTRACT and JSON_EXTRACT_SCALAR calls: as written, or the path functions
// (JSON_EXTRACT_PATH and JSON_EXTRACT_PATH_TEXT, or JSON_EXTRACT_PATH_TEXT for both) with the
// path split into key arguments.
enum class JsonExtractNames : std::uint8_t { AsWritten, PathAndPathText, PathText };

// The byte count of a text: NAME(x), NAME(CAST(x AS BLOB)) where NAME counts the bytes of binary
// values only, or NAME(TO_UTF8(x)) where texts have no byte count of their own.
enum class ByteLengthForm : std::uint8_t { Call, CallOfBlob, CallOfUtf8 };

// Each entry is X(type, field, value of no dialect).
#define QL_FUNCTION_FORMS(X)                                           \
  /* names */                                                          \
  X(std::string_view, day_of_week, "DAYOFWEEK")                        \
  X(std::string_view, day_of_month, "DAYOFMONTH")                      \
  X(std::string_view, day_of_year, "DAYOFYEAR")                        \
  X(std::string_view, week_of_year, "WEEK_OF_YEAR")                    \
  X(std::string_view, if_null, "IFNULL")                               \
  X(std::string_view, starts_with, "STARTS_WITH")                      \
  X(std::string_view, ends_with, "ENDS_WITH")                          \
  X(std::string_view, type_of, "TYPEOF")                              \
  X(std::string_view, row_number, "ROW_NUMBER")                        \
  /* the character count of a text, and its byte count */             \
  X(std::string_view, char_length, "LENGTH")                           \
  X(std::string_view, byte_length, "OCTET_LENGTH")                     \
  X(ByteLengthForm, byte_length_form, ByteLengthForm::Call)            \
  X(std::string_view, substring, "SUBSTRING")                          \
  X(std::string_view, ceil, "CEIL")                                    \
  X(std::string_view, ln, "LN")                                        \
  X(std::string_view, power, "POWER")                                  \
  X(std::string_view, safe_add, "SAFE_ADD")                            \
  X(std::string_view, safe_multiply, "SAFE_MULTIPLY")                  \
  X(std::string_view, safe_subtract, "SAFE_SUBTRACT")                  \
  X(std::string_view, parse_json, "PARSE_JSON")                        \
  X(std::string_view, array_sum, "ARRAY_SUM")                          \
  X(bool, array_sum_as_written, false)                                 \
  X(std::string_view, uuid_string, "")                                 \
  /* shapes */                                                         \
  X(ParseJsonForm, parse_json_form, ParseJsonForm::Call)               \
  X(bool, initcap_as_regexp, false)                                    \
  X(bool, array_compact_as_filter, false)                              \
  X(bool, trim_characters_standard, false)                             \
  X(SubstringForm, substring_form, SubstringForm::AsParsed)            \
  X(bool, position_string_first, false)                                \
  X(LogForm, log_form, LogForm::BaseFirst)                             \
  X(bool, power_operator, false)                                       \
  X(bool, mod_operator, false)                                         \
  X(std::string_view, mod_operator_symbol, "%")                        \
  X(RandForm, rand_form, RandForm::Rand)                               \
  X(bool, to_map_braces, false)                                        \
  X(ArrayBracketForm, array_bracket_form, ArrayBracketForm::KeywordParens) \
  X(bool, array_keyword_parens, false)                                 \
  X(bool, array_of_query_parens, false)                                \
  X(bool, array_struct_names_filled, false)                            \
  X(bool, str_to_map_default_delimiters, false)                        \
  X(bool, struct_extract_call, false)                                  \
  X(bool, euclidean_distance_operator, false)                          \
  X(bool, list_brackets, false)                                        \
  X(bool, json_extract_path_operator, false)                           \
  X(bool, json_arrow_operators, false)                                 \
  /* -x -> p reads as (-x) -> p: a prefix operator's arrow operand needs brackets */ \
  X(bool, json_arrow_below_prefix_operators, false)                    \
  X(bool, json_hash_arrow_operator, false)                             \
  /* j -> k = v reads as j -> (k = v): a -> under any other operator needs brackets */ \
  X(bool, json_arrow_binds_loosest, false)                             \
  X(JsonExtractNames, json_extract_names, JsonExtractNames::AsWritten) \
  X(bool, json_extract_unwraps_json_cast, false)                       \
  /* no call answers an extracted value as JSON (an arrow's -> has no form) */ \
  X(bool, json_value_extraction_absent, false)                         \
  /* the quote of a bracketed key in a GET_JSON_OBJECT path; 0: no quoted keys */ \
  X(char, json_path_key_quote, 0)                                      \
  X(bool, variant_extract_colon, false)                                \
  X(bool, json_object_pairs_comma, false)                              \
  /* JSON_OBJECT(k, v, ...) as JSON_BUILD_OBJECT(k, v, ...): a PostgreSQL before 16 */ \
  X(bool, json_object_as_build_object, false)                          \
  X(StrPositionForm, str_position_form, StrPositionForm::Strpos)      \
  X(bool, match_against_operator, false)                               \
  X(RegexpLikeForm, regexp_like_form, RegexpLikeForm::Call)            \
  X(RegexpILikeForm, regexp_ilike_form, RegexpILikeForm::IlikeOperator) \
  /* fuzz findings: whether the target reads the infix REGEXP_ILIKE back */ \
  X(bool, regexp_ilike_infix_read, false)                              \
  /* calls by name */                                                  \
  X(bool, session_names_with_parens, false)                            \
  /* SESSION_USER and SYSTEM_USER are calls only; CURRENT_USER is a keyword too */ \
  X(bool, session_user_only_called, false)                             \
  X(bool, table_flatten_one_line, false)                               \
  X(bool, array_construct_compact_as_filter, false)                    \
  X(bool, to_variant_array_construct, false)                           \
  X(bool, generator_named_arguments, false)                            \
  X(bool, concat_as_pipes, false)                                      \
  X(bool, date_calls_with_unit_keyword, false)                         \
  X(DatePartForm, date_part_form, DatePartForm::Call)                  \
  X(bool, date_add_interval_operator, false)                           \
  X(bool, dremio_date_calls, false)                                    \
  X(bool, date_add_bigint_amount, false)                               \
  X(bool, try_argument_only, false)                                    \
  X(bool, start_of_day_as_date_trunc, false)                           \
  X(bool, str_to_date_week_codes, false)                               \
  X(StructCallForm, struct_call_form, StructCallForm::Call)

struct FunctionForms {
#define QL_FUNCTION_FORM_FIELD(type, name, value) type name = value;
  QL_FUNCTION_FORMS(QL_FUNCTION_FORM_FIELD)
#undef QL_FUNCTION_FORM_FIELD

  bool operator==(const FunctionForms&) const = default;
};

// The forms of a dialect; no dialect has the defaults.
const FunctionForms& function_forms(std::optional<DialectType> d);

}  // namespace vernatic

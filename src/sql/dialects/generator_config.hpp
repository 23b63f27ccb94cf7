// The per-dialect generator settings, shared read-only by every generator of one dialect, and the
// dialect facts of the generator: the spellings and forms that follow from the target dialect
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/dialect_type.hpp"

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
  X(bool, interval_span_underscore, false)                              \
  X(bool, cte_recursive_keyword, true)                                  \
  X(bool, lateral_left_join, true)                                      \
  X(bool, tablesample_size_parens, true)                                \
  X(bool, tablesample_before_alias, false)                              \
  X(bool, multi_arg_distinct, true)                                     \
  X(bool, lock_clauses, true)                                           \
  /* the share lock is written LOCK IN SHARE MODE; else FOR SHARE */    \
  X(bool, share_lock_in_share_mode, false)                              \
  /* FOR NO KEY UPDATE and FOR KEY SHARE are read; else FOR UPDATE and */ \
  /* the share lock, which hold the same rows and more */               \
  X(bool, lock_key_strength, true)                                      \
  /* a lock names the tables it holds (OF t); else it holds every */    \
  /* table the query reads */                                          \
  X(bool, lock_of_tables, true)                                         \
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

// How the characters of a quoted string are escaped. A dialect whose reader keeps a backslash as
// written (Drill among them) doubles quotes only.
enum class StringEscapes : std::uint8_t { Doubling, Redshift, MySQL, Hive, Snowflake, BigQuery, ClickHouse };

// How a ROLLUP over a whole GROUP BY list is written.
enum class RollupForm : std::uint8_t { AsWritten, WithModifier, Call };

// How a text split at a separator is sliced and joined again: no such form, PostgreSQL's arrays
// (a slice from an end counted by CARDINALITY), or DuckDB's lists (a slice counts from the end).
enum class SplitSliceForm : std::uint8_t { None, Arrays, Lists };

// How a typed literal is written: DATE '...', CAST('...' AS type), or a conversion function.
// How a typed date or time literal is written: DATE '...', CAST('...' AS DATE), TO_DATE('...'), or
// the bare text where the engine keeps dates as text and reads a cast to its types as a number.
enum class LiteralForm : std::uint8_t { Keyword, Cast, Function, Text };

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

// How the || operator node is written: a || b, CONCAT(a, b), a OR b, or a + b.
enum class ConcatForm : std::uint8_t { Pipes, ConcatCall, OrKeyword, PlusOperator };

// How an integer division is written: a DIV b, a // b, DIV(a, b), or CAST(a / b AS BIGINT) where
// the target's / cuts a quotient of whole numbers toward zero and keeps the fraction of others.
enum class IntDivForm : std::uint8_t { DivOperator, DoubleSlash, DivCall, TruncatedQuotient };

// How a hexadecimal string is written: x'41', X'41', or 0x41.
enum class HexStringForm : std::uint8_t { LowerX, UpperX, ZeroX };

// ---- data types

// How a type name is spelled: as a keyword (in the keyword case), exactly as given, or as given
// inside ClickHouse's Nullable(...) while the Nullable wrapping is on.
enum class TypeNameForm : std::uint8_t {
  Keyword,
  AsIs,
  Nullable,          // Nullable(name), then the arguments
  NullableWithArgs,  // Nullable(name(args))
};

// What follows a type name: nothing (a size or precision in the tree is dropped), "(n)", the
// VARCHAR length form ("(n)", or "((n))" for a length the source doubled the parentheses of), or
// "(p[, s])".
enum class TypeArgs : std::uint8_t { None, Size, VarCharLength, PrecisionScale };

// One dialect's spelling of a scalar data type. An empty name leaves the choice to the writer.
struct TypeName {
  std::string_view name = {};
  TypeArgs args = TypeArgs::None;
  TypeNameForm form = TypeNameForm::Keyword;
  // The name instead of `name` when the type carries a size (CHAR(n) but STRING).
  std::string_view sized = {};
  // A keyword after the arguments (" WITH TIME ZONE").
  std::string_view suffix = {};

  bool operator==(const TypeName&) const = default;
};

// How an ARRAY type is written: ARRAY<e>, ARRAY(e), e[] (or e[n]), or a fixed replacement name.
enum class ArrayTypeForm : std::uint8_t { AngleBrackets, Parens, Postfix, Replaced };
// How a MAP type is written: MAP<k, v>, MAP(k, v), MAP[k => v].
enum class MapTypeForm : std::uint8_t { AngleBrackets, Parens, Arrow };
// How a STRUCT type is written: STRUCT<a T> unless the tree marks it nested, always STRUCT<a T>,
// or always NAME(a T).
enum class StructTypeForm : std::uint8_t { AngleUnlessNested, Angle, Parens };
// How a spatial type is written: with its "(subtype, srid)" suffix, bare, or as a subtype
// followed by "SRID n".
enum class SpatialTypeForm : std::uint8_t { Suffix, Bare, SridKeyword };

// ---- casts, conditionals and literals of structured values

// The spelling of a TRY_CAST: TRY_CAST(...), a plain CAST(...), or TRYCAST(...).
enum class TryCastForm : std::uint8_t { TryCast, Cast, TryCastWord };
// An IF function: as a CASE expression, as a call NAME(c, a, b), or as IF c THEN a ELSE b ENDIF.
enum class IfForm : std::uint8_t { CaseWhen, Call, ThenEndif };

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

// ---- date-time, aggregate and window functions

// How DATE_ADD and DATE_SUB are written: NAME(x, INTERVAL n UNIT), NAME('UNIT', n, x), or
// x + INTERVAL 'n UNIT'.
enum class DateAddForm : std::uint8_t { Call, UnitFirst, IntervalString };

// How a string is parsed into a date, and the format language the call reads.
enum class StrToDateForm : std::uint8_t {
  StrToDate,     // STR_TO_DATE(x, strftime)
  ToDateJava,    // TO_DATE(x, Java pattern)
  ToDatePg,      // TO_DATE(x, TO_CHAR pattern)
  StrptimeCast,  // CAST(STRPTIME(x, strftime) AS DATE)
  ParseDate,     // PARSE_DATE(strftime, x)
  CastFormat,    // CAST(x AS DATE FORMAT 'YYYY-MM-DD')
};

// How a string is parsed into a timestamp, and the format language the call reads.
enum class StrToTimeForm : std::uint8_t {
  StrToTime,         // STR_TO_TIME(x, f), the format as stored
  ToTimestampPg,     // TO_TIMESTAMP(x, TO_CHAR pattern)
  StrToDate,         // STR_TO_DATE(x, strftime with %e %c %T)
  DateParse,         // DATE_PARSE(x, strftime with %e %c %T)
  ParseTimestamp,    // PARSE_TIMESTAMP(strftime with %F %T, x)
  ToTimestamp,       // TO_TIMESTAMP(x, f), the format as stored
  Strptime,          // STRPTIME(x, strftime)
  CastFromUnixtime,  // CAST(x AS TIMESTAMP), or through UNIX_TIMESTAMP with a Java pattern
  ToTimestampJava,   // TO_TIMESTAMP(x, Java pattern)
  ToTimestampQuotedT,  // TO_TIMESTAMP(x, Java pattern with a quoted T)
  ToDateUpper,       // TO_DATE(x, upper-case tokens)
};

// How a string is parsed into seconds since the epoch.
enum class StrToUnixForm : std::uint8_t {
  StrToUnix,            // STR_TO_UNIX(x, f)
  EpochStrptime,        // EPOCH(STRPTIME(x, f))
  UnixTimestampJava,    // UNIX_TIMESTAMP(x, Java pattern)
  UnixTimestampJavaOptional,  // the same, the default pattern left out
  UnixTimestamp,        // UNIX_TIMESTAMP(x, f)
  ToUnixtimeParsed,     // TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(...)), PARSE_DATETIME(...)))
};

// How a timestamp is formatted as text, and the format language the call reads.
enum class TimeToStrForm : std::uint8_t {
  TimeToStr,       // TIME_TO_STR(x, f)
  ToCharPg,        // TO_CHAR(x, TO_CHAR pattern with TM names)
  DateFormatJava,  // DATE_FORMAT(x, Java pattern)
  ToCharJava,      // TO_CHAR(x, Java pattern)
  ToCharUpper,     // TO_CHAR(x, upper-case tokens)
  DateFormat,      // DATE_FORMAT(x, f)
  Strftime,        // STRFTIME(x, f)
  FormatDate,      // FORMAT_DATE(strftime with %F %T, x)
  FormatDotnet,    // FORMAT(x, .NET pattern)
};

// How seconds since the epoch are formatted as text.
enum class UnixToStrForm : std::uint8_t {
  UnixToStr,                // UNIX_TO_STR(x, f)
  StrftimeToTimestamp,      // STRFTIME(TO_TIMESTAMP(x), f)
  DateFormatFromUnixtime,   // DATE_FORMAT(FROM_UNIXTIME(x), f)
  FromUnixtimeOptional,     // FROM_UNIXTIME(x, f), the default pattern left out
  FromUnixtime,             // FROM_UNIXTIME(x, f)
};

// How a number of seconds (or of a power-of-ten fraction of one) becomes a timestamp.
enum class UnixToTimeForm : std::uint8_t {
  ToTimestamp,          // TO_TIMESTAMP(x[, scale])
  ToTimestampFraction,  // TO_TIMESTAMP(x[, scale]), a scale only when above 0
  TimestampUnits,       // TIMESTAMP_SECONDS / _MILLIS / _MICROS, other scales cast to INT64
  TimestampUnitsCast,   // CAST(FROM_UNIXTIME(x) AS TIMESTAMP) and TIMESTAMP_MILLIS / _MICROS / _SECONDS
  EpochFunctions,       // TO_TIMESTAMP, EPOCH_MS, MAKE_TIMESTAMP, other scales at UTC
  FromUnixtimePow,      // FROM_UNIXTIME(x), other scales through CAST(x AS DOUBLE) / POW(10, n)
  FromUnixtimeDivided,  // FROM_UNIXTIME(x), other scales through x / POWER(10, n)
  EpochPlusInterval,    // (TIMESTAMP 'epoch' + x * INTERVAL '1 SECOND')
  DaysSinceEpoch,       // TO_DATE('1970-01-01', 'YYYY-MM-DD') + (x / 86400)
  FromUnixtime,         // FROM_UNIXTIME(x), whatever the scale
  FromPosixTime,        // FROM_POSIX_TIME(x), whatever the scale
};

// How a timestamp or date string becomes a date when its format is a default one.
enum class TsOrDsDateForm : std::uint8_t { CastDate, DateCall, ToDateCall, CastTimestampDate, CastNullableDate };
// ... and when it has another format.
enum class TsOrDsFormatForm : std::uint8_t {
  CastParsed,        // CAST(<the string-to-time parse> AS DATE)
  Parsed,            // the string-to-time parse alone
  ToDateTokens,      // TO_DATE(x, lower-case tokens: yyyy-mm-DD hh24:mi:ss)
  ToDateJava,        // TO_DATE(x, Java pattern)
  ToDateNoFormat,    // TO_DATE(x), the format dropped
};

// Where UPDATE writes its FROM clause.
enum class UpdateFromForm : std::uint8_t {
  AfterSet,   // UPDATE t SET ... FROM f
  BeforeSet,  // UPDATE t FROM f SET ...
  Joins,      // UPDATE t JOIN f ON TRUE SET t.c = ...: the FROM items become inner joins
};

// How INSERT OR IGNORE (skip the rows that break a unique key) is written.
enum class InsertOrIgnoreForm : std::uint8_t {
  OrWords,              // INSERT OR IGNORE INTO t ..., and the other OR words as they are
  OnConflictDoNothing,  // INSERT INTO t ... ON CONFLICT DO NOTHING
  DuplicateKeyNoop,     // INSERT INTO t (c, ...) ... ON DUPLICATE KEY UPDATE c = c
  OrIgnoreOrReplace,    // OR IGNORE and OR REPLACE as they are; ABORT, the default, dropped; the others refused
};

// How INSERT IGNORE (MySQL's: skip the rows that break a unique key) is written.
enum class InsertIgnoreForm : std::uint8_t {
  Kept,                 // INSERT IGNORE INTO t ...
  OnConflictDoNothing,  // INSERT INTO t ... ON CONFLICT DO NOTHING: other failures stay errors
};

// How ON DUPLICATE KEY UPDATE (a conflict on any unique key) is written.
enum class DuplicateKeyUpdateForm : std::uint8_t {
  Kept,              // as it stands
  OnConflictUpdate,  // ON CONFLICT DO UPDATE SET ..., VALUES(c) written excluded.c
  Refused,           // the target's ON CONFLICT DO UPDATE needs the key, which the statement does not name
};

// How ON CONFLICT (a conflict on the named key) is written.
enum class OnConflictForm : std::uint8_t {
  Kept,                // as it stands
  DuplicateKeyUpdate,  // ON DUPLICATE KEY UPDATE: DO NOTHING as c = c, excluded.c as VALUES(c)
};

// How DELETE FROM t USING s WHERE c is written.
enum class DeleteUsingForm : std::uint8_t {
  Kept,         // as it stands
  TargetsFrom,  // DELETE t FROM t, s WHERE c (the target named by its alias when it has one)
  Exists,       // DELETE FROM t WHERE EXISTS (SELECT 1 FROM s WHERE c)
};

// What CASCADE after a DROP of one kind of object does, or the plain drop where no CASCADE is read.
enum class DropEffect : std::uint8_t {
  NotRead,        // the word is not in the dialect's DROP
  Protects,       // the drop refuses while anything depends on the object (or a schema holds anything)
  Leaves,         // the object goes alone: what depends on it stays, broken
  TakesContents,  // a schema goes with what it holds; what depends on those from elsewhere stays
  TakesAll,       // everything that depends on the object goes with it, wherever it stands
};

// How DECLARE writes a variable's type and default.
enum class DeclareForm : std::uint8_t {
  Plain,           // [AS] type = default
  DefaultKeyword,  // type DEFAULT default, never AS
  IntegerTypes,    // no AS; INT written INTEGER, also in the columns of a table variable
};

// The object-kind word of DESCRIBE.
enum class DescribeKind : std::uint8_t {
  AsStored,        // written when the statement has one
  Dropped,         // never written
  TableByDefault,  // written, TABLE when the statement has none
};

// How a CURRENT_TIMESTAMP read from SYSDATE is written: as CURRENT_TIMESTAMP, SYSDATE or SYSDATE().
enum class SysdateCurrentTimestamp : std::uint8_t { CurrentTimestamp, Keyword, Call };

// ---- column definitions, column constraints and table properties
// How a column's auto-increment clause is written.
enum class AutoIncrementForm : std::uint8_t {
  AutoIncrement,         // AUTO_INCREMENT [START s] [INCREMENT i] [ORDER | NOORDER]
  Autoincrement,         // AUTOINCREMENT [START s] [INCREMENT i] [ORDER | NOORDER]
  Identity,              // IDENTITY(s, i), the seed 0 when only a step is given
  GeneratedByDefault,    // GENERATED BY DEFAULT AS IDENTITY [(START WITH s INCREMENT BY i)]
  GeneratedAlwaysIfBare, // as GeneratedByDefault, but GENERATED ALWAYS AS IDENTITY without options
};
// What a column typed by a serial pseudo-type becomes besides its integer type.
enum class SerialColumnForm : std::uint8_t {
  Kept,             // the serial name stays a type of its own
  IdentityNotNull,  // the integer type and GENERATED BY DEFAULT AS IDENTITY NOT NULL
  NotNull,          // the integer type and NOT NULL
};
// What an auto-increment mark in a column's recorded constraint order writes.
enum class RecordedAutoIncrement : std::uint8_t {
  Clause,   // the auto-increment clause
  Omitted,  // nothing: the target has no such clause
  NotNull,  // NOT NULL, unless the column already says so
};
// How a computed column without a storage word of its own is written.
enum class ComputedColumnForm : std::uint8_t {
  As,               // AS (expr)
  GeneratedAlways,  // GENERATED ALWAYS AS (expr)
  AsYearCast,       // AS (expr), a one-argument YEAR call bare and over a DATE cast
};

// Which storage a target's grammar allows a generated column (Unknown: no limit is known, the
// column is written as the source gave it).
enum class GeneratedStorage : std::uint8_t { Unknown, StoredOnly, VirtualOnly, Either };
// The constraints a target's grammar refuses beside a generated column, as bits.
enum GeneratedConstraint : std::uint8_t { kGenNotNull = 1, kGenNull = 2, kGenCheck = 4, kGenUnique = 8, kGenPrimaryKey = 16 };

// How a table's file format is written.
enum class FileFormatForm : std::uint8_t {
  FileFormatEquals,  // FILE_FORMAT = f, or FILE_FORMAT = (options)
  StoredAs,          // STORED AS F
  Using,             // USING f
};

// Each entry is X(type, fact, value of no dialect), grouped by the writers that read them. The
// generic dialect takes the values of no dialect.
#define QL_GENERATOR_FACTS(X)                                                \
  /* strings and numbers */                                                  \
  X(StringEscapes, string_escapes, StringEscapes::Doubling)                  \
  X(bool, ddl_hive_quoting, false)                                           \
  X(bool, national_string_prefix, true)                                      \
  X(bool, triple_quoted_as_plain_string, false)                              \
  X(std::string_view, escape_string_prefix, "E'")                            \
  X(bool, escape_string_decoded, false)                                      \
  X(bool, number_keeps_underscores, false)                                   \
  X(bool, hex_number_as_identifier, false)                                   \
  X(bool, hex_number_keeps_0x, false)                                        \
  X(HexStringForm, hex_string_form, HexStringForm::LowerX)                   \
  X(bool, boolean_as_number, false)                                          \
  /* date and time literals */                                               \
  X(LiteralForm, date_literal, LiteralForm::Keyword)                         \
  X(LiteralForm, time_literal, LiteralForm::Keyword)                         \
  X(LiteralForm, timestamp_literal, LiteralForm::Keyword)                    \
  X(std::string_view, timestamp_cast_type, "TIMESTAMP")                      \
  /* where the zoneless cast type drops fractional seconds unless given */   \
  /* their digits: the most it takes (0: it keeps them as written) */        \
  X(std::size_t, timestamp_cast_fraction_limit, 0)                           \
  X(std::string_view, timestamp_zone_cast_type, "")                          \
  X(bool, timestamp_epoch_keyword, false)                                    \
  X(LiteralForm, datetime_literal, LiteralForm::Keyword)                     \
  X(std::string_view, datetime_cast_type, "DATETIME")                        \
  /* names */                                                                \
  X(bool, quote_0x_prefixed_names, false)                                    \
  /* the quote of a name that starts with the closing quote, where three */  \
  /* opening quotes begin a string; none when the usual quote reads back */  \
  X(char32_t, leading_quote_name_quote, U'`')                                \
  /* a quoted table name with dots in it is a path of names */               \
  X(bool, quoted_table_paths, false)                                         \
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
  /* || reads with | rather than with + and -: taken from the parser's own */ \
  /* feature, so that the text written brackets as the target reads it */   \
  X(bool, dpipe_below_additive, false)                                       \
  /* || reads tighter than * / %, from the parser's feature as above */      \
  X(bool, dpipe_above_multiplicative, false)                                 \
  X(IntDivForm, int_div_form, IntDivForm::DivOperator)                       \
  /* the function that replaces the ^ of a bitwise exclusive or */           \
  X(std::string_view, bitwise_xor_call, "")                                  \
  /* the operator of a bitwise exclusive or, where ^ is the power */         \
  X(std::string_view, bitwise_xor_operator, "^")                             \
  /* & | ^ << >> ~ are written as BITWISE_* calls */                          \
  X(bool, bitwise_calls, false)                                               \
  /* << and >> are written as SHIFTLEFT and SHIFTRIGHT calls */               \
  X(bool, shift_calls, false)                                                 \
  /* the call that replaces the % of a remainder */                           \
  X(std::string_view, modulo_call, "")                                        \
  X(bool, pretty_logical_breaks, false)                                      \
  /* FROM, joins and sort items */                                           \
  X(bool, comma_join_as_cross_join, false)                                   \
  X(bool, from_values_parens, false)                                         \
  X(bool, join_strictness_words, false)                                      \
  X(bool, apply_join_keywords, true)                                         \
  X(bool, nulls_clause_needs_support, false)                                 \
  X(bool, order_by_drops_nulls_last, false)                                  \
  /* no NULLS FIRST/LAST: the placement becomes a sort key of its own */      \
  X(bool, nulls_order_as_sort_key, false)                                     \
  X(bool, order_by_tuple_forms, false)                                       \
  /* SELECT clauses and row limits */                                        \
  X(bool, select_exclude, false)                                             \
  X(TopClause, top_clause, TopClause::ModifiedOnly)                          \
  X(RowLimitForm, row_limit_form, RowLimitForm::LimitOffset)                 \
  X(FetchAsLimit, fetch_as_limit, FetchAsLimit::Never)                       \
  /* the LIMIT that an OFFSET without one needs, none when it needs none */  \
  X(std::string_view, offset_only_limit, "")                                 \
  /* a negative LIMIT means no limit */                                      \
  X(bool, negative_limit_unlimited, false)                                   \
  /* no LIMIT or TOP is read, in any query: each limit becomes FETCH FIRST */ \
  X(bool, limits_as_fetch, false)                                             \
  X(bool, fetch_modifiers, true)                                             \
  /* LIMIT n WITH TIES */                                                    \
  X(bool, limit_with_ties, false)                                            \
  X(bool, limit_by_settings_format, false)                                   \
  X(bool, option_clause, false)                                              \
  /* intervals */                                                            \
  X(bool, interval_span_without_keyword, false)                              \
  /* INTERVAL 3 DAY: a whole-number amount is written as a number */         \
  X(bool, interval_integer_amount_bare, false)                               \
  /* INTERVAL '2' QUARTER and '2 QUARTER' read as quarters */                \
  X(bool, interval_quarters, true)                                           \
  /* INTERVAL (n) MINUTE: a computed amount stands in parentheses */         \
  X(bool, interval_expression_parens, false)                                 \
  /* INTERVAL n DAY is a syntax error: a computed amount multiplies a unit */ \
  X(bool, interval_literal_amount_only, false)                               \
  /* data types */                                                           \
  X(TypeName, type_boolean, TypeName{"BOOLEAN"})                              \
  X(TypeName, type_tinyint, (TypeName{"TINYINT", TypeArgs::Size}))            \
  X(TypeName, type_smallint, (TypeName{"SMALLINT", TypeArgs::Size}))          \
  X(TypeName, type_int, (TypeName{"INT", TypeArgs::Size}))                    \
  X(TypeName, type_bigint, (TypeName{"BIGINT", TypeArgs::Size}))              \
  X(TypeName, type_float, (TypeName{"FLOAT", TypeArgs::PrecisionScale}))      \
  X(TypeName, type_real, (TypeName{"REAL", TypeArgs::PrecisionScale}))        \
  X(TypeName, type_double, (TypeName{"DOUBLE", TypeArgs::PrecisionScale}))    \
  X(TypeName, type_decimal, (TypeName{"DECIMAL", TypeArgs::PrecisionScale}))  \
  X(TypeName, type_bit, (TypeName{"BIT", TypeArgs::Size}))                    \
  X(TypeName, type_char, (TypeName{"CHAR", TypeArgs::Size}))                  \
  X(TypeName, type_varchar, (TypeName{"VARCHAR", TypeArgs::VarCharLength}))   \
  X(TypeName, type_string, (TypeName{"STRING", TypeArgs::Size}))              \
  X(TypeName, type_text, TypeName{"TEXT"})                                    \
  X(TypeName, type_text_with_length, (TypeName{"TEXT", TypeArgs::Size, TypeNameForm::AsIs})) \
  X(TypeName, type_binary, (TypeName{"BINARY", TypeArgs::Size}))              \
  X(TypeName, type_varbinary, (TypeName{"VARBINARY", TypeArgs::Size}))        \
  X(TypeName, type_blob, TypeName{"BLOB"})                                    \
  X(TypeName, type_time, (TypeName{"TIME", TypeArgs::Size}))                  \
  X(TypeName, type_time_tz,                                                  \
    (TypeName{"TIME", TypeArgs::Size, TypeNameForm::Keyword, {}, " WITH TIME ZONE"})) \
  X(TypeName, type_timestamp, (TypeName{"TIMESTAMP", TypeArgs::Size}))        \
  /* empty: TIMESTAMPTZ, or TIMESTAMP ... WITH TIME ZONE by timestamp_tz_long_form */ \
  X(TypeName, type_timestamp_tz, TypeName{})                                  \
  X(TypeName, type_json, TypeName{"JSON"})                                    \
  X(TypeName, type_jsonb, TypeName{"JSON"})                                   \
  X(TypeName, type_uuid, TypeName{"UUID"})                                    \
  X(ArrayTypeForm, array_type_form, ArrayTypeForm::AngleBrackets)            \
  X(std::string_view, array_type_replacement, "")                            \
  X(MapTypeForm, map_type_form, MapTypeForm::AngleBrackets)                  \
  X(StructTypeForm, struct_type_form, StructTypeForm::AngleUnlessNested)     \
  X(std::string_view, struct_type_paren_name, "STRUCT")                      \
  X(bool, mixed_case_type_constructors, false)                               \
  X(bool, nullable_type_wrapper, false)                                      \
  X(bool, vector_element_codes, false)                                       \
  X(std::string_view, geometry_type_name, "GEOMETRY")                        \
  X(SpatialTypeForm, geometry_type_form, SpatialTypeForm::Suffix)            \
  X(SpatialTypeForm, geography_type_form, SpatialTypeForm::Suffix)           \
  X(bool, custom_types_common_table, true)                                   \
  /* column definitions, column constraints and table properties */          \
  X(AutoIncrementForm, auto_increment_form, AutoIncrementForm::AutoIncrement) \
  X(SerialColumnForm, serial_column_form, SerialColumnForm::Kept)            \
  X(RecordedAutoIncrement, recorded_auto_increment, RecordedAutoIncrement::Clause) \
  X(ComputedColumnForm, computed_column_form, ComputedColumnForm::As)        \
  /* UNSIGNED integers as the UTINYINT ... UBIGINT type names */             \
  X(bool, unsigned_integer_type_names, false)                                \
  /* a column type read with its declared text is written as that text */  \
  X(bool, declared_column_type_text, false)                                  \
  X(bool, column_not_for_replication, false)                                 \
  /* a recorded inline PRIMARY KEY of a column is kept */                    \
  X(bool, recorded_column_primary_key, true)                                 \
  /* an identity column as IDENTITY(seed, step) */                           \
  X(bool, identity_as_seed_step, false)                                      \
  /* an identity constraint node as AUTOINCREMENT [START s] [INCREMENT i] */ \
  X(bool, identity_node_autoincrement, false)                                \
  X(bool, transient_keyword, true)                                           \
  /* ENGINE=e rather than ENGINE = e */                                      \
  X(bool, engine_equals_tight, false)                                        \
  /* a TTL clause on lines of its own in pretty mode */                      \
  X(bool, pretty_ttl_lines, false)                                           \
  /* COLLATE c rather than COLLATE=c as a table property */                  \
  X(bool, collate_property_blank, false)                                     \
  /* SAMPLE BY rather than SAMPLE as a table property */                     \
  X(bool, sample_property_by, false)                                         \
  /* PARTITION BY rather than PARTITIONED BY as a table property */         \
  X(bool, partitioned_by_as_partition_by, false)                             \
  X(FileFormatForm, file_format_form, FileFormatForm::Using)                  \
  /* casts and conversions */                                                \
  X(bool, cast_operator, false)                                              \
  X(bool, cast_array_typed_literal, false)                                   \
  X(bool, cast_struct_as_row, false)                                         \
  X(bool, cast_format_only, false)                                           \
  X(bool, cast_format_date_functions, false)                                 \
  X(bool, cast_format_comma, false)                                          \
  /* CAST(x AS t DEFAULT v ON CONVERSION ERROR); elsewhere refused */        \
  X(bool, cast_default_on_conversion_error, true)                            \
  X(bool, cast_char_targets, false)                                          \
  X(bool, cast_string_as_varchar, false)                                     \
  X(TryCastForm, try_cast_form, TryCastForm::TryCast)                        \
  X(bool, convert_as_cast, false)                                            \
  X(bool, cast_to_str_type_comma, false)                                     \
  X(bool, to_number_implied_precision, false)                                \
  /* predicates */                                                           \
  X(bool, predicate_not_prefix, true)                                        \
  X(bool, in_single_element_bare, false)                                     \
  X(bool, in_single_name_bare, false)                                        \
  X(bool, ilike_backticks, false)                                            \
  X(bool, null_safe_eq_operator, false)                                      \
  /* regular-expression calls beside the match (extract, replace, count, position, split); */ \
  /* elsewhere refused */                                                    \
  X(bool, regexp_calls, true)                                                \
  /* a match takes flags beside its pattern; elsewhere i and c are read, others refused */ \
  X(bool, regexp_match_flags, true)                                          \
  /* conditionals */                                                         \
  X(IfForm, if_form, IfForm::CaseWhen)                                       \
  X(std::string_view, if_function_name, "IF")                                \
  X(std::string_view, nvl_function, "NVL")                                   \
  /* arrays and structs */                                                   \
  X(bool, array_literal_parens, true)                                        \
  /* the target has arrays; elsewhere an array value is refused */          \
  X(bool, array_values, true)                                                \
  /* the target has maps; elsewhere a map value is refused */               \
  X(bool, map_values, true)                                                  \
  X(bool, array_struct_names_propagate, false)                               \
  X(bool, struct_literal_object_construct, false)                            \
  /* WITH and set operations */                                              \
  X(bool, cte_column_list, true)                                             \
  X(bool, cte_expression_form, false)                                        \
  X(bool, cte_values_as_select, false)                                       \
  /* a VALUES list stands as a CTE's whole body */                            \
  X(bool, cte_values_body, false)                                             \
  X(ExceptForm, except_form, ExceptForm::Plain)                              \
  /* INTERSECT ALL and EXCEPT ALL; elsewhere refused */                      \
  X(bool, intersect_except_all, true)                                        \
  /* a window frame's EXCLUDE CURRENT ROW, GROUP or TIES; elsewhere refused */ \
  X(bool, window_frame_exclude, true)                                        \
  /* lateral views, sampling and the other query clauses */                  \
  X(LateralViewForm, lateral_view_form, LateralViewForm::View)               \
  X(bool, inline_as_unnest_max_depth, false)                                 \
  X(bool, table_sample, true)                                                \
  X(bool, sample_method_word, true)                                          \
  X(bool, sample_size_fraction, false)                                       \
  X(SampleDefaultMethod, sample_default_method, SampleDefaultMethod::None)   \
  X(SampleUnit, sample_unit, SampleUnit::WhenStated)                         \
  X(bool, sample_offset, false)                                              \
  X(bool, sample_seed_keyword_kept, true)                                    \
  X(bool, connect_by, true)                                                  \
  X(bool, match_recognize, false)                                            \
  X(bool, rownum_pseudocolumn, false)                                        \
  X(bool, outer_join_marks, false)                                           \
  X(bool, foreign_forms_refused, false)                                      \
  X(bool, dual_table, false)                                                 \
  X(bool, table_only, false)                                                 \
  X(bool, select_needs_from, false)                                          \
  X(bool, version_for_keyword, true)                                         \
  X(bool, offset_node_rows, false)                                           \
  X(SysdateForm, sysdate_form, SysdateForm::Sysdate)                        \
  /* aggregate functions */                                                  \
  X(std::string_view, var_pop_function, "VAR_POP")                           \
  X(std::string_view, stddev_samp_function, "STDDEV_SAMP")                   \
  X(std::string_view, skewness_function, "SKEWNESS")                         \
  X(std::string_view, logical_and_function, "BOOL_AND")                      \
  X(std::string_view, logical_or_function, "BOOL_OR")                        \
  X(std::string_view, approx_distinct_function, "APPROX_DISTINCT")           \
  /* APPROXIMATE COUNT(DISTINCT x) */                                        \
  X(bool, approx_distinct_approximate_count, false)                          \
  /* the replacements of MIN_BY and MAX_BY, none to keep the name */         \
  X(std::string_view, min_by_function, "")                                   \
  X(std::string_view, max_by_function, "")                                   \
  /* IGNORE NULLS and RESPECT NULLS of aggregate calls */                    \
  X(bool, aggregate_null_treatment, true)                                    \
  /* PERCENTILE_CONT, PERCENTILE_DISC and MEDIAN as aggregates; elsewhere refused */ \
  X(bool, percentile_aggregates, true)                                       \
  /* the same over a window; elsewhere refused */                            \
  X(bool, windowed_percentiles, true)                                        \
  /* ARG_MIN and ARG_MAX (MIN_BY, MAX_BY); elsewhere refused */             \
  X(bool, arg_min_max_aggregates, true)                                      \
  /* everyday text and number calls: where one is missing, an exact equivalent is written, */ \
  /* or the call is refused */                                               \
  X(bool, cbrt_call, true)                                                   \
  X(bool, gcd_factorial_calls, true)                                         \
  X(bool, elt_field_calls, true)                                             \
  X(bool, find_in_set_call, true)                                            \
  X(bool, substring_index_call, true)                                        \
  /* SUBSTRING_INDEX as a join of a slice of the split text, where the call is missing */ \
  X(SplitSliceForm, split_slice_form, SplitSliceForm::None)                  \
  X(bool, translate_call, true)                                              \
  X(bool, reverse_call, true)                                                \
  X(bool, initcap_call, true)                                                \
  X(bool, overlay_call, true)                                                \
  X(bool, ascii_call, true)                                                  \
  X(bool, printf_call, true)                                                 \
  /* ASCII gives the first byte of the text (not the first letter's code point) */ \
  X(bool, ascii_first_byte, false)                                           \
  /* everyday date and JSON calls, each under its name; elsewhere refused */ \
  X(bool, date_trunc_calls, true)                                            \
  X(bool, from_unixtime_calls, true)                                         \
  X(bool, make_interval_calls, true)                                         \
  /* the target's own rules write Snowflake's DATE_FROM_PARTS, months and days carried over */ \
  X(bool, carried_date_from_parts, false)                                    \
  X(bool, json_length_calls, true)                                           \
  X(bool, jsonb_build_object_calls, true)                                    \
  /* the separator of a LISTAGG that names none, as SQL text */              \
  X(std::string_view, listagg_default_separator, "")                         \
  X(bool, group_concat_comma_separator, false)                               \
  /* a DISTINCT aggregate takes exactly one argument */                      \
  X(bool, distinct_aggregate_one_argument, false)                            \
  X(bool, string_agg_within_group, false)                                    \
  /* window functions */                                                     \
  X(bool, nth_value_from_first, false)                                       \
  /* IGNORE NULLS as a second argument TRUE of FIRST, FIRST_VALUE ... */     \
  X(bool, ignore_nulls_as_argument, false)                                   \
  /* IGNORE NULLS of LAG, LEAD, FIRST_VALUE, LAST_VALUE and NTH_VALUE; elsewhere refused */ \
  X(bool, window_ignore_nulls, true)                                         \
  /* date parts and arithmetic */                                            \
  X(std::string_view, day_of_week_part, "DOW")                               \
  X(std::string_view, day_of_year_part, "DOY")                               \
  X(bool, extract_as_datepart, false)                                        \
  X(bool, extract_parts_lower, false)                                        \
  X(bool, last_day_week_without_modifier, false)                             \
  X(DateAddForm, date_add_form, DateAddForm::Call)                           \
  /* date and time values */                                                 \
  X(bool, date_as_to_date, false)                                            \
  X(bool, timestamp_as_to_timestamp, false)                                  \
  X(bool, at_time_zone_as_convert_tz, false)                                 \
  /* the UUID function, none to keep the name the tree holds */              \
  X(std::string_view, uuid_function, "")                                     \
  X(bool, current_time_parens, false)                                        \
  X(bool, current_timestamp_parens, false)                                   \
  X(SysdateCurrentTimestamp, current_timestamp_sysdate, SysdateCurrentTimestamp::CurrentTimestamp) \
  X(bool, utc_timestamp_as_current_timestamp, false)                         \
  X(bool, current_user_parens, false)                                        \
  X(bool, current_schemas_without_argument, false)                           \
  X(std::string_view, generate_series_function, "GENERATE_SERIES")           \
  X(bool, sequence_week_step_as_days, false)                                 \
  /* parsing and formatting */                                               \
  X(StrToDateForm, str_to_date_form, StrToDateForm::StrToDate)               \
  X(StrToTimeForm, str_to_time_form, StrToTimeForm::StrToTime)               \
  X(StrToUnixForm, str_to_unix_form, StrToUnixForm::StrToUnix)               \
  X(TimeToStrForm, time_to_str_form, TimeToStrForm::TimeToStr)               \
  X(UnixToStrForm, unix_to_str_form, UnixToStrForm::UnixToStr)               \
  X(UnixToTimeForm, unix_to_time_form, UnixToTimeForm::ToTimestamp)          \
  X(std::string_view, time_to_unix_function, "TIME_TO_UNIX")                 \
  X(bool, unix_timestamp_defaults_to_now, false)                             \
  X(TsOrDsDateForm, ts_or_ds_to_date_plain, TsOrDsDateForm::CastDate)        \
  X(TsOrDsFormatForm, ts_or_ds_to_date_format, TsOrDsFormatForm::CastParsed) \
  X(bool, time_str_to_date_as_to_date, false)                                \
  /* ---- statements: data-changing, transaction and session statements */   \
  /* the WITH of an INSERT's source query is written before INSERT */         \
  X(bool, insert_with_in_front, false)                                       \
  /* a WITH written before INSERT is read only at the head of its query */  \
  X(bool, insert_with_in_query, false)                                       \
  /* ON CONFLICT and ON DUPLICATE KEY UPDATE are written */                  \
  X(bool, upsert_clause, true)                                               \
  /* optimizer hint comments are written; elsewhere they are dropped */    \
  X(bool, optimizer_hints, true)                                             \
  X(std::string_view, hint_separator, " ")                                   \
  X(UpdateFromForm, update_from_form, UpdateFromForm::AfterSet)              \
  /* INSERT OR IGNORE; without OrWords ABORT is dropped and the other */    \
  /* OR words are refused */                                                 \
  X(InsertOrIgnoreForm, insert_or_ignore_form, InsertOrIgnoreForm::OrWords)  \
  X(InsertIgnoreForm, insert_ignore_form, InsertIgnoreForm::Kept)          \
  /* INSERT OR REPLACE with a column list; elsewhere refused, where REPLACE */ \
  /* would update only the listed columns instead of writing a new row */    \
  X(bool, insert_or_replace_columns, true)                                   \
  X(bool, values_take_default, true)                                         \
  /* DEFAULT as a value of an upsert's SET */                                 \
  X(bool, upsert_set_takes_default, true)                                    \
  X(DuplicateKeyUpdateForm, duplicate_key_update_form, DuplicateKeyUpdateForm::Kept) \
  X(OnConflictForm, on_conflict_form, OnConflictForm::Kept)                  \
  /* DO UPDATE skips a later row with the key of one the statement wrote */  \
  /* (it keeps the first where a row-by-row upsert keeps the last) */        \
  X(bool, upsert_updates_once, false)                                        \
  /* a query before ON CONFLICT needs a WHERE, else ON reads as a join's */  \
  X(bool, upsert_query_needs_where, false)                                   \
  /* DO UPDATE SET and its WHERE take no query */                           \
  X(bool, upsert_set_refuses_queries, false)                                 \
  /* ON CONFLICT clauses after the first, each for the rows the first let by */ \
  X(bool, upsert_clauses_follow, false)                                      \
  /* SET (a, b) = (SELECT ...) gives the columns one row of the query */     \
  X(bool, update_row_query, false)                                           \
  /* ON CONFLICT ON CONSTRAINT name is read */                              \
  X(bool, conflict_on_constraint, true)                                      \
  /* a conflict clause without its key is refused on a table of several */  \
  /* unique keys (it has no one key to take) */                              \
  X(bool, conflict_key_among_several, false)                                 \
  /* a SET target of UPDATE may name its table (t.c = ...) */                \
  X(bool, update_set_qualified, true)                                        \
  /* UPDATE t JOIN s ON c SET ... is written UPDATE t SET ... FROM s WHERE c */ \
  X(bool, update_joins_as_from, false)                                       \
  X(DeleteUsingForm, delete_using_form, DeleteUsingForm::Kept)               \
  /* MERGE is written; elsewhere refused */                                  \
  X(bool, merge_statement, true)                                             \
  /* UPDATE OR IGNORE (REPLACE, ROLLBACK, ABORT, FAIL) is written so */      \
  X(bool, update_or_conflict_words, true)                                    \
  /* UPDATE IGNORE: conflicting rows are skipped (OR IGNORE elsewhere) */    \
  X(bool, update_ignore, false)                                              \
  /* DELETE without FROM stays so; a DELETE alias always takes AS */         \
  X(bool, delete_from_optional, false)                                       \
  X(bool, delete_alias_as, false)                                            \
  /* the table of a DELETE from one table takes an alias */                \
  X(bool, delete_table_alias, true)                                          \
  /* the table an UPDATE changes takes an alias after its name */          \
  X(bool, update_table_alias, true)                                          \
  /* MERGE INTO t x: the target's alias without AS */                        \
  X(bool, merge_target_alias_bare, false)                                    \
  /* WHEN clauses name target columns without the target's qualifier */     \
  X(bool, merge_unqualified_targets, false)                                  \
  /* WHEN NOT MATCHED BY SOURCE is read; elsewhere refused by name */       \
  X(bool, merge_not_matched_by_source, true)                                 \
  /* WHERE after a WHEN action, DELETE WHERE after UPDATE; else rewritten */ \
  X(bool, merge_action_where, true)                                          \
  X(std::string_view, returning_keyword, "RETURNING")                        \
  /* RETURNING after each kind of statement; elsewhere refused by name */   \
  X(bool, insert_returning, true)                                            \
  X(bool, update_returning, true)                                            \
  X(bool, delete_returning, true)                                            \
  /* a DELETE that joins other tables returns no rows */                     \
  X(bool, delete_returning_one_table, false)                                 \
  /* RETURNING reads the changed table alone, by its table's name */         \
  X(bool, returning_reads_own_table, false)                                  \
  /* RETURNING reads the changed table alone, by its name or its alias */    \
  X(bool, returning_reads_changed_table, false)                              \
  /* INSERT, UPDATE and DELETE return rows by OUTPUT inserted.c, deleted.c */ \
  X(bool, dml_output_clause, false)                                          \
  /* a row of the columns' defaults is DEFAULT VALUES, else () VALUES () */  \
  X(bool, default_values_clause, true)                                       \
  /* the word before a function's return type */                             \
  X(std::string_view, function_returns_keyword, "RETURNS")                  \
  /* a RETURN body read with no clause before it is written AS RETURN */    \
  X(bool, function_return_body_as, false)                                    \
  /* START TRANSACTION for every BEGIN */                                    \
  X(bool, start_transaction_form, false)                                     \
  /* START TRANSACTION is read; elsewhere a transaction opens by BEGIN */    \
  X(bool, start_transaction_written, true)                                   \
  /* BEGIN TRANSACTION keeps its TRANSACTION word */                         \
  X(bool, begin_transaction_word, true)                                      \
  /* COMMIT and ROLLBACK always write TRANSACTION */                         \
  X(bool, transaction_word_always, false)                                    \
  /* the * of TRUNCATE t* (descendant tables) is written */                  \
  X(bool, truncate_table_stars, true)                                        \
  /* USE db is written DATABASE db */                                        \
  X(bool, use_as_database, false)                                            \
  /* SET VARIABLE x = 1 keeps its VARIABLE word */                           \
  X(bool, set_variable_keyword, false)                                       \
  /* SET NOCOUNT ON: an option set without = stays so */                     \
  X(bool, set_option_without_equals, false)                                  \
  X(bool, query_band_set, false)                                             \
  /* SHOW ... LIMIT n FROM name */                                           \
  X(bool, show_from_after_limit, false)                                      \
  /* GRANT ... ON FUNCTION F: a routine's name in upper case */              \
  X(bool, grant_routine_names_upper, false)                                  \
  X(DescribeKind, describe_kind, DescribeKind::AsStored)                     \
  /* DESCRIBE of a statement gives its plan: one of its result columns is refused */ \
  X(bool, describe_statement_plan, false)                                    \
  /* EXPLAIN's plan settings stand before the statement it explains */       \
  X(bool, explain_settings_first, false)                                     \
  X(DeclareForm, declare_form, DeclareForm::Plain)                           \
  /* a dollar-quoted string is written as a plain string */                  \
  X(bool, heredoc_as_string, false)                                          \
  /* DDL statements: CREATE, ALTER and DROP of schema objects */             \
  X(std::string_view, temporary_table_keyword, "TEMPORARY")                  \
  X(bool, teradata_table_options, false)                                     \
  X(bool, transient_tables, true)                                            \
  X(bool, ctas_as_select_into, false)                                        \
  /* a leading # marks a temporary table in SELECT ... INTO #t */             \
  X(bool, hash_names_temporary, false)                                        \
  /* SELECT ... INTO TEMPORARY t makes a temporary table */                   \
  X(bool, select_into_temporary, false)                                       \
  /* SELECT ... INTO a table is read at all */                                \
  X(bool, select_into_table, true)                                            \
  X(bool, inline_single_primary_key, false)                                  \
  X(bool, table_like_in_parens, false)                                       \
  X(bool, comment_property_after_query, false)                               \
  X(bool, bare_iceberg_with_properties, false)                               \
  X(std::string_view, table_properties_keyword, "OPTIONS")                   \
  X(bool, rollup_clause, false)                                              \
  X(bool, mysql_table_options, true)                                         \
  X(bool, comment_table_option, false)                                       \
  /* ALGORITHM=, DEFINER= and SQL SECURITY before VIEW */                    \
  X(bool, mysql_view_options, true)                                          \
  X(bool, table_options_on_new_lines, false)                                 \
  /* WITHOUT ROWID and STRICT after the column list */                       \
  X(bool, rowid_table_options, false)                                        \
  /* PRIMARY KEY (...) INCLUDE (...): covering columns of a key's index */   \
  X(bool, key_include_columns, true)                                         \
  /* USING INDEX TABLESPACE name: where a key's index lives */               \
  X(bool, key_index_tablespace, true)                                        \
  X(bool, temporary_table_using_parquet, false)                              \
  X(bool, create_index_on_table, false)                                      \
  /* CREATE INDEX ... ((f(a))): a call among the keys in its own brackets */  \
  X(bool, index_call_keys_parenthesised, false)                              \
  X(bool, alter_table_modifier, true)                                        \
  X(bool, add_column_shares_add, false)                                      \
  X(bool, added_items_share_add, false)                                      \
  X(bool, add_column_bare_add, false)                                        \
  X(bool, add_constraint_own_add, false)                                     \
  X(bool, add_column_parenthesized, false)                                   \
  X(std::string_view, add_columns_keyword, "ADD COLUMNS")                    \
  /* ADD (a INT, b INT): several columns in one list, not an ADD each */      \
  X(bool, added_column_list, false)                                          \
  X(bool, drop_constraint_cascade, false)                                    \
  /* CASCADE (and RESTRICT) after DROP TABLE and DROP SCHEMA */            \
  /* What DROP TABLE / DROP SCHEMA do plain, with RESTRICT and with CASCADE */ \
  X(DropEffect, drop_table_plain, DropEffect::Protects)                      \
  X(DropEffect, drop_table_restrict, DropEffect::Protects)                   \
  X(DropEffect, drop_table_cascade, DropEffect::TakesAll)                    \
  X(DropEffect, drop_schema_plain, DropEffect::Protects)                     \
  X(DropEffect, drop_schema_cascade, DropEffect::TakesAll)                   \
  /* DROP TABLE ... CASCADE CONSTRAINTS: the keys naming the table go too */ \
  X(bool, drop_table_cascade_constraints, false)                             \
  /* DATABASE names what the dialect's SCHEMA names */                       \
  X(bool, database_is_schema, false)                                         \
  /* DROP TABLE a, b: several tables in one statement */                     \
  X(bool, drop_several_tables, true)                                         \
  X(bool, alter_column_type_as_modify, false)                                \
  X(bool, alter_column_type_as_change, false)                                \
  X(std::string_view, alter_column_type_prefix, "SET DATA TYPE ")            \
  X(bool, change_column_as_rename, false)                                    \
  X(bool, rename_table_to, true)                                             \
  X(bool, rename_table_unqualified, false)                                   \
  X(bool, set_properties_keyword, false)                                     \
  X(bool, key_index_as_index, false)                                         \
  X(bool, drop_table_object_id_guard, false)                                 \
  X(bool, routine_parameters_on_own_line, false)                             \
  X(bool, routine_clauses_on_new_lines, false)                               \
  X(bool, routine_language_on_new_line, false)                               \
  X(bool, routine_return_on_new_line, false)                                 \
  X(bool, function_returns_table_only, false)                                \
  X(bool, determinism_keywords, false)                                       \
  X(bool, routine_sql_security, false)                                       \
  X(bool, options_before_function_body, false)                               \
  X(bool, block_body_dollar_quoted, false)                                   \
  X(bool, block_body_begin_end, false)                                       \
  X(bool, dollar_quoted_bodies, false)                                       \
  X(bool, body_escape_doubles_backslash, false)                              \
  /* DDL writers met by their parsers */                                     \
  /* CREATE TABLE t AS src names the source table, then the table options */ \
  X(bool, clone_as_source_table, false)                                      \
  /* an identity column is written as the target's auto-increment column */  \
  X(bool, identity_as_auto_increment, false)                                 \
  /* the auto-increment word may only follow PRIMARY KEY */                  \
  X(bool, auto_increment_after_primary_key, false)                           \
  /* the auto-increment word takes START and INCREMENT after it */           \
  X(bool, auto_increment_seed_step, true)                                    \
  /* ALTER TABLE ... MODIFY COLUMN is a form of the target */                \
  X(bool, modify_column_keyword, true)                                       \
  /* ALTER TABLE ... CHANGE [COLUMN] old new type is a form of the target */  \
  X(bool, change_column_keyword, true)                                       \
  /* ALTER ... OWNER TO and ALTER COLUMN ... ADD GENERATED AS IDENTITY */  \
  /* are read; elsewhere they are refused */                                 \
  X(bool, alter_owner_to, true)                                        \
  X(bool, alter_column_add_identity, true)                                   \
  /* COMMENT ON, CREATE TYPE (and DOMAIN), SET and CREATE SCHEMA are */      \
  /* statements of the target; elsewhere they are refused */                 \
  X(bool, comment_on, true)                                                  \
  X(bool, create_type, true)                                                 \
  X(bool, set_statement, true)                                               \
  X(bool, create_schema, true)                                               \
  /* DROP INDEX names the table with ON; else the index takes its schema */  \
  X(bool, drop_index_on_table, true)                                         \
  /* expression and query writers: (query) (a, b) names the columns of a */  \
  /* subquery that has no alias */                                           \
  X(bool, subquery_column_list_unaliased, false)                            \
  /* WITH c AS MATERIALIZED (...): the hint is read; else it is left out */  \
  X(bool, cte_materialized_hint, true)                                       \
  /* ROLLUP of a whole GROUP BY list: as the list WITH ROLLUP (the only */   \
  /* form read), as ROLLUP(list) (WITH ROLLUP not read), or as written */    \
  X(RollupForm, rollup_form, RollupForm::AsWritten)                         \
  /* ROLLUP, CUBE and GROUPING SETS are read; else a rollup of plain keys */ \
  /* is written as the union of its grouping levels */                      \
  X(bool, grouping_extensions, true)                                         \
  /* CUBE and GROUPING SETS are read where ROLLUP is; else refused */         \
  X(bool, cube_and_grouping_sets, true)                                      \
  /* a query with ROLLUP takes an ORDER BY; else the ordering goes around */ \
  /* it, on a derived table */                                              \
  X(bool, rollup_with_order_by, true)                                        \
  /* a set operation's operands are plain queries, never in parentheses */  \
  X(bool, set_operands_bare, false)                                          \
  /* a column DEFAULT other than a literal is written in parentheses */      \
  X(bool, default_expression_parens, false)                                  \
  /* ORDER BY inside an aggregate's parentheses is read */                    \
  X(bool, aggregate_order_by, true)                                          \
  /* x -> body lambdas are read as arguments of calls */                     \
  X(bool, lambda_expressions, true)                                          \
  /* brackets follow only a name, a parameter, a subscript or parentheses: */ \
  /* a call, a constructor or a CASE before them is a syntax error */         \
  X(bool, subscript_after_name_only, false)                                  \
  /* a lambda is read only in a query: a CHECK, DEFAULT or generated */      \
  /* column refuses one */                                                  \
  X(bool, lambdas_only_in_queries, false)                                    \
  /* STRPOS reads an occurrence as its third argument */                     \
  X(bool, strpos_occurrence, false)                                          \
  /* the storage a generated column may have, whether it needs its type, */  \
  /* and the constraints refused beside it (GeneratedConstraint bits) */     \
  X(GeneratedStorage, generated_column_storage, GeneratedStorage::Unknown)   \
  X(bool, generated_column_needs_type, false)                                \
  X(std::uint8_t, generated_column_refused, 0)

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

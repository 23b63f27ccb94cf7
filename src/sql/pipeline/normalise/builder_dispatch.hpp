// The numbered builders of the normaliser. A rule that has matched a node selects one action and
// hands the node to run_action, which builds the replacement. Four numbers are not builders: 0
// declines (the rules after the node-kind match go on), 13 delegates to the BigQuery function
// rewrite, 16 keeps the node and 23 hands it on to the later dispatch. Every other number is one
// builder; a number whose builder has not been written declines.
//
// Builders own the node they are given: they may move its parts into the replacement. A builder
// whose input is not of the kind it works on gives the node back unchanged, except the few whose
// selecting rules make that impossible: those answer an internal error.
#pragma once

#include <cstdint>

#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {

enum class Action : std::uint8_t {
  Pass = 0,
  NullGuardedCall = 1,
  SeriesFromExclusiveRange = 2,
  DivideFalseBranchAsDouble = 3,
  ArrayAggAsCollectList = 4,
  ArrayAggWithinGroup = 5,
  ArrayAggSkipNulls = 6,
  CastToDatetime = 7,
  TimeTruncationOnDate = 8,
  FirstArgumentAsDate = 9,
  ConvertTimezoneNode = 10,
  SetItemsAsVariables = 11,
  RegexpReplaceGlobal = 12,
  Delegate = 13,
  SafeDivideByTarget = 14,
  BigqueryTypeNames = 15,
  Keep = 16,
  LowerAroundHex = 17,
  UpperAroundLower = 18,
  LastDayByTarget = 19,
  AnyValueHavingMax = 21,
  ApproxQuantileList = 22,
  HandOn = 23,
  RegexpLikeAsMatches = 24,
  EpochMsByTarget = 26,
  TsqlTypeNames = 27,
  DivisionNullIfZero = 28,
  NullOrderingDefaults = 29,
  StringAggByTarget = 31,
  GroupConcatByTarget = 32,
  NvlSpellingCleared = 36,
  CastAsTryCast = 37,
  XorExpansion = 38,
  CastToTimestamp = 39,
  JsonExtractPathByTarget = 40,
  JsonExtractScalarAsGetJsonObject = 41,
  JsonQueryOrValueByTarget = 42,
  CastJsonAsParse = 43,
  CastToVariant = 44,
  TryCastJsonAsTryParse = 45,
  JsonParseCall = 46,
  IsJsonNode = 47,
  ArrayCallAsConstructor = 48,
  AtTimeZoneByTarget = 49,
  DayOfWeekByTarget = 50,
  MaxByMinBy = 51,
  ArrayLengthByTarget = 34,
  UnitWordAsColumn = 35,
  ArrayAggAsCollectListAggregate = 52,
  ArrayAggAsGroupConcat = 53,
  ElementAtByTarget = 54,
  CurrentUserCall = 55,
  CastAsToJson = 56,
  CastJsonAsFromJson = 57,
  ToJsonByTarget = 58,
  ArrayAggAddNotNullFilter = 59,
  ArrayAggNullsFirst = 60,
  QuantileContCall = 61,
  ArrayOfStructQuery = 62,
  CountTupleNullGuard = 63,
  VarianceAsVarSamp = 64,
  StddevAsStddevSamp = 65,
  ApproxQuantileAsApproxPercentile = 66,
  SubscriptOneLower = 67,
  ParameterAtStyle = 68,
  BitwiseAggRounded = 70,
  BitwiseAggCall = 71,
  CastTimestampAsNtz = 72,
  AnyValueIgnoreNulls = 73,
  EscapeStringControls = 75,
  AnyAsExists = 76,
  ArrayConstructorByTarget = 77,
  IntervalUnitInText = 78,
  StraightJoinColumn = 80,
  NullsClauseDropped = 82,
  WindowNullsLastKey = 83,
  WindowNullsClausesDropped = 84,
  CastFloatName = 85,
  JsonExtractGetPath = 86,
  FilterIntoIff = 87,
  AggregateFilterIntoIff = 88,
  StructItemsByTarget = 89,
  StructFromSpark = 90,
  CastDecimalDefaultScale = 91,
  ApproxCountDistinctAsApproxDistinct = 92,
  AggregateAsArrayAggSkipNulls = 93,
  ArrayUniqueAggByTarget = 94,
  PercentileByTarget = 95,
  NanAsNull = 96,
  DateTruncUnitSecond = 97,
  ArrayContainsByTarget = 98,
  StrPositionNode = 99,
  FirstAsAnyValue = 101,
  MonthsBetweenByTarget = 102,
  CurrentUserNodeAsCall = 103,
  DatePartOperandCast = 104,
  MapFromArraysByTarget = 105,
  AddMonthsByTarget = 106,
  WithinGroupPercentileApprox = 107,
  DateSeriesByTarget = 108,
  ConcatWithCoalescedArguments = 109,
  ConcatOperatorAsCall = 110,
  IntegerDivisionCall = 111,
  JsonGroupObjectCall = 112,
  JsonExistsOfKey = 113,
  TimeBucketCall = 114,
  CastToText = 115,
  CastToStringType = 116,
  JsonExtractArrow = 117,
  JsonExtractForTsql = 118,
  JsonExtractForClickhouse = 119,
  JsonExtractScalarByTarget = 120,
  JsonExtractPathForMysqlOrBigquery = 121,
  ScalarMaxMin = 122,
  ApproxCountDistinctCall = 123,
  AnyValueCall = 124,
  OracleCharacterTypes = 125,
  Nvl2ByTarget = 126,
  CoalesceSpelling = 127,
  IsAscii = 128,
  StrPositionByTarget = 129,
  DecodeAsCase = 130,
  ArraySum = 131,
  RepeatedCountCall = 132,
  ArrayAnyByTarget = 133,
  CastAsTimestampCall = 134,
  TsOrDsToDateNode = 135,
  DateTextOfTimestamp = 136,
  DateStrToDate = 137,
  TimeStrToDate = 138,
  TimeStrToTime = 139,
  DateToDateStr = 140,
  DateToDateKey = 141,
  DateKeyToDate = 142,
  TsOrDiToDateKey = 143,
  UnixToStrByTarget = 144,
  UnixToTimeNode = 145,
  UnixToTimeStr = 146,
  TimeToUnixNode = 147,
  TimeToStrNode = 148,
  StrToUnixNode = 149,
  DateTruncUnitFirst = 150,
  TimestampTruncByTarget = 151,
  StrToDateByTarget = 152,
  TsOrDsAdd = 153,
  DateFromUnixDate = 154,
  TimeStrToUnix = 155,
  TimeToTimeStr = 156,
  ArrayRemoveByTarget = 160,
  ArrayReverseCall = 161,
  JsonKeysByTarget = 162,
  ParseJsonUnwrapped = 163,
  ArraySizeRepeatedCount = 164,
  WeekOfYearIso = 165,
  RegexpFirstMatch = 166,
  RegexpGroupZeroRemoved = 167,
  RegexpAllMatches = 168,
  RegexpMatchCount = 169,
  RegexpMatchPosition = 170,
  RegexpReplaceFromPosition = 171,
  RegexpFullMatch = 172,
  RegexpSubstrAllWithGroup = 173,
  ArrayExceptByTarget = 174,
  ArrayPositionSwapped = 175,
  RegexpLikeWidened = 176,
  ArrayDistinctKeepingNull = 177,
  ArrayDistinctCall = 178,
  ArrayContainsNullNeedle = 179,
  WindowFrameRemoved = 180,
  WindowFullFrame = 181,
  ArrayPositionFromZero = 182,
  DayDifference = 183,
};

inline constexpr std::size_t kActionCount = 184;

// How a one-argument LISTAGG(x) WITHIN GROUP (...) reads: x joined with nothing between the values
// (the rows' reading), or left unchanged for want of a separator (the aggregate catalogue's).
struct WithinGroupOptions {
  bool one_argument_listagg_joins = true;
};
// Builder 31 on a WITHIN GROUP node, with the reading chosen.
Result<Expression> within_group_string_agg(Expression node, const Pair& pair, const WithinGroupOptions& options);

// The outcome of `action` on `node`: decline() for 0 and for a number without a builder, keep()
// for 16, hand_on() for 23, the delegation's answer for 13 and the builder's replacement
// otherwise.
Outcome run_action(Action action, Expression& node, const Pair& pair);

// How the ClickHouse form of a JSON path reads its keys. Unsigned indexes: a key of decimal digits
// is an array index, and any path that is not a string is passed on. Signed indexes: any key that
// reads as a signed 64-bit integer is an index, and a literal path of another kind gives no path
// argument.
enum class ClickhouseJsonKeys : std::uint8_t { UnsignedIndexes, SignedIndexes };
Expression clickhouse_json_extract(Expression node, ClickhouseJsonKeys keys);

// ---- date arithmetic, safe division, splitting and regular expressions

// a / b that gives NULL for a zero divisor, in the target's form (TRY_DIVIDE for the Spark pair).
Expression safe_division_for_target(Expression a, Expression b, const Pair& pair);
// PostgreSQL's SUBSTRING(s FROM p): the first group, or the whole match without one; NULL when
// nothing matches.
Expression regexp_first_group_substring(Expression s, Expression p);
// PostgreSQL's (REGEXP_MATCH(s, p))[g]: group g, NULL when nothing matches.
Expression regexp_match_group(Expression s, Expression p, Expression g);
// NULLIF(x, ''), for engines that answer a failed match with an empty text.
Expression null_if_no_match(Expression x);
// Whether a pattern is a literal without groups, so that the whole match is what it gives.
bool pattern_without_groups(const Expression& p);
// The pattern with case-sensitive matching switched on inline: MySQL and MariaDB match under the
// text's collation, which ignores case by default; the other engines' patterns keep case.
Expression case_sensitive_pattern(Expression p);
// A pattern that ignores case, for a source whose patterns do and a target that keeps case.
Expression case_ignoring_pattern(Expression p);
bool pattern_case_differs(bool has_flags, const Pair& pair);
// The pattern anchored at both ends, so that a match of any part is a match of the whole text.
Expression whole_text_pattern(Expression p);
// The pattern of a match written in `pair.source` as the target reads it: Snowflake and DuckDB match the
// whole text, so its pattern is anchored; MySQL ignores case by default, so case is kept. Flags,
// when the call has them, decide case themselves.
Expression match_pattern_for_target(Expression p, bool has_flags, const Pair& pair);

// Whether `action` has a builder (or is one of the four fixed numbers).
bool action_is_built(Action action);

// An escape string's text (an E: prefix dropped) with its line breaks and tabs written as escapes;
// for BigQuery the bytes literal cast to STRING that reads as the same text.
Expression escape_string_with_escaped_controls(std::string_view text, bool bytes_cast);

}  // namespace vernatic::normalise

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
  FirstArgumentAsDate = 9,
  ConvertTimezoneNode = 10,
  RegexpReplaceGlobal = 12,
  Delegate = 13,
  SafeDivideByTarget = 14,
  BigqueryTypeNames = 15,
  Keep = 16,
  LastDayByTarget = 19,
  AnyValueHavingMax = 21,
  ApproxQuantileList = 22,
  HandOn = 23,
  RegexpLikeAsMatches = 24,
  EpochMsByTarget = 26,
  TsqlTypeNames = 27,
  DivisionNullIfZero = 28,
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
  AtTimeZoneByTarget = 49,
  DayOfWeekByTarget = 50,
  ArrayAggAsCollectListAggregate = 52,
  ArrayAggAsGroupConcat = 53,
  CastAsToJson = 56,
  CastJsonAsFromJson = 57,
  ToJsonByTarget = 58,
  ArrayAggAddNotNullFilter = 59,
  ArrayAggNullsFirst = 60,
  QuantileContCall = 61,
  CountTupleNullGuard = 63,
  VarianceAsVarSamp = 64,
  StddevAsStddevSamp = 65,
  ApproxQuantileAsApproxPercentile = 66,
  BitwiseAggCall = 71,
  CastTimestampAsNtz = 72,
  AnyValueIgnoreNulls = 73,
  CastFloatName = 85,
  JsonExtractGetPath = 86,
  FilterIntoIff = 87,
  AggregateFilterIntoIff = 88,
  StructFromSpark = 90,
  CastDecimalDefaultScale = 91,
  ApproxCountDistinctAsApproxDistinct = 92,
  AggregateAsArrayAggSkipNulls = 93,
  ArrayUniqueAggByTarget = 94,
  PercentileByTarget = 95,
  NanAsNull = 96,
  DateTruncUnitSecond = 97,
  StrPositionNode = 99,
  FirstAsAnyValue = 101,
  MonthsBetweenByTarget = 102,
  DatePartOperandCast = 104,
  AddMonthsByTarget = 106,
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
  ApproxCountDistinctCall = 123,
  AnyValueCall = 124,
  OracleCharacterTypes = 125,
  Nvl2ByTarget = 126,
  CoalesceSpelling = 127,
  IsAscii = 128,
  StrPositionByTarget = 129,
  ArraySum = 131,
  RepeatedCountCall = 132,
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
  JsonKeysByTarget = 162,
  ParseJsonUnwrapped = 163,
  WeekOfYearIso = 165,
  RegexpLikeWidened = 176,
  DayDifference = 183,
};

inline constexpr std::size_t kActionCount = 184;

// The outcome of `action` on `node`: decline() for 0 and for a number without a builder, keep()
// for 16, hand_on() for 23, the delegation's answer for 13 and the builder's replacement
// otherwise.
Outcome run_action(Action action, Expression& node, const Pair& pair);

// Whether `action` has a builder (or is one of the four fixed numbers).
bool action_is_built(Action action);

}  // namespace vernatic::normalise

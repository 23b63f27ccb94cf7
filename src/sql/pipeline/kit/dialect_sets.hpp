// Sets of dialects, the unit in which the normaliser's rows name their sources and targets. A
// rule row holds a source set and a target set; the named groups below are the sets many rows
// share, every other set is spelled out by its members where the row stands.
#pragma once

#include <array>
#include <cstdint>

#include "sql/dialect_type.hpp"

namespace vernatic::normalise {

class DialectSet {
 public:
  constexpr DialectSet() = default;
  template <typename... D>
  static constexpr DialectSet of(D... d) {
    DialectSet s;
    ((s.bits_ |= bit(d)), ...);
    return s;
  }
  static constexpr DialectSet all() {
    DialectSet s;
    s.bits_ = (std::uint64_t{1} << kDialectCount) - 1;
    return s;
  }
  constexpr bool has(DialectType d) const { return (bits_ & bit(d)) != 0; }
  constexpr DialectSet operator|(DialectSet o) const { return from_bits(bits_ | o.bits_); }
  constexpr DialectSet operator~() const { return from_bits(~bits_ & all().bits_); }
  constexpr bool operator==(const DialectSet&) const = default;

 private:
  static constexpr std::uint64_t bit(DialectType d) { return std::uint64_t{1} << static_cast<unsigned>(d); }
  static constexpr DialectSet from_bits(std::uint64_t b) {
    DialectSet s;
    s.bits_ = b;
    return s;
  }
  std::uint64_t bits_ = 0;
};

namespace sets {
using D = DialectType;
inline constexpr DialectSet kAny = DialectSet::all();
inline constexpr DialectSet kHiveFamily = DialectSet::of(D::Hive, D::Spark, D::Databricks);
inline constexpr DialectSet kTrinoFamily = DialectSet::of(D::Trino, D::Presto, D::Athena);
inline constexpr DialectSet kTsqlFamily = DialectSet::of(D::TSQL, D::Fabric);
inline constexpr DialectSet kSparkPair = DialectSet::of(D::Spark, D::Databricks);
inline constexpr DialectSet kMysqlFamily = DialectSet::of(D::MySQL, D::Doris, D::StarRocks, D::SingleStore);
// Dialects that hold a JSON document as its text: a parse of one is dropped for them.
inline constexpr DialectSet kJsonHeldAsText = DialectSet::of(D::MySQL, D::SQLite, D::Doris, D::StarRocks);
// Dialects whose whole quotient cut toward zero is the DIV operator, whose readers take no DIV call.
inline constexpr DialectSet kDivOperatorOnly =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Spark, D::Databricks, D::Hive);
inline constexpr DialectSet kTrinoPair = DialectSet::of(D::Trino, D::Presto);
inline constexpr DialectSet kMysqlPair = DialectSet::of(D::MySQL, D::SingleStore);
// MySQL's family without DATE_TRUNC: a truncation reaches them as DATE_TRUNC(unit, x), which their
// transforms write in MySQL's date calls.
inline constexpr DialectSet kDateTruncByDateCalls = DialectSet::of(D::MySQL, D::TiDB);
// Dialects whose DATE_TRUNC('WEEK', x) (or its emulation) starts the week on Monday.
inline constexpr DialectSet kMondayWeekTruncation =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::Snowflake, D::Spark, D::Databricks, D::Trino, D::Presto,
                   D::Redshift, D::MySQL, D::TiDB);
// Dialects whose STRING type has numeric affinity ('012' is stored as 12): no text type.
inline constexpr DialectSet kNumericAffinityString = DialectSet::of(D::SQLite);
// Dialects whose casts read CHAR CHARACTER SET name (and CONVERT ... USING name).
inline constexpr DialectSet kCastCharacterSets =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks);
// Dialects whose TIMESTAMP (DATETIME) and TIME without a precision hold whole seconds.
inline constexpr DialectSet kWholeSecondDateTimes =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::ClickHouse);
// Of those, the dialects whose cast to the bare type rounds a fraction of a second (rather than cut it).
inline constexpr DialectSet kRoundsToWholeSeconds = DialectSet::of(D::MySQL);
// Targets whose casts to fewer digits of a second round in one server and cut in another (MySQL's
// round, MariaDB's cut): the value is rounded by hand and cast from a text that has only the digits.
inline constexpr DialectSet kCastRoundingVaries = DialectSet::of(D::MySQL);
// Targets whose bare TIMESTAMP keeps a fraction of a second and whose TIMESTAMP(0) rounds to whole
// seconds (SQLite's through the function its date casts are written as).
inline constexpr DialectSet kFractionalTimestamps = DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite);
// Sources whose cast to TIMESTAMP(n) (MySQL's DATETIME(n), T-SQL's DATETIME2(n)) rounds to n digits
// of a second (DuckDB's TIMESTAMP_S and TIMESTAMP_MS too).
inline constexpr DialectSet kRoundsToNamedDigits =
    DialectSet::of(D::MySQL, D::PostgreSQL, D::DuckDB, D::Oracle, D::TSQL, D::Fabric);
// Targets whose TIMESTAMP(n) holds whole seconds, milliseconds or microseconds: another n keeps more
// digits than it names.
inline constexpr DialectSet kCoarseTimestampPrecisions = DialectSet::of(D::DuckDB);
// Targets whose timestamps hold milliseconds and whose cast to TIMESTAMP(1) or (2) rounds to those
// digits (SQLite's through the functions its date casts are written as).
inline constexpr DialectSet kMillisecondTimestamps = DialectSet::of(D::SQLite);
// Targets that join at most 500 SELECTs in one compound query, whose own VALUES takes any number of
// rows and names their columns column1, column2 ...
inline constexpr DialectSet kFiveHundredCompoundSelects = DialectSet::of(D::SQLite);
// Targets whose dates and timestamps end at 9999-12-31: a later moment has no value there.
inline constexpr DialectSet kDatesEndAt9999 = DialectSet::of(D::MySQL, D::SQLite);
// How a constructor of a date from parts reads its year: only the years 1 to 9999, any other an
// error; a year below 1 as BC with no year 0 (-44 is 44 BC); or from a year 0 that is 1 BC (-44 is
// 45 BC).
inline constexpr DialectSet kMakeDateYearsOneTo9999 = DialectSet::of(D::TSQL, D::Fabric, D::BigQuery);
inline constexpr DialectSet kMakeDateBcWithoutYearZero = DialectSet::of(D::PostgreSQL);
inline constexpr DialectSet kMakeDateBcFromYearZero = DialectSet::of(D::DuckDB);
// Dialects whose TO_CHAR writes a month or day name in the letter case of its template word (MON
// JAN, Mon Jan, mon jan).
inline constexpr DialectSet kTemplateNameCase = DialectSet::of(D::PostgreSQL, D::Redshift, D::Oracle);
// Targets whose date-add count is a whole number: a fraction is cut off (T-SQL) or refused.
inline constexpr DialectSet kWholeCountTargets =
    kTrinoFamily | kTsqlFamily | DialectSet::of(D::Snowflake, D::Redshift, D::Databricks, D::ClickHouse);
inline constexpr DialectSet kPostgresPair = DialectSet::of(D::PostgreSQL, D::Redshift);
// Dialects whose doubles hold NaN and the infinities, read from a cast of the texts 'NaN', 'Infinity'
// and '-Infinity'; and those holding the infinities alone, which a number too large for a double
// reads as (SQLite's NaN is NULL).
inline constexpr DialectSet kFloatSpecialsFromText =
    kTrinoFamily | kHiveFamily | DialectSet::of(D::PostgreSQL, D::DuckDB);
inline constexpr DialectSet kInfinitiesByOverflow = DialectSet::of(D::SQLite);
// Dialects that name them as constants: BINARY_DOUBLE_NAN and BINARY_DOUBLE_INFINITY.
inline constexpr DialectSet kFloatSpecialsByName = DialectSet::of(D::Oracle);
// Dialects whose NaN equals itself and sorts above every number, and those whose NaN compares as
// unordered: every comparison with one false, but <> true.
inline constexpr DialectSet kNanEqualsItself = DialectSet::of(D::PostgreSQL, D::DuckDB);
inline constexpr DialectSet kNanComparesUnordered = kTrinoFamily | DialectSet::of(D::ClickHouse);
// Sources whose bare words nan and inf are the double values, not names.
inline constexpr DialectSet kFloatSpecialWords = DialectSet::of(D::ClickHouse);
// Dialects whose TINYINT holds -128 to 127 and nothing past them, and those whose MEDIUMINT holds
// -8388608 to 8388607: a signed column of one into another dialect's type is checked to that range.
inline constexpr DialectSet kByteTinyints =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::DuckDB, D::ClickHouse, D::Spark,
                   D::Databricks, D::Hive, D::Trino, D::Presto, D::Athena);
inline constexpr DialectSet kMediumInts = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);
// Dialects whose generate_series called as a value gives one list of the steps, and the dialects
// where the same call sets out one row per step.
inline constexpr DialectSet kSeriesCallIsList = DialectSet::of(D::DuckDB);
inline constexpr DialectSet kSeriesCallGivesRows = kPostgresPair;
// Dialects whose regular-expression match node matches the whole text: Snowflake's REGEXP_LIKE and
// RLIKE, DuckDB's ~ and REGEXP_FULL_MATCH.
inline constexpr DialectSet kWholeTextMatch = DialectSet::of(D::Snowflake, D::DuckDB);
// Dialects whose regular expressions ignore case (MySQL's under its default collation), and the
// dialects that read an option of a pattern's own at its start, (?i), to do the same.
inline constexpr DialectSet kRegexpIgnoresCase = DialectSet::of(D::MySQL, D::SingleStore);
inline constexpr DialectSet kRegexpInlineOptions =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::SQLite, D::Spark, D::Databricks, D::Hive, D::Trino, D::Presto, D::Athena,
                   D::BigQuery, D::ClickHouse, D::CockroachDB, D::Materialize, D::RisingWave);
// Dialects whose SIMILAR TO reads its pattern as a regular expression over the whole text; elsewhere
// the pattern is the SQL one (% and _ beside the regular-expression operators).
inline constexpr DialectSet kSimilarToRegex = DialectSet::of(D::DuckDB);
// Dialects whose bitwise operators give an unsigned 64-bit result: ~0 is 18446744073709551615.
inline constexpr DialectSet kUnsignedBitwise = DialectSet::of(D::MySQL);
// Hex text: the dialects whose HEX or TO_HEX writes lower-case digits (the others upper case),
// the dialects whose digests (MD5, SHA1, SHA256) are bytes, and per digest the dialects whose
// call of that name answers its lower-case hex text instead.
inline constexpr DialectSet kHexLowerCase =
    DialectSet::of(D::PostgreSQL, D::Redshift, D::BigQuery, D::CockroachDB, D::Materialize, D::RisingWave);
// What HEX writes of a number: its digits in hex (and of a text or binary value its bytes), or the
// bytes of its text.
inline constexpr DialectSet kHexOfNumberDigits =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::DuckDB, D::Spark, D::Hive,
                   D::Databricks, D::ClickHouse);
inline constexpr DialectSet kHexOfNumberText = DialectSet::of(D::SQLite);
inline constexpr DialectSet kDigestBytes = DialectSet::of(D::BigQuery, D::Trino, D::Presto, D::Athena, D::ClickHouse);
inline constexpr DialectSet kMd5HexText =
    DialectSet::of(D::PostgreSQL, D::MySQL, D::DuckDB, D::Spark, D::Hive, D::Databricks, D::Snowflake, D::Redshift,
                   D::SingleStore, D::TiDB, D::Doris, D::StarRocks);
inline constexpr DialectSet kSha1HexText = DialectSet::of(D::MySQL, D::DuckDB, D::Spark, D::Hive, D::Databricks,
                                                          D::Snowflake, D::Redshift, D::SingleStore, D::TiDB);
inline constexpr DialectSet kSha256HexText = DialectSet::of(D::DuckDB);
inline constexpr DialectSet kSha2HexText = DialectSet::of(D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks, D::Spark,
                                                          D::Hive, D::Databricks, D::Snowflake, D::Redshift);
// A replacement text names a group as $n in the first set, as \n in the second.
inline constexpr DialectSet kDollarGroupReferences =
    DialectSet::of(D::Trino, D::Presto, D::Athena, D::Spark, D::Databricks, D::Hive);
inline constexpr DialectSet kBackslashGroupReferences =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::MySQL, D::BigQuery, D::Snowflake, D::Redshift, D::Oracle, D::ClickHouse);
// Three-argument REGEXP_REPLACE replaces the first match only in the first set (without the 'g'
// flag), every match in the second, which has no count of matches.
inline constexpr DialectSet kReplaceFirstMatch =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::CockroachDB, D::Materialize, D::RisingWave);
inline constexpr DialectSet kReplaceOnlyEveryMatch = DialectSet::of(D::MySQL);
// The Trino family answers a SPLIT_PART past the last part with NULL, the others with ''.
inline constexpr DialectSet kSplitPartPastEndNull = DialectSet::of(D::Trino, D::Presto, D::Athena);
// Dialects whose INSTR from a negative position counts it back from the end and searches backwards.
inline constexpr DialectSet kInstrBackwards = DialectSet::of(D::Oracle, D::BigQuery, D::Exasol);
// Dialects whose ROUND takes no negative digits (rounding to tens, hundreds): it rounds to a whole number.
inline constexpr DialectSet kRoundNoNegativeDigits = DialectSet::of(D::SQLite);
// Dialects whose number literal with a fraction (2.5) is a double, as one with an exponent is.
inline constexpr DialectSet kFractionLiteralDouble = DialectSet::of(D::ClickHouse);
// Dialects whose `/` of exact numbers (integers, decimals) is an exact decimal; the engine targets'
// quotient of them is a double (DuckDB's, and the one PostgreSQL gets from these sources).
inline constexpr DialectSet kExactQuotient = DialectSet::of(D::MySQL);
// Dialects whose integer operators work in 64 bits whatever the operands' literals, and those whose
// whole number literal (and a column made of one) is a 32-bit INTEGER, whose shifts wrap or fail
// past 31 bits and whose BIT_COUNT counts 32.
inline constexpr DialectSet kIntegersIn64Bits =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::SQLite);
inline constexpr DialectSet kIntegerLiteralsIn32Bits = DialectSet::of(D::PostgreSQL, D::DuckDB);
// Dialects whose RANDOM() is a signed 64-bit integer; elsewhere it is a fraction in [0, 1).
inline constexpr DialectSet kIntegerRandom = DialectSet::of(D::SQLite, D::Snowflake);
// How a search from a start (LOCATE, CHARINDEX) reads a start below one: Nothing, found nowhere
// (0); AsOne, from the first character. The dialects not listed pass as written. Of the first,
// MySQL finds nothing past the last character either (not even ''), and the Spark family nothing
// from a NULL start.
inline constexpr DialectSet kSearchStartBelowOneNothing = DialectSet::of(D::MySQL, D::Spark, D::Databricks, D::Hive);
inline constexpr DialectSet kSearchStartPastEndNothing = DialectSet::of(D::MySQL);
inline constexpr DialectSet kSearchNullStartNothing = DialectSet::of(D::Spark, D::Databricks, D::Hive);
inline constexpr DialectSet kSearchStartBelowOneAsOne = DialectSet::of(D::TSQL, D::Fabric);

// How a dialect reads a negative count of SUBSTRING and of LEFT/RIGHT. Empty: ''. Before: the
// characters just before the start (SUBSTR('abcd', 4, -2) is 'bc'). AllBut: LEFT and RIGHT leave off
// that many characters at the other end. Fails: an error, so there is no value to keep. The
// dialects not listed pass as written.
enum class CountMeaning : std::uint8_t { Unknown, Empty, Before, AllBut, Fails };

struct NegativeCountRow {
  DialectSet dialects;
  CountMeaning substring;
  CountMeaning left_right;
};
// The engines' readings are checked on them; the others are written from what each dialect documents.
// SQLite has no LEFT or RIGHT: the SUBSTRING written for them selects nothing for a negative count.
inline constexpr std::array kNegativeCounts{
    NegativeCountRow{DialectSet::of(D::PostgreSQL, D::Redshift), CountMeaning::Fails, CountMeaning::AllBut},
    NegativeCountRow{DialectSet::of(D::DuckDB), CountMeaning::Before, CountMeaning::AllBut},
    NegativeCountRow{DialectSet::of(D::SQLite), CountMeaning::Before, CountMeaning::Empty},
    NegativeCountRow{DialectSet::of(D::MySQL, D::Spark, D::Databricks, D::Snowflake), CountMeaning::Empty,
                     CountMeaning::Empty},
    NegativeCountRow{DialectSet::of(D::Oracle), CountMeaning::Empty, CountMeaning::Unknown},
    NegativeCountRow{DialectSet::of(D::TSQL, D::Fabric, D::BigQuery), CountMeaning::Fails, CountMeaning::Fails},
};

constexpr NegativeCountRow negative_count_of(DialectType d) {
  for (const NegativeCountRow& row : kNegativeCounts)
    if (row.dialects.has(d)) return row;
  return NegativeCountRow{{}, CountMeaning::Unknown, CountMeaning::Unknown};
}
// Dialects whose CONTAINS(text, text) is a substring test; elsewhere CONTAINS is an array,
// spatial or full-text operation, or missing, so the test is a position search.
inline constexpr DialectSet kTextContains = DialectSet::of(D::Generic, D::DuckDB, D::Snowflake, D::Spark, D::Databricks);
// Dialects whose ARRAY_POSITION gives 0 for a value the array does not hold (NULL only for a
// NULL operand); elsewhere it gives NULL.
inline constexpr DialectSet kArrayPositionAbsentZero =
    DialectSet::of(D::Spark, D::Databricks, D::Trino, D::Presto, D::Athena);
// How NULL arguments read. CONCAT treats a NULL argument as '' in the first set and gives NULL in
// the second (SQLite's CONCAT is written as ||, which gives NULL); Oracle's || treats NULL as ''.
inline constexpr DialectSet kConcatSkipsNulls = DialectSet::of(D::PostgreSQL, D::DuckDB, D::TSQL, D::Fabric, D::Oracle,
                                                               D::CockroachDB, D::Materialize, D::RisingWave);
inline constexpr DialectSet kConcatGivesNull =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::BigQuery, D::Snowflake, D::Spark,
                   D::Databricks, D::Hive, D::Trino, D::Presto, D::Athena, D::ClickHouse, D::Redshift, D::SQLite);
inline constexpr DialectSet kPipesSkipNulls = DialectSet::of(D::Oracle);
// Dialects whose GREATEST and LEAST pass over NULL arguments; in the second set one NULL argument
// makes the result NULL (SQLite's two-argument MAX and MIN are its GREATEST and LEAST).
inline constexpr DialectSet kGreatestSkipsNulls = DialectSet::of(
    D::PostgreSQL, D::Redshift, D::DuckDB, D::Spark, D::Databricks, D::TSQL, D::Fabric, D::CockroachDB,
    D::Materialize, D::RisingWave);
inline constexpr DialectSet kGreatestGivesNull =
    DialectSet::of(D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks, D::SQLite, D::Oracle, D::Snowflake,
                   D::BigQuery, D::Trino, D::Presto, D::Athena, D::Hive, D::ClickHouse);
// Targets without STDDEV_SAMP, STDDEV_POP, VAR_SAMP and VAR_POP, and targets without CORR, the
// covariances and the REGR_ aggregates (MariaDB, the MySQL engine here, has the first only, as
// MySQL does): there they are built from sums.
inline constexpr DialectSet kNoDeviationAggregates = DialectSet::of(D::SQLite);
inline constexpr DialectSet kNoCovarianceAggregates = DialectSet::of(D::SQLite, D::MySQL);
// Dialects whose CORR is NULL where one of the values does not vary; DuckDB's is NaN there.
inline constexpr DialectSet kCorrNullWithoutSpread = DialectSet::of(D::PostgreSQL, D::Snowflake);
// FROM_UNIXTIME gives a wall-clock time with no zone, where TO_TIMESTAMP gives a zoned one.
inline constexpr DialectSet kUnixtimeWithoutZone = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);
// TO_TIMESTAMP of one number counts seconds since the epoch, and gives the zoned instant.
inline constexpr DialectSet kToTimestampOfSeconds =
    DialectSet::of(D::PostgreSQL, D::DuckDB, D::Materialize, D::RisingWave, D::CockroachDB);
// REGEXP_MATCHES gives the matches, a set of text arrays, rather than whether the text matches.
inline constexpr DialectSet kRegexpMatchesGivesMatches = DialectSet::of(D::PostgreSQL);
// One dialect as a set, for the rows that name a single source or target.
// Sources whose date calls read a text as a date or timestamp, and targets that take no untyped
// text there (PostgreSQL cannot choose among its date calls for it; DuckDB binds none).
inline constexpr DialectSet kMySQLDateTexts =
    DialectSet::of(D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks, D::Spark, D::Databricks, D::Hive);
// T-SQL converts a text to a datetime wherever a date part or step reads one; Snowflake reads a
// text as the date or timestamp the call takes.
inline constexpr DialectSet kCallDateTexts = DialectSet::of(D::TSQL, D::Fabric, D::Snowflake);
inline constexpr DialectSet kDateTextSources = kMySQLDateTexts | kCallDateTexts;
inline constexpr DialectSet kTypedDateTargets =
    DialectSet::of(D::PostgreSQL, D::Redshift, D::CockroachDB, D::DuckDB, D::Trino, D::Presto, D::Athena);
inline constexpr DialectSet kGeneric = DialectSet::of(D::Generic);
inline constexpr DialectSet kPostgreSQL = DialectSet::of(D::PostgreSQL);
inline constexpr DialectSet kMySQL = DialectSet::of(D::MySQL);
inline constexpr DialectSet kBigQuery = DialectSet::of(D::BigQuery);
inline constexpr DialectSet kSnowflake = DialectSet::of(D::Snowflake);
inline constexpr DialectSet kDuckDB = DialectSet::of(D::DuckDB);
// The dialects whose GLOB negates a set with [!..] (SQLite writes [^..]).
inline constexpr DialectSet kGlobNegatesWithBang = kDuckDB;
inline constexpr DialectSet kSQLite = DialectSet::of(D::SQLite);
// Targets whose length calls take texts (and bytes) only: a number is refused.
inline constexpr DialectSet kTextCallsTakeTextOnly = DialectSet::of(D::PostgreSQL, D::DuckDB);
inline constexpr DialectSet kHive = DialectSet::of(D::Hive);
inline constexpr DialectSet kRedshift = DialectSet::of(D::Redshift);
inline constexpr DialectSet kOracle = DialectSet::of(D::Oracle);
inline constexpr DialectSet kClickHouse = DialectSet::of(D::ClickHouse);
inline constexpr DialectSet kDrill = DialectSet::of(D::Drill);
inline constexpr DialectSet kExasol = DialectSet::of(D::Exasol);
}  // namespace sets

}  // namespace vernatic::normalise

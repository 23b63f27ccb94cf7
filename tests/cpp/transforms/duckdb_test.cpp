// The DuckDB transform through the whole transpile pipeline, one table per group of rules:
// source, target, SQL in, SQL out. DuckDB as source runs the same rules as DuckDB as target.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/transforms/duckdb.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(DuckdbNodes, TypedNodesCastsAndOperators) {
  // Bare DECIMAL gets DuckDB's default precision and scale written out, so another target cannot
  // apply its own default; a type that already has a precision is left alone. The operator <@ is
  // turned into @> by swapping the operands. As a prefix, @ means ABS, but in t.@x it belongs to
  // the name. ARRAY_PREPEND also swaps its arguments, since LIST_PREPEND takes the element first.
  static constexpr Case kCases[] = {
      {T::DuckDB, T::DuckDB, "SELECT CAST(x AS DECIMAL), CAST(x AS DECIMAL(10))",
       "SELECT CAST(x AS DECIMAL(18, 3)), CAST(x AS DECIMAL(10))"},
      {T::DuckDB, T::DuckDB, "SELECT x'1F'", "SELECT UNHEX('1F')"},
      {T::DuckDB, T::DuckDB, "SELECT @x, t.@x FROM t", "SELECT ABS(x), t.@x FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT RAND(), x <@ y, a NOT IN (1, 2)", "SELECT RANDOM(), y @> x, NOT a IN (1, 2)"},
      {T::DuckDB, T::DuckDB, "SELECT FLOOR(a + b, 2), CEIL(x, 2.0), FLOOR(x)",
       "SELECT ROUND(FLOOR((a + b) * POWER(10, 2)) / POWER(10, 2), 2), "
       "ROUND(CEIL(x * POWER(10, CAST(2.0 AS INT))) / POWER(10, CAST(2.0 AS INT)), CAST(2.0 AS INT)), FLOOR(x)"},
      // A cast's operand goes through the transform once more: the ROUND built from FLOOR then
      // meets the ROUND rule, which casts a fractional scale.
      {T::DuckDB, T::DuckDB, "SELECT CAST(FLOOR(x, 2.5) AS DOUBLE)",
       "SELECT CAST(ROUND(FLOOR(x * POWER(10, CAST(2.5 AS INT))) / POWER(10, CAST(2.5 AS INT)), "
       "CAST(CAST(2.5 AS INT) AS INT)) AS DOUBLE)"},
      // Without a direction: the tree DuckDB hands on is already in DuckDB's shapes.
      {T::DuckDB, T::PostgreSQL, "SELECT IFNULL(a, b), x <@ y, CAST(x AS DECIMAL)",
       "SELECT COALESCE(a, b), y @> x, CAST(x AS DECIMAL(18, 3))"},
      {T::PostgreSQL, T::DuckDB, "SELECT SAFE_CAST(a AS BIGINT)", "SELECT TRY_CAST(a AS BIGINT)"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_APPEND(a, 1), ARRAY_PREPEND(a, 1)",
       "SELECT LIST_APPEND(a, 1), LIST_PREPEND(1, a)"},
      {T::Snowflake, T::DuckDB, "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FROM t",
       "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FROM t"},
      // Kinds every writer names for itself stay as they are, whichever side DuckDB is on.
      {T::DuckDB, T::MySQL, "SELECT VAR_SAMP(x) FROM t", "SELECT VAR_SAMP(x) FROM t"},
  };
  expect_cases(kCases);
}

// The LIKE ANY / ALL expansion and its parentheses, wherever the quantified LIKE stands; a
// statement without one keeps its own parentheses.
TEST(DuckdbLikeQuantifiers, ExpandedWhereverTheyStand) {
  // Alone in a CASE condition, the expansion needs no parentheses. Beside AND they are essential:
  // without them, b ILIKE 'x%' OR b ILIKE 'y%' AND c = 1 would accept any row matching 'x%',
  // whatever c holds. The last row has no quantified LIKE and guards against the expansion
  // disturbing parentheses that were already there.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT CASE WHEN a LIKE ALL ('x%', '%y') THEN 1 END FROM t",
       "SELECT CASE WHEN a LIKE 'x%' AND a LIKE '%y' THEN 1 END FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT * FROM t WHERE k IN (SELECT k FROM u WHERE b ILIKE ANY ('x%', 'y%') AND c = 1)",
       "SELECT * FROM t WHERE k IN (SELECT k FROM u WHERE (b ILIKE 'x%' OR b ILIKE 'y%') AND c = 1)"},
      {T::Snowflake, T::DuckDB, "SELECT a FROM t WHERE a LIKE ALL ('x%', '%y') OR b = 2",
       "SELECT a FROM t WHERE (a LIKE 'x%' AND a LIKE '%y') OR b = 2"},
      {T::PostgreSQL, T::DuckDB, "SELECT a FROM t WHERE a = 1 AND (b = 2 OR c = 3)",
       "SELECT a FROM t WHERE a = 1 AND (b = 2 OR c = 3)"},
  };
  expect_cases(kCases);
}

// INT8 counts bytes in PostgreSQL, hence BIGINT, and FLOAT(10) fits single precision, hence REAL.
// A type name with no mapping, such as MyType, passes through with its spelling intact.
TEST(DuckdbNodes, DataTypesAndIntervals) {
  // A whole number with one known unit is split into a bare count and a unit keyword, so '5 days'
  // becomes 5 DAY; the short form m means minutes, not months. A fraction of seconds is split as
  // well but keeps its quotes. The texts that stay whole keep their inner spaces too, as '  -1.5
  // hours ' shows.
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::DuckDB, "SELECT CAST(x AS INT8), CAST(x AS BYTEA), CAST(x AS JSONB), CAST(x AS FLOAT(10))",
       "SELECT CAST(x AS BIGINT), CAST(x AS BLOB), CAST(x AS JSON), CAST(x AS REAL)"},
      {T::DuckDB, T::PostgreSQL, "SELECT CAST(x AS TIMESTAMPTZ), CAST(x AS MyType)",
       "SELECT CAST(x AS TIMESTAMPTZ), CAST(x AS MyType)"},
      // An exact decimal of 39 digits holds every 128-bit integer; SQLite's integers stop at 64 bits.
      {T::DuckDB, T::PostgreSQL, "SELECT CAST(x AS HUGEINT)", "SELECT CAST(x AS DECIMAL(39, 0))"},
      {T::DuckDB, T::SQLite, "SELECT CAST(x AS HUGEINT)", "error: Unsupported: INT128 is not supported in sqlite"},
      // A fraction of a unit above seconds stays in the text: apart from its unit DuckDB cuts it.
      {T::DuckDB, T::DuckDB,
       "SELECT INTERVAL '5 days', INTERVAL '  -1.5 hours ', INTERVAL '.5 h', INTERVAL '3m', INTERVAL '5. days', INTERVAL '1.5 s'",
       "SELECT INTERVAL 5 DAY, INTERVAL '  -1.5 hours ', INTERVAL '.5 h', INTERVAL 3 MINUTE, INTERVAL '5. days', INTERVAL '1.5' SECOND"},
      // Texts that do not split into a number and one known unit word stay as written.
      {T::DuckDB, T::DuckDB,
       "SELECT INTERVAL '5' DAY, INTERVAL '5', INTERVAL '+5 days', INTERVAL '1e3 days', INTERVAL '5 days 3 hours', "
       "INTERVAL '5 fortnights', INTERVAL '-'",
       "SELECT INTERVAL 5 DAY, INTERVAL '5', INTERVAL '+5 days', INTERVAL '1e3 days', INTERVAL '5 days 3 hours', "
       "INTERVAL '5 fortnights', INTERVAL '-'"},
  };
  // An expected text starting with error: stands for a transpile that must fail, and the message
  // is part of what is checked.
  expect_cases(kCases);
}

// A plain key gains the '$.' root, while text that already starts with '$' or '/', or that carries
// brackets, is left alone. Where the source treats the whole text as one key, a dot must not
// become a step: PostgreSQL's 'a.b' is quoted inside the path, but Snowflake's v:a.b is two steps.
TEST(DuckdbNodes, JsonPathsAndFromLists) {
  // The parentheses around an arrow have to survive because DuckDB's -> binds weakly: without
  // them, j -> '$.a' = 1 would compare the path with 1 first. In a FROM list, an UNNEST that
  // follows another table moves behind the remaining tables as a join ON TRUE, so s ends up before
  // it. An UNNEST in first place stays where it is.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT v:a.b, v:[\"a b\"].c FROM t",
       "SELECT v -> '$.a.b', v -> '$.\"a b\".c' FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT (j -> 'a') = 1, j -> '$.a', j -> '/a', j -> 'a[#-1]' FROM t",
       "SELECT (j -> '$.a') = 1, j -> '$.a', j -> '/a', j -> 'a[#-1]' FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT j -> 'a.b' FROM t", "SELECT j -> '$.\"a.b\"' FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT (j ->> 'x') || 'y', NOT (j -> 'flag') FROM t",
       "SELECT (j ->> '$.x') || 'y', NOT (j -> '$.flag') FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT * FROM t, UNNEST(t.a) AS u, s",
       "SELECT * FROM t, s JOIN UNNEST(t.a) AS u ON TRUE"},
      {T::DuckDB, T::DuckDB, "SELECT * FROM UNNEST(a), t", "SELECT * FROM UNNEST(a), t"},
  };
  expect_cases(kCases);
}

// The now() forms and CURRENT_DATE drop whatever arguments they were given. A qualified call such
// as x.now() is a different function and is not matched by its last part.
TEST(DuckdbFunctions, NamesAndGuards) {
  // One refused call fails the whole statement: time(x) is reported, and neither to_char(d) nor
  // the short dateadd shows up in the result.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT now(), Now(), NOW(3), CURRENT_DATE(x)",
       "SELECT GET_CURRENT_TIMESTAMP(), GET_CURRENT_TIMESTAMP(), GET_CURRENT_TIMESTAMP(), CURRENT_DATE()"},
      // No rule for the name, or none for the argument count: the call as written.
      {T::Snowflake, T::DuckDB, "SELECT my_fn(1), x.now()",
       "SELECT MY_FN(1), x.now()"},
      {T::Snowflake, T::DuckDB, "SELECT time(x), to_char(d), dateadd(day, 1)", "error: Unsupported: TIME is not supported in duckdb"},
  };
  expect_cases(kCases);
}

// The argument count picks the form of DATE: one is a cast, two parse with a translated format,
// three build the date, and four are refused. TIMEFROMPARTS uses MAKE_TIME only for literal parts
// within range. Otherwise it adds seconds to midnight, so hour 25 becomes 90000 seconds instead of
// a runtime error. A nanosecond part is divided by a billion to join that sum.
TEST(DuckdbFunctions, DateConstructionAndConversion) {
  // DATEFROMPARTS with a computed month starts from January 1 and adds month minus one and day
  // minus one, so overflow rolls over: with m = 12 the month is 13, twelve months are added, and
  // the result is January 2025. TO_TIMESTAMP's second argument is read by kind: the number 3 is a
  // scale, meaning milliseconds, while a string is a format.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT GETDATE(), SYSDATE(), TODAY()",
       "SELECT GET_CURRENT_TIMESTAMP(), GET_CURRENT_TIMESTAMP() AT TIME ZONE 'UTC', CURRENT_DATE()"},
      {T::Snowflake, T::DuckDB, "SELECT DATE('2024-01-05'), DATE(s, 'YYYY/MM/DD'), DATE(2024, 1, 5)",
       "SELECT CAST('2024-01-05' AS DATE), CAST(STRPTIME(s, '%Y/%m/%d') AS DATE), MAKE_DATE(2024, 1, 5)"},
      {T::Snowflake, T::DuckDB, "SELECT DATE(1, 2, 3, 4)", "error: Unsupported: DATE is not supported in duckdb"},
      {T::Snowflake, T::DuckDB, "SELECT TIMEFROMPARTS(12, 30, 0), TIMEFROMPARTS(12, 30, 59.5), TIMEFROMPARTS(25, 0, 0)",
       "SELECT MAKE_TIME(12, 30, 0), MAKE_TIME(12, 30, 59.5), "
       "CAST('00:00:00' AS TIME) + INTERVAL ((25 * 3600) + (0 * 60) + 0) SECOND"},
      {T::Snowflake, T::DuckDB, "SELECT TIMEFROMPARTS(h, 30, 0, 5)",
       "SELECT CAST('00:00:00' AS TIME) + INTERVAL ((h * 3600) + (30 * 60) + 0 + (5 / 1000000000.0)) SECOND"},
      {T::Snowflake, T::DuckDB, "SELECT DATEFROMPARTS(2024, m + 1, 1)",
       "SELECT CAST(MAKE_DATE(2024, 1, 1) + INTERVAL ((m + 1) - 1) MONTH + INTERVAL (1 - 1) DAY AS DATE)"},
      {T::Snowflake, T::DuckDB, "SELECT TIMESTAMP_TZ_FROM_PARTS(2024, 1, 1, 0, 0, 0, 0, 'UTC')",
       "SELECT MAKE_TIMESTAMP(2024, 1, 1, 0, 0, 0) AT TIME ZONE 'UTC'"},
      // Without a zone no form is written, and DuckDB has no such call.
      {T::Snowflake, T::DuckDB, "SELECT TIMESTAMP_TZ_FROM_PARTS(2024, 1, 1, 0, 0, 0)",
       "error: Unsupported: TIMESTAMP_TZ_FROM_PARTS is not supported in duckdb"},
      // One argument is Snowflake's own safe cast, hour 24 and all.
      {T::Snowflake, T::DuckDB, "SELECT TRY_TO_DATE(s), TRY_TO_DATE(s, 'YYYY-MM-DD')",
       "SELECT CASE WHEN (TRIM(CAST(s AS TEXT)) LIKE '24:%' OR TRIM(CAST(s AS TEXT)) LIKE '% 24:%' OR "
       "TRIM(CAST(s AS TEXT)) LIKE '%T24:%') THEN CAST(NULL AS DATE) ELSE TRY_CAST(s AS DATE) END, "
       "CAST(TRY_STRPTIME(s, '%Y-%m-%d') AS DATE)"},
      // A pattern computed at run time cannot be written in strftime codes.
      {T::Snowflake, T::DuckDB, "SELECT TO_DATE(a, fmt_col)",
       "error: Unsupported: a date format pattern that is not a literal text (TO_DATE) is not supported in duckdb"},
      {T::Snowflake, T::DuckDB, "SELECT TO_TIMESTAMP(x, 3), TO_TIMESTAMP(x, 'YYYY-MM-DD'), TO_TIMESTAMP(x)",
       "SELECT EPOCH_MS(x), STRPTIME(x, '%Y-%m-%d'), TO_TIMESTAMP(x)"},
      {T::Snowflake, T::DuckDB, "SELECT CONVERT_TIMEZONE('UTC', 'America/New_York', t), CONVERT_TIMEZONE('UTC', t)",
       "SELECT CAST(t AS TIMESTAMP) AT TIME ZONE 'UTC' AT TIME ZONE 'America/New_York', "
       "CAST(t AS TIMESTAMP) AT TIME ZONE 'UTC'"},
      {T::BigQuery, T::DuckDB, "SELECT PARSE_TIMESTAMP('%Y-%m-%d %H:%M:%E6S', s, 'UTC'), UNIX_DATE(d)",
       "SELECT STRPTIME(s, '%Y-%m-%d %H:%M:%S.%f'), DATE_DIFF('DAY', CAST('1970-01-01' AS DATE), d)"},
      {T::MySQL, T::DuckDB, "SELECT DATE_FORMAT(d, '%Y-%m-%d %H:%i'), FROM_UNIXTIME(1)",
       "SELECT STRFTIME(d, '%Y-%m-%d %H:%M'), TO_TIMESTAMP(1) AT TIME ZONE 'UTC'"},
      {T::MySQL, T::DuckDB, "SELECT UNIX_TIMESTAMP()", "error: Unsupported: UNIX_TIMESTAMP (written as EPOCH with 0 arguments) is not supported in duckdb"},
      // The format comes first in FORMAT_DATE; a format without percent specifiers is a word model.
      {T::BigQuery, T::DuckDB, "SELECT FORMAT_DATE('%F', d)", "SELECT STRFTIME(d, '%Y-%m-%d')"},
      {T::PostgreSQL, T::DuckDB, "SELECT TO_CHAR(d, 'YYYY-MM-DD HH24:MI')", "SELECT STRFTIME(d, '%Y-%m-%d %H:%M')"},
  };
  // Format codes are read in the source's dialect first: %i is minutes in MySQL and becomes %M,
  // and BigQuery's %E6S becomes seconds with a fraction. UNIX_DATE counts days, so it is a day
  // difference from 1970-01-01.
  expect_cases(kCases);
}

// NEXT_DAY must always move forward. With Friday as 5, a Thursday gives ((5 - 4) + 6) % 7 + 1 = 1
// day, and a Friday gives 7, a full week and not zero. The + 6 also keeps the dividend from going
// negative: for a Monday target on a Sunday it is 1 - 7 + 6 = 0. PREVIOUS_DAY swaps the two
// weekdays and subtracts.
TEST(DuckdbFunctions, DateArithmeticAndParts) {
  // LAST_DAY of a longer period truncates, adds one period and steps back a day: for 2024-05-10
  // and year that is 2024-01-01, 2025-01-01, then 2024-12-31. Nanoseconds go through EPOCH_NS
  // because a DuckDB interval holds nothing finer than microseconds. Computed counts are
  // parenthesised inside INTERVAL, and plain literals are not.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT DATEADD(day, 5, d), DATEADD('day', 5, d)",
       "SELECT d + INTERVAL 5 DAY, d + INTERVAL 5 DAY"},
      {T::Snowflake, T::DuckDB, "SELECT DATEADD(fortnight, 5, d)", "error: Unsupported: DATEADD is not supported in duckdb"},
      {T::Snowflake, T::DuckDB, "SELECT DATEADD(quarter, 2, d), DATEADD(week, n, d), DATEADD(ns, 10, t)",
       "SELECT d + INTERVAL 2 QUARTER, d + INTERVAL (n) WEEK, MAKE_TIMESTAMP_NS(EPOCH_NS(CAST(t AS TIMESTAMP_NS)) + 10)"},
      {T::Snowflake, T::DuckDB, "SELECT DATE_PART('dow', v), DATE_PART(epoch_millisecond, v)",
       "SELECT EXTRACT(DAYOFWEEK FROM v), EPOCH_MS(v)"},
      // DuckDB refuses a part it has no specifier for when it runs.
      {T::Snowflake, T::DuckDB, "SELECT DATE_PART('foo', v)", "error: Unsupported: DATE_PART (written as EXTRACT of the part FOO) is not supported in duckdb"},
      {T::Snowflake, T::DuckDB, "SELECT DATE_PART(x + 1, v), DATE_PART('nanosecond', v)",
       "SELECT DATE_PART(x + 1, v), CAST(STRFTIME(CAST(v AS TIMESTAMP_NS), '%n') AS BIGINT)"},
      {T::Snowflake, T::DuckDB, "SELECT LAST_DAY(d, year), LAST_DAY(d, quarter), last_day(d, 'month')",
       "SELECT CAST(DATE_TRUNC('YEAR', d) + INTERVAL 1 YEAR - INTERVAL 1 DAY AS DATE), "
       "CAST(DATE_TRUNC('QUARTER', d) + INTERVAL 3 MONTH - INTERVAL 1 DAY AS DATE), LAST_DAY(d)"},
      {T::Snowflake, T::DuckDB, "SELECT NEXT_DAY(d, 'Friday'), NEXT_DAY(d, 'fr'), PREVIOUS_DAY(d, 'mo')",
       "SELECT CAST(d + INTERVAL ((((5 - ISODOW(d)) + 6) % 7) + 1) DAY AS DATE), "
       "CAST(d + INTERVAL ((((5 - ISODOW(d)) + 6) % 7) + 1) DAY AS DATE), "
       "CAST(d - INTERVAL ((((ISODOW(d) - 1) + 6) % 7) + 1) DAY AS DATE)"},
      {T::Snowflake, T::DuckDB, "SELECT NEXT_DAY(d, col)",
       "SELECT CAST(d + INTERVAL ((((CASE WHEN STARTS_WITH(UPPER(col), 'MO') THEN 1 WHEN STARTS_WITH(UPPER(col), "
       "'TU') THEN 2 WHEN STARTS_WITH(UPPER(col), 'WE') THEN 3 WHEN STARTS_WITH(UPPER(col), 'TH') THEN 4 WHEN "
       "STARTS_WITH(UPPER(col), 'FR') THEN 5 WHEN STARTS_WITH(UPPER(col), 'SA') THEN 6 WHEN STARTS_WITH(UPPER(col), "
       "'SU') THEN 7 END - ISODOW(d)) + 6) % 7) + 1) DAY AS DATE)"},
      {T::Snowflake, T::DuckDB, "SELECT ADD_MONTHS(d, -1), ADD_MONTHS(d, 1.5)",
       "SELECT CASE WHEN LAST_DAY(d) = CAST(d AS DATE) THEN d + INTERVAL (-1) MONTH + TO_DAYS(CAST(LAST_DAY(d + "
       "INTERVAL (-1) MONTH) - CAST(d + INTERVAL (-1) MONTH AS DATE) AS INT)) ELSE d + INTERVAL (-1) MONTH END, "
       "CASE WHEN LAST_DAY(d) = CAST(d AS DATE) THEN d + TO_MONTHS(CAST(ROUND(1.5) AS INT)) + TO_DAYS(CAST(LAST_DAY(d + "
       "TO_MONTHS(CAST(ROUND(1.5) AS INT))) - CAST(d + TO_MONTHS(CAST(ROUND(1.5) AS INT)) AS DATE) AS INT)) "
       "ELSE d + TO_MONTHS(CAST(ROUND(1.5) AS INT)) END"},
      {T::Snowflake, T::DuckDB, "SELECT ADD_MONTHS(CAST(x AS DATE), 1)",
       "SELECT CAST(CASE WHEN LAST_DAY(CAST(x AS DATE)) = CAST(x AS DATE) THEN LAST_DAY(CAST(x AS DATE) + INTERVAL 1 "
       "MONTH) ELSE CAST(CAST(x AS DATE) + INTERVAL 1 MONTH AS DATE) END AS DATE)"},
      {T::Snowflake, T::DuckDB,
       "SELECT TIME_SLICE(t, 15, 'MINUTE'), TIME_SLICE(t, 1, 'WEEK', 'END'), TIME_SLICE(t, 1, 'DAY', 'start')",
       "SELECT TIME_BUCKET(INTERVAL 15 MINUTE, t), TIME_BUCKET(INTERVAL 1 WEEK, t) + INTERVAL 1 WEEK, "
       "TIME_BUCKET(INTERVAL 1 DAY, t)"},
  };
  // ADD_MONTHS keeps a month end at the month end. From 2024-02-29, minus one month gives
  // 2024-01-29; the last day is the 31st, so two more days are added. The fraction 1.5 is rounded
  // to whole months first. An operand known to be a DATE is cast back to DATE, because adding an
  // interval yields a timestamp. TIME_SLICE with 'END' is the bucket's start plus one slice.
  expect_cases(kCases);
}

// DECODE treats two NULLs as equal, so a NULL search value needs IS NULL, as = NULL would never
// match; the quoted 'NULL' is ordinary text and keeps the equals sign. A leftover last argument
// becomes ELSE, and with no result to pair, DECODE(e, s) stays a call.
TEST(DuckdbFunctions, NullHandlingAndConditionals) {
  // EQUAL_NULL must not answer NULL itself: if either side is NULL, the result is whether both
  // are, giving TRUE or FALSE, and plain equality is used only when both have values. ISNULL with
  // two arguments is a COALESCE, while the one-argument form is a test and is kept apart by its
  // count.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT NVL(a, b), IFNULL(a, b), ISNULL(a, b), ISNULL(a), NVL(a, b, c)",
       "SELECT COALESCE(a, b), COALESCE(a, b), COALESCE(a, b), ISNULL(a), COALESCE(a, b, c)"},
      {T::Snowflake, T::DuckDB, "SELECT NVL2(a, b, c), IFF(x > 1, 'a', 'b')",
       "SELECT CASE WHEN NOT a IS NULL THEN b ELSE c END, CASE WHEN x > 1 THEN 'a' ELSE 'b' END"},
      {T::Snowflake, T::DuckDB, "SELECT DECODE(e, 1, 'a', NULL, 'n', 'z'), DECODE(e, 'NULL', r), DECODE(e, s)",
       "SELECT CASE WHEN e = 1 THEN 'a' WHEN e IS NULL THEN 'n' ELSE 'z' END, CASE WHEN e = 'NULL' THEN r END, "
       "DECODE(e, s)"},
      {T::Snowflake, T::DuckDB, "SELECT ZEROIFNULL(c), NULLIFZERO(c), EQUAL_NULL(a, b)",
       "SELECT CASE WHEN c IS NULL THEN 0 ELSE c END, CASE WHEN c = 0 THEN NULL ELSE c END, "
       "CASE WHEN a IS NULL OR b IS NULL THEN a IS NULL AND b IS NULL ELSE a = b END"},
      {T::Snowflake, T::DuckDB, "SELECT ZEROIFNULL(a, b)", "error: Unsupported: ZEROIFNULL is not supported in duckdb"},
  };
  expect_cases(kCases);
}

// CHARINDEX with a start searches the remaining text and shifts the hit back: 'b' in 'abcb' from 3
// is found at 2 in 'cb', and 2 + 3 - 1 = 4. The miss is tested separately, since shifting a 0
// would report a false position. A start of zero or less counts as 1. The distance limit in
// EDITDISTANCE needs its own NULL test because DuckDB's LEAST skips NULLs.
TEST(DuckdbFunctions, StringsNumbersAndBits) {
  // STRTOK's delimiter is a set of characters, so it is escaped and put in a bracket class; empty
  // pieces are filtered out before n picks one. DIV0 gives 0 for a zero divisor but lets a NULL
  // dividend stay NULL, and DIV0NULL also gives 0 for a NULL divisor. The left shift widens to
  // INT128 first, so bits pushed past 64 are not lost.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT LEN(s), SPACE(3), RPAD(s, 5), REPLACE(s, 'a'), SPLIT(s, ','), CHARINDEX('b', s)",
       "SELECT CASE TYPEOF(s) WHEN 'BLOB' THEN OCTET_LENGTH(CAST(s AS BLOB)) ELSE LENGTH(CAST(s AS TEXT)) END, "
       "REPEAT(' ', CAST(3 AS BIGINT)), RPAD(s, 5, ' '), REPLACE(s, 'a', ''), "
       "CASE WHEN ',' IS NULL THEN NULL WHEN ',' = '' THEN [s] ELSE STR_SPLIT(s, ',') END, STRPOS(s, 'b')"},
      {T::Snowflake, T::DuckDB, "SELECT CHARINDEX('b', s, i)",
       "SELECT CASE WHEN STRPOS(SUBSTRING(s, CASE WHEN i <= 0 THEN 1 ELSE i END), 'b') = 0 THEN 0 ELSE "
       "STRPOS(SUBSTRING(s, CASE WHEN i <= 0 THEN 1 ELSE i END), 'b') + CASE WHEN i <= 0 THEN 1 ELSE i END - 1 END"},
      {T::Snowflake, T::DuckDB, "SELECT EDITDISTANCE(a, b, 3), EDITDISTANCE(a, b)",
       "SELECT CASE WHEN LEVENSHTEIN(a, b) IS NULL OR 3 IS NULL THEN NULL ELSE LEAST(LEVENSHTEIN(a, b), 3) END, "
       "LEVENSHTEIN(a, b)"},
      {T::Snowflake, T::DuckDB, "SELECT STRTOK(s, d, n)",
       "SELECT CASE WHEN d = '' AND s = '' THEN NULL WHEN d = '' AND n = 1 THEN s WHEN d = '' THEN NULL WHEN n < 0 "
       "THEN NULL WHEN s IS NULL OR d IS NULL OR n IS NULL THEN NULL ELSE LIST_FILTER(REGEXP_SPLIT_TO_ARRAY(s, CASE "
       "WHEN d = '' THEN '' ELSE '[' || REGEXP_REPLACE(d, '([\\[\\]^.\\-*+?(){}|$\\\\])', '\\\\\\1', 'g') || ']' END), "
       "x -> NOT x = '')[n] END"},
      {T::Snowflake, T::DuckDB, "SELECT ROUND(x, 2.0), ROUND(x, 2, 'HALF_TO_EVEN'), SQUARE(x)",
       "SELECT ROUND(x, CAST(2.0 AS INT)), ROUND_EVEN(x, 2), POWER(x, 2)"},
      {T::Snowflake, T::DuckDB, "SELECT DIV0(a, b), DIV0NULL(a, b)",
       "SELECT CASE WHEN b = 0 AND NOT a IS NULL THEN 0 ELSE a / b END, "
       "CASE WHEN b = 0 OR b IS NULL THEN 0 ELSE a / b END"},
      {T::BigQuery, T::DuckDB, "SELECT SAFE_DIVIDE(a, b)", "SELECT CASE WHEN b <> 0 THEN a / b ELSE NULL END"},
      {T::Snowflake, T::DuckDB, "SELECT BITAND(a, b), BITSHIFTLEFT(a, 2), BOOLAND(a, b), BOOLXOR(a, b)",
       "SELECT (a & b), CAST(a AS INT128) << 2, ((ROUND(a, 0)) AND (ROUND(b, 0))), "
       "(ROUND(a, 0) AND NOT ROUND(b, 0)) OR (NOT ROUND(a, 0) AND ROUND(b, 0))"},
      {T::Snowflake, T::DuckDB, "SELECT TRY_TO_BOOLEAN(s), TRY_TO_DOUBLE(s)",
       "SELECT CASE WHEN UPPER(CAST(s AS TEXT)) = 'ON' THEN TRUE WHEN UPPER(CAST(s AS TEXT)) = 'OFF' THEN FALSE ELSE TRY_CAST(s AS BOOLEAN) END, TRY_CAST(s AS DOUBLE)"},
      {T::Snowflake, T::DuckDB, "SELECT TO_DOUBLE(s, 'fmt')", "error: Unsupported: TO_DOUBLE is not supported in duckdb"},
  };
  // The logical functions round their operands to whole numbers first, so 0.4 counts as false. LEN
  // has to look at the runtime type, because a blob is measured in bytes and a text in characters.
  expect_cases(kCases);
}

// GET chooses by what the key is: a text becomes a JSON path, and an integer becomes a subscript
// raised by one, so index 0 reads arr[1]. A map cast is the exception, since 3 is then a key and
// shifting it would read another entry.
TEST(DuckdbFunctions, JsonAndArrays) {
  // ARRAYS_ZIP runs to the longer list. With lengths 2 and 3 the range is 0, 1, 2, and a[3] reads
  // as NULL, which fills the gap. Two empty lists give one struct of NULLs, and a NULL list makes
  // the whole result NULL.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT PARSE_JSON(s), TRY_PARSE_JSON(s), IS_NULL_VALUE(v) FROM t",
       "SELECT JSON(s), CASE WHEN JSON_VALID(s) THEN CAST(s AS JSON) ELSE NULL END, JSON_TYPE(v) = 'NULL' FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT CHECK_JSON(s) FROM t",
       "SELECT CASE WHEN s IS NULL OR s = '' OR JSON_VALID(s) THEN NULL ELSE 'Invalid JSON' END FROM t"},
      {T::Snowflake, T::DuckDB,
       "SELECT GET_PATH(v, 'a.b'), GET_PATH(v, '[0].a'), GET_PATH(v, 'a[\"b c\"]'), GET_PATH(v, '$.x') FROM t",
       "SELECT v -> '$.a.b', v -> '$[0].a', v -> '$.a.\"b c\"', v -> '$.x' FROM t"},
      // GET counts list items from 0; DuckDB lists count from 1, its maps do not shift.
      {T::Snowflake, T::DuckDB, "SELECT GET(v, 'k'), GET(arr, 0), GET(CAST(m AS MAP(VARCHAR, INT)), 3) FROM t",
       "SELECT v -> '$.k', arr[1], CAST(m AS MAP(TEXT, INT))[3] FROM t"},
      {T::PostgreSQL, T::DuckDB,
       "SELECT JSON_EXTRACT_PATH_TEXT(j, 'a'), JSON_EXTRACT_PATH_TEXT(j, 'a', 'b.c'), JSON_EXTRACT_PATH_TEXT(j, k) FROM t",
       "SELECT j ->> '$.a', j ->> '$.a.\"b.c\"', j ->> k FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_CONSTRUCT(1, 2), ARRAY_COMPACT(a), ARRAY_SORT(a, TRUE), IS_ARRAY(v) FROM t",
       "SELECT [1, 2], LIST_FILTER(a, _u -> NOT _u IS NULL), LIST_SORT(a), JSON_TYPE(v) = 'ARRAY' FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAYS_ZIP(a, b) FROM t",
       "SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL WHEN LENGTH(a) = 0 AND LENGTH(b) = 0 THEN "
       "[{'$1': NULL, '$2': NULL}] ELSE LIST_TRANSFORM(RANGE(0, CASE WHEN LENGTH(a) IS NULL OR LENGTH(b) IS NULL "
       "THEN NULL ELSE GREATEST(LENGTH(a), LENGTH(b)) END), __i -> {'$1': COALESCE(a, [])[__i + 1], "
       "'$2': COALESCE(b, [])[__i + 1]}) END FROM t"},
  };
  // JSON_EXTRACT_PATH_TEXT joins literal keys into one path, quoting 'b.c' so that it stays a
  // single key. A key held in a column cannot be put in a literal path and is used as the operand
  // directly.
  expect_cases(kCases);
}

// UNIFORM includes both ends: the factor 10 - 1 + 1 is 10, and RANDOM() stays below 1, so FLOOR
// yields 1 to 10. A fixed seed is hashed into a fraction from 0 to 0.999999, so the same seed
// repeats the same value. NORMAL is the Box-Muller formula and needs two such fractions, taken
// from seeds 7 and 8; GREATEST keeps the first above zero, where LN is undefined.
TEST(DuckdbFunctions, RandomValuesSequencesAndGenerators) {
  // ROW_NUMBER starts at 1 and a sequence at 0, hence the - 1. SEQ8(1) asks for signed values, so
  // numbers from 9223372036854775808 upwards have 18446744073709551616 subtracted and turn
  // negative. When ROWCOUNT is given twice, the last one counts.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT UNIFORM(1, 10, RANDOM()), UNIFORM(1, 10, 42)",
       "SELECT CAST(FLOOR(1 + RANDOM() * (10 - 1 + 1)) AS BIGINT), CAST(FLOOR(1 + (ABS(HASH(42)) % 1000000) / 1000000.0 * (10 - 1 + 1)) AS BIGINT)"},
      {T::Snowflake, T::DuckDB, "SELECT UNIFORM(1, 10)", "error: Unsupported: UNIFORM is not supported in duckdb"},
      {T::Snowflake, T::DuckDB, "SELECT NORMAL(0, 1, 7)",
       "SELECT 0 + (1 * SQRT(-2 * LN(GREATEST((ABS(HASH(7)) % 1000000) / 1000000.0, 1e-10))) * "
       "COS(2 * PI() * ((ABS(HASH(7 + 1)) % 1000000) / 1000000.0)))"},
      {T::Snowflake, T::DuckDB, "SELECT SEQ8(1) FROM t",
       "SELECT (CASE WHEN (ROW_NUMBER() OVER (ORDER BY 1 NULLS FIRST) - 1) % 18446744073709551616 >= "
       "9223372036854775808 THEN (ROW_NUMBER() OVER (ORDER BY 1 NULLS FIRST) - 1) % 18446744073709551616 - "
       "18446744073709551616 ELSE (ROW_NUMBER() OVER (ORDER BY 1 NULLS FIRST) - 1) % 18446744073709551616 END) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT * FROM TABLE(GENERATOR(ROWCOUNT => 10, ROWCOUNT => 20))",
       "SELECT * FROM RANGE(20)"},
      {T::DuckDB, T::DuckDB, "SELECT RANGE(5), GENERATE_SERIES(5), GENERATE_SERIES(1, 5)",
       "SELECT RANGE(0, 5), GENERATE_SERIES(0, 5), GENERATE_SERIES(1, 5)"},
      {T::Snowflake, T::DuckDB, "SELECT RANDSTR(5, 42)",
       "SELECT (SELECT LISTAGG(SUBSTRING('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz', 1 + "
       "CAST(FLOOR(random_value * 62) AS INT), 1), '') FROM (SELECT (ABS(HASH(i + 42)) % 1000) / 1000.0 AS "
       "random_value FROM RANGE(5) AS t(i)))"},
  };
  // RANDSTR picks from 62 characters. The hashed fraction is at most 0.999, and FLOOR(0.999 * 62)
  // is 61, so with the 1 added the position stays within 1 to 62. Adding the row's i to the seed
  // lets the characters differ within one string.
  expect_cases(kCases);
}

// DuckDB's REGEXP_REPLACE changes only the first match unless told otherwise, so the 'g' option is
// added, and it joins the caller's 'i' as 'ig'. A missing replacement becomes the empty text,
// which deletes the matches. TO_HEX is lowered because DuckDB's HEX writes capitals.
TEST(DuckdbFunctions, RegexpsEncodingsAndObjects) {
  // The line breaks in BASE64_ENCODE are put after each full group, so a text of exactly 64
  // characters would end in one; RTRIM removes it. A custom alphabet is mapped back to + and /
  // before decoding.
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_REPLACE(s, 'a'), REGEXP_REPLACE(s, 'a', 'b', 1, 0, 'i') FROM t",
       "SELECT REGEXP_REPLACE(s, 'a', '', 'g'), REGEXP_REPLACE(s, 'a', 'b', 'ig') FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT REGEXP_EXTRACT_ALL(s, 'a', 0), REGEXP_EXTRACT_ALL(s, 'a', 1) FROM t",
       "SELECT REGEXP_EXTRACT_ALL(s, 'a'), REGEXP_EXTRACT_ALL(s, 'a', 1) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT TO_HEX(x) FROM t", "SELECT LOWER(HEX(x)) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT BASE64_ENCODE(x, 64), BASE64_ENCODE(x, w) FROM t",
       "SELECT RTRIM(REGEXP_REPLACE(TO_BASE64(x), '(.{64})', '\\1' || CHR(10), 'g'), CHR(10)), "
       "RTRIM(REGEXP_REPLACE(TO_BASE64(x), '(.{76})', '\\1' || CHR(10), 'g'), CHR(10)) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT BASE64_DECODE_STRING(x), BASE64_DECODE_BINARY(x, '-_'), UUID_STRING(1) FROM t",
       "SELECT DECODE(FROM_BASE64(x)), FROM_BASE64(REPLACE(REPLACE(x, '-', '+'), '_', '/')), UUID() FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT OBJECT_CONSTRUCT('a', 1, 'b', x), OBJECT_CONSTRUCT('a', 1, 'b'), OBJECT_CONSTRUCT()",
       "SELECT {'a': 1, 'b': x}, {'a': 1}, STRUCT_PACK()"},
      {T::Snowflake, T::DuckDB, "SELECT OBJECT_INSERT(o, 'c', 3), OBJECT_INSERT(OBJECT_CONSTRUCT(), 'c', 3), "
       "OBJECT_INSERT(o, col, 3) FROM t",
       "SELECT STRUCT_INSERT(o, c := 3), STRUCT_PACK(c := 3), STRUCT_INSERT(o, key := 3) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT MAP_CAT(a, b) FROM t",
       "SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE MAP_FROM_ENTRIES(LIST_FILTER(LIST_TRANSFORM(LIST_DISTINCT(LIST_CONCAT(MAP_KEYS(a), MAP_KEYS(b))), __k -> STRUCT_PACK(key := __k, value := COALESCE(b[__k], a[__k]))), __x -> NOT __x.value IS NULL)) END FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT MAP_CAT(a) FROM t", "error: Unsupported: MAP_CAT is not supported in duckdb"},
  };
  // In MAP_CAT the second map wins: for a key in both, COALESCE reads b[__k] first and falls back
  // to a[__k]. Entries whose value is NULL on both sides are filtered out, and a NULL map makes
  // the whole result NULL.
  expect_cases(kCases);
}

// DuckDB's LIST collects NULLs, so ARRAY_UNIQUE_AGG needs the FILTER to leave them out. REGR_VALX
// returns x only where y has a value, and REGR_VALY is its mirror. MINHASH(5, x) gathers the
// values once, then keeps the smallest hash for seeds 0 to 4; ordering by seed makes two states
// comparable position by position.
TEST(DuckdbAggregates, CallsAndAggregateNodes) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_UNIQUE_AGG(x), APPROX_DISTINCT(x), SKEW(x), VARIANCE_POP(x) FROM t",
       "SELECT LIST(DISTINCT x) FILTER(WHERE NOT x IS NULL), APPROX_COUNT_DISTINCT(x), SKEWNESS(x), VAR_POP(x) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT BOOLAND_AGG(a), REGR_VALX(y, x), REGR_VALY(y, x) FROM t",
       "SELECT BOOL_AND(CAST(a AS BOOLEAN)), CASE WHEN y IS NULL THEN CAST(NULL AS DOUBLE) ELSE x "
       "END, CASE WHEN x IS NULL THEN CAST(NULL AS DOUBLE) ELSE y END FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT MINHASH(5, x) FROM t",
       "SELECT (SELECT JSON_OBJECT('state', LIST(min_h ORDER BY seed NULLS FIRST), 'type', 'minhash', 'version', 1) "
       "FROM (SELECT seed, LIST_MIN(LIST_TRANSFORM(vals, __v -> HASH(CAST(__v AS TEXT) || CAST(seed AS TEXT)))) AS "
       "min_h FROM (SELECT LIST(x) AS vals), RANGE(0, 5) AS t(seed))) FROM t"},
  };
  expect_cases(kCases);

  // Aggregate nodes: a matching name with its guard met, in any letter case; others as they came.
  AggregateFunction skew;
  // The lower-case name shows that matching ignores letter case. The result also changes kind,
  // from an aggregate node to a plain function call.
  skew.name = "skew";
  skew.args.push_back(Expression::column("x"));
  auto out = duckdb::transform_aggregate(std::move(skew));
  ASSERT_TRUE(out.has_value());
  ASSERT_TRUE(out->is(Kind::Function));
  EXPECT_EQ(out->get<Kind::Function>().name, "SKEWNESS");

  AggregateFunction other;
  other.name = "my_agg";
  // The flag is set so that a node passed through without a rule can be seen to keep its fields,
  // not just its name.
  other.distinct = true;
  auto kept = duckdb::transform_aggregate(std::move(other));
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(kept->is(Kind::AggregateFunction));
  EXPECT_EQ(kept->get<Kind::AggregateFunction>().name, "my_agg");
  EXPECT_TRUE(kept->get<Kind::AggregateFunction>().distinct);

  AggregateFunction bitmap;
  bitmap.name = "BITMAP_CONSTRUCT_AGG";
  bitmap.args.push_back(Expression::column("v"));
  auto sketch = duckdb::transform_aggregate(std::move(bitmap));
  // The error text is built only when the assertion fails, so error() is not called on a good
  // result.
  ASSERT_TRUE(sketch.has_value()) << sketch.error().to_string();
  // This sketch has no single DuckDB call: the aggregate is replaced by a whole subquery.
  EXPECT_TRUE(sketch->is(Kind::Subquery));
}

TEST(DuckdbTemplates, FirstStatementAsSubqueryOrTheParserError) {
  // A second statement is not an error; the caller still gets one subquery around a SELECT.
  auto two = duckdb::parse_template_sql("SELECT 1; SELECT 2");
  ASSERT_TRUE(two.has_value()) << two.error().to_string();
  ASSERT_TRUE(two->is(Kind::Subquery));
  EXPECT_TRUE(two->get<Kind::Subquery>().this_.is(Kind::Select));

  // Blank text parses to no statement at all, which is reported as a generation error because
  // there is nothing to wrap.
  auto none = duckdb::parse_template_sql("   ");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "Generation error: Failed to parse template SQL");

  // A real syntax error keeps the parser's own kind, so it can be told apart from the blank case.
  auto broken = duckdb::parse_template_sql("SELECT (1");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().kind(), Error::Kind::Parse);

  // The pair holds the SQL text and a flag that is true for a Random node and false for any plain
  // seed such as a column.
  EXPECT_EQ(duckdb::random_source_sql(Expression::make<Kind::Random>()), std::make_pair(std::string("RANDOM()"), true));
  EXPECT_EQ(duckdb::random_source_sql(Expression::column("g")), std::make_pair(std::string("g"), false));
}

// Unlike the BigQuery cast formats, these words match in any letter case, so yyyy-mm-dd is
// converted too. HH24MISS shows that no separators are needed between words. The digit after FF
// matters: FF9 is nanoseconds, %n, while FF3 and a bare FF give %f. Bytes outside ASCII are copied
// through untouched.
TEST(DuckdbFormats, WordModelsToPercentSpecifiers) {
  struct Row {
    std::string_view in;
    std::string_view out;
  };
  static constexpr Row kRows[] = {
      {"YYYY-MM-DD HH24:MI:SS", "%Y-%m-%d %H:%M:%S"},
      {"yyyy-mm-dd", "%Y-%m-%d"},
      {"HH24MISS", "%H%M%S"},
      {"HH12:MI AM", "%I:%M %p"},
      {"SS.FF3", "%S.%f"},
      {"SS.FF9", "%S.%n"},
      {"SS.FF", "%S.%f"},
      {"TZH:TZM", "%z:"},
      {"DD-MON-YY", "%d-%b-%y"},
      {"MONTH", "%bTH"},
      {"YYY", "%yY"},
      {"ДД.MM", "ДД.%m"},
  };
  for (const Row& r : kRows) EXPECT_EQ(duckdb::format_tokens_to_strftime(r.in), r.out) << r.in;
}

TEST(DuckdbFormats, PercentFormatsAndBracketKeys) {
  // The converted node dies with the lambda, so its text is copied into a string before returning.
  // The display text includes the quotes, which is why the expected values carry them.
  auto percent = [](std::string_view s) {
    Expression out = duckdb::convert_percent_format_literal(Expression::string_literal(s));
    return std::string(display_text(out));
  };
  EXPECT_EQ(percent("%F %T"), "'%Y-%m-%d %H:%M:%S'");
  EXPECT_EQ(percent("%H:%i"), "'%H:%M'");
  // A doubled percent sign is consumed as a pair; otherwise the i after it would be taken for
  // MySQL's minutes and become M.
  EXPECT_EQ(percent("%%i"), "'%%i'");
  // A percent sign with nothing after it is kept, and the scan must not read past the end.
  EXPECT_EQ(percent("100%"), "'100%'");
  EXPECT_EQ(display_text(duckdb::convert_fractional_seconds_format(Expression::string_literal("%E*S"))), "'%S.%f'");
  // Only String literals are converted; a column comes back as it went in.
  EXPECT_EQ(display_text(duckdb::convert_format_literal(Expression::column("fmt"))), "fmt");

  // A double-quoted key in brackets becomes a dotted, quoted one. The dot is added only when
  // needed: not at the start of the path, and not after a dot that is already there. Number
  // subscripts and single-quoted keys are left as they are.
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("a[\"b\"][\"c\"]"), "a.\"b\".\"c\"");
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("[\"x\"].y"), "\"x\".y");
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("a.[\"b\"]"), "a.\"b\"");
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("a[0]"), "a[0]");
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("a['b']"), "a['b']");
  // Without a closing bracket, the rest of the text is the key, and the closing quote is supplied.
  EXPECT_EQ(duckdb::bracket_keys_to_dotted("a[\"unclosed"), "a.\"unclosed\"");
}

TEST(DuckdbNodes, NumberPathIsASubscript) {
  // A number used as a path means an index, so it becomes a root followed by one subscript. The 2
  // is not shifted, as the last check shows.
  Expression path = duckdb::transform_json_path(Expression::integer_literal(2));
  const JSONPath* p = path.get_if<Kind::JSONPath>();
  ASSERT_NE(p, nullptr);
  // The size is asserted before the elements are indexed, so a shorter path fails the test and
  // does not read out of bounds.
  ASSERT_EQ(p->expressions.size(), 2u);
  EXPECT_TRUE(p->expressions[0].is(Kind::JSONPathRoot));
  const JSONPathSubscript* sub = p->expressions[1].get_if<Kind::JSONPathSubscript>();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->this_, Expression::integer_literal(2));
}

// A call no rule takes keeps its name as written; a rewritten one loses the call's comments.
TEST(DuckdbFunctions, UnchangedCallsKeepTheirRecord) {
  // The transform leaves the spelling alone; the capitals seen in MY_FN(1) above come from
  // elsewhere in the pipeline.
  Function f = make_function("now_ish", {});
  f.trailing_comments.push_back("c");
  auto kept = duckdb::transform_function(std::move(f));
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(kept->is(Kind::Function));
  EXPECT_EQ(kept->get<Kind::Function>().name, "now_ish");
  EXPECT_EQ(kept->get<Kind::Function>().trailing_comments.size(), 1u);

  Function g = make_function("ifnull", {});
  g.args.push_back(Expression::column("a"));
  g.args.push_back(Expression::column("b"));
  // Neither the DISTINCT flag nor the comment holds up the rewrite once the name and the two
  // arguments fit.
  g.distinct = true;
  g.trailing_comments.push_back("c");
  auto rewritten = duckdb::transform_function(std::move(g));
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_TRUE(rewritten->is(Kind::Coalesce));

  // Here the name matches but the argument count does not. The rule must check the count before it
  // takes anything out of the call, or the returned record would come back with parts missing.
  Function h = make_function("ifnull", {});
  h.args.push_back(Expression::column("a"));
  h.trailing_comments.push_back("c");
  auto guarded = duckdb::transform_function(std::move(h));
  ASSERT_TRUE(guarded.has_value());
  ASSERT_TRUE(guarded->is(Kind::Function));
  EXPECT_EQ(guarded->get<Kind::Function>().name, "ifnull");
  EXPECT_EQ(guarded->get<Kind::Function>().trailing_comments.size(), 1u);
}

// Input nested this deeply must come back as an error value and not exhaust the stack. Each of the
// 100000 opened calls is closed with ', 2)', so the text is well formed and depth is the only
// reason to refuse it.
TEST(DuckdbNodes, DeepInputGivesTheEngineError) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "NVL(";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += ", 2)";
  auto deep = lib::transpile("SELECT " + nested, T::Snowflake, T::DuckDB);
  EXPECT_FALSE(deep.has_value());

  // A long flat chain is not nesting for the parser: every link reaches the transform.
  std::string chain = "SELECT NVL(a, b)";
  // A left-associative chain builds a tree as deep as it is long, so a transform or writer that
  // recursed once per link would overflow the stack here even though the parser does not.
  for (int i = 0; i < 100000; ++i) chain += " + NVL(a, b)";
  auto flat = lib::transpile(chain, T::Snowflake, T::DuckDB);
  ASSERT_TRUE(flat.has_value()) << flat.error().to_string();
  // Finding no NVL at all proves that the calls at the far end of the chain were rewritten too.
  EXPECT_EQ(flat->front().find("NVL"), std::string::npos);

  // A postfix cast chain is flat for the parser too; each cast's second pass stops at the next.
  std::string casts = "SELECT CAST(x AS DECIMAL)";
  // If a cast's second pass ran through the whole chain below it, the work would multiply with
  // each link, and this input would not finish in reasonable time.
  for (int i = 0; i < 100000; ++i) casts += "::DECIMAL";
  auto cast_chain = lib::transpile(casts, T::DuckDB, T::DuckDB);
  ASSERT_TRUE(cast_chain.has_value()) << cast_chain.error().to_string();
  // A converted type is written DECIMAL(18, 3), so the word directly followed by a closing
  // parenthesis would betray a cast that was missed.
  EXPECT_EQ(cast_chain->front().find("DECIMAL)"), std::string::npos);
}

// ---- GROUP BY ALL for targets without it
TEST(DuckdbGroupByAll, StarsAreRefusedOtherItemsBecomeKeys) {
  static constexpr Case kCases[] = {
      // The columns a star stands for are the schema's: refused, never grouped wrong.
      {T::DuckDB, T::PostgreSQL, "SELECT *, COUNT(*) FROM t GROUP BY ALL",
       "error: Unsupported: GROUP BY ALL over a star is not supported in postgresql"},
      {T::DuckDB, T::MySQL, "SELECT t.*, SUM(a) FROM t GROUP BY ALL",
       "error: Unsupported: GROUP BY ALL over a star is not supported in mysql"},
      // A star inside an aggregate is the aggregate's.
      {T::DuckDB, T::SQLite, "SELECT a, COUNT(*) AS n FROM t GROUP BY ALL", "SELECT a, COUNT(*) AS n FROM t GROUP BY a"},
      // Named functions the registry knows as aggregates, and aggregates inside expressions.
      {T::DuckDB, T::PostgreSQL, "SELECT a, b + 1 AS c, COALESCE(MAX(x), 0) AS m FROM t GROUP BY ALL",
       "SELECT a, b + 1 AS c, COALESCE(MAX(x), 0) AS m FROM t GROUP BY a, b + 1"},
      // A correlated subquery's aggregate is its own: the item is a key.
      {T::DuckDB, T::PostgreSQL, "SELECT a, (SELECT MAX(y) FROM u WHERE u.k = t.a) AS m, COUNT(*) FROM t GROUP BY ALL",
       "SELECT a, (SELECT MAX(y) FROM u WHERE u.k = t.a) AS m, COUNT(*) FROM t GROUP BY a, (SELECT MAX(y) FROM u "
       "WHERE u.k = t.a)"},
  };
  expect_cases(kCases);
}

TEST(DuckdbGroupByAll, LongItemsAreScannedWithoutRecursion) {
  // One select item with 100000 additions has to be searched for aggregates before it can serve as
  // a key; COUNT(*) beside it is left out.
  std::string chain = "SELECT a";
  for (int i = 0; i < 100000; ++i) chain += " + a";
  chain += " AS k, COUNT(*) FROM t GROUP BY ALL";
  auto flat = lib::transpile(chain, T::DuckDB, T::PostgreSQL);
  ASSERT_TRUE(flat.has_value()) << flat.error().to_string();
  // The start of the key is enough to show that the expression was repeated and not replaced by
  // its alias k. The check after it makes sure that no ALL is left for PostgreSQL.
  EXPECT_NE(flat->front().find("GROUP BY a + a"), std::string::npos);
  EXPECT_EQ(flat->front().find("ALL"), std::string::npos);
}

}  // namespace
}  // namespace vernatic

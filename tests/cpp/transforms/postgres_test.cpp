// The PostgreSQL transform through the whole transpile pipeline: source, target, SQL in, SQL out.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

TEST(PostgresNodes, OperatorsJsonAndTypes) {
  static constexpr Case kCases[] = {
      {T::PostgreSQL, T::PostgreSQL,
       "SELECT x->'a' = '1', x->>0 IN (1), a <@ b, a = b, CAST(x AS INT8), CAST(y AS float4), CAST(z AS int2), "
       "CAST(w AS FLOAT8), CAST(v AS INT16) FROM t",
       "SELECT (x -> 'a') = '1', (x ->> 0) IN (1), b @> a, a = b, CAST(x AS BIGINT), CAST(y AS REAL), "
       "CAST(z AS SMALLINT), CAST(w AS DOUBLE PRECISION), CAST(v AS SMALLINT) FROM t"},
      // A JSON path is its steps: as written, the arrow would look up the key "$.a". A MySQL
      // document is text, which PostgreSQL's arrows and calls take only as json.
      {T::MySQL, T::PostgreSQL, "SELECT x->'$.a' = 1, JSON_EXTRACT(doc, '$.a.b') FROM t",
       "SELECT (CAST(x AS JSON) -> 'a') = 1, JSON_EXTRACT_PATH(CAST(doc AS JSON), 'a', 'b') FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT a XOR b, 7 DIV 2, CAST(a AS TINYINT), RAND(3), UUID() FROM t",
       "SELECT (a AND (NOT b)) OR ((NOT a) AND b), DIV(7, 2), CASE WHEN (CAST(PG_TYPEOF(a) AS TEXT) = 'text' OR CAST"
       "(PG_TYPEOF(a) AS TEXT) = 'character varying' OR CAST(PG_TYPEOF(a) AS TEXT) = 'character') THEN CAST(COALESCE"
       "((REGEXP_MATCH(CAST(a AS TEXT), '^\\s*([+-]?[0-9]+)'))[1], CASE WHEN NOT CAST(a AS TEXT) IS NULL THEN '0' EN"
       "D) AS BIGINT) ELSE CAST(a AS BIGINT) END, RANDOM(), GEN_RANDOM_UUID() FROM t"},
      // A dotted variant path is one key per step.
      {T::Snowflake, T::PostgreSQL, "SELECT v:a.b, v:a FROM t",
       "SELECT JSON_EXTRACT_PATH(v, 'a', 'b'), JSON_EXTRACT_PATH(v, 'a') FROM t"},
      {T::Spark, T::PostgreSQL, "SELECT EXPLODE(a), SUBSTR(s, 1, 2), TRY_CAST(x AS INT) FROM t",
       "SELECT UNNEST(a), SUBSTRING(s FROM 1 FOR 2), CASE WHEN CAST(x AS TEXT) ~ '^[[:space:]]*[-+]?([0-9]+("
       "[.][0-9]*)?|[.][0-9]+)[[:space:]]*$' THEN CASE WHEN CAST(x AS DECIMAL) > -2147483649 AND CAST(x AS DECIMAL) < "
       "2147483648 THEN CAST(TRUNC(CAST(x AS DECIMAL)) AS INT) END END FROM t"},
      // The typed floats and XOR stay typed for other targets of a PostgreSQL source.
      {T::PostgreSQL, T::Snowflake, "SELECT CAST(x AS REAL), CAST(y AS DOUBLE PRECISION), 5 # 3, VAR_POP(x) FROM t",
       "SELECT CAST(x AS DOUBLE), CAST(y AS DOUBLE), BITXOR(5, 3), VARIANCE_POP(x) FROM t"},
  };
  expect_cases(kCases);
}

TEST(PostgresFunctions, NamesAndArgumentOrders) {
  static constexpr Case kCases[] = {
      {T::TSQL, T::PostgreSQL, "SELECT LEN(s), CHARINDEX('b', s), NEWID(), ISNULL(a, b), CEILING(x) FROM t",
       "SELECT LENGTH(RTRIM(s || '')), POSITION('b' IN s), GEN_RANDOM_UUID(), COALESCE(a, b), CEIL(x) FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT ISNULL(a) FROM t", "error: Unsupported: ISNULL is not supported in postgresql"},
      {T::MySQL, T::PostgreSQL, "SELECT SHA2(x, 512), SHA2(x, 256), nvl(a, b), NVL(a, b, c) FROM t",
       "SELECT ENCODE(SHA512(CONVERT_TO(x, 'UTF8')), 'hex'), ENCODE(SHA256(CONVERT_TO(x, 'UTF8')), 'hex'), COALESCE(a, b), COALESCE(a, b, c) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT SHA2(x, n) FROM t", "error: Unsupported: SHA2 is not supported in postgresql"},
      // STRING_AGG reads text, and the order and DISTINCT decide the string: distinct values keep
      // their type to sort as the source sorts them.
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(x), GROUP_CONCAT(DISTINCT y ORDER BY y SEPARATOR '-') FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ','), ARRAY_TO_STRING(ARRAY_AGG(DISTINCT y ORDER BY y), '-') FROM t"},
      {T::Snowflake, T::PostgreSQL, "SELECT EDITDISTANCE(a, b, 3), REGEXP_REPLACE(s, p, r, 1, 0, 'i'), REGEXP_REPLACE(s, p, r, 1, 2, 'i') FROM t",
       "SELECT LEVENSHTEIN_LESS_EQUAL(a, b, 3), REGEXP_REPLACE(s, p, r, 'ig'), REGEXP_REPLACE(s, p, r, 1, 2, 'i') FROM t"},
      // Flags that are no literal may hold letters PostgreSQL reads otherwise.
      {T::Snowflake, T::PostgreSQL, "SELECT REGEXP_REPLACE(s, p, r, 1, 0, f) FROM t",
       "error: Unsupported: REGEXP_REPLACE with match flags that are no literal text is not supported in postgresql"},
      {T::Snowflake, T::PostgreSQL, "SELECT EDITDISTANCE(a, b) FROM t", "error: Unsupported: EDITDISTANCE (written as LEVENSHTEIN) is not supported in postgresql"},
  };
  expect_cases(kCases);
}

// POSITION has no start argument: the search runs on the rest of the string.
TEST(PostgresFunctions, PositionsFromAStart) {
  static constexpr Case kCases[] = {
      {T::TSQL, T::PostgreSQL, "SELECT CHARINDEX('b', s, 2) FROM t",
       "SELECT CASE WHEN POSITION('b' IN SUBSTRING(s FROM 2)) = 0 THEN 0 ELSE POSITION('b' IN SUBSTRING(s FROM 2)) + 2 - 1 END "
       "FROM t"},
      // A computed start below one searches from the first character, as T-SQL's does.
      {T::TSQL, T::PostgreSQL, "SELECT CHARINDEX('b', s, n + 1) FROM t",
       "SELECT CASE WHEN POSITION('b' IN SUBSTRING(s FROM CASE WHEN n + 1 < 1 THEN 1 ELSE n + 1 END)) = 0 THEN 0 ELSE "
       "POSITION('b' IN SUBSTRING(s FROM CASE WHEN n + 1 < 1 THEN 1 ELSE n + 1 END)) + CASE WHEN n + 1 < 1 THEN 1 ELSE "
       "n + 1 END - 1 END FROM t"},
  };
  expect_cases(kCases);
}

TEST(PostgresDates, ArithmeticDifferencesAndEpochs) {
  static constexpr Case kCases[] = {
      {T::TSQL, T::PostgreSQL, "SELECT DATEADD(month, 3, d), DATEADD(day, n, d), GETDATE() FROM t",
       "SELECT d + INTERVAL '3 MONTH', d + INTERVAL '1 DAY' * n, CURRENT_TIMESTAMP FROM t"},
      // T-SQL counts the midnights crossed, not whole days.
      {T::TSQL, T::PostgreSQL, "SELECT DATEDIFF(day, a, b), DATEDIFF('day', a, b) FROM t",
       "SELECT CAST(b AS DATE) - CAST(a AS DATE), CAST(b AS DATE) - CAST(a AS DATE) FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT DATEDIFF(nanosecond, a, b), DATEDIFF(week, a, b) FROM t",
       // T-SQL counts the Sundays crossed.
       "SELECT AGE(CAST(b AS TIMESTAMP), CAST(a AS TIMESTAMP)), "
       "(CAST(DATE_TRUNC('WEEK', CAST(b AS DATE) + 1) AS DATE) - CAST(DATE_TRUNC('WEEK', CAST(a AS DATE) + 1) AS DATE)) / 7 FROM t"},
      // Whole units and whole days, as the source counts them, not intervals.
      {T::MySQL, T::PostgreSQL, "SELECT DATEDIFF(a, b), TIMESTAMPDIFF(MONTH, a, b) FROM t",
       "SELECT CAST(a AS DATE) - CAST(b AS DATE), CAST(EXTRACT(YEAR FROM AGE(CAST(b AS TIMESTAMP), CAST(a AS "
       "TIMESTAMP))) * 12 + EXTRACT(MONTH FROM AGE(CAST(b AS TIMESTAMP), CAST(a AS TIMESTAMP))) AS BIGINT) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT UNIX_TIMESTAMP(), UNIX_TIMESTAMP(d), FROM_UNIXTIME(n) FROM t",
       "SELECT EXTRACT(EPOCH FROM CURRENT_TIMESTAMP), EXTRACT(EPOCH FROM d), CASE WHEN n >= 0 THEN TO_TIMESTAMP(n) AT TIME ZONE 'UTC' END FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT UNIX_TIMESTAMP(d, f) FROM t", "error: Unsupported: UNIX_TIMESTAMP is not supported in postgresql"},
      {T::BigQuery, T::PostgreSQL, "SELECT TIMESTAMP_SECONDS(n), TIMESTAMP_MILLIS(n), LAST_DAY(d) FROM t",
       "SELECT TO_TIMESTAMP(n), TO_TIMESTAMP(n / 1000.0), "
       "CAST(DATE_TRUNC('month', d) + INTERVAL '1 MONTH' - INTERVAL '1 DAY' AS DATE) FROM t"},
  };
  expect_cases(kCases);
}

TEST(PostgresAggregates, OtherDialectsAggregates) {
  static constexpr Case kCases[] = {
      {T::Snowflake, T::PostgreSQL, "SELECT COUNT_IF(x > 0), NVL(a, b), VARIANCE(DISTINCT x) FROM t",
       "SELECT COUNT(CASE WHEN x > 0 THEN 1 END), COALESCE(a, b), VAR_SAMP(DISTINCT x) FROM t"},
      {T::PostgreSQL, T::PostgreSQL, "SELECT logical_or(f) FILTER (WHERE g), BOOL_AND(f) FROM t",
       "SELECT BOOL_OR(f) FILTER(WHERE g), BOOL_AND(f) FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT LOGICAL_AND(x) FROM t", "SELECT BOOL_AND(x) FROM t"},
  };
  expect_cases(kCases);
}

TEST(PostgresNodes, DirectRules) {
  // Byte strings, XOR without a pair, and CROSS APPLY, as nodes.
  Expression bytes = Expression::make<Kind::Literal>(Literal(Literal::ByteString{"ab"}));
  auto out = postgres::transform_expr(std::move(bytes));
  ASSERT_TRUE(out && out->is(Kind::Cast));
  EXPECT_TRUE(out->get<Kind::Cast>().to.is<DataType::VarBinary>());
  EXPECT_NE(out->get<Kind::Cast>().this_.get<Kind::Literal>().get_if<Literal::EscapeString>(), nullptr);

  Xor x;
  x.expressions.push_back(Expression::column("a"));
  out = postgres::transform_expr(Expression::make<Kind::Xor>(std::move(x)));
  ASSERT_TRUE(out && out->is(Kind::Boolean));
  EXPECT_FALSE(out->get<Kind::Boolean>().value);

  for (JoinKind kind : {JoinKind::CrossApply, JoinKind::OuterApply, JoinKind::Left}) {
    Join j;
    j.this_ = Expression::column("u");
    j.kind = kind;
    out = postgres::transform_expr(Expression::make<Kind::Join>(std::move(j)));
    ASSERT_TRUE(out && out->is(Kind::Join));
    EXPECT_EQ(out->get<Kind::Join>().on.has_value(), kind != JoinKind::Left);
  }

  EXPECT_TRUE(postgres::is_json_path_or_plain_literal(Expression::integer_literal(0)));
  EXPECT_FALSE(postgres::is_json_path_or_plain_literal(Expression::make<Kind::Literal>(Literal(Literal::Number{"-1"}))));
  EXPECT_FALSE(postgres::is_json_path_or_plain_literal(Expression::column("k")));
}

// Date kinds no parser here builds yet, written for PostgreSQL after the transform.
TEST(PostgresDates, KindsAsNodes) {
  auto written = [](Expression node) {
    auto out = postgres::transform_expr(std::move(node));
    return out ? generate_or_empty(*out, DialectType::PostgreSQL) : std::string("error");
  };
  auto trunc = [](DateTimeField f) {
    DateTruncFunc t;
    t.this_ = Expression::column("d");
    t.unit = std::move(f);
    return Expression::make<Kind::TimestampTrunc>(std::move(t));
  };
  EXPECT_EQ(written(trunc(DateTimeField::DayOfWeek{})), "DATE_TRUNC('dayofweek', d)");
  EXPECT_EQ(written(trunc(DateTimeField::Custom{"Q\"x"})), "DATE_TRUNC('custom(\"q\\\"x\")', d)");
  TimeFromParts parts;
  parts.hour = Expression::integer_literal(1);
  parts.sec = Expression::integer_literal(3);
  EXPECT_EQ(written(Expression::make<Kind::TimeFromParts>(std::move(parts))), "MAKE_TIME(1, 3)");
  DateDiffFunc diff;
  diff.this_ = Expression::column("b");
  diff.expression = Expression::column("a");
  diff.unit = IntervalUnit::Nanosecond;
  EXPECT_EQ(written(Expression::make<Kind::DateDiff>(std::move(diff))),
            "CAST(EXTRACT(EPOCH FROM CAST(b AS TIMESTAMP) - CAST(a AS TIMESTAMP)) * 1000000000 AS BIGINT)");
  DateAddFunc sub;
  sub.this_ = Expression::column("d");
  sub.interval = Expression::column("n");
  sub.unit = IntervalUnit::Month;
  EXPECT_EQ(written(Expression::make<Kind::DateSub>(std::move(sub))), "d - (n * INTERVAL '1 MONTH')");
  CurrentTimestamp now;
  now.precision = 3;
  EXPECT_EQ(written(Expression::make<Kind::CurrentTimestamp>(now)), "CURRENT_TIMESTAMP");
}

// Truncation kept plain for sources whose truncation is, parsing to a plain timestamp, GLOB as LIKE.
TEST(PostgresDates, PlainTruncationAndParsing) {
  static constexpr Case kCases[] = {
      {T::DuckDB, T::PostgreSQL,
       "SELECT DATE_TRUNC('month', d), DATE_TRUNC('day', CAST(t AS TIMESTAMPTZ)), DATE_TRUNC('hour', t AT TIME ZONE 'UTC') FROM t",
       "SELECT CAST(DATE_TRUNC('month', d) AS TIMESTAMP), DATE_TRUNC('day', CAST(t AS TIMESTAMPTZ)), DATE_TRUNC('hour', t "
       "AT TIME ZONE 'UTC') FROM t"},
      {T::BigQuery, T::PostgreSQL, "SELECT DATE_TRUNC(d, MONTH) FROM t", "SELECT CAST(DATE_TRUNC('MONTH', d) AS DATE) FROM t"},
      // PostgreSQL's own truncation keeps its zoned result.
      {T::PostgreSQL, T::PostgreSQL, "SELECT DATE_TRUNC('month', d) FROM t", "SELECT DATE_TRUNC('month', d) FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT STRPTIME(a, '%d.%m.%Y %H:%M:%S') FROM t",
       "SELECT CAST(TO_TIMESTAMP(a, 'DD.MM.YYYY HH24:MI:SS') AS TIMESTAMP) FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT STRPTIME(a, f) FROM t",
       "error: Unsupported: a date format pattern that is not a literal text (STRPTIME) is not supported in postgresql"},
      {T::SQLite, T::PostgreSQL, "SELECT a GLOB 'P*', a GLOB '?5%_', a GLOB '[ab]*', a GLOB p FROM t",
       "SELECT a LIKE 'P%', a LIKE '_5\\%\\_', a GLOB '[ab]*', a GLOB p FROM t"},
  };
  expect_cases(kCases);
}

TEST(PostgresNodes, DeepInputGivesTheEngineError) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "NVL(";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += ", 2)";
  EXPECT_FALSE(lib::transpile("SELECT " + nested, T::MySQL, T::PostgreSQL).has_value());
}

// Calls PostgreSQL has no form of, rebuilt where the arguments allow it and kept (for the engine
// to refuse) where they do not.
TEST(PostgresFunctions, PlacesWeekdaysAndFormats) {
  static constexpr Case kCases[] = {
      // Exact powers of ten, both directions; no places is the plain call.
      {T::Snowflake, T::PostgreSQL, "SELECT FLOOR(p, 2), CEIL(p + 1, -1), FLOOR(p, 0)",
       "SELECT FLOOR(p * 100) / 100, CEIL((p + 1) / 10.0) * 10, FLOOR(p)"},
      // Places that are not a literal stay.
      {T::Snowflake, T::PostgreSQL, "SELECT FLOOR(p, n)", "error: Unsupported: FLOOR with 2 arguments is not supported in postgresql"},
      // NEXT_DAY by the first two letters, any case; strictly after the day itself.
      {T::Snowflake, T::PostgreSQL, "SELECT NEXT_DAY(d, 'mo'), NEXT_DAY(d, 'SUNDAY')",
       "SELECT CAST(d AS DATE) + ((7 - CAST(EXTRACT(ISODOW FROM CAST(d AS DATE)) AS INT)) % 7 + 1), "
       "CAST(d AS DATE) + ((13 - CAST(EXTRACT(ISODOW FROM CAST(d AS DATE)) AS INT)) % 7 + 1)"},
      // An unknown name, a day that is not literal, an operand read twice that must not be.
      {T::Snowflake, T::PostgreSQL, "SELECT NEXT_DAY(d, 'xx'), NEXT_DAY(d, w), NEXT_DAY(d + 1, 'fr')", "error: Unsupported: NEXT_DAY is not supported in postgresql"},
      {T::BigQuery, T::PostgreSQL, "SELECT FORMAT_DATE('%F', d), FORMAT_DATE('%d/%m/%Y', d)",
       "SELECT TO_CHAR(d, 'YYYY-MM-DD'), TO_CHAR(d, 'DD/MM/YYYY')"},
      // STRTOK: empty pieces skipped, one delimiter as text, several as a bracket class with its
      // specials escaped; a delimiter set that is not literal stays.
      {T::Snowflake, T::PostgreSQL, "SELECT STRTOK(s), STRTOK(s, '-]', 2)",
       "SELECT (ARRAY_REMOVE(STRING_TO_ARRAY(s, ' '), ''))[1], (ARRAY_REMOVE(REGEXP_SPLIT_TO_ARRAY(s, '[\\-\\]]'), ''))[2]"},
      {T::Snowflake, T::PostgreSQL, "SELECT STRTOK(s, d, 1)", "error: Unsupported: STRTOK is not supported in postgresql"},
      {T::Snowflake, T::PostgreSQL, "SELECT ARRAY_SIZE(ARRAY_CONSTRUCT(a, 3))", "SELECT CARDINALITY(ARRAY[a, 3])"},
      // IGNORE NULLS has no PostgreSQL form: refused, never written for the engine to reject or
      // dropped to give other rows; RESPECT NULLS is the default and goes.
      {T::DuckDB, T::PostgreSQL, "SELECT LAST_VALUE(x IGNORE NULLS) OVER (ORDER BY id) FROM t",
       "error: Unsupported: IGNORE NULLS is not supported in postgresql"},
      {T::Snowflake, T::PostgreSQL, "SELECT LEAD(x) IGNORE NULLS OVER (ORDER BY id) FROM t",
       "error: Unsupported: IGNORE NULLS is not supported in postgresql"},
      {T::Snowflake, T::PostgreSQL, "SELECT LAG(x) RESPECT NULLS OVER (ORDER BY id) FROM t",
       "SELECT LAG(x) OVER (ORDER BY id) FROM t"},
      // A code TO_CHAR would print as text is not translated.
      {T::BigQuery, T::PostgreSQL, "SELECT FORMAT_DATE('%e %Y', d)", "SELECT (LPAD(TO_CHAR(d, 'FMDD'), 2, ' ') || TO_CHAR(d, ' YYYY'))"},
  };
  expect_cases(kCases);
}


// Literal texts read by their format where the format's notation is known (Snowflake's template
// words, the Trino family's percent codes); percent codes of other values as template words.
TEST(PostgresDates, TextsReadByTheirFormats) {
  static constexpr Case kCases[] = {
      // Fields of one digit read as two do; a text the format rejects is NULL for TRY_TO_DATE.
      {T::Snowflake, T::PostgreSQL,
       "SELECT TO_DATE('2024/3/5', 'YYYY/MM/DD'), TRY_TO_DATE('2024-13-45', 'YYYY-MM-DD'), "
       "TRY_TO_DATE('2023-02-29', 'yyyy-mm-dd'), TRY_TO_DATE('2024-02-29', 'YYYY-MM-DD')",
       "SELECT CAST('2024-03-05' AS DATE), CAST(NULL AS DATE), CAST(NULL AS DATE), CAST('2024-02-29' AS DATE)"},
      // TO_DATE of a rejected text, trailing text, a value that is no literal: the call stays, for
      // the engine to judge.
      {T::Snowflake, T::PostgreSQL,
       "SELECT TO_DATE('2023-02-29', 'YYYY-MM-DD'), TRY_TO_DATE('2024-01-01x', 'YYYY-MM-DD'), TO_DATE(s, 'YYYY-MM-DD')",
       "SELECT TO_DATE('2023-02-29', 'YYYY-MM-DD'), CAST(NULL AS DATE), TO_DATE(s, 'YYYY-MM-DD')"},
      // A safe reading of a text not read here: PostgreSQL's readers fail where it gives NULL.
      {T::Snowflake, T::PostgreSQL, "SELECT TRY_TO_DATE('05-Mar-2024', 'DD-MON-YYYY')",
       "error: Unsupported: TRY_TO_DATE of a text that may not read as a date is not supported in postgresql"},
      {T::Athena, T::PostgreSQL,
       "SELECT DATE_PARSE('15/03/2024', '%d/%m/%Y'), DATE_PARSE('5/3/2024 7:05', '%e/%c/%Y %H:%i'), "
       "DATE_PARSE(s, '%d/%m/%Y %H:%i:%s')",
       "SELECT CAST('2024-03-15 00:00:00' AS TIMESTAMP), CAST('2024-03-05 07:05:00' AS TIMESTAMP), "
       "CAST(TO_TIMESTAMP(s, 'DD/MM/YYYY HH24:MI:SS') AS TIMESTAMP)"},
      {T::Athena, T::PostgreSQL, "SELECT DATE_FORMAT(d, '%Y-%m'), DATE_FORMAT(d, '%W, %M %d'), DATE_FORMAT(d, '%x')",
       "SELECT TO_CHAR(d, 'YYYY-MM'), TO_CHAR(d, 'FMDay, FMMonth DD'), TO_CHAR(d, 'IYYY')"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

// The numbered builders, each case (action, source, target, SQL of the node, the target's text of
// the answer), and the dispatch's fixed numbers and invariant checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "../generator/test_util.hpp"
#include "sql/parser/parser.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using normalise::Action;
using T = DialectType;

// The first projection of SELECT <sql> read in `source`.
Expression expr(T source, std::string_view sql) {
  // The parser reads statements, so the bare expression is wrapped in a SELECT.
  auto parsed = Parser::parse_with_dialect("SELECT " + std::string(sql), Dialect::get(source));
  // The order of the tests matters: each one makes the next access valid, from a successful parse
  // to a non-empty list to a first statement that is a Select.
  if (!parsed || parsed->empty() || !(*parsed)[0].is(Kind::Select)) {
    // The function returns a value, so GoogleTest's fatal assertions, which return void, cannot be
    // used. The failure is recorded and a Null node lets the remaining rows run.
    ADD_FAILURE() << "cannot read " << sql;
    return Expression::make<Kind::Null>(Null{});
  }
  // Further projections would be dropped silently, so a case must hold a single expression without
  // a top-level comma.
  return std::move((*parsed)[0].get<Kind::Select>().expressions[0]);
}

// Runs one builder directly, past the rules that would normally select it, and gives the answer as
// text. The source matters beyond parsing: some builders answer differently for the same node and
// target, as ArrayExceptByTarget does for BigQuery and Snowflake.
std::string built(Action a, Expression node, T source, T target) {
  const normalise::Pair pair{source, target};
  normalise::Outcome o = normalise::run_action(a, node, pair);
  // The outcome may only say that the node stays as it is, so take needs the node to fall back on.
  // A plain column sent to SafeDivideByTarget comes back this way.
  auto out = std::move(o).take(node);
  // Errors become text too, so an expected failure can be compared like any other answer.
  if (!out) return "error: " + out.error().to_string();
  // The target's generator prints the result, so an expected text shows its spelling along with
  // the builder's work.
  return gen(*out, target);
}

// The source serves twice, as the dialect that reads the input and as the source half of the pair.
// The views point at string literals, which live as long as the program.
struct Case {
  Action action;
  T source;
  T target;
  std::string_view in;
  std::string_view out;
};

void run_cases(std::initializer_list<Case> cases) {
  // A row that fails does not stop the ones after it. All rows share this one assertion, so the
  // message has to carry the action number, the dialects and the input to identify the row.
  for (const Case& c : cases)
    EXPECT_EQ(built(c.action, expr(c.source, c.in), c.source, c.target), c.out)
        << "action " << static_cast<int>(c.action) << " " << c.source << " -> " << c.target << ": " << c.in;
}

// The null guard gets one IS NULL test per argument, joined by OR: one argument gives one test,
// three give three.
TEST(Builders, GenericCalls) {
  // The range's end is exclusive and SEQUENCE and GENERATE_SERIES include theirs, so one is taken
  // off. For Trino a literal end is folded, 10 to 9, while a column gives n - 1 and PostgreSQL
  // gets 10 - 1 unfolded. DuckDB's RANGE excludes its end as well, so 1, 10, 2 goes through
  // unchanged.
  run_cases({
      {Action::NullGuardedCall, T::Snowflake, T::PostgreSQL, "GREATEST(a)",
       "CASE WHEN a IS NULL THEN NULL ELSE GREATEST(a) END"},
      {Action::NullGuardedCall, T::Snowflake, T::DuckDB, "GREATEST(a, b, c)",
       "CASE WHEN a IS NULL OR b IS NULL OR c IS NULL THEN NULL ELSE GREATEST(a, b, c) END"},
      {Action::SeriesFromExclusiveRange, T::Snowflake, T::Trino, "ARRAY_GENERATE_RANGE(0, 10)", "SEQUENCE(0, 9)"},
      {Action::SeriesFromExclusiveRange, T::Snowflake, T::PostgreSQL, "ARRAY_GENERATE_RANGE(0, 10)",
       "GENERATE_SERIES(0, 10 - 1)"},
      {Action::SeriesFromExclusiveRange, T::Snowflake, T::Presto, "ARRAY_GENERATE_RANGE(0, n)", "SEQUENCE(0, n - 1)"},
      {Action::SeriesFromExclusiveRange, T::Snowflake, T::DuckDB, "ARRAY_GENERATE_RANGE(1, 10, 2)", "RANGE(1, 10, 2)"},
      {Action::SeriesFromExclusiveRange, T::Snowflake, T::MySQL, "ARRAY_GENERATE_RANGE(1, 10, 2)",
       "GENERATE_SERIES(1, 10 - 1, 2)"},
      {Action::FirstArgumentAsDate, T::Snowflake, T::DuckDB, "TO_DATE(x)", "CAST(x AS DATE)"},
      {Action::RegexpReplaceGlobal, T::Snowflake, T::DuckDB, "REGEXP_REPLACE(s, 'a', 'b', 2)",
       "REGEXP_REPLACE(s, 'a', 'b', 'g')"},
      {Action::AnyValueCall, T::ClickHouse, T::DuckDB, "any(x)", "ANY_VALUE(x)"},
      {Action::ApproxCountDistinctCall, T::ClickHouse, T::DuckDB, "uniq(x)", "APPROX_COUNT_DISTINCT(x)"},
      {Action::TimeBucketCall, T::PostgreSQL, T::DuckDB, "DATE_BIN(i, ts)", "TIME_BUCKET(i, ts)"},
  });
}

// The cast keeps integer operands from dividing as integers: 7 / 2 has to give 3.5 and not 3.
// MySQL's slash does that by itself, so it gets no cast. NULLIF turns a zero divisor into NULL
// instead of an error; SQLite already answers NULL, so its row has none.
TEST(Builders, DivisionConditionsAndNulls) {
  // NVL2 with two arguments yields a CASE without ELSE, which gives NULL when a is NULL. For
  // SQLite, DIV is built from casts: 7 and 2 give 3.5, the INTEGER cast cuts that to 3, and the
  // outer cast makes it 3.0. DIV with three arguments is outside the rule and is handed back.
  // IFNULL_X becomes COALESCE although the name is made up, so that builder goes by the arguments
  // and not by the name.
  run_cases({
      {Action::DivisionNullIfZero, T::Generic, T::SQLite, "a / b", "CAST(a AS REAL) / b"},
      {Action::DivisionNullIfZero, T::Generic, T::TSQL, "a / b", "CAST(a AS FLOAT) / NULLIF(b, 0)"},
      {Action::DivisionNullIfZero, T::Generic, T::MySQL, "a / b", "a / NULLIF(b, 0)"},
      {Action::DivisionNullIfZero, T::Generic, T::PostgreSQL, "a / b", "CAST(a AS DOUBLE PRECISION) / NULLIF(b, 0)"},
      {Action::XorExpansion, T::MySQL, T::Snowflake, "p XOR q", "BOOLXOR(p, q)"},
      {Action::XorExpansion, T::MySQL, T::DuckDB, "p XOR q", "(p AND (NOT q)) OR ((NOT p) AND q)"},
      {Action::Nvl2ByTarget, T::Oracle, T::PostgreSQL, "NVL2(a, b)", "CASE WHEN NOT a IS NULL THEN b END"},
      {Action::Nvl2ByTarget, T::Oracle, T::DuckDB, "NVL2(a, b, c)", "CASE WHEN NOT a IS NULL THEN b ELSE c END"},
      {Action::Nvl2ByTarget, T::Oracle, T::Snowflake, "NVL2(a, b, c)", "NVL2(a, b, c)"},
      {Action::NanAsNull, T::Generic, T::DuckDB, "x", "CASE WHEN ISNAN(x) THEN NULL ELSE x END"},
      {Action::IntegerDivisionCall, T::BigQuery, T::BigQuery, "DIV(a, b)", "CAST(DIV(a, b) AS NUMERIC)"},
      {Action::IntegerDivisionCall, T::BigQuery, T::SQLite, "DIV(a, b)",
       "CAST(CAST(CAST(a AS REAL) / b AS INTEGER) AS REAL)"},
      {Action::IntegerDivisionCall, T::BigQuery, T::MySQL, "DIV(a, b, c)", "DIV(a, b, c)"},
      {Action::CoalesceSpelling, T::Generic, T::DuckDB, "IFNULL_X(a, b)", "COALESCE(a, b)"},
  });
}

// Nodes the parser reads as plain calls today, built as the typed nodes the rules see.
Expression safe_divide(Expression a, Expression b) {
  // this_ is the dividend and expression the divisor; swapping them would move the zero test to
  // the wrong operand.
  SafeDivide s;
  s.this_ = std::move(a);
  s.expression = std::move(b);
  return Expression::make<Kind::SafeDivide>(std::move(s));
}
Expression array_except(Expression a, Expression b) {
  // The order counts here as well: the result holds elements of this_ that are absent from
  // expression.
  BinaryFunc f;
  f.this_ = std::move(a);
  f.expression = std::move(b);
  return Expression::make<Kind::ArrayExcept>(std::move(f));
}
Expression aggregate(std::string_view name, std::vector<Expression> args) {
  // Only the name and arguments are set, so DISTINCT, FILTER and ORDER BY play no part in these
  // cases. The name need not be a real one: PERCENTILE_X and Q are both replaced by the target's
  // function.
  AggregateFunction a;
  a.name = std::string(name);
  a.args = std::move(args);
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

// A divisor that is itself an operator gets parentheses, since a / b + 1 would divide first and
// add afterwards; a plain column gets none. The Snowflake array difference at the end counts
// copies. With a = [1, 1, 2] and b = [1], the first 1 is copy one of one allowed in b and drops
// out, the second is copy two and stays, and 2 stays, giving [1, 2]. The BigQuery form for the
// same arrays gives [2].
TEST(Builders, TypedNodes) {
  // The node is a factory because the table is const and a builder consumes its input. In the
  // quantile rows a count of n gives the n + 1 points i/n: 4 gives 0, 0.25, 0.5, 0.75, 1. A count
  // that is no literal, such as column n, is treated as 2 and gives 0, 0.5, 1. QUANTILE_CONT keeps
  // the first two arguments, so the 9 disappears.
  const struct {
    Action action;
    T target;
    std::function<Expression()> node;
    std::string_view out;
  } cases[] = {
      {Action::SafeDivideByTarget, T::Spark, [] { return safe_divide(col("a"), bin<Kind::Add>(col("b"), num("1"))); },
       "TRY_DIVIDE(a, (b + 1))"},
      {Action::SafeDivideByTarget, T::PostgreSQL,
       [] { return safe_divide(col("a"), bin<Kind::Add>(col("b"), num("1"))); },
       "CASE WHEN (b + 1) <> 0 THEN CAST(a AS DOUBLE PRECISION) / (b + 1) ELSE NULL END"},
      {Action::SafeDivideByTarget, T::MySQL, [] { return safe_divide(col("a"), bin<Kind::Add>(col("b"), num("1"))); },
       "IF((b + 1) <> 0, a / (b + 1), NULL)"},
      {Action::SafeDivideByTarget, T::Snowflake, [] { return safe_divide(col("a"), col("b")); },
       "IFF(b <> 0, a / b, NULL)"},
      {Action::SafeDivideByTarget, T::SQLite, [] { return safe_divide(col("a"), col("b")); },
       "IIF(b <> 0, CAST(a AS REAL) / b, NULL)"},
      {Action::ArrayExceptByTarget, T::DuckDB, [] { return array_except(col("a"), col("b")); },
       "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LIST_FILTER(LIST_DISTINCT(a), x -> LENGTH(LIST_FILTER(b, e -> e "
       "IS NOT DISTINCT FROM x)) = 0) END"},
      {Action::ArrayExceptByTarget, T::Trino, [] { return array_except(col("a"), col("b")); }, "ARRAY_EXCEPT(a, b)"},
      {Action::PercentileByTarget, T::DuckDB, [] { return aggregate("PERCENTILE_X", normalise::args_of(col("x"), num("0.5"))); },
       "QUANTILE_CONT(x, 0.5)"},
      {Action::PercentileByTarget, T::Trino, [] { return aggregate("PERCENTILE_X", normalise::args_of(col("x"), num("0.5"))); },
       "APPROX_PERCENTILE(x, 0.5)"},
      {Action::PercentileByTarget, T::Spark, [] { return aggregate("PERCENTILE_X", normalise::args_of(col("x"), num("0.5"))); },
       "PERCENTILE(x, 0.5)"},
      {Action::QuantileContCall, T::DuckDB, [] { return aggregate("Q", normalise::args_of(col("x"), num("0.5"), num("9"))); },
       "QUANTILE_CONT(x, 0.5)"},
      {Action::ApproxQuantileList, T::DuckDB, [] { return aggregate("APPROX_QUANTILES", normalise::args_of(col("x"), num("4"))); },
       "APPROX_QUANTILE(x, [0, 0.25, 0.5, 0.75, 1])"},
      {Action::ApproxQuantileList, T::DuckDB, [] { return aggregate("APPROX_QUANTILES", normalise::args_of(col("x"), col("n"))); },
       "APPROX_QUANTILE(x, [0, 0.5, 1])"},
      {Action::ApproxQuantileList, T::DuckDB, [] { return aggregate("APPROX_QUANTILES", normalise::args_of(col("x"), num("3"))); },
       "APPROX_QUANTILE(x, [0, 0.3333333333333333, 0.6666666666666666, 1])"},
  };
  // BigQuery is the source for the whole table. For the array difference this selects the form
  // that works on distinct values, and IS NOT DISTINCT FROM in it lets a NULL in a match a NULL in
  // b.
  for (const auto& c : cases) EXPECT_EQ(built(c.action, c.node(), T::BigQuery, c.target), c.out) << c.out;
  // Snowflake's difference keeps repeated elements as often as they outnumber those of b.
  EXPECT_EQ(built(Action::ArrayExceptByTarget, array_except(col("a"), col("b")), T::Snowflake, T::DuckDB),
            "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LIST_TRANSFORM(LIST_FILTER(LIST_ZIP(a, GENERATE_SERIES(1, "
            "LENGTH(a))), pair -> (LENGTH(LIST_FILTER(a[1:pair[2]], e -> e IS NOT DISTINCT FROM pair[1])) > "
            "LENGTH(LIST_FILTER(b, e -> e IS NOT DISTINCT FROM pair[1])))), pair -> pair[1]) END");
}

// A filter that is already there is joined with the new null test by AND, so y > 0 still applies
// to ARRAY_AGG.
TEST(Builders, Aggregates) {
  // Moving a filter into IFF relies on aggregates skipping NULL: rows that fail the condition turn
  // into NULL and are not counted. COUNT(*) has no argument to wrap, so the star becomes 1. With c
  // true, false and NULL over three rows, COUNT sees 1, NULL, NULL and answers 1. An aggregate
  // without a filter, like MAX(x), stays as it was.
  run_cases({
      {Action::ArrayAggAddNotNullFilter, T::DuckDB, T::DuckDB, "ARRAY_AGG(x) FILTER (WHERE y > 0)",
       "ARRAY_AGG(x) FILTER(WHERE y > 0 AND x IS NOT NULL)"},
      {Action::AggregateFilterIntoIff, T::PostgreSQL, T::Snowflake, "SUM(x) FILTER (WHERE c)", "SUM(IFF(c, x, NULL))"},
      {Action::AggregateFilterIntoIff, T::PostgreSQL, T::Snowflake, "COUNT(*) FILTER (WHERE c)",
       "COUNT(IFF(c, 1, NULL))"},
      {Action::AggregateFilterIntoIff, T::PostgreSQL, T::Snowflake, "MAX(x)", "MAX(x)"},
      {Action::ArrayAggAsCollectListAggregate, T::PostgreSQL, T::Spark, "ARRAY_AGG(x ORDER BY y)", "COLLECT_LIST(x)"},
      {Action::ArrayAggAsCollectListAggregate, T::PostgreSQL, T::Spark, "ARRAY_AGG(DISTINCT x ORDER BY y)",
       "COLLECT_LIST(DISTINCT x ORDER BY y)"},
      {Action::ArrayAggSkipNulls, T::DuckDB, T::DuckDB, "ARRAY_AGG(x) FILTER (WHERE y > 0)",
       "ARRAY_AGG(x) FILTER(WHERE x IS NOT NULL)"},
  });
}

// Truncation differs by target in argument order and in how the unit is written: Spark and Doris
// take the date first, StarRocks the unit first, and BigQuery wants a bare keyword. With a time
// zone, DuckDB has to shift into the zone, truncate, then shift back. In Asia/Kolkata, 10:10 UTC
// is 15:40 local, which truncates to 15:00 or 09:30 UTC; truncating in UTC would give 10:00. The
// day difference swaps its arguments because DuckDB takes the start before the end.
TEST(Builders, DatesAndEpochs) {
  // A TIME is put on 1970-01-01 so that it can be truncated, then cast back: 13:45 ends as 13:00.
  // SEQUENCE returns an array, so Trino needs UNNEST to get rows. The precision of a timestamp
  // type comes from the digits in the literal, .123 giving 3. A year-month-day format needs no
  // pattern on Hive, so a cast is enough. Date keys go through text: 5 January 2024 becomes
  // '20240105' and then the number. Day 19000 counted from the epoch is 8 January 2022.
  run_cases({
      {Action::DateTruncUnitFirst, T::PostgreSQL, T::Spark, "DATE_TRUNC('month', d)", "TRUNC(d, 'MONTH')"},
      {Action::DateTruncUnitFirst, T::PostgreSQL, T::BigQuery, "DATE_TRUNC('month', d)", "DATE_TRUNC(d, MONTH)"},
      {Action::DateTruncUnitFirst, T::PostgreSQL, T::StarRocks, "DATE_TRUNC('month', d)", "DATE_TRUNC('MONTH', d)"},
      {Action::DateTruncUnitFirst, T::PostgreSQL, T::Doris, "DATE_TRUNC('month', d)", "DATE_TRUNC(d, 'MONTH')"},
      {Action::DateTruncUnitSecond, T::Oracle, T::Snowflake, "TRUNC_X(d, 'month')", "DATE_TRUNC('month', d)"},
      {Action::TimestampTruncByTarget, T::BigQuery, T::DuckDB, "TS_TRUNC_X(ts, 'hour', 'Europe/Paris')",
       "DATE_TRUNC('HOUR', ts AT TIME ZONE 'Europe/Paris') AT TIME ZONE 'Europe/Paris'"},
      {Action::TimestampTruncByTarget, T::BigQuery, T::Snowflake, "TS_TRUNC_X(ts, 'hour', 'Europe/Paris')",
       "DATE_TRUNC('HOUR', ts)"},
      {Action::DayDifference, T::Generic, T::DuckDB, "DATEDIFF_X(a, b)", "DATEDIFF(DAY, b, a)"},
      {Action::TimeTruncationOnDate, T::Snowflake, T::DuckDB, "TRUNC_X('HOUR', CAST(t AS TIME))",
       "CAST(DATE_TRUNC('HOUR', CAST('1970-01-01' AS DATE) + CAST(t AS TIME)) AS TIME)"},
      {Action::TimeTruncationOnDate, T::Snowflake, T::DuckDB, "TRUNC_X('DAY', CAST(t AS TIMESTAMP))",
       "CAST(DATE_TRUNC('DAY', CAST(t AS TIMESTAMP)) AS TIMESTAMP)"},
      {Action::DateSeriesByTarget, T::PostgreSQL, T::Trino, "GENERATE_SERIES(d1, d2, '1 day')",
       "UNNEST(SEQUENCE(d1, d2, INTERVAL '1' DAY))"},
      {Action::DateSeriesByTarget, T::PostgreSQL, T::MySQL, "GENERATE_SERIES(1, 3)", "GENERATE_SERIES(1, 3)"},
      {Action::ConvertTimezoneNode, T::Snowflake, T::Snowflake, "CONVERT_TZ_X('UTC', ts)", "CONVERT_TIMEZONE('UTC', ts)"},
      {Action::UnixToStrByTarget, T::Generic, T::Trino, "UNIX_TO_STR_X(u, c)", "DATE_FORMAT(FROM_UNIXTIME(u), c)"},
      {Action::UnixToStrByTarget, T::Generic, T::DuckDB, "UNIX_TO_STR_X(u, c)", "STRFTIME(TO_TIMESTAMP(u), c)"},
      {Action::UnixToStrByTarget, T::Generic, T::Spark, "UNIX_TO_STR_X(u, c)", "FROM_UNIXTIME(u, c)"},
      {Action::TimeStrToUnix, T::Generic, T::Presto, "TIME_STR_TO_UNIX_X(s)", "TO_UNIXTIME(DATE_PARSE(s, '%Y-%m-%d %T'))"},
      {Action::StrToDateByTarget, T::MySQL, T::Trino, "STR_TO_DATE(s, '%Y-%m-%d')",
       "CAST(DATE_PARSE(s, '%Y-%m-%d') AS DATE)"},
      {Action::StrToDateByTarget, T::MySQL, T::Hive, "STR_TO_DATE(s, '%Y-%m-%d')", "CAST(s AS DATE)"},
      {Action::StrToDateByTarget, T::MySQL, T::MySQL, "STR_TO_DATE(s, '%-d/%-m/%Y %H:%M:%S')",
       "STR_TO_DATE(s, '%e/%c/%Y %T')"},
      {Action::StrToDateByTarget, T::MySQL, T::Spark, "STR_TO_DATE(s, '%d/%m/%Y')", "TO_DATE(s, 'dd/MM/yyyy')"},
      {Action::TimeStrToTime, T::Generic, T::MySQL, "TSTT_X('2024-01-01 10:00:00.123')",
       "CAST('2024-01-01 10:00:00.123' AS DATETIME(3))"},
      {Action::TimeStrToTime, T::Generic, T::Trino, "TSTT_X('2024-01-01 10:00:00.123')",
       "CAST('2024-01-01 10:00:00.123' AS TIMESTAMP(3))"},
      {Action::TimeStrToTime, T::Generic, T::TSQL, "TSTT_X(s, 'Asia/Kolkata')",
       "CAST(s AS DATETIMEOFFSET) AT TIME ZONE 'UTC'"},
      {Action::TimeStrToTime, T::Generic, T::ClickHouse, "TSTT_X('2024-01-01 10:00:00+05:00', 'Asia/Kolkata')",
       "CAST('2024-01-01 10:00:00' AS DateTime64(6, 'Asia/Kolkata'))"},
      {Action::DateToDateKey, T::Generic, T::Spark, "DATE_TO_DI(d)", "CAST(DATE_FORMAT(d, 'yyyyMMdd') AS INT)"},
      {Action::DateKeyToDate, T::Generic, T::DuckDB, "DI_TO_DATE(k)",
       "CAST(STRPTIME(CAST(k AS TEXT), '%Y%m%d') AS DATE)"},
      {Action::DateKeyToDate, T::Generic, T::PostgreSQL, "DI_TO_DATE(k)", "DI_TO_DATE(k)"},
      {Action::DateStrToDate, T::Generic, T::SQLite, "DATE_STR_TO_DATE(s)", "s"},
      {Action::TsOrDsAdd, T::Generic, T::MySQL, "TS_OR_DS_ADD(d, 2, 'fortnight')", "DATE_ADD(d, INTERVAL 2 DAY)"},
      {Action::TsOrDsAdd, T::Generic, T::Trino, "TS_OR_DS_ADD(d, 2, 'fortnight')",
       "DATE_ADD('FORTNIGHT', 2, CAST(CAST(d AS TIMESTAMP) AS DATE))"},
      {Action::TsOrDsAdd, T::Generic, T::Spark, "TS_OR_DS_ADD(d, 2, 'day')", "DATE_ADD(d, 2)"},
      {Action::DateFromUnixDate, T::Generic, T::PostgreSQL, "DATE_FROM_UNIX_DATE(19000)",
       "CAST('1970-01-01' AS DATE) + INTERVAL '19000 DAY'"},
      {Action::DateFromUnixDate, T::Generic, T::Hive, "DATE_FROM_UNIX_DATE(19000)",
       "DATE_ADD(CAST('1970-01-01' AS DATE), 19000)"},
      {Action::DateFromUnixDate, T::Generic, T::Trino, "DATE_FROM_UNIX_DATE(19000)",
       "DATE_ADD('DAY', 19000, CAST('1970-01-01' AS DATE))"},
  });
}

// Defaults that differ between dialects are written out. GROUP_CONCAT without a separator means a
// comma, which STRING_AGG must be given; LISTAGG without one means the empty string, which MySQL
// must be told, since its own default is the comma. MySQL sorts NULL lowest, so a descending order
// needs NULLS LAST on PostgreSQL. A JSON key can be pasted into a path only when it is a literal,
// so the column k leaves the call unchanged.
TEST(Builders, JsonAndText) {
  // A search from position 3 runs on the rest of the string and adds the start back. For 'x' in
  // 'axbxc' the rest is 'bxc', the hit is at 2, and 2 + 3 - 1 gives 4. The test for 0 comes first
  // because a miss would otherwise be reported as 2. BigQuery's TO_HEX is lower case already, so
  // both LOWER calls around HEX go away. In CONCAT each argument is cast before COALESCE, so that
  // it has the same type as ''.
  run_cases({
      {Action::JsonExtractPathByTarget, T::MySQL, T::PostgreSQL, "JSON_EXTRACT(j, '$.a.b')", "JSON_EXTRACT_PATH(j, 'a', 'b')"},
      {Action::JsonExtractPathByTarget, T::MySQL, T::Redshift, "JSON_EXTRACT(j, '$.a.b')",
       "JSON_EXTRACT_PATH_TEXT(j, 'a', 'b')"},
      {Action::JsonExtractPathByTarget, T::MySQL, T::Spark, "JSON_EXTRACT(j, '$.a.b')", "GET_JSON_OBJECT(j, '$.a.b')"},
      {Action::JsonExtractPathByTarget, T::MySQL, T::Hive, "JSON_EXTRACT(j, '$[\"a b\"]')",
       "GET_JSON_OBJECT(j, '$[\\'a b\\']')"},
      {Action::JsonExistsOfKey, T::Generic, T::Generic, "JSON_HAS_X(x, 'k')", "JSON_EXISTS(x, '$.k')"},
      {Action::JsonExistsOfKey, T::Generic, T::Generic, "JSON_HAS_X(x, k)", "JSON_HAS_X(x, k)"},
      {Action::GroupConcatByTarget, T::MySQL, T::PostgreSQL, "GROUP_CONCAT(x)", "STRING_AGG(x, ',')"},
      {Action::GroupConcatByTarget, T::MySQL, T::PostgreSQL, "GROUP_CONCAT(a, b SEPARATOR '-')",
       "STRING_AGG(a || b, '-')"},
      {Action::GroupConcatByTarget, T::MySQL, T::PostgreSQL, "GROUP_CONCAT(x ORDER BY y DESC)",
       "STRING_AGG(x, ',' ORDER BY y DESC NULLS LAST)"},
      {Action::GroupConcatByTarget, T::MySQL, T::TSQL, "GROUP_CONCAT(DISTINCT x)", "STRING_AGG(x, ',')"},
      {Action::GroupConcatByTarget, T::MySQL, T::SQLite, "GROUP_CONCAT(DISTINCT x ORDER BY y)", "GROUP_CONCAT(DISTINCT x)"},
      {Action::StringAggByTarget, T::Snowflake, T::MySQL, "LISTAGG(x) WITHIN GROUP (ORDER BY y)",
       "GROUP_CONCAT(x ORDER BY y SEPARATOR '')"},
      {Action::StringAggByTarget, T::PostgreSQL, T::MySQL, "STRING_AGG(x, ';')", "GROUP_CONCAT(x SEPARATOR ';')"},
      {Action::StrPositionByTarget, T::Generic, T::MySQL, "STR_POSITION(s, 'x')", "LOCATE('x', s)"},
      {Action::StrPositionByTarget, T::Generic, T::Snowflake, "STR_POSITION(s, 'x')", "CHARINDEX('x', s)"},
      {Action::StrPositionByTarget, T::Generic, T::DuckDB, "STR_POSITION(s, 'x', 3)",
       "CASE WHEN STRPOS(SUBSTRING(s, 3), 'x') = 0 THEN 0 ELSE STRPOS(SUBSTRING(s, 3), 'x') + 3 - 1 END"},
      {Action::StrPositionByTarget, T::Generic, T::Trino, "STR_POSITION(s, 'x', 3)",
       "IF(STRPOS(SUBSTRING(s, 3), 'x') = 0, 0, STRPOS(SUBSTRING(s, 3), 'x') + 3 - 1)"},
      {Action::StrPositionByTarget, T::Generic, T::SQLite, "STR_POSITION(s, 'x', 3)",
       "IIF(INSTR(SUBSTRING(s, 3), 'x') = 0, 0, INSTR(SUBSTRING(s, 3), 'x') + 3 - 1)"},
      {Action::UpperAroundLower, T::Generic, T::DuckDB, "UPPER(LOWER(x))", "x"},
      {Action::UpperAroundLower, T::Generic, T::BigQuery, "UPPER(LOWER(HEX(x)))", "UPPER(TO_HEX(x))"},
      {Action::LowerAroundHex, T::Generic, T::BigQuery, "LOWER(LOWER(HEX(x)))", "TO_HEX(x)"},
      {Action::LowerAroundHex, T::Generic, T::DuckDB, "LOWER(LOWER(x))", "LOWER(x)"},
      {Action::ConcatWithCoalescedArguments, T::Generic, T::Trino, "CONCAT(a, b)",
       "CONCAT(COALESCE(CAST(a AS VARCHAR), ''), COALESCE(CAST(b AS VARCHAR), ''))"},
  });
}

// JSON access per target, on the builders that the node-kind rules select.
TEST(Builders, JsonAccessRows) {
  // On T-SQL, JSON_QUERY returns objects and arrays and JSON_VALUE scalars, each giving NULL for
  // the other kind, so ISNULL picks whichever answered. ClickHouse counts from one, so items[0]
  // becomes index 1. For Snowflake the leading '$.' is cut and a bare '$' leaves an empty path,
  // but '$[0]' has no dot to cut and stays whole. PARSE_JSON is added unless the argument is
  // already such a call, which avoids parsing twice.
  run_cases({
      {Action::JsonExtractForTsql, T::MySQL, T::TSQL, "JSON_EXTRACT(j, '$.a[*].b')",
       "ISNULL(JSON_QUERY(j, '$.a.b'), JSON_VALUE(j, '$.a.b'))"},
      {Action::JsonExtractForClickhouse, T::MySQL, T::ClickHouse, "JSON_EXTRACT(j, '$.items[0].name')",
       "JSONExtractString(j, 'items', 1, 'name')"},
      {Action::JsonExtractGetPath, T::MySQL, T::Snowflake, "JSON_EXTRACT(PARSE_JSON(s), '$.a[*].b')",
       "GET_PATH(PARSE_JSON(s), 'a.b')"},
      {Action::JsonExtractGetPath, T::MySQL, T::Snowflake, "JSON_EXTRACT(c, '$')", "GET_PATH(PARSE_JSON(c), '')"},
      {Action::JsonExtractGetPath, T::MySQL, T::Snowflake, "JSON_EXTRACT(c, 'a.b')", "GET_PATH(PARSE_JSON(c), 'a.b')"},
      {Action::JsonExtractArrow, T::MySQL, T::DuckDB, "JSON_EXTRACT(j, '$.a')", "j -> '$.a'"},
      {Action::JsonExtractArrow, T::MySQL, T::SQLite, "JSON_EXTRACT(j, '$.a[*].b')", "j -> '$.a.b'"},
      {Action::JsonExtractPathForMysqlOrBigquery, T::PostgreSQL, T::BigQuery, "JSON_EXTRACT(j, '$.a[*].b')",
       "JSON_EXTRACT(j, '$.a.b')"},
      {Action::JsonExtractPathForMysqlOrBigquery, T::MySQL, T::Trino, "JSON_EXTRACT(j, '$.a[*]')",
       "JSON_EXTRACT(j, '$.a[*]')"},
      {Action::JsonExtractScalarByTarget, T::BigQuery, T::Snowflake, "JSON_EXTRACT_SCALAR(j, '$.a.b')",
       "JSON_EXTRACT_PATH_TEXT(j, 'a.b')"},
      {Action::JsonExtractScalarByTarget, T::BigQuery, T::PostgreSQL, "JSON_EXTRACT_SCALAR(j, '$.a.b')",
       "JSON_EXTRACT_PATH_TEXT(j, 'a', 'b')"},
      {Action::JsonExtractScalarByTarget, T::BigQuery, T::DuckDB, "JSON_EXTRACT_SCALAR(j, '$.a')", "j ->> '$.a'"},
      {Action::JsonExtractScalarByTarget, T::BigQuery, T::MySQL, "JSON_EXTRACT_SCALAR(j, '$.a')",
       "JSON_EXTRACT_SCALAR(j, '$.a')"},
      {Action::JsonQueryOrValueByTarget, T::BigQuery, T::Snowflake, "JSON_VALUE(j, '$.a')",
       "GET_PATH(PARSE_JSON(j), 'a')"},
      {Action::JsonQueryOrValueByTarget, T::BigQuery, T::Snowflake, "JSON_VALUE(PARSE_JSON(j), '$[0]')",
       "GET_PATH(PARSE_JSON(j), '$[0]')"},
      {Action::JsonQueryOrValueByTarget, T::BigQuery, T::PostgreSQL, "JSON_VALUE(j, '$.a')",
       "JSON_EXTRACT_PATH_TEXT(j, '$.a')"},
      {Action::JsonQueryOrValueByTarget, T::BigQuery, T::Spark, "JSON_VALUE(j, '$.a')", "GET_JSON_OBJECT(j, '$.a')"},
      {Action::JsonQueryOrValueByTarget, T::BigQuery, T::TSQL, "JSON_VALUE(j, '$.a')",
       "ISNULL(JSON_QUERY(j, '$.a'), JSON_VALUE(j, '$.a'))"},
  });
}

// Position 1 needs no SUBSTRING. An occurrence above one takes that entry from the list of all
// matches, and for all matches it becomes a slice, [2:]. The flag 'i' is put in front of the
// pattern as (?i), while 'c' is the default and adds nothing. Replacing from position 3 keeps the
// first two characters aside: 'aabab' splits into 'aa' and 'bab', and the result is 'aabbb'.
TEST(Builders, RegularExpressions) {
  // REGEXP_INSTR is rebuilt by adding up lengths: one, plus the pieces before the match, plus the
  // earlier matches. For 'aab' and 'b' the first piece is 'aa' and there is no earlier match, so 1
  // + 2 + 0 gives 3. COALESCE is needed because the sum over an empty list is NULL. Snowflake's
  // REGEXP_LIKE tests the whole string, hence REGEXP_FULL_MATCH. A pattern with a group coming
  // from BigQuery gets group 1 spelled out, and the arguments before it have to be filled in to
  // reach that place.
  run_cases({
      // No match is NULL, as in the source, not REGEXP_EXTRACT's ''.
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a+')", "NULLIF(REGEXP_EXTRACT(s, 'a+'), '')"},
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a+', 1)", "NULLIF(REGEXP_EXTRACT(s, 'a+'), '')"},
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a+', 3)",
       "NULLIF(REGEXP_EXTRACT(SUBSTRING(s, 3), 'a+'), '')"},
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a+', 1, 2)",
       "ARRAY_EXTRACT(REGEXP_EXTRACT_ALL(s, 'a+'), 2)"},
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a+', 3, 2, 'i')",
       "ARRAY_EXTRACT(REGEXP_EXTRACT_ALL(SUBSTRING(s, 3), '(?i)' || 'a+'), 2)"},
      {Action::RegexpFirstMatch, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR(s, 'a(b)', 1, 1, 'c', 1)",
       "NULLIF(REGEXP_EXTRACT(s, 'a(b)', 1), '')"},
      {Action::RegexpGroupZeroRemoved, T::Snowflake, T::Snowflake, "REGEXP_SUBSTR(s, 'a', 1, 1, 'c', 0)",
       "REGEXP_SUBSTR(s, 'a', 1, 1, 'c')"},
      {Action::RegexpAllMatches, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR_ALL(s, 'a', 3)",
       "REGEXP_EXTRACT_ALL(SUBSTRING(s, 3), 'a')"},
      {Action::RegexpAllMatches, T::Snowflake, T::DuckDB, "REGEXP_SUBSTR_ALL(s, 'a', 1, 2)",
       "REGEXP_EXTRACT_ALL(s, 'a')[2:]"},
      {Action::RegexpMatchCount, T::Snowflake, T::DuckDB, "REGEXP_COUNT(s, 'a', 1, 'i')",
       "CASE WHEN '(?i)' || 'a' = '' THEN 0 ELSE LENGTH(REGEXP_EXTRACT_ALL(SUBSTRING(s, 1), '(?i)' || 'a')) END"},
      {Action::RegexpReplaceFromPosition, T::Snowflake, T::DuckDB, "REGEXP_REPLACE(s, 'a', 'b', 1, 0)",
       "REGEXP_REPLACE(s, 'a', 'b', 'g')"},
      {Action::RegexpReplaceFromPosition, T::Snowflake, T::DuckDB, "REGEXP_REPLACE(s, 'a', 'b', 3, 1)",
       "SUBSTRING(s, 1, 2) || REGEXP_REPLACE(SUBSTRING(s, 3), 'a', 'b')"},
      {Action::RegexpFullMatch, T::Snowflake, T::DuckDB, "REGEXP_LIKE(s, 'a+')", "REGEXP_FULL_MATCH(s, 'a+')"},
      {Action::RegexpMatchPosition, T::Snowflake, T::DuckDB, "REGEXP_INSTR(s, 'b')",
       "CASE WHEN s IS NULL OR 'b' IS NULL THEN NULL WHEN 'b' = '' THEN 0 "
       "WHEN LENGTH(REGEXP_EXTRACT_ALL(s, 'b')) < 1 THEN 0 "
       "ELSE 1 + COALESCE(LIST_SUM(LIST_TRANSFORM(STRING_SPLIT_REGEX(s, 'b')[1:1], x -> LENGTH(x))), 0) "
       "+ COALESCE(LIST_SUM(LIST_TRANSFORM(REGEXP_EXTRACT_ALL(s, 'b')[1:1 - 1], x -> LENGTH(x))), 0) + 0 END"},
      {Action::RegexpSubstrAllWithGroup, T::BigQuery, T::Snowflake, "REGEXP_SUBSTR_ALL(s, '(a)b')",
       "REGEXP_SUBSTR_ALL(s, '(a)b', 1, 1, 'c', 1)"},
      {Action::RegexpSubstrAllWithGroup, T::BigQuery, T::Snowflake, "REGEXP_SUBSTR_ALL(s, 'ab', 2)",
       "REGEXP_SUBSTR_ALL(s, 'ab')"},
  });
}

// LIST_DISTINCT drops NULL, so the Snowflake form puts one back. LIST_COUNT skips NULL while
// ARRAY_LENGTH does not, so a difference shows that one is present: [1, NULL, 1] has length 3 and
// count 2, and gives [1, NULL]. ELEMENT_AT counts from one, which on BigQuery takes SAFE_ORDINAL
// and not a plain index. The folds for ARRAY_SUM start at 0 and add each element, so [1, 2] goes
// 0, 1, 3.
TEST(Builders, ArraysListsAndMaps) {
  // The place of the lambda depends on the target: DuckDB takes the list first, ClickHouse the
  // function first. PostgreSQL and BigQuery have no lambda for this, so the body becomes a WHERE
  // over UNNEST and the parameter v turns into the alias that the body refers to. In the struct
  // query an unaliased column gives its own name as the key, so a is stored under 'a' and b under
  // its alias 'c'. An ARRAY without a subquery is just a list of elements.
  run_cases({
      {Action::ArrayLengthByTarget, T::DuckDB, T::PostgreSQL, "ARRAY_LENGTH(a)", "CARDINALITY(a)"},
      {Action::ArrayLengthByTarget, T::DuckDB, T::Spark, "ARRAY_LENGTH(a)", "SIZE(a)"},
      {Action::ArrayLengthByTarget, T::DuckDB, T::Trino, "ARRAY_LENGTH(a)", "CARDINALITY(a)"},
      {Action::ElementAtByTarget, T::Spark, T::BigQuery, "ELEMENT_AT(a, 1)", "a[SAFE_ORDINAL(1)]"},
      {Action::ElementAtByTarget, T::Spark, T::PostgreSQL, "ELEMENT_AT(a, 1)", "(a)[1]"},
      {Action::ArrayRemoveByTarget, T::PostgreSQL, T::DuckDB, "ARRAY_REMOVE(a, 3)", "LIST_FILTER(a, _u -> _u <> 3)"},
      {Action::ArrayRemoveByTarget, T::PostgreSQL, T::ClickHouse, "ARRAY_REMOVE(a, 3)", "arrayFilter(_u -> _u <> 3, a)"},
      {Action::ArraySum, T::Generic, T::Spark, "ARRAY_SUM(a)", "AGGREGATE(a, 0, (acc, x) -> acc + x, acc -> acc)"},
      {Action::ArraySum, T::Generic, T::Trino, "ARRAY_SUM(a)", "REDUCE(a, 0, (acc, x) -> acc + x, acc -> acc)"},
      {Action::ArraySum, T::Generic, T::DuckDB, "ARRAY_SUM(a)", "LIST_SUM(a)"},
      {Action::ArrayDistinctKeepingNull, T::Snowflake, T::DuckDB, "ARRAY_DISTINCT(a)",
       "CASE WHEN ARRAY_LENGTH(a) <> LIST_COUNT(a) THEN LIST_APPEND(LIST_DISTINCT(LIST_FILTER(a, _u -> NOT _u IS NULL)), NULL) "
       "ELSE LIST_DISTINCT(a) END"},
      {Action::SubscriptOneLower, T::Generic, T::DuckDB, "a[3]", "a[2]"},
      {Action::MapFromArraysByTarget, T::Spark, T::Snowflake, "MAP_FROM_ARRAYS(k, v)", "OBJECT_CONSTRUCT(k, v)"},
      {Action::ArrayOfStructQuery, T::BigQuery, T::Snowflake, "ARRAY(SELECT AS STRUCT a, b AS c FROM t WHERE a > 0 ORDER BY a)",
       "(SELECT ARRAY_AGG(OBJECT_CONSTRUCT('a', a, 'c', b)) FROM t WHERE a > 0)"},
      {Action::ArrayOfStructQuery, T::BigQuery, T::Snowflake, "ARRAY(1, 2)", "[1, 2]"},
      {Action::ArrayAnyByTarget, T::Snowflake, T::DuckDB, "ARRAY_ANY(a, x -> x > 1)",
       "(ARRAY_LENGTH(a) = 0 OR ARRAY_LENGTH(LIST_FILTER(a, x -> x > 1)) <> 0)"},
      {Action::ArrayAnyByTarget, T::Snowflake, T::Trino, "ARRAY_ANY(a, x -> x > 1)", "ANY_MATCH(a, x -> x > 1)"},
      {Action::ArrayAnyByTarget, T::Snowflake, T::PostgreSQL, "ARRAY_ANY(a, v -> v > 1)",
       "(ARRAY_LENGTH(a, 1) = 0 OR ARRAY_LENGTH(ARRAY(SELECT v FROM UNNEST(a) AS _t0(v) WHERE v > 1), 1) <> 0)"},
      {Action::ArrayAnyByTarget, T::Snowflake, T::BigQuery, "ARRAY_ANY(a, v -> v > 1)",
       "(ARRAY_LENGTH(a) = 0 OR ARRAY_LENGTH(ARRAY(SELECT v FROM UNNEST(a) AS v WHERE v > 1)) <> 0)"},
      {Action::ArrayAnyByTarget, T::Snowflake, T::ClickHouse, "ARRAY_ANY(a, x -> x > 1)",
       "(LENGTH(a) = 0 OR LENGTH(arrayFilter(x -> x > 1, a)) <> 0)"},
      {Action::StructItemsByTarget, T::DuckDB, T::BigQuery, "{'a': 1, 'b': 'x'}", "STRUCT(1 AS a, 'x' AS b)"},
      {Action::StructItemsByTarget, T::DuckDB, T::Trino, "{'a': 1, 'b': c}", "ROW(1, c)"},
  });
}

// WITHIN GROUP carries the value in its ORDER BY, so v moves up to be the first argument and the
// fraction 0.9 follows it. The count in MAX_BY(x, y, 3) is kept for DuckDB and left out for Spark
// and ClickHouse. MAX with two arguments is a scalar comparison and not an aggregate, hence
// GREATEST.
TEST(Builders, OtherCalls) {
  // Field names can be given to a Trino ROW only through a cast that also names the types.
  // Literals supply them, 1 as INTEGER and 'x' as VARCHAR; the type of column c is unknown, so
  // that struct stays a plain ROW without names. On Oracle an empty string is NULL and the pattern
  // test gives no answer for it, which NVL turns into TRUE.
  run_cases({
      {Action::UnitWordAsColumn, T::PostgreSQL, T::Snowflake, "DATE_PART('Year', d)", "DATE_PART(year, d)"},
      {Action::MaxByMinBy, T::Generic, T::Spark, "MAX_BY(x, y, 3)", "MAX_BY(x, y)"},
      {Action::MaxByMinBy, T::Generic, T::DuckDB, "MAX_BY(x, y, 3)", "ARG_MAX(x, y, 3)"},
      {Action::MaxByMinBy, T::Generic, T::ClickHouse, "MIN_BY(x, y, 3)", "argMin(x, y)"},
      {Action::ScalarMaxMin, T::Generic, T::PostgreSQL, "MAX(a, b)", "GREATEST(a, b)"},
      {Action::AnyAsExists, T::PostgreSQL, T::Spark, "e = ANY(arr)", "EXISTS(arr, x -> e = x)"},
      {Action::IntervalUnitInText, T::MySQL, T::PostgreSQL, "INTERVAL '5' DAY", "INTERVAL '5 DAY'"},
      {Action::WithinGroupPercentileApprox, T::Snowflake, T::Spark, "PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY v)",
       "PERCENTILE_APPROX(v, 0.9)"},
      {Action::WithinGroupPercentileApprox, T::Snowflake, T::Trino, "PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY v)",
       "APPROX_PERCENTILE(v, 0.9)"},
      {Action::ArrayCallAsConstructor, T::Spark, T::DuckDB, "ARRAY(1, 2)", "[1, 2]"},
      {Action::IsAscii, T::Generic, T::PostgreSQL, "IS_ASCII(c)", "(c ~ '^[[:ascii:]]*$')"},
      {Action::IsAscii, T::Generic, T::Oracle, "IS_ASCII(c)",
       "NVL(REGEXP_LIKE(c, '^[' || CHR(1) || '-' || CHR(127) || ']*$'), TRUE)"},
      {Action::IsAscii, T::Generic, T::SQLite, "IS_ASCII(c)", "(NOT c GLOB CAST(x'2a5b5e012d7f5d2a' AS TEXT))"},
      {Action::IsAscii, T::Generic, T::DuckDB, "IS_ASCII(c)", "IS_ASCII(c)"},
      {Action::StructFromSpark, T::Spark, T::Trino, "STRUCT(1 AS a, 'x' AS b)", "CAST(ROW(1, 'x') AS ROW(a INTEGER, b VARCHAR))"},
      {Action::StructFromSpark, T::Spark, T::Trino, "STRUCT(c AS a, 2 AS b)", "ROW(c, 2)"},
  });
}

// DuckDB puts NULL last in both directions and MySQL treats it as the lowest value. An ascending
// key therefore needs a leading CASE that sorts 0 before 1, while y DESC already ends with its
// NULLs and gets none.
TEST(Builders, OrderingAndWindows) {
  // LAST_VALUE on MySQL looks only as far as the current row by default, so the full frame that
  // Snowflake implies has to be written out. Going to Snowflake the same frame is redundant and is
  // taken off. NULLS FIRST on an ascending key is what MySQL does anyway, and it has no syntax for
  // the clause.
  run_cases({
      {Action::WindowNullsLastKey, T::DuckDB, T::MySQL, "ROW_NUMBER() OVER (ORDER BY x, y DESC)",
       "ROW_NUMBER() OVER (ORDER BY CASE WHEN x IS NULL THEN 1 ELSE 0 END, x, y DESC)"},
      {Action::WindowFullFrame, T::Snowflake, T::MySQL, "LAST_VALUE(x) OVER (ORDER BY y)",
       "LAST_VALUE(x) OVER (ORDER BY y ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)"},
      {Action::WindowFrameRemoved, T::Snowflake, T::Snowflake,
       "LAST_VALUE(x) OVER (ORDER BY y ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)",
       "LAST_VALUE(x) OVER (ORDER BY y)"},
      {Action::WindowNullsClausesDropped, T::PostgreSQL, T::MySQL, "ROW_NUMBER() OVER (ORDER BY x NULLS FIRST)",
       "ROW_NUMBER() OVER (ORDER BY x)"},
  });
}

// NULL-ordering defaults on ORDER BY items: an explicit NULLS clause keeps the source's order where the
// target's default differs.
TEST(Builders, NullOrderingDefaults) {
  // An empty out means that no NULLS clause is added; true stands for NULLS FIRST.
  struct OrderCase {
    T source;
    T target;
    bool desc;
    std::optional<bool> out;
  };
  // MySQL sorts NULL as the lowest value, PostgreSQL and Snowflake as the highest, and DuckDB and
  // Trino put it last. MySQL to DuckDB shows both sides: ascending starts with NULL at the source
  // and ends with it at the target, so a clause is needed; descending ends with it in both, so
  // none is.
  const OrderCase cases[] = {
      {T::MySQL, T::PostgreSQL, false, true},
      {T::PostgreSQL, T::DuckDB, true, true},
      {T::DuckDB, T::Trino, false, std::nullopt},
      {T::PostgreSQL, T::Snowflake, false, std::nullopt},
      {T::MySQL, T::DuckDB, false, true},
      {T::MySQL, T::DuckDB, true, std::nullopt},
  };
  for (const OrderCase& c : cases) {
    // nulls_first is left unset, since the defaults concern only items whose order of NULLs was
    // not written.
    Ordered o;
    o.this_ = col("x");
    o.desc = c.desc;
    Expression node = Expression::make<Kind::Ordered>(std::move(o));
    const normalise::Pair pair{c.source, c.target};
    auto out = std::move(normalise::run_action(Action::NullOrderingDefaults, node, pair)).take(node);
    // Fatal, because the result is dereferenced next; a failure here also ends the rows that
    // remain.
    ASSERT_TRUE(out.has_value());
    // The field is read directly and not through printed SQL, so the generator's own treatment of
    // NULLS clauses cannot hide a wrong answer.
    EXPECT_EQ(out->get<Kind::Ordered>().nulls_first, c.out) << c.source << " -> " << c.target;
  }
}

// The two readings of ClickHouse JSON keys: a negative key and a non-string literal path.
TEST(Builders, ClickhouseJsonKeyReadings) {
  using normalise::ClickhouseJsonKeys;
  // With unsigned indexes a bracketed -1 is no index and becomes the text key '-1'. With signed
  // ones it is a number and moves by one like the others: -1 to 0 and 2 to 3. A literal path that
  // is no string is passed on as a key by the first reading and left out by the second. A column
  // path is handed over as it stands.
  const struct {
    std::string_view path_sql;
    ClickhouseJsonKeys keys;
    std::string_view out;
  } cases[] = {
      {"'$.a[-1]'", ClickhouseJsonKeys::UnsignedIndexes, "JSONExtractString(j, 'a', '-1')"},
      {"'$.a[-1]'", ClickhouseJsonKeys::SignedIndexes, "JSONExtractString(j, 'a', 0)"},
      {"'$.a[2]'", ClickhouseJsonKeys::SignedIndexes, "JSONExtractString(j, 'a', 3)"},
      {"5", ClickhouseJsonKeys::UnsignedIndexes, "JSONExtractString(j, 5)"},
      {"5", ClickhouseJsonKeys::SignedIndexes, "JSONExtractString(j)"},
      {"p", ClickhouseJsonKeys::SignedIndexes, "JSONExtractString(j, p)"},
  };
  for (const auto& c : cases) {
    Expression node = expr(T::MySQL, "JSON_EXTRACT(j, " + std::string(c.path_sql) + ")");
    // The builder is called directly because the reading is an argument of its own, which
    // run_action has no parameter for.
    EXPECT_EQ(gen(normalise::clickhouse_json_extract(std::move(node), c.keys), T::ClickHouse), c.out) << c.path_sql;
  }
}

// DECIMAL without arguments gets DuckDB's default of 18 and 3 written out, while a type that
// states its own precision is left alone.
TEST(Builders, CastsAndTypes) {
  // What TIMESTAMP means on Snowflake depends on a session setting, so the variant without a time
  // zone is named outright. A cast of text to JSON becomes PARSE_JSON, because the text has to be
  // parsed and not wrapped as a JSON string.
  run_cases({
      {Action::CastTimestampAsNtz, T::Generic, T::Snowflake, "CAST(ts AS TIMESTAMP)", "CAST(ts AS TIMESTAMP_NTZ)"},
      {Action::CastDecimalDefaultScale, T::DuckDB, T::DuckDB, "CAST(x AS DECIMAL)", "CAST(x AS DECIMAL(18, 3))"},
      {Action::CastDecimalDefaultScale, T::DuckDB, T::DuckDB, "CAST(x AS DECIMAL(10, 2))", "CAST(x AS DECIMAL(10, 2))"},
      {Action::CastJsonAsParse, T::Generic, T::Snowflake, "CAST(s AS JSON)", "PARSE_JSON(s)"},
      {Action::CastAsTimestampCall, T::Generic, T::BigQuery, "CAST(s AS TIMESTAMP)", "TIMESTAMP(s)"},
  });
}

TEST(Builders, TypeNamesOnDataTypeNodes) {
  // These rows start from a DataType and not from SQL, so a type can be given exactly as a rule
  // sees it, whatever the parser would have made of it.
  struct TypeCase {
    Action action;
    T target;
    DataType in;
    std::string_view out;
  };
  // Custom names are matched without regard to case, as Int64 and uniqueidentifier show. A custom
  // name can hold its arguments in the text: VARCHAR2(20 CHAR) keeps the 20 and loses the length
  // unit. The 36 for uniqueidentifier is the length of its text form with hyphens.
  const TypeCase cases[] = {
      {Action::BigqueryTypeNames, T::PostgreSQL, DataType(DataType::Custom{"Int64"}), "BIGINT"},
      {Action::BigqueryTypeNames, T::DuckDB, DataType(DataType::Custom{"NUMERIC"}), "DECIMAL"},
      {Action::TsqlTypeNames, T::DuckDB, DataType(DataType::Custom{"MONEY"}), "DECIMAL(19, 4)"},
      {Action::TsqlTypeNames, T::Spark, DataType(DataType::Custom{"uniqueidentifier"}), "STRING"},
      {Action::TsqlTypeNames, T::PostgreSQL, DataType(DataType::Custom{"uniqueidentifier"}), "VARCHAR(36)"},
      {Action::TsqlTypeNames, T::DuckDB, DataType(DataType::Float{53, std::nullopt, false}), "DOUBLE"},
      {Action::TsqlTypeNames, T::Spark, DataType(DataType::Float{30, std::nullopt, false}), "FLOAT"},
      {Action::OracleCharacterTypes, T::PostgreSQL, DataType(DataType::Custom{"VARCHAR2(20 CHAR)"}), "VARCHAR(20)"},
  };
  // The table is const and type_node takes over its argument, so each row passes a deep copy.
  for (const TypeCase& c : cases)
    EXPECT_EQ(built(c.action, type_node(normalise::deep_copy(c.in)), T::Generic, c.target), c.out) << c.out;
}

TEST(BuilderDispatch, FixedNumbersAndInvariants) {
  const normalise::Pair pair{T::Snowflake, T::DuckDB};
  // One node is shared by all the calls below that must leave it alone; its text is compared at
  // the end to show that none of them changed it.
  Expression node = col("a");
  EXPECT_TRUE(normalise::run_action(Action::Pass, node, pair).declined());
  // Keep and HandOn are told apart by their tags, and neither counts as the refusal that Pass
  // gives.
  EXPECT_EQ(normalise::run_action(Action::Keep, node, pair).tag(), normalise::Outcome::Tag::Keep);
  EXPECT_EQ(normalise::run_action(Action::HandOn, node, pair).tag(), normalise::Outcome::Tag::HandOn);
  // A number without a builder declines and leaves the node alone.
  EXPECT_FALSE(normalise::action_is_built(static_cast<Action>(159)));
  EXPECT_TRUE(normalise::run_action(static_cast<Action>(159), node, pair).declined());
  EXPECT_EQ(gen(node, T::DuckDB), "a");
  // Builders whose selecting rules guarantee the kind answer an internal error on any other.
  EXPECT_EQ(built(Action::ArrayAggAsCollectList, col("a"), T::Generic, T::Spark),
            "error: Internal error: internal error: entered unreachable code: action only triggered for ArrayAgg expressions");
  // The text after "error: " names the node kind that the builder expects, so a second builder is
  // tried to show that the kind differs with the action.
  EXPECT_EQ(built(Action::CastToDatetime, col("a"), T::Generic, T::MySQL),
            "error: Internal error: internal error: entered unreachable code: action only triggered for Cast expressions");
  // The others give the node back.
  EXPECT_EQ(built(Action::SafeDivideByTarget, col("a"), T::Generic, T::MySQL), "a");
}

}  // namespace
}  // namespace vernatic

// The rows of the normaliser's builder and helper checklist, run against the one set of builders
// and helpers the rules use.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "../transforms/transform_cases.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/predicates.hpp"
#include "sql/pipeline/table_properties.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

// One checklist row: a label, a factory for the expression and the SQL expected from gen. The
// factory runs when the loop reaches the row, so the table holds no built trees and each tree is
// made just before it is printed.
struct TextRow {
  const char* row;
  // A std::function rather than a plain function pointer, because some rows capture the pairs
  // lambda of the test by reference.
  std::function<Expression()> build;
  const char* text;  // the generic text of the answer
};

TEST(NormaliserChecklist, BuilderRows) {
  // Makes the branch list of a one-branch DECODE: v is the value searched for, r the result. Both
  // are moved into the vector, so each call gives a fresh list that decode_to_case can consume.
  auto pairs = [](Expression v, Expression r) {
    std::vector<std::pair<Expression, Expression>> p;
    p.emplace_back(std::move(v), std::move(r));
    return p;
  };
  // The DECODE rows show how a branch's condition follows from the kind of its value. NULL gives
  // IS NULL, since o = NULL would be unknown and never match; a literal gives a plain =, since a
  // literal such as 'a' cannot be NULL itself; another expression gives = plus a test that both
  // sides are NULL. A missing default leaves out ELSE, while num("0") gives ELSE 0.
  const TextRow rows[] = {
      {"a NULL branch is IS NULL", [&] { return normalise::decode_to_case(col("o"), pairs(null_node(), num("1")), std::nullopt); },
       "CASE WHEN o IS NULL THEN 1 END"},
      {"a literal branch is =", [&] { return normalise::decode_to_case(col("o"), pairs(str("a"), num("1")), num("0")); },
       "CASE WHEN o = 'a' THEN 1 ELSE 0 END"},
      {"other branches are null-safe",
       [&] {
         // With x and y both NULL, x + 1 = y + 2 is unknown and the branch would be missed. The
         // second half of the OR is then true, so the CASE still answers 1, which is how DECODE
         // treats two NULLs.
         return normalise::decode_to_case(bin<Kind::Add>(col("x"), num("1")),
                                          pairs(bin<Kind::Add>(col("y"), num("2")), num("1")), std::nullopt);
       },
       "CASE WHEN x + 1 = y + 2 OR (x + 1 IS NULL AND y + 2 IS NULL) THEN 1 END"},
      {"a comparison branch is parenthesised",
       [&] { return normalise::decode_to_case(col("o"), pairs(bin<Kind::Eq>(col("a"), col("b")), num("1")), std::nullopt); },
       "CASE WHEN o = (a = b) OR (o IS NULL AND (a = b) IS NULL) THEN 1 END"},
      {"a FLOAT cast is rounded",
       [] { return normalise::round_float_cast_to_type(cast(col("x"), DataType(DataType::Float{})), DataType(DataType::Int{})); },
       "CAST(ROUND(CAST(x AS REAL)) AS INT)"},
      {"a VARCHAR cast is kept",
       [] { return normalise::round_float_cast_to_type(cast(col("x"), DataType(DataType::VarChar{})), DataType(DataType::Int{})); },
       "CAST(x AS VARCHAR)"},
      {"TO_DATE through TIMESTAMP twice", [] { return normalise::date_via_timestamp(call("To_Date", items(col("s")))); },
       "CAST(CAST(CAST(CAST(s AS TIMESTAMP) AS DATE) AS TIMESTAMP) AS DATE)"},
      {"a column through TIMESTAMP once", [] { return normalise::date_via_timestamp(col("c")); },
       "CAST(CAST(c AS TIMESTAMP) AS DATE)"},
      {"TO_DATE with a format is no date", [] { return normalise::date_via_timestamp(call("TO_DATE", items(col("s"), str("f")))); },
       "CAST(CAST(TO_DATE(s, 'f') AS TIMESTAMP) AS DATE)"},
      {"a date text for Trino", [] { return normalise::cast_for_presto_family(T::Trino, str("2024-05-01")); },
       "CAST(CAST('2024-05-01' AS TIMESTAMP) AS DATE)"},
      {"a date text elsewhere", [] { return normalise::cast_for_presto_family(T::PostgreSQL, str("2024-05-01")); },
       "CAST('2024-05-01' AS DATE)"},
      {"x * -1", [] { return normalise::multiply_by_minus_one(col("x")); }, "x * -1"},
      {"no step is one day", [] { return normalise::default_interval_one_day(std::nullopt); }, "INTERVAL '1' DAY"},
      {"XOR expanded", [] { return normalise::logical_xor(col("a"), col("b")); }, "(a AND (NOT b)) OR ((NOT a) AND b)"},
      {"the lambda x -> LENGTH(x)", [] { return normalise::lambda_length_of_x(); }, "x -> LENGTH(x)"},
      {"OR chain of three", [] { return *normalise::or_chain(items(col("a"), col("b"), col("c"))); }, "a OR b OR c"},
  };
  // The comparison is on generated text, so a change in parentheses fails a row just as a changed
  // tree does. The label after the arrow names the failing row.
  for (const TextRow& r : rows) EXPECT_EQ(gen(r.build()), r.text) << r.row;

  // Makes a new node for each use, so the argument handed over and the expected value are separate
  // trees.
  auto now = [] { return Expression::make<Kind::CurrentTimestamp>(CurrentTimestamp{}); };
  // For Snowflake the node comes back as it went in.
  EXPECT_EQ(normalise::cast_current_timestamp(T::Snowflake, now()), now());
  // For Spark the same node is wrapped in a cast to a plain TIMESTAMP.
  EXPECT_EQ(normalise::cast_current_timestamp(T::Spark, now()), cast(now(), DataType(DataType::Timestamp{})));
  // With the same target a column is returned untouched: the cast depends on the node being
  // CurrentTimestamp, not on the target alone.
  EXPECT_EQ(normalise::cast_current_timestamp(T::Spark, col("x")), col("x"));

  // The chain is left-deep.
  EXPECT_EQ(*normalise::or_chain(items(col("a"), col("b"), col("c"))),
            bin<Kind::Or>(bin<Kind::Or>(col("a"), col("b")), col("c")));
  // An empty list has no condition to stand for it, so the answer is nullopt; a caller must test
  // the result before dereferencing it.
  EXPECT_EQ(normalise::or_chain({}), std::nullopt);
  // One item comes back as itself, with no Or node around it.
  EXPECT_EQ(*normalise::or_chain(items(col("a"))), col("a"));
  // No branches: a CASE of its ELSE only.
  Expression empty = normalise::decode_to_case(col("o"), {}, num("0"));
  // An ASSERT, because the two get<Kind::Case> calls that follow rely on the node being a Case.
  ASSERT_TRUE(empty.is(Kind::Case));
  EXPECT_TRUE(empty.get<Kind::Case>().whens.empty());
  // The searched expression goes into the WHEN conditions, not into the CASE operand. With no
  // branches there is no condition to hold it, so o drops out of the result altogether.
  EXPECT_FALSE(empty.get<Kind::Case>().operand.has_value());
}

TEST(NormaliserChecklist, HelperRows) {
  // Styles 20 and 120 are two numbers for one layout in T-SQL, so they have to stay in step; the
  // next check fixes which layout that is.
  EXPECT_EQ(dialects::tsql_style_to_java_format(120), dialects::tsql_style_to_java_format(20));
  EXPECT_EQ(dialects::tsql_style_to_java_format(120), std::optional<std::string_view>("yyyy-MM-dd HH:mm:ss"));
  // The T stands in single quotes because a Java date pattern reads bare letters as pattern
  // symbols.
  EXPECT_EQ(dialects::tsql_style_to_java_format(127), std::optional<std::string_view>("yyyy-MM-dd'T'HH:mm:ss.SSS"));
  // A style without an entry gives nullopt instead of falling back to some default layout, so
  // callers need a path for it.
  EXPECT_EQ(dialects::tsql_style_to_java_format(23), std::nullopt);

  // parse_decimal_u32 allows spaces around the digits. The literal reader checked next does not,
  // so the two cannot be swapped for each other.
  EXPECT_EQ(normalise::parse_decimal_u32(" 42 "), 42u);
  EXPECT_EQ(normalise::numeric_literal_u32(num(" 42")), std::nullopt);
  // A leading plus is accepted and dropped: "+7" reads as 7.
  EXPECT_EQ(normalise::numeric_literal_u32(num("+7")), 7u);
  // The minus sign alone rules the literal out, even though its value of zero would fit an
  // unsigned number.
  EXPECT_EQ(normalise::numeric_literal_u32(num("-0")), std::nullopt);
  // 4294967295 is 2^32 - 1, the largest value that fits, and the bound is inclusive.
  EXPECT_EQ(normalise::numeric_literal_u32(num("4294967295")), 4294967295u);

  // The two defaults are a date with a time after a space and a date alone. The check is on the
  // exact text: a T in place of the space is enough to make the format a custom one.
  EXPECT_TRUE(dialects::is_default_date_or_timestamp_format("%Y-%m-%d %H:%M:%S"));
  EXPECT_TRUE(dialects::is_default_date_or_timestamp_format("%Y-%m-%d"));
  EXPECT_FALSE(dialects::is_default_date_or_timestamp_format("%Y-%m-%dT%H:%M:%S"));
  // A missing format does not count as a default one, so a caller that treats both alike has to
  // test for absence itself.
  EXPECT_FALSE(dialects::is_default_date_or_timestamp_format(std::nullopt));

  // The lower-case spelling is refused, whereas QUARTER in capitals is accepted below.
  EXPECT_FALSE(normalise::is_calendar_unit("day"));
  // HOUR is in capitals and still refused, so here it is the unit and not its letter case that
  // decides.
  EXPECT_FALSE(normalise::is_calendar_unit("HOUR"));
  EXPECT_TRUE(normalise::is_calendar_unit("QUARTER"));
  // No unit at all answers false and needs no check before the call.
  EXPECT_FALSE(normalise::is_calendar_unit(std::nullopt));

  // The position is counted from zero and the search wants the last sign. The date's hyphens stand
  // at 4 and 7, the plus of the offset at 10, so 10 is the answer and the text can be split into
  // date and offset there.
  EXPECT_EQ(normalise::last_sign_position("2024-01-01+05:00"), 10u);
  // No sign gives nullopt rather than 0, because 0 is a real position for a text that starts with
  // a sign.
  EXPECT_EQ(normalise::last_sign_position("abc"), std::nullopt);
  EXPECT_TRUE(normalise::has_non_digit("12a"));
  // An empty text holds no character that is not a digit, so the answer is false. False therefore
  // does not prove that the text is a number; emptiness is a separate question.
  EXPECT_FALSE(normalise::has_non_digit(""));
  // Letter case is ignored, but the whole name has to match: the trailing 2 in the next check
  // makes it another function.
  EXPECT_TRUE(normalise::is_array_agg_name("Array_Agg"));
  EXPECT_FALSE(normalise::is_array_agg_name("array_agg2"));

  // Fields named _0 and _1 mark a struct whose fields had no names of their own, and one such
  // struct in the list is enough for a true answer.
  EXPECT_TRUE(normalise::any_positional_struct(items(struct_of({"_0", "_1"}, items(num("1"), num("2"))))));
  EXPECT_FALSE(normalise::any_positional_struct(items(struct_of({"a"}, items(num("1"))))));
  // What follows the underscore has to be a number without a minus that fits 64 unsigned bits. "_"
  // and "_+" have no digits, "_-1" is negative, "_x" is no number, and 18446744073709551616 is
  // 2^64, one past the largest value.
  for (const char* name : {"_", "_+", "_-", "_-1", "_x", "_18446744073709551616"})
    EXPECT_FALSE(normalise::is_positional_field_name(std::string(name))) << name;
  // A plus before the digits is allowed, and 18446744073709551615 is 2^64 - 1, the last value that
  // fits.
  for (const char* name : {"_0", "_+12", "_18446744073709551615"})
    EXPECT_TRUE(normalise::is_positional_field_name(std::string(name))) << name;
  // A field without a name counts as positional, the same as one named _0.
  EXPECT_TRUE(normalise::is_positional_field_name(std::nullopt));

  // The order of this list is the order of the IntervalUnit enumerators, since the loop turns each
  // index into a unit.
  const char* const units[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                               "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};
  // Index 0 has to give YEAR and index 10 NANOSECOND. Moving an enumerator without moving its name
  // here fails the check, and a unit added at the end needs an entry of its own, as the loop stops
  // at the list's length.
  for (std::size_t i = 0; i < std::size(units); ++i)
    EXPECT_EQ(std::string_view(variant_keyword(static_cast<IntervalUnit>(i))), units[i]);
}

// ---- frame, statement-pass and property rows of the checklist (casts, types and statements area)

TEST(NormaliserChecklist, FrameRows) {
  // To follow the written-out MONTHS_BETWEEN, take a = 15 March and b = 10 January: the month
  // difference is 2, the days add (15 - 10) / 31.0, and ROUND to 8 places gives 2.16129032. When
  // both dates are the last day of their month, such as 31 March and 29 February 2024, the CASE
  // adds 0 and the answer is the whole number 1.
  static constexpr transform_test::Case kCases[] = {
      // BigQuery calls go to the BigQuery call rewrite, for another target and for BigQuery itself;
      // from MySQL the same name is a rule of the main table.
      {T::BigQuery, T::DuckDB, "SELECT date_add(d, INTERVAL 1 DAY), Date_Add(d, INTERVAL 2 DAY) FROM t",
       "SELECT d + INTERVAL 1 DAY, d + INTERVAL 2 DAY FROM t"},
      {T::BigQuery, T::BigQuery, "SELECT date_add(d, INTERVAL 1 DAY) FROM t", "SELECT DATE_ADD(d, INTERVAL 1 DAY) FROM t"},
      {T::MySQL, T::DuckDB, "SELECT date_add(d, INTERVAL 1 DAY) FROM t", "SELECT d + INTERVAL 1 DAY FROM t"},
      // MONTHS_BETWEEN with its rounding flag: kept for Spark, rounded where it is written out.
      {T::Snowflake, T::Spark, "SELECT months_between(a, b, TRUE) FROM t", "SELECT MONTHS_BETWEEN(a, b, TRUE) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT months_between(a, b, TRUE) FROM t",
       "SELECT ROUND(DATE_DIFF('MONTH', b, a) + CASE WHEN DAY(a) = DAY(LAST_DAY(a)) AND DAY(b) = DAY(LAST_DAY(b)) THEN 0 "
       "ELSE (DAY(a) - DAY(b)) / 31.0 END, 8) FROM t"},
  };
  transform_test::expect_cases(kCases);
}

TEST(NormaliserChecklist, OrderFlagAndSqliteTypePasses) {
  // Makes a list of one sort key on x. A lambda gives the window its own list, which it can take
  // over by move.
  auto ordered_x = [] {
    std::vector<Ordered> v;
    v.push_back(ordered(col("x"), false, false));
    return v;
  };
  // Recognises the rewritten form: the single key has become two, and the first is an IS NULL
  // test. MySQL has no NULLS FIRST or NULLS LAST, so the place of the NULLs has to be expressed by
  // sorting on that test ahead of the column.
  auto keyed = [](const std::vector<Ordered>& items) { return items.size() == 2 && items[0].this_.is(Kind::IsNull); };

  // Named windows are ordered even without an ORDER BY of the query.
  Select s;
  s.expressions.push_back(col("x"));
  NamedWindow w;
  w.name = ident("w");
  w.spec.order_by = ordered_x();
  // windows is optional and starts out absent, so it is given an empty list before anything can be
  // pushed into it.
  s.windows = std::vector<NamedWindow>{};
  s.windows->push_back(std::move(w));
  Expression out = dialects::apply_order_flag(Expression::make<Kind::Select>(std::move(s)), T::MySQL);
  // The query had no ORDER BY, and the pass must not invent one while it works on the window.
  EXPECT_FALSE(out.get<Kind::Select>().order_by.has_value());
  EXPECT_TRUE(keyed(out.get<Kind::Select>().windows->front().spec.order_by));

  // A subquery around an empty SELECT has no keys to rewrite, so the pass has to hand back an
  // equal tree.
  Subquery bare;
  bare.this_ = Expression::make<Kind::Select>(Select{});
  const Expression sub = Expression::make<Kind::Subquery>(std::move(bare));
  // The pass consumes its argument, so it gets a clone; sub itself is still needed as the expected
  // value.
  EXPECT_EQ(dialects::apply_order_flag(sub.clone(), T::MySQL), sub);
  // An expression that is no query passes through unchanged.
  EXPECT_EQ(dialects::apply_order_flag(col("x"), T::MySQL), col("x"));

  // Each column's type on its own, in order; a table without columns as it was.
  auto table = [](std::vector<DataType> types) {
    // Builds table t with one column per type, named a, b, c and so on by position. The types are
    // moved out of the vector, and an empty vector gives a table with no columns.
    CreateTable c;
    c.name = table_ref("t");
    for (std::size_t i = 0; i < types.size(); ++i) {
      ColumnDef col;
      col.name = ident(std::string(1, static_cast<char>('a' + i)));
      col.data_type = std::move(types[i]);
      c.columns.push_back(std::move(col));
    }
    return Expression::make<Kind::CreateTable>(std::move(c));
  };
  std::vector<DataType> types;
  // An Int column stands between the two types that are put through the SQLite mapping, so a pass
  // that stopped early or shifted the results by one would show.
  types.emplace_back(DataType::Timestamp{std::nullopt, true});
  types.emplace_back(DataType::Int{});
  types.emplace_back(DataType::Bit{});
  Expression zoned = table(std::move(types));
  Expression typed = dialects::rewrite_timestamptz_for_sqlite(std::move(zoned));
  // A reference into typed, which has to outlive the checks below.
  const auto& cols = typed.get<Kind::CreateTable>().columns;
  // The expected type comes from timestamptz_for_sqlite itself. The check is thus that the pass
  // applies that function to this column, not which type the function picks; a change in the
  // mapping leaves this test alone.
  EXPECT_EQ(cols[0].data_type, dialects::timestamptz_for_sqlite(DataType(DataType::Timestamp{std::nullopt, true})));
  // Int comes out as it went in, between two columns that go through the mapping.
  EXPECT_EQ(cols[1].data_type, DataType(DataType::Int{}));
  EXPECT_EQ(cols[2].data_type, dialects::timestamptz_for_sqlite(DataType(DataType::Bit{})));
  EXPECT_EQ(dialects::rewrite_timestamptz_for_sqlite(table({})), table({}));
}

TEST(NormaliserChecklist, SnowflakeDateArrayRows) {
  // ARRAY_GENERATE_RANGE leaves out its end, hence the + 1. With s = 1 January and e = 3 January,
  // DATEDIFF is 2, the range is 0, 1, 2 and the dates are 1, 2 and 3 January. The FLATTEN column d
  // thus holds an offset from s and not a date, which is why the aliased item rebuilds the date
  // with DATEADD before it adds 1.
  static constexpr transform_test::Case kCases[] = {
      // The dates step by one unit whatever the interval's count; a bare d + 1 keeps naming the
      // range's column, an aliased item reads the date.
      {T::BigQuery, T::Snowflake,
       "SELECT d + 1, d + 1 AS x FROM t CROSS JOIN UNNEST(generate_date_array(s, e, INTERVAL 7 DAY)) AS d",
       "SELECT d + 1, DATEADD(DAY, CAST(d AS INT), CAST(s AS DATE)) + 1 AS x FROM t, LATERAL FLATTEN(INPUT => "
       "ARRAY_GENERATE_RANGE(0, DATEDIFF(DAY, s, e) + 1)) AS _t0(seq, key, path, index, d, this)"},
  };
  transform_test::expect_cases(kCases);
}

TEST(NormaliserChecklist, PropertyValuesAndLikeSources) {
  // Pairs a property's raw text with the expression it should be read as. The rows sit in a vector
  // filled at run time, since an Expression is built by calls and moved in.
  struct Row {
    const char* text;
    Expression want;
  };
  std::vector<Row> rows;
  // The quotes decide the kind: they are removed and what they held becomes a string literal. The
  // later row snappy has none and becomes an identifier, while digits without quotes become a
  // number.
  rows.push_back({"'abc'", str("abc")});
  rows.push_back({"''", str("")});
  rows.push_back({"12", num("12")});
  // The sign and the exponent stay in the literal's text; no negation node is put around 1.5e3.
  rows.push_back({"-1.5e3", num("-1.5e3")});
  // The elements are read by the same rules as a single value, so each quoted element becomes a
  // string literal inside the ARRAY call.
  rows.push_back({"ARRAY['a', 'b']", call("ARRAY", items(str("a"), str("b")))});
  // The checklist reads array[] as one empty identifier; this implementation keeps it an empty call.
  rows.push_back({"array[]", call("ARRAY", {})});
  rows.push_back({"snappy", Expression::identifier("snappy")});
  for (const Row& r : rows) EXPECT_EQ(dialects::property_value_expression(r.text), r.want) << r.text;

  std::vector<TableConstraint> constraints;
  // With no constraints there is nothing to find, and the answer is nullopt rather than an empty
  // table name.
  EXPECT_EQ(normalise::first_like_constraint(constraints), std::nullopt);
  constraints.push_back(TableConstraint(TableConstraint::Like{table_ref("s"), {}}));
  constraints.push_back(TableConstraint(TableConstraint::Like{table_ref("u"), {}}));
  // Has to hold before the arrow on the next check may be used on the optional.
  ASSERT_TRUE(normalise::first_like_constraint(constraints).has_value());
  // Of two LIKE sources the earlier one wins, so the order in which constraints are listed
  // matters.
  EXPECT_EQ(normalise::first_like_constraint(constraints)->name.name, "s");
}

// ---- aggregates, day of the week and JSON arrays: the aggregate catalogue's rows and its
// day-of-week rows, run as whole transpiles.

using transform_test::Case;
using transform_test::expect_cases;

// Several answers are longer than a renaming because the engines treat NULL or empty input
// differently. Snowflake's ARRAY_AGG skips NULLs and DuckDB's keeps them, hence the FILTER.
// Spark's COLLECT_LIST and COLLECT_SET give an empty array over no rows where ARRAY_AGG gives
// NULL, hence the COALESCE. MySQL's GROUP_CONCAT joins with a comma unless told otherwise, and
// STRING_AGG needs its separator written.
TEST(NormaliserChecklist, AggregateCatalogueRows) {
  // APPROX_QUANTILES(x, n) asks for n + 1 bounds, written for DuckDB as the points i / n from 0 to
  // 1: n = 4 gives 0, 0.25, 0.5, 0.75, 1 and n = 3 gives thirds in full double precision. A count
  // that is no literal cannot be spread out this way, and the row with a column n shows the points
  // of n = 2 in its place.
  static constexpr Case kCases[] = {
      // picks of an arbitrary value
      {T::ClickHouse, T::DuckDB, "SELECT ANY(x) FROM t", "SELECT ANY_VALUE(x) FROM t"},
      {T::Trino, T::Redshift, "SELECT ARBITRARY(x) FROM t", "SELECT ANY_VALUE(x) FROM t"},
      {T::Trino, T::TSQL, "SELECT ARBITRARY(x) FROM t", "SELECT MAX(x) FROM t"},
      {T::Spark, T::DuckDB, "SELECT FIRST(x IGNORE NULLS) FROM t", "SELECT ANY_VALUE(x) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT ANY_VALUE(x HAVING MAX y) FROM t", "SELECT ARG_MAX_NULL(x, y) FROM t"},
      {T::Trino, T::Databricks, "SELECT ANY_VALUE(x) FROM t", "SELECT ANY_VALUE(x) IGNORE NULLS FROM t"},
      // approximate distinct counts
      {T::Trino, T::Hive, "SELECT APPROX_DISTINCT(x, 0.1) FROM t", "error: Unsupported: APPROX_DISTINCT (written as APPROX_COUNT_DISTINCT) is not supported in hive"},
      {T::Trino, T::Spark, "SELECT APPROX_DISTINCT(x, 0.1) FROM t", "SELECT APPROX_COUNT_DISTINCT(x, 0.1) FROM t"},
      {T::Spark, T::Trino, "SELECT APPROX_COUNT_DISTINCT(x) FROM t", "SELECT APPROX_DISTINCT(x) FROM t"},
      {T::Spark, T::DuckDB, "SELECT APPROX_COUNT_DISTINCT(x) FROM t", "SELECT APPROX_COUNT_DISTINCT(x) FROM t"},
      {T::ClickHouse, T::DuckDB, "SELECT uniq(x) FROM t", "SELECT APPROX_COUNT_DISTINCT(x) FROM t"},
      // percentiles and quantiles
      {T::Spark, T::DuckDB, "SELECT PERCENTILE(x, 0.5) FROM t", "SELECT QUANTILE_CONT(x, 0.5) FROM t"},
      {T::Spark, T::Trino, "SELECT PERCENTILE(x, 0.5) FROM t", "SELECT APPROX_PERCENTILE(x, 0.5) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT PERCENTILE_CONT(x, 0.5) OVER () FROM t", "SELECT QUANTILE_CONT(x, 0.5) OVER () FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT APPROX_QUANTILES(x, 4) FROM t",
       "SELECT APPROX_QUANTILE(x, [0, 0.25, 0.5, 0.75, 1]) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT APPROX_QUANTILES(x, n) FROM t", "SELECT APPROX_QUANTILE(x, [0, 0.5, 1]) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT APPROX_QUANTILES(x, 3) FROM t",
       "SELECT APPROX_QUANTILE(x, [0, 0.3333333333333333, 0.6666666666666666, 1]) FROM t"},
      {T::DuckDB, T::BigQuery, "SELECT QUANTILE(x, 0.5) FROM t", "SELECT PERCENTILE_CONT(x, 0.5) FROM t"},
      {T::DuckDB, T::Spark, "SELECT QUANTILE(x, 0.5) FROM t", "SELECT PERCENTILE(x, 0.5) FROM t"},
      {T::DuckDB, T::Trino, "SELECT QUANTILE(x, 0.5) FROM t", "SELECT APPROX_PERCENTILE(x, 0.5) FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT QUANTILE_CONT(x, 0.5), QUANTILE_DISC(x, 0.5) FROM t",
       "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x), PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x) FROM t"},
      {T::DuckDB, T::Spark, "SELECT QUANTILE_CONT(x, 0.5) FROM t", "error: Unsupported: QUANTILE_CONT is not supported in spark"},
      {T::Spark, T::DuckDB, "SELECT PERCENTILE_APPROX(x, 0.5) FROM t", "SELECT APPROX_QUANTILE(x, 0.5) FROM t"},
      {T::Spark, T::Trino, "SELECT PERCENTILE_APPROX(x, 0.5) FROM t", "SELECT APPROX_PERCENTILE(x, 0.5) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT APPROX_QUANTILE(x, 0.5) FROM t", "SELECT APPROX_PERCENTILE(x, 0.5) FROM t"},
      {T::PostgreSQL, T::Databricks, "SELECT PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY v) FROM t",
       "SELECT PERCENTILE_APPROX(v, 0.9) FROM t"},
      {T::PostgreSQL, T::Athena, "SELECT PERCENTILE_DISC(0.9) WITHIN GROUP (ORDER BY v) FROM t",
       "SELECT APPROX_PERCENTILE(v, 0.9) FROM t"},
      // collection aggregates
      {T::PostgreSQL, T::Spark, "SELECT ARRAY_AGG(x ORDER BY y) FROM t", "SELECT COLLECT_LIST(x) FROM t"},
      {T::PostgreSQL, T::MySQL, "SELECT ARRAY_AGG(x) FROM t", "SELECT GROUP_CONCAT(x) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_AGG(x) FROM t", "SELECT ARRAY_AGG(x) FILTER(WHERE x IS NOT NULL) FROM t"},
      {T::Spark, T::Trino, "SELECT COLLECT_SET(y) FROM t",
       "SELECT COALESCE(ARRAY_AGG(DISTINCT y) FILTER(WHERE y IS NOT NULL), ARRAY[]) FROM t"},
      {T::Spark, T::Snowflake, "SELECT COLLECT_SET(y) FROM t",
       "SELECT ARRAY_UNIQUE_AGG(y) FROM t"},
      {T::Spark, T::Snowflake, "SELECT COLLECT_LIST(x) FROM t", "error: Unsupported: COLLECT_LIST is not supported in snowflake"},
      {T::Spark, T::DuckDB, "SELECT COLLECT_LIST(y) FROM t",
       "SELECT COALESCE(ARRAY_AGG(y) FILTER(WHERE y IS NOT NULL), []) FROM t"},
      {T::PostgreSQL, T::DuckDB, "SELECT JSON_OBJECT_AGG(k, v) FROM t", "SELECT JSON_GROUP_OBJECT(k, v) FROM t"},
      {T::DuckDB, T::PostgreSQL, "SELECT JSON_GROUP_OBJECT(k, v), JSON_GROUP_ARRAY(v) FROM t",
       "SELECT JSON_OBJECT_AGG(k, v), JSON_AGG(v) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k) FROM t", "SELECT JSON_AGG(v ORDER BY k NULLS FIRST) FROM t"},
      {T::MySQL, T::DuckDB, "SELECT JSON_ARRAYAGG(v) FROM t", "SELECT JSON_GROUP_ARRAY(v) FROM t"},
      // string aggregation
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(x) FROM t", "SELECT STRING_AGG(CAST(x AS TEXT), ',') FROM t"},
      {T::MySQL, T::SQLite, "SELECT GROUP_CONCAT(a, b) FROM t", "SELECT GROUP_CONCAT(a || b) FROM t"},
      {T::MySQL, T::Spark, "SELECT GROUP_CONCAT(x ORDER BY y DESC) FROM t",
       "SELECT LISTAGG(x, ',') WITHIN GROUP (ORDER BY y DESC) FROM t"},
      {T::PostgreSQL, T::SQLite, "SELECT STRING_AGG(x, ',') FROM t", "SELECT GROUP_CONCAT(x, ',') FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT STRING_AGG(x, ',') FROM t", "SELECT STRING_AGG(CAST(x AS TEXT), ',') FROM t"},
      {T::ClickHouse, T::MySQL, "SELECT groupConcat(';')(name) FROM t", "SELECT GROUP_CONCAT(name SEPARATOR ';') FROM t"},
      {T::ClickHouse, T::DuckDB, "SELECT groupConcat(';')(name) FROM t", "SELECT LISTAGG(name, ';') FROM t"},
      {T::ClickHouse, T::MySQL, "SELECT groupConcat(';')(a, b) FROM t", "error: Unsupported: groupConcat is not supported in mysql"},
      // boolean, bitwise and statistical aggregates
      {T::Snowflake, T::Spark, "SELECT LOGICAL_AND(b) FROM t", "SELECT BOOL_AND(b) FROM t"},
      {T::DuckDB, T::Snowflake, "SELECT BIT_OR(x) FROM t", "SELECT BITORAGG(x) FROM t"},
      {T::PostgreSQL, T::ClickHouse, "SELECT STDDEV(x) FROM t", "SELECT stddevSamp(x) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT CORR(a, b) FROM t",
       "SELECT CASE WHEN ISNAN(CORR(a, b)) THEN NULL ELSE CORR(a, b) END FROM t"},
      // value at the extremum
      {T::Snowflake, T::DuckDB, "SELECT MAX_BY(a, b, 3) FROM t", "SELECT ARG_MAX(a, b, 3) FROM t"},
      {T::Snowflake, T::Spark, "SELECT MAX_BY(a, b, 3), MIN_BY(a, b) FROM t", "SELECT MAX_BY(a, b), MIN_BY(a, b) FROM t"},
      {T::Snowflake, T::ClickHouse, "SELECT MAX_BY(a, b) FROM t", "SELECT argMax(a, b) FROM t"},
      // counting
      {T::TSQL, T::PostgreSQL, "SELECT COUNT_BIG(x) FROM t", "SELECT COUNT(x) FROM t"},
      {T::TSQL, T::TSQL, "SELECT COUNT_BIG(x) FROM t", "SELECT COUNT_BIG(x) FROM t"},
      {T::PostgreSQL, T::Presto, "SELECT COUNT(DISTINCT (a, b)) FROM t",
       "SELECT COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END) FROM t"},
  };
  // Expected texts that start with error: stand for a transpile that is refused, and they pin the
  // message as well, including the name under which the function was looked up in the target.
  expect_cases(kCases);
}

// The catalogue gives Spark ((DAYOFWEEK(x) % 7) + 1) for every DayOfWeek node, which renumbers a
// Spark or MySQL day; here the number keeps its meaning, so those rows read differently.
TEST(NormaliserChecklist, DayOfWeekRows) {
  // Trino counts Monday as 1 to Sunday as 7, Spark and MySQL Sunday as 1 to Saturday as 7,
  // DuckDB's DAYOFWEEK Sunday as 0. For Trino to Spark, a Monday is 2 in Spark, and (2 + 5) % 7 +
  // 1 = 1; a Sunday is 1, and (1 + 5) % 7 + 1 = 7. For MySQL to DuckDB, adding 1 turns Sunday's 0
  // into 1.
  static constexpr Case kCases[] = {
      {T::Trino, T::DuckDB, "SELECT DAY_OF_WEEK(x) FROM t", "SELECT ISODOW(x) FROM t"},
      {T::Trino, T::Spark, "SELECT DAY_OF_WEEK(x) FROM t", "SELECT (((DAYOFWEEK(x) + 5) % 7) + 1) FROM t"},
      {T::Spark, T::Spark, "SELECT DAYOFWEEK(x) FROM t", "SELECT DAYOFWEEK(x) FROM t"},
      {T::MySQL, T::Databricks, "SELECT DAYOFWEEK(x) FROM t", "SELECT DAYOFWEEK(x) FROM t"},
      {T::MySQL, T::DuckDB, "SELECT DAYOFWEEK(x) FROM t", "SELECT (DAYOFWEEK(x) + 1) FROM t"},
  };
  expect_cases(kCases);
}

// A one-argument LISTAGG under WITHIN GROUP: joined with nothing between the values by the rows,
// left as it is by the catalogue, which asks for a separator.
TEST(NormaliserChecklist, OneArgumentListaggReadings) {
  // Builds LISTAGG(x) WITHIN GROUP (ORDER BY y) by hand, so the helper is tested without the
  // parser or other rules. It is called anew for each use because the helper takes over the tree
  // it is given.
  auto within_group = [] {
    Function f;
    f.name = "LISTAGG";
    // The single argument is the point of the test: there is no separator for the helper to carry
    // over.
    f.args = items(col("x"));
    WithinGroup w;
    w.this_ = Expression::make<Kind::Function>(std::move(f));
    Ordered o;
    o.this_ = col("y");
    w.order_by.push_back(std::move(o));
    return Expression::make<Kind::WithinGroup>(std::move(w));
  };
  const normalise::Pair to_postgres{T::Snowflake, T::PostgreSQL};
  // Empty options select the default reading, in which a LISTAGG with one argument does join its
  // values.
  Result<Expression> rows = normalise::within_group_string_agg(within_group(), to_postgres, {});
  // A failed Result holds no expression, so this has to pass before rows is dereferenced.
  ASSERT_TRUE(rows);
  // PostgreSQL's STRING_AGG requires a separator, so the empty one is written out, and the sort
  // key moves from WITHIN GROUP into the call.
  EXPECT_EQ(gen(*rows), "STRING_AGG(x, '' ORDER BY y)");
  Result<Expression> catalogue =
      normalise::within_group_string_agg(within_group(), to_postgres, {.one_argument_listagg_joins = false});
  ASSERT_TRUE(catalogue);
  // Under the other reading the call succeeds but changes nothing, so the tree is compared with a
  // newly built input.
  EXPECT_EQ(*catalogue, within_group());
}

// ---- NULL placement of ordered aggregates, and XOR: the aggregate and conditional catalogues'
// rows (aggregates and XOR area). The catalogue states NULLS FIRST ascending and NULLS LAST
// descending for every GROUP_CONCAT reaching PostgreSQL, NULLS FIRST for every JSON_ARRAYAGG key,
// and leaves the other keys of an ordered ARRAY_AGG alone; here each key states the source's own
// placement where the target's differs, which gives the same rows for the sources that write these
// aggregates, and the rows below from the other sources read differently.
TEST(NormaliserChecklist, NullPlacementAndXorRows) {
  // MySQL and SQLite sort NULL as the smallest value, PostgreSQL, Oracle and Snowflake as the
  // largest, and DuckDB puts NULLs last in either direction. So y DESC from MySQL needs NULLS LAST
  // in PostgreSQL, while Oracle's key needs nothing. From Snowflake to DuckDB the descending key
  // differs and gets NULLS FIRST, but the ascending z agrees and stays bare.
  static constexpr Case kCases[] = {
      // GROUP_CONCAT to STRING_AGG for PostgreSQL
      {T::MySQL, T::PostgreSQL, "SELECT GROUP_CONCAT(x ORDER BY y DESC) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ',' ORDER BY y DESC NULLS LAST) FROM t"},
      {T::SQLite, T::PostgreSQL, "SELECT GROUP_CONCAT(x, ';' ORDER BY y) FROM t",
       "SELECT STRING_AGG(CAST(x AS TEXT), ';' ORDER BY y NULLS FIRST) FROM t"},
      {T::MySQL, T::SQLite, "SELECT GROUP_CONCAT(x ORDER BY y DESC) FROM t",
       "error: Unsupported: GROUP_CONCAT with ORDER BY is not supported in sqlite"},
      // WITHIN GROUP over ARRAY_AGG from Snowflake to DuckDB: descending keys NULLS FIRST
      {T::Snowflake, T::DuckDB, "SELECT ARRAY_AGG(x) WITHIN GROUP (ORDER BY y DESC, z) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC NULLS FIRST, z) FILTER(WHERE x IS NOT NULL) FROM t"},
      // JSON_ARRAYAGG to JSON_AGG for PostgreSQL; a written placement stays
      {T::MySQL, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k) FROM t", "SELECT JSON_AGG(v ORDER BY k NULLS FIRST) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k DESC) FROM t",
       "SELECT JSON_AGG(v ORDER BY k DESC NULLS LAST) FROM t"},
      {T::Oracle, T::PostgreSQL, "SELECT JSON_ARRAYAGG(v ORDER BY k) FROM t", "SELECT JSON_AGG(v ORDER BY k) FROM t"},
      // ARRAY_AGG with IGNORE NULLS for DuckDB: the first key NULLS FIRST whatever it had
      {T::Spark, T::DuckDB, "SELECT ARRAY_AGG(x IGNORE NULLS ORDER BY y DESC NULLS LAST, z) FROM t",
       "SELECT ARRAY_AGG(x ORDER BY y DESC NULLS FIRST, z NULLS FIRST) FILTER(WHERE x IS NOT NULL) FROM t"},
      // FILTER clauses for Snowflake
      {T::PostgreSQL, T::Snowflake, "SELECT COUNT(*) FILTER (WHERE c), SUM(x) FILTER (WHERE c) FROM t",
       "SELECT COUNT(IFF(c, 1, NULL)), SUM(IFF(c, x, NULL)) FROM t"},
      // string aggregation under WITHIN GROUP
      {T::TSQL, T::MySQL, "SELECT STRING_AGG(x, ';') WITHIN GROUP (ORDER BY y) FROM t",
       "SELECT GROUP_CONCAT(x ORDER BY y SEPARATOR ';') FROM t"},
      {T::TSQL, T::TSQL, "SELECT STRING_AGG(x, ';') WITHIN GROUP (ORDER BY y) FROM t",
       "SELECT STRING_AGG(x, ';') WITHIN GROUP (ORDER BY y) FROM t"},
      {T::DuckDB, T::DuckDB, "SELECT BIT_AND(CAST(v AS DOUBLE)) FROM t", "SELECT BIT_AND(CAST(ROUND(CAST(v AS DOUBLE)) AS INT)) FROM t"},
      // the XOR operator: folded into AND, OR and NOT but for MySQL's family; BOOLXOR for two
      // operands to Snowflake
      {T::MySQL, T::PostgreSQL, "SELECT a XOR b FROM t", "SELECT (a AND (NOT b)) OR ((NOT a) AND b) FROM t"},
      {T::MySQL, T::Snowflake, "SELECT a XOR b FROM t", "SELECT BOOLXOR(a, b) FROM t"},
      {T::MySQL, T::SingleStore, "SELECT a XOR b FROM t", "SELECT a XOR b FROM t"},
      // the XOR call
      {T::DuckDB, T::PostgreSQL, "SELECT XOR(a, b, c) FROM t", "SELECT a # b # c FROM t"},
      {T::DuckDB, T::Trino, "SELECT XOR(a, b, c) FROM t", "SELECT BITWISE_XOR(BITWISE_XOR(a, b), c) FROM t"},
      {T::DuckDB, T::MySQL, "SELECT XOR(a, b, c) FROM t", "SELECT a ^ b ^ c FROM t"},
      {T::ClickHouse, T::MySQL, "SELECT xor(a, b, c) FROM t", "SELECT a XOR b XOR c FROM t"},
  };
  // The same call name has two meanings here: DuckDB's XOR works on bits and becomes # in
  // PostgreSQL and ^ in MySQL, whereas ClickHouse's xor is logical and becomes MySQL's XOR
  // operator. The source dialect therefore has to be known before the call is rewritten.
  expect_cases(kCases);
}

// The catalogue folds three XOR operands or more with its AND and OR form again and again, which
// copies the chain so far twice per operand; here each further operand reads it once.
TEST(NormaliserChecklist, XorOfThreeOperands) {
  // With a true, b false and c true, the inner form is TRUE, so the CASE answers NOT c, which is
  // false, as two true operands should give. If a or b is NULL the inner form can be NULL; that
  // matches neither WHEN, and without an ELSE the result is NULL, as it is for XOR.
  static constexpr Case kCases[] = {
      {T::MySQL, T::PostgreSQL, "SELECT a XOR b XOR c FROM t",
       "SELECT CASE ((a AND (NOT b)) OR ((NOT a) AND b)) WHEN TRUE THEN NOT c WHEN FALSE THEN c END FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic

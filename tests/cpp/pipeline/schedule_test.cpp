// The gates of the per-statement schedule, the dialect pass lists and the whole-statement steps
// of the cross-dialect rewrite, on hand-built trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using T = DialectType;
using Steps = std::vector<std::string_view>;

// The comparison covers the full sequence of names, so adding, dropping, renaming or moving a step
// in transpile_schedule() fails here until the list is edited at the same position. Order carries
// meaning: "source-transform" stands before "cross-dialect-rewrite", which stands before
// "target-transform", and "refuse-absent-features" comes last. The closing "generate" that
// scheduled_steps() reports is no entry of the schedule, so it is absent from this list.
TEST(Schedule, StepsInOrder) {
  std::vector<std::string_view> names;
  for (const ScheduleStep& step : transpile_schedule()) names.push_back(step.name);
  EXPECT_EQ(names, (Steps{"bare-decimal-sizes",
                         "unreached-zero-divisions",
                         "wrapped-integer-casts",
                         "text-cast-default-lengths",
                         "remap-duckdb-type-kind",
                         "tsql-own-json-query",
                         "time-difference-operands",
                         "safe-time-casts",
                         "moments-past-target-years",
                         "safe-casts-outside-rows",
                         "failing-safe-casts",
                         "format-calls",
                         "row-assignments-split",
                         "row-earlier-columns",
                         "row-defaults",
                         "returning-names-changed-table",
                         "upsert-names-own-row",
                         "output-as-returning",
                         "returning-as-output",
                         "merge-output",
                         "merge-returning",
                         "declared-variables",
                         "source-variables",
                         "sized-integer-casts",
                         "float-special-words",
                         "binary-constants-as-numbers",
                         "integer-argument-fractions",
                         "column-first-words-read",
                         "outer-column-first-words",
                         "call-result-types",
                         "source-transform",
                         "number-sums-of-text",
                         "outer-join-marks",
                         "rownum-limits",
                         "from-dual",
                         "change-of-with-query",
                         "update-target-out-of-from",
                         "with-into-change",
                         "returning-own-table",
                         "change-alias-dropped",
                         "source-null-placement",
                         "source-query-null-placement",
                         "expand-group-by-all",
                         "trino-contains",
                         "trino-element-at",
                         "plain-date-trunc",
                         "moment-numbers",
                         "double-integer-casts",
                         "sqlite-rounding-integer-casts",
                         "integer-average",
                         "fractional-average",
                         "truncating-integer-casts",
                         "assigned-fractions",
                         "set-defaults-as-values",
                         "set-earlier-assignments",
                         "set-last-items",
                         "set-old-values",
                         "set-queries-read-rows-before",
                         "conditions-as-numbers",
                         "tsql-isnull-json",
                         "tsql-isnull-as-nvl",
                         "current-time-to-localtime",
                         "snowflake-generators-for-duckdb",
                         "bigquery-arrays-of-struct",
                         "offset-unnest-as-posexplode",
                         "flatten-as-posexplode",
                         "exploded-maps",
                         "empty-texts-as-nulls",
                         "source-null-arguments",
                         "text-meanings",
                         "exact-date-difference-division",
                         "interval-steps",
                         "timestamp-differences",
                         "source-datetime-arithmetic",
                         "query-date-columns",
                         "remainder-forms", "zero-quotient-tests", "cross-dialect-rewrite",
                         "sqlite-variant-path-casts",
                         "postgres-json-text-documents",
                         "sqlite-json-boolean-texts",
                         "duckdb-variant-path-text-casts",
                         "timestamptz-for-sqlite",
                         "bigquery-select-for-duckdb",
                         "bigquery-unnest",
                         "bigquery-unnest-for-bigquery-and-redshift",
                         "bigquery-select-for-redshift",
                         "unnest-call-to-cross-join",
                         "eliminate-distinct-on",
                         "date-functions-for-snowflake",
                         "unnest-to-explode",
                         "wrap-union-order-limit",
                         "count-to-count-big",
                         "numbers-joined-as-text",
                         "decimal-whole-division",
                         "truncating-division",
                         "exact-division",
                         "decimal-cast-division",
                         "wide-sum-division",
                         "mysql-hex-literals",
                         "hex-numbers-for-mysql",
                         "sqlite-arrays-from-zero",
                         "sqlite-arrays-from-one",
                         "lateral-rows-as-scalars",
                         "lateral-rows-as-scalars-where-possible",
                         "statistics-from-sums",
                         "rollup-as-union",
                         "rollup-order-outside",
                         "unordered-nan-comparisons",
                         "emulate-absent-calls",
                         "conditions-as-numbers-of-forms",
                         "target-transform",
                         "constant-literal-keys",
                         "sqlite-other-dialect-forms",
                         "sqlite-real-division",
                         "sqlite-date-casts",
                         "sqlite-order-by-output-names",
                         "presto-real-division",
                         "duckdb-range",
                         "dates-stay-dates",
                         "times-of-day-on-a-day",
                         "refuse-absent-features"}));
}

// For a sample of source and target pairs, the names that scheduled_steps() gives are compared as
// a whole with the wanted list, so a step that opens too often fails as surely as one that stays
// shut. The names stand in schedule order, with "generate" at the end. A new step must be added by
// hand to the rows of the pairs its gate opens for.
TEST(Schedule, GatesOfDialectPairs) {
  struct Case {
    T s, t;
    Steps want;
  };
  // A pair is directed: Generic to MySQL and MySQL to Generic have different lists.
  // "source-transform" is missing from rows whose source is Generic as well as from those with
  // equal dialects. Steps that exclude each other can be read off the rows: Hive to SQLite takes
  // "sqlite-arrays-from-zero", while MySQL and PostgreSQL to SQLite take "sqlite-arrays-from-one",
  // and no row has both.
  const Case cases[] = {
      // No rewrite at all between two generic dialects.
      {T::Generic, T::Generic, {"generate"}},
      // The source transform is skipped for the same dialect; the target transform still runs.
      {T::Snowflake, T::Snowflake, {"row-assignments-split", "outer-join-marks", "cross-dialect-rewrite", "eliminate-distinct-on", "date-functions-for-snowflake",
                                    "target-transform", "generate"}},
      {T::Snowflake, T::DuckDB, {"bare-decimal-sizes", "unreached-zero-divisions", "safe-time-casts", "format-calls", "row-assignments-split", "merge-returning", "declared-variables", "outer-column-first-words", "source-transform", "outer-join-marks", "returning-own-table", "source-null-placement", "double-integer-casts",
                                  "truncating-integer-casts", "assigned-fractions", "set-defaults-as-values", "current-time-to-localtime",
                                 "snowflake-generators-for-duckdb", "source-null-arguments", "query-date-columns", "remainder-forms", "cross-dialect-rewrite", "duckdb-variant-path-text-casts", "eliminate-distinct-on",
                                 "emulate-absent-calls", "target-transform", "constant-literal-keys", "duckdb-range", "dates-stay-dates", "times-of-day-on-a-day", "refuse-absent-features", "generate"}},
      // The Hive family explodes maps in lateral views; PostgreSQL's and DuckDB's UNNEST takes arrays.
      {T::Hive, T::PostgreSQL, {"bare-decimal-sizes", "format-calls", "merge-returning", "declared-variables", "source-transform", "source-null-placement", "double-integer-casts", "truncating-integer-casts", "assigned-fractions", "exploded-maps", "source-null-arguments", "text-meanings", "exact-date-difference-division", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                                "postgres-json-text-documents", "eliminate-distinct-on", "exact-division", "emulate-absent-calls", "target-transform", "constant-literal-keys", "dates-stay-dates", "times-of-day-on-a-day", "refuse-absent-features", "generate"}},
      {T::BigQuery, T::DuckDB, {"unreached-zero-divisions", "safe-time-casts", "format-calls", "row-assignments-split", "merge-returning", "declared-variables", "outer-column-first-words", "source-transform", "returning-own-table", "source-null-placement", "double-integer-casts", "assigned-fractions", "set-defaults-as-values", "bigquery-arrays-of-struct", "source-null-arguments", "source-datetime-arithmetic", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                                "bigquery-select-for-duckdb", "bigquery-unnest", "eliminate-distinct-on",
                                "emulate-absent-calls", "target-transform", "constant-literal-keys", "duckdb-range", "dates-stay-dates", "times-of-day-on-a-day", "refuse-absent-features", "generate"}},
      {T::BigQuery, T::Redshift, {"safe-time-casts", "row-assignments-split", "merge-returning", "declared-variables", "source-transform", "source-null-placement", "expand-group-by-all", "truncating-integer-casts", "bigquery-arrays-of-struct", "source-null-arguments", "exact-date-difference-division", "source-datetime-arithmetic", "remainder-forms", "cross-dialect-rewrite",
                                  "bigquery-unnest-for-bigquery-and-redshift", "bigquery-select-for-redshift",
                                  "eliminate-distinct-on", "exact-division", "emulate-absent-calls", "target-transform", "generate"}},
      {T::BigQuery, T::BigQuery, {"row-assignments-split", "cross-dialect-rewrite", "bigquery-unnest-for-bigquery-and-redshift",
                                  "eliminate-distinct-on", "target-transform", "generate"}},
      {T::BigQuery, T::Athena, {"safe-time-casts", "row-assignments-split", "merge-returning", "declared-variables", "source-transform", "source-null-placement", "expand-group-by-all", "assigned-fractions", "bigquery-arrays-of-struct", "exact-date-difference-division", "source-datetime-arithmetic", "remainder-forms", "cross-dialect-rewrite",
                                "bigquery-unnest", "eliminate-distinct-on", "exact-division", "emulate-absent-calls", "target-transform", "generate"}},
      {T::PostgreSQL, T::SQLite, {"unreached-zero-divisions", "time-difference-operands", "moments-past-target-years", "format-calls", "row-defaults", "merge-returning", "declared-variables", "call-result-types", "source-transform", "returning-own-table", "source-null-placement", "double-integer-casts", "sqlite-rounding-integer-casts", "truncating-integer-casts", "assigned-fractions", "set-defaults-as-values", "set-queries-read-rows-before", "source-null-arguments", "text-meanings", "interval-steps", "timestamp-differences", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                                  "sqlite-json-boolean-texts", "timestamptz-for-sqlite", "eliminate-distinct-on", "decimal-cast-division", "wide-sum-division", "sqlite-arrays-from-one",
                                  "lateral-rows-as-scalars", "statistics-from-sums", "rollup-as-union", "emulate-absent-calls", "target-transform", "constant-literal-keys",
                                  "sqlite-other-dialect-forms",
                                  "sqlite-date-casts", "sqlite-order-by-output-names", "refuse-absent-features", "generate"}},
      {T::MySQL, T::SQLite, {"bare-decimal-sizes", "format-calls", "row-earlier-columns", "row-defaults", "merge-returning", "declared-variables", "source-transform", "from-dual", "returning-own-table", "moment-numbers", "double-integer-casts", "sqlite-rounding-integer-casts", "assigned-fractions", "set-defaults-as-values", "set-earlier-assignments", "set-queries-read-rows-before", "exact-date-difference-division", "interval-steps", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                             "sqlite-json-boolean-texts", "eliminate-distinct-on", "exact-division", "mysql-hex-literals", "sqlite-arrays-from-one", "lateral-rows-as-scalars",
                             "statistics-from-sums", "rollup-as-union", "emulate-absent-calls", "target-transform", "constant-literal-keys", "sqlite-other-dialect-forms", "sqlite-real-division",
                             "sqlite-date-casts", "sqlite-order-by-output-names", "dates-stay-dates", "refuse-absent-features", "generate"}},
      // Hive numbers array positions from 0, and its casts to a number answer NULL for a text
      // that is no number.
      {T::Hive, T::SQLite, {"bare-decimal-sizes", "format-calls", "row-defaults", "merge-returning", "declared-variables", "source-transform", "returning-own-table", "truncating-integer-casts", "assigned-fractions", "set-defaults-as-values", "set-queries-read-rows-before", "exact-date-difference-division", "interval-steps", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                            "sqlite-json-boolean-texts", "eliminate-distinct-on", "exact-division",
                            "sqlite-arrays-from-zero", "lateral-rows-as-scalars", "statistics-from-sums", "rollup-as-union",
                            "emulate-absent-calls", "target-transform", "constant-literal-keys",
                            "sqlite-other-dialect-forms", "sqlite-real-division",
                            "sqlite-date-casts", "sqlite-order-by-output-names", "dates-stay-dates", "refuse-absent-features", "generate"}},
      // SQLite's own date casts keep their numeric meaning.
      {T::SQLite, T::SQLite, {"row-defaults", "returning-own-table", "cross-dialect-rewrite", "eliminate-distinct-on", "rollup-as-union", "target-transform",
                              "generate"}},
      {T::MySQL, T::Presto, {"bare-decimal-sizes", "row-assignments-split", "row-earlier-columns", "merge-returning", "declared-variables", "source-transform", "from-dual", "source-null-placement", "moment-numbers", "double-integer-casts", "truncating-integer-casts", "assigned-fractions", "set-earlier-assignments", "conditions-as-numbers", "exact-date-difference-division", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on",
                             "exact-division", "mysql-hex-literals", "emulate-absent-calls", "conditions-as-numbers-of-forms", "target-transform", "presto-real-division", "generate"}},
      {T::Presto, T::Presto, {"row-assignments-split", "cross-dialect-rewrite", "eliminate-distinct-on", "target-transform", "generate"}},
      {T::Redshift, T::Trino, {"bare-decimal-sizes", "row-assignments-split", "merge-returning", "declared-variables", "source-transform", "outer-join-marks", "source-null-placement", "source-null-arguments", "remainder-forms", "cross-dialect-rewrite", "unnest-call-to-cross-join",
                               "eliminate-distinct-on", "wide-sum-division", "emulate-absent-calls", "target-transform", "generate"}},
      {T::DuckDB, T::DuckDB, {"remap-duckdb-type-kind", "row-assignments-split", "returning-own-table", "cross-dialect-rewrite", "eliminate-distinct-on",
                              "target-transform", "duckdb-range", "generate"}},
      // PostgreSQL divides integers as integers; DuckDB's `/` is exact.
      {T::PostgreSQL, T::DuckDB, {"unreached-zero-divisions", "moments-past-target-years", "format-calls", "row-assignments-split", "merge-returning", "declared-variables", "outer-column-first-words", "call-result-types", "source-transform", "returning-own-table", "source-null-placement", "double-integer-casts", "truncating-integer-casts", "assigned-fractions", "set-defaults-as-values", "text-meanings", "query-date-columns", "remainder-forms", "cross-dialect-rewrite",
                                  "unnest-call-to-cross-join", "eliminate-distinct-on",
                                  "truncating-division", "emulate-absent-calls", "target-transform", "constant-literal-keys", "duckdb-range", "times-of-day-on-a-day", "refuse-absent-features", "generate"}},
      {T::TSQL, T::PostgreSQL, {"bare-decimal-sizes", "text-cast-default-lengths", "safe-time-casts", "format-calls", "output-as-returning", "merge-output", "declared-variables", "source-variables", "binary-constants-as-numbers", "integer-argument-fractions", "source-transform", "number-sums-of-text", "change-of-with-query", "update-target-out-of-from", "source-null-placement", "double-integer-casts", "integer-average", "truncating-integer-casts", "assigned-fractions", "tsql-isnull-json", "tsql-isnull-as-nvl", "text-meanings", "source-datetime-arithmetic",
                                "query-date-columns", "remainder-forms", "cross-dialect-rewrite", "postgres-json-text-documents", "eliminate-distinct-on", "wide-sum-division", "emulate-absent-calls", "target-transform", "constant-literal-keys", "dates-stay-dates", "times-of-day-on-a-day", "refuse-absent-features", "generate"}},
      {T::TSQL, T::Fabric, {"bare-decimal-sizes", "tsql-own-json-query", "row-assignments-split", "source-transform", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "emulate-absent-calls", "target-transform",
                            "generate"}},
      {T::Generic, T::TSQL, {"row-assignments-split", "returning-as-output", "merge-returning", "declared-variables", "change-alias-dropped", "fractional-average", "exact-date-difference-division", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "wrap-union-order-limit",
                             "count-to-count-big", "numbers-joined-as-text", "exact-division", "emulate-absent-calls", "target-transform", "generate"}},
      {T::Fabric, T::TSQL, {"tsql-own-json-query", "row-assignments-split", "source-transform", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on",
                            "wrap-union-order-limit", "emulate-absent-calls", "target-transform", "generate"}},
      {T::Generic, T::ClickHouse, {"row-assignments-split", "merge-returning", "declared-variables", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "wrap-union-order-limit",
                                   "emulate-absent-calls", "target-transform", "generate"}},
      // Snowflake's FLATTEN reaches the Hive family as a lateral view before the normaliser renames it.
      {T::Snowflake, T::Databricks, {"bare-decimal-sizes", "safe-time-casts", "row-assignments-split", "merge-returning", "declared-variables", "source-transform", "outer-join-marks", "source-null-placement", "double-integer-casts",
                                     "truncating-integer-casts", "assigned-fractions", "current-time-to-localtime",
                                     "flatten-as-posexplode", "source-null-arguments", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on",
                                     "unnest-to-explode", "emulate-absent-calls", "target-transform", "generate"}},
      {T::MySQL, T::Spark, {"row-assignments-split", "row-earlier-columns", "merge-returning", "declared-variables", "source-transform", "from-dual", "moment-numbers", "double-integer-casts", "truncating-integer-casts", "assigned-fractions", "set-earlier-assignments", "conditions-as-numbers", "source-null-arguments", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "unnest-to-explode",
                            "mysql-hex-literals", "emulate-absent-calls", "conditions-as-numbers-of-forms", "target-transform", "generate"}},
      {T::Generic, T::MySQL, {"safe-casts-outside-rows", "failing-safe-casts", "row-assignments-split", "merge-returning", "declared-variables", "with-into-change", "change-alias-dropped", "interval-steps", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "hex-numbers-for-mysql",
                              "lateral-rows-as-scalars-where-possible", "statistics-from-sums", "rollup-as-union",
                              "rollup-order-outside", "emulate-absent-calls", "target-transform", "constant-literal-keys", "times-of-day-on-a-day", "refuse-absent-features",
                              "generate"}},
      {T::MySQL, T::Generic, {"bare-decimal-sizes", "row-assignments-split", "row-earlier-columns", "merge-returning", "declared-variables", "source-transform", "from-dual", "cross-dialect-rewrite", "eliminate-distinct-on", "mysql-hex-literals",
                              "target-transform", "generate"}},
      // MySQL's family reads its own hexadecimal literals alike; TiDB lacks DATE_TRUNC, which is
      // refused where its transform wrote no form of it.
      {T::MySQL, T::TiDB, {"row-assignments-split", "merge-returning", "declared-variables", "source-transform", "remainder-forms", "cross-dialect-rewrite", "eliminate-distinct-on", "emulate-absent-calls", "target-transform",
                           "refuse-absent-features", "generate"}},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows the effect of
  // a changed gate on the whole table, with each pair named in its message.
  for (const Case& c : cases)
    EXPECT_EQ(scheduled_steps(c.s, c.t), c.want) << dialect_name(c.s) << " -> " << dialect_name(c.t);
}

// A gate is written as sets and facts; one whose sides contradict each other, or a step that yields
// to another it never meets, would never change a pair's schedule.
TEST(Schedule, EveryGateAndExclusionActsOnSomePair) {
  // Asks whether the predicate holds for at least one ordered pair of dialects, stopping at the
  // first hit. Equal source and target are tried too, which matters for gates that open just
  // there. The casts need the DialectType values to run from 0 to kDialectCount - 1 without gaps.
  const auto pairs = [](auto&& holds) {
    for (std::size_t s = 0; s < kDialectCount; ++s)
      for (std::size_t t = 0; t < kDialectCount; ++t)
        if (holds(static_cast<T>(s), static_cast<T>(t))) return true;
    return false;
  };
  const std::span<const ScheduleStep> steps = transpile_schedule();
  // The gate is asked directly here, before any exclusion is applied, so a failure means that the
  // gate's own conditions can't be met together. A step that is later shut by another step is the
  // business of the loop below.
  for (const ScheduleStep& step : steps)
    EXPECT_TRUE(pairs([&](T s, T t) { return step.gate.opens(s, t); })) << step.name << " opens for no pair";
  // An exclusion names its two steps by their index in transpile_schedule(), not by name.
  // Inserting or moving a step shifts those indices, so the exclusions have to be kept in line
  // with the schedule.
  for (const StepUnless& u : schedule_exclusions()) {
    const ScheduleStep& step = steps[u.step];
    const ScheduleStep& other = steps[u.other];
    // With equal indices the next check would shrink to "this gate opens somewhere" and would
    // prove nothing about two steps meeting.
    EXPECT_NE(u.step, u.other);
    // The bare gates must be used for this question. scheduled_steps() shows the pair's list with
    // the exclusions already at work, so the overlap that justifies an exclusion could not be seen
    // in it.
    EXPECT_TRUE(pairs([&](T s, T t) { return step.gate.opens(s, t) && other.gate.opens(s, t); }))
        << step.name << " yields to " << other.name << ", which never opens with it";
    // The counterpart of the check above: the gates do meet on some pair, yet in the finished list
    // of every pair at most one of the two names may stand. The lookup goes by name, so it relies
    // on the two steps having different names.
    EXPECT_FALSE(pairs([&](T s, T t) {
      const std::vector<std::string_view> open = scheduled_steps(s, t);
      return std::find(open.begin(), open.end(), step.name) != open.end() &&
             std::find(open.begin(), open.end(), other.name) != open.end();
    })) << step.name << " and " << other.name << " open together";
  }
}

// Pins how many passes each listed dialect has, so a pass that is added or dropped shows up here
// by dialect. A length of 0 is a legal answer: Generic, Athena, Fabric and DataFusion have an
// empty list. Which passes they are, and in what order, is not looked at.
TEST(DialectOps, PassListLengths) {
  struct Case {
    T d;
    std::size_t passes;
  };
  const Case cases[] = {
      {T::PostgreSQL, 4}, {T::MySQL, 6}, {T::BigQuery, 3}, {T::Snowflake, 3}, {T::DuckDB, 3},
      {T::SQLite, 4},     {T::Hive, 2},  {T::Spark, 4},    {T::Trino, 2},     {T::Presto, 3},
      {T::Redshift, 3},   {T::TSQL, 6},  {T::Oracle, 1},   {T::ClickHouse, 1}, {T::Databricks, 3},
      {T::StarRocks, 4},  {T::Generic, 0}, {T::Athena, 0}, {T::Fabric, 0},    {T::DataFusion, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pass_list(c.d).size(), c.passes) << dialect_name(c.d);
}

// Walks all dialects and checks what build() hands out before anyone changes it: the type asked
// for, a settings hook for Athena alone, and no preprocess hook. Tests that need a preprocess hook
// therefore set one on their own EngineDialect object.
TEST(DialectOps, OnlyAthenaCarriesTheSettingsHook) {
  for (T d : kAllDialects) {
    EngineDialect e = EngineDialect::build(d);
    EXPECT_EQ(e.type(), d);
    // Comparing the two truth values pins both directions at once: Athena without the hook fails,
    // and so does any other dialect with it.
    EXPECT_EQ(e.generator_config_hook != nullptr, d == T::Athena) << dialect_name(d);
    EXPECT_FALSE(e.preprocess_hook);
  }
}

// athena_generator_config() picks the quote character from the kind of the statement at the root:
// DROP TABLE and SHOW get backticks, a SELECT gets double quotes. The nodes are default-made and
// empty, so nothing but their kind can decide. The opening quote is checked on one kind and the
// closing quote on the other, and both on the SELECT.
TEST(DialectOps, AthenaQuotesDdlWithBackticks) {
  const Expression drop = Expression::make<Kind::DropTable>();
  const Expression show = Expression::make<Kind::Show>();
  const Expression select = Expression::make<Kind::Select>();
  EXPECT_EQ(athena_generator_config(drop).identifier_quote_start, U'`');
  EXPECT_EQ(athena_generator_config(show).identifier_quote_end, U'`');
  GeneratorConfig plain = athena_generator_config(select);
  EXPECT_EQ(plain.identifier_quote_start, U'"');
  EXPECT_EQ(plain.identifier_quote_end, U'"');
  // The settings made for a statement carry no source dialect and no pretty flag, so whoever needs
  // these has to set them on the copy that was returned.
  EXPECT_FALSE(plain.source_dialect.has_value());
  EXPECT_FALSE(plain.pretty);
}

TEST(DialectOps, PreprocessHookReplacesThePassListAndItsErrorEndsTheTransform) {
  // T-SQL has a pass list of six entries, as pinned above, so there is something for the hook to
  // replace. With a dialect whose list is empty the test could not tell replacing from adding.
  EngineDialect d = EngineDialect::build(T::TSQL);
  int calls = 0;
  // Fails on purpose and counts its calls. The counter is captured by reference, so it must
  // outlive the transform call below. The error text "hook failed" comes back as "Internal error:
  // hook failed", which shows that transform hands on the hook's error and does not wrap it again,
  // and the count of 1 shows that the hook is not tried a second time.
  d.preprocess_hook = [&](Expression) -> Result<Expression> {
    ++calls;
    return unexpected(Error::internal("hook failed"));
  };
  auto out = transform(d, Expression::column("a"));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Internal error: hook failed");
  EXPECT_EQ(calls, 1);
}

// Generic has an empty pass list, so its transform must answer with an equal tree. The clone has
// to be taken before the call, because the statement is moved into transform and can't be compared
// afterwards.
TEST(DialectOps, GenericTransformKeepsTheStatement) {
  Select s;
  s.expressions.push_back(Expression::column("a"));
  Expression stmt = Expression::make<Kind::Select>(std::move(s));
  Expression copy = stmt.clone();
  auto out = transform(EngineDialect::build(T::Generic), std::move(stmt));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, copy);
}

// A transform that renames every column a: its walk has no gate, so no scan may spare it.
Result<Expression> rename_column_a(Expression node) {
  // A match is answered with a newly made column, so a table qualifier on the old one would be
  // lost. The new name does not match "a" itself, so a second visit to the node would leave it as
  // it is. Any other node goes back untouched.
  if (const Column* c = node.get_if<Kind::Column>(); c && c->name.name == "a") return Expression::column("renamed");
  return node;
}

// A pair's texts share what its first text worked out (the statements' starting scan, the
// writer's settings) only while the dialects are the ones it was worked out from: a target of the
// same type with other hooks or settings is read with its own, before and after the usual one.
TEST(Schedule, ADialectWithOtherHooksOrSettingsIsNotGivenThePairsPlan) {
  // Three targets share the type PostgreSQL and differ in what hangs on them: the usual one, one
  // with another node transform, one with other writer settings. A plan looked up by dialect type
  // alone would give all three the same text. The wanted texts differ, so any mix-up is visible: a
  // plain statement, one with "renamed" in place of a, and one with every name quoted.
  const EngineDialect source = EngineDialect::build(T::Generic);
  const EngineDialect usual = EngineDialect::build(T::PostgreSQL);
  EngineDialect renaming = usual;
  renaming.node_transform = &rename_column_a;
  // The copy also took over the three companions of the PostgreSQL node transform. They speak
  // about that transform and not about rename_column_a, so they are cleared together with it;
  // otherwise the walk could be spared on grounds that don't hold for the new function.
  renaming.node_transform_acts_on = nullptr;
  renaming.node_transform_keeps = nullptr;
  renaming.node_transform_keeps_join = nullptr;
  EngineDialect quoting = usual;
  // The settings are held through a pointer to const, so they are copied by value, changed, and
  // put behind a new pointer. The usual dialect keeps its own settings, which the first target of
  // each round depends on.
  GeneratorConfig quoted = *usual.generator_config;
  quoted.always_quote_identifiers = true;
  quoting.generator_config = std::make_shared<const GeneratorConfig>(quoted);
  const std::string sql = "SELECT a FROM t";
  // One round would only show that the two changed dialects don't receive the usual plan. In the
  // second round the usual dialect is read after the other two, so a plan that one of them had
  // left behind would be caught as well.
  for (int round = 0; round < 2; ++round) {
    auto plain = transpile_statements(source, sql, usual, false);
    auto renamed = transpile_statements(source, sql, renaming, false);
    auto quoted_out = transpile_statements(source, sql, quoting, false);
    // The results are dereferenced below, which needs all three to hold a value, hence ASSERT.
    ASSERT_TRUE(plain && renamed && quoted_out);
    EXPECT_EQ(*plain, std::vector<std::string>{"SELECT a FROM t"});
    EXPECT_EQ(*renamed, std::vector<std::string>{"SELECT renamed FROM t"});
    EXPECT_EQ(*quoted_out, std::vector<std::string>{"SELECT \"a\" FROM \"t\""});
  }
}

// ---------------------------------------------------------------- cross-dialect statement rewrite

Expression select_with_limit_offset(bool offset_rows) {
  // Builds SELECT a LIMIT 10 OFFSET 5 without a FROM, which is enough for the rewrite steps that
  // look at row limits. The ROWS marker on the offset is an optional flag, and this helper fills
  // it in either way: passing false gives a marker that is present and false, not an absent one. A
  // test that needs it absent has to reset it.
  Select s;
  s.expressions.push_back(Expression::column("a"));
  Limit limit;
  limit.this_ = Expression::integer_literal(10);
  s.limit = std::move(limit);
  Offset offset;
  offset.this_ = Expression::integer_literal(5);
  offset.rows = offset_rows;
  s.offset = std::move(offset);
  return Expression::make<Kind::Select>(std::move(s));
}

// Runs only the whole-statement rewrite, without the rest of the schedule, and moves the SELECT
// out of the answer. ASSERT can't be used in a function that returns a value, so this helper is
// for statements the rewrite accepts and answers with a SELECT. Statements that are to be refused
// go to cross_dialect_rewrite_statement directly.
Select rewritten(Expression stmt, T s, T t) {
  auto out = dialects::cross_dialect_rewrite_statement(std::move(stmt), s, t);
  EXPECT_TRUE(out);
  EXPECT_TRUE(out->is(Kind::Select));
  return std::move(out->get<Kind::Select>());
}

// Traces LIMIT 10 OFFSET 5 into Oracle's form: the limit is removed and its count 10 moves into a
// FETCH FIRST with the ROWS word and neither PERCENT nor WITH TIES. The offset stays where it was,
// but its ROWS marker, passed in as false, must come out as true. Leaving the limit in place
// beside the fetch would give the statement two row limits.
TEST(CrossDialectRewrite, OracleTakesFetchFirstAndOffsetRows) {
  Select s = rewritten(select_with_limit_offset(false), T::Generic, T::Oracle);
  EXPECT_FALSE(s.limit);
  ASSERT_TRUE(s.fetch);
  EXPECT_EQ(s.fetch->direction, "FIRST");
  ASSERT_TRUE(s.fetch->count);
  EXPECT_EQ(*s.fetch->count, Expression::integer_literal(10));
  EXPECT_TRUE(s.fetch->rows);
  EXPECT_FALSE(s.fetch->percent);
  EXPECT_FALSE(s.fetch->with_ties);
  ASSERT_TRUE(s.offset);
  EXPECT_EQ(s.offset->rows, std::optional<bool>(true));
}

// Oracle's one FETCH holds one count: a LIMIT beside a FETCH, or beside a TOP, is refused rather
// than one of the two dropped.
TEST(CrossDialectRewrite, OracleRefusesTwoRowLimits) {
  Expression with_fetch = select_with_limit_offset(false);
  Fetch old;
  old.direction = "NEXT";
  old.count = Expression::integer_literal(99);
  with_fetch.get<Kind::Select>().fetch = std::move(old);
  // Drops the offset so that LIMIT 10 and FETCH 99 are the only row clauses left in this case. The
  // TOP case keeps its offset, and the refusal must come all the same.
  with_fetch.get<Kind::Select>().offset.reset();
  Expression with_top = select_with_limit_offset(false);
  Top top;
  top.this_ = Expression::integer_literal(5);
  with_top.get<Kind::Select>().top = std::move(top);
  const std::pair<Expression, std::string_view> cases[] = {
      {std::move(with_fetch), "LIMIT with FETCH"},
      {std::move(with_top), "TOP with LIMIT"},
  };
  for (const auto& [stmt, construct] : cases) {
    // The cases are const, so their trees can't be moved out and each call gets a clone.
    auto out = dialects::cross_dialect_rewrite_statement(stmt.clone(), T::Generic, T::Oracle);
    ASSERT_FALSE(out) << construct;
    // Just the name of the construct is searched for, which leaves the wording around it free to
    // change. The order of the words counts: it is "TOP with LIMIT", not the other way round.
    EXPECT_NE(out.error().to_string().find(construct), std::string::npos) << out.error().to_string();
  }
}

// Oracle is left out because it turns the limit into a fetch, which the last check of the loop
// would report as missing. For the rest, the marker goes in as true, and T-SQL and Fabric must
// still have one.
TEST(CrossDialectRewrite, OffsetRowsKeptOnlyForTsqlAndFabric) {
  for (T t : kAllDialects) {
    if (t == T::Oracle) continue;
    Select s = rewritten(select_with_limit_offset(true), T::Generic, t);
    ASSERT_TRUE(s.offset);
    const bool keeps = t == T::TSQL || t == T::Fabric;
    // The question is whether the marker is present, not whether it is true: for the other targets
    // it has to be cleared to empty, and setting it to false would fail.
    EXPECT_EQ(s.offset->rows.has_value(), keeps) << dialect_name(t);
    EXPECT_TRUE(s.limit) << dialect_name(t);
  }
}

// Builds WITH t AS (VALUES (1)) SELECT *. The body of the CTE is a bare VALUES node, not a SELECT
// around one, since this is the shape the rewrite has to recognise. There is no FROM, as no test
// here reads the outer query.
Expression select_with_values_cte() {
  Values values;
  Tuple row;
  row.expressions.push_back(Expression::integer_literal(1));
  values.expressions.push_back(std::move(row));
  Cte cte;
  cte.alias.name = "t";
  cte.this_ = Expression::make<Kind::Values>(std::move(values));
  With with;
  with.ctes.push_back(std::move(cte));
  Select s;
  s.expressions.push_back(Expression::make<Kind::Star>());
  s.with = std::move(with);
  return Expression::make<Kind::Select>(std::move(s));
}

// For DuckDB the body VALUES (1) must become SELECT * FROM (VALUES (1)) AS _values: a SELECT with
// one star and one source, the source a subquery that holds the old VALUES node, under an unquoted
// alias. The nodes are checked from the outside in, with ASSERT wherever the next line reads
// through the node just tested. Trino, Presto and Athena must keep the bare VALUES.
TEST(CrossDialectRewrite, ValuesCteBodyIsWrappedExceptForTrinoFamily) {
  Select duck = rewritten(select_with_values_cte(), T::Generic, T::DuckDB);
  // A reference into the SELECT above, as are the names taken from it below, so that SELECT has to
  // stay alive and unchanged until the checks are done.
  const Expression& body = duck.with->ctes[0].this_;
  ASSERT_TRUE(body.is(Kind::Select));
  const Select& inner = body.get<Kind::Select>();
  ASSERT_EQ(inner.expressions.size(), 1u);
  EXPECT_TRUE(inner.expressions[0].is(Kind::Star));
  ASSERT_TRUE(inner.from);
  ASSERT_EQ(inner.from->expressions.size(), 1u);
  const Subquery* sub = inner.from->expressions[0].get_if<Kind::Subquery>();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->this_.is(Kind::Values));
  ASSERT_TRUE(sub->alias);
  EXPECT_EQ(sub->alias->name, "_values");
  EXPECT_FALSE(sub->alias->quoted);

  for (T t : {T::Trino, T::Presto, T::Athena}) {
    Select kept = rewritten(select_with_values_cte(), T::Generic, t);
    EXPECT_TRUE(kept.with->ctes[0].this_.is(Kind::Values)) << dialect_name(t);
  }
}

// Builds SELECT * INTO target. The target is handed over as a ready expression, so a test can pass
// a bare identifier with the # marks still in its name, and the temporary flag is set apart from
// the name so that the two can disagree.
Expression select_into(Expression target, bool temporary) {
  SelectInto into;
  into.this_ = std::move(target);
  into.temporary = temporary;
  Select s;
  s.expressions.push_back(Expression::make<Kind::Star>());
  s.into = std::move(into);
  return Expression::make<Kind::Select>(std::move(s));
}

// The name "##tmp" goes in as an identifier with the temporary flag off. It must come out as a
// table node named "tmp" with the flag on: the marks have moved from the name into the flag,
// because PostgreSQL says TEMPORARY where T-SQL puts # before the name. Both marks are gone, not
// just the first, and the table is not made unlogged.
TEST(CrossDialectRewrite, TsqlTemporarySelectIntoForPostgres) {
  Select s = rewritten(select_into(Expression::identifier("##tmp"), false), T::TSQL, T::PostgreSQL);
  ASSERT_TRUE(s.into);
  const TableRef* table = s.into->this_.get_if<Kind::Table>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->name.name, "tmp");
  EXPECT_TRUE(s.into->temporary);
  EXPECT_FALSE(s.into->unlogged);

  // Without the marker, or from another source, nothing changes.
  Expression plain = select_into(Expression::identifier("tmp"), false);
  // Equality with a clone taken beforehand covers the whole tree, so "nothing changes" includes
  // the name, the flag and the node kind of the target. The second case keeps its # because MySQL
  // is the source, where the mark is not the T-SQL sign for a temporary table.
  Expression plain_copy = plain.clone();
  auto out = dialects::cross_dialect_rewrite_statement(std::move(plain), T::TSQL, T::PostgreSQL);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, plain_copy);
  Expression other = select_into(Expression::identifier("#tmp"), false);
  Expression other_copy = other.clone();
  out = dialects::cross_dialect_rewrite_statement(std::move(other), T::MySQL, T::PostgreSQL);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, other_copy);
}

// Both targets refuse the statement with an error instead of writing an INTO. The text is compared
// in full, including the "Unsupported: " that to_string() puts before the message. The MySQL call
// at the end shows that the refusal hangs on the target and not on the T-SQL source alone.
TEST(CrossDialectRewrite, TsqlSelectIntoForSnowflakeAndDuckDbWaitsForCreateTable) {
  for (T t : {T::Snowflake, T::DuckDB}) {
    auto out = dialects::cross_dialect_rewrite_statement(select_into(Expression::identifier("#tmp"), false), T::TSQL, t);
    ASSERT_FALSE(out) << dialect_name(t);
    EXPECT_EQ(out.error().to_string(), "Unsupported: SELECT ... INTO is not supported in the transpile pipeline yet");
  }
  // Other targets keep their SELECT INTO.
  EXPECT_TRUE(dialects::cross_dialect_rewrite_statement(select_into(Expression::identifier("tmp"), false), T::TSQL,
                                                        T::MySQL));
}

TEST(RangeFixup, StatementsWithoutARangeSourceStayTheSame) {
  Select s;
  s.expressions.push_back(Expression::column("a"));
  From from;
  TableRef t;
  // An ordinary table that happens to be called range, with no call and no arguments. Taking it
  // for the range function by its name would change what the query reads.
  t.name.name = "range";
  from.expressions.push_back(Expression::make<Kind::Table>(std::move(t)));
  s.from = std::move(from);
  Expression stmt = Expression::make<Kind::Select>(std::move(s));
  Expression copy = stmt.clone();
  // rewrite_range_in_select answers with an expression and not with a result that may fail, so it
  // can be compared directly. The next line hands it something that is no SELECT at all, which
  // must come back as it went in.
  EXPECT_EQ(rewrite_range_in_select(std::move(stmt)), copy);
  EXPECT_EQ(rewrite_range_in_select(Expression::column("x")), Expression::column("x"));
}

// ---------------------------------------------------------------- pgvector pre-check

TEST(PgvectorCheck, OperatorsOutsideLiteralsAndComments) {
  const EngineDialect pg = EngineDialect::build(T::PostgreSQL);
  struct Case {
    const char* sql;
    const char* error;  // nullptr: passes
  };
  // The expected text holds the whole message, so it also tells which operator was reported. In
  // the third statement <=> stands before <~>, so the cosine message is wanted although both
  // occur. The last statement, "SELECT a <", would not parse, yet it passes: the check looks for
  // the two operators and leaves syntax errors to the parser.
  const Case cases[] = {
      {"SELECT a <~> b FROM t", "Unsupported: PostgreSQL pgvector Hamming distance operator <~> is not supported in SQLite"},
      {"SELECT a <=> b FROM t", "Unsupported: PostgreSQL pgvector cosine distance operator <=> is not supported in SQLite"},
      // The first operator in token order decides, and a later parse error does not matter.
      {"SELECT a <=> b, c <~> d FROM", "Unsupported: PostgreSQL pgvector cosine distance operator <=> is not supported in SQLite"},
      {"SELECT '<=>' FROM t -- a <=> b", nullptr},
      {"SELECT a /* <~> */ FROM t", nullptr},
      {"SELECT a < b", nullptr},
      {"SELECT a <", nullptr},
  };
  for (const Case& c : cases) {
    auto r = reject_pgvector_operators(pg, c.sql);
    if (c.error == nullptr) {
      // Reading the error in the message is fine here, because googletest evaluates what is
      // streamed into an assertion only when that assertion fails, and then there is an error to
      // read.
      EXPECT_TRUE(r) << c.sql << ": " << r.error().to_string();
    } else {
      ASSERT_FALSE(r) << c.sql;
      EXPECT_EQ(r.error().to_string(), c.error) << c.sql;
    }
  }
}

// Goes through the public entry point, to show that the operator check is wired into the
// PostgreSQL to SQLite road. For DuckDB the test does not demand success: the statement may be
// turned into text or fail for some other reason, but not with the Unsupported kind that the check
// reports. The error is read only inside the branch where there is one.
TEST(PgvectorCheck, OnlyPostgresToSqliteIsChecked) {
  auto to_sqlite = lib::transpile("SELECT a <=> b FROM t", T::PostgreSQL, T::SQLite);
  ASSERT_FALSE(to_sqlite);
  EXPECT_EQ(to_sqlite.error().kind(), Error::Kind::Unsupported);
  auto to_duckdb = lib::transpile("SELECT a <=> b FROM t", T::PostgreSQL, T::DuckDB);
  if (!to_duckdb) {
    EXPECT_NE(to_duckdb.error().kind(), Error::Kind::Unsupported);
  }
}

// Statements are rewritten as they are read; the answer is still the one of parsing the whole
// text first: a parse error anywhere, else the first failing statement's error, else every text.
TEST(Transpile, ScriptErrorsComeOutAsIfTheWholeTextWereParsedFirst) {
  // A statement that parses but is refused on the way to PostgreSQL, as the fourth case shows by
  // itself. It stands for "a step failed", as opposed to the broken texts "SELECT (" and "WHERE;",
  // which fail in the parser.
  const char* const kStepFails = "SELECT FIRST_VALUE(x) IGNORE NULLS OVER (ORDER BY y) FROM t";
  struct Case {
    std::string sql;
    std::optional<Error::Kind> error;
    std::vector<std::string> texts;
  };
  // The second and third cases put the parse error after and before the failing step, and Parse is
  // wanted both times. In the second the step has failed before the bad text is reached, so its
  // error must be held back until the rest has been read. In the fourth the whole text parses, so
  // the error of the middle statement comes out, and the finished "SELECT 1" is not handed over
  // with it.
  const Case cases[] = {
      {"SELECT 1; SELECT a FROM t;\nSELECT 3", std::nullopt, {"SELECT 1", "SELECT a FROM t", "SELECT 3"}},
      {std::string(kStepFails) + "; SELECT (", Error::Kind::Parse, {}},
      {"SELECT (; " + std::string(kStepFails), Error::Kind::Parse, {}},
      {"SELECT 1; " + std::string(kStepFails) + "; SELECT 2", Error::Kind::Unsupported, {}},
      {std::string(kStepFails) + "; SELECT a FROM t WHERE;", Error::Kind::Parse, {}},
  };
  for (const Case& c : cases) {
    // The answer is one or the other: the list of all texts or a single error. That is why the
    // failing cases leave the list of texts empty.
    auto out = lib::transpile(c.sql, T::Generic, T::PostgreSQL);
    if (c.error) {
      ASSERT_FALSE(out) << c.sql;
      EXPECT_EQ(out.error().kind(), *c.error) << c.sql << ": " << out.error().to_string();
    } else {
      ASSERT_TRUE(out) << c.sql << ": " << out.error().to_string();
      EXPECT_EQ(*out, c.texts) << c.sql;
    }
  }
}

// A text's statements share the gates and writer settings worked out once for the text; each
// must come out as it does when it goes through the schedule alone, which works them out itself.
TEST(Transpile, AScriptsStatementsComeOutAsEachAlone) {
  struct Case {
    T s, t;
    bool pretty;
    const char* sql;
  };
  // The pairs cover different reasons for settings to vary: quote characters, row limits, pretty
  // output, and the pair without any rewrite. In the Athena script a SELECT stands between two
  // DROP statements, so the quote has to change and then change back. Settings kept from the
  // statement before would show up in either direction.
  const Case cases[] = {
      {T::Generic, T::PostgreSQL, false, "SELECT a FROM t WHERE b = 1; SELECT COUNT(*) FROM u GROUP BY c"},
      {T::MySQL, T::TSQL, false, "SELECT `a` FROM t LIMIT 3; SELECT IFNULL(a, 0) FROM t"},
      {T::Spark, T::Oracle, true, "SELECT a, b FROM t WHERE a > 1 ORDER BY b; SELECT 1"},
      // The target's settings hook picks the quote from each statement.
      {T::Generic, T::Athena, false, "DROP TABLE \"x y\"; SELECT \"x y\" FROM t; DROP TABLE \"z w\""},
      {T::Generic, T::Generic, true, "SELECT a FROM t; SELECT b FROM u WHERE c"},
  };
  for (const Case& c : cases) {
    const EngineDialect source = EngineDialect::build(c.s);
    const EngineDialect target = EngineDialect::build(c.t);
    // No text is written down as expected: the script run is compared with the run of each
    // statement alone. A change in the writer's output therefore does not touch this test, while a
    // difference between the two ways does.
    auto whole = transpile_statements(source, c.sql, target, c.pretty);
    ASSERT_TRUE(whole) << c.sql << ": " << whole.error().to_string();
    auto statements = parse(source, c.sql);
    ASSERT_TRUE(statements) << c.sql;
    // The loop below uses one index for both lists, so it needs equal lengths, and a mismatch has
    // to stop the test here.
    ASSERT_EQ(whole->size(), statements->size()) << c.sql;
    for (std::size_t i = 0; i < statements->size(); ++i) {
      // Made anew for each statement, so that nothing worked out for one can reach the next. This
      // is the side of the comparison that shares nothing.
      const ScheduleEnv alone{source, c.t, target, c.pretty};
      // Between two generic dialects the schedule has "generate" as its one step, so that function
      // is called directly; the other pairs take the full schedule.
      auto one = c.s == T::Generic && c.t == T::Generic
                     ? generate_statement_only(std::move((*statements)[i]), alone)
                     : transpile_one_statement(std::move((*statements)[i]), alone);
      ASSERT_TRUE(one) << c.sql << ": " << one.error().to_string();
      EXPECT_EQ((*whole)[i], *one) << c.sql << " #" << i;
    }
  }
}

// Blank text is a success with an empty list, neither an error nor a list with one empty string.
// Whitespace, a line comment and a block comment count as blank just like the text of length zero.
TEST(Transpile, BlankTextGivesNoStatements) {
  for (const char* sql : {"", "   \n\t", "-- only a comment", "/* block */"}) {
    auto out = lib::transpile(sql, T::PostgreSQL, T::MySQL);
    ASSERT_TRUE(out) << sql << ": " << out.error().to_string();
    EXPECT_TRUE(out->empty()) << sql;
  }
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// A hand-built SELECT a FROM t LIMIT 10 OFFSET 5 through the whole schedule and the generator.
Expression select_a_from_t_limit_offset() {
  Expression stmt = select_with_limit_offset(false);
  From from;
  TableRef t;
  t.name.name = "t";
  from.expressions.push_back(Expression::make<Kind::Table>(std::move(t)));
  stmt.get<Kind::Select>().from = std::move(from);
  // The helper leaves the ROWS marker present and false. Resetting it to empty gives an offset
  // with no marker at all, and the rewrite has to add one for Oracle on its own.
  stmt.get<Kind::Select>().offset->rows.reset();
  return stmt;
}

// Builds both dialects and sends one statement down the road that fits the pair, with pretty
// output off. Two generic dialects have nothing to rewrite, so they go straight to the generator.
// The result may be an error, which the caller has to test before it reads the text.
Result<std::string> run_schedule(Expression stmt, T s, T t) {
  const EngineDialect source = EngineDialect::build(s);
  const EngineDialect target = EngineDialect::build(t);
  const ScheduleEnv env{source, t, target, false};
  if (s == T::Generic && t == T::Generic) return generate_statement_only(std::move(stmt), env);
  return transpile_one_statement(std::move(stmt), env);
}

// Carries the tree checks on row limits through to written text. Generic and PostgreSQL write the
// limit before the offset. For Oracle the same tree comes out with the two turned round, as OFFSET
// 5 ROWS and then FETCH FIRST 10 ROWS ONLY, since Oracle's grammar wants the offset first.
TEST(ScheduleWithGenerator, RowLimitsPerTarget) {
  struct Case {
    T t;
    const char* want;
  };
  const Case cases[] = {
      {T::Generic, "SELECT a FROM t LIMIT 10 OFFSET 5"},
      {T::PostgreSQL, "SELECT a FROM t LIMIT 10 OFFSET 5"},
      {T::Oracle, "SELECT a FROM t OFFSET 5 ROWS FETCH FIRST 10 ROWS ONLY"},
  };
  for (const Case& c : cases) {
    auto out = run_schedule(select_a_from_t_limit_offset(), T::Generic, c.t);
    ASSERT_TRUE(out) << dialect_name(c.t) << ": " << out.error().to_string();
    EXPECT_EQ(*out, c.want) << dialect_name(c.t);
  }
}

TEST(ScheduleWithGenerator, SharedSettingsAreNeverChanged) {
  const EngineDialect oracle = EngineDialect::build(T::Oracle);
  // A copy by value and not a second pointer: a pointer would lead to the very object under test,
  // and the comparison after the call would hold whatever had happened to it. The settings are
  // shared between their holders, so a pretty flag or source dialect written into them for one
  // call would leak into later ones.
  const GeneratorConfig before = *oracle.generator_config;
  auto out = generate_pretty_for_target(oracle, select_a_from_t_limit_offset(), T::MySQL);
  EXPECT_TRUE(out) << out.error().to_string();
  // Both sides are dereferenced or values, so the contents are compared and not the addresses. The
  // two checks that follow name the fields that a pretty run for another dialect would be most
  // likely to touch.
  EXPECT_EQ(*oracle.generator_config, before);
  EXPECT_FALSE(oracle.generator_config->source_dialect.has_value());
  EXPECT_FALSE(oracle.generator_config->pretty);
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// The last argument has three states: empty means that the item says nothing about nulls, true
// means NULLS FIRST and false means NULLS LAST. Empty and false lead to different results, so they
// must not be mixed up.
Ordered ordered(const char* col, bool desc, std::optional<bool> nulls_first) {
  Ordered o;
  o.this_ = Expression::column(col);
  o.desc = desc;
  o.nulls_first = nulls_first;
  return o;
}

// Each item as text: "x", "x DESC", "x IS NULL", "x IS NOT NULL"; a left-over flag shows as "!".
std::vector<std::string> describe(const std::vector<Ordered>& items) {
  // Reads items of two shapes, a plain column or an IS NULL test on a column, which are the shapes
  // these tests build and expect back. Other expressions have no place in the lists given to it.
  std::vector<std::string> out;
  for (const Ordered& o : items) {
    std::string s;
    if (const IsNull* n = o.this_.get_if<Kind::IsNull>())
      s = n->this_.get<Kind::Column>().name.name + (n->not_ ? " IS NOT NULL" : " IS NULL");
    else
      s = o.this_.get<Kind::Column>().name.name;
    if (o.desc) s += " DESC";
    // Tests whether the flag is present, not its value, so a left-over NULLS LAST (false) is
    // marked just like a left-over NULLS FIRST. As no wanted text has a "!", every case also
    // checks that the flag was cleared.
    if (o.nulls_first) s += "!";
    out.push_back(s);
  }
  return out;
}

// A sort key is added only where the wish differs from what the dialect does by itself. MySQL
// sorts nulls as the smallest values: first when ascending, last when descending. For ascending
// with nulls last it needs "x IS NULL" in front, which is 0 for values and 1 for nulls, so nulls
// end up behind. For descending with nulls first, "x IS NOT NULL" gives nulls the 0. PostgreSQL
// sorts nulls as the largest, so its cases are the reverse.
TEST(OrderFlag, NullOrderingPerDialectDefault) {
  struct Case {
    T d;
    bool desc;
    bool nulls_first;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {T::MySQL, false, false, {"x IS NULL", "x"}},
      {T::MySQL, true, true, {"x IS NOT NULL", "x DESC"}},
      {T::MySQL, false, true, {"x"}},
      {T::MySQL, true, false, {"x DESC"}},
      {T::PostgreSQL, true, true, {"x DESC"}},
      {T::PostgreSQL, false, true, {"x IS NOT NULL", "x"}},
      {T::PostgreSQL, false, false, {"x"}},
      {T::DuckDB, false, true, {"x IS NOT NULL", "x"}},
      {T::DuckDB, true, false, {"x DESC"}},
  };
  for (const Case& c : cases) {
    std::vector<Ordered> items;
    items.push_back(ordered("x", c.desc, c.nulls_first));
    // The list is changed in place, and the return value tells whether a key was put in. One item
    // goes in, so a result of two items is the same as "inserted", which is what the last check
    // relies on.
    const bool inserted = dialects::apply_order_flag_to_items(items, c.d);
    EXPECT_EQ(describe(items), c.want) << dialect_name(c.d) << " desc=" << c.desc << " first=" << c.nulls_first;
    EXPECT_EQ(inserted, c.want.size() == 2);
  }
}

// An empty list stays empty and reports no insertion. In the mixed list, a has no flag and stays
// as it is, while b asks for nulls last and gets its key. The key must stand directly before b and
// after a: at the head of the list it would outrank a and change the order of the rows. One
// insertion is enough for the answer true.
TEST(OrderFlag, ItemsWithoutFlagAndEmptyLists) {
  std::vector<Ordered> empty;
  EXPECT_FALSE(dialects::apply_order_flag_to_items(empty, T::MySQL));
  EXPECT_TRUE(empty.empty());
  std::vector<Ordered> items;
  items.push_back(ordered("a", true, std::nullopt));
  items.push_back(ordered("b", false, false));
  EXPECT_TRUE(dialects::apply_order_flag_to_items(items, T::MySQL));
  EXPECT_EQ(describe(items), (std::vector<std::string>{"a DESC", "b IS NULL", "b"}));
}

// Shows that the rewrite of a whole statement reaches the ORDER BY of the query, where the tests
// above call the function on a bare list. The item is x ascending with nulls last, so MySQL gets
// the key "x IS NULL" in front of it.
TEST(OrderFlag, MySqlTargetRewritesTheQueryOrderBy) {
  Select s;
  s.expressions.push_back(Expression::column("x"));
  OrderBy ob;
  ob.expressions.push_back(ordered("x", false, false));
  s.order_by = std::move(ob);
  Select out = rewritten(Expression::make<Kind::Select>(std::move(s)), T::PostgreSQL, T::MySQL);
  EXPECT_EQ(describe(out.order_by->expressions), (std::vector<std::string>{"x IS NULL", "x"}));
}

// Builds SELECT a with one join to table u and no ON or USING condition. The missing condition is
// part of the set-up, since the FULL join test depends on it. There is no FROM either.
Expression select_with_join(JoinKind kind) {
  Select s;
  s.expressions.push_back(Expression::column("a"));
  Join j;
  TableRef u;
  u.name.name = "u";
  j.this_ = Expression::make<Kind::Table>(std::move(u));
  j.kind = kind;
  s.joins.push_back(std::move(j));
  return Expression::make<Kind::Select>(std::move(s));
}

TEST(PendingRewrites, ConstructsWithoutTheirRebuildFailByName) {
  // A FULL join without a condition cannot be emulated for MySQL.
  auto full = transform(EngineDialect::build(T::MySQL), select_with_join(JoinKind::Full));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().to_string(), "Unsupported: FULL OUTER JOIN is not supported in the transpile pipeline yet");
  // PostgreSQL reads FULL joins itself.
  EXPECT_TRUE(transform(EngineDialect::build(T::PostgreSQL), select_with_join(JoinKind::Full)));
  // A SEMI join becomes an EXISTS test in WHERE.
  auto semi = transform(EngineDialect::build(T::PostgreSQL), select_with_join(JoinKind::LeftSemi));
  // The join must be gone from the list and its meaning moved to the WHERE clause as an EXISTS
  // node. Both are checked, for a join left in place beside the EXISTS would apply it twice.
  ASSERT_TRUE(semi) << semi.error().to_string();
  ASSERT_TRUE(semi->is(Kind::Select));
  EXPECT_TRUE(semi->get<Kind::Select>().joins.empty());
  ASSERT_TRUE(semi->get<Kind::Select>().where_clause);
  EXPECT_TRUE(semi->get<Kind::Select>().where_clause->this_.is(Kind::Exists));

  // QUALIFY inside a FROM subquery is found too.
  Select inner;
  // The query built here is SELECT * FROM (SELECT a QUALIFY ok). The outer SELECT has no QUALIFY
  // of its own, so a search that stopped at the root would let the statement through to T-SQL.
  inner.expressions.push_back(Expression::column("a"));
  Qualify qualify;
  qualify.this_ = Expression::column("ok");
  inner.qualify = std::move(qualify);
  Subquery sub;
  sub.this_ = Expression::make<Kind::Select>(std::move(inner));
  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>());
  From from;
  from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(sub)));
  outer.from = std::move(from);
  Expression stmt = Expression::make<Kind::Select>(std::move(outer));
  // Two transforms are run on the same statement and each takes its argument over, so the copy for
  // DuckDB has to be made before the T-SQL run.
  Expression copy = stmt.clone();
  auto q = transform(EngineDialect::build(T::TSQL), std::move(stmt));
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error().to_string(), "Unsupported: QUALIFY is not supported in the transpile pipeline yet");
  // Snowflake and DuckDB keep QUALIFY: their transforms leave it alone.
  EXPECT_TRUE(transform(EngineDialect::build(T::DuckDB), std::move(copy)));
}

// eliminate_distinct_on takes the statement over, so a small builder makes a new SELECT DISTINCT
// ON (a) a for each call. PostgreSQL and DuckDB only have to accept it. For MySQL the result must
// be a SELECT that has lost its DISTINCT ON and reads from a subquery, which is where the row
// numbers are worked out.
TEST(PendingRewrites, DistinctOnKeptOnlyForPostgresAndDuckDb) {
  auto make = [] {
    Select s;
    s.expressions.push_back(Expression::column("a"));
    std::vector<Expression> on;
    on.push_back(Expression::column("a"));
    s.distinct_on = std::move(on);
    return Expression::make<Kind::Select>(std::move(s));
  };
  EXPECT_TRUE(transforms::eliminate_distinct_on(make(), T::PostgreSQL, T::Generic));
  EXPECT_TRUE(transforms::eliminate_distinct_on(make(), T::DuckDB, T::Generic));
  // Other targets get the numbered derived table.
  auto mysql = transforms::eliminate_distinct_on(make(), T::MySQL, T::PostgreSQL);
  ASSERT_TRUE(mysql) << mysql.error().to_string();
  ASSERT_TRUE(mysql->is(Kind::Select));
  EXPECT_FALSE(mysql->get<Kind::Select>().distinct_on);
  ASSERT_TRUE(mysql->get<Kind::Select>().from);
  EXPECT_TRUE(mysql->get<Kind::Select>().from->expressions.at(0).is(Kind::Subquery));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// The QUALIFY sits in the innermost of 20001 nested queries, so the error can come out only if the
// search goes all the way down. One function call per level would need a very deep stack, so the
// search has to keep its own list of work. The tree is destroyed within this test as well, so
// freeing it must cope with the same depth.
TEST(PendingRewrites, DeeplyNestedQueriesAreSearchedWithoutExhaustingTheStack) {
  Select bottom;
  bottom.expressions.push_back(Expression::column("a"));
  Qualify qualify;
  qualify.this_ = Expression::column("ok");
  bottom.qualify = std::move(qualify);
  Expression stmt = Expression::make<Kind::Select>(std::move(bottom));
  // Wraps from the inside out: the statement so far moves into a subquery, the subquery into the
  // FROM of a new SELECT *, and that SELECT becomes the statement. Moving keeps each round at a
  // fixed cost, where a clone would copy the whole tree built so far.
  for (int i = 0; i < 20000; ++i) {
    Subquery sub;
    sub.this_ = std::move(stmt);
    Select outer;
    outer.expressions.push_back(Expression::make<Kind::Star>());
    From from;
    from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(sub)));
    outer.from = std::move(from);
    stmt = Expression::make<Kind::Select>(std::move(outer));
  }
  auto out = transforms::eliminate_qualify(std::move(stmt));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Unsupported: QUALIFY is not supported in the transpile pipeline yet");
}

}  // namespace
}  // namespace vernatic

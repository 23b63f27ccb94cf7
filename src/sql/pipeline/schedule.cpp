#include "sql/pipeline/schedule.hpp"

#include <array>
#include <bit>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/identity_sequences.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/transforms/absent_calls.hpp"
#include "sql/pipeline/transforms/absent_features.hpp"
#include "sql/pipeline/transforms/text_meanings.hpp"
#include "sql/pipeline/transforms/format_calls.hpp"
#include "sql/pipeline/transforms/null_semantics.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/transforms/truncating_casts.hpp"
#include "sql/stack.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using T = DialectType;

bool in(T d, std::initializer_list<T> set) {
  for (T x : set)
    if (x == d) return true;
  return false;
}

using P = PassId;
using A = StepAction;

// MySQL and the dialects that read its hexadecimal literals alike.
bool mysql_hex_family(T d) { return in(d, {T::MySQL, T::TiDB, T::SingleStore}); }

// Targets without identity columns, whose numbered columns take their values from a sequence.
bool numbers_with_sequences(T d) { return d == T::DuckDB; }

bool arrays_from_zero(T d) { return dialect_semantics(d).array_base == 0; }
bool integer_division_is(T d, IntegerDivision how) { return dialect_semantics(d).integer_division == how; }

// Every source that sorts NULLs elsewhere than the target; the generic dialect runs on no engine
// of its own, so its texts keep the placement they were read with.
bool states_source_nulls(T s, T t) {
  const GeneratorDialectFacts& to = generator_dialect_facts(t);
  return s != T::Generic && dialect_semantics(s).null_ordering != dialect_semantics(t).null_ordering &&
         !to.nulls_clause_needs_support;
}

constexpr ScheduleStep kSchedule[] = {
    {"remap-duckdb-type-kind", [](T s, T) { return s == T::DuckDB; }, A::Passes, {P::RemapDuckdbTypeKind}},
    // Before the source's transform, which writes a JSON_QUERY node of other sources as
    // ISNULL(JSON_QUERY, JSON_VALUE), as the target's does.
    {"tsql-own-json-query", [](T s, T t) { return in(s, {T::TSQL, T::Fabric}) && in(t, {T::TSQL, T::Fabric}); },
     A::Passes, {P::TsqlOwnJsonQuery}},
    // Before every other step, which would read the calls in the source's or the target's sense.
    {"format-calls", [](T s, T t) { return transforms::writes_format_calls(s, t); }, A::Passes, {P::FormatCalls}},
    {"source-transform", [](T s, T t) { return s != T::Generic && s != t; }, A::SourceTransform, {}},
    {"outer-join-marks",
     [](T s, T t) { return generator_dialect_facts(s).outer_join_marks && !build_generator_config(t).outer_join_marker; },
     A::Passes, {P::OuterJoinMarks}},
    {"rownum-limits",
     [](T s, T t) {
       return generator_dialect_facts(s).rownum_pseudocolumn && !generator_dialect_facts(t).rownum_pseudocolumn;
     },
     A::Passes, {P::RownumLimits}},
    {"from-dual",
     [](T s, T t) { return generator_dialect_facts(s).dual_table && !generator_dialect_facts(t).dual_table; },
     A::Passes, {P::FromDual}},
    // Sources whose NULL placement differs from the target's, for targets that can be told where.
    {"source-null-placement",
     [](T s, T t) { return states_source_nulls(s, t) && !(s == T::DuckDB && t == T::MySQL); }, A::Passes,
     {P::SourceNullPlacement}},
    // The normaliser states DuckDB's placement in MySQL's windows itself.
    {"source-query-null-placement",
     [](T s, T t) { return states_source_nulls(s, t) && s == T::DuckDB && t == T::MySQL; }, A::Passes,
     {P::SourceQueryNullPlacement}},
    // GROUP BY ALL for targets that do not read it.
    {"expand-group-by-all",
     [](T s, T t) {
       auto reads_it = [](T d) {
         return in(d, {T::DuckDB, T::Snowflake, T::Databricks, T::ClickHouse, T::BigQuery});
       };
       return reads_it(s) && !reads_it(t);
     },
     A::Passes, {P::ExpandGroupByAll}},
    // CONTAINS tests an array in the Trino family; DuckDB's subscript reads its lists from 1 and
    // its maps by key, as ELEMENT_AT does.
    {"trino-contains",
     [](T s, T t) {
       return in(s, {T::Athena, T::Trino, T::Presto}) && !in(t, {T::Athena, T::Trino, T::Presto, T::DuckDB});
     },
     A::Passes, {P::TrinoContains}},
    {"trino-element-at", [](T s, T t) { return in(s, {T::Athena, T::Trino, T::Presto}) && t == T::DuckDB; },
     A::Passes, {P::TrinoElementAt}},
    // These sources truncate dates to plain values, PostgreSQL to zoned ones.
    {"plain-date-trunc",
     [](T s, T t) {
       return in(s, {T::DuckDB, T::BigQuery, T::Snowflake, T::Trino, T::Presto, T::Athena}) && t == T::PostgreSQL;
     },
     A::Passes, {P::PlainDateTrunc}},
    // Sources whose casts to an integer type round; SQLite's truncate. Only the casts
    // the source wrote: later steps build casts that mean to truncate.
    {"sqlite-rounding-integer-casts",
     [](T s, T t) {
       return t == T::SQLite && in(s, {T::PostgreSQL, T::Redshift, T::MySQL, T::DuckDB, T::Snowflake, T::BigQuery,
                                       T::Oracle, T::Trino, T::Presto, T::Athena});
     },
     A::Passes, {P::SqliteRoundingIntegerCasts}},
    // Sources whose AVG of whole numbers is a whole number (its fraction cut, as their casts cut
    // one: the truncating casts write the cut for the targets whose casts round), targets whose AVG
    // keeps the fraction.
    {"integer-average", [](T s, T t) { return in(s, {T::TSQL, T::Fabric}) && !in(t, {T::TSQL, T::Fabric}); },
     A::Passes, {P::IntegerAverage}},
    // Sources whose casts to an integer type truncate, targets whose casts round; sources whose
    // casts answer NULL for a text that is no number.
    {"truncating-integer-casts", [](T s, T t) { return transforms::number_casts_differ(s, t); },
     A::Passes, {P::TruncatingIntegerCasts}},
    {"tsql-isnull-json", [](T s, T t) { return in(s, {T::TSQL, T::Fabric}) && !in(t, {T::TSQL, T::Fabric}); },
     A::Passes, {P::TsqlIsnullJson}},
    // After the JSON form above, which reads the ISNULL call.
    {"tsql-isnull-as-nvl", [](T s, T t) { return in(s, {T::TSQL, T::Fabric}) && !in(t, {T::TSQL, T::Fabric}); },
     A::Passes, {P::TsqlIsnullAsNvl}},
    {"current-time-to-localtime", [](T s, T t) { return s == T::Snowflake && t != T::Snowflake; }, A::Passes,
     {P::CurrentTimeToLocaltime}},
    {"snowflake-generators-for-duckdb", [](T s, T t) { return s == T::Snowflake && t == T::DuckDB; }, A::Passes,
     {P::SnowflakeRepeat, P::SnowflakeRandom, P::SnowflakeGenerators}},
    {"bigquery-arrays-of-struct", [](T s, T t) { return s == T::BigQuery && t != T::BigQuery; }, A::Passes,
     {P::BigqueryArraysOfStruct}},
    // Before the normaliser's lateral views and the plain EXPLODE, which have no offset column.
    {"offset-unnest-as-posexplode",
     [](T s, T t) { return s == T::BigQuery && in(t, {T::Hive, T::Spark, T::Databricks}); }, A::Passes,
     {P::OffsetUnnestAsPosexplode}},
    // Before the normaliser, whose call rules rename FLATTEN and the JSON calls that mark its input.
    {"flatten-as-posexplode",
     [](T s, T t) { return in(s, {T::Snowflake, T::Generic}) && in(t, {T::Hive, T::Spark, T::Databricks}); },
     A::Passes, {P::FlattenAsPosexplode}},
    // Before the normaliser, which writes the map in the target's form.
    {"exploded-maps",
     [](T s, T t) { return in(s, {T::Hive, T::Spark, T::Databricks}) && in(t, {T::PostgreSQL, T::DuckDB}); }, A::Passes,
     {P::ExplodedMaps}},
    // Before the NULL arguments below, which read the NULL it makes.
    {"empty-texts-as-nulls", [](T s, T t) { return transforms::empty_texts_differ(s, t); }, A::Passes,
     {P::EmptyTextsAsNulls}},
    // Before the normaliser, which renames these calls for the target.
    {"source-null-arguments", [](T s, T t) { return transforms::null_arguments_differ(s, t); }, A::Passes,
     {P::SourceNullArguments}},
    // Before the normaliser, which writes the splits, lengths and positions in the target's calls.
    {"text-meanings", [](T s, T t) { return transforms::text_meanings_differ(s, t); }, A::Passes,
     {P::TextMeanings}},
    // Before the normaliser, which writes date differences in the target's calls and builds
    // quotients of day counts of its own.
    {"exact-date-difference-division",
     [](T s, T t) {
       return integer_division_is(s, IntegerDivision::Exact) && integer_division_is(t, IntegerDivision::Truncating);
     },
     A::Passes, {P::ExactDateDifferenceDivision}},
    {"cross-dialect-rewrite", [](T, T) { return true; }, A::Passes, {P::CrossDialectRewrite}},
    // After the cross-dialect rules, which would take the scalar path for JSON text to cast.
    {"sqlite-variant-path-casts", [](T s, T t) { return s == T::Snowflake && t == T::SQLite; }, A::Passes,
     {P::SqliteVariantPathCasts}},
    {"duckdb-variant-path-text-casts", [](T s, T t) { return s == T::Snowflake && t == T::DuckDB; }, A::Passes,
     {P::DuckdbVariantPathTextCasts}},
    {"timestamptz-for-sqlite", [](T s, T t) { return s == T::PostgreSQL && t == T::SQLite; }, A::Passes,
     {P::TimestamptzForSqlite}},
    {"bigquery-select-for-duckdb", [](T s, T t) { return s == T::BigQuery && t == T::DuckDB; }, A::Passes,
     {P::BigquerySelectForDuckdb}},
    {"bigquery-unnest",
     [](T s, T t) {
       return s == T::BigQuery && in(t, {T::DuckDB, T::Spark, T::Trino, T::Presto, T::Databricks, T::Athena});
     },
     A::Passes, {P::BigqueryUnnest}},
    {"bigquery-unnest-for-bigquery-and-redshift",
     [](T s, T t) { return s == T::BigQuery && in(t, {T::BigQuery, T::Redshift}); }, A::Passes,
     {P::BigqueryUnnestForBigqueryAndRedshift}},
    {"bigquery-select-for-redshift", [](T s, T t) { return s == T::BigQuery && t == T::Redshift; }, A::Passes,
     {P::BigquerySelectForRedshift}},
    {"unnest-call-to-cross-join",
     [](T s, T t) { return in(s, {T::PostgreSQL, T::Redshift}) && in(t, {T::Trino, T::Presto, T::Athena, T::DuckDB}); },
     A::Passes, {P::UnnestCallToCrossJoin}},
    {"eliminate-distinct-on", [](T, T) { return true; }, A::Passes, {P::EliminateDistinctOn}},
    {"date-functions-for-snowflake", [](T, T t) { return t == T::Snowflake; }, A::Passes,
     {P::DateFunctionsForSnowflake}},
    {"unnest-to-explode", [](T, T t) { return in(t, {T::Hive, T::Spark, T::Databricks}); }, A::Passes,
     {P::UnnestToExplode}},
    {"wrap-union-order-limit", [](T, T t) { return in(t, {T::TSQL, T::ClickHouse}); }, A::Passes,
     {P::WrapUnionOrderLimit}},
    {"count-to-count-big", [](T s, T t) { return in(t, {T::TSQL, T::Fabric}) && !in(s, {T::TSQL, T::Fabric}); },
     A::Passes, {P::CountToCountBig}},
    // Sources whose `/` truncates on integers, targets whose `/` does not but that have an
    // integer division of their own (the targets the pass writes one for).
    {"truncating-division",
     [](T s, T t) {
       return integer_division_is(s, IntegerDivision::Truncating) &&
              in(t, {T::DuckDB, T::MySQL, T::TiDB, T::SingleStore, T::Hive, T::Spark, T::Databricks, T::BigQuery});
     },
     A::Passes, {P::TruncatingDivision}},
    // Sources whose `/` keeps the fraction of integers, targets whose `/` cuts it: only operands
    // the text shows to be whole; a column's type is unknown and keeps the target's reading.
    {"exact-division",
     [](T s, T t) {
       return integer_division_is(s, IntegerDivision::Exact) && integer_division_is(t, IntegerDivision::Truncating);
     },
     A::Passes, {P::ExactDivision}},
    // Sources whose DECIMAL of an integer divides exactly, targets whose DECIMAL stays whole (SQLite's
    // affinity) and truncates; an exact source's quotients are all cast by the steps before.
    {"decimal-cast-division",
     [](T s, T t) {
       return !dialect_semantics(s).decimal_cast_keeps_integers && dialect_semantics(t).decimal_cast_keeps_integers &&
              !integer_division_is(s, IntegerDivision::Exact);
     },
     A::Passes, {P::DecimalCastDivision}},
    // MySQL transform: X'..' and 0x.. are text or numbers there, bytes or bits elsewhere.
    {"mysql-hex-literals", [](T s, T t) { return mysql_hex_family(s) && !mysql_hex_family(t); }, A::Passes,
     {P::MysqlHexLiterals}},
    {"hex-numbers-for-mysql", [](T s, T t) { return !mysql_hex_family(s) && mysql_hex_family(t); }, A::Passes,
     {P::HexNumbersForMysql}},
    // SQLite has no arrays or maps: JSON ones instead, subscripts counted from the source's base.
    {"sqlite-arrays-from-zero", [](T s, T t) { return t == T::SQLite && arrays_from_zero(s); }, A::Passes,
     {P::SqliteArraysFromZero}},
    {"sqlite-arrays-from-one", [](T s, T t) { return t == T::SQLite && s != T::SQLite && !arrays_from_zero(s); },
     A::Passes, {P::SqliteArraysFromOne}},
    {"lateral-rows-as-scalars", [](T s, T t) { return s != t && t == T::SQLite; }, A::Passes,
     {P::LateralRowsAsScalars}},
    // MySQL reads LATERAL, MariaDB does not: the rows that have a scalar form take it.
    {"lateral-rows-as-scalars-where-possible", [](T s, T t) { return s != t && t == T::MySQL; }, A::Passes,
     {P::LateralRowsAsScalarsWherePossible}},
    // After the normaliser, which gives the statistics their kinds and MySQL's FILTER its CASE.
    {"statistics-from-sums", [](T s, T t) { return s != t && transforms::lacks_statistics(t); }, A::Passes,
     {P::StatisticsFromSums}},
    // Before the target transform, which reads the levels' GROUPING constants and NULL keys.
    {"rollup-as-union", [](T, T t) { return !generator_dialect_facts(t).grouping_extensions; }, A::Passes,
     {P::RollupAsUnion}},
    {"rollup-order-outside", [](T, T t) { return !generator_dialect_facts(t).rollup_with_order_by; }, A::Passes,
     {P::RollupOrderOutside}},
    // Before the target transform, which spells the calls the emulations are made of.
    {"emulate-absent-calls", [](T s, T t) { return s != t && transforms::lacks_emulated_calls(t); }, A::Passes,
     {P::EmulateAbsentCalls}},
    {"target-transform", [](T, T) { return true; }, A::TargetTransform, {}},
    {"sqlite-other-dialect-forms", [](T s, T t) { return t == T::SQLite && s != T::SQLite; }, A::Passes,
     {P::SqliteOtherDialectForms}},
    // Sources whose integer division is exact; SQLite's truncates.
    {"sqlite-real-division",
     [](T s, T t) { return t == T::SQLite && integer_division_is(s, IntegerDivision::Exact); },
     A::Passes, {P::SqliteRealDivision}},
    // SQLite's DATE type has numeric affinity; its own casts keep meaning that.
    {"sqlite-date-casts", [](T s, T t) { return t == T::SQLite && s != T::SQLite; }, A::Passes,
     {P::SqliteDateCasts}},
    // SQLite reads a bare ORDER BY name as a source column before an unaliased output name.
    {"sqlite-order-by-output-names", [](T s, T t) { return t == T::SQLite && s != T::SQLite; }, A::Passes,
     {P::SqliteOrderByOutputNames}},
    // Sources whose integer division is exact; Presto's truncates.
    {"presto-real-division",
     [](T s, T t) { return t == T::Presto && integer_division_is(s, IntegerDivision::Exact); },
     A::Passes, {P::PrestoRealDivision}},
    {"duckdb-range", [](T, T t) { return t == T::DuckDB; }, A::Passes, {P::DuckdbRange}},
    // Last, so that whatever an earlier step could write in the target's own terms is kept; a
    // dialect's own text stays as written, where its calls may be the application's.
    {"refuse-absent-features", [](T s, T t) { return s != t && transforms::lacks_refused_features(t); }, A::Passes,
     {P::RefuseAbsentFeatures}},
};

static_assert(std::size(kSchedule) <= 64, "the open steps of a pair are one bit per row");

std::uint64_t open_steps_of(T s, T t) {
  std::uint64_t open = 0;
  for (std::size_t i = 0; i < std::size(kSchedule); ++i)
    if (kSchedule[i].gate(s, t)) open |= std::uint64_t{1} << i;
  return open;
}

// Whether a step may ask the statement's scan: a dialect transform (its pass list, its node
// walk's gate) or a pass that does.
bool step_asks(const ScheduleStep& step) {
  if (step.action != A::Passes) return true;
  for (PassId id : step.passes.span())
    if (pass_asks_scan(id)) return true;
  return false;
}

// The open steps that may ask the scan: a walk after the last of them need not be followed.
std::uint64_t asking_steps_of(std::uint64_t open) {
  std::uint64_t asking = 0;
  for (std::uint64_t steps = open; steps != 0; steps &= steps - 1)
    if (step_asks(kSchedule[std::countr_zero(steps)])) asking |= steps & -steps;
  return asking;
}

// A step that is one pass prints under that pass's name, once.
bool step_is_its_pass(const ScheduleStep& step) {
  return step.action == A::Passes && step.passes.count == 1 && pass_name(step.passes.ids[0]) == step.name;
}

Result<Expression> run_step(const ScheduleStep& step, Expression statement, const ScheduleEnv& env,
                            StatementKinds& seen) {
  switch (step.action) {
    case A::SourceTransform: return transform(env.source, std::move(statement), &seen, true);
    case A::TargetTransform: return transform(env.target, std::move(statement), &seen);
    case A::Passes: break;
  }
  return run_passes(step.passes.span(), std::move(statement), PassArgs{env.source.type(), env.target_type}, &seen);
}

GeneratorConfig config_for(const EngineDialect& target, const Expression* statement, DialectType source,
                           bool pretty) {
  GeneratorConfig config = target.generator_config_hook ? target.generator_config_hook(*statement)
                                                        : *target.generator_config;
  config.source_dialect = source;
  // A form the target cannot express fails the translation: a note in the text would be reported
  // as a success the target then refuses.
  config.unsupported_level = UnsupportedLevel::FailAtEnd;
  if (pretty) config.pretty = true;
  return config;
}

Result<std::string> generate_with(const EngineDialect& target, const Expression& statement, DialectType source,
                                  bool pretty, const generator::CallCheck* check = nullptr) {
  return pipeline::generate_statement_with_config(
      std::make_shared<const GeneratorConfig>(config_for(target, &statement, source, pretty)), statement, check);
}

bool is_range_call(const Expression& e) {
  const Function* fn = e.get_if<Kind::Function>();
  if (!fn) return false;
  const std::string& n = fn->name;
  static constexpr char kRange[] = "range";
  if (n.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = n[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kRange[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const ScheduleStep> transpile_schedule() { return kSchedule; }

std::vector<std::string_view> scheduled_steps(DialectType s, DialectType t) {
  std::vector<std::string_view> out;
  if (s == T::Generic && t == T::Generic) return {kGenerateStep};
  for (const ScheduleStep& step : kSchedule)
    if (step.gate(s, t)) out.push_back(step.name);
  out.push_back(kGenerateStep);
  return out;
}

namespace pipeline {

bool is_print_point(std::string_view name) {
  if (name == "parse" || name == kGenerateStep || pass_from_name(name)) return true;
  for (const ScheduleStep& step : kSchedule)
    if (step.name == name) return true;
  return false;
}

namespace {
// The print hooks lie below the schedule and learn its step names from it.
[[maybe_unused]] const bool kPrintPointTestSet = (set_print_point_test(&is_print_point), true);
}  // namespace

}  // namespace pipeline

Result<std::string> generate_for_target(const EngineDialect& target, const Expression& statement, DialectType source) {
  return generate_with(target, statement, source, false);
}

Result<std::string> generate_pretty_for_target(const EngineDialect& target, const Expression& statement,
                                               DialectType source) {
  return generate_with(target, statement, source, true);
}

Result<std::string> generate_statement_only(Expression statement, const ScheduleEnv& env,
                                            const generator::CallCheck* check) {
  const bool hooked = pipeline::print_hooks_active();
  if (hooked) pipeline::print_before(kGenerateStep, statement);
  auto text = env.generator_config
                  ? pipeline::generate_statement_with_config(env.generator_config, statement, check)
                  : generate_with(env.target, statement, env.source.type(), env.pretty, check);
  if (hooked && text) pipeline::print_after(kGenerateStep, *text);
  return text;
}

namespace {

// The node tests of the passes the open steps run, the dialect transforms' own lists included:
// the statement's scans evaluate them, so that those passes need not search the tree themselves.
NodeTests node_tests_of_steps(std::uint64_t open, const ScheduleEnv& env) {
  NodeTests out = 0;
  const auto add = [&](std::span<const PassId> ids, const PassArgs& args) {
    for (PassId id : ids) out |= pass_watched_tests(id, args);
  };
  const T s = env.source.type();
  const T t = env.target.type();
  for (; open != 0; open &= open - 1) {
    const ScheduleStep& step = kSchedule[std::countr_zero(open)];
    switch (step.action) {
      case A::Passes: add(step.passes.span(), {s, env.target_type}); break;
      case A::SourceTransform: add(pass_list(s), {s, s}); break;
      case A::TargetTransform: add(pass_list(t), {t, t}); break;
    }
  }
  return out;
}

// The scan a statement starts from, before it is made: the node tests of the open steps' passes,
// and the dialect transforms' and the normaliser's node walks, which then need not visit a
// statement that holds nothing for them.
StatementKinds unscanned_kinds(std::uint64_t open, NodeTests tests, const ScheduleEnv& env) {
  StatementKinds out;
  out.watch(tests);
  const T s = env.source.type();
  const T t = env.target_type;
  for (std::uint64_t steps = open; steps != 0; steps &= steps - 1) {
    const ScheduleStep& step = kSchedule[std::countr_zero(steps)];
    if (step.action == A::SourceTransform) out.watch(node_walk_gate(env.source));
    if (step.action == A::TargetTransform) out.watch(node_walk_gate(env.target));
    if (step.action == A::Passes)
      for (PassId id : step.passes.span()) out.watch(pass_walk_gate(id, {s, t}));
  }
  return out;
}

// What every text of a pair shares, worked out on the pair's first text: the open steps and
// their passes' node tests, and the scan each statement starts from, which holds for dialects
// with the same hooks as that text's.
struct PairPlan {
  std::uint64_t open = 0;
  NodeTests node_tests = 0;
  std::uint64_t asking = 0;
  StatementKinds kinds;
  NodeWalkHooks source_hooks;
  NodeWalkHooks target_hooks;
  const StatementKinds* kinds_for(const EngineDialect& source, const EngineDialect& target) const {
    return NodeWalkHooks(source) == source_hooks && NodeWalkHooks(target) == target_hooks ? &kinds : nullptr;
  }
  // The writer's settings for a target without a per-statement hook, plain and pretty, made from
  // `written_from` (held, so that no other settings come to stand at its address): a target with
  // other settings gets its own.
  std::shared_ptr<const GeneratorConfig> written_from;
  std::shared_ptr<const GeneratorConfig> configs[2];
  std::shared_ptr<const GeneratorConfig> config_for_text(const EngineDialect& target, DialectType source,
                                                         bool pretty) const {
    if (written_from && target.generator_config == written_from) return configs[pretty ? 1 : 0];
    return std::make_shared<const GeneratorConfig>(config_for(target, nullptr, source, pretty));
  }
};
const PairPlan& pair_plan(const EngineDialect& source, const EngineDialect& target) {
  static std::array<std::once_flag, kDialectCount * kDialectCount> built;
  static std::array<PairPlan, kDialectCount * kDialectCount> plans;
  const std::size_t at = static_cast<std::size_t>(source.type()) * kDialectCount + static_cast<std::size_t>(target.type());
  std::call_once(built[at], [&] {
    PairPlan& plan = plans[at];
    const ScheduleEnv env{source, target.type(), target, false};
    plan.open = open_steps_of(source.type(), target.type());
    plan.node_tests = node_tests_of_steps(plan.open, env);
    plan.asking = asking_steps_of(plan.open);
    plan.kinds = unscanned_kinds(plan.open, plan.node_tests, env);
    plan.source_hooks = NodeWalkHooks(source);
    plan.target_hooks = NodeWalkHooks(target);
    if (!target.generator_config_hook && target.generator_config) {
      plan.written_from = target.generator_config;
      for (bool pretty : {false, true})
        plan.configs[pretty ? 1 : 0] =
            std::make_shared<const GeneratorConfig>(config_for(target, nullptr, source.type(), pretty));
    }
  });
  return plans[at];
}

}  // namespace

Result<std::string> transpile_one_statement(Expression statement, const ScheduleEnv& env) {
  const T s = env.source.type();
  const T t = env.target_type;
  const bool hooked = pipeline::print_hooks_active();
  const std::uint64_t open = env.open_steps ? *env.open_steps : open_steps_of(s, t);
  // One scan of the statement serves every step's passes with needs until a pass acts.
  StatementKinds seen =
      env.unscanned ? *env.unscanned
                    : unscanned_kinds(open, env.node_tests ? *env.node_tests : node_tests_of_steps(open, env), env);
  const std::uint64_t asking = env.asking_steps ? *env.asking_steps : asking_steps_of(open);
  // What the calls are as the source text has them, before any step rewrites them.
  const generator::CallCheck calls = generator::call_check_of(statement, s, env.text);
  // The open steps only, in row order: a pair opens a few of the rows.
  for (std::uint64_t steps = open; steps != 0; steps &= steps - 1) {
    const ScheduleStep& step = kSchedule[std::countr_zero(steps)];
    // The later passes of the step itself, or a later step, may ask.
    seen.expect_questions(step.passes.count > 1 || (asking & ~(steps ^ (steps - 1))) != 0);
    const bool print_step = hooked && !step_is_its_pass(step);
    if (print_step) pipeline::print_before(step.name, statement);
    auto next = run_step(step, std::move(statement), env, seen);
    if (!next) return unexpected(std::move(next).error());
    statement = std::move(*next);
    if (print_step) pipeline::print_after(step.name, statement);
  }
  return generate_statement_only(std::move(statement), env, &calls);
}

Expression rewrite_range_in_select(Expression statement) {
  bool changed = false;
  return rewrite_range_in_select_noting(std::move(statement), changed);
}

Expression rewrite_range_in_select_noting(Expression statement, bool& changed) {
  changed = false;
  Select* select = statement.get_if<Kind::Select>();
  if (!select || !select->from) return statement;
  bool applies = false;
  for (const Expression& source : select->from->expressions) {
    if (is_range_call(source)) applies = true;
    else if (const Alias* alias = source.get_if<Kind::Alias>(); alias && is_range_call(alias->this_)) applies = true;
    if (applies) break;
  }
  if (!applies) return statement;
  changed = true;
  for (Expression& item : select->expressions) item = dialects::range_row_number_to_column(std::move(item));
  return statement;
}

Result<void> reject_pgvector_operators(const EngineDialect& source, std::string_view sql) {
  auto tokens = Tokenizer::tokenize(*source.tokenizer_config, sql);
  if (!tokens) return unexpected(std::move(tokens).error());
  const std::vector<Token>& list = *tokens;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TokenType k = list[i].token_type;
    if (k == TokenType::Lt && i + 2 < list.size() && list[i + 1].token_type == TokenType::Tilde &&
        list[i + 2].token_type == TokenType::Gt)
      return unexpected(Error::unsupported("PostgreSQL pgvector Hamming distance operator <~>", "SQLite"));
    if (k == TokenType::NullsafeEq)
      return unexpected(Error::unsupported("PostgreSQL pgvector cosine distance operator <=>", "SQLite"));
  }
  return {};
}

Result<std::vector<std::string>> transpile_statements(const EngineDialect& source, std::string_view sql,
                                                      const EngineDialect& target, bool pretty) {
  const T s = source.type();
  const T t = target.type();
  if (s == T::PostgreSQL && t == T::SQLite) {
    auto checked = reject_pgvector_operators(source, sql);
    if (!checked) return unexpected(std::move(checked).error());
  }
  // A hook picks the writer's settings from each statement; without one they are the text's.
  const PairPlan& plan = pair_plan(source, target);
  const ScheduleEnv env{source,
                        t,
                        target,
                        pretty,
                        plan.open,
                        target.generator_config_hook
                            ? nullptr
                            : plan.config_for_text(target, s, pretty),
                        plan.node_tests,
                        plan.asking,
                        plan.kinds_for(source, target),
                        sql};
  const bool generic_pair = s == T::Generic && t == T::Generic;
  const bool identity_as_sequence = numbers_with_sequences(t);
  std::vector<std::string> out;
  // A statement may need others around it (the sequences of its identity columns before it): those
  // come in `out` beside it, already in the target's form.
  const auto finish = [&](Expression statement) -> Result<std::string> {
    pipeline::Numbering numbering;
    if (identity_as_sequence) {
      auto needed = pipeline::identity_columns_as_sequences(statement);
      if (!needed) return unexpected(std::move(needed).error());
      numbering = std::move(*needed);
    }
    for (Expression& seq : numbering.before) {
      auto text = generate_statement_only(std::move(seq), env);
      if (!text) return unexpected(std::move(text).error());
      out.push_back(std::move(*text));
    }
    auto text = generic_pair ? generate_statement_only(std::move(statement), env)
                             : transpile_one_statement(std::move(statement), env);
    if (!text || numbering.after.empty()) return text;
    out.push_back(std::move(*text));
    for (std::size_t i = 0; i + 1 < numbering.after.size(); ++i) {
      auto then = generate_statement_only(std::move(numbering.after[i]), env);
      if (!then) return unexpected(std::move(then).error());
      out.push_back(std::move(*then));
    }
    return generate_statement_only(std::move(numbering.after.back()), env);
  };
  if (pipeline::print_hooks_active()) {
    // The print points show every parsed tree before the first step runs.
    auto statements = parse(source, sql);
    if (!statements) return unexpected(std::move(statements).error());
    out.reserve(statements->size());
    for (Expression& statement : *statements) {
      auto text = finish(std::move(statement));
      if (!text) return unexpected(std::move(text).error());
      out.push_back(std::move(*text));
    }
    return out;
  }
  // Each statement is rewritten and written as soon as it is read, so the trees of a long script
  // are never all alive at once. A parse error anywhere still wins over a step's error, as when
  // the whole text was parsed first: after a failed step the rest is only read.
  std::optional<Error> failed;
  auto read = parse_each(
      source, sql,
      [&](Expression statement) {
        if (failed) return;
        auto text = finish(std::move(statement));
        if (!text) {
          failed = std::move(text).error();
          return;
        }
        out.push_back(std::move(*text));
      },
      [&] {
        out.clear();
        failed.reset();
      });
  if (!read) return unexpected(std::move(read).error());
  if (failed) return unexpected(std::move(*failed));
  return out;
}

namespace lib {

Result<std::vector<std::string>> transpile(std::string_view sql, DialectType source, DialectType target) {
  const EngineDialect source_dialect = EngineDialect::build(source);
  const EngineDialect target_dialect = EngineDialect::build(target);
  return transpile_statements(source_dialect, sql, target_dialect, false);
}

Result<Expression> parse_one(std::string_view sql, DialectType dialect) {
  auto statements = [&] {
    const EngineDialect d = EngineDialect::build(dialect);
    return parse(d, sql);
  }();
  if (!statements) return unexpected(std::move(statements).error());
  if (statements->size() == 1) return std::move(statements->front());
  return unexpected(Error::parse(0, 0, 0, 0, "Expected 1 statement, found " + std::to_string(statements->size())));
}

}  // namespace lib
}  // namespace vernatic

#include "sql/pipeline/schedule.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <string>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "sql/ast/copy_budget.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/identity_sequences.hpp"
#include "sql/pipeline/parser_stack.hpp"
#include "sql/pipeline/session_settings.hpp"
#include "sql/pipeline/column_definitions.hpp"
#include "sql/pipeline/table_indexes.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/normalise/assigned_fractions.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/json_documents.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/pipeline/normalise/statement_rewrite.hpp"
#include "sql/pipeline/transforms/absent_calls.hpp"
#include "sql/pipeline/transforms/absent_features.hpp"
#include "sql/pipeline/transforms/column_first_words.hpp"
#include "sql/pipeline/transforms/format_calls.hpp"
#include "sql/pipeline/transforms/null_semantics.hpp"
#include "sql/pipeline/transforms/rollup_levels.hpp"
#include "sql/pipeline/transforms/text_meanings.hpp"
#include "sql/pipeline/transforms/condition_numbers.hpp"
#include "sql/pipeline/transforms/moment_numbers.hpp"
#include "sql/pipeline/transforms/truncating_casts.hpp"
#include "sql/stack.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using T = DialectType;
using P = PassId;
using A = StepAction;

// Targets without identity columns, whose numbered columns take their values from a sequence.
bool numbers_with_sequences(T d) { return !dialect_semantics(d).identity_columns; }
// The dialect that writes what it read: a pair of two runs no step, only the writer.
bool writes_as_read(T d) { return !generator_dialect_facts(d).foreign_forms_refused; }
// The targets that refuse the pgvector operators from the source's tokens, before the text is
// read: SQLite, which the refusal names.
constexpr normalise::DialectSet kRefusesVectorOperators = normalise::DialectSet::of(T::SQLite);

// The words the rows of schedule.def are written in: the sides, the named sets and the facts of
// one dialect, and the relations of a pair.
namespace gate_rows {
using enum DialectType;
using enum PassId;
using normalise::DialectSet;
using normalise::sets::kHiveFamily;
using normalise::sets::kNanComparesUnordered;
using normalise::sets::kNanEqualsItself;
using normalise::sets::kPostgresPair;
using normalise::sets::kTrinoFamily;
using normalise::sets::kTsqlFamily;

constexpr GateSide Any{};
template <typename... D>
constexpr GateSide Of(D... d) {
  return GateSide{DialectSet::of(d...)};
}
template <typename... D>
constexpr GateSide NotOf(D... d) {
  return GateSide{~DialectSet::of(d...)};
}
constexpr GateSide In(DialectSet set) { return GateSide{set}; }
constexpr GateSide NotIn(DialectSet set) { return GateSide{~set}; }
constexpr GateSide With(GateSide::Fact fact) { return GateSide{DialectSet::all(), {{fact, true}}}; }
constexpr GateSide Without(GateSide::Fact fact) { return GateSide{DialectSet::all(), {{fact, false}}}; }
// Both sides' dialects; a side holds two facts at most, a third does not compile.
constexpr GateSide operator&(GateSide a, GateSide b) {
  GateSide out{~(~a.set | ~b.set), {a.tests[0], a.tests[1]}};
  for (const GateSide::Test& test : b.tests) {
    if (!test.fact) continue;
    if (!out.tests[0].fact) out.tests[0] = test;
    else if (!out.tests[1].fact) out.tests[1] = test;
    else throw "a side of a gate holds two facts at most";
  }
  return out;
}

// Dialects that read GROUP BY ALL.
constexpr DialectSet kReadsGroupByAll = DialectSet::of(DuckDB, Snowflake, Databricks, ClickHouse, BigQuery);
// Dialects whose UPDATE and DELETE take no WITH in front of them.
constexpr DialectSet kChangesTakeNoWith = DialectSet::of(MySQL);
// MySQL and the dialects that read its hexadecimal literals alike.
constexpr DialectSet kMysqlHexFamily = DialectSet::of(MySQL, TiDB, SingleStore);

bool marks_outer_joins(T d) { return generator_dialect_facts(d).outer_join_marks; }
bool writes_outer_join_marker(T d) { return build_generator_config(d).outer_join_marker; }
bool wraps_integer_casts(T d) { return dialect_semantics(d).integer_casts_wrap; }
bool reads_literal_keys_otherwise(T d) {
  const auto& s = dialect_semantics(d);
  return s.boolean_literals_are_numbers || s.literal_sort_keys_refused || s.literal_group_keys_refused ||
         s.aggregate_sort_places || s.set_operation_sort_keys_name_columns || s.distinct_sort_keys_selected;
}
bool values_take_default(T d) { return generator_dialect_facts(d).values_take_default; }
bool reads_row_queries(T d) { return generator_dialect_facts(d).update_row_query; }
// A target whose UPDATE SET or upsert SET takes no DEFAULT, from another dialect (its own text
// keeps what it wrote).
bool sets_take_no_default(T source, T target) {
  const auto& f = generator_dialect_facts(target);
  return source != target && (!f.values_take_default || !f.upsert_set_takes_default);
}
bool dml_output_clause(T d) { return generator_dialect_facts(d).dml_output_clause; }
bool returning_sees_changed_table(T d) {
  const auto& f = generator_dialect_facts(d);
  return f.returning_reads_own_table || f.returning_reads_changed_table;
}
bool upsert_reads_bare_row(T d) { return dialect_semantics(d).upsert_bare_column_reads_row; }
bool rows_read_earlier_columns(T d) { return dialect_semantics(d).row_reads_earlier_columns; }
bool set_queries_read_changed_rows(T d) { return dialect_semantics(d).set_queries_read_changed_rows; }
bool sets_read_earlier_assignments(T d) { return dialect_semantics(d).set_reads_earlier_assignments; }
bool sets_keep_last_of_a_column(T d) { return dialect_semantics(d).set_keeps_last_of_a_column; }
bool gives_text_casts_a_length(T d) { return dialect_semantics(d).text_cast_default_length != 0; }
bool has_rownum(T d) { return generator_dialect_facts(d).rownum_pseudocolumn; }
bool has_dual_table(T d) { return generator_dialect_facts(d).dual_table; }
bool nulls_clause_needs_support(T d) { return generator_dialect_facts(d).nulls_clause_needs_support; }
bool orders_rollups(T d) { return generator_dialect_facts(d).rollup_with_order_by; }
bool counts_arrays_from_zero(T d) { return dialect_semantics(d).array_base == 0; }
bool divides_integers_exactly(T d) { return dialect_semantics(d).integer_division == IntegerDivision::Exact; }
bool truncates_integer_division(T d) {
  return dialect_semantics(d).integer_division == IntegerDivision::Truncating;
}
bool keeps_decimal_casts_whole(T d) { return dialect_semantics(d).decimal_cast_keeps_integers; }
bool sums_wide_exactly(T d) { return dialect_semantics(d).wide_sum_exact; }
bool rounds_decimal_integer_casts(T d) { return dialect_semantics(d).decimal_integer_cast == RoundTies::AwayFromZero; }

constexpr bool (*AnyPair)(T, T) = nullptr;
bool Differ(T s, T t) { return s != t; }
bool wide_sums_differ(T s, T t) { return sums_wide_exactly(s) != sums_wide_exactly(t); }
bool divides_by_zero_to_infinity(T d) { return dialect_semantics(d).division_by_zero == DivisionByZero::Infinite; }
// The result table types the calls of both dialects.
bool call_results_typed(T s, T t) {
  return s != t && function_vocabulary::types_results(s) && function_vocabulary::types_results(t);
}
bool quotient_by_zero_null(T d) { return dialect_semantics(d).division_by_zero == DivisionByZero::Null; }
// The target's text writes no infinity or no NaN of its doubles.
bool infinities_unwritten(T, T t) {
  using normalise::FloatSpecial;
  return !normalise::float_special(FloatSpecial::Infinity, t) || !normalise::float_special(FloatSpecial::NegativeInfinity, t) ||
         !normalise::float_special(FloatSpecial::NaN, t);
}
// The target gives no quotient by zero the source gives: an infinity or NaN it cannot write, or a
// value where the source's fails whatever the operands, or where its remainder or whole quotient does.
bool zero_quotients_unwritten(T s, T t) {
  const DivisionByZero to = dialect_semantics(t).division_by_zero;
  const bool fails = (dialect_semantics(s).zero_divisor_raises_always || dialect_semantics(s).whole_quotient_by_zero_fails ||
                      dialect_semantics(s).double_quotient_by_zero_infinite) &&
                     (to == DivisionByZero::Null || to == DivisionByZero::Infinite);
  if (divides_by_zero_to_infinity(s)) return fails || infinities_unwritten(s, t);
  return fails;
}
// Each dialect that declares a variable outside a block says it, and reads it, its own way; the T-SQL
// family's are alike.
bool declare_forms_differ(T s, T t) { return s != t && !(kTsqlFamily.has(s) && kTsqlFamily.has(t)); }
bool change_aliases_differ(T s, T t) {
  const auto& from = generator_dialect_facts(s);
  const auto& to = generator_dialect_facts(t);
  return (from.delete_table_alias && !to.delete_table_alias) || (from.update_table_alias && !to.update_table_alias);
}
bool nulls_sort_apart(T s, T t) { return dialect_semantics(s).null_ordering != dialect_semantics(t).null_ordering; }

constexpr ScheduleStep kSchedule[] = {
#define QL_STEP(name, source, target, pair, ...) {name, StepGate{source, target, pair}, A::Passes, {__VA_ARGS__}},
#define QL_TRANSFORM_STEP(name, action, source, target, pair) {name, StepGate{source, target, pair}, A::action, {}},
#include "sql/pipeline/schedule.def"
};

constexpr std::size_t row_of(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSchedule); ++i)
    if (kSchedule[i].name == name) return i;
  throw "no schedule step of that name";
}

constexpr StepUnless kUnless[] = {
#define QL_STEP_UNLESS(name, other) {row_of(name), row_of(other)},
#include "sql/pipeline/schedule.def"
};
}  // namespace gate_rows

using gate_rows::kSchedule;
using gate_rows::kUnless;

static_assert(std::size(kSchedule) <= 128, "the open steps of a pair are one bit per row");

StepMask open_steps_of(T s, T t) {
  StepMask open = 0;
  for (std::size_t i = 0; i < std::size(kSchedule); ++i)
    if (kSchedule[i].gate.opens(s, t)) open |= StepMask{1} << i;
  for (const StepUnless& u : kUnless)
    if (open & (StepMask{1} << u.other)) open &= ~(StepMask{1} << u.step);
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
StepMask asking_steps_of(StepMask open) {
  StepMask asking = 0;
  for (StepMask steps = open; steps != 0; steps &= steps - 1)
    if (step_asks(kSchedule[lowest_step(steps)])) asking |= steps & -steps;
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

std::span<const StepUnless> schedule_exclusions() { return kUnless; }

std::vector<std::string_view> scheduled_steps(DialectType s, DialectType t) {
  std::vector<std::string_view> out;
  if (writes_as_read(s) && writes_as_read(t)) return {kGenerateStep};
  for (StepMask open = open_steps_of(s, t); open != 0; open &= open - 1)
    out.push_back(kSchedule[lowest_step(open)].name);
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
  if (text) {
    const T target = env.target.type();
    const std::size_t held = dialect_semantics(target).parser_stack_entries;
    if (held != 0) {
      const pipeline::ParserStackNeed need = pipeline::parser_stack_need(*text);
      if (need.entries > held)
        return unexpected(Error::unsupported(
            "a text nested " + std::to_string(need.levels) + " levels deep, past what the parser's stack holds (" +
                std::to_string(need.entries) + " of its " + std::to_string(held) + " entries)",
            dialect_name(target)));
    }
  }
  return text;
}

namespace {

// The node tests of the passes the open steps run, the dialect transforms' own lists included:
// the statement's scans evaluate them, so that those passes need not search the tree themselves.
NodeTests node_tests_of_steps(StepMask open, const ScheduleEnv& env) {
  NodeTests out = 0;
  const auto add = [&](std::span<const PassId> ids, const PassArgs& args) {
    for (PassId id : ids) out |= pass_watched_tests(id, args);
  };
  const T s = env.source.type();
  const T t = env.target.type();
  for (; open != 0; open &= open - 1) {
    const ScheduleStep& step = kSchedule[lowest_step(open)];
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
StatementKinds unscanned_kinds(StepMask open, NodeTests tests, const ScheduleEnv& env) {
  StatementKinds out;
  out.watch(tests);
  const T s = env.source.type();
  const T t = env.target_type;
  for (StepMask steps = open; steps != 0; steps &= steps - 1) {
    const ScheduleStep& step = kSchedule[lowest_step(steps)];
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
  StepMask open = 0;
  NodeTests node_tests = 0;
  StepMask asking = 0;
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

namespace {

bool name_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return first ? alpha : alpha || (c >= '0' && c <= '9');
}

// A quote at `i` is passed over to its close (to the end where it does not close): true where one was.
bool passed_quote(std::string_view text, std::size_t& i) {
  const char c = text[i];
  if (c != '\'' && c != '"' && c != '`') return false;
  const std::size_t close = text.find(c, i + 1);
  i = close == std::string_view::npos ? text.size() : close;
  return true;
}

// The names `text` calls ("NAME(" outside quotes), as written, in order.
// Words a parenthesis follows that are clauses, never calls: OVER (PARTITION BY ..), WITHIN GROUP
// (ORDER BY ..), FROM (SELECT ..). Operators some dialect also calls by name (ClickHouse's and(..),
// any(..); Spark's exists(..)) are not among them.
constexpr std::string_view kClauseWords[] = {"OVER", "GROUP", "WHEN", "THEN", "ELSE", "ON", "USING",
                                             "FROM", "JOIN", "WHERE", "SELECT"};

bool clause_word(std::string_view w) {
  return std::any_of(std::begin(kClauseWords), std::end(kClauseWords),
                     [w](std::string_view k) { return quorlane::base::ascii_iequals(w, k); });
}

std::vector<std::string_view> calls_written(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (passed_quote(text, i)) continue;
    const char c = text[i];
    if (!name_char(c, true) || (i > 0 && (name_char(text[i - 1], false) || text[i - 1] == '.'))) continue;
    std::size_t n = i + 1;
    while (n < text.size() && name_char(text[n], false)) ++n;
    std::size_t open = n;
    while (open < text.size() && text[open] == ' ') ++open;
    // A name after AS is a type (CAST(x AS VARCHAR(5))) or an alias, never a call.
    std::size_t before = i;
    while (before > 0 && text[before - 1] == ' ') --before;
    const bool after_as = before >= 2 && quorlane::base::ascii_iequals(text.substr(before - 2, 2), "AS") &&
                          (before == 2 || !name_char(text[before - 3], false));
    // FILTER (WHERE ...) is a clause of the aggregate before it.
    std::size_t inside = open + 1;
    while (inside < text.size() && text[inside] == ' ') ++inside;
    const bool clause = inside + 5 <= text.size() && quorlane::base::ascii_iequals(text.substr(inside, 5), "WHERE") &&
                        (inside + 5 == text.size() || !name_char(text[inside + 5], false));
    if (open < text.size() && text[open] == '(' && !after_as && !clause && !clause_word(text.substr(i, n - i)))
      out.push_back(text.substr(i, n - i));
    i = n - 1;
  }
  return out;
}

// Whether `text` holds `word` as a whole word outside quotes, in any case.
bool text_has_word(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (passed_quote(text, i)) continue;
    if (i + word.size() <= text.size() && quorlane::base::ascii_iequals(text.substr(i, word.size()), word) &&
        (i == 0 || !name_char(text[i - 1], false)) &&
        (i + word.size() == text.size() || !name_char(text[i + word.size()], false)))
      return true;
  }
  return false;
}

// A query the translation put where the target reads none (a CHECK, a DEFAULT) stands for a call of
// the text: the builtins of the source it calls that the target lacks are named in its place.
std::optional<Error> query_named_as_written(const Error::UnsupportedFeature& u, std::string_view text, T source,
                                            T target) {
  // What a rule wrote for a call, where the text writes none: a subquery, a lambda.
  struct Made {
    std::string_view what;
    bool written;
  };
  const Made made[] = {{"a subquery in ", text_has_word(text, "SELECT")},
                       {"a lambda in ", text.find("->") != std::string_view::npos || text_has_word(text, "LAMBDA")}};
  std::string_view form;
  for (const Made& m : made)
    if (u.feature.compare(0, m.what.size(), m.what) == 0 && !m.written) form = m.what;
  if (form.empty()) return std::nullopt;
  std::vector<std::string> named;
  for (std::string_view w : calls_written(text)) {
    if (!function_vocabulary::has(source, w) || function_vocabulary::has(target, w)) continue;
    std::string upper = quorlane::base::ascii_upper(w);
    if (std::find(named.begin(), named.end(), upper) == named.end()) named.push_back(std::move(upper));
  }
  if (named.empty()) return std::nullopt;
  std::string what;
  for (std::size_t i = 0; i < named.size(); ++i)
    what += (i == 0 ? "" : i + 1 == named.size() ? " or " : ", ") + named[i];
  return Error::unsupported(what + " in " + u.feature.substr(form.size()), u.dialect);
}

Result<std::string> translated_statement(Expression statement, const ScheduleEnv& env);

// What the rewrites of one statement may copy: so many nodes per node of the statement as read,
// and a floor for short ones. The most a translation copies in the tests is far below.
constexpr std::size_t kCopiedNodesPerNode = 64;
constexpr std::size_t kCopiedNodesFloor = std::size_t{1} << 16;

Error refused_as_too_large(const CopyBudgetExceeded& past, std::size_t read, T target) {
  const std::string what = past.construct().empty() ? std::string("a rewrite") : std::string(past.construct());
  return Error::unsupported(what + " nested so deeply that its translation repeats its operands past " +
                                std::to_string(past.limit()) + " nodes (from " + std::to_string(read) + " read)",
                            dialect_name(target));
}

// The text of the call whose name starts at `name` in `text`, to its ")" and the clauses that
// belong to it (WITHIN GROUP, FILTER, OVER); empty where it does not close.
std::string_view call_text_at(std::string_view text, std::size_t name) {
  std::size_t i = name;
  while (i < text.size() && name_char(text[i], false)) ++i;
  for (;;) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] != '(') return {};
    std::size_t depth = 0;
    for (; i < text.size(); ++i) {
      if (passed_quote(text, i)) continue;
      if (text[i] == '(') ++depth;
      else if (text[i] == ')' && --depth == 0) break;
    }
    if (i >= text.size()) return {};
    std::size_t next = ++i;
    while (next < text.size() && text[next] == ' ') ++next;
    std::size_t word = next;
    while (word < text.size() && name_char(text[word], false)) ++word;
    const std::string_view clause = text.substr(next, word - next);
    if (quorlane::base::ascii_iequals(clause, "WITHIN")) {
      std::size_t group = word;
      while (group < text.size() && text[group] == ' ') ++group;
      if (group + 5 > text.size() || !quorlane::base::ascii_iequals(text.substr(group, 5), "GROUP"))
        return text.substr(name, i - name);
      i = group + 5;
    } else if (quorlane::base::ascii_iequals(clause, "FILTER") || quorlane::base::ascii_iequals(clause, "OVER")) {
      std::size_t open = word;
      while (open < text.size() && text[open] == ' ') ++open;
      if (open >= text.size() || text[open] != '(') return text.substr(name, i - name);
      i = word;
    } else {
      return text.substr(name, i - name);
    }
  }
}

// Whether a refusal's words name what a rewrite wrote in place of a call of the text: none of
// the calls it makes, but a builtin it never spells or an operator it never writes.
bool names_what_text_lacks(std::string_view feature, std::string_view text) {
  for (std::string_view w : calls_written(text))
    if (text_has_word(feature, w)) return false;
  for (std::size_t i = 0; i < feature.size(); ++i) {
    const char c = feature[i];
    if (name_char(c, true) && (i == 0 || !name_char(feature[i - 1], false))) {
      std::size_t n = i + 1;
      while (n < feature.size() && name_char(feature[n], false)) ++n;
      const std::string_view w = feature.substr(i, n - i);
      bool upper = w.size() > 1;
      for (char x : w) upper = upper && !(x >= 'a' && x <= 'z');
      if (upper && function_vocabulary::has(T::Generic, w) && !text_has_word(text, w)) return true;
      i = n - 1;
    } else if (i == 0 && c != ' ' && c != '(') {
      // A refusal that leads with an operator (-> with a computed key).
      std::size_t n = 1;
      while (n < feature.size() && feature[n] != ' ') ++n;
      if (text.find(feature.substr(0, n)) == std::string_view::npos) return true;
      i = n - 1;
    }
  }
  return false;
}

// The texts of the arguments of `call` ("NAME(a, b)"), split at its top-level commas.
std::vector<std::string_view> argument_texts(std::string_view call) {
  std::vector<std::string_view> out;
  const std::size_t open = call.find('(');
  if (open == std::string_view::npos) return out;
  std::size_t depth = 0, from = open + 1;
  for (std::size_t i = open; i < call.size(); ++i) {
    if (passed_quote(call, i)) continue;
    const char c = call[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        out.push_back(call.substr(from, i - from));
        break;
      }
    } else if (c == ',' && depth == 1) {
      out.push_back(call.substr(from, i - from));
      from = i + 1;
    }
  }
  return out;
}

// The call of the text that a refusal stands for: the narrowest call of a source builtin that,
// translated alone, is refused with the same words. None where no one call is.
std::optional<std::string> call_refused_alone(const Error::UnsupportedFeature& u, const ScheduleEnv& env) {
  constexpr std::size_t kMostCalls = 32;
  // The print points show the text's own steps, not these.
  if (pipeline::print_hooks_active()) return std::nullopt;
  const std::string_view text = env.text;
  std::vector<std::string_view> calls;
  for (std::string_view w : calls_written(text)) {
    if (calls.size() == kMostCalls) break;
    if (!function_vocabulary::has(env.source.type(), w)) continue;
    const std::string_view call = call_text_at(text, static_cast<std::size_t>(w.data() - text.data()));
    if (!call.empty() && call.size() < text.size()) calls.push_back(call);
  }
  std::stable_sort(calls.begin(), calls.end(), [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
  const auto refused_so = [&](std::string_view stand, std::string_view what) {
    const std::string alone = std::string(stand) + std::string(what);
    auto statements = parse(env.source, alone);
    if (!statements || statements->size() != 1) return false;
    ScheduleEnv alone_env{env.source, env.target_type, env.target, false};
    alone_env.text = alone;
    auto out = translated_statement(std::move(statements->front()), alone_env);
    const Error::UnsupportedFeature* same = out ? nullptr : out.error().unsupported_feature();
    return same && same->feature == u.feature;
  };
  // A call stands as a value or as a table. Where one of its arguments alone is refused so, the
  // refusal is of what the text wrote there (an array), not of the call.
  for (std::string_view call : calls) {
    for (std::string_view stand : {"SELECT ", "SELECT * FROM "}) {
      if (!refused_so(stand, call)) continue;
      for (std::string_view argument : argument_texts(call))
        if (refused_so("SELECT ", argument)) return std::nullopt;
      std::size_t n = 0;
      while (n < call.size() && name_char(call[n], n == 0)) ++n;
      return quorlane::base::ascii_upper(call.substr(0, n));
    }
  }
  return std::nullopt;
}

// A refusal that names a builtin the text does not call names a rewrite's call: it stands for the
// one call of the text that is refused so alone, or else the one builtin of the source the text
// calls that the target lacks, which the refusal names too.
Error named_as_written(Error e, const ScheduleEnv& env) {
  const std::string_view text = env.text;
  const T source = env.source.type();
  const T target = env.target_type;
  const Error::UnsupportedFeature* u = e.unsupported_feature();
  if (!u || text.empty()) return e;
  if (std::optional<Error> q = query_named_as_written(*u, text, source, target)) return std::move(*q);
  if (!names_what_text_lacks(u->feature, text)) return e;
  if (std::optional<std::string> call = call_refused_alone(*u, env))
    return Error::unsupported(*call + " (written as " + u->feature + ")", u->dialect);
  std::size_t n = 0;
  while (n < u->feature.size() && name_char(u->feature[n], n == 0)) ++n;
  const std::string_view feature = u->feature;
  const std::string_view refused = feature.substr(0, n);
  // Only the refusals of a call: "NAME" or "NAME with ...", of a name the text never spells.
  if (refused.empty() || (n < feature.size() && feature.substr(n, 6) != " with ") ||
      !function_vocabulary::has(T::Generic, refused) || text_has_word(text, refused))
    return e;
  // Named only where one such call can be meant.
  std::string_view stands_for;
  for (std::string_view w : calls_written(text)) {
    if (!function_vocabulary::has(source, w) || function_vocabulary::has(target, w)) continue;
    if (!stands_for.empty() && !quorlane::base::ascii_iequals(stands_for, w)) return e;
    stands_for = w;
  }
  if (stands_for.empty()) return e;
  return Error::unsupported(quorlane::base::ascii_upper(stands_for) + " (written as " + u->feature + ")", u->dialect);
}

}  // namespace

Result<std::string> transpile_one_statement(Expression statement, const ScheduleEnv& env) {
  // The rewrites copy what they repeat; nested, such copies double per level. Past the bound the
  // statement is refused naming what was being repeated, long before memory runs out.
  const std::size_t read = tree_nodes(statement);
  const CopyBudget budget(kCopiedNodesPerNode * read + kCopiedNodesFloor);
  Result<std::string> out = [&]() -> Result<std::string> {
    try {
      return translated_statement(std::move(statement), env);
    } catch (const CopyBudgetExceeded& past) {
      return unexpected(refused_as_too_large(past, read, env.target_type));
    }
  }();
  if (!out) return unexpected(named_as_written(std::move(out).error(), env));
  return out;
}

namespace {

Result<std::string> translated_statement(Expression statement, const ScheduleEnv& env) {
  const T s = env.source.type();
  const T t = env.target_type;
  const bool hooked = pipeline::print_hooks_active();
  const StepMask open = env.open_steps ? *env.open_steps : open_steps_of(s, t);
  // One scan of the statement serves every step's passes with needs until a pass acts.
  StatementKinds seen =
      env.unscanned ? *env.unscanned
                    : unscanned_kinds(open, env.node_tests ? *env.node_tests : node_tests_of_steps(open, env), env);
  const StepMask asking = env.asking_steps ? *env.asking_steps : asking_steps_of(open);
  // What the calls are as the source text has them, before any step rewrites them.
  const generator::CallCheck calls = generator::call_check_of(statement, s, env.text);
  // The open steps only, in row order: a pair opens a few of the rows.
  for (StepMask steps = open; steps != 0; steps &= steps - 1) {
    const ScheduleStep& step = kSchedule[lowest_step(steps)];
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

}  // namespace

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
  if (dialect_semantics(s).vector_distance_operators && kRefusesVectorOperators.has(t)) {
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
  const bool generic_pair = writes_as_read(s) && writes_as_read(t);
  const bool identity_as_sequence = numbers_with_sequences(t);
  std::vector<std::string> out;
  // The tables the text creates, whose date columns its later queries read.
  normalise::TextCatalogue catalogue;
  const normalise::TextCatalogueScope catalogue_scope(catalogue);
  // A statement may need others around it (the sequences of its identity columns before it): those
  // come in `out` beside it, already in the target's form.
  pipeline::IndexNames index_names(s, t);
  pipeline::MadeUpKeyNames made_up_key_names(s, t);
  pipeline::ColumnDefinitions column_definitions(s, t);
  pipeline::GivenNumbers given_numbers(s, t);
  pipeline::ClientSettings client_settings(s, t);
  pipeline::OverridingClauses overriding_clauses(s, t);
  // The tables the text made and has put no row in yet, which no ALTER TABLE can find a row of.
  std::vector<std::string> rowless_tables;
  const auto folded_table = [](const TableRef& table) {
    std::string out(table.name.name.view());
    for (char& c : out) c = quorlane::base::ascii_lower(c);
    return out;
  };
  const auto follow_rows = [&](const Expression& statement) {
    if (const CreateTable* made = statement.get_if<Kind::CreateTable>()) {
      if (!made->as_select && !made->name.schema && !made->name.catalog)
        rowless_tables.push_back(folded_table(made->name));
      return;
    }
    if (const AlterTable* alter = statement.get_if<Kind::AlterTable>()) {
      if (std::ranges::any_of(alter->actions, [](const AlterTableAction& a) { return a.is<AlterTableAction::RenameTable>(); }))
        std::erase(rowless_tables, folded_table(alter->name));
      return;
    }
    if (statement.is(Kind::CreateIndex) || statement.is(Kind::DropIndex)) return;
    rowless_tables.clear();
  };
  // Every table the text made (bare names, folded), whose keys' columns it may tell.
  std::vector<std::string> made_tables;
  const auto follow_made = [&](const Expression& statement) {
    if (const CreateTable* made = statement.get_if<Kind::CreateTable>()) made_tables.push_back(folded_table(made->name));
    if (const AlterTable* alter = statement.get_if<Kind::AlterTable>())
      for (const AlterTableAction& a : alter->actions)
        if (const auto* renamed = a.get_if<AlterTableAction::RenameTable>()) made_tables.push_back(folded_table(renamed->_0));
  };
  const auto made_by_text = [&](const TableRef& table) {
    return std::ranges::find(made_tables, folded_table(table)) != made_tables.end();
  };
  // The tables the text made from a query or from another table (folded names), with what it
  // shows of their columns' types.
  std::map<std::string, pipeline::AlteredTable> derived_tables;
  const auto follow_derived = [&](const Expression& statement) {
    const CreateTable* made = statement.get_if<Kind::CreateTable>();
    if (!made) return;
    const std::string key = folded_table(made->name);
    derived_tables.erase(key);
    pipeline::AlteredTable derived;
    derived.derived = true;
    bool copied = made->clone_source.has_value();
    const auto copy_of = [&](const TableRef& source) {
      copied = true;
      if (!source.schema && !source.catalog) derived.copied_from = std::string(source.name.name.view());
    };
    for (const TableConstraint& c : made->constraints)
      if (const auto* like = c.get_if<TableConstraint::Like>()) copy_of(like->source);
    if (made->clone_source) copy_of(*made->clone_source);
    const Select* query = made->as_select ? made->as_select->get_if<Kind::Select>() : nullptr;
    const TableRef* from = query && query->from && query->from->expressions.size() == 1 && query->joins.empty()
                               ? query->from->expressions.front().get_if<Kind::Table>()
                               : nullptr;
    if (query)
      for (const Expression& item : query->expressions) {
        const Alias* alias = item.get_if<Kind::Alias>();
        const Expression& value = alias ? alias->this_ : item;
        const Column* column = value.get_if<Kind::Column>();
        const Identifier* name = alias ? &alias->alias : column ? &column->name : nullptr;
        if (!name) continue;
        const DataType* type = nullptr;
        if (const Cast* cast = value.get_if<Kind::Cast>()) type = &cast->to;
        if (column && from && !from->schema && !from->catalog)
          type = normalise::created_column_type(std::string_view(from->name.name), std::string_view(column->name.name));
        const Literal* number = value.get_if<Kind::Literal>();
        if ((number && number->is<Literal::Number>()) || (type && !pipeline::key_text_column_type(*type))) {
          std::string n(name->name.view());
          for (char& ch : n) ch = quorlane::base::ascii_lower(ch);
          derived.not_text.push_back(std::move(n));
        }
      }
    if (made->as_select || copied) derived_tables.emplace(key, std::move(derived));
  };
  // The text columns each table was made with that compare text as written (folded names).
  std::map<std::string, std::vector<std::string>> binary_columns;
  const auto follow_binary = [&](const Expression& statement) {
    if (const CreateTable* made = statement.get_if<Kind::CreateTable>())
      binary_columns.insert_or_assign(folded_table(made->name), pipeline::binary_text_columns(*made));
  };
  // The text columns earlier ALTERs gave the tables the text does not make (folded names).
  std::map<std::string, std::vector<std::string>> unmade_text_columns;
  const auto follow_unmade = [&](const Expression& statement) {
    const AlterTable* alter = statement.get_if<Kind::AlterTable>();
    if (!alter || made_by_text(alter->name)) return;
    const auto typed = [&](const Identifier& name, const DataType* type) {
      if (!type || !pipeline::key_text_column_type(*type)) return;
      std::string column(name.name.view());
      for (char& c : column) c = quorlane::base::ascii_lower(c);
      unmade_text_columns[folded_table(alter->name)].push_back(std::move(column));
    };
    using A = AlterTableAction;
    for (const A& a : alter->actions) {
      if (const auto* add = a.get_if<A::AddColumn>()) typed(add->column.name, &add->column.data_type);
      if (const auto* adds = a.get_if<A::AddColumns>())
        for (const ColumnDef& col : adds->columns) typed(col.name, &col.data_type);
      if (const auto* changed = a.get_if<A::ChangeColumn>()) typed(changed->new_name, changed->data_type ? &*changed->data_type : nullptr);
      if (const auto* altered = a.get_if<A::AlterColumn>())
        if (const auto* type = altered->action.get_if<AlterColumnAction::SetDataType>()) typed(altered->name, &type->data_type);
    }
  };
  // The columns and keys of the tables the text made, as its ALTERs leave them.
  std::map<std::string, pipeline::AlteredTable> shapes;
  const auto follow_shapes = [&](const Expression& statement) {
    if (const CreateTable* made = statement.get_if<Kind::CreateTable>()) {
      const std::string key = folded_table(made->name);
      shapes.erase(key);
      if (made->name.schema || made->name.catalog) return;
      const std::string_view name(made->name.name.name);
      const auto* columns = normalise::created_columns(name);
      if (!columns) return;
      pipeline::AlteredTable shape;
      shape.columns.emplace();
      for (const auto& [column, date] : *columns) shape.columns->push_back(column);
      if (auto keys = normalise::created_key_names(name)) std::tie(shape.key_names, shape.primary_key) = std::move(*keys);
      shapes.insert_or_assign(key, std::move(shape));
    } else if (const DropTable* drop = statement.get_if<Kind::DropTable>()) {
      for (const TableRef& gone : drop->names) shapes.erase(folded_table(gone));
    }
  };
  const auto finish = [&](Expression statement) -> Result<std::string> {
    const bool names_followed = [&] {
      const AlterTable* a = statement.get_if<Kind::AlterTable>();
      return a && made_up_key_names.knows(a->name);
    }();
    if (auto named = made_up_key_names.follow(statement); !named) return unexpected(std::move(named).error());
    if (auto kept = overriding_clauses.follow(statement); !kept) return unexpected(std::move(kept).error());
    if (auto kept = pipeline::client_encoding_for_target(statement, s, t); !kept) return unexpected(std::move(kept).error());
    if (auto formed = pipeline::index_and_column_forms_for_target(statement, s, t); !formed)
      return unexpected(std::move(formed).error());
    std::vector<std::string> collated_keys;
    auto collating = column_definitions.collate_keys(statement, collated_keys);
    if (!collating) return unexpected(std::move(collating).error());
    auto carried = column_definitions.carry(statement);
    if (!carried) return unexpected(std::move(carried).error());
    pipeline::AlteredTable shape;
    if (const AlterTable* a = statement.get_if<Kind::AlterTable>(); a && !a->name.schema && !a->name.catalog)
      if (const auto known = shapes.find(folded_table(a->name)); known != shapes.end()) shape = known->second;
    shape.names_followed = names_followed;
    catalogue.learn(statement);
    follow_shapes(statement);
    bool row_id_numbered = false;
    if (CreateTable* table = statement.get_if<Kind::CreateTable>()) {
      row_id_numbered = normalise::number_row_id_key(*table, s, t);
      auto started = normalise::numbering_for_target(*table, t);
      if (!started) return unexpected(std::move(started).error());
    }
    if (auto held = given_numbers.transaction(statement); !held) return unexpected(std::move(held).error());
    given_numbers.name_as_made(statement);
    auto truncated = given_numbers.truncate(statement);
    if (!truncated) return unexpected(std::move(truncated).error());
    if (auto named = given_numbers.name_columns_left_out(statement); !named) return unexpected(std::move(named).error());
    if (auto zeros = given_numbers.number_zeros(statement); !zeros) return unexpected(std::move(zeros).error());
    if (auto left = given_numbers.leave_out_numbered(statement); !left) return unexpected(std::move(left).error());
    auto caught_up = given_numbers.follow(statement, row_id_numbered);
    if (!caught_up) return unexpected(std::move(caught_up).error());
    if (*truncated && !*caught_up) *caught_up = std::move(*truncated);
    pipeline::Numbering numbering;
    if (identity_as_sequence) {
      auto needed = pipeline::identity_columns_as_sequences(statement);
      if (!needed) return unexpected(std::move(needed).error());
      numbering = std::move(*needed);
    }
    for (Expression& follows : *carried) numbering.after.push_back(std::move(follows));
    const bool altered = statement.is(Kind::AlterTable);
    const AlterTable* altering = statement.get_if<Kind::AlterTable>();
    shape.rowless = altering && !altering->name.schema && !altering->name.catalog &&
                    std::ranges::find(rowless_tables, folded_table(altering->name)) != rowless_tables.end();
    follow_rows(statement);
    if (altering) {
      pipeline::AlteredTable next = shape;
      if (pipeline::follow_alter(next, *altering)) shapes.erase(folded_table(altering->name));
      else shapes.insert_or_assign(folded_table(altering->name), std::move(next));
    }
    shape.collated_keys = std::move(collated_keys);
    if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>()) shape.table_made = made_by_text(index->table);
    if (altering) shape.table_made = made_by_text(altering->name);
    if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>(); index && !shape.table_made)
      if (const auto known = unmade_text_columns.find(folded_table(index->table)); known != unmade_text_columns.end())
        shape.text_columns = known->second;
    if (altering && !shape.table_made)
      if (const auto known = unmade_text_columns.find(folded_table(altering->name)); known != unmade_text_columns.end())
        shape.text_columns = known->second;
    follow_unmade(statement);
    const auto derived_shape = [&](const TableRef& table) {
      const auto known = derived_tables.find(folded_table(table));
      if (known == derived_tables.end()) return;
      shape.derived = true;
      shape.copied_from = known->second.copied_from;
      shape.not_text = known->second.not_text;
    };
    if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>()) derived_shape(index->table);
    if (altering) derived_shape(altering->name);
    const auto binary_shape = [&](const TableRef& table) {
      if (const auto known = binary_columns.find(folded_table(table)); known != binary_columns.end())
        shape.binary_columns = known->second;
    };
    if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>()) binary_shape(index->table);
    if (altering) binary_shape(altering->name);
    follow_binary(statement);
    follow_derived(statement);
    follow_made(statement);
    std::vector<bool> in_source_form;
    auto indexes = pipeline::table_indexes_for_target(statement, s, t, shape, &in_source_form);
    if (!indexes) return unexpected(std::move(indexes).error());
    if (altered) index_names.made_from_key(statement);
    auto nothing = index_names.drop_keys_made_as_indexes(statement);
    if (!nothing) return unexpected(std::move(nothing).error());
    // What the source's engine does nothing for is not written.
    if (*nothing && !*caught_up && indexes->empty() && numbering.before.empty() && numbering.after.empty())
      return std::string();
    if (auto named = index_names.name(statement); !named) return unexpected(std::move(named).error());
    for (Expression& index : *indexes) {
      index_names.made_from_key(index);
      if (auto named = index_names.name(index); !named) return unexpected(std::move(named).error());
      numbering.after.push_back(std::move(index));
    }
    for (Expression& seq : numbering.before) {
      auto text = generate_statement_only(std::move(seq), env);
      if (!text) return unexpected(std::move(text).error());
      out.push_back(std::move(*text));
    }
    for (Expression& first : *collating) {
      auto text = generic_pair ? generate_statement_only(std::move(first), env)
                               : transpile_one_statement(std::move(first), env);
      if (!text) return unexpected(std::move(text).error());
      out.push_back(std::move(*text));
    }
    auto text = generic_pair ? generate_statement_only(std::move(statement), env)
                             : transpile_one_statement(std::move(statement), env);
    if (text && *caught_up) {
      out.push_back(std::move(*text));
      return std::move(**caught_up);
    }
    if (!text || numbering.after.empty()) return text;
    out.push_back(std::move(*text));
    // What the source's ALTER wrote, split off it, meets the statement's rewrites; the rest is in
    // the target's form already.
    const std::size_t split_from = numbering.after.size() - indexes->size();
    const auto write = [&](std::size_t i) {
      const bool source_form = !generic_pair && i >= split_from && i - split_from < in_source_form.size() &&
                               in_source_form[i - split_from];
      return source_form ? transpile_one_statement(std::move(numbering.after[i]), env)
                         : generate_statement_only(std::move(numbering.after[i]), env);
    };
    for (std::size_t i = 0; i + 1 < numbering.after.size(); ++i) {
      auto then = write(i);
      if (!then) return unexpected(std::move(then).error());
      out.push_back(std::move(*then));
    }
    return write(numbering.after.size() - 1);
  };
  if (pipeline::print_hooks_active()) {
    // The print points show every parsed tree before the first step runs.
    auto statements = parse(source, sql);
    if (!statements) return unexpected(std::move(statements).error());
    out.reserve(statements->size());
    for (Expression& statement : *statements) {
      given_numbers.follow_mode(statement);
      auto dropped = client_settings.left_out(statement);
      if (!dropped) return unexpected(std::move(dropped).error());
      if (*dropped) continue;
      auto text = finish(std::move(statement));
      if (!text) return unexpected(std::move(text).error());
      if (!text->empty()) out.push_back(std::move(*text));
    }
    if (auto ended = client_settings.finish(); !ended) return unexpected(std::move(ended).error());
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
        // A client's session option the target follows in every statement says nothing there.
        given_numbers.follow_mode(statement);
        auto dropped = client_settings.left_out(statement);
        if (!dropped) {
          failed = std::move(dropped).error();
          return;
        }
        if (*dropped) return;
        auto text = finish(std::move(statement));
        if (!text) {
          failed = std::move(text).error();
          return;
        }
        if (!text->empty()) out.push_back(std::move(*text));
      },
      [&] {
        out.clear();
        failed.reset();
        client_settings = pipeline::ClientSettings(s, t);
      });
  if (!read) return unexpected(std::move(read).error());
  if (failed) return unexpected(std::move(*failed));
  if (auto ended = client_settings.finish(); !ended) return unexpected(std::move(ended).error());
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

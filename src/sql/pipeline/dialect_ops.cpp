#include "sql/pipeline/dialect_ops.hpp"

#include <array>
#include <bitset>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/athena.hpp"
#include "sql/pipeline/transforms/bigquery.hpp"
#include "sql/pipeline/transforms/databricks.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/hive.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/spark.hpp"
// Transforms of PostgreSQL, Presto, Trino, SingleStore, Teradata, StarRocks, Tableau, DataFusion, Materialize.
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/presto.hpp"
#include "sql/pipeline/transforms/trino.hpp"
#include "sql/pipeline/transforms/other_dialects.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"
// Other dialects' transforms: MySQL, T-SQL, ClickHouse, Oracle, Redshift and their relatives.
#include "sql/generator/call_check.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/transforms/others.hpp"
#include "sql/stack.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

// Every dialect's per-node transform is the identity until the dialect transforms land.
Result<Expression> identity_node_transform(Expression node) { return node; }

// The kinds a transform names, read once per test: the walk asks at every node. A dialect's own
// transform finds its bits in node_walk_plan's table without this search.
using KindBits = std::bitset<kKindCount + 1>;
const KindBits& kinds_named_by(NodeKindTest acts_on) {
  static std::mutex guard;
  static std::vector<std::pair<NodeKindTest, std::unique_ptr<KindBits>>> known;
  std::lock_guard<std::mutex> lock(guard);
  for (const auto& [test, bits] : known)
    if (test == acts_on) return *bits;
  auto bits = std::make_unique<KindBits>();
  for (std::size_t i = 1; i < bits->size(); ++i) (*bits)[i] = acts_on(static_cast<Kind>(i));
  known.emplace_back(acts_on, std::move(bits));
  return *known.back().second;
}

// Whether `out` spells as a call by name what `in` was: a node of another kind, or a call of
// another name.
bool spells_call(const Expression& in, const Expression& out) {
  const auto name_of = [](const Expression& e) -> const std::string* {
    if (const Function* f = e.get_if<Kind::Function>()) return &f->name;
    if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) return &a->name;
    return nullptr;
  };
  const std::string* written = name_of(out);
  if (!written) return false;
  const std::string* read = name_of(in);
  return !read || !quorlane::base::ascii_iequals(*read, *written);
}

// The dialect's transform as a reading of its own text: what the reader made of a call stays.
// A rule that spells a call as the dialect writes it serves a translation into the dialect only;
// on the way to another target it would hide the call from the target's rules.
Result<Expression> read_node(NodeTransform fn, Expression node) {
  if (!generator::writes_call_by_name(node.kind())) return fn(std::move(node));
  Expression kept = node.clone();
  auto out = fn(std::move(node));
  if (out && spells_call(kept, *out)) return kept;
  return out;
}

// The per-node transform walk: the dialect's transform on every node the walk reaches. The
// identity transform would give the statement back as it is, so it is not walked.
// `acts` is the transform's kinds, null when it names none. `changed` is false when the transform
// was handed no node. `watch`, when set, is told what the walk changes. `reading` runs the
// transform as a reading of the dialect's own text (read_node).
Result<Expression> walk_transform_nodes(Expression statement, NodeTransform fn, const KindBits* acts,
                                       NodeKeepTest keeps, bool& changed, WalkWatch* watch, bool reading) {
  changed = false;
  if (fn == nullptr || fn == &identity_node_transform) return statement;
  struct AnyKindPass {
    NodeTransform fn;
    bool reading;
    Result<Expression> operator()(Expression node) const {
      return reading ? read_node(fn, std::move(node)) : fn(std::move(node));
    }
  };
  if (acts == nullptr) return rewrite_walk(std::move(statement), AnyKindPass{fn, reading}, changed, watch);
  struct NamedKindsPass {
    NodeTransform fn;
    bool reading;
    const KindBits& acts;
    Result<Expression> operator()(Expression node) const {
      return reading ? read_node(fn, std::move(node)) : fn(std::move(node));
    }
    bool passes_over(Kind k) const { return !acts[static_cast<std::size_t>(k)]; }
  };
  if (keeps == nullptr)
    return rewrite_walk(std::move(statement), NamedKindsPass{fn, reading, *acts}, changed, watch);
  // The walk asks keeps() before it hands a node over, so a kept node is neither moved nor, in a
  // tolerant list slot, copied against a failure.
  struct KeepingPass {
    NodeTransform fn;
    bool reading;
    NodeKeepTest keep_test;
    const KindBits& acts;
    Result<Expression> operator()(Expression node) const {
      return reading ? read_node(fn, std::move(node)) : fn(std::move(node));
    }
    bool passes_over(Kind k) const { return !acts[static_cast<std::size_t>(k)]; }
    bool keeps(const Expression& node) const { return keep_test(node); }
  };
  return rewrite_walk(std::move(statement), KeepingPass{fn, reading, keeps, *acts}, changed, watch);
}

using T = DialectType;

using P = PassId;

constexpr PassId kPostgres[] = {P::EliminateQualify, P::SemiAntiJoinToExists, P::PostgresSelect,
                                P::NameDerivedTables};
constexpr PassId kMySql[] = {P::EliminateQualify, P::EmulateFullOuterJoin, P::SemiAntiJoinToExists,
                             P::ExpandGenerateDateArray, P::DerivedColumnLists, P::NameDerivedTables};
constexpr PassId kBigQuery[] = {P::SemiAntiJoinToExists, P::CteColumnsToAliases, P::ExplodeToUnnest};
constexpr PassId kSnowflake[] = {P::SemiAntiJoinToExists, P::InlineNamedWindows, P::ExplodeToFlatten};
constexpr PassId kDuckDb[] = {P::ExplodeToUnnestDuckdb, P::CleanLikeAllMarkers, P::SemiAntiJoinToExists};
constexpr PassId kQualifyOnly[] = {P::EliminateQualify};
constexpr PassId kSqlite[] = {P::EliminateQualify, P::SemiAntiJoinToExists, P::ExpandGenerateDateArray,
                              P::DerivedColumnLists};
constexpr PassId kHive[] = {P::EliminateQualify, P::RewriteWithClause};
constexpr PassId kSpark[] = {P::EliminateQualify, P::NameAnonymousAliases, P::RewriteParenthesizedValues,
                             P::RewriteWithClause};
constexpr PassId kTrino[] = {P::EliminateQualify, P::ExplodeToUnnest};
constexpr PassId kPresto[] = {P::EliminateQualify, P::InlineNamedWindows, P::ExplodeToUnnest};
constexpr PassId kRedshift[] = {P::EliminateQualify, P::InlineNamedWindows, P::ExpandGenerateDateArray};
constexpr PassId kTSql[] = {P::EliminateQualify,        P::SemiAntiJoinToExists, P::TsqlBooleanConditions,
                            P::ExpandGenerateDateArray, P::RewriteWithClause,    P::RewriteDerivedTables};
constexpr PassId kClickHouse[] = {P::WrapUnionOrderLimit};
constexpr PassId kDatabricks[] = {P::NameAnonymousAliases, P::RewriteParenthesizedValues, P::RewriteWithClause};
// DISTINCT ON runs here with StarRocks as both target and source, whatever the schedule's pair.
constexpr PassId kStarRocks[] = {P::EliminateQualify, P::RewriteDeleteCondition, P::EliminateDistinctOn,
                                 P::ExpandGenerateDateArray};

constexpr std::span<const PassId> kNoPasses{};

// One dialect's row of dialect_ops.def.
struct DialectOps {
  NodeTransform transform = &identity_node_transform;
  NodeKindTest acts_on = nullptr;
  NodeKeepTest keeps = nullptr;
  JoinKeepTest join_keeps = nullptr;
  NodeKindTest kept_without_json_arrows = nullptr;
  std::span<const PassId> passes;
  bool spells_for_output = false;
  GeneratorConfigHook config_hook = nullptr;
};

const std::array<DialectOps, kDialectCount> kDialectOps = [] {
  std::array<DialectOps, kDialectCount> out{};
#define QL_DIALECT_OPS(dialect, transform, acts_on, keeps, join_keeps, json_kept, passes, spells, hook) \
  out[static_cast<std::size_t>(DialectType::dialect)] = {transform, acts_on, keeps, join_keeps, json_kept, passes, spells, hook};
#include "sql/pipeline/dialect_ops.def"
#undef QL_DIALECT_OPS
  return out;
}();

// Transforms whose reading of the dialect's own text differs from their writing of it.
struct ReadingTransform {
  DialectType dialect;
  NodeTransform read;
};
constexpr ReadingTransform kReadingTransforms[] = {{DialectType::Fabric, &fabric::read_expr},
                                                    {DialectType::SQLite, &sqlite::read_expr}};

const DialectOps& ops_of(DialectType d) {
  static const DialectOps none{};
  const auto at = static_cast<std::size_t>(d);
  return at < kDialectOps.size() ? kDialectOps[at] : none;
}

}  // namespace

std::span<const PassId> pass_list(DialectType d) { return ops_of(d).passes; }

EngineDialect EngineDialect::build(DialectType d) {
  const DialectSettings& settings = dialect_settings(d);
  const DialectOps& ops = ops_of(d);
  EngineDialect out{d, &settings.tokenizer, settings.generator, ops.transform, ops.acts_on, ops.keeps,
                    ops.join_keeps, ops.config_hook, {}};
  out.node_transform_spells_for_output = ops.spells_for_output;
  for (const ReadingTransform& r : kReadingTransforms)
    if (r.dialect == d) out.node_reading_transform = r.read;
  out.node_transform_kept_kinds = ops.kept_without_json_arrows;
  if (out.node_transform_kept_kinds) out.node_transform_kept_unless = &xform::json_arrow_kind;
  return out;
}


Result<std::vector<Expression>> parse(const EngineDialect& dialect, std::string_view sql) {
  return pipeline::parse_with_config(*dialect.tokenizer_config, dialect.type(), sql);
}

Result<void> parse_each(const EngineDialect& dialect, std::string_view sql,
                        const std::function<void(Expression)>& each, const std::function<void()>& restart) {
  return pipeline::parse_text_each(*dialect.tokenizer_config, sql, dialect.type(), each, restart);
}

namespace {

NodeWalkGate gate_of(const EngineDialect& dialect) {
  const NodeKindTest acts = dialect.node_transform_acts_on;
  const NodeTransform fn = dialect.node_transform;
  if (fn == nullptr || fn == &identity_node_transform || acts == nullptr || dialect.node_transform_keeps == nullptr)
    return {};
  if (!walk_records_judged(kinds_named_by(acts))) return {};
  // Joins the scan reads from their SELECT, where the transform can tell those it keeps.
  const JoinKeepTest joins = acts(Kind::Join) ? dialect.node_transform_keeps_join : nullptr;
  if (acts(Kind::Join) && joins == nullptr) return {};
  NodeWalkGate gate{&kinds_named_by(acts), dialect.node_transform_keeps, acts(Kind::DataType), joins};
  if (dialect.node_transform_kept_kinds && dialect.node_transform_kept_unless) {
    gate.kept = &kinds_named_by(dialect.node_transform_kept_kinds);
    gate.unless = &kinds_named_by(dialect.node_transform_kept_unless);
  }
  return gate;
}

// What the node walk of a dialect's transform reads: the transform's kinds (null when it names
// none) and its gate.
struct NodeWalkPlan {
  const KindBits* acts = nullptr;
  NodeWalkGate gate;
};

NodeWalkPlan plan_of(const EngineDialect& dialect) {
  const NodeKindTest acts = dialect.node_transform_acts_on;
  return {acts ? &kinds_named_by(acts) : nullptr, gate_of(dialect)};
}

NodeWalkPlan node_walk_plan(const EngineDialect& dialect) {
  // Asked for every statement: the plan of each dialect's own transform is worked out once.
  struct Built {
    NodeWalkHooks hooks;
    NodeWalkPlan plan;
  };
  static const std::array<Built, kDialectCount> built = [] {
    std::array<Built, kDialectCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      const EngineDialect own = EngineDialect::build(static_cast<T>(i));
      out[i] = {NodeWalkHooks(own), plan_of(own)};
    }
    return out;
  }();
  const std::size_t at = static_cast<std::size_t>(dialect.type());
  if (at < built.size() && NodeWalkHooks(dialect) == built[at].hooks) return built[at].plan;
  return plan_of(dialect);
}

}  // namespace

NodeWalkGate node_walk_gate(const EngineDialect& dialect) { return node_walk_plan(dialect).gate; }

Result<Expression> transform(const EngineDialect& dialect, Expression statement, StatementKinds* seen, bool reading) {
  if (dialect.preprocess_hook) {
    auto pre = dialect.preprocess_hook(std::move(statement));
    if (seen) seen->forget();
    if (!pre) return pre;
    statement = std::move(*pre);
  } else {
    // The passes of a dialect's own list take that dialect as source and target alike.
    auto passed = run_passes(pass_list(dialect.type()), std::move(statement), {dialect.type(), dialect.type()}, seen);
    if (!passed) return passed;
    statement = std::move(*passed);
  }
  bool changed = false;
  const NodeWalkPlan plan = node_walk_plan(dialect);
  if (seen && seen->node_walk_idle(plan.gate, statement)) return statement;
  // A scan already made follows the walk rather than being made again after it, where the walk
  // can tell the nodes it keeps: without a keep test every node handed over counts as changed, and
  // judging each answer's whole subtree would cost more than a new scan.
  WalkWatch* const watch = seen && dialect.node_transform_keeps ? seen->follow() : nullptr;
  auto out = maybe_grow([&] {
    const NodeTransform fn = reading && dialect.node_reading_transform ? dialect.node_reading_transform : dialect.node_transform;
    return walk_transform_nodes(std::move(statement), fn, plan.acts, dialect.node_transform_keeps,
                                changed, watch, reading && dialect.node_transform_spells_for_output);
  });
  if (seen && changed) {
    if (watch && out)
      seen->followed(*out);
    else
      seen->forget();
  }
  return out;
}

namespace {

std::shared_ptr<const GeneratorConfig> config_for_statement(const EngineDialect& dialect,
                                                            const Expression& statement) {
  if (dialect.generator_config_hook)
    return std::make_shared<const GeneratorConfig>(dialect.generator_config_hook(statement));
  return dialect.generator_config;
}

}  // namespace

Result<std::string> generate(const EngineDialect& dialect, const Expression& statement) {
  return pipeline::generate_with_config(config_for_statement(dialect, statement), statement);
}

Result<std::string> generate_statement(const EngineDialect& dialect, const Expression& statement) {
  return pipeline::generate_statement_with_config(config_for_statement(dialect, statement), statement);
}

std::string generate_or_empty(const Expression& e, DialectType dialect) {
  auto text = generate(EngineDialect::build(dialect), e);
  return text ? std::move(*text) : std::string();
}

}  // namespace vernatic

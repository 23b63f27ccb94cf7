// The pass registry built from passes.def, and the one runner every pass goes through.
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/kit/null_placement.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/assigned_fractions.hpp"
#include "sql/pipeline/normalise/double_values.hpp"
#include "sql/pipeline/normalise/json_documents.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/pipeline/transforms/absent_calls.hpp"
#include "sql/pipeline/transforms/absent_features.hpp"
#include "sql/pipeline/transforms/athena.hpp"
#include "sql/pipeline/transforms/column_first_words.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/format_calls.hpp"
#include "sql/pipeline/transforms/integer_division.hpp"
#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/null_semantics.hpp"
#include "sql/pipeline/transforms/postgres.hpp"
#include "sql/pipeline/transforms/presto.hpp"
#include "sql/pipeline/transforms/rollup_levels.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"
#include "sql/pipeline/transforms/text_meanings.hpp"
#include "sql/pipeline/transforms/condition_numbers.hpp"
#include "sql/pipeline/transforms/moment_numbers.hpp"
#include "sql/pipeline/transforms/truncating_casts.hpp"
#include "sql/pipeline/transforms/tsql.hpp"
#include "sql/stack.hpp"

namespace vernatic {
namespace {

// Adapters from PassArgs to the dialect arguments of the functions that take them.
Result<Expression> cross_dialect_rewrite_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return dialects::cross_dialect_rewrite_statement(std::move(statement), args.source, args.target, &note, args.seen);
}

// The per-node normaliser over the whole statement, followed by the caller's scan when there is
// one: its rules say which answers are unchanged.
Result<Expression> cross_dialect_normalise_pass(Expression statement, const PassArgs& args, PassNote& note) {
  // A scan that met no node the rules would change spares the walk, which would give the statement
  // back as it came.
  if (args.seen && args.seen->node_walk_idle(dialects::normaliser_gate(args.source, args.target), statement)) {
    note.changed = false;
    return statement;
  }
  WalkWatch* const watch = args.seen ? args.seen->follow() : nullptr;
  note.followed = watch != nullptr;
  return dialects::walk_cross_dialect_rewrite(std::move(statement), args.source, args.target, note.changed, watch);
}

// A scan that let the pass run has already made its first search.
bool found_by_scan(PassId id, const PassArgs& args) { return args.seen && args.seen->found_node(id); }

Result<Expression> sqlite_order_by_output_names_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return sqlite::walk_order_by_output_names(std::move(statement), note.changed,
                                            found_by_scan(PassId::SqliteOrderByOutputNames, args));
}
Result<Expression> sqlite_other_dialect_forms_pass(Expression statement, PassNote& note) {
  return sqlite::walk_other_dialect_forms(std::move(statement), &note.changed);
}
Result<Expression> hex_numbers_for_mysql_pass(Expression statement, PassNote& note) {
  return mysql::walk_hex_numbers_as_decimal(std::move(statement), &note.changed);
}
Result<Expression> constant_literal_keys_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return dialects::walk_constant_literal_keys(std::move(statement), args.target, note.changed);
}

Result<Expression> trino_contains_pass(Expression statement) {
  return athena::walk_array_access_for_other_targets(std::move(statement), false);
}
Result<Expression> trino_element_at_pass(Expression statement) {
  return athena::walk_array_access_for_other_targets(std::move(statement), true);
}

// The ORDER BY lists are written for the target's null ordering.
Result<Expression> null_ordering_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return dialects::walk_apply_order_flag(std::move(statement), args.target, note.changed);
}

// The source's NULL placement; GROUP BY ALL written out.
Result<Expression> source_null_placement_pass(Expression statement, const PassArgs& args) {
  return transforms::walk_source_null_placement(std::move(statement), args.source, args.target, true);
}
Result<Expression> source_query_null_placement_pass(Expression statement, const PassArgs& args) {
  return transforms::walk_source_null_placement(std::move(statement), args.source, args.target, false);
}
Result<Expression> merge_output_pass(Expression statement, const PassArgs& args) {
  return transforms::merge_returned_rows(std::move(statement), "MERGE ... OUTPUT", args.target);
}
Result<Expression> merge_returning_pass(Expression statement, const PassArgs& args) {
  return transforms::merge_returned_rows(std::move(statement), "MERGE ... RETURNING", args.target);
}
// The tables the text created before the statement show their integer columns.
constexpr transforms::CreatedTables kCreatedTables{normalise::created_whole_columns, normalise::created_wide_columns,
                                                   normalise::created_integer_widths, normalise::created_decimal_columns};

// A later SET item reads what the text's tables store of an earlier one.
Result<Expression> set_earlier_assignments_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return transforms::set_earlier_assignments(std::move(statement), args.target, note,
                                             {normalise::created_column_type, normalise::created_column_default});
}

// DEFAULT in SET is the column's default the text declares.
Result<Expression> set_defaults_as_values_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return transforms::set_defaults_as_values(std::move(statement), args.target, note,
                                            {normalise::created_column_type, normalise::created_column_default});
}

// Target first, source second; a dialect's own list passes its dialect as both.
Result<Expression> eliminate_distinct_on_pass(Expression statement, const PassArgs& args) {
  return transforms::eliminate_distinct_on(std::move(statement), args.target, args.source);
}

// The dialect of a pass list chooses the form of the aligned UNNEST.
Result<Expression> explode_to_unnest_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return transforms::explode_to_aligned_unnest(std::move(statement), args.target, note.changed);
}

// Functions of more than one form, which a row cannot name.
Result<Expression> unnest_to_explode_pass(Expression statement, PassNote& note) {
  return transforms::walk_unnest_to_explode(std::move(statement), note.changed);
}
Result<Expression> expand_generate_date_array_pass(Expression statement, PassNote& note) {
  return transforms::expand_generate_date_array(std::move(statement), note.changed);
}
Result<Expression> explode_to_unnest_duckdb_pass(Expression statement, PassNote& note) {
  return transforms::expand_posexplode_for_duckdb(std::move(statement), note.changed);
}
Result<Expression> derived_column_lists_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return transforms::derived_column_lists_to_aliases(std::move(statement), note.changed, args.target);
}

// The target names the refusal.
Result<Expression> flatten_as_posexplode_pass(Expression statement, const PassArgs& args, PassNote& note) {
  return spark::walk_flatten_as_posexplode(std::move(statement), args.target, note.changed);
}
// The target names the refusal.
Result<Expression> exploded_maps_pass(Expression statement, const PassArgs& args) {
  return transforms::walk_exploded_maps(std::move(statement), args.target);
}
Result<Expression> lateral_rows_as_scalars_pass(Expression statement, const PassArgs& args) {
  return sqlite::walk_lateral_rows_as_scalars(std::move(statement), args.target, true);
}
Result<Expression> lateral_rows_as_scalars_where_possible_pass(Expression statement, const PassArgs& args) {
  return sqlite::walk_lateral_rows_as_scalars(std::move(statement), args.target, false);
}

// The stand-in of a pass row not built yet; unused while every row is built.
[[maybe_unused]] Result<Expression> pending_pass(Expression statement, const PassArgs&, PassNote& note) {
  note.changed = false;
  return statement;
}

// What a row hands its function after the statement, in the order it names them: a dialect of
// the PassArgs, the note or its changed flag, or the tables the text created.
enum class From : std::uint8_t { Source, Target, Note, Changed, Created };
constexpr From source = From::Source;
constexpr From target = From::Target;
constexpr From note = From::Note;
constexpr From changed = From::Changed;
constexpr From created = From::Created;

template <From A>
decltype(auto) take(const PassArgs& args, PassNote& pass_note) {
  if constexpr (A == From::Source) return args.source;
  else if constexpr (A == From::Target) return args.target;
  else if constexpr (A == From::Note) return static_cast<PassNote&>(pass_note);
  else if constexpr (A == From::Changed) return static_cast<bool&>(pass_note.changed);
  else return kCreatedTables;
}

// A pass that takes the note says itself whether it changed the statement.
template <auto F, From... As>
Result<Expression> call(Expression statement, const PassArgs& args, PassNote& note) {
  if constexpr (sizeof...(As) > 0)
    return F(std::move(statement), take<As>(args, note)...);
  else if constexpr (std::is_invocable_v<decltype(F), Expression, const PassArgs&, PassNote&>)
    return F(std::move(statement), args, note);
  else if constexpr (std::is_invocable_v<decltype(F), Expression, PassNote&>)
    return F(std::move(statement), note);
  else if constexpr (std::is_invocable_v<decltype(F), Expression, bool&>)
    return F(std::move(statement), note.changed);
  else if constexpr (std::is_invocable_v<decltype(F), Expression, bool&, WalkWatch*>) {
    // A walk that can be watched is followed by the caller's scan, when there is one to follow.
    WalkWatch* const watch = args.seen ? args.seen->follow() : nullptr;
    note.followed = watch != nullptr;
    return F(std::move(statement), note.changed, watch);
  }
  else if constexpr (std::is_invocable_v<decltype(F), Expression, const PassArgs&>)
    return F(std::move(statement), args);
  else
    return F(std::move(statement));
}

constexpr PassInfo kRegistry[] = {
// A row names its function, then what it takes after the statement where PassArgs is not it.
#define QL_PASS(id, name, scope, ...) {PassId::id, name, PassScope::scope, false, &call<&__VA_ARGS__>},
#define QL_PENDING_PASS(id, name, scope) {PassId::id, name, PassScope::scope, true, &pending_pass},
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
};

constexpr bool ids_follow_rows() {
  for (std::size_t i = 0; i < std::size(kRegistry); ++i)
    if (static_cast<std::size_t>(kRegistry[i].id) != i) return false;
  return true;
}
static_assert(ids_follow_rows());

}  // namespace

std::span<const PassInfo> pass_registry() { return kRegistry; }

std::span<const QueryTrait> pass_query_needs(PassId id) {
  switch (id) {
#define QL_PASS_NEEDS_QUERY(pass, ...)                   \
  case PassId::pass: {                                   \
    using enum QueryTrait;                               \
    static constexpr QueryTrait traits[] = {__VA_ARGS__}; \
    return traits;                                       \
  }
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
    default: return {};
  }
}

namespace {

// The QL_PASS_NEEDS_NODE rows: the row's place is its test's bit.
struct NodeTestRow {
  PassId id;
  bool (*test)(const Expression&);
};
constexpr NodeTestRow kNodeTests[] = {
#define QL_PASS_NEEDS_NODE(pass, fn, ...) {PassId::pass, &fn},
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
};
static_assert(std::size(kNodeTests) <= sizeof(NodeTests) * 8, "one bit per node test");

// The kinds each row's test can accept.
std::span<const Kind> node_test_kinds(std::size_t row) {
  std::size_t at = 0;
#define QL_PASS_NEEDS_NODE(pass, fn, ...)           \
  if (at++ == row) {                                \
    using enum Kind;                                \
    static constexpr Kind kinds[] = {__VA_ARGS__};  \
    return kinds;                                   \
  }
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
  return {};
}

}  // namespace

// By kind, the tests that can accept a node of it (declared beside StatementKinds, which reads it).
struct NodeTestsByKind {
  std::array<NodeTests, std::size_t{kKindCount} + 1> tests{};
  NodeTestsByKind() {
    for (std::size_t row = 0; row < std::size(kNodeTests); ++row)
      for (Kind k : node_test_kinds(row)) tests[static_cast<std::size_t>(k)] |= NodeTests{1} << row;
  }
};

namespace {

const NodeTestsByKind& node_tests_by_kind() {
  static const NodeTestsByKind table;
  return table;
}

NodeTests node_tests_of(PassId id) {
  NodeTests out = 0;
  for (std::size_t i = 0; i < std::size(kNodeTests); ++i)
    if (kNodeTests[i].id == id) out |= NodeTests{1} << i;
  return out;
}

}  // namespace

bool has_any_kind(const Expression& root, std::span<const Kind> kinds) {
  return xform::any_node_where(root, [&](const Expression& e) {
    for (Kind k : kinds)
      if (e.is(k)) return true;
    return false;
  });
}

const PassInfo& pass_info(PassId id) { return kRegistry[static_cast<std::size_t>(id)]; }

std::optional<PassId> pass_from_name(std::string_view name) {
  for (const PassInfo& info : kRegistry)
    if (info.name == name) return info.id;
  return std::nullopt;
}

namespace {

// One pass, or its input back when it is skipped; the print hooks see both alike. `note` tells
// whether the statement may have changed.
Result<Expression> run_or_skip(PassId id, Expression statement, const PassArgs& args, bool skip, PassNote& note) {
  const PassInfo& info = pass_info(id);
  const bool hooked = pipeline::print_hooks_active();
  if (hooked) pipeline::print_before(info.name, statement);
  note.changed = !skip;
  Result<Expression> out = skip                             ? Result<Expression>(std::move(statement))
                           : info.scope == PassScope::Walk ? maybe_grow([&] { return info.fn(std::move(statement), args, note); })
                                                           : info.fn(std::move(statement), args, note);
  if (hooked && out) pipeline::print_after(info.name, *out);
  return out;
}

// Whether a FROM or join item of the query is a subquery that `test` accepts.
template <class Test>
bool has_source_subquery(const Select& s, Test test) {
  const auto accepted = [&](const Expression& item) {
    const Subquery* q = item.get_if<Kind::Subquery>();
    return q && test(*q);
  };
  if (s.from)
    for (const Expression& item : s.from->expressions)
      if (accepted(item)) return true;
  for (const Join& j : s.joins)
    if (accepted(j.this_)) return true;
  return false;
}

// Inlined where the trait is a constant, so that the switch goes.
[[gnu::always_inline]] inline bool has_trait(const Select& s, QueryTrait trait) {
  switch (trait) {
    case QueryTrait::Qualify: return s.qualify.has_value();
    case QueryTrait::SemiOrAntiJoin:
      for (const Join& j : s.joins)
        if (j.kind == JoinKind::Semi || j.kind == JoinKind::LeftSemi || j.kind == JoinKind::Anti ||
            j.kind == JoinKind::LeftAnti)
          return true;
      return false;
    // The items name-derived-tables names.
    case QueryTrait::UnnamedDerivedTable: return has_source_subquery(s, [](const Subquery& q) { return !q.alias; });
    case QueryTrait::DistinctOn: return s.distinct_on.has_value();
    case QueryTrait::FullJoin:
      for (const Join& j : s.joins)
        if (j.kind == JoinKind::Full) return true;
      return false;
    case QueryTrait::LateralSubquery: return has_source_subquery(s, [](const Subquery& q) { return q.lateral; });
    case QueryTrait::GroupingExtension: return transforms::groups_with_extension(s);
    case QueryTrait::NamedWindows: return s.windows.has_value();
  }
  return false;
}

// Whether each pass has needs, worked out once: the pass runs ask it several times per pass
// and statement.
// The passes a pass runs itself (its QL_PASS_RUNS row), and for which pairs it runs them.
struct InnerPasses {
  bool (*runs_for)(const PassArgs&) = nullptr;
  std::span<const PassId> ids;
};
InnerPasses passes_run_by(PassId id) {
  switch (id) {
#define QL_PASS_RUNS(pass, when, ...)                \
  case PassId::pass: {                               \
    using enum PassId;                               \
    static constexpr PassId inner[] = {__VA_ARGS__}; \
    return {&when, inner};                           \
  }
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
    default: return {};
  }
}

// The test of the statement's top node a pass with a node test also acts on (its
// QL_PASS_NEEDS_ROOT row); null for a pass without the row.
using RootTest = bool (*)(const Expression&);
RootTest root_test_of(PassId id) {
  switch (id) {
#define QL_PASS_NEEDS_ROOT(pass, fn) \
  case PassId::pass: return &fn;
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
    default: return nullptr;
  }
}

struct PassGates {
  std::span<const Kind> needs[std::size(kRegistry)];
  // The needs and query needs as sets, which a scan's kinds and traits are tested against at once.
  std::bitset<std::size_t{kKindCount} + 1> need_kinds[std::size(kRegistry)];
  std::span<const QueryTrait> query[std::size(kRegistry)];
  std::bitset<kQueryTraitCount> query_traits[std::size(kRegistry)];
  bool gated[std::size(kRegistry)];
  NodeTests node_test[std::size(kRegistry)];
  NodeTests inner[std::size(kRegistry)];
  RootTest root[std::size(kRegistry)];
  PassGates() {
    for (const PassInfo& info : kRegistry) {
      const std::size_t at = static_cast<std::size_t>(info.id);
      root[at] = root_test_of(info.id);
      needs[at] = pass_needs(info.id);
      for (Kind k : needs[at]) need_kinds[at].set(static_cast<std::size_t>(k));
      query[at] = pass_query_needs(info.id);
      for (QueryTrait t : query[at]) query_traits[at].set(static_cast<std::size_t>(t));
      gated[at] = !needs[at].empty() || !query[at].empty();
      node_test[at] = node_tests_of(info.id);
      inner[at] = 0;
      for (PassId id : passes_run_by(info.id).ids) inner[at] |= node_tests_of(id);
    }
  }
};
// Asked several times per pass and statement: inlined, so that each question costs the guard's
// test only.
[[gnu::always_inline]] inline const PassGates& pass_gates() {
  static const PassGates gates;
  return gates;
}

}  // namespace

NodeTests pass_node_test(PassId id) { return pass_gates().node_test[static_cast<std::size_t>(id)]; }
bool pass_asks_scan(PassId id) {
  const PassGates& gates = pass_gates();
  const std::size_t at = static_cast<std::size_t>(id);
  return gates.gated[at] || gates.node_test[at] != 0 || !passes_run_by(id).ids.empty();
}
NodeTests pass_watched_tests(PassId id, const PassArgs& args) {
  const PassGates& gates = pass_gates();
  const std::size_t at = static_cast<std::size_t>(id);
  NodeTests out = gates.node_test[at];
  if (gates.inner[at] && passes_run_by(id).runs_for(args)) out |= gates.inner[at];
  return out;
}

Result<Expression> run_pass(PassId id, Expression statement, const PassArgs& args, PassNote* note) {
  const std::span<const Kind> needs = pass_needs(id);
  const bool skip = args.seen ? args.seen->lacks_needs(id, statement) : !needs.empty() && !has_any_kind(statement, needs);
  PassNote own;
  return run_or_skip(id, std::move(statement), args, skip, note ? *note : own);
}

namespace {

// Whether the walk's data-type rewrite would hand `type` and the types nested in it back as they
// are: the same steps as that rewrite, read only.
bool keeps_type(const DataType& type, const NodeWalkGate& gate) {
  return maybe_grow([&] {
    if (!gate.keeps_node(Expression::make<Kind::DataType>(walk_detail::deep_copy(type)))) return false;
    return walk_detail::each_member_type(type, [&](const DataType& member) { return keeps_type(member, gate); });
  });
}

// Whether the gate's transform walk would change `e` itself: the transform is handed the node, or
// the target type of a cast, and would not hand it back as it is.
bool node_walk_acts(const NodeWalkGate& gate, const Expression& e) {
  const Kind k = e.kind();
  if ((*gate.acts)[static_cast<std::size_t>(k)] && !gate.keeps_node(e)) return true;
  if (gate.keeps_join && k == Kind::Select)
    for (const Join& j : e.get<Kind::Select>().joins)
      if (!gate.keeps_join(j)) return true;
  // The walk's own table of steps: asked of every node a scan meets.
  return gate.types && walk_detail::kind_walk(k).step == WalkStep::Cast && !keeps_type(e.get_as<Cast>()->to, gate);
}

}  // namespace

namespace {

using KindSet = std::bitset<std::size_t{kKindCount} + 1>;

// The kinds each node test accepts, and the kinds the walk treats as casts, as sets.
struct JudgedKinds {
  std::array<KindSet, std::size(kNodeTests)> of_test{};
  KindSet casts;
  JudgedKinds() {
    for (std::size_t row = 0; row < std::size(kNodeTests); ++row)
      for (Kind k : node_test_kinds(row)) of_test[row].set(static_cast<std::size_t>(k));
    for (std::size_t k = 0; k < casts.size(); ++k)
      if (walk_step(static_cast<Kind>(k)) == WalkStep::Cast) casts.set(k);
  }
};
const JudgedKinds& judged_kinds() {
  static const JudgedKinds table;
  return table;
}

}  // namespace

void StatementKinds::watch(NodeTests tests) {
  if (tests & ~watched_) known_ = false;
  watched_ |= tests;
  const NodeTestsByKind& by_kind = node_tests_by_kind();
  for (std::size_t k = 0; k < asks_.size(); ++k)
    if (by_kind.tests[k] & tests) asks_[k] |= kAsksTests;
}

void StatementKinds::watch(const NodeWalkGate& gate) {
  if (!gate) return;
  for (NodeWalkGate& slot : gates_) {
    if (slot == gate) return;
    if (!slot) {
      slot = gate;
      const std::size_t at = static_cast<std::size_t>(&slot - gates_);
      KindSet& kinds = gate_kinds_[at];
      kinds = *gate.acts;
      if (gate.kept && gate.unless) kinds &= ~*gate.kept;
      if (gate.keeps_join) kinds.set(static_cast<std::size_t>(Kind::Select));
      if (gate.types) kinds |= judged_kinds().casts;
      for (std::size_t k = 0; k < asks_.size(); ++k)
        if (kinds[k]) asks_[k] |= static_cast<std::uint8_t>(1u << at);
      known_ = false;
      return;
    }
  }
}

bool StatementKinds::watches(const NodeWalkGate& gate) const {
  if (!gate) return false;
  for (const NodeWalkGate& slot : gates_)
    if (slot == gate) return true;
  return false;
}

NodeWalkGate pass_walk_gate(PassId id, const PassArgs& args) {
  return id == PassId::CrossDialectRewrite ? dialects::normaliser_gate(args.source, args.target) : NodeWalkGate{};
}

bool StatementKinds::node_walk_idle(const NodeWalkGate& gate, const Expression& statement) {
  if (!gate) return false;
  for (std::size_t i = 0; i < std::size(gates_); ++i) {
    if (!(gates_[i] == gate)) continue;
    if (!known_) scan(statement);
    if (gate_passed_[i]) return false;
    // The nodes judged by kind alone: kept unless the statement holds a node of the other kinds.
    return !(gate.kept && gate.unless && (kinds_ & *gate.kept).any() && (kinds_ & *gate.unless).any());
  }
  return false;
}

// Everything a scan learns from one node. A trait, gate or test already found is not asked again.
[[gnu::always_inline]] inline void StatementKinds::note(const Expression& e, const NodeTestsByKind& by_kind) {
  const std::size_t k = static_cast<std::size_t>(e.kind());
  kinds_.set(k);
  const std::uint8_t asks = asks_[k] & open_;
  if (asks == 0) [[likely]]
    return;
  // One branch per trait: a switch on the trait inside a loop is an indirect jump to another
  // place every turn, which the processor mispredicts nearly every time.
  if (const Select* s = e.get_if<Kind::Select>(); s && (asks & kAsksTraits)) {
    [&]<std::size_t... T>(std::index_sequence<T...>) {
      ((traits_.test(T) || !has_trait(*s, static_cast<QueryTrait>(T)) || (traits_.set(T), true)), ...);
    }(std::make_index_sequence<kQueryTraitCount>{});
    if (traits_.all()) open_ &= static_cast<std::uint8_t>(~kAsksTraits);
  }
  for (std::size_t i = 0; i < std::size(gates_); ++i)
    if ((asks >> i) & 1u && node_walk_acts(gates_[i], e)) {
      gate_passed_[i] = true;
      open_ &= static_cast<std::uint8_t>(~(1u << i));
    }
  if (!(asks & kAsksTests)) return;
  for (NodeTests open = by_kind.tests[k] & watched_ & ~passed_; open != 0; open &= open - 1) {
    const unsigned i = static_cast<unsigned>(std::countr_zero(open));
    if (kNodeTests[i].test(e)) passed_ |= NodeTests{1} << i;
  }
  if (!(watched_ & ~passed_)) open_ &= static_cast<std::uint8_t>(~kAsksTests);
}

void StatementKinds::scan(const Expression& root) {
  kinds_.reset();
  traits_.reset();
  passed_ = 0;
  for (bool& passed : gate_passed_) passed = false;
  open_ = kAsksTraits | (watched_ ? kAsksTests : 0);
  for (std::size_t i = 0; i < std::size(gates_); ++i)
    if (gates_[i]) open_ |= static_cast<std::uint8_t>(1u << i);
  const NodeTestsByKind& by_kind = node_tests_by_kind();
  std::size_t nodes = 0;
  xform::any_node_where(root, [&](const Expression& e) {
    note(e, by_kind);
    ++nodes;
    return false;
  });
  judged_nodes_ = nodes;
  known_ = true;
}

void StatementKinds::built(const Expression& answer) {
  if (!known_) return;
  const NodeTestsByKind& by_kind = node_tests_by_kind();
  xform::any_node_where(answer, [&](const Expression& e) {
    // Past a fresh scan's cost the walk is not worth following: the next question rescans.
    if (follow_budget_ == 0) {
      known_ = false;
      return true;
    }
    --follow_budget_;
    ++judged_nodes_;
    note(e, by_kind);
    return false;
  });
}

void StatementKinds::above(const Expression& node) {
  if (known_) note(node, node_tests_by_kind());
}

WalkWatch* StatementKinds::follow() {
  if (!known_ || !questions_later_) return nullptr;
  follow_budget_ = 2 * judged_nodes_ + 256;
  // A node above a change can only add what its own tests read below it: a trait of a SELECT, a
  // node test not yet passed, a gate not yet passed. Its kind was found when it was scanned.
  const JudgedKinds& table = judged_kinds();
  judged_.reset();
  if (!traits_.all()) judged_.set(static_cast<std::size_t>(Kind::Select));
  for (NodeTests open = watched_ & ~passed_; open != 0; open &= open - 1)
    judged_ |= table.of_test[static_cast<std::size_t>(std::countr_zero(open))];
  for (std::size_t i = 0; i < std::size(gates_); ++i)
    if (!gate_passed_[i]) judged_ |= gate_kinds_[i];
  return this;
}

namespace {
std::atomic<std::size_t> scan_checks_made{0};
std::atomic<std::size_t> scan_check_fault_count{0};

void print_scan_check_counts() {
  std::fprintf(stderr, "quorlane: %zu followed kind scans checked, %zu missed what a fresh scan finds\n",
               scan_checks_made.load(), scan_check_fault_count.load());
}

// Off unless QUORLANE_CHECK_SCANS is set, when the counts are printed as the process ends, or a
// test turns it on.
std::atomic<bool>& scan_check_on() {
  static std::atomic<bool> on{[] {
    if (std::getenv("QUORLANE_CHECK_SCANS") == nullptr) return false;
    std::atexit(print_scan_check_counts);
    return true;
  }()};
  return on;
}
}  // namespace

void set_scan_check(bool on) { scan_check_on().store(on, std::memory_order_relaxed); }
ScanCheckCounts scan_check_counts() {
  return {scan_checks_made.load(std::memory_order_relaxed), scan_check_fault_count.load(std::memory_order_relaxed)};
}

void StatementKinds::followed(const Expression& statement) {
  if (!known_ || !scan_check_on().load(std::memory_order_relaxed)) return;
  scan_checks_made.fetch_add(1, std::memory_order_relaxed);
  StatementKinds fresh = *this;
  fresh.scan(statement);
  bool gates_kept = true;
  for (std::size_t i = 0; i < std::size(gates_); ++i) gates_kept = gates_kept && (gate_passed_[i] || !fresh.gate_passed_[i]);
  if ((fresh.kinds_ & ~kinds_).any() || (fresh.traits_ & ~traits_).any() || (fresh.passed_ & ~passed_) != 0 ||
      !gates_kept) {
    scan_check_fault_count.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "quorlane: a followed kind scan missed what a fresh scan finds\n");
  }
}

bool StatementKinds::found_node(PassId id) const {
  return known_ && (pass_gates().node_test[static_cast<std::size_t>(id)] & watched_ & passed_) != 0;
}

bool StatementKinds::lacks_needs(PassId id, const Expression& statement) {
  if (!known_) scan(statement);
  const PassGates& gates = pass_gates();
  const std::size_t at = static_cast<std::size_t>(id);
  if (const NodeTests test = gates.node_test[at] & watched_; test && !(passed_ & test))
    if (!gates.root[at] || !gates.root[at](statement)) return true;
  const bool kind_found = gates.needs[at].empty() || (gates.need_kinds[at] & kinds_).any();
  const bool trait_found = gates.query[at].empty() || (gates.query_traits[at] & traits_).any();
  return !kind_found || !trait_found;
}

namespace {

// run_passes on `kinds`, the caller's scan when `shared`, else the run's own.
Result<Expression> run_passes_on(std::span<const PassId> ids, Expression statement, const PassArgs& args,
                                 StatementKinds& kinds, bool shared) {
  const PassGates& gates = pass_gates();
  // A node test gates a pass only where the scan evaluates it; else the pass searches itself.
  const auto gated = [&](PassId id) {
    const std::size_t at = static_cast<std::size_t>(id);
    return gates.gated[at] || (gates.node_test[at] & kinds.watched()) != 0;
  };
  const bool hooked = pipeline::print_hooks_active();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const PassId id = ids[i];
    const bool gate = gated(id);
    // A lone pass with needs and no scan to share keeps its own test, which stops at the first
    // node it finds.
    if (gate && !shared && !kinds.known() && !(i + 1 < ids.size() && gated(ids[i + 1]))) {
      auto next = run_pass(id, std::move(statement), args);
      if (!next) return next;
      statement = std::move(*next);
      continue;
    }
    if (gate && kinds.lacks_needs(id, statement)) {
      // Skipped: the statement stays where it is; the hooks still see the pass.
      if (hooked) {
        pipeline::print_before(pass_info(id).name, statement);
        pipeline::print_after(pass_info(id).name, statement);
      }
      continue;
    }
    PassNote note;
    auto next = run_or_skip(id, std::move(statement), {args.source, args.target, &kinds}, false, note);
    if (note.changed) {
      if (note.followed && next)
        kinds.followed(*next);
      else
        kinds.forget();
    }
    if (!next) return next;
    statement = std::move(*next);
  }
  return statement;
}

}  // namespace

Result<Expression> run_passes(std::span<const PassId> ids, Expression statement, const PassArgs& args,
                              StatementKinds* seen) {
  // The caller's scan spares building a scan of the run's own, which most runs are given.
  if (seen) return run_passes_on(ids, std::move(statement), args, *seen, true);
  StatementKinds own;
  return run_passes_on(ids, std::move(statement), args, own, false);
}

}  // namespace vernatic

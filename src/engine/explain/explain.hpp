// What a query does, read off the plan the validator made of it: numbered steps, where its
// columns come from and how its tables are joined, cost signals with risk flags, suggestions and
// a one-line summary. Nothing is executed; every text of an expression is written as SQL. The policy guardrails read the same result (`explain`).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::front {
class Front;
}
namespace quorlane::validate {
struct Validation;
}

namespace quorlane::explain {

enum class StepType : std::uint8_t {
#define QL_STEP_TYPE(kind, name) kind,
#include "engine/explain/explain.def"
};
enum class JoinKind : std::uint8_t {
#define QL_JOIN_KIND(kind, name) kind,
#include "engine/explain/explain.def"
};
enum class ComplexityLevel : std::uint8_t {
#define QL_COMPLEXITY(kind, name, lowest) kind,
#include "engine/explain/explain.def"
};
enum class RiskSeverity : std::uint8_t {
#define QL_RISK_SEVERITY(kind, name) kind,
#include "engine/explain/explain.def"
};
enum class SuggestionKind : std::uint8_t {
#define QL_SUGGESTION_KIND(kind, name) kind,
#include "engine/explain/explain.def"
};
// Ordered: a later value ranks higher.
enum class SuggestionPriority : std::uint8_t {
#define QL_SUGGESTION_PRIORITY(kind, name) kind,
#include "engine/explain/explain.def"
};

std::string_view step_type_name(StepType t);
std::string_view join_kind_name(JoinKind k);
std::string_view complexity_name(ComplexityLevel c);
std::string_view risk_severity_name(RiskSeverity s);
std::string_view suggestion_kind_name(SuggestionKind k);
std::string_view suggestion_priority_name(SuggestionPriority p);
ComplexityLevel complexity_level(std::uint64_t score);

struct SortKey {
  std::string column;
  bool ascending = true;
  bool nulls_first = false;
};
template <class W>
void describe(const SortKey& r, W& w) {
  w.field("column", r.column);
  w.field("direction", record::Name{r.ascending ? "asc" : "desc"});
  w.field("nulls_first", r.nulls_first);
}

struct PlanStepEntry;

// One operation; only the fields of its type are written.
struct PlanStep {
  StepType type = StepType::EmptyRelation;
  std::string table;                      // table_scan
  std::vector<std::string> columns_read;  // table_scan
  std::vector<std::string> filters;       // table_scan
  JoinKind join_type = JoinKind::Inner;   // join
  std::string left, right, condition;     // join
  bool cartesian = false;                 // join: every row paired with every row (not written)
  std::string predicate;                  // filter
  std::vector<std::string> group_by;      // aggregate
  std::vector<std::string> functions;     // aggregate
  std::vector<SortKey> sort_keys;         // sort
  std::optional<std::uint64_t> limit;     // limit
  std::optional<std::uint64_t> offset;    // limit
  std::vector<std::string> columns;       // projection
  std::string function;                   // window
  std::vector<std::string> partition_by;  // window
  std::vector<std::string> order_by;      // window
  std::string alias;                      // subquery
  std::vector<PlanStepEntry> inner_steps; // subquery
  bool all = false;                       // union
  std::uint64_t branches = 0;             // union
};

struct PlanStepEntry {
  std::uint64_t step = 0;
  PlanStep operation;
  std::optional<std::string> notes;  // never filled
};

template <class W>
void describe(const PlanStep& r, W& w) {
  w.field("type", record::Name{step_type_name(r.type)});
  switch (r.type) {
    case StepType::TableScan:
      w.field("table", r.table);
      w.field("columns_read", r.columns_read);
      w.field("filters", r.filters);
      break;
    case StepType::Join:
      w.field("join_type", record::Name{join_kind_name(r.join_type)});
      w.field("left", r.left);
      w.field("right", r.right);
      w.field("condition", r.condition);
      break;
    case StepType::Filter: w.field("predicate", r.predicate); break;
    case StepType::Aggregate:
      w.field("group_by", r.group_by);
      w.field("functions", r.functions);
      break;
    case StepType::Sort: w.field("order_by", r.sort_keys); break;
    case StepType::Limit:
      w.field_if_present("limit", r.limit);
      w.field_if_present("offset", r.offset);
      break;
    case StepType::Projection: w.field("columns", r.columns); break;
    case StepType::Window:
      w.field("function", r.function);
      w.field("partition_by", r.partition_by);
      w.field("order_by", r.order_by);
      break;
    case StepType::Subquery:
      w.field("alias", r.alias);
      w.field("inner_steps", r.inner_steps);
      break;
    case StepType::Union:
      w.field("all", r.all);
      w.field("branches", r.branches);
      break;
    case StepType::Distinct:
    case StepType::EmptyRelation: break;
  }
}
template <class W>
void describe(const PlanStepEntry& r, W& w) {
  w.field("step", r.step);
  w.field("operation", r.operation);
  w.field_if_present("notes", r.notes);
}

struct ColumnRef {
  std::string table;
  std::string column;
  friend bool operator==(const ColumnRef&, const ColumnRef&) = default;
};
template <class W>
void describe(const ColumnRef& r, W& w) {
  w.field("table", r.table);
  w.field("column", r.column);
}

// Where an output column comes from. The walk makes only DirectRef (the column of a scan, named by
// the scan's alias, through renames and derived tables) and Expression (written as SQL).
struct LineageSource {
  enum class Type : std::uint8_t { DirectRef, Aggregation, Expression, WindowFunction, Literal };
  Type type = Type::Expression;
  std::string table, column;  // DirectRef
  std::string text;           // the function, expression or value of the others
};
template <class W>
void describe(const LineageSource& r, W& w) {
  using T = LineageSource::Type;
  switch (r.type) {
    case T::DirectRef:
      w.field("type", record::Name{"direct_ref"});
      w.field("table", r.table);
      w.field("column", r.column);
      break;
    case T::Aggregation:
      w.field("type", record::Name{"aggregation"});
      w.field("function", r.text);
      break;
    case T::Expression:
      w.field("type", record::Name{"expression"});
      w.field("expr", r.text);
      break;
    case T::WindowFunction:
      w.field("type", record::Name{"window_function"});
      w.field("function", r.text);
      break;
    case T::Literal:
      w.field("type", record::Name{"literal"});
      w.field("value", r.text);
      break;
  }
}

struct OutputColumnLineage {
  std::string alias;
  LineageSource source;
};
template <class W>
void describe(const OutputColumnLineage& r, W& w) {
  w.field("alias", r.alias);
  w.field("source", r.source);
}

// An ordered pair of column texts: the left input's column first.
using ColumnPair = std::pair<std::string, std::string>;

struct JoinEdge {
  std::string left_table;
  std::string right_table;
  JoinKind join_type = JoinKind::Inner;
  std::vector<ColumnPair> on_columns;
};
template <class W>
void describe(const JoinEdge& r, W& w) {
  w.field("left_table", r.left_table);
  w.field("right_table", r.right_table);
  w.field("join_type", record::Name{join_kind_name(r.join_type)});
  std::vector<std::vector<std::string>> pairs;
  pairs.reserve(r.on_columns.size());
  for (const auto& [l, rr] : r.on_columns) pairs.push_back({l, rr});
  w.field("on_columns", pairs);
}

struct ExplainLineage {
  std::vector<std::string> tables;
  std::vector<ColumnRef> columns_read;
  std::vector<OutputColumnLineage> columns_output;
  std::vector<JoinEdge> join_graph;
};
template <class W>
void describe(const ExplainLineage& r, W& w) {
  w.field("tables", r.tables);
  w.field("columns_read", r.columns_read);
  w.field("columns_output", r.columns_output);
  w.field("join_graph", r.join_graph);
}

struct RiskFlag {
  RiskSeverity severity = RiskSeverity::Info;
  std::string flag;
  std::string detail;
};
template <class W>
void describe(const RiskFlag& r, W& w) {
  w.field("severity", record::Name{risk_severity_name(r.severity)});
  w.field("flag", r.flag);
  w.field("detail", r.detail);
}

struct CostSignals {
  ComplexityLevel complexity = ComplexityLevel::Low;
  std::uint64_t complexity_score = 0;
  std::uint64_t join_count = 0;
  bool has_aggregation = false;
  bool has_subquery = false;
  bool has_window_function = false;
  bool has_limit = false;
  bool has_cross_join = false;
  bool uses_select_star = false;
  bool has_distinct = false;
  bool has_union = false;
  std::uint64_t table_count = 0;
  std::uint64_t filter_count = 0;
  std::vector<std::string> unfiltered_scans;  // in step order, repeats kept
  std::vector<RiskFlag> risk_flags;
};
template <class W>
void describe(const CostSignals& r, W& w) {
  w.field("complexity", record::Name{complexity_name(r.complexity)});
  w.field("complexity_score", r.complexity_score);
  w.field("join_count", r.join_count);
  w.field("has_aggregation", r.has_aggregation);
  w.field("has_subquery", r.has_subquery);
  w.field("has_window_function", r.has_window_function);
  w.field("has_limit", r.has_limit);
  w.field("has_cross_join", r.has_cross_join);
  w.field("uses_select_star", r.uses_select_star);
  w.field("has_distinct", r.has_distinct);
  w.field("has_union", r.has_union);
  w.field("table_count", r.table_count);
  w.field("filter_count", r.filter_count);
  w.field("unfiltered_scans", r.unfiltered_scans);
  w.field("risk_flags", r.risk_flags);
}

struct Suggestion {
  SuggestionKind kind = SuggestionKind::AddFilter;
  std::string message;
  SuggestionPriority priority = SuggestionPriority::Low;
};
template <class W>
void describe(const Suggestion& r, W& w) {
  w.field("kind", record::Name{suggestion_kind_name(r.kind)});
  w.field("message", r.message);
  w.field("priority", record::Name{suggestion_priority_name(r.priority)});
}

struct Explanation {
  std::string summary;
  std::vector<PlanStepEntry> plan_steps;
  ExplainLineage lineage;
  CostSignals cost_signals;
  std::vector<Suggestion> suggestions;  // highest priority first
};
template <class W>
void describe(const Explanation& r, W& w) {
  w.field("summary", r.summary);
  w.field("plan_steps", r.plan_steps);
  w.field("lineage", r.lineage);
  w.field("cost_signals", r.cost_signals);
  w.field("suggestions", r.suggestions);
}

struct ExplainValidation {
  std::uint64_t error_count = 0;
  std::uint64_t warning_count = 0;
  std::vector<validate::ValidationError> errors;
  std::vector<validate::ValidationWarning> warnings;
};
template <class W>
void describe(const ExplainValidation& r, W& w) {
  w.field("error_count", r.error_count);
  w.field("warning_count", r.warning_count);
  w.field("errors", r.errors);
  w.field("warnings", r.warnings);
}

struct ExplainMetadata {
  SqlDialect dialect = SqlDialect::Generic;
  std::uint64_t plan_node_count = 0;
  std::uint64_t analysis_time_ms = 0;
};
template <class W>
void describe(const ExplainMetadata& r, W& w) {
  w.field("dialect", record::Name{sql_dialect_name(r.dialect)});
  w.field("plan_node_count", r.plan_node_count);
  w.field("analysis_time_ms", r.analysis_time_ms);
}

struct ExplainResult {
  bool valid = false;
  std::optional<Explanation> explanation;  // exactly when valid
  ExplainValidation validation;
  ExplainMetadata metadata;
};
template <class W>
void describe(const ExplainResult& r, W& w) {
  w.field("valid", r.valid);
  w.field_if_present("explanation", r.explanation);
  w.field("validation", r.validation);
  w.field("metadata", r.metadata);
}

// --- the entry ---

// Validates `sql` against `schema` in the schema's dialect and explains its plan. Never fails:
// a query that does not validate gives `valid` false, no explanation, and the findings.
ExplainResult explain(std::string_view sql, const schema::SchemaDefinition& schema);
// The same over the call's input, in its schema's dialect.
ExplainResult explain(front::Front& input);
struct ItemName;
// The result for a validation already made in `dialect`, which began at `start`. The output
// columns take the engine's `names` of the query's items, where given.
ExplainResult explain_validation(validate::Validation v, SqlDialect dialect, std::chrono::steady_clock::time_point start,
                                 const std::vector<ItemName>* names = nullptr);

// The explanation of an already planned query.
Explanation explain_plan(const planner::LogicalPlan& plan);

// Whole milliseconds since `start` on the monotonic clock; 0 when it has not moved past it.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

// --- the parts, for the entry and its tests ---

// 1 plus the counts of the inputs; plans inside expressions are not counted.
std::uint64_t count_plan_nodes(const planner::LogicalPlan& plan);

// The same conjuncts as the columns themselves, pointing into `e`.
using ColumnRefPair = std::pair<const planner::Column*, const planner::Column*>;
void collect_equality_columns(const planner::Expr& e, std::vector<ColumnRefPair>& out);

// The column equalities of the filters above a join, and where each column's text stands among
// them: a join finds the ones linking its two sides from the names of its smaller side, so a
// chain of comma joins under one WHERE is read in time linear in the chain. A list is shared by
// the joins below it and extended (copied) only by a filter.
struct EqualityPairs {
  std::vector<ColumnRefPair> columns;
  std::unordered_map<std::string, std::vector<std::size_t>> by_text;
  // The list with the equalities of `predicate` after these.
  static std::shared_ptr<const EqualityPairs> extended(const std::shared_ptr<const EqualityPairs>& above,
                                                       const planner::Expr& predicate);
  // The positions of the equalities with a column of each side, in order.
  std::vector<std::size_t> linking(const planner::LogicalPlan& left, const planner::LogicalPlan& right) const;
};
using SharedPairs = std::shared_ptr<const EqualityPairs>;

// The columns the query reads of each table scan (its subqueries' scans among them): those its
// expressions name and those its wildcards stand for, by the scan's node.
using ScanReads = std::unordered_map<const planner::LogicalPlan*, std::unordered_set<std::string>>;
ScanReads scan_reads(const planner::LogicalPlan& root);

// The steps of `plan` in post-order, numbered from `counter` + 1 as they are emitted.
// `pairs` are the equality pairs of the filters above; `union_under_distinct` is set by a
// plain DISTINCT over a union, the plan of UNION without ALL. A scan's step lists the columns
// the query reads of it (scan_reads).
std::vector<PlanStepEntry> collect_plan_steps(const planner::LogicalPlan& plan, std::uint64_t& counter,
                                              const SharedPairs& pairs, bool union_under_distinct);

// The planner's join type, except that an inner join with neither keys nor filter is a cross
// join unless one of `pairs` links a column of each side or its right side reads the left.
JoinKind classify_join(const planner::LogicalPlan& join, const SharedPairs& pairs);
// Whether an outer join pairs every row of one side with every row of the other: no keys, a
// condition always true and a right side that does not read the left. (An inner one is a cross
// join by classify_join.)
bool pairs_every_row(const planner::LogicalPlan& join);

// The outer joins of `root` and of its subqueries that the conditions above them make inner,
// as PostgreSQL plans them: a LEFT JOIN whose right side's NULL rows a WHERE (or the condition
// of an inner join above) rejects keeps only matched rows, and a FULL JOIN keeps the side whose
// rows it does not reject. Each join's node with the kind it plans as.
using PlannedJoinKinds = std::map<const planner::LogicalPlan*, JoinKind>;
PlannedJoinKinds planned_join_kinds(const planner::LogicalPlan& root);
// `kind` as `planned` has it for the join, where it has one.
JoinKind planned_kind(const planner::LogicalPlan& join, JoinKind kind, const PlannedJoinKinds& planned);

// Appends the (left, right) column texts of each column = column conjunct of an AND chain.
void collect_equality_pairs(const planner::Expr& e, std::vector<ColumnPair>& out);

// The plans of the EXISTS, IN and scalar subqueries in `e`, through aliases, binary operators,
// NOT, casts and CASE.
void collect_subquery_plans(const planner::Expr& e, std::vector<planner::PlanPtr>& out);
// The subqueries of every expression a plan node holds (not its inputs'), which run before its step.
std::vector<planner::PlanPtr> node_subquery_plans(const planner::LogicalPlan& plan);

// The steps in pre-order: each step, then the flattened inner steps of a subquery step. The
// result points into `steps`.
std::vector<const PlanStepEntry*> flatten_plan_steps(const std::vector<PlanStepEntry>& steps);

// A column's text: its name, or the qualifier and the name joined by ".".
std::string column_text(const planner::Column& c);

struct FilterCoverage {
  std::vector<std::string> filtered;  // tables a single-table WHERE conjunct restricts, each once
  std::uint64_t scan_count = 0;
  std::uint64_t filter_count = 0;  // predicate leaves over all filters
};
FilterCoverage filter_coverage(const planner::LogicalPlan& plan);
// NOT counts its operand, AND and OR the sum of theirs, anything else 1.
std::uint64_t count_predicate_leaves(const planner::Expr& e);

CostSignals cost_signals(const std::vector<PlanStepEntry>& steps, const FilterCoverage& coverage);
// Whether a projected column's display text is a wildcard (`*`, `t.*`, `* EXCEPT (a)`).
bool is_star_column(std::string_view text);
std::vector<Suggestion> suggestions(const CostSignals& signals, const std::vector<PlanStepEntry>& steps);
// `written` is the table a write statement writes (none for a query).
std::string summary(const ExplainLineage& lineage, const CostSignals& signals, const std::string* written = nullptr);

ExplainLineage analyze_plan(const planner::LogicalPlan& plan);

// The name the dialect's engine gives each select item of the one query `input` holds, where
// it differs from the planner's (none where it is the planner's or unknown); a wildcard names
// none. Read before validation, which may take the reading.
struct ItemName {
  bool wildcard = false;
  std::optional<std::string> name;
};
using ItemNames = std::vector<ItemName>;
ItemNames engine_item_names(front::Front& input, SqlDialect dialect);
// The items' names over `count` output columns, a wildcard standing for the columns the others leave.
std::vector<std::optional<std::string>> placed_names(const ItemNames& items, std::size_t count);

}  // namespace quorlane::explain

// The judgement parts of an explanation: which tables a WHERE restricts, the cost signals and
// risk flags, the suggestions and the summary sentence. Heuristics over the unexecuted plan.
#include <algorithm>
#include <cctype>
#include <set>

#include <fmt/format.h>

#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/explain/explain.hpp"
#include "engine/planner/plan/utils.hpp"
#include "sql/stack.hpp"

namespace quorlane::explain {

namespace pl = planner;

// Counts the single conditions under AND, OR and NOT: `NOT (a = 1 OR b = 2) AND c = 3` gives 3.
// Anything else counts as one, however large, so an expression without these operators returns 1
// and never 0.
std::uint64_t count_predicate_leaves(const pl::Expr& e) {
  return vernatic::maybe_grow([&]() -> std::uint64_t {
    if (const auto* n = e.as<pl::Not>()) return count_predicate_leaves(*n->expr);
    const auto* b = e.as<pl::BinaryExpr>();
    if (!b || (b->op != pl::Operator::And && b->op != pl::Operator::Or)) return 1;
    // In `a AND (b OR c)` the split on AND yields `a` and the OR group. The group then recurses
    // with its own operator and adds 2, for a sum of 3.
    std::uint64_t sum = 0;
    // A chain of one operator is counted as a list, so long chains do not recurse.
    for (const pl::ExprPtr& side : {b->left, b->right})
      for (const pl::ExprPtr& operand : pl::split_binary(side, b->op)) sum += count_predicate_leaves(*operand);
    return sum;
  });
}

namespace {

// Looks down through projections and aliases only, so a filter on grouped rows (a HAVING) is
// recognised even when a projection sits between. A join or another filter on the way ends the
// search with false.
bool feeds_from_aggregate(const pl::LogicalPlan& plan) {
  if (plan.is<pl::plan::Aggregate>()) return true;
  if (plan.is<pl::plan::Projection>() || plan.is<pl::plan::SubqueryAlias>()) {
    std::vector<pl::PlanPtr> inputs = plan.inputs();
    return inputs.size() == 1 && feeds_from_aggregate(*inputs.front());
  }
  return false;
}

// `pairs` resolves a column's qualifier to its table, while `tables` holds each table once however
// many aliases read it.
struct ScanNames {
  std::vector<std::pair<std::string, std::string>> pairs;  // (name a qualifier may use, table)
  std::set<std::string> tables;
};

// Follows plan inputs only, not subqueries inside expressions. An alias over anything but a scan
// adds no name of its own: the walk goes on to the scans beneath it.
void collect_scan_aliases(const pl::LogicalPlan& plan, ScanNames& out) {
  vernatic::maybe_grow([&] {
    if (const auto* scan = plan.as<pl::plan::TableScan>()) {
      const std::string& t = scan->table_name.table();
      out.pairs.emplace_back(t, t);
      out.tables.insert(t);
      return;
    }
    if (const auto* alias = plan.as<pl::plan::SubqueryAlias>()) {
      if (const auto* scan = alias->input->as<pl::plan::TableScan>()) {
        out.pairs.emplace_back(alias->alias.table(), scan->table_name.table());
        out.tables.insert(scan->table_name.table());
        // Stopping here keeps the bare table name out: `orders o` is registered as `o` alone, not
        // also as `orders`.
        return;
      }
    }
    for (const pl::PlanPtr& input : plan.inputs()) collect_scan_aliases(*input, out);
  });
}

bool contains_kind(const pl::Expr& e, pl::ExprKind kind) {
  bool found = false;
  pl::visit(e, [&](const pl::Expr& n) {
    if (n.kind() != kind) return pl::Recursion::Continue;
    found = true;
    return pl::Recursion::Stop;
  });
  return found;
}

// Credits a table as filtered when one conjunct reads columns of that table alone. In `o.n > 1 AND
// o.id = c.id` the first conjunct credits the table behind `o`, the second credits none because it
// spans two. Conditions on aggregated rows are passed over, since they do not restrict what a scan
// reads.
void mark_filtered(const pl::plan::Filter& filter, FilterCoverage& out) {
  if (feeds_from_aggregate(*filter.input) || contains_kind(*filter.predicate, pl::ExprKind::AggregateFunction)) return;
  ScanNames scans;
  collect_scan_aliases(*filter.input, scans);
  // Points into `scans.tables`, which must not change while the loop below runs. A self join still
  // counts as one table here.
  const std::string* single = scans.tables.size() == 1 ? &*scans.tables.begin() : nullptr;
  for (const pl::ExprPtr& conjunct : pl::split_conjunction(filter.predicate)) {
    std::set<std::string> tables;
    bool unresolved = false;
    for (const pl::Column& c : pl::expr_columns(*conjunct)) {
      // An unqualified column can be placed only when there is one table below. Otherwise it adds
      // nothing, and a conjunct made only of such columns credits no table.
      if (!c.relation) {
        if (single) tables.insert(*single);
        continue;
      }
      auto it = std::find_if(scans.pairs.begin(), scans.pairs.end(),
                             [&](const auto& p) { return p.first == c.relation->table(); });
      if (it == scans.pairs.end()) {
        unresolved = true;
        break;
      }
      tables.insert(it->second);
    }
    // A conjunct without columns, such as `1 = 1`, leaves `tables` empty and credits nothing. One
    // with an outer reference depends on the enclosing query's row, so it is not counted as a
    // restriction of the table by itself.
    if (unresolved || tables.size() != 1 || contains_kind(*conjunct, pl::ExprKind::OuterReferenceColumn)) continue;
    const std::string& t = *tables.begin();
    // Tables are recorded by name, not by alias, so a condition on one side of a self join marks
    // the table for both sides.
    if (std::find(out.filtered.begin(), out.filtered.end(), t) == out.filtered.end()) out.filtered.push_back(t);
  }
}

void coverage_walk(const pl::LogicalPlan& plan, FilterCoverage& out) {
  vernatic::maybe_grow([&] {
    if (plan.is<pl::plan::TableScan>()) ++out.scan_count;
    if (const auto* filter = plan.as<pl::plan::Filter>()) {
      // Counted before `mark_filtered` decides anything, so conditions on aggregated rows add to
      // `filter_count` although they credit no table.
      out.filter_count += count_predicate_leaves(*filter->predicate);
      mark_filtered(*filter, out);
    }
    // Subqueries held in this node's expressions are not among its inputs, so they are walked
    // separately. Their filters are matched against the scans beneath them, not against the outer
    // query's.
    for (const pl::PlanPtr& sub : node_subquery_plans(plan)) coverage_walk(*sub, out);
    for (const pl::PlanPtr& input : plan.inputs()) coverage_walk(*input, out);
  });
}

// An aggregate without grouping keys does not count.
bool any_grouped_aggregate(const std::vector<const PlanStepEntry*>& flat) {
  return std::any_of(flat.begin(), flat.end(), [](const PlanStepEntry* e) {
    return e->operation.type == StepType::Aggregate && !e->operation.group_by.empty();
  });
}

// The letters and digits of any script, as in a qualified name.
bool name_char(std::string_view text, std::size_t& i) {
  // `std::isalnum` is undefined for negative values, which a plain char holds for non-ASCII bytes
  // on some platforms.
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return std::isalnum(c) || c == '.' || c == '_';
  }
  return base::unicode::is_alphanumeric(base::decode_utf8(text, i));
}

struct RiskRow {
  RiskSeverity severity;
  std::string_view flag;
  std::string_view detail;
};
// Expanded from the same list as `kRisks`, so an enumerator's value is the index of its row. Both
// expansions must keep the same order.
enum class Risk : std::uint8_t {
#define QL_RISK_FLAG(kind, flag, severity, detail) kind,
#include "engine/explain/explain.def"
};
constexpr RiskRow kRisks[] = {
#define QL_RISK_FLAG(kind, flag, severity, detail) {RiskSeverity::severity, flag, detail},
#include "engine/explain/explain.def"
};
RiskFlag risk(Risk r, std::string_view arg = {}) {
  const RiskRow& row = kRisks[static_cast<std::size_t>(r)];
  // The detail text comes from a table, so its format is checked at run time, not at compile time.
  // A text without a placeholder ignores `arg`.
  return {row.severity, std::string(row.flag), fmt::format(fmt::runtime(row.detail), arg)};
}

struct SuggestionRow {
  SuggestionKind kind;
  SuggestionPriority priority;
  std::string_view message;
};
constexpr SuggestionRow kSuggestions[] = {
#define QL_SUGGESTION(kind, priority, message) {SuggestionKind::kind, SuggestionPriority::priority, message},
#include "engine/explain/explain.def"
};
Suggestion suggest(SuggestionKind kind, std::string_view arg = {}) {
  for (const SuggestionRow& row : kSuggestions)
    if (row.kind == kind) return {kind, fmt::format(fmt::runtime(row.message), arg), row.priority};
  // Reached only for a kind that has no row in the table: the message is then empty.
  return {kind, {}, SuggestionPriority::Low};
}

}  // namespace

FilterCoverage filter_coverage(const pl::LogicalPlan& plan) {
  FilterCoverage out;
  coverage_walk(plan, out);
  return out;
}

// Accepts `*`, `o.*` and a star followed by a space and more text. `count(*)` is refused because
// the star must lead the trimmed text.
bool is_star_column(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  const std::size_t dot_star = text.find(".*");
  if (dot_star != std::string_view::npos && dot_star > 0) {
    std::string_view head = text.substr(0, dot_star);
    bool name = true;
    // `name_char` advances `i` itself, past a whole character. In `count(o.*)` the parenthesis
    // ends the check, so the prefix stays and the text is no star; in `2.*x` the prefix goes, but
    // `*x` still fails the last test.
    for (std::size_t i = 0; i < head.size() && name;) name = name_char(head, i);
    if (name) text = text.substr(dot_star + 1);
  }
  return text == "*" || text.starts_with("* ");
}

// `steps` and `coverage` must describe the same plan, because scans listed in the one are looked
// up by table name in the other.
CostSignals cost_signals(const std::vector<PlanStepEntry>& steps, const FilterCoverage& coverage) {
  CostSignals s;
  std::vector<std::string> tables;
  const std::vector<const PlanStepEntry*> flat = flatten_plan_steps(steps);
  for (const PlanStepEntry* entry : flat) {
    const PlanStep& op = entry->operation;
    switch (op.type) {
      case StepType::TableScan: tables.push_back(op.table); break;
      case StepType::Join:
        ++s.join_count;
        if (op.join_type == JoinKind::Cross || op.cartesian) s.has_cross_join = true;
        break;
      case StepType::Aggregate: s.has_aggregation = true; break;
      case StepType::Limit: s.has_limit = true; break;
      case StepType::Projection:
        if (std::any_of(op.columns.begin(), op.columns.end(), is_star_column)) s.uses_select_star = true;
        break;
      case StepType::Window: s.has_window_function = true; break;
      case StepType::Subquery: s.has_subquery = true; break;
      case StepType::Union: s.has_union = true; break;
      case StepType::Distinct: s.has_distinct = true; break;
      case StepType::Filter:
      case StepType::Sort:
      case StepType::EmptyRelation: break;
    }
  }
  // `tables` has one entry per scan; the set counts a self-joined table once.
  s.table_count = std::set<std::string>(tables.begin(), tables.end()).size();
  s.filter_count = coverage.filter_count;
  for (const std::string& t : tables)
    if (std::find(coverage.filtered.begin(), coverage.filtered.end(), t) == coverage.filtered.end())
      s.unfiltered_scans.push_back(t);

  // Three conditions on two joined tables with an aggregation score 3 + 2 + 2 + 1 = 8.
  s.complexity_score = s.filter_count + s.table_count + 2 * s.join_count + (s.has_aggregation ? 1 : 0) +
                       (s.has_subquery ? 3 : 0) + (s.has_window_function ? 2 : 0) + (s.has_cross_join ? 5 : 0) +
                       (s.has_distinct ? 1 : 0) + (s.has_union ? 2 : 0);
  s.complexity = complexity_level(s.complexity_score);

  if (s.has_cross_join) s.risk_flags.push_back(risk(Risk::CrossJoin));
  if (s.unfiltered_scans.size() > 1)
    s.risk_flags.push_back(risk(Risk::MultipleUnfilteredScans, fmt::format("{}", fmt::join(s.unfiltered_scans, ", "))));
  // `scan_count` counts scans, not distinct tables, so a table read twice is enough.
  if (!s.has_limit && (coverage.scan_count >= 2 || s.join_count >= 1)) s.risk_flags.push_back(risk(Risk::NoLimitMultiTable));
  if (s.has_distinct && any_grouped_aggregate(flat)) s.risk_flags.push_back(risk(Risk::RedundantDistinct));
  return s;
}

std::vector<Suggestion> suggestions(const CostSignals& signals, const std::vector<PlanStepEntry>& steps) {
  std::vector<Suggestion> out;
  // A query on a single table gets neither filter nor limit advice.
  if (signals.table_count >= 2) {
    for (const std::string& t : signals.unfiltered_scans) out.push_back(suggest(SuggestionKind::AddFilter, t));
    if (!signals.has_limit) out.push_back(suggest(SuggestionKind::AddLimit));
  }
  if (signals.has_cross_join) out.push_back(suggest(SuggestionKind::AvoidCrossJoin));
  if (signals.uses_select_star) out.push_back(suggest(SuggestionKind::RemoveSelectStar));
  if (signals.has_distinct && any_grouped_aggregate(flatten_plan_steps(steps)))
    out.push_back(suggest(SuggestionKind::RemoveRedundantDistinct));
  // Puts the higher priority values first; the stable sort keeps the order of insertion among
  // equals.
  std::stable_sort(out.begin(), out.end(), [](const Suggestion& a, const Suggestion& b) { return a.priority > b.priority; });
  return out;
}

// A null `written` means a query that only reads, giving for example "aggregate query reading from
// 2 tables with 1 join using DISTINCT".
std::string summary(const ExplainLineage& lineage, const CostSignals& signals, const std::string* written) {
  std::string out;
  if (written) {
    // A write's tables hold its target: what it uses beyond that is what it reads.
    out = fmt::format("write to table '{}'", *written);
    if (lineage.tables.size() > 1) out += fmt::format(" using {} tables", lineage.tables.size());
  } else {
    out = signals.has_aggregation ? "aggregate query" : "SELECT query";
    switch (lineage.tables.size()) {
      case 0: out += " with no tables"; break;
      case 1: out += fmt::format(" reading from table '{}'", lineage.tables.front()); break;
      default: out += fmt::format(" reading from {} tables", lineage.tables.size()); break;
    }
  }
  if (signals.join_count >= 1) out += fmt::format(" with {} join{}", signals.join_count, signals.join_count == 1 ? "" : "s");
  std::vector<std::string_view> uses;
  if (signals.has_window_function) uses.push_back("window functions");
  if (signals.has_subquery) uses.push_back("subqueries");
  if (signals.has_distinct) uses.push_back("DISTINCT");
  if (signals.has_union) uses.push_back("UNION");
  if (!uses.empty()) out += fmt::format(" using {}", fmt::join(uses, ", "));
  return out;
}

}  // namespace quorlane::explain

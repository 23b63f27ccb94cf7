// The numbered steps of a plan, and the small readings of plans and expressions the other
// parts of an explanation share.
#include <algorithm>
#include <chrono>
#include <set>

#include "engine/explain/explain.hpp"
#include "engine/front/front.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/safety/constant.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/validate/shown_sql.hpp"
#include "engine/validate/validator.hpp"
#include "sql/stack.hpp"

namespace quorlane::explain {

namespace pl = planner;

std::string_view step_type_name(StepType t) {
  switch (t) {
#define QL_STEP_TYPE(kind, name) \
  case StepType::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
std::string_view join_kind_name(JoinKind k) {
  switch (k) {
#define QL_JOIN_KIND(kind, name) \
  case JoinKind::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
std::string_view complexity_name(ComplexityLevel c) {
  switch (c) {
#define QL_COMPLEXITY(kind, name, lowest) \
  case ComplexityLevel::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
std::string_view risk_severity_name(RiskSeverity s) {
  switch (s) {
#define QL_RISK_SEVERITY(kind, name) \
  case RiskSeverity::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
std::string_view suggestion_kind_name(SuggestionKind k) {
  switch (k) {
#define QL_SUGGESTION_KIND(kind, name) \
  case SuggestionKind::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
std::string_view suggestion_priority_name(SuggestionPriority p) {
  switch (p) {
#define QL_SUGGESTION_PRIORITY(kind, name) \
  case SuggestionPriority::kind: return name;
#include "engine/explain/explain.def"
  }
  return {};
}
ComplexityLevel complexity_level(std::uint64_t score) {
  constexpr std::uint64_t kLowest[] = {
#define QL_COMPLEXITY(kind, name, lowest) lowest,
#include "engine/explain/explain.def"
  };
  std::size_t level = 0;
  while (level + 1 < std::size(kLowest) && score >= kLowest[level + 1]) ++level;
  return static_cast<ComplexityLevel>(level);
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string column_text(const pl::Column& c) { return c.flat_name(); }

namespace {

std::set<std::string> schema_column_names(const pl::LogicalPlan& plan) {
  std::set<std::string> names;
  for (const pl::QualifiedField& f : plan.schema().fields()) {
    names.insert(f.field.name());
    if (f.qualifier) names.insert(f.flat_name());
  }
  return names;
}

}  // namespace

std::uint64_t count_plan_nodes(const pl::LogicalPlan& plan) {
  return vernatic::maybe_grow([&] {
    std::uint64_t n = 1;
    for (const pl::PlanPtr& input : plan.inputs()) n += count_plan_nodes(*input);
    return n;
  });
}

void collect_equality_columns(const pl::Expr& e, std::vector<ColumnRefPair>& out) {
  // An AND chain of any bracketing reads as its operands left to right; nothing else is
  // descended into.
  const pl::BinaryExpr* top = e.as<pl::BinaryExpr>();
  if (top && top->op == pl::Operator::And) {
    for (const pl::ExprPtr& side : {top->left, top->right})
      for (const pl::ExprPtr& term : pl::split_binary(side, pl::Operator::And)) collect_equality_columns(*term, out);
    return;
  }
  if (!top || top->op != pl::Operator::Eq) return;
  // A column converted to the other side's type (an INT key met by a BIGINT) links the rows as
  // the column does.
  const auto column = [](const pl::ExprPtr& side) {
    const pl::Expr* x = side.get();
    while (const auto* c = x->as<pl::Cast>()) x = c->expr.get();
    return x->as<pl::Column>();
  };
  const auto* l = column(top->left);
  const auto* r = column(top->right);
  if (l && r) out.emplace_back(l, r);
}

SharedPairs EqualityPairs::extended(const SharedPairs& above, const pl::Expr& predicate) {
  auto out = std::make_shared<EqualityPairs>();
  if (above) out->columns = above->columns;
  collect_equality_columns(predicate, out->columns);
  for (std::size_t i = 0; i < out->columns.size(); ++i) {
    const auto& [l, r] = out->columns[i];
    const std::string lt = column_text(*l), rt = column_text(*r);
    out->by_text[lt].push_back(i);
    if (rt != lt) out->by_text[rt].push_back(i);
  }
  return out;
}

std::vector<std::size_t> EqualityPairs::linking(const pl::LogicalPlan& left, const pl::LogicalPlan& right) const {
  const bool left_smaller = left.schema().size() <= right.schema().size();
  const pl::LogicalPlan& small = left_smaller ? left : right;
  const pl::PlanSchema& big = (left_smaller ? right : left).schema();
  const std::set<std::string> names = schema_column_names(small);
  const auto in_big = [&](const pl::Column& c) { return big.match_count(c.relation, c.name).count > 0; };
  std::vector<std::size_t> found;
  for (const std::string& name : names) {
    const auto it = by_text.find(name);
    if (it == by_text.end()) continue;
    for (std::size_t i : it->second) {
      const auto& [l, r] = columns[i];
      if ((names.count(column_text(*l)) && in_big(*r)) || (names.count(column_text(*r)) && in_big(*l)))
        found.push_back(i);
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void collect_equality_pairs(const pl::Expr& e, std::vector<ColumnPair>& out) {
  std::vector<ColumnRefPair> columns;
  collect_equality_columns(e, columns);
  for (const auto& [l, r] : columns) out.emplace_back(column_text(*l), column_text(*r));
}

void collect_subquery_plans(const pl::Expr& e, std::vector<pl::PlanPtr>& out) {
  // Wherever it stands in the expression: a call's argument, a CASE, a BETWEEN, an IN list.
  pl::visit(e, [&](const pl::Expr& x) {
    if (const pl::Subquery* sq = pl::subquery_of(x); sq && sq->plan) out.push_back(sq->plan);
    return pl::Recursion::Continue;
  });
}

std::vector<pl::PlanPtr> node_subquery_plans(const pl::LogicalPlan& plan) {
  std::vector<pl::PlanPtr> subs;
  plan.visit([&](const auto& n) {
    std::decay_t<decltype(n)>::exprs_of(n, [&](const pl::ExprPtr& e) {
      if (e) collect_subquery_plans(*e, subs);
    });
  });
  return subs;
}

std::vector<const PlanStepEntry*> flatten_plan_steps(const std::vector<PlanStepEntry>& steps) {
  std::vector<const PlanStepEntry*> out;
  // Subquery nesting is bounded by the parser's nesting limit, but an explicit stack costs
  // nothing and keeps hand-built step lists safe too.
  std::vector<std::pair<const std::vector<PlanStepEntry>*, std::size_t>> stack{{&steps, 0}};
  while (!stack.empty()) {
    auto& [list, i] = stack.back();
    if (i == list->size()) {
      stack.pop_back();
      continue;
    }
    const PlanStepEntry& entry = (*list)[i++];
    out.push_back(&entry);
    if (entry.operation.type == StepType::Subquery) stack.emplace_back(&entry.operation.inner_steps, 0);
  }
  return out;
}

namespace {

JoinKind kind_of(pl::JoinType t) {
  switch (t) {
    case pl::JoinType::Inner:
    case pl::JoinType::LeftMark: return JoinKind::Inner;
    case pl::JoinType::Left: return JoinKind::Left;
    case pl::JoinType::Right: return JoinKind::Right;
    case pl::JoinType::Full: return JoinKind::Full;
    case pl::JoinType::LeftSemi: return JoinKind::LeftSemi;
    case pl::JoinType::RightSemi: return JoinKind::RightSemi;
    case pl::JoinType::LeftAnti: return JoinKind::LeftAnti;
    case pl::JoinType::RightAnti: return JoinKind::RightAnti;
  }
  return JoinKind::Inner;
}

std::optional<std::string> step_input_name(const pl::LogicalPlan& plan) {
  if (const auto* scan = plan.as<pl::plan::TableScan>()) return scan->table_name.table();
  if (const auto* alias = plan.as<pl::plan::SubqueryAlias>()) return alias->alias.table();
  if (plan.is<pl::plan::Join>()) return std::nullopt;
  std::vector<pl::PlanPtr> inputs = plan.inputs();
  if (inputs.size() == 1) return step_input_name(*inputs.front());
  return std::nullopt;
}

// A literal of an integer type, not null, that fits the unsigned field.
std::optional<std::uint64_t> row_count(const pl::ExprPtr& e) {
  if (!e) return std::nullopt;
  const auto* literal = e->as<pl::Literal>();
  if (!literal || literal->value.is_null() || !literal->value.data_type().is_integer()) return std::nullopt;
  if (auto u = literal->value.as_uint64()) return u;
  if (auto s = literal->value.as_int64(); s && *s >= 0) return static_cast<std::uint64_t>(*s);
  return std::nullopt;
}

std::vector<std::string> displays(const std::vector<pl::ExprPtr>& exprs, const pl::LogicalPlan& reading) {
  std::vector<std::string> out;
  out.reserve(exprs.size());
  for (const pl::ExprPtr& e : exprs) out.push_back(pl::sql_display(*e, reading));
  return out;
}

class StepWalk {
 public:
  StepWalk(std::uint64_t& counter, const pl::LogicalPlan& root)
      : counter_(counter), planned_(planned_join_kinds(root)), reads_(scan_reads(root)) {}

  std::vector<PlanStepEntry> walk(const pl::LogicalPlan& plan, const SharedPairs& pairs, bool under) {
    std::vector<PlanStepEntry> out;
    walk_into(plan, pairs, under, out);
    return out;
  }

  // Appends to the caller's list, so that a long chain of joins does not move its steps up
  // once per level.
  void walk_into(const pl::LogicalPlan& plan, const SharedPairs& pairs, bool under,
                 std::vector<PlanStepEntry>& out) {
    vernatic::maybe_grow([&] { node(plan, pairs, under, out); });
  }

 private:
  void emit(std::vector<PlanStepEntry>& out, PlanStep step) {
    PlanStepEntry entry;
    entry.step = ++counter_;
    entry.operation = std::move(step);
    out.push_back(std::move(entry));
  }

  // A subquery's steps, nested in its own step. Past kMaxStepNesting levels they follow in the
  // enclosing list instead, numbered as ever: a reader of the record (Python's repr among them)
  // walks it by recursion, and a chain of a thousand CTEs must stay printable.
  static constexpr std::size_t kMaxStepNesting = 150;
  std::vector<PlanStepEntry> inner_walk(const pl::LogicalPlan& plan) {
    ++nesting_;
    std::vector<PlanStepEntry> inner = walk(plan, nullptr, false);
    --nesting_;
    return inner;
  }

  void emit_subquery_steps(const std::vector<pl::PlanPtr>& plans, std::vector<PlanStepEntry>& out) {
    for (const pl::PlanPtr& p : plans) {
      PlanStep s;
      s.type = StepType::Subquery;
      s.alias = "<subquery>";
      s.inner_steps = inner_walk(*p);
      if (nesting_ >= kMaxStepNesting) {
        for (PlanStepEntry& e : s.inner_steps) out.push_back(std::move(e));
        continue;
      }
      emit(out, std::move(s));
    }
  }

  void node(const pl::LogicalPlan& plan, const SharedPairs& pairs, bool under, std::vector<PlanStepEntry>& out) {
    if (const auto* alias = plan.as<pl::plan::SubqueryAlias>()) {
      std::vector<PlanStepEntry> inner = inner_walk(*alias->input);
      // A derived table the planner's rewrites made (QUALIFY's) is no subquery of the query's.
      if (alias->input->is<pl::plan::TableScan>() || alias->alias.table().rfind("__quorlane_", 0) == 0 ||
          nesting_ >= kMaxStepNesting) {
        for (PlanStepEntry& e : inner) out.push_back(std::move(e));
        return;
      }
      PlanStep s;
      s.type = StepType::Subquery;
      s.alias = alias->alias.table();
      s.inner_steps = std::move(inner);
      emit(out, std::move(s));
      return;
    }
    if (const auto* join = plan.as<pl::plan::Join>()) {
      walk_into(*join->left, pairs, false, out);
      walk_into(*join->right, pairs, false, out);
      PlanStep s;
      s.type = StepType::Join;
      s.left = step_input_name(*join->left).value_or("left_input");
      s.right = step_input_name(*join->right).value_or("right_input");
      s.join_type = planned_kind(plan, classify_join(plan, pairs), planned_);
      // An outer join on a condition always true pairs every row with every row as a cross join
      // does; it only keeps its preserved side's rows when the other has none.
      s.cartesian = s.join_type == JoinKind::Cross || pairs_every_row(plan);
      std::string condition;
      for (const auto& [l, r] : join->on) {
        if (!condition.empty()) condition += " AND ";
        condition += pl::sql_display(*l);
        condition += " = ";
        condition += pl::sql_display(*r);
      }
      if (join->filter) {
        if (!condition.empty()) condition += " AND ";
        condition += pl::sql_display(*join->filter);
      }
      s.condition = condition.empty() ? "no condition" : std::move(condition);
      // An IN, EXISTS or scalar subquery in the condition runs before the join that tests it.
      emit_subquery_steps(node_subquery_plans(plan), out);
      emit(out, std::move(s));
      return;
    }

    SharedPairs passed;
    if (const auto* filter = plan.as<pl::plan::Filter>()) passed = EqualityPairs::extended(pairs, *filter->predicate);
    bool flag = false;
    if (const auto* d = plan.as<pl::plan::Distinct>())
      flag = d->form == pl::plan::Distinct::Form::All && d->input->is<pl::plan::Union>();
    for (const pl::PlanPtr& input : plan.inputs()) walk_into(*input, passed, flag, out);
    emit_subquery_steps(node_subquery_plans(plan), out);

    PlanStep s;
    plan.visit([&](const auto& n) {
      using T = std::decay_t<decltype(n)>;
      namespace p = pl::plan;
      if constexpr (std::is_same_v<T, p::Projection>) {
        s.type = StepType::Projection;
        s.columns = displays(n.exprs, *n.input);
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Filter>) {
        s.type = StepType::Filter;
        s.predicate = pl::sql_display(*n.predicate, *n.input);
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Window>) {
        // One step per call the node computes: calls over one window share a node.
        bool emitted = false;
        for (const pl::ExprPtr& e : n.window_exprs) {
          const auto* wf = e->as<pl::WindowFunction>();
          if (!wf) continue;
          PlanStep w;
          w.type = StepType::Window;
          w.function = pl::sql_display(*e, *n.input);
          w.partition_by = displays(wf->partition_by, *n.input);
          for (const pl::SortExpr& o : wf->order_by) w.order_by.push_back(pl::sql_display(*o.expr, *n.input));
          emit(out, std::move(w));
          emitted = true;
        }
        if (!emitted) {
          s.type = StepType::Window;
          if (!n.window_exprs.empty()) s.function = pl::sql_display(*n.window_exprs.back(), *n.input);
          emit(out, std::move(s));
        }
      } else if constexpr (std::is_same_v<T, p::Aggregate>) {
        s.type = StepType::Aggregate;
        s.group_by = displays(n.group_exprs, *n.input);
        s.functions = displays(n.aggr_exprs, *n.input);
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Sort>) {
        s.type = StepType::Sort;
        for (const pl::SortExpr& o : n.exprs) s.sort_keys.push_back({pl::sql_display(*o.expr, *n.input), o.asc, o.nulls_first});
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Limit>) {
        s.type = StepType::Limit;
        s.limit = row_count(n.fetch);
        s.offset = row_count(n.skip);
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Union>) {
        s.type = StepType::Union;
        s.all = !under;
        s.branches = n.branches.size();
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::Distinct>) {
        s.type = StepType::Distinct;
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::EmptyRelation>) {
        s.type = StepType::EmptyRelation;
        emit(out, std::move(s));
      } else if constexpr (std::is_same_v<T, p::TableScan>) {
        s.type = StepType::TableScan;
        s.table = n.table_name.table();
        if (const auto read = reads_.find(&plan); read != reads_.end())
          for (const pl::QualifiedField& f : plan.schema().fields())
            if (read->second.count(f.field.name())) s.columns_read.push_back(f.field.name());
        s.filters = displays(n.filters, plan);
        emit(out, std::move(s));
      }
      // Every other kind only passes on the steps of its inputs.
    });
  }

  std::uint64_t& counter_;
  std::size_t nesting_ = 0;  // subquery steps open around the step being walked
  PlannedJoinKinds planned_;  // the outer joins the filters above make inner
  ScanReads reads_;
};

}  // namespace

std::vector<PlanStepEntry> collect_plan_steps(const pl::LogicalPlan& plan, std::uint64_t& counter,
                                              const SharedPairs& pairs, bool union_under_distinct) {
  return StepWalk(counter, plan).walk(plan, pairs, union_under_distinct);
}

namespace {

// The conditions in force above a node of a FROM: its filters, and the conditions of the joins
// that keep only matched rows of the node's side. Shared tails, so a long chain copies nothing.
struct Condition {
  pl::ExprPtr predicate;
  std::shared_ptr<const Condition> next;
  std::size_t depth = 1;
};
using Conditions = std::shared_ptr<const Condition>;

Conditions with(Conditions above, pl::ExprPtr predicate) {
  if (!predicate) return above;
  // Past this many, the oldest no longer make a join below inner: the reading stays linear.
  constexpr std::size_t kMost = 64;
  const std::size_t depth = above ? above->depth + 1 : 1;
  if (depth > kMost) return above;
  return std::make_shared<const Condition>(Condition{std::move(predicate), std::move(above), depth});
}

// A join's condition as one predicate: its keys as equalities, and its filter.
pl::ExprPtr join_condition(const pl::plan::Join& j) {
  std::vector<pl::ExprPtr> terms;
  for (const auto& [l, r] : j.on) terms.push_back(pl::binary(l, pl::Operator::Eq, r));
  if (j.filter) terms.push_back(j.filter);
  return pl::conjunction(terms);
}

}  // namespace

PlannedJoinKinds planned_join_kinds(const pl::LogicalPlan& root) {
  PlannedJoinKinds out;
  struct Item {
    const pl::LogicalPlan* node;
    Conditions above;
  };
  std::vector<Item> todo{{&root, nullptr}};
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    const pl::LogicalPlan& n = *it.node;
    // A subquery's FROM has conditions of its own.
    std::vector<pl::PlanPtr> subs;
    for (const pl::ExprPtr& e : n.expressions()) collect_subquery_plans(*e, subs);
    for (const pl::PlanPtr& sub : subs) todo.push_back({sub.get(), nullptr});
    if (const auto* f = n.as<pl::plan::Filter>()) {
      todo.push_back({f->input.get(), with(it.above, f->predicate)});
      continue;
    }
    const auto* j = n.as<pl::plan::Join>();
    if (!j) {
      // A FROM ends here; the conditions of another FROM start afresh.
      for (const pl::PlanPtr& in : n.inputs()) todo.push_back({in.get(), nullptr});
      continue;
    }
    bool left_nullable = j->join_type == pl::JoinType::Right || j->join_type == pl::JoinType::Full;
    bool right_nullable = j->join_type == pl::JoinType::Left || j->join_type == pl::JoinType::Full;
    // NULL rows of a side: every column of the side is NULL there. A condition above that is
    // never TRUE for them takes them out.
    const auto rejected = [&](const pl::LogicalPlan& side) {
      const pl::PlanSchema& s = side.schema();
      const auto is_null = [&](const pl::Column& c) { return s.find(c.relation, c.name).has_value(); };
      for (const Condition* c = it.above.get(); c; c = c->next.get())
        if (pl::rejects_nulls(*c->predicate, is_null, false)) return true;
      return false;
    };
    if (left_nullable && rejected(*j->left)) left_nullable = false;
    if (right_nullable && rejected(*j->right)) right_nullable = false;
    const JoinKind now = left_nullable && right_nullable ? JoinKind::Full
                         : left_nullable                ? JoinKind::Right
                         : right_nullable               ? JoinKind::Left
                                                        : JoinKind::Inner;
    if (j->join_type != pl::JoinType::Inner && pl::join_keeps_both_sides(j->join_type) && now != kind_of(j->join_type))
      out[&n] = now;
    // Below, the conditions above still hold, and the join's own condition holds on each side
    // whose rows it keeps only when matched: a side it preserves keeps them all.
    const bool both = pl::join_keeps_both_sides(j->join_type);
    const bool left_kept = now == JoinKind::Left || now == JoinKind::Full;
    const bool right_kept = now == JoinKind::Right || now == JoinKind::Full;
    const pl::ExprPtr condition = join_condition(*j);
    todo.push_back({j->right.get(), both && !right_kept ? with(it.above, condition) : it.above});
    todo.push_back({j->left.get(), both && !left_kept ? with(it.above, condition) : it.above});
  }
  return out;
}

JoinKind planned_kind(const pl::LogicalPlan& join, JoinKind kind, const PlannedJoinKinds& planned) {
  const auto it = planned.find(&join);
  return it == planned.end() ? kind : it->second;
}

// Whether the engine finds a condition true whatever the rows (TRUE, 1 = 1): a join on it pairs
// every row with every row.
bool always_true(const pl::Expr& e) {
  // The lexed tokens point into the text, which must outlive them.
  const std::string text = pl::sql_display(e);
  const safety::Lexed lexed = safety::lex(text, safety::lex_dialect(gsp::Dialect::Generic));
  const auto c = safety::always_true_operand(lexed, 0);
  return c && c->end == lexed.code.size();
}

// A right side that reads the left's columns (LATERAL) is computed for each left row, not paired
// with every one.
bool reads_left(const pl::plan::Join& join) { return !pl::outer_references(*join.right).empty(); }

bool pairs_every_row(const pl::LogicalPlan& plan) {
  const auto* join = plan.as<pl::plan::Join>();
  return join && join->join_type != pl::JoinType::Inner && pl::join_keeps_both_sides(join->join_type) && join->on.empty() &&
         (!join->filter || always_true(*join->filter)) && !reads_left(*join);
}

JoinKind classify_join(const pl::LogicalPlan& plan, const SharedPairs& pairs) {
  const auto* join = plan.as<pl::plan::Join>();
  if (!join) return JoinKind::Inner;
  if (join->join_type != pl::JoinType::Inner || !join->on.empty() || (join->filter && !always_true(*join->filter)) ||
      reads_left(*join))
    return kind_of(join->join_type);
  if (!pairs || pairs->columns.empty() || join->left->schema().empty()) return JoinKind::Cross;
  return pairs->linking(*join->left, *join->right).empty() ? JoinKind::Cross : JoinKind::Inner;
}

Explanation explain_plan(const pl::LogicalPlan& plan) {
  Explanation out;
  std::uint64_t counter = 0;
  out.plan_steps = collect_plan_steps(plan, counter, nullptr, false);
  out.lineage = analyze_plan(plan);
  FilterCoverage coverage = filter_coverage(plan);
  out.cost_signals = cost_signals(out.plan_steps, coverage);
  out.suggestions = suggestions(out.cost_signals, out.plan_steps);
  const auto* write = plan.as<pl::plan::Dml>();
  const std::string target = write ? write->table_name.table() : std::string();
  out.summary = summary(out.lineage, out.cost_signals, write ? &target : nullptr);
  return out;
}

ExplainResult explain(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema, front::Front::Shared::No);
  return explain(input);
}

ExplainResult explain(front::Front& input) {
  const auto start = std::chrono::steady_clock::now();
  const ItemNames names = engine_item_names(input, input.schema().dialect);
  validate::Validation v = validate::validate_sql(input);
  return explain_validation(std::move(v), input.schema().dialect, start, &names);
}

ExplainResult explain_validation(validate::Validation v, SqlDialect dialect, std::chrono::steady_clock::time_point start,
                                 const ItemNames* names) {
  const planner::SqlSpellingScope spelling(validate::shown_spellings(dialect));
  ExplainResult out;
  if (v.result.valid && v.plan) {
    out.metadata.plan_node_count = count_plan_nodes(*v.plan);
    out.explanation = explain_plan(*v.plan);
    out.valid = true;
    if (names) {
      std::vector<OutputColumnLineage>& columns = out.explanation->lineage.columns_output;
      std::vector<std::optional<std::string>> placed = placed_names(*names, columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (placed[i]) columns[i].alias = std::move(*placed[i]);
    }
  }
  out.metadata.analysis_time_ms = elapsed_ms(start);
  out.metadata.dialect = dialect;
  out.validation.error_count = v.result.errors.size();
  out.validation.warning_count = v.result.warnings.size();
  out.validation.errors = std::move(v.result.errors);
  out.validation.warnings = std::move(v.result.warnings);
  return out;
}

}  // namespace quorlane::explain

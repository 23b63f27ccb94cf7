/*
 * Shared lookups over logical plans, expressions and the schema that semantic rules build on. Plan
 * searches walk a node's inputs with an explicit stack, while expression helpers peel casts and
 * aliases to reach the column beneath. SubtreeTables indexes a whole plan in one pass, so that
 * later questions about a subtree become binary searches over numbered entries. The name
 * comparisons at the end ignore ASCII case or follow the dialect, and the schema lookups rest on
 * them.
 */
#include "engine/rules/semantic/helpers.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "engine/common/with_names.hpp"
#include "engine/validate/binding.hpp"
#include "engine/planner/plan/utils.hpp"

namespace quorlane::rules::semantic {

SemanticFinding finding(RuleId id, std::string message, std::string explanation,
                        std::optional<std::string> suggestion) {
  // The rule's table row supplies name, confidence and severity, so callers pass only the texts.
  const SemanticRule& row = semantic_rule(id);
  return SemanticFinding{row.name,        std::move(message), std::move(explanation), std::move(suggestion),
                         row.confidence,  row.severity};
}

// Covers the node's own expressions, not those of its inputs; a caller that wants a whole tree
// must visit each node itself.
std::vector<pl::PlanPtr> subquery_plans(const pl::LogicalPlan& node) {
  std::vector<pl::PlanPtr> out;
  for (const pl::ExprPtr& e : node.expressions())
    for (pl::PlanPtr& p : pl::subquery_plans(*e)) out.push_back(std::move(p));
  return out;
}

std::string column_name_text(const pl::Column& c) {
  if (!c.relation) return c.name;
  return c.relation->to_string() + "." + c.name;
}

// Each qualified field goes in twice, as `id` and as `o.id`, so a reference written either way is
// found.
Names output_column_names(const pl::LogicalPlan& plan) {
  Names out;
  for (const pl::QualifiedField& f : plan.schema().fields()) {
    out.insert(f.field.name());
    if (f.qualifier) out.insert(f.qualifier->to_string() + "." + f.field.name());
  }
  return out;
}

bool outputs_column(const pl::LogicalPlan& plan, const pl::Column& c) {
  // An ambiguous reference, matching two fields or more, still counts as output.
  return plan.schema().match_count(c.relation, c.name).count > 0;
}

// The result points into `e`, which must outlive it. Without `aliases` the walk stops at an alias,
// even one with a cast beneath it: `CAST(x AS INT) AS y` comes back whole.
const pl::Expr& strip_casts(const pl::Expr& e, bool aliases) {
  const pl::Expr* x = &e;
  for (;;) {
    if (const auto* c = x->as<pl::Cast>()) {
      x = c->expr.get();
    } else if (const auto* t = x->as<pl::TryCast>()) {
      x = t->expr.get();
    } else if (const auto* a = aliases ? x->as<pl::Alias>() : nullptr) {
      x = a->expr.get();
    } else {
      return *x;
    }
  }
}

const pl::Column* column_through_casts(const pl::Expr& e) { return strip_casts(e).as<pl::Column>(); }

// Appends to `out` without clearing it. Both sides must be bare columns: unlike
// column_through_casts, a cast on either side drops the term.
void equality_column_pairs(const pl::ExprPtr& predicate, std::vector<ColumnPair>& out) {
  for (const pl::ExprPtr& term : pl::split_conjunction(predicate)) {
    const auto* b = term->as<pl::BinaryExpr>();
    if (!b || b->op != pl::Operator::Eq) continue;
    const auto* l = b->left->as<pl::Column>();
    const auto* r = b->right->as<pl::Column>();
    if (l && r) out.push_back({column_name_text(*l), column_name_text(*r), *l, *r});
  }
}

namespace {

// The first node of `kinds` met in pre-order through inputs.
template <class Pick>
std::optional<std::string> first_in_preorder(const pl::LogicalPlan& root, Pick&& pick) {
  std::vector<const pl::LogicalPlan*> todo{&root};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    if (auto name = pick(*n)) return name;
    std::vector<pl::PlanPtr> ins = n->inputs();
    // Pushed in reverse so that the leftmost input is popped first; for a join, the whole left
    // side is searched before the right.
    for (auto it = ins.rbegin(); it != ins.rend(); ++it) todo.push_back(it->get());
  }
  return std::nullopt;
}

// Tests the root too, but does not enter subqueries held in expressions. Visiting order is
// irrelevant to a yes or no answer.
template <class T>
bool any_in_inputs(const pl::LogicalPlan& root) {
  std::vector<const pl::LogicalPlan*> todo{&root};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    if (n->is<T>()) return true;
    for (const pl::PlanPtr& in : n->inputs()) todo.push_back(in.get());
  }
  return false;
}

}  // namespace

// Looks past aliases to the first scan: for `orders AS o` this gives `orders`, where
// display_table_name stops at the alias and gives `o`.
std::optional<std::string> base_table_name(const pl::LogicalPlan& plan) {
  return first_in_preorder(plan, [](const pl::LogicalPlan& n) -> std::optional<std::string> {
    if (const auto* s = n.as<pl::plan::TableScan>()) return s->table_name.table();
    return std::nullopt;
  });
}

std::optional<std::string> display_table_name(const pl::LogicalPlan& plan) {
  return first_in_preorder(plan, [](const pl::LogicalPlan& n) -> std::optional<std::string> {
    if (const auto* s = n.as<pl::plan::TableScan>()) return s->table_name.table();
    if (const auto* a = n.as<pl::plan::SubqueryAlias>()) return a->alias.table();
    return std::nullopt;
  });
}

SubtreeTables::SubtreeTables(const pl::LogicalPlan& root) {
  // Entering a node opens its run, leaving it closes the run; a scan is an entry on entering,
  // an alias on leaving, once what it names is entered.
  struct Step {
    const pl::LogicalPlan* node;
    bool leaving;
  };
  // Position of the next entry. It advances per name entered, not per node, so a subtree's run
  // [begin, end) covers exactly the names entered within it.
  std::size_t at = 0;
  std::vector<Step> todo{{&root, false}};
  // Subqueries wait until the tree holding them is finished, so their names fall outside the runs
  // of the enclosing nodes. The list grows during the walk, which also brings in nested ones.
  std::vector<const pl::LogicalPlan*> subqueries;
  const auto enter = [&](const std::string& name, const std::string* table) {
    names_[name].push_back({at, table});
    ++at;
  };
  for (std::size_t next = 0;;) {
    if (todo.empty()) {
      if (next == subqueries.size()) break;
      todo.push_back({subqueries[next++], false});
    }
    const Step s = todo.back();
    todo.pop_back();
    const pl::LogicalPlan& n = *s.node;
    if (s.leaving) {
      Run& run = runs_[&n];
      // The input's run is already closed here, which first_table relies on; the alias's own run
      // is still empty. For `orders AS o` from position 0, the scan enters `orders` at 0, its run
      // closes as [0, 1), then `o` is entered at 1 and the alias's run ends at 2.
      if (const auto* a = n.as<pl::plan::SubqueryAlias>())
        if (const std::string* base = first_table(*a->input)) enter(a->alias.table(), base);
      run.end = at;
      continue;
    }
    runs_[&n] = Run{at, at};  // a node met twice keeps its last run, which holds what the first did
    if (const auto* scan = n.as<pl::plan::TableScan>()) {
      scans_.push_back({at, &scan->table_name.table()});
      enter(scan->table_name.table(), &scan->table_name.table());
    }
    for (const pl::PlanPtr& p : subquery_plans(n)) subqueries.push_back(p.get());
    // Pushed before the inputs, so it is popped only after all of them are done.
    todo.push_back({&n, true});
    const std::vector<pl::PlanPtr> ins = n.inputs();
    for (auto it = ins.rbegin(); it != ins.rend(); ++it) todo.push_back({it->get(), false});
  }
}

// Scans are appended with rising positions, which the binary search needs. Null when the node was
// not indexed or its run holds no scan.
const std::string* SubtreeTables::first_table(const pl::LogicalPlan& n) const {
  const auto r = runs_.find(&n);
  if (r == runs_.end()) return nullptr;
  const auto it = std::lower_bound(scans_.begin(), scans_.end(), r->second.begin,
                                   [](const Entry& e, std::size_t at) { return e.at < at; });
  return it != scans_.end() && it->at < r->second.end ? it->table : nullptr;
}

const std::string* SubtreeTables::base_of(const pl::LogicalPlan& n, std::string_view name) const {
  const auto r = runs_.find(&n);
  const auto list = names_.find(name);
  if (r == runs_.end() || list == names_.end()) return nullptr;
  const std::vector<Entry>& entries = list->second;
  // Finds the last entry of this name before the run's end, so the latest wins when a name
  // repeats. With entries at 0 and 3 and a run of [0, 3), the search lands on 3 and steps back to
  // 0, which lies inside.
  auto it = std::lower_bound(entries.begin(), entries.end(), r->second.end,
                             [](const Entry& e, std::size_t at) { return e.at < at; });
  if (it == entries.begin()) return nullptr;
  --it;
  return it->at >= r->second.begin ? it->table : nullptr;
}

// An outer reference is keyed like an ordinary column. An unqualified column gives nothing, as
// there is no qualifier to resolve.
std::optional<std::pair<std::string, std::string>> resolve_column_key(const pl::Expr& e, const JoinTables& names) {
  const pl::Expr* x = &strip_casts(e);
  const pl::Column* col = x->as<pl::Column>();
  if (!col)
    if (const auto* o = x->as<pl::OuterReferenceColumn>()) col = &o->column;
  if (!col || !col->relation) return std::nullopt;
  return std::make_pair(names.base(col->relation->table()), col->name);
}

std::vector<ForeignKeyLink> foreign_key_links(const schema::SchemaDefinition& schema) {
  std::vector<ForeignKeyLink> out;
  for (const auto& [key, table] : schema.tables)
    for (const schema::ForeignKeyDef& fk : table.foreign_keys) {
      // A composite key yields one link per column pair; when the lists differ in length, the
      // surplus columns are left out.
      const std::size_t n = std::min(fk.columns.size(), fk.references.columns.size());
      for (std::size_t i = 0; i < n; ++i)
        out.push_back({key, fk.columns[i], fk.references.table, fk.references.columns[i]});
    }
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  // The size check must come first: std::equal reads as many characters of `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return base::ascii_lower(x) == base::ascii_lower(y); });
}

bool same_table(std::string_view a, std::string_view b, SqlDialect d) {
  // Where the planner reads names in any case, so may the plan's names be read.
  if (validate::binding_options(d).names_ignore_case) return same_name(a, b);
  return table_name_key(a, true, d) == table_name_key(b, true, d);
}

const schema::TableDef* table_named(const schema::SchemaDefinition& s, std::string_view name) {
  // An exact match wins over one differing in case. The pointer returned refers into `s`.
  if (const auto it = s.tables.find(std::string(name)); it != s.tables.end()) return &it->second;
  for (const auto& [key, t] : s.tables)
    if (same_name(key, name)) return &t;
  return nullptr;
}

// Descends through aliases, casts and both sides of binary operators, so `SUM(x) + 1` is true; any
// other kind of node ends the descent with false.
bool contains_aggregate(const pl::Expr& e) {
  return grow([&] {
    if (e.is<pl::AggregateFunction>()) return true;
    if (const auto* a = e.as<pl::Alias>()) return contains_aggregate(*a->expr);
    if (const auto* c = e.as<pl::Cast>()) return contains_aggregate(*c->expr);
    if (const auto* b = e.as<pl::BinaryExpr>()) return contains_aggregate(*b->left) || contains_aggregate(*b->right);
    return false;
  });
}

bool has_aggregate_node(const pl::LogicalPlan& plan) { return any_in_inputs<pl::plan::Aggregate>(plan); }
bool has_join_node(const pl::LogicalPlan& plan) { return any_in_inputs<pl::plan::Join>(plan); }

}  // namespace quorlane::rules::semantic

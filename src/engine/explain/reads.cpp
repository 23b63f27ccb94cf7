// Which columns of each table scan a query reads. The validator's scans carry every column of
// their table; the engine reads only those the query names, and those its wildcards expand to.
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/explain/explain.hpp"
#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/utils.hpp"

namespace quorlane::explain {

namespace pl = planner;

namespace {

// The names one FROM clause gives its items: a table (or its alias) names its scan, a derived
// table's alias names nothing of a table (its own query reads those). A scope sees the names of
// the scopes around it, as a subquery sees the columns of the query it stands in.
struct Scope {
  std::unordered_map<std::string, const pl::LogicalPlan*> names;
  const Scope* parent = nullptr;
};

const pl::LogicalPlan* const kDerived = nullptr;

}  // namespace

ScanReads scan_reads(const pl::LogicalPlan& root) {
  std::deque<Scope> scopes(1);
  std::vector<std::pair<const pl::LogicalPlan*, const Scope*>> nodes;
  // The top of each query: its output is read too (a plan need not end in a projection).
  std::vector<std::pair<const pl::LogicalPlan*, const Scope*>> tops{{&root, &scopes.front()}};
  // First every scope's names, then the columns each node names, read in the scope it stands in.
  // The select list of an EXISTS is never read: only whether a row is there.
  std::unordered_set<const pl::LogicalPlan*> unread;
  // An UPDATE's row keeps each column it sets nothing into: that value is written back, not read.
  std::unordered_set<const pl::Expr*> kept;
  std::vector<std::pair<const pl::LogicalPlan*, Scope*>> todo{{&root, &scopes.front()}};
  while (!todo.empty()) {
    auto [n, scope] = todo.back();
    todo.pop_back();
    nodes.emplace_back(n, scope);
    for (const pl::ExprPtr& e : n->expressions())
      pl::visit(*e, [&](const pl::Expr& x) {
        if (const auto* ex = x.as<pl::Exists>(); ex && ex->subquery.plan)
          for (const pl::LogicalPlan* top = ex->subquery.plan.get(); top;) {
            unread.insert(top);
            if (top->is<pl::plan::Projection>()) break;
            const std::vector<pl::PlanPtr> ins = top->inputs();
            top = ins.size() == 1 ? ins.front().get() : nullptr;
          }
        return pl::Recursion::Continue;
      });
    for (const pl::PlanPtr& sub : node_subquery_plans(*n)) {
      scopes.push_back(Scope{{}, scope});
      todo.emplace_back(sub.get(), &scopes.back());
      tops.emplace_back(sub.get(), &scopes.back());
    }
    if (const auto* dml = n->as<pl::plan::Dml>(); dml && dml->op == pl::WriteOp::Update && dml->table_schema)
      if (const auto* p = dml->input->as<pl::plan::Projection>())
        for (std::size_t i = 0; i < p->exprs.size() && i < dml->table_schema->fields.size(); ++i)
          if (const auto* c = p->exprs[i]->as<pl::Column>(); c && c->name == dml->table_schema->fields[i].name())
            kept.insert(p->exprs[i].get());
    if (const auto* scan = n->as<pl::plan::TableScan>()) {
      scope->names.try_emplace(scan->table_name.table(), n);
      continue;
    }
    if (const auto* alias = n->as<pl::plan::SubqueryAlias>()) {
      if (alias->input->is<pl::plan::TableScan>()) {
        scope->names[alias->alias.table()] = alias->input.get();
        nodes.emplace_back(alias->input.get(), scope);
        continue;
      }
      scope->names[alias->alias.table()] = kDerived;
      scopes.push_back(Scope{{}, scope});
      todo.emplace_back(alias->input.get(), &scopes.back());
      tops.emplace_back(alias->input.get(), &scopes.back());
      continue;
    }
    const std::vector<pl::PlanPtr> ins = n->inputs();
    // The branches of a set operation are queries of their own.
    const bool branches = ins.size() > 1 && !n->is<pl::plan::Join>();
    for (auto it = ins.rbegin(); it != ins.rend(); ++it) {
      Scope* in = scope;
      if (branches) {
        scopes.push_back(Scope{{}, scope->parent});
        in = &scopes.back();
      }
      todo.emplace_back(it->get(), in);
      if (branches) tops.emplace_back(it->get(), in);
    }
  }
  ScanReads out;
  const auto read = [&](const Scope* scope, const std::string& qualifier, const std::string& column) {
    for (const Scope* s = scope; s; s = s->parent) {
      const auto it = s->names.find(qualifier);
      if (it == s->names.end()) continue;
      if (it->second != kDerived) out[it->second].insert(column);
      return;
    }
  };
  for (const auto& entry : nodes) {
    // Named copies, not structured bindings: the lambda below captures them.
    const auto& n = entry.first;
    const Scope* const scope = entry.second;
    for (const pl::ExprPtr& e : n->expressions())
      if (!kept.count(e.get())) pl::visit(*e, [&](const pl::Expr& x) {
        if (const auto* c = x.as<pl::Column>(); c && c->relation) read(scope, c->relation->table(), c->name);
        if (const auto* o = x.as<pl::OuterReferenceColumn>(); o && o->column.relation && scope->parent)
          read(scope->parent, o->column.relation->table(), o->column.name);
        return pl::Recursion::Continue;
      });
    if (const auto* p = n->as<pl::plan::Projection>(); p && !unread.count(n))
      for (const pl::ExprPtr& e : p->exprs)
        if (const auto* w = e->as<pl::Wildcard>())
          if (auto fields = pl::expand_wildcard(*w, *p->input))
            for (const pl::QualifiedField& f : *fields)
              if (f.qualifier) read(scope, f.qualifier->table(), f.field.name());
  }
  for (const auto& [top, scope] : tops)
    if (!unread.count(top))
      for (const pl::QualifiedField& f : top->schema().fields())
        if (f.qualifier) read(scope, f.qualifier->table(), f.field.name());
  return out;
}

}  // namespace quorlane::explain

#include "engine/rules/semantic/helpers.hpp"

#include "engine/planner/plan/utils.hpp"

namespace quorlane::semantic {

SemanticFinding finding(RuleId id, std::string message, std::string explanation,
                        std::optional<std::string> suggestion) {
  const SemanticRule& row = semantic_rule(id);
  return SemanticFinding{row.name,        std::move(message), std::move(explanation), std::move(suggestion),
                         row.confidence,  row.severity};
}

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

Names output_column_names(const pl::LogicalPlan& plan) {
  Names out;
  for (const pl::QualifiedField& f : plan.schema().fields()) {
    out.insert(f.field.name());
    if (f.qualifier) out.insert(f.qualifier->to_string() + "." + f.field.name());
  }
  return out;
}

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

void equality_column_pairs(const pl::ExprPtr& predicate, std::vector<ColumnPair>& out) {
  for (const pl::ExprPtr& term : pl::split_conjunction(predicate)) {
    const auto* b = term->as<pl::BinaryExpr>();
    if (!b || b->op != pl::Operator::Eq) continue;
    const auto* l = b->left->as<pl::Column>();
    const auto* r = b->right->as<pl::Column>();
    if (l && r) out.push_back({column_name_text(*l), column_name_text(*r)});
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
    for (auto it = ins.rbegin(); it != ins.rend(); ++it) todo.push_back(it->get());
  }
  return std::nullopt;
}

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

std::optional<std::string> register_table_aliases(const pl::LogicalPlan& plan, AliasMap& map) {
  return grow([&]() -> std::optional<std::string> {
    if (const auto* s = plan.as<pl::plan::TableScan>()) {
      const std::string& name = s->table_name.table();
      map[name] = name;
      return name;
    }
    if (const auto* a = plan.as<pl::plan::SubqueryAlias>()) {
      auto base = register_table_aliases(*a->input, map);
      if (base) map[a->alias.table()] = *base;
      return base;
    }
    std::optional<std::string> first;
    for (const pl::PlanPtr& in : plan.inputs()) {
      auto name = register_table_aliases(*in, map);
      if (!first) first = std::move(name);
    }
    return first;
  });
}

std::optional<std::pair<std::string, std::string>> resolve_column_key(const pl::Expr& e, const AliasMap& map) {
  const pl::Expr* x = &strip_casts(e);
  const pl::Column* col = x->as<pl::Column>();
  if (!col)
    if (const auto* o = x->as<pl::OuterReferenceColumn>()) col = &o->column;
  if (!col || !col->relation) return std::nullopt;
  const std::string& t = col->relation->table();
  const auto it = map.find(t);
  return std::make_pair(it != map.end() ? it->second : t, col->name);
}

std::vector<ForeignKeyLink> foreign_key_links(const schema::SchemaDefinition& schema) {
  std::vector<ForeignKeyLink> out;
  for (const auto& [key, table] : schema.tables)
    for (const schema::ForeignKeyDef& fk : table.foreign_keys) {
      const std::size_t n = std::min(fk.columns.size(), fk.references.columns.size());
      for (std::size_t i = 0; i < n; ++i)
        out.push_back({key, fk.columns[i], fk.references.table, fk.references.columns[i]});
    }
  return out;
}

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

}  // namespace quorlane::semantic

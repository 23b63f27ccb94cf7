#include "engine/guardrails/fast_path.hpp"

#include <algorithm>

#include "base/unicode.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/lineage/access.hpp"

namespace quorlane::guardrails {

namespace {

bool supported(const gsp::Statement& s) {
  if (s.as<gsp::Query>() || s.as<gsp::Delete>() || s.as<gsp::CreateView>() || s.as<gsp::Merge>()) return true;
  if (const auto* i = s.as<gsp::Insert>()) return i->source || !i->returning.empty();
  if (const auto* u = s.as<gsp::Update>()) return !u->returning.empty();
  if (const auto* c = s.as<gsp::CreateTable>()) return static_cast<bool>(c->query);
  return false;
}

const front::Reading& parse(front::Front& input, SqlDialect dialect) {
  return input.statements(gsp::dialect_for_queries(dialect));
}

bool in_scope(const std::vector<std::string>& scope, std::string_view name) {
  const std::string lower = base::to_lower_full(name);
  return std::find(scope.begin(), scope.end(), lower) != scope.end();
}

struct TableCollector {
  std::vector<QueryTable>& out;

  void query(const gsp::Query& q, std::vector<std::string> scope) {
    if (q.with)
      for (const auto& cte : q.with->ctes) {
        if (cte.query) query(*cte.query, scope);
        scope.push_back(base::to_lower_full(cte.alias.value));
      }
    body(q.body, scope);
  }

  void body(const gsp::SetExpr& b, const std::vector<std::string>& scope) {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) body(*op->left, scope);
      if (op->right) body(*op->right, scope);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) query(*p->query, scope);
    } else if (const auto* s = b.as<gsp::Select>()) {
      for (const auto& from : s->from) table_with_joins(from, scope);
      for (const auto& item : s->projection)
        if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
          expr(item.expr, scope);
      for (const auto* e : {s->selection.get(), s->having.get(), s->qualify.get()})
        if (e) expr(*e, scope);
    }
  }

  void table_with_joins(const gsp::TableWithJoins& t, const std::vector<std::string>& scope) {
    relation(t.relation, scope);
    for (const auto& j : t.joins) relation(j.relation, scope);
  }

  void relation(const gsp::TableFactor& f, const std::vector<std::string>& scope) {
    if (const auto* n = f.as<gsp::NamedTable>()) {
      const auto* last = n->name.last();
      if (!last || in_scope(scope, last->value)) return;
      std::string full;
      for (const auto& part : n->name.parts) full += (full.empty() ? "" : ".") + part.value;
      out.push_back({last->value, std::move(full)});
    } else if (const auto* d = f.as<gsp::DerivedTable>()) {
      if (d->subquery) query(*d->subquery, scope);
    } else if (const auto* j = f.as<gsp::NestedJoin>()) {
      if (j->table) table_with_joins(*j->table, scope);
    }
  }

  // Only the operands that commonly carry a subquery are searched.
  void expr(const gsp::Expr& e, const std::vector<std::string>& scope) {
    if (const auto* in = e.as<gsp::InSubquery>()) {
      if (in->expr) expr(*in->expr, scope);
      if (in->subquery) query(*in->subquery, scope);
    } else if (const auto* b = e.as<gsp::BinaryOp>()) {
      if (b->left) expr(*b->left, scope);
      if (b->right) expr(*b->right, scope);
    } else if (const auto* u = e.as<gsp::UnaryOp>()) {
      if (u->expr) expr(*u->expr, scope);
    } else if (const auto* c = e.as<gsp::Cast>()) {
      if (c->expr) expr(*c->expr, scope);
    } else if (const auto* n = e.as<gsp::Nested>()) {
      if (n->expr) expr(*n->expr, scope);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (f->args.kind == gsp::FunctionArguments::Kind::List)
        for (const auto& a : f->args.list.args)
          if (a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) expr(*a.arg.expr, scope);
    } else if (const auto* x = e.as<gsp::Exists>()) {
      if (x->subquery) query(*x->subquery, scope);
    } else if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) query(*s->query, scope);
    }
  }
};

// The road applies to policies that restrict only what is read, and not to require_where_clause,
// which needs the plan.
bool policy_shape_fits(const PolicyConfig& p) {
  if (p.cost_control || p.query_patterns) return false;
  if (!p.data_protection) return !p.tag_rules.empty();
  const auto& d = *p.data_protection;
  if (d.require_where_clause) return false;
  return !d.blocked_columns.empty() || !d.blocked_tables.empty() || !p.tag_rules.empty();
}

}  // namespace

void collect_query_tables(const gsp::Query& query, std::vector<std::string> scope, std::vector<QueryTable>& out) {
  TableCollector{out}.query(query, std::move(scope));
}

bool fast_path_supported(std::string_view sql, SqlDialect dialect) {
  front::Front input(sql, nullptr);
  return fast_path_supported(input, dialect);
}

bool fast_path_supported(front::Front& input, SqlDialect dialect) {
  const auto& statements = parse(input, dialect);
  return statements && !statements->empty() && std::all_of(statements->begin(), statements->end(), supported);
}

std::optional<PolicyResult> quick_check_data_protection(front::Front& input, const PolicyConfig& policy,
                                                        std::uint64_t evaluation_ms) {
  const std::string_view sql = input.sql();
  const schema::SchemaDefinition& schema = input.schema();
  if (!policy_shape_fits(policy) || !fast_path_supported(input, schema.dialect)) return std::nullopt;
  Findings found;
  for (const auto& access : lineage::access::analyze_access(input)) {
    check_tag_rules_for_access(access, schema, policy.tag_rules, found);
    if (policy.data_protection)
      for (const auto& entry : policy.data_protection->blocked_columns) check_blocked_column(entry, access, found);
  }

  const bool tables_blocked = policy.data_protection && !policy.data_protection->blocked_tables.empty();
  if (tables_blocked) {
    const auto& statements = parse(input, schema.dialect);
    if (!statements) return std::nullopt;
    std::vector<QueryTable> tables;
    for (const auto& s : *statements) {
      const gsp::Query* q = s.as<gsp::Query>();
      if (const auto* v = s.as<gsp::CreateView>()) q = v->query.get();
      if (const auto* c = s.as<gsp::CreateTable>()) q = c->query.get();
      if (!q) return std::nullopt;
      collect_query_tables(*q, {}, tables);
    }
    // Repeats go by the whole name, so that two schemas' tables of one name both stay.
    std::vector<std::string> seen;
    for (const auto& t : tables) {
      std::string key = base::to_lower_full(t.full);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(std::move(key));
      for (const auto& entry : policy.data_protection->blocked_tables)
        check_blocked_table(entry, t.full, t.shown, found);
    }
  }

  const std::uint64_t evaluated = (tables_blocked ? 1 : 0) + (policy.tag_rules.empty() ? 0 : 1) +
                                  (policy.data_protection && !policy.data_protection->blocked_columns.empty() ? 1 : 0);
  PolicyResult r;
  r.allowed = found.violations.empty();
  r.audit = build_audit(sql, {r.allowed, found.violations.size(), found.warnings.size(), evaluated, evaluation_ms});
  r.violations = std::move(found.violations);
  r.warnings = std::move(found.warnings);
  r.policies_evaluated = evaluated;
  return r;
}

std::optional<PolicyResult> quick_check_blocked_columns(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

std::optional<PolicyResult> quick_check_blocked_tables(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

}  // namespace quorlane::guardrails

// The rules about NULL: L009, L010, L015, L045, L053.
#include <algorithm>
#include <set>

#include "engine/gsp/walk.hpp"
#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

bool is_equality(g::BinaryOperator op) {
  return op == g::BinaryOperator::Eq || op == g::BinaryOperator::NotEq || op == g::BinaryOperator::BangEq;
}

// Calls f(node) at each node of every condition that decides a row or a branch, reached from
// it through binary operators and parentheses: each WHERE, HAVING and ON of every query body
// (CTEs, derived tables, subqueries, set-operation branches), each CASE WHEN condition, and each
// UPDATE and DELETE filter. A NOT, a function call or a list stops the descent.
template <class F>
void for_each_condition_node(const LintInput& in, F&& f) {
  auto descend = [&](const g::Expr& root) {
    std::vector<const g::Expr*> work{&root};
    while (!work.empty()) {
      const g::Expr* x = work.back();
      work.pop_back();
      f(*x);
      if (const auto* n = x->as<g::Nested>()) {
        if (n->expr) work.push_back(n->expr.get());
      } else if (const auto* b = x->as<g::BinaryOp>()) {
        if (b->right) work.push_back(b->right.get());
        if (b->left) work.push_back(b->left.get());
      }
    }
  };
  using Descend = decltype(descend);
  struct Conditions : g::Visitor {
    Descend& descend;
    explicit Conditions(Descend& d) : descend(d) {}
    g::WalkControl statement(const g::Statement& st) override {
      if (const auto* u = st.as<g::Update>(); u && u->selection) descend(*u->selection);
      if (const auto* d = st.as<g::Delete>(); d && d->selection) descend(*d->selection);
      return g::WalkControl::Continue;
    }
    // The SELECT blocks of this query's own body; a parenthesised query gets its own call.
    g::WalkControl enter_query(const g::Query& q) override {
      std::vector<const g::SetExpr*> work{&q.body};
      while (!work.empty()) {
        const g::SetExpr* x = work.back();
        work.pop_back();
        if (const auto* op = x->as<g::SetOperation>()) {
          if (op->right) work.push_back(op->right.get());
          if (op->left) work.push_back(op->left.get());
        } else if (const auto* s = x->as<g::Select>()) {
          if (s->selection) descend(*s->selection);
          if (s->having) descend(*s->having);
          for (const g::TableWithJoins& item : s->from)
            for (const g::Join& j : item.joins)
              if (const g::Expr* on = condition_on(j)) descend(*on);
        }
      }
      return g::WalkControl::Continue;
    }
    g::WalkControl expression(const g::Expr& e) override {
      if (const auto* c = e.as<g::Case>())
        for (const g::CaseWhen& w : c->whens)
          if (w.condition) descend(*w.condition);
      return g::WalkControl::Continue;
    }
  } conditions(descend);
  for (const g::Statement& st : in.statements()) g::walk(st, conditions);
}

// Some leaf reached through AND and parentheses tests the column for IS NOT NULL.
bool where_proves_not_null(const g::Expr& e, const ColumnRef& r) {
  return vernatic::maybe_grow([&] {
    if (const auto* n = e.as<g::Nested>()) return n->expr && where_proves_not_null(*n->expr, r);
    if (const auto* b = e.as<g::BinaryOp>())
      return b->op == g::BinaryOperator::And && b->left && b->right &&
             (where_proves_not_null(*b->left, r) || where_proves_not_null(*b->right, r));
    const auto* c = e.as<g::IsCheck>();
    if (!c || c->test != g::IsTest::Null || !c->negated || !c->expr) return false;
    auto x = column_ref(*c->expr);
    return x && x->column == r.column && (!x->qualifier || !r.qualifier || *x->qualifier == *r.qualifier);
  });
}

const g::Expr* first_item_expr(const g::Select& s) {
  if (s.projection.empty()) return nullptr;
  const g::SelectItem& item = s.projection.front();
  return item.kind == g::SelectItem::Kind::Expr || item.kind == g::SelectItem::Kind::ExprWithAlias ? &item.expr
                                                                                                     : nullptr;
}

// Whether the subquery's column is shown to hold no NULL: by its own filter, or by the schema.
bool proven_not_null(const g::Query& sub, const LintInput& in) {
  const g::Select* s = plain_select(sub);
  if (!s) return false;
  const g::Expr* first = first_item_expr(*s);
  auto r = first ? column_ref(*first) : std::nullopt;
  if (!r) return false;
  if (s->selection && where_proves_not_null(*s->selection, *r)) return true;
  if (s->projection.size() != 1 || s->from.size() != 1 || !s->from[0].joins.empty()) return false;
  const g::NamedTable* t = named_table(s->from[0].relation);
  if (!t) return false;
  const std::string name = name_text(t->name);
  if (r->qualifier && *r->qualifier != name_tail(t->name) &&
      !(t->alias && *r->qualifier == lower(t->alias->name.value)))
    return false;
  const schema::TableDef* table = in.schema_table(name);
  if (!table) return false;
  for (const schema::ColumnDef& c : table->columns)
    if (lower(c.name) == r->column) return !c.nullable;
  return false;
}

// Whether a column of a table's may be NULL: a primary key's column never is.
bool nullable_in(const schema::TableDef& t, const schema::ColumnDef& c) {
  return c.nullable && !(t.primary_key && std::any_of(t.primary_key->begin(), t.primary_key->end(),
                                                      [&](const std::string& k) { return lower(k) == lower(c.name); }));
}

// Whether a column an expression names may be NULL, as far as the schema tells.
bool may_be_null(const ColumnRef& ref, const std::vector<std::pair<std::string, std::string>>& relations,
                 const LintInput& in) {
  auto column_of = [&](const schema::TableDef& t) -> const schema::ColumnDef* {
    for (const schema::ColumnDef& c : t.columns)
      if (lower(c.name) == ref.column) return &c;
    return nullptr;
  };
  if (!ref.qualifier) {
    bool found_not_null = false;
    for (const auto& [key, table_name] : relations) {
      const schema::TableDef* t = in.schema_table(table_name);
      const schema::ColumnDef* c = t ? column_of(*t) : nullptr;
      if (!c) continue;
      if (nullable_in(*t, *c)) return true;
      found_not_null = true;
    }
    return !found_not_null;
  }
  std::string table_name = *ref.qualifier;
  for (const auto& [key, name] : relations)
    if (key == *ref.qualifier) {
      table_name = name;
      break;
    }
  const schema::TableDef* t = in.schema_table(table_name);
  const schema::ColumnDef* c = t ? column_of(*t) : nullptr;
  return !c || nullable_in(*t, *c);
}

// Whether every row of each FROM item reaches the select list as it is: no outer join, whose
// missing side is all NULLs.
bool keeps_columns_as_declared(const std::vector<g::TableWithJoins>& from) {
  for (const g::TableWithJoins& item : from)
    for (const g::Join& j : item.joins)
      if (const g::JoinOperatorFacts& f = g::join_operator_facts(j.op);
          f.kept != g::JoinSides::None || f.lateral || (f.match != g::JoinMatch::Pairs && f.match != g::JoinMatch::Cross))
        return false;
  return true;
}

// The names (alias, else table) of the FROM items an outer join may fill with NULLs: the joined
// side of a LEFT JOIN, what stands before a RIGHT JOIN, both sides of a FULL one.
std::vector<std::string> outer_filled_names(const std::vector<g::TableWithJoins>& from) {
  std::vector<std::string> out;
  auto names_of = [&](const g::TableFactor& rel) {
    if (const g::NamedTable* t = named_table(rel)) {
      out.push_back(t->alias ? lower(t->alias->name.value) : name_tail(t->name));
      if (t->alias) out.push_back(lower(name_text(t->name)));
    } else if (const auto* d = rel.as<g::DerivedTable>(); d && d->alias) {
      out.push_back(lower(d->alias->name.value));
    }
  };
  using J = g::JoinOperator;
  for (const g::TableWithJoins& item : from)
    for (std::size_t k = 0; k < item.joins.size(); ++k) {
      const J op = item.joins[k].op;
      if (op == J::Left || op == J::LeftOuter || is_full_outer(op)) names_of(item.joins[k].relation);
      if (op == J::Right || op == J::RightOuter || is_full_outer(op)) {
        names_of(item.relation);
        for (std::size_t b = 0; b < k; ++b) names_of(item.joins[b].relation);
      }
    }
  return out;
}

// Whether a column is one of the FROM items an outer join may fill with NULLs: COUNT of it per
// group counts the rows that found a match, which COUNT(*) would count as one where none did.
bool of_outer_filled(const ColumnRef& ref, const std::vector<std::string>& filled, const LintInput& in) {
  if (ref.qualifier) return std::find(filled.begin(), filled.end(), *ref.qualifier) != filled.end();
  return std::any_of(filled.begin(), filled.end(), [&](const std::string& name) {
    const schema::TableDef* t = in.schema_table(name);
    return t && std::any_of(t->columns.begin(), t->columns.end(),
                            [&](const schema::ColumnDef& c) { return lower(c.name) == ref.column; });
  });
}

}  // namespace

void check_not_null_comparison(const LintInput& in, Report& out) {
  for_each_condition_node(in, [&](const g::Expr& e) {
    const auto* b = e.as<g::BinaryOp>();
    if (!b || !b->left || !b->right || !is_equality(b->op)) return;
    const bool left = is_null_literal(*b->left);
    if (!left && !is_null_literal(*b->right)) return;
    out.add("Comparison with NULL using = or != always yields NULL",
            b->op == g::BinaryOperator::Eq ? "Use IS NULL instead of = NULL" : "Use IS NOT NULL instead of != NULL",
            "NULL", Near{b->op_span, left});
  });
}

void check_count_star_vs_column(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) {
    const g::Select* s = plain_select(q);
    if (!s) return;
    // A column the schema declares never NULL counts every row: COUNT(column) is COUNT(*) there.
    const auto relations = relation_names(s->from);
    const bool as_declared = keeps_columns_as_declared(s->from);
    const std::vector<std::string> filled = s->group_by ? outer_filled_names(s->from) : std::vector<std::string>{};
    for (const g::SelectItem& item : s->projection) {
      if (item.kind != g::SelectItem::Kind::Expr && item.kind != g::SelectItem::Kind::ExprWithAlias) continue;
      const auto* f = item.expr.as<g::FunctionCall>();
      if (!f || upper(display_name(f->name)) != "COUNT" || !has_arg_list(*f) ||
          f->args.list.duplicate == g::DuplicateTreatment::Distinct)
        continue;
      for_each_plain_arg(*f, [&](const g::Expr& a) {
        const auto ref = column_ref(a);
        if (is_column(a) && !(ref && of_outer_filled(*ref, filled, in)) &&
            !(as_declared && ref && !may_be_null(*ref, relations, in)))
          out.add("COUNT(column) excludes NULLs — did you mean COUNT(*)?",
                  "Use COUNT(*) to count all rows, or keep COUNT(column) if NULLs should be excluded", "COUNT",
                  near(f->name));
      });
    }
  });
}

// Under a NOT, a NOT IN tests membership again, which NULLs do not spoil: the descent stops there.
void check_not_in_nullable(const LintInput& in, Report& out) {
  for_each_condition_node(in, [&](const g::Expr& e) {
    const auto* s = e.as<g::InSubquery>();
    if (!s || !s->negated || !s->subquery || proven_not_null(*s->subquery, in)) return;
    out.add("NOT IN (subquery) returns no rows if any subquery value is NULL",
            "Use NOT EXISTS instead, which handles NULLs correctly", "NOT IN", s->expr ? near(*s->expr) : Near{});
  });
}

void check_greatest_least_null(const LintInput& in, Report& out) {
  std::set<std::string> reported;
  for (const g::Select* s : in.scopes()) {
    const auto relations = relation_names(s->from);
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* f = e->as<g::FunctionCall>();
      if (!f || !has_arg_list(*f)) continue;
      const std::string name = function_name(*f);
      if (name != "greatest" && name != "least") continue;
      bool report = false;
      for_each_plain_arg(*f, [&](const g::Expr& a) {
        if (report) return;
        if (auto ref = column_ref(a)) report = may_be_null(*ref, relations, in);
      });
      // Once per function, at its first call.
      if (report && reported.insert(name).second)
        out.add(upper(name) +
                    "() with a nullable column returns NULL if ANY argument is NULL on Snowflake/BigQuery/Trino "
                    "(Postgres ignores NULL) — a portability trap that silently nulls the result.",
                "Wrap nullable arguments in coalesce(.., <default>).", name, near(f->name));
    }
  }
}

void check_null_in_in_list(const LintInput& in, Report& out) {
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* l = e->as<g::InList>();
      if (!l) continue;
      for (const g::Expr& item : l->list)
        if (is_null_literal(item)) {
          out.add(l->negated ? "`NOT IN (…, NULL, …)` returns NO rows: the NULL makes the whole predicate UNKNOWN for "
                               "every row. This silently empties the result."
                             : "`IN (…, NULL, …)` — the NULL never matches (it's a no-op at best, and signals a likely "
                               "logic error).",
                  "Remove NULL from the list; for NOT IN use NOT EXISTS or filter NULLs from the subquery.", "in",
                  l->expr ? near(*l->expr) : Near{});
          break;
        }
    }
}

}  // namespace quorlane::rules::lint

// The rules that guard data-changing statements and outer joins: L002, L003, L043.
#include <functional>
#include <set>

#include "engine/rules/lint/rule_checks.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// What one SELECT's FROM list tells about its outer-joined tables.
struct OuterSides {
  bool every_relation_known = true;
  std::set<std::string> inner_columns;  // A
  std::set<std::string> outer_columns;  // B
  std::vector<std::string> outer_names;

  bool names_outer(const std::optional<std::string>& qualifier) const {
    if (!qualifier) return false;
    for (const std::string& n : outer_names)
      if (n == *qualifier) return true;
    return false;
  }
  // An unqualified name belongs to an outer-joined table only when every table is known;
  // `exclusive` asks further that no other table has it.
  bool is_outer(const ColumnRef& ref, bool exclusive) const {
    if (ref.qualifier) return names_outer(ref.qualifier);
    return every_relation_known && !outer_columns.empty() && outer_columns.count(ref.column) &&
           (!exclusive || !inner_columns.count(ref.column));
  }
};

OuterSides outer_sides(const g::Select& s, const LintInput& in) {
  OuterSides o;
  for_each_relation(s.from, [&](const g::TableFactor& rel, const g::Join* join) {
    const bool outer = join && is_left_or_right(join->op);
    const g::NamedTable* t = named_table(rel);
    const schema::TableDef* table = t ? in.schema_table(name_text(t->name)) : nullptr;
    if (table) {
      for (const schema::ColumnDef& c : table->columns) (outer ? o.outer_columns : o.inner_columns).insert(lower(c.name));
    } else {
      o.every_relation_known = false;
    }
    if (outer && t) {
      if (t->alias) o.outer_names.push_back(lower(t->alias->name.value));
      o.outer_names.push_back(name_tail(t->name));
    }
  });
  return o;
}

void split_conjuncts(const g::Expr& e, std::vector<const g::Expr*>& out) {
  vernatic::maybe_grow([&] {
    const g::Expr& x = strip_parens(e);
    if (const auto* b = x.as<g::BinaryOp>(); b && b->op == g::BinaryOperator::And && b->left && b->right) {
      split_conjuncts(*b->left, out);
      split_conjuncts(*b->right, out);
    } else {
      out.push_back(&x);
    }
  });
}

bool is_anti_join_test(const g::Expr& e, const OuterSides& o) {
  return vernatic::maybe_grow([&] {
    const g::Expr& x = strip_parens(e);
    if (const auto* b = x.as<g::BinaryOp>(); b && b->left && b->right) {
      if (b->op == g::BinaryOperator::And) return is_anti_join_test(*b->left, o) && is_anti_join_test(*b->right, o);
      if (b->op == g::BinaryOperator::Or) return is_anti_join_test(*b->left, o) || is_anti_join_test(*b->right, o);
      return false;
    }
    const auto* c = x.as<g::IsCheck>();
    if (!c || c->test != g::IsTest::Null || c->negated || !c->expr) return false;
    auto ref = column_ref(*c->expr);
    return ref && o.names_outer(ref->qualifier);
  });
}

// A NULL default for the outer column: coalesce(b.x, 0) and its relatives.
bool is_null_safe(const std::vector<const g::Expr*>& nodes, const OuterSides& o) {
  static constexpr std::string_view kNames[] = {"nvl", "ifnull", "isnull", "coalesce"};
  for (const g::Expr* n : nodes) {
    const auto* f = n->as<g::FunctionCall>();
    if (!f || !has_arg_list(*f) || !in_list(function_name(*f), kNames)) continue;
    std::vector<const g::Expr*> args;
    for_each_plain_arg(*f, [&](const g::Expr& a) { args.push_back(&a); });
    if (args.size() < 2 || is_null_literal(*args[1])) continue;
    if (auto ref = column_ref(*args[0]); ref && o.is_outer(*ref, false)) return true;
  }
  return false;
}

void outer_join_filter(const g::Query& q, const LintInput& in, Report& out) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const g::Cte& c : q.with->ctes)
        if (c.query) outer_join_filter(*c.query, in, out);
  });
  const g::Select* s = plain_select(q);
  if (!s || !s->selection) return;
  const OuterSides o = outer_sides(*s, in);
  if (o.outer_names.empty()) return;
  std::vector<const g::Expr*> conjuncts;
  split_conjuncts(*s->selection, conjuncts);
  for (const g::Expr* c : conjuncts) {
    if (is_anti_join_test(*c, o)) continue;
    std::vector<const g::Expr*> nodes;
    collect_subexpressions(*c, nodes);
    if (is_null_safe(nodes, o)) continue;
    for (const g::Expr* n : nodes)
      if (auto ref = column_ref(*n); ref && o.is_outer(*ref, true)) {
        // One finding per SELECT: the rest of its WHERE says nothing new.
        out.add("A WHERE predicate references an OUTER-joined (LEFT/RIGHT) relation. Unmatched rows are NULL there, "
                "so the predicate is false and they are dropped — the outer join silently becomes an inner join. "
                "Move the predicate into the ON clause, or use IS NULL for an anti-join.",
                "Move the predicate into the JOIN ... ON clause (so unmatched rows survive), or use `<outer>.col IS "
                "NULL` if an anti-join is intended.",
                "where", near(*s->selection, true));
        return;
      }
  }
}

// Each statement the text runs, behind a WITH or as a WITH query's body too.
void for_each_run_statement(const LintInput& in, const std::function<void(const g::Statement&)>& f) {
  for (const g::Statement& st : in.statements()) g::for_each_run_statement(st, f);
}

// Whether a join of the statement's target picks which of its rows the statement changes: an
// inner, right or semi/anti join on a condition (MariaDB's UPDATE t JOIN p ON ... SET); an outer
// join that keeps every target row picks none.
bool join_picks_rows(const g::TableWithJoins& target) {
  return std::any_of(target.joins.begin(), target.joins.end(), [](const g::Join& j) {
    return is_joining_kind(j.op) && !is_full_outer(j.op) && j.op != g::JoinOperator::Left &&
           j.op != g::JoinOperator::LeftOuter && j.constraint.kind != g::JoinConstraint::Kind::None &&
           !(j.constraint.kind == g::JoinConstraint::Kind::On && is_constant_condition(j.constraint.on));
  });
}

}  // namespace

void check_missing_where_delete(const LintInput& in, Report& out) {
  for_each_run_statement(in, [&](const g::Statement& st) {
    // A LIMIT or a join of the target picks the rows as a WHERE does.
    if (const auto* d = st.as<g::Delete>();
        d && !d->selection && !d->limit && std::none_of(d->from.begin(), d->from.end(), join_picks_rows)) {
      const g::NamedTable* t = d->from.empty() ? nullptr : named_table(d->from[0].relation);
      const Near at = !d->tables.empty() ? near(d->tables[0], true) : t ? near(t->name, true) : Near{};
      out.add("DELETE without WHERE clause will delete all rows", "Add a WHERE clause to limit affected rows", "DELETE",
              at);
    }
  });
}

void check_missing_where_update(const LintInput& in, Report& out) {
  for_each_run_statement(in, [&](const g::Statement& st) {
    if (const auto* u = st.as<g::Update>(); u && !u->selection && !u->limit && !join_picks_rows(u->table)) {
      const g::NamedTable* t = named_table(u->table.relation);
      out.add("UPDATE without WHERE clause will modify all rows", "Add a WHERE clause to limit affected rows", "UPDATE",
              t ? near(t->name, true) : Near{});
    }
  });
}

void check_outer_join_filter_in_where(const LintInput& in, Report& out) {
  for_each_query(in, [&](const g::Query& q) { outer_join_filter(q, in, out); });
}

}  // namespace quorlane::rules::lint

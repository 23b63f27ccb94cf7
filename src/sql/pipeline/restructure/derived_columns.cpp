// Derived tables for targets that want more of them: column lists where none are read (SQLite,
// MariaDB) move into the derived query's projection, a VALUES list becoming SELECTs joined by
// UNION ALL (or, past the SELECTs a target joins in one query, kept as VALUES under a SELECT that
// names its columns); and a name where every derived table needs one (PostgreSQL, MariaDB).
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

// The first SELECT of a query, whose items name the columns of a set operation.
Select* leading_select(Expression& query) {
  Expression* at = &query;
  for (;;) {
    if (Select* s = at->get_if<Kind::Select>()) return s;
    if (Subquery* q = at->get_if<Kind::Subquery>()) {
      at = &q->this_;
      continue;
    }
    if (Paren* p = at->get_if<Kind::Paren>()) {
      at = &p->this_;
      continue;
    }
    if (at->is(Kind::Union) || at->is(Kind::Intersect) || at->is(Kind::Except)) {
      at = set_operands(*at).first;
      continue;
    }
    return nullptr;
  }
}

bool name_items(Select& s, const std::vector<Identifier>& names) {
  if (s.expressions.size() < names.size()) return false;
  for (const Expression& item : s.expressions)
    if (item.is(Kind::Star)) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Expression& item = s.expressions[i];
    if (Alias* a = item.get_if<Kind::Alias>()) {
      a->alias = names[i];
      continue;
    }
    item = alias(std::move(item), names[i]);
  }
  return true;
}

// The most SELECTs a target of the set joins in one compound query; a longer chain of UNION ALL is
// refused there, where its own VALUES takes any number of rows.
constexpr std::size_t kMostCompoundSelects = 500;

// VALUES of more rows than the target joins as SELECTs, kept as VALUES under a SELECT that names
// its columns: SELECT column1 AS a, column2 AS b FROM (VALUES ...).
Expression values_named_by_position(Expression values, const std::vector<Identifier>& names, std::size_t width) {
  Select s;
  for (std::size_t i = 0; i < width; ++i) {
    Expression c = column("column" + std::to_string(i + 1));
    s.expressions.push_back(i < names.size() ? alias(std::move(c), names[i]) : std::move(c));
  }
  s.from = from_of(subquery(std::move(values)));
  return Expression::make<Kind::Select>(std::move(s));
}

// VALUES (1, 'x'), (2, 'y') as SELECT 1, 'x' UNION ALL SELECT 2, 'y'.
std::optional<Expression> values_as_selects(Values& v) {
  std::optional<Expression> out;
  for (Tuple& row : v.expressions) {
    Select s;
    s.expressions = std::move(row.expressions);
    Expression next = Expression::make<Kind::Select>(std::move(s));
    if (!out) {
      out = std::move(next);
      continue;
    }
    Union u;
    u.left = std::move(*out);
    u.right = std::move(next);
    u.all = true;
    out = Expression::make<Kind::Union>(std::move(u));
  }
  return out;
}

void move_column_list(Subquery& q, DialectType target) {
  Expression* body = &q.this_;
  if (Paren* p = body->get_if<Kind::Paren>(); p && p->this_.is(Kind::Values)) body = &p->this_;
  if (Values* v = body->get_if<Kind::Values>()) {
    if (normalise::sets::kFiveHundredCompoundSelects.has(target) && v->expressions.size() > kMostCompoundSelects &&
        q.column_aliases.size() <= v->expressions.front().expressions.size()) {
      const std::size_t width = v->expressions.front().expressions.size();
      *body = values_named_by_position(std::move(*body), q.column_aliases, width);
      q.column_aliases.clear();
      return;
    }
    std::optional<Expression> selects = values_as_selects(*v);
    if (!selects) return;
    *body = std::move(*selects);
  }
  Select* first = leading_select(*body);
  if (!first || !name_items(*first, q.column_aliases)) return;
  q.column_aliases.clear();
}

}  // namespace

Expression derived_column_lists_to_aliases(Expression statement, DialectType target) {
  bool changed = false;
  return derived_column_lists_to_aliases(std::move(statement), changed, target);
}

bool moves_derived_column_list(const Expression& node) {
  const Subquery* q = node.get_if<Kind::Subquery>();
  return q && q->alias && !q->column_aliases.empty() && !q->lateral;
}

Expression derived_column_lists_to_aliases(Expression statement, bool& changed, DialectType target) {
  changed = false;
  std::vector<Expression*> work{&statement};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (moves_derived_column_list(*e)) {
      move_column_list(e->get<Kind::Subquery>(), target);
      changed = true;
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
  return statement;
}

Expression name_anonymous_subqueries(Expression statement) {
  std::size_t n = 0;
  std::vector<Expression*> work{&statement};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (Select* s = e->get_if<Kind::Select>()) {
      auto name = [&n](Expression& item) {
        Subquery* q = item.get_if<Kind::Subquery>();
        if (q && !q->alias) q->alias = make_identifier("_q" + std::to_string(n++));
      };
      if (s->from)
        for (Expression& item : s->from->expressions) name(item);
      for (Join& j : s->joins) name(j.this_);
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
  return statement;
}

}  // namespace vernatic::transforms

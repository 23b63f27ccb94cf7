// Join kinds some targets lack: SEMI and ANTI joins as EXISTS tests in WHERE, one FULL OUTER JOIN
// as the union of a LEFT JOIN and a RIGHT JOIN limited to the rows without a left match.
#include <optional>
#include <utility>

#include "sql/function_registry.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

bool is_semi(JoinKind k) { return k == JoinKind::Semi || k == JoinKind::LeftSemi; }
bool is_anti(JoinKind k) { return k == JoinKind::Anti || k == JoinKind::LeftAnti; }

bool has_join_of(const Select& s, bool (*pred)(JoinKind)) {
  for (const Join& j : s.joins)
    if (pred(j.kind)) return true;
  return false;
}

bool semi_or_anti(JoinKind k) { return is_semi(k) || is_anti(k); }
bool full(JoinKind k) { return k == JoinKind::Full; }

void and_into_where(Select& s, Expression condition) {
  if (s.where_clause)
    s.where_clause->this_ = conjoin(std::move(s.where_clause->this_), std::move(condition));
  else
    s.where_clause = where_of(std::move(condition));
}

// A USING list names columns of both sides, which a test inside EXISTS cannot tell apart.
bool rebuildable_semi_anti(const Select& s) {
  for (const Join& j : s.joins)
    if (semi_or_anti(j.kind) && !j.on && !j.using_.empty()) return false;
  return true;
}

}  // namespace

Result<Expression> semi_anti_join_to_exists(Expression statement) {
  Select* select = statement.get_if<Kind::Select>();
  if (select && has_join_of(*select, semi_or_anti) && rebuildable_semi_anti(*select)) {
    std::vector<Join> kept;
    std::optional<Expression> conditions;
    for (Join& j : select->joins) {
      if (!semi_or_anti(j.kind)) {
        kept.push_back(std::move(j));
        continue;
      }
      // Without any condition the test is whether the joined source has a row at all.
      Expression test = exists_test(std::move(j.this_), std::move(j.on), is_anti(j.kind));
      conditions = conditions ? binary<Kind::And>(std::move(*conditions), std::move(test)) : std::move(test);
    }
    select->joins = std::move(kept);
    if (conditions) and_into_where(*select, std::move(*conditions));
  }
  if (any_query(statement, [](const Select& s) { return has_join_of(s, semi_or_anti); }))
    return unexpected(not_rebuilt("a SEMI or ANTI join"));
  return statement;
}

namespace {

// Whether a projection or ORDER BY item reads the joined rows together (an aggregate or a
// window of this query, not of a subquery): each branch of a union would see half of them.
bool reads_rows_together(const Expression& root) {
  std::vector<const Expression*> work{&root};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (e->is(Kind::Subquery) || e->is(Kind::Select) || e->is(Kind::Exists) || e->is(Kind::Union) ||
        e->is(Kind::Intersect) || e->is(Kind::Except))
      continue;
    if (e->is(Kind::WindowFunction) || e->is(Kind::Window)) return true;
    if (const Function* f = e->get_if<Kind::Function>()) {
      if (function_registry::is_aggregate_function(f->name)) return true;
    } else if (function_registry::is_aggregate_function(e->kind_name())) {
      return true;
    }
    for_each_child(*e, [&](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

bool groups_rows(const Select& s) {
  if (s.group_by || s.having || s.distinct || s.distinct_on) return true;
  for (const Expression& item : s.expressions)
    if (reads_rows_together(item)) return true;
  if (s.order_by)
    for (const Ordered& o : s.order_by->expressions)
      if (reads_rows_together(o.this_)) return true;
  return false;
}

// The one FULL join of the query when it can be emulated: it has an ON condition (a USING join
// coalesces its columns, which the two branches would list in different orders), and the query
// neither groups nor deduplicates the joined rows, which a union of two branches would do twice.
std::optional<std::size_t> emulated_full_join(const Select& s) {
  if (groups_rows(s)) return std::nullopt;
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < s.joins.size(); ++i) {
    if (s.joins[i].kind != JoinKind::Full) continue;
    if (at) return std::nullopt;
    at = i;
  }
  if (at && !s.joins[*at].on) return std::nullopt;
  return at;
}

// The name a select item gives its column, where it is a plain name.
std::optional<std::string_view> result_name(const Expression& item, Expression& scratch) {
  scratch = outer_column(item);
  const Column* c = scratch.get_if<Kind::Column>();
  if (!c || c->table()) return std::nullopt;
  return c->name.name.view();
}

// A union orders its rows by its result's columns, and MariaDB refuses a branch's table there: a
// qualified column of the ordering that the select list shows becomes the name that item gives
// its column. False where one is not shown, or shown under a name two items share.
Result<bool> order_by_result_names(OrderBy& order, const Select& s) {
  bool named = true;
  auto rename = [&](Expression node) {
    const Column* c = node.get_if<Kind::Column>();
    if (!c || !c->table()) return node;
    for (const Expression& item : s.expressions) {
      const Alias* a = item.get_if<Kind::Alias>();
      if (!((a ? a->this_ : item) == node)) continue;
      Expression scratch, other;
      const std::optional<std::string_view> name = result_name(item, scratch);
      std::size_t sharing = 0;
      for (const Expression& each : s.expressions) {
        const std::optional<std::string_view> n = name ? result_name(each, other) : std::nullopt;
        sharing += n && iequals(*n, *name);
      }
      if (!name || sharing != 1) break;
      return scratch;
    }
    named = false;
    return node;
  };
  for (Ordered& o : order.expressions) {
    Result<Expression> r = rewrite_walk(std::move(o.this_), rename);
    if (!r) return unexpected(std::move(r.error()));
    o.this_ = std::move(*r);
  }
  return named;
}

}  // namespace

Result<Expression> emulate_full_outer_join(Expression statement) {
  Select* left = statement.get_if<Kind::Select>();
  if (left) {
    if (std::optional<std::size_t> i = emulated_full_join(*left)) {
      Select right = clone(*left);
      left->joins[*i].kind = JoinKind::Left;
      right.joins[*i].kind = JoinKind::Right;
      if (left->from && !left->from->expressions.empty()) {
        Select probe;
        probe.expressions.push_back(number("1"));
        probe.from = clone(*left->from);
        // The left side of the FULL join is its FROM list with the joins before it: a row of the
        // FROM list alone may have no partner in those joins, and then is no match.
        for (std::size_t k = 0; k < *i; ++k) probe.joins.push_back(clone(left->joins[k]));
        probe.where_clause = where_of(left->joins[*i].on->clone());
        Exists exists;
        exists.this_ = Expression::make<Kind::Select>(std::move(probe));
        and_into_where(right, unary<Kind::Not>(Expression::make<Kind::Exists>(std::move(exists))));
      }
      right.with.reset();
      Union u;
      u.all = true;
      // The ordering and the row limit apply to the whole result, not to each branch.
      u.order_by = std::move(left->order_by);
      left->order_by.reset();
      if (u.order_by) {
        Result<bool> named = order_by_result_names(*u.order_by, *left);
        if (!named) return unexpected(std::move(named.error()));
        if (!*named) return unexpected(not_rebuilt("FULL OUTER JOIN ordered by a column it does not select"));
      }
      right.order_by.reset();
      if (left->limit) u.limit = limit_to_expression(std::move(*left->limit));
      if (left->offset) u.offset = std::move(left->offset->this_);
      left->limit.reset();
      left->offset.reset();
      right.limit.reset();
      right.offset.reset();
      u.left = std::move(statement);
      u.right = Expression::make<Kind::Select>(std::move(right));
      statement = Expression::make<Kind::Union>(std::move(u));
    }
  }
  if (any_query(statement, [](const Select& s) { return has_join_of(s, full); }))
    return unexpected(not_rebuilt("FULL OUTER JOIN"));
  return statement;
}

}  // namespace vernatic::transforms

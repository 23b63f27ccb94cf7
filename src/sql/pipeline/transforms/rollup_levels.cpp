// ROLLUP for targets that limit or lack it: the ordering moved around the rolled-up query where
// the target refuses ROLLUP beside ORDER BY, and the grouping levels as a union where the target
// has no ROLLUP at all.
#include "sql/pipeline/transforms/rollup_levels.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic::transforms {
namespace {

using xform::int_lit;
using xform::null_node;

bool names_call(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && xform::upper(f->name) == name;
}

bool is_rollup(const Expression& e) { return e.is(Kind::Rollup) || names_call(e, "ROLLUP"); }
bool is_other_extension(const Expression& e) {
  return e.is(Kind::Cube) || e.is(Kind::GroupingSets) || names_call(e, "CUBE") || names_call(e, "GROUPING SETS");
}

bool has_rollup(const Select& s, bool or_other_extension = false) {
  if (!s.group_by) return false;
  for (const Expression& e : s.group_by->expressions)
    if (is_rollup(e) || (or_other_extension && is_other_extension(e))) return true;
  return false;
}


// Two spellings of one key: columns by name, a missing qualifier matching any; else the trees.
bool same_key(const Expression& a, const Expression& b) {
  const Column* x = a.get_if<Kind::Column>();
  const Column* y = b.get_if<Kind::Column>();
  if (x && y) {
    if (x->name.name != y->name.name) return false;
    return !x->table() || !y->table() || x->table()->name == y->table()->name;
  }
  if (x || y) return false;
  return a == b;
}

const Expression& item_value(const Expression& item) {
  if (const Alias* a = item.get_if<Kind::Alias>()) return a->this_;
  return item;
}

// The name a projection item is known by outside its query, if any.
std::optional<std::string> output_name(const Expression& item) {
  if (const Alias* a = item.get_if<Kind::Alias>()) return std::string(a->alias.name);
  if (const Column* c = item.get_if<Kind::Column>()) return std::string(c->name.name);
  return std::nullopt;
}

Error refused(std::string_view what, DialectType target) { return Error::unsupported(what, dialect_name(target)); }

// ---------------------------------------------------------------- ORDER BY around the rollup

// An ORDER BY key as it reads on the derived table: a position stays, a projection item becomes
// its output name or position, and a key over returned columns keeps those columns unqualified.
std::optional<Expression> outer_key(const Expression& key, const std::vector<Expression>& items) {
  if (xform::number_text(key)) return key.clone();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!same_key(key, item_value(items[i]))) continue;
    if (std::optional<std::string> name = output_name(items[i])) return Expression::column_owned(std::move(*name));
    return int_lit(static_cast<std::int64_t>(i + 1));
  }
  Expression out = key.clone();
  bool known = true;
  std::vector<Expression*> work{&out};
  while (!work.empty() && known) {
    Expression* e = work.back();
    work.pop_back();
    if (is_own_scope(*e)) {
      known = false;
      break;
    }
    // An item's value inside the key (the null test of a sorted aggregate) reads as the item's
    // name; an aggregate or window of no named item would make the outer query one group.
    bool matched = false;
    for (const Expression& item : items) {
      if (e->is(Kind::Column) || !same_key(*e, item_value(item))) continue;
      std::optional<std::string> name = output_name(item);
      if (name) *e = Expression::column_owned(std::move(*name));
      known = name.has_value();
      matched = true;
      break;
    }
    if (matched) continue;
    if (is_aggregate_node(*e) || e->is(Kind::WindowFunction)) {
      known = false;
      break;
    }
    if (const Column* c = e->get_if<Kind::Column>()) {
      bool returned = false;
      for (const Expression& item : items) {
        std::optional<std::string> name = output_name(item);
        if (name && ((!c->table() && c->name.name == *name) || same_key(*e, item_value(item)))) {
          *e = Expression::column_owned(std::move(*name));
          returned = true;
          break;
        }
      }
      known = returned;
      continue;
    }
    for_each_child(*e, [&work](Expression& child) { work.push_back(&child); });
  }
  if (!known) return std::nullopt;
  return out;
}

Result<Expression> order_outside_rollup(Expression node, DialectType target) {
  Select* s = node.get_if<Kind::Select>();
  if (!s || !s->order_by || !has_rollup(*s)) return node;
  OrderBy order = std::move(*s->order_by);
  s->order_by.reset();
  for (Ordered& o : order.expressions) {
    std::optional<Expression> key = outer_key(o.this_, s->expressions);
    if (!key) return unexpected(refused("ROLLUP with ORDER BY over what the query does not return", target));
    o.this_ = std::move(*key);
  }
  Select outer;
  outer.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  outer.order_by = std::move(order);
  outer.limit = std::move(s->limit);
  outer.offset = std::move(s->offset);
  s->limit.reset();
  s->offset.reset();
  Subquery q;
  q.this_ = std::move(node);
  q.alias = make_identifier("_rollup");
  From from;
  from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(q)));
  outer.from = std::move(from);
  return Expression::make<Kind::Select>(std::move(outer));
}

// ---------------------------------------------------------------- ROLLUP as a union of levels

struct Levels {
  std::vector<Expression> plain;   // grouped at every level
  std::vector<Expression> rolled;  // dropped from the end, one level at a time
};

// A number as written, or a whole number under brackets and minus signs: the engines fold the signs
// into the number and read a place (- -2 is the second item), which no level's GROUP BY would.
bool names_place(const Expression& key) {
  if (xform::number_text(key)) return true;
  const Expression* at = &key;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) at = &n->this_;
    else break;
  }
  const CompactText* digits = xform::number_text(*at);
  return digits && !digits->empty() && digits->find_first_not_of("0123456789") == std::string::npos;
}

Result<Levels> levels_of(const GroupBy& g, DialectType target) {
  Levels out;
  bool with_rollup = false;
  bool seen = false;
  for (const Expression& e : g.expressions) {
    if (is_other_extension(e)) return unexpected(refused("CUBE and GROUPING SETS", target));
    if (!is_rollup(e)) {
      out.plain.push_back(e.clone());
      continue;
    }
    if (seen) return unexpected(refused("more than one ROLLUP in a GROUP BY", target));
    seen = true;
    const std::vector<Expression>* keys = nullptr;
    if (const Rollup* r = e.get_if<Kind::Rollup>()) keys = &r->expressions;
    if (const Function* f = e.get_if<Kind::Function>()) keys = &f->args;
    if (keys->empty()) {
      with_rollup = true;
      continue;
    }
    for (const Expression& k : *keys) out.rolled.push_back(k.clone());
  }
  // GROUP BY a, b WITH ROLLUP rolls up the whole list.
  if (with_rollup) {
    if (!out.rolled.empty()) return unexpected(refused("more than one ROLLUP in a GROUP BY", target));
    out.rolled = std::move(out.plain);
    out.plain.clear();
  }
  for (const Expression& k : out.rolled)
    if (k.is(Kind::Tuple) || k.is(Kind::Paren) || names_place(k))
      return unexpected(refused("ROLLUP of composite or positional keys", target));
  for (const Expression& k : out.plain)
    if (names_place(k)) return unexpected(refused("ROLLUP beside positional keys", target));
  return out;
}

bool is_key_of(const Expression& e, const std::vector<Expression>& keys) {
  for (const Expression& k : keys)
    if (same_key(e, k)) return true;
  return false;
}

// GROUPING(a, b) at one level: a bit per argument, set where the key is rolled up.
std::optional<std::int64_t> grouping_bits(const std::vector<Expression>& args, const std::vector<Expression>& grouped,
                                          const std::vector<Expression>& dropped) {
  std::int64_t bits = 0;
  for (const Expression& a : args) {
    bits <<= 1;
    if (is_key_of(a, dropped)) bits |= 1;
    else if (!is_key_of(a, grouped)) return std::nullopt;
  }
  return bits;
}

const std::vector<Expression>* grouping_args(const Expression& e) {
  if (const Grouping* g = e.get_if<Kind::Grouping>()) return &g->expressions;
  if (const Function* f = e.get_if<Kind::Function>(); f && xform::upper(f->name) == "GROUPING") return &f->args;
  return nullptr;
}

// One level's expression: the dropped keys NULL outside aggregates, GROUPING as its constant.
// Refused when a column outside aggregates is no key of the level, which the target would
// otherwise read from an arbitrary row.
Result<Expression> at_level(Expression e, const std::vector<Expression>& grouped, const std::vector<Expression>& dropped,
                            DialectType target) {
  std::vector<Expression*> work{&e};
  while (!work.empty()) {
    Expression* x = work.back();
    work.pop_back();
    if (const std::vector<Expression>* args = grouping_args(*x)) {
      std::optional<std::int64_t> bits = grouping_bits(*args, grouped, dropped);
      if (!bits) return unexpected(refused("GROUPING of what the query does not group", target));
      *x = int_lit(*bits);
      continue;
    }
    if (is_key_of(*x, dropped)) {
      *x = null_node();
      continue;
    }
    if (is_key_of(*x, grouped) || is_aggregate_node(*x) || is_own_scope(*x)) continue;
    if (x->is(Kind::WindowFunction)) return unexpected(refused("window functions beside ROLLUP", target));
    if (x->is(Kind::Star)) return unexpected(refused("a star beside ROLLUP", target));
    if (x->is(Kind::Column)) return unexpected(refused("ROLLUP beside columns that are not grouping keys", target));
    for_each_child(*x, [&work](Expression& child) { work.push_back(&child); });
  }
  return e;
}

// HAVING over a rolled-up key would test NULL at the levels without it.
bool mentions_key(const Expression& e, const std::vector<Expression>& keys) {
  std::vector<const Expression*> work{&e};
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    if (grouping_args(*x) || is_aggregate_node(*x) || is_own_scope(*x)) continue;
    if (is_key_of(*x, keys)) return true;
    for_each_child(*x, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

bool has_aggregate(const std::vector<Expression>& items) {
  std::vector<const Expression*> work;
  for (const Expression& i : items) work.push_back(&i);
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    if (is_aggregate_node(*x)) return true;
    if (is_own_scope(*x)) continue;
    for_each_child(*x, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

// The union orders by result columns only: a position, or the projection item the key names.
std::optional<Expression> union_key(const Expression& key, const std::vector<Expression>& items) {
  if (xform::number_text(key)) return key.clone();
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<std::string> name = output_name(items[i]);
    const Column* c = key.get_if<Kind::Column>();
    bool named = name && c && !c->table() && c->name.name == *name;
    if (named || same_key(key, item_value(items[i]))) return int_lit(static_cast<std::int64_t>(i + 1));
  }
  return std::nullopt;
}

bool lacks_grouping_call(DialectType target) {
  return !function_vocabulary::is_open(target) && !function_vocabulary::has(target, "GROUPING");
}

// Whether GROUPING stands in the query's own list or HAVING.
bool holds_grouping(const Select& s) {
  return own_items_hold(s, [](const Expression& x) { return grouping_args(x) != nullptr; });
}

// GROUPING of a plain GROUP BY's keys: every key is grouped in every row, 0.
Result<Expression> grouping_of_plain_keys(Expression node, DialectType target) {
  Select& s = node.get<Kind::Select>();
  const std::vector<Expression> none;
  std::vector<Expression*> work;
  for (Expression& e : s.expressions) work.push_back(&e);
  if (s.having) work.push_back(&s.having->this_);
  if (s.order_by)
    for (Ordered& o : s.order_by->expressions) work.push_back(&o.this_);
  while (!work.empty()) {
    Expression* x = work.back();
    work.pop_back();
    if (const std::vector<Expression>* args = grouping_args(*x)) {
      if (!s.group_by || !grouping_bits(*args, s.group_by->expressions, none))
        return unexpected(refused("GROUPING of what the query does not group", target));
      *x = int_lit(0);
      continue;
    }
    if (is_own_scope(*x)) continue;
    for_each_child(*x, [&work](Expression& child) { work.push_back(&child); });
  }
  return node;
}

Result<Expression> rollup_as_union(Expression node, DialectType target) {
  Select* s = node.get_if<Kind::Select>();
  if (!s) return node;
  if (!has_rollup(*s, true)) {
    if (lacks_grouping_call(target) && holds_grouping(*s)) return grouping_of_plain_keys(std::move(node), target);
    return node;
  }
  // A target with ROLLUP keeps it, unless GROUPING beside it is a call it lacks.
  if (generator_dialect_facts(target).grouping_extensions && !(lacks_grouping_call(target) && holds_grouping(*s)))
    return node;
  Result<Levels> found = levels_of(*s->group_by, target);
  if (!found) return unexpected(std::move(found).error());
  Levels levels = std::move(*found);
  if (s->qualify || s->distinct_on || s->group_by->totals)
    return unexpected(refused("ROLLUP with QUALIFY, DISTINCT ON or totals", target));
  if (s->having && mentions_key(s->having->this_, levels.rolled))
    return unexpected(refused("HAVING over rolled-up keys", target));
  std::optional<OrderBy> order = std::move(s->order_by);
  s->order_by.reset();
  if (order)
    for (Ordered& o : order->expressions) {
      std::optional<Expression> key = union_key(o.this_, s->expressions);
      if (!key) return unexpected(refused("ROLLUP with ORDER BY over what the query does not return", target));
      o.this_ = std::move(*key);
    }
  std::optional<Limit> limit = std::move(s->limit);
  std::optional<Offset> offset = std::move(s->offset);
  s->limit.reset();
  s->offset.reset();
  std::optional<With> with = std::move(s->with);
  s->with.reset();
  const bool aggregate = has_aggregate(s->expressions);
  const bool distinct = s->distinct;

  std::optional<Expression> out;
  for (std::size_t n = levels.rolled.size() + 1; n-- > 0;) {
    std::vector<Expression> grouped;
    for (const Expression& k : levels.plain) grouped.push_back(k.clone());
    for (std::size_t i = 0; i < n; ++i) grouped.push_back(levels.rolled[i].clone());
    std::vector<Expression> dropped;
    for (std::size_t i = n; i < levels.rolled.size(); ++i) dropped.push_back(levels.rolled[i].clone());
    Expression copy = node.clone();
    Select& level = copy.get<Kind::Select>();
    for (Expression& item : level.expressions) {
      Result<Expression> r = at_level(std::move(item), grouped, dropped, target);
      if (!r) return r;
      item = std::move(*r);
    }
    if (level.having) {
      Result<Expression> r = at_level(std::move(level.having->this_), grouped, dropped, target);
      if (!r) return r;
      level.having->this_ = std::move(*r);
    }
    level.distinct = false;
    if (grouped.empty()) {
      level.group_by.reset();
      // Without keys and aggregates the level is still one row, the grand total, even over no
      // rows; what it returns reads no row (a column would have been refused above).
      if (!aggregate) {
        level.from.reset();
        level.joins.clear();
        level.lateral_views.clear();
        level.where_clause.reset();
        if (level.having) {
          Where w;
          w.this_ = std::move(level.having->this_);
          level.where_clause = std::move(w);
          level.having.reset();
        }
      }
    } else {
      level.group_by->expressions = std::move(grouped);
    }
    if (!out) {
      out = std::move(copy);
      continue;
    }
    Union u;
    u.left = std::move(*out);
    u.right = std::move(copy);
    // DISTINCT spans every level, as it does over one rolled-up result.
    u.all = !distinct;
    out = Expression::make<Kind::Union>(std::move(u));
  }
  if (!out->is(Kind::Union)) return std::move(*out);
  Union& u = out->get<Kind::Union>();
  u.order_by = std::move(order);
  if (limit) u.limit = limit_to_expression(std::move(*limit));
  if (offset) u.offset = std::move(offset->this_);
  u.with = std::move(with);
  return std::move(*out);
}

}  // namespace

bool groups_with_extension(const Select& s) { return has_rollup(s, true) || (s.group_by && holds_grouping(s)); }

bool builds_grouping_levels(DialectType target) {
  return !generator_dialect_facts(target).grouping_extensions || lacks_grouping_call(target);
}

Result<Expression> walk_rollup_order_outside(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement),
                      [target](Expression node) { return order_outside_rollup(std::move(node), target); });
}

Result<Expression> walk_rollup_as_union(Expression statement, DialectType target) {
  return rewrite_walk(std::move(statement),
                      [target](Expression node) { return rollup_as_union(std::move(node), target); });
}

}  // namespace vernatic::transforms

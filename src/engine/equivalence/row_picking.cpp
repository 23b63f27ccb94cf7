// Where a query keeps some rows and drops others by an order (LIMIT, DISTINCT ON, a window that
// counts or picks rows, an aggregate that lists its rows), ties in that order let the engine keep
// either row. Two texts that read alike then need not return the same rows: the plan each engine
// makes of them decides. So the check asks whether the order tells every row apart.
#include "engine/equivalence/row_picking.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/equivalence/canonical.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/equivalence/sql_text.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/utils.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

std::string lower_last(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return base::to_lower_full(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// Window functions whose value depends on the order of peers, and aggregates whose value
// depends on the order of their rows.
constexpr std::string_view kOrderPicking[] = {"row_number", "first_value", "last_value", "nth_value",
                                              "lag",        "lead",        "ntile"};
constexpr std::string_view kOrderListing[] = {"array_agg", "string_agg", "group_concat", "listagg", "json_agg",
                                              "jsonb_agg", "json_group_array", "list", "first", "last",
                                              "any_value", "arbitrary", "first_value", "last_value",
                                              "array_concat_agg", "json_arrayagg", "xmlagg"};

bool named_in(std::string_view name, std::span<const std::string_view> names) {
  const std::string n = base::ascii_lower(std::string(name));
  return std::find(names.begin(), names.end(), n) != names.end();
}

// Whether some dialect's list has the name as a function of rows (UNNEST, generate_series): in a
// SELECT list it may make several rows of one.
bool returns_rows_in_any_dialect(const std::string& name) {
  for (std::size_t d = 0; d < vernatic::kDialectCount; ++d)
    if (const auto* e = vernatic::function_vocabulary::find(static_cast<vernatic::DialectType>(d), name);
        e && e->is(vernatic::function_vocabulary::Table))
      return true;
  return false;
}

// Whether a SELECT list makes several rows of one: a key of the rows below then tells none of
// them apart.
bool spreads_rows(const LogicalPlan& p) {
  const auto* proj = p.as<plan::Projection>();
  if (!proj) return false;
  for (const auto& e : proj->exprs) {
    bool found = false;
    visit(*e, [&](const Expr& x) {
      if (const auto* f = x.as<ScalarFunction>()) found = found || returns_rows_in_any_dialect(f->func->name());
      found = found || x.is<Unnest>();
      return found ? Recursion::Stop : Recursion::Continue;
    });
    if (found) return true;
  }
  return false;
}

// The FROM items `plan` draws rows from and the column equalities every row of it holds, each
// with the way it may be read: an inner join's or a filter's both ways, a LEFT JOIN's ON only from
// the kept side (its unmatched rows read NULL on the other). Unknown shapes leave `known` false.
struct RowBlock {
  struct Equality {
    std::string from, to;
    bool both_ways;
  };
  std::vector<std::pair<std::string, std::string>> items;  // FROM item, table
  std::vector<Equality> equalities;
  bool known = true;
};

void add_equality(RowBlock& block, const LogicalPlan& over, const Expr& l, const Expr& r, bool both_ways) {
  const auto* lc = l.as<Column>();
  const auto* rc = r.as<Column>();
  if (!lc || !rc) return;
  auto from = resolve_source_column(over, *lc);
  auto to = resolve_source_column(over, *rc);
  if (from && to) block.equalities.push_back({*from, *to, both_ways});
}

void add_filter_equalities(RowBlock& block, const LogicalPlan& over, const ExprPtr& predicate) {
  if (!predicate) return;
  for (const ExprPtr& c : split_conjunction(predicate))
    if (const auto* b = c->as<BinaryExpr>(); b && b->op == Operator::Eq)
      add_equality(block, over, *b->left, *b->right, true);
}

void gather_rows(const LogicalPlan& plan, RowBlock& block) {
  vernatic::maybe_grow([&] {
    if (!block.known) return;
    if (const auto* s = plan.as<plan::TableScan>()) {
      block.items.emplace_back(s->table_name.to_string(), s->table_name.table());
      return;
    }
    if (const auto* a = plan.as<plan::SubqueryAlias>()) {
      if (const auto* s = a->input->as<plan::TableScan>())
        block.items.emplace_back(a->alias.to_string(), s->table_name.table());
      else
        block.known = false;
      return;
    }
    if (const auto* j = plan.as<plan::Join>()) {
      switch (j->join_type) {
        case JoinType::LeftSemi:
        case JoinType::LeftAnti:
        case JoinType::LeftMark:
          return gather_rows(*j->left, block);
        case JoinType::RightSemi:
        case JoinType::RightAnti:
          return gather_rows(*j->right, block);
        default:
          break;
      }
      gather_rows(*j->left, block);
      gather_rows(*j->right, block);
      const bool inner = j->join_type == JoinType::Inner;
      if (!inner && j->join_type != JoinType::Left && j->join_type != JoinType::Right) return;
      for (const auto& [l, r] : j->on) {
        const bool from_left = j->join_type != JoinType::Right;
        add_equality(block, plan, from_left ? *l : *r, from_left ? *r : *l, inner);
      }
      if (inner) add_filter_equalities(block, plan, j->filter);
      return;
    }
    if (spreads_rows(plan)) {
      block.known = false;
      return;
    }
    if (const auto* f = plan.as<plan::Filter>()) {
      add_filter_equalities(block, *f->input, f->predicate);
      return gather_rows(*f->input, block);
    }
    if (plan.is<plan::Projection>() || plan.is<plan::Sort>() || plan.is<plan::Limit>() || plan.is<plan::Window>() ||
        plan.is<plan::Distinct>())
      return gather_rows(*plan.inputs()[0], block);
    block.known = false;
  });
}

// Whether the key columns tell apart every row `plan` draws: each FROM item's primary key is a key
// column or follows from them, where an item whose key is known fixes all its columns and an
// equality every row holds carries a known column to the other side. (A join on the other item's
// primary key keeps the first item's key unique.) Unknown shapes answer no.
bool keys_cover_items(const LogicalPlan& plan, const std::set<std::string>& keys, const PrimaryKeyMap& pks) {
  RowBlock block;
  gather_rows(plan, block);
  if (!block.known || block.items.empty()) return false;
  std::set<std::string> known = keys;
  std::set<std::string> fixed;  // the items whose every column is known
  const auto is_known = [&](const std::string& column) {
    const std::size_t dot = column.rfind('.');
    return known.count(column) > 0 || (dot != std::string::npos && fixed.count(column.substr(0, dot)) > 0);
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : block.items) {
      const std::string& item = entry.first;
      if (fixed.count(item)) continue;
      auto it = pks.find(lower_last(entry.second));
      if (it == pks.end() || it->second.empty()) continue;
      if (std::all_of(it->second.begin(), it->second.end(),
                      [&](const std::string& c) { return is_known(item + "." + c); }))
        grew = fixed.insert(item).second || grew;
    }
    for (const auto& e : block.equalities) {
      if (is_known(e.from) && !is_known(e.to)) grew = known.insert(e.to).second || grew;
      if (e.both_ways && is_known(e.to) && !is_known(e.from)) grew = known.insert(e.from).second || grew;
    }
  }
  return std::all_of(block.items.begin(), block.items.end(),
                     [&](const auto& i) { return fixed.count(i.first) > 0; });
}

// The FROM-item columns the expressions are; the rest is left out.
std::set<std::string> key_columns(const LogicalPlan& input, const std::vector<ExprPtr>& exprs) {
  std::set<std::string> out;
  for (const auto& e : exprs) {
    ExprPtr bare = e;
    while (const auto* a = bare->as<Alias>()) bare = a->expr;
    if (const auto* c = bare->as<Column>())
      if (auto src = resolve_source_column(input, *c)) out.insert(*src);
  }
  return out;
}

std::string bare_text(ExprPtr e) {
  while (const auto* a = e->as<Alias>()) e = a->expr;
  return display(*e);
}

// Whether the rows of `plan` differ in the columns at `positions` of its output: a DISTINCT's rows
// in all of its columns, a GROUP BY's in its keys, seen through the nodes that pass columns on.
bool rows_unique_in(const LogicalPlan& plan, std::set<std::size_t> positions) {
  const LogicalPlan* n = &plan;
  for (;;) {
    if (const auto* d = n->as<plan::Distinct>()) {
      if (d->form == plan::Distinct::Form::All) return positions.size() == n->schema().size();
      // DISTINCT ON keeps one row per value of its keys: rows differ where each key is output.
      return !d->on_expr.empty() && std::all_of(d->on_expr.begin(), d->on_expr.end(), [&](const ExprPtr& k) {
        return std::any_of(positions.begin(), positions.end(), [&](std::size_t i) {
          return i < d->select_expr.size() && bare_text(d->select_expr[i]) == bare_text(k);
        });
      });
    }
    if (const auto* a = n->as<plan::Aggregate>()) {
      if (a->group_exprs.empty()) return false;
      for (std::size_t i = 0; i < a->group_exprs.size(); ++i)
        if (a->group_exprs[i]->is<GroupingSet>() || !positions.count(i)) return false;
      return true;
    }
    if (const auto* p = n->as<plan::Projection>()) {
      if (spreads_rows(*n)) return false;
      std::set<std::size_t> below;
      for (std::size_t i : positions) {
        ExprPtr e = i < p->exprs.size() ? p->exprs[i] : nullptr;
        while (e && e->is<Alias>()) e = e->as<Alias>()->expr;
        const auto* c = e ? e->as<Column>() : nullptr;
        if (!c) continue;
        if (auto at = p->input->schema().find(c->relation, c->name)) below.insert(*at);
      }
      positions = std::move(below);
    } else if (!(n->is<plan::SubqueryAlias>() || n->is<plan::Filter>() || n->is<plan::Sort>() ||
                 n->is<plan::Limit>())) {
      return false;
    }
    n = n->inputs()[0].get();
  }
}

// The output positions of `plan` the key expressions name as bare columns.
std::set<std::size_t> key_positions(const LogicalPlan& plan, const std::vector<ExprPtr>& keys) {
  std::set<std::size_t> out;
  for (ExprPtr e : keys) {
    while (e->is<Alias>()) e = e->as<Alias>()->expr;
    if (const auto* c = e->as<Column>())
      if (auto at = plan.schema().find(c->relation, c->name)) out.insert(*at);
  }
  return out;
}

// Whether rows tied in the keys are one row to look at: every output column of `top` is a key
// column of a type whose equal values are written alike. (A double's -0 ties with 0, a text may
// tie with another spelling under a collation, so neither counts.)
bool written_alike(const DataType& t) {
  return t.is_integer() || (t.is_decimal() && t.scale() >= 0) || t.kind() == TypeKind::Boolean ||
         t.kind() == TypeKind::Date32;
}

bool outputs_are_keys(const LogicalPlan& top, const std::set<std::string>& keys) {
  for (const QualifiedField& f : top.schema().fields()) {
    const auto src = resolve_source_column(top, Column{f.qualifier, f.field.name()});
    if (!written_alike(f.field.data_type()) || !src || !keys.count(*src)) return false;
  }
  return !top.schema().fields().empty();
}

// The same where the ordered rows are the output itself (a whole set operation's ORDER BY): the
// keys are its columns, whatever table each branch reads them from.
bool orders_every_output(const LogicalPlan& ordered, const std::set<std::size_t>& positions) {
  const auto& fields = ordered.schema().fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!positions.count(i) || !written_alike(fields[i].field.data_type())) return false;
  return !fields.empty();
}

bool one_row(const LogicalPlan& p) {
  const LogicalPlan* n = &p;
  while (n->is<plan::Projection>() || n->is<plan::SubqueryAlias>() || n->is<plan::Sort>()) n = n->inputs()[0].get();
  const auto* a = n->as<plan::Aggregate>();
  return a && a->group_exprs.empty();
}

std::string order_sql(const std::vector<SortExpr>& order) {
  std::string out;
  for (std::size_t i = 0; i < order.size(); ++i)
    out += (i ? ", " : "") + sql_text(order[i].expr) + (order[i].asc ? " ASC" : " DESC");
  return out.empty() ? "no ORDER BY" : "ORDER BY " + out;
}

struct Finder {
  const PrimaryKeyMap& pks;
  std::vector<EquivalenceDifference> found;

  void add(std::string aspect, std::string what) {
    found.push_back({std::move(aspect), std::move(what), DifferenceSeverity::Semantic});
  }

  void limit(const plan::Limit& l) {
    const LogicalPlan* n = l.input.get();
    bool derived = false;  // a derived table's rows reach the query above in no order
    while (n->is<plan::Projection>() || n->is<plan::SubqueryAlias>()) {
      derived = derived || n->is<plan::SubqueryAlias>();
      n = n->inputs()[0].get();
    }
    if (one_row(*n)) return;
    const auto* s = n->as<plan::Sort>();
    std::vector<ExprPtr> keys;
    if (s)
      for (const auto& e : s->exprs) keys.push_back(e.expr);
    // The ORDER BY of a query's own DISTINCT ON orders the rows it keeps, one per value of its keys:
    // an order that holds those keys leaves no ties among them.
    if (const auto* d = n->as<plan::Distinct>(); d && !derived && d->form == plan::Distinct::Form::On && d->sort_expr) {
      std::set<std::string> ordered;
      for (const auto& e : *d->sort_expr) {
        ordered.insert(bare_text(e.expr));
        keys.push_back(e.expr);
      }
      if (std::all_of(d->on_expr.begin(), d->on_expr.end(),
                      [&](const ExprPtr& k) { return ordered.count(bare_text(k)) > 0; }) ||
          keys_cover_items(*d->input, key_columns(*d->input, keys), pks))
        return;
      add("limit", std::string(l.skip && !l.fetch ? "OFFSET" : "LIMIT") + " keeps rows chosen among ties of " +
                       order_sql(*d->sort_expr) + ": which rows it keeps is the engine's choice");
      return;
    }
    if (s && keys_cover_items(*s->input, key_columns(*s->input, keys), pks)) return;
    if (s && rows_unique_in(*s->input, key_positions(*s->input, keys))) return;
    if (s && outputs_are_keys(*l.input, key_columns(*s->input, keys))) return;
    if (s && n == l.input.get() && orders_every_output(*s->input, key_positions(*s->input, keys))) return;
    const std::string cap = l.skip && !l.fetch ? "OFFSET" : "LIMIT";
    add("limit", s ? cap + " keeps rows chosen among ties of " + order_sql(s->exprs) +
                         ": which rows it keeps is the engine's choice"
                   : cap + " without ORDER BY keeps rows of the engine's choice");
  }

  void distinct_on(const plan::Distinct& d) {
    std::vector<ExprPtr> keys = d.on_expr;
    if (d.sort_expr)
      for (const auto& e : *d.sort_expr) keys.push_back(e.expr);
    if (keys_cover_items(*d.input, key_columns(*d.input, keys), pks)) return;
    add("distinct", d.sort_expr ? "DISTINCT ON keeps one row per group chosen among ties of " +
                                      order_sql(*d.sort_expr) + ": which row it keeps is the engine's choice"
                                : std::string("DISTINCT ON without ORDER BY keeps one row per group of the engine's "
                                              "choice"));
  }

  void window(const plan::Window& w) {
    for (const auto& e : w.window_exprs) {
      ExprPtr bare = e;
      while (const auto* a = bare->as<Alias>()) bare = a->expr;
      const auto* f = bare->as<WindowFunction>();
      if (!f) continue;
      const std::string& name = f->fun.name();
      const bool whole = f->frame.start.kind == FrameBound::Kind::Preceding && f->frame.start.offset.is_null() &&
                         f->frame.end.kind == FrameBound::Kind::Following && f->frame.end.offset.is_null();
      const bool picks = named_in(name, kOrderPicking) || named_in(name, kOrderListing) ||
                         (f->frame.units == FrameUnits::Rows && !whole && !f->order_by.empty());
      if (!picks) continue;
      std::vector<ExprPtr> keys = f->partition_by;
      for (const auto& o : f->order_by) keys.push_back(o.expr);
      if (keys_cover_items(*w.input, key_columns(*w.input, keys), pks)) continue;
      add("projection", sql_text(bare) +
                            (f->order_by.empty() ? std::string(" depends on an order of rows no ORDER BY fixes")
                                                 : " depends on the order of rows tied in " + order_sql(f->order_by)) +
                            ": its value is the engine's choice");
    }
  }

  void aggregate(const plan::Aggregate& a) {
    for (const auto& e : a.aggr_exprs) {
      ExprPtr bare = e;
      while (const auto* x = bare->as<Alias>()) bare = x->expr;
      const auto* f = bare->as<AggregateFunction>();
      if (!f || !named_in(f->func->name(), kOrderListing)) continue;
      if (!f->order_by.empty() && keys_fixing_listed_values(f->args, f->order_by, a.input->schema())) continue;
      std::vector<ExprPtr> keys = a.group_exprs;
      for (const auto& o : f->order_by) keys.push_back(o.expr);
      if (keys_cover_items(*a.input, key_columns(*a.input, keys), pks)) continue;
      add("aggregation", sql_text(bare) + (f->order_by.empty()
                                                ? std::string(" lists its rows in no order")
                                                : " lists its rows in the order of " + order_sql(f->order_by) +
                                                      ", which leaves ties") +
                             ": the order of its result is the engine's choice");
    }
  }
};

}  // namespace

std::optional<std::size_t> keys_fixing_listed_values(const std::vector<ExprPtr>& args, const std::vector<SortExpr>& order,
                                                     const PlanSchema& input) {
  for (const auto& a : args) {
    if (expr_columns(*a).empty()) continue;  // a separator, a constant
    const auto t = data_type(*a, input);
    if (!t || !(t->is_integer() || t->is_decimal() || t->kind() == TypeKind::Date32 ||
                t->kind() == TypeKind::Timestamp || t->kind() == TypeKind::Boolean))
      return std::nullopt;
  }
  std::vector<std::string> keys;
  for (const auto& k : order) keys.push_back(display(*k.expr));
  const auto position = [&](const std::string& t) -> std::optional<std::size_t> {
    const auto it = std::find(keys.begin(), keys.end(), t);
    if (it == keys.end()) return std::nullopt;
    return static_cast<std::size_t>(it - keys.begin()) + 1;
  };
  std::size_t needed = 0;
  for (const auto& a : args) {
    if (const auto whole = position(display(*a))) {
      needed = std::max(needed, *whole);
      continue;
    }
    for (const auto& c : expr_columns(*a)) {
      const auto at = position(display(*col(c)));
      if (!at) return std::nullopt;
      needed = std::max(needed, *at);
    }
  }
  return needed;
}

bool tells_rows_apart(const LogicalPlan& input, const std::vector<ExprPtr>& keys, const PrimaryKeyMap& pks) {
  return keys_cover_items(input, key_columns(input, keys), pks) || rows_unique_in(input, key_positions(input, keys));
}

std::size_t deciding_keys(const LogicalPlan& input, const std::vector<ExprPtr>& leading,
                          const std::vector<SortExpr>& order, const PrimaryKeyMap& pks) {
  std::vector<ExprPtr> keys = leading;
  for (std::size_t n = 0; n < order.size(); ++n) {
    keys.push_back(order[n].expr);
    if (keys_cover_items(input, key_columns(input, keys), pks) || rows_unique_in(input, key_positions(input, keys)))
      return n + 1;
  }
  return order.size();
}

std::vector<EquivalenceDifference> order_dependent_rows(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  Finder f{pks, {}};
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* l = p.as<plan::Limit>()) f.limit(*l);
    if (const auto* d = p.as<plan::Distinct>(); d && d->form == plan::Distinct::Form::On) f.distinct_on(*d);
    if (const auto* w = p.as<plan::Window>()) f.window(*w);
    if (const auto* a = p.as<plan::Aggregate>()) f.aggregate(*a);
  });
  return std::move(f.found);
}

namespace {
// A call draws anew when the planner's function says so or when some dialect's list marks its
// name volatile: a name the validator only stubs carries no volatility of its own.
bool is_volatile(const std::string& name, Volatility planned) {
  return planned == Volatility::Volatile || vernatic::function_vocabulary::volatile_in_any_dialect(name);
}
}  // namespace

std::optional<std::string> nondeterministic_call(const LogicalPlan& plan) {
  std::optional<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    for (const auto& e : p.expressions())
      visit(*e, [&](const Expr& x) {
        std::optional<std::string> name;
        if (const auto* f = x.as<ScalarFunction>(); f && is_volatile(f->func->name(), f->func->signature().volatility))
          name = f->func->name();
        if (const auto* f = x.as<AggregateFunction>();
            f && is_volatile(f->func->name(), f->func->signature().volatility))
          name = f->func->name();
        if (const auto* f = x.as<WindowFunction>(); f && is_volatile(f->fun.name(), Volatility::Immutable))
          name = f->fun.name();
        if (!name) return Recursion::Continue;
        if (!out) out = *name + "()";
        return Recursion::Stop;
      });
  });
  return out;
}

}  // namespace quorlane::equivalence

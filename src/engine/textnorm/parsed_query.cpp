// QUALIFY and UNNEST aliases, reshaped for the planner.
//
// A SELECT with QUALIFY becomes a filter over a derived table that computes the QUALIFY
// predicate as one more column:
//   SELECT <outer names> FROM (SELECT <items>, <predicate> AS __quorlane_qualify_8f3a__ ...)
//     AS __quorlane_qsub_8f3a__ WHERE __quorlane_qsub_8f3a__.__quorlane_qualify_8f3a__
// and `UNNEST(a) AS x` becomes `UNNEST(a) AS x(x)`, so that x names the element column.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/textnorm/tree.hpp"

namespace quorlane::textnorm {

using namespace gsp;

namespace {

constexpr std::string_view kQualifyColumn = "__quorlane_qualify_8f3a__";
constexpr std::string_view kQualifySource = "__quorlane_qsub_8f3a__";

Ident plain(std::string_view name) { return Ident{std::string(name), 0, {}}; }

void walk_query(Query& q);
void walk_set_expr(SetExpr& s);

void walk_table_factor(TableFactor& f) {
  if (auto* d = f.as<DerivedTable>()) {
    if (d->subquery) walk_query(*d->subquery);
  } else if (auto* n = f.as<NestedJoin>()) {
    if (n->table) {
      walk_table_factor(n->table->relation);
      for (Join& j : n->table->joins) walk_table_factor(j.relation);
    }
  } else if (auto* u = f.as<UnnestFactor>()) {
    if (u->alias && u->alias->columns.empty()) u->alias->columns.push_back(TableAliasColumn{u->alias->name, std::nullopt});
  }
}

// The outer projection: the output names of the items, or nothing when an item has no name.
std::optional<std::vector<SelectItem>> outer_projection(const Select& s) {
  std::vector<SelectItem> out;
  bool wildcard = false;
  for (const SelectItem& item : s.projection) {
    SelectItem o;
    switch (item.kind) {
      case SelectItem::Kind::Wildcard:
      case SelectItem::Kind::QualifiedWildcard:
        wildcard = true;
        continue;
      case SelectItem::Kind::ExprWithAlias:
        o.expr = Identifier{item.alias};
        break;
      case SelectItem::Kind::Expr:
        if (item.expr.as<Identifier>()) {
          o.expr = item.expr;
        } else if (const auto* c = item.expr.as<CompoundIdentifier>(); c && !c->parts.empty()) {
          o.expr = Identifier{c->parts.back()};
        } else {
          return std::nullopt;
        }
        break;
    }
    out.push_back(std::move(o));
  }
  if (wildcard) {
    SelectItem star;
    star.kind = SelectItem::Kind::Wildcard;
    star.options.except.push_back(plain(kQualifyColumn));
    out.assign(1, std::move(star));
  }
  return out;
}

// What the QUALIFY predicate reads that the derived table cannot give it: a name that may be
// a select alias (the inner list's own items do not see each other), or no window call at
// all, which the planner refuses as written.
class QualifyReading final : public Visitor {
 public:
  explicit QualifyReading(const Select& s) {
    for (const SelectItem& item : s.projection)
      if (item.kind == SelectItem::Kind::ExprWithAlias) aliases_.push_back(base::ascii_lower(item.alias.value));
  }
  WalkControl enter_query(const Query&) override { return WalkControl::SkipChildren; }
  WalkControl expression(const Expr& e) override {
    if (const auto* id = e.as<Identifier>()) {
      const std::string name = base::ascii_lower(id->ident.value);
      alias = alias || std::find(aliases_.begin(), aliases_.end(), name) != aliases_.end();
    }
    if (const auto* f = e.as<FunctionCall>(); f && f->over) window = true;
    return WalkControl::Continue;
  }
  bool alias = false, window = false;

 private:
  std::vector<std::string> aliases_;
};

std::optional<Select> rewrite_qualify(const Select& s) {
  if (!s.qualify) return std::nullopt;
  QualifyReading reading(s), items(s);
  walk(*s.qualify, reading);
  for (const SelectItem& item : s.projection)
    if (item.kind == SelectItem::Kind::Expr || item.kind == SelectItem::Kind::ExprWithAlias) walk(item.expr, items);
  if (reading.alias || !(reading.window || items.window)) return std::nullopt;
  auto projection = outer_projection(s);
  if (!projection) return std::nullopt;
  Expr predicate = *s.qualify;
  inline_named_window(s.named_windows, predicate);

  Select inner = s;
  inner.qualify = Own<Expr>();
  inner.distinct.reset();
  for (SelectItem& item : inner.projection)
    if (item.kind == SelectItem::Kind::Wildcard || item.kind == SelectItem::Kind::QualifiedWildcard)
      item.options = WildcardOptions{};
  SelectItem flag;
  flag.kind = SelectItem::Kind::ExprWithAlias;
  flag.expr = std::move(predicate);
  flag.alias = plain(kQualifyColumn);
  inner.projection.push_back(std::move(flag));

  Query wrapped;
  wrapped.body = std::move(inner);
  DerivedTable derived;
  derived.subquery = Own<Query>(std::move(wrapped));
  derived.alias = TableAlias{plain(kQualifySource), {}, true};

  Select outer = s;
  outer.projection = std::move(*projection);
  outer.from.clear();
  outer.from.push_back(TableWithJoins{TableFactor(std::move(derived)), {}});
  outer.selection = Own<Expr>(Expr(CompoundIdentifier{{plain(kQualifySource), plain(kQualifyColumn)}}));
  outer.qualify = Own<Expr>();
  outer.group_by.reset();
  outer.having = Own<Expr>();
  outer.named_windows.clear();
  outer.prewhere = Own<Expr>();
  outer.cluster_by.clear();
  outer.distribute_by.clear();
  outer.sort_by.clear();
  outer.lateral_views.clear();
  outer.connect_by.reset();
  outer.into.reset();
  outer.top.reset();
  outer.value_table_mode.clear();
  return outer;
}

void walk_set_expr(SetExpr& root) {
  // Depth first, each set operation's left side before its right, on a stack of our own:
  // a long UNION chain is as deep as it is long.
  std::vector<SetExpr*> todo{&root};
  while (!todo.empty()) {
    SetExpr* s = todo.back();
    todo.pop_back();
    if (auto* op = s->as<SetOperation>()) {
      if (op->right) todo.push_back(op->right.get());
      if (op->left) todo.push_back(op->left.get());
    } else if (auto* q = s->as<QueryBody>()) {
      if (q->query) walk_query(*q->query);
    } else if (auto* sel = s->as<Select>()) {
      for (TableWithJoins& t : sel->from) {
        walk_table_factor(t.relation);
        for (Join& j : t.joins) walk_table_factor(j.relation);
      }
      if (auto rewritten = rewrite_qualify(*sel)) *s = SetExpr(std::move(*rewritten));
    }
  }
}

void walk_query(Query& q) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (Cte& c : q.with->ctes)
        if (c.query) walk_query(*c.query);
    walk_set_expr(q.body);
  });
}

}  // namespace

void rewrite_parsed_query(Query& query) { walk_query(query); }

}  // namespace quorlane::textnorm

#include "engine/pii/walker.hpp"

#include <algorithm>

#include "engine/lineage/names.hpp"
#include "base/unicode.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "sql/stack.hpp"

namespace quorlane::pii {

namespace {

using lineage::equals_ascii_ci;

const gsp::Select* plain_select(const gsp::Query& q) { return q.body.as<gsp::Select>(); }

void add(std::vector<const gsp::Expr*>& out, const gsp::Own<gsp::Expr>& e) {
  if (e) out.push_back(e.get());
}
void add(std::vector<const gsp::Expr*>& out, const gsp::Expr& e) { out.push_back(&e); }
void add(std::vector<const gsp::Expr*>& out, const std::vector<gsp::Expr>& list) {
  for (const auto& e : list) out.push_back(&e);
}

void add_call_args(std::vector<const gsp::Expr*>& out, const gsp::FunctionArguments& a) {
  if (a.kind != gsp::FunctionArguments::Kind::List) return;
  for (const auto& arg : a.list.args)
    if (arg.arg.kind == gsp::FunctionArgExpr::Kind::Expr) add(out, arg.arg.expr);
}

}  // namespace

std::string normalise(std::string_view name) {
  name = base::trim_white_space(name);
  for (char q : {'"', '`', '[', ']'}) {
    while (!name.empty() && name.front() == q) name.remove_prefix(1);
    while (!name.empty() && name.back() == q) name.remove_suffix(1);
  }
  return base::to_lower_full(name);
}

std::string_view last_piece(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::optional<std::vector<gsp::Statement>> parse_statements(std::string_view sql) {
  auto r = gsp::parse_first_of(sql, gsp::kAnyDialectChain);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::optional<std::string> canonical_table_name(const schema::SchemaDefinition& schema, std::string_view name) {
  for (const auto& [key, table] : schema.tables)
    if (equals_ascii_ci(key, name)) return key;
  for (const auto& [key, table] : schema.tables)
    if (equals_ascii_ci(last_piece(key), name)) return key;
  return std::nullopt;
}

std::optional<std::vector<std::string>> select_item_names(const gsp::SelectItem& item, std::size_t position) {
  using K = gsp::SelectItem::Kind;
  if (item.kind == K::ExprWithAlias) return std::vector<std::string>{item.alias.value};
  if (item.kind == K::Expr) return std::vector<std::string>{gsp::to_sql(item.expr), "_col_" + std::to_string(position)};
  return std::nullopt;
}

const gsp::Expr* join_on_condition(const gsp::Join& join) {
  using Op = gsp::JoinOperator;
  if (join.op == Op::Cross || join.op == Op::CrossApply || join.op == Op::OuterApply) return nullptr;
  if (join.constraint.kind != gsp::JoinConstraint::Kind::On) return nullptr;
  return &join.constraint.on;
}

std::vector<const gsp::Expr*> expr_children(const gsp::Expr& e) {
  std::vector<const gsp::Expr*> out;
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, gsp::IsCheck> || std::is_same_v<N, gsp::UnaryOp> ||
                      std::is_same_v<N, gsp::Nested> || std::is_same_v<N, gsp::Collate> ||
                      std::is_same_v<N, gsp::Cast> || std::is_same_v<N, gsp::Extract> ||
                      std::is_same_v<N, gsp::CeilFloor> || std::is_same_v<N, gsp::InSubquery> ||
                      std::is_same_v<N, gsp::InUnnest>) {
          add(out, n.expr);
        } else if constexpr (std::is_same_v<N, gsp::CompoundFieldAccess>) {
          add(out, n.root);
        } else if constexpr (std::is_same_v<N, gsp::JsonAccess>) {
          add(out, n.value);
        } else if constexpr (std::is_same_v<N, gsp::IsDistinctFrom> || std::is_same_v<N, gsp::BinaryOp> ||
                             std::is_same_v<N, gsp::AnyAll>) {
          add(out, n.left);
          add(out, n.right);
        } else if constexpr (std::is_same_v<N, gsp::AtTimeZone>) {
          add(out, n.timestamp);
          add(out, n.zone);
        } else if constexpr (std::is_same_v<N, gsp::Position>) {
          add(out, n.expr);
          add(out, n.in);
        } else if constexpr (std::is_same_v<N, gsp::Like>) {
          add(out, n.expr);
          add(out, n.pattern);
        } else if constexpr (std::is_same_v<N, gsp::Between>) {
          add(out, n.expr);
          add(out, n.low);
          add(out, n.high);
        } else if constexpr (std::is_same_v<N, gsp::InList>) {
          add(out, n.expr);
          add(out, n.list);
        } else if constexpr (std::is_same_v<N, gsp::Convert>) {
          add(out, n.expr);
          add(out, n.styles);
        } else if constexpr (std::is_same_v<N, gsp::Substring>) {
          add(out, n.expr);
          add(out, n.from);
          add(out, n.for_);
        } else if constexpr (std::is_same_v<N, gsp::Trim>) {
          add(out, n.expr);
          add(out, n.what);
          add(out, n.characters);
        } else if constexpr (std::is_same_v<N, gsp::Overlay>) {
          add(out, n.expr);
          add(out, n.placing);
          add(out, n.from);
          add(out, n.for_);
        } else if constexpr (std::is_same_v<N, gsp::Case>) {
          add(out, n.operand);
          for (const auto& w : n.whens) {
            add(out, w.condition);
            add(out, w.result);
          }
          add(out, n.else_result);
        } else if constexpr (std::is_same_v<N, gsp::Tuple> || std::is_same_v<N, gsp::ArrayLiteral>) {
          add(out, n.items);
        } else if constexpr (std::is_same_v<N, gsp::StructLiteral>) {
          add(out, n.values);
        } else if constexpr (std::is_same_v<N, gsp::FunctionCall>) {
          if (n.parameters.kind == gsp::FunctionArguments::Kind::List) add_call_args(out, n.parameters);
          add_call_args(out, n.args);
          add(out, n.filter);
          for (const auto& o : n.within_group) add(out, o.expr);
        }
      },
      e.node);
  return out;
}

// --- resolution ---

const CteScope& Resolver::enter(const gsp::Query& q, const CteScope& ctes, CteScope& own) const {
  if (!q.with) return ctes;
  own = ctes;
  for (const auto& cte : q.with->ctes)
    if (cte.query)
      if (auto m = query_output_columns(*cte.query, own)) own[normalise(cte.alias.value)] = std::move(*m);
  return own;
}

void Resolver::register_from_item(const gsp::TableFactor& item, const CteScope& ctes, AliasScope& scope) const {
  if (const auto* n = item.as<gsp::NamedTable>()) {
    const std::string k = normalise(gsp::to_sql(n->name));
    FromSource src;
    if (auto c = ctes.find(k); c != ctes.end()) {
      src.derived = true;
      src.columns = c->second;
    } else {
      src.table = canonical_table_name(schema_, k).value_or(k);
    }
    scope[k] = src;
    scope[std::string(last_piece(k))] = src;
    if (n->alias) scope[normalise(n->alias->name.value)] = std::move(src);
  } else if (const auto* d = item.as<gsp::DerivedTable>()) {
    if (!d->alias || !d->subquery) return;
    if (auto m = query_output_columns(*d->subquery, ctes)) scope[normalise(d->alias->name.value)] = {true, {}, *m};
  } else if (const auto* j = item.as<gsp::NestedJoin>()) {
    if (!j->table) return;
    register_from_item(j->table->relation, ctes, scope);
    for (const auto& join : j->table->joins) register_from_item(join.relation, ctes, scope);
  }
}

AliasScope Resolver::build_alias_scope(const std::vector<gsp::TableWithJoins>& from, const CteScope& ctes) const {
  AliasScope scope;
  for (const auto& t : from) {
    register_from_item(t.relation, ctes, scope);
    for (const auto& j : t.joins) register_from_item(j.relation, ctes, scope);
  }
  return scope;
}

Sources Resolver::resolve_column_ref(const std::optional<std::string>& qualifier, std::string_view column,
                                     const AliasScope& scope) const {
  const std::string c = normalise(column);
  auto of = [&](const FromSource& s) -> std::optional<ColumnAccess> {
    if (!s.derived) return ColumnAccess{s.table, c};
    auto it = s.columns.find(c);
    if (it == s.columns.end()) return std::nullopt;
    return it->second;
  };
  if (qualifier) {
    auto it = scope.find(*qualifier);
    if (it == scope.end()) return {};
    auto a = of(it->second);
    return a ? Sources{*a} : Sources{};
  }
  Sources candidates;
  for (const auto& [key, src] : scope) {
    auto a = of(src);
    if (!a) continue;
    const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const ColumnAccess& x) {
      return base::to_lower_full(x.table) == base::to_lower_full(a->table) &&
             base::to_lower_full(x.column) == base::to_lower_full(a->column);
    });
    if (!seen) candidates.push_back(std::move(*a));
  }
  return candidates.size() == 1 ? candidates : Sources{};
}

Sources Resolver::expr_sources(const gsp::Expr& e, const AliasScope& scope, const CteScope& ctes) const {
  Sources out;
  append_expr_sources(e, scope, ctes, out);
  return out;
}

void Resolver::append_expr_sources(const gsp::Expr& e, const AliasScope& scope, const CteScope& ctes,
                                   Sources& out) const {
  vernatic::maybe_grow([&] {
    const auto append = [&](Sources more) { out.insert(out.end(), more.begin(), more.end()); };
    if (const auto* id = e.as<gsp::Identifier>()) return append(resolve_column_ref(std::nullopt, id->ident.value, scope));
    if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      const auto& parts = c->parts;
      if (parts.empty()) return;
      if (parts.size() == 1) return append(resolve_column_ref(std::nullopt, parts[0].value, scope));
      return append(resolve_column_ref(normalise(parts[parts.size() - 2].value), parts.back().value, scope));
    }
    if (const auto* in = e.as<gsp::InSubquery>()) {
      if (in->expr) append_expr_sources(*in->expr, scope, ctes, out);
      if (in->subquery) append(subquery_sources(*in->subquery, ctes));
      return;
    }
    if (const auto* x = e.as<gsp::Exists>()) {
      if (x->subquery) append(filter_sources_in_query(*x->subquery, ctes));
      return;
    }
    if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) append(subquery_sources(*s->query, ctes));
      return;
    }
    for (const auto* child : expr_children(e)) append_expr_sources(*child, scope, ctes, out);
  });
}

std::optional<ColumnMap> Resolver::query_output_columns(const gsp::Query& q, const CteScope& ctes) const {
  CteScope own;
  const CteScope& level = enter(q, ctes, own);
  const auto* s = plain_select(q);
  if (!s) return std::nullopt;
  const AliasScope scope = build_alias_scope(s->from, level);
  ColumnMap map;
  for (std::size_t n = 0; n < s->projection.size(); ++n) {
    const auto names = select_item_names(s->projection[n], n);
    if (!names) continue;
    const Sources src = expr_sources(s->projection[n].expr, scope, level);
    if (src.size() != 1) continue;
    for (const auto& name : *names) map[normalise(name)] = src.front();
  }
  return map;
}

Sources Resolver::subquery_sources(const gsp::Query& q, const CteScope& ctes) const {
  CteScope own;
  const CteScope& level = enter(q, ctes, own);
  const auto* s = plain_select(q);
  if (!s) return {};
  const AliasScope scope = build_alias_scope(s->from, level);
  Sources out;
  for (std::size_t n = 0; n < s->projection.size(); ++n) {
    if (!select_item_names(s->projection[n], n)) continue;
    Sources more = expr_sources(s->projection[n].expr, scope, level);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

Sources Resolver::filter_sources_in_query(const gsp::Query& q, const CteScope& ctes) const {
  Sources out;
  CteScope own;
  filter_sources_in_set_expr(q.body, enter(q, ctes, own), out);
  return out;
}

void Resolver::filter_sources_in_set_expr(const gsp::SetExpr& b, const CteScope& ctes, Sources& out) const {
  auto append = [&](const gsp::Expr* e, const AliasScope& scope) {
    if (!e) return;
    Sources more = expr_sources(*e, scope, ctes);
    out.insert(out.end(), more.begin(), more.end());
  };
  if (const auto* op = b.as<gsp::SetOperation>()) {
    if (op->left) filter_sources_in_set_expr(*op->left, ctes, out);
    if (op->right) filter_sources_in_set_expr(*op->right, ctes, out);
  } else if (const auto* p = b.as<gsp::QueryBody>()) {
    if (p->query) {
      Sources more = filter_sources_in_query(*p->query, ctes);
      out.insert(out.end(), more.begin(), more.end());
    }
  } else if (const auto* s = b.as<gsp::Select>()) {
    const AliasScope scope = build_alias_scope(s->from, ctes);
    for (const auto& t : s->from)
      for (const auto& j : t.joins) append(join_on_condition(j), scope);
    append(s->selection.get(), scope);
    append(s->having.get(), scope);
    append(s->qualify.get(), scope);
  }
}

// --- collectors ---

namespace {

bool counts_rows(const gsp::Expr& e) {
  const auto* f = e.as<gsp::FunctionCall>();
  if (!f || f->filter) return false;
  if (base::to_lower_full(gsp::to_sql(e)).find(" filter ") != std::string::npos) return false;
  if (base::to_lower_full(last_piece(gsp::to_sql(f->name))) != "count") return false;
  using AK = gsp::FunctionArguments::Kind;
  if (f->args.kind == AK::None) return true;
  if (f->args.kind != AK::List) return false;
  if (f->args.list.duplicate == gsp::DuplicateTreatment::Distinct) return false;
  return std::all_of(f->args.list.args.begin(), f->args.list.args.end(), [](const gsp::FunctionArg& a) {
    using K = gsp::FunctionArgExpr::Kind;
    if (a.arg.kind == K::QualifiedWildcard) return false;
    if (a.arg.kind == K::Wildcard) return a.kind == gsp::FunctionArg::Kind::Unnamed;
    // A value computed from columns (CASE WHEN c ..., NULLIF(c, ...)) is counted as a condition
    // over them decides: that condition is judged as conditions are.
    const gsp::Expr* x = a.arg.expr.get();
    return x && (x->as<gsp::Identifier>() || x->as<gsp::CompoundIdentifier>() || x->as<gsp::Value>());
  });
}

// A value made of counts and null tests alone: every column it names stands inside a count of rows
// (a FILTER there only picks the rows counted, and its condition is judged as conditions are) or
// under IS [NOT] NULL, as in count(email) > 0, sum(count(email)) OVER () or @a IS NULL. It shows how
// many values there are, or whether one is there, none of them.
bool shows_no_value(const gsp::Expr& e) {
  struct Reader final : gsp::Visitor {
    bool counts = false, other = false;
    gsp::WalkControl enter_query(const gsp::Query&) override {
      other = true;
      return gsp::WalkControl::SkipChildren;
    }
    gsp::WalkControl expression(const gsp::Expr& x) override {
      if (other) return gsp::WalkControl::SkipChildren;
      if (const auto* t = x.as<gsp::IsCheck>(); t && t->test == gsp::IsTest::Null) {
        counts = true;
        return gsp::WalkControl::SkipChildren;
      }
      if (const auto* f = x.as<gsp::FunctionCall>(); f && f->filter) {
        gsp::FunctionCall bare = *f;
        bare.filter = {};
        bare.over.reset();
        if (counts_rows(gsp::Expr(std::move(bare)))) {
          counts = true;
          return gsp::WalkControl::SkipChildren;
        }
      } else if (f && counts_rows(x)) {
        counts = true;
        if (f->over && f->over->kind == gsp::WindowRef::Kind::Spec &&
            (!f->over->spec.partition_by.empty() || !f->over->spec.order_by.empty()))
          other = true;
        return gsp::WalkControl::SkipChildren;
      }
      if (x.as<gsp::Identifier>() || x.as<gsp::CompoundIdentifier>() || x.as<gsp::Subquery>() ||
          x.as<gsp::Exists>() || x.as<gsp::InSubquery>() ||
          (x.as<gsp::Value>() && x.as<gsp::Value>()->kind == gsp::ValueKind::Placeholder))
        other = true;
      return gsp::WalkControl::Continue;
    }
  } reader;
  gsp::walk(e, reader);
  return reader.counts && !reader.other;
}

}  // namespace

void Resolver::count_aliases_in_query(const gsp::Query& q, std::set<std::string>& out) const {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const auto& cte : q.with->ctes)
        if (cte.query) count_aliases_in_query(*cte.query, out);
    auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
      if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) self(self, *op->left);
        if (op->right) self(self, *op->right);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (p->query) count_aliases_in_query(*p->query, out);
      } else if (const auto* s = b.as<gsp::Select>()) {
        for (std::size_t n = 0; n < s->projection.size(); ++n) {
          const auto names = select_item_names(s->projection[n], n);
          if (!names || !shows_no_value(s->projection[n].expr)) continue;
          for (const auto& name : *names) out.insert(normalise(name));
        }
      }
    };
    body(body, q.body);
  });
}

void Resolver::projection_triples_of_select(const gsp::Select& s, const CteScope& ctes, TripleSet& out) const {
  const AliasScope scope = build_alias_scope(s.from, ctes);
  for (std::size_t n = 0; n < s.projection.size(); ++n) {
    const auto names = select_item_names(s.projection[n], n);
    if (!names) continue;
    for (const auto& p : expr_sources(s.projection[n].expr, scope, ctes)) {
      const std::string t = base::to_lower_full(p.table), c = base::to_lower_full(p.column);
      for (const auto& name : *names) out.emplace(t, c, normalise(name));
      out.emplace(t, c, normalise(p.column));
    }
  }
}

void Resolver::projection_triples_of_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const {
  CteScope own;
  const CteScope& level = enter(q, ctes, own);
  auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) self(self, *op->left);
      if (op->right) self(self, *op->right);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) projection_triples_of_query(*p->query, level, out);
    } else if (const auto* s = b.as<gsp::Select>()) {
      projection_triples_of_select(*s, level, out);
    }
  };
  vernatic::maybe_grow([&] { body(body, q.body); });
}

namespace {

// The shape shared by the walks over one query level: its CTE scope, its body's SELECTs, their
// FROM items with ON conditions, and the expressions a family visits.
struct ProjectionWalk {
  const Resolver& r;
  TripleSet& out;
  bool exists_family;  // true: EXISTS projections; false: visible projections

  void query(const gsp::Query& q, const CteScope& ctes) {
    vernatic::maybe_grow([&] {
      // Only a WITH of its own copies the names around it.
      CteScope own;
      if (q.with) own = ctes;
      if (q.with)
        for (const auto& cte : q.with->ctes) {
          if (!cte.query) continue;
          if (exists_family) query(*cte.query, own);
          if (auto m = r.query_output_columns(*cte.query, own)) own[normalise(cte.alias.value)] = std::move(*m);
        }
      body(q.body, q.with ? own : ctes, false);
    });
  }

  // `exists_body`: the body of an EXISTS subquery under the visible family: its select list is
  // neither collected nor walked.
  void body(const gsp::SetExpr& b, const CteScope& ctes, bool exists_body) {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) body(*op->left, ctes, exists_body);
      if (op->right) body(*op->right, ctes, exists_body);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (!p->query) return;
      if (exists_body) exists_query(*p->query, ctes);
      else query(*p->query, ctes);
    } else if (const auto* s = b.as<gsp::Select>()) {
      if (!exists_family && !exists_body) {
        r.projection_triples_of_select(*s, ctes, out);
      }
      for (const auto& t : s->from) {
        factor(t.relation, ctes);
        for (const auto& j : t.joins) {
          factor(j.relation, ctes);
          if (const auto* on = join_on_condition(j)) expr(*on, ctes);
        }
      }
      if (!exists_body)
        for (const auto& item : s->projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            expr(item.expr, ctes);
      for (const auto* e : {s->selection.get(), s->having.get(), s->qualify.get()})
        if (e) expr(*e, ctes);
    }
  }

  void exists_query(const gsp::Query& q, const CteScope& ctes) {
    CteScope own;
    body(q.body, r.enter(q, ctes, own), true);
  }

  void factor(const gsp::TableFactor& f, const CteScope& ctes) {
    if (const auto* d = f.as<gsp::DerivedTable>()) {
      if (d->subquery) query(*d->subquery, ctes);
    } else if (const auto* j = f.as<gsp::NestedJoin>()) {
      if (!j->table) return;
      factor(j->table->relation, ctes);
      for (const auto& join : j->table->joins) {
        factor(join.relation, ctes);
        if (const auto* on = join_on_condition(join)) expr(*on, ctes);
      }
    }
  }

  void expr(const gsp::Expr& e, const CteScope& ctes);
};

}  // namespace

void Resolver::exists_projections_in_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const {
  ProjectionWalk{*this, out, true}.query(q, ctes);
}

void Resolver::visible_projections_in_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const {
  ProjectionWalk{*this, out, false}.query(q, ctes);
}

namespace {

void ProjectionWalk::expr(const gsp::Expr& e, const CteScope& ctes) {
  vernatic::maybe_grow([&] {
    if (const auto* in = e.as<gsp::InSubquery>()) {
      if (in->expr) expr(*in->expr, ctes);
      if (in->subquery) query(*in->subquery, ctes);
    } else if (const auto* x = e.as<gsp::Exists>()) {
      if (!x->subquery) return;
      if (exists_family) {
        r.projection_triples_of_query(*x->subquery, ctes, out);
        query(*x->subquery, ctes);
      } else {
        exists_query(*x->subquery, ctes);
      }
    } else if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) query(*s->query, ctes);
    } else {
      for (const auto* child : expr_children(e)) expr(*child, ctes);
    }
  });
}

// The walks of the FILTER and window families: CTE queries, the body's SELECTs, and the
// query's ORDER BY over a plain SELECT.
template <class OnSelect, class OnOrderBy>
void walk_levels(const Resolver& r, const gsp::Query& q, const CteScope& ctes, OnSelect&& on_select,
                 OnOrderBy&& on_order_by) {
  vernatic::maybe_grow([&] {
    // Only a WITH of its own copies the names around it.
    CteScope own;
    if (q.with) own = ctes;
    if (q.with)
      for (const auto& cte : q.with->ctes) {
        if (!cte.query) continue;
        walk_levels(r, *cte.query, own, on_select, on_order_by);
        if (auto m = r.query_output_columns(*cte.query, own)) own[normalise(cte.alias.value)] = std::move(*m);
      }
    const CteScope& level = q.with ? own : ctes;
    auto body = [&](auto&& self, const gsp::SetExpr& b) -> void {
      if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) self(self, *op->left);
        if (op->right) self(self, *op->right);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (p->query) walk_levels(r, *p->query, level, on_select, on_order_by);
      } else if (const auto* s = b.as<gsp::Select>()) {
        on_select(*s, level);
      }
    };
    body(body, q.body);
    if (const auto* s = q.body.as<gsp::Select>(); s && !q.order_by.empty()) on_order_by(*s, q, level);
  });
}

}  // namespace

void Resolver::filter_clause_sources_in_query(const gsp::Query& q, const CteScope& ctes, Sources& out) const {
  auto expr = [&](auto&& self, const gsp::Expr& e, const AliasScope& scope, const CteScope& level) -> void {
    vernatic::maybe_grow([&] {
      if (const auto* f = e.as<gsp::FunctionCall>(); f && f->filter) {
        Sources more = expr_sources(*f->filter, scope, level);
        out.insert(out.end(), more.begin(), more.end());
      }
      for (const auto* child : expr_children(e)) self(self, *child, scope, level);
    });
  };
  walk_levels(
      *this, q, ctes,
      [&](const gsp::Select& s, const CteScope& level) {
        const AliasScope scope = build_alias_scope(s.from, level);
        for (const auto& item : s.projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            expr(expr, item.expr, scope, level);
        if (s.having) expr(expr, *s.having, scope, level);
      },
      [&](const gsp::Select& s, const gsp::Query& query, const CteScope& level) {
        const AliasScope scope = build_alias_scope(s.from, level);
        for (const auto& o : query.order_by) expr(expr, o.expr, scope, level);
      });
}

void Resolver::window_sources_in_query(const gsp::Query& q, const CteScope& ctes, Sources& out) const {
  auto window_map = [](const gsp::Select& s) {
    WindowMap m;
    for (const auto& w : s.named_windows) {
      if (w.window.kind != gsp::WindowRef::Kind::Spec) continue;
      WindowSpecCopy c;
      if (w.window.spec.base) c.base = w.window.spec.base->value;
      for (const auto& e : w.window.spec.partition_by) c.partition_by.push_back(&e);
      for (const auto& o : w.window.spec.order_by) c.order_by.push_back(&o.expr);
      m[normalise(w.name.value)] = std::move(c);
    }
    return m;
  };
  auto append = [&](const gsp::Expr& e, const AliasScope& scope, const CteScope& level) {
    Sources more = expr_sources(e, scope, level);
    out.insert(out.end(), more.begin(), more.end());
  };
  // A chain of window names is followed at most nine deep, so a cycle ends.
  auto spec_sources = [&](auto&& self, const WindowSpecCopy& spec, const AliasScope& scope, const CteScope& level,
                          const WindowMap& windows, int depth) -> void {
    if (depth > 8) return;
    if (spec.base)
      if (auto it = windows.find(normalise(*spec.base)); it != windows.end())
        self(self, it->second, scope, level, windows, depth + 1);
    for (const auto* e : spec.partition_by) append(*e, scope, level);
    for (const auto* e : spec.order_by) append(*e, scope, level);
  };
  auto expr = [&](auto&& self, const gsp::Expr& e, const AliasScope& scope, const CteScope& level,
                  const WindowMap& windows) -> void {
    vernatic::maybe_grow([&] {
      if (const auto* f = e.as<gsp::FunctionCall>(); f && f->over) {
        if (f->over->kind == gsp::WindowRef::Kind::Named) {
          if (auto it = windows.find(normalise(f->over->name.value)); it != windows.end())
            spec_sources(spec_sources, it->second, scope, level, windows, 0);
        } else {
          WindowSpecCopy c;
          if (f->over->spec.base) c.base = f->over->spec.base->value;
          for (const auto& x : f->over->spec.partition_by) c.partition_by.push_back(&x);
          for (const auto& o : f->over->spec.order_by) c.order_by.push_back(&o.expr);
          spec_sources(spec_sources, c, scope, level, windows, 0);
        }
      }
      for (const auto* child : expr_children(e)) self(self, *child, scope, level, windows);
    });
  };
  walk_levels(
      *this, q, ctes,
      [&](const gsp::Select& s, const CteScope& level) {
        const AliasScope scope = build_alias_scope(s.from, level);
        const WindowMap windows = window_map(s);
        for (const auto& item : s.projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            expr(expr, item.expr, scope, level, windows);
        for (const auto* e : {s.selection.get(), s.having.get(), s.qualify.get()})
          if (e) expr(expr, *e, scope, level, windows);
      },
      [&](const gsp::Select& s, const gsp::Query& query, const CteScope& level) {
        const AliasScope scope = build_alias_scope(s.from, level);
        const WindowMap windows = window_map(s);
        for (const auto& o : query.order_by) expr(expr, o.expr, scope, level, windows);
      });
}

// A field of the whole row of one of `names`, (u).email: the one column it reads.
static bool row_field(const gsp::CompoundFieldAccess& fa, const std::set<std::string>& names) {
  const auto* id = lineage::access::field_owner(fa);
  return id && names.contains(normalise(id->ident.value));
}

void expr_column_names(const gsp::Expr& e, const std::set<std::string>& names, std::vector<std::string>& out) {
  vernatic::maybe_grow([&] {
    if (const auto* id = e.as<gsp::Identifier>()) {
      out.push_back(id->ident.value);
    } else if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      const auto& parts = c->parts;
      if (parts.size() == 1) out.push_back(parts[0].value);
      else if (parts.size() >= 2 && names.contains(normalise(parts[parts.size() - 2].value)))
        out.push_back(parts.back().value);
    } else if (const auto* fa = e.as<gsp::CompoundFieldAccess>(); fa && row_field(*fa, names)) {
      out.push_back(fa->chain[0].field.value);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (f->args.kind != gsp::FunctionArguments::Kind::List) return;
      for (const auto& a : f->args.list.args)
        if (a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) expr_column_names(*a.arg.expr, names, out);
    } else if (!e.as<gsp::Exists>() && !e.as<gsp::Subquery>()) {
      for (const auto* child : expr_children(e)) expr_column_names(*child, names, out);
    }
  });
}

const front::Reading& walker_reading(front::Front& input) {
  const front::Reading& chain = input.statements_first_of(gsp::kAnyDialectChain);
  return chain ? chain : input.statements(gsp::dialect_for_queries(input.schema().dialect));
}

Sources collect_pii_accesses(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return collect_pii_accesses(input);
}

Sources collect_pii_accesses(front::Front& input) {
  Sources out;
  const front::Reading& statements = walker_reading(input);
  if (!statements) return out;
  const Resolver r(input.schema());
  for (const auto& s : *statements)
    if (const auto* q = s.as<gsp::Query>()) r.filter_clause_sources_in_query(*q, {}, out);
  return out;
}

}  // namespace quorlane::pii

// The SELECT list: expressions with their output names, and wildcards with their options.
#include "engine/planner/binder/binder_impl.hpp"

namespace quorlane::planner::bind {

namespace {

Result<WildcardOptions> wildcard_options(Binder& b, const gsp::WildcardOptions& o, const ExprEnv& env) {
  WildcardOptions out;
  if (o.ilike) out.ilike = o.ilike->unquoted();
  for (const gsp::Ident& id : o.exclude) out.exclude.push_back(b.name_of(id));
  for (const gsp::Ident& id : o.except) out.except.push_back(b.name_of(id));
  for (const auto& r : o.replace) {
    QL_BIND_TRY(v, b.expr(r.expr, env));
    out.replace.push_back(ReplaceItem{std::move(v.expr), b.name_of(r.column)});
  }
  for (const auto& r : o.rename) out.rename.emplace_back(b.name_of(r.name), b.name_of(r.alias));
  return out;
}

}  // namespace

Result<ExprPtr> Binder::wildcard(const gsp::SelectItem& item, const ExprEnv& env) {
  std::optional<TableReference> qualifier;
  if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
    if (item.expr_qualifier) return fail(PlanError::make(Msg::unsupported_expression, "a wildcard over an expression"));
    QL_BIND_TRY(q, table_name(item.qualifier));
    if (options_.wildcard_qualifier_bare && q.part_count() > 1)
      return fail(PlanError::make(Msg::wildcard_qualifier_parts, q.to_string()));
    if (env.scope->schema->positions_qualified_by(q).empty())
      return fail(PlanError::make(Msg::unknown_qualifier, q.to_string()));
    if (q.part_count() == 1 && options_.shared_qualifier != BindOptions::SharedQualifier::ByColumn)
      QL_BIND_CHECK(one_item_named(q, "*", env));
    qualifier = std::move(q);
  }
  QL_BIND_TRY(options, wildcard_options(*this, item.options, env));
  return planner::wildcard(std::move(qualifier), std::move(options));
}

namespace {

// The value a USING join merged a column into, where it is not the column itself.
const Bound* merged_value(const UsingGroups& groups, const Column& c) {
  const Bound* m = groups.merged(c);
  if (!m) return nullptr;
  const auto* mc = m->expr->as<Column>();
  return mc && *mc == c ? nullptr : m;
}

// The columns a wildcard stands for, as items: REPLACE and RENAME become expressions and names.
Result<std::vector<BoundItem>> wildcard_items(const Wildcard& w, const LogicalPlan& from, const UsingGroups& groups) {
  Wildcard plain{w.qualifier, WildcardOptions{w.options.ilike, w.options.exclude, w.options.except, {}, {}}};
  QL_BIND_TRY(fields, expand_wildcard(plain, from));
  std::vector<BoundItem> out;
  for (const QualifiedField& f : fields) {
    BoundItem item;
    item.value = Bound{column_of(f), f.field.data_type()};
    // A bare * shows a merged column once, with the join's merged value.
    if (const Bound* m = w.qualifier ? nullptr : merged_value(groups, Column{f.qualifier, f.field.name()})) {
      item.value = *m;
      item.alias = f.field.name();
    }
    for (const ReplaceItem& r : w.options.replace)
      if (r.name == f.field.name()) {
        QL_BIND_TRY(t, data_type(*r.expr, from.schema()));
        item.value = Bound{r.expr, std::move(t)};
        item.alias = r.name;
      }
    for (const auto& [old_name, new_name] : w.options.rename)
      if (old_name == f.field.name()) item.alias = new_name;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

Result<void> Binder::select_list(SelectState& st) {
  ExprEnv env{&st.scope, ExprContext::SelectList, nullptr, &st.select.named_windows};
  // The aliases of the items before: a later item sees them where the dialect lets it.
  if (options_.aliases.select_list) env.aliases = &st.aliases;
  if (options_.aliases.window) env.window_aliases = &st.aliases;
  for (const gsp::SelectItem& item : st.select.projection) {
    BoundItem out;
    switch (item.kind) {
      case gsp::SelectItem::Kind::Wildcard:
      case gsp::SelectItem::Kind::QualifiedWildcard: {
        QL_BIND_TRY(w, wildcard(item, env));
        // The options name columns that must be there: check them now, in list order.
        QL_BIND_TRY(fields, expand_wildcard(*w->as<Wildcard>(), *st.from));
        (void)fields;
        out.wildcard = true;
        out.wildcard_expr = std::move(w);
        break;
      }
      case gsp::SelectItem::Kind::ExprWithAlias: out.alias = name_of(item.alias); [[fallthrough]];
      case gsp::SelectItem::Kind::Expr: {
        QL_BIND_TRY(v, expr(item.expr, env));
        out.value = std::move(v);
        // A bare name that a FULL join merged into an expression keeps the name as its output's.
        if (!out.alias && item.expr.kind() == gsp::ExprKind::Identifier && out.value.expr->is<ScalarFunction>() &&
            std::none_of(st.aliases.begin(), st.aliases.end(), [&](const SelectAlias& a) {
              return a.name == name_of(item.expr.as<gsp::Identifier>()->ident);
            }))
          out.alias = name_of(item.expr.as<gsp::Identifier>()->ident);
        if (out.alias) st.aliases.push_back(SelectAlias{*out.alias, out.value});
        break;
      }
    }
    st.items.push_back(std::move(out));
  }
  // A bare * over a merged column other than its first member lists its columns now, so that
  // the projection holds that value.
  for (const BoundItem& item : st.items) {
    if (!item.wildcard || item.wildcard_expr->as<Wildcard>()->qualifier) continue;
    for (const QualifiedField& f : st.from->schema().fields())
      if (merged_value(st.using_groups, Column{f.qualifier, f.field.name()})) return expand_wildcards(st);
  }
  return {};
}


Result<std::vector<OutputColumn>> Binder::outputs(const SelectState& st) {
  std::vector<OutputColumn> out;
  const auto add = [&](const BoundItem& item, bool wildcard) -> Result<void> {
    std::string name;
    if (item.alias) {
      name = *item.alias;
    } else if (const auto* c = item.value.expr->as<Column>()) {
      name = c->name;
    } else {
      QL_BIND_TRY(n, schema_name(*item.value.expr));
      name = std::move(n);
    }
    out.push_back(OutputColumn{item.value.expr, std::move(name), item.alias.has_value(), wildcard});
    return {};
  };
  for (const BoundItem& item : st.items) {
    if (!item.wildcard) {
      QL_BIND_CHECK(add(item, false));
      continue;
    }
    QL_BIND_TRY(expanded, wildcard_items(*item.wildcard_expr->as<Wildcard>(), *st.from, st.using_groups));
    for (const BoundItem& e : expanded) QL_BIND_CHECK(add(e, true));
  }
  return out;
}

Result<void> Binder::expand_wildcards(SelectState& st) {
  std::vector<BoundItem> items;
  for (BoundItem& item : st.items) {
    if (!item.wildcard) {
      items.push_back(std::move(item));
      continue;
    }
    QL_BIND_TRY(expanded, wildcard_items(*item.wildcard_expr->as<Wildcard>(), *st.from, st.using_groups));
    for (BoundItem& e : expanded) items.push_back(std::move(e));
  }
  st.items = std::move(items);
  return {};
}

}  // namespace quorlane::planner::bind

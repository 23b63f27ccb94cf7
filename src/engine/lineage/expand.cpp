#include "engine/lineage/expand.hpp"

#include "engine/lineage/resolve.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/trace.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

bool is_cte(const QueryContext& ctx, std::string_view name) { return ctx.cte_names.key(Fold::Ascii, name) != nullptr; }
bool is_cte_lower(const QueryContext& ctx, std::string_view name) {
  return ctx.cte_names.key(Fold::Lower, name) != nullptr;
}

void dispatch(std::string_view name, OutputMap& out, const QueryContext& ctx, const Env& env) {
  if (is_cte_lower(ctx, name))
    register_cte_columns(name, out, ctx, env, 0);
  else
    register_table_columns(name, out, ctx, env, true);
}

}  // namespace

void register_table_columns(std::string_view table, OutputMap& out, const QueryContext& ctx, const Env& env,
                            bool restrict) {
  const std::string* key = env.schema.resolve(table);
  if (!key) return;
  if (restrict && ctx.is_set_operation && !ctx.first_branch_tables.empty()) {
    const std::string t = lower(table);
    bool listed = false;
    for (const std::string& f : ctx.first_branch_tables)
      if (lower(f) == t) listed = true;
    if (!listed) return;
  }
  for (const std::string& c : *env.schema.columns(*key)) out[fold_name(c, env.fold())].insert(env.key(*key, c));
}

void register_cte_columns(std::string_view cte, OutputMap& out, const QueryContext& ctx, const Env& env,
                          unsigned depth) {
  if (depth > 10) return;
  if (const ColumnMap* map = find_relation_columns(env.relations, cte)) {
    for (const auto& [column, sources] : *map) {
      SourceSet& entry = out[column];
      entry.insert(sources.begin(), sources.end());
    }
    return;
  }
  const std::vector<std::string>* names = ctx.cte_output_columns.find(Fold::Lower, cte);
  if (!names) return;
  const Resolution res = ctx.resolution(env.schema, env.rules);
  for (const std::string& o : *names) {
    if (o == "*") {
      const std::vector<std::string>* reads = ctx.cte_table_refs.find(cte);
      if (!reads) continue;
      for (const std::string& w : *reads)
        vernatic::maybe_grow([&] {
          if (is_cte(ctx, w))
            register_cte_columns(w, out, ctx, env, depth + 1);
          else
            register_table_columns(w, out, ctx, env, false);
        });
      continue;
    }
    Keys keys = resolve_through_source_lists(cte, o, ctx.cte_table_refs, env.schema, env.fold());
    if (keys.empty()) keys = trace_cte_column(cte, o, *ctx.main_query, res);
    if (keys.empty()) continue;
    SourceSet& entry = out[fold_name(o, env.fold())];
    for (std::string& k : keys) entry.insert(std::move(k));
  }
}

void add_derived_columns(std::string_view alias, OutputMap& out, const QueryContext& ctx, const Env& env) {
  // The derived table's own outputs, where its column map knows them; the tables it reads may
  // hold columns it does not return.
  if (const ColumnMap* map = find_relation_columns(env.relations, alias); map && !map->empty()) {
    for (const auto& [column, sources] : *map) out[column].insert(sources.begin(), sources.end());
    return;
  }
  std::optional<std::vector<std::string>> reads;
  if (const auto* s = ctx.body().as<gsp::Select>()) {
    const std::string wanted = lower(alias);
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      const auto* d = r.as<gsp::DerivedTable>();
      if (!reads && d && d->alias && lower(d->alias->name.value) == wanted)
        reads = base_tables_of_body(d->subquery->body);
    });
  }
  if (!reads) {
    const std::vector<std::string>* listed = ctx.derived_table_refs.find(alias);
    if (!listed || listed->empty()) return;
    reads = *listed;
  }
  for (const std::string& name : *reads) dispatch(name, out, ctx, env);
}

void expand_star(OutputMap& out, const QueryContext& ctx, const Env& env) {
  bool star = false;
  for (const gsp::SelectItem& item : ctx.projection())
    if (item.kind == gsp::SelectItem::Kind::Wildcard) star = true;
  if (!star || ctx.alias_map.empty()) return;
  for (const auto& [alias, relation] : ctx.alias_map) {
    if (relation == kSubquery)
      add_derived_columns(alias, out, ctx, env);
    else
      dispatch(relation, out, ctx, env);
  }
}

void copy_resolved_sources(const ColumnMap& map, const SchemaIndex& schema, OutputMap& out, std::string_view output,
                           std::string_view name) {
  const SourceSet* sources = map.find(upper(name));
  if (!sources) sources = map.find(Fold::Ascii, name);
  if (!sources) return;
  for (const std::string& s : *sources) {
    auto table = source_table_part(s);
    if (table && schema.resolve(*table)) out[output].insert(s);
  }
}

void attribute_table_columns(std::string_view table, OutputMap& out, const Env& env,
                             const std::set<std::string>& excluded) {
  if (const std::string* key = env.schema.resolve(table)) {
    for (const std::string& c : *env.schema.columns(*key)) {
      const std::string n = fold_name(c, env.fold());
      if (excluded.count(n)) continue;
      if (SourceSet* entry = out.find(n)) entry->insert(env.key(*key, c));
    }
    return;
  }
  if (const ColumnMap* map = find_relation_columns(env.relations, table)) {
    for (const auto& [column, sources] : *map) {
      const std::string n = fold_name(column, env.fold());
      if (excluded.count(n)) continue;
      if (SourceSet* entry = out.find(n)) entry->insert(sources.begin(), sources.end());
    }
    return;
  }
  const std::string n = fold_name(table, env.fold());
  out.for_each([&](const std::string& name, SourceSet& sources) {
    if (!excluded.count(name)) sources.insert(env.key(n, name));
  });
}

void expand_derived_columns(OutputMap& out, const gsp::SetExpr& body, const QueryContext& ctx, const Env& env,
                            unsigned depth) {
  if (depth > 10) return;
  const gsp::SetExpr* b = &body;
  for (;;) {
    if (const auto* qb = b->as<gsp::QueryBody>()) {
      b = &qb->query->body;
    } else if (const auto* op = b->as<gsp::SetOperation>()) {
      b = op->left.get();
    } else {
      break;
    }
    if (++depth >= 11) return;
  }
  const auto* s = b->as<gsp::Select>();
  if (!s) return;
  bool star = false;
  for (const gsp::SelectItem& item : s->projection)
    if (item.kind == gsp::SelectItem::Kind::Wildcard) star = true;
  if (star || depth == 0) {
    for_each_relation(*s, [&](const gsp::TableFactor& r) { expand_relation_columns(r, out, ctx, env, depth); });
    return;
  }
  for (const gsp::SelectItem& item : s->projection) {
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::QualifiedWildcard) {
      expand_qualified_wildcard(item, out, ctx, env);
      continue;
    }
    add_item_sources(item, out, ctx, env);
  }
}

std::optional<std::string> add_item_sources(const gsp::SelectItem& item, OutputMap& out, const QueryContext& ctx,
                                            const Env& env) {
  std::optional<std::string> named = projection_output_name(item, false);
  if (!named) return std::nullopt;
  std::string name = fold_name(*named, env.fold());
  for (const ColumnRef& ref : column_refs(item.expr, RefMode::All))
    for (std::string& k : resolve_ref_sources(ref, ctx.alias_map, env)) out[name].insert(std::move(k));
  return name;
}

void expand_qualified_wildcard(const gsp::SelectItem& item, OutputMap& out, const QueryContext& ctx, const Env& env) {
  const std::string q = wildcard_qualifier(item);
  const std::string* found = ctx.alias_map.find(Fold::Unquoted, q);
  const std::string table = found ? *found : q;
  if (is_cte(ctx, table))
    register_cte_columns(table, out, ctx, env, 0);
  else
    register_table_columns(table, out, ctx, env, true);
}

void expand_relation_columns(const gsp::TableFactor& relation, OutputMap& out, const QueryContext& ctx,
                             const Env& env, unsigned depth) {
  vernatic::maybe_grow([&] {
    if (const auto* t = relation.as<gsp::NamedTable>()) {
      const std::string n = plain_name(t->name);
      if (is_cte(ctx, n))
        register_cte_columns(n, out, ctx, env, 0);
      else
        register_table_columns(n, out, ctx, env, true);
    } else if (const auto* d = relation.as<gsp::DerivedTable>()) {
      expand_derived_columns(out, d->subquery->body, ctx, env, depth + 1);
    } else if (const auto* n = relation.as<gsp::NestedJoin>()) {
      expand_relation_columns(n->table->relation, out, ctx, env, depth);
      for (const gsp::Join& j : n->table->joins) expand_relation_columns(j.relation, out, ctx, env, depth);
    }
  });
}

}  // namespace quorlane::lineage

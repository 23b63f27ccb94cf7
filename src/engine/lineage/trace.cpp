/*
 * Answers which schema columns stand behind an output column or a relation's column, as lists of
 * column keys. One group of functions takes a schema index and a depth: trace_output_column
 * follows a name through a body and hands the item that makes it to resolve_projection_expr, which
 * calls back for derived tables in FROM. The other group takes a Resolution, finds the named CTE
 * or derived table and passes the references of the matching item to resolve_cte_item_ref. The
 * functions keep no state between calls. Where a search has several candidates, their order
 * decides which one wins.
 */
#include "engine/lineage/trace.hpp"

#include "engine/lineage/scope.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

// Output names of a body's first block: projection names, or column1... for VALUES.
std::vector<std::string> first_block_names(const gsp::SetExpr& body) {
  std::vector<std::string> names;
  FirstBlock b = first_block(body);
  if (b.select) {
    // Items without a name are left out, so an index into the result is not a column position.
    for (const gsp::SelectItem& item : b.select->projection)
      if (auto n = projection_output_name(item)) names.push_back(std::move(*n));
  } else if (b.values && !b.values->rows.empty()) {
    for (std::size_t i = 0; i < b.values->rows.front().size(); ++i) names.push_back("column" + std::to_string(i + 1));
  }
  return names;
}

// The first alias-map value whose key equals `name` ignoring ASCII case.
const std::string* alias_ascii(const AliasMap& aliases, std::string_view name) {
  return aliases.find(Fold::Ascii, name);
}

// Gives one key or none. The key carries the table name that resolve returned, not the one passed
// in.
Keys schema_key(const SchemaIndex& schema, std::string_view table, std::string_view column, bool fold) {
  if (const std::string* t = schema.resolve(table); t && schema.has_column(*t, column))
    return {qualified_column_key(*t, column, fold)};
  return {};
}

void append(Keys& to, Keys from) { to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end())); }

}  // namespace

std::vector<gsp::SelectItem> body_projection(const gsp::SetExpr& body) {
  FirstBlock b = first_block(body);
  if (b.select) return b.select->projection;
  std::vector<gsp::SelectItem> items;
  if (b.values && !b.values->rows.empty())
    for (const gsp::Expr& e : b.values->rows.front()) {
      gsp::SelectItem item;
      item.expr = e;
      items.push_back(std::move(item));
    }
  return items;
}

Keys trace_output_column(const gsp::SetExpr& body, std::string_view column, const SchemaIndex& schema, bool fold,
                         unsigned depth, const front::Scopes* levels) {
  // Depth 10 is still read and 11 gives the empty list. This bounds the recursion, while
  // maybe_grow sees to the stack it needs.
  if (depth > 10) return {};
  return vernatic::maybe_grow([&]() -> Keys {
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      const gsp::Query& q = *qb->query;
      if (q.with)
        for (const gsp::Cte& cte : q.with->ctes) {
          // A CTE is entered only if its first block has an output of that name, or a star that
          // may hide one. With t having a but not x, `WITH c AS (SELECT a AS x FROM t) SELECT x
          // FROM c` asked for x is answered inside c, and the outer body is not read.
          bool supplies = false;
          for (const std::string& n : first_block_names(cte.query->body))
            if (n == "*" || equals_ascii_ci(n, column)) supplies = true;
          if (!supplies) continue;
          Keys found = trace_output_column(cte.query->body, column, schema, fold, depth + 1, levels);
          if (!found.empty()) return found;
        }
      return trace_output_column(q.body, column, schema, fold, depth + 1, levels);
    }
    if (const auto* op = body.as<gsp::SetOperation>()) {
      // The right branch is asked only when the left gives nothing; the keys of the two are not
      // joined.
      Keys found = trace_output_column(*op->left, column, schema, fold, depth + 1, levels);
      if (!found.empty()) return found;
      return trace_output_column(*op->right, column, schema, fold, depth + 1, levels);
    }
    const auto* s = body.as<gsp::Select>();
    if (!s) return {};
    AliasMap aliases;
    SourceLists derived;
    register_level_scope(levels, *s, aliases, derived, ScopeStyle::Tables);
    // A base table in FROM that has the column answers before the projection is read.
    for (const auto& [alias, table] : aliases)
      if (table != kSubquery)
        if (Keys k = schema_key(schema, table, column, fold); !k.empty()) return k;
    // Say t has b, and the body is `SELECT x AS a FROM (SELECT b AS x FROM t) d`. Asked for a, no
    // base table answers, the item named a leads to the reference x, and resolve_projection_expr
    // follows x into d, where it ends at t.b.
    for (const gsp::SelectItem& item : s->projection) {
      using K = gsp::SelectItem::Kind;
      if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
        std::optional<std::string> name = projection_output_name(item, false);
        if (!name || !equals_ascii_ci(*name, column)) continue;
        Keys k = resolve_projection_expr(item.expr, aliases, *s, schema, fold, depth, levels);
        // A name match without a key does not end the search: later items, and then the derived
        // tables, still get their turn.
        if (!k.empty()) return k;
      } else if (item.kind == K::QualifiedWildcard) {
        const std::string* table = alias_ascii(aliases, wildcard_qualifier(item));
        if (table && *table != kSubquery)
          if (Keys k = schema_key(schema, *table, column, fold); !k.empty()) return k;
      }
    }
    // Reached when no item gave a key, as with a bare star, which the loop above passes over. The
    // derived tables are asked for the same name in FROM order.
    for (const gsp::TableWithJoins& from : s->from) {
      if (const auto* d = from.relation.as<gsp::DerivedTable>()) {
        Keys k = trace_output_column(d->subquery->body, column, schema, fold, depth + 1, levels);
        if (!k.empty()) return k;
      }
      for (const gsp::Join& j : from.joins)
        if (const auto* d = j.relation.as<gsp::DerivedTable>()) {
          Keys k = trace_output_column(d->subquery->body, column, schema, fold, depth + 1, levels);
          if (!k.empty()) return k;
        }
    }
    return {};
  });
}

// Collects the keys of the expression's references in order, without removing repeats. `depth` is
// that of the SELECT holding the expression; only a step into a derived table adds one.
Keys resolve_projection_expr(const gsp::Expr& e, const AliasMap& aliases, const gsp::Select& s,
                             const SchemaIndex& schema, bool fold, unsigned depth, const front::Scopes* levels) {
  Keys out;
  for (const ColumnRef& ref : column_refs(e, RefMode::All)) {
    if (!ref.qualifier) {
      bool done = false;
      // Without a qualifier, the first base table in alias-map order that has the column wins.
      // Derived tables are asked only if there is none.
      for (const auto& [alias, table] : aliases) {
        if (table == kSubquery) continue;
        if (Keys k = schema_key(schema, table, ref.name, fold); !k.empty()) {
          append(out, std::move(k));
          done = true;
          break;
        }
      }
      if (done) continue;
      for (const gsp::TableWithJoins& from : s.from) {
        // `done` is set only by a non-empty answer, so a derived table that lacks the column
        // leaves the next one to be tried.
        auto try_derived = [&](const gsp::TableFactor& r) {
          const auto* d = r.as<gsp::DerivedTable>();
          if (!d || done) return;
          Keys k = trace_output_column(d->subquery->body, ref.name, schema, fold, depth + 1, levels);
          if (!k.empty()) {
            append(out, std::move(k));
            done = true;
          }
        };
        try_derived(from.relation);
        for (const gsp::Join& j : from.joins) try_derived(j.relation);
        if (done) break;
      }
      continue;
    }
    const std::string* found = alias_ascii(aliases, *ref.qualifier);
    // A qualifier that is no alias is taken as the table name itself.
    const std::string table = found ? *found : *ref.qualifier;
    if (table == kSubquery) {
      const std::string q = lower(*ref.qualifier);
      // The alias map holds only the kSubquery marker for a derived table, so the table is found
      // again among the SELECT's relations by its alias.
      for_each_relation(s, [&](const gsp::TableFactor& r) {
        const auto* d = r.as<gsp::DerivedTable>();
        if (d && d->alias && lower(d->alias->name.value) == q)
          append(out, trace_output_column(d->subquery->body, ref.name, schema, fold, depth + 1, levels));
      });
    } else {
      append(out, schema_key(schema, table, ref.name, fold));
    }
  }
  return out;
}

Keys trace_qualified_column(const gsp::SetExpr& body, std::string_view alias, std::string_view column,
                            const SchemaIndex& schema, bool fold, unsigned depth, const front::Scopes* levels) {
  if (depth > 10) return {};
  return vernatic::maybe_grow([&]() -> Keys {
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      if (qb->query->with)
        for (const gsp::Cte& cte : qb->query->with->ctes)
          if (equals_ascii_ci(cte.alias.value, alias)) return trace_output_column(cte.query->body, column, schema, fold, 0, levels);
      return trace_qualified_column(qb->query->body, alias, column, schema, fold, depth + 1, levels);
    }
    if (const auto* op = body.as<gsp::SetOperation>()) {
      Keys k = trace_qualified_column(*op->left, alias, column, schema, fold, depth + 1, levels);
      if (!k.empty()) return k;
      return trace_qualified_column(*op->right, alias, column, schema, fold, depth + 1, levels);
    }
    const auto* s = body.as<gsp::Select>();
    if (!s) return {};
    const std::string wanted = lower(alias);
    // Set, even to an empty list, once a derived table with the alias is met. The callback cannot
    // end for_each_relation, so it returns at once for the relations that are left.
    std::optional<Keys> answer;
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      if (answer) return;
      const auto* d = r.as<gsp::DerivedTable>();
      if (!d) return;
      if (d->alias && lower(d->alias->name.value) == wanted) {
        answer = trace_output_column(d->subquery->body, column, schema, fold, 0, levels);
        return;
      }
      // A derived table under another alias may hold the wanted one further in. Here only a
      // non-empty answer ends the search.
      Keys k = trace_qualified_column(d->subquery->body, alias, column, schema, fold, depth + 1, levels);
      if (!k.empty()) answer = std::move(k);
    });
    return answer ? std::move(*answer) : Keys{};
  });
}

Keys trace_column_in_statements(const std::vector<gsp::Statement>& statements, std::string_view column,
                                const SchemaIndex& schema, bool fold, const front::Scopes* levels) {
  for (const gsp::Statement& st : statements) {
    const gsp::Query* q = statement_query(st);
    if (!q) continue;
    if (q->with)
      for (const gsp::Cte& cte : q->with->ctes)
        if (Keys k = trace_output_column(cte.query->body, column, schema, fold, 0, levels); !k.empty()) return k;
    if (Keys k = trace_output_column(q->body, column, schema, fold, 0, levels); !k.empty()) return k;
  }
  return {};
}

Keys trace_cte_in_statements(const std::vector<gsp::Statement>& statements, std::string_view relation,
                             std::string_view column, const SchemaIndex& schema, bool fold,
                             const front::Scopes* levels) {
  for (const gsp::Statement& st : statements) {
    const gsp::Query* q = statement_query(st);
    if (!q) continue;
    // A CTE with the name returns at once, even with an empty list. Without one the body is
    // searched, and an empty answer there moves on to the next statement.
    if (q->with)
      for (const gsp::Cte& cte : q->with->ctes)
        if (equals_ascii_ci(cte.alias.value, relation)) return trace_output_column(cte.query->body, column, schema, fold, 0, levels);
    if (Keys k = trace_qualified_column(q->body, relation, column, schema, fold, 0, levels); !k.empty()) return k;
  }
  return {};
}

Keys trace_cte_column(std::string_view cte, std::string_view column, const gsp::Query& q, const Resolution& r) {
  if (!q.with) return {};
  const std::string name = lower(cte), wanted = lower(column);
  for (const gsp::Cte& c : q.with->ctes) {
    if (lower(c.alias.value) != name) continue;
    const std::vector<gsp::SelectItem> items = body_projection(c.query->body);
    // The aliases are those of the CTE's own body, because its items are written against that FROM
    // clause and not against the one of `q`.
    const AliasMap aliases = level_body_scope(r.levels, c.query->body, ScopeStyle::Tables);
    for (const gsp::SelectItem& item : items) {
      std::optional<std::string> n = projection_output_name(item, false);
      if (!n || lower(*n) != wanted) continue;
      // The first item with the name decides, even when its expression holds no reference and the
      // list stays empty.
      Keys out;
      for (const ColumnRef& ref : column_refs(item.expr, RefMode::All)) append(out, resolve_cte_item_ref(ref, aliases, r));
      return out;
    }
  }
  return {};
}

// nullopt means the column was not found here and the caller may go on looking; a list that does
// come back is not empty.
std::optional<Keys> trace_derived_column(const gsp::TableFactor& relation, std::string_view alias,
                                         std::string_view column, const Resolution& r) {
  if (const auto* n = relation.as<gsp::NestedJoin>()) {
    return vernatic::maybe_grow([&]() -> std::optional<Keys> {
      if (auto k = trace_derived_column(n->table->relation, alias, column, r)) return k;
      for (const gsp::Join& j : n->table->joins)
        if (auto k = trace_derived_column(j.relation, alias, column, r)) return k;
      return std::nullopt;
    });
  }
  const auto* d = relation.as<gsp::DerivedTable>();
  if (!d || !d->alias || lower(d->alias->name.value) != alias) return std::nullopt;
  const std::vector<gsp::SelectItem> items = body_projection(d->subquery->body);
  const AliasMap aliases = level_body_scope(r.levels, d->subquery->body, ScopeStyle::Tables);
  for (const gsp::SelectItem& item : items) {
    std::optional<std::string> n = projection_output_name(item, false);
    if (!n || lower(*n) != column) continue;
    Keys out;
    // The reference is copied so that its qualifier can become the schema's table name before
    // resolve_cte_item_ref sees it. The qualifier is tried as a table first and as an alias
    // second: in `SELECT o.id FROM orders o`, o becomes orders if the schema resolves orders but
    // not o.
    for (ColumnRef ref : column_refs(item.expr, RefMode::All)) {
      if (ref.qualifier) {
        if (const std::string* t = r.schema.resolve(*ref.qualifier)) {
          ref.qualifier = *t;
        } else if (const std::string* v = aliases.find(*ref.qualifier); v && *v != kSubquery) {
          if (const std::string* t2 = r.schema.resolve(*v)) ref.qualifier = *t2;
        }
      }
      append(out, resolve_cte_item_ref(ref, aliases, r));
    }
    if (!out.empty()) return out;
  }
  return std::nullopt;
}

std::optional<Keys> trace_in_from_clause(const gsp::SetExpr& body, std::string_view alias, std::string_view column,
                                         const Resolution& r) {
  return vernatic::maybe_grow([&]() -> std::optional<Keys> {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>()) {
      // The left branch is searched first; nullopt from it, not an empty list, sends the search to
      // the right.
      if (auto k = trace_in_from_clause(*op->left, alias, column, r)) return k;
      return trace_in_from_clause(*op->right, alias, column, r);
    }
    const auto* s = b.as<gsp::Select>();
    if (!s) return std::nullopt;
    std::optional<Keys> answer;
    for_each_relation(*s, [&](const gsp::TableFactor& rel) {
      if (!answer) answer = trace_derived_column(rel, alias, column, r);
    });
    return answer;
  });
}

Keys trace_in_statements(std::string_view alias, std::string_view column,
                         const std::vector<gsp::Statement>& statements, const Resolution& r) {
  // Both names are lowered once here, because trace_derived_column compares them as given with
  // lower-cased names.
  const std::string a = lower(alias), c = lower(column);
  for (const gsp::Statement& st : statements) {
    const gsp::Query* q = statement_query(st);
    if (!q) continue;
    // The body comes before the CTEs, the reverse of trace_column_in_statements, so a derived
    // table in the body wins over one with the same alias inside a CTE.
    if (auto k = trace_in_from_clause(q->body, a, c, r)) return std::move(*k);
    if (q->with)
      for (const gsp::Cte& cte : q->with->ctes)
        if (auto k = trace_in_from_clause(cte.query->body, a, c, r)) return std::move(*k);
  }
  return {};
}

}  // namespace quorlane::lineage

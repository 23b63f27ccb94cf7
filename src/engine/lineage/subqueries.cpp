/*
 * Walks expressions and query bodies for the columns that their subqueries and clauses read, and
 * adds the resolved source keys to a set owned by the caller. collect_indirect_columns and
 * collect_filter_subqueries call each other: a body hands its conditions to the filter walk, which
 * hands the bodies of the subqueries it meets back with a merged scope. Most names are resolved by
 * resolve_refs_into, which can fall back to tracing WITH queries. The EXISTS path is separate: it
 * gathers selected and filtering references unresolved, keeps those in both, and resolves what is
 * left.
 */
#include "engine/lineage/subqueries.hpp"

#include "engine/lineage/context.hpp"
#include "engine/lineage/operands.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/trace.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

// The scope of a subquery that may be correlated: a copy of the outer names with the body's own
// assigned after them. The copy keeps inner names out of the caller's scope.
AliasMap merged_scope(const AliasMap& outer, const gsp::SetExpr& body, const Resolution& r) {
  AliasMap merged = outer;
  for (const auto& [k, v] : level_body_scope(r.levels, body, ScopeStyle::Tables)) merged.assign(k, v);
  return merged;
}

// Null means the argument holds no expression to read, as with a wildcard, or is of the ExprNamed
// kind while the caller did not ask for those.
const gsp::Expr* arg_value(const gsp::FunctionArg& a, bool expression_named) {
  if (!expression_named && a.kind == gsp::FunctionArg::Kind::ExprNamed) return nullptr;
  if (a.arg.kind != gsp::FunctionArgExpr::Kind::Expr) return nullptr;
  return a.arg.expr.get();
}

void resolve_expr_into(const gsp::Expr& e, const AliasMap& aliases, const Resolution& r, const gsp::Query* q,
                       SourceSet& out) {
  resolve_refs_into(column_refs(e, RefMode::All), aliases, r, q, out);
}

}  // namespace

// Direct resolution comes first, and a reference that yields a key there is never traced. Without
// `enclosing` there is no query to trace through, so an unresolved reference adds nothing.
void resolve_refs_into(const ColumnRefs& refs, const AliasMap& aliases, const Resolution& r, const gsp::Query* enclosing,
                       SourceSet& out) {
  for (const ColumnRef& ref : refs) {
    Keys keys = resolve_column_sources(ref, aliases, r);
    if (!keys.empty()) {
      for (std::string& k : keys) out.insert(std::move(k));
      continue;
    }
    if (!enclosing) continue;
    std::vector<std::string> candidates;
    // An unqualified name could come from whichever WITH query is in scope, so all of them are
    // tried. `FROM c x` maps both c and x to c, which makes c a candidate twice; the second trace
    // finds the same keys again.
    if (!ref.qualifier) {
      for (const auto& [alias, table] : aliases)
        if (r.cte_names.contains(table)) candidates.push_back(table);
    } else if (r.cte_names.contains(*ref.qualifier)) {
      // A qualifier that is itself a WITH name wins over an alias of the same spelling.
      candidates.push_back(*ref.qualifier);
    } else if (const std::string* t = aliases.find(Fold::Unquoted, *ref.qualifier); t && r.cte_names.contains(*t)) {
      candidates.push_back(*t);
    }
    for (const std::string& c : candidates)
      for (std::string& k : trace_cte_column(c, ref.name, *enclosing, r)) out.insert(std::move(k));
  }
}

// The three subquery forms differ in what their projection means. IN compares the selected values,
// so both projection and clauses count; EXISTS tests for rows, so just the clauses do. The
// subquery is passed on as its own enclosing query, which brings in its ORDER BY and lets its
// unresolved names be traced. The callback returns true for a subquery it has dealt with.
void collect_filter_subqueries(const gsp::Expr& e, const AliasMap& outer, const Resolution& r, SourceSet& out) {
  walk_operands(e, Walk::Filter, [&](const gsp::Expr& x) {
    if (const auto* in = x.as<gsp::InSubquery>()) {
      const gsp::Query& s = *in->subquery;
      collect_subquery_projection(s.body, outer, r, out);
      collect_indirect_columns(s.body, merged_scope(outer, s.body, r), r, &s, out);
      return true;
    }
    if (const auto* ex = x.as<gsp::Exists>()) {
      const gsp::Query& s = *ex->subquery;
      collect_indirect_columns(s.body, merged_scope(outer, s.body, r), r, &s, out);
      return true;
    }
    if (const auto* sq = x.as<gsp::Subquery>()) {
      const gsp::Query& s = *sq->query;
      // The projection of a plain scalar subquery is not collected here, only that of a set
      // operation, looked for beneath any wrapping query.
      if (unwrap(s.body).as<gsp::SetOperation>()) collect_subquery_projection(s.body, outer, r, out);
      collect_indirect_columns(s.body, merged_scope(outer, s.body, r), r, &s, out);
      return true;
    }
    return false;
  });
}

void collect_relation_indirect_columns(const gsp::TableFactor& relation, const AliasMap& aliases, const Resolution& r,
                                       SourceSet& out) {
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    const gsp::SetExpr& body = d->subquery->body;
    // A LATERAL derived table can refer to its sibling relations, so it sees their names as well
    // as its own; an ordinary one is resolved in its own scope alone.
    if (d->lateral)
      collect_indirect_columns(body, merged_scope(aliases, body, r), r, nullptr, out);
    else
      collect_indirect_columns(body, level_body_scope(r.levels, body, ScopeStyle::Tables), r, nullptr, out);
  } else if (const auto* f = relation.as<gsp::FunctionFactor>()) {
    ColumnRefs refs;
    // Arguments of a table function are read in the scope of the block that calls it, named
    // arguments included.
    for (const gsp::FunctionArg& a : f->args)
      if (const gsp::Expr* v = arg_value(a, true)) collect_column_refs(*v, refs, RefMode::All);
    if (!refs.empty()) resolve_refs_into(refs, aliases, r, nullptr, out);
  }
}

bool relation_has_column(const std::string& table, const std::string& c, const Resolution& r) {
  // A WITH query is judged by the tables it reads: it has the column as soon as one of them does
  // in the schema.
  if (const auto* reads = r.cte_sources.find(table))
    return std::any_of(reads->begin(), reads->end(), [&](const std::string& t) { return r.schema.has_column(t, c); });
  return r.schema.has_column(table, c);
}

// JOIN ... USING: each scope table that has the column contributes it.
void using_columns(const gsp::Join& j, const AliasMap& aliases, const Resolution& r, SourceSet& out) {
  for (const gsp::ObjectName& name : j.constraint.using_columns) {
    // The last part of the name is the column; an empty name leaves an empty string.
    const std::string c = name.parts.empty() ? std::string() : name.parts.back().value;
    bool claimed = false;
    // With `a JOIN b USING (id)` and id known in both tables, a.id and b.id both go in. Subqueries
    // are passed over, since the marker has no columns in the schema.
    for (const auto& [alias, table] : aliases) {
      if (table == kSubquery || !relation_has_column(table, c, r)) continue;
      claimed = true;
      for (std::string& k : resolve_column_sources(ColumnRef{c, alias}, aliases, r)) out.insert(std::move(k));
    }
    // When no scope table is known to have the column, it is resolved as a bare name, leaving the
    // choice of relation to the resolver.
    if (!claimed)
      for (std::string& k : resolve_column_sources(ColumnRef{c, std::nullopt}, aliases, r)) out.insert(std::move(k));
  }
}

// Reads a body's clauses, with `aliases` as the scope of its leftmost SELECT. `enclosing` does two
// jobs: it supplies the ORDER BY to read and the query through which WITH columns are traced.
// Passing null turns off both.
void collect_indirect_columns(const gsp::SetExpr& body, const AliasMap& aliases, const Resolution& r,
                              const gsp::Query* enclosing, SourceSet& out) {
  vernatic::maybe_grow([&] {
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      const gsp::SetExpr& inner = qb->query->body;
      collect_indirect_columns(inner, level_body_scope(r.levels, inner, ScopeStyle::Tables), r, enclosing, out);
      return;
    }
    if (const auto* op = body.as<gsp::SetOperation>()) {
      // The caller's scope was built from the leftmost SELECT and so fits the left branch; the
      // right one gets its own. The ORDER BY of `enclosing` is read once per branch.
      collect_indirect_columns(*op->left, aliases, r, enclosing, out);
      collect_indirect_columns(*op->right, level_body_scope(r.levels, *op->right, ScopeStyle::Tables), r, enclosing,
                               out);
      return;
    }
    const auto* s = body.as<gsp::Select>();
    if (!s) return;
    if (s->selection) {
      resolve_expr_into(*s->selection, aliases, r, enclosing, out);
      collect_filter_subqueries(*s->selection, aliases, r, out);
    }
    if (s->having) resolve_expr_into(*s->having, aliases, r, enclosing, out);
    if (s->qualify) {
      resolve_expr_into(*s->qualify, aliases, r, enclosing, out);
      // QUALIFY may name a projection alias, whose expression holds the real columns: with
      // `row_number() OVER (ORDER BY ts) AS rn`, the test `rn = 1` reads ts. Qualified references
      // cannot mean an alias and are skipped.
      for (const ColumnRef& ref : column_refs(*s->qualify, RefMode::All)) {
        if (ref.qualifier) continue;
        for (const gsp::SelectItem& item : s->projection)
          if (item.kind == gsp::SelectItem::Kind::ExprWithAlias && equals_ascii_ci(item.alias.value, ref.name))
            resolve_expr_into(item.expr, aliases, r, enclosing, out);
      }
      collect_filter_subqueries(*s->qualify, aliases, r, out);
    }
    // A numeric literal, as in GROUP BY 1, is a position in the projection and not a column; GROUP
    // BY ALL lists no expressions to read.
    if (s->group_by && !s->group_by->all)
      for (const gsp::Expr& g : s->group_by->exprs)
        if (!is_numeric_literal(g)) resolve_expr_into(g, aliases, r, nullptr, out);
    if (enclosing)
      for (const gsp::OrderByItem& o : enclosing->order_by) resolve_expr_into(o.expr, aliases, r, enclosing, out);
    for (const gsp::TableWithJoins& item : s->from) {
      for (const gsp::Join& j : item.joins) {
        // Skips just the condition. The joined relation is still visited by the separate loop
        // further down, so its own filters are not lost.
        if (!gsp::join_operator_facts(j.op).condition_counts()) continue;
        if (j.match_condition) resolve_expr_into(*j.match_condition, aliases, r, nullptr, out);
        if (j.constraint.kind == gsp::JoinConstraint::Kind::On)
          resolve_expr_into(j.constraint.on, aliases, r, nullptr, out);
        else if (j.constraint.kind == gsp::JoinConstraint::Kind::Using)
          using_columns(j, aliases, r, out);
      }
      collect_relation_indirect_columns(item.relation, aliases, r, out);
      for (const gsp::Join& j : item.joins) collect_relation_indirect_columns(j.relation, aliases, r, out);
    }
    // Subqueries in the select list have filters too; the columns the list itself selects are not
    // indirect and are left out.
    for (const gsp::SelectItem& item : s->projection)
      if (is_expression_item(item)) collect_filter_subqueries(item.expr, aliases, r, out);
  });
}

// Each tested subquery is resolved in its own scope, without the outer names. The body has to be a
// plain SELECT, so a set operation adds nothing, and EXISTS and scalar subqueries are not entered.
void collect_in_subquery_columns(const gsp::Expr& e, const Resolution& r, SourceSet& out) {
  walk_operands(e, Walk::InSubquery, [&](const gsp::Expr& x) {
    if (const auto* in = x.as<gsp::InSubquery>()) {
      if (const auto* s = in->subquery->body.as<gsp::Select>()) {
        const AliasMap aliases = level_body_scope(r.levels, in->subquery->body, ScopeStyle::Tables);
        for (const gsp::SelectItem& item : s->projection)
          if (is_expression_item(item)) resolve_refs_into(column_refs(item.expr, RefMode::All), aliases, r, nullptr, out);
      }
      return true;
    }
    return x.as<gsp::Exists>() || x.as<gsp::Subquery>();
  });
}

// Unqualified references are passed over because the name alone does not tell which scope it
// belongs to. The qualifier is compared without regard to case to both sides of the map, so with o
// -> orders either `o.id` or `orders.id` is a match.
bool references_outer_scope(const gsp::Query& q, const AliasMap& aliases) {
  ColumnRefs refs;
  collect_query_column_refs(q, refs);
  for (const ColumnRef& ref : refs) {
    if (!ref.qualifier) continue;
    for (const auto& [alias, source] : aliases)
      if (equals_ascii_ci(alias, *ref.qualifier) || equals_ascii_ci(source, *ref.qualifier)) return true;
  }
  return false;
}

// An uncorrelated scalar subquery adds nothing. For IN only the tested operand is searched, by a
// fresh walk, and EXISTS is not entered. A function whose argument list is a query counts as a
// scalar subquery.
void collect_expression_subqueries(const gsp::Expr& e, const AliasMap& outer, const Resolution& r, SourceSet& out) {
  auto subquery = [&](const gsp::Query& q) {
    if (references_outer_scope(q, outer)) collect_subquery_projection(q.body, outer, r, out);
  };
  walk_operands(e, Walk::Expression, [&](const gsp::Expr& x) {
    if (const auto* in = x.as<gsp::InSubquery>()) {
      if (in->expr) collect_expression_subqueries(*in->expr, outer, r, out);
      return true;
    }
    if (const auto* sq = x.as<gsp::Subquery>()) {
      subquery(*sq->query);
      return true;
    }
    if (const auto* f = x.as<gsp::FunctionCall>(); f && f->args.kind == gsp::FunctionArguments::Kind::Subquery) {
      subquery(*f->args.subquery);
      return true;
    }
    return x.as<gsp::Exists>() != nullptr;
  });
}

void collect_subquery_projection(const gsp::SetExpr& body, const AliasMap& outer, const Resolution& r, SourceSet& out) {
  vernatic::maybe_grow([&] {
    const gsp::SetExpr& b = unwrap(body);
    if (const auto* op = b.as<gsp::SetOperation>()) {
      collect_subquery_projection(*op->left, outer, r, out);
      collect_subquery_projection(*op->right, outer, r, out);
      return;
    }
    const auto* s = b.as<gsp::Select>();
    if (!s) return;
    AliasMap inner;
    SourceLists derived;
    register_level_scope(r.levels, *s, inner, derived, ScopeStyle::Tables);
    AliasMap merged = outer;
    for (const auto& [k, v] : inner) merged.assign(k, v);
    for (const gsp::SelectItem& item : s->projection) {
      if (!is_expression_item(item)) continue;
      ColumnRefs unqualified, qualified;
      // The two kinds need different scopes. For `SELECT max(amount * o.rate) FROM items` under an
      // outer `orders o`, amount is looked up in items alone, so that an outer column of that name
      // cannot claim it, while o.rate needs the merged scope to be found.
      for (ColumnRef& ref : column_refs(item.expr, RefMode::All))
        (ref.qualifier ? qualified : unqualified).push_back(std::move(ref));
      resolve_refs_into(unqualified, inner, r, nullptr, out);
      resolve_refs_into(qualified, merged, r, nullptr, out);
    }
  });
}

// Makes spellings comparable: `O.Id` and `o.id` get one key. An absent qualifier stays absent, so
// `id` and `o.id` remain different keys.
NormalizedRef normalized_ref_key(const ColumnRef& ref) {
  NormalizedRef k;
  if (ref.qualifier) k.qualifier = unquoted_lower(*ref.qualifier);
  k.name = unquoted_lower(ref.name);
  return k;
}

// Gathers references as written, without resolving them. A nested query's ORDER BY is included,
// but the outermost one lies outside `body` and has to be added by the caller.
void collect_filter_refs(const gsp::SetExpr& body, ColumnRefs& out) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<gsp::SetOperation>()) {
      collect_filter_refs(*op->left, out);
      collect_filter_refs(*op->right, out);
      return;
    }
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      collect_filter_refs(qb->query->body, out);
      for (const gsp::OrderByItem& o : qb->query->order_by) collect_column_refs(o.expr, out, RefMode::All);
      return;
    }
    if (const auto* s = body.as<gsp::Select>()) collect_select_filter_refs(*s, out);
  });
}

void collect_selected_refs(const gsp::SetExpr& body, const AliasMap& aliases, const SchemaIndex& schema,
                           ColumnRefs& out, const front::Scopes* levels) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<gsp::SetOperation>()) {
      collect_selected_refs(*op->left, aliases, schema, out, levels);
      collect_selected_refs(*op->right, aliases, schema, out, levels);
      return;
    }
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      const AliasMap own = level_body_scope(levels, qb->query->body, ScopeStyle::Tables);
      // A nested query whose scope comes out empty keeps the scope it was given.
      collect_selected_refs(qb->query->body, own.empty() ? aliases : own, schema, out, levels);
      return;
    }
    const auto* s = body.as<gsp::Select>();
    if (!s) return;
    for (const gsp::SelectItem& item : s->projection) {
      // Each schema column is listed under the alias and under the schema's key, so a filter that
      // uses either qualifier can match. For `FROM orders o` with a column id this gives orders.id
      // and o.id; `seen` drops the repeats that arise because orders is also a name in the scope.
      // Tables missing from the schema add nothing.
      if (item.kind == gsp::SelectItem::Kind::Wildcard) {
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& [alias, table] : aliases) {
          if (table == kSubquery) continue;
          const std::string* resolved = schema.resolve(table);
          const std::string key = resolved ? *resolved : table;
          const std::vector<std::string>* columns = schema.columns(key);
          if (!columns) continue;
          for (const std::string& c : *columns) {
            if (seen.emplace(ascii_lower(alias), ascii_lower(c)).second) out.push_back(ColumnRef{c, alias});
            if (seen.emplace(ascii_lower(key), ascii_lower(c)).second) out.push_back(ColumnRef{c, key});
          }
        }
      } else if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
        const std::string q = wildcard_qualifier(item);
        std::string a = q, t = q;
        if (!aliases.empty()) {
          const std::string nq = unquoted_lower(q);
          // The qualifier may be an alias or a table name, and the first entry that matches
          // supplies both. Without a match the qualifier serves as its own table name.
          for (const auto& [alias, table] : aliases)
            if (unquoted_lower(alias) == nq || unquoted_lower(table) == nq) {
              a = alias;
              t = table;
              break;
            }
        }
        if (t == kSubquery) continue;
        const std::string* resolved = schema.resolve(t);
        const std::string key = resolved ? *resolved : t;
        if (const std::vector<std::string>* columns = schema.columns(key))
          for (const std::string& c : *columns) {
            out.push_back(ColumnRef{c, a});
            out.push_back(ColumnRef{c, key});
          }
      } else {
        collect_column_refs(item.expr, out, RefMode::All);
      }
    }
  });
}

void collect_exists_columns(const gsp::Expr& e, const Env& env, SourceSet& out) {
  walk_operands(e, Walk::Exists, [&](const gsp::Expr& x) {
    const auto* ex = x.as<gsp::Exists>();
    if (!ex) return false;
    const gsp::Query& q = *ex->subquery;
    const front::Scopes* levels = walked_levels(env);
    const AliasMap scope = level_body_scope(levels, q.body, ScopeStyle::Tables);
    ColumnRefs selected, filters;
    collect_selected_refs(q.body, scope, env.schema, selected, levels);
    // EXISTS (SELECT 1 ...) selects no column, so it contributes nothing, whatever its filters
    // read.
    if (selected.empty()) return true;
    collect_filter_refs(q.body, filters);
    for (const gsp::OrderByItem& o : q.order_by) collect_column_refs(o.expr, filters, RefMode::All);
    std::set<NormalizedRef> used;
    for (const ColumnRef& r : filters) used.insert(normalized_ref_key(r));
    SourceSet found;
    for (const ColumnRef& r : selected) {
      // Keeps selected columns that are also filtered or ordered on: `SELECT o.id, o.note FROM
      // orders o WHERE o.id = 5` keeps o.id and drops o.note. With no filtering references at all,
      // everything selected stays.
      if (!used.empty() && !used.count(normalized_ref_key(r))) continue;
      // The key under the qualifier as written goes in beside the resolved ones, so a column whose
      // resolution finds nothing is still recorded.
      if (r.qualifier) found.insert(env.key(*r.qualifier, r.name));
      for (std::string& k : resolve_ref_sources(r, scope, env)) found.insert(std::move(k));
    }
    out.insert(found.begin(), found.end());
    return true;
  });
}

}  // namespace quorlane::lineage

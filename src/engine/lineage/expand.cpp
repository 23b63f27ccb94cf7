/*
 * Turns the wildcards and FROM clauses of a query into output columns with the source columns
 * behind them. One group of functions adds sources to a map keyed by output name, taking WITH
 * queries and derived tables from their recorded column maps before working them out from the
 * query. A second group builds ordered column lists, relation by relation and join by join, merges
 * USING and NATURAL columns, and gives up with nullopt where a relation's columns cannot be told.
 * The last functions use those merged columns to take out of a block's recorded outputs the join
 * side that an outer join does not show.
 */
#include "engine/lineage/expand.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/gsp/walk.hpp"
#include "engine/lineage/relations.hpp"
#include "engine/lineage/resolve.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/trace.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

// The right side's column merged into the left's: its value is the side's whose rows an outer join
// keeps (both where it keeps both or neither); the other side then only picks which rows join.
void merge_sides(WildcardColumn& left, const WildcardColumn& right, gsp::JoinOperator op) {
  // What the right side had already hidden in joins of its own stays hidden, so a chain of joins
  // loses none of it.
  left.unshown.insert(right.unshown.begin(), right.unshown.end());
  const gsp::JoinSides side = gsp::join_operator_facts(op).merged;
  if (side == gsp::JoinSides::Left) {
    left.unshown.insert(right.sources.begin(), right.sources.end());
  } else if (side == gsp::JoinSides::Right) {
    // The left sources must be saved before the next line overwrites them. For t RIGHT JOIN u
    // USING (id), sources {t.id} become {u.id} and t.id moves to unshown.
    left.unshown.insert(left.sources.begin(), left.sources.end());
    left.sources = right.sources;
  } else {
    left.sources.insert(right.sources.begin(), right.sources.end());
  }
  // Keeps the two sets apart: a key that is both shown and hidden counts as shown. Joining a table
  // to itself can give both sides the same key, which must stay a source.
  std::erase_if(left.unshown, [&](const std::string& k) { return left.sources.count(k) > 0; });
}

bool is_cte(const QueryContext& ctx, std::string_view name) { return ctx.cte_names.key(Fold::Ascii, name) != nullptr; }
bool is_cte_lower(const QueryContext& ctx, std::string_view name) {
  return ctx.cte_names.key(Fold::Lower, name) != nullptr;
}

// A WITH query hides a table of the same name, so it is asked for first. Tables go through the
// first-branch restriction.
void dispatch(std::string_view name, OutputMap& out, const QueryContext& ctx, const Env& env) {
  if (is_cte_lower(ctx, name))
    register_cte_columns(name, out, ctx, env, 0);
  else
    register_table_columns(name, out, ctx, env, true);
}

}  // namespace

// Adds to what the map already holds: two tables that both have id give one id entry with two
// sources. A table the schema cannot resolve adds nothing and reports nothing. Keys are built from
// the resolved schema key, not from the spelling in the query.
void register_table_columns(std::string_view table, OutputMap& out, const QueryContext& ctx, const Env& env,
                            bool restrict) {
  const std::string* key = env.schema.resolve(table);
  if (!key) return;
  // Under a set operation, a restricted call takes tables of the first branch alone. The names are
  // compared as passed in, apart from case, before schema resolution plays a part.
  if (restrict && ctx.is_set_operation && !ctx.first_branch_tables.empty()) {
    const std::string t = lower(table);
    bool listed = false;
    for (const std::string& f : ctx.first_branch_tables)
      if (lower(f) == t) listed = true;
    if (!listed) return;
  }
  for (const std::string& c : *env.schema.columns(*key)) out[fold_name(c, env.fold())].insert(env.key(*key, c));
}

// Takes the recorded column map when there is one, otherwise works through the listed output names
// one at a time. The depth limit ends WITH queries that lead back to themselves: a call deeper
// than 10 adds nothing, and what was gathered until then stays.
void register_cte_columns(std::string_view cte, OutputMap& out, const QueryContext& ctx, const Env& env,
                          unsigned depth) {
  if (depth > 10) return;
  // A recorded map settles the matter even when it is empty, unlike in add_derived_columns, where
  // an empty one falls through to the tables read.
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
    // The WITH query's own star stands for the columns of what it reads. These relations belong to
    // the WITH query and not to a branch of the main body, hence the unrestricted call below.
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
    // The source lists are tried first, and the walk through the query only when they find
    // nothing. A name neither can explain gets no entry at all, so an entry made here has at least
    // one source.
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
  // Looks for the derived table by its alias in the main body, the first match winning. A body
  // that is a set operation is no Select and goes on to the recorded lists below.
  if (const auto* s = ctx.body().as<gsp::Select>()) {
    const std::string wanted = lower(alias);
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      const auto* d = r.as<gsp::DerivedTable>();
      if (!reads && d && d->alias && lower(d->alias->name.value) == wanted)
        reads = base_tables_of_body(d->subquery->body);
    });
  }
  // Only a derived table that was not found falls back to the lists. One that was found but reads
  // no table leaves an empty list here, and nothing is added.
  if (!reads) {
    const std::vector<std::string>* listed = ctx.derived_table_refs.find(alias);
    if (!listed || listed->empty()) return;
    reads = *listed;
  }
  for (const std::string& name : *reads) dispatch(name, out, ctx, env);
}

// Acts on an unqualified star alone; q.* is the work of expand_qualified_wildcard. Relations are
// added once however many stars the projection has, and the aliases are those of the main body's
// first SELECT.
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

// Tries the upper-cased name before the case-insensitive search. Sources whose table the schema
// cannot resolve are passed over, and the output entry is made only when one source gets through,
// so a failed copy leaves no empty entry behind.
void copy_resolved_sources(const ColumnMap& map, const SchemaIndex& schema, OutputMap& out, std::string_view output,
                           std::string_view name) {
  const SourceSet* sources = map.find(upper(name));
  if (!sources) sources = map.find(Fold::Ascii, name);
  if (!sources) return;
  for (const std::string& s : *sources) {
    if (schema.resolve_key_table(s)) out[output].insert(s);
  }
}

// Fills entries the map already has and adds no new names. A schema table or a relation with a
// column map gives sources to outputs of the same folded name; the excluded names must therefore
// be folded too.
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
  // Nothing is known of this relation's columns, so each output not excluded is taken to come from
  // it: with outputs a and b and b excluded, a gains the key of this table's column a.
  const std::string n = fold_name(table, env.fold());
  out.for_each([&](const std::string& name, SourceSet& sources) {
    if (!excluded.count(name)) sources.insert(env.key(n, name));
  });
}

// Follows parentheses and left branches down to the first SELECT, which names the columns of a set
// operation. A body that leads to something else, such as VALUES, adds nothing.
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
    // Each step down counts against the same limit as the check at the top, so a long chain of
    // left branches ends here.
    if (++depth >= 11) return;
  }
  const auto* s = b->as<gsp::Select>();
  if (!s) return;
  bool star = false;
  for (const gsp::SelectItem& item : s->projection)
    if (item.kind == gsp::SelectItem::Kind::Wildcard) star = true;
  // Depth is 0 here only when the caller passed 0 and the body was a SELECT at once; its relations
  // are then expanded whatever its items are. Derived tables arrive with at least 1, so without a
  // star their items decide.
  if (star || depth == 0) {
    for_each_relation(*s, [&](const gsp::TableFactor& r) { expand_relation_columns(r, out, ctx, env, depth); });
    return;
  }
  // The block's names are its own relations first, wherever it stands in the query.
  AliasMap scope = ctx.alias_map;
  // An alias of the block replaces the outer one: where x is orders outside and items inside, x.id
  // is read from items.
  for (const auto& [alias, relation] : ctx.body_scope(*b)) scope.assign(alias, relation);
  for (const gsp::SelectItem& item : s->projection) {
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::QualifiedWildcard) {
      expand_qualified_wildcard(item, out, ctx, env);
      continue;
    }
    add_item_sources(item, out, ctx, env, &scope);
  }
}

// Returns the folded output name, or nullopt for an item without one. The name comes back even if
// no reference resolves, but the map then has no entry for it. Without a scope the main query's
// aliases are used.
std::optional<std::string> add_item_sources(const gsp::SelectItem& item, OutputMap& out, const QueryContext& ctx,
                                            const Env& env, const AliasMap* scope) {
  std::optional<std::string> named = projection_output_name(item, false);
  if (!named) return std::nullopt;
  std::string name = fold_name(*named, env.fold());
  for (const ColumnRef& ref : column_refs(item.expr, RefMode::All))
    for (std::string& k : resolve_ref_sources(ref, scope ? *scope : ctx.alias_map, env)) out[name].insert(std::move(k));
  return name;
}

// A qualifier that is no alias is taken as the relation's own name, so t.* works over a plain FROM
// t.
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
      // The added 1 keeps the callee off its depth 0 path, which would add the columns of the
      // inner relations instead of the outputs the derived table returns.
      expand_derived_columns(out, d->subquery->body, ctx, env, depth + 1);
    } else if (const auto* n = relation.as<gsp::NestedJoin>()) {
      // Parentheses around a join are no new block, so the depth stays as it is and both the first
      // relation and the joined ones are added.
      expand_relation_columns(n->table->relation, out, ctx, env, depth);
      for (const gsp::Join& j : n->table->joins) expand_relation_columns(j.relation, out, ctx, env, depth);
    }
  });
}

namespace {

using Columns = std::vector<WildcardColumn>;

// The WITH query a relation of the query's FROM clause names: one of its own WITH list. One
// inside another WITH query is not in view.
const gsp::Cte* cte_named(const gsp::Query* q, std::string_view name) {
  if (!q || !q->with) return nullptr;
  for (const gsp::Cte& c : q->with->ctes)
    if (unquoted_lower(c.alias.value) == unquoted_lower(name)) return &c;
  return nullptr;
}

// The names a query's definition gives its columns, in order; none past a wildcard of its own.
std::optional<std::vector<std::string>> defined_names(const gsp::Query& q, const std::vector<const gsp::Ident*>& listed,
                                                      bool fold) {
  // The listed names replace the query's own names from the left: (a, b) over SELECT x, y, z gives
  // a, b, z. A wildcard at any place gives no answer, because the number of columns it stands for
  // is unknown and places would no longer line up.
  const gsp::Select* inner = first_select(q.body);
  if (!inner) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < inner->projection.size(); ++i) {
    if (is_wildcard(inner->projection[i])) return std::nullopt;
    std::optional<std::string> n =
        i < listed.size() ? fold_name(listed[i]->value, fold) : select_item_name(inner->projection[i], i, fold);
    if (!n) return std::nullopt;
    names.push_back(std::move(*n));
  }
  return names;
}

using OnSeen = std::function<void(const gsp::Expr&, const Columns&)>;
using UsingMissing = std::function<void(const std::string&, bool)>;
// Declared ahead because parenthesised joins make this function and factor_columns call each
// other. Both callbacks are optional, and a null pointer switches them off.
std::optional<Columns> join_columns(const gsp::TableWithJoins& from, const QueryContext& ctx, const Env& env,
                                    unsigned depth, const OnSeen* seen = nullptr,
                                    const UsingMissing* missing = nullptr);

// Lists the columns one FROM relation shows, in place order. Here nullopt means that the columns
// cannot be told, which differs from an empty list; callers must not treat it as a relation
// without columns. Table functions, LATERAL derived tables and derived tables without an alias end
// that way.
std::optional<Columns> factor_columns(const gsp::TableFactor& r, const QueryContext& ctx, const Env& env,
                                      unsigned depth) {
  if (depth > 32) return std::nullopt;
  // The callbacks are not handed down, so conditions inside a parenthesised join are not reported
  // to the caller.
  if (const auto* n = r.as<gsp::NestedJoin>())
    return vernatic::maybe_grow([&] { return join_columns(*n->table, ctx, env, depth + 1); });
  const gsp::Query* definition = nullptr;
  const gsp::TableAlias* alias = nullptr;
  std::string qualifier;
  std::string relation;
  std::vector<const gsp::Ident*> listed;
  OutputMap found;
  if (const auto* t = r.as<gsp::NamedTable>()) {
    if (t->args) return std::nullopt;
    alias = t->alias ? &*t->alias : nullptr;
    qualifier = display_name(t->name);
    relation = plain_name(t->name);
    // A name that belongs to a WITH query outside the main query's own list gives no answer. It
    // does not fall back to a schema table of that name, which would be another relation.
    if (is_cte(ctx, relation)) {
      const gsp::Cte* cte = cte_named(ctx.main_query, relation);
      if (!cte || !cte->query) return std::nullopt;
      definition = cte->query.get();
      for (const gsp::CteColumn& c : cte->columns) listed.push_back(&c.name);
      register_cte_columns(relation, found, ctx, env, 0);
    } else {
      // The factor is the block's own, whichever branch of a set operation holds it.
      register_table_columns(relation, found, ctx, env, false);
    }
  } else if (const auto* d = r.as<gsp::DerivedTable>()) {
    if (!d->alias || d->lateral) return std::nullopt;
    alias = &*d->alias;
    definition = d->subquery.get();
    relation = alias->name.value;
    expand_relation_columns(r, found, ctx, env, depth);
  } else {
    return std::nullopt;
  }
  if (alias) {
    qualifier = alias->name.value;
    // The alias's column list takes the place of the WITH query's. An alias without one, as in
    // FROM c AS x, leaves the earlier list in force.
    if (!alias->columns.empty()) listed.clear();
    for (const gsp::TableAliasColumn& c : alias->columns) listed.push_back(&c.name);
  }
  Columns out;
  if (!definition) {
    if (found.empty()) return std::nullopt;  // a table the schema does not hold
    found.for_each([&](const std::string& k, const SourceSet& s) { out.push_back({k, qualifier, s, {}, true}); });
    return out;
  }
  // A VALUES list of values that read no column of their row: the columns its alias names, each
  // reading what its subqueries read.
  if (const auto* values = unwrap(definition->body).as<gsp::Values>()) {
    if (listed.empty() || values->rows.empty()) return std::nullopt;
    for (const gsp::Ident* name : listed) out.push_back({fold_name(name->value, env.fold()), qualifier, {}, {}, false});
    for (const std::vector<gsp::Expr>& row : values->rows) {
      // Rows must match the listed names in number, as sources are gathered by place over the
      // rows. For VALUES (1, (SELECT max(x) FROM t)), (2, 3) AS v(a, b), a has no source and b has
      // what the subquery reads.
      if (row.size() != listed.size()) return std::nullopt;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (!column_refs(row[i], RefMode::All).empty()) return std::nullopt;
        // The FROM clause's other relations are not in view of a VALUES list that is not LATERAL.
        if (contains_subquery(row[i])) scalar_subquery_sources(row[i], AliasMap{}, env, out[i].sources);
      }
    }
    return out;
  }
  // Through the definition, which names every column in its place (one reading no column too);
  // what each reads from the relation's own map where it has one.
  const std::optional<std::vector<std::string>> names = defined_names(*definition, listed, env.fold());
  // The first list is what the FROM clause shows; this one is what the definition itself calls the
  // same places, and sources are looked up by it. Both run over one projection, so index i means
  // the same column in each.
  const std::optional<std::vector<std::string>> inner = defined_names(*definition, {}, env.fold());
  if (!names || !inner) return std::nullopt;
  const ColumnMap* map = find_relation_columns(env.relations, relation);
  for (std::size_t i = 0; i < names->size(); ++i) {
    const bool row_names = r.as<gsp::DerivedTable>() && env.rules.derived_tables_have_row_names;
    WildcardColumn c{(*names)[i], qualifier, {}, {}, row_names};
    const SourceSet* s = map ? map->find(Fold::Ascii, (*inner)[i]) : nullptr;
    if (!s) s = found.find((*inner)[i]);
    // A column without sources is still added below: it holds its place, and a join may need its
    // name.
    if (s) c.sources = *s;
    out.push_back(std::move(c));
  }
  return out;
}

// Goes through the joins from left to right, and each join's result becomes the left side of the
// next. One relation whose columns cannot be told ends the whole chain with nullopt, since later
// places and merged names depend on it.
std::optional<Columns> join_columns(const gsp::TableWithJoins& from, const QueryContext& ctx, const Env& env,
                                    unsigned depth, const OnSeen* seen, const UsingMissing* missing) {
  std::optional<Columns> left = factor_columns(from.relation, ctx, env, depth);
  // The columns gathered so far grow in place, each name's first place and count kept beside
  // them: a join that merges names standing first, once each, merges them where they stand, so a
  // long chain of joins costs what its columns do.
  struct Place {
    std::size_t first;
    std::size_t count;
  };
  std::unordered_map<std::string, Place> places;
  const auto add_place = [&](const std::string& name, std::size_t at) {
    // An existing entry keeps its first place and only its count grows. For the names id, name, ID
    // at 0, 1, 2, the entry for id is first 0, count 2.
    ++places.try_emplace(name, Place{at, 0}).first->second.count;
  };
  const auto index = [&] {
    places.clear();
    for (std::size_t i = 0; i < left->size(); ++i) add_place(lower((*left)[i].name), i);
  };
  if (left) index();
  for (const gsp::Join& j : from.joins) {
    if (!left) return std::nullopt;
    std::optional<Columns> right = factor_columns(j.relation, ctx, env, depth);
    if (!right) return std::nullopt;
    // Must run before the join changes either side: the columns are moved further down, and the
    // condition sees them unmerged.
    if (seen && j.constraint.kind == gsp::JoinConstraint::Kind::On) {
      // An ON condition sees its FROM item's relations up to its own join.
      Columns both = *left;
      both.insert(both.end(), right->begin(), right->end());
      (*seen)(j.constraint.on, both);
    }
    // A SEMI or ANTI join gives one side's columns only.
    const gsp::JoinSides shown = gsp::join_operator_facts(j.op).shown;
    if (shown == gsp::JoinSides::Left) continue;
    // The list is replaced as a whole, so the index is built anew. In the Left case above nothing
    // changed and the index still holds.
    if (shown == gsp::JoinSides::Right) {
      left = std::move(right);
      index();
      continue;
    }
    // Taken now because the loops below still need the right side's names while its columns are
    // being moved away.
    std::vector<std::string> right_names;
    right_names.reserve(right->size());
    for (const WildcardColumn& c : *right) right_names.push_back(lower(c.name));
    std::vector<std::string> merged;
    if (j.constraint.kind == gsp::JoinConstraint::Kind::Using) {
      for (const gsp::ObjectName& n : j.constraint.using_columns)
        if (!n.parts.empty()) merged.push_back(lower(n.parts.back().value));
    } else if (j.constraint.kind == gsp::JoinConstraint::Kind::Natural) {
      // The left side's names the right side shows, in the left side's order, as often as it has them.
      std::vector<std::pair<std::size_t, std::string>> shared;
      // Stays true while each shared name stands once on the left. Sorting by first place then
      // gives the left side's order. A name standing twice takes the slower walk, which lists it
      // once for each left column.
      bool once = true;
      for (const std::string& n : std::set<std::string>(right_names.begin(), right_names.end())) {
        const auto p = places.find(n);
        if (p == places.end()) continue;
        once = once && p->second.count == 1;
        shared.emplace_back(p->second.first, n);
      }
      if (once) {
        std::sort(shared.begin(), shared.end());
        for (auto& [at, n] : shared) merged.push_back(std::move(n));
      } else {
        const std::set<std::string> on_right(right_names.begin(), right_names.end());
        for (const WildcardColumn& c : *left)
          if (on_right.count(lower(c.name))) merged.push_back(lower(c.name));
      }
    }
    // Also the way out for a NATURAL join whose sides share no name. Places are recorded before
    // the insert, because they are counted from the left side's old size.
    if (merged.empty()) {
      for (std::size_t k = 0; k < right->size(); ++k) add_place(right_names[k], left->size() + k);
      left->insert(left->end(), std::make_move_iterator(right->begin()), std::make_move_iterator(right->end()));
      continue;
    }
    // A merged column reads both sides, shown once in the left side's place, before the others.
    const std::set<std::string> names(merged.begin(), merged.end());
    const auto is_merged = [&](const WildcardColumn& c) { return names.count(lower(c.name)) > 0; };
    const auto merge = [&](WildcardColumn& into, const WildcardColumn& r) {
      merge_sides(into, r, j.op);
      // The merged column keeps the left qualifier and collects the others: after a, b and c are
      // joined USING (id), id has qualifier a and merged qualifiers b and c.
      into.merged_qualifiers.push_back(r.qualifier);
      into.merged_qualifiers.insert(into.merged_qualifiers.end(), r.merged_qualifiers.begin(),
                                    r.merged_qualifiers.end());
    };
    // In place: each merged name stands once on the left, at the place its turn gives it.
    bool in_place = names.size() == merged.size();
    for (std::size_t i = 0; in_place && i < merged.size(); ++i) {
      const auto p = places.find(merged[i]);
      in_place = p != places.end() && p->second.first == i && p->second.count == 1;
    }
    std::vector<std::size_t> on_right(merged.size(), right->size());
    for (std::size_t i = 0; in_place && i < merged.size(); ++i) {
      // A name the right side lacks gives right->size(), which the next line reads as not found.
      // The rebuild below then reports it.
      on_right[i] = static_cast<std::size_t>(std::find(right_names.begin(), right_names.end(), merged[i]) -
                                             right_names.begin());
      in_place = on_right[i] < right->size();
    }
    if (in_place) {
      for (std::size_t i = 0; i < merged.size(); ++i) merge((*left)[i], (*right)[on_right[i]]);
      for (std::size_t k = 0; k < right->size(); ++k) {
        if (names.count(right_names[k])) continue;
        // The place is recorded before the push, while the size is still the index the column will
        // get.
        add_place(right_names[k], left->size());
        left->push_back(std::move((*right)[k]));
      }
      continue;
    }
    const auto place = [](Columns& cs, std::string_view name) {
      return std::find_if(cs.begin(), cs.end(), [&](const WildcardColumn& c) { return lower(c.name) == name; });
    };
    Columns out;
    out.reserve(left->size() + right->size());
    for (const std::string& m : merged) {
      auto l = place(*left, m);
      auto r = place(*right, m);
      // The callback hears the name and true when the left side lacks it, false when only the
      // right does. NATURAL names were taken from both sides and so are not reported.
      if (l == left->end() || r == right->end()) {
        if (missing && j.constraint.kind == gsp::JoinConstraint::Kind::Using) (*missing)(m, l == left->end());
        return std::nullopt;
      }
      // The left column is moved while the right one is only read, so a name listed twice finds
      // the next left column and the same right column again.
      out.push_back(std::move(*l));
      merge(out.back(), *r);
      l->name.clear();  // moved into its merged place
    }
    // Completes the order: merged columns, the rest of the left, the rest of the right. Left (a,
    // id) and right (id, b) with USING (id) give id, a, b.
    for (Columns* side : {&*left, &*right})
      for (WildcardColumn& c : *side)
        if (!c.name.empty() && !is_merged(c)) out.push_back(std::move(c));
    left = std::move(out);
    index();
  }
  return left;
}

// A q.* item's relation: the FROM relation q names, by its alias, its name or its name's last part.
const gsp::TableFactor* qualified_relation(const gsp::Select& s, std::string_view qualifier) {
  // The first match in FROM order wins. A table with an alias answers to the alias alone, so t.*
  // finds nothing in FROM t AS x. The dot in the suffix test keeps a table t from answering to
  // public.cart.
  const std::string q = unquoted_lower(qualifier);
  const gsp::TableFactor* found = nullptr;
  for_each_relation(s, [&](const gsp::TableFactor& r) {
    if (found) return;
    const gsp::TableAlias* alias = nullptr;
    std::string name;
    if (const auto* t = r.as<gsp::NamedTable>()) {
      alias = t->alias ? &*t->alias : nullptr;
      name = unquoted_lower(display_name(t->name));
      // A name and its qualified form mean one table either way (FROM t, public.t.*).
      if (!alias && (name == q || unquoted_lower(bare_table_name(display_name(t->name))) == q || q.ends_with("." + name)))
        found = &r;
    } else if (const auto* d = r.as<gsp::DerivedTable>()) {
      alias = d->alias ? &*d->alias : nullptr;
    }
    if (alias && unquoted_lower(alias->name.value) == q) found = &r;
  });
  return found;
}

}  // namespace

// Comma-separated FROM items follow one another without merging. One item that cannot be told
// makes the whole answer nullopt, since a partial list would pass for the full star. A SELECT
// without FROM gives an empty list.
std::optional<std::vector<WildcardColumn>> from_columns(const gsp::Select& s, const QueryContext& ctx, const Env& env) {
  Columns all;
  for (const gsp::TableWithJoins& from : s.from) {
    std::optional<Columns> part = join_columns(from, ctx, env, 0);
    if (!part) return std::nullopt;
    for (WildcardColumn& c : *part) all.push_back(std::move(c));
  }
  return all;
}

namespace {

// Without a schema a table's columns are not known, but a USING join names a column each side
// has: the columns it merges where each side is one relation, or a column merged before.
// None where a side's column of a USING name cannot be told.
std::optional<Columns> join_using_columns(const gsp::TableWithJoins& from, const QueryContext& ctx, const Env& env,
                                          unsigned depth);

std::optional<WildcardColumn> using_side(const gsp::TableFactor& f, const std::string& name, const QueryContext& ctx,
                                         const Env& env, unsigned depth) {
  if (depth > 32) return std::nullopt;
  // Where the relation's columns are known they decide: a name not among them gives no answer
  // instead of a made-up column.
  if (std::optional<Columns> columns = factor_columns(f, ctx, env, 0)) {
    for (WildcardColumn& c : *columns)
      if (lower(c.name) == name) return std::move(c);
    return std::nullopt;
  }
  // A parenthesised join shows the column its own USING merged.
  if (const auto* n = f.as<gsp::NestedJoin>()) {
    std::optional<Columns> inner =
        vernatic::maybe_grow([&] { return join_using_columns(*n->table, ctx, env, depth + 1); });
    if (!inner) return std::nullopt;
    for (WildcardColumn& c : *inner)
      if (c.name == name) return std::move(c);
    return std::nullopt;
  }
  const auto* t = f.as<gsp::NamedTable>();
  if (!t || t->args || is_cte(ctx, plain_name(t->name))) return std::nullopt;
  const std::string table = display_name(t->name);
  // The USING clause itself shows that the table has this column. For orders AS o and USING (id),
  // the column is id with qualifier o, and its key is built from orders and id.
  return WildcardColumn{name, t->alias ? t->alias->name.value : table, {env.key(table, name)}, {}, true, {}};
}

std::optional<Columns> join_using_columns(const gsp::TableWithJoins& from, const QueryContext& ctx, const Env& env,
                                          unsigned depth) {
  Columns out;
  const gsp::TableFactor* only = &from.relation;  // the left side, while it is one relation
  for (const gsp::Join& j : from.joins) {
    if (j.constraint.kind == gsp::JoinConstraint::Kind::Using)
      for (const gsp::ObjectName& n : j.constraint.using_columns) {
        if (n.parts.empty()) continue;
        const std::string name = lower(n.parts.back().value);
        std::optional<WildcardColumn> right = using_side(j.relation, name, ctx, env, depth);
        if (!right) return std::nullopt;
        auto before = std::find_if(out.begin(), out.end(), [&](const WildcardColumn& c) { return c.name == name; });
        if (before == out.end()) {
          std::optional<WildcardColumn> left = only ? using_side(*only, name, ctx, env, depth) : std::nullopt;
          if (!left) return std::nullopt;
          out.push_back(std::move(*left));
          // push_back may move the vector's storage, so the iterator must be taken again.
          before = out.end() - 1;
        }
        merge_sides(*before, *right, j.op);
        before->merged_qualifiers.push_back(right->qualifier);
        before->merged_qualifiers.insert(before->merged_qualifiers.end(), right->merged_qualifiers.begin(),
                                         right->merged_qualifiers.end());
      }
    // After any join the left side holds several relations. In a JOIN b USING (x) JOIN c USING
    // (y), y could be a's or b's and there is no answer; USING (x) again finds the column merged
    // before.
    only = nullptr;
  }
  return out;
}

std::vector<WildcardColumn> using_columns_without_schema(const gsp::Select& s, const QueryContext& ctx,
                                                         const Env& env) {
  std::vector<WildcardColumn> out;
  for (const gsp::TableWithJoins& from : s.from) {
    std::optional<Columns> part = join_using_columns(from, ctx, env, 0);
    if (!part) return {};
    for (WildcardColumn& c : *part) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

// Answers which columns an unqualified name reads through a merge. A clause without USING or
// NATURAL returns early and skips building its columns. The fallback without a schema knows USING
// names alone.
std::vector<WildcardColumn> merged_columns(const gsp::Select& s, const QueryContext& ctx, const Env& env) {
  std::set<std::string> names;
  bool natural = false;
  for (const gsp::TableWithJoins& from : s.from)
    for (const gsp::Join& j : from.joins) {
      if (j.constraint.kind == gsp::JoinConstraint::Kind::Natural) natural = true;
      if (j.constraint.kind == gsp::JoinConstraint::Kind::Using)
        for (const gsp::ObjectName& n : j.constraint.using_columns)
          if (!n.parts.empty()) names.insert(lower(n.parts.back().value));
    }
  if (names.empty() && !natural) return {};
  std::optional<std::vector<WildcardColumn>> shown = from_columns(s, ctx, env);
  if (!shown) return env.schema.empty() ? using_columns_without_schema(s, ctx, env) : std::vector<WildcardColumn>{};
  std::map<std::string, std::size_t> count;
  for (const WildcardColumn& c : *shown) ++count[lower(c.name)];
  // A merged column is shown once; a NATURAL join's are those of its names read from two sides.
  std::erase_if(*shown, [&](const WildcardColumn& c) {
    const std::string n = lower(c.name);
    // A name shown twice is no longer surely the merged column: in FROM a JOIN b USING (id), c,
    // where c also has an id, id is dropped. A NATURAL join writes no names, so its merged columns
    // are known by their merged qualifiers.
    return count[n] != 1 || (!names.count(n) && !(natural && !c.merged_qualifiers.empty()));
  });
  return std::move(*shown);
}

// Calls f in join order with the columns each ON condition can see. A false result means that a
// FROM item could not be told; f may by then have run for earlier conditions, so callers must not
// take false for no calls.
bool for_each_on_condition(const gsp::Select& s, const QueryContext& ctx, const Env& env,
                           const std::function<void(const gsp::Expr&, const std::vector<WildcardColumn>&)>& f,
                           const std::function<void(const std::string&, bool)>& missing) {
  Columns before;
  const OnSeen seen = [&](const gsp::Expr& on, const Columns& own) {
    if (!env.rules.on_sees_earlier_items || before.empty()) return f(on, own);
    Columns all = before;
    all.insert(all.end(), own.begin(), own.end());
    f(on, all);
  };
  for (const gsp::TableWithJoins& from : s.from) {
    std::optional<Columns> item = join_columns(from, ctx, env, 0, &seen, missing ? &missing : nullptr);
    if (!item) return false;
    // The item joins the earlier ones only after its own conditions were visited; otherwise they
    // would see its columns twice.
    if (env.rules.on_sees_earlier_items) before.insert(before.end(), item->begin(), item->end());
  }
  return true;
}

std::optional<std::vector<WildcardColumn>> wildcard_columns(const gsp::Select& s, const gsp::SelectItem& star,
                                                            const QueryContext& ctx, const Env& env) {
  std::optional<Columns> all;
  if (star.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
    if (star.expr_qualifier) return std::nullopt;
    // q.* reads the one relation without its joins, so a USING column appears with that relation's
    // own sources, unmerged.
    const gsp::TableFactor* r = qualified_relation(s, wildcard_qualifier(star));
    if (!r) return std::nullopt;
    all = factor_columns(*r, ctx, env, 0);
  } else {
    all = from_columns(s, ctx, env);
  }
  if (!all) return std::nullopt;
  // Names the star leaves out are folded as column names are, and each column of such a name goes.
  const std::set<std::string> excluded = wildcard_excluded_names({&star, 1}, env.fold());
  std::erase_if(*all, [&](const WildcardColumn& c) { return excluded.count(c.name) > 0; });
  return all;
}

bool contains_subquery(const gsp::Expr& e) {
  struct Finder : gsp::Visitor {
    gsp::WalkControl enter_query(const gsp::Query&) override { return gsp::WalkControl::Stop; }
  } finder;
  // The visitor stops at the first query it enters, and a walk that was stopped returns false.
  return !gsp::walk(e, finder);
}

std::vector<const WildcardColumn*> merged_read(const gsp::Expr& e, const std::vector<WildcardColumn>& merged) {
  std::vector<const WildcardColumn*> read;
  for (const ColumnRef& ref : column_refs(e, RefMode::All)) {
    // A qualified name such as t.id reads one side and not the merged column. The pointers
    // gathered here point into the caller's vector, which must outlive them unchanged.
    if (ref.qualifier) continue;
    for (const WildcardColumn& m : merged)
      if (lower(m.name) == lower(ref.name)) read.push_back(&m);
  }
  return read;
}

void merged_aware_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env,
                          const std::vector<WildcardColumn>& merged, SourceSet& out) {
  for (const ColumnRef& ref : column_refs(e, RefMode::All)) {
    const auto m = ref.qualifier ? merged.end() : std::find_if(merged.begin(), merged.end(), [&](const WildcardColumn& c) {
      return lower(c.name) == lower(ref.name);
    });
    // After t RIGHT JOIN u USING (id), a bare id gives u.id alone, while t.id is resolved through
    // the aliases and gives t.id.
    if (m != merged.end()) {
      out.insert(m->sources.begin(), m->sources.end());
      continue;
    }
    for (std::string& key : resolve_ref_sources(ref, aliases, env)) out.insert(std::move(key));
  }
}

void add_own_sources(const gsp::SelectItem& item, const AliasMap& aliases, const Env& env, std::set<std::string>& own,
                     const std::vector<WildcardColumn>& merged) {
  SourceSet read;
  merged_aware_sources(item.expr, aliases, env, merged, read);
  for (const std::string& key : read) own.insert(comparable_key(key));
}

// For t RIGHT JOIN u USING (id), sources {t.id, u.id} with own {u.id} shrink to {u.id}, and {t.id}
// is returned as hidden. Sources are compared in comparable form, so `own` must hold that form as
// well.
std::set<std::string> narrow_to_merged(SourceSet& sources, const std::vector<const WildcardColumn*>& read,
                                       const std::set<std::string>& own) {
  std::set<std::string> hidden, names;
  for (const WildcardColumn* m : read) {
    for (const std::string& k : m->unshown) hidden.insert(comparable_key(k));
    names.insert(lower(m->name));
  }
  std::erase_if(sources, [&](const std::string& k) {
    const std::string c = comparable_key(k);
    // What the item reads itself is kept before anything is judged hidden: coalesce(id, t.id)
    // keeps t.id although the merge hides it.
    if (own.count(c)) return false;
    if (hidden.count(c) || (source_table_part(k) && names.count(lower(unquote_identifier(last_part(k)))))) {
      hidden.insert(c);
      return true;
    }
    return false;
  });
  // What the names were resolved to may be the other side alone (an aggregate under RIGHT), so the
  // merged column's own sources are the item's whatever was left.
  for (const WildcardColumn* m : read) sources.insert(m->sources.begin(), m->sources.end());
  std::erase_if(hidden, [&](const std::string& c) { return own.count(c) > 0; });
  return hidden;
}

// Corrects recorded outputs in place through the pointers it is given, which must stay valid
// during the call. Without a query context or merged columns nothing changes.
void merged_block_values(const gsp::Select& s, const AliasMap& aliases, const Env& env,
                         std::vector<std::pair<std::string, SourceSet*>> outputs, std::string_view relation) {
  if (!env.ctx) return;
  const std::vector<WildcardColumn> merged = merged_columns(s, *env.ctx, env);
  if (merged.empty()) return;
  std::map<std::string, std::size_t> named;  // how many items give an output of the name
  for (std::size_t i = 0; i < s.projection.size(); ++i)
    if (!is_wildcard(s.projection[i]))
      if (std::optional<std::string> name = select_item_name(s.projection[i], i, env.fold())) ++named[lower(*name)];
  const auto output = [&](std::string_view name) -> SourceSet* {
    for (auto& [n, sources] : outputs)
      if (lower(n) == lower(name)) return sources;
    return nullptr;
  };
  const auto hide = [&](std::string_view column, std::set<std::string> hidden) {
    // Hidden sources are recorded only for a named relation and where there is a memo. They are
    // added to those noted earlier for the column.
    if (relation.empty() || !env.memo || hidden.empty()) return;
    env.memo->merged_hidden[unquoted_lower(relation)][unquoted_lower(column)].merge(hidden);
  };
  for (std::size_t i = 0; i < s.projection.size(); ++i) {
    const gsp::SelectItem& item = s.projection[i];
    if (item.kind == gsp::SelectItem::Kind::Wildcard) {
      for (const WildcardColumn& m : merged) {
        // An item written beside the star with the same name shares its output entry, so the star
        // must not narrow that entry.
        if (named.count(lower(m.name))) continue;
        std::set<std::string> own;
        for (const std::string& k : m.sources) own.insert(comparable_key(k));
        const std::string out = fold_name(m.name, env.fold());
        if (SourceSet* sources = output(out)) hide(out, narrow_to_merged(*sources, {&m}, own));
      }
      continue;
    }
    // An item with a subquery is left as it is: its recorded sources also hold what the subquery
    // reads, which the item's own references would not account for.
    if (is_wildcard(item) || contains_subquery(item.expr)) continue;
    const std::optional<std::string> name = select_item_name(item, i, env.fold());
    // When two items share a name, one entry holds the sources of both, and narrowing it for one
    // could drop the other's.
    if (!name || named[lower(*name)] != 1) continue;
    const std::vector<const WildcardColumn*> read = merged_read(item.expr, merged);
    if (read.empty()) continue;
    std::set<std::string> own;
    add_own_sources(item, aliases, env, own, merged);
    if (SourceSet* sources = output(*name)) hide(*name, narrow_to_merged(*sources, read, own));
  }
}

void merged_block_values(const gsp::Select& s, const AliasMap& aliases, const Env& env, ColumnMap& target,
                         std::string_view relation) {
  std::vector<std::pair<std::string, SourceSet*>> outputs;
  // Pointers to the map's values are enough here, as narrowing changes the source sets and neither
  // adds nor removes columns of the map.
  for (auto& [name, sources] : target) outputs.emplace_back(name, &sources);
  merged_block_values(s, aliases, env, std::move(outputs), relation);
}

}  // namespace quorlane::lineage

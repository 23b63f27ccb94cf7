/*
 * Works out which source columns stand behind the columns of the relations a query makes, and
 * keeps the answers in env.relations under each relation's name. For one SELECT, body_column_map
 * registers the derived tables and table functions it reads, then traces the projection into a map
 * that the registering functions store. Wildcard lookups try env.relations before the schema, so
 * an inner relation has to be registered before the body that reads it. Where position matters, as
 * between the branches of a set operation, select_output_columns gives an ordered list instead.
 * Fields of record values go to env.memo when there is one, and the last functions rework a
 * finished OutputMap.
 */
#include "engine/lineage/relations.hpp"

#include <algorithm>

#include "engine/gsp/printer.hpp"
#include "engine/lineage/context.hpp"
#include "engine/lineage/expand.hpp"
#include "engine/lineage/resolve.hpp"
#include "engine/lineage/operands.hpp"
#include "engine/lineage/refs.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/subqueries.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

void add_all(SourceSet& to, const SourceSet& from) { to.insert(from.begin(), from.end()); }

// Uses mode All, so window keys, CASE conditions and the first argument of DECODE count as sources
// too. The result is a set, so a column referred to twice appears once.
SourceSet resolve_refs(const gsp::Expr& e, const AliasMap& aliases, const Env& env) {
  SourceSet out;
  for (const ColumnRef& r : column_refs(e, RefMode::All))
    for (std::string& k : resolve_ref_sources(r, aliases, env)) out.insert(std::move(k));
  return out;
}

bool unquoted_equal(std::string_view a, std::string_view b) { return unquoted_lower(a) == unquoted_lower(b); }

// What an expression's references read, as expression_sources reads them, but a column of a
// relation the block makes (a function in FROM, UNNEST, a VALUES list) reads what that relation's
// expressions read, never a schema table's column of the name.
void made_aware_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env, const MadeColumns& made,
                        SourceSet& out, const ColumnMap* current) {
  // With no made relations in the block there is nothing to redirect, and the plain reading of the
  // expression applies unchanged.
  if (made.empty()) return expression_sources(e, aliases, env, out, current);
  // One buffer serves the whole loop. The pointer from made_column_reads may point into it, so
  // what it points to has to be used up before the next reference is looked up.
  ColumnRefs scratch;
  for (const ColumnRef& r : expression_refs(e, env)) {
    if (const ColumnRefs* reads = made_column_reads(made, r, scratch)) {
      // The references behind a made column are resolved against the block's aliases directly.
      // They are not looked up in made again, so this step goes one level deep and cannot loop.
      for (const ColumnRef& inner : *reads)
        for (std::string& k : resolve_ref_sources(inner, aliases, env, current)) out.insert(std::move(k));
      continue;
    }
    for (std::string& k : resolve_ref_sources(r, aliases, env, current)) out.insert(std::move(k));
  }
}

// Under its name as written, and upper-cased when that differs.
void register_map(RelationMaps& relations, const std::string& name, ColumnMap map) {
  const std::string up = upper(name);
  // The upper-cased entry takes a copy and has to come first, because the second assign moves the
  // map away. For a name such as Orders both Orders and ORDERS are registered; for ORDERS one
  // entry is enough.
  if (up != name) relations.assign(up, map);
  relations.assign(name, std::move(map));
}

}  // namespace

// Gathers the EXCLUDE and EXCEPT names of the wildcard items. They are folded with the same flag
// as the column names they are later compared with, since the test in append_source_columns is an
// exact match.
std::set<std::string> wildcard_excluded_names(std::span<const gsp::SelectItem> items, bool fold) {
  std::set<std::string> out;
  for (const gsp::SelectItem& item : items) {
    if (!is_wildcard(item)) continue;
    for (const gsp::Ident& n : item.options.exclude) out.insert(fold_name(n.value, fold));
    for (const gsp::Ident& n : item.options.except) out.insert(fold_name(n.value, fold));
  }
  return out;
}

// Appends the columns of one relation in order, for expanding a wildcard. A map registered for the
// name wins over a schema table of that name, and a name known to neither appends nothing.
void append_source_columns(std::string_view source, const Env& env, const std::set<std::string>& excluded,
                           OutputColumns& out) {
  if (const ColumnMap* map = find_relation_columns(env.relations, source)) {
    for (const auto& [column, sources] : *map) {
      std::string n = fold_name(column, env.fold());
      if (!excluded.count(n)) out.push_back(OutputColumn{std::move(n), sources});
    }
    return;
  }
  // Reached when the query makes no relation of this name. A schema column is its own single
  // source, so each output column starts with exactly one key.
  const std::string* t = env.schema.resolve(source);
  if (!t) return;
  for (const std::string& c : *env.schema.columns(*t)) {
    std::string n = fold_name(c, env.fold());
    if (!excluded.count(n)) out.push_back(OutputColumn{std::move(n), {env.key(*t, c)}});
  }
}

// Looks the relation up as append_source_columns does, but merges into a map. When two relations
// of a wildcard both have a column id, target holds one id entry with the sources of both.
void add_source_columns(std::string_view source, const Env& env, ColumnMap& target) {
  if (const ColumnMap* map = find_relation_columns(env.relations, source)) {
    for (const auto& [column, sources] : *map) add_all(target[column], sources);
    return;
  }
  const std::string* t = env.schema.resolve(source);
  if (!t) return;
  for (const std::string& c : *env.schema.columns(*t)) target[fold_name(c, env.fold())].insert(env.key(*t, c));
}

// Adds what the subqueries inside an expression read. EXISTS and IN subqueries count by the
// references of their clauses, while a scalar subquery counts by its projection, plus whatever
// decides its rows when that affects the value.
void scalar_subquery_sources(const gsp::Expr& e, const AliasMap& outer, const Env& env, SourceSet& out) {
  // An unqualified name of a column the subquery's own joins merge reads what that column reads.
  const auto read = [&](const gsp::SetExpr& body, const ColumnRefs& refs, const AliasMap& scope) {
    // A body that is a set operation has no single SELECT here, so its list of merged columns
    // stays empty and its references are resolved by the scope alone.
    const gsp::Select* block = unwrap(body).as<gsp::Select>();
    const std::vector<WildcardColumn> merged =
        block && env.ctx ? merged_columns(*block, *env.ctx, env) : std::vector<WildcardColumn>{};
    for (const ColumnRef& r : refs) {
      // A qualified reference names one side of a join and skips the merged columns. An
      // unqualified one is compared with them by lower-cased name.
      const auto m = r.qualifier ? merged.end() : std::find_if(merged.begin(), merged.end(), [&](const WildcardColumn& c) {
        return lower(c.name) == lower(r.name);
      });
      if (m != merged.end()) {
        out.insert(m->sources.begin(), m->sources.end());
        continue;
      }
      for (std::string& k : resolve_ref_sources(r, scope, env)) out.insert(std::move(k));
    }
  };
  walk_operands(e, Walk::Expression, [&](const gsp::Expr& x) {
    const gsp::Query* test = nullptr;
    if (const auto* ex = x.as<gsp::Exists>()) test = ex->subquery.get();
    if (const auto* in = x.as<gsp::InSubquery>()) test = in->subquery.get();
    if (test) {
      // The copy of the outer scope lets a correlated reference resolve. The subquery's own
      // aliases are assigned after it, so when both levels use the alias t the inner relation is
      // the one read.
      AliasMap scope = outer;
      for (const auto& [alias, relation] : level_body_scope(walked_levels(env), test->body, ScopeStyle::Full))
        scope.assign(alias, relation);
      ColumnRefs refs;
      collect_select_clause_refs(test->body, refs);
      read(test->body, refs, scope);
      return true;
    }
    const auto* sq = x.as<gsp::Subquery>();
    if (!sq) return false;
    // A subquery node without a query has nothing to read and counts as handled.
    if (!sq->query) return true;
    const gsp::SetExpr& body = sq->query->body;
    AliasMap scope = outer;
    for (const auto& [alias, relation] : level_body_scope(walked_levels(env), body, ScopeStyle::Full))
      scope.assign(alias, relation);
    ColumnRefs refs;
    // An aggregate's value depends on which rows reach it, so its filters count. (SELECT max(x)
    // FROM t WHERE y > 1) reads x and y, whereas (SELECT x FROM t WHERE y > 1) reads x alone,
    // unless it refers to the outer scope.
    if (projects_aggregate(body))
      collect_select_clause_refs(body, refs);
    else
      collect_projection_refs(body, refs);
    // A subquery that refers to the outer aliases also adds its filter references. They may repeat
    // references gathered above, which does no harm since the sources end up in a set.
    if (references_outer_scope(*sq->query, outer)) collect_filter_refs(body, refs);
    read(body, refs, scope);
    return true;
  });
}

// Adds one projection item to target. Items that share an output name are merged into one entry,
// so neither the order nor the number of the items can be read back from the map.
void trace_projection_item(const gsp::SelectItem& item, const AliasMap& aliases, const Env& env, ColumnMap& target,
                           const MadeColumns& made) {
  using K = gsp::SelectItem::Kind;
  switch (item.kind) {
    case K::Expr:
    case K::ExprWithAlias: {
      std::string name;
      if (item.kind == K::ExprWithAlias) {
        name = item.alias.value;
      } else if (const auto* id = item.expr.as<gsp::Identifier>()) {
        name = id->ident.value;
      } else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>()) {
        if (c->parts.empty()) return;
        name = c->parts.back().value;
      } else {
        // An expression with no alias that is not a plain column is named by its printed SQL text.
        // Two items that print alike therefore share an entry.
        name = gsp::to_sql(item.expr);
      }
      name = fold_name(name, env.fold());
      // The sources are gathered in a separate set and merged at the end. target itself is passed
      // as the columns traced so far, so while the item is read it holds the earlier items and not
      // a half-filled entry for this one.
      SourceSet s;
      made_aware_sources(item.expr, aliases, env, made, s, &target);
      scalar_subquery_sources(item.expr, aliases, env, s);
      add_all(target[name], s);
      return;
    }
    case K::Wildcard:
      // A derived table is registered under its alias, so the alias is the name to look up. For a
      // table in the schema or a CTE it is the relation behind the alias.
      for (const auto& [alias, table] : aliases) add_source_columns(table == kSubquery ? alias : table, env, target);
      return;
    case K::QualifiedWildcard: {
      const std::string q = wildcard_qualifier(item);
      // A qualifier that matches no alias is used as a relation name itself. One that does match
      // is replaced by its table, or kept as the alias spelled in the scope when it stands for a
      // subquery.
      std::string source = q;
      if (const std::string* alias = aliases.key(Fold::Unquoted, q)) {
        const std::string& table = *aliases.find(*alias);
        source = table == kSubquery ? *alias : table;
      }
      add_source_columns(source, env, target);
      return;
    }
  }
}

OutputColumns select_output_columns(const gsp::SetExpr& body, Env& env, unsigned depth) {
  // Both overloads stop at the same bound. Counting from 0, blocks at depths 0 to 10 are read and
  // one at depth 11 gives no columns, which limits the work on deeply nested derived tables.
  if (depth > 10) return {};
  const auto* s = unwrap(body).as<gsp::Select>();
  return s ? select_output_columns(*s, env, depth) : OutputColumns{};
}

// Lists the output columns in order and keeps duplicates, which a ColumnMap would merge. Callers
// pair the columns of set operation branches by index and rely on this.
OutputColumns select_output_columns(const gsp::Select& s, Env& env, unsigned depth) {
  OutputColumns out;
  if (depth > 10) return out;
  AliasMap aliases;
  SourceLists derived;
  register_level_scope(walked_levels(env), s, aliases, derived, ScopeStyle::Tables);
  for (std::size_t i = 0; i < s.projection.size(); ++i) {
    const gsp::SelectItem& item = s.projection[i];
    if (is_wildcard(item)) {
      // Exclusions belong to one wildcard, so the span covers this item alone. Given the whole
      // projection, the EXCLUDE list of one wildcard would also hide columns of another.
      const std::set<std::string> excluded = wildcard_excluded_names({&item, 1}, env.fold());
      const bool qualified = item.kind == gsp::SelectItem::Kind::QualifiedWildcard;
      const std::string q = qualified ? wildcard_qualifier(item) : std::string();
      for (const gsp::TableWithJoins& from : s.from) {
        const auto* d = from.relation.as<gsp::DerivedTable>();
        if (!d) continue;
        // A qualified wildcard expands a derived table only when their names agree after unquoting
        // and lower-casing. A derived table without an alias can never match a qualifier, though a
        // bare wildcard still expands it.
        if (qualified && !(d->alias && unquoted_equal(d->alias->name.value, q))) continue;
        OutputColumns inner =
            vernatic::maybe_grow([&] { return select_output_columns(d->subquery->body, env, depth + 1); });
        for (OutputColumn& c : inner)
          if (!excluded.count(c.name)) out.push_back(std::move(c));
      }
      bool matched = false;
      for (const auto& [alias, source] : aliases) {
        if (qualified && !unquoted_equal(alias, q)) continue;
        matched = true;
        if (source == kSubquery) {
          if (const auto* tables = derived.find(alias))
            for (const std::string& t : *tables) append_source_columns(t, env, excluded, out);
        } else {
          append_source_columns(source, env, excluded, out);
        }
      }
      // A qualifier that no alias in scope matches is tried as the name of a registered relation
      // or a schema table. If it is neither, nothing is appended.
      if (qualified && !matched) append_source_columns(q, env, excluded, out);
      continue;
    }
    std::optional<std::string> name = select_item_name(item, i, env.fold());
    // Items with no name, or whose name still reads as a wildcard, add no column. The list can
    // therefore be shorter than the projection.
    if (!name || *name == "*" || (name->size() >= 2 && name->ends_with(".*"))) continue;
    out.push_back(OutputColumn{std::move(*name), resolve_refs(item.expr, aliases, env)});
  }
  // Pointers into out are taken once the last column is in place. Appending to out after this
  // point could move the elements and leave these pointers dangling while merged_block_values
  // writes through them.
  std::vector<std::pair<std::string, SourceSet*>> outputs;
  for (OutputColumn& c : out) outputs.emplace_back(c.name, &c.sources);
  merged_block_values(s, aliases, env, std::move(outputs));
  return out;
}

namespace {

// The fields of an item's value where it is a record of known fields: a relation's whole row (where
// the dialect reads a relation's name so), a struct of named fields.
std::optional<std::map<std::string, SourceSet>> record_fields(const gsp::Expr& e, const AliasMap& aliases,
                                                              const Env& env) {
  // Parentheses do not change a value, so they are peeled off before the kind of expression is
  // tested.
  const gsp::Expr* x = &e;
  while (const auto* n = x->as<gsp::Nested>()) x = n->expr.get();
  std::map<std::string, SourceSet> out;
  if (const auto* d = x->as<gsp::Dictionary>()) {
    for (const gsp::DictionaryEntry& entry : d->entries)
      if (entry.value) out[lower(entry.key.value)] = resolve_refs(*entry.value, aliases, env);
    return out;
  }
  if (const auto* st = x->as<gsp::StructLiteral>()) {
    // A name written with the value comes before one from the struct's declared type at the same
    // index. One field with neither makes the whole record unknown, because a partial list would
    // look like a complete one.
    for (std::size_t i = 0; i < st->values.size(); ++i) {
      const gsp::Expr& v = st->values[i];
      if (const auto* named = v.as<gsp::Named>(); named && named->expr)
        out[lower(named->name.value)] = resolve_refs(*named->expr, aliases, env);
      else if (i < st->declared_fields.size() && st->declared_fields[i].name)
        out[lower(st->declared_fields[i].name->value)] = resolve_refs(v, aliases, env);
      else
        return std::nullopt;  // a field known by its place alone
    }
    return out;
  }
  const auto* id = x->as<gsp::Identifier>();
  if (!id || !env.rules.relations_are_rows) return std::nullopt;
  const std::string* source = aliases.find(Fold::Unquoted, id->ident.value);
  if (!source) return std::nullopt;
  // A column of the name is the value, not the row.
  if (*source == kSubquery || *source == kTableFunction) {
    // The map of a subquery or table function is registered under its alias, so the lookup uses
    // the identifier. For any other source, the code further down uses the relation behind the
    // alias.
    const ColumnMap* map = find_relation_columns(env.relations, id->ident.value);
    if (!map || map->key(Fold::Ascii, id->ident.value)) return std::nullopt;
    for (const auto& [column, sources] : *map) out[lower(column)] = sources;
    return out;
  }
  if (const ColumnMap* map = find_relation_columns(env.relations, *source)) {
    if (map->key(Fold::Ascii, id->ident.value)) return std::nullopt;
    for (const auto& [column, sources] : *map) out[lower(column)] = sources;
    return out;
  }
  const std::string* t = env.schema.resolve(*source);
  const std::vector<std::string>* columns = t ? env.schema.columns(*t) : nullptr;
  if (!columns || columns->empty()) return std::nullopt;
  // An unqualified name could be a column of any relation in scope, not just of the one it names.
  // A single match among them is enough to read it as a column.
  for (const auto& [alias, relation] : aliases)
    if (env.schema.has_column(relation, id->ident.value)) return std::nullopt;
  for (const std::string& c : *columns) out[lower(c)] = {env.key(*t, c)};
  return out;
}

// The table an item's value is the whole row of, where the dialect reads a relation's name so and
// nothing says what columns the table has (no schema): its fields are not listed, but each is that
// table's column of the name.
std::optional<std::string> row_of_unknown_table(const gsp::Expr& e, const AliasMap& aliases, const Env& env) {
  // Applies only with an empty schema, so it does not compete with record_fields listing the
  // columns of a schema table. Aliases of subqueries and table functions, and relations with a
  // registered map, are turned down below.
  if (!env.schema.empty() || !env.rules.relations_are_rows) return std::nullopt;
  const gsp::Expr* x = &e;
  while (const auto* n = x->as<gsp::Nested>()) x = n->expr.get();
  const auto* id = x->as<gsp::Identifier>();
  if (!id) return std::nullopt;
  const std::string* source = aliases.find(Fold::Unquoted, id->ident.value);
  if (!source || *source == kSubquery || *source == kTableFunction || find_relation_columns(env.relations, *source))
    return std::nullopt;
  return *source;
}

}  // namespace

// Returns a pointer into env.memo, or null when there is no memo or the relation, column or field
// is not known. The three names are unquoted and lower-cased like the keys that body_column_map
// writes; changing one side alone would make the lookups miss.
const SourceSet* record_field_sources(const Env& env, std::string_view relation, std::string_view column,
                                      std::string_view field) {
  if (!env.memo) return nullptr;
  const std::string rl = unquoted_lower(relation), cl = unquoted_lower(column), fl = unquoted_lower(field);
  if (const auto r = env.memo->rows_of_unknown_tables.find(rl); r != env.memo->rows_of_unknown_tables.end())
    if (const auto c = r->second.find(cl); c != r->second.end()) {
      // The fields of such a row cannot be listed ahead, so the entry is made when first asked
      // for. If column r holds a whole row of orders, field f gets the key of column f in orders,
      // and later calls find it in the memo.
      SourceSet& sources = env.memo->fields[rl][cl][fl];
      if (sources.empty()) sources.insert(env.key(c->second, field));
      return &sources;
    }
  const auto r = env.memo->fields.find(rl);
  if (r == env.memo->fields.end()) return nullptr;
  const auto c = r->second.find(cl);
  if (c == r->second.end()) return nullptr;
  const auto f = c->second.find(fl);
  return f == c->second.end() ? nullptr : &f->second;
}

// Fills target with the columns of one body. A SELECT is traced item by item, while a set
// operation is folded onto the column names of its first block. Any other body leaves target
// unchanged. With an empty relation name no record fields are noted.
void body_column_map(const gsp::SetExpr& body, Env& env, ColumnMap& target, std::string_view relation) {
  const gsp::SetExpr& b = unwrap(body);
  if (const auto* s = b.as<gsp::Select>()) {
    AliasMap aliases;
    SourceLists derived;
    register_level_scope(walked_levels(env), *s, aliases, derived, ScopeStyle::Tables);
    // The order matters here. The arguments of a table function may name columns of a derived
    // table in the same FROM, so derived tables are registered first, and both kinds are in place
    // before the projection is traced.
    for_each_relation(*s, [&](const gsp::TableFactor& r) { register_derived_table(r, env); });
    for_each_relation(*s, [&](const gsp::TableFactor& r) { register_table_function(r, aliases, env); });
    const MadeColumns made = made_columns(b);
    for (std::size_t i = 0; i < s->projection.size(); ++i) {
      const gsp::SelectItem& item = s->projection[i];
      // A subquery's derived tables are known before its value is read through them.
      walk_operands(item.expr, Walk::Expression, [&](const gsp::Expr& x) {
        if (const auto* sq = x.as<gsp::Subquery>(); sq && sq->query) register_body_derived_tables(sq->query->body, env);
        return false;
      });
      trace_projection_item(item, aliases, env, target, made);
      if (relation.empty() || !env.memo || is_wildcard(item)) continue;
      const std::optional<std::string> name = select_item_name(item, i, false);
      if (!name) continue;
      // Fields that can be listed are stored whole. Failing that, just the table is remembered and
      // record_field_sources builds the key of a field on demand.
      if (std::optional<std::map<std::string, SourceSet>> fields = record_fields(item.expr, aliases, env))
        env.memo->fields[unquoted_lower(relation)][unquoted_lower(*name)] = std::move(*fields);
      else if (std::optional<std::string> table = row_of_unknown_table(item.expr, aliases, env))
        env.memo->rows_of_unknown_tables[unquoted_lower(relation)][unquoted_lower(*name)] = std::move(*table);
    }
    merged_block_values(*s, aliases, env, target, relation);
    return;
  }
  if (!b.as<gsp::SetOperation>()) return;
  std::vector<const gsp::Select*> blocks;
  collect_select_blocks(b, blocks);
  if (blocks.empty()) return;
  // Columns can be paired by index when no block has a wildcard. One wildcard anywhere switches
  // every block to pairing by name, since the number of columns it stands for may be unknown.
  bool positional = true;
  for (const gsp::Select* s : blocks)
    for (const gsp::SelectItem& item : s->projection)
      if (is_wildcard(item)) positional = false;
  std::vector<std::string> names;
  for (const OutputColumn& c : select_output_columns(*blocks.front(), env, 0)) names.push_back(c.name);
  for (const gsp::Select* s : blocks) {
    OutputColumns columns = select_output_columns(*s, env, 0);
    for (std::size_t j = 0; j < columns.size(); ++j) {
      if (positional) {
        // For SELECT a, b FROM t UNION SELECT c, d FROM u the names are a and b, so the sources of
        // c go to a and those of d to b. Columns beyond the first block's count are dropped.
        if (j < names.size()) add_all(target[names[j]], columns[j].sources);
      } else {
        // By name, a column goes to the first equal name of the first block. One whose name that
        // block lacks adds nothing.
        for (const std::string& n : names)
          if (n == columns[j].name) {
            add_all(target[n], columns[j].sources);
            break;
          }
      }
    }
  }
}

namespace {

void register_derived(const gsp::TableFactor& relation, Env& env, bool nested) {
  // The two modes keep separate memo sets, so a visit in one does not stop the deeper or shallower
  // walk of the other. Without a memo nothing is skipped here, and the check of the name below is
  // what avoids replacing a map.
  if (const auto* d = relation.as<gsp::DerivedTable>()) {
    // Each derived table is analysed once per call; its pre-registration reaches the same
    // tables again from every level above it otherwise.
    if (env.memo && !(nested ? env.memo->registered_nested : env.memo->registered_derived).insert(d).second) return;
    vernatic::maybe_grow([&] {
      // The nested mode registers the subquery's WITH queries and everything its body contains.
      // The other mode follows only derived tables in the FROM of a plain SELECT body. Either way,
      // the inner relations come before this body is read.
      if (nested) {
        register_cte_column_maps(*d->subquery, env);
      } else if (const auto* inner = d->subquery->body.as<gsp::Select>()) {
        for_each_relation(*inner, [&](const gsp::TableFactor& r) { register_derived(r, env, false); });
      }
      const std::string name = d->alias ? d->alias->name.value : std::string(kDerived);
      // The first map registered under a name stays. Derived tables without an alias share the
      // name kDerived, so this holds between them as well.
      if (find_relation_columns(env.relations, name)) return;
      ColumnMap map;
      body_column_map(d->subquery->body, env, map, name);
      if (!map.empty()) register_map(env.relations, name, std::move(map));
    });
    return;
  }
  // A parenthesised join has no map of its own. Its first relation and each joined one are
  // registered in the same mode.
  if (const auto* n = relation.as<gsp::NestedJoin>()) {
    vernatic::maybe_grow([&] {
      register_derived(n->table->relation, env, nested);
      for (const gsp::Join& j : n->table->joins) register_derived(j.relation, env, nested);
    });
  }
}

}  // namespace

void register_derived_table(const gsp::TableFactor& relation, Env& env) { register_derived(relation, env, false); }
void register_nested_derived_table(const gsp::TableFactor& relation, Env& env) {
  register_derived(relation, env, true);
}

// Takes set operations apart and reaches the derived tables of each SELECT. A wrapped query goes
// to register_cte_column_maps, which comes back here for its body, so the two functions together
// cover all levels.
void register_body_derived_tables(const gsp::SetExpr& body, Env& env) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<gsp::SetOperation>()) {
      register_body_derived_tables(*op->left, env);
      register_body_derived_tables(*op->right, env);
    } else if (const auto* q = body.as<gsp::QueryBody>()) {
      register_cte_column_maps(*q->query, env);
    } else if (const auto* s = body.as<gsp::Select>()) {
      for_each_relation(*s, [&](const gsp::TableFactor& r) { register_nested_derived_table(r, env); });
    }
  });
}

void register_cte_column_maps(const gsp::Query& q, Env& env) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes) {
        // A CTE's own inner queries are registered before its body is read. The list is taken in
        // written order, so a later CTE can read the columns of an earlier one, and the main body
        // comes after them all.
        register_cte_column_maps(*cte.query, env);
        if (find_relation_columns(env.relations, cte.alias.value)) continue;
        ColumnMap map;
        body_column_map(cte.query->body, env, map, cte.alias.value);
        if (!map.empty()) register_map(env.relations, cte.alias.value, std::move(map));
      }
    register_body_derived_tables(q.body, env);
  });
}

// Registers the columns of a function in FROM or an UNNEST as reading what its arguments read. It
// does nothing without a schema, for a plain table, or for an unaliased relation, except that a
// named table called with arguments falls back to its own name.
void register_table_function(const gsp::TableFactor& relation, const AliasMap& aliases, Env& env) {
  if (env.schema.empty()) return;
  std::string alias_text;
  const std::optional<gsp::TableAlias>* alias = nullptr;
  std::vector<const gsp::Expr*> args;
  const gsp::UnnestFactor* unnest = nullptr;
  bool ordinality = false;
  // Keeps the arguments that are expressions. Other kinds, such as a wildcard argument, have no
  // expression to resolve.
  auto take_args = [&](const std::vector<gsp::FunctionArg>& list) {
    for (const gsp::FunctionArg& a : list)
      if (a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) args.push_back(a.arg.expr.get());
  };
  if (const auto* t = relation.as<gsp::NamedTable>()) {
    if (!t->args) return;
    alias = &t->alias;
    alias_text = t->alias ? t->alias->name.value : display_name(t->name);
    take_args(*t->args);
  } else if (const auto* tf = relation.as<gsp::TableFunctionFactor>()) {
    if (!tf->alias) return;
    alias = &tf->alias;
    alias_text = tf->alias->name.value;
    args.push_back(&tf->expr);
  } else if (const auto* f = relation.as<gsp::FunctionFactor>()) {
    if (!f->alias) return;
    alias = &f->alias;
    alias_text = f->alias->name.value;
    take_args(f->args);
  } else if (const auto* u = relation.as<gsp::UnnestFactor>()) {
    if (!u->alias) return;
    unnest = u;
    ordinality = u->with_ordinality;
    alias = &u->alias;
    alias_text = u->alias->name.value;
    for (const gsp::Expr& e : u->arrays) args.push_back(&e);
  } else {
    return;
  }
  ColumnMap map;
  if (unnest && (*alias)->columns.empty()) {
    // Arrays of STRUCTs give one column per named field.
    for (const gsp::Expr* array : args) {
      const auto* a = array->as<gsp::ArrayLiteral>();
      if (!a) continue;
      // Elements that name the same field add to one column. For an alias u over [STRUCT(t.a AS
      // x), STRUCT(t.b AS x)], column x of u reads both t.a and t.b. Values without a name are
      // passed over.
      for (const gsp::Expr& element : a->items) {
        const auto* st = element.as<gsp::StructLiteral>();
        if (!st) continue;
        for (const gsp::Expr& v : st->values) {
          const auto* named = v.as<gsp::Named>();
          if (!named || !named->expr) continue;
          SourceSet s = resolve_refs(*named->expr, aliases, env);
          if (!s.empty()) add_all(map[fold_name(named->name.value, env.fold())], s);
        }
      }
    }
    if (!map.empty()) {
      register_map(env.relations, alias_text, std::move(map));
      return;
    }
  }
  std::vector<SourceSet> per_arg;
  SourceSet all;
  for (const gsp::Expr* e : args) {
    per_arg.push_back(resolve_refs(*e, aliases, env));
    add_all(all, per_arg.back());
  }
  // When no argument reads a column, as with literal arguments, nothing is registered and the
  // alias has no map.
  if (all.empty()) return;
  const std::vector<std::string> names = alias_column_names(*alias, alias_text);
  // The ordinality column of lists of known width (a column each) is a row number; a function's
  // width is unknown, so each of its named columns may carry its arguments.
  const std::size_t counted =
      unnest && ordinality && (*alias)->columns.size() == per_arg.size() + 1 ? per_arg.size() : names.size();
  // For UNNEST(a, b) WITH ORDINALITY AS u(x, y, n) there are three columns and two arrays, so
  // counted is 2: x reads a, y reads b and n gets no entry. For a function f(a, b) AS g(p, q),
  // both p and q read a and b.
  for (std::size_t i = 0; i < counted; ++i)
    add_all(map[fold_name(names[i], env.fold())], unnest && i < per_arg.size() ? per_arg[i] : all);
  register_map(env.relations, alias_text, std::move(map));
}

void register_table_functions_in_query(const gsp::Query& q, Env& env) {
  vernatic::maybe_grow([&] {
    register_table_functions_in_body(q.body, env);
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes) register_table_functions_in_query(*cte.query, env);
  });
}

void register_table_functions_in_body(const gsp::SetExpr& body, Env& env) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<gsp::SetOperation>()) {
      register_table_functions_in_body(*op->left, env);
      register_table_functions_in_body(*op->right, env);
      return;
    }
    if (const auto* qb = body.as<gsp::QueryBody>()) {
      register_table_functions_in_query(*qb->query, env);
      return;
    }
    const auto* s = body.as<gsp::Select>();
    if (!s) return;
    AliasMap aliases;
    SourceLists derived;
    register_level_scope(walked_levels(env), *s, aliases, derived, ScopeStyle::Tables);
    // All functions of this block are registered before the walk goes down into its derived
    // tables.
    for_each_relation(*s, [&](const gsp::TableFactor& r) { register_table_function(r, aliases, env); });
    for_each_relation(*s, [&](const gsp::TableFactor& r) {
      if (const auto* d = r.as<gsp::DerivedTable>()) {
        register_table_functions_in_query(*d->subquery, env);
      } else if (const auto* n = r.as<gsp::NestedJoin>()) {
        // Relations inside a parenthesised join belong to the same block, so their arguments
        // resolve against the same aliases.
        register_table_function(n->table->relation, aliases, env);
        for (const gsp::Join& j : n->table->joins) register_table_function(j.relation, aliases, env);
      }
    });
  });
}

namespace {

// `nested`: the WITH list of a WITH query's body, whose names are the build's own (a name that
// repeats was given one per query); one that still meets a name in place keeps that one's map.
void with_lineage(const gsp::Query& q, Env& env, bool nested) {
  if (!q.with) return;
  // In written order, so that a CTE finds the maps of those before it.
  for (const gsp::Cte& cte : q.with->ctes) {
    if (!cte.query) continue;
    if (nested && find_relation_columns(env.relations, cte.alias.value)) continue;
    // The WITH queries of its own body first, which it reads.
    vernatic::maybe_grow([&] { with_lineage(*cte.query, env, true); });
    // Recursive or not, every branch of the body counts.
    ColumnMap map;
    body_column_map(cte.query->body, env, map, cte.alias.value);
    // Unlike register_cte_column_maps, this stores the map even when it is empty. At the outer
    // level it also does so without first checking whether the name already has one.
    register_map(env.relations, cte.alias.value, std::move(map));
  }
}

}  // namespace

void cte_lineage(const gsp::Query& q, Env& env) { with_lineage(q, env, false); }

// Adds the sources of every UNION branch inside a derived table to output columns that already
// exist. It creates no column, and relations other than derived tables are ignored.
void propagate_union_lineage(const gsp::TableFactor& relation, OutputMap& out, Env& env) {
  const auto* d = relation.as<gsp::DerivedTable>();
  if (!d) return;
  vernatic::maybe_grow([&] {
    // Wrappers are peeled until the set operation shows: nested query bodies, and a SELECT whose
    // FROM is a single derived table with no joins. A join stops the peeling, because the rows
    // then come from more than one relation.
    const gsp::SetExpr* b = &d->subquery->body;
    for (;;) {
      if (const auto* qb = b->as<gsp::QueryBody>()) {
        b = &qb->query->body;
        continue;
      }
      if (const auto* s = b->as<gsp::Select>(); s && s->from.size() == 1 && s->from[0].joins.empty()) {
        if (const auto* inner = s->from[0].relation.as<gsp::DerivedTable>()) {
          b = &inner->subquery->body;
          continue;
        }
      }
      break;
    }
    const auto* op = b->as<gsp::SetOperation>();
    if (op && op->op == gsp::SetOperator::Union) {
      std::vector<const gsp::Select*> branches;
      union_branch_selects(*b, branches);
      if (branches.empty()) return;
      std::vector<std::string> names;
      for (const OutputColumn& c : select_output_columns(*branches.front(), env, 0)) names.push_back(c.name);
      for (const gsp::Select* branch : branches) {
        OutputColumns columns = select_output_columns(*branch, env, 0);
        for (std::size_t j = 0; j < columns.size(); ++j) {
          // A branch column takes the first branch's name at its position and keeps its own name
          // past the end of that list. With names id and total, the second column of each branch
          // feeds total, whatever it is called there.
          const std::string& name = j < names.size() ? names[j] : columns[j].name;
          if (SourceSet* entry = out.find(name)) add_all(*entry, columns[j].sources);
        }
        for_each_relation(*branch, [&](const gsp::TableFactor& r) { propagate_union_lineage(r, out, env); });
      }
      return;
    }
    // Without a UNION at this level, the search goes on in the relations of the derived table's
    // own SELECT, where a joined derived table may still hold one.
    if (const auto* s = d->subquery->body.as<gsp::Select>())
      for_each_relation(*s, [&](const gsp::TableFactor& r) { propagate_union_lineage(r, out, env); });
  });
}

// Replaces keys that point at a lateral call's alias with what the call's arguments read. If f
// reads t.a, a source f.value is dropped and the key of t.a takes its place.
void substitute_table_function_sources(OutputMap& out, const std::map<std::string, ColumnRefs>& args,
                                       const AliasMap& aliases, const Env& env) {
  out.for_each([&](const std::string&, SourceSet& sources) {
    // Changes are collected first, because erasing from the set during the loop would invalidate
    // the iteration. Removals are applied before additions, so a key that is in both lists stays.
    std::vector<std::string> remove, add;
    for (const std::string& key : sources) {
      std::string bare;
      // Quotes are stripped from a copy so that the table part compares with the plain alias. The
      // key noted for removal is the original spelling, which erase needs.
      for (char c : key)
        if (c != '"') bare.push_back(c);
      auto table = source_table_part(bare);
      if (!table) continue;
      for (const auto& [alias, refs] : args) {
        if (!equals_ascii_ci(alias, *table)) continue;
        remove.push_back(key);
        for (const ColumnRef& r : refs)
          for (std::string& k : resolve_ref_sources(r, aliases, env)) add.push_back(std::move(k));
        break;
      }
    }
    for (const std::string& k : remove) sources.erase(k);
    for (std::string& k : add) sources.insert(std::move(k));
  });
}

// Keeps the last two parts of a fully quoted key. "db"."s"."t"."c" splits into four pieces and
// becomes "t"."c". A key of two parts, or one without the quote-dot-quote separator, keeps its
// length. With fold, the result is upper-cased in every case.
std::string shorten_quoted_key(const std::string& key, bool fold) {
  std::vector<std::string_view> pieces;
  std::string_view rest(key);
  for (std::size_t at = rest.find("\".\""); at != std::string_view::npos; at = rest.find("\".\"")) {
    pieces.push_back(rest.substr(0, at));
    // Skips the three characters of the separator. The outermost quotes therefore stay on the
    // first and last pieces and are trimmed when the key is put together again.
    rest.remove_prefix(at + 3);
  }
  pieces.push_back(rest);
  std::string out = key;
  if (pieces.size() > 2) {
    out = "\"" + std::string(trim_double_quotes(pieces[pieces.size() - 2])) + "\".\"" +
          std::string(trim_double_quotes(pieces.back())) + "\"";
  }
  return fold ? upper(out) : out;
}

void shorten_quoted_source_keys(OutputMap& out, const SchemaIndex& schema, bool fold) {
  // With a dotted key in the schema the sources are left exactly as they are, so fold has no
  // effect either.
  if (schema.has_dotted_key()) return;
  out.for_each([&](const std::string&, SourceSet& sources) {
    // The keys are rebuilt in a new set rather than edited in place. Keys that become equal once
    // shortened, such as those of one table name under two schemas, collapse into one.
    SourceSet shortened;
    for (const std::string& k : sources) shortened.insert(shorten_quoted_key(k, fold));
    sources = std::move(shortened);
  });
}

}  // namespace quorlane::lineage

#include "engine/lineage/resolve.hpp"

#include <algorithm>

#include "engine/lineage/scope.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage {
namespace {

Keys set_keys(const SourceSet& s) { return Keys(s.begin(), s.end()); }

const std::string* alias_value(const AliasMap& aliases, std::string_view qualifier) {
  if (const std::string* v = aliases.find(qualifier)) return v;
  if (const std::string* v = aliases.find(Fold::Unquoted, qualifier)) return v;
  // A table written with its schema answers to its last part too (`orders.id` in FROM
  // sales.orders), where no other table of the level does.
  if (split_dots(qualifier).size() != 1) return nullptr;
  const std::string wanted = unquoted_lower(qualifier);
  const std::string* only = nullptr;
  for (const auto& [key, value] : aliases) {
    const auto parts = split_dots(key);
    if (parts.size() < 2 || key != value || unquoted_lower(parts.back()) != wanted) continue;
    if (only && *only != value) return nullptr;
    only = &value;
  }
  return only;
}

}  // namespace

const ColumnMap* find_relation_columns(const RelationMaps& relations, std::string_view name) {
  if (const ColumnMap* m = relations.find(name)) return m;
  return relations.find(Fold::Lower, name);
}

const SourceSet* find_column(const ColumnMap& map, std::string_view column) {
  if (const SourceSet* s = map.find(upper(column))) return s;
  return map.find(Fold::Ascii, column);
}

std::optional<Keys> column_sources_in_map(std::string_view column, const ColumnMap& map) {
  const SourceSet* s = map.find(column);
  if (!s) s = map.find(Fold::Ascii, column);
  if (!s || s->empty()) return std::nullopt;
  return set_keys(*s);
}

Keys resolve_ref_sources(const ColumnRef& ref, const AliasMap& aliases, const Env& env, const ColumnMap* current) {
  const std::string column = fold_name(ref.name, env.fold());
  if (ref.qualifier) {
    const std::string& q = *ref.qualifier;
    const std::string* found = alias_value(aliases, q);
    const std::string source = found ? *found : q;
    // Derived tables and table functions keep their column maps under their own alias.
    const bool derived = source == kSubquery;
    const bool virtual_table = derived || source == kTableFunction;
    const std::string& n = virtual_table ? q : source;
    const ColumnMap* map = find_relation_columns(env.relations, n);
    if (map)
      if (const SourceSet* s = map->find(column)) return set_keys(*s);
    if (!virtual_table)
      if (const std::string* t = env.schema.resolve(source)) return {env.key(*t, ref.name)};
    // A relation the query makes (a derived table, a function in FROM) is no table to key by.
    if (virtual_table || (map && !map->key(Fold::Ascii, ref.name))) return {};
    return {env.key(n, ref.name)};
  }
  for (const auto& [alias, source] : aliases) {
    if (source == kSubquery || source == kTableFunction) {
      if (const ColumnMap* map = find_relation_columns(env.relations, alias))
        if (const SourceSet* s = map->find(column)) return set_keys(*s);
      continue;
    }
    if (const ColumnMap* map = find_relation_columns(env.relations, source)) {
      if (const SourceSet* s = map->find(column)) return set_keys(*s);
      continue;
    }
    if (env.schema.has_column(source, ref.name)) {
      const std::string* t = env.schema.resolve(source);
      return {env.key(t ? *t : source, ref.name)};
    }
  }
  if (current)
    if (const SourceSet* s = current->find(column); s && !s->empty()) return set_keys(*s);
  // A stored table's name read alone, where it is the whole row, reads every column of it.
  if (const std::string* source = env.rules.relations_are_rows ? alias_value(aliases, ref.name) : nullptr)
    if (const std::string* t = *source == kSubquery || *source == kTableFunction ? nullptr : env.schema.resolve(*source))
      if (const std::vector<std::string>* cols = env.schema.columns(*t)) {
        Keys out;
        for (const std::string& c : *cols)
          if (!ref.field || equals_ascii_ci(c, *ref.field)) out.push_back(env.key(*t, c));
        return out;
      }
  // A field of the whole row of a table the schema does not describe is its column of the name.
  if (ref.field && env.rules.relations_are_rows)
    if (const std::string* source = alias_value(aliases, ref.name);
        source && *source != kSubquery && *source != kTableFunction && !find_relation_columns(env.relations, *source) &&
        !env.schema.resolve(*source) && !(env.cte_names && env.cte_names->key(Fold::Ascii, *source)))
      return {env.key(*source, *ref.field)};
  // The one table in scope, when the schema does not describe it, holds what is read unqualified.
  if (aliases.size() == 1) {
    const std::string& source = aliases.begin()->second;
    const bool cte = env.cte_names && env.cte_names->key(Fold::Ascii, source);
    if (source != kSubquery && source != kTableFunction && !cte && !find_relation_columns(env.relations, source) &&
        !env.schema.resolve(source))
      return {env.key(source, ref.name)};
  }
  if (!env.schema.empty())
    if (auto found = find_column_in_alias_column_maps(env.relations, env.schema, ref.name, env.fold()))
      return std::move(*found);
  if (!env.rules.schema_wide && !aliases.empty()) return {};
  for (const auto& [table, cols] : env.schema.tables())
    if (env.schema.has_column(table, ref.name)) return {env.key(table, ref.name)};
  return {};
}

ColumnRefs expression_refs(const gsp::Expr& e, const Env& env) {
  ColumnRefs refs;
  if (env.values_only) {
    collect_column_refs(e, refs, RefMode::ValuesOnly);
  } else {
    collect_column_refs(e, refs, RefMode::NoWindow);
    if (refs.empty()) collect_column_refs(e, refs, RefMode::All);
  }
  return refs;
}

void expression_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env, SourceSet& out,
                        const ColumnMap* current) {
  for (const ColumnRef& r : expression_refs(e, env))
    for (std::string& k : resolve_ref_sources(r, aliases, env, current)) out.insert(std::move(k));
}

std::optional<Keys> find_column_in_alias_column_maps(const RelationMaps& relations, const SchemaIndex& schema,
                                                     std::string_view column, bool fold) {
  const std::string k = fold_name(column, fold);
  if (const std::string* named = relations.key(Fold::Ascii, column))
    if (auto found = column_sources_in_map(k, *relations.find(*named))) return found;
  for (const auto& [name, map] : relations) {
    if (schema.resolve(name)) continue;
    if (auto found = column_sources_in_map(k, map)) return found;
  }
  return std::nullopt;
}

Keys resolve_through_source_lists(std::string_view name, std::string_view column, const SourceLists& lists,
                                  const SchemaIndex& schema, bool fold, unsigned depth) {
  if (depth >= 11) return {};
  const std::vector<std::string>* list = lists.find(name);
  if (!list) list = lists.find(Fold::Lower, name);
  if (!list) return {};
  for (const std::string& f : *list)
    if (schema.has_column(f, column)) {
      const std::string* t = schema.resolve(f);
      return {qualified_column_key(t ? *t : f, column, fold)};
    }
  for (const std::string& f : *list)
    if (lists.key_exact_or(Fold::Ascii, f)) {
      Keys inner = vernatic::maybe_grow(
          [&] { return resolve_through_source_lists(f, column, lists, schema, fold, depth + 1); });
      if (!inner.empty()) return inner;
    }
  // The one table a body reads is no source of a column the schema does not give it.
  return {};
}

Keys resolve_through_derived_sources(std::string_view name, std::string_view column, const SourceLists& lists,
                                     const SchemaIndex& schema, bool fold, unsigned depth) {
  if (depth >= 6) return {};
  const std::string* entry = lists.key_exact_or(Fold::Ascii, name);
  if (!entry) return {};
  for (const std::string& f : *lists.find(*entry)) {
    if (schema.has_column(f, column)) return {qualified_column_key(*schema.resolve(f), column, fold)};
    if (lists.key_exact_or(Fold::Ascii, f)) {
      Keys inner = vernatic::maybe_grow(
          [&] { return resolve_through_derived_sources(f, column, lists, schema, fold, depth + 1); });
      if (!inner.empty()) return inner;
    }
  }
  return {};
}

namespace {

// A relation as the query names it, by the schema's key when the schema holds it: its sources
// name the table, not the spelling.
const std::string& schema_key_of(const SchemaIndex& schema, const std::string& relation) {
  const std::string* key = schema.resolve(relation);
  return key ? *key : relation;
}

}  // namespace

Keys resolve_column_sources(const ColumnRef& ref, const AliasMap& aliases, const Resolution& r) {
  if (ref.qualifier) {
    const std::string* relation = aliases.find(Fold::Unquoted, *ref.qualifier);
    if (!relation) return {};
    if (r.cte_names.contains(*relation))
      return resolve_through_source_lists(*relation, ref.name, r.cte_sources, r.schema, r.rules.fold);
    if (*relation == kSubquery)
      return resolve_through_derived_sources(*ref.qualifier, ref.name, r.derived_sources, r.schema, r.rules.fold);
    return {qualified_column_key(schema_key_of(r.schema, *relation), ref.name, r.rules.fold)};
  }
  std::set<std::string> candidates;
  for (const auto& [alias, relation] : aliases)
    if (relation != kSubquery && !r.cte_names.contains(relation)) candidates.insert(relation);
  // A field of a name no relation has as a column, where a relation's name is its whole row:
  // that relation's column of the field, (x).f as x.f.
  if (ref.field && r.rules.relations_are_rows && aliases.find(Fold::Unquoted, ref.name) &&
      std::none_of(candidates.begin(), candidates.end(), [&](const std::string& t) { return r.schema.has_column(t, ref.name); }))
    return resolve_column_sources(ColumnRef{*ref.field, ref.name, std::nullopt}, aliases, r);
  for (const std::string& t : candidates)
    if (r.schema.has_column(t, ref.name)) return {qualified_column_key(schema_key_of(r.schema, t), ref.name, r.rules.fold)};
  // Else a WITH query in scope computes it; a table the scope does not name never does.
  for (const auto& [alias, relation] : aliases) {
    if (!r.cte_names.contains(relation)) continue;
    Keys keys = resolve_through_source_lists(relation, ref.name, r.cte_sources, r.schema, r.rules.fold);
    std::erase_if(keys, [&](const std::string& k) {
      const std::string* t = r.schema.resolve_key_table(k);
      return !t || !r.schema.has_column(*t, trim_double_quotes(last_part(k)));
    });
    if (!keys.empty()) return keys;
  }
  return {};
}

Keys resolve_cte_item_ref(const ColumnRef& ref, const AliasMap& aliases, const Resolution& r) {
  if (ref.qualifier) {
    const std::string* found = aliases.find(Fold::Unquoted, *ref.qualifier);
    const std::string table = found ? *found : *ref.qualifier;
    if (r.cte_names.contains(table))
      return resolve_through_source_lists(table, ref.name, r.cte_sources, r.schema, r.rules.fold);
    // A derived table is followed as resolve_column_sources follows it, never keyed on the marker.
    if (table == kSubquery)
      return resolve_through_derived_sources(*ref.qualifier, ref.name, r.derived_sources, r.schema, r.rules.fold);
    return {qualified_column_key(schema_key_of(r.schema, table), ref.name, r.rules.fold)};
  }
  for (const auto& [alias, table] : aliases)
    if (table != kSubquery && r.schema.has_column(table, ref.name))
      return {qualified_column_key(schema_key_of(r.schema, table), ref.name, r.rules.fold)};
  return {};
}

bool qualifiers_resolve(const Keys& keys, const SchemaIndex& schema) {
  if (keys.empty()) return false;
  for (const std::string& text : keys) {
    std::string_view t = trim_double_quotes(text);
    std::string_view q;
    if (const std::size_t quote = t.find('"'); quote != std::string_view::npos) {
      q = t.substr(0, quote);
    } else {
      const auto parts = split_dots(t);
      if (parts.size() < 2) return false;
      q = parts.front();
    }
    if (!schema.resolve(trim_double_quotes(q))) return false;
  }
  return true;
}

}  // namespace quorlane::lineage

// Phases 17 to 25: narrowing, pruning and clean-up of the sources, the defaults, the lens map,
// the repairs and the wildcard unions.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/lineage/expand.hpp"
#include "engine/lineage/relations.hpp"
#include "engine/lineage/resolve.hpp"
#include "engine/lineage/state.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/schema/tools.hpp"

namespace quorlane::lineage {
namespace {

// All dotted parts of a key but the last, each without its surrounding double quotes.
std::optional<std::string> key_table(std::string_view key) {
  // A key such as "db"."sch"."t"."c" gives db.sch.t. A bare column has no table part and gives
  // nullopt, which callers treat as a source that names no relation.
  const auto parts = split_dots(key);
  if (parts.size() < 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i) out.push_back('.');
    out.append(trim_double_quotes(parts[i]));
  }
  return out;
}

// Only the nearest table name is kept, so s1.t.c and s2.t.c have equal parts. Comparisons made
// with it in the repairs below therefore ignore database and schema.
struct KeyParts {
  std::string table;   // second-to-last part, double quotes trimmed
  std::string column;  // last part, double quotes trimmed
};
std::optional<KeyParts> key_parts(std::string_view key) {
  const auto parts = split_dots(key);
  if (parts.size() < 2) return std::nullopt;
  return KeyParts{std::string(trim_double_quotes(parts[parts.size() - 2])), std::string(trim_double_quotes(parts.back()))};
}

bool lists_ascii(const std::vector<std::string>& list, std::string_view name) {
  for (const std::string& s : list)
    if (equals_ascii_ci(s, name)) return true;
  return false;
}

}  // namespace

// Narrows in two stages. The first removes sources that name a CTE or derived table when other
// sources stand beside them. The second replaces an output's set with the smaller set a query
// relation records for the same name, unless the projection computes that output or the main FROM
// clause supplies it directly.
void narrow_sources(Build& b) {
  OutputMap& dict = b.column_dict;
  if (b.ctx) {
    const QueryContext& ctx = *b.ctx;
    // The schema is asked first: a name that resolves to a schema table counts as that table even
    // if a CTE or derived table shares it. After that the CTE names, the derived tables and
    // finally the aliases are tried, all without regard to ASCII case.
    auto names_query_relation = [&](const std::string& key) {
      auto table = key_table(key);
      if (!table || b.schema.resolve(*table)) return false;
      if (ctx.cte_names.key(Fold::Ascii, *table) || ctx.derived_table_refs.key(Fold::Ascii, *table)) return true;
      // A table read under its own name (a set operation's branch over it) is no query's relation.
      const std::string* relation = ctx.alias_map.find(Fold::Ascii, *table);
      return relation && !equals_ascii_ci(*relation, *table);
    };
    dict.for_each([&](const std::string&, SourceSet& v) {
      std::vector<std::string> drop;
      for (const std::string& s : v)
        if (names_query_relation(s)) drop.push_back(s);
      // The removal is all or nothing. Of {cte.x, orders.x} only orders.x stays, but when both
      // sources name query relations neither is erased, so this stage cannot leave an output
      // without sources.
      if (!drop.empty() && drop.size() < v.size())
        for (const std::string& s : drop) v.erase(s);
    });
  }
  // A set operation's output reads every branch's column in its place, not only what the
  // derived relation of one branch records for its name.
  if (b.include_indirect() || (b.ctx && b.ctx->is_set_operation)) return;
  // An output the projection computes reads every column its expression names: only one that
  // hands a column through is narrowed to what a derived relation records for that name.
  std::set<std::string> computed, named;
  // named holds the output names of the projection's expression items, computed the subset that
  // must not be narrowed. An output found in neither is taken below to come from a wildcard.
  // Without a query context both stay empty, and so does the list of directly read tables.
  if (b.ctx) {
    // A column a USING or NATURAL join merges, read unqualified, is each side's: no one
    // relation's.
    std::set<std::string> merged;
    if (const gsp::Select* main = first_select(b.ctx->body())) {
      for (const gsp::TableWithJoins& from : main->from)
        for (const gsp::Join& j : from.joins)
          if (j.constraint.kind == gsp::JoinConstraint::Kind::Using)
            for (const gsp::ObjectName& n : j.constraint.using_columns)
              if (!n.parts.empty()) merged.insert(lower(n.parts.back().value));
      for (const WildcardColumn& c : merged_columns(*main, *b.ctx, b.env())) merged.insert(lower(c.name));
    }
    const auto items = b.ctx->projection();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!is_expression_item(items[i])) continue;
      auto name = select_item_name(items[i], i, b.fold());
      if (!name) continue;
      named.insert(*name);
      const auto* id = items[i].expr.as<gsp::Identifier>();
      // An item that is not a plain column is computed. So is an unqualified column that a join
      // merges: with a JOIN b USING (id), an item id reads both a.id and b.id, and narrowing it to
      // one relation's record would lose a side.
      if (!is_column_identifier(items[i].expr) || (id && merged.count(lower(id->ident.value))))
        computed.insert(*name);
    }
  }
  // Nor is an output a wildcard expands to narrowed away from a table of the main FROM clause
  // that supplies it directly: the wildcard returns that table's column as well.
  std::vector<std::string> direct;
  // CTE names are left out because reading a CTE does not supply a table's column directly; its
  // record in subquery_lineage is what the narrowing below relies on.
  if (b.ctx)
    if (const gsp::Select* main = first_select(b.ctx->body()))
      for_each_relation(*main, [&](const gsp::TableFactor& f) {
        const auto* t = f.as<gsp::NamedTable>();
        if (t && t->name.last() && !b.ctx->cte_names.key(Fold::Ascii, t->name.last()->value))
          direct.push_back(t->name.last()->value);
      });
  // Compares last name parts without quotes, so a source keyed sch.orders.id matches a FROM clause
  // that says orders.
  auto read_directly = [&](const std::string& source) {
    const auto table = key_table(source);
    if (!table) return false;
    const std::string_view bare = last_part(trim_double_quotes(*table));
    return std::any_of(direct.begin(), direct.end(), [&](const std::string& d) {
      return equals_ascii_ci(trim_double_quotes(last_part(d)), trim_double_quotes(bare));
    });
  };
  // The replacement goes through only if the relations that record this name agree and their set
  // is a proper subset of the present one. With v = {a.x, b.x} and a record of {a.x}, v becomes
  // {a.x}. A record of {c.x} fails the subset test and leaves v alone, so narrowing adds no
  // source.
  dict.for_each([&](const std::string& k, SourceSet& v) {
    if (computed.count(k)) return;
    const std::string up = upper(k);
    std::vector<const SourceSet*> candidates;
    // Each relation is looked up by the upper-case name first and by an ASCII case-blind match
    // second. A relation with an empty record for the name gives no evidence and is passed over.
    for (const auto& [relation, map] : b.subquery_lineage) {
      const SourceSet* s = map.find(up);
      if (!s) s = map.find(Fold::Ascii, k);
      if (s && !s->empty()) candidates.push_back(s);
    }
    if (candidates.empty()) return;
    const SourceSet& first = *candidates.front();
    // Two relations that record different sources for one name leave it open which of them the
    // output reads, so nothing is narrowed.
    for (const SourceSet* c : candidates)
      if (*c != first) return;
    if (first.size() >= v.size()) return;
    for (const std::string& s : first)
      if (!v.count(s)) return;
    // For a wildcard's output, one source that would be lost but belongs to a table of the main
    // FROM clause is enough to keep the whole set.
    if (!named.count(k))
      for (const std::string& s : v)
        if (!first.count(s) && read_directly(s)) return;
    v = first;
  });
}

// Records, for each derived table's alias, the upper-case names of the columns its own query
// mentions together with those the main query reads through that alias. prune_ambiguous_sources
// takes a column missing from this set as unused there, so it has to run after this. b.prune is
// set at the very end, once the table is complete.
void derived_column_usage(Build& b) {
  // Without the usage table the pruning that relies on it is skipped as well.
  b.prune = false;
  if (b.include_indirect() || b.schema.empty() || !b.ctx || b.ctx->derived_table_refs.empty()) return;
  const QueryContext& ctx = *b.ctx;
  std::map<std::string, std::set<std::string>> by_qualifier;
  ColumnRefs refs;
  collect_query_column_refs(*ctx.main_query, refs);
  // A reference without a qualifier does not say which relation it reads, so it is not credited to
  // an alias here.
  for (const ColumnRef& r : refs)
    if (r.qualifier) by_qualifier[base::ascii_upper(*r.qualifier)].insert(base::ascii_upper(r.name));
  for (const auto& [alias, reads] : ctx.derived_table_refs) {
    const gsp::Query* q = find_in_query(*ctx.main_query, alias);
    if (!q) {
      // nullopt means that the usage is unknown, which differs from an empty set: the pruning
      // keeps a source when the usage is unknown, whereas an empty set would let it be removed.
      b.derived_column_usage[alias] = std::nullopt;
      continue;
    }
    ColumnRefs inner;
    collect_query_column_refs(*q, inner);
    std::set<std::string> used;
    for (const ColumnRef& r : inner) used.insert(base::ascii_upper(r.name));
    if (auto it = by_qualifier.find(base::ascii_upper(alias)); it != by_qualifier.end())
      used.insert(it->second.begin(), it->second.end());
    b.derived_column_usage[alias] = std::move(used);
  }
  b.prune = true;
}

// Removes a source whose table lacks the column, if a derived table reads that table without
// outputting or using the column and another source has the same column in a table that does list
// it. With sources {orders.name, customers.name}, where orders has no name and is read inside a
// derived table that never mentions it, orders.name goes.
void prune_ambiguous_sources(Build& b) {
  if (!b.prune) return;
  const QueryContext& ctx = *b.ctx;
  // Removals are gathered first and applied after the walk, so the sets are not changed while they
  // are iterated and each source is judged against the full set.
  std::vector<std::pair<std::string, std::string>> removals;
  auto column_part = [](std::string_view s) { return std::string(trim_quote_chars(last_part(s))); };
  b.column_dict.for_each([&](const std::string& o, const SourceSet& sources) {
    for (const std::string& s : sources) {
      const std::string c = column_part(s);
      const std::string* r = c.empty() ? nullptr : b.schema.resolve_key_table(s);
      // A table listed without columns proves nothing about what it lacks, so its sources stay, as
      // do those whose column the schema confirms.
      if (!r || b.schema.columns(*r)->empty() || b.schema.has_column(*r, c)) continue;
      const std::string_view own = trim_double_quotes(last_part(*r));
      const std::string* derived = nullptr;
      // The search stops at the first derived table that reads the table, compared by last name
      // part. The later tests look at that one alone, even if another derived table reads the same
      // table.
      for (const auto& [alias, reads] : ctx.derived_table_refs) {
        for (const std::string& rel : reads)
          if (equals_ascii_ci(trim_double_quotes(last_part(rel)), own)) {
            derived = &alias;
            break;
          }
        if (derived) break;
      }
      if (!derived) continue;
      // If the derived table outputs the column, the source may well have come through it, so it
      // is kept before the usage is even asked.
      if (const ColumnMap* map = find_relation_columns(b.subquery_lineage, *derived); map && map->key(Fold::Ascii, c))
        continue;
      auto usage = b.derived_column_usage.find(*derived);
      if (usage == b.derived_column_usage.end() || !usage->second || usage->second->count(base::ascii_upper(c))) continue;
      for (const std::string& s2 : sources) {
        if (s2 == s) continue;
        if (!equals_ascii_ci(column_part(s2), c)) continue;
        const std::string* r2 = b.schema.resolve_key_table(s2);
        // Both pointers come from the same index, so equal pointers mean the same table. Another
        // spelling of the source's own table does not count as a rival that could justify the
        // removal.
        if (r2 == r) continue;
        if (r2 && b.schema.has_column(*r2, c)) {
          removals.emplace_back(o, s);
          break;
        }
      }
    }
  });
  for (const auto& [o, s] : removals)
    if (SourceSet* entry = b.column_dict.find(o)) entry->erase(s);
  b.derived_column_usage.clear();
}

// Drops outputs none of whose sources lies in a schema table, then brings the remaining keys to
// their final spelling. One resolvable source is enough to keep an output with its whole set. An
// output that has no sources is kept too, since it has nothing that failed to resolve.
void clean_up_column_map(Build& b) {
  if (!b.schema.empty()) {
    std::vector<std::string> untraceable;
    b.column_dict.for_each([&](const std::string& o, const SourceSet& sources) {
      if (sources.empty()) return;
      for (const std::string& s : sources)
        if (auto t = key_table(s); t && b.schema.resolve(*t)) return;
      untraceable.push_back(o);
    });
    for (const std::string& o : untraceable) b.column_dict.erase(o);
  }
  shorten_quoted_source_keys(b.column_dict, b.schema, b.fold());
  // assemble looks for the very same source string in secondary_dict to tell direct from indirect,
  // so both maps go through the same rewriting. Changing one alone would turn direct edges into
  // something else.
  if (b.secondary_dict) shorten_quoted_source_keys(*b.secondary_dict, b.schema, b.fold());
  if (!b.ctx || b.ctx->table_function_refs.empty()) return;
  const Env env = b.env();
  const AliasMap& aliases = b.ctx->alias_map;
  substitute_table_function_sources(b.column_dict, b.ctx->table_function_refs, aliases, env);
  if (b.secondary_dict) substitute_table_function_sources(*b.secondary_dict, b.ctx->table_function_refs, aliases, env);
}

bool has_defaults(const Build& b) { return b.options.default_database || b.options.default_schema; }

std::string qualify_key_with_defaults(std::string_view key, const Build& b) {
  if (std::count(key.begin(), key.end(), '.') >= 2) return std::string(key);
  std::string prefix;
  for (const auto* d : {&b.options.default_database, &b.options.default_schema}) {
    if (!*d) continue;
    if (!prefix.empty()) prefix.push_back('.');
    prefix += "\"" + fold_name(**d, b.fold()) + "\"";
  }
  return prefix + "." + std::string(key);
}

// Table names get their defaults without quotes, t becoming db.sch.t, and one dot is enough to
// count as qualified. Unlike the key version it may be called with no defaults, when it returns
// the name unchanged.
std::string qualify_table_with_defaults(std::string_view table, const Build& b) {
  if (table.find('.') != std::string_view::npos) return std::string(table);
  std::string out;
  for (const auto* d : {&b.options.default_database, &b.options.default_schema})
    if (*d) out += fold_name(**d, b.fold()) + ".";
  return out + std::string(table);
}

// The output maps, the indirect columns and the table set are rewritten together because assemble
// matches their strings against one another. It must run before build_lens_map, which qualifies
// its own sources in the same way.
void qualify_with_defaults(Build& b) {
  if (!has_defaults(b)) return;
  auto qualify_all = [&](OutputMap& m) {
    m.for_each([&](const std::string&, SourceSet& sources) {
      // A new set is built because set elements cannot be edited in place. Two spellings of one
      // column, such as t.c and its qualified form, become a single source.
      SourceSet q;
      for (const std::string& s : sources) q.insert(qualify_key_with_defaults(s, b));
      sources = std::move(q);
    });
  };
  qualify_all(b.column_dict);
  if (b.secondary_dict) qualify_all(*b.secondary_dict);
  SourceSet indirect;
  for (const std::string& s : b.indirect_columns) indirect.insert(qualify_key_with_defaults(s, b));
  b.indirect_columns = std::move(indirect);
  std::set<std::string> tables;
  for (const std::string& t : b.source_table_set) tables.insert(qualify_table_with_defaults(t, b));
  b.source_table_set = std::move(tables);
}

// Keys each entry by target, a NUL character and source, the form in which assemble looks it up.
// Records whose kind is not 0 are skipped. If two records share target and source, the later one
// replaces the earlier.
void build_lens_map(Build& b) {
  b.lens_map.reserve(b.records.size());
  // The records are read for the last time here: their steps move into the map.
  for (ColumnRecord& r : b.records) {
    if (r.kind != 0) continue;
    std::string source = schema::qualified_name_key({r.qualifier, r.column}, b.fold());
    // By now the output map holds qualified sources. Without the same prefix here the lookup in
    // assemble would miss, and the edge would keep its NotSure lens and no steps.
    if (has_defaults(b)) source = qualify_key_with_defaults(source, b);
    b.lens_map[record_target(r, b) + '\0' + source] = LensEntry{r.lens_type, std::move(r.lens_steps)};
  }
}

namespace {

// The CTEs the main body reaches that output a column of that name.
std::vector<std::string> candidate_ctes(const QueryContext& ctx, std::string_view column) {
  std::vector<std::string> out;
  for (const std::string& cte : ctx.ctes_outputting(column))
    if (ctx.used_ctes.count(cte)) out.push_back(cte);
  return out;
}

// With trim, quotes are taken off the last part before comparing, so a read recorded as
// sch."orders" matches orders. Without it the last part is compared as recorded, which makes the
// match stricter. A CTE with no recorded reads gives false.
bool reads_directly(const QueryContext& ctx, const std::string& cte, std::string_view table, bool trim) {
  const auto* reads = ctx.cte_direct_refs.find(cte);
  if (!reads) return false;
  for (const std::string& r : *reads) {
    std::string_view tail = last_part(r);
    if (trim) tail = trim_double_quotes(tail);
    if (equals_ascii_ci(tail, table)) return true;
  }
  return false;
}

bool any_reads_directly(const QueryContext& ctx, const std::vector<std::string>& ctes, std::string_view table,
                        bool trim) {
  for (const std::string& c : ctes)
    if (reads_directly(ctx, c, table, trim)) return true;
  return false;
}

bool has_source(const SourceSet& sources, std::string_view table, std::string_view column) {
  for (const std::string& s : sources)
    if (auto p = key_parts(s); p && equals_ascii_ci(p->table, table) && equals_ascii_ci(p->column, column)) return true;
  return false;
}

// Looks only in the WITH clause of the main query itself; a CTE declared inside a subquery is not
// found and gives null.
const gsp::Cte* with_entry(const QueryContext& ctx, std::string_view name) {
  if (!ctx.main_query->with) return nullptr;
  for (const gsp::Cte& c : ctx.main_query->with->ctes)
    if (equals_ascii_ci(c.alias.value, name)) return &c;
  return nullptr;
}

// True for expressions that take no value from a column: a literal, or a COUNT without arguments
// or with plain wildcards, such as COUNT(*). COUNT(x) is false because it names a column. An empty
// argument list passes, as the loop finds nothing against it.
bool counts_rows_or_constant(const gsp::Expr& e) {
  if (e.as<gsp::Value>()) return true;
  const auto* f = e.as<gsp::FunctionCall>();
  if (!f || f->name.parts.empty() || upper(f->name.parts.back().value) != "COUNT") return false;
  if (f->args.kind == gsp::FunctionArguments::Kind::None) return true;
  if (f->args.kind != gsp::FunctionArguments::Kind::List) return false;
  for (const gsp::FunctionArg& a : f->args.list.args)
    if (a.arg.kind != gsp::FunctionArgExpr::Kind::Wildcard) return false;
  return true;
}

// Drops the sources `drop` picks from every output; with `keep_one` a set that would be left
// empty is kept whole, since some source is better than none.
template <class Drop>
void prune_sources(OutputMap& dict, bool keep_one, const Drop& drop) {
  for (const std::string& k : dict.keys()) {
    SourceSet* v = dict.find(k);
    if (!v) continue;
    // The picks are collected before anything is erased, so drop sees the complete set for each
    // source and the outcome does not depend on their order. With keep_one, if both sources of
    // {a.x, b.x} are picked, both stay.
    std::vector<std::string> removal;
    for (const std::string& s : *v)
      if (drop(k, *v, s)) removal.push_back(s);
    if (keep_one && removal.size() == v->size()) continue;
    for (const std::string& s : removal) v->erase(s);
  }
}

}  // namespace

// Runs three passes, each working on what the one before left. They weigh sources against the CTEs
// the main body reaches: first sources named like their output, then sources of another name, and
// last those whose column a CTE defines by a row count or a constant.
void repair_sources(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const std::vector<gsp::Cte> no_ctes;
  const std::vector<gsp::Cte>& ctes = ctx.main_query->with ? ctx.main_query->with->ctes : no_ctes;

  // Concerns a source named like its output whose table is known to lack that column. It is
  // dropped unless a CTE that outputs the column explains it, by recording this source, or by
  // reading the table directly under the conditions tested below. A set whose sources would all go
  // is kept.
  prune_sources(b.column_dict, true, [&](const std::string& k, const SourceSet&, const std::string& s) {
    auto p = key_parts(s);
    if (!p || lower(p->column) != lower(k)) return false;
    const std::string* t = b.schema.resolve_key_table(s);
    if (!t || b.schema.has_column(*t, p->column) || b.schema.columns(*t)->empty()) return false;
    const auto candidates = candidate_ctes(ctx, p->column);
    if (candidates.empty()) return true;
    bool some_candidate_has = false;
    for (const std::string& c : candidates) {
      const ColumnMap* map = find_relation_columns(b.subquery_lineage, c);
      const std::string* col = map ? map->key(Fold::Ascii, p->column) : nullptr;
      if (!col) continue;
      some_candidate_has = true;
      if (has_source(*map->find(*col), p->table, p->column)) return false;
    }
    bool recorded = false;
    for (const auto& [relation, map] : b.subquery_lineage)
      for (const auto& [column, sources] : map)
        if (has_source(sources, p->table, p->column)) recorded = true;
    // Here a candidate records the column, though from other sources, and some relation does
    // record this source. It then stays only if one of the candidates reads the table directly.
    if (some_candidate_has && recorded) return !any_reads_directly(ctx, candidates, p->table, false);
    // With no such record to go by, the CTE's own body decides: it must read the table and pass
    // the column on. b.memo.passes is handed in so that answers are shared between sources.
    for (const std::string& c : candidates) {
      if (!reads_directly(ctx, c, p->table, true)) continue;
      const gsp::Cte* entry = with_entry(ctx, c);
      if (entry && body_passes_column(entry->query->body, p->column, ctes, 0, &b.memo.passes)) return false;
    }
    return true;
  });

  // Concerns renamed columns. For an output total with {orders.amount, refunds.amount}, where the
  // reachable CTE outputting amount reads only orders, refunds.amount is dropped. A removal needs
  // another source of that column whose table a candidate reads, and such a source is not dropped
  // itself, so keep_one is not needed.
  prune_sources(b.column_dict, false, [&](const std::string& k, const SourceSet& v, const std::string& s) {
    auto p = key_parts(s);
    if (!p || lower(p->column) == lower(k)) return false;
    const auto candidates = candidate_ctes(ctx, p->column);
    if (candidates.empty() || any_reads_directly(ctx, candidates, p->table, false)) return false;
    for (const std::string& s2 : v) {
      if (s2 == s) continue;
      auto p2 = key_parts(s2);
      if (p2 && equals_ascii_ci(p2->column, p->column) && any_reads_directly(ctx, candidates, p2->table, false))
        return true;
    }
    return false;
  });

  if (b.include_indirect() || b.schema.empty()) return;
  // In WITH t AS (SELECT COUNT(*) AS n FROM orders), n is no column of orders, so a source
  // orders.n is dropped when the output has others. A lone source is left as it is.
  prune_sources(b.column_dict, true, [&](const std::string&, const SourceSet& v, const std::string& s) {
    if (v.size() < 2) return false;
    const std::string c(trim_double_quotes(last_part(s)));
    const std::string* resolved = c.empty() ? nullptr : b.schema.resolve_key_table(s);
    if (!resolved || b.schema.has_column(*resolved, c)) return false;
    for (const auto& [cte, outputs] : ctx.cte_output_columns) {
      if (!ctx.used_ctes.count(cte) || !lists_ascii(outputs, c)) continue;
      const gsp::Cte* entry = with_entry(ctx, cte);
      // The first SELECT is enough, since a set operation takes its column names from its first
      // branch.
      const gsp::Select* first = entry ? first_select(entry->query->body) : nullptr;
      if (!first) continue;
      for (const gsp::SelectItem& item : first->projection) {
        bool defines = false;
        if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) {
          defines = equals_ascii_ci(item.alias.value, c);
        } else if (item.kind == gsp::SelectItem::Kind::Expr) {
          if (auto n = projection_output_name(item, false)) defines = equals_ascii_ci(*n, c);
        }
        if (defines && counts_rows_or_constant(item.expr)) return true;
      }
    }
    return false;
  });
}

// Works in two steps. Unless the union is by name, branches that are schema tables are joined
// place by place. Then, outside indirect mode, outputs that still have no sources are filled by
// column name, and there a branch may also be a CTE.
void union_of_wildcard_selects(Build& b) {
  // Under a target the places went to its columns with the set operation's other branches.
  if (!b.ctx || b.schema.empty() || !b.ctx->target_columns.empty()) return;
  const QueryContext& ctx = *b.ctx;
  const bool by_name = union_by_name(ctx.body());
  std::vector<std::string> names;
  if (!by_name && star_union_tables(ctx.body(), names, false) && names.size() >= 2) {
    std::vector<std::pair<const std::string*, const std::vector<std::string>*>> tables;
    bool ok = true;
    for (const std::string& n : names) {
      const std::string* t = b.schema.resolve(n);
      if (!t) t = b.schema.resolve(bare_table_name(n));
      const std::vector<std::string>* cols = t ? b.schema.columns(*t) : nullptr;
      if (!cols) {
        ok = false;
        break;
      }
      tables.emplace_back(t, cols);
    }
    // Places pair up only if the tables have equally many columns. One difference, or one table
    // that does not resolve, skips this step without touching the map.
    if (ok)
      for (const auto& t : tables)
        if (t.second->size() != tables.front().second->size()) ok = false;
    // Outputs take the first table's names. For a(id, name) and b(code, title), id gets a.id and
    // b.code, and name gets a.name and b.title. Sources are added to those the output already has.
    if (ok)
      for (std::size_t i = 0; i < tables.front().second->size(); ++i) {
        // Named as every other output of the dialect is, so that it meets them.
        SourceSet& entry = b.column_dict[fold_name((*tables.front().second)[i], b.fold())];
        for (const auto& [t, cols] : tables) entry.insert(b.key(*t, (*cols)[i]));
      }
  }
  if (b.include_indirect()) return;
  names.clear();
  if (!star_union_tables(ctx.body(), names, true) || names.size() < 2) return;
  // Names are the dialect's (upper case only where the dialect folds names), so that a
  // branch's column meets the output of the same name instead of standing beside it.
  std::vector<std::map<std::string, SourceSet>> branches;
  for (const std::string& n : names) {
    const std::string part = bare_table_name(n);
    std::map<std::string, SourceSet> branch;
    const std::string* t = b.schema.resolve(n);
    if (!t) t = b.schema.resolve(part);
    // A schema table goes before a CTE of the same name. A CTE without recorded columns makes an
    // empty branch, whereas a name that is neither ends the step before anything has been written.
    if (t) {
      for (const std::string& c : *b.schema.columns(*t)) branch[fold_name(c, b.fold())].insert(b.key(*t, c));
    } else if (ctx.cte_names.key(Fold::Ascii, part)) {
      if (const ColumnMap* map = find_relation_columns(b.subquery_lineage, part))
        for (const auto& [c, sources] : *map) branch[fold_name(c, b.fold())].insert(sources.begin(), sources.end());
    } else {
      return;
    }
    branches.push_back(std::move(branch));
  }
  // A union by name has every branch's columns; any other has the first branch's.
  std::set<std::string> keys;
  for (const auto& branch : branches) {
    for (const auto& [k, v] : branch) keys.insert(k);
    if (!by_name) break;
  }
  for (const std::string& k : keys) {
    // An output that already has sources is left alone, including one the step by place has just
    // filled.
    if (const SourceSet* existing = b.column_dict.find(k); existing && !existing->empty()) continue;
    SourceSet all;
    for (const auto& branch : branches)
      if (auto it = branch.find(k); it != branch.end()) all.insert(it->second.begin(), it->second.end());
    if (!all.empty()) b.column_dict[k].insert(all.begin(), all.end());
  }
}

// First removes the leftover wildcard key of the first branch's table, then, for a plain SELECT
// from one relation without joins, recomputes that relation's columns and merges their sources
// into the outputs that hand them through.
void wildcard_cleanup_and_refresh(Build& b) {
  if (b.include_indirect()) return;
  if (b.ctx && b.ctx->first_branch_table && !b.schema.empty()) {
    const std::string wildcard = b.key(*b.ctx->first_branch_table, "*");
    b.column_dict.for_each([&](const std::string&, SourceSet& v) {
      // The wildcard key goes only where a more exact source stands beside it; as the single
      // source of an output it stays.
      if (v.size() >= 2) v.erase(wildcard);
    });
  }
  if (!b.ctx || b.schema.empty()) return;
  const QueryContext& ctx = *b.ctx;
  const auto* s = unwrap(ctx.body()).as<gsp::Select>();
  if (!s || s->from.size() != 1 || !s->from[0].joins.empty()) return;
  // name finds the relation in the rebuilt maps, correlation is what the query's qualifiers must
  // say. For FROM recent r they are recent and r, so r.id is followed while recent.id is not.
  std::string name, correlation;
  const gsp::TableFactor& only = s->from[0].relation;
  if (const auto* t = only.as<gsp::NamedTable>()) {
    name = bare_table_name(display_name(t->name));
    correlation = t->alias ? t->alias->name.value : name;
  } else if (const auto* d = only.as<gsp::DerivedTable>(); d && d->alias) {
    name = correlation = d->alias->name.value;
  } else {
    return;
  }
  // A fresh map of the relations, built counting only what flows into values.
  RelationMaps fresh;
  // The rebuild gets its own memo as well as its own maps, so answers worked out under b.env() do
  // not leak into it and b.subquery_lineage stays untouched.
  Memo memo;
  Env env{b.schema, fresh, b.rules, true, &memo, &ctx.cte_names, &ctx};
  // The CTEs come first because the derived tables registered after them may read them.
  cte_lineage(*ctx.main_query, env);
  register_body_derived_tables(ctx.body(), env);
  if (ctx.main_query->with)
    for (const gsp::Cte& cte : ctx.main_query->with->ctes) register_body_derived_tables(cte.query->body, env);
  const ColumnMap* found = find_relation_columns(fresh, name);
  if (!found) return;
  const ColumnMap columns = *found;
  auto merge = [&](std::string_view column, const std::string& output) {
    // For an INSERT whose target columns are unknown, only outputs already in the map are
    // refreshed.
    if (ctx.insert && ctx.target_columns.empty() && !b.column_dict.contains(output)) return;
    copy_resolved_sources(columns, b.schema, b.column_dict, output, column);
  };
  auto correlated = [&](const gsp::CompoundIdentifier& c) {
    return c.parts.size() >= 2 && equals_ascii_ci(c.parts[c.parts.size() - 2].value, correlation);
  };
  // An INSERT's outputs are its target's columns: an item's place names it under a column list,
  // and nothing adds an output its target does not have.
  const bool listed = !ctx.target_columns.empty();
  // A wildcard stands for several columns, so the items after it would no longer line up with the
  // target columns by index.
  if (listed && std::any_of(s->projection.begin(), s->projection.end(),
                            [](const gsp::SelectItem& i) { return is_wildcard(i); }))
    return;
  for (std::size_t i = 0; i < s->projection.size(); ++i) {
    const gsp::SelectItem& item = s->projection[i];
    using K = gsp::SelectItem::Kind;
    // For INSERT INTO x (a, b) SELECT p, q FROM c, the second item merges the sources of q into
    // output b. Items beyond the column list have no output and end the loop.
    if (listed) {
      if (i >= ctx.target_columns.size()) break;
      if (const auto* id = item.expr.as<gsp::Identifier>())
        merge(id->ident.value, fold_name(ctx.target_columns[i], b.fold()));
      else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && correlated(*c))
        merge(c->parts.back().value, fold_name(ctx.target_columns[i], b.fold()));
      continue;
    }
    if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
      std::string column;
      if (const auto* id = item.expr.as<gsp::Identifier>()) {
        column = id->ident.value;
      } else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && correlated(*c)) {
        column = c->parts.back().value;
      } else {
        // Computed items, and columns qualified by something other than this relation, keep the
        // sources they have.
        continue;
      }
      merge(column, schema::name_key(item.kind == K::ExprWithAlias ? item.alias.value : column, b.fold()));
    } else {
      // A wildcard qualified by another name is skipped. An unqualified one, or one that names
      // this relation, refreshes an output for each column the relation records.
      if (item.kind == K::QualifiedWildcard &&
          !equals_ascii_ci(trim_double_quotes(last_part(wildcard_qualifier(item))), correlation))
        continue;
      for (const auto& [column, sources] : columns) merge(column, fold_name(column, b.fold()));
    }
  }
}

}  // namespace quorlane::lineage

// Phase 6: the SQL engine's column records resolved into source keys.
#include <algorithm>
#include <optional>

#include "base/ascii.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/resolve.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/state.hpp"
#include "engine/lineage/trace.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/schema/tools.hpp"

namespace quorlane::lineage {
namespace {

// One record at a time: the target it feeds and the sources found for it.
class RecordResolver {
 public:
  // The environment and the resolution are taken before the context check, so records can still be
  // resolved without a context. Both made-column maps then stay empty, and code that uses ctx()
  // has to test it for null or follow a check that implies it.
  RecordResolver(Build& b) : b_(b), env_(b.env()), res_(b.resolution()) {
    if (!b.ctx) return;
    made_ = made_columns(b.ctx->body());
    // The relations the query makes at every level: WITH queries, derived tables, subqueries.
    struct Made : gsp::Visitor {
      // A reference to the member map, so the walk fills made_anywhere_ directly and nothing has
      // to be copied back afterwards.
      MadeColumns& out;
      explicit Made(MadeColumns& o) : out(o) {}
      gsp::WalkControl enter_query(const gsp::Query& q) override {
        // Merging rather than assigning matters when an alias occurs at two levels: an alias with
        // column x in one query and y in another ends up with both.
        for (auto& [alias, columns] : made_columns(q.body)) out[alias].insert(columns.begin(), columns.end());
        return gsp::WalkControl::Continue;
      }
    } made(made_anywhere_);
    gsp::walk(*b.ctx->main_query, made);
  }

  void run() {
    for (const ColumnRecord& r : b_.records) one(r);
  }

 private:
  const QueryContext* ctx() const { return b_.ctx ? &*b_.ctx : nullptr; }
  // One walk of the statements, made when a record first needs it; which relations a level
  // holds does not depend on the schema.
  const front::Scopes* statement_levels() {
    static const schema::SchemaDefinition no_schema;
    // Returns null when the build has no statements. The empty schema above is static, so it
    // outlives the scopes built from it.
    if (!statement_levels_ && b_.statements)
      statement_levels_.emplace(*b_.statements, no_schema, front::ScopeStyle::Full);
    return statement_levels_ ? &*statement_levels_ : nullptr;
  }

  std::string target_key(const ColumnRecord& r) const { return record_target(r, b_); }

  void add(const std::string& target, const std::string& source) { b_.column_dict[target].insert(source); }
  // The early return keeps operator[] from creating an entry, so a target with nothing found does
  // not appear with an empty set. The overload for source sets follows the same rule.
  void add(const std::string& target, const Keys& sources) {
    if (sources.empty()) return;
    SourceSet& entry = b_.column_dict[target];
    entry.insert(sources.begin(), sources.end());
  }
  void add(const std::string& target, const SourceSet& sources) {
    if (sources.empty()) return;
    SourceSet& entry = b_.column_dict[target];
    entry.insert(sources.begin(), sources.end());
  }
  // Use this when the table itself is the answer: it notes the table as a source table as well as
  // adding the key. A plain add leaves source_table_set untouched.
  void attribute(const std::string& target, const std::string& table, const std::string& column) {
    b_.source_table_set.insert(table);
    add(target, b_.key(table, column));
  }

  // The relation's column map has the column (its sources, possibly none).
  const SourceSet* lineage_lookup(std::string_view relation, std::string_view column) const {
    const ColumnMap* map = find_relation_columns(b_.subquery_lineage, relation);
    return map ? find_column(*map, column) : nullptr;
  }
  // True means the column was found, even with an empty source set, and callers then stop
  // searching. A column known to read nothing is therefore not handed on to a schema table of the
  // same name.
  bool lookup_adds(const std::string& target, std::string_view relation, std::string_view column) {
    const SourceSet* s = lineage_lookup(relation, column);
    if (!s) return false;
    add(target, *s);
    return true;
  }
  // Here an empty source set counts as not found, so the caller goes on to its next route.
  bool lookup_adds_nonempty(const std::string& target, std::string_view relation, std::string_view column) {
    const SourceSet* s = lineage_lookup(relation, column);
    if (!s || s->empty()) return false;
    add(target, *s);
    return true;
  }

  Keys cte_column(std::string_view cte, std::string_view column) const {
    return ctx() ? resolve_through_source_lists(cte, column, ctx()->cte_table_refs, b_.schema, b_.fold()) : Keys{};
  }
  Keys derived_column(std::string_view alias, std::string_view column) const {
    return ctx() ? resolve_through_source_lists(alias, column, ctx()->derived_table_refs, b_.schema, b_.fold())
                 : Keys{};
  }
  // Callers test the optional, not the keys inside it: an engaged but empty result ends their
  // search and adds nothing.
  std::optional<Keys> in_subqueries(std::string_view column) const {
    if (b_.subquery_lineage.empty()) return std::nullopt;
    return find_column_in_alias_column_maps(b_.subquery_lineage, b_.schema, column, b_.fold());
  }
  const std::string* cte_named(std::string_view q) const {
    return ctx() ? ctx()->cte_names.key(Fold::Ascii, q) : nullptr;
  }
  const std::string* derived_named(std::string_view q) const {
    return ctx() ? ctx()->derived_table_refs.key(Fold::Ascii, q) : nullptr;
  }
  // Dereferences the context without a test, so call it only where a context is known to exist, as
  // after cte_named has returned a name.
  bool in_first_branch(std::string_view name) const {
    for (const std::string& f : ctx()->first_branch_tables)
      if (equals_ascii_ci(f, name)) return true;
    return false;
  }
  // True only when the schema lists columns for the table and this one is not among them. A table
  // with no listed columns gives false, because not knowing is not the same as lacking.
  bool table_lacks(const std::string& table, std::string_view column) const {
    const auto* cols = b_.schema.columns(table);
    return cols && !cols->empty() && !b_.schema.has_column(table, column);
  }

  // A column a relation the query makes shows is that relation's, not a column of the name of a
  // table beside it or elsewhere in the schema; what it reads is what its expressions read.
  const ColumnRefs* made_here(const ColumnRecord& r) {
    const std::string column = lower(r.column);
    // A qualifier that names a relation of the main body settles the matter here: its own column
    // or null, without trying the union over the other relations.
    if (auto a = made_.find(lower(r.qualifier)); !r.qualifier.empty() && a != made_.end()) {
      auto c = a->second.find(column);
      return c == a->second.end() ? nullptr : &c->second;
    }
    // The union is written to made_reads_, and the pointer returned below refers to that member.
    // Use it before the next record is resolved, since the next call passes the same member again.
    if (!made_column_union(made_, column, made_reads_)) return nullptr;
    if (r.qualifier.empty()) return &made_reads_;
    if (const std::string* t = b_.schema.resolve(r.qualifier))
      return b_.schema.has_column(*t, r.column) ? nullptr : &made_reads_;
    // Without the schema, a table is not known to have it; a WITH query or a derived table is.
    return b_.schema.empty() && !cte_named(r.qualifier) && !derived_named(r.qualifier) ? &made_reads_ : nullptr;
  }

  void one(const ColumnRecord& r) {
    const std::string target = target_key(r);
    if (table_function_shortcut(r, target)) return;
    // A non-null result ends the record even when the list of reads is empty, so a made column
    // that reads nothing gets no source from the later routes.
    if (const ColumnRefs* reads = made_here(r)) {
      if (ctx())
        for (const ColumnRef& ref : *reads) add(target, resolve_ref_sources(ref, ctx()->alias_map, env_));
      return;
    }
    switch (r.kind) {
      case 1:
      case 2:
        // Under the first-branch filter, a record of these kinds counts only if its qualifier is
        // among the first branch's tables. The comparison ignores case, and other records are
        // dropped without an entry.
        if (ctx() && ctx()->first_branch_filter()) {
          const std::string q = lower(r.qualifier);
          bool listed = false;
          for (const std::string& f : ctx()->first_branch_tables)
            if (lower(f) == q) listed = true;
          if (!listed) return;
        }
        // The key is built from the recorded names as they stand, with no schema lookup, and no
        // source table is noted.
        add(target, schema::qualified_name_key({r.qualifier, r.column}, b_.fold()));
        return;
      case 0: plain(r, target); return;
      default:
        if (r.qualifier.empty())
          unqualified(r, target);
        else
          qualified(r, target);
    }
  }

  bool table_function_shortcut(const ColumnRecord& r, const std::string& target) {
    if (!ctx() || ctx()->table_function_refs.empty()) return false;
    // An alias may match the full qualifier or just its last part, so a qualifier written with a
    // prefix still finds the function.
    const std::string_view tail = last_part(r.qualifier);
    for (const auto& [alias, refs] : ctx()->table_function_refs) {
      if (!equals_ascii_ci(alias, r.qualifier) && !equals_ascii_ci(alias, tail)) continue;
      // The column's name plays no part: whichever column is asked for, it gets the sources of all
      // the function's references. The first matching alias ends the record.
      for (const ColumnRef& ref : refs) add(target, resolve_ref_sources(ref, ctx()->alias_map, env_));
      return true;
    }
    return false;
  }

  // A derived table's column: as recorded, from its body, else traced through the statements.
  bool derived_adds(const std::string& target, const std::string& d, const std::string& c) {
    if (lookup_adds(target, d, c)) return true;
    if (Keys k = derived_column(d, c); !k.empty()) {
      add(target, k);
      return true;
    }
    return traced_adds(target, d, c);
  }

  bool traced_adds(const std::string& target, const std::string& d, const std::string& c) {
    if (!b_.statements) return false;
    Keys l = trace_in_statements(d, c, *b_.statements, res_);
    // A trace is taken whole or not at all. If its qualifiers do not resolve against the schema,
    // nothing is added and the caller tries its next route.
    if (!qualifiers_resolve(l, b_.schema)) return false;
    add(target, l);
    return true;
  }

  // Kind 3 with a qualifier.
  void qualified(const ColumnRecord& r, const std::string& target) {
    const std::string& q = r.qualifier;
    const std::string& c = r.column;
    if (const std::string* cte = cte_named(q)) {
      // A CTE column found in the lineage ends the search even without sources. If neither lookup
      // answers, control falls through to the routes below, whereas plain() stops at the CTE.
      if (lookup_adds(target, *cte, c)) return;
      if (Keys k = cte_column(*cte, c); !k.empty()) return add(target, k);
    }
    if (lookup_adds(target, q, c)) return;
    if (const std::string* d = derived_named(q))
      if (derived_adds(target, *d, c)) return;
    const QueryContext* x = ctx();
    if (x) {
      if (const std::string* v = x->alias_map.find(Fold::Unquoted, q)) {
        if (*v == kSubquery) {
          if (lookup_adds(target, q, c)) return;
          if (Keys k = derived_column(q, c); !k.empty()) return add(target, k);
        } else if (*v == kTableFunction) {
          // A relation the query makes (a function in FROM, UNNEST): its columns are its own,
          // read from its arguments, never a schema table's column of the name.
          return;
        } else if (const std::string* t = b_.schema.resolve(*v)) {
          // The alias stands for a schema table that is not known to have the column, so the
          // subqueries are asked first. Without an answer from them, the column is still credited
          // to the table.
          if (!b_.schema.has_column(*t, c))
            if (auto found = in_subqueries(c)) return add(target, *found);
          return attribute(target, *t, c);
        } else if (const ColumnMap* map = find_relation_columns(b_.subquery_lineage, *v)) {
          if (const SourceSet* s = find_column(*map, c); s && !s->empty()) return add(target, *s);
          // With a schema, a relation found in the lineage but without sources for the column
          // leaves the target empty. Without one, the qualifier itself is tried further down.
          if (!b_.schema.empty()) return;
        }
      } else {
        // The alias is not the main query's, so the CTEs' own scopes are searched. The first scope
        // that knows it decides, since each path after the lookup either returns or breaks; later
        // scopes are not asked.
        for (const auto& [cte, scope] : x->cte_alias_maps) {
          const std::string* w = scope.find(Fold::Unquoted, q);
          if (!w) continue;
          if (*w == kSubquery) {
            if (!find_relation_columns(b_.subquery_lineage, q)) break;
            lookup_adds(target, q, c);
            return;
          }
          if (const std::string* t = b_.schema.resolve(*w)) return attribute(target, *t, c);
          if (const ColumnMap* map = find_relation_columns(b_.subquery_lineage, *w)) {
            if (const SourceSet* s = find_column(*map, c); s && !s->empty()) return add(target, *s);
            if (!b_.schema.empty()) return;
          }
          break;
        }
      }
    }
    // Passing false means the table's key is recorded as the last resort, without the shadowing
    // test that plain() asks for.
    if (const std::string* t = b_.schema.resolve(q)) return schema_qualifier(target, *t, c, false);
    unknown_qualifier(r, target);
  }

  // The qualifier names a schema table: its column, or where the query says the column is.
  void schema_qualifier(const std::string& target, const std::string& t, const std::string& c, bool unless_shadowed) {
    // The table counts as a source table even if the column is then found in a subquery or by
    // tracing.
    b_.source_table_set.insert(t);
    if (b_.schema.has_column(t, c)) return add(target, b_.key(t, c));
    if (auto found = in_subqueries(c)) return add(target, *found);
    if (b_.statements)
      if (Keys k = trace_column_in_statements(*b_.statements, c, b_.schema, b_.fold(), statement_levels()); !k.empty())
        return add(target, k);
    // Drops the column when it is a computed alias of the projection or another CTE supplies it.
    // Otherwise the line below credits the table, although the schema does not show the column
    // there.
    if (unless_shadowed && !b_.include_indirect() && ctx() && (computed_alias(c) || shadowed(c, t))) return;
    add(target, b_.key(t, c));
  }

  // The qualifier names nothing the query or the schema knows: a relation of some statement, or
  // the one schema table that has the column.
  void unknown_qualifier(const ColumnRecord& r, const std::string& target) {
    // A relation the query makes is no schema table's, whatever table has a column of the name.
    if (made_anywhere_.count(lower(r.qualifier))) return;
    if (b_.statements)
      if (Keys k = trace_cte_in_statements(*b_.statements, r.qualifier, r.column, b_.schema, b_.fold(), statement_levels()); !k.empty())
        return add(target, k);
    const auto& tables = b_.schema.tables_with_column(r.column);
    // Only a single match is conclusive. If two tables have the column and a schema is present,
    // nothing is recorded rather than picking one of them.
    if (tables.size() == 1) return attribute(target, tables.front(), r.column);
    if (b_.schema.empty()) add(target, schema::qualified_name_key({r.qualifier, r.column}, b_.fold()));
  }

  // Another CTE the query reads provides the column, and not through this table.
  bool shadowed(const std::string& column, const std::string& table) const {
    const QueryContext* x = ctx();
    if (!x || x->used_ctes.empty()) return false;
    const std::string_view own = trim_double_quotes(last_part(table));
    const std::string up = upper(column);
    bool answer = false;
    for (const std::string& name : x->used_ctes) {
      if (equals_ascii_ci(name, own)) continue;
      const SourceSet* sources = nullptr;
      bool supplies = false;
      if (const ColumnMap* map = find_relation_columns(b_.subquery_lineage, name)) {
        // The upper-case spelling is tried first as a direct lookup, and the case-insensitive
        // search follows if that misses.
        sources = map->find(up);
        if (!sources) sources = map->find(Fold::Ascii, column);
        supplies = sources != nullptr;
      }
      if (!supplies)
        if (const std::string* cte = x->cte_output_columns.key(Fold::Ascii, name)) {
          const std::vector<std::string>& outputting = x->ctes_outputting(column);
          supplies = std::find(outputting.begin(), outputting.end(), *cte) != outputting.end();
        }
      if (!supplies) continue;
      // One supplying CTE that reads this table overrules the rest. If CTEs a and b both supply
      // total, a reading items and b reading orders, then for orders a sets the answer to true but
      // b returns false.
      if (const auto* reads = x->cte_table_refs.find(Fold::Ascii, name))
        for (const std::string& rd : *reads)
          if (equals_ascii_ci(trim_double_quotes(last_part(rd)), own)) return false;
      if (sources)
        for (const std::string& k : *sources)
          if (auto t = source_table_part(k); t && equals_ascii_ci(trim_double_quotes(*t), own)) return false;
      // Not returned at once, because a later CTE in the loop may still turn out to read the
      // table.
      answer = true;
    }
    return answer;
  }

  bool computed_alias(std::string_view name) const {
    const QueryContext* x = ctx();
    if (!x) return false;
    const auto items = x->projection();
    return projection_has_computed_alias({items.begin(), items.end()}, name);
  }

  // Kind 0: a column read through a qualifier.
  void plain(const ColumnRecord& r, const std::string& target) {
    const std::string& q = r.qualifier;
    const std::string& c = r.column;
    const QueryContext* x = ctx();
    if (const std::string* cte = cte_named(q)) {
      if (x->first_branch_filter() && !in_first_branch(*cte)) return;
      if (lookup_adds(target, *cte, c)) return;
      if (Keys k = cte_column(*cte, c); !k.empty()) return add(target, k);
      // Last route for a CTE qualifier. Whatever the trace gives, the record ends here, so a
      // schema table that shares the CTE's name is not considered.
      Keys k = trace_cte_column(*cte, c, *x->main_query, res_);
      if (qualifiers_resolve(k, b_.schema)) add(target, k);
      return;
    }
    if (const std::string* d = derived_named(q))
      if (derived_adds(target, *d, c)) return;
    if (x)
      if (const std::string* v = x->alias_map.find(Fold::Unquoted, q)) {
        if (*v == kSubquery) {
          if (lookup_adds_nonempty(target, q, c)) return;
          if (Keys k = derived_column(q, c); !k.empty()) return add(target, k);
          if (traced_adds(target, q, c)) return;
        } else if (*v == kTableFunction) {
          return;
        } else if (const std::string* e = cte_named(*v)) {
          if (lookup_adds_nonempty(target, *e, c)) return;
          if (Keys k = cte_column(*e, c); !k.empty()) return add(target, k);
        } else if (const std::string* t = b_.schema.resolve(*v)) {
          // Applies only when the schema shows that the column is missing. The subqueries may
          // supply it; failing that, it is dropped if both it and the target are computed aliases,
          // or if another CTE supplies it.
          if (table_lacks(*t, c)) {
            if (auto found = in_subqueries(c)) return add(target, *found);
            if (!b_.include_indirect() &&
                ((computed_alias(c) && computed_alias(target)) || shadowed(c, *t)))
              return;
          }
          return attribute(target, *t, c);
        }
      }
    // Unlike the loop in qualified(), a scope that yields no source does not end the search: the
    // next CTE that knows the alias gets its turn.
    if (x && !x->cte_alias_maps.empty())
      for (const auto& [cte, scope] : x->cte_alias_maps) {
        const std::string* v = scope.find(Fold::Unquoted, q);
        if (!v) continue;
        if (*v == kSubquery) {
          if (lookup_adds_nonempty(target, q, c)) return;
          continue;
        }
        if (const std::string* t = b_.schema.resolve(*v)) return attribute(target, in_table_function(*t, c, scope), c);
        if (const std::string* e = cte_named(*v))
          if (lookup_adds_nonempty(target, *e, c)) return;
      }
    if (x && x->first_branch_filter() && !in_first_branch(q)) return;
    // The schema is asked before the lineage here, while qualified() tries the lineage first.
    // Swapping the two lines changes the result for a name known to both.
    if (const std::string* t = b_.schema.resolve(q)) return schema_qualifier(target, *t, c, true);
    if (lookup_adds(target, q, c)) return;
    unknown_qualifier(r, target);
  }

  // A CTE's table that lacks the column may stand for the one a table function of the query
  // reads it from.
  std::string in_table_function(const std::string& table, const std::string& column, const AliasMap& scope) const {
    const QueryContext* x = ctx();
    if (b_.include_indirect() || x->table_function_refs.empty() || !table_lacks(table, column)) return table;
    std::set<std::string> candidates;
    // Looks for lineage sources of the column whose table part is a table function's alias, then
    // resolves that function's references to schema tables. If such a source points to f and f
    // reads from items, items becomes a candidate.
    for (const auto& [relation, map] : b_.subquery_lineage) {
      const SourceSet* sources = find_column(map, column);
      if (!sources) continue;
      for (const std::string& key : *sources) {
        auto part = source_table_part(key);
        if (!part) continue;
        for (const auto& [alias, refs] : x->table_function_refs) {
          if (!equals_ascii_ci(alias, *part)) continue;
          for (const ColumnRef& ref : refs)
            for (const std::string& k : resolve_ref_sources(ref, scope, env_))
              if (const std::string* t = b_.schema.resolve_key_table(k)) candidates.insert(*t);
        }
      }
    }
    // The substitute is used only if it is the sole candidate, differs from the given table and
    // has the column in the schema. Otherwise the table is returned unchanged.
    if (candidates.size() == 1) {
      const std::string& only = *candidates.begin();
      if (!equals_ascii_ci(only, table) && b_.schema.has_column(only, column)) return only;
    }
    return table;
  }

  // Kind 3 without a qualifier.
  void unqualified(const ColumnRecord& r, const std::string& target) {
    const std::string& c = r.column;
    const QueryContext* x = ctx();
    const std::vector<std::string>& candidates = b_.schema.tables_with_column(c);
    std::vector<std::string> tables;
    for (const std::string& t : candidates)
      if (!x || !x->derived_table_refs.key(Fold::Ascii, t)) tables.push_back(t);
    // Of the tables that have the column, those the main query reads, when it reads any; where the
    // query makes relations, which show columns of their own, only those.
    const bool makes = !made_anywhere_.empty() && !b_.include_indirect();
    bool candidates_read = true;  // some table that has the column may be the one read
    if (x && (tables.size() >= 2 || makes)) {
      std::vector<std::string> read;
      for (const std::string& t : tables)
        for (const std::string& r : x->main_body_reads())
          if (equals_ascii_ci(last_part(r), t) || equals_ascii_ci(r, t)) {
            read.push_back(t);
            break;
          }
      if (!read.empty() || makes) {
        tables = std::move(read);
        // Distinguishes "no such table is read" from "no table was left after filtering". Without
        // the flag, the loop below would fall back to the full candidate list.
        if (tables.empty()) candidates_read = false;
      }
    }

    // CTEs that the main query reads and that output the column. Any entry here keeps schema
    // tables from being credited with it.
    std::vector<std::string> direct;
    if (x) {
      const std::vector<std::string>& outputting = x->ctes_outputting(c);
      for (const std::string& read : x->main_body_reads()) {
        const std::string* cte = x->cte_names.key(Fold::Ascii, read);
        if (cte && std::find(outputting.begin(), outputting.end(), *cte) != outputting.end()) direct.push_back(*cte);
      }
    }

    std::optional<std::set<std::string>> filter;
    if (!b_.include_indirect() && !b_.schema.empty() && x && tables.size() >= 2) {
      std::set<std::string> held;
      bool found = false;
      for (const std::string& cte : x->ctes_outputting(c)) {
        if (!x->used_ctes.count(cte)) continue;
        const SourceSet* sources = lineage_lookup(cte, c);
        if (!sources) continue;
        found = true;
        for (const std::string& k : *sources)
          if (auto t = source_table_part(k)) held.insert(base::ascii_upper(trim_double_quotes(*t)));
      }
      // Without lineage evidence the filter stays unset and lets all tables pass. Set but empty,
      // it blocks them all: with tables A and B and held = {C}, neither is credited and the CTEs
      // below are asked.
      if (found && !held.empty()) {
        filter.emplace();
        for (const std::string& t : tables)
          if (held.count(base::ascii_upper(t))) filter->insert(base::ascii_upper(t));
      }
    }

    bool took = false;
    if (direct.empty()) {
      for (const std::string& t : !candidates_read ? tables : tables.empty() ? candidates : tables) {
        if (filter && !filter->count(base::ascii_upper(t))) continue;
        attribute(target, t, c);
        took = true;
      }
    }
    // The CTEs are consulted only if no table took the column, so a record is not credited to
    // both.
    if (!x || took) return;
    const std::vector<std::string> none;
    // Without a schema the direct list is ignored, and the test falls back to whether the query
    // uses the CTE.
    const std::vector<std::string>& d = b_.schema.empty() ? none : direct;
    for (const std::string& cte : x->ctes_outputting(c)) {
      if (!d.empty()) {
        bool listed = false;
        for (const std::string& n : d)
          if (equals_ascii_ci(n, cte)) listed = true;
        if (!listed) continue;
      } else if (!x->used_ctes.count(cte)) {
        continue;
      }
      // A CTE whose lineage holds no source for the column stands for the relations it reads.
      if (lookup_adds_nonempty(target, cte, c)) continue;
      if (const auto* reads = x->cte_table_refs.find(cte))
        for (const std::string& rd : *reads)
          if (b_.schema.empty() || b_.schema.resolve(rd)) attribute(target, rd, c);
    }
  }

  // Held by reference: results go straight into the build, which must outlive the resolver.
  Build& b_;
  Env env_;
  Resolution res_;
  // Relations of the main body alone, while made_anywhere_ covers queries at any level. The first
  // supplies a column's reads; the second tells whether a name or any relation is made by the
  // query.
  MadeColumns made_;
  MadeColumns made_anywhere_;
  std::optional<front::Scopes> statement_levels_;
  ColumnRefs made_reads_;
};

}  // namespace

void resolve_records(Build& b) { RecordResolver(b).run(); }

std::string record_target(const ColumnRecord& r, const Build& b) {
  // The engine names an unnamed output by its position; the builder's own phases call it
  // _col_<position>, and one output must not appear under both names.
  if (b.ctx && is_positional_name(r.target)) {
    // The digits were checked just above, and the position counts from zero: "_2" refers to the
    // third projection item.
    const std::size_t position = std::stoul(r.target.substr(1));
    const auto items = b.ctx->projection();
    if (position < items.size()) {
      auto name = select_item_name(items[position], position, b.fold());
      // The item's name replaces the engine's only when it is the generated one, such as _col_2
      // for "_2", or comes from a field access. In other cases the recorded name is kept and
      // folded.
      if (name && (*name == "_col_" + r.target.substr(1) || field_access_name(items[position].expr))) return *name;
    }
  }
  return fold_name(r.target, b.fold());
}

bool is_positional_name(std::string_view name) {
  // At least one digit must follow the underscore: "_12" qualifies, while "_", "_1a" and the empty
  // string do not. record_target relies on this before it converts the rest to a number.
  if (name.size() < 2 || name[0] != '_') return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace quorlane::lineage

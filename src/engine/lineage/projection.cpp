// Phases 7 to 16: wildcards, the projection's expressions, set operations, INSERT column
// lists, wildcard options, indirect sources and lambdas.
#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/expand.hpp"
#include "engine/lineage/operands.hpp"
#include "engine/lineage/relations.hpp"
#include "engine/lineage/resolve.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/state.hpp"
#include "engine/lineage/subqueries.hpp"
#include "engine/lineage/trace.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/text/function_classes.hpp"

namespace quorlane::lineage {
namespace {

bool has_plain_wildcard(const QueryContext& ctx) {
  for (const gsp::SelectItem& item : ctx.projection())
    if (item.kind == gsp::SelectItem::Kind::Wildcard) return true;
  return false;
}

// A qualifier through the main FROM clause's aliases, quotes and case ignored.
std::string relation_of(const QueryContext& ctx, const std::string& qualifier) {
  if (const std::string* v = ctx.alias_map.find(Fold::Unquoted, qualifier)) return *v;
  return qualifier;
}

bool names_cte(const QueryContext& ctx, std::string_view relation) {
  return !ctx.cte_names.empty() && ctx.cte_names.key(Fold::Lower, relation);
}

// The one relation an item's columns are read from, as written; none where it reads none or
// several.
std::optional<std::string> single_qualifier(const gsp::SelectItem& item) {
  std::optional<std::string> q;
  for (const ColumnRef& ref : column_refs(item.expr, RefMode::All)) {
    if (!ref.qualifier || (q && lower(*q) != lower(*ref.qualifier))) return std::nullopt;
    q = *ref.qualifier;
  }
  return q;
}

// The key of a later place of a name an earlier place holds that reads no one relation
// (SELECT t.a, 1 AS a): by its place, counted from 1 (2.a). Under a column list it takes its
// target column's name.
std::string place_key(std::size_t place, const std::string& name) { return std::to_string(place + 1) + "." + name; }

// The key of a later item of a name an earlier item holds: by the relation it reads (d.id).
std::optional<std::string> later_item_key(const gsp::SelectItem& item, const std::string& name, bool fold) {
  const std::optional<std::string> q = single_qualifier(item);
  if (!q) return std::nullopt;
  return fold_name(*q, fold) + "." + name;
}

// Whether the key `s` of the map is the key `own` resolved from an item, or that key under a
// caller's default database and schema; never a table of another schema that ends in its name.
bool same_source(const std::string& s, const std::string& own, const LineageOptions& options) {
  if (s == own) return true;
  const std::string db = options.default_database ? comparable_key(*options.default_database) + "." : "";
  const std::string sch = options.default_schema ? comparable_key(*options.default_schema) + "." : "";
  return (!db.empty() && s == db + own) || (!sch.empty() && s == sch + own) ||
         (!db.empty() && !sch.empty() && s == db + sch + own);
}

// One output of the main projection in its place: its key in the output map, and for a column
// a wildcard stands for, the relation that shows it and what it reads.
struct PlacedOutput {
  std::string name;
  std::string key;
  bool from_wildcard = false;
  SourceSet sources;
};

// The main projection's outputs in their places. A later output of a name an earlier one holds
// is keyed by the relation that shows it (d.id), so that no output is folded into another.
// None when a place is not known.
std::optional<std::vector<PlacedOutput>> placed_outputs(Build& b) {
  const QueryContext& ctx = *b.ctx;
  const gsp::Select* s = ctx.body().as<gsp::Select>();
  if (!s) return std::nullopt;
  const Env env = b.env();
  std::vector<PlacedOutput> out;
  std::vector<std::string> qualifiers;
  const auto items = ctx.projection();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_wildcard(items[i])) {
      const gsp::WildcardOptions& o = items[i].options;
      if (o.ilike || o.has_replace || !o.replace.empty() || !o.rename.empty()) return std::nullopt;
      std::optional<std::vector<WildcardColumn>> columns = wildcard_columns(*s, items[i], ctx, env);
      if (!columns) return std::nullopt;
      for (WildcardColumn& c : *columns) {
        out.push_back({c.name, c.name, true, std::move(c.sources)});
        qualifiers.push_back(std::move(c.qualifier));
      }
      continue;
    }
    std::optional<std::string> name = select_item_name(items[i], i, b.fold());
    if (!name) return std::nullopt;
    out.push_back({*name, *name, false, {}});
    qualifiers.push_back(single_qualifier(items[i]).value_or(""));
  }
  std::set<std::string> taken;
  for (const PlacedOutput& o : out) taken.insert(lower(o.name));
  std::set<std::string> seen;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (seen.insert(lower(out[i].name)).second) continue;
    out[i].key = qualifiers[i].empty() ? place_key(i, out[i].name)
                                       : fold_name(qualifiers[i], b.fold()) + "." + out[i].name;
    if (!taken.insert(lower(out[i].key)).second) return std::nullopt;
  }
  return out;
}

void add_keys(OutputMap& out, const std::string& name, const Keys& keys) {
  if (keys.empty()) return;
  out[name].insert(keys.begin(), keys.end());
}

void add_set(OutputMap& out, const std::string& name, const SourceSet& keys) {
  if (keys.empty()) return;
  out[name].insert(keys.begin(), keys.end());
}

// Only ASCII letters change, so that positions found in the copy hold in the original.
std::string search_copy(std::string_view text) { return base::ascii_lower(text); }

}  // namespace

void expand_wildcard_entries(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  OutputMap& dict = b.column_dict;
  auto expand = [&](const std::string& relation, const std::string& qualifier) {
    if (names_cte(ctx, relation))
      register_cte_columns(relation, dict, ctx, env, 0);
    else if (relation == kSubquery)
      add_derived_columns(qualifier, dict, ctx, env);
    else
      register_table_columns(relation, dict, ctx, env, true);
  };

  if (const SourceSet* star = dict.find("*")) {
    const SourceSet removed = *star;
    dict.erase("*");
    if (!has_plain_wildcard(ctx)) {
      for (const gsp::SelectItem& item : ctx.projection())
        if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
          const std::string q = wildcard_qualifier(item);
          expand(relation_of(ctx, q), q);
        }
    } else if (removed.empty()) {
      expand_star(dict, ctx, env);
    } else {
      bool ran = false;
      for (const std::string& s : removed) {
        const auto parts = split_dots(s);
        if (parts.size() < 2) continue;
        const std::string q(s.substr(0, s.size() - parts.back().size() - 1));
        if (names_cte(ctx, q))
          register_cte_columns(q, dict, ctx, env, 0);
        else
          register_table_columns(q, dict, ctx, env, true);
        ran = true;
      }
      if (!ran || dict.empty()) {
        expand_star(dict, ctx, env);
      } else {
        // The engine's records name the tables under the star; a CTE's or a derived table's
        // columns the records do not reach (an aggregate's) come from its own definition.
        for (const auto& [alias, relation] : ctx.alias_map) {
          if (relation == kSubquery)
            add_derived_columns(alias, dict, ctx, env);
          else if (names_cte(ctx, relation))
            register_cte_columns(relation, dict, ctx, env, 0);
        }
      }
    }
  } else if (has_plain_wildcard(ctx) && dict.empty()) {
    expand_star(dict, ctx, env);
  }

  for (const std::string& key : dict.keys()) {
    if (key.size() < 2 || !key.ends_with(".*")) continue;
    if (!dict.erase(key)) continue;
    std::string q = key;
    while (q.size() >= 2 && q.ends_with(".*")) q.resize(q.size() - 2);
    const std::string relation = relation_of(ctx, q);
    if (names_cte(ctx, relation)) {
      register_cte_columns(relation, dict, ctx, env, 0);
    } else if (relation == kSubquery) {
      add_derived_columns(q, dict, ctx, env);
    } else {
      register_table_columns(relation, dict, ctx, env, true);
    }
  }

  // Columns of one name that wildcards show from different relations are different outputs;
  // the expansions above fold them into one entry by name.
  if (!std::any_of(ctx.projection().begin(), ctx.projection().end(),
                   [](const gsp::SelectItem& i) { return is_wildcard(i); }))
    return;
  const std::optional<std::vector<PlacedOutput>> placed = placed_outputs(b);
  if (!placed) return;
  std::set<std::string> split;
  for (const PlacedOutput& o : *placed)
    if (o.key != o.name) split.insert(lower(o.name));
  for (const PlacedOutput& o : *placed)
    if (split.count(lower(o.name)) && !o.from_wildcard) return;  // a named item shares it: left as is
  for (const std::string& key : dict.keys())
    if (split.count(lower(key))) dict.erase(key);
  for (const PlacedOutput& o : *placed)
    if (split.count(lower(o.name))) dict[o.key].insert(o.sources.begin(), o.sources.end());
}

namespace {

// A subquery that names a relation of the main FROM clause is computed per outer row: its value
// reads every column of its conditions (and of its order under a limit), the outer ones it
// correlates on as much as its own.
// Nothing for one that names no outer relation.
// Where the subquery only filters the outer rows (`conditions` unset), only the order that picks
// its rows under a limit is read.
// Whether a relation shown as `own` (its alias, or its name as written) is the one `q` names: by
// the whole name, its last part, or a longer form ending in it (FROM t, public.t.a).
bool qualifier_names(std::string_view own, std::string_view q) {
  const std::string o = unquoted_lower(own);
  return o == q || unquoted_lower(bare_table_name(own)) == q || q.ends_with("." + o);
}

bool column_qualified_as(const WildcardColumn& c, std::string_view q) {
  if (qualifier_names(c.qualifier, q)) return true;
  return std::any_of(c.merged_qualifiers.begin(), c.merged_qualifiers.end(),
                     [&](const std::string& m) { return qualifier_names(m, q); });
}

// Each EXISTS and IN test of a condition, with whether it compares values (IN); not those inside
// a scalar subquery of the condition, whose value is read as its own.
template <class F>
void read_row_tests(const gsp::Expr& condition, F&& f) {
  walk_operands(condition, Walk::Expression, [&](const gsp::Expr& x) {
    if (x.as<gsp::Subquery>()) return true;
    if (const auto* ex = x.as<gsp::Exists>()) {
      if (ex->subquery) f(*ex->subquery, false);
      return true;
    }
    if (const auto* in = x.as<gsp::InSubquery>()) {
      if (in->subquery) f(*in->subquery, true);
      return true;
    }
    return false;
  });
}

// The columns the FROM clause of a subquery's own block shows, where it reads a derived table:
// what a name of such a table reads is known through its body alone.
std::optional<std::vector<WildcardColumn>> derived_scope(const gsp::SetExpr& body, const QueryContext& ctx,
                                                         const Env& env) {
  const gsp::Select* s = body.as<gsp::Select>();
  if (!s) return std::nullopt;
  bool derived = false;
  for_each_relation(*s, [&](const gsp::TableFactor& r) { derived = derived || as_derived(r); });
  if (!derived) return std::nullopt;
  return from_columns(*s, ctx, env);
}

// What `r` reads among `shown`; false where no column there is the one it names.
bool read_shown(const ColumnRef& r, const std::vector<WildcardColumn>& shown, SourceSet& out) {
  bool found = false;
  const std::string name = lower(r.name);
  const std::string q = r.qualifier ? unquoted_lower(*r.qualifier) : std::string();
  for (const WildcardColumn& c : shown)
    if (lower(c.name) == name && (!r.qualifier || column_qualified_as(c, q))) {
      out.insert(c.sources.begin(), c.sources.end());
      found = true;
    }
  return found;
}

void add_correlation_sources(const gsp::Query& q, const AliasMap& outer, const QueryContext& ctx, const Env& env,
                             SourceSet& out, bool conditions = true) {
  if (outer.empty() || !references_outer_scope(q, outer)) return;
  ColumnRefs refs;
  if (conditions) collect_filter_refs(q.body, refs);
  // Under a limit the order picks the rows as much as a condition does.
  if (q.limit || q.fetch)
    for (const gsp::OrderByItem& o : q.order_by) collect_column_refs(o.expr, refs, RefMode::All);
  AliasMap scope = outer;
  for (const auto& [alias, relation] : ctx.body_scope(q.body)) scope.assign(alias, relation);
  const std::optional<std::vector<WildcardColumn>> shown = derived_scope(q.body, ctx, env);
  for (const ColumnRef& r : refs) {
    if (shown) {
      if (read_shown(r, *shown, out)) continue;
      // A name of a derived table's own relations was read through its columns above.
      if (r.qualifier && !outer.find(Fold::Unquoted, *r.qualifier)) continue;
    }
    for (std::string& k : resolve_ref_sources(r, scope, env)) out.insert(std::move(k));
  }
}

// A name a subquery reads from a WITH query: what that query's column of the name reads. An
// unqualified one only where every relation is a WITH query and one of them has the column.
const SourceSet* cte_column(const ColumnRef& r, const AliasMap& aliases, const QueryContext& ctx, const Build& b) {
  const auto column_of = [&](const std::string& relation) -> const SourceSet* {
    const ColumnMap* map = find_relation_columns(b.subquery_lineage, relation);
    return map ? map->find(Fold::Ascii, r.name) : nullptr;
  };
  if (r.qualifier) {
    const std::string* relation = aliases.find(Fold::Unquoted, *r.qualifier);
    return relation && ctx.cte_names.key(Fold::Ascii, *relation) ? column_of(*relation) : nullptr;
  }
  if (aliases.empty()) return nullptr;
  const SourceSet* found = nullptr;
  for (const auto& [alias, relation] : aliases) {
    if (relation == kSubquery || !ctx.cte_names.key(Fold::Ascii, relation)) return nullptr;
    const SourceSet* s = column_of(relation);
    // A relation may stand in the scope by its alias and by its name: it is one relation.
    if (s && found && s != found) return nullptr;
    if (s) found = s;
  }
  return found;
}

// Whether a call a block selects changes its value when rows repeat (a count, a sum, a list, a
// mean), as an outer join's duplicate matches repeat the rows it keeps; a DISTINCT call does not.
bool repeats_move_a_call(const gsp::Select& s) {
  bool found = false;
  for (const gsp::SelectItem& item : s.projection)
    if (!found && is_expression_item(item))
      walk_operands(item.expr, Walk::Expression, [&](const gsp::Expr& x) {
        if (found || x.as<gsp::Subquery>() || x.as<gsp::Exists>() || x.as<gsp::InSubquery>()) return true;
        if (const auto* f = x.as<gsp::FunctionCall>()) {
          const std::string name = call_name(*f);
          const bool distinct = f->args.kind == gsp::FunctionArguments::Kind::List &&
                                f->args.list.duplicate == gsp::DuplicateTreatment::Distinct;
          found = !distinct && (text::aggregates_for(text::AggregateReader::Duplicated, name) ||
                                text::aggregates_for(text::AggregateReader::Weighted, name));
        }
        return found;
      });
  return found;
}

// The names a relation of a join side is read by: its alias, else its table's name; a nested
// join's relations too.
void side_names(const gsp::TableFactor& f, std::vector<std::string>& out) {
  if (const auto* n = f.as<gsp::NestedJoin>()) {
    if (n->alias) out.push_back(n->alias->name.value);
    if (!n->table) return;
    vernatic::maybe_grow([&] {
      side_names(n->table->relation, out);
      for (const gsp::Join& j : n->table->joins) side_names(j.relation, out);
    });
    return;
  }
  if (const gsp::Ident* a = relation_alias(f)) {
    out.push_back(a->value);
  } else if (const auto* t = f.as<gsp::NamedTable>(); t && !t->name.parts.empty()) {
    out.push_back(t->name.parts.back().value);
  }
}

// The rows an aggregating or correlated subquery reads are picked by the joins of each block
// they pass through. A join that keeps no unmatched row drops every row its condition fails; an
// outer join repeats the rows it keeps once per match, which moves a call that counts repeats,
// and pairs or drops the other side's rows, which moves a read of that side or of both sides.
// A USING (or NATURAL) key is each side's column: on a side that is itself a join merging that
// name, the side the merged column shows.
class JoinedRows {
 public:
  JoinedRows(const gsp::Select& block, const Resolution& res, SourceSet& out) : block_(block), res_(res), out_(out) {
    SourceLists derived;
    register_level_scope(res.levels, block, scope_, derived, ScopeStyle::Tables);
  }

  // Reads the joins whose rows move the value: their USING keys, and the refs of their ON
  // conditions into `on`, for the caller to resolve as it resolves the block's own names.
  void read(bool repeated, ColumnRefs* on) {
    ColumnRefs reads;
    for (const gsp::SelectItem& item : block_.projection)
      if (is_expression_item(item)) collect_column_refs(item.expr, reads, RefMode::All);
    for (const gsp::Expr* e : {block_.selection.get(), block_.having.get(), block_.qualify.get()})
      if (e) collect_column_refs(*e, reads, RefMode::All);
    if (block_.group_by)
      for (const gsp::Expr& g : block_.group_by->exprs) collect_column_refs(g, reads, RefMode::All);
    // A later join's condition reads its sides only where it counts itself; so from the last.
    for (const gsp::TableWithJoins& item : block_.from) {
      Chain chain(*this, item);
      for (const ColumnRef& r : reads) chain.add_read(r);
      for (std::size_t k = item.joins.size(); k-- > 0;) {
        const gsp::Join& j = item.joins[k];
        const gsp::JoinOperatorFacts& f = gsp::join_operator_facts(j.op);
        if (!f.condition_counts()) continue;
        const std::vector<std::string> keys = chain.key_names(k);
        const bool repeats = repeated && !f.keeps_each_left_row_once();
        if (!(f.kept == gsp::JoinSides::None || repeats || chain.sides_read(k, keys, f))) continue;
        if (j.match_condition) {
          for (const ColumnRef& r : column_refs(*j.match_condition, RefMode::All)) chain.add_read(r);
          if (on) collect_column_refs(*j.match_condition, *on, RefMode::All);
        }
        if (j.constraint.kind == gsp::JoinConstraint::Kind::On) {
          for (const ColumnRef& r : column_refs(j.constraint.on, RefMode::All)) chain.add_read(r);
          if (on) collect_column_refs(j.constraint.on, *on, RefMode::All);
          continue;
        }
        for (const std::string& c : keys) {
          chain.add_read(ColumnRef{c, std::nullopt});
          chain.left_keys(k, c);
          relation_keys(j.relation, c);
        }
      }
    }
  }

 private:
  bool claims(const gsp::TableFactor& f, const std::string& c) const {
    std::vector<std::string> names;
    side_names(f, names);
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      const std::string* rel = scope_.find(Fold::Ascii, n);
      return rel && *rel != kSubquery && relation_has_column(*rel, c, res_);
    });
  }

  void relation_keys(const gsp::TableFactor& f, const std::string& c) {
    std::vector<std::string> names;
    side_names(f, names);
    for (const std::string& n : names) {
      const std::string* rel = scope_.find(Fold::Ascii, n);
      if (rel && *rel != kSubquery && !relation_has_column(*rel, c, res_)) continue;
      for (std::string& key : resolve_column_sources(ColumnRef{c, n}, scope_, res_)) out_.insert(std::move(key));
    }
  }

  // One FROM item's relations by position (the first is 0, join m's is m + 1), and what is known
  // of them, each fact found once: a long chain of joins is read in time linear in its length.
  class Chain {
   public:
    Chain(JoinedRows& rows, const gsp::TableWithJoins& item)
        : rows_(rows), item_(item), names_(item.joins.size() + 1), keys_(item.joins.size()),
          qualified_(item.joins.size() + 1), unqualified_(item.joins.size() + 1) {
      side_names(item.relation, names_[0]);
      for (std::size_t m = 0; m < item.joins.size(); ++m) side_names(item.joins[m].relation, names_[m + 1]);
      for (std::size_t i = 0; i < names_.size(); ++i)
        for (const std::string& n : names_[i]) by_name_.emplace(lower(n), i);
    }

    // The names join `k` compares: its USING list, or a NATURAL join's shared columns.
    const std::vector<std::string>& key_names(std::size_t k) {
      std::optional<std::vector<std::string>>& cached = keys_[k];
      if (cached) return *cached;
      std::vector<std::string> out;
      const gsp::Join& j = item_.joins[k];
      if (j.constraint.kind == gsp::JoinConstraint::Kind::Using) {
        for (const gsp::ObjectName& n : j.constraint.using_columns)
          if (!n.parts.empty()) out.push_back(n.parts.back().value);
      } else if (j.constraint.kind == gsp::JoinConstraint::Kind::Natural) {
        for (const std::string& n : names_[k + 1]) {
          const std::string* rel = rows_.scope_.find(Fold::Ascii, n);
          const std::string* table = rel && *rel != kSubquery ? rows_.res_.schema.resolve(*rel) : nullptr;
          const std::vector<std::string>* columns = table ? rows_.res_.schema.columns(*table) : nullptr;
          if (!columns) continue;
          for (const std::string& c : *columns)
            if (claimed_up_to(c, k)) out.push_back(c);
        }
      }
      cached = std::move(out);
      return *cached;
    }

    // A read of the block or of a later join's condition, by the relations it may stand on.
    void add_read(const ColumnRef& r) {
      if (r.qualifier) {
        const std::string& q = *r.qualifier;
        const std::size_t dot = q.rfind('.');
        const auto at = by_name_.find(lower(dot == std::string::npos ? q : q.substr(dot + 1)));
        if (at == by_name_.end()) return;
        ++qualified_[at->second];
        qualified_first_ = std::min(qualified_first_, at->second);
        return;
      }
      const auto [named, fresh] = named_.try_emplace(r.name);
      if (!fresh) return;
      std::vector<std::size_t>& at = named->second;
      for (std::size_t i = 0; i < names_.size(); ++i)
        // A relation whose columns are not known here may have it.
        if (std::any_of(names_[i].begin(), names_[i].end(), [&](const std::string& n) {
              const std::string* rel = rows_.scope_.find(Fold::Ascii, n);
              return !rel || *rel == kSubquery || relation_has_column(*rel, r.name, rows_.res_);
            }))
          at.push_back(i);
      if (at.empty()) return;
      for (std::size_t i : at) ++unqualified_[i];
      firsts_.emplace(at.front(), &named->first);
      by_folded_[ascii_lower(r.name)].push_back(&*named);
    }

    // Whether the block reads the side of join `k` whose rows it drops or pairs: a side it does
    // not keep, or both sides at once. A merged key is read from the side it shows.
    bool sides_read(std::size_t k, const std::vector<std::string>& keys, const gsp::JoinOperatorFacts& f) const {
      const auto merged = [&](const std::string& name) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& c) { return equals_ascii_ci(c, name); });
      };
      bool reads_left = qualified_first_ <= k;
      for (auto it = firsts_.begin(); !reads_left && it != firsts_.end() && it->first <= k; ++it)
        reads_left = !merged(*it->second);
      std::size_t right = unqualified_[k + 1];
      std::set<const std::string*> skipped;
      for (const std::string& c : keys) {
        const auto group = by_folded_.find(ascii_lower(c));
        if (group == by_folded_.end()) continue;
        for (const auto* named : group->second)
          if (std::binary_search(named->second.begin(), named->second.end(), k + 1) &&
              skipped.insert(&named->first).second)
            --right;
      }
      const bool reads_right = qualified_[k + 1] > 0 || right > 0;
      return (reads_left && !has_side(f.kept, gsp::JoinSides::Left)) ||
             (reads_right && !has_side(f.kept, gsp::JoinSides::Right)) || (reads_left && reads_right);
    }

    // The key `c` on the left of join `k`: the column of the nearest relation before it that has
    // it, or the merged column of the nearest join before it that compares it. Each stretch of
    // the chain is searched for a name once.
    void left_keys(std::size_t k, const std::string& c) {
      std::size_t from = k;
      while (searched_.emplace(from, c).second) {
        std::size_t m = from;
        bool further = false;
        for (;;) {
          if (m == 0) return rows_.relation_keys(item_.relation, c);
          --m;
          const gsp::Join& p = item_.joins[m];
          const std::vector<std::string>& names = key_names(m);
          if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equals_ascii_ci(n, c); })) {
            const gsp::JoinOperatorFacts& f = gsp::join_operator_facts(p.op);
            if (has_side(f.merged, gsp::JoinSides::Right)) rows_.relation_keys(p.relation, c);
            further = has_side(f.merged, gsp::JoinSides::Left);
            break;
          }
          if (rows_.claims(p.relation, c)) return rows_.relation_keys(p.relation, c);
          // What lies before join m was searched for this name from there already.
          if (!searched_.emplace(m, c).second) return;
        }
        if (!further) return;
        from = m;
      }
    }

   private:
    // Whether a relation at a position up to `k` has column `c`; each relation is asked once.
    // Whether a relation up to position `k` has column `c`. Only the positions whose tables the
    // schema gives that column are asked, each once, so a name only one relation has is found
    // without passing every relation before it.
    bool claimed_up_to(const std::string& c, std::size_t k) {
      auto [it, fresh] = claims_.try_emplace(c);
      Claim& s = it->second;
      if (fresh) s.candidates = candidates(c);
      while (!s.found && s.at < s.candidates.size() && s.candidates[s.at] <= k) {
        const std::size_t p = s.candidates[s.at];
        const gsp::TableFactor& f = p == 0 ? item_.relation : item_.joins[p - 1].relation;
        s.found = rows_.claims(f, c);
        if (!s.found) ++s.at;
      }
      return s.found && s.candidates[s.at] <= k;
    }

    // The positions that may have column `c`: those reading a schema table that has it.
    std::vector<std::size_t> candidates(const std::string& c) {
      if (!tables_indexed_) {
        tables_indexed_ = true;
        for (std::size_t i = 0; i < names_.size(); ++i)
          for (const std::string& n : names_[i]) {
            const std::string* rel = rows_.scope_.find(Fold::Ascii, n);
            if (!rel || *rel == kSubquery) continue;
            const auto add = [&](const std::string& t) {
              if (const std::string* key = rows_.res_.schema.resolve(t)) positions_of_table_[*key].push_back(i);
            };
            if (const auto* reads = rows_.res_.cte_sources.find(*rel)) {
              for (const std::string& t : *reads) add(t);
            } else {
              add(*rel);
            }
          }
      }
      std::vector<std::size_t> out;
      for (const std::string& table : rows_.res_.schema.tables_with_column(c))
        if (const auto found = positions_of_table_.find(table); found != positions_of_table_.end())
          out.insert(out.end(), found->second.begin(), found->second.end());
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return out;
    }

    struct Claim {
      std::vector<std::size_t> candidates;
      std::size_t at = 0;
      bool found = false;
    };
    bool tables_indexed_ = false;
    std::unordered_map<std::string, std::vector<std::size_t>> positions_of_table_;
    using Named = std::pair<const std::string, std::vector<std::size_t>>;

    JoinedRows& rows_;
    const gsp::TableWithJoins& item_;
    std::vector<std::vector<std::string>> names_;
    std::map<std::string, std::size_t> by_name_;  // lowered
    std::vector<std::optional<std::vector<std::string>>> keys_;
    std::map<std::string, Claim> claims_;
    std::set<std::pair<std::size_t, std::string>> searched_;
    // The reads so far: qualified ones counted by position; unqualified ones by name, with the
    // positions they may stand on, the first of each, and their names folded to find a merged key.
    std::vector<std::size_t> qualified_;
    std::size_t qualified_first_ = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> unqualified_;
    std::map<std::string, std::vector<std::size_t>> named_;
    std::multimap<std::size_t, const std::string*> firsts_;
    std::map<std::string, std::vector<const Named*>> by_folded_;
  };

  const gsp::Select& block_;
  const Resolution& res_;
  SourceSet& out_;
  AliasMap scope_;
};

// The WITH query a relation names: of the nearest of `scopes` (innermost first) that defines one
// of that name.
const gsp::Query* with_query_read(const gsp::TableFactor& f, std::initializer_list<const gsp::Query*> scopes) {
  const auto* t = f.as<gsp::NamedTable>();
  if (!t || t->name.parts.size() != 1) return nullptr;
  const std::string& name = t->name.parts.front().value;
  for (const gsp::Query* scope : scopes) {
    if (!scope || !scope->with) continue;
    const auto c = std::find_if(scope->with->ctes.begin(), scope->with->ctes.end(),
                                [&](const gsp::Cte& c) { return equals_ascii_ci(c.alias.value, name); });
    if (c != scope->with->ctes.end()) return c->query ? c->query.get() : nullptr;
  }
  return nullptr;
}

// The output an item's name stands for once a target's column list took its place (defined below).
std::optional<std::string> target_of_item(const QueryContext& ctx, std::optional<std::string> name);

}  // namespace

// Subqueries in the conditions of subqueries are read this deep; the parser bounds the nesting.
constexpr unsigned kMaxConditionDepth = 64;

void projection_lineage(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  const Resolution res = b.resolution();
  const auto items = ctx.projection();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    std::optional<std::string> name = select_item_name(item, i, b.fold());
    if (!name || is_wildcard(item)) continue;
    SourceSet sources;
    // An EXISTS or IN test among the conditions that pick a subquery's rows picks them by what
    // the test's own conditions read, and an IN test by the values it compares as well; a name
    // is the test's own relations' first, else the enclosing ones'.
    std::function<void(const gsp::Query&, const AliasMap&, bool, unsigned)> read_row_test =
        [&](const gsp::Query& test, const AliasMap& around, bool values, unsigned depth) {
          ColumnRefs refs;
          collect_filter_refs(test.body, refs);
          if (values) collect_projection_refs(test.body, refs);
          const AliasMap own = ctx.body_scope(test.body);
          AliasMap scope = around;
          for (const auto& [alias, relation] : own) scope.assign(alias, relation);
          for (const ColumnRef& r : refs) {
            Keys keys = resolve_ref_sources(r, own, env);
            if (keys.empty()) keys = resolve_ref_sources(r, scope, env);
            for (std::string& k : keys) sources.insert(std::move(k));
          }
          const gsp::Select* s = first_select(test.body);
          if (!s || depth >= kMaxConditionDepth) return;
          for (const gsp::Expr* e : {s->selection.get(), s->having.get()})
            if (e) read_row_tests(*e, [&](const gsp::Query& inner, bool in) {
              vernatic::maybe_grow([&] { read_row_test(inner, scope, in, depth + 1); });
            });
        };
    // A scalar subquery's value reads what it selects (and, aggregating, what it groups and
    // filters on), through the WITH queries it reads. Where its conditions count, the value of a
    // subquery inside them does too.
    std::function<void(const gsp::Query&, unsigned)> scalar_subquery = [&](const gsp::Query& q, unsigned depth) {
      const gsp::SetExpr& body = q.body;
      const AliasMap aliases = ctx.body_scope(body);
      ColumnRefs refs;
      // The joins of its own FROM pick the rows it reads by the rule of every block's joins (an
      // aggregate reads what their ON conditions do as its own names).
      const gsp::Select* own_block = body.as<gsp::Select>();
      const bool own_joins = own_block && depth < kMaxConditionDepth &&
                             (projects_aggregate(body) || references_outer_scope(q, ctx.alias_map));
      if (projects_aggregate(body))
        collect_select_clause_refs(body, refs, !own_joins);
      else
        collect_projection_refs(body, refs);
      if (own_joins)
        JoinedRows(*own_block, res, sources).read(repeats_move_a_call(*own_block), projects_aggregate(body) ? &refs : nullptr);
      const std::optional<std::vector<WildcardColumn>> shown = derived_scope(body, ctx, env);
      const MadeColumns made = made_columns(body);
      const gsp::Select* block = body.as<gsp::Select>();
      const std::vector<WildcardColumn> merged = block ? merged_columns(*block, ctx, env) : std::vector<WildcardColumn>{};
      ColumnRefs scratch;
      for (const ColumnRef& r : refs) {
        // An unqualified name of a column its joins merge reads what that column reads.
        const auto m = r.qualifier ? merged.end() : std::find_if(merged.begin(), merged.end(), [&](const WildcardColumn& c) {
          return lower(c.name) == lower(r.name);
        });
        if (m != merged.end()) {
          sources.insert(m->sources.begin(), m->sources.end());
          continue;
        }
        if (shown && read_shown(r, *shown, sources)) continue;
        // A column of a relation the subquery makes reads what that relation's expressions read,
        // in the subquery's scope or the enclosing row's.
        if (const ColumnRefs* reads = made_column_reads(made, r, scratch)) {
          for (const ColumnRef& inner : *reads) {
            Keys keys = resolve_column_sources(inner, aliases, res);
            if (keys.empty()) keys = resolve_column_sources(inner, ctx.alias_map, res);
            for (std::string& k : keys) sources.insert(std::move(k));
          }
          continue;
        }
        if (const SourceSet* through = cte_column(r, aliases, ctx, b)) {
          sources.insert(through->begin(), through->end());
          continue;
        }
        Keys keys = resolve_column_sources(r, aliases, res);
        // A name none of its own relations has is the enclosing row's: the subquery is correlated.
        if (keys.empty() && !r.qualifier) keys = resolve_column_sources(r, ctx.alias_map, res);
        for (std::string& k : keys) sources.insert(std::move(k));
      }
      add_correlation_sources(q, ctx.alias_map, ctx, env, sources);
      const bool conditions = projects_aggregate(body) || references_outer_scope(q, ctx.alias_map);
      const gsp::Select* s = body.as<gsp::Select>();
      if (!conditions || !s || depth >= kMaxConditionDepth) return;
      // A derived table's filters and joins pick the rows the subquery reads as much as its own
      // do, and so do those of a WITH query it reads by name, and of what those read in turn.
      std::set<const gsp::SetExpr*> seen;
      // Each WITH body is read once and a derived table where it stands, so a chain of either is
      // read whole in time linear in its length (the stack grows as it needs).
      std::function<void(const gsp::SetExpr&, const gsp::Query*, bool)> read_rows =
          [&](const gsp::SetExpr& read, const gsp::Query* reader, bool repeated) {
            const AliasMap own = ctx.body_scope(read);
            std::vector<const gsp::Select*> blocks;
            collect_select_blocks(read, blocks);
            for (const gsp::Select* block : blocks) {
              // Its joins and relations are read below, each in its own scope.
              ColumnRefs filters;
              // A DISTINCT or a grouping makes the rows it passes on distinct.
              const bool repeats = (repeated && !block->distinct && !block->group_by) || repeats_move_a_call(*block);
              JoinedRows(*block, res, sources).read(repeats, &filters);
              for (const gsp::Expr* e : {block->selection.get(), block->having.get(), block->qualify.get()})
                if (e) collect_column_refs(*e, filters, RefMode::All);
              if (block->group_by && !block->group_by->all)
                for (const gsp::Expr& g : block->group_by->exprs) collect_column_refs(g, filters, RefMode::All);
              // A derived table's column reads what the table selects for it.
              bool derived = false;
              if (!filters.empty())
                for_each_relation(*block, [&](const gsp::TableFactor& f) { derived = derived || as_derived(f); });
              const std::optional<std::vector<WildcardColumn>> shown =
                  derived ? from_columns(*block, ctx, env) : std::nullopt;
              for (const ColumnRef& r : filters) {
                if (shown && read_shown(r, *shown, sources)) continue;
                Keys keys = resolve_column_sources(r, own, res);
                if (keys.empty()) keys = resolve_column_sources(r, ctx.alias_map, res);
                for (std::string& k : keys) sources.insert(std::move(k));
              }
              if (depth < kMaxConditionDepth) {
                AliasMap around = ctx.alias_map;
                for (const auto& [alias, relation] : own) around.assign(alias, relation);
                for (const gsp::Expr* e : {block->selection.get(), block->having.get()})
                  if (e) read_row_tests(*e, [&](const gsp::Query& t, bool in) { read_row_test(t, around, in, depth + 1); });
              }
              for_each_relation(*block, [&](const gsp::TableFactor& f) {
                if (const gsp::DerivedTable* d = as_derived(f); d && d->subquery) {
                  vernatic::maybe_grow([&] { read_rows(d->subquery->body, d->subquery.get(), repeats); });
                } else if (const gsp::Query* w = with_query_read(f, {reader, &q, &ctx.whole_query()});
                           w && seen.insert(&w->body).second) {
                  vernatic::maybe_grow([&] { read_rows(w->body, w, repeats); });
                }
              });
            }
          };
      seen.insert(&body);
      for_each_relation(*s, [&](const gsp::TableFactor& f) {
        if (const gsp::DerivedTable* d = as_derived(f); d && d->subquery) {
          read_rows(d->subquery->body, d->subquery.get(), repeats_move_a_call(*s));
        } else if (const gsp::Query* w = with_query_read(f, {&q, &ctx.whole_query()}); w && seen.insert(&w->body).second) {
          read_rows(w->body, w, repeats_move_a_call(*s));
        }
      });
      AliasMap around = ctx.alias_map;
      for (const auto& [alias, relation] : aliases) around.assign(alias, relation);
      for (const gsp::Expr* e : {s->selection ? &*s->selection : nullptr, s->having ? &*s->having : nullptr}) {
        if (!e) continue;
        walk_operands(*e, Walk::Expression, [&](const gsp::Expr& x) {
          if (const auto* inner = x.as<gsp::Subquery>()) {
            if (inner->query) vernatic::maybe_grow([&] { scalar_subquery(*inner->query, depth + 1); });
            return true;
          }
          return x.as<gsp::Exists>() != nullptr || x.as<gsp::InSubquery>() != nullptr;
        });
        read_row_tests(*e, [&](const gsp::Query& t, bool in) {
          vernatic::maybe_grow([&] { read_row_test(t, around, in, depth + 1); });
        });
      }
    };
    // The columns an EXISTS or IN subquery reads are named in its own FROM clause as well as in
    // the outer one.
    const auto read_test = [&](const gsp::Query& subquery) {
      ColumnRefs inner;
      collect_select_clause_refs(subquery.body, inner);
      AliasMap scope = ctx.alias_map;
      for (const auto& [alias, relation] : ctx.body_scope(subquery.body))
        scope.assign(alias, relation);
      for (const ColumnRef& r : inner)
        for (std::string& k : resolve_ref_sources(r, scope, env)) sources.insert(std::move(k));
    };
    if (const auto* sq = item.expr.as<gsp::Subquery>()) {
      scalar_subquery(*sq->query, 0);
    } else {
      // A scalar subquery inside the item's expression (coalesce((SELECT ...), 0)), and an IN or
      // EXISTS test inside it (a CASE condition): the whole item as one is read below.
      walk_operands(item.expr, Walk::Expression, [&](const gsp::Expr& x) {
        if (&x == &item.expr) return false;
        if (const auto* sq = x.as<gsp::Subquery>()) {
          if (sq->query) scalar_subquery(*sq->query, 0);
          return true;
        }
        if (const auto* ex = x.as<gsp::Exists>()) {
          if (ex->subquery) read_test(*ex->subquery);
          return true;
        }
        if (const auto* in = x.as<gsp::InSubquery>()) {
          if (in->subquery) read_test(*in->subquery);
          return true;
        }
        return false;
      });
      ColumnRefs refs = column_refs(item.expr, RefMode::NoWindow);
      const gsp::Query* subquery = nullptr;
      if (refs.empty()) {
        if (const auto* ex = item.expr.as<gsp::Exists>()) {
          subquery = ex->subquery.get();
        } else if (const auto* in = item.expr.as<gsp::InSubquery>()) {
          if (in->expr) collect_column_refs(*in->expr, refs, RefMode::All);
          subquery = in->subquery.get();
        } else {
          collect_column_refs(item.expr, refs, RefMode::All);
        }
      }
      for (const ColumnRef& r : refs)
        for (std::string& k : resolve_ref_sources(r, ctx.alias_map, env)) sources.insert(std::move(k));
      if (subquery) read_test(*subquery);
      if (uses_star_function(item.expr) && !ctx.alias_map.empty()) {
        for (const auto& [alias, relation] : ctx.alias_map) {
          if (const ColumnMap* map = find_relation_columns(b.subquery_lineage, relation)) {
            for (const auto& [column, keys] : *map) sources.insert(keys.begin(), keys.end());
          } else if (const std::string* t = b.schema.resolve(relation)) {
            for (const std::string& c : *b.schema.columns(*t)) sources.insert(b.key(*t, c));
          }
        }
      }
    }
    // An unqualified name of a column a USING or NATURAL join merges reads every side's.
    if (const auto* id = item.expr.as<gsp::Identifier>())
      if (const auto* block = ctx.body().as<gsp::Select>())
        for (const WildcardColumn& m : merged_columns(*block, ctx, env))
          if (lower(m.name) == lower(id->ident.value)) sources.insert(m.sources.begin(), m.sources.end());
    add_set(b.column_dict, *name, sources);
  }
}

namespace {

// A join that keeps every row of its left side whether its right side has rows or none.
bool keeps_left_rows(gsp::JoinOperator op) { return gsp::has_side(gsp::join_operator_facts(op).kept, gsp::JoinSides::Left); }

// A query that gives exactly one row whatever it reads: one aggregating block, no grouping, no
// HAVING, no limit.
bool gives_one_row(const gsp::Query& q) {
  const auto* s = q.body.as<gsp::Select>();
  return s && !s->group_by && !s->having && !q.limit && !q.offset && !q.fetch && projects_aggregate(q.body);
}

// Each relation of the main FROM clause with whether every outer row reaches it: a joined
// relation under a join that keeps the left side's rows, or one that gives one row per outer row.
template <class F>
void for_each_relation_and_join(const gsp::Select& s, F&& f) {
  for (const gsp::TableWithJoins& item : s.from) {
    f(item.relation, false);
    for (const gsp::Join& j : item.joins) f(j.relation, keeps_left_rows(j.op));
  }
}

}  // namespace

// The outputs read through a LATERAL derived table of the main FROM clause that correlates on
// the relations before it. After the narrowing, which keeps what the derived table records.
// Under an inner or cross join a correlation that may leave an outer row with no row only
// filters, as a join's condition does: its value still reads the order that picks its rows.
void lateral_correlations(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const gsp::Select* s = ctx.body().as<gsp::Select>();
  if (!s) return;
  const Env env = b.env();
  for_each_relation_and_join(*s, [&](const gsp::TableFactor& r, bool kept) {
    const auto* d = r.as<gsp::DerivedTable>();
    if (!d || !d->lateral || !d->alias) return;
    SourceSet correlation;
    add_correlation_sources(*d->subquery, ctx.alias_map, ctx, env, correlation, kept || gives_one_row(*d->subquery));
    if (correlation.empty()) return;
    const std::string alias = unquoted_lower(d->alias->name.value);
    std::set<std::string> outputs;  // what the derived table shows
    if (const gsp::Select* inner = first_select(d->subquery->body))
      for (std::size_t i = 0; i < inner->projection.size(); ++i)
        if (auto n = select_item_name(inner->projection[i], i, b.fold())) outputs.insert(unquoted_lower(*n));
    for (const gsp::TableAliasColumn& c : d->alias->columns) outputs.insert(unquoted_lower(c.name.value));
    const auto items = ctx.projection();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (is_wildcard(items[i])) continue;
      std::optional<std::string> name = select_item_name(items[i], i, b.fold());
      if (!name) continue;
      bool reads = false;
      for (const ColumnRef& ref : column_refs(items[i].expr, RefMode::NoWindow))
        if (ref.qualifier ? unquoted_lower(*ref.qualifier) == alias : outputs.count(unquoted_lower(ref.name)) > 0)
          reads = true;
      if (reads) add_set(b.column_dict, *name, correlation);
    }
  });
}

namespace {

// Whether a query stands anywhere inside the expression.

}  // namespace

// A column a USING or NATURAL join merges reads what its sides show under the name: under an outer
// join only the side whose rows it keeps, the other side only picking which rows join. An output
// that reads it unqualified (or a star that shows it) reads neither the other side's column nor a
// column of the name that a relation behind a side holds but does not show under it, unless the
// output names that column itself.
namespace {

// A column of a WITH query or derived table whose reading of a merged column took sources away
// reads so here too: an output reading it takes none of those back, unless another of its
// references reads one.
void merged_through_relations(Build& b, const QueryContext& ctx, const Env& env) {
  if (b.memo.merged_hidden.empty()) return;
  const auto items = ctx.projection();
  std::map<std::string, std::size_t> named;  // how many items give an output of the name
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!is_wildcard(items[i]))
      if (std::optional<std::string> name = select_item_name(items[i], i, b.fold())) ++named[lower(*name)];
  const auto relation_of = [&](const ColumnRef& ref) -> std::optional<std::string> {
    const auto name_of = [](const std::string& alias, const std::string& relation) {
      return relation == kSubquery ? alias : relation;
    };
    if (ref.qualifier) {
      const std::string* alias = ctx.alias_map.key(Fold::Unquoted, *ref.qualifier);
      if (!alias) return std::nullopt;
      return name_of(*alias, *ctx.alias_map.find(*alias));
    }
    std::optional<std::string> only;
    for (const auto& [alias, relation] : ctx.alias_map) {
      const std::string name = name_of(alias, relation);
      const ColumnMap* map = find_relation_columns(b.subquery_lineage, name);
      const bool holds = map ? find_column(*map, ref.name) != nullptr : b.schema.has_column(relation, ref.name);
      if (!holds) continue;
      if (only) return std::nullopt;  // two relations show the name
      only = name;
    }
    return only;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (is_wildcard(item) || contains_subquery(item.expr)) continue;
    std::optional<std::string> name = select_item_name(item, i, b.fold());
    if (!name || named[lower(*name)] != 1) continue;
    std::set<std::string> hidden, own;
    for (const ColumnRef& ref : column_refs(item.expr, RefMode::All)) {
      const std::optional<std::string> relation = relation_of(ref);
      const ColumnMap* map = relation ? find_relation_columns(b.subquery_lineage, *relation) : nullptr;
      const SourceSet* read = map ? find_column(*map, ref.name) : nullptr;
      if (read) {
        for (const std::string& k : *read) own.insert(comparable_key(k));
        const auto r = b.memo.merged_hidden.find(unquoted_lower(*relation));
        if (r == b.memo.merged_hidden.end()) continue;
        const auto c = r->second.find(unquoted_lower(ref.name));
        if (c != r->second.end()) hidden.insert(c->second.begin(), c->second.end());
        continue;
      }
      for (const std::string& k : resolve_ref_sources(ref, ctx.alias_map, env)) own.insert(comparable_key(k));
    }
    if (hidden.empty()) continue;
    const std::optional<std::string> output = target_of_item(ctx, name);
    SourceSet* sources = output ? b.column_dict.find(*output) : nullptr;
    if (!sources) continue;
    std::erase_if(*sources, [&](const std::string& k) {
      const std::string c = comparable_key(k);
      return hidden.count(c) > 0 && !own.count(c);
    });
  }
}

}  // namespace

void merged_column_values(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const gsp::Select* s = ctx.body().as<gsp::Select>();
  if (!s) return;
  const Env env = b.env();
  merged_through_relations(b, ctx, env);
  const std::vector<WildcardColumn> merged = merged_columns(*s, ctx, env);
  if (merged.empty()) return;
  const auto narrow = [&](const std::string& output, const std::vector<const WildcardColumn*>& read,
                          const std::set<std::string>& own) {
    if (SourceSet* sources = b.column_dict.find(output)) narrow_to_merged(*sources, read, own);
  };
  const auto items = ctx.projection();
  std::map<std::string, std::size_t> named;  // how many items give an output of the name
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!is_wildcard(items[i]))
      if (std::optional<std::string> name = select_item_name(items[i], i, b.fold())) ++named[lower(*name)];
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (item.kind == gsp::SelectItem::Kind::Wildcard) {
      for (const WildcardColumn& m : merged) {
        if (named.count(lower(m.name))) continue;
        std::set<std::string> own;
        for (const std::string& k : m.sources) own.insert(comparable_key(k));
        if (std::optional<std::string> output = target_of_item(ctx, fold_name(m.name, b.fold())))
          narrow(*output, {&m}, own);
      }
      continue;
    }
    // A subquery inside the item reads names of its own.
    if (is_wildcard(item) || contains_subquery(item.expr)) continue;
    std::optional<std::string> name = select_item_name(item, i, b.fold());
    if (!name || named[lower(*name)] != 1) continue;
    const std::vector<const WildcardColumn*> read = merged_read(item.expr, merged);
    if (read.empty()) continue;
    std::set<std::string> own;
    add_own_sources(item, ctx.alias_map, env, own, merged);
    if (std::optional<std::string> output = target_of_item(ctx, name)) narrow(*output, read, own);
  }
}

void empty_lineage_fallback(Build& b) {
  if (!b.ctx || !b.column_dict.empty() || b.ctx->projection().empty()) return;
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  const Resolution res = b.resolution();
  OutputMap& dict = b.column_dict;
  for (const gsp::SelectItem& item : ctx.projection()) {
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::Wildcard) {
      expand_star(dict, ctx, env);
      if (dict.empty()) expand_derived_columns(dict, ctx.body(), ctx, env, 0);
      continue;
    }
    if (item.kind == K::QualifiedWildcard) {
      expand_qualified_wildcard(item, dict, ctx, env);
      continue;
    }
    const std::optional<std::string> named = add_item_sources(item, dict, ctx, env);
    if (!named) continue;
    const std::string& name = *named;
    if (const SourceSet* s = dict.find(name); (s && !s->empty()) || ctx.alias_map.empty()) continue;
    for (const auto& [alias, relation] : ctx.alias_map) {
      if (!ctx.cte_names.key(Fold::Ascii, relation)) continue;
      Keys keys = resolve_through_source_lists(relation, name, ctx.cte_table_refs, b.schema, b.fold());
      if (!keys.empty()) {
        add_keys(dict, name, keys);
        break;
      }
      keys = trace_cte_column(relation, name, *ctx.main_query, res);
      if (qualifiers_resolve(keys, b.schema)) {
        add_keys(dict, name, keys);
        break;
      }
    }
  }
}

namespace {

// One place of a SELECT block: the name the engine gives it, the relation it reads as written
// (none where it reads none or several) and what it reads. A star stands for its columns.
struct BlockPlace {
  std::string name;
  std::optional<std::string> qualifier;
  SourceSet sources;
  bool whole = true;  // a column or a literal, which reads no more than `sources`
  // What the sides a merged column it reads hides read: never its place's, unless a branch reads it.
  SourceSet hidden;
};

std::optional<std::vector<BlockPlace>> block_places(const gsp::Select& s, const AliasMap& aliases,
                                                    const QueryContext& ctx, const Env& env) {
  std::vector<BlockPlace> out;
  const std::vector<WildcardColumn> merged = merged_columns(s, ctx, env);
  for (std::size_t i = 0; i < s.projection.size(); ++i) {
    const gsp::SelectItem& item = s.projection[i];
    if (is_wildcard(item)) {
      const gsp::WildcardOptions& o = item.options;
      if (o.ilike || o.has_replace || !o.replace.empty() || !o.rename.empty()) return std::nullopt;
      std::optional<std::vector<WildcardColumn>> columns = wildcard_columns(s, item, ctx, env);
      if (!columns) return std::nullopt;
      for (WildcardColumn& c : *columns)
        out.push_back({std::move(c.name), std::move(c.qualifier), std::move(c.sources), true});
      continue;
    }
    std::optional<std::string> name = select_item_name(item, i, env.fold());
    if (!name) return std::nullopt;
    BlockPlace p{std::move(*name), single_qualifier(item), {},
                 is_column_identifier(item.expr) || item.expr.as<gsp::Value>() != nullptr};
    merged_aware_sources(item.expr, aliases, env, merged, p.sources);
    scalar_subquery_sources(item.expr, aliases, env, p.sources);
    for (const WildcardColumn* m : merged_read(item.expr, merged)) p.hidden.insert(m->unshown.begin(), m->unshown.end());
    out.push_back(std::move(p));
  }
  return out;
}

// The keyword of a set operation, as the engine names it in its refusals.
std::string set_operator_name(const gsp::SetExpr& body) {
  const auto* op = unwrap(body).as<gsp::SetOperation>();
  if (!op) return "UNION";
  switch (op->op) {
    case gsp::SetOperator::Intersect: return "INTERSECT";
    case gsp::SetOperator::Except: return "EXCEPT";
    case gsp::SetOperator::Minus: return "MINUS";
    case gsp::SetOperator::Union: break;
  }
  return "UNION";
}

// The places of each branch of a set operation, whatever the branch reads (a table, a WITH query,
// a derived table, a star, a literal): the engine pairs them by place, not by name. None where
// the operation pairs by name or a branch's places are not known; `unequal` is set where they are
// known and a branch has not as many as the first, which the engine refuses.
std::optional<std::vector<std::vector<BlockPlace>>> places_of_branches(const gsp::SetExpr& body, const QueryContext& ctx,
                                                                       const Env& env, bool* unequal) {
  if (!unwrap(body).as<gsp::SetOperation>() || union_by_name(body)) return std::nullopt;
  std::vector<const gsp::Select*> branches;
  collect_union_branches(body, branches, true);
  if (branches.size() < 2) return std::nullopt;
  std::vector<std::vector<BlockPlace>> out;
  bool differ = false;
  for (const gsp::Select* s : branches) {
    AliasMap aliases;
    SourceLists derived;
    ctx.select_scope(*s, aliases, derived);
    std::optional<std::vector<BlockPlace>> places = block_places(*s, aliases, ctx, env);
    if (!places) return std::nullopt;
    if (!out.empty() && places->size() != out.front().size()) differ = true;
    out.push_back(std::move(*places));
  }
  if (differ) {
    if (unequal) *unequal = true;
    return std::nullopt;
  }
  return out;
}

// The places of the branches the outputs read, and whether the whole operation, the branches
// that only filter included, has branches of unequal widths.
std::optional<std::vector<std::vector<BlockPlace>>> branch_places(const QueryContext& ctx, const Env& env,
                                                                  bool* unequal = nullptr) {
  if (unequal && ctx.whole_body_) places_of_branches(ctx.whole_body(), ctx, env, unequal);
  if (unequal && *unequal) return std::nullopt;
  if (!ctx.is_set_operation) return std::nullopt;
  return places_of_branches(ctx.body(), ctx, env, unequal);
}

// Whether each branch is a lone star over a table of the schema, which the wildcard unions pair
// by place at the end, where no target's columns are to take their places.
bool lone_stars_over_tables(const QueryContext& ctx, const SchemaIndex& schema) {
  std::vector<std::string> names;
  if (!ctx.target_columns.empty() || !star_union_tables(ctx.body(), names, false)) return false;
  return std::all_of(names.begin(), names.end(), [&](const std::string& n) {
    return !ctx.cte_names.key(Fold::Ascii, bare_table_name(n)) && schema.resolve(n);
  });
}

// How deep in derived tables their names are read; deeper ones are left unread.
constexpr unsigned kNestedCheckDepth = 64;

// Sequence values are read as a qualified name whose qualifier is the sequence, no relation.
bool is_sequence_field(std::string_view lowered) { return lowered == "nextval" || lowered == "currval"; }

enum class QualifiedReading : std::uint8_t { Found, NoRelation, NoColumn };

// What the qualified `ref` reads among `shown`: its qualifier names a relation and its name is
// one of that relation's columns, or a part after a relation's column is a field of that column.
QualifiedReading read_qualified(const ColumnRef& ref, const std::vector<WildcardColumn>& shown, const Env& env) {
  std::vector<std::string> parts;
  for (std::string_view rest = *ref.qualifier;;) {
    const std::size_t dot = rest.find('.');
    parts.push_back(lower(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  parts.push_back(lower(ref.name));
  // A name with an empty part is none this check reads.
  if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }))
    return QualifiedReading::Found;
  const auto has = [&](std::string_view q, std::string_view column) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const WildcardColumn& c) { return lower(c.name) == column && column_qualified_as(c, q); });
  };
  bool relation = false;
  std::string q;
  // Each split into relation and column, the shortest relation name first.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i) q.push_back('.');
    q += parts[i];
    const bool named =
        std::any_of(shown.begin(), shown.end(), [&](const WildcardColumn& c) { return column_qualified_as(c, q); });
    if (!named) continue;
    relation = true;
    const auto row_name = [&] {
      if (i + 2 != parts.size() || !env.rules.names_row(parts[i + 1])) return false;
      return env.rules.names_query_row(parts[i + 1]) ||
             std::any_of(shown.begin(), shown.end(),
                         [&](const WildcardColumn& c) { return c.has_row_names && column_qualified_as(c, q); });
    };
    if (has(q, parts[i + 1]) || row_name()) return QualifiedReading::Found;
  }
  if (relation) return QualifiedReading::NoColumn;
  // A field of a column read without its relation's name (s.f of a struct column s).
  if (!env.rules.dots_name_relations &&
      std::any_of(shown.begin(), shown.end(), [&](const WildcardColumn& c) { return lower(c.name) == parts[0]; }))
    return QualifiedReading::Found;
  return is_sequence_field(parts.back()) ? QualifiedReading::Found : QualifiedReading::NoRelation;
}

// What `ref` reads among `shown` with the renaming apart (`marker`) taken out of both.
QualifiedReading read_as_written(const ColumnRef& ref, const std::vector<WildcardColumn>& shown, const Env& env,
                                 const std::string& marker) {
  ColumnRef written = ref;
  written.qualifier = restore_with_names(*ref.qualifier, marker);
  std::vector<WildcardColumn> columns = shown;
  for (WildcardColumn& c : columns) {
    c.qualifier = restore_with_names(c.qualifier, marker);
    for (std::string& q : c.merged_qualifiers) q = restore_with_names(q, marker);
  }
  return read_qualified(written, columns, env);
}

// The named tables of the FROM clause of `s` that an alias hides, lower case.
std::set<std::string> hidden_table_names(const gsp::Select& s) {
  std::set<std::string> out;
  for_each_relation(s, [&](const gsp::TableFactor& r) {
    if (const auto* t = r.as<gsp::NamedTable>(); t && t->alias) {
      out.insert(unquoted_lower(display_name(t->name)));
      out.insert(unquoted_lower(bare_table_name(display_name(t->name))));
    }
  });
  return out;
}

}  // namespace

void report_unreadable_columns(Build& b) {
  if (!b.ctx || b.schema.empty() || b.refused) return;
  // Where two relations show it, the map keeps what each reads: `errors` says it is refused.
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  std::optional<std::string> refusal;
  bool missing = false;
  std::set<std::string> hidden;
  const std::vector<WildcardColumn>* whole = nullptr;
  // Names read as no column of the relation they seem to name: a string the dialect reads a
  // double-quoted name as, a qualified name read from an outer relation past an inner one.
  std::set<std::string> read_elsewhere;
  // A qualifier no relation `shown` has: one of the FROM clause that this clause cannot see, or a
  // table an alias hides, is an invalid reference; any other is missing.
  const auto qualifier_refusal = [&](const std::string& qualifier) {
    const std::string lowered = unquoted_lower(qualifier);
    const bool elsewhere = whole && std::any_of(whole->begin(), whole->end(), [&](const WildcardColumn& c) {
                             return column_qualified_as(c, lowered);
                           });
    return std::string(elsewhere || hidden.count(lowered) ? "invalid reference to FROM-clause entry for table \""
                                                          : "missing FROM-clause entry for table \"") +
           qualifier + "\"";
  };
  // The blocks around a subquery, the nearest last: their columns, and the output aliases the
  // clause the subquery stands in reads. A name its own block lacks is the nearest of theirs.
  struct Around {
    const std::vector<WildcardColumn>* columns;
    const std::set<std::string>* aliases;
  };
  using Outer = std::vector<Around>;
  // The first name of `e` that no column `shown` has, or (unqualified) two have; an item's own
  // name, which some engines let a later clause read, is none.
  const auto check = [&](const gsp::Expr& e, const std::vector<WildcardColumn>& shown,
                         const std::set<std::string>& named, const Outer& outer) {
    // A lambda parameter's field (x -> x.f) is no relation's column.
    std::set<std::string> params;
    collect_lambda_params(e, params);
    ColumnRefs refs = column_refs(e, RefMode::All);
    // Where a relation's name is its whole row, `(x).f` reads its column f; where a column of the
    // name is a record whose fields are known, `(x).f` is one of its fields.
    const auto shows_record = [&](const std::string& n, const std::string& field) {
      return std::any_of(shown.begin(), shown.end(), [&](const WildcardColumn& c) {
        return lower(c.name) == n && record_field_sources(env, c.qualifier, c.name, field);
      });
    };
    if (env.rules.relations_are_rows)
      walk_operands(e, Walk::Expression, [&](const gsp::Expr& x) {
        const auto* access = x.as<gsp::CompoundFieldAccess>();
        const gsp::Expr* root = access ? access->root.get() : nullptr;
        while (const auto* n = root ? root->as<gsp::Nested>() : nullptr) root = n->expr.get();
        const auto* id = root ? root->as<gsp::Identifier>() : nullptr;
        if (id && !access->chain.empty() && access->chain[0].kind == gsp::AccessElement::Kind::Dot &&
            !shows_record(lower(id->ident.value), access->chain[0].field.value))
          refs.push_back(ColumnRef{access->chain[0].field.value, id->ident.value});
        return false;
      });
    // Names written in double quotes, which a dialect may read as strings where no column has them.
    std::set<std::string> quoted;
    if (env.rules.quoted_unknown_names_are_strings)
      walk_operands(e, Walk::Expression, [&](const gsp::Expr& x) {
        if (const auto* id = x.as<gsp::Identifier>(); id && id->ident.quote == '"') quoted.insert(lower(id->ident.value));
        return false;
      });
    const auto names_relation = [&](const std::string& n) {
      const auto of = [&](const std::vector<WildcardColumn>& cs) {
        return std::any_of(cs.begin(), cs.end(), [&](const WildcardColumn& c) { return column_qualified_as(c, n); });
      };
      return of(shown) || std::any_of(outer.begin(), outer.end(), [&](const Around& a) { return of(*a.columns); });
    };
    for (const ColumnRef& ref : refs) {
      if (refusal) return;
      if (ref.qualifier && params.count(unquoted_lower(ref.qualifier->substr(0, ref.qualifier->find('.'))))) continue;
      if (ref.qualifier) {
        QualifiedReading r = read_qualified(ref, shown, env);
        // Where the engine reaches outward past a relation that lacks the column, the nearest
        // relation's answer is the refusal, if none has it.
        for (auto it = outer.rbegin(); r != QualifiedReading::Found && it != outer.rend(); ++it) {
          if (r == QualifiedReading::NoColumn && !env.rules.qualified_names_reach_outward) break;
          QualifiedReading further = read_qualified(ref, *it->columns, env);
          // The qualifier was bound to the nearest relation of its name and renamed with it: the
          // outer relation is found by the name as written.
          if (further != QualifiedReading::Found && r == QualifiedReading::NoColumn && b.with_marker)
            further = read_as_written(ref, *it->columns, env, *b.with_marker);
          if (further == QualifiedReading::Found && r == QualifiedReading::NoColumn) read_elsewhere.insert(ref.name);
          if (further == QualifiedReading::Found || r == QualifiedReading::NoRelation) r = further;
        }
        if (r == QualifiedReading::Found) continue;
        refusal = r == QualifiedReading::NoRelation ? qualifier_refusal(*ref.qualifier)
                                                    : "column " + *ref.qualifier + "." + ref.name + " does not exist";
        missing = true;
        return;
      }
      const std::string n = lower(ref.name);
      const auto count_in = [&](const std::vector<WildcardColumn>& cs) {
        return std::count_if(cs.begin(), cs.end(), [&](const WildcardColumn& c) { return lower(c.name) == n; });
      };
      // A stored table's system column is each such relation's: shown by one, or by none.
      const auto tables_in = [&](const std::vector<WildcardColumn>& cs) {
        std::set<std::string> tables;
        for (const WildcardColumn& c : cs)
          if (c.has_row_names) tables.insert(unquoted_lower(c.qualifier));
        return static_cast<std::ptrdiff_t>(tables.size());
      };
      const bool row_name = env.rules.names_row(n) && !env.rules.names_query_row(n);
      auto count = count_in(shown);
      if (count == 0 && row_name) count = tables_in(shown);
      bool outer_alias = false;
      for (auto it = outer.rbegin(); count == 0 && !named.count(n) && !outer_alias && it != outer.rend(); ++it) {
        const std::vector<WildcardColumn>& cs = *it->columns;
        count = row_name && count_in(cs) == 0 ? tables_in(cs) : count_in(cs);
        outer_alias = count == 0 && it->aliases->count(n);
      }
      if (count == 1 || (count == 0 && (named.count(n) || outer_alias || env.rules.names_query_row(n)))) continue;
      if (count == 0 && env.rules.relations_are_rows && names_relation(n)) continue;
      if (count == 0 && quoted.count(n)) {
        read_elsewhere.insert(ref.name);
        continue;
      }
      refusal = count ? "column reference \"" + ref.name + "\" is ambiguous" : "column \"" + ref.name + "\" does not exist";
      missing = count == 0;
    }
  };
  const std::set<std::string> none;
  // Each branch of `body`, then the derived tables each reads, whose bodies see no relation of the
  // query around them (where the engine lets them see those, they are left unread).
  std::function<void(const gsp::SetExpr&, const std::vector<gsp::OrderByItem>&, unsigned, const Outer&)> check_body;
  check_body = [&](const gsp::SetExpr& body, const std::vector<gsp::OrderByItem>& order_by, unsigned depth,
                   const Outer& outer) {
    std::vector<const gsp::Select*> branches;
    collect_union_branches(body, branches, true);
    // A set operation's ORDER BY reads its outputs, named by its first branch, and no relation.
    const gsp::Select* first = unwrap(body).as<gsp::SetOperation>() ? first_select(body) : nullptr;
    if (first && std::none_of(first->projection.begin(), first->projection.end(), is_wildcard)) {
      std::set<std::string> outputs;
      bool stars = false;
      for (const gsp::Select* s : branches) {
        if (s != first && !env.rules.set_order_by_reads_every_branch) break;
        stars = stars || std::any_of(s->projection.begin(), s->projection.end(), is_wildcard);
        for (const gsp::SelectItem& item : s->projection)
          if (std::optional<std::string> n = projection_output_name(item, false)) outputs.insert(lower(*n));
      }
      for (const gsp::OrderByItem& o : order_by) {
        if (const auto* id = o.expr.as<gsp::Identifier>(); id && !stars && !outputs.count(lower(id->ident.value)))
          refusal = "column \"" + id->ident.value + "\" does not exist";
        else if (const auto* c = o.expr.as<gsp::CompoundIdentifier>();
                 c && c->parts.size() > 1 && !env.rules.set_order_by_reads_relations)
          refusal = "missing FROM-clause entry for table \"" + c->parts.front().value + "\"";
        if (refusal) {
          missing = true;
          return;
        }
      }
    }
    for (const gsp::Select* s : branches) {
      // A LATERAL VIEW's columns are names of the block too, which its FROM clause does not show.
      if (s->from.empty() || !s->lateral_views.empty()) continue;
      const std::optional<std::vector<WildcardColumn>> shown = from_columns(*s, ctx, env);
      hidden = hidden_table_names(*s);
      whole = shown ? &*shown : nullptr;
      std::set<std::string> named;
      for (const gsp::SelectItem& item : s->projection)
        if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) named.insert(lower(item.alias.value));
      // The joins first, as the engine reads them: a USING column one side lacks, each ON's names.
      for_each_on_condition(
          *s, ctx, env,
          [&](const gsp::Expr& on, const std::vector<WildcardColumn>& seen) {
            if (shown) check(on, env.rules.on_sees_whole_from ? *shown : seen, env.rules.on_sees_aliases ? named : none, outer);
          },
          [&](const std::string& column, bool left) {
            if (refusal) return;
            refusal = "column \"" + column + "\" specified in USING clause does not exist in " +
                      (left ? "left" : "right") + " table";
            missing = true;
          });
      if (refusal) return;
      if (!shown) continue;
      // The names the outputs are shown under, as ORDER BY reads them, and how many outputs each.
      std::map<std::string, int> shown_as;
      for (const gsp::SelectItem& item : s->projection) {
        const bool aliased = item.kind == gsp::SelectItem::Kind::ExprWithAlias;
        if (aliased || (!env.rules.order_by_aliases_only && is_column_identifier(item.expr) && !is_wildcard(item)))
          if (std::optional<std::string> n = projection_output_name(item, false)) ++shown_as[lower(*n)];
      }
      // A bare name one output is shown under is that output, whatever the inputs show.
      const auto one_output = [&](const gsp::Expr& e) {
        const auto* id = e.as<gsp::Identifier>();
        const auto it = id ? shown_as.find(lower(id->ident.value)) : shown_as.end();
        return it != shown_as.end() && it->second == 1;
      };
      // Then the items, WHERE, HAVING, ORDER BY, GROUP BY.
      for (const gsp::SelectItem& item : s->projection)
        if (!is_wildcard(item)) check(item.expr, *shown, named, outer);
      if (s->selection) check(*s->selection, *shown, env.rules.where_hides_aliases ? none : named, outer);
      if (s->having) check(*s->having, *shown, env.rules.having_hides_aliases ? none : named, outer);
      // A set operation's ORDER BY names its outputs.
      if (s == body.as<gsp::Select>())
        for (const gsp::OrderByItem& o : order_by)
          if (!one_output(o.expr)) check(o.expr, *shown, named, outer);
      if (s->group_by)
        for (const gsp::Expr& g : s->group_by->exprs)
          if (!(env.rules.group_by_outputs_first && one_output(g))) check(g, *shown, named, outer);
      if (refusal) return;
      // The subqueries of the items, WHERE and HAVING, which see this block's columns too.
      if (depth > kNestedCheckDepth) continue;
      Outer around = outer;
      around.push_back({&*shown, &none});
      const auto subqueries = [&](const gsp::Expr& e, const std::set<std::string>& aliases) {
        around.back().aliases = &aliases;
        walk_operands(e, Walk::Expression, [&](const gsp::Expr& x) {
          const gsp::Query* q = nullptr;
          if (const auto* sq = x.as<gsp::Subquery>()) q = sq->query.get();
          if (const auto* ex = x.as<gsp::Exists>()) q = ex->subquery.get();
          if (const auto* in = x.as<gsp::InSubquery>()) q = in->subquery.get();
          if (!q) return false;
          if (!refusal && !q->with) vernatic::maybe_grow([&] { check_body(q->body, q->order_by, depth + 1, around); });
          return true;
        });
      };
      for (const gsp::SelectItem& item : s->projection)
        if (!is_wildcard(item)) subqueries(item.expr, env.rules.item_subqueries_see_aliases ? named : none);
      if (s->selection) subqueries(*s->selection, env.rules.where_hides_aliases ? none : named);
      std::set<std::string> grouped;
      if (s->group_by && env.rules.having_subqueries_see_grouped_aliases)
        for (const gsp::Expr& g : s->group_by->exprs)
          if (const auto* id = g.as<gsp::Identifier>(); id && named.count(lower(id->ident.value)))
            grouped.insert(lower(id->ident.value));
      if (s->having)
        subqueries(*s->having, env.rules.having_hides_aliases                   ? none
                               : env.rules.having_subqueries_see_grouped_aliases ? grouped
                                                                                 : named);
      if (refusal) return;
    }
    if (depth > kNestedCheckDepth) return;
    const auto nested = [&](const gsp::TableFactor& r, bool first) {
      const gsp::DerivedTable* d = as_derived(r);
      // A body with WITH queries of its own names relations only it knows; where a derived table
      // sees the relations before it, only the first is read alone.
      if (refusal || !d || d->lateral || d->subquery->with || (env.rules.derived_tables_see_outer && !first)) return;
      vernatic::maybe_grow([&] { check_body(d->subquery->body, d->subquery->order_by, depth + 1, outer); });
    };
    for (const gsp::Select* s : branches)
      for (const gsp::TableWithJoins& item : s->from) {
        nested(item.relation, &item == &s->from.front());
        // What an APPLY joins reads the relations before it.
        for (const gsp::Join& j : item.joins)
          if (!gsp::join_operator_facts(j.op).lateral) nested(j.relation, false);
      }
  };
  const gsp::Query& written = ctx.whole_query();
  check_body(ctx.whole_body(), written.order_by, 0, {});
  // The WITH queries, which see the ones before them as relations and no other.
  if (written.with)
    for (const gsp::Cte& c : written.with->ctes)
      if (!refusal && c.query && !c.query->with) check_body(c.query->body, c.query->order_by, 1, {});
  // What such a name read is no column of a schema table that lacks it, whichever relation the
  // earlier phases took it for.
  if (!refusal && !read_elsewhere.empty()) {
    std::set<std::string> invented;
    for (const std::string& n : read_elsewhere)
      for (const auto& [table, columns] : b.schema.tables())
        if (!b.schema.has_column(table, n)) invented.insert(env.key(table, n));
    b.column_dict.for_each([&](const std::string&, SourceSet& sources) {
      std::erase_if(sources, [&](const std::string& k) { return invented.count(k) > 0; });
    });
  }
  if (!refusal) return;
  b.thread_errors.emplace_back("", *refusal);
  // A column that is not there reads nothing; an ambiguous one reads one of its candidates.
  b.refused = missing;
}

void merge_set_operation_branches(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  Env env = b.env();
  OutputMap& dict = b.column_dict;
  bool unequal = false;
  const auto branches = branch_places(ctx, env, &unequal);
  if (unequal) {
    b.thread_errors.emplace_back("", "each " + set_operator_name(ctx.whole_body()) + " query must have the same number of columns");
    b.refused = true;
    return;
  }
  if (branches && !lone_stars_over_tables(ctx, b.schema)) {
    // Each output is the first branch's place; places of one name are kept apart at the end.
    const std::vector<BlockPlace>& first = branches->front();
    // Per output name: what the places of that name read, and whether each is a column or literal.
    std::map<std::string, std::pair<std::set<std::string>, bool>> placed;
    for (std::size_t i = 0; i < first.size(); ++i) {
      auto& [reads, whole] = placed.try_emplace(first[i].name, std::set<std::string>{}, true).first->second;
      for (const std::vector<BlockPlace>& branch : *branches) {
        reads.insert(branch[i].sources.begin(), branch[i].sources.end());
        whole = whole && branch[i].whole;
      }
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
      SourceSet& entry = dict[first[i].name];
      // A star the engine's records name whole (t2.*) is its columns now; a place every branch
      // fills with a column or a literal reads those columns only, whatever a name matched.
      std::erase_if(entry, [](const std::string& k) { return k.ends_with(".*") || k.ends_with(".\"*\""); });
      if (const auto& [reads, whole] = placed[first[i].name]; whole) {
        const auto& read = reads;
        std::erase_if(entry, [&read](const std::string& k) { return !read.count(k); });
      }
      for (const std::vector<BlockPlace>& branch : *branches)
        entry.insert(branch[i].sources.begin(), branch[i].sources.end());
      const std::set<std::string>& reads = placed[first[i].name].first;
      for (const std::vector<BlockPlace>& branch : *branches)
        std::erase_if(entry, [&](const std::string& k) { return branch[i].hidden.count(k) && !reads.count(k); });
    }
    return;
  }
  if (ctx.is_set_operation) {
    std::vector<const gsp::Select*> branches;
    collect_union_branches(ctx.body(), branches, false);
    const auto main_items = ctx.projection();
    for (const gsp::Select* branch : branches) {
      AliasMap aliases;
      SourceLists derived;
      ctx.select_scope(*branch, aliases, derived);
      bool has_expression = false;
      for (const gsp::SelectItem& item : branch->projection)
        if (is_expression_item(item)) has_expression = true;
      if (has_expression) {
        for (std::size_t i = 0; i < branch->projection.size(); ++i) {
          const gsp::SelectItem& item = branch->projection[i];
          if (is_expression_item(item)) {
            const gsp::SelectItem& named = i < main_items.size() ? main_items[i] : item;
            std::optional<std::string> name = select_item_name(named, i, b.fold());
            if (!name || *name == "*" || (name->size() >= 2 && name->ends_with(".*"))) continue;
            SourceSet* entry = dict.find(*name);
            if (!entry) continue;
            for (const ColumnRef& r : column_refs(item.expr, RefMode::All))
              for (std::string& k : resolve_ref_sources(r, aliases, env)) entry->insert(std::move(k));
            continue;
          }
          const std::set<std::string> excluded = wildcard_excluded_names({&item, 1}, b.fold());
          const std::string* relation = nullptr;
          if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard && !item.expr_qualifier &&
              !item.qualifier.parts.empty())
            relation = aliases.find(Fold::Unquoted, fold_name(item.qualifier.parts.back().value, b.fold()));
          if (relation) {
            attribute_table_columns(*relation, dict, env, excluded);
          } else {
            for (const auto& [alias, source] : aliases)
              if (source != kSubquery) attribute_table_columns(source, dict, env, excluded);
          }
        }
      } else {
        const std::set<std::string> excluded = wildcard_excluded_names(branch->projection, b.fold());
        for (const auto& [alias, source] : aliases) {
          if (source != kSubquery) {
            attribute_table_columns(source, dict, env, excluded);
            continue;
          }
          const auto* reads = derived.find(alias);
          if (!reads) continue;
          for (const std::string& n : *reads) {
            if (const ColumnMap* map = find_relation_columns(b.subquery_lineage, n)) {
              for (const auto& [column, keys] : *map) {
                const std::string c = fold_name(column, b.fold());
                if (excluded.count(c)) continue;
                if (SourceSet* entry = dict.find(c)) entry->insert(keys.begin(), keys.end());
              }
            } else if (const std::string* t = b.schema.resolve(n)) {
              for (const std::string& column : *b.schema.columns(*t)) {
                const std::string c = fold_name(column, b.fold());
                if (excluded.count(c)) continue;
                if (SourceSet* entry = dict.find(c)) entry->insert(b.key(*t, column));
              }
            }
          }
        }
      }
    }
  }
  if (const auto* s = ctx.body().as<gsp::Select>())
    for_each_relation(*s, [&](const gsp::TableFactor& r) { propagate_union_lineage(r, dict, env); });
}

namespace {

// The columns of the CTEs and derived tables under a wildcard whose expressions read no column.
void sourceless_columns_of_wildcard(const QueryContext& ctx, const gsp::Select& s, const gsp::SelectItem& star,
                                    bool fold, std::vector<std::optional<std::string>>& out) {
  const std::string qualifier =
      star.kind == gsp::SelectItem::Kind::QualifiedWildcard ? unquoted_lower(wildcard_qualifier(star)) : "";
  const std::set<std::string> excluded = wildcard_excluded_names({&star, 1}, fold);
  for_each_relation(s, [&](const gsp::TableFactor& r) {
    const gsp::Query* query = nullptr;
    const gsp::TableAlias* alias = nullptr;
    std::string name;
    std::vector<const gsp::Ident*> listed;  // the column names the definition gives
    if (const auto* d = as_derived(r)) {
      query = d->subquery.get();
      alias = d->alias ? &*d->alias : nullptr;
    } else if (const auto* t = r.as<gsp::NamedTable>(); t && t->name.parts.size() == 1 && ctx.main_query->with) {
      for (const gsp::Cte& cte : ctx.main_query->with->ctes)
        if (unquoted_lower(cte.alias.value) == unquoted_lower(t->name.parts[0].value)) {
          query = cte.query.get();
          for (const gsp::CteColumn& c : cte.columns) listed.push_back(&c.name);
        }
      alias = t->alias ? &*t->alias : nullptr;
      name = t->name.parts[0].value;
    }
    if (!query) return;
    if (alias) {
      name = alias->name.value;
      if (!alias->columns.empty()) listed.clear();
      for (const gsp::TableAliasColumn& c : alias->columns) listed.push_back(&c.name);
    }
    if (!qualifier.empty() && unquoted_lower(name) != qualifier) return;
    const gsp::Select* inner = first_select(query->body);
    if (!inner) return;
    for (std::size_t i = 0; i < inner->projection.size(); ++i) {
      const gsp::SelectItem& item = inner->projection[i];
      if (is_wildcard(item)) return;  // the places after it are not known
      if (!column_refs(item.expr, RefMode::All).empty()) continue;
      std::optional<std::string> column =
          i < listed.size() ? fold_name(listed[i]->value, fold) : select_item_name(item, i, fold);
      if (column && !excluded.count(*column)) out.push_back(std::move(column));
    }
  });
}

}  // namespace

namespace {

// One place of the main projection: the name the engine gives it, its key in the output map
// (none where a later place of a name reads no single relation), and the sources it reads,
// compared. A set operation's place reads what each branch's item in that place reads.
struct Place {
  std::string name;
  std::optional<std::string> key;
  std::set<std::string> own;
};




std::optional<std::vector<Place>> output_places(Build& b) {
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  const auto items = ctx.projection();
  std::vector<Place> out;
  if (const auto branches = branch_places(ctx, env)) {
    std::set<std::string> seen;
    const std::vector<BlockPlace>& first = branches->front();
    for (std::size_t i = 0; i < first.size(); ++i) {
      Place p{first[i].name, first[i].name, {}};
      if (!seen.insert(lower(p.name)).second)
        p.key = first[i].qualifier ? fold_name(*first[i].qualifier, b.fold()) + "." + p.name : place_key(i, p.name);
      for (const std::vector<BlockPlace>& branch : *branches)
        for (const std::string& s : branch[i].sources) p.own.insert(comparable_key(s));
      out.push_back(std::move(p));
    }
    return out;
  }
  if (std::any_of(items.begin(), items.end(), [](const gsp::SelectItem& i) { return is_wildcard(i); })) {
    std::optional<std::vector<PlacedOutput>> placed = placed_outputs(b);
    if (!placed) return std::nullopt;
    std::size_t item = 0;  // the item of the next named output
    for (PlacedOutput& o : *placed) {
      Place p{o.name, o.key, {}};
      if (o.from_wildcard) {
        for (const std::string& s : o.sources) p.own.insert(comparable_key(s));
      } else {
        while (item < items.size() && is_wildcard(items[item])) ++item;
        if (item == items.size()) return std::nullopt;
        add_own_sources(items[item++], ctx.alias_map, env, p.own, {});
      }
      out.push_back(std::move(p));
    }
    return out;
  }
  std::vector<const gsp::Select*> branches;
  collect_union_branches(ctx.body(), branches, true);
  if (branches.empty()) return std::nullopt;
  for (const gsp::Select* s : branches)
    if (s->projection.size() != items.size()) return std::nullopt;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<std::string> name = select_item_name(items[i], i, b.fold());
    if (!name) return std::nullopt;
    Place p{*name, *name, {}};
    if (!seen.insert(lower(*name)).second) {
      p.key = later_item_key(items[i], *name, b.fold());
      if (!p.key) p.key = place_key(i, *name);
    }
    out.push_back(std::move(p));
  }
  const bool one_block = branches.size() == 1 && ctx.body().as<gsp::Select>();
  for (const gsp::Select* s : branches) {
    AliasMap aliases;
    if (!one_block) {
      SourceLists derived;
      ctx.select_scope(*s, aliases, derived);
    }
    const std::vector<WildcardColumn> merged = merged_columns(*s, ctx, env);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (is_wildcard(s->projection[i])) return std::nullopt;
      add_own_sources(s->projection[i], one_block ? ctx.alias_map : aliases, env, out[i].own, merged);
    }
  }
  return out;
}

}  // namespace

void split_outputs_of_one_name(Build& b, bool before_targets) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  // Under a column list the places go to its columns (apply_target_columns); else they are
  // keyed at the end, when every phase has added what it reads.
  if (before_targets == ctx.target_columns.empty() || (!before_targets && ctx.insert)) return;
  const std::optional<std::vector<Place>> places = output_places(b);
  if (!places) return;
  std::map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < places->size(); ++i) by_name[lower((*places)[i].name)].push_back(i);
  std::set<std::string> names;
  for (const Place& p : *places) names.insert(lower(p.name));
  for (const auto& [folded, group] : by_name) {
    if (group.size() < 2) continue;
    const std::string first = (*places)[group.front()].name;
    std::vector<std::string> keys{first};
    bool clean = true;
    for (std::size_t k = 1; k < group.size() && clean; ++k) {
      const std::optional<std::string>& key = (*places)[group[k]].key;
      if (!key || names.count(lower(*key)))
        clean = false;
      else
        keys.push_back(*key);
    }
    if (!clean) continue;
    // What the map holds for the name and the keys already apart (a star's), shared out by
    // the places that read it; left as it is where any source is not accounted for.
    SourceSet pool;
    for (const std::string& key : keys)
      if (const SourceSet* s = b.column_dict.find(key)) pool.insert(s->begin(), s->end());
    // Places that all read nothing (SELECT 1 AS a, 2 AS a) are outputs of their own as well.
    if (pool.empty() && std::any_of(group.begin(), group.end(), [&](std::size_t k) { return !(*places)[k].own.empty(); }))
      continue;
    std::vector<SourceSet> parts(group.size());
    for (const std::string& s : pool) {
      bool placed_somewhere = false;
      for (std::size_t k = 0; k < group.size(); ++k)
        for (const std::string& own : (*places)[group[k]].own)
          if (same_source(comparable_key(s), own, b.options)) {
            parts[k].insert(s);
            placed_somewhere = true;
            break;
          }
      if (!placed_somewhere) clean = false;
    }
    for (std::size_t k = 0; k < group.size(); ++k)
      if (!(*places)[group[k]].own.empty() && parts[k].empty()) clean = false;
    if (!clean) continue;
    for (std::size_t k = 1; k < group.size(); ++k) {
      for (const std::string& s : parts[k]) {
        if (auto lens = b.lens_map.find(first + '\0' + s); lens != b.lens_map.end())
          b.lens_map.emplace(keys[k] + '\0' + s, lens->second);
        if (b.secondary_dict)
          if (const SourceSet* direct = b.secondary_dict->find(first); direct && direct->count(s))
            (*b.secondary_dict)[keys[k]].insert(s);
      }
      b.column_dict[keys[k]] = std::move(parts[k]);
    }
    if (b.secondary_dict)
      if (SourceSet* direct = b.secondary_dict->find(first))
        std::erase_if(*direct, [&](const std::string& s) { return !parts[0].count(s); });
    b.column_dict[first] = std::move(parts[0]);
  }
}

void list_outputs_reading_no_column(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  // An INSERT without a column list keeps only its target's columns (apply_target_columns).
  if (ctx.insert && ctx.target_columns.empty()) return;
  const auto items = ctx.projection();
  std::vector<std::optional<std::string>> outputs;
  if (std::any_of(items.begin(), items.end(), [](const gsp::SelectItem& i) { return is_wildcard(i); })) {
    // The columns a wildcard expands to come with their sources, but for those of a CTE or a
    // derived table that read no column.
    if (const std::optional<std::vector<PlacedOutput>> placed = placed_outputs(b)) {
      for (const PlacedOutput& o : *placed) outputs.push_back(o.key);
    } else {
      // Their places among the others are not known.
      const gsp::Select* s = ctx.body().as<gsp::Select>();
      if (!s || !ctx.target_columns.empty()) return;
      for (const gsp::SelectItem& item : items)
        if (is_wildcard(item)) sourceless_columns_of_wildcard(ctx, *s, item, b.fold(), outputs);
    }
  } else {
    for (std::size_t i = 0; i < items.size(); ++i) outputs.push_back(select_item_name(items[i], i, b.fold()));
  }
  if (!ctx.target_columns.empty()) {
    outputs.resize(std::min(outputs.size(), ctx.target_columns.size()));
    for (std::size_t i = 0; i < outputs.size(); ++i) outputs[i] = fold_name(ctx.target_columns[i], b.fold());
  }
  std::set<std::string> held;
  b.column_dict.for_each([&](const std::string& k, const SourceSet&) { held.insert(lower(k)); });
  for (const std::optional<std::string>& name : outputs)
    if (name && held.insert(lower(*name)).second) b.column_dict[*name];
}

void apply_target_columns(Build& b) {
  if (!b.ctx) return;
  QueryContext& ctx = *b.ctx;
  OutputMap& dict = b.column_dict;
  if (!ctx.target_columns.empty()) {
    std::vector<std::string> outputs;
    std::vector<std::string> names;  // the name the engine gives each place, where its key differs
    const auto items = ctx.projection();
    const bool wildcard = std::any_of(items.begin(), items.end(), [](const gsp::SelectItem& i) { return is_wildcard(i); });
    std::optional<std::vector<PlacedOutput>> placed;
    if (wildcard) placed = placed_outputs(b);
    // A set operation's places are its branches' (a star standing for its columns), by place.
    std::optional<std::vector<Place>> places = ctx.is_set_operation ? output_places(b) : std::nullopt;
    if (places) {
      for (const Place& p : *places) {
        outputs.push_back(p.key.value_or(p.name));
        names.push_back(p.name);
      }
    } else if (placed) {
      // A wildcard stands for the columns it expands to, in their places.
      for (const PlacedOutput& o : *placed) {
        outputs.push_back(o.key);
        names.push_back(o.name);
      }
    } else if (const gsp::Select* s = wildcard ? ctx.body().as<gsp::Select>() : nullptr) {
      Env env = b.env();
      for (OutputColumn& c : select_output_columns(*s, env, 0)) outputs.push_back(fold_name(c.name, b.fold()));
    } else {
      // A later item of an earlier one's name under its own key, where they were kept apart.
      std::set<std::string> seen;
      for (std::size_t i = 0; i < items.size(); ++i) {
        std::optional<std::string> n = select_item_name(items[i], i, b.fold());
        if (!n) continue;
        names.resize(outputs.size());
        names.push_back(*n);
        if (!seen.insert(lower(*n)).second) {
          if (std::optional<std::string> key = later_item_key(items[i], *n, b.fold()); key && dict.find(*key))
            n = std::move(key);
          else if (dict.find(place_key(i, *n)))
            n = place_key(i, *n);
        }
        outputs.push_back(std::move(*n));
      }
    }
    if (outputs.empty()) return;
    // The engine refuses a source whose places do not match the columns it fills; a column
    // left out of a list of the target's own is filled by its default.
    const bool listed = ctx.insert && !ctx.insert->columns.empty();
    const bool known = places || placed || !wildcard;
    if (ctx.insert && known && (outputs.size() > ctx.target_columns.size() || (listed && outputs.size() < ctx.target_columns.size()))) {
      b.thread_errors.emplace_back("", outputs.size() > ctx.target_columns.size()
                                           ? "INSERT has more expressions than target columns"
                                           : "INSERT has more target columns than expressions");
      b.refused = true;
      return;
    }
    if (!ctx.insert && known) {
      // A view's or a created table's list names its first columns; the rest keep the names the
      // query gives them.
      if (outputs.size() < ctx.target_columns.size()) {
        b.thread_errors.emplace_back("", std::string(ctx.names_beyond_places));
        b.refused = true;
        return;
      }
      const DialectRules rules = b.env().rules;
      std::optional<std::string> refusal;
      std::set<std::string> listed;
      for (const std::string& t : ctx.target_columns)
        if (!listed.insert(lower(t)).second && !(ctx.view && rules.view_list_repeats)) {
          refusal = "column \"" + t + "\" specified more than once";
          break;
        }
      if (!refusal && ctx.view && rules.view_list_names_every_place && outputs.size() > ctx.target_columns.size())
        refusal = "View's SELECT and view's field list have different column counts";
      if (refusal) {
        b.thread_errors.emplace_back("", *refusal);
        b.refused = true;
        return;
      }
      std::set<std::string> taken;
      for (const std::string& t : ctx.target_columns) taken.insert(lower(t));
      for (std::size_t i = ctx.target_columns.size(); i < outputs.size(); ++i) {
        const bool named = i < names.size() && !names[i].empty() && !taken.count(lower(names[i]));
        ctx.target_columns.push_back(named ? names[i] : outputs[i]);
        taken.insert(lower(ctx.target_columns.back()));
      }
    }
    std::vector<std::string> targets;
    std::set<std::string> target_set;
    std::unordered_map<std::string, std::string> rename;
    for (std::size_t i = 0; i < ctx.target_columns.size(); ++i) {
      targets.push_back(fold_name(ctx.target_columns[i], b.fold()));
      target_set.insert(targets.back());
      if (i < outputs.size() && outputs[i] != targets.back()) rename[outputs[i]] = targets.back();
    }
    ctx.output_targets = rename;
    if (rename.empty()) {
      for (const std::string& k : dict.keys())
        if (!target_set.count(k)) dict.erase(k);
      return;
    }
    OutputMap renamed;
    for (std::size_t i = 0; i < targets.size() && i < outputs.size(); ++i)
      if (const SourceSet* s = dict.find(outputs[i])) renamed[targets[i]].insert(s->begin(), s->end());
    for (const std::string& t : targets)
      if (!renamed.contains(t))
        if (const SourceSet* s = dict.find(t)) renamed[t] = *s;
    for (const std::string& t : targets) {
      if (renamed.contains(t)) continue;
      const std::string wanted = lower(t);
      std::optional<SourceSet> found;
      dict.for_each([&](const std::string& k, const SourceSet& s) {
        if (!found && lower(k) == wanted) found = s;
      });
      if (found) renamed[t] = std::move(*found);
    }
    dict = std::move(renamed);
    return;
  }
}

namespace {

// The sources a REPLACE element's expression reads.
SourceSet replace_element_sources(const gsp::Expr& e, const AliasMap& aliases, const Env& env) {
  SourceSet out;
  for (const ColumnRef& r : column_refs(e, env.values_only ? RefMode::ValuesOnly : RefMode::NoWindow))
    for (std::string& k : resolve_ref_sources(r, aliases, env)) out.insert(std::move(k));
  return out;
}

}  // namespace

void apply_wildcard_options(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  OutputMap& dict = b.column_dict;
  const auto items = ctx.projection();

  std::vector<std::string> patterns;
  for (const gsp::SelectItem& item : items)
    if (is_wildcard(item) && item.options.ilike) patterns.push_back(item.options.ilike->unquoted());
  if (!patterns.empty() && !dict.empty())
    for (const std::string& k : dict.keys()) {
      bool keep = false;
      for (const std::string& p : patterns)
        if (ilike_match(k, p)) {
          keep = true;
          break;
        }
      if (!keep) dict.erase(k);
    }

  const std::set<std::string> excluded = wildcard_excluded_names(items, b.fold());
  std::set<std::string> kept;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (is_expression_item(items[i]))
      if (auto n = select_item_name(items[i], i, b.fold())) kept.insert(*n);
  for (const std::string& n : excluded)
    if (!kept.count(n)) dict.erase(n);

  for (const gsp::SelectItem& item : items) {
    if (!is_wildcard(item)) continue;
    for (const auto& element : item.options.replace) {
      const std::string column = fold_name(element.column.value, b.fold());
      if (SourceSet* entry = dict.find(column)) *entry = replace_element_sources(element.expr, ctx.alias_map, env);
    }
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (!is_expression_item(item)) continue;
    std::optional<std::string> name = select_item_name(item, i, b.fold());
    if (!name) continue;
    SourceSet filter_only;
    collect_exists_columns(item.expr, env, filter_only);
    if (filter_only.empty()) continue;
    for (const ColumnRef& r : column_refs(item.expr, RefMode::All)) {
      if (r.qualifier) filter_only.erase(b.key(*r.qualifier, r.name));
      for (const std::string& k : resolve_ref_sources(r, ctx.alias_map, env)) filter_only.erase(k);
    }
    if (SourceSet* entry = dict.find(*name))
      for (const std::string& k : filter_only) entry->erase(k);
  }
}

namespace {

std::string_view trim_ascii_space(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t cp = base::decode_utf8(text, i);
    if (base::is_white_space(cp)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string_view trim_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  while (!s.empty() && s.back() == ',') s.remove_suffix(1);
  return s;
}

}  // namespace

void qualified_wildcard_text(Build& b) {
  const std::string& text = b.sql_text;
  const std::string copy = search_copy(text);
  const std::size_t select = copy.find("select");
  if (select == std::string::npos) return;
  const std::size_t list = select + 6;
  const std::size_t from = copy.find(" from ", list);
  if (from == std::string::npos) return;
  std::vector<std::string> qualifiers;
  std::string_view piece_source(text.data() + list, from - list);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = piece_source.find(',', start);
    std::string_view piece =
        trim_ascii_space(piece_source.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (piece.size() >= 2 && piece.ends_with(".*")) {
      std::string_view q = trim_ascii_space(piece.substr(0, piece.size() - 2));
      if (!q.empty()) qualifiers.emplace_back(q);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (qualifiers.empty() || !b.column_dict.contains("*")) return;

  static const std::set<std::string, std::less<>> kStops = {"using", "where", "right", "inner", "outer",
                                                            "cross", "join",  "left",  "full",  "on"};
  std::map<std::string, std::string> aliases;
  const auto words = split_white_space(text);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string_view w = trim_commas(words[i]);
    if (w.size() != 4 || !(equals_ascii_ci(w, "join") || equals_ascii_ci(w, "from"))) continue;
    const std::string table(trim_quote_chars(trim_commas(words[i + 1])));
    if (i + 2 >= words.size()) {
      aliases[table] = table;
      continue;
    }
    const std::string_view next = trim_commas(words[i + 2]);
    if (kStops.count(base::ascii_lower(next)))
      aliases[table] = table;
    else
      aliases[std::string(trim_quote_chars(next))] = table;
  }
  b.column_dict.erase("*");
  for (const std::string& q : qualifiers) {
    std::string table = q;
    const std::string wanted = unquoted_lower(q);
    for (const auto& [alias, t] : aliases)
      if (unquoted_lower(alias) == wanted) {
        table = t;
        break;
      }
    const std::string* resolved = b.schema.resolve(table);
    if (!resolved) continue;
    for (const std::string& c : *b.schema.columns(*resolved))
      b.column_dict[fold_name(c, b.fold())].insert(b.key(*resolved, c));
  }
}

namespace {

// GROUP BY 2 (or +2) names the second projection item.
std::optional<std::uint64_t> ordinal(const gsp::Expr& e) {
  std::string text;
  if (const auto* v = e.as<gsp::Value>(); v && v->kind == gsp::ValueKind::Number) {
    text = v->text;
  } else if (const auto* u = e.as<gsp::UnaryOp>(); u && u->expr &&
             (u->op == gsp::UnaryOperator::Plus || u->op == gsp::UnaryOperator::Minus)) {
    const auto* v2 = u->expr->as<gsp::Value>();
    if (!v2 || v2->kind != gsp::ValueKind::Number) return std::nullopt;
    text = (u->op == gsp::UnaryOperator::Plus ? "+" : "-") + v2->text;
  } else {
    return std::nullopt;
  }
  if (text == "+" || text == "-") return std::nullopt;
  std::string_view digits(text);
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

void indirect_sources(Build& b) {
  if (!b.include_indirect()) return;
  if (b.ctx) {
    const QueryContext& ctx = *b.ctx;
    const Resolution res = b.resolution();
    SourceSet indirect;
    if (ctx.main_query->with)
      for (const gsp::Cte& cte : ctx.main_query->with->ctes) {
        if (!ctx.used_ctes.count(cte.alias.value)) continue;
        const AliasMap* scope = ctx.cte_alias_maps.find(cte.alias.value);
        collect_indirect_columns(cte.query->body, scope ? *scope : AliasMap{}, res, nullptr, indirect);
      }
    const AliasMap main_scope = ctx.body_scope(ctx.body());
    collect_indirect_columns(ctx.body(), main_scope, res, ctx.main_query, indirect);
    b.indirect_columns = std::move(indirect);
    if (const auto* s = ctx.body().as<gsp::Select>(); s && s->group_by && !s->group_by->all) {
      AliasMap aliases;
      SourceLists derived;
      ctx.select_scope(*s, aliases, derived);
      for (const gsp::Expr& g : s->group_by->exprs) {
        auto v = ordinal(g);
        if (!v || *v < 1 || *v > s->projection.size()) continue;
        const gsp::SelectItem& item = s->projection[*v - 1];
        if (!is_expression_item(item)) continue;
        for (const ColumnRef& r : column_refs(item.expr, RefMode::All))
          for (std::string& k : resolve_column_sources(r, aliases, res)) b.indirect_columns.insert(std::move(k));
      }
    }
  }
  b.secondary_dict = b.column_dict;
  if (!b.indirect_columns.empty())
    b.column_dict.for_each(
        [&](const std::string&, SourceSet& s) { s.insert(b.indirect_columns.begin(), b.indirect_columns.end()); });
}

namespace {

bool window_only_source(const std::set<std::string>& names, bool fold, const std::string& key) {
  const auto parts = split_dots(key);
  if (parts.size() < 2) return false;
  return names.count(fold_name(trim_double_quotes(parts.back()), fold)) != 0;
}

std::string lambda_part(std::string_view part) { return unquoted_lower(trim_quote_chars(part)); }

}  // namespace

namespace {

// The output an item's name stands for once a target's column list took its place.
std::optional<std::string> target_of_item(const QueryContext& ctx, std::optional<std::string> name) {
  if (name)
    if (auto it = ctx.output_targets.find(*name); it != ctx.output_targets.end()) return it->second;
  return name;
}

}  // namespace

// An item that reads one field of a WITH query's or derived table's column whose value is a record
// of known fields (a whole row, a struct of named fields) reads what that field reads alone.
void record_field_values(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  if (!ctx.body().as<gsp::Select>()) return;
  const Env env = b.env();
  const auto items = ctx.projection();
  // Items of one name are apart only at the end; a star may show the name too.
  std::map<std::string, std::size_t> named;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (std::optional<std::string> name = select_item_name(items[i], i, b.fold()); name || is_wildcard(items[i]))
      ++named[is_wildcard(items[i]) ? std::string("*") : lower(*name)];
  if (named.count("*")) return;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_wildcard(items[i])) continue;
    const gsp::Expr* x = &items[i].expr;
    while (const auto* n = x->as<gsp::Nested>()) x = n->expr.get();
    const auto* access = x->as<gsp::CompoundFieldAccess>();
    if (!access || access->chain.size() != 1 || access->chain[0].kind != gsp::AccessElement::Kind::Dot) continue;
    const gsp::Expr* root = access->root.get();
    while (const auto* n = root ? root->as<gsp::Nested>() : nullptr) root = n->expr.get();
    if (!root) continue;
    std::string column;
    std::vector<std::string> relations;  // those the column may stand in
    if (const auto* id = root->as<gsp::Identifier>()) {
      column = id->ident.value;
      for (const auto& [alias, relation] : ctx.alias_map) relations.push_back(relation == kSubquery ? alias : relation);
    } else if (const auto* c = root->as<gsp::CompoundIdentifier>(); c && c->parts.size() == 2) {
      column = c->parts[1].value;
      const std::string* relation = ctx.alias_map.find(Fold::Unquoted, c->parts[0].value);
      if (!relation) continue;
      relations.push_back(*relation == kSubquery ? c->parts[0].value : *relation);
    } else {
      continue;
    }
    const SourceSet* found = nullptr;
    std::size_t count = 0;
    for (const std::string& r : relations) {
      // A stored table beside that shows the name too leaves it ambiguous, which the refusals of
      // names report.
      const ColumnMap* map = find_relation_columns(b.subquery_lineage, r);
      if (!map || !find_column(*map, column)) continue;
      ++count;
      found = record_field_sources(env, r, column, access->chain[0].field.value);
    }
    if (count != 1 || !found) continue;
    const std::optional<std::string> own = select_item_name(items[i], i, b.fold());
    if (!own || named[lower(*own)] != 1) continue;
    const std::optional<std::string> name = target_of_item(ctx, own);
    if (!name) continue;
    b.column_dict[*name] = *found;
  }
}

void refine_projection_items(Build& b) {
  if (!b.ctx) return;
  const QueryContext& ctx = *b.ctx;
  const Env env = b.env();
  const Resolution res = b.resolution();
  OutputMap& dict = b.column_dict;
  const auto items = ctx.projection();
  std::map<std::string, std::set<std::string>> window_only;
  auto add_to = [&](const std::string& n, const SourceSet& s) {
    if (!s.empty()) dict[n].insert(s.begin(), s.end());
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (!is_expression_item(item)) continue;
    std::optional<std::string> name = target_of_item(ctx, select_item_name(item, i, b.fold()));
    if (!name) continue;
    const ColumnRefs all = column_refs(item.expr, RefMode::All);
    const ColumnRefs plain = column_refs(item.expr, RefMode::NoWindow);
    SourceSet s1, s2;
    collect_in_subquery_columns(item.expr, res, s1);
    add_to(*name, s1);
    collect_expression_subqueries(item.expr, ctx.alias_map, res, s2);
    add_to(*name, s2);
    if (!plain.empty()) {
      std::set<std::string> a, bnames;
      for (const ColumnRef& r : all) a.insert(fold_name(r.name, b.fold()));
      for (const ColumnRef& r : plain) bnames.insert(fold_name(r.name, b.fold()));
      if (b.include_indirect()) {
        ColumnRefs partition;
        collect_window_partition_refs(item.expr, partition);
        SourceSet t;
        for (const ColumnRef& r : partition) {
          for (std::string& k : resolve_ref_sources(r, ctx.alias_map, env)) t.insert(std::move(k));
          bnames.insert(fold_name(r.name, b.fold()));
        }
        add_to(*name, t);
      }
      std::set<std::string> w;
      for (const std::string& n : a)
        if (!bnames.count(n)) w.insert(n);
      if (!w.empty()) window_only[*name] = std::move(w);
    } else {
      SourceSet t;
      for (const ColumnRef& r : all)
        for (std::string& k : resolve_ref_sources(r, ctx.alias_map, env)) t.insert(std::move(k));
      add_to(*name, t);
    }
  }
  dict.for_each([&](const std::string& k, SourceSet& v) {
    auto it = window_only.find(k);
    if (it == window_only.end()) return;
    std::vector<std::string> only;
    for (const std::string& s : v)
      if (window_only_source(it->second, b.fold(), s)) only.push_back(s);
    if (!only.empty() && only.size() < v.size())
      for (const std::string& s : only) v.erase(s);
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (!is_expression_item(item)) continue;
    std::optional<std::string> name = target_of_item(ctx, select_item_name(item, i, b.fold()));
    if (!name) continue;
    std::set<std::string> params;
    collect_lambda_params(item.expr, params);
    SourceSet* entry = dict.find(*name);
    if (params.empty() || !entry) continue;
    for (auto it = entry->begin(); it != entry->end();) {
      const auto parts = split_dots(*it);
      const bool column_is_param = params.count(lambda_part(parts.back())) != 0;
      const bool table_is_param = parts.size() >= 2 && params.count(unquoted_lower(parts[parts.size() - 2])) != 0;
      it = column_is_param || table_is_param ? entry->erase(it) : std::next(it);
    }
  }
}

namespace {

bool is_walk_back_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_param_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '`' ||
         c == '"';
}

std::string_view trim_parameter(std::string_view p) { return trim_quote_chars(base::trim_white_space(p)); }

// Whether `word` occurs in `text` with no letter, digit or "_" on either side (ASCII case ignored).
bool contains_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  const std::string t = base::ascii_lower(text), w = base::ascii_lower(word);
  auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
    const bool before = at == 0 || !word_char(t[at - 1]);
    const bool after = at + w.size() >= t.size() || !word_char(t[at + w.size()]);
    if (before && after) return true;
  }
  return false;
}

// The lambda parameters of the expression text[start, end) that its bodies use. A parameter
// list whose "(" lies before the expression's start (its commas cut the expression short) is
// read from the whole text.
void lambda_params_in(std::string_view text, std::size_t start, std::size_t end, std::set<std::string>& out) {
  const std::string_view expression = text.substr(start, end - start);
  for (std::size_t arrow = expression.find("->"); arrow != std::string_view::npos;
       arrow = expression.find("->", arrow + 2)) {
    const std::size_t after = arrow + 2;
    if (after < expression.size() && expression[after] == '>') continue;
    std::size_t k = after;
    while (k < expression.size()) {
      std::size_t next = k;
      if (!base::is_white_space(base::decode_utf8(expression, next))) break;
      k = next;
    }
    if (k < expression.size() && (expression[k] == '\'' || (expression[k] >= '0' && expression[k] <= '9'))) continue;
    const std::string_view body = expression.substr(after);
    std::size_t last = start + arrow;  // in `text`
    while (last > 0 && is_walk_back_space(text[last - 1])) --last;
    if (last == 0) continue;
    std::vector<std::string_view> params;
    if (text[last - 1] == ')') {
      int depth = 0;
      std::size_t open = std::string_view::npos;
      for (std::size_t i = last; i-- > 0;) {
        if (text[i] == ')') ++depth;
        if (text[i] == '(' && --depth == 0) {
          open = i;
          break;
        }
      }
      if (open == std::string_view::npos) continue;  // no opening parenthesis: no parameter list
      std::string_view inside = text.substr(open + 1, last - 1 - (open + 1));
      for (std::size_t s = 0;;) {
        const std::size_t comma = inside.find(',', s);
        params.push_back(trim_parameter(inside.substr(s, comma == std::string_view::npos ? std::string_view::npos : comma - s)));
        if (comma == std::string_view::npos) break;
        s = comma + 1;
      }
    } else if (last > start) {
      std::size_t begin = last;
      while (begin > start && is_param_char(text[begin - 1])) --begin;
      params.push_back(trim_parameter(text.substr(begin, last - begin)));
    }
    for (std::string_view p : params)
      if (!p.empty() && contains_word(body, p)) out.insert(unquoted_lower(p));
  }
}

}  // namespace

namespace {

// Every " as " of the text, found once, with where the expression it names starts (after the
// last comma before it, else after the last SELECT, else at the text's start) and, lazily, the
// lambda parameters of that expression. Looked up by the text that follows " as ", so that each
// output costs a hash probe instead of a search of the whole text.
class AliasOccurrences {
 public:
  AliasOccurrences(const std::string& text, std::size_t longest_name) : text_(text), copy_(search_copy(text)) {
    std::size_t last_comma = std::string::npos, last_select = std::string::npos;
    for (std::size_t i = 0; i < copy_.size(); ++i) {
      if (copy_.compare(i, 4, " as ") == 0) {
        Occurrence o;
        o.at = i;
        o.start = last_comma != std::string::npos ? last_comma + 1 : last_select != std::string::npos ? last_select + 6 : 0;
        const std::size_t index = occurrences_.size();
        occurrences_.push_back(o);
        // Every prefix of what follows, up to the longest name in quotes: the plain pattern has
        // no end check, so "as total_amount" names "total" too.
        const std::size_t from = i + 4;
        for (std::size_t n = 1; n <= longest_name + 2 && from + n <= copy_.size(); ++n) {
          const char c = copy_[from + n - 1];
          if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
          by_prefix_[copy_.substr(from, n)].push_back(index);
        }
      }
      if (copy_[i] == ',') last_comma = i;
      if (copy_.compare(i, 6, "select") == 0) last_select = i;
    }
  }

  // The parameters of the expressions named " as " + one of the patterns.
  void params_for(const std::vector<std::string>& patterns, std::set<std::string>& out) {
    for (const std::string& p : patterns) {
      auto it = by_prefix_.find(p);
      if (it == by_prefix_.end()) continue;
      for (std::size_t index : it->second) {
        Occurrence& o = occurrences_[index];
        if (!o.read) {
          lambda_params_in(text_, o.start, o.at, o.params);
          o.read = true;
        }
        out.insert(o.params.begin(), o.params.end());
      }
    }
  }

  // A name with white space in it is looked for the slow way.
  void params_by_search(const std::vector<std::string>& patterns, std::set<std::string>& out) const {
    for (const std::string& p : patterns) {
      const std::string pattern = " as " + p;
      for (std::size_t at = copy_.find(pattern); at != std::string::npos; at = copy_.find(pattern, at + pattern.size())) {
        std::size_t start = 0;
        if (const std::size_t comma = copy_.rfind(',', at); comma != std::string::npos) {
          start = comma + 1;
        } else if (const std::size_t sel = copy_.rfind("select", at); sel != std::string::npos) {
          start = sel + 6;
        }
        lambda_params_in(text_, start, at, out);
      }
    }
  }

 private:
  struct Occurrence {
    std::size_t at = 0, start = 0;
    bool read = false;
    std::set<std::string> params;
  };
  const std::string& text_;
  const std::string copy_;
  std::vector<Occurrence> occurrences_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_prefix_;
};

}  // namespace

void lambda_parameters_in_text(Build& b) {
  if (b.column_dict.empty()) return;
  std::size_t longest = 0;
  b.column_dict.for_each([&](const std::string& k, const SourceSet&) { longest = std::max(longest, k.size()); });
  AliasOccurrences occurrences(b.sql_text, longest);
  b.column_dict.for_each([&](const std::string& k, SourceSet& sources) {
    std::set<std::string> params;
    const std::string name = search_copy(k);
    const std::vector<std::string> patterns = {name, "\"" + name + "\"", "`" + name + "`", "[" + name + "]"};
    if (name.find_first_of(" \t\n\r") != std::string::npos)
      occurrences.params_by_search(patterns, params);
    else
      occurrences.params_for(patterns, params);
    if (params.empty()) return;
    for (auto it = sources.begin(); it != sources.end();)
      it = params.count(lambda_part(last_part(*it))) ? sources.erase(it) : std::next(it);
  });
}

}  // namespace quorlane::lineage

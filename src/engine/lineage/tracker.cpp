/*
 * Parses SQL texts and records for each statement the tables read and written, the output columns,
 * and the edges from source to target columns. track opens an Arena for a statement, track_in sets
 * up a Context and Lists, and a Walk fills the lists, resolving names through frames of CTEs. With
 * a collector set, the same Walk works out the columns of a CTE or derived table instead.
 * Statements must run in order, since track_lineage adds what each one makes to a working schema
 * that the next one reads. Dependency order and impact map come last, from the finished records.
 */
#include "engine/lineage/tracker.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/lineage/names.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage::tracker {
namespace {

// Counts up for the life of the thread and is not reset here, so the cost of one call is the
// difference between two readings.
thread_local std::uint64_t t_work_units = 0;

// One output column of a CTE or derived table. `sources` already names the columns at the far end
// of the chain, so a reader of the column copies them instead of walking the query again.
struct Derived {
  std::string name;
  std::vector<ColumnRef> sources;
  std::string transform;
};
using DerivedList = std::vector<Derived>;

using AliasMap = std::map<std::string, std::string>;  // exact alias -> table

struct Frame;

// A CTE, its columns worked out once per call from where it is defined.
struct CteEntry {
  const gsp::Cte* cte = nullptr;
  // This is the frame of the CTE's own WITH clause, not of the place that names it, so its body
  // sees its sibling CTEs and the frames further out.
  const Frame* defined_in = nullptr;
  bool in_progress = false;  // its own body is being read: its name means another relation there
  // A flag of its own, because an empty column list can be a finished result.
  bool computed = false;
  DerivedList columns;
};

// The CTEs one WITH clause defines, over the frame around the query that holds it. A name is
// looked up from the innermost frame outwards, so nothing is copied from level to level.
struct Frame {
  const Frame* parent = nullptr;
  std::unordered_map<std::string, CteEntry*> ctes;  // lower-cased name
};

// Everything one tracked statement shares: the frames and CTEs of its queries, the columns of
// its derived tables, and the CTEs whose tables its record already lists.
struct Arena {
  // Frames and entries are held by pointer elsewhere, and a deque keeps its elements in place when
  // more are added at the end. A vector would leave those pointers dangling as it grew.
  std::deque<Frame> frames;
  std::deque<CteEntry> entries;
  // Keyed by the query node's address, so the syntax tree must outlive the arena. One frame per
  // query also means one CteEntry per CTE, which is what lets computed columns be shared.
  std::unordered_map<const gsp::Query*, const Frame*> query_frames;
  // The frame is part of the key because the same text can read different CTEs from different
  // surroundings.
  std::map<std::pair<const gsp::Query*, const Frame*>, DerivedList> derived;
  std::unordered_set<const CteEntry*> expanded;
};

// The frame a query's own body sees: the one around it, with its WITH clause's CTEs over it.
const Frame* frame_for(const gsp::Query& q, const Frame* around, Arena& arena) {
  // Without a WITH clause no frame is made, and the query simply sees its surroundings.
  if (!q.with || q.with->ctes.empty()) return around;
  // A later visit gets the frame made on the first one, whatever `around` it passes.
  if (auto it = arena.query_frames.find(&q); it != arena.query_frames.end()) return it->second;
  Frame& f = arena.frames.emplace_back();
  f.parent = around;
  for (const auto& c : q.with->ctes) {
    ++t_work_units;
    CteEntry& e = arena.entries.emplace_back();
    e.cte = &c;
    e.defined_in = &f;
    // The whole clause is registered before any of its bodies is read. When two CTEs share a name,
    // the later one takes the place in the map.
    f.ctes[lower(c.alias.value)] = &e;
  }
  arena.query_frames.emplace(&q, &f);
  return &f;
}

// The CTE a one-part table name means at a frame; a CTE whose own body is being read does not
// mean itself there.
CteEntry* lookup(const Frame* frame, const std::string& name) {
  const std::string key = lower(name);
  for (const Frame* f = frame; f; f = f->parent) {
    ++t_work_units;
    // An entry in progress is passed over and the search goes on outwards. In `WITH t AS (SELECT a
    // FROM t) SELECT a FROM t`, the outer t finds the CTE, while the inner t finds nothing and so
    // stands for the table t.
    if (auto it = f->ctes.find(key); it != f->ctes.end() && !it->second->in_progress) return it->second;
  }
  return nullptr;
}

// What one walk fills. Each edge remembers the position of its output column, so that an
// INSERT can hand each target column the sources of the output in its position. A walk that
// collects the columns of a CTE or derived table keeps no tables: those are the top walk's.
struct Lists {
  std::vector<std::string> source_tables;
  std::vector<ColumnEdge> edges;
  // Runs parallel to `edges`: the two must be pushed together. Each value is an index into the
  // output columns of the branch that made the edge.
  std::vector<std::size_t> edge_output;
  std::vector<std::string> output_columns;
  // Not owned. Null marks the walk that records tables.
  DerivedList* collector = nullptr;
};

// What a walk reads names against. `aliases` and `arena` are references, so both must outlive it;
// `aliases` is shared by the SELECTs of one body, including both branches of a set operation.
// `target` is the table name that new edges point to.
struct Context {
  const schema::SchemaDefinition& schema;
  AliasMap& aliases;
  std::string target;
  const Frame* frame;
  Arena& arena;
};

// Keeps the order of first appearance, which a set would lose.
void add_unique(std::vector<ColumnRef>& v, const ColumnRef& r) {
  if (std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

// The table name must match exactly, although has_column ignores case in column names. Null means
// an unknown table; a known table without columns gives an empty vector.
const std::vector<schema::ColumnDef>* schema_columns(const schema::SchemaDefinition& s, const std::string& table) {
  auto it = s.tables.find(table);
  return it == s.tables.end() ? nullptr : &it->second.columns;
}

bool has_column(const schema::SchemaDefinition& s, const std::string& table, const std::string& column) {
  const auto* cols = schema_columns(s, table);
  return cols && std::any_of(cols->begin(), cols->end(),
                             [&](const schema::ColumnDef& c) { return equals_ascii_ci(c.name, column); });
}

// Column references and subqueries along the paths the walk follows: operators, parentheses,
// casts, positional call arguments, window specifications and CASE parts.
void scan(const gsp::Expr& e, const std::function<void(const std::optional<std::string>&, const std::string&)>& ref,
          const std::function<void(const gsp::Query&)>& query) {
  vernatic::maybe_grow([&] {
    if (const auto* id = e.as<gsp::Identifier>()) {
      ref(std::nullopt, id->ident.value);
    } else if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      // Only the last two parts count: `s.t.c` is reported as column c with qualifier t.
      if (c->parts.size() >= 2) ref(c->parts[c->parts.size() - 2].value, c->parts.back().value);
    } else if (const auto* b = e.as<gsp::BinaryOp>()) {
      if (b->left) scan(*b->left, ref, query);
      if (b->right) scan(*b->right, ref, query);
    } else if (const auto* u = e.as<gsp::UnaryOp>()) {
      if (u->expr) scan(*u->expr, ref, query);
    } else if (const auto* n = e.as<gsp::Nested>()) {
      if (n->expr) scan(*n->expr, ref, query);
    } else if (const auto* k = e.as<gsp::Cast>()) {
      if (k->expr) scan(*k->expr, ref, query);
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      // A subquery is handed to `query` and not entered, so the caller decides whether to collect
      // its tables or its edges.
      if (f->args.kind == gsp::FunctionArguments::Kind::Subquery && f->args.subquery) query(*f->args.subquery);
      for (const auto& a : f->args.list.args)
        if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
          scan(*a.arg.expr, ref, query);
      // Only a window written out in place is followed; the columns of its PARTITION BY and ORDER
      // BY become sources like the arguments.
      if (f->over && f->over->kind == gsp::WindowRef::Kind::Spec) {
        for (const auto& p : f->over->spec.partition_by) scan(p, ref, query);
        for (const auto& o : f->over->spec.order_by) scan(o.expr, ref, query);
      }
    } else if (const auto* cs = e.as<gsp::Case>()) {
      if (cs->operand) scan(*cs->operand, ref, query);
      for (const auto& w : cs->whens) {
        if (w.condition) scan(*w.condition, ref, query);
        if (w.result) scan(*w.result, ref, query);
      }
      if (cs->else_result) scan(*cs->else_result, ref, query);
    } else if (const auto* in = e.as<gsp::InSubquery>()) {
      if (in->subquery) query(*in->subquery);
    } else if (const auto* x = e.as<gsp::Exists>()) {
      if (x->subquery) query(*x->subquery);
    } else if (const auto* s = e.as<gsp::Subquery>()) {
      if (s->query) query(*s->query);
    }
  });
}

// A record together with the output position of each edge, which retarget needs and the public
// record does not carry.
struct Tracked {
  QueryLineage lineage;
  std::vector<std::size_t> edge_output;
};

// Declared ahead because the recursion runs both ways: expression_sources tracks a subquery
// through it, and it starts a new Walk. A null `target` makes the edges point to kOutputTable.
Tracked track_in(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema,
                 const Frame* around, Arena& arena);

// Reads one query body and appends to `lists_`. It holds references only, so the context and lists
// must outlive it. New walks are made for a nested query, which changes the frame, and for a right
// branch, which needs lists of its own.
class Walk {
 public:
  Walk(Context& ctx, Lists& lists) : ctx_(ctx), lists_(lists) {}

  void set_expr(const gsp::SetExpr& b) {
    vernatic::maybe_grow([&] {
      if (const auto* s = b.as<gsp::Select>()) {
        select(*s);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (!p->query) return;
        // Only the frame changes for a parenthesised or nested query: aliases, target and lists
        // stay the same, so its columns count as the outer body's own.
        Context inner{ctx_.schema, ctx_.aliases, ctx_.target, frame_for(*p->query, ctx_.frame, ctx_.arena),
                      ctx_.arena};
        Walk(inner, lists_).set_expr(p->query->body);
      } else if (const auto* op = b.as<gsp::SetOperation>()) {
        set_operation(*op);
      }
    });
  }

 private:
  bool top() const { return !lists_.collector; }

  // Walks the left branch into the caller's lists and the right one into separate lists, then
  // merges by position. The output names remain those of the left branch.
  void set_operation(const gsp::SetOperation& op) {
    const std::size_t collected = lists_.collector ? lists_.collector->size() : 0;
    if (op.left) set_expr(*op.left);
    const std::size_t left_names = lists_.output_columns.size();
    // Fresh lists make the right branch's positions start at 0, in line with the left's.
    Lists right;
    DerivedList right_collector;
    // The right walk gets a collector exactly when this one has one, so top() gives the same
    // answer in both and tables are recorded in the same mode.
    if (lists_.collector) right.collector = &right_collector;
    if (op.right) {
      Walk rw(ctx_, right);
      rw.set_expr(*op.right);
    }
    // Each right table read counts; the right branch's columns are the left's, by position.
    for (auto& t : right.source_tables) lists_.source_tables.push_back(std::move(t));
    if (lists_.collector) {
      const std::size_t added = lists_.collector->size() - collected;
      // Positions beyond the shorter side have no partner and are left as they are.
      for (std::size_t i = 0; i < right_collector.size() && i < added; ++i)
        for (const auto& s : right_collector[i].sources) add_unique((*lists_.collector)[collected + i].sources, s);
    }
    std::set<std::tuple<ColumnRef, ColumnRef, std::string>> kept;
    for (std::size_t i = 0; i < right.edges.size(); ++i) {
      ColumnEdge e = right.edges[i];
      std::size_t pos = right.edge_output[i];
      // For `SELECT a FROM t UNION SELECT b FROM u`, the right edge starts as u.b to b at position
      // 0. The left name at 0 is a, so it becomes u.b to a, next to t.a to a. A right column past
      // the left's last one keeps its own name.
      if (e.target.table == ctx_.target && pos < left_names) e.target.column = lists_.output_columns[pos];
      if (!kept.emplace(e.source, e.target, e.transform_type).second) continue;
      lists_.edges.push_back(std::move(e));
      lists_.edge_output.push_back(pos);
    }
  }

  // The tables a query reads, named in its FROM clauses and subqueries at any depth; a CTE it
  // names stands for the tables the CTE reads.
  void tables_read(const gsp::Query& q, const Frame* around) {
    vernatic::maybe_grow([&] {
      const Frame* frame = frame_for(q, around, ctx_.arena);
      // CTE queries are read whether or not the body names them. The `expanded` set keeps a later
      // mention from listing their tables through cte_tables a second time.
      if (q.with)
        for (const auto& c : q.with->ctes)
          if (c.query) tables_read(*c.query, frame);
      body_tables(q.body, frame);
    });
  }
  void body_tables(const gsp::SetExpr& b, const Frame* frame) {
    vernatic::maybe_grow([&] {
      if (const auto* s = b.as<gsp::Select>()) {
        for (const auto& t : s->from) {
          factor_tables(t.relation, frame);
          for (const auto& j : t.joins) factor_tables(j.relation, frame);
        }
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (p->query) tables_read(*p->query, frame);
      } else if (const auto* op = b.as<gsp::SetOperation>()) {
        if (op->left) body_tables(*op->left, frame);
        if (op->right) body_tables(*op->right, frame);
      }
    });
  }
  void factor_tables(const gsp::TableFactor& f, const Frame* frame) {
    ++t_work_units;
    if (const auto* n = f.as<gsp::NamedTable>()) {
      if (!n->name.last()) return;
      const std::string& name = n->name.last()->value;
      // Aliases met on the way are written to the shared map, so this has an effect beyond the
      // table list.
      if (n->alias) ctx_.aliases[n->alias->name.value] = name;
      // Only a one-part name can mean a CTE; `s.t` is a table even where a CTE t is in scope.
      if (n->name.parts.size() == 1)
        if (CteEntry* e = lookup(frame, name)) return cte_tables(*e);
      lists_.source_tables.push_back(name);
    } else if (const auto* d = f.as<gsp::DerivedTable>()) {
      if (d->alias) ctx_.aliases[d->alias->name.value] = "(subquery)";
      if (d->subquery) tables_read(*d->subquery, frame);
    } else if (const auto* nj = f.as<gsp::NestedJoin>()) {
      if (!nj->table) return;
      factor_tables(nj->table->relation, frame);
      for (const auto& j : nj->table->joins) factor_tables(j.relation, frame);
    }
  }

  // The tables behind a CTE, each CTE expanded once for the statement's record.
  void cte_tables(CteEntry& e) {
    // The insert both tests and marks, and it must come before the body is read. A second mention
    // of the CTE adds nothing.
    if (!e.cte->query || !ctx_.arena.expanded.insert(&e).second) return;
    const bool was = e.in_progress;
    // While the body is read, the CTE's own name must mean something else. The old value is put
    // back rather than false, so a mark set further up would survive.
    e.in_progress = true;
    tables_read(*e.cte->query, e.defined_in);
    e.in_progress = was;
  }

  // Worked out on the first request and kept in the entry. The reference stays valid because the
  // arena's deque does not move entries.
  const DerivedList& cte_columns(CteEntry& e) {
    // An entry still being read gives back its list as it stands, which keeps a loop from calling
    // collect again.
    if (e.computed || e.in_progress || !e.cte->query) return e.columns;
    e.in_progress = true;
    e.columns = collect(*e.cte->query, e.defined_in);
    // A column list renames by position and leaves the sources alone. `WITH c(x, y) AS (SELECT a,
    // b FROM t)` yields x from t.a and y from t.b; with only (x) the second column would stay b.
    for (std::size_t i = 0; i < e.cte->columns.size() && i < e.columns.size(); ++i)
      e.columns[i].name = e.cte->columns[i].name.value;
    e.in_progress = false;
    e.computed = true;
    return e.columns;
  }

  DerivedList derived_columns(const gsp::Query& q, const std::vector<std::string>& names) {
    auto key = std::pair{&q, ctx_.frame};
    auto it = ctx_.arena.derived.find(key);
    if (it == ctx_.arena.derived.end()) it = ctx_.arena.derived.emplace(key, collect(q, ctx_.frame)).first;
    // A copy is renamed, not the cached list: the alias's column names are not part of the key, so
    // the cache must keep the names the query itself gives.
    DerivedList records = it->second;
    for (std::size_t i = 0; i < names.size() && i < records.size(); ++i) records[i].name = names[i];
    return records;
  }

  // The output columns of a query with the sources each reads, from the frame around it.
  DerivedList collect(const gsp::Query& q, const Frame* around) {
    DerivedList records;
    AliasMap aliases;
    Context inner{ctx_.schema, aliases, std::string(kOutputTable), frame_for(q, around, ctx_.arena), ctx_.arena};
    Lists lists;
    lists.collector = &records;
    Walk(inner, lists).set_expr(q.body);
    return records;
  }

  // One relation of the FROM clause. With `table` set it is a plain table whose columns come from
  // the schema; without, it is a CTE or derived table and `derived` holds its columns.
  struct Entry {
    std::optional<std::string> table;
    DerivedList derived;
  };
  // A merged column's lower-cased name -> the entries whose value it shows.
  using Merged = std::map<std::string, std::vector<std::size_t>>;

  // Works in stages that build on each other: tables and aliases first, then the columns of CTEs
  // and derived tables, then one Entry per relation, then merged join columns and the default
  // table, and the projection last. An expression can be resolved only when all of these are
  // ready.
  void select(const gsp::Select& s) {
    ++t_work_units;
    std::vector<const gsp::TableFactor*> factors;
    for (const auto& t : s.from) {
      factors.push_back(&t.relation);
      for (const auto& j : t.joins) factors.push_back(&j.relation);
    }
    // Tables read, by the FROM clause and by subqueries of the projection.
    for (const auto* f : factors) {
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (!n->name.last()) continue;
        // CTE names land here too. track_in later takes out those that the query's own WITH clause
        // defines.
        if (top()) lists_.source_tables.push_back(n->name.last()->value);
        if (n->alias) ctx_.aliases[n->alias->name.value] = n->name.last()->value;
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        if (d->subquery && top()) tables_read(*d->subquery, ctx_.frame);
        if (d->alias) ctx_.aliases[d->alias->name.value] = "(subquery)";
      }
    }
    // A scan for subqueries only, so the column callback does nothing. A collecting walk skips it,
    // because it keeps no tables.
    if (top())
      for (const auto& item : s.projection)
        if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
          scan(item.expr, [](const auto&, const auto&) {}, [&](const gsp::Query& q) { tables_read(q, ctx_.frame); });

    // Keyed by lower-cased name. A CTE with an alias is entered under both names.
    std::map<std::string, DerivedList> derived;
    for (const auto* f : factors) {
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (n->name.parts.size() != 1) continue;
        CteEntry* e = lookup(ctx_.frame, n->name.parts[0].value);
        if (!e || !e->cte->query) continue;
        const std::string key = lower(n->name.parts[0].value);
        DerivedList records = cte_columns(*e);
        // The copy for the alias has to come before the next line moves the records away.
        if (n->alias) derived[lower(n->alias->name.value)] = records;
        derived[key] = std::move(records);
        // Adds the tables behind the CTE to those already listed, once per record.
        if (top()) cte_tables(*e);
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        if (!d->alias || !d->subquery) continue;
        std::vector<std::string> names;
        for (const auto& c : d->alias->columns) names.push_back(c.name.value);
        derived[lower(d->alias->name.value)] = derived_columns(*d->subquery, names);
      }
    }
    std::vector<Entry> entries;
    std::unordered_map<const gsp::TableFactor*, std::size_t> entry_of;
    for (const auto* f : factors) {
      const std::size_t before = entries.size();
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (!n->name.last()) continue;
        // The alias hides the table name, as it does in SQL, so a relation is looked up by the
        // alias if it has one.
        const std::string key = lower(n->alias ? n->alias->name.value : n->name.last()->value);
        if (auto it = derived.find(key); it != derived.end()) entries.push_back({std::nullopt, it->second});
        else entries.push_back({n->name.last()->value, {}});
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        // A derived table without an alias cannot be named by a qualifier, but its columns still
        // count for a star and for unqualified names.
        if (d->alias) entries.push_back({std::nullopt, derived[lower(d->alias->name.value)]});
        else if (d->subquery) entries.push_back({std::nullopt, derived_columns(*d->subquery, {})});
      }
      // Relations that gave no entry are missing from the map, and merged_columns checks for that.
      // Indexes are stored because the vector may still move its elements.
      if (entries.size() > before) entry_of[f] = before;
    }
    const Merged merged = merged_columns(s, entries, entry_of);
    // Set only when FROM is a single table that the schema knows, has no arguments and is not a
    // CTE. Unqualified columns then go to it without a check that it lists them. With several
    // relations, sole_holder has to find the owner.
    std::optional<std::string> default_table;
    if (s.from.size() == 1 && s.from[0].joins.empty()) {
      if (const auto* n = s.from[0].relation.as<gsp::NamedTable>(); n && !n->args && n->name.last()) {
        const std::string& name = n->name.last()->value;
        if (schema_columns(ctx_.schema, name) && (n->name.parts.size() > 1 || !lookup(ctx_.frame, name)))
          default_table = name;
      }
    }

    // Counts the unnamed items, not the positions: if the second and fourth items have no name,
    // they become col1 and col2.
    std::size_t generated = 0;
    for (const auto& item : s.projection) {
      using K = gsp::SelectItem::Kind;
      if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
        auto written = projection_output_name(item, false);
        std::string name = written ? *written : "col" + std::to_string(++generated);
        auto [sources, transform] = expression_sources(item.expr, derived, default_table, entries, merged);
        output(name, sources, transform);
      } else if (item.kind == K::QualifiedWildcard && !item.expr_qualifier && item.qualifier.last()) {
        const std::string& q = item.qualifier.last()->value;
        // CTEs and derived tables are tried before the alias map, where a derived table appears
        // only as a marker and not as a table with columns.
        if (auto it = derived.find(lower(q)); it != derived.end()) {
          for (const auto& r : it->second) output(r.name, r.sources, r.transform);
          continue;
        }
        auto a = ctx_.aliases.find(q);
        const std::string table = a != ctx_.aliases.end() ? a->second : q;
        // If the columns are not known, the star itself stands as one output without edges.
        // written_columns leaves it out when a table is defined from the record.
        if (!expand_table(table)) lists_.output_columns.push_back(q + ".*");
      } else if (item.kind == K::Wildcard) {
        bool any = false;
        for (const auto& e : entries) {
          if (e.table) {
            // The call stands on the left of the operator on purpose: the other way round, a true
            // `any` would short-circuit and the remaining tables would not be expanded.
            any = expand_table(*e.table) || any;
          } else {
            for (const auto& r : e.derived) output(r.name, r.sources, r.transform);
            any = true;
          }
        }
        if (!any) lists_.output_columns.push_back("*");
      }
    }
  }

  // Writes one output per schema column, each with itself as its source. False means that nothing
  // was written, because the name means a CTE here or the schema does not know the table.
  bool expand_table(const std::string& table) {
    if (lookup(ctx_.frame, table)) return false;
    const auto* cols = schema_columns(ctx_.schema, table);
    if (!cols) return false;
    for (const auto& c : *cols) output(c.name, {{table, c.name}}, "direct");
    return true;
  }

  void output(const std::string& name, const std::vector<ColumnRef>& sources, const std::string& transform) {
    // The position is taken before the name is pushed, so it is this column's index. An output
    // without sources, such as a constant, adds a name but no edge.
    const std::size_t pos = lists_.output_columns.size();
    lists_.output_columns.push_back(name);
    if (lists_.collector) lists_.collector->push_back({name, sources, transform});
    for (const auto& s : sources) {
      lists_.edges.push_back({s, {ctx_.target, name}, transform});
      lists_.edge_output.push_back(pos);
    }
  }

  // Gathers the references and subquery sources of one projection item, then resolves each
  // reference to a table. A qualifier is looked up among CTEs and derived tables, then among
  // aliases, and else stands for itself. An unqualified name goes to the default table, then to a
  // merged join column, then to its sole holder, and at last to kUnknownTable.
  std::pair<std::vector<ColumnRef>, std::string> expression_sources(const gsp::Expr& e,
                                                                    const std::map<std::string, DerivedList>& derived,
                                                                    const std::optional<std::string>& default_table,
                                                                    const std::vector<Entry>& entries,
                                                                    const Merged& merged) {
    std::vector<std::pair<std::optional<std::string>, std::string>> refs;
    std::vector<ColumnRef> sources;
    // `listed` keeps out repeats while `sources` keeps the order in which they were found.
    std::set<ColumnRef> listed;
    auto add_source = [&](const ColumnRef& r) {
      if (listed.insert(r).second) sources.push_back(r);
    };
    scan(
        e, [&](const std::optional<std::string>& q, const std::string& c) { refs.emplace_back(q, c); },
        [&](const gsp::Query& q) {
          // The subquery gets a record of its own, with aliases of its own, and only the sources
          // of its edges are taken over.
          for (const auto& edge : track_in(q, nullptr, ctx_.schema, ctx_.frame, ctx_.arena).lineage.edges)
            add_source(edge.source);
        });
    // True for an item that is nothing but a column. Only such an item may take over the transform
    // of the column it reads.
    const bool simple = (e.as<gsp::Identifier>() || e.as<gsp::CompoundIdentifier>()) && refs.size() == 1;
    std::optional<std::string> inherited;
    auto from_records = [&](const DerivedList& records, const std::string& column) {
      bool any = false;
      for (const auto& r : records) {
        if (!equals_ascii_ci(r.name, column)) continue;
        // A matching record counts even if it has no sources. A CTE column made from a constant is
        // thus resolved, and no unknown source is added for it.
        any = true;
        for (const auto& s : r.sources) add_source(s);
        if (simple) inherited = r.transform;
      }
      return any;
    };
    for (const auto& [q, column] : refs) {
      if (q && !derived.empty()) {
        if (auto it = derived.find(lower(*q)); it != derived.end() && from_records(it->second, column)) continue;
      }
      std::string table;
      if (q) {
        // The alias must match in exact spelling here, unlike the lower-cased lookup above. A
        // qualifier that is no alias is used as the table name.
        auto a = ctx_.aliases.find(*q);
        table = a != ctx_.aliases.end() ? a->second : *q;
      } else if (default_table) {
        table = *default_table;
      } else if (auto m = merged.find(lower(column)); m != merged.end()) {
        // A column USING or NATURAL merged shows the value of the sides whose rows the join keeps.
        for (std::size_t i : m->second) {
          if (entries[i].table) add_source({*entries[i].table, column});
          else from_records(entries[i].derived, column);
        }
        continue;
      } else if (const Entry* holder = sole_holder(entries, column)) {
        // The one relation of the FROM clause that has the column.
        if (!holder->table && from_records(holder->derived, column)) continue;
        table = holder->table ? *holder->table : std::string(kUnknownTable);
      } else {
        table = std::string(kUnknownTable);
      }
      add_source({table, column});
    }
    // The label depends on the outermost node only: where SUM counts as an aggregate, `SUM(a)`
    // gives aggregate but `SUM(a) + 1` stays transform. A plain column is direct, unless it reads
    // a CTE or derived column: s from `WITH c AS (SELECT SUM(a) AS s FROM t) SELECT s FROM c` is
    // aggregate as well.
    std::string transform = "transform";
    if (simple && inherited) {
      transform = *inherited;
    } else if (e.as<gsp::Identifier>() || e.as<gsp::CompoundIdentifier>()) {
      transform = "direct";
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      if (text::aggregates_for(text::AggregateReader::Transform, gsp::to_sql(f->name))) transform = "aggregate";
    }
    return {std::move(sources), std::move(transform)};
  }

  // Whether a relation of the FROM clause has the column: a table the schema or an earlier
  // statement describes, or a CTE or derived table with such an output.
  bool holds(const Entry& e, const std::string& column) const {
    return e.table ? has_column(ctx_.schema, *e.table, column)
                   : std::any_of(e.derived.begin(), e.derived.end(),
                                 [&](const Derived& d) { return equals_ascii_ci(d.name, column); });
  }

  // The columns of each join's USING list, or those NATURAL finds on both sides, with the
  // relations whose value each shows: under LEFT the left side's, under RIGHT the right one's,
  // else both. A column whose left holder is not known is left out.
  Merged merged_columns(const gsp::Select& s, const std::vector<Entry>& entries,
                        const std::unordered_map<const gsp::TableFactor*, std::size_t>& entry_of) const {
    Merged merged;
    for (const auto& from : s.from) {
      std::vector<std::size_t> left;
      if (auto it = entry_of.find(&from.relation); it != entry_of.end()) left.push_back(it->second);
      // Each comma-separated FROM item merges on its own, so a USING in one item does not see the
      // relations of another.
      Merged here;
      for (const auto& j : from.joins) {
        const auto right = entry_of.find(&j.relation);
        std::vector<std::string> columns;
        if (right != entry_of.end() && j.constraint.kind == gsp::JoinConstraint::Kind::Using) {
          for (const auto& c : j.constraint.using_columns)
            if (c.last()) columns.push_back(c.last()->value);
        } else if (right != entry_of.end() && j.constraint.kind == gsp::JoinConstraint::Kind::Natural) {
          for (const std::string& c : column_names(entries[right->second]))
            if (here.count(lower(c)) || std::any_of(left.begin(), left.end(), [&](std::size_t i) { return holds(entries[i], c); }))
              columns.push_back(c);
        }
        for (const std::string& c : columns) {
          std::vector<std::size_t> shown;
          // A column merged by an earlier join keeps its holders as the new left side. In `a JOIN
          // b USING (id) LEFT JOIN c USING (id)`, id shows a and b after the first join, and the
          // second leaves it at that.
          if (auto it = here.find(lower(c)); it != here.end()) {
            shown = it->second;
          } else {
            for (std::size_t i : left)
              if (holds(entries[i], c)) shown.push_back(i);
            // A single left relation must be the holder, even if its columns are not known.
            if (shown.empty() && left.size() == 1) shown = left;
          }
          // With no holder, or several that no earlier join has merged, the column is left out and
          // resolved by the later steps of expression_sources.
          if (shown.size() != 1 && !here.count(lower(c))) continue;
          const gsp::JoinSides side = gsp::join_operator_facts(j.op).merged;
          // Order matters: the left holders are cleared before the right relation is added, so a
          // RIGHT join ends with the right one alone.
          if (!gsp::has_side(side, gsp::JoinSides::Left)) shown.clear();
          if (gsp::has_side(side, gsp::JoinSides::Right)) shown.push_back(right->second);
          here[lower(c)] = std::move(shown);
        }
        // The right relation joins the left side only after its own columns are settled; the next
        // join then sees it.
        if (right != entry_of.end()) left.push_back(right->second);
      }
      // insert does not overwrite, so a name merged in two FROM items keeps the holders from the
      // first.
      merged.insert(here.begin(), here.end());
    }
    return merged;
  }

  // The names a relation of the FROM clause is known to have.
  std::vector<std::string> column_names(const Entry& e) const {
    std::vector<std::string> out;
    if (e.table) {
      // An unknown table gives an empty list, so a NATURAL join with it on the right merges
      // nothing.
      if (const auto* cols = schema_columns(ctx_.schema, *e.table))
        for (const auto& c : *cols) out.push_back(c.name);
    } else {
      for (const Derived& d : e.derived) out.push_back(d.name);
    }
    return out;
  }

  // The FROM relation an unqualified column comes from: the only one that has it (a table the
  // schema or an earlier statement describes, or a CTE or derived table with such an output).
  const Entry* sole_holder(const std::vector<Entry>& entries, const std::string& column) const {
    const Entry* found = nullptr;
    for (const Entry& e : entries) {
      if (!holds(e, column)) continue;
      // A second holder makes the name ambiguous. Null therefore covers both none and more than
      // one, and the caller falls back to kUnknownTable.
      if (found) return nullptr;
      found = &e;
    }
    return found;
  }

  Context& ctx_;
  Lists& lists_;
};

// Names a CTE keeps in `source_tables` although it shadows them: a CTE that reads a table of
// its own name still reads that table.
void kept_names(const gsp::Query& q, std::set<std::string>& kept) {
  // Held in a std::function so that it can call itself. `cte` is the lower-cased name of the CTE
  // whose body is read, empty for the query's own body; `deep` also collects qualified names and
  // enters derived tables.
  std::function<void(const gsp::SetExpr&, const std::string&, bool)> body = [&](const gsp::SetExpr& b,
                                                                                 const std::string& cte, bool deep) {
    if (const auto* s = b.as<gsp::Select>()) {
      for (const auto& t : s->from) {
        std::vector<const gsp::TableFactor*> fs{&t.relation};
        for (const auto& j : t.joins) fs.push_back(&j.relation);
        for (const auto* f : fs) {
          if (const auto* n = f->as<gsp::NamedTable>()) {
            // In `WITH t AS (...) SELECT a FROM s.t`, the qualified name is a real table although
            // its last part equals the CTE's name, so t must stay listed.
            if (n->name.parts.size() >= 2 && deep) kept.insert(lower(n->name.parts.back().value));
            if (!cte.empty() && !n->args && n->name.parts.size() == 1 && lower(n->name.parts[0].value) == cte)
              kept.insert(cte);
          } else if (const auto* d = f->as<gsp::DerivedTable>(); d && deep && d->subquery) {
            body(d->subquery->body, cte, deep);
          }
        }
      }
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) body(p->query->body, cte, deep);
    } else if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) body(*op->left, cte, deep);
      if (op->right) body(*op->right, cte, deep);
    }
  };
  std::function<void(const gsp::Query&)> ctes = [&](const gsp::Query& query) {
    // Under RECURSIVE a CTE's own name inside its body means the CTE itself, not a table, so
    // nothing is kept.
    if (!query.with || query.with->recursive) return;
    for (const auto& c : query.with->ctes) {
      if (!c.query) continue;
      body(c.query->body, lower(c.alias.value), false);
      ctes(*c.query);
    }
  };
  body(q.body, "", true);
  ctes(q);
}

Tracked track_in(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema,
                 const Frame* around, Arena& arena) {
  AliasMap aliases;
  Context ctx{schema, aliases, target ? *target : std::string(kOutputTable), frame_for(query, around, arena), arena};
  Lists lists;
  // A subquery's own record lists the tables it reads, whatever its statement listed already.
  std::unordered_set<const CteEntry*> outer_expanded;
  // The swap sets the statement's `expanded` marks aside for this walk, and the second swap brings
  // them back. Frames and computed columns remain shared.
  outer_expanded.swap(arena.expanded);
  Walk(ctx, lists).set_expr(query.body);
  arena.expanded.swap(outer_expanded);
  std::set<std::string> kept;
  kept_names(query, kept);
  Tracked out;
  std::set<std::string> seen;
  std::set<std::string> own_ctes;
  if (query.with)
    for (const auto& c : query.with->ctes) own_ctes.insert(lower(c.alias.value));
  for (auto& t : lists.source_tables) {
    const std::string key = lower(t);
    // CTE names are compared without case, but `seen` compares exact spelling, so T and t are
    // listed as two tables. The list keeps the order of first reading.
    if (own_ctes.contains(key) && !kept.contains(key)) continue;
    if (seen.insert(t).second) out.lineage.source_tables.push_back(std::move(t));
  }
  if (target) out.lineage.target_tables.push_back(*target);
  out.lineage.edges = std::move(lists.edges);
  out.edge_output = std::move(lists.edge_output);
  out.lineage.output_columns = std::move(lists.output_columns);
  return out;
}

// The arena lives for this one call. The result holds strings only and no pointer into it.
Tracked track(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema) {
  Arena arena;
  return track_in(query, target, schema, nullptr, arena);
}

void add_target(QueryLineage& q, const std::string& target) {
  if (std::find(q.target_tables.begin(), q.target_tables.end(), target) == q.target_tables.end())
    q.target_tables.push_back(target);
}

// A listed column takes the sources of the output column in its position, however many
// columns that output reads.
void retarget(Tracked& t, const std::string& target, const std::vector<std::string>& listed) {
  // `INSERT INTO x (p, q) SELECT a + b, c FROM t` has edges from a and b at position 0 and from c
  // at position 1, so they end at x.p, x.p and x.q. Outputs past the end of the list keep their
  // own names, and an empty list changes nothing.
  for (std::size_t i = 0; i < t.lineage.edges.size(); ++i)
    if (t.edge_output[i] < listed.size()) t.lineage.edges[i].target = {target, listed[t.edge_output[i]]};
}

std::string last_part(const gsp::ObjectName& n) { return n.last() ? n.last()->value : ""; }

// Picks out the query inside a statement and tracks it with the written table as target. A
// statement that writes a table without a query gives a record with the target alone.
QueryLineage statement_lineage(const gsp::Statement& s, const schema::SchemaDefinition& schema) {
  if (const auto* q = s.as<gsp::Query>()) return track(*q, nullptr, schema).lineage;
  if (const auto* ins = s.as<gsp::Insert>()) {
    std::string target = ins->table_function ? "<function>" : last_part(ins->table);
    if (!ins->source) return {{}, {target}, {}, {}};
    Tracked t = track(*ins->source, &target, schema);
    add_target(t.lineage, target);
    std::vector<std::string> listed;
    for (const auto& c : ins->columns) listed.push_back(c.value);
    retarget(t, target, listed);
    return std::move(t.lineage);
  }
  if (const auto* c = s.as<gsp::CreateTable>()) {
    std::string target = last_part(c->name);
    if (!c->query) return {{}, {target}, {}, {}};
    // Edges of a CREATE TABLE keep the names its query gives the columns; only INSERT and CREATE
    // VIEW rename them by a list.
    QueryLineage q = track(*c->query, &target, schema).lineage;
    add_target(q, target);
    return q;
  }
  if (const auto* v = s.as<gsp::CreateView>()) {
    std::string target = last_part(v->name);
    if (!v->query) return {{}, {target}, {}, {}};
    Tracked t = track(*v->query, &target, schema);
    add_target(t.lineage, target);
    std::vector<std::string> listed;
    for (const auto& c : v->columns) listed.push_back(c.value);
    retarget(t, target, listed);
    return std::move(t.lineage);
  }
  // Other statements still get an empty record, so records and statements stay in step.
  return {};
}

// The columns a record's outputs give a table it writes, wildcards that named nothing left out.
std::vector<std::string> written_columns(const QueryLineage& q) {
  std::vector<std::string> out;
  for (const auto& c : q.output_columns)
    if (c != "*" && !c.ends_with(".*")) out.push_back(c);
  return out;
}

// Replaces an existing definition of the table. The types stay empty because the walk uses names
// only.
void define(schema::SchemaDefinition& work, const std::string& table, const std::vector<std::string>& columns) {
  schema::TableDef def;
  for (const auto& c : columns) def.columns.push_back({.name = c, .type = std::string()});
  work.tables[table] = std::move(def);
}

// The tables a statement makes, as the statements after it read them.
void apply(const gsp::Statement& s, const QueryLineage& q, schema::SchemaDefinition& work) {
  if (const auto* ins = s.as<gsp::Insert>()) {
    // A table the schema already knows keeps its definition: an INSERT may name only some of its
    // columns.
    if (ins->table_function || !ins->table.last() || work.tables.count(last_part(ins->table))) return;
    std::vector<std::string> listed;
    for (const auto& c : ins->columns) listed.push_back(c.value);
    define(work, last_part(ins->table), listed.empty() ? written_columns(q) : listed);
  } else if (const auto* c = s.as<gsp::CreateTable>()) {
    if (!c->name.last()) return;
    std::vector<std::string> columns;
    if (c->query) columns = written_columns(q);
    for (const auto& col : c->columns) columns.push_back(col.name.value);
    // LIKE takes columns from another table, which this statement does not spell out, so no
    // definition is recorded.
    if (c->like || !c->like_elements.empty()) return;
    define(work, last_part(c->name), columns);
  } else if (const auto* v = s.as<gsp::CreateView>()) {
    if (!v->name.last()) return;
    std::vector<std::string> listed;
    for (const auto& col : v->columns) listed.push_back(col.value);
    define(work, last_part(v->name), listed.empty() ? written_columns(q) : listed);
  } else if (const auto* d = s.as<gsp::Drop>()) {
    using O = gsp::ObjectKind;
    if (d->object != O::Table && d->object != O::View && d->object != O::MaterializedView) return;
    // Later statements then no longer know the table's columns. A name that is not in the schema
    // is passed over.
    for (const auto& n : d->names) work.tables.erase(last_part(n));
  }
}

// Lists each table after the tables it is made from, apart from cycles. If b is written from a and
// c from b, the order is a, b, c.
std::vector<std::string> dependency_order(const std::vector<QueryLineage>& queries) {
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& q : queries) {
    // The bare lookup creates the node, so tables without any dependency appear in the order as
    // well.
    for (const auto& t : q.source_tables) graph[t];
    for (const auto& t : q.target_tables) graph[t];
    for (const auto& s : q.source_tables)
      for (const auto& t : q.target_tables)
        if (s != t) graph[t].insert(s);
  }
  std::vector<std::string> order;
  std::set<std::string> done;
  std::set<std::string> active;
  // Iterative depth-first visit: a long chain of tables must not deepen the stack.
  for (const auto& [start, unused] : graph) {
    if (done.contains(start)) continue;
    // Each level holds a table and the place reached among its sources. Pointers and iterators
    // into the map and its sets stay valid, because the graph gains no node during the visit.
    std::vector<std::pair<const std::string*, std::set<std::string>::const_iterator>> stack;
    stack.emplace_back(&start, graph[start].cbegin());
    active.insert(start);
    while (!stack.empty()) {
      auto& [name, it] = stack.back();
      if (it != graph[*name].cend()) {
        // The iterator is advanced before anything is pushed: emplace_back may move the stack's
        // elements, after which `name` and `it` must not be used. `next` lies in the set and is
        // not affected.
        const std::string& next = *it++;
        if (done.contains(next) || active.contains(next)) continue;  // a cycle is cut here
        active.insert(next);
        stack.emplace_back(&graph.find(next)->first, graph[next].cbegin());
        continue;
      }
      active.erase(*name);
      done.insert(*name);
      // Written only when the sources are done, which puts them first. The pop comes last because
      // `name` refers to the element it removes.
      order.push_back(*name);
      stack.pop_back();
    }
  }
  return order;
}

// Follows the edges from each source column as far as they lead. With edges t.a to x.b and x.b to
// y.c, t.a affects x.b and y.c, and x.b affects y.c.
std::vector<ImpactEntry> impact_map(const std::vector<QueryLineage>& queries) {
  std::map<ColumnRef, std::set<ColumnRef>> graph;
  for (const auto& q : queries)
    for (const auto& e : q.edges) graph[e.source].insert(e.target);
  std::vector<ImpactEntry> out;
  for (const auto& [source, unused] : graph) {
    std::set<ColumnRef> affected;
    std::set<ColumnRef> seen;
    std::vector<ColumnRef> stack{source};
    while (!stack.empty()) {
      ColumnRef n = std::move(stack.back());
      stack.pop_back();
      // Ends the walk on a cycle, where a column would come up again. In that case the source may
      // stand among its own affected columns.
      if (!seen.insert(n).second) continue;
      if (auto it = graph.find(n); it != graph.end())
        for (const auto& m : it->second) {
          affected.insert(m);
          stack.push_back(m);
        }
    }
    if (!affected.empty()) out.push_back({source, {affected.begin(), affected.end()}});
  }
  return out;
}

}  // namespace

QueryLineage track_query(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema) {
  return track(query, target, schema).lineage;
}

std::uint64_t work_units() { return t_work_units; }

base::Expected<TrackedLineage, std::string> track_lineage(const std::vector<std::string>& queries,
                                                          const schema::SchemaDefinition& schema) {
  TrackedLineage out;
  // The schema, with the tables and views the statements so far made.
  schema::SchemaDefinition work = schema;
  // One text may hold several statements, so there can be more records than texts. The first text
  // that fails to parse ends the call with its number counted from 1, and the records made so far
  // are not returned.
  for (std::size_t i = 0; i < queries.size(); ++i) {
    auto parsed = gsp::parse_statements(queries[i], gsp::Dialect::Generic);
    if (!parsed)
      return base::unexpected("Failed to parse query " + std::to_string(i + 1) + ": " + parsed.error().to_string());
    for (auto& s : *parsed) {
      // A SEMI or ANTI join's other side shows no column in what the statement makes.
      row_test_joins_as_exists(s);
      out.queries.push_back(statement_lineage(s, work));
      // Applied after the record is made, so that a statement reads the schema as it stood before
      // it. In `CREATE TABLE t AS SELECT * FROM t`, the star must expand to the old columns of t.
      apply(s, out.queries.back(), work);
    }
  }
  out.dependency_order = dependency_order(out.queries);
  out.impact_map = impact_map(out.queries);
  return out;
}

}  // namespace quorlane::lineage::tracker

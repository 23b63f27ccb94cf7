#include "engine/lineage/tracker.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/lineage/names.hpp"
#include "engine/lineage/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage::tracker {
namespace {

struct Derived {
  std::string name;
  std::vector<ColumnRef> sources;
  std::string transform;
};
using DerivedList = std::vector<Derived>;

using CteScope = std::map<std::string, const gsp::Cte*>;  // lower-cased name
using AliasMap = std::map<std::string, std::string>;      // exact alias -> table

// What one walk fills. Each edge remembers the position of its output column, so that an
// INSERT can hand each target column the sources of the output in its position.
struct Lists {
  std::vector<std::string> source_tables;
  std::vector<ColumnEdge> edges;
  std::vector<std::size_t> edge_output;
  std::vector<std::string> output_columns;
  DerivedList* collector = nullptr;
};

// The columns of a CTE or derived table, by its query and the CTEs it sees. One call shares it:
// a CTE read twice by each of a chain of CTEs would otherwise cost twice per link.
using Memo = std::map<std::pair<const gsp::Query*, CteScope>, DerivedList>;

struct Context {
  const schema::SchemaDefinition& schema;
  AliasMap& aliases;
  std::string target;
  CteScope scope;
  Memo* memo = nullptr;
};

void add_ctes(CteScope& scope, const gsp::Query& q) {
  if (!q.with) return;
  for (const auto& c : q.with->ctes) scope[lower(c.alias.value)] = &c;
}

void add_unique(std::vector<ColumnRef>& v, const ColumnRef& r) {
  if (std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

const std::vector<schema::ColumnDef>* schema_columns(const schema::SchemaDefinition& s, const std::string& table) {
  auto it = s.tables.find(table);
  return it == s.tables.end() ? nullptr : &it->second.columns;
}

// Column references and subqueries along the paths the walk follows: operators, parentheses,
// casts, positional call arguments, window specifications and CASE parts.
void scan(const gsp::Expr& e, const std::function<void(const std::optional<std::string>&, const std::string&)>& ref,
          const std::function<void(const gsp::Query&)>& query) {
  vernatic::maybe_grow([&] {
    if (const auto* id = e.as<gsp::Identifier>()) {
      ref(std::nullopt, id->ident.value);
    } else if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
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
      if (f->args.kind == gsp::FunctionArguments::Kind::Subquery && f->args.subquery) query(*f->args.subquery);
      for (const auto& a : f->args.list.args)
        if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr)
          scan(*a.arg.expr, ref, query);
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

class Walk {
 public:
  Walk(Context& ctx, Lists& lists) : ctx_(ctx), lists_(lists) {}

  void set_expr(const gsp::SetExpr& b) {
    vernatic::maybe_grow([&] {
      if (const auto* s = b.as<gsp::Select>()) {
        select(*s);
      } else if (const auto* p = b.as<gsp::QueryBody>()) {
        if (!p->query) return;
        Context inner{ctx_.schema, ctx_.aliases, ctx_.target, ctx_.scope, ctx_.memo};
        add_ctes(inner.scope, *p->query);
        Walk(inner, lists_).set_expr(p->query->body);
      } else if (const auto* op = b.as<gsp::SetOperation>()) {
        set_operation(*op);
      }
    });
  }

 private:
  void set_operation(const gsp::SetOperation& op) {
    const std::size_t collected = lists_.collector ? lists_.collector->size() : 0;
    if (op.left) set_expr(*op.left);
    const std::size_t left_names = lists_.output_columns.size();
    Lists right;
    DerivedList right_collector;
    if (lists_.collector) right.collector = &right_collector;
    if (op.right) {
      Walk rw(ctx_, right);
      rw.set_expr(*op.right);
    }
    // Each right table read counts; the right branch's columns are the left's, by position.
    for (auto& t : right.source_tables) lists_.source_tables.push_back(std::move(t));
    if (lists_.collector) {
      const std::size_t added = lists_.collector->size() - collected;
      for (std::size_t i = 0; i < right_collector.size() && i < added; ++i)
        for (const auto& s : right_collector[i].sources) add_unique((*lists_.collector)[collected + i].sources, s);
    }
    std::vector<ColumnEdge> kept;
    for (std::size_t i = 0; i < right.edges.size(); ++i) {
      ColumnEdge e = right.edges[i];
      std::size_t pos = right.edge_output[i];
      if (e.target.table == ctx_.target && pos < left_names) e.target.column = lists_.output_columns[pos];
      if (std::find(kept.begin(), kept.end(), e) != kept.end()) continue;
      kept.push_back(e);
      lists_.edges.push_back(std::move(e));
      lists_.edge_output.push_back(pos);
    }
  }

  void tables_read(const gsp::Query& q, std::vector<std::string>& out, std::set<std::string> ctes) {
    vernatic::maybe_grow([&] {
      if (q.with)
        for (const auto& c : q.with->ctes) ctes.insert(lower(c.alias.value));
      if (q.with)
        for (const auto& c : q.with->ctes)
          if (c.query) tables_read(*c.query, out, ctes);
      body_tables(q.body, out, ctes);
    });
  }
  void body_tables(const gsp::SetExpr& b, std::vector<std::string>& out, const std::set<std::string>& ctes) {
    if (const auto* s = b.as<gsp::Select>()) {
      for (const auto& t : s->from) {
        factor_tables(t.relation, out, ctes);
        for (const auto& j : t.joins) factor_tables(j.relation, out, ctes);
      }
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) tables_read(*p->query, out, ctes);
    } else if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) body_tables(*op->left, out, ctes);
      if (op->right) body_tables(*op->right, out, ctes);
    }
  }
  void factor_tables(const gsp::TableFactor& f, std::vector<std::string>& out, const std::set<std::string>& ctes) {
    if (const auto* n = f.as<gsp::NamedTable>()) {
      if (!n->name.last()) return;
      const std::string& name = n->name.last()->value;
      if (n->alias) ctx_.aliases[n->alias->name.value] = name;
      if (!ctes.contains(lower(name))) out.push_back(name);
    } else if (const auto* d = f.as<gsp::DerivedTable>()) {
      if (d->alias) ctx_.aliases[d->alias->name.value] = "(subquery)";
      if (d->subquery) tables_read(*d->subquery, out, ctes);
    } else if (const auto* nj = f.as<gsp::NestedJoin>()) {
      if (!nj->table) return;
      factor_tables(nj->table->relation, out, ctes);
      for (const auto& j : nj->table->joins) factor_tables(j.relation, out, ctes);
    }
  }

  // The tables behind a CTE, other CTEs replaced by theirs, each CTE expanded once.
  void cte_tables(const std::string& name, std::set<std::string>& expanded) {
    auto it = ctx_.scope.find(name);
    if (it == ctx_.scope.end() || !it->second->query || !expanded.insert(name).second) return;
    std::vector<std::string> read;
    tables_read(*it->second->query, read, {});
    for (const auto& t : read) {
      const std::string key = lower(t);
      if (key != name && ctx_.scope.contains(key)) cte_tables(key, expanded);
      else lists_.source_tables.push_back(t);
    }
  }

  DerivedList derived_columns(const gsp::Query& q, CteScope scope, const std::vector<std::string>& names) {
    add_ctes(scope, q);
    auto key = std::pair{&q, scope};
    DerivedList records;
    if (auto it = ctx_.memo->find(key); it != ctx_.memo->end()) {
      records = it->second;
    } else {
      AliasMap aliases;
      Context inner{ctx_.schema, aliases, std::string(kOutputTable), std::move(scope), ctx_.memo};
      Lists lists;
      lists.collector = &records;
      Walk(inner, lists).set_expr(q.body);
      ctx_.memo->emplace(std::move(key), records);
    }
    for (std::size_t i = 0; i < names.size() && i < records.size(); ++i) records[i].name = names[i];
    return records;
  }

  struct Entry {
    std::optional<std::string> table;
    DerivedList derived;
  };

  void select(const gsp::Select& s) {
    std::vector<const gsp::TableFactor*> factors;
    for (const auto& t : s.from) {
      factors.push_back(&t.relation);
      for (const auto& j : t.joins) factors.push_back(&j.relation);
    }
    // Tables read, by the FROM clause and by subqueries of the projection.
    for (const auto* f : factors) {
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (!n->name.last()) continue;
        lists_.source_tables.push_back(n->name.last()->value);
        if (n->alias) ctx_.aliases[n->alias->name.value] = n->name.last()->value;
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        if (d->subquery) tables_read(*d->subquery, lists_.source_tables, {});
        if (d->alias) ctx_.aliases[d->alias->name.value] = "(subquery)";
      }
    }
    for (const auto& item : s.projection)
      if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
        scan(item.expr, [](const auto&, const auto&) {},
             [&](const gsp::Query& q) { tables_read(q, lists_.source_tables, {}); });

    std::map<std::string, DerivedList> derived;
    for (const auto* f : factors) {
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (n->name.parts.size() != 1) continue;
        const std::string key = lower(n->name.parts[0].value);
        auto it = ctx_.scope.find(key);
        if (it == ctx_.scope.end() || !it->second->query) continue;
        CteScope without = ctx_.scope;
        without.erase(key);
        std::vector<std::string> names;
        for (const auto& c : it->second->columns) names.push_back(c.name.value);
        DerivedList records = derived_columns(*it->second->query, without, names);
        if (n->alias) derived[lower(n->alias->name.value)] = records;
        derived[key] = std::move(records);
        std::set<std::string> expanded;
        cte_tables(key, expanded);
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        if (!d->alias || !d->subquery) continue;
        std::vector<std::string> names;
        for (const auto& c : d->alias->columns) names.push_back(c.name.value);
        derived[lower(d->alias->name.value)] = derived_columns(*d->subquery, ctx_.scope, names);
      }
    }
    std::vector<Entry> entries;
    for (const auto* f : factors) {
      if (const auto* n = f->as<gsp::NamedTable>()) {
        if (!n->name.last()) continue;
        const std::string key = lower(n->alias ? n->alias->name.value : n->name.last()->value);
        if (auto it = derived.find(key); it != derived.end()) entries.push_back({std::nullopt, it->second});
        else entries.push_back({n->name.last()->value, {}});
      } else if (const auto* d = f->as<gsp::DerivedTable>()) {
        if (d->alias) entries.push_back({std::nullopt, derived[lower(d->alias->name.value)]});
        else if (d->subquery) entries.push_back({std::nullopt, derived_columns(*d->subquery, ctx_.scope, {})});
      }
    }
    const DerivedList* single = entries.size() == 1 && !entries[0].table ? &entries[0].derived : nullptr;
    std::optional<std::string> default_table;
    if (s.from.size() == 1 && s.from[0].joins.empty()) {
      if (const auto* n = s.from[0].relation.as<gsp::NamedTable>(); n && !n->args && n->name.last()) {
        const std::string& name = n->name.last()->value;
        if (schema_columns(ctx_.schema, name) && (n->name.parts.size() > 1 || !ctx_.scope.contains(lower(name))))
          default_table = name;
      }
    }

    std::size_t generated = 0;
    for (const auto& item : s.projection) {
      using K = gsp::SelectItem::Kind;
      if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
        auto written = projection_output_name(item, false);
        std::string name = written ? *written : "col" + std::to_string(++generated);
        auto [sources, transform] = expression_sources(item.expr, derived, default_table, single);
        output(name, sources, transform);
      } else if (item.kind == K::QualifiedWildcard && !item.expr_qualifier && item.qualifier.last()) {
        const std::string& q = item.qualifier.last()->value;
        if (auto it = derived.find(lower(q)); it != derived.end()) {
          for (const auto& r : it->second) output(r.name, r.sources, r.transform);
          continue;
        }
        auto a = ctx_.aliases.find(q);
        const std::string table = a != ctx_.aliases.end() ? a->second : q;
        if (!expand_table(table)) lists_.output_columns.push_back(q + ".*");
      } else if (item.kind == K::Wildcard) {
        bool any = false;
        for (const auto& e : entries) {
          if (e.table) {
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

  bool expand_table(const std::string& table) {
    if (ctx_.scope.contains(lower(table))) return false;
    const auto* cols = schema_columns(ctx_.schema, table);
    if (!cols) return false;
    for (const auto& c : *cols) output(c.name, {{table, c.name}}, "direct");
    return true;
  }

  void output(const std::string& name, const std::vector<ColumnRef>& sources, const std::string& transform) {
    const std::size_t pos = lists_.output_columns.size();
    lists_.output_columns.push_back(name);
    if (lists_.collector) lists_.collector->push_back({name, sources, transform});
    for (const auto& s : sources) {
      lists_.edges.push_back({s, {ctx_.target, name}, transform});
      lists_.edge_output.push_back(pos);
    }
  }

  std::pair<std::vector<ColumnRef>, std::string> expression_sources(const gsp::Expr& e,
                                                                    const std::map<std::string, DerivedList>& derived,
                                                                    const std::optional<std::string>& default_table,
                                                                    const DerivedList* single) {
    std::vector<std::pair<std::optional<std::string>, std::string>> refs;
    std::vector<ColumnRef> sources;
    scan(
        e, [&](const std::optional<std::string>& q, const std::string& c) { refs.emplace_back(q, c); },
        [&](const gsp::Query& q) {
          for (const auto& edge : track_query(q, nullptr, ctx_.schema).edges) add_unique(sources, edge.source);
        });
    const bool simple = (e.as<gsp::Identifier>() || e.as<gsp::CompoundIdentifier>()) && refs.size() == 1;
    std::optional<std::string> inherited;
    auto from_records = [&](const DerivedList& records, const std::string& column) {
      bool any = false;
      for (const auto& r : records) {
        if (!equals_ascii_ci(r.name, column)) continue;
        any = true;
        for (const auto& s : r.sources) add_unique(sources, s);
        if (simple) inherited = r.transform;
      }
      return any;
    };
    for (const auto& [q, column] : refs) {
      if (q && !derived.empty()) {
        if (auto it = derived.find(lower(*q)); it != derived.end() && from_records(it->second, column)) continue;
      } else if (!q && single && from_records(*single, column)) {
        continue;
      }
      std::string table;
      if (q) {
        auto a = ctx_.aliases.find(*q);
        table = a != ctx_.aliases.end() ? a->second : *q;
      } else {
        table = default_table ? *default_table : std::string(kUnknownTable);
      }
      add_unique(sources, {table, column});
    }
    std::string transform = "transform";
    if (simple && inherited) {
      transform = *inherited;
    } else if (e.as<gsp::Identifier>() || e.as<gsp::CompoundIdentifier>()) {
      transform = "direct";
    } else if (const auto* f = e.as<gsp::FunctionCall>()) {
      static const std::set<std::string> kAggregates{"SUM", "AVG", "MIN", "MAX", "COUNT", "STDDEV", "VARIANCE"};
      if (kAggregates.contains(ascii_upper(gsp::to_sql(f->name)))) transform = "aggregate";
    }
    return {std::move(sources), std::move(transform)};
  }

  Context& ctx_;
  Lists& lists_;
};

// Names a CTE keeps in `source_tables` although it shadows them: a CTE that reads a table of
// its own name still reads that table.
void kept_names(const gsp::Query& q, std::set<std::string>& kept) {
  std::function<void(const gsp::SetExpr&, const std::string&, bool)> body = [&](const gsp::SetExpr& b,
                                                                                 const std::string& cte, bool deep) {
    if (const auto* s = b.as<gsp::Select>()) {
      for (const auto& t : s->from) {
        std::vector<const gsp::TableFactor*> fs{&t.relation};
        for (const auto& j : t.joins) fs.push_back(&j.relation);
        for (const auto* f : fs) {
          if (const auto* n = f->as<gsp::NamedTable>()) {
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

struct Tracked {
  QueryLineage lineage;
  std::vector<std::size_t> edge_output;
};

Tracked track(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema) {
  AliasMap aliases;
  Memo memo;
  Context ctx{schema, aliases, target ? *target : std::string(kOutputTable), {}, &memo};
  add_ctes(ctx.scope, query);
  Lists lists;
  Walk(ctx, lists).set_expr(query.body);
  std::set<std::string> kept;
  kept_names(query, kept);
  Tracked out;
  std::set<std::string> seen;
  for (auto& t : lists.source_tables) {
    const std::string key = lower(t);
    if (ctx.scope.contains(key) && !kept.contains(key)) continue;
    if (seen.insert(t).second) out.lineage.source_tables.push_back(std::move(t));
  }
  if (target) out.lineage.target_tables.push_back(*target);
  out.lineage.edges = std::move(lists.edges);
  out.edge_output = std::move(lists.edge_output);
  out.lineage.output_columns = std::move(lists.output_columns);
  return out;
}

void add_target(QueryLineage& q, const std::string& target) {
  if (std::find(q.target_tables.begin(), q.target_tables.end(), target) == q.target_tables.end())
    q.target_tables.push_back(target);
}

QueryLineage statement_lineage(const gsp::Statement& s, const schema::SchemaDefinition& schema) {
  if (const auto* q = s.as<gsp::Query>()) return track(*q, nullptr, schema).lineage;
  if (const auto* ins = s.as<gsp::Insert>()) {
    std::string target = ins->table_function ? "<function>" : (ins->table.last() ? ins->table.last()->value : "");
    if (!ins->source) return {{}, {target}, {}, {}};
    Tracked t = track(*ins->source, &target, schema);
    add_target(t.lineage, target);
    // A listed column takes the sources of the output column in its position, however many
    // columns that output reads.
    for (std::size_t i = 0; i < t.lineage.edges.size(); ++i)
      if (t.edge_output[i] < ins->columns.size()) t.lineage.edges[i].target = {target, ins->columns[t.edge_output[i]].value};
    return std::move(t.lineage);
  }
  if (const auto* c = s.as<gsp::CreateTable>()) {
    std::string target = c->name.last() ? c->name.last()->value : "";
    if (!c->query) return {{}, {target}, {}, {}};
    QueryLineage q = track(*c->query, &target, schema).lineage;
    add_target(q, target);
    return q;
  }
  return {};
}

std::vector<std::string> dependency_order(const std::vector<QueryLineage>& queries) {
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& q : queries) {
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
    std::vector<std::pair<const std::string*, std::set<std::string>::const_iterator>> stack;
    stack.emplace_back(&start, graph[start].cbegin());
    active.insert(start);
    while (!stack.empty()) {
      auto& [name, it] = stack.back();
      if (it != graph[*name].cend()) {
        const std::string& next = *it++;
        if (done.contains(next) || active.contains(next)) continue;  // a cycle is cut here
        active.insert(next);
        stack.emplace_back(&graph.find(next)->first, graph[next].cbegin());
        continue;
      }
      active.erase(*name);
      done.insert(*name);
      order.push_back(*name);
      stack.pop_back();
    }
  }
  return order;
}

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

base::Expected<TrackedLineage, std::string> track_lineage(const std::vector<std::string>& queries,
                                                          const schema::SchemaDefinition& schema) {
  TrackedLineage out;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    auto parsed = gsp::parse_statements(queries[i], gsp::Dialect::Generic);
    if (!parsed)
      return base::unexpected("Failed to parse query " + std::to_string(i + 1) + ": " + parsed.error().to_string());
    for (const auto& s : *parsed) out.queries.push_back(statement_lineage(s, schema));
  }
  out.dependency_order = dependency_order(out.queries);
  out.impact_map = impact_map(out.queries);
  return out;
}

}  // namespace quorlane::lineage::tracker

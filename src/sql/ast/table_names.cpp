#include "sql/ast/table_names.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "sql/ast/children.hpp"

namespace vernatic {

namespace {

const With* with_of(const Expression& n) {
  const std::optional<With>* w = nullptr;
  switch (n.kind()) {
    case Kind::Select: w = &n.get<Kind::Select>().with; break;
    case Kind::Union: w = &n.get<Kind::Union>().with; break;
    case Kind::Intersect: w = &n.get<Kind::Intersect>().with; break;
    case Kind::Except: w = &n.get<Kind::Except>().with; break;
    case Kind::Insert: w = &n.get<Kind::Insert>().with; break;
    case Kind::Update: w = &n.get<Kind::Update>().with; break;
    case Kind::Delete: w = &n.get<Kind::Delete>().with; break;
    case Kind::CreateTable: w = &n.get<Kind::CreateTable>().with_cte; break;
    case Kind::Merge: {
      const auto& m = n.get<Kind::Merge>().with_;
      return m && m->is(Kind::With) ? &m->get<Kind::With>() : nullptr;
    }
    default: return nullptr;
  }
  return *w ? &**w : nullptr;
}

// Which WITH queries are in view where a name stands: a WITH clause's queries are in view in the
// statement or query that carries it, and in each of its bodies those up to its own (all of them
// under RECURSIVE). A name is looked up by walking from its node up through the WITH clauses and
// bodies above it, so the cost stays linear in the statement's size times their nesting.
class WithScopes {
 public:
  WithScopes(const Expression& stmt, const WithKey& key, const WithView& view) {
    DfsIter it(stmt);
    while (const Expression* n = it.next()) {
      if (const With* w = with_of(*n); w && !w->ctes.empty()) {
        Clause& clause = clauses_[n];
        for (std::size_t i = 0; i < w->ctes.size(); ++i) {
          clause.first.emplace(key(w->ctes[i].alias), i);
          // A body sees its own name where it recurses: under RECURSIVE, or where the dialect recurses
          // without the keyword; elsewhere its own name is the table's. Some engines let it see the
          // entries after it.
          const bool later = view.later_always || (w->recursive && view.later_under_recursive);
          const std::size_t seen = later ? w->ctes.size() : i + (w->recursive || view.unmarked_recursion ? 1 : 0);
          bodies_.emplace(&w->ctes[i].this_, Body{&clause, seen});
        }
      }
      // A walk up stops only where a WITH clause or body stands; the nodes between are skipped, so
      // a long chain (a UNION ALL of many branches) costs nothing per name.
      const bool stop = clauses_.count(n) || bodies_.count(n);
      const auto above = up_.find(n);
      const Expression* up = stop ? n : above == up_.end() ? nullptr : above->second;
      for (const Expression* c : direct_children(*n)) up_.emplace(c, up);
    }
  }

  // Whether the name keyed `k` at node `at` is a WITH query in view there.
  bool hides(const Expression* at, const std::string& k) const {
    const Body* below = nullptr;  // the nearest WITH body the walk up has left
    for (const Expression* x = at; x;) {
      if (const auto b = bodies_.find(x); b != bodies_.end()) below = &b->second;
      if (const auto c = clauses_.find(x); c != clauses_.end()) {
        if (const auto f = c->second.first.find(k); f != c->second.first.end()) {
          const bool from_body = below && below->clause == &c->second;
          if (!from_body || f->second < below->seen) return true;
        }
        if (below && below->clause == &c->second) below = nullptr;
      }
      const auto p = up_.find(x);
      x = p == up_.end() ? nullptr : p->second;
    }
    return false;
  }

 private:
  struct Clause {
    std::unordered_map<std::string, std::size_t> first;  // each key's first entry
  };
  struct Body {
    const Clause* clause;
    std::size_t seen;  // the entries in view in it: those before this count
  };
  // Each node's nearest ancestor that is a WITH clause's node or a WITH body.
  std::unordered_map<const Expression*, const Expression*> up_;
  std::unordered_map<const Expression*, Clause> clauses_;
  std::unordered_map<const Expression*, Body> bodies_;
};

struct Collector {
  const WithScopes& ctes;
  const WithKey& key;
  const WithView& view;
  std::vector<std::string>& out;
  bool paths = false;              // whole names, as referenced_table_paths gives them
  const Expression* at = nullptr;  // the node whose names are read

  void add(const Identifier& name) const {
    if (name.name.empty()) return;
    if (ctes.hides(at, key(name))) return;
    if (paths) return out.push_back(part(name));
    out.push_back(name.name);
  }
  void add(const TableRef& t) const {
    if (!(t.schema || t.catalog)) return add(t.name);
    if (!paths) return out.push_back(t.name.name);
    std::string path;
    for (const Identifier* p : {t.catalog ? &*t.catalog : nullptr, t.schema ? &*t.schema : nullptr, &t.name})
      if (p) path += (path.empty() ? "" : ".") + part(*p);
    out.push_back(std::move(path));
  }
  static std::string part(const Identifier& id) {
    const std::string text(id.name.str());
    if (!id.quoted) return text;
    std::string q = "\"";
    for (const char ch : text) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  }
  std::vector<std::string> nested(const Expression& e) const {
    return paths ? referenced_table_paths(e, key, view) : referenced_table_names(e, key, view);
  }
};

void collect_names(const Expression& n, Collector& c) {
  c.at = &n;
  switch (n.kind()) {
    case Kind::Table: c.add(n.get<Kind::Table>()); break;
    case Kind::Insert: c.add(n.get<Kind::Insert>().table); break;
    case Kind::Update: {
      const auto& u = n.get<Kind::Update>();
      c.add(u.table);
      for (const auto& t : u.extra_tables) c.add(t);
      break;
    }
    case Kind::Delete: {
      const auto& d = n.get<Kind::Delete>();
      c.add(d.table);
      for (const auto& t : d.using_) c.add(t);
      break;
    }
    case Kind::CreateTable: {
      const auto& ct = n.get<Kind::CreateTable>();
      c.add(ct.name);
      // The query and the CTE bodies are read on their own terms, each with its own
      // hidden names; the walk may visit them again.
      if (ct.as_select) {
        for (auto& s : c.nested(*ct.as_select)) c.out.push_back(std::move(s));
      }
      if (ct.with_cte) {
        for (const auto& cte : ct.with_cte->ctes) {
          for (auto& s : c.nested(cte.this_)) c.out.push_back(std::move(s));
        }
      }
      break;
    }
    case Kind::Cache: c.add(n.get<Kind::Cache>().table); break;
    case Kind::Uncache: c.add(n.get<Kind::Uncache>().table); break;
    case Kind::CreateSynonym: {
      const auto& s = n.get<Kind::CreateSynonym>();
      c.add(s.name);
      c.add(s.target);
      break;
    }
    default: break;
  }
}

}  // namespace

namespace {

std::vector<std::string> collect(const Expression& stmt, const WithKey& with_key, const WithView& view, bool paths) {
  const WithScopes ctes(stmt, with_key, view);
  std::vector<std::string> out;
  Collector c{ctes, with_key, view, out, paths};
  DfsIter it(stmt);
  while (const Expression* n = it.next()) collect_names(*n, c);
  return out;
}

}  // namespace

std::vector<std::string> referenced_table_names(const Expression& stmt, const WithKey& with_key, const WithView& view) {
  return collect(stmt, with_key, view, false);
}

std::vector<std::string> referenced_table_paths(const Expression& stmt, const WithKey& with_key, const WithView& view) {
  return collect(stmt, with_key, view, true);
}

}  // namespace vernatic

#include "sql/ast/table_names.hpp"

#include <string_view>
#include <unordered_set>

#include "sql/ast/children.hpp"

namespace vernatic {

namespace {

void add_ctes(const std::optional<With>& w, std::unordered_set<std::string>& out, const WithKey& key) {
  if (!w) return;
  for (const auto& c : w->ctes) out.insert(key(c.alias));
}

// The WITH clause that hides names: the clause of the statement kinds that have one.
void collect_ctes(const Expression& n, std::unordered_set<std::string>& out, const WithKey& key) {
  switch (n.kind()) {
    case Kind::Select: add_ctes(n.get<Kind::Select>().with, out, key); break;
    case Kind::Union: add_ctes(n.get<Kind::Union>().with, out, key); break;
    case Kind::Intersect: add_ctes(n.get<Kind::Intersect>().with, out, key); break;
    case Kind::Except: add_ctes(n.get<Kind::Except>().with, out, key); break;
    case Kind::Insert: add_ctes(n.get<Kind::Insert>().with, out, key); break;
    case Kind::Update: add_ctes(n.get<Kind::Update>().with, out, key); break;
    case Kind::Delete: add_ctes(n.get<Kind::Delete>().with, out, key); break;
    case Kind::CreateTable: add_ctes(n.get<Kind::CreateTable>().with_cte, out, key); break;
    case Kind::Merge: {
      const auto& w = n.get<Kind::Merge>().with_;
      if (w && w->is(Kind::With)) {
        for (const auto& c : w->get<Kind::With>().ctes) out.insert(key(c.alias));
      }
      break;
    }
    default: break;
  }
}

struct Collector {
  const std::unordered_set<std::string>& ctes;
  const WithKey& key;
  std::vector<std::string>& out;

  void add(const Identifier& name) const {
    if (name.name.empty() || ctes.count(key(name))) return;
    out.push_back(name.name);
  }
  void add(const TableRef& t) const {
    if (t.schema || t.catalog) out.push_back(t.name.name);
    else add(t.name);
  }
};

void collect_names(const Expression& n, const Collector& c) {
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
        for (auto& s : referenced_table_names(*ct.as_select, c.key)) c.out.push_back(std::move(s));
      }
      if (ct.with_cte) {
        for (const auto& cte : ct.with_cte->ctes) {
          for (auto& s : referenced_table_names(cte.this_, c.key)) c.out.push_back(std::move(s));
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

std::vector<std::string> referenced_table_names(const Expression& stmt, const WithKey& with_key) {
  std::unordered_set<std::string> ctes;
  {
    DfsIter it(stmt);
    while (const Expression* n = it.next()) collect_ctes(*n, ctes, with_key);
  }
  std::vector<std::string> out;
  Collector c{ctes, with_key, out};
  DfsIter it(stmt);
  while (const Expression* n = it.next()) collect_names(*n, c);
  return out;
}

}  // namespace vernatic

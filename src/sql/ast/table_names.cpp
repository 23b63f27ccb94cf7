#include "sql/ast/table_names.hpp"

#include <string_view>
#include <unordered_set>

#include "sql/ast/children.hpp"

namespace vernatic {

namespace {

void add_ctes(const std::optional<With>& w, std::unordered_set<std::string>& out) {
  if (!w) return;
  for (const auto& c : w->ctes) out.insert(c.alias.name);
}

// The WITH clause that hides names: the clause of the statement kinds that have one.
void collect_ctes(const Expression& n, std::unordered_set<std::string>& out) {
  switch (n.kind()) {
    case Kind::Select: add_ctes(n.get<Kind::Select>().with, out); break;
    case Kind::Union: add_ctes(n.get<Kind::Union>().with, out); break;
    case Kind::Intersect: add_ctes(n.get<Kind::Intersect>().with, out); break;
    case Kind::Except: add_ctes(n.get<Kind::Except>().with, out); break;
    case Kind::Insert: add_ctes(n.get<Kind::Insert>().with, out); break;
    case Kind::Update: add_ctes(n.get<Kind::Update>().with, out); break;
    case Kind::Delete: add_ctes(n.get<Kind::Delete>().with, out); break;
    case Kind::CreateTable: add_ctes(n.get<Kind::CreateTable>().with_cte, out); break;
    case Kind::Merge: {
      const auto& w = n.get<Kind::Merge>().with_;
      if (w && w->is(Kind::With)) {
        for (const auto& c : w->get<Kind::With>().ctes) out.insert(c.alias.name);
      }
      break;
    }
    default: break;
  }
}

struct Collector {
  const std::unordered_set<std::string>& ctes;
  std::vector<std::string>& out;

  void add(const std::string& name) const {
    if (name.empty() || ctes.count(name)) return;
    out.push_back(name);
  }
  void add(const TableRef& t) const { add(t.name.name); }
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
        for (auto& s : referenced_table_names(*ct.as_select)) c.out.push_back(std::move(s));
      }
      if (ct.with_cte) {
        for (const auto& cte : ct.with_cte->ctes) {
          for (auto& s : referenced_table_names(cte.this_)) c.out.push_back(std::move(s));
        }
      }
      break;
    }
    case Kind::Cache: c.add(n.get<Kind::Cache>().table.name); break;
    case Kind::Uncache: c.add(n.get<Kind::Uncache>().table.name); break;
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

std::vector<std::string> referenced_table_names(const Expression& stmt) {
  std::unordered_set<std::string> ctes;
  {
    DfsIter it(stmt);
    while (const Expression* n = it.next()) collect_ctes(*n, ctes);
  }
  std::vector<std::string> out;
  Collector c{ctes, out};
  DfsIter it(stmt);
  while (const Expression* n = it.next()) collect_names(*n, c);
  return out;
}

}  // namespace vernatic

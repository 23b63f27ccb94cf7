// WITH clauses for targets that read them only at the top of a statement, and CTE column lists
// for targets that read none.
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

// The SELECT an expression stands for through aliases and derived-table parentheses, or null.
// Collecting and stripping both look through the same chains, so every CTE hoisted from a
// doubly wrapped derived table is gone from its old place too.
Select* reached_select(Expression& e) {
  Expression* at = &e;
  for (;;) {
    if (Alias* a = at->get_if<Kind::Alias>()) {
      at = &a->this_;
    } else if (Subquery* q = at->get_if<Kind::Subquery>()) {
      at = &q->this_;
    } else {
      return at->get_if<Kind::Select>();
    }
  }
}

// The places a reached SELECT's descent continues from: FROM items, joins, projection, WHERE.
template <typename F>
void for_each_descent(Select& s, F&& f) {
  if (s.from)
    for (Expression& item : s.from->expressions) f(item);
  for (Join& j : s.joins) f(j.this_);
  for (Expression& item : s.expressions) f(item);
  if (s.where_clause) f(s.where_clause->this_);
}

// The references to a table of this unqualified name anywhere in the tree.
std::size_t references_to(const Expression& root, std::string_view name) {
  std::size_t n = 0;
  std::vector<const Expression*> work{&root};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (const TableRef* t = e->get_if<Kind::Table>(); t && !t->schema && !t->catalog && iequals(t->name.name, name)) ++n;
    for_each_child(*e, [&](const Expression& child) { work.push_back(&child); });
  }
  return n;
}

// A hoisted CTE's name and how many table references its own query holds to that name: any
// other reference in the statement would read the CTE once it stands at the top.
struct Scope {
  std::string name;
  std::size_t references;
};

void collect_nested_ctes(Expression& e, std::vector<Cte>& hoisted, std::vector<Scope>& scopes, bool& recursive,
                         bool skip_first) {
  maybe_grow([&] {
    Select* s = reached_select(e);
    if (!s) return;
    if (s->with && !skip_first) {
      recursive = recursive || s->with->recursive;
      for (const Cte& cte : s->with->ctes) {
        hoisted.push_back(clone(cte));
        scopes.push_back({cte.alias.name, references_to(e, cte.alias.name)});
      }
    }
    for_each_descent(*s, [&](Expression& next) { collect_nested_ctes(next, hoisted, scopes, recursive, false); });
  });
}

void strip_nested_with(Expression& e) {
  maybe_grow([&] {
    Select* s = reached_select(e);
    if (!s) return;
    s->with.reset();
    for_each_descent(*s, [](Expression& next) { strip_nested_with(next); });
  });
}

// The CTEs of a CTE body's own WITH, each after the CTEs nested in its own body.
void collect_cte_body_ctes(const Expression& body, std::vector<Cte>& out, std::vector<Scope>& scopes, bool& recursive) {
  maybe_grow([&] {
    const Select* s = body.get_if<Kind::Select>();
    if (!s || !s->with) return;
    recursive = recursive || s->with->recursive;
    for (const Cte& cte : s->with->ctes) {
      collect_cte_body_ctes(cte.this_, out, scopes, recursive);
      out.push_back(clone(cte));
      scopes.push_back({cte.alias.name, references_to(body, cte.alias.name)});
    }
  });
}

Cte without_body_with(Cte cte) {
  if (Select* s = cte.this_.get_if<Kind::Select>()) s->with.reset();
  return cte;
}

struct BodyEntry {
  std::string name;
  std::vector<Cte> ctes;
};

}  // namespace

Result<Expression> hoist_nested_ctes(Expression statement) {
  bool changed = false;
  return hoist_nested_ctes_noting(std::move(statement), changed);
}

bool holds_with_clause(const Expression& node) {
  const Select* s = node.get_if<Kind::Select>();
  return s && s->with;
}

Result<Expression> hoist_nested_ctes_noting(Expression statement, bool& changed) {
  changed = false;
  Select* select = statement.get_if<Kind::Select>();
  if (!select) return statement;
  std::vector<Cte> hoisted;
  std::vector<Scope> scopes;
  bool recursive = false;
  collect_nested_ctes(statement, hoisted, scopes, recursive, true);
  std::vector<BodyEntry> bodies;
  if (select->with)
    for (const Cte& cte : select->with->ctes) {
      BodyEntry entry{cte.alias.name, {}};
      collect_cte_body_ctes(cte.this_, entry.ctes, scopes, recursive);
      if (!entry.ctes.empty()) bodies.push_back(std::move(entry));
    }
  if (hoisted.empty() && bodies.empty()) return statement;

  // At the top, a name must stand once and must not capture a reference it did not have before.
  std::vector<std::string> names;
  if (select->with)
    for (const Cte& cte : select->with->ctes) names.push_back(cte.alias.name);
  for (const Scope& scope : scopes) {
    for (const std::string& name : names)
      if (iequals(name, scope.name)) return unexpected(not_rebuilt("a nested WITH name that is used elsewhere"));
    names.push_back(scope.name);
    if (references_to(statement, scope.name) > scope.references)
      return unexpected(not_rebuilt("a nested WITH name that is used elsewhere"));
  }

  changed = true;
  for_each_descent(*select, [](Expression& next) { strip_nested_with(next); });
  if (!select->with) select->with.emplace();
  if (recursive) select->with->recursive = true;
  if (!bodies.empty()) {
    std::vector<Cte> rebuilt;
    for (Cte& cte : select->with->ctes) {
      for (auto it = bodies.begin(); it != bodies.end(); ++it) {
        if (it->name != cte.alias.name) continue;
        for (Cte& nested : it->ctes) rebuilt.push_back(without_body_with(std::move(nested)));
        bodies.erase(it);
        break;
      }
      rebuilt.push_back(without_body_with(std::move(cte)));
    }
    select->with->ctes = std::move(rebuilt);
  }
  for (Cte& cte : hoisted) select->with->ctes.push_back(std::move(cte));
  return statement;
}

Expression cte_columns_to_aliases(Expression statement) {
  bool changed = false;
  return cte_columns_to_aliases_noting(std::move(statement), changed);
}

Expression cte_columns_to_aliases_noting(Expression statement, bool& changed) {
  changed = false;
  Select* select = statement.get_if<Kind::Select>();
  if (!select || !select->with) return statement;
  for (Cte& cte : select->with->ctes) {
    if (cte.columns.empty()) continue;
    changed = true;
    std::vector<Identifier> names = std::move(cte.columns);
    cte.columns.clear();
    Select* body = cte.this_.get_if<Kind::Select>();
    if (!body) continue;
    // A star's columns are not known here, so no name can be paired with them.
    bool star = false;
    for (const Expression& item : body->expressions) star = star || item.is(Kind::Star);
    if (star) continue;
    const std::size_t n = std::min(names.size(), body->expressions.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (names[i].name.empty()) continue;
      Expression& item = body->expressions[i];
      if (Alias* a = item.get_if<Kind::Alias>())
        a->alias = std::move(names[i]);
      else
        item = alias(std::move(item), std::move(names[i]));
    }
  }
  return statement;
}

}  // namespace vernatic::transforms

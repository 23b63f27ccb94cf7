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

void collect_nested_ctes(Expression& e, std::vector<Cte>& hoisted, bool& recursive, bool skip_first) {
  maybe_grow([&] {
    Select* s = reached_select(e);
    if (!s) return;
    if (s->with && !skip_first) {
      recursive = recursive || s->with->recursive;
      for (const Cte& cte : s->with->ctes) hoisted.push_back(clone(cte));
    }
    for_each_descent(*s, [&](Expression& next) { collect_nested_ctes(next, hoisted, recursive, false); });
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
void collect_cte_body_ctes(const Expression& body, std::vector<Cte>& out, bool& recursive) {
  maybe_grow([&] {
    const Select* s = body.get_if<Kind::Select>();
    if (!s || !s->with) return;
    recursive = recursive || s->with->recursive;
    for (const Cte& cte : s->with->ctes) {
      collect_cte_body_ctes(cte.this_, out, recursive);
      out.push_back(clone(cte));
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

Expression hoist_nested_ctes(Expression statement) {
  Select* select = statement.get_if<Kind::Select>();
  if (!select) return statement;
  std::vector<Cte> hoisted;
  bool recursive = false;
  collect_nested_ctes(statement, hoisted, recursive, true);
  std::vector<BodyEntry> bodies;
  if (select->with)
    for (const Cte& cte : select->with->ctes) {
      BodyEntry entry{cte.alias.name, {}};
      collect_cte_body_ctes(cte.this_, entry.ctes, recursive);
      if (!entry.ctes.empty()) bodies.push_back(std::move(entry));
    }
  if (hoisted.empty() && bodies.empty()) return statement;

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
  Select* select = statement.get_if<Kind::Select>();
  if (!select || !select->with) return statement;
  for (Cte& cte : select->with->ctes) {
    if (cte.columns.empty()) continue;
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

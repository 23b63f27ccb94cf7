// The tag agg_before_join: rows aggregated with GROUP BY and then joined with something else,
// through a CTE (or a chain of CTEs) that a joining SELECT reads, or through an aggregating
// FROM item.
#include <map>
#include <unordered_set>
#include <variant>

#include "base/ascii.hpp"
#include "engine/rules/tags/rule_checks.hpp"
#include "sql/ast/walks_gen.hpp"
#include "sql/generator/generator.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::tags {
namespace {

namespace v = vernatic;

// A node of this rule's walks: a tree node, or a clause of a SELECT, UPDATE or WITH handed
// out as a node of its own so that it is walked like one.
using Node = std::variant<const Expression*, const v::Join*, const v::Where*, const v::GroupBy*, const v::Having*,
                          const v::OrderBy*, const v::Limit*, const v::With*, const v::Cte*>;
using Names = std::unordered_set<std::string>;

const Expression* expr_of(const Node& n) {
  const auto* e = std::get_if<const Expression*>(&n);
  return e ? *e : nullptr;
}

// Appends the direct children, in order: a clause record's are those of the rows of its kind
// (a join's ON condition is not one), and a record without a row is a leaf.
void child_nodes(const Node& node, std::vector<Node>& out) {
  std::visit(
      [&](const auto* n) {
        if constexpr (requires { v::walks::tag_agg_before_join(*n, out); }) v::walks::tag_agg_before_join(*n, out);
      },
      node);
}

// A breadth-first walk from the statement: visit(node) answers whether to go into its children.
template <class Visit>
void breadth_first(const Expression& statement, Visit&& visit) {
  std::vector<Node> queue{Node(&statement)};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const Node n = queue[next];
    if (!visit(n)) return;
    child_nodes(n, queue);
  }
}

// The name of a table node with neither schema nor catalog, ASCII lower-cased.
std::optional<std::string> table_name(const Expression& e) {
  const auto* t = e.get_if<Kind::Table>();
  if (!t || t->schema || t->catalog) return std::nullopt;
  return base::ascii_lower(std::string_view(t->name.name));
}

std::string cte_name(const v::Cte& c) { return base::ascii_lower(std::string_view(c.alias.name)); }

// What a query reads rows from; other kinds read none.
std::vector<const Expression*> sources(const Expression& e) {
  std::vector<const Expression*> out;
  v::walks::tag_sources(e, out);
  return out;
}

void collect_source_table_names(const Expression& e, Names& out) {
  vernatic::maybe_grow([&] {
    if (auto name = table_name(e)) {
      out.insert(std::move(*name));
      return;
    }
    for (const Expression* s : sources(e)) collect_source_table_names(*s, out);
  });
}

using CteMap = std::map<std::string, const Expression*>;

CteMap cte_map(const v::With& with) {
  CteMap m;
  for (const v::Cte& c : with.ctes) m[cte_name(c)] = &c.this_;  // a later CTE of the same name replaces
  return m;
}

Names reachable_ctes(Names start, const CteMap& ctes) {
  std::vector<std::string> work(start.begin(), start.end());
  Names visited;
  while (!work.empty()) {
    std::string name = std::move(work.back());
    work.pop_back();
    if (!visited.insert(name).second) continue;
    auto it = ctes.find(name);
    if (it == ctes.end()) continue;
    Names read;
    collect_source_table_names(*it->second, read);
    for (const std::string& r : read)
      if (ctes.count(r) && !visited.count(r)) work.push_back(r);
  }
  return visited;
}

bool contains_aggregation(const Node& node);

bool any_reached_cte_aggregates(const v::With& with, const Names& reachable) {
  for (const v::Cte& c : with.ctes)
    if (reachable.count(cte_name(c)) && contains_aggregation(Node(&c.this_))) return true;
  return false;
}

bool with_clause_aggregates(const v::Select& s, const v::With& with) {
  Names start;
  if (s.from)
    for (const Expression& item : s.from->expressions) collect_source_table_names(item, start);
  for (const v::Join& j : s.joins) collect_source_table_names(j.this_, start);
  return any_reached_cte_aggregates(with, reachable_ctes(std::move(start), cte_map(with)));
}

bool with_aggregates(const v::With& with) {
  if (with.ctes.empty()) return false;
  return any_reached_cte_aggregates(with, reachable_ctes({cte_name(with.ctes.back())}, cte_map(with)));
}

// A query aggregates when it groups rows itself or reads from something that does; an
// aggregate function without GROUP BY does not count.
bool contains_aggregation(const Node& node) {
  return vernatic::maybe_grow([&] {
    if (const auto* w = std::get_if<const v::With*>(&node)) return with_aggregates(**w);
    if (const auto* c = std::get_if<const v::Cte*>(&node)) return contains_aggregation(Node(&(*c)->this_));
    const Expression* e = expr_of(node);
    if (!e) return false;
    if (const auto* w = e->get_if<Kind::With>()) return with_aggregates(*w);
    if (const auto* c = e->get_if<Kind::Cte>()) return contains_aggregation(Node(&c->this_));
    const auto* s = e->get_if<Kind::Select>();
    if (s && s->group_by) return true;
    for (const Expression* source : sources(*e))
      if (contains_aggregation(Node(source))) return true;
    return s && s->with ? with_clause_aggregates(*s, *s->with) : false;
  });
}

// Every table name anywhere under the node.
void collect_table_names(const Node& node, Names& out) {
  std::vector<Node> work{node};
  while (!work.empty()) {
    Node n = work.back();
    work.pop_back();
    const Expression* e = expr_of(n);
    while (e && e->is(Kind::Alias)) e = &e->get<Kind::Alias>().this_;
    if (e && e->is(Kind::Table)) {
      if (auto name = table_name(*e)) out.insert(std::move(*name));
      continue;
    }
    child_nodes(e ? Node(e) : n, work);
  }
}

bool references_any(const Node& node, const Names& names) {
  Names found;
  collect_table_names(node, found);
  for (const std::string& n : found)
    if (names.count(n)) return true;
  return false;
}

std::optional<Node> find_aggregated_source(const std::vector<Expression>* items, const std::vector<v::Join>& joins) {
  if (!joins.empty()) {
    if (items)
      for (const Expression& item : *items)
        if (contains_aggregation(Node(&item))) return Node(&joins.front());
    for (const v::Join& j : joins)
      if (contains_aggregation(Node(&j.this_))) return Node(&j);
    return std::nullopt;
  }
  if (items && items->size() >= 2)
    for (const Expression& item : *items)
      if (contains_aggregation(Node(&item))) return Node(&item);
  return std::nullopt;
}

std::string join_keyword(v::JoinKind kind) {
  if (kind == v::JoinKind::Inner) return "JOIN";
  if (kind == v::JoinKind::Implicit) return ",";
  std::string name = v::debug_string(kind);
  for (char& c : name) c = base::ascii_upper(c);
  return name + " JOIN";
}

std::string render_default(const Expression& e) {
  auto text = v::Generator::create().generate(e);
  return text ? std::move(*text) : std::string();
}

std::string render_span(const Node& node) {
  if (const auto* j = std::get_if<const v::Join*>(&node)) {
    std::string span = join_keyword((*j)->kind) + "\n  " + render_default((*j)->this_);
    if ((*j)->on) span += "\n  ON " + render_default(*(*j)->on);
    return span;
  }
  auto text = v::generate_pretty_statement(*expr_of(node));
  return text ? std::move(*text) : std::string();
}

// ---- one row per key: the pre-aggregated form joined on its keys, which fans nothing out

std::string lower(std::string_view s) { return base::ascii_lower(s); }

// The names a grouped query's GROUP BY keys have in its output when it groups by plain columns
// that it lists, so that it gives one row per key; empty otherwise.
std::vector<std::string> grouping_keys(const Expression& query) {
  const Expression* q = &query;
  while (q->is(Kind::Paren)) q = &q->get<Kind::Paren>().this_;
  const auto* s = q->get_if<Kind::Select>();
  if (!s || !s->group_by || s->group_by->expressions.empty() || s->group_by->all) return {};
  std::vector<std::string> keys;
  for (const Expression& k : s->group_by->expressions) {
    const auto* c = k.get_if<Kind::Column>();
    if (!c) return {};
    const std::string name = lower(c->name.name);
    std::optional<std::string> out;
    for (const Expression& item : s->expressions) {
      const Expression* e = &item;
      std::string as;
      if (const auto* a = e->get_if<Kind::Alias>()) {
        as = lower(a->alias.name);
        e = &a->this_;
      }
      if (const auto* ic = e->get_if<Kind::Column>(); ic && lower(ic->name.name) == name) {
        out = as.empty() ? name : as;
        break;
      }
    }
    if (!out) return {};
    keys.push_back(std::move(*out));
  }
  return keys;
}

// The equalities of an ON condition's AND chain, as pairs of (qualifier, column) both sides.
using ColumnName = std::pair<std::string, std::string>;
void on_equalities(const Expression& e, std::vector<std::pair<ColumnName, ColumnName>>& out) {
  vernatic::maybe_grow([&] {
    if (e.is(Kind::Paren)) return on_equalities(e.get<Kind::Paren>().this_, out);
    if (e.is(Kind::And)) {
      on_equalities(e.get_as<v::BinaryOp>()->left, out);
      return on_equalities(e.get_as<v::BinaryOp>()->right, out);
    }
    if (!e.is(Kind::Eq)) return;
    const auto* b = e.get_as<v::BinaryOp>();
    const auto* l = b->left.get_if<Kind::Column>();
    const auto* r = b->right.get_if<Kind::Column>();
    if (!l || !r || !l->table() || !r->table()) return;
    out.push_back({{lower(l->table()->name), lower(l->name.name)}, {lower(r->table()->name), lower(r->name.name)}});
  });
}

// A FROM item that is one row per key: a grouped CTE read by name or a grouped subquery, with
// the name its columns are qualified by.
std::optional<std::pair<std::string, std::vector<std::string>>> keyed_item(const Expression& item,
                                                                           const std::map<std::string, std::vector<std::string>>& keyed) {
  if (const auto* t = item.get_if<Kind::Table>(); t && !t->schema && !t->catalog) {
    auto it = keyed.find(lower(t->name.name));
    if (it == keyed.end()) return std::nullopt;
    return std::pair{t->alias ? lower(t->alias->name) : it->first, it->second};
  }
  if (const auto* sq = item.get_if<Kind::Subquery>(); sq && sq->alias && sq->column_aliases.empty()) {
    auto keys = grouping_keys(sq->this_);
    if (keys.empty()) return std::nullopt;
    return std::pair{lower(sq->alias->name), std::move(keys)};
  }
  return std::nullopt;
}

// Whether every aggregated relation the SELECT joins is one row per key and some ON condition
// equates each of its keys with a column of another item: the form that joins without fanning
// out, which the join fan-out rule recommends.
bool joined_on_keys(const std::vector<const Expression*>& items, const std::vector<const v::Join*>& joins,
                    const Names& aggregated, const std::map<std::string, std::vector<std::string>>& keyed) {
  std::vector<std::pair<ColumnName, ColumnName>> eqs;
  for (const v::Join* j : joins)
    if (j->on) on_equalities(*j->on, eqs);
  bool any = false;
  for (const Expression* item : items) {
    const bool aggregates = references_any(Node(item), aggregated) || contains_aggregation(Node(item));
    if (!aggregates) continue;
    auto k = keyed_item(*item, keyed);
    if (!k) return false;
    any = true;
    for (const std::string& key : k->second) {
      bool met = false;
      for (const auto& [a, b] : eqs)
        met = met || (a == ColumnName{k->first, key} && b.first != k->first) ||
              (b == ColumnName{k->first, key} && a.first != k->first);
      if (!met) return false;
    }
  }
  return any;
}

// The FROM items and the joined relations of a SELECT or an UPDATE, with the joins: an UPDATE's
// joins to its target (MariaDB's UPDATE t JOIN p ON ... SET) and in its FROM list are joined as a
// SELECT's are, so that a grouped one joined on its keys fans nothing out there too.
bool joined_on_keys(const v::From* from, std::initializer_list<const std::vector<v::Join>*> lists,
                    const Names& aggregated, const std::map<std::string, std::vector<std::string>>& keyed) {
  std::vector<const Expression*> items;
  std::vector<const v::Join*> joins;
  if (from)
    for (const Expression& item : from->expressions) items.push_back(&item);
  for (const std::vector<v::Join>* list : lists)
    for (const v::Join& j : *list) {
      items.push_back(&j.this_);
      joins.push_back(&j);
    }
  return joined_on_keys(items, joins, aggregated, keyed);
}

bool joined_on_keys(const v::Select& s, const Names& aggregated,
                    const std::map<std::string, std::vector<std::string>>& keyed) {
  return joined_on_keys(s.from ? &*s.from : nullptr, {&s.joins}, aggregated, keyed);
}

bool joined_on_keys(const v::Update& u, const Names& aggregated,
                    const std::map<std::string, std::vector<std::string>>& keyed) {
  return joined_on_keys(u.from_clause ? &*u.from_clause : nullptr, {&u.table_joins, &u.from_joins}, aggregated, keyed);
}

}  // namespace

bool check_agg_before_join(const TagInput& in, Reports& out) {
  const Expression& statement = *in.statement;
  // Every CTE anywhere in the statement, nested WITH clauses included, in breadth-first order.
  std::vector<std::pair<std::string, const Expression*>> ctes;
  {
    std::vector<Node> queue{Node(&statement)};
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const Node n = queue[next];
      const Expression* e = expr_of(n);
      if (const v::With* with = std::holds_alternative<const v::With*>(n) ? std::get<const v::With*>(n)
                                : e && e->is(Kind::With)                 ? &e->get<Kind::With>()
                                                                         : nullptr) {
        for (const v::Cte& c : with->ctes) queue.emplace_back(&c);
        continue;
      }
      const v::Cte* cte = std::holds_alternative<const v::Cte*>(n) ? std::get<const v::Cte*>(n)
                          : e && e->is(Kind::Cte)                 ? &e->get<Kind::Cte>()
                                                                  : nullptr;
      if (cte) {
        ctes.emplace_back(cte_name(*cte), &cte->this_);
        queue.emplace_back(&cte->this_);
        continue;
      }
      child_nodes(n, queue);
    }
  }
  Names aggregated;
  std::map<std::string, std::vector<std::string>> keyed;
  for (const auto& [name, query] : ctes)
    if (contains_aggregation(Node(query))) {
      aggregated.insert(name);
      if (auto keys = grouping_keys(*query); !keys.empty()) keyed[name] = std::move(keys);
    }
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [name, query] : ctes) {
      if (aggregated.count(name)) continue;
      Names read;
      collect_table_names(Node(query), read);
      for (const std::string& r : read)
        if (aggregated.count(r)) {
          aggregated.insert(name);
          grew = true;
          break;
        }
    }
  }

  std::optional<Node> found;
  if (!aggregated.empty())
    breadth_first(statement, [&](const Node& n) {
      const Expression* e = expr_of(n);
      const auto* s = e ? e->get_if<Kind::Select>() : nullptr;
      if (!s || s->joins.empty() || (!in.keyed_aggregates && joined_on_keys(*s, aggregated, keyed))) return true;
      if (s->from)
        for (const Expression& item : s->from->expressions)
          if (references_any(Node(&item), aggregated)) {
            found = Node(&s->joins.front());
            return false;
          }
      for (const v::Join& j : s->joins)
        if (references_any(Node(&j.this_), aggregated)) {
          found = Node(&j);
          return false;
        }
      return true;
    });
  if (!found)
    breadth_first(statement, [&](const Node& n) {
      const Expression* e = expr_of(n);
      if (!e) return true;
      if (const auto* u = e->get_if<Kind::Update>()) {
        if (!in.keyed_aggregates && joined_on_keys(*u, aggregated, keyed)) return true;
        const std::vector<Expression>* items = u->from_clause ? &u->from_clause->expressions : nullptr;
        found = find_aggregated_source(items, u->from_joins);
        if (!found) found = find_aggregated_source(items, u->table_joins);
      } else if (const auto* s = e->get_if<Kind::Select>()) {
        if (in.keyed_aggregates || !joined_on_keys(*s, aggregated, keyed))
          found = find_aggregated_source(s->from ? &s->from->expressions : nullptr, s->joins);
      }
      return !found;
    });
  if (!found) return false;
  out.report(TagReport{in.spans ? render_span(*found) : std::string(), std::nullopt, std::nullopt, std::nullopt});
  return true;
}

}  // namespace quorlane::rules::tags

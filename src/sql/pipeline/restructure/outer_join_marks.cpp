// Outer joins marked with (+) in WHERE, for targets that read no marker: each marked table becomes
// a LEFT JOIN whose ON holds the conditions that mark it, placed after the tables those conditions
// read; every other condition stays in WHERE, where it filtered the joined rows before. A mark the
// join cannot express is refused: left in place, the target would read an inner join.
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {
namespace {

using namespace restructure;

Error refused(std::string_view what) {
  return Error::unsupported("An outer join marker (+) " + std::string(what), "the transpile pipeline yet");
}

// The name a FROM item's columns are qualified with: its alias, else a plain table's name.
std::optional<std::string> item_name(const Expression& item) {
  if (const TableRef* t = item.get_if<Kind::Table>()) return std::string(t->alias ? t->alias->name : t->name.name);
  if (const Subquery* s = item.get_if<Kind::Subquery>(); s && s->alias) return std::string(s->alias->name);
  return std::nullopt;
}

// The conjuncts of a condition, through AND and brackets around an AND.
std::vector<Expression> conjuncts(Expression condition) {
  std::vector<Expression> out;
  std::vector<Expression> work;
  work.push_back(std::move(condition));
  while (!work.empty()) {
    Expression e = std::move(work.back());
    work.pop_back();
    if (BinaryOp* a = e.get_if<Kind::And>()) {
      work.push_back(std::move(a->right));
      work.push_back(std::move(a->left));
    } else if (Paren* p = e.get_if<Kind::Paren>(); p && p->this_.is(Kind::And)) {
      work.push_back(std::move(p->this_));
    } else {
      out.push_back(std::move(e));
    }
  }
  return out;
}

Expression conjoin_all(std::vector<Expression> parts) {
  Expression out = std::move(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) out = conjoin(std::move(out), std::move(parts[i]));
  return out;
}

// What one condition reads, outside its nested queries.
struct Reads {
  std::vector<std::string> marked;    // tables of its (+) columns
  std::vector<std::string> unmarked;  // tables of its other columns
  bool unqualified = false;           // a column without its table
  bool disjunction = false;           // an OR holding a mark
};

void add_name(std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (iequals(n, name)) return;
  names.emplace_back(name);
}

bool holds_name(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (iequals(n, name)) return true;
  return false;
}

bool holds_mark(const Expression& root) {
  std::vector<const Expression*> work{&root};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (const Column* c = e->get_if<Kind::Column>(); c && c->join_mark()) return true;
    if (is_query(*e)) continue;
    for_each_child(*e, [&work](const Expression& child) { work.push_back(&child); });
  }
  return false;
}

Reads reads_of(const Expression& condition) {
  Reads r;
  std::vector<const Expression*> work{&condition};
  while (!work.empty()) {
    const Expression* e = work.back();
    work.pop_back();
    if (const Column* c = e->get_if<Kind::Column>()) {
      if (!c->table()) {
        r.unqualified = true;
      } else {
        add_name(c->join_mark() ? r.marked : r.unmarked, c->table()->name);
      }
      continue;
    }
    if (is_query(*e)) continue;
    if (e->is(Kind::Or) && holds_mark(*e)) r.disjunction = true;
    for_each_child(*e, [&work](const Expression& child) { work.push_back(&child); });
  }
  return r;
}

void clear_marks(Expression& root) {
  std::vector<Expression*> work{&root};
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (Column* c = e->get_if<Kind::Column>()) {
      if (c->join_mark()) c->set_join_mark(false);
      continue;
    }
    if (is_query(*e)) continue;
    for_each_child(*e, [&work](Expression& child) { work.push_back(&child); });
  }
}

bool projects_bare_star(const Select& s) {
  for (const Expression& item : s.expressions)
    if (const Star* star = item.get_if<Kind::Star>(); star && !star->table) return true;
  return false;
}

struct Item {
  Expression node;
  std::string name;
  std::vector<Expression> on;          // the conditions that mark it
  std::vector<std::string> preserved;  // the tables those conditions read besides it
};

Result<bool> rebuild(Select& s) {
  if (!s.where_clause || !holds_mark(s.where_clause->this_)) return false;
  if (!s.from || s.from->expressions.empty()) return unexpected(refused("without a FROM list"));
  if (!s.joins.empty()) return unexpected(refused("beside a JOIN clause"));
  std::vector<Item> items;
  for (Expression& node : s.from->expressions) {
    std::optional<std::string> name = item_name(node);
    if (!name) return unexpected(refused("with a FROM item that has no name"));
    for (const Item& other : items)
      if (iequals(other.name, *name)) return unexpected(refused("with two FROM items of one name"));
    items.push_back(Item{std::move(node), std::move(*name), {}, {}});
  }
  auto find = [&items](std::string_view name) -> Item* {
    for (Item& item : items)
      if (iequals(item.name, name)) return &item;
    return nullptr;
  };
  std::vector<Expression> kept;
  for (Expression& condition : conjuncts(std::move(s.where_clause->this_))) {
    Reads r = reads_of(condition);
    if (r.marked.empty()) {
      kept.push_back(std::move(condition));
      continue;
    }
    if (r.unqualified) return unexpected(refused("in a condition with a column not qualified by its table"));
    if (r.disjunction) return unexpected(refused("inside OR"));
    if (r.marked.size() > 1) return unexpected(refused("on columns of two tables in one condition"));
    Item* marked = find(r.marked.front());
    if (!marked) return unexpected(refused("on a table the FROM list does not name"));
    if (holds_name(r.unmarked, marked->name))
      return unexpected(refused("on some columns of a table and not on others in one condition"));
    for (const std::string& name : r.unmarked) {
      if (!find(name)) return unexpected(refused("joining a table of an enclosing query"));
      add_name(marked->preserved, name);
    }
    clear_marks(condition);
    marked->on.push_back(std::move(condition));
  }
  // Each marked table joins after the tables it is joined to. `FROM a, b WHERE a.x(+) = b.y`
  // keeps its column order as a RIGHT JOIN.
  const bool right_pair = items.size() >= 2 && !items[0].on.empty() && items[0].preserved.size() == 1 &&
                          iequals(items[0].preserved.front(), items[1].name) && items[1].on.empty();
  std::vector<Item> order;
  bool moved = false;
  if (right_pair) {
    order.push_back(std::move(items[0]));
    order.push_back(std::move(items[1]));
    items.erase(items.begin(), items.begin() + 2);
  }
  while (!items.empty()) {
    std::size_t next = items.size();
    for (std::size_t i = 0; i < items.size() && next == items.size(); ++i) {
      bool ready = true;
      for (const std::string& name : items[i].preserved) {
        bool placed = false;
        for (const Item& done : order) placed = placed || iequals(done.name, name);
        ready = ready && placed;
      }
      if (ready) next = i;
    }
    if (next == items.size()) return unexpected(refused("joining two tables each to the other"));
    moved = moved || next != 0;
    order.push_back(std::move(items[next]));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(next));
  }
  // A star would list the columns in the new order of the tables.
  if (moved && projects_bare_star(s)) return unexpected(refused("before the table it joins, under SELECT *"));
  s.from->expressions.clear();
  s.from->expressions.push_back(std::move(order.front().node));
  for (std::size_t i = 1; i < order.size(); ++i) {
    Item& item = order[i];
    Join j;
    j.this_ = std::move(item.node);
    if (right_pair && i == 1) {
      j.kind = JoinKind::Right;
      j.on = conjoin_all(std::move(order.front().on));
    } else if (item.on.empty()) {
      j.kind = JoinKind::Cross;
    } else {
      j.kind = JoinKind::Left;
      j.on = conjoin_all(std::move(item.on));
    }
    s.joins.push_back(std::move(j));
  }
  if (kept.empty()) {
    s.where_clause.reset();
  } else {
    s.where_clause->this_ = conjoin_all(std::move(kept));
  }
  return true;
}

}  // namespace

bool is_join_marked(const Expression& node) {
  const Column* c = node.get_if<Kind::Column>();
  return c && c->join_mark();
}

Result<Expression> outer_join_marks_as_joins(Expression statement, PassNote& note) {
  note.changed = false;
  auto out = rewrite_walk(std::move(statement), [&note](Expression node) -> Result<Expression> {
    Select* s = node.get_if<Kind::Select>();
    if (!s) return node;
    auto rebuilt = rebuild(*s);
    if (!rebuilt) return unexpected(std::move(rebuilt).error());
    note.changed = note.changed || *rebuilt;
    return node;
  });
  return out;
}

}  // namespace vernatic::transforms

#include "sql/pipeline/transforms/column_first_words.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/bare_calls.hpp"
#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::transforms {

namespace {

using normalise::iequals;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A FROM item as a name is read against it: the name the query knows it by, and its columns
// where the text shows them (a derived table's or WITH query's select items, a column list).
struct Item {
  std::optional<Identifier> name;
  bool known = false;
  std::vector<Identifier> columns;
};

// One query level (a SELECT or a change with its tables), or only the WITH queries a set
// operation or an INSERT declares (`query` false). A name is looked for in the level of the
// query that holds it, then in the levels `parent` leads to; a WITH query's name along `ctes`.
struct Frame {
  std::size_t parent = kNone;
  std::size_t ctes = kNone;
  bool query = true;
  std::vector<Item> items;
  std::vector<std::string_view> outputs;  // the level's own select-item aliases
  std::vector<std::pair<std::string_view, Item>> withs;
};

enum class Reading : std::uint8_t { Has, Lacks, Unknown };

struct Found {
  Reading reading = Reading::Lacks;
  const Item* item = nullptr;          // the item that has the column, or the one item that may
  const Identifier* column = nullptr;  // the column as the item declares it
  std::size_t unknown = 0;             // items whose columns the text does not show
};

// The names a query's rows carry, where the text shows every one: a set operation's are its
// first branch's.
std::optional<std::vector<Identifier>> output_names(const Expression* q) {
  while (q) {
    if (const Subquery* s = q->get_if<Kind::Subquery>()) q = &s->this_;
    else if (const Union* u = q->get_if<Kind::Union>()) q = &u->left;
    else if (const Intersect* i = q->get_if<Kind::Intersect>()) q = &i->left;
    else if (const Except* x = q->get_if<Kind::Except>()) q = &x->left;
    else break;
  }
  const Select* s = q ? q->get_if<Kind::Select>() : nullptr;
  if (!s) return std::nullopt;
  std::vector<Identifier> out;
  for (const Expression& e : s->expressions) {
    if (const Alias* a = e.get_if<Kind::Alias>()) out.push_back(a->alias);
    else if (const Column* c = e.get_if<Kind::Column>()) out.push_back(c->name);
    else return std::nullopt;
  }
  return out;
}

class Levels {
 public:
  std::vector<Frame> frames;

  const Item* with_query(std::size_t at, std::string_view name) const {
    for (; at != kNone; at = frames[at].ctes)
      for (const auto& [n, item] : frames[at].withs)
        if (iequals(n, name)) return &item;
    return nullptr;
  }

  void declare(std::size_t at, const std::optional<With>& with) {
    if (!with) return;
    for (const Cte& cte : with->ctes) {
      Item item;
      item.name = cte.alias;
      if (!cte.columns.empty()) {
        item.known = true;
        item.columns = cte.columns;
      } else if (auto names = output_names(&cte.this_)) {
        item.known = true;
        item.columns = std::move(*names);
      }
      frames[at].withs.emplace_back(cte.alias.name, std::move(item));
    }
  }

  Item table_item(std::size_t at, const TableRef& t) const {
    Item item;
    item.name = t.alias ? *t.alias : t.name;
    if (!t.column_aliases.empty()) {
      item.known = true;
      item.columns = t.column_aliases;
    } else if (!t.schema && !t.catalog) {
      if (const Item* w = with_query(at, t.name.name)) {
        item.known = w->known;
        item.columns = w->columns;
      }
    }
    return item;
  }

  Item item_of(std::size_t at, const Expression& e) const {
    if (const TableRef* t = e.get_if<Kind::Table>()) return table_item(at, *t);
    Item item;
    const std::vector<Identifier>* listed = nullptr;
    const Expression* body = nullptr;
    if (const Subquery* q = e.get_if<Kind::Subquery>()) {
      item.name = q->alias;
      listed = &q->column_aliases;
      body = &q->this_;
    } else if (const Alias* a = e.get_if<Kind::Alias>()) {
      item.name = a->alias;
      listed = &a->column_aliases;
      if (a->this_.is(Kind::Subquery)) body = &a->this_;
    } else if (const Values* v = e.get_if<Kind::Values>()) {
      item.name = v->alias;
      listed = &v->column_aliases;
    }
    if (listed && !listed->empty()) {
      item.known = true;
      item.columns = *listed;
    } else if (auto names = body ? output_names(body) : std::nullopt) {
      item.known = true;
      item.columns = std::move(*names);
    }
    return item;
  }

  // The items of a FROM list and its joins, parenthesised joins taken apart.
  void add_items(std::size_t at, const Expression& e) {
    std::vector<const Expression*> work{&e};
    while (!work.empty()) {
      const Expression* x = work.back();
      work.pop_back();
      if (const JoinedTable* j = x->get_if<Kind::JoinedTable>()) {
        work.push_back(&j->left);
        for (const Join& join : j->joins) work.push_back(&join.this_);
        continue;
      }
      frames[at].items.push_back(item_of(at, *x));
    }
  }

  static Found read(const Frame& f, std::string_view word, bool own_level) {
    Found out;
    if (own_level)
      for (std::string_view o : f.outputs)
        if (iequals(o, word)) out.unknown = 1;
    for (const Item& item : f.items) {
      if (!item.known) {
        if (++out.unknown == 1) out.item = &item;
        continue;
      }
      for (const Identifier& c : item.columns)
        if (iequals(c.name, word)) return Found{Reading::Has, &item, &c, 0};
    }
    if (out.unknown) {
      out.reading = Reading::Unknown;
      if (out.unknown > 1) out.item = nullptr;
    }
    return out;
  }
};

struct Task {
  Expression* node;
  std::size_t frame;  // the query level whose names the node reads
  std::size_t ctes;   // where its WITH query names are looked up
};

// Walks the statement, telling `visit` each Column and Function with the level it stands in;
// visit may replace the node, whose children are then not walked.
template <typename Visit>
Result<void> walk_levels(Expression& statement, Levels& levels, Visit&& visit) {
  std::vector<Task> work{{&statement, kNone, kNone}};
  std::vector<const Expression*> own;  // the children of a level that are read in its parent
  while (!work.empty()) {
    Task t = work.back();
    work.pop_back();
    Expression& e = *t.node;
    if (e.is(Kind::Column) || e.is(Kind::Function)) {
      Result<bool> replaced = visit(e, t.frame);
      if (!replaced) return unexpected(replaced.error());
      if (*replaced) continue;
    }
    std::size_t frame = t.frame;
    std::size_t ctes = t.ctes;
    std::size_t outer = t.frame;  // the level a derived table or WITH query body reads in
    own.clear();
    bool lateral_items = false;
    const auto open = [&](bool query) {
      Frame f;
      f.parent = t.frame;
      f.ctes = t.ctes;
      f.query = query;
      levels.frames.push_back(std::move(f));
      return levels.frames.size() - 1;
    };
    const auto bodies_of = [&own](const std::optional<With>& with) {
      if (with)
        for (const Cte& cte : with->ctes) own.push_back(&cte.this_);
    };
    if (Select* s = e.get_if<Kind::Select>()) {
      frame = ctes = open(true);
      levels.declare(frame, s->with);
      bodies_of(s->with);
      if (s->from)
        for (const Expression& item : s->from->expressions) {
          levels.add_items(frame, item);
          own.push_back(&item);
        }
      for (const Join& j : s->joins) {
        levels.add_items(frame, j.this_);
        own.push_back(&j.this_);
      }
      for (const LateralView& v : s->lateral_views) {
        Item item;
        item.name = v.table_alias;
        if (!v.column_aliases.empty()) {
          item.known = true;
          item.columns = v.column_aliases;
        }
        levels.frames[frame].items.push_back(std::move(item));
      }
      for (const Expression& item : s->expressions)
        if (const Alias* a = item.get_if<Kind::Alias>()) levels.frames[frame].outputs.push_back(a->alias.name);
      lateral_items = true;
    } else if (Update* u = e.get_if<Kind::Update>()) {
      frame = ctes = open(true);
      levels.declare(frame, u->with);
      bodies_of(u->with);
      levels.frames[frame].items.push_back(levels.table_item(frame, u->table));
      for (const TableRef& x : u->extra_tables) levels.frames[frame].items.push_back(levels.table_item(frame, x));
      for (const Join& j : u->table_joins) levels.add_items(frame, j.this_);
      if (u->from_clause)
        for (const Expression& item : u->from_clause->expressions) levels.add_items(frame, item);
      for (const Join& j : u->from_joins) levels.add_items(frame, j.this_);
    } else if (Delete* d = e.get_if<Kind::Delete>()) {
      frame = ctes = open(true);
      levels.declare(frame, d->with);
      bodies_of(d->with);
      Item target = levels.table_item(frame, d->table);
      if (d->alias) target.name = *d->alias;
      levels.frames[frame].items.push_back(std::move(target));
      for (const TableRef& x : d->using_) levels.frames[frame].items.push_back(levels.table_item(frame, x));
      for (const TableRef& x : d->tables) levels.frames[frame].items.push_back(levels.table_item(frame, x));
      for (const Join& j : d->joins) levels.add_items(frame, j.this_);
    } else if (e.is(Kind::Union) || e.is(Kind::Intersect) || e.is(Kind::Except) || e.is(Kind::Insert)) {
      // The branches are levels of their own; the rest of a set operation (its ORDER BY) reads
      // its output names, which no column-first reading is asked about.
      const std::optional<With>* with = nullptr;
      const Expression* left = nullptr;
      const Expression* right = nullptr;
      if (Union* x = e.get_if<Kind::Union>()) with = &x->with, left = &x->left, right = &x->right;
      else if (Intersect* y = e.get_if<Kind::Intersect>()) with = &y->with, left = &y->left, right = &y->right;
      else if (Except* z = e.get_if<Kind::Except>()) with = &z->with, left = &z->left, right = &z->right;
      else with = &e.get<Kind::Insert>().with;
      if (with->has_value()) {
        ctes = open(false);
        levels.declare(ctes, *with);
        bodies_of(*with);
      }
      if (left) {
        own.push_back(left);
        own.push_back(right);
        frame = open(true);
        levels.frames[frame].ctes = ctes;
        levels.frames[frame].items.emplace_back();
      }
    }
    const std::size_t inner_ctes = ctes;
    for_each_child(e, [&](Expression& child) {
      bool read_outside = false;
      for (const Expression* o : own)
        if (o == &child) read_outside = true;
      if (!read_outside) {
        work.push_back({&child, frame, inner_ctes});
        return;
      }
      // A LATERAL item reads the items before it, as a join's table function does.
      const bool lateral = lateral_items && ((child.is(Kind::Subquery) && child.get<Kind::Subquery>().lateral) ||
                                             !(child.is(Kind::Subquery) || child.is(Kind::Table)));
      work.push_back({&child, lateral ? frame : outer, inner_ctes});
    });
  }
  return {};
}

// The first level at or above `at` that is a query's.
std::size_t query_level(const Levels& levels, std::size_t at) {
  while (at != kNone && !levels.frames[at].query) at = levels.frames[at].parent;
  return at;
}

bool names_item(const Levels& levels, std::size_t from, std::size_t to, const Identifier& name) {
  for (std::size_t at = from; at != to && at != kNone; at = levels.frames[at].parent)
    for (const Item& item : levels.frames[at].items)
      if (item.name && iequals(item.name->name, name.name)) return true;
  return false;
}

}  // namespace

bool reads_words_column_first(DialectType d) {
  const BareCallWords* words = bare_call_words(d);
  return words && words->column_first.size() != 0;
}

Result<Expression> read_column_first_words(Expression statement, DialectType source, PassNote& note) {
  note.changed = false;
  const BareCallWords* words = bare_call_words(source);
  if (!words) return statement;
  Levels levels;
  auto done = walk_levels(statement, levels, [&](Expression& e, std::size_t at) -> Result<bool> {
    at = query_level(levels, at);
    if (at == kNone) return false;
    if (const Function* f = e.get_if<Kind::Function>()) {
      if (!f->column_first || !f->no_parens || !f->args.empty() || f->quoted) return false;
      const Found found = Levels::read(levels.frames[at], f->name, true);
      if (found.reading != Reading::Has) return false;
      Expression column = Expression::make<Kind::Column>();
      column.get<Kind::Column>().name = *found.column;
      e = std::move(column);
      note.changed = true;
      return true;
    }
    const Column& c = e.get<Kind::Column>();
    if (c.table() || !words->column_first.contains_folded(c.name.name)) return false;
    if (Levels::read(levels.frames[at], c.name.name, true).reading != Reading::Lacks) return false;
    Function call;
    call.name = std::string(c.name.name);
    call.no_parens = true;
    e = Expression::make<Kind::Function>(std::move(call));
    note.changed = true;
    return true;
  });
  if (!done) return unexpected(done.error());
  return statement;
}

Result<Expression> qualify_outer_column_first_words(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  const BareCallWords* words = bare_call_words(target);
  if (!words) return statement;
  Levels levels;
  auto done = walk_levels(statement, levels, [&](Expression& e, std::size_t at) -> Result<bool> {
    Column* c = e.get_if<Kind::Column>();
    at = query_level(levels, at);
    if (!c || at == kNone || c->table() || !words->column_first.contains_folded(c->name.name)) return false;
    if (Levels::read(levels.frames[at], c->name.name, true).reading != Reading::Lacks) return false;
    const auto refuse = [&] {
      return unexpected(Error::unsupported(
          "a subquery's " + std::string(c->name.name) + " of an outer query's tables whose columns the text " +
              "does not show, where " + std::string(c->name.name) + " alone reads as the call",
          dialect_name(target)));
    };
    for (std::size_t up = query_level(levels, levels.frames[at].parent); up != kNone;
         up = query_level(levels, levels.frames[up].parent)) {
      const Found found = Levels::read(levels.frames[up], c->name.name, false);
      if (found.reading == Reading::Lacks) continue;
      if (!found.item || !found.item->name || names_item(levels, at, up, *found.item->name)) return refuse();
      c->set_table(OptBox<Identifier>(*found.item->name));
      note.changed = true;
      return true;
    }
    return false;
  });
  if (!done) return unexpected(done.error());
  return statement;
}

}  // namespace vernatic::transforms

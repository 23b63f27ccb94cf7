// OUTPUT inserted.c / deleted.c of an INSERT, UPDATE or DELETE, for a target that returns a
// statement's rows by RETURNING: the new row's values after INSERT and UPDATE, the removed row's
// after DELETE. RETURNING gives no row an UPDATE replaced, so an old value stands only for a
// column the UPDATE leaves as it was; OUTPUT ... INTO has no RETURNING form at all. The way back
// names each column of the changed table by the row OUTPUT shows it in.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/stack.hpp"

namespace vernatic::transforms {

using namespace restructure;

namespace {

enum class RowImage : std::uint8_t { None, Inserted, Deleted };

RowImage image_named(const std::optional<Identifier>& table) {
  if (!table) return RowImage::None;
  if (iequals(table->name, "inserted")) return RowImage::Inserted;
  if (iequals(table->name, "deleted")) return RowImage::Deleted;
  return RowImage::None;
}

RowImage image_of(const Expression& e) {
  if (const Column* c = e.get_if<Kind::Column>(); c && c->table()) return image_named(*c->table());
  if (const Star* s = e.get_if<Kind::Star>()) return image_named(s->table);
  return RowImage::None;
}

// The part after the last dot of a SET target written with its table's name.
std::string_view last_part(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

struct Shape {
  const char* kind;
  RowImage own;                                            // the image RETURNING gives
  const std::vector<std::pair<Identifier, Expression>>* set;  // an UPDATE's assignments
  std::optional<Identifier> qualifier;                     // where the statement reads other tables
};

Result<std::vector<Expression>> returning_items(OutputClause& out, const Shape& shape, DialectType target) {
  const auto refuse = [&](std::string what) -> Result<std::vector<Expression>> {
    return unexpected(Error::unsupported(std::move(what), dialect_name(target)));
  };
  if (out.into_table) return refuse("OUTPUT ... INTO");
  const std::string kind = shape.kind;
  const auto assigned = [&](std::string_view column) {
    if (!shape.set) return false;
    for (const auto& [name, value] : *shape.set)
      if (iequals(last_part(name.name), column)) return true;
    return false;
  };
  std::optional<std::string> unmet;
  std::vector<Expression> items;
  for (Expression& item : out.columns) {
    auto read = rewrite_walk(std::move(item), [&](Expression node) {
      const RowImage image = image_of(node);
      if (image == RowImage::None) return node;
      if (image != shape.own) {
        Column* c = node.get_if<Kind::Column>();
        // An UPDATE's old value of a column it leaves alone is the value it returns.
        const bool same = shape.set && c && !assigned(c->name.name);
        if (!same) {
          if (!unmet) unmet = image == RowImage::Deleted ? "OUTPUT deleted values of " + kind
                                                         : "OUTPUT inserted values of " + kind;
          return node;
        }
      }
      if (Column* c = node.get_if<Kind::Column>()) c->set_table(shape.qualifier ? OptBox<Identifier>(*shape.qualifier)
                                                                               : OptBox<Identifier>());
      else node.get<Kind::Star>().table = shape.qualifier;
      return node;
    });
    if (!read) return unexpected(read.error());
    if (unmet) return refuse(*unmet);
    items.push_back(std::move(*read));
  }
  return items;
}

std::optional<Identifier> own_name(const TableRef& t, const std::optional<Identifier>& alias) {
  if (alias) return alias;
  if (t.alias) return t.alias;
  return t.name;
}

}  // namespace

bool has_output_clause(const Expression& node) {
  if (const Insert* i = node.get_if<Kind::Insert>()) return i->output.has_value();
  if (const Update* u = node.get_if<Kind::Update>()) return u->output.has_value();
  if (const Delete* d = node.get_if<Kind::Delete>()) return d->output.has_value();
  return false;
}

Result<Expression> output_as_returning(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  const auto move_into = [&](auto& x, const Shape& shape) -> Result<Expression> {
    if (!x.output) return std::move(statement);
    auto items = returning_items(*x.output, shape, target);
    if (!items) return unexpected(items.error());
    x.output.reset();
    for (Expression& e : *items) x.returning.push_back(std::move(e));
    note.changed = true;
    return std::move(statement);
  };
  if (Insert* i = statement.get_if<Kind::Insert>())
    return move_into(*i, Shape{"an INSERT", RowImage::Inserted, nullptr, std::nullopt});
  if (Update* u = statement.get_if<Kind::Update>()) {
    const bool others = u->from_clause || !u->extra_tables.empty() || !u->table_joins.empty() || !u->from_joins.empty();
    return move_into(*u, Shape{"an UPDATE", RowImage::Inserted, &u->set,
                               others ? own_name(u->table, std::nullopt) : std::nullopt});
  }
  if (Delete* d = statement.get_if<Kind::Delete>()) {
    const bool others = !d->using_.empty() || !d->joins.empty() || !d->tables.empty();
    return move_into(*d, Shape{"a DELETE", RowImage::Deleted, nullptr,
                               others ? own_name(d->table, d->alias) : std::nullopt});
  }
  return statement;
}

namespace {

// A RETURNING item as OUTPUT reads it: the changed table's columns by the row image, other tables'
// columns as written. OUTPUT takes no query, and its star is one table's.
struct Changed {
  const char* image;                     // "inserted" or "deleted"
  const TableRef* table;
  const std::optional<Identifier>* alias;
  bool others;                           // the statement reads other tables
  const char* kind;
};

Result<std::vector<Expression>> output_items(std::vector<Expression>& items, const Changed& c, DialectType target) {
  const auto own = [&](const Identifier& q) {
    return iequals(q.name, c.table->name.name) || (c.table->alias && iequals(q.name, c.table->alias->name)) ||
           (*c.alias && iequals(q.name, (*c.alias)->name));
  };
  std::optional<std::string> unmet;
  std::vector<Expression> out;
  for (Expression& item : items) {
    auto read = rewrite_walk(std::move(item), [&](Expression node) {
      if (unmet) return node;
      if (node.is(Kind::Select) || node.is(Kind::Subquery) || node.is(Kind::Exists)) {
        unmet = "RETURNING a query";
      } else if (Column* col = node.get_if<Kind::Column>()) {
        if (col->table() ? own(*col->table()) : !c.others) col->set_table(OptBox<Identifier>(make_identifier(c.image)));
        else if (!col->table()) unmet = std::string("RETURNING an unqualified column of ") + c.kind + " of joined tables";
      } else if (Star* st = node.get_if<Kind::Star>()) {
        if (st->table ? own(*st->table) : !c.others) st->table = make_identifier(c.image);
        else if (!st->table) unmet = std::string("RETURNING * of ") + c.kind + " of joined tables";
      }
      return node;
    });
    if (!read) return unexpected(read.error());
    if (unmet) return unexpected(Error::unsupported(*unmet, dialect_name(target)));
    out.push_back(std::move(*read));
  }
  return out;
}

}  // namespace

Result<Expression> returning_as_output(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  const auto move_into = [&](auto& x, const Changed& c) -> Result<Expression> {
    if (x.returning.empty()) return std::move(statement);
    auto items = output_items(x.returning, c, target);
    if (!items) return unexpected(items.error());
    x.returning.clear();
    OutputClause out;
    out.columns = std::move(*items);
    x.output = std::move(out);
    note.changed = true;
    return std::move(statement);
  };
  static const std::optional<Identifier> none;
  if (Insert* i = statement.get_if<Kind::Insert>())
    return move_into(*i, Changed{"inserted", &i->table, &i->alias, false, "an INSERT"});
  if (Update* u = statement.get_if<Kind::Update>()) {
    const bool others = u->from_clause || !u->extra_tables.empty() || !u->table_joins.empty() || !u->from_joins.empty();
    return move_into(*u, Changed{"inserted", &u->table, &none, others, "an UPDATE"});
  }
  if (Delete* d = statement.get_if<Kind::Delete>()) {
    const bool others = !d->using_.empty() || !d->joins.empty() || !d->tables.empty();
    return move_into(*d, Changed{"deleted", &d->table, &d->alias, others, "a DELETE"});
  }
  return statement;
}

// A MERGE's returned rows between dialects that say them apart: OUTPUT's $action and row images, a
// RETURNING's action call or column, or none at all.
bool merge_returns_rows(const Expression& node) {
  const Merge* m = node.get_if<Kind::Merge>();
  return m && m->returning;
}

Result<Expression> merge_returned_rows(Expression statement, const char* construct, DialectType target) {
  if (!merge_returns_rows(statement)) return statement;
  return unexpected(Error::unsupported(construct, dialect_name(target)));
}

bool declares_variables(const Expression& node) { return node.is(Kind::Declare); }

Result<Expression> declared_variables(Expression statement, DialectType target) {
  if (!declares_variables(statement)) return statement;
  return unexpected(Error::unsupported("another dialect's DECLARE", dialect_name(target)));
}

// A T-SQL variable (@n), bound by the caller or set by the batch, in the target's own named form; where
// the target has none, or reads @n as a column, an absolute value or a stage, it fails by name.
namespace {

// The name of a variable a node stands for: an unqualified @n column or an @n parameter, never @@n.
std::optional<std::string> variable_name(const Expression& e) {
  if (const Column* c = e.get_if<Kind::Column>()) {
    const std::string& n = c->name.name;
    if (c->table() || n.size() < 2 || n[0] != '@' || n[1] == '@') return std::nullopt;
    return n.substr(1);
  }
  if (const Parameter* p = e.get_if<Kind::Parameter>(); p && p->style == PlaceholderStyle::At && p->name && !p->index)
    return *p->name;
  return std::nullopt;
}

const Expression* row_count_of(const Expression& e) {
  if (const Limit* l = e.get_if<Kind::Limit>()) return &l->this_;
  if (const Offset* o = e.get_if<Kind::Offset>()) return &o->this_;
  if (const Fetch* f = e.get_if<Kind::Fetch>(); f && f->count) return &*f->count;
  return nullptr;
}

bool is_variable_identifier(const Expression& e) {
  const Identifier* id = e.get_if<Kind::Identifier>();
  return id && id->name.size() > 1 && id->name[0] == '@' && id->name[1] != '@';
}

}  // namespace

// SET's names are identifiers.
bool names_variable(const Expression& node) { return variable_name(node).has_value() || is_variable_identifier(node); }

Result<Expression> source_variables(Expression statement, DialectType target) {
  const NamedParameter form = dialect_semantics(target).named_parameter;
  // The Hive family's substitution is written by the target's own rules, SET's names too.
  if (form == NamedParameter::DollarBrace) return statement;
  const auto refuse = [&](const std::string& what) -> Result<Expression> {
    return unexpected(Error::unsupported(what, dialect_name(target)));
  };
  if (const SetStatement* set = statement.get_if<Kind::SetStatement>();
      set && form != NamedParameter::At && form != NamedParameter::SessionVariable)
    for (const SetItem& item : set->items) {
      if (is_variable_identifier(item.name))
        return refuse("SET of the variable " + item.name.get<Kind::Identifier>().name);
      if (auto name = variable_name(item.name)) return refuse("SET of the variable @" + *name);
    }
  const auto written = [&](Expression node) -> Result<Expression> {
    auto name = variable_name(node);
    if (!name) return node;
    const Parameter* given = node.get_if<Kind::Parameter>();
    const bool quoted = given && (given->quoted || given->string_quoted);
    Parameter p;
    p.name = *name;
    switch (form) {
      case NamedParameter::At:
      case NamedParameter::SessionVariable:
        if (given) return node;
        p.style = PlaceholderStyle::At;
        break;
      case NamedParameter::Colon:
        p.style = PlaceholderStyle::Colon;
        p.quoted = quoted;
        break;
      case NamedParameter::Dollar:
        if (quoted) return refuse("the quoted variable @" + *name);
        p.style = PlaceholderStyle::Dollar;
        break;
      default: return refuse("the variable @" + *name);
    }
    return Expression::make<Kind::Parameter>(std::move(p));
  };
  return rewrite_walk(std::move(statement), [&](Expression node) -> Result<Expression> {
    if (const Expression* count = row_count_of(node); count && form == NamedParameter::SessionVariable)
      if (auto name = variable_name(without_parens(*count))) return refuse("a row count of the variable @" + *name);
    // A SELECT's row counts are no children the walk reaches.
    if (Select* s = node.get_if<Kind::Select>()) {
      std::vector<Expression*> counts;
      if (s->top) counts.push_back(&s->top->this_);
      if (s->limit) counts.push_back(&s->limit->this_);
      if (s->offset) counts.push_back(&s->offset->this_);
      if (s->fetch && s->fetch->count) counts.push_back(&*s->fetch->count);
      for (Expression* count : counts) {
        if (Paren* p = count->get_if<Kind::Paren>()) count = &p->this_;
        if (auto name = variable_name(*count); name && form == NamedParameter::SessionVariable)
          return refuse("a row count of the variable @" + *name);
        auto done = written(std::move(*count));
        if (!done) return unexpected(std::move(done.error()));
        *count = std::move(*done);
      }
      return node;
    }
    return written(std::move(node));
  });
}

bool has_returning(const Expression& node) {
  if (const Insert* i = node.get_if<Kind::Insert>()) return !i->returning.empty();
  if (const Update* u = node.get_if<Kind::Update>()) return !u->returning.empty();
  if (const Delete* d = node.get_if<Kind::Delete>()) return !d->returning.empty();
  return false;
}

namespace {

// A bare column of a RETURNING item, outside the item's own queries, qualified by `by`.
void qualify_bare_columns(Expression& e, const Identifier& by, bool& changed) {
  if (e.is(Kind::Select) || e.is(Kind::Subquery) || e.is(Kind::Exists) || e.is(Kind::Union) || e.is(Kind::Intersect) ||
      e.is(Kind::Except))
    return;
  if (Column* c = e.get_if<Kind::Column>()) {
    if (!c->table()) c->set_table(OptBox<Identifier>(by)), changed = true;
    return;
  }
  if (Star* st = e.get_if<Kind::Star>()) {
    if (!st->table) st->table = by, changed = true;
    return;
  }
  for_each_child(e, [&](Expression& child) { maybe_grow([&] { qualify_bare_columns(child, by, changed); }); });
}

}  // namespace

bool changes_aliased_table(const Expression& node) {
  if (const Update* u = node.get_if<Kind::Update>()) return u->table.alias.has_value();
  const Delete* d = node.get_if<Kind::Delete>();
  return d && (d->alias || d->table.alias) && d->using_.empty() && d->joins.empty() && d->tables.empty();
}

// An UPDATE's table, or a DELETE's from one table, under an alias, for a target whose statement of
// that kind takes none there: the table by its name, each column or star named by the alias named
// by the table. A query inside that names a table by the alias or the table's name would read
// another table under it.
Result<Expression> change_alias_dropped(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  if (!changes_aliased_table(statement)) return statement;
  const auto& facts = generator_dialect_facts(target);
  TableRef* table = nullptr;
  Delete* d = statement.get_if<Kind::Delete>();
  if (d && !facts.delete_table_alias) table = &d->table;
  if (Update* u = statement.get_if<Kind::Update>(); u && !facts.update_table_alias) table = &u->table;
  if (!table) return statement;
  const Identifier alias = d && d->alias ? *d->alias : *table->alias;
  const Identifier name = table->name;
  const bool hidden = xform::any_node_where(statement, [&](const Expression& e) {
    const TableRef* t = e.get_if<Kind::Table>();
    if (!t) return false;
    const Identifier& read = t->alias ? *t->alias : t->name;
    return iequals(read.name, alias.name) || iequals(read.name, name.name);
  });
  if (hidden) {
    const char* what = d ? "DELETE under an alias a query inside also names" : "UPDATE under an alias another table also has";
    return unexpected(Error::unsupported(what, dialect_name(target)));
  }
  table->alias.reset();
  if (d) {
    d->alias.reset();
    d->alias_explicit_as = false;
  }
  note.changed = true;
  return rewrite_walk(std::move(statement), [&](Expression node) {
    if (Column* c = node.get_if<Kind::Column>(); c && c->table() && iequals(c->table()->name, alias.name))
      c->set_table(OptBox<Identifier>(name));
    else if (Star* st = node.get_if<Kind::Star>(); st && st->table && iequals(st->table->name, alias.name))
      st->table = name;
    return node;
  });
}

// A source whose RETURNING sees the changed table alone reads a bare name as that table's column; a
// target whose RETURNING sees every table of the change reads it so only under the table's name or
// alias, where the change reads other tables.
Result<Expression> returning_names_changed_table(Expression statement, PassNote& note) {
  note.changed = false;
  const auto qualify = [&](std::vector<Expression>& items, const TableRef& table, const std::optional<Identifier>& alias) {
    Identifier by = alias ? *alias : table.alias ? *table.alias : table.name;
    for (Expression& item : items) qualify_bare_columns(item, by, note.changed);
  };
  if (Update* u = statement.get_if<Kind::Update>();
      u && (u->from_clause || !u->extra_tables.empty() || !u->table_joins.empty() || !u->from_joins.empty()))
    qualify(u->returning, u->table, std::nullopt);
  else if (Delete* d = statement.get_if<Kind::Delete>(); d && (!d->using_.empty() || !d->joins.empty() || !d->tables.empty()))
    qualify(d->returning, d->table, d->alias);
  return statement;
}

bool upserts_by_set(const Expression& node) {
  const Insert* i = node.get_if<Kind::Insert>();
  const OnConflict* c = i && i->on_conflict ? i->on_conflict->get_if<Kind::OnConflict>() : nullptr;
  return c && !c->duplicate && c->action && c->action->is(Kind::Tuple);
}

// A source whose DO UPDATE SET reads a bare column as the table's row; a target that finds the
// name in both that row and excluded, and refuses it as ambiguous: the values and the condition
// name the table (by its alias where it has one). The columns set are left bare.
Result<Expression> upsert_names_own_row(Expression statement, PassNote& note) {
  note.changed = false;
  if (!upserts_by_set(statement)) return statement;
  Insert& i = statement.get<Kind::Insert>();
  OnConflict& c = i.on_conflict->get<Kind::OnConflict>();
  const Identifier by = i.alias ? *i.alias : i.table.alias ? *i.table.alias : i.table.name;
  for (Expression& item : c.action->get<Kind::Tuple>().expressions)
    if (BinaryOp* eq = item.get_if<Kind::Eq>()) qualify_bare_columns(eq->right, by, note.changed);
  if (c.where_) qualify_bare_columns(*c.where_, by, note.changed);
  return statement;
}

// A target whose RETURNING sees the changed table alone, and that under its table's name: a column
// named by the table's alias is its own bare column; one of another table has no reading.
Result<Expression> returning_own_table(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  const auto strip = [&](std::vector<Expression>& items, const TableRef& table,
                         const std::optional<Identifier>& alias) -> Result<void> {
    const auto by_alias = [&](const Identifier& q) {
      return (alias && iequals(q.name, alias->name)) || (table.alias && iequals(q.name, table.alias->name));
    };
    bool other = false;
    // A name by the table's own name is read as written; by its alias, it is the bare column where
    // the target knows the table by its name alone.
    const bool alias_read = generator_dialect_facts(target).returning_reads_changed_table;
    const auto read_name = [&](const Identifier& q) {
      if (iequals(q.name, table.name.name)) return false;
      if (!by_alias(q)) other = true;
      return !other && !alias_read;
    };
    for (Expression& item : items) {
      auto read = rewrite_walk(std::move(item), [&](Expression node) {
        if (Column* c = node.get_if<Kind::Column>(); c && c->table()) {
          if (read_name(*c->table())) c->set_table(OptBox<Identifier>()), note.changed = true;
        } else if (Star* st = node.get_if<Kind::Star>(); st && st->table) {
          if (read_name(*st->table)) st->table.reset(), note.changed = true;
        }
        return node;
      });
      if (!read) return unexpected(read.error());
      item = std::move(*read);
      if (other) return unexpected(Error::unsupported("RETURNING a column of another table", dialect_name(target)));
    }
    return {};
  };
  Result<void> done;
  if (Insert* i = statement.get_if<Kind::Insert>()) done = strip(i->returning, i->table, i->alias);
  else if (Update* u = statement.get_if<Kind::Update>()) done = strip(u->returning, u->table, std::nullopt);
  else if (Delete* d = statement.get_if<Kind::Delete>()) done = strip(d->returning, d->table, d->alias);
  if (!done) return unexpected(done.error());
  return statement;
}

}  // namespace vernatic::transforms

// An UPDATE whose FROM names its own target again (by the target's alias, or by its table name
// where FROM gives it none) updates that FROM item's rows. Elsewhere the target named in FROM is
// a second copy of the table joined to the first, which updates every row with any joined value:
// the target comes out of FROM, its inner joins' conditions go to WHERE.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/aggregate_scope.hpp"
#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {

using namespace restructure;

namespace {

std::string_view name_read(const TableRef& t) { return t.alias ? t.alias->name : t.name.name; }

// Two parts of a name agree unless both are written and differ: a part left out is the default one.
bool parts_agree(const std::optional<Identifier>& a, const std::optional<Identifier>& b) {
  return !a || !b || iequals(a->name, b->name);
}

// The FROM item the target names: the one FROM reads by the target's name (its alias, or its table's
// name where it has none), else the one aliased table of that name. Parts of the name agree where
// both write them. None where no item or more than one is named.
struct TargetItem {
  std::optional<std::size_t> at;
  bool ambiguous = false;
};

TargetItem target_item(const Update& u, const std::vector<const Expression*>& items) {
  const TableRef& target = u.table;
  const bool one_part = !target.schema && !target.catalog;
  std::vector<std::size_t> read_by_name;
  std::vector<std::size_t> aliased;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TableRef* t = items[i]->get_if<Kind::Table>();
    if (!t) continue;
    const bool same_table = iequals(t->name.name, target.name.name) && parts_agree(t->schema, target.schema) &&
                            parts_agree(t->catalog, target.catalog);
    if (t->alias ? one_part && iequals(t->alias->name, target.name.name) : same_table) read_by_name.push_back(i);
    else if (t->alias && same_table) aliased.push_back(i);
  }
  const std::vector<std::size_t>& named = read_by_name.empty() ? aliased : read_by_name;
  if (named.size() == 1) return {named.front(), false};
  return {std::nullopt, named.size() > 1};
}

std::vector<const Expression*> from_items(const Update& u) {
  std::vector<const Expression*> out;
  if (!u.from_clause) return out;
  for (const Expression& item : u.from_clause->expressions) out.push_back(&item);
  for (const Join& j : u.from_joins) out.push_back(&j.this_);
  return out;
}

// Whether the UPDATE's target names a FROM item or a table joined to them.
bool target_in_from(const Update& u) {
  if (u.table.alias || !u.from_clause) return false;
  const TargetItem t = target_item(u, from_items(u));
  return t.at || t.ambiguous;
}

bool inner_on_condition(const Join& j) {
  const bool inner = j.kind == JoinKind::Inner || j.kind == JoinKind::Cross || j.kind == JoinKind::Straight;
  return inner && j.using_.empty() && !j.match_condition && !j.nesting_group && !j.this_.is(Kind::JoinedTable);
}

}  // namespace

bool names_update_target_in_from(const Expression& node) {
  const Update* u = node.get_if<Kind::Update>();
  return u && target_in_from(*u);
}

Result<Expression> update_target_out_of_from(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  Update* u = statement.get_if<Kind::Update>();
  if (!u) return statement;
  if (!target_in_from(*u)) return statement;
  if (target_item(*u, from_items(*u)).ambiguous)
    return unexpected(Error::unsupported("UPDATE whose target names more than one FROM item", dialect_name(target)));
  for (const Join& j : u->from_joins)
    if (!inner_on_condition(j))
      return unexpected(Error::unsupported("UPDATE of a FROM item joined other than by an inner join ON a condition",
                                           dialect_name(target)));
  // Inner joins keep the rows a WHERE over their tables keeps: the tables become FROM items.
  std::vector<Expression>& items = u->from_clause->expressions;
  std::optional<Expression> condition;
  auto add = [&](Expression e) {
    condition = condition ? conjoin(std::move(*condition), std::move(e)) : and_operand(std::move(e));
  };
  for (Join& j : u->from_joins) {
    items.push_back(std::move(j.this_));
    if (j.on) add(std::move(*j.on));
  }
  u->from_joins.clear();
  if (u->where_clause) add(std::move(u->where_clause->this_));
  if (condition) u->where_clause = where_of(std::move(*condition));
  std::vector<const Expression*> joined;
  for (const Expression& item : items) joined.push_back(&item);
  const auto at = items.begin() + static_cast<std::ptrdiff_t>(*target_item(*u, joined).at);
  TableRef own = std::move(at->get<Kind::Table>());
  items.erase(at);
  // The parts of the name only the target wrote stay.
  if (!own.schema) own.schema = u->table.schema;
  if (!own.catalog) own.catalog = u->table.catalog;
  if (items.empty()) u->from_clause.reset();
  // The SET columns name the target's own: a qualifier naming it (as FROM reads it, or as the
  // target was written) goes.
  const std::string reader(name_read(own));
  const std::string written = u->table.schema ? std::string(u->table.schema->name) + "." + std::string(u->table.name.name)
                                              : std::string(u->table.name.name);
  for (auto& [column, value] : u->set) {
    const std::string_view name = column.name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || column.quoted) continue;
    const std::string_view qualifier = name.substr(0, dot);
    if (!iequals(qualifier, reader) && !iequals(qualifier, written) && !iequals(qualifier, u->table.name.name))
      return unexpected(Error::unsupported("UPDATE setting a column of another table", dialect_name(target)));
    column.name = std::string(name.substr(dot + 1));
  }
  u->table = std::move(own);
  note.changed = true;
  return statement;
}

// A WITH in front of UPDATE or DELETE, on a target whose changes take none: each named query is
// read where the statement names it, as a derived table of that name.
namespace {

std::optional<With>* with_of_change(Expression& node) {
  if (Update* u = node.get_if<Kind::Update>()) return &u->with;
  if (Delete* d = node.get_if<Kind::Delete>()) return &d->with;
  return nullptr;
}

// The same name surely (unquoted alike but for case, or quoted alike), or perhaps: the dialects fold
// a quoted and an unquoted name differently.
bool maybe_same(const Identifier& a, const Identifier& b) { return iequals(a.name, b.name); }
bool surely_same(const Identifier& a, const Identifier& b) {
  return maybe_same(a, b) && (a.quoted == b.quoted) && (!a.quoted || a.name == b.name);
}

// The table names a change holds outside its expressions, where no derived table can stand.
std::vector<const TableRef*> bare_tables(const Expression& node) {
  std::vector<const TableRef*> out;
  if (const Update* u = node.get_if<Kind::Update>()) {
    out.push_back(&u->table);
    for (const TableRef& t : u->extra_tables) out.push_back(&t);
  } else if (const Delete* d = node.get_if<Kind::Delete>()) {
    out.push_back(&d->table);
    for (const TableRef& t : d->using_) out.push_back(&t);
    for (const TableRef& t : d->tables) out.push_back(&t);
  }
  return out;
}

bool defines_name_within(const Expression& statement, const Identifier& name) {
  return xform::any_node_where(statement, [&](const Expression& e) {
    const std::optional<With>* with = nullptr;
    if (const Select* s = e.get_if<Kind::Select>()) with = &s->with;
    else if (const Union* u = e.get_if<Kind::Union>()) with = &u->with;
    else if (const Intersect* i = e.get_if<Kind::Intersect>()) with = &i->with;
    else if (const Except* x = e.get_if<Kind::Except>()) with = &x->with;
    return with && *with && std::ranges::any_of((*with)->ctes, [&](const Cte& c) { return maybe_same(c.alias, name); });
  });
}

// Every table the expression reads by `name` becomes `body` under the name FROM reads it by.
Result<Expression> read_as_derived(Expression e, const Cte& cte, bool& unsure) {
  return rewrite_walk(std::move(e), [&cte, &unsure](Expression node) {
    const TableRef* t = node.get_if<Kind::Table>();
    if (!t || t->schema || t->catalog || !maybe_same(t->name, cte.alias)) return node;
    if (!surely_same(t->name, cte.alias) || !t->column_aliases.empty()) {
      unsure = true;
      return node;
    }
    return subquery(cte.this_.clone(), t->alias ? *t->alias : cte.alias);
  });
}

// The change's own FROM items and joins, which its walk does not enter.
std::vector<Expression*> own_items(Expression& node) {
  std::vector<Expression*> out;
  const auto joins = [&out](std::vector<Join>& js) {
    for (Join& j : js) {
      out.push_back(&j.this_);
      if (j.on) out.push_back(&*j.on);
    }
  };
  if (Update* u = node.get_if<Kind::Update>()) {
    if (u->from_clause)
      for (Expression& item : u->from_clause->expressions) out.push_back(&item);
    joins(u->from_joins);
    joins(u->table_joins);
  } else if (Delete* d = node.get_if<Kind::Delete>()) {
    joins(d->joins);
  }
  return out;
}

Result<void> read_into_change(Expression& statement, const Cte& cte, bool& unsure) {
  for (Expression* slot : own_items(statement)) {
    auto read = read_as_derived(std::move(*slot), cte, unsure);
    if (!read) return unexpected(read.error());
    *slot = std::move(*read);
  }
  auto read = read_as_derived(std::move(statement), cte, unsure);
  if (!read) return unexpected(read.error());
  statement = std::move(*read);
  return {};
}

}  // namespace

bool changes_after_with(const Expression& node) {
  if (const Update* u = node.get_if<Kind::Update>()) return u->with.has_value();
  if (const Delete* d = node.get_if<Kind::Delete>()) return d->with.has_value();
  return false;
}

Result<Expression> with_into_change(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  std::optional<With>* slot = with_of_change(statement);
  if (!slot || !*slot) return statement;
  With with = std::move(**slot);
  slot->reset();
  const auto refuse = [&](const char* what) {
    return unexpected(Error::unsupported(what, dialect_name(target)));
  };
  if (with.recursive) return refuse("WITH RECURSIVE in front of UPDATE or DELETE");
  // Each query may read those before it: they are read into it first, then into the statement.
  for (std::size_t i = 0; i < with.ctes.size(); ++i) {
    const Cte& cte = with.ctes[i];
    if (!cte.columns.empty()) return refuse("a column list of a WITH query in front of UPDATE or DELETE");
    for (const TableRef* t : bare_tables(statement))
      if (!t->schema && maybe_same(t->name, cte.alias)) return refuse("a WITH query named among the tables of UPDATE or DELETE");
    if (defines_name_within(statement, cte.alias))
      return refuse("a WITH name in front of UPDATE or DELETE defined again within it");
    bool unsure = false;
    for (std::size_t j = i + 1; j < with.ctes.size(); ++j) {
      auto read = read_as_derived(std::move(with.ctes[j].this_), cte, unsure);
      if (!read) return unexpected(read.error());
      with.ctes[j].this_ = std::move(*read);
    }
    if (auto read = read_into_change(statement, cte, unsure); !read) return unexpected(read.error());
    if (unsure) return refuse("a WITH name in front of UPDATE or DELETE read with other quotes or columns");
  }
  note.changed = true;
  return statement;
}

bool changes_named_in_with(const Expression& node) {
  const std::optional<With>* with = nullptr;
  const TableRef* table = nullptr;
  if (const Update* u = node.get_if<Kind::Update>()) with = &u->with, table = &u->table;
  else if (const Delete* d = node.get_if<Kind::Delete>()) with = &d->with, table = &d->table;
  else if (const Insert* i = node.get_if<Kind::Insert>()) with = &i->with, table = &i->table;
  if (!with || !*with || table->schema || table->catalog) return false;
  return std::ranges::any_of((*with)->ctes, [&](const Cte& c) { return maybe_same(c.alias, table->name); });
}

// A change whose table is a WITH query changes the rows of the table the query reads where the
// source's WITH queries are views; elsewhere no such table exists.
Result<Expression> change_of_with_query(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  if (!changes_named_in_with(statement)) return statement;
  const char* what = statement.is(Kind::Update) ? "UPDATE of a WITH query"
                     : statement.is(Kind::Delete) ? "DELETE from a WITH query"
                                                  : "INSERT into a WITH query";
  return unexpected(Error::unsupported(what, dialect_name(target)));
}

// The targets whose DELETE reads other tables after USING (as documented; the engines run), and
// SQLite, whose writer gives the same rows as a test of EXISTS.
constexpr normalise::DialectSet kDeleteUsingTargets = normalise::DialectSet::of(DialectType::PostgreSQL, DialectType::Redshift, DialectType::CockroachDB,
                                                          DialectType::DuckDB, DialectType::Snowflake, DialectType::SQLite);

// MySQL's DELETE FROM t USING t JOIN u: the name before USING is the table deleted from, and
// USING is the whole FROM list, target and all. Read as DELETE t FROM t JOIN u, which names the
// target the same way: a target reading USING as other tables would join t to itself.
void move_named_target_out_of_using(Delete& d) {
  if (!d.tables.empty() || d.using_.empty()) return;
  const Identifier own = d.alias ? *d.alias : d.table.name;
  auto named = std::find_if(d.using_.begin(), d.using_.end(), [&own](const TableRef& t) {
    const Identifier& name = t.alias ? *t.alias : t.name;
    return !t.name.name.empty() && iequals(name.name, own.name);
  });
  if (named == d.using_.end()) {
    // Named only in a join of the list: kept in the joined shape, which such a target refuses.
    const bool joined = std::any_of(d.joins.begin(), d.joins.end(), [&own](const Join& j) {
      const TableRef* t = j.this_.get_if<Kind::Table>();
      return t && iequals((t->alias ? *t->alias : t->name).name, own.name);
    });
    if (!joined) return;
    named = d.using_.begin();
  }
  TableRef written = std::move(d.table);
  d.table = std::move(*named);
  d.using_.erase(named);
  d.alias = std::move(d.table.alias);
  d.alias_explicit_as = d.table.alias_explicit_as;
  d.table.alias.reset();
  d.table.alias_explicit_as = false;
  // The rest of the list joins the target as a cross join does: its tables, then the joins read.
  std::vector<Join> joins;
  for (TableRef& other : d.using_) {
    Join j;
    j.kind = JoinKind::Cross;
    j.this_ = Expression::make<Kind::Table>(std::move(other));
    joins.push_back(std::move(j));
  }
  d.using_.clear();
  for (Join& j : d.joins) joins.push_back(std::move(j));
  d.joins = std::move(joins);
  written.alias.reset();
  d.tables.push_back(std::move(written));
}

void rewrite_delete_joins_as_using(Delete& d, DialectType source, DialectType target) {
  if (source == target || !dialect_semantics(source).delete_joins || dialect_semantics(target).delete_joins) return;
  move_named_target_out_of_using(d);
  if (!kDeleteUsingTargets.has(target) || d.tables.size() != 1 || d.tables_from_using || !d.using_.empty() ||
      d.joins.empty())
    return;
  // The one table named before FROM is the one FROM names, by its alias where it has one.
  const TableRef& named = d.tables.front();
  const Identifier& own = d.alias ? *d.alias : d.table.name;
  if (named.schema || !iequals(named.name.name, own.name)) return;
  // Inner joins alone: their rows are the target's rows that have a match, as USING's are.
  for (const Join& j : d.joins)
    if (!(j.kind == JoinKind::Inner || j.kind == JoinKind::Cross || j.kind == JoinKind::Straight) || !j.using_.empty() || !j.this_.is(Kind::Table)) return;
  std::optional<Expression> condition;
  auto add = [&condition](Expression c) {
    condition = condition ? binary<Kind::And>(std::move(*condition), and_operand(std::move(c))) : and_operand(std::move(c));
  };
  for (Join& j : d.joins) {
    d.using_.push_back(std::move(j.this_.get<Kind::Table>()));
    if (j.on) add(std::move(*j.on));
  }
  if (d.where_clause) add(std::move(d.where_clause->this_));
  d.joins.clear();
  d.tables.clear();
  if (condition) d.where_clause = Where{std::move(*condition)};
}

}  // namespace vernatic::transforms

// MySQL's INSERT row reads, in a value, each column the row set before it (SET id = 12, a = id * 2
// stores 24) and a column set after it as its default; a target reads no column there at all.
namespace vernatic::transforms {

namespace {

bool is_row_constant(const Expression& e) {
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return neg->this_.is(Kind::Literal);
  return e.is(Kind::Literal) || e.is(Kind::Boolean) || e.is(Kind::Null);
}

// The row column a bare name reads, or -1.
int row_column_of(const Expression& e, const std::vector<Identifier>& columns) {
  const Identifier* name = nullptr;
  if (const Column* c = e.get_if<Kind::Column>(); c && !c->table()) name = &c->name;
  if (const Identifier* id = e.get_if<Kind::Identifier>()) name = id;
  if (!name) return -1;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (iequals(columns[i].name, name->name)) return static_cast<int>(i);
  return -1;
}

bool is_query_node(const Expression& e) {
  return e.is(Kind::Select) || e.is(Kind::Subquery) || e.is(Kind::Union) || e.is(Kind::Intersect) || e.is(Kind::Except);
}

// Whether the value names a row column outside any query of its own; `in_query` tells whether one
// is named inside such a query.
bool reads_row_column(const Expression& value, const std::vector<Identifier>& columns, bool& in_query) {
  xform::SearchList search;
  std::vector<const Expression*>& todo = search.get();
  todo.assign(1, &value);
  bool found = false;
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (is_query_node(*e)) {
      in_query = in_query || xform::any_node_where(*e, [&](const Expression& n) { return row_column_of(n, columns) >= 0; });
      continue;
    }
    if (row_column_of(*e, columns) >= 0) found = true;
    gather_children(*e, todo);
  }
  return found;
}

bool is_default_marker(const Expression& e) {
  const Var* v = e.get_if<Kind::Var>();
  return v && iequals(v->this_, "DEFAULT");
}

// DEFAULT(c), the default of a column: a value of its own, whatever column it names.
const Function* default_of(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && f->args.size() == 1 && iequals(f->name, "DEFAULT") ? f : nullptr;
}

}  // namespace

bool has_value_rows(const Expression& node) {
  const Insert* ins = node.get_if<Kind::Insert>();
  return ins && !ins->values.empty();
}

Result<Expression> row_earlier_columns(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  Insert* ins = statement.get_if<Kind::Insert>();
  if (!ins || ins->columns.empty()) return statement;
  const std::vector<Identifier>& columns = ins->columns;
  const auto refuse = [&](std::string what) { return unexpected(Error::unsupported(std::move(what), dialect_name(target))); };
  for (std::vector<Expression>& row : ins->values) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Within a query of the value the name is first the query's own tables' column, which only
      // a catalogue tells: such a value stays as written unless the row's column is read outside it too.
      // The default of the row's own column is that column's DEFAULT; any other stays the call,
      // which the target reads or refuses by its own name, and names no value of the row.
      if (const Function* f = default_of(row[i])) {
        if (row_column_of(f->args[0], columns) == static_cast<int>(i)) {
          row[i] = Expression::make<Kind::Var>(Var{"DEFAULT"});
          note.changed = true;
        }
        continue;
      }
      if (xform::any_node_where(row[i], [](const Expression& n) { return default_of(n) != nullptr; })) continue;
      bool in_query = false;
      if (!reads_row_column(row[i], columns, in_query)) continue;
      if (in_query) return refuse("an INSERT row reading a column of the row both in and out of a query");
      std::string unread;
      auto read = rewrite_walk(std::move(row[i]), [&](Expression node) {
        const int j = row_column_of(node, columns);
        if (j < 0) return node;
        if (static_cast<std::size_t>(j) < i && j < static_cast<int>(row.size()) && is_row_constant(row[j]))
          return row[j].clone();
        if (unread.empty()) unread = columns[j].name;
        return node;
      });
      if (!read) return unexpected(read.error());
      if (!unread.empty()) return refuse("an INSERT row reading its column " + unread);
      row[i] = std::move(*read);
      note.changed = true;
    }
  }
  return statement;
}

// DEFAULT in a VALUES row, for a target that reads none: a column DEFAULT in every row leaves the
// column list, where the target gives it its default; a row of defaults alone is DEFAULT VALUES.
// DEFAULT in some rows of a column but not others has no such form.
Result<Expression> row_defaults(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  Insert* ins = statement.get_if<Kind::Insert>();
  if (!ins || ins->values.empty()) return statement;
  const auto any_default = [](const std::vector<Expression>& row) {
    return std::any_of(row.begin(), row.end(), is_default_marker);
  };
  if (std::none_of(ins->values.begin(), ins->values.end(), any_default)) return statement;
  const auto refuse = [&](const char* what) { return unexpected(Error::unsupported(what, dialect_name(target))); };
  if (ins->columns.empty()) return refuse("DEFAULT in a VALUES row without a column list");
  std::vector<bool> keep(ins->columns.size(), true);
  for (std::size_t c = 0; c < ins->columns.size(); ++c) {
    std::size_t defaults = 0;
    for (const auto& row : ins->values) {
      if (row.size() != ins->columns.size()) return refuse("DEFAULT in a VALUES row of another width");
      defaults += is_default_marker(row[c]) ? 1 : 0;
    }
    if (defaults == ins->values.size()) keep[c] = false;
    else if (defaults != 0) return refuse("DEFAULT in some VALUES rows of a column but not in others");
  }
  std::vector<Identifier> columns;
  for (std::size_t c = 0; c < keep.size(); ++c)
    if (keep[c]) columns.push_back(std::move(ins->columns[c]));
  for (auto& row : ins->values) {
    std::vector<Expression> kept;
    for (std::size_t c = 0; c < keep.size(); ++c)
      if (keep[c]) kept.push_back(std::move(row[c]));
    row = std::move(kept);
  }
  ins->columns = std::move(columns);
  if (ins->columns.empty()) {
    if (ins->values.size() > 1) return refuse("several VALUES rows of defaults alone");
    ins->values.clear();
    ins->default_values = true;
  }
  note.changed = true;
  return statement;
}


namespace {

// The query of SET (a, b) = (SELECT x, y ...) as one query per column, for a target without the
// form. Each column's query reads the same rows, so none gives a column NULL the row does not, and
// more than one row fails as the row does; where the columns' queries could each take another row,
// or another count of rows, the split is refused.
Result<std::vector<Expression>> columns_of_row_query(const RowAssignment& row, DialectType target) {
  const auto refuse = [&](std::string_view what) {
    return unexpected(Error::unsupported("SET (columns) = (SELECT ...) " + std::string(what), dialect_name(target)));
  };
  const Subquery* sub = row.query.get_if<Kind::Subquery>();
  const Select* select = sub ? sub->this_.get_if<Kind::Select>() : nullptr;
  if (!select) return refuse("of a set operation");
  // One column of a DISTINCT row would merge rows the row keeps.
  if (select->distinct || select->distinct_on) return refuse("with DISTINCT");
  // Ties, or no order at all, leave the pick of a limit open to each column's query.
  if (select->limit || select->offset || select->fetch || select->top) return refuse("with a row limit");
  // A star of the list's own (t.* too), not one inside a query of its own, hides its columns.
  std::vector<const Expression*> todo;
  for (const Expression& item : select->expressions) todo.push_back(&item);
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (e->is(Kind::Star)) return refuse("of a star");
    if (!e->is(Kind::Subquery)) for_each_child(*e, [&](const Expression& child) { todo.push_back(&child); });
  }
  if (select->expressions.size() != row.columns.size()) return refuse("of another width");
  // A query that aggregates without groups gives one row; a column of it that aggregates nothing,
  // alone, would give a row for each row read.
  if (!select->group_by && own_items_hold(*select, is_aggregate_node))
    for (const Expression& item : select->expressions) {
      Select alone;
      alone.expressions.push_back(item.clone());
      if (!own_items_hold(alone, is_aggregate_node)) return refuse("mixing aggregates and other values");
    }
  // A value drawn anew at each reading would differ between the columns' queries.
  if (xform::any_node_where(row.query, [](const Expression& e) {
        const Function* f = e.get_if<Kind::Function>();
        return is_volatile(e) || (f && function_vocabulary::volatile_in_any_dialect(f->name));
      }))
    return refuse("drawing a value anew at each reading");
  std::vector<Expression> out;
  for (std::size_t i = 0; i < row.columns.size(); ++i) {
    Expression one = row.query.clone();
    Select& own = one.get<Kind::Subquery>().this_.get<Kind::Select>();
    std::vector<Expression> column;
    column.push_back(select->expressions[i].clone());
    own.expressions = std::move(column);
    out.push_back(std::move(one));
  }
  return out;
}

// An upsert's SET items, each row assignment as its columns' own.
Result<bool> split_set_items(std::vector<Expression>& items, DialectType target) {
  bool changed = false;
  std::vector<Expression> out;
  for (Expression& item : items) {
    const RowAssignment* row = item.get_if<Kind::RowAssignment>();
    if (!row) {
      out.push_back(std::move(item));
      continue;
    }
    auto each = columns_of_row_query(*row, target);
    if (!each) return unexpected(std::move(each).error());
    for (std::size_t i = 0; i < each->size(); ++i)
      out.push_back(binary<Kind::Eq>(Expression::make<Kind::Identifier>(row->columns[i]), std::move((*each)[i])));
    changed = true;
  }
  items = std::move(out);
  return changed;
}

Result<bool> split_upsert(OnConflict& c, DialectType target) {
  auto changed = split_set_items(c.expressions, target);
  if (!changed) return changed;
  if (c.action)
    if (Tuple* t = c.action->get_if<Kind::Tuple>()) {
      auto in_action = split_set_items(t->expressions, target);
      if (!in_action) return in_action;
      *changed = *changed || *in_action;
    }
  for (Expression& other : c.others)
    if (OnConflict* o = other.get_if<Kind::OnConflict>()) {
      auto in_other = split_upsert(*o, target);
      if (!in_other) return in_other;
      *changed = *changed || *in_other;
    }
  return changed;
}

}  // namespace

Result<Expression> split_row_assignments(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  if (Update* u = statement.get_if<Kind::Update>()) {
    decltype(u->set) set;
    for (auto& [column, value] : u->set) {
      const RowAssignment* row = value.get_if<Kind::RowAssignment>();
      if (!row) {
        set.emplace_back(std::move(column), std::move(value));
        continue;
      }
      auto each = columns_of_row_query(*row, target);
      if (!each) return unexpected(std::move(each).error());
      for (std::size_t i = 0; i < each->size(); ++i) set.emplace_back(row->columns[i], std::move((*each)[i]));
      note.changed = true;
    }
    u->set = std::move(set);
  } else if (Insert* ins = statement.get_if<Kind::Insert>(); ins && ins->on_conflict) {
    if (OnConflict* c = ins->on_conflict->get_if<Kind::OnConflict>()) {
      auto changed = split_upsert(*c, target);
      if (!changed) return unexpected(std::move(changed).error());
      note.changed = *changed;
    }
  }
  return statement;
}


namespace {

bool names_the_changed_table(const TableRef& t, const TableRef& target) {
  return iequals(t.name.name, target.name.name) && parts_agree(t.schema, target.schema) &&
         parts_agree(t.catalog, target.catalog) && !t.when && !t.identifier_func;
}

}  // namespace

// A target whose SET queries see the rows the statement has already changed: each query there that
// reads the changed table reads instead a copy of it made before the first change, as the source's
// queries read the table as it was. The copy is a materialized WITH item, so it is made once.
Result<Expression> set_queries_read_rows_before(Expression statement, DialectType, PassNote& note) {
  note.changed = false;
  Update* u = statement.get_if<Kind::Update>();
  if (!u) return statement;
  const TableRef& target = u->table;
  const auto reads_target = [&](const Expression& e) {
    const TableRef* t = e.get_if<Kind::Table>();
    return t && names_the_changed_table(*t, target);
  };
  // A name no item of the statement takes.
  std::string copy = std::string(target.name.name) + "_before";
  while (xform::any_node_where(statement, [&](const Expression& e) {
    const TableRef* t = e.get_if<Kind::Table>();
    return t && (iequals(t->name.name, copy) || (t->alias && iequals(t->alias->name, copy)));
  }) || (u->with && std::any_of(u->with->ctes.begin(), u->with->ctes.end(),
                                [&](const Cte& c) { return iequals(c.alias.name, copy); })))
    copy += "_";
  // Quoted as the table's name is, so that it reads where the name needed quotes.
  const auto copy_name = [&] {
    Identifier id = make_identifier(copy);
    id.quoted = target.name.quoted;
    return id;
  };
  bool read = false;
  for (auto& item : u->set) {
    Expression& value = item.second;
    if (!xform::any_node_where(value, reads_target)) continue;
    auto rewritten = rewrite_walk(std::move(value), [&](Expression e) {
      if (!reads_target(e)) return e;
      TableRef& t = e.get<Kind::Table>();
      // The copy stands under the name the query read the table by.
      if (!t.alias) t.alias = t.name;
      t.name = copy_name();
      t.schema.reset();
      t.catalog.reset();
      return e;
    });
    if (!rewritten) return unexpected(std::move(rewritten).error());
    value = std::move(*rewritten);
    read = true;
  }
  if (!read) return statement;
  TableRef whole;
  whole.name = target.name;
  whole.schema = target.schema;
  whole.catalog = target.catalog;
  Select all;
  all.expressions.push_back(Expression::make<Kind::Star>());
  all.from = from_of(Expression::make<Kind::Table>(std::move(whole)));
  Cte cte;
  cte.alias = copy_name();
  cte.this_ = Expression::make<Kind::Select>(std::move(all));
  cte.materialized = true;
  if (!u->with) u->with = With{};
  u->with->ctes.push_back(std::move(cte));
  note.changed = true;
  return statement;
}

}  // namespace vernatic::transforms

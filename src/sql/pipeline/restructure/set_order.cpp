// The order of a SET list's items. Where a value that names a column an item before it sets reads
// that new value (MySQL's one-table UPDATE and ON DUPLICATE KEY UPDATE), and the target's read the
// row as it was, each such name becomes the value set before it; the other way, each item that
// reads a column is written before the item that sets it, and a list whose items read each
// other's columns in a ring (a swap) is refused by name. One column set twice is set once, to the
// value the source keeps.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/restructure/build.hpp"
#include "sql/pipeline/restructure/restructure.hpp"

namespace vernatic::transforms {

using namespace restructure;
using normalise::cast_node;
using normalise::is_whole_type;
using normalise::number_text;
using normalise::WholeReader;

namespace {

bool reads_a_query(const Expression& e) { return e.is(Kind::Subquery) || e.is(Kind::Exists) || vernatic::is_query(e); }

// The names the changed row goes by: its table's name, and its alias.
struct Row {
  std::vector<std::string> names;
  // The table's name, for what the text's CREATE TABLE declares of its columns.
  std::string table;

  // The row's column a name reads, or empty: a bare name, or one the row's name qualifies.
  std::string_view column_of(const Expression& e) const {
    if (const Identifier* id = e.get_if<Kind::Identifier>()) return std::string_view(id->name);
    const Column* c = e.get_if<Kind::Column>();
    if (!c) return {};
    if (!c->table()) return std::string_view(c->name.name);
    for (const std::string& n : names)
      if (iequals(c->table()->name, n)) return std::string_view(c->name.name);
    return {};
  }
};

// One SET item: the column it sets (without the row's qualifier) and its value.
struct Item {
  std::string column;
  Expression* value = nullptr;
};

// The places in `value` that read one of `columns` of the row, outside the inserted row's
// VALUES(c) and any query; `in_query` tells whether a query of the value reads one by the row's
// name (a bare name there is first a column of the query's own tables).
std::vector<Expression*> reads_of(Expression& value, const Row& row, const std::vector<std::string>& columns,
                                  bool& in_query) {
  std::vector<Expression*> out;
  std::vector<Expression*> work{&value};
  const auto named = [&](std::string_view c) {
    for (const std::string& n : columns)
      if (!c.empty() && iequals(n, c)) return true;
    return false;
  };
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (reads_a_query(*e)) {
      in_query = in_query || xform::any_node_where(*e, [&](const Expression& n) {
                   const Column* c = n.get_if<Kind::Column>();
                   return c && c->table() && named(row.column_of(n));
                 });
      continue;
    }
    if (const Function* f = e->get_if<Kind::Function>(); f && iequals(f->name, "VALUES")) continue;
    if (named(row.column_of(*e))) {
      out.push_back(e);
      continue;
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
  return out;
}

bool reads(Expression& value, const Row& row, std::string_view column, bool& in_query) {
  return !reads_of(value, row, {std::string(column)}, in_query).empty();
}

// The SET items of an UPDATE of one table, or of an upsert; nothing where the list is of another
// form. `row` gets the names the changed row goes by.
std::optional<std::vector<Item>> set_items(Expression& statement, Row& row) {
  std::vector<Item> items;
  const auto bare = [](std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
  };
  if (Update* u = statement.get_if<Kind::Update>()) {
    if (u->from_clause || !u->from_joins.empty() || !u->table_joins.empty() || !u->extra_tables.empty()) return std::nullopt;
    row.names = {std::string(u->table.name.name)};
    row.table = row.names.front();
    if (u->table.alias) row.names.push_back(std::string(u->table.alias->name));
    for (auto& [column, value] : u->set) items.push_back({bare(std::string_view(column.name)), &value});
    return items;
  }
  Insert* i = statement.get_if<Kind::Insert>();
  OnConflict* c = i && i->on_conflict ? i->on_conflict->get_if<Kind::OnConflict>() : nullptr;
  if (!c) return std::nullopt;
  std::vector<Expression>* sets = c->duplicate ? &c->expressions : nullptr;
  if (!sets && c->action)
    if (Tuple* t = c->action->get_if<Kind::Tuple>()) sets = &t->expressions;
  if (!sets) return std::nullopt;
  row.names = {std::string(i->table.name.name)};
  row.table = row.names.front();
  if (i->alias) row.names.push_back(std::string(i->alias->name));
  if (i->table.alias) row.names.push_back(std::string(i->table.alias->name));
  for (Expression& item : *sets) {
    BinaryOp* eq = item.get_if<Kind::Eq>();
    std::string_view column = eq ? row.column_of(eq->left) : std::string_view{};
    if (column.empty()) return std::nullopt;
    items.push_back({bare(column), &eq->right});
  }
  return items;
}

// Reorders the SET list of `statement` as `order` gives its items, leaving out those it does not name.
void reorder(Expression& statement, const std::vector<std::size_t>& order) {
  const auto permute = [&](auto& list) {
    std::remove_reference_t<decltype(list)> out;
    for (std::size_t k : order) out.push_back(std::move(list[k]));
    list = std::move(out);
  };
  if (Update* u = statement.get_if<Kind::Update>()) return permute(u->set);
  OnConflict* c = statement.get<Kind::Insert>().on_conflict->get_if<Kind::OnConflict>();
  if (c->duplicate) return permute(c->expressions);
  permute(c->action->get<Kind::Tuple>().expressions);
}

// The items of `items` that no later item sets the column of, in their order.
std::vector<std::size_t> last_of_each_column(const std::vector<Item>& items) {
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < items.size(); ++k)
    if (std::none_of(items.begin() + static_cast<std::ptrdiff_t>(k) + 1, items.end(),
                     [&](const Item& later) { return iequals(later.column, items[k].column); }))
      kept.push_back(k);
  return kept;
}

bool is_default_marker(const Expression& e) {
  const Var* v = e.get_if<Kind::Var>();
  return v && iequals(v->this_, "DEFAULT");
}

// A value the column stores as written: NULL, or a whole number written into a column of numbers.
bool stored_as_written(const Expression& value) {
  const Expression* x = &value;
  while (const Paren* p = x->get_if<Kind::Paren>()) x = &p->this_;
  if (const UnaryOp* n = x->get_if<Kind::Neg>()) x = &n->this_;
  if (x->is(Kind::Null)) return true;
  const CompactText* text = number_text(*x);
  return text && text->find_first_of(".eE") == std::string::npos;
}

// What a later item reads of the column an earlier one set to `value`: the value as the column
// stores it (cast to the column's declared type where that makes another number of it: a fraction
// in an integer column, digits past a DECIMAL's scale), DEFAULT as the column's declared default.
// Nothing where DEFAULT gives no constant the text shows.
std::optional<Expression> value_as_stored(const Row& row, const Item& item, const StoredColumns& stored) {
  std::optional<Expression> value;
  if (is_default_marker(*item.value)) value = stored.default_value ? stored.default_value(row.table, item.column) : std::nullopt;
  else value = item.value->clone();
  if (!value) return std::nullopt;
  const DataType* type = stored.type ? stored.type(row.table, item.column) : nullptr;
  const bool converts = type && (type->is<DataType::Decimal>() || is_whole_type(*type, WholeReader::Casts));
  if (converts && !stored_as_written(*value)) return cast_node(std::move(*value), clone(*type));
  const bool operation = value->get_as<BinaryOp>() || value->is(Kind::Neg) || value->is(Kind::Not);
  return operation ? paren(std::move(*value)) : std::move(*value);
}

}  // namespace

Result<Expression> set_earlier_assignments(Expression statement, DialectType target, PassNote& note,
                                           const StoredColumns& stored) {
  note.changed = false;
  Row row;
  std::optional<std::vector<Item>> items = set_items(statement, row);
  if (!items) return statement;
  std::vector<std::string> earlier;
  for (std::size_t k = 0; k < items->size(); ++k) {
    Item& item = (*items)[k];
    bool in_query = false;
    std::vector<Expression*> read = reads_of(*item.value, row, earlier, in_query);
    if (in_query)
      return unexpected(Error::unsupported("a SET value reading in a query a column an item before it sets",
                                           dialect_name(target)));
    for (Expression* place : read) {
      const std::string_view column = row.column_of(*place);
      // The last item before this one that sets the column gives the value it reads.
      for (std::size_t j = k; j-- > 0;)
        if (iequals((*items)[j].column, column)) {
          std::optional<Expression> value = value_as_stored(row, (*items)[j], stored);
          if (!value)
            return unexpected(Error::unsupported("a SET value reading a column an item before it sets to DEFAULT",
                                                 dialect_name(target)));
          *place = std::move(*value);
          break;
        }
      note.changed = true;
    }
    earlier.push_back(item.column);
  }
  // Each read of an item set again later now stands in that later value: the last is the one kept.
  const std::vector<std::size_t> kept = last_of_each_column(*items);
  if (kept.size() != items->size()) {
    reorder(statement, kept);
    note.changed = true;
  }
  return statement;
}

Result<Expression> set_defaults_as_values(Expression statement, DialectType target, PassNote& note,
                                          const StoredColumns& stored) {
  note.changed = false;
  const GeneratorDialectFacts& f = generator_dialect_facts(target);
  if (statement.is(Kind::Update) ? f.values_take_default : f.upsert_set_takes_default) return statement;
  Row row;
  std::optional<std::vector<Item>> items = set_items(statement, row);
  if (!items || !stored.default_value) return statement;
  for (Item& item : *items) {
    if (!is_default_marker(*item.value)) continue;
    // No constant shown: left to the writer, which refuses DEFAULT by name.
    std::optional<Expression> value = stored.default_value(row.table, item.column);
    if (!value) continue;
    *item.value = std::move(*value);
    note.changed = true;
  }
  return statement;
}

Result<Expression> set_last_items(Expression statement, DialectType, PassNote& note) {
  note.changed = false;
  Row row;
  std::optional<std::vector<Item>> items = set_items(statement, row);
  if (!items) return statement;
  const std::vector<std::size_t> kept = last_of_each_column(*items);
  if (kept.size() == items->size()) return statement;
  reorder(statement, kept);
  note.changed = true;
  return statement;
}

Result<Expression> set_old_values(Expression statement, DialectType target, PassNote& note) {
  note.changed = false;
  Row row;
  std::optional<std::vector<Item>> items = set_items(statement, row);
  if (!items) return statement;
  const std::size_t n = items->size();
  // before[j]: the items that read the column item j sets, which must be written before it.
  std::vector<std::vector<std::size_t>> before(n);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      bool in_query = false;
      const bool read = reads(*(*items)[i].value, row, (*items)[j].column, in_query);
      if (!read && !in_query) continue;
      before[j].push_back(i);
      any = any || j < i;
    }
  if (!any) return statement;
  // The items in their order where nothing moves them, each after those that read its column.
  std::vector<std::size_t> order;
  std::vector<int> state(n, 0);  // 0 not placed, 1 placing, 2 placed
  for (std::size_t start = 0; start < n; ++start) {
    std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
    while (!stack.empty()) {
      auto& [at, next] = stack.back();
      if (state[at] == 2) {
        stack.pop_back();
        continue;
      }
      state[at] = 1;
      if (next < before[at].size()) {
        const std::size_t reader = before[at][next++];
        if (state[reader] == 1)
          return unexpected(Error::unsupported("SET items that read each other's columns", dialect_name(target)));
        if (state[reader] == 0) stack.push_back({reader, 0});
        continue;
      }
      state[at] = 2;
      order.push_back(at);
      stack.pop_back();
    }
  }
  reorder(statement, order);
  note.changed = true;
  return statement;
}

}  // namespace vernatic::transforms

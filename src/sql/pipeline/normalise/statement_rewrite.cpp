// The statement-level steps of the cross-dialect rewrite; see statement_rewrite.hpp.
#include "sql/pipeline/normalise/statement_rewrite.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/pipeline/normalise/statement_rules.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using DT = DataType;

// Hive-family partition columns written as definitions move to the column list elsewhere.
void move_partition_columns(CreateTable& table, DialectType target) {
  if (kHive.has(target)) return;
  std::vector<ColumnDef> moved;
  for (const Expression& p : table.properties)
    if (const auto* part = p.get_if<Kind::PartitionedByProperty>())
      if (const Tuple* t = part->this_.get_if<Kind::Tuple>())
        for (const Expression& e : t->expressions)
          if (const ColumnDef* def = e.get_if<Kind::ColumnDef>()) moved.push_back(deep_copy(*def));
  if (moved.empty()) return;
  std::vector<std::string> names;
  for (ColumnDef& def : moved) {
    names.push_back(def.name.name);
    table.columns.push_back(std::move(def));
  }
  std::erase_if(table.properties, [](const Expression& p) { return p.is(Kind::PartitionedByProperty); });
  if (kTrinoFamily.has(target)) {
    std::string value = "ARRAY[";
    for (std::size_t i = 0; i < names.size(); ++i) value += (i ? ", '" : "'") + names[i] + "'";
    table.with_properties.emplace_back("PARTITIONED_BY", value + "]");
  } else if (kSparkPair.has(target)) {
    Tuple columns;
    for (const std::string& n : names) columns.expressions.push_back(column_node(n));
    PartitionedByProperty part;
    part.this_ = Expression::make<Kind::Tuple>(std::move(columns));
    table.properties.insert(table.properties.begin(), Expression::make<Kind::PartitionedByProperty>(std::move(part)));
  }
}

void strip_sort_suffix(Identifier& id) {
  if (id.name.ends_with(" ASC"))
    id.name.resize(id.name.size() - 4);
  else if (id.name.ends_with(" DESC"))
    id.name.resize(id.name.size() - 5);
}

// The Hive family keeps primary keys and LIKE only, and its columns no NULL option.
void hive_family_constraints(CreateTable& table, DialectType target) {
  std::erase_if(table.constraints, [](const TableConstraint& c) {
    return !c.is<TableConstraint::PrimaryKey>() && !c.is<TableConstraint::Like>();
  });
  for (TableConstraint& c : table.constraints)
    if (auto* pk = c.get_if<TableConstraint::PrimaryKey>()) {
      for (Identifier& id : pk->columns) strip_sort_suffix(id);
      pk->modifiers.clustered.reset();
      pk->modifiers.on_filegroup.reset();
      pk->modifiers.with_options.clear();
    }
  for (ColumnDef& col : table.columns) {
    if (DialectSet::of(D::Databricks).has(target) && col.auto_increment && col.data_type.is<DT::Int>())
      col.data_type = DataType(DT::BigInt{});
    if (kSparkPair.has(target))
      if (auto* i = col.data_type.get_if<DT::Int>()) i->integer_spelling = false;
    if (DialectSet::of(D::Hive, D::Spark).has(target)) {
      if (col.nullable == true) col.nullable.reset();
      std::erase_if(col.constraints, [](const ColumnConstraint& k) { return k.is<ColumnConstraint::Null>(); });
    }
  }
}

// PostgreSQL's serial columns are NOT NULL.
void postgres_auto_increment_not_null(CreateTable& table) {
  for (ColumnDef& col : table.columns) {
    if (!col.auto_increment || col.constraint_order.empty()) continue;
    const bool has_not_null = std::find(col.constraint_order.begin(), col.constraint_order.end(),
                                        ColumnConstraintKind::NotNull) != col.constraint_order.end();
    if (!has_not_null) {
      std::vector<ColumnConstraintKind> order{ColumnConstraintKind::AutoIncrement, ColumnConstraintKind::NotNull};
      for (ColumnConstraintKind k : col.constraint_order)
        if (k != ColumnConstraintKind::AutoIncrement) order.push_back(k);
      col.constraint_order = std::move(order);
    }
    col.nullable = false;
  }
}

// The column a table's row id is, where the dialect reads its one key column declared INTEGER so.
ColumnDef* row_id_key(CreateTable& table) {
  // A table WITHOUT ROWID has no row id: its key is a column as any other.
  for (const Expression& p : table.properties)
    if (const Var* v = p.get_if<Kind::Var>(); v && iequals(v->this_, "WITHOUT ROWID")) return nullptr;
  const Identifier* table_key = nullptr;
  for (const TableConstraint& c : table.constraints)
    if (const auto* pk = c.get_if<TableConstraint::PrimaryKey>()) {
      if (pk->columns.size() != 1) return nullptr;
      table_key = &pk->columns[0];
    }
  for (ColumnDef& col : table.columns) {
    // A key written DESC on the column itself is no alias of the row id.
    const bool own = col.primary_key && col.primary_key_order != SortOrder::Desc;
    const bool by_table = table_key && iequals(table_key->name, col.name.name);
    if ((own || by_table) && col.declared_type && iequals(col.declared_type->text, "INTEGER")) return &col;
  }
  return nullptr;
}

// A generated column written without a type (T-SQL's `b AS CAST(a * 2 AS INT)`) takes the type its
// value is cast or converted to, where the target declares one: before the target's rules spell the cast its way.
void type_generated_columns_by_their_cast(CreateTable& table) {
  for (ColumnDef& col : table.columns) {
    const DT::Custom* named = col.data_type.get_if<DT::Custom>();
    if (!col.no_type && !col.data_type.is<DT::Unknown>() && !(named && named->name.empty())) continue;
    for (const ColumnConstraint& k : col.constraints) {
      const auto* computed = k.get_if<ColumnConstraint::ComputedColumn>();
      if (!computed) continue;
      const Expression* e = &computed->_0.expression;
      while (const Paren* p = e->get_if<Kind::Paren>()) e = &p->this_;
      const DataType* to = nullptr;
      if (const Cast* cast = e->get_as<Cast>()) to = &cast->to;
      // CONVERT(type, value [, style]), the type first.
      if (const Function* f = e->get_if<Kind::Function>();
          f && (iequals(f->name, "CONVERT") || iequals(f->name, "TRY_CONVERT")) && f->args.size() >= 2)
        to = f->args[0].get_if<Kind::DataType>();
      if (!to || to->is<DT::Unknown>()) break;
      col.data_type = deep_copy(*to);
      col.no_type = false;
      break;
    }
  }
}

}  // namespace

bool number_row_id_key(CreateTable& table, DialectType source, DialectType target) {
  if (!dialect_semantics(source).integer_key_is_row_id || dialect_semantics(target).integer_key_is_row_id) return false;
  ColumnDef* col = row_id_key(table);
  if (!col || pipeline::auto_numbered(*col)) return false;
  col->auto_increment = true;
  if (!col->constraint_order.empty()) col->constraint_order.push_back(ColumnConstraintKind::AutoIncrement);
  return true;
}

namespace {

// Where a numbered column's start and step are written: on GENERATED ... AS IDENTITY, else on its
// IDENTITY(s, i) or AUTO_INCREMENT START s INCREMENT i.
std::pair<std::optional<Expression>*, std::optional<Expression>*> start_and_step(ColumnDef& c) {
  for (ColumnConstraint& k : c.constraints)
    if (auto* g = k.get_if<ColumnConstraint::GeneratedAsIdentity>()) return {&g->_0.start, &g->_0.increment};
  return {&c.auto_increment_start, &c.auto_increment_increment};
}

bool absent_or_one(const std::optional<Expression>& e) {
  const CompactText* n = e ? number_text(*e) : nullptr;
  return !e || (n && std::string_view(*n) == "1");
}

bool whole_number(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<void> numbered_decimals_as_integers(CreateTable& table, DialectType target) {
  // Where the numbered key is the row id, it is the row id's integer whatever it was declared.
  const DialectSemantics& engine = dialect_semantics(target);
  if (!engine.identity_integers_only || engine.integer_key_is_row_id) return {};
  for (ColumnDef& c : table.columns) {
    const auto* d = c.data_type.get_if<DT::Decimal>();
    if (!d || !pipeline::auto_numbered(c)) continue;
    // A whole number of p digits is the smallest integer that holds them all; one of more digits
    // than a BIGINT holds has none.
    if (d->scale.value_or(0) != 0 || d->precision.value_or(38) > 18)
      return unexpected(Error::unsupported("an auto-numbered column whose DECIMAL has more digits than BIGINT holds",
                                           dialect_name(target)));
    const std::uint32_t p = *d->precision;
    c.data_type = p <= 4 ? DT(DT::SmallInt{}) : p <= 9 ? DT(DT::Int{}) : DT(DT::BigInt{});
  }
  return {};
}

Result<void> numbering_for_target(CreateTable& table, DialectType target) {
  const GeneratorDialectFacts& to = generator_dialect_facts(target);
  const DialectSemantics& engine = dialect_semantics(target);
  for (ColumnDef& c : table.columns) {
    if (!pipeline::auto_numbered(c)) continue;
    // An engine that numbers a row given NULL for the column does so for every numbered column.
    for (ColumnConstraint& k : c.constraints)
      if (auto* g = k.get_if<ColumnConstraint::GeneratedAsIdentity>(); g && g->_0.on_null && !engine.identity_on_null) {
        if (!to.identity_as_auto_increment)
          return unexpected(Error::unsupported("an identity that numbers a row given NULL (ON NULL)", dialect_name(target)));
        g->_0.on_null = false;
      }
  }
  auto option = std::find_if(table.mysql_table_options.begin(), table.mysql_table_options.end(),
                             [](const auto& o) { return iequals(o.first, "AUTO_INCREMENT"); });
  bool table_start = option != table.mysql_table_options.end();
  std::vector<ColumnDef*> numbered;
  for (ColumnDef& c : table.columns)
    if (pipeline::auto_numbered(c)) numbered.push_back(&c);
  auto refused = [&](std::string_view what) { return unexpected(Error::unsupported(what, dialect_name(target))); };
  if (to.auto_increment_seed_step) {
    // The table's start is its one numbered column's, which the target writes on the column.
    if (!table_start || to.mysql_table_options) return {};
    if (numbered.size() == 1 && whole_number(option->second)) {
      std::optional<Expression>* start = start_and_step(*numbered.front()).first;
      if (!*start) *start = num_lit(option->second);
    } else if (option->second != "1" && !numbered.empty()) {
      return refused("an AUTO_INCREMENT table start without its one numbered column");
    }
    table.mysql_table_options.erase(option);
    return {};
  }
  // The target numbers from 1 by 1, or from the table's start where it writes one.
  for (ColumnDef* c : numbered) {
    auto [start, step] = start_and_step(*c);
    if (!absent_or_one(*step)) return refused("an auto-numbered column's increment other than 1");
    if (!absent_or_one(*start)) {
      const CompactText* n = number_text(**start);
      // A table's AUTO_INCREMENT of 0 numbers from 1, as one of 1 does.
      if (!to.mysql_table_options || table_start || !n || !whole_number(std::string_view(*n)) ||
          std::string_view(*n).find_first_not_of('0') == std::string_view::npos)
        return refused("an auto-numbered column's start other than 1");
      table.mysql_table_options.emplace_back("AUTO_INCREMENT", std::string(std::string_view(*n)));
      table_start = true;
    }
    start->reset();
    step->reset();
  }
  if (table_start && !to.mysql_table_options) {
    if (option->second != "1" && !numbered.empty()) return refused("an auto-numbered column's start other than 1");
    table.mysql_table_options.erase(option);
  }
  return {};
}

void rewrite_insert_temporary_table(Insert& insert, DialectType source, DialectType target) {
  if (!kTsqlFamily.has(source) || kTsqlFamily.has(target)) return;
  CompactText& name = insert.table.name.name;
  if (name.empty() || name.front() != '#') return;
  name.erase(0, name.find_first_not_of("#") == std::string::npos ? name.size() : name.find_first_not_of("#"));
}

void rewrite_insert_replace_columns(Insert& insert, DialectType source, DialectType target) {
  const GeneratorDialectFacts& from = generator_dialect_facts(source);
  const GeneratorDialectFacts& to = generator_dialect_facts(target);
  if (source == target || insert.columns.empty() || insert.on_conflict || !insert.conflict_action ||
      !iequals(*insert.conflict_action, "REPLACE") || from.insert_or_replace_columns || !to.insert_or_replace_columns ||
      to.duplicate_key_update_form == DuplicateKeyUpdateForm::Refused)
    return;
  OnConflict update;
  update.duplicate = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  for (const Identifier& name : insert.columns) {
    Column set, inserted;
    set.name = name;
    inserted.name = name;
    update.expressions.push_back(binary<Kind::Eq>(Expression::make<Kind::Column>(std::move(set)),
                                                  call("VALUES", args_of(Expression::make<Kind::Column>(std::move(inserted))))));
  }
  insert.on_conflict = Expression::make<Kind::OnConflict>(std::move(update));
  insert.conflict_action.reset();
}

namespace {

Expression key_columns(const std::vector<std::string>& key) {
  Tuple keys;
  for (const std::string& name : key) {
    Column column;
    column.name.name = name;
    keys.expressions.push_back(Expression::make<Kind::Column>(std::move(column)));
  }
  return Expression::make<Kind::Tuple>(std::move(keys));
}

// Whether the clause names the table's one key: its columns in any order, or its constraint's name.
bool names_sole_key(const OnConflict& c, std::string_view table) {
  const std::vector<std::string>* key = created_sole_key(table);
  if (!key) return false;
  if (c.constraint) {
    const Identifier* name = c.constraint->get_if<Kind::Identifier>();
    const Column* as_column = c.constraint->get_if<Kind::Column>();
    if (!name && as_column && !as_column->table()) name = &as_column->name;
    return name && created_named_key(table, std::string_view(name->name)) == key;
  }
  if (!c.conflict_keys) return false;
  std::vector<const Expression*> items;
  if (const Tuple* t = c.conflict_keys->get_if<Kind::Tuple>())
    for (const Expression& e : t->expressions) items.push_back(&e);
  else
    items.push_back(&*c.conflict_keys);
  std::vector<std::string> named;
  for (const Expression* e : items) {
    const Column* column = e->get_if<Kind::Column>();
    if (!column || column->table()) return false;
    std::string name = quorlane::base::ascii_lower(column->name.name.view());
    if (std::ranges::find(named, name) == named.end()) named.push_back(std::move(name));
  }
  return named.size() == key->size() &&
         std::ranges::all_of(named, [&](const std::string& n) { return std::ranges::find(*key, n) != key->end(); });
}

}  // namespace

Result<void> refuse_rows_meeting_twice(const Insert& insert, DialectType source, DialectType target) {
  const OnConflict* c = insert.on_conflict ? insert.on_conflict->get_if<Kind::OnConflict>() : nullptr;
  if (!c || insert.values.size() < 2 || !dialect_semantics(target).upsert_refuses_a_row_met_twice ||
      dialect_semantics(source).upsert_refuses_a_row_met_twice)
    return {};
  if (!c->duplicate && !(c->action && c->action->is(Kind::Tuple))) return {};
  const std::string_view table(insert.table.name.name);
  // Each column's place in a row: the column list's, else the order the table declares.
  std::vector<std::string> columns;
  for (const Identifier& column : insert.columns) columns.push_back(quorlane::base::ascii_lower(column.name.view()));
  if (columns.empty())
    if (const auto* declared = created_columns(table))
      for (const auto& [name, date] : *declared) columns.push_back(name);
  // A constant's text, with its kind: rows meet where each key column's are the same.
  const auto constant = [](const Expression& e) -> std::optional<std::string> {
    if (const CompactText* n = number_text(e)) return "n" + std::string(std::string_view(*n));
    if (const CompactText* t = string_text(e)) return "s" + std::string(std::string_view(*t));
    return std::nullopt;
  };
  for (const std::vector<std::string>& key : created_key_columns(table)) {
    std::vector<std::size_t> at;
    for (const std::string& k : key) {
      const auto found = std::ranges::find(columns, k);
      if (found == columns.end()) break;
      at.push_back(static_cast<std::size_t>(found - columns.begin()));
    }
    if (at.size() != key.size()) continue;
    std::vector<std::vector<std::string>> seen;
    for (const std::vector<Expression>& row : insert.values) {
      std::vector<std::string> values;
      for (std::size_t k : at) {
        std::optional<std::string> v = k < row.size() ? constant(row[k]) : std::nullopt;
        if (!v) break;
        values.push_back(std::move(*v));
      }
      if (values.size() != at.size()) continue;
      if (std::ranges::find(seen, values) != seen.end())
        return unexpected(Error::unsupported(
            std::string(c->duplicate ? "ON DUPLICATE KEY UPDATE" : "ON CONFLICT DO UPDATE") +
                " of rows that give one key the same value",
            dialect_name(target)));
      seen.push_back(std::move(values));
    }
  }
  return {};
}

Result<void> name_conflict_key(Insert& insert, DialectType source, DialectType target) {
  OnConflict* c = insert.on_conflict ? insert.on_conflict->get_if<Kind::OnConflict>() : nullptr;
  if (!c) return {};
  const GeneratorDialectFacts& to = generator_dialect_facts(target);
  const std::string_view table(insert.table.name.name);
  const auto refused = [&](std::string what) { return unexpected(Error::unsupported(std::move(what), dialect_name(target))); };
  // No other clause meets the rows the first lets by, and a row in the way of a later clause's
  // key would fail the statement or be inserted.
  if (!c->others.empty() && !to.upsert_clauses_follow) return refused("a second ON CONFLICT clause");
  // ON DUPLICATE KEY UPDATE fires on a row in the way of any key, where the source's clause of one
  // key refuses a row in the way of another: sound only where the text shows that key is the
  // table's one.
  if (!c->duplicate && (c->conflict_keys || c->constraint) && to.on_conflict_form == OnConflictForm::DuplicateKeyUpdate) {
    const std::optional<std::size_t> keys =
        insert.table.schema || insert.table.catalog ? std::nullopt : created_key_count(table);
    if (!keys) return refused("ON CONFLICT of one key on a table whose keys the text does not show");
    // A numbered column that leads no key gains one of its own there, which the clause also meets.
    if (*keys + created_unkeyed_numbered_count(table).value_or(0) > 1)
      return refused("ON CONFLICT of one key on a table of several unique keys");
    // The source refuses a clause whose key is not one of the table's; the target's fires on the
    // one key there is.
    if (!names_sole_key(*c, table)) return refused("ON CONFLICT of columns that are not the table's key");
  }
  if (insert.table.schema || insert.table.catalog) return {};
  if (c->conflict_keys) return {};
  if (c->constraint) {
    if (to.conflict_on_constraint || c->duplicate) return {};
    const Identifier* name = c->constraint->get_if<Kind::Identifier>();
    const Column* as_column = c->constraint->get_if<Kind::Column>();
    if (!name && as_column && !as_column->table()) name = &as_column->name;
    const std::vector<std::string>* key = name ? created_named_key(table, std::string_view(name->name)) : nullptr;
    if (!key) return refused("ON CONFLICT ON CONSTRAINT of a constraint the text does not make");
    c->conflict_keys = key_columns(*key);
    c->constraint.reset();
    return {};
  }
  // ON CONFLICT DO NOTHING without its key skips a row in the way of any key, everywhere.
  const bool updates = c->duplicate || (c->action && c->action->is(Kind::Tuple));
  if (!updates) return {};
  if (to.conflict_key_among_several && created_key_count(table).value_or(0) > 1)
    return refused(std::string(c->duplicate ? "ON DUPLICATE KEY UPDATE" : "ON CONFLICT DO UPDATE without its key") +
                   " on a table of several unique keys");
  // A table of no unique key never meets a conflict: the rows are inserted, where the target's
  // clause would need a key to name.
  if (source != target && created_key_count(table) == std::optional<std::size_t>(0)) {
    insert.on_conflict.reset();
    return {};
  }
  if (to.duplicate_key_update_form != DuplicateKeyUpdateForm::Refused) return {};
  const std::vector<std::string>* key = created_sole_key(table);
  if (!key) {
    if (c->duplicate) return {};
    return refused("ON CONFLICT DO UPDATE without its key");
  }
  c->conflict_keys = key_columns(*key);
  if (!c->duplicate) return {};
  // A bare name of the clause is the row's, which the target's clause reads in excluded too and
  // refuses: it names the table. VALUES(c), the inserted row's, is written excluded.c later.
  const Identifier by = insert.alias ? *insert.alias : insert.table.alias ? *insert.table.alias : insert.table.name;
  const auto qualify = [&](auto& self, Expression& e) -> void {
    if (e.is(Kind::Select) || e.is(Kind::Subquery) || e.is(Kind::Exists) || e.is(Kind::Union) ||
        e.is(Kind::Intersect) || e.is(Kind::Except) || e.is(Kind::Anonymous))
      return;
    if (const Function* f = e.get_if<Kind::Function>(); f && iequals(f->name, "VALUES")) return;
    if (Column* column = e.get_if<Kind::Column>()) {
      if (!column->table()) column->set_table(OptBox<Identifier>(by));
      return;
    }
    for_each_child(e, [&](Expression& child) { maybe_grow([&] { self(self, child); }); });
  };
  for (Expression& item : c->expressions)
    if (BinaryOp* eq = item.get_if<Kind::Eq>()) qualify(qualify, eq->right);
  return {};
}

namespace {

std::optional<With>* with_of(Expression& e) {
  if (Select* s = e.get_if<Kind::Select>()) return &s->with;
  if (Union* u = e.get_if<Kind::Union>()) return &u->with;
  if (Intersect* u = e.get_if<Kind::Intersect>()) return &u->with;
  if (Except* u = e.get_if<Kind::Except>()) return &u->with;
  if (Insert* i = e.get_if<Kind::Insert>()) return &i->with;
  if (Update* u = e.get_if<Kind::Update>()) return &u->with;
  if (Delete* d = e.get_if<Kind::Delete>()) return &d->with;
  return nullptr;
}

// Whether a named query's body reads a table of its own name (T-SQL folds names as its collation
// does, most often without case).
bool reads_own_name(const Cte& cte) {
  return xform::any_node_where(cte.this_, [&](const Expression& e) {
    const TableRef* t = e.get_if<Kind::Table>();
    return t && !t->schema && iequals(t->name.name, cte.alias.name);
  });
}

}  // namespace

void mark_self_reading_withs(Expression& statement, DialectType source, DialectType target) {
  if (source == target || !dialect_semantics(source).with_recurses_unmarked ||
      !build_generator_config(target).cte_recursive_keyword)
    return;
  // A work list, so that a deep statement costs heap, not stack.
  std::vector<Expression*> todo{&statement};
  while (!todo.empty()) {
    Expression* e = todo.back();
    todo.pop_back();
    if (std::optional<With>* with = with_of(*e); with && *with && !(*with)->recursive)
      (*with)->recursive = std::any_of((*with)->ctes.begin(), (*with)->ctes.end(), reads_own_name);
    for_each_child(*e, [&](Expression& child) { todo.push_back(&child); });
  }
}

void rewrite_partition_columns(CreateTable& table, DialectType source, DialectType target) {
  if (kHiveFamily.has(source)) move_partition_columns(table, target);
}

void rewrite_key_constraint_for_target(TableConstraint& c, DialectType source, DialectType target) {
  std::vector<Identifier>* columns = nullptr;
  ConstraintModifiers* modifiers = nullptr;
  if (auto* pk = c.get_if<TableConstraint::PrimaryKey>()) {
    columns = &pk->columns;
    modifiers = &pk->modifiers;
  } else if (auto* u = c.get_if<TableConstraint::Unique>()) {
    columns = &u->columns;
    modifiers = &u->modifiers;
  }
  if (!modifiers) return;
  // Only T-SQL builds a key as the table's clustered index or beside it, with that index's
  // storage options and filegroup; elsewhere the words do not read, and the key is the same
  // without them.
  if (!(kTsqlFamily | kGeneric).has(target)) {
    modifiers->clustered.reset();
    modifiers->on_filegroup.reset();
    if (kTsqlFamily.has(source)) modifiers->with_options.clear();
  }
  if (!dialect_semantics(target).key_parts_take_order)
    for (Identifier& id : *columns) strip_sort_suffix(id);
}

void rewrite_create_table_for_target(CreateTable& table, DialectType source, DialectType target) {
  // The row id is a 64-bit number.
  if (dialect_semantics(source).integer_key_is_row_id && !dialect_semantics(target).integer_key_is_row_id)
    if (ColumnDef* id = row_id_key(table)) {
      id->data_type = DataType(DT::BigInt{});
      id->declared_type.reset();
    }
  if (kTrinoFamily.has(target))
    std::erase_if(table.properties, [](const Expression& p) { return p.is(Kind::LocationProperty); });
  if (kHiveFamily.has(target)) hive_family_constraints(table, target);
  if (table.on_property && !kTsqlFamily.has(target)) table.on_property.reset();
  if (!(kTsqlFamily | kGeneric).has(target))
    for (ColumnDef& col : table.columns) col.primary_key_clustering.reset();
  for (TableConstraint& c : table.constraints) rewrite_key_constraint_for_target(c, source, target);
  if (kPostgreSQL.has(target)) postgres_auto_increment_not_null(table);
  if (generator_dialect_facts(target).generated_column_needs_type) type_generated_columns_by_their_cast(table);
  if (kSnowflake.has(target))
    for (ColumnDef& col : table.columns)
      if (col.data_type.is<DT::Array>()) col.data_type = custom_type("ARRAY");
}

namespace {

// A column declared DECIMAL without a size keeps what the source's bare DECIMAL keeps: MySQL's
// holds no fraction (19.99 is 20), SQL Server's 18 digits, PostgreSQL's any number (the target's
// widest decimal, where its own bare one is cut to a size).
std::optional<DataType> bare_decimal_column(const DataType& type, const Pair& pair) {
  const auto* d = type.get_if<DT::Decimal>();
  if (!d) return std::nullopt;
  const DialectSemantics& from = dialect_semantics(pair.source);
  const DialectSemantics& to = dialect_semantics(pair.target);
  // A source that applies no size keeps any number under a DECIMAL with no scale (3.75 under
  // NUMERIC(5)), where the target's would cut it to a whole number.
  if (from.decimal_size_ignored && !to.decimal_size_ignored && !d->scale)
    return to.bare_decimal_exact ? std::optional<DataType>(DataType(DT::Decimal{})) : any_size_decimal(pair);
  if (d->precision || d->scale) return std::nullopt;
  if (!from.bare_decimal_size.empty())
    return from.bare_decimal_size == dialect_semantics(pair.target).bare_decimal_size
               ? std::nullopt
               : sized_bare_decimal(pair.source);
  if (from.bare_decimal_exact && !dialect_semantics(pair.target).bare_decimal_exact) return any_size_decimal(pair);
  return std::nullopt;
}

}  // namespace

// MySQL's TIMESTAMP column holds 1970 to 2038 only, in whole seconds, and sets itself to the time
// of each update; a zoneless timestamp of the source holds any date, so it is a DATETIME with the
// digits of a second the source keeps. Between the dialects that share that TIMESTAMP it stays.
// A source's own DATETIME is such a timestamp too, of its own digits: T-SQL's milliseconds, the
// microseconds of the others that are not whole seconds.
DataType column_type_for_target(DataType type, DialectType source, DialectType target) {
  static constexpr DialectSet kInstantTimestamps = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);
  const Pair pair{source, target};
  if (std::optional<DataType> sized = bare_decimal_column(type, pair)) return std::move(*sized);
  if (!pair.to(kMySQL) || pair.from(kInstantTimestamps)) return type;
  std::optional<std::uint32_t> named;
  if (const auto* c = type.get_if<DT::Custom>(); c && iequals(c->name, "DATETIME") && !pair.from(kWholeSecondDateTimes))
    named = pair.from(kTsqlFamily) ? 3u : 6u;
  const auto* ts = type.get_if<DT::Timestamp>();
  if (!named && (!ts || ts->timezone)) return type;
  const std::optional<std::uint32_t> digits = mysql_fraction_digits(named ? named : ts->precision, pair);
  return custom_type(digits ? "DATETIME(" + std::to_string(*digits) + ")" : "DATETIME");
}

namespace {

// MySQL's 24-bit integer, by any of its names, with or without a display width.
bool is_medium_integer(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('('));
  return iequals(base, "MEDIUMINT") || iequals(base, "INT3") || iequals(base, "MIDDLEINT");
}

}  // namespace

std::optional<std::string_view> unsigned_maximum(const ColumnDef& column) {
  const DataType& t = column.data_type;
  const auto* custom = t.get_if<DT::Custom>();
  if ((custom && is_medium_integer(custom->name)) || (column.declared_type && is_medium_integer(column.declared_type->text)))
    return "16777215";
  if (t.is<DT::TinyInt>()) return "255";
  if (t.is<DT::SmallInt>()) return "65535";
  if (t.is<DT::Int>()) return "4294967295";
  if (t.is<DT::BigInt>()) return "18446744073709551615";
  return std::nullopt;
}

namespace {

// A check on the column's own value, after the constraints it has; a recorded order writes the
// n-th check at its n-th mark: this one last.
void add_check(ColumnDef& column, Kind comparison, std::string_view bound) {
  Column self;
  self.name = column.name;
  Expression test = comparison == Kind::Gte ? binary<Kind::Gte>(Expression::make<Kind::Column>(std::move(self)), num_lit(bound))
                                            : binary<Kind::Lte>(Expression::make<Kind::Column>(std::move(self)), num_lit(bound));
  column.constraints.push_back(ColumnConstraint::Check{std::move(test)});
  if (!column.constraint_order.empty()) column.constraint_order.push_back(ColumnConstraintKind::Check);
}

// A signed one-byte or three-byte integer column of the source holds that range alone: into a target
// whose type holds more, a check keeps it; where the target's TINYINT holds no number below zero, or
// it has no MEDIUMINT, the column is the next wider integer. A numbered column's type is the key
// rules' own.
void signed_range_for_target(ColumnDef& column, DialectType source, DialectType target,
                             std::optional<std::string_view> maximum) {
  if (column.unsigned_ || column.zerofill || pipeline::auto_numbered(column)) return;
  DataType& t = column.data_type;
  if (t.is<DT::TinyInt>() && !dialect_semantics(source).tinyint_unsigned && kByteTinyints.has(source) &&
      !kByteTinyints.has(target)) {
    if (dialect_semantics(target).tinyint_unsigned) t = DataType(DT::SmallInt{});
    add_check(column, Kind::Gte, "-128");
    add_check(column, Kind::Lte, "127");
    return;
  }
  if (maximum && *maximum == "16777215" && kMediumInts.has(source) && !kMediumInts.has(target)) {
    if (const auto* custom = t.get_if<DT::Custom>(); custom && is_medium_integer(custom->name)) t = DataType(DT::Int{});
    add_check(column, Kind::Gte, "-8388608");
    add_check(column, Kind::Lte, "8388607");
  }
}

}  // namespace

void column_modifiers_for_target(ColumnDef& column, DialectType source, DialectType target,
                                 std::optional<std::string_view> maximum) {
  if (source == target) return;
  const DialectSemantics& to = dialect_semantics(target);
  if (column.data_type.is<DT::TinyInt>() && dialect_semantics(source).tinyint_unsigned && !to.tinyint_unsigned &&
      to.unsigned_column_modifier)
    column.unsigned_ = true;
  signed_range_for_target(column, source, target, maximum);
  if (to.unsigned_column_modifier) return;
  // ZEROFILL makes the column unsigned as well.
  column.unsigned_ = column.unsigned_ || column.zerofill;
  column.zerofill = false;
  if (!column.unsigned_) return;
  DataType& t = column.data_type;
  const bool integer = t.is<DT::TinyInt>() || t.is<DT::SmallInt>() || t.is<DT::Int>() ||
                       t.is<DT::BigInt>();
  const bool medium = maximum && *maximum == "16777215";
  // A target's unsigned types are integers: an unsigned decimal or float is the signed one, checked.
  // Its unsigned 32-bit type holds more than the 24-bit one.
  if (integer && to.unsigned_integer_types) {
    if (medium) add_check(column, Kind::Lte, *maximum);
    return;
  }
  column.unsigned_ = false;
  // The values below zero the source refuses are refused by a check, and so are those above its
  // largest: the wider type alone takes them. A numbered column's type is the key rules' own.
  add_check(column, Kind::Gte, "0");
  if (maximum && !pipeline::auto_numbered(column)) add_check(column, Kind::Lte, *maximum);
  if (t.is<DT::TinyInt>()) t = DataType(DT::SmallInt{});
  else if (t.is<DT::SmallInt>()) t = DataType(DT::Int{});
  else if (t.is<DT::Int>()) t = DataType(DT::BigInt{});
  else if (t.is<DT::BigInt>()) t = DataType(DT::Decimal{20, 0});
}

void rewrite_create_view_for_target(CreateView& view, DialectType target) {
  if (DialectSet::of(D::Trino, D::Presto).has(target) && !view.columns.empty() && !view.query.is(Kind::Null))
    view.columns.clear();
}

}  // namespace vernatic::normalise

/*
 * Follows the statements of one text in order and makes up for two differences between a source
 * and a target dialect: what a column change keeps, and how a numbered id column counts.
 * ColumnDefinitions records the columns each CREATE TABLE declares, so that a later ALTER can be
 * written whole, followed by extra actions or refused. GivenNumbers records each table's numbered
 * column and what earlier statements did to its count. Both look tables up by a lower-cased key,
 * so a statement has to be seen after the ones it depends on. A difference that cannot be written
 * is returned as an unsupported error; one that matters only to a later numbering INSERT is first
 * stored on the table and raised there.
 */
#include "sql/pipeline/column_definitions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/session_settings.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/table_indexes.hpp"
#include "sql/quoted_text.hpp"

namespace vernatic::pipeline {
namespace {

// Quoting is not looked at here, so a column written Id and one written "ID" meet under the one
// key id.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = quorlane::base::ascii_lower(c);
  return out;
}

// Shop.Orders gives shop.orders and plain Orders gives orders, so the qualified and the bare
// spelling are two different keys. The catalog takes no part in the key.
std::string table_key(const TableRef& t) {
  std::string key;
  if (t.schema) key = folded(std::string_view(t.schema->name)) + ".";
  return key + folded(std::string_view(t.name.name));
}

Expression copy_of(const Expression& e) { return e.clone(); }

// clone_val is handed a work list that drain_clone then runs through, so the copy is returned only
// after the drain.
DataType copy_of(const DataType& t) {
  CloneWork work;
  DataType out;
  clone_val(t, out, work);
  drain_clone(work);
  return out;
}

std::string quoted_name(std::string_view name) { return quoted_text(name, '"'); }

// A name as the target stores it (unquoted, lower-cased), quoted.
std::string stored_name(const Identifier& id) {
  // Orders written bare gives "orders", while Orders written in quotes keeps its capital.
  const std::string_view name(id.name);
  return quoted_name(id.quoted ? std::string(name) : folded(name));
}

std::string table_with_quotes(const TableRef& t) {
  return (t.schema ? stored_name(*t.schema) + "." : std::string()) + stored_name(t.name);
}

}  // namespace

// active_ and resets_ test the same fact of the target in opposite senses, so at most one of them
// holds. active_ means that a type change has to restate the whole column. resets_ means that the
// target keeps whatever a type change does not mention, so what the source's form dropped has to
// be dropped by further actions.
ColumnDefinitions::ColumnDefinitions(DialectType source, DialectType target)
    : source_(source),
      target_(target),
      active_(generator_dialect_facts(target).alter_column_type_as_modify &&
              !generator_dialect_facts(source).alter_column_type_as_modify),
      keeps_nullability_(!dialect_semantics(source).type_change_sets_nullability),
      resets_(!generator_dialect_facts(target).alter_column_type_as_modify &&
              !generator_dialect_facts(target).modify_column_keyword &&
              !dialect_semantics(target).type_change_sets_nullability),
      source_resets_nullability_(dialect_semantics(source).type_change_sets_nullability),
      source_keys_blind_(dialect_semantics(source).text_keys_ignore_case &&
                         !dialect_semantics(target).text_keys_ignore_case) {
  // The collation is set only where the source's keys tell letter case apart and the target's do
  // not. Otherwise it stays empty, which is the sign collate_keys uses to do nothing.
  if (!dialect_semantics(source).text_keys_ignore_case && dialect_semantics(target).text_keys_ignore_case)
    key_collation_ = std::string(dialect_semantics(target).key_text_collation);
}

// Flattens the definition's own fields and its constraint list into the one record that the later
// ALTER handling restates from.
ColumnDefinitions::Column ColumnDefinitions::column_of(const ColumnDef& col) {
  Column c;
  c.name = folded(std::string_view(col.name.name));
  // Only an explicit false makes the column NOT NULL here. The constraint list below is read
  // afterwards and can change the answer either way.
  c.not_null = col.nullable == false;
  if (col.default_) c.default_ = copy_of(*col.default_);
  c.numbered = col.auto_increment || serial_integer(col.data_type).has_value();
  // A column without a type leaves the record's type empty, and the code that builds a restatement
  // tests for that before it uses the type.
  if (!col.no_type) c.type = copy_of(col.data_type);
  c.key = col.primary_key;
  // Lists, once each, the attributes a restatement would not carry. The words serve twice: they
  // are joined into the refusal message, and collate_keys looks for COLLATE and CHARACTER SET by
  // these exact spellings.
  const auto held = [&c](const char* what) {
    if (std::ranges::find(c.unrestated, what) == c.unrestated.end()) c.unrestated.emplace_back(what);
  };
  if (col.comment) held("COMMENT");
  if (col.on_update) held("ON UPDATE");
  if (col.character_set) held("CHARACTER SET");
  if (col.materialized_expr || col.alias_expr || col.ephemeral) held("GENERATED");
  if (col.visible == false) held("INVISIBLE");
  // Constraints are applied in their written order, so the last one wins: NOT NULL followed by
  // NULL leaves the column nullable.
  for (const ColumnConstraint& k : col.constraints) {
    if (k.is<ColumnConstraint::NotNull>()) c.not_null = true;
    if (k.is<ColumnConstraint::Null>()) c.not_null = false;
    if (const auto* d = k.get_if<ColumnConstraint::Default>()) c.default_ = copy_of(d->_0);
    if (k.is<ColumnConstraint::GeneratedAsIdentity>()) c.numbered = true;
    if (k.is<ColumnConstraint::PrimaryKey>()) c.key = true;
    if (k.is<ColumnConstraint::Collate>()) held("COLLATE");
    if (k.is<ColumnConstraint::Check>()) held("CHECK");
    if (k.is<ColumnConstraint::Comment>()) held("COMMENT");
    if (k.is<ColumnConstraint::ComputedColumn>() || k.is<ColumnConstraint::GeneratedAsRow>()) held("GENERATED");
  }
  return c;
}

// A CREATE TABLE is recorded, a DROP TABLE forgotten and an ALTER TABLE completed in place from
// the record. The returned statements belong after the given one. When the target takes several
// actions in one ALTER TABLE they are folded into it and the returned list is empty.
Result<std::vector<Expression>> ColumnDefinitions::carry(Expression& statement) {
  std::vector<Expression> then;
  // Dialect pairs that need neither treatment record no table at all, so collate_keys finds no
  // column to restate for them either.
  if (!active_ && !resets_) return then;
  if (const CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    const std::string key = table_key(table->name);
    // The old entry goes before any of the early returns below, so a table created again never
    // answers with the columns of its predecessor.
    tables_.erase(key);
    // The columns come from a query here, so the table stays unknown. For an active_ target a
    // later type change on it is then refused instead of being written with a NOT NULL or DEFAULT
    // missing.
    if (table->as_select) return then;
    Columns columns;
    // A table made LIKE another the text declared has its columns, as the target copies them.
    for (const TableConstraint& c : table->constraints)
      if (const auto* like = c.get_if<TableConstraint::Like>())
        if (const auto copied = tables_.find(table_key(like->source)); copied != tables_.end())
          for (const Column& col : copied->second) columns.push_back(Column{col.name, col.not_null,
                                                                            col.default_ ? std::optional<Expression>(copy_of(*col.default_)) : std::nullopt,
                                                                            col.numbered, col.type ? std::optional<DataType>(copy_of(*col.type)) : std::nullopt,
                                                                            col.key, col.collation, col.text_key, col.unrestated});
    // A table is left unknown when it neither declares columns nor copies any from a recorded
    // table. Recording an empty list would claim that its columns are known.
    if (table->columns.empty() && columns.empty()) return then;
    const std::vector<std::string> collated = key_collated_columns(*table, source_, target_);
    const std::vector<std::string> keyed = keyed_text_columns(*table);
    for (const ColumnDef& col : table->columns) {
      // The column is appended first and then adjusted through columns.back(). Its name is already
      // folded at that point, and that folded name is what both lists are searched for.
      columns.push_back(column_of(col));
      if (std::ranges::find(collated, columns.back().name) != collated.end())
        columns.back().collation = key_collation_for(col, source_, target_);
      columns.back().text_key = std::ranges::find(keyed, columns.back().name) != keyed.end();
    }
    // emplace does not replace an existing entry, so it relies on the erase at the top of this
    // branch.
    tables_.emplace(key, std::move(columns));
    // Keeps the spelling of an unquoted name, such as orders to Orders, for the ALTER TABLE that
    // collate_keys puts before an index. A quoted name gets no entry, and the old one is erased
    // first so that it cannot outlive a new creation.
    made_names_.erase(key);
    if (!table->name.name.quoted) made_names_.emplace(key, std::string(table->name.name.name.view()));
    // Membership is worked out afresh on each creation: removed here, then added back at most once
    // if the table is binary itself or is made LIKE one that is.
    std::erase(binary_tables_, key);
    const bool copies_binary = std::ranges::any_of(table->constraints, [this](const TableConstraint& c) {
      const auto* like = c.get_if<TableConstraint::Like>();
      return like && std::ranges::find(binary_tables_, table_key(like->source)) != binary_tables_.end();
    });
    if (table_text_binary(*table) || copies_binary) binary_tables_.push_back(key);
    return then;
  }
  if (const DropTable* drop = statement.get_if<Kind::DropTable>()) {
    for (const TableRef& t : drop->names) tables_.erase(table_key(t));
    return then;
  }
  if (AlterTable* alter = statement.get_if<Kind::AlterTable>()) {
    if (auto carried = this->alter(*alter, then); !carried) return unexpected(std::move(carried).error());
    // A target whose ALTER TABLE takes several actions keeps them in the one statement, all or
    // nothing as the source's: as statements after it, one the rows refuse leaves the rest done.
    if (!dialect_semantics(target_).alter_one_action) {
      // The get relies on every entry of the list being an ALTER TABLE, which holds because
      // alter() fills it through alter_column alone. The added actions come after the statement's
      // own, so a DROP NOT NULL runs once the type has changed.
      for (Expression& more : then)
        for (AlterTableAction& action : more.get<Kind::AlterTable>().actions) alter->actions.push_back(std::move(action));
      then.clear();
    }
  }
  return then;
}

namespace {

// Builds an ALTER TABLE with a single action. The table name is copied because the statement it
// came from still needs its own.
Expression alter_column(const TableRef& table, const Identifier& column, AlterColumnAction action) {
  CloneWork work;
  AlterTable a;
  clone_val(table, a.name, work);
  drain_clone(work);
  a.actions.push_back(AlterTableAction(AlterTableAction::AlterColumn{column, std::move(action), false}));
  return Expression::make<Kind::AlterTable>(std::move(a));
}

// The attributes are joined in the order they were met, so COMMENT and CHECK give "COMMENT, CHECK"
// in the message.
Error not_restated(const std::vector<std::string>& what, DialectType target) {
  std::string names;
  for (const std::string& w : what) names += (names.empty() ? "" : ", ") + w;
  return Error::unsupported("ALTER COLUMN ... of a column with " + names + " (MODIFY COLUMN would drop it)",
                            dialect_name(target));
}

}  // namespace

// Gives text key columns the target's case-sensitive collation before the key is made on them. For
// a unique index the restatement is returned as a statement to run first; for an ALTER TABLE it is
// inserted ahead of the constraint in the same statement. `collated` receives the folded names of
// the key columns that have a collation, whether given here or earlier.
Result<std::vector<Expression>> ColumnDefinitions::collate_keys(Expression& statement, std::vector<std::string>& collated) {
  using A = AlterTableAction;
  using C = AlterColumnAction;
  std::vector<Expression> before;
  if (key_collation_.empty()) return before;
  // The restatement of a key's column, where it needs one and the text declares it whole; a column
  // not known whole is left to the key's own check, which refuses it by name.
  const auto restated = [&](const TableRef& table, const Identifier& written) -> std::optional<A> {
    const auto known = tables_.find(table_key(table));
    if (known == tables_.end()) return std::nullopt;
    // The written key part is turned into its column by key_part_column, and both the lookup and
    // the restatement use that result instead of the part as written.
    const Identifier column = key_part_column(written);
    const std::string n = folded(std::string_view(column.name));
    const auto c = std::ranges::find_if(known->second, [&n](const Column& k) { return k.name == n; });
    if (c == known->second.end() || !c->type || !key_text_column_type(*c->type)) return std::nullopt;
    const auto holds = [&c](std::string_view what) { return std::ranges::find(c->unrestated, what) != c->unrestated.end(); };
    // A column that already has a collation is reported but not restated, so a second key on the
    // same column adds no second action. This test has to come before the one on `unrestated`,
    // because COLLATE and CHARACTER SET are entries of that list as well.
    if (c->collation || holds("COLLATE") || holds("CHARACTER SET")) {
      collated.push_back(n);
      return std::nullopt;
    }
    if (!c->unrestated.empty()) return std::nullopt;
    // The record is updated while the action is being built, so another key part naming this
    // column finds the collation set and takes the branch above.
    c->collation = key_collation_;
    c->text_key = true;
    collated.push_back(n);
    // The restatement repeats everything known of the column, since the target drops what it does
    // not name. A column declared VARCHAR(20) NOT NULL DEFAULT 'x' is restated with that type, the
    // collation, NOT NULL and the default.
    C::SetDataType restate;
    restate.data_type = copy_of(*c->type);
    // Only the copy is adjusted for the two dialects; the record keeps the type as the text
    // declared it.
    char_type_as_written(restate.data_type, source_, target_);
    restate.collate = c->collation;
    restate.not_null = c->not_null;
    if (c->default_) restate.default_ = copy_of(*c->default_);
    restate.numbered = c->numbered;
    return A(A::AlterColumn{column, C(std::move(restate)), false});
  };
  if (const CreateIndex* ix = statement.get_if<Kind::CreateIndex>()) {
    // An index that is not unique refuses no rows, so letter case cannot change which rows it lets
    // in and the column is left alone.
    if (!ix->unique) return before;
    AlterTable first;
    for (const IndexColumn& part : ix->columns)
      if (!part.expression)
        if (auto action = restated(ix->table, part.column)) first.actions.push_back(std::move(*action));
    // Without this return a table whose key columns need nothing would get an ALTER TABLE with no
    // actions.
    if (first.actions.empty()) return before;
    CloneWork work;
    clone_val(ix->table, first.name, work);
    drain_clone(work);
    // The source folds the name it was made with and the one the index names alike; the target may
    // not, so the restatement names the table as made.
    if (const auto made = made_names_.find(table_key(ix->table)); made != made_names_.end() && !first.name.name.quoted)
      first.name.name.name = made->second;
    before.push_back(Expression::make<Kind::AlterTable>(std::move(first)));
    return before;
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return before;
  // The insertions are collected first and made after the loop. Inserting inside it would shift
  // the positions still to be visited and invalidate the pointers held into the action list.
  std::vector<std::pair<std::size_t, A>> first;
  for (std::size_t i = 0; i < alter->actions.size(); ++i) {
    const auto* add = alter->actions[i].get_if<A::AddConstraint>();
    const auto* columns = add ? unique_key_columns(add->_0) : nullptr;
    if (!columns) continue;
    for (const Identifier& written : *columns)
      if (auto action = restated(alter->name, written)) first.emplace_back(i, std::move(*action));
  }
  // Working from the back keeps the recorded positions true. With restatements for the constraints
  // at 0 and 2, the one for 2 goes in first and position 0 has not moved. Two restatements for the
  // same position also end up in the order they were collected.
  for (auto it = first.rbegin(); it != first.rend(); ++it)
    alter->actions.insert(alter->actions.begin() + static_cast<std::ptrdiff_t>(it->first), std::move(it->second));
  return before;
}

// Works in two passes over the actions. The first puts a restatement ahead of each foreign key
// that needs one; the second walks the enlarged list in order, updates the table's record and
// completes, follows up or refuses each column change. The restatements from the first pass go
// through the second as well, and by then they agree with the record.
Result<void> ColumnDefinitions::alter(AlterTable& alter, std::vector<Expression>& then) {
  using A = AlterTableAction;
  using C = AlterColumnAction;
  // `key`, `table` and `columns` describe one entry and have to change together. A rename moves
  // all three; an action that ends the following of the table clears the last two.
  std::string key = table_key(alter.name);
  auto table = tables_.find(key);
  Columns* columns = table == tables_.end() ? nullptr : &table->second;
  // The pointer reaches into the column vector and does not survive a column being added or
  // dropped, so each action looks its column up again. `columns` is captured by reference, which
  // lets the lookup see a rename or a forgotten table.
  const auto find = [&columns](const Identifier& name) -> Column* {
    if (!columns) return nullptr;
    const std::string n = folded(std::string_view(name.name));
    const auto it = std::ranges::find_if(*columns, [&n](const Column& c) { return c.name == n; });
    return it == columns->end() ? nullptr : &*it;
  };
  const auto drop = [&columns](const Identifier& name) {
    if (!columns) return;
    const std::string n = folded(std::string_view(name.name));
    std::erase_if(*columns, [&n](const Column& c) { return c.name == n; });
  };
  // Where a reference is put on a column the text declared, to a key column given a collation, the
  // column is restated with it first (the engine takes a reference only between columns of one
  // collation).
  std::vector<std::pair<std::size_t, A>> restated_first;
  for (std::size_t i = 0; i < alter.actions.size(); ++i) {
    const auto* add = alter.actions[i].get_if<A::AddConstraint>();
    const auto* foreign = add ? add->_0.get_if<TableConstraint::ForeignKey>() : nullptr;
    if (!foreign || !foreign->references) continue;
    const auto to = tables_.find(table_key(foreign->references->table));
    // Column k of the foreign key is paired with column k of the reference. Where the reference
    // lists no columns the loop does not run and nothing is restated.
    for (std::size_t k = 0; k < foreign->columns.size() && k < foreign->references->columns.size(); ++k) {
      const Column* parent = nullptr;
      if (to != tables_.end()) {
        const std::string n = folded(std::string_view(foreign->references->columns[k].name));
        for (const Column& p : to->second)
          if (p.name == n) parent = &p;
      }
      // A parent that is unknown, or that was given no collation, asks nothing of the referring
      // column.
      if (!parent || !parent->collation) continue;
      Column* c = find(foreign->columns[k]);
      if (c && c->collation) continue;
      // The column can be restated only if its type is known and nothing about it would be lost,
      // so a column with a CHECK or a COMMENT is refused here as much as an undeclared one.
      if (!c || !c->type || !c->unrestated.empty())
        return unexpected(Error::unsupported(
            "a FOREIGN KEY from the column " + std::string(std::string_view(foreign->columns[k].name)) +
                " the text does not declare whole, to a text key given the collation " + *parent->collation +
                " (the engine takes a reference only between columns of one collation)",
            dialect_name(target_)));
      if (!key_text_column_type(*c->type)) continue;
      // Recorded at once, so a second foreign key over the same column in this statement finds the
      // collation and adds no further restatement.
      c->collation = parent->collation;
      C::SetDataType restated;
      restated.data_type = copy_of(*c->type);
      restated.collate = c->collation;
      restated.not_null = c->not_null;
      if (c->default_) restated.default_ = copy_of(*c->default_);
      restated.numbered = c->numbered;
      restated_first.emplace_back(i, A(A::AlterColumn{foreign->columns[k], C(std::move(restated)), false}));
    }
  }
  // Inserted from the back for the same reason as in collate_keys: each earlier position stays
  // valid until its turn.
  for (auto it = restated_first.rbegin(); it != restated_first.rend(); ++it)
    alter.actions.insert(alter.actions.begin() + static_cast<std::ptrdiff_t>(it->first), std::move(it->second));
  // The record moves on with each action, so a later action in the statement sees the earlier
  // ones: a column added by the first action can have its type changed by the second.
  for (A& action : alter.actions) {
    if (auto* add = action.get_if<A::AddColumn>()) {
      // A column added to an unknown table is not recorded, because an entry holding that column
      // alone would pass for the whole table.
      if (columns) {
        columns->push_back(column_of(add->column));
        columns->back().collation = key_collation_for(add->column, source_, target_);
        // A reference counts here besides the primary and unique keys, since the column has to
        // share the collation of the key it points to. A column with none of these gives up the
        // collation assigned just above.
        const bool keyed = add->column.primary_key || add->column.unique ||
                           std::ranges::any_of(add->column.constraints, [](const ColumnConstraint& k) {
                             return k.is<ColumnConstraint::PrimaryKey>() || k.is<ColumnConstraint::Unique>() ||
                                    k.is<ColumnConstraint::References>();
                           });
        if (!keyed) columns->back().collation.reset();
        // A reference does not count for this flag: it marks columns whose own key compares text,
        // and the MODIFY check further down reads it.
        columns->back().text_key = key_text_column_type(add->column.data_type) &&
                                   (add->column.primary_key || add->column.unique ||
                                    std::ranges::any_of(add->column.constraints, [](const ColumnConstraint& k) {
                                      return k.is<ColumnConstraint::PrimaryKey>() || k.is<ColumnConstraint::Unique>();
                                    }));
      }
    } else if (auto* adds = action.get_if<A::AddColumns>()) {
      if (columns)
        for (const ColumnDef& col : adds->columns) columns->push_back(column_of(col));
    } else if (const auto* gone = action.get_if<A::DropColumn>()) {
      drop(gone->name);
    } else if (const auto* gones = action.get_if<A::DropColumns>()) {
      for (const Identifier& name : gones->names) drop(name);
    } else if (const auto* renamed = action.get_if<A::RenameColumn>()) {
      // Only the name changes, so the type, default and key facts go on applying to the column
      // under its new name.
      if (Column* c = find(renamed->old_name)) c->name = folded(std::string_view(renamed->new_name.name));
    } else if (const auto* moved = action.get_if<A::RenameTable>()) {
      if (table != tables_.end()) {
        // The columns are moved out before the erase destroys their entry. insert_or_assign
        // replaces anything still recorded under the new name, and iterator and pointer are taken
        // again from the new entry.
        Columns kept = std::move(table->second);
        tables_.erase(table);
        key = table_key(moved->_0);
        table = tables_.insert_or_assign(key, std::move(kept)).first;
        columns = &table->second;
      }
    } else if (auto* col = action.get_if<A::AlterColumn>()) {
      Column* c = find(col->name);
      if (auto* type = col->action.get_if<C::SetDataType>()) {
        // The source's MODIFY restates the column with the table's collation where it names none: a
        // key on it that compared text as written then ignores letter case, which the target's
        // key does not.
        if (col->use_modify_keyword && source_keys_blind_ && c && c->text_key && key_text_column_type(type->data_type) &&
            !(type->collate ? binary_text_collation(*type->collate)
                            : std::ranges::find(binary_tables_, key) != binary_tables_.end()))
          return unexpected(Error::unsupported(
              "a MODIFY of the key column " + std::string(std::string_view(col->name.name)) +
                  " without a binary collation, after which the source's key compares it without letter case or "
                  "trailing spaces",
              dialect_name(target_)));
        // Two forms come here. MODIFY drops NOT NULL and the default alike, whereas the other
        // form, from a source whose type change resets nullability, drops NOT NULL alone.
        // `drops_default` tells them apart below.
        if (col->use_modify_keyword || (resets_ && source_resets_nullability_)) {
          // The source's form restates the column as it is written: a target that keeps the
          // rest of it is told what the restatement dropped. A key's column stays NOT NULL.
          const bool drops_default = col->use_modify_keyword;
          // An unknown column gets the DROP NOT NULL too; it is left out only where the column is
          // known to be a key's or already nullable. A recorded qty INT NOT NULL changed by MODIFY
          // qty BIGINT is therefore followed by DROP NOT NULL.
          if (resets_ && !type->not_null && !(c && (c->key || !c->not_null)))
            then.push_back(alter_column(alter.name, col->name, C(C::DropNotNull{})));
          // Left out only when the column is known to be NOT NULL already, so an unknown column is
          // given the action.
          if (resets_ && type->not_null && !(c && c->not_null))
            then.push_back(alter_column(alter.name, col->name, C(C::SetNotNull{})));
          // A numbered column counts as having a default even where none was declared. The action
          // is skipped only for a column known to have neither.
          if (resets_ && drops_default && !type->default_ && !(c && !c->default_ && !c->numbered))
            then.push_back(alter_column(alter.name, col->name, C(C::DropDefault{})));
          if (c) {
            // The surviving default is taken out before the record is overwritten: the old one
            // stays if this form does not drop it, and one written with the new type replaces it.
            std::optional<Expression> kept;
            if (!drops_default && c->default_) kept = std::move(c->default_);
            if (type->default_) kept = copy_of(*type->default_);
            const bool numbered = !drops_default && c->numbered;
            // Worked out before the record is replaced, since the new record starts with no
            // collation, no key text mark and an empty list of unrestated attributes. The column
            // remains a text key only if its new type is still key text.
            const bool text_key = c->text_key && key_text_column_type(type->data_type);
            *c = Column{c->name, type->not_null || c->key, std::move(kept), numbered, copy_of(type->data_type), c->key, {}};
            c->text_key = text_key;
          }
          // The action itself stays as it was written; what differs is carried by the statements
          // added to `then`.
          continue;
        }
        if (!active_) continue;
        if (c) c->type = copy_of(type->data_type);
        // The target would write this change as a whole column, losing the listed attributes
        // without a word, so it is refused by naming them.
        if (c && !c->unrestated.empty()) return unexpected(not_restated(c->unrestated, target_));
        // The type alone is not enough here. If the column was NOT NULL DEFAULT 1 and the text
        // never said so, the target's form would drop both.
        if (!c)
          return unexpected(Error::unsupported(
              "ALTER COLUMN ... TYPE of a column whose NOT NULL and DEFAULT the text does not give", dialect_name(target_)));
        // Where the source's type change leaves nullability alone, the record supplies it;
        // otherwise the statement does and the record follows. A recorded qty INT NOT NULL DEFAULT
        // 1 changed to BIGINT thus goes out as BIGINT with NOT NULL and DEFAULT 1.
        if (!keeps_nullability_) c->not_null = type->not_null;
        type->not_null = c->not_null;
        // Has to come before the next line, or a key column changed from text to INT would be
        // written with a collation.
        if (!key_text_column_type(type->data_type)) c->collation.reset();
        if (c->collation && !type->collate) type->collate = c->collation;
        if (c->default_) type->default_ = copy_of(*c->default_);
        type->numbered = c->numbered;
      } else if (!active_) {
        // This branch serves targets that take each action by itself, so nothing is rewritten. The
        // record is kept up for a later MODIFY, which compares against it to decide which drops
        // are needed.
        if (!c) continue;
        if (col->action.is<C::SetNotNull>()) c->not_null = true;
        if (col->action.is<C::DropNotNull>()) c->not_null = false;
        if (const auto* set = col->action.get_if<C::SetDefault>()) c->default_ = copy_of(set->_0);
        if (col->action.is<C::DropDefault>()) c->default_.reset();
      } else if (col->action.is<C::SetNotNull>() || col->action.is<C::DropNotNull>()) {
        // Read before the action is replaced below, as the replacement destroys the alternative
        // being tested.
        const bool not_null = col->action.is<C::SetNotNull>();
        if (c && !c->unrestated.empty()) return unexpected(not_restated(c->unrestated, target_));
        // The rewritten action states the type, so a column known by name but recorded without a
        // type is refused like an unknown one.
        if (!c || !c->type)
          return unexpected(Error::unsupported(not_null ? "ALTER COLUMN ... SET NOT NULL of a column the text does not create"
                                                        : "ALTER COLUMN ... DROP NOT NULL of a column the text does not create",
                                               dialect_name(target_)));
        c->not_null = not_null;
        C::SetDataType restated;
        restated.data_type = copy_of(*c->type);
        restated.collate = c->collation;
        restated.not_null = not_null;
        if (c->default_) restated.default_ = copy_of(*c->default_);
        restated.numbered = c->numbered;
        // SET NOT NULL and DROP NOT NULL become a type change to the type the column already has,
        // with the new nullability: on a recorded qty INT DEFAULT 1, SET NOT NULL goes out as INT,
        // NOT NULL and DEFAULT 1.
        col->action = C(std::move(restated));
      } else if (!c) {
        // The default and identity actions below go out as written and are merely recorded, so for
        // an unknown column there is nothing to do and no reason to refuse.
        continue;
      } else if (const auto* set = col->action.get_if<C::SetDefault>()) {
        c->default_ = copy_of(set->_0);
      } else if (col->action.is<C::DropDefault>()) {
        c->default_.reset();
      } else if (col->action.is<C::AddIdentity>()) {
        c->numbered = true;
      }
    } else if (action.is<A::ChangeColumn>() || action.is<A::Raw>()) {
      // A column restated or renamed as written, or an action kept as text: no longer followed.
      if (table != tables_.end()) tables_.erase(table);
      // The erased iterator may not be used again. With `table` at the end and `columns` null, the
      // rest of this statement treats every column as unknown.
      table = tables_.end();
      columns = nullptr;
    }
  }
  return {};
}

// Turns the facts of the two dialects into flags that mostly state a difference, so a pair that
// agrees on a point skips its handling. Several are one-sided: catch_up_ and own_count_ are the
// two directions of the same difference and cannot both hold.
GivenNumbers::GivenNumbers(DialectType source, DialectType target) : target_(target) {
  const DialectSemantics& from = dialect_semantics(source);
  const DialectSemantics& to = dialect_semantics(target);
  // The source numbers on past an id it was given and the target does not: after a given id of 10
  // the source continues with 11, the target with the next value of its own count.
  catch_up_ = from.numbering_follows_given_values && !to.numbering_follows_given_values;
  own_count_ = !from.numbering_follows_given_values && to.numbering_follows_given_values;
  moved_ = to.numbering_moved_by_setval;
  rewound_ = to.numbering_rewound_by_table_option;
  zero_differs_ = from.numbering_takes_zero != to.numbering_takes_zero;
  // Starts equal to source_takes_zero_ but may change: follow_mode rewrites this one as the
  // session's mode changes, while the other keeps the dialect's own answer.
  source_numbers_zero_ = from.numbering_takes_zero;
  source_takes_zero_ = from.numbering_takes_zero;
  target_takes_zero_ = to.numbering_takes_zero;
  target_numbers_null_ = to.numbering_takes_null;
  target_follows_ = to.numbering_follows_given_values;
  null_differs_ = from.numbering_takes_null && !to.numbering_takes_null;
  null_numbered_ = !from.numbering_takes_null && to.numbering_takes_null;
  target_follows_mode_ = from.client_variables && to.client_variables;
  source_restarts_ = from.truncate_restarts_numbering;
  update_differs_ = from.update_leaves_numbering && !to.update_leaves_numbering;
  target_restarts_ = to.truncate_restarts_numbering;
  target_says_ = to.truncate_identity_clause;
  target_truncates_ = to.truncate_statement;
  target_truncates_one_ = to.truncate_one_table;
  from_largest_ = from.integer_key_is_row_id && !to.integer_key_is_row_id;
  commit_differs_ = from.definitions_commit != to.definitions_commit;
  source_commits_ = from.definitions_commit;
  rollback_differs_ = from.rollback_takes_back_numbers != to.rollback_takes_back_numbers;
  source_rolls_back_numbers_ = from.rollback_takes_back_numbers;
  source_follows_ = from.numbering_follows_given_values;
  left_out_ = to.numbering_left_out && !from.numbering_left_out;
  source_left_out_ = from.numbering_left_out && !to.numbering_left_out;
  given_refused_ = to.numbering_refuses_given && !from.numbering_refuses_given;
  negative_differs_ = from.negative_id_moves_count != to.negative_id_moves_count;
  source_numbers_null_ = from.numbering_takes_null;
}

namespace {

// NULL and DEFAULT leave the column to be numbered.
bool numbers_itself(const Expression& value) {
  // A NULL counts here whatever the dialects say. Code that depends on whether the source numbers
  // a NULL, as leave_out_numbered does, makes its own test.
  if (value.is(Kind::Null)) return true;
  const Var* v = value.get_if<Kind::Var>();
  return v && normalise::iequals(std::string_view(v->this_), "DEFAULT");
}

// The value a constant id stores as, where the text alone tells it: a number, a number written as
// text (both sides convert it), and signs, brackets, casts and arithmetic over them. Anything else
// (a column, a call, a subquery) is known only when the statement runs.
std::optional<double> constant_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Blank text and text over 64 characters are answered as unknown, not as 0.
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  // strtod stops at the first character it cannot use, so 12abc is unknown because the end was not
  // reached. It also reads inf and nan, which the finite test turns away.
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Works the value out from the text by recursion: -(2 * 3) gives -6 and CAST('7' AS INT) gives 7.
// One unknown part makes the whole unknown, so id + 1 has no value here.
std::optional<double> constant_value(const Expression& value, int depth) {
  // Deeper than any id a person writes: judged unknown rather than walked.
  if (depth > 64) return std::nullopt;
  if (const CompactText* n = normalise::number_text(value)) return constant_number(std::string_view(*n));
  if (const CompactText* s = normalise::string_text(value)) return constant_number(std::string_view(*s));
  if (const Paren* p = value.get_if<Kind::Paren>()) return constant_value(p->this_, depth + 1);
  if (const UnaryOp* neg = value.get_if<Kind::Neg>()) {
    const auto v = constant_value(neg->this_, depth + 1);
    return v ? std::optional<double>{-*v} : std::nullopt;
  }
  for (Kind k : {Kind::Cast, Kind::TryCast, Kind::SafeCast})
    if (value.is(k)) {
      // The type cast to is ignored; CAST(0.7 AS INT) is read as 0.7 and the rounding is left to
      // stored_as.
      const Cast* c = k == Kind::Cast ? value.get_if<Kind::Cast>()
                                      : (k == Kind::TryCast ? value.get_if<Kind::TryCast>() : value.get_if<Kind::SafeCast>());
      return constant_value(c->this_, depth + 1);
    }
  for (Kind k : {Kind::Add, Kind::Sub, Kind::Mul}) {
    if (!value.is(k)) continue;
    const BinaryOp* b = k == Kind::Add ? value.get_if<Kind::Add>()
                                       : (k == Kind::Sub ? value.get_if<Kind::Sub>() : value.get_if<Kind::Mul>());
    // The right side is worked out only when the left is known, and an unknown on either side ends
    // up in the one test below.
    const auto l = constant_value(b->left, depth + 1);
    const auto r = l ? constant_value(b->right, depth + 1) : std::nullopt;
    if (!r) return std::nullopt;
    return k == Kind::Add ? *l + *r : (k == Kind::Sub ? *l - *r : *l * *r);
  }
  return std::nullopt;
}

// `unknown` is kept apart from `other` because the callers refuse or wrap an id they cannot judge,
// while an id known not to be 0 may pass unchanged.
enum class Stored { zero, other, unknown };

// How an integer id column stores the value: a fraction rounds, so below a half it is 0.
Stored stored_as(const Expression& value) {
  // 0.4, -0.3 and the text '0' come out as zero, 0.5 and -1 as other, and a column name or a call
  // as unknown.
  const auto v = constant_value(value, 0);
  if (!v) return Stored::unknown;
  return std::fabs(*v) < 0.5 ? Stored::zero : Stored::other;
}

std::string text_literal(std::string_view text) { return quoted_text(text, '\''); }

std::string backticked(std::string_view name) { return quoted_text(name, '`'); }

// The table's name as the statement wrote it, in the quotes of a target whose names keep their case.
std::string table_as_written(const TableRef& t) {
  return (t.schema ? backticked(std::string_view(t.schema->name)) + "." : std::string()) +
         backticked(std::string_view(t.name.name));
}

// t.id gives id, and a name without a dot is returned whole. The view points into the argument,
// which has to outlive it.
std::string_view last_part(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

// Answers a change to the ids of a numbered column in one of three ways: with the text of a
// statement that brings the target's count into line, with nothing after noting in `diverged` why
// a later numbering INSERT must be refused, or with a refusal now. `what` goes into the messages
// and is also compared by its exact wording, so the callers' phrases and the tests here have to
// match.
Result<std::optional<std::string>> GivenNumbers::ids_changed(const TableRef& insert_table, Numbered& numbered,
                                                             bool given, std::string_view what) {
  const auto refused = [&](std::string text) -> Result<std::optional<std::string>> {
    return unexpected(Error::unsupported(std::move(text), dialect_name(target_)));
  };
  // The table's name is read as SQL names are; the column's as it is stored.
  const std::string table = table_with_quotes(insert_table);
  const std::string column = numbered.quoted ? numbered.column : folded(numbered.column);
  // Both names are passed as text literals, and the table's literal holds its quoted form: for an
  // unquoted Orders and id the call is pg_get_serial_sequence('"orders"', 'id').
  const std::string sequence = "pg_get_serial_sequence(" + text_literal(table) + ", " + text_literal(column) + ")";
  // The false given to setval makes the next row take exactly the value set. With ids 3 and 7 left
  // that is GREATEST(7 + 1, 1) = 8; an empty table gives GREATEST(0 + 1, 1) = 1, and a largest id
  // of -5 also gives 1, since GREATEST(-4, 1) is 1.
  if (numbered.from_largest) {
    // The source numbers the next row one past the largest id the table holds, 1 where it holds none.
    if (moved_)
      return std::optional<std::string>{"SELECT setval(" + sequence + ", GREATEST(COALESCE(MAX(" + quoted_name(column) +
                                        "), 0) + 1, 1), false) FROM " + table};
    // MySQL raises an AUTO_INCREMENT set too low to one past the largest id present, so setting 1
    // makes the count start from the ids left. An INSERT needs no such statement, as rows were
    // only added.
    if (rewound_ && what != "INSERT of a value into")
      return std::optional<std::string>{"ALTER TABLE " + table_as_written(insert_table) + " AUTO_INCREMENT = 1"};
    // A given id where the target has to catch up falls through to the general rule below.
    // Anything else ends here, and only an UPDATE or DELETE, which can lower the largest id, marks
    // the column as diverged.
    if (!catch_up_ || !given) {
      if (what != "INSERT of a value into")
        numbered.diverged = "an INSERT numbering the column " + numbered.column + " after a " +
                            std::string(what.substr(0, what.find(' '))) +
                            " of its ids (the source numbers on from the largest id left, the target from its own count)";
      return std::optional<std::string>{};
    }
  }
  // Where the count can be moved, setval takes the larger of MAX + 1 and nextval. With a largest
  // id of 10 and a next value of 4 the next row gets 11. With a largest id of 2 and a next value
  // of 6 it gets 6, since the false hands out again the value nextval just took.
  if (catch_up_) {
    if (!given) return std::optional<std::string>{};
    // Without a way to move the count on, only a row numbered later meets the ids given: that row
    // is refused, in this statement or a later one.
    if (!moved_) {
      // follow sets this flag when a VALUES row is numbered after one given its id, and then this
      // very statement would differ. Otherwise the difference is only noted, and a text that never
      // numbers another row passes.
      if (numbers_after_given_)
        return refused(std::string(what) + " the numbered column " + numbered.column +
                       " before a row it numbers, which the target's numbering would give an id already given");
      numbered.diverged = "an INSERT numbering the column " + numbered.column + " after an " + std::string(what) +
                          " the numbered column " + numbered.column +
                          " (the source numbers on past the ids given, the target from its own count)";
      return std::optional<std::string>{};
    }
    // The count goes on from past the largest value, never back from where it stands: a value at or
    // below its next one (a negative id, a 0) leaves it there, and is not one the sequence takes.
    return std::optional<std::string>{"SELECT setval(" + sequence + ", GREATEST(MAX(" + quoted_name(column) +
                                      ") + 1, nextval(" + sequence + ")), false) FROM " + table};
  }
  // The opposite case: after a given id of 10 the target goes on with 11 while the source stays
  // with its own count. Nothing differs until a row is numbered, so it is noted and not refused.
  if (own_count_ && given)
    numbered.diverged = "an INSERT numbering the column " + numbered.column +
                        " after rows given their ids (the target numbers on past them, the source from its own count)";
  return std::optional<std::string>{};
}

// If the text made orders and the statement says public.orders, the schema is taken off. It stays
// if the qualified name was itself made, if the bare one was not, or if a catalog is given. The
// table records are found by table_key, so a leftover qualifier would miss the entry.
void GivenNumbers::name_as_made(Expression& statement) const {
  TableRef* t = nullptr;
  if (Insert* insert = statement.get_if<Kind::Insert>()) t = &insert->table;
  else if (Update* update = statement.get_if<Kind::Update>()) t = &update->table;
  else if (Delete* del = statement.get_if<Kind::Delete>()) t = &del->table;
  if (t && t->schema && !t->catalog && std::ranges::find(made_, table_key(*t)) == made_.end() &&
      std::ranges::find(made_, folded(std::string_view(t->name.name))) != made_.end())
    t->schema.reset();
}

// Rewrites a TRUNCATE for what the target can say: a single table, a DELETE where there is no
// TRUNCATE, an explicit identity clause, or the bare statement. The returned text, when set, is a
// statement to run after it. Whether the count starts again is settled first, from the source's
// view, and every later step compares against that.
Result<std::optional<std::string>> GivenNumbers::truncate(Expression& statement) {
  Truncate* tr = statement.get_if<Kind::Truncate>();
  if (!tr || tr->target != TruncateTarget::Table) return std::optional<std::string>{};
  // A written RESTART or CONTINUE wins; without one the source dialect's own habit applies.
  const bool restarts = tr->identity ? *tr->identity == TruncateIdentity::Restart : source_restarts_;
  std::vector<TableRef*> named{&tr->table};
  for (TruncateTableEntry& e : tr->extra_tables) named.push_back(&e.table);
  const Numbered* numbered = nullptr;
  for (TableRef* t : named) {
    auto found = tables_.find(table_key(*t));
    // A schema the text names may be the one its unqualified table was made in: the table is
    // named as it was made, since the target's schemas are not the source's.
    if (found == tables_.end() && t->schema && !t->catalog &&
        std::ranges::find(made_, table_key(*t)) == made_.end() &&
        std::ranges::find(made_, folded(std::string_view(t->name.name))) != made_.end()) {
      found = tables_.find(folded(std::string_view(t->name.name)));
      t->schema.reset();
    }
    if (found != tables_.end()) {
      numbered = &found->second;
      // What the count stands at afterwards is no longer tracked, so the rule for negative ids in
      // follow treats it as unknown.
      found->second.next_known = false;
    }
  }
  if (target_truncates_one_) {
    // The reader keeps a star of the one table as a copy of it: the target's tables have no descendants.
    if (!tr->extra_tables.empty() && tr->extra_tables[0].star && table_key(tr->extra_tables[0].table) == table_key(tr->table))
      tr->extra_tables.erase(tr->extra_tables.begin());
    // Comes after the copy made by a star has been removed, so a TRUNCATE of one table with a star
    // is not mistaken for one of several.
    if (!tr->extra_tables.empty() || tr->cascade)
      return unexpected(Error::unsupported(tr->cascade ? "TRUNCATE ... CASCADE" : "TRUNCATE of several tables",
                                           dialect_name(target_)));
    tr->restrict = false;
  }
  if (!target_truncates_) {
    // The reader keeps a star of the one table as a copy of it; anything else has no DELETE form.
    const bool one_table = std::all_of(tr->extra_tables.begin(), tr->extra_tables.end(), [&](const TruncateTableEntry& e) {
      return table_key(e.table) == table_key(tr->table);
    });
    if (!one_table || tr->cascade || tr->if_exists || tr->partition)
      return unexpected(Error::unsupported("TRUNCATE of several tables, with CASCADE, IF EXISTS or a partition",
                                           dialect_name(target_)));
    std::optional<std::string> then;
    // A numbered table the text made keeps its count in the engine's own table of counts.
    if (numbered && restarts)
      then = "DELETE FROM " +
             (tr->table.schema ? quoted_name(std::string_view(tr->table.schema->name)) + "." : std::string()) +
             "sqlite_sequence WHERE name = " + text_literal(std::string_view(tr->table.name.name)) + " COLLATE NOCASE";
    // The follow-up text has to be built before this point: the table reference is moved out here,
    // and replacing the statement ends the life of `tr`.
    Delete del;
    del.table = std::move(tr->table);
    statement = Expression::make<Kind::Delete>(std::move(del));
    return then;
  }
  if (target_says_) {
    // The clause is written out only where silence would mean something else. A source that
    // restarts by habit, put to a target that continues, gains RESTART; where the habits agree the
    // text stays bare.
    if (!tr->identity && restarts != target_restarts_)
      tr->identity = restarts ? TruncateIdentity::Restart : TruncateIdentity::Continue;
    return std::optional<std::string>{};
  }
  // Remembered before the clause is cleared, because this target has no way to write it.
  const bool said = tr->identity.has_value();
  tr->identity.reset();
  // The bare statement is right when the target's habit already does what is wanted. It is also
  // let through when no numbered column is known and no clause was written, as nothing then shows
  // that a count matters.
  if (restarts == target_restarts_ || (!numbered && !said)) return std::optional<std::string>{};
  return unexpected(Error::unsupported(
      "TRUNCATE of " + (numbered ? "the table numbering the column " + numbered->column : std::string("a table")) +
          (restarts ? " whose count the source starts again and the target goes on with"
                    : " whose count the source goes on with and the target starts again"),
      dialect_name(target_)));
}

// Keeps the handling of 0 in step with the session, so it has to see each SET before the INSERTs
// that follow it.
void GivenNumbers::follow_mode(const Expression& statement) {
  const auto* set = statement.get_if<Kind::SetStatement>();
  // Tests the dialect's own answer and not the current flag; otherwise a mode that switched the
  // numbering of 0 off could never switch it on again.
  if (!set || !source_takes_zero_) return;
  for (const SetItem& item : set->items) {
    if (!normalise::iequals(session_setting(item), "SQL_MODE")) continue;
    const CompactText* mode = normalise::string_text(item.value);
    const bool keeps_zero = mode && quorlane::base::ascii_upper(std::string_view(*mode)).find("NO_AUTO_VALUE_ON_ZERO") !=
                                        std::string::npos;
    // Setting the mode to 'NO_AUTO_VALUE_ON_ZERO' makes the source store a 0 from here on, and a
    // later SET to 'STRICT_TRANS_TABLES' makes it number one again.
    source_numbers_zero_ = !keeps_zero;
    // The target's side moves only where both dialects have client variables. It can never end up
    // numbering a 0 that its dialect does not number in the first place.
    if (target_follows_mode_) target_takes_zero_ = !keeps_zero && dialect_semantics(target_).numbering_takes_zero;
    zero_differs_ = source_numbers_zero_ != target_takes_zero_;
  }
}

// Answers the index of the numbered column's value within a row, or nothing when the INSERT leaves
// the column out and so has it numbered. For a table (id, name), INSERT INTO t (name, id) gives 1,
// and an INSERT without a list gives the column's place in the table, 0.
std::optional<std::size_t> GivenNumbers::position_of(const Insert& insert, const Numbered& numbered) const {
  if (insert.default_values) return std::nullopt;
  if (insert.columns.empty()) return numbered.position;
  const std::string want = folded(numbered.column);
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < insert.columns.size(); ++i)
    if (folded(std::string_view(insert.columns[i].name)) == want) at = i;
  return at;
}

// Rewrites the ids of an INSERT in place so that a 0 or a NULL has the same effect in both
// dialects, and refuses where the text cannot tell. It needs the table's entry from follow, so the
// CREATE TABLE has to have been followed first. A literal 0 in a VALUES row is not touched here
// but refused in follow.
Result<void> GivenNumbers::number_zeros(Expression& statement) {
  // True in one direction only, where the source numbers a 0 and the target would store it.
  // zero_unknown deals with the other.
  const bool zero = zero_differs_ && source_numbers_zero_;
  if (!zero && !null_differs_ && !null_numbered_) return {};
  Insert* insert = statement.get_if<Kind::Insert>();
  if (!insert) return {};
  const auto found = tables_.find(table_key(insert->table));
  if (found == tables_.end()) return {};
  const Numbered& numbered = found->second;
  const std::optional<std::size_t> at = position_of(*insert, numbered);
  if (!at) return {};
  if (null_numbered_) {
    // A NULL the source stores or refuses would be a new numbered row in the target.
    const auto null_given = [](const Expression& id) {
      // Looks through aliases, casts and parentheses, so CAST(NULL AS INT) AS id is still
      // recognised as a NULL.
      const Expression* e = &id;
      while (true) {
        if (const Alias* a = e->get_if<Kind::Alias>()) e = &a->this_;
        else if (const Cast* c = e->get_if<Kind::Cast>()) e = &c->this_;
        else if (const Paren* p = e->get_if<Kind::Paren>()) e = &p->this_;
        else break;
      }
      return e->is(Kind::Null);
    };
    bool given = std::ranges::any_of(insert->values, [&](const std::vector<Expression>& row) {
      return *at < row.size() && null_given(row[*at]);
    });
    if (const Select* select = insert->query ? insert->query->get_if<Kind::Select>() : nullptr;
        select && *at < select->expressions.size())
      given = given || null_given(select->expressions[*at]);
    if (given)
      return unexpected(Error::unsupported("INSERT of NULL into the numbered column " + numbered.column +
                                               ", which the source does not number and the target numbers as a new row",
                                           dialect_name(target_)));
    // An id only the run tells may be NULL as well (a column, a call, NULL in arithmetic): the source
    // refuses that row, the target numbers it.
    const auto unknown = [&](std::string_view why) -> Result<void> {
      return unexpected(Error::unsupported(
          "INSERT of ids known only when it runs (" + std::string(why) + ") into the numbered column " +
              numbered.column + ", which the source refuses where one is NULL and the target numbers as a new row",
          dialect_name(target_)));
    };
    // DEFAULT and constants such as 7 pass, since neither can turn out to be NULL. A column, a
    // call or a subquery may, and is refused.
    const auto may_be_null = [](const Expression& id) {
      const Expression& value = id.is(Kind::Alias) ? id.get_if<Kind::Alias>()->this_ : id;
      return !numbers_itself(value) && stored_as(value) == Stored::unknown;
    };
    for (const std::vector<Expression>& row : insert->values)
      if (*at < row.size() && may_be_null(row[*at])) return unknown("a value of a VALUES row");
    if (insert->source) return unknown("another table's rows");
    if (insert->query) {
      const Select* select = insert->query->get_if<Kind::Select>();
      if (!select) return unknown("a combined query");
      if (*at >= select->expressions.size() || select->expressions[*at].is(Kind::Star)) return unknown("a query's star");
      if (may_be_null(select->expressions[*at])) return unknown("a query's value");
    }
  }
  // A pair that differs only in the target numbering a NULL is finished here: its INSERTs were
  // refused above or need no change.
  if (!zero && !null_differs_) return {};
  // A 0 the target would store is a row other than the source's; a NULL it would refuse is no
  // silent difference, so the text is left as it is where a NULL alone can differ.
  // A target that can neither follow given ids nor move its count past them (DuckDB) cannot number
  // a NULL either where it would follow them: refused by name, not left to the engine.
  const bool unnumbered = catch_up_ && !moved_ && !target_numbers_null_;
  const auto refused = [&](std::string_view why) -> Result<void> {
    // Success means that the statement is left as it is. Callers therefore return this result
    // directly, and it is an error only where a 0 or a NULL would really end differently.
    if (!zero && !unnumbered) return {};
    return unexpected(Error::unsupported(
        "INSERT of ids known only when it runs (" + std::string(why) + ") into the numbered column " +
            numbered.column +
            (zero ? ", which the source numbers as a new row where one is 0 and the target stores as 0"
                  : ", which the source numbers as a new row where one is NULL and the target refuses"),
        dialect_name(target_)));
  };
  const std::string table = table_with_quotes(insert->table);
  const std::string column = numbered.quoted ? numbered.column : folded(numbered.column);
  const auto call = [](std::string_view name, Expression arg, std::optional<Expression> second = std::nullopt) {
    Anonymous a;
    a.this_ = Expression::identifier(name);
    a.expressions.push_back(std::move(arg));
    if (second) a.expressions.push_back(std::move(*second));
    return Expression::make<Kind::Anonymous>(std::move(a));
  };
  // The value as the target numbers it: a 0 made NULL where the target numbers a NULL, and a NULL
  // made the sequence's next value where it does not.
  const auto as_numbered = [&](Expression& value) -> Result<void> {
    // An alias cannot stand inside NULLIF or COALESCE, so the value under it is wrapped and the
    // name dropped. INSERT matches a query's values by position and does not need it.
    if (value.is(Kind::Alias)) {
      Expression named = std::move(value.get_if<Kind::Alias>()->this_);
      value = std::move(named);
    }
    if (zero) {
      Nullif zero_as_null;
      // NULLIF compares a text '0' as text where the column would have made it the number 0: the
      // sum makes it a number first, as the column does.
      if (target_numbers_null_) {
        // A bare value x becomes NULLIF(x + 0, 0). Anything else is put in parentheses first, as
        // in NULLIF((a + b) + 0, 0), so that + 0 applies to the whole expression whatever
        // operators it holds.
        const bool bare = value.is(Kind::Column) || value.is(Kind::Paren) || value.is(Kind::Subquery) ||
                          normalise::number_text(value) || normalise::string_text(value);
        BinaryOp sum;
        if (bare) {
          sum.left = std::move(value);
        } else {
          Paren grouped;
          grouped.this_ = std::move(value);
          sum.left = Expression::make<Kind::Paren>(std::move(grouped));
        }
        sum.right = Expression::integer_literal(0);
        value = Expression::make<Kind::Add>(std::move(sum));
      }
      zero_as_null.this_ = std::move(value);
      zero_as_null.expression = Expression::integer_literal(0);
      value = Expression::make<Kind::Nullif>(std::move(zero_as_null));
    }
    if (target_numbers_null_) return {};
    // A target that cannot follow given ids at all refuses them where they are read as given.
    if (!moved_) return refused("the target numbers neither a 0 nor a NULL given it");
    // Gives COALESCE(value, nextval(...)), with the NULLIF inside it where a 0 counts too. A given
    // id passes through, and nextval is reached only when the value is NULL, so given ids use up
    // no numbers.
    VarArgFunc next;
    next.expressions.push_back(std::move(value));
    next.expressions.push_back(call("nextval", call("pg_get_serial_sequence", Expression::string_literal_cloned(table),
                                                    Expression::string_literal_cloned(column))));
    value = Expression::make<Kind::Coalesce>(std::move(next));
    return {};
  };
  // A sequence numbers a row from its own count, where the source numbers on past an id an earlier
  // row of the statement gave: a row numbered after one is numbered otherwise.
  const bool by_sequence = !target_numbers_null_;
  // Matters for targets that number through a sequence. Where the source numbers a NULL, the rows
  // (NULL), (5) are fine: the first becomes DEFAULT and the second is given. The rows (5), (NULL)
  // are refused, since the source would number the second 6 and the sequence would not.
  bool given_before = false;
  for (std::vector<Expression>& row : insert->values) {
    if (*at >= row.size()) continue;
    Expression& id = row[*at];
    const bool unknown = !numbers_itself(id) && stored_as(id) == Stored::unknown;
    if (by_sequence && given_before && (unknown || id.is(Kind::Null))) {
      // The source numbers a NULL from past the ids given before it, the sequence from its own count.
      if (id.is(Kind::Null) && null_differs_ && !zero && !unnumbered)
        return unexpected(Error::unsupported("INSERT numbering the column " + numbered.column +
                                                 " with NULL in a row after one given its id (the source numbers "
                                                 "on past the ids given, the target's sequence from its own count)",
                                             dialect_name(target_)));
      // No error here means that neither a 0 nor a NULL can make a difference the target would
      // hide, so the row keeps its value as written.
      if (auto kept = refused("a row numbered after one given its id"); !kept) return kept;
      given_before = true;
      continue;
    }
    // A row's own NULL is numbered by the target's DEFAULT; a 0 the text gives is judged later.
    if (id.is(Kind::Null) && null_differs_) {
      id = Expression::make<Kind::Var>(Var{"DEFAULT"});
    } else if (unknown) {
      if (auto numbered_id = as_numbered(id); !numbered_id) return numbered_id;
    }
    // Judged on the rewritten id. A NULL turned into DEFAULT does not count as given, while an id
    // wrapped in COALESCE does, because it may hold a real value when it runs.
    if (!numbers_itself(id)) given_before = true;
  }
  if (insert->source) return refused("another table's rows");
  if (!insert->query) return {};
  Select* select = insert->query->get_if<Kind::Select>();
  // A query's rows may give ids before the ones the source numbers, which a sequence would number
  // from its own count instead.
  if (by_sequence) return refused("a query, whose rows may number after ones given their ids");
  // Wrapping the id would change what DISTINCT compares: the rows (0, 'a') and (NULL, 'a') are two
  // before it and one after. In a combined query there is no single select list to rewrite.
  if (!select || select->distinct || select->distinct_on) return refused("a DISTINCT or combined query");
  if (*at >= select->expressions.size()) return {};
  Expression& id = select->expressions[*at];
  if (id.is(Kind::Star)) return refused("a query's star");
  // A constant such as 7 is left as it is. Unlike in a VALUES row, a constant 0 in a query is
  // wrapped, so it becomes NULL for each row and the target numbers it.
  if (stored_as(id.is(Kind::Alias) ? id.get_if<Kind::Alias>()->this_ : id) != Stored::other) return as_numbered(id);
  return {};
}

// Serves targets that number a row only when the INSERT leaves the column out, or that refuse a
// value for it. An INSERT whose rows are all to be numbered has the column and its values removed;
// one that gives ids is refused where the target takes none.
Result<void> GivenNumbers::leave_out_numbered(Expression& statement) const {
  if (!left_out_ && !given_refused_) return {};
  Insert* insert = statement.get_if<Kind::Insert>();
  if (!insert || insert->default_values) return {};
  const auto found = tables_.find(table_key(insert->table));
  if (found == tables_.end()) return {};
  const Numbered& numbered = found->second;
  const std::optional<std::size_t> at = position_of(*insert, numbered);
  if (!at) return {};
  // DEFAULT asks for a number in any source, a NULL only where the source numbers NULLs. Elsewhere
  // a NULL is a value given, and goes through the check for given ids.
  const auto numbers = [this](const Expression& id) {
    const Var* v = id.get_if<Kind::Var>();
    return (v && normalise::iequals(std::string_view(v->this_), "DEFAULT")) || (id.is(Kind::Null) && source_numbers_null_);
  };
  // The source stores an id given; the target's identity refuses it without a session switch the
  // text does not make. Rows numbered beside it are refused below for their own reason.
  const auto given = [&]() -> Result<void> {
    if (given_refused_ && (insert->query || insert->source ||
                           std::ranges::any_of(insert->values, [&](const std::vector<Expression>& row) {
                             return *at < row.size() && !numbers(row[*at]);
                           })))
      return unexpected(Error::unsupported("INSERT giving the numbered column " + numbered.column +
                                               " its value (the target's identity takes no value given it without a "
                                               "switch of the session)",
                                           dialect_name(target_)));
    return {};
  };
  if (!left_out_ || insert->values.empty()) return given();
  // Leaving a column out applies to the whole INSERT, so either every row is to be numbered or
  // none is. A mixture is refused below instead of being split into several statements.
  std::size_t numbered_rows = 0;
  for (const std::vector<Expression>& row : insert->values)
    if (*at < row.size() && numbers(row[*at])) ++numbered_rows;
  if (numbered_rows == 0) return given();
  const auto refused = [&](std::string_view why) -> Result<void> {
    return unexpected(Error::unsupported("INSERT numbering the column " + numbered.column + " " + std::string(why) +
                                             " (the target numbers a row only where the INSERT leaves the column out)",
                                         dialect_name(target_)));
  };
  if (numbered_rows != insert->values.size()) return refused("beside rows given their ids");
  if (insert->columns.empty()) return refused("without a column list");
  // Removing the only column would leave an empty list, so INSERT INTO t (id) VALUES (NULL)
  // becomes INSERT INTO t DEFAULT VALUES. That form makes one row, hence the refusal of several.
  if (insert->columns.size() == 1) {
    if (insert->values.size() > 1) return refused("in several rows of it alone");
    insert->columns.clear();
    insert->values.clear();
    insert->default_values = true;
    return {};
  }
  // Column and values go at the same index, which keeps the rest paired: (id, name) VALUES (NULL,
  // 'a') becomes (name) VALUES ('a'). Every row reaches that index, because each was counted as
  // numbered above.
  insert->columns.erase(insert->columns.begin() + static_cast<std::ptrdiff_t>(*at));
  for (std::vector<Expression>& row : insert->values) row.erase(row.begin() + static_cast<std::ptrdiff_t>(*at));
  return {};
}

// The reverse case: the source's INSERT without a column list already skips the numbered column,
// and the target would expect a value for it. Writing out the other columns says the same thing in
// both dialects.
Result<void> GivenNumbers::name_columns_left_out(Expression& statement) const {
  if (!source_left_out_) return {};
  Insert* insert = statement.get_if<Kind::Insert>();
  if (!insert || insert->default_values || !insert->columns.empty()) return {};
  const auto found = tables_.find(table_key(insert->table));
  if (found == tables_.end()) return {};
  const Numbered& numbered = found->second;
  // The list is empty once an ALTER TABLE has touched the table, since follow clears it instead of
  // tracking the change. Names from before might no longer fit the values, so the INSERT is
  // refused.
  if (numbered.columns.empty())
    return unexpected(Error::unsupported("INSERT without a column list into a table with the numbered column " +
                                             numbered.column +
                                             ", whose other columns the text does not tell (the source leaves the "
                                             "numbered column out of such an INSERT)",
                                         dialect_name(target_)));
  // For a table (id, name, qty) numbered at position 0, an INSERT without a list gains (name,
  // qty), in the table's order.
  for (std::size_t i = 0; i < numbered.columns.size(); ++i)
    if (i != numbered.position) insert->columns.push_back(numbered.columns[i]);
  return {};
}

// Where the target numbers a 0 and the source stores it, an id the text cannot tell may be 0.
Result<std::optional<std::string>> GivenNumbers::zero_unknown(const Numbered& numbered) const {
  return unexpected(Error::unsupported("INSERT of ids known only when it runs into the numbered column " +
                                           numbered.column +
                                           ", which the target numbers as a new row where one is 0 and the "
                                           "source stores as 0",
                                       dialect_name(target_)));
}

namespace {

// The statements a transaction commits before, where definitions commit: a temporary table is the
// session's own and commits nothing.
std::optional<std::string_view> definition(const Expression& statement) {
  if (const CreateTable* t = statement.get_if<Kind::CreateTable>()) {
    if (t->temporary) return std::nullopt;
    return "CREATE TABLE";
  }
  // A TRUNCATE counts as a definition here, under both of its node kinds. The text beside each
  // kind is what the ROLLBACK refusal shows; a kind that is not listed is taken to commit nothing.
  static constexpr std::pair<Kind, std::string_view> kinds[] = {
      {Kind::DropTable, "DROP TABLE"}, {Kind::AlterTable, "ALTER TABLE"},     {Kind::TruncateTable, "TRUNCATE"},   {Kind::Truncate, "TRUNCATE"},
      {Kind::CreateIndex, "CREATE INDEX"},   {Kind::DropIndex, "DROP INDEX"},     {Kind::CreateView, "CREATE VIEW"},
      {Kind::DropView, "DROP VIEW"},         {Kind::AlterView, "ALTER VIEW"},     {Kind::CreateSchema, "CREATE SCHEMA"},
      {Kind::DropSchema, "DROP SCHEMA"},     {Kind::CreateDatabase, "CREATE DATABASE"},
      {Kind::DropDatabase, "DROP DATABASE"}, {Kind::CreateFunction, "CREATE FUNCTION"},
      {Kind::DropFunction, "DROP FUNCTION"}, {Kind::CreateProcedure, "CREATE PROCEDURE"},
      {Kind::DropProcedure, "DROP PROCEDURE"}, {Kind::CreateSequence, "CREATE SEQUENCE"},
      {Kind::DropSequence, "DROP SEQUENCE"}, {Kind::AlterSequence, "ALTER SEQUENCE"},
      {Kind::CreateTrigger, "CREATE TRIGGER"}, {Kind::DropTrigger, "DROP TRIGGER"}};
  for (const auto& [kind, name] : kinds)
    if (statement.is(kind)) return name;
  return std::nullopt;
}

}  // namespace

// Watches what happens between the start of a transaction and its end, because a ROLLBACK can undo
// different things in the two dialects. One over a definition is refused at once. One over
// numbered rows only marks their tables, and a later numbering INSERT is refused in follow.
Result<void> GivenNumbers::transaction(const Expression& statement) {
  if (statement.is(Kind::Transaction)) {
    open_ = true;
    defined_.reset();
    inserted_.clear();
    return {};
  }
  // What was collected may stay: with no transaction open it is not read, and the next start
  // clears it.
  if (statement.is(Kind::Commit)) {
    open_ = false;
    return {};
  }
  if (const Rollback* rollback = statement.get_if<Kind::Rollback>()) {
    // A rollback to a savepoint leaves the transaction open, and one outside a transaction has
    // nothing to undo.
    if (rollback->savepoint || !open_) return {};
    open_ = false;
    if (commit_differs_ && defined_)
      return unexpected(Error::unsupported(
          "ROLLBACK of a transaction holding a " + *defined_ + ", which the " +
              (source_commits_ ? "source commits at once with the statements before it and the target undoes"
                               : "source undoes and the target commits at once with the statements before it"),
          dialect_name(target_)));
    if (!rollback_differs_) return {};
    for (const std::string& key : inserted_) {
      const auto found = tables_.find(key);
      // A table dropped in the meantime has no entry, and one that already diverged keeps its
      // first reason. That also makes it harmless for a table to be listed several times in
      // inserted_.
      if (found == tables_.end() || found->second.diverged) continue;
      found->second.diverged = "an INSERT numbering the column " + found->second.column +
                               " after a ROLLBACK of rows numbered in its transaction (the " +
                               (source_rolls_back_numbers_ ? "source takes their numbers back, the target's count keeps them"
                                                           : "source's count keeps their numbers, the target takes them back") +
                               ")";
    }
    return {};
  }
  if (!open_) return {};
  // Only the first definition is remembered; one is enough to refuse the ROLLBACK, and the message
  // names it.
  if (const auto name = definition(statement); name && !defined_) defined_ = std::string(*name);
  const Insert* insert = statement.get_if<Kind::Insert>();
  if (!insert || !rollback_differs_) return {};
  const auto found = tables_.find(table_key(insert->table));
  if (found == tables_.end()) return {};
  // The side whose count is not rolled back keeps the numbers its rows took, and a given id where its
  // count goes on past given ids (on the target, also where the statement after moves it on).
  const bool keeper_follows = source_rolls_back_numbers_ ? target_follows_ || catch_up_ : source_follows_;
  const std::optional<std::size_t> at = position_of(*insert, found->second);
  // An INSERT that leaves the column out, or uses DEFAULT VALUES, takes a number in any case. Rows
  // from a query or another table count only where the count that is kept also follows given ids,
  // as do the given ids in the rows below.
  bool kept = !at || insert->default_values || (keeper_follows && (insert->query || insert->source));
  if (at && !insert->default_values)
    for (const std::vector<Expression>& row : insert->values)
      if (*at < row.size() && (numbers_itself(row[*at]) || keeper_follows)) kept = true;
  if (kept) inserted_.push_back(found->first);
  return {};
}

// Keeps the record of numbered columns up to date and judges each statement against it. CREATE,
// DROP and ALTER TABLE maintain the entries; UPDATE, DELETE and INSERT may change what the next
// number is. The returned text, when set, is a statement to run after the given one. The other
// methods read the entries made here.
Result<std::optional<std::string>> GivenNumbers::follow(const Expression& statement, bool row_id_numbered) {
  numbers_after_given_ = false;
  if (const CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    const std::string key = table_key(table->name);
    tables_.erase(key);
    // Every table made is listed, with or without a numbered column, since name_as_made needs to
    // know the names alone.
    if (std::ranges::find(made_, key) == made_.end()) made_.push_back(key);
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      const ColumnDef& col = table->columns[i];
      if (!auto_numbered(col) && !serial_integer(col.data_type)) continue;
      // The search stops at the first numbered column, so a table has one entry. Numbering from
      // the largest id needs both the dialects' difference and the caller's word that this table's
      // ids are numbered that way.
      Numbered numbered{std::string(std::string_view(col.name.name)), col.name.quoted, i,
                        from_largest_ && row_id_numbered, std::nullopt};
      // The numbered column is included, so that `position` stays an index into this list.
      for (const ColumnDef& each : table->columns) numbered.columns.push_back(each.name);
      tables_.emplace(key, std::move(numbered));
      break;
    }
    return std::optional<std::string>{};
  }
  if (const DropTable* drop = statement.get_if<Kind::DropTable>()) {
    for (const TableRef& t : drop->names) {
      tables_.erase(table_key(t));
      std::erase(made_, table_key(t));
    }
    return std::optional<std::string>{};
  }
  if (const AlterTable* alter = statement.get_if<Kind::AlterTable>()) {
    // The columns are forgotten, not recomputed, so name_columns_left_out refuses an INSERT
    // without a list from here on.
    if (const auto found = tables_.find(table_key(alter->name)); found != tables_.end()) found->second.columns.clear();
    return std::optional<std::string>{};
  }
  if (const Update* update = statement.get_if<Kind::Update>()) {
    const auto found = tables_.find(table_key(update->table));
    if (found == tables_.end()) return std::optional<std::string>{};
    const std::string want = folded(found->second.column);
    // The name set may be qualified, so its last part is compared: t.ID = 5 matches a column id.
    for (const auto& [name, value] : update->set)
      if (folded(last_part(std::string_view(name.name))) == want) {
        Numbered& numbered = found->second;
        if (update_differs_ && !numbered.from_largest) {
          // The source's count stays where its INSERTs left it, the target's moves with the UPDATE:
          // no statement after it gives both the same next id.
          numbered.diverged = "an INSERT numbering the column " + numbered.column +
                              " after an UPDATE of its ids (the source numbers on from its INSERTs' count or the "
                              "largest id, the target from where the UPDATE moved it)";
          return std::optional<std::string>{};
        }
        if (numbered.from_largest) {
          // An id set below 1 (a constant, or the negation of one the run tells) may leave the largest
          // id below 1, from which the source numbers on; every row set so when no WHERE keeps others.
          const auto v = constant_value(value, 0);
          // SET id = -3 counts through its constant, and SET id = -id, which has no constant
          // value, through its minus sign. Without a WHERE every row is changed, so no id of 1 or
          // more can be counted on any longer.
          if ((v && *v <= -0.5) || (!v && value.is(Kind::Neg))) {
            numbered.below_one = true;
            if (!update->where_clause) numbered.one_up = false;
          }
        }
        return ids_changed(update->table, numbered, true, "UPDATE of");
      }
    return std::optional<std::string>{};
  }
  if (const Delete* del = statement.get_if<Kind::Delete>()) {
    std::vector<const TableRef*> named{&del->table};
    for (const TableRef& t : del->tables) named.push_back(&t);
    for (const TableRef* t : named) {
      // Deleting rows matters only where the source numbers from the largest id left. For other
      // tables the DELETE is passed over.
      const auto found = tables_.find(table_key(*t));
      if (found != tables_.end() && found->second.from_largest) {
        // The ids of 1 and up may be the ones deleted.
        found->second.one_up = false;
        return ids_changed(*t, found->second, false, "DELETE from");
      }
    }
    return std::optional<std::string>{};
  }
  const Insert* insert = statement.get_if<Kind::Insert>();
  if (!insert) return std::optional<std::string>{};
  const auto found = tables_.find(table_key(insert->table));
  if (found == tables_.end()) return std::optional<std::string>{};
  Numbered& numbered = found->second;
  const std::optional<std::size_t> at = position_of(*insert, numbered);
  bool given = false;
  bool numbering = !at || insert->default_values;
  std::size_t numbered_rows = numbering ? 1 : 0;
  bool& negative_diverged = numbered.negative_diverged;
  // The state before this INSERT is kept aside because the loop moves it on; the rule for negative
  // ids judges each row against the count as it stood at the start.
  const double start = numbered.next;
  const bool start_known = numbered.next_known;
  if (insert->query || insert->source) numbered.next_known = false;
  if (at && !insert->default_values) {
    // Rows from a query or another table are taken as giving ids, since the text does not show
    // their values.
    given = insert->query.has_value() || insert->source.has_value();
    for (const std::vector<Expression>& row : insert->values) {
      if (*at >= row.size()) continue;
      if (numbers_itself(row[*at])) {
        numbering = true;
        ++numbered_rows;
        // True for the rows (10), (DEFAULT) and not for (DEFAULT), (10). ids_changed reads it to
        // refuse a statement that would already number a row differently within itself.
        numbers_after_given_ = numbers_after_given_ || given;
        continue;
      }
      given = true;
      // (A row id numbered from the largest id has its own rule for ids below 1.)
      if (negative_differs_ && !numbered.from_largest) {
        const auto v = constant_value(row[*at], 0);
        // A value of -0.5 or lower counts as negative, in line with stored_as. The mark is set
        // when the next number was 2, which means that one row had been numbered, or when the
        // count is not known; at any other known count the column is left alone.
        if (v && *v <= -0.5 && (!start_known || (start > 1.5 && start < 2.5)) && !numbered.diverged) {
          numbered.diverged = "an INSERT numbering the column " + numbered.column +
                              " after a negative id given where one row was numbered (one side's count moves past "
                              "where it stood, the other's stays)";
          negative_diverged = true;
        } else if (v && *v >= 1.5 && negative_diverged) {
          // A given id that rounds to 2 or more lifts the mark again. negative_diverged makes sure
          // that only a reason set by this rule is removed, and not one left by an UPDATE or a
          // ROLLBACK.
          numbered.diverged.reset();
          negative_diverged = false;
        }
        // An id that only the run tells makes the count unknown. Otherwise the count moves on when
        // the rounded id reaches it: with 4 next, a given 9 makes it 10 and a given 2 leaves it at
        // 4.
        if (!v) numbered.next_known = false;
        else if (*v >= numbered.next - 0.5) numbered.next = std::floor(*v + 0.5) + 1;
      }
      if (numbered.from_largest) {
        const auto v = constant_value(row[*at], 0);
        // These two marks tell later whether the largest id may be below 1. If -5 is the only id
        // given, the source numbers on with -4 and the target with 1, so a numbering INSERT is
        // refused below. An id of 1 or more, or one the text cannot tell, lifts that refusal.
        if (v && *v <= -0.5) numbered.below_one = true;
        if (!v || *v >= 0.5) numbered.one_up = true;
      }
      if (!zero_differs_) continue;
      const Stored stored = stored_as(row[*at]);
      if (stored == Stored::zero)
        return unexpected(Error::unsupported(
            "INSERT of 0 into the numbered column " + numbered.column + ", which the " +
                (source_numbers_zero_ ? "source numbers as a new row and the target stores as 0"
                                      : "source stores as 0 and the target numbers as a new row"),
            dialect_name(target_)));
      // Refused only where the target is the one that numbers a 0. In the other direction
      // number_zeros rewrites such ids or refuses them itself.
      if (stored == Stored::unknown && !source_numbers_zero_) return zero_unknown(numbered);
    }
    if (zero_differs_ && !source_numbers_zero_ && (insert->query || insert->source)) return zero_unknown(numbered);
  }
  // A stored difference becomes an error only here, when a row is really to be numbered. An INSERT
  // that gives every id goes through.
  if (numbering && numbered.diverged) return unexpected(Error::unsupported(*numbered.diverged, dialect_name(target_)));
  // The source numbers on from the largest id, which may be below 1, the target's count from 1 up.
  if (numbering && numbered.below_one && !numbered.one_up)
    return unexpected(Error::unsupported("an INSERT numbering the column " + numbered.column +
                                             " after rows given ids below 1 (the source numbers on from the largest "
                                             "id, the target from 1 up)",
                                         dialect_name(target_)));
  // MariaDB's count, given an id below 1, moves on past where it stood: only a given id of 1 or more
  // after it puts the two back in step.
  if (numbering && !target_follows_) numbered.one_up = true;
  // Replaces the starting guess of one row by the number of VALUES rows when the column is left
  // out. A query has no such rows and adds 0, but its count was already marked as unknown above.
  if (numbering && !at && !insert->default_values) numbered_rows = insert->values.size();
  // Three rows numbered from 1 bring the next number to 4. Rows given their ids were already taken
  // into account in the loop.
  numbered.next += static_cast<double>(numbered_rows);
  if (!given) return std::optional<std::string>{};
  return ids_changed(insert->table, numbered, true, "INSERT of a value into");
}

}  // namespace vernatic::pipeline

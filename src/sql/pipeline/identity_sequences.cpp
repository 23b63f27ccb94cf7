#include "sql/pipeline/identity_sequences.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"

namespace vernatic::pipeline {
namespace {

using DT = DataType;
using CK = ColumnConstraintKind;


// A start or step of the source's identity, which a sequence holds as a plain integer.
Result<std::optional<std::int64_t>> sequence_number(const std::optional<Expression>& e) {
  if (!e) return std::optional<std::int64_t>{};
  const Expression* value = &*e;
  bool negative = false;
  if (const UnaryOp* neg = value->get_if<Kind::Neg>()) {
    negative = true;
    value = &neg->this_;
  }
  const CompactText* text = normalise::number_text(*value);
  std::int64_t n = 0;
  if (text) {
    const std::string_view t = *text;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc{} && end == t.data() + t.size()) return std::optional<std::int64_t>{negative ? -n : n};
  }
  return unexpected(Error::unsupported("identity column start or increment other than an integer", "DuckDB"));
}

// DuckDB reads nextval's argument as a name: a part that is not a plain word is quoted. That
// reading has no escape for a double quote, so no part may hold one (see sequence_name).
void append_name_part(std::string& out, std::string_view part) {
  const bool plain = !part.empty() && !(part[0] >= '0' && part[0] <= '9') &&
                     std::all_of(part.begin(), part.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                     });
  if (plain) {
    out += part;
    return;
  }
  out += '"';
  out += part;
  out += '"';
}

// <table>_<column>_seq, with any double quote as an underscore: the name is ours to choose, and
// nextval could not name it otherwise.
std::string sequence_name(std::string_view table, std::string_view column) {
  std::string name = std::string(table) + "_" + std::string(column) + "_seq";
  std::replace(name.begin(), name.end(), '"', '_');
  return name;
}

std::string qualified_text(const TableRef& name) {
  std::string out;
  for (const std::optional<Identifier>* part : {&name.catalog, &name.schema})
    if (*part) {
      append_name_part(out, std::string_view((*part)->name));
      out += '.';
    }
  append_name_part(out, std::string_view(name.name.name));
  return out;
}

Identifier plain_identifier(std::string name, bool quoted) {
  Identifier id;
  id.name = std::move(name);
  id.quoted = quoted;
  return id;
}

Expression nextval_of(const TableRef& sequence) {
  return normalise::call("nextval", normalise::args_of(normalise::str_lit(qualified_text(sequence))));
}

Result<void> refuse_quoted_parts(const TableRef& name, std::string_view what) {
  for (const std::optional<Identifier>* part : {&name.schema, &name.catalog})
    if (*part && std::string_view((*part)->name).find('"') != std::string_view::npos)
      return unexpected(Error::unsupported(what, "DuckDB"));
  return {};
}

// The sequence of a numbered column: beside the table, named after it and the column.
Result<CreateSequence> sequence_beside(const TableRef& table, const Identifier& column) {
  auto checked = refuse_quoted_parts(table, "identity column of a table whose schema name holds a double quote");
  if (!checked) return unexpected(std::move(checked).error());
  CreateSequence seq;
  seq.name.name = plain_identifier(sequence_name(table.name.name, column.name), table.name.quoted || column.quoted);
  if (table.schema) seq.name.schema = table.schema;
  if (table.catalog) seq.name.catalog = table.catalog;
  return seq;
}

// A sequence is bounded by 1 counting up and by -1 counting down unless told otherwise: the source's
// bounds are kept, and a start beyond the implied one bounds the sequence there.
void number_from(CreateSequence& seq, std::optional<std::int64_t> start, std::optional<std::int64_t> step,
                 std::optional<std::int64_t> low = {}, std::optional<std::int64_t> high = {}) {
  if (start) {
    seq.start = *start;
    seq.property_order.push_back(SequencePropertyKind::Start);
  }
  if (step) {
    seq.increment = *step;
    seq.property_order.push_back(SequencePropertyKind::Increment);
  }
  const bool down = step && *step < 0;
  if (start && !down && *start < 1 && !low) low = start;
  if (start && down && *start > -1 && !high) high = start;
  if (low) {
    seq.minvalue = SequenceBound(SequenceBound::Value{*low});
    seq.property_order.push_back(SequencePropertyKind::Minvalue);
  }
  if (high) {
    seq.maxvalue = SequenceBound(SequenceBound::Value{*high});
    seq.property_order.push_back(SequencePropertyKind::Maxvalue);
  }
}

// Takes the identity off one column; the sequence that numbers it, if it was numbered. A column of
// CREATE TABLE is made NOT NULL in place: every source's numbered column is, key or not.
Result<std::optional<CreateSequence>> number_column(ColumnDef& col, const TableRef& table, bool in_create) {
  std::optional<Expression> start;
  std::optional<Expression> step, low, high;
  bool numbered = false;
  if (std::optional<DataType> integer = serial_integer(col.data_type)) {
    col.data_type = std::move(*integer);
    numbered = true;
  }
  if (col.auto_increment) {
    numbered = true;
    col.auto_increment = false;
    start = std::move(col.auto_increment_start);
    step = std::move(col.auto_increment_increment);
    col.auto_increment_start.reset();
    col.auto_increment_increment.reset();
    col.auto_increment_order.reset();
  }
  for (ColumnConstraint& c : col.constraints)
    if (auto* g = c.get_if<ColumnConstraint::GeneratedAsIdentity>()) {
      numbered = true;
      if (g->_0.start) start = std::move(g->_0.start);
      if (g->_0.increment) step = std::move(g->_0.increment);
      if (g->_0.minvalue) low = std::move(g->_0.minvalue);
      if (g->_0.maxvalue) high = std::move(g->_0.maxvalue);
    }
  if (!numbered) return std::optional<CreateSequence>{};
  if (col.default_) return unexpected(Error::unsupported("identity column with its own default", "DuckDB"));
  std::erase_if(col.constraints, [](const ColumnConstraint& c) { return c.is<ColumnConstraint::GeneratedAsIdentity>(); });
  std::erase_if(col.constraint_order, [](CK k) { return k == CK::AutoIncrement || k == CK::GeneratedAsIdentity; });

  auto seq_res = sequence_beside(table, col.name);
  if (!seq_res) return unexpected(std::move(seq_res).error());
  auto seq = std::move(*seq_res);
  auto first_res = sequence_number(start);
  if (!first_res) return unexpected(std::move(first_res).error());
  auto first = std::move(*first_res);
  auto by_res = sequence_number(step);
  if (!by_res) return unexpected(std::move(by_res).error());
  auto by = std::move(*by_res);
  // A bound written as NO MINVALUE or NO MAXVALUE is the implied one.
  auto low_res = sequence_number(low);
  auto high_res = sequence_number(high);
  number_from(seq, first, by, low_res ? *low_res : std::nullopt, high_res ? *high_res : std::nullopt);
  col.default_ = nextval_of(seq.name);
  // A column read without a recorded order writes its default and nullability from the fields
  // alone.
  if (!col.constraint_order.empty()) {
    col.constraint_order.insert(col.constraint_order.begin(), CK::Default);
    if (in_create && col.nullable != false) col.constraint_order.insert(col.constraint_order.begin() + 1, CK::NotNull);
  }
  if (in_create) col.nullable = false;
  return std::optional<CreateSequence>{std::move(seq)};
}

Expression alter_column(const AlterTable& of, Identifier column, AlterColumnAction action) {
  AlterTable a;
  a.name = name_of(of.name);
  a.actions.push_back(AlterTableAction(AlterTableAction::AlterColumn{std::move(column), std::move(action), false}));
  return Expression::make<Kind::AlterTable>(std::move(a));
}

Result<void> number_alter_table(AlterTable& alter, Numbering& out) {
  using Action = AlterTableAction;
  for (Action& action : alter.actions) {
    if (auto* add = action.get_if<Action::AddColumn>()) {
      auto seq_res = number_column(add->column, alter.name, false);
      if (!seq_res) return unexpected(std::move(seq_res).error());
      auto seq = std::move(*seq_res);
      if (!seq) continue;
      out.before.push_back(Expression::make<Kind::CreateSequence>(std::move(*seq)));
      // The target adds no column with a constraint: NOT NULL follows once the column is there.
      add->column.nullable.reset();
      std::erase(add->column.constraint_order, CK::NotNull);
      out.after.push_back(alter_column(alter, add->column.name, AlterColumnAction(AlterColumnAction::SetNotNull{})));
      continue;
    }
    auto* column = action.get_if<Action::AlterColumn>();
    if (!column) continue;
    const auto* identity = column->action.get_if<AlterColumnAction::AddIdentity>();
    if (!identity) continue;
    CreateSequence seq;
    if (identity->sequence) {
      // The name is the source's, so a double quote in it cannot be traded for another character.
      const TableRef& named = *identity->sequence;
      auto checked = refuse_quoted_parts(named, "identity sequence whose schema name holds a double quote");
      if (!checked) return unexpected(std::move(checked).error());
      if (std::string_view(named.name.name).find('"') != std::string_view::npos)
        return unexpected(Error::unsupported("identity sequence whose name holds a double quote", "DuckDB"));
      seq.name = name_of(named);
    } else {
      auto beside = sequence_beside(alter.name, column->name);
      if (!beside) return unexpected(std::move(beside).error());
      seq = std::move(*beside);
    }
    number_from(seq, identity->start, identity->increment);
    column->action = AlterColumnAction(AlterColumnAction::SetDefault{nextval_of(seq.name)});
    out.before.push_back(Expression::make<Kind::CreateSequence>(std::move(seq)));
  }
  return {};
}

}  // namespace


TableRef name_of(const TableRef& t) {
  TableRef out;
  out.name = t.name;
  out.schema = t.schema;
  out.catalog = t.catalog;
  return out;
}

Result<Numbering> identity_columns_as_sequences(Expression& statement) {
  Numbering out;
  if (AlterTable* alter = statement.get_if<Kind::AlterTable>()) {
    auto numbered = number_alter_table(*alter, out);
    if (!numbered) return unexpected(std::move(numbered).error());
    return out;
  }
  // A sequence is owned only once made, by ALTER SEQUENCE, and by the column's table rather than the column.
  if (CreateSequence* seq = statement.get_if<Kind::CreateSequence>(); seq && seq->owned_by) {
    TableRef owner = std::move(*seq->owned_by);
    seq->owned_by.reset();
    std::erase(seq->property_order, SequencePropertyKind::OwnedBy);
    if (owner.schema) {
      owner.name = std::move(*owner.schema);
      owner.schema = std::move(owner.catalog);
      owner.catalog.reset();
    }
    AlterSequence alter;
    alter.name = name_of(seq->name);
    alter.owned_by = std::optional<TableRef>(std::move(owner));
    out.after.push_back(Expression::make<Kind::AlterSequence>(std::move(alter)));
    return out;
  }
  CreateTable* table = statement.get_if<Kind::CreateTable>();
  if (!table) return out;
  for (ColumnDef& col : table->columns) {
    auto seq_res = number_column(col, table->name, true);
    if (!seq_res) return unexpected(std::move(seq_res).error());
    auto seq = std::move(*seq_res);
    if (seq) out.before.push_back(Expression::make<Kind::CreateSequence>(std::move(*seq)));
  }
  return out;
}

}  // namespace vernatic::pipeline

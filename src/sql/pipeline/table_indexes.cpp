#include "sql/pipeline/table_indexes.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/identity_sequences.hpp"
#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::pipeline {
namespace {

// One key part as the reader keeps it: a name, then an optional "(n)" of leading characters,
// then an optional " ASC" or " DESC".
struct KeyPart {
  Identifier column;
  std::optional<std::string> prefix;
  bool asc = false;
  bool desc = false;
};

KeyPart key_part(const Identifier& written) {
  KeyPart part;
  part.column = written;
  std::string name(std::string_view(written.name));
  if (name.ends_with(" ASC")) {
    part.asc = true;
    name.resize(name.size() - 4);
  } else if (name.ends_with(" DESC")) {
    part.desc = true;
    name.resize(name.size() - 5);
  }
  const std::size_t open = name.rfind('(');
  if (open != std::string::npos && open > 0 && name.back() == ')' && open + 2 < name.size()) {
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.find_first_not_of("0123456789") == std::string::npos) {
      part.prefix = digits;
      name.resize(open);
    }
  }
  part.column.name = name;
  return part;
}

bool has_prefix(const std::vector<Identifier>& columns) {
  for (const Identifier& id : columns)
    if (key_part(id).prefix) return true;
  return false;
}

// The engine names an unnamed key itself; a target that needs a name gets <table>_<columns>_idx.
Identifier index_name(const std::optional<Identifier>& given, const TableRef& table, const std::vector<KeyPart>& parts) {
  if (given) return *given;
  std::string name(std::string_view(table.name.name));
  bool quoted = table.name.quoted;
  for (const KeyPart& p : parts) {
    name += "_" + std::string(std::string_view(p.column.name));
    quoted = quoted || p.column.quoted;
  }
  Identifier id;
  id.name = name + "_idx";
  id.quoted = quoted;
  return id;
}

Result<Expression> index_statement(const TableConstraint::Index& ix, const TableRef& table, bool if_not_exists,
                                   DialectType target) {
  if (ix.kind && *ix.kind != "UNIQUE")
    return unexpected(Error::unsupported(*ix.kind + " index", dialect_name(target)));
  if (ix.expression || ix.columns.empty())
    return unexpected(Error::unsupported("an index on an expression among a table's columns", dialect_name(target)));
  std::vector<KeyPart> parts;
  for (const Identifier& id : ix.columns) parts.push_back(key_part(id));
  CreateIndex out;
  out.name = index_name(ix.name, table, parts);
  out.table = name_of(table);
  out.unique = ix.kind.has_value();
  out.if_not_exists = if_not_exists;
  for (KeyPart& p : parts) {
    IndexColumn c;
    c.asc = p.asc;
    c.desc = p.desc;
    if (p.prefix) {
      Column col;
      col.name = p.column;
      c.expression = normalise::call(
          "SUBSTR", normalise::args_of(Expression::make<Kind::Column>(std::move(col)), normalise::int_lit(1),
                                       normalise::num_lit(*p.prefix)));
    } else {
      c.column = std::move(p.column);
    }
    out.columns.push_back(std::move(c));
  }
  return Expression::make<Kind::CreateIndex>(std::move(out));
}

// A UNIQUE on leading characters has no form among the columns there: it is made as an index.
std::optional<TableConstraint::Index> as_unique_index(TableConstraint::Unique& u) {
  if (!has_prefix(u.columns)) return std::nullopt;
  TableConstraint::Index ix;
  ix.name = std::move(u.name);
  ix.columns = std::move(u.columns);
  ix.kind = "UNIQUE";
  return ix;
}

// Takes the index elements off `constraints` as statements after the table's.
Result<std::vector<Expression>> move_indexes(std::vector<TableConstraint>& constraints, const TableRef& table,
                                             bool if_not_exists, DialectType target) {
  std::vector<Expression> out;
  std::vector<TableConstraint> kept;
  for (TableConstraint& c : constraints) {
    std::optional<TableConstraint::Index> moved;
    if (auto* ix = c.get_if<TableConstraint::Index>()) moved = std::move(*ix);
    else if (auto* u = c.get_if<TableConstraint::Unique>()) moved = as_unique_index(*u);
    if (!moved) {
      kept.push_back(std::move(c));
      continue;
    }
    auto made = index_statement(*moved, table, if_not_exists, target);
    if (!made) return unexpected(std::move(made).error());
    out.push_back(std::move(*made));
  }
  constraints = std::move(kept);
  return out;
}

}  // namespace

Result<std::vector<Expression>> table_indexes_for_target(Expression& statement, DialectType target) {
  const DialectSemantics& engine = dialect_semantics(target);
  std::vector<Expression> after;
  if (CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    if (!engine.table_index_elements) {
      auto moved = move_indexes(table->constraints, table->name, table->if_not_exists, target);
      if (!moved) return unexpected(std::move(moved).error());
      after = std::move(*moved);
    }
    return after;
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return after;
  const auto index_action = [](const AlterTableAction& a) {
    const auto* add = a.get_if<AlterTableAction::AddConstraint>();
    const auto* unique = add ? add->_0.get_if<TableConstraint::Unique>() : nullptr;
    return add && (add->_0.is<TableConstraint::Index>() || (unique && has_prefix(unique->columns)));
  };
  if (!engine.table_index_elements && std::any_of(alter->actions.begin(), alter->actions.end(), index_action)) {
    std::vector<TableConstraint> added;
    std::vector<AlterTableAction> kept;
    for (AlterTableAction& a : alter->actions) {
      if (index_action(a)) added.push_back(std::move(a.get_if<AlterTableAction::AddConstraint>()->_0));
      else kept.push_back(std::move(a));
    }
    auto moved = move_indexes(added, alter->name, false, target);
    if (!moved) return unexpected(std::move(moved).error());
    alter->actions = std::move(kept);
    after = std::move(*moved);
    if (alter->actions.empty()) {
      statement = std::move(after.front());
      after.erase(after.begin());
      return after;
    }
  }
  return after;
}

}  // namespace vernatic::pipeline

#include "sql/pipeline/table_indexes.hpp"

#include <algorithm>
#include <cctype>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/identity_sequences.hpp"
#include "sql/pipeline/session_settings.hpp"
#include "base/ascii.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/normalise/query_date_columns.hpp"
#include "sql/pipeline/normalise/statement_rewrite.hpp"
#include "sql/parser/parser.hpp"

namespace vernatic::pipeline {
namespace {

using DT = DataType;

TableRef copy_of_table(const TableRef& t) {
  CloneWork work;
  TableRef out;
  clone_val(t, out, work);
  drain_clone(work);
  return out;
}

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

// SUBSTR(column, 1, n): what a key on a column's first n characters indexes where keys take no
// length, so a unique one refuses the same rows.
Expression leading_characters(const Identifier& column, const std::string& n) {
  Column col;
  col.name = column;
  return normalise::call("SUBSTR", normalise::args_of(Expression::make<Kind::Column>(std::move(col)),
                                                      normalise::int_lit(1), normalise::num_lit(n)));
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
      c.expression = leading_characters(p.column, *p.prefix);
    } else {
      c.column = std::move(p.column);
    }
    out.columns.push_back(std::move(c));
  }
  return Expression::make<Kind::CreateIndex>(std::move(out));
}

// A UNIQUE on leading characters has no form among the columns there: it is made as an index.
std::optional<TableConstraint::Index> as_unique_index(TableConstraint::Unique& u, bool any = false) {
  if (!any && !has_prefix(u.columns)) return std::nullopt;
  TableConstraint::Index ix;
  ix.name = std::move(u.name);
  ix.columns = std::move(u.columns);
  ix.kind = "UNIQUE";
  return ix;
}

// Takes the index elements off `constraints` as statements after the table's.
Result<std::vector<Expression>> move_indexes(std::vector<TableConstraint>& constraints, const TableRef& table,
                                             bool if_not_exists, DialectType target, bool every_unique = false) {
  std::vector<Expression> out;
  std::vector<TableConstraint> kept;
  for (TableConstraint& c : constraints) {
    std::optional<TableConstraint::Index> moved;
    if (auto* ix = c.get_if<TableConstraint::Index>()) moved = std::move(*ix);
    else if (auto* u = c.get_if<TableConstraint::Unique>()) moved = as_unique_index(*u, every_unique);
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

// A named unique key or check of a column where a column's own take no name: the table's
// constraint of that name on the column, which a later DROP CONSTRAINT of the name finds. A NOT
// NULL is no constraint of its own there, and a primary key's name is never kept (the key is
// PRIMARY): both stay on the column without it.
std::vector<TableConstraint> named_column_constraints(ColumnDef& col) {
  std::vector<TableConstraint> out;
  col.not_null_constraint_name.reset();
  const auto named = [](std::string& name) {
    Identifier id;
    id.name = std::move(name);
    return std::optional<Identifier>(std::move(id));
  };
  const auto unordered = [&col](ColumnConstraintKind kind) {
    auto& order = col.constraint_order;
    if (auto at = std::find(order.begin(), order.end(), kind); at != order.end()) order.erase(at);
  };
  col.primary_key_constraint_name.reset();
  if (col.unique && col.unique_constraint_name) {
    TableConstraint::Unique u;
    u.name = named(*col.unique_constraint_name);
    u.columns.push_back(col.name);
    u.columns_parenthesized = true;
    u.has_constraint_keyword = true;
    u.nulls_not_distinct = col.unique_nulls_not_distinct;
    out.emplace_back(std::move(u));
    col.unique = false;
    unordered(ColumnConstraintKind::Unique);
  }
  col.unique_constraint_name.reset();
  // The writer names the check that comes first among the column's constraints.
  if (col.check_constraint_name && !col.constraints.empty() && col.constraints.front().is<ColumnConstraint::Check>()) {
    TableConstraint::Check check;
    check.name = named(*col.check_constraint_name);
    check.expression = std::move(col.constraints.front().get_if<ColumnConstraint::Check>()->_0);
    out.emplace_back(std::move(check));
    col.constraints.erase(col.constraints.begin());
    unordered(ColumnConstraintKind::Check);
  }
  col.check_constraint_name.reset();
  return out;
}

// A type the MySQL family writes TEXT or BLOB: a text or bytes without a length.
bool long_text_type(const DataType& t) {
  if (t.is<DT::Text>() || t.is<DT::TextWithLength>() || t.is<DT::Blob>() || t.is<DT::String>()) return true;
  if (const auto* v = t.get_if<DT::VarChar>()) return !v->length;
  if (const auto* b = t.get_if<DT::VarBinary>()) return !b->length;
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"tinytext", "mediumtext", "longtext", "tinyblob", "mediumblob", "longblob", "clob",
                                "bytea", "ntext", "image"})
    if (normalise::iequals(custom->name, name)) return true;
  return false;
}

// A primary key of the table on a column of such a type, at the column or among the table's
// constraints (a key part of leading characters excepted), refused by name where keys need a length.
Result<void> long_text_keys_kept(const CreateTable& table, DialectType target) {
  if (!dialect_semantics(target).long_text_keys_refused) return {};
  const auto refused = [target] {
    return unexpected(Error::unsupported("a PRIMARY KEY on a TEXT or BLOB column", dialect_name(target)));
  };
  for (const ColumnDef& col : table.columns)
    if (col.primary_key && long_text_type(col.data_type)) return refused();
  for (const TableConstraint& c : table.constraints) {
    const auto* pk = c.get_if<TableConstraint::PrimaryKey>();
    if (!pk) continue;
    for (const Identifier& written : pk->columns) {
      const KeyPart part = key_part(written);
      if (part.prefix) continue;
      for (const ColumnDef& col : table.columns)
        if (normalise::iequals(std::string_view(col.name.name), std::string_view(part.column.name)) &&
            long_text_type(col.data_type))
          return refused();
    }
  }
  return {};
}

// The same of a key ALTER TABLE adds: on a column it adds, or one whose type the text declared.
Result<void> long_text_keys_added(const AlterTable& alter, DialectType target) {
  if (!dialect_semantics(target).long_text_keys_refused) return {};
  const auto type_of = [&alter](std::string_view column) -> const DataType* {
    for (const AlterTableAction& a : alter.actions) {
      if (const auto* add = a.get_if<AlterTableAction::AddColumn>();
          add && normalise::iequals(std::string_view(add->column.name.name), column))
        return &add->column.data_type;
      // A column the same ALTER restates (with a key's collation, say) has the type it gives.
      if (const auto* col = a.get_if<AlterTableAction::AlterColumn>();
          col && normalise::iequals(std::string_view(col->name.name), column))
        if (const auto* type = col->action.get_if<AlterColumnAction::SetDataType>()) return &type->data_type;
    }
    if (alter.name.schema || alter.name.catalog) return nullptr;
    return normalise::created_column_type(std::string_view(alter.name.name.name), column);
  };
  for (const AlterTableAction& a : alter.actions) {
    const auto* column = a.get_if<AlterTableAction::AddColumn>();
    const bool keyed = column && (column->column.primary_key ||
                                  std::ranges::any_of(column->column.constraints, [](const ColumnConstraint& k) {
                                    return k.is<ColumnConstraint::PrimaryKey>();
                                  }));
    if (keyed && long_text_type(column->column.data_type))
      return unexpected(Error::unsupported("a PRIMARY KEY on a TEXT or BLOB column", dialect_name(target)));
    const auto* add = a.get_if<AlterTableAction::AddConstraint>();
    const auto* pk = add ? add->_0.get_if<TableConstraint::PrimaryKey>() : nullptr;
    if (!pk) continue;
    for (const Identifier& written : pk->columns) {
      const KeyPart part = key_part(written);
      if (part.prefix) continue;
      const DataType* type = type_of(std::string_view(part.column.name));
      if (type && long_text_type(*type))
        return unexpected(Error::unsupported("a PRIMARY KEY on a TEXT or BLOB column", dialect_name(target)));
    }
  }
  return {};
}

// A type whose values a key compares by the column's collation.
bool key_text_type(const DataType& t) {
  if (normalise::is_text_type(t) || t.is<DT::TextWithLength>()) return true;
  const auto* custom = t.get_if<DT::Custom>();
  if (!custom) return false;
  for (std::string_view name : {"tinytext", "mediumtext", "longtext", "nvarchar", "nchar", "national char"})
    if (normalise::iequals(custom->name, name)) return true;
  return false;
}

bool binary_collation(std::string_view name) {
  return normalise::iequals(name, "binary") ||
         (name.size() > 4 && normalise::iequals(name.substr(name.size() - 4), "_bin"));
}

std::optional<std::string_view> column_collation(const ColumnDef& col) {
  for (const ColumnConstraint& k : col.constraints)
    if (const auto* c = k.get_if<ColumnConstraint::Collate>()) return std::string_view(c->_0.name);
  return std::nullopt;
}

// Whether a table's own collation or character set compares its text as written, for the columns
// that name neither.
bool table_tells_case(const CreateTable& table) {
  for (const auto& [option, value] : table.mysql_table_options) {
    const bool collation = option.find("COLLATE") != std::string::npos;
    const bool charset = option.find("CHARACTER SET") != std::string::npos || option.find("CHARSET") != std::string::npos;
    if ((collation && binary_collation(value)) || (charset && normalise::iequals(value, "binary"))) return true;
  }
  return false;
}

bool column_tells_case(const ColumnDef& col, bool table_binary) {
  if (const auto named = column_collation(col)) return binary_collation(*named);
  if (col.character_set) return normalise::iequals(*col.character_set, "binary");
  return table_binary;
}

// Where one side's text keys ignore letter case and trailing spaces (`text_keys_ignore_case`) and
// the other's keep the values as written, the same key refuses other rows. Into such a target the
// key's column takes the collation that keeps them apart (`key_text_collation`), where the text
// declares the column there; otherwise, and from such a source unless the column's collation is
// binary, the key is refused by name.
class TextKeys {
 public:
  TextKeys(DialectType source, DialectType target)
      : target_(target),
        source_blind_(dialect_semantics(source).text_keys_ignore_case),
        target_blind_(dialect_semantics(target).text_keys_ignore_case) {}

  bool differ() const { return source_blind_ != target_blind_; }

  bool into_blind() const { return target_blind_ && !source_blind_; }

  // A key on a column the statement declares, or, into a target whose keys ignore case, a reference
  // to one (the engine takes a reference only between columns of one collation).
  Result<void> declared(ColumnDef& col, bool table_binary) const {
    if (!differ() || !key_text_type(col.data_type)) return {};
    if (source_blind_) {
      if (column_tells_case(col, table_binary)) return {};
      return refused(col.name, "source");
    }
    if (column_collation(col) || col.character_set) return {};
    const std::string_view collation = dialect_semantics(target_).key_text_collation;
    if (collation.empty()) return refused(col.name, "target");
    Identifier named;
    named.name = std::string(collation);
    // Written first, beside the type, where the column's clauses keep their order.
    col.constraints.emplace_back(ColumnConstraint::Collate{std::move(named)});
    if (!col.constraint_order.empty())
      col.constraint_order.insert(col.constraint_order.begin(), ColumnConstraintKind::Collate);
    return {};
  }

  // A key on a column an earlier statement declared, whose collation is not seen here (unless the
  // statement restates the column with the key's collation, or it holds its own).
  // A table made from a query or another table has columns whose types the text may not show: a
  // key on one is refused by name, since it may hold text.
  Result<void> earlier(const TableRef& table, const Identifier& column, const std::vector<std::string>& collated,
                       const AlteredTable& altered) const {
    if (!differ() || table.schema || table.catalog) return {};
    if (into_blind() && std::ranges::find(collated, lowered(column)) != collated.end()) return {};
    if (source_blind_ && std::ranges::find(altered.binary_columns, lowered(column)) != altered.binary_columns.end())
      return {};
    const DataType* type = normalise::created_column_type(std::string_view(table.name.name), std::string_view(column.name));
    if (!type && altered.copied_from)
      type = normalise::created_column_type(*altered.copied_from, std::string_view(column.name));
    if (!type && std::ranges::find(altered.not_text, lowered(column)) != altered.not_text.end()) return {};
    if (!type && altered.derived)
      return unexpected(Error::unsupported("a UNIQUE or PRIMARY KEY on the column " + std::string(std::string_view(column.name)) +
                                               " of a table made from a query or another table, which the " +
                                               std::string(source_blind_ ? "source" : "target") +
                                               " compares without letter case or trailing spaces where it holds text",
                                           dialect_name(target_)));
    if (!type || !key_text_type(*type)) return {};
    return refused(column, source_blind_ ? "source" : "target");
  }

  // A key on a column of a table the text does not make. Its type is unknown, and only a text
  // column's key refuses other rows on either side: where the text shows the column holds text
  // (an earlier statement gives it a text type) the key is refused by name, else it is kept, as
  // the everyday key on an id column must be.
  Result<void> unmade(const Identifier& column, const std::vector<std::string>& text_columns) const {
    if (!differ() || std::ranges::find(text_columns, lowered(column)) == text_columns.end()) return {};
    return unexpected(Error::unsupported("a UNIQUE or PRIMARY KEY on the text column " + std::string(std::string_view(column.name)) +
                                             " of a table the text does not make, which the " +
                                             std::string(source_blind_ ? "source" : "target") +
                                             " compares without letter case or trailing spaces",
                                         dialect_name(target_)));
  }

 private:
  static std::string lowered(const Identifier& column) {
    std::string name(std::string_view(column.name));
    for (char& c : name) c = quorlane::base::ascii_lower(c);
    return name;
  }

  Result<void> refused(const Identifier& column, std::string_view side) const {
    return unexpected(Error::unsupported("a UNIQUE or PRIMARY KEY on the text column " + std::string(std::string_view(column.name)) +
                                             ", which the " + std::string(side) +
                                             " compares without letter case or trailing spaces",
                                         dialect_name(target_)));
  }

  DialectType target_;
  bool source_blind_;
  bool target_blind_;
};

const std::vector<Identifier>* key_columns(const TableConstraint& c) {
  if (const auto* pk = c.get_if<TableConstraint::PrimaryKey>()) return &pk->columns;
  if (const auto* u = c.get_if<TableConstraint::Unique>()) return &u->columns;
  if (const auto* i = c.get_if<TableConstraint::Index>(); i && i->kind && normalise::iequals(*i->kind, "UNIQUE"))
    return &i->columns;
  return nullptr;
}

bool column_keyed(const ColumnDef& col) {
  return col.primary_key || col.unique || std::ranges::any_of(col.constraints, [](const ColumnConstraint& k) {
           return k.is<ColumnConstraint::PrimaryKey>() || k.is<ColumnConstraint::Unique>();
         });
}

bool column_references(const ColumnDef& col) {
  return std::ranges::any_of(col.constraints, [](const ColumnConstraint& k) { return k.is<ColumnConstraint::References>(); });
}

// The columns of a CREATE TABLE a key names, and into a target whose keys ignore case those a
// reference names too.
template <typename Table, typename Col>
std::vector<Col*> keyed_columns(Table& table, const TextKeys& keys) {
  std::vector<Col*> keyed;
  const auto mark = [&keyed](Col& col) {
    if (std::ranges::find(keyed, &col) == keyed.end()) keyed.push_back(&col);
  };
  for (Col& col : table.columns)
    if (column_keyed(col) || (keys.into_blind() && column_references(col))) mark(col);
  for (const TableConstraint& c : table.constraints) {
    const auto* foreign = c.template get_if<TableConstraint::ForeignKey>();
    const auto* columns = foreign && keys.into_blind() ? &foreign->columns : key_columns(c);
    if (!columns) continue;
    for (const Identifier& written : *columns) {
      const KeyPart part = key_part(written);
      for (Col& col : table.columns)
        if (normalise::iequals(std::string_view(col.name.name), std::string_view(part.column.name))) mark(col);
    }
  }
  return keyed;
}

Result<void> text_keys_kept(CreateTable& table, const TextKeys& keys) {
  if (!keys.differ()) return {};
  const bool binary = table_tells_case(table);
  for (ColumnDef* col : keyed_columns<CreateTable, ColumnDef>(table, keys))
    if (auto kept = keys.declared(*col, binary); !kept) return kept;
  return {};
}

Result<void> text_keys_added(AlterTable& alter, const TextKeys& keys, const AlteredTable& altered) {
  const std::vector<std::string>& collated = altered.collated_keys;
  if (!keys.differ()) return {};
  for (AlterTableAction& a : alter.actions)
    if (auto* add = a.get_if<AlterTableAction::AddColumn>();
        add && (column_keyed(add->column) || (keys.into_blind() && column_references(add->column))))
      if (auto kept = keys.declared(add->column, false); !kept) return kept;
  for (const AlterTableAction& a : alter.actions) {
    const auto* add = a.get_if<AlterTableAction::AddConstraint>();
    const auto* columns = add ? key_columns(add->_0) : nullptr;
    if (!columns) continue;
    for (const Identifier& written : *columns) {
      const KeyPart part = key_part(written);
      const auto same = [&part](const AlterTableAction& other) {
        const auto* column = other.get_if<AlterTableAction::AddColumn>();
        return column && normalise::iequals(std::string_view(column->column.name.name), std::string_view(part.column.name));
      };
      auto added = std::ranges::find_if(alter.actions, same);
      const auto restated = [&part](const AlterTableAction& other) {
        const auto* column = other.get_if<AlterTableAction::AlterColumn>();
        const auto* type = column ? column->action.get_if<AlterColumnAction::SetDataType>() : nullptr;
        return type && type->collate && normalise::iequals(std::string_view(column->name.name), std::string_view(part.column.name));
      };
      if (keys.into_blind() && std::ranges::any_of(alter.actions, restated)) continue;
      if (added != alter.actions.end()) {
        if (auto kept = keys.declared(added->get_if<AlterTableAction::AddColumn>()->column, false); !kept) return kept;
      } else if (!altered.table_made) {
        return keys.unmade(part.column, altered.text_columns);
      } else if (auto kept = keys.earlier(alter.name, part.column, collated, altered); !kept) {
        return kept;
      }
    }
  }
  return {};
}

// Where the source's CHAR holds text as written (`char_is_variable_text`) and the target's pads it,
// a CHAR column is VARCHAR there: 'abc' and 'abc ' stay two values, a key's too.
// Every spelling of CHAR: CHARACTER and CHAR are read as one type, NCHAR (NATIONAL CHARACTER) and
// BPCHAR keep their names, and an array's elements are of their own type.
void char_as_written(DataType& type, DialectType source, DialectType target) {
  if (!dialect_semantics(source).char_is_variable_text || dialect_semantics(target).char_is_variable_text) return;
  if (auto* array = type.get_if<DT::Array>()) {
    char_as_written(*array->element_type, source, target);
    return;
  }
  if (auto* list = type.get_if<DT::List>()) {
    char_as_written(*list->element_type, source, target);
    return;
  }
  if (const auto* fixed = type.get_if<DT::Char>()) {
    type = DataType(DT::VarChar{fixed->length, false});
    return;
  }
  const auto* custom = type.get_if<DT::Custom>();
  if (!custom) return;
  std::string name(custom->name);
  for (char& c : name) c = quorlane::base::ascii_upper(c);
  const std::size_t open = name.find('(');
  std::string base = name.substr(0, open);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base != "NCHAR" && base != "BPCHAR") return;
  std::optional<std::uint32_t> length;
  if (open != std::string::npos) {
    const std::size_t close = name.find(')', open);
    if (close == std::string::npos || close + 1 != name.size()) return;
    std::uint32_t n = 0;
    const std::string_view digits = std::string_view(name).substr(open + 1, close - open - 1);
    if (digits.empty() || digits.size() > 9 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return;
    for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
    length = n;
  }
  type = DataType(DT::VarChar{length, false});
}

}  // namespace

bool key_text_column_type(const DataType& type) { return key_text_type(type); }

std::vector<std::string> binary_text_columns(const CreateTable& table) {
  std::vector<std::string> out;
  const bool binary = table_tells_case(table);
  for (const ColumnDef& col : table.columns) {
    if (!key_text_type(col.data_type) || !column_tells_case(col, binary)) continue;
    std::string name(std::string_view(col.name.name));
    for (char& c : name) c = quorlane::base::ascii_lower(c);
    out.push_back(std::move(name));
  }
  return out;
}

void char_type_as_written(DataType& type, DialectType source, DialectType target) { char_as_written(type, source, target); }

Identifier key_part_column(const Identifier& written) { return key_part(written).column; }

const std::vector<Identifier>* unique_key_columns(const TableConstraint& c) { return key_columns(c); }

bool binary_text_collation(std::string_view collation) { return binary_collation(collation); }

bool table_text_binary(const CreateTable& table) { return table_tells_case(table); }

std::vector<std::string> keyed_text_columns(const CreateTable& table) {
  std::vector<std::string> out;
  for (const ColumnDef& col : table.columns) {
    bool keyed = column_keyed(col);
    for (const TableConstraint& c : table.constraints)
      if (const auto* columns = key_columns(c))
        for (const Identifier& written : *columns)
          keyed = keyed || normalise::iequals(std::string_view(col.name.name), std::string_view(key_part(written).column.name));
    if (!keyed || !key_text_type(col.data_type)) continue;
    std::string name(std::string_view(col.name.name));
    for (char& ch : name) ch = quorlane::base::ascii_lower(ch);
    out.push_back(std::move(name));
  }
  return out;
}

std::optional<std::string> key_collation_for(const ColumnDef& col, DialectType source, DialectType target) {
  const TextKeys keys(source, target);
  if (!keys.into_blind() || !key_text_type(col.data_type) || column_collation(col) || col.character_set) return std::nullopt;
  const std::string_view collation = dialect_semantics(target).key_text_collation;
  if (collation.empty()) return std::nullopt;
  return std::string(collation);
}

std::vector<std::string> key_collated_columns(const CreateTable& table, DialectType source, DialectType target) {
  std::vector<std::string> out;
  const TextKeys keys(source, target);
  if (!keys.into_blind()) return out;
  for (const ColumnDef* col : keyed_columns<const CreateTable, const ColumnDef>(table, keys))
    if (key_collation_for(*col, source, target)) {
      std::string name(std::string_view(col->name.name));
      for (char& c : name) c = quorlane::base::ascii_lower(c);
      out.push_back(std::move(name));
    }
  return out;
}

namespace {

// A column added with constraints the target's ADD COLUMN takes none of: the column bare, then its
// unique key as the index that enforces it, its NOT NULL set and its primary key added by their
// own statements after it; a check or a reference, which nothing adds after, refused by name.
Result<std::vector<Expression>> added_column_constraints(AlterTable& alter, const DialectSemantics& engine,
                                                         DialectType target) {
  std::vector<Expression> after;
  if (engine.added_column_keys && engine.added_column_rules) return after;
  const auto altering = [&alter](AlterTableAction action) {
    AlterTable out;
    out.name = copy_of_table(alter.name);
    out.actions.push_back(std::move(action));
    return Expression::make<Kind::AlterTable>(std::move(out));
  };
  for (AlterTableAction& a : alter.actions) {
    auto* add = a.get_if<AlterTableAction::AddColumn>();
    if (!add) continue;
    ColumnDef& col = add->column;
    const auto unordered = [&col](ColumnConstraintKind kind) {
      auto& order = col.constraint_order;
      order.erase(std::remove(order.begin(), order.end(), kind), order.end());
    };
    if (!engine.added_column_rules) {
      for (const ColumnConstraint& k : col.constraints) {
        if (k.is<ColumnConstraint::Check>())
          return unexpected(Error::unsupported("ALTER TABLE ... ADD COLUMN with a CHECK", dialect_name(target)));
        if (k.is<ColumnConstraint::References>())
          return unexpected(Error::unsupported("ALTER TABLE ... ADD COLUMN with REFERENCES", dialect_name(target)));
      }
      if (col.nullable == false) {
        after.push_back(altering(AlterTableAction::AlterColumn{
            col.name, AlterColumnAction(AlterColumnAction::SetNotNull{}), false}));
        col.nullable.reset();
        col.not_null_constraint_name.reset();
        unordered(ColumnConstraintKind::NotNull);
      }
    }
    if (engine.added_column_keys) continue;
    if (col.unique) {
      TableConstraint::Index ix;
      if (col.unique_constraint_name) {
        Identifier name;
        name.name = *col.unique_constraint_name;
        ix.name = std::move(name);
      }
      ix.columns.push_back(col.name);
      ix.kind = "UNIQUE";
      auto made = index_statement(ix, alter.name, false, target);
      if (!made) return unexpected(std::move(made).error());
      after.push_back(std::move(*made));
      col.unique = false;
      col.unique_constraint_name.reset();
      unordered(ColumnConstraintKind::Unique);
    }
    if (col.primary_key) {
      if (!engine.alter_adds_keys || col.auto_increment)
        return unexpected(Error::unsupported("ALTER TABLE ... ADD COLUMN with a PRIMARY KEY", dialect_name(target)));
      TableConstraint::PrimaryKey pk;
      pk.columns.push_back(col.name);
      after.push_back(altering(AlterTableAction::AddConstraint{TableConstraint(std::move(pk))}));
      col.primary_key = false;
      col.primary_key_constraint_name.reset();
      unordered(ColumnConstraintKind::PrimaryKey);
    }
  }
  return after;
}

// ADD CONSTRAINT n DEFAULT v FOR col is the column's default under a name: ALTER COLUMN col SET
// DEFAULT v where defaults are no constraints of their own.
void defaults_as_column_defaults(AlterTable& alter) {
  for (AlterTableAction& a : alter.actions) {
    auto* add = a.get_if<AlterTableAction::AddConstraint>();
    auto* d = add ? add->_0.get_if<TableConstraint::Default>() : nullptr;
    if (!d) continue;
    Identifier column = std::move(d->column);
    Expression value = std::move(d->expression);
    a = AlterTableAction(AlterTableAction::AlterColumn{
        std::move(column), AlterColumnAction(AlterColumnAction::SetDefault{std::move(value)}), false});
  }
}

// The actions of ALTER TABLE the target has no form of, by name: an added key or constraint where
// it adds none (a UNIQUE excepted, made as an index), an ALTER COLUMN where columns are not altered.
template <class MadeAsIndex>
Result<void> alter_actions_refused(const AlterTable& alter, const DialectSemantics& engine,
                                   const MadeAsIndex& made_as_index, DialectType target) {
  for (const AlterTableAction& a : alter.actions) {
    // An added identity is refused by the writer under its own name.
    const auto* column = a.get_if<AlterTableAction::AlterColumn>();
    if (column && !engine.alter_column_actions && !column->action.is<AlterColumnAction::AddIdentity>())
      return unexpected(Error::unsupported("ALTER TABLE ... ALTER COLUMN", dialect_name(target)));
    const auto* add = a.get_if<AlterTableAction::AddConstraint>();
    if (!add || made_as_index(a) || engine.alter_adds_constraints) continue;
    if (add->_0.is<TableConstraint::PrimaryKey>() && engine.alter_adds_keys) continue;
    const char* what = add->_0.is<TableConstraint::PrimaryKey>()   ? "ALTER TABLE ... ADD PRIMARY KEY"
                       : add->_0.is<TableConstraint::ForeignKey>() ? "ALTER TABLE ... ADD FOREIGN KEY"
                       : add->_0.is<TableConstraint::Check>()      ? "ALTER TABLE ... ADD CHECK"
                                                                   : "ALTER TABLE ... ADD CONSTRAINT";
    return unexpected(Error::unsupported(what, dialect_name(target)));
  }
  return {};
}

// IGNORE_DUP_KEY = ON has an insert leave out a row whose key is taken: the rows stored change,
// so where the engine would refuse that insert instead the option is refused by name.
template <class Options>
Result<void> duplicate_keys_kept(const Options& options, DialectType target) {
  if (dialect_semantics(target).duplicate_keys_ignored) return {};
  for (const auto& [key, value] : options)
    if (normalise::iequals(std::string_view(key), "IGNORE_DUP_KEY") && normalise::iequals(std::string_view(value), "ON"))
      return unexpected(Error::unsupported("WITH (IGNORE_DUP_KEY = ON)", dialect_name(target)));
  return {};
}

// A key that takes one NULL only: elsewhere every NULL is a value of its own, and the rows refused
// beside a NULL would be kept.
Result<void> one_null_kept(bool nulls_not_distinct, DialectType target) {
  if (nulls_not_distinct && !dialect_semantics(target).nulls_not_distinct_keys)
    return unexpected(Error::unsupported("UNIQUE NULLS NOT DISTINCT", dialect_name(target)));
  return {};
}

Result<void> key_duplicates_kept(const TableConstraint& c, DialectType target) {
  if (const auto* pk = c.get_if<TableConstraint::PrimaryKey>()) return duplicate_keys_kept(pk->modifiers.with_options, target);
  if (const auto* u = c.get_if<TableConstraint::Unique>()) {
    if (auto kept = one_null_kept(u->nulls_not_distinct, target); !kept) return kept;
    return duplicate_keys_kept(u->modifiers.with_options, target);
  }
  return {};
}

// What changes the rows a table holds beyond the rows written: a column that sets itself on every
// update of its row, a foreign key that changes or deletes rows when the row it names goes.
// Refused by name where the target's tables have no such rule.
Result<void> referential_actions_kept(const std::optional<ReferentialAction>& on_delete,
                                      const std::optional<ReferentialAction>& on_update, DialectType target) {
  if (dialect_semantics(target).referential_actions) return {};
  const auto refused = [](const std::optional<ReferentialAction>& a) {
    return a && (*a == ReferentialAction::Cascade || *a == ReferentialAction::SetNull || *a == ReferentialAction::SetDefault);
  };
  const auto word = [](ReferentialAction a) {
    return a == ReferentialAction::Cascade ? "CASCADE" : a == ReferentialAction::SetNull ? "SET NULL" : "SET DEFAULT";
  };
  if (refused(on_delete)) return unexpected(Error::unsupported(std::string("ON DELETE ") + word(*on_delete), dialect_name(target)));
  if (refused(on_update)) return unexpected(Error::unsupported(std::string("ON UPDATE ") + word(*on_update), dialect_name(target)));
  return {};
}

Result<void> column_rules_kept(const ColumnDef& col, DialectType target) {
  if (auto kept = one_null_kept(col.unique_nulls_not_distinct, target); !kept) return kept;
  if (col.on_update && !dialect_semantics(target).column_on_update)
    return unexpected(Error::unsupported("a column's ON UPDATE value", dialect_name(target)));
  for (const ColumnConstraint& k : col.constraints)
    if (const auto* r = k.get_if<ColumnConstraint::References>())
      if (auto kept = referential_actions_kept(r->_0.on_delete, r->_0.on_update, target); !kept) return kept;
  return {};
}

// Whether a column's default, if it has one, is a constant: a literal, or one negated.
bool constant_default(const ColumnDef& col) {
  const Expression* given = col.default_ ? &*col.default_ : nullptr;
  for (const ColumnConstraint& k : col.constraints)
    if (const auto* d = k.get_if<ColumnConstraint::Default>(); d && !given) given = &d->_0;
  if (!given) return true;
  const Expression* e = given;
  if (const UnaryOp* neg = e->get_if<Kind::Neg>()) e = &neg->this_;
  return e->is(Kind::Literal) || e->is(Kind::Boolean) || e->is(Kind::Null);
}

Result<void> constraint_rules_kept(const TableConstraint& c, DialectType target) {
  const auto* fk = c.get_if<TableConstraint::ForeignKey>();
  if (!fk) return {};
  if (auto kept = referential_actions_kept(fk->on_delete, fk->on_update, target); !kept) return kept;
  if (fk->references) return referential_actions_kept(fk->references->on_delete, fk->references->on_update, target);
  return {};
}

// CREATE FULLTEXT INDEX and CREATE SPATIAL INDEX are kept as the source wrote them: a target
// without that kind of index refuses them by name rather than being handed the source's text.
Result<void> index_kind_kept(const Raw& raw, DialectType target) {
  std::string_view text(raw.sql);
  const auto word = [&text]() {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' || text.front() == '\r'))
      text.remove_prefix(1);
    std::size_t n = 0;
    while (n < text.size() && (quorlane::base::ascii_lower(text[n]) != quorlane::base::ascii_upper(text[n]) || text[n] == '_')) ++n;
    const std::string_view w = text.substr(0, n);
    text.remove_prefix(n);
    return w;
  };
  if (!normalise::iequals(word(), "CREATE")) return {};
  const std::string_view statement = text;
  const std::string_view kind = word();
  if (!normalise::iequals(word(), "INDEX")) return {};
  const DialectSemantics& engine = dialect_semantics(target);
  if (normalise::iequals(kind, "FULLTEXT") && !engine.fulltext_indexes)
    return unexpected(Error::unsupported("FULLTEXT index", dialect_name(target)));
  if (normalise::iequals(kind, "SPATIAL") && !engine.spatial_indexes)
    return unexpected(Error::unsupported("SPATIAL index", dialect_name(target)));
  // Kept as written where its key takes one NULL only.
  return one_null_kept(quorlane::base::ascii_upper(statement).find("NULLS NOT DISTINCT") != std::string::npos, target);
}

// Methods every engine with a method word can stand in for by its one kind of index.
bool ordinary_method(std::string_view method) { return normalise::iequals(method, "btree") || normalise::iequals(method, "hash"); }

// A CREATE INDEX in the target's terms. What only stores or finds rows (the storage words, the
// stored columns, the method, the operator classes, another engine's storage options) is dropped
// where the target has no place for it; what decides which rows a unique index holds is refused.
Result<void> index_for_target(CreateIndex& ix, DialectType source, DialectType target) {
  const DialectSemantics& engine = dialect_semantics(target);
  if (auto kept = duplicate_keys_kept(ix.with_options, target); !kept) return kept;
  if (!engine.index_storage_words) {
    if (ix.clustered && ix.clustered->find("COLUMNSTORE") != std::string::npos)
      return unexpected(Error::unsupported("a COLUMNSTORE index", dialect_name(target)));
    ix.clustered.reset();
    ix.on_filegroup.reset();
  }
  if (!engine.index_include_columns) ix.include_columns.clear();
  // CONCURRENTLY keeps the table writable while the index is made: the index is the same without it.
  if (!engine.index_concurrently) ix.concurrently = false;
  if (source != target) ix.with_options.clear();
  if (ix.where_clause && !engine.partial_indexes) {
    if (ix.unique) return unexpected(Error::unsupported("a unique index with WHERE", dialect_name(target)));
    ix.where_clause.reset();
  }
  if (ix.using_ && !engine.index_methods) {
    if (!ordinary_method(*ix.using_))
      return unexpected(Error::unsupported("an index USING " + *ix.using_, dialect_name(target)));
    ix.using_.reset();
  }
  for (IndexColumn& c : ix.columns) {
    // A key's collation decides which keys are equal: a unique index with another rule holds other rows.
    if (c.expression && c.expression->is(Kind::Collation)) {
      CollationExpr& collated = c.expression->get<Kind::Collation>();
      const auto named = normalise::collation_on_target(std::string_view(collated.collation), source, target);
      if (!named) return unexpected(Error::unsupported("COLLATE " + std::string(std::string_view(collated.collation)) +
                                                           " on an index key", dialect_name(target)));
      if (named->first.empty()) {
        Expression inner = std::move(collated.this_);
        if (Column* col = inner.get_if<Kind::Column>(); col && !col->table()) {
          c.column = std::move(col->name);
          c.expression.reset();
        } else {
          c.expression = std::move(inner);
        }
      } else if (named->first != std::string_view(collated.collation)) {
        collated.collation = named->first;
        collated.double_quoted = named->second;
        collated.quoted = false;
      }
    }
    // A unique one would hold other rows without it, and a plain one is refused rather than dropped
    // beside the columns it orders.
    if (c.expression && !engine.index_expression_keys)
      return unexpected(Error::unsupported("an index key on an expression", dialect_name(target)));
    if (!engine.index_opclasses) c.opclass.reset();
    if (!engine.index_nulls_order) c.nulls_first.reset();
    if (!c.prefix_length || engine.key_prefix_lengths) continue;
    c.expression = leading_characters(c.column, std::to_string(*c.prefix_length));
    c.column = Identifier{};
    c.column.name = "?";
    c.prefix_length.reset();
  }
  return {};
}

// Whether a default gives a value in every row: a constant, a cast of one, the clock's reading.
// A call or a CASE may give NULL (NULLIF(1, 1), CASE with no match), so only these count.
bool never_null(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return never_null(p->this_);
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) return never_null(neg->this_);
  if (const Cast* cast = e.get_if<Kind::Cast>()) return never_null(cast->this_);
  if (const Function* f = e.get_if<Kind::Function>())
    return std::ranges::any_of(std::array{"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_DATETIME", "NOW"},
                               [&](const char* clock) { return normalise::iequals(f->name, clock); });
  return e.is(Kind::Literal) || e.is(Kind::Boolean) || e.is(Kind::CurrentDate) || e.is(Kind::CurrentTime) ||
         e.is(Kind::CurrentTimestamp) || e.is(Kind::CurrentDatetime) || e.is(Kind::Localtime);
}

// The columns an ALTER TABLE adds, each with whether its rows come filled: a default that is never
// NULL gives every row already there the same value.
std::vector<std::pair<std::string, bool>> added_columns(const AlterTable& alter) {
  std::vector<std::pair<std::string, bool>> out;
  for (const AlterTableAction& a : alter.actions) {
    const auto* add = a.get_if<AlterTableAction::AddColumn>();
    if (!add) continue;
    const Expression* given = add->column.default_ ? &*add->column.default_ : nullptr;
    for (const ColumnConstraint& k : add->column.constraints)
      if (const auto* d = k.get_if<ColumnConstraint::Default>(); d && !given) given = &d->_0;
    std::string name(add->column.name.name.view());
    for (char& c : name) c = quorlane::base::ascii_lower(c);
    out.emplace_back(std::move(name), given && never_null(*given));
  }
  return out;
}

// Whether a statement an ALTER TABLE became can be refused by the rows already in the table: a key,
// a check, a reference, a type or NOT NULL checks them. A column the same ALTER adds holds its
// default in every row, so a unique index of unfilled ones or NOT NULL of a filled one holds.
bool may_fail_on_rows(const Expression& statement, const std::vector<std::pair<std::string, bool>>& added) {
  const auto filled = [&added](std::string_view column) -> std::optional<bool> {
    std::string name(column);
    for (char& c : name) c = quorlane::base::ascii_lower(c);
    for (const auto& [n, f] : added)
      if (n == name) return f;
    return std::nullopt;
  };
  if (const CreateIndex* index = statement.get_if<Kind::CreateIndex>()) {
    if (!index->unique) return false;
    return std::ranges::any_of(index->columns, [&](const IndexColumn& c) {
      return c.expression || filled(c.column.name.view()).value_or(true);
    });
  }
  const AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return false;
  for (const AlterTableAction& a : alter->actions) {
    // A column added NOT NULL with no value for the rows there: the engine refuses it or fills it.
    if (const auto* col = a.get_if<AlterTableAction::AddColumn>()) {
      const ColumnDef& def = col->column;
      const bool not_null = def.primary_key || (def.nullable && !*def.nullable) ||
                            std::ranges::any_of(def.constraints, [](const ColumnConstraint& k) {
                              return k.is<ColumnConstraint::NotNull>() || k.is<ColumnConstraint::PrimaryKey>();
                            });
      if (not_null && !filled(def.name.name.view()).value_or(false)) return true;
    }
    if (const auto* add = a.get_if<AlterTableAction::AddConstraint>()) {
      if (add->_0.is<TableConstraint::PrimaryKey>() || add->_0.is<TableConstraint::Unique>() ||
          add->_0.is<TableConstraint::ForeignKey>() || add->_0.is<TableConstraint::Check>() ||
          add->_0.is<TableConstraint::Exclude>())
        return true;
      if (const auto* ix = add->_0.get_if<TableConstraint::Index>(); ix && ix->kind && normalise::iequals(*ix->kind, "UNIQUE"))
        return true;
    }
    if (const auto* col = a.get_if<AlterTableAction::AlterColumn>()) {
      if (col->action.is<AlterColumnAction::SetDataType>()) return true;
      if (col->action.is<AlterColumnAction::SetNotNull>() && !filled(col->name.name.view()).value_or(false)) return true;
    }
  }
  return false;
}

// Whether an action of an ALTER TABLE can be refused by the table's columns and keys, with or
// without rows: each is read over the table as the actions before it leave it. A table the text
// does not show, or an action not followed here, can be refused.
bool follow_actions(AlteredTable& table, const AlterTable& alter) {
  if (!table.columns) return true;
  std::vector<std::string>& columns = *table.columns;
  const auto lower = [](std::string_view name) {
    std::string out(name);
    for (char& c : out) c = quorlane::base::ascii_lower(c);
    return out;
  };
  const auto has = [&](const Identifier& name) { return std::ranges::find(columns, lower(name.name.view())) != columns.end(); };
  for (const AlterTableAction& a : alter.actions) {
    if (const auto* add = a.get_if<AlterTableAction::AddColumn>()) {
      if (has(add->column.name)) return true;
      // A type of the source's own (NUMBER, VARCHAR2) is written as the target's; one the
      // database defines may be missing there.
      if (const auto* custom = add->column.data_type.get_if<DataType::Custom>();
          custom && !parser::dialect_type_name(std::string_view(custom->name)))
        return true;
      bool primary = add->column.primary_key;
      for (const ColumnConstraint& k : add->column.constraints) primary = primary || k.is<ColumnConstraint::PrimaryKey>();
      if (primary && table.primary_key) return true;
      table.primary_key = table.primary_key || primary;
      columns.push_back(lower(add->column.name.name.view()));
    } else if (const auto* drop = a.get_if<AlterTableAction::DropColumn>()) {
      if (!has(drop->name)) return true;
      std::erase(columns, lower(drop->name.name.view()));
    } else if (const auto* col = a.get_if<AlterTableAction::AlterColumn>()) {
      if (!has(col->name)) return true;
      if (const auto* type = col->action.get_if<AlterColumnAction::SetDataType>(); type && type->data_type.is<DataType::Custom>())
        return true;
    } else if (const auto* renamed = a.get_if<AlterTableAction::RenameColumn>()) {
      if (!has(renamed->old_name) || has(renamed->new_name)) return true;
      std::erase(columns, lower(renamed->old_name.name.view()));
      columns.push_back(lower(renamed->new_name.name.view()));
    } else if (const auto* gone = a.get_if<AlterTableAction::DropConstraint>()) {
      const auto named = std::ranges::find(table.key_names, lower(gone->name.name.view()));
      if (named == table.key_names.end()) return true;
      table.key_names.erase(named);
    } else if (const auto* add = a.get_if<AlterTableAction::AddConstraint>()) {
      const TableConstraint& k = add->_0;
      const std::vector<Identifier>* keyed = nullptr;
      const std::optional<Identifier>* name = nullptr;
      if (const auto* pk = k.get_if<TableConstraint::PrimaryKey>()) keyed = &pk->columns, name = &pk->name;
      else if (const auto* u = k.get_if<TableConstraint::Unique>()) keyed = &u->columns, name = &u->name;
      else if (const auto* i = k.get_if<TableConstraint::Index>(); i && !i->expression) keyed = &i->columns, name = &i->name;
      // A check's or a reference's own refusals are the rows' (above) or another table's.
      else continue;
      if (!std::ranges::all_of(*keyed, has)) return true;
      if (k.is<TableConstraint::PrimaryKey>() && table.primary_key) return true;
      table.primary_key = table.primary_key || k.is<TableConstraint::PrimaryKey>();
      if (*name) {
        const std::string given = lower((*name)->name.view());
        if (std::ranges::find(table.key_names, given) != table.key_names.end()) return true;
        table.key_names.push_back(given);
      }
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

bool follow_alter(AlteredTable& table, const AlterTable& alter) {
  const bool refusable = follow_actions(table, alter);
  if (refusable) table.columns.reset();
  return refusable;
}

namespace {

// The name the engine gives an expression key: a call's function, a column's name, expr for an
// operator or a constant; none where the written name of the call is not kept.
std::optional<std::string> expression_key_name(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return expression_key_name(p->this_);
  if (const Column* c = e.get_if<Kind::Column>()) return std::string(c->name.name.view());
  if (const Function* f = e.get_if<Kind::Function>()) {
    std::string_view name(f->name);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    std::string out(name);
    for (char& ch : out) ch = quorlane::base::ascii_lower(ch);
    return out;
  }
  if (e.is(Kind::Add) || e.is(Kind::Sub) || e.is(Kind::Mul) || e.is(Kind::Div) || e.is(Kind::Mod) ||
      e.is(Kind::DPipe) || e.is(Kind::Neg) || e.is(Kind::Literal))
    return "expr";
  return std::nullopt;
}

// The name the engine gives an index the text leaves unnamed: the table's name, each key's column
// or expression name, then idx, each joined by _; none where it would pass the engine's length of
// a name and be cut, or where an expression's name is not known.
std::optional<std::string> made_up_index_name(const CreateIndex& ix) {
  constexpr std::size_t kLongestName = 63;
  std::string name(ix.table.name.name.view());
  for (const IndexColumn& c : ix.columns) {
    name += '_';
    if (c.expression) {
      const std::optional<std::string> part = expression_key_name(*c.expression);
      if (!part) return std::nullopt;
      name += *part;
    } else {
      name += c.column.name.view();
    }
  }
  name += "_idx";
  if (ix.columns.empty() || name.size() > kLongestName) return std::nullopt;
  return name;
}

// Whether a constraint's name has the form the engine gives one the text leaves unnamed: a
// suffix of its kind, and a number where the name was taken.
std::string lower_case(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = quorlane::base::ascii_lower(c);
  return out;
}

bool made_up_constraint_name(std::string_view name) {
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  const std::string folded = lower_case(name);
  return std::ranges::any_of(std::array<std::string_view, 5>{"_pkey", "_key", "_fkey", "_check", "_excl"},
                             [&folded](std::string_view suffix) { return std::string_view(folded).ends_with(suffix); });
}

}  // namespace

namespace {

// ADD COLUMN IF NOT EXISTS where the table may have the column already: the key a skipped column
// is written with is added or not as on the source. Where the source adds it all the same and the
// target skips it with the column, it is its own ADD beside; the other way round, or where the
// target adds the column's key as a statement of its own, the target's rows would differ.
Result<void> skipped_columns_for_target(AlterTable& alter, DialectType source, DialectType target) {
  const DialectSemantics& engine = dialect_semantics(target);
  const bool source_keeps = dialect_semantics(source).skipped_column_keeps_keys;
  const bool target_keeps = engine.skipped_column_keeps_keys || !engine.added_column_keys;
  std::vector<AlterTableAction> actions;
  for (AlterTableAction& a : alter.actions) {
    auto* add = a.get_if<AlterTableAction::AddColumn>();
    if (!add || !add->if_not_exists) {
      actions.push_back(std::move(a));
      continue;
    }
    if (!engine.added_column_if_not_exists)
      return unexpected(Error::unsupported("ALTER TABLE ... ADD COLUMN IF NOT EXISTS", dialect_name(target)));
    ColumnDef& col = add->column;
    const bool keyed = col.unique || col.primary_key;
    if (!keyed || source_keeps == target_keeps) {
      actions.push_back(std::move(a));
      continue;
    }
    // A table the text made and has not altered since is known to lack the column or not.
    const auto* known = alter.name.schema || alter.name.catalog
                            ? nullptr
                            : normalise::created_columns(std::string_view(alter.name.name.name));
    const std::string name = lower_case(col.name.name.view());
    if (!source_keeps && known && std::ranges::none_of(*known, [&name](const auto& c) { return c.first == name; })) {
      actions.push_back(std::move(a));
      continue;
    }
    if (!source_keeps)
      return unexpected(Error::unsupported(
          "ALTER TABLE ... ADD COLUMN IF NOT EXISTS with a key (the target adds the key where the column is there already)",
          dialect_name(target)));
    std::vector<TableConstraint> keys;
    if (col.primary_key) {
      TableConstraint::PrimaryKey pk;
      pk.columns.push_back(col.name);
      keys.emplace_back(std::move(pk));
      col.primary_key = false;
      col.primary_key_constraint_name.reset();
    }
    if (col.unique) {
      TableConstraint::Unique u;
      if (col.unique_constraint_name) {
        Identifier name;
        name.name = *col.unique_constraint_name;
        u.name = std::move(name);
        u.has_constraint_keyword = true;
      }
      u.columns.push_back(col.name);
      u.columns_parenthesized = true;
      keys.emplace_back(std::move(u));
      col.unique = false;
      col.unique_constraint_name.reset();
    }
    std::erase_if(col.constraint_order, [](ColumnConstraintKind k) {
      return k == ColumnConstraintKind::Unique || k == ColumnConstraintKind::PrimaryKey;
    });
    std::erase_if(col.constraints, [](const ColumnConstraint& k) {
      return k.is<ColumnConstraint::Unique>() || k.is<ColumnConstraint::PrimaryKey>();
    });
    actions.push_back(std::move(a));
    for (TableConstraint& k : keys) actions.emplace_back(AlterTableAction::AddConstraint{std::move(k)});
  }
  alter.actions = std::move(actions);
  return {};
}

}  // namespace

namespace {

// Where an INSERT's text holds OVERRIDING SYSTEM | USER VALUE, however spaced or broken over lines:
// the start of its blank before, its length, and whether it is USER VALUE.
struct OverridingClause {
  std::size_t at = 0;
  std::size_t size = 0;
  bool user = false;
};

std::optional<OverridingClause> overriding_clause(std::string_view upper) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (std::size_t from = upper.find("OVERRIDING"); from != std::string_view::npos;
       from = upper.find("OVERRIDING", from + 1)) {
    if (from == 0 || !blank(upper[from - 1])) continue;
    std::size_t at = from;
    while (at > 0 && blank(upper[at - 1])) --at;
    std::size_t i = from + std::string_view("OVERRIDING").size();
    const auto word = [&](std::string_view w) {
      const std::size_t start = i;
      while (i < upper.size() && blank(upper[i])) ++i;
      if (i == start || upper.substr(i, w.size()) != w) return false;
      i += w.size();
      return i == upper.size() || !(std::isalnum(static_cast<unsigned char>(upper[i])) || upper[i] == '_');
    };
    const std::size_t after = i;
    bool user = false;
    if (!word("SYSTEM")) {
      i = after;
      if (!word("USER")) continue;
      user = true;
    }
    if (!word("VALUE")) continue;
    return OverridingClause{at, i - at, user};
  }
  return std::nullopt;
}

std::string overriding_key(const TableRef& t) {
  std::string key = t.schema ? std::string(std::string_view(t.schema->name)) + "." : std::string();
  key += std::string_view(t.name.name);
  return quorlane::base::ascii_lower(key);
}

}  // namespace

OverridingClauses::OverridingClauses(DialectType source, DialectType target)
    : source_(source), target_(target), active_(dialect_semantics(target).insert_overriding) {}

Result<void> OverridingClauses::follow(Expression& statement) {
  if (!active_) return {};
  if (const CreateTable* made = statement.get_if<Kind::CreateTable>()) {
    Kinds kinds;
    for (const ColumnDef& col : made->columns) {
      if (serial_integer(col.data_type)) kinds.serial = true;
      else if (auto_numbered(col)) kinds.identity = true;
    }
    tables_.insert_or_assign(overriding_key(made->name), kinds);
    return {};
  }
  if (const DropTable* drop = statement.get_if<Kind::DropTable>()) {
    for (const TableRef& gone : drop->names) tables_.erase(overriding_key(gone));
    return {};
  }
  const Command* command = statement.get_if<Kind::Command>();
  if (!command) return {};
  const std::string text(std::string_view(command->this_));
  const std::string upper = quorlane::base::ascii_upper(text);
  if (!upper.starts_with("INSERT") && !upper.starts_with("WITH")) return {};
  const std::optional<OverridingClause> clause = overriding_clause(upper);
  if (!clause) return {};
  auto read = parse_in(source_, text.substr(0, clause->at) + " " + text.substr(clause->at + clause->size));
  if (!read || read->size() != 1 || !read->front().is(Kind::Insert)) return {};
  const auto found = tables_.find(overriding_key(read->front().get_if<Kind::Insert>()->table));
  if (found == tables_.end() || !found->second.serial) return {};
  if (found->second.identity)
    return unexpected(Error::unsupported(
        std::string(clause->user ? "INSERT ... OVERRIDING USER VALUE" : "INSERT ... OVERRIDING SYSTEM VALUE") +
            " into a table with a serial and an identity column (the target numbers both as identities)",
        dialect_name(target_)));
  statement = std::move(read->front());
  return {};
}

Result<void> index_and_column_forms_for_target(Expression& statement, DialectType source, DialectType target) {
  const DialectSemantics& engine = dialect_semantics(target);
  // Every numbered column of a target without the words takes the values given, as OVERRIDING SYSTEM
  // VALUE has them taken: the INSERT is read again without them (what the count goes on from after
  // them is judged as for any other given values). Numbering rows given values has no form there.
  if (const Command* command = statement.get_if<Kind::Command>(); command && !engine.insert_overriding) {
    const std::string text(std::string_view(command->this_));
    const std::string upper = quorlane::base::ascii_upper(text);
    const std::optional<OverridingClause> clause =
        upper.starts_with("INSERT") || upper.starts_with("WITH") ? overriding_clause(upper) : std::nullopt;
    if (clause && clause->user)
      return unexpected(Error::unsupported("INSERT ... OVERRIDING USER VALUE", dialect_name(target)));
    if (clause) {
      auto read = parse_in(source, text.substr(0, clause->at) + " " + text.substr(clause->at + clause->size));
      if (!read) return unexpected(std::move(read).error());
      if (read->size() != 1 || !read->front().is(Kind::Insert))
        return unexpected(Error::unsupported("INSERT ... OVERRIDING SYSTEM VALUE", dialect_name(target)));
      statement = std::move(read->front());
      return {};
    }
  }
  if (CreateTable* table = statement.get_if<Kind::CreateTable>())
    if (auto kept = table_engine_for_target(*table, source, target); !kept) return kept;
  if (CreateIndex* ix = statement.get_if<Kind::CreateIndex>(); ix && ix->name.name.empty() && !engine.index_names_made_up) {
    std::optional<std::string> name;
    if (dialect_semantics(source).index_names_made_up) name = made_up_index_name(*ix);
    if (!name) return unexpected(Error::unsupported("CREATE INDEX without a name", dialect_name(target)));
    ix->name = Identifier{};
    ix->name.name = std::move(*name);
    ix->name.quoted = ix->table.name.quoted || std::ranges::any_of(ix->columns, [](const IndexColumn& c) {
                        return !c.expression && c.column.quoted;
                      });
    return {};
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return {};
  if (auto kept = table_options_for_target(*alter, source, target); !kept) return kept;
  if (!generator_dialect_facts(target).added_column_list &&
      std::ranges::any_of(alter->actions, [](const AlterTableAction& a) { return a.is<AlterTableAction::AddColumns>(); })) {
    std::vector<AlterTableAction> actions;
    for (AlterTableAction& a : alter->actions) {
      auto* list = a.get_if<AlterTableAction::AddColumns>();
      if (!list) {
        actions.push_back(std::move(a));
        continue;
      }
      if (list->cascade) return unexpected(Error::unsupported("ALTER TABLE ... ADD COLUMNS ... CASCADE", dialect_name(target)));
      for (ColumnDef& col : list->columns)
        actions.emplace_back(AlterTableAction::AddColumn{std::move(col), false, std::nullopt});
    }
    alter->actions = std::move(actions);
  }
  if (auto kept = skipped_columns_for_target(*alter, source, target); !kept) return kept;
  if (!engine.alter_drops_foreign_key)
    for (AlterTableAction& a : alter->actions)
      if (auto* fk = a.get_if<AlterTableAction::DropForeignKey>())
        a = AlterTableAction(AlterTableAction::DropConstraint{std::move(fk->name), false, false});
  const auto drops_index = [](const AlterTableAction& a) { return a.is<AlterTableAction::DropIndex>(); };
  if (!engine.alter_drops_index && std::ranges::any_of(alter->actions, drops_index)) {
    if (alter->actions.size() > 1)
      return unexpected(Error::unsupported("ALTER TABLE ... DROP INDEX beside other actions", dialect_name(target)));
    auto& drop = *alter->actions.front().get_if<AlterTableAction::DropIndex>();
    DropIndex out;
    out.name = std::move(drop.name);
    out.if_exists = drop.if_exists;
    out.table = copy_of_table(alter->name);
    statement = Expression::make<Kind::DropIndex>(std::move(out));
  }
  return {};
}

Result<std::vector<Expression>> table_indexes_for_target(Expression& statement, DialectType source,
                                                        DialectType target, const AlteredTable& altered,
                                                        std::vector<bool>* in_source_form) {
  const DialectSemantics& engine = dialect_semantics(target);
  std::vector<Expression> after;
  std::vector<bool> source_form;
  const auto marked = [&source_form, in_source_form](std::vector<Expression> out) {
    if (in_source_form) {
      source_form.resize(out.size(), false);
      *in_source_form = std::move(source_form);
    }
    return out;
  };
  if (CreateIndex* index = statement.get_if<Kind::CreateIndex>()) {
    // Judged before a key on a column's first characters becomes an expression: it compares as the
    // whole column's key does.
    if (index->unique)
      for (const IndexColumn& c : index->columns) {
        if (c.expression) continue;
        const TextKeys keys(source, target);
        if (auto kept = altered.table_made ? keys.earlier(index->table, c.column, altered.collated_keys, altered)
                                           : keys.unmade(c.column, altered.text_columns);
            !kept)
          return unexpected(std::move(kept).error());
      }
    auto made = index_for_target(*index, source, target);
    if (!made) return unexpected(std::move(made).error());
    return after;
  }
  if (const Raw* raw = statement.get_if<Kind::Raw>()) {
    if (auto kept = index_kind_kept(*raw, target); !kept) return unexpected(std::move(kept).error());
    return after;
  }
  if (DropIndex* drop = statement.get_if<Kind::DropIndex>()) {
    if (!engine.index_concurrently) drop->concurrently = false;
    return after;
  }
  if (CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    for (const TableConstraint& c : table->constraints) {
      if (auto kept = key_duplicates_kept(c, target); !kept) return unexpected(std::move(kept).error());
      if (auto kept = constraint_rules_kept(c, target); !kept) return unexpected(std::move(kept).error());
    }
    for (ColumnDef& col : table->columns) char_as_written(col.data_type, source, target);
    if (auto kept = long_text_keys_kept(*table, target); !kept) return unexpected(std::move(kept).error());
    if (auto kept = text_keys_kept(*table, TextKeys(source, target)); !kept) return unexpected(std::move(kept).error());
    for (ColumnDef& col : table->columns) {
      if (auto kept = column_rules_kept(col, target); !kept) return unexpected(std::move(kept).error());
      if (!engine.column_constraints_unnamed) continue;
      for (TableConstraint& c : named_column_constraints(col)) table->constraints.push_back(std::move(c));
    }
    if (!engine.table_index_elements) {
      auto moved = move_indexes(table->constraints, table->name, table->if_not_exists, target);
      if (!moved) return unexpected(std::move(moved).error());
      after = std::move(*moved);
    }
    return after;
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return after;
  const std::vector<std::pair<std::string, bool>> adds = added_columns(*alter);
  // Read before the actions are moved to the statements after.
  AlteredTable after_alter = altered;
  const bool names_can_refuse = follow_alter(after_alter, *alter);
  for (AlterTableAction& a : alter->actions) {
    if (auto* add = a.get_if<AlterTableAction::AddColumn>()) char_as_written(add->column.data_type, source, target);
    auto* col = a.get_if<AlterTableAction::AlterColumn>();
    auto* type = col ? col->action.get_if<AlterColumnAction::SetDataType>() : nullptr;
    if (!type) continue;
    char_as_written(type->data_type, source, target);
    // A collation the source names, as the target names it (the key's own, written for the target, stays).
    if (!type->collate || *type->collate == dialect_semantics(target).key_text_collation) continue;
    const auto named = normalise::collation_on_target(std::string_view(*type->collate), source, target);
    if (!named)
      return unexpected(Error::unsupported("COLLATE " + *type->collate + " of a changed column", dialect_name(target)));
    if (named->first.empty()) type->collate.reset();
    else if (named->first != *type->collate)
      type->collate = named->second && !generator_dialect_facts(target).alter_column_type_as_modify
                          ? "\"" + named->first + "\""
                          : named->first;
  }
  if (auto kept = long_text_keys_added(*alter, target); !kept) return unexpected(std::move(kept).error());
  // The target names a constraint the text leaves unnamed otherwise (or not at all): the source's
  // made-up name finds nothing there. Where ALTER TABLE adds no constraint, the keys made as indexes
  // are found by their names later.
  const bool names_differ = dialect_semantics(source).constraint_names_made_up && !engine.constraint_names_made_up &&
                            engine.alter_adds_constraints;
  for (const AlterTableAction& a : alter->actions) {
    if (const auto* drop = a.get_if<AlterTableAction::DropConstraint>();
        drop && names_differ && !altered.names_followed && made_up_constraint_name(drop->name.name) &&
        std::ranges::find(altered.key_names, lower_case(drop->name.name.view())) == altered.key_names.end())
      return unexpected(Error::unsupported(
          "ALTER TABLE ... DROP CONSTRAINT of a name the source's engine gives a key or check the text leaves unnamed",
          dialect_name(target)));
    if (const auto* add = a.get_if<AlterTableAction::AddConstraint>()) {
      if (auto kept = key_duplicates_kept(add->_0, target); !kept) return unexpected(std::move(kept).error());
      if (auto kept = constraint_rules_kept(add->_0, target); !kept) return unexpected(std::move(kept).error());
    }
    if (const auto* add = a.get_if<AlterTableAction::AddColumn>()) {
      if (auto kept = column_rules_kept(add->column, target); !kept) return unexpected(std::move(kept).error());
      if (engine.added_default_constant_only && !constant_default(add->column))
        return unexpected(Error::unsupported(
            "ALTER TABLE ADD COLUMN with a default that is not a constant (the clock, an expression)", dialect_name(target)));
    }
    // Kept as the source wrote it: a target without the form is not handed the source's text.
    if (const auto* raw = a.get_if<AlterTableAction::Raw>();
        raw && std::string_view(raw->sql).starts_with("RENAME INDEX ") && !engine.alter_table_renames_index)
      return unexpected(Error::unsupported("ALTER TABLE ... RENAME INDEX", dialect_name(target)));
    // The count a numbered column goes on from, set where the table's option sets it.
    if (const auto* raw = a.get_if<AlterTableAction::Raw>();
        raw && std::string_view(raw->sql).starts_with("AUTO_INCREMENT") && !engine.count_table_option)
      return unexpected(Error::unsupported("ALTER TABLE ... AUTO_INCREMENT = n", dialect_name(target)));
    if (const auto* raw = a.get_if<AlterTableAction::Raw>(); raw && std::string_view(raw->sql).starts_with("ADD ") &&
                                                             std::string_view(raw->sql).find(" USING INDEX ") != std::string_view::npos &&
                                                             !engine.keys_of_indexes)
      return unexpected(Error::unsupported("a key made USING INDEX", dialect_name(target)));
    if (const auto* raw = a.get_if<AlterTableAction::Raw>();
        raw && std::string_view(raw->sql) == "DROP PRIMARY KEY" && !engine.alter_drops_primary_key)
      return unexpected(Error::unsupported("ALTER TABLE ... DROP PRIMARY KEY", dialect_name(target)));
  }
  if (auto kept = text_keys_added(*alter, TextKeys(source, target), altered); !kept)
    return unexpected(std::move(kept).error());
  if (engine.column_constraints_unnamed) {
    std::vector<AlterTableAction> actions;
    for (AlterTableAction& a : alter->actions) {
      auto* add = a.get_if<AlterTableAction::AddColumn>();
      std::vector<TableConstraint> named = add ? named_column_constraints(add->column) : std::vector<TableConstraint>{};
      actions.push_back(std::move(a));
      for (TableConstraint& c : named) actions.emplace_back(AlterTableAction::AddConstraint{std::move(c)});
    }
    alter->actions = std::move(actions);
  }
  std::vector<Expression> defaults;
  // A column that takes NULL, added with a default, holds NULL in the rows already there on one side
  // and the default on the other: where the source leaves them NULL, the column is added without the
  // default and given it after; the other way round the target's ADD has no form here.
  if (const bool fills = dialect_semantics(source).added_default_fills_rows; fills != engine.added_default_fills_rows)
    for (AlterTableAction& a : alter->actions) {
      auto* add = a.get_if<AlterTableAction::AddColumn>();
      if (!add || add->column.nullable == false || add->column.primary_key) continue;
      ColumnDef& col = add->column;
      if (std::ranges::any_of(col.constraints, [](const ColumnConstraint& k) {
            return k.is<ColumnConstraint::NotNull>() || k.is<ColumnConstraint::PrimaryKey>();
          }))
        continue;
      std::optional<Expression> given;
      if (col.default_) given = std::move(*col.default_), col.default_.reset();
      for (auto k = col.constraints.begin(); k != col.constraints.end(); ++k)
        if (auto* d = k->get_if<ColumnConstraint::Default>()) {
          if (!given) given = std::move(d->_0);
          col.constraints.erase(k);
          break;
        }
      if (!given || given->is(Kind::Null)) continue;
      if (fills || !engine.alter_column_actions)
        return unexpected(Error::unsupported("ALTER TABLE ADD of a column that takes NULL with a DEFAULT (the rows there "
                                             "hold the default on one side, NULL on the other)",
                                             dialect_name(target)));
      AlterTable set;
      set.name = copy_of_table(alter->name);
      set.actions.emplace_back(AlterTableAction::AlterColumn{
          col.name, AlterColumnAction(AlterColumnAction::SetDefault{std::move(*given)}), false});
      defaults.push_back(Expression::make<Kind::AlterTable>(std::move(set)));
    }
  auto added = added_column_constraints(*alter, engine, target);
  if (!added) return unexpected(std::move(added).error());
  after = std::move(*added);
  source_form.assign(after.size(), false);
  source_form.resize(after.size() + defaults.size(), true);
  after.insert(after.end(), std::make_move_iterator(defaults.begin()), std::make_move_iterator(defaults.end()));
  if (!engine.default_constraints) defaults_as_column_defaults(*alter);
  if (alter->with_check && !engine.constraints_switch_off) {
    // Every constraint added elsewhere is checked against the rows already there, as WITH CHECK asks.
    if (alter->with_check->find("NOCHECK") != std::string::npos)
      return unexpected(Error::unsupported("ALTER TABLE ... WITH NOCHECK", dialect_name(target)));
    alter->with_check.reset();
  }
  // A UNIQUE that ALTER TABLE cannot add is the unique index that enforces it.
  const bool every_unique = !engine.alter_adds_constraints;
  const auto index_action = [every_unique](const AlterTableAction& a) {
    const auto* add = a.get_if<AlterTableAction::AddConstraint>();
    const auto* unique = add ? add->_0.get_if<TableConstraint::Unique>() : nullptr;
    return add && (add->_0.is<TableConstraint::Index>() || (unique && (every_unique || has_prefix(unique->columns))));
  };
  if (auto refused = alter_actions_refused(*alter, engine, index_action, target); !refused)
    return unexpected(std::move(refused).error());
  if ((!engine.table_index_elements || every_unique) &&
      std::any_of(alter->actions.begin(), alter->actions.end(), index_action)) {
    std::vector<TableConstraint> added;
    std::vector<AlterTableAction> kept;
    for (AlterTableAction& a : alter->actions) {
      if (index_action(a)) added.push_back(std::move(a.get_if<AlterTableAction::AddConstraint>()->_0));
      else kept.push_back(std::move(a));
    }
    auto moved = move_indexes(added, alter->name, false, target, every_unique);
    if (!moved) return unexpected(std::move(moved).error());
    alter->actions = std::move(kept);
    // The added columns' own statements first: DuckDB changes no column an index covers.
    after.insert(after.end(), std::make_move_iterator(moved->begin()), std::make_move_iterator(moved->end()));
    if (alter->actions.empty()) {
      statement = std::move(after.front());
      after.erase(after.begin());
      if (!source_form.empty()) source_form.erase(source_form.begin());
      return marked(std::move(after));
    }
  }
  // Where ALTER TABLE takes one action, or a rename only alone, each of the others is its own
  // statement, in their order.
  const bool renames = std::any_of(alter->actions.begin(), alter->actions.end(), [](const AlterTableAction& a) {
    return a.is<AlterTableAction::RenameColumn>() || a.is<AlterTableAction::RenameTable>();
  });
  if ((engine.alter_one_action || (engine.alter_renames_alone && renames)) && alter->actions.size() > 1) {
    std::vector<Expression> each;
    for (std::size_t i = 1; i < alter->actions.size(); ++i) {
      AlterTable one;
      one.name = copy_of_table(alter->name);
      one.if_exists = alter->if_exists;
      one.actions.push_back(std::move(alter->actions[i]));
      each.push_back(Expression::make<Kind::AlterTable>(std::move(one)));
    }
    alter->actions.resize(1);
    source_form.resize(after.size(), false);
    source_form.insert(source_form.begin(), each.size(), true);
    each.insert(each.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    after = std::move(each);
  }
  // One ALTER TABLE is all or nothing: as several statements, one the rows refuse leaves the
  // others done.
  // The first of them too: refused, it leaves the later ones done.
  if (!altered.rowless && !after.empty() &&
      (may_fail_on_rows(statement, adds) ||
       std::ranges::any_of(after, [&](const Expression& e) { return may_fail_on_rows(e, adds); })))
    return unexpected(Error::unsupported("ALTER TABLE as several statements, one of which the rows can refuse",
                                         dialect_name(target)));
  if (!after.empty() && names_can_refuse && (altered.rowless || altered.columns))
    return unexpected(Error::unsupported(
        "ALTER TABLE as several statements, a later one of which the table's columns or keys can refuse",
        dialect_name(target)));
  return marked(std::move(after));
}

namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = quorlane::base::ascii_lower(c);
  return out;
}

TableRef copy_of(const TableRef& t) {
  CloneWork work;
  TableRef out;
  clone_val(t, out, work);
  drain_clone(work);
  return out;
}

}  // namespace

IndexNames::IndexNames(DialectType source, DialectType target)
    : target_(target),
      apart_(dialect_semantics(source).index_names_per_table && !dialect_semantics(target).index_names_per_table),
      tables_named_(!dialect_semantics(source).index_names_per_table && dialect_semantics(target).index_names_per_table),
      source_drops_any_(dialect_semantics(source).drops_reach_any_key),
      target_drops_any_(dialect_semantics(target).drops_reach_any_key) {}

// Where the target names an index within its table, DROP INDEX names the table too: the one the
// text made the index on, else the drop is refused by name.
Result<void> IndexNames::name_tables(Expression& statement) {
  if (const CreateIndex* ix = statement.get_if<Kind::CreateIndex>()) {
    if (!ix->name.name.empty()) made_on_[folded(std::string_view(ix->name.name))] = copy_of(ix->table);
    return {};
  }
  DropIndex* drop = statement.get_if<Kind::DropIndex>();
  if (!drop || drop->table) return {};
  std::string key = folded(std::string_view(drop->name.name));
  const auto made = made_on_.find(key);
  if (made == made_on_.end())
    return unexpected(Error::unsupported("DROP INDEX of an index the text does not make, without its table",
                                         dialect_name(target_)));
  drop->table = copy_of(made->second);
  made_on_.erase(made);
  return {};
}

void IndexNames::made_from_key(const Expression& index) {
  const CreateIndex* ix = index.get_if<Kind::CreateIndex>();
  if (!ix || !ix->unique || ix->name.name.empty()) return;
  keys_as_indexes_.emplace(folded(std::string_view(ix->table.name.name)), folded(std::string_view(ix->name.name)));
}

Result<bool> IndexNames::drops_by_kind(Expression& statement) {
  if (source_drops_any_ == target_drops_any_) return false;
  const auto pair = [](const TableRef& table, const Identifier& name) {
    return std::pair<std::string, std::string>{folded(std::string_view(table.name.name)), folded(std::string_view(name.name))};
  };
  if (const CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    const std::string on = folded(std::string_view(table->name.name.name));
    std::erase_if(keys_as_constraints_, [&on](const auto& k) { return k.first == on; });
    std::erase_if(made_indexes_, [&on](const auto& k) { return k.first == on; });
    for (const ColumnDef& col : table->columns)
      if (col.unique_constraint_name && !col.unique_constraint_name->empty())
        keys_as_constraints_.emplace(on, folded(*col.unique_constraint_name));
    for (const TableConstraint& k : table->constraints)
      if (const auto* u = k.get_if<TableConstraint::Unique>(); u && u->name) keys_as_constraints_.insert(pair(table->name, *u->name));
    return false;
  }
  if (const CreateIndex* ix = statement.get_if<Kind::CreateIndex>()) {
    if (ix->name.name.empty() || keys_as_indexes_.contains(pair(ix->table, ix->name))) return false;
    // The source's DROP CONSTRAINT drops a unique one, as of a key made as an index.
    if (source_drops_any_ && ix->unique) keys_as_indexes_.insert(pair(ix->table, ix->name));
    else made_indexes_.insert(pair(ix->table, ix->name));
    return false;
  }
  if (DropIndex* drop = statement.get_if<Kind::DropIndex>()) {
    if (!source_drops_any_) return false;
    const std::string name = folded(std::string_view(drop->name.name));
    const auto held = std::ranges::find_if(keys_as_constraints_, [&](const auto& k) {
      return k.second == name && (!drop->table || k.first == folded(std::string_view(drop->table->name.name)));
    });
    if (held == keys_as_constraints_.end()) return false;
    if (!dialect_semantics(target_).alter_adds_constraints)
      return unexpected(Error::unsupported("DROP INDEX of a key the table was made with (the target drops no such key)",
                                           dialect_name(target_)));
    AlterTable out;
    if (drop->table) {
      out.name = copy_of(*drop->table);
    } else {
      out.name.name.name = held->first;
    }
    out.actions.emplace_back(AlterTableAction::DropConstraint{std::move(drop->name), drop->if_exists, false});
    keys_as_constraints_.erase(held);
    statement = Expression::make<Kind::AlterTable>(std::move(out));
    return false;
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter) return false;
  for (const AlterTableAction& a : alter->actions) {
    if (const auto* add = a.get_if<AlterTableAction::AddConstraint>()) {
      if (const auto* u = add->_0.get_if<TableConstraint::Unique>(); u && u->name)
        keys_as_constraints_.insert(pair(alter->name, *u->name));
    } else if (const auto* col = a.get_if<AlterTableAction::AddColumn>()) {
      if (col->column.unique_constraint_name && !col->column.unique_constraint_name->empty())
        keys_as_constraints_.emplace(folded(std::string_view(alter->name.name.name)),
                                     folded(*col->column.unique_constraint_name));
    }
  }
  if (source_drops_any_) return false;
  // The source's DROP CONSTRAINT finds no index CREATE INDEX made, where the target's drops it.
  const auto of_an_index = [&](const AlterTableAction& a) {
    const auto* drop = a.get_if<AlterTableAction::DropConstraint>();
    return drop && made_indexes_.contains(pair(alter->name, drop->name));
  };
  if (std::ranges::none_of(alter->actions, of_an_index)) return false;
  for (const AlterTableAction& a : alter->actions)
    if (of_an_index(a) && !a.get_if<AlterTableAction::DropConstraint>()->if_exists)
      return unexpected(Error::unsupported("DROP CONSTRAINT of an index's name (the source's engine finds no such constraint)",
                                           dialect_name(target_)));
  std::erase_if(alter->actions, of_an_index);
  return alter->actions.empty();
}

Result<bool> IndexNames::drop_keys_made_as_indexes(Expression& statement) {
  auto nothing = drops_by_kind(statement);
  if (!nothing || *nothing) return nothing;
  auto dropped = drop_made_indexes(statement);
  if (!dropped) return unexpected(std::move(dropped).error());
  // A target whose ALTER TABLE adds no constraint has none to drop by name either: only the keys
  // made here as indexes are found again.
  const AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (alter && !dialect_semantics(target_).alter_adds_constraints)
    for (const AlterTableAction& a : alter->actions)
      if (a.is<AlterTableAction::DropConstraint>() || a.is<AlterTableAction::DropForeignKey>())
        return unexpected(Error::unsupported("ALTER TABLE ... DROP CONSTRAINT of a constraint the text does not make as an index",
                                             dialect_name(target_)));
  return false;
}

Result<void> IndexNames::drop_made_indexes(Expression& statement) {
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter || keys_as_indexes_.empty()) return {};
  const std::string table = folded(std::string_view(alter->name.name.name));
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < alter->actions.size(); ++i) {
    const auto* drop = alter->actions[i].get_if<AlterTableAction::DropConstraint>();
    if (drop && keys_as_indexes_.contains({table, folded(std::string_view(drop->name.name))})) at = i;
  }
  if (!at) return {};
  if (alter->actions.size() > 1)
    return unexpected(Error::unsupported("DROP CONSTRAINT of a key made as an index, beside other actions",
                                         dialect_name(target_)));
  auto& drop = *alter->actions[*at].get_if<AlterTableAction::DropConstraint>();
  keys_as_indexes_.erase(std::pair<std::string, std::string>{table, folded(std::string_view(drop.name.name))});
  DropIndex out;
  out.name = std::move(drop.name);
  out.if_exists = drop.if_exists;
  out.table = copy_of(alter->name);
  statement = Expression::make<Kind::DropIndex>(std::move(out));
  return {};
}

Result<void> IndexNames::name(Expression& statement) {
  if (tables_named_) return name_tables(statement);
  if (!apart_) return {};
  if (const CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    taken_.insert(folded(std::string_view(table->name.name.name)));
    return {};
  }
  if (DropIndex* drop = statement.get_if<Kind::DropIndex>()) {
    if (!drop->table) return {};
    const std::string on = folded(std::string_view(drop->table->name.name));
    const std::string given = folded(std::string_view(drop->name.name));
    const auto it = renamed_.find({on, given});
    if (it != renamed_.end()) {
      drop->name.name = it->second;
      drop->table.reset();
      return {};
    }
    if (const auto owner = owner_.find(given); owner != owner_.end() && owner->second != on)
      return unexpected(Error::unsupported("DROP INDEX of a name another table's index holds", dialect_name(target_)));
    return {};
  }
  CreateIndex* ix = statement.get_if<Kind::CreateIndex>();
  if (!ix || ix->name.name.empty()) return {};
  const std::string table = std::string(std::string_view(ix->table.name.name));
  std::string name = std::string(std::string_view(ix->name.name));
  if (taken_.contains(folded(name))) {
    const std::string given = name;
    name = table + "_" + given;
    for (int n = 2; taken_.contains(folded(name)); ++n) name = table + "_" + given + "_" + std::to_string(n);
    renamed_[{folded(table), folded(given)}] = name;
    ix->name.name = name;
    ix->name.quoted = ix->name.quoted || ix->table.name.quoted;
  }
  taken_.insert(folded(name));
  owner_[folded(name)] = folded(table);
  return {};
}

namespace {

std::vector<std::string> key_columns(const std::vector<Identifier>& written) {
  std::vector<std::string> out;
  for (const Identifier& id : written) out.push_back(folded(std::string_view(key_part(id).column.name)));
  return out;
}

std::optional<std::string> given_name(const std::optional<Identifier>& name) {
  if (!name || name->name.empty()) return std::nullopt;
  return folded(std::string_view(name->name));
}

std::optional<std::string> given_name(const std::optional<std::string>& name) {
  if (!name || name->empty()) return std::nullopt;
  return folded(*name);
}

}  // namespace

MadeUpKeyNames::MadeUpKeyNames(DialectType source, DialectType target)
    : source_(dialect_semantics(source).key_naming), target_naming_(dialect_semantics(target).key_naming), target_(target) {}

bool MadeUpKeyNames::knows(const TableRef& table) const {
  return !table.schema && !table.catalog && tables_.contains(folded(std::string_view(table.name.name)));
}

void MadeUpKeyNames::key(Names& names, const std::string& table, Made kind, const std::vector<std::string>& columns,
                         const std::optional<std::string>& given, bool column_level) const {
  // The MySQL family's primary key is PRIMARY whatever the text calls it.
  if (kind == Made::Primary && given && target_naming_ == KeyNaming::FirstColumn) {
    names.given_primary.insert(*given);
    reach(names, *given, kind, columns, column_level, table);
  }
  if (given && !(kind == Made::Primary && source_ == KeyNaming::FirstColumn)) {
    names.given.insert(*given);
    if (kind != Made::Primary) named(names, *given);
    return;
  }
  const auto taken = [&names](const std::string& name) { return names.given.contains(name) || names.made.contains(name); };
  std::string name;
  if (source_ == KeyNaming::TableColumns) {
    std::string parts = table;
    for (const std::string& c : columns) parts += "_" + c;
    switch (kind) {
      case Made::Primary: name = table + "_pkey"; break;
      case Made::Unique: name = parts + "_key"; break;
      case Made::Index: name = parts + "_idx"; break;
      case Made::Reference: name = parts + "_fkey"; break;
      case Made::Check:
        if (!columns.empty()) {
          name = parts + "_check";
          break;
        }
        // A check is named after the one column it reads, else after the table alone: which one a
        // table's check reads is not followed here, so each is taken as made. The first such check is
        // the target's first one whichever name the drop gives (a wrong one the source refuses).
        {
          const std::optional<std::string> reached = target_name(names, kind, columns, column_level, table);
          std::vector<std::string> candidates{table + "_check"};
          for (const std::string& c : names.columns) candidates.push_back(table + "_" + c + "_check");
          const bool first = std::ranges::none_of(candidates, [&names](const std::string& c) { return names.made.contains(c); });
          for (const std::string& c : candidates) {
            names.made.insert(c);
            if (first && reached) names.reached[c] = *reached;
            else names.reached.erase(c);
          }
        }
        return;
    }
    const std::string base = name;
    for (int n = 1; taken(name); ++n) name = base + std::to_string(n);
    reach(names, name, kind, columns, column_level, table);
  } else if (source_ == KeyNaming::FirstColumn) {
    switch (kind) {
      case Made::Primary: names.made.insert("primary"); return;
      case Made::Reference:
        // The constraint is numbered within its table; the index that serves it is named as a key.
        names.made.insert(table + "_ibfk_" + std::to_string(++names.references));
        break;
      case Made::Check:
        if (columns.empty()) {
          names.made.insert("constraint_" + std::to_string(++names.checks));
          return;
        }
        break;
      case Made::Unique:
      case Made::Index: break;
    }
    if (columns.empty()) return;
    name = columns.front();
    const std::string base = name;
    for (int n = 2; taken(name); ++n) name = base + "_" + std::to_string(n);
  } else {
    return;
  }
  names.made.insert(name);
}

// The name MariaDB gives the same key, where the target names keys by its first column: one not
// numbered for a key (a name taken may be taken by an index the engine makes for a reference), and
// none for a check at a column (named as the column, beside a key of that name).
std::optional<std::string> MadeUpKeyNames::target_name(Names& names, Made kind, const std::vector<std::string>& columns,
                                                       bool column_level, const std::string& table) const {
  if (target_naming_ != KeyNaming::FirstColumn) return std::nullopt;
  switch (kind) {
    case Made::Primary: return std::string("PRIMARY");
    case Made::Reference: return table + "_ibfk_" + std::to_string(++names.target_references);
    case Made::Check:
      if (column_level) return std::nullopt;
      return "CONSTRAINT_" + std::to_string(++names.target_checks);
    case Made::Unique:
    case Made::Index: {
      if (columns.empty()) return std::nullopt;
      // After the first column, numbered from 2 past every name the table's keys hold.
      std::string name = columns.front();
      for (int n = 2; names.target_taken.contains(name); ++n) name = columns.front() + "_" + std::to_string(n);
      names.target_taken.insert(name);
      names.target_made.insert(name);
      return name;
    }
  }
  return std::nullopt;
}

// A key or index the text names holds its name on the target too, where a key the target's engine
// named earlier may hold it already (the target refuses the second: it names keys in their order).
void MadeUpKeyNames::named(Names& names, const std::string& given) const {
  if (names.target_made.contains(given) && !names.clash) names.clash = given;
  names.target_taken.insert(given);
}

Result<void> MadeUpKeyNames::clashed(const Names& names) const {
  if (!names.clash) return {};
  return unexpected(Error::unsupported("a key or index named " + *names.clash +
                                           ", the name the target's engine gives another key of the table",
                                       dialect_name(target_)));
}


void MadeUpKeyNames::reach(Names& names, const std::string& made, Made kind, const std::vector<std::string>& columns,
                           bool column_level, const std::string& table) const {
  if (std::optional<std::string> name = target_name(names, kind, columns, column_level, table)) {
    names.reached[made] = *name;
    if (kind == Made::Unique || kind == Made::Index) names.reached_keys.insert(made);
  }
}

void MadeUpKeyNames::column(Names& names, const std::string& table, const ColumnDef& col) const {
  const std::vector<std::string> one{folded(std::string_view(col.name.name))};
  bool primary = col.primary_key;
  bool unique = col.unique;
  bool checked = false;
  for (const ColumnConstraint& k : col.constraints) {
    primary = primary || k.is<ColumnConstraint::PrimaryKey>();
    unique = unique || k.is<ColumnConstraint::Unique>();
    if (const auto* ref = k.get_if<ColumnConstraint::References>())
      key(names, table, Made::Reference, one, given_name(ref->_0.constraint_name), true);
    if (k.is<ColumnConstraint::Check>()) {
      key(names, table, Made::Check, one, checked ? std::nullopt : given_name(col.check_constraint_name), true);
      checked = true;
    }
  }
  if (primary) key(names, table, Made::Primary, one, given_name(col.primary_key_constraint_name), true);
  if (unique) key(names, table, Made::Unique, one, given_name(col.unique_constraint_name), true);
}

void MadeUpKeyNames::constraint(Names& names, const std::string& table, const TableConstraint& k) const {
  if (const auto* pk = k.get_if<TableConstraint::PrimaryKey>())
    key(names, table, Made::Primary, key_columns(pk->columns), given_name(pk->name));
  else if (const auto* u = k.get_if<TableConstraint::Unique>())
    key(names, table, Made::Unique, key_columns(u->columns), given_name(u->name));
  else if (const auto* i = k.get_if<TableConstraint::Index>())
    key(names, table, i->kind ? Made::Unique : Made::Index, key_columns(i->columns), given_name(i->name));
  else if (const auto* f = k.get_if<TableConstraint::ForeignKey>())
    key(names, table, Made::Reference, key_columns(f->columns), given_name(f->name));
  else if (const auto* c = k.get_if<TableConstraint::Check>())
    key(names, table, Made::Check, {}, given_name(c->name));
  else if (const auto* x = k.get_if<TableConstraint::Exclude>(); x && x->name)
    names.given.insert(folded(std::string_view(x->name->name)));
}

Result<void> MadeUpKeyNames::dropped(Names& names, Identifier& written) const {
  const std::string name = folded(std::string_view(written.name));
  // MariaDB keeps a key that a reference's lookups use (1553); which one they use is not followed.
  if (names.reached_keys.contains(name) && names.target_references > 0)
    return unexpected(Error::unsupported("a DROP of a key on a table with a FOREIGN KEY, by the name the source's engine "
                                         "gives it (the target may keep it for the reference)",
                                         dialect_name(target_)));
  if (const auto reached = names.reached.find(name); reached != names.reached.end()) {
    names.target_taken.erase(folded(reached->second));
    names.target_made.erase(folded(reached->second));
    written.name = reached->second;
    written.quoted = reached->second == "PRIMARY";
    names.reached.erase(reached);
    names.made.erase(name);
    names.given.erase(name);
    names.given_primary.erase(name);
    return {};
  }
  if (names.given_primary.contains(name))
    return unexpected(Error::unsupported("a DROP of a primary key by its own name (the target names every primary key PRIMARY)",
                                         dialect_name(target_)));
  if (names.given.erase(name) > 0) {
    names.target_taken.erase(name);
    return {};
  }
  if (names.made.contains(name))
    return unexpected(Error::unsupported(
        "a DROP INDEX, DROP KEY or DROP CONSTRAINT by the name the source's engine gives a key or check the text "
        "leaves unnamed (the target's engine names it otherwise)",
        dialect_name(target_)));
  return {};
}

Result<void> MadeUpKeyNames::follow(Expression& statement) {
  if (source_ == target_naming_) return {};
  if (const CreateTable* made = statement.get_if<Kind::CreateTable>()) {
    const std::string table = folded(std::string_view(made->name.name.name));
    tables_.erase(table);
    if (made->as_select || made->name.schema || made->name.catalog) return {};
    Names names;
    for (const ColumnDef& col : made->columns) names.columns.push_back(folded(std::string_view(col.name.name)));
    for (const ColumnDef& col : made->columns) column(names, table, col);
    for (const TableConstraint& k : made->constraints) constraint(names, table, k);
    auto kept = clashed(names);
    tables_.insert_or_assign(table, std::move(names));
    return kept;
  }
  if (const DropTable* drop = statement.get_if<Kind::DropTable>()) {
    for (const TableRef& gone : drop->names) tables_.erase(folded(std::string_view(gone.name.name)));
    return {};
  }
  if (const CreateIndex* ix = statement.get_if<Kind::CreateIndex>()) {
    const auto known = tables_.find(folded(std::string_view(ix->table.name.name)));
    if (known == tables_.end()) return {};
    // A nameless index reaches the target under the name the source's engine gives it.
    std::optional<std::string> name =
        ix->name.name.empty() ? made_up_index_name(*ix) : std::optional<std::string>(std::string(ix->name.name.view()));
    if (!name) return {};
    known->second.given.insert(folded(*name));
    named(known->second, folded(*name));
    return clashed(known->second);
  }
  if (DropIndex* drop = statement.get_if<Kind::DropIndex>()) {
    if (drop->table) {
      if (!knows(*drop->table)) return {};
      return dropped(tables_.at(folded(std::string_view(drop->table->name.name))), drop->name);
    }
    // Without its table the name is one of the schema's: the table whose key holds it.
    for (auto& [table, names] : tables_)
      if (const std::string name = folded(std::string_view(drop->name.name));
          names.made.contains(name) || names.given.contains(name) || names.given_primary.contains(name))
        return dropped(names, drop->name);
    return {};
  }
  AlterTable* alter = statement.get_if<Kind::AlterTable>();
  if (!alter || !knows(alter->name)) return {};
  const std::string table = folded(std::string_view(alter->name.name.name));
  Names& names = tables_.at(table);
  for (AlterTableAction& a : alter->actions) {
    if (const auto* add = a.get_if<AlterTableAction::AddColumn>()) {
      names.columns.push_back(folded(std::string_view(add->column.name.name)));
      column(names, table, add->column);
    } else if (const auto* list = a.get_if<AlterTableAction::AddColumns>()) {
      for (const ColumnDef& col : list->columns) {
        names.columns.push_back(folded(std::string_view(col.name.name)));
        column(names, table, col);
      }
    } else if (const auto* k = a.get_if<AlterTableAction::AddConstraint>()) {
      constraint(names, table, k->_0);
    } else if (auto* c = a.get_if<AlterTableAction::DropConstraint>()) {
      if (auto kept = dropped(names, c->name); !kept) return kept;
    } else if (auto* i = a.get_if<AlterTableAction::DropIndex>()) {
      if (auto kept = dropped(names, i->name); !kept) return kept;
    } else if (auto* f = a.get_if<AlterTableAction::DropForeignKey>()) {
      if (auto kept = dropped(names, f->name); !kept) return kept;
    } else if (a.is<AlterTableAction::RenameTable>()) {
      // The keys keep their names; which table is which is not followed further.
      tables_.erase(table);
      return {};
    }
  }
  return clashed(names);
}

}  // namespace vernatic::pipeline

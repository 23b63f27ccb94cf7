#include "sql/pipeline/identity_sequences.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/pipeline/normalise/nodes.hpp"

namespace vernatic::pipeline {
namespace {

using DT = DataType;
using CK = ColumnConstraintKind;

// The integer type a SERIAL name stands for; none for other types.
std::optional<DataType> serial_integer(const DataType& type) {
  const auto* c = type.get_if<DT::Custom>();
  if (!c) return std::nullopt;
  const std::string_view n = c->name;
  if (normalise::iequals(n, "SERIAL")) return DataType(DT::Int{});
  if (normalise::iequals(n, "BIGSERIAL")) return DataType(DT::BigInt{});
  if (normalise::iequals(n, "SMALLSERIAL")) return DataType(DT::SmallInt{});
  return std::nullopt;
}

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

}  // namespace

Result<std::vector<Expression>> identity_columns_as_sequences(Expression& statement) {
  std::vector<Expression> sequences;
  CreateTable* table = statement.get_if<Kind::CreateTable>();
  if (!table) return sequences;
  for (ColumnDef& col : table->columns) {
    std::optional<Expression> start;
    std::optional<Expression> step;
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
      }
    if (!numbered) continue;
    if (col.default_)
      return unexpected(Error::unsupported("identity column with its own default", "DuckDB"));
    std::erase_if(col.constraints, [](const ColumnConstraint& c) { return c.is<ColumnConstraint::GeneratedAsIdentity>(); });
    std::erase_if(col.constraint_order, [](CK k) { return k == CK::AutoIncrement || k == CK::GeneratedAsIdentity; });

    CreateSequence seq;
    for (const std::optional<Identifier>* part : {&table->name.schema, &table->name.catalog})
      if (*part && std::string_view((*part)->name).find('"') != std::string_view::npos)
        return unexpected(Error::unsupported("identity column of a table whose schema name holds a double quote",
                                             "DuckDB"));
    seq.name.name = plain_identifier(sequence_name(table->name.name.name, col.name.name),
                                     table->name.name.quoted || col.name.quoted);
    if (table->name.schema) seq.name.schema = table->name.schema;
    if (table->name.catalog) seq.name.catalog = table->name.catalog;
    auto first = sequence_number(start);
    if (!first) return unexpected(std::move(first).error());
    auto by = sequence_number(step);
    if (!by) return unexpected(std::move(by).error());
    if (*first) {
      seq.start = **first;
      seq.property_order.push_back(SequencePropertyKind::Start);
    }
    if (*by) {
      seq.increment = **by;
      seq.property_order.push_back(SequencePropertyKind::Increment);
    }
    col.default_ = normalise::call("nextval", normalise::args_of(normalise::str_lit(qualified_text(seq.name))));
    // A column read without a recorded order writes its default and nullability from the fields
    // alone. Every source's numbered column is NOT NULL, key or not.
    if (!col.constraint_order.empty()) {
      col.constraint_order.insert(col.constraint_order.begin(), CK::Default);
      if (col.nullable != false) col.constraint_order.insert(col.constraint_order.begin() + 1, CK::NotNull);
    }
    col.nullable = false;
    sequences.push_back(Expression::make<Kind::CreateSequence>(std::move(seq)));
  }
  return sequences;
}

}  // namespace vernatic::pipeline

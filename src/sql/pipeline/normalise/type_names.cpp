/*
 * Converts SQL data types by testing which kind a DataType or an Expression holds and returning a
 * new value. Reading goes through tsql_type_name_to_data_type, which folds a name to upper case,
 * looks it up in tsql_named_type, and hands types already parsed as custom to custom_tsql_type.
 * The two renderers, the STRING respelling and its matching test walk nested types by recursion.
 * No state is shared between calls, so they can run in any order.
 */
#include "sql/pipeline/normalise/type_names.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/ascii.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/stack.hpp"

namespace vernatic::normalise {
namespace {

using DT = DataType;

// The named types of T-SQL. A column reference reads fewer of them: the rest stay custom types.
std::optional<DataType> tsql_named_type(std::string_view name, bool column) {
  if (name == "INT" || name == "INTEGER") return DT(DT::Int{});
  if (name == "BIGINT") return DT(DT::BigInt{});
  if (name == "FLOAT") return DT(DT::Float{});
  if (name == "NUMERIC") return DT(DT::Decimal{});
  if (name == "CHAR" || name == "NCHAR") return DT(DT::Char{});
  if (name == "VARCHAR" || name == "NVARCHAR") return DT(DT::VarChar{});
  if (name == "DATE") return DT(DT::Date{});
  if (name == "DATETIME" || name == "DATETIME2") return DT(DT::Timestamp{});
  // Names above this line are read for identifiers and columns alike, and those below for
  // identifiers alone, so moving one across it changes how columns read. BIT is Boolean as an
  // identifier but a custom type named BIT as a column.
  if (column) return std::nullopt;
  if (name == "BIT") return DT(DT::Boolean{});
  if (name == "TINYINT") return DT(DT::TinyInt{});
  if (name == "SMALLINT") return DT(DT::SmallInt{});
  // The flag keeps REAL distinguishable from FLOAT, which yields the same kind without it.
  if (name == "REAL") {
    DT::Float f;
    f.real_spelling = true;
    return DT(std::move(f));
  }
  // Four decimals plus the widest whole part: MONEY reaches 922337203685477.5807 (15 + 4 = 19
  // digits), SMALLMONEY 214748.3647 (6 + 4 = 10).
  if (name == "MONEY") return DT(DT::Decimal{19, 4});
  if (name == "SMALLMONEY") return DT(DT::Decimal{10, 4});
  if (name == "TEXT") return DT(DT::Text{});
  return std::nullopt;
}

// A missing argument and one that numeric_literal_u32 gives no number for look the same to the
// caller: the type is built without that length, precision or scale.
std::optional<std::uint32_t> length_argument(const std::vector<Expression>& args, std::size_t i) {
  return i < args.size() ? numeric_literal_u32(args[i]) : std::nullopt;
}

// MAX is a word rather than a number, so it can arrive as an identifier or as a column; either is
// matched in any case.
bool names_max(const Expression& e) {
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return iequals(id->name, "max");
  if (const Column* c = e.get_if<Kind::Column>()) return iequals(c->name.name, "max");
  return false;
}

// NVARCHAR(20), NCHAR(max) as written in a custom type name.
DataType custom_tsql_type(DataType type) {
  // The type must hold a Custom, as the pointer is not tested; the caller checks this first. The
  // name is a reference into the type, so it must not be read once the type is moved from.
  const std::string& name = type.get_if<DT::Custom>()->name;
  const bool nchar = name.rfind("NCHAR(", 0) == 0;
  if (nchar || name.rfind("NVARCHAR(", 0) == 0) {
    const std::size_t open = name.find('(');
    // The text between the parenthesis and the last character; none when nothing follows it.
    if (open + 1 >= name.size()) return type;
    // For NVARCHAR(20), size is 12 and open is 8, so 2 characters from index 9 give "20". The
    // check above keeps the unsigned subtraction from wrapping when the name ends at its
    // parenthesis.
    const std::string_view inner = std::string_view(name).substr(open + 1, name.size() - open - 2);
    if (iequals(inner, "max")) return DT(DT::Text{});
    if (auto n = parse_u32(inner)) {
      if (nchar) return DT(DT::Char{*n});
      DT::VarChar v;
      v.length = *n;
      return DT(std::move(v));
    }
    // An argument that is neither MAX nor a number leaves the custom type as it was written.
    return type;
  }
  if (name == "NCHAR") return DT(DT::Char{});
  if (name == "NVARCHAR") return DT(DT::VarChar{});
  if (name == "VARCHAR(MAX)") return DT(DT::Text{});
  return type;
}

// A scale without a precision is dropped: (10, 2) gives DECIMAL(10, 2), 10 alone gives
// DECIMAL(10), and no precision gives plain DECIMAL.
std::string decimal_text(const DT::Decimal& d) {
  if (!d.precision) return "DECIMAL";
  std::string out = "DECIMAL(" + std::to_string(*d.precision);
  if (d.scale) out += ", " + std::to_string(*d.scale);
  return out + ")";
}

}  // namespace

std::optional<DataType> tsql_type_name_to_data_type(const Expression& e) {
  if (const Identifier* id = e.get_if<Kind::Identifier>()) {
    const std::string name = upper(id->name);
    if (auto t = tsql_named_type(name, false)) return t;
    // An unknown name still gives a type, in upper case, so identifiers and columns never return
    // nothing; other calls and other expression kinds do.
    return custom_type(name);
  }
  if (const Column* c = e.get_if<Kind::Column>()) {
    const std::string name = upper(c->name.name);
    if (auto t = tsql_named_type(name, true)) return t;
    return custom_type(name);
  }
  if (const Function* f = e.get_if<Kind::Function>()) {
    const std::string name = upper(f->name);
    if (name == "CHAR" || name == "NCHAR") return DT(DT::Char{length_argument(f->args, 0)});
    if (name == "VARCHAR" || name == "NVARCHAR") {
      // Tested before the length is read, so that VARCHAR(MAX) becomes Text instead of a VarChar.
      if (!f->args.empty() && names_max(f->args[0])) return DT(DT::Text{});
      DT::VarChar v;
      v.length = length_argument(f->args, 0);
      return DT(std::move(v));
    }
    if (name == "NUMERIC" || name == "DECIMAL") return DT(DT::Decimal{length_argument(f->args, 0), length_argument(f->args, 1)});
    return std::nullopt;
  }
  if (const DataType* t = e.get_if<Kind::DataType>()) {
    // The expression is const and stays untouched; the copy can then be moved into
    // custom_tsql_type.
    DataType copy = deep_copy(*t);
    if (copy.is<DT::Custom>()) return custom_tsql_type(std::move(copy));
    return copy;
  }
  return std::nullopt;
}

std::string data_type_type_name(const DataType& type) {
  // The recursion goes as deep as the type is nested, so each level enters through maybe_grow.
  return maybe_grow([&]() -> std::string {
    if (type.is<DT::Boolean>()) return "BOOLEAN";
    if (type.is<DT::TinyInt>()) return "TINYINT";
    if (type.is<DT::SmallInt>()) return "SMALLINT";
    if (type.is<DT::Int>()) return "INT";
    if (type.is<DT::BigInt>()) return "BIGINT";
    if (type.is<DT::Float>()) return "FLOAT";
    if (type.is<DT::Double>()) return "DOUBLE";
    if (const auto* d = type.get_if<DT::Decimal>()) return decimal_text(*d);
    // Lengths are lost here, unlike a decimal's precision: VARCHAR(20) inside an array gives
    // ARRAY<STRING>.
    if (type.is<DT::Char>() || type.is<DT::VarChar>() || type.is<DT::String>() || type.is<DT::Text>() ||
        type.is<DT::Json>() || type.is<DT::JsonB>())
      return "STRING";
    if (type.is<DT::Binary>()) return "BINARY";
    if (type.is<DT::Date>()) return "DATE";
    if (type.is<DT::Timestamp>()) return "TIMESTAMP";
    // Element, key and value types are dereferenced untested, so arrays and maps must carry them.
    if (const auto* a = type.get_if<DT::Array>()) return "ARRAY<" + data_type_type_name(*a->element_type) + ">";
    if (const auto* m = type.get_if<DT::Map>())
      return "MAP<" + data_type_type_name(*m->key_type) + ", " + data_type_type_name(*m->value_type) + ">";
    if (const auto* s = type.get_if<DT::Struct>()) {
      std::string out = "STRUCT<";
      for (std::size_t i = 0; i < s->fields.size(); ++i) {
        if (i) out += ", ";
        if (!s->fields[i].name.empty()) out += s->fields[i].name + ": ";
        out += data_type_type_name(s->fields[i].data_type);
      }
      return out + ">";
    }
    if (const auto* c = type.get_if<DT::Custom>()) return c->name;
    return debug_string(type);
  });
}

std::string data_type_row_type_name(const DataType& type) {
  return maybe_grow([&]() -> std::string {
    if (type.is<DT::Boolean>()) return "BOOLEAN";
    if (type.is<DT::TinyInt>() || type.is<DT::SmallInt>() || type.is<DT::Int>() || type.is<DT::BigInt>())
      return "INTEGER";
    if (type.is<DT::Float>() || type.is<DT::Double>()) return "DOUBLE";
    if (type.is<DT::Date>()) return "DATE";
    if (type.is<DT::Timestamp>()) return "TIMESTAMP";
    if (const auto* a = type.get_if<DT::Array>()) return "ARRAY(" + data_type_row_type_name(*a->element_type) + ")";
    if (const auto* s = type.get_if<DT::Struct>()) {
      std::string out = "ROW(";
      for (std::size_t i = 0; i < s->fields.size(); ++i) {
        if (i) out += ", ";
        out += s->fields[i].name + " " + data_type_row_type_name(s->fields[i].data_type);
      }
      return out + ")";
    }
    if (const auto* c = type.get_if<DT::Custom>()) return c->name;
    // Kinds without a branch above end here too, among them decimals, maps and binary: DECIMAL(10,
    // 2) gives VARCHAR.
    return "VARCHAR";
  });
}

DataType string_custom_data_type(DataType type) {
  return maybe_grow([&]() -> DataType {
    if (type.is<DT::Char>() || type.is<DT::VarChar>()) return custom_type("STRING");
    // Structs are the one container entered; an array or map keeps its character types. Each
    // field's type is moved out, converted and stored back.
    if (auto* s = type.get_if<DT::Struct>())
      for (StructField& f : s->fields) f.data_type = string_custom_data_type(std::move(f.data_type));
    // The lambda captures the parameter by reference, so a plain return would copy it; the move
    // has to be explicit.
    return std::move(type);
  });
}

// Follows the same kinds and nesting as string_custom_data_type, so it is true exactly when that
// function would change something. Text and String count as false.
bool is_string_data_type(const DataType& type) {
  return maybe_grow([&]() -> bool {
    if (type.is<DT::Char>() || type.is<DT::VarChar>()) return true;
    if (const auto* s = type.get_if<DT::Struct>())
      for (const StructField& f : s->fields)
        if (is_string_data_type(f.data_type)) return true;
    return false;
  });
}

std::optional<DataType> bigquery_decimal_with_precision(const DataType& type, bool wide) {
  if (const auto* d = type.get_if<DataType::Decimal>()) {
    // Either value being present means the type was not bare, so it is left alone. This branch
    // ignores `wide`.
    if (d->precision || d->scale) return std::nullopt;
    return DataType(DataType::Decimal{38u, 9u});
  }
  const auto* c = type.get_if<DataType::Custom>();
  if (!wide || !c) return std::nullopt;
  const std::string name = quorlane::base::ascii_upper(c->name);
  if (name != "BIGNUMERIC" && name != "BIGDECIMAL") return std::nullopt;
  return DataType(DataType::Decimal{76u, 38u});
}

std::optional<std::uint32_t> decimal_scale(const DataType& type) {
  const auto* d = type.get_if<DataType::Decimal>();
  // Tests presence, not value: DECIMAL(10, 0) gives 0, while DECIMAL(10) gives nothing.
  if (!d || !d->precision || !d->scale) return std::nullopt;
  return *d->scale;
}

}  // namespace vernatic::normalise

#include "engine/schema/type_class.hpp"

#include <tuple>
#include <utility>

#include "base/ascii.hpp"
#include "engine/gsp/parser.hpp"

namespace quorlane::schema {

namespace {

using K = gsp::TypeKind;

// Types the parser knows only by name. An integer by its bytes (or its own range), a timestamp by
// the digits of a second it keeps (`precision_written`: as its written precision says, else
// `fraction`).
struct NamedType {
  std::string_view name;
  TypeClass cls;
  std::size_t bytes;
  bool is_unsigned;
  std::string_view min, max;
  int fraction;
  bool precision_written;
};
constexpr NamedType kNamedTypes[] = {
    {"SERIAL", TypeClass::Integer, 4, false, "", "", 0, false},
    {"SERIAL4", TypeClass::Integer, 4, false, "", "", 0, false},
    {"BIGSERIAL", TypeClass::Integer, 8, false, "", "", 0, false},
    {"SERIAL8", TypeClass::Integer, 8, false, "", "", 0, false},
    {"SMALLSERIAL", TypeClass::Integer, 2, false, "", "", 0, false},
    {"SERIAL2", TypeClass::Integer, 2, false, "", "", 0, false},
    // UHUGEINT's top half is past the literals DuckDB reads exactly: it stays a type of its own.
    {"HUGEINT", TypeClass::Integer, 16, false, "", "", 0, false},
    {"UTINYINT", TypeClass::Integer, 1, true, "", "", 0, false},
    {"USMALLINT", TypeClass::Integer, 2, true, "", "", 0, false},
    {"UINTEGER", TypeClass::Integer, 4, true, "", "", 0, false},
    {"UBIGINT", TypeClass::Integer, 8, true, "", "", 0, false},
    // A YEAR also reads 1 to 69 as 2001 to 2069: only its four-digit years are kept as written.
    {"YEAR", TypeClass::Integer, 0, false, "1901", "2155", 0, false},
    {"TIMESTAMP_S", TypeClass::Timestamp, 0, false, "", "", 0, false},
    {"TIMESTAMP_MS", TypeClass::Timestamp, 0, false, "", "", 3, false},
    {"TIMESTAMP_US", TypeClass::Timestamp, 0, false, "", "", 6, false},
    {"TIMESTAMP_NS", TypeClass::Timestamp, 0, false, "", "", 9, false},
    {"DATETIME2", TypeClass::Timestamp, 0, false, "", "", 7, true},
    {"DATETIME64", TypeClass::Timestamp, 0, false, "", "", 3, true},
    {"TIMESTAMP_NTZ", TypeClass::Timestamp, 0, false, "", "", 9, true},
    {"NUMBER", TypeClass::Decimal, 0, false, "", "", 0, false},
};

// Bytes of an integer kind and whether it is unsigned by its name; 0 for other kinds.
std::pair<std::size_t, bool> integer_kind(K k) {
  switch (k) {
    case K::TinyInt: return {1, false};
    case K::SmallInt: case K::Int2: case K::Int16: return {2, false};
    case K::MediumInt: return {3, false};
    case K::Int: case K::Int4: case K::Integer: case K::Int32: return {4, false};
    case K::BigInt: case K::Int8: case K::Int64: return {8, false};
    case K::Int128: return {16, false};
    case K::Int256: return {32, false};
    case K::UInt8: return {1, true};
    case K::UInt16: return {2, true};
    case K::UInt32: return {4, true};
    case K::UInt64: return {8, true};
    case K::UInt128: return {16, true};
    case K::UInt256: return {32, true};
    default: return {0, false};
  }
}

TypeClass class_of_kind(const gsp::DataType& d) {
  switch (d.kind) {
    case K::Numeric: case K::Decimal: case K::Dec: case K::BigNumeric: case K::BigDecimal: return TypeClass::Decimal;
    case K::Float4: case K::Float32: case K::Float: case K::Float8: case K::Float64: case K::Real: case K::Double:
    case K::DoublePrecision:
      return TypeClass::Float;
    case K::Character: case K::Char: case K::Nchar: case K::CharacterVarying: case K::CharVarying: case K::Varchar:
    case K::Nvarchar: case K::TinyText: case K::Text: case K::String: case K::Clob: case K::MediumText:
    case K::LongText:
      return TypeClass::String;
    case K::Bool: case K::Boolean: return TypeClass::Boolean;
    case K::Date: return TypeClass::Date;
    case K::Timestamp: case K::TimestampTz: case K::Datetime: return TypeClass::Timestamp;
    // A time with a zone compares after moving to it: not a value that stands alone.
    case K::Time: return d.time_zone == gsp::TimeZoneClause::With ? TypeClass::Other : TypeClass::Time;
    default: return TypeClass::Other;
  }
}

}  // namespace

TypeReading read_type(std::string_view type, SqlDialect dialect) {
  TypeReading r;
  auto parsed = gsp::parse_data_type(type, gsp::dialect_for_ddl(dialect));
  if (!parsed) return r;
  r.parsed = std::move(*parsed);
  const gsp::DataType& d = *r.parsed;
  if (d.kind == K::Custom && d.custom_name.last()) {
    r.name = base::ascii_upper(d.custom_name.last()->value);
    for (const NamedType& n : kNamedTypes)
      if (n.name == r.name) {
        r.cls = n.cls;
        r.integer_bytes = n.bytes;
        r.integer_unsigned = n.is_unsigned;
        r.min = n.min;
        r.max = n.max;
        r.fraction = n.fraction;
        r.precision_written = n.precision_written;
      }
    return r;
  }
  std::tie(r.integer_bytes, r.integer_unsigned) = integer_kind(d.kind);
  r.cls = r.integer_bytes ? TypeClass::Integer : class_of_kind(d);
  return r;
}

}  // namespace quorlane::schema

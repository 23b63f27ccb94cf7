// What a column's declared type holds, read once for every analysis that must tell numbers from
// text, dates or truth values: the completer's choice of comparable columns, the test
// generator's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::schema {

enum class TypeClass : std::uint8_t { Integer, Decimal, Float, String, Boolean, Date, Timestamp, Time, Other };

// A declared type as the dialect's DDL reads it, with what its name alone tells.
struct TypeReading {
  TypeClass cls = TypeClass::Other;
  std::optional<gsp::DataType> parsed;  // none where the text is no type the dialect reads
  std::string name;                     // a type known only by its name, upper case: SERIAL, NUMBER
  std::size_t integer_bytes = 0;        // an integer's width by its kind or name; 0 for its own range
  bool integer_unsigned = false;        // unsigned by its kind or name
  std::string_view min, max;            // an integer's own range (YEAR)
  int fraction = 0;                     // a timestamp known by name: the digits of a second it keeps
  bool precision_written = false;       // and a written (p) gives them instead
};

TypeReading read_type(std::string_view type, SqlDialect dialect);

// The class alone.
inline TypeClass type_class(std::string_view type, SqlDialect dialect) { return read_type(type, dialect).cls; }

inline bool is_number_class(TypeClass c) { return c == TypeClass::Integer || c == TypeClass::Decimal || c == TypeClass::Float; }

}  // namespace quorlane::schema

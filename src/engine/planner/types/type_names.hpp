// Tables of type names (SQL type names, schema column types) share one vocabulary of what a
// name stands for: a kind without parameters, or one of the rules below.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/planner/types/data_type.hpp"

namespace quorlane::planner {

enum class TypeRule : std::uint8_t {
#define QL_TYPE(kind, text, family, bits, is_signed, sql) kind,
#include "engine/planner/types/types.def"
#undef QL_TYPE
  Decimal,  // precision and scale come from the name's parameters
  TimeMicro,
  TimeNano,
  TimestampMicro,
  TimestampNano,
  TimestampMicroUtc,         // Timestamp(Microsecond, Some("UTC"))
  TimestampNanoZeroOffset,   // Timestamp(Nanosecond, Some("+00:00"))
};

struct TypeNameRow {
  std::string_view name;
  TypeRule rule;
};

// The row of `name`, compared byte for byte; none when absent.
const TypeNameRow* find_type_name(std::span<const TypeNameRow> rows, std::string_view name);

// The type of every rule but Decimal.
DataType type_of_rule(TypeRule rule);

}  // namespace quorlane::planner

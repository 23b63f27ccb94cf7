/*
 * Finds a type name by linear scan, the first of duplicate rows winning, and turns a row's rule
 * into a DataType.
 */
#include "engine/planner/types/type_names.hpp"

namespace quorlane::planner {

const TypeNameRow* find_type_name(std::span<const TypeNameRow> rows, std::string_view name) {
  for (const TypeNameRow& r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

DataType type_of_rule(TypeRule rule) {
  switch (rule) {
    case TypeRule::TimeMicro: return DataType::time64(TimeUnit::Microsecond);
    case TypeRule::TimeNano: return DataType::time64(TimeUnit::Nanosecond);
    case TypeRule::TimestampMicro: return DataType::timestamp(TimeUnit::Microsecond);
    case TypeRule::TimestampNano: return DataType::timestamp(TimeUnit::Nanosecond);
    case TypeRule::TimestampMicroUtc: return DataType::timestamp(TimeUnit::Microsecond, "UTC");
    case TypeRule::TimestampNanoZeroOffset: return DataType::timestamp(TimeUnit::Nanosecond, "+00:00");
    // A fixed precision and scale, as the name's parameters do not reach this function.
    case TypeRule::Decimal: return DataType::decimal128(38, 10);
    // The kinds come first in TypeRule, so the cast needs TypeKind to number them in the same
    // order.
    default: return DataType::of(static_cast<TypeKind>(rule));
  }
}

}  // namespace quorlane::planner

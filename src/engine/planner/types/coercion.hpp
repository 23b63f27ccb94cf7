// The planner's type rules (coercions.def): common types, operator typing, implicit
// argument conversions and the casts CAST accepts. Whatever the rows do not name is refused.
#pragma once

#include <optional>
#include <span>

#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/operator.hpp"

namespace quorlane::planner {

// The type both sides of a comparison take: a Null side takes the other's type, equal types
// stay, and otherwise the comparison rows decide (the narrower number is widened, a string
// takes the type of the number, date or boolean it meets). None when no row fits.
std::optional<DataType> comparison_type(const DataType& a, const DataType& b);
// A date plus or minus an integer (or an integer plus a date): the date that many days on. The
// rule types such a plan; whether a dialect has it is the binder's setting.
bool adds_days(const DataType& l, Operator op, const DataType& r);

// The comparison rule folded over members that must agree (IN lists, CASE branches,
// COALESCE, set-operation branches); Null members are skipped and all-Null gives Null.
std::optional<DataType> common_type(std::span<const DataType> types);

// What each operand of `l op r` becomes and the type of the result. A Null operand keeps the
// Null type (the binder leaves an untyped NULL uncast).
struct BinaryTypes {
  DataType left;
  DataType right;
  DataType result;
};
Result<BinaryTypes> binary_types(const DataType& left, Operator op, const DataType& right);

// Whether a function argument of type `from` may be converted to `to` without a CAST.
bool can_coerce(const DataType& from, const DataType& to);

// Whether CAST(x AS to) accepts an x of type `from`.
bool can_cast(const DataType& from, const DataType& to);

// The decimal type that holds every value of an integer type: Int32 is Decimal128(10, 0).
DataType decimal_for_integer(const DataType& integer);

}  // namespace quorlane::planner

/*
 * Decides types for the planner from row tables expanded out of coercions.def, and computes the
 * widths, precisions and scales that the rows cannot name. binary_types sorts an operator by class
 * and sends arithmetic to its own table, while comparison, list containment and common_type go
 * through comparison_type. A row is picked by the type families of the operands, and its rule then
 * builds the concrete type from their parameters. Lookups stop at the first fitting row, so row
 * order matters wherever two could fit.
 */
#include "engine/planner/types/coercion.hpp"

#include <algorithm>

#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner {

namespace {

// How a matched comparison row yields its type. TakeA and TakeB mean the sides as the row names
// them, not as the expression does, which is why comparison_type swaps the arguments on a reversed
// match.
enum class CompareRule : std::uint8_t {
  WidenInteger, Float64, IntegerDecimal, WidenDecimal, TakeA, TakeB, FinerTimestamp, FinerTime, ElementWise,
};
struct CompareRow {
  TypeFamily a, b;
  CompareRule rule;
};
constexpr CompareRow kCompare[] = {
#define QL_COMPARE(a, b, rule) {TypeFamily::a, TypeFamily::b, CompareRule::rule},
#include "engine/planner/types/coercions.def"
};

enum class ArithOps : std::uint8_t { All, AddSub, Add, Sub, Mul, MulDiv };
enum class ArithRule : std::uint8_t { WidenInteger, Float64, Decimal, TakeLeft, TakeRight, DaysBetween, TimeBetween, AddDays,
                                 DateAndTime };
// A symmetric row also matches with its families reversed, but the operands are not swapped:
// TakeLeft and TakeRight still mean the expression's own sides.
struct ArithRow {
  ArithOps ops;
  TypeFamily left, right;
  ArithRule rule;
  bool symmetric;
};
constexpr ArithRow kArith[] = {
#define QL_ARITH(ops, l, r, rule, sym) {ArithOps::ops, TypeFamily::l, TypeFamily::r, ArithRule::rule, sym != 0},
#include "engine/planner/types/coercions.def"
};

enum class ImplicitRule : std::uint8_t { Always, Widening };
struct ImplicitRow {
  TypeFamily from, to;
  ImplicitRule rule;
};
constexpr ImplicitRow kImplicit[] = {
#define QL_IMPLICIT(from, to, rule) {TypeFamily::from, TypeFamily::to, ImplicitRule::rule},
#include "engine/planner/types/coercions.def"
};

struct CastRow {
  TypeFamily from, to;
};
constexpr CastRow kCast[] = {
#define QL_CAST(from, to) {TypeFamily::from, TypeFamily::to},
#include "engine/planner/types/coercions.def"
};

constexpr int kMaxDecimalPrecision = 38;

// Decimal digits of the largest magnitude: Int8 reaches 128 and UInt8 255, so both take 3, while
// UInt64 takes 20. Expects an integer type, since any other kind falls into the default.
int integer_digits(const DataType& t) {
  switch (t.kind()) {
    case TypeKind::Int8:
    case TypeKind::UInt8: return 3;
    case TypeKind::Int16:
    case TypeKind::UInt16: return 5;
    case TypeKind::Int32:
    case TypeKind::UInt32: return 10;
    case TypeKind::Int64: return 19;
    default: return 20;  // UInt64
  }
}

// Clamping comes before the casts, so a sum outside the 8-bit ranges cannot wrap. Multiplying two
// precision-38 decimals asks for 77 digits and gets 38; the scale is kept, so a capped result
// gives up digits before the point.
DataType make_decimal(int precision, int scale) {
  precision = std::clamp(precision, 1, kMaxDecimalPrecision);
  scale = std::clamp(scale, -128, 127);
  return DataType::decimal128(static_cast<std::uint8_t>(precision), static_cast<std::int8_t>(scale));
}

DataType integer_of(int bits, bool is_signed) {
  switch (bits) {
    case 8: return is_signed ? DataType::int8() : DataType::uint8();
    case 16: return is_signed ? DataType::int16() : DataType::uint16();
    case 32: return is_signed ? DataType::int32() : DataType::uint32();
    default: return is_signed ? DataType::int64() : DataType::uint64();
  }
}

// The smallest integer type holding both, or Decimal128(20, 0) when a signed type must hold
// an unsigned 64-bit one.
DataType widen_integer(const DataType& a, const DataType& b) {
  const int ba = a.integer_bits(), bb = b.integer_bits();
  if (a.is_signed_integer() == b.is_signed_integer()) return integer_of(std::max(ba, bb), a.is_signed_integer());
  const int s = a.is_signed_integer() ? ba : bb;
  const int u = a.is_signed_integer() ? bb : ba;
  // A signed type needs twice the unsigned width to hold the upper half: Int8 with UInt8 gives
  // Int16, Int64 with UInt32 stays Int64, and UInt64 with a signed type needs 128 bits, past the
  // widest integer.
  const int need = std::max(s, 2 * u);
  if (need > 64) return make_decimal(20, 0);
  return integer_of(need, true);
}

// Whole digits and scale are maximised separately: (10, 2) with (8, 4) has 8 whole digits and
// scale 4, giving (12, 4). Taking the larger precision alone would lose two whole digits.
DataType widen_decimal(const DataType& a, const DataType& b) {
  const int s = std::max<int>(a.scale(), b.scale());
  const int whole = std::max<int>(a.precision() - a.scale(), b.precision() - b.scale());
  return make_decimal(whole + s, s);
}

DataType as_decimal(const DataType& t) { return t.is_integer() ? decimal_for_integer(t) : t; }

TimeUnit finer(TimeUnit a, TimeUnit b) {
  return a == TimeUnit::Nanosecond || b == TimeUnit::Nanosecond ? TimeUnit::Nanosecond : TimeUnit::Microsecond;
}

std::optional<DataType> apply(CompareRule rule, const DataType& a, const DataType& b) {
  switch (rule) {
    case CompareRule::WidenInteger: return widen_integer(a, b);
    case CompareRule::Float64: return DataType::float64();
    case CompareRule::IntegerDecimal: {
      const DataType& i = a.is_integer() ? a : b;
      const DataType& d = a.is_integer() ? b : a;
      // Makes room for every integer digit on top of the scale: Int32 with (5, 2) needs 10 + 2 and
      // gives (12, 2). A negative scale adds no digits.
      const int p = std::max<int>(d.precision(), integer_digits(i) + std::max<int>(d.scale(), 0));
      return make_decimal(p, d.scale());
    }
    case CompareRule::WidenDecimal: return widen_decimal(a, b);
    case CompareRule::TakeA: return a;
    case CompareRule::TakeB: return b;
    case CompareRule::FinerTimestamp:
      return DataType::timestamp(finer(a.unit(), b.unit()), a.time_zone() ? a.time_zone() : b.time_zone());
    case CompareRule::FinerTime: return DataType::time64(finer(a.unit(), b.unit()));
    // Recurses through comparison_type, so nested lists work and one unmatched element type
    // refuses the whole list. The item name comes from a, and items are nullable if either side's
    // are.
    case CompareRule::ElementWise: {
      const Field& ia = a.list_item();
      const Field& ib = b.list_item();
      auto item = comparison_type(ia.data_type(), ib.data_type());
      if (!item) return std::nullopt;
      return DataType::list(Field(ia.name(), *item, ia.is_nullable() || ib.is_nullable()));
    }
  }
  return std::nullopt;
}

bool ops_match(ArithOps ops, Operator op) {
  switch (ops) {
    case ArithOps::All: return true;
    case ArithOps::AddSub: return op == Operator::Plus || op == Operator::Minus;
    case ArithOps::Add: return op == Operator::Plus;
    case ArithOps::Sub: return op == Operator::Minus;
    case ArithOps::Mul: return op == Operator::Multiply;
    case ArithOps::MulDiv: return op == Operator::Multiply || op == Operator::Divide;
  }
  return false;
}

// Precision and scale by operator, before make_decimal caps them. For (10, 2) and (5, 3), multiply
// gives (16, 5); divide has scale max(6, 2 + 5 + 1) = 8 and gives (19, 8); modulo keeps the
// smaller whole part and gives (5, 3); plus and minus add one digit for a carry and give (12, 3).
DataType decimal_result(Operator op, const DataType& a, const DataType& b) {
  const int p1 = a.precision(), s1 = a.scale(), p2 = b.precision(), s2 = b.scale();
  switch (op) {
    case Operator::Multiply: return make_decimal(p1 + p2 + 1, s1 + s2);
    case Operator::Divide: {
      const int s = std::max(6, s1 + p2 + 1);
      return make_decimal(p1 - s1 + s2 + s, s);
    }
    case Operator::Modulo: {
      const int s = std::max(s1, s2);
      return make_decimal(std::min(p1 - s1, p2 - s2) + s, s);
    }
    default: {
      const int s = std::max(s1, s2);
      return make_decimal(std::max(p1 - s1, p2 - s2) + s + 1, s);
    }
  }
}

Result<BinaryTypes> arithmetic(const DataType& l, Operator op, const DataType& r) {
  auto refuse = [&] { return fail(PlanError::make(Msg::arithmetic_types, shown_type(l), operator_text(op), shown_type(r))); };
  if (l.is_null() || r.is_null()) {
    // An untyped NULL skips the row lookup: the result has the other side's type whatever the
    // operator, provided that side is numeric, temporal or Null too. Date minus NULL is thus a
    // Date.
    const DataType& other = l.is_null() ? r : l;
    if (!other.is_null() && !other.is_numeric() && !other.is_temporal()) return refuse();
    return BinaryTypes{l, r, other};
  }
  // A symmetric rule treats its operands alike, so a match in either order serves.
  const ArithRow* row = nullptr;
  for (const ArithRow& a : kArith) {
    if (!ops_match(a.ops, op)) continue;
    if ((a.left == l.family() && a.right == r.family()) ||
        (a.symmetric && a.left == r.family() && a.right == l.family())) {
      row = &a;
      break;
    }
  }
  if (!row) return refuse();
  switch (row->rule) {
    case ArithRule::WidenInteger: {
      DataType t = widen_integer(l, r);
      // Plain integers keep their width, so Int32 + Int32 stays Int32. A signed type with UInt64
      // widens to Decimal128(20, 0), and the result then follows the decimal rules: a sum is (21,
      // 0).
      if (t.is_decimal()) return BinaryTypes{t, t, decimal_result(op, t, t)};
      return BinaryTypes{t, t, t};
    }
    case ArithRule::Float64: return BinaryTypes{DataType::float64(), DataType::float64(), DataType::float64()};
    case ArithRule::Decimal: {
      // The operands keep their own scales: Int32 plus (5, 2) becomes (10, 0) plus (5, 2), with
      // the result (13, 2).
      DataType dl = as_decimal(l), dr = as_decimal(r);
      DataType result = decimal_result(op, dl, dr);
      return BinaryTypes{std::move(dl), std::move(dr), std::move(result)};
    }
    case ArithRule::TakeLeft: return BinaryTypes{l, r, l};
    case ArithRule::TakeRight: return BinaryTypes{l, r, r};
    case ArithRule::DaysBetween: return BinaryTypes{l, r, DataType::int64()};
    // The date may stand on either side, so the result is found by family, not by position.
    case ArithRule::AddDays: return BinaryTypes{l, r, l.family() == TypeFamily::Date ? l : r};
    case ArithRule::DateAndTime: return BinaryTypes{l, r, DataType::timestamp(TimeUnit::Microsecond)};
    case ArithRule::TimeBetween: {
      if (l == r) return BinaryTypes{l, r, DataType::interval_month_day_nano()};
      auto t = comparison_type(l, r);
      if (!t) return refuse();
      return BinaryTypes{*t, *t, DataType::interval_month_day_nano()};
    }
  }
  return refuse();
}

bool widening(const DataType& from, const DataType& to) {
  if (from.is_integer() && to.is_integer()) {
    if (from.is_signed_integer() == to.is_signed_integer()) return to.integer_bits() >= from.integer_bits();
    // An unsigned type needs a strictly wider signed one: UInt32 fits Int64 but not Int32. Signed
    // to unsigned never widens, as negatives have no place there.
    return to.is_signed_integer() && to.integer_bits() > from.integer_bits();
  }
  // Int32 needs 10 whole digits: (12, 2) has them, (11, 2) has 9 and is refused.
  if (from.is_integer() && to.is_decimal()) return to.scale() >= 0 && integer_digits(from) <= to.precision() - to.scale();
  if (from.is_float() && to.is_float()) return to.kind() == TypeKind::Float64 || from.kind() == TypeKind::Float32;
  // Scale and whole digits must both suffice: (10, 2) fits (12, 4) but not (12, 5), which has only
  // 7 whole digits.
  if (from.is_decimal() && to.is_decimal())
    return to.scale() >= from.scale() && to.precision() - to.scale() >= from.precision() - from.scale();
  return false;
}

}  // namespace

DataType decimal_for_integer(const DataType& integer) { return make_decimal(integer_digits(integer), 0); }

// Minus counts only with the date on the left: date - 3 passes, 3 - date does not. A Null operand
// is not an integer, so it gives false.
bool adds_days(const DataType& l, Operator op, const DataType& r) {
  if (op != Operator::Plus && op != Operator::Minus) return false;
  return (l.family() == TypeFamily::Date && r.is_integer()) ||
         (op == Operator::Plus && l.is_integer() && r.family() == TypeFamily::Date);
}

std::optional<DataType> comparison_type(const DataType& a, const DataType& b) {
  if (a == b) return a;
  if (a.is_null()) return b;
  if (b.is_null()) return a;
  for (const CompareRow& row : kCompare) {
    if (row.a == a.family() && row.b == b.family()) return apply(row.rule, a, b);
    if (row.a == b.family() && row.b == a.family()) return apply(row.rule, b, a);
  }
  return std::nullopt;
}

std::optional<DataType> common_type(std::span<const DataType> types) {
  // Null is the neutral start: comparison_type hands back the first typed member unchanged, and an
  // empty span gives Null. Each later member meets the type built so far, not its neighbour's.
  DataType out = DataType::null();
  for (const DataType& t : types) {
    if (t.is_null()) continue;
    auto c = comparison_type(out, t);
    if (!c) return std::nullopt;
    out = std::move(*c);
  }
  return out;
}

Result<BinaryTypes> binary_types(const DataType& l, Operator op, const DataType& r) {
  const auto nullable_side = [](const DataType& side, const DataType& to) { return side.is_null() ? side : to; };
  switch (operator_class(op)) {
    case OperatorClass::Comparison: {
      auto t = comparison_type(l, r);
      if (!t) return fail(PlanError::make(Msg::comparison_types, shown_type(l), operator_text(op), shown_type(r)));
      return BinaryTypes{nullable_side(l, *t), nullable_side(r, *t), DataType::boolean()};
    }
    case OperatorClass::Containment: {
      auto t = comparison_type(l, r);
      // A list is needed unless both sides are Null: NULL beside a list passes, while NULL beside
      // an Int64 takes that type and is refused.
      if (!t || !(t->kind() == TypeKind::List || t->is_null()))
        return fail(PlanError::make(Msg::comparison_types, shown_type(l), operator_text(op), shown_type(r)));
      return BinaryTypes{nullable_side(l, *t), nullable_side(r, *t), DataType::boolean()};
    }
    case OperatorClass::Logic: {
      const auto ok = [](const DataType& t) { return t.is_null() || t.kind() == TypeKind::Boolean; };
      if (!ok(l) || !ok(r)) return fail(PlanError::make(Msg::logic_types, shown_type(l), operator_text(op), shown_type(r)));
      return BinaryTypes{l, r, DataType::boolean()};
    }
    case OperatorClass::Regex: {
      const auto ok = [](const DataType& t) { return t.is_null() || t.kind() == TypeKind::Utf8; };
      if (!ok(l) || !ok(r)) return fail(PlanError::make(Msg::pattern_types, shown_type(l), shown_type(r)));
      return BinaryTypes{l, r, DataType::boolean()};
    }
    case OperatorClass::Concat:
      return BinaryTypes{nullable_side(l, DataType::utf8()), nullable_side(r, DataType::utf8()), DataType::utf8()};
    case OperatorClass::Bitwise: {
      const auto ok = [](const DataType& t) { return t.is_null() || t.is_integer(); };
      if (!ok(l) || !ok(r))
        return fail(PlanError::make(Msg::arithmetic_types, shown_type(l), operator_text(op), shown_type(r)));
      if (l.is_null() || r.is_null()) return BinaryTypes{l, r, l.is_null() ? r : l};
      DataType t = widen_integer(l, r);
      if (t.is_decimal()) t = DataType::int64();  // a signed and a UInt64 operand: the bits, read signed
      return BinaryTypes{t, t, t};
    }
    case OperatorClass::Arithmetic: return arithmetic(l, op, r);
  }
  return fail(PlanError::internal("unknown operator class"));
}

bool can_coerce(const DataType& from, const DataType& to) {
  if (from == to || from.is_null()) return true;
  // List to list is decided by the elements alone, so item names and nullability do not matter and
  // the rows are not consulted.
  if (from.kind() == TypeKind::List && to.kind() == TypeKind::List)
    return can_coerce(from.list_item().data_type(), to.list_item().data_type());
  for (const ImplicitRow& row : kImplicit) {
    if (row.from != from.family() || row.to != to.family()) continue;
    // The first row for the pair settles it: a failed widening test refuses without trying later
    // rows.
    return row.rule == ImplicitRule::Always || widening(from, to);
  }
  return false;
}

bool can_cast(const DataType& from, const DataType& to) {
  if (from == to || from.is_null()) return true;
  if (from.kind() == TypeKind::List && to.kind() == TypeKind::List)
    return can_cast(from.list_item().data_type(), to.list_item().data_type());
  // Rows name families only and there is no widening test, so a listed pair is accepted whatever
  // the widths, precisions or units.
  for (const CastRow& row : kCast)
    if (row.from == from.family() && row.to == to.family()) return true;
  return false;
}

}  // namespace quorlane::planner

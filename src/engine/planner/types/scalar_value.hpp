// A typed constant: what a literal holds.
//
// Every value carries its full column type; the untyped NULL literal has the Null type and
// is the only value of it. A typed NULL (Int64 without a value) is a different value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/planner/types/data_type.hpp"

namespace quorlane::planner {

__extension__ typedef __int128 Int128;

struct IntervalMonthDayNano {
  std::int32_t months = 0;
  std::int32_t days = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const IntervalMonthDayNano&, const IntervalMonthDayNano&) = default;
};

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

class ScalarValue {
 public:
  ScalarValue() = default;  // the untyped NULL
  static ScalarValue null_of(DataType type);
  static ScalarValue boolean(bool v);
  static ScalarValue int8(std::int8_t v) { return signed_of(TypeKind::Int8, v); }
  static ScalarValue int16(std::int16_t v) { return signed_of(TypeKind::Int16, v); }
  static ScalarValue int32(std::int32_t v) { return signed_of(TypeKind::Int32, v); }
  static ScalarValue int64(std::int64_t v) { return signed_of(TypeKind::Int64, v); }
  static ScalarValue uint8(std::uint8_t v) { return unsigned_of(TypeKind::UInt8, v); }
  static ScalarValue uint16(std::uint16_t v) { return unsigned_of(TypeKind::UInt16, v); }
  static ScalarValue uint32(std::uint32_t v) { return unsigned_of(TypeKind::UInt32, v); }
  static ScalarValue uint64(std::uint64_t v) { return unsigned_of(TypeKind::UInt64, v); }
  static ScalarValue float32(float v);
  static ScalarValue float64(double v);
  static ScalarValue decimal128(Int128 unscaled, std::uint8_t precision, std::int8_t scale);
  static ScalarValue utf8(std::string v);
  static ScalarValue binary(std::string bytes);
  static ScalarValue date32(std::int32_t days_since_epoch);
  static ScalarValue time64(TimeUnit unit, std::int64_t since_midnight);
  static ScalarValue timestamp(TimeUnit unit, std::int64_t since_epoch, std::optional<std::string> time_zone);
  static ScalarValue interval(IntervalMonthDayNano v);
  static ScalarValue list(std::vector<ScalarValue> values, Field item);
  static ScalarValue struct_of(std::vector<Field> fields, std::vector<ScalarValue> values);

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const DataType& data_type() const { return type_; }
  // The value's kind of constant: "Int64", "Utf8", "TimestampNanosecond", "Null" ...; two
  // values are of the same variant when their names are equal.
  std::string_view variant_name() const;
  bool same_variant(const ScalarValue& other) const;

  // The value in its storage form, or none when null or of another kind. Signed integers,
  // dates, times and timestamps are signed 64-bit; unsigned integers unsigned 64-bit;
  // floats double; decimals their unscaled value; text and bytes a string.
  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_int64() const;
  std::optional<std::uint64_t> as_uint64() const;
  std::optional<double> as_double() const;
  std::optional<Int128> as_decimal() const;
  const std::string* as_string() const;
  std::optional<IntervalMonthDayNano> as_interval() const;
  const std::vector<ScalarValue>* as_values() const;  // list elements, struct members

  // Same type and same value; NULLs of one type are equal, and so are two NaNs.
  friend bool operator==(const ScalarValue& a, const ScalarValue& b);
  // Less, equal or greater for values of one variant (NULL first), none otherwise or when a
  // NaN meets a number. Decimals compare when their scales agree.
  std::optional<Ordering> partial_cmp(const ScalarValue& other) const;

  // The literal's display text: Int64(5), Utf8("x"), Boolean(true), Float64(1.5),
  // Decimal128(1.50, 5, 2), Date32("2024-01-31"), TimestampMicrosecond(0, None), NULL for the
  // untyped NULL and Int64(NULL) for a typed one.
  std::string display() const;
  void append_display(std::string& out) const;
  // As a SQL literal: 5, 'it''s', DATE '2024-01-31', TRUE, NULL, INTERVAL '7' DAY. Kinds without
  // a literal of their own (times, lists) keep their display.
  void append_sql(std::string& out) const;
  // The value alone, as a frame bound shows it: 5, x, 1.5; NULL.
  std::string value_text() const;

  std::size_t hash() const;

 private:
  using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, Int128, std::string,
                               IntervalMonthDayNano, std::shared_ptr<const std::vector<ScalarValue>>>;
  static ScalarValue of(DataType type, Storage value);
  static ScalarValue signed_of(TypeKind kind, std::int64_t v);
  static ScalarValue unsigned_of(TypeKind kind, std::uint64_t v);
  void append_value(std::string& out, bool quote_text) const;

  DataType type_;
  Storage v_;
};

// Decimal digits of an unscaled value with `scale` applied: 150 and 2 give 1.50.
std::string decimal_text(Int128 unscaled, std::int8_t scale);
std::string int128_text(Int128 v);
// Shortest text that reads back to the same value: 1.5, 1, 1e+16, inf, NaN.
std::string float_text(double v, bool single_precision);
// YYYY-MM-DD of a day count since 1970-01-01.
std::string date_text(std::int32_t days);

}  // namespace quorlane::planner

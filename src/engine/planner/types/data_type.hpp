// Column types and fields of the planner.
//
// A DataType is a small value: its kind, the decimal precision and scale, the time unit and,
// for the nested kinds and time zones, a shared immutable tail. Copies are cheap and
// equality is structural, item field names and nullability included (a list of nullable
// "item" strings is not a list of non-null ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::planner {

enum class TypeKind : std::uint8_t {
#define QL_TYPE(kind, text, family, bits, is_signed, sql) kind,
#include "engine/planner/types/types.def"
#undef QL_TYPE
};

enum class TypeFamily : std::uint8_t {
  Null, Boolean, Integer, Float, Decimal, String, Binary, Date, Time, Timestamp, Interval, List, Struct,
};

enum class TimeUnit : std::uint8_t { Microsecond, Nanosecond };

class Field;

class DataType {
 public:
  DataType() = default;  // Null

  static DataType null() { return DataType(TypeKind::Null); }
  static DataType boolean() { return DataType(TypeKind::Boolean); }
  static DataType int8() { return DataType(TypeKind::Int8); }
  static DataType int16() { return DataType(TypeKind::Int16); }
  static DataType int32() { return DataType(TypeKind::Int32); }
  static DataType int64() { return DataType(TypeKind::Int64); }
  static DataType uint8() { return DataType(TypeKind::UInt8); }
  static DataType uint16() { return DataType(TypeKind::UInt16); }
  static DataType uint32() { return DataType(TypeKind::UInt32); }
  static DataType uint64() { return DataType(TypeKind::UInt64); }
  static DataType float32() { return DataType(TypeKind::Float32); }
  static DataType float64() { return DataType(TypeKind::Float64); }
  static DataType utf8() { return DataType(TypeKind::Utf8); }
  static DataType binary() { return DataType(TypeKind::Binary); }
  static DataType date32() { return DataType(TypeKind::Date32); }
  static DataType interval_month_day_nano() { return DataType(TypeKind::Interval); }
  // No range check: a schema may declare DECIMAL(50, -2), and the type says so.
  static DataType decimal128(std::uint8_t precision, std::int8_t scale);
  static DataType time64(TimeUnit unit);
  static DataType timestamp(TimeUnit unit, std::optional<std::string> time_zone = std::nullopt);
  static DataType list(Field item);
  // A list of nullable elements named "item".
  static DataType list_of(DataType element);
  static DataType struct_of(std::vector<Field> fields);
  // The simple kinds only (no parameters).
  static DataType of(TypeKind kind) { return DataType(kind); }

  TypeKind kind() const { return kind_; }
  TypeFamily family() const;
  std::uint8_t precision() const { return precision_; }
  std::int8_t scale() const { return scale_; }
  TimeUnit unit() const { return unit_; }
  const std::optional<std::string>& time_zone() const;
  const Field& list_item() const;  // List only
  const std::vector<Field>& struct_fields() const;  // Struct only

  bool is_null() const { return kind_ == TypeKind::Null; }
  bool is_integer() const { return family() == TypeFamily::Integer; }
  bool is_signed_integer() const;
  bool is_unsigned_integer() const;
  bool is_float() const { return family() == TypeFamily::Float; }
  bool is_decimal() const { return kind_ == TypeKind::Decimal128; }
  bool is_numeric() const { return is_integer() || is_float() || is_decimal(); }
  bool is_temporal() const;  // date, time, timestamp, interval
  // Width of an integer kind in bits; 0 for the others.
  int integer_bits() const;

  // The exact debug text: Int64, Decimal128(38, 10), Timestamp(Nanosecond, Some("UTC")),
  // List(Field { name: "item", data_type: Utf8, nullable: true }).
  std::string debug() const;
  // As SQL writes it: DECIMAL(38, 10), TEXT, BIGINT.
  void append_sql(std::string& out) const;
  void append_debug(std::string& out) const;

  friend bool operator==(const DataType& a, const DataType& b);
  std::size_t hash() const;

 private:
  struct Tail;
  explicit DataType(TypeKind kind) : kind_(kind) {}

  TypeKind kind_ = TypeKind::Null;
  std::uint8_t precision_ = 0;
  std::int8_t scale_ = 0;
  TimeUnit unit_ = TimeUnit::Microsecond;
  std::shared_ptr<const Tail> tail_;  // time zone, list item, struct fields
};

class Field {
 public:
  Field() = default;
  Field(std::string name, DataType type, bool nullable = true)
      : name_(std::move(name)), type_(std::move(type)), nullable_(nullable) {}

  const std::string& name() const { return name_; }
  const DataType& data_type() const { return type_; }
  bool is_nullable() const { return nullable_; }

  Field with_name(std::string name) const { return Field(std::move(name), type_, nullable_); }
  Field with_nullable(bool nullable) const { return Field(name_, type_, nullable); }
  Field with_type(DataType type) const { return Field(name_, std::move(type), nullable_); }

  // Field { name: "item", data_type: Utf8, nullable: true }
  std::string debug() const;
  void append_debug(std::string& out) const;

  friend bool operator==(const Field& a, const Field& b) = default;
  std::size_t hash() const;

 private:
  std::string name_;
  DataType type_;
  bool nullable_ = true;
};

std::string_view type_kind_name(TypeKind kind);
std::string_view time_unit_name(TimeUnit unit);

// A text in double quotes with " and \ escaped, as debug texts write names.
void append_debug_string(std::string& out, std::string_view s);

// Mixes `value` into `seed`.
inline void hash_mix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace quorlane::planner

/*
 * Builds, compares, hashes and prints column types. Facts fixed for a kind come from one table
 * expanded from types.def and read through row(), while parameters live in the DataType itself or,
 * for zones and nested fields, in a tail that copies share. DataType and Field call each other, so
 * equality, hashing and debug text reach down to the innermost element. What equality compares the
 * hash also mixes, and the two must change together.
 */
#include "engine/planner/types/data_type.hpp"

#include <array>
#include <functional>

namespace quorlane::planner {

// Const once built and shared by pointer, so a different zone or field list means a new tail.
// Simple kinds and zoneless timestamps have none.
struct DataType::Tail {
  std::optional<std::string> time_zone;
  std::vector<Field> fields;  // the list item, or the struct fields
};

namespace {

struct KindRow {
  std::string_view text;
  std::string_view sql;
  TypeFamily family;
  int bits;
  bool is_signed;
};

constexpr std::array kKinds = {
#define QL_TYPE(kind, text, family, bits, is_signed, sql) KindRow{text, sql, TypeFamily::family, bits, is_signed != 0},
#include "engine/planner/types/types.def"
#undef QL_TYPE
};

// Indexing by the enum value works because TypeKind and kKinds expand the same list in the same
// order.
const KindRow& row(TypeKind k) { return kKinds[static_cast<std::size_t>(k)]; }

// These let time_zone() and struct_fields() return a reference even when there is no tail.
const std::optional<std::string> kNoZone;
const std::vector<Field> kNoFields;

}  // namespace

std::string_view type_kind_name(TypeKind kind) { return row(kind).text; }

std::string_view time_unit_name(TimeUnit unit) {
  return unit == TimeUnit::Microsecond ? "Microsecond" : "Nanosecond";
}

DataType DataType::decimal128(std::uint8_t precision, std::int8_t scale) {
  DataType t(TypeKind::Decimal128);
  t.precision_ = precision;
  t.scale_ = scale;
  return t;
}

DataType DataType::time64(TimeUnit unit) {
  DataType t(TypeKind::Time64);
  t.unit_ = unit;
  return t;
}

DataType DataType::timestamp(TimeUnit unit, std::optional<std::string> time_zone) {
  DataType t(TypeKind::Timestamp);
  t.unit_ = unit;
  // Only a zone earns a tail, so a zoneless timestamp allocates nothing and time_zone() falls back
  // to kNoZone.
  if (time_zone) t.tail_ = std::make_shared<const Tail>(Tail{std::move(time_zone), {}});
  return t;
}

DataType DataType::list(Field item) {
  DataType t(TypeKind::List);
  t.tail_ = std::make_shared<const Tail>(Tail{std::nullopt, {std::move(item)}});
  return t;
}

DataType DataType::list_of(DataType element) { return list(Field("item", std::move(element), true)); }

DataType DataType::struct_of(std::vector<Field> fields) {
  DataType t(TypeKind::Struct);
  // Even an empty struct gets a tail, which hash() relies on when it walks the fields.
  t.tail_ = std::make_shared<const Tail>(Tail{std::nullopt, std::move(fields)});
  return t;
}

TypeFamily DataType::family() const { return row(kind_).family; }

const std::optional<std::string>& DataType::time_zone() const { return tail_ ? tail_->time_zone : kNoZone; }

// Needs a type made by list() or list_of(), whose tail holds exactly one field, the item.
const Field& DataType::list_item() const { return tail_->fields.front(); }

const std::vector<Field>& DataType::struct_fields() const { return tail_ ? tail_->fields : kNoFields; }

// The family test makes both sign questions false for a non-integer kind, so one is not the
// negation of the other.
bool DataType::is_signed_integer() const { return is_integer() && row(kind_).is_signed; }

bool DataType::is_unsigned_integer() const { return is_integer() && !row(kind_).is_signed; }

bool DataType::is_temporal() const {
  switch (family()) {
    case TypeFamily::Date:
    case TypeFamily::Time:
    case TypeFamily::Timestamp:
    case TypeFamily::Interval: return true;
    default: return false;
  }
}

int DataType::integer_bits() const { return is_integer() ? row(kind_).bits : 0; }

// Only the quote and the backslash are escaped; other bytes, line breaks included, pass through as
// they are.
void append_debug_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void DataType::append_sql(std::string& out) const {
  out += row(kind_).sql;
  if (kind_ == TypeKind::Decimal128) out += "(" + std::to_string(precision_) + ", " + std::to_string(scale_) + ")";
  // Only the presence of a zone is written; its name and the time unit are left out, so types that
  // compare unequal can share one SQL text.
  if (kind_ == TypeKind::Timestamp && time_zone()) out += " WITH TIME ZONE";
}

void DataType::append_debug(std::string& out) const {
  out += row(kind_).text;
  switch (kind_) {
    case TypeKind::Decimal128:
      out += '(';
      out += std::to_string(precision_);
      out += ", ";
      out += std::to_string(scale_);
      out += ')';
      break;
    case TypeKind::Time64:
      out += '(';
      out += time_unit_name(unit_);
      out += ')';
      break;
    case TypeKind::Timestamp:
      out += '(';
      out += time_unit_name(unit_);
      out += ", ";
      if (const auto& tz = time_zone()) {
        out += "Some(";
        append_debug_string(out, *tz);
        out += ')';
      } else {
        out += "None";
      }
      out += ')';
      break;
    case TypeKind::Interval: out += "(MonthDayNano)"; break;
    case TypeKind::List:
      out += '(';
      list_item().append_debug(out);
      out += ')';
      break;
    case TypeKind::Struct: {
      out += "([";
      bool first = true;
      for (const Field& f : struct_fields()) {
        if (!first) out += ", ";
        first = false;
        f.append_debug(out);
      }
      out += "])";
      break;
    }
    default: break;
  }
}

std::string DataType::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

bool operator==(const DataType& a, const DataType& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case TypeKind::Decimal128: return a.precision_ == b.precision_ && a.scale_ == b.scale_;
    case TypeKind::Time64: return a.unit_ == b.unit_;
    case TypeKind::Timestamp: return a.unit_ == b.unit_ && a.time_zone() == b.time_zone();
    case TypeKind::List:
    case TypeKind::Struct:
      // Copies share a tail, so the pointer test settles them at once; otherwise the fields are
      // compared in order, recursing through Field's equality.
      return a.tail_ == b.tail_ || (a.tail_ && b.tail_ && a.tail_->fields == b.tail_->fields);
    default: return true;
  }
}

std::size_t DataType::hash() const {
  std::size_t h = static_cast<std::size_t>(kind_);
  switch (kind_) {
    case TypeKind::Decimal128:
      hash_mix(h, precision_);
      // Through the unsigned byte a negative scale mixes as a small number: -2 as 254.
      hash_mix(h, static_cast<std::uint8_t>(scale_));
      break;
    case TypeKind::Time64: hash_mix(h, static_cast<std::size_t>(unit_)); break;
    case TypeKind::Timestamp:
      hash_mix(h, static_cast<std::size_t>(unit_));
      if (const auto& tz = time_zone()) hash_mix(h, std::hash<std::string>{}(*tz));
      break;
    case TypeKind::List:
    case TypeKind::Struct:
      // Mixing depends on order, so structs with the same fields in another order may hash
      // differently, which is allowed because they compare unequal.
      for (const Field& f : tail_->fields) hash_mix(h, f.hash());
      break;
    default: break;
  }
  return h;
}

void Field::append_debug(std::string& out) const {
  out += "Field { name: ";
  append_debug_string(out, name_);
  out += ", data_type: ";
  type_.append_debug(out);
  out += ", nullable: ";
  out += nullable_ ? "true" : "false";
  out += " }";
}

std::string Field::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

std::size_t Field::hash() const {
  std::size_t h = std::hash<std::string>{}(name_);
  hash_mix(h, type_.hash());
  hash_mix(h, nullable_ ? 1 : 0);
  return h;
}

}  // namespace quorlane::planner
